// The demonstration MCTP-over-I3C bus as a logic-analyzer waveform: the SDR
// units on SCL/SDA read by an outside decoder. sigrok-cli has no I3C
// decoder; I3C SDR framing (START, repeated START, STOP, eight bits and a
// ninth) is I2C's, so its i2c decoder reads the units, the ninth bit as
// ACK (0) or NACK (1). The MCTP packet rows of the module carry the same
// bytes.

#include "pa/modules/mctp/MctpModule.h"
#include "sim/pa/LaRender.h"
#include "sim/pa/MctpWords.h"
#include "tests/pa/modules/common/I2CFamilyOutside.h"
#include "tests/pa/modules/mctp/MctpTestPage.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace pa::modules::mctp;

namespace {

constexpr uint64_t kSeed = 5;

// What an I2C reader shows for the SDR units of the events: the first unit
// after a START or repeated START as the address, the rest as data, the
// ninth bit as ACK / NACK; nothing of the HDR-DDR part after ENTHDR0.
QStringList expectedFromEvents(const simpa::MctpDemoCycle &c)
{
    QStringList want;
    int unit = 0;
    bool read = false, broadcastWrite = false, hdr = false;
    for (const auto &e : c.events) {
        const uint32_t w = e.second;
        const int data = int((w >> 1) & 0xFF);
        if (w & (1u << 11)) {
            want << QStringLiteral("Start");
            unit = 0;
            hdr = false;
        } else if (w & (1u << 10)) {
            want << QStringLiteral("Start repeat");
            unit = 0;
        } else if (w & (1u << 9)) {
            want << QStringLiteral("Stop");
            hdr = false;
        } else if ((w & (1u << 12)) && !hdr) {
            if (unit == 0) {
                read = data & 1;
                broadcastWrite = data == 0xFC;
                want << (read ? QStringLiteral("Read") : QStringLiteral("Write"))
                     << QString::asprintf("Address %s: %02X", read ? "read" : "write", data >> 1);
            } else {
                want << QString::asprintf("Data %s: %02X", read ? "read" : "write", data);
                hdr = unit == 1 && broadcastWrite && data == 0x20;
            }
            want << ((w & 1) ? QStringLiteral("NACK") : QStringLiteral("ACK"));
            ++unit;
        }
    }
    return want;
}

// The transfers (START or repeated START onward) of sigrok's annotations as
// bus bytes: the address byte with its direction bit, then the data.
std::vector<std::vector<int>> transfersOf(const QStringList &annotations)
{
    std::vector<std::vector<int>> out;
    bool read = false;
    for (const QString &a : annotations) {
        if (a.startsWith(QLatin1String("Start"))) {
            out.emplace_back();
        } else if (!out.empty() && a.startsWith(QLatin1String("Address "))) {
            read = a.startsWith(QLatin1String("Address read"));
            out.back().push_back((a.section(QStringLiteral(": "), 1).toInt(nullptr, 16) << 1) | (read ? 1 : 0));
        } else if (!out.empty() && a.startsWith(QLatin1String("Data "))) {
            out.back().push_back(a.section(QStringLiteral(": "), 1).toInt(nullptr, 16));
        }
    }
    return out;
}

} // namespace

TEST(MctpI3cWaveform, SigrokReadsTheUnitsAndTheRowsCarryTheSameBytes)
{
    if (!QFile::exists(QStringLiteral("/usr/bin/sigrok-cli")))
        GTEST_SKIP() << "sigrok-cli is not installed";
    const simpa::MctpDemoCycle cycle = simpa::MctpI3cCycle(kSeed, 0);
    const std::vector<sim::LayerEvent> levels = simpa::MctpI3cLevels(kSeed, simpa::kMctpFirstCyclePs + 1);
    ASSERT_FALSE(levels.empty());
    simpa::LaTrace trace(2, 3);
    uint64_t last = 0;
    for (const sim::LayerEvent &e : levels) {
        EXPECT_GE(e.timePs, last);   // in time order
        last = e.timePs;
        for (int ch = 0; ch < 2; ++ch)
            if (e.mask & (1u << ch))
                trace.set(e.timePs, ch, (e.value >> ch) & 1);
    }
    QTemporaryDir dir;
    const QString vcd = dir.filePath(QStringLiteral("mctp_i3c.vcd"));
    ASSERT_TRUE(trace.writeVcd(vcd.toStdString(), 5000));   // 5 ns units
    const QStringList got = i2coutside::sigrokI2c(vcd);
    const QStringList want = expectedFromEvents(cycle);
    ASSERT_EQ(got.size(), want.size());
    EXPECT_EQ(got, want);
    // The wrong T bit of the second endpoint's write shows as the NACK of its fourth unit.
    EXPECT_TRUE(got.contains(QStringLiteral("NACK")));

    // The module's MCTP packet rows over the same cycle: each one's bytes are
    // one of the transfers sigrok read, in order.
    mctptest::Page page(MctpOverI3cId);
    for (int a : simpa::kMctpI3cEndpoints)
        page.param()->SetEndpointBit(a, true);
    page.param()->SetEndpointBit(simpa::kMctpBmc.address, true);
    mctptest::Bus bus;
    for (const auto &e : cycle.events)
        bus.words.push_back(e.second);
    page.capture(bus);
    const std::vector<std::vector<int>> read = transfersOf(got);
    size_t next = 0;
    int packets = 0;
    for (qint64 r = 0; r < page.rows(); ++r) {
        if (page.text(r, MctpPacketField::HeaderVer).isEmpty())
            continue;   // not an MCTP packet
        const QByteArray raw = page.raw(r);
        std::vector<int> bytes;
        for (int k = 0; k < quint8(raw[1]); ++k)
            bytes.push_back(quint8(raw[11 + k]));
        while (next < read.size() && read[next] != bytes)
            ++next;
        ASSERT_LT(next, read.size()) << "row " << r << " not on the waveform";
        ++next;
        ++packets;
    }
    int scripted = 0;
    for (const simpa::MctpDemoTransfer &t : cycle.transfers)
        scripted += t.mctp ? 1 : 0;
    EXPECT_EQ(packets, scripted);
}
