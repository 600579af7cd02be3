// The simulated instrument itself: its identity, acquisition states, the
// signals on its channels and their sample codes, and the message loop that
// splits a command line into headers and hands each to the brand's dialect
// (DsoSimDialects.cpp, DsoSimOwn.cpp, DsoSimGwInstek.cpp,
// DsoSimLegacyLines.cpp).

#include "sim/dso/DsoSimScope.h"
#include "sim/dso/DsoSimText.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <chrono>
#include <thread>

namespace dsosim {

using namespace text;

bool headerMatches(const std::string &header, const char *pattern, int *n)
{
    return match(header, pattern, n);
}

// A line found in the named-model table wins over the brand templates. The templates write the
// channel count straight into the digits, so Tektronix "MDO" with 4 channels gives
// "TEKTRONIX,MDO3024,C049114,..." and with 2 channels "MDO3022".
std::string modelIdentity(int brand, const std::string &line, int channels)
{
    const std::string named = namedModelIdentity(brand, line);
    if (!named.empty())
        return named;
    char buf[160];
    switch (brand) {
    case Tektronix:
        if (line == "TDS")
            std::snprintf(buf, sizeof buf, "TEKTRONIX,TDS 20%d2C,C0%d2841,CF:91.1CT FV:v24.26", channels, channels);
        else
            // The MDO3000's 200 MHz members (MDO3022, MDO3024).
            std::snprintf(buf, sizeof buf, "TEKTRONIX,MDO302%d,C0%d9114,CF:91.1CT FV:v1.26", channels, channels);
        break;
    case Keysight:
    case Agilent:
        if (line == "Infiniium")
            std::snprintf(buf, sizeof buf, "%s,MSOS25%dA,MY5610%d123,06.60.00602", brand == Agilent ? "AGILENT TECHNOLOGIES" : "KEYSIGHT TECHNOLOGIES", channels, channels);
        else
            // Spelled as the instruments (and the dedicated driver's model
            // table) spell the X-series names.
            std::snprintf(buf, sizeof buf, "%s,DSO-X 30%s,MY5815%d001,07.50.2021102830", brand == Agilent ? "AGILENT TECHNOLOGIES" : "KEYSIGHT TECHNOLOGIES",
                          channels == 2 ? "12T" : "24T", channels);
        break;
    case RohdeSchwarz:
    case Hameg:
        if (line == "HMO" || brand == Hameg)
            std::snprintf(buf, sizeof buf, "HAMEG,HMO30%d4,02%d1234,05.886", channels, channels);
        else
            std::snprintf(buf, sizeof buf, "Rohde&Schwarz,RTB200%d,1333.1005k0%d/10%d234,02.300", channels, channels, channels);
        break;
    case LeCroy:
        std::snprintf(buf, sizeof buf, "LECROY,WAVESURFER 30%d4Z,LCRY360%dN12345,8.6.1", channels, channels);
        break;
    case GwInstek:
        if (gwInstekFamily(line) >= 0)
            std::snprintf(buf, sizeof buf, "GW,%s,GEQ1%d0123,V1.27", line.c_str(), channels);
        else
            std::snprintf(buf, sizeof buf, "GW,GDS-10%d4B,GEQ1%d0123,V1.27", channels, channels);
        break;
    case Own:
        // Six characters of maker, then the model up to the first comma.
        std::snprintf(buf, sizeof buf, "TAVIK %s,TV%d0001,H/W Ver:1.05,F/W Ver:1.12",
                      line.empty() ? "JX-2104A" : line.c_str(), channels);
        break;
    default:
        std::snprintf(buf, sizeof buf, "SIMULATED,DSO,0,0");
        break;
    }
    // GW Instek's reply names the maker in full.
    std::string s(buf);
    // The template starts with "GW", so cutting two characters leaves the text from the comma on:
    // "GW,GDS-1044B,..." becomes "GW INSTEK,GDS-1044B,...". Named identities have returned before
    // this and pass unchanged.
    if (brand == GwInstek)
        s = "GW INSTEK" + s.substr(2);
    return s;
}

SimScope::SimScope(const ScopeOptions &options)
    : m_opt(options), m_record(options.recordLength), m_sampleRate(options.sampleRate)
{
    // The default line has to be settled first, because the identity, the trigger sources and the
    // GW Instek family below are all derived from it. LeCroy and GW Instek keep an empty line.
    if (m_opt.modelLine.empty()) {
        if (m_opt.brand == Tektronix)
            m_opt.modelLine = "MDO";
        else if (m_opt.brand == Keysight || m_opt.brand == Agilent)
            m_opt.modelLine = "InfiniiVision";
        else if (m_opt.brand == RohdeSchwarz)
            m_opt.modelLine = "RTB";
        else if (m_opt.brand == Hameg)
            m_opt.modelLine = "HMO";
        else if (m_opt.brand == Own)
            m_opt.modelLine = "JX-2104A";
    }
    if (m_opt.identity.empty())
        m_opt.identity = modelIdentity(m_opt.brand, m_opt.modelLine, m_opt.channels);
    if (m_opt.triggerSources.empty()) {
        if (m_opt.brand == Tektronix)
            m_opt.triggerSources = {m_opt.modelLine == "TDS" ? "EXT" : "AUX"};
    }
    // At least one channel exists even for a count of zero or less. The identity above uses the
    // count as given.
    m_ch.resize(size_t(std::max(1, m_opt.channels)));
    for (size_t i = 0; i < m_ch.size(); ++i) {
        // Channel 1 gets an offset near the middle of its 0 to 3.3 V clock, so both levels stay
        // within a signed byte: at 25 codes per division, 3.3 V is code 45 and 0 V about -38.
        m_ch[i].scale = i == 0 ? 1.0 : 0.5;
        m_ch[i].offset = i == 0 ? 1.5 : 0.0;
    }
    m_dataStop = m_record;
    m_unsigned = m_opt.keysightUnsignedAtStart;
    // The own brand moves a trace by its position in divisions.
    if (m_opt.brand == Own)
        for (Channel &c : m_ch) {
            // The position must be worked out before the offset is cleared. Channel 1 gets -1.5 /
            // 1.0 = -1.5 divisions, which zeroVolts() turns back into the same 1.5 V.
            c.position = -c.offset / c.scale;
            c.offset = 0;
        }
    // GW Instek family instruments count from 0 V, on a time base of their own.
    if (m_opt.brand == GwInstek)
        m_gwFamily = gwInstekFamily(m_opt.modelLine);
    if (m_gwFamily >= 0)
        gwInit();
    m_bornMs = nowMs();
    if (m_opt.runStopIgnored)
        m_ownRunning = false;
}

std::vector<std::string> SimScope::journal()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_journal;
}

void SimScope::clearJournal()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_journal.clear();
}

// No timer runs in the background: an automatic trigger that has fallen due takes effect here or
// when the next message arrives, hence the update before the state is read.
int SimScope::acquisitionState()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    updateAcquisition();
    return m_acq;
}

// Takes no lock itself; m_mutex is not recursive and handle() holds it while the dialect methods
// run. Arming again restarts the automatic trigger's delay.
void SimScope::arm()
{
    if (m_opt.ignoreRun)
        return;
    m_acq = 1;
    m_armedAtMs = nowMs();
}

// A negative delay switches the automatic trigger off, and a delay of 0 completes the acquisition
// at the next look. With neverComplete the state stops at 2, and since this test needs state 1, it
// stays there until something else changes it.
void SimScope::updateAcquisition()
{
    if (m_acq == 1 && m_opt.autoTriggerMs >= 0 && nowMs() - m_armedAtMs >= m_opt.autoTriggerMs)
        m_acq = m_opt.neverComplete ? 2 : 3;
}

// A trigger counts only while armed; in the idle, triggered and complete states it changes
// nothing. The caller holds m_mutex.
void SimScope::trigger()
{
    if (m_acq == 1)
        m_acq = m_opt.neverComplete ? 2 : 3;
}

// Leaves the stored trace alone, so a trace from an earlier trigger stays on channel 1.
void SimScope::fireTrigger()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    trigger();
}

// The trace is stored even when the scope is not armed. Raising the generation changes the key in
// channelBytes(), so sample bytes cached from the previous trace are not sent again.
void SimScope::fireTrigger(const SclTrace &trace)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_trace = trace;
    m_haveTrace = true;
    ++m_traceGeneration;
    trigger();
}

// The journal entry is written in a block of its own so that the lock is released before the other
// overloads take it again; holding it across those calls would deadlock. The entry is made for
// malformed text too.
bool SimScope::fireTrigger(const std::string &traceText)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_journal.push_back("(analyzer trigger)");
    }
    SclTrace t;
    if (!t.parse(traceText)) {
        fireTrigger();
        return false;
    }
    fireTrigger(t);
    return true;
}

// "1,-5000000,5000000" reads as high, low from 5 us before the trigger until 5 us after it, then
// high again. A lone "0" or "1" is a constant level. The members are assigned after the last edge
// has passed, which is what keeps the trace intact on failure.
bool SclTrace::parse(const std::string &text)
{
    const std::vector<std::string> parts = split(trim(text), ',');
    if (parts.empty() || (parts[0] != "0" && parts[0] != "1"))
        return false;
    std::vector<int64_t> edges;
    edges.reserve(parts.size() - 1);
    for (size_t i = 1; i < parts.size(); ++i) {
        const std::string p = trim(parts[i]);
        char *end = nullptr;
        // strtoll sets errno on overflow but does not clear it on success, so an old ERANGE would
        // otherwise reject a good number.
        errno = 0;
        const long long v = std::strtoll(p.c_str(), &end, 10);
        // An empty field needs its own test, since strtoll would stop at its terminator and look
        // successful. Equal neighbouring edges are accepted; a falling order is not, because
        // highAt() and sclVolts() search by bisection.
        if (p.empty() || *end != '\0' || errno == ERANGE || (!edges.empty() && v < edges.back()))
            return false;
        edges.push_back(v);
    }
    firstHigh = parts[0] == "1";
    edgesPs = std::move(edges);
    return true;
}

// upper_bound counts the edges at or before t, so the new level already holds at the edge's own
// instant. An odd count flips the first level: with firstHigh and edges at -5000000 and 5000000, t
// = 0 has passed one edge and is low. Two edges at the same instant cancel out.
bool SclTrace::highAt(int64_t t) const
{
    const size_t passed = size_t(std::upper_bound(edgesPs.begin(), edgesPs.end(), t) - edgesPs.begin());
    return firstHigh != (passed % 2 == 1);
}

// The traced SCL with edges of edgeS, centred on the instants the analyzer
// saw (its threshold lies half-way): the level is the trace's, except within
// half an edge time of an edge, where it ramps between the two levels.
double SimScope::sclVolts(double tS) const
{
    const int64_t t = int64_t(std::llround(tS * 1e12));
    // At least 1 ps, so that the ramp's division below cannot be by zero when edgeS is 0. The
    // default 100 ns gives 50000 ps.
    const int64_t half = std::max<int64_t>(1, int64_t(std::llround(m_opt.edgeS * 0.5e12)));
    const std::vector<int64_t> &e = m_trace.edgesPs;
    // The first edge not earlier than t - half is the one candidate; if two edges fall within the
    // window, the earlier one shapes the ramp.
    const auto it = std::lower_bound(e.begin(), e.end(), t - half);
    if (it != e.end() && *it <= t + half) {
        // The edge near t: the level before it and after it.
        const bool before = m_trace.highAt(*it - 1);
        // For a falling edge at 0 with half = 50000 and t = 25000, the fraction is 75000 / 100000
        // = 0.75, which gives 3.3 - 2.475 = 0.825 V.
        const double frac = std::clamp(double(t - (*it - half)) / double(2 * half), 0.0, 1.0);
        const double from = before ? 3.3 : 0.0, to = before ? 0.0 : 3.3;
        return from + (to - from) * frac;
    }
    return m_trace.highAt(t) ? 3.3 : 0.0;
}

// The queue holds at most 32 entries and later errors are dropped. An entry reads like
// -113,"Undefined header".
void SimScope::queueError(int code, const char *text)
{
    if (m_errors.size() < 32)
        m_errors.push_back(std::to_string(code) + ",\"" + text + "\"");
}

// The sample at time zero, rounded down: 10000 samples at 50 percent give index 5000.
int SimScope::triggerIndex() const
{
    return int(double(m_record) * m_opt.triggerPositionPct / 100.0);
}

// Channels count from 1. Time is measured from the trigger sample, so samples before it have
// negative times.
double SimScope::sampleVolts(int channel, int64_t index) const
{
    const double dt = 1.0 / m_sampleRate;
    const double t = double(index - triggerIndex()) * dt;
    if (channel == 1 && m_haveTrace)
        return sclVolts(t);
    // The phase starts at a rising edge. At 100 kHz and 1e8 samples per second, index 5000 starts
    // the rise, 5005 is half-way at 1.65 V, and the fall starts at 5500. With edgeS at 0 neither
    // ramp branch is entered, so nothing is divided by it.
    if (channel == 1) {
        const double period = 1.0 / m_opt.sclHz;
        double phi = std::fmod(t - m_opt.sclPhaseS, period);
        // fmod keeps the sign of its first operand, so times before the trigger need moving into 0
        // to period.
        if (phi < 0)
            phi += period;
        const double half = period / 2;
        const double e = m_opt.edgeS;
        if (phi < e)
            return 3.3 * phi / e;
        if (phi < half)
            return 3.3;
        if (phi < half + e)
            return 3.3 * (1.0 - (phi - half) / e);
        return 0.0;
    }
    // The ramp runs from -1 V at the first sample to +1 V at the last, whatever the trigger
    // position or sample rate. The lower limit of 1 guards a one-sample record.
    if (channel == 2)
        return -1.0 + 2.0 * double(index) / double(std::max(1, m_record - 1));
    return std::sin(2 * M_PI * 1000.0 * channel * t);
}

// The channel must lie between 1 and the number of channels; the index is not checked here, nor in
// zeroVolts().
double SimScope::voltsPerCode(int channel) const
{
    if (m_gwFamily >= 0)
        return m_ch[size_t(channel - 1)].scale * gwInstekLevel(m_gwFamily);
    if (m_opt.brand == Own)
        return m_ch[size_t(channel - 1)].scale / 1000.0;
    return m_ch[size_t(channel - 1)].scale / 25.0;
}

// The voltage that code 0 stands for, before encode() adds 128 for unsigned bytes. On the own
// brand a trace moved up by a positive position has its code 0 at a lower voltage.
double SimScope::zeroVolts(int channel) const
{
    const Channel &ch = m_ch[size_t(channel - 1)];
    if (m_gwFamily >= 0)
        return 0.0;
    if (m_opt.brand == Own)
        return ch.offset - ch.position * ch.scale;
    return ch.offset;
}

// Values are clamped before they are masked, so a signal beyond the range sticks at the limit
// instead of wrapping to the other side. At 1 V per division and 1.5 V offset, 3.3 V is 45 as a
// signed byte and 173 as an unsigned one; code -38 is sent as 218.
int SimScope::encode(int channel, double volts) const
{
    const double step = voltsPerCode(channel);
    const long code = std::lround((volts - zeroVolts(channel)) / step);
    switch (m_opt.brand) {
    case GwInstek:
    case Own:
        return int(std::clamp<long>(code, -32768, 32767));
    case Keysight:
    case Agilent:
        if (!m_unsigned)
            return int(std::clamp<long>(code, -128, 127)) & 0xFF;
        return int(std::clamp<long>(code + 128, 0, 255));
    case RohdeSchwarz:
    case Hameg:
        // The named lines send what their format asks (INT or UINT).
        if (namedLine() && !m_unsigned)
            return int(std::clamp<long>(code, -128, 127)) & 0xFF;
        return int(std::clamp<long>(code + 128, 0, 255));
    default:   // signed bytes: Tektronix, LeCroy
        return int(std::clamp<long>(code, -128, 127)) & 0xFF;
    }
}

// Takes no lock although it writes the mutable cache, so calls must not overlap. One channel is
// cached at a time, and reading channels in turn rebuilds the bytes each time.
std::string SimScope::channelBytes(int channel) const
{
    const Channel &ch = m_ch[size_t(channel - 1)];
    // Any further setting that can change a sample code while the scope runs has to join this key,
    // or old bytes would be returned.
    const std::string key = std::to_string(m_record) + "/" + number(m_sampleRate) + "/" + number(ch.scale) + "/"
                            + number(ch.offset) + "/" + number(ch.position) + "/" + (m_unsigned ? "u" : "s") + "/" + std::to_string(m_traceGeneration);
    if (m_cacheChannel == channel && m_cacheKey == key)
        return m_cacheBytes;
    std::string out;
    const bool words = m_opt.brand == GwInstek || m_opt.brand == Own;
    out.reserve(size_t(m_record) * (words ? 2 : 1));
    for (int i = 0; i < m_record; ++i) {
        const int code = encode(channel, sampleVolts(channel, i));
        if (m_opt.brand == Own) {
            out += char(code & 0xFF);   // little-endian 16-bit words
            out += char((code >> 8) & 0xFF);
        } else if (words) {
            // GW Instek words go out high byte first.
            out += char((code >> 8) & 0xFF);
            out += char(code & 0xFF);
        } else {
            out += char(code);
        }
    }
    m_cacheChannel = channel;
    m_cacheKey = key;
    m_cacheBytes = out;
    return out;
}

// The digit after '#' tells how many length digits follow: 10000 bytes start with "#510000", or
// "#010000" with badHashDigit. A truncated block still declares the full length but carries half
// the bytes and no line end.
std::string SimScope::block(const std::string &payload) const
{
    const std::string len = std::to_string(payload.size());
    std::string head = "#";
    head += m_opt.badHashDigit ? '0' : char('0' + len.size());
    head += len;
    if (m_opt.truncateBlock)
        return head + payload.substr(0, payload.size() / 2);
    return head + payload + "\n";
}

// 17 significant digits bring back the same double when read, so two different settings cannot
// share a cache key.
std::string SimScope::number(double v) const
{
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.17g", v);
    return buf;
}

void SimScope::answerOrTake(bool query, const std::string &arg, std::string &reply, int &value) const
{
    if (query)
        reply = std::to_string(value);
    else if (std::atoi(arg.c_str()) > 0)
        value = std::atoi(arg.c_str());
}

void SimScope::answerOrTake(bool query, const std::string &arg, std::string &reply, double &value) const
{
    if (query)
        reply = number(value);
    else if (std::atof(arg.c_str()) > 0)
        value = std::atof(arg.c_str());
}

void SimScope::answerOrTake(bool query, const std::string &arg, std::string &reply, std::string &value)
{
    if (query)
        reply = value;
    else
        value = arg;
}

// The lock covers the whole message, so a trigger from another thread cannot fall between two of
// its commands. The return value tells whether a reply is to be sent.
bool SimScope::handle(const std::string &message, std::string &reply)
{
    std::string text = message;
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    bool anyQuery = false;
    bool silent = false;
    reply.clear();
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_journal.push_back(text);
        updateAcquisition();
        std::string path;
        bool first = true;
        for (std::string part : split(text, ';')) {
            part = trim(part);
            if (part.empty())
                continue;
            size_t sp = 0;
            while (sp < part.size() && !std::isspace(uchar(part[sp])))
                ++sp;
            std::string header = part.substr(0, sp);
            const std::string args = trim(part.substr(sp));
            // A header without a leading ':' continues in the previous header's branch:
            // ":CHAN1:SCAL 1;OFFS 0" handles "CHAN1:SCAL" and then "CHAN1:OFFS".
            if (!first && header[0] != ':' && header[0] != '*' && !path.empty())
                header = path + ":" + header;
            first = false;
            while (!header.empty() && header[0] == ':')
                header.erase(0, 1);
            const bool query = !header.empty() && header.back() == '?';
            std::string h = upper(query ? header.substr(0, header.size() - 1) : header);
            const size_t lastColon = h.rfind(':');
            // Taken anew from each header, so a common command such as "*OPC" clears the branch
            // and a relative header after it stands alone.
            path = lastColon == std::string::npos ? std::string() : h.substr(0, lastColon);
            // Compared with the branch filled in, the leading ':' removed and the '?' kept, so
            // silentQuery has to be written that way. The message is still carried out to its end.
            if (query && !m_opt.silentQuery.empty() && upper(m_opt.silentQuery) == upper(header))
                silent = true;
            std::string r;
            const bool known = handleOne(h, args, query, r);
            if (!known) {
                queueError(-113, "Undefined header");
                r.clear();
            }
            // An unknown query adds an empty field, so the remaining answers keep their places
            // between the semicolons.
            if (query) {
                if (anyQuery)
                    reply += ";";
                reply += r;
                anyQuery = true;
            }
        }
    }
    // The wait comes after the lock is released, so triggers and state reads from other threads go
    // on during it.
    if (m_opt.replyDelayMs > 0 && anyQuery)
        std::this_thread::sleep_for(std::chrono::milliseconds(m_opt.replyDelayMs));
    if (silent)
        return false;
    return anyQuery;
}

// Runs with m_mutex held by handle(). False means the header is unknown and makes handle() queue
// an error, which is why "*IDN" without '?' returns q.
bool SimScope::handleOne(const std::string &h, const std::string &a, bool q, std::string &r)
{
    if (h == "*IDN") {
        r = m_opt.identity;
        return q;
    }
    // Both clear the error queue and nothing else; scales, trace and acquisition state stay as
    // they are.
    if (h == "*RST" || h == "*CLS") {
        m_errors.clear();
        return true;
    }
    // The control command of the whole-program runs: the analyzer's trigger fired.
    if (h == "SIMULATE:TRIGGER" && !q) {
        SclTrace t;
        // Calls trigger() and not fireTrigger(), which would lock m_mutex a second time. Missing
        // or malformed trace text keeps the earlier trace, and the trigger still takes effect.
        if (!a.empty() && t.parse(a)) {
            m_trace = t;
            m_haveTrace = true;
            ++m_traceGeneration;
        }
        trigger();
        return true;
    }
    if (h == "*OPC") {
        r = "1";
        return true;
    }
    switch (m_opt.brand) {
    case Tektronix: return tek(h, a, q, r);
    case Keysight:
    case Agilent: return keysight(h, a, q, r);
    case RohdeSchwarz:
    case Hameg: return rohde(h, a, q, r);
    case LeCroy: return lecroy(h, a, q, r);
    case GwInstek: return gwinstek(h, a, q, r);
    case Own: return own(h, a, q, r);
    default: return false;
    }
}

} // namespace dsosim
