/*
 * Builds a scripted run of USB Power Delivery packets and turns each one into line symbols, timed
 * event words or BMC levels. UsbPdScriptCycle fills a Script, whose helpers count message ids and
 * append a GoodCRC after a message, and then adds the expected Sequence texts. UsbPdPacketSymbols
 * is the common base: UsbPdPacketEvents and UsbPdBmcLevels both encode its result with the same
 * bit time, so words and waveform of one packet end at the same moment. UsbPdScriptUntil and the
 * word source's fetch walk the cycles with the same start, gaps and pause, and have to be changed
 * together.
 */
#include "sim/pa/UsbPdWords.h"

#include "sim/pa/EventWordSource.h"
#include "sim/pa/LaRender.h"

#include <cstdio>

namespace simpa {

namespace {

// Whole picoseconds: 10^12 / 300000 is cut to 3333333, so a symbol lasts 16666665 ps. Events and
// levels add up these same rounded values, which keeps them in step.
constexpr uint64_t kBitPs = 1000000000000ull / kUsbPdBitRate;
constexpr uint64_t kSymbolPs = 5 * kBitPs;
constexpr uint64_t kStartPs = 10000000ull;   // the line starts 10 us after the capture

constexpr uint8_t kSync1 = 0x18, kSync2 = 0x11, kSync3 = 0x06, kRst1 = 0x07, kRst2 = 0x19, kEop = 0x0D;
// Indexed by UsbPdPacket::sop in the same order as kSopNames, so sop must lie in 0 to 6.
const uint8_t kSets[7][4] = {
    {kSync1, kSync1, kSync1, kSync2}, {kSync1, kSync1, kSync3, kSync3}, {kSync1, kSync3, kSync1, kSync3},
    {kSync1, kRst2, kRst2, kSync3},   {kSync1, kRst2, kSync3, kSync2},  {kRst1, kRst1, kRst1, kRst2},
    {kRst1, kSync1, kRst1, kSync3},
};
const uint8_t k4b5b[16] = {0x1E, 0x09, 0x14, 0x15, 0x0A, 0x0B, 0x0E, 0x0F,
                           0x12, 0x13, 0x16, 0x17, 0x1A, 0x1B, 0x1C, 0x1D};
const char *const kSopNames[7] = {"SOP", "SOP'", "SOP''", "SOP'_Debug", "SOP''_Debug", "Hard Reset", "Cable Reset"};

// The bytes that the CRC covers and that go out in 4b5b, low byte first: header 0x41A1 gives A1
// 41. For an extended packet objects is ignored and extData is sent instead.
std::vector<uint8_t> payload(const UsbPdPacket &p)
{
    std::vector<uint8_t> b;
    b.push_back(uint8_t(p.header));
    b.push_back(uint8_t(p.header >> 8));
    if (p.hasExtHeader) {
        b.push_back(uint8_t(p.extHeader));
        b.push_back(uint8_t(p.extHeader >> 8));
        b.insert(b.end(), p.extData.begin(), p.extData.end());
    } else {
        for (uint32_t o : p.objects)
            for (int k = 0; k < 4; ++k)
                b.push_back(uint8_t(o >> (8 * k)));
    }
    return b;
}

// Two symbols per byte, low nibble first, appended to what out already holds: 0x2C adds k4b5b[12]
// = 0x1A and then k4b5b[2] = 0x14.
void bytesToSymbols(const std::vector<uint8_t> &b, std::vector<uint8_t> &out)
{
    for (uint8_t v : b) {
        out.push_back(k4b5b[v & 15]);
        out.push_back(k4b5b[v >> 4]);
    }
}

std::string hex(const char *fmt, unsigned v)
{
    char buf[32];
    std::snprintf(buf, sizeof(buf), fmt, v);
    return buf;
}

// The script's packet builder: message ids per sender and SOP kind.
struct Script {
    std::vector<UsbPdPacket> packets;
    // The next id to send, 0 to 7. The second index is the sop value itself, so message and
    // extended work for sop 0 to 2 only.
    int ids[2][3] = {{0, 0, 0}, {0, 0, 0}};   // [source/sink][SOP kind 0..2]

    // A message from the source (DFP/SRC) or the sink (UFP/SNK), or from a cable plug (sop 1, sink side).
    UsbPdPacket &message(bool source, int sop, int type, int rev, const std::vector<uint32_t> &objects,
                         uint64_t gapUs)
    {
        UsbPdPacket p;
        p.sop = sop;
        const int side = source ? 0 : 1;
        int &id = ids[side][sop];
        // For the first Source_Capabilities with id 0: type 1, revision field 2 (0x80), four
        // objects (0x4000) and the source's two role bits (0x120) make 0x41A1. The count field has
        // three bits, so a message holds at most seven objects.
        uint16_t h = uint16_t(type & 0x1F) | uint16_t((rev & 3) << 6) | uint16_t((id & 7) << 9) |
                     uint16_t((objects.size() & 7) << 12);
        if (sop == 0)
            h |= uint16_t((source ? 1 : 0) << 5) | uint16_t((source ? 1 : 0) << 8);
        else if (!source)
            h |= 1u << 8;   // from a cable plug
        p.header = h;
        p.objects = objects;
        p.gapPs = gapUs * 1000000ull;
        packets.push_back(p);
        // The answer comes from the other side but repeats this message's id, so the counter moves
        // on only after goodCrc has used it.
        goodCrc(!source, sop, rev, id);
        id = (id + 1) & 7;
        // The GoodCRC is now last and the message is the one before it. The reference holds only
        // until the next push_back, which may move the vector's storage.
        return packets[packets.size() - 2];
    }
    void goodCrc(bool source, int sop, int rev, int id)
    {
        UsbPdPacket p;
        p.sop = sop;
        // Type 1 with an object count of 0. The sink's answer to id 0 at revision field 2 is
        // 0x0081.
        uint16_t h = 1 | uint16_t((rev & 3) << 6) | uint16_t((id & 7) << 9);
        if (sop == 0)
            h |= uint16_t((source ? 1 : 0) << 5) | uint16_t((source ? 1 : 0) << 8);
        else if (!source)
            h |= 1u << 8;
        p.header = h;
        p.gapPs = 150000000ull;   // 150 us
        packets.push_back(p);
    }
    // An extended message of `data` (chunked, in one chunk): object count ceil((2 + n) / 4).
    UsbPdPacket &extended(bool source, int type, const std::vector<uint8_t> &data, uint64_t gapUs)
    {
        // The two bytes of the extended header count too: 25 data bytes give (25 + 5) / 4 = 7. The
        // count field ends at 7, so data may have at most 26 bytes.
        const size_t count = (data.size() + 2 + 3) / 4;
        // Empty objects, there only so that message puts the right count into the header; they are
        // cleared again below.
        std::vector<uint32_t> none(count, 0);
        UsbPdPacket &p = message(source, 0, type, 2, none, gapUs);
        p.objects.clear();
        p.header |= 0x8000;
        p.hasExtHeader = true;
        p.extHeader = uint16_t(0x8000 | (data.size() & 0x1FF));
        p.extData = data;
        // Zero padding up to the announced count: 7 objects are 28 bytes, less 2 for the extended
        // header, so 25 data bytes become 26. The extended header keeps the unpadded length,
        // 0x8019 in this case.
        p.extData.resize(count * 4 - 2, 0);
        return p;
    }
};

// Must run after crcError and cutShort are final, because the text shows the CRC with its error
// and stays empty for a packet cut short.
void fillSequence(UsbPdPacket &p)
{
    if (p.sop >= 5) {
        p.sequence = kSopNames[p.sop];
        return;
    }
    std::string s = kSopNames[p.sop];
    s += hex(" H:%04X", p.header);
    size_t headerLength = s.size();
    if (p.hasExtHeader) {
        s += hex(" Ext H:%04X", p.extHeader);
        for (size_t i = 0; i < p.extData.size(); ++i)
            s += hex(i ? " %02X" : " D:%02X", p.extData[i]);
    } else if (!p.objects.empty()) {
        const size_t last = p.objects.size() - 1;
        // A single object shares the row with the header. With more, just the last one is shown,
        // and spaces of the same length replace the header text: four objects end in D[3].
        if (last == 0)
            s += hex(" D[0]:%08X", p.objects[0]);
        else
            s = std::string(headerLength, ' ') + " D[" + std::to_string(last) + "]" + hex(":%08X", p.objects[last]);
    }
    if (p.cutShort) {
        p.sequence.clear();
        return;
    }
    s += hex(" CRC:%08X", UsbPdPacketCrc(p));
    s += " EOP";
    p.sequence = s;
}

} // namespace

// Works bit by bit, without a table. The nine ASCII digits 123456789 give 0xCBF43926; an empty
// input gives 0.
uint32_t UsbPdCrc32(const uint8_t *bytes, size_t n)
{
    uint32_t crc = 0xFFFFFFFFu;
    for (size_t i = 0; i < n; ++i) {
        crc ^= bytes[i];
        for (int k = 0; k < 8; ++k)
            crc = (crc & 1) ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
    }
    return ~crc;
}

uint32_t UsbPdPacketCrc(const UsbPdPacket &p)
{
    const std::vector<uint8_t> b = payload(p);
    const uint32_t crc = UsbPdCrc32(b.data(), b.size());
    // The error is one fixed flipped bit, so the symbols and the Sequence text show the same wrong
    // value.
    return p.crcError ? crc ^ 0x00010000u : crc;
}

// A GoodCRC comes to 17 symbols: 4 of the ordered set, 2 * (2 + 4) for header and CRC, and EOP.
std::vector<uint8_t> UsbPdPacketSymbols(const UsbPdPacket &p)
{
    std::vector<uint8_t> s(kSets[p.sop], kSets[p.sop] + 4);
    if (p.sop >= 5)
        return s;   // a reset is its ordered set alone
    std::vector<uint8_t> b = payload(p);
    if (p.cutShort) {
        // Three bytes make six symbols and the last is dropped, which leaves nine with the ordered
        // set and neither CRC nor EOP. A payload of just the header is first filled up with a zero
        // byte.
        b.resize(3);   // the header and half a byte more
        bytesToSymbols(b, s);
        s.pop_back();
        return s;
    }
    const uint32_t crc = UsbPdPacketCrc(p);
    for (int k = 0; k < 4; ++k)
        b.push_back(uint8_t(crc >> (8 * k)));
    bytesToSymbols(b, s);
    s.push_back(kEop);
    return s;
}

uint64_t UsbPdPacketEvents(const UsbPdPacket &p, uint64_t startPs, std::vector<std::pair<uint64_t, uint32_t>> &out)
{
    const std::vector<uint8_t> s = UsbPdPacketSymbols(p);
    // The firmware reports a symbol when its five bits have been received,
    // after the 64-bit preamble.
    uint64_t t = startPs + 64 * kBitPs;
    for (size_t i = 0; i < s.size(); ++i) {
        t += kSymbolPs;
        // The first symbol of SOP, 0x18, becomes 0x800000D8 with the valid bit 0x80 and the start
        // bit 0x40. The EOP of a GoodCRC, at the even index 16, becomes 0x800000AD.
        uint32_t w = 0x80000000u | s[i] | (1u << 7);
        if (i == 0)
            w |= 1u << 6;
        const bool last = i + 1 == s.size();
        if (last) {
            w |= 1u << 5;
            if (p.crcError)
                w |= 3u << 8;
            if (p.cutShort)
                w |= 2u << 8;
        }
        w |= uint32_t((i & 1) ? 1 : 0) << 12;   // CC1's level
        out.push_back({t, w});
    }
    // One more bit time for the closing transition, as in UsbPdBmcLevels, so the gap of the next
    // packet counts from the same point.
    return t + kBitPs;
}

uint64_t UsbPdBmcLevels(uint64_t startPs, const UsbPdPacket &p, std::vector<std::pair<uint64_t, bool>> &out)
{
    // The preamble alternates, starting with 0 and ending with 1. Symbols go out lowest bit first:
    // 0x18 is sent as 0 0 0 1 1.
    std::vector<int> bits;
    for (int i = 0; i < 64; ++i)
        bits.push_back(i & 1);
    for (uint8_t s : UsbPdPacketSymbols(p))
        for (int k = 0; k < 5; ++k)
            bits.push_back((s >> k) & 1);
    // BMC: every bit cell starts with a transition; a 1 has one more in its middle.
    bool level = false;
    uint64_t t = startPs;
    for (int b : bits) {
        // Starting low, the bits 0 and 1 give one whole cell high, then half a cell low and half a
        // cell high.
        level = !level;
        out.push_back({t, level});
        if (b) {
            level = !level;
            out.push_back({t + kBitPs / 2, level});
        }
        t += kBitPs;
    }
    // The end: a last transition and then the line held low.
    if (level) {
        out.push_back({t, false});
    } else {
        out.push_back({t, true});
        out.push_back({t + kBitPs / 2, false});
    }
    return t + kBitPs;
}

uint64_t RenderUsbPdBmc(LaTrace &tr, int ch, uint64_t startPs, const UsbPdPacket &p)
{
    std::vector<std::pair<uint64_t, bool>> levels;
    const uint64_t end = UsbPdBmcLevels(startPs, p, levels);
    for (const auto &l : levels)
        tr.set(l.first, ch, l.second);
    return end;
}

std::vector<UsbPdPacket> UsbPdScriptCycle(uint64_t seed, uint64_t cycle)
{
    Script s;
    // Message ids continue from cycle to cycle.
    const int shift = int((seed + cycle * 3) & 7);
    for (auto &side : s.ids)
        for (int &id : side)
            id = shift;
    // The header field holds the revision less one: 2 is revision 3.0, and the 1 used after the
    // Hard Reset is 2.0.
    const int rev3 = 2;
    // The contract.
    s.message(true, 0, 1, rev3, {0x0001912Cu, 0x0002D12Cu, 0x0004B12Cu, 0xC1A4213Cu}, 2000);
    // The top digit 4 picks the fourth object offered; bits 9 to 19 hold 450 steps of 20 mV and
    // the low seven bits 40 steps of 50 mA.
    s.message(false, 0, 2, rev3, {0x40038428u}, 500);   // Request: the PPS APDO at 9 V, 2 A
    s.message(true, 0, 3, rev3, {}, 500);               // Accept
    s.message(true, 0, 6, rev3, {}, 20000);             // PS_RDY
    // Discover Identity, SVIDs, Modes; Attention.
    s.message(true, 0, 15, rev3, {0xFF00A001u}, 2000);
    s.message(false, 0, 15, rev3, {0xFF00A041u, 0x54008087u, 0x00000000u, 0x0B0F0100u}, 500);
    s.message(true, 0, 15, rev3, {0xFF00A002u}, 2000);
    s.message(false, 0, 15, rev3, {0xFF00A042u, 0xFF018087u}, 500);
    s.message(true, 0, 15, rev3, {0xFF01A003u}, 2000);
    s.message(false, 0, 15, rev3, {0xFF01A043u, 0x000C0045u}, 500);
    s.message(false, 0, 15, rev3, {0xFF01A106u, 0x0000008Au}, 2000);
    // The vendor's message: SVID 8087h, command 10h, VDO 1 with the sleep and power buttons.
    s.message(false, 0, 15, rev3, {0x8087A010u, 0x00000101u}, 2000);
    // Extended messages.
    s.message(true, 0, 17, rev3, {}, 2000);   // Get_Source_Cap_Extended (a control message)
    s.extended(true, 1,
               {0x87, 0x80, 0x0F, 0x0B, 0x01, 0x00, 0x00, 0x00, 0x10, 0x01, 0x00, 0x03, 0x01, 0x01, 0x00, 0x00, 0x00,
                0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x3C, 0x00},
               500);
    s.message(false, 0, 20, rev3, {}, 2000);   // Get_PPS_Status
    s.extended(true, 12, {0xC2, 0x01, 0x28, 0x02}, 500);
    s.extended(false, 6, {0x00, 0x00}, 2000);  // Get_Manufacturer_Info
    {
        std::vector<uint8_t> info = {0x87, 0x80, 0x0F, 0x0B};
        const char *text = "<b>Tavik</b> PD-3A";
        for (const char *c = text; *c; ++c)
            info.push_back(uint8_t(*c));
        s.extended(true, 7, info, 500);
    }
    // EPR mode.
    s.message(false, 0, 10, rev3, {0x01640000u}, 2000);
    s.message(true, 0, 10, rev3, {0x02000000u}, 500);
    s.message(true, 0, 10, rev3, {0x03000000u}, 2000);
    // SOP' to the cable plug: Discover Identity.
    s.message(true, 1, 15, rev3, {0xFF00A001u}, 2000);
    s.message(false, 1, 15, rev3, {0xFF00A041u, 0x18008087u, 0x00000000u, 0x00010001u, 0x11082052u}, 500);
    // A packet with a CRC error, one cut short.
    {
        s.message(true, 0, 5, rev3, {}, 2000).crcError = true;   // Ping
        s.packets.pop_back();   // a packet with a wrong CRC is not acknowledged
        // q stays valid through the pop_back below, which removes the GoodCRC behind it and moves
        // nothing.
        UsbPdPacket &q = s.message(true, 0, 5, rev3, {}, 2000);
        q.cutShort = true;
        s.packets.pop_back();   // no GoodCRC after a packet cut short
    }
    // Hard Reset, then the revision-2.0 Source_Capabilities.
    UsbPdPacket reset;
    reset.sop = 5;
    reset.gapPs = 5000000000ull;
    s.packets.push_back(reset);
    // The ids of both sides start again at 0, so the last message of a cycle has id 0 whatever the
    // seed.
    for (auto &side : s.ids)
        for (int &id : side)
            id = 0;
    s.message(true, 0, 1, 1, {0x0001912Cu}, 30000);
    for (UsbPdPacket &p : s.packets)
        fillSequence(p);
    return s.packets;
}

// Lists the packets that start before untilPs; the last may end after it. The first packet starts
// at 10 us + 2000 us, so an untilPs of up to 2010 us gives an empty list.
std::vector<UsbPdTimedPacket> UsbPdScriptUntil(uint64_t seed, uint64_t untilPs)
{
    std::vector<UsbPdTimedPacket> out;
    uint64_t t = kStartPs;
    for (uint64_t c = 0; t < untilPs; ++c) {
        for (const UsbPdPacket &p : UsbPdScriptCycle(seed, c)) {
            t += p.gapPs;
            if (t >= untilPs)
                return out;
            out.push_back({p, t});
            // The words are thrown away; the call is made for the end time, so this walk uses the
            // same packet lengths as fetch.
            std::vector<std::pair<uint64_t, uint32_t>> scratch;
            t = UsbPdPacketEvents(p, t, scratch);
        }
        t += 20000000000ull;   // 20 ms between cycles
    }
    return out;
}

namespace {

class UsbPdWordSource : public EventWordSource {
public:
    // A sample rate of 0 is replaced by 10000000.
    explicit UsbPdWordSource(const sim::PaStreamConfig &c)
        : EventWordSource(c.sampleRate ? c.sampleRate : 10000000ull, 10000000000ull), m_seed(c.seed)
    {
    }

protected:
    // Adds whole cycles until the next would begin at or after toPs, so events later than toPs can
    // be among them. m_next and m_cycle carry the position from call to call and the start of the
    // range is not looked at, so it cannot go back.
    void fetch(uint64_t, uint64_t toPs, std::vector<std::pair<uint64_t, uint32_t>> &events) override
    {
        while (m_next < toPs) {
            for (const UsbPdPacket &p : UsbPdScriptCycle(m_seed, m_cycle))
                m_next = UsbPdPacketEvents(p, m_next + p.gapPs, events);
            m_next += 20000000000ull;
            ++m_cycle;
        }
    }

private:
    uint64_t m_seed;
    uint64_t m_cycle = 0;
    uint64_t m_next = kStartPs;
};

// Constructed during static initialisation. The lambda can call makeUsbPdWordSource before its
// definition because the header declares it.
const sim::PaWordSourceRegistrar registrar(kUsbPdProtocolId, "USB PD",
                                           [](const sim::PaStreamConfig &c) { return makeUsbPdWordSource(c); });

} // namespace

std::unique_ptr<sim::PaWordSource> makeUsbPdWordSource(const sim::PaStreamConfig &config)
{
    return std::unique_ptr<sim::PaWordSource>(new UsbPdWordSource(config));
}

} // namespace simpa
