#pragma once
// A test-only reader of classic PCAP files (link type Ethernet, microsecond
// or nanosecond stamps, either byte order) that turns every record into the
// frame record a protocol-analyzer page hands to the Ethernet report or the
// media export, so that the engines and the outside tools (tshark, capinfos)
// run on the same file without a page:
//
//   destination, source   "XX-XX-XX-XX-XX-XX" (upper-case hex)
//   etherType, payload    bytes 12-13 and the bytes after them
//   time                  picoseconds from the whole second of the earliest
//                         record (so a 2020 capture fits into 64 bits and its
//                         fractions of a second stay as they were)
//   row                   record index + 1 (report packets only)
//
// Records shorter than 14 bytes are skipped (their index is still counted).
// Header only, so that engine tests, benchmarks and harnesses can use it.

#include "ethernet/report/EthernetPackets.h"

#include <QFile>
#include <QHash>
#include <QString>
#include <QVector>

#include <cstring>
#include <vector>

namespace testenv {

struct PcapRecord {
    qint64 seconds = 0;
    qint64 fraction = 0;     // microseconds, or nanoseconds when nano is set
    QByteArray bytes;        // the captured bytes
    quint32 wireLength = 0;
};

struct PcapFile {
    bool nano = false;
    quint32 linkType = 0;
    std::vector<PcapRecord> records;
};

// False with a reason when the file is not a classic PCAP file; a truncated
// last record ends the list.
inline bool readPcapRecords(const QString &path, PcapFile &out, QString *error = nullptr)
{
    out = PcapFile();
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("cannot open ") + path;
        return false;
    }
    const QByteArray all = f.readAll();
    if (all.size() < 24) {
        if (error)
            *error = QStringLiteral("no PCAP header");
        return false;
    }
    const uchar *p = reinterpret_cast<const uchar *>(all.constData());
    quint32 magic = 0;
    std::memcpy(&magic, p, 4);
    bool swap = false;
    if (magic == 0xA1B2C3D4u || magic == 0xA1B23C4Du) {
        out.nano = magic == 0xA1B23C4Du;
    } else if (magic == 0xD4C3B2A1u || magic == 0x4D3CB2A1u) {
        swap = true;
        out.nano = magic == 0x4D3CB2A1u;
    } else {
        if (error)
            *error = QStringLiteral("not a classic PCAP file");
        return false;
    }
    auto u32 = [&](int o) {
        quint32 v;
        std::memcpy(&v, p + o, 4);
        return swap ? ((v >> 24) | ((v >> 8) & 0xFF00u) | ((v << 8) & 0xFF0000u) | (v << 24)) : v;
    };
    out.linkType = u32(20);
    qint64 o = 24;
    while (o + 16 <= all.size()) {
        PcapRecord r;
        r.seconds = u32(int(o));
        r.fraction = u32(int(o + 4));
        const quint32 incl = u32(int(o + 8));
        r.wireLength = u32(int(o + 12));
        o += 16;
        if (o + qint64(incl) > all.size())
            break;
        r.bytes = QByteArray(all.constData() + o, int(incl));
        o += incl;
        out.records.push_back(std::move(r));
    }
    return true;
}

namespace pcapdetail {

inline QString macText(const uchar *b)
{
    static const char digits[] = "0123456789ABCDEF";
    QString s(17, QLatin1Char('-'));
    for (int i = 0; i < 6; ++i) {
        s[3 * i] = QLatin1Char(digits[b[i] >> 4]);
        s[3 * i + 1] = QLatin1Char(digits[b[i] & 15]);
    }
    return s;
}

// The address texts of a capture repeat: one shared text per address.
struct MacTexts {
    QHash<quint64, QString> texts;
    QString of(const uchar *b)
    {
        quint64 key = 0;
        for (int i = 0; i < 6; ++i)
            key = (key << 8) | b[i];
        auto it = texts.find(key);
        if (it == texts.end())
            it = texts.insert(key, macText(b));
        return it.value();
    }
};

inline qint64 recordPicoseconds(const PcapFile &file, const PcapRecord &r, qint64 baseSeconds)
{
    const qint64 fractionPs = file.nano ? r.fraction * 1000 : r.fraction * 1000000;
    return (r.seconds - baseSeconds) * 1000000000000LL + fractionPs;
}

inline qint64 baseSeconds(const PcapFile &file)
{
    qint64 base = 0;
    bool first = true;
    for (const PcapRecord &r : file.records) {
        if (first || r.seconds < base)
            base = r.seconds;
        first = false;
    }
    return base;
}

template <class Packet, class Fill>
bool readPackets(const QString &path, QVector<Packet> &out, QString *error, Fill fill)
{
    PcapFile file;
    if (!readPcapRecords(path, file, error))
        return false;
    const qint64 base = baseSeconds(file);
    MacTexts macs;
    out.reserve(out.size() + int(file.records.size()));
    for (size_t i = 0; i < file.records.size(); ++i) {
        const PcapRecord &r = file.records[i];
        if (r.bytes.size() < 14)
            continue;
        const uchar *b = reinterpret_cast<const uchar *>(r.bytes.constData());
        Packet pk;
        pk.destination = macs.of(b);
        pk.source = macs.of(b + 6);
        pk.etherType = quint16((b[12] << 8) | b[13]);
        pk.payload = r.bytes.mid(14);
        pk.time = recordPicoseconds(file, r, base);
        fill(pk, int(i));
        out.append(std::move(pk));
    }
    return true;
}

} // namespace pcapdetail

// The report packets of a capture, appended to `out`.
inline bool readPcapReportPackets(const QString &path, QVector<EthernetReportPacket> &out, QString *error = nullptr)
{
    return pcapdetail::readPackets(path, out, error, [](EthernetReportPacket &p, int i) { p.row = i + 1; });
}

// The media packets of a capture, appended to `out`.
inline bool readPcapMediaPackets(const QString &path, QVector<EthernetMediaPacket> &out, QString *error = nullptr)
{
    return pcapdetail::readPackets(path, out, error, [](EthernetMediaPacket &, int) {});
}

// The seconds that the packet times count from (the earliest record's whole second).
inline qint64 pcapBaseSeconds(const QString &path)
{
    PcapFile file;
    return readPcapRecords(path, file) ? pcapdetail::baseSeconds(file) : 0;
}

} // namespace testenv
