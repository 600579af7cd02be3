#pragma once
// The base of the SCPI brands: connect through a transport with the brand's
// identity matcher, probe the channels, keep the capture state, the frame of
// every capture step (configure, poll, arm, stop, read the channels), and the
// toolbox the brands are written with (checked queries, the error queue,
// verified trigger mode, the IEEE 488.2 block reader, sample buffers and
// conversion, the user-flow runner). A brand declares its identity words, its
// commands and the steps that differ: trigger set-up, the completion query,
// the record header and the read of one channel.

#include "dso/DsoDevice.h"
#include "dso/DsoFlow.h"
#include "dso/DsoNumbers.h"
#include "dso/DsoTransport.h"

#include <QByteArray>
#include <QStringList>
#include <QVector>

#include <functional>
#include <memory>

namespace DsoStackV2 {

class ScpiDsoDevice : public IDsoDevice, public IIdnMatcher
{
public:
    explicit ScpiDsoDevice(int brandId);
    ~ScpiDsoDevice() override;

    bool connect(const DsoConnectParams &params) override;
    void close() override;
    bool isOpen() const override;
    QString identity() const override { return m_identityText; }
    int channelCount() const override { return m_channelCount; }
    int probedChannelCount() const override { return m_probedChannelCount; }
    int brandId() const override { return m_brandId; }
    qint64 sampleRate() const override { return m_sampleRateHz; }
    void runUserFlow(int phase) override;
    void endCycle() override;
    bool isConfigured() const override { return m_configured; }
    int errorCode() const override { return m_errorCodeValue; }
    QString errorText() const override;

    // The frame of the capture steps; the brand's parts are below.
    bool matches(const QString &idn) const final;
    bool configure(const DsoCaptureSetup &setup) final;
    int poll() final;
    bool stop() final;
    bool arm() final;
    bool readWaveforms(DsoWaveformSet &set) final;

    virtual IDsoTransport *createTransport();
    virtual bool probeInstrument() = 0;
    virtual bool usesByteSamples() const { return true; }

    // Toolbox (public for the tests that check it against the simulator).
    bool write(const QString &command);
    bool queryText(const QString &command, QString &reply);
    bool queryDouble(const QString &command, double &value);
    bool queryDoubleEither(const QString &command, const QString &alternative, double &value);
    bool queryInt(const QString &command, int &value);
    bool writeThenCheck(const QString &command, const QString &query, const QString &expected);
    bool armWith(const QString &command);
    QStringList drainErrorQueue(int maximum);
    int probeChannelsNumeric(const char *format);
    int probeChannelsNonEmpty(const char *format);
    int probeChannelsVerified(const char *format);
    int channelsOnMask(const char *format, int count);
    bool setTriggerModeVerified(const QStringList &candidates, const QString &modeQuery);
    int readBlock(char *buffer, qint64 capacity, qint64 *declared, int maximumLeading, QByteArray *leading);
    // The same read into channel `index`'s buffer, which grows with the bytes
    // that arrive (never beyond `capacity`): a record length or block
    // length the instrument claims costs no memory until its bytes come.
    // The bytes kept, or -1; the buffer is channelBuffer(index, ...)'s.
    int readChannelBlockInto(int index, qint64 capacity, qint64 *declared, int maximumLeading, QByteArray *leading);
    void discardBytes(qint64 count);
    char *channelBuffer(int index, qint64 size);
    void convertSamples(char *buffer, qint64 length, bool instrumentSigned);
    void note(const QString &text);
    QString logContext() const;
    IDsoTransport *transport() const { return m_transport.get(); }
    // Hands the device a transport of the caller's (before the first connect).
    void setTransport(IDsoTransport *transport)
    {
        m_transport.reset(transport);
        if (m_transport)
            m_transport->bindInterrupt(m_interrupt);
    }
    IDsoTransport *releaseTransport() { return m_transport.release(); }
    QString triggerModeCommand() const { return m_triggerModeCommand; }

    // One write-and-check candidate: the command, the query that reads the
    // setting back and the text its reply must contain.
    struct Candidate {
        QString command;
        QString query;
        QString expected;
    };
    // The first candidate the instrument confirms, -1 when none.
    int firstConfirmed(const QVector<Candidate> &candidates);

protected:
    static QString fmt(const char *format, int channel);
    void interruptBound() override
    {
        if (m_transport)
            m_transport->bindInterrupt(m_interrupt);
    }

    // What the brand declares.
    // Words one of which the identity reply holds (compared ignoring case).
    virtual QStringList identityWords() const = 0;
    virtual QString armCommand() const = 0;
    virtual QString stopCommand() const = 0;
    // The external edge trigger and the acquisition set-up; false when the
    // instrument takes no trigger source (the device is then in error).
    virtual bool configureTrigger(const DsoCaptureSetup &setup) = 0;
    // Asks the instrument whether the acquisition has stopped; false also
    // when it does not answer.
    virtual bool acquisitionStopped() = 0;
    // Before the channels: the record length (m_recordLength), the sample
    // interval and the set's trigger index; false when there is no record.
    virtual bool readRecordHeader(DsoWaveformSet &set) = 0;
    // The query format telling whether channel %d is on; null: every channel.
    virtual const char *channelOnQuery() const { return nullptr; }
    // Reads channel `index` (scale, probe note, block) into the set; the bytes
    // kept, 0 when the channel gave none.
    virtual qint64 readChannel(DsoWaveformSet &set, int index) = 0;
    // After the last channel, whether or not any was read.
    virtual void afterChannels(int channelsRead) { Q_UNUSED(channelsRead); }
    // A record was read whose longest channel kept `largest` bytes: by default
    // a record length other than the header's is noted and kept.
    virtual void recordRead(DsoWaveformSet &set, qint64 largest);
    // Where the header's record length came from, for that note.
    virtual QString recordLengthSource() const { return QString(); }

    // Parts of the channel reads.
    // The channel's scaling entry (probe 1: the instruments include the probe
    // in their scale factor already).
    static void setScale(DsoChannelInfo &ch, double voltsPerCode, double zeroCode, double offsetMv, bool ac, bool limited);
    // Notes the probe ratio `query` reports, which `includedIn` holds already.
    void noteProbeRatio(int channel, const QString &query, const char *includedIn);
    // Reads the block that follows the data query (written by the caller)
    // into the channel's buffer; the bytes kept (> 0) or 0.
    qint64 readChannelBlock(DsoWaveformSet &set, int index, qint64 capacity, bool isSigned, const QString &failNote, qint64 expected);

    // The block reader: header, then the data into room `grow` provides
    // (the start of a buffer holding at least `need` bytes), then the rest
    // of the block and its terminator dropped.
    int readBlockWith(const std::function<char *(qint64 need)> &grow, qint64 capacity, qint64 *declared, int maximumLeading,
                      QByteArray *leading);

    std::unique_ptr<IDsoTransport> m_transport;
    int m_brandId;
    QString m_idnReply;
    QString m_identityText;
    int m_channelCount = 0;
    int m_probedChannelCount = 0;
    qint64 m_sampleRateHz = 0;
    double m_sampleIntervalS = 0;
    QString m_triggerModeCommand;
    bool m_open = false;
    bool m_configured = false;
    int m_errorCodeValue = 0;
    int m_state = 0;
    bool m_armed = false;
    int m_recordLength = 0;           // points of the record
    DsoFlow m_flow;
    bool m_flowLoaded = false;
    DsoSampleFormat m_forcedSampleFormat = FormatAuto;
    bool m_formatNoted = false;
    QByteArray m_sampleBuffers[kDsoMaxChannels];
};

} // namespace DsoStackV2
