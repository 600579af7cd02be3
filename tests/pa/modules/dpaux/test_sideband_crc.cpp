// The MST sideband checks of the DP AUX module and of the demonstration
// sink against crcmod (sideband_crc_reference.py): the header CRC-4 and the
// body CRC-8 of the headers and bodies the sink sends and of hand-made ones.

#include "pa/modules/dpaux/DPAUXModule.h"
#include "sim/pa/DpAuxWords.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>

#include <gtest/gtest.h>

#include <vector>

using namespace pa::modules::dpaux;

namespace {

struct Case {
    bool header;
    std::vector<uint8_t> bytes;
};

std::vector<int> reference(const std::vector<Case> &cases)
{
    QByteArray input;
    for (const Case &c : cases)
        input += QByteArray(c.header ? "h " : "b ") +
                 QByteArray(reinterpret_cast<const char *>(c.bytes.data()), int(c.bytes.size())).toHex() + '\n';
    // The script lies beside this file; a relative __FILE__ is relative to the build folder.
    const QFileInfo source(QDir(QCoreApplication::applicationDirPath() + QStringLiteral("/..")), QStringLiteral(__FILE__));
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"), {source.absolutePath() + QStringLiteral("/sideband_crc_reference.py")});
    p.write(input);
    p.closeWriteChannel();
    std::vector<int> out;
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        ADD_FAILURE() << "reference: " << p.readAllStandardError().toStdString();
        return out;
    }
    for (const QByteArray &line : p.readAllStandardOutput().split('\n'))
        if (!line.isEmpty())
            out.push_back(line.toInt(nullptr, 16));
    EXPECT_EQ(out.size(), cases.size());
    return out;
}

} // namespace

TEST(SidebandCrc, GeneratedAndHandMadeAgreeWithCrcmod)
{
    std::vector<Case> cases;
    // What the demonstration sink sends: the sideband chunks of its script.
    for (const simpa::DpAuxItem &it : simpa::DpAuxScript(0, 11)) {
        if (it.bytes.size() < 8 || !(it.bytes[0] & 0x80))
            continue;
        const int address = ((it.bytes[0] & 0xF) << 16) | (it.bytes[1] << 8) | it.bytes[2];
        if (address != 0x01000 && address != 0x01200)
            continue;
        const std::vector<uint8_t> chunk(it.bytes.begin() + 4, it.bytes.end());
        const int hl = 3 + (chunk[0] >> 4) / 2;
        cases.push_back({true, std::vector<uint8_t>(chunk.begin(), chunk.begin() + hl)});
        cases.push_back({false, std::vector<uint8_t>(chunk.begin() + hl, chunk.end() - 1)});
    }
    ASSERT_GE(cases.size(), 6u);
    // Hand-made: relative addresses, every header length, bodies of 1 .. 63 bytes.
    uint32_t x = 12345;
    auto next = [&x] {
        x = x * 1103515245u + 12345u;
        return uint8_t(x >> 16);
    };
    for (int lct = 1; lct <= 15; ++lct) {
        std::vector<uint8_t> h(size_t(3 + lct / 2));
        for (auto &b : h)
            b = next();
        h[0] = uint8_t((lct << 4) | (h[0] & 0xF));
        cases.push_back({true, h});
    }
    for (int n : {1, 2, 3, 7, 16, 47, 63}) {
        std::vector<uint8_t> b(static_cast<size_t>(n), 0);
        for (auto &v : b)
            v = next();
        cases.push_back({false, b});
    }
    cases.push_back({false, std::vector<uint8_t>(20, 0xFF)});
    cases.push_back({true, {0x00, 0x00, 0x00}});

    const std::vector<int> want = reference(cases);
    ASSERT_EQ(want.size(), cases.size());
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case &c = cases[i];
        const int n = int(c.bytes.size());
        if (c.header) {
            EXPECT_EQ(SidebandHeaderCrc4(c.bytes.data(), n), want[i]) << i;
            EXPECT_EQ(simpa::DpAuxSidebandCrc4(c.bytes.data(), n), want[i]) << i;
        } else {
            EXPECT_EQ(SidebandBodyCrc8(c.bytes.data(), n), want[i]) << i;
            EXPECT_EQ(simpa::DpAuxSidebandCrc8(c.bytes.data(), n), want[i]) << i;
        }
    }
    // The headers the sink sends carry their check.
    for (const Case &c : cases)
        if (c.header && c.bytes.size() == 3 && c.bytes[0] == 0x10 && (c.bytes[2] & 0x20) == 0 && c.bytes[1] < 64)
            EXPECT_EQ(c.bytes.back() & 0xF, SidebandHeaderCrc4(c.bytes.data(), 3));
}
