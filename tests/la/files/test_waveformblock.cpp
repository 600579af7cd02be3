#include "la/files/LaWaveformBlock.h"

#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QDataStream>
#include <QTemporaryFile>

#include <cstring>
#include <vector>

using namespace la::files;

namespace {

// A store of n samples of `bytes` bytes: sample i at time 1000 + 20 i, value
// bytes (i * 7 + b) & 0xFF.
void fillStore(WFM_LIST &store, qint64 n, int bytes, qint64 step = 20)
{
    store.resetToRam();
    store.setWidthForStateBytes(bytes);
    std::vector<quint64> times(static_cast<size_t>(n));
    std::vector<quint8> states(size_t(n) * store.u16SampleBytes, 0);
    for (qint64 i = 0; i < n; ++i) {
        times[size_t(i)] = quint64(1000 + step * i);
        for (int b = 0; b < bytes; ++b)
            states[size_t(i * store.u16SampleBytes + b)] = quint8((i * 7 + b) & 0xFF);
    }
    store.appendEntries(times.data(), states.data(), n);
}

struct Rows {
    std::vector<CHINFO> rows;
    Rows()
    {
        rows.resize(3);
        for (CHINFO &r : rows)
            std::memset(static_cast<void *>(&r), 0, sizeof(CHINFO));
        rows[0].setName(QStringLiteral("CLK"));
        rows[0].iLabelType = kLaRowChannel;
        const qint32 c0[] = {3};
        rows[0].setChannels(c0, 1);
        rows[0].iColorIdx = 5;
        rows[0].iHeight = 32;
        rows[1].setName(QStringLiteral("Bus_[7:0]"));
        rows[1].iLabelType = kLaRowBus;
        const qint32 c1[] = {0, 1, 2, 7};
        rows[1].setChannels(c1, 4);
        rows[1].iValueType = 3;
        rows[1].uFlags = 1 | kLaRowFlagExpanded;   // only the Gray-code bit travels
        rows[1].i64VoltDiv = qint64(0x1122334455667788);
        rows[1].iVoltOffset = -12;
        rows[2].setName(QStringLiteral("UART_TX"));
        rows[2].iLabelType = kLaRowProtocol;
        const qint32 c2[] = {9};
        rows[2].setChannels(c2, 1);
        std::strcpy(rows[2].szDecodeName, "UART");
        rows[2].iDecodeIdx = 4;
    }
    ~Rows()
    {
        for (CHINFO &r : rows)
            r.clear();
    }
};

CURSOR_INFO someCursors()
{
    CURSOR_INFO c{};
    c.reset();
    c.fCursorOn[7] = 1;
    c.ui64CursorPos[7] = 123456789;
    c.ui64CursorPos[25] = 42;
    return c;
}

WaveformBlockSource sourceFor(const Rows &rows, const CURSOR_INFO &cursors, const WFM_LIST *store)
{
    WaveformBlockSource src;
    src.view.viewStart = 5000;
    src.view.dataEnd = 99000;
    src.view.span = 70000;
    src.view.timeDivIndex = 9;
    src.view.reservedView = 77;
    src.view.labelRect = QRect(0, 0, 120, 300);
    src.view.channelRect = QRect(120, 0, 40, 300);
    src.view.triggerPos = 3000;
    src.view.dsoPhase = -250;
    src.view.triggerValid = true;
    src.view.vScroll = 16;
    src.view.reportRow = 2;
    src.rows = rows.rows.data();
    src.rowCount = int(rows.rows.size());
    src.cursors = &cursors;
    src.store = store;
    src.hasDecoder = [](int row) { return row == 2; };
    src.writeDecoder = [](int row, cBinStream &s) { s << qint32(0x5A00 + row) << QStringLiteral("9600 8N1"); };
    WaveformNote text;
    text.record = QByteArray(kNoteRecordBytes, '\x11');
    text.data = QByteArray("first note");
    WaveformNote empty;
    empty.record = QByteArray(kNoteRecordBytes, '\x22');
    src.notes = {text, empty};
    return src;
}

DecoderReader decoderCheck(int *calls)
{
    return [calls](int row, cBinStream &s, int version) {
        qint32 tag = 0;
        QString text;
        s >> tag >> text;
        ++*calls;
        return row == 2 && version == 107 && tag == 0x5A02 && text == QStringLiteral("9600 8N1");
    };
}

QByteArray writeBlock(const WaveformBlockSource &src, bool blockMode, BlockStatus *status = nullptr,
                      QAtomicInt *stop = nullptr)
{
    QByteArray bytes;
    cBinStream s(&bytes, QIODevice::WriteOnly);
    s.setBlockMode(blockMode);
    SampleIo io;
    io.stop = stop;
    const BlockStatus st = writeWaveformBlock(s, src, io);
    if (status)
        *status = st;
    s.finish();
    return bytes;
}

struct ReadResult {
    BlockStatus status = BlockStatus::Damaged;
    WaveformBlockHead head;
    std::vector<WaveformNote> notes;
    int decoderCalls = 0;
    QString error;
};

// Head, samples (unless settings-only), tail: the order the area reads in.
void readBlock(const QByteArray &bytes, bool blockMode, WFM_LIST &store, ReadResult &r)
{
    cBinStream s(const_cast<QByteArray *>(&bytes), QIODevice::ReadOnly);
    s.setBlockMode(blockMode);
    r.status = readWaveformBlockHead(s, r.head, &r.error);
    if (r.status != BlockStatus::Ok)
        return;
    if (!r.head.settingsOnly) {
        QAtomicInt stop(0);
        SampleIo io;
        io.stop = &stop;
        io.error = &r.error;
        r.status = readSampleSection(s, store, r.head.version, io);
        if (r.status != BlockStatus::Ok)
            return;
    }
    r.status = readWaveformBlockTail(s, r.head, decoderCheck(&r.decoderCalls), r.notes, &r.error);
}

void expectSameStore(const WFM_LIST &a, const WFM_LIST &b)
{
    ASSERT_EQ(a.count(), b.count());
    ASSERT_EQ(a.u16SampleBytes, b.u16SampleBytes);
    std::vector<quint8> x(a.u16SampleBytes), y(b.u16SampleBytes);
    for (qint64 i = 0; i < a.count(); ++i) {
        ASSERT_EQ(a.timeAt(i), b.timeAt(i)) << i;
        a.readSample(i, x.data());
        b.readSample(i, y.data());
        ASSERT_EQ(x, y) << i;
    }
}

} // namespace

TEST(WaveformBlock, RoundTripKeepsViewRowsCursorsSamplesDecodersAndNotes)
{
    for (bool blockMode : {false, true}) {
        SCOPED_TRACE(blockMode);
        WFM_LIST store;
        fillStore(store, 3000, 2);
        Rows rows;
        const CURSOR_INFO cursors = someCursors();
        const QByteArray bytes = writeBlock(sourceFor(rows, cursors, &store), blockMode);

        WFM_LIST back;
        back.resetToRam();
        ReadResult r;
        readBlock(bytes, blockMode, back, r);
        ASSERT_EQ(r.status, BlockStatus::Ok) << r.error.toStdString();
        EXPECT_EQ(r.head.magic, kWaveformBlockMagic);
        EXPECT_EQ(r.head.version, 107);
        const WaveformViewState &v = r.head.view;
        EXPECT_EQ(v.viewStart, 5000);
        EXPECT_EQ(v.dataEnd, 99000);
        EXPECT_EQ(v.span, 70000);
        EXPECT_EQ(v.timeDivIndex, 9);
        EXPECT_EQ(v.reservedView, 77);
        EXPECT_EQ(v.labelRect, QRect(0, 0, 120, 300));
        EXPECT_EQ(v.channelRect, QRect(120, 0, 40, 300));
        EXPECT_EQ(v.triggerPos, 3000);
        EXPECT_EQ(v.dsoPhase, -250);
        EXPECT_TRUE(v.triggerValid);
        EXPECT_EQ(v.vScroll, 16);
        EXPECT_EQ(v.reportRow, 2);

        ASSERT_EQ(r.head.rows.count(), 3);
        for (int i = 0; i < 3; ++i) {
            CHINFO expected;
            std::memset(static_cast<void *>(&expected), 0, sizeof(expected));
            expected.assign(rows.rows[size_t(i)]);
            expected.uFlags &= 1;
            expected.iDecodeIdx = -1;   // looked up again by name
            EXPECT_TRUE(r.head.rows[i].isSameAs(expected)) << i;
            expected.clear();
        }
        EXPECT_STREQ(r.head.rows[2].szDecodeName, "UART");
        EXPECT_EQ(r.head.rows[1].i64VoltDiv, qint64(0x1122334455667788));
        EXPECT_EQ(r.head.rows[1].iVoltOffset, -12);
        EXPECT_EQ(std::memcmp(&r.head.cursors, &cursors, sizeof(cursors)), 0);
        expectSameStore(store, back);
        EXPECT_EQ(back.i64LastTime, qint64(1000 + 20 * 2999));
        EXPECT_EQ(r.decoderCalls, 1);
        ASSERT_EQ(r.notes.size(), 2u);
        EXPECT_EQ(r.notes[0].data, QByteArray("first note"));
        EXPECT_EQ(r.notes[0].record.left(120), QByteArray(120, '\x11'));
        EXPECT_EQ(r.notes[1].data, QByteArray());
    }
}

TEST(WaveformBlock, RowImageLayout)
{
    Rows rows;
    char image[kRowImageBytes];
    encodeRowImage(rows.rows[1], image);
    auto le32 = [&](int at) { quint32 v; std::memcpy(&v, image + at, 4); return v; };
    EXPECT_EQ(le32(0), 1u);    // bus
    EXPECT_EQ(le32(4), 4u);    // channels
    EXPECT_EQ(le32(20), 3u);   // radix
    EXPECT_EQ(le32(24), 1u);   // Gray code only
    EXPECT_EQ(le32(28), 0u);
    quint64 scale;
    std::memcpy(&scale, image + 32, 8);
    EXPECT_EQ(scale, 0x1122334455667788u);
    EXPECT_EQ(qint32(le32(40)), -12);
    EXPECT_EQ(QByteArray(image + 64, 32), QByteArray("Bus_[7:0]").leftJustified(32, '\0'));
    encodeRowImage(rows.rows[2], image);
    EXPECT_EQ(QByteArray(image + 48, 16), QByteArray("UART").leftJustified(16, '\0'));
    EXPECT_EQ(le32(16), 4u);
}

TEST(WaveformBlock, RangeSaveStartsAndEndsAtTheRangeTimes)
{
    WFM_LIST store;
    fillStore(store, 100, 2);   // times 1000, 1020, ..., 2980
    struct Case {
        qint64 start, end;
        qint64 first, count;   // stored index of the first sample, samples written
        qint64 firstTime, lastTime;
    } cases[] = {
        {1030, 1095, 1, 5, 1030, 1095},   // between samples at both ends: in-effect sample .. first at/after end
        {1040, 1100, 2, 4, 1040, 1100},   // on samples
        {-1, 1100, 0, 6, 1000, 1100},
        {2500, -1, 75, 25, 2500, 2980},
        {-1, -1, 0, 100, 1000, 2980},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.start);
        Rows rows;
        const CURSOR_INFO cursors = someCursors();
        WaveformBlockSource src = sourceFor(rows, cursors, &store);
        src.startTs = c.start;
        src.endTs = c.end;
        const QByteArray bytes = writeBlock(src, false);
        WFM_LIST back;
        back.resetToRam();
        ReadResult r;
        readBlock(bytes, false, back, r);
        ASSERT_EQ(r.status, BlockStatus::Ok) << r.error.toStdString();
        ASSERT_EQ(back.count(), c.count);
        EXPECT_EQ(back.timeAt(0), quint64(c.firstTime));
        EXPECT_EQ(back.timeAt(c.count - 1), quint64(c.lastTime));
        for (qint64 i = 1; i + 1 < c.count; ++i)
            EXPECT_EQ(back.timeAt(i), store.timeAt(c.first + i));
        quint16 a = 0, b = 0;
        for (qint64 i = 0; i < c.count; ++i) {
            back.readSample(i, &a);
            store.readSample(c.first + i, &b);
            ASSERT_EQ(a, b) << i;
        }
    }
}

TEST(WaveformBlock, SettingsOnlyBlockHasNoSamplesAndLeavesTheStoreAlone)
{
    WFM_LIST store;
    fillStore(store, 50, 2);
    Rows rows;
    const CURSOR_INFO cursors = someCursors();
    WaveformBlockSource src = sourceFor(rows, cursors, &store);
    src.settingsOnly = true;
    src.notes.clear();
    const QByteArray bytes = writeBlock(src, false);
    // Head: 4+4+1+8+8+8+4+4+4+16+16+8+8+1+4+4, rows, lists (1+4+1 channels), cursors,
    // then straight to the reserved word, three marks, decoder settings, note count.
    const int head = 102 + 3 * kRowImageBytes + 6 * 4 + 240;
    quint32 reserved;
    QDataStream(bytes.mid(head, 4)) >> reserved;
    EXPECT_EQ(reserved, 0u);
    EXPECT_EQ(bytes.mid(head + 4, 2), QByteArray(2, '\0'));
    EXPECT_EQ(bytes.at(head + 6), '\x01');

    WFM_LIST other;
    fillStore(other, 7, 2);
    ReadResult r;
    readBlock(bytes, false, other, r);
    ASSERT_EQ(r.status, BlockStatus::Ok) << r.error.toStdString();
    EXPECT_TRUE(r.head.settingsOnly);
    EXPECT_EQ(other.count(), 7);
}

namespace {

// A hand-made block of an older version with `n` legacy or current samples.
QByteArray oldBlock(qint32 version, const QRect &labelRect, bool withSamples = true)
{
    QByteArray bytes;
    QDataStream s(&bytes, QIODevice::WriteOnly);
    s << qint32(kWaveformBlockMagic) << version << false << qint64(10) << qint64(900) << qint64(0) << qint32(3)
      << qint32(0) << qint32(1) << labelRect << QRect(1, 2, 3, 4) << qint64(55) << qint64(0);
    if (version >= 101)
        s << true;
    if (version >= 103)
        s << qint32(8);
    if (version >= 107)
        s << qint32(0);
    char image[kRowImageBytes] = {};
    image[4] = 1;
    std::memcpy(image + 64, "D0", 2);
    s.writeRawData(image, kRowImageBytes);
    const qint32 ch = 0;
    s.writeRawData(reinterpret_cast<const char *>(&ch), 4);
    CURSOR_INFO c{};
    s.writeRawData(reinterpret_cast<const char *>(&c), 240);
    if (withSamples) {
        s << qint32(3);
        if (version >= 106) {
            s << qint32(2);
            const quint64 t[3] = {100, 200, 300};
            s.writeRawData(reinterpret_cast<const char *>(t), 24);
            const quint16 v[3] = {0x0102, 0x0304, 0x0506};
            s.writeRawData(reinterpret_cast<const char *>(v), 6);
        } else {
            for (int i = 0; i < 3; ++i) {
                const quint64 t = quint64(100 * (i + 1));
                const quint16 v = quint16(0x0102 + 0x0202 * i);
                s.writeRawData(reinterpret_cast<const char *>(&t), 8);
                s.writeRawData(reinterpret_cast<const char *>(&v), 2);
            }
        }
    }
    s << qint32(0) << qint8(0);
    if (version >= 104)
        s << qint32(0);
    return bytes;
}

} // namespace

TEST(WaveformBlock, OlderVersionsTakeTheDefaultsOfTheFieldsTheyLack)
{
    struct Case {
        qint32 version;
        bool triggerValid;
        qint32 vScroll;
    } cases[] = {{100, false, 0}, {101, true, 0}, {103, true, 8}, {105, true, 8}, {106, true, 8}, {107, true, 8}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.version);
        const QByteArray bytes = oldBlock(c.version, QRect(0, 0, 200, 100));
        WFM_LIST store;
        store.resetToRam();
        ReadResult r;
        readBlock(bytes, false, store, r);
        ASSERT_EQ(r.status, BlockStatus::Ok) << r.error.toStdString();
        EXPECT_EQ(r.head.view.triggerValid, c.triggerValid);
        EXPECT_EQ(r.head.view.vScroll, c.vScroll);
        EXPECT_EQ(r.head.view.reportRow, c.version >= 107 ? 0 : -1);
        EXPECT_EQ(r.head.view.span, 1);   // 0 is taken as 1
        ASSERT_EQ(store.count(), 3);
        EXPECT_EQ(store.u16SampleBytes, 2);
        quint16 v = 0;
        store.readSample(2, &v);
        EXPECT_EQ(v, 0x0506);
        EXPECT_EQ(store.timeAt(1), 200u);
        EXPECT_EQ(store.i64LastTime, 300);
        EXPECT_EQ(r.head.rows[0].name(), QStringLiteral("D0"));
    }
}

TEST(WaveformBlock, NarrowLabelColumnIsReplaced)
{
    EXPECT_EQ(loadedLabelRect(QRect(0, 0, 40, 100)), QRect(QPoint(0, 0), QPoint(74, 149)));
    EXPECT_EQ(loadedLabelRect(QRect(QPoint(10, 0), QPoint(83, 9))), QRect(QPoint(0, 0), QPoint(74, 149)));
    EXPECT_EQ(loadedLabelRect(QRect(QPoint(10, 0), QPoint(84, 9))), QRect(QPoint(10, 0), QPoint(84, 9)));
}

TEST(WaveformBlock, OddSampleWidthsAreWidenedToAPowerOfTwo)
{
    EXPECT_EQ(storeBitsForSampleBytes(1), 8);
    EXPECT_EQ(storeBitsForSampleBytes(2), 16);
    EXPECT_EQ(storeBitsForSampleBytes(3), 32);
    EXPECT_EQ(storeBitsForSampleBytes(5), 64);
    EXPECT_EQ(storeBitsForSampleBytes(16), 128);

    QByteArray bytes;
    {
        QDataStream s(&bytes, QIODevice::WriteOnly);
        s << qint32(2) << qint32(3);
        const quint64 t[2] = {5, 9};
        s.writeRawData(reinterpret_cast<const char *>(t), 16);
        s.writeRawData("\x01\x02\x03\x04\x05\x06", 6);
    }
    cBinStream in(&bytes, QIODevice::ReadOnly);
    WFM_LIST store;
    store.resetToRam();
    SampleIo io;
    ASSERT_EQ(readSampleSection(in, store, 107, io), BlockStatus::Ok);
    ASSERT_EQ(store.u16SampleBytes, 4);
    quint32 v = 0;
    store.readSample(1, &v);
    EXPECT_EQ(v, 0x060504u);
}

TEST(WaveformBlock, ManyPiecesThroughCompressedBlocks)
{
    // More than one 1 MiB piece of timestamps and of sample bytes, and more than one compressed block.
    WFM_LIST store;
    fillStore(store, 1500000, 4, 7);
    Rows rows;
    const CURSOR_INFO cursors = someCursors();
    WaveformBlockSource src = sourceFor(rows, cursors, &store);
    QByteArray bytes;
    QAtomicInt progress(0);
    {
        cBinStream s(&bytes, QIODevice::WriteOnly);
        s.setBlockMode(true);
        SampleIo io;
        io.progress.counter = &progress;
        ASSERT_EQ(writeWaveformBlock(s, src, io), BlockStatus::Ok);
        s.finish();
    }
    EXPECT_EQ(progress.loadAcquire(), 5000);
    WFM_LIST back;
    back.resetToRam();
    ReadResult r;
    readBlock(bytes, true, back, r);
    ASSERT_EQ(r.status, BlockStatus::Ok) << r.error.toStdString();
    expectSameStore(store, back);
}

TEST(WaveformBlock, LargeCaptureFileLoadsStraightIntoTheStore)
{
    // 5.5 million samples: several compressed blocks lie wholly inside the
    // timestamps and inside the sample bytes, and are unpacked into the store.
    constexpr qint64 kN = 5500000;
    constexpr qint64 kChunk = 1 << 20;
    WFM_LIST store;
    fillStore(store, kN, 2, 3);
    Rows rows;
    const CURSOR_INFO cursors = someCursors();
    struct Case {
        const char *what;
        qint64 backAt;       // this sample's time goes back (-1: none)
        int cutPercent;      // the file ends there (0: whole)
        BlockStatus status;
    };
    const Case cases[] = {
        {"whole", -1, 0, BlockStatus::Ok},
        {"time back inside a chunk", 4 * kChunk + 777, 0, BlockStatus::Damaged},
        {"time back at a chunk's start", 3 * kChunk, 0, BlockStatus::Damaged},
        {"cut in the sample bytes", -1, 90, BlockStatus::Short},
        {"cut in the timestamps", -1, 40, BlockStatus::Short},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const quint64 kept = c.backAt >= 0 ? *store.pTimeList->At(quint64(c.backAt)) : 0;
        if (c.backAt >= 0)
            *store.pTimeList->At(quint64(c.backAt)) = store.timeAt(c.backAt - 1) - 1;
        QTemporaryFile file;
        ASSERT_TRUE(file.open());
        {
            cBinStream s(&file);
            s.setBlockMode(true);
            ASSERT_EQ(writeWaveformBlock(s, sourceFor(rows, cursors, &store), SampleIo()), BlockStatus::Ok);
            s.finish();
        }
        if (c.cutPercent)
            ASSERT_TRUE(file.resize(file.size() * c.cutPercent / 100));
        file.seek(0);
        WFM_LIST back;
        back.resetToRam();
        QString error;
        {
            cBinStream s(&file);
            s.setBlockMode(true);
            WaveformBlockHead head;
            ASSERT_EQ(readWaveformBlockHead(s, head, &error), BlockStatus::Ok);
            SampleIo io;
            io.error = &error;
            EXPECT_EQ(readSampleSection(s, back, head.version, io), c.status) << error.toStdString();
        }
        if (c.backAt >= 0)
            *store.pTimeList->At(quint64(c.backAt)) = kept;
        if (c.status != BlockStatus::Ok) {
            EXPECT_EQ(back.count(), 0);
            if (c.status == BlockStatus::Damaged)
                EXPECT_TRUE(error.contains(QStringLiteral("out of order"))) << error.toStdString();
            continue;
        }
        expectSameStore(store, back);
        EXPECT_EQ(back.i64LastTime, qint64(store.timeAt(kN - 1)));
        // Both lists lie in one piece of memory each.
        EXPECT_EQ(back.pTimeList->At(quint64(kN - 1)), back.pTimeList->At(0) + (kN - 1));
        EXPECT_EQ(back.pDataList->At(quint64(2 * kN - 1)), back.pDataList->At(0) + (2 * kN - 1));
    }
}

TEST(WaveformBlock, StopFlagEndsTheSaveAfterTheFirstFullPiece)
{
    WFM_LIST store;
    fillStore(store, 200000, 2);
    Rows rows;
    const CURSOR_INFO cursors = someCursors();
    QAtomicInt stop(1);
    BlockStatus status = BlockStatus::Ok;
    const QByteArray bytes = writeBlock(sourceFor(rows, cursors, &store), false, &status, &stop);
    EXPECT_EQ(status, BlockStatus::Stopped);
    const int head = 102 + 3 * kRowImageBytes + 6 * 4 + 240;
    EXPECT_EQ(bytes.size(), head + 8 + kSamplePieceBytes);

    // A reader of that cut block reports short data and raises the stop flag.
    WFM_LIST back;
    fillStore(back, 5, 2);
    cBinStream s(const_cast<QByteArray *>(&bytes), QIODevice::ReadOnly);
    WaveformBlockHead h;
    ASSERT_EQ(readWaveformBlockHead(s, h), BlockStatus::Ok);
    QAtomicInt flag(0);
    SampleIo io;
    io.stop = &flag;
    EXPECT_EQ(readSampleSection(s, back, h.version, io), BlockStatus::Short);
    EXPECT_EQ(flag.loadAcquire(), 1);
    EXPECT_EQ(back.count(), 5);   // refused before the store was emptied
}

namespace {

void putBe32(QByteArray &b, int at, qint32 v)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = char((quint32(v) >> (24 - 8 * i)) & 0xFF);
}

void putLe32At(QByteArray &b, int at, qint32 v)
{
    std::memcpy(b.data() + at, &v, 4);
}

} // namespace

TEST(WaveformBlock, DamagedBlocksAreRefused)
{
    WFM_LIST store;
    fillStore(store, 40, 2);
    Rows rows;
    const CURSOR_INFO cursors = someCursors();
    const QByteArray good = writeBlock(sourceFor(rows, cursors, &store), false);

    // Offsets of the structures in the plain (uncompressed) block.
    const int rowCountAt = 41, rowsAt = 102;
    const int listsAt = rowsAt + 3 * kRowImageBytes;
    const int cursorsAt = listsAt + 6 * 4;
    const int samplesAt = cursorsAt + 240;
    const int timesAt = samplesAt + 8;
    const int bytesAt = timesAt + 40 * 8;
    const int tailAt = bytesAt + 40 * 2;
    const int noteCountAt = tailAt + 4 + 3 + 4 + 4 + 16;   // reserved, marks, decoder settings
    const int noteAt = noteCountAt + 4;

    struct Case {
        const char *what;
        std::function<void(QByteArray &)> damage;
    } cases[] = {
        {"version 99", [](QByteArray &b) { putBe32(b, 4, 99); }},
        {"version 108", [](QByteArray &b) { putBe32(b, 4, 108); }},
        {"251 rows", [&](QByteArray &b) { putBe32(b, rowCountAt, 251); }},
        {"-1 rows", [&](QByteArray &b) { putBe32(b, rowCountAt, -1); }},
        {"channel count beyond the file", [&](QByteArray &b) { putLe32At(b, rowsAt + 4, 1000); }},
        {"negative channel count", [&](QByteArray &b) { putLe32At(b, rowsAt + 4, -3); }},
        {"sample count beyond the file", [&](QByteArray &b) { putBe32(b, samplesAt, 0x7FFFFFF0); }},
        {"negative sample count", [&](QByteArray &b) { putBe32(b, samplesAt, -5); }},
        {"sample width 0", [&](QByteArray &b) { putBe32(b, samplesAt + 4, 0); }},
        {"sample width 5000", [&](QByteArray &b) { putBe32(b, samplesAt + 4, 5000); }},
        {"timestamps going back", [&](QByteArray &b) { putLe32At(b, timesAt + 8 * 5, 1); }},
        {"11 notes", [&](QByteArray &b) { putBe32(b, noteCountAt, 11); }},
        {"note longer than the file", [&](QByteArray &b) { putLe32At(b, noteAt + kNoteLengthOffset, 1 << 30); }},
        {"negative note length", [&](QByteArray &b) { putLe32At(b, noteAt + kNoteLengthOffset, -2); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QByteArray bad = good;
        c.damage(bad);
        WFM_LIST back;
        back.resetToRam();
        ReadResult r;
        readBlock(bad, false, back, r);
        EXPECT_NE(r.status, BlockStatus::Ok);
        EXPECT_FALSE(r.error.isEmpty());
        EXPECT_TRUE(back.count() == 0 || back.count() == 40);
    }

    // Cut at every structure boundary and inside each.
    const int cuts[] = {0, 3, 4, 8, rowCountAt, rowsAt, rowsAt + 50, listsAt, listsAt + 2, cursorsAt, samplesAt,
                        timesAt, timesAt + 13, bytesAt, bytesAt + 1, tailAt, tailAt + 5, noteCountAt, noteAt,
                        noteAt + kNoteRecordBytes, noteAt + kNoteRecordBytes + 3, good.size() - 1};
    for (int cut : cuts) {
        SCOPED_TRACE(cut);
        const QByteArray bad = good.left(cut);
        WFM_LIST back;
        back.resetToRam();
        ReadResult r;
        readBlock(bad, false, back, r);
        EXPECT_NE(r.status, BlockStatus::Ok);
        EXPECT_TRUE(back.count() == 0 || back.count() == 40);
    }
    // The good block still reads (the offsets above are right).
    WFM_LIST back;
    back.resetToRam();
    ReadResult r;
    readBlock(good, false, back, r);
    EXPECT_EQ(r.status, BlockStatus::Ok) << r.error.toStdString();
}

TEST(WaveformBlock, CorruptCompressedBlockIsRefused)
{
    WFM_LIST store;
    fillStore(store, 40, 2);
    Rows rows;
    const CURSOR_INFO cursors = someCursors();
    QByteArray bytes = writeBlock(sourceFor(rows, cursors, &store), true);
    bytes[bytes.size() / 2] = char(bytes[bytes.size() / 2] ^ 0x5A);
    WFM_LIST back;
    back.resetToRam();
    ReadResult r;
    readBlock(bytes, true, back, r);
    EXPECT_NE(r.status, BlockStatus::Ok);
    EXPECT_EQ(back.count(), 0);
}

TEST(WaveformBlock, ConvertedCaptureMovesChannelsBySampleFirmware)
{
    struct Case {
        qint32 id;
        bool mapping;
        int from, to;
        quint16 sample, moved;
    } cases[] = {
        {'h', true, 11, 15, 0x0800, 0x8000}, {'h', true, 10, 10, 0x0400, 0x0400},
        {'d', true, 12, 14, 0x1001, 0x4001}, {'p', true, 13, 15, 0x2000, 0x8000},
        {'f', true, 4, 14, 0x0010, 0x4000},  {'f', true, 3, 3, 0x0008, 0x0008},
        {'~', true, 17, 15, 0xFFFF, 0xFFFF}, {'h', false, 11, 11, 0x0800, 0x0800},
        {'x', true, 12, 12, 0x1000, 0x1000},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.id);
        SCOPED_TRACE(c.from);
        const ChannelRemap r = convertedChannelRemap(c.id, c.mapping);
        EXPECT_EQ(r.channel(c.from), c.to);
        EXPECT_EQ(r.sample(c.sample), c.moved);
    }

    // A converted block: version 106, no report row, 16-bit samples moved.
    WFM_LIST store;
    fillStore(store, 5000, 4);
    Rows rows;
    const CURSOR_INFO cursors = someCursors();
    WaveformBlockSource src = sourceFor(rows, cursors, &store);
    src.version = kConvertedBlockVersion;
    src.notes.clear();
    src.hasDecoder = {};
    const ChannelRemap remap = convertedChannelRemap('h', true);
    src.convert = &remap;
    src.channelsOf = [&](int row) {
        std::vector<qint32> out;
        for (int k = 0; k < rows.rows[size_t(row)].iChCount; ++k)
            out.push_back(remap.channel(rows.rows[size_t(row)].piChList[k]));
        return out;
    };
    const QByteArray bytes = writeBlock(src, true);
    WFM_LIST back;
    back.resetToRam();
    ReadResult r;
    readBlock(bytes, true, back, r);
    ASSERT_EQ(r.status, BlockStatus::Ok) << r.error.toStdString();
    EXPECT_EQ(r.head.version, 106);
    EXPECT_EQ(r.head.view.reportRow, -1);
    EXPECT_EQ(r.notes.size(), 0u);
    ASSERT_EQ(back.count(), 5000);
    EXPECT_EQ(back.u16SampleBytes, 2);
    for (qint64 i = 0; i < 5000; i += 7) {
        quint32 v4 = 0;
        store.readSample(i, &v4);
        quint16 v = 0;
        back.readSample(i, &v);
        ASSERT_EQ(v, remap.sample(quint16(v4))) << i;
        ASSERT_EQ(back.timeAt(i), store.timeAt(i));
    }
    // Channel 9 of the protocol row stays; none of these rows reaches 11.
    EXPECT_EQ(r.head.rows[2].piChList[0], 9);
}

TEST(WaveformBlock, ASectionLargerThanTheRoomKeepsItsFirstSamplesAndTheRestOfTheBlockReads)
{
    // 1.5 million samples (more than one piece of each list), read with room
    // for fewer: the first ones are kept, the rest is read past and the block's
    // tail (decoders, notes) still reads; in both stream modes and for an old
    // section of 10-byte records.
    WFM_LIST store;
    fillStore(store, 1500000, 2, 5);
    Rows rows;
    const CURSOR_INFO cursors = someCursors();
    struct Case {
        const char *what;
        bool blockMode;
        qint64 room;
    };
    const Case cases[] = {
        {"room for all", true, 2000000},
        {"room for a third, blocks", true, 500000},
        {"room for a third, plain", false, 500000},
        {"room for one", true, 1},
        {"no room", true, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QByteArray bytes = writeBlock(sourceFor(rows, cursors, &store), c.blockMode);
        cBinStream s(const_cast<QByteArray *>(&bytes), QIODevice::ReadOnly);
        s.setBlockMode(c.blockMode);
        WaveformBlockHead head;
        QString error;
        ASSERT_EQ(readWaveformBlockHead(s, head, &error), BlockStatus::Ok) << error.toStdString();
        WFM_LIST back;
        back.resetToRam();
        SampleIo io;
        qint64 asked = -1, kept = -1, announced = -1;
        io.room = [&](qint64 n) {
            asked = n;
            return c.room;
        };
        io.kept = &kept;
        io.announced = &announced;
        io.error = &error;
        ASSERT_EQ(readSampleSection(s, back, head.version, io), BlockStatus::Ok) << error.toStdString();
        const qint64 expect = std::min<qint64>(c.room, 1500000);
        EXPECT_EQ(asked, 1500000);
        EXPECT_EQ(announced, 1500000);
        EXPECT_EQ(kept, expect);
        ASSERT_EQ(back.count(), expect);
        std::vector<quint8> x(2), y(2);
        for (qint64 i = 0; i < expect; i += 997) {
            ASSERT_EQ(back.timeAt(i), store.timeAt(i)) << i;
            store.readSample(i, x.data());
            back.readSample(i, y.data());
            ASSERT_EQ(x, y) << i;
        }
        EXPECT_EQ(back.i64LastTime, expect > 0 ? qint64(store.timeAt(expect - 1)) : -1);
        std::vector<WaveformNote> notes;
        int calls = 0;
        EXPECT_EQ(readWaveformBlockTail(s, head, decoderCheck(&calls), notes, &error), BlockStatus::Ok)
            << error.toStdString();
        EXPECT_EQ(calls, 1);
        EXPECT_EQ(notes.size(), 2u);
    }

    // An old section of 10-byte records, followed by a marker.
    QByteArray old;
    {
        QDataStream w(&old, QIODevice::WriteOnly);
        w << qint32(5);
        for (quint64 k = 0; k < 5; ++k) {
            const quint64 t = 100 * (k + 1);
            const quint16 v = quint16(0x1100 + k);
            w.writeRawData(reinterpret_cast<const char *>(&t), 8);
            w.writeRawData(reinterpret_cast<const char *>(&v), 2);
        }
        w << qint32(0x1234);
    }
    cBinStream in(&old, QIODevice::ReadOnly);
    WFM_LIST back;
    back.resetToRam();
    SampleIo io;
    io.room = [](qint64) { return qint64(2); };
    ASSERT_EQ(readSampleSection(in, back, 105, io), BlockStatus::Ok);
    ASSERT_EQ(back.count(), 2);
    quint16 v = 0;
    back.readSample(1, &v);
    EXPECT_EQ(v, 0x1101);
    EXPECT_EQ(back.timeAt(1), 200u);
    qint32 marker = 0;
    in >> marker;
    EXPECT_EQ(marker, 0x1234);
}
