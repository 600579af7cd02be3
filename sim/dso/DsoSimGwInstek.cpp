// The GW Instek instruments of the dedicated driver's four families, on top
// of the brand's common commands:
//  - GDS-2000 (family 0): ":ACQ:LENG?" gives the record (at most 25,000
//    points); numeric trigger codes; ":ACQn:MEM?" a block of 2n + 8 bytes,
//    the sampling period as a big-endian float in front of the words;
//  - GDS-1000A (family 1): the same block, records of 4,000, 1,000,000 or
//    2,000,000 points; the sample rate follows the time base in 1-2-5 steps
//    (1 ns/div to 0.5 s/div); ":TIM:DEL?" places the trigger;
//  - GDS-3000 (family 2) and GDS-2000E (family 3): ":ACQn:MEM?" answers a
//    text header ("Key,value;" fields, among them "Sampling Period," and
//    "Trigger Address,", the trigger's sample less one) before the block of
//    16-bit words.
// Every family counts volts from 0 V; a level is the channel's volts per
// division times the family's factor.

#include "sim/dso/DsoSimScope.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace dsosim {

namespace {

struct GwModel {
    const char *name;
    int family;
};

// The instruments the dedicated driver knows, as their identity names them.
const GwModel kGwModels[] = {
    {"GDS-2062", 0}, {"GDS-2064", 0}, {"GDS-2102", 0}, {"GDS-2104", 0}, {"GDS-2202", 0}, {"GDS-2204", 0},
    {"GDS-1062A", 1}, {"GDS-1102A", 1}, {"GDS-1152A", 1},
    {"GDS-3152", 2}, {"GDS-3252", 2}, {"GDS-3352", 2}, {"GDS-3154", 2}, {"GDS-3254", 2}, {"GDS-3354", 2},
    {"GDS-2072E", 3}, {"GDS-2102E", 3}, {"GDS-2202E", 3}, {"GDS-2074E", 3}, {"GDS-2104E", 3}, {"GDS-2204E", 3},
};

// GDS-1000A: sample rate by time-base step (step 0 is 1 ns/div).
const double kStepRates[27] = {
    25e9, 10e9, 5e9, 2.5e9, 1e9, 500e6, 500e6, 500e6, 500e6, 250e6, 125e6, 50e6, 25e6, 12.5e6,
    5e6, 2.5e6, 1.25e6, 500e3, 250e3, 125e3, 50e3, 25e3, 12.5e3, 5e3, 2.5e3, 1.25e3, 500,
};

double stepSeconds(int step)
{
    static const double mantissa[3] = {1, 2, 5};
    return mantissa[step % 3] * std::pow(10.0, step / 3) * 1e-9;
}

std::string text(double v, const char *format = "%.9e")
{
    char buf[48];
    std::snprintf(buf, sizeof buf, format, v);
    return buf;
}

bool isOff(const std::string &a)
{
    return a == "0" || a == "OFF" || a == "off" || a == "Off";
}

} // namespace

int gwInstekFamily(const std::string &line)
{
    for (const GwModel &m : kGwModels) {
        if (line == m.name)
            return m.family;
    }
    return -1;
}

double gwInstekLevel(int family)
{
    switch (family) {
    case 0: return 0.043;
    case 1: return 0.038;
    default: return 0.039;
    }
}

void SimScope::gwInit()
{
    // Ten divisions across the record; a GDS-1000A sits on the step of its
    // sample rate.
    m_timePerDivS = double(m_record) / m_sampleRate / 10.0;
    if (m_gwFamily == 1) {
        for (int s = 0; s < 27; ++s) {
            if (std::fabs(kStepRates[s] - m_sampleRate) <= 1e-9 * m_sampleRate) {
                m_timePerDivS = stepSeconds(s);
                break;
            }
        }
    }
}

std::string SimScope::gwMemory(int c) const
{
    const double dt = 1.0 / m_sampleRate;
    if (m_gwFamily <= 1) {
        std::string payload(8, '\0');
        const float period = float(dt);
        uint32_t bits = 0;
        std::memcpy(&bits, &period, sizeof bits);
        for (int i = 0; i < 4; ++i)
            payload[size_t(i)] = char((bits >> (24 - 8 * i)) & 0xFF);
        payload[7] = char(c);
        return block(payload + channelBytes(c));
    }
    std::string head = "Format,1.0B;Memory Length," + std::to_string(m_record) + ";Trigger Address," + std::to_string(triggerIndex() - 1)
                       + ";Source,CH" + std::to_string(c) + ";Vertical Scale," + text(m_ch[size_t(c - 1)].scale, "%.3e")
                       + ";Horizontal Scale," + text(m_timePerDivS, "%.3e") + ";Sampling Period," + text(dt) + ";Waveform Data;\n";
    return head + block(channelBytes(c));
}

bool SimScope::gwFamily(const std::string &h, const std::string &a, bool q, std::string &r)
{
    int c = 0;
    const bool channel = (headerMatches(h, "CHANnel#:DISPlay", &c) || headerMatches(h, "CHANnel#:SCALe", &c)
                          || headerMatches(h, "CHANnel#:OFFSet", &c) || headerMatches(h, "CHANnel#:INVert", &c)
                          || headerMatches(h, "CHANnel#:PROBe", &c) || headerMatches(h, "CHANnel#:BWLimit", &c)
                          || headerMatches(h, "CHANnel#:COUPling", &c) || headerMatches(h, "ACQuire#:MEMory", &c));
    if (channel && (c < 1 || c > m_opt.channels))
        return false;
    Channel *ch = channel ? &m_ch[size_t(c - 1)] : nullptr;
    if (headerMatches(h, "CHANnel#:DISPlay")) {
        if (q)
            r = ch->on ? "1" : "0";
        else
            ch->on = !isOff(a);
        return true;
    }
    if (headerMatches(h, "CHANnel#:SCALe")) {
        if (q)
            r = text(ch->scale, "%.3e");
        else if (std::atof(a.c_str()) > 0)
            ch->scale = std::atof(a.c_str());
        return true;
    }
    if (headerMatches(h, "CHANnel#:OFFSet") || headerMatches(h, "CHANnel#:INVert") || headerMatches(h, "CHANnel#:PROBe")
        || headerMatches(h, "CHANnel#:BWLimit") || headerMatches(h, "CHANnel#:COUPling"))
        return !q;
    if (headerMatches(h, "ACQuire#:MEMory")) {
        if (!q)
            return false;
        r = gwMemory(c);
        return true;
    }
    const double dt = 1.0 / m_sampleRate;
    if (headerMatches(h, "TIMebase:SCALe")) {
        if (q) {
            r = text(m_timePerDivS, "%.3e");
        } else if (std::atof(a.c_str()) > 0) {
            const double want = std::atof(a.c_str());
            m_timePerDivS = want;
            if (m_gwFamily == 1) {
                // The nearest step, and its sample rate.
                int best = 0;
                for (int s = 1; s < 27; ++s) {
                    if (std::fabs(std::log(stepSeconds(s) / want)) < std::fabs(std::log(stepSeconds(best) / want)))
                        best = s;
                }
                m_timePerDivS = stepSeconds(best);
                m_sampleRate = kStepRates[best];
            }
        }
        return true;
    }
    if (headerMatches(h, "TIMebase:DELay")) {
        if (!q)
            return true;
        r = text(double(m_record / 2 - triggerIndex()) * dt);
        return true;
    }
    if (headerMatches(h, "ACQuire:LENGth")) {
        // The length code selects the memory form; the record stays.
        if (q)
            r = std::to_string(m_record);
        return true;
    }
    if (headerMatches(h, "TRIGger:SOURce")) {
        if (q)
            r = m_trigSource.empty() ? "CH1" : m_trigSource;
        else
            m_trigSource = a;
        return true;
    }
    if (headerMatches(h, "TRIGger:MODe")) {
        answerOrTake(q, a, r, m_trigMode);
        return true;
    }
    if (headerMatches(h, "TRIGger:TYPe") || headerMatches(h, "TRIGger:SLOPe") || headerMatches(h, "TRIGger:EDGe:SLOPe")
        || headerMatches(h, "TRIGger:COUPling") || headerMatches(h, "TRIGger:LEVel"))
        return !q;
    if (headerMatches(h, "RUN") || headerMatches(h, "SINGle")) {
        arm();
        return true;
    }
    if (headerMatches(h, "STOP")) {
        stopAcquisition();
        return true;
    }
    return false;
}

} // namespace dsosim
