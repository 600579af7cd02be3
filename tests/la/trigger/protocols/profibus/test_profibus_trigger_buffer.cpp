// The PROFIBUS trigger bytes: the bit times from the sample rate (refused,
// never cut, when they outgrow their 15 bits; computed again for another
// sample rate), the simple conditions and line options, telegram event
// slots, the default and conversion records and the 371-byte buffer, whose
// packing is checked against the family's layout row; the registration.

#include "la/trigger/TrigFamily.h"
#include "la/trigger/protocols/profibus/ProfibusClause.h"

#include <QtEndian>

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

using namespace ProfibusTrig;

namespace {

// Checks how a PROFIBUS trigger record is filled and packed into its 371-byte firmware buffer,
// without any dialog. Records start from SetDefaultRecord or SetConversionRecord, are changed
// through ProfiBus_ClauseStruct and its events or by direct byte writes, and are then packed by
// BuildFwBuffer. The bit times tie the parts together: they follow from sample rate and data rate,
// and a pair that does not fit makes the build fail. In the buffer the channel mask comes first,
// the bit times start at offset 109, the two parameter bytes at 113 and the event slots at 115.
QByteArray hex(const quint8* p, int n) { return QByteArray(reinterpret_cast<const char*>(p), n).toHex(' '); }

std::unique_ptr<TRIG_RECORD> defaultRecord(bool port, quint64 rate = 200000000)
{
    auto rec = std::make_unique<TRIG_RECORD>();
    std::memset(static_cast<void*>(rec.get()), 0, sizeof(TRIG_RECORD));
    // The sample rate goes in before the defaults, and the trigger type after them so that it
    // holds whatever the defaults write.
    rec->u64SampleRate = rate;
    SetDefaultRecord(*rec, port);
    rec->i32TrigType = LaTrigPROFIBUS;
    return rec;
}

} // namespace

// Runs the same checks for channel 0 and for the protocol port, which differ in the mask and in
// the used channel: 1 << 0 = 0x0001 against 1 << 14 = 0x4000.
TEST(ProfiBusTriggerBuffer, DefaultRecordBuildsTheDefaultBuffer)
{
    for (bool port : {false, true}) {
        SCOPED_TRACE(port);
        auto rec = defaultRecord(port);
        EXPECT_EQ(trigReadU32(*rec, 0), kTrigRecordHeaderWord);
        // The default leaves the data rate at 0, yet the buffer below carries the bit times of
        // 9600 bit/s.
        EXPECT_EQ(trigReadU32(*rec, Rec::DataRate), 0u);
        EXPECT_EQ(rec->bytes()[Rec::PortPreset], port ? 1 : 0);
        FwTrigBuffer buf;
        QList<int> used;
        ASSERT_TRUE(BuildFwBuffer(*rec, &buf, &used));
        ASSERT_EQ(buf.size(), 371);
        EXPECT_EQ(qFromLittleEndian<quint16>(buf.data()), port ? 0x4000 : 0x0001);
        EXPECT_EQ(used, QList<int>{port ? 14 : 0});
        // Little-endian words: 61 51 is 0x5161 = 20833 samples for a bit and b1 28 is 0x28B1 =
        // 10417 for half a bit, both for 9600 bit/s at 200 MHz. The last two bytes are the
        // parameters, 0x40 being the start-of-frame condition.
        EXPECT_EQ(hex(buf.data() + 109, 6), QByteArray("61 51 b1 28 40 00"));
        // Eight event slots of 32 bytes, all unused.
        EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(buf.data() + 115), 256), QByteArray(256, '\0'));
        EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(buf.data() + 2), 18), QByteArray(18, '\0'));
        // The packing agrees with the family's layout row.
        const ClauseFamilyLayout* layout = clauseFamilyLayout(LaTrigPROFIBUS);
        ASSERT_NE(layout, nullptr);
        EXPECT_EQ(layout->bufferLength, kBufferLength);
        // Packs the same record a second time from the layout table. The comparison starts at byte
        // 20, so it covers the settings and slots but not the channel mask.
        FwTrigBuffer other(kBufferLength);
        packClauseFamily(*rec, *layout, other.data());
        EXPECT_EQ(hex(other.data() + 20, 351), hex(buf.data() + 20, 351));
    }
}

// Bit and half bit are each rounded from the rates, so half is not simply bit / 2: 200 MHz / 9600
// = 20833.3 gives 20833, and half of the unrounded value, 10416.7, gives 10417. The limit is
// 32767, the most that 15 bits hold. A data rate of 0 gives zeros and counts as fitting.
TEST(ProfiBusTriggerBuffer, BitTimesFromTheSampleRate)
{
    struct Case {
        quint64 rate;
        quint32 dataRate;
        quint64 bit, half;
        bool fits;
    };
    const Case cases[] = {
        {200000000, 9600, 20833, 10417, true},   {200000000, 19200, 10417, 5208, true},
        {200000000, 45450, 4400, 2200, true},    {200000000, 12000000, 17, 8, true},
        {200000000, 0, 0, 0, true},              {1000000000, 9600, 104167, 52083, false},
        {1000000000, 30519, 32766, 16383, true}, {1000000000, 30518, 32768, 16384, false},
    };
    for (const Case& c : cases) {
        const BitTimes t = BitTimesFor(c.rate, c.dataRate);
        EXPECT_EQ(t.bit, c.bit) << c.dataRate;
        EXPECT_EQ(t.half, c.half) << c.dataRate;
        EXPECT_EQ(t.fits, c.fits) << c.dataRate;
        EXPECT_EQ(BitRateProblem(c.rate, c.dataRate).isEmpty(), c.fits);
    }
    // 1 GHz / 30519 = 32766.5 rounds to 32766 and fits, while 1 GHz / 30518 = 32767.6 rounds to
    // 32768, one too many.
    EXPECT_EQ(SlowestFittingRate(1000000000), 30519u);
    EXPECT_EQ(SlowestFittingRate(200000000), 6104u);
    // Computed, not stepped to, at any sample rate a record may hold.
    for (quint64 rate : {quint64(65535), quint64(65536), quint64(123456789012345ull), quint64(1) << 46,
                         quint64(65535ull) << 30}) {
        // The result must fit and the next lower rate must not, which together make it the
        // slowest. Rate 1 is left out of the second check because r - 1 would be 0, which counts
        // as fitting.
        const quint32 r = SlowestFittingRate(rate);
        ASSERT_GT(r, 0u) << rate;
        EXPECT_TRUE(BitTimesFor(rate, r).fits) << rate;
        if (r > 1)
            EXPECT_FALSE(BitTimesFor(rate, r - 1).fits) << rate;
    }
    // This sample rate would need a data rate near 5.6e14, far beyond 32 bits. The answer 0 then
    // means that there is none.
    EXPECT_EQ(SlowestFittingRate(~0ull), 0u);
    EXPECT_TRUE(BitRateProblem(~0ull, 9600).endsWith("no data rate fits"));
    // A sample rate above 2^63 is no negative number of samples.
    EXPECT_FALSE(BitTimesFor(0x8000000000000000ull, 9600).fits);
}

// Takes one record through three sample rates: 200 MHz fits, 1 GHz is refused and 50 MHz fits
// again.
TEST(ProfiBusTriggerBuffer, BitTimeThatDoesNotFitIsRefusedAndNeverCut)
{
    auto rec = defaultRecord(false);
    trigWriteU32(*rec, Rec::DataRate, 9600);
    rec->u32Flags |= kTrigFlagValid;
    // Bit 15 of both fields is not the bit time's.
    rec->bytes()[Rec::BitTime + 1] |= 0x80;
    rec->bytes()[Rec::HalfBit + 1] |= 0x80;
    ASSERT_TRUE(RescaleToSampleRate(*rec));
    EXPECT_EQ(trigReadU16(*rec, Rec::BitTime), 0x8000 | 20833);
    EXPECT_EQ(trigReadU16(*rec, Rec::HalfBit), 0x8000 | 10417);

    rec->u64SampleRate = 1000000000;
    // A refused rescale must leave the whole record as it was, not just the bit times.
    const QByteArray before = hex(rec->bytes(), sizeof(TRIG_RECORD));
    QString error;
    EXPECT_FALSE(RescaleToSampleRate(*rec, &error));
    EXPECT_EQ(hex(rec->bytes(), sizeof(TRIG_RECORD)), before);
    // The message names the slowest rate that would work, so the user knows what to choose.
    EXPECT_TRUE(error.contains(QLatin1String("30519"))) << error.toStdString();
    FwTrigBuffer buf;
    // Cleared so that the next check sees the text written by BuildFwBuffer and not the one left
    // by RescaleToSampleRate.
    error.clear();
    EXPECT_FALSE(BuildFwBuffer(*rec, &buf, nullptr, &error));
    EXPECT_TRUE(buf.isEmpty());
    EXPECT_TRUE(error.contains(QLatin1String("9600 bit/s"))) << error.toStdString();

    // A new sample rate gives new bit times at the next build.
    rec->u64SampleRate = 50000000;
    // No rescale is called here: the build works the times out itself. 50 MHz / 9600 = 5208.3
    // gives 5208, with 2604 for the half, and bit 15 of both fields is still kept.
    ASSERT_TRUE(BuildFwBuffer(*rec, &buf, nullptr));
    EXPECT_EQ(qFromLittleEndian<quint16>(buf.data() + 109), 0x8000 | 5208);
    EXPECT_EQ(qFromLittleEndian<quint16>(buf.data() + 111), 0x8000 | 2604);

    // A channel the mask cannot carry.
    trigWriteU32(*rec, Rec::Channel, 16);
    // The mask has 16 bits, for channels 0 to 15, so channel 16 is refused and not shifted out of
    // the word.
    EXPECT_FALSE(BuildFwBuffer(*rec, &buf, nullptr, &error));
    EXPECT_TRUE(error.contains(QLatin1String("channel 16")));
}

// The simple conditions are split over two bytes: start, end and the reserved one go to the top
// three bits of byte 337, the five error conditions to the low five bits of byte 338. The line
// options take the top three bits of 338, so 0x71 is 0x01 and 0x10 for the errors plus 0x20 and
// 0x40 for parity error and odd parity.
TEST(ProfiBusTriggerBuffer, ConditionsAndLineOptionsInTheParameterBytes)
{
    struct Case {
        quint8 simple, line;
        quint8 byte337, byte338;
    };
    // Byte 337 keeps its bits 0-4 (0x15 here).
    const Case cases[] = {
        {0x00, 0x00, 0x15, 0x00},
        {Simple::StartOfFrame, 0, 0x55, 0x00},
        {Simple::EndOfFrame | Simple::Reserved, 0, 0xB5, 0x00},
        {Simple::DaSaError | Simple::ChksumError, Line::ParityError | Line::OddParity, 0x15, 0x71},
        {Simple::LeError | Simple::EdError | Simple::SdError, Line::StartHigh, 0x15, 0x8E},
    };
    for (const Case& c : cases) {
        auto rec = defaultRecord(false);
        rec->bytes()[Rec::Param4] = 0x15;
        ProfiBus_ClauseStruct clause(rec.get());
        clause.simpleTrigBits = c.simple;
        clause.lineOptionBits = c.line;
        clause.dataRate = 93750;
        clause.usePort = true;
        // true moves the members into the record and false reads them back. The results are read
        // through clause.record(), the record the clause works on.
        clause.transferProtocol(true);
        TRIG_RECORD& r = clause.record();
        EXPECT_EQ(r.bytes()[Rec::Param4], c.byte337) << int(c.simple);
        EXPECT_EQ(r.bytes()[Rec::Param5], c.byte338) << int(c.simple);
        EXPECT_EQ(trigReadU32(r, Rec::DataRate), 93750u);
        EXPECT_EQ(r.bytes()[Rec::PortUsed], 1);
        EXPECT_EQ(trigReadU16(r, Rec::BitTime), 2133);   // 200 MHz / 93750 = 2133.3
        EXPECT_TRUE(r.u32Flags & kTrigFlagValid);
        // And back.
        ProfiBus_ClauseStruct again(&r);
        // The second clause starts from the written record alone, so a bit stored in the wrong
        // place cannot come back right.
        again.transferProtocol(false);
        EXPECT_EQ(again.simpleTrigBits, c.simple);
        EXPECT_EQ(again.lineOptionBits, c.line);
        EXPECT_EQ(again.dataRate, 93750u);
        EXPECT_TRUE(again.usePort);
        EXPECT_TRUE(again.isProgramPresent());
    }
}

// Fills one event with a header and data and one with neither, writes both into the record, then
// reads the first back and builds the buffer.
TEST(ProfiBusTriggerBuffer, TelegramEventSlots)
{
    auto rec = defaultRecord(false);
    ProfiBus_ClauseStruct clause(rec.get());
    // SD2 with DA 02h, SA 01h, DSAP 3Ch compared, FC and SSAP don't care.
    ProfiBus_TrigObj* sd2 = clause.event(2);
    sd2->frameKind = 1;
    sd2->sdCode = 0x68;
    sd2->sdMask = 0xFF;
    sd2->headerCount = 5;
    // The lowest byte is the first header field: 02 is DA, 01 SA, 00 FC, 3C DSAP. The fifth, SSAP,
    // is the zero byte above. The masks use the same order, with 00 for a field that does not
    // count.
    sd2->headerValues = 0x3C000102ull;
    sd2->headerMasks = 0xFF00FFFFull;
    sd2->dataCount = 2;
    sd2->dataOffset = 3;
    sd2->offsetFixed = true;
    sd2->dataValues[0] = 0xA5;
    sd2->dataMasks[0] = 0xFF;
    sd2->dataValues[1] = 0x01;
    sd2->dataMasks[1] = 0x0F;
    sd2->setConfigured(true);
    // SC.
    ProfiBus_TrigObj* sc = clause.event(5);
    sc->frameKind = 4;
    sc->sdCode = 0xE5;
    sc->setConfigured(true);
    TRIG_RECORD& r = clause.record();
    r.bytes()[Rec::Slots + 2 * 32 + 3] = 0xA8;   // bits 3-7 of byte 3 are kept
    // transfer() writes the event to its own slot, so slot 2 begins 2 * 32 bytes into the slot
    // area.
    sd2->transfer(true, &r);
    sc->transfer(true, &r);
    const quint8* s = r.bytes() + Rec::Slots + 2 * 32;
    EXPECT_EQ(s[1], 0x68);
    EXPECT_EQ(s[2], 0xFF);
    // The header count 5 sits in bits 0-2, and A8 | 05 = AD shows that the upper bits were left
    // alone.
    EXPECT_EQ(s[3], 0xAD);
    EXPECT_EQ(hex(s + 4, 5), QByteArray("02 01 00 3c 00"));
    EXPECT_EQ(hex(s + 9, 5), QByteArray("ff ff 00 ff 00"));
    EXPECT_EQ(s[14], 3);
    // The low bits hold the data count, 2, and bit 7 says that the offset is fixed.
    EXPECT_EQ(s[15], 0x82);
    EXPECT_EQ(hex(s + 16, 2), QByteArray("a5 01"));
    EXPECT_EQ(hex(s + 24, 2), QByteArray("ff 0f"));
    EXPECT_EQ(r.bytes()[Rec::FrameKinds + 2], 1);
    const quint8* c = r.bytes() + Rec::Slots + 5 * 32;
    EXPECT_EQ(c[1], 0xE5);
    EXPECT_EQ(c[3] & 7, 0);
    EXPECT_EQ(c[15] & 0x0F, 0);
    EXPECT_EQ(r.bytes()[Rec::FrameKinds + 5], 4);
    // One enable bit for each slot: bit 2 is 0x04 and bit 5 is 0x20, together 0x24.
    EXPECT_EQ(r.bytes()[Rec::EnabledBits] & 0x24, 0x24);

    // Read back into fresh events.
    ProfiBus_ClauseStruct other(&r);
    ProfiBus_TrigObj* back = other.event(2);
    back->transfer(false, &r);
    EXPECT_EQ(back->frameKind, 1);
    EXPECT_EQ(back->headerCount, 5);
    EXPECT_EQ(back->headerValues, 0x3C000102ull);
    EXPECT_EQ(back->headerMasks, 0xFF00FFFFull);
    EXPECT_EQ(back->dataOffset, 3);
    EXPECT_EQ(back->dataCount, 2);
    EXPECT_TRUE(back->offsetFixed);
    EXPECT_TRUE(back->isConfigured());

    // The slots go to the buffer unchanged.
    r.u32Flags |= kTrigFlagValid;
    trigWriteU32(r, Rec::DataRate, 500000);
    FwTrigBuffer buf;
    ASSERT_TRUE(BuildFwBuffer(r, &buf, nullptr));
    // Record offset 339 maps to buffer offset 115 for all eight slots, with no change on the way.
    EXPECT_EQ(hex(buf.data() + 115, 256), hex(r.bytes() + 339, 256));
    EXPECT_EQ(hex(buf.data() + 109, 4), QByteArray("90 01 c8 00"));   // 400, 200
}

// Starts from analyzer settings in place of user input. The function fills in the sample rate as
// well, 200 MHz, and the bit times follow from it: 200 MHz / 45450 = 4400.4.
TEST(ProfiBusTriggerBuffer, ConversionRecordFromTheAnalyzerSettings)
{
    auto rec = std::make_unique<TRIG_RECORD>();
    quint8 settings[136] = {};
    settings[8] = 1;      // the capture used the RS-485 port
    settings[132] = 1;    // start bit high
    SetConversionRecord(*rec, 5, 45450, settings, sizeof(settings));
    EXPECT_EQ(rec->u64SampleRate, 200000000u);
    EXPECT_EQ(rec->u64TimingRate, 200000000u);
    EXPECT_EQ(trigReadU32(*rec, Rec::Channel), 5u);
    EXPECT_EQ(trigReadU32(*rec, Rec::DataRate), 45450u);
    EXPECT_EQ(trigReadU16(*rec, Rec::BitTime), 4400);
    EXPECT_EQ(trigReadU16(*rec, Rec::HalfBit), 2200);
    EXPECT_EQ(rec->bytes()[Rec::Param4], 0x40);
    EXPECT_EQ(rec->bytes()[Rec::Param5], 0x80);
    EXPECT_EQ(rec->bytes()[Rec::PortPreset], 1);
    // The port seen in the settings becomes a preset for the dialog, not a choice. Until the port
    // is chosen, the record stays on channel 5.
    EXPECT_EQ(rec->bytes()[Rec::PortUsed], 0);
    EXPECT_FALSE(UsesProtocolPort(*rec));
}

// The family entry is looked up by trigger type. Its buffer length and port channel have to agree
// with what the builder returns and with the bit it sets in the mask.
TEST(ProfiBusTriggerBuffer, FamilyRegistersItsWorkModeAndPort)
{
    const LaTrigFamily* f = laTrigFamily(LaTrigPROFIBUS);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->workMode, 112u);
    EXPECT_EQ(f->bufferLength, 371);
    EXPECT_EQ(f->portChannels, QList<int>{14});
    EXPECT_EQ(f->portSignalNames, QStringList{QStringLiteral("TX")});
    EXPECT_EQ(f->firstMappedChannel, 14);
    auto rec = defaultRecord(true);
    EXPECT_TRUE(laTrigUsesProtocolPort(*rec));
    FwTrigBuffer buf;
    QList<int> used;
    QString error;
    ASSERT_TRUE(buildClauseFwBuffer(*rec, &buf, &used, &error)) << error.toStdString();
    EXPECT_EQ(buf.size(), 371);
}
