#pragma once
// The PMBus trigger dialog (trigger type 28): where PMBCLK and PMBDAT come from
// (two LA channels or the instrument's I2C port), the clock-stretching
// options, five simple triggers, the Check PEC group with its Group Command
// choice, and the program of up to eight PMBus events with counters and
// timers. It works on a copy of the record; OK writes the copy back, with the
// events' enabled bits kept beside the timing rate.

#include "la/trigger/ui/VirtualClauseTrig_UI.h"

#include <memory>

class PMBus_ClauseStruct;

namespace Ui {
class PMBus_Trigger;
}

class PMBus_Trigger : public VirtualClauseTrig_UI
{
    Q_OBJECT
public:
    // The second argument is not used; channels: the page's LA channels.
    PMBus_Trigger(TRIG_RECORD* record, int unused, int channels, QWidget* parent = nullptr);
    ~PMBus_Trigger() override;

    int fwBufferLength() override;
    quint8* buildFwBuffer() override;
    bool usesProtocolPort() override;
    QStringList* portSignalNames(QStringList* out) override;
    int firstMappedChannel() override { return 14; }
    void conversionDefaultRecord(TRIG_RECORD* record, const QList<int>& channels, int unused, bool protocolPort,
                                 const void* extra, int extraSize) override;

    void setPortAvailable(bool available);
    PMBus_ClauseStruct* pmbusClause() const;

public slots:
    void on_bnDefault_clicked();
    void on_bnOK_clicked();
    void on_bnCancel_clicked();
    void on_raLaPort_clicked();
    void on_raI2CPort_clicked();
    void on_ckClkStretching_clicked(bool checked);
    void on_bnClkStretching_clicked();

    bool transferUi(bool toClause) override;

protected:
    void transferFamilyWidgets(bool toClause) override;
    void familyDefaults(TRIG_RECORD* record, bool protocolPort) override;

private:
    void updatePortControls();
    void clearStretchOptions();

    std::unique_ptr<Ui::PMBus_Trigger> ui;
    int m_channels;
};
