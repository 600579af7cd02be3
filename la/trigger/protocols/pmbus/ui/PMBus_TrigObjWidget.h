#pragma once
// The editor of one PMBus trigger event: the address (7 bits, R/W, ACK), the
// command picked from the PMBus list with its ACK, an optional extended
// command code with its ACK, and up to four data bytes at any or a fixed
// offset with their ACK/NACK. It changes only its event.

#include "la/trigger/protocols/smbus/ui/SMBusFamilyEditor.h"

#include <QWidget>

#include <memory>

class PMBus_TrigObj;

namespace Ui {
class PMBus_TrigObjWidget;
}

class PMBus_TrigObjWidget : public SMBusFamilyEditor
{
    Q_OBJECT
public:
    explicit PMBus_TrigObjWidget(PMBus_TrigObj* event, QWidget* parent = nullptr);
    ~PMBus_TrigObjWidget() override;

    void saveToObject() override;
    void loadFromObject() override;
    void resetFields() override;
    void updateControls();

public slots:
    void on_ckExtended_clicked(bool checked);

private:
    std::unique_ptr<Ui::PMBus_TrigObjWidget> ui;
    PMBus_TrigObj* m_event;
};
