// IP fragment and TCP stream reassembly of the analysis: tables of frames
// built byte by byte, each run through the whole analysis driver (and, for
// the rebuilt datagram and the cut messages, through the trackers directly).

#include "ethernet/report/EthIpFragmentTracker.h"
#include "ethernet/report/EthRptAnalysisJob.h"
#include "ethernet/report/EthTcpStreamTracker.h"

#include "ethernet/dissect/EthPacketDissector.h"

#include "ReportFrames.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

using namespace reportframes;

namespace {

// Runs the driver with the default job settings, trackers on. The job lives for one call, so no
// open datagram or stream passes from one run to the next, and sets still incomplete after the
// last packet already have their rows in the returned result.
EthAnalysisResult analyse(const QVector<EthernetReportPacket> &packets)
{
    EthRptAnalysisJob job;
    job.packets = packets;
    EthAnalysisResult r;
    job.analyze(nullptr, r, nullptr);
    return r;
}

// The UDP datagram of 3460 bytes that the fragment tests cut at 1480 and 2960.
QByteArray datagramPayload()
{
    // 3452 data bytes behind the 8-byte UDP header give the 3460 bytes. The pattern i * 7 + 3
    // repeats every 256 bytes, and 1480 is no multiple of 256 (remainder 200), so a piece put back
    // at another cut's place would not compare equal.
    QByteArray data(3452, 0);
    for (int i = 0; i < data.size(); ++i)
        data[i] = char(i * 7 + 3);
    return udp(5000, 5001, data);
}

// One IPv4 fragment of `payload` at `offset` (a multiple of 8), `bytes` long.
EthernetReportPacket ipv4Fragment(const QByteArray &payload, int offset, int bytes, bool last, int row,
                                  quint16 id = 0x1234)
{
    // The flags and offset word of the IPv4 header: 0x2000 is More Fragments, the low 13 bits hold
    // the offset in units of 8 bytes. Offset 1480 with more to come gives 185 = 0xB9, so 0x20B9;
    // the last piece at 2960 gives 370 = 0x0172.
    const quint16 word = quint16((last ? 0 : 0x2000) | (offset / 8));
    return frame(kB, kA, 0x0800, ipv4(17, "10.0.0.1", "10.0.0.2", payload.mid(offset, bytes), 64, id, word), row,
                 qint64(row) * 1000000);
}

// An IPv6 fragment (fragment header behind the fixed header).
EthernetReportPacket ipv6Fragment(const QByteArray &payload, int offset, int bytes, bool last, int row,
                                  quint32 id = 0xABCD0001)
{
    // The fragment header has 8 bytes: the next header (17, UDP) at 0, offset and M flag at 2, the
    // identification at 4.
    QByteArray fh(8, 0);
    fh[0] = char(17);
    // The IPv6 field keeps the offset in its upper 13 bits, so a byte offset that is a multiple of
    // 8 goes in unshifted and leaves the low three bits free for M. 1480 with more to come is
    // 0x5C8 | 1 = 0x5C9.
    put16(fh, 2, quint16(offset | (last ? 0 : 1)));
    put32(fh, 4, id);
    // Next header 44 in the fixed header announces the fragment header; the 17 of UDP stands in
    // the fragment header itself.
    return frame(kB, kA, 0x86DD, ipv6(44, "2001:db8::1", "2001:db8::2", fh + payload.mid(offset, bytes)), row,
                 qint64(row) * 1000000);
}

// A cut of the datagram: bytes offset to offset + bytes - 1. `last` clears the More Fragments
// flag, and with it the end of the datagram becomes known. Offsets must be multiples of 8, or the
// division in ipv4Fragment() moves the piece.
struct Piece {
    int offset;
    int bytes;
    bool last;
};

// The three pieces touch without a gap: 0-1479, 1480-2959 and 2960-3459, together 3460 bytes.
const Piece kFirst{0, 1480, false};
const Piece kMiddle{1480, 1480, false};
const Piece kLast{2960, 500, true};

// Rows are numbered from 1 in the order of `pieces`, which is the order of arrival and not of the
// offsets. Every fragment keeps the default identification 0x1234, so all of them belong to one
// datagram.
QVector<EthernetReportPacket> fragments(const std::vector<Piece> &pieces, const QByteArray &payload)
{
    QVector<EthernetReportPacket> v;
    int row = 1;
    for (const Piece &p : pieces)
        v.append(ipv4Fragment(payload, p.offset, p.bytes, p.last, row++));
    return v;
}

} // namespace

TEST(IpFragments, ThreeFragmentsInAnyOrderCompleteOnTheThird)
{
    const QByteArray payload = datagramPayload();
    std::vector<Piece> order{kFirst, kMiddle, kLast};
    // std::next_permutation returns false when it wraps round to the sorted order, so the walk has
    // to begin there to reach all six orders. Both calls need the same comparison, as Piece has no
    // operator< of its own.
    std::sort(order.begin(), order.end(), [](const Piece &a, const Piece &b) { return a.offset < b.offset; });
    do {
        SCOPED_TRACE(QStringLiteral("%1 %2 %3").arg(order[0].offset).arg(order[1].offset).arg(order[2].offset)
                         .toStdString());
        // A new result and tracker for each order: a set or a row left from the previous one would
        // spoil the counts below.
        EthAnalysisResult result;
        IpFragmentTracker tracker(&result);
        const QVector<EthernetReportPacket> frames = fragments(order, payload);
        EthernetReportPacket out;
        IpFragmentInfo info;
        // Neither of the first two fragments completes the datagram, even when the one with More
        // Fragments = 0 is among them: completion depends on the bytes covered, not on the last
        // fragment having come.
        EXPECT_EQ(tracker.reassemble(frames[0], out, info), IpFragmentTracker::Kept);
        EXPECT_EQ(tracker.reassemble(frames[1], out, info), IpFragmentTracker::Kept);
        // Fatal on failure, since `out` is read below and holds the rebuilt datagram for Complete.
        ASSERT_EQ(tracker.reassemble(frames[2], out, info), IpFragmentTracker::Complete);
        // The set is closed and its row written by the completing fragment itself; finish() is not
        // called here.
        EXPECT_EQ(tracker.openSets(), 0);
        ASSERT_EQ(result.ipFragments.size(), 1);
        const EthIpFragmentRow &row = result.ipFragments.first();
        EXPECT_EQ(row.status, QStringLiteral("Complete"));
        EXPECT_EQ(row.fragments, 3);
        EXPECT_EQ(row.totalLength, payload.size());
        EXPECT_EQ(row.bytesReceived, payload.size());
        EXPECT_EQ(row.issue, 0);
        // These are rows of arrival, so they are 1 and 3 in each order, whichever offsets the
        // first and third frames carry.
        EXPECT_EQ(row.firstRow, 1);
        EXPECT_EQ(row.lastRow, 3);
        EXPECT_EQ(result.reassembledDatagramCount, 1);
        // The rebuilt datagram: total length = header + payload, flags,
        // offset and checksum 0, the payload in order.
        EXPECT_EQ(out.etherType, 0x0800);
        // The rebuilt datagram takes the row of the fragment that arrived first, not of the one
        // that completed it.
        EXPECT_EQ(out.row, 1);
        ASSERT_EQ(out.payload.size(), 20 + payload.size());
        // Read as unsigned bytes: the total length is 3480 = 0x0D98, and 0x98 in a signed char
        // would turn negative and spoil the OR.
        const uchar *p = reinterpret_cast<const uchar *>(out.payload.constData());
        EXPECT_EQ((p[2] << 8) | p[3], 20 + payload.size());
        EXPECT_EQ((p[6] << 8) | p[7], 0);
        EXPECT_EQ((p[10] << 8) | p[11], 0);
        EXPECT_EQ(out.payload.mid(20), payload);
    } while (std::next_permutation(order.begin(), order.end(),
                                   [](const Piece &a, const Piece &b) { return a.offset < b.offset; }));
}

// Overlapping fragments conflict only where their bytes differ: the same
// bytes twice (at the same offset or across fragments of other cuts) make
// no conflict.
TEST(IpFragments, StatusOfIncompleteDuplicateAndOverlappingSets)
{
    const QByteArray payload = datagramPayload();
    // Cut at another place than the standard pieces, so that it shares 1000-1479 with the first
    // fragment and `rest` continues at 2480 up to the same end, 3460.
    const Piece overlapping{1000, 1480, false};   // 1000-2479, 480 bytes over the first
    const Piece rest{2480, 980, true};
    // Begins where the middle piece does but ends at 2279, for fragments of different length at
    // one offset.
    const Piece shortMiddle{1480, 800, false};
    // One set of fragments in order of arrival and the row it must leave. All cases use the same
    // identification, so each gives exactly one row.
    struct Case {
        const char *name;
        std::vector<Piece> pieces;
        int changed;          // the fragment whose data byte `changedByte` is flipped; -1 none
        // Counted from the start of that fragment's data. In the overlapping piece, byte 20 is
        // datagram byte 1020, which the first fragment holds too; byte 600 is 1600, which no other
        // piece holds, hence no conflict there.
        int changedByte;
        const char *status;
        // Known from the last fragment alone, as its offset plus its length: 2960 + 500 = 3460.
        // Without that fragment it is -1.
        qint64 totalLength;
        // Bytes covered, each counted once: the duplicate case brings 4940 bytes and still has
        // 3460. In the last case the changed middle piece disagrees with the 800 bytes stored at
        // 1480 and adds nothing, so 1480 + 800 + 500 = 2780 remain and 2280-2959 is missing.
        qint64 received;
        // Counts a repeat of the same offset, length and bytes. A longer or shorter piece at a
        // stored offset is no duplicate, and neither is one with other bytes.
        int duplicates;
        // 1 for an incomplete set and for a conflict, even if the datagram was completed;
        // duplicates alone leave it 0.
        int issue;
    } cases[] = {
        {"no middle", {kFirst, kLast}, -1, 0, "Incomplete: missing bytes 1480-2959", 3460, 1980, 0, 1},
        {"only last", {kLast}, -1, 0, "Incomplete: missing bytes 0-2959; first fragment (offset 0) not received",
         3460, 500, 0, 1},
        {"only first", {kFirst}, -1, 0, "Incomplete: last fragment (MF = 0) not received", -1, 1480, 0, 1},
        {"duplicate", {kFirst, kFirst, kMiddle, kLast}, -1, 0, "Complete [1 duplicate fragment(s)]", 3460, 3460, 1,
         0},
        {"other data at the same offset", {kFirst, kMiddle, kMiddle, kLast}, 2, 20,
         "Complete [fragments overlap with different data]", 3460, 3460, 0, 1},
        {"overlap with the same bytes", {kFirst, overlapping, rest}, -1, 0, "Complete", 3460, 3460, 0, 0},
        {"overlap with the same bytes, reversed", {rest, overlapping, kFirst}, -1, 0, "Complete", 3460, 3460, 0, 0},
        {"overlap with other bytes", {kFirst, overlapping, rest}, 1, 20,
         "Complete [fragments overlap with different data]", 3460, 3460, 0, 1},
        {"overlap with other bytes, reversed", {rest, overlapping, kFirst}, 1, 20,
         "Complete [fragments overlap with different data]", 3460, 3460, 0, 1},
        {"other bytes outside the overlap", {kFirst, overlapping, rest}, 1, 600, "Complete", 3460, 3460, 0, 0},
        {"longer at the same offset, same bytes", {kFirst, shortMiddle, kMiddle, kLast}, -1, 0, "Complete", 3460,
         3460, 0, 0},
        {"shorter at the same offset, same bytes", {kFirst, kMiddle, shortMiddle, kLast}, -1, 0, "Complete", 3460,
         3460, 0, 0},
        {"longer at the same offset, other bytes", {kFirst, shortMiddle, kMiddle, kLast}, 2, 20,
         "Incomplete: missing bytes 2280-2959 [fragments overlap with different data]", 3460, 2780, 0, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Not const, because a case may flip a byte after the frames are built. XOR with 0xFF
        // changes the byte whatever its value was.
        QVector<EthernetReportPacket> frames = fragments(c.pieces, payload);
        if (c.changed >= 0)   // a data byte behind the 20-byte IP header
            frames[c.changed].payload[20 + c.changedByte] = char(frames[c.changed].payload[20 + c.changedByte] ^ 0xFF);
        const EthAnalysisResult r = analyse(frames);
        ASSERT_EQ(r.ipFragments.size(), 1);
        const EthIpFragmentRow &row = r.ipFragments.first();
        EXPECT_EQ(row.status, QString::fromLatin1(c.status));
        EXPECT_EQ(row.totalLength, c.totalLength);
        EXPECT_EQ(row.bytesReceived, c.received);
        EXPECT_EQ(row.duplicates, c.duplicates);
        // Every fragment that arrived is counted, including duplicates and those whose bytes were
        // not used.
        EXPECT_EQ(row.fragments, int(c.pieces.size()));
        EXPECT_EQ(row.issue, c.issue);
        // Looks for the group alone, so that a case without an issue shows that no item of this
        // group was written at all.
        const auto warning = std::find_if(r.expertItems.begin(), r.expertItems.end(),
                                          [](const EthExpertItemRow &e) { return e.group == "IP Fragment"; });
        if (c.issue) {
            ASSERT_NE(warning, r.expertItems.end());
            EXPECT_EQ(warning->severity, QStringLiteral("Warning"));
            EXPECT_EQ(warning->subject, QStringLiteral("10.0.0.1 -> 10.0.0.2"));
            // The summary gives the identification in decimal: 0x1234 is 4660. Behind it stands
            // the status text of the row, unchanged.
            EXPECT_EQ(warning->summary, QStringLiteral("IPv4 datagram ident 4660: ") + QString::fromLatin1(c.status));
            // The item points at the fragment that arrived first, also in the reversed cases where
            // that is the end of the datagram.
            EXPECT_EQ(warning->row, 1);
        } else {
            EXPECT_EQ(warning, r.expertItems.end());
        }
    }
}

TEST(IpFragments, WithoutTheTrackersEveryFragmentIsDissectedAsItComes)
{
    EthRptAnalysisJob job;
    job.packets = fragments({kFirst, kMiddle, kLast}, datagramPayload());
    // Must be set before analyze() runs. With the trackers off the same three fragments leave one
    // summary each, no fragment row and no expert item.
    job.trackers = false;
    EthAnalysisResult r;
    job.analyze(nullptr, r, nullptr);
    EXPECT_TRUE(r.ipFragments.isEmpty());
    EXPECT_EQ(r.reassembledDatagramCount, 0);
    EXPECT_EQ(r.summaries.size(), 3);
    EXPECT_TRUE(r.expertItems.isEmpty());
}

TEST(IpFragments, GapListNamesThreeGapsThenTheirCount)
{
    // Pieces of 8 bytes at 0, 16, 32, 48 and 64, keyed by their offset. Against a total of 88 the
    // gaps are 8-15, 24-31, 40-47, 56-63 and the tail 72-87: five, of which the text names three.
    EthPieceMap pieces;
    for (quint32 o = 0; o < 5; ++o)
        pieces.emplace(o * 16, QByteArray(8, 'x'));
    const EthCoverage c = collectSegments(pieces, true, 88);
    EXPECT_EQ(c.gapText, QStringLiteral("8-15, 24-31, 40-47, ... (5 gaps)"));
    EXPECT_EQ(c.received, 40);
    // The contiguous bytes end at the first gap, so the 32 bytes stored behind it are received but
    // not part of them.
    EXPECT_EQ(c.contiguous, QByteArray(8, 'x'));
    EXPECT_FALSE(c.complete);
    // Overlapping pieces count their bytes once.
    EthPieceMap overlapping{{0, QByteArray(10, 'a')}, {5, QByteArray(10, 'b')}};
    const EthCoverage o = collectSegments(overlapping, true, 15);
    EXPECT_TRUE(o.complete);
    EXPECT_EQ(o.received, 15);
    // Where two pieces overlap, the one at the lower offset gives the bytes: 0-9 come from the
    // first, and the second adds its last five, 10-14.
    EXPECT_EQ(o.contiguous, QByteArray(10, 'a') + QByteArray(5, 'b'));
}

TEST(IpFragments, ASecondDatagramOfTheSameIdentEndsTheFirst)
{
    const QByteArray payload = datagramPayload();
    QByteArray other = payload;
    // Byte 20 lies in the fragment at offset 0. Other bytes there mean a new datagram that reuses
    // the identification, whereas other bytes at 1480 were a conflict within one datagram in the
    // cases above.
    other[20] = char(other[20] ^ 0x55);
    QVector<EthernetReportPacket> frames;
    frames << ipv4Fragment(payload, 0, 1480, false, 1) << ipv4Fragment(other, 0, 1480, false, 2)
           << ipv4Fragment(other, 1480, 1480, false, 3) << ipv4Fragment(other, 2960, 500, true, 4);
    const EthAnalysisResult r = analyse(frames);
    ASSERT_EQ(r.ipFragments.size(), 2);
    EXPECT_EQ(r.ipFragments[0].status, QStringLiteral("Incomplete: last fragment (MF = 0) not received"));
    // The second fragment is not added to the set it ends; it opens the next one, whose first row
    // is therefore 2.
    EXPECT_EQ(r.ipFragments[0].fragments, 1);
    EXPECT_EQ(r.ipFragments[1].status, QStringLiteral("Complete"));
    EXPECT_EQ(r.ipFragments[1].firstRow, 2);
    EXPECT_EQ(r.reassembledDatagramCount, 1);
}

TEST(IpFragments, TheDriverDissectsTheRebuiltDatagramOnce)
{
    const QByteArray payload = datagramPayload();
    // The middle piece comes last here, so the frame that completes the datagram holds no UDP
    // header of its own.
    const EthAnalysisResult r = analyse(fragments({kLast, kFirst, kMiddle}, payload));
    ASSERT_EQ(r.summaries.size(), 3);
    // The two kept fragments carry the fragment text, the third the UDP datagram.
    EXPECT_EQ(r.summaries[0].protocol, QStringLiteral("IPv4"));
    EXPECT_EQ(r.summaries[2].protocol, QStringLiteral("UDP"));
    // The port stands in the first fragment, frame 2. Finding it in the summary of frame 3 shows
    // that the rebuilt datagram was dissected there and not the bytes of that frame.
    EXPECT_TRUE(r.summaries[2].info.contains(QStringLiteral("5000")));
    const auto udpConversation = std::find_if(r.addressPairs.begin(), r.addressPairs.end(),
                                              [](const EthAddressPairRow &p) { return p.type == "UDP"; });
    ASSERT_NE(udpConversation, r.addressPairs.end());
    // Both directions are added, so it does not matter which endpoint the row takes as A. One
    // packet in all: the fragments are not counted beside the rebuilt datagram.
    EXPECT_EQ(udpConversation->packetsAtoB + udpConversation->packetsBtoA, 1u);
}

TEST(IpFragments, Ipv6FragmentsAndOtherExtensionHeaders)
{
    const QByteArray payload = datagramPayload();
    QVector<EthernetReportPacket> frames;
    frames << ipv6Fragment(payload, 1480, 1480, false, 1) << ipv6Fragment(payload, 0, 1480, false, 2)
           << ipv6Fragment(payload, 2960, 500, true, 3);
    EthAnalysisResult result;
    IpFragmentTracker tracker(&result);
    EthernetReportPacket out;
    IpFragmentInfo info;
    EXPECT_EQ(tracker.reassemble(frames[0], out, info), IpFragmentTracker::Kept);
    // `info` is filled for a kept fragment too, not just for the completing one.
    EXPECT_TRUE(info.ipv6);
    EXPECT_EQ(info.identification, 0xABCD0001u);
    EXPECT_EQ(info.offsetBytes, 1480u);
    EXPECT_EQ(tracker.reassemble(frames[1], out, info), IpFragmentTracker::Kept);
    ASSERT_EQ(tracker.reassemble(frames[2], out, info), IpFragmentTracker::Complete);
    // The fragment header is taken out: 40 bytes of fixed header and 3460 of payload, not 48 and
    // 3460.
    ASSERT_EQ(out.payload.size(), 40 + payload.size());
    const uchar *p = reinterpret_cast<const uchar *>(out.payload.constData());
    EXPECT_EQ((p[4] << 8) | p[5], payload.size());
    // Next header is 17, copied from the fragment header, in place of the 44 that each fragment
    // carried. Left at 44, the dissector would read the UDP header as another fragment header.
    EXPECT_EQ(p[6], 17);
    EXPECT_EQ(out.payload.mid(40), payload);
    ASSERT_EQ(result.ipFragments.size(), 1);
    EXPECT_EQ(result.ipFragments[0].family, QStringLiteral("IPv6"));
    EXPECT_EQ(result.ipFragments[0].flow, QStringLiteral("2001:db8::1 -> 2001:db8::2"));

    // A fragment header behind a hop-by-hop header is not taken.
    QByteArray hopByHop(8, 0);
    // The fixed header names hop-by-hop (0), and only that header names the fragment header (44).
    hopByHop[0] = char(44);
    QByteArray fh(8, 0);
    fh[0] = char(17);
    // Offset 0 with M set is a real first fragment, so the result depends on the position of the
    // header and not on its content.
    put16(fh, 2, 1);
    const EthernetReportPacket behind =
        frame(kB, kA, 0x86DD, ipv6(0, "2001:db8::1", "2001:db8::2", hopByHop + fh + payload.left(64)));
    EXPECT_EQ(tracker.reassemble(behind, out, info), IpFragmentTracker::NoFragment);
    // Neither is an unfragmented IPv4 packet, nor one with a short header.
    EXPECT_EQ(tracker.reassemble(frame(kB, kA, 0x0800, ipv4(17, "10.0.0.1", "10.0.0.2", payload.left(100))), out,
                                 info),
              IpFragmentTracker::NoFragment);
    QByteArray shortHeader = ipv4(17, "10.0.0.1", "10.0.0.2", payload.left(100), 64, 1, 0x2000);
    // Version 4 with a header length of 4 words, 16 bytes, below the 20 an IPv4 header needs. More
    // Fragments is set in this packet, so without the length check it would pass as a fragment.
    shortHeader[0] = char(0x44);
    EXPECT_EQ(tracker.reassemble(frame(kB, kA, 0x0800, shortHeader), out, info), IpFragmentTracker::NoFragment);
}

TEST(IpFragments, FragmentsBeyondTheDatagramLimitAreNotStored)
{
    EthAnalysisResult result;
    IpFragmentTracker tracker(&result);
    EthernetReportPacket out;
    IpFragmentInfo info;
    // Oversized fragments (a capture of jumbo frames): only those ending
    // within 262,144 bytes are kept.
    const QByteArray chunk(100000, 'z');
    int row = 1;
    // The offset field ends at 0x1FFF * 8 = 65528, so the loop gives nine fragments, 0 to 64000.
    // Together they bring 900,000 bytes, far more than may be stored.
    for (int offset = 0; offset <= 0x1FFF * 8; offset += 8000) {
        // More Fragments is set in each one, so the set never learns its total length and stays
        // open until finish().
        const quint16 word = quint16(0x2000 | (offset / 8));
        QByteArray ip = ipv4(17, "10.0.0.1", "10.0.0.2", chunk, 64, 9, word);
        put16(ip, 2, 0);   // the total length field cannot hold it
        tracker.reassemble(frame(kB, kA, 0x0800, ip, row++), out, info);
        // With 0 in the total length field the payload is taken from the bytes of the frame: all
        // 100,000 are seen, whether stored or not.
        EXPECT_EQ(info.payload.size(), chunk.size());
    }
    EXPECT_LE(tracker.storedBytes(), qint64(kIpDatagramLimit));
    // Keeps the bound above from passing on a tracker that stored nothing.
    EXPECT_GT(tracker.storedBytes(), 0);
    // An open set gets its row here. The driver is not involved, so the call has to be made by
    // hand before the rows are read.
    tracker.finish();
    ASSERT_EQ(result.ipFragments.size(), 1);
    // All bytes are 'z', so no two fragments differ where they overlap; the note appears here for
    // fragments that were not stored.
    EXPECT_TRUE(result.ipFragments[0].status.endsWith(QStringLiteral(" [fragments overlap with different data]")));
}

// ---- TCP streams -------------------------------------------------------------------

namespace {

// The default port 30501 serves the tests that cut SOME/IP messages; the accounting tests pass
// 8080 instead. `seq` is the number of the first payload byte, and a SYN or FIN takes one number
// as well.
EthernetReportPacket segment(quint32 seq, const QByteArray &payload, int row, quint16 flags = ACK | PSH,
                             quint16 sport = 40000, quint16 dport = 30501)
{
    return frame(kB, kA, 0x0800, ipv4(6, "10.0.0.1", "10.0.0.2", tcp(sport, dport, flags, seq, 1, payload)), row,
                 qint64(row) * 1000000);
}

// The trackers driven by hand (as the driver does), to see the messages cut.
struct StreamRun {
    // Declared before the tracker, which is given its address and writes rows through it until
    // finish(). A copy of a StreamRun would have a tracker that still writes into the result of
    // the original.
    EthAnalysisResult result;
    TcpStreamTracker tracker{&result};
    // Messages are appended and never cleared by add(), so a test either clears the list between
    // steps or checks the running total.
    QList<QByteArray> messages;

    bool add(const EthernetReportPacket &p)
    {
        // The context points at this dissector and at the packet, both valid for this one call.
        // dissect() has to run first, as the endpoints below need the ports it reads.
        EthPacketDissector d;
        d.dissect(p.destination, p.source, p.etherType, p.payload);
        EthPacketContext c;
        c.packet = &p;
        c.dissector = &d;
        c.isTcp = true;
        // The addresses are fixed, client to server, so a run follows one direction; frames sent
        // back by the server would be filed under the wrong endpoints.
        c.sourceEndpoint = QStringLiteral("10.0.0.1:%1").arg(d.tcp.sourcePort);
        c.destinationEndpoint = QStringLiteral("10.0.0.2:%1").arg(d.tcp.destinationPort);
        return tracker.addSegment(c, messages);
    }
};

} // namespace

// A byte counts as seen once it arrives: a segment that fills a gap is new
// data, a retransmission is a segment that carries bytes seen before, and
// the missing bytes are the gaps still open at the end.
TEST(TcpStreams, AccountingCountsGapsRetransmissionsAndOrder)
{
    struct Segment {
        quint32 sequence;
        int length;
    };
    // One stream per case, given as sequence numbers and lengths in order of arrival, with the
    // counts its row must show.
    struct Case {
        const char *name;
        std::vector<Segment> segments;
        // A segment counts once even if just part of it was seen before: 1150-1249 after 1000-1199
        // repeats 50 bytes and brings 50 new ones, so it is a retransmission and still adds to
        // `bytes`.
        int retransmissions;
        // Counts the segments that jump ahead and open a gap. The late segment that fills the gap
        // is not counted, nor is it a retransmission.
        int outOfOrder;
        // Distinct bytes. In "across a gap and beyond" the segment 1050-1349 adds 1100-1199 and
        // 1300-1349, so 200 + 150 = 350.
        qint64 bytes;
        qint64 missing;
        // The parts that apply, joined by "; " with the missing bytes in front, or "OK" when there
        // is none.
        const char *status;
    } cases[] = {
        {"gap", {{1000, 100}, {1100, 100}, {1300, 100}}, 0, 1, 300, 100,
         "100 byte(s) not seen in order (gaps); 1 out-of-order segment(s)"},
        {"gap filled late", {{1000, 100}, {1100, 100}, {1300, 100}, {1200, 100}}, 0, 1, 400, 0,
         "1 out-of-order segment(s)"},
        {"gap filled in two parts", {{1000, 100}, {1300, 100}, {1200, 100}, {1100, 100}}, 0, 1, 400, 0,
         "1 out-of-order segment(s)"},
        {"two gaps, one filled", {{1000, 100}, {1200, 100}, {1400, 100}, {1100, 100}}, 0, 2, 400, 100,
         "100 byte(s) not seen in order (gaps); 2 out-of-order segment(s)"},
        {"half of a fill seen before", {{1000, 100}, {1100, 100}, {1300, 100}, {1150, 100}}, 1, 1, 350, 50,
         "50 byte(s) not seen in order (gaps); 1 retransmitted segment(s); 1 out-of-order segment(s)"},
        {"across a gap and beyond", {{1000, 100}, {1200, 100}, {1050, 300}}, 1, 1, 350, 0,
         "1 retransmitted segment(s); 1 out-of-order segment(s)"},
        {"a filled gap filled again", {{1000, 100}, {1200, 100}, {1100, 100}, {1100, 100}}, 1, 1, 300, 0,
         "1 retransmitted segment(s); 1 out-of-order segment(s)"},
        {"repeat", {{1000, 100}, {1100, 100}, {1000, 100}}, 1, 0, 200, 0, "1 retransmitted segment(s)"},
        {"in order", {{1000, 100}, {1100, 100}, {1200, 100}}, 0, 0, 300, 0, "OK"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QVector<EthernetReportPacket> frames;
        int row = 1;
        for (const Segment &g : c.segments)
            frames << segment(g.sequence, QByteArray(g.length, 'd'), row++, ACK | PSH, 40000, 8080);
        const EthAnalysisResult r = analyse(frames);
        ASSERT_EQ(r.tcpStreams.size(), 1);
        const EthStreamRow &s = r.tcpStreams.first();
        EXPECT_EQ(s.flow, QStringLiteral("10.0.0.1:40000 -> 10.0.0.2:8080"));
        EXPECT_EQ(s.segments, int(c.segments.size()));
        EXPECT_EQ(s.retransmissions, c.retransmissions);
        EXPECT_EQ(s.outOfOrder, c.outOfOrder);
        EXPECT_EQ(s.bytes, c.bytes);
        EXPECT_EQ(s.missingBytes, c.missing);
        EXPECT_EQ(s.status, QString::fromLatin1(c.status));
        // In these cases the missing bytes alone decide: retransmissions and segments out of order
        // are told in the status but raise neither the issue nor a warning.
        EXPECT_EQ(s.issue, c.missing > 0 ? 1 : 0);
        // Counted rather than searched, because a stream must give one warning and not one for
        // each gap.
        const int warnings = int(std::count_if(r.expertItems.begin(), r.expertItems.end(), [](const EthExpertItemRow &e) {
            return e.group == "TCP" && e.severity == "Warning";
        }));
        EXPECT_EQ(warnings, c.missing > 0 ? 1 : 0);
    }
}

// Gaps kept open are bounded: past the limit the oldest is given up as
// missing, and a late fill of it counts as a repeat.
TEST(TcpStreams, OpenGapsAreBounded)
{
    QVector<EthernetReportPacket> frames;
    int row = 1;
    // kTcpGapLimit + 2 segments of 100 bytes, 200 apart, leave kTcpGapLimit + 1 gaps, one more
    // than are kept open. The gaps begin at 1100, 1300, 1500 and so on.
    for (int i = 0; i <= kTcpGapLimit + 1; ++i)
        frames << segment(quint32(1000 + 200 * i), QByteArray(100, 'd'), row++, ACK | PSH, 40000, 8080);
    frames << segment(1100, QByteArray(100, 'd'), row++, ACK | PSH, 40000, 8080);   // the oldest gap
    frames << segment(1300, QByteArray(100, 'd'), row++, ACK | PSH, 40000, 8080);   // one still open
    const EthAnalysisResult r = analyse(frames);
    ASSERT_EQ(r.tcpStreams.size(), 1);
    const EthStreamRow &s = r.tcpStreams.first();
    EXPECT_EQ(s.outOfOrder, kTcpGapLimit + 1);
    EXPECT_EQ(s.retransmissions, 1);
    // Of the kTcpGapLimit + 1 gaps the one at 1300 is filled. The one at 1100 stays missing
    // although its bytes came in the end, since it had been given up by then.
    EXPECT_EQ(s.missingBytes, qint64(kTcpGapLimit) * 100);
    // The segments of the loop and the 100 bytes that filled 1300; the segment at 1100 counts as a
    // repeat and adds nothing.
    EXPECT_EQ(s.bytes, qint64(kTcpGapLimit + 2) * 100 + 100);
}

TEST(TcpStreams, ResetsAreNotedWithoutAWarning)
{
    // Both resets carry sequence 11, the next one after 1 + 10 bytes, so no gap mixes into the
    // status.
    const EthAnalysisResult r = analyse({segment(1, QByteArray(10, 'x'), 1, ACK | PSH, 40000, 8080),
                                         segment(11, QByteArray(), 2, RST, 40000, 8080),
                                         segment(11, QByteArray(), 3, RST, 40000, 8080)});
    ASSERT_EQ(r.tcpStreams.size(), 1);
    EXPECT_EQ(r.tcpStreams[0].status, QStringLiteral("reset (RST) 2 time(s)"));
    // A reset sets the issue of the row, yet its item is an Info: issue and Warning do not always
    // go together.
    EXPECT_EQ(r.tcpStreams[0].issue, 1);
    EXPECT_EQ(r.tcpStreams[0].rst, 2);
    ASSERT_EQ(r.expertItems.size(), 1);
    EXPECT_EQ(r.expertItems[0].severity, QStringLiteral("Info"));
    EXPECT_EQ(r.expertItems[0].summary, QStringLiteral("Connection reset (RST) 2 time(s)"));
    // Both resets share one item, which stands at the row of the second.
    EXPECT_EQ(r.expertItems[0].row, 3);
}

TEST(TcpStreams, ASynAfterFinOrResetStartsANewStreamRow)
{
    const QByteArray ten(10, 'x');
    // Connection one: SYN at 100, 10 bytes, FIN. Connection two on the same
    // endpoints: SYN at 5000 and 10 bytes, which the old state would count as
    // a gap of thousands of bytes.
    QVector<EthernetReportPacket> frames{segment(100, QByteArray(), 1, SYN, 40000, 8080),
                                         segment(101, ten, 2, ACK | PSH, 40000, 8080),
                                         segment(111, QByteArray(), 3, FIN | ACK, 40000, 8080),
                                         segment(5000, QByteArray(), 4, SYN, 40000, 8080),
                                         segment(5001, ten, 5, ACK | PSH, 40000, 8080)};
    EthAnalysisResult r = analyse(frames);
    ASSERT_EQ(r.tcpStreams.size(), 2);
    for (const EthStreamRow &s : r.tcpStreams) {
        EXPECT_EQ(s.status, QStringLiteral("OK"));
        // SYN and FIN take a sequence number each, which is why the data begins at 101 and the FIN
        // has 111, but neither counts as a byte of the stream.
        EXPECT_EQ(s.bytes, 10);
        EXPECT_EQ(s.syn, 1);
    }
    EXPECT_EQ(r.tcpStreams[0].lastRow, 3u);
    EXPECT_EQ(r.tcpStreams[1].firstRow, 4u);
    // A reset from the other side ends the connection too.
    frames[2] = frame(kA, kB, 0x0800, ipv4(6, "10.0.0.2", "10.0.0.1", tcp(8080, 40000, RST, 1, 0)), 3, 3000000);
    // An earlier segment from the server, so its direction already has a stream when the reset
    // arrives.
    frames.insert(0, frame(kA, kB, 0x0800, ipv4(6, "10.0.0.2", "10.0.0.1", tcp(8080, 40000, ACK, 1, 0)), 0, 0));
    r = analyse(frames);
    // One row for the server's direction and two for the client's, split at the second SYN.
    EXPECT_EQ(r.tcpStreams.size(), 3);
}

TEST(TcpStreams, SomeIpMessagesAreCutInStreamOrder)
{
    StreamRun run;
    // A SOME/IP header of 16 bytes and 8 of payload: 24 bytes, so two messages in one segment move
    // the sequence by 48.
    const QByteArray whole = someIp(0x1234, 0x0001, QByteArray(8, 'a'));
    const QByteArray forty = someIp(0x1234, 0x0002, QByteArray(24, 'b'), 0x00, 0, 1, 2);
    ASSERT_EQ(forty.size(), 40);
    quint32 seq = 1000;
    EXPECT_TRUE(run.add(segment(seq, whole + whole, 1)));
    EXPECT_EQ(run.messages.size(), 2);
    seq += 2 * whole.size();
    run.messages.clear();
    // 40 bytes in three pieces: delivered once, with the last.
    run.add(segment(seq, forty.left(10), 2));
    // Now 30 of the 40 bytes are there: the header is whole, but its Length asks for ten more, so
    // nothing is delivered yet.
    run.add(segment(seq + 10, forty.mid(10, 20), 3));
    EXPECT_TRUE(run.messages.isEmpty());
    run.add(segment(seq + 30, forty.mid(30), 4));
    ASSERT_EQ(run.messages.size(), 1);
    EXPECT_EQ(run.messages[0], forty);
    seq += 40;
    run.messages.clear();
    // The second message before the first: held, released in order.
    const QByteArray m1 = someIp(0x1234, 0x0003, QByteArray(4, 'c'));
    const QByteArray m2 = someIp(0x1234, 0x0004, QByteArray(4, 'd'));
    // m1 has 20 bytes, so m2 arrives with a gap of 20 in front of it and must be held.
    run.add(segment(seq + quint32(m1.size()), m2, 5));
    EXPECT_TRUE(run.messages.isEmpty());
    run.add(segment(seq, m1, 6));
    ASSERT_EQ(run.messages.size(), 2);
    EXPECT_EQ(run.messages[0], m1);
    EXPECT_EQ(run.messages[1], m2);
    run.tracker.finish();
    ASSERT_EQ(run.result.tcpStreams.size(), 1);
    const EthStreamRow &s = run.result.tcpStreams[0];
    // Two from the first segment, one from the three pieces and two from the swapped pair.
    EXPECT_EQ(s.someIpMessages, 5);
    // m2 opened the gap and counts; m1, which filled it, does not, and no byte is missing at the
    // end.
    EXPECT_EQ(s.outOfOrder, 1);
    EXPECT_EQ(s.missingBytes, 0);
    EXPECT_EQ(s.status, QStringLiteral("1 out-of-order segment(s)"));
}

TEST(TcpStreams, MoreThanThirtyTwoHeldSegmentsGiveUpTheGap)
{
    StreamRun run;
    const QByteArray m = someIp(0x4321, 0x0001, QByteArray(16, 'e'));   // 32 bytes
    quint32 seq = 1;
    run.add(segment(seq, m, 1));
    seq += quint32(m.size());
    // One segment lost, then 33 behind it.
    const quint32 lost = seq;
    seq += quint32(m.size());
    // Up to 32 segments may wait behind a gap. The 33rd makes the tracker give the gap up and go
    // on behind it, which releases all 33 messages at once.
    for (int i = 0; i < 33; ++i, seq += quint32(m.size()))
        run.add(segment(seq, m, 2 + i));
    EXPECT_EQ(run.messages.size(), 1 + 33);
    run.tracker.finish();
    const EthStreamRow &s = run.result.tcpStreams[0];
    EXPECT_EQ(s.missingBytes, qint64(m.size()));
    // Other words than in accounting mode: here the bytes were given up so that the cutting of
    // messages could go on.
    EXPECT_TRUE(s.status.startsWith(QStringLiteral("32 byte(s) lost in a gap that never filled")));
    EXPECT_EQ(s.issue, 1);
    Q_UNUSED(lost);
}

TEST(TcpStreams, NoHeaderWhereOneIsExpectedCountsLostSyncAndResyncs)
{
    StreamRun run;
    const QByteArray m = someIp(0x4321, 0x0001, QByteArray(4, 'e'));
    run.add(segment(1, m, 1));
    // 16 bytes of no header: the buffer is dropped, the rest of the segment too.
    const QByteArray junk(21, '\x7F');
    run.add(segment(1 + quint32(m.size()), junk + m, 2));
    EXPECT_EQ(run.messages.size(), 1);
    // The next segment: searched for the first plausible header.
    quint32 seq = 1 + quint32(2 * m.size() + junk.size());
    run.add(segment(seq, junk + m, 3));
    ASSERT_EQ(run.messages.size(), 2);
    EXPECT_EQ(run.messages[1], m);
    seq += quint32(junk.size() + m.size());
    // A message begun and never finished stays buffered.
    run.add(segment(seq, m.left(10), 4));
    run.tracker.finish();
    const EthStreamRow &s = run.result.tcpStreams[0];
    // Counted when a header was expected and not found. The junk in the third segment is skipped
    // while searching and does not count again.
    EXPECT_EQ(s.lostSync, 1);
    EXPECT_EQ(s.bufferedAtEnd, 10);
    EXPECT_EQ(s.status, QStringLiteral("lost sync 1 time(s) (no SOME/IP header where one was expected); "
                                       "last message incomplete (10 byte(s) buffered)"));
}

TEST(TcpStreams, HostileStreamsStayWithinTheirBounds)
{
    StreamRun run;
    // A whole message first, so that the stream is taken as SOME/IP and later segments are held
    // and buffered.
    run.add(segment(1, someIp(1, 1, QByteArray(8, 'a')), 1));
    // Large segments far ahead, each at another sequence number, and garbage
    // that never holds a header: the held bytes and the buffer stay bounded.
    quint32 seq = 100000;
    // Each segment begins 60,000 after the last but has just 1400 bytes, so every one leaves a
    // gap. 200 of them offer 280,000 bytes.
    for (int i = 0; i < 200; ++i, seq += 60000)
        run.add(segment(seq, QByteArray(1400, char(0x7F)), 2 + i));
    EXPECT_LE(run.tracker.heldBytes(), qint64(kTcpHeldByteLimit) + 4096 + 1400);
    // A length field above 1 MiB is no header.
    QByteArray huge = someIp(1, 1, QByteArray(8, 'a'));
    // The Length field is at byte 4. The limit itself is still accepted and one more is refused.
    // Only the header is judged: the 24 bytes here are far fewer than the Length announces.
    put32(huge, 4, kSomeIpMessageLimit + 1);
    EXPECT_FALSE(SomeIpStreamBuffer::plausibleHeader(reinterpret_cast<const uchar *>(huge.constData()), huge.size()));
    put32(huge, 4, kSomeIpMessageLimit);
    EXPECT_TRUE(SomeIpStreamBuffer::plausibleHeader(reinterpret_cast<const uchar *>(huge.constData()), huge.size()));
}

TEST(TcpStreams, TheDriverMarksSomeIpStreamsAndHandsOnTheirMessages)
{
    const QByteArray m = someIp(0x1234, 0x8001, QByteArray(24, 'n'), 0x02);
    // A stream whose first segment has no SOME/IP header stays in accounting mode.
    const EthAnalysisResult r = analyse({segment(1, QByteArray(20, 'x'), 1), segment(21, m, 2)});
    ASSERT_EQ(r.tcpStreams.size(), 1);
    EXPECT_EQ(r.tcpStreams[0].someIpMessages, 0);
    EXPECT_EQ(r.tcpStreams[0].bytes, 20 + m.size());
    // The second message is split 20 and 20: it begins at 41 and goes on at 61, without a gap.
    const EthAnalysisResult whole = analyse({segment(1, m, 1), segment(1 + quint32(m.size()), m.left(20), 2),
                                             segment(21 + quint32(m.size()), m.mid(20), 3)});
    ASSERT_EQ(whole.tcpStreams.size(), 1);
    EXPECT_EQ(whole.tcpStreams[0].someIpMessages, 2);
    ASSERT_EQ(whole.summaries.size(), 3);
    // The middle segment completes nothing; the last one carries the message.
    EXPECT_TRUE(whole.summaries[1].info.startsWith(QStringLiteral("[TCP segment of a reassembled PDU]")))
        << whole.summaries[1].info.toStdString();
    // Row 3 shows the same message as row 1, so its summary comes from the reassembled message and
    // not from the 20 bytes in its own frame.
    EXPECT_EQ(whole.summaries[2].info, whole.summaries[0].info);
    EXPECT_EQ(whole.summaries[2].protocol, whole.summaries[0].protocol);
}
