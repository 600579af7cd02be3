/*
 * Stands in for a real instrument driver: each overridden call appends its slot number to the
 * journal and then answers from the public fields. A test sets those fields, hands the object to
 * the code under test and afterwards compares the journal, or a count of one slot, with what it
 * expects. Many setters write the same fields the getters read, so a value set through the
 * interface replaces the scripted one. openAt(), armForStack() and readWaveforms() share one error
 * value, cleared on success, which lastError() reports.
 */
#pragma once
// A dedicated driver for the tests of the driver's users: every call is
// journalled by its slot number, the answers come from public fields the test
// sets, and the samples are a ramp the test can check.

#include "dso/legacy/StackDso.h"

#include <QByteArray>
#include <QVector>

#include <vector>

namespace DsoStackV2 {

class ScriptedStackDso : public StackDso
{
public:
    // Script.
    bool openResult = true;
    // Reported by lastError() after a failed openAt(); open() and openAny() leave the error value
    // as it was.
    int errorAfterOpen = 1;
    QString model = QStringLiteral("SIM1000");
    int channels = 4;
    bool armResult = true;
    int armError = 0;
    QVector<bool> doneAnswers;   // consumed front to back; false once empty
    QVector<int> statusAnswers;  // likewise; 0 once empty
    bool readResult = true;
    int readError = 0;
    // Samples per channel. setPointCount() and allocateSamples() overwrite it, and with zero or
    // less readWaveforms() still succeeds but leaves empty buffers.
    int points = 1000;
    double trigger = 0.0;
    double interval = 1e-9;
    qint64 rate = 1000000000;
    int probeWords[kStackDsoChannels] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
    int couplings[kStackDsoChannels] = {};
    int bandwidths[kStackDsoChannels] = {};
    double scales[kStackDsoChannels] = {};
    double offsets[kStackDsoChannels] = {};
    double positions[kStackDsoChannels] = {};
    bool identityHolds = true;
    // The flag must outlive the driver, because the destructor writes through this pointer; null
    // means no test is watching.
    bool *destroyed = nullptr;

    // Journal.
    std::vector<int> calls;
    // Starts at a value other than 0, as the connection below does, so finding 0 in both proves
    // that openAt() ran.
    quint32 openedAddress = 0xffffffffu;
    int openedConnection = -1;
    StackTriggerRequest lastRequest;
    QByteArray samples[kStackDsoChannels];

    ScriptedStackDso()
    {
        // The adapter's gain is a thousandth of the scale, so 1000.0 gives a gain of 1.
        for (int i = 0; i < kStackDsoChannels; ++i)
            scales[i] = 1000.0;
    }
    ~ScriptedStackDso() override
    {
        if (destroyed)
            *destroyed = true;
    }

    int count(int slot) const
    {
        int n = 0;
        // The comparison adds 1 or 0: with calls {30, 6, 7, 6}, count(6) gives 2.
        for (int s : calls)
            n += s == slot;
        return n;
    }

    // The comma operator journals the call first and then yields the value on its right; the other
    // one-line overrides that return a value work the same way.
    bool close() override { return note(1), true; }
    bool open(const QString &, int) override { return note(2), openResult; }
    bool openAt(quint32 a, int c) override
    {
        note(3);
        // The arguments are kept even when the open is scripted to fail.
        openedAddress = a;
        openedConnection = c;
        m_error = openResult ? 0 : errorAfterOpen;
        return openResult;
    }
    bool openAny() override { return note(4), openResult; }
    bool checkIdentity() override { return note(5), identityHolds; }
    bool isCaptureDone() override
    {
        note(6);
        if (doneAnswers.isEmpty())
            return false;
        return doneAnswers.takeFirst();
    }
    int pollStatus() override
    {
        note(7);
        if (statusAnswers.isEmpty())
            return 0;
        return statusAnswers.takeFirst();
    }
    // Returns the rate just stored, not a success flag.
    qint64 setSampleRate(qint64 r) override { return note(8), rate = r; }
    qint64 readSampleRate() override { return note(9), rate; }
    double sampleInterval() override { return note(10), interval; }
    int setVoltsPerDiv(int, int) override { return note(11), 1000000; }
    int voltsPerDiv(int) override { return note(12), 1000000; }
    bool setCoupling(int c, bool ac) override { return note(13), couplings[c] = ac, true; }
    int coupling(int c) override { return note(14), couplings[c]; }
    bool setBandwidthLimit(int c, bool on) override { return note(15), bandwidths[c] = on, true; }
    int bandwidthLimit(int c) override { return note(16), bandwidths[c]; }
    bool setTriggerPosition(double &v) override { return note(17), trigger = v, true; }
    double triggerPosition() override { return note(18), trigger; }
    bool armForStack(StackTriggerRequest *r) override
    {
        note(19);
        // Copied, so a test can inspect the request after the caller's own is gone.
        lastRequest = *r;
        m_error = armResult ? 0 : armError;
        return armResult;
    }
    bool readWaveforms() override
    {
        note(20);
        m_error = readResult ? 0 : readError;
        if (!readResult)
            return false;
        // Bounded by both counts, so a test can claim 16 channels without writing past the sample
        // buffers.
        for (int c = 0; c < channels && c < kStackDsoChannels; ++c) {
            samples[c].resize(points > 0 ? points : 0);
            // Each channel's ramp starts 16 higher than the one before and wraps at 256: sample
            // 250 of channel index 2 is 250 + 32 = 282, stored as 26.
            for (int i = 0; i < samples[c].size(); ++i)
                samples[c][i] = char((i + 16 * c) & 0xff);
        }
        m_reading = true;
        return true;
    }
    // Returns the new state, so setReading(false) gives false although nothing failed.
    bool setReading(bool r) override { return note(21), m_reading = r; }
    bool isReading() override { return note(22), m_reading; }
    char *allocateSamples(int, int p) override
    {
        note(23);
        points = p;
        for (QByteArray &s : samples)
            s.resize(p);
        // Each channel has its own buffer, so the pointer covers p bytes of the first channel
        // only.
        return samples[0].data();
    }
    const char *channelSamples(int c) override { return note(24), samples[c].constData(); }
    int channelCount() override { return note(25), channels; }
    int pointCount(bool) override { return note(26), points; }
    bool setPointCount(int p) override { return note(27), points = p, true; }
    qint64 sampleIndexAt(double) override { return note(28), 0; }
    bool stop() override { return note(29), true; }
    bool clearReading() override { return note(30), m_reading = false, true; }
    bool modelName(QString &out) override { return note(31), out = model, true; }
    bool modelCode(int &out) override { return note(32), out = 1000, true; }
    bool modelRecord(DsoModelRecord &) override { return note(33), true; }
    bool reservedTrue() override { return note(34), true; }
    double channelOffset(int c) override { return note(35), offsets[c]; }
    double channelScale(int c) override { return note(36), scales[c]; }
    double channelPosition(int c) override { return note(37), positions[c]; }
    bool setChannelOffset(int c, double v) override { return note(38), offsets[c] = v, true; }
    bool setChannelScale(int c, double v) override { return note(39), scales[c] = v, true; }
    // Accepted but not stored: channelPosition() goes on returning the scripted value.
    bool setChannelPosition(int, double) override { return note(40), true; }
    int sampleType() override { return note(41), 1; }
    bool setSampleType(int code) override { return note(42), code == 1; }
    int bytesPerSample() override { return note(43), 1; }
    quint32 channelMask(int) override { return note(44), 0; }
    bool setChannelMask(quint32) override { return note(45), true; }
    int lastError() override { return note(46), m_error; }
    double channelUserValue(int) override { return note(47), 0.0; }
    bool setChannelUserValue(int, double) override { return note(48), true; }
    int probeFactor(int c, bool) override { return note(51), probeWords[c]; }
    int applySettings() override { return note(53), settingsFlag; }
    void setApplySettings(int v) override { note(54), settingsFlag = v; }
    void computeExtents() override { note(57); }
    bool sendCommand(const char *) override { return note(62), true; }
    bool readReply(void *, int) override { return note(63), true; }

    // Fills the inherited arrays behind channelExtents(); a test helper, so it leaves no journal
    // entry.
    void setExtents(int c, int max, int min)
    {
        channelMax[c] = max;
        channelMin[c] = min;
    }

private:
    void note(int slot) { calls.push_back(slot); }
    int m_error = 0;
    bool m_reading = false;
};

} // namespace DsoStackV2
