#pragma once
// The editor of one I2C trigger event: address mode, value (with don't-care
// digits), R/W and ACK of the address byte, up to four data bytes with their
// ACK/NACK, any or a fixed offset, and whether address and data must match or
// differ. It changes only its event; the event writes the record.

#include "la/trigger/protocols/common/ui/TrigEventEditor.h"
#include "la/trigger/protocols/i2c/ui/I2CAddressBoxes.h"

#include <QWidget>

#include <memory>

class I2C_TrigObj;
class QComboBox;
class QLineEdit;

namespace Ui {
class I2C_TrigObjWidget;
}

class I2C_TrigObjWidget : public TrigEventEditor
{
    Q_OBJECT
public:
    explicit I2C_TrigObjWidget(I2C_TrigObj* event, QWidget* parent = nullptr);
    ~I2C_TrigObjWidget() override;

    void saveToObject() override;
    void loadFromObject() override;
    void resetFields() override;
    void updateControls();
    void updateEquIcons();

    bool addressEqual() const { return m_fAddrEqu; }
    bool dataEqual() const { return m_fDataEqu; }

public slots:
    void on_cbAddressMode_currentIndexChanged(int index);
    void on_raAnyPos_clicked();
    void on_raFixOfs_clicked();
    void on_bnAddrEqu_clicked();
    void on_bnDataEqu_clicked();

private:
    QLineEdit* dataEdit(int k) const;
    QComboBox* dataAck(int k) const;

    std::unique_ptr<Ui::I2C_TrigObjWidget> ui;
    I2CAddressBoxes m_address;
    I2C_TrigObj* m_event;
    bool m_fAddrEqu = true;
    bool m_fDataEqu = true;
};
