/*
 * Plays a fixed sequence of AUX transactions, wake pulses and HPD edges as timed firmware words.
 * DpAuxScript lays the items out on a running clock, DpAuxItemWords turns an item into words, and
 * DpAuxWordSource caches the words of one cycle and hands its base class those inside the stretch
 * asked for. Every cycle is built from the same seed, so cycles differ only in their times. The
 * CRC helpers complete the sideband chunks that the script carries.
 */
#include "sim/pa/DpAuxWords.h"

#include "sim/pa/EventWordSource.h"

#include <algorithm>
#include <map>

namespace simpa {

namespace {

constexpr uint64_t kUs = 1000000;                  // picoseconds
constexpr uint64_t kSyncPs = 20 * kUs;             // 16 precharge zeros and SYNC-END before the start word
constexpr uint64_t kStopPs = 4 * kUs;              // STOP after the last byte
constexpr uint64_t kTurnaroundPs = 100 * kUs;      // request end to the reply's SYNC
constexpr uint64_t kRequestGapPs = 500 * kUs;      // a transaction's end to the next request's SYNC

// Builds one cycle's script.
class Script {
public:
    // m_t is the time at which the next item may begin, so the order of calls is the order on the
    // line. Seed 0 is replaced and gives the same script as seed 1.
    Script(uint64_t t, uint64_t seed) : m_t(t), m_seed(seed ? seed : 1) {}

    uint8_t random()
    {
        // A linear congruential step. The top byte is returned because the low bits of such a
        // generator repeat after short periods. Each draw moves the state, so a draw inserted
        // ahead of another changes the later bytes.
        m_seed = m_seed * 6364136223846793005ull + 1442695040888963407ull;
        return uint8_t(m_seed >> 56);
    }

    void transaction(DpAuxItem::Kind kind, const std::vector<uint8_t> &bytes)
    {
        DpAuxItem it;
        it.kind = kind;
        // m_t marks the start of SYNC, startPs the first data bit. With m_t at 1000 us, a 4-byte
        // request starts at 1020 and ends at 1020 + 32 + 4 = 1056; its reply's SYNC begins at 1156
        // and the reply's first bit at 1176.
        it.startPs = m_t + kSyncPs;
        it.endPs = it.startPs + bytes.size() * 8 * kDpAuxBitPs + kStopPs;
        it.bytes = bytes;
        m_items.push_back(it);
        m_t = it.endPs + (kind == DpAuxItem::Request ? kTurnaroundPs : kRequestGapPs);
    }
    void pair(const std::vector<uint8_t> &request, const std::vector<uint8_t> &reply)
    {
        transaction(DpAuxItem::Request, request);
        transaction(DpAuxItem::Reply, reply);
    }
    void lone(const std::vector<uint8_t> &request)
    {
        // The request already leaves the 100 us turnaround on the clock, so with the gap added
        // below the next SYNC comes 600 us after the end of the unanswered request.
        transaction(DpAuxItem::Request, request);
        m_t += kRequestGapPs;
    }
    // Native read of n bytes at a, answered with `data`.
    void read(int a, const std::vector<uint8_t> &data)
    {
        // The leading 00 is the acknowledge. The length asked for is taken from the data, so
        // request and reply agree on it.
        std::vector<uint8_t> reply{0x00};
        reply.insert(reply.end(), data.begin(), data.end());
        pair(header(0x9, a, int(data.size())), reply);
    }
    void write(int a, const std::vector<uint8_t> &data)
    {
        std::vector<uint8_t> request = header(0x8, a, int(data.size()));
        request.insert(request.end(), data.begin(), data.end());
        pair(request, {0x00});
    }
    // The 20-bit address is split into 4, 8 and 8 bits, and the last byte is the length minus one:
    // a read of 16 bytes at 00080h is 90 00 80 0F. n must be at least 1, since 0 would wrap to FF.
    static std::vector<uint8_t> header(int command, int a, int n)
    {
        return {uint8_t((command << 4) | ((a >> 16) & 0xF)), uint8_t(a >> 8), uint8_t(a), uint8_t(n - 1)};
    }
    void event(DpAuxItem::Kind kind, uint64_t after)
    {
        // The delay comes before the event, and the event itself takes no time. The clock stays on
        // the edge, so a transaction that should not start its SYNC there needs an idle() first.
        m_t += after;
        DpAuxItem it;
        it.kind = kind;
        it.startPs = it.endPs = m_t;
        m_items.push_back(it);
    }
    void idle(uint64_t ps) { m_t += ps; }

    std::vector<DpAuxItem> m_items;
    uint64_t m_t;
    uint64_t m_seed;
};

// A sideband chunk: header (one link, no relative address) and body with its CRC.
std::vector<uint8_t> chunk(const std::vector<uint8_t> &data, bool start, bool end, int sequence, bool badHeader = false,
                           bool badBody = false)
{
    // The second byte counts the body with its CRC byte. The low nibble of the third stays zero
    // here because the header CRC is ORed into it: five data bytes as a single chunk with sequence
    // 0 give 10 06 C0, the CRC is C, and the header goes out as 10 06 CC.
    std::vector<uint8_t> p{0x10, uint8_t(data.size() + 1),
                           uint8_t((start ? 0x80 : 0) | (end ? 0x40 : 0) | ((sequence & 1) << 4))};
    p[2] |= DpAuxSidebandCrc4(p.data(), 3);
    // The flip touches the CRC nibble alone, so length and flags stay readable while the check is
    // certain to fail: CC becomes C9.
    if (badHeader)
        p[2] ^= 0x05;
    p.insert(p.end(), data.begin(), data.end());
    uint8_t crc = DpAuxSidebandCrc8(data.data(), int(data.size()));
    if (badBody)
        crc ^= 0x5A;
    p.push_back(crc);
    return p;
}

std::vector<uint8_t> slice(const std::vector<uint8_t> &v, size_t from, size_t n)
{
    // Clamps both ends, so a range past the data is shortened or empty. Taking 16 bytes at offset
    // 8 of an 11-byte chunk returns the last 3.
    from = std::min(from, v.size());
    return std::vector<uint8_t>(v.begin() + long(from), v.begin() + long(std::min(v.size(), from + n)));
}

const sim::PaWordSourceRegistrar registrar(126, "DisplayPort AUX", [](const sim::PaStreamConfig &c) {
    return makeDpAuxWordSource(c);
});

class DpAuxWordSource : public EventWordSource {
public:
    // The stretch is 10 ms, so a 200 ms cycle is fetched in 20 steps, which is why its words are
    // cached.
    explicit DpAuxWordSource(const sim::PaStreamConfig &c)
        : EventWordSource(c.sampleRate, 10ull * 1000000000ull), m_seed(c.seed)
    {
        DpAuxLineBits(c.param, c.extPin, &m_auxBit, &m_hpdBit);
    }

protected:
    void fetch(uint64_t fromPs, uint64_t toPs, std::vector<std::pair<uint64_t, uint32_t>> &events) override
    {
        for (uint64_t cycle = fromPs / kDpAuxCyclePs; cycle * kDpAuxCyclePs < toPs; ++cycle) {
            // The initial m_cycle matches no real cycle, and the empty check covers a cache that
            // was never filled.
            if (cycle != m_cycle || m_words.empty()) {
                m_cycle = cycle;
                m_words.clear();
                for (const DpAuxItem &it : DpAuxScript(cycle * kDpAuxCyclePs, m_seed)) {
                    auto w = DpAuxItemWords(it, m_auxBit, m_hpdBit);
                    m_words.insert(m_words.end(), w.begin(), w.end());
                }
                // The base class stops at the first word that is not before its limit, so an early
                // word behind a late one would be held back.
                std::stable_sort(m_words.begin(), m_words.end(),
                                 [](const auto &a, const auto &b) { return a.first < b.first; });
            }
            // The half-open window gives a word on a stretch boundary to the later stretch only.
            // The script has to end within kDpAuxCyclePs, because a word past it would be looked
            // for in the next cycle's list and not found.
            for (const auto &w : m_words)
                if (w.first >= fromPs && w.first < toPs)
                    events.push_back(w);
        }
    }

private:
    uint64_t m_seed;
    int m_auxBit = 0, m_hpdBit = 1;
    uint64_t m_cycle = ~0ull;
    std::vector<std::pair<uint64_t, uint32_t>> m_words;
};

} // namespace

uint8_t DpAuxSidebandCrc4(const uint8_t *h, int length)
{
    // x^4 + x + 1 over the header's nibbles but the last, most significant first.
    uint8_t crc = 0;
    // A 3-byte header has 5 nibbles to check; the sixth is where the CRC goes.
    const int nibbles = length * 2 - 1;
    for (int i = 0; i < nibbles; ++i) {
        const uint8_t nib = (i & 1) ? (h[i / 2] & 0xF) : (h[i / 2] >> 4);
        for (int b = 3; b >= 0; --b) {
            const bool top = (crc >> 3) & 1;
            crc = uint8_t(((crc << 1) | ((nib >> b) & 1)) & 0xF);
            if (top)
                crc ^= 0x3;
        }
    }
    // Four zero bits push the last message bits through the register; without them the result
    // would not be the remainder that belongs in the CRC nibble.
    for (int b = 0; b < 4; ++b) {
        const bool top = (crc >> 3) & 1;
        crc = uint8_t((crc << 1) & 0xF);
        if (top)
            crc ^= 0x3;
    }
    return crc;
}

// A body of the single byte 01 leaves 01 in the register, and the eight zero bits turn it into D5,
// so that chunk ends in 01 D5. A length of 0 gives 0.
uint8_t DpAuxSidebandCrc8(const uint8_t *body, int length)
{
    // x^8 + x^7 + x^6 + x^4 + x^2 + 1, most significant bit first, then eight zero bits.
    unsigned crc = 0;
    for (int i = 0; i < length; ++i)
        for (int b = 7; b >= 0; --b) {
            const bool top = (crc >> 7) & 1;
            crc = ((crc << 1) | ((body[i] >> b) & 1)) & 0xFF;
            if (top)
                crc ^= 0xD5;
        }
    for (int b = 0; b < 8; ++b) {
        const bool top = (crc >> 7) & 1;
        crc = (crc << 1) & 0xFF;
        if (top)
            crc ^= 0xD5;
    }
    return uint8_t(crc);
}

std::vector<DpAuxItem> DpAuxScript(uint64_t cyclePs, uint64_t seed)
{
    // The first SYNC begins 1 ms into the cycle, which keeps times before a start word from going
    // below zero in cycle 0.
    Script s(cyclePs + 1000 * kUs, seed);
    // Receiver capabilities: DETAILED_CAP_INFO set, then the per-port entries.
    s.read(0x00000, {0x14, 0x1E, 0xC4, 0x81, 0x01, 0x15, 0x01, 0x82, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00});
    s.read(0x00080, {0x0B, 0x78, 0x02, 0x00, 0x08, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00});
    s.read(0x00005, {0x05});
    s.read(0x00080, {0x0B, 0x08, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00});
    // Channel coding: 8b/10b read back, then 128b/132b set.
    s.read(0x00108, {0x01});
    s.write(0x00108, {0x02});
    // Margining: control, then the status byte.
    s.write(0x02308, {0x03});
    s.read(0x0230C, {uint8_t(0x10 | (s.random() & 0x0F))});

    // The EDID over I2C-over-AUX: segment 0, offset 0 (the first try deferred), then 16 MOT reads.
    const DpAuxEdidBlock b0 = DpAuxEdidBaseBlock(), b1 = DpAuxEdidCtaBlock();
    s.pair({0x40, 0x00, 0x30, 0x00, 0x00}, {0x00});
    s.pair({0x40, 0x00, 0x50, 0x00, 0x00}, {0x20});
    s.pair({0x40, 0x00, 0x50, 0x00, 0x00}, {0x00});
    for (int k = 0; k < 16; ++k) {
        // The third read is first put off with an I2C DEFER and then repeated with the same
        // request, so the blocks continue without a gap.
        if (k == 2)
            s.pair({0x50, 0x00, 0x50, 0x0F}, {0x80});
        std::vector<uint8_t> reply{0x00};
        const DpAuxEdidBlock &b = k < 8 ? b0 : b1;
        // Eight reads of 16 bytes cover one 128-byte block: k = 9 takes bytes 16 to 31 of b1.
        reply.insert(reply.end(), b.begin() + (k % 8) * 16, b.begin() + (k % 8) * 16 + 16);
        s.pair({0x50, 0x00, 0x50, 0x0F}, reply);
    }
    // An address-only read without the MOT bit of the 0x50 requests above, which ends the I2C
    // transaction.
    s.pair({0x10, 0x00, 0x50}, {0x00});
    // A device that is not there.
    s.pair({0x40, 0x00, 0x37}, {0x40});
    s.pair({0x00, 0x00, 0x37}, {0x00});

    // MST: REMOTE_DPCD_READ of 4 bytes at 00000h of port 1; its DOWN_REP read in two pieces.
    const std::vector<uint8_t> esi{0x10};
    s.write(0x01000, chunk({0x20, 0x10, 0x00, 0x00, 0x04}, true, true, 0));
    s.event(DpAuxItem::HpdLow, 0);
    s.event(DpAuxItem::HpdHigh, 300 * kUs);
    s.idle(kRequestGapPs);
    // 3 header bytes, 7 of body and the CRC make 11, read as 8 and 3. This is the script's second
    // random draw, after the margining status.
    const std::vector<uint8_t> dpcdRep = chunk({0x20, 0x01, 0x04, 0x14, 0x1E, 0xC4, s.random()}, true, true, 0);
    s.read(0x01400, slice(dpcdRep, 0, 8));
    s.read(0x01408, slice(dpcdRep, 8, 16));
    s.write(0x02003, esi);
    // LINK_ADDRESS and its reply in two chunks.
    s.write(0x01000, chunk({0x01}, true, true, 1));
    std::vector<uint8_t> link{0x01};
    for (int i = 0; i < 16; ++i)
        link.push_back(uint8_t(0xA0 + i));
    link.insert(link.end(), {0x02, 0x90, 0x40, 0x31, 0x40, 0x11});
    // The 23-byte reply is cut after 20: the first chunk has the start flag and is 24 bytes long,
    // the second has the end flag, 3 data bytes and 7 in all. Both are read from 01400h, with the
    // write to 02003h between them.
    const std::vector<uint8_t> first = chunk(slice(link, 0, 20), true, false, 1);
    s.read(0x01400, slice(first, 0, 16));
    s.read(0x01410, slice(first, 16, 16));
    s.write(0x02003, esi);
    s.read(0x01400, chunk(slice(link, 20, 64), false, true, 1));
    s.write(0x02003, esi);
    // CONNECTION_STATUS_NOTIFY from the sink: a 48-byte packet read in three pieces, then the source's UP_REP.
    std::vector<uint8_t> notify{0x02, 0x10};
    for (int i = 0; i < 16; ++i)
        notify.push_back(uint8_t(0xA0 + i));
    notify.push_back(0x33);
    // 44 bytes plus header and CRC fill exactly three 16-byte reads; the 28 further down fill two.
    notify.resize(44, 0x00);
    const std::vector<uint8_t> up = chunk(notify, true, true, 0);
    for (int k = 0; k < 3; ++k)
        s.read(0x01600 + 16 * k, slice(up, size_t(16 * k), 16));
    s.write(0x01200, chunk({0x02}, true, true, 0));
    // The same with a damaged header, answered with a damaged data CRC.
    notify.resize(28);
    const std::vector<uint8_t> bad = chunk(notify, true, true, 1, true);
    s.read(0x01600, slice(bad, 0, 16));
    s.read(0x01610, slice(bad, 16, 16));
    s.write(0x01200, chunk({0x02}, true, true, 1, false, true));

    // AUX_PHY_WAKE and its acknowledgement.
    s.event(DpAuxItem::Wake, 0);
    s.event(DpAuxItem::Wake, 20 * kUs);
    s.idle(kRequestGapPs);
    // A request the sink does not answer.
    s.lone(Script::header(0x9, 0x00202, 6));
    // Hot plug: a 3 ms low pulse and an unplug of 20 ms.
    s.event(DpAuxItem::HpdLow, 0);
    s.event(DpAuxItem::HpdHigh, 3000 * kUs);
    s.event(DpAuxItem::HpdLow, 5000 * kUs);
    s.event(DpAuxItem::HpdHigh, 20000 * kUs);
    // The cycle closes with HPD high, the level at which the next one begins.
    s.idle(kRequestGapPs);
    s.read(0x00000, {0x14});
    return s.m_items;
}

std::vector<std::pair<uint64_t, uint32_t>> DpAuxItemWords(const DpAuxItem &it, int auxBit, int hpdBit)
{
    auto levels = [&](bool aux, bool hpd) {
        uint32_t l = 0;
        // A line bit of -1, or one above 12, leaves that line out of the word instead of shifting
        // by a bad count.
        if (auxBit >= 0 && auxBit < 13 && aux)
            l |= 1u << auxBit;
        if (hpdBit >= 0 && hpdBit < 13 && hpd)
            l |= 1u << hpdBit;
        return l;
    };
    std::vector<std::pair<uint64_t, uint32_t>> w;
    switch (it.kind) {
    case DpAuxItem::Request:
    case DpAuxItem::Reply:
        w.push_back({it.startPs, DpAuxEventWord(DpAuxStart, 0, levels(false, true))});
        // A byte is reported when its last bit has ended, the first one 8 us after the start word.
        // A Manchester 1 ends high, so bit 0 of the byte is the line level at that moment. Byte 91
        // with AUX on bit 0 and HPD on bit 1 gives 0x80018491.
        for (size_t i = 0; i < it.bytes.size(); ++i)
            w.push_back({it.startPs + (i + 1) * 8 * kDpAuxBitPs,
                         DpAuxEventWord(DpAuxValid, it.bytes[i], levels(it.bytes[i] & 1, true))});
        w.push_back({it.endPs, DpAuxEventWord(DpAuxEnd, 0, levels(false, true))});
        break;
    case DpAuxItem::Wake:
        w.push_back({it.startPs, DpAuxEventWord(DpAuxWake, 0, levels(false, true))});
        break;
    case DpAuxItem::HpdLow:
        w.push_back({it.startPs, DpAuxEventWord(DpAuxHpdEdge, 0, levels(false, false))});
        break;
    case DpAuxItem::HpdHigh:
        w.push_back({it.startPs, DpAuxEventWord(DpAuxHpdEdge | DpAuxHpdHigh, 0, levels(false, true))});
        break;
    }
    return w;
}

void DpAuxLineBits(const std::vector<uint8_t> &param, bool port, int *auxBit, int *hpdBit)
{
    auto lowest = [&](size_t at) {
        if (param.size() < at + 2)
            return -1;
        const unsigned m = unsigned(param[at] | param[at + 1] << 8);
        for (int c = 0; c < 16; ++c)
            if (m & (1u << c))
                return c;
        return -1;
    };
    int aux = lowest(0);
    if (port || aux == 15)
        aux = 12;
    const int hpd = lowest(2);
    *auxBit = aux <= 12 ? aux : -1;
    *hpdBit = hpd <= 12 ? hpd : -1;
    // Comes last because it overrides the results above: a block of 2 or 3 bytes does hold an AUX
    // mask, but it is ignored.
    if (param.size() < 4) {   // no firmware block: the defaults (AUX 0, HPD 1)
        *auxBit = port ? 12 : 0;
        *hpdBit = 1;
    }
}

std::unique_ptr<sim::PaWordSource> makeDpAuxWordSource(const sim::PaStreamConfig &config)
{
    return std::unique_ptr<sim::PaWordSource>(new DpAuxWordSource(config));
}

} // namespace simpa
