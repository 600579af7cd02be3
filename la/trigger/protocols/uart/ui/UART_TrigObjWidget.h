#pragma once
// The editor of one UART trigger event: the line (Tx or Rx), the items as
// numbers of the line's data width or as ASCII text, the item count and
// the bypass of data after a break. It changes only its event; the event
// writes the record.

#include "la/trigger/TrigObj.h"
#include "la/trigger/protocols/uart/ui/SerialEventFields.h"

#include <QList>
#include <QWidget>

#include <memory>

class UART_TrigObj;
class QLineEdit;
class cEditValueChecker;

namespace Ui {
class UART_TrigObjWidget;
}

class UART_TrigObjWidget : public QWidget, public cTrigObjEditor
{
    Q_OBJECT
public:
    explicit UART_TrigObjWidget(UART_TrigObj* event, QWidget* parent = nullptr);
    ~UART_TrigObjWidget() override;

    QWidget* widget() override { return this; }
    void setEditorVisible(bool visible) override { setVisible(visible); }
    void applyToObject() override { saveToObject(); }
    void resetEditor() override { resetFields(); }
    void refreshFromObject() override { loadFromObject(); }

    void saveToObject();
    void loadFromObject();
    void resetFields();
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
    cEditValueChecker* m_checker;
    SerialEventFields m_fields;
};
