#pragma once
// The editor of one DP AUX trigger event: request or reply, the command or
// reply kind, the DPCD address from the register list of the chosen
// version (or typed), the length and up to 16 data bytes with "X" for a
// don't-care nibble. It changes only its event; the event writes the record.

#include "la/trigger/TrigObj.h"

#include <QList>
#include <QWidget>

#include <memory>

class DP_AUX_TrigObj;
class QLabel;
class QLineEdit;

namespace Ui {
class DP_AUX_TrigObjWidget;
}

class DP_AUX_TrigObjWidget : public QWidget, public cTrigObjEditor
{
    Q_OBJECT
public:
    explicit DP_AUX_TrigObjWidget(DP_AUX_TrigObj* event, QWidget* parent = nullptr);
    ~DP_AUX_TrigObjWidget() override;

    QWidget* widget() override { return this; }
    void setEditorVisible(bool visible) override { setVisible(visible); }
    void applyToObject() override;
    void resetEditor() override { resetFields(); }
    void refreshFromObject() override { loadFromObject(); }

    void saveToObject();
    void loadFromObject();
    void resetFields();
    // Rebuilds the address list for a version row (0..17; others as 0).
    void setAddressListVersion(int v);
    int addressListVersion() const { return m_version; }
    int addressCount() const { return m_entries.size(); }
    QLineEdit* dataBox(int n) const { return n >= 0 && n < 20 ? m_boxes[n] : nullptr; }

public slots:
    void on_cbTxRx_currentIndexChanged(int index);
    void on_cbAddr_currentIndexChanged(int index);
    void on_cbDataSize_currentIndexChanged(int index);

private:
    void fillCommands(bool reply);
    void updateControls();
    std::unique_ptr<Ui::DP_AUX_TrigObjWidget> ui;
    DP_AUX_TrigObj* m_event;
    QLineEdit* m_boxes[20] = {};
    QList<int> m_entries;   // the register list's addresses cbAddr shows (item k + 1)
    int m_version = 0;
};
