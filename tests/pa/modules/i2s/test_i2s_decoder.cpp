// The I2S decoder, statistics, filter and parameter blocks on the event
// sequences of their contract, and on the demonstration board's words.

#include "pa/framework/PAReportRecord.h"
#include "pa/framework/ProtocolRegistry.h"
#include "pa/modules/common/ModuleContext.h"
#include "pa/modules/common/StatTreeShape.h"
#include "pa/modules/i2s/I2SModule.h"
#include "sim/pa/I2CWords.h"
#include "sim/pa/I2SBus.h"
#include "sim/pa/I2SWords.h"
#include "sim/pa/WordClock.h"
#include "tests/support/engine/WalkTwoWays.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <vector>

using namespace pa::modules::i2s;
using namespace simpa;
namespace F = I2SParamField;
namespace FF = I2SFilterField;

namespace {

// Feeds hand-made and simulated I2S word streams through the module and checks what comes out:
// rows, statistics tree, firmware block, configuration record and row filter. Settings are written
// to the parameter block before the capture they apply to; the decoded rows then land in the
// store, and the tree holds the statistics counted from them. The fixture binds the shared module
// context to the I2S protocol and reads single cells of a row by number, starting at 0.
struct I2SFixture : ModuleContext<cI2SParam> {
    I2SFixture() : ModuleContext(I2SProtocolId) {}
    // The Status cell holds a number, 1 for left and 0 for right, and the module's own lookup
    // turns it into text, so a check through here covers both the stored code and its name. The
    // row must exist, so the row count has to be asserted first.
    QString status(qint64 row) { return PAStatusText(&ctx, store.At(quint64(row))->cells[I2SCell::Status].toLongLong()); }
    QString data(qint64 row) const { return store.At(quint64(row))->cells[I2SCell::Data].toString(); }
};

// The events of one word: its bytes, ten ticks apart, the marker on the last.
std::vector<quint32> word(const std::vector<quint8> &bytes, bool left, quint32 ticksBefore = 10)
{
    std::vector<quint32> w;
    for (size_t i = 0; i < bytes.size(); ++i) {
        // Times are gaps, not absolute positions: the first byte waits ticksBefore, each later one
        // 10. With ticksBefore 90, a two-byte word starts 100 ticks after the start of the
        // two-byte word before it, 10 inside that word plus the gap of 90.
        w.push_back(EncodeTimeWord(i == 0 ? ticksBefore : 10));
        I2SEvent e;
        e.data = bytes[i];
        e.left = left;
        e.marker = i + 1 == bytes.size();
        w.push_back(EncodeI2SEvent(e));
    }
    return w;
}

// Joins two event streams end to end. This keeps the timing right without adjustment because each
// time word is relative to what precedes it. The left operand is taken by value, so neither
// argument changes.
std::vector<quint32> operator+(std::vector<quint32> a, const std::vector<quint32> &b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

} // namespace

// Each case sends one word and follows it into its row and its statistics item. With 12 bits, 0xAB
// gives eight bits and 0xCD its low four: 0xAB << 4 | 0xD = 0xABD. With 10 bits, {0x01, 0x01}
// gives 1 << 2 | 1 = 5. Least significant bit first reverses the whole word, so 0x01 in 8 bits
// reads 0x80. The row text and the statistics name pad differently ("05" against "0005"), which is
// why both are spelled out.
TEST(I2SDecoder, WordsOfTheirLengthAndBitOrder)
{
    struct Case {
        int bits;
        bool lsb;
        std::vector<quint8> bytes;
        bool left;
        const char *status, *text, *statName;
    } cases[] = {
        {16, false, {0x12, 0x34}, true, "Left", "1234", "Data: 1234"},
        {16, false, {0x12, 0x34}, false, "Right", "1234", "Data: 1234"},
        // The last byte gives only its low bits.
        {12, false, {0xAB, 0xCD}, true, "Left", "abd", "Data: 0ABD"},
        {10, false, {0xFF, 0x03}, true, "Left", "3ff", "Data: 03FF"},
        {10, false, {0x01, 0x01}, true, "Left", "05", "Data: 0005"},
        {32, false, {0x80, 0x00, 0x00, 0x01}, false, "Right", "80000001", "Data: 80000001"},
        {8, true, {0x01}, true, "Left", "80", "Data: 80"},
        {24, true, {0x80, 0x00, 0x01}, false, "Right", "800001", "Data: 800001"},
        {9, false, {0xFF, 0x01}, true, "Left", "1ff", "Data: 1FF"},
        {4, false, {0x0A}, true, "Left", "a", "Data: 0A"},
    };
    for (const Case &c : cases) {
        I2SFixture f;
        // The field holds the length less one, so 16 bits are stored as 15. Both settings must be
        // in place before the capture, which decodes with them.
        f.param()->SetField(F::WordLength, c.bits - 1);
        f.param()->SetField(F::BitOrder, c.lsb ? 1 : 0);
        f.capture(word(c.bytes, c.left));
        ASSERT_EQ(f.store.Count(), 1) << c.text;
        EXPECT_EQ(f.status(0), QLatin1String(c.status)) << c.text;
        EXPECT_EQ(f.data(0), QLatin1String(c.text));
        // A decoded word has all four low flag bits set; a lost word's row has none of them.
        EXPECT_EQ(f.store.At(0)->flags, 15);
        EXPECT_EQ(f.store.At(0)->time, 10 * 100000) << "the time of the word's first byte";
        const PTC_STAT_LIST &t = f.tree();
        ASSERT_EQ(t.size(), 2);
        // Index 0 of the tree is Right and index 1 is Left, whichever channel was heard. Item 0 of
        // a sub-list is the "Data" header, so the first value sits at index 1.
        const PTC_STAT_LIST &children = *t.at(c.left ? 1 : 0).subList;
        ASSERT_EQ(children.size(), 2) << c.text;
        EXPECT_STREQ(children.at(1).name, c.statName);
        EXPECT_EQ(children.at(1).v2, 1);
        EXPECT_EQ(t.at(c.left ? 0 : 1).subList->size(), 1) << "the other channel holds only its header";
    }
}

// The v2 field means different things at the two levels: on a value item it counts words, on a
// channel it counts distinct values. Left gets 0x1234 twice, so its item shows 2 and the channel
// 1.
TEST(I2SDecoder, StatisticsCountValuesPerChannelAndStartAfreshPerCapture)
{
    I2SFixture f;
    const auto words = word({0x12, 0x34}, true) + word({0x00, 0x01}, false) + word({0x12, 0x34}, true) +
                       word({0x12, 0x34}, false);
    f.capture(words);
    ASSERT_EQ(f.store.Count(), 4);
    const PTC_STAT_LIST &t = f.tree();
    ASSERT_EQ(t.size(), 2);
    EXPECT_STREQ(t.at(0).name, "Right");
    EXPECT_STREQ(t.at(1).name, "Left");
    EXPECT_EQ(t.at(0).id, 1);
    EXPECT_EQ(t.at(1).id, 2);
    const PTC_STAT_LIST &left = *t.at(1).subList;
    ASSERT_EQ(left.size(), 2);
    EXPECT_STREQ(left.at(0).name, "Data");
    EXPECT_EQ(left.at(1).v1, 0x1234);
    EXPECT_EQ(left.at(1).v2, 2);
    EXPECT_EQ(t.at(1).v2, 1) << "one distinct value";
    const PTC_STAT_LIST &right = *t.at(0).subList;
    ASSERT_EQ(right.size(), 3);
    EXPECT_EQ(right.at(1).v1, 1);
    EXPECT_EQ(right.at(2).v1, 0x1234) << "in order of first appearance";
    EXPECT_EQ(t.at(0).v2, 2);
    // Both channels are navigator roots of their own: the value items are in
    // their sub-lists, not among the items that follow.
    EXPECT_EQ(testsupport::statTreeShape(t), "Right,Left");

    // The second capture brings a single right-hand word. Left must fall back to its header alone
    // and Right to the header plus 0x5555; anything larger would be a count carried over from the
    // first capture.
    f.capture(word({0x55, 0x55}, false));
    const PTC_STAT_LIST &again = f.tree();
    ASSERT_EQ(again.size(), 2);
    EXPECT_EQ(again.at(1).subList->size(), 1);
    EXPECT_EQ(again.at(0).subList->size(), 2);
}

TEST(I2SDecoder, ManyValuesKeepAnItemEachInTheOrderTheyCame)
{
    // Thousands of values, each of them twice on the left channel: one item
    // each, in the order of their first word, counting both words.
    I2SFixture f;
    std::vector<quint32> words;
    std::vector<int> order;
    for (int round = 0; round < 2; ++round) {
        for (int k = 0; k < 3000; ++k) {
            // The factor is odd, so it shares no divisor with 65536 and the 3000 values are all
            // different. They also do not rise steadily: k = 8 gives 63352 and k = 9 wraps to
            // 5735, so a list sorted by value would fail the order check.
            const int v = (k * 7919) & 0xFFFF;
            if (round == 0)
                order.push_back(v);
            const std::vector<quint32> w = word({quint8(v >> 8), quint8(v)}, true);
            // Appended in place, because operator+ copies its left operand, and doing that for
            // 6000 words would copy the growing stream each time.
            words.insert(words.end(), w.begin(), w.end());
        }
    }
    f.capture(words);
    ASSERT_EQ(f.store.Count(), 6000);
    const PTC_STAT_LIST &t = f.tree();
    ASSERT_EQ(t.size(), 2);
    const PTC_STAT_LIST &left = *t.at(1).subList;
    ASSERT_EQ(left.size(), 3001);
    EXPECT_EQ(t.at(1).v2, 3000);
    for (int k = 0; k < 3000; ++k) {
        ASSERT_EQ(left.at(k + 1).v1, order[size_t(k)]) << k;
        ASSERT_EQ(left.at(k + 1).v2, 2) << k;
        // Item rows count from 1, while the store counts from 0. The value of k = 1 comes in rows
        // 2 and 3002, once in each round.
        ASSERT_TRUE(left.at(k + 1).rows == (QVector<qint32>{k + 1, k + 3001})) << k;
    }
}

TEST(I2SDecoder, ValueItemsListTheRowsOfTheirValueWheneverTheTreeIsRead)
{
    // Far more words than the statistics gather before they count them into
    // their items, of hundreds of values on both channels, fed in blocks;
    // the tree read between blocks, emptied by the page once (a reset) and
    // read at the end. Each read shows every word so far (since the reset):
    // per channel the values in the order they first came, each item its
    // count and the rows of its value, the channel its distinct values and
    // the row each first came in.
    std::mt19937 rng(7);
    const int n = 5 * PAStatRowBatch::Capacity + 321;
    std::vector<quint32> values;
    std::vector<bool> lefts;
    std::vector<quint32> words;
    for (int k = 0; k < n; ++k) {
        // A few values often, hundreds now and then.
        const quint32 v = rng() % 4 ? rng() % 9 : 0x100 + rng() % 700;
        values.push_back(v);
        lefts.push_back(rng() % 2);
        const std::vector<quint32> w = word({quint8(v >> 8), quint8(v)}, lefts.back());
        words.insert(words.end(), w.begin(), w.end());
    }
    // The tree of words from .. to - 1 (word k is row k, counted as k + 1).
    auto expectTree = [&](const PTC_STAT_LIST &t, int from, int to) {
        ASSERT_EQ(t.size(), 2);
        for (int c = 0; c < 2; ++c) {
            SCOPED_TRACE(c ? "Left" : "Right");
            std::vector<quint32> order;
            std::map<quint32, QVector<qint32>> rows;
            QVector<qint32> firsts;
            for (int k = from; k < to; ++k) {
                if (lefts[size_t(k)] != (c == 1))
                    continue;
                QVector<qint32> &r = rows[values[size_t(k)]];
                if (r.isEmpty()) {
                    order.push_back(values[size_t(k)]);
                    // The channel's own row list has one entry per distinct value, the row where
                    // it first came, while a value's list takes every row.
                    firsts.append(k + 1);
                }
                r.append(k + 1);
            }
            const PTC_STAT_LIST &items = *t.at(c).subList;
            ASSERT_EQ(items.size(), int(order.size()) + 1);
            EXPECT_EQ(t.at(c).v2, int(order.size()));
            EXPECT_EQ(t.at(c).rows, firsts);
            for (size_t i = 0; i < order.size(); ++i) {
                const PTC_STAT &item = items.at(int(i) + 1);
                ASSERT_EQ(quint32(item.v1), order[i]) << i;
                const QVector<qint32> &want = rows[order[i]];
                ASSERT_EQ(item.v2, want.size()) << item.name;
                ASSERT_EQ(item.rows, want) << item.name;
            }
        }
    };
    I2SFixture f;
    int at = 0, resetAt = -1;
    bool first = true;
    while (at < n) {
        const int m = qMin(n - at, int(1 + rng() % (rng() % 2 ? 30 : 6000)));
        // A word is two bytes, each a time word and an event word, so it takes 4 stream words or
        // 16 bytes. The offset counts stream words and the length counts bytes; block edges
        // therefore always fall between whole I2S words here.
        PAFeed(&f.ctx, words.data() + size_t(at) * 4, m * 16, first ? 3 : 2);
        first = false;
        at += m;
        if (resetAt < 0 && at > 2 * PAStatRowBatch::Capacity + 100) {
            // The reset empties the statistics but not the row store: later items keep the row
            // numbers of the whole capture, which is why expectTree starts at resetAt yet still
            // expects k + 1.
            f.ctx.statResetRequest = 1;
            ASSERT_TRUE(PAStatistics(&f.ctx, 0));
            resetAt = at;
        } else if (rng() % 5 == 0) {
            ASSERT_NO_FATAL_FAILURE(expectTree(f.tree(), resetAt < 0 ? 0 : resetAt, at)) << "after word " << at;
        }
    }
    PAFeed(&f.ctx, nullptr, 0, 0);
    ASSERT_EQ(f.store.Count(), n);
    // The reset has happened by now at the latest with the last block, since n is five batches
    // plus 321 and the threshold is two batches plus 100.
    ASSERT_NO_FATAL_FAILURE(expectTree(f.tree(), resetAt, n));
}

TEST(I2SDecoder, BlockWalkAgreesWithTheWordByWordWalker)
{
    // The demonstration traffic with odd words in it (any event word, time
    // words without ticks and with lost data, fillers), in blocks cut
    // anywhere, at several word lengths and both bit orders: the module's
    // walk and the generic walker word by word give the same rows,
    // statistics and trace samples.
    sim::PaStreamConfig cfg;
    cfg.seed = 3;
    cfg.sampleRate = 50000000;
    cfg.param.assign(78, 0);
    // Offsets of the firmware block, as FirmwareBlockFromTheSettings checks them: byte 20 is 0x04
    // for format 0 with latch edge 0, and byte 23 is the word length less one, here 16 bits.
    cfg.param[20] = 0x04;
    cfg.param[23] = 15;
    std::vector<uint32_t> demo;
    makeI2SWordSource(cfg)->produce(20000000000ull, demo);
    std::mt19937 rng(11);
    const std::vector<quint32> w = testsupport::WithOddWords(demo, rng, 300);
    struct Case {
        int wordLength;   // the field: bits - 1
        int bitOrder;
    };
    // The traffic is made once, for 16 bits, but also decoded as 12 and 24 bits. That mismatch is
    // fine because the two walkers are compared with each other, not with the values sent.
    for (const Case c : {Case{15, 0}, Case{15, 1}, Case{11, 0}, Case{23, 1}}) {
        SCOPED_TRACE(c.wordLength);
        testsupport::ExpectSameCaptureInAnyBlocks<cPAI2S_FWData>(I2SProtocolId, w, rng, 1000, 50000000,
                                                                 [&c](cProtocolParam &p) {
                                                                     auto &i2s = static_cast<cI2SParam &>(p);
                                                                     i2s.SetField(F::WordLength, c.wordLength);
                                                                     i2s.SetField(F::BitOrder, c.bitOrder);
                                                                 });
    }
}

TEST(I2SDecoder, GuardDropsWordsThatBreakTheLearnedInterval)
{
    // Five words 100 ticks apart teach the guard the interval; a byte 30 ticks
    // after the fifth word's start (a glitch), then a word whose first byte is
    // marked again: the glitch byte is dropped with a row that says so (an
    // error row, no word, no statistics), the word after it decoded.
    I2SFixture f;
    std::vector<quint32> w;
    // Six words give five equal intervals: 90 ticks of gap plus the 10 between a word's two bytes
    // make 100 from start to start.
    for (int k = 0; k < 6; ++k)
        w = w + word({quint8(k), 0x10}, k % 2 == 0, k == 0 ? 10 : 90);
    // The previous word's last byte lies 10 ticks after its start, so 20 more put the stray byte
    // at 30, far short of the learned 100.
    w.push_back(EncodeTimeWord(20));
    I2SEvent glitch;
    glitch.data = 0x7F;
    w.push_back(EncodeI2SEvent(glitch));
    w.push_back(EncodeTimeWord(150));
    I2SEvent first;
    first.data = 0x42;
    // The marker is on both bytes of this word, yet its row must read 4243: a marker on the first
    // byte after the lost one must not end the word there.
    first.marker = true;
    w.push_back(EncodeI2SEvent(first));
    w.push_back(EncodeTimeWord(10));
    I2SEvent last;
    last.data = 0x43;
    last.marker = true;
    w.push_back(EncodeI2SEvent(last));
    f.capture(w);
    ASSERT_EQ(f.store.Count(), 8);
    EXPECT_EQ(f.data(5), QStringLiteral("0510"));
    EXPECT_EQ(f.data(6), QString());
    EXPECT_EQ(f.status(6), QStringLiteral("Right"));
    EXPECT_EQ(f.store.At(6)->cells[I2SCell::Information].toString(),
              QStringLiteral("Word lost (8 of 16 bits, resynchronised)"));
    EXPECT_EQ(f.store.At(6)->flags & 0x0F, 0);
    EXPECT_EQ(f.data(7), QStringLiteral("4243"));
    EXPECT_EQ(f.store.At(7)->flags & 0x0F, 15);
    EXPECT_FALSE(f.store.At(7)->cells[I2SCell::Information].isValid());
    qint64 counted = 0;
    for (int ch = 0; ch < 2; ++ch)
        for (int k = 1; k < f.tree().at(ch).subList->size(); ++k)
            counted += f.tree().at(ch).subList->at(k).v2;
    // Six words before the glitch and one after it. The lost word has a row but no count, so 8
    // rows give 7.
    EXPECT_EQ(counted, 7);

    // A word far later than five intervals is dropped the same way.
    I2SFixture g;
    std::vector<quint32> v;
    for (int k = 0; k < 6; ++k)
        v = v + word({quint8(k), 0x20}, false, k == 0 ? 10 : 90);
    // The gap of 5000 ticks is well beyond five intervals of 100. One lost row of 8 bits follows,
    // and the other 8 bits produce no row of their own.
    v = v + word({0xAA, 0xBB}, false, 5000);
    g.capture(v);
    ASSERT_EQ(g.store.Count(), 7) << "the late word's first byte went with the guard";
    EXPECT_EQ(g.store.At(6)->cells[I2SCell::Information].toString(),
              QStringLiteral("Word lost (8 of 16 bits, resynchronised)"));
}

// Runs the simulated board's episodes through the decoder and compares row by row with the list of
// words sent, so lost words must keep their place in the order.
TEST(I2SDecoder, BoardWordsDecodeAsSentAroundTheGlitch)
{
    struct Case {
        I2SFormat format;
        int bits;
        bool lsbSetting;
    } cases[] = {{I2SFormat::I2S, 16, false}, {I2SFormat::TDM, 24, false}, {I2SFormat::PCM, 32, true},
                 {I2SFormat::LeftJustified, 16, true}};
    for (const Case &c : cases) {
        I2SFixture f;
        f.param()->SetField(F::WordLength, c.bits - 1);
        f.param()->SetField(F::BitOrder, c.lsbSetting ? 1 : 0);
        PASetLE<quint64>(f.ctx.param->Blob(), PAParam::SampleRate, 100000000);
        f.ctx.param->SetSampleRate(100000000);
        WordClock clock(100000000);
        std::vector<quint32> words;
        std::vector<std::pair<uint64_t, uint32_t>> events;
        std::vector<I2SWord> sent;
        for (uint64_t episode = 0; episode < 4; ++episode) {
            I2SBusSetup s;
            s.format = c.format;
            s.bits = c.bits;
            // The bus sends episodes 0 and 1 most significant bit first and 2 and 3 the other way,
            // while the decoder's setting stays fixed for the case. I2SShownValue gives what the
            // row should show when the two differ.
            s.lsbFirst = (episode / 2) % 2 == 1;
            I2SEpisodeEvents(s, episode, events);
            for (const I2SWord &w : I2SEpisodeWords(s, episode)) {
                I2SWord shown = w;
                shown.value = I2SShownValue(w, s, c.lsbSetting);
                sent.push_back(shown);
            }
        }
        for (const auto &e : events) {
            // The clock must be advanced first: it puts the time words leading up to the event
            // into the stream, and the event takes its time from the words before it.
            clock.advanceTo(e.first, words);
            words.push_back(e.second);
        }
        f.capture(words);
        ASSERT_EQ(f.store.Count(), qint64(sent.size())) << int(c.format);
        std::map<quint32, int> counts[2];
        // A word the firmware lost to the glitch is a "Word lost" row (the
        // bits shifted before it), never a silent gap.
        for (size_t i = 0; i < sent.size(); ++i) {
            const PAReportRecord *r = f.store.At(quint64(i));
            ASSERT_EQ(r->cells[I2SCell::Status].toLongLong(), sent[i].left ? 1 : 0) << i;
            if (sent[i].lost) {
                ASSERT_TRUE(r->cells[I2SCell::Information].toString().startsWith(QStringLiteral("Word lost ("))) << i;
                ASSERT_EQ(r->flags & 0x0F, 0) << i;
                // A lost word is left out of the counts, because the statistics take only decoded
                // words.
                continue;
            }
            ASSERT_EQ(r->cells[I2SCell::Data].toString(), I2SWordText(sent[i].value, c.bits)) << i;
            ++counts[sent[i].left ? 1 : 0][sent[i].value];
        }
        const PTC_STAT_LIST &t = f.tree();
        for (int ch = 0; ch < 2; ++ch) {
            const PTC_STAT_LIST &children = *t.at(ch).subList;
            ASSERT_EQ(size_t(children.size()), counts[ch].size() + 1);
            for (int k = 1; k < children.size(); ++k)
                EXPECT_EQ(children.at(k).v2, counts[ch][quint32(children.at(k).v1)]);
        }
    }
}

// Compares the whole block, so a stray byte anywhere fails. In byte 20, 0x04 is set in all cases,
// latch edge 1 adds 0x08 and format 3 adds 0x02, making 0x0E with both. The 16-bit field at 21 is
// 0xFFFF for formats 1 and 2 and zero for 0 and 3.
TEST(I2SParam, FirmwareBlockFromTheSettings)
{
    struct Case {
        int format, latch, bits, clk, ws, data;
        quint8 byte20;
        quint16 align;
    } cases[] = {
        {0, 0, 16, 0, 1, 2, 0x04, 0x0000}, {1, 0, 16, 0, 1, 2, 0x04, 0xFFFF}, {2, 1, 24, 3, 4, 5, 0x0C, 0xFFFF},
        {3, 0, 32, 7, 8, 9, 0x06, 0x0000}, {3, 1, 8, 0, 1, 2, 0x0E, 0x0000},
    };
    for (const Case &c : cases) {
        I2SFixture f;
        f.param()->SetField(F::Format, c.format);
        f.param()->SetField(F::LatchEdge, c.latch);
        f.param()->SetField(F::WordLength, c.bits - 1);
        f.param()->SetField(F::ClkChannel, c.clk);
        f.param()->SetField(F::WsChannel, c.ws);
        f.param()->SetField(F::DataChannel, c.data);
        quint8 *fw = nullptr;
        ASSERT_EQ(PABuildFwParam(&f.ctx, &fw), I2SFwParamSize);
        std::vector<quint8> expected(I2SFwParamSize, 0);
        // Channels go out as one-bit masks, not numbers: channel 3 becomes 0x0008.
        PASetLE<quint16>(expected.data(), 0, quint16(1u << c.clk));
        PASetLE<quint16>(expected.data(), 2, quint16(1u << c.ws));
        PASetLE<quint16>(expected.data(), 4, quint16(1u << c.data));
        expected[20] = c.byte20;
        PASetLE<quint16>(expected.data(), 21, c.align);
        expected[23] = quint8(c.bits - 1);
        expected[40] = 0x40;
        EXPECT_EQ(std::vector<quint8>(fw, fw + I2SFwParamSize), expected) << c.format;
        // The block is handed over to the caller, who must free it with the array form of delete.
        delete[] fw;
    }
}

TEST(I2SParam, DefaultsAndLaConfigurationBlock)
{
    I2SFixture f;
    const quint8 *b = f.ctx.param->Blob();
    EXPECT_EQ(PAGetLE<qint32>(b, 0), I2SParamBlobSize);
    EXPECT_EQ(PAGetLE<qint32>(b, 4), I2SProtocolId);
    EXPECT_EQ(PAGetLE<quint16>(b, 10), 1600);
    EXPECT_EQ(PAGetLE<quint64>(b, 16), 10000000u);
    EXPECT_EQ(b[28], 1);
    EXPECT_EQ(PAGetLE<quint16>(b, 30), 0xFFFF);
    EXPECT_EQ(f.param()->Field(F::Interface), 6);
    EXPECT_EQ(f.param()->Field(F::DataChannel), 2);
    EXPECT_EQ(f.param()->Field(F::AlwaysOne), 1);
    EXPECT_EQ(f.param()->Field(F::WordLength), 15);

    // Changed only after the defaults above have been checked.
    f.param()->SetField(F::Format, 2);
    f.param()->SetField(F::WsChannel, 6);
    // The 0xEE fill tells untouched bytes from written ones: it must survive the call with the
    // short buffer, and byte 200 must be zero after the full one, which shows that unused bytes
    // are cleared too.
    std::vector<quint8> rec(PADecodeSettingSize, 0xEE);
    char label[32] = {};
    EXPECT_EQ(PALaConfigBlocks(&f.ctx, rec.data(), 100, nullptr, label), 0) << "a short buffer is not written";
    EXPECT_STREQ(label, "I2S");
    EXPECT_EQ(rec[0], 0xEE);
    ASSERT_EQ(PALaConfigBlocks(&f.ctx, rec.data(), PADecodeSettingSize, nullptr, nullptr), 1);
    EXPECT_EQ(rec[0], 1);
    EXPECT_EQ(rec[1], 16);
    EXPECT_EQ(rec[3], 0x12);
    EXPECT_EQ(rec[4], 4) << "TDM";
    EXPECT_EQ(rec[129], 1);
    EXPECT_EQ(PAGetLE<quint16>(rec.data(), 136), 6);
    EXPECT_EQ(PAGetLE<quint16>(rec.data(), 390), 3);
    EXPECT_EQ(rec[200], 0);
}

// Choice 0 hides nothing, 1 hides the right channel and 2 the left. The rows are left, right,
// left, so choice 1 leaves rows 0 and 2, and choice 2 leaves only row 1.
TEST(I2SFilter, HidesTheChosenChannel)
{
    I2SFixture f;
    f.capture(word({1, 2}, true) + word({3, 4}, false) + word({5, 6}, true));
    ASSERT_EQ(f.store.Count(), 3);
    const struct {
        qint32 choice;
        std::vector<int> shown;
    } cases[] = {{0, {1, 1, 1}}, {1, {1, 0, 1}}, {2, {0, 1, 0}}};
    for (const auto &c : cases) {
        quint8 *b = f.ctx.filter->Blob();
        PASetLE<qint32>(b, FF::HiddenChannel, c.choice);
        b[FF::Enabled] = c.choice != 0;
        for (int r = 0; r < 3; ++r)
            EXPECT_EQ(PARowPredicate(&f.ctx, r, 0) != 0, c.shown[size_t(r)] != 0) << c.choice << " row " << r;
    }
    // Only 0 and 1 name a channel; a status outside them gives an empty text.
    EXPECT_EQ(PAStatusText(&f.ctx, 2), QString());
}
