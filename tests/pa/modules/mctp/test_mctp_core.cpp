// The MCTP transport core on event-word scripts: the segments it hands on
// (symbols, states, restart counts, CCC codes), the I3C rule checks it
// records, Hot-Join, the HDR-DDR parts with their parity and CRC-5 verdicts,
// and the transfer record of a segment.

#include "pa/modules/mctp/MctpCore.h"
#include "sim/pa/I2CWords.h"
#include "sim/pa/I3CWords.h"
#include "pa/modules/i3c/I3cTransferRecord.h"
#include "tests/pa/modules/i3c/I3cRandomWords.h"
#include "tests/pa/modules/i3c/I3cTestBus.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

using namespace pa::modules::mctp;
using namespace pa::modules::common::i3c;
using i3ctest::Bus;

namespace {

// What a segment looked like when the core ended it.
struct Segment {
    std::string symbols;
    std::vector<int> states;   // the state after each symbol
    int state = 0, restart = 0, ccc = -1, values = 0;
    std::vector<int> errors;
    bool worth = false;
    QByteArray record;
};

class Recorder final : public cPAMctpI3cCore_FWData {
public:
    explicit Recorder(int startup = 0) : cPAMctpI3cCore_FWData(nullptr, 14), m_startup(startup) {}
    void EmitFrame() override
    {
        const I3cFrameBuffer &f = m_lane;
        if (f.symbolCount) {
            Segment s;
            for (int i = 0; i < f.symbolCount; ++i)
                s.symbols += char(f.symbols[i]);
            s.states = m_states;
            s.state = f.kind;
            s.restart = f.restartCount;
            s.ccc = f.cccCode;
            s.values = f.valueCount;
            for (int i = 0; i < f.distinctErrors; ++i)
                for (int k = 0; k < f.errorCounts[f.errorOrder[i]]; ++k)
                    s.errors.push_back(f.errorOrder[i]);
            s.worth = IsFrameWorthRow(f);
            s.record = BuildTransferRecord(f);
            I3cFrameBuffer copy = f;
            CheckHdrDdrFrame(copy);
            s.errors.clear();
            for (int i = 0; i < copy.distinctErrors; ++i)
                for (int k = 0; k < copy.errorCounts[copy.errorOrder[i]]; ++k)
                    s.errors.push_back(copy.errorOrder[i]);
            segments.push_back(s);
        }
        m_states.clear();
        if (m_evRestart)
            m_lane.Clear();
        else
            m_lane.Init();
    }
    void StartCapture(int bytes, bool trace) override { ResetCore(bytes, trace, m_startup); }
    bool OnEventWord()
    {
        const int before = m_lane.symbolCount;
        OnEvent();
        if (m_lane.symbolCount > before)
            for (int i = before; i < m_lane.symbolCount; ++i)
                m_states.push_back(m_lane.kind);
        return true;
    }
    void List(int address) { m_addressTable[address] = 1; }
    void run(const Bus &bus)
    {
        StartCapture(int(bus.words.size() * 4), false);
        SetInput(bus.words.data(), qint32(bus.words.size() * 4));
        while (NextEvent())
            OnEventWord();
    }
    std::vector<Segment> segments;

private:
    int m_startup;
    std::vector<int> m_states;
};

} // namespace

TEST(MctpCore, EntdaaSegments)
{
    Recorder core;
    Bus bus;
    bus.start().b(0xFC, 0).w({0x07}).sr().b(0xFD, 0).w({1, 2, 3, 4, 5, 6, 7, 8}).sr().b(0xD0, 0).stop();
    core.run(bus);
    ASSERT_EQ(core.segments.size(), 3u);
    EXPECT_EQ(core.segments[0].symbols, "025");
    EXPECT_EQ(core.segments[0].states, (std::vector<int>{1, 3, 8}));
    EXPECT_EQ(core.segments[0].ccc, 7);
    // The round segment begins with "1": the class was 32.
    EXPECT_EQ(core.segments[1].symbols, "1277777777");
    EXPECT_EQ(core.segments[1].state, 8);
    EXPECT_EQ(core.segments[1].restart, 1);
    EXPECT_EQ(core.segments[1].values, 9);
    EXPECT_TRUE(core.segments[1].errors.empty());
    // D0h instead of the 7'h7E read after the Sr: TE4.
    EXPECT_EQ(core.segments[2].symbols, "12<");
    EXPECT_EQ(core.segments[2].errors, (std::vector<int>{I3cErrTe4}));
}

TEST(MctpCore, RuleChecks)
{
    struct Case {
        const char *name;
        void (*script)(Bus &);
        int segment;
        std::vector<int> errors;
        int state;
    } cases[] = {
        {"CCC code with even parity", [](Bus &b) { b.start().b(0xFC, 0).b(0x03, 0).stop(); }, 0, {I3cErrTe1}, 5},
        {"CCC code with odd parity", [](Bus &b) { b.start().b(0xFC, 0).b(0x03, 1).stop(); }, 0, {}, 5},
        {"write byte with even parity", [](Bus &b) { b.start().b(0xA0, 0).b(0x03, 0).b(0x01, 0).stop(); }, 0,
         {I3cErrTe2}, 7},
        {"read byte never TE2", [](Bus &b) { b.start().b(0xA1, 0).b(0x03, 0).stop(); }, 0, {}, 7},
        {"listed address: no T-bit test", [](Bus &b) { b.start().b(0x40, 0).b(0x03, 0).b(0x05, 0).stop(); }, 0,
         {}, 2},
        {"GETSTATUS written after Sr", [](Bus &b) { b.start().b(0xFC, 0).w({0x90}).sr().b(0xA0, 0).stop(); }, 1,
         {I3cErrTe5}, 6},
        {"GETSTATUS read after Sr", [](Bus &b) { b.start().b(0xFC, 0).w({0x90}).sr().b(0xA1, 0).stop(); }, 1, {},
         6},
        {"ENDXFER either direction", [](Bus &b) { b.start().b(0xFC, 0).w({0x92}).sr().b(0xA0, 0).stop(); }, 1, {},
         6},
        {"code above 9Ch: no direction", [](Bus &b) { b.start().b(0xFC, 0).w({0xE0}).sr().b(0xA0, 0).stop(); }, 1,
         {}, 6},
        {"7'h7E lookalike", [](Bus &b) { b.start().b(0xF8, 0).stop(); }, 0, {I3cErrTe0}, 7},
        {"firmware error copied", [](Bus &b) { b.start().b(0xA0, 0).b(0x01, 0, 13).stop(); }, 0, {13}, 7},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Recorder core;
        core.List(0x20);
        Bus bus;
        c.script(bus);
        core.run(bus);
        ASSERT_GT(int(core.segments.size()), c.segment);
        EXPECT_EQ(core.segments[size_t(c.segment)].errors, c.errors);
        EXPECT_EQ(core.segments[size_t(c.segment)].state, c.state);
    }
}

TEST(MctpCore, HotJoinBroadcastRestartAndIgnoredWords)
{
    {
        // Hot-Join: state 15; its later bytes are not recorded.
        Recorder core;
        Bus bus;
        bus.start().b(0x04, 0).b(0x11, 0).b(0x22, 0).stop();
        core.run(bus);
        ASSERT_EQ(core.segments.size(), 1u);
        EXPECT_EQ(core.segments[0].state, 15);
        EXPECT_EQ(core.segments[0].symbols, "02<");
    }
    {
        // FCh after an Sr starts the count again: the second broadcast CCC decodes like one after START.
        Recorder core;
        Bus bus;
        bus.start().b(0xFC, 0).w({0x01, 0x08}).sr().b(0xFC, 0).w({0x00, 0x08}).stop();
        core.run(bus);
        ASSERT_EQ(core.segments.size(), 2u);
        EXPECT_EQ(core.segments[1].restart, 0);
        EXPECT_EQ(core.segments[1].ccc, 0);
        EXPECT_EQ(core.segments[1].state, 5);
    }
    {
        // START with STOP, START with Sr: nothing changes.
        Recorder core;
        Bus bus;
        simpa::I3cEventSpec both;
        both.start = both.stop = true;
        bus.ev(both);
        simpa::I3cEventSpec sr;
        sr.start = sr.restart = true;
        bus.ev(sr);
        core.run(bus);
        EXPECT_TRUE(core.segments.empty());
        EXPECT_EQ(core.Lane().symbolCount, 0);
    }
    {
        // An Sr before the capture's first START: the class still holds the startup mode.
        Recorder core(2);
        Bus bus;
        bus.sr().b(0xA0, 0).stop();
        core.run(bus);
        ASSERT_EQ(core.segments.size(), 1u);
        EXPECT_EQ(core.segments[0].symbols, "=2<");
    }
}

namespace {

// An HDR-DDR word as its three parts: two bytes with the preamble bits as T
// bits and the parity part (PA1 in data bit 0, PA0 as T bit).
void ddrWord(Bus &bus, int value, int pre1, int pre0, int parity)
{
    bus.b(value >> 8, pre1);
    bus.b(value & 0xFF, pre0);
    bus.b((parity >> 1) & 1, parity & 1);
}

// The CRC word: token Ch and CRC bits 4..1 in the first byte, CRC bit 0 in
// data bit 1 of the second (bits 1..0 become 7..6 of the word); preamble 01.
void ddrCrc(Bus &bus, int crc)
{
    bus.b(0xC0 | (crc >> 1), 0);
    bus.b((crc & 1) << 1, 1);
    bus.b(0, 0);
}

quint8 crcOf(std::initializer_list<int> words)
{
    quint8 c = 0x1F;
    for (int w : words)
        c = I3cCrc5Word(c, quint16(w));
    return c;
}

} // namespace

TEST(MctpCore, HdrDdrPartsAndChecks)
{
    struct Case {
        const char *name;
        int parityDelta, crcDelta;
        std::vector<int> errors;
    } cases[] = {
        {"clean", 0, 0, {}},
        {"parity", 1, 0, {I3cErrDdrParity}},
        {"crc", 0, 1, {I3cErrDdrCrc}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Recorder core;
        Bus bus;
        const int cmd = 0x2355, data = 0xA55A, cmd2 = 0x2356;
        // ENTHDR0, then the words directly; an HDR Restart, a second command and CRC, HDR Exit.
        bus.start().b(0xFC, 0).w({0x20});
        ddrWord(bus, cmd, 0, 1, I3cDdrParity(cmd));
        ddrWord(bus, data, 1, 0, I3cDdrParity(data) ^ c.parityDelta);
        ddrCrc(bus, crcOf({cmd, data}) ^ c.crcDelta);
        bus.sr();
        ddrWord(bus, cmd2, 0, 1, I3cDdrParity(cmd2));
        ddrCrc(bus, crcOf({cmd2}));
        bus.stop();
        core.run(bus);
        ASSERT_EQ(core.segments.size(), 2u);
        const Segment &s = core.segments[0];
        EXPECT_EQ(s.state, 10);
        // Command word parts rewritten to 3Eh, the CRC word's to 40h.
        EXPECT_EQ(s.symbols, "025>>????@@?");
        EXPECT_EQ(s.errors, c.errors);
        // The record's symbols: one per value, the parity part of a command or data word skipped.
        const QByteArray &r = s.record;
        ASSERT_EQ(quint8(r[1]), 8);
        EXPECT_EQ(r.mid(11 + 8, 8), QByteArray("25>>??@@"));
        // After the HDR Restart the frame goes on in HDR-DDR at once.
        const Segment &t = core.segments[1];
        EXPECT_EQ(t.symbols, "=>>?@@?A<");
        EXPECT_EQ(t.state, 10);
        EXPECT_TRUE(t.errors.empty());
    }
}

TEST(MctpCore, TransferRecordLayout)
{
    Recorder core;
    Bus bus;
    bus.start().b(0xFC, 0).w({0x8D}).sr().b(0xA1, 1).b(0x12, 1).b(0x34, 0).stop();
    core.run(bus);
    ASSERT_EQ(core.segments.size(), 2u);
    const QByteArray r = core.segments[1].record;
    // kind 3, three values, no HDR bits, three T bits, 1, restart count 1, Direct, SDR, GETPID.
    EXPECT_EQ(r.left(11).toHex(), "030300000301000106208d");
    EXPECT_EQ(r.mid(11, 3).toHex(), "a11234");
    EXPECT_EQ(r.mid(14, 3), QByteArray("277"));
    EXPECT_EQ(r.mid(17, 3).toHex(), "010100");
    EXPECT_EQ(r.size(), 20);
}

TEST(MctpCore, Helpers)
{
    EXPECT_EQ(RowKindOfState(2), 15);
    EXPECT_EQ(RowKindOfState(8), 3);
    EXPECT_EQ(RowKindOfState(6), 2);
    EXPECT_EQ(RowKindOfState(7), 4);
    EXPECT_EQ(RowKindOfState(18), 6);
    EXPECT_EQ(RowKindOfState(10), 9);
    EXPECT_EQ(CccNameWithCode(0x07), "ENTDAA(07)");
    EXPECT_EQ(CccNameWithCode(0x190), "GETSTATUS(90)");
    EXPECT_EQ(MctpI3cErrorName(9), "TE4");
    EXPECT_EQ(MctpI3cErrorName(16), "");
    EXPECT_EQ(I3cStateName(15), "Hot-Join");
    EXPECT_EQ(I3cStateName(33), "DDR");
    EXPECT_EQ(I3cStateName(40), "");
    EXPECT_TRUE(AddressParityOk(0x01));
    EXPECT_FALSE(AddressParityOk(0x03));
}

// An ENTDAA round's nine bytes are the bits of values 1 .. 8, each value's
// eight bits then its T bit (0 past the T bits taken), the first bit highest;
// a frame without nine values has none.
TEST(MctpCore, EntdaaRoundIsTheValuesBitsInOrder)
{
    std::mt19937 rng(71);
    for (int trial = 0; trial < 400; ++trial) {
        I3cFrameBuffer f;
        f.Init();
        f.valueCount = 9;
        for (int k = 0; k < 9; ++k) {
            f.values[k] = quint16(rng() & 0xFFFF);   // only the low byte counts
            f.tbits[k] = quint8(rng() & 3);          // only bit 0 counts
        }
        f.tCount = int(rng() % 10);
        std::vector<int> bits;
        for (int k = 1; k <= 8; ++k) {
            for (int b = 7; b >= 0; --b)
                bits.push_back((f.values[k] >> b) & 1);
            bits.push_back(k < f.tCount ? f.tbits[k] & 1 : 0);
        }
        quint8 want[9] = {}, got[9];
        for (int i = 0; i < 72; ++i)
            want[i / 8] = quint8(want[i / 8] | bits[size_t(i)] << (7 - i % 8));
        ASSERT_TRUE(DecodeEntdaaRound(f, got));
        for (int j = 0; j < 9; ++j)
            ASSERT_EQ(got[j], want[j]) << "trial " << trial << " byte " << j;
    }
    I3cFrameBuffer f;
    f.Init();
    quint8 out[9];
    for (const int n : {0, 8, 10}) {
        f.valueCount = n;
        EXPECT_FALSE(DecodeEntdaaRound(f, out)) << n;
    }
}

// The transfer record of every segment of random traffic (SDR and HDR
// frames, cut ones, odd words) is the I3C module's record of the frame's
// word parts, byte for byte, and nothing is written past it.
TEST(MctpCore, TransferRecordIsTheI3cRecordOfTheWordParts)
{
    class Checker final : public cPAMctpI3cCore_FWData {
    public:
        Checker() : cPAMctpI3cCore_FWData(nullptr, 14) {}
        void EmitFrame() override
        {
            const I3cFrameBuffer &f = m_lane;
            const size_t size = size_t(TransferRecordSize(f));
            std::vector<quint8> got(size + 16, 0xA5), want(size + 16, 0xA5);
            WriteTransferRecord(f, got.data());
            pa::modules::i3c::WriteI3cTransferRecord(f, pa::modules::i3c::I3cRecordSymbols::WordParts, want.data());
            ++segments;
            if (f.preambleCount || f.parityCount)
                ++hdr;
            if (got != want && ++differing <= 3)
                ADD_FAILURE() << "segment " << segments << ": " << QByteArray(reinterpret_cast<const char *>(got.data()), int(got.size())).toHex().toStdString()
                              << " / " << QByteArray(reinterpret_cast<const char *>(want.data()), int(want.size())).toHex().toStdString();
            if (m_evRestart)
                m_lane.Clear();
            else
                m_lane.Init();
        }
        void StartCapture(int bytes, bool trace) override { ResetCore(bytes, trace, 0); }
        void run(const std::vector<quint32> &words)
        {
            StartCapture(int(words.size() * 4), false);
            SetInput(words.data(), qint32(words.size() * 4));
            while (NextEvent())
                OnEvent();
        }
        int segments = 0, hdr = 0, differing = 0;
    };
    std::mt19937 rng(23);
    Checker c;
    c.run(testsupport::RandomI3cWords(rng, 120000));
    EXPECT_GT(c.segments, 5000);
    EXPECT_GT(c.hdr, 100);
    EXPECT_EQ(c.differing, 0);
    // And frames made up whole: SDR symbols with two HDR command or data
    // parts from any place on (the symbol after the second is passed over;
    // no preamble or parity bits), as many values.
    for (int length = 2; length <= 40; ++length) {
        for (int at = 0; at <= length; ++at) {
            for (const quint8 part : {quint8(I3cSymHdrCmd), quint8(I3cSymHdrData), quint8(I3cSymData)}) {
                I3cFrameBuffer f;
                f.Init();
                f.symbolCount = length;
                f.symbols[0] = quint8(I3cSymStart);
                for (int i = 1; i < length; ++i)
                    f.symbols[i] = quint8(i == at || i == at + 1 ? part : (rng() & 1 ? I3cSymData : I3cSymAddress));
                f.valueCount = qMax(0, length - 1 - int(rng() % 3u));
                for (int i = 0; i < f.valueCount; ++i) {
                    f.values[i] = quint16(rng());
                    f.tbits[i] = quint8(rng() & 1);
                }
                f.tCount = int(rng() % unsigned(f.valueCount + 1));
                const size_t size = size_t(TransferRecordSize(f));
                std::vector<quint8> got(size + 16, 0x5A), want(size + 16, 0x5A);
                WriteTransferRecord(f, got.data());
                pa::modules::i3c::WriteI3cTransferRecord(f, pa::modules::i3c::I3cRecordSymbols::WordParts, want.data());
                ASSERT_EQ(got, want) << "length " << length << " part at " << at;
            }
        }
    }
}
