// The NC-SI, Ethernet, CXL, vendor-defined and PCIe-MI messages of the
// demonstration MCTP bus (see MctpNetTraffic.h).

#include "sim/pa/MctpNetTraffic.h"

#include <cstddef>

namespace simpa {

namespace {

// NC-SI commands as DSP0222 numbers them, and one without a name (0Fh).
const uint8_t kNcsiCommands[] = {
    0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F,
    0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17, 0x18, 0x19, 0x1A, 0x1B, 0x25, 0x26, 0x27, 0x28,
    0x29, 0x2A, 0x2B, 0x2C, 0x2D, 0x2E, 0x2F, 0x30, 0x31, 0x32, 0x33, 0x34, 0x35, 0x36, 0x38, 0x39,
    0x47, 0x48, 0x49, 0x4A, 0x4B, 0x4C, 0x4D, 0x4E, 0x50, 0x51, 0x52, 0x53, 0x54, 0x55, 0x56, 0x57,
    0x58, 0x60, 0x61, 0x62,
};
const uint16_t kCxlFmOpcodes[] = {0x0001, 0x0002, 0x0003, 0x0004, 0x5100, 0x5101, 0x5102, 0x5103, 0x5200,
                                  0x5201, 0x5202, 0x5203, 0x5300, 0x5301, 0x5302, 0x5400, 0x5401, 0x5402};
const uint16_t kCxlCciOpcodes[] = {0x0001, 0x0002, 0x0003, 0x0004, 0x0100, 0x0101, 0x0102, 0x0103, 0x0200, 0x0201,
                                   0x0202, 0x0400, 0x0401, 0x4000, 0x4100, 0x4101, 0x4102, 0x4103, 0x4200};
// sizeof alone counts the entries only because they are single bytes; the uint16_t tables need the
// division.
constexpr int kNcsiCount = int(sizeof(kNcsiCommands));
constexpr int kFmCount = int(sizeof(kCxlFmOpcodes) / sizeof(kCxlFmOpcodes[0]));
constexpr int kCciCount = int(sizeof(kCxlCciOpcodes) / sizeof(kCxlCciOpcodes[0]));
// The sweep numbers the three tables as one list: 0-67 NC-SI, 68-85 FM API, 86-104 CCI, 105
// entries in total. A new table entry shifts the numbers after it, and so the cycles in which
// those commands appear.
constexpr int kSweep = kNcsiCount + kFmCount + kCciCount;
constexpr int kPerCycle = 8;

const uint16_t kPciVendors[] = {0x1000, 0x1002, 0x1014, 0x1022, 0x104C, 0x10DE, 0x144D,
                                0x14E4, 0x15B3, 0x1B96, 0x1F47, 0x8086, 0x11AB};
const uint32_t kIanaNumbers[] = {311, 343, 674, 6876, 8072, 11129, 19046, 25502, 27490, 40310, 344};
const uint8_t kAenTypes[] = {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08,
                             0x09, 0x70, 0x71, 0x72, 0x73, 0x80};

std::vector<uint8_t> counting(int n, int first)
{
    std::vector<uint8_t> v;
    for (int i = 0; i < n; ++i)
        v.push_back(uint8_t(first + i));
    return v;
}

void append(std::vector<uint8_t> &to, const std::vector<uint8_t> &bytes) { to.insert(to.end(), bytes.begin(), bytes.end()); }

void be32(std::vector<uint8_t> &to, uint32_t v)
{
    for (int s = 24; s >= 0; s -= 8)
        to.push_back(uint8_t(v >> s));
}

// Bytes a bench engineer would paste into a text: they must reach the page as text.
const std::vector<uint8_t> kMarkup = {'<', 'b', '>', '&', '"', '\''};

// The request payload of an NC-SI command (DSP0222 sizes, counting contents).
std::vector<uint8_t> ncsiRequestPayload(uint8_t command)
{
    switch (command) {
    case 0x01: case 0x0C: case 0x10: case 0x12: case 0x14: return counting(4, 0x01);
    case 0x08: case 0x09: case 0x0B: case 0x0E: case 0x51: return counting(8, 0x11);
    case 0x4C: return counting(6, 0x21);
    case 0x50: {
        std::vector<uint8_t> p;
        be32(p, 343);
        append(p, {0x01, 0x02, 0x03});
        return p;
    }
    default: return {};
    }
}

// The data after the response and reason codes of a successful response.
std::vector<uint8_t> ncsiResponseData(uint8_t command, uint64_t index)
{
    std::vector<uint8_t> p;
    switch (command) {
    case 0x0A:
        // Bit 5 follows the lowest bit of the cycle number: 0x205F on even cycles, 0x207F on odd
        // ones.
        be32(p, 0x0000205Fu | uint32_t((index & 1) << 5));   // link up, 1000BASE-T full duplex
        be32(p, 0x00000001);
        be32(p, 0);
        return p;
    case 0x15: return counting(36, 0x30);
    case 0x16: return counting(28, 0x40);
    case 0x50:
        // With the four code bytes in front this makes a 14-byte payload, which takes two bytes of
        // padding.
        be32(p, 343);
        append(p, kMarkup);
        return p;
    case 0x52: return counting(16, 0xA0);
    default: return p;
    }
}

std::vector<uint8_t> ncsiResponse(uint8_t command, uint8_t instance, uint16_t code, uint16_t reason,
                                  const std::vector<uint8_t> &data)
{
    // The two codes are the first four payload bytes, high byte first, so data starts at payload
    // offset 4. The response type is the command with bit 7 set: 0x0A becomes 0x8A.
    std::vector<uint8_t> p = {uint8_t(code >> 8), uint8_t(code), uint8_t(reason >> 8), uint8_t(reason)};
    append(p, data);
    return MctpNcsiPacket(uint8_t(command | 0x80), instance, 0, p);
}

// The reason an error response of a command gives (command-specific codes where DSP0222 has them).
uint16_t ncsiReason(uint8_t command, uint64_t k)
{
    switch (command) {
    // k grows by 105 from one pass of the sweep to the next, so the reason changes: k = 9 gives
    // 0x090A, k = 114 gives 0x0905.
    case 0x09: return uint16_t(0x0901 + k % 11);
    case 0x0A: return 0x0A06;
    case 0x0B: return 0x0B07;
    case 0x0E: return 0x0E08;
    case 0x14: return 0x1409;
    case 0x4C: return uint16_t(0x4C01 + k % 4);
    case 0x4D: return uint16_t(0x4D01 + k % 3);
    case 0x0F: return 0x7FFF;
    default: return uint16_t(1 + k % 10);
    }
}

std::vector<uint8_t> cxlMessage(bool response, uint8_t tag, uint16_t opcode, bool background, uint16_t returnCode,
                                const std::vector<uint8_t> &payload)
{
    // Bit 23 of the 24-bit length field carries the background flag, so a payload must stay below
    // 0x800000 bytes. A 16-byte payload with the flag is 0x800010, sent low byte first as 10 00
    // 80.
    const uint32_t length = uint32_t(payload.size()) | (background ? 0x800000u : 0u);
    std::vector<uint8_t> m = {uint8_t(response ? 1 : 0), tag, 0x00, uint8_t(opcode), uint8_t(opcode >> 8),
                              uint8_t(length), uint8_t(length >> 8), uint8_t(length >> 16)};
    // Requests fill these four bytes too, so the payload begins at offset 12 in either direction.
    if (response)
        append(m, {uint8_t(returnCode), uint8_t(returnCode >> 8), 0x00, 0x00});
    else
        append(m, {0x00, 0x00, 0x00, 0x00});
    append(m, payload);
    return m;
}

// The tagged frame: 802.1ad (PCP 5, DEI 1, VID 100), 802.1Q (PCP 3, VID 291), IPv4/UDP.
std::vector<uint8_t> taggedFrame(uint64_t index)
{
    std::vector<uint8_t> f = {0x02, 0x00, 0x00, 0x00, 0x00, 0x09, 0x02, 0x00, 0x00, 0x00, 0x00, 0x08,
                              0x88, 0xA8, 0xB0, 0x64, 0x81, 0x00, 0x61, 0x23, 0x08, 0x00};
    // The total length 0x24 is 20 bytes of IP header, 8 of UDP header and 8 of text; the UDP
    // length 0x10 covers the last two. Both are fixed numbers, so a change to the size of kMarkup
    // or the trailing CR LF must be carried into them.
    std::vector<uint8_t> ip = {0x45, 0x00, 0x00, 0x24, 0x00, uint8_t(index), 0x00, 0x00, 0x40, 0x11, 0x00, 0x00,
                               0xC0, 0xA8, 0x00, 0x08, 0xC0, 0xA8, 0x00, 0x09};
    // The sum is taken while checksum bytes 10 and 11 are still zero. For index 0 the words add up
    // to 0x20696, the carry folds back to 0x0698, and the complement 0xF967 is stored.
    uint32_t sum = 0;
    for (size_t i = 0; i < ip.size(); i += 2)
        sum += uint32_t(ip[i] << 8 | ip[i + 1]);
    while (sum >> 16)
        sum = (sum & 0xFFFF) + (sum >> 16);
    ip[10] = uint8_t(~sum >> 8);
    ip[11] = uint8_t(~sum);
    append(f, ip);
    append(f, {0x30, 0x39, 0x00, 0x35, 0x00, 0x10, 0x00, 0x00});   // UDP, no checksum
    append(f, kMarkup);
    append(f, {0x0D, 0x0A});
    return f;
}

} // namespace

// Rounded up: 105 entries at 8 per cycle need 14 cycles, the last of which wraps round to the
// first 7 entries.
const int kMctpCommandCycles = (kSweep + kPerCycle - 1) / kPerCycle;

uint32_t MctpNcsiChecksum(const std::vector<uint8_t> &bytes)
{
    // An odd last byte counts as the high half of a word whose low half is zero. The result is the
    // negated sum, so adding the two gives zero modulo 2^32.
    uint32_t sum = 0;
    for (size_t i = 0; i < bytes.size(); i += 2)
        sum += uint32_t(bytes[i]) << 8 | (i + 1 < bytes.size() ? bytes[i + 1] : 0);
    return ~sum + 1;
}

std::vector<uint8_t> MctpNcsiPacket(uint8_t type, uint8_t instance, uint8_t channel, const std::vector<uint8_t> &payload)
{
    // The length field holds 12 bits, and the same masked value decides how much is copied, so
    // header and contents agree: a 4100-byte payload goes out as 4 bytes.
    const size_t length = payload.size() & 0xFFF;
    std::vector<uint8_t> p = {0x00, 0x01, 0x00, instance, type, channel, uint8_t(length >> 8), uint8_t(length),
                              0, 0, 0, 0, 0, 0, 0, 0};
    p.insert(p.end(), payload.begin(), payload.begin() + long(length));
    // Padding isn't counted in the length field. A 5-byte payload gives 21 bytes, padded to 24,
    // then 28 with the checksum.
    while (p.size() % 4)
        p.push_back(0);
    // The checksum is computed before be32 appends it, so it covers header, payload and padding
    // but not itself.
    be32(p, MctpNcsiChecksum(p));
    return p;
}

std::vector<MctpTrafficMessage> MctpNetworkTraffic(uint64_t index)
{
    std::vector<MctpTrafficMessage> m;
    auto add = [&](bool request, int type, std::vector<uint8_t> body) { m.push_back({request, type, std::move(body)}); };
    // Runs from 0x20 to 0x3F and repeats after 32 cycles; the command requests and responses of
    // one cycle share it.
    const uint8_t iid = uint8_t(0x20 + (index & 0x1F));

    // Every cycle: the tagged frame, the padded OEM response, an AEN.
    add(true, 0x03, taggedFrame(index));
    add(false, 0x02, ncsiResponse(0x50, iid, 0x0000, 0x0000, ncsiResponseData(0x50, index)));
    const uint8_t aen = kAenTypes[index % sizeof(kAenTypes)];
    std::vector<uint8_t> aenPayload = {0x00, 0x00, 0x00, aen};
    append(aenPayload, counting(8, 0));
    std::vector<uint8_t> aenPacket = MctpNcsiPacket(0xFF, 0x00, 0x00, aenPayload);
    add(false, 0x02, aenPacket);

    // Vendor-defined messages each way, and PCIe-MI.
    const uint16_t pci = kPciVendors[index % (sizeof(kPciVendors) / sizeof(kPciVendors[0]))];
    std::vector<uint8_t> v = {uint8_t(pci >> 8), uint8_t(pci), 0x01};
    append(v, kMarkup);
    add(true, 0x7E, v);
    add(false, 0x7E, {uint8_t(pci >> 8), uint8_t(pci), 0x81, 0x00});
    const uint32_t iana = kIanaNumbers[index % (sizeof(kIanaNumbers) / sizeof(kIanaNumbers[0]))];
    std::vector<uint8_t> ianaBody;
    be32(ianaBody, iana);
    append(ianaBody, {0x80, 0x01});
    add(true, 0x7F, ianaBody);
    // add took its own copy of the request body, so the vector can be changed and reused for the
    // response.
    ianaBody[4] = 0x00;
    append(ianaBody, kMarkup);
    add(false, 0x7F, ianaBody);
    const uint8_t pcieOpcode = uint8_t(index % 11);
    add(true, 0x09, {0x08, 0x00, 0x00, pcieOpcode, 0x00, 0x00, 0x00, 0x00});
    add(false, 0x09, {0x88, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00});

    // Bodies cut at the edge lengths of the decoders.
    add(true, 0x02, {0x00, 0x01, 0x00, iid, 0x0A, 0x00, 0x00});   // 7 bytes: no length rows
    std::vector<uint8_t> cut = MctpNcsiPacket(0x09, iid, 0x00, counting(5, 0x01));
    cut.pop_back();   // payload 5 and one byte short of the checksum: the payload runs to the end
    add(true, 0x02, cut);
    const std::vector<uint8_t> gls = ncsiResponse(0x0A, iid, 0x0000, 0x0000, ncsiResponseData(0x0A, index));
    // The whole packet is 36 bytes: 16 of header, 4 of codes, three 4-byte words and the checksum.
    // Thirty bytes end halfway through the third word.
    add(false, 0x02, std::vector<uint8_t>(gls.begin(), gls.begin() + 30));   // inside OEM Link Status
    const std::vector<uint8_t> frame = taggedFrame(index);
    add(true, 0x03, std::vector<uint8_t>(frame.begin(), frame.begin() + 14));   // addresses and a TPID
    add(true, 0x03, std::vector<uint8_t>(frame.begin(), frame.begin() + 15));   // the TCI cut after its first byte
    const std::vector<uint8_t> cxl = cxlMessage(true, 0x07, 0x5101, false, 0x0000, counting(4, 0));
    // The cuts fall after the opcode's low byte, after two of the three length bytes, after one
    // byte of the return code, and one byte past the return code.
    for (int n : {4, 7, 9, 11})
        add(false, 0x07, std::vector<uint8_t>(cxl.begin(), cxl.begin() + n));
    const std::vector<uint8_t> cxlRequest = cxlMessage(false, 0x07, 0x4000, false, 0, {});
    add(true, 0x08, std::vector<uint8_t>(cxlRequest.begin(), cxlRequest.begin() + 10));
    add(false, 0x7F, {0x00, 0x00, 0x01});
    add(false, 0x7F, {0x00, 0x00, 0x01, 0x57});
    add(true, 0x7E, {0x80});

    // This cycle's slice of the command sweep: request, success, error.
    for (int s = 0; s < kPerCycle; ++s) {
        // Cycle 8 covers k = 64 to 71: the last four NC-SI commands, then the first four FM API
        // opcodes.
        const uint64_t k = index * kPerCycle + uint64_t(s);
        const int e = int(k % kSweep);
        if (e < kNcsiCount) {
            const uint8_t c = kNcsiCommands[e];
            add(true, 0x02, MctpNcsiPacket(c, iid, uint8_t(s & 3), ncsiRequestPayload(c)));
            // This command gets a single, failing response; continue skips the success and error
            // pair below.
            if (c == 0x0F) {   // not a command the controller knows
                add(false, 0x02, ncsiResponse(c, iid, 0x0003, 0x7FFF, {}));
                continue;
            }
            add(false, 0x02, ncsiResponse(c, iid, 0x0000, 0x0000, ncsiResponseData(c, index)));
            // The sweep length 105 is a multiple of 3, so a command gets the same failure code in
            // each pass as long as that holds.
            static const uint16_t failures[] = {0x0001, 0x0002, 0x0004};
            add(false, 0x02, ncsiResponse(c, iid, failures[k % 3], ncsiReason(c, k), {}));
            continue;
        }
        const bool fm = e < kNcsiCount + kFmCount;
        const uint16_t opcode = fm ? kCxlFmOpcodes[e - kNcsiCount] : kCxlCciOpcodes[e - kNcsiCount - kFmCount];
        const int type = fm ? 0x07 : 0x08;
        const uint8_t tag = uint8_t(k);
        // Set commands carry a payload, Get commands answer with one.
        const bool set = (opcode & 0xFF) % 2 == 1 && opcode > 0x00FF;
        // The parity of the low opcode byte decides: 0x5101 sends 8 bytes and gets an empty
        // answer, 0x5100 sends none and gets 16. Opcodes up to 0x00FF count as Get whatever their
        // parity, so 0x0001 is answered with data.
        add(true, type, cxlMessage(false, tag, opcode, false, 0, set ? counting(8, 0x10) : std::vector<uint8_t>()));
        const bool background = opcode == 0x0201 || opcode == 0x0202;   // firmware transfer and activation
        add(false, type, cxlMessage(true, tag, opcode, background, background ? 0x0001 : 0x0000,
                                    set ? std::vector<uint8_t>() : counting(16, 0x40)));
        // The codes run from 0x0002 to 0x0016, clear of the 0 and 1 used by the response above.
        add(false, type, cxlMessage(true, tag, opcode, false, uint16_t(0x0002 + k % 21), {}));
    }
    return m;
}

} // namespace simpa
