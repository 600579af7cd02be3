#pragma once
// The base of the SCPI brands: connect through a transport with the brand's
// identity matcher, probe the channels, keep the capture state, and the
// toolbox the brands are written with (checked queries, the error queue,
// verified trigger mode, the IEEE 488.2 block reader, sample buffers and
// conversion, the user-flow runner).

#include "dso/DsoDevice.h"
#include "dso/DsoFlow.h"
#include "dso/DsoTransport.h"

#include <QByteArray>
#include <QStringList>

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
    void discardBytes(qint64 count);
    char *channelBuffer(int index, qint64 size);
    void convertSamples(char *buffer, qint64 length, bool instrumentSigned);
    void note(const QString &text);
    QString logContext() const;
    IDsoTransport *transport() const { return m_transport.get(); }
    // Hands the device a transport of the caller's (before the first connect).
    void setTransport(IDsoTransport *transport) { m_transport.reset(transport); }
    IDsoTransport *releaseTransport() { return m_transport.release(); }
    QString triggerModeCommand() const { return m_triggerModeCommand; }

protected:
    static QString fmt(const char *format, int channel);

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
    DsoFlow m_flow;
    bool m_flowLoaded = false;
    DsoSampleFormat m_forcedSampleFormat = FormatAuto;
    bool m_formatNoted = false;
    QByteArray m_sampleBuffers[kDsoMaxChannels];
};

} // namespace DsoStackV2
