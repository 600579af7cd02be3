#pragma once
// The dedicated LeCroy driver: the VISA frame with the instrument's own
// remote commands (no line ends): the external trigger EX10, the INR status
// register, the trace states, the waveform descriptor ("WAVEDESC") of each
// channel for its scaling and the 8-bit waveform blocks.

#include "dso/legacy/VisaStackDso.h"

namespace DsoStackV2 {

const DsoModelRecord *lecroyDsoModels();

class LeCroyDso2 : public VisaStackDso
{
public:
    LeCroyDso2();
    ~LeCroyDso2() override;

    bool checkIdentity() override;
    bool isCaptureDone() override;
    int pollStatus() override;
    bool setTriggerPosition(double &value) override;
    bool armForStack(StackTriggerRequest *request) override;
    bool readWaveforms() override;
    bool stop() override;
    int sampleType() override;

    // "C%d:TRACE?" of a channel (0-based): sets the channel's bit of the
    // enabled mask when the answer is "ON"; false on a VISA error.
    bool queryTrace(int index);
    // The decimal value of the text from its first digit on (0 without one).
    static qint64 leadingNumber(const QByteArray &text);
    // The number after the first ':' that follows the key in a descriptor
    // answer (0 when the key is missing).
    static double descriptorValue(const QByteArray &descriptor, const char *key);
    // Seconds a status poll waits for the instrument: the screen's points of
    // every channel at the model's highest rate, 2 when that is below 1 s.
    static int pollWaitSeconds(int channels, qint64 pointsPerScreen, qint64 maxSampleRate);

protected:
    bool matchModel(const QByteArray &answer) override;
    QByteArray couplingCommand(int channel, bool ac) const override;
    QByteArray bandwidthCommand(int channel, bool on) const override;
    int extentValue(int channel, int level) override;

private:
    bool descriptor(int channel, QByteArray &answer);
    // The samples of one "C%d:WF? DAT1" answer into the channel's area;
    // nothing of the answer is left for the next query.
    bool readTraceBlock(int index);

    bool m_doneSeen = false;
    int m_misses = 0;
    double m_channelInterval[kStackDsoChannels] = {};
    double m_horizontalOffset[kStackDsoChannels] = {};
};

} // namespace DsoStackV2
