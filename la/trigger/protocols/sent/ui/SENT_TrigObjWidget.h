#pragma once
// The editor of one SENT trigger event: a fast-channel message (the status
// and communication nibble, the number of data nibbles to compare, their
// values and the operator equal or not equal) or, for the Short and
// Enhanced formats, a serial message's identifier and data. The dialog's
// message format decides which group is in use and the widths of the
// fields. It changes only its event; the event writes the record.

#include "la/trigger/protocols/common/ui/TrigEventEditor.h"
#include "la/trigger/protocols/sent/SentClause.h"

#include <QList>
#include <QWidget>

#include <memory>

class QLineEdit;

namespace Ui {
class SENT_TrigObjWidget;
}

class SENT_TrigObjWidget : public TrigEventEditor, public SentEventEditor
{
    Q_OBJECT
public:
    explicit SENT_TrigObjWidget(SENT_TrigObj* event, QWidget* parent = nullptr);
    ~SENT_TrigObjWidget() override;

    void applyMessageFormat(int format) override;
    void updateAuxGroup() override;

    void saveToObject() override;
    void loadFromObject() override;
    void resetFields() override;

    QLineEdit* nibbleEdit(int k) const { return k >= 0 && k < m_nibbles.size() ? m_nibbles.at(k) : nullptr; }
    QLineEdit* scEdit() const;
    QLineEdit* idEdit() const;
    QLineEdit* dataEdit() const;
    bool notEqual() const { return m_notEqual; }

public slots:
    void on_bnFastDatOper_clicked();
    void on_spNumOfNibbles_valueChanged(int count);

private:
    int idWidth() const { return m_format == SentTrig::Enhanced ? 8 : 4; }
    int dataWidth() const { return m_format == SentTrig::Enhanced ? 16 : 8; }
    void setGrey(QLineEdit* edit, bool grey);
    void showOperator();

    std::unique_ptr<Ui::SENT_TrigObjWidget> ui;
    SENT_TrigObj* m_event;
    QList<QLineEdit*> m_nibbles;
    int m_format = SentTrig::Fast;
    bool m_notEqual = false;
};
