#pragma once
// The dedicated Tektronix driver: the VISA frame with the Tektronix
// programmer commands of the instrument's family (trigger input EXT, AUX or a
// channel; status, time-base and preamble queries), the serial fallback when
// the USB search finds nothing, and the open of any listed instrument.

#include "dso/DsoRecords.h"
#include "dso/legacy/VisaStackDso.h"

namespace DsoStackV2 {

const DsoModelRecord *tekDsoModels();

class TekDso : public VisaStackDso
{
public:
    TekDso();
    ~TekDso() override;

    bool open(const QString &address, int connection) override;
    bool checkIdentity() override;
    bool isCaptureDone() override;
    int pollStatus() override;
    bool setTriggerPosition(double &value) override;
    bool armForStack(StackTriggerRequest *request) override;
    bool readWaveforms() override;
    char *allocateSamples(int count, int points) override;
    const char *channelSamples(int channel) override;
    bool modelName(QString &out) override;
    double channelPosition(int channel) override;
    int sampleType() override;
    bool setSampleType(int code) override;
    int bytesPerSample() override;
    int probeFactor(int channel, bool tenTimes) override;
    double probeAttenuation(int channel) override;
    bool setProbeAttenuation(int channel, double value) override;
    bool channelLabel(int channel, char *out) override;

    bool onSerialLink() const { return m_serial; }

protected:
    QByteArray couplingCommand(int channel, bool ac) const override;
    QByteArray bandwidthCommand(int channel, bool on) const override;
    ViStatus usbSearchFailed(ViStatus status) override;
    bool shouldFindNext(ViUInt32 count) const override { return count > 1; }
    int extentValue(int channel, int level) override;

private:
    bool writeAll(std::initializer_list<const char *> commands);
    bool readFamilyGroup(int f);
    bool readFamilyAux(int f);
    bool readFamily0();
    bool readCurve(int channel);
    // A channel's scale and offset by the two queries named, then its curve.
    bool readScaledCurve(int channel, const char *offsetQuery, const char *multiplierQuery);
    char *area(int channel);
    // The offset read before the channels as the channel's drawn position.
    void takeOffset(int channel);

    bool m_serial = false;
    int m_type = 1;
    double m_position[kStackDsoChannels] = {};
    double m_probe[kStackDsoChannels] = {};
    // Channels whose "CH<n>:OFFSet?" this read answered.
    quint32 m_offsetRead = 0;
    // Channels whose samples are all zero since they were last cleared (for
    // this record length and sample type).
    quint32 m_zeroed = 0;
    qint64 m_zeroedRecord = -1;
    int m_zeroedType = -1;
};

} // namespace DsoStackV2
