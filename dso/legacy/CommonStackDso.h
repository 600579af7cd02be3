#pragma once
// What the brand drivers answer alike, whatever their link: the model of
// the brand's table the open found, the per-channel settings store, the
// reading flag, the record's timing (rate, interval, trigger) and the
// operations that only read or keep those. A driver states its table and
// sample type and answers the instrument dialogue (open, arming, polling,
// reading) and the operations its brand answers otherwise.

#include "dso/DsoNumbers.h"
#include "dso/legacy/StackDso.h"

#include <QByteArray>

#include <initializer_list>

namespace DsoStackV2 {

// Whether the value is one of the set's.
bool isOneOf(int value, std::initializer_list<int> set);

// A command pattern with its "%d" replaced by n ("C%d:TRACE?", 2 gives
// "C2:TRACE?").
QByteArray stackCommand(const char *pattern, int n);

// The per-channel store of what a driver keeps without asking the
// instrument (offset, scale, a user value), the reading flag and the error
// code: the part every brand driver shares.
class StackDsoStore : public StackDso
{
public:
    bool setReading(bool reading) override;
    bool isReading() override;
    bool clearReading() override;
    bool reservedTrue() override;
    // Kept per channel (0 to kStackDsoChannels - 1).
    double channelOffset(int channel) override;
    double channelScale(int channel) override;
    bool setChannelOffset(int channel, double value) override;
    bool setChannelScale(int channel, double value) override;
    double channelUserValue(int channel) override;
    bool setChannelUserValue(int channel, double value) override;
    int lastError() override;

protected:
    static bool inStore(int channel) { return channel >= 0 && channel < kStackDsoChannels; }

    double m_offset[kStackDsoChannels] = {};
    double m_scale[kStackDsoChannels] = {};
    double m_userValue[kStackDsoChannels] = {};
    bool m_reading = false;
    int m_error = 0;
};

// The store with the brand's model table, the record's timing and the
// answers that only read or keep those.
class CommonStackDso : public StackDsoStore
{
public:
    bool close() override;
    // Both go through open (an address of four numbers, or none).
    bool openAt(quint32 packedIpv4, int connection) override;
    bool openAny() override;
    qint64 readSampleRate() override;
    double sampleInterval() override;
    int setVoltsPerDiv(int channel, int microvolts) override;
    int voltsPerDiv(int channel) override;
    // Kept per channel; nothing is sent.
    bool setCoupling(int channel, bool ac) override;
    int coupling(int channel) override;
    bool setBandwidthLimit(int channel, bool on) override;
    int bandwidthLimit(int channel) override;
    double triggerPosition() override;
    int channelCount() override;
    int pointCount(bool current) override;
    bool setPointCount(int points) override;
    // The sample of a time relative to the trigger, the record's centre
    // being the trigger at time 0.
    qint64 sampleIndexAt(double time) override;
    bool stop() override;
    bool modelName(QString &out) override;
    // The digits the model's name begins with (0 for a name of letters).
    bool modelCode(int &out) override;
    bool modelRecord(DsoModelRecord &out) override;
    double channelPosition(int channel) override;
    bool setChannelPosition(int channel, double value) override;
    int sampleType() override;
    bool setSampleType(int code) override;
    int bytesPerSample() override;
    int applySettings() override;
    void setApplySettings(int value) override;
    bool sendCommand(const char *text) override;
    bool readReply(void *buffer, int size) override;

    int modelIndex() const { return m_model; }
    // The row the open found, null without one.
    const DsoModelRecord *model() const;
    // The row's family code (word2), -1 without a model.
    int family() const;
    bool inFamily(std::initializer_list<int> families) const;

protected:
    CommonStackDso(const DsoModelRecord *models, int sampleTypeCode);

    const DsoModelRecord *m_models = nullptr;
    int m_sampleType = 1;
    int m_model = -1;
    quint32 m_mask = 0;
    int m_coupling[kStackDsoChannels] = {};
    int m_bandwidth[kStackDsoChannels] = {};
    qint64 m_capacity = 0;      // points (bytes for drivers that say so)
    qint64 m_record = 0;        // points per channel
    qint64 m_rate = 0;
    double m_interval = 0;
    double m_trigger = 0;
};

} // namespace DsoStackV2
