#pragma once
// The dedicated Agilent/Keysight driver: the VISA frame with the SCPI
// dialogue of the instrument's family (EXT or AUX trigger input, the
// 7000-series point counts, the Infiniium probe commands, the operation
// condition register) and the 8-bit definite-length block read.

#include "dso/DsoRecords.h"
#include "dso/legacy/VisaStackDso.h"

namespace DsoStackV2 {

const DsoModelRecord *agiDsoModels();

class AgiDso : public VisaStackDso
{
public:
    AgiDso();

    bool isCaptureDone() override;
    int pollStatus() override;
    qint64 readSampleRate() override;
    bool setTriggerPosition(double &value) override;
    bool armForStack(StackTriggerRequest *request) override;
    bool readWaveforms() override;
    bool stop() override;
    double channelUserValue(int channel) override;
    int probeFactor(int channel, bool tenTimes) override;
    double probeAttenuation(int channel) override;
    bool setProbeAttenuation(int channel, double value) override;
    bool channelLabel(int channel, char *out) override;
    void computeExtents() override;


protected:
    bool matchModel(const QByteArray &answer) override;
    QByteArray couplingCommand(int channel, bool ac) const override;
    QByteArray bandwidthCommand(int channel, bool on) const override;
    int extentValue(int channel, int level) override;

private:
    bool infiniium() const;
    double m_probe[kStackDsoChannels] = {};
};

} // namespace DsoStackV2
