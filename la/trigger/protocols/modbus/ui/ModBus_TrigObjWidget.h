#pragma once
// The editor of one Modbus trigger event: the line (Tx or Rx), the items as
// ASCII text (ASCII frames) or as numbers (RTU frames; the dialog's frame
// mode decides for all events), the item count and the bypass of data after
// a break. It changes only its event; the event writes the record.

#include "la/trigger/protocols/common/ui/TrigEventEditor.h"
#include "la/trigger/protocols/uart/ui/SerialEventFields.h"

#include <QList>
#include <QWidget>

#include <memory>

class ModBus_TrigObj;
class QFrame;
class QLineEdit;

namespace Ui {
class ModBus_TrigObjWidget;
}

class ModBus_TrigObjWidget : public TrigEventEditor
{
    Q_OBJECT
public:
    explicit ModBus_TrigObjWidget(ModBus_TrigObj* event, QWidget* parent = nullptr);
    ~ModBus_TrigObjWidget() override;

    void saveToObject() override;
    void loadFromObject() override;
    void resetFields() override;
    int dataWidth() const { return m_fields.dataWidth(); }
    bool hexMode() const { return m_hexMode; }
    QLineEdit* valueEdit(int i) const
    {
        return i >= 0 && i < m_fields.edits().size() ? m_fields.edits().at(i) : nullptr;
    }
    QFrame* rowFrame(int k) const;

public slots:
    void setDataWidth(int iDataWidth);
    void setHexMode(bool numbers);
    void on_cbDataSize_currentIndexChanged(int index);
    void on_cbByPass_clicked();

private:
    void updateControls();
    std::unique_ptr<Ui::ModBus_TrigObjWidget> ui;
    ModBus_TrigObj* m_event;
    SerialEventFields m_fields;
    bool m_hexMode = false;
};
