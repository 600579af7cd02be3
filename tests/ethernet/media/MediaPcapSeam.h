#pragma once
// The frames of a fixture capture as a page would hand them to the media
// export (until the shared test reader of captures is in the tree): classic
// PCAP files, link type Ethernet, microsecond stamps, little-endian; times in
// picoseconds from the whole second of the earliest record; addresses as
// "XX-XX-XX-XX-XX-XX"; records shorter than 14 bytes skipped.

#include "ethernet/media/MediaPackets.h"

#include <QFile>
#include <QString>
#include <QVector>

#include <cstring>

namespace testenv {

inline bool readPcapMediaPackets(const QString &path, QVector<EthernetMediaPacket> &out, QString *error = nullptr)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("cannot open ") + path;
        return false;
    }
    const QByteArray all = f.readAll();
    const uchar *p = reinterpret_cast<const uchar *>(all.constData());
    quint32 magic = 0;
    if (all.size() < 24 || (std::memcpy(&magic, p, 4), magic != 0xA1B2C3D4u)) {
        if (error)
            *error = QStringLiteral("not a little-endian microsecond PCAP file");
        return false;
    }
    auto u32 = [p](qint64 o) {
        quint32 v;
        std::memcpy(&v, p + o, 4);
        return v;
    };
    auto mac = [](const uchar *b) {
        QString s;
        for (int i = 0; i < 6; ++i)
            s += QStringLiteral("%1%2").arg(b[i], 2, 16, QLatin1Char('0')).arg(i < 5 ? QStringLiteral("-") : QString());
        return s.toUpper();
    };
    qint64 base = -1;
    for (qint64 o = 24; o + 16 <= all.size(); o += 16 + u32(o + 8))
        if (base < 0 || u32(o) < base)
            base = u32(o);
    for (qint64 o = 24; o + 16 <= all.size();) {
        const qint64 seconds = u32(o), micros = u32(o + 4), incl = u32(o + 8);
        o += 16;
        if (o + incl > all.size())
            break;
        const uchar *b = p + o;
        if (incl >= 14) {
            EthernetMediaPacket pk;
            pk.destination = mac(b);
            pk.source = mac(b + 6);
            pk.etherType = quint16((b[12] << 8) | b[13]);
            pk.payload = QByteArray(reinterpret_cast<const char *>(b + 14), int(incl) - 14);
            pk.time = (seconds - base) * 1000000000000LL + micros * 1000000LL;
            out.append(pk);
        }
        o += incl;
    }
    return true;
}

} // namespace testenv
