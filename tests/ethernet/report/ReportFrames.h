#pragma once
// Frames built byte by byte for the Ethernet report's tests (checksums are
// left 0: nothing here checks them).

#include "ethernet/report/EthernetPackets.h"

#include <QByteArray>
#include <QStringList>

#include <ostream>
#include <QString>

// Readable texts in the test messages.
inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}

inline void PrintTo(const QStringList &l, std::ostream *os)
{
    *os << '[' << l.join(QStringLiteral(", ")).toStdString() << ']';
}

namespace reportframes {

const QString kA = QStringLiteral("02-00-AC-5E-00-01");
const QString kB = QStringLiteral("02-00-AC-5E-00-02");
const QString kBroadcast = QStringLiteral("FF-FF-FF-FF-FF-FF");

inline void put16(QByteArray &b, int o, quint16 v)
{
    b[o] = char(v >> 8);
    b[o + 1] = char(v);
}

inline void put32(QByteArray &b, int o, quint32 v)
{
    put16(b, o, quint16(v >> 16));
    put16(b, o + 2, quint16(v));
}

inline QByteArray be16(quint16 v)
{
    QByteArray b(2, 0);
    put16(b, 0, v);
    return b;
}

inline QByteArray ipv4Bytes(const char *text)
{
    QByteArray b;
    for (const QString &part : QString::fromLatin1(text).split(QLatin1Char('.')))
        b += char(part.toInt());
    return b;
}

// "2001:db8::1" and the like: groups, at most one "::".
inline QByteArray ipv6Bytes(const char *text)
{
    const QString t = QString::fromLatin1(text);
    const int gap = t.indexOf(QLatin1String("::"));
    auto groups = [](const QString &s) {
        QByteArray b;
        if (s.isEmpty())
            return b;
        for (const QString &g : s.split(QLatin1Char(':')))
            b += be16(quint16(g.toUInt(nullptr, 16)));
        return b;
    };
    if (gap < 0)
        return groups(t);
    const QByteArray head = groups(t.left(gap));
    const QByteArray tail = groups(t.mid(gap + 2));
    return head + QByteArray(16 - head.size() - tail.size(), 0) + tail;
}

// An IPv4 header of 20 bytes and the payload; fragment = flags and offset word.
inline QByteArray ipv4(quint8 protocol, const char *src, const char *dst, const QByteArray &payload, quint8 ttl = 64,
                       quint16 id = 1, quint16 fragment = 0)
{
    QByteArray h(20, 0);
    h[0] = char(0x45);
    put16(h, 2, quint16(20 + payload.size()));
    put16(h, 4, id);
    put16(h, 6, fragment);
    h[8] = char(ttl);
    h[9] = char(protocol);
    h.replace(12, 4, ipv4Bytes(src));
    h.replace(16, 4, ipv4Bytes(dst));
    return h + payload;
}

inline QByteArray ipv6(quint8 next, const char *src, const char *dst, const QByteArray &payload)
{
    QByteArray h(8, 0);
    h[0] = char(0x60);
    put16(h, 4, quint16(payload.size()));
    h[6] = char(next);
    h[7] = char(64);
    return h + ipv6Bytes(src) + ipv6Bytes(dst) + payload;
}

inline QByteArray udp(quint16 sport, quint16 dport, const QByteArray &payload)
{
    QByteArray h(8, 0);
    put16(h, 0, sport);
    put16(h, 2, dport);
    put16(h, 4, quint16(8 + payload.size()));
    return h + payload;
}

enum TcpFlag : quint16 { FIN = 0x01, SYN = 0x02, RST = 0x04, PSH = 0x08, ACK = 0x10, URG = 0x20 };

inline QByteArray tcp(quint16 sport, quint16 dport, quint16 flags, quint32 seq = 0, quint32 ack = 0,
                      const QByteArray &payload = QByteArray(), quint16 window = 8192)
{
    QByteArray h(20, 0);
    put16(h, 0, sport);
    put16(h, 2, dport);
    put32(h, 4, seq);
    put32(h, 8, ack);
    h[12] = char(5 << 4);
    h[13] = char(flags);
    put16(h, 14, window);
    return h + payload;
}

// A VLAN tag (TCI, inner type) in front of the payload; the frame type is 0x8100.
inline QByteArray vlan(quint16 vid, quint16 innerType, const QByteArray &payload)
{
    return be16(vid) + be16(innerType) + payload;
}

inline EthernetReportPacket frame(const QString &dst, const QString &src, quint16 type, const QByteArray &payload,
                                  int row = 1, qint64 timePs = 0)
{
    EthernetReportPacket p;
    p.destination = dst;
    p.source = src;
    p.etherType = type;
    p.payload = payload;
    p.row = row;
    p.time = timePs;
    return p;
}

// An ARP body for IPv4 (opcode 1 request, 2 reply).
inline QByteArray arp(quint16 opcode, const QByteArray &senderMac, const char *senderIp, const char *targetIp,
                      quint16 protocolType = 0x0800)
{
    QByteArray b = be16(1) + be16(protocolType);
    b += char(6);
    b += char(4);
    b += be16(opcode);
    b += senderMac + ipv4Bytes(senderIp) + QByteArray(6, 0) + ipv4Bytes(targetIp);
    return b;
}

// A DNS message with one question; flags as in the header.
inline QByteArray dns(quint16 id, quint16 flags, const QByteArray &name, quint16 qtype = 1)
{
    QByteArray b = be16(id) + be16(flags) + be16(1) + be16(0) + be16(0) + be16(0);
    return b + name + be16(qtype) + be16(1);
}

// Labels of a DNS name ending with the zero byte.
inline QByteArray dnsName(const QList<QByteArray> &labels)
{
    QByteArray b;
    for (const QByteArray &l : labels) {
        b += char(l.size());
        b += l;
    }
    b += char(0);
    return b;
}

// One ACF CAN message of 4 data bytes (ACF type 1, length in quadlets).
inline QByteArray acfCan(quint32 id)
{
    QByteArray m(16, 0);
    m[0] = char(1 << 1);   // acf_msg_type 1 in the top seven bits
    m[1] = char(4);        // 4 quadlets
    put32(m, 8, id);
    return m;
}

// An NTSCF frame (subtype 0x82) holding the ACF messages.
inline QByteArray ntscf(const QByteArray &messages, quint8 seq = 0)
{
    QByteArray h(12, 0);
    h[0] = char(0x82);
    h[1] = char((messages.size() >> 8) & 0x07);
    h[2] = char(messages.size());
    h[3] = char(seq);
    put32(h, 4, 0x001B210A);
    put32(h, 8, 0x4C5D0001);
    return h + messages;
}

// A SOME/IP message: header of 16 bytes (protocol and interface version 1)
// and the payload.
inline QByteArray someIp(quint16 service, quint16 method, const QByteArray &payload, quint8 type = 0x00,
                         quint8 code = 0, quint16 client = 1, quint16 session = 1)
{
    QByteArray h(16, 0);
    put16(h, 0, service);
    put16(h, 2, method);
    put32(h, 4, quint32(8 + payload.size()));
    put16(h, 8, client);
    put16(h, 10, session);
    h[12] = char(1);
    h[13] = char(1);
    h[14] = char(type);
    h[15] = char(code);
    return h + payload;
}

} // namespace reportframes
