#include "sim/pa/Usb11Traffic.h"

namespace simpa {

namespace {

enum : uint8_t {
    Sof = 0xA5, In = 0x69, Out = 0xE1, Setup = 0x2D, Data0 = 0xC3, Data1 = 0x4B,
    Ack = 0xD2, Nak = 0x5A, Stall = 0x1E, BadIn = 0x6D,
};

constexpr uint8_t kDeviceDescriptor[18] = {0x12, 0x01, 0x10, 0x01, 0x00, 0x00, 0x00, 0x08, 0x09,
                                           0x12, 0x11, 0x0C, 0x00, 0x01, 0x01, 0x02, 0x00, 0x01};
constexpr uint8_t kConfigDescriptor[34] = {
    0x09, 0x02, 0x22, 0x00, 0x01, 0x01, 0x00, 0xA0, 0x32,         // configuration
    0x09, 0x04, 0x00, 0x00, 0x01, 0x03, 0x01, 0x02, 0x00,         // interface: HID, boot, mouse
    0x09, 0x21, 0x11, 0x01, 0x00, 0x01, 0x22, 0x34, 0x00,         // HID
    0x07, 0x05, 0x83, 0x03, 0x04, 0x00, 0x0A,                     // endpoint 3 IN, interrupt
};

uint64_t mix(uint64_t x)
{
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

uint64_t bitPs(bool fullSpeed, uint64_t bits) { return bits * 1000000000000ull / (fullSpeed ? 12000000ull : 1500000ull); }

// Packets laid out one after the other from `at`, with a turnaround gap.
struct Frame {
    Frame(uint64_t f, bool fs, std::vector<Usb11Packet> &o) : frame(f), fullSpeed(fs), out(o), at(f * kUsb11FramePs + kUsb11FrameLeadPs) {}
    Usb11Packet &add(std::vector<uint8_t> bytes, uint8_t error = 0)
    {
        Usb11Packet p;
        p.startPs = at;
        p.bytes = std::move(bytes);
        p.error = error;
        p.frame = uint32_t(frame);
        out.push_back(p);
        const Usb11LineBits lb = Usb11Encode(out.back());
        at += bitPs(fullSpeed, lb.endBits + 3 + 16);
        return out.back();
    }
    void gap(uint64_t bits) { at += bitPs(fullSpeed, bits); }
    uint64_t frame;
    bool fullSpeed;
    std::vector<Usb11Packet> &out;
    uint64_t at;
};

std::vector<uint8_t> part(const uint8_t *d, size_t size, size_t from, size_t n)
{
    std::vector<uint8_t> v;
    for (size_t i = from; i < from + n && i < size; ++i)
        v.push_back(d[i]);
    return v;
}

void control(Frame &fr, int address, const std::vector<uint8_t> &setup)
{
    fr.add(Usb11TokenBytes(Setup, address, 0));
    fr.add(Usb11DataBytes(Data0, setup));
    fr.add({Ack});
}

void inData(Frame &fr, int address, int endpoint, uint8_t pid, const std::vector<uint8_t> &payload, bool ack = true)
{
    fr.add(Usb11TokenBytes(In, address, endpoint));
    fr.add(Usb11DataBytes(pid, payload));
    if (ack)
        fr.add({Ack});
}

void script(uint64_t f, bool fullSpeed, uint64_t seed, std::vector<Usb11Packet> &out)
{
    Frame fr(f, fullSpeed, out);
    fr.add(Usb11SofBytes(Usb11FrameNumber(f, seed)));
    fr.gap(40);
    const uint64_t c = f % kUsb11CycleFrames;
    switch (c) {
    case 0: return;
    case 1: control(fr, 0, {0x80, 0x06, 0x00, 0x01, 0x00, 0x00, 0x12, 0x00}); return;
    case 2: inData(fr, 0, 0, Data1, part(kDeviceDescriptor, 18, 0, 8)); return;
    case 3: inData(fr, 0, 0, Data0, part(kDeviceDescriptor, 18, 8, 8)); return;
    case 4: inData(fr, 0, 0, Data1, part(kDeviceDescriptor, 18, 16, 2)); return;
    case 5:
        fr.add(Usb11TokenBytes(Out, 0, 0));
        fr.add(Usb11DataBytes(Data1, {}));
        fr.add({Ack});
        return;
    case 6: control(fr, 0, {0x00, 0x05, 0x05, 0x00, 0x00, 0x00, 0x00, 0x00}); return;
    case 7:
        fr.add(Usb11TokenBytes(In, 0, 0));
        fr.add({Nak});
        fr.gap(40);
        inData(fr, 0, 0, Data1, {});
        return;
    case 8: control(fr, 5, {0x80, 0x06, 0x00, 0x02, 0x00, 0x00, 0x22, 0x00}); return;
    case 9: case 10: case 11: case 12: case 13:
        inData(fr, 5, 0, (c & 1) ? Data1 : Data0, part(kConfigDescriptor, 34, size_t(c - 9) * 8, 8));
        return;
    case 14:
        fr.add(Usb11TokenBytes(Out, 5, 0));
        fr.add(Usb11DataBytes(Data1, {}));
        fr.add({Ack});
        return;
    case 15: control(fr, 5, {0x00, 0x09, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00}); return;
    case 16: inData(fr, 5, 0, Data1, {}); return;
    case 17: control(fr, 5, {0x80, 0x06, 0x00, 0x03, 0x00, 0x00, 0xFF, 0x00}); return;
    case 18:
        fr.add(Usb11TokenBytes(In, 5, 0));
        fr.add({Stall});
        return;
    case 21: {
        std::vector<uint8_t> t = Usb11TokenBytes(In, 5, 3);
        t[0] = BadIn;
        fr.add(t, 1);
        return;
    }
    default:
        break;
    }
    // Interrupt polling of endpoint 3: a report every fourth frame.
    if (c % 4 != 0) {
        fr.add(Usb11TokenBytes(In, 5, 3));
        fr.add({Nak});
        return;
    }
    // Reports acknowledged before this one (frames 20, 24, 32, ... ; 28 and 36 fail).
    const uint64_t reports = (c - 20) / 4 - (c > 28 ? 1 : 0) - (c > 36 ? 1 : 0);
    const uint8_t pid = (reports & 1) ? Data1 : Data0;
    const uint64_t r = mix(seed * 1000003ull + f);
    std::vector<uint8_t> report = {uint8_t(r & 1), uint8_t(r >> 8), uint8_t(r >> 16), 0x00};
    if (c == 36)
        report = {0x01, 0xFF, 0xFF, 0x00};
    fr.add(Usb11TokenBytes(In, 5, 3));
    Usb11Packet &d = fr.add(Usb11DataBytes(pid, report));
    if (c == 28) {
        d.bytes.back() ^= 0x5A;
        d.error = 3;
        return;
    }
    if (c == 36) {
        d.error = 5;
        d.stuffErrorByte = 2;
        return;
    }
    fr.add({Ack});
}

} // namespace

uint8_t Usb11Crc5(uint16_t bits11)
{
    unsigned crc = 0x1F;
    for (int i = 0; i < 11; ++i) {
        const unsigned b = (bits11 >> i) & 1u;
        crc = ((crc ^ b) & 1u) ? (crc >> 1) ^ 0x14u : crc >> 1;
    }
    return uint8_t(~crc & 0x1Fu);
}

uint16_t Usb11Crc16(const uint8_t *bytes, size_t n)
{
    unsigned crc = 0xFFFF;
    for (size_t k = 0; k < n; ++k)
        for (int i = 0; i < 8; ++i) {
            const unsigned b = (bytes[k] >> i) & 1u;
            crc = ((crc ^ b) & 1u) ? (crc >> 1) ^ 0xA001u : crc >> 1;
        }
    return uint16_t(~crc & 0xFFFFu);
}

std::vector<uint8_t> Usb11TokenBytes(uint8_t pid, int address, int endpoint)
{
    const uint16_t bits = uint16_t((address & 0x7F) | (endpoint & 0x0F) << 7);
    const uint16_t field = uint16_t(bits | Usb11Crc5(bits) << 11);
    return {pid, uint8_t(field), uint8_t(field >> 8)};
}

std::vector<uint8_t> Usb11SofBytes(int frameNumber)
{
    const uint16_t bits = uint16_t(frameNumber & 0x7FF);
    const uint16_t field = uint16_t(bits | Usb11Crc5(bits) << 11);
    return {Sof, uint8_t(field), uint8_t(field >> 8)};
}

std::vector<uint8_t> Usb11DataBytes(uint8_t pid, const std::vector<uint8_t> &payload)
{
    std::vector<uint8_t> v{pid};
    v.insert(v.end(), payload.begin(), payload.end());
    const uint16_t crc = Usb11Crc16(payload.data(), payload.size());
    v.push_back(uint8_t(crc));
    v.push_back(uint8_t(crc >> 8));
    return v;
}

int Usb11FrameNumber(uint64_t f, uint64_t seed) { return int((f + 131 * seed) & 0x7FF); }

std::vector<Usb11Packet> Usb11Packets(uint64_t fromPs, uint64_t toPs, bool fullSpeed, uint64_t seed)
{
    std::vector<Usb11Packet> out;
    for (uint64_t f = (fromPs + kUsb11FramePs - 1) / kUsb11FramePs; f * kUsb11FramePs < toPs; ++f)
        script(f, fullSpeed, seed, out);
    return out;
}

Usb11LineBits Usb11Encode(const Usb11Packet &p)
{
    Usb11LineBits lb;
    // SYNC: seven 0 bits and a 1 (no stuffing inside it).
    for (int i = 0; i < 7; ++i)
        lb.bits.push_back(0);
    lb.bits.push_back(1);
    int ones = 1;
    for (size_t k = 0; k < p.bytes.size(); ++k) {
        for (int i = 0; i < 8; ++i) {
            const uint8_t b = (p.bytes[k] >> i) & 1u;
            lb.bits.push_back(b);
            ones = b ? ones + 1 : 0;
            if (ones == 6) {
                if (int(k) == p.stuffErrorByte) {
                    // The stuffed 0 is missing: a seventh 1, then EOP.
                    lb.bits.push_back(1);
                    lb.endBits = lb.bits.size();
                    return lb;
                }
                lb.bits.push_back(0);
                ones = 0;
            }
        }
        lb.byteEnd.push_back(lb.bits.size());
    }
    lb.endBits = lb.bits.size();
    return lb;
}

uint64_t Usb11BitPs(const Usb11Packet &p, size_t bit, bool fullSpeed) { return p.startPs + bitPs(fullSpeed, bit); }

std::vector<std::pair<uint64_t, Usb11Line>> Usb11PacketLine(const Usb11Packet &p, bool fullSpeed)
{
    std::vector<std::pair<uint64_t, Usb11Line>> out;
    const Usb11LineBits lb = Usb11Encode(p);
    Usb11Line s = Usb11Line::J;
    for (size_t i = 0; i < lb.endBits; ++i) {
        if (!lb.bits[i]) {
            s = s == Usb11Line::J ? Usb11Line::K : Usb11Line::J;
            out.push_back({Usb11BitPs(p, i, fullSpeed), s});
        }
    }
    out.push_back({Usb11BitPs(p, lb.endBits, fullSpeed), Usb11Line::Se0});
    out.push_back({Usb11BitPs(p, lb.endBits + 2, fullSpeed), Usb11Line::J});
    return out;
}

uint64_t RenderUsb11Packet(LaTrace &t, int dp, int dn, const Usb11Packet &p, bool fullSpeed)
{
    for (const auto &e : Usb11PacketLine(p, fullSpeed)) {
        t.set(e.first, dp, Usb11DpHigh(e.second, fullSpeed));
        t.set(e.first, dn, Usb11DnHigh(e.second, fullSpeed));
    }
    const Usb11LineBits lb = Usb11Encode(p);
    return Usb11BitPs(p, lb.endBits + 3, fullSpeed);
}

} // namespace simpa
