// The PROFIBUS decoder, statistics, filter and parameter blocks on the event
// sequences of their contract.

#include "pa/framework/PAReportRecord.h"
#include "pa/framework/ProtocolRegistry.h"
#include "pa/modules/common/ModuleContext.h"
#include "pa/modules/common/StatTreeShape.h"
#include "pa/modules/profibus/ProfibusModule.h"
#include "sim/pa/I2CWords.h"
#include "sim/pa/ProfibusTelegrams.h"
#include "sim/pa/ProfibusWordSource.h"
#include "tests/support/engine/WalkTwoWays.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

using namespace pa::modules::profibus;
using simpa::EncodeTimeWord;
using simpa::ProfibusEventWord;
namespace C = ProfiBusCell;

namespace {

struct Fixture : ModuleContext<cProfiBusParam> {
    Fixture() : ModuleContext(ProfiBusProtocolId) {}
    cProfiBusStat *stat() { return static_cast<cProfiBusStat *>(ctx.stat); }
    quint8 *filter() { return ctx.filter->Blob(); }
    QString cell(qint64 row, int c) const { return store.At(quint64(row))->cells[c].toString(); }
    QVariant value(qint64 row, int c) const { return store.At(quint64(row))->cells[c]; }
    int flag(qint64 row) const { return store.At(quint64(row))->flags & 0x0F; }
    qint64 time(qint64 row) const { return store.At(quint64(row))->time; }
    std::vector<bool> shown()
    {
        std::vector<bool> out;
        for (qint64 r = 0; r < store.Count(); ++r)
            out.push_back(PARowPredicate(&ctx, r, 0) != 0);
        return out;
    }
};

// A telegram as the firmware reports it: a start word, then one word per
// character 10 ticks apart (error codes on the characters given), the last
// with the end flag unless `open`.
std::vector<quint32> telegram(const std::vector<int> &chars, std::vector<std::pair<int, int>> errors = {},
                              bool open = false)
{
    std::vector<quint32> w{EncodeTimeWord(100), ProfibusEventWord(0, false, true, false, 0, 0)};
    for (size_t k = 0; k < chars.size(); ++k) {
        int e = 0;
        for (const auto &[at, code] : errors)
            if (at == int(k))
                e = code;
        w.push_back(EncodeTimeWord(10));
        w.push_back(ProfibusEventWord(chars[k], true, false, !open && k + 1 == chars.size(), e, 1));
    }
    return w;
}

std::vector<quint32> operator+(std::vector<quint32> a, const std::vector<quint32> &b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

struct ExpectRow {
    const char *hex;
    int dec;
    const char *error;
    const char *info;
    int flag;
};

void expectRows(Fixture &f, const std::vector<ExpectRow> &rows, qint64 first = 0)
{
    ASSERT_GE(f.store.Count(), first + qint64(rows.size()));
    for (size_t i = 0; i < rows.size(); ++i) {
        const qint64 r = first + qint64(i);
        SCOPED_TRACE(i);
        EXPECT_EQ(f.cell(r, C::FrameHex), QLatin1String(rows[i].hex));
        if (rows[i].dec >= 0)
            EXPECT_EQ(f.value(r, C::FrameDec).toLongLong(), rows[i].dec);
        else
            EXPECT_FALSE(f.value(r, C::FrameDec).isValid());
        EXPECT_EQ(f.cell(r, C::Error), QLatin1String(rows[i].error));
        EXPECT_EQ(f.cell(r, C::Information), QLatin1String(rows[i].info));
        EXPECT_EQ(f.flag(r), rows[i].flag);
    }
}

} // namespace

TEST(ProfiBusDecoder, FdlStatusRequestGivesSixFieldRows)
{
    Fixture f;
    f.capture(telegram({0x10, 0x03, 0x02, 0x49, 0x4E, 0x16}));
    ASSERT_EQ(f.store.Count(), 6);
    expectRows(f, {{"SD1 (10)", 16, "", "Start Delimiter", 15},
                   {"DA (03)", 3, "", "", 15},
                   {"SA (02)", 2, "", "Addr 02->03 (Request)", 15},
                   {"FC (49)", 73, "", "Request FDL Status With Reply", 15},
                   {"FCS (4E)", 78, "", "", 15},
                   {"ED (16)", 22, "", "End Delimiter", 15}});
    // Row k starts where character k started: the telegram start, then the
    // report of the character before it.
    const qint64 tick = 100000;   // 10 MHz
    EXPECT_EQ(f.time(0), 100 * tick);
    for (int k = 1; k < 6; ++k)
        EXPECT_EQ(f.time(k), (100 + 10 * k) * tick) << k;
}

TEST(ProfiBusDecoder, TelegramKindsAndTheirTexts)
{
    struct Case {
        const char *name;
        std::vector<int> chars;
        std::vector<std::pair<int, int>> errors;
        std::vector<ExpectRow> rows;
    };
    const std::vector<Case> cases = {
        {"short acknowledgement", {0xE5}, {}, {{"SC (E5)", 229, "", "", 15}}},
        {"unknown start delimiter", {0x55, 0x01}, {}, {{"", -1, "", "Error SD!!", 15}}},
        {"response to a request", {0x10, 0x02, 0x03, 0x08, 0x0D, 0x16}, {},
         {{"SD1 (10)", 16, "", "Start Delimiter", 15},
          {"DA (02)", 2, "", "", 15},
          {"SA (03)", 3, "", "Addr 03->02 (Response)", 15},
          {"FC (08)", 8, "", "Response FDL/FMA1/2 Data low and Send Data OK)", 15},
          {"FCS (0D)", 13, "", "", 15},
          {"ED (16)", 22, "", "End Delimiter", 15}}},
        {"a code of neither role", {0x10, 0x02, 0x03, 0x45, 0x4A, 0x16}, {},
         {{"SD1 (10)", 16, "", "Start Delimiter", 15},
          {"DA (02)", 2, "", "", 15},
          {"SA (03)", 3, "", "Addr 03->02", 15},
          {"FC (45)", 69, "", "", 15},
          {"FCS (4A)", 74, "", "", 15},
          {"ED (16)", 22, "", "End Delimiter", 15}}},
        {"wrong check sum reported by the firmware", {0x10, 0x03, 0x02, 0x49, 0x14, 0x16}, {{4, 2}},
         {{"SD1 (10)", 16, "", "Start Delimiter", 15},
          {"DA (03)", 3, "", "", 15},
          {"SA (02)", 2, "", "Addr 02->03 (Request)", 15},
          {"FC (49)", 73, "", "Request FDL Status With Reply", 15},
          {"FCS (14)", 20, "", "", 15},
          {"ED (16)", 22, "FCS", "End Delimiter", 0}}},
        {"only the first error is shown", {0xE5}, {{0, 1}}, {{"SC (E5)", 229, "Parity", "", 0}}},
        // A token telegram is SD4 DA SA, with no end delimiter (IEC 61158-4-3).
        {"token", {0xDC, 0x05, 0x02}, {},
         {{"SD4 (DC)", 220, "", "Start Delimiter", 15},
          {"DA (05)", 5, "", "", 15},
          {"SA (02)", 2, "", "Addr 02->05", 15}}},
        {"token with an error", {0xDC, 0x05, 0x02}, {{2, 6}},
         {{"SD4 (DC)", 220, "", "Start Delimiter", 15},
          {"DA (05)", 5, "", "", 15},
          {"SA (02)", 2, "SA", "Addr 02->05", 0}}},
        {"SD3 with eight data units", {0xA2, 0x04, 0x02, 0x6C, 1, 2, 3, 4, 5, 6, 7, 8, 0x96, 0x16}, {},
         {{"SD3 (A2)", 162, "", "Start Delimiter", 15},
          {"DA (04)", 4, "", "", 15},
          {"SA (02)", 2, "", "Addr 02->04 (Request)", 15},
          {"FC (6C)", 108, "", "SRD low (Send and Request Data with acknowledge)", 15},
          {"DU (01)", 1, "", "", 15}, {"DU (02)", 2, "", "", 15}, {"DU (03)", 3, "", "", 15},
          {"DU (04)", 4, "", "", 15}, {"DU (05)", 5, "", "", 15}, {"DU (06)", 6, "", "", 15},
          {"DU (07)", 7, "", "", 15}, {"DU (08)", 8, "", "", 15},
          {"FCS (96)", 150, "", "", 15},
          {"ED (16)", 22, "", "End Delimiter", 15}}},
        {"SD2 with service access points", {0x68, 0x07, 0x07, 0x68, 0x83, 0x82, 0x5D, 0x3C, 0x3E, 0xAA, 0xBB, 0x55, 0x16},
         {},
         {{"SD2 (68)", 104, "", "Start Delimiter", 15},
          {"LE (07)", 7, "", "DataLen", 15},
          {"LEr (07)", 7, "", "", 15},
          {"SD2 (68)", 104, "", "", 15},
          {"DA (83)", 131, "", "", 15},
          {"SA (82)", 130, "", "Addr 82->83 (Request)", 15},
          {"FC (5D)", 93, "", "SRD high (Send and Request Data with acknowledge)", 15},
          {"DSAP (3C)", 60, "", "Slave_Diagnosis", 15},
          {"SSAP (3E)", 62, "", "Chk_Cfg", 15},
          {"DU (AA)", 170, "", "", 15},
          {"DU (BB)", 187, "", "", 15},
          {"FCS (55)", 85, "", "", 15},
          {"ED (16)", 22, "", "End Delimiter", 15}}},
        {"SD2 whose LEr and repeated SD2 differ", {0x68, 0x05, 0x06, 0x69, 0x02, 0x03, 0x08, 0x3C, 0x3E, 0x89, 0x16},
         {{2, 5}},
         {{"SD2 (68)", 104, "", "Start Delimiter", 15},
          {"LE (05)", 5, "", "DataLen", 15},
          {"LEr (06)", 6, "", "LEr Error(Not equal to LE)", 7},
          {"SD2 (69)", 105, "", "SD2 Error(Not equal to SD2)", 7},
          {"DA (02)", 2, "", "", 15},
          {"SA (03)", 3, "", "Addr 03->02 (Response)", 15},
          {"FC (08)", 8, "", "Response FDL/FMA1/2 Data low and Send Data OK)", 15},
          {"3C", 60, "", "", 15},
          {"3E", 62, "", "", 15},
          {"FCS (89)", 137, "", "", 15},
          {"ED (16)", 22, "LE", "End Delimiter", 0}}},
        {"diagnosis response names its data units",
         {0x68, 0x0B, 0x0B, 0x68, 0x82, 0x83, 0x08, 0x3E, 0x3C, 0x02, 0x05, 0x00, 0x02, 0x80, 0x00, 0x00, 0x16}, {},
         {{"SD2 (68)", 104, "", "Start Delimiter", 15},
          {"LE (0B)", 11, "", "DataLen", 15},
          {"LEr (0B)", 11, "", "", 15},
          {"SD2 (68)", 104, "", "", 15},
          {"DA (82)", 130, "", "", 15},
          {"SA (83)", 131, "", "Addr 83->82 (Response)", 15},
          {"FC (08)", 8, "", "Response FDL/FMA1/2 Data low and Send Data OK)", 15},
          {"DSAP (3E)", 62, "", "Error(Not equal to 3C)", 7},
          {"SSAP (3C)", 60, "", "Error(Not equal to 3E)", 7},
          {"DU (02)", 2, "", "Station_status_1", 15},
          {"DU (05)", 5, "", "Station_status_2", 15},
          {"DU (00)", 0, "", "Station_status_3", 15},
          {"DU (02)", 2, "", "Para Master Address", 15},
          {"DU (80)", 128, "", "Ident_Number High Byte", 15},
          {"DU (00)", 0, "", "Ident_Number Low Byte", 15},
          {"FCS (00)", 0, "", "", 15},
          {"ED (16)", 22, "", "End Delimiter", 15}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        f.capture(telegram(c.chars, c.errors));
        EXPECT_EQ(f.store.Count(), qint64(c.rows.size()));
        expectRows(f, c.rows);
    }
}

TEST(ProfiBusDecoder, ShortTelegramShowsOnlyItsOwnCharacters)
{
    struct Case {
        const char *name;
        std::vector<int> chars;
        std::vector<ExpectRow> rows;
    };
    const std::vector<Case> cases = {
        {"SD1 cut after SA", {0x10, 0x05, 0x06},
         {{"SD1 (10)", 16, "", "Start Delimiter", 15},
          {"DA (05)", 5, "", "", 15},
          {"SA (06)", 6, "Short telegram", "Addr 06->05", 0}}},
        {"SD3 cut in its data", {0xA2, 0x04, 0x02, 0x6C, 0x11},
         {{"SD3 (A2)", 162, "", "Start Delimiter", 15},
          {"DA (04)", 4, "", "", 15},
          {"SA (02)", 2, "", "Addr 02->04 (Request)", 15},
          {"FC (6C)", 108, "", "SRD low (Send and Request Data with acknowledge)", 15},
          {"DU (11)", 17, "Short telegram", "", 0}}},
        {"SD4 cut after DA", {0xDC, 0x09}, {{"SD4 (DC)", 220, "", "Start Delimiter", 15}, {"DA (09)", 9, "Short telegram", "", 0}}},
        {"SD2 cut in its header", {0x68, 0x09, 0x08},
         {{"SD2 (68)", 104, "", "Start Delimiter", 15},
          {"LE (09)", 9, "", "DataLen", 15},
          {"LEr (08)", 8, "Short telegram", "LEr Error(Not equal to LE)", 0}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        // A whole telegram with other values first: none of them may show up
        // in the short one's rows.
        f.capture(telegram({0x10, 0x33, 0x44, 0x49, 0xC0, 0x16}) + telegram(c.chars));
        ASSERT_EQ(f.store.Count(), qint64(6 + c.rows.size()));
        expectRows(f, c.rows, 6);
    }
}

TEST(ProfiBusDecoder, TelegramBoundaries)
{
    // A start without an end is shown when the next telegram starts; one
    // still open at the end of the capture is not shown.
    Fixture f;
    f.capture(telegram({0xE5}, {}, true) + telegram({0xE5}) + telegram({0x10, 0x01}, {}, true));
    EXPECT_EQ(f.store.Count(), 2);

    // A telegram that reaches 1024 characters is dropped; the next one decodes.
    Fixture g;
    std::vector<int> chars(1030, 0x00);
    chars[0] = 0x68;
    g.capture(telegram(chars) + telegram({0xE5}));
    ASSERT_EQ(g.store.Count(), 1);
    EXPECT_EQ(g.cell(0, C::FrameHex), QLatin1String("SC (E5)"));

    // Characters outside a telegram make no rows.
    Fixture h;
    h.capture({EncodeTimeWord(5), ProfibusEventWord(0x10, true, false, true, 0, 1)});
    EXPECT_EQ(h.store.Count(), 0);
}

TEST(ProfiBusStatistics, CountsKindsFieldsAndCharacters)
{
    Fixture f;
    // SD1 with a 68h inside (not counted as a character), an SC, a second SD1
    // and an SD2 with two data units.
    f.capture(telegram({0x10, 0x68, 0x02, 0x49, 0xB3, 0x16}) + telegram({0xE5}) +
              telegram({0x10, 0x03, 0x02, 0x49, 0x4E, 0x16}) +
              telegram({0x68, 0x07, 0x07, 0x68, 0x83, 0x82, 0x5D, 0x3C, 0x3E, 0xAA, 0xBB, 0x55, 0x16}));
    const PTC_STAT_LIST tree = f.stat()->Snapshot();
    ASSERT_EQ(tree.size(), 4);
    EXPECT_EQ(QLatin1String(tree[0].name), QLatin1String("ProfiBus"));
    EXPECT_EQ(tree[0].childCount, 3);
    // The navigator: the kinds under the root, each kind's nine field items
    // in its own sub-list.
    EXPECT_EQ(testsupport::statTreeShape(tree), "ProfiBus(SD1 (10),SC (E5),SD2 (68))");
    EXPECT_EQ(QLatin1String(tree[1].name), QLatin1String("SD1 (10)"));
    EXPECT_EQ(QLatin1String(tree[2].name), QLatin1String("SC (E5)"));
    EXPECT_EQ(QLatin1String(tree[3].name), QLatin1String("SD2 (68)"));
    // SD1: two telegrams; characters: 1 + 4 (68h left out) + 1 + 5.
    EXPECT_EQ(tree[1].v2, 2);
    EXPECT_EQ(tree[1].v3, 11);
    EXPECT_TRUE(tree[1].rows == (QVector<qint32>{1, 7}));
    ASSERT_TRUE(tree[1].subList);
    const PTC_STAT_LIST &sd1 = *tree[1].subList;
    const char *const names[9] = {"Frame", "LE", "LEr", "DA", "SA", "FC", "DU", "FCS", "ED"};
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(QLatin1String(sd1[i].name), QLatin1String(names[i]));
    EXPECT_EQ(sd1[0].v2, 2);
    EXPECT_EQ(sd1[0].v3, 11);
    EXPECT_EQ(sd1[3].v2, 2);   // DA
    EXPECT_EQ(sd1[1].v2, 0);   // LE: not an SD1 field
    // SD2 (12 characters after the delimiter, two 68h of them): DU counts 2.
    const PTC_STAT_LIST &sd2 = *tree[3].subList;
    EXPECT_EQ(tree[3].v3, 1 + 12 - 1);
    EXPECT_EQ(sd2[6].v2, 2);
    EXPECT_EQ(sd2[6].v3, 2);
    EXPECT_EQ(sd2[1].v2, 1);
    EXPECT_EQ(sd2[5].v2, 1);
    // SC: the frame only.
    EXPECT_EQ((*tree[2].subList)[0].v2, 1);
    EXPECT_EQ((*tree[2].subList)[0].v3, 1);
    // The statistics count what the rows show: 6 + 1 + 6 + 13 rows.
    EXPECT_EQ(f.store.Count(), 26);
}

// The token telegram SD4 DA SA closes with its source address: its frame,
// DA and SA are counted, no end delimiter.
TEST(ProfiBusStatistics, TheTokenHasThreeCharacters)
{
    Fixture f;
    f.capture(telegram({0xDC, 0x05, 0x02}) + telegram({0xDC, 0x02, 0x05}));
    const PTC_STAT_LIST tree = f.stat()->Snapshot();
    ASSERT_EQ(tree.size(), 2);
    EXPECT_EQ(QLatin1String(tree[1].name), QLatin1String("SD4 (DC)"));
    EXPECT_EQ(tree[1].v2, 2);
    ASSERT_TRUE(tree[1].subList);
    const PTC_STAT_LIST &sd4 = *tree[1].subList;
    EXPECT_EQ(sd4[0].v2, 2);   // Frame
    EXPECT_EQ(sd4[3].v2, 2);   // DA
    EXPECT_EQ(sd4[4].v2, 2);   // SA
    EXPECT_EQ(sd4[8].v2, 0);   // ED
    EXPECT_EQ(f.store.Count(), 6);
}

// What the statistics count, on inputs that once broke their sums: a start
// and an end with no character between them close no telegram (the one
// before is not counted again), and every start character that names no
// kind counts in one "SD" item.
TEST(ProfiBusStatistics, EmptyTelegramsAndUnknownDelimiters)
{
    Fixture f;
    const std::vector<quint32> empty{EncodeTimeWord(100), ProfibusEventWord(0, false, true, true, 0, 0)};
    f.capture(telegram({0x10, 0x03, 0x02, 0x49, 0x4E, 0x16}) + empty + empty + telegram({0x55}) + telegram({0x56, 0x01}) +
              telegram({0x57}));
    const PTC_STAT_LIST tree = f.stat()->Snapshot();
    EXPECT_EQ(testsupport::statTreeShape(tree), "ProfiBus(SD1 (10),SD)");
    ASSERT_EQ(tree.size(), 3);
    EXPECT_EQ(tree[0].childCount, 2);
    EXPECT_EQ((*tree[1].subList)[0].v2, 1);   // one SD1 frame
    EXPECT_EQ(tree[1].v2, 1);
    EXPECT_EQ(tree[2].v2, 3);                 // three telegrams of unknown kind
    EXPECT_EQ(f.store.Count(), 6 + 3);
}

TEST(ProfiBusStatistics, ABlockCountsTheCharactersItHolds)
{
    // A telegram cut by the end of a block: the statistics read between the
    // blocks count the characters of the first one in their kind already.
    Fixture f;
    const std::vector<quint32> w = telegram({0x10, 0x03, 0x02, 0x49, 0x4E, 0x16});
    const int cut = 2 + 2 * 4;   // the start, SD1, DA, SA and FC
    PAFeed(&f.ctx, w.data(), cut * 4, 3);
    const PTC_STAT_LIST &mid = f.tree();
    ASSERT_EQ(mid.size(), 2);
    EXPECT_EQ(mid[1].v2, 1);
    EXPECT_EQ(mid[1].v3, 4);
    PAFeed(&f.ctx, w.data() + cut, int(w.size() - cut) * 4, 2);
    PAFeed(&f.ctx, nullptr, 0, 0);
    const PTC_STAT_LIST &end = f.tree();
    ASSERT_EQ(end.size(), 2);
    EXPECT_EQ(end[1].v3, 6);
    EXPECT_EQ((*end[1].subList)[0].v3, 6);   // Frame
    EXPECT_EQ(f.store.Count(), 6);
}

// The field items take their rows in runs when the tree is read: a reset
// of the statistics (as the page asks for it) forgets the rows kept aside
// with the tree, and the telegrams after it count in a fresh tree.
TEST(ProfiBusStatistics, AResetForgetsTheRowsKeptAside)
{
    Fixture f;
    const std::vector<quint32> sd1 = telegram({0x10, 0x03, 0x02, 0x49, 0x4E, 0x16});
    const std::vector<quint32> before = sd1 + sd1 + sd1 + telegram({0xE5});
    PAFeed(&f.ctx, before.data(), qint32(before.size() * 4), 3);
    f.ctx.statResetRequest = 1;
    PAStatistics(&f.ctx, 0);
    const std::vector<quint32> after = sd1 + sd1;
    PAFeed(&f.ctx, after.data(), qint32(after.size() * 4), 2);
    PAFeed(&f.ctx, nullptr, 0, 0);
    const PTC_STAT_LIST &tree = f.tree();
    ASSERT_EQ(tree.size(), 2);
    EXPECT_EQ(tree[0].childCount, 1);   // SD1 only: the SC before the reset is gone
    EXPECT_EQ(QLatin1String(tree[1].name), QLatin1String("SD1 (10)"));
    EXPECT_EQ(tree[1].v2, 2);
    EXPECT_EQ(tree[1].v3, 12);
    EXPECT_TRUE(tree[1].rows == (QVector<qint32>{19, 25}));
    ASSERT_TRUE(tree[1].subList);
    const PTC_STAT_LIST &fields = *tree[1].subList;
    EXPECT_EQ(fields[0].v2, 2);   // Frame
    EXPECT_EQ(fields[0].v3, 12);
    EXPECT_TRUE(fields[0].rows == (QVector<qint32>{19, 25}));
    EXPECT_EQ(fields[3].v2, 2);   // DA
    EXPECT_EQ(fields[8].v3, 2);   // ED
    EXPECT_EQ(f.store.Count(), 5 * 6 + 1);
}

// Statistics read while the capture runs, between any two blocks, are those
// of a capture stopped there; a reset forgets what the blocks before it counted.
TEST(ProfiBusStatistics, ATreeReadBetweenBlocksIsAStoppedCapturesTree)
{
    sim::PaStreamConfig cfg;
    cfg.seed = 3;
    cfg.sampleRate = 50000000;
    cfg.param.assign(720, 0);
    cfg.param[109] = 33;
    std::vector<uint32_t> demo;
    simpa::makeProfibusWordSource(cfg)->produce(2000000000ull, demo);
    const std::vector<quint32> words(demo.begin(), demo.end());
    std::mt19937 rng(11);
    testsupport::ExpectTreeBetweenBlocksAsAStoppedCapture(ProfiBusProtocolId, words, rng, 8, 50000000);
    testsupport::ExpectAResetForgetsTheBlocksBeforeIt(ProfiBusProtocolId, words, 50000000);
}

TEST(ProfiBusCapture, BlockWalkAgreesWithTheWordByWordWalker)
{
    // The demonstration traffic with odd words in it (any event word, time
    // words without ticks and with lost data, fillers) and a telegram too
    // long to keep, in blocks cut anywhere: the module's walk and the
    // generic walker word by word give the same rows, statistics and trace
    // samples.
    sim::PaStreamConfig cfg;
    cfg.seed = 7;
    cfg.sampleRate = 50000000;
    cfg.param.assign(720, 0);
    cfg.param[109] = 33;
    std::vector<uint32_t> demo;
    simpa::makeProfibusWordSource(cfg)->produce(20000000000ull, demo);
    std::mt19937 rng(5);
    // A character with any error code, in a telegram or between telegrams.
    std::vector<quint32> w = testsupport::WithOddWords(demo, rng, 400, [&rng](unsigned k, std::vector<quint32> &out) {
        if (k == 4)
            out.push_back(ProfibusEventWord(int(rng() % 256), true, false, false, int(rng() % 8), 1));
    });
    const std::vector<quint32> longOne = telegram(std::vector<int>(ProfiBusMaxChars + 5, 0x68));
    w.insert(w.begin() + std::ptrdiff_t(w.size() / 2), longOne.begin(), longOne.end());
    testsupport::ExpectSameCaptureInAnyBlocks<cPAProfiBus_FWData>(ProfiBusProtocolId, w, rng, 1000);
}

// The walker's data-lost mark belongs to no telegram: it has no kind, and a
// filter on telegram kinds keeps it, also as plain cells after a telegram
// without end delimiter (a token).
TEST(ProfiBusFilter, DataLostRowsBelongToNoTelegram)
{
    Fixture f;
    const std::vector<quint32> lost{0xC0000000u | (1u << 29) | 10u};
    f.capture(telegram({0xDC, 0x05, 0x02}) + lost + telegram({0xE5}));
    ASSERT_EQ(f.store.Count(), 5);
    EXPECT_EQ(f.cell(3, C::Information), QStringLiteral("*** Data Lost"));
    PARowStore plain;
    for (qint64 r = 0; r < f.store.Count(); ++r) {
        PAReportRecord rec;
        rec.time = f.time(r);
        rec.flags = quint8(f.flag(r));
        for (int c = 0; c < 4; ++c)
            rec.cells[c] = f.value(r, c);
        plain.Append(rec);
    }
    for (const PARowStore *s : {&f.store, &plain}) {
        int kind = -1;
        EXPECT_FALSE(ProfiBusRowKind(*s, 3, kind)) << kind;
        EXPECT_TRUE(ProfiBusRowKind(*s, 2, kind));
        EXPECT_EQ(kind, KindSD4);
        EXPECT_TRUE(ProfiBusRowKind(*s, 4, kind));
        EXPECT_EQ(kind, KindSC);
    }
    f.filter()[ProfiBusFilterField::Conditions + CondSD4] = 1;
    f.filter()[ProfiBusFilterField::Enabled] = 1;
    EXPECT_EQ(f.shown(), (std::vector<bool>{false, false, false, true, true}));
}

TEST(ProfiBusFilter, ConditionsHideOrKeepWholeTelegrams)
{
    // Rows: SD1 (6), SC (1), SD2 (13), SD4 (3), an unknown delimiter (1), a
    // short SD1 without its ED (3), SC (1).
    const std::vector<quint32> words =
        telegram({0x10, 0x03, 0x02, 0x49, 0x4E, 0x16}) + telegram({0xE5}) +
        telegram({0x68, 0x07, 0x07, 0x68, 0x83, 0x82, 0x5D, 0x3C, 0x3E, 0xED, 0xBB, 0x55, 0x16}) +
        telegram({0xDC, 0x05, 0x02}) + telegram({0x55}) + telegram({0x10, 0x03, 0x02}) + telegram({0xE5});
    auto rows = [](std::initializer_list<std::pair<bool, int>> runs) {
        std::vector<bool> v;
        for (const auto &[show, n] : runs)
            v.insert(v.end(), size_t(n), show);
        return v;
    };
    struct Case {
        const char *name;
        std::vector<int> conditions;
        std::vector<bool> shown;
    };
    const std::vector<Case> cases = {
        {"no condition", {}, rows({{true, 28}})},
        {"SD2 Packet", {CondSD2}, rows({{true, 7}, {false, 13}, {true, 8}})},
        {"SD1 Packet, also the short one", {CondSD1}, rows({{false, 6}, {true, 18}, {false, 3}, {true, 1}})},
        {"SC Packet", {CondSC}, rows({{true, 6}, {false, 1}, {true, 20}, {false, 1}})},
        {"Not SC Packet", {CondNotSC}, rows({{false, 6}, {true, 1}, {false, 20}, {true, 1}})},
        {"SD4 Packet: the token and no row after it", {CondSD4}, rows({{true, 20}, {false, 3}, {true, 5}})},
        {"Not SD4 Packet", {CondNotSD4}, rows({{false, 20}, {true, 3}, {false, 5}})},
        {"only the first Not counts", {CondNotSD2, CondNotSD4}, rows({{false, 7}, {true, 13}, {false, 8}})},
        {"hide before keep", {CondSD2, CondNotSD2}, rows({{false, 28}})},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        f.capture(words);
        ASSERT_EQ(f.store.Count(), 28);
        for (int k : c.conditions) {
            f.filter()[ProfiBusFilterField::Conditions + k] = 1;
            f.filter()[ProfiBusFilterField::Enabled] = 1;
        }
        EXPECT_EQ(f.shown(), c.shown);
    }
}

TEST(ProfiBusFilter, RowsOfPlainCellsAreJudgedByTheirTelegram)
{
    // Rows as a page file gives them back: plain cells.
    Fixture f;
    f.capture(telegram({0x10, 0x03, 0x02, 0x49, 0x4E, 0x16}) +
              telegram({0x68, 0x07, 0x07, 0x68, 0x83, 0x82, 0x5D, 0x3C, 0x3E, 0xAA, 0xBB, 0x55, 0x16}) +
              telegram({0xDC, 0x05, 0x02}) + telegram({0xE5}));
    PARowStore plain;
    for (qint64 r = 0; r < f.store.Count(); ++r) {
        PAReportRecord rec;
        rec.time = f.time(r);
        for (int c = 0; c < 4; ++c)
            rec.cells[c] = f.value(r, c);
        plain.Append(rec);
    }
    std::vector<int> kinds;
    for (qint64 r = 0; r < plain.Count(); ++r) {
        int k = -1;
        EXPECT_TRUE(ProfiBusRowKind(plain, r, k)) << r;
        kinds.push_back(k);
    }
    std::vector<int> want(6, KindSD1);
    want.insert(want.end(), 13, KindSD2);
    want.insert(want.end(), 3, KindSD4);
    want.push_back(KindSC);
    EXPECT_EQ(kinds, want);
}

TEST(ProfiBusParam, BlocksFollowTheSettings)
{
    struct Case {
        const char *name;
        bool port;
        int channel;
        quint32 rate;
        int startHigh;
        quint16 mask0, mask2;
        quint16 spb;
        quint8 b114;
        quint16 laChannel;
        quint32 laWord5;
    };
    // Samples per bit at the sample rate 10 x the rate (raised to a rate the
    // instrument runs at): 9600 -> 100 kHz -> 10; 500000 -> 5 MHz -> 10.
    const Case cases[] = {
        {"defaults", false, 0, 9600, 0, 0x0001, 0, 10, 0x00, 0, 0x0CBA9876u},
        {"LA channel 5, start bit high", false, 5, 500000, 1, 0x0020, 0, 10, 0x80, 5, 0x4CBA9876u},
        {"RS-485 port", true, 14, 12000000, 0, 0x4000, 0x8000, 16, 0x00, 12, 0x0CBA9876u},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        quint8 *b = f.param()->Blob();
        b[PAParam::PortFlag] = c.port ? 1 : 0;
        f.param()->SetField(ProfiBusParamField::Channel, c.channel);
        f.param()->SetField(ProfiBusParamField::StartHigh, c.startHigh);
        f.param()->SetBitRate(c.rate);
        f.param()->SetSampleRate(10ull * c.rate);
        quint8 *fw = nullptr;
        ASSERT_EQ(PABuildFwParam(&f.ctx, &fw), ProfiBusFwParamSize);
        EXPECT_EQ(PAGetLE<quint16>(fw, 0), c.mask0);
        EXPECT_EQ(PAGetLE<quint16>(fw, 2), c.mask2);
        EXPECT_EQ(PAGetLE<quint16>(fw, 109), c.spb);
        EXPECT_EQ(PAGetLE<quint16>(fw, 111), quint16(c.spb / 2));
        EXPECT_EQ(fw[113], 0x40);
        EXPECT_EQ(fw[114], c.b114);
        int nonZero = 0;
        for (int i = 4; i < ProfiBusFwParamSize; ++i)
            nonZero += (i < 109 || i > 114) && fw[i] != 0;
        EXPECT_EQ(nonZero, 0);
        delete[] fw;

        quint8 la[PADecodeSettingSize + 8];
        char label[16] = {};
        ASSERT_EQ(PALaConfigBlocks(&f.ctx, la, sizeof(la), nullptr, label), 1);
        EXPECT_STREQ(label, "ProfiBus");
        EXPECT_EQ(la[0], 1);
        EXPECT_EQ(PAGetLE<quint32>(la, 1), 0x54321000u);
        EXPECT_EQ(PAGetLE<quint32>(la, 5), c.laWord5);
        EXPECT_EQ(PAGetLE<quint32>(la, 9), c.rate);
        EXPECT_EQ(la[129], 1);
        EXPECT_EQ(PAGetLE<quint16>(la, 130), 1);
        EXPECT_EQ(PAGetLE<quint16>(la, 134), c.laChannel);
        EXPECT_EQ(PAGetLE<quint16>(la, 390), 1);
        EXPECT_EQ(PALaConfigBlocks(&f.ctx, la, PADecodeSettingSize - 1, nullptr, nullptr), 0);
    }
}

TEST(ProfiBusParam, DefaultsAndStoredBlobs)
{
    Fixture f;
    const quint8 *b = f.param()->Blob();
    EXPECT_EQ(PAGetLE<qint32>(b, 0), ProfiBusParamBlobSize);
    EXPECT_EQ(PAGetLE<qint32>(b, PAParam::ProtocolId), ProfiBusProtocolId);
    EXPECT_EQ(PAGetLE<quint16>(b, PAParam::ProbeThreshold), 1600);
    EXPECT_EQ(PAGetLE<quint64>(b, PAParam::SampleRate), 10000000u);
    EXPECT_EQ(PAGetLE<quint32>(b, PAParam::BitRate), 9600u);
    EXPECT_EQ(b[PAParam::TraceFlag], 1);
    EXPECT_EQ(PAGetLE<quint16>(b, PAParam::ChannelMask), 0x0FFF);
    EXPECT_EQ(f.param()->Field(ProfiBusParamField::Interface), 6);

    // A stored blob with fields out of range is brought back into range.
    quint8 stored[ProfiBusParamBlobSize];
    std::memcpy(stored, b, sizeof(stored));
    PASetLE<qint32>(stored, ProfiBusParamField::Channel, 99);
    PASetLE<qint32>(stored, ProfiBusParamField::StartHigh, -4);
    ASSERT_TRUE(PASetParam(&f.ctx, stored, sizeof(stored)));
    EXPECT_EQ(f.param()->Field(ProfiBusParamField::Channel), 0);
    EXPECT_EQ(f.param()->Field(ProfiBusParamField::StartHigh), 0);
    EXPECT_EQ(PAStatusText(&f.ctx, 3), QString());
}
