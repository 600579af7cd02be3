// The demonstration USB 1.1 traffic checked from outside: the packets the
// word source streams are rendered on D+ and D- (NRZI, bit stuffing, EOP),
// written as VCD and decoded by sigrok-cli's usb_signalling, usb_packet and
// usb_request decoders; their PIDs, addresses, endpoints, frame numbers, CRC
// fields and setup requests must equal the module's rows of the word stream.
// The generator's CRC5 and CRC16 are checked with python3-crccheck and
// python3-crcmod.

#include "pa/framework/PAReportRecord.h"
#include "pa/framework/ProtocolRegistry.h"
#include "pa/modules/common/ModuleContext.h"
#include "pa/modules/usb11/USB11Module.h"
#include "sim/pa/LaRender.h"
#include "sim/pa/Usb11Traffic.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QProcess>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <vector>

using namespace pa::modules::usb11;

namespace {

constexpr uint64_t kMsPs = 1000000000ull;

QStringList run(const QString &program, const QStringList &args, int timeoutMs = 180000)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(timeoutMs) || p.exitCode() != 0) {
        ADD_FAILURE() << program.toStdString() << ": " << p.readAllStandardError().toStdString();
        return {};
    }
    return QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

std::vector<uint32_t> wordsOf(sim::PaWordSource &source, uint64_t untilPs)
{
    std::vector<uint32_t> w;
    source.produce(untilPs, w);
    return w;
}

struct Rows : ModuleContext<> {
    explicit Rows(const std::vector<uint32_t> &words, bool fullSpeed) : ModuleContext(USB11ProtocolId)
    {
        auto *p = static_cast<cUSB11Param *>(ctx.param);
        p->SetField(USB11ParamField::Speed, fullSpeed ? 1 : 0);
        p->SetSampleRate(fullSpeed ? 200000000 : 100000000);
        capture(words);
    }
};

sim::PaStreamConfig config(bool fullSpeed, uint64_t seed)
{
    sim::PaStreamConfig c;
    c.seed = seed;
    c.sampleRate = fullSpeed ? 200000000 : 100000000;
    c.param.assign(516, 0);
    c.param[0] = 1;   // D+ on channel 0
    c.param[2] = 2;   // D- on channel 1
    c.param[111] = fullSpeed ? 3 : 1;
    return c;
}

quint8 reverse5(int v) { return Usb11Reverse5(quint8(v)); }

// The module's rows, one text per packet: PID, address and endpoint, frame
// number, CRC field, data bytes; rows with an error text are marked.
QStringList moduleView(const Rows &r)
{
    static const char *const names[11] = {"SOF", "IN", "OUT", "SETUP", "DATA0", "DATA1",
                                          "ACK", "NAK", "STALL", "PRE", "UNKNOWN"};
    QStringList out;
    for (qint64 i = 0; i < r.store.Count(); ++i) {
        const USB11RowView v = USB11ReadRow(*r.store.At(quint64(i)));
        QString t = QLatin1String(names[qBound(0, v.pid, 10)]);
        if (v.address >= 0)
            t += QStringLiteral(" addr %1 ep %2").arg(v.address).arg(v.endpoint);
        const QString info = v.information;
        if (info.startsWith(QStringLiteral("Frame No.:")))
            t += QStringLiteral(" frame ") + info.section(QLatin1Char(':'), 1).section(QLatin1Char(';'), 0, 0);
        if (info.contains(QStringLiteral("CRC5:")))
            t += QStringLiteral(" crc5 ") + info.section(QStringLiteral("CRC5:"), 1);
        if (v.pid == 4 || v.pid == 5) {
            t += QStringLiteral(" data [") +
                 (v.data.size() > 6 ? QLatin1Char(' ') + QString::fromLatin1(v.data.mid(6).toHex(' ').toUpper()) : QString()) +
                 QStringLiteral(" ]");
            t += QStringLiteral(" crc16 ") + info.section(QStringLiteral("CRC16:"), 1);
        }
        if (!v.error.isEmpty())
            t += QStringLiteral(" error ") + v.error;
        out << t;
    }
    return out;
}

// sigrok's usb_packet fields, one text per packet in the module's form (its
// CRC fields shown as the module shows them: CRC5 bit-reversed, CRC16 with
// each byte reversed in the order sent); a CRC16 error is marked.
QStringList sigrokView(const QStringList &annotations, QStringList *requests)
{
    QStringList out;
    QString pid, rest, data;
    bool hasData = false, crcError = false;
    auto flush = [&] {
        if (pid.isEmpty())
            return;
        QString t = pid + rest;
        if (hasData)
            t = pid + QStringLiteral(" data [") + data + QStringLiteral(" ]") + rest;
        if (crcError)
            t += QStringLiteral(" crc16 error");
        out << t;
        pid.clear();
        rest.clear();
        data.clear();
        hasData = crcError = false;
    };
    int address = -1;
    for (const QString &line : annotations) {
        if (line.startsWith(QStringLiteral("usb_request-1: ")) && requests) {
            const QString r = line.section(QStringLiteral(": "), 1);
            if (r.startsWith(QStringLiteral("SETUP")))
                *requests << r.section(QLatin1Char('['), 1, 1).section(QLatin1Char(']'), 0, 0).trimmed();
            continue;
        }
        if (!line.startsWith(QStringLiteral("usb_packet-1: ")))
            continue;
        const QString a = line.section(QStringLiteral(": "), 1);
        const QString value = a.section(QStringLiteral(": "), 1);
        if (a.startsWith(QStringLiteral("PID: "))) {
            flush();
            pid = value;
            hasData = pid.startsWith(QStringLiteral("DATA"));
        } else if (a.startsWith(QStringLiteral("Frame: "))) {
            rest += QStringLiteral(" frame ") + value;
        } else if (a.startsWith(QStringLiteral("Address: "))) {
            address = value.toInt();
        } else if (a.startsWith(QStringLiteral("Endpoint: "))) {
            rest += QStringLiteral(" addr %1 ep %2").arg(address).arg(value.toInt());
        } else if (a.startsWith(QStringLiteral("CRC5: "))) {
            rest += QString::asprintf(" crc5 %02X", reverse5(value.toInt(nullptr, 16)));
        } else if (a.startsWith(QStringLiteral("Databyte: "))) {
            data += QLatin1Char(' ') + value.toUpper();
        } else if (a.startsWith(QStringLiteral("CRC16"))) {
            const int v = value.toInt(nullptr, 16);
            rest += QString::asprintf(" crc16 %02X%02X", Usb11Reverse8(quint8(v)), Usb11Reverse8(quint8(v >> 8)));
            crcError = a.contains(QStringLiteral("ERROR"));
        }
    }
    flush();
    return out;
}

} // namespace

class USB11Outside : public ::testing::TestWithParam<bool> {
protected:
    QString path(const char *name) const { return QDir(folder.path()).filePath(QLatin1String(name)); }
    testenv::ScopedTestFolder folder;
};

TEST_P(USB11Outside, SigrokReadsTheRowsPackets)
{
    const bool fullSpeed = GetParam();
    const uint64_t until = 40 * kMsPs;
    auto source = simpa::makeUsb11WordSource(config(fullSpeed, 3));
    const Rows rows(wordsOf(*source, until), fullSpeed);

    simpa::LaTrace trace(2, 1u << (fullSpeed ? 0 : 1));
    std::vector<simpa::Usb11Packet> packets = simpa::Usb11Packets(0, until, fullSpeed, 3);
    for (const simpa::Usb11Packet &p : packets)
        simpa::RenderUsb11Packet(trace, 0, 1, p, fullSpeed);
    const QString vcd = path("usb.vcd");
    ASSERT_TRUE(trace.writeVcd(vcd.toStdString(), fullSpeed ? 5000 : 10000));
    const QString speed = QLatin1String(fullSpeed ? "full-speed" : "low-speed");
    const QStringList ann = run(QStringLiteral("/usr/bin/sigrok-cli"),
                                {QStringLiteral("-I"), QStringLiteral("vcd"), QStringLiteral("-i"), vcd, QStringLiteral("-P"),
                                 QStringLiteral("usb_signalling:dp=ch0:dm=ch1:signalling=") + speed +
                                     QStringLiteral(",usb_packet,usb_request")});
    QStringList requests;
    const QStringList theirs = sigrokView(ann, &requests);
    const QStringList mine = moduleView(rows);
    ASSERT_EQ(mine.size(), theirs.size()) << mine.join('\n').toStdString() << "\n--\n" << theirs.join('\n').toStdString();
    int errors = 0;
    for (int i = 0; i < mine.size(); ++i) {
        if (!mine[i].contains(QStringLiteral(" error "))) {
            EXPECT_EQ(mine[i], theirs[i]) << i;
            continue;
        }
        // The faults the generator puts on the wire, seen by both sides.
        ++errors;
        if (mine[i].endsWith(QStringLiteral("error PID")))
            EXPECT_EQ(theirs[i], QStringLiteral("UNKNOWN")) << i;
        else
            EXPECT_TRUE(theirs[i].endsWith(QStringLiteral("crc16 error"))) << i << " " << theirs[i].toStdString();
    }
    EXPECT_EQ(errors, 3);
    EXPECT_TRUE(mine.contains(QStringLiteral("SETUP addr 0 ep 0 crc5 08")));
    // The setup requests: the data of each SETUP's DATA0, in order.
    QStringList setups;
    for (int i = 0; i + 1 < mine.size(); ++i)
        if (mine[i].startsWith(QStringLiteral("SETUP")))
            setups << mine[i + 1].section(QLatin1Char('['), 1, 1).section(QLatin1Char(']'), 0, 0).trimmed();
    // The last one (GET_DESCRIPTOR string) the device answers with STALL:
    // sigrok reports no completed request for it.
    ASSERT_EQ(setups.size(), 5);
    EXPECT_EQ(requests.join('|').toStdString(), setups.mid(0, 4).join('|').toStdString());
}

// The generator's CRCs against python3-crccheck (CRC5: every token and SOF
// leaves the residue 01100b, bit-reversed 06h, that the standard names) and
// python3-crcmod (its "crc-16-usb" of the payload equals the two bytes sent,
// low byte first).
TEST(USB11Generator, CrcsAgreeWithOutsideLibraries)
{
    QStringList tokens, data;
    int corrupt = 0;
    for (const simpa::Usb11Packet &p : simpa::Usb11Packets(0, 40 * kMsPs, true, 3)) {
        const QString hex = QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(p.bytes.data()), int(p.bytes.size())).toHex());
        const quint8 pid = p.bytes[0];
        if (pid == 0xA5 || pid == 0x69 || pid == 0xE1 || pid == 0x2D || pid == 0x6D)
            tokens << hex.mid(2);
        else if (pid == 0xC3 || pid == 0x4B) {
            data << hex.mid(2);
            corrupt += p.error == 3 ? 1 : 0;
        }
    }
    ASSERT_GT(tokens.size(), 40);
    ASSERT_GT(data.size(), 15);
    const QStringList crc5 = run(QStringLiteral("/usr/bin/python3"),
                                 QStringList{QStringLiteral("-c"),
                                             QStringLiteral("import sys\nfrom crccheck.crc import Crc\n"
                                                            "c = Crc(5, 0x05, 0x1F, True, True, 0)\n"
                                                            "for h in sys.argv[1:]: print(c.calc(bytes.fromhex(h)))\n")} +
                                     tokens);
    ASSERT_EQ(crc5.size(), tokens.size());
    for (int i = 0; i < crc5.size(); ++i)
        EXPECT_EQ(crc5[i], QStringLiteral("6")) << tokens[i].toStdString();
    const QStringList crc16 =
        run(QStringLiteral("/usr/bin/python3"),
            QStringList{QStringLiteral("-c"),
                        QStringLiteral("import sys, crcmod.predefined\nf = crcmod.predefined.mkCrcFun('crc-16-usb')\n"
                                       "for h in sys.argv[1:]:\n b = bytes.fromhex(h)\n"
                                       " print(int(f(b[:-2]) == (b[-2] | b[-1] << 8)))\n")} +
                data);
    ASSERT_EQ(crc16.size(), data.size());
    EXPECT_EQ(crc16.count(QStringLiteral("0")), corrupt);
    EXPECT_EQ(corrupt, 1);
}

INSTANTIATE_TEST_SUITE_P(Speeds, USB11Outside, ::testing::Values(true, false));
