// The board's MDIO frames checked by an outside decoder: the bus rendered
// as logic levels, written as VCD and read by sigrok-cli's mdio decoder
// must give the board's frames (start code, operation, addresses, data,
// the turnaround error), which are the rows the module makes of the word
// stream; the frame with a 3-bit preamble is no frame to it.

#include "pa/framework/PAReportRecord.h"
#include "pa/framework/ProtocolRegistry.h"
#include "pa/modules/mdio/MDIOModule.h"
#include "sim/pa/LaRender.h"
#include "sim/pa/MdioBus.h"
#include "sim/pa/WordClock.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QProcess>
#include <QRegularExpression>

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
        out << line.section(QStringLiteral(": "), 1, -1);
    return out;
}

} // namespace

TEST(MDIOOutside, SigrokReadsTheBoardsFrames)
{
    testenv::ScopedTestFolder folder;
    const std::vector<MdioFrame> frames = MdioEpisodeFrames(3, 0);
    LaTrace trace(2, 0x2);
    for (const MdioFrame &f : frames)
        RenderMdioFrame(trace, f, 0, 1);
    const QString vcd = QDir(folder.path()).filePath(QStringLiteral("mdio.vcd"));
    ASSERT_TRUE(trace.writeVcd(vcd.toStdString(), 10000));
    const QStringList outside = sigrok(vcd, {QStringLiteral("-P"), QStringLiteral("mdio:mdc=ch0:mdio=ch1"),
                                             QStringLiteral("-A"), QStringLiteral("mdio=frame:frame-error")});
    struct Seen {
        int st = -1, phy = -1, reg = -1, data = -1;
        QString op;
        bool taInvalid = false;
    };
    std::vector<Seen> seen;
    int illegal = 0;
    for (const QString &l : outside) {
        if (l.startsWith(QLatin1String("ST (Clause "))) {
            seen.push_back(Seen());
            seen.back().st = l.contains(QLatin1String("45")) ? 0 : 1;
        } else if (seen.empty()) {
            if (l.startsWith(QLatin1String("ILLEGAL")))
                ++illegal;
        } else if (l.startsWith(QLatin1String("OP: "))) {
            seen.back().op = l.mid(4);
        } else if (l.startsWith(QLatin1String("PHYAD: ")) || l.startsWith(QLatin1String("PRTAD: "))) {
            seen.back().phy = l.mid(7).toInt();
        } else if (l.startsWith(QLatin1String("REGAD: ")) || l.startsWith(QLatin1String("DEVAD: "))) {
            seen.back().reg = l.mid(7).toInt();
        } else if (l.startsWith(QLatin1String("TA invalid"))) {
            seen.back().taInvalid = true;
        } else if (l.startsWith(QLatin1String("DATA: "))) {
            seen.back().data = l.mid(6).toInt(nullptr, 16);
        } else if (l.startsWith(QLatin1String("ILLEGAL"))) {
            ++illegal;
        }
    }
    std::vector<MdioFrame> whole;
    for (const MdioFrame &f : frames)
        if (f.preamble >= 32)
            whole.push_back(f);
    ASSERT_EQ(seen.size(), whole.size());
    EXPECT_GT(illegal, 0) << "the 3-bit preamble is no frame start to it";
    // The operation names of the outside decoder (clause 45, clause 22).
    const char *ops45[4] = {"ADDR", "WRITE", "READINC", "READ"};
    const char *ops22[4] = {"", "WRITE", "READ", ""};
    for (size_t k = 0; k < whole.size(); ++k) {
        const MdioFrame &f = whole[k];
        EXPECT_EQ(seen[k].st, f.st) << k;
        EXPECT_EQ(seen[k].op, QLatin1String(f.st == 0 ? ops45[f.op] : ops22[f.op])) << k;
        EXPECT_EQ(seen[k].phy, f.phy) << k;
        EXPECT_EQ(seen[k].reg, f.reg) << k;
        EXPECT_EQ(seen[k].data, f.data) << k;
        EXPECT_EQ(seen[k].taInvalid, f.taError()) << k;
    }

    // The module's rows of the same frames as the firmware reports them.
    namespace M = pa::modules::mdio;
    PAModuleCtx ctx;
    ASSERT_EQ(SelectProtocol(&ctx, M::MDIOProtocolId), 1);
    PARowStore store;
    QMutex lock;
    PASetSinks(&ctx, &store, nullptr, 0, nullptr);
    ctx.decoder->AttachStores(&lock, nullptr, &store, nullptr);
    std::vector<std::pair<uint64_t, uint32_t>> events;
    for (const MdioFrame &f : frames)
        MdioFrameEvents(f, 32, false, events);
    WordClock clock(50000000);
    std::vector<quint32> words;
    for (const auto &e : events) {
        clock.advanceTo(e.first, words);
        words.push_back(e.second);
    }
    PAFeed(&ctx, words.data(), qint32(words.size() * 4), 3);
    PAFeed(&ctx, nullptr, 0, 0);
    ASSERT_EQ(store.Count(), qint64(whole.size()));
    for (size_t k = 0; k < whole.size(); ++k) {
        const PAReportRecord &r = *store.At(quint64(k));
        const QString err = r.cells[M::MDIOCell::Error].toString();
        EXPECT_EQ(err.isEmpty(), !seen[k].taInvalid) << k;
        if (!err.isEmpty())
            continue;   // the TA row of a frame the firmware ended at its TA error
        EXPECT_EQ(r.cells[M::MDIOCell::ST].toString(), QLatin1String(M::MdioClauseNames[seen[k].st])) << k;
        EXPECT_EQ(r.cells[M::MDIOCell::PhyAddr].toLongLong(), seen[k].phy) << k;
        const QString reg = r.cells[M::MDIOCell::RegAddr].toString();
        EXPECT_TRUE(reg.endsWith(QStringLiteral("%1").arg(seen[k].reg, 2, 16, QLatin1Char('0')).toUpper() +
                                 (seen[k].st == 0 ? QStringLiteral(")") : QString())))
            << reg.toStdString();
        const QString data = r.cells[M::MDIOCell::Data].toString();
        EXPECT_TRUE(data.contains(QStringLiteral("%1").arg(seen[k].data, 4, 16, QLatin1Char('0')).toUpper()))
            << data.toStdString();
    }
    CloseModule(&ctx);
}
