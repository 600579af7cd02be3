// The LTPI module's block walk against its walk of every event word through
// OnEvent: the demonstration link (training, Default I/O with the I2C, UART
// and GPIO tunnels, data-channel transactions, bad frames) with damaged
// words, under several settings, in blocks cut anywhere. Both tables' rows,
// cells and statistics must be the same both ways. The word-by-word walk
// also takes every frame through the tunnels' whole steps and counts the
// frame statistics note by note: the short paths of the block walk (a
// Default I/O frame that changes no UART line or NL vector, the statistics
// counted in runs) are held to them.

#include "pa/modules/ltpi/LTPIModule.h"
#include "sim/core/SimGenerators.h"
#include "sim/pa/LtpiWords.h"
#include "tests/support/engine/WalkTwoWays.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <vector>

using namespace pa::modules::ltpi;

namespace {

using Walk = testsupport::WalkTwoWays<cPALTPI_FWData>;

// Now and then a whole Default I/O frame (its CRC right) whose UART lines
// both have the other level, between frames of the same UART byte: a
// glitch of one frame.
void uartGlitches(std::vector<quint32> &words, std::mt19937 &rng)
{
    struct Frame {
        size_t at[16];
        quint8 bytes[16];
        int count = -1;   // -1: between frames
    } lanes[2];
    int lastByte[2] = {-1, -1};
    for (size_t i = 0; i < words.size(); ++i) {
        const quint32 w = words[i];
        if (!(w & 0x80000000u))
            continue;
        for (int L = 0; L < 2; ++L) {
            const int shift = L ? 16 : 0;
            if (!L && !(w & 0x8000u))
                continue;
            const quint8 byte = quint8(w >> shift);
            const bool k = (w >> (shift + 8)) & 1, error = (w >> (shift + 13)) & 3;
            Frame &f = lanes[L];
            if (k && !error && (byte == 0xBC || byte == 0xDC || byte == 0xFC))
                f.count = 0;
            else if (k || error || f.count < 1)
                f.count = -1;
            if (f.count < 0)
                continue;
            f.at[f.count] = i;
            f.bytes[f.count++] = byte;
            if (f.count < 16)
                continue;
            f.count = -1;
            const bool plain = simpa::LtpiCrc8(f.bytes + 1, 14, false) == f.bytes[15];
            if (f.bytes[0] != 0xFC || f.bytes[1] != 0 ||
                (!plain && simpa::LtpiCrc8(f.bytes + 1, 14, true) != f.bytes[15]))
                continue;
            const bool glitch = f.bytes[7] == lastByte[L] && rng() % 24 == 0;
            lastByte[L] = f.bytes[7];
            if (!glitch)
                continue;
            f.bytes[7] ^= 0x77;
            f.bytes[15] = simpa::LtpiCrc8(f.bytes + 1, 14, !plain);
            for (int b : {7, 15})
                words[f.at[b]] = (words[f.at[b]] & ~(0xFFu << shift)) | quint32(f.bytes[b]) << shift;
        }
    }
}

// Two cycles of the demonstration link of run `seed`; in it, of every 300 words on
// average: event words with an error, K, present or trigger bit or a byte
// bit flipped, event words made up whole, fillers, time words with lost
// data, without ticks or of a long gap (an inter-byte timeout), runs of
// lane 0 left out (its frames cut short while lane 1's go on), and lane 0
// left out up to its next comma, which comes after a long gap. With
// `paceChanges` also: the time word before a pair made a gap of 3 .. 15 us
// now and then (a pause within a frame, on either side of the gap limit of
// 64 symbol periods), and stretches of the link at half its pace (the
// symbol period and the gap limit follow; the frames' span and speed
// change), and UART glitches of one frame (uartGlitches).
std::vector<quint32> traffic(std::mt19937 &rng, unsigned seed = 3, bool paceChanges = false)
{
    sim::PaStreamConfig config;
    config.seed = seed;
    config.sampleRate = simpa::kLtpiSampleRate;
    std::vector<uint32_t> demo;
    simpa::makeLtpiWordSource(config)->produce(simpa::LtpiDemoCycleEnd(config, 2), demo);
    static const int bits[] = {30, 29, 28, 24, 23, 16, 15, 14, 13, 8, 7, 0};
    std::vector<quint32> words;
    int laneZeroOff = 0, slowWords = 0;
    bool toComma = false;
    const auto longGap = [&rng] { return 0x40000000u | (20000u + rng() % 200000u); };   // 2 .. 22 us
    for (quint32 w : demo) {
        const unsigned k = rng() % 300;
        const bool event = (w & 0x80000000u) != 0;
        if (event && toComma) {
            const quint32 byte0 = w & 0xFFu;
            if ((w & 0x100u) && (byte0 == 0xBC || byte0 == 0xDC || byte0 == 0xFC)) {
                words.push_back(longGap());
                toComma = false;
            } else {
                w &= 0xFFFF0000u;
            }
        }
        if (event && laneZeroOff > 0) {
            w &= 0xFFFF0000u;
            --laneZeroOff;
        }
        const bool plainTime = (w >> 29) == 2u;
        if (paceChanges && plainTime && slowWords > 0) {
            w = 0x40000000u | std::min<quint32>((w & 0x1FFFFFFFu) * 2, 0x1FFFFFFFu);
            --slowWords;
        }
        if (paceChanges && plainTime && k == 10)
            w = 0x40000000u | (30000u + rng() % 120000u);
        else if (paceChanges && plainTime && k == 11 && rng() % 4 == 0)
            slowWords = 2000 + int(rng() % 4000);
        if (event && k < 3)
            w ^= 1u << bits[rng() % std::size(bits)];
        else if (event && k == 3)
            w = 0x80000000u | (rng() & 0x7FFFFFFFu);
        else if (event && k == 4 && rng() % 4 == 0)
            laneZeroOff = 1 + int(rng() % 20);
        else if (k == 5)
            words.push_back(rng() & 0x3FFFFFFFu);   // filler (00 in bits 31-30)
        else if (k == 6)
            words.push_back(0x60000000u | (rng() % 500));   // lost data
        else if (k == 7)
            words.push_back(0x40000000u);
        else if (k == 8 && rng() % 8 == 0)
            words.push_back(longGap());
        else if (event && k == 9 && rng() % 4 == 0)
            toComma = true;
        words.push_back(w);
    }
    if (paceChanges)
        uartGlitches(words, rng);
    return words;
}

// One capture both ways: the fast side through the module's feed, the other
// block by block through the decoder's walk of every word.
void run(Walk &t, const std::vector<quint32> &words, const std::vector<size_t> &blocks)
{
    auto *dec = static_cast<cPALTPI_FWData *>(t.plain.decoder);
    size_t at = 0;
    bool first = true;
    for (size_t b : blocks) {
        b = std::min(b, words.size() - at);
        if (b == 0)
            break;
        PAFeed(&t.fast, words.data() + at, qint32(b * 4), first ? 3 : 2);
        if (first)
            dec->BeginDecode(int(b * 4), t.plain.param->Blob()[PAParam::TraceFlag] != 0);
        dec->ResetWalker();
        if (dec->SetInput(words.data() + at, qint64(b * 4)))
            dec->WalkWordByWord();
        first = false;
        at += b;
    }
    PAFeed(&t.fast, nullptr, 0, 0);
    dec->FinishDecode();
}

struct Setting {
    const char *name;
    std::function<void(cLTPIParam &)> apply;
    bool fastUart = false;   // the run of 115200 baud, Default I/O frames 4 us apart
    bool paceChanges = false;   // traffic with pauses within frames and stretches at half the pace
};

} // namespace

TEST(LtpiWalk, BlockWalkAgreesWithTheWordByWordWalk)
{
    std::mt19937 rng(11);
    const std::vector<quint32> words = traffic(rng);
    const Setting settings[] = {
        {"defaults", [](cLTPIParam &) {}},
        {"merged frames, per-event tunnel rows",
         [](cLTPIParam &p) {
             p.SetField(LTPIField::FrameRowMode, 3);
             p.SetField(LTPIField::TunnelMode, 2);
         }},
        {"trigger armed, DDR latch",
         [](cLTPIParam &p) {
             p.SetField(LTPIField::TriggerEnabled, 1);
             p.SetField(LTPIField::LatchMode, 1);
         }},
        {"trigger pattern on lane 0, no frame rows",
         [](cLTPIParam &p) {
             p.SetField(LTPIField::FrameRowMode, 0);
             p.SetField(LTPIField::TriggerEnabled, 1);
             p.SetField(LTPIField::TriggerPattern, 1);
             p.Blob()[LTPIField::PatternHeader + 3] = 0x20;
         }},
        // Two samples of the UART lines a bit: the lines' levels change
        // nearly every frame.
        {"115200 baud, per-event tunnel rows", [](cLTPIParam &p) { p.SetField(LTPIField::TunnelMode, 2); }, true},
        {"pauses within frames, stretches at half the pace, UART glitches", [](cLTPIParam &) {}, false, true},
    };
    const std::vector<quint32> fastUartWords = traffic(rng, 3 | 8);
    std::mt19937 paceRng(13);   // (the other cases' words and cuts as they were)
    const std::vector<quint32> paceWords = traffic(paceRng, 3, true);
    // The defaults in one block, in blocks of 1 .. 37 words and in random
    // ones; the other settings in random blocks.
    for (const Setting &s : settings) {
        SCOPED_TRACE(s.name);
        const std::vector<quint32> &input = s.fastUart ? fastUartWords : s.paceChanges ? paceWords : words;
        std::vector<std::vector<size_t>> cuts{testsupport::RandomBlocks(input.size(), rng)};
        if (&s == &settings[0]) {
            cuts.push_back(testsupport::WalkBlocks(words.size(), {}, 0));
            cuts.push_back(testsupport::WalkBlocks(words.size(), {}, 1));
        }
        for (const std::vector<size_t> &blocks : cuts) {
            Walk t(LTPIProtocolId, 2);
            for (PAModuleCtx *c : {&t.fast, &t.plain})
                s.apply(*static_cast<cLTPIParam *>(c->param));
            run(t, input, blocks);
            ASSERT_GT(t.fastRows.Count() + t.fastRows2.Count(), 100);
            ASSERT_NO_FATAL_FAILURE(testsupport::ExpectSameCapture(t));
            const auto *fast = static_cast<const cPALTPI_FWData *>(t.fast.decoder);
            const auto *plain = static_cast<const cPALTPI_FWData *>(t.plain.decoder);
            EXPECT_EQ(fast->Counters().lanes[0].frames, plain->Counters().lanes[0].frames);
            EXPECT_EQ(fast->Counters().lanes[1].byteErrors, plain->Counters().lanes[1].byteErrors);
            EXPECT_EQ(fast->UseReflected(), plain->UseReflected());
        }
    }
}
