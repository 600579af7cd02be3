// The 10BASE-T1S decoder, statistics and firmware parameter block on the
// event words of their contract.

#include "ethernet/dissect/EthPacketDissector.h"
#include "pa/framework/PAReportRecord.h"
#include "pa/framework/ProtocolRegistry.h"
#include "pa/modules/common/ModuleContext.h"
#include "pa/modules/t1s/T1SModule.h"
#include "sim/pa/I2CWords.h"
#include "sim/pa/T1SWords.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

using namespace pa::modules::t1s;
using namespace simpa;
namespace F = T1SParamField;

namespace {

// Tests build event words with Words, feed them through capture(), then read the rows from the
// store or the statistics from the copied tree. The base class opens the module for
// XBaseT1SProtocolId. Decoder state lasts as long as the fixture, so a test that needs a clean
// start makes its own.
struct T1SFixture : ModuleContext<cXBaseT1SParam> {
    T1SFixture() : ModuleContext(XBaseT1SProtocolId) {}
    qint32 capture(const std::vector<quint32> &words)
    {
        // PAFeed takes its length in bytes, four to a word. The flags 3 go with the first block of
        // a capture; AFrameSplitAcrossBlocks passes 2 with the block that follows it.
        const qint32 lost = PAFeed(&ctx, words.data(), qint32(words.size() * 4), 3);
        // The capture is closed with an empty feed. Its result is dropped, so the value returned
        // is that of the data block alone.
        PAFeed(&ctx, nullptr, 0, 0);
        return lost;
    }
    qint64 rows() const { return store.Count(); }
    QString cell(qint64 r, int c) const { return row(r).cells[c].toString(); }
    QByteArray data(qint64 r) const { return row(r).cells[T1SCell::Data].toByteArray(); }
    // The item named `name` in the tree last copied (null when none).
    const PTC_STAT *item(const char *name) const
    {
        // Only the top list is searched, not the subList of an address, whose first item has the
        // same name as the address. The result points into treeCopy, so use it before the tree is
        // copied again.
        for (int i = 0; i < treeCopy.size(); ++i)
            if (QLatin1String(treeCopy.at(i).name) == QLatin1String(name))
                return &treeCopy.at(i);
        return nullptr;
    }
};

// Words with 160 ticks (800 ns at 200 MHz) before each event word.
struct Words {
    // Time and event words in feed order. A test may also push to it directly, as the data-lost
    // case does to set the flag of a time word.
    std::vector<quint32> w;
    Words &gap(quint32 ticks = 160)
    {
        // The default of 160 ticks is one byte at 10 Mbit/s: 8 bits of 100 ns make 800 ns, which
        // is 160 ticks of 5 ns.
        w.push_back(EncodeTimeWord(ticks));
        return *this;
    }
    Words &word(quint32 x)
    {
        // The default gap comes on top of one the caller added: gap(1000).event(x) puts 1160 ticks
        // before x.
        gap();
        w.push_back(x);
        return *this;
    }
    Words &event(quint8 code, bool end = false, quint8 error = 0) { return word(T1SEventWord(code, end, error)); }
    // A frame's bytes, the first with the frame start.
    Words &bytes(const std::vector<quint8> &b, quint8 firstError = 0)
    {
        // The start flag and the error go on the first byte's word only. No SSD or end is added,
        // so a call to bytes() alone leaves the frame open until another frame start closes it.
        for (size_t i = 0; i < b.size(); ++i)
            word(T1SByteWord(b[i], i == 0, i == 0 ? firstError : 0));
        return *this;
    }
    // A whole frame: SSD, its bytes, ESD/HB, then ESDOK with the frame end.
    Words &frame(const std::vector<quint8> &b, quint8 endError = 0)
    {
        // The ESD/HB word must come before the end word, because the decoder reads the pair as "HB
        // OK" and the end word alone as "BRS ". A frame of 8 data bytes takes 1 + 14 + 8 + 2 = 25
        // event words.
        event(T1SWordSsd);
        bytes(b);
        event(T1SWordEsdHb);
        return event(T1SWordEsdOkBrs, true, endError);
    }
};

std::vector<quint8> header(quint16 type, quint8 dst = 0x1A, quint8 src = 0x02)
{
    // Fourteen bytes: destination, source, then the type with its high byte first. Only the first
    // byte of each address varies, which is enough to tell frames apart in the address cells and
    // the statistics.
    return {dst, 0x2B, 0x3C, 0x4D, 0x5E, 0x6F, src, 0x00, 0x00, 0x00, 0x00, 0x01, quint8(type >> 8), quint8(type)};
}

std::vector<quint8> frameBytes(quint16 type, int dataBytes, quint8 dst = 0x1A, quint8 src = 0x02)
{
    // dataBytes includes the four FCS bytes, since the decoder takes the last four bytes of an
    // ended frame as its FCS. The values count up from 0x40, so 6 gives the data 40 41 and the FCS
    // bytes 42 43 44 45.
    std::vector<quint8> b = header(type, dst, src);
    for (int i = 0; i < dataBytes; ++i)
        b.push_back(quint8(0x40 + i));
    return b;
}

QByteArray dataCell(quint16 type, const std::vector<quint8> &bytes)
{
    QByteArray b;
    // The Data cell starts with six bytes before the frame's data: 3, the type twice with its high
    // byte first, and 1. This is the 6 in the size checks below.
    b.append(char(3)).append(char(type >> 8)).append(char(type)).append(char(type >> 8)).append(char(type));
    b.append(char(1));
    for (quint8 x : bytes)
        b.append(char(x));
    return b;
}

} // namespace

// ---- word sequences -------------------------------------------------------------------

struct SequenceCase {
    // The name goes into the failure trace, words builds the input and check judges the rows. Each
    // case runs on its own fixture, so row numbers start at 0 in every check.
    const char *name;
    std::function<void(Words &)> words;
    std::function<void(T1SFixture &)> check;
};

TEST(T1SDecoder, WordSequences)
{
    const SequenceCase cases[] = {
        {"frame start and data valid in one word: its byte is the first destination byte",
         [](Words &w) { w.frame(frameBytes(0x88B5, 6)); },
         [](T1SFixture &f) {
             ASSERT_EQ(f.rows(), 1);
             EXPECT_EQ(f.cell(0, T1SCell::Destination), "1A-2B-3C-4D-5E-6F");
             EXPECT_EQ(f.cell(0, T1SCell::Source), "02-00-00-00-00-01");
             EXPECT_EQ(f.cell(0, T1SCell::EtherType), etherTypeLabel(0x88B5));
             EXPECT_EQ(f.data(0), dataCell(0x88B5, {0x40, 0x41}));
             // The FCS is shown with its last received byte first: 42 43 44 45 reads as 45444342.
             EXPECT_EQ(f.cell(0, T1SCell::Fcs), "45444342");
             EXPECT_EQ(f.row(0).flags, 3);
         }},
        {"frame end with data valid: the byte is not stored",
         [](Words &w) {
             w.event(T1SWordSsd).bytes(frameBytes(0x88B5, 6)).event(T1SWordEsdHb);
             T1SEvent e;
             // A value that would show if it were stored: the FCS would become 99454443 and 0x42
             // would move into the data.
             e.byte = 0x99;
             e.valid = true;
             e.end = true;
             e.event = T1SWordEsdOkBrs;
             w.word(EncodeT1SEvent(e));
         },
         [](T1SFixture &f) {
             ASSERT_EQ(f.rows(), 1);
             EXPECT_EQ(f.data(0), dataCell(0x88B5, {0x40, 0x41}));
             EXPECT_EQ(f.cell(0, T1SCell::Fcs), "45444342");
         }},
        {"HB then ESDOK: HB OK",
         [](Words &w) { w.frame(frameBytes(0x88B5, 8)); },
         [](T1SFixture &f) {
             ASSERT_EQ(f.rows(), 1);
             EXPECT_EQ(f.cell(0, T1SCell::Esd), "HB OK");
             EXPECT_EQ(f.row(0).flags, 3);
         }},
        {"ESDBRS alone: BRS and flag 2",
         [](Words &w) { w.event(T1SWordSsd).bytes(frameBytes(0x88B5, 8)).event(T1SWordEsdOkBrs, true); },
         [](T1SFixture &f) {
             ASSERT_EQ(f.rows(), 1);
             // The end word is the one frame() sends. Only the missing HB word before it turns "HB
             // OK" into "BRS ", which has a trailing space, and the flags from 3 into 2.
             EXPECT_EQ(f.cell(0, T1SCell::Esd), "BRS ");
             EXPECT_EQ(f.row(0).flags, 2);
         }},
        {"HB then ESDERR: HB ERR and flag 6",
         [](Words &w) {
             w.event(T1SWordSsd).bytes(frameBytes(0x88B5, 8)).event(T1SWordEsdHb).event(T1SWordEsdErr, true);
         },
         [](T1SFixture &f) {
             ASSERT_EQ(f.rows(), 1);
             EXPECT_EQ(f.cell(0, T1SCell::Esd), "HB ERR");
             // The flags tell the outcomes apart: 3 for HB OK, 2 for BRS alone and 6 for an ESD
             // error.
             EXPECT_EQ(f.row(0).flags, 6);
         }},
        {"two BEACONs in one gap: one row at the time of the first",
         [](Words &w) {
             // The second BEACON follows the first with no frame between them, so it must add no
             // row. The one after the next frame must add a row again.
             w.frame(frameBytes(0x88B5, 8)).gap(1000).event(T1SWordBeacon).gap(5000).event(T1SWordBeacon);
             w.frame(frameBytes(0x88B5, 8)).event(T1SWordBeacon);
         },
         [](T1SFixture &f) {
             // Four rows: the frame, the first BEACON, the second frame and the BEACON after it.
             ASSERT_EQ(f.rows(), 4);
             EXPECT_EQ(f.cell(1, T1SCell::Information), "BEACON (0x08)");
             EXPECT_EQ(f.row(1).flags, 1);
             // 25 words of the first frame, then 1000 and 160 ticks of 5 ns.
             EXPECT_EQ(f.row(1).time, (25 * 160 + 1000 + 160) * 5000ll);
             EXPECT_GT(f.row(2).time, f.row(1).time);
             EXPECT_EQ(f.cell(2, T1SCell::Information), "IEEE Std 802 - Local Experimental Ethertype");
             EXPECT_EQ(f.cell(3, T1SCell::Information), "BEACON (0x08)");
             for (int c : {T1SCell::Destination, T1SCell::Source, T1SCell::Fcs, T1SCell::Esd, T1SCell::IpSource})
                 EXPECT_TRUE(f.row(1).cells[c].toString().isEmpty()) << c;
             // These two cells must hold no value at all, while the text cells above need only
             // read as empty.
             EXPECT_FALSE(f.row(1).cells[T1SCell::EtherType].isValid());
             EXPECT_FALSE(f.row(1).cells[T1SCell::Data].isValid());
         }},
        {"a frame closed by the next frame start",
         [](Words &w) { w.bytes(frameBytes(0x88B5, 3, 0x11)).frame(frameBytes(0x88B5, 5, 0x22)); },
         [](T1SFixture &f) {
             ASSERT_EQ(f.rows(), 2);
             EXPECT_EQ(f.cell(0, T1SCell::Destination), "11-2B-3C-4D-5E-6F");
             // This frame never got an end word, so no FCS is split off: all three bytes stay in
             // the data and the FCS reads as zeros.
             EXPECT_EQ(f.data(0), dataCell(0x88B5, {0x40, 0x41, 0x42}));
             EXPECT_EQ(f.cell(0, T1SCell::Fcs), "00000000");
             EXPECT_EQ(f.cell(1, T1SCell::Destination), "22-2B-3C-4D-5E-6F");
             // Five bytes with a proper end leave one data byte before the four of the FCS.
             EXPECT_EQ(f.data(1), dataCell(0x88B5, {0x40}));
             EXPECT_LT(f.row(0).time, f.row(1).time);
         }},
        {"a 2-byte frame: both bytes in the Data cell, FCS second * 256 + first",
         [](Words &w) { w.frame(frameBytes(0x88B5, 2)); },
         [](T1SFixture &f) {
             ASSERT_EQ(f.rows(), 1);
             // With fewer than four bytes there is nothing to split off, so the same two bytes
             // show in both cells: 0x41 * 256 + 0x40 = 0x4140.
             EXPECT_EQ(f.data(0), dataCell(0x88B5, {0x40, 0x41}));
             EXPECT_EQ(f.cell(0, T1SCell::Fcs), "00004140");
         }},
        {"an IPv4 frame fills the IP cells",
         [](Words &w) {
             std::vector<quint8> b = header(0x0800);
             // A header without options: total length 0x012C = 300, TTL 64, protocol 89, then
             // source and destination. The frame carries far fewer than 300 bytes, so the Length
             // cell has to come from the header field and not from a count of bytes.
             const quint8 ip[20] = {0x45, 0, 0x01, 0x2C, 0, 0, 0, 0, 64, 89, 0, 0, 192, 168, 0, 1, 10, 0, 0, 7};
             b.insert(b.end(), ip, ip + 20);
             // These four become the FCS, shown last byte first as 04030201.
             b.insert(b.end(), {1, 2, 3, 4});
             w.frame(b);
         },
         [](T1SFixture &f) {
             ASSERT_EQ(f.rows(), 1);
             EXPECT_EQ(f.cell(0, T1SCell::IpDestination), "10.0.0.7");
             EXPECT_EQ(f.cell(0, T1SCell::IpSource), "192.168.0.1");
             EXPECT_EQ(f.cell(0, T1SCell::Protocol), "OSPF");
             EXPECT_EQ(f.cell(0, T1SCell::Length), "300");
             EXPECT_EQ(f.cell(0, T1SCell::Information), "IPv4");
             EXPECT_EQ(f.cell(0, T1SCell::Fcs), "04030201");
         }},
        {"an IPv4 frame of fewer than 20 data bytes shows a cleared header",
         [](Words &w) { w.frame(frameBytes(0x0800, 19)); },
         [](T1SFixture &f) {
             ASSERT_EQ(f.rows(), 1);
             EXPECT_EQ(f.cell(0, T1SCell::IpDestination), "0.0.0.0");
             EXPECT_EQ(f.cell(0, T1SCell::IpSource), "0.0.0.0");
             // A cleared header still goes through the lookups: protocol 0 has the keyword HOPOPT.
             // That differs from the "---" of a frame that is not IPv4.
             EXPECT_EQ(f.cell(0, T1SCell::Protocol), "HOPOPT");
             EXPECT_EQ(f.cell(0, T1SCell::Length), "0");
         }},
        {"another EtherType shows --- in the IP cells",
         [](Words &w) { w.frame(frameBytes(0x0806, 28)); },
         [](T1SFixture &f) {
             ASSERT_EQ(f.rows(), 1);
             // The type alone decides this: the 24 bytes left after the FCS would be enough for an
             // IPv4 header.
             for (int c : {T1SCell::IpDestination, T1SCell::IpSource, T1SCell::Protocol, T1SCell::Length})
                 EXPECT_EQ(f.cell(0, c), "---") << c;
             EXPECT_EQ(f.cell(0, T1SCell::Information), "Address Resolution Protocol (ARP)");
         }},
        {"preamble and FCS errors together",
         [](Words &w) { w.event(T1SWordSsd).bytes(frameBytes(0x88B5, 8), T1SWordPreambleError)
                            .event(T1SWordEsdHb).event(T1SWordEsdOkBrs, true, T1SWordFcsError); },
         [](T1SFixture &f) {
             ASSERT_EQ(f.rows(), 1);
             // The first error arrives on the start word and the second on the end word, so the
             // decoder has to carry the first through the frame. The error texts take the place of
             // the EtherType name.
             EXPECT_EQ(f.cell(0, T1SCell::Information), "Preamble Error FCS Error");
             EXPECT_EQ(f.cell(0, T1SCell::Fcs), "47464544(FCS Error)");
             // The frame still ends with HB and ESDOK, so here it is the errors that change the
             // flags from 3 to 6.
             EXPECT_EQ(f.row(0).flags, 6);
         }},
        {"not in table with a format error",
         [](Words &w) { w.event(T1SWordSsd).bytes(frameBytes(0x88B5, 8), T1SWordNotInTable)
                            .event(T1SWordEsdHb).event(T1SWordEsdOkBrs, true, T1SWordFormatError); },
         [](T1SFixture &f) {
             ASSERT_EQ(f.rows(), 1);
             // The format error adds no text of its own beside "Not In Table ", which keeps its
             // trailing space.
             EXPECT_EQ(f.cell(0, T1SCell::Information), "Not In Table ");
             EXPECT_EQ(f.row(0).flags, 7);
         }},
        {"stored data ending exactly at 2048 bytes: the FCS is its last four",
         [](Words &w) { w.frame(frameBytes(0x88B5, 2048)); },
         [](T1SFixture &f) {
             ASSERT_EQ(f.rows(), 1);
             // Data bytes 2044..2047 are 0x40 + i (mod 256): 3C 3D 3E 3F.
             EXPECT_EQ(f.cell(0, T1SCell::Fcs), "3F3E3D3C");
             // 2048 bytes less the four of the FCS, plus the six at the start of the cell.
             EXPECT_EQ(f.data(0).size(), 6 + 2044);
         }},
        {"bytes past 2048 are counted, not stored",
         [](Words &w) { w.frame(frameBytes(0x88B5, 2100)); },
         [](T1SFixture &f) {
             ASSERT_EQ(f.rows(), 1);
             // The frame's length without its FCS is 2096, more than was stored, so all 2048
             // stored bytes show and none is taken off for the FCS.
             EXPECT_EQ(f.data(0).size(), 6 + 2048);
             // The text comes from the last stored bytes, 2044 to 2047. The last bytes sent, 2096
             // to 2099, would read 73727170.
             EXPECT_EQ(f.cell(0, T1SCell::Fcs), "3F3E3D3C");
         }},
        {"a frame end while idle only fixes the state: no row",
         [](Words &w) { w.event(T1SWordEsdOkBrs, true).frame(frameBytes(0x88B5, 4)); },
         [](T1SFixture &f) { EXPECT_EQ(f.rows(), 1); }},
        {"a data-lost time word adds its row inside the frame at the frame's time",
         [](Words &w) {
             w.event(T1SWordSsd).bytes(frameBytes(0x88B5, 4));
             // Pushed straight into w because gap() cannot set the lost flag. It lands between the
             // frame's last byte and its ESD/HB word.
             w.w.push_back(EncodeTimeWord(10, true));
             w.event(T1SWordEsdHb).event(T1SWordEsdOkBrs, true);
         },
         [](T1SFixture &f) {
             ASSERT_EQ(f.rows(), 2);
             // The data-lost row is added at once, while the frame's row waits for the frame end.
             // So it comes first although both have the same time.
             EXPECT_EQ(f.cell(0, T1SCell::Information), "*** Data Lost");
             EXPECT_EQ(f.row(0).time, f.row(1).time);
             EXPECT_EQ(f.cell(1, T1SCell::Esd), "HB OK");
         }},
    };
    // An ASSERT inside a check returns from that lambda only, so a failed case does not stop the
    // ones after it. The trace says which case failed.
    for (const SequenceCase &c : cases) {
        SCOPED_TRACE(c.name);
        T1SFixture f;
        Words w;
        c.words(w);
        f.capture(w.w);
        c.check(f);
    }
}

TEST(T1SDecoder, ABlockOfFewerThanFourBytesDecodesNothing)
{
    T1SFixture f;
    const quint32 word = T1SByteWord(0x11, true);
    // The length is in bytes, so 3 is one short of a word. Nothing is decoded and the result is 0,
    // as for an empty block.
    EXPECT_EQ(PAFeed(&f.ctx, &word, 3, 3), 0);
    EXPECT_EQ(PAFeed(&f.ctx, &word, 0, 0), 0);
    EXPECT_EQ(f.rows(), 0);
}

TEST(T1SDecoder, AFrameSplitAcrossBlocks)
{
    T1SFixture f;
    Words w;
    w.frame(frameBytes(0x0800, 40));
    // The frame has 57 events or 114 words, and the first block takes 58 of them: the SSD, the 14
    // header bytes and 14 of the 40 data bytes. The split thus falls inside the IPv4 header, and
    // the decoder must keep the open frame between the calls.
    const size_t half = w.w.size() / 2 + 1;
    PAFeed(&f.ctx, w.w.data(), qint32(half * 4), 3);
    EXPECT_EQ(f.rows(), 0);
    PAFeed(&f.ctx, w.w.data() + half, qint32((w.w.size() - half) * 4), 2);
    PAFeed(&f.ctx, nullptr, 0, 0);
    ASSERT_EQ(f.rows(), 1);
    // All 40 data bytes arrived across the split: 36 of data and four of FCS.
    EXPECT_EQ(f.data(0).size(), 6 + 36);
}

TEST(T1SNames, EtherTypeNameTable)
{
    struct Case {
        quint16 type;
        const char *name;
    };
    // A value without a name gives an empty text, not a number, and T1SInformationText relies on
    // the dissector's description for such a value.
    const Case cases[] = {
        {0x0000, "IEEE802.3 Length Field"}, {0x0001, ""}, {0x0100, ""}, {0x0150, "Experimental"},
        {0x0800, "IPv4"}, {0x80F5, "Apollo Computer"}, {0x8164, "Charlse River Data System"},
        {0x8165, "Charles River Data System"}, {0x8693, "WalkerRicher & Quinn"}, {0x8694, "Idea Courier"},
        {0xFFFF, "Reserved"}, {0xFF10, ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(T1SEtherTypeName(c.type), QString::fromLatin1(c.name)) << c.type;
}

TEST(T1SNames, InformationColumnByEtherType)
{
    // A length (1 to 1500) and a value without a name show the dissector's description.
    struct Case {
        quint16 type;
        QString text;
    };
    const Case cases[] = {
        {0x0000, "IEEE802.3 Length Field"},
        {0x0040, etherTypeDescription(0x0040)},
        {0x0150, etherTypeDescription(0x0150)},
        {0x0800, "IPv4"},
        {0x1234, etherTypeDescription(0x1234)},
        {0x8165, "Charles River Data System"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(T1SInformationText(c.type), c.text) << c.type;
    // These two lines pin what the table above compares with: 0x0040 has a real description, while
    // 0x1234 has neither name nor description and leaves the column empty.
    EXPECT_FALSE(etherTypeDescription(0x0040).isEmpty());
    EXPECT_TRUE(etherTypeDescription(0x1234).isEmpty());
}

TEST(T1SNames, IpProtocolKeywords)
{
    EXPECT_EQ(ipProtocolKeyword(0), "HOPOPT");
    EXPECT_EQ(ipProtocolKeyword(17), "UDP");
    EXPECT_EQ(ipProtocolKeyword(89), "OSPF");
    EXPECT_EQ(ipProtocolKeyword(145), "NSH");
    // 145 is the last number with a keyword before the gap; numbers without one give an empty
    // string.
    EXPECT_EQ(ipProtocolKeyword(146), QString());
    EXPECT_EQ(ipProtocolKeyword(255), QString());
}

// ---- statistics -----------------------------------------------------------------------

TEST(T1SStatistics, BaseTreeAfterReset)
{
    T1SFixture f;
    Words w;
    // Gives the tree address items first, so that their absence afterwards shows that PAReset
    // removed them.
    w.frame(frameBytes(0x88B5, 10));
    f.capture(w.w);
    PAReset(&f.ctx);
    f.capture({});
    const PTC_STAT_LIST &t = f.tree();
    ASSERT_EQ(t.size(), 8);
    const char *names[] = {"10BaseT1S", "Error:", "Frame Error", "Not In Table", "Preamble Error", "CRC Error",
                           "Destination Address", "Source Address"};
    // The list is the tree in depth-first order: the root's three children are "Error:" and the
    // two address groups, and the four error kinds follow "Error:" directly.
    const int children[] = {3, 4, 0, 0, 0, 0, 0, 0};
    for (int i = 0; i < 8; ++i) {
        EXPECT_STREQ(t.at(i).name, names[i]);
        EXPECT_EQ(t.at(i).childCount, children[i]) << i;
    }
}

// Walks a list as the page's tree does: every item takes its child count of
// items after it (recursively); answers the items used.
int consumed(const PTC_STAT_LIST &list, int i = 0)
{
    // Counts the item itself, then each child with its whole subtree. In the base tree "Error:"
    // uses 1 + 4 items and each empty address group 1, so the root uses 1 + 5 + 1 + 1 = 8.
    int used = 1;
    // The second condition stops the walk at the end of the list when a count asks for more items
    // than are left.
    for (int c = 0; c < list.at(i).childCount && i + used < list.size(); ++c)
        used += consumed(list, i + used);
    return used;
}

TEST(T1SStatistics, AddressesAndLengths)
{
    T1SFixture f;
    Words w;
    // Ten frames to one destination from two sources: 1500, 64 and 3 data bytes among them.
    const int lengths[10] = {1504, 68, 3, 10, 10, 10, 10, 10, 10, 10};
    // The lengths include the FCS, so they count as 1500, 64, -1 and seven times 6. The sources
    // alternate, which gives each of them five frames.
    for (int i = 0; i < 10; ++i)
        w.frame(frameBytes(0x88B5, lengths[i], 0x1A, quint8(i % 2 ? 0x03 : 0x02)));
    f.capture(w.w);
    ASSERT_EQ(f.rows(), 10);
    const PTC_STAT_LIST &t = f.tree();
    // Eight base items, one destination and two sources.
    ASSERT_EQ(t.size(), 11);
    // The tree reads as the page reads it: the root with its three groups, all items used once.
    EXPECT_EQ(consumed(t), t.size());
    const PTC_STAT *group = f.item("Destination Address");
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->childCount, 1);
    const PTC_STAT *dst = f.item("1A-2B-3C-4D-5E-6F");
    ASSERT_NE(dst, nullptr);
    // In an address item v2 is the number of frames and rows holds their row numbers.
    EXPECT_EQ(dst->v2, 10);
    EXPECT_EQ(dst->rows, (QVector<qint32>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));   // row 0 is row 0
    EXPECT_EQ(f.item("Source Address")->childCount, 2);
    const PTC_STAT *src = f.item("02-00-00-00-00-01");
    ASSERT_NE(src, nullptr);
    EXPECT_EQ(src->v2, 5);
    ASSERT_NE(f.item("03-00-00-00-00-01"), nullptr);
    // The destination's lengths: 1500 (> 1024), 64 and -1 (<= 64), 6 seven times (<= 64).
    ASSERT_NE(dst->subList, nullptr);
    const PTC_STAT_LIST &sub = *dst->subList;
    // The address, "Data length" and five length ranges.
    ASSERT_EQ(sub.size(), 7);
    EXPECT_EQ(consumed(sub), 7);
    EXPECT_STREQ(sub.at(0).name, "1A-2B-3C-4D-5E-6F");
    EXPECT_STREQ(sub.at(1).name, "Data length");
    EXPECT_EQ(sub.at(1).v2, 10);
    // The sum is 1606. The 3-byte frame has length -1 but lowers nothing; it still counts in v2
    // above and in the lowest range below.
    EXPECT_EQ(sub.at(1).v3, 1500 + 64 + 0 + 7 * 6);   // a frame of 3 bytes adds 0
    EXPECT_STREQ(sub.at(2).name, "<= 64");
    EXPECT_EQ(sub.at(2).v2, 9);
    EXPECT_EQ(sub.at(6).v2, 1);
    EXPECT_EQ(sub.at(6).rows, QVector<qint32>{0});
}

TEST(T1SStatistics, ErrorsCountOncePerKindAndNoAddress)
{
    T1SFixture f;
    Words w;
    // Rows: 0 is clean, 1 has a preamble and an FCS error, 2 has a format error and no end, and 3
    // is clean.
    w.frame(frameBytes(0x88B5, 10));
    w.event(T1SWordSsd).bytes(frameBytes(0x88B5, 10, 0x55), T1SWordPreambleError)
        .event(T1SWordEsdHb).event(T1SWordEsdOkBrs, true, T1SWordFcsError);
    // A frame closed by the next start counts its errors only.
    w.bytes(frameBytes(0x88B5, 10, 0x66), T1SWordFormatError);
    w.frame(frameBytes(0x88B5, 10));
    f.capture(w.w);
    ASSERT_EQ(f.rows(), 4);
    // Called only to copy the tree that item() searches.
    f.tree();
    // Row 1 has two errors but is listed once in the group, and once under each of its two kinds.
    EXPECT_EQ(f.item("Error:")->rows, (QVector<qint32>{1, 2}));
    EXPECT_EQ(f.item("Preamble Error")->v2, 1);
    EXPECT_EQ(f.item("Preamble Error")->rows, QVector<qint32>{1});
    EXPECT_EQ(f.item("CRC Error")->v2, 1);
    EXPECT_EQ(f.item("Frame Error")->v2, 1);
    EXPECT_EQ(f.item("Frame Error")->rows, QVector<qint32>{2});
    EXPECT_EQ(f.item("Not In Table")->v2, 0);
    // Frames with errors are left out of the address statistics, so neither address gets an item.
    EXPECT_EQ(f.item("55-2B-3C-4D-5E-6F"), nullptr);
    EXPECT_EQ(f.item("66-2B-3C-4D-5E-6F"), nullptr);
    EXPECT_EQ(f.item("1A-2B-3C-4D-5E-6F")->rows, (QVector<qint32>{0, 3}));
}

// ---- settings and firmware block -----------------------------------------------------------

TEST(T1SParam, Defaults)
{
    cXBaseT1SParam p;
    const quint8 *b = p.Blob();
    EXPECT_EQ(PAGetLE<qint32>(b, PAParam::Length), 208);
    EXPECT_EQ(b[PAParam::TraceFlag], 1);
    EXPECT_EQ(PAGetLE<quint16>(b, PAParam::ChannelMask), 0x0FFF);
    EXPECT_EQ(PAGetLE<quint16>(b, PAParam::ProbeThreshold), 1600);
    // At this rate a tick is 5 ns, the unit that the position bytes in the next test are counted
    // in.
    EXPECT_EQ(p.GetSampleRate(), 200000000u);
    EXPECT_EQ(p.Field(F::PreambleMax), 6);
    EXPECT_EQ(p.Field(F::PreambleMin), 1);
    EXPECT_EQ(p.Field(F::FirstPosition), 20000);
    EXPECT_EQ(p.Field(F::SecondPosition), 60000);
}

TEST(T1SParam, ParameterBytesByRateAndPositions)
{
    struct Case {
        quint64 rate;
        qint32 first, second, max, min;
        quint8 bytes[8];
    };
    const Case cases[] = {
        {200000000, 20000, 60000, 6, 1, {0, 0, 0, 0x61, 4, 12, 20, 13}},
        {100000000, 20000, 60000, 6, 1, {0, 0, 0, 0x61, 2, 6, 10, 7}},
        {200000000, 40000, 80000, 16, 3, {0, 0, 0, 0x03, 8, 16, 20, 17}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.rate);
        cXBaseT1SParam p;
        p.SetSampleRate(c.rate);
        p.SetField(F::FirstPosition, c.first);
        p.SetField(F::SecondPosition, c.second);
        p.SetField(F::PreambleMax, c.max);
        p.SetField(F::PreambleMin, c.min);
        quint8 out[11];
        // Byte 3 holds the preamble maximum in its high four bits and the minimum in its low four:
        // 6 and 1 give 0x61, and 16 wraps to 0. Bytes 4 and 5 are the positions in ticks, 20000 ps
        // / 5000 ps = 4. Byte 6 is 100 ns in ticks and byte 7 the second position plus one.
        p.ParameterBytes(out);
        for (int i = 0; i < 8; ++i)
            EXPECT_EQ(out[i], c.bytes[i]) << i;
        EXPECT_EQ(out[8] | out[9] | out[10], 0);
    }
}

TEST(T1SParam, TriggerSelectionBits)
{
    struct Case {
        quint32 bit;
        int byte, position;
    };
    const Case cases[] = {
        {T1STrigStartOfFrame, 0, 4}, {T1STrigEndOfFrame, 0, 3}, {T1STrigBeacon, 0, 0}, {T1STrigCommit, 0, 2},
        {T1STrigSsd, 0, 1},          {T1STrigEsdBrs, 1, 2},     {T1STrigEsdOk, 1, 4},  {T1STrigEsdHb, 1, 3},
        {T1STrigEsdJab, 1, 1},       {T1STrigEsdErr, 1, 0},     {T1STrigPreambleError, 2, 3},
        {T1STrigFrameError, 2, 1},   {T1STrigFcsError, 2, 0},   {T1STrigNotInTable, 2, 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.bit);
        cXBaseT1SParam p;
        p.SetTriggerSelect(c.bit);
        quint8 out[11];
        p.ParameterBytes(out);
        // All three selection bytes are compared, so a bit that also turns up in another byte
        // fails the case.
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(out[i], i == c.byte ? quint8(1u << c.position) : 0) << i;
    }
}

TEST(T1SParam, FirmwareBlock)
{
    struct Case {
        const char *name;
        quint32 selection;
        bool event;
        bool port;
        qint32 length;
        quint16 mask;
        bool program;
    };
    const Case cases[] = {
        {"no trigger: built, the length negated", 0, false, false, -538, 1u << 4, false},
        {"an error trigger arms it", T1STrigFcsError, false, false, 538, 1u << 4, true},
        {"only the defined event arms it too", T1STrigEventTrigger, true, false, 538, 1u << 4, true},
        {"on the port: channel 15", T1STrigBeacon, false, true, 538, 1u << 15, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        PAModuleCtx ctx;
        ASSERT_EQ(SelectProtocol(&ctx, XBaseT1SProtocolId), 1);
        auto *p = static_cast<cXBaseT1SParam *>(ctx.param);
        p->SetLink(c.port, 4);
        p->SetTriggerSelect(c.selection);
        quint8 *b = p->Blob();
        // A recognisable pattern in the stored event. Only a selection with T1STrigEventTrigger
        // may bring it into the block; the other cases check that it stays out.
        for (int i = 0; i < XBaseT1SEventSize; ++i)
            b[F::Event + i] = quint8(0xA0 + i);
        b[F::EventDefined] = c.event ? 1 : 0;
        quint8 *raw = nullptr;
        // The block is allocated by the call and owned by the caller, so the unique_ptr takes it
        // over at once. A negative length still comes with a complete block, here -538 when
        // nothing is selected.
        const qint32 length = PABuildFwParam(&ctx, &raw);
        std::unique_ptr<quint8[]> block(raw);
        EXPECT_EQ(length, c.length);
        ASSERT_NE(raw, nullptr);
        EXPECT_EQ(PAGetLE<quint16>(raw, 0), c.mask);
        EXPECT_EQ(raw[536] | raw[537], 0);
        // The clause program fires on the objects only while armed.
        EXPECT_EQ(raw[20 + 3] != 0, c.program);
        // Slot 0 at 120: the event, or the "any" object.
        if (c.selection & T1STrigEventTrigger) {
            EXPECT_EQ(raw[120], 0xA0);
            EXPECT_EQ(raw[120 + 51], 0xA0 + 51);
        } else {
            EXPECT_EQ(raw[120 + 17], 1);
            EXPECT_EQ(raw[120 + 23], 0);
            EXPECT_EQ(raw[120], 0);
        }
        // The slot at 120 is 52 bytes long. The rest of the area, 364 bytes or seven more such
        // slots, must be zero.
        for (int i = 120 + 52; i < 536; ++i)
            ASSERT_EQ(raw[i], 0) << i;
        CloseModule(&ctx);
    }
}

TEST(T1SParam, PortLinkAndLaConfig)
{
    cXBaseT1SParam p;
    p.SetLink(true, 3);
    EXPECT_EQ(p.Field(F::Channel), 15);
    // On the port the channel given is ignored. The parameter's mask sets bits 14 and 15, while
    // the firmware block built from such a link carries bit 15 alone.
    EXPECT_EQ(PAGetLE<quint16>(p.Blob(), PAParam::ChannelMask), 0xC000);
    quint8 rec[PADecodeSettingSize];
    char name[32] = {}, display[32] = {};
    char *names[1] = {name};
    ASSERT_EQ(p.BuildDecodeSettings(nullptr, rec, sizeof rec, names, display), 1);
    EXPECT_STREQ(name, "10Base_T1S");
    EXPECT_EQ(rec[0], 1);
    EXPECT_EQ(PAGetLE<quint32>(rec, 1), 0x40000u);
    EXPECT_EQ(PAGetLE<quint64>(rec, 5), 157621466ull);
    EXPECT_EQ(rec[129], 1);
    EXPECT_EQ(PAGetLE<quint16>(rec, 130), 1);
    EXPECT_EQ(PAGetLE<quint16>(rec, 134), 15);
    EXPECT_EQ(PAGetLE<quint16>(rec, 390), 1);
    // The 16-bit value at offset 390 needs 392 bytes, so a buffer of 391 is refused with 0
    // records.
    EXPECT_EQ(p.BuildDecodeSettings(nullptr, rec, 391, nullptr, nullptr), 0);
    // Leaving the port makes the given channel count again: channel 9 gives the mask 0x0200.
    p.SetLink(false, 9);
    EXPECT_EQ(PAGetLE<quint16>(p.Blob(), PAParam::ChannelMask), 1u << 9);
}

TEST(T1SParam, StoredBlobsAreBroughtIntoRange)
{
    cXBaseT1SParam p;
    quint8 blob[208];
    // Starting from a valid blob means that only the four fields changed below are out of range.
    std::memcpy(blob, p.Blob(), sizeof blob);
    PASetLE<qint32>(blob, F::PreambleMax, 40);
    PASetLE<qint32>(blob, F::PreambleMin, 9);
    PASetLE<qint32>(blob, F::Channel, -2);
    PASetLE<quint32>(blob, F::TriggerSelect, 0xFFFFFFFFu);
    ASSERT_TRUE(p.LoadParam(blob, sizeof blob));
    EXPECT_EQ(p.Field(F::PreambleMax), 6);
    // The stored 9 is replaced by the default too, along with the maximum of 40.
    EXPECT_EQ(p.Field(F::PreambleMin), 1);
    EXPECT_EQ(p.Field(F::Channel), 0);
    // The selection is masked to its low 15 bits and not reset as a whole.
    EXPECT_EQ(p.TriggerSelect(), 0x7FFFu);
}

TEST(T1SModule, RegistryEntry)
{
    PAModuleCtx ctx;
    ASSERT_EQ(SelectProtocol(&ctx, XBaseT1SProtocolId), 1);
    EXPECT_TRUE(HasEthernetFrames(&ctx));
    EXPECT_EQ(PAStatusText(&ctx, 7), "n");
    EXPECT_EQ(ColumnCount(&ctx, 0), 12);
    // Columns count from 0, so 11 is the last of the twelve.
    EXPECT_EQ(ColumnTitle(&ctx, 11, 0), "Information");
    EXPECT_EQ(ColumnKind(&ctx, 8, 0), 3);
    EXPECT_TRUE(PAFilterApplied(&ctx, 0));   // the module has its row filter
    CloseModule(&ctx);
}
