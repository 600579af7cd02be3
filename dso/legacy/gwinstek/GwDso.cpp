// The GW Instek driver: port scan, identification, the families' arming and
// waveform reads, and the answers GW Instek gives its own way.

#include "dso/legacy/gwinstek/GwDso.h"

#include "dso/DsoCommandLog.h"
#include "dso/DsoRecords.h"
#include "dso/legacy/DedicatedDso.h"

#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace DsoStackV2 {

namespace {

constexpr qint64 MHz = 1000000;

// The rate goes through qint64 because the rows write it as a floating literal such as 2.5e9,
// which a braced initialiser would not narrow by itself.
#define GW_ROW(name, mhz, rate, points, channels, family) \
    {name, mhz * MHz, qint64(rate), points, channels, family, 10000, 2, 0, 0, 4}

// gwMatchModel answers an index into this table and m_model keeps it, so the "End" row with its
// zero channels and bandwidth has to stay last: it stops the search. The four-input GDS-2064,
// GDS-2104 and GDS-2204 are listed with 3 channels because armForStack uses their CHAN4 as the
// trigger input. The points column is the upper limit growBuffer and allocateSamples accept per
// channel.
const DsoModelRecord kModels[] = {
    GW_ROW("GDS-2062", 60, 1e9, 25000, 2, GwGds2000),
    GW_ROW("GDS-2064", 60, 1e9, 25000, 3, GwGds2000),
    GW_ROW("GDS-2102", 100, 1e9, 25000, 2, GwGds2000),
    GW_ROW("GDS-2104", 100, 1e9, 25000, 3, GwGds2000),
    GW_ROW("GDS-2202", 200, 1e9, 25000, 2, GwGds2000),
    GW_ROW("GDS-2204", 200, 1e9, 25000, 3, GwGds2000),
    GW_ROW("GDS-1062A", 60, 1e9, 2000000, 2, GwGds1000A),
    GW_ROW("GDS-1102A", 100, 1e9, 2000000, 2, GwGds1000A),
    GW_ROW("GDS-1152A", 150, 1e9, 2000000, 2, GwGds1000A),
    GW_ROW("GDS-3152", 150, 2.5e9, 25000, 2, GwGds3000),
    GW_ROW("GDS-3252", 250, 2.5e9, 25000, 2, GwGds3000),
    GW_ROW("GDS-3352", 350, 5e9, 25000, 2, GwGds3000),
    GW_ROW("GDS-3154", 150, 5e9, 25000, 4, GwGds3000),
    GW_ROW("GDS-3254", 250, 5e9, 25000, 4, GwGds3000),
    GW_ROW("GDS-3354", 350, 5e9, 25000, 4, GwGds3000),
    GW_ROW("GDS-2072E", 70, 1e9, 10000000, 2, GwGds2000E),
    GW_ROW("GDS-2102E", 100, 1e9, 10000000, 2, GwGds2000E),
    GW_ROW("GDS-2202E", 200, 1e9, 10000000, 2, GwGds2000E),
    GW_ROW("GDS-2074E", 70, 1e9, 10000000, 4, GwGds2000E),
    GW_ROW("GDS-2104E", 100, 1e9, 10000000, 4, GwGds2000E),
    GW_ROW("GDS-2204E", 200, 1e9, 10000000, 4, GwGds2000E),
    {"End", 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
};

#undef GW_ROW

constexpr int kTextReply = 64;
constexpr int kDrainChunk = 1000;
constexpr int kOneRead = 65536;
// Per-family microvolts per sample level for one volt per division.
constexpr double kScaleGds2000 = 43000;
constexpr double kScaleGds1000A = 38000;
constexpr double kScaleGds3000 = 39000;

bool isNameChar(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// The decimal number at the start of a text (leading blanks skipped; what
// follows the number is not looked at, as in "1.4V" or "2.0e-09;").
bool leadingNumber(const QByteArray &text, double &value)
{
    const QByteArray t = text.trimmed();
    int i = 0;
    const auto digits = [&]() {
        const int from = i;
        while (i < t.size() && t[i] >= '0' && t[i] <= '9')
            ++i;
        return i - from;
    };
    if (i < t.size() && (t[i] == '+' || t[i] == '-'))
        ++i;
    // Digits before and after the point are counted together, so ".5" and "5." both pass while a
    // lone sign or point is refused.
    int mantissa = digits();
    if (i < t.size() && t[i] == '.') {
        ++i;
        mantissa += digits();
    }
    if (mantissa == 0)
        return false;
    // An "e" without digits behind it is not an exponent: for "5em" the position falls back to
    // here and the number is 5.
    const int beforeExponent = i;
    if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
        ++i;
        if (i < t.size() && (t[i] == '+' || t[i] == '-'))
            ++i;
        if (digits() == 0)
            i = beforeExponent;
    }
    bool ok = false;
    const double v = t.left(i).toDouble(&ok);
    if (!ok || !std::isfinite(v))
        return false;
    // The caller's value is written only on success. armForStack relies on this: its time per
    // division stays 0 when the query fails.
    value = v;
    return true;
}

// A positive, finite sample interval the rate (10 / interval) fits.
bool plausibleInterval(double v)
{
    // The lower bound keeps 10 / interval at 1e16 or less, which a qint64 holds, and rules out a
    // division by zero. A NaN fails the finite test.
    return std::isfinite(v) && v >= 1e-15 && v <= 1e3;
}

} // namespace

const DsoModelRecord *gwDsoModels()
{
    return kModels;
}

// The index is the step from gwTimeBaseStep. readFamily1 takes the interval as 1 / entry and the
// stored rate as entry * 10, because m_rate holds ten times the samples per second throughout this
// driver.
const double kGwDsoRateSteps[kGwRateSteps] = {
    25e9, 10e9, 5e9, 2.5e9, 1e9, 500e6, 500e6, 500e6, 500e6, 250e6, 125e6, 50e6, 25e6, 12.5e6,
    5e6, 2.5e6, 1.25e6, 500e3, 250e3, 125e3, 50e3, 25e3, 12.5e3, 5e3, 2.5e3, 1.25e3, 500,
};

// Each decade holds three steps. For 50 ns/div the quotient is 500 and its logarithm about 2.699,
// so i is 2 and f about 0.699: step 3 * 1 + 2 = 5. One ns/div gives step 0, 0.5 s/div step 26, and
// 1 s/div would be 27 and is refused.
int gwTimeBaseStep(double t)
{
    if (!std::isfinite(t) || t <= 0)
        return -1;
    // Decades above 0.1 ns, in single precision as the instrument's steps.
    const float k = std::log10(float(t / 1e-10));
    if (!std::isfinite(k) || k < 0.0f)
        return -1;
    const int i = int(k);
    // The limits 0.3 and 0.6 lie just under log10(2), about 0.301, and log10(5), about 0.699, so
    // the 1-2-5 settings fall on the right side.
    const float f = k - float(i);
    int step = 3 * (i - 1);
    if (f > 0.6f)
        step += 2;
    else if (f > 0.3f)
        step += 1;
    return step >= 0 && step < kGwRateSteps ? step : -1;
}

// The text is the block's byte count, 2 bytes per point plus 8 in front: 8008 is 2 * 4000 + 8. Any
// other text, the empty one from a failed readLengthText included, gives -1.
qint64 gwBlockTextPoints(const QByteArray &text)
{
    if (text == "8008")
        return 4000;
    if (text == "2000008")
        return 1000000;
    if (text == "4000008")
        return 2000000;
    return -1;
}

int gwMatchModel(const QByteArray &identity)
{
    for (int row = 0; kModels[row].channels != 0 && kModels[row].bandwidth != 0; ++row) {
        const QByteArray name(kModels[row].name);
        // Every occurrence of the name is tried, since an occurrence followed by a letter or digit
        // does not exclude a later one that stands alone.
        for (int at = identity.indexOf(name); at >= 0; at = identity.indexOf(name, at + 1)) {
            const int after = at + name.size();
            if (after >= identity.size() || !isNameChar(identity[after]))
                return row;
        }
    }
    return -1;
}

GwDso::GwDso() : GwDso(&createGwSerialPort) {}

// The receive buffer has its full first size from the start, so callers may take m_rx.data() even
// after a readBytes that returned 0 without touching it.
GwDso::GwDso(PortMaker makePort) : CommonStackDso(kModels, 2), m_makePort(std::move(makePort)), m_rx(kOneRead)
{
    for (double &s : m_scale)
        s = kScaleGds2000;
}

GwDso::~GwDso()
{
    closePort();
}

// Hands the interrupt on to a port that is already open; openPort does the same for each port it
// makes later.
void GwDso::interruptBound()
{
    if (m_port)
        m_port->bindInterrupt(m_interrupt);
}

// ---- port helpers ----------------------------------------------------------

bool GwDso::openPort(int port, int baud)
{
    closePort();
    if (!m_makePort)
        return false;
    std::unique_ptr<GwDsoPort> p = m_makePort();
    if (!p)
        return false;
    // The interrupt is bound before the open, so the port already has it while opening. The new
    // port replaces m_port only once it is open; on failure the local pointer destroys it and, as
    // the old one was closed first, the driver holds none.
    p->bindInterrupt(m_interrupt);
    if (!p->open(port, baud))
        return false;
    m_port = std::move(p);
    m_portNumber = port;
    m_baud = baud;
    return true;
}

void GwDso::closePort()
{
    if (m_port)
        m_port->close();
    m_port.reset();
    m_portNumber = 0;
}

// An interrupt stops commands here, while readBytes has no such check of its own. Many callers
// ignore the result and judge by the reply that follows.
bool GwDso::sendText(const QByteArray &text)
{
    if (!m_port || !m_port->isOpen() || interrupted())
        return false;
    DsoCommandLog::instance().logCommand(m_port->name(), text.constData());
    return m_port->write(text);
}

int GwDso::readBytes(int n, GwDsoPort::ReadEnd end)
{
    if (!m_port || !m_port->isOpen() || n < 0)
        return 0;
    const int want = n == 0 ? kTextReply : n;
    // A text reply ends at its line, whatever end the caller passed.
    const GwDsoPort::ReadEnd mode = n == 0 ? GwDsoPort::Line : end;
    // The buffer grows with what arrives, not with what a reply announces.
    int got = 0;
    for (;;) {
        // The port's read takes the count already held and answers the new total. For a
        // 4000008-byte block the room goes 65536, 131072, 262144 and so on, doubling until it is
        // capped at the wanted size. A total below the room means the reply ended early, and the
        // loop stops without allocating the rest.
        const int room = std::min(want, std::max(kOneRead, 2 * got));
        // The extra byte is for the closing NUL. A resize may move the buffer, so pointers into
        // m_rx must be taken after the read, not before.
        if (int(m_rx.size()) < room + 1)
            m_rx.resize(size_t(room) + 1);
        const int total = m_port->read(m_rx.data(), got, room, mode);
        const bool ended = total < room;
        got = std::max(got, total);
        if (ended || got >= want)
            break;
    }
    m_rx[size_t(got)] = '\0';
    if (n == 0)
        DsoCommandLog::instance().logReply(m_port->name(), m_rx.data(), got);
    else if (got > 0)
        DsoCommandLog::instance().logData(m_port->name(), m_rx.data(), got);
    return got;
}

bool GwDso::query(const QByteArray &text, QByteArray &reply)
{
    sendText(text);
    const int got = readBytes(0);
    reply = QByteArray(m_rx.data(), got).trimmed();
    if (reply.isEmpty()) {
        // The flag stays set until the next arming or read begins, which lets those two tell a
        // silent instrument (StackErrorNoInstrument) from one that answered nonsense. A reply of
        // blanks alone counts as silence.
        m_noReply = true;
        return fail(QStringLiteral("no reply to %1").arg(QString::fromLatin1(text.trimmed())));
    }
    return true;
}

// A reply that is not a number fails without setting m_noReply, because the instrument did answer.
bool GwDso::queryNumber(const QByteArray &text, double &value)
{
    QByteArray reply;
    if (!query(text, reply))
        return false;
    if (!leadingNumber(reply, value))
        return fail(QStringLiteral("%1 answered \"%2\", not a number").arg(QString::fromLatin1(text.trimmed()), QString::fromLatin1(reply)));
    return true;
}

void GwDso::drain()
{
    while (readBytes(kDrainChunk) >= kDrainChunk) {
    }
}

// Always answers false so that callers can write "return fail(...)". A later reason replaces an
// earlier one.
bool GwDso::fail(const QString &why)
{
    m_failure = why;
    if (m_port)
        DsoCommandLog::instance().logNote(m_port->name(), why);
    return false;
}

int GwDso::queryDisplayedChannels()
{
    // The mask is collected locally and stored only when each channel has answered, so a failed
    // query leaves the former m_mask in place. With CH1 and CH3 shown the mask becomes binary 101
    // and the answer is 2.
    quint32 mask = 0;
    int shown = 0;
    for (int n = 1; n <= channelCount(); ++n) {
        QByteArray reply;
        if (!query(QByteArray(":CHAN") + QByteArray::number(n) + ":DISP?\r\n", reply))
            return -1;
        if (reply.startsWith('1') || reply.startsWith("ON")) {
            mask |= 1u << (n - 1);
            ++shown;
        }
    }
    m_mask = mask;
    return shown;
}

// ---- opening -----------------------------------------------------------------

bool GwDso::openAny()
{
    m_error = 0;
    m_model = -1;
    for (int port = kFirstPort; port <= kLastPort && !interrupted(); ++port) {
        // openPort closes the port of the previous round, so an instrument that did not match is
        // let go here. A match returns with its port still open.
        if (!openPort(port, kBaud))
            continue;
        sendText("*IDN?\r\n");
        const int got = readBytes(0);
        const int row = gwMatchModel(QByteArray(m_rx.data(), got));
        if (row >= 0) {
            m_model = row;
            // The record starts at the model's maximum with no buffer behind it yet; slot answers
            // null until one large enough has been made.
            m_record = kModels[row].maxPoints;
            DsoCommandLog::instance().logNote(m_port->name(), QStringLiteral("GW Instek %1 found").arg(QString::fromLatin1(kModels[row].name)));
            return true;
        }
    }
    // No port answered with a known model: none stays open.
    closePort();
    return false;
}

bool GwDso::open(const QString &, int)
{
    return openAny();
}

// Any model of the table passes, and m_model stays as the scan set it.
bool GwDso::checkIdentity()
{
    if (!m_port || !m_port->isOpen())
        return false;
    sendText("*IDN?\r\n");
    const int got = readBytes(0);
    if (got <= 0)
        return false;
    return gwMatchModel(QByteArray(m_rx.data(), got)) >= 0;
}

// ---- arming and polling --------------------------------------------------------

bool GwDso::armForStack(StackTriggerRequest *)
{
    m_failure.clear();
    m_noReply = false;
    if (!m_port || !model())
        return fail(QStringLiteral("no GW Instek instrument is open"));
    double t = 0;
    switch (family()) {
    case GwGds1000A:
        // The whole set-up goes out as one text in which only :TIM:SCAL? asks for an answer, so a
        // single reply is read. The other families are armed in the same way; a second query in
        // such a text would leave a reply behind to be taken for the next one.
        if (!queryNumber("*rst\r\n:CHAN1:DISP 1\r\n:CHAN2:DISP 1\r\n:TIM:SCAL?\r\n:TRIG:MOD 1\r\n:TRIG:SOUR 2\r\n"
                         ":TRIG:TYP 0\r\n:TRIG:SLOP 0\r\n:TRIG:LEV 1.4\r\n",
                         t))
            break;
        // Settings faster than 50 ns/div are raised to it, and t follows, since the capture is
        // timed from t.
        if (t < 5e-8) {
            sendText(":TIM:SCAL 5.000E-08\r\n");
            t = 5e-8;
        }
        sendText(":SING\r\n");
        break;
    case GwGds2000E:
    case GwGds3000:
        if (!queryNumber(":TIM:SCAL?\r\n:TRIG:MOD NORM\r\n:TRIG:SOUR EXT\r\n:TRIG:TYP EDGE\r\n:TRIG:EDG:SLOP RIS\r\n"
                         ":TRIG:COUP DC\r\n:TRIG:LEV 1.4\r\n",
                         t))
            break;
        if (family() == GwGds2000E) {
            double reco = 0;
            if (!queryNumber(":ACQ:RECO?\r\n", reco)) {
                // The time per division was already read, so it is cleared to make the check after
                // the switch fail the arming.
                t = 0;
                break;
            }
            // A record of 10000000 points is cut to 1000000 before the single capture starts;
            // other lengths are left as they are.
            if (dsoSaturated<qint64>(reco) == 10000000)
                sendText(":ACQ:RECO 1000000\r\n");
        }
        sendText(":SING\r\n");
        break;
    case GwGds2000:
        if (kModels[m_model].channels == 2) {
            if (!queryNumber(":TIM:SCAL?\r\n:TRIG:MOD 3\r\n:TRIG:SOUR 4\r\n:TRIG:TYP 0\r\n:RUN\r\n:ACQ:LENG 1\r\n:STOP\r\n"
                             ":TRIG:SLOP 0\r\n:TRIG:COUP 1\r\n:TRIG:LEV 1.4\r\n",
                             t))
                break;
        } else {
            // The fourth channel is the trigger input.
            if (!queryNumber(":TIM:SCAL?\r\n:TRIG:MOD 3\r\n:TRIG:SOUR 3\r\n:TRIG:TYP 0\r\n:RUN\r\n:ACQ:LENG 1\r\n:STOP\r\n"
                             ":CHAN4:SCAL 1\r\n:CHAN4:OFFS -3\r\n:CHAN4:INV 0\r\n:CHAN4:PROB 0\r\n:CHAN4:BWL 0\r\n"
                             ":CHAN4:COUP 1\r\n:CHAN4:DISP 0\r\n:TRIG:SLOP 0\r\n:TRIG:COUP 1\r\n:TRIG:LEV 1.4\r\n",
                             t))
                break;
        }
        sendText(":RUN\r\n");
        break;
    default:
        return fail(QStringLiteral("no dialogue for family %1").arg(family()));
    }
    // Without the time per division the capture's end cannot be timed: a
    // missing (or senseless) answer fails the arming.
    if (!(t > 0) || !std::isfinite(t)) {
        // queryNumber leaves its own reason in m_failure; only a numeric but unusable answer, such
        // as 0 or a negative time, still needs one here.
        m_error = m_noReply ? StackErrorNoInstrument : 0;
        if (m_failure.isEmpty())
            fail(QStringLiteral("the time per division %1 is not usable").arg(t));
        return false;
    }
    m_error = 0;
    m_timePerDiv = t;
    // Started last, after the run or single command has been sent, because isCaptureDone and
    // pollStatus measure from this moment and ask the instrument nothing.
    m_armClock.start();
    return true;
}

// At 0.5 s/div isCaptureDone turns true after 500 ms, and this answers StackStatusArmed once 2500
// ms have passed. The restart then begins a new wait, so isCaptureDone is false again for the next
// 500 ms.
int GwDso::pollStatus()
{
    if (!m_armClock.isValid())
        return 0;
    if (double(m_armClock.elapsed()) > m_timePerDiv * 1000.0 + 2000.0) {
        m_armClock.restart();
        return StackStatusArmed;
    }
    return 0;
}

bool GwDso::isCaptureDone()
{
    return m_armClock.isValid() && double(m_armClock.elapsed()) > m_timePerDiv * 1000.0;
}

// ---- waveform read --------------------------------------------------------------

bool GwDso::growBuffer(qint64 points)
{
    const int channels = channelCount();
    if (points < 1 || channels < 1 || points > kModels[m_model].maxPoints)
        return false;
    // The capacity counts points per channel and never shrinks. Growing clears the samples of
    // every channel, so it has to happen before the first channel of a read is stored. The record
    // itself is left for the caller to set.
    if (points > m_capacity) {
        m_samples.assign(size_t(points) * size_t(channels), 0);
        m_capacity = points;
    }
    return true;
}

// Channels lie one after another at a stride of m_record, not of the capacity: with 25000 points
// the second channel begins at sample 25000. A change of m_record therefore moves every channel
// but the first. A record above the capacity gives null, as the last channel would run past the
// buffer.
qint16 *GwDso::slot(int channel)
{
    if (m_samples.empty() || channel < 0 || channel >= channelCount() || m_record > m_capacity)
        return nullptr;
    return m_samples.data() + size_t(channel) * size_t(m_record);
}

void GwDso::zeroChannel(int channel)
{
    if (qint16 *p = slot(channel))
        std::fill(p, p + m_record, qint16(0));
}

void GwDso::storeWords(int channel, const char *bytes, qint64 points, bool blankIsZero)
{
    qint16 *p = slot(channel);
    if (!p)
        return;
    const qint64 n = std::min(points, m_record);
    for (qint64 j = 0; j < n; ++j) {
        qint16 w = qFromBigEndian<qint16>(reinterpret_cast<const uchar *>(bytes + 2 * j));
        // For the families that pass blankIsZero, the word FFFF is stored as 0 and not as the
        // level -1.
        if (blankIsZero && w == -1)
            w = 0;
        p[j] = w;
    }
    // A block shorter than the record leaves zeros behind it, not samples of an earlier read.
    std::fill(p + n, p + m_record, qint16(0));
}

bool GwDso::queryChannelScale(int channel, double microvoltsPerLevel)
{
    double v = 0;
    if (!queryNumber(":CHAN" + QByteArray::number(channel + 1) + ":SCAL?\r\n", v))
        return false;
    // At 0.5 V/div and 43000 the scale is 21500 µV per level; computeExtents multiplies the
    // samples by it.
    m_scale[channel] = v * microvoltsPerLevel;
    return true;
}

void GwDso::askBlock(int channel)
{
    sendText(":ACQ" + QByteArray::number(channel + 1) + ":MEM?\r\n");
}

// For "#48008" the first read takes "#4" and the second the four digits "8008".
QByteArray GwDso::readLengthText()
{
    if (readBytes(2) != 2 || m_rx[0] != '#')
        return QByteArray();
    const int d = m_rx[1] - '0';
    // A digit of 0 must not reach readBytes, where 0 asks for a text line instead of no bytes.
    if (d < 1 || d > 9 || readBytes(d) != d)
        return QByteArray();
    return QByteArray(m_rx.data(), d);
}

bool GwDso::channelsToRead()
{
    // Without a mask of the caller's the displayed channels are read.
    if (!m_maskGiven && queryDisplayedChannels() < 0)
        return false;
    return true;
}

bool GwDso::readWaveforms()
{
    m_failure.clear();
    m_noReply = false;
    // Starting values that agree with each other: 10 / 1e-9 is 1e10. The family's read replaces
    // them.
    m_interval = 1e-9;
    m_rate = 10000000000LL;
    m_reading = false;
    if (!m_port || !model()) {
        fail(QStringLiteral("no GW Instek instrument is open"));
        return false;
    }
    bool ok = false;
    switch (family()) {
    case GwGds2000: ok = readFamily0(); break;
    case GwGds1000A: ok = readFamily1(); break;
    case GwGds3000:
    case GwGds2000E: ok = readFamily23(family()); break;
    default: break;
    }
    // A family read can return true with each channel failed; m_reading is set only when a channel
    // was stored, so both are needed for success.
    ok = ok && m_reading;
    if (!ok && m_failure.isEmpty())
        fail(QStringLiteral("no channel was read"));
    // A read that failed because the instrument stopped answering says so.
    m_error = !ok && m_noReply ? StackErrorNoInstrument : 0;
    return ok;
}

bool GwDso::readFamily0()
{
    double length = 0;
    if (!queryNumber(":ACQ:LENG?\r\n", length))
        return false;
    const qint64 l = dsoSaturated<qint64>(length);
    if (l < 1 || l > 25000)
        return fail(QStringLiteral(":ACQ:LENG? answered %1, outside 1 to 25000").arg(l));
    if (queryDisplayedChannels() < 0)
        return false;
    if (l > m_capacity && !growBuffer(l))
        return false;
    m_record = l;
    m_trigger = 0;
    for (int c = 0; c < channelCount(); ++c) {
        if (!(m_mask & (1u << c)))
            continue;
        if (!queryChannelScale(c, kScaleGds2000))
            return false;
        askBlock(c);
        bool read = false;
        bool numeric = false;
        const qint64 b = readLengthText().toLongLong(&numeric);
        // The announced size is compared with the record first, so nothing is read for a wrong
        // size. For 25000 points it must be 50008.
        if (numeric && b == m_record * 2 + 8 && readBytes(int(b)) == int(b)) {
            // The first 4 of the 8 leading bytes are the sampling period as a big-endian float.
            // The bits are swapped as an integer and then copied, and the samples begin at byte 8.
            const quint32 bits = qFromBigEndian<quint32>(reinterpret_cast<const uchar *>(m_rx.data()));
            float period = 0;
            std::memcpy(&period, &bits, sizeof period);
            if (plausibleInterval(period)) {
                m_interval = period;
                m_rate = dsoToIntegerOr<qint64>(10.0 / m_interval, 0);
                storeWords(c, m_rx.data() + 8, m_record, false);
                m_reading = true;
                read = true;
            }
        }
        if (!read) {
            fail(QStringLiteral("CH%1: the block does not hold %2 points").arg(c + 1).arg(m_record));
            // What remains of a refused block would otherwise be read as the answer to the next
            // channel's scale query. The channel is zeroed and the loop goes on.
            drain();
            zeroChannel(c);
        }
    }
    return true;
}

bool GwDso::readFamily1()
{
    double t = 0;
    if (!queryNumber(":TIM:SCAL?\r\n", t))
        return false;
    const int step = gwTimeBaseStep(t);
    if (step < 0)
        return fail(QStringLiteral("time base %1 s/div has no sample rate").arg(t));
    // At 50 ns/div the entry is 500e6, giving a rate of 5e9 and an interval of 2 ns.
    m_rate = qint64(kGwDsoRateSteps[step] * 10);
    m_interval = 1.0 / kGwDsoRateSteps[step];
    double delay = 0;
    if (!queryNumber(":TIM:DEL?\r\n", delay))
        return false;
    m_trigger = -delay;
    if (!channelsToRead())
        return false;
    bool first = true;
    for (int c = 0; c < channelCount(); ++c) {
        if (!(m_mask & (1u << c)))
            continue;
        if (!queryChannelScale(c, kScaleGds1000A))
            return false;
        askBlock(c);
        const qint64 points = gwBlockTextPoints(readLengthText());
        if (points > 0 && first) {
            // The first channel read sets the record (its buffer is made
            // once a block has arrived).
            if (points > kModels[m_model].maxPoints)
                return fail(QStringLiteral("CH%1: %2 points do not fit the model").arg(c + 1).arg(points));
            m_record = points;
            first = false;
        }
        const qint64 bytes = m_record * 2 + 8;
        // The order of the tests matters: an unknown length reads nothing, and the buffer grows
        // only after the whole block has arrived. Later channels must match the first one's points
        // because all share one stride.
        if (points > 0 && points == m_record && readBytes(int(bytes)) == int(bytes) && growBuffer(m_record)) {
            storeWords(c, m_rx.data() + 8, m_record, false);
            m_reading = true;
            continue;
        }
        fail(QStringLiteral("CH%1: the block does not hold %2 points").arg(c + 1).arg(m_record));
        drain();
        zeroChannel(c);
    }
    return true;
}

bool GwDso::readFamily23(int fam)
{
    m_trigger = 0;
    if (!channelsToRead())
        return false;
    const DsoModelRecord &row = kModels[m_model];
    bool first = true;
    qint64 previousBlock = 0;
    for (int c = 0; c < channelCount(); ++c) {
        if (!(m_mask & (1u << c)))
            continue;
        if (!queryChannelScale(c, kScaleGds3000))
            return false;
        qint64 r = 0;
        if (fam == GwGds2000E) {
            double reco = 0;
            if (!queryNumber(":ACQ:RECO?\r\n", reco))
                return false;
            r = dsoSaturated<qint64>(reco);
            // When the instrument reports 0 points, the previous channel's block gives the size;
            // for the first channel this stays 0 and the smallest read is used.
            if (r == 0)
                r = previousBlock / 2;
            if (r < 0 || r > row.maxPoints)
                return fail(QStringLiteral(":ACQ:RECO? answered %1, outside the model's record").arg(r));
        }
        askBlock(c);
        // GDS-3000 leaves r at 0 and gets 65536 bytes, enough for 25000 points (50000 bytes) and
        // the header. For r = 1000000 the read is 2001024 bytes, the last 1024 being room for the
        // text around the block.
        const int want = r < 65537 ? kOneRead : int(r * 2 + 1024);
        const int got = readBytes(want, GwDsoPort::Block);
        const char *rx = m_rx.data();
        int start = 0;
        qint64 declared = 0;
        // The declared size must fit into what arrived after the header, so storeWords never reads
        // past the received bytes.
        if (!gwBlockHeader(rx, got, &start, &declared) || declared < 2 || declared > qint64(got) - start) {
            fail(QStringLiteral("CH%1: no whole waveform block").arg(c + 1));
            // A read that came back short already reached the reply's end, so only a full one
            // leaves something to drain.
            if (got >= want)
                drain();
            zeroChannel(c);
            continue;
        }
        previousBlock = declared;
        const qint64 points = declared / 2;
        if (first) {
            if (!growBuffer(points))
                return fail(QStringLiteral("CH%1: %2 points do not fit the model").arg(c + 1).arg(points));
            m_record = points;
            first = false;
        } else if (points != m_record) {
            fail(QStringLiteral("CH%1: %2 points, not the record's %3").arg(c + 1).arg(points).arg(m_record));
            zeroChannel(c);
            continue;
        }
        storeWords(c, rx + start, points, true);
        // The header text around the block (never the samples) names the
        // sampling period and the trigger address.
        QByteArray text = QByteArray(rx, start);
        text += QByteArray(rx + start + declared, int(qint64(got) - start - declared));
        const int period = text.indexOf("Sampling Period,");
        double interval = 0;
        // The label is 16 characters long, comma included, hence the offset. Without a usable
        // period the samples stay stored, but the channel does not count towards m_reading.
        if (period < 0 || !leadingNumber(text.mid(period + 16, 32), interval) || !plausibleInterval(interval)) {
            fail(QStringLiteral("CH%1: the block names no sampling period").arg(c + 1));
            continue;
        }
        m_interval = interval;
        m_rate = dsoToIntegerOr<qint64>(10.0 / interval, 0);
        const int address = text.indexOf("Trigger Address,");
        double where = 0;
        // In a record of 25000, address 12999 at 0.4 ns lies 500 samples after the centre, a
        // trigger position of 2e-7 s. Without an address the position keeps its former value.
        if (address >= 0 && leadingNumber(text.mid(address + 16, 32), where)) {
            // The address counts from the record's start; the centre sample
            // is half the record less one (12499 of 25000).
            m_trigger = (double(dsoSaturated<qint64>(where)) - double(m_record / 2 - 1)) * interval;
        }
        m_reading = true;
    }
    return true;
}

// ---- the answers GW Instek gives its own way ----------------------------------

qint64 GwDso::setSampleRate(qint64 rate)
{
    m_rate = rate;
    if (rate != 0)
        m_interval = 10.0 / double(rate);
    return rate;
}

bool GwDso::setTriggerPosition(double &value)
{
    m_trigger = value;
    return true;
}

char *GwDso::allocateSamples(int, int points)
{
    const int channels = channelCount();
    if (points < 1 || channels < 1 || points > kModels[m_model].maxPoints)
        return nullptr;
    // As in growBuffer, growing clears all channels. The returned pointer stays the driver's and
    // is void after the next growth.
    if (points > m_capacity) {
        m_samples.assign(size_t(points) * size_t(channels), 0);
        m_capacity = points;
    }
    m_record = points;
    return reinterpret_cast<char *>(m_samples.data());
}

const char *GwDso::channelSamples(int channel)
{
    return reinterpret_cast<const char *>(slot(channel));
}

bool GwDso::setPointCount(int points)
{
    // The record never outgrows the buffer the channels share.
    if (points < 0 || (!m_samples.empty() && points > m_capacity))
        return false;
    // The new count is also the new channel stride, so samples already stored are no longer found
    // at their channel's start.
    m_record = points;
    return true;
}

quint32 GwDso::channelMask(int channel)
{
    const int n = channelCount();
    if (channel == -1)
        return m_mask & ((1u << n) - 1u);
    if (channel < 0 || channel >= 32)
        return 0;
    return m_mask & (1u << channel);
}

bool GwDso::setChannelMask(quint32 mask)
{
    m_mask = mask;
    // From here on channelsToRead stops asking which channels are displayed.
    m_maskGiven = true;
    return true;
}

double GwDso::channelUserValue(int channel)
{
    if (inStore(channel))
        m_userValue[channel] = 0.0;
    return 0.0;
}

void GwDso::computeExtents()
{
    const qint64 n = pointCount(true);
    for (int c = 0; c < channelCount(); ++c) {
        const qint16 *p = slot(c);
        if (!p)
            break;
        const double offset = channelOffset(c), scale = channelScale(c);
        double hi = -std::numeric_limits<double>::infinity(), lo = std::numeric_limits<double>::infinity();
        for (qint64 i = 0; i < n; ++i) {
            // Each value is cut to whole microvolts before comparing. The infinities make the
            // first sample set both ends, and an empty record gives 0 instead of them.
            const double v = std::trunc(double(p[i]) * scale + offset);
            hi = std::max(hi, v);
            lo = std::min(lo, v);
        }
        channelMax[c] = n > 0 ? dsoSaturated<qint32>(hi) : 0;
        channelMin[c] = n > 0 ? dsoSaturated<qint32>(lo) : 0;
    }
}

} // namespace DsoStackV2

namespace dso::legacy::gwinstek {

void registerModule()
{
    // The factory makes a new driver with the default serial port maker at each call and keeps no
    // pointer to it; the number passed in is not used.
    DsoStackV2::registerDedicatedStackDso(DsoStackV2::BrandGwInstek, [](qint32) -> DsoStackV2::StackDso * { return new DsoStackV2::GwDso; });
}

} // namespace dso::legacy::gwinstek
