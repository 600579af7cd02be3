#include "pa/modules/hid_i2c/ui/HIDOverI2CFilterWidget.h"

#include "pa/modules/hid_i2c/HidOverI2CModule.h"

#include "ui_HIDOverI2CFilterWidget.h"

namespace pa::modules::hid_i2c {

namespace F = HidFilterField;

HIDOverI2CFilterWidget::HIDOverI2CFilterWidget(cHIDOverI2CFilter *filter, QWidget *parent)
    : cCommonFilterDlg(filter, parent)
{
    SetUpForm(this, true);
    WatchChildWidgets(this);
    FilterUpdate2UI();
}

void HIDOverI2CFilterWidget::FilterApply()
{
    quint8 *b = m_filter ? m_filter->Blob() : nullptr;
    if (!b)
        return;
    const struct {
        QCheckBox *box;
        int field;
        qint32 value;
    } boxes[] = {
        {ui->m_CK_HID, F::HideHidDesc, 1},           {ui->m_CK_NotHID, F::HideNotHidDesc, 1},
        {ui->m_CK_ReportDesc, F::HideReportDesc, 1}, {ui->m_CK_NotReportDesc, F::HideNotReportDesc, 1},
        {ui->m_CK_Write, F::HideWrite, HidWrite},    {ui->m_CK_Read, F::HideRead, HidRead},
    };
    for (const auto &x : boxes) {
        PASetLE<qint32>(b, x.field, 0);
        if (x.box->isChecked()) {
            PASetLE<qint32>(b, x.field, x.value);
            b[F::Enabled] = 1;
        }
    }
    m_edited[0] = 0;
}

void HIDOverI2CFilterWidget::FilterUpdate2UI()
{
    const quint8 *b = m_filter ? m_filter->Blob() : nullptr;
    if (!b || !b[F::Enabled])
        return;
    ResetChildWidgets(this);
    ui->m_CK_HID->setChecked(PAGetLE<qint32>(b, F::HideHidDesc) != 0);
    ui->m_CK_NotHID->setChecked(PAGetLE<qint32>(b, F::HideNotHidDesc) != 0);
    ui->m_CK_ReportDesc->setChecked(PAGetLE<qint32>(b, F::HideReportDesc) != 0);
    ui->m_CK_NotReportDesc->setChecked(PAGetLE<qint32>(b, F::HideNotReportDesc) != 0);
    ui->m_CK_Write->setChecked(PAGetLE<qint32>(b, F::HideWrite) == HidWrite);
    ui->m_CK_Read->setChecked(PAGetLE<qint32>(b, F::HideRead) == HidRead);
}

} // namespace pa::modules::hid_i2c
