// The demonstration PROFIBUS traffic checked against outside references: the
// telegrams rendered as 8E1 levels, written as VCD and decoded by
// sigrok-cli's uart decoder (even parity) give the characters the module
// decodes from the instrument's words, and every FCS equals the byte sum a
// python3 computation makes (except on the telegrams sent with a wrong one).

#include "pa/framework/ProtocolRegistry.h"
#include "pa/modules/profibus/ProfibusModule.h"
#include "sim/pa/LaRender.h"
#include "sim/pa/ProfibusWordSource.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QProcess>

using namespace pa::modules::profibus;

namespace {

QStringList sigrok(const QString &vcd, const QStringList &decoder)
{
    QProcess p;
    p.start(QStringLiteral("/usr/bin/sigrok-cli"), QStringList{QStringLiteral("-I"), QStringLiteral("vcd"),
                                                               QStringLiteral("-i"), vcd} + decoder);
    if (!p.waitForFinished(120000) || p.exitCode() != 0) {
        ADD_FAILURE() << "sigrok-cli: " << p.readAllStandardError().toStdString();
        return {};
    }
    QStringList out;
    for (const QString &line : QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        out << line.section(QStringLiteral(": "), 1);
    return out;
}

} // namespace

TEST(ProfiBusOutside, SigrokUartDecodesTheTelegramCharacters)
{
    testenv::ScopedTestFolder folder;
    const uint64_t bitPs = 2000000;   // 500 kbit/s
    const uint64_t untilPs = 3 * simpa::ProfibusCycleBits() * bitPs;
    const auto telegrams = simpa::ProfibusTelegramsIn(3, bitPs, 0, untilPs);

    simpa::LaTrace trace(1, 0x1);
    std::vector<int> sent;
    for (const auto &[startPs, t] : telegrams) {
        for (size_t k = 0; k < t.chars.size(); ++k) {
            simpa::RenderUartChar(trace, 0, startPs + k * simpa::kProfibusCharBits * bitPs, 500000, t.chars[k], 8, 2);
            sent.push_back(t.chars[k]);
        }
    }
    const QString vcd = QDir(folder.path()).filePath(QStringLiteral("profibus.vcd"));
    ASSERT_TRUE(trace.writeVcd(vcd.toStdString(), 100000));
    std::vector<int> outside;
    bool parityErrors = false;
    for (const QString &a : sigrok(vcd, {QStringLiteral("-P"), QStringLiteral("uart:rx=ch0:baudrate=500000:parity=even"),
                                         QStringLiteral("-A"), QStringLiteral("uart=rx-data:rx-parity-err")})) {
        if (a.size() != 2)
            parityErrors = true;
        else
            outside.push_back(a.toInt(nullptr, 16));
    }
    EXPECT_FALSE(parityErrors);
    EXPECT_EQ(outside, sent);

    // The module's rows from the instrument's words of the same traffic.
    sim::PaStreamConfig config;
    config.seed = 3;
    config.sampleRate = 5000000;
    config.param.assign(ProfiBusFwParamSize, 0);
    config.param[109] = 10;
    std::vector<uint32_t> words;
    simpa::makeProfibusWordSource(config)->produce(untilPs, words);
    PAModuleCtx ctx;
    ASSERT_EQ(SelectProtocol(&ctx, ProfiBusProtocolId), 1);
    QMutex lock;
    PARowStore store;
    PASetSinks(&ctx, &store, nullptr, 0, nullptr);
    ctx.decoder->AttachStores(&lock, nullptr, &store, nullptr);
    PAFeed(&ctx, reinterpret_cast<const quint32 *>(words.data()), qint32(words.size() * 4), 3);
    PAFeed(&ctx, nullptr, 0, 0);
    std::vector<int> decoded;
    for (qint64 r = 0; r < store.Count(); ++r)
        decoded.push_back(store.At(quint64(r))->cells[ProfiBusCell::FrameDec].toInt());
    CloseModule(&ctx);
    EXPECT_EQ(decoded, sent);
}

TEST(ProfiBusOutside, FrameCheckSequencesAreByteSums)
{
    // The bytes each FCS covers: DA .. the last data unit (SD1, SD3), DA ..
    // the last data unit after the four header bytes (SD2).
    QStringList args{QStringLiteral("-c"),
                     QStringLiteral("import sys\nfor h in sys.argv[1:]: print(sum(bytes.fromhex(h)) % 256)\n")};
    std::vector<std::pair<int, int>> fcs;   // (sent, error code)
    for (const auto &[startPs, t] : simpa::ProfibusTelegramsIn(11, 1000, 0, 16 * simpa::ProfibusCycleBits() * 1000)) {
        const std::vector<uint8_t> &c = t.chars;
        size_t from = 0;
        if (c[0] == 0x10 || c[0] == 0xA2)
            from = 1;
        else if (c[0] == 0x68)
            from = 4;
        else
            continue;
        args << QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(c.data()) + from, int(c.size() - 2 - from)).toHex());
        fcs.push_back({c[c.size() - 2], t.errorCode});
    }
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"), args);
    ASSERT_TRUE(p.waitForFinished(60000) && p.exitCode() == 0) << p.readAllStandardError().toStdString();
    const QStringList sums = QString::fromLatin1(p.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(sums.size(), int(fcs.size()));
    int wrong = 0;
    for (size_t i = 0; i < fcs.size(); ++i) {
        const bool equal = sums[int(i)].toInt() == fcs[i].first;
        EXPECT_EQ(equal, fcs[i].second != 2) << i;
        wrong += !equal;
    }
    EXPECT_EQ(wrong, 2);   // cycles 1 and 9
}
