#pragma once
// The frame the dedicated VISA brand drivers share: the VISA runtime binding,
// the open (USB search or TCP/IP address), identification against the
// brand's model table with the records of the connect report, the
// per-channel settings store, the sample buffer and every operation that is
// the same across the brands. A brand supplies its table, its texts and its
// instrument dialogue (arming, polling, reading).

#include "dso/DsoConnectReport.h"
#include "dso/DsoVisaLibrary.h"
#include "dso/legacy/StackDso.h"

#include <QByteArray>
#include <QList>
#include <QStringList>

#include <vector>

namespace DsoStackV2 {

struct VisaStackDsoTraits {
    QStringList libraries;          // tried in order (Windows names)
    QByteArray identityQuery;       // written with its exact length
    QString tcpipPrefix;            // resource = prefix + address + suffix
    QString tcpipSuffix;
    int timeoutMs = 10000;
    const DsoModelRecord *models = nullptr;
};

class VisaStackDso : public StackDso
{
public:
    explicit VisaStackDso(const VisaStackDsoTraits &traits);
    ~VisaStackDso() override;

    bool close() override;
    bool open(const QString &address, int connection) override;
    bool openAt(quint32 packedIpv4, int connection) override;
    bool openAny() override;
    bool checkIdentity() override;
    qint64 setSampleRate(qint64 rate) override;
    qint64 readSampleRate() override;
    double sampleInterval() override;
    int setVoltsPerDiv(int channel, int microvolts) override;
    int voltsPerDiv(int channel) override;
    bool setCoupling(int channel, bool ac) override;
    int coupling(int channel) override;
    bool setBandwidthLimit(int channel, bool on) override;
    int bandwidthLimit(int channel) override;
    double triggerPosition() override;
    bool setReading(bool reading) override;
    bool isReading() override;
    bool clearReading() override;
    char *allocateSamples(int count, int points) override;
    const char *channelSamples(int channel) override;
    int channelCount() override;
    int pointCount(bool current) override;
    bool setPointCount(int points) override;
    qint64 sampleIndexAt(double time) override;
    bool stop() override;
    bool modelName(QString &out) override;
    bool modelCode(int &out) override;
    bool modelRecord(DsoModelRecord &out) override;
    bool reservedTrue() override;
    double channelOffset(int channel) override;
    double channelScale(int channel) override;
    double channelPosition(int channel) override;
    bool setChannelOffset(int channel, double value) override;
    bool setChannelScale(int channel, double value) override;
    bool setChannelPosition(int channel, double value) override;
    int sampleType() override;
    bool setSampleType(int code) override;
    int bytesPerSample() override;
    quint32 channelMask(int channel) override;
    bool setChannelMask(quint32 mask) override;
    int lastError() override;
    double channelUserValue(int channel) override;
    bool setChannelUserValue(int channel, double value) override;
    int probeFactor(int channel, bool tenTimes) override;
    int applySettings() override;
    void setApplySettings(int value) override;
    void computeExtents() override;
    bool sendCommand(const char *text) override;
    bool readReply(void *buffer, int size) override;

    // What the last failed open tried, for the connect report ("DSO Stack
    // Connection Information"); empty after a successful open.
    QList<StackConnectRecord> connectRecords() const { return m_records; }
    int modelIndex() const { return m_model; }
    const DsoModelRecord *model() const;
    ViStatus lastStatus() const { return m_status; }

protected:
    // The identity answer against the table: sets the model index (-1
    // without a match) and answers whether a row matched. The default takes
    // the first row whose name, or its first three characters, a space and
    // the rest, occurs in the answer.
    virtual bool matchModel(const QByteArray &answer);
    // The brand's per-channel commands (channel 1-based).
    virtual QByteArray couplingCommand(int channel, bool ac) const = 0;
    virtual QByteArray bandwidthCommand(int channel, bool on) const = 0;
    // Kind 2 (any listed instrument) and a failed USB search; the defaults
    // fail (the USB one with the search's record).
    virtual ViStatus openListed();
    virtual ViStatus usbSearchFailed(ViStatus status);
    // Whether a USB search walks on with viFindNext after each resource.
    virtual bool shouldFindNext(ViUInt32 count) const;
    // The stored byte of a sample as a level relative to the zero code.
    virtual int sampleLevel(quint8 stored) const { return int(stored) - 128; }
    // Extents of one level value (the brand's formula).
    virtual int extentValue(int channel, int level);

    bool loadLibrary();
    // One instrument attempt on an open session: identity query, read,
    // match. Fills the record; answers the status.
    ViStatus identify(ViSession session, StackConnectRecord &record);
    bool write(const QByteArray &text);
    // Writes a query and reads up to `size` bytes of its answer (NUL-ended).
    bool query(const QByteArray &text, int size, QByteArray &answer);
    bool read(int size, QByteArray &answer);
    // Reads exactly n bytes (fewer when the instrument ends its message)
    // into out, in chunks of at most `chunk`; answers the count read.
    qint64 readInto(char *out, qint64 n, int chunk);
    // A "#d<digits>" block header: the byte count, -1 on failure.
    qint64 readBlockHeader();
    void closeSessions();
    bool channelOk(int channel) const;
    double answerNumber(const QByteArray &answer, bool *ok = nullptr) const;

    VisaStackDsoTraits m_traits;
    VisaLibrary m_visa;
    ViSession m_rm = 0;
    ViSession m_session = 0;
    ViStatus m_status = 0;
    ViUInt32 m_readCount = 0;
    QList<StackConnectRecord> m_records;
    int m_model = -1;
    quint32 m_mask = 0;
    int m_coupling[kStackDsoChannels] = {};
    int m_bandwidth[kStackDsoChannels] = {};
    double m_offset[kStackDsoChannels] = {};
    double m_scale[kStackDsoChannels] = {};
    double m_userValue[kStackDsoChannels] = {};
    std::vector<char> m_buffer;
    qint64 m_capacity = 0;      // points (bytes for drivers that say so)
    qint64 m_record = 0;        // points per channel
    qint64 m_rate = 1000000000;
    double m_interval = 1e-9;
    double m_trigger = -0.0;
    double m_correction = 0.0;
    bool m_reading = false;
    int m_error = 0;
    // A serial instrument ends each command at a line feed, which the
    // commands themselves do not carry.
    bool m_lineFeed = false;
};

} // namespace DsoStackV2
