#pragma once
// "MII Trigger Settings": one 10BASE-T1S event in a small dialog, for the
// protocol-analyzer page's packet trigger. It is opened on an event slot and
// a 128-byte block laid out like record bytes 112..239 (byte 118, record
// offset 230: nonzero when the event holds a configuration), and answers the
// edited slot and block when accepted. A box whose text is not an 8-bit value
// is named in the dialog and OK leaves it open.

#include "la/trigger/protocols/t1s/T1sClause.h"

#include <QDialog>

#include <memory>

class XBaseT1S_TrigObjWidget;

namespace Ui {
class XBaseT1S_SingleTrigDlg;
}

class XBaseT1S_SingleTrigDlg : public QDialog
{
    Q_OBJECT
public:
    static constexpr int kObjectBytes = 128;     // record bytes 112..239
    static constexpr int kConfiguredByte = 118;  // record byte 230: the event holds a configuration

    XBaseT1S_SingleTrigDlg(const XBaseT1S_EventSlot* event, const quint8* objectBytes, QWidget* parent = nullptr);
    ~XBaseT1S_SingleTrigDlg() override;

    const XBaseT1S_EventSlot& eventSlot() const { return m_slot; }
    const quint8* objectBytes() const { return m_objectBytes; }
    XBaseT1S_TrigObjWidget* editor() const;
    QString message() const;

public slots:
    void on_bnOK_clicked();
    void on_bnCancel_clicked();
    void on_bnDefault_clicked();

private:
    std::unique_ptr<Ui::XBaseT1S_SingleTrigDlg> ui;
    std::unique_ptr<XBaseT1S_TrigObj> m_event;
    XBaseT1S_EventSlot m_slot;
    quint8 m_objectBytes[kObjectBytes];
};
