#pragma once
// The HID over I2C filter panel: six boxes that hide HID descriptor rows,
// report descriptor rows (or every other row) and write or read transactions.

#include "pa/framework/ui/cCommonSetDlg.h"

namespace Ui { class HIDOverI2CFilterWidget; }

namespace pa::modules::hid_i2c {

class cHIDOverI2CFilter;

class HIDOverI2CFilterWidget : public cCommonFilterDlg, public PAModuleForm<Ui::HIDOverI2CFilterWidget>
{
    Q_OBJECT
public:
    explicit HIDOverI2CFilterWidget(cHIDOverI2CFilter *filter, QWidget *parent = nullptr);

public slots:
    void FilterApply() override;
    void FilterUpdate2UI() override;
};

} // namespace pa::modules::hid_i2c
