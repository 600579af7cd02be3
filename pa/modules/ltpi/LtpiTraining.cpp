// The link-training checker and the link-health counters.

#include "pa/modules/ltpi/LtpiTexts.h"
#include "pa/modules/ltpi/LtpiTrackers.h"

#include <QStringList>

#include <cstring>
#include <limits>

namespace pa::modules::ltpi {

namespace {

// Follows link training frame by frame on two lanes, notes rule violations per attempt, and
// renders attempts and link-health counters as text. Frames enter through onAnyFrame, which opens,
// restarts or closes the current attempt, while record stores their content in per-lane state and
// in m_live. A closed attempt is evaluated, given a copy of m_live and queued until takeFinished
// collects it. endOfCapture must follow the last frame, or an attempt still open is never queued.
// The counters are separate state, fed by the count methods and turned into rows by
// ltpiLinkStatistics.
const char *const kKindLong[5] = {"Link Detect", "Link Speed", "Advertise", "Configure", "Accept"};
const char *const kKindShort[5] = {"LD", "LS", "ADV", "CFG", "ACC"};
// Entry b describes bit b of the issues mask, so 0x10 picks entry 4; the order must match the
// masks set below.
const char *const kIssueTexts[8] = {"Tx/Rx protocol version differs",
                                    "Selected speed not supported by both sides",
                                    "Selected speed is not the highest common speed",
                                    "Link Speed timeout (255 frames)",
                                    "Advertise shorter than 1 ms before Configure",
                                    "Accept differs from Configure",
                                    "Configure timeout (31/32 frames)",
                                    "Accept timeout (15 frames)"};
const int kSpeedBitsMhz[12] = {25, 50, 75, 100, 150, 200, 250, 300, 400, 600, 800, 1000};
// Times are in picoseconds, so 10^9 of them make one millisecond.
constexpr quint64 kMs = 1000000000ull;

// Packs twelve speed bits into bits 0 to 11 and moves bit 7 of byte 4 to bit 12, the double data
// rate flag. Bytes 3 and 4 of 0x05 and 0x82 give 0x1205.
int speedWord(const quint8 *f) { return f[3] | ((f[4] & 0x0F) << 8) | ((f[4] & 0x80) ? 0x1000 : 0); }

int highestBit(int word)
{
    // Starts at bit 11 so that the flag in bit 12 is not taken for a speed: 0x1205 yields 9, which
    // is 600 MHz. Without any speed bit the result is -1, which callers test before indexing.
    for (int b = 11; b >= 0; --b)
        if ((word >> b) & 1)
            return b;
    return -1;
}

QString durationText(quint64 ps) { return QString::number(double(ps) / double(kMs), 'f', 3) + QStringLiteral("ms"); }

} // namespace

LtpiChannelCapabilities LtpiChannelCapabilities::parse(const quint8 *f)
{
    LtpiChannelCapabilities c;
    c.capabilitiesType = f[2];
    if (f[2] != 0)
        return c;
    c.valid = true;
    c.gpioChannels = f[3] & 1;
    c.i2cChannels = f[3] & 2;
    c.uartChannels = f[3] & 4;
    c.dataChannels = f[3] & 8;
    c.oemChannel = f[3] & 16;
    c.nlGpioCount = quint32(f[4]) | (quint32(f[5] & 3) << 8);
    c.i2cEnableMask = f[6] & 0x3F;
    c.echoSupport = f[6] & 0x40;
    c.i2cSpeedMask = f[7] & 0x3F;
    c.uart0Enable = f[8] & 0x20;
    c.uart1Enable = f[8] & 0x40;
    c.flowControl = f[8] & 0x10;
    c.baudCode = f[8] & 0x0F;
    c.baudRate = ltpiBaudOfCode(int(c.baudCode));
    c.oemCapabilities = quint16(f[9] | (f[10] << 8));
    return c;
}

void LtpiTrainingChecker::reset()
{
    // The accept check is a setting, so it outlives the assignment that returns everything else,
    // the queue included, to its initial value.
    const bool check = m_acceptCheck;
    *this = LtpiTrainingChecker();
    m_acceptCheck = check;
}

void LtpiTrainingChecker::begin(quint64 t)
{
    // reset would also drop finished attempts that nobody has taken yet, so the queue is moved
    // aside and put back. The rest starts anew, including m_operationalSeen and the fall-back
    // details.
    std::deque<LtpiTrainingAttempt> queue;
    queue.swap(m_finished);
    reset();
    m_finished.swap(queue);
    m_open = true;
    m_current.startTime = m_current.endTime = t;
    m_current.attempts = 1;
}

// Returns true only for a frame that shows the link falling back: Link Detect or Link Speed after
// Operational, or after Accept on the same lane. Kinds 0 to 4 index the kind tables, 5 is
// Operational, and others are ignored.
bool LtpiTrainingChecker::onAnyFrame(int lane, int kind, const quint8 *f, quint64 t)
{
    if (lane < 0 || lane > 1 || !f)
        return false;
    // Operational closes an open attempt with outcome 0. This path bypasses finish, so the
    // Configure and Accept counts of the last round are not checked for timeouts.
    if (kind == 5) {
        if (m_open) {
            evaluate();
            m_current.outcome = 0;
            m_current.endTime = t;
            queueCurrent();
        }
        m_operationalSeen = true;
        return false;
    }
    if (kind < 0 || kind > 4)
        return false;
    // Must be read before begin, which clears m_operationalSeen; a fall-back from Operational is
    // therefore reported at its first frame and not again.
    bool fallBack = m_operationalSeen && kind <= 1;
    bool fromAccept = false;
    if (m_open) {
        const int last = m_lanes[lane].lastKind;
        // A lane returning to Link Detect or Link Speed from a later kind has dropped back. Accept
        // (4) followed by Link Detect (0) closes this attempt, and the same frame then opens the
        // next one.
        if (last > 0 && kind < last && kind <= 1) {
            if (last == 4)
                fallBack = fromAccept = true;
            finish(1, t);
        } else if (kind == 2 && (last == 3 || last == 4)) {
            readvertise(lane);
        }
    }
    if (!m_open)
        begin(t);
    record(lane, kind, f, t);
    // Stored after begin, which would otherwise wipe these details.
    if (fallBack) {
        m_fellBackFromAccept = fromAccept;
        m_fallBackLane = lane;
        m_fallBackKind = kind;
    }
    return fallBack;
}

void LtpiTrainingChecker::record(int lane, int kind, const quint8 *f, quint64 t)
{
    LtpiTrainingAttempt::PerKind &pk = m_current.perKind[kind];
    if (pk.txCount == 0 && pk.rxCount == 0)
        pk.firstTime = t;
    pk.lastTime = t;
    LtpiLinkCounters::add(lane == 0 ? pk.txCount : pk.rxCount);
    m_current.endTime = t;
    Lane &l = m_lanes[lane];
    const Lane &other = m_lanes[1 - lane];
    l.lastKind = kind;
    const int n = ++l.kindCount[kind];
    switch (kind) {
    case 0:
    case 1:
        l.version = f[2];
        if (other.version >= 0 && other.version != l.version)
            m_current.issues |= 0x01;
        if (kind == 0) {
            l.speedCapabilities = speedWord(f);
        } else {
            l.speedSelect = speedWord(f);
            if (n >= 255)
                m_current.issues |= 0x08;
        }
        break;
    case 2:
        (lane == 0 ? m_live.platformTx : m_live.platformRx) = f[2] + 256 * f[3];
        if (!l.advertiseSeen) {
            l.advertiseSeen = true;
            l.firstAdvertiseTime = t;
        }
        break;
    case 3:
        // Only the first Configure of a round is timed, against this lane's first Advertise.
        // readvertise clears both the count and the mark, so the next round is measured afresh.
        if (n == 1 && l.advertiseSeen && t - l.firstAdvertiseTime < kMs)
            m_current.issues |= 0x10;
        // Reads 16 bytes, so the frame must be at least that long. One copy serves both lanes, and
        // the latest Configure from either replaces it.
        std::memcpy(m_storedConfigure, f, 16);
        m_configureStored = true;
        m_live.configure = LtpiChannelCapabilities::parse(f);
        m_live.configureSeen = true;
        break;
    case 4:
        m_live.accept = LtpiChannelCapabilities::parse(f);
        if (m_configureStored) {
            // Compares bytes 2 to 10, the range that parse reads. acceptDiffers follows the latest
            // Accept, while the issue bit stays set once raised and is raised only with the check
            // enabled.
            m_live.acceptDiffers = std::memcmp(f + 2, m_storedConfigure + 2, 9) != 0;
            if (m_live.acceptDiffers && m_acceptCheck)
                m_current.issues |= 0x20;
        }
        break;
    default:
        break;
    }
}

void LtpiTrainingChecker::readvertise(int lane)
{
    Lane &l = m_lanes[lane];
    // The counts are judged before they are cleared below, or a timeout in this round would be
    // lost.
    if (l.kindCount[3] >= 31)
        m_current.issues |= 0x40;
    if (l.kindCount[4] >= 15)
        m_current.issues |= 0x80;
    l.kindCount[2] = l.kindCount[3] = l.kindCount[4] = 0;
    l.advertiseSeen = false;
    m_configureStored = false;
    ++l.readvertiseCount;
    // Takes the larger of the two lanes' rounds instead of their sum: when both lanes advertise
    // again once, attempts is 2 and not 3.
    if (l.readvertiseCount + 1 > m_current.attempts)
        m_current.attempts = l.readvertiseCount + 1;
}

void LtpiTrainingChecker::finish(int outcome, quint64 t)
{
    for (const Lane &l : m_lanes) {
        if (l.kindCount[3] >= 31)
            m_current.issues |= 0x40;
        if (l.kindCount[4] >= 15)
            m_current.issues |= 0x80;
    }
    evaluate();
    m_current.outcome = outcome;
    // Only a drop back has a closing frame. For outcome 2 the end time stays at the last recorded
    // frame, since endOfCapture passes 0.
    if (outcome == 1)
        m_current.endTime = t;
    queueCurrent();
}

void LtpiTrainingChecker::queueCurrent()
{
    // Copies m_live, so evaluate has to run first to put version and speed into it.
    m_current.link = m_live;
    m_finished.push_back(m_current);
    m_open = false;
    m_lanes[0].lastKind = m_lanes[1].lastKind = -1;
}

void LtpiTrainingChecker::evaluate()
{
    const int version = m_lanes[0].version >= 0 ? m_lanes[0].version : m_lanes[1].version;
    if (version >= 0) {
        m_live.versionMajor = (version >> 4) & 15;
        m_live.versionMinor = version & 15;
    }
    const int select = m_lanes[0].speedSelect >= 0 ? m_lanes[0].speedSelect : m_lanes[1].speedSelect;
    if (select >= 0) {
        const int b = highestBit(select);
        m_live.speedMhz = b >= 0 ? kSpeedBitsMhz[b] : 0;
        m_live.ddr = (select & 0x1000) != 0;
    }
    // A selection can be judged only when both lanes' capabilities are known. With 0x00F and 0x007
    // the common word is 0x007 and the best bit 2: 0x004 passes, 0x002 is not the highest, and
    // 0x008 is not common.
    if (m_lanes[0].speedCapabilities >= 0 && m_lanes[1].speedCapabilities >= 0) {
        const int common = m_lanes[0].speedCapabilities & m_lanes[1].speedCapabilities;
        const int best = highestBit(common & 0xFFF);
        for (const Lane &l : m_lanes) {
            if (l.speedSelect < 0)
                continue;
            // The inverted word also covers bit 12, so a double data rate selection is flagged
            // unless both sides offer it.
            if (best < 0 || (l.speedSelect & ~common) != 0)
                m_current.issues |= 0x02;
            else if ((l.speedSelect & 0xFFF) != (1 << best))
                m_current.issues |= 0x04;
        }
    }
}

void LtpiTrainingChecker::endOfCapture()
{
    if (m_open)
        finish(2, 0);
}

bool LtpiTrainingChecker::takeFinished(LtpiTrainingAttempt &out)
{
    if (m_finished.empty())
        return false;
    out = m_finished.front();
    m_finished.pop_front();
    return true;
}

// Describes the frame for which onAnyFrame last returned true. It has to be read before another
// attempt begins, because begin clears the details.
QString LtpiTrainingChecker::fallBackText() const
{
    const QString lane = m_fallBackLane == 0 ? QStringLiteral("Tx") : QStringLiteral("Rx");
    const QString kind = QLatin1String(kKindLong[qBound(0, m_fallBackKind, 4)]);
    if (m_fellBackFromAccept)
        return lane + QStringLiteral(" lane fell back from Accept to ") + kind;
    return lane + QStringLiteral(" lane: ") + kind + QStringLiteral(" frame while Operational");
}

QString ltpiTrainingIssueText(quint32 issues, int outcome)
{
    QStringList parts;
    // Issues 0x14 with outcome 1 give the texts of bits 2 and 4 and then the drop-back text; no
    // issues with outcome 0 give an empty string.
    for (int b = 0; b < 8; ++b)
        if (issues & (1u << b))
            parts << QLatin1String(kIssueTexts[b]);
    if (outcome == 1)
        parts << QStringLiteral("Link dropped back before Operational");
    else if (outcome == 2)
        parts << QStringLiteral("No Operational before end of capture");
    return parts.join(QStringLiteral("; "));
}

QString ltpiTrainingSummaryText(const LtpiTrainingAttempt &a)
{
    QStringList parts;
    const LtpiLinkParameters &p = a.link;
    if (p.versionMajor >= 0)
        parts << QStringLiteral("v%1.%2").arg(p.versionMajor).arg(p.versionMinor);
    if (p.speedMhz != 0)
        parts << QStringLiteral("%1MHz %2").arg(p.speedMhz).arg(p.ddr ? QStringLiteral("DDR") : QStringLiteral("SDR"));
    if (p.platformTx >= 0 || p.platformRx >= 0) {
        auto platform = [](int v) {
            return v < 0 ? QStringLiteral("-") : QStringLiteral("0x%1").arg(v & 0xFFFF, 4, 16, QLatin1Char('0'));
        };
        parts << QStringLiteral("Platform %1/%2").arg(platform(p.platformTx), platform(p.platformRx));
    }
    if (p.configureSeen && p.configure.valid) {
        const LtpiChannelCapabilities &c = p.configure;
        if (c.gpioChannels)
            parts << QStringLiteral("NL GPIO %1").arg(c.nlGpioCount);
        if (c.i2cChannels)
            parts << QStringLiteral("I2C en=0x%1 400k=0x%2%3")
                         .arg(c.i2cEnableMask, 2, 16, QLatin1Char('0'))
                         .arg(c.i2cSpeedMask, 2, 16, QLatin1Char('0'))
                         .arg(c.echoSupport ? QStringLiteral(" echo") : QString());
        if (c.uartChannels)
            parts << QStringLiteral("UART%1%2 %3 %4")
                         .arg(c.uart0Enable ? QStringLiteral("0") : QString(), c.uart1Enable ? QStringLiteral("1") : QString(),
                              c.baudRate ? QString::number(c.baudRate) : QStringLiteral("baud?"),
                              c.flowControl ? QStringLiteral("flow") : QStringLiteral("noflow"));
    }
    for (int k = 0; k < 5; ++k) {
        const LtpiTrainingAttempt::PerKind &pk = a.perKind[k];
        if (pk.txCount || pk.rxCount)
            parts << QStringLiteral("%1 %2/%3 %4")
                         .arg(QLatin1String(kKindShort[k]))
                         .arg(pk.txCount)
                         .arg(pk.rxCount)
                         .arg(durationText(pk.lastTime - pk.firstTime));
    }
    if (a.attempts > 1)
        parts << QStringLiteral("%1 attempts").arg(a.attempts);
    parts << QStringLiteral("total %1").arg(durationText(a.endTime - a.startTime));
    return parts.join(QStringLiteral(" | "));
}

// ---- link counters ---------------------------------------------------------------------

void LtpiLinkCounters::add(quint32 &counter, quint32 n)
{
    // Saturates instead of wrapping: at 4294967290, adding 10 finds room for 5 and stops at
    // 4294967295.
    const quint32 room = std::numeric_limits<quint32>::max() - counter;
    counter += n < room ? n : room;
}

// Good frames must be passed in too, as they add to the frame total and end the running burst.
void LtpiLinkCounters::countBadFrame(int lane, bool crcOk, bool symbolError)
{
    if (lane < 0 || lane > 1)
        return;
    Lane &l = lanes[lane];
    add(l.frames);
    if (!crcOk)
        add(l.crcErrors);
    if (symbolError)
        add(l.byteErrors);
    if (crcOk && !symbolError) {
        l.badRun = 0;
        return;
    }
    if (l.badRun == 0)
        add(l.badBursts);
    add(l.badRun);
    if (l.badRun > l.longestBadBurst)
        l.longestBadBurst = l.badRun;
    // Tests for equality, so a burst counts once as a lost link however long it lasts.
    if (l.badRun == 7)
        add(linkLostBursts);
}

void LtpiLinkCounters::countTraining(const LtpiTrainingAttempt &a)
{
    add(trainings);
    if (a.outcome != 0)
        add(trainingsNotOperational);
    if (a.attempts > 1)
        add(extraAttempts, quint32(a.attempts - 1));
}

void LtpiLinkCounters::countUartByte(quint32 errors)
{
    add(uartBytes);
    // Bits 0 and 1 are the parity and framing marks that LtpiUartLineDecoder reports in errors;
    // its third mark, 4, is not counted here.
    if (errors & 1)
        add(uartParityErrors);
    if (errors & 2)
        add(uartFramingErrors);
}

void LtpiLinkCounters::countUartDropped(int why)
{
    if (why == 0)
        add(uartDroppedPartial);
    else if (why == 1)
        add(uartDroppedGap);
}

std::vector<LtpiLinkStatRow> ltpiLinkStatistics(const LtpiLinkCounters &c)
{
    // The first training is no retrain, and the zero test keeps the subtraction from wrapping.
    // Three trainings with two extra attempts give four retrains.
    quint32 retrains = c.trainings ? c.trainings - 1 : 0;
    LtpiLinkCounters::add(retrains, c.extraAttempts);
    quint32 dropped = c.uartDroppedPartial;
    LtpiLinkCounters::add(dropped, c.uartDroppedGap);
    return {
        {0, QStringLiteral("Tx frames"), c.lanes[0].frames, false, 0},
        {1, QStringLiteral("Rx frames"), c.lanes[1].frames, false, 0},
        {2, QStringLiteral("Tx CRC errors"), c.lanes[0].crcErrors, true, 0},
        {3, QStringLiteral("Rx CRC errors"), c.lanes[1].crcErrors, true, 0},
        {4, QStringLiteral("Tx byte (8b/10b) errors"), c.lanes[0].byteErrors, true, 0},
        {5, QStringLiteral("Rx byte (8b/10b) errors"), c.lanes[1].byteErrors, true, 0},
        {6, QStringLiteral("Tx bad-frame bursts"), c.lanes[0].badBursts, true, 0},
        {7, QStringLiteral("Rx bad-frame bursts"), c.lanes[1].badBursts, true, 0},
        {8, QStringLiteral("Tx longest bad-frame burst"), c.lanes[0].longestBadBurst, false, 0},
        {9, QStringLiteral("Rx longest bad-frame burst"), c.lanes[1].longestBadBurst, false, 0},
        {10, QStringLiteral("Link lost (bursts >= threshold)"), c.linkLostBursts, true, 0},
        {11, QStringLiteral("Link lost (fell back to detect)"), c.linkLostFallBack, true, 1},
        {12, QStringLiteral("Trainings"), c.trainings, false, 1},
        {13, QStringLiteral("Trainings not operational"), c.trainingsNotOperational, true, 1},
        {14, QStringLiteral("Retrains"), retrains, false, 1},
        {15, QStringLiteral("UART bytes"), c.uartBytes, false, 1},
        {16, QStringLiteral("UART parity errors"), c.uartParityErrors, true, 1},
        {17, QStringLiteral("UART framing errors"), c.uartFramingErrors, true, 1},
        {18, QStringLiteral("UART bytes dropped"), dropped, true, 1},
    };
}

} // namespace pa::modules::ltpi
