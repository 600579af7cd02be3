// The SMBus and PMBus trigger bytes: event slots and per-event record bytes of
// the editors' choices, checked against the expected bytes and against an
// independent packer (smbus_packer.py, written from the byte tables alone);
// the PEC and Group Command bits through a save and a reopen; the PMBus
// enabled bits beside the timing rate; the bytes a save keeps; the editor
// lists; the silent builders and the families' registration.

#include "la/trigger/protocols/PackerRun.h"
#include "la/trigger/ClauseEditorModel.h"
#include "la/trigger/TrigFamily.h"
#include "la/trigger/protocols/pmbus/PMBusClause.h"
#include "la/trigger/protocols/smbus/SMBusClause.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <memory>

using namespace I2CFamily;

namespace {

using trigtest::hex;

std::unique_ptr<TRIG_RECORD> zeroRecord()
{
    auto rec = std::make_unique<TRIG_RECORD>();
    std::memset(static_cast<void*>(rec.get()), 0, sizeof(TRIG_RECORD));
    rec->u64SampleRate = 50000000;
    return rec;
}

// Saves the clause into rec as its dialog's OK does (the program rebuilt from
// the objects, the record copied back and the timing rate synchronised).
template <class Clause>
void saveLikeTheDialog(Clause& clause, TRIG_RECORD* rec)
{
    ClauseEditorModel model(&clause, rec, kEvents);
    model.setTransferUi([&](bool) {
        model.transferStates(true);
        clause.setFormatWord(kTrigFormatClause);
        clause.transferProtocol(true);
        clause.copyRecord(rec);
        trigSetTimingRate(*rec, rec->u64SampleRate);
        return true;
    });
    model.rebuildProgramFromObjects();
}

QStringList packer(const QJsonArray& cases) { return trigtest::runPacker("smbus/smbus_packer.py", cases); }

const char* X8 = "XXXXXXXX";
const char* X7 = "XXXXXXX";

struct EventCase {
    const char* name;
    bool pmbus;
    const char* addr;
    int rw;
    int addrAck;
    const char* cmd;   // typed command (SMBus), null: picked from a list
    int cmdPos;
    int cmdAck;
    const char* ext;   // PMBus: Extended checked with this text; null: unchecked
    int extAck;
    const char* data[4];
    int dataAck[4];
    bool fixed;
    int offset;
    const char* slot;      // the 18 bytes expected
    int flag;              // +128 + i (SMBus) or +126 + i (PMBus)
    int cmdIndex;          // SMBus +136 + 2 i
};

const EventCase kCases[] = {
    {"SBS BatteryStatus (16h)", false, X7, 0, 0, nullptr, 0x17, 0, nullptr, 0, {X8, X8, X8, X8}, {}, false, 0,
     "0200160000ff000000000000000000000000", 0, 22},
    {"SMBus command text X5h", false, X7, 0, 0, "XXXX0101", 0, 0, nullptr, 0, {X8, X8, X8, X8}, {}, false, 0,
     "02000500000f000000000000000000000000", 1, 0},
    {"address 50h Read", false, "1010000", 1, 0, "XXXXXXXX", 0, 0, nullptr, 0, {X8, X8, X8, X8}, {}, false, 0,
     "02a10000ff00000000000000000000000000", 1, 0},
    {"address 50h, R/W not compared", false, "1010000", 0, 0, "XXXXXXXX", 0, 0, nullptr, 0, {X8, X8, X8, X8}, {},
     false, 0, "02a00000fe00000000000000000000000000", 1, 0},
    {"fixed offset 4, one data byte 5Ah", false, X7, 0, 0, "XXXXXXXX", 0, 0, nullptr, 0,
     {"01011010", X8, X8, X8}, {}, true, 4, "8200000000000000050000005a000000ff00", 1, 0},
    {"data XXh XXh 5Ah XXh", false, X7, 0, 0, "XXXXXXXX", 0, 0, nullptr, 0, {X8, X8, "01011010", X8}, {}, false, 0,
     "0200000000000000030000005a000000ff00", 1, 0},
    {"NACK expected on data byte 2", false, X7, 0, 0, "XXXXXXXX", 0, 0, nullptr, 0, {X8, X8, X8, X8}, {0, 2, 0, 0},
     false, 0, "020000000000000002000000000000000011", 1, 0},
    {"address ACK, command NACK, four data bytes", false, "0001011", 2, 1, nullptr, 0x0A, 2, nullptr, 0,
     {"00010000", "00100000", "00110000", "01000000"}, {1, 0, 0, 2}, false, 0,
     "02160900ffff00320410203040ffffffff91", 0, 9},
    {"PMBus PMBUS_COMMAND_EXT (FFh) with extended 12h", true, "1011000", 2, 0, nullptr, 256, 0, "00010010", 0,
     {X8, X8, X8, X8}, {}, false, 0, "03b0ff12ffffff0000000000000000000000", 1, 0},
    {"PMBus extended checked with XXh and ---", true, X7, 0, 0, nullptr, 0x8C, 0, X8, 0, {X8, X8, X8, X8}, {},
     false, 0, "02008b0000ff000000000000000000000000", 1, 0},
    {"PMBus extended command ACK and NACK bits", true, X7, 0, 1, nullptr, 0, 1, "1111XXXX", 2, {X8, X8, X8, X8}, {},
     false, 0, "030000f00000f07400000000000000000000", 1, 0},
};

void applyCase(const EventCase& c, SMBus_TrigObj* obj)
{
    SMBusEventChoice ch;
    ch.addrBits = c.addr;
    ch.rw = c.rw;
    ch.addrAck = c.addrAck;
    ch.cmdAsValue = c.cmd != nullptr;
    ch.cmdBits = c.cmd;
    ch.cmdListPos = c.cmdPos;
    ch.cmdAck = c.cmdAck;
    for (int j = 0; j < 4; ++j) {
        ch.dataBits[j] = c.data[j];
        ch.dataAck[j] = c.dataAck[j];
    }
    ch.fixedOffset = c.fixed;
    ch.offset = c.offset;
    applySMBusChoice(obj, ch);
}

void applyCase(const EventCase& c, PMBus_TrigObj* obj)
{
    PMBusEventChoice ch;
    ch.addrBits = c.addr;
    ch.rw = c.rw;
    ch.addrAck = c.addrAck;
    ch.cmdListPos = c.cmdPos;
    ch.cmdAck = c.cmdAck;
    ch.extended = c.ext != nullptr;
    ch.extBits = c.ext;
    ch.extAck = c.extAck;
    for (int j = 0; j < 4; ++j) {
        ch.dataBits[j] = c.data[j];
        ch.dataAck[j] = c.dataAck[j];
    }
    ch.fixedOffset = c.fixed;
    ch.offset = c.offset;
    applyPMBusChoice(obj, ch);
}

QJsonObject caseJson(const EventCase& c)
{
    QJsonObject o;
    o[QStringLiteral("addr")] = QString::fromLatin1(c.addr);
    o[QStringLiteral("rw")] = c.rw;
    o[QStringLiteral("addrAck")] = c.addrAck;
    o[QStringLiteral("cmd")] = c.cmd ? QJsonValue(QString::fromLatin1(c.cmd)) : QJsonValue();
    o[QStringLiteral("cmdPos")] = c.cmdPos;
    o[QStringLiteral("cmdAck")] = c.cmdAck;
    o[QStringLiteral("ext")] = c.ext ? QJsonValue(QString::fromLatin1(c.ext)) : QJsonValue();
    o[QStringLiteral("extAck")] = c.extAck;
    QJsonArray data, acks;
    for (int j = 0; j < 4; ++j) {
        data.append(QString::fromLatin1(c.data[j]));
        acks.append(c.dataAck[j]);
    }
    o[QStringLiteral("data")] = data;
    o[QStringLiteral("dataAck")] = acks;
    o[QStringLiteral("fixed")] = c.fixed;
    o[QStringLiteral("offset")] = c.offset;
    o[QStringLiteral("pmbus")] = c.pmbus;
    return o;
}

} // namespace

TEST(SMBusTriggerBuffer, EventSlotsMatchTheTableAndThePacker)
{
    QJsonArray cases;
    for (const EventCase& c : kCases)
        cases.append(caseJson(c));
    const QStringList packed = packer(cases);
    ASSERT_EQ(packed.size(), int(std::size(kCases)));
    int k = 0;
    for (const EventCase& c : kCases) {
        SCOPED_TRACE(c.name);
        const QString expectedRecord = QStringLiteral("%1,%2,%3").arg(c.offset * c.fixed).arg(c.flag).arg(c.cmdIndex);
        EXPECT_EQ(packed[k].section(QLatin1Char(' '), 0, 0).toLatin1(), QByteArray(c.slot)) << "packer";
        EXPECT_EQ(packed[k].section(QLatin1Char(' '), 1, 1), expectedRecord) << "packer";
        // Events 0 and 5: the slot and the per-event bytes move with the index.
        for (int i : {0, 5}) {
            auto rec = zeroRecord();
            const quint8* slot = rec->bytes() + Rec::Slots + Rec::SlotSize * i;
            if (c.pmbus) {
                PMBus_ClauseStruct clause(rec.get());
                applyCase(c, clause.event(i));
                saveLikeTheDialog(clause, rec.get());
                EXPECT_EQ(hex(slot, 18), QByteArray(c.slot)) << "event " << i;
                EXPECT_EQ(rec->bytes()[PMBusTrigRec::Offset + i], c.offset * c.fixed);
                EXPECT_EQ(rec->bytes()[PMBusTrigRec::Extended + i], c.flag);
                EXPECT_EQ(rec->bytes()[PMBusTrigRec::EnabledBits], 1 << i);
                // Reopened, the editor's values come back.
                PMBus_ClauseStruct again(rec.get());
                again.transferProtocol(false);
                const PMBusEventChoice back = pmbusChoiceOf(again.event(i));
                EXPECT_EQ(back.cmdListPos, c.cmdPos > 0 ? c.cmdPos : 0);
                EXPECT_EQ(back.extended, c.ext != nullptr);
                EXPECT_EQ(back.addrBits, QByteArray(c.addr));
                EXPECT_EQ(back.rw, c.rw);
                EXPECT_TRUE(again.event(i)->isConfigured());
            } else {
                SMBus_ClauseStruct clause(rec.get());
                applyCase(c, clause.event(i));
                saveLikeTheDialog(clause, rec.get());
                EXPECT_EQ(hex(slot, 18), QByteArray(c.slot)) << "event " << i;
                EXPECT_EQ(rec->bytes()[SMBusTrigRec::Offset + i], c.offset * c.fixed);
                EXPECT_EQ(rec->bytes()[SMBusTrigRec::CmdAsValue + i], c.flag);
                EXPECT_EQ(trigReadU16(*rec, SMBusTrigRec::CmdIndex + 2 * i), c.cmdIndex);
                EXPECT_EQ(rec->bytes()[SMBusTrigRec::EnabledBits], 1 << i);
                SMBus_ClauseStruct again(rec.get());
                again.transferProtocol(false);
                const SMBusEventChoice back = smbusChoiceOf(again.event(i));
                EXPECT_EQ(back.cmdAsValue, c.cmd != nullptr);
                if (c.cmd)
                    EXPECT_EQ(back.cmdBits, QByteArray(c.cmd));
                else
                    EXPECT_EQ(back.cmdListPos, c.cmdPos);
                EXPECT_EQ(back.addrBits, QByteArray(c.addr));
                for (int j = 0; j < 4; ++j) {
                    EXPECT_EQ(back.dataBits[j], QByteArray(c.data[j])) << "data " << j;
                    EXPECT_EQ(back.dataAck[j], c.dataAck[j]) << "data ACK " << j;
                }
                EXPECT_EQ(back.fixedOffset, c.fixed);
                EXPECT_TRUE(again.event(i)->isConfigured());
            }
        }
        ++k;
    }
}

TEST(SMBusTriggerBuffer, CheckPecAndGroupCommandReachTheBufferAndSurviveAReopen)
{
    struct Case {
        bool pmbus;
        bool pec;
        bool group;
        quint8 kept;       // bits 0..4 of +345 before the save
        quint8 expected;   // buffer byte 117
    };
    const Case cases[] = {
        {false, true, false, 0x00, 0x80}, {false, false, false, 0x7F, 0x1F}, {false, true, false, 0x15, 0x95},
        {true, true, true, 0x00, 0xC0},   {true, true, false, 0x03, 0x83},   {true, false, false, 0x60, 0x00},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.pmbus ? "PMBus" : "SMBus") << " pec " << c.pec << " group " << c.group
                                        << " kept " << int(c.kept));
        auto rec = zeroRecord();
        rec->bytes()[Rec::ViolationFlags] = c.kept;
        rec->bytes()[Rec::Simple] = 0xC1;   // bits 0 and 7 kept, 6 cleared
        QList<int> used;
        for (int round = 0; round < 2; ++round) {
            std::unique_ptr<quint8[]> buf;
            if (c.pmbus) {
                PMBus_ClauseStruct clause(rec.get());
                clause.transferProtocol(false);
                if (round == 0) {
                    clause.fCheckPec = c.pec;
                    clause.fGroupCommand = c.group;
                } else {
                    EXPECT_EQ(bool(clause.fGroupCommand), c.group) << "Group Command read back";
                    EXPECT_EQ(bool(clause.fCheckPec), c.pec);
                }
                saveLikeTheDialog(clause, rec.get());
            } else {
                SMBus_ClauseStruct clause(rec.get());
                clause.transferProtocol(false);
                if (round == 0)
                    clause.fCheckPec = c.pec;
                else
                    EXPECT_EQ(bool(clause.fCheckPec), c.pec);
                saveLikeTheDialog(clause, rec.get());
            }
            buf.reset(BuildFwBuffer(*rec, false, &used));
            EXPECT_EQ(buf[117], c.expected) << "round " << round;
            EXPECT_EQ(buf[116], 0x81) << "simple byte: bits 0 and 7 kept, 6 cleared";
            EXPECT_EQ(rec->u16Format, kTrigFormatClause);
        }
    }
}

TEST(SMBusTriggerBuffer, PMBusEnabledBitsSurviveTheTimingRateSync)
{
    auto rec = zeroRecord();
    rec->u64SampleRate = 100000000;
    {
        PMBus_ClauseStruct clause(rec.get());
        clause.transferProtocol(false);
        clause.event(3)->setConfigured(true);
        saveLikeTheDialog(clause, rec.get());
    }
    EXPECT_EQ(rec->bytes()[PMBusTrigRec::EnabledBits], 0x08);
    EXPECT_EQ(rec->bytes()[SMBusTrigRec::EnabledBits], 0x00) << "+231 is SMBus's, untouched";
    // Reopen and save again: the event stays enabled.
    {
        PMBus_ClauseStruct clause(rec.get());
        clause.transferProtocol(false);
        EXPECT_TRUE(clause.event(3)->isConfigured());
        EXPECT_FALSE(clause.event(2)->isConfigured());
        saveLikeTheDialog(clause, rec.get());
    }
    EXPECT_EQ(rec->bytes()[PMBusTrigRec::EnabledBits], 0x08);
    EXPECT_EQ(trigTimingRate(*rec), 100000000ull) << "the rate itself follows the sample rate";

    // The rate and the bits are read apart; setting one keeps the other.
    struct Case {
        quint64 rate;
        quint8 bits;
    } cases[] = {{200000000, 0xFF}, {0, 0x81}, {0x00FFFFFFFFFFFFFFull, 0x00}, {~0ull, 0x5A}};
    for (const Case &c : cases) {
        rec->bytes()[PMBusTrigRec::EnabledBits] = c.bits;
        trigSetTimingRate(*rec, c.rate);
        EXPECT_EQ(rec->bytes()[PMBusTrigRec::EnabledBits], c.bits) << c.rate;
        EXPECT_EQ(trigTimingRate(*rec), qMin(c.rate, 0x00FFFFFFFFFFFFFFull)) << c.rate;
    }
}

// Slot byte 8 carries the compared data bytes plus the data offset in 8 bits:
// read back, a record saved with an offset near 255 gives the same bytes
// when it is saved again.
TEST(SMBusTriggerBuffer, DataOffsetsNearTheTopReadBackAsSaved)
{
    struct Case {
        quint8 offset;
        quint8 masks[4];
    } cases[] = {{255, {0xFF, 0x40, 0, 0}}, {254, {0xFF, 0xFF, 0x0F, 0}}, {253, {0x01, 0, 0, 0}}, {0, {0xFF, 0x40, 0, 0}}};
    for (const Case &c : cases) {
        for (bool pmbus : {false, true}) {
            SCOPED_TRACE(std::to_string(c.offset) + (pmbus ? " PMBus" : " SMBus"));
            auto rec = zeroRecord();
            quint8 *r = rec->bytes();
            quint8 *slot = r + Rec::Slots + 4 * Rec::SlotSize;
            std::memcpy(slot + 13, c.masks, 4);
            slot[9] = 0x12;
            r[(pmbus ? PMBusTrigRec::Offset : SMBusTrigRec::Offset) + 4] = c.offset;
            auto saveOnce = [&](const TRIG_RECORD &from) {
                auto out = std::make_unique<TRIG_RECORD>(from);
                if (pmbus) {
                    PMBus_ClauseStruct clause(&from);
                    clause.transferProtocol(false);
                    clause.transferProtocol(true);
                    *out = clause.record();
                } else {
                    SMBus_ClauseStruct clause(&from);
                    clause.transferProtocol(false);
                    clause.transferProtocol(true);
                    *out = clause.record();
                }
                return out;
            };
            const auto first = saveOnce(*rec);
            const auto second = saveOnce(*first);
            EXPECT_EQ(hex(second->bytes(), sizeof(TRIG_RECORD)), hex(first->bytes(), sizeof(TRIG_RECORD)));
        }
    }
}

TEST(SMBusTriggerBuffer, SaveWritesTheProtocolBytesAndKeepsTheRest)
{
    auto rec = zeroRecord();
    for (int o = Rec::Params; o < Rec::StretchWord; ++o)
        rec->bytes()[o] = quint8(0xA0 + o - Rec::Params);
    for (int o = Rec::Byte346; o < Rec::Slots; ++o)
        rec->bytes()[o] = quint8(o);
    trigWriteU32(*rec, Rec::StretchWord, 0x12345607);
    SMBus_ClauseStruct clause(rec.get());
    clause.transferProtocol(false);
    clause.ucMainProtocol = 2;
    clause.ucSubProtocol = 1;
    clause.fProtocolPort = 1;
    clause.fClkStretchEnable = 1;
    clause.fClkStretching = 1;
    clause.fTimeoutCheck = 1;
    clause.iTimeoutNs = 1000;
    clause.fStartOfFrame = clause.fNack = 1;
    saveLikeTheDialog(clause, rec.get());
    const quint8* b = rec->bytes();
    EXPECT_EQ(b[SMBusTrigRec::MainProtocol], 2);
    EXPECT_EQ(b[SMBusTrigRec::SubProtocol], 1);
    EXPECT_EQ(b[Rec::PortFlag], 1);
    EXPECT_EQ(b[I2CFamilyRec::ClkStretchEnable], 1);
    EXPECT_EQ(trigReadU32(*rec, I2CFamilyRec::TimeoutNs), 1000u);
    // 1000 ns at 50 MHz: 50 periods; stretching, timeout and their copies; bits 0..2 kept.
    EXPECT_EQ(trigReadU32(*rec, Rec::StretchWord), (50u << 8) | 0xF0 | 0x07);
    EXPECT_EQ(b[Rec::Simple], Simple::Start | Simple::Nack);
    for (int o = Rec::Params; o < Rec::StretchWord; ++o)
        EXPECT_EQ(b[o], 0xA0 + o - Rec::Params) << o;
    for (int o = Rec::Byte346; o < Rec::Slots; ++o)
        EXPECT_EQ(b[o], quint8(o)) << o;
    EXPECT_TRUE(rec->u32Flags & kTrigFlagValid);

    // Clock stretching off: the enable byte 0, bits 3..7 of the word cleared, the count kept.
    SMBus_ClauseStruct off(rec.get());
    off.transferProtocol(false);
    off.fClkStretchEnable = off.fClkStretching = off.fTimeoutCheck = off.fViolationCheck = 0;
    saveLikeTheDialog(off, rec.get());
    EXPECT_EQ(b[I2CFamilyRec::ClkStretchEnable], 0);
    EXPECT_EQ(trigReadU32(*rec, Rec::StretchWord), (50u << 8) | 0x07);
}

TEST(SMBusTriggerBuffer, EditorListsNameEachCodeAtItsPosition)
{
    const QStringList& sbs = SMBusTrigLists::sbsCommands();
    ASSERT_EQ(sbs.size(), 65);
    EXPECT_EQ(sbs[0], QStringLiteral("XXh"));
    EXPECT_EQ(sbs[1], QStringLiteral("ManufacturerAcess (00h)"));
    EXPECT_EQ(sbs[0x16 + 1], QStringLiteral("BatteryStatus (16h)"));
    EXPECT_EQ(sbs[0x1D + 1], QStringLiteral("Reserved Cmd (1Dh)"));
    EXPECT_EQ(sbs[0x22 + 1], QStringLiteral("DeviceChemistry (22h)"));
    EXPECT_EQ(sbs[0x2F + 1], QStringLiteral("OptionalMfgFunction5 (2Fh)"));
    EXPECT_EQ(sbs[0x3B + 1], QStringLiteral("Reserved Cmd (3Bh)"));
    EXPECT_EQ(sbs[0x3F + 1], QStringLiteral("OptionalMfgFunction1 (3Fh)"));

    struct Row {
        int type;
        int code;
        const char* text;
    };
    const Row rows[] = {
        {0, 0x00, "Number of Serial PD Bytes Written/SPD Device Size (00h)"},
        {0, 0x03, "Key Byte/Module Type (03h)"},
        {0, 0x7E, "CRC for Base Configuration Section, LSB (7Eh)"},
        {0, 0x7F, "CRC for Base Configuration Section MSB (7Fh)"},
        {0, 0x80, "Raw Card Extension, Module Nominal Height (80h)"},
        {0, 0xFE, "Reserved/CRC for SPD Block 1, LSB (FEh)"},
        {0, 0xFF, "Reserved/CRC for SPD Block 1, MSB (FFh)"},
        {1, 0x00, "SPD Device Size/CRC Coverage (00h)"},
        {1, 0x02, "Key Byte/DRAM Device Type (02h)"},
        {1, 0x7E, "SPD Cyclical Redundancy Code (7Eh)"},
        {1, 0x80, "Module Part Number (80h)"},
        {1, 0xFF, "Open for Customer Use (FFh)"},
        {2, 0x00, "Number of SPD Bytes written (00h)"},
        {3, 0x01, "Total num. of Bytes in SPD device (01h)"},
        {4, 0x02, "Fundamental Memory Type (02h)"},
        {2, 0x7F, "Manufacturer's Specific Data (7Fh)"},
        {4, 0x80, "Open for customer use (80h)"},
        {3, 0xFF, "Open for customer use (FFh)"},
        {9, 0x01, "SPD Revision (01h)"},   // an unknown type reads as DDR4
        // Each type's own rows, byte by byte.
        {0, 0x14, "CAS Latencies Supported, First Byte (14h)"},
        {0, 0x3C, "Connector to SDRAM Bit Mapping, DQ0-3 (3Ch)"},
        {0, 0x44, "Connector to SDRAM Bit Mapping, CB0-3 (44h)"},
        {0, 0x83, "Address Mapping from Edge Connector to DRAM (83h)"},
        {0, 0x10, "Reserved (10h)"},
        {1, 0x0D, "Reserved (0Dh)"},
        {1, 0x0F, "CAS Latencies Supported, MSB (0Fh)"},
        {1, 0x3C, "Module Nominal Height (3Ch)"},
        {1, 0x79, "Module Manufacturing Date, Week (79h)"},
        {1, 0x91, "Module Part Number (91h)"},
        {2, 0x05, "Module Attributes - Number of Ranks, Package and Height (05h)"},
        {2, 0x07, "Reserved (07h)"},
        {2, 0x2E, "PLL Relock Time (2Eh)"},
        {3, 0x05, "Number of DIMM Banks (05h)"},
        {3, 0x2F, "DDR SDRAM DIMM Height (2Fh)"},
        {4, 0x05, "Number of Module Banks (05h)"},
        {4, 0x2F, "Superset Information (2Fh)"},
        {2, 0x3F, "Checksum for Bytes 0-62 (3Fh)"},
        {4, 0x5E, "Module Manufacturing Date, Week (5Eh)"},
    };
    for (const Row& r : rows) {
        const QStringList& l = SMBusTrigLists::spdBytes(r.type);
        ASSERT_EQ(l.size(), 257) << r.type;
        EXPECT_EQ(l[r.code + 1], QString::fromLatin1(r.text)) << r.type;
    }

    const QStringList& pm = PMBusTrigLists::commands();
    ASSERT_EQ(pm.size(), 257);
    EXPECT_EQ(pm[1], QStringLiteral("PAGE (00h)"));
    EXPECT_EQ(pm[140], QStringLiteral("READ_VOUT (8Bh)"));
    EXPECT_EQ(pm[0x1A + 1], QStringLiteral("QUERT (1Ah)"));
    EXPECT_EQ(pm[0x67 + 1], QStringLiteral("Reserved (Used In Rev. 1.0) (67h)"));
    EXPECT_EQ(pm[0xB7 + 1], QStringLiteral("USER_DATA_07 (B7h)"));
    EXPECT_EQ(pm[0xC4 + 1], QStringLiteral("MFR_SPECIFIC_C4 (C4h)"));
    EXPECT_EQ(pm[0xFE + 1], QStringLiteral("MFR_SPECIFIC_COMMAND_EXT (FEh)"));
    EXPECT_EQ(pm[256], QStringLiteral("PMBUS_COMMAND_EXT (FFh)"));
}

TEST(SMBusTriggerBuffer, SilentBuildsAndFamilies)
{
    struct Family {
        qint32 type;
        quint32 mode;
        const char* prefix;
    };
    for (const Family& f : {Family{LaTrigSMBus, 118, "SMBus "}, Family{LaTrigPMBus, 119, "PMBus "}}) {
        SCOPED_TRACE(f.prefix);
        const LaTrigFamily* fam = laTrigFamily(f.type);
        ASSERT_NE(fam, nullptr);
        EXPECT_EQ(fam->workMode, f.mode);
        EXPECT_STREQ(fam->titlePrefix, f.prefix);
        EXPECT_EQ(fam->bufferLength, 279);
        EXPECT_EQ(fam->firstMappedChannel, 14);
        ASSERT_NE(fam->buildBuffer, nullptr);

        // A record without settings: LA channels 0 and 1, state 1 waits for event 0.
        auto rec = zeroRecord();
        rec->i32TrigType = f.type;
        FwTrigBuffer buf;
        QList<int> used;
        ASSERT_TRUE(fam->buildBuffer(*rec, &buf, &used));
        ASSERT_EQ(buf.size(), 279);
        EXPECT_EQ(hex(buf.data(), 4), QByteArray("01000200"));
        EXPECT_EQ(used, (QList<int>{0, 1}));
        EXPECT_EQ(buf.data()[116], 0) << "no simple trigger";

        // On the port, with the settings of a conversion default.
        ConversionDefaultRecord(*rec, {3, 4}, true);
        rec->i32TrigType = f.type;
        rec->u32Flags |= kTrigFlagValid;
        ASSERT_TRUE(fam->buildBuffer(*rec, &buf, &used));
        EXPECT_EQ(hex(buf.data(), 4), QByteArray("00400080"));
        EXPECT_EQ(used, (QList<int>{14, 15}));
        EXPECT_EQ(buf.data()[116], Simple::Start);
        EXPECT_TRUE(laTrigUsesProtocolPort(*rec));
    }
}
