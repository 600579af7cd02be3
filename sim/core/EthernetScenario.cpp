#include "sim/core/EthernetScenario.h"

#include "sim/core/TrafficScenario.h"

#include <algorithm>
#include <cmath>
#include <array>
#include <cstring>

namespace sim {

namespace {

struct Rng {
    uint64_t s;
    explicit Rng(uint64_t seed) : s(seed) {}
    uint64_t next()
    {
        uint64_t z = (s += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    unsigned below(unsigned n) { return unsigned(next() % n); }
};

using Bytes = std::vector<uint8_t>;
using Mac = std::array<uint8_t, 6>;
using Ip = std::array<uint8_t, 4>;

const Mac kBroadcast = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
const Mac kServer = {0x00, 0x1B, 0x21, 0x0A, 0x4C, 0x5D};
const Ip kServerIp = {192, 168, 2, 254};

Mac node(int n) { return {0x02, 0x00, 0xAC, 0x5E, 0x00, uint8_t(n)}; }
// The MAC address of an IPv4 multicast group (RFC 1112, 6.4): 01-00-5E and
// the group's low 23 bits.
Mac multicastMac(const Ip &group) { return {0x01, 0x00, 0x5E, uint8_t(group[1] & 0x7F), group[2], group[3]}; }
Ip nodeIp(int n) { return {192, 168, 2, uint8_t(n)}; }

void put(Bytes &b, std::initializer_list<uint8_t> v) { b.insert(b.end(), v); }
template <size_t N> void put(Bytes &b, const std::array<uint8_t, N> &v) { b.insert(b.end(), v.begin(), v.end()); }
void put(Bytes &b, const Bytes &v) { b.insert(b.end(), v.begin(), v.end()); }
void put16(Bytes &b, uint32_t v) { put(b, {uint8_t(v >> 8), uint8_t(v)}); }
void put32(Bytes &b, uint32_t v) { put(b, {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)}); }
void put64(Bytes &b, uint64_t v)
{
    put32(b, uint32_t(v >> 32));
    put32(b, uint32_t(v));
}
void set16(Bytes &b, size_t at, uint32_t v)
{
    b[at] = uint8_t(v >> 8);
    b[at + 1] = uint8_t(v);
}

uint16_t internetChecksum(const uint8_t *p, size_t n, uint32_t sum = 0)
{
    for (size_t i = 0; i + 1 < n; i += 2)
        sum += uint32_t(p[i] << 8 | p[i + 1]);
    if (n & 1)
        sum += uint32_t(p[n - 1] << 8);
    while (sum >> 16)
        sum = (sum & 0xFFFF) + (sum >> 16);
    return uint16_t(~sum);
}

Bytes ether(const Mac &dst, const Mac &src, uint16_t type)
{
    Bytes b;
    put(b, dst);
    put(b, src);
    put16(b, type);
    return b;
}

// An IPv4 header (20 bytes, checksum set) and its payload.
Bytes ipv4(const Ip &src, const Ip &dst, uint8_t protocol, const Bytes &payload, uint16_t id, uint8_t ttl = 64)
{
    Bytes b;
    put(b, {0x45, 0x00});
    put16(b, uint32_t(20 + payload.size()));
    put16(b, id);
    put(b, {0x40, 0x00, ttl, protocol, 0, 0});
    put(b, src);
    put(b, dst);
    set16(b, 10, internetChecksum(b.data(), 20));
    put(b, payload);
    return b;
}

Bytes udp(const Ip &src, const Ip &dst, uint16_t sport, uint16_t dport, const Bytes &payload)
{
    Bytes b;
    put16(b, sport);
    put16(b, dport);
    put16(b, uint32_t(8 + payload.size()));
    put16(b, 0);
    put(b, payload);
    // The checksum over the pseudo header.
    uint32_t sum = 0;
    for (int i = 0; i < 4; i += 2) {
        sum += uint32_t(src[i] << 8 | src[i + 1]);
        sum += uint32_t(dst[i] << 8 | dst[i + 1]);
    }
    sum += 17 + uint32_t(b.size());
    uint16_t c = internetChecksum(b.data(), b.size(), sum);
    set16(b, 6, c ? c : 0xFFFF);
    return b;
}

Bytes udpFrame(const Mac &dm, const Mac &sm, const Ip &src, const Ip &dst, uint16_t sport, uint16_t dport,
               const Bytes &payload, uint16_t id)
{
    Bytes f = ether(dm, sm, 0x0800);
    put(f, ipv4(src, dst, 17, udp(src, dst, sport, dport, payload), id));
    return f;
}

Bytes arp(const Mac &dst, const Mac &src, uint16_t op, const Mac &sha, const Ip &spa, const Mac &tha, const Ip &tpa,
          bool vlan = false, uint16_t tci = 0)
{
    Bytes f = ether(dst, src, vlan ? 0x8100 : 0x0806);
    if (vlan) {
        put16(f, tci);
        put16(f, 0x0806);
    }
    put(f, {0x00, 0x01, 0x08, 0x00, 6, 4});
    put16(f, op);
    put(f, sha);
    put(f, spa);
    put(f, tha);
    put(f, tpa);
    return f;
}

Bytes icmpEcho(const Mac &dm, const Mac &sm, const Ip &src, const Ip &dst, uint8_t type, uint16_t ident,
               uint16_t seq, Rng &r, uint16_t id)
{
    Bytes m;
    put(m, {type, 0, 0, 0});
    put16(m, ident);
    put16(m, seq);
    for (int i = 0; i < 32; ++i)
        m.push_back(uint8_t(0x61 + (i + seq) % 23));
    (void)r;
    set16(m, 2, internetChecksum(m.data(), m.size()));
    Bytes f = ether(dm, sm, 0x0800);
    put(f, ipv4(src, dst, 1, m, id));
    return f;
}

// A DNS name in labels.
void dnsName(Bytes &b, const char *name)
{
    const char *p = name;
    while (*p) {
        const char *dot = std::strchr(p, '.');
        const size_t n = dot ? size_t(dot - p) : std::strlen(p);
        b.push_back(uint8_t(n));
        b.insert(b.end(), p, p + n);
        p += n;
        if (*p == '.')
            ++p;
    }
    b.push_back(0);
}

Bytes dns(uint16_t id, bool response, const char *name, const Ip &answer)
{
    Bytes b;
    put16(b, id);
    put16(b, response ? 0x8180 : 0x0100);
    put16(b, 1);
    put16(b, response ? 1 : 0);
    put16(b, 0);
    put16(b, 0);
    dnsName(b, name);
    put16(b, 1);   // A
    put16(b, 1);   // IN
    if (response) {
        put(b, {0xC0, 0x0C});
        put16(b, 1);
        put16(b, 1);
        put32(b, 300);
        put16(b, 4);
        put(b, answer);
    }
    return b;
}

// A BOOTP message with its DHCP options.
Bytes dhcp(uint8_t type, uint32_t xid, const Mac &client, const Ip &yiaddr)
{
    Bytes b;
    put(b, {uint8_t(type == 2 || type == 5 ? 2 : 1), 1, 6, 0});
    put32(b, xid);
    put16(b, 0);
    put16(b, 0x8000);   // broadcast
    put(b, {0, 0, 0, 0});
    if (type == 2 || type == 5)
        put(b, yiaddr);
    else
        put(b, {0, 0, 0, 0});
    put(b, {0, 0, 0, 0, 0, 0, 0, 0});
    put(b, client);
    b.insert(b.end(), 10 + 64 + 128, 0);
    put(b, {0x63, 0x82, 0x53, 0x63, 53, 1, type});
    if (type == 2 || type == 5) {
        put(b, {54, 4});
        put(b, kServerIp);
        put(b, {51, 4});
        put32(b, 3600);
        put(b, {1, 4, 255, 255, 255, 0, 3, 4});
        put(b, kServerIp);
    } else {
        put(b, {12, 6, 'n', 'o', 'd', 'e', '-', '1', 55, 4, 1, 3, 6, 15});
        if (type == 3) {
            put(b, {50, 4});
            put(b, yiaddr);
            put(b, {54, 4});
            put(b, kServerIp);
        }
    }
    b.push_back(255);
    return b;
}

Bytes someip(uint16_t service, uint16_t method, const Bytes &payload, uint8_t type, uint16_t client, uint16_t session)
{
    Bytes b;
    put16(b, service);
    put16(b, method);
    put32(b, uint32_t(8 + payload.size()));
    put16(b, client);
    put16(b, session);
    put(b, {1, 1, type, 0});
    put(b, payload);
    return b;
}

Bytes sdOffer(uint16_t session, uint16_t service, const Ip &address, uint16_t port)
{
    Bytes entries;
    put(entries, {0x01, 0, 0, 0x01});   // offer, option run 1: one option
    put16(entries, service);
    put16(entries, 0x0001);
    put(entries, {0x01, 0x00, 0x00, 0x03});   // major 1, TTL 3
    put32(entries, 0);
    Bytes options;
    put16(options, 9);
    put(options, {0x04, 0});
    put(options, address);
    put(options, {0, 0x11});
    put16(options, port);
    Bytes body;
    put(body, {0xC0, 0, 0, 0});
    put32(body, uint32_t(entries.size()));
    put(body, entries);
    put32(body, uint32_t(options.size()));
    put(body, options);
    return someip(0xFFFF, 0x8100, body, 0x02, 0, session);
}

Bytes stpBpdu(const Mac &src, Rng &r)
{
    Bytes bpdu;
    put(bpdu, {0x00, 0x00, 0x00, 0x00, 0x00});   // protocol 0, version 0, configuration BPDU, flags
    put16(bpdu, 0x8000);
    put(bpdu, src);
    put32(bpdu, 4);
    put16(bpdu, 0x8000);
    put(bpdu, src);
    put16(bpdu, uint32_t(0x8001 + r.below(4)));
    put16(bpdu, 0);
    put16(bpdu, 20 * 256);
    put16(bpdu, 2 * 256);
    put16(bpdu, 15 * 256);
    Bytes f;
    put(f, {0x01, 0x80, 0xC2, 0x00, 0x00, 0x00});
    put(f, src);
    put16(f, uint32_t(3 + bpdu.size()));
    put(f, {0x42, 0x42, 0x03});
    put(f, bpdu);
    return f;
}

Bytes avtpStreamHeader(uint8_t subtype, uint8_t seq, uint64_t streamId, uint32_t timestamp)
{
    Bytes b;
    put(b, {subtype, 0x81, seq, 0});
    put64(b, streamId);
    put32(b, timestamp);
    return b;
}

// One episode's audio: 10 ms of 16-bit stereo at 8 kHz (80 frames), a
// 440 Hz tone on the left and 660 Hz on the right, so that the stream plays
// without a gap from episode to episode.
Bytes aaf(uint64_t episode)
{
    constexpr int kFrames = 80;
    Bytes data;
    for (int i = 0; i < kFrames; ++i) {
        const double t = double(episode * kFrames + uint64_t(i)) / 8000.0;
        for (const double hz : {440.0, 660.0})
            put16(data, uint16_t(int16_t(std::lround(8000.0 * std::sin(2.0 * M_PI * hz * t)))));
    }
    const uint8_t seq = uint8_t(episode);
    Bytes b = avtpStreamHeader(0x02, seq, 0x0200AC5E00010001ull, uint32_t(episode * 10000000ull));
    put(b, {0x04, 0x10, 0x02, 16});   // INT16, nominal rate 8 kHz, 2 channels, 16 bits
    put16(b, uint32_t(data.size()));
    put(b, {0, 0});
    put(b, data);
    return b;
}

Bytes cvfH264(uint8_t seq, bool marker, const Bytes &nal)
{
    Bytes body;
    put32(body, 0x1234u + seq);   // h264 timestamp
    put(body, nal);
    Bytes b = avtpStreamHeader(0x03, seq, 0x0200AC5E00010002ull, 5000u * seq);
    put(b, {0x02, 0x01, 0, 0});
    put16(b, uint32_t(body.size()));
    put(b, {uint8_t(marker ? 0x10 : 0), 0});
    put(b, body);
    return b;
}

// An RCP message in an ACF message of type 14 (RCP without timestamp).
Bytes rcpRead(uint16_t bus, uint8_t txn, bool response, const Bytes &payload, uint16_t size)
{
    Bytes hdr;
    const uint8_t b2 = uint8_t((1 << 5) | ((bus >> 8) & 7));
    put(hdr, {b2, uint8_t(bus), 0, txn, uint8_t((response ? 1 << 6 : 0) | ((size >> 8) & 15)), uint8_t(size)});
    Bytes body = hdr;
    put(body, payload);
    const size_t pad = (4 - (2 + body.size()) % 4) % 4;
    body[0] = uint8_t(body[0] | (pad << 6));
    body.insert(body.end(), pad, 0);
    Bytes m;
    put16(m, uint32_t((14 << 9) | ((2 + body.size()) / 4)));
    put(m, body);
    return m;
}

Bytes ntscf(uint8_t seq, const Bytes &messages)
{
    Bytes b;
    put(b, {0x82, uint8_t((messages.size() >> 8) & 7), uint8_t(messages.size()), seq});
    put(b, {0x00, 0x1B, 0x21, 0x0A, 0x4C, 0x5D, 0x00, 0x01});
    put(b, messages);
    return b;
}

struct Planned {
    Bytes bytes;
    const char *kind;
};

void plan(uint64_t seed, uint64_t episode, std::vector<Planned> &out)
{
    Rng r(seed * 0x9E3779B97F4A7C15ull ^ (episode + 7) * 0xD1B54A32D192ED03ull ^ 0xE7E7E7ull);
    const uint16_t id = uint16_t(episode * 16);
    const uint8_t seq = uint8_t(episode);
    const Mac a = node(1), b = node(2), c = node(3);
    const Ip ia = nodeIp(1), ib = nodeIp(2);
    switch (episode % 4) {
    case 0: {
        out.push_back({arp(kBroadcast, a, 1, a, ia, Mac{}, ib), "ARP request"});
        out.push_back({arp(a, b, 2, b, ib, a, ia), "ARP reply"});
        const uint16_t ident = uint16_t(1 + r.below(1000));
        out.push_back({icmpEcho(b, a, ia, ib, 8, ident, uint16_t(episode), r, id), "ICMP echo request"});
        out.push_back({icmpEcho(a, b, ib, ia, 0, ident, uint16_t(episode), r, uint16_t(id + 1)), "ICMP echo reply"});
        const uint16_t qid = uint16_t(r.next());
        const Ip answer = {192, 168, 2, uint8_t(20 + r.below(10))};
        out.push_back({udpFrame(kServer, a, ia, kServerIp, 40000, 53, dns(qid, false, "ecu.example.com", answer),
                                uint16_t(id + 2)),
                       "DNS query"});
        out.push_back({udpFrame(a, kServer, kServerIp, ia, 53, 40000, dns(qid, true, "ecu.example.com", answer),
                                uint16_t(id + 3)),
                       "DNS response"});
        break;
    }
    case 1: {
        const uint32_t xid = uint32_t(r.next());
        const Ip offered = {192, 168, 2, uint8_t(10 + r.below(40))};
        const Ip any = {0, 0, 0, 0}, all = {255, 255, 255, 255};
        out.push_back({udpFrame(kBroadcast, c, any, all, 68, 67, dhcp(1, xid, c, offered), id), "DHCP discover"});
        out.push_back({udpFrame(kBroadcast, kServer, kServerIp, all, 67, 68, dhcp(2, xid, c, offered),
                                uint16_t(id + 1)),
                       "DHCP offer"});
        out.push_back({udpFrame(kBroadcast, c, any, all, 68, 67, dhcp(3, xid, c, offered), uint16_t(id + 2)),
                       "DHCP request"});
        out.push_back({udpFrame(kBroadcast, kServer, kServerIp, all, 67, 68, dhcp(5, xid, c, offered),
                                uint16_t(id + 3)),
                       "DHCP ack"});
        out.push_back({stpBpdu(b, r), "STP"});
        break;
    }
    case 2: {
        const uint16_t session = uint16_t(1 + episode % 0xFFFF);
        Bytes request;
        for (int i = 0; i < 4 + int(r.below(12)); ++i)
            request.push_back(uint8_t(r.next()));
        out.push_back({udpFrame(b, a, ia, ib, 30501, 30501, someip(0x1234, 0x0001, request, 0x00, 0x0001, session),
                                id),
                       "SOME/IP request"});
        out.push_back({udpFrame(a, b, ib, ia, 30501, 30501, someip(0x1234, 0x0001, {0x00, 0x01}, 0x80, 0x0001, session),
                                uint16_t(id + 1)),
                       "SOME/IP response"});
        const Ip sdGroup = {224, 224, 224, 245};
        out.push_back({udpFrame(multicastMac(sdGroup), b, ib, sdGroup, 30490, 30490,
                                sdOffer(session, 0x1234, ib, 30501), uint16_t(id + 2)),
                       "SOME/IP-SD offer"});
        Bytes tagged = ether(b, a, 0x8100);
        put16(tagged, (5u << 13) | 100u);
        put16(tagged, 0x0800);
        const Ip va = {10, 1, 0, 1}, vb = {10, 1, 0, 2};
        Bytes text = {'t', 'a', 'g', 'g', 'e', 'd'};
        put(tagged, ipv4(va, vb, 17, udp(va, vb, 7000, 7001, text), uint16_t(id + 3)));
        out.push_back({tagged, "VLAN UDP"});
        // On VLAN 200 node 3 is 10.1.0.9 and answers.
        const Ip vc = {10, 1, 0, 9};
        const uint16_t vlan200 = uint16_t((3u << 13) | 200u);
        out.push_back({arp(kBroadcast, a, 1, a, va, Mac{}, vc, true, vlan200), "VLAN ARP"});
        out.push_back({arp(a, c, 2, c, vc, a, va, true, vlan200), "VLAN ARP reply"});
        break;
    }
    default: {
        // An IDR slice in two FU-A fragments (RFC 6184, 5.8): the start, then
        // the end with the M bit.
        Bytes nal = {0x7C, 0x85, 0x88, 0x84, 0x00};
        for (int i = 0; i < 120; ++i)
            nal.push_back(uint8_t(r.next()));
        Bytes fu = {0x7C, 0x45};
        for (int i = 0; i < 200; ++i)
            fu.push_back(uint8_t(r.next()));
        Bytes m1 = ether(Mac{0x91, 0xE0, 0xF0, 0x00, 0xFE, 0x04}, b, 0x22F0);
        // The video stream's packets are numbered in its own order: two a
        // video episode, one in four episodes.
        const uint8_t videoSeq = uint8_t(2 * (episode / 4));
        put(m1, cvfH264(videoSeq, false, nal));
        out.push_back({m1, "AVTP video"});
        Bytes m2 = ether(Mac{0x91, 0xE0, 0xF0, 0x00, 0xFE, 0x04}, b, 0x22F0);
        put(m2, cvfH264(uint8_t(videoSeq + 1), true, fu));
        out.push_back({m2, "AVTP video"});
        const uint8_t txn = uint8_t(r.next());
        const uint16_t address = uint16_t(0x10 * (1 + r.below(8)));
        Bytes req = ether(kServer, c, 0x22F0);
        put(req, ntscf(seq, rcpRead(0, txn, false, {uint8_t(address >> 8), uint8_t(address)}, 2)));
        out.push_back({req, "RCP read request"});
        Bytes rsp = ether(c, kServer, 0x22F0);
        put(rsp, ntscf(uint8_t(seq + 1), rcpRead(0, txn, true, {uint8_t(address >> 8), uint8_t(address), 0x00,
                                                                  uint8_t(r.next())},
                                                 2)));
        out.push_back({rsp, "RCP read response"});
        break;
    }
    }
    Bytes audio = ether(Mac{0x91, 0xE0, 0xF0, 0x00, 0xFE, 0x01}, a, 0x22F0);
    put(audio, aaf(episode));
    out.push_back({audio, "AVTP audio"});
}

} // namespace

std::vector<EthernetFrame> ethernetFramesIn(uint64_t seed, uint64_t fromPs, uint64_t toPs)
{
    std::vector<EthernetFrame> out;
    if (toPs <= fromPs)
        return out;
    std::vector<Planned> planned;
    for (uint64_t e = fromPs / kEpisodePs; e * kEpisodePs < toPs; ++e) {
        planned.clear();
        plan(seed, e, planned);
        for (size_t k = 0; k < planned.size(); ++k) {
            const uint64_t t = e * kEpisodePs + kEthernetFirstFramePs + k * kEthernetFrameSpacingPs;
            if (t < fromPs || t >= toPs)
                continue;
            EthernetFrame f;
            f.startPs = t;
            f.bytes = std::move(planned[k].bytes);
            if (f.bytes.size() < kEthernetMinFrame)
                f.bytes.resize(kEthernetMinFrame, 0);
            f.kind = planned[k].kind;
            f.number = e * 16 + k;
            out.push_back(std::move(f));
        }
    }
    return out;
}

uint32_t ethernetCrc32(const uint8_t *p, size_t n)
{
    static const std::array<uint32_t, 256> table = [] {
        std::array<uint32_t, 256> t{};
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t c = i;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    uint32_t crc = 0xFFFFFFFFu;
    for (size_t i = 0; i < n; ++i)
        crc = table[(crc ^ p[i]) & 0xFF] ^ (crc >> 8);
    return crc ^ 0xFFFFFFFFu;
}

void appendEthernetFcs(std::vector<uint8_t> &frame)
{
    const uint32_t crc = ethernetCrc32(frame.data(), frame.size());
    for (int i = 0; i < 4; ++i)
        frame.push_back(uint8_t(crc >> (8 * i)));
}

} // namespace sim
