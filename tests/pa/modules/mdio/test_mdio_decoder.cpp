// The MDIO decoder, names, statistics, filter and parameter blocks on the
// event sequences of their contract, and on the demonstration board's frames.

#include "pa/framework/PAReportRecord.h"
#include "pa/framework/ProtocolRegistry.h"
#include "pa/modules/common/ModuleContext.h"
#include "pa/modules/mdio/MDIOModule.h"
#include "sim/pa/I2CWords.h"
#include "sim/pa/MdioBus.h"
#include "sim/pa/MdioWords.h"
#include "sim/pa/WordClock.h"
#include "tests/support/engine/WalkTwoWays.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <vector>

using namespace pa::modules::mdio;
using namespace simpa;
namespace F = MDIOParamField;
namespace FF = MDIOFilterField;
namespace C = MDIOCell;

namespace {

struct MdioFixture : ModuleContext<cMDIOParam> {
    MdioFixture() : ModuleContext(MDIOProtocolId) {}
    QString text(qint64 row, int c) const { return cell(row, c).toString(); }
};

std::vector<quint32> frame(const std::vector<quint8> &bytes)
{
    std::vector<quint32> w{EncodeTimeWord(10), MdioStartWord()};
    for (size_t i = 0; i < bytes.size(); ++i) {
        w.push_back(EncodeTimeWord(8));
        w.push_back(MdioByteWord(bytes[i], i + 1 == bytes.size()));
    }
    return w;
}

std::vector<quint8> bytesOf(int st, int op, int phy, int reg, quint16 data)
{
    const auto b = MdioFrameBytes(st, op, phy, reg, data);
    return {b[0], b[1], b[2], b[3]};
}

std::vector<quint32> operator+(std::vector<quint32> a, const std::vector<quint32> &b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

} // namespace

TEST(MDIODecoder, FramesGiveTheirCells)
{
    struct Case {
        std::vector<quint8> bytes;
        const char *st, *op;
        int phy;
        const char *reg, *data;
    } cases[] = {
        {{0x60, 0x88, 0x01, 0x41}, "Clause 22", "Read", 1, "02", "0141"},
        {{0x00, 0x06, 0x00, 0x07}, "Clause 45", "Address", 0, "PMD/PMA(01)", "PMA/PMD control 2(0007)"},
        {bytesOf(0, 0, 3, 3, 100), "Clause 45", "Address", 3, "PCS(03)", "Reserved(0064)"},
        {bytesOf(0, 0, 3, 1, 0x8005), "Clause 45", "Address", 3, "PMD/PMA(01)", "Vendor specific(8005)"},
        {bytesOf(0, 0, 1, 6, 0x0002), "Clause 45", "Address", 1, "TC(06)", "Reserved(0002)"},
        {bytesOf(0, 0, 1, 7, 0x0000), "Clause 45", "Address", 1, "Auto-Negotiation(07)", "Reserved(0000)"},
        {bytesOf(0, 0, 1, 20, 0x0000), "Clause 45", "Address", 1, "Reserved(14)", "Reserved(0000)"},
        {bytesOf(0, 1, 31, 1, 0x1234), "Clause 45", "Write", 31, "PMD/PMA(01)", "1234"},
        {bytesOf(0, 2, 2, 3, 0xABCD), "Clause 45", "Read Inc.", 2, "PCS(03)", "ABCD"},
        {bytesOf(0, 3, 2, 31, 0x0001), "Clause 45", "Read", 2, "Vendor specific 2(1F)", "0001"},
        {bytesOf(1, 1, 2, 4, 0x01E1), "Clause 22", "Write", 2, "04", "01E1"},
        {bytesOf(1, 0, 2, 4, 0x01E1), "Clause 22", "Unknown", 2, "04", "01E1"},
        {bytesOf(3, 2, 5, 9, 0x0009), "", "Unknown", 5, "09", "0009"},
        {bytesOf(2, 1, 5, 9, 0x0009), "", "Unknown", 5, "09", "0009"},
    };
    for (const Case &c : cases) {
        MdioFixture f;
        f.capture(frame(c.bytes));
        ASSERT_EQ(f.store.Count(), 1) << c.data;
        EXPECT_EQ(f.text(0, C::ST), QLatin1String(c.st)) << c.data;
        EXPECT_EQ(f.text(0, C::OP), QLatin1String(c.op)) << c.data;
        EXPECT_EQ(f.cell(0, C::PhyAddr).toLongLong(), c.phy) << c.data;
        EXPECT_EQ(f.text(0, C::RegAddr), QLatin1String(c.reg)) << c.data;
        EXPECT_EQ(f.text(0, C::Data), QLatin1String(c.data));
        EXPECT_EQ(f.text(0, C::Error), QString());
        EXPECT_EQ(f.store.At(0)->flags, 15);
        EXPECT_EQ(f.store.At(0)->time, 10 * 20000) << "the frame start's time (50 MHz)";
    }
}

TEST(MDIONames, TablesAndRangeRules)
{
    int n = 0;
    const MdioRegisterEntry *t = MdioRegisterTable(&n);
    ASSERT_EQ(n, 645);
    std::map<int, int> perDevice, ends;
    for (int i = 0; i < n; ++i)
        (t[i].reg < 0 ? ends : perDevice)[t[i].deviceType]++;
    EXPECT_EQ(perDevice, (std::map<int, int>{{1, 353}, {2, 63}, {3, 142}, {4, 41}, {5, 41}}));
    EXPECT_EQ(ends, (std::map<int, int>{{1, 1}, {2, 1}, {3, 1}, {4, 1}, {6, 1}}));
    EXPECT_EQ(t[n - 1].deviceType, 6);
    int types = 0;
    const MdioDeviceTypeEntry *d = MdioDeviceTypeTable(&types);
    EXPECT_EQ(types, 18);
    EXPECT_EQ(d[types - 1].number, -1);

    const struct {
        int d, r;
        const char *name;
    } names[] = {
        {1, 0, "PMA/PMD control 1"}, {1, 3, "PMA/PMD device identifier"}, {1, 31, "10P/2B PMA/PMD status "},
        {1, 17, "Reserved"}, {1, 1809, "Reserved"}, {1, 32768, "Vendor specific"}, {1, 40000, "Vendor specific"},
        {1, 65535, "Vendor specific"}, {1, 1453, "PMD training pattern, lanes 3"},
        {2, 46, "10G WIS J1 transmit"}, {2, 80, "Reserved"},
        {3, 23, ""}, {3, 83, "Reserved"}, {3, 100, "Reserved"}, {3, 210, "BIP error counters, lanes 0 through 19"},
        {3, 221, "Reserved"}, {3, 420, "Reserved"}, {3, 1809, "Reserved"}, {3, 20000, "Reserved"},
        {3, 32767, "Reserved"}, {3, 32769, "Vendor specific"},
        {4, 23, ""}, {4, 26, "Reserved"}, {4, 27, "Reserved"}, {4, 1805, "TimeSync PHY XS receive path data delay"},
        {5, 14, "DTE XS devices in package"}, {5, 23, "Reserved"}, {5, 50000, "Vendor specific"},
        {6, 0, "Reserved"}, {0, 0, "Reserved"}, {7, 32768, "Reserved"},
    };
    for (const auto &c : names)
        EXPECT_EQ(MdioRegisterText(c.d, c.r), QLatin1String(c.name)) << c.d << "." << c.r;
    const struct {
        int number;
        const char *name;
    } devices[] = {{1, "PMD/PMA"}, {13, "Power Unit"}, {14, "Reserved"}, {28, "PLCA"}, {31, "Vendor specific 2"},
                   {0, "Reserved"}, {32, "Reserved"}};
    for (const auto &c : devices)
        EXPECT_EQ(MdioDeviceTypeText(c.number), QLatin1String(c.name)) << c.number;
    char small[8];
    MdioRegisterName(1, 0, small, sizeof(small));
    EXPECT_STREQ(small, "PMA/PMD") << "cut to the buffer, terminated";
}

TEST(MDIODecoder, ShortFramesShowWhatCameAndNeverEarlierBytes)
{
    MdioFixture f;
    // A whole frame first: its bytes must not show in the short ones after it.
    f.capture(frame({0x60, 0x88, 0x01, 0x41}) + frame({0x6A}) + frame({0x50, 0x0C}) + frame({0x50, 0x0C, 0x12}) +
              frame({}));
    ASSERT_EQ(f.store.Count(), 4) << "a frame without bytes gives no row";
    const char *data[3] = {"6A", "50 0C", "50 0C 12"};
    for (int r = 1; r <= 3; ++r) {
        EXPECT_EQ(f.text(r, C::Data), QLatin1String(data[r - 1])) << r;
        EXPECT_EQ(f.text(r, C::Error), QStringLiteral("Short frame")) << r;
        EXPECT_FALSE(f.cell(r, C::PhyAddr).isValid()) << r;
        EXPECT_EQ(f.text(r, C::ST), QString()) << r;
        EXPECT_EQ(f.store.At(quint64(r))->flags, 0) << r;
    }
    const PTC_STAT_LIST &t = f.tree();
    ASSERT_EQ(t.size(), 6) << "only the whole frame is counted";
    EXPECT_EQ(t.at(1).v2, 1);
}

TEST(MDIODecoder, TurnaroundErrors)
{
    // A TA error after the second byte: the bytes so far as a TA row, then the
    // rest of the frame with "TA".
    MdioFixture f;
    std::vector<quint32> w{EncodeTimeWord(10), MdioStartWord(), MdioByteWord(0x68), MdioByteWord(0x47),
                           MdioTaErrorWord(), MdioByteWord(0xFF), MdioByteWord(0xFF, true)};
    f.capture(w + frame({0x60, 0x88, 0x01, 0x41}));
    ASSERT_EQ(f.store.Count(), 3);
    EXPECT_EQ(f.text(0, C::ST), QStringLiteral("Clause 22"));
    EXPECT_EQ(f.text(0, C::OP), QStringLiteral("Read"));
    EXPECT_FALSE(f.cell(0, C::PhyAddr).isValid());
    EXPECT_EQ(f.text(0, C::RegAddr), QString());
    EXPECT_EQ(f.text(0, C::Error), QStringLiteral("TA"));
    EXPECT_EQ(f.store.At(0)->flags, 0);
    EXPECT_EQ(f.text(1, C::Data), QStringLiteral("FF FF"));
    EXPECT_EQ(f.text(1, C::Error), QStringLiteral("TA, Short frame"));
    EXPECT_EQ(f.text(2, C::Error), QString()) << "a new frame clears the error";
    EXPECT_EQ(f.store.At(2)->flags, 15);

    // A frame that produced a TA row and never completed: the next frame's
    // TA error drops its bytes silently.
    MdioFixture g;
    std::vector<quint32> v{MdioStartWord(), MdioByteWord(0x68), MdioTaErrorWord(), MdioStartWord(),
                           MdioByteWord(0x68), MdioByteWord(0x47), MdioTaErrorWord(), MdioByteWord(0x00),
                           MdioByteWord(0x00), MdioByteWord(0x00), MdioByteWord(0x01, true)};
    g.capture(v);
    ASSERT_EQ(g.store.Count(), 2);
    EXPECT_EQ(g.text(0, C::Error), QStringLiteral("TA"));
    EXPECT_EQ(g.text(1, C::Error), QStringLiteral("TA"));
    EXPECT_EQ(g.text(1, C::Data), QStringLiteral("Reserved(0001)")) << "after the silent drop four bytes came";
}

TEST(MDIOStat, GroupsPerPhy)
{
    MdioFixture f;
    f.capture(frame(bytesOf(1, 2, 1, 1, 0)) + frame(bytesOf(1, 1, 2, 0, 0)) + frame(bytesOf(0, 0, 1, 3, 1)) +
              frame(bytesOf(0, 2, 1, 3, 1)));
    const PTC_STAT_LIST &t = f.tree();
    ASSERT_EQ(t.size(), 11);
    EXPECT_STREQ(t.at(0).name, "MDIO Bus");
    EXPECT_EQ(t.at(0).childCount, 2);
    EXPECT_EQ(t.at(0).v2, -1);
    const PTC_STAT &g1 = t.at(1);
    EXPECT_STREQ(g1.name, "PHYADDR: 01");
    EXPECT_EQ(g1.childCount, 4);
    EXPECT_EQ(g1.v1, 1);
    EXPECT_EQ(g1.v2, 3);
    EXPECT_EQ(g1.v3, 6);
    EXPECT_EQ(QVector<qint32>(g1.rows.begin(), g1.rows.end()), (QVector<qint32>{1, 2, 3})) << "row 0 listed as 1";
    EXPECT_STREQ(t.at(2).name, "Read");
    EXPECT_EQ(t.at(2).v2, 1);
    EXPECT_EQ(t.at(4).v2, 1) << "Address";
    EXPECT_EQ(t.at(5).v2, 1) << "Read Inc.";
    EXPECT_EQ(t.at(5).v3, 2);
    ASSERT_TRUE(g1.subList);
    const PTC_STAT_LIST &detail = *g1.subList;
    ASSERT_EQ(detail.size(), 4);
    EXPECT_STREQ(detail.at(0).name, "PHYADDR");
    EXPECT_EQ(detail.at(0).v2, 3);
    EXPECT_EQ(detail.at(1).v2, 3);
    EXPECT_EQ(detail.at(2).v2, 2) << "Data";
    EXPECT_EQ(detail.at(3).v2, 1) << "Address";
    EXPECT_STREQ(t.at(6).name, "PHYADDR: 02");
    EXPECT_EQ(t.at(6).v2, 1);
    EXPECT_EQ(t.at(8).v2, 1) << "Write";
}

TEST(MDIOFilter, HideItems)
{
    MdioFixture f;
    f.capture(frame(bytesOf(1, 2, 1, 2, 0x0141)) + frame(bytesOf(1, 1, 31, 4, 0x01E1)) +
              frame(bytesOf(0, 0, 1, 3, 0x0001)) + frame(bytesOf(0, 2, 1, 3, 0x1234)));
    ASSERT_EQ(f.store.Count(), 4);
    struct Case {
        std::vector<std::pair<int, qint32>> fields;   // offset, i32 value (u8 for the "on" bytes)
        std::vector<int> shown;
    } cases[] = {
        {{}, {1, 1, 1, 1}},
        {{{FF::PhyOn, 1}, {FF::PhyValue, 31}}, {1, 0, 1, 1}},
        {{{FF::PhyOn, 1}, {FF::PhyValue, 31}, {FF::PhyNot, 1}}, {0, 1, 0, 0}},
        {{{FF::RegOn, 1}, {FF::RegValue, 3}}, {1, 1, 0, 0}},
        {{{FF::DataOn, 1}, {FF::DataValue, 0x0001}}, {1, 1, 0, 1}},
        {{{FF::DataOn, 1}, {FF::DataValue, 0x0141}, {FF::DataNot, 1}}, {1, 0, 0, 0}},
        {{{FF::HideRead, 1}}, {0, 1, 1, 1}},
        {{{FF::HideAddress, 1}, {FF::HideReadInc, 1}}, {1, 1, 0, 0}},
        {{{FF::HideWrite, 1}}, {1, 0, 1, 1}},
    };
    for (size_t k = 0; k < std::size(cases); ++k) {
        quint8 *b = f.ctx.filter->Blob();
        std::memset(b + 4, 0, MDIOFilterBlobSize - 4);
        b[FF::Enabled] = 1;
        for (const auto &fv : cases[k].fields) {
            if (fv.first == FF::PhyOn || fv.first == FF::RegOn || fv.first == FF::DataOn)
                b[fv.first] = quint8(fv.second);
            else
                PASetLE<qint32>(b, fv.first, fv.second);
        }
        for (int r = 0; r < 4; ++r)
            EXPECT_EQ(PARowPredicate(&f.ctx, r, 0) != 0, cases[k].shown[size_t(r)] != 0) << "case " << k << " row " << r;
    }
}

TEST(MDIOParam, BlocksFromTheSettings)
{
    struct Case {
        int mdc, mdio;
        bool bypass;
        int preamble;
        quint8 b109, b110;
    } cases[] = {{0, 1, true, 32, 0x50, 31}, {2, 3, true, 32, 0x50, 31}, {4, 9, false, 3, 0x40, 2}};
    for (const Case &c : cases) {
        MdioFixture f;
        f.param()->SetField(F::MdcChannel, c.mdc);
        f.param()->SetField(F::MdioChannel, c.mdio);
        f.ctx.param->Blob()[F::BypassTa] = c.bypass;
        f.param()->SetField(F::PreambleBits, c.preamble);
        quint8 *fw = nullptr;
        ASSERT_EQ(PABuildFwParam(&f.ctx, &fw), MDIOFwParamSize);
        std::vector<quint8> expected(MDIOFwParamSize, 0);
        PASetLE<quint16>(expected.data(), 0, quint16(1u << c.mdc));
        PASetLE<quint16>(expected.data(), 2, quint16(1u << c.mdio));
        expected[109] = c.b109;
        expected[110] = c.b110;
        EXPECT_EQ(std::vector<quint8>(fw, fw + MDIOFwParamSize), expected) << c.mdc;
        delete[] fw;

        std::vector<quint8> rec(PADecodeSettingSize, 0);
        char label[16] = {};
        ASSERT_EQ(PALaConfigBlocks(&f.ctx, rec.data(), PADecodeSettingSize, nullptr, label), 1);
        EXPECT_STREQ(label, "MDIO");
        EXPECT_EQ(PAGetLE<quint32>(rec.data(), 5), 0x65543210u);
        EXPECT_EQ(PAGetLE<quint32>(rec.data(), 9), quint32(c.preamble << 6 | 0x1A));
        EXPECT_EQ(PAGetLE<quint16>(rec.data(), 130), 0x4001);
        EXPECT_EQ(PAGetLE<quint16>(rec.data(), 134), c.mdc);
        EXPECT_EQ(PAGetLE<quint16>(rec.data(), 136), c.mdio);
        EXPECT_EQ(PAGetLE<quint16>(rec.data(), 390), 2);
        EXPECT_EQ(PALaConfigBlocks(&f.ctx, rec.data(), 391, nullptr, nullptr), 0);
    }
}

TEST(MDIOParam, StoredLayoutMarkPicksTheColumns)
{
    MdioFixture f;
    EXPECT_EQ(ColumnWidth(&f.ctx, 5, 0), 360);
    quint8 blob[MDIOParamBlobSize];
    std::memcpy(blob, f.ctx.param->Blob(), sizeof(blob));
    blob[PAParam::ModuleByte] = 0;
    ASSERT_TRUE(PASetParam(&f.ctx, blob, sizeof(blob)));
    EXPECT_EQ(ColumnWidth(&f.ctx, 5, 0), 200);
    EXPECT_EQ(ColumnKind(&f.ctx, 5, 0), 7);
    f.capture(frame({0x60, 0x88, 0x01, 0x41}));
    EXPECT_EQ(ColumnWidth(&f.ctx, 5, 0), 360) << "a capture shows the text layout";
    EXPECT_EQ(f.ctx.param->Blob()[PAParam::ModuleByte], MDIOTextLayoutMark);
}

TEST(MDIODecoder, BoardFramesDecodeAsSent)
{
    struct Case {
        int preamble;
        bool bypass;
    } cases[] = {{32, true}, {3, true}, {32, false}};
    for (const Case &c : cases) {
        MdioFixture f;
        f.param()->SetField(F::PreambleBits, c.preamble);
        f.ctx.param->Blob()[F::BypassTa] = c.bypass;
        WordClock clock(50000000);
        std::vector<quint32> words;
        std::vector<std::pair<uint64_t, uint32_t>> events;
        std::vector<MdioFrame> sent;
        for (uint64_t episode = 0; episode < 3; ++episode)
            for (const MdioFrame &fr : MdioEpisodeFrames(5, episode)) {
                MdioFrameEvents(fr, c.preamble, c.bypass, events);
                if (fr.preamble >= c.preamble)
                    sent.push_back(fr);
            }
        for (const auto &e : events) {
            clock.advanceTo(e.first, words);
            words.push_back(e.second);
        }
        f.capture(words);
        qint64 r = 0;
        int frames[32] = {};
        for (const MdioFrame &fr : sent) {
            if (fr.taError()) {
                ASSERT_EQ(f.text(r, C::Error), QStringLiteral("TA")) << r;
                ++r;
                if (c.bypass) {
                    EXPECT_EQ(f.text(r, C::Error), QStringLiteral("TA, Short frame"));
                    ++r;
                }
                continue;
            }
            ASSERT_LT(r, f.store.Count());
            EXPECT_EQ(f.text(r, C::ST), QLatin1String(MdioClauseNames[fr.st]));
            EXPECT_EQ(f.cell(r, C::PhyAddr).toLongLong(), fr.phy);
            const QString data = QStringLiteral("%1").arg(fr.data, 4, 16, QLatin1Char('0')).toUpper();
            EXPECT_TRUE(f.text(r, C::Data).endsWith(fr.st == 0 && fr.op == 0 ? QStringLiteral("(%1)").arg(data) : data))
                << f.text(r, C::Data).toStdString();
            EXPECT_EQ(f.store.At(quint64(r))->time, qint64(fr.stPs()) / 20000 * 20000);
            ++frames[fr.phy];
            ++r;
        }
        EXPECT_EQ(r, f.store.Count());
        const PTC_STAT_LIST &t = f.tree();
        ASSERT_EQ(t.size(), 11);
        EXPECT_EQ(t.at(1).v2, frames[1]);
        EXPECT_EQ(t.at(6).v2, frames[2]);
    }
}

TEST(MDIODecoder, BlockWalkAgreesWithTheWordByWordWalker)
{
    // The demonstration frames of the two PHYs with odd words in them (any
    // event word, time words without ticks and with lost data, fillers), in
    // blocks cut anywhere: the module's walk and the generic walker word by
    // word give the same rows, statistics and trace samples.
    sim::PaStreamConfig cfg;
    cfg.seed = 3;
    cfg.sampleRate = 50000000;
    cfg.param.assign(346, 0);
    cfg.param[109] = 0x50;
    cfg.param[110] = 31;
    std::vector<uint32_t> demo;
    makeMdioWordSource(cfg)->produce(500000000000ull, demo);
    std::mt19937 rng(17);
    const std::vector<quint32> w = testsupport::WithOddWords(demo, rng, 200);
    testsupport::ExpectSameCaptureInAnyBlocks<cPAMDIO_FWData>(MDIOProtocolId, w, rng, 500);
}

TEST(MDIOStat, EmptiedMidCaptureCountsTheLaterFramesAfresh)
{
    // The page empties the tree between blocks (twice, the second time
    // before any frame came after the first): the tree then counts the
    // frames after the last emptying only, each PHY's group the frames of
    // its PHY, every item only the rows of those frames.
    sim::PaStreamConfig cfg;
    cfg.seed = 3;
    cfg.sampleRate = 50000000;
    cfg.param.assign(346, 0);
    cfg.param[109] = 0x50;
    cfg.param[110] = 31;
    std::vector<uint32_t> demo;
    makeMdioWordSource(cfg)->produce(200000000000ull, demo);
    const std::vector<quint32> w(demo.begin(), demo.end());
    MdioFixture f;
    const size_t half = w.size() / 2;
    PAFeed(&f.ctx, w.data(), qint32(half * 4), 3);
    f.tree();
    for (int k = 0; k < 2; ++k) {
        f.ctx.statResetRequest = 1;
        f.tree();
    }
    const qint64 from = f.store.Count();
    ASSERT_GT(from, 0);
    PAFeed(&f.ctx, w.data() + half, qint32((w.size() - half) * 4), 2);
    PAFeed(&f.ctx, nullptr, 0, 0);
    std::map<qint64, int> framesOf;
    for (qint64 r = from; r < f.store.Count(); ++r)
        if (const QVariant phy = f.cell(r, C::PhyAddr); phy.isValid())
            ++framesOf[phy.toLongLong()];
    ASSERT_EQ(framesOf.size(), 2u);
    const PTC_STAT_LIST &t = f.tree();
    ASSERT_EQ(t.size(), 11);
    std::map<qint64, int> counted;
    for (int g = 1; g < t.size(); g += 5) {
        counted[t.at(g).v1] = t.at(g).v2;
        EXPECT_EQ(t.at(g).rows.size(), t.at(g).v2);
        for (int k = 0; k < 5; ++k) {
            const PTC_STAT &item = t.at(g + k);
            if (!item.rows.isEmpty())
                EXPECT_GE(item.rows.first(), from) << item.name;
        }
        ASSERT_TRUE(t.at(g).subList);
        for (const PTC_STAT &d : *t.at(g).subList)
            if (!d.rows.isEmpty())
                EXPECT_GE(d.rows.first(), from) << d.name;
    }
    EXPECT_EQ(counted, framesOf);
}
