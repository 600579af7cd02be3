#pragma once
// The editor of one SENT trigger event: a fast-channel message (the status
// and communication nibble, the number of data nibbles to compare, their
// values and the operator equal or not equal) or, for the Short and
// Enhanced formats, a serial message's identifier and data. The dialog's
// message format decides which group is in use and the widths of the
// fields. It changes only its event; the event writes the record.

#include "la/trigger/TrigObj.h"
#include "la/trigger/protocols/sent/SentClause.h"

#include <QList>
#include <QWidget>

#include <memory>

class QLineEdit;
class cEditValueChecker;

namespace Ui {
class SENT_TrigObjWidget;
}

class SENT_TrigObjWidget : public QWidget, public cTrigObjEditor, public SentEventEditor
{
    Q_OBJECT
public:
    explicit SENT_TrigObjWidget(SENT_TrigObj* event, QWidget* parent = nullptr);
    ~SENT_TrigObjWidget() override;

    QWidget* widget() override { return this; }
    void setEditorVisible(bool visible) override { setVisible(visible); }
    void applyToObject() override { saveToObject(); }
    void resetEditor() override { resetFields(); }
    void refreshFromObject() override { loadFromObject(); }
    void applyMessageFormat(int format) override;
    void updateAuxGroup() override;

    void saveToObject();
    void loadFromObject();
    void resetFields();

    // The first field in use whose text does not fit its width: its label,
    // text and width; false when every field fits.
    bool invalidField(QString* label, QString* text, int* width) const;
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
    cEditValueChecker* m_checker;
    SENT_TrigObj* m_event;
    QList<QLineEdit*> m_nibbles;
    int m_format = SentTrig::Fast;
    bool m_notEqual = false;
};
