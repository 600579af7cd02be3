// The I2C-family trigger bytes: event slots, channel header and parameter
// bytes of the I2C and HID over I2C triggers, each case checked against the
// expected bytes and against an independent packer (i2c_family_packer.py,
// written from the byte tables alone); the kept and cleared record bits
// through a save; the timeout refresh and the timing-limit conversions at
// every rate; the silent builder of a record without settings.

#include "la/trigger/protocols/PackerRun.h"
#include "la/trigger/ClauseEditorModel.h"
#include "la/trigger/TrigFamily.h"
#include "la/trigger/protocols/hid_i2c/HIDoverI2CClause.h"
#include "la/trigger/protocols/i2c/I2CClause.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QtEndian>

#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <memory>

using namespace I2CFamily;

namespace {

using trigtest::hex;

// The packer's answers, one line per case.
QStringList packer(const QJsonArray& cases) { return trigtest::runPacker("i2c/i2c_family_packer.py", cases); }

// An event as the editors describe it.
struct EventCase {
    const char* name;
    bool hid;
    int mode;
    const char* addr;   // bit string, most significant first
    int rw;             // 0 ---, 1 Read, 2 Write
    int ack;            // 0 ---, 1 ACK, 2 NACK
    const char* data[4];
    int dataAck[4];
    bool fixed;
    int offset;
    bool dataEqu;
    int pattern;        // HID: the pattern index
    const char* slot;   // the expected 18 bytes
};

const char* X8 = "XXXXXXXX";

const EventCase kEventCases[] = {
    {"7-bit 50h Read ACK", false, Addr7Bit, "1010000", RwRead, 1, {X8, X8, X8, X8}, {}, false, 0, true, 0,
     "01a10000ff00001000000000000000000000"},
    {"7-bit 50h, R/W not compared", false, Addr7Bit, "1010000", RwAny, 0, {X8, X8, X8, X8}, {}, false, 0, true, 0,
     "01a00000fe00000000000000000000000000"},
    {"10-bit 2A5h Write", false, Addr10Bit, "1010100101", RwWrite, 0, {X8, X8, X8, X8}, {}, false, 0, true, 0,
     "02f4a500ffff000000000000000000000000"},
    {"8-bit A5h as entered", false, Addr8Bit, "10100101", RwRead, 0, {X8, X8, X8, X8}, {}, false, 0, true, 0,
     "01a50000ff00000000000000000000000000"},
    {"data 12h XXh 34h XXh", false, Addr7Bit, "XXXXXXX", RwAny, 0, {"00010010", X8, "00110100", X8}, {}, false, 0,
     true, 0, "0100000000000000030012003400ff00ff00"},
    {"one data byte 5Ah", false, Addr7Bit, "XXXXXXX", RwAny, 0, {"01011010", X8, X8, X8}, {}, false, 0, true, 0,
     "0100000000000000010000005a000000ff00"},
    {"NACK expected on data byte 2", false, Addr7Bit, "XXXXXXX", RwAny, 0, {X8, X8, X8, X8}, {0, 2, 0, 0}, false, 0,
     true, 0, "010000000000000002000000000000000011"},
    {"data must differ, fixed offset 3", false, Addr7Bit, "1010000", RwWrite, 1, {"11111111", X8, X8, X8},
     {1, 0, 0, 0}, true, 3, false, 0, "89a00000ff00001004000000ff000000ff10"},
    {"HID defaults", true, Addr7Bit, "XXXXXXX", RwAny, 0, {}, {}, false, 0, true, 0,
     "010000000000000000000000000000000000"},
    {"HID 7-bit 50h Read NACK", true, Addr7Bit, "1010000", RwRead, 2, {}, {}, false, 0, true, 0,
     "01a10000ff00001100000000000000000000"},
    {"HID 10-bit 3FFh Write", true, Addr10Bit, "1111111111", RwWrite, 0, {}, {}, false, 0, true, 0,
     "02f6ff00ffff000000000000000000000000"},
    {"HID wHIDDescLength:HID Desc(001Eh)", true, Addr7Bit, "XXXXXXX", RwRead, 0, {}, {}, false, 0, true, 1,
     "81010000010000000200001e000000ffff00"},
    {"HID REPORT_ID (85h)", true, Addr7Bit, "XXXXXXX", RwRead, 0, {}, {}, false, 0, true, 53,
     "01010000010000000100000085000000ff00"},
};

} // namespace

// The slots each case stores, against the table and against the packer.
TEST(I2CFamilyBuffer, EventSlotsMatchTheTableAndThePacker)
{
    QJsonArray cases;
    QList<QByteArray> got;
    for (const EventCase& c : kEventCases) {
        alignas(8) TRIG_RECORD rec;
        trigRecordClearToDefault(rec);
        rec.u64SampleRate = 100000000;
        const SlotAddress a = EncodeAddress(c.mode, c.addr, c.rw);
        QJsonObject j{{"kind", "slot"},   {"family", c.hid ? "hid" : "i2c"}, {"mode", c.mode},
                      {"addr", c.addr},   {"rw", c.rw},                       {"ack", c.ack},
                      {"fixed", c.fixed}, {"offset", c.offset},               {"dataEqu", c.dataEqu}};
        QJsonArray data, dataAck;
        if (c.hid) {
            HIDoverI2C_ClauseStruct clause(&rec);
            clause.transferProtocol(false);
            HIDoverI2C_TrigObj* e = clause.event(0);
            e->ucAddrMode = quint8(c.mode);
            e->ucAddrKind = quint8(AddressKind(c.mode));
            std::memcpy(e->aucAddrValue, a.value, 3);
            std::memcpy(e->aucAddrMask, a.mask, 3);
            e->fAddrNack = c.ack == 2;
            e->fAddrAckCare = c.ack != 0;
            e->applyPattern(c.pattern);
            clause.setFormatWord(kTrigFormatClause);
            clause.transferProtocol(true);
            clause.copyRecord(&rec);
            EXPECT_EQ(rec.bytes()[HidTrigRec::DescriptorIndex], c.pattern) << c.name;
            EXPECT_EQ(rec.bytes()[HidTrigRec::AddrMode], c.mode) << c.name;
            const HidDataPattern& p = HidDataPatternTable(c.pattern);
            for (int k = 0; k < 4; ++k) {
                QString bits;
                for (int b = 7; b >= 0; --b)
                    bits += ((p.mask >> (8 * k + b)) & 1) ? QChar(((p.value >> (8 * k + b)) & 1) ? '1' : '0')
                                                          : QChar('X');
                data << bits;
            }
            j["fixed"] = p.fixedOffset;
        } else {
            I2C_ClauseStruct clause(&rec);
            clause.transferProtocol(false);
            I2C_TrigObj* e = clause.event(0);
            e->ucAddrMode = quint8(c.mode);
            e->ucAddrKind = quint8(AddressKind(c.mode));
            std::memcpy(e->aucAddrValue, a.value, 3);
            std::memcpy(e->aucAddrMask, a.mask, 3);
            e->fAddrNack = c.ack == 2;
            e->fAddrAckCare = c.ack != 0;
            e->fDataEqu = c.dataEqu;
            for (int k = 0; k < 4; ++k) {
                EncodeByte(c.data[k], &e->aucDataValue[k], &e->aucDataMask[k]);
                if (c.dataAck[k] == 2)
                    e->ucDataNackBits |= quint8(1 << (3 - k));
                if (c.dataAck[k] != 0)
                    e->ucDataAckCareBits |= quint8(1 << (3 - k));
                data << QLatin1String(c.data[k]);
                dataAck << c.dataAck[k];
            }
            e->fFixedOffset = c.fixed;
            e->ucOffset = quint8(c.offset);
            clause.setFormatWord(kTrigFormatClause);
            clause.transferProtocol(true);
            clause.copyRecord(&rec);
            j["dataAck"] = dataAck;
        }
        j["data"] = data;
        cases << j;
        got << hex(rec.bytes() + Rec::Slots, Rec::SlotSize);
        EXPECT_EQ(got.last(), QByteArray(c.slot)) << c.name;
    }
    const QStringList packed = packer(cases);
    ASSERT_EQ(packed.size(), int(std::size(kEventCases)));
    for (int i = 0; i < packed.size(); ++i)
        EXPECT_EQ(got[i], packed[i].toLatin1()) << kEventCases[i].name;
}

TEST(I2CFamilyBuffer, PatternTableNamesItsEntries)
{
    EXPECT_EQ(HidDataPatternTable(0).text, QStringLiteral("XXh"));
    EXPECT_EQ(HidDataPatternTable(1).text, QStringLiteral("wHIDDescLength:HID Desc(001Eh)"));
    EXPECT_EQ(HidDataPatternTable(2).text, QStringLiteral("--- Report Descriptor ---"));
    EXPECT_EQ(HidDataPatternTable(3).text, QStringLiteral("USAGE_PAGE (05h)"));
    EXPECT_EQ(HidDataPatternTable(53).text, QStringLiteral("REPORT_ID (85h)"));
    EXPECT_EQ(HidDataPatternTable(53).value, 0x85u);
    EXPECT_EQ(HidDataPatternTable(59).text, QStringLiteral("DELIMITER (A9h)"));
}

// The channel header of a record: LA channels, the port, channels the masks cannot name.
TEST(I2CFamilyBuffer, ChannelHeaderOfTheRecord)
{
    struct Case {
        const char* name;
        bool port;
        qint64 scl, sda;
        const char* bytes;
        QList<int> used;
        bool packerToo;
    } cases[] = {
        {"protocol port", true, 3, 9, "00400080", {14, 15}, true},
        {"SCL 3, SDA 9", false, 3, 9, "08000002", {3, 9}, true},
        {"SCL 15, SDA 0", false, 15, 0, "00800100", {15, 0}, true},
        // A stored channel the 16-bit masks cannot name falls back to 0 (SCL) or 1 (SDA).
        {"channels 20 and -1 from a file", false, 20, -1, "01000200", {0, 1}, false},
    };
    QJsonArray packed;
    for (const Case& c : cases) {
        if (c.packerToo)
            packed << QJsonObject{{"kind", "header"}, {"port", c.port}, {"scl", int(c.scl)}, {"sda", int(c.sda)}};
    }
    const QStringList py = packer(packed);
    int p = 0;
    for (const Case& c : cases) {
        alignas(8) TRIG_RECORD rec;
        DefaultRecord(rec, c.port);
        trigWriteU32(rec, Rec::SclChannel, quint32(c.scl));
        trigWriteU32(rec, Rec::SdaChannel, quint32(c.sda));
        QList<int> used;
        std::unique_ptr<quint8[]> buf(BuildFwBuffer(rec, UsesProtocolPort(rec), &used));
        EXPECT_EQ(hex(buf.get(), 4), QByteArray(c.bytes)) << c.name;
        EXPECT_EQ(used, c.used) << c.name;
        for (int i = 4; i < 20; ++i)
            EXPECT_EQ(buf[i], 0) << c.name;
        if (c.packerToo && p < py.size()) {
            QStringList parts = py[p++].split(QLatin1Char(' '));
            EXPECT_EQ(hex(buf.get(), 4), parts.value(0).toLatin1()) << c.name;
            EXPECT_EQ(parts.value(1), QStringLiteral("%1,%2").arg(c.used[0]).arg(c.used[1])) << c.name;
        }
    }
}

// The parameter bytes (buffer 109..134) of I2C settings saved at a rate.
TEST(I2CFamilyBuffer, ParameterBytesOfSavedSettings)
{
    struct Case {
        const char* name;
        quint64 rate;
        bool stretching, timeoutCheck, violation;
        qint32 timeoutNs;
        bool start, repeatStart, stop, ack, nack, timingViolation;
        int limitsNs[8];   // tSU;STA, tHD;STA, tSU;DAT, tHD;DAT, tSU;STO, tBUF, tLOW, tHIGH
    } cases[] = {
        {"start of frame only", 100000000, false, false, false, 0, true, false, false, false, false, false, {}},
        {"timeout 1000 ns at 100 MHz", 100000000, true, true, false, 1000, false, false, false, false, false, false, {}},
        {"violation check", 50000000, false, false, true, 0, false, true, true, true, true, false, {}},
        {"tLOW 1303 ns at 200 MHz", 200000000, false, false, false, 0, false, false, false, false, false, true,
         {0, 0, 0, 0, 0, 0, 1303, 0}},
        {"tLOW 1303 ns at 100 MHz", 100000000, false, false, false, 0, false, false, false, false, false, true,
         {0, 0, 0, 0, 0, 0, 1303, 0}},
        {"eight limits at 50 MHz", 50000000, false, false, false, 0, true, false, false, false, false, true,
         {800, 800, 50, 25, 800, 2500, 800, 300}},
        {"limits at 250 MHz stay in 5-ns units", 250000000, false, false, false, 0, false, false, false, false, false,
         true, {800, 0, 0, 0, 0, 2500, 0, 0}},
    };
    QJsonArray packed;
    QList<QByteArray> got;
    for (const Case& c : cases) {
        alignas(8) TRIG_RECORD rec;
        DefaultRecord(rec, false);
        rec.u64SampleRate = c.rate;
        I2C_ClauseStruct clause(&rec);
        clause.transferProtocol(false);
        clause.fClkStretching = c.stretching;
        clause.fTimeoutCheck = c.timeoutCheck;
        clause.fViolationCheck = c.violation;
        clause.iTimeoutNs = c.timeoutNs;
        clause.fStartOfFrame = c.start;
        clause.fRepeatStart = c.repeatStart;
        clause.fStopOfFrame = c.stop;
        clause.fAck = c.ack;
        clause.fNack = c.nack;
        clause.fTimingViolation = c.timingViolation;
        QJsonArray limits;
        for (int k = 0; k < 8; ++k) {
            clause.usTimingLimit[k] = quint16(c.limitsNs[k] / 5);
            limits << c.limitsNs[k];
        }
        clause.setFormatWord(kTrigFormatClause);
        clause.transferProtocol(true);
        clause.copyRecord(&rec);
        std::unique_ptr<quint8[]> buf(BuildFwBuffer(rec, false, nullptr));
        got << hex(buf.get() + kBufferParams, Rec::ParamLength);
        EXPECT_EQ(got.last(), hex(rec.bytes() + Rec::Params, Rec::ParamLength)) << c.name;
        packed << QJsonObject{{"kind", "params"},  {"rate", qint64(c.rate)},  {"stretching", c.stretching},
                              {"timeoutCheck", c.timeoutCheck}, {"violation", c.violation},
                              {"timeoutNs", c.timeoutNs},       {"start", c.start},
                              {"repeatStart", c.repeatStart},   {"stop", c.stop},
                              {"ack", c.ack},                   {"nack", c.nack},
                              {"timingViolation", c.timingViolation}, {"limitsNs", limits}};
    }
    // The cases the table fixes byte by byte.
    EXPECT_EQ(got[0], QByteArray(14, '0') + "20" + QByteArray(36, '0'));
    EXPECT_EQ(got[1].mid(6, 8), QByteArray("f0640000"));   // 0x000064F0: count 100, bits 4..7
    EXPECT_EQ(got[3].mid(6 + 2 * (359 - 340), 4), QByteArray("0401"));   // 260 periods at 200 MHz
    EXPECT_EQ(got[4].mid(6 + 2 * (359 - 340), 4), QByteArray("8200"));   // 130 at 100 MHz
    EXPECT_EQ(got[6].mid(6 + 2 * (347 - 340), 4), QByteArray("a000"));   // 160 units at 250 MHz
    const QStringList py = packer(packed);
    ASSERT_EQ(py.size(), got.size());
    for (int i = 0; i < py.size(); ++i)
        EXPECT_EQ(got[i], py[i].toLatin1()) << cases[i].name;
}

TEST(I2CFamilyBuffer, DefaultRecordsPackToStartOfFrameOnly)
{
    alignas(8) TRIG_RECORD a, b;
    a.u64SampleRate = 50000000;
    DefaultRecord(a, false);
    EXPECT_EQ(trigReadU32(a, 0), kTrigRecordHeaderWord);
    EXPECT_EQ(a.u64SampleRate, 50000000u);
    ConversionDefaultRecord(b, {4, 7}, true);
    EXPECT_EQ(b.u64TimingRate, 200000000u);
    EXPECT_EQ(trigReadU32(b, Rec::SclChannel), 4u);
    EXPECT_EQ(trigReadU32(b, Rec::SdaChannel), 7u);
    for (TRIG_RECORD* r : {&a, &b}) {
        std::unique_ptr<quint8[]> buf(BuildFwBuffer(*r, UsesProtocolPort(*r), nullptr));
        for (int i = 109; i <= 134; ++i)
            EXPECT_EQ(buf[i], i == 116 ? 0x20 : 0) << "byte " << i;
    }
}

// Saved at 100 MHz, the timeout's period count follows the rate of the next build.
TEST(I2CFamilyBuffer, TimeoutCountFollowsTheRateOfTheBuild)
{
    alignas(8) TRIG_RECORD rec;
    DefaultRecord(rec, false);
    rec.u64SampleRate = 100000000;
    rec.u32Flags |= kTrigFlagValid;
    {
        I2C_ClauseStruct clause(&rec);
        clause.transferProtocol(false);
        clause.fClkStretchEnable = clause.fClkStretching = clause.fTimeoutCheck = 1;
        clause.iTimeoutNs = 1000;
        clause.setFormatWord(kTrigFormatClause);
        clause.transferProtocol(true);
        clause.copyRecord(&rec);
    }
    EXPECT_EQ(trigReadU32(rec, Rec::StretchWord) >> 8, 100u);
    const quint32 low = trigReadU32(rec, Rec::StretchWord) & 0xFF;
    rec.u64SampleRate = 50000000;
    FwTrigBuffer buf;
    ASSERT_TRUE(buildI2CTrigFwBuffer(rec, &buf, nullptr));
    const quint32 word = qFromLittleEndian<quint32>(buf.data() + 109 + 3);
    EXPECT_EQ(word >> 8, 50u);
    EXPECT_EQ(word & 0xFF, low);
    EXPECT_TRUE(RefreshTimeoutCount(rec, 1000, 50000000));
    EXPECT_EQ(trigReadU32(rec, Rec::StretchWord) >> 8, 50u);
    EXPECT_FALSE(RefreshTimeoutCount(rec, 1000, 50000000)) << "already right";

    // With the timeout check off, the count stays whatever it was.
    trigWriteU32(rec, Rec::StretchWord, (77u << 8) | Stretch::Stretching | Stretch::Any);
    EXPECT_FALSE(RefreshTimeoutCount(rec, 1000, 100000000));
    {
        I2C_ClauseStruct clause(&rec);
        clause.transferProtocol(false);
        EXPECT_FALSE(clause.fTimeoutCheck);
        clause.setFormatWord(kTrigFormatClause);
        clause.transferProtocol(true);
        clause.copyRecord(&rec);
    }
    EXPECT_EQ(trigReadU32(rec, Rec::StretchWord) >> 8, 77u);
}

// Timing limits survive a save and a reopen at every rate.
TEST(I2CFamilyBuffer, TimingLimitsSurviveAReopenAtEveryRate)
{
    struct Case {
        quint64 rate;
        quint16 units;
        quint16 stored;
        quint16 reopened;
    } cases[] = {
        {100000000, 160, 80, 160},   // 800 ns at 100 MHz: 80 periods
        {100000000, 500, 250, 500},  // tBUF 2500 ns
        {200000000, 260, 260, 260},
        {30000000, 161, 26, 156},    // D = 6: truncated as the record can hold it
        {250000000, 160, 160, 160},  // above 200 MHz the record keeps the units
        {333000000, 57340, 57340, 57340},
    };
    for (const Case& c : cases) {
        alignas(8) TRIG_RECORD rec;
        DefaultRecord(rec, false);
        rec.u64SampleRate = c.rate;
        I2C_ClauseStruct clause(&rec);
        clause.transferProtocol(false);
        clause.fTimingViolation = 1;
        clause.usTimingLimit[I2CTiming::Buf] = c.units;
        clause.setFormatWord(kTrigFormatClause);
        clause.transferProtocol(true);
        clause.copyRecord(&rec);
        EXPECT_EQ(trigReadU16(rec, Rec::TimingLimits + 2 * I2CTiming::Buf), c.stored) << c.rate;
        I2C_ClauseStruct again(&rec);
        again.transferProtocol(false);
        EXPECT_EQ(again.usTimingLimit[I2CTiming::Buf], c.reopened) << c.rate;
        EXPECT_TRUE(again.fTimingViolation) << c.rate;
    }
}

// A save through the program editor (the record body cleared first) keeps the
// bytes the I2C and HID triggers do not write and clears those they clear.
TEST(I2CFamilyBuffer, SaveKeepsWhatTheTriggerDoesNotWrite)
{
    for (bool hid : {false, true}) {
        alignas(8) TRIG_RECORD rec;
        DefaultRecord(rec, false);
        rec.u64SampleRate = 100000000;
        rec.u32Flags |= kTrigFlagValid;
        quint8* r = rec.bytes();
        r[337] = 0xAA;
        r[338] = 0xBB;
        r[339] = 0xCC;
        trigWriteU32(rec, Rec::StretchWord, 0x1234505u);   // bits 0..2 = 5, count 0x12345, no check
        r[Rec::Simple] = 0xFF;
        r[Rec::ViolationFlags] = 0xFF;
        r[Rec::Byte346] = 0x5A;
        trigWriteU16(rec, 347, 40);
        quint8* slot = r + Rec::Slots + Rec::SlotSize * 3;
        slot[0] = 0xFF;
        slot[7] = 0xFF;
        std::unique_ptr<cClauseTrig_Virtual> clause;
        if (hid)
            clause.reset(new HIDoverI2C_ClauseStruct(&rec));
        else
            clause.reset(new I2C_ClauseStruct(&rec));
        clause->transferProtocol(false);
        ClauseEditorModel model(clause.get(), &rec, kEvents);
        model.setTransferUi([&](bool) {
            model.transferStates(true);
            clause->setFormatWord(kTrigFormatClause);
            clause->transferProtocol(true);
            clause->copyRecord(&rec);
            return true;
        });
        model.transferStates(false);
        model.rebuildProgramFromObjects();
        const char* who = hid ? "HID" : "I2C";
        EXPECT_EQ(rec.u16Format, kTrigFormatClause) << who;
        EXPECT_EQ(r[337], 0xAA) << who;
        EXPECT_EQ(r[339], 0xCC) << who;
        EXPECT_EQ(r[Rec::Simple] & 0x81, 0x81) << who << ": bits 0 and 7 kept";
        EXPECT_EQ(r[Rec::Simple] & 0x40, 0) << who << ": bit 6 cleared";
        EXPECT_EQ(r[Rec::Simple] & 0x3E, 0x3E) << who << ": the simple triggers as loaded";
        EXPECT_EQ(r[Rec::ViolationFlags], hid ? 0x1F : 0x3F) << who;
        EXPECT_EQ(r[Rec::Byte346], 0x5A) << who;
        EXPECT_EQ(trigReadU32(rec, Rec::StretchWord) & 7, 5u) << who;
        EXPECT_EQ(trigReadU32(rec, Rec::StretchWord) >> 8, 0x12345u) << who;
        EXPECT_EQ(trigReadU16(rec, 347), 40) << who << ": the limit as it was";
        EXPECT_EQ(slot[0] & 0x60, 0) << who << ": slot bits 5 and 6 cleared";
        EXPECT_EQ(slot[0] & (hid ? 0x1C : 0x10), hid ? 0x1C : 0x10) << who;
        EXPECT_EQ(slot[7] & 0x88, 0x88) << who;
    }
}

TEST(I2CFamilyBuffer, SignalChannelsOfTheClause)
{
    alignas(8) TRIG_RECORD rec;
    DefaultRecord(rec, false);
    I2C_ClauseStruct clause(&rec);
    clause.setSignalChannel(0, 6);
    clause.setSignalChannel(1, 11);
    clause.setSignalChannel(2, 3);
    EXPECT_EQ(clause.signalChannel(0), 6);
    EXPECT_EQ(clause.signalChannel(1), 11);
    EXPECT_EQ(clause.signalChannel(2), -1);
    EXPECT_EQ(trigReadU32(clause.record(), 337), 0u) << "index 2 changes nothing";
    clause.setSignalChannel(0, 31);
    EXPECT_EQ(clause.signalChannel(0), 0) << "only channels the masks can name";
}

// Without settings of its own, a record gets the dialog's defaults and its
// default program: state 1 waits for event 0.
TEST(I2CFamilyBuffer, SilentBuildOfARecordWithoutSettings)
{
    for (bool hid : {false, true}) {
        alignas(8) TRIG_RECORD rec;
        std::memset(static_cast<void*>(&rec), 0, sizeof rec);
        rec.i32TrigType = hid ? LaTrigHIDoverI2C : LaTrigI2C;
        rec.u64SampleRate = 100000000;
        trigWriteU32(rec, Rec::SclChannel, 9);
        FwTrigBuffer buf;
        QList<int> used;
        ASSERT_TRUE(hid ? buildHidTrigFwBuffer(rec, &buf, &used) : buildI2CTrigFwBuffer(rec, &buf, &used));
        ASSERT_EQ(buf.size(), 279);
        EXPECT_EQ(hex(buf.data(), 4), QByteArray("01000200"));
        EXPECT_EQ(used, (QList<int>{0, 1}));
        EXPECT_EQ(buf.data()[20 + 3], 0x01) << "state 1 waits for event 0";
        EXPECT_EQ(buf.data()[20 + 20] & 0x0F, 1) << "start state 1";
    }
}

TEST(I2CFamilyBuffer, FamiliesRegisterTheirWorkModeAndPort)
{
    for (qint32 type : {qint32(LaTrigI2C), qint32(LaTrigHIDoverI2C)}) {
        const LaTrigFamily* f = laTrigFamily(type);
        ASSERT_NE(f, nullptr) << type;
        EXPECT_EQ(f->workMode, type == LaTrigI2C ? 100u : 121u);
        EXPECT_EQ(f->bufferLength, 279);
        EXPECT_EQ(f->portMapping, 0);
        EXPECT_EQ(f->firstMappedChannel, 14);
        EXPECT_EQ(f->portSignalNames, (QStringList{"SCL", "SDA"}));
        alignas(8) TRIG_RECORD rec;
        DefaultRecord(rec, true);
        rec.i32TrigType = type;
        EXPECT_TRUE(laTrigUsesProtocolPort(rec));
        rec.bytes()[Rec::PortFlag] = 0;
        EXPECT_FALSE(laTrigUsesProtocolPort(rec));
    }
    EXPECT_STREQ(laTrigFamily(LaTrigHIDoverI2C)->titlePrefix, "HIDoverI2C ");
}
