#include "sim/pa/T1SWordSource.h"

#include "sim/core/EthernetScenario.h"
#include "sim/core/TrafficScenario.h"
#include "sim/pa/EventWordSource.h"
#include "sim/pa/T1SWords.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace simpa {

namespace {

constexpr uint64_t kByte = sim::kEthernetBytePs;
// The link is busy from the COMMIT before a frame to well after its end.
constexpr uint64_t kBusyBeforePs = 3200000;
constexpr uint64_t kBusyAfterPs = 9600000;

uint32_t le32(const uint8_t *p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }
uint32_t be32(const uint8_t *p) { return uint32_t(p[3]) | uint32_t(p[2]) << 8 | uint32_t(p[1]) << 16 | uint32_t(p[0]) << 24; }

uint64_t lastByteTime(const T1SFrame &f) { return f.startPs + (f.bytes.empty() ? 0 : (f.bytes.size() - 1) * kByte); }
// The time after the frame's last word (its end delimiter 1.6 us after the last byte).
uint64_t frameEndTime(const T1SFrame &f) { return lastByteTime(f) + 2 * kByte + 1; }

// The PCAP the frames sent go to.
class ReferencePcap {
public:
    explicit ReferencePcap(const std::string &path)
    {
        if (path.empty())
            return;
        m_file = std::fopen(path.c_str(), "wb");
        if (!m_file)
            return;
        const uint32_t head[6] = {0xA1B2C3D4u, 0x00040002u, 0, 0, 65535, 1};
        std::fwrite(head, sizeof head, 1, m_file);
        std::fflush(m_file);
    }
    ~ReferencePcap()
    {
        if (m_file)
            std::fclose(m_file);
    }
    ReferencePcap(const ReferencePcap &) = delete;
    ReferencePcap &operator=(const ReferencePcap &) = delete;
    void write(const T1SFrame &f)
    {
        if (!m_file)
            return;
        const uint64_t us = f.startPs / 1000000ull;
        const uint32_t rec[4] = {uint32_t(us / 1000000ull), uint32_t(us % 1000000ull), uint32_t(f.bytes.size()),
                                 uint32_t(f.bytes.size())};
        std::fwrite(rec, sizeof rec, 1, m_file);
        std::fwrite(f.bytes.data(), 1, f.bytes.size(), m_file);
    }
    void flush()
    {
        if (m_file)
            std::fflush(m_file);
    }

private:
    std::FILE *m_file = nullptr;
};

class T1SWordSource : public EventWordSource {
public:
    explicit T1SWordSource(const sim::PaStreamConfig &c)
        : EventWordSource(c.sampleRate, sim::kEpisodePs), m_scenario(*c.scenario),
          m_receiveEvery(c.t1sReceiveErrorEvery), m_delimiterEvery(c.t1sDelimiterErrorEvery),
          m_reference(c.t1sReferencePcap)
    {
        if (!c.t1sReplayPcap.empty()) {
            m_replay = true;
            std::vector<T1SPcapRecord> records;
            readT1SPcap(c.t1sReplayPcap, records);
            // The file's own spacing, but never closer than the link allows.
            uint64_t next = sim::kEthernetFirstFramePs;
            const uint64_t firstUs = records.empty() ? 0 : records.front().timeUs;
            for (T1SPcapRecord &r : records) {
                const uint64_t at = sim::kEthernetFirstFramePs + (r.timeUs - std::min(firstUs, r.timeUs)) * 1000000ull;
                sim::EthernetFrame f;
                f.startPs = std::max(at, next);
                f.bytes = std::move(r.bytes);
                f.kind = "replayed";
                next = f.startPs + (f.bytes.size() + 4) * kByte + 2 * kBusyAfterPs + kBusyBeforePs;
                m_replayFrames.push_back(std::move(f));
            }
        }
    }

    void produce(uint64_t untilPs, std::vector<uint32_t> &out) override
    {
        EventWordSource::produce(untilPs, out);
        // A frame counts as sent once its first byte is out; it stays in the
        // list until its last word is out too (a stop before that closes it).
        size_t i = 0;
        for (; i < m_fetched.size() && m_fetched[i].frame.startPs < untilPs; ++i) {
            if (!m_fetched[i].referenced) {
                m_reference.write(m_fetched[i].frame);
                m_fetched[i].referenced = true;
            }
        }
        size_t whole = 0;
        while (whole < i && frameEndTime(m_fetched[whole].frame) <= untilPs)
            ++whole;
        m_fetched.erase(m_fetched.begin(), m_fetched.begin() + long(whole));
        m_reference.flush();
    }

    void finish(uint64_t stopPs, std::vector<uint32_t> &out) override
    {
        // The firmware closes the frame on the wire at the stop: its words go
        // out whole, also where an earlier call already sent its first bytes
        // or where the traffic up to the stop was not fetched yet (a queue
        // that was full until the stop).
        produce(stopPs, out);
        uint64_t until = stopPs;
        for (const Fetched &f : m_fetched)
            if (f.frame.startPs < stopPs)
                until = std::max(until, frameEndTime(f.frame));
        produce(until, out);
        m_fetched.clear();
        m_reference.flush();
    }

protected:
    void fetch(uint64_t fromPs, uint64_t toPs, std::vector<std::pair<uint64_t, uint32_t>> &events) override
    {
        std::vector<sim::EthernetFrame> frames;
        if (m_replay) {
            for (const sim::EthernetFrame &f : m_replayFrames)
                if (f.startPs >= fromPs && f.startPs < toPs)
                    frames.push_back(f);
        } else {
            frames = m_scenario.ethernetFrames(fromPs, toPs);
        }
        std::vector<T1STimedWord> words;
        std::vector<std::pair<uint64_t, uint64_t>> busy;
        for (sim::EthernetFrame &e : frames) {
            T1SFrame f;
            f.startPs = e.startPs;
            f.bytes = std::move(e.bytes);
            f.kind = e.kind;
            ++m_count;
            if (m_receiveEvery && m_count % m_receiveEvery == 0) {
                static const T1SReceiveError kinds[] = {T1SReceiveError::Fcs, T1SReceiveError::PreambleAndFcs,
                                                        T1SReceiveError::NotInTable, T1SReceiveError::Format,
                                                        T1SReceiveError::Preamble};
                f.error = kinds[(m_count / m_receiveEvery - 1) % 5];
            }
            if (m_delimiterEvery && m_count % m_delimiterEvery == 0)
                f.delimiter = (m_count / m_delimiterEvery) % 2 ? T1SDelimiter::Err : T1SDelimiter::Jab;
            else if (m_count % 7 == 3)
                f.delimiter = T1SDelimiter::Brs;
            sim::appendEthernetFcs(f.bytes);
            if (f.error == T1SReceiveError::Fcs || f.error == T1SReceiveError::PreambleAndFcs)
                for (size_t i = f.bytes.size() - 4; i < f.bytes.size(); ++i)
                    f.bytes[i] ^= 0x5A;
            for (const T1STimedWord &w : T1SFrameWords(f))
                words.push_back(w);
            busy.push_back({f.startPs - std::min(f.startPs, kBusyBeforePs), lastByteTime(f) + kBusyAfterPs});
            m_fetched.push_back({std::move(f), false});
        }
        // The BEACONs of the idle cycles.
        size_t b = 0;
        for (uint64_t t = (fromPs + kT1SPlcaCyclePs - 1) / kT1SPlcaCyclePs * kT1SPlcaCyclePs; t < toPs;
             t += kT1SPlcaCyclePs) {
            while (b < busy.size() && busy[b].second <= t)
                ++b;
            if (t < m_busyUntil || (b < busy.size() && busy[b].first <= t))
                continue;
            words.push_back({t, T1SEventWord(T1SWordBeacon)});
        }
        if (!busy.empty())
            m_busyUntil = std::max(m_busyUntil, busy.back().second);
        std::stable_sort(words.begin(), words.end(),
                         [](const T1STimedWord &x, const T1STimedWord &y) { return x.timePs < y.timePs; });
        for (const T1STimedWord &w : words)
            events.push_back({w.timePs, w.word});
    }

private:
    const sim::TrafficScenario &m_scenario;
    uint32_t m_receiveEvery;
    uint32_t m_delimiterEvery;
    bool m_replay = false;
    std::vector<sim::EthernetFrame> m_replayFrames;
    struct Fetched {
        T1SFrame frame;
        bool referenced;   // written to the reference PCAP (its first byte is out)
    };
    std::vector<Fetched> m_fetched;   // not yet out as a whole, in time order
    uint64_t m_count = 0;
    uint64_t m_busyUntil = 0;   // the end of the last frame's busy time (a frame may reach into the next stretch)
    ReferencePcap m_reference;
};

const sim::PaWordSourceRegistrar registrar(0x1100514, "10BASE-T1S", [](const sim::PaStreamConfig &c) {
    return makeT1SWordSource(c);
});

} // namespace

std::vector<T1STimedWord> T1SFrameWords(const T1SFrame &f)
{
    std::vector<T1STimedWord> w;
    w.reserve(f.bytes.size() + 4);
    const uint64_t t0 = f.startPs;
    w.push_back({t0 - std::min(t0, 2 * kByte), T1SEventWord(T1SWordSyncCommit)});
    w.push_back({t0 - std::min(t0, kByte), T1SEventWord(T1SWordSsd)});
    const bool preamble = f.error == T1SReceiveError::Preamble || f.error == T1SReceiveError::PreambleAndFcs;
    for (size_t i = 0; i < f.bytes.size(); ++i) {
        quint8 error = T1SWordNoError;
        if (i == 0)
            error = preamble ? T1SWordPreambleError : f.error == T1SReceiveError::NotInTable ? T1SWordNotInTable : 0;
        w.push_back({t0 + i * kByte, T1SByteWord(f.bytes[i], i == 0, error)});
    }
    const uint64_t last = lastByteTime(f);
    quint8 endError = T1SWordNoError;
    if (f.error == T1SReceiveError::Fcs || f.error == T1SReceiveError::PreambleAndFcs)
        endError = T1SWordFcsError;
    else if (f.error == T1SReceiveError::Format)
        endError = T1SWordFormatError;
    switch (f.delimiter) {
    case T1SDelimiter::Ok:
        w.push_back({last + kByte, T1SEventWord(T1SWordEsdHb)});
        w.push_back({last + 2 * kByte, T1SEventWord(T1SWordEsdOkBrs, true, endError)});
        break;
    case T1SDelimiter::Brs:
        w.push_back({last + kByte, T1SEventWord(T1SWordEsdOkBrs, true, endError)});
        break;
    case T1SDelimiter::Err:
        w.push_back({last + kByte, T1SEventWord(T1SWordEsdHb)});
        w.push_back({last + 2 * kByte, T1SEventWord(T1SWordEsdErr, true, endError)});
        break;
    case T1SDelimiter::Jab:
        w.push_back({last + kByte, T1SEventWord(T1SWordEsdHb)});
        w.push_back({last + 2 * kByte, T1SEventWord(T1SWordEsdJab, true, endError)});
        break;
    }
    return w;
}

bool parseT1SPcap(const uint8_t *data, size_t size, std::vector<T1SPcapRecord> &out, std::string *error)
{
    out.clear();
    auto fail = [&](const char *why) {
        if (error)
            *error = why;
        return false;
    };
    if (!data || size < 24)
        return fail("not a PCAP file: shorter than its header");
    const uint32_t magic = le32(data);
    bool swapped = false, nanos = false;
    if (magic == 0xA1B2C3D4u || magic == 0xA1B23C4Du) {
        nanos = magic == 0xA1B23C4Du;
    } else if (be32(data) == 0xA1B2C3D4u || be32(data) == 0xA1B23C4Du) {
        swapped = true;
        nanos = be32(data) == 0xA1B23C4Du;
    } else {
        return fail("not a PCAP file");
    }
    auto u32 = [&](const uint8_t *p) { return swapped ? be32(p) : le32(p); };
    if (u32(data + 20) != 1)
        return fail("the file holds no Ethernet frames (link type 1)");
    size_t pos = 24;
    while (pos + 16 <= size) {
        const uint64_t sec = u32(data + pos), frac = u32(data + pos + 4);
        const uint32_t captured = u32(data + pos + 8);
        pos += 16;
        if (captured > 262144 || captured > size - pos)
            return fail("a damaged record ends the file");
        T1SPcapRecord r;
        r.timeUs = sec * 1000000ull + (nanos ? frac / 1000 : frac);
        r.bytes.assign(data + pos, data + pos + captured);
        pos += captured;
        if (r.bytes.size() < 14)
            continue;
        if (r.bytes.size() >= 18 &&
            sim::ethernetCrc32(r.bytes.data(), r.bytes.size() - 4) == le32(r.bytes.data() + r.bytes.size() - 4))
            r.bytes.resize(r.bytes.size() - 4);
        if (r.bytes.size() < sim::kEthernetMinFrame)
            r.bytes.resize(sim::kEthernetMinFrame, 0);
        out.push_back(std::move(r));
    }
    return true;
}

bool readT1SPcap(const std::string &path, std::vector<T1SPcapRecord> &out, std::string *error)
{
    out.clear();
    std::FILE *f = std::fopen(path.c_str(), "rb");
    if (!f) {
        if (error)
            *error = "cannot open " + path;
        return false;
    }
    std::vector<uint8_t> bytes;
    uint8_t buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
        bytes.insert(bytes.end(), buf, buf + n);
    std::fclose(f);
    return parseT1SPcap(bytes.data(), bytes.size(), out, error);
}

std::unique_ptr<sim::PaWordSource> makeT1SWordSource(const sim::PaStreamConfig &config)
{
    return std::unique_ptr<sim::PaWordSource>(new T1SWordSource(config));
}

} // namespace simpa
