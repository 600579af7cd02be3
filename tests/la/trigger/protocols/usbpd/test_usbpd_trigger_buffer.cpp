// The USB PD trigger record and its 292-byte buffer: bit timing for sample
// and data rates, the default records, event slots, the data-match kind and
// the channel mask.

#include "la/trigger/FwTrigBuffer.h"
#include "la/trigger/TrigFamily.h"
#include "la/trigger/protocols/usbpd/UsbPdClause.h"

#include <QtEndian>

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

using namespace UsbPdTrig;

namespace {

// The record starts as zero bytes, so a field that a test does not set reads as 0. The trigger
// type is needed for the builder to treat it as USB PD.
std::unique_ptr<TRIG_RECORD> record(quint64 rate)
{
    auto r = std::make_unique<TRIG_RECORD>();
    std::memset(static_cast<void *>(r.get()), 0, sizeof(TRIG_RECORD));
    r->i32TrigType = LaTrigUSBPD;
    r->u64SampleRate = rate;
    return r;
}

// The result is a deep copy of n bytes, so it outlives the local buffer b. The checks are EXPECT
// because ASSERT cannot be used in a function that returns a value. The caller keeps from + n
// within kBufferLength.
QByteArray bufferBytes(const TRIG_RECORD &rec, int from, int n, QList<int> *used = nullptr)
{
    FwTrigBuffer b;
    EXPECT_TRUE(BuildFwBuffer(rec, &b, used));
    EXPECT_EQ(b.size(), kBufferLength);
    return QByteArray(reinterpret_cast<const char *>(b.data() + from), n);
}

TEST(UsbPdTriggerBuffer, BitTimingOfRates)
{
    // The first two words are little-endian sample counts for a half and a quarter of a bit,
    // rounded to nearest. At 200 MHz and 300 kbit/s a half bit is 333.3 samples, stored as 333
    // (4d01), and a quarter is 166.7, stored as 167 (a700). A data rate of 0 gives five zero
    // bytes.
    const struct {
        quint64 rate;
        quint32 kbps;
        const char *bytes;   // buffer 109..113
    } cases[] = {
        {200000000, 300, "4d01a7001d"}, {100000000, 300, "a7005300" "1e"}, {200000000, 1500, "4300210097"},
        {200000000, 0, "0000000000"},   {10000000, 300, "110008001f"},
    };
    for (const auto &c : cases) {
        auto rec = record(c.rate);
        USBPD_ClauseStruct clause(rec.get());
        clause.uiDataRate = c.kbps;
        clause.usTrigOption = OptStart;
        // With true the clause's fields go out towards the record; copyRecord must follow, because
        // the checks below read rec and not the clause.
        clause.transferProtocol(true);
        ASSERT_TRUE(clause.copyRecord(rec.get()));
        EXPECT_EQ(bufferBytes(*rec, 109, 5).toHex(), QByteArray(c.bytes)) << c.rate << " " << c.kbps;
        EXPECT_EQ(trigReadU32(*rec, Rec::DataRate), c.kbps);
        EXPECT_EQ(rec->bytes()[Rec::Flags1] & 0x40, 0x40);
    }
}

TEST(UsbPdTriggerBuffer, DefaultRecordsAndTheChannelMask)
{
    auto rec = record(200000000);
    SetDefaultRecord(*rec);
    EXPECT_EQ(rec->bytes()[Rec::Flags1], 0x42);
    EXPECT_EQ(rec->bytes()[Rec::Flags2], 0x40);
    EXPECT_EQ(rec->bytes()[Rec::Window], 14);
    EXPECT_EQ(qFromLittleEndian<quint16>(rec->bytes() + Rec::HalfBit), 333);
    EXPECT_EQ(qFromLittleEndian<quint16>(rec->bytes() + Rec::QuarterBit), 167);
    EXPECT_EQ(rec->u64SampleRate, 200000000u);
    // The second default replaces the first in the same record, so values left from it, such as
    // 0x42 in Flags1, must be gone.
    SetDefaultRecordForChannel(*rec, 15);
    EXPECT_EQ(rec->bytes()[Rec::Flags1], 0x40);
    EXPECT_EQ(rec->bytes()[Rec::Flags2], 0);
    EXPECT_EQ(rec->bytes()[Rec::Window], 29);
    EXPECT_EQ(rec->u64TimingRate, 10000000u);
    QList<int> used;
    // Channel 15 is bit 15 of the little-endian mask: 0x8000 is stored as 00 80, and the 18 bytes
    // after it stay zero.
    EXPECT_EQ(bufferBytes(*rec, 0, 20, &used).toHex(), QByteArray("0080") + QByteArray(36, '0'));
    EXPECT_EQ(used, QList<int>{15});
    // The mask has 16 bits, so channel 16 has no place in it: the build must return false and fill
    // the error text.
    trigWriteU32(*rec, Rec::Channel, 16);
    FwTrigBuffer b;
    QString error;
    EXPECT_FALSE(BuildFwBuffer(*rec, &b, nullptr, &error));
    EXPECT_FALSE(error.isEmpty());
    const LaTrigFamily *f = laTrigFamily(LaTrigUSBPD);
    ASSERT_TRUE(f);
    EXPECT_EQ(f->workMode, 124u);
    EXPECT_EQ(f->bufferLength, 292);
}

TEST(UsbPdTriggerBuffer, EventSlotsAndTheDataMatchKind)
{
    auto rec = record(200000000);
    USBPD_ClauseStruct clause(rec.get());
    clause.uiDataRate = 300;
    // Event 3 (the first with a data mask): a data object of a Source_Capabilities.
    USBPD_TrigObj *e = clause.event(3);
    e->sopKind = 6;   // "Hard Reset": the slot takes the table's value
    e->headerValue = 0x1161;
    e->headerMask = 0x1F1F;
    e->dataValue = 0x0001912C;
    e->dataMask = 0xFFFFFFFF;
    // The kind sits above bit 9 and the byte offset below it. Data object 2 starts at byte 2 * 4 =
    // 8.
    e->matchWord = quint16((4 << 9) | 8);
    e->dataObjIndex = 2;
    e->setConfigured(true);
    // Event 5: an extended message with bytes at fixed offset 257.
    USBPD_TrigObj *x = clause.event(5);
    x->headerValue = 0x8000;
    x->headerMask = 0x8000;
    x->dataValue = 0x12000500;
    x->dataMask = 0xFF000F00;
    x->matchWord = quint16((1 << 9) | 257);
    x->fixedPos = 1;
    x->fixedOffset = 257;
    x->setConfigured(true);
    clause.transferProtocol(true);
    ASSERT_TRUE(clause.copyRecord(rec.get()));
    const quint8 *r = rec->bytes();
    EXPECT_EQ(r[Rec::Flags1] & 0x83, 0x82);   // a data condition, data-object kind
    // Slots are 22 bytes from 116 on, so slot 3 starts at 182. The kind moves up to bit 12 here: 4
    // and offset 8 become 0x4008, stored as 08 40. Header words are little-endian, but the data
    // value and mask keep their high byte first.
    const QByteArray slot3 = bufferBytes(*rec, 116 + 22 * 3, 22);
    EXPECT_EQ(slot3.toHex(), QByteArray("0840" "3433" "ffff" "6111" "1f1f" "0000" "0000" "0001912c" "ffffffff"));
    const QByteArray slot5 = bufferBytes(*rec, 116 + 22 * 5, 22);
    EXPECT_EQ(slot5.left(2).toHex(), QByteArray("0111"));
    EXPECT_EQ(slot5.mid(14).toHex(), QByteArray("12000500ff000f00"));
    EXPECT_EQ(r[Rec::EnabledBits], (1 << 3) | (1 << 5));
    EXPECT_EQ(r[Rec::FixedPos + 5], 1);
    // Fixed offsets take two bytes per event, so event 5 is at + 10, while the fixed-position
    // flags take one.
    EXPECT_EQ(qFromLittleEndian<quint16>(r + Rec::FixedOffset + 10), 257);
    // Read back.
    USBPD_ClauseStruct again(rec.get());
    again.transferProtocol(false);
    EXPECT_EQ(again.uiDataRate, 300u);
    EXPECT_TRUE(again.usTrigOption & OptDataCondition);
    EXPECT_EQ(again.event(3)->dataValue, 0x0001912Cu);
    EXPECT_EQ(again.event(5)->matchWord, quint16((1 << 9) | 257));
    EXPECT_EQ(again.event(3)->sopKind, 6);
    // Only an extended first data slot makes the extended kind.
    USBPD_ClauseStruct ext(rec.get());
    ext.transferProtocol(false);
    // Without its data mask event 3 no longer counts as a data slot, which leaves event 5 with its
    // extended header as the first.
    ext.event(3)->dataMask = 0;
    ext.transferProtocol(true);
    ext.copyRecord(rec.get());
    EXPECT_EQ(rec->bytes()[Rec::Flags1] & 0x83, 0x80);
}

TEST(UsbPdTriggerBuffer, DataRateTextReadsBackAsEntered)
{
    for (quint32 k : {300u, 999u, 1000u, 1500u, 25000u})
        EXPECT_EQ(DataRateText(k).toDouble(), double(k)) << k;
}

} // namespace
