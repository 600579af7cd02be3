// The dedicated LeCroy driver.

#include "dso/legacy/lecroy/LeCroyDso2.h"
#include "dso/legacy/DedicatedDso.h"

#include "dso/DsoRecords.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace DsoStackV2 {

namespace {

// name, bandwidth, max rate, max points, channels, family (unused), then the
// table's constant words.
const DsoModelRecord kLeCroyDsoModels[] = {
    {"WR44XI", 400000000, 5000000000, 10000000, 4, 0, 0, 1, 0, 0, 5},
    {"WR64XI", 600000000, 5000000000, 10000000, 4, 0, 0, 1, 0, 0, 5},
    {"WR62XI", 600000000, 5000000000, 10000000, 2, 0, 0, 1, 0, 0, 5},
    {"WR104XI", 1000000000, 5000000000, 10000000, 4, 0, 0, 1, 0, 0, 5},
    {"WR204XI", 2000000000, 5000000000, 10000000, 4, 0, 0, 1, 0, 0, 5},
    {"WR44MXI", 400000000, 10000000000, 12500000, 4, 0, 0, 1, 0, 0, 5},
    {"WR64MXI", 600000000, 10000000000, 12500000, 4, 0, 0, 1, 0, 0, 5},
    {"WR104MXI", 1000000000, 10000000000, 12500000, 4, 0, 0, 1, 0, 0, 5},
    {"WR204MXI", 2000000000, 10000000000, 12500000, 4, 0, 0, 1, 0, 0, 5},
    {"WR104XI-A", 1000000000, 5000000000, 12500000, 4, 0, 0, 1, 0, 0, 5},
    {"WR204MXI-A", 2000000000, 5000000000, 12500000, 4, 0, 0, 1, 0, 0, 5},
    {"WR204XI-A", 2000000000, 5000000000, 12500000, 4, 0, 0, 1, 0, 0, 5},
    {"WR104MXI-A", 1000000000, 5000000000, 12500000, 4, 0, 0, 1, 0, 0, 5},
    {"WR64MXI-A", 600000000, 5000000000, 12500000, 4, 0, 0, 1, 0, 0, 5},
    {"WR64XI-A", 600000000, 5000000000, 12500000, 4, 0, 0, 1, 0, 0, 5},
    {"WR62XI-A", 600000000, 5000000000, 12500000, 4, 0, 0, 1, 0, 0, 5},
    {"WR44MXI-A", 400000000, 5000000000, 12500000, 4, 0, 0, 1, 0, 0, 5},
    {"WR44XI-A", 400000000, 5000000000, 12500000, 4, 0, 0, 1, 0, 0, 5},
    {"WR6030A", 350000000, 2500000000, 4000000, 4, 0, 0, 1, 0, 0, 5},
    {"WR6050A", 500000000, 5000000000, 4000000, 4, 0, 0, 1, 0, 0, 5},
    {"WR6051A", 500000000, 5000000000, 4000000, 2, 0, 0, 1, 0, 0, 5},
    {"WR6100A", 1000000000, 5000000000, 4000000, 4, 0, 0, 1, 0, 0, 5},
    {"WR6200A", 2000000000, 5000000000, 4000000, 4, 0, 0, 1, 0, 0, 5},
    {"WR604ZI", 400000000, 10000000000, 16000000, 4, 0, 0, 1, 0, 0, 5},
    {"WR606ZI", 600000000, 10000000000, 16000000, 4, 0, 0, 1, 0, 0, 5},
    {"WR610ZI", 1000000000, 10000000000, 16000000, 4, 0, 0, 1, 0, 0, 5},
    {"WR620ZI", 2000000000, 10000000000, 16000000, 4, 0, 0, 1, 0, 0, 5},
    {"WR625ZI", 2500000000, 20000000000, 16000000, 4, 0, 0, 1, 0, 0, 5},
    {"WR640ZI", 4000000000, 20000000000, 16000000, 4, 0, 0, 1, 0, 0, 5},
    {"WAVERUNNER9404", 4000000000, 20000000000, 16000000, 4, 0, 0, 1, 0, 0, 5},
    {"WRHRO64ZI", 400000000, 2000000000, 16000000, 4, 0, 0, 1, 0, 0, 5},
    {"WRHRO66ZI", 600000000, 2000000000, 16000000, 4, 0, 0, 1, 0, 0, 5},
    {"WS24MXS-B", 200000000, 2500000000, 12500000, 4, 0, 0, 1, 0, 0, 5},
    {"WS42MXS-B", 400000000, 5000000000, 12500000, 2, 0, 0, 1, 0, 0, 5},
    {"WS44MXS-B", 400000000, 5000000000, 12500000, 4, 0, 0, 1, 0, 0, 5},
    {"WS62MXS-B", 600000000, 5000000000, 12500000, 2, 0, 0, 1, 0, 0, 5},
    {"WS64MXS-B", 600000000, 5000000000, 12500000, 4, 0, 0, 1, 0, 0, 5},
    {"WS104MXS-B", 1000000000, 5000000000, 12500000, 4, 0, 0, 1, 0, 0, 5},
    {"WS24XS", 200000000, 2500000000, 2500000, 4, 0, 0, 1, 0, 0, 5},
    {"WS44XS", 400000000, 2500000000, 2500000, 4, 0, 0, 1, 0, 0, 5},
    {"WS42XS", 400000000, 2500000000, 2500000, 2, 0, 0, 1, 0, 0, 5},
    {"WS64XS", 600000000, 2500000000, 2500000, 4, 0, 0, 1, 0, 0, 5},
    {"WS62XS", 600000000, 2500000000, 2500000, 2, 0, 0, 1, 0, 0, 5},
    {"WS104XS", 1000000000, 2500000000, 2500000, 4, 0, 0, 1, 0, 0, 5},
    {"WS24XS-A", 200000000, 2500000000, 5000000, 4, 0, 0, 1, 0, 0, 5},
    {"WS44XS-A", 400000000, 2500000000, 5000000, 4, 0, 0, 1, 0, 0, 5},
    {"WS42XS-A", 400000000, 2500000000, 5000000, 2, 0, 0, 1, 0, 0, 5},
    {"WS64XS-A", 600000000, 2500000000, 5000000, 4, 0, 0, 1, 0, 0, 5},
    {"WS62XS-A", 600000000, 2500000000, 5000000, 2, 0, 0, 1, 0, 0, 5},
    {"WS104XS-A", 1000000000, 2500000000, 5000000, 4, 0, 0, 1, 0, 0, 5},
    {"WS24MX-A", 200000000, 2500000000, 10000000, 4, 0, 0, 1, 0, 0, 5},
    {"WS44MX-A", 400000000, 2500000000, 10000000, 4, 0, 0, 1, 0, 0, 5},
    {"WS42MX-A", 400000000, 2500000000, 10000000, 2, 0, 0, 1, 0, 0, 5},
    {"WS64MX-A", 600000000, 2500000000, 10000000, 4, 0, 0, 1, 0, 0, 5},
    {"WS62MX-A", 600000000, 2500000000, 10000000, 2, 0, 0, 1, 0, 0, 5},
    {"WS104MX-A", 1000000000, 5000000000, 10000000, 4, 0, 0, 1, 0, 0, 5},
    {"WS422", 200000000, 1000000000, 1000000, 2, 0, 0, 1, 0, 0, 5},
    {"WS432", 350000000, 1000000000, 1000000, 2, 0, 0, 1, 0, 0, 5},
    {"WS452", 500000000, 1000000000, 1000000, 2, 0, 0, 1, 0, 0, 5},
    {"WS424", 200000000, 1000000000, 1000000, 4, 0, 0, 1, 0, 0, 5},
    {"WS434", 350000000, 1000000000, 1000000, 4, 0, 0, 1, 0, 0, 5},
    {"WS454", 500000000, 1000000000, 1000000, 4, 0, 0, 1, 0, 0, 5},
    {"MSO44MXS-B", 400000000, 5000000000, 12500000, 4, 0, 0, 1, 0, 0, 5},
    {"MSO64MXS-B", 600000000, 5000000000, 12500000, 4, 0, 0, 1, 0, 0, 5},
    {"MSO104MXS-B", 1000000000, 5000000000, 12500000, 4, 0, 0, 1, 0, 0, 5},
    {"SDA804ZI-A", 4000000000, 40000000000, 32000000, 4, 0, 0, 1, 0, 0, 5},
    {"SDA806ZI-A", 6000000000, 40000000000, 32000000, 4, 0, 0, 1, 0, 0, 5},
    {"SDA808ZI-A", 8000000000, 40000000000, 32000000, 4, 0, 0, 1, 0, 0, 5},
    {"SDA813ZI-A", 13000000000, 40000000000, 32000000, 4, 0, 0, 1, 0, 0, 5},
    {"SDA816ZI-A", 16000000000, 40000000000, 32000000, 4, 0, 0, 1, 0, 0, 5},
    {"SDA820ZI-A", 20000000000, 40000000000, 32000000, 4, 0, 0, 1, 0, 0, 5},
    {"SDA825ZI-A", 25000000000, 40000000000, 64000000, 4, 0, 0, 1, 0, 0, 5},
    {"SDA830ZI-A", 30000000000, 40000000000, 64000000, 4, 0, 0, 1, 0, 0, 5},
    {"SDA845ZI-A", 45000000000, 40000000000, 96000000, 4, 0, 0, 1, 0, 0, 5},
    {"DDA808ZI-A", 8000000000, 40000000000, 32000000, 4, 0, 0, 1, 0, 0, 5},
    {"DDA820ZI-A", 20000000000, 40000000000, 32000000, 4, 0, 0, 1, 0, 0, 5},
    {"DDA830ZI-A", 30000000000, 40000000000, 64000000, 4, 0, 0, 1, 0, 0, 5},
    {"WP940", 4000000000, 4000000000, 250000, 4, 0, 0, 1, 0, 0, 5},
    {"WP950", 1000000000, 4000000000, 250000, 4, 0, 0, 1, 0, 0, 5},
    {"WP954", 1000000000, 4000000000, 250000, 4, 0, 0, 1, 0, 0, 5},
    {"WP960", 2000000000, 4000000000, 250000, 4, 0, 0, 1, 0, 0, 5},
    {"HDO4022", 200000000, 2500000000, 12500000, 2, 0, 0, 1, 0, 0, 5},
    {"HDO4024", 200000000, 2500000000, 12500000, 4, 0, 0, 1, 0, 0, 5},
    {"HDO4032", 350000000, 2500000000, 12500000, 2, 0, 0, 1, 0, 0, 5},
    {"HDO4034", 350000000, 2500000000, 12500000, 4, 0, 0, 1, 0, 0, 5},
    {"HDO4054", 500000000, 2500000000, 12500000, 4, 0, 0, 1, 0, 0, 5},
    {"HDO4104", 1000000000, 2500000000, 12500000, 4, 0, 0, 1, 0, 0, 5},
    {"HDO4022-MS", 200000000, 2500000000, 12500000, 2, 0, 0, 1, 0, 0, 5},
    {"HDO4024-MS", 200000000, 2500000000, 12500000, 4, 0, 0, 1, 0, 0, 5},
    {"HDO4032-MS", 350000000, 2500000000, 12500000, 2, 0, 0, 1, 0, 0, 5},
    {"HDO4034-MS", 350000000, 2500000000, 12500000, 4, 0, 0, 1, 0, 0, 5},
    {"HDO4054-MS", 500000000, 2500000000, 12500000, 4, 0, 0, 1, 0, 0, 5},
    {"HDO4104-MS", 1000000000, 2500000000, 12500000, 4, 0, 0, 1, 0, 0, 5},
    {"HDO6034", 350000000, 2500000000, 50000000, 4, 0, 0, 1, 0, 0, 5},
    {"HDO6054", 500000000, 2500000000, 50000000, 4, 0, 0, 1, 0, 0, 5},
    {"HDO6104", 1000000000, 2500000000, 50000000, 4, 0, 0, 1, 0, 0, 5},
    {"HDO6034-MS", 350000000, 2500000000, 50000000, 4, 0, 0, 1, 0, 0, 5},
    {"HDO6054-MS", 500000000, 2500000000, 50000000, 4, 0, 0, 1, 0, 0, 5},
    {"HDO6104-MS", 1000000000, 2500000000, 50000000, 4, 0, 0, 1, 0, 0, 5},
    {"WP254HD", 2500000000, 20000000000, 100000000, 4, 0, 0, 1, 0, 0, 5},
    {"WP404HD", 4000000000, 20000000000, 100000000, 4, 0, 0, 1, 0, 0, 5},
    {"WP604HD", 6000000000, 20000000000, 100000000, 4, 0, 0, 1, 0, 0, 5},
    {"WP804HD", 8000000000, 20000000000, 100000000, 4, 0, 0, 1, 0, 0, 5},
    {"WP254HD-MS", 2500000000, 20000000000, 100000000, 4, 0, 0, 1, 0, 0, 5},
    {"WP404HD-MS", 4000000000, 20000000000, 100000000, 4, 0, 0, 1, 0, 0, 5},
    {"WP604HD-MS", 6000000000, 20000000000, 100000000, 4, 0, 0, 1, 0, 0, 5},
    {"WP804HD-MS", 8000000000, 20000000000, 100000000, 4, 0, 0, 1, 0, 0, 5},
    {"End", 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
};

// An integer of an answer, held to 0 .. most.
qint64 wholeNumber(double value, qint64 most)
{
    // A zero or negative value becomes 0, which both users of a point count take as unusable. The
    // ceiling of 2^40 they pass keeps the product in pollWaitSeconds() inside 64 bits.
    return value <= 0 ? 0 : qMin(dsoSaturated<qint64>(value), most);
}

} // namespace

// The table carries no length: a walk over it has to stop at the row named "End".
const DsoModelRecord *lecroyDsoModels()
{
    return kLeCroyDsoModels;
}

// The prefix and suffix are the two ends of a VISA TCP/IP resource name, with the host between
// them. The model table is static, so it outlives the drivers that point to it.
LeCroyDso2::LeCroyDso2()
    : VisaStackDso({QStringList{QStringLiteral("VISA64.DLL")}, "*idn?\n", QStringLiteral("TCPIP0::"), QStringLiteral("::inst0::INSTR"), 10000,
                    kLeCroyDsoModels})
{
}

LeCroyDso2::~LeCroyDso2() = default;

bool LeCroyDso2::matchModel(const QByteArray &answer)
{
    return matchModelIn(answer, false);
}

// The channel goes into the command unchanged, so it counts from 1 here, unlike the index of
// queryTrace(). A1M and D1M are AC and DC coupling at 1 megohm.
QByteArray LeCroyDso2::couplingCommand(int channel, bool ac) const
{
    return stackCommand(ac ? "C%d:COUPLING A1M" : "C%d:COUPLING D1M", channel);
}

QByteArray LeCroyDso2::bandwidthCommand(int channel, bool on) const
{
    return stackCommand(on ? "BANDWIDTH_LIMIT C%d,ON" : "BANDWIDTH_LIMIT C%d,OFF", channel);
}

int LeCroyDso2::sampleType()
{
    return 1;
}

// Works with what readWaveforms() took from the descriptor, the channel counted from 0. A gain of
// 0.002 V and an offset of 0.1 V make m_scale 2000 and m_offset 50, so level 100 gives (100 - 50)
// x 2000 = 100000 microvolts. A channel that was off has scale 0 and gives 0.
int LeCroyDso2::extentValue(int channel, int level)
{
    return dsoSaturated<int>((double(level) - m_offset[channel]) * m_scale[channel]);
}

// Everything ahead of the first digit is skipped, a minus sign included: "INR 8193" gives 8193. A
// header that itself holds a digit would be taken for the number.
qint64 LeCroyDso2::leadingNumber(const QByteArray &text)
{
    int i = 0;
    while (i < text.size() && (text.at(i) < '0' || text.at(i) > '9'))
        ++i;
    qint64 v = 0;
    for (; i < text.size() && text.at(i) >= '0' && text.at(i) <= '9'; ++i) {
        // Stops before the next digit could overflow, so an overlong number comes back as its
        // leading digits, not as the maximum.
        if (v > (std::numeric_limits<qint64>::max() - 9) / 10)
            break;
        v = v * 10 + (text.at(i) - '0');
    }
    return v;
}

// A missing key, a missing colon and an unreadable number all give 0.0. The caller can't tell
// these from a real zero and has to test the value where zero would do harm, as readWaveforms()
// does for the gain and the interval.
double LeCroyDso2::descriptorValue(const QByteArray &descriptor, const char *key)
{
    const QByteArray k(key);
    int from = 0;
    for (;;) {
        const int at = descriptor.indexOf(k, from);
        if (at < 0)
            return 0.0;
        // One byte on, so that a match rejected below is not found again.
        from = at + 1;
        // The key itself, not the tail of a longer one.
        const char before = at > 0 ? descriptor.at(at - 1) : ' ';
        const int end = at + k.size();
        const char after = end < descriptor.size() ? descriptor.at(end) : ' ';
        // Upper-case letters and the underscore count as parts of a name: a search for "GAIN"
        // passes over "VERTICAL_GAIN". Digits and lower-case letters next to the key do not reject
        // it.
        if ((before >= 'A' && before <= 'Z') || before == '_' || (after >= 'A' && after <= 'Z') || after == '_')
            continue;
        const int colon = descriptor.indexOf(':', end);
        if (colon < 0)
            return 0.0;
        int e = colon + 1;
        while (e < descriptor.size() && (descriptor.at(e) == ' ' || descriptor.at(e) == '\t'))
            ++e;
        int stop = e;
        while (stop < descriptor.size() && std::strchr("+-.0123456789eE", descriptor.at(stop)))
            ++stop;
        bool ok = false;
        const double v = descriptor.mid(e, stop - e).toDouble(&ok);
        return ok ? v : 0.0;
    }
}

int LeCroyDso2::pollWaitSeconds(int channels, qint64 pointsPerScreen, qint64 maxSampleRate)
{
    if (channels <= 0 || pointsPerScreen <= 0 || maxSampleRate <= 0)
        return 2;
    // 4 channels of 10,000,000,000 points at 5,000,000,000 per second give 8 s; 4 of 10,000,000
    // divide to 0 and give 2. The ceiling of 3600 keeps the caller's conversion to milliseconds
    // inside an int.
    const qint64 w = qint64(channels) * pointsPerScreen / maxSampleRate;
    return w <= 0 ? 2 : int(qMin<qint64>(w, 3600));
}

// This only ever sets a bit. The caller has to clear m_mask before a round over the channels, or a
// trace switched off since then stays marked. The answer must be exactly "ON" once trimmed, so it
// relies on the CHDR OFF sent by armForStack() and readWaveforms(), which keeps the command's name
// out of answers.
bool LeCroyDso2::queryTrace(int index)
{
    QByteArray a;
    if (!queryText(stackCommand("C%d:TRACE?", index + 1), a, 32))
        return false;
    if (a.trimmed() == "ON")
        m_mask |= 1u << index;
    return true;
}

// The channel counts from 1 here, while queryTrace() and readTraceBlock() take an index from 0 and
// add 1 themselves.
bool LeCroyDso2::descriptor(int channel, QByteArray &answer)
{
    return queryText(stackCommand("C%d:INSPECT? \"WAVEDESC\"", channel), answer, 8192);
}

bool LeCroyDso2::setTriggerPosition(double &value)
{
    char number[40];
    // Four significant digits go out: a sum of 12.3456 becomes "TRIG_DELAY 12.35PCT". The
    // correction is part of what is sent, but m_trigger keeps the caller's value without it, and
    // only once the write succeeded.
    std::snprintf(number, sizeof number, "%.4g", m_correction + value);
    if (!write(QByteArray("TRIG_DELAY ") + QString::fromLatin1(number).toLocal8Bit() + "PCT"))
        return false;
    m_trigger = value;
    return true;
}

bool LeCroyDso2::stop()
{
    return write("STOP");
}

bool LeCroyDso2::armForStack(StackTriggerRequest *)
{
    m_doneSeen = false;
    m_misses = 0;
    // The order matters: the acquisition is stopped before the trigger changes, EX10 is selected
    // before its slope, coupling and level are set, and SINGLE comes last because it starts the
    // wait for a trigger. A failed write ends the list there, with the earlier commands still in
    // effect.
    static const char *const commands[] = {
        "CHDR OFF",           "STOP", "TRIG_SELECT EDGE,SR,EX10,HT,OFF", "EX10:TRIG_SLOPE POS", "EX10:TRIG_COUPLING DC",
        "EX10:TRIG_LEVEL 1.4V", "TRIG_MODE NORM", "TRIG_MODE SINGLE",
    };
    for (const char *c : commands)
        if (!write(c))
            return false;
    return true;
}

bool LeCroyDso2::checkIdentity()
{
    // The identity query of a standing connection is the upper-case one,
    // without a line end.
    QByteArray a;
    if (!m_session || !query("*IDN?", 4096, a))
        return false;
    return matchModel(a);
}

bool LeCroyDso2::isCaptureDone()
{
    // Complete only when the instrument's INR says a new acquisition is
    // there (bit 0).
    QByteArray a;
    if (!queryText("INR?", a, 512))
        return false;
    // 8193 has bit 0 set and counts as done, 8192 does not. An answer without a digit reads as 0,
    // so not done.
    if (!(leadingNumber(a) & 1))
        return false;
    ++m_misses;
    // From here on pollStatus() answers 0 whatever the register says, until armForStack() or a
    // complete readWaveforms() clears the flag.
    m_doneSeen = true;
    return true;
}

// The register is read first and the channels are asked afterwards, so the value judged at the end
// dates from before the wait. A failed query, a wait cut short and an instrument that is not armed
// all come back as 0.
int LeCroyDso2::pollStatus()
{
    QByteArray a;
    if (!queryText("INR?", a, 512))
        return 0;
    const qint64 v = leadingNumber(a);
    const DsoModelRecord *m = model();
    if (!m)
        return 0;
    // The round rebuilds the mask of enabled traces as a side effect. Of the point counts, the
    // last channel's is the one the wait is worked out from.
    m_mask = 0;
    qint64 points = 0;
    for (int i = 0; i < m->channels && i < kStackDsoChannels; ++i) {
        QByteArray d;
        if (!queryTrace(i) || !descriptor(i + 1, d))
            return 0;
        points = wholeNumber(descriptorValue(d, "PNTS_PER_SCREEN"), qint64(1) << 40);
    }
    if (!waitMs(pollWaitSeconds(m->channels, points, m->maxSampleRate) * 1000))
        return 0;
    if (m_doneSeen || m_misses >= 2)
        return 0;
    if (v & 0x2000)
        return StackStatusArmed;
    // Only a poll without the armed bit counts as a miss here. Once the count is 2, the armed bit
    // is no longer reported until the counter is cleared.
    ++m_misses;
    return 0;
}

// The samples go to index x m_record in the buffer, so the record length and the buffer size must
// be settled before the call: with 1000 points, index 2 starts at byte 2000.
bool LeCroyDso2::readTraceBlock(int index)
{
    if (!write(stackCommand("C%d:WF? DAT1", index + 1)))
        return false;
    // The answer's head ("DAT1," and "#9" with nine digits of count) up to
    // the block's count.
    char c = 0;
    int skipped = 0;
    do {
        // At most 64 characters, the '#' included, are taken here, so an answer without a block
        // fails instead of being read on and on.
        if (readInto(&c, 1, 1) != 1 || ++skipped > 64)
            return false;
    } while (c != '#');
    if (readInto(&c, 1, 1) != 1 || c < '1' || c > '9')
        return false;
    const int digits = c - '0';
    char text[10] = {};
    if (readInto(text, digits, digits) != digits)
        return false;
    qint64 n = 0;
    for (int i = 0; i < digits; ++i) {
        if (text[i] < '0' || text[i] > '9')
            return false;
        n = n * 10 + (text[i] - '0');
    }
    char *p = m_buffer.data() + size_t(index) * size_t(m_record);
    // A block longer than the record is cut to m_record. A shorter one is filled up with zero
    // bytes, which the shift at the end turns into 128, the middle of the range.
    const qint64 keep = qMin(n, m_record);
    const qint64 got = keep > 0 ? readInto(p, keep, 1000) : 0;
    if (m_status < 0 || got < keep)
        return false;
    if (keep < m_record)
        std::memset(p + keep, 0, size_t(m_record - keep));
    // What the record does not hold, and the line end, up to the end of
    // the answer.
    std::vector<char> rest(4096);
    qint64 left = n - keep;
    // kViSuccessMaxCnt is VISA's sign that a read stopped at its byte count, not at the end of the
    // message. With 1002 bytes declared and a record of 1000, the 2 left over are read at once;
    // then the line end is taken byte by byte while left runs below 0. The limit of -64 ends the
    // loop if the message does not.
    while (m_status == kViSuccessMaxCnt && left > -64) {
        const int ask = int(qBound<qint64>(1, left, qint64(rest.size())));
        const qint64 r = readInto(rest.data(), ask, ask);
        if (m_status < 0)
            return false;
        if (r <= 0)
            break;
        left -= r;
    }
    // The samples arrive as signed bytes. Adding 128 makes them unsigned codes: -128 becomes 0, 0
    // becomes 128 and 127 becomes 255.
    for (qint64 i = 0; i < m_record; ++i)
        p[i] = char(quint8(p[i]) + 128);
    return true;
}

// Goes over the channels twice: the first round finds the record length, which fixes the buffer's
// size and row spacing, and the second fetches scaling and samples. A failing step returns at
// once, with the members set so far left as they are and m_reading not set.
bool LeCroyDso2::readWaveforms()
{
    const DsoModelRecord *m = model();
    if (!m)
        return false;
    const int channels = qMin(m->channels, kStackDsoChannels);
    m_interval = 1e-9;
    m_mask = 0;
    m_rate = 10000000000LL;
    if (!write("CHDR OFF"))
        return false;
    m_record = 0;
    for (int i = 0; i < channels; ++i) {
        QByteArray d;
        if (!queryTrace(i) || !descriptor(i + 1, d))
            return false;
        const qint64 p = wholeNumber(descriptorValue(d, "PNTS_PER_SCREEN"), qint64(1) << 40);
        // The first channel with a count from 1 to the model's maxPoints decides the record length
        // for all of them.
        if (m_record < 1 && p >= 1 && p <= m->maxPoints)
            m_record = p;
    }
    if (m_record < 1)
        return false;
    // The buffer is only replaced for a longer record. Rows lie m_record bytes apart, not
    // m_capacity, so a shorter record uses just its front part.
    if (m_record > m_capacity) {
        m_buffer.assign(size_t(channels) * size_t(m_record), 0);
        m_capacity = m_record;
    }
    double delay = 0;
    if (!queryNumber("TRIG_DELAY?", delay, 32) || !std::isfinite(delay) || std::fabs(delay) > 1000.0)
        return false;
    // An answer of -50 with a correction of 0 gives a trigger position of 50.
    m_trigger = -delay - m_correction;
    // Cleared again because the second round asks for the trace states anew and the bits of the
    // first would otherwise remain.
    m_mask = 0;
    for (int j = 0; j < channels; ++j) {
        if (!queryTrace(j))
            return false;
        if (!(m_mask & (1u << j))) {
            // A channel that is off gets an empty row and a scale of 0, so nothing of an earlier
            // capture shows through.
            std::memset(m_buffer.data() + size_t(j) * size_t(m_record), 0, size_t(m_record));
            m_scale[j] = 0;
            m_offset[j] = 0;
            continue;
        }
        const int n = j + 1;
        double volts = 0, offset = 0, attenuation = 0;
        QByteArray d;
        if (!queryNumber(stackCommand("C%d:Volt_DIV?", n), volts) || !queryNumber(stackCommand("C%d:OFST?", n), offset)
            || !queryNumber(stackCommand("C%d:ATTeNuation?", n), attenuation) || !descriptor(n, d))
            return false;
        m_userValue[j] = offset;
        const double vo = descriptorValue(d, "VERTICAL_OFFSET");
        const double vg = descriptorValue(d, "VERTICAL_GAIN");
        const double hi = descriptorValue(d, "HORIZ_INTERVAL");
        const double ho = descriptorValue(d, "HORIZ_OFFSET");
        // A sample is worth VERTICAL_GAIN volts per code, less
        // VERTICAL_OFFSET: the scale in microvolts per level and the zero
        // code that the rows draw with.
        m_scale[j] = vg * 1000000.0;
        // vg x code - vo is the same as vg x (code - vo / vg), which makes vo / vg the zero code.
        // A gain missing from the descriptor reads as 0 and must not be divided by.
        m_offset[j] = vg != 0 ? vo / vg : 0.0;
        // An interval of 1e-10 s gives a rate of 10,000,000,000. A value out of range, such as the
        // 0 of a missing key, leaves interval and rate as they were. With several channels on, the
        // last usable one wins.
        if (std::isfinite(hi) && hi >= 1e-15 && hi <= 1.0) {
            m_interval = hi;
            m_rate = dsoToIntegerOr<qint64>(1.0 / hi, 0);
        }
        m_channelInterval[j] = hi;
        m_horizontalOffset[j] = ho;
        // The byte format has to be set before the block is asked for, since readTraceBlock()
        // counts one byte per sample.
        if (!write("COMM_FORMAT OFF,BYTE,BIN") || !readTraceBlock(j))
            return false;
    }
    m_reading = true;
    m_doneSeen = false;
    m_misses = 0;
    // The instrument is asked who it is once more; a failed answer does not
    // cost the driver its model.
    const int kept = m_model;
    if (!checkIdentity())
        m_model = kept;
    return true;
}

} // namespace DsoStackV2

namespace dso::legacy::lecroy {

void registerModule()
{
    // Each call of the factory builds a new driver and ignores its argument; no instance is kept
    // here.
    DsoStackV2::registerDedicatedStackDso(DsoStackV2::BrandLeCroy, [](qint32) -> DsoStackV2::StackDso * { return new DsoStackV2::LeCroyDso2; });
}

} // namespace dso::legacy::lecroy
