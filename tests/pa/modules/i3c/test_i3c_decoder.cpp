// The I3C decoder on event-word scripts: frame rows and their cells, the
// ENTDAA rounds and their table, the SDR and HDR-DDR checks, the error
// statistics, the frame bound and the demonstration bus's script.

#include "pa/framework/ProtocolRegistry.h"
#include "pa/modules/i3c/I3CModule.h"
#include "sim/core/SimGenerators.h"
#include "sim/pa/I3CWords.h"
#include "tests/pa/modules/common/PooledRows.h"
#include "tests/pa/modules/i3c/I3cTestBus.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <functional>

using namespace pa::modules::i3c;
using i3ctest::Bus;
using i3ctest::Page;
namespace C = I3CCell;

namespace {

// WriteOnly truncates the file, so an empty array clears the list. The file outlives a test, so
// callers write it before they build a Page and empty it when done. A failed ASSERT here leaves
// only this helper, not the calling test.
void writeCustomAddresses(const QByteArray &bytes)
{
    QFile f(QDir(GetUserDataDir()).filePath(QStringLiteral("I3C_CustomStaticAddr.bin")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// ENTDAA with the round whose values are 04 6A 12 34 56 78 9A BC and T bits 0 1 0 1 0 1 0 1.
Bus &entdaaRound(Bus &bus)
{
    // During a round the T bits are payload: eight events of nine bits make one run of 72 bits. 04
    // with T 0, then 6A with T 1, regroup as 04 35 and so on up to 69, which fills 64 bits. The
    // last eight bits, 0111100 1, are the assigned address 3C and its parity bit.
    static const int v[8] = {0x04, 0x6A, 0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC};
    // 0xFD is address 7E with the read bit set; T 0 on an address byte is the acknowledge.
    bus.sr().b(0xFD, 0);
    for (int k = 0; k < 8; ++k)
        bus.b(v[k], k & 1);
    return bus;
}

// Each START or repeated START that is followed by an address gives a row: the ENTDAA frame, its
// answered round, the round with no answer, the second ENTDAA and its round. The round number
// belongs to the capture and not to the frame, so the last round is number 3.
TEST(I3cDecoder, EntdaaRoundRowAndTable)
{
    Page page;
    Bus bus;
    bus.start().b(0xFC, 0).w({0x07});
    entdaaRound(bus).sr().b(0xFD, 1).stop();
    // A second ENTDAA in the same capture goes on counting.
    bus.start().b(0xFC, 0).w({0x07});
    entdaaRound(bus).stop();
    page.capture(bus);
    ASSERT_EQ(page.rows(), 5);
    EXPECT_EQ(page.text(0, C::Type), "Broadcast");
    EXPECT_EQ(page.text(0, C::Ccc), "ENTDAA(07)");
    EXPECT_EQ(page.text(0, C::Information), "Enter DAA");
    // The round row has no Type cell.
    EXPECT_FALSE(page.value(1, C::Type).isValid());
    EXPECT_FALSE(page.value(1, C::Ccc).isValid());
    EXPECT_EQ(page.text(1, C::Address), "Broadcast Addr.(7Eh)");
    EXPECT_EQ(page.text(1, C::RW), "Rd");
    EXPECT_EQ(page.text(1, C::Ack), "A");
    // The cell shows the regrouped bytes, not the values sent. It stops after eight and marks the
    // rest with dots.
    EXPECT_EQ(page.text(1, C::Data), "04 35 44 86 95 63 C6 69 ...");
    EXPECT_EQ(page.text(1, C::Information), "ENTDAA Round 1");
    EXPECT_EQ(page.text(1, C::Error), "");
    EXPECT_EQ(page.text(2, C::Information), "ENTDAA Round 2");   // the round nobody answered
    EXPECT_EQ(page.text(2, C::Ack), "N");
    EXPECT_EQ(page.text(4, C::Information), "ENTDAA Round 3");
    // Both answered rounds assign 3C, so the table entry holds the later one, round 3. The first
    // six regrouped bytes are the PID, then come BCR C6 and DCR 69.
    const I3cDaaEntry e = page.decoder()->DaaEntry(0x3C);
    EXPECT_EQ(e.assigned, 1);
    EXPECT_EQ(QByteArray(reinterpret_cast<const char *>(e.pid), 6).toHex(), "043544869563");
    EXPECT_EQ(e.bcr, 0xC6);
    EXPECT_EQ(e.dcr, 0x69);
    EXPECT_EQ(e.round, 3u);
    EXPECT_EQ(page.decoder()->DaaEntry(0x3B).assigned, 0);
}

// One frame per case: the row's cells after it.
struct FrameCase {
    const char *name;
    // A plain function pointer is enough because the scripts capture nothing; each one gets the
    // Bus as its argument.
    void (*script)(Bus &);
    int row;              // the row checked
    // These are compared with Page::text, so an empty string also matches a cell that was not set,
    // as the Type of a row after a repeated START.
    const char *type, *address, *data, *error, *info;
    int flag;             // -1: not checked
};

TEST(I3cDecoder, FrameTable)
{
    // Address bytes hold the 7-bit address shifted left by one: 0x74 and 0x75 are a write to and a
    // read from 3A, 0xFE is a write to 7F, 0x04 is 02. The parity cases send a wrong T bit on
    // purpose: 0x00 needs 1 and gets 0 for TE1, 0x0B needs 0 and gets 1 for TE2.
    const FrameCase cases[] = {
        {"TE0 after START", [](Bus &b) { b.start().b(0xFE, 0).stop(); }, 0, "Private", "7Fh", "", "TE0", "", 0},
        {"TE4 after Sr in ENTDAA", [](Bus &b) { b.start().b(0xFC, 0).w({0x07}).sr().b(0xFE, 1).stop(); }, 1, "",
         "7Fh", "", "TE4", "ENTDAA Round 1", 0},
        {"GETPID five bytes", [](Bus &b) { b.start().b(0xFC, 0).w({0x8D}).sr().b(0x75, 0);
             // In read data the T bit says whether more follows, so bytes 0 to 3 have 1 and the
             // last has 0. Five bytes are one short of the six of a PID, which gives the length
             // message.
             for (int i = 0; i < 5; ++i) { b.b(i, i < 4); } b.stop(); },
         1, "", "3Ah", "00 01 02 03 04 ", "", "Len mismatch: got 5, expected 6", -1},
        {"GETPID six bytes", [](Bus &b) { b.start().b(0xFC, 0).w({0x8D}).sr().b(0x75, 0);
             for (int i = 0; i < 6; ++i) { b.b(i, i < 5); } b.stop(); },
         1, "", "3Ah", "00 01 02 03 04 05 ", "", "", -1},
        {"TE5 write to GETPID", [](Bus &b) { b.start().b(0xFC, 0).w({0x8D}).sr().b(0x74, 0).stop(); }, 1, "", "3Ah",
         "", "TE5", "", 0},
        {"TE1 CCC parity", [](Bus &b) { b.start().b(0xFC, 0).b(0x00, 0).w({0x0B}).stop(); }, 0, "Broadcast",
         "Broadcast Addr.(7Eh)", "0B ", "TE1", "Enable Events", 0},
        {"TE2 ENEC data parity", [](Bus &b) { b.start().b(0xFC, 0).w({0x00}).b(0x0B, 1).stop(); }, 0, "Broadcast",
         "Broadcast Addr.(7Eh)", "0B ", "TE2", "Enable Events", 0},
        {"private write", [](Bus &b) { b.start().b(0x74, 0).w({0x11, 0x22}).stop(); }, 0, "Private", "3Ah",
         "11 22 ", "", "", 4},
        {"private read, no parity check", [](Bus &b) { b.start().b(0x75, 0).b(0x03, 1).b(0x03, 0).stop(); }, 0,
         "Private", "3Ah", "03 03 ", "", "", 4},
        {"twelve bytes", [](Bus &b) { b.start().b(0x74, 0).w({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}).stop(); }, 0,
         "Private", "3Ah", "01 02 03 04 05 06 07 08 ...", "", "", 4},
        {"Hot-Join", [](Bus &b) { b.start().b(0x04, 0).stop(); }, 0, "Hot-Join", "02h", "", "", "", 3},
        {"defining byte of GETSTATUS", [](Bus &b) { b.start().b(0xFC, 0).w({0x90, 0x91}).sr().b(0x75, 0)
             .b(0x00, 1).b(0x02, 0).stop(); }, 0, "Direct", "Broadcast Addr.(7Eh)", "91 ", "", "Get Status", 2},
        {"TE3 address parity", [](Bus &b) { b.start().b(0xFC, 0).w({0x07}).sr().b(0xFD, 0);
             const int v[8] = {0x04, 0x6A, 0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC};
             // The T bits match the good round except the last, 0 in place of 1. That bit is the
             // parity of the assigned address: 3C has four ones and needs a 1, so the round
             // reports TE3 while its data bytes stay the same.
             for (int k = 0; k < 8; ++k) { b.b(v[k], k < 7 ? (k & 1) : 0); } b.stop(); },
         1, "", "Broadcast Addr.(7Eh)", "04 35 44 86 95 63 C6 69 ...", "TE3", "ENTDAA Round 1", 0},
    };
    for (const FrameCase &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a fresh Page, so ENTDAA round numbers and other decoder state can't carry
        // over from the case before.
        Page page;
        Bus bus;
        c.script(bus);
        page.capture(bus);
        // The checks below read the store at this index, so the test has to stop here if the row
        // does not exist.
        ASSERT_GT(page.rows(), c.row);
        EXPECT_EQ(page.text(c.row, C::Type), c.type);
        EXPECT_EQ(page.text(c.row, C::Address), c.address);
        EXPECT_EQ(page.text(c.row, C::Data), c.data);
        EXPECT_EQ(page.text(c.row, C::Error), c.error);
        EXPECT_EQ(page.text(c.row, C::Information), c.info);
        if (c.flag >= 0) {
            EXPECT_EQ(page.flags(c.row), c.flag);
        }
    }
}

TEST(I3cDecoder, ShortSdrFramesKeepTheirRawCellInPlace)
{
    // An SDR frame's raw-data cell is kept in a short form; read back it has
    // the frame's counts, values and T bits, the SDR symbol mode and the
    // repeated STARTs, and a short frame's bytes stay inside the row.
    struct Case {
        const char *name;
        std::function<void(Bus &)> script;
        std::vector<int> values, tbits;
        int restarts;
        // 0xFF is what the raw cell holds for a frame without a CCC.
        int ccc = 0xFF;
    } cases[] = {
        {"write", [](Bus &b) { b.start().b(0x74, 0).b(0x11, 1).b(0x22, 1).stop(); }, {0x74, 0x11, 0x22}, {0, 1, 1}, 0},
        {"read", [](Bus &b) { b.start().b(0x75, 0).b(0x03, 1).b(0x03, 0).stop(); }, {0x75, 0x03, 0x03}, {0, 1, 0}, 0},
        {"address alone", [](Bus &b) { b.start().b(0x04, 1).stop(); }, {0x04}, {1}, 0},
        {"direct CCC with a repeated START",
         [](Bus &b) { b.start().b(0xFC, 0).b(0x90, 0).b(0x91, 1).sr().b(0x75, 0).b(0x00, 1).stop(); },
         {0x75, 0x00}, {0, 1}, 1, 0x90},   // the row after the repeated START
        {"read of seven bytes",
         [](Bus &b) {
             b.start().b(0x75, 0);
             for (int v : {1, 2, 3, 4, 5, 6})
                 b.b(v, 1);
             // With the address this frame has eight values. The raw cell reads back as 11 + 3 * 8
             // = 35 bytes, while the row itself may use no more than 12.
             b.b(7, 0).stop();
         },
         {0x75, 1, 2, 3, 4, 5, 6, 7}, {0, 1, 1, 1, 1, 1, 1, 0}, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Page page;
        Bus bus;
        c.script(bus);
        page.capture(bus);
        ASSERT_GE(page.rows(), 1);
        // The last row is checked because a repeated START splits a script into several. In the
        // direct CCC case it holds only 75 00, yet keeps code 0x90 and the restart count from the
        // part before it.
        const qint64 r = page.rows() - 1;
        const PAReportRecord &row = *page.store.At(quint64(r));
        const int nv = int(c.values.size());
        EXPECT_LE(row.cells.ByteCount(), 12u);
        const QByteArray raw = page.value(r, C::Raw).toByteArray();
        // An 11-byte head is followed by three arrays of nv bytes: the values, a kind character
        // for each, and the T bits. Three values give 20 bytes.
        ASSERT_EQ(raw.size(), 11 + 3 * nv);
        EXPECT_EQ(raw[0], 3);
        EXPECT_EQ(int(raw[1]), nv);
        EXPECT_EQ(int(raw[2]), 0);   // no preamble bits
        EXPECT_EQ(int(raw[3]), 0);   // no parity bits
        EXPECT_EQ(int(raw[4]), nv);  // a T bit per value
        EXPECT_EQ(int(raw[7]), c.restarts);
        EXPECT_EQ(quint8(raw[9]), 0x20);
        // Values above 127 don't fit a signed char, so bytes such as the 0xFF of an absent CCC are
        // read through quint8.
        EXPECT_EQ(quint8(raw[10]), c.ccc);
        for (int j = 0; j < nv; ++j) {
            EXPECT_EQ(quint8(raw[11 + j]), c.values[size_t(j)]) << j;
            EXPECT_EQ(raw[11 + nv + j], j == 0 ? '2' : '7') << j;   // address, then data
            EXPECT_EQ(int(raw[11 + 2 * nv + j]), c.tbits[size_t(j)]) << j;
        }
    }
}

TEST(I3cDecoder, NoRowForStartStopAndOpenFrame)
{
    Page page;
    Bus bus;
    // START and STOP with no byte between them hold nothing to show, so no row is made.
    bus.start().stop();
    // A frame still open at the end gives no row.
    bus.start().b(0x74, 0).w({0x01});
    page.capture(bus);
    EXPECT_EQ(page.rows(), 0);
}

TEST(I3cDecoder, LegacyI2cDeviceFromTheAddressFile)
{
    // The file holds the 7-bit address: 0x52 is the 0xA4 in the script shifted right by one.
    writeCustomAddresses(QByteArray("\x52", 1));
    Page page;
    Bus bus;
    // Data with even parity: no TE2 in a legacy frame.
    bus.start().b(0xA4, 0).b(0x12, 1).b(0x03, 0).stop();
    page.capture(bus);
    // The list is emptied before the first ASSERT, so a failure below can't leave the address
    // behind for later tests.
    writeCustomAddresses(QByteArray());
    ASSERT_EQ(page.rows(), 1);
    EXPECT_EQ(page.value(0, C::Type).toInt(), I3cI2cStatic);
    // In a legacy I2C frame the ninth bit is the acknowledge. 0x12 with 1 was refused, hence the
    // star and D1 for the first data byte; 0x03 with 0 was accepted, though as an I3C write it
    // would be a parity error.
    EXPECT_EQ(page.text(0, C::Data), "12* 03 ");
    EXPECT_EQ(page.text(0, C::Information), "NACK: D1");
    EXPECT_EQ(page.text(0, C::Error), "");
    EXPECT_EQ(page.flags(0), 15);
}

// ENTHDR0, a write (command 05 3A, data 1234, CRC), HDR restart, a read, HDR exit.
Bus hdrExchange(int crcWrite)
{
    // The low byte 74 is address 3A shifted left by one. The top bit of a command word marks a
    // read, so 0x0574 writes and 0x8A74 reads.
    const int cmdW = 0x0574, data = 0x1234, cmdR = 0x8A74;
    Bus b;
    b.start().b(0xFC, 0).w({0x20});
    // The preamble is 01 for a command word and 10 for a data word; the parity has to be computed
    // from the same value that is sent.
    b.word(cmdW, 0, 1, pa::modules::common::i3c::I3cDdrParity(quint16(cmdW)));
    b.word(data, 1, 0, pa::modules::common::i3c::I3cDdrParity(quint16(data)));
    // The CRC word starts with the token 0xC, followed by the upper four of the five CRC bits; the
    // lowest goes to bit 1 of the next byte. A CRC of 0x1F is sent as CF 02.
    b.b(0xC0 | (crcWrite >> 1), 0).b((crcWrite & 1) << 1, 1).b(0, 0);
    // In HDR mode the same repeated START event stands for an HDR restart, and the STOP at the end
    // for the HDR exit.
    b.sr();
    b.word(cmdR, 0, 1, pa::modules::common::i3c::I3cDdrParity(quint16(cmdR)));
    b.word(data, 1, 0, pa::modules::common::i3c::I3cDdrParity(quint16(data)));
    // The read's CRC is computed here and is right in both uses, so a wrong crcWrite affects only
    // the first row.
    const int crc = simpa::I3cScriptCrc5({quint16(cmdR), quint16(data)});
    b.b(0xC0 | (crc >> 1), 0).b((crc & 1) << 1, 1).b(0, 0);
    b.stop();
    return b;
}

// The four rows are the ENTHDR0 frame together with its write, the restart, the read and the exit.
// Restart and exit have rows of their own, and the read has no Type cell because it continues the
// exchange.
TEST(I3cDecoder, HdrDdrRestartAndExitRows)
{
    const int good = simpa::I3cScriptCrc5({0x0574, 0x1234});
    Page page;
    page.capture(hdrExchange(good));
    ASSERT_EQ(page.rows(), 4);
    EXPECT_EQ(page.text(0, C::Type), "HDR-DDR");
    EXPECT_EQ(page.text(0, C::Ccc), "ENTHDR0(20)");
    EXPECT_EQ(page.text(0, C::Information), "Enter HDR-DDR");
    EXPECT_EQ(page.text(0, C::Error), "");
    EXPECT_EQ(page.text(1, C::Type), "HDR Restart");
    EXPECT_EQ(page.text(1, C::Information), "HDR Restart (Sr)");
    EXPECT_EQ(page.flags(1), 15);
    EXPECT_FALSE(page.value(2, C::Type).isValid());
    EXPECT_EQ(page.text(2, C::Error), "");
    EXPECT_EQ(page.text(3, C::Type), "HDR Exit");
    EXPECT_EQ(page.text(3, C::Information), "Exit HDR, return to SDR");
    EXPECT_EQ(page.text(3, C::End), "P");
    EXPECT_EQ(page.flags(3), 7);
    // The row after the restart row keeps times in order.
    EXPECT_LE(page.store.At(1)->time, page.store.At(2)->time);
    EXPECT_LE(page.store.At(2)->time, page.store.At(3)->time);

    Page bad;
    // XOR with 0x0A changes two bits and stays within the five bits of the CRC, so the frame keeps
    // its shape and only the check fails.
    bad.capture(hdrExchange(good ^ 0x0A));
    ASSERT_EQ(bad.rows(), 4);
    EXPECT_EQ(bad.text(0, C::Error),
              QStringLiteral("DDR-CRC (GOT %1H, EXP %2H)").arg(good ^ 0x0A, 2, 16, QLatin1Char('0')).arg(good, 2, 16, QLatin1Char('0')).toUpper());
    // Flag 0 is the one that error rows carry, as in the frame table above.
    EXPECT_EQ(bad.flags(0), 0);
}

TEST(I3cDecoder, HdrParityWordNumbersAndFirmwareCodes)
{
    Bus b;
    b.start().b(0xFC, 0).w({0x20});
    // XOR with 1 breaks the lower parity bit of the command word; XOR with 2 below breaks the
    // upper bit of the last data word. Between them both parity bits are tested.
    b.word(0x0574, 0, 1, pa::modules::common::i3c::I3cDdrParity(0x0574) ^ 1);
    b.b(0x12, 1, 3).b(0x34, 0).b(0, 0);   // the firmware's preamble code on a data word
    b.word(0x5678, 1, 0, pa::modules::common::i3c::I3cDdrParity(0x5678) ^ 2);
    // The CRC covers all three words, so it matches and the CRC counter stays at zero.
    const int crc = simpa::I3cScriptCrc5({0x0574, 0x1234, 0x5678});
    b.b(0xC0 | (crc >> 1), 0).b((crc & 1) << 1, 1).b(0, 0);
    b.stop();
    Page page;
    page.capture(b);
    ASSERT_EQ(page.rows(), 2);
    // Words are counted from 1 with the command word included, so the bad ones are 1 and 3; the
    // word with the firmware code is 2.
    EXPECT_EQ(page.text(0, C::Error).toStdString(), "DDR-Preamble; DDR Parity (word #1, #3)");
    const PTC_STAT_LIST tree = page.stat()->Snapshot();
    ASSERT_EQ(tree.size(), 1);
    const PTC_STAT_LIST &children = *tree[0].subList;
    // The total is 2, one preamble entry and one parity entry: two words with bad parity in one
    // frame count as a single parity error.
    EXPECT_EQ(children[0].v2, 2);   // Error Type
    EXPECT_EQ(children[2].v2, 1);   // DDR PREAMBLE ERR
    EXPECT_EQ(children[3].v2, 1);   // DDR PARITY ERR
    EXPECT_EQ(children[1].v2, 0);   // DDR CRC ERR
}

TEST(I3cDecoder, ErrorStatisticsCountEveryEntryWithTheRowIndex)
{
    Page page;
    Bus bus;
    bus.start().b(0x74, 0).w({0x01}).stop();
    // 0x01 needs T 0 and 0x03 needs T 1, so both bytes fail parity. The row's text names TE2 once,
    // but the statistics count both.
    bus.start().b(0xFE, 0).b(0x01, 1).b(0x03, 0).stop();   // TE0, then TE2 twice
    // 0x11 with T 0 is wrong parity as well, yet the row shows only the firmware's error and the
    // TE2 count stays at two.
    bus.start().b(0x74, 0).b(0x11, 0, 12).stop();          // firmware code 12
    page.capture(bus);
    ASSERT_EQ(page.rows(), 3);
    EXPECT_EQ(page.text(1, C::Error), "TE0; TE2");
    EXPECT_EQ(page.text(2, C::Error), "Position");
    const PTC_STAT_LIST tree = page.stat()->Snapshot();
    ASSERT_EQ(tree.size(), 1);
    EXPECT_STREQ(tree[0].name, "I3C Bus");
    ASSERT_TRUE(tree[0].subList);
    const PTC_STAT_LIST &c = *tree[0].subList;
    ASSERT_EQ(c.size(), 11);
    EXPECT_STREQ(c[0].name, "Error Type");
    EXPECT_EQ(c[0].v2, 4);
    // The list has one row index per entry, not per row: 1, 1, 1 for the three errors of the
    // second frame, then 2 for the last frame.
    EXPECT_EQ(c[0].rows.size(), 4);
    EXPECT_EQ(c[0].rows.at(0), 1);
    EXPECT_EQ(c[0].rows.at(3), 2);
    EXPECT_STREQ(c[6].name, "TE2");
    EXPECT_EQ(c[6].v2, 2);
    EXPECT_EQ(c[6].rows.at(0), 1);
    EXPECT_EQ(c[6].rows.at(1), 1);
    EXPECT_STREQ(c[4].name, "TE0");
    EXPECT_EQ(c[4].v2, 1);
    // TE0 once and TE2 twice make three of the four entries. The firmware's position error adds to
    // the total only, so the other counters must stay at zero.
    for (int i = 1; i < 11; ++i)
        if (i != 4 && i != 6) {
            EXPECT_EQ(c[i].v2, 0) << c[i].name;
        }
}

TEST(I3cDecoder, LongFrameIsCutAndCountsNeverWrap)
{
    Page page;
    Bus bus;
    bus.start().b(0x74, 0);
    // The address and 300 bytes make 301 values, which is over the bound and would also overflow a
    // count kept in one byte. w() gives each byte correct parity, so no parity error gets in the
    // way.
    for (int i = 0; i < 300; ++i)
        bus.w({i & 0xFF});
    bus.stop();
    page.capture(bus);
    ASSERT_EQ(page.rows(), 1);
    EXPECT_EQ(page.text(0, C::Information), "Frame cut at 240 values");
    const QByteArray raw = page.value(0, C::Raw).toByteArray();
    ASSERT_GE(raw.size(), 5);
    // The bound of 240 includes the address and fits an unsigned byte; the cast is needed because
    // a signed char would read it as negative.
    EXPECT_EQ(quint8(raw[1]), 240);
    EXPECT_EQ(quint8(raw[4]), 240);
    // This is the same layout as for short frames: an 11-byte head and three arrays of 240 bytes,
    // 731 in all.
    EXPECT_EQ(raw.size(), 6 + 5 + 2 * 240 + 240);
}

TEST(I3cDecoder, SrBeforeTheFirstStartInSdrStartupOpensNoHdrFrame)
{
    Page page;
    // The mode has to be set before the capture, because it decides how the first event is read.
    page.param()->SetField(I3CParamField::StartupMode, 1);   // I2C mode: the bus is in SDR
    Bus bus;
    // With no START before it, this repeated START could be taken for an HDR restart. In SDR
    // startup it has to open an ordinary frame whose start kind is Sr.
    bus.sr().b(0x74, 0).w({0x05}).stop();
    page.capture(bus);
    ASSERT_EQ(page.rows(), 1);
    EXPECT_EQ(page.text(0, C::StartKind), "Sr");
    EXPECT_NE(page.value(0, C::Type).toInt(), int(I3cHdrRestartRow));
}

TEST(I3cDecoder, StatusTexts)
{
    Page page;
    // A CCC cell holds 0x20000 plus the CCC byte, which keeps it apart from small codes such as 10
    // for HDR-DDR. The demonstration test masks with 0xFF to get the byte back.
    EXPECT_EQ(PAStatusText(&page.ctx, 0x20007), "ENTDAA(07)");
    EXPECT_EQ(PAStatusText(&page.ctx, 0x200E0), "DEVCAP(E0)");
    EXPECT_EQ(PAStatusText(&page.ctx, 10), "HDR-DDR");
    EXPECT_EQ(PAStatusText(&page.ctx, '4'), "Rd");
    EXPECT_EQ(PAStatusText(&page.ctx, 32), "");
}

// The demonstration bus's words up to `until` (ps), with its faults or healthy.
std::vector<uint32_t> demoBusWords(bool faults, uint64_t until)
{
    sim::PaStreamConfig config;
    // The key is the protocol id that Page is built with.
    config.key = 125;
    // The seed must stay equal to the one passed to I3cScriptRows, or the expected rows would
    // describe a different script.
    config.seed = 7;
    config.sampleRate = 200000000;
    config.i3cFaults = faults;
    std::vector<uint32_t> words;
    // Without a generator for this key the result is empty, so a caller has to check that it got
    // words or rows.
    if (auto source = sim::GeneratorRegistry::instance().createPaWordSource(config))
        source->produce(until, words);
    return words;
}

// The demonstration bus's words decode to the rows its script names.
TEST(I3cDecoder, DemonstrationScriptRows)
{
    // The script contains frames of a legacy I2C device, which the decoder tells from I3C frames
    // by the address in this file.
    writeCustomAddresses(QByteArray(1, char(simpa::kI3cLegacyAddress)));
    for (bool faults : {false, true}) {
        SCOPED_TRACE(faults ? "faults" : "healthy");
        const uint64_t until = 3000000000ull;   // 3 ms
        const std::vector<uint32_t> words = demoBusWords(faults, until);
        ASSERT_FALSE(words.empty());
        Page page;
        PAFeed(&page.ctx, reinterpret_cast<const quint32 *>(words.data()), qint32(words.size() * 4), 3);
        PAFeed(&page.ctx, nullptr, 0, 0);
        const std::vector<simpa::I3cDemoRow> expected = simpa::I3cScriptRows(7, faults, until);
        ASSERT_GT(page.rows(), 60);
        // The words stop at a fixed time, and a frame still open there gives no row. The decoder
        // may therefore return fewer rows than the script lists, but not more.
        ASSERT_LE(page.rows(), qint64(expected.size()));
        for (qint64 r = 0; r < page.rows(); ++r) {
            SCOPED_TRACE(r);
            const simpa::I3cDemoRow &e = expected[size_t(r)];
            const QVariant type = page.value(r, C::Type), ccc = page.value(r, C::Ccc);
            // An unset cell counts as -1, so it can't be mistaken for a valid code 0.
            EXPECT_EQ(type.isValid() ? type.toInt() : -1, e.type);
            EXPECT_EQ(ccc.isValid() ? (ccc.toInt() & 0xFF) : -1, e.ccc);
            const QString address = page.text(r, C::Address);
            // A negative address means the cell is empty. Otherwise the read/write bit is shifted
            // out first: 0x74 becomes 3Ah, while 0xFC and 0xFD both give the broadcast text.
            const QString want = e.address < 0 ? QString()
                                 : (e.address >> 1) == 0x7E
                                     ? QStringLiteral("Broadcast Addr.(7Eh)")
                                     : QString::asprintf("%02Xh", e.address >> 1);
            EXPECT_EQ(address, want);
            EXPECT_EQ(page.text(r, C::Error).toStdString(), e.error);
            // An empty info in the script leaves the cell unchecked; it does not require the cell
            // to be empty.
            if (!e.info.empty()) {
                EXPECT_EQ(page.text(r, C::Information).toStdString(), e.info);
            }
        }
    }
    writeCustomAddresses(QByteArray());
}

// The demonstration bus (faults on: HDR-DDR CRC and parity errors too) with
// the long records of HDR and CCC frames kept once in the row-byte pool:
// every row's cells as when the rows hold them.
TEST(I3cDecoder, RowsAreTheSameWhetherThePoolKeepsTheirBytes)
{
    const std::vector<uint32_t> words = demoBusWords(true, 6000000000ull);
    Page own, pooled;
    // Both pages get the same words through the same calls, so a difference can come only from
    // where the row bytes are kept.
    pooltest::CaptureOwnAndPooled(own, pooled, [&](Page &page) {
        PAFeed(&page.ctx, reinterpret_cast<const quint32 *>(words.data()), qint32(words.size() * 4), 3);
        PAFeed(&page.ctx, nullptr, 0, 0);
    });
    ASSERT_GT(own.rows(), 60);
    // This shows that the pool was really used. If as many rows went beyond their inline space as
    // before, the comparison below would prove little.
    EXPECT_LT(pooltest::RowsBeyondInline(pooled.store), pooltest::RowsBeyondInline(own.store));
    // The bound C::Raw + 2 takes in the raw cell and the column after it.
    pooltest::ExpectSameCells(own.store, pooled.store, C::Raw + 2);
    // The detail text is built from the stored row, so it also checks that pooled bytes are found
    // again when a row is opened later.
    for (qint64 r = 0; r < own.rows(); ++r)
        EXPECT_EQ(own.detail(r), pooled.detail(r)) << r;
}

} // namespace
