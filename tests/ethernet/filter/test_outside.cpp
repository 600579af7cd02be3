// The dissector and the display filter on the fixture captures
// (tests/ethernet/fixtures, written by make_fixtures.py), checked against
// outside tools: tshark's field values and frame lists, ffprobe's picture
// sizes. Also: the lean dissection of the filter gives the filter the same
// values as the full dissection on every fixture frame.
//
// Known differences with tshark, left out of the expression table:
//   data           tshark's "data" is the bytes no dissector took, ours every
//                  byte after the type field
//   0x88A8 tags    tshark decodes both tags of a Q-in-Q frame, ours one
//   ICMP errors    tshark decodes the quoted header (ip.src, udp ... match it)
//   IP after SNAP  tshark decodes it; ours stops at the SNAP header
//   ipv6.nxt       tshark also reads the next-header field of every extension header
//   llc.pid        tshark names the PID of OUI 0 "llc.type"
//   SOME/IP        ours is tried on any port, tshark's on 30490 only (-d udp.port==30490)

#include "ethernet/dissect/EthPacketDissector.h"
#include "ethernet/dissect/EthTexts.h"
#include "ethernet/dissect/H264Sps.h"
#include "ethernet/filter/DisplayFilter.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <map>

namespace {

struct Frame {
    QString destination;
    QString source;
    quint64 dstMac = 0;
    quint64 srcMac = 0;
    quint16 type = 0;
    QByteArray payload;
};

QString fixturePath(const char *name)
{
    return QDir(QStringLiteral(PC_TEST_SOURCE_DIR "/tests/ethernet/fixtures")).filePath(QString::fromLatin1(name));
}

std::vector<Frame> readPcap(const QString &path)
{
    std::vector<Frame> frames;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return frames;
    const QByteArray all = f.readAll();
    const uchar *p = reinterpret_cast<const uchar *>(all.constData());
    if (all.size() < 24)
        return frames;
    quint32 magic;
    std::memcpy(&magic, p, 4);
    if (magic != 0xA1B2C3D4u)
        return frames;
    int o = 24;
    while (o + 16 <= all.size()) {
        quint32 incl;
        std::memcpy(&incl, p + o + 8, 4);
        o += 16;
        if (o + int(incl) > all.size())
            break;
        const uchar *b = p + o;
        if (incl >= 14) {
            Frame fr;
            fr.destination = macAddressText(b);
            fr.source = macAddressText(b + 6);
            for (int i = 0; i < 6; ++i) {
                fr.dstMac = (fr.dstMac << 8) | b[i];
                fr.srcMac = (fr.srcMac << 8) | b[6 + i];
            }
            fr.type = quint16((b[12] << 8) | b[13]);
            fr.payload = QByteArray(reinterpret_cast<const char *>(b + 14), int(incl) - 14);
            frames.push_back(fr);
        }
        o += int(incl);
    }
    return frames;
}

DisplayFilterPacket packetOf(const Frame &f)
{
    DisplayFilterPacket p;
    p.dstMac = f.dstMac;
    p.srcMac = f.srcMac;
    p.typeOrLength = f.type;
    p.payload = f.payload;
    return p;
}

bool haveTool(const char *name)
{
    return !QStandardPaths::findExecutable(QString::fromLatin1(name)).isEmpty();
}

QString run(const QString &program, const QStringList &args)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(120000))
        return QString();
    return QString::fromUtf8(p.readAllStandardOutput());
}

const QStringList kTsharkOptions = {QStringLiteral("-n"), QStringLiteral("-o"), QStringLiteral("ip.defragment:FALSE"),
                                    QStringLiteral("-o"), QStringLiteral("tcp.desegment_tcp_streams:FALSE"),
                                    QStringLiteral("-o"), QStringLiteral("someip.reassemble_tp:FALSE"),
                                    QStringLiteral("-d"), QStringLiteral("udp.port==30490,someip")};

TEST(EthFixtures, CapturesAreThere)
{
    EXPECT_GT(readPcap(fixturePath("mixed.pcap")).size(), 80u);
    EXPECT_GT(readPcap(fixturePath("edge.pcap")).size(), 10u);
}

TEST(EthFixtures, LeanDissectionGivesTheFilterTheSameValues)
{
    EthPacketDissector full;
    EthPacketDissector lean;
    lean.setLean(true);
    int frames = 0, withSomeIp = 0, withRcp = 0;
    for (const char *name : {"mixed.pcap", "edge.pcap"}) {
        const std::vector<Frame> list = readPcap(fixturePath(name));
        for (size_t i = 0; i < list.size(); ++i) {
            const DisplayFilterPacket p = packetOf(list[i]);
            DisplayFilterValues a, b;
            DisplayFilter::extractFields(p, a, full);
            DisplayFilter::extractFields(p, b, lean);
            EXPECT_TRUE(a == b) << name << " frame " << i + 1;
            // Cut frames too: every shorter payload.
            DisplayFilterPacket cut = p;
            for (int n = 0; n < p.payload.size(); n += 7) {
                cut.payload = p.payload.left(n);
                DisplayFilter::extractFields(cut, a, full);
                DisplayFilter::extractFields(cut, b, lean);
                EXPECT_TRUE(a == b) << name << " frame " << i + 1 << " cut to " << n;
            }
            ++frames;
            withSomeIp += a.someIpMessages.isEmpty() ? 0 : 1;
            withRcp += a.rcpMessageList.isEmpty() ? 0 : 1;
        }
    }
    EXPECT_GT(frames, 90);
    EXPECT_GT(withSomeIp, 0);
    EXPECT_GT(withRcp, 0);
}

// Our values of one tshark field for a dissected frame, comma-joined as tshark writes them.
QString ourField(const QString &field, const EthPacketDissector &d)
{
    QStringList v;
    auto rowsOf = [&d](const char *title, const char *row, std::function<QString(const QString &)> fn) {
        QStringList out;
        for (const EthDetailSection &s : d.sections)
            if (s.title.startsWith(QLatin1String(title)))
                for (const EthDetailRow &r : s.rows)
                    if (r.field.startsWith(QLatin1String(row)))
                        out << fn(r.value);
        return out;
    };
    if (field == QLatin1String("vlan.id")) {
        if (d.hasVlan)
            v << QString::number(d.vlan.vid);
    } else if (field == QLatin1String("llc.pid")) {
        if (d.hasLlc && d.llc.hasSnap && d.llc.snapOui != 0)
            v << hexValueText(d.llc.snapPid, 4).toLower();
    } else if (field == QLatin1String("ip.frag_offset")) {
        if (d.hasIpv4)
            v << QString::number(d.ipv4.fragmentOffset);
    } else if (field == QLatin1String("ipv6.src")) {
        if (d.hasIpv6)
            v << d.ipv6.sourceText;
    } else if (field == QLatin1String("tcp.seq_raw")) {
        if (d.hasTcp)
            v << QString::number(d.tcp.sequence);
    } else if (field == QLatin1String("doip.type")) {
        if (d.hasDoip)
            v << hexValueText(d.doip.payloadType, 4).toLower();
    } else if (field == QLatin1String("someipsd.entry.type")) {
        QList<SomeIpMessage> all;
        if (d.hasSomeIp)
            all << d.someIp << d.moreSomeIp;
        for (const SomeIpMessage &m : all)
            for (const SomeIpSdEntry &e : m.sdEntries)
                v << hexValueText(e.type, 2).toLower();
    } else if (field == QLatin1String("ieee1722.subtype")) {
        if (d.hasAvtp)
            v << hexValueText(d.avtp.subtype, 2).toLower();
    } else if (field == QLatin1String("cvf.marker_bit")) {
        if (d.hasCvf)
            v << QString::number(d.cvf.marker);
    } else if (field == QLatin1String("dns.qry.name")) {
        v = rowsOf("DNS", "Query", [](const QString &s) { return s.section(QLatin1Char(','), 0, 0); });
    } else if (field == QLatin1String("dhcp.option.dhcp")) {
        v = rowsOf("DHCP", "DHCP Message Type", [](const QString &s) { return s.section(QLatin1Char(' '), 0, 0); });
    } else if (field == QLatin1String("sip.Method")) {
        v = rowsOf("SIP", "Request", [](const QString &s) { return s; });
        v.removeAll(QString());
        if (!v.isEmpty())
            v = QStringList{v.first()};
    } else if (field == QLatin1String("ecat.cmd")) {
        v = rowsOf("EtherCAT", "Datagram", [](const QString &s) {
            const int open = s.indexOf(QLatin1Char('('));
            return hexValueText(s.mid(open + 1, s.indexOf(QLatin1Char(')')) - open - 1).toUInt(), 2).toLower();
        });
    }
    return v.join(QLatin1Char(','));
}

TEST(EthFixtures, FieldValuesEqualTshark)
{
    if (!haveTool("tshark"))
        GTEST_SKIP() << "tshark is not installed";
    const QStringList fields = {
        QStringLiteral("vlan.id"),       QStringLiteral("llc.pid"),          QStringLiteral("ip.frag_offset"),
        QStringLiteral("ipv6.src"),      QStringLiteral("tcp.seq_raw"),      QStringLiteral("doip.type"),
        QStringLiteral("someipsd.entry.type"), QStringLiteral("ieee1722.subtype"), QStringLiteral("cvf.marker_bit"),
        QStringLiteral("dns.qry.name"),  QStringLiteral("dhcp.option.dhcp"), QStringLiteral("sip.Method"),
        QStringLiteral("ecat.cmd")};
    QStringList args = QStringList{QStringLiteral("-r"), fixturePath("mixed.pcap")} + kTsharkOptions
                       + QStringList{QStringLiteral("-T"), QStringLiteral("fields"), QStringLiteral("-E"),
                                     QStringLiteral("occurrence=a"), QStringLiteral("-E"), QStringLiteral("aggregator=,")};
    for (const QString &f : fields)
        args << QStringLiteral("-e") << f;
    const QStringList lines = run(QStringLiteral("tshark"), args).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    const std::vector<Frame> frames = readPcap(fixturePath("mixed.pcap"));
    ASSERT_EQ(size_t(lines.size()), frames.size());
    EthPacketDissector d;
    std::map<QString, int> compared;
    for (size_t i = 0; i < frames.size(); ++i) {
        d.dissect(frames[i].destination, frames[i].source, frames[i].type, frames[i].payload);
        const QStringList theirs = lines[int(i)].split(QLatin1Char('\t'));
        for (int k = 0; k < fields.size(); ++k) {
            const QString expected = k < theirs.size() ? theirs[k] : QString();
            const QString ours = ourField(fields[k], d);
            EXPECT_EQ(ours, expected) << "frame " << i + 1 << " field " << fields[k].toStdString();
            if (!expected.isEmpty())
                ++compared[fields[k]];
        }
    }
    for (const QString &f : fields)
        EXPECT_GT(compared[f], 0) << "the fixture has no frame with " << f.toStdString();
}

TEST(EthFixtures, FilterFramesEqualTshark)
{
    if (!haveTool("tshark"))
        GTEST_SKIP() << "tshark is not installed";
    const char *const expressions[] = {
        "ip.addr == 192.168.0.0/16 and not arp",
        "udp.port == 30490 && someip.serviceid in {0x1234, 0x5678}",
        "eth.src == 02:00:ac:5e:00:03",
        "eth.addr == 00:1b:21:0a:4c:5d",
        "eth.dst == ff:ff:ff:ff:ff:ff",
        "eth.type == 0x88a4",
        "eth.type == 0x22f0 and not eth.dst == 91:e0:f0:01:00:00",
        "eth.type == 0x0800",
        "eth.len",
        "llc.dsap == 0x42",
        "llc.ssap == 0xf1",
        "vlan.id == 100",
        "vlan.priority == 5 or vlan.id == 200",
        "vlan.etype == 0x0806",
        "arp",
        "arp.opcode == 2",
        "ip.ttl == 1",
        "ip.proto == 1",
        "ip.dst == 224.0.0.0/4",
        "ip.src == 10.0.0.0/8 && udp",
        "icmp.type == 8",
        "icmp",
        "tcp.srcport == 80",
        "tcp.port in {80, 443}",
        "tcp.flags == 0x012",
        "tcp.len > 0",
        "tcp.dstport >= 13400",
        "udp.srcport == 53",
        "udp.port == 67 || udp.port == 68",
        "udp.length > 100",
        "someip.methodid == 0x8001",
        "someip.sessionid == 2",
        "someip.returncode == 2",
        "someip.messagetype == 0x80",
        "someipsd",
        "doip",
        "doip.type == 0x8001",
        "ipv6.src == 2001:db8::/32",
        "ipv6.dst == ff02::/16",
        "ipv6.addr == fe80::2",
        "ipv6.hlim == 255",
        "icmpv6.type == 136",
        "icmpv6",
        "ip.ttl < 2 or ipv6.hlim == 255",
        "not ip and not ipv6",
        "!(tcp.port == 80) and tcp",
    };
    const std::vector<Frame> frames = readPcap(fixturePath("mixed.pcap"));
    ASSERT_FALSE(frames.empty());
    for (const char *e : expressions) {
        const QString expression = QString::fromLatin1(e);
        const QStringList args = QStringList{QStringLiteral("-r"), fixturePath("mixed.pcap")} + kTsharkOptions
                                 + QStringList{QStringLiteral("-Y"), expression, QStringLiteral("-T"), QStringLiteral("fields"),
                                               QStringLiteral("-e"), QStringLiteral("frame.number")};
        const QString theirs = run(QStringLiteral("tshark"), args).split(QLatin1Char('\n'), Qt::SkipEmptyParts).join(QLatin1Char(' '));
        DisplayFilter filter;
        QString error;
        ASSERT_TRUE(filter.compile(expression, error)) << e << ": " << error.toStdString();
        QStringList ours;
        for (size_t i = 0; i < frames.size(); ++i)
            if (filter.matches(packetOf(frames[i])))
                ours << QString::number(i + 1);
        EXPECT_EQ(ours.join(QLatin1Char(' ')).toStdString(), theirs.toStdString()) << e;
        EXPECT_FALSE(theirs.isEmpty()) << "no fixture frame matches " << e;
    }
}

TEST(EthFixtures, SpsPictureSizeEqualsFfprobe)
{
    if (!haveTool("ffprobe"))
        GTEST_SKIP() << "ffprobe is not installed";
    int checked = 0;
    const QStringList files = QDir(fixturePath("")).entryList({QStringLiteral("sps_*.h264")}, QDir::Files);
    for (const QString &name : files) {
        QFile f(fixturePath(name.toLatin1().constData()));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray stream = f.readAll();
        // The first SPS NAL unit of the Annex B stream.
        QByteArray sps;
        for (int i = 0; i + 3 < stream.size(); ++i) {
            if (stream[i] == 0 && stream[i + 1] == 0 && stream[i + 2] == 1 && (stream[i + 3] & 0x1F) == 7) {
                int end = stream.indexOf(QByteArray("\x00\x00\x01", 3), i + 3);
                sps = stream.mid(i + 3, end < 0 ? -1 : end - i - 3);
                while (sps.endsWith('\0'))
                    sps.chop(1);
                break;
            }
        }
        ASSERT_FALSE(sps.isEmpty()) << name.toStdString();
        const QString probe = run(QStringLiteral("ffprobe"), {QStringLiteral("-v"), QStringLiteral("error"),
                                                             QStringLiteral("-show_entries"), QStringLiteral("stream=width,height"),
                                                             QStringLiteral("-of"), QStringLiteral("csv=p=0"), f.fileName()})
                                  .trimmed();
        int w = 0, h = 0;
        ASSERT_TRUE(h264SpsPictureSize(sps, w, h)) << name.toStdString();
        EXPECT_EQ(QStringLiteral("%1,%2").arg(w).arg(h), probe) << name.toStdString();
        ++checked;
    }
    EXPECT_GE(checked, 5);
}

} // namespace
