// Foreign logic-analyzer capture files (another family member's settings
// layout): files built here field by field for each settings layout are read
// in full, and damaged ones (cut at every byte, counts beyond the file, bad
// header fields, a corrupt compressed block) are refused.

#include "la/files/LaPageBody.h"
#include "la/files/LaWaveformBlock.h"
#include "la/files/WaveFileLoader.h"
#include "la/store/WfmList.h"
#include "la/trigger/TrigRecord.h"
#include "la/decode/DecoderCatalog.h"
#include "la/waveform/ui/WaveformArea.h"

#include "core/storage/cBinStream.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QtEndian>

#include <cstring>
#include <memory>
#include <functional>
#include <string>
#include <vector>

using namespace la::files;

namespace {

constexpr qint32 kMagic = 0x16118B03;

struct Spec {
    int version = 12;       // file version
    qint32 modeCode = 19;
    qint32 pageKind = 1;
    bool blocks = true;
    qint64 date = 20181225;
    int layoutVersion = 110;
    bool settingsOnly = false;
    qint32 measHeader = 0x160419;
    qint32 pairCount = 2;
    int layout1Values = 20;
    qint32 trigType = 51;
    std::function<void(cBinStream &)> settings;   // replaces the layout's settings block
};

QByteArray trigRecord(qint32 type)
{
    QByteArray r(kTrigRecordSize, '\0');
    qToLittleEndian<qint32>(type, reinterpret_cast<uchar *>(r.data()) + 28);
    return r;
}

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
void writeSettings(cBinStream &s, const Spec &spec)
{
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
        s << qint32(2);
        s.writeRawData(trigRecord(1).constData(), kTrigRecordSize);
        s.writeRawData(trigRecord(2).constData(), kTrigRecordSize);
        s << qint64(5) << qint64(6) << qint64(7) << true << qint32(8) << qint64(9) << qint32(10);
        s << qint32(1);   // one channel: two entries
        writeDsoHeader(s, 3, true, {3});
        writeDsoHeader(s, 5, true, {1});
        s.writeRawData("abcdef", 6);   // 2 x 3 for kind 3
        s.writeRawData("12345", 5);    // 5 for kind 1
        s << "layout0";
        break;
    case 17:   // layout 1 (v 110)
        s << qint32(257) << qint32(v) << qint32(1) << qint32(2) << qint32(spec.layout1Values);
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
        writeDsoHeader(s, 4, false, {3});
        writeDsoHeader(s, 0, false, {1});
        s.writeRawData("01234567", 8);
        s << "layout1";
        break;
    case 19: {   // layout 4 (v 110): the byte array holds only five int32 values
        s << qint32(257) << qint32(v);
        QByteArray array;
        {
            QDataStream a(&array, QIODevice::WriteOnly);
            for (int i = 0; i < 5; ++i)
                a << qint32(i + 1);
        }
        s << array;
        s << qint32(1);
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
void writeBody(cBinStream &s, const Spec &spec)
{
    writePageBodyHead(s, 0x77, spec.date);
    WFM_LIST store;
    store.resetToRam();
    for (int i = 0; i < 50; ++i) {
        const quint8 d[2] = {quint8(i), 0};
        store.append(quint64(i) * 1000, d, 2);
    }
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
    WaveformBlockSource src;
    src.settingsOnly = spec.settingsOnly;
    src.view.viewStart = 11;
    src.view.labelRect = QRect(0, 0, 100, 200);
    src.view.triggerPos = 12345;
    src.rows = rowsIn;
    src.rowCount = 2;
    src.cursors = &cursors;
    src.store = &store;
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
    qToLittleEndian<qint32>(3, reinterpret_cast<uchar *>(note.record.data()) + kNoteLengthOffset);
    note.data = "abc";
    src.notes.push_back(note);
    writeWaveformBlock(s, src, SampleIo());
    rowsIn[0].clear();
    rowsIn[1].clear();

    writeSettings(s, spec);
    s << qint32(1) << spec.pairCount;
    for (int i = 0; i < spec.pairCount; ++i)
        s << qint32(i) << qint32(i == 1 ? 30 : i + 1);
    if (bodyHasMeasReport(spec.date)) {
        s << spec.measHeader;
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
        if (spec.date > 20181224)
            s << qint32(2) << qint32(50) << qint32(60);
    }
    if (bodyHasReportKind(spec.date)) {
        s << qint32(3);
        writeTaggedBlocks(s, QByteArray(96, 'w'), QByteArray());
    }
}

QByteArray bodyBytes(const Spec &spec)
{
    QByteArray bytes;
    cBinStream s(&bytes, QIODevice::WriteOnly);
    writeBody(s, spec);
    s.finish();
    return bytes;
}

// A whole file: the header of `spec.version`, then the body; the length field
// holds the file's length (version above 10).
QByteArray fileBytes(const Spec &spec)
{
    QByteArray bytes;
    {
        QBuffer buf(&bytes);
        buf.open(QIODevice::WriteOnly);
        cBinStream s(&buf);
        const int v = spec.version;
        s << qint32(spec.blocks ? v : (v | 0x8000));
        if (v > 6)
            s << kMagic;
        if (v > 10)
            s << qint64(0);
        if (spec.blocks && v > 4)
            s.setBlockMode(true);
        s << QStringLiteral("Tavik PA files");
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
    if (spec.version > 10)
        qToLittleEndian<qint64>(bytes.size(), reinterpret_cast<uchar *>(bytes.data()) + 8);
    return bytes;
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

} // namespace

TEST(WaveFileLoader, ReadsAForeignFileOfEachSettingsLayout)
{
    struct Case {
        qint32 mode;
        int layoutVersion;
        int layout;
        qint32 trigTypeIn, trigTypeOut;
        int dsoEntries;
        const char *text;
    };
    const Case cases[] = {
        {20, 111, 10, 51, 50, 2, "layout0"},   // 51 becomes 50
        {18, 111, 0, 2, 2, 2, "layout0"},
        {17, 110, 1, 2, 3, 2, "layout1"},      // up to 118: types above 0 + 1
        {19, 110, 4, 0, 0, 2, "layout4"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.mode);
        Spec spec;
        spec.modeCode = c.mode;
        spec.layoutVersion = c.layoutVersion;
        spec.trigType = c.trigTypeIn;
        ASSERT_TRUE(writeFile(QStringLiteral("foreign.bin"), fileBytes(spec)));
        WaveFileLoader w;
        ASSERT_TRUE(w.open(QStringLiteral("foreign.bin"))) << w.errorString().toStdString();
        EXPECT_EQ(w.settingsLayout, c.layout);
        EXPECT_EQ(w.fileVersion, 12);
        EXPECT_EQ(w.modeId, 0x1100);
        EXPECT_EQ(w.deviceVariant, 3);
        EXPECT_EQ(w.modelCode, 77);
        EXPECT_EQ(w.softwareVersion, 0x020100);
        EXPECT_EQ(w.deviceCount, 2);
        EXPECT_EQ(w.deviceSerials.value(0), QStringLiteral("SN-1"));
        EXPECT_EQ(w.deviceSerials.value(1), QStringLiteral("SN-2"));
        EXPECT_EQ(w.deviceSerials.size(), 8);
        EXPECT_EQ(w.pageFlags, 0x77);
        EXPECT_EQ(w.reportKind, 3);
        // The view, rows, decoders and cursors a page takes over.
        EXPECT_EQ(w.view.viewStart, 11);
        EXPECT_EQ(w.view.triggerPos, 12345);
        EXPECT_EQ(w.view.labelRect, QRect(0, 0, 100, 200));
        ASSERT_EQ(w.rows.count(), 2);
        EXPECT_EQ(w.rows[0].name(), QStringLiteral("CLK"));
        EXPECT_EQ(w.rows[1].iChCount, 2);
        EXPECT_EQ(w.rows[1].piChList[1], 2);
        EXPECT_EQ(w.rowImages.size(), 2u);
        ASSERT_EQ(w.decoders.size(), 2u);
        EXPECT_FALSE(w.decoders[0].present);
        ASSERT_TRUE(w.decoders[1].present);
        EXPECT_EQ(w.decoders[1].optionWord, 3);
        EXPECT_EQ(w.decoders[1].triggerTime, 99);
        EXPECT_EQ(w.decoders[1].values[31], 31);
        EXPECT_EQ(w.decoders[1].channels[0], 1);
        EXPECT_EQ(w.decoders[1].extra64, 5);
        EXPECT_EQ(w.decoders[1].extra32, 6);
        EXPECT_EQ(w.cursors.ui64CursorPos[0], 4242u);
        // The capture settings, kept.
        EXPECT_EQ(qFromLittleEndian<qint32>(reinterpret_cast<const uchar *>(w.capture.trigger.constData()) + 28),
                  c.layout == 4 ? 0 : c.trigTypeOut);
        EXPECT_EQ(int(w.capture.dso.size()), c.dsoEntries);
        EXPECT_EQ(w.capture.text, QByteArray(c.text));
        // Cursor pairs: an index of 26 or more reads as 0.
        EXPECT_EQ(w.cursorPairCount, 2);
        EXPECT_EQ(w.cursorPairs[2], 1);
        EXPECT_EQ(w.cursorPairs[3], 0);
        // Old measurement rows: 88 bytes each become 136, byte 84 moved to 128.
        ASSERT_EQ(w.measRows.size(), 2u);
        EXPECT_EQ(w.measRows[1].size(), 136);
        EXPECT_EQ(w.measRows[1][83], 'b');
        EXPECT_EQ(w.measRows[1][84], '\0');
        EXPECT_EQ(w.measRows[1][128], char(0x41));
        ASSERT_EQ(w.reportColumns.size(), 2u);
        EXPECT_EQ(w.reportColumns[1], QByteArray(96, 'd'));
        EXPECT_EQ(w.reportWidths, (std::vector<qint32>{50, 60}));
        if (c.layout == 1) {
            EXPECT_EQ(w.capture.extraValues.size(), 16u);   // 20 announced, 16 read
        }
        if (c.layout == 0 || c.layout == 10) {
            EXPECT_EQ(w.capture.trigRecords.size(), 2u);
        }
    }
}

TEST(WaveFileLoader, OldFilesAndBodies)
{
    // Version 7: no mode code, so no settings layout and no settings block.
    Spec v7;
    v7.version = 7;
    v7.modeCode = 33;   // (not written: only picks the writer's empty settings block)
    ASSERT_TRUE(writeFile(QStringLiteral("old.bin"), fileBytes(v7)));
    WaveFileLoader w;
    ASSERT_TRUE(w.open(QStringLiteral("old.bin"))) << w.errorString().toStdString();
    EXPECT_EQ(w.settingsLayout, kNoSettingsLayout);
    EXPECT_EQ(w.deviceCount, 1);
    EXPECT_EQ(w.reportKind, 3);

    // Settings only, a body before the custom report, and the newest measurement rows.
    Spec s;
    s.settingsOnly = true;
    s.date = 20170101;
    s.measHeader = 0x230620;
    ASSERT_TRUE(writeFile(QStringLiteral("settings.bin"), fileBytes(s)));
    WaveFileLoader ws;
    ASSERT_TRUE(ws.open(QStringLiteral("settings.bin"))) << ws.errorString().toStdString();
    EXPECT_TRUE(ws.settingsOnly);
    EXPECT_TRUE(ws.view.labelRect.isEmpty());   // kept only with samples
    ASSERT_EQ(ws.measRows.size(), 1u);
    EXPECT_EQ(ws.measRows[0], QByteArray(136, 'm'));
    EXPECT_TRUE(ws.reportColumns.empty());
    EXPECT_EQ(ws.reportKind, 0);

    // A layout 1 block announcing 20 values holds 16; a layout without a reader
    // reads no settings block.
    Spec unknown;
    unknown.modeCode = 33;
    ASSERT_TRUE(writeFile(QStringLiteral("unknown.bin"), fileBytes(unknown)));
    WaveFileLoader wu;
    ASSERT_TRUE(wu.open(QStringLiteral("unknown.bin"))) << wu.errorString().toStdString();
    EXPECT_EQ(wu.settingsLayout, kNoSettingsLayout);
    EXPECT_EQ(wu.capture.version, 0);
}

TEST(WaveFileLoader, DamagedFilesAreRefused)
{
    const Spec base;
    const QByteArray good = fileBytes(base);
    struct Case {
        const char *name;
        std::function<QByteArray()> bytes;
    };
    auto patched = [&](int offset, QByteArray with) {
        QByteArray b = good;
        b.replace(offset, with.size(), with);
        return b;
    };
    const Case cases[] = {
        {"one byte appended", [&] { return good + "x"; }},
        {"one byte missing", [&] { return good.left(good.size() - 1); }},
        {"wrong magic", [&] { return patched(4, QByteArray::fromHex("16118B04")); }},
        {"version 13", [&] { return patched(0, QByteArray::fromHex("0000000D")); }},
        {"corrupt compressed block", [&] { QByteArray b = good; b[b.size() - 20] = char(b[b.size() - 20] ^ 0x5A); return b; }},
        {"protocol-analyzer page", [&] { Spec s; s.pageKind = 2; return fileBytes(s); }},
        {"body date 20150917", [&] { Spec s; s.date = 20150917; return fileBytes(s); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray bytes = c.bytes();
        ASSERT_TRUE(writeFile(QStringLiteral("damaged.bin"), bytes));
        WaveFileLoader w;
        EXPECT_FALSE(w.open(QStringLiteral("damaged.bin")));
        EXPECT_FALSE(w.errorString().isEmpty());
    }
    WaveFileLoader missing;
    EXPECT_FALSE(missing.open(QStringLiteral("no such file.bin")));
}

TEST(WaveFileLoader, BodiesCutOrWithCountsBeyondTheFileAreRefused)
{
    for (qint32 mode : {20, 17, 19}) {
        SCOPED_TRACE(mode);
        Spec spec;
        spec.modeCode = mode;
        spec.layoutVersion = mode == 20 ? 111 : 110;
        const QByteArray body = bodyBytes(spec);
        const int layout = settingsLayoutOfModeCode(mode);
        {
            QByteArray copy = body;
            cBinStream s(&copy, QIODevice::ReadOnly);
            WaveFileLoader w;
            ASSERT_TRUE(w.readPageSections(s, layout)) << w.errorString().toStdString();
        }
        // Cut anywhere before the report kind: refused, never read past. (The
        // tagged blocks after it end at the end tag or the stream's end.)
        const int tail = 4 + 4 + 4 + 4 + 96 + 4;
        for (int cut = 0; cut < body.size() - tail; ++cut) {
            QByteArray part = body.left(cut);
            cBinStream s(&part, QIODevice::ReadOnly);
            WaveFileLoader w;
            EXPECT_FALSE(w.readPageSections(s, layout)) << "cut at " << cut;
        }
    }

    // Counts larger than the file: each patched at its place in a layout 0 body.
    Spec spec;
    spec.modeCode = 20;
    spec.layoutVersion = 111;
    const QByteArray body = bodyBytes(spec);
    auto find = [&](const QByteArray &marker) { return body.indexOf(marker); };
    struct Patch {
        const char *name;
        int offset;
        QByteArray value;
    };
    const int dso = find(QByteArray::fromHex("3ff00000000000004000000000000000"));   // 1.0, 2.0
    const int meas = find(QByteArray::fromHex("00160419"));
    const int custom = find(QByteArray::fromHex("0000000200000064"));
    ASSERT_GT(dso, 0);
    ASSERT_GT(meas, 0);
    ASSERT_GT(custom, 0);
    const Patch patches[] = {
        {"oscilloscope channels", dso - 4, QByteArray::fromHex("7fffffff")},
        {"oscilloscope data size", dso + 40, QByteArray::fromHex("7fffffffffffffff")},
        {"negative data size", dso + 40, QByteArray::fromHex("ffffffffffffffff")},
        {"measurement rows", meas + 4, QByteArray::fromHex("000000c9")},
        {"measurement rows beyond the file", meas + 4, QByteArray::fromHex("000000c8")},
        {"report columns", custom, QByteArray::fromHex("7fffffff")},
        {"report record size", custom + 4, QByteArray::fromHex("7fffffff")},
    };
    for (const Patch &p : patches) {
        SCOPED_TRACE(p.name);
        QByteArray copy = body;
        copy.replace(p.offset, p.value.size(), p.value);
        cBinStream s(&copy, QIODevice::ReadOnly);
        WaveFileLoader w;
        EXPECT_FALSE(w.readPageSections(s, 10));
        EXPECT_FALSE(w.errorString().isEmpty());
    }
}

TEST(WaveFileLoader, AWaveformAreaTakesOverTheViewRowsDecodersAndCursors)
{
    DecoderCatalog catalog;
    Spec spec;
    spec.modeCode = 17;
    ASSERT_TRUE(writeFile(QStringLiteral("area.bin"), fileBytes(spec)));
    WaveFileLoader w;
    ASSERT_TRUE(w.open(QStringLiteral("area.bin"))) << w.errorString().toStdString();

    auto page = std::make_unique<QWidget>();
    page->setAccessibleName(QStringLiteral("VirtualSubWindow"));
    auto *area = new WaveformArea(1, 16, 1, page.get());
    ASSERT_TRUE(area->onAddSpecifiedLabel(5, QStringLiteral("OLD")));
    ASSERT_TRUE(area->onLoadForeignLAW(&w));
    ASSERT_EQ(area->labelCount(), 2);
    EXPECT_EQ(area->labelTable()[0].name(), QStringLiteral("CLK"));
    EXPECT_EQ(area->labelTable()[1].name(), QStringLiteral("U1"));
    EXPECT_EQ(area->decodeHandler(0), nullptr);
    EXPECT_NE(area->decodeHandler(1), nullptr);   // the row's decoder record was present
    EXPECT_EQ(area->cursorInfo()->ui64CursorPos[0], 4242u);
    EXPECT_FALSE(area->onLoadForeignLAW(nullptr));
}
