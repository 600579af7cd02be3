#pragma once
// The HID over I2C trigger dialog (trigger type 29): the I2C trigger dialog
// without its clock-stretching and timing checks; its events look for HID
// over I2C items.

#include "la/trigger/protocols/i2c/ui/I2CFamilyTrigger_UI.h"

#include <memory>

class HIDoverI2C_ClauseStruct;

namespace Ui {
class HIDoverI2C_Trigger;
}

class HIDoverI2C_Trigger : public I2CFamilyTrigger_UI
{
    Q_OBJECT
public:
    HIDoverI2C_Trigger(TRIG_RECORD* record, int unused, int channels, QWidget* parent = nullptr);
    ~HIDoverI2C_Trigger() override;

    HIDoverI2C_ClauseStruct* hidClause() const;

private:
    std::unique_ptr<Ui::HIDoverI2C_Trigger> ui;
};
