// The AVTP stream sequence check through the analysis driver: streams of
// AVTP frames built byte by byte.

#include "ethernet/report/EthRptAnalysisJob.h"

#include "ReportFrames.h"

#include <gtest/gtest.h>

#include <vector>

using namespace reportframes;

namespace {

// Both the frame builder and the expected texts use this constant: the destination column must
// repeat it unchanged, and it ends the label of a stream without a valid id.
const QString kAudioDst = QStringLiteral("91-E0-F0-00-FE-01");

// An AAF frame (subtype 0x02): 16-bit, 2 channels, rate code 5, 24 data bytes.
EthernetReportPacket aafFrame(quint8 seq, int row, bool streamValid = true, quint64 streamId = 0x0200AC5E00010001ull)
{
    // 24 header bytes and 24 zero data bytes; with the 14-byte Ethernet header a frame counts as
    // 62 bytes in the stream totals.
    QByteArray b(24 + 24, 0);
    b[0] = char(0x02);
    // The stream id is written below whether or not the sv bit is set, so clearing the bit tests
    // that the id is ignored and not merely absent.
    b[1] = char((streamValid ? 0x80 : 0) | 0x01);
    b[2] = char(seq);
    put32(b, 4, quint32(streamId >> 32));
    put32(b, 8, quint32(streamId));
    // Bytes 16 to 19 come back in the format column: 4 as the format, the upper half of byte 17 (5
    // << 4 = 0x50) as rate code 5, then 2 channels and 16 bit.
    b[16] = char(0x04);
    b[17] = char(5 << 4);
    b[18] = char(2);
    b[19] = char(16);
    put16(b, 20, 24);
    // The time grows with the row, so the driver's sort by time keeps the frames in the order they
    // were built.
    return frame(kAudioDst, kA, 0x22F0, b, row, qint64(row) * 1000);
}

// Runs one fresh job over a single stream with rows counted from 1, so the last frame's row equals
// the number of sequence numbers passed in.
EthAnalysisResult analyseSequences(const std::vector<int> &sequences, bool streamValid = true)
{
    EthRptAnalysisJob job;
    int row = 1;
    for (int s : sequences)
        job.packets.append(aafFrame(quint8(s), row++, streamValid));
    EthAnalysisResult r;
    job.analyze(nullptr, r, nullptr);
    return r;
}

} // namespace

// The cases pin the forward distance modulo 256 from one number to the next: 0 is a repeat, 1 is
// in order, 2 to 127 is a gap of distance - 1, and 128 or more is a step back. For 255 -> 2 the
// distance is 3, so 2 are lost; for 20 -> 18 it is 254, so the frame is reordered.
TEST(AvtpSequence, LostRepeatedAndReorderedNumbers)
{
    struct Case {
        std::vector<int> sequences;
        quint32 lost, repeated, reordered;
        const char *text;   // the single item's summary, or none
    } cases[] = {
        {{10, 11, 14}, 2, 0, 0, "2 packet(s) missing (sequence 11 -> 14)"},
        {{254, 255, 0, 1}, 0, 0, 0, nullptr},
        {{255, 2}, 2, 0, 0, "2 packet(s) missing (sequence 255 -> 2)"},
        {{20, 20}, 0, 1, 0, "sequence number 20 repeated"},
        {{20, 18}, 0, 0, 1, "sequence number went back 20 -> 18 (reordered)"},
        {{0, 128}, 0, 0, 1, "sequence number went back 0 -> 128 (reordered)"},
        {{0, 127}, 126, 0, 0, "126 packet(s) missing (sequence 0 -> 127)"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text ? c.text : "in order");
        const EthAnalysisResult r = analyseSequences(c.sequences);
        ASSERT_EQ(r.avtpStreams.size(), 1);
        const EthAvtpStreamRow &s = r.avtpStreams.first();
        EXPECT_EQ(s.stream, QStringLiteral("0200AC5E00010001"));
        EXPECT_EQ(s.subtype, QStringLiteral("AAF (Audio)"));
        EXPECT_EQ(s.format, QStringLiteral("AAF format 4, 2 ch, 16 bit, rate code 5"));
        EXPECT_EQ(s.destination, kAudioDst);
        EXPECT_EQ(s.packets, quint32(c.sequences.size()));
        EXPECT_EQ(s.bytes, quint64(c.sequences.size()) * (48 + 14));
        EXPECT_EQ(s.lost, c.lost);
        EXPECT_EQ(s.repeated, c.repeated);
        EXPECT_EQ(s.reordered, c.reordered);
        // The last number seen is kept even after a step back: {20, 18} ends at 18.
        EXPECT_EQ(s.lastSequence, c.sequences.back());
        EXPECT_EQ(s.issue, c.text ? 1 : 0);
        if (c.text) {
            ASSERT_EQ(r.expertItems.size(), 1);
            const EthExpertItemRow &e = r.expertItems.first();
            EXPECT_EQ(e.group, QStringLiteral("AVTP"));
            EXPECT_EQ(e.severity, QStringLiteral("Warning"));
            EXPECT_EQ(e.subject, QStringLiteral("Stream 0200AC5E00010001"));
            EXPECT_EQ(e.summary, QString::fromLatin1(c.text));
            // In each faulty case the problem shows at the last frame, so {10, 11, 14} must report
            // row 3.
            EXPECT_EQ(e.row, int(c.sequences.size()));
        } else {
            EXPECT_TRUE(r.expertItems.isEmpty());
        }
    }
}

// Individual items stop at 20 per stream. With 25 repeats the list holds 20 items plus one summary
// that gives the 5 unlisted ones, while its totals still count all 25.
TEST(AvtpSequence, TwentyProblemsAreListedThenOneSummary)
{
    for (int problems : {20, 25}) {
        SCOPED_TRACE(problems);
        std::vector<int> sequences;
        // The loop runs to <= because the first frame has no predecessor: 21 frames are needed for
        // 20 repeats.
        for (int i = 0; i <= problems; ++i)
            sequences.push_back(7);   // every frame after the first repeats
        const EthAnalysisResult r = analyseSequences(sequences);
        ASSERT_EQ(r.avtpStreams.size(), 1);
        EXPECT_EQ(r.avtpStreams[0].problems, problems);
        if (problems == 20) {
            EXPECT_EQ(r.expertItems.size(), 20);
        } else {
            ASSERT_EQ(r.expertItems.size(), 21);
            EXPECT_EQ(r.expertItems.last().summary,
                      QStringLiteral("5 more sequence problem(s) not listed one by one: 0 lost, 25 repeated, "
                                     "0 reordered in total"));
            // The summary points to the stream's last frame, row 26 for 25 problems.
            EXPECT_EQ(r.expertItems.last().row, problems + 1);
        }
    }
}

TEST(AvtpSequence, StreamsWithoutAValidIdAndControlFormats)
{
    // The sv bit clear: keyed by subtype and destination, still checked.
    const EthAnalysisResult plain = analyseSequences({1, 3}, false);
    ASSERT_EQ(plain.avtpStreams.size(), 1);
    EXPECT_EQ(plain.avtpStreams[0].stream, QStringLiteral("AAF (Audio) to ") + kAudioDst);
    EXPECT_EQ(plain.avtpStreams[0].lost, 1u);
    // ADP frames of one destination: one row, counted, no sequence check.
    EthRptAnalysisJob job;
    QByteArray adp(68, 0);
    adp[0] = char(0xFA);
    adp[1] = char(0x01);
    adp[2] = char(5);
    job.packets << frame(QStringLiteral("91-E0-F0-01-00-00"), kA, 0x22F0, adp, 1, 10);
    // The jump from 5 to 9 would give three lost packets if ADP frames were sequence checked.
    adp[2] = char(9);
    job.packets << frame(QStringLiteral("91-E0-F0-01-00-00"), kA, 0x22F0, adp, 2, 20);
    // Two AAF streams in between keep their own rows, in order of appearance.
    job.packets << aafFrame(1, 3, true, 0x1122334455667788ull) << aafFrame(2, 4);
    EthAnalysisResult r;
    job.analyze(nullptr, r, nullptr);
    ASSERT_EQ(r.avtpStreams.size(), 3);
    EXPECT_EQ(r.avtpStreams[0].stream, r.avtpStreams[0].subtype + QStringLiteral(" to 91-E0-F0-01-00-00"));
    EXPECT_FALSE(r.avtpStreams[0].subtype.isEmpty());
    EXPECT_EQ(r.avtpStreams[0].packets, 2u);
    EXPECT_EQ(r.avtpStreams[0].bytes, 2u * (68 + 14));
    EXPECT_EQ(r.avtpStreams[0].issue, 0);
    // -1 marks a row for which no sequence number was followed; 0 could not do so, being a valid
    // number.
    EXPECT_EQ(r.avtpStreams[0].lastSequence, -1);
    EXPECT_EQ(r.avtpStreams[1].stream, QStringLiteral("1122334455667788"));
    EXPECT_EQ(r.avtpStreams[2].stream, QStringLiteral("0200AC5E00010001"));
    // The two AAF streams have one frame each, so neither has a predecessor to compare with.
    EXPECT_TRUE(r.expertItems.isEmpty());
}
