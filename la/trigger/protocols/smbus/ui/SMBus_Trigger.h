#pragma once
// The SMBus trigger dialog (trigger type 27): where SMBCLK and SMBDAT come from
// (two LA channels or the instrument's I2C port), which command vocabulary the
// event editors offer (SMBus, Smart Battery "SBS" or the SPD bytes of a memory
// type), the clock-stretching options, six simple triggers (Check PEC among
// them) and the program of up to eight SMBus events with counters and timers.
// It works on a copy of the record; OK writes the copy back.

#include "la/trigger/ui/VirtualClauseTrig_UI.h"

#include <memory>

class SMBus_ClauseStruct;

namespace Ui {
class SMBus_Trigger;
}

class SMBus_Trigger : public VirtualClauseTrig_UI
{
    Q_OBJECT
public:
    // The second argument is not used; channels: the page's LA channels.
    SMBus_Trigger(TRIG_RECORD* record, int unused, int channels, QWidget* parent = nullptr);
    ~SMBus_Trigger() override;

    int fwBufferLength() override;
    quint8* buildFwBuffer() override;
    bool usesProtocolPort() override;
    QStringList* portSignalNames(QStringList* out) override;
    int firstMappedChannel() override { return 14; }
    void conversionDefaultRecord(TRIG_RECORD* record, const QList<int>& channels, int unused, bool protocolPort,
                                 const void* extra, int extraSize) override;

    void setPortAvailable(bool available);
    SMBus_ClauseStruct* smbusClause() const;

public slots:
    void on_bnDefault_clicked();
    void on_bnOK_clicked();
    void on_bnCancel_clicked();
    void on_raLaPort_clicked();
    void on_raI2CPort_clicked();
    void on_cbMainProtocols_currentIndexChanged(int index);
    void on_cbSubProtocols_currentIndexChanged(int index);
    void on_ckClkStretching_clicked(bool checked);
    void on_bnClkStretching_clicked();

protected:
    void transferFamilyWidgets(bool toClause) override;
    void familyDefaults(TRIG_RECORD* record, bool protocolPort) override;

private:
    void updatePortControls();
    void clearStretchOptions();

    std::unique_ptr<Ui::SMBus_Trigger> ui;
    int m_channels;
};
