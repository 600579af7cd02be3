// The SPI trigger bytes: the default and conversion records, options, guard
// time, word size and event patterns packed into the 396-byte buffer, each
// case checked against its expected bytes and against an independent packer
// (spi_packer.py, written from the byte tables alone); patterns read back
// at the same and at another word size; the channels-preset marker.

#include "la/trigger/protocols/PackerRun.h"
#include "la/trigger/TrigFamily.h"
#include "la/trigger/protocols/spi/SpiClause.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <gtest/gtest.h>

#include <cstring>

#include <memory>

using namespace SpiTrig;

namespace {

using trigtest::hex;

QStringList packer(const QJsonArray& cases) { return trigtest::runPacker("spi/spi_packer.py", cases); }

struct Event {
    int direction;
    bool fixed;
    int offset;
    std::vector<std::pair<quint32, quint32>> words;   // value, mask from word 1 on
};

struct Case {
    const char* name;
    int clock, cs, mosi, miso;
    bool noCs, falling, csHigh;
    int delay;
    quint32 guardNs;
    int wordSize;
    std::vector<Event> events;
    const char* params;   // buffer 109..115
    const char* slot0;    // buffer 116..150 (event 0), or null
};

std::unique_ptr<TRIG_RECORD> recordOf(const Case& c)
{
    auto rec = std::make_unique<TRIG_RECORD>();
    SetDefaultRecord(*rec);
    rec->bytes()[Rec::Param6] = 0;   // saved by a dialog: not a preset any more
    SPI_ClauseStruct clause(rec.get());
    clause.transferProtocol(false);
    clause.setSignalChannel(0, c.clock);
    clause.setSignalChannel(1, c.cs);
    clause.setSignalChannel(2, c.mosi);
    clause.setSignalChannel(3, c.miso);
    clause.optionBits = quint8((c.noCs ? Option::NoChipSelect : 0) | (c.falling ? Option::FallingEdge : 0)
                               | (c.csHigh ? Option::CsActiveHigh : 0) | (c.delay << Option::DelayShift));
    clause.frameGuardNs = c.guardNs;
    clause.wordSize = quint8(c.wordSize);
    for (size_t n = 0; n < c.events.size(); ++n) {
        SPI_TrigObj* e = clause.event(int(n));
        const Event& d = c.events[n];
        const int dir = d.direction;
        e->eventFlags = quint8(dir | ((dir == 1 || dir == 3) ? Flag::MisoDelay : 0)
                               | ((dir == 2 || dir == 3) ? Flag::Dual : 0) | (d.fixed ? Flag::FixedOffset : 0));
        e->fixedOffset = d.fixed ? d.offset : 0;
        e->wordSize = c.wordSize;
        for (size_t k = 0; k < d.words.size(); ++k) {
            e->valueWords[k] = d.words[k].first;
            e->maskWords[k] = d.words[k].second;
        }
        e->setConfigured(true);
    }
    clause.setFormatWord(100);
    clause.transferProtocol(true);
    clause.copyRecord(rec.get());
    return rec;
}

QJsonObject jsonOf(const Case& c)
{
    QJsonArray events;
    for (const Event& e : c.events) {
        QJsonArray words;
        for (const auto& w : e.words)
            words.append(QJsonArray{double(w.first), double(w.second)});
        events.append(QJsonObject{{"direction", e.direction}, {"fixed", e.fixed}, {"offset", e.offset}, {"words", words}});
    }
    return QJsonObject{{"clock", c.clock},    {"cs", c.cs},           {"mosi", c.mosi},       {"miso", c.miso},
                       {"noCs", c.noCs},      {"falling", c.falling}, {"csHigh", c.csHigh},   {"delay", c.delay},
                       {"guardNs", double(c.guardNs)}, {"wordSize", c.wordSize}, {"events", events}};
}

const std::vector<Case>& cases()
{
    static const std::vector<Case> list = {
        {"two bytes at a fixed offset", 3, 6, 4, 5, false, false, false, 0, 10000, 8,
         {{0, true, 2, {{0xA5, 0xFF}, {0x3C, 0xFF}}}},
         "00001027000800",
         // end position (2 + 2) * 8 - 1 = 31; word 2 in the low byte
         "08" "1f00" "3ca50000000000000000000000000000" "ffff0000000000000000000000000000"},
        {"a trailing don't-care word is not counted", 1, 0, 2, 3, true, true, true, 15, 0x3FFFF, 8,
         {{1, false, 0, {{0x12, 0xFF}, {0x30, 0xF0}, {0x00, 0x00}}}},
         "e00fffff030800",
         "20" "0000" "30120000000000000000000000000000" "f0ff0000000000000000000000000000"},
        {"32-bit words: four fit", 3, 6, 4, 5, false, true, false, 7, 999, 32,
         {{3, true, 1,
           {{0x11111111, 0xFFFFFFFF}, {0x22222222, 0xFFFFFFFF}, {0x33333333, 0xFFFFFFFF}, {0x44444444, 0xFFFFFFFF},
            {0x55555555, 0xFFFFFFFF}, {0x66666666, 0xFFFFFFFF}}},
          {2, false, 0, {{0xDEADBEEF, 0xFFFF0000}}}},
         // (1 + 4) * 32 - 1 = 159 = 9Fh
         "4007e703002000",
         "38" "9f00" "44444444333333332222222211111111" "ffffffffffffffffffffffffffffffff"},
        {"12-bit words, channel 16 has no mask", 16, 6, 4, 5, false, false, false, 3, 0, 12,
         {{0, false, 0, {{0xABC, 0xFFF}, {0x123, 0x0FF}}}},
         "00030000000c00",
         // word 2 in bits 0..11, word 1 in bits 12..23
         "00" "0000" "23c1ab00000000000000000000000000" "fff0ff00000000000000000000000000"},
    };
    return list;
}

} // namespace

TEST(SpiTriggerBuffer, CasesMatchTheirBytesAndThePacker)
{
    QJsonArray json;
    for (const Case& c : cases())
        json.append(jsonOf(c));
    const QStringList outside = packer(json);
    ASSERT_EQ(outside.size(), int(cases().size()));
    for (size_t i = 0; i < cases().size(); ++i) {
        const Case& c = cases()[i];
        SCOPED_TRACE(c.name);
        const auto rec = recordOf(c);
        FwTrigBuffer buf;
        QList<int> used;
        ASSERT_TRUE(BuildFwBuffer(*rec, &buf, &used));
        ASSERT_EQ(buf.size(), 396);
        const quint8* b = buf.data();
        EXPECT_EQ(hex(b + 109, 7), QByteArray(c.params));
        if (c.slot0)
            EXPECT_EQ(hex(b + 116, 35), QByteArray(c.slot0));
        EXPECT_EQ(hex(b, 20) + hex(b + 109, 287), outside.at(int(i)).toLatin1());
        quint8 block[kClauseBlockSize];
        PackClauseTrigInfo(rec->programBytes(), block);
        EXPECT_EQ(hex(b + 20, kClauseBlockSize), hex(block, kClauseBlockSize));
        EXPECT_FALSE(used.contains(16));
    }
}

TEST(SpiTriggerBuffer, DefaultAndConversionRecords)
{
    alignas(8) TRIG_RECORD rec;
    SetDefaultRecord(rec);
    FwTrigBuffer buf;
    QList<int> used;
    ASSERT_TRUE(BuildFwBuffer(rec, &buf, &used));
    EXPECT_EQ(hex(buf.data(), 8), QByteArray("0200010004000800"));
    EXPECT_EQ(hex(buf.data() + 109, 7), QByteArray("00000000000808"));
    EXPECT_EQ(hex(buf.data() + 116, 280), QByteArray(560, '0'));
    EXPECT_EQ(rec.u64TimingRate, 0u);

    SetConversionRecord(rec, {9, 10, 11, 12});   // CS, MOSI, MISO, clock
    EXPECT_EQ(trigReadI32(rec, Rec::Clock), 12);
    EXPECT_EQ(trigReadI32(rec, Rec::ChipSelect), 9);
    EXPECT_EQ(trigReadI32(rec, Rec::Mosi), 10);
    EXPECT_EQ(trigReadI32(rec, Rec::Miso), 11);
    EXPECT_EQ(rec.u64TimingRate, 200000000u);

    // The preset marker loads as not configured, keeping the channels, even
    // with the record's configured bit set.
    rec.u32Flags |= kTrigFlagValid;
    SPI_ClauseStruct clause(&rec);
    clause.transferProtocol(false);
    EXPECT_TRUE(clause.channelsPreset);
    EXPECT_FALSE(clause.isProgramPresent());
    EXPECT_EQ(clause.signalChannel(0), 12);
    EXPECT_EQ(clause.signalChannel(4), -1);
    // Without the marker the configured bit counts.
    rec.bytes()[Rec::Param6] = 0;
    SPI_ClauseStruct saved(&rec);
    saved.transferProtocol(false);
    EXPECT_FALSE(saved.channelsPreset);
    EXPECT_TRUE(saved.isProgramPresent());
}

TEST(SpiTriggerBuffer, PatternsReadBackAtTheirOwnAndAnotherWordSize)
{
    Case c = cases()[0];
    c.events = {{0, true, 2, {{0xA5, 0xFF}, {0x3C, 0xFF}}}, {2, false, 0, {{0x12, 0xFF}, {0x04, 0x0F}, {0x56, 0xFF}}}};
    const auto rec = recordOf(c);
    SPI_ClauseStruct same(rec.get());
    same.transferProtocol(false);
    const SPI_TrigObj* e0 = same.event(0);
    EXPECT_EQ(e0->wordSize, 8);
    EXPECT_EQ(e0->packedWords(), 2);
    EXPECT_EQ(e0->valueWords[0], 0xA5u);
    EXPECT_EQ(e0->valueWords[1], 0x3Cu);
    EXPECT_EQ(e0->fixedOffset, 2);
    EXPECT_EQ(e0->eventFlags, quint8(Flag::FixedOffset));
    const SPI_TrigObj* e1 = same.event(1);
    EXPECT_EQ(e1->eventFlags, quint8(2 | Flag::Dual));
    EXPECT_EQ(e1->maskWords[1], 0x0Fu);
    EXPECT_EQ(e1->valueWords[1], 0x04u);
    EXPECT_EQ(e1->valueWords[2], 0x56u);
    EXPECT_EQ(e1->fixedOffset, 0);

    // The same 16 bits of event 0 regrouped at word size 4: four words
    // (the count of two words stays what the record holds).
    TRIG_RECORD other = *rec;
    other.bytes()[Rec::WordSize] = 4;
    SPI_ClauseStruct regrouped(&other);
    regrouped.transferProtocol(false);
    const SPI_TrigObj* r0 = regrouped.event(0);
    EXPECT_EQ(r0->wordSize, 4);
    EXPECT_EQ(r0->valueWords[0], 0x3u);
    EXPECT_EQ(r0->valueWords[1], 0xCu);
    // (31 + 1) / 4 - 2
    EXPECT_EQ(r0->fixedOffset, 6);
}

// A fixed offset is kept where its pattern end fits the slot's 12 bits: any
// stored end position reads back into an offset that saves to itself.
TEST(SpiTriggerBuffer, FixedOffsetsReadBackAsTheyAreSaved)
{
    struct Case {
        int wordSize, words;
        quint16 end;           // as stored
        int offset;            // as read
    } cases[] = {{8, 2, 0x0FFF, 510}, {8, 2, 5, 0}, {8, 2, 0x0FFE, 509}, {7, 3, 0x0FFF, 582}, {32, 8, 100, 0},
                 {1, 1, 0x0FFF, 4095}, {3, 1, 0x0FFF, 1364}};
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.wordSize) + "x" + std::to_string(c.words) + " end " + std::to_string(c.end));
        alignas(8) TRIG_RECORD rec;
        SetDefaultRecord(rec);
        rec.bytes()[Rec::WordSize] = quint8(c.wordSize);
        rec.bytes()[Rec::WordCount + 3] = quint8(c.words);
        quint8 *slot = rec.bytes() + Rec::Slots + 3 * Rec::SlotSize;
        slot[0] = 0x08;   // fixed offset
        for (int bit = 0; bit < c.words * c.wordSize; ++bit)
            slot[19 + bit / 8] |= quint8(1u << (bit % 8));   // every pattern bit compared
        rec.bytes()[Rec::EnabledBits] |= 0x08;
        rec.u32Flags |= kTrigFlagValid;
        trigWriteU16(rec, Rec::Slots + 3 * Rec::SlotSize + 1, c.end);
        SPI_ClauseStruct first(&rec);
        first.transferProtocol(false);
        EXPECT_EQ(first.event(3)->fixedOffset, c.offset);
        first.transferProtocol(true);
        SPI_ClauseStruct second(&first.record());
        second.transferProtocol(false);
        EXPECT_EQ(second.event(3)->fixedOffset, c.offset);
        second.transferProtocol(true);
        EXPECT_EQ(std::memcmp(first.record().bytes(), second.record().bytes(), sizeof(TRIG_RECORD)), 0);
        EXPECT_LE(trigReadU16(first.record(), Rec::Slots + 3 * Rec::SlotSize + 1) & 0x0FFF,
                  (c.offset + c.words) * c.wordSize - 1);
    }
}

TEST(SpiTriggerBuffer, SaveKeepsTheBitsItDoesNotOwn)
{
    alignas(8) TRIG_RECORD rec;
    SetDefaultRecord(rec);
    rec.bytes()[Rec::Param0] = 0x1F;
    rec.bytes()[Rec::Param1] = 0xA0;
    rec.bytes()[Rec::WordSize] = 0xC8;
    rec.bytes()[Rec::Slots] = 0x47;
    trigWriteU16(rec, Rec::Slots + 1, 0x5000);
    SPI_ClauseStruct clause(&rec);
    clause.transferProtocol(false);
    clause.optionBits = Option::FallingEdge | (9 << Option::DelayShift);
    clause.frameGuardNs = 0x7FFFF;   // cut to 18 bits
    clause.event(0)->eventFlags = Flag::Dual;
    clause.event(0)->maskWords[0] = 0xFF;
    clause.transferProtocol(true);
    const quint8* r = clause.record().bytes();
    EXPECT_EQ(r[Rec::Param0], 0x5F);
    EXPECT_EQ(r[Rec::Param1], 0xA9);
    EXPECT_EQ(trigReadU16(clause.record(), Rec::Guard), 0xFFFF);
    EXPECT_EQ(r[Rec::GuardHigh], 0x03);
    EXPECT_EQ(r[Rec::WordSize], 0xC8);
    EXPECT_EQ(r[Rec::Param6], kPresetMarker);   // never written by a save
    EXPECT_EQ(r[Rec::Slots], 0x57);
    EXPECT_EQ(trigReadU16(clause.record(), Rec::Slots + 1), 0x5000);
}

TEST(SpiTriggerBuffer, FamilyRegistersItsWorkMode)
{
    const LaTrigFamily* f = laTrigFamily(LaTrigSPI);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->workMode, 101u);
    EXPECT_EQ(f->bufferLength, 396);
    EXPECT_EQ(f->portMapping, -2);
    ASSERT_NE(clauseFamilyLayout(LaTrigSPI), nullptr);
    EXPECT_EQ(clauseFamilyLayout(LaTrigSPI)->bufferLength, 396);
}
