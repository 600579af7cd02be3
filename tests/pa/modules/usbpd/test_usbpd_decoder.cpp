// The USB PD decoder: rows of the demonstration line, ordered sets, data
// objects and their rows, extended messages, errors, statistics.

#include "tests/pa/modules/usbpd/UsbPdTestPage.h"

#include "pa/modules/common/StatTreeShape.h"
#include "pa/modules/usbpd/UsbPdTables.h"
#include "sim/pa/UsbPdWords.h"

#include <QRegularExpression>

#include <map>

using namespace pa::modules::usbpd;
using usbpdtest::packet;
using usbpdtest::Page;
namespace C = UsbPdCell;

namespace {

// The rows the decoder makes of one packet.
int rowsOf(const simpa::UsbPdPacket &p)
{
    // Resets (kind 5 and up) have no data objects, a cut packet is reported as one row, and an
    // extended message keeps its bytes together in one cell.
    if (p.sop >= 5 || p.cutShort || p.hasExtHeader)
        return 1;
    // A control message has no object but still takes a row; a message with five objects takes
    // five.
    return std::max<int>(1, int(p.objects.size()));
}

TEST(UsbPdDecoder, DemonstrationLineGivesTheScriptsRows)
{
    // The seed and the time span matter: the word source below is given the same seed 7, so this
    // list describes the packets that source plays. Times are in picoseconds, which makes the span
    // 0.4 s.
    const auto timed = simpa::UsbPdScriptUntil(7, 400000000000ull);   // the first cycle
    std::vector<simpa::UsbPdPacket> packets;
    for (const auto &t : timed)
        packets.push_back(t.packet);
    ASSERT_GT(packets.size(), 40u);
    const auto source = simpa::makeUsbPdWordSource([] {
        sim::PaStreamConfig c;
        c.seed = 7;
        c.sampleRate = 10000000;
        return c;
    }());
    std::vector<uint32_t> words;
    // Runs 2 ms past the start of the last packet, so that its end mark is among the words;
    // without it the last row would be missing.
    source->produce(timed.back().startPs + 2000000000ull, words);
    Page page;
    page.capture(std::vector<quint32>(words.begin(), words.end()));

    qint64 r = 0;
    std::map<int, int> messages;
    std::map<int, int> objectBytes;   // data messages: 4 bytes a data object
    for (const auto &p : packets) {
        // Walks the script and the rows side by side: r is the packet's first row and last its
        // final one. The script's sequence text belongs to the final row, while message type,
        // error and class are checked on the first.
        const int n = rowsOf(p);
        // Stops the test before a row beyond the store is read.
        ASSERT_LE(r + n, page.rows());
        const qint64 last = r + n - 1;
        EXPECT_EQ(page.text(last, C::Sequence).toStdString(), p.sequence) << "row " << last;
        if (p.sop < 5) {
            // Bits 14 to 12 of the header hold the object count and bits 4 to 0 the type.
            const int count = (p.header >> 12) & 7;
            const int type = p.header & 0x1F;
            // Maps a header to the index of the status texts. 0x0041 has count 0 and type 1,
            // giving 17 (GoodCRC); 0x1161 has count 1 and type 1, giving 49 (Source_Capabilities);
            // 0xF1A1 also has bit 15 set, giving 81. A count of 0 is tested first and wins over
            // bit 15.
            const int index = count == 0 ? 16 + type : (p.header & 0x8000) ? 80 + type : 48 + type;
            EXPECT_EQ(page.value(r, C::MessageType).toInt(), index) << "row " << r;
            EXPECT_EQ(page.value(r, C::MessageId).toInt(), (p.header >> 9) & 7);
            ++messages[index];
            // Extended messages are left out here, since their length isn't a number of objects,
            // and so are cut packets.
            if (index >= 48 && index < 80 && !p.cutShort)
                objectBytes[index] += 4 * int(p.objects.size());
        }
        EXPECT_EQ(page.text(r, C::Error), p.crcError ? "CRC-32" : p.cutShort ? "EOP" : "");
        // The colour class is 0 for a packet with an error whatever its type, 15 for a reset, and
        // otherwise the one the table gives for the message index.
        const int cls = p.cutShort || p.crcError ? 0 : p.sop >= 5 ? 15 : UsbPdRowClass(page.value(r, C::MessageType).toInt());
        EXPECT_EQ(page.flags(r) & 0x1F, cls) << "row " << r;
        // Continuation rows carry the class plus 16, so Source_Capabilities is 3 on its first row
        // and 19 on the others. They have no message type.
        for (int k = 1; k < n; ++k) {
            EXPECT_EQ(page.flags(r + k), cls + 16) << "row " << r + k;
            EXPECT_FALSE(page.value(r + k, C::MessageType).isValid());
        }
        r += n;
    }
    // Equality shows that the decoder made no row beyond those the script explains.
    EXPECT_EQ(r, page.rows());
    // The statistics count what the rows show.
    const PTC_STAT_LIST tree = page.stat()->Snapshot();
    // The tree is flat: the root, then one entry for each message kind seen. Resets were not
    // counted above, so they must not add an entry either.
    ASSERT_EQ(tree.size(), int(messages.size()) + 1);
    EXPECT_STREQ(tree[0].name, "USB PD");
    int withData = 0;
    for (int i = 1; i < tree.size(); ++i) {
        // v1 is the message index and v2 the number of packets. Looking up a kind the script
        // doesn't have yields 0, so an unexpected entry with a count fails.
        EXPECT_EQ(tree[i].v2, messages[tree[i].v1]) << tree[i].name;
        EXPECT_STREQ(tree[i].name, UsbPdStatusText(tree[i].v1));
        // The navigator's "Bytes" of a message kind: the data its messages
        // carried (none for a control message).
        ASSERT_TRUE(tree[i].subList && !tree[i].subList->isEmpty());
        EXPECT_EQ(tree[i].v3, tree[i].subList->at(0).v3) << tree[i].name;
        if (tree[i].v1 >= 48 && tree[i].v1 < 80) {
            EXPECT_EQ(tree[i].v3, objectBytes[tree[i].v1]) << tree[i].name;
            withData += tree[i].v3 > 0 ? 1 : 0;
        } else if (tree[i].v1 < 48) {
            EXPECT_EQ(tree[i].v3, 0) << tree[i].name;
        }
    }
    // Keeps the byte comparison from passing on zeros alone: at least four kinds of data message
    // must have carried bytes.
    EXPECT_GT(withData, 3);
    // The navigator shows every message kind under the root, none under
    // another: a kind's "Data" item is in its own sub-list.
    QStringList kinds;
    for (int i = 1; i < tree.size(); ++i)
        kinds << QString::fromUtf8(tree[i].name);
    EXPECT_EQ(testsupport::statTreeShape(tree), "USB PD(" + kinds.join(',') + ")");
    // The first row that completes a packet shows the rate; no other does.
    const qint64 first = rowsOf(packets[0]) - 1;
    // The rate is shown on the row that ends the first packet, hence the last of its rows and not
    // row 0 when it has several objects.
    EXPECT_EQ(page.text(first, C::Information), "300.000 kbps");
    for (qint64 k = 0; k < page.rows(); ++k) {
        if (k != first) {
            EXPECT_FALSE(page.text(k, C::Information).endsWith("kbps")) << k;
        }
    }
}

TEST(UsbPdDecoder, OutsideReferencePacketAndItsDetail)
{
    Page page;
    // In 0x1161 bits 7 and 6 are 01, which is revision 2.0, and bits 8 and 5 give SRC and DFP. The
    // object 0x0001912C holds 100 in bits 19 to 10 and 300 in bits 9 to 0: 100 steps of 50 mV are
    // 5.00 V, 300 steps of 10 mA are 3.00 A.
    page.capture({packet(0x1161, {0x0001912C})});
    ASSERT_EQ(page.rows(), 1);
    // The CRC is written out instead of computed with the simulator's function, so an error shared
    // by simulator and decoder can't hide.
    EXPECT_EQ(page.text(0, C::Sequence), "SOP H:1161 D[0]:0001912C CRC:20C4306E EOP");
    EXPECT_EQ(page.text(0, C::MessageType), "Source_Capabilities");
    EXPECT_EQ(page.text(0, C::Role), "DFP/SRC");
    EXPECT_EQ(page.text(0, C::Rev), "2.0");
    const QString d = page.detail(0);
    EXPECT_TRUE(d.contains("Voltage(5.00 V)")) << d.toStdString();
    EXPECT_TRUE(d.contains("Maximum Current(3.00 A)"));
    EXPECT_FALSE(d.contains("Unchunked"));
    EXPECT_FALSE(d.contains("EPR Mode Capable"));

    Page rev3;
    // 0x11A1 differs from 0x1161 in the revision bits alone (10, revision 3.0). The object is the
    // same, so the two extra lines depend on the header.
    rev3.capture({packet(0x11A1, {0x0001912C})});
    const QString d3 = rev3.detail(0);
    EXPECT_TRUE(d3.contains("Unchunked Extended Messages Supported(0)")) << d3.toStdString();
    EXPECT_TRUE(d3.contains("EPR Mode Capable(0)"));
    EXPECT_TRUE(d3.contains("Voltage(5.00 V)"));
}

TEST(UsbPdDecoder, OrderedSetsWithOneOrTwoWrongKCodes)
{
    // Three matching codes out of four are enough. 18 18 06 11 agrees in three places with both 18
    // 18 18 11 and 18 18 06 06, and the lower kind 0 is expected. 06 06 18 11 agrees with no set
    // in more than two places and gives 7, the unknown kind.
    const struct {
        int k[4];
        int kind;
    } cases[] = {
        {{0x18, 0x18, 0x18, 0x11}, 0}, {{0x18, 0x18, 0x06, 0x11}, 0}, {{0x18, 0x18, 0x06, 0x06}, 1},
        {{0x18, 0x06, 0x18, 0x06}, 2}, {{0x18, 0x19, 0x19, 0x06}, 3}, {{0x18, 0x19, 0x06, 0x11}, 4},
        {{0x07, 0x07, 0x07, 0x19}, 5}, {{0x07, 0x18, 0x07, 0x06}, 6}, {{0x06, 0x06, 0x18, 0x11}, 7},
    };
    for (const auto &c : cases)
        EXPECT_EQ(UsbPdMatchOrderedSet(c.k), c.kind) << c.k[0] << " " << c.k[1] << " " << c.k[2] << " " << c.k[3];
}

TEST(UsbPdDecoder, RequestOfAnAugmentedPositionIsAPpsRdo)
{
    Page page;
    // Source_Capabilities (rev 3.0): a fixed PDO and a PPS APDO; then a Request of position 2.
    page.capture({packet(0x21A1, {0x0001912C, 0xC1A4213C}), packet(0x1082, {0x20038428})});
    ASSERT_EQ(page.rows(), 3);
    // Position 2 in the top bits of the request becomes the zero-based D[1], followed by the
    // object found there and its type 3, the top two bits of 0xC1A4213C. That type decides how the
    // request is read.
    EXPECT_EQ(page.text(2, C::Information), "D[1]:C1A4213C,3;");
    const QString d = page.detail(2);
    EXPECT_TRUE(d.contains("Type = Programmable(20038428)")) << d.toStdString();
    // Read as a programmable request, 0x20038428 holds 450 from bit 9 up and 40 in its low bits:
    // 450 steps of 20 mV are 9.00 V, 40 steps of 50 mA are 2.00 A.
    EXPECT_TRUE(d.contains("Output Voltage(9.00 V)"));
    EXPECT_TRUE(d.contains("Operating Current(2.00 A)"));
    // Positions the last capabilities message does not have, and position 0.
    Page other;
    // Position 7 becomes D[6], beyond the single object announced, and position 0 becomes D[-1].
    // Both must give NONE and not an index into the table.
    other.capture({packet(0x11A1, {0x0001912C}), packet(0x1082, {0x70038428}), packet(0x1082, {0x00038428})});
    ASSERT_EQ(other.rows(), 3);
    EXPECT_EQ(other.text(1, C::Information), "D[6]:NONE;");
    EXPECT_EQ(other.text(2, C::Information), "D[-1]:NONE;");
    EXPECT_FALSE(other.detail(1).contains("Type ="));
}

TEST(UsbPdDecoder, ObjectPositionsBeyondTheTablesStayInside)
{
    // EPR_Request pairs without a capabilities message grow the position
    // counter past the tables: nothing is written outside them.
    std::vector<simpa::UsbPdPacket> packets;
    // Header 0x2089 has count 2 and type 9. The message number goes into bits 11 to 9, three bits
    // wide, hence the mask with 7.
    for (int i = 0; i < 20; ++i)
        packets.push_back(packet(uint16_t(0x2089 | ((i & 7) << 9)), {0x70038428, 0xC1A4213C}));
    Page page;
    page.capture(packets);
    EXPECT_EQ(page.rows(), 40);
    // No capabilities message was captured, so neither the first position nor position 16 may
    // report a type left behind by the requests.
    EXPECT_EQ(page.decoder()->SourcePdoType(0), -1);
    EXPECT_EQ(page.decoder()->SourcePdoType(16), -1);
}

TEST(UsbPdDecoder, SeveralObjectsMakeContinuationRows)
{
    Page page;
    const std::vector<uint32_t> pdos = {0x0001912C, 0x0002D12C, 0x0004B12C, 0x0005A0C8, 0xC1A4213C};
    page.capture({packet(0x51A1, pdos)});
    ASSERT_EQ(page.rows(), 5);
    // The first row ends after D[0]; the CRC and EOP wait for the row of the last object.
    EXPECT_EQ(page.text(0, C::Sequence), "SOP H:51A1 D[0]:0001912C");
    EXPECT_EQ(page.value(0, C::ObjectCount).toInt(), 5);
    for (int k = 1; k < 5; ++k) {
        // The ten spaces are as wide as "SOP H:51A1", so the objects of the later rows line up
        // under D[0].
        QString want = QString(10, ' ') + QString::asprintf(" D[%d]:%08X", k, pdos[size_t(k)]);
        if (k == 4)
            want += QString::asprintf(" CRC:%08X EOP", simpa::UsbPdPacketCrc(packet(0x51A1, pdos)));
        EXPECT_EQ(page.text(k, C::Sequence), want);
        EXPECT_EQ(page.flags(k), 3 + 16);
        EXPECT_FALSE(page.value(k, C::MessageType).isValid());
        // A continuation row has object bytes of its own, which lets the detail be built for it
        // alone: row 1 holds 0x0002D12C, where 180 steps of 50 mV are 9.00 V.
        EXPECT_FALSE(page.value(k, C::DataObjects).toByteArray().isEmpty());
    }
    EXPECT_TRUE(page.detail(4).contains("Augmented Power Data Object(APDO)-Source(C1A4213C)"));
    EXPECT_TRUE(page.detail(1).contains("Voltage(9.00 V)")) << page.detail(1).toStdString();
}

TEST(UsbPdDecoder, ControlMessageRowAndCutPackets)
{
    Page page;
    // Header 0x01A5 has count 0 and type 5, a Ping. The header arrives before the cut, so the row
    // still names the message although its sequence text stays empty and its class is 0.
    simpa::UsbPdPacket cut = packet(0x01A5, {});
    cut.cutShort = true;
    simpa::UsbPdPacket quiet = cut;
    quiet.cutShort = false;
    page.capture({packet(0x0041, {}), cut});
    ASSERT_EQ(page.rows(), 2);
    EXPECT_EQ(page.text(0, C::Sequence),
              QString::asprintf("SOP H:0041 CRC:%08X EOP", simpa::UsbPdPacketCrc(packet(0x0041, {}))));
    EXPECT_EQ(page.text(0, C::MessageType), "GoodCRC");
    // A control message has an object count of 0 but no value at all in the object cell; the two
    // cells tell "none" in different ways.
    EXPECT_EQ(page.value(0, C::ObjectCount).toInt(), 0);
    EXPECT_FALSE(page.value(0, C::DataObjects).isValid());
    EXPECT_EQ(page.text(1, C::Sequence), "");
    EXPECT_EQ(page.text(1, C::Error), "EOP");
    EXPECT_EQ(page.text(1, C::MessageType), "Ping");
    EXPECT_EQ(page.flags(1), 0);
}

TEST(UsbPdDecoder, FirstErrorOfAPacketCounts)
{
    // Error 3 on a symbol, then 2 on the end mark: the text stays "CRC-32".
    std::vector<std::pair<uint64_t, uint32_t>> events;
    simpa::UsbPdPacketEvents(packet(0x0041, {}), 1000000, events);
    // The error code sits in bits 8 and 9 of an event word. The events are changed before the
    // clock turns them into a word stream, which is why this test doesn't use the page's own
    // packet capture.
    events[3].second |= 3u << 8;
    events.back().second |= 2u << 8;
    simpa::WordClock clock(10000000);
    std::vector<uint32_t> w;
    for (const auto &e : events) {
        // The clock has to advance before the event is added, so that the words for the elapsed
        // time stand in front of it.
        clock.advanceTo(e.first, w);
        w.push_back(e.second);
    }
    Page page;
    page.capture(std::vector<quint32>(w.begin(), w.end()));
    ASSERT_EQ(page.rows(), 1);
    EXPECT_EQ(page.text(0, C::Error), "CRC-32");
}

TEST(UsbPdDecoder, TooManySymbolsDropThePacket)
{
    std::vector<quint32> w;
    UsbPdEvent e;
    e.valid = true;
    e.symbol = 0x1E;
    e.start = true;
    w.push_back(UsbPdEncodeEvent(e));
    // Start has to be cleared, or each repeated word would open a new packet and the symbol limit
    // would not be reached.
    e.start = false;
    for (int i = 0; i < 1100; ++i)
        w.push_back(UsbPdEncodeEvent(e));
    e.end = true;
    w.push_back(UsbPdEncodeEvent(e));
    Page page;
    page.capture(w);
    // The oversized packet isn't shortened: even its end mark makes no row.
    EXPECT_EQ(page.rows(), 0);
}

TEST(UsbPdDecoder, ChunkedExtendedMessageCollectsItsBytes)
{
    // Count 7 in the header means 28 bytes: two for the extended header and 26 for the data. The
    // size field says 25 (0x19), so the last byte is padding.
    simpa::UsbPdPacket p = packet(0xF1A1, {});
    p.hasExtHeader = true;
    p.extHeader = 0x8019;   // chunked, size 25
    for (int i = 0; i < 26; ++i)
        p.extData.push_back(uint8_t(i));
    Page page;
    page.capture({p});
    ASSERT_EQ(page.rows(), 1);
    EXPECT_EQ(page.text(0, C::MessageType), "Source_Capabilities_Extended");
    EXPECT_EQ(page.text(0, C::ExtHeader), "Chunked(1)/Number(0)/Request(0)/Size(19)");
    const QByteArray blob = page.value(0, C::DataObjects).toByteArray();
    // The cell starts with six bytes of its own, then the data including the padding byte. Byte 3
    // is the length 26, and byte 4 is the message index 81 with bit 7 set, 0xD1.
    ASSERT_EQ(blob.size(), 6 + 26);
    EXPECT_EQ(quint8(blob[3]), 26);
    EXPECT_EQ(quint8(blob[4]), 81 | 0x80);
    EXPECT_TRUE(page.text(0, C::Sequence).contains(" Ext H:8019 D:00 01 02"));
    // The first two data bytes, 00 and 01, are read low byte first.
    EXPECT_TRUE(page.detail(0).contains("Offset 0:VID(0100)"));
}

TEST(UsbPdDecoder, HardResetHasARowOfItsOwn)
{
    simpa::UsbPdPacket reset;
    reset.sop = 5;
    Page page;
    // The packet after the reset checks that the decoder starts afresh: nothing of the reset may
    // show in the second row.
    page.capture({reset, packet(0x0041, {})});
    ASSERT_EQ(page.rows(), 2);
    EXPECT_EQ(page.text(0, C::Sequence), "Hard Reset");
    EXPECT_TRUE(page.text(1, C::Sequence).startsWith("SOP H:0041"));
}

TEST(UsbPdDecoder, StoredShortLayoutMarkSelectsTwelveColumns)
{
    Page page;
    std::vector<quint8> blob(UsbPdParamBlobSize);
    // The whole block is read first, so that setting it again changes the layout mark and leaves
    // the other fields as they were.
    ASSERT_EQ(PAGetParam(&page.ctx, blob.data(), qint32(blob.size())), UsbPdParamBlobSize);
    EXPECT_EQ(ColumnCount(&page.ctx, 0), 13);
    blob[UsbPdParamField::LayoutMark] = 0;
    ASSERT_TRUE(PASetParam(&page.ctx, blob.data(), qint32(blob.size())));
    EXPECT_EQ(ColumnCount(&page.ctx, 0), 12);
    // Titles count one higher than cells: title 9 names the column whose value is cell 8.
    EXPECT_EQ(ColumnTitle(&page.ctx, 9, 0), "Data Object(s)");
    page.capture({packet(0x1161, {0x0001912C})});
    // The values after the missing extended-header column move up by one.
    EXPECT_FALSE(page.value(0, 8).toByteArray().isEmpty());
    EXPECT_EQ(page.text(0, 10), "300.000 kbps");
    EXPECT_TRUE(page.detail(0).isEmpty() == false);
    blob[UsbPdParamField::LayoutMark] = 32;
    ASSERT_TRUE(PASetParam(&page.ctx, blob.data(), qint32(blob.size())));
    EXPECT_EQ(ColumnCount(&page.ctx, 0), 13);
}

} // namespace

TEST(UsbPdDecoder, RowsOfTheDemonstrationLineAreKeptCompact)
{
    // Every row but the one that shows the bit rate keeps the packet's
    // fields and bytes instead of cell values, in both column layouts; its
    // cells read back as the decoder wrote them (the golden page checks them
    // byte for byte).
    const auto source = simpa::makeUsbPdWordSource([] {
        sim::PaStreamConfig c;
        c.seed = 7;
        c.sampleRate = 10000000;
        return c;
    }());
    std::vector<uint32_t> words;
    // 1.2 s of the line, three times the span of the first test.
    source->produce(1200000000000ull, words);
    for (bool longLayout : {true, false}) {
        Page page;
        // The mark and the selected layout are both set before the capture, because the rows are
        // built in the layout in force at that time.
        page.ctx.param->Blob()[UsbPdParamField::LayoutMark] = longLayout ? 32 : 0;
        UsbPdSelectColumnLayout(&page.ctx, longLayout);
        page.capture(std::vector<quint32>(words.begin(), words.end()));
        ASSERT_GT(page.rows(), 100);
        // Information stands after the column the short layout drops, so its cell is one lower
        // there. Sequence stands before it and keeps its index.
        const int info = longLayout ? C::Information : C::Information - 1;
        int plain = 0, objects = 0, extended = 0;
        for (qint64 r = 0; r < page.rows(); ++r) {
            const PAReportRecord &row = *page.store.At(quint64(r));
            const QString text = row.cells[info].toString();
            // The address of the layout tells how a row is stored. A row in any other layout must
            // be the one with the bit rate.
            if (row.cells.Layout() != &UsbPdCompactLayout()) {
                ++plain;
                EXPECT_TRUE(text.endsWith(QLatin1String(" kbps"))) << r << " " << text.toStdString();
                continue;
            }
            const QString seq = row.cells[C::Sequence].toString();
            objects += seq.contains(QLatin1String("D["));
            extended += seq.contains(QLatin1String("Ext H:"));
        }
        // Exactly one plain row is allowed. The two counts after it make sure that messages with
        // objects and extended messages were among the compact rows, not just short control
        // messages.
        EXPECT_EQ(plain, 1) << longLayout;
        EXPECT_GT(objects, 20) << longLayout;
        EXPECT_GT(extended, 0) << longLayout;
    }
}
