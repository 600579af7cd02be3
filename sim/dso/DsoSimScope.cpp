#include "sim/dso/DsoSimScope.h"

#include <algorithm>
#include <chrono>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <thread>

namespace dsosim {

namespace {

using uchar = unsigned char;

int64_t nowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

std::string upper(std::string s)
{
    for (char &c : s)
        c = char(std::toupper(uchar(c)));
    return s;
}

std::string trim(const std::string &s)
{
    size_t a = 0, b = s.size();
    while (a < b && std::isspace(uchar(s[a])))
        ++a;
    while (b > a && std::isspace(uchar(s[b - 1])))
        --b;
    return s.substr(a, b - a);
}

std::vector<std::string> split(const std::string &s, char sep)
{
    std::vector<std::string> out;
    std::string cur;
    bool quoted = false;
    for (char c : s) {
        if (c == '"')
            quoted = !quoted;
        if (c == sep && !quoted) {
            out.push_back(cur);
            cur.clear();
        } else {
            cur += c;
        }
    }
    out.push_back(cur);
    return out;
}

// One header token against a pattern token: the pattern's leading capitals
// are the short form, the whole pattern the long form; any abbreviation
// between them is accepted, in any letter case. A trailing '#' in the
// pattern stands for the channel digits the token must carry.
bool tokenMatches(const std::string &token, const char *pattern, int *number)
{
    std::string pat(pattern);
    const bool numbered = !pat.empty() && pat.back() == '#';
    if (numbered)
        pat.pop_back();
    std::string word = token;
    if (numbered) {
        size_t d = word.size();
        while (d > 0 && std::isdigit(uchar(word[d - 1])))
            --d;
        if (d == word.size())
            return false;
        if (number)
            *number = std::atoi(word.c_str() + d);
        word.resize(d);
    }
    size_t shortLen = 0;
    while (shortLen < pat.size() && (std::isupper(uchar(pat[shortLen])) || std::isdigit(uchar(pat[shortLen])) || pat[shortLen] == '_'))
        ++shortLen;
    const std::string longForm = upper(pat);
    return word.size() >= shortLen && word.size() <= longForm.size() && longForm.compare(0, word.size(), word) == 0;
}

// A whole header ("HORIZONTAL:MAIN:SAMPLERATE", upper case, no leading ':'
// or '?') against a pattern of tokens; *n gets the first channel number.
bool match(const std::string &header, const char *pattern, int *n = nullptr)
{
    const std::vector<std::string> h = split(header, ':');
    const std::vector<std::string> p = split(pattern, ':');
    if (h.size() != p.size())
        return false;
    bool gotNumber = false;
    for (size_t i = 0; i < h.size(); ++i) {
        int num = 0;
        if (!tokenMatches(h[i], p[i].c_str(), &num))
            return false;
        if (!gotNumber && std::strchr(p[i].c_str(), '#')) {
            if (n)
                *n = num;
            gotNumber = true;
        }
    }
    return true;
}

bool startsWithCi(const std::string &s, const char *prefix)
{
    return upper(s).rfind(upper(prefix), 0) == 0;
}

} // namespace

bool headerMatches(const std::string &header, const char *pattern, int *n)
{
    return match(header, pattern, n);
}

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
    if (brand == GwInstek)
        s = "GW INSTEK" + s.substr(2);
    return s;
}

SimScope::SimScope(const ScopeOptions &options)
    : m_opt(options), m_record(options.recordLength), m_sampleRate(options.sampleRate)
{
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
    m_ch.resize(size_t(std::max(1, m_opt.channels)));
    for (size_t i = 0; i < m_ch.size(); ++i) {
        m_ch[i].scale = i == 0 ? 1.0 : 0.5;
        m_ch[i].offset = i == 0 ? 1.5 : 0.0;
    }
    m_dataStop = m_record;
    m_unsigned = m_opt.keysightUnsignedAtStart;
    // The own brand moves a trace by its position in divisions.
    if (m_opt.brand == Own)
        for (Channel &c : m_ch) {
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

int SimScope::acquisitionState()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    updateAcquisition();
    return m_acq;
}

void SimScope::arm()
{
    if (m_opt.ignoreRun)
        return;
    m_acq = 1;
    m_armedAtMs = nowMs();
}

void SimScope::updateAcquisition()
{
    if (m_acq == 1 && m_opt.autoTriggerMs >= 0 && nowMs() - m_armedAtMs >= m_opt.autoTriggerMs)
        m_acq = m_opt.neverComplete ? 2 : 3;
}

void SimScope::trigger()
{
    if (m_acq == 1)
        m_acq = m_opt.neverComplete ? 2 : 3;
}

void SimScope::fireTrigger()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    trigger();
}

void SimScope::fireTrigger(const SclTrace &trace)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_trace = trace;
    m_haveTrace = true;
    ++m_traceGeneration;
    trigger();
}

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
        errno = 0;
        const long long v = std::strtoll(p.c_str(), &end, 10);
        if (p.empty() || *end != '\0' || errno == ERANGE || (!edges.empty() && v < edges.back()))
            return false;
        edges.push_back(v);
    }
    firstHigh = parts[0] == "1";
    edgesPs = std::move(edges);
    return true;
}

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
    const int64_t half = std::max<int64_t>(1, int64_t(std::llround(m_opt.edgeS * 0.5e12)));
    const std::vector<int64_t> &e = m_trace.edgesPs;
    const auto it = std::lower_bound(e.begin(), e.end(), t - half);
    if (it != e.end() && *it <= t + half) {
        // The edge near t: the level before it and after it.
        const bool before = m_trace.highAt(*it - 1);
        const double frac = std::clamp(double(t - (*it - half)) / double(2 * half), 0.0, 1.0);
        const double from = before ? 3.3 : 0.0, to = before ? 0.0 : 3.3;
        return from + (to - from) * frac;
    }
    return m_trace.highAt(t) ? 3.3 : 0.0;
}

void SimScope::queueError(int code, const char *text)
{
    if (m_errors.size() < 32)
        m_errors.push_back(std::to_string(code) + ",\"" + text + "\"");
}

int SimScope::triggerIndex() const
{
    return int(double(m_record) * m_opt.triggerPositionPct / 100.0);
}

double SimScope::sampleVolts(int channel, int64_t index) const
{
    const double dt = 1.0 / m_sampleRate;
    const double t = double(index - triggerIndex()) * dt;
    if (channel == 1 && m_haveTrace)
        return sclVolts(t);
    if (channel == 1) {
        const double period = 1.0 / m_opt.sclHz;
        double phi = std::fmod(t - m_opt.sclPhaseS, period);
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
    if (channel == 2)
        return -1.0 + 2.0 * double(index) / double(std::max(1, m_record - 1));
    return std::sin(2 * M_PI * 1000.0 * channel * t);
}

double SimScope::voltsPerCode(int channel) const
{
    if (m_gwFamily >= 0)
        return m_ch[size_t(channel - 1)].scale * gwInstekLevel(m_gwFamily);
    if (m_opt.brand == Own)
        return m_ch[size_t(channel - 1)].scale / 1000.0;
    return m_ch[size_t(channel - 1)].scale / 25.0;
}

double SimScope::zeroVolts(int channel) const
{
    const Channel &ch = m_ch[size_t(channel - 1)];
    if (m_gwFamily >= 0)
        return 0.0;
    if (m_opt.brand == Own)
        return ch.offset - ch.position * ch.scale;
    return ch.offset;
}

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

std::string SimScope::channelBytes(int channel) const
{
    const Channel &ch = m_ch[size_t(channel - 1)];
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

std::string SimScope::number(double v) const
{
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.17g", v);
    return buf;
}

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
            if (!first && header[0] != ':' && header[0] != '*' && !path.empty())
                header = path + ":" + header;
            first = false;
            while (!header.empty() && header[0] == ':')
                header.erase(0, 1);
            const bool query = !header.empty() && header.back() == '?';
            std::string h = upper(query ? header.substr(0, header.size() - 1) : header);
            const size_t lastColon = h.rfind(':');
            path = lastColon == std::string::npos ? std::string() : h.substr(0, lastColon);
            if (query && !m_opt.silentQuery.empty() && upper(m_opt.silentQuery) == upper(header))
                silent = true;
            std::string r;
            const bool known = handleOne(h, args, query, r);
            if (!known) {
                queueError(-113, "Undefined header");
                r.clear();
            }
            if (query) {
                if (anyQuery)
                    reply += ";";
                reply += r;
                anyQuery = true;
            }
        }
    }
    if (m_opt.replyDelayMs > 0 && anyQuery)
        std::this_thread::sleep_for(std::chrono::milliseconds(m_opt.replyDelayMs));
    if (silent)
        return false;
    return anyQuery;
}

bool SimScope::handleOne(const std::string &h, const std::string &a, bool q, std::string &r)
{
    if (h == "*IDN") {
        r = m_opt.identity;
        return q;
    }
    if (h == "*RST" || h == "*CLS") {
        m_errors.clear();
        return true;
    }
    // The control command of the whole-program runs: the analyzer's trigger fired.
    if (h == "SIMULATE:TRIGGER" && !q) {
        SclTrace t;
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

bool SimScope::tek(const std::string &h, const std::string &a, bool q, std::string &r)
{
    const bool tds = m_opt.modelLine == "TDS";
    const char *trig = tds ? "TRIGger:MAIn" : "TRIGger:A";
    const std::string t = trig;
    int c = 0;
    auto channelOk = [&]() { return c >= 1 && c <= m_opt.channels; };
    if (match(h, "HEADer")) {
        if (q)
            r = m_headerOn ? "1" : "0";
        else
            m_headerOn = !startsWithCi(a, "OFF") && a != "0";
        return true;
    }
    if (match(h, "CH#:SCAle", &c) && channelOk()) {
        if (q)
            r = number(m_ch[size_t(c - 1)].scale);
        return true;
    }
    if (match(h, "CH#:POSition", &c) && channelOk()) {
        const Channel &ch = m_ch[size_t(c - 1)];
        r = number(-ch.offset / ch.scale);
        return true;
    }
    if (match(h, "CH#:COUPling", &c) && channelOk()) {
        r = m_ch[size_t(c - 1)].ac ? "AC" : "DC";
        return true;
    }
    if (match(h, "CH#:BANdwidth", &c) && channelOk()) {
        r = m_ch[size_t(c - 1)].bwLimit ? "20.0000E+6" : "200.0000E+6";
        return true;
    }
    if (match(h, "CH#:PROBEFunc:EXTAtten", &c) && channelOk()) {
        r = number(m_ch[size_t(c - 1)].probe);
        return true;
    }
    if (match(h, "HORizontal:RECOrdlength")) {
        if (q)
            r = std::to_string(m_record);
        else if (std::atoi(a.c_str()) > 0)
            m_record = std::atoi(a.c_str());
        return true;
    }
    if (match(h, "HORizontal:ROLL") || match(h, "HORizontal:VIEW"))
        return true;
    if (match(h, "HORizontal:MAIn:SAMPLERate") || (!tds && match(h, "HORizontal:SAMPLERate"))) {
        if (q)
            r = number(m_sampleRate);
        else if (std::atof(a.c_str()) > 0)
            m_sampleRate = std::atof(a.c_str());
        return true;
    }
    if (match(h, "HORizontal:POSition")) {
        r = number(m_opt.triggerPositionPct);
        return true;
    }
    if (match(h, (t + ":EDGE:SOURce").c_str())) {
        if (q) {
            r = m_trigSource.empty() ? "CH1" : m_trigSource;
        } else {
            const std::string src = upper(a);
            if (std::find(m_opt.triggerSources.begin(), m_opt.triggerSources.end(), src) != m_opt.triggerSources.end())
                m_trigSource = src;
            else
                queueError(-224, "Illegal parameter value");
        }
        return true;
    }
    if (match(h, (t + ":EDGE:SLOpe").c_str()) || match(h, (t + ":EDGE:COUPling").c_str()) || match(h, (t + ":LEVel").c_str())
        || match(h, (t + ":LEVel:CH#").c_str()))
        return true;
    if (match(h, (t + ":MODe").c_str())) {
        if (q)
            r = m_trigMode;
        else
            m_trigMode = startsWithCi(a, "NORM") ? "NORMAL" : upper(a);
        return true;
    }
    if (match(h, "TRIGger:STATE")) {
        r = m_acq == 1 ? "READY" : m_acq == 2 ? "TRIGGER" : "SAVE";
        return true;
    }
    if (match(h, "ACQuire:STOPAfter"))
        return true;
    if (match(h, "ACQuire:STATE")) {
        if (q) {
            r = (m_acq == 1 || m_acq == 2) ? "1" : "0";
        } else if (startsWithCi(a, "RUN") || a == "1" || startsWithCi(a, "ON")) {
            arm();
        } else if (m_acq == 1 || m_acq == 2) {
            m_acq = 0;
        }
        return true;
    }
    if (match(h, "SELect:CH#", &c) && channelOk()) {
        if (q)
            r = m_ch[size_t(c - 1)].on ? "1" : "0";
        else
            m_ch[size_t(c - 1)].on = a == "1" || startsWithCi(a, "ON");
        return true;
    }
    if (match(h, "DATa:SOUrce")) {
        int n = 0;
        if (q)
            r = "CH" + std::to_string(m_dataSource);
        else if (tokenMatches(upper(a), "CH#", &n) && n >= 1 && n <= m_opt.channels)
            m_dataSource = n;
        else
            queueError(-224, "Illegal parameter value");
        return true;
    }
    if (match(h, "DATa:ENCdg") || match(h, "DATa:WIDth"))
        return true;
    if (match(h, "DATa:STARt")) {
        m_dataStart = std::atoi(a.c_str());
        return true;
    }
    if (match(h, "DATa:STOP")) {
        m_dataStop = std::atoi(a.c_str());
        return true;
    }
    // Both preamble trees: the instruments answer the older WFMPre names too.
    for (const char *pre : {"WFMPre", "WFMOutpre"}) {
        const std::string p = pre;
        if (match(h, (p + ":XINcr").c_str())) {
            r = number(1.0 / m_sampleRate);
            return true;
        }
        if (match(h, (p + ":YMUlt").c_str())) {
            r = number(voltsPerCode(m_dataSource));
            return true;
        }
        if (match(h, (p + ":YOFf").c_str()) || match(h, (p + ":YZEro").c_str())) {
            r = "0";
            return true;
        }
    }
    // What the dedicated driver asks besides: busy state, delay and
    // horizontal queries of both trees, channel offsets, probe gains, labels
    // and the AUX input's set-up.
    if (match(h, "BUSY") && q) {
        r = (m_acq == 1 || m_acq == 2) ? "1" : "0";
        return true;
    }
    if (match(h, "HORizontal:DELay:MODe") || match(h, "HORizontal:DELay:STATe")) {
        if (q)
            r = "0";
        return true;
    }
    if (match(h, "HORizontal:DELay:TIMe")) {
        if (q)
            r = "0";
        return true;
    }
    if (match(h, "HORizontal:TRIGger:POSition")) {
        if (q)
            r = number(m_opt.triggerPositionPct);
        return true;
    }
    if (match(h, "HORizontal:SCAle") || match(h, "HORizontal:MAIn:SCAle")) {
        if (q)
            r = number(double(m_record) / m_sampleRate / 10.0);
        return true;
    }
    if (match(h, "CH#:OFFSet", &c) && channelOk()) {
        if (q)
            r = number(m_ch[size_t(c - 1)].offset);
        return true;
    }
    if (match(h, "CH#:PRObe", &c) && channelOk()) {
        if (q)
            r = number(m_ch[size_t(c - 1)].probe);
        return true;
    }
    if (match(h, "CH#:PRObe:GAIN", &c) && channelOk()) {
        if (q)
            r = number(1.0 / m_ch[size_t(c - 1)].probe);
        return true;
    }
    if ((match(h, "CH#:LABel", &c) || match(h, "CH#:LABel:NAMe", &c)) && channelOk()) {
        if (q)
            r = "\"CH" + std::to_string(c) + "\"";
        return true;
    }
    if (match(h, "AUXin:PRObe:GAIN") || match(h, "TRIGger:AUXLevel"))
        return true;
    if (match(h, "CURVe")) {
        if (!q)
            return false;
        r = block(channelBytes(m_dataSource));
        return true;
    }
    if (match(h, "SYSTem:ERRor") || match(h, "EVMsg")) {
        if (m_errors.empty()) {
            r = "0,\"No events to report - queue empty\"";
        } else {
            r = m_errors.front();
            m_errors.pop_front();
        }
        return true;
    }
    return false;
}

bool SimScope::keysight(const std::string &h, const std::string &a, bool q, std::string &r)
{
    const bool infiniium = m_opt.modelLine == "Infiniium";
    int c = 0;
    auto channelOk = [&]() { return c >= 1 && c <= m_opt.channels; };
    if (match(h, "KEY:LOCK") || match(h, "TIMebase:MODE") || match(h, "TRIGger:MODE") || match(h, "TRIGger:EDGE:SLOPe")
        || match(h, "TRIGger:EDGE:COUPling") || match(h, "ACQuire:MODE") || match(h, "TRIGger:LEVel")
        || match(h, "TRIGger:EDGE:LEVel"))
        return true;
    if (match(h, "SYSTem:ERRor")) {
        if (m_errors.empty()) {
            r = "+0,\"No error\"";
        } else {
            r = m_errors.front();
            m_errors.pop_front();
        }
        return true;
    }
    if (match(h, "CHANnel#:SCALe", &c) && channelOk()) {
        if (c == m_opt.errorChannel)
            queueError(-221, "Settings conflict");
        r = number(m_ch[size_t(c - 1)].scale);
        return true;
    }
    if (match(h, "CHANnel#:DISPlay", &c) && channelOk()) {
        if (q)
            r = m_ch[size_t(c - 1)].on ? "1" : "0";
        else
            m_ch[size_t(c - 1)].on = a == "1" || startsWithCi(a, "ON");
        return true;
    }
    // What the dedicated driver asks besides: the operation event register,
    // the time base's delay and range (both trees), the Infiniium probe
    // commands and labels.
    if (match(h, "OPERegister:EVENt")) {
        if (q)
            r = "0";
        return true;
    }
    if (match(h, "TIMebase:DELay") || match(h, "TIMebase:WINDow:DELay") || match(h, "TIMebase:OFFSet")
        || match(h, "TIMebase:POSition")) {
        if (q)
            r = number((0.5 - m_opt.triggerPositionPct / 100.0) * double(m_record) / m_sampleRate);
        return true;
    }
    if (match(h, "TIMebase:RANGe") || match(h, "TIMebase:SCALe")) {
        if (q)
            r = number(double(m_record) / m_sampleRate / (match(h, "TIMebase:SCALe") ? 10.0 : 1.0));
        return true;
    }
    if (match(h, "TIMebase:VIEW") || match(h, "TRIGger:EDGE:SWEep"))
        return true;
    if (match(h, "CHANnel#:PROBe:ATTenuation", &c) && channelOk()) {
        if (q)
            r = "DIV" + number(m_ch[size_t(c - 1)].probe);
        else
            m_ch[size_t(c - 1)].probe = startsWithCi(a, "DIV10") ? 10 : 1;
        return true;
    }
    if (match(h, "CHANnel#:PROBe:COUPling", &c) && channelOk()) {
        if (q)
            r = m_ch[size_t(c - 1)].ac ? "AC" : "DC";
        else
            m_ch[size_t(c - 1)].ac = startsWithCi(a, "AC");
        return true;
    }
    if (match(h, "CHANnel#:LABel", &c) && channelOk()) {
        if (q)
            r = "\"CHAN" + std::to_string(c) + "\"";
        return true;
    }
    if (match(h, "CHANnel#:COUPling", &c) && channelOk()) {
        r = m_ch[size_t(c - 1)].ac ? "AC" : "DC";
        return true;
    }
    if (match(h, "CHANnel#:BWLimit", &c) && channelOk()) {
        r = m_ch[size_t(c - 1)].bwLimit ? "1" : "0";
        return true;
    }
    if (match(h, "CHANnel#:PROBe", &c) && channelOk()) {
        r = number(m_ch[size_t(c - 1)].probe);
        return true;
    }
    if (match(h, "CHANnel#:OFFSet", &c) && channelOk()) {
        r = number(m_ch[size_t(c - 1)].offset);
        return true;
    }
    if (match(h, "OPERegister:CONDition")) {
        r = (m_acq == 1 || m_acq == 2) ? "8" : "0";
        return true;
    }
    if (match(h, "AER")) {
        r = m_acq == 1 ? "1" : "0";
        return true;
    }
    if (match(h, "ACQuire:POINts") || match(h, "ACQuire:POINts:ANALog") || match(h, "WAVeform:POINts")) {
        if (q)
            r = std::to_string(m_record);
        return true;
    }
    if (match(h, "WAVeform:POINts:MODE"))
        return true;
    if (match(h, "TRIGger:EDGE:SOURce")) {
        if (q) {
            r = m_trigSource.empty() ? "CHAN1" : m_trigSource;
        } else {
            const std::string src = upper(a);
            if ((infiniium && src == "AUX") || (!infiniium && src == "EXT"))
                m_trigSource = src;
            else
                queueError(-224, "Illegal parameter value");
        }
        return true;
    }
    if (match(h, "TRIGger:SWEep")) {
        if (q) {
            r = m_trigMode;
        } else {
            const std::string v = upper(a);
            if (tokenMatches(v, "TRIGgered", nullptr) && infiniium)
                m_trigMode = "TRIG";
            else if (tokenMatches(v, "NORMal", nullptr) && !infiniium)
                m_trigMode = "NORM";
            else if (tokenMatches(v, "AUTO", nullptr))
                m_trigMode = "AUTO";
            else
                queueError(-224, "Illegal parameter value");
        }
        return true;
    }
    if (match(h, "ACQuire:SRATe") || match(h, "ACQuire:SRATe:ANALog")) {
        r = number(m_sampleRate);
        return true;
    }
    if (match(h, "SINGle")) {
        arm();
        return true;
    }
    if (match(h, "STOP")) {
        if (m_acq == 1 || m_acq == 2)
            m_acq = 0;
        return true;
    }
    if (match(h, "ACQuire:INTerpolate")) {
        if (q)
            r = m_interpolate;
        else
            m_interpolate = a;
        return true;
    }
    if (match(h, "WAVeform:XINCrement")) {
        r = number(1.0 / m_sampleRate);
        return true;
    }
    if (match(h, "WAVeform:XORigin")) {
        r = number(-double(triggerIndex()) / m_sampleRate);
        return true;
    }
    if (match(h, "WAVeform:XREFerence")) {
        r = "0";
        return true;
    }
    if (match(h, "WAVeform:SOURce")) {
        int n = 0;
        if (q)
            r = "CHAN" + std::to_string(m_dataSource);
        else if ((tokenMatches(upper(a), "CHANnel#", &n)) && n >= 1 && n <= m_opt.channels)
            m_dataSource = n;
        else
            queueError(-224, "Illegal parameter value");
        return true;
    }
    if (match(h, "WAVeform:FORMat")) {
        if (q)
            r = "BYTE";
        return true;
    }
    if (match(h, "WAVeform:UNSigned")) {
        if (q)
            r = m_unsigned ? "1" : "0";
        else if (m_opt.keysightUnsigned)
            m_unsigned = startsWithCi(a, "ON") || a == "1";
        else
            queueError(-113, "Undefined header");
        return true;
    }
    if (match(h, "WAVeform:YINCrement")) {
        r = number(voltsPerCode(m_dataSource));
        return true;
    }
    if (match(h, "WAVeform:YORigin")) {
        r = number(zeroVolts(m_dataSource));
        return true;
    }
    if (match(h, "WAVeform:YREFerence")) {
        r = m_unsigned ? "128" : "0";
        return true;
    }
    if (match(h, "WAVeform:PREamble")) {
        r = "0,0," + std::to_string(m_record) + ",1," + number(1.0 / m_sampleRate) + ",0,0," + number(voltsPerCode(m_dataSource)) + ","
            + number(zeroVolts(m_dataSource)) + "," + (m_unsigned ? "128" : "0");
        return true;
    }
    if (match(h, "WAVeform:DATA") && q) {
        r = block(channelBytes(m_dataSource));
        return true;
    }
    return false;
}

bool SimScope::rohde(const std::string &h, const std::string &a, bool q, std::string &r)
{
    if (namedLine() && rohdeNamed(h, a, q, r))
        return true;
    const bool hmo = m_opt.modelLine == "HMO";
    const std::string t = hmo ? "TRIGger:A" : "TRIGger1";
    int c = 0;
    auto channelOk = [&]() { return c >= 1 && c <= m_opt.channels; };
    if (match(h, "SYSTem:ERRor")) {
        if (m_errors.empty()) {
            r = "0,\"No error\"";
        } else {
            r = m_errors.front();
            m_errors.pop_front();
        }
        return true;
    }
    if (match(h, "CHANnel#:STATe", &c) && channelOk()) {
        r = m_ch[size_t(c - 1)].on ? "1" : "0";
        return true;
    }
    if (match(h, "FORMat")) {
        if (q) {
            r = m_format.empty() ? "ASC,0" : m_format;
        } else {
            std::string v = upper(a);
            v.erase(std::remove(v.begin(), v.end(), ' '), v.end());
            if ((!hmo && v == "UINT,8") || (hmo && v == "UINTEGER,8"))
                m_format = hmo ? "UINTEGER,8" : "UINT,8";
            else
                queueError(-224, "Illegal parameter value");
        }
        return true;
    }
    if (match(h, (t + ":SOURce").c_str())) {
        if (q)
            r = m_trigSource.empty() ? "CH1" : m_trigSource;
        else if (startsWithCi(a, "EXT"))
            m_trigSource = "EXTernanalog";
        return true;
    }
    if (match(h, (t + ":TYPE").c_str()) || match(h, (t + ":EDGE:SLOPe").c_str()) || match(h, (t + ":LEVel").c_str())
        || match(h, (t + ":ANEDge:COUPling").c_str()) || match(h, "TRIGger:EXTern:COUPling"))
        return true;
    if (match(h, (t + ":MODE").c_str())) {
        if (q)
            r = m_trigMode;
        else
            m_trigMode = startsWithCi(a, "NORM") ? "NORM" : upper(a);
        return true;
    }
    if (match(h, "CHANnel#:DATA:POINts", &c) && channelOk())
        return true;
    if (match(h, "ACQuire:SRATe")) {
        r = number(m_sampleRate);
        return true;
    }
    if (match(h, "STATus:OPERation:CONDition")) {
        r = (m_acq == 1 || m_acq == 2) ? "8" : "0";
        return true;
    }
    if (match(h, "SINGle")) {
        arm();
        return true;
    }
    if (match(h, "STOP")) {
        if (m_acq == 1 || m_acq == 2)
            m_acq = 0;
        return true;
    }
    const double dt = 1.0 / m_sampleRate;
    const double xstart = -double(triggerIndex()) * dt;
    if (match(h, "CHANnel#:DATA:HEADer", &c) && channelOk()) {
        r = number(xstart) + "," + number(xstart + double(m_record - 1) * dt) + "," + std::to_string(m_record) + ",1";
        return true;
    }
    if (match(h, "CHANnel#:DATA:XINCrement", &c) && channelOk()) {
        r = number(dt);
        return true;
    }
    if (match(h, "CHANnel#:DATA:XORigin", &c) && channelOk()) {
        r = number(xstart);
        return true;
    }
    if (match(h, "CHANnel#:DATA:YINCrement", &c) && channelOk()) {
        r = number(voltsPerCode(c));
        return true;
    }
    if (match(h, "CHANnel#:DATA:YORigin", &c) && channelOk()) {
        r = number(zeroVolts(c));
        return true;
    }
    if (match(h, "CHANnel#:DATA:YRESolution", &c) && channelOk()) {
        r = "8";
        return true;
    }
    if (match(h, "CHANnel#:COUPling", &c) && channelOk()) {
        r = m_ch[size_t(c - 1)].ac ? "ACL" : "DCLimit";
        return true;
    }
    if (match(h, "CHANnel#:BANDwidth", &c) && channelOk()) {
        r = m_ch[size_t(c - 1)].bwLimit ? "B20" : "FULL";
        return true;
    }
    if (match(h, "PROBe#:SETup:ATTenuation:MANual", &c) && channelOk()) {
        r = number(m_ch[size_t(c - 1)].probe);
        return true;
    }
    if (match(h, "CHANnel#:DATA", &c) && channelOk() && q) {
        r = block(channelBytes(c));
        return true;
    }
    return false;
}

bool SimScope::lecroy(const std::string &h, const std::string &a, bool q, std::string &r)
{
    if (lecroyNamed(h, a, q, r))
        return true;
    int c = 0;
    auto channelOk = [&]() { return c >= 1 && c <= m_opt.channels; };
    if (h == "CHDR" || h == "COMM_FORMAT" || h == "TRIG_SELECT" || h == "EX10:TRIG_SLOPE" || h == "EX10:TRIG_LEVEL"
        || h == "EX10:TRIG_COUPLING")
        return !q;
    if (h == "TRIG_MODE") {
        if (q) {
            r = m_acq == 3 ? "STOP" : m_trigMode;
        } else {
            m_trigMode = upper(a);
            if (m_trigMode == "SINGLE" || m_trigMode == "NORM")
                arm();
        }
        return true;
    }
    if (h == "INR" && q) {
        r = m_acq == 3 ? "1" : "0";
        return true;
    }
    if (h == "STOP" && !q) {
        if (m_acq == 1 || m_acq == 2)
            m_acq = 0;
        m_trigMode = "STOP";
        return true;
    }
    if (match(h, "C#:VDIV", &c) && channelOk()) {
        r = number(m_ch[size_t(c - 1)].scale);
        return true;
    }
    if (match(h, "C#:TRACE", &c) && channelOk()) {
        r = m_ch[size_t(c - 1)].on ? "ON" : "OFF";
        return true;
    }
    if (match(h, "C#:COUPLING", &c) && channelOk()) {
        r = m_ch[size_t(c - 1)].ac ? "A1M" : "D1M";
        return true;
    }
    if (match(h, "C#:ATTENUATION", &c) && channelOk()) {
        r = number(m_ch[size_t(c - 1)].probe);
        return true;
    }
    if (h == "BANDWIDTH_LIMIT" && q) {
        int n = 0;
        if (!tokenMatches(upper(a), "C#", &n) || n < 1 || n > m_opt.channels)
            return false;
        r = "C" + std::to_string(n) + (m_ch[size_t(n - 1)].bwLimit ? ",20MHZ" : ",OFF");
        return true;
    }
    if (match(h, "C#:INSPECT", &c) && channelOk() && q) {
        std::string item = a;
        item.erase(std::remove(item.begin(), item.end(), '"'), item.end());
        item = upper(trim(item));
        const double dt = 1.0 / m_sampleRate;
        std::string value;
        if (item == "WAVE_ARRAY_COUNT")
            value = std::to_string(m_record);
        else if (item == "HORIZ_INTERVAL")
            value = number(dt);
        else if (item == "HORIZ_OFFSET")
            value = number(-double(triggerIndex()) * dt);
        else if (item == "VERTICAL_GAIN")
            value = number(voltsPerCode(c));
        else if (item == "VERTICAL_OFFSET")
            value = number(-zeroVolts(c));
        else
            return false;
        char pad[40];
        std::snprintf(pad, sizeof pad, "%-20s", item.c_str());
        r = "\"" + std::string(pad) + ": " + value + "\r\n\"";
        return true;
    }
    if (match(h, "C#:WF", &c) && channelOk() && q) {
        const std::string bytes = channelBytes(c);
        char head[16];
        std::snprintf(head, sizeof head, "#9%09zu", bytes.size());
        std::string h2 = m_opt.badHashDigit ? std::string("#0") + std::to_string(bytes.size()) : std::string(head);
        r = "DAT1," + h2 + (m_opt.truncateBlock ? bytes.substr(0, bytes.size() / 2) : bytes + "\n");
        return true;
    }
    return false;
}

bool SimScope::gwinstek(const std::string &h, const std::string &a, bool q, std::string &r)
{
    if (m_gwFamily >= 0 && gwFamily(h, a, q, r))
        return true;
    int c = 0;
    auto channelOk = [&]() { return c >= 1 && c <= m_opt.channels; };
    if (match(h, "CHANnel#:SCALe", &c) && channelOk()) {
        r = number(m_ch[size_t(c - 1)].scale);
        return true;
    }
    if (match(h, "CHANnel#:OFFSet", &c) && channelOk()) {
        r = number(m_ch[size_t(c - 1)].offset);
        return true;
    }
    if (match(h, "CHANnel#:COUPling", &c) && channelOk()) {
        r = m_ch[size_t(c - 1)].ac ? "0" : "1";
        return true;
    }
    if (match(h, "CHANnel#:BWLimit", &c) && channelOk()) {
        r = m_ch[size_t(c - 1)].bwLimit ? "1" : "0";
        return true;
    }
    if (match(h, "CHANnel#:PROBe", &c) && channelOk()) {
        r = number(m_ch[size_t(c - 1)].probe);
        return true;
    }
    if (match(h, "ACQuire:RECOrdlength")) {
        if (q)
            r = std::to_string(m_record);
        else if (std::atoi(a.c_str()) > 0)
            m_record = std::atoi(a.c_str());
        return true;
    }
    if (match(h, "TRIGger:SOURce")) {
        if (q)
            r = m_trigSource.empty() ? "CH1" : m_trigSource;
        else
            m_trigSource = startsWithCi(a, "EXT") || a == "2" ? "EXT" : upper(a);
        return true;
    }
    if (match(h, "TRIGger:TYPe")) {
        if (q)
            r = "EDGE";
        return true;
    }
    if (match(h, "TRIGger:EDGe:SLOPe") || match(h, "TRIGger:COUPling") || match(h, "TRIGger:LEVel"))
        return true;
    if (match(h, "TRIGger:MODe")) {
        if (q)
            r = m_trigMode;
        else
            m_trigMode = startsWithCi(a, "NORM") || a == "1" ? "NORMAL" : upper(a);
        return true;
    }
    if (match(h, "ACQuire#:STATe", &c) && channelOk()) {
        r = (m_acq == 1 || m_acq == 2) ? "1" : "0";
        return true;
    }
    if (match(h, "SINGle")) {
        arm();
        return true;
    }
    if (match(h, "STOP")) {
        if (m_acq == 1 || m_acq == 2)
            m_acq = 0;
        return true;
    }
    const double dt = 1.0 / m_sampleRate;
    if (match(h, "TIMebase:SCALe")) {
        r = number(double(m_record) * dt / 10.0);
        return true;
    }
    if (match(h, "TIMebase:DELay")) {
        r = number(double(m_record / 2 - triggerIndex()) * dt);
        return true;
    }
    if (match(h, "ACQuire#:MEMory", &c) && channelOk() && q) {
        std::string payload(8, '\0');
        const float period = float(dt);
        uint32_t bits = 0;
        std::memcpy(&bits, &period, sizeof bits);
        for (int i = 0; i < 4; ++i)
            payload[size_t(i)] = char((bits >> (24 - 8 * i)) & 0xFF);
        payload[7] = char(c);
        payload += channelBytes(c);
        r = block(payload);
        return true;
    }
    return false;
}

// ---- the maker's own oscilloscope ------------------------------------------

namespace {

// A number with an optional unit suffix (any case) against a table of
// (suffix, factor); no suffix: the default factor. False for no number.
bool unitNumber(const std::string &text, const std::vector<std::pair<const char *, double>> &units, double plain, double &out)
{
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
    errno = 0;
    const double v = std::strtod(t.c_str(), &end);
    if (t.empty() || end != t.c_str() + t.size() || errno == ERANGE || !std::isfinite(v))
        return false;
    out = v * factor;
    return true;
}

// A value in the given unit steps, "1us", "250mV", "100MHz".
std::string withUnit(double v, const std::vector<std::pair<const char *, double>> &steps)
{
    for (const auto &row : steps)
        if (std::fabs(v) >= row.second || &row == &steps.back()) {
            char buf[48];
            std::snprintf(buf, sizeof buf, "%g%s", v / row.second, row.first);
            return buf;
        }
    return "0";
}

const std::vector<std::pair<const char *, double>> kVolts = {{"mV", 1e-3}, {"uV", 1e-6}, {"kV", 1e3}, {"V", 1}};
const std::vector<std::pair<const char *, double>> kTimeSteps = {{"s", 1e12}, {"ms", 1e9}, {"us", 1e6}, {"ns", 1e3}, {"ps", 1}};
const std::vector<std::pair<const char *, double>> kFreqSteps = {{"GHz", 1e9}, {"MHz", 1e6}, {"KHz", 1e3}, {"Hz", 1}};

} // namespace

// Status byte: low nibble 0 armed (waiting for the trigger), 2 running,
// 4 stopped, 6 roll / log mode; bit 7 acquired data ready.
int SimScope::ownStatusByte()
{
    if (m_opt.rollMode)
        return 6;
    if (m_acq == 1 || m_acq == 2)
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
    if (m_acq == 1 || m_acq == 2 || (m_acq == 0 && m_ownRunning)) {
        m_acq = 0;
        m_ownRunning = false;
        return;
    }
    m_acq = 0;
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
    const int64_t step = std::max<int64_t>(1, m_record / 10000);
    for (int64_t i = 0; i < m_record; i += step) {
        const double v = sampleVolts(m_dataSource, i);
        lo = i == 0 ? v : std::min(lo, v);
        hi = i == 0 ? v : std::max(hi, v);
    }
    const double mv = (which == 0 ? hi - lo : which == 1 ? hi : lo) * 1000.0;
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.0f", mv);
    return buf;
}

bool SimScope::own(const std::string &h, const std::string &a, bool q, std::string &r)
{
    int c = 0;
    auto channelOk = [&]() { return c >= 1 && c <= m_opt.channels; };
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
                m_opt.rollMode = true;
            } else if (!m_ownRunning && (m_acq == 0 || m_acq == 3) && !m_opt.rollMode && !m_opt.runStopIgnored) {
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
    if (match(h, "DATA:SOURCE:CH#", &c) && channelOk() && !q) {
        m_dataSource = c;
        return true;
    }
    if (h == "WAVEFORM" && q) {
        r = channelBytes(m_dataSource);   // 2 x record bytes, no block header
        return true;
    }
    if (h == "WFMPRE:YMUL" && q) {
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
        if (n < 1 || n > (64L << 20)) {
            queueError(-222, "Data out of range");
            return true;
        }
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
        if (!(ps >= 1)) {
            queueError(-222, "Data out of range");
            return true;
        }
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
