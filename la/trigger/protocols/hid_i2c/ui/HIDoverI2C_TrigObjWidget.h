#pragma once
// The editor of one HID over I2C trigger event: the address (mode, value with
// don't-care digits, R/W, ACK) and one data pattern of the HID items. It
// changes only its event; the event writes the record.

#include "la/trigger/protocols/common/ui/TrigEventEditor.h"
#include "la/trigger/protocols/i2c/ui/I2CAddressBoxes.h"

#include <QWidget>

#include <memory>

class HIDoverI2C_TrigObj;

namespace Ui {
class HIDoverI2C_TrigObjWidget;
}

class HIDoverI2C_TrigObjWidget : public TrigEventEditor
{
    Q_OBJECT
public:
    explicit HIDoverI2C_TrigObjWidget(HIDoverI2C_TrigObj* event, QWidget* parent = nullptr);
    ~HIDoverI2C_TrigObjWidget() override;

    void saveToObject() override;
    void loadFromObject() override;
    void resetFields() override;
    void updateControls();

public slots:
    void on_cbAddressMode_currentIndexChanged(int index);
    void on_cbDescriptor_currentIndexChanged(int index);

private:
    std::unique_ptr<Ui::HIDoverI2C_TrigObjWidget> ui;
    I2CAddressBoxes m_address;
    HIDoverI2C_TrigObj* m_event;
};
