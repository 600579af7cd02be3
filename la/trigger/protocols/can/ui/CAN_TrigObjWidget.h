#pragma once
// The editor of one CAN trigger event: the trigger mode (11- or 29-bit
// identifier, data, or both), the identifier as a value text, the data
// offset and eight data bytes. It changes only its event; the event writes
// the record.

#include "la/trigger/TrigObj.h"

#include <QList>
#include <QWidget>

#include <memory>

class CAN_TrigObj;
class QLineEdit;
class cEditValueChecker;

namespace Ui {
class CAN_TrigObjWidget;
}

class CAN_TrigObjWidget : public QWidget, public cTrigObjEditor
{
    Q_OBJECT
public:
    explicit CAN_TrigObjWidget(CAN_TrigObj* event, QWidget* parent = nullptr);
    ~CAN_TrigObjWidget() override;

    QWidget* widget() override { return this; }
    void setEditorVisible(bool visible) override { setVisible(visible); }
    void applyToObject() override { saveToObject(); }
    void resetEditor() override { resetFields(); }
    void refreshFromObject() override { loadFromObject(); }

    void saveToObject();
    void loadFromObject();
    void resetFields();
    QLineEdit* dataBox(int k) const { return k >= 0 && k < m_boxes.size() ? m_boxes.at(k) : nullptr; }

public slots:
    void on_cbTrigMode_currentIndexChanged(int index);

private:
    void updateEnables();
    std::unique_ptr<Ui::CAN_TrigObjWidget> ui;
    cEditValueChecker* m_checker;
    CAN_TrigObj* m_event;
    QList<QLineEdit*> m_boxes;
    int m_lastMode = -2;
};
