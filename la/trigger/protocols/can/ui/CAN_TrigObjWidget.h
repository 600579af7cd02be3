#pragma once
// The editor of one CAN trigger event: the trigger mode (11- or 29-bit
// identifier, data, or both), the identifier as a value text, the data
// offset and eight data bytes. It changes only its event; the event writes
// the record.

#include "la/trigger/protocols/common/ui/TrigEventEditor.h"

#include <QList>
#include <QWidget>

#include <memory>

class CAN_TrigObj;
class QLineEdit;

namespace Ui {
class CAN_TrigObjWidget;
}

class CAN_TrigObjWidget : public TrigEventEditor
{
    Q_OBJECT
public:
    explicit CAN_TrigObjWidget(CAN_TrigObj* event, QWidget* parent = nullptr);
    ~CAN_TrigObjWidget() override;

    void saveToObject() override;
    void loadFromObject() override;
    void resetFields() override;
    QLineEdit* dataBox(int k) const { return k >= 0 && k < m_boxes.size() ? m_boxes.at(k) : nullptr; }

public slots:
    void on_cbTrigMode_currentIndexChanged(int index);

private:
    void updateEnables();
    std::unique_ptr<Ui::CAN_TrigObjWidget> ui;
    CAN_TrigObj* m_event;
    QList<QLineEdit*> m_boxes;
    int m_lastMode = -2;
};
