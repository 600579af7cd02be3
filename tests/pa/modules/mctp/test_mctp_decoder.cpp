// The MCTP packet decoder on SMBus/I2C and I3C scripts: the binding fields,
// the transport header, the PEC (checked against values computed with
// python3-crcmod's CRC-8/SMBUS), reassembly into message rows, the endpoints
// ENTDAA assigns, and the statistics of both tables.

#include "pa/modules/mctp/MctpModule.h"
#include "sim/pa/I2CWords.h"
#include "sim/pa/I3CWords.h"
#include "tests/pa/modules/mctp/MctpTestPage.h"

#include <gtest/gtest.h>

using namespace pa::modules::mctp;
using mctptest::Bus;
using mctptest::Page;
using F = MctpPacketField;
namespace M = MctpMessageCell;

namespace {

// The example PLDM packet to 20h: 40 0F 09 21 01 08 09 C8 01 02 03 04 and its PEC.
const std::vector<int> kGolden = {0x40, 0x0F, 0x09, 0x21, 0x01, 0x08, 0x09, 0xC8, 0x01, 0x02, 0x03, 0x04};

// The statistics item path of names from the root, "" when absent.
QString statPath(const PTC_STAT_LIST &t, int i = 0)
{
    QString out = QString::fromUtf8(t.at(i).name);
    int c = i + 1;
    if (t.at(i).childCount > 0)
        out += QStringLiteral(" -> ") + statPath(t, c);
    return out;
}

Page &i2cPage(Page &page)
{
    page.param()->SetEndpointBit(0x20, true);
    return page;
}

} // namespace

TEST(MctpDecoder, GoldenPldmPacketGivesPacketAndMessageRows)
{
    Page page;
    i2cPage(page);
    Bus bus;
    mctptest::smbusWrite(bus, kGolden);
    page.capture(bus);
    ASSERT_EQ(page.rows(), 1);
    EXPECT_EQ(page.text(0, F::Type), "PLDM");
    EXPECT_EQ(page.text(0, F::SAddr), "20(Wr)");
    EXPECT_EQ(page.text(0, F::CC), "0F");
    EXPECT_EQ(page.text(0, F::BC), "09");
    EXPECT_EQ(page.text(0, F::SSA), "10(MCTP)");
    EXPECT_EQ(page.text(0, F::HeaderVer), "1");
    EXPECT_EQ(page.text(0, F::DEID), "08");
    EXPECT_EQ(page.text(0, F::SEID), "09");
    EXPECT_EQ(page.text(0, F::SOM), "1");
    EXPECT_EQ(page.text(0, F::EOM), "1");
    EXPECT_EQ(page.text(0, F::Seq), "0");
    EXPECT_EQ(page.text(0, F::TO), "1");
    EXPECT_EQ(page.text(0, F::Tag), "0");
    EXPECT_EQ(page.text(0, F::IC), "0");
    EXPECT_EQ(page.text(0, F::MsgBody), "02 03 04 ");
    EXPECT_EQ(page.flags(0), 15);
    // The raw cell: the transfer record (13 values) and the endpoint flag.
    const QByteArray raw = page.raw(0);
    ASSERT_EQ(raw.size(), 11 + 2 * 13 + 13 + 1);
    EXPECT_EQ(quint8(raw[1]), 13);
    EXPECT_EQ(quint8(raw[8]), 2);
    EXPECT_EQ(quint8(raw[11 + 12]), 0xEF);   // the PEC (crcmod: CRC-8/SMBUS)
    EXPECT_EQ(raw.back(), char(1));

    ASSERT_EQ(page.messageRows(), 1);
    EXPECT_EQ(page.message(0, M::MsgType).toString(), "PLDM(01)");
    EXPECT_EQ(page.message(0, M::MsgBody).toString(), "02 03 04 ");
    EXPECT_EQ(page.message(0, M::Pec).toString(), "EFh");
    EXPECT_EQ(page.message(0, M::Raw).toByteArray().toHex(), "03040000000001020304");
    EXPECT_EQ(page.message(0, M::RxPec).toInt(), 0xEF);
    EXPECT_EQ(page.message(0, M::CalcPec).toInt(), 0xEF);
    EXPECT_EQ(page.message(0, M::PecError).toInt(), 0);
    EXPECT_EQ(page.message(0, M::Number).toLongLong(), 0);
    EXPECT_EQ(page.messageFlags(0), 3);

    const PTC_STAT_LIST packets = page.stat(0)->Tree();
    EXPECT_EQ(statPath(packets), "MCTP Bus -> MCTP (I2C) -> PLDM -> Write -> Address 0x20");
    for (int i = 1; i < packets.size(); ++i) {
        EXPECT_EQ(packets.at(i).v2, 1) << packets.at(i).name;
        EXPECT_EQ(packets.at(i).v3, 13) << packets.at(i).name;
    }
    const PTC_STAT_LIST messages = page.stat(1)->Tree();
    EXPECT_EQ(statPath(messages), "MCTP Bus -> PLDM (01h)");   // PLDM type 3 names no command
    EXPECT_EQ(messages.at(1).v3, 3);
}

TEST(MctpDecoder, ByteCountAndPecVerdicts)
{
    struct Case {
        const char *name;
        int byteCount, pecDelta;
        const char *bc, *pec;
        int flag, pecError;
    } cases[] = {
        {"good", 0x09, 0, "09", "EFh", 3, 0},
        // The byte count disagrees: the note names the length found; crcmod gives 57h over these bytes.
        {"count", 0x0A, 0, "0A! (exp 09h)", "57h", 3, 0},
        {"bad PEC", 0x09, 1, "09", "F0h (exp EFh) BAD", 7, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Page page;
        i2cPage(page);
        std::vector<int> bytes = kGolden;
        bytes[2] = c.byteCount;
        Bus bus;
        mctptest::smbusWrite(bus, bytes, true, c.pecDelta);
        page.capture(bus);
        ASSERT_EQ(page.rows(), 1);
        EXPECT_EQ(page.text(0, F::BC), c.bc);
        ASSERT_EQ(page.messageRows(), 1);
        EXPECT_EQ(page.message(0, M::Pec).toString(), c.pec);
        EXPECT_EQ(page.messageFlags(0), c.flag);
        EXPECT_EQ(page.message(0, M::PecError).toInt(), c.pecError);
        const PTC_STAT_LIST messages = page.stat(1)->Tree();
        bool pecItem = false;
        for (const PTC_STAT &s : messages)
            pecItem = pecItem || QString::fromUtf8(s.name) == "PEC Errors";
        EXPECT_EQ(pecItem, c.pecError == 1);
    }
}

namespace {

// One packet of a message from 09h to 08h with the flags byte and body bytes
// (the message-type byte included for a SOM packet).
std::vector<int> packet(int flags, std::vector<int> body, int headerVersion = 0x01)
{
    std::vector<int> b = {0x40, 0x0F, 0, 0x21, headerVersion, 0x08, 0x09, flags};
    b.insert(b.end(), body.begin(), body.end());
    b[2] = int(b.size()) - 3;
    return b;
}

} // namespace

TEST(MctpDecoder, ReassemblyCases)
{
    struct Pkt {
        int flags;
        std::vector<int> body;
        int pecDelta = 0;
        int version = 1;
    };
    struct Case {
        const char *name;
        std::vector<Pkt> packets;
        int messages;
        const char *type, *body, *pecEnd, *rawHex;
        int flag;
    } cases[] = {
        {"two packets", {{0x88, {0x01, 0x80, 0x02, 0x11}}, {0x58, {0x05, 0x06}}}, 1, "PLDM(01)",
         "80 02 11 05 06 ", "h", "0306000000000180021105 06", 3},
        {"earlier bad PEC", {{0x88, {0x01, 0x80, 0x02, 0x11}, 1}, {0x58, {0x05, 0x06}}}, 1, "PLDM(01)",
         "80 02 11 05 06 ", "h BAD (earlier pkt)", nullptr, 7},
        {"sequence gap", {{0x88, {0x01, 0x80}}, {0x68, {0x02}}}, 1, "PLDM(01)  [SEQ!]", "80 02 ", "h", nullptr, 7},
        {"no SOM", {{0x58, {0x01, 0x80, 0x02}}}, 1, "Unknown(no SOM)", "01 80 02 ", "h", "030300000000018002", 6},
        {"SOM again", {{0x88, {0x00, 0x80, 0x02}}, {0xC8, {0x05, 0x81, 0x84}}}, 1, "SPDM(05)", "81 84 ", "h",
         nullptr, 9},
        {"header version 2", {{0xC8, {0x00, 0x00, 0x02}, 0, 2}}, 1, "Control(00)", "00 02 ", "h", nullptr, 15},
        {"long body", {{0xC8, {0x7E, 1, 2, 3, 4, 5, 6, 7, 8, 9}}}, 1, "Vendor PCI(7E)", "01 02 03 04 05 06 07 08 ...",
         "h", nullptr, 2},
        {"no EOM", {{0x88, {0x01, 0x80}}}, 0, nullptr, nullptr, nullptr, nullptr, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Page page;
        i2cPage(page);
        Bus bus;
        for (const Pkt &p : c.packets)
            mctptest::smbusWrite(bus, packet(p.flags, p.body, p.version), true, p.pecDelta);
        page.capture(bus);
        ASSERT_EQ(page.rows(), qint64(c.packets.size()));
        ASSERT_EQ(page.messageRows(), c.messages);
        if (!c.messages)
            continue;
        EXPECT_EQ(page.message(0, M::MsgType).toString(), c.type);
        EXPECT_EQ(page.message(0, M::MsgBody).toString(), c.body);
        EXPECT_TRUE(page.message(0, M::Pec).toString().endsWith(QLatin1String(c.pecEnd)))
            << page.message(0, M::Pec).toString().toStdString();
        if (c.rawHex)
            EXPECT_EQ(page.message(0, M::Raw).toByteArray().toHex(), QByteArray(c.rawHex).replace(' ', "").toLower());
        EXPECT_EQ(page.messageFlags(0), c.flag);
        EXPECT_EQ(page.decoder()->MessagesInProgress(), 0);
    }
    // A header version other than 1 is marked and still decoded.
    Page page;
    i2cPage(page);
    Bus bus;
    mctptest::smbusWrite(bus, packet(0xC8, {0x00, 0x00, 0x02}, 2));
    page.capture(bus);
    EXPECT_EQ(page.text(0, F::HeaderVer), "2 (invalid!)");
    EXPECT_EQ(page.text(0, F::Type), "MCTP Control");
}

TEST(MctpDecoder, EndpointClassesAndOtherTraffic)
{
    // A transfer to an address outside the map is a static I2C row; ten bytes show nine and "...".
    Page page;
    i2cPage(page);
    Bus bus;
    mctptest::smbusWrite(bus, {0xA0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, false);
    // A too short packet to the endpoint: no header cells, no reassembly.
    mctptest::smbusWrite(bus, {0x40, 0x0F, 0x02, 0x21});
    // A packet to an address outside the map (the host at 10h): an MCTP
    // packet by its command code and source address.
    mctptest::smbusWrite(bus, {0x20, 0x0F, 0x09, 0x21, 0x01, 0x08, 0x09, 0xC8, 0x01, 0x02, 0x03, 0x04});
    // A read, a write after a repeated START, a broadcast-looking address
    // byte (FCh) and an I3C-reserved one (04h): I2C transfers, no T-bits.
    bus.start().b(0xA1, 0).b(0x55, 0).sr().b(0xA0, 0).b(0x03, 0).stop();
    mctptest::smbusWrite(bus, {0xFC, 0x03, 0x05}, false);
    mctptest::smbusWrite(bus, {0x04, 0x03}, false);
    page.capture(bus);
    ASSERT_EQ(page.rows(), 7);
    // SMBus knows no T-bits: a plain I2C write is no I3C private transfer.
    EXPECT_EQ(page.text(0, F::Type), "I2C (Static)");
    EXPECT_EQ(page.text(0, F::SAddr), "50(Wr)");
    EXPECT_EQ(page.text(0, F::MsgBody), "01 02 03 04 05 06 07 08 09 ...");
    EXPECT_EQ(page.raw(0).back(), char(0));
    EXPECT_EQ(page.text(1, F::Type), "MCTP (I2C)");
    EXPECT_EQ(page.text(1, F::HeaderVer), "");
    EXPECT_EQ(page.text(2, F::Type), "PLDM");
    EXPECT_EQ(page.text(2, F::SAddr), "10(Wr)");
    EXPECT_EQ(page.text(2, F::DEID), "08");
    EXPECT_EQ(page.messageRows(), 1);
    for (int r = 3; r < 7; ++r) {
        SCOPED_TRACE(r);
        EXPECT_EQ(page.text(r, F::Type), "I2C (Static)");
        EXPECT_FALSE(page.text(r, F::MsgBody).contains(QLatin1Char('['))) << page.text(r, F::MsgBody).toStdString();
    }
    const PTC_STAT_LIST t = page.stat(0)->Tree();
    ASSERT_GE(t.size(), 2);
    for (const PTC_STAT &s : t) {
        EXPECT_NE(QString::fromUtf8(s.name), "Private");
        EXPECT_NE(QString::fromUtf8(s.name), "Broadcast");
    }
}

namespace {

// ENTDAA of one device with PID, BCR, DCR and the assigned address byte.
Bus &entdaa(Bus &bus, const quint8 rec[9])
{
    // The 72 bits of the record as 8 units of 8 data bits and a T bit.
    int bits[72];
    for (int i = 0; i < 72; ++i)
        bits[i] = (rec[i / 8] >> (7 - i % 8)) & 1;
    bus.start().b(0xFC, 0).w({0x07}).sr().b(0xFD, 0);
    for (int k = 0; k < 8; ++k) {
        int v = 0;
        for (int b = 0; b < 8; ++b)
            v = (v << 1) | bits[9 * k + b];
        bus.b(v, bits[9 * k + 8]);
    }
    bus.stop();
    return bus;
}

// An I3C private write of the bytes (address byte first) with odd T bits and the PEC.
Bus &i3cWrite(Bus &bus, std::vector<int> bytes)
{
    std::vector<quint8> b(bytes.begin(), bytes.end());
    bytes.push_back(pa::modules::common::SmbusPec(b.data(), int(b.size())));
    bus.start().b(bytes[0], 0);
    for (size_t i = 1; i < bytes.size(); ++i)
        bus.w({bytes[i]});
    bus.stop();
    return bus;
}

// The address byte of a dynamic address with odd parity.
quint8 daa(int a) { return quint8((a << 1) | ((__builtin_popcount(unsigned(a)) & 1) ? 0 : 1)); }

} // namespace

TEST(MctpDecoder, I3cEndpointsLearnedFromEntdaa)
{
    Page page(MctpOverI3cId);
    Bus bus;
    // 50h and 51h lie outside the default address map's ranges.
    const quint8 mctp[9] = {0x04, 0x6A, 0x12, 0x34, 0x56, 0x78, 0x27, 0xCC, daa(0x50)};
    const quint8 reserved[9] = {0x04, 0x6A, 0x12, 0x34, 0x56, 0x79, 0x27, 0xCC, daa(0x3E)};
    const quint8 other[9] = {0x04, 0x6A, 0x12, 0x34, 0x56, 0x7A, 0x27, 0x63, daa(0x51)};
    entdaa(bus, mctp);
    entdaa(bus, reserved);
    entdaa(bus, other);
    // A private write to the learned endpoint and an IBI from it with MDB AEh.
    i3cWrite(bus, {0xA0, 0x01, 0x08, 0x09, 0xC8, 0x00, 0x80, 0x02});
    bus.start().b(0xA1, 0).b(0xAE, 0).stop();
    page.capture(bus);
    ASSERT_EQ(page.rows(), 3 * 2 + 2);
    EXPECT_EQ(page.text(0, F::Type), "Broadcast ENTDAA(07)");
    EXPECT_EQ(page.text(1, F::Type), "");   // the round segment of the CCC
    EXPECT_EQ(page.text(1, F::MsgBody), "04 6A 12 34 56 78 27 CC ...");
    EXPECT_EQ(page.decoder()->AddressTables().learned[0x50], 1);
    EXPECT_EQ(page.decoder()->AddressTables().effective[0x50], 1);
    EXPECT_EQ(page.decoder()->DeviceEntry(0x50).valid, 1);
    EXPECT_EQ(page.decoder()->DeviceEntry(0x50).dcr, 0xCC);
    // The reserved address is neither learned nor stored; a device of another class is stored only.
    EXPECT_EQ(page.decoder()->AddressTables().learned[0x3E], 0);
    EXPECT_EQ(page.decoder()->DeviceEntry(0x3E).valid, 0);
    EXPECT_EQ(page.decoder()->AddressTables().learned[0x51], 0);
    EXPECT_EQ(page.decoder()->DeviceEntry(0x51).valid, 1);
    EXPECT_EQ(page.decoder()->DeviceEntry(0x51).round, 3);
    EXPECT_EQ(page.text(6, F::Type), "MCTP Control");
    EXPECT_EQ(page.text(6, F::DEID), "08");
    EXPECT_EQ(page.text(7, F::Type), "MCTP IBI");
    EXPECT_EQ(page.text(7, F::HeaderVer), "");
    ASSERT_EQ(page.messageRows(), 1);
    EXPECT_EQ(page.message(0, M::MsgType).toString(), "Control(00)");
    EXPECT_EQ(page.message(0, M::Pec).toString().right(1), "h");
    // RSTDAA forgets the learned endpoints.
    Bus reset;
    entdaa(reset, mctp);
    reset.start().b(0xFC, 0).w({0x06}).stop();
    i3cWrite(reset, {0xA0, 0x01, 0x08, 0x09, 0xC8, 0x00, 0x80});
    page.capture(reset);
    EXPECT_EQ(page.decoder()->AddressTables().learned[0x50], 0);
    EXPECT_EQ(page.text(page.rows() - 1, F::Type), "Private");
}

TEST(MctpDecoder, I3cBroadcastEndingAtRestartHasNoRow)
{
    Page page(MctpOverI3cId);
    Bus bus;
    // ENEC broadcast, then a repeated START into a direct GETPID.
    bus.start().b(0xFC, 0).w({0x00, 0x09}).sr().b(0xFC, 0).w({0x8D}).sr().b(0x75, 0).w({1, 2, 3, 4, 5, 6}).stop();
    page.capture(bus);
    // The ENEC segment ended at Sr: no row; the GETPID code segment and its data segment remain.
    ASSERT_EQ(page.rows(), 2);
    EXPECT_EQ(page.text(0, F::Type), "Direct GETPID(8D)");
    EXPECT_EQ(page.text(1, F::Type), "");
    EXPECT_EQ(page.text(1, F::SAddr), "3A(Rd)");
}
