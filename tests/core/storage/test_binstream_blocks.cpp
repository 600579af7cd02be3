// Compressed blocks packed and unpacked on worker threads: order, the zlib
// form other readers take, stored blocks for data that does not shrink,
// reading ahead and giving the read-ahead back, damage in a later block,
// blocks unpacked straight into the reader's memory.

#include "core/storage/cBinStream.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QDataStream>
#include <QFile>
#include <QTemporaryFile>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <vector>

namespace {

// Piece i of 1 MiB: fill(i, k) at byte k. Made from 16 variants of 64 KiB so
// that making the data costs little.
template <typename Fill>
QByteArray makePiece(int i, Fill fill)
{
    QByteArray piece(1 << 20, '\0');
    for (int k = 0; k < 65536; ++k)
        piece[k] = fill(i, k);
    for (int part = 1; part < 16; ++part)
        std::memcpy(piece.data() + part * 65536, piece.constData(), 65536);
    return piece;
}

// n raw pieces of 1 MiB, each followed by its number.
template <typename Fill>
QByteArray writePieces(int n, Fill fill)
{
    QByteArray bytes;
    cBinStream s(&bytes, QIODevice::WriteOnly);
    s.setBlockMode(true);
    for (int i = 0; i < n; ++i) {
        const QByteArray piece = makePiece(i, fill);
        s.writeRawData(piece.constData(), piece.size());
        s << qint32(i);
    }
    s.finish();
    return bytes;
}

char counting(int i, int k) { return char((i * 7 + k / 4) & 0xFF); }

char noise(int i, int k)
{
    quint32 x = quint32(i) * 2654435761u + quint32(k) * 2246822519u;
    x ^= x >> 15;
    x *= 2654435761u;
    return char(x >> 24);
}

// The packed blocks of a block-mode stream, as Qt's own reader unpacks them.
std::vector<QByteArray> blocksOf(const QByteArray &bytes, std::vector<int> *packedSizes = nullptr)
{
    std::vector<QByteArray> out;
    QDataStream in(bytes);
    while (!in.atEnd()) {
        QByteArray packed;
        in >> packed;
        if (packedSizes)
            packedSizes->push_back(packed.size());
        out.push_back(qUncompress(packed));
    }
    return out;
}

// The bytes of a stream in a file (read by the workers at offsets) or in memory.
struct StreamSource {
    QTemporaryFile file;
    QBuffer buffer;
    QIODevice *open(const QByteArray &bytes, bool inFile)
    {
        if (!inFile) {
            buffer.setData(bytes);
            return buffer.open(QIODevice::ReadOnly) ? &buffer : nullptr;
        }
        if (!file.open() || file.write(bytes) != bytes.size() || !file.seek(0))
            return nullptr;
        return &file;
    }
};

template <typename Fill>
void readPieces(cBinStream &s, int n, Fill fill)
{
    QByteArray piece(1 << 20, '\0');
    for (int i = 0; i < n; ++i) {
        int done = 0;
        while (done < piece.size()) {
            const int got = s.readRawData(piece.data() + done, piece.size() - done);
            ASSERT_GT(got, 0) << i;
            done += got;
        }
        ASSERT_EQ(piece, makePiece(i, fill)) << i;
        qint32 tag = -1;
        s >> tag;
        ASSERT_EQ(tag, i);
    }
}

} // namespace

TEST(BinStreamBlocks, ManyBlocksComeBackInOrderAndInZlibForm)
{
    // 60 MiB: six blocks, more than the workers in flight.
    const QByteArray bytes = writePieces(60, counting);
    std::vector<int> sizes;
    const std::vector<QByteArray> blocks = blocksOf(bytes, &sizes);
    ASSERT_GE(blocks.size(), 5u);
    qint64 plain = 0;
    for (const QByteArray &b : blocks) {
        ASSERT_FALSE(b.isEmpty());   // Qt's zlib reader takes every block
        plain += b.size();
    }
    EXPECT_EQ(plain, 60 * ((1 << 20) + 4));
    EXPECT_LT(sizes.front(), blocks.front().size() / 4);   // counting data shrinks

    for (bool file : {false, true}) {
        SCOPED_TRACE(file);
        StreamSource source;
        QIODevice *dev = source.open(bytes, file);
        ASSERT_NE(dev, nullptr);
        cBinStream s(dev);
        s.setBlockMode(true);
        readPieces(s, 60, counting);
        EXPECT_TRUE(s.atEnd());
        EXPECT_FALSE(s.hasError()) << s.errorString().toStdString();
        qint32 more = 0;
        s >> more;
        EXPECT_TRUE(s.hasError());
    }
}

TEST(BinStreamBlocks, DataThatDoesNotShrinkIsStored)
{
    const QByteArray bytes = writePieces(12, noise);
    std::vector<int> sizes;
    const std::vector<QByteArray> blocks = blocksOf(bytes, &sizes);
    ASSERT_GE(blocks.size(), 1u);
    // Stored: a few bytes of framing per 64 KiB, never much larger than the data.
    EXPECT_LT(sizes.front(), blocks.front().size() + blocks.front().size() / 1000 + 64);
    EXPECT_GT(sizes.front(), blocks.front().size());
    cBinStream s(const_cast<QByteArray *>(&bytes), QIODevice::ReadOnly);
    s.setBlockMode(true);
    readPieces(s, 12, noise);
    EXPECT_FALSE(s.hasError());
}

TEST(BinStreamBlocks, LeavingBlockModeGivesTheReadAheadBack)
{
    const QByteArray bytes = writePieces(30, counting);
    std::vector<int> sizes;
    blocksOf(bytes, &sizes);
    ASSERT_GE(sizes.size(), 3u);
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    cBinStream s(&buffer);
    s.setBlockMode(true);
    qint8 first = 0;
    s >> first;   // the first block is fetched, later ones are read ahead
    EXPECT_EQ(first, counting(0, 0));
    s.setBlockMode(false);
    // The device is back at the second block's length field.
    EXPECT_EQ(buffer.pos(), 4 + sizes[0]);
    quint32 length = 0;
    s >> length;
    EXPECT_EQ(length, quint32(sizes[1]));
}

TEST(BinStreamBlocks, DamageInALaterBlockFailsWhenReached)
{
    QByteArray bytes = writePieces(40, counting);
    std::vector<int> sizes;
    blocksOf(bytes, &sizes);
    ASSERT_GE(sizes.size(), 4u);
    const int third = 4 + sizes[0] + 4 + sizes[1] + 4;
    bytes[third + sizes[2] / 2] = char(bytes[third + sizes[2] / 2] ^ 0x55);
    cBinStream s(&bytes, QIODevice::ReadOnly);
    s.setBlockMode(true);
    // The first two blocks read; the third fails.
    QByteArray piece(1 << 20, '\0');
    int pieces = 0;
    while (!s.hasError() && pieces < 40) {
        int done = 0;
        while (done < piece.size() && !s.hasError())
            done += s.readRawData(piece.data() + done, piece.size() - done);
        qint32 tag = -1;
        s >> tag;
        if (!s.hasError())
            ++pieces;
    }
    EXPECT_TRUE(s.hasError());
    EXPECT_GE(pieces, 18);
    EXPECT_LT(pieces, 31);
    EXPECT_TRUE(s.errorString().contains(QStringLiteral("Corrupt"))) << s.errorString().toStdString();
}

TEST(BinStreamBlocks, MoreBlocksThanWorkersComeBackIntactThroughReusedBuffers)
{
    // 11 blocks, more than the blocks in flight, so that finished blocks' buffers
    // are written and read again; every piece differs, half of them stored.
    auto mixed = [](int i, int k) { return (i / 10) % 2 ? noise(i, k) : counting(i, k); };
    const QByteArray bytes = writePieces(110, mixed);
    EXPECT_GE(blocksOf(bytes).size(), 10u);
    StreamSource source;
    QIODevice *dev = source.open(bytes, true);
    ASSERT_NE(dev, nullptr);
    cBinStream s(dev);
    s.setBlockMode(true);
    readPieces(s, 110, mixed);
    EXPECT_FALSE(s.hasError()) << s.errorString().toStdString();
}

namespace {

// A tag, `n` raw bytes (piece i of 1 MiB: fill(i, k)), a tag.
template <typename Fill>
QByteArray writeSection(int pieces, Fill fill)
{
    QByteArray bytes;
    cBinStream s(&bytes, QIODevice::WriteOnly);
    s.setBlockMode(true);
    s << qint32(0x5EC7);
    for (int i = 0; i < pieces; ++i) {
        const QByteArray piece = makePiece(i, fill);
        s.writeRawData(piece.constData(), piece.size());
    }
    s << qint32(0x7A11);
    s.finish();
    return bytes;
}

// Reads `n` bytes into dest in pieces of 3 MiB (not on block bounds).
bool readInto(cBinStream &s, char *dest, qint64 n)
{
    qint64 done = 0;
    while (done < n && !s.hasError()) {
        const int want = int(std::min<qint64>(3 << 20, n - done));
        int got = 0;
        while (got < want && !s.hasError())
            got += s.readRawData(dest + done + got, want - got);
        done += got;
    }
    return done == n && !s.hasError();
}

} // namespace

TEST(BinStreamBlocks, ASectionIsUnpackedIntoTheReadersMemory)
{
    // 48 MiB between two tags: most blocks lie wholly inside the section.
    constexpr int kPieces = 48;
    constexpr qint64 kBytes = qint64(kPieces) << 20;
    const QByteArray bytes = writeSection(kPieces, counting);
    QByteArray expected;
    for (int i = 0; i < kPieces; ++i)
        expected += makePiece(i, counting);

    enum class Reader { ToTheEnd, ThroughAScratchPiece, StopsHalfway };
    for (bool file : {false, true}) {
        for (Reader how : {Reader::ToTheEnd, Reader::ThroughAScratchPiece, Reader::StopsHalfway}) {
            SCOPED_TRACE(testing::Message() << "file " << file << " reader " << int(how));
            StreamSource source;
            QIODevice *dev = source.open(bytes, file);
            ASSERT_NE(dev, nullptr);
            cBinStream s(dev);
            s.setBlockMode(true);
            qint32 tag = 0;
            s >> tag;
            ASSERT_EQ(tag, 0x5EC7);
            auto dest = std::make_unique<char[]>(size_t(kBytes));
            s.addDirectTarget(0, dest.get(), kBytes);
            qint64 at = 0;
            if (how == Reader::ThroughAScratchPiece) {
                // A read elsewhere than the target gets the same bytes.
                ASSERT_TRUE(readInto(s, dest.get(), 20 << 20));
                QByteArray scratch(7 << 20, '\0');
                ASSERT_TRUE(readInto(s, scratch.data(), scratch.size()));
                std::memcpy(dest.get() + (20 << 20), scratch.constData(), size_t(scratch.size()));
                at = (20 << 20) + scratch.size();
            }
            if (how == Reader::StopsHalfway) {
                ASSERT_TRUE(readInto(s, dest.get(), kBytes / 2));
                EXPECT_EQ(std::memcmp(dest.get(), expected.constData(), size_t(kBytes / 2)), 0);
                // The target goes away; what was unpacked into it is read from copies.
                s.clearDirectTargets();
                dest.reset(new char[size_t(kBytes)]);
                std::fill(dest.get(), dest.get() + kBytes / 2, 0);
                std::memcpy(dest.get(), expected.constData(), size_t(kBytes / 2));
                at = kBytes / 2;
                QByteArray rest(int(kBytes - at), '\0');
                ASSERT_TRUE(readInto(s, rest.data(), rest.size()));
                std::memcpy(dest.get() + at, rest.constData(), size_t(rest.size()));
                at = kBytes;
            }
            ASSERT_TRUE(readInto(s, dest.get() + at, kBytes - at)) << s.errorString().toStdString();
            EXPECT_EQ(std::memcmp(dest.get(), expected.constData(), size_t(kBytes)), 0);
            s >> tag;
            EXPECT_EQ(tag, 0x7A11);
            EXPECT_TRUE(s.atEnd());
            EXPECT_FALSE(s.hasError()) << s.errorString().toStdString();
            s.clearDirectTargets();
        }
    }
}

TEST(BinStreamBlocks, DamageInsideADirectTargetFailsTheRead)
{
    constexpr int kPieces = 40;
    constexpr qint64 kBytes = qint64(kPieces) << 20;
    QByteArray bytes = writeSection(kPieces, counting);
    std::vector<int> sizes;
    blocksOf(bytes, &sizes);
    ASSERT_GE(sizes.size(), 4u);
    const int third = 4 + sizes[0] + 4 + sizes[1] + 4;
    bytes[third + sizes[2] / 2] = char(bytes[third + sizes[2] / 2] ^ 0x55);
    StreamSource source;
    QIODevice *dev = source.open(bytes, true);
    ASSERT_NE(dev, nullptr);
    cBinStream s(dev);
    s.setBlockMode(true);
    qint32 tag = 0;
    s >> tag;
    auto dest = std::make_unique<char[]>(size_t(kBytes));
    s.addDirectTarget(0, dest.get(), kBytes);
    EXPECT_FALSE(readInto(s, dest.get(), kBytes));
    EXPECT_TRUE(s.errorString().contains(QStringLiteral("Corrupt"))) << s.errorString().toStdString();
    s.clearDirectTargets();
    dest.reset();   // nothing writes into it any more
    s >> tag;
    EXPECT_EQ(tag, 0);
}

TEST(BinStreamBlocks, TheWrittenCounterHoldsWhatHasReachedTheDevice)
{
    // More blocks than may be in flight, so that some reach the device before
    // the end; the counter never runs ahead of them.
    QByteArray bytes;
    std::atomic<qint64> written{0};
    cBinStream s(&bytes, QIODevice::WriteOnly);
    s.setBlockMode(true);
    s.setWrittenCounter(&written);
    auto onDevice = [&] {
        qint64 n = 0;
        for (const QByteArray &b : blocksOf(bytes))
            n += b.size();
        return n;
    };
    const QByteArray piece = makePiece(3, counting);
    qint64 handed = 0;
    bool before = false;
    for (int i = 0; i < 180; ++i) {
        s.writeRawData(piece.constData(), piece.size());
        handed += piece.size();
        ASSERT_EQ(written.load(), onDevice()) << i;
        before = before || written.load() > 0;
    }
    EXPECT_TRUE(before) << "blocks were written while more were handed over";
    EXPECT_LT(written.load(), handed);
    s.finish();
    EXPECT_EQ(written.load(), handed);
    EXPECT_EQ(onDevice(), handed);
}

TEST(BinStreamBlocks, AFileGetsTheBytesMemoryGetsAndItsFailuresAreReported)
{
    // A file is written beside the packing of the next blocks: the same bytes
    // as in memory, the counter whole at the end, what follows the blocks in
    // its place; a device that refuses the bytes (no room left) fails the
    // stream, and a later block never reaches it.
    auto mixed = [](int i, int k) { return (i / 10) % 2 ? noise(i, k) : counting(i, k); };
    qint64 handed = 0;
    auto write = [&](QIODevice *dev, std::atomic<qint64> &written) {
        cBinStream s(dev);
        // An odd number of bytes before the blocks, so that they start off any boundary.
        s << "before the blocks";
        s.setBlockMode(true);
        s.setWrittenCounter(&written);
        handed = 0;
        for (int i = 0; i < 110; ++i) {
            const QByteArray piece = makePiece(i, mixed);
            s.writeRawData(piece.constData(), piece.size());
            s << qint32(i);
            handed += piece.size() + 4;
        }
        s.finish();
        if (s.hasError())
            return s.errorString();
        // The device goes on where the blocks end.
        return dev->write("after the blocks") == 16 ? QString() : QStringLiteral("no room after the blocks");
    };
    QByteArray inMemory;
    {
        QBuffer buffer(&inMemory);
        ASSERT_TRUE(buffer.open(QIODevice::WriteOnly));
        std::atomic<qint64> written{0};
        ASSERT_EQ(write(&buffer, written), QString());
    }
    QTemporaryFile file;
    ASSERT_TRUE(file.open());
    std::atomic<qint64> written{0};
    EXPECT_EQ(write(&file, written), QString());
    EXPECT_EQ(written.load(), handed);
    ASSERT_TRUE(file.seek(0));
    const QByteArray onFile = file.readAll();
    EXPECT_EQ(onFile.size(), inMemory.size());
    EXPECT_TRUE(onFile == inMemory);

    QFile full(QStringLiteral("/dev/full"));
    if (!full.open(QIODevice::WriteOnly))
        GTEST_SKIP() << "no /dev/full here";
    std::atomic<qint64> none{0};
    EXPECT_EQ(write(&full, none), QStringLiteral("The data could not be written"));
    EXPECT_EQ(none.load(), 0);
}

namespace {

// Block buffers the stream may still allocate before memory "runs out"
// (buffers under 1 MiB are let through).
std::atomic<int> g_blockBuffersLeft{0};
std::atomic<int> g_refused{0};

bool refuseBlockBuffer(qint64 bytes)
{
    if (bytes < (1 << 20) || g_blockBuffersLeft.fetch_sub(1) > 0)
        return false;
    g_refused.fetch_add(1);
    return true;
}

// Runs memory out after `left` block buffers for as long as it lives.
struct MemoryRunsOut {
    explicit MemoryRunsOut(int left)
    {
        g_refused = 0;
        g_blockBuffersLeft = left;
        cBinStream::setAllocationCheck(refuseBlockBuffer);
    }
    ~MemoryRunsOut()
    {
        cBinStream::setAllocationCheck(nullptr);
    }
};

} // namespace

TEST(BinStreamBlocks, MemoryRunningOutFailsTheReadWithAReason)
{
#if defined(__SANITIZE_THREAD__)
    // Under ThreadSanitizer the memory device's read-ahead case after the
    // first block read whole (the limit came after its buffers); the case is
    // timed by the workers' order and runs in the AddressSanitizer build.
    GTEST_SKIP() << "timed by the read-ahead workers; run in the AddressSanitizer build";
#endif
    // Blocks of 10 MiB; memory runs out before the first block or once
    // the first is read (the next blocks need buffers of their own), on the
    // workers and, for a device that is no file, on the reader's side too.
    // Data that does not shrink: its packed blocks are as large as the plain ones.
    // More blocks than the stream keeps in flight, so that blocks after the
    // first still need buffers once memory runs out (else the read-ahead may
    // hold every buffer already).
    ASSERT_GE(cBinStream::inFlightBlocks(), 2);
    const int kPieces = (cBinStream::inFlightBlocks() + 3) * 10;
    const qint64 kBytes = qint64(kPieces) << 20;
    const QByteArray bytes = writeSection(kPieces, noise);
    for (bool file : {true, false}) {
        for (bool direct : {true, false}) {   // into the reader's memory, else through block buffers
            for (bool afterFirst : {false, true}) {
                SCOPED_TRACE(testing::Message() << "file " << file << " direct " << direct << " after the first block "
                                                << afterFirst);
                StreamSource source;
                QIODevice *dev = source.open(bytes, file);
                ASSERT_NE(dev, nullptr);
                std::unique_ptr<MemoryRunsOut> limit;
                if (!afterFirst)
                    limit = std::make_unique<MemoryRunsOut>(0);
                cBinStream s(dev);
                s.setBlockMode(true);
                qint32 tag = 0;
                s >> tag;
                EXPECT_EQ(tag, afterFirst ? 0x5EC7 : 0);
                if (afterFirst)
                    limit = std::make_unique<MemoryRunsOut>(0);
                auto dest = std::make_unique<char[]>(size_t(kBytes));
                if (direct)
                    s.addDirectTarget(0, dest.get(), kBytes);
                EXPECT_FALSE(readInto(s, dest.get(), kBytes));
                EXPECT_GT(g_refused.load(), 0);
                EXPECT_TRUE(s.hasError());
                EXPECT_EQ(s.errorString(), QStringLiteral("Not enough memory to read the data"));
                s >> tag;
                EXPECT_EQ(tag, 0);   // failed reads yield zero values from here on
                s.clearDirectTargets();
                dest.reset();
            }
        }
    }
    // Memory back: the same data reads whole.
    StreamSource source;
    QIODevice *dev = source.open(bytes, true);
    ASSERT_NE(dev, nullptr);
    cBinStream s(dev);
    s.setBlockMode(true);
    qint32 tag = 0;
    s >> tag;
    auto dest = std::make_unique<char[]>(size_t(kBytes));
    EXPECT_TRUE(readInto(s, dest.get(), kBytes)) << s.errorString().toStdString();
    s >> tag;
    EXPECT_EQ(tag, 0x7A11);
}

TEST(BinStreamBlocks, MemoryRunningOutFailsTheWriteAndNoLaterBlockReachesTheDevice)
{
    // 100 MiB written into memory and into a file (whose blocks a thread of
    // their own writes); memory runs out at once, or when some blocks are on
    // their way. What reached the device is whole blocks of the data's
    // start, nothing after the failed block. (The ten blocks reuse the
    // buffers of blocks already written: with nine buffers left, a fast
    // writer could give every block its buffers before the refusal came.)
    const QByteArray piece = makePiece(5, counting);
    for (int left : {0, 2, 4})
    for (bool toFile : {false, true}) {
        SCOPED_TRACE(testing::Message() << "left " << left << " file " << toFile);
        QByteArray bytes;
        QTemporaryFile file;
        ASSERT_TRUE(file.open());
        {
            MemoryRunsOut limit(left);
            QBuffer memory(&bytes);
            ASSERT_TRUE(memory.open(QIODevice::WriteOnly));
            cBinStream s(toFile ? static_cast<QIODevice *>(&file) : &memory);
            s.setBlockMode(true);
            for (int i = 0; i < 100; ++i) {
                s.writeRawData(piece.constData(), piece.size());
                s << qint32(i);
            }
            s.finish();
            EXPECT_GT(g_refused.load(), 0);
            EXPECT_TRUE(s.hasError());
            EXPECT_EQ(s.errorString(), QStringLiteral("Not enough memory to write the data"));
        }
        if (toFile) {
            ASSERT_TRUE(file.seek(0));
            bytes = file.readAll();
        }
        QByteArray expected;
        for (int i = 0; i < 100; ++i) {
            expected += piece;
            QByteArray tag;
            QDataStream t(&tag, QIODevice::WriteOnly);
            t << qint32(i);
            expected += tag;
        }
        QByteArray onDevice;
        for (const QByteArray &b : blocksOf(bytes)) {
            ASSERT_FALSE(b.isEmpty());
            onDevice += b;
        }
        EXPECT_LT(onDevice.size(), expected.size());
        EXPECT_EQ(onDevice, expected.left(onDevice.size()));
    }
}
