// The LIN decoder, statistics, filter and parameter blocks on the event
// sequences of their contract.

#include "pa/framework/PAReportRecord.h"
#include "pa/framework/ProtocolRegistry.h"
#include "pa/modules/common/ModuleContext.h"
#include "pa/modules/common/StatTreeShape.h"
#include "pa/modules/lin/LINModule.h"
#include "sim/pa/I2CWords.h"
#include "sim/pa/LinWordSource.h"
#include "tests/support/engine/WalkTwoWays.h"

#include <gtest/gtest.h>

#include <ostream>
#include <random>
#include <vector>

// GoogleTest finds PrintTo through the namespace of the argument, so the overload has to sit where
// QString lives, also when Qt is built inside a namespace of its own. With it, a failed comparison
// of rows prints them as quoted text.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }
QT_END_NAMESPACE

using namespace pa::modules::lin;
namespace F = LINParamField;
namespace FF = LINFilterField;

namespace {

// Flag bits just above the character byte of an event word. They combine: Char | End is a
// character that also closes the frame, and an event with none of them can still carry an error
// code.
enum : quint32 { Char = 1u << 10, Break = 1u << 9, End = 1u << 8 };

// Builds an event word: bit 31 set, the flags in bits 8 to 10, the character in bits 0 to 7 and
// the error code in bits 11 to 13. ev(Char, 0x55) is 0x80000455, and ev(0, 0, 3), an error without
// a character, is 0x80001800.
quint32 ev(quint32 flags, int c = 0, int error = 0)
{
    // The masks keep an oversized character out of the flag bits and an oversized error code out
    // of the bits above 13.
    return 0x80000000u | flags | quint32(c & 0xFF) | (quint32(error & 7) << 11);
}

// A word stream under construction. The methods append and return the object, so a whole capture
// can be written as one chained expression inside a case table.
struct Words {
    std::vector<quint32> w;
    // Appends time words that add up to `ticks`; zero appends nothing.
    Words &gap(quint32 ticks = 100)
    {
        while (ticks > 0) {
            // One time word is given at most 0x1FFFFFFF ticks, so a longer gap is split:
            // 0x20000000 ticks become a word of 0x1FFFFFFF and a word of 1.
            const quint32 part = std::min<quint32>(ticks, 0x1FFFFFFFu);
            w.push_back(simpa::EncodeTimeWord(part));
            ticks -= part;
        }
        return *this;
    }
    // Puts the default gap of 100 ticks before the event, so successive events never share a time
    // and the n-th event of a plain chain is at tick 100 * n.
    Words &e(quint32 word)
    {
        gap();
        w.push_back(word);
        return *this;
    }
    // A break, the sync field and the characters; `end` puts the frame end on
    // the last one (LIN 1.3) or, with `extra`, on an event of its own carrying
    // that character (LIN 2.x).
    Words &frame(std::initializer_list<int> chars, bool end = true, int extra = -1)
    {
        e(ev(Break)).e(ev(Char, 0x55));
        // Count and position are tracked only to recognise the last character, the one that may
        // carry the frame end.
        const int n = int(chars.size());
        int i = 0;
        for (int c : chars) {
            ++i;
            // frame({0x50, 0x35, 0x36}) sets End on 0x36. With `extra` given, 0x36 stays a plain
            // character and the End event follows it. With `end` false nothing closes the frame,
            // which leaves that to a following break, a long gap or the end of the capture.
            e(ev(Char | ((end && extra < 0 && i == n) ? quint32(End) : 0u), c));
        }
        // The default of `extra` is -1 because 0x00 is a valid character, and it is used as one in
        // the filter test.
        if (end && extra >= 0)
            e(ev(Char | End, extra));
        return *this;
    }
};

// A module context set up for LIN, with helpers that feed words and read the resulting rows back
// as text. A test makes one for each case, so no decoder state passes from one case to the next.
struct LINFixture : ModuleContext<cLINParam> {
    // Version 0 stands for LIN 2.x here. The version is set before any words are fed, since it
    // decides how the frame-end character is read.
    explicit LINFixture(qint32 version = 0) : ModuleContext(LINProtocolId)
    {
        param()->SetField(F::Version, version);
    }
    void capture(const Words &words)
    {
        // The length is given in bytes, four to a word. The empty call after it is the final call
        // named by the cases: it brings out a frame still open when the words end, as an
        // incomplete one.
        PAFeed(&ctx, words.w.data(), qint32(words.w.size() * 4), 3);
        PAFeed(&ctx, nullptr, 0, 0);
    }
    // The row's cells as "ID|data|checksum|ASCII|information".
    QString text(qint64 row) const
    {
        // The first byte of a data or checksum cell is not part of the characters, so mid(1) skips
        // it. A cell without a value gives an empty byte array and therefore empty text between
        // the bars.
        auto hex = [&](int c) {
            const QByteArray b = cell(row, c).toByteArray();
            return b.isEmpty() ? QString() : QString::fromLatin1(b.mid(1).toHex(' ').toUpper());
        };
        return cell(row, LINCell::Id).toString() + '|' + hex(LINCell::Data) + '|' + hex(LINCell::Checksum) + '|' +
               cell(row, LINCell::Ascii).toString() + '|' + cell(row, LINCell::Information).toString();
    }
    std::vector<QString> rows() const
    {
        std::vector<QString> out;
        for (qint64 i = 0; i < store.Count(); ++i)
            out.push_back(text(i));
        return out;
    }
};

// Turns literals into the type returned by rows(), so both sides compare directly. An empty list
// states that no row is expected.
std::vector<QString> list(std::initializer_list<const char *> l)
{
    std::vector<QString> out;
    for (const char *s : l)
        out.push_back(QString::fromLatin1(s));
    return out;
}

// The demonstration traffic of `seed` at 50 MHz and 19200 bit/s, LIN 1.3 or
// 2.x by `version`, its first `episodes` episodes.
std::vector<uint32_t> demoWords(quint64 seed, int version, int episodes)
{
    sim::PaStreamConfig cfg;
    cfg.seed = seed;
    cfg.sampleRate = 50000000;
    // The block uses the offsets checked in FirmwareBlockFollowsTheSettings: the channel mask at
    // 0, the mode byte at 110 and the samples per bit from 111. The other bytes stay zero.
    cfg.param.assign(516, 0);
    cfg.param[0] = 1;
    // In the mode byte 0x20 goes with the 2.x versions and 0x40 with the enhanced checksum, so the
    // 2.x traffic has both and the LIN 1.3 traffic neither.
    cfg.param[110] = version == LINVersion13 ? 0x00 : 0x60;
    // 50000000 / 19200 is cut to 2604 = 0x0A2C, which the loop stores low byte first as 2C 0A 00.
    const uint32_t spb = uint32_t(cfg.sampleRate / 19200);
    for (int i = 0; i < 3; ++i)
        cfg.param[size_t(111 + i)] = uint8_t(spb >> (8 * i));
    std::vector<uint32_t> demo;
    simpa::makeLinWordSource(cfg)->produce(uint64_t(episodes) * sim::kEpisodePs, demo);
    return demo;
}

} // namespace

// Each case feeds one capture and compares all its rows. The first character after the sync field
// is the identifier and the last one of a completed frame is the checksum. In LIN 2.x the
// character on the frame-end event is dropped first, so {BA 41 42 7F} plus an extra 7F still gives
// data 41 42 and checksum 7F. LIN 1.3 keeps the character that carries the frame end: there 7F
// itself is the checksum.
TEST(LINDecoder, FrameRowsOfBothVersions)
{
    struct Case {
        const char *what;
        qint32 version;
        Words words;
        std::vector<QString> rows;
    };
    // The identifier cell shows the low six bits and then the whole byte: BA & 3F = 3A gives "3A
    // (BA)". A LIN 1.3 frame ended by a frame end or a break has an ASCII text one character
    // shorter than its data, whereas a frame cut off by the stop keeps the full text "ABC".
    const Case cases[] = {
        {"LIN 1.3: the ASCII text loses the last data character", LINVersion13,
         Words().frame({0x3C, 0x41, 0x42, 0x7F}), list({"3C (3C)|41 42|7F|A|"})},
        {"LIN 2.x: the frame-end character is dropped", 0, Words().frame({0xBA, 0x41, 0x42, 0x7F}, true, 0x7F),
         list({"3A (BA)|41 42|7F|AB|"})},
        {"LIN 2.0 reads as 2.x", 1, Words().frame({0xBA, 0x41, 0x42, 0x7F}, true, 0x7F),
         list({"3A (BA)|41 42|7F|AB|"})},
        {"one data byte", 0, Words().frame({0x50, 0x43, 0x6C}, true, 0x6C), list({"10 (50)|43|6C|C|"})},
        {"no data: an empty ASCII cell", 0, Words().frame({0x50, 0xFF}, true, 0xFF), list({"10 (50)||FF||"})},
        {"no data in LIN 1.3", LINVersion13, Words().frame({0x50, 0xFF}), list({"10 (50)||FF||"})},
        {"a tab shows as a dot", 0, Words().frame({0x50, 0x09, 0x41, 0x20}, true, 0x20),
         list({"10 (50)|09 41|20|.A|"})},
        {"a break closes a LIN 1.3 frame without frame end", LINVersion13,
         Words().frame({0x50, 0x31, 0x32, 0x33, 0x34}, false).frame({0x50, 0x35, 0x36}),
         list({"10 (50)|31 32 33|34|12|", "10 (50)|35|36||"})},
        {"the identifier alone has no checksum", LINVersion13, Words().frame({0x50}, false).frame({0x61, 0x01, 0x02}),
         list({"10 (50)||||", "21 (61)|01|02||"})},
        {"a frame end without characters gives no row", 0, Words().e(ev(Break)).e(ev(Char, 0x55)).e(ev(Char | End, 1)),
         list({})},
        // The frame the capture's stop cut off: every character it has is
        // data (none is taken for the checksum), and it says it is incomplete.
        {"final call: a frame cut off by the stop", LINVersion13, Words().frame({0x50, 0x41, 0x42, 0x43}, false),
         list({"10 (50)|41 42 43||ABC|[incomplete frame: the capture stopped]"})},
        {"final call in LIN 2.x", 0, Words().frame({0x50, 0x31}, true, 0x31).frame({0xBA, 0x41, 0x42}, false),
         list({"10 (50)||31||", "3A (BA)|41 42||AB|[incomplete frame: the capture stopped]"})},
        {"final call after the identifier", 0, Words().frame({0xBA}, false),
         list({"3A (BA)||||[incomplete frame: the capture stopped]"})},
    };
    for (const Case &c : cases) {
        LINFixture f(c.version);
        f.capture(c.words);
        EXPECT_EQ(f.rows(), c.rows) << c.what;
        // The row flags are the same for complete frames and for those cut off by the stop.
        for (qint64 i = 0; i < f.store.Count(); ++i)
            EXPECT_EQ(f.store.At(quint64(i))->flags, 15) << c.what;
    }
}

// Codes 2 and 4 on the identifier leave the frame standing and add a note that starts with the
// received byte in hex; code 4 on a data character leaves no trace. Codes 1 and 3 replace the
// frame by a row that has only the information text. The frames that follow show that neither a
// code nor a discarded character is carried over.
TEST(LINDecoder, ErrorCodesGiveErrorRowsAndNotes)
{
    struct Case {
        const char *what;
        Words words;
        std::vector<QString> rows;
    };
    const Case cases[] = {
        {"parity error on the identifier: a note",
         Words().e(ev(Break)).e(ev(Char, 0x55)).e(ev(Char, 0x3A, 2)).e(ev(Char, 0x41)).e(ev(Char, 0x10))
             .e(ev(Char | End, 0x10)),
         list({"3A (3A)|41|10|A|[3a:Parity error]"})},
        {"stop bit error on the identifier: a note; on data: none",
         Words().e(ev(Break)).e(ev(Char, 0x55)).e(ev(Char, 0xBA, 4)).e(ev(Char, 0x41, 4)).e(ev(Char, 0x10))
             .e(ev(Char | End, 0x10)),
         list({"3A (BA)|41|10|A|[ba:Stop bit error]"})},
        {"checksum error: an error row, the frame discarded",
         Words().e(ev(Break)).e(ev(Char, 0x55)).e(ev(Char, 0xBA)).e(ev(Char, 0x41)).e(ev(0, 0, 3))
             .frame({0x50, 0x42, 0x43}, true, 0x43),
         list({"||||CheckSum error", "10 (50)|42|43|B|"})},
        {"sync error: an error row, and none for the next frame",
         Words().e(ev(Break)).e(ev(Char, 0x54, 1)).frame({0x50, 0x42, 0x43}, true, 0x43),
         list({"||||SYNC error", "10 (50)|42|43|B|"})},
        {"a parity code does not carry into the next frame",
         Words().e(ev(Break)).e(ev(Char, 0x55)).e(ev(Char, 0x3A, 2)).e(ev(Char, 0x10)).e(ev(Char | End, 0x10))
             .frame({0x50, 0x42, 0x43}, true, 0x43),
         list({"3A (3A)||10||[3a:Parity error]", "10 (50)|42|43|B|"})},
    };
    for (const Case &c : cases) {
        // The default version is LIN 2.x, which is why the checksum is sent twice in these cases:
        // the second copy sits on the frame-end event and is dropped.
        LINFixture f;
        f.capture(c.words);
        EXPECT_EQ(f.rows(), c.rows) << c.what;
    }
}

// A gap of more than ten thousand character times ends an open frame. That frame is treated like
// one closed by a break: its last character 42 becomes the checksum, where the final call of a
// stopped capture would have kept it as data.
TEST(LINDecoder, TimeOutEmitsThePendingFrameOnce)
{
    LINFixture f(LINVersion13);
    // 10 MHz: 100 ns a tick; ten thousand character times at 9600 bit/s are
    // about 1.04 * 10^8 ticks.
    Words w;
    w.frame({0x50, 0x41, 0x42}, false);
    // 110000000 ticks are 11 s, just over the limit of about 10.4 s, and fit in one time word. The
    // single character after the gap is then closed by the break of the next frame, so it has an
    // identifier and nothing else.
    w.gap(110000000).e(ev(Char, 0x43));
    w.frame({0x61, 0x01, 0x02});
    f.capture(w);
    // The late character opens a frame of its own (as the identifier).
    EXPECT_EQ(f.rows(), list({"10 (50)|41|42||", "03 (43)||||", "21 (61)|01|02||"}));
    // Times are in picoseconds, 100000 to a tick of 100 ns. The row carries the time of its break,
    // the first event, at tick 100.
    EXPECT_EQ(f.store.At(0)->time, 100 * 100000ll);
}

// Sends 1100 data characters without a break or frame end among them, more than a row holds. The
// row is closed when full, the surplus is skipped without making rows of its own, and the next
// break starts a normal frame.
TEST(LINDecoder, ALongFrameIsClosedAtItsBoundNeverWrittenPast)
{
    LINFixture f(0);
    Words w;
    w.e(ev(Break)).e(ev(Char, 0x55)).e(ev(Char, 0x50));
    // The letters repeat every 26 characters, so a byte's value tells its position in the frame.
    for (int i = 0; i < 1100; ++i)
        w.e(ev(Char, 0x41 + i % 26));
    w.e(ev(Char | End, 0));
    w.frame({0x61, 0x01, 0x02}, true, 0x02);
    f.capture(w);
    ASSERT_EQ(f.store.Count(), 2);
    const QByteArray data = f.cell(0, LINCell::Data).toByteArray();
    // One byte more than the characters, for the leading byte that the fixture's hex text skips as
    // well. Character k, counted from 0, is therefore at index k + 1, and the last one kept,
    // number LINAsciiCapacity - 1, is at index LINAsciiCapacity.
    ASSERT_EQ(data.size(), 1 + LINAsciiCapacity);
    EXPECT_EQ(quint8(data.at(1)), 0x41);
    EXPECT_EQ(quint8(data.at(LINAsciiCapacity)), 0x41 + (LINAsciiCapacity - 1) % 26);
    EXPECT_EQ(f.cell(0, LINCell::Ascii).toString().size(), LINAsciiCapacity);
    // The bound was reached before any frame end, so no character can be told to be the checksum
    // and the cell stays without a value.
    EXPECT_FALSE(f.cell(0, LINCell::Checksum).isValid());
    EXPECT_TRUE(f.cell(0, LINCell::Information).toString().contains(QStringLiteral("frame closed")));
    EXPECT_EQ(f.text(1), QStringLiteral("21 (61)|01|02|.|"));
    // The characters after the bound were left out of the statistics too.
    const PTC_STAT_LIST &t = f.tree();
    // One item for identifier 50 and one for 61: the skipped characters did not open further
    // items.
    ASSERT_EQ(t.size(), 2);
    EXPECT_EQ(t.at(0).subList->at(0).v2, LINAsciiCapacity);
}

TEST(LINStatistics, OneItemPerProtectedIdentifier)
{
    LINFixture f(0);
    {
        // Before any frame the tree holds a single placeholder with id -1. It is gone once
        // identifiers are counted, as the size of 2 after the capture shows.
        const PTC_STAT_LIST &t = f.tree();
        ASSERT_EQ(t.size(), 1);
        EXPECT_EQ(t.at(0).id, -1);
        EXPECT_STREQ(t.at(0).name, "ID");
    }
    f.capture(Words().frame({0xBA, 0x41, 0x42, 0x7F}, true, 0x7F).frame({0x50, 0x01, 0x02}, true, 0x02)
                  .frame({0xBA, 0x43, 0x10}, true, 0x10));
    const PTC_STAT_LIST &t = f.tree();
    ASSERT_EQ(t.size(), 2);
    EXPECT_STREQ(t.at(0).name, "PID: 00BA");
    // For an identifier item v1 is the protected identifier, v2 the number of its frames and
    // `rows` the rows they are in. BA came first and third, hence a count of 2 and rows 0 and 2.
    EXPECT_EQ(t.at(0).v1, 0xBA);
    EXPECT_EQ(t.at(0).v2, 2);
    EXPECT_EQ(t.at(0).rows, PAStatRows({0, 2}));
    ASSERT_EQ(t.at(0).subList->size(), 1);
    // The first BA frame adds 41 42 7F and the dropped 7F, four characters; the second adds 43 10
    // and the dropped 10, three.
    const PTC_STAT &cnt = t.at(0).subList->at(0);
    EXPECT_STREQ(cnt.name, "Data Cnt");
    // Characters after the identifier, checksum and frame-end character included.
    EXPECT_EQ(cnt.v2, 4 + 3);
    EXPECT_STREQ(t.at(1).name, "PID: 0050");
    EXPECT_EQ(t.at(1).v2, 1);
    // The navigator lists the identifiers side by side: "Data Cnt" lives in
    // each item's own sub-list, not among the items that follow it.
    EXPECT_EQ(testsupport::statTreeShape(t), "PID: 00BA,PID: 0050");
}

// A tree read between the blocks of a capture counts every frame and
// character of the blocks before it: it equals the tree of a capture of the
// same words that stopped there. A reset forgets them.
TEST(LINStatistics, ATreeReadBetweenBlocksCountsTheBlocksBeforeIt)
{
    const std::vector<uint32_t> demo = demoWords(3, 0, 10);
    // A fixed seed makes the random choices repeat from run to run, so a failure can be
    // reproduced.
    std::mt19937 rng(9);
    // The sample rate and the baud rate handed over are those demoWords() made the traffic with.
    testsupport::ExpectTreeBetweenBlocksAsAStoppedCapture(
        LINProtocolId, std::vector<quint32>(demo.begin(), demo.end()), rng, 8, 50000000,
        [](cProtocolParam &p) { static_cast<cLINParam &>(p).SetField(F::Baud, 19200); });
    testsupport::ExpectAResetForgetsTheBlocksBeforeIt(
        LINProtocolId, std::vector<quint32>(demo.begin(), demo.end()), 50000000,
        [](cProtocolParam &p) { static_cast<cLINParam &>(p).SetField(F::Baud, 19200); });
}

// A condition hides the rows that match it, so `shown` is false exactly at the matches. Identifier
// 3A hides rows 0 and 3, because BA and 7A share the low six bits; protected identifier BA hides
// only row 0. Data byte 3A hides row 1 and not the frames whose identifier is 3A. The checksum
// error row has neither identifier nor data and stays visible under every condition here.
TEST(LINFilter, IdentifierProtectedIdentifierAndDataConditions)
{
    struct Case {
        const char *what;
        int on;   // FF::IdOn, FF::PidOn or FF::DataOn
        int valueAt;
        qint32 value;
        std::vector<bool> shown;
    };
    // Rows: 3A (BA) 41 42; 10 (50) 3A; the checksum error row; 3A (7A) with a parity note.
    const Case cases[] = {
        {"identifier 3A", FF::IdOn, FF::IdValue, 0x3A, {false, true, true, false}},
        {"protected identifier BA", FF::PidOn, FF::PidValue, 0xBA, {false, true, true, true}},
        {"data byte 3A", FF::DataOn, FF::DataValue, 0x3A, {true, false, true, true}},
        {"data byte 42", FF::DataOn, FF::DataValue, 0x42, {false, true, true, true}},
        {"data is compared as a byte", FF::DataOn, FF::DataValue, 0x142, {false, true, true, true}},
    };
    for (const Case &c : cases) {
        LINFixture f(0);
        // In the last frame 01 is sent twice, the second time on the frame end, so row 3 has a
        // checksum and no data that a data condition could match.
        f.capture(Words().frame({0xBA, 0x41, 0x42, 0x7F}, true, 0x7F).frame({0x50, 0x3A, 0x00}, true, 0x00)
                      .e(ev(Break)).e(ev(Char, 0x55)).e(ev(Char, 0x50)).e(ev(0, 0, 3))
                      .e(ev(Break)).e(ev(Char, 0x55)).e(ev(Char, 0x7A, 2)).e(ev(Char, 0x01)).e(ev(Char | End, 1)));
        ASSERT_EQ(f.store.Count(), 4) << c.what;
        quint8 blob[LINFilterBlobSize] = {};
        // The blob starts with its own size as a 32-bit little-endian number, followed by the
        // switches and values at the offsets in FF.
        PASetLE<qint32>(blob, 0, LINFilterBlobSize);
        blob[FF::Enabled] = 1;
        blob[c.on] = 1;
        PASetLE<qint32>(blob, c.valueAt, c.value);
        ASSERT_TRUE(PASetFilter(&f.ctx, blob, LINFilterBlobSize, 0)) << c.what;
        std::vector<bool> shown;
        for (qint64 i = 0; i < 4; ++i)
            shown.push_back(PARowPredicate(&f.ctx, i, 0) != 0);
        EXPECT_EQ(shown, c.shown) << c.what;
        // The condition itself stays switched on in the blob, so it is Enabled alone that brings
        // the hidden rows back.
        blob[FF::Enabled] = 0;
        ASSERT_TRUE(PASetFilter(&f.ctx, blob, LINFilterBlobSize, 0));
        for (qint64 i = 0; i < 4; ++i)
            EXPECT_TRUE(PARowPredicate(&f.ctx, i, 0)) << c.what << " disabled";
    }
}

// Checks the parameter block byte by byte against the settings, then with a sample rate for which
// the numbers are easy to follow.
TEST(LINParam, FirmwareBlockFollowsTheSettings)
{
    struct Case {
        qint32 version, checksum, polarity, channel, baud;
        quint8 byte110;
    };
    // The mode byte starts from 0x1E; versions 0 and 1 add 0x20, checksum model 1 adds 0x40 and
    // polarity 1 adds 0x80. The last case has version 2, so 0x1E + 0x40 + 0x80 = 0xDE.
    const Case cases[] = {
        {0, 0, 0, 0, 9600, 0x3E},    {1, 0, 0, 3, 9600, 0x3E},   {2, 0, 0, 0, 9600, 0x1E},
        {0, 1, 0, 0, 19200, 0x7E},   {2, 1, 0, 0, 19200, 0x5E},  {0, 0, 1, 15, 300, 0xBE},
        {2, 1, 1, 7, 20000, 0xDE},
    };
    for (const Case &c : cases) {
        PAModuleCtx ctx;
        ASSERT_EQ(SelectProtocol(&ctx, LINProtocolId), 1);
        auto *p = static_cast<cLINParam *>(ctx.param);
        p->SetField(F::Version, c.version);
        p->SetField(F::Checksum, c.checksum);
        p->SetField(F::Polarity, c.polarity);
        p->SetField(F::Channel, c.channel);
        p->SetField(F::Baud, c.baud);
        // The Baud field is set apart from the bit rate and the sample rate; the samples per bit
        // read below depend on these rates.
        p->SetBitRate(quint32(c.baud));
        p->SetSampleRate(cProtocolParam::SampleRateForBaudRate(quint32(c.baud)));
        quint8 *block = nullptr;
        // The block is allocated for the caller, who has to release it with delete[].
        ASSERT_EQ(PABuildFwParam(&ctx, &block), LINFwParamSize);
        const quint32 spb = quint32(p->SamplesPerBit());
        EXPECT_EQ(PAGetLE<quint16>(block, 0), quint16(1u << c.channel));
        EXPECT_EQ(block[110], c.byte110) << c.version << c.checksum << c.polarity;
        // The samples per bit take three bytes, low byte first; the half bit after them takes
        // four, from offset 114 to 117.
        EXPECT_EQ(block[111] | block[112] << 8 | block[113] << 16, int(spb & 0xFFFFFF));
        EXPECT_EQ(PAGetLE<quint32>(block, 114), spb / 2);
        EXPECT_EQ(block[129], 0x20);
        // Counts the non-zero bytes outside the fields checked above, so a value written at a
        // wrong offset does not go unnoticed.
        int nonZero = 0;
        for (int i = 0; i < LINFwParamSize; ++i)
            if (block[i] && i != 0 && i != 1 && i != 110 && !(i >= 111 && i <= 117) && i != 129)
                ++nonZero;
        EXPECT_EQ(nonZero, 0);
        delete[] block;
        CloseModule(&ctx);
    }
    // 1 MHz at 9600 bit/s: 104 samples a bit, 52 a half bit.
    PAModuleCtx ctx;
    ASSERT_EQ(SelectProtocol(&ctx, LINProtocolId), 1);
    auto *p = static_cast<cLINParam *>(ctx.param);
    // The baud rate is left at its default of 9600: 1000000 / 9600 is cut to 104, and half of that
    // is 52. Both fit in their lowest byte, so one byte of each is compared.
    p->SetSampleRate(1000000);
    quint8 *block = nullptr;
    ASSERT_EQ(PABuildFwParam(&ctx, &block), LINFwParamSize);
    EXPECT_EQ(block[111], 104);
    EXPECT_EQ(block[114], 52);
    delete[] block;
    CloseModule(&ctx);
}

TEST(LINParam, LaConfigurationBlock)
{
    struct Case {
        qint32 version, checksum, baud, channel;
        quint32 position;
        quint16 mode;
    };
    // The mode word is 0x80 plus the version, with 0x2000 added for checksum model 1: version 2
    // with model 1 gives 0x2082. The position follows the baud rate, 1 for 300, 6 for 9600 and 8
    // for 19200, while 12345 gives 0.
    const Case cases[] = {
        {0, 0, 9600, 0, 6, 0x80}, {2, 1, 19200, 5, 8, 0x2082}, {1, 0, 300, 15, 1, 0x81}, {0, 1, 12345, 2, 0, 0x2080},
    };
    for (const Case &c : cases) {
        PAModuleCtx ctx;
        ASSERT_EQ(SelectProtocol(&ctx, LINProtocolId), 1);
        auto *p = static_cast<cLINParam *>(ctx.param);
        p->SetField(F::Version, c.version);
        p->SetField(F::Checksum, c.checksum);
        p->SetField(F::Baud, c.baud);
        p->SetField(F::Channel, c.channel);
        // Eight bytes more than a record, filled with a pattern, so that a write past the size
        // passed to the call shows up.
        quint8 rec[PADecodeSettingSize + 8];
        std::memset(rec, 0xEE, sizeof(rec));
        char label[32] = {};
        EXPECT_EQ(PALaConfigBlocks(&ctx, rec, PADecodeSettingSize, nullptr, label), 1);
        EXPECT_STREQ(label, "LIN");
        EXPECT_EQ(rec[0], 1);
        EXPECT_EQ(PAGetLE<quint32>(rec, 1), 0u);
        EXPECT_EQ(PAGetLE<quint32>(rec, 5), 0x00543210u);
        EXPECT_EQ(PAGetLE<quint32>(rec, 9), c.position) << c.baud;
        EXPECT_EQ(rec[129], 1);
        EXPECT_EQ(PAGetLE<quint16>(rec, 130), c.mode);
        EXPECT_EQ(PAGetLE<quint16>(rec, 134), c.channel);
        EXPECT_EQ(PAGetLE<quint16>(rec, 390), 1);
        EXPECT_EQ(rec[PADecodeSettingSize], 0xEE);   // nothing past the record
        // A short or missing buffer is left alone.
        quint8 small[100];
        std::memset(small, 0xEE, sizeof(small));
        EXPECT_EQ(PALaConfigBlocks(&ctx, small, sizeof(small), nullptr, nullptr), 0);
        EXPECT_EQ(small[0], 0xEE);
        EXPECT_EQ(PALaConfigBlocks(&ctx, nullptr, 0, nullptr, nullptr), 0);
        CloseModule(&ctx);
    }
}

// The mark in ModuleByte decides how the stored version is read. Under mark 0 a stored 0 means LIN
// 1.3 and 1 or 2 load as 0. Under mark 1 the values 0 to 2 are kept, and an unknown one such as 9
// falls back to 0.
TEST(LINParam, StoredBlobsLoadWithTheVersionMigrated)
{
    struct Case {
        quint8 mark;
        qint32 stored, loaded;
    };
    const Case cases[] = {{0, 0, LINVersion13}, {0, 1, 0}, {0, 2, 0}, {1, 0, 0}, {1, 1, 1}, {1, 2, 2}, {1, 9, 0}};
    for (const Case &c : cases) {
        cLINParam src;
        src.SetField(F::Version, c.stored);
        src.SetField(F::Baud, 19200);
        src.Blob()[PAParam::ModuleByte] = c.mark;
        cLINParam dst;
        ASSERT_TRUE(dst.LoadParam(src.Blob(), LINParamBlobSize));
        EXPECT_EQ(dst.Field(F::Version), c.loaded) << int(c.mark) << " " << c.stored;
        // Loading sets the mark, so a blob saved again is not converted twice: a version 2 would
        // load as 0 if its mark were still 0.
        EXPECT_EQ(dst.Blob()[PAParam::ModuleByte], 1);
        EXPECT_EQ(dst.Field(F::Baud), 19200);
    }
    // Defaults without a blob.
    cLINParam p;
    // A value other than the default is set first, so that finding 9600 afterwards proves that
    // loading without a blob resets the fields.
    p.SetField(F::Baud, 300);
    ASSERT_TRUE(p.LoadParam(nullptr, 0));
    EXPECT_EQ(p.Field(F::Baud), 9600);
    EXPECT_EQ(p.Field(F::Interface), 5);
    EXPECT_EQ(p.GetSampleRate(), 10000000u);
    EXPECT_EQ(p.GetBitRate(), 9600u);
    EXPECT_EQ(PAGetLE<quint16>(p.Blob(), PAParam::ChannelMask), 0x3FFF);
    EXPECT_EQ(PAGetLE<quint16>(p.Blob(), PAParam::ProbeThreshold), 1600);
    EXPECT_EQ(p.BlobLength(), LINParamBlobSize);
    // Out-of-range fields from a file are brought back.
    cLINParam bad;
    // A field out of range returns to its default and not to the nearest limit: channel 40 becomes
    // 0 and not 15.
    bad.SetField(F::Channel, 40);
    bad.SetField(F::Checksum, 7);
    bad.SetField(F::Baud, 0);
    cLINParam q;
    ASSERT_TRUE(q.LoadParam(bad.Blob(), LINParamBlobSize));
    EXPECT_EQ(q.Field(F::Channel), 0);
    EXPECT_EQ(q.Field(F::Checksum), 0);
    EXPECT_EQ(q.Field(F::Baud), 9600);
}

TEST(LINModule, TextsAndRegistry)
{
    // The first number is the low six bits of the byte: BA gives 3A, while 3C and 0F have the
    // upper two bits clear and appear twice. Both numbers are padded to two digits.
    EXPECT_EQ(LinIdText(0xBA), QStringLiteral("3A (BA)"));
    EXPECT_EQ(LinIdText(0x3C), QStringLiteral("3C (3C)"));
    EXPECT_EQ(LinIdText(0x0F), QStringLiteral("0F (0F)"));
    EXPECT_EQ(LinErrorText(3), QStringLiteral("CheckSum error"));
    EXPECT_EQ(LinErrorText(5), QString());
    PAModuleCtx ctx;
    ASSERT_EQ(SelectProtocol(&ctx, LINProtocolId), 1);
    EXPECT_EQ(PAStatusText(&ctx, 0), QString());
    EXPECT_EQ(PAGetLE<qint32>(ctx.param->Blob(), PAParam::ProtocolId), LINProtocolId);
    EXPECT_EQ(ctx.resultColumns, std::vector<int>({6, 0, 1, 2, 3, 4, 5}));
    // Four bytes more than needed: the call returns the size of the filter blob, not that of the
    // buffer, and writes the same size at its start.
    quint8 blob[LINFilterBlobSize + 4];
    EXPECT_EQ(PAGetFilter(&ctx, blob, sizeof(blob), 0), LINFilterBlobSize);
    EXPECT_EQ(PAGetLE<qint32>(blob, 0), LINFilterBlobSize);
    CloseModule(&ctx);
}

TEST(LINDetail, ParityAndChecksumAsTheStandardComputesThem)
{
    // The protected identifiers of the LIN specification's table (00h -> 80h,
    // 01h -> C1h, the diagnostic frames 3Ch -> 3Ch and 3Dh -> 7Dh) and its
    // checksum example: the bytes 4Ah 55h 93h E5h give E6h.
    EXPECT_EQ(LinProtectedId(0x00), 0x80);
    EXPECT_EQ(LinProtectedId(0x01), 0xC1);
    EXPECT_EQ(LinProtectedId(0x3C), 0x3C);
    EXPECT_EQ(LinProtectedId(0x3D), 0x7D);
    const quint8 data[] = {0x55, 0x93, 0xE5};
    // The third argument is summed with the data and each carry is added back: 4A + 55 = 9F, + 93
    // = 132 -> 33, + E5 = 118 -> 19, inverted E6. With -1 it is left out, so an empty sum of 0
    // inverts to FF.
    EXPECT_EQ(LinChecksum(data, 3, 0x4A), 0xE6);
    EXPECT_EQ(LinChecksum(data, 0, -1), 0xFF);
    // The enhanced checksum needs model 1, a version other than LIN 1.3 and an identifier that is
    // not a diagnostic one; the three lines after this each take away one of these conditions.
    EXPECT_TRUE(LinEnhancedChecksum(0, 1, 0x4A));
    EXPECT_FALSE(LinEnhancedChecksum(0, 1, 0x3C));   // diagnostic frames: classic
    EXPECT_FALSE(LinEnhancedChecksum(LINVersion13, 1, 0x4A));
    EXPECT_FALSE(LinEnhancedChecksum(0, 0, 0x4A));
}

// Only the first row's detail is read, so the frame of interest comes first in each case. In the
// first, CA + 55 + 93 + E5 with the carries added back is 99, inverted 66. Without the identifier
// the sum is CE, inverted 31, which is the value the second case expects the detail to name.
TEST(LINDetail, FramesAreDecodedAndErrorRowsSayWhatTheErrorIs)
{
    struct Case {
        const char *what;
        qint32 version, model;
        Words words;
        std::vector<const char *> lines;   // each in the detail of the first row
    };
    const Case cases[] = {
        {"enhanced checksum that matches", 0, 1, Words().frame({0xCA, 0x55, 0x93, 0xE5, 0x66}, true, 0x66),
         {"Protected identifier = CAh: ID = 0Ah (10), parity P0 = 1, P1 = 1, correct", "Data = 3 bytes: 55 93 E5",
          "Checksum = 66h, enhanced (over the protected identifier and the data): matches"}},
        {"the same frame read with the classic model", 0, 0, Words().frame({0xCA, 0x55, 0x93, 0xE5, 0x66}, true, 0x66),
         {"Checksum = 66h, classic (over the data): does not match (the bytes give 31h)"}},
        {"wrong parity bits", LINVersion13, 0,
         Words().e(ev(Break)).e(ev(Char, 0x55)).e(ev(Char, 0x3A, 2)).e(ev(Char, 0x41)).e(ev(Char | End, 0xBE)),
         {"ID = 3Ah (58), parity P0 = 0, P1 = 0, wrong (ID 3Ah has the protected identifier BAh)",
          "Checksum = BEh, classic (over the data): matches", "Information = [3a:Parity error]"}},
        {"a header without response", LINVersion13, 0, Words().frame({0x50}, false).frame({0x61, 0x01, 0xFE}),
         {"Data = none", "Checksum = none: the header had no response"}},
        {"a frame the stop cut off", 0, 0, Words().frame({0xBA, 0x41}, false),
         {"Data = 1 byte: 41", "Checksum = none: the capture stopped before the frame ended"}},
        {"checksum error row", 0, 1,
         Words().e(ev(Break)).e(ev(Char, 0x55)).e(ev(Char, 0xBA)).e(ev(Char, 0x41)).e(ev(0, 0, 3)),
         {"LIN error: CheckSum error", "under the enhanced checksum model"}},
        {"sync error row", 0, 0, Words().e(ev(Break)).e(ev(Char, 0x54, 1)),
         {"LIN error: SYNC error", "The sync field after the break was not 55h"}},
    };
    for (const Case &c : cases) {
        LINFixture f(c.version);
        // The checksum model has no part in the decoding of these frames but decides which sum the
        // detail compares with, so the same words match under model 1 and fail under model 0.
        f.param()->SetField(F::Checksum, c.model);
        f.capture(c.words);
        ASSERT_GT(f.store.Count(), 0) << c.what;
        ASSERT_TRUE(f.ctx.rowDetail) << "the module gives row details";
        QString html;
        ASSERT_TRUE(f.ctx.rowDetail(&f.ctx, *f.store.At(0), 0, html)) << c.what;
        for (const char *line : c.lines)
            EXPECT_TRUE(html.contains(QString::fromLatin1(line).toHtmlEscaped())) << c.what << ": " << line << "\n"
                                                                                 << html.toStdString();
    }
}

TEST(LINCapture, BlockWalkAgreesWithTheWordByWordWalker)
{
    // The demonstration traffic of both versions with odd words in it (any
    // event word, time words without ticks, with lost data and long enough
    // to end a frame by its time, fillers, frames too long for their
    // buffer), in blocks cut anywhere: the module's walk and the generic
    // walker word by word give the same rows, statistics and trace samples.
    std::mt19937 rng(5);
    // The generator runs on from one version to the next, so the two passes get different odd
    // words and cuts, yet the same ones in every run.
    for (const int version : {0, LINVersion13}) {
        SCOPED_TRACE(version);
        const std::vector<uint32_t> demo = demoWords(7, version, 120);
        const auto more = [&rng](unsigned k, std::vector<quint32> &out) {
            if (k == 4) {
                // At 19200 bit/s ten thousand characters of ten bits last about 5.2 s, so 6 s are
                // enough to end an open frame.
                out.push_back(simpa::EncodeTimeWord(300000000u));   // 6 s: more than 10,000 characters
            } else if (k == 5 && rng() % 8 == 0) {
                // A frame that outgrows its buffer.
                for (int c = int(1000 + rng() % 100); c > 0; --c) {
                    // A gap is at least one tick and at most 30000, or 0.6 ms, far below the time
                    // that ends a frame, so it is the length that closes this one.
                    out.push_back(simpa::EncodeTimeWord(1 + rng() % 30000));
                    out.push_back(ev(Char, int(rng() & 0xFF)));
                }
            }
        };
        const std::vector<quint32> w = testsupport::WithOddWords(demo, rng, 400, more);
        testsupport::ExpectSameCaptureInAnyBlocks<cPALIN_FWData>(
            LINProtocolId, w, rng, 150, 50000000, [version](cProtocolParam &p) {
                // The baud rate has to be that of the traffic: at the default 9600 the time limit
                // would be about 10.4 s, and the 6 s gap would no longer end a frame.
                static_cast<cLINParam &>(p).SetField(F::Baud, 19200);
                static_cast<cLINParam &>(p).SetField(F::Version, version);
            });
    }
}
