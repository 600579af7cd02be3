#pragma once
// The editor of one LIN trigger event: the identifier (6 bits) and its
// parity bits (2 bits), the data length (LIN 2.x only) and up to eight data
// bytes, each a value text with don't-care digits. It changes only its
// event; the event writes the record.

#include "la/trigger/protocols/common/ui/TrigEventEditor.h"
#include "la/trigger/protocols/lin/LinClause.h"

#include <QList>
#include <QWidget>

#include <memory>

class QLineEdit;
class QSpinBox;

namespace Ui {
class LIN_TrigObjWidget;
}

class LIN_TrigObjWidget : public TrigEventEditor, public LinEventEditor
{
    Q_OBJECT
public:
    explicit LIN_TrigObjWidget(LIN_TrigObj* event, QWidget* parent = nullptr);
    ~LIN_TrigObjWidget() override;

    void updateEnables() override;

    void saveToObject() override;
    void loadFromObject() override;
    void resetFields() override;

    QLineEdit* idEdit() const;
    QLineEdit* parityEdit() const;
    QLineEdit* dataEdit(int k) const { return k >= 0 && k < m_data.size() ? m_data.at(k) : nullptr; }
    QSpinBox* dataSize() const;
    bool dataSizeEnabled() const;

public slots:
    void on_spDataSize_valueChanged(int value);

private:
    std::unique_ptr<Ui::LIN_TrigObjWidget> ui;
    LIN_TrigObj* m_event;
    QList<QLineEdit*> m_data;
};
