/*
 * Reads the simulator's settings from JSON and answers questions about models, ports and
 * protocols. fromEnvironment loads the file and hands its text to parse, which fills a fresh
 * SimSettings through small typed readers and moves it to the caller only when every check has
 * passed. The readers share one convention: an absent key succeeds and leaves the default, while a
 * wrong type or range writes a message and returns false. The first failure ends the checking, so
 * its message is the one reported. Keys that nothing looks up are ignored.
 */
#include "sim/core/SimSettings.h"

#include <algorithm>

#include <rapidjson/document.h>
#include <rapidjson/error/en.h>

#include <cstdlib>
#include <limits>
#include <fstream>
#include <sstream>

namespace sim {

namespace {

struct ModelRow {
    int32_t code;
    const char *name;
};

// Model codes and names of the simulated product family.
const ModelRow kModels[] = {
    {131, "PL-2016"}, {132, "PL-2032"}, {151, "PL-2116"}, {231, "PL-3016"}, {232, "PL-3032"},
    {271, "PL-3216"}, {350, "PL-5032"}, {410, "PL-7016E"}, {502, "PL-6016M"},
};

// Returns true for an absent key without touching out, so callers preset out with the default. A
// present key must hold a whole number: null, "5" and 1.0 are all refused.
bool readInt(const rapidjson::Value &obj, const char *key, int64_t &out, std::string &err)
{
    auto it = obj.FindMember(key);
    if (it == obj.MemberEnd())
        return true;
    if (!it->value.IsInt64()) {
        err = std::string("\"") + key + "\" must be an integer";
        return false;
    }
    out = it->value.GetInt64();
    return true;
}

// Whether a JSON integer fits the field it is read into: checked on the whole
// value, before it is narrowed (4294967297 is not 1).
template <typename T>
bool fitsIn(int64_t v)
{
    // The lower limit is compared as signed and the upper as unsigned, so one template serves
    // signed and unsigned types. The test v < 0 comes first because a negative v cast to uint64_t
    // would look huge. For int32_t, 2147483647 passes and 2147483648 does not; for uint32_t, -1
    // already fails at the lower limit.
    const int64_t lo = std::numeric_limits<T>::min();
    const uint64_t hi = uint64_t(std::numeric_limits<T>::max());
    return v >= lo && (v < 0 || uint64_t(v) <= hi);
}

template <typename T>
bool readIntAs(const rapidjson::Value &obj, const char *key, T &out, std::string &err)
{
    // Starting from the field's current value means that an absent key writes the same value back.
    int64_t v = int64_t(out);
    if (!readInt(obj, key, v, err))
        return false;
    if (!fitsIn<T>(v)) {
        err = std::string("\"") + key + "\" is out of range";
        return false;
    }
    out = T(v);
    return true;
}

bool readBool(const rapidjson::Value &obj, const char *key, bool &out, std::string &err)
{
    auto it = obj.FindMember(key);
    if (it == obj.MemberEnd())
        return true;
    if (!it->value.IsBool()) {
        err = std::string("\"") + key + "\" must be true or false";
        return false;
    }
    out = it->value.GetBool();
    return true;
}

bool readString(const rapidjson::Value &obj, const char *key, std::string &out, size_t maxLen, std::string &err)
{
    auto it = obj.FindMember(key);
    if (it == obj.MemberEnd())
        return true;
    if (!it->value.IsString()) {
        err = std::string("\"") + key + "\" must be a string";
        return false;
    }
    out.assign(it->value.GetString(), it->value.GetStringLength());
    // Text that is too long is cut to maxLen bytes and not reported as an error. The cut counts
    // bytes, not characters.
    if (out.size() > maxLen)
        out.resize(maxLen);
    return true;
}

bool readIntList(const rapidjson::Value &v, std::vector<int32_t> &out, const char *key, std::string &err)
{
    if (!v.IsArray()) {
        err = std::string("\"") + key + "\" must be a list of integers";
        return false;
    }
    // Collected in a local list so that a bad entry halfway leaves out as it was. On success the
    // list replaces out entirely: an empty JSON array clears a default list, it does not keep it.
    std::vector<int32_t> list;
    for (const auto &e : v.GetArray()) {
        if (!e.IsInt64()) {
            err = std::string("\"") + key + "\" must be a list of integers";
            return false;
        }
        if (!fitsIn<int32_t>(e.GetInt64())) {
            err = std::string("\"") + key + "\": an entry is out of range";
            return false;
        }
        list.push_back(int32_t(e.GetInt64()));
    }
    out = std::move(list);
    return true;
}

// Fills d field by field over its defaults. After a failure d can be partly changed, so callers
// must drop it; parse does so by never handing over the settings it belongs to.
bool parseDevice(const rapidjson::Value &o, SimDevice &d, std::string &err)
{
    if (!o.IsObject()) {
        err = "every device must be an object";
        return false;
    }
    // The || chain stops at the first reader that fails, which keeps that reader's message in err.
    if (!readIntAs(o, "model", d.model, err) || !readString(o, "name", d.name, 15, err)
        || !readString(o, "serial", d.serial, 31, err) || !readIntAs(o, "usbSpeed", d.usbSpeed, err)
        || !readIntAs(o, "ports", d.ports, err) || !readIntAs(o, "multi", d.multi, err)
        || !readIntAs(o, "pods", d.pods, err) || !readIntAs(o, "channelsPerPod", d.channelsPerPod, err)
        || !readIntAs(o, "memoryMiB", d.memoryMiB, err) || !readIntAs(o, "maxRate100MHz", d.maxRate100MHz, err)
        || !readBool(o, "inUse", d.inUse, err) || !readBool(o, "infoRefused", d.infoRefused, err) || !readBool(o, "refuseConnect", d.refuseConnect, err)
        || !readIntAs(o, "lostAfterMs", d.lostAfterMs, err) || !readIntAs(o, "lostStatus", d.lostStatus, err))
        return false;
    auto rp = o.FindMember("refuseProtocol");
    if (rp != o.MemberEnd()) {
        // This key takes two forms: true or false sets refuseAllProtocols, while a list of ids
        // fills refusedProtocols and leaves the flag at its default.
        if (rp->value.IsBool())
            d.refuseAllProtocols = rp->value.GetBool();
        else if (!readIntList(rp->value, d.refusedProtocols, "refuseProtocol", err))
            return false;
    }
    auto pr = o.FindMember("protocols");
    if (pr != o.MemberEnd() && !readIntList(pr->value, d.protocols, "protocols", err))
        return false;
    auto tp = o.FindMember("triggerProtocols");
    if (tp != o.MemberEnd() && !readIntList(tp->value, d.triggerProtocols, "triggerProtocols", err))
        return false;
    auto ep = o.FindMember("enabledTriggerProtocols");
    if (ep != o.MemberEnd() && !readIntList(ep->value, d.enabledTriggerProtocols, "enabledTriggerProtocols", err))
        return false;
    // Checked after reading, so the limits hold for the values in effect, whether given or
    // default. The largest device accepted has 8 * 64 = 512 channels.
    if (d.pods < 1 || d.pods > 8 || d.channelsPerPod < 1 || d.channelsPerPod > 64) {
        err = "\"pods\" must be 1..8 and \"channelsPerPod\" 1..64";
        return false;
    }
    return true;
}

// Checks one entry in dependent steps: the protocol name decides how many channels are needed,
// which rates are allowed and which formats are understood, so it must be known first.
bool parseLaProtocol(const rapidjson::Value &o, SimLaProtocol &p, std::string &err)
{
    if (!o.IsObject()) {
        err = "every entry of \"laProtocols\" must be an object";
        return false;
    }
    // Names are cut at 16 bytes. The longest known one, "10base-t1s", has 10, so a cut name cannot
    // turn into a known one.
    if (!readString(o, "protocol", p.protocol, 16, err) || !readInt(o, "rate", p.rate, err)
        || !readString(o, "format", p.format, 8, err))
        return false;
    const int signals = SimLaProtocol::signalCount(p.protocol);
    if (signals == 0) {
        err = "\"laProtocols\": unknown protocol \"" + p.protocol + "\"";
        return false;
    }
    auto ch = o.FindMember("channels");
    if (ch == o.MemberEnd()) {
        err = "\"laProtocols\": \"channels\" missing";
        return false;
    }
    if (!readIntList(ch->value, p.channels, "channels", err))
        return false;
    // The count must match exactly: uart with [0, 1] passes, while uart with [0] or spi with three
    // channels is refused.
    if (int(p.channels.size()) != signals) {
        err = "\"laProtocols\": " + p.protocol + " takes " + std::to_string(signals) + " channels";
        return false;
    }
    // The limit of 15 matches the 16-bit channel mask that channelText prints in
    // SimGenerators.cpp.
    for (int32_t c : p.channels) {
        if (c < 0 || c > 15) {
            err = "\"laProtocols\": channels must be 0..15";
            return false;
        }
    }
    // The rate is still an int64_t here, so a huge number is refused by this range and is not
    // narrowed first.
    if (p.rate < 0 || p.rate > 100000000) {
        err = "\"laProtocols\": \"rate\" must be 0..100000000";
        return false;
    }
    // The buses of a fixed rate take only it (or 0, their default).
    const struct {
        const char *protocol;
        int64_t rate;
    } fixed[] = {{"can", 500000}, {"sent", 3000}, {"10base-t1s", 10000000}};
    for (const auto &f : fixed)
        if (p.protocol == f.protocol && p.rate != 0 && p.rate != f.rate) {
            err = "\"laProtocols\": " + p.protocol + " runs at " + std::to_string(f.rate) + " only (\"rate\": 0)";
            return false;
        }
    const std::string &fm = p.format;
    // An empty format is accepted for every protocol. Those without a branch below (can, sent,
    // 10base-t1s) accept nothing else.
    bool formatOk = fm.empty();
    if (p.protocol == "uart")
        formatOk = formatOk || (fm.size() == 3 && fm[0] >= '5' && fm[0] <= '8' && std::string("NEO").find(fm[1]) != std::string::npos
                                && (fm[2] == '1' || fm[2] == '2'));
    else if (p.protocol == "modbus")
        formatOk = formatOk || fm == "rtu" || fm == "ascii";
    else if (p.protocol == "spi")
        formatOk = formatOk || (fm.size() == 1 && fm[0] >= '0' && fm[0] <= '3');
    if (!formatOk) {
        err = "\"laProtocols\": " + p.protocol + " does not take the format \"" + fm + "\"";
        return false;
    }
    return true;
}

} // namespace

// A result of 0 marks an unknown protocol, and parseLaProtocol refuses the entry on it. The
// comparison is case-sensitive, so "UART" gives 0. A protocol added here also needs a format
// branch there if it takes formats.
int SimLaProtocol::signalCount(const std::string &protocol)
{
    if (protocol == "uart" || protocol == "modbus")
        return 2;
    if (protocol == "spi")
        return 4;
    if (protocol == "can" || protocol == "sent" || protocol == "10base-t1s")
        return 1;
    return 0;
}

// The pointer returned refers to a string literal, so it stays valid and must not be freed. An
// unlisted code gets a placeholder name, never null.
const char *simModelName(int32_t model)
{
    for (const ModelRow &r : kModels)
        if (r.code == model)
            return r.name;
    return "PL-Unknown";
}

// Picks the port mask by precedence: the demoModelPorts list, then a "ports" value written in
// demoDevice, then the built-in choice for two models, then the device default.
int32_t SimSettings::demoPortsOf(int32_t model) const
{
    if (!demoModelPorts.empty()) {
        // The two lists are matched by position. With demoModels [131, 231] and demoModelPorts
        // [5], model 131 gets 5; model 231 is at index 1, past the end of the ports, and falls
        // back to demoDevice.ports, as does a model not listed. Once the ports list is non-empty,
        // the built-in choices below are not reached.
        const auto it = std::find(demoModels.begin(), demoModels.end(), model);
        const size_t i = size_t(it - demoModels.begin());
        return it != demoModels.end() && i < demoModelPorts.size() ? demoModelPorts[i] : demoDevice.ports;
    }
    if (demoPortsGiven)
        return demoDevice.ports;
    // The demonstration's own models: one without a protocol port, one with
    // every port the protocol triggers use.
    if (model == 132)
        return 0;
    if (model == 231)
        return kSimPortUart | kSimPortCan | kSimPortT1s;
    return demoDevice.ports;
}

// Returns true and replaces out as a whole, or returns false with out untouched and the message in
// *error, if error is not null. On success *error is not written, so an older message in it stays.
bool SimSettings::parse(const std::string &json, SimSettings &out, std::string *error)
{
    std::string err;
    rapidjson::Document doc;
    doc.Parse(json.c_str(), json.size());
    if (doc.HasParseError()) {
        err = std::string("JSON error at offset ") + std::to_string(doc.GetErrorOffset()) + ": "
              + rapidjson::GetParseError_En(doc.GetParseError());
    } else if (!doc.IsObject()) {
        err = "the settings must be a JSON object";
    } else {
        // Absent keys take the defaults of this fresh object, not the values that out held before.
        SimSettings s;
        int64_t seed = 1;
        bool ok = readInt(doc, "seed", seed, err);
        // The seed is read as signed and then converted, so a negative one wraps: -1 becomes the
        // largest uint64_t.
        s.seed = uint64_t(seed);
        if (ok)
            ok = readBool(doc, "laMemoryPaced", s.laMemoryPaced, err) &&
                 readBool(doc, "smbusPec", s.smbusPec, err) &&
                 readBool(doc, "pmbusHalfPrecision", s.pmbusHalfPrecision, err) &&
                 readBool(doc, "i3cFaults", s.i3cFaults, err) &&
                 readIntAs(doc, "i2cDataLostEvery", s.i2cDataLostEvery, err);
        if (ok && (s.i2cDataLostEvery < 0 || s.i2cDataLostEvery > 1000000)) {
            err = "\"i2cDataLostEvery\" must be 0..1000000";
            ok = false;
        }
        // Each key is paired with a pointer to its field, so four settings share one check. The ok
        // tests keep a later pair from overwriting the message of an earlier failure.
        for (const auto &every : {std::make_pair("uartParityErrorEvery", &s.uartParityErrorEvery),
                                  std::make_pair("uartFramingErrorEvery", &s.uartFramingErrorEvery),
                                  std::make_pair("t1sReceiveErrorEvery", &s.t1sReceiveErrorEvery),
                                  std::make_pair("t1sDelimiterErrorEvery", &s.t1sDelimiterErrorEvery)}) {
            if (ok)
                ok = readIntAs(doc, every.first, *every.second, err);
            if (ok && (*every.second < 0 || *every.second > 1000000)) {
                err = std::string("\"") + every.first + "\" must be 0..1000000";
                ok = false;
            }
        }
        if (ok)
            ok = readString(doc, "t1sReplayPcap", s.t1sReplayPcap, 4096, err) &&
                 readString(doc, "t1sReferencePcap", s.t1sReferencePcap, 4096, err) &&
                 readString(doc, "dsoTrigger", s.dsoTrigger, 64, err);
        auto sc = doc.FindMember("scenario");
        if (ok && sc != doc.MemberEnd()) {
            if (!sc->value.IsObject()) {
                err = "\"scenario\" must be an object";
                ok = false;
            } else {
                ok = readIntAs(sc->value, "uartBaud", s.scenario.uartBaud, err) &&
                     readIntAs(sc->value, "i2cBitRate", s.scenario.i2cBitRate, err) &&
                     readIntAs(sc->value, "spiClockHz", s.scenario.spiClockHz, err) &&
                     readIntAs(sc->value, "i2cViolationEvery", s.scenario.i2cViolationEvery, err) &&
                     readIntAs(sc->value, "i2cViolationHighNs", s.scenario.i2cViolationHighNs, err) &&
                     readIntAs(sc->value, "i3cLaErrors", s.scenario.i3cLaErrors, err);
                if (ok) {
                    // check() answers with a message, and an empty one means that the rates are
                    // accepted. It runs after all the fields are read, so it sees given and
                    // default values together.
                    err = s.scenario.check();
                    ok = err.empty();
                }
            }
        }
        auto lp = doc.FindMember("laProtocols");
        if (ok && lp != doc.MemberEnd()) {
            if (!lp->value.IsArray()) {
                err = "\"laProtocols\" must be a list";
                ok = false;
            } else {
                for (const auto &o : lp->value.GetArray()) {
                    SimLaProtocol p;
                    if (!parseLaProtocol(o, p, err)) {
                        ok = false;
                        break;
                    }
                    s.laProtocols.push_back(std::move(p));
                }
            }
        }
        auto dm = doc.FindMember("demoModels");
        if (ok && dm != doc.MemberEnd())
            ok = readIntList(dm->value, s.demoModels, "demoModels", err);
        auto dd = doc.FindMember("demoDevice");
        if (ok && dd != doc.MemberEnd() && !parseDevice(dd->value, s.demoDevice, err))
            ok = false;
        // Remembers that "ports" was written at all, because its value alone cannot tell a given
        // number from the default; demoPortsOf depends on the difference. parseDevice has already
        // made sure that the value is an object, which HasMember needs.
        if (ok && dd != doc.MemberEnd())
            s.demoPortsGiven = dd->value.HasMember("ports");
        auto dp = doc.FindMember("demoModelPorts");
        if (ok && dp != doc.MemberEnd())
            ok = readIntList(dp->value, s.demoModelPorts, "demoModelPorts", err);
        auto dv = doc.FindMember("devices");
        if (ok && dv != doc.MemberEnd()) {
            if (!dv->value.IsArray()) {
                err = "\"devices\" must be a list";
                ok = false;
            } else {
                for (const auto &o : dv->value.GetArray()) {
                    SimDevice d;
                    if (!parseDevice(o, d, err)) {
                        ok = false;
                        break;
                    }
                    s.devices.push_back(std::move(d));
                }
            }
        }
        // Counted after the whole list is parsed, so a faulty entry is reported before the count:
        // 32 devices pass, 33 do not.
        if (ok && s.devices.size() > 32) {
            err = "at most 32 devices";
            ok = false;
        }
        if (ok) {
            out = std::move(s);
            return true;
        }
    }
    if (error)
        *error = err;
    return false;
}

// Always returns usable settings: the defaults when the variable is unset or empty, when the file
// cannot be opened or when its text is refused. Only the last two set *error, so a caller that
// wants to tell them apart must pass an empty string in.
SimSettings SimSettings::fromEnvironment(std::string *error)
{
    SimSettings s;
    const char *path = std::getenv("PELLUCAST_SIM_SETTINGS");
    if (!path || !*path)
        return s;
    // Binary mode keeps the bytes as they are in the file, so the offset in a JSON error message
    // matches the file even with CR LF line ends.
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        if (error)
            *error = std::string("cannot read ") + path;
        return s;
    }
    std::stringstream ss;
    ss << in.rdbuf();
    // The result can be ignored, because parse leaves s at its defaults when it fails and has then
    // filled *error.
    parse(ss.str(), s, error);
    return s;
}

} // namespace sim
