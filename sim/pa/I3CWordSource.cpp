// The demonstration instrument's I3C bus: the script of sim/pa/I3CWords.h
// and its word source for protocol id 125.

#include "sim/pa/I3CWords.h"

#include "sim/core/SimGenerators.h"
#include "sim/pa/EventWordSource.h"
#include "sim/pa/I2CWords.h"

#include <cstdio>

namespace simpa {

uint32_t EncodeI3cEvent(const I3cEventSpec &e)
{
    return 0x80000000u | (e.tbit & 1u) | (uint32_t(e.data) << 1) | (e.stop ? 1u << 9 : 0u) |
           (e.restart ? 1u << 10 : 0u) | (e.start ? 1u << 11 : 0u) | (e.byte ? 1u << 12 : 0u) |
           (uint32_t(e.error & 0xF) << 13) | (0x600u << 17);
}

uint8_t I3cScriptCrc5(const std::vector<uint16_t> &words)
{
    // Bit-serial: the register shifts left, the polynomial's x^2 and x^0
    // taps take the feedback (register bit 4 XOR the data bit).
    unsigned reg = 0x1F;
    for (uint16_t w : words)
        for (int i = 15; i >= 0; --i) {
            const unsigned fb = ((reg >> 4) ^ (w >> i)) & 1u;
            reg = ((reg << 1) & 0x1Fu) ^ (fb ? 0x05u : 0u);
        }
    return uint8_t(reg);
}

namespace {

constexpr uint64_t kNs = 1000;
constexpr uint64_t kByteNs = 720;   // nine SDR bits at 12.5 MHz
constexpr uint64_t kHdrByteNs = 320;
constexpr uint64_t kCondNs = 300;
constexpr uint64_t kGapNs = 4000;

int ones(unsigned v) { return __builtin_popcount(v); }
uint8_t oddT(uint8_t b) { return (ones(b) & 1) ? 0 : 1; }

// The parity pair an HDR-DDR word carries: PA1 = XOR of the odd bits, PA0 = 1 XOR the even bits.
uint8_t ddrParity(uint16_t w)
{
    unsigned odd = 0, even = 1;
    for (int i = 0; i < 16; ++i)
        ((i & 1) ? odd : even) ^= (w >> i) & 1u;
    return uint8_t((odd << 1) | even);
}

uint64_t mix(uint64_t x)
{
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

std::string hex2(int v)
{
    char b[4];
    std::snprintf(b, sizeof(b), "%02X", v & 0xFF);
    return b;
}

struct Target {
    uint8_t pid[6];
    uint8_t bcr, dcr;
    int address;
};

Target targetOf(uint64_t seed, int k)
{
    static const uint8_t bcrs[3] = {0x46, 0x07, 0x60};
    static const uint8_t dcrs[3] = {0x64, 0x10, 0xC5};
    Target t;
    const uint8_t base[6] = {0x04, 0x35, 0x44, 0x86, 0x95, 0x63};
    for (int i = 0; i < 6; ++i)
        t.pid[i] = base[i];
    t.pid[3] = uint8_t(0x86 + k);                                // part ID differs per target
    t.pid[4] = uint8_t(((seed + uint64_t(k)) & 0x0F) << 4 | 5);   // instance ID per seed
    t.bcr = bcrs[k];
    t.dcr = dcrs[k];
    t.address = kI3cDaaAddresses[k];
    return t;
}

class Builder {
public:
    I3cSegment seg;

    void ev(const I3cEventSpec &e, uint64_t ns)
    {
        m_t += ns * kNs;
        seg.events.push_back({m_t, EncodeI3cEvent(e)});
    }
    void start()
    {
        I3cEventSpec e;
        e.start = true;
        ev(e, kGapNs);
    }
    void restart()
    {
        I3cEventSpec e;
        e.restart = true;
        ev(e, kCondNs);
    }
    void stop()
    {
        I3cEventSpec e;
        e.stop = true;
        ev(e, kCondNs);
    }
    void byte(uint8_t data, uint8_t tbit, uint8_t error = 0, uint64_t ns = kByteNs)
    {
        I3cEventSpec e;
        e.byte = true;
        e.data = data;
        e.tbit = tbit;
        e.error = error;
        ev(e, ns);
    }
    void ack(uint8_t address, bool nack = false) { byte(address, nack ? 1 : 0); }
    void write(uint8_t b) { byte(b, oddT(b)); }
    void ccc(uint8_t code) { write(code); }
    // Read data: T bit 1 while more follows, 0 on the last byte.
    void read(const std::vector<uint8_t> &bytes)
    {
        for (size_t i = 0; i < bytes.size(); ++i)
            byte(bytes[i], i + 1 < bytes.size() ? 1 : 0);
    }
    void hdrWord(uint16_t w, int pre1, int pre0, uint8_t parity, uint8_t error = 0)
    {
        byte(uint8_t(w >> 8), uint8_t(pre1), error, kHdrByteNs);
        byte(uint8_t(w & 0xFF), uint8_t(pre0), 0, kHdrByteNs);
        byte(uint8_t((parity >> 1) & 1), uint8_t(parity & 1), 0, kHdrByteNs);
    }
    void hdrCrc(uint8_t crc)
    {
        byte(uint8_t(0xC0 | (crc >> 1)), 0, 0, kHdrByteNs);
        byte(uint8_t((crc & 1) << 1), 1, 0, kHdrByteNs);
        byte(0, 0, 0, kHdrByteNs);
    }
    void dataLost()
    {
        m_t += 500 * kNs;
        seg.events.push_back({m_t, EncodeTimeWord(0, true)});
    }
    I3cDemoRow &row(int type, int ccc, int address, const std::string &error = std::string())
    {
        I3cDemoRow r;
        r.type = type;
        r.ccc = ccc;
        r.address = address;
        r.error = error;
        seg.rows.push_back(r);
        return seg.rows.back();
    }
    void end(uint64_t idleNs)
    {
        m_t += idleNs * kNs;
        seg.durationPs = m_t;
    }

    // A broadcast CCC with its data bytes (written with odd-parity T bits).
    void broadcast(uint8_t code, const std::vector<uint8_t> &data, const std::string &error = std::string())
    {
        start();
        ack(0xFC);
        ccc(code);
        for (uint8_t b : data)
            write(b);
        stop();
        row(5, code, 0xFC, error);
    }
    // A direct CCC: the CCC part (with an optional defining byte) and the reply or data part.
    void direct(uint8_t code, int definingByte, int address, bool readDir, const std::vector<uint8_t> &data,
                const std::string &replyError = std::string())
    {
        start();
        ack(0xFC);
        ccc(code);
        if (definingByte >= 0)
            write(uint8_t(definingByte));
        restart();
        row(6, code, 0xFC);
        const uint8_t a = uint8_t((address << 1) | (readDir ? 1 : 0));
        ack(a);
        if (readDir)
            read(data);
        else
            for (uint8_t b : data)
                write(b);
        stop();
        row(-1, -1, a, replyError);
    }
    // An ENTDAA round: the 64 identity bits and the address with its parity as eight 9-bit groups.
    void daaRound(const Target &t, bool badParity)
    {
        restart();
        ack(0xFD);
        uint8_t rec[9];
        for (int i = 0; i < 6; ++i)
            rec[i] = t.pid[i];
        rec[6] = t.bcr;
        rec[7] = t.dcr;
        const uint8_t parity = uint8_t((ones(unsigned(t.address)) & 1) ? 0 : 1);
        rec[8] = uint8_t((t.address << 1) | (badParity ? parity ^ 1 : parity));
        for (int k = 0; k < 8; ++k) {
            // Group k: bits 9k .. 9k + 8 of the 72-bit stream.
            unsigned v = 0;
            for (int j = 0; j < 9; ++j) {
                const int bit = 9 * k + j;
                v = (v << 1) | ((rec[bit / 8] >> (7 - bit % 8)) & 1u);
            }
            byte(uint8_t(v >> 1), uint8_t(v & 1));
        }
    }

    // An HDR-DDR exchange with the target: a write in the ENTHDR0 frame, an HDR
    // restart, a read, HDR exit.
    void hdrExchange(int address, uint16_t writeData, bool faults)
    {
        const uint16_t cmdW = uint16_t((0x05 << 8) | (address << 1));
        const uint16_t cmdR = uint16_t(0x8000 | (0x0A << 8) | (address << 1));
        const uint16_t readData = 0x1234;
        start();
        ack(0xFC);
        ccc(0x20);
        // First frame: the write. With faults, a wrong parity pair on the command,
        // a preamble code from the firmware and a wrong CRC-5.
        hdrWord(cmdW, 0, 1, faults ? uint8_t(ddrParity(cmdW) ^ 1) : ddrParity(cmdW));
        hdrWord(writeData, 1, 0, ddrParity(writeData), faults ? 3 : 0);
        const uint8_t crcW = I3cScriptCrc5({cmdW, writeData});
        const uint8_t sentW = faults ? uint8_t(crcW ^ 0x0A) : crcW;
        hdrCrc(sentW);
        restart();
        std::string e1;
        if (faults)
            e1 = "DDR-Preamble; DDR-CRC (GOT " + hex2(sentW) + "H, EXP " + hex2(crcW) + "H); DDR Parity (word #1)";
        row(10, 0x20, 0xFC, e1);
        row(16, -1, -1);
        hdrWord(cmdR, 0, 1, ddrParity(cmdR));
        hdrWord(readData, 1, 0, ddrParity(readData), faults ? 11 : 0);
        hdrCrc(I3cScriptCrc5({cmdR, readData}));
        stop();
        row(-1, -1, -1, faults ? "DDR NACK" : "");
        row(17, -1, -1);
    }

private:
    uint64_t m_t = 0;
};

void busStart(Builder &b, uint64_t seed)
{
    b.broadcast(0x06, {});                                    // RSTDAA
    b.direct(0x87, -1, kI3cDasaStatic, false, {uint8_t(kI3cDasaDynamic << 1)});   // SETDASA
    // ENTDAA: three targets, then a round no target answers.
    b.start();
    b.ack(0xFC);
    b.ccc(0x07);
    b.row(8, 0x07, 0xFC);
    for (int k = 0; k < 3; ++k) {
        b.daaRound(targetOf(seed, k), false);
        if (k > 0)
            b.row(-1, -1, 0xFD).info = "ENTDAA Round " + std::to_string(k);
    }
    b.restart();
    b.row(-1, -1, 0xFD).info = "ENTDAA Round 3";
    b.ack(0xFD, true);
    b.stop();
    b.row(-1, -1, 0xFD).info = "ENTDAA Round 4";
    b.broadcast(0x00, {0x0B});                                // ENEC
    b.direct(0x81, -1, kI3cDaaAddresses[0], false, {0x08});   // DISEC
    b.broadcast(0x09, {0x00, 0x40});                          // SETMWL
    b.broadcast(0x0A, {0x00, 0x40});                          // SETMRL
    const Target t0 = targetOf(seed, 0), t1 = targetOf(seed, 1);
    b.direct(0x8D, -1, t0.address, true, std::vector<uint8_t>(t0.pid, t0.pid + 6));   // GETPID
    b.direct(0x8E, -1, t1.address, true, {t1.bcr});           // GETBCR
    b.direct(0x8F, -1, t1.address, true, {t1.dcr});           // GETDCR
    b.direct(0x8B, -1, kI3cDaaAddresses[2], true, {0x00, 0x40});   // GETMWL
    b.direct(0x90, -1, t0.address, true, {0x00, 0x6A});        // GETSTATUS
    b.direct(0x90, 0x91, t0.address, true, {0x00, 0x02});      // GETSTATUS PRECR
    b.direct(0x95, -1, t1.address, true, {0x01, 0x41, 0x00, 0x01});   // GETCAPS
    b.direct(0x95, 0x91, t1.address, true, {0x12, 0x34});      // GETCAPS CRCAPS
    b.direct(0x94, -1, kI3cDaaAddresses[2], true, {0x2A, 0x52});   // GETMXDS
    b.direct(0x94, 0x91, kI3cDaaAddresses[2], true, {0x06});   // GETMXDS CRHDLY
    b.broadcast(0x2A, {0x01});                                // RSTACT with its defining byte
    std::vector<uint8_t> deftgts = {5, 0x08 << 1, 0xC3, 0x40, 0x00};
    deftgts.insert(deftgts.end(), {uint8_t(kI3cDasaDynamic << 1), 0x00, 0x00, uint8_t(kI3cDasaStatic << 1)});
    for (int k = 0; k < 3; ++k) {
        const Target t = targetOf(seed, k);
        deftgts.insert(deftgts.end(), {uint8_t(t.address << 1), t.dcr, t.bcr, 0x00});
    }
    // The legacy I2C device: no dynamic address, its LVR (index 1, Fm+) and static address.
    deftgts.insert(deftgts.end(), {0x00, 0x20, 0x00, uint8_t(kI3cLegacyAddress << 1)});
    b.broadcast(0x08, deftgts);                               // DEFTGTS
    b.broadcast(0x0C, {0x11});                                // SETBUSCON
    b.end(50000);
}

void cycle(Builder &b, uint64_t seed, bool faults, uint64_t index)
{
    const uint64_t r = mix(seed * 1000003ull + index);
    // Private writes to every assigned address, then reads.
    const int addresses[4] = {kI3cDasaDynamic, kI3cDaaAddresses[0], kI3cDaaAddresses[1], kI3cDaaAddresses[2]};
    for (int k = 0; k < 4; ++k) {
        const int n = 1 + int((r >> (4 * k)) % 6);
        b.start();
        b.ack(uint8_t(addresses[k] << 1));
        for (int j = 0; j < n; ++j)
            b.write(uint8_t(r >> (8 * ((j + k) % 8))));
        b.stop();
        b.row(7, -1, addresses[k] << 1);
    }
    for (int k = 0; k < 4; ++k) {
        const int n = 1 + int((r >> (4 * k + 2)) % 4);
        std::vector<uint8_t> data;
        for (int j = 0; j < n; ++j)
            data.push_back(uint8_t((r >> (8 * j)) ^ (0x11 * (k + 1))));
        b.start();
        b.ack(uint8_t((addresses[k] << 1) | 1));
        b.read(data);
        b.stop();
        b.row(7, -1, (addresses[k] << 1) | 1);
    }
    // The legacy I2C device: three bytes, the last not acknowledged.
    b.start();
    b.ack(uint8_t(kI3cLegacyAddress << 1));
    b.byte(uint8_t(index), 0);
    b.byte(0x02, 0);
    b.byte(0x12, 1);
    b.stop();
    b.row(2, -1, kI3cLegacyAddress << 1);
    // A Hot-Join request.
    b.start();
    b.ack(0x04);
    b.stop();
    b.row(15, -1, 0x04);
    b.hdrExchange(kI3cDaaAddresses[0], uint16_t(r & 0xFFFF), false);
    if (faults) {
        b.start();   // TE0: a forbidden address after START
        b.ack(0xFE);
        b.stop();
        b.row(7, -1, 0xFE, "TE0");
        b.start();   // TE1: a CCC byte with even parity
        b.ack(0xFC);
        b.byte(0x00, 0);
        b.write(0x0B);
        b.stop();
        b.row(5, 0x00, 0xFC, "TE1");
        b.start();   // TE2: write data with even parity
        b.ack(uint8_t(kI3cDaaAddresses[1] << 1));
        b.byte(0x12, 0);
        b.stop();
        b.row(7, -1, kI3cDaaAddresses[1] << 1, "TE2");
        // TE3 and TE4: an assigned address with the wrong parity, then a round without 7Eh read.
        b.start();
        b.ack(0xFC);
        b.ccc(0x07);
        b.row(8, 0x07, 0xFC);
        Target t = targetOf(seed, 2);
        t.address = 0x3D;
        b.daaRound(t, true);
        b.restart();
        b.row(-1, -1, 0xFD, "TE3");
        b.ack(0xFE, true);
        b.stop();
        b.row(-1, -1, 0xFE, "TE4");
        // TE5: GETPID to a write address.
        b.direct(0x8D, -1, kI3cDaaAddresses[2], false, {}, "TE5");
        b.hdrExchange(kI3cDaaAddresses[0], 0xBEEF, true);
        b.dataLost();
        b.row(-1, -1, -1).info = "*** Data Lost";
    }
    b.end(200000);
}

class I3CWordSource : public EventWordSource {
public:
    explicit I3CWordSource(const sim::PaStreamConfig &c)
        : EventWordSource(c.sampleRate ? c.sampleRate : 200000000ull, 1000000000ull), m_seed(c.seed),
          m_faults(c.i3cFaults)
    {
    }

protected:
    void fetch(uint64_t fromPs, uint64_t toPs, std::vector<std::pair<uint64_t, uint32_t>> &events) override
    {
        (void)fromPs;
        while (m_next < toPs) {
            const I3cSegment s = I3cScriptSegment(m_seed, m_faults, m_index++);
            for (const auto &e : s.events)
                events.push_back({m_next + e.first, e.second});
            m_next += s.durationPs;
        }
    }

private:
    uint64_t m_seed;
    bool m_faults;
    uint64_t m_index = 0;
    uint64_t m_next = 10000000ull;   // the bus starts 10 us after the capture
};

const sim::PaWordSourceRegistrar registrar(kI3cProtocolId, "MIPI I3C", [](const sim::PaStreamConfig &c) {
    return makeI3CWordSource(c);
});

} // namespace

std::unique_ptr<sim::PaWordSource> makeI3CWordSource(const sim::PaStreamConfig &config)
{
    return std::unique_ptr<sim::PaWordSource>(new I3CWordSource(config));
}

I3cSegment I3cScriptSegment(uint64_t seed, bool faults, uint64_t index)
{
    Builder b;
    if (index == 0)
        busStart(b, seed);
    else
        cycle(b, seed, faults, index);
    return b.seg;
}

std::vector<I3cDemoRow> I3cScriptRows(uint64_t seed, bool faults, uint64_t untilPs)
{
    std::vector<I3cDemoRow> rows;
    uint64_t t = 10000000ull;
    for (uint64_t k = 0; t < untilPs; ++k) {
        const I3cSegment s = I3cScriptSegment(seed, faults, k);
        rows.insert(rows.end(), s.rows.begin(), s.rows.end());
        t += s.durationPs;
    }
    return rows;
}

} // namespace simpa
