/*
 * Moves the PMBus row filter between the form's boxes and the filter's settings blob, which holds
 * single bytes and little-endian integers at fixed offsets. FilterUpdate2UI fills the boxes from
 * the blob, first at construction, and FilterApply writes them back. Address and command each
 * carry an On byte, so a condition on value 0 differs from an empty box.
 */
#include "pa/modules/pmbus/ui/PMBusFilterWidget.h"

#include "pa/framework/ui/PAFieldCheck.h"
#include "pa/modules/pmbus/PMBusModule.h"

#include "ui_PMBusFilterWidget.h"

namespace pa::modules::pmbus {

namespace F = PMBusFilterField;

PMBusFilterWidget::PMBusFilterWidget(cPMBusFilter *filter, QWidget *parent) : cCommonFilterDlg(filter, parent)
{
    SetUpForm(this, true);
    // The boxes the filter or the settings read refuse what they cannot mean.
    fieldCheck()->addHex(ui->m_edAddrValue, 0x7F, QStringLiteral("Address"));
    fieldCheck()->addHex(ui->m_edCmdValue, 0xFF, QStringLiteral("Command"));
    // The fill runs last: it needs the boxes SetUpForm made, and it ends by zeroing m_edited[0].
    WatchChildWidgets(this);
    FilterUpdate2UI();
}

void PMBusFilterWidget::FilterApply()
{
    quint8 *b = m_filter ? m_filter->Blob() : nullptr;
    if (!b)
        return;
    // Dropped first, so an emptied box switches its condition off; the old value stays in the blob
    // behind the zero On byte.
    b[F::AddressOn] = 0;
    b[F::CommandOn] = 0;
    // Reads hex with or without surrounding spaces: " 3C " gives 60. Text that does not parse
    // gives 0.
    auto hexOf = [](const QString &text) {
        bool ok = false;
        const uint v = text.trimmed().toUInt(&ok, 16);
        return ok ? qint32(v) : 0;
    };
    if (!ui->m_edAddrValue->text().trimmed().isEmpty()) {
        PASetLE<qint32>(b, F::AddressValue, hexOf(ui->m_edAddrValue->text()));
        b[F::AddressOn] = 1;
        PASetLE<qint32>(b, F::AddressNot, ui->m_CK_Not7BitAddr->isChecked() ? 1 : 0);
        PASetLE<qint32>(b, F::Enabled, 1);
    }
    if (!ui->m_edCmdValue->text().trimmed().isEmpty()) {
        PASetLE<qint32>(b, F::CommandValue, hexOf(ui->m_edCmdValue->text()));
        b[F::CommandOn] = 1;
        PASetLE<qint32>(b, F::CommandNot, ui->m_CK_NotCmdValue->isChecked() ? 1 : 0);
        PASetLE<qint32>(b, F::Enabled, 1);
    }
    const struct {
        QCheckBox *box;
        int field;
    } options[] = {
        {ui->m_CK_VAILDPEC, F::HideValidPec}, {ui->m_CK_INVAILDPEC, F::HideInvalidPec},
        {ui->m_CK_ACKADDR, F::HideAckedAddress}, {ui->m_CK_NACKADDR, F::HideNackedAddress},
    };
    for (const auto &o : options) {
        b[o.field] = o.box->isChecked() ? 1 : 0;
        if (o.box->isChecked())
            PASetLE<qint32>(b, F::Enabled, 1);
    }
    // The direction fields hold the row's status code, not 1: a checked read box stores 2, a
    // checked write box 3, and 0 hides nothing.
    PASetLE<qint32>(b, F::HideRead, ui->m_CK_Read->isChecked() ? PMBusRead : 0);
    PASetLE<qint32>(b, F::HideWrite, ui->m_CK_Write->isChecked() ? PMBusWrite : 0);
    if (ui->m_CK_Read->isChecked() || ui->m_CK_Write->isChecked())
        PASetLE<qint32>(b, F::Enabled, 1);
    m_edited[0] = 0;
}

void PMBusFilterWidget::FilterUpdate2UI()
{
    const quint8 *b = m_filter ? m_filter->Blob() : nullptr;
    if (b && PAGetLE<qint32>(b, F::Enabled)) {
        // Cleared first because a value box whose On byte is 0 is not written below and would keep
        // its old text.
        ResetChildWidgets(this);
        if (b[F::AddressOn]) {
            ui->m_CK_Not7BitAddr->setChecked(PAGetLE<qint32>(b, F::AddressNot) != 0);
            // Shown as unsigned upper-case hex without padding: 60 gives "3C", 5 gives "5".
            ui->m_edAddrValue->setText(QString::number(quint32(PAGetLE<qint32>(b, F::AddressValue)), 16).toUpper());
        }
        if (b[F::CommandOn]) {
            ui->m_CK_NotCmdValue->setChecked(PAGetLE<qint32>(b, F::CommandNot) != 0);
            ui->m_edCmdValue->setText(QString::number(quint32(PAGetLE<qint32>(b, F::CommandValue)), 16).toUpper());
        }
        ui->m_CK_Write->setChecked(PAGetLE<qint32>(b, F::HideWrite) == PMBusWrite);
        ui->m_CK_Read->setChecked(PAGetLE<qint32>(b, F::HideRead) == PMBusRead);
        ui->m_CK_VAILDPEC->setChecked(b[F::HideValidPec] != 0);
        ui->m_CK_INVAILDPEC->setChecked(b[F::HideInvalidPec] != 0);
        ui->m_CK_ACKADDR->setChecked(b[F::HideAckedAddress] != 0);
        ui->m_CK_NACKADDR->setChecked(b[F::HideNackedAddress] != 0);
    }
    m_edited[0] = 0;
}

} // namespace pa::modules::pmbus
