#pragma once
// LeCroy (Teledyne LeCroy) oscilloscopes: the EX10 external input, the trigger
// mode verified by reading it back, the record figures from the waveform
// descriptor (INSPECT?), signed byte blocks.

#include "dso/DsoScpiDevice.h"

namespace DsoStackV2 {

class LeCroyDsoDevice : public ScpiDsoDevice
{
public:
    LeCroyDsoDevice() : ScpiDsoDevice(BrandLeCroy) {}
    bool probeInstrument() override;

protected:
    QStringList identityWords() const override { return {QStringLiteral("LECROY"), QStringLiteral("TELEDYNE")}; }
    QString armCommand() const override;
    QString stopCommand() const override { return QStringLiteral("STOP"); }
    bool configureTrigger(const DsoCaptureSetup &setup) override;
    bool acquisitionStopped() override;
    bool readRecordHeader(DsoWaveformSet &set) override;
    const char *channelOnQuery() const override { return "C%d:TRACE?"; }
    qint64 readChannel(DsoWaveformSet &set, int index) override;
    void afterChannels(int channelsRead) override;
    QString recordLengthSource() const override { return QStringLiteral("from WAVEDESC"); }

private:
    bool inspect(int channel, const char *name, double &value);
};

} // namespace DsoStackV2
