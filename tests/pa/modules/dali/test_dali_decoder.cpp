// The DALI decoder, statistics, filter and parameter blocks on the event
// sequences of their contract, and the rows of the demonstration words.

#include "pa/framework/PAReportRecord.h"
#include "pa/framework/ProtocolRegistry.h"
#include "pa/modules/common/ModuleContext.h"
#include "pa/modules/common/StatTreeShape.h"
#include "pa/modules/dali/DALIModule.h"
#include "pa/modules/dali/DaliTables.h"
#include "sim/pa/DaliTraffic.h"
#include "sim/pa/DaliWordSource.h"
#include "sim/pa/DaliWords.h"
#include "sim/pa/I2CWords.h"
#include "tests/support/engine/WalkTwoWays.h"

#include <gtest/gtest.h>

#include <random>
#include <set>
#include <vector>

using namespace pa::modules::dali;
using namespace simpa;
namespace P = DALIParamField;
namespace FF = DALIFilterField;

namespace {

constexpr quint32 kTicksPerFrame = 50000;   // 1 ms at the default 50 MHz

struct DaliFixture : ModuleContext<cDALIParam, cDALIFilter> {
    DaliFixture() : ModuleContext(DALIProtocolId) {}
    QString cell(qint64 row, int c) const { return store.At(quint64(row))->cells[c].toString(); }
    int flags(qint64 row) const { return store.At(quint64(row))->flags; }
};

// A frame of bytes 1 ms after the previous one, each byte an event, then the end event.
void frame(std::vector<quint32> &w, std::vector<int> bytes, std::vector<int> errors = {})
{
    w.push_back(EncodeTimeWord(kTicksPerFrame));
    for (size_t i = 0; i < bytes.size(); ++i) {
        w.push_back(EncodeTimeWord(100));
        w.push_back(DaliByteWord(quint8(bytes[i]), quint8(i < errors.size() ? errors[i] : 0)));
    }
    w.push_back(EncodeTimeWord(100));
    w.push_back(DaliEndWord());
}

std::vector<quint32> frames(std::initializer_list<std::vector<int>> list)
{
    std::vector<quint32> w;
    for (const auto &f : list)
        frame(w, f);
    return w;
}

// The demonstration traffic of seed 7 at 50 MHz, its first 20 cycles.
std::vector<uint32_t> demoWords()
{
    sim::PaStreamConfig config;
    config.seed = 7;
    config.sampleRate = 50000000;
    std::vector<uint32_t> demo;
    makeDaliWordSource(config)->produce(kDaliFirstFramePs + 20 * kDaliCyclePs, demo);
    return demo;
}

} // namespace

TEST(DALIDecoder, WordLayoutAsTheInstrumentSendsIt)
{
    // Hand-written words: FF with its byte flag, 05, then end flag B alone;
    // the answer 7F carries its end flag A in the same word.
    DaliFixture f;
    f.capture({0xC0000010u, 0x800004FFu, 0xC0000010u, 0x80000405u, 0xC0000010u, 0x80000200u,
               0xC0001000u, 0x8000057Fu});
    ASSERT_EQ(f.store.Count(), 2);
    EXPECT_EQ(f.cell(0, DALICell::Data), QStringLiteral("FF05"));
    EXPECT_EQ(f.cell(1, DALICell::Data), QStringLiteral("7F"));
    EXPECT_EQ(f.store.At(0)->time, 16 * 20000);
}

TEST(DALIDecoder, ForwardFramesAndTheirAnswers)
{
    struct Case {
        std::vector<int> bytes;
        const char *data, *type, *address, *description;
        int colour;
    };
    const Case cases[] = {
        {{0xFF, 0x05}, "FF05", "Broadcast", "all", "5_RECALL MAX LEVEL", 6},
        {{0x03, 0xA0}, "03A0", "Short Address", "1", "160_QUERY ACTUAL LEVEL", 9},
        {{0x02, 0x80}, "0280", "Short Address", "1", "Arc power level = 128", 9},
        {{0x83, 0x10}, "8310", "Group (131)", "1", "16_GO TO SCENE 0", 9},
        {{0xA5, 0x00}, "A500", "Special CMD", "", "258_INITIALISE = 0(00h)", 13},
        {{0xB7, 0x05}, "B705", "Special CMD", "", "267_PROGRAM SHORT ADDRESS = 2(02h)", 13},
        {{0xE1, 0x00}, "E100", "Unknown CMD", "", "", 6},
        {{0x01, 0xFE, 0x00}, "01FE00", "Short Address", "0", "IDENTIFY DEVICE", 9},
        {{0x01, 0x03, 0x05}, "010305", "Short Address", "0", "5_ = 3", 9},
        {{0xC1, 0x01, 0x05}, "C10105", "Special CMD", "", "INITIALISE (DEVICE) = 5(05h)", 13},
        {{0xC1, 0x0A, 0x00}, "C10A00", "Special CMD", "", "QUERY SHORT ADDRESS", 13},
        {{0xC7, 0x12, 0x34}, "C71234", "Special CMD", "", "DTR1 = 18, DTR0 = 52", 13},
        {{0xC5, 0x01, 0x02}, "C50102", "Special CMD", "", "DIRECT WRITE MEMORY (offset = 1, ,data = 2", 13},
        {{0x83, 0x00, 0x00}, "830000", "Special CMD", "", "", 13},
        {{0xA0, 0x00, 0x05}, "A00005", "", "", "5_ = 0", 0},
        {{0xFF, 0xFE, 0x50}, "FFFE50", "Broadcast", "all", "", 6},
    };
    for (const Case &c : cases) {
        DaliFixture f;
        std::vector<quint32> w;
        frame(w, c.bytes);
        f.capture(w);
        ASSERT_EQ(f.store.Count(), 1) << c.data;
        EXPECT_EQ(f.cell(0, DALICell::Data), QLatin1String(c.data));
        EXPECT_EQ(f.cell(0, DALICell::Type), QLatin1String(c.type)) << c.data;
        EXPECT_EQ(f.cell(0, DALICell::Address), QLatin1String(c.address)) << c.data;
        EXPECT_EQ(f.cell(0, DALICell::Description), QString::fromUtf8(c.description)) << c.data;
        EXPECT_EQ(f.cell(0, DALICell::Error), QString()) << c.data;
        EXPECT_EQ(f.flags(0), c.colour) << c.data;
    }
}

TEST(DALIDecoder, AnswersAreDecodedByTheCommandTheyFollow)
{
    struct Case {
        std::vector<int> query;
        int answer;
        const char *text;
    };
    const Case cases[] = {
        {{0x03, 0xA0}, 0x7F, "level = 127\n(0x7Fh)"},
        {{0x03, 0xA0}, 0x05, "level = 5\n(0x05h)"},
        {{0xFF, 0x05}, 0xFF, "Res = 255(0xFFh)"},              // no decoding: the answer in decimal
        {{0x05, 0x91}, 0xFF, "YES\n(0xFFh)"},                  // QUERY BALLAST
        {{0x05, 0x91}, 0x00, "NO\n(0x00h)"},
        {{0x03, 0x99}, 0x06, "device for light-emitting diodes (LED) \n(0x06h)"},
        {{0x03, 0x99}, 0x07, "Res = 7(0x07h)"},                // past the device texts
        {{0xBB, 0x00}, 0x07, "0AAAAAA1 = 00000111\n(0x07h)"},  // QUERY SHORT ADDRESS (269)
        {{0xBB, 0x00}, 0xFF, "MASK11111111\n(0xFFh)"},
        {{0x03, 0x97}, 0x02, "VERSION NUMBER = 2\n(0x02h)"},
        {{0x03, 0x90}, 0x04, "Res = 4(0x04h)"},                // QUERY STATUS: fields without texts
        {{0x03, 0xC0}, 0x80, "not belonging to group, belonging to group1\n(0x80h)"},
        {{0x01, 0xFE, 0x00}, 0x12, "Res = 18(0x12h)"},         // a 24-bit frame clears the command
    };
    for (const Case &c : cases) {
        DaliFixture f;
        std::vector<quint32> w;
        frame(w, c.query);
        frame(w, {c.answer});
        f.capture(w);
        ASSERT_EQ(f.store.Count(), 2);
        EXPECT_EQ(f.cell(1, DALICell::Data), QStringLiteral("%1").arg(c.answer, 2, 16, QLatin1Char('0')).toUpper());
        EXPECT_EQ(f.cell(1, DALICell::Type), QString());
        EXPECT_EQ(f.cell(1, DALICell::Description), QString::fromUtf8(c.text));
        EXPECT_EQ(f.flags(1), 8);
    }
    EXPECT_EQ(DaliAnswerText(300, 1), QStringLiteral("Reserved"));
}

TEST(DALIDecoder, FrameErrorsAndFrameEnds)
{
    DaliFixture f;
    std::vector<quint32> w;
    frame(w, {0x02, 0x80}, {0, 1});
    frame(w, {0x02, 0x81}, {1, 1});
    frame(w, {0x01, 0x02, 0x03, 0x04});   // four bytes: no row
    frame(w, {});                          // an end alone: no row
    frame(w, {0x03}, {3});
    f.capture(w);
    ASSERT_EQ(f.store.Count(), 3);
    EXPECT_EQ(f.cell(0, DALICell::Error), QStringLiteral("Frame Size"));
    EXPECT_EQ(f.flags(0), 6);
    EXPECT_EQ(f.cell(1, DALICell::Error), QStringLiteral("Frame SizeFrame Size"));
    EXPECT_EQ(f.cell(2, DALICell::Error), QStringLiteral("Backward Frame"));
    EXPECT_EQ(f.flags(2), 6);
    const PTC_STAT_LIST &t = f.tree();
    ASSERT_EQ(t.size(), 6);
    const PTC_STAT &err = t.at(cDALIStat::Error);
    EXPECT_STREQ(err.name, "Error");
    EXPECT_EQ(err.v2, 3);
    ASSERT_TRUE(err.subList);
    ASSERT_EQ(err.subList->size(), 3);
    EXPECT_STREQ(err.subList->at(0).name, "Error = 0x0280h");
    EXPECT_EQ(err.subList->at(0).v1, 0x0280);
    EXPECT_STREQ(err.subList->at(2).name, "Error = 0x0003h");
}

// Error frames share colour 6 with broadcast and unknown frames: the module
// tells them by their error bits, and a row a file brings back (its cells
// as texts) by its Error cell.
TEST(DALIDecoder, ErrorRowsAreToldApartFromFramesOfTheSameColour)
{
    struct Case {
        std::vector<int> bytes, errors;
        bool error;
    };
    const Case cases[] = {
        {{0xFF, 0x05}, {}, false},       // broadcast
        {{0xA2, 0x00}, {}, false},       // unknown
        {{0x02, 0x80}, {0, 1}, true},    // the second byte in error
        {{0xFF, 0x05}, {2, 0}, true},    // a broadcast in error
        {{0x03}, {3}, true},             // a backward frame in error
        {{0x02, 0x05}, {}, false},
    };
    DaliFixture f;
    std::vector<quint32> w;
    for (const Case &c : cases)
        frame(w, c.bytes, c.errors);
    f.capture(w);
    ASSERT_EQ(f.store.Count(), qint64(std::size(cases)));
    for (size_t i = 0; i < std::size(cases); ++i) {
        const PAReportRecord &captured = *f.store.At(i);
        EXPECT_EQ(DALITraits::ErrorRow(captured, 0), cases[i].error) << i;
        PAReportRecord loaded;
        for (int c = DALICell::Data; c <= DALICell::Error; ++c)
            loaded.cells[c] = captured.cells[c].toString();
        EXPECT_EQ(DALITraits::ErrorRow(loaded, 0), cases[i].error) << i;
    }
}

TEST(DALIDecoder, OverdueFrameIsClosedByTheNextEvent)
{
    // 1000 bit/s: ten bit periods are 10 ms, overdue after 1020 ms.
    DaliFixture f;
    std::vector<quint32> w;
    w.push_back(EncodeTimeWord(kTicksPerFrame));
    w.push_back(DaliEndWord());   // the last frame end at 1 ms
    w.push_back(EncodeTimeWord(100));
    w.push_back(DaliByteWord(0xFF));
    w.push_back(EncodeTimeWord(1020 * kTicksPerFrame));   // 1021 ms + 2 us: overdue
    w.push_back(DaliByteWord(0x05));
    w.push_back(EncodeTimeWord(100));
    w.push_back(DaliByteWord(0x03));   // opens the next frame, never closed
    f.capture(w);
    ASSERT_EQ(f.store.Count(), 1);
    EXPECT_EQ(f.cell(0, DALICell::Data), QStringLiteral("FF05"));
}

TEST(DALIDecoder, FrameAtTimeZeroGetsItsRow)
{
    DaliFixture f;
    f.capture({DaliByteWord(0xFF), DaliByteWord(0x05), DaliEndWord(), EncodeTimeWord(500), DaliByteWord(0xFF, 0, true)});
    ASSERT_EQ(f.store.Count(), 2);
    EXPECT_EQ(f.store.At(0)->time, 0);
    EXPECT_EQ(f.cell(0, DALICell::Description), QStringLiteral("5_RECALL MAX LEVEL"));
}

TEST(DALIDecoder, StatisticsCountClassesWithTheirRows)
{
    DaliFixture f;
    f.capture(frames({{0x02, 0x80}, {0x02, 0x80}, {0x83, 0x10}, {0xFF, 0x05}, {0xA5, 0x00}, {0x7F}, {0xE1, 0x00},
                      {0x01, 0xFE, 0x00}}));
    ASSERT_EQ(f.store.Count(), 8);
    const PTC_STAT_LIST &t = f.tree();
    ASSERT_EQ(t.size(), 6);
    const char *names[6] = {"Short address", "Group address", "Broadcast", "Special command", "Response", "Error"};
    const int ids[6] = {1, 4, 7, 9, 11, 12};
    const int counts[6] = {2, 1, 1, 1, 1, 0};
    for (int k = 0; k < 6; ++k) {
        EXPECT_STREQ(t.at(k).name, names[k]);
        EXPECT_EQ(t.at(k).id, ids[k]);
        EXPECT_EQ(t.at(k).v2, counts[k]) << names[k];
    }
    const PTC_STAT &arc = t.at(0).subList->at(0);
    EXPECT_STREQ(arc.name, "CMD 128");
    EXPECT_EQ(arc.id, 3);
    EXPECT_EQ(arc.v1, 128);
    EXPECT_EQ(arc.v2, 2);
    ASSERT_EQ(arc.rows.size(), 2);
    EXPECT_EQ(arc.rows.at(0), 0);
    EXPECT_EQ(arc.rows.at(1), 1);
    EXPECT_STREQ(t.at(3).subList->at(0).name, "CMD 258");
    EXPECT_STREQ(t.at(4).subList->at(0).name, "0x7Fh");
    EXPECT_EQ(t.at(4).subList->at(0).rows.at(0), 5);
    // The navigator shows the six kinds side by side (their commands are in
    // their sub-lists), also when a reopened page rebuilds it from the list.
    EXPECT_EQ(testsupport::statTreeShape(t),
              "Short address,Group address,Broadcast,Special command,Response,Error");
}

TEST(DALIParam, FirmwareBlockAndLaRecord)
{
    struct Case {
        quint64 rate;
        quint32 bitRate;
        int polarity;
        bool port;
        int channel;
        quint32 half, quarter;
        quint8 mask0, mask1, b115;
    };
    const Case cases[] = {
        {0, 0, 0, false, 0, 25000, 12500, 0x01, 0x00, 0x40},          // the defaults
        {0, 0, 1, false, 0, 25000, 12500, 0x01, 0x00, 0x48},          // D-
        {1000000, 1200, 0, false, 5, 416, 208, 0x20, 0x00, 0x40},
        {1000000, 1200, 0, true, 5, 416, 208, 0x00, 0x40, 0x40},      // protocol port: channel 14
        {1000000, 1000, 0, false, 0, 500, 250, 0x01, 0x00, 0x40},
        {200000000, 1000, 0, false, 0, 100000, 50000, 0x01, 0x00, 0x40},
    };
    for (const Case &c : cases) {
        cDALIParam p;
        if (c.rate) {
            p.SetSampleRate(c.rate);
            p.SetBitRate(c.bitRate);
        }
        p.SetField(P::Polarity, c.polarity);
        p.SetField(P::Channel, c.channel);
        p.Blob()[PAParam::PortFlag] = c.port ? 1 : 0;
        const quint8 *fw = p.BuildFwBlock();
        EXPECT_EQ(fw[0], c.mask0);
        EXPECT_EQ(fw[1], c.mask1);
        EXPECT_EQ(PAGetLE<quint32>(fw, 109) & 0x3FFFF, c.half);
        EXPECT_EQ(PAGetLE<quint32>(fw, 112) & 0x3FFFF, c.quarter);
        EXPECT_EQ(fw[115], c.b115);
        int nonZero = 0;
        for (int i = 2; i < DALIFwParamSize; ++i)
            nonZero += (i < 109 || i > 115) && fw[i] != 0;
        EXPECT_EQ(nonZero, 0);
    }
    // The defaults in the blob.
    cDALIParam d;
    const quint8 *b = d.Blob();
    EXPECT_EQ(PAGetLE<qint32>(b, 0), 144);
    EXPECT_EQ(PAGetLE<quint64>(b, PAParam::SampleRate), 50000000u);
    EXPECT_EQ(PAGetLE<quint32>(b, PAParam::BitRate), 1000u);
    EXPECT_EQ(PAGetLE<quint16>(b, PAParam::ChannelMask), 0x7FFF);
    EXPECT_EQ(PAGetLE<quint16>(b, PAParam::ProbeThreshold), 1600);
    EXPECT_EQ(b[PAParam::TraceFlag], 1);
    EXPECT_EQ(d.Field(P::Interface), 6);
    EXPECT_EQ(d.Field(P::BitRateCopy), 1000);

    // The LA record: channel 14 on the port, "DALI2", nothing without room.
    d.Blob()[PAParam::PortFlag] = 1;
    quint8 rec[400];
    std::memset(rec, 0xEE, sizeof(rec));
    char label[16] = {};
    EXPECT_EQ(d.BuildDecodeSettings(nullptr, rec, 392, nullptr, label), 1);
    EXPECT_STREQ(label, "DALI2");
    EXPECT_EQ(rec[0], 1);
    EXPECT_EQ(PAGetLE<quint32>(rec, 1), 14u);
    EXPECT_EQ(PAGetLE<quint32>(rec, 5), 0x08AD6538u);
    EXPECT_EQ(rec[129], 1);
    EXPECT_EQ(PAGetLE<quint16>(rec, 130), 17);
    EXPECT_EQ(PAGetLE<quint16>(rec, 134), 14);
    EXPECT_EQ(PAGetLE<quint16>(rec, 136), 0);
    EXPECT_EQ(PAGetLE<quint16>(rec, 390), 1);
    EXPECT_EQ(rec[392], 0xEE);
    EXPECT_EQ(d.BuildDecodeSettings(nullptr, rec, 391, nullptr, label), 0);
}

TEST(DALIFilter, BlobDecidesWhichRowsShow)
{
    // Rows: 0 FF05, 1 answer, 2 arc power 5, 3 03 15, 4 03 25, 5 B7 05 (267), 6 83 10, 7 A0 00 05 (no Type)
    struct Case {
        const char *what;
        void (*set)(quint8 *blob);
        std::vector<int> shown;
    };
    const Case cases[] = {
        {"disabled", [](quint8 *b) { b[FF::Enabled] = 0; b[FF::HideShort] = 1; }, {0, 1, 2, 3, 4, 5, 6, 7}},
        {"command 5 excluded",
         [](quint8 *b) {
             PASetLE<quint16>(b, FF::ExcludedCount, 1);
             PASetLE<qint32>(b, FF::Excluded, 5);
         },
         {1, 2, 3, 4, 5, 6}},   // 5_RECALL MAX LEVEL and the instance command 5_ = 0, not the arc power
        {"special 267 excluded",
         [](quint8 *b) {
             PASetLE<quint16>(b, FF::ExcludedCount, 1);
             PASetLE<qint32>(b, FF::Excluded, 267);
         },
         {0, 1, 2, 3, 4, 6, 7}},
        {"data 10..20 (kind 12)",
         [](quint8 *b) {
             b[FF::ConditionCount] = 1;
             b[FF::Kind] = 12;
             b[FF::DataLow] = 0x10;
             b[FF::DataHigh] = 0x20;
         },
         {0, 1, 2, 4, 5, 7}},   // 03 15 and 83 10 hidden
        {"address up to 05 and from 80",
         [](quint8 *b) {
             b[FF::ConditionCount] = 2;
             b[FF::Kind] = 8 | 3;
             b[FF::AddressHigh] = 0x05;
             b[FF::Kind + 1] = 4 | 3;
             b[FF::AddressLow + 1] = 0x80;
         },
         {1, 7}},
        {"kind 15 hides nothing", [](quint8 *b) { b[FF::ConditionCount] = 1; b[FF::Kind] = 15; },
         {0, 1, 2, 3, 4, 5, 6, 7}},
        {"classes", [](quint8 *b) { b[FF::HideShort] = 1; b[FF::HideShort + 2] = 1; }, {1, 5, 6, 7}},
        {"group and special", [](quint8 *b) { b[FF::HideShort + 1] = 1; b[FF::HideShort + 3] = 1; }, {0, 1, 2, 3, 4, 7}},
        {"responses (empty Type)", [](quint8 *b) { b[FF::HideShort + 4] = 1; }, {0, 2, 3, 4, 5, 6}},
        {"counts past their arrays",
         [](quint8 *b) {
             b[FF::ConditionCount] = 255;
             PASetLE<quint16>(b, FF::ExcludedCount, 65535);
             std::memset(b + FF::Kind, 15, 20);
         },
         {0, 1, 2, 3, 4, 5, 6, 7}},
    };
    for (const Case &c : cases) {
        DaliFixture f;
        f.capture(frames({{0xFF, 0x05}, {0x00}, {0x02, 0x05}, {0x03, 0x15}, {0x03, 0x25}, {0xB7, 0x05}, {0x83, 0x10},
                          {0xA0, 0x00, 0x05}}));
        ASSERT_EQ(f.store.Count(), 8);
        quint8 *blob = f.filter()->Blob();
        blob[FF::Enabled] = 1;
        c.set(blob);
        std::vector<int> shown;
        for (int r = 0; r < 8; ++r) {
            if (PARowPredicate(&f.ctx, r, 0))
                shown.push_back(r);
        }
        EXPECT_EQ(shown, c.shown) << c.what;
    }
}

TEST(DALIFilter, RowsReadFromAFileAreJudgedByTheirCells)
{
    struct Case {
        const char *data, *type, *desc;
        DaliClass cls;
        int command, bytes;
    };
    const Case cases[] = {
        {"FF05", "Broadcast", "5_RECALL MAX LEVEL", DaliClass::Broadcast, 5, 2},
        {"B705", "Special CMD", "267_PROGRAM SHORT ADDRESS = 2(02h)", DaliClass::Special, 267, 2},
        {"0205", "Short Address", "Arc power level = 5", DaliClass::Short, -1, 2},
        {"7F", "", "level = 127\n(0x7Fh)", DaliClass::None, -1, 1},
        {"8310", "Group (131)", "16_GO TO SCENE 0", DaliClass::Group, 16, 2},
    };
    for (const Case &c : cases) {
        PAReportRecord row;
        row.cells[DALICell::Data] = QString::fromLatin1(c.data);
        row.cells[DALICell::Type] = QString::fromLatin1(c.type);
        row.cells[DALICell::Description] = QString::fromLatin1(c.desc);
        DaliRowFields f;
        ASSERT_TRUE(DaliReadRow(row, f)) << c.data;
        EXPECT_EQ(int(f.cls), int(c.cls)) << c.data;
        EXPECT_EQ(f.command, c.command) << c.data;
        EXPECT_EQ(f.byteCount, c.bytes) << c.data;
    }
    PAReportRecord lost;
    lost.cells[3] = QStringLiteral("*** Data Lost");
    DaliRowFields f;
    EXPECT_FALSE(DaliReadRow(lost, f));
}

TEST(DALITables, NamesKeptAsGiven)
{
    EXPECT_EQ(DaliCommandName(0), QStringLiteral("OFF"));
    EXPECT_EQ(DaliCommandName(9), QStringLiteral("RESERVED"));
    EXPECT_EQ(DaliCommandName(31), QStringLiteral("GO TO SCENE 15"));
    EXPECT_EQ(DaliCommandName(79), QStringLiteral("STORE THE DTR AS SCENE 15"));
    EXPECT_EQ(DaliCommandName(157), QStringLiteral("QUERY OPERATION MODE\n"));
    EXPECT_EQ(DaliCommandName(191), QStringLiteral("QUERY SCENE 15 LEVEL"));
    EXPECT_EQ(DaliCommandName(223), QStringLiteral("RESERVED"));
    EXPECT_EQ(DaliCommandName(255), QStringLiteral("APPLICATION EXTENDED COMMANDS"));
    EXPECT_EQ(DaliSpecialCommand(15).code, 0);
    EXPECT_EQ(DaliSpecialCommand(16).code, 256);
    EXPECT_EQ(DaliSpecialCommand(16).name, QStringLiteral("TERMINATE"));
    EXPECT_EQ(DaliSpecialCommand(32).name, QStringLiteral("ENABLE DEVICE TYPE"));
    EXPECT_EQ(DaliSpecialCommand(47).code, 287);
    EXPECT_EQ(DaliSpecialCommandOfAddress(0xA5).name, QStringLiteral("INITIALISE"));
    EXPECT_EQ(DaliInstanceCommandName(72), QString());
    EXPECT_EQ(DaliInstanceCommandName(146), QStringLiteral("QUERY EVENT FILTER 16-23"));
    EXPECT_EQ(DaliDeviceCommandName(26), QStringLiteral("ADD TO DEVICE GROUPS 16-31 ( DTR2:DTR1 )"));
    EXPECT_EQ(DaliC1CommandName(33), QStringLiteral("WRITE MEMORY LOCATION \u2013 NO REPLY (DTR1, DTR0, data)"));
    int named = 0;
    for (int i = 0; i < DaliC1CommandCount; ++i)
        named += !DaliC1CommandName(i).isEmpty();
    EXPECT_EQ(named, 17);
}

TEST(DALIDemonstration, BlockWalkAgreesWithTheWordByWordWalker)
{
    // The demonstration traffic with odd words in it (any event word, time
    // words without ticks and with lost data, fillers), in blocks cut
    // anywhere: the module's walk and the generic walker word by word give
    // the same rows, statistics and trace samples.
    std::mt19937 rng(13);
    const std::vector<quint32> w = testsupport::WithOddWords(demoWords(), rng, 40);
    testsupport::ExpectSameCaptureInAnyBlocks<cPADALI_FWData>(DALIProtocolId, w, rng, 200);
}

// A tree read between the blocks of a capture counts every frame of the
// blocks before it: it equals the tree of a capture that stopped there. A
// reset forgets them.
TEST(DALIDemonstration, ATreeReadBetweenBlocksCountsTheBlocksBeforeIt)
{
    const std::vector<uint32_t> demo = demoWords();
    std::mt19937 rng(17);
    testsupport::ExpectTreeBetweenBlocksAsAStoppedCapture(
        DALIProtocolId, std::vector<quint32>(demo.begin(), demo.end()), rng, 8, 50000000);
    testsupport::ExpectAResetForgetsTheBlocksBeforeIt(DALIProtocolId, std::vector<quint32>(demo.begin(), demo.end()),
                                                      50000000);
}

// Emptied by the page between blocks (twice, the second time before any
// frame came after the first): the tree counts the later frames only, each
// value once under its kind (found again after the emptying, never made
// twice), every item only the rows of those frames.
TEST(DALIDemonstration, ATreeEmptiedMidCaptureCountsTheLaterFramesAfresh)
{
    const std::vector<uint32_t> demo = demoWords();
    const std::vector<quint32> w(demo.begin(), demo.end());
    DaliFixture f;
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
    int answers = 0, errors = 0;
    for (qint64 r = from; r < f.store.Count(); ++r) {
        answers += f.cell(r, DALICell::Data).size() == 2;
        errors += !f.cell(r, DALICell::Error).isEmpty();
    }
    ASSERT_GT(answers, 0);
    ASSERT_GT(errors, 0);
    const PTC_STAT_LIST &t = f.tree();
    ASSERT_EQ(t.size(), 6);
    EXPECT_EQ(t.at(4).v2, answers);
    EXPECT_EQ(t.at(5).v2, errors);
    for (int k = 0; k < 6; ++k) {
        const PTC_STAT &top = t.at(k);
        if (!top.rows.isEmpty()) {
            EXPECT_GE(top.rows.first(), from) << top.name;
        }
        int sum = 0;
        std::set<qint32> values;
        for (const PTC_STAT &c : top.subList ? *top.subList : PTC_STAT_LIST()) {
            sum += c.v2;
            EXPECT_TRUE(values.insert(c.v1).second) << top.name << " " << c.name;
            if (!c.rows.isEmpty()) {
                EXPECT_GE(c.rows.first(), from) << c.name;
            }
        }
        EXPECT_EQ(sum, top.v2) << top.name;
    }
}

TEST(DALIDemonstration, RowsEqualTheGeneratorsFrames)
{
    // The word source at 1 MHz for seed 7 over the first cycle and a half:
    // one row per frame, with the frame-size error of the third cycle absent
    // (cycles 0 and 1 carry none) and present when the third cycle is read.
    for (const quint64 seed : {7ull, 12ull}) {
        DaliFixture f;
        f.param()->SetSampleRate(1000000);
        f.param()->SetBitRate(1200);
        sim::PaStreamConfig config;
        config.seed = seed;
        config.sampleRate = 1000000;
        const quint8 *block = f.param()->BuildFwBlock();
        config.param.assign(block, block + DALIFwParamSize);
        auto source = makeDaliWordSource(config);
        const uint64_t until = kDaliFirstFramePs + 3 * kDaliCyclePs;
        std::vector<uint32_t> words;
        source->produce(until, words);
        f.capture(std::vector<quint32>(words.begin(), words.end()));
        const std::vector<DaliFrame> sent = DaliFrames(seed, 0, until);
        ASSERT_EQ(f.store.Count(), qint64(sent.size()));
        int errors = 0;
        for (size_t i = 0; i < sent.size(); ++i) {
            QString hex;
            for (uint8_t b : sent[i].bytes)
                hex += QStringLiteral("%1").arg(b, 2, 16, QLatin1Char('0')).toUpper();
            EXPECT_EQ(f.cell(qint64(i), DALICell::Data), hex) << i;
            const QString err = f.cell(qint64(i), DALICell::Error);
            EXPECT_EQ(err, sent[i].errorByte >= 0 ? QStringLiteral("Frame Size") : QString()) << i;
            errors += !err.isEmpty();
            if (sent[i].backward)
                EXPECT_EQ(f.flags(qint64(i)), 8) << i;
            // The row's time is that of the first byte's event.
            const qint64 t = f.store.At(quint64(i))->time;
            EXPECT_NEAR(double(t), double(sent[i].bitEndPs(7)), 1e6) << i;
        }
        EXPECT_EQ(errors, 1);
        // The first cycle's query rows and answers.
        EXPECT_EQ(f.cell(3, DALICell::Description), QStringLiteral("160_QUERY ACTUAL LEVEL"));
        const int level = int((0 + seed) % 254 + 1);
        const QString hex = QStringLiteral("%1").arg(level, 2, 16, QLatin1Char('0')).toUpper();
        EXPECT_EQ(f.cell(4, DALICell::Description), QStringLiteral("level = %1\n(0x%2h)").arg(level).arg(hex));
        EXPECT_EQ(f.cell(6, DALICell::Description), QStringLiteral("device for light-emitting diodes (LED) \n(0x06h)"));
        EXPECT_EQ(f.cell(8, DALICell::Description), QStringLiteral("YES\n(0xFFh)"));
    }
}

// The page's default rate (1000 bit/s) lies outside DALI's 1200 bit/s
// +-10 %: the demonstration bus then runs at the rate the page sets, so the
// rows' times are those of frames at that rate; within the window (1100
// bit/s) the page reads the board's 1200 bit/s bus.
TEST(DALIDemonstration, TheBoardFollowsARateOutsideTheDaliWindow)
{
    struct Case {
        quint32 pageRate;
        uint64_t busBitPs;
    } cases[] = {{1000, 1000000000ull}, {1100, kDaliBitPs}, {1200, kDaliBitPs}, {2400, 416666667ull}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.pageRate);
        DaliFixture f;
        f.param()->SetSampleRate(50000000);
        f.param()->SetBitRate(c.pageRate);
        sim::PaStreamConfig config;
        config.seed = 7;
        config.sampleRate = 50000000;
        const quint8 *block = f.param()->BuildFwBlock();
        config.param.assign(block, block + DALIFwParamSize);
        auto source = makeDaliWordSource(config);
        const uint64_t until = kDaliFirstFramePs + kDaliCyclePs;
        std::vector<uint32_t> words;
        source->produce(until, words);
        f.capture(std::vector<quint32>(words.begin(), words.end()));
        const std::vector<DaliFrame> sent = DaliFrames(7, 0, until, c.busBitPs);
        ASSERT_EQ(f.store.Count(), qint64(sent.size()));
        for (size_t i = 0; i < sent.size(); ++i) {
            const qint64 t = f.store.At(quint64(i))->time;
            EXPECT_NEAR(double(t), double(sent[i].bitEndPs(7)), 1e6) << i;
        }
    }
}

TEST(DALIDecoder, TheDetailOfAnAnswerNamesTheQueryAndItsValue)
{
    // The detail view showed an answer's data byte alone ("76"); it names
    // the query the answer follows and the decoded value, and a forward
    // frame's detail its address byte and command.
    DaliFixture f;
    std::vector<quint32> w;
    frame(w, {0x03, 0xA0});   // short address 1, QUERY ACTUAL LEVEL
    frame(w, {0x76});
    frame(w, {0xFF, 0x05});   // broadcast RECALL MAX LEVEL, no answer decoding
    frame(w, {0xFF});
    f.capture(w);
    ASSERT_EQ(f.store.Count(), 4);
    ASSERT_TRUE(f.ctx.rowDetail) << "DALI has no row detail";
    const auto detail = [&](qint64 row) {
        QString out;
        EXPECT_TRUE(f.ctx.rowDetail(&f.ctx, *f.store.At(quint64(row)), 0, out)) << row;
        return out;
    };
    const QString answer = detail(1);
    for (const char *part : {"backward frame", "Answer = 76h (118)", "Answers = 160_QUERY ACTUAL LEVEL",
                             "Value = level = 118"})
        EXPECT_TRUE(answer.contains(QLatin1String(part))) << part << " not in " << answer.toStdString();
    const QString query = detail(0);
    for (const char *part : {"forward frame, 16 bits", "Data = 03A0h", "Address byte = 03h: short address 1",
                             "Command = 160_QUERY ACTUAL LEVEL"})
        EXPECT_TRUE(query.contains(QLatin1String(part))) << part << " not in " << query.toStdString();
    const QString plain = detail(3);
    EXPECT_TRUE(plain.contains(QLatin1String("Answers = 5_RECALL MAX LEVEL"))) << plain.toStdString();
    EXPECT_TRUE(plain.contains(QLatin1String("Value = 255: the command's answer has no decoding of its own")))
        << plain.toStdString();
}
