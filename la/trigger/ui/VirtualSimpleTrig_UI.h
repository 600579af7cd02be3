#pragma once
// The base of the trigger dialogs without a program (the I2S trigger): a
// QDialog over a copy of the capture's record that builds the firmware
// buffer and hands its settings back to the capture's record.

#include "la/trigger/TrigRecord.h"

#include <QDialog>
#include <QList>
#include <QString>

class VirtualSimpleTrig_UI : public QDialog
{
    Q_OBJECT
public:
    explicit VirtualSimpleTrig_UI(QWidget* parent = nullptr) : QDialog(parent) {}

    virtual int fwBufferLength() = 0;
    // A new array of fwBufferLength() bytes from the dialog's record copy (the
    // caller frees it with array delete); sets the used channels.
    // (null when the settings cannot be sent; fwBufferError then says why).
    virtual quint8* buildFwBuffer() = 0;
    QString fwBufferError() const { return m_fwBufferError; }
    // Copies the dialog's settings into `record`; true when done.
    virtual bool storeSettings(TRIG_RECORD* record) = 0;
    virtual void noOperation(TRIG_RECORD*) {}
    // The record of a capture that sets the trigger up unseen, on the given channels.
    virtual void setDefaultRecordForChannels(TRIG_RECORD* record, const quint16* channels) = 0;

    QList<int> usedChannels() const { return m_usedChannels; }

protected:
    int m_value = 0;
    QList<int> m_usedChannels;
    QString m_fwBufferError;
};

// A simple trigger's dialog on a record, with the page's channel count and the parent.
typedef VirtualSimpleTrig_UI* (*SimpleTrigDialogFactory)(TRIG_RECORD* record, int channelCount, QWidget* parent);

// Registers the dialog of a trigger type without a program; the capture
// controller reaches it through laRunClauseTriggerDialog like the clause dialogs.
void registerSimpleTrigDialog(qint32 trigType, SimpleTrigDialogFactory factory);
SimpleTrigDialogFactory simpleTrigDialogFactory(qint32 trigType);
