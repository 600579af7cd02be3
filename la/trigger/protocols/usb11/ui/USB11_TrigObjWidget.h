#pragma once
// The editor of one USB 1.1 trigger event: the PID, the frame number, the
// address condition (equal or not equal under a mask, inside or outside a
// range) and up to four data bytes at any or at a fixed offset, typed as
// value texts with don't-care digits. It changes only its event; the event
// writes the record. The address operators ">=" and "<=" are not offered:
// the event slot has no bytes that tell them from "=" and "!=".

#include "la/trigger/protocols/common/ui/TrigEventEditor.h"
#include "la/trigger/protocols/usb11/Usb11Clause.h"

#include <QList>
#include <QWidget>

#include <memory>

class QComboBox;
class QLineEdit;

namespace Ui {
class USB11_TrigObjWidget;
}

class USB11_TrigObjWidget : public TrigEventEditor
{
    Q_OBJECT
public:
    explicit USB11_TrigObjWidget(USB11_TrigObj* event, QWidget* parent = nullptr);
    ~USB11_TrigObjWidget() override;

    void saveToObject() override;
    void loadFromObject() override;
    void resetFields() override;
    void updateControls();

    // The operator the address combo shows (Usb11Trig::AddrOperator).
    int addressOperator() const;
    void setAddressOperator(int op);

public slots:
    void on_raAnyPos_clicked();
    void on_raFixPos_clicked();
    void on_cbAddrRange_currentIndexChanged(int index);
    void on_spOffset_valueChanged(int value);

private:
    std::unique_ptr<Ui::USB11_TrigObjWidget> ui;
    USB11_TrigObj* m_event;
    QList<QLineEdit*> m_data;
};
