#pragma once
// The editor of one PMBus trigger event: the address (7 bits, R/W, ACK), the
// command picked from the PMBus list with its ACK, an optional extended
// command code with its ACK, and up to four data bytes at any or a fixed
// offset with their ACK/NACK. It changes only its event.

#include "la/trigger/TrigObj.h"

#include <QWidget>

#include <memory>

class PMBus_TrigObj;
class cEditValueChecker;

namespace Ui {
class PMBus_TrigObjWidget;
}

class PMBus_TrigObjWidget : public QWidget, public cTrigObjEditor
{
    Q_OBJECT
public:
    explicit PMBus_TrigObjWidget(PMBus_TrigObj* event, QWidget* parent = nullptr);
    ~PMBus_TrigObjWidget() override;

    QWidget* widget() override { return this; }
    void setEditorVisible(bool visible) override { setVisible(visible); }
    void applyToObject() override;
    void resetEditor() override { resetFields(); }
    void refreshFromObject() override { loadFromObject(); }

    void saveToObject();
    void loadFromObject();
    void resetFields();
    void updateControls();

public slots:
    void on_raAnyPos_clicked();
    void on_raFixOfs_clicked();
    void on_ckExtended_clicked(bool checked);

private:
    std::unique_ptr<Ui::PMBus_TrigObjWidget> ui;
    cEditValueChecker* m_checker;
    PMBus_TrigObj* m_event;
};
