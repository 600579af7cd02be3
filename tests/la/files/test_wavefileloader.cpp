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
#include "support/ForeignCaptureFile.h"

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

using Spec = testenv::ForeignFileSpec;

QByteArray bodyBytes(const Spec &spec) { return testenv::foreignBodyBytes(spec); }
QByteArray fileBytes(const Spec &spec) { return testenv::foreignFileBytes(spec); }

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
