// The simulated oscilloscope of the maker's own brand as its client library
// speaks to it: text commands with unit suffixes ("1us", "250mV"), the
// status byte, run/stop and single modes, measurements and 16-bit records.

#include "sim/dso/DsoSimScope.h"
#include "sim/dso/DsoSimText.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <cstring>

namespace dsosim {

using namespace text;

namespace {

// A number with an optional unit suffix (any case) against a table of
// (suffix, factor); no suffix: the default factor. False for no number.
bool unitNumber(const std::string &text, const std::vector<std::pair<const char *, double>> &units, double plain, double &out)
{
    // The first suffix in table order that fits decides the factor, and the text must be longer
    // than the suffix, so a bare "mV" fails as a number. With the volt table "250mV" becomes 250 *
    // 1e-3 = 0.25, and a plain "500" with a default factor of 1e-3 becomes 0.5.
    std::string t = trim(text);
    double factor = plain;
    const std::string u = upper(t);
    for (const auto &row : units) {
        const std::string suffix = upper(row.first);
        if (u.size() > suffix.size() && u.compare(u.size() - suffix.size(), suffix.size(), suffix) == 0) {
            t = trim(t.substr(0, t.size() - suffix.size()));
            factor = row.second;
            break;
        }
    }
    char *end = nullptr;
    // strtod sets errno on overflow but does not clear it, so an older ERANGE would otherwise
    // reject a good number.
    errno = 0;
    const double v = std::strtod(t.c_str(), &end);
    // The whole text must be consumed, which refuses "12abc". The empty check is separate because
    // there the end pointer equals the start, and isfinite is needed because strtod accepts "inf"
    // and "nan". A refusal leaves out untouched.
    if (t.empty() || end != t.c_str() + t.size() || errno == ERANGE || !std::isfinite(v))
        return false;
    out = v * factor;
    return true;
}

// A value in the given unit steps, "1us", "250mV", "100MHz".
std::string withUnit(double v, const std::vector<std::pair<const char *, double>> &steps)
{
    // Rows must run from the largest factor to the smallest, as the first one the value reaches is
    // used; the last row takes whatever is smaller. 1e8 with the frequency table gives "100MHz".
    for (const auto &row : steps)
        if (std::fabs(v) >= row.second || &row == &steps.back()) {
            char buf[48];
            std::snprintf(buf, sizeof buf, "%g%s", v / row.second, row.first);
            return buf;
        }
    return "0";
}

// "V" has to stay last: tried earlier it would match "250mV" and leave "250m", which is no number.
const std::vector<std::pair<const char *, double>> kVolts = {{"mV", 1e-3}, {"uV", 1e-6}, {"kV", 1e3}, {"V", 1}};
// Factors are in picoseconds, so 1e6 prints as "1us".
const std::vector<std::pair<const char *, double>> kTimeSteps = {{"s", 1e12}, {"ms", 1e9}, {"us", 1e6}, {"ns", 1e3}, {"ps", 1}};
const std::vector<std::pair<const char *, double>> kFreqSteps = {{"GHz", 1e9}, {"MHz", 1e6}, {"KHz", 1e3}, {"Hz", 1}};

} // namespace

// Status byte: low nibble 0 armed (waiting for the trigger), 2 running,
// 4 stopped, 6 roll / log mode; bit 7 acquired data ready.
int SimScope::ownStatusByte()
{
    // The order of the tests sets the priority: roll mode hides every acquisition state, and a
    // finished acquisition (4 with bit 7, 132) is reported ahead of the free-running flag.
    if (m_opt.rollMode)
        return 6;
    if (acquiring())
        return 0;
    if (m_acq == 3)
        return 4 | 0x80;
    return m_ownRunning ? m_opt.runningNibble : 4;
}

// RUNSTOP: a running or armed scope stops; a stopped one runs again, armed
// for one acquisition in single mode.
void SimScope::ownRunStop()
{
    if (m_opt.rollMode || m_opt.runStopIgnored)
        return;
    // Stopping clears both the acquisition state and the running flag; otherwise ownStatusByte
    // would still report activity.
    if (acquiring() || (m_acq == 0 && m_ownRunning)) {
        m_acq = 0;
        m_ownRunning = false;
        return;
    }
    m_acq = 0;
    // Mode 2 is single: it arms one acquisition with the running flag off, so the scope reads as
    // stopped once that is complete. The other modes only raise the flag.
    if (m_ownMode == 2) {
        m_ownRunning = false;
        arm();
    } else {
        m_ownRunning = true;
    }
}

// Peak-to-peak (0), high (1) and low (2) of the data source in millivolts.
std::string SimScope::ownMeasure(int which) const
{
    double lo = 0, hi = 0;
    // Long records are thinned to about 10,000 samples: 1,000,000 points are read in steps of 100,
    // so a peak lying between two steps is not seen. The minimum of 1 keeps the loop moving on
    // short records.
    const int64_t step = std::max<int64_t>(1, m_record / 10000);
    for (int64_t i = 0; i < m_record; i += step) {
        const double v = sampleVolts(m_dataSource, i);
        // The first sample seeds both extremes, so a signal entirely above or below zero is not
        // measured against 0.
        lo = i == 0 ? v : std::min(lo, v);
        hi = i == 0 ? v : std::max(hi, v);
    }
    const double mv = (which == 0 ? hi - lo : which == 1 ? hi : lo) * 1000.0;
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.0f", mv);
    return buf;
}

// True means the header was recognised, even if its value was refused with a queued error. An
// unknown header, a channel out of range or an unsupported direction falls through to false.
bool SimScope::own(const std::string &h, const std::string &a, bool q, std::string &r)
{
    int c = 0;
    // Reads c as the preceding match left it, so it must stand after match in each condition.
    auto channelOk = [&]() { return c >= 1 && c <= m_opt.channels; };
    // Picoseconds per division, with ten divisions across the record: 10,000 samples at 1 GS/s
    // last 10 us, giving 1e6.
    const double scalePs = double(m_record) / (m_sampleRate * 10.0) * 1e12;
    if (h == "*KVSTATE" && q) {
        // The client library's own state (not an instrument command).
        if (m_opt.tooOld)
            r = "7";
        else if (m_opt.busyMs < 0 || nowMs() - m_bornMs < m_opt.busyMs)
            r = "9999";
        else
            r = "0";
        return true;
    }
    if (h == "*NUMCHS" && q) {
        r = m_opt.numChsReply.empty() ? std::to_string(m_opt.channels) : m_opt.numChsReply;
        return true;
    }
    if (h == "*STB" && q) {
        // The counter is used up only while an acquisition is armed, so a scope in another state
        // reports its real status at once.
        if (m_ownStoppedReads > 0 && m_acq == 1) {
            // A single acquisition just started: the scope still says stopped.
            --m_ownStoppedReads;
            r = "4";
            return true;
        }
        r = std::to_string(ownStatusByte());
        return true;
    }
    if (h == "RUNSTOP" && !q) {
        ownRunStop();
        return true;
    }
    if (h == "TRIGGER:A:METHOD") {
        if (q)
            r = m_ownMethod;
        else
            m_ownMethod = upper(a);
        return true;
    }
    if (h == "TRIGGER:A:MODE") {
        if (q) {
            r = std::to_string(m_ownMode);
            return true;
        }
        // Names and digits are both accepted, but the query answers with the digit.
        const std::string v = upper(a);
        if (v == "AUTO" || v == "0")
            m_ownMode = 0;
        else if (v == "NORMAL" || v == "1")
            m_ownMode = 1;
        else if (v == "SINGLE" || v == "2") {
            m_ownMode = 2;
            // SINGLE on a stopped scope starts one acquisition; the status
            // byte reports it from its second query on.
            if (m_opt.rollAfterSingle) {
                // The option turns this single request into roll mode without arming, and the
                // status byte reads 6 from then on.
                m_opt.rollMode = true;
            } else if (!m_ownRunning && (m_acq == 0 || m_acq == 3) && !m_opt.rollMode && !m_opt.runStopIgnored) {
                // On a running scope SINGLE changes only the mode; the acquisition starts here
                // just from a stopped or completed state.
                arm();
                m_ownStoppedReads = 1;
            }
        } else
            queueError(-224, "Illegal parameter value");
        return true;
    }
    if (h == "TRIGGER:A:SOURCE") {
        if (q)
            r = m_ownSource;
        else
            m_ownSource = upper(a);
        return true;
    }
    // The channel chosen here is the one that the waveform, its scaling values and the
    // measurements refer to, so it has to be set before they are queried.
    if (match(h, "DATA:SOURCE:CH#", &c) && channelOk() && !q) {
        m_dataSource = c;
        return true;
    }
    if (h == "WAVEFORM" && q) {
        r = channelBytes(m_dataSource);   // 2 x record bytes, no block header
        return true;
    }
    if (h == "WFMPRE:YMUL" && q) {
        // Volts become whole microvolts, so a step of 0.0001 V per code is sent as 100.
        r = number(std::round(voltsPerCode(m_dataSource) * 1e6));   // microvolts per code
        return true;
    }
    if (h == "WFMPRE:YOFSA" && q) {
        r = "0";   // the code of the zero level
        return true;
    }
    if (h == "WFMPRE:YOFSB" && q) {
        r = number(std::round(zeroVolts(m_dataSource) * 1e6));   // microvolts at that code
        return true;
    }
    if (h == "WFMPRE:XINCR" && q) {
        // The sample interval in whole picoseconds, 1000 at 1 GS/s.
        r = std::to_string(std::llround(1e12 / m_sampleRate));
        return true;
    }
    if (h == "WFMPRE:XOFS" && q) {
        // The trigger's time from the record's centre, picoseconds.
        r = std::to_string(std::llround(double(triggerIndex() - m_record / 2) * 1e12 / m_sampleRate));
        return true;
    }
    if (match(h, "MEASurement:VPP") && q) {
        r = ownMeasure(0);
        return true;
    }
    if (match(h, "MEASurement:VHIGH") && q) {
        r = ownMeasure(1);
        return true;
    }
    if (match(h, "MEASurement:VLOW") && q) {
        r = ownMeasure(2);
        return true;
    }
    if (h == "HORIZONTAL:RECORDLENGTH") {
        if (q) {
            r = std::to_string(m_record);
            return true;
        }
        const long n = std::strtol(a.c_str(), nullptr, 10);
        // The upper limit is 67,108,864 points. Text without a number reads as 0 and is refused by
        // the lower one.
        if (n < 1 || n > (64L << 20)) {
            queueError(-222, "Data out of range");
            return true;
        }
        // scalePs was worked out on entry from the old record and must be used before m_record
        // changes. Going from 10,000 to 20,000 points at 1 GS/s therefore doubles the rate to 2
        // GS/s.
        m_sampleRate = double(n) / (scalePs * 1e-12 * 10.0);   // the time scale stays
        m_record = int(n);
        m_dataStop = m_record;
        return true;
    }
    if (h == "HORIZONTAL:SCALE") {
        if (q) {
            r = withUnit(std::round(scalePs), kTimeSteps);
            return true;
        }
        const double ps = std::strtod(a.c_str(), nullptr);
        // Written as a negated comparison so that NaN is refused along with values below 1.
        if (!(ps >= 1)) {
            queueError(-222, "Data out of range");
            return true;
        }
        // Here the record length stays and the rate follows: 10,000 points at 1e6 ps per division
        // give 1 GS/s.
        m_sampleRate = double(m_record) / (ps * 1e-12 * 10.0);
        return true;
    }
    if (h == "HORIZONTAL:SAMPLERATE" && q) {
        r = withUnit(m_sampleRate, kFreqSteps);
        return true;
    }
    if (h == "HORIZONTAL:TRIGGER:POSITION") {
        if (q) {
            char buf[32];
            std::snprintf(buf, sizeof buf, "%.2f%%", m_opt.triggerPositionPct);
            r = buf;
            return true;
        }
        std::string v = trim(a);
        // The percent sign is optional, so the query's own answer can be sent back as a setting.
        if (!v.empty() && v.back() == '%')
            v.pop_back();
        const double p = std::strtod(v.c_str(), nullptr);
        if (p < 0 || p > 100)
            queueError(-222, "Data out of range");
        else
            m_opt.triggerPositionPct = p;
        return true;
    }
    if (h == "ACQUIRE:RESOLUTION") {
        if (q)
            r = std::to_string(m_ownResolution) + " bits";
        else if (std::atoi(a.c_str()) >= 8 && std::atoi(a.c_str()) <= 16)
            m_ownResolution = std::atoi(a.c_str());
        else
            queueError(-222, "Data out of range");
        return true;
    }
    if (match(h, "CH#:VOLTS", &c) && channelOk()) {
        Channel &ch = m_ch[size_t(c - 1)];
        double v = 0;
        if (q)
            r = number(std::round(ch.scale * 1e6) / 1e3) + "mV";   // always millivolts
        else if (unitNumber(a, kVolts, 1e-3, v) && v > 0)   // plain numbers are millivolts
            ch.scale = v;
        else
            queueError(-222, "Data out of range");
        return true;
    }
    if (match(h, "CH#:OFFSET", &c) && channelOk()) {
        Channel &ch = m_ch[size_t(c - 1)];
        double v = 0;
        if (q)
            r = number(std::round(ch.offset * 1e3)) + "mV";
        else if (unitNumber(a, kVolts, 1e-3, v))
            ch.offset = v;
        else
            queueError(-222, "Data out of range");
        return true;
    }
    if (match(h, "CH#:POSition", &c) && channelOk()) {
        Channel &ch = m_ch[size_t(c - 1)];
        if (q) {
            char buf[32];
            std::snprintf(buf, sizeof buf, "%.2f", ch.position);
            r = buf;
        } else {
            ch.position = std::strtod(a.c_str(), nullptr);
        }
        return true;
    }
    if (match(h, "CH#:PROBETYPE", &c) && channelOk() && q) {
        r = c == m_opt.currentProbeChannel ? "CURRENT" : "VOLTAGE";
        return true;
    }
    if (match(h, "CH#:PROBECURRENT", &c) && channelOk() && q) {
        r = m_opt.currentProbeReply;
        return true;
    }
    if (match(h, "CH#:PROBE", &c) && channelOk()) {
        Channel &ch = m_ch[size_t(c - 1)];
        if (q)
            r = std::to_string(std::lround(ch.probe));
        else
            ch.probe = std::atoi(a.c_str());
        return true;
    }
    if (match(h, "CH#:BWLIMIT", &c) && channelOk()) {
        Channel &ch = m_ch[size_t(c - 1)];
        if (q)
            r = ch.bwLimit ? "20MHZ" : "FULL";
        else
            ch.bwLimit = upper(a) == "20MHZ";
        return true;
    }
    if (match(h, "CH#:COUPLING", &c) && channelOk()) {
        Channel &ch = m_ch[size_t(c - 1)];
        if (q)
            r = ch.ac ? "AC" : "DC";
        else
            ch.ac = upper(a) == "AC";
        return true;
    }
    if (match(h, "CH#:ON", &c) && channelOk()) {
        Channel &ch = m_ch[size_t(c - 1)];
        if (q)
            r = ch.on ? "ON" : "OFF";
        else
            ch.on = upper(a) == "ON" || a == "1";
        return true;
    }
    return false;
}

} // namespace dsosim
