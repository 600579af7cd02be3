/*
 * Moves the SMBus filter between the panel's boxes and the filter's byte blob. The constructor
 * builds the form, sets the input checks and loads the boxes through FilterUpdate2UI; FilterApply
 * writes them back. Both directions use the same field offsets, so a field added to one needs its
 * counterpart in the other. Both do without a blob when there is no filter, and both clear
 * m_edited[0] once they have run through.
 */
#include "pa/modules/smbus/ui/SMBusFilterWidget.h"

#include "pa/framework/ui/PAFieldCheck.h"
#include "pa/modules/common/ProtocolHelpers.h"
#include "pa/modules/smbus/SMBusModule.h"

#include "ui_SMBusFilterWidget.h"

namespace pa::modules::smbus {

namespace F = SMBusFilterField;

SMBusFilterWidget::SMBusFilterWidget(cSMBusFilter *filter, QWidget *parent) : cCommonFilterDlg(filter, parent)
{
    SetUpForm(this, true);
    // The boxes the filter or the settings read refuse what they cannot mean.
    fieldCheck()->addHex(ui->m_edAddrValue, 0xFF, QStringLiteral("Address"));
    // The limit of 8 matches the eight command slots that FilterApply writes and FilterUpdate2UI
    // reads; change all three together.
    fieldCheck()->addHexList(ui->m_edCmdValue, 0xFF, 8, QStringLiteral("Command"));
    WatchChildWidgets(this);
    FilterUpdate2UI();
}

void SMBusFilterWidget::FilterApply()
{
    quint8 *b = m_filter ? m_filter->Blob() : nullptr;
    if (!b)
        return;
    // Both flags are cleared first, so a box the user has emptied switches its condition off; the
    // old value stays in the blob but its flag is 0.
    b[F::AddressOn] = 0;
    b[F::CommandOn] = 0;
    const QString addr = ui->m_edAddrValue->text().trimmed();
    if (!addr.isEmpty()) {
        bool ok = false;
        const uint v = addr.toUInt(&ok, 16);
        PASetLE<qint32>(b, F::AddressValue, ok ? qint32(v & 0xFF) : 0);
        b[F::AddressOn] = 1;
        PASetLE<qint32>(b, F::AddressNot, ui->m_CK_Not7BitAddr->isChecked() ? 1 : 0);
        b[F::Enabled] = 1;
    }
    const QString cmds = ui->m_edCmdValue->text();
    if (!cmds.trimmed().isEmpty()) {
        qint32 values[8] = {};
        quint32 n = 0;
        // Slots past the parsed count stay 0 and are written too, so no command of an earlier,
        // longer list remains in the blob.
        common::HexTextToBytes(cmds, values, &n);
        for (int i = 0; i < 8; ++i)
            PASetLE<qint32>(b, F::Commands + 4 * i, values[i]);
        PASetLE<qint32>(b, F::CommandCount, qint32(n));
        b[F::CommandOn] = 1;
        PASetLE<qint32>(b, F::CommandNot, ui->m_CK_NotCmdValue->isChecked() ? 1 : 0);
        b[F::Enabled] = 1;
    }
    const struct {
        QCheckBox *box;
        int field;
    } options[] = {
        {ui->m_CK_NotSPD, F::NotSpd},           {ui->m_CK_VAILDPEC, F::HideValidPec},
        {ui->m_CK_INVAILDPEC, F::HideInvalidPec}, {ui->m_CK_ACKADDR, F::HideAckedAddress},
        {ui->m_CK_NACKADDR, F::HideNackedAddress},
    };
    for (const auto &o : options) {
        b[o.field] = o.box->isChecked() ? 1 : 0;
        if (o.box->isChecked())
            b[F::Enabled] = 1;
    }
    // The direction fields hold the direction's own code, not 1; FilterUpdate2UI compares with the
    // same codes.
    PASetLE<qint32>(b, F::HideRead, ui->m_CK_Read->isChecked() ? SMBusRead : 0);
    PASetLE<qint32>(b, F::HideWrite, ui->m_CK_Write->isChecked() ? SMBusWrite : 0);
    if (ui->m_CK_Read->isChecked() || ui->m_CK_Write->isChecked())
        b[F::Enabled] = 1;
    m_edited[0] = 0;
}

void SMBusFilterWidget::FilterUpdate2UI()
{
    const quint8 *b = m_filter ? m_filter->Blob() : nullptr;
    if (b && b[F::Enabled]) {
        // Boxes are reset first because the address and command boxes are filled only when their
        // flag is set.
        ResetChildWidgets(this);
        if (b[F::AddressOn]) {
            ui->m_CK_Not7BitAddr->setChecked(PAGetLE<qint32>(b, F::AddressNot) != 0);
            ui->m_edAddrValue->setText(QString::number(PAGetLE<qint32>(b, F::AddressValue) & 0xFF, 16).toUpper());
        }
        if (b[F::CommandOn]) {
            ui->m_CK_NotCmdValue->setChecked(PAGetLE<qint32>(b, F::CommandNot) != 0);
            qint32 values[8];
            for (int i = 0; i < 8; ++i)
                values[i] = PAGetLE<qint32>(b, F::Commands + 4 * i);
            // The stored count is bounded to the local array: a count of 20 reads 8 values, a
            // negative one none.
            ui->m_edCmdValue->setText(common::BytesToHexText(values, qBound(0, PAGetLE<qint32>(b, F::CommandCount), 8)));
        }
        ui->m_CK_Write->setChecked(PAGetLE<qint32>(b, F::HideWrite) == SMBusWrite);
        ui->m_CK_Read->setChecked(PAGetLE<qint32>(b, F::HideRead) == SMBusRead);
        ui->m_CK_NotSPD->setChecked(b[F::NotSpd] != 0);
        ui->m_CK_VAILDPEC->setChecked(b[F::HideValidPec] != 0);
        ui->m_CK_INVAILDPEC->setChecked(b[F::HideInvalidPec] != 0);
        ui->m_CK_ACKADDR->setChecked(b[F::HideAckedAddress] != 0);
        ui->m_CK_NACKADDR->setChecked(b[F::HideNackedAddress] != 0);
    }
    m_edited[0] = 0;
}

} // namespace pa::modules::smbus
