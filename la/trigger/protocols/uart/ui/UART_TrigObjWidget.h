#pragma once
// The editor of one UART trigger event: the line (Tx or Rx), the items as
// numbers of the line's data width or as ASCII text, the item count and
// the bypass of data after a break. It changes only its event; the event
// writes the record.

#include "la/trigger/protocols/common/ui/TrigEventEditor.h"
#include "la/trigger/protocols/uart/ui/SerialEventFields.h"

#include <QList>
#include <QWidget>

#include <memory>

class UART_TrigObj;
class QLineEdit;

namespace Ui {
class UART_TrigObjWidget;
}

class UART_TrigObjWidget : public TrigEventEditor
{
    Q_OBJECT
public:
    explicit UART_TrigObjWidget(UART_TrigObj* event, QWidget* parent = nullptr);
    ~UART_TrigObjWidget() override;

    void saveToObject() override;
    void loadFromObject() override;
    void resetFields() override;
    int dataWidth() const { return m_fields.dataWidth(); }
    QLineEdit* valueEdit(int i) const
    {
        return i >= 0 && i < m_fields.edits().size() ? m_fields.edits().at(i) : nullptr;
    }

public slots:
    void setDataWidth(int iDataWidth);
    void on_cbDataSize_currentIndexChanged(int index);
    void on_raHex_clicked();
    void on_raASCII_clicked();
    void on_cbByPass_clicked();

private:
    void updateControls();
    std::unique_ptr<Ui::UART_TrigObjWidget> ui;
    UART_TrigObj* m_event;
    SerialEventFields m_fields;
};
