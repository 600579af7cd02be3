/*
 * Exercises the binary stream in its two modes: plain, where the bytes equal those of QDataStream,
 * and block mode, where writes gather into zlib-compressed blocks, each stored behind a 32-bit
 * length. One fixed sequence of values is written, then read back and compared, or read from cut
 * and altered copies where only the error state counts. Writer and reader must use the same order
 * of types and switch block mode at the same position, and finish() has to run before the bytes
 * are examined. Further tests pin down where blocks end and how false lengths are refused.
 */
#include "core/storage/cBinStream.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QDataStream>

#include <cstring>
#include <random>
#include <vector>

namespace {

// Holds null and empty variants side by side, because the encoding keeps them apart.
struct Values {
    qint8 i8 = -5;
    qint16 i16 = -1234;
    qint32 i32 = -123456789;
    qint64 i64 = Q_INT64_C(-1234567890123456789);
    bool b = true;
    double d = 3.25e-7;
    // The length is given because the data starts with a zero byte: 4 bytes plus the 6 of "
    // bytes".
    QByteArray bytes = QByteArray("\x00\x01\xfe\xff bytes", 10);
    QByteArray nullBytes;
    QString text = QStringLiteral("Grüße \u6F22\u5B57");
    QString nullText;
    QString emptyText = QStringLiteral("");
    QRect rect = QRect(QPoint(-3, 4), QPoint(100, 200));
    // Nine bytes; the readers below ask for exactly that number.
    QByteArray raw = QByteArray("raw-bytes");
};

// The stream carries no type marks, so a change of order or type here must be repeated in
// readAndCompare and readsCleanly.
void writeValues(cBinStream &s, const Values &v)
{
    s << v.i8 << v.i16 << v.i32 << v.i64 << v.b << v.d << v.bytes << v.nullBytes << v.text << v.nullText
      << v.emptyText << v.rect;
    // The cast selects the overload for text; a null pointer is a value of its own and reads back
    // as null.
    s << "zero-terminated" << static_cast<const char *>(nullptr);
    // Raw data has no length in front, unlike writeBytes, whose output can be read back as a
    // QByteArray.
    s.writeRawData(v.raw.constData(), v.raw.size());
    s.writeBytes("len", 3);
}

void readAndCompare(cBinStream &s, const Values &v)
{
    Values r;
    // Values starts out filled with the expected data, so it is cleared first; otherwise a read
    // that did nothing would pass.
    r.i8 = 0, r.i16 = 0, r.i32 = 0, r.i64 = 0, r.b = false, r.d = 0;
    r.bytes.clear(), r.text.clear(), r.rect = QRect();
    // These start non-null, so the null checks below prove that the read replaced them.
    QByteArray nb("x"), et;
    QString nt("x"), emptyText;
    s >> r.i8 >> r.i16 >> r.i32 >> r.i64 >> r.b >> r.d >> r.bytes >> nb >> r.text >> nt >> emptyText >> r.rect;
    // The non-null start shows that reading a null text really overwrites the pointer.
    char *zt = nullptr, *none = reinterpret_cast<char *>(1);
    s >> zt >> none;
    char raw[9] = {};
    EXPECT_EQ(s.readRawData(raw, 9), 9);
    QByteArray len;
    s >> len;
    EXPECT_FALSE(s.hasError()) << s.errorString().toStdString();
    EXPECT_EQ(r.i8, v.i8);
    EXPECT_EQ(r.i16, v.i16);
    EXPECT_EQ(r.i32, v.i32);
    EXPECT_EQ(r.i64, v.i64);
    EXPECT_EQ(r.b, v.b);
    EXPECT_EQ(r.d, v.d);
    EXPECT_EQ(r.bytes, v.bytes);
    EXPECT_TRUE(nb.isNull());
    EXPECT_EQ(r.text, v.text);
    EXPECT_TRUE(nt.isNull());
    EXPECT_FALSE(emptyText.isNull());
    EXPECT_TRUE(emptyText.isEmpty());
    EXPECT_EQ(r.rect, v.rect);
    ASSERT_NE(zt, nullptr);
    EXPECT_STREQ(zt, "zero-terminated");
    // The stream allocated the text with new[]; the caller owns it.
    delete[] zt;
    EXPECT_EQ(none, nullptr);
    EXPECT_EQ(QByteArray(raw, 9), v.raw);
    EXPECT_EQ(len, QByteArray("len"));
}

// Splits a block-mode stream into its stored blocks (uint32 length + payload).
std::vector<QByteArray> blocksOf(const QByteArray &data, int offset = 0)
{
    std::vector<QByteArray> out;
    // A stored block has the same layout as a QByteArray in QDataStream, so Qt can split the data
    // by itself.
    QDataStream in(data);
    // Skips what was written before block mode was switched on.
    in.skipRawData(offset);
    while (!in.atEnd()) {
        QByteArray b;
        in >> b;
        // Still compressed; callers unpack it when they need the plain size.
        out.push_back(b);
    }
    return out;
}

} // namespace

TEST(BinStream, RoundTripsEveryValueTypeWithAndWithoutBlocks)
{
    for (bool blocks : {false, true}) {
        QByteArray data;
        const Values v;
        {
            cBinStream out(&data, QIODevice::WriteOnly);
            out.setBlockMode(blocks);
            writeValues(out, v);
            // Stores the block still being gathered; these few values never reach the size that
            // closes one.
            out.finish();
        }
        cBinStream in(&data, QIODevice::ReadOnly);
        in.setBlockMode(blocks);
        readAndCompare(in, v);
        EXPECT_TRUE(in.atEnd());
        if (blocks) {
            EXPECT_EQ(blocksOf(data).size(), 1u);
        }
    }
}

TEST(BinStream, PlainModeIsExactlyTheDataStreamEncoding)
{
    QByteArray ours, theirs;
    {
        cBinStream s(&ours, QIODevice::WriteOnly);
        s << qint32(0x0102) << qint64(-2) << QString("A") << QByteArray() << QRect(1, 2, 3, 4) << "hi";
        s.finish();
    }
    {
        QDataStream q(&theirs, QIODevice::WriteOnly);
        q << qint32(0x0102) << qint64(-2) << QString("A") << QByteArray() << QRect(1, 2, 3, 4) << "hi";
    }
    EXPECT_EQ(ours, theirs);
    // Fixes the byte order as well: the most significant byte comes first.
    EXPECT_EQ(ours.left(4), QByteArray("\x00\x00\x01\x02", 4));
}

// A single write is not split at the threshold, so a block can be larger than 10 MiB.
TEST(BinStream, RawWriteOverTenMebiIsOneBlockAndNextWriteStartsAnother)
{
    const int big = 16 * 1024 * 1024;
    QByteArray payload(big, Qt::Uninitialized);
    // The fixed seed gives the same data on each run.
    std::mt19937 rng(7);
    for (int i = 0; i < big; i += 4) {
        const quint32 r = rng() & 0x0F0F0F0F; // compressible but not trivial
        std::memcpy(payload.data() + i, &r, 4);
    }
    QByteArray data;
    {
        cBinStream s(&data, QIODevice::WriteOnly);
        s.setBlockMode(true);
        s.writeRawData(payload.constData(), big);
        s << qint32(77);
        s.finish();
    }
    const auto blocks = blocksOf(data);
    ASSERT_EQ(blocks.size(), 2u);
    EXPECT_EQ(qUncompress(blocks[0]).size(), big);
    EXPECT_EQ(qUncompress(blocks[1]).size(), 4);

    cBinStream in(&data, QIODevice::ReadOnly);
    in.setBlockMode(true);
    QByteArray back(big, '\0');
    int got = 0;
    while (got < big) {
        // A read may return less than was asked for, hence the loop; the check after it keeps a
        // result of 0 from looping forever.
        const int n = in.readRawData(back.data() + got, big - got);
        ASSERT_GT(n, 0);
        got += n;
    }
    EXPECT_EQ(back, payload);
    EXPECT_FALSE(in.atEnd()); // the second block still waits
    qint32 v = 0;
    in >> v;
    EXPECT_EQ(v, 77);
    EXPECT_TRUE(in.atEnd());
    EXPECT_FALSE(in.hasError());
}

// A block closes only once it holds more than BlockThreshold bytes. One byte less than that plus a
// 4-byte write goes over, and both writes end up in the same block.
TEST(BinStream, BlockBoundaryFollowsTheStrictThreshold)
{
    struct Case {
        int firstWrite;
        bool finishAfterFirst;
        size_t blocks;
    } cases[] = {
        {cBinStream::BlockThreshold, true, 1},      // exactly 10 MiB: kept until finish
        {cBinStream::BlockThreshold, false, 1},     // ... or until the next write, which joins it and closes it
        {cBinStream::BlockThreshold - 1, false, 1}, // next write of 4 bytes goes over: one block
    };
    for (const Case &c : cases) {
        QByteArray raw(c.firstWrite, 'a');
        QByteArray data;
        cBinStream s(&data, QIODevice::WriteOnly);
        s.setBlockMode(true);
        s.writeRawData(raw.constData(), raw.size());
        // Nothing has gone over the threshold yet, so nothing has reached the device.
        EXPECT_TRUE(data.isEmpty());
        if (!c.finishAfterFirst)
            s << qint32(1);
        // Where the second write already closed the block, this must not add an empty one.
        s.finish();
        EXPECT_EQ(blocksOf(data).size(), c.blocks) << c.firstWrite << " " << c.finishAfterFirst;
    }
}

TEST(BinStream, FinishWithoutWritesStoresNoBlock)
{
    QByteArray data;
    cBinStream s(&data, QIODevice::WriteOnly);
    s << qint32(12);
    s.setBlockMode(true);
    s.finish();
    // Just the integer written in plain mode; an empty block would add at least its 4-byte length.
    EXPECT_EQ(data.size(), 4);
}

TEST(BinStream, ManyValuesOverSeveralBlocksReadBack)
{
    QByteArray data;
    const int n = 3 * 1024 * 1024; // 3 Mi int64 values = 24 MiB
    {
        cBinStream s(&data, QIODevice::WriteOnly);
        s << qint32(0x800C);
        s.setBlockMode(true);
        for (int i = 0; i < n; ++i)
            s << qint64(i) * 3;
        s.finish();
    }
    // A block closes with the first value beyond 10 MiB, so 24 MiB make two blocks of 10 MiB + 8
    // bytes and a smaller third. The offset 4 passes over the plain integer at the start.
    EXPECT_EQ(blocksOf(data, 4).size(), 3u);
    cBinStream in(&data, QIODevice::ReadOnly);
    qint32 head = 0;
    in >> head;
    in.setBlockMode(true);
    qint64 v = 0;
    bool ok = true;
    // Stops at the first mismatch, so a failure is reported once and not millions of times.
    for (int i = 0; i < n && ok; ++i) {
        in >> v;
        ok = v == qint64(i) * 3;
    }
    EXPECT_TRUE(ok);
    EXPECT_TRUE(in.atEnd());
    EXPECT_FALSE(in.hasError());
}

QByteArray encodedValues(bool blocks)
{
    QByteArray data;
    cBinStream out(&data, QIODevice::WriteOnly);
    out.setBlockMode(blocks);
    writeValues(out, Values());
    out.finish();
    return data;
}

// Reads the full value sequence of writeValues; false when the stream reported damage.
bool readsCleanly(QByteArray data, bool blocks)
{
    // Works on its own copy of the data, since the stream takes a pointer to a non-const array.
    cBinStream in(&data, QIODevice::ReadOnly);
    in.setBlockMode(blocks);
    qint8 i8;
    qint16 i16;
    qint32 i32;
    qint64 i64;
    bool b;
    double d;
    QByteArray ba;
    QString s;
    QRect r;
    char *zt = nullptr;
    in >> i8 >> i16 >> i32 >> i64 >> b >> d >> ba >> ba >> s >> s >> s >> r >> zt;
    // Freed before the pointer is used again, or the first text would leak.
    delete[] zt;
    zt = nullptr;
    in >> zt;
    delete[] zt;
    char raw[9];
    in.readRawData(raw, 9);
    in >> ba;
    // Values are not compared: damage that still decodes, such as a changed integer in plain mode,
    // counts as clean.
    return !in.hasError();
}

TEST(BinStream, TruncatedStreamIsRefusedAtEveryCut)
{
    for (bool blocks : {false, true}) {
        const QByteArray data = encodedValues(blocks);
        // The undamaged data must read first, so that the failures below can be put down to the
        // cut.
        ASSERT_TRUE(readsCleanly(data, blocks));
        for (int cut = 0; cut < data.size(); ++cut)
            EXPECT_FALSE(readsCleanly(data.left(cut), blocks)) << "blocks " << blocks << " cut " << cut;
    }
}

TEST(BinStream, FlippedBytesNeverCrash)
{
    for (bool blocks : {false, true}) {
        const QByteArray data = encodedValues(blocks);
        std::mt19937 rng(blocks ? 11 : 12);
        for (int pos = 0; pos < data.size(); ++pos) {
            for (uchar mask : {uchar(0x01), uchar(0x80), uchar(0xFF)}) {
                // A new copy for each mask, so that changes do not add up.
                QByteArray bad = data;
                bad[pos] = char(uchar(bad[pos]) ^ mask);
                const bool clean = readsCleanly(bad, blocks);
                // The block length and the stored size of a compressed block are always checked.
                if (blocks && pos < 8) {
                    EXPECT_FALSE(clean) << pos;
                }
            }
        }
        // Random multi-byte damage as well.
        for (int round = 0; round < 300; ++round) {
            QByteArray bad = data;
            for (int k = 0; k < 4; ++k)
                bad[int(rng() % uint(bad.size()))] = char(rng());
            // The result is ignored; getting through without a crash is the test.
            readsCleanly(bad, blocks);
        }
    }
}

// The lengths are impossible for the few bytes that follow. An odd length of 3 cannot be UTF-16,
// and a text must end in a zero byte, which "ab" does not.
TEST(BinStream, HugeLengthsAreRefusedBeforeAllocating)
{
    struct Case {
        const char *what;
        // The literals are split because a hex escape would otherwise swallow letters such as
        // "abc" as further digits.
        QByteArray bytes;
    } cases[] = {
        {"byte array", QByteArray("\x7f\xff\xff\xf0" "abc", 7)},
        {"string", QByteArray("\x7f\xff\xff\xf0" "\x00" "a", 6)},
        {"odd string", QByteArray("\x00\x00\x00\x03" "\x00" "a" "b", 7)},
        {"text", QByteArray("\xff\xff\xff\xf0" "a", 5)},
        {"unterminated text", QByteArray("\x00\x00\x00\x02" "ab", 6)},
    };
    for (const Case &c : cases) {
        QByteArray data = c.bytes;
        cBinStream in(&data, QIODevice::ReadOnly);
        // The row's name picks the type to read, so renaming a row can change what it tests.
        if (std::strcmp(c.what, "byte array") == 0) {
            QByteArray v;
            in >> v;
            EXPECT_TRUE(v.isEmpty());
        } else if (std::strstr(c.what, "string")) {
            QString v;
            in >> v;
            EXPECT_TRUE(v.isEmpty());
        } else {
            char *v = nullptr;
            in >> v;
            EXPECT_EQ(v, nullptr);
        }
        EXPECT_TRUE(in.hasError()) << c.what;
        qint32 after = 5;
        in >> after;
        EXPECT_EQ(after, 0) << "reads after an error yield zero";
    }
}

TEST(BinStream, CompressedBlockWithFalseSizesIsRefused)
{
    // The first 4 bytes hold the plain size, most significant byte first. The rows replace them:
    // 0x400 claims 1024 and 0x300 claims 768 for 1000 real bytes.
    QByteArray good = qCompress(QByteArray(1000, 'z'));
    struct Case {
        const char *what;
        QByteArray block;
    } cases[] = {
        {"claims 2 GiB", QByteArray("\x7f\xff\xff\xff", 4) + good.mid(4)},
        {"claims more than it holds", QByteArray("\x00\x00\x04\x00", 4) + good.mid(4)},
        {"claims less than it holds", QByteArray("\x00\x00\x03\x00", 4) + good.mid(4)},
        {"not zlib", QByteArray("\x00\x00\x00\x10", 4) + QByteArray(20, 'q')},
        {"too short", QByteArray("\x00\x01", 2)},
    };
    for (const Case &c : cases) {
        QByteArray data;
        {
            QDataStream out(&data, QIODevice::WriteOnly);
            // Adds the length in front, which makes this a well-formed stored block around bad
            // content.
            out << c.block;
        }
        cBinStream in(&data, QIODevice::ReadOnly);
        in.setBlockMode(true);
        char buf[16];
        EXPECT_EQ(in.readRawData(buf, 16), 0) << c.what;
        EXPECT_TRUE(in.hasError()) << c.what;
    }
    // A block length beyond the data.
    QByteArray data("\x00\x10\x00\x00" "abcd", 8);
    cBinStream in(&data, QIODevice::ReadOnly);
    in.setBlockMode(true);
    qint32 v = 1;
    in >> v;
    EXPECT_EQ(v, 0);
    EXPECT_TRUE(in.hasError());
}

TEST(BinStream, CheckCountComparesWithWhatRemains)
{
    QByteArray data(100, '\0');
    cBinStream in(&data, QIODevice::ReadOnly);
    EXPECT_TRUE(in.checkCount(25, 4));
    EXPECT_FALSE(in.hasError());
    // 26 * 4 = 104 exceeds the 100 bytes left, and the failed check also puts the stream into its
    // error state.
    EXPECT_FALSE(in.checkCount(26, 4));
    EXPECT_TRUE(in.hasError());
    // A new stream, because the first already carries an error.
    cBinStream in2(&data, QIODevice::ReadOnly);
    // 2^62 * 8 is 2^65, which would wrap to 0 in 64 bits and seem to fit.
    EXPECT_FALSE(in2.checkCount(quint64(1) << 62, 8)); // no overflow
}

TEST(RawDataReader, ReadsUpToTheEnd)
{
    const QByteArray bytes("abcdef");
    cRawDataReader r(bytes);
    char buf[4];
    EXPECT_EQ(r.readRawData(buf, 4), 4);
    // Only two of the six bytes are left: the read is cut short, and the next one gives 0.
    EXPECT_EQ(r.readRawData(buf, 4), 2);
    EXPECT_EQ(r.readRawData(buf, 4), 0);
}
