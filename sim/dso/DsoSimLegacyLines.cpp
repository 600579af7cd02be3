// The simulated HAMEG, Rohde & Schwarz and LeCroy oscilloscopes as the
// dedicated drivers speak to them: model lines named after a model of the
// drivers' tables ("HMO1002", "RTO2044", "RTB2004", "RTM3004", "MXO54",
// "RTH1004", "WR44XI-A", ...) answer the identity such an instrument gives
// (Rohde & Schwarz with its order number), their family's trigger set-up and
// operation condition register, the time-base and channel scaling queries,
// blocks in the format asked for (INT, or UINT with the screen's centre at
// 127.5), and on every LeCroy the
// waveform descriptor ("WAVEDESC"), the INR register with its armed bit and
// the trace queries.

#include "sim/dso/DsoSimScope.h"
#include "sim/dso/DsoSimText.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace dsosim {

namespace {

// Ties the name a model line must equal to the order text sent in its identity and to the family
// index. rsFamily returns that index, and rsCondition gives families 8 and 9 their own register
// values.
struct RsLine {
    const char *name;
    const char *order;
    int family;
};

// The order numbers the instruments carry in their identity.
const RsLine kRsLines[] = {
    {"RTO1004", "1316.1000k04", 0}, {"RTO1014", "1316.1000k14", 0}, {"RTE1104", "1326.2000k64", 1},
    {"RTE1024", "1317.2500k24", 1}, {"RTO2044", "1329.7002k44", 2}, {"RTO2024", "1329.7002k24", 2},
    {"RTP064", "1803.7000k06", 3},  {"RTO64", "1802.0001k04", 4},   {"RTB2002", "1333.1005k02", 5},
    {"RTB2004", "1333.1005k04", 5}, {"RTM3002", "1335.8794k02", 6}, {"RTM3004", "1335.8794k04", 6},
    {"RTH1002", "1317.5000k02", 7}, {"RTH1004", "1317.5000k04", 7}, {"MXO54", "1335.5050k04", 8},
    {"MXO58", "1802.1008k08", 8},   {"MXO44", "1335.5089k04", 9},
};

// Every name here is accepted under the HAMEG brand, but only HMO1002 gets family 1 from rsFamily;
// the others get 0.
const char *const kHamegLines[] = {"HMO3032", "HMO3034", "HMO3042", "HMO3044", "HMO3052",
                                   "HMO3054", "HMO2022", "HMO2024", "HMO1002"};

// The match is exact and case-sensitive. The pointer refers to a row of the constant table, so it
// stays valid and must not be freed; null means the name is not listed.
const RsLine *rsLine(const std::string &name)
{
    for (const RsLine &l : kRsLines)
        if (name == l.name)
            return &l;
    return nullptr;
}

bool hamegLine(const std::string &name)
{
    for (const char *n : kHamegLines)
        if (name == n)
            return true;
    return false;
}

// A LeCroy line: any name of the upper-case letters, digits and dashes the
// table's names are made of, beginning with a family's letters.
bool lecroyLine(const std::string &name)
{
    // A prefix counts only at the start of the name: "WR44XI-A" passes through "WR", while
    // "WAVERUNNER" needs its own entry because it does not begin with "WR".
    static const char *const prefixes[] = {"WR", "WS", "WP", "WAVERUNNER", "MSO", "SDA", "DDA", "HDO"};
    if (name.empty())
        return false;
    // The cast to unsigned char is needed because isupper and isdigit are undefined for negative
    // char values.
    for (char c : name)
        if (!std::isupper(static_cast<unsigned char>(c)) && !std::isdigit(static_cast<unsigned char>(c)) && c != '-')
            return false;
    for (const char *p : prefixes)
        if (name.rfind(p, 0) == 0)
            return true;
    return false;
}

std::string num(double v)
{
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.12g", v);
    return buf;
}

// "CHANNEL<n>:<rest>" -> n and rest.
bool channelHeader(const std::string &h, const char *prefix, int &n, std::string &rest)
{
    // Splits "CHANNEL2:SCALE" with prefix "CHANNEL" into n = 2 and rest = "SCALE". Without a colon
    // after the digits rest is empty, so "C1,ON" also parses, with n = 1. The number is not
    // checked against the channel count here; callers do that before indexing. On failure n and
    // rest keep their old values.
    const size_t len = std::strlen(prefix);
    if (h.compare(0, len, prefix) != 0)
        return false;
    size_t i = len;
    while (i < h.size() && std::isdigit(static_cast<unsigned char>(h[i])))
        ++i;
    if (i == len)
        return false;
    n = std::atoi(h.c_str() + len);
    rest = i < h.size() && h[i] == ':' ? h.substr(i + 1) : std::string();
    return true;
}

} // namespace

// Returns an empty string when the brand and line name no known model. namedLine relies on this,
// so a recognised line must always produce some text.
std::string namedModelIdentity(int brand, const std::string &line)
{
    if (brand == RohdeSchwarz) {
        if (const RsLine *l = rsLine(line))
            return std::string("Rohde&Schwarz,") + l->name + "," + l->order + "/101234,4.70.1.0";
    } else if (brand == Hameg) {
        if (hamegLine(line))
            return "HAMEG," + line + ",023456789,05.886";
    } else if (brand == LeCroy) {
        if (lecroyLine(line))
            return "LECROY," + line + ",LCRY0412N12345,8.6.1";
    }
    return std::string();
}

bool SimScope::namedLine() const
{
    return !namedModelIdentity(m_opt.brand, m_opt.modelLine).empty();
}

// Family 0 is also the answer for names found in neither place, so the result means something only
// together with the brand; rsCondition checks the brand before using it.
int SimScope::rsFamily() const
{
    if (const RsLine *l = rsLine(m_opt.modelLine))
        return l->family;
    return m_opt.modelLine == "HMO1002" ? 1 : 0;
}

int SimScope::rsCondition() const
{
    // A configured value of zero or more replaces the computed register entirely; a negative one
    // leaves it to the acquisition state.
    if (m_opt.conditionRegister >= 0)
        return m_opt.conditionRegister;
    const int f = m_opt.brand == RohdeSchwarz ? rsFamily() : 0;
    const bool mxo = f == 8 || f == 9;
    if (acquiring())
        return mxo ? 16 : 8;    // waiting for the trigger / acquiring
    if (m_acq == 3)
        return mxo ? 32 : 0;    // the acquisition is complete
    return 0;
}

// Returns true when the header was dealt with, which includes a set command whose value was
// refused with a queued error. Query-only headers end in "return q", so their set form counts as
// not handled even though r has been filled.
bool SimScope::rohdeNamed(const std::string &h, const std::string &a, bool q, std::string &r)
{
    const double dt = 1.0 / m_sampleRate;
    const double range = double(m_record) * dt;
    // The trigger's distance after the record's centre, as the time base's
    // position gives it.
    const double position = (0.5 - m_opt.triggerPositionPct / 100.0) * range;
    // Condition and event give the same value, and reading either changes nothing.
    if (h == "STATUS:OPERATION:CONDITION" || h == "STATUS:OPERATION:EVENT") {
        r = std::to_string(rsCondition());
        return q;
    }
    if (h == "FORMAT" || h == "FORMAT:DATA") {
        if (q) {
            r = m_format.empty() ? "ASC,0" : m_format;
            return true;
        }
        // Upper case and the removal of spaces make "uint, 8" equal to "UINT,8" before the
        // comparison.
        std::string v = text::upper(a);
        v.erase(std::remove(v.begin(), v.end(), ' '), v.end());
        if (v == "INT,8" || v == "INTEGER,8") {
            m_format = "INT,8";
            m_unsigned = false;
        } else if (v == "UINT,8" || v == "UINTEGER,8") {
            m_format = "UINT,8";
            m_unsigned = true;
        } else {
            // A refused format leaves both m_format and m_unsigned as they were, so the two stay
            // in step.
            queueError(-224, "Illegal parameter value");
        }
        return true;
    }
    // Trigger headers are judged by their last part alone, so "TRIGGER:A:MODE" and "TRIG:MODE" act
    // alike. Other trigger settings are accepted without effect, while queries for them are
    // reported as not handled.
    if (h.rfind("TRIG", 0) == 0) {
        const size_t colon = h.rfind(':');
        const std::string last = colon == std::string::npos ? h : h.substr(colon + 1);
        if (last == "SOURCE" || last == "SOUR") {
            if (q)
                r = m_trigSource.empty() ? "CH1" : m_trigSource;
            else if (text::upper(a).rfind("EXT", 0) == 0)
                m_trigSource = "EXTernanalog";
        } else if (last == "MODE") {
            // Both "NORM" and "NORMAL" are stored as "NORM"; any other mode is kept in upper case.
            if (q)
                r = m_trigMode;
            else
                m_trigMode = text::upper(a).rfind("NORM", 0) == 0 ? "NORM" : text::upper(a);
        } else if (q) {
            return false;
        }
        return true;
    }
    if ((h == "RUN" || h == "SINGLE") && !q) {
        arm();
        return true;
    }
    // With the trigger at 20 % of a 10 ms record this answers (0.5 - 0.2) * 10 ms = 0.003 s; a
    // trigger past the centre gives a negative value.
    if (h == "TIMEBASE:POSITION" || h == "TIMEBASE:HORIZONTAL:POSITION") {
        r = num(position);
        return q;
    }
    if (h == "TIMEBASE:RANGE") {
        r = num(range);
        return q;
    }
    if (h == "TIMEBASE:REFERENCE") {
        r = num(m_opt.triggerPositionPct);
        return q;
    }
    if (h == "TIMEBASE:ZOOM:STATE") {
        r = "0";
        return q;
    }
    if (h == "ACQUIRE:RESOLUTION") {
        r = num(dt);
        return q;
    }
    int c = 0;
    std::string rest;
    // channelHeader must come first, as it sets c; the range test then protects the m_ch index
    // below.
    if (channelHeader(h, "CHANNEL", c, rest) && c >= 1 && c <= m_opt.channels && rest == "STATE" && !q) {
        m_ch[size_t(c - 1)].on = text::upper(a) == "ON" || a == "1";
        return true;
    }
    if (channelHeader(h, "CHANNEL", c, rest) && c >= 1 && c <= m_opt.channels && q) {
        const Channel &ch = m_ch[size_t(c - 1)];
        if (rest == "SCALE")
            r = num(ch.scale);
        else if (rest == "POSITION")
            r = "0";
        else if (rest == "OFFSET")
            r = num(ch.offset);
        else
            return false;
        return true;
    }
    return false;
}

bool SimScope::lecroyNamed(const std::string &h, const std::string &a, bool q, std::string &r)
{
    const double dt = 1.0 / m_sampleRate;
    // Armed (m_acq 1) reads as 8192, complete (m_acq 3) as 1, and any other state as 0.
    if (h == "INR" && q) {
        // Bit 0: a new acquisition is complete; bit 13: the trigger is armed.
        r = std::to_string((m_acq == 3 ? 1 : 0) | (m_acq == 1 ? 0x2000 : 0));
        return true;
    }
    if (h == "TRIG_DELAY") {
        if (q)
            r = num((0.5 - m_opt.triggerPositionPct / 100.0) * double(m_record) * dt);
        return true;
    }
    // The channel is in the argument here, not in the header: "C2,ON" gives n = 2, and the search
    // for ",ON" decides the state. Any argument without ",ON" switches the limit off.
    if (h == "BANDWIDTH_LIMIT" && !q) {
        int n = 0;
        std::string rest;
        const std::string args = text::upper(a);
        if (!channelHeader(args, "C", n, rest) || n < 1 || n > m_opt.channels)
            return false;
        m_ch[size_t(n - 1)].bwLimit = args.find(",ON") != std::string::npos;
        return true;
    }
    int c = 0;
    std::string rest;
    // Everything below is addressed to a channel, so other headers and channels out of range end
    // here.
    if (!channelHeader(h, "C", c, rest) || c < 1 || c > m_opt.channels)
        return false;
    Channel &ch = m_ch[size_t(c - 1)];
    if (rest == "TRACE" && !q) {
        ch.on = text::upper(a) == "ON";
        return true;
    }
    if (rest == "VOLT_DIV" && q) {
        r = num(ch.scale);
        return true;
    }
    if (rest == "OFST" && q) {
        r = num(ch.offset);
        return true;
    }
    if (rest == "INSPECT" && q) {
        std::string item = a;
        // Quotes go first, because spaces inside them reach the ends of the text, where the
        // trimming can remove them, only afterwards.
        item.erase(std::remove(item.begin(), item.end(), '"'), item.end());
        while (!item.empty() && item.back() == ' ')
            item.pop_back();
        while (!item.empty() && item.front() == ' ')
            item.erase(0, 1);
        if (text::upper(item) != "WAVEDESC")
            return false;
        // The descriptor's VERTICAL_OFFSET is subtracted from gain times code, hence the negated
        // zeroVolts. HORIZ_OFFSET is the first sample's time from the trigger: index 500 at 1 ns
        // gives -5e-07. The last valid point is held at 0 or above for an empty record.
        const std::string n = std::to_string(m_record);
        const struct {
            const char *key;
            std::string value;
        } lines[] = {
            {"DESCRIPTOR_NAME", "WAVEDESC"},
            {"TEMPLATE_NAME", "LECROY_2_3"},
            {"COMM_TYPE", "byte"},
            {"COMM_ORDER", "HIFIRST"},
            {"WAVE_ARRAY_COUNT", n},
            {"PNTS_PER_SCREEN", n},
            {"FIRST_VALID_PNT", "0"},
            {"LAST_VALID_PNT", std::to_string(std::max(0, m_record - 1))},
            {"VERTICAL_GAIN", num(voltsPerCode(c))},
            {"VERTICAL_OFFSET", num(-zeroVolts(c))},
            {"MAX_VALUE", "127"},
            {"MIN_VALUE", "-128"},
            {"NOMINAL_BITS", "8"},
            {"HORIZ_INTERVAL", num(dt)},
            {"HORIZ_OFFSET", num(-double(triggerIndex()) * dt)},
            {"PIXEL_OFFSET", "0"},
            {"VERTUNIT", "V"},
            {"HORUNIT", "S"},
            {"ACQ_VERT_OFFSET", num(ch.offset)},
        };
        std::string text = "\"WAVEDESC: \r\n";
        // Keys are padded to 20 characters so the colons line up; one pair of quotes encloses the
        // whole list.
        for (const auto &l : lines) {
            char pad[40];
            std::snprintf(pad, sizeof pad, "%-20s", l.key);
            text += std::string(pad) + ": " + l.value + "\r\n";
        }
        r = text + "\"";
        return true;
    }
    return false;
}

} // namespace dsosim
