#pragma once
// The dedicated GW Instek driver: ASCII command lines ending in "\r\n" over
// a serial port (no VISA). The port scan finds the instrument by its
// identity; the model's family picks the trigger set-up and the waveform
// form: GDS-2000 and GDS-1000A blocks of 2n + 8 bytes with the sampling
// period in front, GDS-3000 and GDS-2000E blocks after a text header that
// names the sampling period and the trigger address. Samples are signed
// 16-bit words (high byte first on the wire, host order in the buffer).

#include "dso/legacy/CommonStackDso.h"
#include "dso/legacy/gwinstek/GwDsoPort.h"

#include <QByteArray>
#include <QElapsedTimer>

#include <functional>
#include <memory>
#include <vector>

namespace DsoStackV2 {

// Families (the model row's word2).
enum GwDsoFamily : int {
    GwGds2000 = 0,
    GwGds1000A = 1,
    GwGds3000 = 2,
    GwGds2000E = 3,
};

const DsoModelRecord *gwDsoModels();
// Sample rate in Sa/s of each time-base step (1 ns/div to 0.5 s/div, 1-2-5).
constexpr int kGwRateSteps = 27;
extern const double kGwDsoRateSteps[kGwRateSteps];
// The step of a time per division in seconds; -1 outside the table.
int gwTimeBaseStep(double secondsPerDivision);
// The points of a GDS-1000A block whose length text is given, -1 for a
// length the instrument does not send.
qint64 gwBlockTextPoints(const QByteArray &lengthText);
// The table row an identity answer names, -1 when none: a name counts only
// where no letter or digit follows it, so "GDS-2102E" is not a GDS-2102.
int gwMatchModel(const QByteArray &identity);

class GwDso : public CommonStackDso
{
public:
    static constexpr int kBaud = 38400;
    static constexpr int kFirstPort = 1;
    static constexpr int kLastPort = 23;

    using PortMaker = std::function<std::unique_ptr<GwDsoPort>()>;

    GwDso();
    // A driver on another link (the tests' and the fuzzing harness's).
    explicit GwDso(PortMaker makePort);
    ~GwDso() override;

    // Every open is the port scan.
    bool open(const QString &address, int connection) override;
    bool openAny() override;
    bool checkIdentity() override;
    bool isCaptureDone() override;
    int pollStatus() override;
    qint64 setSampleRate(qint64 rate) override;
    bool setTriggerPosition(double &value) override;
    bool armForStack(StackTriggerRequest *request) override;
    bool readWaveforms() override;
    char *allocateSamples(int count, int points) override;
    const char *channelSamples(int channel) override;
    bool setPointCount(int points) override;
    quint32 channelMask(int channel) override;
    bool setChannelMask(quint32 mask) override;
    double channelUserValue(int channel) override;
    void computeExtents() override;

    // The port the scan kept (0 when none).
    int portNumber() const { return m_portNumber; }
    double timePerDivision() const { return m_timePerDiv; }
    // Why the last arming or read failed (empty after one that worked).
    QString failure() const { return m_failure; }

protected:
    void interruptBound() override;

private:
    bool openPort(int port, int baud);
    void closePort();
    bool sendText(const QByteArray &text);
    // One read: n = 0 a text reply of up to 64 bytes (NUL-ended in the
    // receive buffer), else up to n bytes; answers the count read.
    int readBytes(int n, GwDsoPort::ReadEnd end = GwDsoPort::Count);
    // The text reply to a query; false (and the failure noted) when the
    // instrument sent nothing.
    bool query(const QByteArray &text, QByteArray &reply);
    bool queryNumber(const QByteArray &text, double &value);
    // The displayed channels into the mask; -1 when a display query was not
    // answered.
    int queryDisplayedChannels();
    // Reads what is left of a reply (1,000-byte reads until one brings less).
    void drain();
    bool fail(const QString &why);
    bool growBuffer(qint64 points);
    qint16 *slot(int channel);
    void zeroChannel(int channel);
    void storeWords(int channel, const char *bytes, qint64 points, bool blankIsZero);
    bool readFamily0();
    bool readFamily1();
    bool readFamily23(int family);
    bool channelsToRead();
    // A channel's volts per division into its scale (µV per sample level).
    bool queryChannelScale(int channel, double microvoltsPerLevel);
    // The waveform query of a channel.
    void askBlock(int channel);
    // The digits of a "#d<digits>" length header; empty without one.
    QByteArray readLengthText();

    PortMaker m_makePort;
    std::unique_ptr<GwDsoPort> m_port;
    int m_portNumber = 0;
    int m_baud = kBaud;
    std::vector<char> m_rx;
    bool m_maskGiven = false;
    std::vector<qint16> m_samples;
    double m_timePerDiv = 0;
    QElapsedTimer m_armClock;
    QString m_failure;
    bool m_noReply = false;
};

} // namespace DsoStackV2
