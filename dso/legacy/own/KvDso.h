#pragma once
// The dedicated driver of the maker's own oscilloscopes (brand 1). It talks
// to the oscilloscope software through the maker's client library
// ("KvVisa64", loaded from the program's folder; "KvVisaJ64" for the older
// model line), whose six functions exchange text command lines, and builds
// the stack operations out of those commands. Samples are 16 bits wide.
//
// The library binding and the acquisition state are process-wide: one
// driver object is meaningful at a time, and a second one's connect ends
// the first one's session. Every exchange holds one process-wide mutex.

#include "dso/legacy/CommonStackDso.h"

#include <QByteArray>
#include <QString>

namespace DsoStackV2 {

// One row of the own brand's pattern table: the first pattern that occurs
// in the model text selects the model row and the hardware code.
struct KvModelPattern {
    const char *pattern;
    int modelIndex;
    quint32 hardwareCode;
};

// The tables of the own oscilloscope line (10 model rows and the end row;
// the pattern table ends with a null pattern).
const DsoModelRecord *kvModelTable();
const KvModelPattern *kvPatternTable();
// The hardware code whose 64M rows hold less with 4 or 6 channels.
quint32 kvFixedHardwareId();
// The two panel models the panel connection supports (model index 9).
constexpr quint32 kKvPanelCodeA = 0x8104C001u;
constexpr quint32 kKvPanelCodeB = 0x8204C001u;
QString kvPanelModelNames();   // "JX-8104P and JX-8204P"

// The client library's functions, as the driver calls them. Installed, a
// set replaces the library files (the fuzzing harness feeds replies so);
// null returns to loading the libraries.
struct KvClientFunctions {
    int (*openRm)(qint64);
    void (*closeRm)();
    int (*write)(const char *);
    int (*read)(char *, qint64);
    int (*errCode)();
    int (*selectApp)(int);
};
void setKvClientFunctions(const KvClientFunctions *functions);

// The file names of the two client libraries (in the program's folder).
QString kvClientLibraryName(int which);
// Tests point the driver at another folder; empty: the program's folder.
void setKvClientLibraryFolder(const QString &folder);

// Whether a reply to "CH%d:ON?" says the channel is off: no reply, or a
// first word (blanks, tabs and line ends separate words) that is empty,
// "0" or "off" in any letter case.
bool kvChannelReplyIsOff(bool answered, const char *reply);

class KvDso : public StackDsoStore
{
public:
    KvDso();
    ~KvDso() override;

    // The one exchange routine (TavikDsoDevice sends through it too): the
    // command and, with a reply buffer, the reply read into it.
    bool query(const char *command, char *reply, int size);
    bool isSupportedPanelModel() const;

    bool trySecondLibrary = true;
    bool busyTimeout = false;
    quint32 hardwareCode = 0;

    bool close() override;
    bool open(const QString &address, int connection) override;
    bool openAt(quint32 packedIpv4, int connection) override;
    bool openAny() override;
    bool checkIdentity() override;
    bool isCaptureDone() override;
    int pollStatus() override;
    qint64 setSampleRate(qint64 rate) override;
    qint64 readSampleRate() override;
    double sampleInterval() override;
    int setVoltsPerDiv(int channel, int microvolts) override;
    int voltsPerDiv(int channel) override;
    bool setCoupling(int channel, bool ac) override;
    int coupling(int channel) override;
    bool setBandwidthLimit(int channel, bool on) override;
    int bandwidthLimit(int channel) override;
    bool setTriggerPosition(double &value) override;
    double triggerPosition() override;
    bool armForStack(StackTriggerRequest *request) override;
    bool readWaveforms() override;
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
    double channelPosition(int channel) override;
    bool setChannelScale(int channel, double value) override;
    bool setChannelPosition(int channel, double value) override;
    int sampleType() override { return m_sampleType; }
    bool setSampleType(int code) override;
    int bytesPerSample() override;
    quint32 channelMask(int channel) override;
    bool setChannelMask(quint32 mask) override;
    void selectMemoryDepth(int index) override;
    int probeFactor(int channel, bool tenTimes) override;
    void setProbeFactor(int channel, int word) override;
    int applySettings() override;
    void setApplySettings(int value) override;
    int measurement(int channel, int kind) override;
    int positionCode(int channel, int fallback) override;
    void computeExtents() override;
    bool sendCommand(const char *text) override;
    bool readReply(void *buffer, int size) override;

    // The RUNSTOP loop of a full arming gives up after this many rounds
    // (400 ms each) with the oscilloscope still stopped.
    static constexpr int kRunStopRounds = 25;

private:
    bool connected() const;
    QString modelText();
    void readProbe(int channel);
    void runStop();
    int pollTrigger();
    bool pollDataReady();
    bool setTrigForStack(bool settingsOnly);
    bool readChannels();
    void readScaling();
    int modelChannels() const;
    int queryInt(const char *command, bool *ok = nullptr);
    double queryDouble(const char *command, bool *ok = nullptr);
    QByteArray queryText(const char *command, int size = 1024);

    double m_triggerOffset = 0;
    double m_position[kStackDsoChannels] = {};
    int m_probeAnswer[kStackDsoChannels] = {};
    int m_sampleType = 2;
    quint32 m_channelMask = 0;
    bool m_released = true;
};

} // namespace DsoStackV2
