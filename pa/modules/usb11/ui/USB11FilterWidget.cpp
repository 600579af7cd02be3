/*
 * Shows the hide bytes of the filter blob as check boxes and writes them back. FilterUpdate2UI
 * loads the boxes from the blob and FilterApply stores them; both go through box(), whose index is
 * also the offset from FF::Hide.
 */
#include "pa/modules/usb11/ui/USB11FilterWidget.h"

#include "pa/modules/usb11/USB11Module.h"

#include "ui_USB11FilterWidget.h"

namespace pa::modules::usb11 {

namespace FF = USB11FilterField;

USB11FilterWidget::USB11FilterWidget(cUSB11Filter *filter, QWidget *parent) : cCommonFilterDlg(filter, parent)
{
    SetUpForm(this);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    WatchChildWidgets(this);
}

QCheckBox *USB11FilterWidget::box(int k) const
{
    // Listed in PID index order; a swapped pair would hide the wrong packet type.
    QCheckBox *const boxes[Usb11PidCount] = {ui->m_CK_SOF,   ui->m_CK_IN,   ui->m_CK_OUT,  ui->m_CK_SETUP,
                                             ui->m_CK_DATA0, ui->m_CK_DATA1, ui->m_CK_ACK, ui->m_CK_NACK,
                                             ui->m_CK_STALL, ui->m_CK_PRE};
    return k >= 0 && k < Usb11PidCount ? boxes[k] : nullptr;
}

void USB11FilterWidget::FilterApply()
{
    quint8 *b = m_filter ? m_filter->Blob() : nullptr;
    if (!b)
        return;
    for (int k = 0; k < Usb11PidCount; ++k) {
        // box(k) can't be null here, because k stays below Usb11PidCount.
        b[FF::Hide + k] = box(k)->isChecked() ? 1 : 0;
        if (b[FF::Hide + k])
            b[FF::Enabled] = 1;
    }
    m_edited[0] = 0;
}

void USB11FilterWidget::FilterUpdate2UI()
{
    if (m_filter && m_filter->IsEnabled()) {
        const quint8 *b = m_filter->Blob();
        ResetChildWidgets(this);
        for (int k = 0; k < Usb11PidCount; ++k)
            box(k)->setChecked(b[FF::Hide + k] != 0);
    }
    // Cleared last, after the boxes have been set from the blob.
    m_edited[0] = 0;
}

} // namespace pa::modules::usb11
