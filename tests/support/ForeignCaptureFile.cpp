/*
 * Builds capture files in memory from a spec that selects the version, the settings layout and the
 * optional parts. foreignBodyBytes gives the body alone; foreignFileBytes writes a header, the
 * same body through writeBody, and then fills in the total size. The order and integer width of
 * the writes make up the format, so a changed type or a moved line shifts everything behind it.
 */
#include "support/ForeignCaptureFile.h"

#include "la/files/LaPageBody.h"
#include "la/files/LaWaveformBlock.h"
#include "la/store/WfmList.h"
#include "la/trigger/TrigRecord.h"

#include "core/storage/cBinStream.h"

#include <QBuffer>
#include <QtEndian>

#include <algorithm>
#include <cstring>
#include <vector>

using namespace la::files;

namespace testenv {

namespace {

constexpr qint32 kMagic = 0x16118B03;

// Zeros except for the type, a little-endian int32 at byte offset 28, so kTrigRecordSize must be
// at least 32.
QByteArray trigRecord(qint32 type)
{
    QByteArray r(kTrigRecordSize, '\0');
    qToLittleEndian<qint32>(type, reinterpret_cast<uchar *>(r.data()) + 28);
    return r;
}

// The width of the size and the number of values in the tail are what tell the layouts apart:
// layout 0 passes an int64 size and one value, layout 1 an int32 size and one value, layout 4 an
// int64 size and two values.
void writeDsoHeader(cBinStream &s, qint64 size, bool int64Size, std::vector<qint32> tail)
{
    s << 1.0 << 2.0 << 3.0 << 4.0 << qint32(1) << qint32(2);
    if (int64Size)
        s << size;
    else
        s << qint32(size);
    s << qint64(7) << qint16(1) << qint16(2);
    for (qint32 v : tail)
        s << v;
}

// The settings block of the layout of `spec.modeCode`.
void writeSettings(cBinStream &s, const ForeignFileSpec &spec)
{
    // A writer given in the spec replaces the whole block, whatever the mode code is.
    if (spec.settings) {
        spec.settings(s);
        return;
    }
    const int v = spec.layoutVersion;
    const QByteArray trig = trigRecord(spec.trigType);
    switch (spec.modeCode) {
    case 18:
    case 20:   // layout 0 (v 111: sizes int64, kinds, data by kind)
        s << qint32(257) << qint32(v) << qint32(1) << qint32(2) << qint64(3) << qint32(4);
        s.writeRawData(trig.constData(), trig.size());
        s << qint64(500000000);
        s.writeRawData(QByteArray(24, 'g').constData(), 24);
        // The count must equal the number of records written after it.
        s << qint32(2);
        s.writeRawData(trigRecord(1).constData(), kTrigRecordSize);
        s.writeRawData(trigRecord(2).constData(), kTrigRecordSize);
        s << qint64(5) << qint64(6) << qint64(7) << true << qint32(8) << qint64(9) << qint32(10);
        s << qint32(1);   // one channel: two entries
        // Both headers come first and then the data in the same order, each as long as its header
        // implies.
        writeDsoHeader(s, 3, true, {3});
        writeDsoHeader(s, 5, true, {1});
        s.writeRawData("abcdef", 6);   // 2 x 3 for kind 3
        s.writeRawData("12345", 5);    // 5 for kind 1
        s << "layout0";
        break;
    case 17:   // layout 1 (v 110)
        s << qint32(257) << qint32(v) << qint32(1) << qint32(2) << qint32(spec.layout1Values);
        // The count above goes out as given, but at most 16 values follow: layout1Values 20 writes
        // the count 20 and then 100 to 115.
        for (int i = 0; i < std::min(spec.layout1Values, 16); ++i)
            s << qint32(100 + i);
        s << qint64(3) << qint32(4);
        s.writeRawData(trig.constData(), trig.size());
        s << qint32(5);
        s.writeRawData(QByteArray(36, 'x').constData(), 36);
        s << qint8(7);
        s.writeRawData(QByteArray(24, 'g').constData(), 24);
        s << qint32(0);   // no saved trigger records
        s << qint64(8);
        s << qint64(9) << qint32(10);
        s << qint32(1);
        // Size 4 of kind 3 stands for the 2 x 4 = 8 bytes below; the second entry has size 0 and
        // so no data.
        writeDsoHeader(s, 4, false, {3});
        writeDsoHeader(s, 0, false, {1});
        s.writeRawData("01234567", 8);
        s << "layout1";
        break;
    case 19: {   // layout 4 (v 110): the byte array holds only five int32 values
        s << qint32(257) << qint32(v);
        QByteArray array;
        {
            // A plain QDataStream, so the five values take 20 bytes in its default big-endian
            // order. The block ends the stream before the array is written out.
            QDataStream a(&array, QIODevice::WriteOnly);
            for (int i = 0; i < 5; ++i)
                a << qint32(i + 1);
        }
        s << array;
        s << qint32(1);
        // Two groups, each with its own count of 1. The data take two bytes per unit of size: 4
        // bytes for size 2, and 6 for size 3 further down.
        writeDsoHeader(s, 2, true, {0, 0});
        s.writeRawData("wxyz", 4);
        s << qint64(1) << qint32(2);
        s << qint32(1);
        writeDsoHeader(s, 3, true, {3, 0});
        s.writeRawData("uvwxyz", 6);
        s << "layout4";
        break;
    }
    default:
        break;   // no settings block
    }
}

// The body after the header.
void writeBody(cBinStream &s, const ForeignFileSpec &spec)
{
    // The same date later decides which report parts are written, so head and tail of the body
    // agree.
    writePageBodyHead(s, 0x77, spec.date);
    WFM_LIST store;
    store.resetToRam();
    for (int i = 0; i < 50; ++i) {
        const quint8 d[2] = {quint8(i), 0};
        store.append(quint64(i) * 1000, d, 2);
    }
    // Comes after the last append and before writeWaveformBlock, which is handed this store as its
    // source.
    store.openForRead();
    CHINFO rowsIn[2];
    std::memset(static_cast<void *>(rowsIn), 0, sizeof rowsIn);
    rowsIn[0].setName(QStringLiteral("CLK"));
    const qint32 ch0[] = {0};
    rowsIn[0].setChannels(ch0, 1);
    rowsIn[0].iHeight = 20;
    rowsIn[1].setName(QStringLiteral("U1"));
    rowsIn[1].iLabelType = kLaRowProtocol;
    const qint32 ch1[] = {1, 2};
    rowsIn[1].setChannels(ch1, 2);
    rowsIn[1].iHeight = 30;
    std::strcpy(rowsIn[1].szDecodeName, "UART");
    CURSOR_INFO cursors{};
    cursors.reset();
    cursors.ui64CursorPos[0] = 4242;
    // Holds bare pointers to the rows, the cursors and the store, so these locals must outlive the
    // writeWaveformBlock call.
    WaveformBlockSource src;
    src.settingsOnly = spec.settingsOnly;
    src.view.viewStart = 11;
    src.view.labelRect = QRect(0, 0, 100, 200);
    src.view.triggerPos = 12345;
    src.rows = rowsIn;
    src.rowCount = 2;
    src.cursors = &cursors;
    src.store = &store;
    // Row 1 is the one set up as a protocol row above.
    src.hasDecoder = [](int row) { return row == 1; };
    src.writeDecoder = [](int, cBinStream &d) {
        d << qint16(3) << qint64(99);
        for (int i = 0; i < 32; ++i)
            d << qint32(i);
        for (int i = 0; i < 256; ++i)
            d << qint32(i == 0 ? 1 : -1);
        d << qint64(5) << qint32(6);
    };
    WaveformNote note;
    note.record = QByteArray(kNoteRecordBytes, '\0');
    // The length inside the record has to match the data: 3 for "abc".
    qToLittleEndian<qint32>(3, reinterpret_cast<uchar *>(note.record.data()) + kNoteLengthOffset);
    note.data = "abc";
    src.notes.push_back(note);
    writeWaveformBlock(s, src, SampleIo());
    // Only after the block is written, because src.rows still points at these rows until then.
    rowsIn[0].clear();
    rowsIn[1].clear();

    writeSettings(s, spec);
    s << qint32(1) << spec.pairCount;
    // Pairs of i and i + 1, except that index 1 gets 30: a pairCount of 3 gives (0, 1), (1, 30),
    // (2, 3).
    for (int i = 0; i < spec.pairCount; ++i)
        s << qint32(i) << qint32(i == 1 ? 30 : i + 1);
    if (bodyHasMeasReport(spec.date)) {
        s << spec.measHeader;
        // Two header values have contents of their own; with another value the header stands
        // alone.
        if (spec.measHeader == 0x160419) {
            s << qint32(2);
            for (int r = 0; r < 2; ++r) {
                QByteArray row(88, char('a' + r));
                row[84] = char(0x40 + r);
                s.writeRawData(row.constData(), row.size());
            }
        } else if (spec.measHeader == 0x230620) {
            s << qint32(1);
            s.writeRawData(QByteArray(136, 'm').constData(), 136);
            s << qint32(2) << QStringLiteral("one") << QStringLiteral("two");
        }
    }
    if (bodyHasCustomReport(spec.date)) {
        s << qint32(2) << qint32(100);
        s.writeRawData(QByteArray(100, 'c').constData(), 100);
        s.writeRawData(QByteArray(100, 'd').constData(), 100);
        // Strictly later: a date of 20181224 itself does not get these values.
        if (spec.date > 20181224)
            s << qint32(2) << qint32(50) << qint32(60);
    }
    if (bodyHasReportKind(spec.date)) {
        s << qint32(3);
        writeTaggedBlocks(s, QByteArray(96, 'w'), QByteArray());
    }
}

} // namespace

// Block mode is not switched on here, so spec.blocks has no effect on these bytes.
QByteArray foreignBodyBytes(const ForeignFileSpec &spec)
{
    QByteArray bytes;
    cBinStream s(&bytes, QIODevice::WriteOnly);
    writeBody(s, spec);
    s.finish();
    return bytes;
}

QByteArray foreignFileBytes(const ForeignFileSpec &spec)
{
    QByteArray bytes;
    {
        QBuffer buf(&bytes);
        buf.open(QIODevice::WriteOnly);
        cBinStream s(&buf);
        const int v = spec.version;
        // Without blocks the bit 0x8000 is set in the version: 11 is written as 0x800B.
        s << qint32(spec.blocks ? v : (v | 0x8000));
        if (v > 6)
            s << kMagic;
        if (v > 10)
            s << qint64(0);
        // Switched on after the version, the magic and the size field, which therefore stay
        // outside the blocks. The size can then be patched at a fixed offset.
        if (spec.blocks && v > 4)
            s.setBlockMode(true);
        s << QStringLiteral("Tavik PA files");
        // Below version 8 the header has no mode code, yet writeSettings still picks its layout by
        // spec.modeCode.
        if (v >= 8)
            s << spec.modeCode;
        s << spec.pageKind << QStringLiteral("SN-1") << qint32(0x1100) << qint32(3);
        if (v >= 9)
            s << qint32(77) << qint32(0x020100);
        if (v >= 10)
            s << qint32(2) << QStringLiteral("SN-2");
        writeBody(s, spec);
        s.finish();
    }
    // Replaces the zero written as a placeholder. Four bytes of version and four of magic put the
    // field at offset 8. The total is known only once the stream is finished and the buffer
    // closed, hence the inner scope above.
    if (spec.version > 10)
        qToLittleEndian<qint64>(bytes.size(), reinterpret_cast<uchar *>(bytes.data()) + 8);
    return bytes;
}

} // namespace testenv
