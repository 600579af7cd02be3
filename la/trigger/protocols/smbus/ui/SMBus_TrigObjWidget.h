#pragma once
// The editor of one SMBus trigger event: the address (7 bits with don't-care
// digits, R/W, ACK), the command (typed for plain SMBus, picked from the Smart
// Battery or SPD list otherwise) with its ACK, and up to four data bytes at any
// or a fixed offset with their ACK/NACK. It changes only its event.

#include "la/trigger/TrigObj.h"

#include <QWidget>

#include <memory>

class SMBus_TrigObj;
class cEditValueChecker;

namespace Ui {
class SMBus_TrigObjWidget;
}

class SMBus_TrigObjWidget : public QWidget, public cTrigObjEditor
{
    Q_OBJECT
public:
    explicit SMBus_TrigObjWidget(SMBus_TrigObj* event, QWidget* parent = nullptr);
    ~SMBus_TrigObjWidget() override;

    QWidget* widget() override { return this; }
    void setEditorVisible(bool visible) override { setVisible(visible); }
    void applyToObject() override;
    void resetEditor() override { resetFields(); }
    void refreshFromObject() override { loadFromObject(); }

    void saveToObject();
    void loadFromObject();
    void resetFields();
    void fillCommandList();
    void fillSpdCommandList();
    void updateOffsetControls();
    // Whether the command is picked from a list (else typed).
    bool commandFromList() const { return m_listShown; }

public slots:
    void on_raAnyPos_clicked();
    void on_raFixOfs_clicked();

private:
    void showList(bool list);
    int storedSelection() const;

    std::unique_ptr<Ui::SMBus_TrigObjWidget> ui;
    cEditValueChecker* m_checker;
    SMBus_TrigObj* m_event;
    bool m_listShown = false;
};
