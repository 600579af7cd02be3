#pragma once
// The editor of one LIN trigger event: the identifier (6 bits) and its
// parity bits (2 bits), the data length (LIN 2.x only) and up to eight data
// bytes, each a value text with don't-care digits. It changes only its
// event; the event writes the record.

#include "la/trigger/TrigObj.h"
#include "la/trigger/protocols/lin/LinClause.h"

#include <QList>
#include <QWidget>

#include <memory>

class QLineEdit;
class QSpinBox;
class cEditValueChecker;

namespace Ui {
class LIN_TrigObjWidget;
}

class LIN_TrigObjWidget : public QWidget, public cTrigObjEditor, public LinEventEditor
{
    Q_OBJECT
public:
    explicit LIN_TrigObjWidget(LIN_TrigObj* event, QWidget* parent = nullptr);
    ~LIN_TrigObjWidget() override;

    QWidget* widget() override { return this; }
    void setEditorVisible(bool visible) override { setVisible(visible); }
    void applyToObject() override { saveToObject(); }
    void resetEditor() override { resetFields(); }
    void refreshFromObject() override { loadFromObject(); }
    void updateEnables() override;

    void saveToObject();
    void loadFromObject();
    void resetFields();

    QLineEdit* idEdit() const;
    QLineEdit* parityEdit() const;
    QLineEdit* dataEdit(int k) const { return k >= 0 && k < m_data.size() ? m_data.at(k) : nullptr; }
    QSpinBox* dataSize() const;
    bool dataSizeEnabled() const;

public slots:
    void on_spDataSize_valueChanged(int value);

private:
    std::unique_ptr<Ui::LIN_TrigObjWidget> ui;
    cEditValueChecker* m_checker;
    LIN_TrigObj* m_event;
    QList<QLineEdit*> m_data;
};
