#pragma once
// The DP AUX trigger dialog (trigger type 34): where the AUX signal comes
// from (the instrument's DP AUX port or an LA channel), the data rate, the
// DPCD address-list version of the event editors, the simple triggers (start
// and end of source and sink frames, a request without reply) and the
// program of up to eight AUX request or reply patterns with counters and
// timers. It works on a copy of the record; OK writes the copy back, and is
// refused with a message while the data rate is not a number, an event's box
// cannot be read or the instrument could not be sent the record.

#include "la/trigger/protocols/common/ui/ProtocolTrigDialog.h"

#include <memory>

class DP_AUX_ClauseStruct;
class DP_AUX_TrigObjWidget;

namespace Ui {
class DP_AUX_Trigger;
}

class DP_AUX_Trigger : public ProtocolTrigDialog
{
    Q_OBJECT
public:
    // The second argument is not used; channels: the page's LA channels.
    DP_AUX_Trigger(TRIG_RECORD* record, int unused, int channels, QWidget* parent = nullptr);
    ~DP_AUX_Trigger() override;

    quint8* buildFwBuffer() override;
    bool usesProtocolPort() override;
    void conversionDefaultRecord(TRIG_RECORD* record, const QList<int>& channels, int unused, bool protocolPort,
                                 const void* extra, int extraSize) override;
    void setPortAvailable(bool available);

    DP_AUX_ClauseStruct* dpauxClause() const;
    DP_AUX_TrigObjWidget* eventEditor(int i) const;

public slots:
    void on_bnDefault_clicked();
    void on_raAuxPort_clicked();
    void on_raLaPort_clicked();
    void on_cbDpVer_currentIndexChanged(int index);

protected:
    void transferFamilyWidgets(bool toClause) override;
    void familyDefaults(TRIG_RECORD* record, bool protocolPort) override;
    // The record counts as saved through the dialog from OK on.
    QString familyProblem() override;

private:
    void updatePortControls();
    std::unique_ptr<Ui::DP_AUX_Trigger> ui;
    int m_channels;
};
