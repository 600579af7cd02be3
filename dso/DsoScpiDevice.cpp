/*
 * Runs a SCPI session with an oscilloscope and leaves the brand's own commands to hooks such as
 * probeInstrument, configureTrigger and readChannel. connect opens the transport, probes the
 * instrument and applies overrides from a stored flow; a capture then goes through configure, arm,
 * poll and readWaveforms, and endCycle clears its flags. Text replies and binary blocks arrive
 * over the same transport, so the block reader consumes or clears whatever it does not keep, or
 * the next query would receive it. The device owns the sample buffers, and a filled DsoWaveformSet
 * merely points into them.
 */
#include "dso/DsoScpiDevice.h"

#include "dso/DsoActivity.h"
#include "dso/DsoNumbers.h"
#include "dso/DsoCommandLog.h"
#include "dso/DsoVisaTransport.h"

#include <QThread>

#include <algorithm>
#include <cstring>

namespace DsoStackV2 {

namespace {

// Reply text is limited to 511 characters, which leaves the last byte as a terminator.
constexpr int kQueryBuffer = 512;

bool isNumber(const QString &text)
{
    bool ok = false;
    text.toDouble(&ok);
    return ok;
}

// The integer before the first comma of an error-queue reply.
bool firstFieldInt(const QString &reply, int *value)
{
    // A reply of -113,"Undefined header" gives -113. value may be null when the caller just wants
    // to know whether the reply has the expected form.
    bool ok = false;
    const int v = reply.section(QLatin1Char(','), 0, 0).trimmed().toInt(&ok, 10);
    if (ok && value)
        *value = v;
    return ok;
}

} // namespace

ScpiDsoDevice::ScpiDsoDevice(int brandId) : m_brandId(brandId) {}

ScpiDsoDevice::~ScpiDsoDevice()
{
    close();
}

QString ScpiDsoDevice::fmt(const char *format, int channel)
{
    // The format must take exactly one int; text beyond 95 characters is cut off.
    char buf[96];
    std::snprintf(buf, sizeof buf, format, channel);
    return QString::fromLatin1(buf);
}

IDsoTransport *ScpiDsoDevice::createTransport()
{
    // Ownership passes to the caller; connect stores the object in m_transport.
    return new VisaTransport(m_brandId);
}

QString ScpiDsoDevice::logContext() const
{
    // The most specific name known so far is used, so notes written before a connection exists
    // still get a context.
    if (m_transport && !m_transport->resourceName().isEmpty())
        return m_transport->resourceName();
    if (!m_identityText.isEmpty())
        return m_identityText;
    return QStringLiteral("(dso)");
}

void ScpiDsoDevice::note(const QString &text)
{
    DsoCommandLog::instance().logNote(logContext(), text);
}

bool ScpiDsoDevice::connect(const DsoConnectParams &params)
{
    // A reconnect starts from the closed state, whatever the previous session left behind.
    close();
    if (!dsoBrandInfo(m_brandId)) {
        m_errorCodeValue = 1;
        return false;
    }
    // close() keeps the transport object, so a later connect reuses it.
    if (!m_transport) {
        m_transport.reset(createTransport());
        if (!m_transport) {
            m_errorCodeValue = 1;
            return false;
        }
    }
    // Bound before connecting, so the interrupt is already in place while the transport opens.
    m_transport->bindInterrupt(m_interrupt);
    DsoResource resource = params.resource;
    // Works on a copy: the requested kind is replaced by the brand's default if the brand does not
    // allow it, and the caller's parameters stay unchanged.
    resource.kind = dsoBrandConnectionKind(m_brandId, resource.kind);
    if (!m_transport->connect(resource, this)) {
        m_errorCodeValue = m_transport->state();
        m_state = StateError;
        return false;
    }
    m_idnReply = m_transport->identity();
    const QStringList fields = m_idnReply.split(QLatin1Char(','));
    // An identity reply has the form maker,model,serial,firmware, so field 1 is the model. A reply
    // without a comma is used whole.
    m_identityText = fields.size() >= 2 ? fields.at(1).trimmed() : m_idnReply;
    if (!probeInstrument()) {
        m_errorCodeValue = 1;
        m_transport->close();
        m_state = StateError;
        return false;
    }
    // Keeps the measured count, because the stored flow may replace m_channelCount just below.
    m_probedChannelCount = m_channelCount;
    DsoFlow stored;
    const bool haveFlow = loadTrustedStoredFlow(m_brandId, stored, nullptr, logContext());
    if (haveFlow && stored.channels > 0 && stored.channels != m_channelCount) {
        note(QStringLiteral("channel count forced to %1 by the stored flow (probed %2)").arg(stored.channels).arg(m_channelCount));
        m_channelCount = stored.channels;
    }
    // Reset on each connection, so a format forced earlier does not linger and convertSamples logs
    // its choice again.
    m_forcedSampleFormat = FormatAuto;
    m_formatNoted = false;
    if (haveFlow && stored.sampleFormat != FormatAuto) {
        // The forced format selects signed or unsigned bytes, which has no meaning for wider
        // samples.
        if (usesByteSamples()) {
            m_forcedSampleFormat = stored.sampleFormat;
            note(QStringLiteral("sample format forced to %1 by the stored flow").arg(sampleFormatName(stored.sampleFormat)));
        } else {
            note(QStringLiteral("sample format forced to %1 by the stored flow, but this brand does not use 8-bit samples - ignored")
                     .arg(sampleFormatName(stored.sampleFormat)));
        }
    }
    m_errorCodeValue = 0;
    m_state = StateIdle;
    // Set last, so isOpen() is still false while probeInstrument runs. write and the query helpers
    // test just m_transport and therefore work during the probe, whereas anything guarded by
    // isOpen() does not.
    m_open = true;
    return true;
}

void ScpiDsoDevice::close()
{
    if (m_transport)
        m_transport->close();
    m_open = false;
    m_configured = false;
    m_state = StateIdle;
}

bool ScpiDsoDevice::isOpen() const
{
    return m_open && m_transport && m_transport->isOpen();
}

QString ScpiDsoDevice::errorText() const
{
    if (m_errorCodeValue == 0)
        return QString();
    if (m_transport)
        return m_transport->errorText();
    return QStringLiteral("DSO error %1").arg(m_errorCodeValue);
}

void ScpiDsoDevice::endCycle()
{
    // With this flag cleared, the next configure sends the full setup instead of merely polling.
    m_configured = false;
    m_armed = false;
    m_state = StateIdle;
}

bool ScpiDsoDevice::write(const QString &command)
{
    if (!m_transport)
        return false;
    const QByteArray bytes = command.toLatin1();
    return m_transport->write(bytes.constData());
}

bool ScpiDsoDevice::queryText(const QString &command, QString &reply)
{
    if (!m_transport)
        return false;
    char buf[kQueryBuffer];
    std::memset(buf, 0, sizeof buf);
    const QByteArray bytes = command.toLatin1();
    // A negative count is a failure and leaves reply untouched. A blank answer also returns false,
    // but by then reply has been overwritten with an empty string.
    const int n = m_transport->query(bytes.constData(), buf, sizeof buf);
    if (n < 0)
        return false;
    reply = QString::fromLatin1(buf, qMin(n, kQueryBuffer - 1)).trimmed();
    return !reply.isEmpty();
}

bool ScpiDsoDevice::queryDouble(const QString &command, double &value)
{
    QString reply;
    if (!queryText(command, reply))
        return false;
    bool ok = false;
    const double v = reply.toDouble(&ok);
    if (!ok)
        return false;
    // Assigned on success only, so a caller's preset default survives a missing or non-numeric
    // reply.
    value = v;
    return true;
}

bool ScpiDsoDevice::queryDoubleEither(const QString &command, const QString &alternative, double &value)
{
    return queryDouble(command, value) || queryDouble(alternative, value);
}

bool ScpiDsoDevice::queryInt(const QString &command, int &value)
{
    double d = 0;
    // Going through a double lets a number in exponent form, such as 8.0E0, reach the integer
    // conversion.
    return queryDouble(command, d) && dsoToInteger(d, value);
}

bool ScpiDsoDevice::writeThenCheck(const QString &command, const QString &query, const QString &expected)
{
    if (!write(command))
        return false;
    QString reply;
    // The result can be ignored because a failed query leaves reply empty, which does not contain
    // the expected text. expected must not be empty itself, as an empty string is found in any
    // reply.
    queryText(query, reply);
    return reply.contains(expected, Qt::CaseInsensitive);
}

bool ScpiDsoDevice::armWith(const QString &command)
{
    if (!isOpen() || command.isEmpty())
        return false;
    m_state = StateConfigured;
    if (!write(command)) {
        m_state = StateError;
        return false;
    }
    // poll reports a completed capture only when this is set, so it follows a successful write.
    m_armed = true;
    m_state = StateArmed;
    return true;
}

QStringList ScpiDsoDevice::drainErrorQueue(int maximum)
{
    QStringList list;
    // The limit ends the loop even if the instrument keeps reporting errors.
    for (int i = 0; i < maximum; ++i) {
        if (!m_transport)
            break;
        char buf[kQueryBuffer];
        std::memset(buf, 0, sizeof buf);
        const int n = m_transport->query(":SYSTem:ERRor?", buf, sizeof buf);
        if (n < 0)
            break;
        const QString reply = QString::fromLatin1(buf, qMin(n, kQueryBuffer - 1)).trimmed();
        if (reply.isEmpty())
            break;
        int code = -1;
        // Code 0 means the queue is empty. A reply that does not start with a number is kept in
        // the list as an error.
        if (firstFieldInt(reply, &code) && code == 0)
            break;
        list << reply;
    }
    return list;
}

int ScpiDsoDevice::probeChannelsNumeric(const char *format)
{
    int count = 0;
    for (int c = 1; c <= kDsoMaxChannels; ++c) {
        QString reply;
        // Stops at the first channel without a number, so channels must be numbered without gaps:
        // answers from 1 to 4 and none from 5 give 4.
        if (!queryText(fmt(format, c), reply) || !isNumber(reply))
            break;
        count = c;
    }
    return count;
}

int ScpiDsoDevice::probeChannelsNonEmpty(const char *format)
{
    int count = 0;
    for (int c = 1; c <= kDsoMaxChannels; ++c) {
        QString reply;
        // Any non-blank text counts here, which suits state queries that answer with words such as
        // ON.
        if (!queryText(fmt(format, c), reply))
            break;
        count = c;
    }
    return count;
}

int ScpiDsoDevice::probeChannelsVerified(const char *format)
{
    QString first;
    // An instrument may answer for a channel it lacks and merely queue an error, so each answer is
    // checked against the error queue. Without a working error query the plain numeric probe has
    // to do.
    if (!queryText(QStringLiteral(":SYSTem:ERRor?"), first)) {
        note(QStringLiteral("no :SYSTem:ERRor? - channel count probed without verification"));
        return probeChannelsNumeric(format);
    }
    int code = -1;
    // Old errors are removed first, or channel 1 would be blamed for them.
    if (!firstFieldInt(first, &code) || code != 0)
        drainErrorQueue(16);
    int count = 0;
    for (int c = 1; c <= kDsoMaxChannels; ++c) {
        QString reply;
        const bool answered = queryText(fmt(format, c), reply) && isNumber(reply);
        QString err;
        const bool gotErr = queryText(QStringLiteral(":SYSTem:ERRor?"), err);
        int errCode = -1;
        // No reply, an unreadable reply and a nonzero code all count as not clean.
        const bool clean = gotErr && firstFieldInt(err, &errCode) && errCode == 0;
        if (!clean)
            drainErrorQueue(16);
        if (answered && clean) {
            count = c;
            continue;
        }
        if (answered)
            note(QStringLiteral("CH%1 answered but queued an error - treated as absent: %2").arg(c).arg(err.trimmed()));
        break;
    }
    note(QStringLiteral("%1 analog channel(s) detected").arg(count));
    return count;
}

int ScpiDsoDevice::channelsOnMask(const char *format, int count)
{
    // 0 is also the result when no channel reports itself as on; readWaveforms then tries all
    // channels.
    if (!format || count <= 0)
        return 0;
    int mask = 0;
    for (int c = 1; c <= qMin(count, kDsoMaxChannels); ++c) {
        QString reply;
        queryText(fmt(format, c), reply);
        // Channels 1 and 3 on give 1 | 4 = 5. A failed query leaves reply empty, so that channel
        // counts as off.
        if (reply.startsWith(QLatin1Char('1')) || reply.startsWith(QLatin1String("ON"), Qt::CaseInsensitive))
            mask |= 1 << (c - 1);
    }
    note(QStringLiteral("channels on: 0x%1").arg(QString::number(mask, 16)));
    return mask;
}

bool ScpiDsoDevice::setTriggerModeVerified(const QStringList &candidates, const QString &modeQuery)
{
    if (!m_transport || candidates.isEmpty())
        return false;
    auto isAuto = [](const QString &r) {
        const QString u = r.trimmed().toUpper();
        return u.startsWith(QLatin1String("AUTO")) || u.startsWith(QLatin1String("1,AUTO"));
    };
    QString reply;
    if (!queryText(modeQuery, reply)) {
        // Without a readable mode the first candidate is sent on trust, and false tells the caller
        // that it was not confirmed.
        write(candidates.first());
        note(QStringLiteral("trigger mode set to %1, not verified (%2 has no reply)").arg(candidates.first(), modeQuery));
        return false;
    }
    // The mode is already something other than AUTO, so nothing is sent and the remembered command
    // is dropped.
    if (!isAuto(reply)) {
        m_triggerModeCommand.clear();
        return true;
    }
    QString err;
    // Just the form of the reply matters here. If it does not parse, the error queue is left out
    // and the read-back alone decides; if it does, old errors are drained so that they are not
    // charged to the first candidate.
    const bool checkErrors = queryText(QStringLiteral(":SYSTem:ERRor?"), err) && firstFieldInt(err, nullptr);
    if (checkErrors)
        drainErrorQueue(16);
    QStringList order = candidates;
    // The command that worked last time goes first, which usually saves the refused attempts.
    if (!m_triggerModeCommand.isEmpty() && order.contains(m_triggerModeCommand)) {
        order.removeAll(m_triggerModeCommand);
        order.prepend(m_triggerModeCommand);
    }
    for (const QString &c : order) {
        write(c);
        if (checkErrors) {
            // Emptying the queue after each candidate ties any error to the command just sent.
            const QStringList errors = drainErrorQueue(16);
            if (!errors.isEmpty()) {
                note(QStringLiteral("%1 refused: %2").arg(c, errors.join(QStringLiteral("; "))));
                continue;
            }
        }
        QString answer;
        // A command accepted without an error is still not enough; the mode must read back as
        // something other than AUTO.
        if (queryText(modeQuery, answer) && !isAuto(answer)) {
            m_triggerModeCommand = c;
            note(QStringLiteral("trigger mode now %1 via %2").arg(answer, c));
            return true;
        }
    }
    note(QStringLiteral("WARNING trigger mode still AUTO after trying: %1").arg(candidates.join(QStringLiteral(", "))));
    return false;
}

int ScpiDsoDevice::readBlock(char *buffer, qint64 capacity, qint64 *declared, int maximumLeading, QByteArray *leading)
{
    if (!buffer) {
        if (declared)
            *declared = 0;
        if (leading)
            leading->clear();
        return -1;
    }
    // The requested size can be ignored because readBlockWith asks for no more than capacity, so
    // the buffer must hold that many bytes.
    return readBlockWith([buffer](qint64) { return buffer; }, capacity, declared, maximumLeading, leading);
}

int ScpiDsoDevice::readChannelBlockInto(int index, qint64 capacity, qint64 *declared, int maximumLeading, QByteArray *leading)
{
    // Both the resize and the returned count use int, so a larger capacity is refused with cleared
    // outputs.
    if (index < 0 || index >= kDsoMaxChannels || capacity > std::numeric_limits<int>::max()) {
        if (declared)
            *declared = 0;
        if (leading)
            leading->clear();
        return -1;
    }
    QByteArray &b = m_sampleBuffers[index];
    // Old samples are wiped, so a short block is not followed by the tail of the previous record.
    if (!b.isEmpty())
        std::memset(b.data(), 0, size_t(b.size()));
    static constexpr qint64 kFirst = 1 << 16;
    return readBlockWith(
        [&b, capacity](qint64 need) {
            // Pieces of 1 MiB grow an empty buffer to 1, 2 and then 4 MiB, limited by capacity.
            // The buffer is not shrunk afterwards, so later records of that size need no new
            // allocation.
            if (b.size() < need) {
                // Doubling, so a record costs a few copies however it arrives.
                const qint64 size = qMin(capacity, qMax(need, qMax<qint64>(kFirst, 2 * qint64(b.size()))));
                const int old = b.size();
                b.resize(int(size));
                std::memset(b.data() + old, 0, size_t(size - old));
            }
            return b.data();
        },
        capacity, declared, maximumLeading, leading);
}

int ScpiDsoDevice::readBlockWith(const std::function<char *(qint64 need)> &grow, qint64 capacity, qint64 *declared, int maximumLeading,
                                 QByteArray *leading)
{
    if (declared)
        *declared = 0;
    if (leading)
        leading->clear();
    if (!m_transport || capacity < 1)
        return -1;
    QString reason;
    auto fail = [&](const QString &why) {
        // For errors before the payload: the unread rest of the reply has to go, as its position
        // can no longer be trusted.
        note(QStringLiteral("block read failed (%1) - clearing the session so the next channel is not handed the remains of this one").arg(why));
        m_transport->resync();
        return -1;
    };
    int leadCount = 0;
    char c = 0;
    for (;;) {
        // Reads single bytes, since the position of '#' is not known and nothing after it may be
        // swallowed.
        if (m_transport->readBytes(&c, 1) < 1)
            return fail(QStringLiteral("no reply"));
        if (c == '#')
            break;
        // With a limit of 64, up to 64 bytes may precede '#', and the 65th fails the read. Skipped
        // bytes go to leading if the caller wants them.
        if (++leadCount > maximumLeading)
            return fail(QStringLiteral("no '#' in the first bytes of the reply"));
        if (leading)
            leading->append(c);
    }
    char d = 0;
    if (m_transport->readBytes(&d, 1) < 1)
        return fail(QStringLiteral("truncated after '#'"));
    // The digit tells how many length digits follow: "#510000" means 5 digits and 10000 bytes.
    // "#0" starts a block without a length, which this reader cannot size.
    if (d < '1' || d > '9')
        return fail(QStringLiteral("the digit after '#' is not 1..9"));
    const int digits = d - '0';
    // At most 9 digits fit here with room to spare, and their largest value, 999999999, cannot
    // overflow length.
    char lenText[10] = {};
    int got = 0;
    // One read may return fewer bytes than requested, so it repeats until the field is whole.
    while (got < digits) {
        const int n = m_transport->readBytes(lenText + got, digits - got);
        if (n < 1)
            break;
        got += n;
    }
    if (got < digits)
        return fail(QStringLiteral("truncated inside the length field"));
    qint64 length = 0;
    for (int i = 0; i < digits; ++i) {
        if (lenText[i] < '0' || lenText[i] > '9')
            return fail(QStringLiteral("the length field is not a number"));
        length = length * 10 + (lenText[i] - '0');
    }
    if (length < 1)
        return fail(QStringLiteral("the block declares no data"));
    // Stored before the payload is read, so the caller can compare it with the returned count and
    // detect a cut or short block.
    if (declared)
        *declared = length;
    const qint64 want = qMin(length, capacity);
    qint64 have = 0;
    char *buffer = nullptr;
    while (have < want) {
        // Room for the next piece only: what the header claims is not
        // allocated before it arrives.
        const int chunk = int(qMin<qint64>(want - have, 1 << 20));
        // The pointer is fetched again for each piece because growing may move the buffer. Bytes
        // already received keep their offset.
        buffer = grow(have + chunk);
        const int n = m_transport->readBytes(buffer + have, chunk);
        if (n < 1)
            break;
        have += n;
    }
    // A block larger than capacity has its surplus read and dropped. After a short one there is no
    // telling what is still to come, so the session is cleared instead.
    if (have == want) {
        discardBytes(length - want);
    } else {
        m_transport->resync();
        note(QStringLiteral("block short by %1 bytes - session cleared").arg(want - have));
    }
    // One more byte is read for the terminator that may follow the data. The temporary timeout of
    // 200 limits the wait if none comes, and the old value is then restored.
    const int old = m_transport->setTimeout(200);
    discardBytes(1);
    if (old > 0)
        m_transport->setTimeout(old);
    return int(qMin<qint64>(have, std::numeric_limits<int>::max()));
}

void ScpiDsoDevice::discardBytes(qint64 count)
{
    if (!m_transport)
        return;
    char scratch[4096];
    while (count > 0) {
        const int n = m_transport->readBytes(scratch, int(qMin<qint64>(count, sizeof scratch)));
        // Gives up at the first failed read, so a wrong count cannot loop forever.
        if (n < 1)
            break;
        count -= n;
    }
}

char *ScpiDsoDevice::channelBuffer(int index, qint64 size)
{
    if (index < 0 || index >= kDsoMaxChannels || size <= 0 || size > std::numeric_limits<int>::max())
        return nullptr;
    QByteArray &b = m_sampleBuffers[index];
    // Replaced rather than resized, since the old samples need no copying. A pointer handed out
    // earlier for this channel becomes invalid when that happens.
    if (b.size() < size)
        b = QByteArray(int(size), Qt::Uninitialized);
    std::memset(b.data(), 0, size_t(b.size()));
    return b.data();
}

void ScpiDsoDevice::convertSamples(char *buffer, qint64 length, bool instrumentSigned)
{
    if (!buffer || length <= 0)
        return;
    // A format forced by the stored flow overrides what the instrument reports.
    const bool isSigned = m_forcedSampleFormat != FormatAuto ? m_forcedSampleFormat == FormatSigned : instrumentSigned;
    if (!m_formatNoted) {
        m_formatNoted = true;
        note(QStringLiteral("samples treated as %1 (%2)")
                 .arg(isSigned ? QStringLiteral("signed") : QStringLiteral("unsigned"),
                      m_forcedSampleFormat != FormatAuto ? QStringLiteral("forced") : QStringLiteral("from the instrument")));
    }
    if (!isSigned)
        return;
    // Two's-complement bytes become offset binary (-128..127 -> 0..255).
    auto *p = reinterpret_cast<quint64 *>(buffer);
    // Flipping the top bit of each byte maps -128 to 0, 0 to 128 and 127 to 255. It is done eight
    // bytes at a time, and byte order does not matter because the mask is the same in each byte;
    // 20 bytes take two words and four single steps. A second run over the same buffer would undo
    // the conversion.
    const qint64 words = length / 8;
    for (qint64 i = 0; i < words; ++i)
        p[i] ^= 0x8080808080808080ull;
    for (qint64 i = words * 8; i < length; ++i)
        buffer[i] = char(uchar(buffer[i]) ^ 0x80);
}

void ScpiDsoDevice::runUserFlow(int phase)
{
    if (!isOpen() || !m_transport)
        return;
    // The stored flow is loaded in the Init phase alone; the other phases reuse m_flow, so without
    // a successful Init they do nothing.
    if (phase == PhaseInit) {
        QString error;
        m_flowLoaded = loadTrustedStoredFlow(m_brandId, m_flow, &error, logContext());
        if (!m_flowLoaded && hasStoredFlow(m_brandId))
            note(QStringLiteral("user flow ignored: %1").arg(error));
    }
    if (!m_flowLoaded)
        return;
    const QList<DsoFlowStep> steps = m_flow.phase(phase);
    if (steps.isEmpty())
        return;
    const QString name = phaseName(phase);
    DsoActivity::instance().setStage(QStringLiteral("user flow: %1").arg(name), m_interrupt);
    note(QStringLiteral("applying user %1 flow (%2 steps) from %3").arg(name).arg(steps.size()).arg(flowFilePath(m_brandId)));
    for (int i = 0; i < steps.size(); ++i) {
        const int n = i + 1;
        // Checked between steps, so a step already started is completed first.
        if (interrupted()) {
            note(QStringLiteral("user %1 flow interrupted at step %2").arg(name).arg(n));
            break;
        }
        const DsoFlowStep &s = steps.at(i);
        const QString command = s.command.trimmed();
        // A skipped step also skips its delay, but it still counts in the step numbers used in the
        // notes.
        if (!s.enabled || command.isEmpty())
            continue;
        const QByteArray bytes = command.toLatin1();
        if (phase == PhaseInit && isArmingCommand(command))
            note(QStringLiteral("user Init step %1 arms the instrument (%2); the driver arms again right after this flow, so this one has no effect")
                     .arg(n)
                     .arg(command));
        if (s.query) {
            char buf[kQueryBuffer];
            std::memset(buf, 0, sizeof buf);
            const int got = m_transport->query(bytes.constData(), buf, sizeof buf);
            if (got < 0) {
                note(QStringLiteral("user %1 step %2 no reply: %3").arg(name).arg(n).arg(command));
            } else if (got >= 2 && buf[0] == '#' && buf[1] >= '1' && buf[1] <= '9' && got >= (buf[1] - '0') + 2) {
                // The text buffer may hold just the start of a binary reply, so the rest must be
                // read off. For "#41000" the header takes 6 bytes; if 512 arrived, 506 are data
                // and 494 remain to be discarded, plus one byte for the terminator.
                const int d = buf[1] - '0';
                qint64 length = 0;
                for (int k = 0; k < d; ++k)
                    length = length * 10 + ((buf[2 + k] >= '0' && buf[2 + k] <= '9') ? buf[2 + k] - '0' : 0);
                const qint64 came = got - (d + 2);
                if (came < length)
                    discardBytes(length - came);
                discardBytes(1);
                note(QStringLiteral("user %1 step %2 answered with a %3-byte block, discarded: %4").arg(name).arg(n).arg(length).arg(command));
            } else {
                const QString reply = QString::fromLatin1(buf, got).trimmed();
                // A wrong reply is logged and the flow goes on, as it does after a missing reply
                // or a failed write.
                if (!s.replyMatches(reply))
                    note(QStringLiteral("user %1 step %2 unexpected reply \"%3\", expected any of: %4")
                             .arg(name)
                             .arg(n)
                             .arg(reply, s.expectAlternatives().join(QStringLiteral(", "))));
            }
        } else if (!m_transport->write(bytes.constData())) {
            note(QStringLiteral("user %1 step %2 write failed: %3").arg(name).arg(n).arg(command));
        }
        // The delay also applies after a step that failed.
        if (s.delayMs > 0)
            m_interrupt->wait(s.delayMs);
    }
}

} // namespace DsoStackV2

namespace DsoStackV2 {

bool ScpiDsoDevice::matches(const QString &idn) const
{
    const QStringList words = identityWords();
    // One matching word is enough, and case is ignored; with no words at all nothing matches.
    return std::any_of(words.begin(), words.end(), [&](const QString &w) { return idn.contains(w, Qt::CaseInsensitive); });
}

bool ScpiDsoDevice::configure(const DsoCaptureSetup &setup)
{
    if (!isOpen())
        return false;
    if (setup.triggerType == 7) {
        // The manual trigger: the instrument free-runs, nothing to arm.
        m_configured = false;
        // With m_configured false, a later call with another trigger type goes through the full
        // setup.
        m_state = StateArmed;
        return true;
    }
    // Settings are not sent again until the flag is cleared, as endCycle and close do; until then
    // a call just refreshes m_state.
    if (m_configured) {
        poll();
        return true;
    }
    if (!configureTrigger(setup)) {
        m_state = StateError;
        return false;
    }
    m_configured = true;
    m_state = StateConfigured;
    return true;
}

int ScpiDsoDevice::poll()
{
    if (!isOpen()) {
        m_state = StateError;
        return m_state;
    }
    const bool stopped = acquisitionStopped();
    // An instrument that is stopped without having been armed is not complete, because no capture
    // was started whose data could be read.
    m_state = (stopped && m_armed) ? StateComplete : StateArmed;
    return m_state;
}

bool ScpiDsoDevice::stop()
{
    return isOpen() && write(stopCommand());
}

bool ScpiDsoDevice::arm()
{
    return armWith(armCommand());
}

bool ScpiDsoDevice::readWaveforms(DsoWaveformSet &set)
{
    // Reset ahead of the checks, so a failure does not leave the caller with pointers to an
    // earlier record.
    set.reset();
    if (!isOpen())
        return false;
    // The hook has to set m_recordLength as well as return true, since the sizes below depend on
    // it.
    if (!readRecordHeader(set) || m_recordLength <= 0) {
        m_state = StateError;
        return false;
    }
    set.channelCount = qMin(m_channelCount, kDsoMaxChannels);
    set.sampleIntervalPs = dsoPicoseconds(m_sampleIntervalS);
    // A first value from the header, at one or two bytes per point: 1000 points of wide samples
    // give 2000. The longest block received replaces it below.
    set.bytesPerChannel = qint64(m_recordLength) * (usesByteSamples() ? 1 : 2);
    const char *onQuery = channelOnQuery();
    const int mask = onQuery ? channelsOnMask(onQuery, m_channelCount) : 0;
    qint64 largest = 0;
    int read = 0;
    for (int i = 0; i < set.channelCount; ++i) {
        // Mask 5 reads indexes 0 and 2. A mask of 0, from a brand without the query or with no
        // channel reported on, reads them all.
        if (mask != 0 && !(mask & (1 << i)))
            continue;
        const qint64 got = readChannel(set, i);
        if (got > 0) {
            ++read;
            largest = qMax(largest, got);
        }
    }
    // Called even when nothing was read, ahead of the error return.
    afterChannels(read);
    // One channel is enough for success; a channel that failed is simply left out.
    if (read == 0) {
        m_state = StateError;
        return false;
    }
    set.bytesPerChannel = largest;
    recordRead(set, largest);
    m_state = StateComplete;
    return true;
}

void ScpiDsoDevice::recordRead(DsoWaveformSet &set, qint64 largest)
{
    Q_UNUSED(set);
    if (largest != m_recordLength) {
        note(QStringLiteral("record length %1 points, not the %2 %3").arg(largest).arg(m_recordLength).arg(recordLengthSource()));
        m_recordLength = int(largest);
    }
}

int ScpiDsoDevice::firstConfirmed(const QVector<Candidate> &candidates)
{
    for (int i = 0; i < candidates.size(); ++i) {
        const Candidate &c = candidates.at(i);
        // Stops at the first confirmed candidate, whose setting stays active in the instrument, so
        // list the preferred one first.
        if (writeThenCheck(c.command, c.query, c.expected))
            return i;
    }
    return -1;
}

void ScpiDsoDevice::setScale(DsoChannelInfo &ch, double voltsPerCode, double zeroCode, double offsetMv, bool ac, bool limited)
{
    // Volts become millivolts: 0.01 V per code gives a gain of 10, so code 138 with zero code 128
    // and no offset is 100 mV.
    ch.gain = voltsPerCode * 1000.0;
    ch.zeroCode = zeroCode;
    ch.offset = offsetMv;
    // Bit 4 marks AC coupling; a limited channel adds 2 and any other adds 1, so AC with a limit
    // gives 6 and neither gives 1.
    ch.flags = qint16((ac ? 4 : 0) | (limited ? 2 : 1));
    // The probe ratio stays at 1 because the scale from the instrument already includes it;
    // another factor would count it twice.
    ch.probe = 1;
    ch.probeIsDivider = 0;
}

void ScpiDsoDevice::noteProbeRatio(int channel, const QString &query, const char *includedIn)
{
    double ratio = 0;
    const bool answered = queryDouble(query, ratio);
    // Affects the log text only; a missing or non-positive ratio is shown as 1.
    const double shown = (answered && ratio > 0) ? ratio : 1.0;
    note(QStringLiteral("CH%1 probe ratio %2 (already included in %3, not applied again)")
             .arg(channel)
             .arg(QString::number(shown, 'g'), QLatin1String(includedIn)));
}

qint64 ScpiDsoDevice::readChannelBlock(DsoWaveformSet &set, int index, qint64 capacity, bool isSigned, const QString &failNote,
                                       qint64 expected)
{
    qint64 declared = 0;
    const int got = readChannelBlockInto(index, capacity, &declared, 64, nullptr);
    if (got <= 0) {
        // failNote needs two placeholders, the first for the channel number and the second for the
        // expected size. The channel's entry in the set stays as it was.
        note(failNote.arg(index + 1).arg(expected));
        return 0;
    }
    // Taken after the read, since reading may have moved the buffer.
    char *buf = m_sampleBuffers[index].data();
    if (got != declared)
        note(QStringLiteral("CH%1 waveform truncated: block declared %2 bytes, kept %3").arg(index + 1).arg(declared).arg(got));
    convertSamples(buf, got, isSigned);
    // Published after conversion, so the set refers to unsigned codes. The pointer holds until
    // this channel's buffer is next read into or replaced, so the data must be used or copied
    // before then.
    set.data[index] = buf;
    set.dataLength[index] = got;
    return got;
}

} // namespace DsoStackV2
