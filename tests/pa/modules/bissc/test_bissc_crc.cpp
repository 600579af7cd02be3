// The check sums of the demonstration BiSS-C traffic against python3-crcmod
// (bissc_crc_reference.py): the CRC-4 of every control frame's ID and ADR
// (or IDS and CMD) and of every data byte as the frame's bits carry them, and
// the CRC-6 of every position frame; the damaged ones are the frames the
// firmware reports.

#include "sim/pa/BisscWordSource.h"

#include <QProcess>

#include <gtest/gtest.h>

#include <vector>

using namespace simpa;

namespace {

struct Query {
    int width, bits;
    quint32 value;
};

std::vector<quint32> reference(const std::vector<Query> &queries)
{
    QByteArray input;
    for (const Query &q : queries)
        input += QByteArray::number(q.width) + ' ' + QByteArray::number(q.bits) + ' ' + QByteArray::number(q.value, 16) + '\n';
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral(PC_TEST_SOURCE_DIR "/tests/pa/modules/bissc/bissc_crc_reference.py")});
    p.write(input);
    p.closeWriteChannel();
    std::vector<quint32> out;
    if (!p.waitForFinished(60000) || p.exitCode() != 0) {
        ADD_FAILURE() << "reference: " << p.readAllStandardError().toStdString();
        return out;
    }
    for (const QByteArray &line : p.readAllStandardOutput().split('\n'))
        if (!line.isEmpty())
            out.push_back(line.toUInt(nullptr, 16));
    EXPECT_EQ(out.size(), queries.size());
    return out;
}

// Bits n0 .. n0 + count - 1 of the master (or slave) side of a frame, counted
// as the decoder counts them (the start bit is bit 0).
quint32 take(const std::vector<std::pair<int, int>> &bits, size_t from, int count, bool master)
{
    quint32 v = 0;
    for (int i = 0; i < count; ++i)
        v = (v << 1) | quint32(master ? bits[from + size_t(i)].first : bits[from + size_t(i)].second);
    return v;
}

} // namespace

TEST(BissCCrc, TheGeneratorsCheckSumsAgreeWithCrcmod)
{
    for (uint64_t seed : {uint64_t(1), uint64_t(42)}) {
        const std::vector<BisscTransaction> frames = BisscTransactionsIn(seed, 0, 8 * kBisscCyclesPerEpisode);
        std::vector<Query> q;
        std::vector<quint32> sent;
        std::vector<bool> damaged;
        for (const BisscTransaction &t : frames) {
            const auto bits = BisscFrameBits(t);
            const bool command = t.kind == BisscKind::Broadcast || t.kind == BisscKind::Addressed ||
                                 t.kind == BisscKind::UnknownCommand;
            // Header: ID (3) and ADR (7), or IDS (8) and CMD (2), then the CRC-4 at bits 12..15.
            const quint32 header = command ? (quint32(t.ids) << 2 | (t.command & 3u)) : (quint32(t.id) << 7 | t.address);
            EXPECT_EQ(take(bits, 2, 10, true), header);
            q.push_back({4, 10, header});
            sent.push_back(take(bits, 12, 4, true));
            damaged.push_back(t.crc4Damaged);
            EXPECT_EQ(BisscCrc4(header, 10), t.crc4Damaged ? sent.back() ^ 0x5u : sent.back());
            if (command || t.kind == BisscKind::NotImplemented)
                continue;
            // The data bytes after the status: each byte's CRC-4 follows it.
            size_t at = 19;
            for (size_t j = 0; j < t.data.size(); ++j) {
                at += j == 0 ? 2 : 1;   // idle cycles before the slave's start
                const bool read = t.kind == BisscKind::Read;
                if (read || j > 0)
                    ++at;   // the slave's start (and a later write byte's own first cycle)
                EXPECT_EQ(take(bits, at, 8, !read), t.data[j]) << j;
                q.push_back({4, 8, t.data[j]});
                sent.push_back(take(bits, at + 8, 4, !read));
                damaged.push_back(false);
                at += 13;
            }
        }
        const std::vector<BisscCycle> cycles = BisscCyclesIn(seed, 0, 8 * kBisscCyclesPerEpisode);
        int crc6Damaged = 0;
        for (const BisscCycle &c : cycles) {
            q.push_back({6, 14, quint32(c.position) << 2 | 3u});
            sent.push_back(c.crc6);
            damaged.push_back(c.code == 3);
            crc6Damaged += c.code == 3;
        }
        EXPECT_GE(crc6Damaged, 1);
        const std::vector<quint32> ref = reference(q);
        ASSERT_EQ(ref.size(), q.size());
        for (size_t i = 0; i < q.size(); ++i)
            EXPECT_EQ(ref[i] == sent[i], !damaged[i]) << seed << " " << i << " width " << q[i].width;
    }
}
