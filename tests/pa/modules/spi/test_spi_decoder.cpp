// The SPI decoder, statistics, filter and parameter blocks on the event
// sequences of their contract.

#include "pa/framework/PAReportRecord.h"
#include "pa/framework/ProtocolRegistry.h"
#include "pa/modules/common/ModuleContext.h"
#include "pa/modules/spi/SPIModule.h"
#include "pa/modules/common/StatTreeShape.h"
#include "sim/pa/I2CWords.h"
#include "sim/pa/SPIWords.h"

#include "support/engine/StatReadSchedule.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

using namespace pa::modules::spi;
using namespace simpa;
namespace F = SPIParamField;
namespace FF = SPIFilterField;

namespace {

constexpr qint64 kTickPs = 100000;   // 10 MHz, the default sample rate

struct SPIFixture : ModuleContext<cSPIParam> {
    SPIFixture() : ModuleContext(SPIProtocolId) {}
    quint8 *filter() { return ctx.filter->Blob(); }
    bool sdo(qint64 row) const { return store.At(quint64(row))->cells[SPICell::State].toLongLong() != 0; }
    QByteArray data(qint64 row) const { return store.At(quint64(row))->cells[SPICell::Data].toByteArray().mid(1); }
    QString ascii(qint64 row) const { return store.At(quint64(row))->cells[SPICell::Ascii].toString(); }
};

// A frame: start, the words (SDI byte, SDO = SDI ^ 0xFF unless given), end;
// one time word of 10 ticks before every event.
std::vector<quint32> frame(const std::vector<quint8> &sdi, std::vector<quint8> sdo = {})
{
    if (sdo.empty())
        for (quint8 b : sdi)
            sdo.push_back(quint8(b ^ 0xFF));
    std::vector<quint32> w{EncodeTimeWord(10), SPIFrameStartWord()};
    for (size_t i = 0; i < sdi.size(); ++i) {
        w.push_back(EncodeTimeWord(10));
        w.push_back(SPIDataWord(sdi[i], sdo[i]));
    }
    w.push_back(EncodeTimeWord(10));
    w.push_back(SPIFrameEndWord());
    return w;
}

std::vector<quint32> operator+(std::vector<quint32> a, const std::vector<quint32> &b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

std::vector<quint8> counting(int n, int from = 0)
{
    std::vector<quint8> v;
    for (int i = 0; i < n; ++i)
        v.push_back(quint8(from + i));
    return v;
}

} // namespace

TEST(SPIDecoder, OneFrameGivesAnSdiAndAnSdoRowKeyedOnTheFirstWord)
{
    SPIFixture f;
    f.capture(frame({0x41, 0x42, 0x0A}, {0x10, 0x7F, 0x7E}));
    ASSERT_EQ(f.store.Count(), 2);
    EXPECT_FALSE(f.sdo(0));
    EXPECT_TRUE(f.sdo(1));
    EXPECT_EQ(f.store.At(0)->time, 20 * kTickPs);
    EXPECT_EQ(f.store.At(1)->time, 20 * kTickPs);
    EXPECT_EQ(f.store.At(0)->flags, 15);
    EXPECT_EQ(f.store.At(0)->cells[SPICell::Data].toByteArray(), QByteArray::fromHex("0141420A"));
    EXPECT_EQ(f.data(1), QByteArray::fromHex("107F7E"));
    EXPECT_EQ(f.ascii(0), QStringLiteral("AB."));
    EXPECT_EQ(f.ascii(1), QStringLiteral("..~"));
    EXPECT_EQ(PAStatusText(&f.ctx, 0), QStringLiteral("SDI"));
    EXPECT_EQ(PAStatusText(&f.ctx, 1), QStringLiteral("SDO"));
}

TEST(SPIDecoder, WordWrapCutsLongFrames)
{
    struct Case {
        qint32 wrap;
        int words;
        std::vector<int> lengths;   // per line, in order
    } cases[] = {
        {0, 20, {8, 8, 4}}, {1, 20, {20}}, {0, 8, {8}}, {0, 9, {8, 1}}, {1, 1030, {1024, 6}}, {0, 1, {1}},
    };
    for (const Case &c : cases) {
        SPIFixture f;
        f.param()->SetField(F::WordWrap, c.wrap);
        f.capture(frame(counting(c.words)));
        ASSERT_EQ(f.store.Count(), qint64(2 * c.lengths.size())) << c.wrap << "/" << c.words;
        int from = 0;
        for (size_t r = 0; r < c.lengths.size(); ++r) {
            EXPECT_EQ(f.data(qint64(2 * r)), QByteArray(reinterpret_cast<const char *>(counting(c.lengths[r], from).data()),
                                                        c.lengths[r]))
                << c.wrap << "/" << c.words << " row " << r;
            EXPECT_EQ(f.data(qint64(2 * r + 1)).size(), c.lengths[r]);
            // Each row is keyed with the time of its first word.
            EXPECT_EQ(f.store.At(qint64(2 * r))->time, (20 + 10 * from) * kTickPs);
            from += c.lengths[r];
        }
    }
}

TEST(SPIDecoder, FrameStartEndAndCaptureEndCutRows)
{
    SPIFixture f;
    // Words before the first frame start count for nothing.
    std::vector<quint32> w{SPIDataWord(1, 2), SPIDataWord(3, 4), SPIFrameEndWord()};
    // A frame start cuts a frame that never ended; the last frame ends with the capture.
    w = w + std::vector<quint32>{SPIFrameStartWord(), SPIDataWord(0x11, 0), SPIDataWord(0x12, 0),
                                 SPIFrameStartWord(), SPIDataWord(0x21, 0), SPIFrameEndWord(),
                                 SPIFrameEndWord(), SPIFrameStartWord(), SPIDataWord(0x31, 0)};
    f.capture(w);
    ASSERT_EQ(f.store.Count(), 6);
    EXPECT_EQ(f.data(0), QByteArray::fromHex("1112"));
    EXPECT_EQ(f.data(2), QByteArray::fromHex("21"));
    EXPECT_EQ(f.data(4), QByteArray::fromHex("31"));
    const PTC_STAT_LIST &t = f.tree();
    ASSERT_EQ(t.size(), 2);
    EXPECT_EQ(t[0].v3, 4);   // words, not the two before the first frame
    EXPECT_EQ(t[0].v2, 3);   // rows
    for (const PTC_STAT &n : *t[0].subList)
        EXPECT_NE(n.v1, 1);
    // A new capture ignores words before its own first frame start again.
    f.store.Clear();
    f.capture({SPIDataWord(5, 6), SPIFrameEndWord()});
    EXPECT_EQ(f.store.Count(), 0);
}

TEST(SPIDecoder, LsbFirstMirrorsTheShownBytesButNotTheStatistics)
{
    SPIFixture f;
    f.param()->SetField(F::BitOrder, 1);
    f.param()->SetField(F::DataBits, 4);
    f.capture(frame({0x01, 0x41}, {0x0F, 0x06}));
    ASSERT_EQ(f.store.Count(), 2);
    // Four data bits keep the low nibble; the mirror is of all eight bits.
    EXPECT_EQ(f.data(0), QByteArray::fromHex("8080"));
    EXPECT_EQ(f.data(1), QByteArray::fromHex("F060"));
    EXPECT_EQ(f.ascii(0), QStringLiteral(".."));
    EXPECT_EQ(f.ascii(1), QStringLiteral(".`"));
    const PTC_STAT_LIST &t = f.tree();
    ASSERT_EQ(t[0].subList->size(), 1);
    EXPECT_EQ(t[0].subList->at(0).v1, 1);
    EXPECT_EQ(t[0].subList->at(0).v2, 2);
    EXPECT_STREQ(t[0].subList->at(0).name, "Data: 01");
    EXPECT_STREQ(t[1].subList->at(1).name, "Data: 06");
}

TEST(SPIDecoder, StatisticsCountTheWordsOfTheRows)
{
    SPIFixture f;
    std::mt19937 rng(7);
    std::vector<quint32> w;
    for (int fr = 0; fr < 30; ++fr) {
        std::vector<quint8> sdi, sdo;
        const int n = 1 + int(rng() % 19);
        for (int i = 0; i < n; ++i) {
            sdi.push_back(quint8(rng() % 6));
            sdo.push_back(quint8(0xF0 + rng() % 3));
        }
        w = w + frame(sdi, sdo);
    }
    f.capture(w);
    std::map<int, std::map<int, int>> counted;   // line -> value -> words
    std::map<int, std::map<int, std::set<qint32>>> rowsOf;
    std::map<int, int> rows;
    for (qint64 r = 0; r < f.store.Count(); ++r) {
        const int line = f.sdo(r) ? 1 : 0;
        ++rows[line];
        for (char b : f.data(r)) {
            ++counted[line][quint8(b)];
            rowsOf[line][quint8(b)].insert(qint32(r));
        }
    }
    const PTC_STAT_LIST &t = f.tree();
    ASSERT_EQ(t.size(), 2);
    EXPECT_EQ(testsupport::statTreeShape(t), "SDI,SDO");   // side by side in the navigator
    for (int line = 0; line < 2; ++line) {
        EXPECT_STREQ(t[line].name, line ? "SDO" : "SDI");
        EXPECT_EQ(t[line].id, line + 2);
        EXPECT_EQ(t[line].v2, rows[line]);
        int words = 0;
        ASSERT_EQ(t[line].subList->size(), int(counted[line].size()));
        for (const PTC_STAT &n : *t[line].subList) {
            EXPECT_EQ(n.v2, counted[line][n.v1]) << line << " " << n.v1;
            EXPECT_EQ(n.v3, -1);
            // Every counted row holds the value.
            for (qint32 r : n.rows)
                EXPECT_TRUE(rowsOf[line][n.v1].count(r)) << "row " << r;
            words += n.v2;
        }
        EXPECT_EQ(t[line].v3, words);
        EXPECT_EQ(t[line].rows.size(), rows[line]);
    }
}

// The statistics count the rows however often the tree is read meanwhile,
// with more rows than wait for a read at a time, and afresh after the page
// emptied the tree: every count, list and name as worked out from the rows
// (a value's list holds a row once for each of its words there).
TEST(SPIDecoder, StatisticsTheSameWheneverTheTreeIsRead)
{
    std::mt19937 rng(11);
    std::vector<quint32> words;
    for (int fr = 0; fr < 24000; ++fr) {
        std::vector<quint8> sdi, sdo;
        const int n = 1 + int(rng() % (fr % 50 == 0 ? 40 : 6));
        for (int i = 0; i < n; ++i) {
            sdi.push_back(quint8(rng() % 9));
            sdo.push_back(quint8(0x80 + rng() % 200));
        }
        const std::vector<quint32> w = frame(sdi, sdo);
        words.insert(words.end(), w.begin(), w.end());
    }
    struct Expected {
        quint32 value;
        qint32 count;
        QVector<qint32> rows;
    };
    struct Line {
        qint32 rowCount = 0, words = 0;
        QVector<qint32> rows;
        std::vector<Expected> values;   // first counted first
    };
    auto expected = [](const SPIFixture &f, qint64 from) {
        std::vector<Line> lines(2);
        for (qint64 r = from; r < f.store.Count(); ++r) {
            Line &l = lines[f.sdo(r) ? 1 : 0];
            ++l.rowCount;
            l.rows.append(qint32(r));
            for (const char b : f.data(r)) {
                const quint32 v = quint8(b);
                ++l.words;
                auto it = std::find_if(l.values.begin(), l.values.end(), [&](const Expected &e) { return e.value == v; });
                if (it == l.values.end())
                    it = l.values.insert(l.values.end(), Expected{v, 0, {}});
                it->count += 1;
                it->rows.append(qint32(r));
            }
        }
        return lines;
    };
    auto expectTree = [](const PTC_STAT_LIST &t, const std::vector<Line> &lines, const std::string &where) {
        ASSERT_EQ(t.size(), 2) << where;
        for (int line = 0; line < 2; ++line) {
            const std::string at = where + (line ? " SDO" : " SDI");
            const Line &l = lines[size_t(line)];
            EXPECT_EQ(t[line].v2, l.rowCount) << at;
            EXPECT_EQ(t[line].v3, l.words) << at;
            EXPECT_EQ(t[line].rows.toVector(), l.rows) << at;
            ASSERT_TRUE(t[line].subList) << at;
            const PTC_STAT_LIST &children = *t[line].subList;
            ASSERT_EQ(children.size(), int(l.values.size())) << at;
            for (int i = 0; i < children.size(); ++i) {
                const Expected &e = l.values[size_t(i)];
                char name[16];
                std::snprintf(name, sizeof(name), "Data: %02X", e.value);
                EXPECT_STREQ(children[i].name, name) << at;
                EXPECT_EQ(quint32(children[i].v1), e.value) << at;
                EXPECT_EQ(children[i].v2, e.count) << at << " " << name;
                EXPECT_EQ(children[i].v3, -1) << at;
                EXPECT_EQ(children[i].rows.toVector(), e.rows) << at << " " << name;
            }
        }
    };
    testsupport::ReadStatisticsAtAnyMoment<SPIFixture>(
        words, {size_t(29), size_t(3001), size_t(70000)}, 2 * 24000,
        [&](SPIFixture &f, qint64 firstRow, const std::string &where) {
            expectTree(f.tree(), expected(f, firstRow), where);
        });
}

TEST(SPIFilter, ValueListsNotAndHiddenLine)
{
    SPIFixture f;
    // Rows: SDI {41 43}, SDO {00 01}; SDI {42}, SDO {80}; SDI {10}, SDO {FF}
    f.capture(frame({0x41, 0x43}, {0x00, 0x01}) + frame({0x42}, {0x80}) + frame({0x10}, {0xFF}));
    ASSERT_EQ(f.store.Count(), 6);
    struct Case {
        std::vector<qint32> sdi, sdo;   // empty: list not present
        bool notSdi, notSdo;
        qint32 hidden;
        const char *shown;   // per row
    } cases[] = {
        {{}, {}, false, false, 0, "111111"},
        {{0x41, 0x42}, {}, false, false, 0, "010111"},
        {{0x41, 0x42}, {}, true, false, 0, "111101"},
        {{}, {0x80, 0xFF}, false, false, 0, "111010"},
        {{}, {0x80, 0xFF}, false, true, 0, "101111"},
        {{0x141, 0x10}, {}, false, false, 0, "111101"},   // above 0xFF never matches
        {{}, {}, false, false, 1, "010101"},
        {{}, {}, false, false, 2, "101010"},
        {{0x10}, {}, true, false, 2, "000010"},
    };
    for (const Case &c : cases) {
        quint8 blob[SPIFilterBlobSize] = {};
        PASetLE<qint32>(blob, 0, SPIFilterBlobSize);
        blob[FF::Enabled] = 1;
        for (size_t i = 0; i < c.sdi.size(); ++i)
            PASetLE<qint32>(blob, FF::SdiValues + 4 * int(i), c.sdi[i]);
        for (size_t i = 0; i < c.sdo.size(); ++i)
            PASetLE<qint32>(blob, FF::SdoValues + 4 * int(i), c.sdo[i]);
        PASetLE<qint32>(blob, FF::SdiCount, qint32(c.sdi.size()));
        PASetLE<qint32>(blob, FF::SdoCount, qint32(c.sdo.size()));
        blob[FF::SdiPresent] = !c.sdi.empty();
        blob[FF::SdoPresent] = !c.sdo.empty();
        blob[FF::NotSdi] = c.notSdi;
        blob[FF::NotSdo] = c.notSdo;
        PASetLE<qint32>(blob, FF::HiddenLine, c.hidden);
        ASSERT_TRUE(PASetFilter(&f.ctx, blob, sizeof(blob), 0));
        QString shown;
        for (qint64 r = 0; r < 6; ++r)
            shown += PARowPredicate(&f.ctx, r, 0) ? QLatin1Char('1') : QLatin1Char('0');
        EXPECT_EQ(shown, QString::fromLatin1(c.shown)) << c.shown;
    }
    // A stored count beyond the list reads only the list.
    quint8 blob[SPIFilterBlobSize] = {};
    PASetLE<qint32>(blob, 0, SPIFilterBlobSize);
    blob[FF::Enabled] = 1;
    blob[FF::SdiPresent] = 1;
    PASetLE<qint32>(blob, FF::SdiCount, 1 << 30);
    ASSERT_TRUE(PASetFilter(&f.ctx, blob, sizeof(blob), 0));
    EXPECT_EQ(PARowPredicate(&f.ctx, 0, 0), 1);
    // Disabled: everything shows.
    blob[FF::Enabled] = 0;
    PASetLE<qint32>(blob, FF::HiddenLine, 1);
    ASSERT_TRUE(PASetFilter(&f.ctx, blob, sizeof(blob), 0));
    EXPECT_EQ(PARowPredicate(&f.ctx, 0, 0), 1);
}

TEST(SPIParam, DefaultsFirmwareBlockAndLaRecord)
{
    SPIFixture f;
    const quint8 *b = f.param()->Blob();
    EXPECT_EQ(PAGetLE<qint32>(b, 0), SPIParamBlobSize);
    EXPECT_EQ(PAGetLE<qint32>(b, 4), SPIProtocolId);
    EXPECT_EQ(PAGetLE<quint16>(b, PAParam::ChannelMask), 0x1FF);
    EXPECT_EQ(PAGetLE<quint16>(b, PAParam::ProbeThreshold), 1600);
    EXPECT_EQ(f.param()->GetSampleRate(), 10000000u);
    EXPECT_EQ(SpiSampleRates[f.param()->Field(F::SampleRateIndex)], 50000000u);

    struct Case {
        qint32 clk, cs, sdi, sdo, polarity, edge, order, bits, optA, optB, idle, iface;
        quint8 b109, b110;
        quint32 idleField;
        quint16 laFlags;
    } cases[] = {
        {0, 1, 2, 3, 0, 0, 0, 8, 0, 0, 50, 3, 0x20, 0x00, 50, 0x943},
        {5, 7, 9, 15, 1, 1, 1, 4, 9, 6, 0, 0, 0xC0, 0x16, 0, 0x90D},
        {1, 0, 3, 2, 1, 0, 0, 7, 2, 15, 0x3FFFF, 7, 0xA0, 0x27, 0x3FFFF, 0x941},
    };
    for (const Case &c : cases) {
        f.param()->SetField(F::ClkChannel, c.clk);
        f.param()->SetField(F::CsChannel, c.cs);
        f.param()->SetField(F::SdiChannel, c.sdi);
        f.param()->SetField(F::SdoChannel, c.sdo);
        f.param()->SetField(F::CsPolarity, c.polarity);
        f.param()->SetField(F::LatchEdge, c.edge);
        f.param()->SetField(F::BitOrder, c.order);
        f.param()->SetField(F::DataBits, c.bits);
        f.param()->SetField(F::OptionA, c.optA);
        f.param()->SetField(F::OptionB, c.optB);
        f.param()->SetField(F::IdleTime, c.idle);
        f.param()->SetField(F::Interface, c.iface);
        quint8 *fw = nullptr;
        ASSERT_EQ(PABuildFwParam(&f.ctx, &fw), SPIFwParamSize);
        quint8 expect[SPIFwParamSize] = {};
        PASetLE<quint16>(expect, 0, quint16(1u << c.clk));
        PASetLE<quint16>(expect, 2, quint16(1u << c.cs));
        PASetLE<quint16>(expect, 4, quint16(1u << c.sdi));
        PASetLE<quint16>(expect, 6, quint16(1u << c.sdo));
        expect[109] = c.b109;
        expect[110] = c.b110;
        expect[111] = quint8(c.idleField);
        expect[112] = quint8(c.idleField >> 8);
        expect[113] = quint8(c.idleField >> 16);
        expect[114] = quint8(c.bits);
        expect[135] = quint8(1u << c.iface);
        EXPECT_EQ(QByteArray(reinterpret_cast<char *>(fw), SPIFwParamSize).toHex(),
                  QByteArray(reinterpret_cast<char *>(expect), SPIFwParamSize).toHex());
        delete[] fw;

        quint8 la[PADecodeSettingSize + 8];
        char label[32] = {};
        ASSERT_EQ(PALaConfigBlocks(&f.ctx, la, sizeof(la), nullptr, label), 1);
        quint8 rec[PADecodeSettingSize] = {};
        rec[0] = 1;
        PASetLE<quint32>(rec, 1, 0x5300u);
        PASetLE<quint32>(rec, 5, quint32(c.bits - 4) | 0x20060u);
        PASetLE<quint32>(rec, 9, 0x8008u);
        rec[129] = 1;
        PASetLE<quint16>(rec, 130, c.laFlags);
        PASetLE<quint16>(rec, 134, quint16(c.cs));
        PASetLE<quint16>(rec, 136, quint16(c.sdi));
        PASetLE<quint16>(rec, 138, quint16(c.sdo));
        PASetLE<quint16>(rec, 140, quint16(c.clk));
        PASetLE<quint16>(rec, 390, 4);
        EXPECT_EQ(QByteArray(reinterpret_cast<char *>(la), PADecodeSettingSize).toHex(),
                  QByteArray(reinterpret_cast<char *>(rec), PADecodeSettingSize).toHex());
        EXPECT_STREQ(label, "SPI");
    }
    quint8 small[100];
    EXPECT_EQ(PALaConfigBlocks(&f.ctx, small, sizeof(small), nullptr, nullptr), 0);
}

TEST(SPIParam, StoredSettingsOutOfRangeAreBounded)
{
    SPIFixture f;
    quint8 blob[SPIParamBlobSize];
    std::memcpy(blob, f.param()->Blob(), sizeof(blob));
    const std::pair<int, qint32> bad[] = {
        {F::DataBits, 40},   {F::DataBits, 0},   {F::Interface, 31},  {F::ClkChannel, -1},
        {F::SdoChannel, 16}, {F::WordWrap, 7},   {F::SampleRateIndex, 9}, {F::IdleTime, -5},
    };
    for (const auto &b : bad)
        PASetLE<qint32>(blob, b.first, b.second);
    ASSERT_TRUE(PASetParam(&f.ctx, blob, sizeof(blob)));
    EXPECT_EQ(f.param()->Field(F::DataBits), 8);
    EXPECT_EQ(f.param()->Field(F::Interface), 3);
    EXPECT_EQ(f.param()->Field(F::ClkChannel), 0);
    EXPECT_EQ(f.param()->Field(F::SdoChannel), 3);
    EXPECT_EQ(f.param()->Field(F::WordWrap), 0);
    EXPECT_EQ(f.param()->Field(F::SampleRateIndex), 2);
    EXPECT_EQ(f.param()->Field(F::IdleTime), 50);
    // Sixteen data bits: both lines keep the low byte of their half, names get four digits.
    f.param()->SetField(F::DataBits, 16);
    f.capture(frame({}) + std::vector<quint32>{SPIFrameStartWord(), SPIDataWord(0x34, 0x12)});
    ASSERT_EQ(f.store.Count(), 2);
    EXPECT_EQ(f.data(0), QByteArray::fromHex("34"));
    EXPECT_EQ(f.data(1), QByteArray::fromHex("12"));
    EXPECT_STREQ(f.tree()[0].subList->at(0).name, "Data: 0034");
}

TEST(SPIDecoder, MalformedStreamsStayInBounds)
{
    std::mt19937 rng(101);
    for (int round = 0; round < 40; ++round) {
        SPIFixture f;
        f.param()->SetField(F::WordWrap, qint32(rng() % 3));
        f.param()->SetField(F::DataBits, qint32(rng() % 40) - 4);
        f.param()->SetField(F::BitOrder, qint32(rng() % 2));
        std::vector<quint32> words(200 + rng() % 3000);
        for (quint32 &w : words)
            w = rng() | (rng() % 4 ? 0x80000000u : 0u);
        PAFeed(&f.ctx, words.data(), qint32(words.size() * 4), 3);
        PAFeed(&f.ctx, words.data(), 3, 2);   // shorter than a word
        PAFeed(&f.ctx, nullptr, 0, 0);
        qint64 bytes = 0;
        for (qint64 r = 0; r < f.store.Count(); ++r) {
            if (!f.store.At(quint64(r))->cells[SPICell::State].isValid())
                continue;   // "*** Data Lost"
            const int n = f.data(r).size();
            EXPECT_GE(n, 1);
            EXPECT_LE(n, 1024);
            bytes += n;
        }
        const PTC_STAT_LIST &t = f.tree();
        ASSERT_EQ(t.size(), 2);
        EXPECT_EQ(qint64(t[0].v3) + t[1].v3, bytes);
    }
}
