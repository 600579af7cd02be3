#pragma once
// The BiSS-C trigger dialog (trigger type 45): the LA channels of MA and
// SLO, the serial data length and the type of control data (CDM or CDS),
// the start-of-frame, stop-of-frame, CRC-4 and CRC-6 conditions and the
// program of up to eight control-frame events. It works on a copy of the
// record; OK writes the copy back. OK is refused, with a message, while a
// box holds what cannot be read.

#include "la/trigger/protocols/common/ui/ProtocolTrigDialog.h"

#include <memory>

class BissC_ClauseStruct;
class BissC_TrigObjWidget;

namespace Ui {
class BissC_Trigger;
}

class BissC_Trigger : public ProtocolTrigDialog
{
    Q_OBJECT
public:
    BissC_Trigger(TRIG_RECORD* record, int channelCount, QWidget* parent = nullptr);
    ~BissC_Trigger() override;

    quint8* buildFwBuffer() override;
    // The 2-us length of the record's sample rate.
    void rescaleToSampleRate(TRIG_RECORD* record) override;
    void conversionDefaultRecord(TRIG_RECORD* record, const QList<int>& channels, int, bool, const void*, int) override;

    BissC_ClauseStruct* bisscClause() const;
    BissC_TrigObjWidget* eventEditor(int i) const;

public slots:
    void on_bnDefault_clicked();
    void on_cbType_currentIndexChanged(int index);

protected:
    void transferFamilyWidgets(bool toClause) override;
    void familyDefaults(TRIG_RECORD* record, bool protocolPort) override;

private:
    std::unique_ptr<Ui::BissC_Trigger> ui;
    int m_channels;
};
