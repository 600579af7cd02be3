// Text exports on small hand-made stores: one line per sample period, per
// stored sample and per change, their header and time columns, the decoder
// text of protocol rows, and the size estimates.

#include "la/files/SampleExport.h"
#include "SmallStore.h"
#include "la/store/WfmList.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>

#include <memory>
#include <string>
#include <utility>
#include <vector>

using namespace la::files;

namespace {

using Store = SmallStore;

ExportRow row(int kind, const char *name, std::vector<int> ch)
{
    ExportRow r;
    r.kind = kind;
    r.name = name;
    r.channels = std::move(ch);
    return r;
}

// A protocol row whose decoder gave `groups` (start, end, text).
ExportRow protocolRow(const char *name, std::vector<ExportTextGroup> groups)
{
    ExportRow r = row(ExportRowProtocol, name, {0});
    r.firstTextPs = groups.empty() ? -1 : groups.front().startPs;
    auto pos = std::make_shared<size_t>(0);
    r.texts = [groups, pos](ExportTextGroup *g) {
        if (!g) {
            *pos = 0;
            return true;
        }
        if (*pos >= groups.size())
            return false;
        *g = groups[(*pos)++];
        return true;
    };
    return r;
}

ExportJob jobFor(const Store &s, qint64 rate, std::vector<ExportRow> rows)
{
    ExportJob j;
    j.store = &s.w;
    j.sampleRate = rate;
    j.rows = std::move(rows);
    return j;
}

std::vector<std::string> linesOf(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QByteArray all = f.readAll();
    std::vector<std::string> lines;
    for (const QByteArray &l : all.split('\n')) {
        if (l.isEmpty())
            continue;
        EXPECT_TRUE(l.endsWith('\r')) << l.constData();
        lines.push_back(l.left(l.size() - 1).toStdString());
    }
    return lines;
}

using Lines = std::vector<std::string>;

} // namespace

TEST(TextExport, SampleTextHasOneLinePerPeriodWithSecondsAfterTheTrigger)
{
    // 100 MHz: 10,000 ps per line. A bus of channels 3, 1, 0: 0x1 reads 4, 0x9 reads 5.
    Store s{{0, 0x1}, {25000, 0x9}, {40000, 0x0}};
    ExportJob j = jobFor(s, 100000000, {row(ExportRowChannel, "A", {0}), row(ExportRowBus, "B", {3, 1, 0})});
    j.timeOffsetPs = 10000;
    const QString path = QStringLiteral("sample.txt");
    ASSERT_TRUE(saveSampleText(j, path, TextHeader | TextTimeColumn | TextSeconds));
    EXPECT_EQ(linesOf(path), (Lines{"Timestamp,A,B", "-0.00000001,1,4", "0.,1,4", "0.00000001,1,4",
                                    "0.00000002,1,5"}));

    // Integer picoseconds, no header; a range end beyond the last stored sample:
    // the last sample gets one line and the export ends there.
    Store last{{0, 0x1}, {10000, 0x0}};
    ExportJob k = jobFor(last, 200000000, {row(ExportRowChannel, "A", {0})});
    k.endTs = 100000;
    ASSERT_TRUE(saveSampleText(k, path, TextTimeColumn));
    EXPECT_EQ(linesOf(path), (Lines{"0,1", "5000,1", "10000,0"}));

    // A rate without a sample period writes nothing.
    ExportJob none = jobFor(s, 0, {row(ExportRowChannel, "A", {0})});
    QFile::remove(path);
    EXPECT_FALSE(saveSampleText(none, path, 0));
    EXPECT_FALSE(QFileInfo::exists(path));
}

TEST(TextExport, StateTextHasOneLinePerStoredSample)
{
    Store s{{0, 0x1}, {15000, 0x9}, {30000, 0x0}};
    ExportJob j = jobFor(s, 0, {row(ExportRowChannel, "A", {0}), row(ExportRowBus, "B", {3, 1, 0}),
                                row(7, "Scope", {})});
    j.timeOffsetPs = 10000;
    // The bus text comes from the formatter in the row's radix.
    j.rows[1].radix = 3;
    j.formatBus = [](const quint8 *v, int bits, int radix, std::string &out) {
        out = "r" + std::to_string(radix) + ":" + std::to_string(bits) + ":" + std::to_string(v[0]);
    };
    const QString path = QStringLiteral("state.txt");
    ASSERT_TRUE(saveStateText(j, path, TextHeader | TextTimeColumn));
    EXPECT_EQ(linesOf(path), (Lines{"Timestamp,A,B,Scope,", "-10000,1,r3:3:4,", "5000,1,r3:3:5,",
                                    "20000,0,r3:3:0,"}));
    // A range from the middle: the sample in effect at the start comes first.
    j.startTs = 20000;
    ASSERT_TRUE(saveStateText(j, path, 0));
    EXPECT_EQ(linesOf(path), (Lines{"1,r3:3:5,", "0,r3:3:0,"}));
}

TEST(TextExport, TransitionTextWritesChangesOfTheExportedChannelsOnly)
{
    // Channels 0 and 1 exported; 0x20 and 0x40 change channels 5 and 6 only.
    Store s{{0, 0x00}, {100, 0x20}, {200, 0x21}, {300, 0x61}, {400, 0x63}};
    ExportJob j = jobFor(s, 100000000, {row(ExportRowChannel, "A", {0}), row(ExportRowChannel, "B", {1})});
    const QString path = QStringLiteral("trans.txt");
    ASSERT_TRUE(saveTransText(j, path, TextHeader | TextTimeColumn));
    EXPECT_EQ(linesOf(path), (Lines{"Timestamp,A,B", "0,0,0", "100,0,0", "200,1,0", "400,1,1"}));

    // A single stored sample: one line.
    j.startTs = 500;
    ASSERT_TRUE(saveTransText(j, path, 0));
    EXPECT_EQ(linesOf(path), (Lines{"1,1"}));
}

TEST(TextExport, ProtocolRowsShowTheDecoderTextInEffect)
{
    const std::vector<ExportTextGroup> groups{{15000, 35000, "0x41"}, {35000, 50000, "0x42"}};
    Store s{{0, 0x0}, {30000, 0x1}, {60000, 0x0}};
    const QString path = QStringLiteral("decode.txt");

    // Transition text with a decoder: lines once per period from the first
    // sample where a channel or the decoder text changes; after the last text
    // the lines follow the stored samples again.
    ExportJob t = jobFor(s, 100000000, {row(ExportRowChannel, "D", {0}), protocolRow("P", groups)});
    ASSERT_TRUE(saveTransText(t, path, TextTimeColumn));
    EXPECT_EQ(linesOf(path), (Lines{"0,0,", "20000,0,0x41", "30000,1,0x41", "40000,1,0x42", "60000,0,0x42"}));

    // State text: the text in effect at each stored sample; the last one stays.
    Store st{{0, 0x0}, {20000, 0x1}, {40000, 0x0}, {50000, 0x1}};
    ExportJob j = jobFor(st, 0, {row(ExportRowChannel, "D", {0}), protocolRow("P", groups)});
    ASSERT_TRUE(saveStateText(j, path, 0));
    EXPECT_EQ(linesOf(path), (Lines{"0,", "1,0x41", "0,0x42", "1,0x42"}));

    // Per-sample text: the text shows when the stored sample changes.
    ExportJob p = jobFor(st, 50000000, {row(ExportRowChannel, "D", {0}), protocolRow("P", groups)});
    ASSERT_TRUE(saveSampleText(p, path, 0));
    EXPECT_EQ(linesOf(path), (Lines{"0,", "1,0x41", "0,0x42"}));

    // A decoder without results, or a protocol row without decoder, leaves the column empty.
    ExportJob e = jobFor(st, 0, {protocolRow("P", {}), row(ExportRowProtocol, "Q", {0})});
    ASSERT_TRUE(saveStateText(e, path, 0));
    EXPECT_EQ(linesOf(path), (Lines{",", ",", ",", ","}));
}

TEST(TextExport, StoppedTextExportDropsTheFileUnlessKept)
{
    Store s{{0, 0x1}, {10000, 0x0}};
    const QString path = QStringLiteral("stopped.txt");
    for (bool keep : {false, true}) {
        QFile::remove(path);
        volatile quint8 stop = 1;
        ExportJob j = jobFor(s, 100000000, {row(ExportRowChannel, "A", {0})});
        j.stop = &stop;
        j.keepUnfinished = [keep] { return keep; };
        EXPECT_TRUE(saveStateText(j, path, TextHeader));
        EXPECT_EQ(QFileInfo::exists(path), keep);
        if (keep) {
            EXPECT_EQ(linesOf(path), (Lines{"A,"}));
        }
    }
}

TEST(TextExport, EstimatesFollowTheLineWidthOfTheRows)
{
    Store s{{0, 0x1}, {500000, 0x2}, {1000000000, 0x0}};
    const std::vector<ExportRow> rows{row(ExportRowChannel, "A", {0}),
                                      row(ExportRowBus, "B", {0, 1, 2, 3, 4, 5, 6, 7})};
    // 1 ms at 100 MHz: 100,000 lines of 13 + 2 + 3 bytes.
    EXPECT_EQ(estimateSampleTextSize(s.w, rows, 0, 1000000000, 100000000), 1800000u);
    // A rate of 0 counts as 200 MHz.
    EXPECT_EQ(estimateSampleTextSize(s.w, rows, -1, -1, 0), 3600000u);
    // Transition and state: the stored samples of the range times the width.
    EXPECT_EQ(estimateTransTextSize(s.w, rows, -1, -1), 3u * 18u);
    EXPECT_EQ(estimateStateTextSize(s.w, rows, 600000, -1), 2u * 18u);
    Store empty{};
    EXPECT_EQ(estimateTransTextSize(empty.w, rows, -1, -1), 0u);
}
