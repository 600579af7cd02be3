// The dedicated HAMEG and Rohde & Schwarz drivers: what they share, and the
// HAMEG dialogue.

#include "dso/legacy/rohdehameg/RohdeHamegDso.h"

#include "dso/DsoRecords.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace DsoStackV2 {

namespace {

// Runs the HAMEG dialogue and supplies the block transfer that the Rohde & Schwarz driver reuses.
// A read first fixes the trigger time, then passes callbacks to readDisplayedChannels, which scans
// every displayed channel's settings before it fetches the first sample block. All channels share
// m_buffer, channel c starting at c * m_record, so a change of m_record means moving samples
// already stored. m_mask names the displayed channels, and m_scale and m_offset turn their codes
// into levels. A failed step ends the sequence with false and leaves what was stored before it.
constexpr qint64 MHz = 1000000;

// name, bandwidth, max rate, max points, channels, family, then the table's
// constant words.
const DsoModelRecord kHamegDsoModels[] = {
    {"HMO3032", 300 * MHz, 2000000000, 8000000, 2, 0, 0, 1, 0, 0, 6},
    {"HMO3034", 300 * MHz, 2000000000, 4000000, 4, 0, 0, 1, 0, 0, 6},
    {"HMO3042", 400 * MHz, 2000000000, 8000000, 2, 0, 0, 1, 0, 0, 6},
    {"HMO3044", 400 * MHz, 2000000000, 4000000, 4, 0, 0, 1, 0, 0, 6},
    {"HMO3052", 500 * MHz, 2000000000, 8000000, 2, 0, 0, 1, 0, 0, 6},
    {"HMO3054", 500 * MHz, 2000000000, 4000000, 4, 0, 0, 1, 0, 0, 6},
    {"HMO2022", 200 * MHz, 2000000000, 1000000, 2, 0, 0, 1, 0, 0, 6},
    {"HMO2024", 200 * MHz, 2000000000, 1000000, 4, 0, 0, 1, 0, 0, 6},
    {"HMO1002", 50 * MHz, 512000000, 512000, 2, 1, 0, 1, 0, 0, 6},
    {"End", 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
};

} // namespace

const DsoModelRecord *hamegDsoModels()
{
    return kHamegDsoModels;
}

// ---------------------------------------------------------------------------
// The shared part.

RohdeHamegDso::RohdeHamegDso(const DsoModelRecord *models)
    : VisaStackDso({QStringList{QStringLiteral("VISA64.DLL")}, "*idn?\n", QStringLiteral("TCPIP::"), QStringLiteral("::INSTR"), 45000, models})
{
}

bool RohdeHamegDso::saneTime(double seconds)
{
    return std::isfinite(seconds) && std::fabs(seconds) <= 1000.0;
}

// The lower bound also shuts out zero and negative intervals, so the reciprocal taken in
// readSampleRate stays at or below 1e15 and fits a qint64.
bool RohdeHamegDso::saneInterval(double seconds)
{
    return std::isfinite(seconds) && seconds >= 1e-15 && seconds <= 1.0;
}

qint64 RohdeHamegDso::readSampleRate()
{
    // An interval of 2e-9 s gives 500000000 samples per second. Until an interval is known, m_rate
    // is the answer.
    return m_interval > 0 ? dsoToIntegerOr<qint64>(1.0 / m_interval, m_rate) : m_rate;
}

QByteArray RohdeHamegDso::couplingCommand(int channel, bool ac) const
{
    return stackCommand(ac ? ":CHANnel%d:COUPling ACLimit\n" : ":CHANnel%d:COUPling DCLimit\n", channel);
}

QByteArray RohdeHamegDso::bandwidthCommand(int channel, bool on) const
{
    return stackCommand(on ? ":CHANnel%d:BANDwidth B20\n" : ":CHANnel%d:BANDwidth FULL\n", channel);
}

// This is a template, not a finished command: setTriggerPosition puts the number in place of %s,
// so an override has to keep that placeholder.
QByteArray RohdeHamegDso::positionCommand() const
{
    return ":TIMebase:HORizontal:POSition %s\n";
}

bool RohdeHamegDso::setTriggerPosition(double &value)
{
    char number[40];
    // Four significant digits go out: a sum of 0.00123456 is sent as 0.001235.
    std::snprintf(number, sizeof number, "%.4g", m_correction + value);
    if (!write(QByteArray(positionCommand()).replace("%s", number)))
        return false;
    // Stored only after the write succeeded, so a failure keeps the old position. The value kept
    // is the caller's, not the rounded one that was sent.
    m_trigger = value;
    return true;
}

int RohdeHamegDso::extentValue(int channel, int level)
{
    // m_offset is a code, not a voltage, so it is subtracted before scaling: level 60 with zero
    // code 10 and scale 4000 gives 200000.
    return dsoSaturated<int>((double(level) - m_offset[channel]) * m_scale[channel]);
}

bool RohdeHamegDso::queryText(const QByteArray &text, QByteArray &answer, int size)
{
    if (!query(text, size, answer))
        return false;
    // The answer up to its line end.
    int end = 0;
    // The cast matters where char is signed: a byte of 0x80 or more would compare as negative and
    // cut the answer short.
    while (end < answer.size() && quint8(answer.at(end)) >= 0x20)
        ++end;
    answer = answer.left(end).trimmed();
    return true;
}

bool RohdeHamegDso::conditionRegister(int &value)
{
    QByteArray a;
    if (!queryText(":STATus:OPERation:EVENt?\n", a, 32))
        return false;
    double v = 0;
    if (!queryNumber(":STATus:OPERation:CONDition?\n", v, 32))
        return false;
    // Reached only when both queries succeeded; on failure the caller's value is untouched.
    value = dsoSaturated<int>(v);
    return true;
}

bool RohdeHamegDso::readHeader(int channel, qint64 &points, int &valuesPerSample)
{
    QByteArray a;
    if (!queryText(stackCommand(":CHANnel%d:DATA:HEADer?\n", channel), a))
        return false;
    // The third field is the record length and the fourth the values per sample:
    // "-1e-3,1e-3,10000,1" gives 10000 and 1.
    const QList<QByteArray> f = a.split(',');
    // A record longer than the model keeps is no record of it.
    const DsoModelRecord *m = model();
    const double most = m ? double(m->maxPoints) : 0.0;
    bool ok = false;
    const double n = f.size() > 2 ? f.at(2).trimmed().toDouble(&ok) : -1;
    // A missing, malformed or too large count becomes -1 while the method still returns true. True
    // only means that an answer came; readDisplayedChannels refuses the record later.
    points = ok && n >= 0 && n <= most ? qint64(n) : -1;
    const double v = f.size() > 3 ? f.at(3).trimmed().toDouble(&ok) : -1;
    valuesPerSample = ok && v >= 0 && v <= 2 ? int(v) : -1;
    return true;
}

void RohdeHamegDso::ensureBuffer(qint64 points, int valuesPerSample)
{
    // The capacity counts points per channel, not bytes, and the buffer never shrinks here.
    if (points <= m_capacity)
        return;
    const qint64 channels = qMax(channelCount(), 1);
    // Four channels of 1000 points at one value each take 4016 bytes. Assigning also zeroes the
    // whole buffer, so this must run before the first block is stored.
    m_buffer.assign(size_t(channels * points * qMax(valuesPerSample, 1) + 16), 0);
    m_capacity = points;
}

void RohdeHamegDso::clearHiddenChannels()
{
    // A channel that is not displayed keeps no samples of an earlier read.
    const int channels = qMin(channelCount(), kStackDsoChannels);
    for (int c = 0; c < channels; ++c) {
        if (m_mask & (1u << c))
            continue;
        // The area is cleared only if it lies wholly inside the buffer; scale and zero code are
        // reset in either case.
        const size_t at = size_t(c) * size_t(m_record);
        if (m_record > 0 && at + size_t(m_record) <= m_buffer.size())
            std::memset(m_buffer.data() + at, 0, size_t(m_record));
        m_scale[c] = 0;
        m_offset[c] = 0;
    }
}

bool RohdeHamegDso::readChannelBlock(int index, quint32 readSoFar, double *grown)
{
    if (grown)
        *grown = 1.0;
    const qint64 n = readBlockHeader();
    const DsoModelRecord *m = model();
    // The announced length is checked before it can size the buffer or the read.
    if (n < 0 || !m || n > qMax<qint64>(m->maxPoints, m_record))
        return false;
    if (n > m_record) {
        // A longer record than announced: every channel's area grows, the
        // channels already read move to their new places.
        const qint64 old = m_record;
        const qint64 channels = qMax(channelCount(), 1);
        const size_t need = size_t(channels * n + 16);
        if (m_buffer.size() < need)
            m_buffer.resize(need, 0);
        // The highest channel moves first because old and new areas overlap. Growing from 1000 to
        // 1200, channel 2 goes from 2000 to 2400 before channel 1 is written to 1200..2199; upward
        // order would overwrite the start of channel 2.
        for (int k = int(channels) - 1; k >= 0 && old > 0; --k) {
            char *base = m_buffer.data();
            if (readSoFar & (1u << k)) {
                std::memmove(base + size_t(k) * size_t(n), base + size_t(k) * size_t(old), size_t(old));
                std::memset(base + size_t(k) * size_t(n) + size_t(old), 0, size_t(n - old));
            }
        }
        if (grown && old > 0)
            *grown = double(n) / double(old);
        m_record = n;
        m_capacity = qMax(m_capacity, n);
    }
    // Computed after the growth step, since a resize may move the buffer and m_record sets the
    // channel's start.
    char *p = m_buffer.data() + size_t(index) * size_t(m_record);
    const qint64 got = readInto(p, n, 50000);
    if (m_status < 0 || got < n)
        return false;
    // Fills up a block shorter than the record, so no samples of an earlier read remain behind it.
    if (n < m_record)
        std::memset(p + n, 0, size_t(m_record - n));
    // The line end after the block.
    if (m_status == kViSuccessMaxCnt) {
        // This status means the read stopped at the requested count with the message not yet
        // ended. The rest is fetched here, or it would be taken for the next query's answer.
        QByteArray tail;
        if (!read(64, tail))
            return false;
    }
    return true;
}

bool RohdeHamegDso::readDisplayedChannels(const ChannelScan &scan, const BlockStep &beforeBlock, const BlockDone &afterBlock)
{
    const DsoModelRecord *m = model();
    QByteArray a;
    if (!m || !queryText(":TIMebase:RANGe?\n", a))
        return false;
    m_mask = 0;
    qint64 record = -1;
    int valuesPerSample = -1;
    for (int n = 1; n <= m->channels && n <= kStackDsoChannels; ++n) {
        if (!queryText(stackCommand(":CHANnel%d:STATe?\n", n), a))
            return false;
        if (a.startsWith('0'))
            continue;
        // Channel 3 sets bit 2, value 4. Each scan writes the same record variable, so the last
        // displayed channel's header decides the length.
        m_mask |= 1u << (n - 1);
        if (!scan(n, record, valuesPerSample))
            return false;
    }
    // With no channel displayed the read succeeds without asking for any block.
    if (!m_mask) {
        clearHiddenChannels();
        return true;
    }
    if (record < 1)
        return false;
    ensureBuffer(record, valuesPerSample);
    m_record = record;

    quint32 done = 0;
    for (int c = 0; c < m->channels && c < kStackDsoChannels; ++c) {
        if (!(m_mask & (1u << c)))
            continue;
        double grown = 1.0;
        if (!beforeBlock(c + 1) || !write(stackCommand(":CHANnel%d:DATA?\n", c + 1)) || !readChannelBlock(c, done, &grown))
            return false;
        // Marked only after the block is stored: a later, longer block moves just the channels in
        // this mask.
        done |= 1u << c;
        afterBlock(c, grown);
    }
    // Runs after the blocks because a longer one may have changed m_record, and with it the place
    // of every area.
    clearHiddenChannels();
    return m_status >= 0;
}

// ---------------------------------------------------------------------------
// HAMEG.

HamegDso::HamegDso() : RohdeHamegDso(kHamegDsoModels)
{
}

HamegDso::~HamegDso() = default;

int HamegDso::pollStatus()
{
    int v = 0;
    if (!conditionRegister(v))
        return 0;
    if (family() == 0)
        return (v & 8) || v == 0 ? StackStatusArmed : 0;
    return v == 0 ? StackStatusArmed : 0;
}

bool HamegDso::isCaptureDone()
{
    double v = 0;
    if (!queryNumber(":STATus:OPERation:CONDition?\n", v, 32))
        return false;
    return (dsoSaturated<int>(v) & 8) == 0;
}

// The single acquisition is started last, after the whole trigger set-up. The first failed write
// ends the sequence, with the commands before it already sent.
bool HamegDso::armForStack(StackTriggerRequest *)
{
    static const char *const commands[] = {
        ":TRIGger:A:TYPE EDGE\n",         ":TRIGger:A:SOURce EXTernanalog\n", ":TRIGger:EXTern:COUPling DC\n",
        ":TRIGger:A:EDGE:SLOPe POSitive\n", ":TRIGger:A:LEVel 5, 1.4\n",      ":TRIGger:A:MODE NORMal\n",
        ":SINGle\n",
    };
    for (const char *c : commands)
        if (!write(c))
            return false;
    return true;
}

bool HamegDso::readWaveforms()
{
    m_reading = true;
    const DsoModelRecord *m = model();
    if (!m)
        return false;
    double pos = 0;
    if (!queryNumber(":TIMebase:POSition?\n", pos) || !saneTime(pos))
        return false;
    m_trigger = -pos - m_correction;
    QByteArray a;
    if (!queryText(":TIMebase:ZOOM:STATe?\n", a))
        return false;
    const bool zoom = a.startsWith('1');

    const auto scan = [&](int n, qint64 &record, int &valuesPerSample) {
        const int c = n - 1;
        double xinc = 0, xorg = 0, yinc = 0, yorg = 0, yres = 0;
        // The maximum record is selected before the queries, so that the increments and the header
        // describe the data fetched later.
        if (!write(stackCommand(":CHANnel%d:DATA:POINts MAXimum\n", n)) || !queryNumber(stackCommand(":CHANnel%d:DATA:XINCrement?\n", n), xinc)
            || !queryNumber(stackCommand(":CHANnel%d:DATA:XORigin?\n", n), xorg)
            || !queryNumber(stackCommand(":CHANnel%d:DATA:YINCrement?\n", n), yinc)
            || !queryNumber(stackCommand(":CHANnel%d:DATA:YORigin?\n", n), yorg)
            || !queryNumber(stackCommand(":CHANnel%d:DATA:YRESolution?\n", n), yres) || !readHeader(n, record, valuesPerSample))
            return false;
        m_xIncrement[c] = xinc;
        m_xOrigin[c] = xorg;
        m_yResolution[c] = yres;
        if (saneInterval(xinc))
            m_interval = xinc;
        // Volts per code become microvolts: 0.01 V gives 10000. With an origin of -0.5 V the zero
        // code below comes to 50.
        m_scale[c] = yinc * 1000000.0;
        // YORigin is the voltage of the block's middle code: the samples
        // stay as sent and the channel's zero code carries the origin.
        m_offset[c] = yinc != 0 ? -yorg / yinc : 0.0;
        return true;
    };
    return readDisplayedChannels(
        scan, [&](int) { return write(":FORMat UINTeger, 8\n"); },
        [&](int, double grown) {
            // A longer zoomed block holds more samples of the same time span: 1 ns with a record
            // four times as long becomes 0.25 ns.
            if (zoom && grown > 1.0)
                m_interval /= grown;
        });
}

} // namespace DsoStackV2
