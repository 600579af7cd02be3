// The UART decoder, statistics, filter and parameter blocks on the event
// sequences of their contract.

#include "pa/framework/PAReportRecord.h"
#include "pa/framework/ProtocolRegistry.h"
#include "pa/modules/common/ModuleContext.h"
#include "pa/modules/uart/UARTModule.h"
#include "pa/modules/common/StatTreeShape.h"
#include "la/store/WfmList.h"
#include "sim/pa/I2CWords.h"
#include "sim/pa/UARTWords.h"

#include "support/engine/StatReadSchedule.h"
#include "support/engine/WalkTwoWays.h"

#include <gtest/gtest.h>

#include <QWriteLocker>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <random>
#include <string>
#include <vector>

using namespace pa::modules::uart;
using namespace simpa;
namespace F = UARTParamField;

namespace {

constexpr qint64 kTickPs = 10000000;   // 100 kHz, the default sample rate of 9600 baud

struct UARTFixture : ModuleContext<cUARTParam> {
    UARTFixture() : ModuleContext(UARTProtocolId) {}
    // Line-wrap settings as the settings dialog stores them.
    void wrap(qint32 length, bool idle = false, int pattern1 = -1, int pattern2 = -1)
    {
        param()->SetField(F::Stamp, UARTWrapStamp);
        param()->SetField(F::WrapLength, length);
        param()->Blob()[F::IdleWrap] = idle ? 1 : 0;
        param()->Blob()[F::PatternOn] = pattern1 >= 0 ? 1 : 0;
        param()->Blob()[F::TwoBytePattern] = pattern2 >= 0 ? 1 : 0;
        param()->SetField(F::Pattern1, pattern1 < 0 ? 0 : pattern1);
        param()->SetField(F::Pattern2, pattern2 < 0 ? 0 : pattern2);
    }
    QString cell(qint64 row, int c) const { return store.At(quint64(row))->cells[c].toString(); }
    bool rx(qint64 row) const { return store.At(quint64(row))->cells[UARTCell::Status].toLongLong() != 0; }
    qint64 time(qint64 row) const { return store.At(quint64(row))->time; }
    std::vector<QString> hexRows() const
    {
        std::vector<QString> out;
        for (qint64 i = 0; i < store.Count(); ++i)
            out.push_back((rx(i) ? QStringLiteral("Rx:") : QStringLiteral("Tx:")) + cell(i, UARTCell::Data));
        return out;
    }
    // A copy of the published statistics tree (freed with the fixture).
};

std::vector<quint32> text(const char *s, bool rx = false)
{
    std::vector<quint32> w;
    for (; *s; ++s) {
        w.push_back(EncodeTimeWord(10));
        w.push_back(UARTCharWord(quint8(*s), rx));
    }
    return w;
}

std::vector<quint32> operator+(std::vector<quint32> a, const std::vector<quint32> &b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

std::vector<QString> rows(std::initializer_list<const char *> list)
{
    std::vector<QString> out;
    for (const char *s : list)
        out.push_back(QString::fromLatin1(s));
    return out;
}

} // namespace

TEST(UARTDecoder, DefaultSettingsCutRowsOfEightAndFlushTheRest)
{
    UARTFixture f;
    f.capture(text("ABCDEFGHIJKLMNOPQRST"));
    ASSERT_EQ(f.store.Count(), 3);
    EXPECT_EQ(f.cell(0, UARTCell::Data), QStringLiteral("41 42 43 44 45 46 47 48 "));
    EXPECT_EQ(f.cell(0, UARTCell::Ascii), QStringLiteral("ABCDEFGH"));
    EXPECT_EQ(f.cell(2, UARTCell::Ascii), QStringLiteral("QRST"));
    EXPECT_EQ(f.store.At(0)->flags, 2);
    EXPECT_EQ(PAStatusText(&f.ctx, 0), QStringLiteral("Tx"));
    EXPECT_EQ(PAStatusText(&f.ctx, 1), QStringLiteral("Rx"));
    EXPECT_EQ(PAStatusText(&f.ctx, 7), QString());
    // The first capture of settings without the stamp stores it with its defaults.
    EXPECT_EQ(f.param()->Field(F::Stamp), UARTWrapStamp);
    EXPECT_EQ(f.param()->Field(F::WrapLength), 8);
    EXPECT_EQ(f.param()->Blob()[F::IdleWrap], 0);
}

TEST(UARTDecoder, WrapRules)
{
    const struct {
        const char *name;
        qint32 wrap;
        bool idle;
        int p1, p2;
        std::vector<quint32> words;
        std::vector<QString> expected;
    } cases[] = {
        {"idle gap", 8, true, -1, -1, text("AB") + std::vector<quint32>{EncodeTimeWord(200)} + text("C"),
         rows({"Tx:41 42 ", "Tx:43 "})},
        {"short gap", 8, true, -1, -1, text("AB") + std::vector<quint32>{EncodeTimeWord(100)} + text("C"),
         rows({"Tx:41 42 43 "})},
        {"break", 8, true, -1, -1, text("AB") + std::vector<quint32>{UARTBreakWord()} + text("C"),
         rows({"Tx:41 42 ", "Tx:43 "})},
        {"break without idle wrap", 8, false, -1, -1, text("AB") + std::vector<quint32>{UARTBreakWord()} + text("C"),
         rows({"Tx:41 42 43 "})},
        {"earlier Rx row first", 2, false, -1, -1, text("X", true) + text("AB"), rows({"Rx:58 ", "Tx:41 42 "})},
        {"one-byte pattern", 8, false, 0x0D, -1, text("ab\rcd\r"), rows({"Tx:61 62 ", "Tx:0D 63 64 ", "Tx:0D "})},
        {"two-byte pattern", 8, false, 0x0D, 0x0A, text("a\rb\r\nc"), rows({"Tx:61 0D 62 ", "Tx:0D 0A 63 "})},
        {"held byte at the end", 8, false, 0x0D, 0x0A, text("a\r"), rows({"Tx:61 0D "})},
        {"wrap one", 1, false, -1, -1, text("ab"), rows({"Tx:61 ", "Tx:62 "})},
    };
    for (const auto &c : cases) {
        UARTFixture f;
        f.wrap(c.wrap, c.idle, c.p1, c.p2);
        f.capture(c.words);
        EXPECT_EQ(f.hexRows(), c.expected) << c.name;
    }
}

TEST(UARTDecoder, IdleCutKeepsTheTimeOfTheFirstCharacter)
{
    UARTFixture f;
    f.wrap(8, true);
    f.capture(text("AB") + std::vector<quint32>{EncodeTimeWord(200)} + text("C"));
    ASSERT_EQ(f.store.Count(), 2);
    EXPECT_EQ(f.time(0), 10 * kTickPs);
    EXPECT_EQ(f.time(1), 230 * kTickPs);
}

TEST(UARTDecoder, ErrorPositionsStayWithTheirCharacters)
{
    UARTFixture f;
    f.wrap(8, false, 0x0D);
    f.capture({UARTCharWord('a', false, UARTStopBitError), UARTCharWord('b'), UARTCharWord('c', false, UARTParityError),
               UARTCharWord(0x0D, false, UARTParityError), UARTCharWord('d', false, 3)});
    ASSERT_EQ(f.store.Count(), 2);
    EXPECT_EQ(f.cell(0, UARTCell::ParityError), QStringLiteral("D2 "));
    EXPECT_EQ(f.cell(0, UARTCell::StopError), QStringLiteral("D0 "));
    EXPECT_EQ(f.cell(1, UARTCell::ParityError), QStringLiteral("D0 "));
    EXPECT_EQ(f.cell(1, UARTCell::StopError), QString());
}

TEST(UARTDecoder, NineDataBitsAndAsciiTexts)
{
    UARTFixture f;
    f.param()->SetField(F::DataBits, 5);
    f.capture({UARTCharWord(0x1A5), UARTCharWord(0x141), UARTCharWord(0x27), UARTCharWord(0x2A), UARTCharWord(0xFE41)});
    ASSERT_EQ(f.store.Count(), 1);
    EXPECT_EQ(f.cell(0, UARTCell::Data), QStringLiteral("1A5 141 027 02A 041 "));   // masked to 9 bits
    EXPECT_EQ(f.cell(0, UARTCell::Ascii), QStringLiteral(".A''* A"));
    const PTC_STAT_LIST &t = f.tree();
    ASSERT_EQ(t.size(), 2);
    ASSERT_TRUE(t[0].subList);
    EXPECT_STREQ(t[0].subList->at(1).name, " Data: 1A5");
}

TEST(UARTDecoder, StatisticsCountEveryCharacterOfItsRows)
{
    UARTFixture f;
    f.wrap(2);
    f.capture(text("AAB") + text("BA", true));
    // rows: 0 Tx "A A", 1 Tx "B" (cut when the later Rx row fills), 2 Rx "B A"
    const PTC_STAT_LIST &t = f.tree();
    ASSERT_EQ(t.size(), 2);
    EXPECT_STREQ(t[0].name, "UART Tx");
    EXPECT_EQ(t[0].v2, 3);
    EXPECT_EQ(t[1].v2, 2);
    const PTC_STAT_LIST &tx = *t[0].subList;
    ASSERT_EQ(tx.size(), 3);   // label, 41, 42
    EXPECT_STREQ(tx[0].name, "Data");
    EXPECT_EQ(tx[1].v1, 0x41);
    EXPECT_EQ(tx[1].v2, 2);
    EXPECT_EQ(tx[1].rows, (QVector<qint32>{0}));
    EXPECT_EQ(tx[2].v1, 0x42);
    EXPECT_EQ(tx[2].rows, (QVector<qint32>{1}));
    EXPECT_EQ(t[0].rows, (QVector<qint32>{0, 1}));
    EXPECT_EQ(t[1].rows, (QVector<qint32>{2}));
    EXPECT_TRUE(f.rx(2));
    // The navigator lists both lines side by side (values in their sub-lists).
    EXPECT_EQ(testsupport::statTreeShape(t), "UART Tx,UART Rx");
}

// Long rows with errors anywhere, eight and nine data bits: each row's
// error cells name the positions its characters had them at.
TEST(UARTDecoder, ErrorCellsOfLongRows)
{
    for (const qint32 dataBits : {4, 5}) {
        for (const qint32 wrap : {3, 4, 5, 8, 9, 16, 17, 254}) {
            std::mt19937 rng(quint32(wrap * 7 + dataBits));
            UARTFixture f;
            f.wrap(wrap);
            f.param()->SetField(F::DataBits, dataBits);
            struct Char {
                quint16 value;
                quint8 error;
            };
            std::vector<Char> sent(size_t(wrap) * 5 + 3);
            std::vector<quint32> words;
            for (Char &c : sent) {
                c.value = quint16(rng() & (dataBits == 5 ? 0x1FF : 0xFF));
                c.error = quint8(rng() % 7 < 2 ? 1 + rng() % 3 : 0);
                words.push_back(EncodeTimeWord(10));
                words.push_back(UARTCharWord(c.value, false, c.error));
            }
            f.capture(words);
            const qint64 rowsWanted = qint64((sent.size() + size_t(wrap) - 1) / size_t(wrap));
            ASSERT_EQ(f.store.Count(), rowsWanted) << wrap;
            for (qint64 r = 0; r < rowsWanted; ++r) {
                QString data, parity, stop;
                for (size_t k = size_t(r * wrap); k < std::min(sent.size(), size_t((r + 1) * wrap)); ++k) {
                    const int at = int(k - size_t(r * wrap));
                    data += QStringLiteral("%1 ").arg(sent[k].value, dataBits == 5 ? 3 : 2, 16, QLatin1Char('0')).toUpper();
                    if (sent[k].error == 1)
                        parity += QStringLiteral("D%1 ").arg(at);
                    if (sent[k].error == 2)
                        stop += QStringLiteral("D%1 ").arg(at);
                }
                const std::string where = "wrap " + std::to_string(wrap) + " bits " + std::to_string(dataBits + 4) +
                                          " row " + std::to_string(r);
                EXPECT_EQ(f.cell(r, UARTCell::Data), data) << where;
                EXPECT_EQ(f.cell(r, UARTCell::ParityError), parity) << where;
                EXPECT_EQ(f.cell(r, UARTCell::StopError), stop) << where;
            }
        }
    }
}

// The idle cut compares the gap with two character times, the same below and
// above the times a double holds exactly (2^53 ps, about 2.5 hours).
TEST(UARTDecoder, IdleCutAtTheGapsEdge)
{
    // 9600 baud, eight data bits: a character time of 624,999,996 ps; ticks of 10^7 ps.
    const quint32 farTicks = (1u << 29) - 1;   // the largest step of a time word: 5.4 * 10^15 ps
    const struct {
        const char *name;
        std::vector<quint32> lead;   // time words before the first character
        quint32 gapTicks;            // from 'A' to 'B'
        int rows;
    } cases[] = {
        {"just within", {}, 124, 1},
        {"just past", {}, 125, 2},
        {"late, within", {EncodeTimeWord(farTicks), EncodeTimeWord(farTicks)}, 124, 1},
        {"late, past", {EncodeTimeWord(farTicks), EncodeTimeWord(farTicks)}, 125, 2},
    };
    for (const auto &c : cases) {
        UARTFixture f;
        f.wrap(8, true);
        std::vector<quint32> words = c.lead;
        words.push_back(UARTCharWord('A'));
        words.push_back(EncodeTimeWord(c.gapTicks));
        words.push_back(UARTCharWord('B'));
        f.capture(words);
        EXPECT_EQ(f.store.Count(), c.rows) << c.name;
    }
}

// The statistics count the rows however often the tree is read meanwhile,
// with more rows than wait for a read at a time, and afresh after the page
// emptied the tree: every count, list and name as worked out from the rows.
TEST(UARTDecoder, StatisticsTheSameWheneverTheTreeIsRead)
{
    std::mt19937 rng(5);
    std::vector<quint32> words;
    for (int i = 0; i < 200000; ++i) {
        words.push_back(EncodeTimeWord(1 + rng() % 40));
        const bool rx = rng() % 3 == 0;
        words.push_back(UARTCharWord(quint16(rx ? 0x30 + rng() % 10 : 0x41 + rng() % 26), rx));
    }
    struct Expected {
        quint32 value;
        qint32 count;
        QVector<qint32> rows;
    };
    struct Line {
        qint32 count = 0;
        QVector<qint32> rows;
        std::vector<Expected> values;   // first counted first
    };
    // The counts as the rows of the store give them, from row `from` on.
    auto expected = [](const UARTFixture &f, qint64 from) {
        std::vector<Line> lines(2);
        for (qint64 r = from; r < f.store.Count(); ++r) {
            Line &l = lines[f.rx(r) ? 1 : 0];
            const QStringList hex = f.cell(r, UARTCell::Data).split(QLatin1Char(' '), Qt::SkipEmptyParts);
            l.count += hex.size();
            l.rows.append(qint32(r));
            for (const QString &h : hex) {
                const quint32 v = h.toUInt(nullptr, 16);
                auto it = std::find_if(l.values.begin(), l.values.end(), [&](const Expected &e) { return e.value == v; });
                if (it == l.values.end())
                    it = l.values.insert(l.values.end(), Expected{v, 0, {}});
                it->count += 1;
                if (it->rows.isEmpty() || it->rows.last() != qint32(r))
                    it->rows.append(qint32(r));
            }
        }
        return lines;
    };
    auto expectTree = [](const PTC_STAT_LIST &t, const std::vector<Line> &lines, const std::string &where) {
        ASSERT_EQ(t.size(), 2) << where;
        for (int line = 0; line < 2; ++line) {
            const std::string at = where + (line ? " Rx" : " Tx");
            EXPECT_EQ(t[line].v2, lines[size_t(line)].count) << at;
            EXPECT_EQ(t[line].rows.toVector(), lines[size_t(line)].rows) << at;
            ASSERT_TRUE(t[line].subList) << at;
            const PTC_STAT_LIST &children = *t[line].subList;
            ASSERT_EQ(children.size(), int(lines[size_t(line)].values.size()) + 1) << at;
            for (int i = 1; i < children.size(); ++i) {
                const Expected &e = lines[size_t(line)].values[size_t(i - 1)];
                char name[16];
                std::snprintf(name, sizeof(name), " Data: %02X", e.value);
                EXPECT_STREQ(children[i].name, name) << at;
                EXPECT_EQ(quint32(children[i].v1), e.value) << at;
                EXPECT_EQ(children[i].v2, e.count) << at;
                EXPECT_EQ(children[i].rows.toVector(), e.rows) << at << " " << name;
            }
        }
    };
    testsupport::ReadStatisticsAtAnyMoment<UARTFixture>(
        words, {size_t(33), size_t(4001), size_t(60000)}, 20001,
        [&](UARTFixture &f, qint64 firstRow, const std::string &where) {
            expectTree(f.tree(), expected(f, firstRow), where);
        });
}

TEST(UARTFilter, HidesTheChosenLine)
{
    UARTFixture f;
    f.wrap(1);
    f.capture(text("a") + text("b", true) + text("c"));
    quint8 blob[UARTFilterBlobSize] = {};
    PASetLE<qint32>(blob, 0, UARTFilterBlobSize);
    for (int hidden : {0, 1, 2}) {
        for (int enabled : {0, 1}) {
            blob[UARTFilterField::Enabled] = quint8(enabled);
            PASetLE<qint32>(blob, UARTFilterField::HiddenLine, hidden);
            ASSERT_TRUE(f.ctx.filter->LoadFilter(blob, sizeof(blob)));
            for (qint64 r = 0; r < 3; ++r) {
                const bool hide = enabled && ((hidden == 1 && !f.rx(r)) || (hidden == 2 && f.rx(r)));
                EXPECT_EQ(f.ctx.filter->RowPredicate(r, 0), hide ? 0 : 1) << hidden << enabled << r;
            }
        }
    }
    EXPECT_FALSE(f.ctx.filter->LoadFilter(blob, 40));
    EXPECT_TRUE(f.ctx.filter->LoadFilter(nullptr, 0));
    EXPECT_EQ(f.ctx.filter->RowPredicate(0, 0), 1);
}

TEST(UARTParam, FirmwareBlockAndLaRecords)
{
    UARTFixture f;
    cUARTParam *p = f.param();
    p->SetField(F::TxChannel, 3);
    p->SetField(F::RxChannel, 7);
    p->SetField(F::Parity, 2);
    p->SetField(F::StopBits, 2);
    p->SetField(F::Polarity, 1);
    quint8 *block = nullptr;
    ASSERT_EQ(PABuildFwParam(&f.ctx, &block), UARTFwParamSize);
    std::vector<quint8> b(block, block + UARTFwParamSize);
    delete[] block;
    EXPECT_EQ(PAGetLE<quint16>(b.data(), 0), 1u << 3);
    EXPECT_EQ(PAGetLE<quint16>(b.data(), 2), 1u << 7);
    EXPECT_EQ(b[110], 0x80);
    // 100 kHz: D = 2000, (200 MHz / D) / 9600 = 10 samples per bit
    EXPECT_EQ(b[111] | b[112] << 8 | b[113] << 16, 10);
    EXPECT_EQ(b[114] | b[115] << 8 | b[116] << 16, 5);
    EXPECT_EQ(b[117], 4);
    EXPECT_EQ(b[118], 2);
    EXPECT_EQ(b[119], 2);
    EXPECT_EQ(b[129], 0x20);
    int nonZero = 0;
    for (int i = 0; i < UARTFwParamSize; ++i)
        nonZero += (b[i] != 0 && i != 0 && i != 2 && (i < 110 || i > 119) && i != 129);
    EXPECT_EQ(nonZero, 0);

    quint8 la[2 * PADecodeSettingSize];
    char tx[16] = {}, rx[16] = {}, bus[16] = {};
    char *names[2] = {tx, rx};
    EXPECT_EQ(PALaConfigBlocks(&f.ctx, la, sizeof(la), names, bus), 2);
    EXPECT_STREQ(bus, "UART(RS232)");
    EXPECT_STREQ(tx, "Decode-Tx");
    EXPECT_STREQ(rx, "Decode-Rx");
    EXPECT_EQ(PAGetLE<quint32>(la, 1), (1u << 30) | 9600u);
    EXPECT_EQ(PAGetLE<quint32>(la, 5), 0x80000000u | (4u << 19) | (2u << 16) | (2u << 5));
    EXPECT_EQ(PAGetLE<quint32>(la, 9), 0x29000A0Au);
    EXPECT_EQ(PAGetLE<quint32>(la + PADecodeSettingSize, 9), 0x39000A0Au);
    EXPECT_EQ(PAGetLE<quint16>(la + PADecodeSettingSize, 134), 7);
    EXPECT_EQ(PAGetLE<quint16>(la + PADecodeSettingSize, 136), 3);
    EXPECT_EQ(PAGetLE<quint16>(la + PADecodeSettingSize, 390), 2);
    EXPECT_EQ(PALaConfigBlocks(&f.ctx, la, 500, nullptr, nullptr), 2);
    EXPECT_EQ(PALaConfigBlocks(&f.ctx, la, 391, nullptr, nullptr), 0);
    EXPECT_EQ(PALaConfigBlocks(&f.ctx, nullptr, 0, nullptr, nullptr), 0);
}

TEST(UARTParam, StoredSettingsOutOfRangeAreBounded)
{
    UARTFixture f;
    quint8 blob[UARTParamBlobSize];
    ASSERT_EQ(f.param()->CopyParamBlob(blob, sizeof(blob)), UARTParamBlobSize);
    PASetLE<qint32>(blob, F::Stamp, UARTWrapStamp);
    PASetLE<qint32>(blob, F::WrapLength, 100000);
    PASetLE<qint32>(blob, F::DataBits, 50);
    PASetLE<qint32>(blob, F::Interface, 40);
    PASetLE<qint32>(blob, F::TxChannel, -3);
    ASSERT_TRUE(f.ctx.param->LoadParam(blob, sizeof(blob)));
    EXPECT_EQ(f.param()->Field(F::WrapLength), 8);
    EXPECT_EQ(f.param()->Field(F::DataBits), 4);
    EXPECT_EQ(f.param()->Field(F::Interface), 5);
    EXPECT_EQ(f.param()->Field(F::TxChannel), 0);
    PASetLE<qint32>(blob, F::WrapLength, 254);
    ASSERT_TRUE(f.ctx.param->LoadParam(blob, sizeof(blob)));
    std::vector<quint32> words;
    for (int i = 0; i < 600; ++i)
        words.push_back(UARTCharWord(quint16(i)));
    f.capture(words);
    ASSERT_EQ(f.store.Count(), 3);
    EXPECT_EQ(f.cell(0, UARTCell::Data).size(), 254 * 3);
    EXPECT_FALSE(f.ctx.param->LoadParam(blob, 100));   // shorter than its length
}

TEST(UARTDecoder, MalformedStreamsStayInBounds)
{
    std::mt19937 rng(23);
    for (int round = 0; round < 50; ++round) {
        UARTFixture f;
        f.wrap(qint32(rng() % 300) - 20, rng() & 1, int(rng() % 3) - 1, int(rng() % 3) - 1);
        f.param()->SetField(F::DataBits, qint32(rng() % 20) - 4);
        f.param()->SetField(F::Baud, qint32(rng()));
        std::vector<quint32> words(200 + rng() % 500);
        for (quint32 &w : words)
            w = rng() | (rng() & 1 ? 0x80000000u : 0u);
        PAFeed(&f.ctx, words.data(), qint32(words.size() * 4), 3);
        PAFeed(&f.ctx, words.data(), 3, 2);   // shorter than a word
        PAFeed(&f.ctx, nullptr, 0, 0);
        qint64 chars = 0;
        for (qint64 r = 0; r < f.store.Count(); ++r) {
            const PAReportRecord *row = f.store.At(quint64(r));
            if (row->cells[UARTCell::Status].isValid())
                chars += row->cells[UARTCell::Ascii].toString().size() > 0 ? 1 : 0;
        }
        const PTC_STAT_LIST &t = f.tree();
        ASSERT_EQ(t.size(), 2);
        EXPECT_LE(chars, qint64(words.size()));
    }
}

namespace {

// One capture of `words` (in blocks of the given sizes) through the module,
// and the same words through the generic walker, word by word, with the
// trace recorded by both; settings(param) writes the same settings into both
// modules.
struct TwoWays : testsupport::WalkTwoWays<cPAUART_FWData> {
    explicit TwoWays(const std::function<void(cUARTParam &)> &settings) : WalkTwoWays(UARTProtocolId)
    {
        for (PAModuleCtx *c : {&fast, &plain}) {
            auto *p = static_cast<cUARTParam *>(c->param);
            p->Blob()[PAParam::TraceFlag] = 1;
            settings(*p);
        }
    }
};

} // namespace

TEST(UARTDecoder, BlockWalkAgreesWhereARowEndsOrBreaks)
{
    // Characters in runs on one line (the other line empty or holding a row
    // of its own), each error code, breaks, characters not received, any
    // event word, gaps on both sides of the idle cut, lost data, time words
    // of the walker's own, fillers, in blocks cut anywhere: rows, statistics
    // and trace samples must be those of the generic walker.
    const struct {
        const char *name;
        qint32 wrap;
        bool idle;
        qint32 dataIndex;   // data bits - 4
        qint32 baud;
        int pattern1, pattern2;
    } cases[] = {
        {"every character a row", 1, false, 4, 9600, -1, -1},
        {"rows of two", 2, false, 4, 9600, -1, -1},
        {"rows of seven, idle cuts", 7, true, 4, 9600, -1, -1},
        {"rows of eight", 8, false, 4, 9600, -1, -1},
        {"rows of eight, idle cuts", 8, true, 4, 9600, -1, -1},
        {"longest rows, idle cuts", UARTMaxWrapLength, true, 4, 9600, -1, -1},
        {"nine data bits", 8, true, 5, 9600, -1, -1},
        {"sixteen data bits, past the in-place size", 13, false, 12, 9600, -1, -1},
        {"five data bits", 3, true, 1, 9600, -1, -1},
        {"idle cuts without a baud rate", 8, true, 4, 0, -1, -1},
        {"a pattern", 8, true, 4, 9600, 0x0A, -1},
        {"a two-byte pattern", 8, false, 4, 9600, 0x0D, 0x0A},
    };
    std::mt19937 rng(5);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<quint32> words;
        while (words.size() < 12000) {
            const unsigned kind = rng() % 100;
            if (kind < 20) {
                // A gap around the idle cut at 9600 baud (eight data bits: 125 ticks).
                const quint32 gaps[] = {0, 1, 10, 124, 125, 126, 200, quint32(rng() % 400)};
                words.push_back(EncodeTimeWord(gaps[rng() % 8], rng() % 30 == 0));
            } else if (kind < 22) {
                words.push_back(rng() & 0x7FFFFFFFu);   // filler
            } else if (kind < 23) {
                words.push_back(0xE0000000u | (rng() & 0x1FFFFFFFu));   // a time word of the walker's own
            } else if (kind < 26) {
                words.push_back(UARTBreakWord(rng() & 1));
            } else if (kind < 28) {
                UARTEvent e;
                e.value = quint16(rng());
                e.received = false;
                e.rx = rng() & 1;
                words.push_back(EncodeUARTEvent(e));
            } else if (kind < 31) {
                words.push_back((rng() | 0x80000000u) & ~0x40000000u);   // any event word
            } else {
                // A run on one line, a time word before some characters.
                const bool rx = rng() & 1;
                const int run = 1 + int(rng() % 20);
                const quint16 values[] = {0x0D, 0x0A, 0x41, 0xFF, 0x1FF, 0xFFFF};
                for (int k = 0; k < run; ++k) {
                    if (rng() % 3 == 0)
                        words.push_back(EncodeTimeWord(rng() % 130));
                    UARTEvent e;
                    e.value = rng() % 4 == 0 ? values[rng() % 6] : quint16(rng());
                    e.rx = rx;
                    e.error = rng() % 6 == 0 ? quint8(rng() % 4) : 0;
                    e.levels = quint8(rng() % 64);
                    words.push_back(EncodeUARTEvent(e));
                }
            }
        }
        std::vector<size_t> blocks;
        for (size_t left = words.size(); left > 0;) {
            const size_t b = std::min<size_t>(left, 1 + rng() % (rng() % 2 ? 7 : 3000));
            blocks.push_back(b);
            left -= b;
        }
        TwoWays t([&c](cUARTParam &p) {
            p.SetField(F::Stamp, UARTWrapStamp);
            p.SetField(F::WrapLength, c.wrap);
            p.Blob()[F::IdleWrap] = c.idle ? 1 : 0;
            p.Blob()[F::PatternOn] = c.pattern1 >= 0 ? 1 : 0;
            p.Blob()[F::TwoBytePattern] = c.pattern2 >= 0 ? 1 : 0;
            p.SetField(F::Pattern1, c.pattern1 < 0 ? 0 : c.pattern1);
            p.SetField(F::Pattern2, c.pattern2 < 0 ? 0 : c.pattern2);
            p.SetField(F::DataBits, c.dataIndex);
            p.SetField(F::Baud, c.baud);
        });
        t.run(words, blocks);
        ASSERT_GT(t.fastRows.Count(), 100);
        ASSERT_NO_FATAL_FAILURE(testsupport::ExpectSameCapture(t));
    }
}
