/*
 * Moves an MDIO filter between its blob and the dialog's widgets. FilterUpdate2UI fills the boxes
 * from the blob and FilterApply writes them back; both use the same table tying an edit box and
 * its Not box to three blob offsets, so a new condition has to be added to both. The blob belongs
 * to the filter object, and without a filter or a blob neither method transfers anything. The
 * constructor loads the widgets once before it starts watching them.
 */
#include "pa/modules/mdio/ui/MDIOFilterWidget.h"

#include "pa/framework/ui/PAFieldCheck.h"
#include "pa/modules/mdio/MDIOModule.h"

#include "ui_MDIOFilterWidget.h"

namespace pa::modules::mdio {

namespace FF = MDIOFilterField;

MDIOFilterWidget::MDIOFilterWidget(cMDIOFilter *filter, QWidget *parent) : cCommonFilterDlg(filter, parent)
{
    SetUpForm(this);
    // The boxes the filter or the settings read refuse what they cannot mean.
    fieldCheck()->addHex(ui->m_edPHYAddr, 0x1F, QStringLiteral("PHY address"));
    fieldCheck()->addHex(ui->m_edREGAddr, 0x1F, QStringLiteral("Register address"));
    fieldCheck()->addHex(ui->m_edDataValue, 0xFFFF, QStringLiteral("Data"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    FilterUpdate2UI();
    WatchChildWidgets(this);
}

void MDIOFilterWidget::FilterApply()
{
    quint8 *b = m_filter ? m_filter->Blob() : nullptr;
    if (!b)
        return;
    struct Cond {
        QLineEdit *edit;
        QCheckBox *notBox;
        int value, negate, on;
    } conds[] = {{ui->m_edPHYAddr, ui->m_CK_NotPHYAddr, FF::PhyValue, FF::PhyNot, FF::PhyOn},
                 {ui->m_edREGAddr, ui->m_CK_NotREGAddr, FF::RegValue, FF::RegNot, FF::RegOn},
                 {ui->m_edDataValue, ui->m_CK_NotDataValue, FF::DataValue, FF::DataNot, FF::DataOn}};
    for (const Cond &c : conds) {
        // The on byte is cleared first, so an emptied box switches its condition off; its old
        // value and Not flag stay in the blob, and FilterUpdate2UI skips them.
        b[c.on] = 0;
        const QString text = c.edit->text().trimmed();
        if (text.isEmpty())
            continue;
        bool ok = false;
        // The text is read as hexadecimal: 10 is stored as 16 and shown again as 10.
        const uint v = text.toUInt(&ok, 16);
        PASetLE<qint32>(b, c.value, ok ? qint32(v) : 0);
        PASetLE<qint32>(b, c.negate, c.notBox->isChecked() ? 1 : 0);
        b[c.on] = 1;
        b[FF::Enabled] = 1;
    }
    const struct {
        QCheckBox *box;
        int flag;
    } hides[] = {{ui->m_CK_Addr, FF::HideAddress}, {ui->m_CK_Read, FF::HideRead}, {ui->m_CK_Write, FF::HideWrite},
                 {ui->m_CK_RdInc, FF::HideReadInc}};
    for (const auto &h : hides) {
        PASetLE<qint32>(b, h.flag, h.box->isChecked() ? 1 : 0);
        if (h.box->isChecked())
            b[FF::Enabled] = 1;
    }
    m_edited[0] = 0;
}

void MDIOFilterWidget::FilterUpdate2UI()
{
    const quint8 *b = m_filter ? m_filter->Blob() : nullptr;
    if (b) {
        if (m_filter->IsEnabled())
            ResetChildWidgets(this);
        struct Cond {
            QLineEdit *edit;
            QCheckBox *notBox;
            int value, negate, on;
        } conds[] = {{ui->m_edPHYAddr, ui->m_CK_NotPHYAddr, FF::PhyValue, FF::PhyNot, FF::PhyOn},
                     {ui->m_edREGAddr, ui->m_CK_NotREGAddr, FF::RegValue, FF::RegNot, FF::RegOn},
                     {ui->m_edDataValue, ui->m_CK_NotDataValue, FF::DataValue, FF::DataNot, FF::DataOn}};
        for (const Cond &c : conds) {
            // A condition that is off leaves its boxes alone, so they keep whatever they held
            // before, or what the reset above left in them.
            if (!b[c.on])
                continue;
            c.notBox->setChecked(PAGetLE<qint32>(b, c.negate) != 0);
            c.edit->setText(QString::number(quint32(PAGetLE<qint32>(b, c.value)), 16));
        }
        ui->m_CK_Addr->setChecked(PAGetLE<qint32>(b, FF::HideAddress) != 0);
        ui->m_CK_Read->setChecked(PAGetLE<qint32>(b, FF::HideRead) != 0);
        ui->m_CK_Write->setChecked(PAGetLE<qint32>(b, FF::HideWrite) != 0);
        ui->m_CK_RdInc->setChecked(PAGetLE<qint32>(b, FF::HideReadInc) != 0);
    }
    m_edited[0] = 0;
}

} // namespace pa::modules::mdio
