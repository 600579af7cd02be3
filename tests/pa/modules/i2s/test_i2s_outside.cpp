// The board's I2S words checked by outside decoders: the bus rendered as
// logic levels, written as VCD and read by sigrok-cli's i2s decoder (the
// I2S format) and tdm_audio decoder (four-slot TDM) must give the samples
// the board sent, which are the rows the module makes of the word stream.

#include "pa/framework/PAReportRecord.h"
#include "pa/framework/ProtocolRegistry.h"
#include "pa/modules/i2s/I2SModule.h"
#include "sim/pa/I2SBus.h"
#include "sim/pa/LaRender.h"
#include "sim/pa/WordClock.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QProcess>

#include <gtest/gtest.h>

#include <vector>

using namespace simpa;

namespace {

QStringList sigrok(const QString &vcd, const QStringList &decoder)
{
    QProcess p;
    p.start(QStringLiteral("/usr/bin/sigrok-cli"),
            QStringList{QStringLiteral("-I"), QStringLiteral("vcd"), QStringLiteral("-i"), vcd} + decoder);
    if (!p.waitForFinished(120000) || p.exitCode() != 0) {
        ADD_FAILURE() << "sigrok-cli " << decoder.join(' ').toStdString() << ": " << p.readAllStandardError().toStdString();
        return {};
    }
    QStringList out;
    for (const QString &line : QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        out << line.section(QStringLiteral(": "), -1);
    return out;
}

// The module's rows of the board's word stream for the setup's first episode.
struct ModuleRow {
    bool left;
    quint32 value;
    bool lost;   // a "Word lost" row
};

std::vector<ModuleRow> moduleRows(const I2SBusSetup &s)
{
    PAModuleCtx ctx;
    EXPECT_EQ(SelectProtocol(&ctx, pa::modules::i2s::I2SProtocolId), 1);
    PARowStore store;
    QMutex lock;
    PASetSinks(&ctx, &store, nullptr, 0, nullptr);
    ctx.decoder->AttachStores(&lock, nullptr, &store, nullptr);
    PASetLE<qint32>(ctx.param->Blob(), pa::modules::i2s::I2SParamField::WordLength, s.bits - 1);
    ctx.param->SetSampleRate(100000000);
    std::vector<std::pair<uint64_t, uint32_t>> events;
    I2SEpisodeEvents(s, 0, events);
    WordClock clock(100000000);
    std::vector<quint32> words;
    for (const auto &e : events) {
        clock.advanceTo(e.first, words);
        words.push_back(e.second);
    }
    PAFeed(&ctx, words.data(), qint32(words.size() * 4), 3);
    PAFeed(&ctx, nullptr, 0, 0);
    std::vector<ModuleRow> rows;
    for (qint64 r = 0; r < store.Count(); ++r) {
        const PAReportRecord *rec = store.At(quint64(r));
        rows.push_back({rec->cells[pa::modules::i2s::I2SCell::Status].toLongLong() == 1,
                        rec->cells[pa::modules::i2s::I2SCell::Data].toString().toUInt(nullptr, 16),
                        rec->cells[pa::modules::i2s::I2SCell::Information].toString().startsWith(QStringLiteral("Word lost"))});
    }
    CloseModule(&ctx);
    return rows;
}

} // namespace

TEST(I2SOutside, SigrokReadsTheBoardsSamples)
{
    testenv::ScopedTestFolder folder;
    struct Case {
        I2SFormat format;
        int bits;
    } cases[] = {{I2SFormat::I2S, 16}, {I2SFormat::I2S, 24}, {I2SFormat::TDM, 16}};
    for (const Case &c : cases) {
        I2SBusSetup s;
        s.format = c.format;
        s.bits = c.bits;
        // Frames 100..180: a stretch of sine and ramp, the muted frames and no glitch.
        LaTrace trace(3);
        RenderI2SEpisode(trace, s, 0, 100, 180, false);
        const QString vcd = QDir(folder.path()).filePath(QStringLiteral("i2s.vcd"));
        ASSERT_TRUE(trace.writeVcd(vcd.toStdString(), 10000));
        const bool tdm = c.format == I2SFormat::TDM;
        const QStringList outside =
            tdm ? sigrok(vcd, {QStringLiteral("-P"), QStringLiteral("tdm_audio:clock=ch0:frame=ch1:data=ch2:bps=16:channels=4"),
                               QStringLiteral("-A"), QStringLiteral("tdm_audio")})
                : sigrok(vcd, {QStringLiteral("-P"), QStringLiteral("i2s:sck=ch0:ws=ch1:sd=ch2"), QStringLiteral("-A"),
                               QStringLiteral("i2s=left:right")});
        std::vector<std::pair<int, quint32>> seen;   // slot (I2S: 0 left, 1 right), value
        for (const QString &line : outside) {
            // "Left channel: 00001234" / "Channel 2: 1234" (the prefix is cut at the first ": ").
            seen.push_back({0, line.toUInt(nullptr, 16)});
        }
        std::vector<I2SWord> sent;
        for (const I2SWord &w : I2SEpisodeWords(s, 0))
            if (w.frame >= 100 && w.frame < 180)
                sent.push_back(w);
        // i2s reports a word where word select changes after it
        // and first the part of the first word after the first word-select
        // edge it saw; tdm_audio starts at the first frame sync, which comes
        // right before the second frame.
        const size_t first = tdm ? 0 : 1, sentShift = tdm ? 4 : 0;
        ASSERT_EQ(seen.size() + sentShift, sent.size()) << int(c.format);
        const int slotBits = I2SSlotBits(c.bits);
        size_t matched = 0;
        for (size_t k = first; k < seen.size(); ++k) {
            const quint32 v = sent[k + sentShift].value << (tdm ? 0 : (slotBits == 32 ? 32 - c.bits : 0));
            EXPECT_EQ(seen[k].second, v) << int(c.format) << " word " << k;
            ++matched;
        }
        EXPECT_GT(matched, 150u);
        // The module's rows of the same words (whole episode): the same samples in the same order.
        // The word the firmware lost to the glitch is a "Word lost" row.
        const std::vector<ModuleRow> rows = moduleRows(s);
        const std::vector<I2SWord> all = I2SEpisodeWords(s, 0);
        ASSERT_EQ(rows.size(), all.size());
        for (size_t k = 0; k < rows.size(); ++k) {
            ASSERT_EQ(rows[k].lost, all[k].lost) << k;
            if (!all[k].lost)
                ASSERT_EQ(rows[k].value, all[k].value) << k;
            ASSERT_EQ(rows[k].left, all[k].left) << k;
        }
    }
}
