// The demonstration USB PD line checked by outside tools: its packets
// rendered as BMC levels on CC1, written as VCD and decoded by sigrok-cli's
// usb_power_delivery decoder, give the header, objects and CRC of the
// module's Sequence texts; the line's CRC-32 agrees with python3-crcmod.

#include "tests/pa/modules/usbpd/UsbPdTestPage.h"

#include "pa/modules/usbpd/UsbPdModule.h"
#include "sim/pa/LaRender.h"
#include "sim/pa/UsbPdWords.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QProcess>
#include <QRegularExpression>

#include <set>

using namespace pa::modules::usbpd;
using usbpdtest::Page;

namespace {

// Runs the decoder on the VCD file with its channel ch0 as CC1 and returns the annotations in
// output order, each cut after the first ": " so that only its text is left. A run that fails
// records a test failure and gives an empty list, which the caller's packet count then catches.
QStringList sigrok(const QString &vcd)
{
    QProcess p;
    p.start(QStringLiteral("/usr/bin/sigrok-cli"),
            {QStringLiteral("-I"), QStringLiteral("vcd"), QStringLiteral("-i"), vcd, QStringLiteral("-P"),
             QStringLiteral("usb_power_delivery:cc1=ch0"), QStringLiteral("-A"),
             QStringLiteral("usb_power_delivery=sop:header:data:crc:eop:payload")});
    // waitForFinished is also false when the program could not be started, so a machine without
    // sigrok-cli fails here instead of skipping the test.
    if (!p.waitForFinished(120000) || p.exitCode() != 0) {
        ADD_FAILURE() << "sigrok-cli: " << p.readAllStandardError().toStdString();
        return {};
    }
    QStringList out;
    for (const QString &line : QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        out << line.section(QStringLiteral(": "), 1).trimmed();
    return out;
}

TEST(UsbPdOutside, SigrokReadsTheLinesPacketsAsTheModuleDoes)
{
    testenv::ScopedTestFolder folder;
    const auto timed = simpa::UsbPdScriptUntil(3, 400000000000ull);
    ASSERT_FALSE(timed.empty());
    // The packets with a whole header, objects and CRC (not the resets, the cut one).
    std::vector<simpa::UsbPdPacket> packets;
    simpa::LaTrace trace(1);
    uint64_t t = 1000000;
    for (const auto &tp : timed) {
        const simpa::UsbPdPacket &p = tp.packet;
        // Extended packets are left out as well, because the joining below knows only the header,
        // object, CRC and EOP texts. The page gets this same filtered list, so index k means the
        // same packet on both sides.
        if (p.sop >= 5 || p.cutShort || p.hasExtHeader || p.crcError)
            continue;
        packets.push_back(p);
        t = simpa::RenderUsbPdBmc(trace, 0, t, p) + 200000000;   // 200 us apart
    }
    // Idle line after the last packet, so that the decoder sees its end.
    trace.set(t + 1000000000ull, 0, true);
    // Times are in picoseconds: the level rises 1 ms after t and falls 10000 ps later, which is
    // one sample of the VCD written below.
    trace.set(t + 1000010000ull, 0, false);
    const QString vcd = QDir::temp().filePath(QStringLiteral("usbpd-bmc.vcd"));
    ASSERT_TRUE(trace.writeVcd(vcd.toStdString(), 10000));   // 10 ns samples
    const QStringList lines = sigrok(vcd);
    // The packet parts joined as the module writes them: "SOP H:1161 D[0]:0001912C CRC:20C4306E EOP".
    QStringList texts;
    // Takes "[0]0001912C" apart into index and value, which become " D[0]:0001912C". The anchors
    // and the eight digits keep out payload texts such as "[Fixed] 5V 3A".
    const QRegularExpression object(QStringLiteral("^\\[(\\d)\\]([0-9a-fA-F]{8})$"));
    for (const QString &l : lines) {
        if (l.startsWith(QLatin1String("SOP")))
            texts << l;
        else if (texts.isEmpty())
            continue;
        else if (l.startsWith(QLatin1String("H:")) || l.startsWith(QLatin1String("CRC:")) || l == QLatin1String("EOP"))
            texts.last() += QLatin1Char(' ') + l;
        else if (const auto m = object.match(l); m.hasMatch())
            texts.last() += QStringLiteral(" D[%1]:%2").arg(m.captured(1), m.captured(2));
    }
    // The counts must agree before the loop below indexes texts by packet number.
    ASSERT_EQ(texts.size(), int(packets.size())) << texts.join(QLatin1Char(10)).toStdString();

    Page page;
    page.capture(packets);
    // Each packet's Sequence with its continuation rows joined.
    qint64 r = 0;
    for (size_t k = 0; k < packets.size(); ++k) {
        // A packet without objects still has one row, while one with three objects takes rows r to
        // r + 2 and moves r on by 3.
        const int n = std::max<int>(1, int(packets[k].objects.size()));
        QString want = page.text(r, UsbPdCell::Sequence);
        for (int i = 1; i < n; ++i)
            want += QLatin1Char(' ') + page.text(r + i, UsbPdCell::Sequence).trimmed();
        r += n;
        // Spacing and the case of hex digits are evened out, so only the contents are compared.
        EXPECT_EQ(texts[int(k)].toUpper(), want.simplified().toUpper()) << k;
    }
    // With all packets consumed, r has to be at the end, otherwise the page holds rows that belong
    // to no packet.
    EXPECT_EQ(r, page.rows());
    EXPECT_TRUE(texts.contains(QStringLiteral("SOP H:1161 D[0]:0001912C CRC:20C4306E EOP"), Qt::CaseInsensitive))
        << texts.join('\n').toStdString();
    // The object 0001912C reads this way: its low ten bits are 300 steps of 10 mA, the next ten
    // are 100 steps of 50 mV.
    EXPECT_TRUE(lines.join('\n').contains("[Fixed] 5V 3A"));
}

// The payloads go as hex arguments to a single Python run, which prints one CRC for each in the
// same order, so results and own values pair up by index.
TEST(UsbPdOutside, LineCrcAgreesWithCrcmod)
{
    std::vector<QByteArray> payloads;
    std::vector<uint32_t> ours;
    for (const auto &tp : simpa::UsbPdScriptUntil(5, 400000000000ull)) {
        const simpa::UsbPdPacket &p = tp.packet;
        if (p.sop >= 5 || p.crcError || p.cutShort)
            continue;
        // Bytes are put in line order, low byte first: header 0x1161 gives 61 11, and object
        // 0x0001912C gives 2C 91 01 00. An extended packet has its second header and data bytes in
        // place of objects.
        QByteArray b;
        b.append(char(p.header & 0xFF));
        b.append(char(p.header >> 8));
        if (p.hasExtHeader) {
            b.append(char(p.extHeader & 0xFF));
            b.append(char(p.extHeader >> 8));
            for (uint8_t v : p.extData)
                b.append(char(v));
        } else {
            for (uint32_t o : p.objects)
                for (int k = 0; k < 4; ++k)
                    b.append(char(o >> (8 * k)));
        }
        payloads.push_back(b);
        ours.push_back(simpa::UsbPdPacketCrc(p));
    }
    // The script prints the CRCs in decimal, which is what toUInt reads by default. If crcmod
    // cannot be imported, Python exits with an error and the test fails.
    QStringList args{QStringLiteral("-c"),
                     QStringLiteral("import sys, crcmod.predefined\n"
                                    "f = crcmod.predefined.mkCrcFun('crc-32')\n"
                                    "for h in sys.argv[1:]: print(f(bytes.fromhex(h)))\n")};
    for (const QByteArray &m : payloads)
        args << QString::fromLatin1(m.toHex());
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"), args);
    ASSERT_TRUE(p.waitForFinished(60000) && p.exitCode() == 0) << p.readAllStandardError().toStdString();
    const QStringList lines = QString::fromLatin1(p.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), int(ours.size()));
    for (size_t i = 0; i < ours.size(); ++i)
        EXPECT_EQ(lines[int(i)].toUInt(), ours[i]) << i;
    // A fixed value that does not depend on Python. The length is passed as 6 because the last
    // byte is zero and would end the literal early if it were taken as a C string.
    EXPECT_EQ(simpa::UsbPdCrc32(reinterpret_cast<const uint8_t *>("\x61\x11\x2C\x91\x01\x00"), 6), 0x20C4306Eu);
}

} // namespace
