// The demonstration instrument's MCTP buses: the script of sim/pa/MctpWords.h
// and its word sources for the two MCTP protocol ids.

#include "sim/pa/MctpWords.h"

#include "sim/pa/EventWordSource.h"
#include "sim/pa/I3CWords.h"
#include "sim/pa/MctpManagementTraffic.h"
#include "sim/pa/MctpNetTraffic.h"

#include <algorithm>

namespace simpa {

// Works bit by bit, most significant bit first; the cast back to eight bits drops the bit shifted
// out at the top. The single byte 01h moves up to 80h in seven shifts and the eighth gives 07h.
// Empty input gives 0.
uint8_t MctpSmbusPec(const std::vector<uint8_t> &bytes)
{
    uint8_t crc = 0;
    for (uint8_t b : bytes) {
        crc ^= b;
        for (int i = 0; i < 8; ++i)
            crc = uint8_t((crc & 0x80) ? (crc << 1) ^ 0x07 : (crc << 1));
    }
    return crc;
}

namespace {

constexpr uint64_t kGapPs = 200000000ull;   // 200 us between transfers
// Nine bits of 80 ns. I3cLevelWriter draws a unit backwards over this span from its event time, so
// a shorter value would make neighbouring units overlap on the lines.
constexpr uint64_t kI3cByteNs = 720;
constexpr uint64_t kI3cGapNs = 4000;
// The message-type byte counts towards this, since message() puts it in front of the body before
// cutting: a body of 31 bytes fits one packet, one of 32 needs two.
constexpr int kMtu = 32;                    // message bytes per packet

// A stateless 64-bit hash: equal input gives equal output, so a cycle can be built from its seed
// and index alone, without building the earlier ones.
uint64_t mix(uint64_t x)
{
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

// The ninth bit that makes the number of ones in the nine bits odd: 09h has two ones and gets 1,
// 07h has three and gets 0.
uint8_t oddT(uint8_t b) { return (__builtin_popcount(b) & 1) ? 0 : 1; }

// A negative byte means the event carries no data: the byte flag stays clear and the data field is
// 0.
uint32_t event(bool start, bool sr, bool stop, int byte, int tbit)
{
    I3cEventSpec e;
    e.start = start;
    e.restart = sr;
    e.stop = stop;
    e.byte = byte >= 0;
    e.data = uint8_t(byte < 0 ? 0 : byte);
    e.tbit = uint8_t(tbit & 1);
    return EncodeI3cEvent(e);
}

// What a packet of a message carries beyond its bytes.
struct Fault {
    // badPec spoils the last packet of the message, badCount raises the byte count of each of its
    // packets.
    bool badPec = false, badCount = false;
    // Counts packets from 0; the default of -1 matches none. A skip at packet 0 would shift the
    // starting number without making a gap, so message() reports a sequence error from 1 upwards.
    int skipSequence = -1;   // the packet whose sequence number is one too far
};

// The messages of one cycle, as (sender, receiver, tag owner, type, body, fault).
struct Message {
    MctpNode from, to;
    // A request sets the tag-owner bit and takes a new tag; a response clears the bit and reuses
    // the current tag.
    bool request;
    int type;
    std::vector<uint8_t> body;
    Fault fault;
    bool ic = false;   // the message-type byte's integrity-check bit
};

// The values wrap after FFh, because each is cut to eight bits.
std::vector<uint8_t> counting(int n, int first)
{
    std::vector<uint8_t> v;
    for (int i = 0; i < n; ++i)
        v.push_back(uint8_t(first + i));
    return v;
}

// The order is part of the script. A response goes out with the tag of the latest request before
// it, so it must follow its own request, and MctpSmbusCycle inserts extra transfers after the
// messages at positions 5 and 12. Adding or removing a message near the start moves those
// insertions.
std::vector<Message> cycleMessages(uint64_t seed, uint64_t index)
{
    const MctpNode bmc = kMctpBmc, ep = kMctpEndpoints[0], ep2 = kMctpEndpoints[1];
    // Lies in 0 to 3Fh, so the reading 20h + r stays within 20h to 5Fh and fits its byte.
    const uint8_t r = uint8_t(mix(seed * 7919 + index) & 0x3F);   // varies readings per cycle
    std::vector<Message> m;
    auto add = [&](MctpNode from, MctpNode to, bool request, int type, std::vector<uint8_t> body, Fault f = Fault()) {
        m.push_back({from, to, request, type, std::move(body), f});
    };
    // MCTP Control.
    add(bmc, ep, true, 0x00, {0x80, 0x02});
    add(ep, bmc, false, 0x00, {0x00, 0x02, 0x00, uint8_t(ep.eid), 0x00, 0x00});
    add(bmc, ep, true, 0x00, {0x81, 0x04, 0xFF});
    add(ep, bmc, false, 0x00, {0x01, 0x04, 0x00, 0x01, 0xF1, 0xF3, 0xF1, 0x00});
    add(bmc, ep, true, 0x00, {0x82, 0x05});
    Fault badPec;
    badPec.badPec = true;
    add(ep, bmc, false, 0x00, {0x02, 0x05, 0x00, 0x06, 0x00, 0x01, 0x02, 0x03, 0x04, 0x05}, badPec);
    // PLDM.
    Fault badCount;
    badCount.badCount = true;
    add(bmc, ep, true, 0x01, {0x80, 0x00, 0x02}, badCount);
    add(ep, bmc, false, 0x01, {0x00, 0x00, 0x02, 0x00, 0x01});
    add(bmc, ep, true, 0x01, {0x81, 0x00, 0x03, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00});
    add(ep, bmc, false, 0x01, {0x01, 0x00, 0x03, 0x00, 0x00, 0x00, 0x00, 0x00, 0x05, 0xF1, 0xF0, 0xF0, 0x00});
    add(bmc, ep, true, 0x01, {0x82, 0x02, 0x11, 0x01, 0x00, 0x00});
    add(ep, bmc, false, 0x01, {0x02, 0x02, 0x11, 0x00, 0x01, 0x00, 0x00, 0x01, uint8_t(0x20 + r)});
    add(bmc, ep, true, 0x01, {0x83, 0x02, 0x51, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x80, 0x00, 0x00});
    Fault gap;
    gap.skipSequence = 2;
    std::vector<uint8_t> pdr = {0x03, 0x02, 0x51, 0x00, 0x00, 0x00, 0x00, 0x00, 0x05, 0x48, 0x00};
    // With the 11 bytes before them these 70 make a body of 81, or 82 with the type byte: packets
    // of 32, 32 and 18. Three packets are needed for the skip at packet 2, which gives the
    // sequence numbers 0, 1, 3.
    const std::vector<uint8_t> record = counting(70, 0x10);
    pdr.insert(pdr.end(), record.begin(), record.end());
    add(ep, bmc, false, 0x01, pdr, gap);
    // SPDM, then a secured message.
    add(bmc, ep, true, 0x05, {0x10, 0x84, 0x00, 0x00});
    add(ep, bmc, false, 0x05, {0x10, 0x04, 0x00, 0x00, 0x00, 0x02, 0x00, 0x10, 0x00, 0x11});
    add(bmc, ep, true, 0x05, {0x11, 0xE1, 0x00, 0x00, 0x00, 0x0A, 0x00, 0x00, 0xC6, 0x73, 0x00, 0x00});
    add(ep, bmc, false, 0x05, {0x11, 0x61, 0x00, 0x00, 0x00, 0x0C, 0x00, 0x00, 0xF6, 0x7B, 0x00, 0x00});
    std::vector<uint8_t> negotiate = {0x11, 0xE3, 0x04, 0x00, 0x30, 0x00, 0x01, 0x00, 0x80, 0x00, 0x00, 0x00,
                                      0x02, 0x00, 0x00, 0x00};
    // These 32 bytes bring the body to 48, the 30h given in its fifth byte; with the type byte it
    // takes two packets.
    const std::vector<uint8_t> pad = counting(32, 0);
    negotiate.insert(negotiate.end(), pad.begin(), pad.end());
    add(bmc, ep, true, 0x05, negotiate);
    add(ep, bmc, false, 0x05, {0x11, 0x63, 0x04, 0x00, 0x34, 0x00, 0x01, 0x00, 0x80, 0x00, 0x00, 0x00, 0x02, 0x00,
                               0x00, 0x00, 0x10, 0x00, 0x00, 0x00});
    add(bmc, ep, true, 0x05, {0x11, 0x81, 0x00, 0x00});
    std::vector<uint8_t> challenge = {0x11, 0x83, 0x00, 0x01};
    // 4 + 32 bytes and the type byte make 37, so the request splits into packets of 32 and 5.
    const std::vector<uint8_t> nonce = counting(32, 0xA0);
    challenge.insert(challenge.end(), nonce.begin(), nonce.end());
    add(bmc, ep, true, 0x05, challenge);
    add(bmc, ep, true, 0x06, {0xFF, 0xFF, 0xFF, 0xFE, 0x00, 0x00, 0x14, 0x00, 0x3C, 0x91, 0x5E, 0x0A, 0x77, 0x21,
                              0x6B, 0xD0, 0x13, 0x88, 0x4F, 0x02, 0xE9, 0x50});
    // NVMe-MI to the second endpoint.
    add(bmc, ep2, true, 0x04, {0x08, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x12, 0x34, 0x56, 0x78});
    add(ep2, bmc, false, 0x04, {0x88, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x38, 0x00, 0x10, 0x00});
    // NC-SI: Get Link Status and an AEN.
    add(bmc, ep, true, 0x02, {0x00, 0x01, 0x00, 0x07, 0x0A, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00});
    add(ep, bmc, false, 0x02, {0x00, 0x01, 0x00, 0x07, 0x8A, 0x00, 0x00, 0x0C, 0x00, 0x00, 0x00, 0x00, 0x00,
                               0x00, 0x00, 0x00, 0x00, 0x00, 0x1F, 0x2B, 0x00, 0x00, 0x00, 0x00});
    add(ep, bmc, false, 0x02, {0x00, 0x01, 0x00, 0x00, 0xFF, 0x00, 0x00, 0x04, 0x00, 0x00, 0x00, 0x00, 0x00,
                               0x00, 0x00, 0x01});
    // Ethernet: an IPv4/UDP frame.
    std::vector<uint8_t> frame = {0x02, 0x00, 0x00, 0x00, 0x00, 0x09, 0x02, 0x00, 0x00, 0x00, 0x00, 0x08, 0x08,
                                  0x00, 0x45, 0x00, 0x00, 0x24, 0x00, 0x01, 0x00, 0x00, 0x40, 0x11, 0x00, 0x00,
                                  0xC0, 0xA8, 0x00, 0x08, 0xC0, 0xA8, 0x00, 0x09, 0x30, 0x39, 0x00, 0x35, 0x00,
                                  0x10, 0x00, 0x00};
    // Eight payload bytes match the lengths written in the frame: 8 + 8 = 10h for UDP and 20 + 16
    // = 24h for IPv4. Another count here needs both fields changed.
    const std::vector<uint8_t> udp = counting(8, 0x61);
    frame.insert(frame.end(), udp.begin(), udp.end());
    add(bmc, ep, true, 0x03, frame);
    // CXL FM API GetPhysPortState, vendor-defined PCI and IANA.
    add(bmc, ep, true, 0x07, {0x00, 0x05, 0x00, 0x01, 0x51, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x02, 0x00,
                              0x01});
    add(bmc, ep, true, 0x7E, {0x80, 0x86, 0x01, 0x20, 0x00, 0x10});
    add(ep, bmc, false, 0x7F, {0x00, 0x00, 0xC7, 0xE3, 0x01, 0x02, 0x03, 0x04});
    // PLDM, SPDM, secured and NVMe-MI commands (sim/pa/MctpManagementTraffic.cpp).
    for (MctpManagementMessage &x : MctpManagementMessages(seed, index)) {
        const MctpNode peer = x.secondEndpoint ? ep2 : ep;
        add(x.request ? bmc : peer, x.request ? peer : bmc, x.request, x.type, std::move(x.body));
        // The add helper has no argument for the integrity-check bit, so it is set on the message
        // just appended; nothing may be added in between.
        m.back().ic = x.ic;
    }
    // Detail pages: a Control response one grid row longer than a page shows
    // uncollapsed, and a request whose extra bytes are markup characters.
    add(ep, bmc, false, 0x00, {0x03, 0x04, 0x00, 0x01, 0xF1, 0xF3, 0xF1, 0x00, 0x3C});
    add(bmc, ep, true, 0x00, {0x83, 0x02, 0x3C, 0x62, 0x3E, 0x26, 0x22, 0x27});
    // NC-SI, Ethernet, CXL, vendor-defined and PCIe-MI messages of the cycle.
    for (MctpTrafficMessage &t : MctpNetworkTraffic(index))
        add(t.request ? bmc : ep, t.request ? ep : bmc, t.request, t.type, std::move(t.body));
    return m;
}

// Appends to the cycle it refers to, which must outlive it. A message is cut into packets, a
// packet is framed and given its PEC, and a transfer is timed and recorded; each transfer starts
// where the one before left the clock.
struct SmbusBuilder {
    MctpDemoCycle &c;
    const sim::ScenarioParams &params;
    // Picoseconds from the cycle's start, the place of the next START.
    uint64_t t;
    // Carries over from message to message but starts again in each cycle, whose first request
    // therefore gets tag 1.
    int tag = 0;

    // The first byte holds the 7-bit address and the read bit, so the list must not be empty. The
    // remaining bytes become the segment's data.
    void transfer(std::vector<uint8_t> bytes, bool mctp)
    {
        sim::I2cTransaction tx;
        tx.startPs = t;
        sim::I2cSegment s;
        s.address = uint8_t(bytes[0] >> 1);
        s.read = (bytes[0] & 1) != 0;
        for (size_t i = 1; i < bytes.size(); ++i) {
            sim::I2cByte b;
            b.value = bytes[i];
            s.data.push_back(b);
        }
        tx.segments.push_back(s);
        // Called without an output list for the timing: the stop time read below comes from here,
        // so this must precede the STOP event and the advance of the clock.
        sim::RenderI2cTransaction(params, tx, nullptr);
        // The firmware's events: START, each byte at its ninth clock, STOP.
        const uint64_t f = params.i2cBitPs();
        c.events.push_back({t, event(true, false, false, -1, 0)});
        for (size_t i = 0; i < bytes.size(); ++i)
            c.events.push_back({t + f / 2 + (i + 1) * 9 * f, event(false, false, false, bytes[i], 0)});
        c.events.push_back({tx.stopPs, event(false, false, true, -1, 0)});
        c.i2c.push_back(tx);
        // Moves the bytes away, so the loops that read them have to come first.
        c.transfers.push_back({std::move(bytes), mctp, 0});
        t = tx.stopPs + kGapPs;
    }

    // Frames one packet and sends it. The byte count covers the source address, the four transport
    // header bytes and the payload: three payload bytes give 8. The tag is not touched here, so a
    // caller may pass flags of its own.
    void packet(MctpNode from, MctpNode to, int flags, const std::vector<uint8_t> &payload, const Fault &f,
                bool lastOfMessage)
    {
        std::vector<uint8_t> b = {uint8_t(to.address << 1), 0x0F, uint8_t(5 + payload.size()),
                                  uint8_t((from.address << 1) | 1), 0x01, uint8_t(to.eid), uint8_t(from.eid),
                                  uint8_t(flags)};
        b.insert(b.end(), payload.begin(), payload.end());
        // Raised before the PEC is computed, so the PEC matches the bytes sent and the count is
        // the sole error.
        if (f.badCount)
            ++b[2];
        uint8_t pec = MctpSmbusPec(b);
        // Flipping a fixed non-zero pattern guarantees a PEC that differs from the right one.
        // Earlier packets of the message keep a correct PEC.
        if (f.badPec && lastOfMessage)
            pec ^= 0x5A;
        b.push_back(pec);
        transfer(std::move(b), true);
    }

    // Splits a message into packets and records what a decoder should show for it. The type byte
    // is sent once, at the head of the first packet.
    void message(const Message &m)
    {
        std::vector<uint8_t> all = {uint8_t(m.type | (m.ic ? 0x80 : 0))};
        all.insert(all.end(), m.body.begin(), m.body.end());
        // Tags have three bits, so 7 is followed by 0.
        if (m.request)
            tag = (tag + 1) & 7;
        const int to = m.request ? 1 : 0;
        int seq = 0;
        // Rounds up, and is at least 1 because the type byte is there even when the body is empty.
        const size_t packets = (all.size() + kMtu - 1) / kMtu;
        for (size_t p = 0; p < packets; ++p) {
            // One extra step before the packet is sent; the packets after it continue from the
            // shifted number.
            if (int(p) == m.fault.skipSequence)
                seq = (seq + 1) & 3;
            const std::vector<uint8_t> chunk(all.begin() + long(p * kMtu),
                                             all.begin() + long(std::min(all.size(), (p + 1) * kMtu)));
            // SOM is 80h, EOM 40h, the sequence number sits in bits 5..4, the tag owner in bit 3
            // and the tag in bits 2..0. A one-packet request with tag 1 gives C9h and its response
            // C1h; the three-packet response with the gap, at tag 7, gives 87h, 17h and 77h.
            const int flags = (p == 0 ? 0x80 : 0) | (p + 1 == packets ? 0x40 : 0) | (seq << 4) | (to << 3) | tag;
            packet(m.from, m.to, flags, chunk, m.fault, p + 1 == packets);
            seq = (seq + 1) & 3;
        }
        MctpDemoMessage d;
        // The plain type, without the integrity-check bit that went onto the bus.
        d.type = m.type;
        d.body = m.body;
        d.pecError = m.fault.badPec;
        // A skip beyond the last packet never happens on the bus, so it is not reported. A
        // disagreeing byte count has no flag in the record.
        d.sequenceError = m.fault.skipSequence >= 1 && size_t(m.fault.skipSequence) < packets;
        c.messages.push_back(d);
    }
};

class MctpWordSource : public EventWordSource {
public:
    // A sample rate of 0 falls back to 10 MHz, and without a scenario the default parameters time
    // the bus.
    MctpWordSource(const sim::PaStreamConfig &c, bool i3c)
        : EventWordSource(c.sampleRate ? c.sampleRate : 10000000ull, 1000000000ull), m_seed(c.seed), m_i3c(i3c),
          m_params(c.scenario ? c.scenario->params() : sim::ScenarioParams())
    {
        // A firmware block of another size is not this module's: the bus stays quiet.
        m_quiet = !c.param.empty() && c.param.size() != 476;
    }

protected:
    // Appends whole cycles until the next one would start at or after toPs, so events may lie
    // beyond toPs. Position and index are kept between calls, which makes this a forward-only
    // source: a call for a time already covered adds nothing. The loop ends because a cycle has a
    // positive duration.
    void fetch(uint64_t, uint64_t toPs, std::vector<std::pair<uint64_t, uint32_t>> &events) override
    {
        if (m_quiet)
            return;
        while (m_next < toPs) {
            const MctpDemoCycle cycle =
                m_i3c ? MctpI3cCycle(m_seed, m_index) : MctpSmbusCycle(m_seed, m_params, m_index);
            ++m_index;
            for (const auto &e : cycle.events)
                events.push_back({m_next + e.first, e.second});
            m_next += cycle.durationPs;
        }
    }

private:
    uint64_t m_seed;
    bool m_i3c;
    bool m_quiet = false;
    sim::ScenarioParams m_params;
    uint64_t m_index = 0;
    uint64_t m_next = kMctpFirstCyclePs;
};

// Makes the source available under its id during static initialisation; nothing else refers to the
// object.
const sim::PaWordSourceRegistrar smbusRegistrar(kMctpOverI2cId, "MCTP over SMBus/I2C", [](const sim::PaStreamConfig &c) {
    return makeMctpSmbusWordSource(c);
});
const sim::PaWordSourceRegistrar i3cRegistrar(kMctpOverI3cId, "MCTP over I3C", [](const sim::PaStreamConfig &c) {
    return makeMctpI3cWordSource(c);
});

// ---- I3C ------------------------------------------------------------------------------------

struct I3cBuilder {
    MctpDemoCycle &c;
    // The end of the latest unit, in picoseconds from the cycle's start.
    uint64_t t = 0;

    // Advances the clock first and then stamps the event, so an event marks the end of its unit.
    // The level writer relies on this when it draws backwards from the event time.
    void ev(bool start, bool sr, bool stop, int byte = -1, int tbit = 0, uint64_t ns = kI3cByteNs)
    {
        t += ns * 1000;
        c.events.push_back({t, event(start, sr, stop, byte, tbit)});
    }
    void start() { ev(true, false, false, -1, 0, kI3cGapNs); }
    // The 300 ns here and in stop() leave room for the edges that I3cLevelWriter places up to 200
    // ns before a repeated START and 250 ns before a STOP.
    void sr() { ev(false, true, false, -1, 0, 300); }
    void stop() { ev(false, false, true, -1, 0, 300); }
    void byte(int b, int tbit) { ev(false, false, false, b, tbit); }
    // For data bytes from the controller, whose ninth bit is odd parity. Address bytes go through
    // byte() instead, because their ninth bit is the ACK, 0 when acknowledged.
    void write(std::initializer_list<int> bytes)
    {
        for (int b : bytes)
            byte(b, oddT(uint8_t(b)));
    }
    // ENTDAA round: the 72 bits of PID, BCR, DCR and the assigned address byte as 8 units of 8 bits and a T bit.
    void round(const uint8_t rec[9])
    {
        sr();
        // The broadcast address 7Eh with the read bit; the ninth bit 0 is the acknowledge of a
        // device still waiting for an address.
        byte(0xFD, 0);
        int bits[72];
        for (int i = 0; i < 72; ++i)
            bits[i] = (rec[i / 8] >> (7 - i % 8)) & 1;
        // Units of nine bits run across the byte borders of the record. For 04h, 6Ah, 12h the
        // first unit is 04h with T = 0, the top bit of 6Ah, and the second is D4h: the other seven
        // bits of 6Ah and the top bit of 12h.
        for (int k = 0; k < 8; ++k) {
            int v = 0;
            for (int b = 0; b < 8; ++b)
                v = (v << 1) | bits[9 * k + b];
            byte(v, bits[9 * k + 8]);
        }
    }
    // A private write of an MCTP packet: the address byte, the header, the type and body, the PEC.
    void mctpWrite(int address, int deid, int seid, int flags, const std::vector<uint8_t> &payload, int badT = -1)
    {
        // The address byte leads the list so that the PEC covers it. badT indexes this list and
        // changes just the ninth bit, leaving bytes and PEC correct; index 0 has no effect, as the
        // address is sent separately with its ACK.
        std::vector<uint8_t> b = {uint8_t(address << 1), 0x01, uint8_t(deid), uint8_t(seid), uint8_t(flags)};
        b.insert(b.end(), payload.begin(), payload.end());
        b.push_back(MctpSmbusPec(b));
        start();
        byte(b[0], 0);
        for (size_t i = 1; i < b.size(); ++i)
            byte(b[i], int(i) == badT ? 1 - oddT(b[i]) : oddT(b[i]));
        stop();
        c.transfers.push_back({b, true, 0});
    }
    void mctpRead(int address, int deid, int seid, int flags, const std::vector<uint8_t> &payload)
    {
        // Same layout as a write but with the read bit set in the address byte, which also enters
        // the PEC.
        std::vector<uint8_t> b = {uint8_t((address << 1) | 1), 0x01, uint8_t(deid), uint8_t(seid), uint8_t(flags)};
        b.insert(b.end(), payload.begin(), payload.end());
        b.push_back(MctpSmbusPec(b));
        start();
        byte(b[0], 0);
        // Read data: the T bit tells that more data follows.
        for (size_t i = 1; i < b.size(); ++i)
            byte(b[i], i + 1 < b.size() ? 1 : 0);
        stop();
        c.transfers.push_back({b, true, 0});
    }
};

// The 7-bit address with a parity bit below it that makes the number of ones odd: 50h gives A1h,
// 51h gives A2h.
uint8_t daaByte(int a) { return uint8_t((a << 1) | ((__builtin_popcount(unsigned(a)) & 1) ? 0 : 1)); }

// Bit 1 of the result is the XOR of the odd-numbered bits, bit 0 that of the even-numbered ones
// inverted by the starting 1. For 23A0h, bits 13, 9, 7 and 5 cancel out and bit 8 cancels the
// starting 1, so the result is 0; a zero word gives 1.
uint16_t ddrParity(uint16_t w)
{
    unsigned odd = 0, even = 1;
    for (int i = 0; i < 16; ++i)
        ((i & 1) ? odd : even) ^= (w >> i) & 1u;
    return uint16_t((odd << 1) | even);
}

} // namespace

// Builds one cycle from time 0; callers add the base time. The result depends on the arguments
// alone, so the word source and MctpSmbusLevels can build the same cycle independently.
MctpDemoCycle MctpSmbusCycle(uint64_t seed, const sim::ScenarioParams &params, uint64_t index)
{
    MctpDemoCycle c;
    SmbusBuilder b{c, params, 0};
    const std::vector<Message> messages = cycleMessages(seed, index);
    for (size_t i = 0; i < messages.size(); ++i) {
        b.message(messages[i]);
        if (i == 5) {
            // A middle packet whose message's first packet never came (its own key: tag 7, TO 0).
            const MctpNode ep = kMctpEndpoints[0], bmc = kMctpBmc;
            // Flags 57h: SOM clear, EOM set, sequence 1. It bypasses message(), so the running
            // tag, 3 at this point, is unchanged and the next request continues from it.
            b.packet(ep, bmc, 0x40 | (1 << 4) | 7, {0x44, 0x55, 0x66}, Fault(), true);
            MctpDemoMessage lone;
            lone.type = -1;
            lone.body = {0x44, 0x55, 0x66};
            c.messages.push_back(lone);
        }
        // Falls between the request at position 12 and its three-packet response. It carries no
        // PEC and adds no expected message.
        if (i == 12)
            b.transfer({uint8_t(kMctpPlainI2cDevice << 1), 0x00, 0x12, 0x34}, false);
    }
    // Includes the gap after the last transfer, which keeps the same distance between the last
    // STOP and the next cycle's START.
    c.durationPs = b.t;
    return c;
}

MctpDemoCycle MctpI3cCycle(uint64_t seed, uint64_t index)
{
    MctpDemoCycle c;
    I3cBuilder b{c};
    // This is an endpoint id, while ep and ep2 below are dynamic bus addresses. The endpoint ids
    // of those two are written out as 09h and 0Ah in the packets.
    const int bmc = kMctpBmc.eid;
    const int ep = kMctpI3cEndpoints[0], ep2 = kMctpI3cEndpoints[1];
    const uint8_t r = uint8_t(mix(seed * 104729 + index) & 0x3F);
    // RSTDAA, then ENTDAA of the two MCTP endpoints, another device and one that takes a reserved address.
    b.start();
    // The broadcast address 7Eh with the write bit, acknowledged; the CCC follows as a data byte
    // with parity.
    b.byte(0xFC, 0);
    b.write({0x06});
    b.stop();
    b.start();
    b.byte(0xFC, 0);
    b.write({0x07});
    const uint8_t recs[4][9] = {
        {0x04, 0x6A, 0x12, 0x34, 0x00, 0x01, 0x27, 0xCC, daaByte(ep)},
        {0x04, 0x6A, 0x12, 0x34, 0x00, 0x02, 0x27, 0xCC, daaByte(ep2)},
        {0x04, 0x6A, 0x56, 0x78, 0x00, 0x03, 0x06, 0x63, daaByte(kMctpI3cOther)},
        {0x04, 0x6A, 0x12, 0x34, 0x00, 0x04, 0x27, 0xCC, daaByte(kMctpI3cReserved)},
    };
    for (const auto &rec : recs)
        b.round(rec);
    // The last round nobody answers.
    b.sr();
    // The ninth bit 1 is a NACK, which ends the assignment.
    b.byte(0xFD, 1);
    b.stop();
    // Private MCTP writes (one with a wrong T bit) and a read.
    b.mctpWrite(ep, 0x09, bmc, 0xC8 | 1, {0x00, 0x80, 0x02});
    b.mctpRead(ep, bmc, 0x09, 0xC0 | 1, {0x00, 0x00, 0x02, 0x00, 0x09, 0x00, 0x00});
    // Index 3 is the source endpoint id, so the wrong T bit falls in the transport header.
    b.mctpWrite(ep2, 0x0A, bmc, 0xC8 | 2, {0x01, 0x80, 0x02, 0x11, 0x01, 0x00, uint8_t(r)}, 3);
    b.mctpRead(ep2, bmc, 0x0A, 0xC0 | 2, {0x01, 0x00, 0x02, 0x11, 0x00, 0x01, 0x00, 0x00, 0x01, uint8_t(0x20 + r)});
    // An IBI of an endpoint with the MCTP mandatory data byte.
    b.start();
    // The target puts its own address on the bus with bit 0 set, and the controller acknowledges
    // it.
    b.byte((ep << 1) | 1, 0);
    b.byte(0xAE, 0);
    b.stop();
    c.transfers.push_back({{uint8_t((ep << 1) | 1), 0xAE}, false, 0});
    // Direct GET CCCs, GETSTATUS with and without a defining byte.
    auto direct = [&](int ccc, std::initializer_list<int> defining, int target, int count) {
        // The command goes out after the broadcast address, then a repeated START turns to the
        // target for reading. An empty defining list sends nothing. The reply counts up from 10h
        // with T = 1 until its last byte, which has T = 0.
        b.start();
        b.byte(0xFC, 0);
        b.write({ccc});
        b.write(defining);
        b.sr();
        b.byte((target << 1) | 1, 0);
        for (int i = 0; i < count; ++i)
            b.byte(0x10 + i, i + 1 < count ? 1 : 0);
        b.stop();
    };
    direct(0x8D, {}, kMctpI3cOther, 6);
    direct(0x8E, {}, kMctpI3cOther, 1);
    direct(0x8F, {}, ep, 1);
    direct(0x90, {}, ep, 2);
    direct(0x90, {0x00}, ep2, 2);
    // A broadcast ENEC whose data byte carries the wrong T bit.
    b.start();
    b.byte(0xFC, 0);
    b.write({0x00});
    // 09h has two ones, so the right T bit is 1 and 0 is sent.
    b.byte(0x09, 1 - oddT(0x09));
    b.stop();
    // Hot-Join.
    b.start();
    // The reserved address 02h with the write bit, by which a device asks to join.
    b.byte(0x04, 0);
    b.stop();
    // HDR-DDR: ENTHDR0, a command word, a data word and the CRC word, HDR exit.
    b.start();
    b.byte(0xFC, 0);
    b.write({0x20});
    const uint16_t cmd = uint16_t(0x2300 | (ep << 1)), data = uint16_t(0xA500 | r);
    // Three events of 320 ns per word: the high byte with the first preamble bit, the low byte
    // with the second, then the two parity bits. For the command 23A0h they carry 23h/0, A0h/1 and
    // 0/0.
    auto word = [&](uint16_t w, int pre1, int pre0) {
        b.ev(false, false, false, w >> 8, pre1, 320);
        b.ev(false, false, false, w & 0xFF, pre0, 320);
        const uint16_t p = ddrParity(w);
        b.ev(false, false, false, (p >> 1) & 1, p & 1, 320);
    };
    word(cmd, 0, 1);
    word(data, 1, 0);
    // CRC-5 with polynomial x^5 + x^2 + 1, starting from all ones, over the command and then the
    // data, most significant bit first. A further data word would have to join this loop in bus
    // order.
    unsigned crc = 0x1F;
    for (uint16_t w : {cmd, data})
        for (int i = 15; i >= 0; --i) {
            const unsigned fb = ((crc >> 4) ^ (w >> i)) & 1u;
            crc = ((crc << 1) & 0x1Eu) ^ (fb ? 0x05u : 0u);
        }
    // The token Ch fills the high nibble and the upper four CRC bits the low one; the fifth goes
    // into bit 1 of the next event. A CRC of 15h gives CAh and then 02h.
    b.ev(false, false, false, 0xC0 | int(crc >> 1), 0, 320);
    b.ev(false, false, false, int(crc & 1) << 1, 1, 320);
    b.ev(false, false, false, 0, 0, 320);
    b.stop();

    // Lists the expected messages by hand, without the type byte, so they must be kept in step
    // with the four packets above. The wrong T bit leaves no mark, as the record has flags for PEC
    // and sequence errors alone.
    auto msg = [&](int type, std::vector<uint8_t> body) {
        MctpDemoMessage m;
        m.type = type;
        m.body = std::move(body);
        c.messages.push_back(m);
    };
    msg(0x00, {0x80, 0x02});
    msg(0x00, {0x00, 0x02, 0x00, 0x09, 0x00, 0x00});
    msg(0x01, {0x80, 0x02, 0x11, 0x01, 0x00, uint8_t(r)});
    msg(0x01, {0x00, 0x02, 0x11, 0x00, 0x01, 0x00, 0x00, 0x01, uint8_t(0x20 + r)});
    // Adds 20 us of idle bus before the next cycle.
    c.durationPs = b.t + 20000000ull;
    return c;
}

// Starts at the same first-cycle time and adds up the same durations as MctpWordSource::fetch,
// which keeps levels and words aligned. The last cycle is rendered whole, so levels may run past
// untilPs.
std::vector<sim::LayerEvent> MctpSmbusLevels(uint64_t seed, const sim::ScenarioParams &params, uint64_t untilPs)
{
    std::vector<sim::LayerEvent> out;
    uint64_t base = kMctpFirstCyclePs;
    for (uint64_t k = 0; base < untilPs; ++k) {
        MctpDemoCycle c = MctpSmbusCycle(seed, params, k);
        for (sim::I2cTransaction tx : c.i2c) {
            tx.startPs += base;
            sim::RenderI2cTransaction(params, tx, &out);
        }
        base += c.durationPs;
    }
    return out;
}

namespace {

// Drives the I3C SDR bus of one cycle's events (START, repeated START, STOP,
// each byte with its ninth bit: ACK or T bit) onto SCL (bit 0) and SDA
// (bit 1), push-pull timing throughout: each unit's nine bits end at the
// time of its event, 80 ns a bit, SDA changing while SCL is low; START and
// repeated START pull SDA low while SCL is high, STOP releases it. The
// HDR-DDR words after ENTHDR0 are not driven: the bus stays with SCL low
// until the STOP.
class I3cLevelWriter {
public:
    explicit I3cLevelWriter(std::vector<sim::LayerEvent> &out) : m_out(out) {}

    // The time is the end of the unit, so the edges are placed before it; a caller must leave that
    // much room after the previous event.
    void event(uint64_t t, uint32_t word)
    {
        const bool start = word & (1u << 11), sr = word & (1u << 10), stop = word & (1u << 9);
        const bool byte = word & (1u << 12);
        const int data = int((word >> 1) & 0xFF), ninth = int(word & 1);
        if (start) {
            level(t - 100 * kNs, true, false);
            level(t - 50 * kNs, false, false);
            // The next byte is then taken as an address, which the ENTHDR0 detection below depends
            // on.
            m_units = 0;
            m_hdr = false;
        } else if (sr) {
            level(t - 200 * kNs, false, true);
            level(t - 150 * kNs, true, true);
            level(t - 75 * kNs, true, false);
            level(t - 25 * kNs, false, false);
            m_units = 0;
        } else if (stop) {
            // SCL goes low first so that SDA is low before SCL rises; SDA rising afterwards with
            // SCL high is the STOP.
            level(t - 250 * kNs, false, false);
            level(t - 200 * kNs, true, false);
            level(t, true, true);
            m_hdr = false;
        } else if (byte && !m_hdr) {
            const uint64_t begin = t - 9 * kBitPs;
            for (int j = 0; j < 9; ++j) {
                const bool bit = j < 8 ? ((data >> (7 - j)) & 1) != 0 : ninth != 0;
                const uint64_t b = begin + uint64_t(j) * kBitPs;
                // SDA settles 10 ns into the bit, SCL is high from 40 to 75 ns, and the same SDA
                // level is held when SCL falls. A change of SDA during the high phase would read
                // as START or STOP.
                level(b + 10 * kNs, false, bit);
                level(b + kBitPs / 2, true, bit);
                level(b + kBitPs - 5 * kNs, false, bit);
            }
            // The broadcast address, then ENTHDR0 (20h): the HDR-DDR part follows.
            if (m_units == 0)
                m_broadcastWrite = data == 0xFC;
            else if (m_units == 1 && m_broadcastWrite && data == 0x20)
                m_hdr = true;
            // Counted after the unit is drawn, so ENTHDR0 itself still appears on the lines and
            // the words after it do not. Those come every 320 ns, too close for units of 720 ns.
            ++m_units;
        }
    }

private:
    static constexpr uint64_t kNs = 1000;
    static constexpr uint64_t kBitPs = 80 * kNs;
    void level(uint64_t t, bool scl, bool sda)
    {
        // Both lines are given at every edge (mask 3), so an event needs no knowledge of the
        // previous state.
        m_out.push_back(sim::LayerEvent{t, 3, uint16_t((scl ? 1 : 0) | (sda ? 2 : 0))});
    }
    std::vector<sim::LayerEvent> &m_out;
    bool m_hdr = false, m_broadcastWrite = false;
    int m_units = 0;
};

} // namespace

std::vector<sim::LayerEvent> MctpI3cLevels(uint64_t seed, uint64_t untilPs)
{
    std::vector<sim::LayerEvent> out;
    uint64_t base = kMctpFirstCyclePs;
    for (uint64_t k = 0; base < untilPs; ++k) {
        const MctpDemoCycle c = MctpI3cCycle(seed, k);
        // A fresh writer per cycle, so no unit count or HDR state passes from one cycle to the
        // next.
        I3cLevelWriter writer(out);
        for (const auto &e : c.events)
            writer.event(base + e.first, e.second);
        base += c.durationPs;
    }
    return out;
}

std::unique_ptr<sim::PaWordSource> makeMctpSmbusWordSource(const sim::PaStreamConfig &config)
{
    return std::unique_ptr<sim::PaWordSource>(new MctpWordSource(config, false));
}

std::unique_ptr<sim::PaWordSource> makeMctpI3cWordSource(const sim::PaStreamConfig &config)
{
    return std::unique_ptr<sim::PaWordSource>(new MctpWordSource(config, true));
}

} // namespace simpa
