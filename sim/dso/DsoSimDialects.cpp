// The command dialects of the simulated Tektronix, Keysight/Agilent,
// Rohde & Schwarz/HAMEG, LeCroy and GW Instek instruments: each brand's
// headers, the answers it gives and the state its set commands change.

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
        answerOrTake(q, a, r, m_record);
        return true;
    }
    if (match(h, "HORizontal:ROLL") || match(h, "HORizontal:VIEW"))
        return true;
    if (match(h, "HORizontal:MAIn:SAMPLERate") || (!tds && match(h, "HORizontal:SAMPLERate"))) {
        answerOrTake(q, a, r, m_sampleRate);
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
            r = acquiring() ? "1" : "0";
        } else if (startsWithCi(a, "RUN") || a == "1" || startsWithCi(a, "ON")) {
            arm();
        } else {
            stopAcquisition();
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
        r = acquiring() ? "1" : "0";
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
        r = acquiring() ? "8" : "0";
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
        stopAcquisition();
        return true;
    }
    if (match(h, "ACQuire:INTerpolate")) {
        answerOrTake(q, a, r, m_interpolate);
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
        r = acquiring() ? "8" : "0";
        return true;
    }
    if (match(h, "SINGle")) {
        arm();
        return true;
    }
    if (match(h, "STOP")) {
        stopAcquisition();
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
        stopAcquisition();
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
        answerOrTake(q, a, r, m_record);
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
        r = acquiring() ? "1" : "0";
        return true;
    }
    if (match(h, "SINGle")) {
        arm();
        return true;
    }
    if (match(h, "STOP")) {
        stopAcquisition();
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

} // namespace dsosim
