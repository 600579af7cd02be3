#pragma once
// The dedicated oscilloscope driver interface: one driver object per brand,
// 64 operations in a fixed slot order, the model-table row every driver's
// table uses, the record armForStack takes and the process-wide current
// driver the settings dialog connects and the capture path adopts.

#include "dso/DsoInterrupt.h"

#include <QMutex>
#include <QString>
#include <QtGlobal>

#include <memory>

namespace DsoStackV2 {

constexpr int kStackDsoChannels = 12;

// Connection kinds of open and openAt.
enum StackDsoConnection : int {
    StackUsb = 0,
    StackTcpip = 1,
    StackAnyListed = 2,
};

// Status bits of pollStatus.
enum StackDsoStatus : int {
    StackStatusArmed = 4,
    StackStatusOwnRunning = 8,
};

// Codes of lastError.
enum StackDsoError : int {
    StackErrorNone = 0,
    StackErrorNoInstrument = 1,
    StackErrorNoLibrary = 2,
    StackErrorModel = 3,
};

// One row of a driver's model table; a table ends at the row whose channel
// count is 0 (named "End").
struct DsoModelRecord {
    char name[32];
    qint64 bandwidth;
    qint64 maxSampleRate;
    qint32 maxPoints;
    qint32 channels;
    qint32 word2;
    qint32 word3;
    qint32 word4;
    qint32 word5;
    qint32 word6;
    qint32 word7;
};
static_assert(sizeof(DsoModelRecord) == 80, "a model row is 80 bytes");

// The row whose name equals the given name (exactly, as the identity answer
// spells it), null when the table has none before its end row.
const DsoModelRecord *findDsoModel(const DsoModelRecord *table, const QString &name);
// Number of rows before the end row.
int dsoModelCount(const DsoModelRecord *table);

// What armForStack is asked; callers zero it whole and fill the fields.
struct StackTriggerRequest {
    qint64 reserved0 = 0;
    qint64 sampleRate = 0;
    qint64 reserved1 = 0;
    double triggerPositionPercent = 0.0;
    qint32 mode = 0;   // 1: apply the channel settings only
    qint32 option = 0;
};

// The packed IPv4 address of four octets (first octet in the low byte).
quint32 packStackIpv4(int a, int b, int c, int d);
QString stackIpv4Text(quint32 packed);

// A driver honours the interrupt of the session that drives it now
// (bindInterrupt, from the adapter that holds its call lock): set, its
// waits end and its instrument calls are refused or give up within a slice.
class StackDso : public DsoInterruptible
{
public:
    StackDso();
    /* 0 */ virtual ~StackDso();
    /* 1 */ virtual bool close() = 0;
    /* 2 */ virtual bool open(const QString &address, int connection) = 0;
    /* 3 */ virtual bool openAt(quint32 packedIpv4, int connection) = 0;
    /* 4 */ virtual bool openAny() = 0;
    /* 5 */ virtual bool checkIdentity() = 0;
    /* 6 */ virtual bool isCaptureDone() = 0;
    /* 7 */ virtual int pollStatus() = 0;
    /* 8 */ virtual qint64 setSampleRate(qint64 rate) = 0;
    /* 9 */ virtual qint64 readSampleRate() = 0;
    /* 10 */ virtual double sampleInterval() = 0;
    /* 11 */ virtual int setVoltsPerDiv(int channel, int microvolts) = 0;
    /* 12 */ virtual int voltsPerDiv(int channel) = 0;
    /* 13 */ virtual bool setCoupling(int channel, bool ac) = 0;
    /* 14 */ virtual int coupling(int channel) = 0;
    /* 15 */ virtual bool setBandwidthLimit(int channel, bool on) = 0;
    /* 16 */ virtual int bandwidthLimit(int channel) = 0;
    /* 17 */ virtual bool setTriggerPosition(double &value) = 0;
    /* 18 */ virtual double triggerPosition() = 0;
    /* 19 */ virtual bool armForStack(StackTriggerRequest *request) = 0;
    /* 20 */ virtual bool readWaveforms() = 0;
    /* 21 */ virtual bool setReading(bool reading) = 0;
    /* 22 */ virtual bool isReading() = 0;
    /* 23 */ virtual char *allocateSamples(int count, int points) = 0;
    /* 24 */ virtual const char *channelSamples(int channel) = 0;
    /* 25 */ virtual int channelCount() = 0;
    /* 26 */ virtual int pointCount(bool current) = 0;
    /* 27 */ virtual bool setPointCount(int points) = 0;
    /* 28 */ virtual qint64 sampleIndexAt(double time) = 0;
    /* 29 */ virtual bool stop() = 0;
    /* 30 */ virtual bool clearReading() = 0;
    /* 31 */ virtual bool modelName(QString &out) = 0;
    /* 32 */ virtual bool modelCode(int &out) = 0;
    /* 33 */ virtual bool modelRecord(DsoModelRecord &out) = 0;
    /* 34 */ virtual bool reservedTrue() = 0;
    /* 35 */ virtual double channelOffset(int channel) = 0;
    /* 36 */ virtual double channelScale(int channel) = 0;
    /* 37 */ virtual double channelPosition(int channel) = 0;
    /* 38 */ virtual bool setChannelOffset(int channel, double value) = 0;
    /* 39 */ virtual bool setChannelScale(int channel, double value) = 0;
    /* 40 */ virtual bool setChannelPosition(int channel, double value) = 0;
    /* 41 */ virtual int sampleType() = 0;
    /* 42 */ virtual bool setSampleType(int code) = 0;
    /* 43 */ virtual int bytesPerSample() = 0;
    /* 44 */ virtual quint32 channelMask(int channel) = 0;
    /* 45 */ virtual bool setChannelMask(quint32 mask) = 0;
    /* 46 */ virtual int lastError() = 0;
    /* 47 */ virtual double channelUserValue(int channel) = 0;
    /* 48 */ virtual bool setChannelUserValue(int channel, double value) = 0;
    /* 49 */ virtual bool reservedFalse();
    /* 50 */ virtual void selectMemoryDepth(int index);
    /* 51 */ virtual int probeFactor(int channel, bool tenTimes);
    /* 52 */ virtual void setProbeFactor(int channel, int word);
    /* 53 */ virtual int applySettings() = 0;
    /* 54 */ virtual void setApplySettings(int value) = 0;
    /* 55 */ virtual int measurement(int channel, int kind);
    /* 56 */ virtual int positionCode(int channel, int fallback);
    /* 57 */ virtual void computeExtents() = 0;
    /* 58 */ virtual int channelExtents(int channel, int &max, int &min);
    /* 59 */ virtual double probeAttenuation(int channel);
    /* 60 */ virtual bool setProbeAttenuation(int channel, double value);
    /* 61 */ virtual bool channelLabel(int channel, char *out);
    /* 62 */ virtual bool sendCommand(const char *text) = 0;
    /* 63 */ virtual bool readReply(void *buffer, int size) = 0;

    // Serialises the users of one driver object (the stack's worker and the
    // settings dialog): hold it for the length of a sequence of calls.
    QMutex &callLock() { return m_callLock; }

    // Waits inside a driver (poll delays, grace waits): false as soon as the
    // session driving it is interrupted, so no wait holds the worker after a
    // Stop.
    bool waitMs(int ms) const { return m_interrupt->wait(ms); }

protected:
    qint32 channelMax[kStackDsoChannels] = {};
    qint32 channelMin[kStackDsoChannels] = {};
    qint32 settingsFlag = 0;

private:
    QMutex m_callLock;
};

// The driver class of a brand (the legacy driver modules register theirs),
// null for a brand without one.
using StackDsoCreate = StackDso *(*)(qint32 brandId);
bool registerStackDso(qint32 brandId, StackDsoCreate create);
std::unique_ptr<StackDso> createStackDso(qint32 brandId);

// The process-wide current driver. At most one driver is current; setting a
// new one drops the previous one first. Holders share ownership, so a user
// that still holds the previous driver (the capture path's adapter) keeps a
// live object until it lets it go; the driver is deleted with its last
// holder.
std::shared_ptr<StackDso> currentStackDso();
void setCurrentStackDso(std::shared_ptr<StackDso> driver);
void clearCurrentStackDso();

} // namespace DsoStackV2
