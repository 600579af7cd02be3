#pragma once
// The SENT trigger dialog (trigger type 44): the LA channel of the signal,
// the clock tick, the data nibbles per fast-channel message, the SENT
// version with its pause pulse and CRC variant, the message format the
// events describe (fast-channel, Short or Enhanced serial messages), the
// start-of-message and error conditions and the program of up to eight
// message events. It works on a copy of the record; OK writes the copy
// back. An event field of the program whose text does not fit its width is
// refused with a message naming the event and the field, and OK leaves the
// dialog open.

#include "la/trigger/protocols/common/ui/ProtocolTrigDialog.h"

#include <memory>

class KvSpinBox;
class SENT_ClauseStruct;
class SENT_TrigObjWidget;

namespace Ui {
class SENT_Trigger;
}

class SENT_Trigger : public ProtocolTrigDialog
{
    Q_OBJECT
public:
    SENT_Trigger(TRIG_RECORD* record, int channelCount, QWidget* parent = nullptr);
    ~SENT_Trigger() override;

    quint8* buildFwBuffer() override;

    SENT_ClauseStruct* sentClause() const;
    SENT_TrigObjWidget* eventEditor(int i) const;
    KvSpinBox* channelBox() const { return m_channel; }
    // The refusal OK showed last (empty: none).
    QString message() const;

public slots:
    void on_bnDefault_clicked();
    void on_ckAUX_clicked(bool checked);
    void on_cbVerSENT_currentIndexChanged(int index);
    void on_cbMsgFormat_currentIndexChanged(int index);

protected:
    void transferFamilyWidgets(bool toClause) override;
    void familyDefaults(TRIG_RECORD* record, bool protocolPort) override;

private:
    std::unique_ptr<Ui::SENT_Trigger> ui;
    KvSpinBox* m_channel = nullptr;
    int m_channels;
};
