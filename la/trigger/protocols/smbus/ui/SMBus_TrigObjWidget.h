#pragma once
// The editor of one SMBus trigger event: the address (7 bits with don't-care
// digits, R/W, ACK), the command (typed for plain SMBus, picked from the Smart
// Battery or SPD list otherwise) with its ACK, and up to four data bytes at any
// or a fixed offset with their ACK/NACK. It changes only its event.

#include "la/trigger/protocols/smbus/ui/SMBusFamilyEditor.h"

#include <QWidget>

#include <memory>

class SMBus_TrigObj;

namespace Ui {
class SMBus_TrigObjWidget;
}

class SMBus_TrigObjWidget : public SMBusFamilyEditor
{
    Q_OBJECT
public:
    explicit SMBus_TrigObjWidget(SMBus_TrigObj* event, QWidget* parent = nullptr);
    ~SMBus_TrigObjWidget() override;

    void saveToObject() override;
    void loadFromObject() override;
    void resetFields() override;
    void fillCommandList();
    void fillSpdCommandList();
    // Whether the command is picked from a list (else typed).
    bool commandFromList() const { return m_listShown; }

private:
    void showList(bool list);
    int storedSelection() const;

    std::unique_ptr<Ui::SMBus_TrigObjWidget> ui;
    SMBus_TrigObj* m_event;
    bool m_listShown = false;
};
