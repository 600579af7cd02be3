// The I2C decoder on the event sequences of its contract.

#include "pa/framework/PAReportRecord.h"
#include "pa/framework/ProtocolRegistry.h"
#include "pa/modules/i2c/I2CModule.h"
#include "pa/modules/i2c/cI2CStat.h"
#include "pa/modules/i2c/cPAI2C_FWData.h"
#include "la/store/WfmList.h"
#include "sim/pa/I2CWords.h"
#include "tests/support/engine/WalkTwoWays.h"

#include <QWriteLocker>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <limits>
#include <memory>
#include <random>
#include <vector>

using namespace pa::modules::i2c;

using namespace simpa;

namespace {

struct I2CFixture {
    I2CFixture()
    {
        EXPECT_EQ(SelectProtocol(&ctx, I2CProtocolId), 1);
        PASetSinks(&ctx, &store, nullptr, 0, nullptr);
        ctx.decoder->AttachStores(&lock, nullptr, &store, nullptr);
    }
    ~I2CFixture() { CloseModule(&ctx); }

    // Feeds one capture (first block mode 3, the final call mode 0).
    void capture(const std::vector<quint32> &words)
    {
        PAFeed(&ctx, words.data(), qint32(words.size() * 4), 3);
        PAFeed(&ctx, nullptr, 0, 0);
    }
    QString text(qint64 row, int cell) const { return store.At(quint64(row))->cells[cell].toString(); }
    QString status(qint64 row, int cell) const
    {
        return PAStatusText(const_cast<PAModuleCtx *>(&ctx), store.At(quint64(row))->cells[cell].toLongLong());
    }
    QByteArray data(qint64 row) const { return store.At(quint64(row))->cells[3].toByteArray(); }
    cI2CParam *param() { return static_cast<cI2CParam *>(ctx.param); }
    void setParam(int off, qint32 v)
    {
        PASetLE<qint32>(param()->Blob(), off, v);
        I2CSelectColumnLayout(&ctx, param()->AddressMode(), param()->LayoutVersion());
    }

    PAModuleCtx ctx;
    QMutex lock;
    PARowStore store;
};

constexpr int CellInfo = 6;
constexpr int CellError = 5;

TEST(I2CDecoder, WriteOfOneByteGivesOneRowAfterTheLegend)
{
    I2CFixture f;
    f.capture({I2CStartWord(), I2CByteWord(0xA0), I2CByteWord(0x10), I2CStopWord()});
    ASSERT_EQ(f.store.Count(), 2);
    EXPECT_EQ(f.store.At(0)->time, 0);
    EXPECT_EQ(f.text(0, CellInfo), QStringLiteral("* = NACK"));
    EXPECT_EQ(f.store.At(0)->flags, 15);
    EXPECT_EQ(f.status(1, 0), QStringLiteral("Start"));
    EXPECT_EQ(f.text(1, 1), QStringLiteral("50"));
    EXPECT_EQ(f.status(1, 2), QStringLiteral("Wr"));
    EXPECT_EQ(f.data(1), QByteArray::fromHex("021000"));
    EXPECT_EQ(f.text(1, 4), QStringLiteral("."));
    EXPECT_EQ(f.text(1, CellInfo), QStringLiteral(" "));
    EXPECT_EQ(f.store.At(1)->flags & 0x0F, 3);
}

TEST(I2CDecoder, NackedAddressGetsAsterisk)
{
    I2CFixture f;
    f.capture({I2CStartWord(), I2CByteWord(0xA1, true), I2CStopWord()});
    ASSERT_EQ(f.store.Count(), 2);
    EXPECT_EQ(f.text(1, 1), QStringLiteral("50*"));
    EXPECT_EQ(f.status(1, 2), QStringLiteral("Rd"));
    EXPECT_EQ(f.store.At(1)->flags & 0x0F, 2);
    EXPECT_FALSE(f.store.At(1)->cells[3].isValid());
}

TEST(I2CDecoder, LastByteAndStopInOneWord)
{
    I2CFixture f;
    f.capture({I2CStartWord(), I2CByteWord(0xA0), I2CByteWord(0x33, false, true)});
    ASSERT_EQ(f.store.Count(), 2);
    EXPECT_EQ(f.data(1), QByteArray::fromHex("023300"));
    EXPECT_EQ(f.text(1, 4), QStringLiteral("3"));
}

TEST(I2CDecoder, StartAfterStartWithoutBytesGivesNoRow)
{
    I2CFixture f;
    f.capture({I2CStartWord(), I2CStartWord(), I2CStopWord()});
    EXPECT_EQ(f.store.Count(), 1);
}

TEST(I2CDecoder, ReservedAddressTexts)
{
    const struct { quint8 byte; const char *text; } cases[] = {
        {0x00, "general call address"}, {0x01, "START byte"}, {0xF9, "device ID"}, {0xF8, " "},
        {0x02, "CBUS address"}, {0x09, "Hs-mode master code"},
    };
    for (const auto &c : cases) {
        I2CFixture f;
        f.capture({I2CStartWord(), I2CByteWord(c.byte), I2CStopWord()});
        ASSERT_EQ(f.store.Count(), 2);
        EXPECT_EQ(f.text(1, CellInfo), QString::fromLatin1(c.text)) << int(c.byte);
    }
}

TEST(I2CDecoder, EightBitAddressing)
{
    I2CFixture f;
    f.setParam(I2CParamField::AddressMode, 1);
    EXPECT_EQ(ColumnTitle(&f.ctx, 2, 0), QStringLiteral("Address(8b)"));
    f.capture({I2CStartWord(), I2CByteWord(0xA1), I2CStopWord(), I2CStartWord(), I2CByteWord(0xF4),
               I2CByteWord(0x34), I2CStopWord()});
    ASSERT_EQ(f.store.Count(), 3);
    EXPECT_EQ(f.text(1, 1), QStringLiteral("A1"));
    EXPECT_EQ(f.status(1, 2), QStringLiteral("Rd"));
    EXPECT_EQ(f.text(2, 1), QStringLiteral("F4"));   // no 10-bit header in 8-bit mode
    EXPECT_EQ(f.data(2), QByteArray::fromHex("023400"));
}

TEST(I2CDecoder, TenBitWriteThenReadAfterRepeatedStart)
{
    I2CFixture f;
    f.capture({I2CStartWord(), I2CByteWord(0xF4), I2CByteWord(0x34), I2CByteWord(0x55), I2CStartWord(true),
               I2CByteWord(0xF5), I2CByteWord(0x66, true), I2CStopWord(), I2CStartWord(), I2CByteWord(0xF5),
               I2CStopWord()});
    ASSERT_EQ(f.store.Count(), 4);
    EXPECT_EQ(f.text(1, 1), QStringLiteral("234"));
    EXPECT_EQ(f.status(1, 2), QStringLiteral("Wr"));
    EXPECT_EQ(f.data(1), QByteArray::fromHex("025500"));
    EXPECT_EQ(f.text(1, CellInfo), QStringLiteral("10-bit slave addressing"));

    EXPECT_EQ(f.status(2, 0), QStringLiteral("Repeat Start"));
    EXPECT_EQ(f.text(2, 1), QStringLiteral("234"));
    EXPECT_EQ(f.status(2, 2), QStringLiteral("Rd"));
    EXPECT_EQ(f.data(2), QByteArray::fromHex("026601"));

    EXPECT_EQ(f.text(3, 1), QStringLiteral("7A"));   // after a plain START the header is a 7-bit address
    EXPECT_EQ(f.status(3, 2), QStringLiteral("Rd"));
}

TEST(I2CDecoder, LongPacketIsCutIntoPieces)
{
    I2CFixture f;
    std::vector<quint32> words{I2CStartWord(), I2CByteWord(0xA0)};
    for (int i = 0; i < 69999; ++i)
        words.push_back(I2CByteWord(quint8(i)));
    words.push_back(I2CStopWord());
    f.capture(words);
    ASSERT_EQ(f.store.Count(), 3);
    EXPECT_EQ((f.data(1).size() - 1) / 2, 65408);
    EXPECT_EQ(f.status(2, 2), QStringLiteral("Wr"));
    EXPECT_FALSE(f.store.At(2)->cells[0].isValid());
    EXPECT_FALSE(f.store.At(2)->cells[1].isValid());
    EXPECT_FALSE(f.store.At(2)->cells[CellInfo].isValid());
    EXPECT_EQ((f.data(2).size() - 1) / 2, 4591);
    // The whole packet counts once under "Length".
    PTC_STAT_LIST *tree = PAStatistics(&f.ctx, 0);
    ASSERT_TRUE(tree && tree->size() == 4 && tree->at(1).subList);
    EXPECT_EQ(tree->at(1).subList->at(7).v3, 69999);
    EXPECT_EQ(tree->at(1).subList->at(12).v2, 1);
    EXPECT_EQ(tree->at(1).subList->at(3).rows.size(), 2);   // "Data" lists both pieces
}

TEST(I2CDecoder, ClockStretchingConditions)
{
    auto run = [](int layout, int code) {
        auto f = std::make_unique<I2CFixture>();
        PASetLE<quint8>(f->param()->Blob(), I2CParamField::LayoutVersion, quint8(layout));
        I2CSelectColumnLayout(&f->ctx, 0, layout);
        I2CEvent e;
        e.start = true;
        e.condition = quint8(code);
        f->capture({EncodeI2CEvent(e), I2CByteWord(0xA0), I2CStopWord()});
        return f;
    };
    auto a = run(32, 12);
    EXPECT_EQ(a->text(1, CellError), QStringLiteral("Clock Stretching Position Violation"));
    EXPECT_EQ(a->store.At(1)->flags & 0x0F, 0);
    auto b = run(32, 13);
    EXPECT_EQ(b->text(1, CellInfo), QStringLiteral("Clock Stretching"));
    EXPECT_FALSE(b->store.At(1)->cells[CellError].isValid());
    auto c = run(0, 14);
    EXPECT_EQ(ColumnCount(&c->ctx, 0), 7);
    EXPECT_EQ(c->text(1, 5), QStringLiteral("Clock Stretching Timeout"));   // Information in the 7-column table
}

TEST(I2CDecoder, OpenPacketIsEmittedWhenTheCaptureEnds)
{
    I2CFixture f;
    f.capture({I2CStartWord(), I2CByteWord(0xA0), I2CByteWord(0x01)});
    ASSERT_EQ(f.store.Count(), 2);
    EXPECT_EQ(f.data(1), QByteArray::fromHex("020100"));
}

TEST(I2CDecoder, RowsTakeTheStartTime)
{
    I2CFixture f;   // 50 MHz: 20,000 ps per tick
    f.capture({EncodeTimeWord(10), I2CStartWord(), EncodeTimeWord(5), I2CByteWord(0xA0), I2CStopWord()});
    ASSERT_EQ(f.store.Count(), 2);
    EXPECT_EQ(f.store.At(1)->time, 200000);
}

TEST(I2CDecoder, DataLostRowGoesToInformation)
{
    I2CFixture f;
    const quint32 words[] = {I2CStartWord(), EncodeTimeWord(1, true), I2CByteWord(0xA0), I2CStopWord()};
    EXPECT_EQ(PAFeed(&f.ctx, words, sizeof(words), 3), 1);
    PAFeed(&f.ctx, nullptr, 0, 0);
    ASSERT_EQ(f.store.Count(), 3);
    EXPECT_EQ(f.text(1, CellInfo), QStringLiteral("*** Data Lost"));
    EXPECT_EQ(f.store.At(1)->flags, 1);
}

TEST(I2CDecoder, FeedRejectsInconsistentArguments)
{
    I2CFixture f;
    const quint32 w = I2CStartWord();
    EXPECT_EQ(PAFeed(&f.ctx, &w, -4, 3), 0);
    EXPECT_EQ(PAFeed(&f.ctx, nullptr, 4, 3), 0);
    EXPECT_EQ(PAFeed(&f.ctx, &w, 4, 4), 0);
    EXPECT_EQ(f.store.Count(), 0);
}

TEST(I2CStatistics, ContractExample)
{
    I2CFixture f;
    std::vector<quint32> words;
    for (int i = 0; i < 3; ++i) {
        for (quint32 w : {I2CStartWord(), I2CByteWord(0xA0), I2CByteWord(1), I2CByteWord(2), I2CStopWord()})
            words.push_back(w);
    }
    for (quint32 w : {I2CStartWord(), I2CByteWord(0xA1, true), I2CStopWord()})
        words.push_back(w);
    f.capture(words);
    PTC_STAT_LIST *t = PAStatistics(&f.ctx, 0);
    ASSERT_TRUE(t);
    ASSERT_EQ(t->size(), 4);
    EXPECT_STREQ(t->at(0).name, "I2C Bus");
    EXPECT_EQ(t->at(0).childCount, 1);
    EXPECT_STREQ(t->at(1).name, "Address: 50");
    EXPECT_EQ(t->at(1).v2, 4);
    EXPECT_EQ(t->at(1).v3, 6);
    EXPECT_EQ(t->at(2).v2, 1);
    EXPECT_EQ(t->at(2).v3, 0);
    EXPECT_EQ(t->at(3).v2, 3);
    EXPECT_EQ(t->at(3).v3, 6);
    const PTC_STAT_LIST &d = *t->at(1).subList;
    const int expect[13][2] = {{4, 10}, {-1, 9}, {-1, 3}, {-1, 6}, {-1, 1}, {-1, 1}, {-1, 0},
                               {3, 6},  {3, 6},  {0, 0},  {0, 0},  {0, 0},  {0, 0}};
    for (int i = 0; i < 13; ++i) {
        EXPECT_EQ(d.at(i).v2, expect[i][0]) << i;
        EXPECT_EQ(d.at(i).v3, expect[i][1]) << i;
    }
    EXPECT_EQ(t->at(1).rows, (QVector<qint32>{1, 2, 3, 4}));
    // The published copy is reused while nothing changed.
    EXPECT_EQ(PAStatistics(&f.ctx, 0), t);
}

TEST(I2CStatistics, RowsFollowMessageAndDataLostRows)
{
    // The capture writes its message rows before the decoder's legend, and the
    // walker adds "*** Data Lost" rows of its own: the statistics must still
    // name the rows the packets landed on.
    I2CFixture f;
    PAReportRecord message;
    message.cells[CellInfo] = QStringLiteral("*** Capture Started");
    f.store.Append(message);
    message.cells[CellInfo] = QStringLiteral("*** Demo mode");
    f.store.Append(message);
    std::vector<quint32> words = {EncodeTimeWord(1, true)};
    for (int i = 0; i < 2; ++i) {
        for (quint32 w : {I2CStartWord(), I2CByteWord(0xA0), I2CByteWord(quint8(i)), I2CStopWord()})
            words.push_back(w);
    }
    words.push_back(EncodeTimeWord(1, true));
    for (quint32 w : {I2CStartWord(), I2CByteWord(0xA1), I2CByteWord(7), I2CStopWord()})
        words.push_back(w);
    f.capture(words);
    // 0, 1 messages; 2 legend; 3 data lost; 4, 5 writes; 6 data lost; 7 read.
    ASSERT_EQ(f.store.Count(), 8);
    ASSERT_EQ(f.text(3, CellInfo), QStringLiteral("*** Data Lost"));
    ASSERT_EQ(f.text(6, CellInfo), QStringLiteral("*** Data Lost"));
    PTC_STAT_LIST *t = PAStatistics(&f.ctx, 0);
    ASSERT_TRUE(t);
    ASSERT_EQ(t->size(), 4);
    EXPECT_EQ(t->at(1).rows, (QVector<qint32>{4, 5, 7}));   // the address node
    EXPECT_EQ(t->at(2).rows, (QVector<qint32>{7}));         // "Read"
    EXPECT_EQ(t->at(3).rows, (QVector<qint32>{4, 5}));      // "Write"
    const PTC_STAT_LIST &d = *t->at(1).subList;
    EXPECT_EQ(d.at(3).rows, (QVector<qint32>{4, 5, 7}));    // "Data" under "ACK"
    EXPECT_EQ(d.at(7).rows, (QVector<qint32>{4, 5, 7}));    // "Length"
    for (qint32 row : t->at(1).rows)
        EXPECT_EQ(f.text(row, 1), QStringLiteral("50")) << row;
}

TEST(I2CStatistics, ADataLostRowInsideAPacketMovesItsAddressCountsOn)
{
    // Data is lost after a packet's address byte: the walker's "*** Data Lost"
    // row comes before the packet's row, and every count of the packet, the
    // address's included, names the packet's row. Also when the packet is cut
    // into pieces, after a ten-bit address, and for the packet after it.
    struct Case {
        const char *what;
        std::vector<quint32> words;
        qint32 packetRow;   // row of the packet (after legend 0 and data lost 1)
    };
    const std::vector<Case> cases = {
        {"seven-bit write", {I2CStartWord(), I2CByteWord(0xA0), EncodeTimeWord(1, true), I2CByteWord(0x11), I2CStopWord()}, 2},
        {"lost before the stop", {I2CStartWord(), I2CByteWord(0xA1), I2CByteWord(0x22), EncodeTimeWord(1, true), I2CStopWord()}, 2},
        {"ten-bit address", {I2CStartWord(), I2CByteWord(0xF0), I2CByteWord(0x55), EncodeTimeWord(1, true), I2CByteWord(0x33), I2CStopWord()}, 2},
    };
    for (const Case &c : cases) {
        I2CFixture f;
        std::vector<quint32> words = c.words;
        for (quint32 w : {I2CStartWord(), I2CByteWord(0xA0), I2CByteWord(0x44), I2CStopWord()})
            words.push_back(w);   // a later packet of address 50
        f.capture(words);
        ASSERT_EQ(f.text(1, CellInfo), QStringLiteral("*** Data Lost")) << c.what;
        PTC_STAT_LIST *t = PAStatistics(&f.ctx, 0);
        ASSERT_TRUE(t) << c.what;
        std::vector<qint32> seen;
        for (int i = 1; i < t->size(); ++i) {
            for (qint32 row : t->at(i).rows)
                seen.push_back(row);
            if (t->at(i).subList) {
                for (const PTC_STAT &d : *t->at(i).subList)
                    for (qint32 row : d.rows)
                        seen.push_back(row);
            }
        }
        ASSERT_FALSE(seen.empty()) << c.what;
        for (qint32 row : seen) {
            EXPECT_NE(row, 1) << c.what << ": a count names the data-lost row";
            EXPECT_TRUE(row == c.packetRow || row == c.packetRow + 1) << c.what << ": row " << row;
        }
        EXPECT_EQ(t->at(1).rows.front(), c.packetRow) << c.what;
    }
}

TEST(I2CStatistics, ResetRequestEmptiesBothTrees)
{
    I2CFixture f;
    f.capture({I2CStartWord(), I2CByteWord(0xA0), I2CStopWord()});
    ASSERT_EQ(PAStatistics(&f.ctx, 0)->size(), 4);
    f.ctx.statResetRequest = 1;
    EXPECT_TRUE(PAStatistics(&f.ctx, 0)->isEmpty());
    EXPECT_EQ(f.ctx.statResetRequest, 0);
    PAReset(&f.ctx);   // a new capture starts from the root item again
    EXPECT_EQ(PAStatistics(&f.ctx, 0)->size(), 1);
}

TEST(I2CStatistics, CountingAfterAResetRequest)
{
    I2CFixture f;
    f.capture({I2CStartWord(), I2CByteWord(0xA0), I2CStopWord(), I2CStartWord(), I2CByteWord(0x20), I2CStopWord()});
    ASSERT_EQ(PAStatistics(&f.ctx, 0)->at(0).childCount, 2);
    f.ctx.statResetRequest = 1;
    // The GUI holds the answered list while the capture thread keeps counting:
    // it must not be the working tree the decoder writes.
    const PTC_STAT_LIST *answered = PAStatistics(&f.ctx, 0);
    ASSERT_TRUE(answered);
    f.capture({I2CStartWord(), I2CByteWord(0x40), I2CStopWord()});
    EXPECT_TRUE(answered->isEmpty());
    // The tree rebuilt after the reset counts only the addresses seen since.
    const PTC_STAT_LIST *t = PAStatistics(&f.ctx, 0);
    ASSERT_EQ(t->size(), 4);
    EXPECT_STREQ(t->at(0).name, "I2C Bus");
    EXPECT_EQ(t->at(0).childCount, 1);
    EXPECT_STREQ(t->at(1).name, "Address: 20");
}

// The counts of two trees, item by item (rows aside).
void expectSameCounts(const PTC_STAT_LIST &a, const PTC_STAT_LIST &b)
{
    ASSERT_EQ(a.size(), b.size());
    for (int i = 0; i < a.size(); ++i) {
        EXPECT_STREQ(a.at(i).name, b.at(i).name) << i;
        EXPECT_EQ(a.at(i).v2, b.at(i).v2) << a.at(i).name;
        EXPECT_EQ(a.at(i).v3, b.at(i).v3) << a.at(i).name;
        ASSERT_EQ(bool(a.at(i).subList), bool(b.at(i).subList)) << a.at(i).name;
        if (a.at(i).subList)
            expectSameCounts(*a.at(i).subList, *b.at(i).subList);
    }
}

TEST(I2CStatistics, AResetRequestBetweenBlocksOfOneCapture)
{
    // Blocks of one capture; the GUI asks for a reset between them. A packet
    // whose address was counted before the reset counts nothing after it; the
    // next packets count into the rebuilt tree as into a fresh one.
    // The first node after the reset takes the place of the open packet's node.
    const std::vector<quint32> before = {I2CStartWord(), I2CByteWord(0xA0), I2CByteWord(1)};
    const std::vector<quint32> after = {I2CByteWord(2),    I2CStopWord(),     I2CStartWord(),    I2CByteWord(0xA2),
                                        I2CByteWord(5),    I2CStopWord(),     I2CStartWord(),    I2CByteWord(0xA0),
                                        I2CByteWord(3),    I2CByteWord(4, true), I2CStopWord()};
    I2CFixture f;
    PAFeed(&f.ctx, before.data(), qint32(before.size() * 4), 3);
    f.ctx.statResetRequest = 1;
    ASSERT_TRUE(PAStatistics(&f.ctx, 0)->isEmpty());
    PAFeed(&f.ctx, after.data(), qint32(after.size() * 4), 2);
    PAFeed(&f.ctx, nullptr, 0, 0);

    I2CFixture fresh;
    fresh.capture(std::vector<quint32>(after.begin() + 2, after.end()));
    const PTC_STAT_LIST *got = PAStatistics(&f.ctx, 0), *want = PAStatistics(&fresh.ctx, 0);
    ASSERT_TRUE(got && want);
    ASSERT_EQ(got->size(), 7);
    expectSameCounts(*got, *want);
}

TEST(I2CStatistics, SevenAndTenBitAddressesShareANode)
{
    I2CFixture f;
    f.capture({I2CStartWord(), I2CByteWord(0x68), I2CStopWord(), I2CStartWord(), I2CByteWord(0xF0),
               I2CByteWord(0x34), I2CStopWord()});
    PTC_STAT_LIST *t = PAStatistics(&f.ctx, 0);
    ASSERT_EQ(t->size(), 4);
    EXPECT_STREQ(t->at(1).name, "Address: 34");
    EXPECT_EQ(t->at(1).v2, 2);
}

TEST(I2CStatistics, AsciiAndSizeClasses)
{
    cI2CStat st(nullptr);
    st.AddAddress(0xA0, 0, 7);
    for (quint8 b : {quint8(0x1F), quint8('A'), quint8(0x7F), quint8(0xFF)}) {
        st.AddDataByte(0);
        st.AppendAscii(b);
    }
    EXPECT_EQ(st.AsciiText(0), QStringLiteral(".A.."));
    EXPECT_EQ(st.AsciiText(1), QStringLiteral("A.."));
    EXPECT_EQ(st.AsciiText(-1), QString());
    for (int i = 0; i < 13; ++i)
        st.AddDataByte(0);
    st.EndPacket();   // 17 bytes
    st.AddAddress(0xA0, 0, 7);
    for (int i = 0; i < 1025; ++i)
        st.AddDataByte(0);
    st.EndPacket();
    st.AddAddress(0xA0, 0, 7);
    st.EndPacket();   // no data: not under "Length"
    PAModuleCtx ctx;
    PTC_STAT_LIST *t = st.GetStatTree(&ctx);
    const PTC_STAT_LIST &d = *t->at(1).subList;
    EXPECT_EQ(d.at(7).v2, 2);
    EXPECT_EQ(d.at(9).v2, 1);    // <= 64
    EXPECT_EQ(d.at(12).v2, 1);   // > 1024
    st.ResetTree();
    EXPECT_EQ(st.GetStatTree(&ctx)->size(), 1);
}

TEST(I2CModule, DefaultsAndFirmwareBlock)
{
    I2CFixture f;
    const quint8 *b = f.param()->Blob();
    EXPECT_EQ(PAGetLE<qint32>(b, 0), 176);
    EXPECT_EQ(PAGetLE<qint32>(b, 4), 100);
    EXPECT_EQ(b[8], 1);
    EXPECT_EQ(PAGetLE<quint16>(b, 10), 1600);
    EXPECT_EQ(PAGetLE<quint16>(b, 12), 1600);
    EXPECT_EQ(PAGetLE<quint64>(b, 16), 50000000u);
    EXPECT_EQ(PAGetLE<qint32>(b, 124), 14);
    EXPECT_EQ(PAGetLE<qint32>(b, 128), 15);
    quint8 *fw = nullptr;
    ASSERT_EQ(PABuildFwParam(&f.ctx, &fw), 280);
    EXPECT_EQ(PAGetLE<quint16>(fw, 0), 0x4000);
    EXPECT_EQ(PAGetLE<quint16>(fw, 2), 0x8000);
    EXPECT_EQ(fw[112], 0);
    EXPECT_EQ(fw[116], 32);
    delete[] fw;
}

TEST(I2CModule, ProbeChannelsAndStretchFlags)
{
    I2CFixture f;
    quint8 *b = f.param()->Blob();
    b[PAParam::PortFlag] = 0;
    PASetLE<qint32>(b, I2CParamField::SclChannel, 3);
    PASetLE<qint32>(b, I2CParamField::SdaChannel, 4);
    b[I2CParamField::StretchCheck] = 1;
    b[I2CParamField::ViolationCheck] = 1;
    PASetLE<qint32>(b, I2CParamField::TimeoutNs, 1000);
    quint8 *fw = nullptr;
    PABuildFwParam(&f.ctx, &fw);
    EXPECT_EQ(PAGetLE<quint16>(fw, 0), 0x0008);
    EXPECT_EQ(PAGetLE<quint16>(fw, 2), 0x0010);
    EXPECT_EQ(fw[112], 0xA8);
    EXPECT_EQ(fw[113], 50);   // 1,000 ns at 20 ns per tick
    delete[] fw;
    EXPECT_EQ(SamplePeriodNs(400000000), 4);

    quint8 la[PADecodeSettingSize];
    char label[8] = {};
    EXPECT_EQ(PALaConfigBlocks(&f.ctx, la, sizeof(la), nullptr, label), 1);
    EXPECT_STREQ(label, "I2C");
    EXPECT_EQ(PAGetLE<quint32>(la, 1), 0x80000E00u);
    EXPECT_EQ(PAGetLE<quint16>(la, 134), 3);
    EXPECT_EQ(PAGetLE<quint16>(la, 136), 4);
    EXPECT_EQ(PAGetLE<quint16>(la, 390), 2);
    EXPECT_EQ(PALaConfigBlocks(&f.ctx, la, 391, nullptr, nullptr), 0);
}

TEST(I2CModule, StoredBlobsAreCheckedBeforeLoading)
{
    I2CFixture f;
    quint8 old[64] = {};
    PASetLE<qint32>(old, 0, 64);
    old[8] = 0;
    EXPECT_TRUE(PASetParam(&f.ctx, old, sizeof(old)));
    EXPECT_EQ(f.param()->Blob()[8], 0);
    EXPECT_EQ(PAGetLE<qint32>(f.param()->Blob(), 0), 176);

    quint8 big[177] = {};
    PASetLE<qint32>(big, 0, 177);
    EXPECT_FALSE(PASetParam(&f.ctx, big, sizeof(big)));
    // A length field larger than the bytes really read is refused.
    quint8 cut[100] = {};
    PASetLE<qint32>(cut, 0, 176);
    EXPECT_FALSE(PASetParam(&f.ctx, cut, sizeof(cut)));

    // A stored blob with layout version 0 selects the 7-column table.
    quint8 blob[176];
    ASSERT_EQ(PAGetParam(&f.ctx, blob, sizeof(blob)), 176);
    blob[I2CParamField::LayoutVersion] = 0;
    EXPECT_TRUE(PASetParam(&f.ctx, blob, sizeof(blob)));
    EXPECT_EQ(ColumnCount(&f.ctx, 0), 7);
    EXPECT_EQ(f.ctx.decoder->ColumnCount(), 7);
    QString s;
    s = PAStatusText(&f.ctx, 7);
    EXPECT_TRUE(s.isEmpty());
}

TEST(I2CModule, StoredSampleRateIsBoundToTheInstrument)
{
    // A rate below the instrument's lowest reads as unset and takes the rate of
    // the rate choice (default 5 MHz); above its highest it is clamped.
    struct Case {
        quint64 stored;
        quint64 loaded;
    } cases[] = {{1, 5000000},       {9999, 5000000},   {10000, 10000},
                 {20000000, 20000000}, {200000000, 200000000}, {200000001, 200000000},
                 {~quint64(0), 200000000}};
    for (const Case &c : cases) {
        I2CFixture f;
        quint8 blob[176];
        ASSERT_EQ(PAGetParam(&f.ctx, blob, sizeof(blob)), 176);
        PASetLE<quint64>(blob, PAParam::SampleRate, c.stored);
        EXPECT_TRUE(PASetParam(&f.ctx, blob, sizeof(blob)));
        EXPECT_EQ(f.param()->GetSampleRate(), c.loaded) << "stored " << c.stored;
        // Full time words then a START: the row's time is the sum of the words.
        f.capture({0xDFFFFFFFu, 0xDFFFFFFFu, 0xDFFFFFFFu});
        EXPECT_EQ(f.ctx.decoder->RunningTime(), qint64(3 * 0x1FFFFFFFull * (1000000000000ull / c.loaded)))
            << "stored " << c.stored;
    }
}

} // namespace

namespace {

// One capture of `words` (in blocks of the given sizes) through the module,
// and the same words through the generic walker, word by word, with the
// address mode (0 7-bit, 1 8-bit) and the table layout (32 or more: with the
// Error column) of both modules.
struct TwoWays : testsupport::WalkTwoWays<cPAI2C_FWData> {
    explicit TwoWays(int addressMode = 0, int layoutVersion = 32) : WalkTwoWays(I2CProtocolId)
    {
        for (PAModuleCtx *c : {&fast, &plain}) {
            auto *p = static_cast<cI2CParam *>(c->param);
            PASetLE<qint32>(p->Blob(), I2CParamField::AddressMode, addressMode);
            p->Blob()[I2CParamField::LayoutVersion] = quint8(layoutVersion);
            I2CSelectColumnLayout(c, addressMode, layoutVersion);
        }
    }
};

void expectSameTrees(const PTC_STAT_LIST &a, const PTC_STAT_LIST &b) { testsupport::ExpectSameStatTrees(a, b); }

} // namespace

TEST(I2CDecoder, BlockWalkAgreesWithTheWordByWordWalker)
{
    // Random event words (every flag, conditions, levels), time words with and
    // without lost data, fillers, and long runs of data bytes (one longer than
    // a piece), in blocks of random sizes: rows, statistics and trace samples
    // must be those of the generic walker.
    std::mt19937 rng(11);
    for (int round = 0; round < 4; ++round) {
        SCOPED_TRACE(round);
        std::vector<quint32> words;
        for (int k = 0; k < 30000; ++k) {
            const unsigned kind = rng() % 100;
            if (kind < 8) {
                words.push_back(EncodeTimeWord(rng() % 50, rng() % 40 == 0));
            } else if (kind < 10) {
                words.push_back(rng() & 0x7FFFFFFFu);   // filler
            } else if (kind < 14) {
                I2CEvent e;
                e.start = rng() % 2;
                e.restart = !e.start;
                e.levels = quint16(rng() % 0x800);
                words.push_back(EncodeI2CEvent(e));
            } else if (kind < 17) {
                words.push_back(I2CStopWord());
            } else if (kind < 20) {
                quint32 w = rng();
                words.push_back((w | 0x80000000u) & ~0x40000000u);   // any event word
            } else if (kind < 21 && round == 3) {
                const int run = 70000;
                words.push_back(I2CStartWord());
                words.push_back(I2CByteWord(0xA0));
                for (int j = 0; j < run; ++j)
                    words.push_back(I2CByteWord(quint8(j), j % 97 == 0) | (quint32(j % 5) << 17));
            } else {
                quint32 w = I2CByteWord(quint8(rng()), rng() % 9 == 0) | (quint32(rng() % 0x800) << 17);
                if (rng() % 20 == 0)
                    w |= quint32(12 + rng() % 3) << 13;   // a condition to report
                words.push_back(w);
            }
        }
        std::vector<size_t> blocks;
        for (size_t left = words.size(); left > 0;) {
            const size_t b = std::min<size_t>(left, 1 + rng() % 9000);
            blocks.push_back(b);
            left -= b;
        }
        // 7-bit addresses with the Error column, 8-bit addresses, the table
        // without the Error column (the information cell moves), then the first again.
        const int modes[4][2] = {{0, 32}, {1, 32}, {0, 0}, {0, 32}};
        TwoWays t(modes[round][0], modes[round][1]);
        ASSERT_EQ(t.fast.decoder->ColumnCount(), modes[round][1] >= 32 ? 8 : 7);
        t.run(words, blocks);
        ASSERT_GT(t.fastRows.Count(), 100);
        ASSERT_NO_FATAL_FAILURE(testsupport::ExpectSameCapture(t));
    }
}

TEST(I2CDecoder, BlockWalkAgreesOnBusTraffic)
{
    // Packets as a bus makes them, a time word before each event: writes and
    // reads of none to a dozen data bytes (the block walk holds up to eight
    // itself), repeated STARTs, NACKed addresses and bytes, reserved and
    // 10-bit addresses, a START without a STOP, a STOP outside a packet,
    // conditions on any event, lost data, fillers, events at the time of the
    // one before (no trace sample), in blocks that cut packets anywhere and
    // hold more trace samples than a batch: rows, statistics and trace
    // samples must be those of the generic walker.
    std::mt19937 rng(23);
    auto packets = [&rng](std::vector<quint32> &words, int count) {
        const quint8 addresses[] = {0xA0, 0xA1, 0x20, 0x21, 0x3C, 0x00, 0x01, 0x0A, 0xF8, 0xFE};
        auto event = [&](quint32 w) {
            const unsigned r = rng() % 100;
            if (r < 3)
                words.push_back(rng() & 0x7FFFFFFFu);   // filler
            if (r < 2)
                words.push_back(EncodeTimeWord(rng() % 4, true));
            else if (r < 6)
                ;   // at the time of the event before
            else
                words.push_back(EncodeTimeWord(rng() % 4 == 0 ? 0 : 1 + rng() % 90));
            if (rng() % 60 == 0)
                w |= quint32(12 + rng() % 3) << 13;   // a condition to report
            words.push_back(w | (quint32(rng() % 0x800) << 17));
        };
        for (int p = 0; p < count; ++p) {
            const unsigned kind = rng() % 40;
            if (kind == 0) {
                event(I2CStopWord());   // outside a packet
                continue;
            }
            event(I2CStartWord());
            const int segments = 1 + int(rng() % 3 == 0);
            for (int g = 0; g < segments; ++g) {
                if (g)
                    event(I2CStartWord(true));
                if (kind == 1) {
                    event(I2CByteWord(quint8(0xF0 | (rng() % 4) << 1 | g), rng() % 6 == 0));   // 10-bit
                    if (g == 0)
                        event(I2CByteWord(quint8(rng())));
                } else {
                    event(I2CByteWord(addresses[rng() % 10], rng() % 8 == 0));
                }
                const int n = rng() % 5 == 0 ? int(rng() % 13) : int(rng() % 4);
                for (int j = 0; j < n; ++j)
                    event(I2CByteWord(quint8(rng()), rng() % 7 == 0, j == n - 1 && rng() % 10 == 0));
            }
            if (kind != 2)
                event(I2CStopWord());   // else a START follows without one
        }
    };
    const struct {
        int addressMode, layoutVersion;
    } tables[] = {{0, 32}, {1, 32}, {0, 0}};
    for (const auto &table : tables) {
        SCOPED_TRACE(table.addressMode * 100 + table.layoutVersion);
        std::vector<quint32> words;
        packets(words, 6000);
        std::vector<size_t> blocks;
        for (size_t left = words.size(); left > 0;) {
            // Small blocks, and blocks of more trace samples than a batch holds.
            const size_t b = std::min<size_t>(left, rng() % 2 ? 1 + rng() % 60 : 9000 + rng() % 9000);
            blocks.push_back(b);
            left -= b;
        }
        TwoWays t(table.addressMode, table.layoutVersion);
        t.run(words, blocks);
        ASSERT_GT(t.fastRows.Count(), 5000);
        ASSERT_NO_FATAL_FAILURE(testsupport::ExpectSameCapture(t));
    }
}

TEST(I2CDecoder, BlockWalkAgreesWhereARunOfDataBytesEnds)
{
    // Packets whose events each follow a time word, as a bus makes them (the
    // block walk takes such pairs several at a time, from a packet's data
    // bytes through its close to the next packet's address), with one odd
    // word at one place of each packet, at every place of packets of up to
    // eleven data bytes (the START, the address byte, each data byte, the
    // STOP or repeated START): a time word of no ticks, a time word with lost
    // data, an event with a condition to report, a filler, an event without
    // its time word, a filler between an event and its time word, an event
    // that also flags a STOP, a NACK; 7-bit, 8-bit
    // and 10-bit addresses. Each capture is walked in one block (its runs end
    // wherever the trace batch is nearly full) and in blocks of 1 .. 37
    // words (a block ends at every place of a run). Also a piece of more
    // data bytes than a piece holds, and a running time that grows until it
    // saturates. Rows, statistics, trace samples, and the running time and
    // event flag after each block must be those of the generic walker.
    enum Odd { None, NoTicks, LostData, Condition, Filler, FillerAfterTime, NoTimeWord, WithStop, Nack, OddKinds };
    auto packet = [](std::vector<quint32> &words, int n, int odd, int at, bool tenBit, quint32 ticks) {
        int place = 0;   // the event's place in the packet
        auto event = [&](quint32 t, quint32 w) {
            if (place++ == at) {
                switch (odd) {
                case NoTicks: t = EncodeTimeWord(0); break;
                case LostData: t = EncodeTimeWord(ticks, true); break;
                case Condition: w |= quint32(12 + at % 3) << 13; break;
                case Filler: words.push_back(0x12345678u); break;
                case FillerAfterTime:
                    // Between the time word and its event, with the event's other bits.
                    words.push_back(t);
                    t = w & 0x7FFFFFFFu;
                    break;
                case NoTimeWord: t = 0; break;
                case WithStop: w |= 1u << 9; break;
                case Nack: w |= 1u; break;
                default: break;
                }
            }
            if (t)
                words.push_back(t);
            words.push_back(w);
        };
        event(EncodeTimeWord(ticks), I2CStartWord());
        if (tenBit) {
            event(EncodeTimeWord(ticks), I2CByteWord(0xF2));
            event(EncodeTimeWord(ticks), I2CByteWord(0x55));
        } else {
            event(EncodeTimeWord(ticks), I2CByteWord(n % 2 ? 0xA1 : 0xA0));
        }
        for (int j = 0; j < n; ++j) {
            // Every other byte with the instrument's event flag.
            event(EncodeTimeWord(ticks + quint32(j % 3)),
                  I2CByteWord(quint8(0x11 * j + n)) | (quint32(j * 37 + n) % 0x800) << 17 | quint32(j % 2) << 28);
        }
        event(EncodeTimeWord(ticks), n % 3 == 1 ? I2CStartWord(true) : I2CStopWord());
    };
    // Each capture with the place where each of its packets ends.
    struct Capture {
        std::vector<quint32> words;
        std::vector<size_t> ends;
        void add(int n, int odd, int at, bool tenBit, quint32 ticks, decltype(packet) &make)
        {
            make(words, n, odd, at, tenBit, ticks);
            ends.push_back(words.size());
        }
    };
    Capture runs, longPiece, saturating;
    for (int n = 0; n <= 11; ++n)
        for (int odd = None; odd < OddKinds; ++odd)
            for (bool tenBit : {false, true})
                for (int at = 0; at < n + (tenBit ? 4 : 3) && (odd != None || at == 0); ++at)
                    runs.add(n, odd, at, tenBit, 1 + quint32(n + at) % 5, packet);
    longPiece.add(5, None, -1, false, 3, packet);
    longPiece.add(65420, None, -1, false, 2, packet);
    longPiece.add(3, None, -1, false, 3, packet);
    for (int k = 0; k < 40; ++k)
        saturating.add(k % 10, k % 4 ? None : NoTicks, 2 + k % 7, false, 0x1FFFFFFDu, packet);

    const struct {
        const char *name;
        const Capture &capture;
        int addressMode;
        quint64 sampleRate;   // 0: the default
    } cases[] = {
        {"runs, 7-bit", runs, 0, 0},
        {"runs, 8-bit", runs, 1, 0},
        {"a piece and more", longPiece, 0, 0},
        {"time to saturation", saturating, 0, 10000},
    };
    // One block; blocks of 1 .. 37 words; a block for each packet (a block
    // ends after each close); blocks that end after each packet's first pair
    // (after a STOP's next START).
    const char *const blockings[] = {"one block", "small blocks", "a block a packet", "blocks after a START"};
    for (const auto &c : cases) {
        for (int blocking = 0; blocking < 4; ++blocking) {
            SCOPED_TRACE(std::string(c.name) + ", " + blockings[blocking]);
            const std::vector<quint32> &words = c.capture.words;
            const std::vector<size_t> blocks = testsupport::WalkBlocks(words.size(), c.capture.ends, blocking);
            TwoWays t(c.addressMode);
            if (c.sampleRate) {
                for (PAModuleCtx *m : {&t.fast, &t.plain})
                    m->param->SetSampleRate(c.sampleRate);
            }
            // The walker's state a block leaves: the running time and the last event's flag.
            t.run(words, blocks, [&t] {
                ASSERT_EQ(t.fast.decoder->RunningTime(), t.plain.decoder->RunningTime());
                ASSERT_EQ(t.fast.decoder->EventFlag(), t.plain.decoder->EventFlag());
            });
            ASSERT_GT(t.fastRows.Count(), 3);
            ASSERT_NO_FATAL_FAILURE(testsupport::ExpectSameCapture(t));
            if (c.sampleRate) {
                EXPECT_EQ(t.fast.decoder->RunningTime(), std::numeric_limits<qint64>::max());
            }
        }
    }
}

namespace {

// Random bus traffic: packets of a few 7-bit addresses and one 10-bit one
// (written, then read after a repeated START), NACKed addresses and bytes,
// lost data inside and between packets.
std::vector<quint32> randomPackets(std::mt19937 &rng, int packets)
{
    std::vector<quint32> words;
    const quint8 addresses[] = {0xA0, 0xA1, 0x20, 0x21, 0x3C, 0x00};
    for (int p = 0; p < packets; ++p) {
        words.push_back(EncodeTimeWord(1 + rng() % 40, rng() % 300 == 0));
        words.push_back(I2CStartWord());
        const unsigned kind = rng() % 10;
        if (kind == 0) {
            words.push_back(I2CByteWord(0xF2));
            words.push_back(I2CByteWord(0x55));
            words.push_back(I2CByteWord(quint8(rng())));
            words.push_back(I2CStartWord(true));
            words.push_back(I2CByteWord(0xF3, rng() % 4 == 0));
        } else {
            words.push_back(I2CByteWord(addresses[rng() % 6], rng() % 8 == 0));
        }
        const int n = int(rng() % 24);
        for (int j = 0; j < n; ++j) {
            if (rng() % 200 == 0)
                words.push_back(EncodeTimeWord(1, true));
            words.push_back(I2CByteWord(quint8(rng()), rng() % 7 == 0));
        }
        words.push_back(I2CStopWord());
    }
    return words;
}

// A deep copy of a statistics tree with its rows.
struct TreeCopy {
    explicit TreeCopy(const PTC_STAT_LIST *t)
    {
        if (t)
            CopyStatTree(tree, *t);
    }
    ~TreeCopy() { FreeStatTree(tree); }
    PTC_STAT_LIST tree;
};

} // namespace

TEST(I2CStatistics, ReadingTheTreeDuringACaptureChangesNothingItCounts)
{
    // The same capture read after every block, never before its end, and in
    // one block of more packets than the counting keeps aside at a time: each
    // read shows what a capture of the blocks so far shows, and the trees at
    // the end are the same, rows and all.
    std::mt19937 rng(5);
    const std::vector<quint32> words = randomPackets(rng, 12000);
    std::vector<size_t> blocks;
    for (size_t left = words.size(); left > 0;) {
        const size_t b = std::min<size_t>(left, 1 + rng() % 4000);
        blocks.push_back(b);
        left -= b;
    }
    auto feed = [&words](I2CFixture &f, const std::vector<size_t> &sizes, size_t upTo) {
        size_t at = 0;
        for (size_t k = 0; k < upTo; ++k) {
            PAFeed(&f.ctx, words.data() + at, qint32(sizes[k] * 4), k == 0 ? 3 : 2);
            at += sizes[k];
        }
    };

    I2CFixture reading;
    std::vector<std::unique_ptr<TreeCopy>> seen;
    size_t at = 0;
    for (size_t k = 0; k < blocks.size(); ++k) {
        PAFeed(&reading.ctx, words.data() + at, qint32(blocks[k] * 4), k == 0 ? 3 : 2);
        at += blocks[k];
        seen.push_back(std::make_unique<TreeCopy>(PAStatistics(&reading.ctx, 0)));
    }
    PAFeed(&reading.ctx, nullptr, 0, 0);
    const TreeCopy readingEnd(PAStatistics(&reading.ctx, 0));

    for (size_t k : {size_t(0), blocks.size() / 3, blocks.size() - 1}) {
        SCOPED_TRACE(k);
        I2CFixture later;
        feed(later, blocks, k + 1);
        const PTC_STAT_LIST *t = PAStatistics(&later.ctx, 0);
        ASSERT_TRUE(t);
        expectSameTrees(seen[k]->tree, *t);
    }

    I2CFixture once;
    feed(once, blocks, blocks.size());
    PAFeed(&once.ctx, nullptr, 0, 0);
    I2CFixture oneBlock;
    oneBlock.capture(words);
    ASSERT_GT(oneBlock.store.Count(), 12000);
    for (I2CFixture *f : {&once, &oneBlock}) {
        const PTC_STAT_LIST *t = PAStatistics(&f->ctx, 0);
        ASSERT_TRUE(t);
        ASSERT_GT(t->size(), 10);
        expectSameTrees(readingEnd.tree, *t);
    }
}
