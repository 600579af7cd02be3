// Packet capture files from rows carrying Ethernet frames: frames rebuilt
// from cells, packet times, the PCAP and PCAPNG layouts byte for byte, and
// the files read back by Wireshark's tools (capinfos, tshark).

#include "pa/framework/PAPacketExport.h"
#include "pa/framework/ProtocolRegistry.h"
#include "pa/modules/t1s/T1SModule.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtEndian>
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// Reads four bytes from the offset, least significant first: D4 C3 B2 A1 gives 0xA1B2C3D4. The
// offset is not checked here, so a caller has to know that four bytes remain, which is why some
// tests assert the file size first.
quint32 le32(const QByteArray &b, int at)
{
    quint32 v = 0;
    // Goes from the highest byte down. The cast to quint8 matters where char is signed: a byte of
    // 0x80 or more would otherwise be sign-extended and overwrite the bits already gathered.
    for (int i = 3; i >= 0; --i)
        v = (v << 8) | quint8(b[at + i]);
    return v;
}

// Puts layout byte 1 in front of the payload, the form that stands for raw bytes. An empty payload
// still gives a cell of one byte, which differs from an empty cell.
QByteArray rawCell(const QByteArray &payload) { return QByteArray(1, char(1)) + payload; }

// Byte i is seed * 31 + i * 7 modulo 256, so seed 1 starts 31, 38, 45. The step shows up shifted
// or swapped bytes, and the seed tells the payloads of different rows apart.
QByteArray payloadOf(int n, int seed)
{
    QByteArray p(n, 0);
    for (int i = 0; i < n; ++i)
        p[i] = char((seed * 31 + i * 7) & 0xFF);
    return p;
}

// A row in the first column layout (values 1..4: destination, source, type, data).
PAReportRecord frameRow(qint64 timePs, const QString &dst, const QString &src, const QString &type,
                        const QByteArray &dataCell)
{
    // The cells count from 0 and cell 0 holds a label here, so the address, type and data cells
    // land on 1 to 4. The time is in picoseconds.
    PAReportRecord r;
    r.time = timePs;
    r.cells[0] = QStringLiteral("Frame");
    r.cells[1] = dst;
    r.cells[2] = src;
    r.cells[3] = type;
    r.cells[4] = dataCell;
    return r;
}

// A row with a text in cell 0 and nothing else, which the writer has to pass over without counting
// a packet.
PAReportRecord eventRow(qint64 timePs, const QString &text)
{
    PAReportRecord r;
    r.time = timePs;
    r.cells[0] = text;
    return r;
}

// Lets the writer read rows from a plain vector. Row() hands out a reference into it and does not
// check the index, so a test fills the vector before writing and leaves it alone during the call.
class VectorRows final : public PAPacketRows {
public:
    qint64 Count() const override { return qint64(rows.size()); }
    const PAReportRecord &Row(qint64 i) const override { return rows[size_t(i)]; }
    std::vector<PAReportRecord> rows;
};

// One less than the number of columns, as with 11 for twelve columns further down. It has to
// exceed 7 for the second cell layout, whose data is value 7.
constexpr int kValueColumns = 9;   // a table of ten columns

// Setting 0 with neither an origin nor a start time: the file's time is the row's picoseconds
// divided by 1,000,000.
PAPacketTime setting0() { return PAPacketTime{0, PANoTime, 0}; }

} // namespace

TEST(PacketTime, RowTimesUnderTheTimeSettings)
{
    // With a start time, 1600000000000 ms and 2.5 s give 1600000002500000 us. Under setting 3 the
    // origin is subtracted first: 10500000000 - 10000000000 ps is 500 us. A row before the origin
    // gives 0 instead of wrapping round in the unsigned result, and an unknown origin subtracts
    // nothing.
    struct Case {
        const char *what;
        // In order: the time setting, the origin in picoseconds, the start in milliseconds since
        // the epoch.
        PAPacketTime time;
        qint64 ps;
        // Whole microseconds with the rest cut off, not rounded: 1999999 ps gives 1.
        quint64 micros;
    } cases[] = {
        {"date and time", {1, PANoTime, 1600000000000}, 2500000000000, 1600000002500000ull},
        {"date and time, start unknown", {1, PANoTime, 0}, 2500000000000, 2500000},
        {"timing", {0, 10000000000, 1600000000000}, 2500000000000, 2500000},
        {"sample count", {2, PANoTime, 1600000000000}, 1999999, 1},
        {"from 0 s, later", {3, 10000000000, 1600000000000}, 10500000000, 500},
        {"from 0 s, earlier", {3, 10000000000, 0}, 5000000000, 0},
        {"from 0 s, the origin itself", {3, 10000000000, 0}, 10000000000, 0},
        {"from 0 s, one row only", {3, PANoTime, 0}, 10500000000, 10500},
        {"no time", {1, PANoTime, 1600000000000}, PANoTime, 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(RowTimeMicros(c.ps, c.time), c.micros) << c.what;
}

TEST(PacketFrame, AddressAndTypeTexts)
{
    const quint8 want[6] = {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB};
    // Dashes, colons, blanks or no separators at all are accepted, with digits in either case, and
    // all four spellings must give the same six bytes.
    for (const char *text : {"01-23-45-67-89-AB", "01:23:45:67:89:ab", "01 23 45 67 89 AB", "0123456789aB"}) {
        quint8 got[6] = {};
        EXPECT_TRUE(PAHexFieldBytes(QString::fromLatin1(text), got, 6)) << text;
        EXPECT_EQ(std::memcmp(got, want, 6), 0) << text;
    }
    // Five bytes, seven bytes, a letter beyond F, a group of one digit and an empty text are
    // refused. The last text has twelve characters, as many as six bytes need, so it must fail on
    // its x and not on its length.
    for (const char *text : {"0123456789", "01-23-45-67-89-AB-CD", "01-23-45-67-89-AG", "1-23-45-67-89-AB", "",
                             "0x0123456789"}) {
        quint8 got[6];
        EXPECT_FALSE(PAHexFieldBytes(QString::fromLatin1(text), got, 6)) << text;
    }
}

TEST(PacketFrame, FrameFromTheCellsOfARow)
{
    const QByteArray payload = payloadOf(46, 1);
    // Shared by all calls below, so each success has to replace the earlier frame and not append
    // to it.
    QByteArray frame;
    // The type's leading token: a value, a blank and its name in parentheses.
    ASSERT_TRUE(RowFrameBytes(frameRow(0, "FF-FF-FF-FF-FF-FF", "02:00:00:00:00:01", "  0806 (ARP)", rawCell(payload)),
                              kValueColumns, frame));
    // Destination, source and type make 14 bytes, followed by the payload as it stands. With 46
    // payload bytes the frame has 60, the Ethernet minimum without its check sequence.
    EXPECT_EQ(frame, QByteArray::fromHex("ffffffffffff0200000000010806") + payload);
    ASSERT_TRUE(RowFrameBytes(frameRow(0, "FF-FF-FF-FF-FF-FF", "02:00:00:00:00:01", "88F7(PTP)", rawCell(payload)),
                              kValueColumns, frame));
    // The type follows two addresses of six bytes, hence offset 12. Here the name's parenthesis
    // touches the digits, so the token must end there even without a blank.
    EXPECT_EQ(frame.mid(12, 2), QByteArray::fromHex("88f7"));

    // The second layout: values 0, 1, 2 and 7, for a table of more than eight values.
    PAReportRecord second;
    // Cell 0 now holds an address where the first layout has a label, and cells 3 to 6 stay empty.
    second.cells[0] = QStringLiteral("01-23-45-67-89-AB");
    second.cells[1] = QStringLiteral("02-00-00-00-00-02");
    second.cells[2] = QStringLiteral("0800 (IPv4)");
    second.cells[7] = rawCell(payload);
    ASSERT_TRUE(RowFrameBytes(second, kValueColumns, frame));
    EXPECT_EQ(frame, QByteArray::fromHex("0123456789ab0200000000020800") + payload);
    // The same row was accepted with 9 value columns. With 7, the valid indexes end at 6 and the
    // data value is out of reach.
    EXPECT_FALSE(RowFrameBytes(second, 7, frame)) << "data value 7 lies outside a table of eight values";
    // The frame of the successful call before must be gone, so that a caller cannot take it for
    // this row's.
    EXPECT_TRUE(frame.isEmpty());

    // Each of the first five rows spoils one cell of an otherwise good frame, so a wrong
    // acceptance points at one check. "No payload" has the layout byte alone, while "no data cell"
    // lacks even that.
    struct Bad {
        const char *what;
        PAReportRecord row;
    } bad[] = {
        {"short address", frameRow(0, "0123456789", "02:00:00:00:00:01", "0800", rawCell(payload))},
        {"type of three digits", frameRow(0, "01-23-45-67-89-AB", "02:00:00:00:00:01", "800", rawCell(payload))},
        {"type with a prefix", frameRow(0, "01-23-45-67-89-AB", "02:00:00:00:00:01", "0x0800", rawCell(payload))},
        {"no payload", frameRow(0, "01-23-45-67-89-AB", "02:00:00:00:00:01", "0800", rawCell(QByteArray()))},
        {"no data cell", frameRow(0, "01-23-45-67-89-AB", "02:00:00:00:00:01", "0800", QByteArray())},
        {"event row", eventRow(0, "BEACON")},
    };
    for (const Bad &b : bad)
        EXPECT_FALSE(RowFrameBytes(b.row, kValueColumns, frame)) << b.what;
}

TEST(PacketFrame, PayloadByDataCellLayout)
{
    // Eight different bytes, so that the first half, 10 11 12 13, cannot be mistaken for the
    // second half or for every other byte.
    const QByteArray eight = QByteArray::fromHex("1011121314151617");
    // The cell's first byte chooses the layout. Layouts 1, 4 and 5 have the payload right after
    // it. Layout 3 has six bytes in front, the last of them telling one channel from two. With two
    // channels the first half counts, and a cell that ends after those six bytes gives no frame.
    struct Case {
        const char *what;
        QByteArray cell;
        QByteArray payload;   // empty: no frame
    } cases[] = {
        {"raw bytes", QByteArray(1, 1) + eight, eight},
        {"two channels, first half", QByteArray(1, 2) + eight, eight.left(4)},
        {"layout 3, one channel", QByteArray::fromHex("030000000001") + eight, eight},
        {"layout 3, two channels", QByteArray::fromHex("030000000002") + eight, eight.left(4)},
        {"layout 3, too short", QByteArray::fromHex("030000000001"), QByteArray()},
        {"layout 4", QByteArray(1, 4) + eight, eight},
        {"layout 5", QByteArray(1, 5) + eight, eight},
        {"unknown layout", QByteArray(1, 6) + eight, QByteArray()},
    };
    for (const Case &c : cases) {
        QByteArray frame;
        const bool has = RowFrameBytes(frameRow(0, "01-23-45-67-89-AB", "02:00:00:00:00:01", "0800", c.cell),
                                       kValueColumns, frame);
        // An empty expected payload stands for a refusal, so one table covers both outcomes.
        EXPECT_EQ(has, !c.payload.isEmpty()) << c.what;
        if (has) {
            EXPECT_EQ(frame.mid(14), c.payload) << c.what;
        }
    }
}

// GoogleTest makes a new fixture object for each test, so each gets an empty folder of its own,
// removed with the object. Equal file names in different tests do not meet.
class PacketFiles : public ::testing::Test {
protected:
    QString path(const QString &name) const { return dir.path() + QLatin1Char('/') + name; }
    QTemporaryDir dir;
};

TEST_F(PacketFiles, PcapHeaderAndRecordTimes)
{
    VectorRows rows;
    // An event row comes first to show that it takes up neither a record nor a place in the packet
    // count.
    rows.rows.push_back(eventRow(1000000000, QStringLiteral("BEACON")));
    rows.rows.push_back(frameRow(2500000000000, "01-23-45-67-89-AB", "02-00-00-00-00-01", "0800",
                                 rawCell(payloadOf(50, 2))));
    const QString file = path(QStringLiteral("t.pcap"));
    const PAPacketWriteResult r =
        PAWritePacketFile(file, PAPacketFormat::Pcap, rows, kValueColumns, PAPacketTime{1, PANoTime, 1600000000000});
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_EQ(r.packets, 1);
    const QByteArray b = testenv::readFile(file);
    // File header 24, record header 16, and a frame of 14 + 50 bytes. It is an ASSERT because the
    // reads below rely on the size.
    ASSERT_EQ(b.size(), 24 + 16 + 64);
    // Little-endian PCAP: the magic number for microsecond times, version 2.4, a snapshot length
    // of 65535 and link type 1, Ethernet.
    EXPECT_EQ(b.left(24), QByteArray::fromHex("d4c3b2a1020004000000000000000000ffff000001000000"));
    // 1600000000 s plus 2.5 s is split into whole seconds here and 500000 microseconds in the next
    // field.
    EXPECT_EQ(le32(b, 24), 1600000002u);
    EXPECT_EQ(le32(b, 28), 500000u);
    // The captured length, then the length on the wire. They are equal because nothing was cut.
    EXPECT_EQ(le32(b, 32), 64u);
    EXPECT_EQ(le32(b, 36), 64u);
    EXPECT_EQ(b.mid(40, 6), QByteArray::fromHex("0123456789ab"));
}

TEST_F(PacketFiles, PcapngBlocksArePaddedToFourBytes)
{
    VectorRows rows;
    // Frames of 61 bytes (3 padding bytes) and 64 bytes (none).
    rows.rows.push_back(frameRow(3000000, "01-23-45-67-89-AB", "02-00-00-00-00-01", "0800", rawCell(payloadOf(47, 3))));
    rows.rows.push_back(frameRow(5000000, "01-23-45-67-89-AB", "02-00-00-00-00-01", "0800", rawCell(payloadOf(50, 4))));
    const QString file = path(QStringLiteral("t.pcapng"));
    ASSERT_TRUE(PAWritePacketFile(file, PAPacketFormat::Pcapng, rows, kValueColumns, setting0()).ok);
    // The section header block takes 28 bytes and the interface block 20, so the first packet
    // block starts at 48. The interface carries no options, which leaves the time unit at PCAPNG's
    // default of microseconds.
    const QByteArray b = testenv::readFile(file);
    // Section header (version 1.0, length not given) and the Ethernet interface.
    EXPECT_EQ(b.left(48), QByteArray::fromHex("0a0d0d0a1c0000004d3c2b1a01000000ffffffffffffffff1c000000"
                                              "010000001400000001000000ffff000014000000"));
    const int first = 48;
    // Block type 6 is the enhanced packet block. Its total length is 32 + 61 + 3 = 96, padding
    // included, while the two packet lengths below stay at 61.
    EXPECT_EQ(le32(b, first), 6u);
    EXPECT_EQ(le32(b, first + 4), 96u);
    // The time is stored as two 32-bit halves, the upper one first.
    EXPECT_EQ(le32(b, first + 12), 0u);
    EXPECT_EQ(le32(b, first + 16), 3u);   // 3,000,000 ps = 3 us
    EXPECT_EQ(le32(b, first + 20), 61u);
    EXPECT_EQ(le32(b, first + 24), 61u);
    EXPECT_EQ(b.mid(first + 28 + 61, 3), QByteArray(3, 0));
    // The total length is repeated in the block's last four bytes, at 96 - 4, so that a reader can
    // also walk backwards.
    EXPECT_EQ(le32(b, first + 92), 96u);
    const int second = first + 96;
    EXPECT_EQ(le32(b, second + 4), 96u);
    EXPECT_EQ(le32(b, second + 20), 64u);
    // The second block is also 96 bytes long, now as 32 + 64 without padding.
    EXPECT_EQ(b.size(), second + 96);
}

TEST_F(PacketFiles, UpperTimeBitsInPcapng)
{
    VectorRows rows;
    // 2^32 us + 7 us.
    rows.rows.push_back(frameRow((qint64(1) << 32) * 1000000 + 7000000, "01-23-45-67-89-AB", "02-00-00-00-00-01",
                                 "0800", rawCell(payloadOf(46, 5))));
    const QString file = path(QStringLiteral("hi.pcapng"));
    ASSERT_TRUE(PAWritePacketFile(file, PAPacketFormat::Pcapng, rows, kValueColumns, setting0()).ok);
    const QByteArray b = testenv::readFile(file);
    // The upper half counts units of 2^32 us and so reads 1, leaving 7 in the lower half. A time
    // cut to 32 bits would give 0 and 7.
    EXPECT_EQ(le32(b, 48 + 12), 1u);
    EXPECT_EQ(le32(b, 48 + 16), 7u);
}

TEST_F(PacketFiles, OnlyTheLastRowCarriesAFrame)
{
    VectorRows rows;
    // Five rows without a frame come first, so a writer that judged the table by its first rows
    // would miss the packet.
    for (int i = 0; i < 5; ++i)
        rows.rows.push_back(eventRow(i * 1000000, QStringLiteral("SYNC")));
    rows.rows.push_back(frameRow(9000000, "01-23-45-67-89-AB", "02-00-00-00-00-01", "0800", rawCell(payloadOf(46, 6))));
    for (PAPacketFormat f : {PAPacketFormat::Pcap, PAPacketFormat::Pcapng}) {
        const QString file = path(f == PAPacketFormat::Pcap ? QStringLiteral("last.pcap") : QStringLiteral("last.pcapng"));
        const PAPacketWriteResult r = PAWritePacketFile(file, f, rows, kValueColumns, setting0());
        EXPECT_TRUE(r.ok);
        EXPECT_EQ(r.packets, 1);
        // The frame is 14 + 46 = 60 bytes, a multiple of four, so PCAPNG adds no padding: 100
        // bytes in one format and 140 in the other.
        EXPECT_EQ(QFileInfo(file).size(), f == PAPacketFormat::Pcap ? 24 + 16 + 60 : 48 + 32 + 60);
    }
}

TEST_F(PacketFiles, NoFrameLeavesNoFileAndAnExistingOneAlone)
{
    VectorRows rows;
    rows.rows.push_back(eventRow(0, QStringLiteral("BEACON")));
    // Looks like a frame, but its destination has five bytes, so the table as a whole still yields
    // no packet.
    rows.rows.push_back(frameRow(1, "0123456789", "02-00-00-00-00-01", "0800", rawCell(payloadOf(46, 7))));
    for (PAPacketFormat f : {PAPacketFormat::Pcap, PAPacketFormat::Pcapng}) {
        const QString fresh = path(QStringLiteral("none%1").arg(int(f)));
        EXPECT_FALSE(PAWritePacketFile(fresh, f, rows, kValueColumns, setting0()).ok);
        EXPECT_FALSE(QFile::exists(fresh));
        const QString kept = path(QStringLiteral("kept%1").arg(int(f)));
        // A failed export must not empty or replace a file that already has the chosen name.
        ASSERT_TRUE(testenv::writeFile(kept, "earlier capture"));
        EXPECT_FALSE(PAWritePacketFile(kept, f, rows, kValueColumns, setting0()).ok);
        EXPECT_EQ(testenv::readFile(kept), QByteArray("earlier capture"));
    }
    // No rows at all must fail in the same way as rows without frames.
    VectorRows empty;
    EXPECT_FALSE(PAWritePacketFile(path(QStringLiteral("empty")), PAPacketFormat::Pcap, empty, kValueColumns,
                                   setting0())
                     .ok);
}

TEST_F(PacketFiles, UnwritableFolderFails)
{
    VectorRows rows;
    // The row is a good frame, so the failure can be put down to the absent folder and not to a
    // lack of packets.
    rows.rows.push_back(frameRow(0, "01-23-45-67-89-AB", "02-00-00-00-00-01", "0800", rawCell(payloadOf(46, 8))));
    const PAPacketWriteResult r = PAWritePacketFile(path(QStringLiteral("missing/x.pcap")), PAPacketFormat::Pcap, rows,
                                                    kValueColumns, setting0());
    EXPECT_FALSE(r.ok);
    EXPECT_FALSE(r.error.isEmpty());
}

TEST_F(PacketFiles, LongFramesAreCut)
{
    VectorRows rows;
    rows.rows.push_back(
        frameRow(0, "01-23-45-67-89-AB", "02-00-00-00-00-01", "0800", rawCell(payloadOf(70000, 9))));
    const QString file = path(QStringLiteral("long.pcapng"));
    ASSERT_TRUE(PAWritePacketFile(file, PAPacketFormat::Pcapng, rows, kValueColumns, setting0()).ok);
    const QByteArray b = testenv::readFile(file);
    // The frame has 70014 bytes and its record keeps 65535, the snapshot length named in the
    // interface block.
    EXPECT_EQ(le32(b, 48 + 20), 65535u);
    EXPECT_EQ(le32(b, 48 + 24), 14u + 70000u) << "the length on the wire stays the frame's";
    // One padding byte brings 65535 up to 65536, so the block is 65568 bytes long and the file
    // 65616.
    EXPECT_EQ(le32(b, 48 + 4), 32u + 65535u + 1u);
    EXPECT_EQ(b.size(), 48 + 32 + 65536);
}

TEST_F(PacketFiles, ManyRowsKeepTheirOrder)
{
    // Enough rows for the records to be made in several runs at once.
    VectorRows rows;
    // The row numbers of the frames in the order they were added, against which the file is walked
    // below.
    std::vector<int> sizes;
    for (int i = 0; i < 10000; ++i) {
        // Every third row is an event, leaving 6667 frames among 10000 rows. A record's place in
        // the file therefore differs from its row number.
        if (i % 3 == 1) {
            rows.rows.push_back(eventRow(qint64(i) * 1000000, QStringLiteral("SYNC")));
            continue;
        }
        // Sizes run from 46 to 345 bytes, row 2 for example having 46 + 26 = 72, so a record's
        // offset cannot be computed from its index alone.
        const int payload = 46 + (i * 13) % 300;
        QByteArray p = payloadOf(payload, i);
        // Writes the row number into the first four payload bytes, which ties the record's content
        // to its row independently of its time.
        qToLittleEndian<qint32>(i, p.data());
        rows.rows.push_back(frameRow(qint64(i) * 1000000, "01-23-45-67-89-AB", "02-00-00-00-00-01", "88B5", rawCell(p)));
        sizes.push_back(i);
    }
    const QString file = path(QStringLiteral("many.pcap"));
    const PAPacketWriteResult r = PAWritePacketFile(file, PAPacketFormat::Pcap, rows, kValueColumns, setting0());
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.packets, qint64(sizes.size()));
    const QByteArray b = testenv::readFile(file);
    int at = 24;
    for (int row : sizes) {
        // Makes sure of the record header, the 14 bytes of Ethernet header and the 4 of the row
        // number before they are read.
        ASSERT_LE(at + 16 + 18, b.size());
        // Row i has the time i us. All are below one second, so the microseconds field alone
        // equals the row number.
        EXPECT_EQ(le32(b, at + 4), quint32(row)) << row;   // row us
        EXPECT_EQ(qint32(le32(b, at + 16 + 14)), row);
        // Steps over the record header and the captured length. One wrong length would throw off
        // every later record, and the check after the loop catches bytes left over.
        at += 16 + int(le32(b, at + 8));
    }
    EXPECT_EQ(at, b.size());
}

TEST(PacketRows, StoreRowsBelowTheCountTaken)
{
    PARowStore store;
    store.Append(frameRow(0, "01-23-45-67-89-AB", "02-00-00-00-00-01", "0800", rawCell(payloadOf(46, 1))));
    // Takes the store's row count when it is made. The row appended next must not show up, so an
    // export keeps to the rows present at its start.
    const PAStorePacketRows rows(store);
    store.Append(eventRow(1, QStringLiteral("later")));
    EXPECT_EQ(rows.Count(), 1);
    EXPECT_EQ(rows.Row(0).cells.At(3).toString(), QStringLiteral("0800"));
}

// ---- read back by Wireshark's tools ----------------------------------------------------

namespace {

// Returns what the tool printed, or a text starting with "FAILED: " and its error output if it did
// not start, ran beyond 60 seconds, crashed or returned an error code. The failure then shows up
// in the caller's comparison.
QString runTool(const QString &program, const QStringList &args)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return QStringLiteral("FAILED: ") + QString::fromLocal8Bit(p.readAllStandardError());
    return QString::fromLocal8Bit(p.readAllStandardOutput());
}

// Holds the cell texts as the rows get them; the test turns them into tshark's spelling for the
// comparison.
struct SentFrame {
    QString dst, src, type;
    int payloadBytes;
    qint64 timePs;
};

} // namespace

TEST_F(PacketFiles, WiresharkReadsBothFormats)
{
    if (QStandardPaths::findExecutable(QStringLiteral("tshark")).isEmpty() ||
        QStandardPaths::findExecutable(QStringLiteral("capinfos")).isEmpty())
        GTEST_SKIP() << "tshark or capinfos is not installed";
    // The frames mix separators, letter case and types with and without a name. 47 payload bytes
    // need padding in PCAPNG, 1486 make a full frame of 1500, and the last time has picoseconds
    // that must be cut and not rounded up.
    const SentFrame sent[] = {
        // Experimental EtherTypes: their payload is shown as data, whatever it holds.
        {"FF-FF-FF-FF-FF-FF", "02-00-00-00-00-01", "88B5 (Local Experimental 1)", 46, 1250000000},
        {"02-00-00-00-00-01", "02-00-00-00-00-02", "88B6", 47, 2500000000000},
        {"01:00:5e:00:00:fb", "02:00:00:00:00:02", "88b5", 1486, 3000000007000},
        {"33-33-00-00-00-01", "02-00-00-00-00-03", "88B6 (Local Experimental 2)", 100, 3999999999999},
    };
    VectorRows rows;
    rows.rows.push_back(eventRow(1000, QStringLiteral("BEACON")));
    for (int i = 0; i < 4; ++i) {
        rows.rows.push_back(frameRow(sent[i].timePs, sent[i].dst, sent[i].src, sent[i].type,
                                     rawCell(payloadOf(sent[i].payloadBytes, i))));
        // An event right after each frame, so that frames and skipped rows alternate.
        rows.rows.push_back(eventRow(sent[i].timePs + 1, QStringLiteral("ESDOK")));
    }
    // Timing, date and time, and from 0 s (the store's second row, the first
    // frame, is the origin).
    struct Setting {
        PAPacketTime time;
        // 1600000000000 ms are 1600000000000000 us. Under setting 3 the start time is given but
        // must have no effect, hence 0.
        qint64 offsetUs;   // added to the row's microseconds
    } settings[] = {{{0, PANoTime, 0}, 0},
                    {{1, PANoTime, 1600000000000}, 1600000000000000},
                    {{3, sent[0].timePs, 1600000000000}, 0}};
    for (PAPacketFormat f : {PAPacketFormat::Pcap, PAPacketFormat::Pcapng}) {
        for (const Setting &s : settings) {
            // The three settings share one name per format, so the later exports also have to
            // replace an existing file.
            const QString file = path(f == PAPacketFormat::Pcap ? QStringLiteral("w.pcap") : QStringLiteral("w.pcapng"));
            ASSERT_TRUE(PAWritePacketFile(file, f, rows, kValueColumns, s.time).ok);
            // The word boundary keeps a count such as 40 from passing as 4.
            EXPECT_TRUE(runTool(QStringLiteral("capinfos"), {QStringLiteral("-c"), file})
                            .contains(QRegularExpression(QStringLiteral("Number of packets:\\s+4\\b"))));
            const QStringList lines =
                runTool(QStringLiteral("tshark"),
                        {QStringLiteral("-r"), file, QStringLiteral("-T"), QStringLiteral("fields"), QStringLiteral("-e"),
                         QStringLiteral("eth.dst"), QStringLiteral("-e"), QStringLiteral("eth.src"),
                         QStringLiteral("-e"), QStringLiteral("eth.type"), QStringLiteral("-e"),
                         QStringLiteral("frame.len"), QStringLiteral("-e"), QStringLiteral("frame.time_epoch")})
                    .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
            ASSERT_EQ(lines.size(), 4) << lines.join(QLatin1Char('\n')).toStdString();
            for (int i = 0; i < 4; ++i) {
                const QStringList fields = lines[i].split(QLatin1Char('\t'));
                ASSERT_EQ(fields.size(), 5) << lines[i].toStdString();
                auto colons = [](QString t) { return t.replace(QLatin1Char('-'), QLatin1Char(':')).toLower(); };
                EXPECT_EQ(fields[0], colons(sent[i].dst));
                EXPECT_EQ(fields[1], colons(sent[i].src));
                EXPECT_EQ(fields[2], QStringLiteral("0x") + sent[i].type.left(4).toLower());
                EXPECT_EQ(fields[3].toInt(), 14 + sent[i].payloadBytes);
                // The origin comes off before the division, in picoseconds. For the second frame,
                // 2500000000000 - 1250000000 ps gives 2498750 us, or 2.498750 s.
                const qint64 ps = s.time.setting == 3 ? sent[i].timePs - s.time.originPs : sent[i].timePs;
                const qint64 us = ps / 1000000 + s.offsetUs;
                // The fraction is padded to six digits: 1250 us must read 0.001250, not 0.1250.
                // The comparison is by prefix because tshark may print more decimals.
                const QString epoch = QStringLiteral("%1.%2").arg(us / 1000000).arg(us % 1000000, 6, 10, QLatin1Char('0'));
                EXPECT_TRUE(fields[4].startsWith(epoch)) << fields[4].toStdString() << " vs " << epoch.toStdString();
            }
            const QString detail = runTool(QStringLiteral("tshark"), {QStringLiteral("-r"), file, QStringLiteral("-V")});
            // Needed before the two checks below, which a tool that failed to run would pass for
            // want of any output to search.
            EXPECT_FALSE(detail.startsWith(QStringLiteral("FAILED")));
            EXPECT_FALSE(detail.contains(QStringLiteral("Malformed"), Qt::CaseInsensitive));
            EXPECT_FALSE(detail.contains(QStringLiteral("Expert Info (Error"), Qt::CaseInsensitive));
        }
    }
}

// A 10BASE-T1S row keeps the first 2048 bytes after the type of a longer
// frame and counts them all: the files give the true length on the wire,
// so that a reader sees a frame cut short, not a malformed one.
TEST_F(PacketFiles, RowsThatKeepTheFirstBytesGiveTheTrueLength)
{
    using namespace pa::modules::t1s;
    // An IPv4/UDP datagram of 3000 bytes (header checksum left 0).
    QByteArray ip = QByteArray::fromHex("450000000001000040110000c0a80001c0a80002") + QByteArray(2980, 0);
    // The total length field of the IPv4 header, high byte first: 3000 is 0x0BB8.
    ip[2] = char(3000 >> 8);
    ip[3] = char(3000 & 0xFF);
    const QByteArray udp = QByteArray::fromHex("1f401f410b") + QByteArray(1, char(0xA4)) + QByteArray(2, 0);
    ip.replace(20, 8, udp);   // ports 8000 -> 8001, length 2980
    // Starts behind the 20 bytes of IPv4 header and 8 of UDP header, which must stay intact for
    // tshark to decode them.
    for (int i = 28; i < ip.size(); ++i)
        ip[i] = char(i * 5);
    // The row counts 3004 bytes after the type, including the four of the check sequence. The
    // file's length must leave those four out, hence 14 + 3000 below.
    const int count = ip.size() + 4;   // with the FCS
    // The datagram has to be longer than what a row keeps; otherwise nothing would be cut and the
    // test would show nothing.
    ASSERT_GT(ip.size(), XBaseT1SFrameDataSize);
    VectorRows rows;
    PAReportRecord r;
    r.time = 5000000;
    // One number packs the EtherType, the two flags and the byte count. The count is widened to 64
    // bits before the shift so that its upper bits are not lost.
    const quint64 fields = 0x0800 | T1SFieldOk | T1SFieldEnded | (quint64(quint32(count)) << T1SFieldCountShift);
    // Reserves room for two addresses and the kept bytes and returns where to write them. Both
    // copies below are done before the row is added to the table.
    quint8 *bytes = r.cells.SetCompact(T1SCompactRow(), fields, quint32(12 + XBaseT1SFrameDataSize));
    // The length is given as 12 because the addresses contain zero bytes, at which a string copy
    // would stop.
    std::memcpy(bytes, "\x02\x00\x00\x00\x00\x02\x02\x00\x00\x00\x00\x01", 12);
    std::memcpy(bytes + 12, ip.constData(), size_t(XBaseT1SFrameDataSize));
    rows.rows.push_back(r);
    // 2062 bytes are in the file, against 3014 on the wire.
    const quint32 captured = 14 + XBaseT1SFrameDataSize, onWire = 14 + 3000;
    const int valueColumns = 11;   // the module's twelve columns
    for (PAPacketFormat format : {PAPacketFormat::Pcap, PAPacketFormat::Pcapng}) {
        const bool ng = format == PAPacketFormat::Pcapng;
        SCOPED_TRACE(ng ? "PCAPNG" : "PCAP");
        const QString file = path(ng ? QStringLiteral("cut.pcapng") : QStringLiteral("cut.pcap"));
        ASSERT_TRUE(PAWritePacketFile(file, format, rows, valueColumns, setting0()).ok);
        const QByteArray b = testenv::readFile(file);
        const int record = ng ? 48 : 24;
        // The captured length and the length on the wire sit 20 and 24 bytes into a PCAPNG packet
        // block, but 8 and 12 bytes into a PCAP record.
        EXPECT_EQ(le32(b, record + (ng ? 20 : 8)), captured);
        EXPECT_EQ(le32(b, record + (ng ? 24 : 12)), onWire);
        // The byte checks above have already run, so without tshark just the reading back is left
        // out.
        if (QStandardPaths::findExecutable(QStringLiteral("tshark")).isEmpty())
            continue;
        const QString fields = runTool(QStringLiteral("tshark"),
                                       {QStringLiteral("-r"), file, QStringLiteral("-T"), QStringLiteral("fields"),
                                        QStringLiteral("-e"), QStringLiteral("frame.len"), QStringLiteral("-e"),
                                        QStringLiteral("frame.cap_len"), QStringLiteral("-e"), QStringLiteral("ip.len")});
        // tshark must report 3014, 2062 and the datagram's own 3000. Were the captured length
        // given as the wire length, the IPv4 header would claim more bytes than the frame had.
        EXPECT_EQ(fields.trimmed(), QStringLiteral("%1\t%2\t3000").arg(onWire).arg(captured));
        const QString detail = runTool(QStringLiteral("tshark"), {QStringLiteral("-r"), file, QStringLiteral("-V")});
        EXPECT_FALSE(detail.contains(QStringLiteral("Malformed"), Qt::CaseInsensitive)) << detail.toStdString();
    }
}
