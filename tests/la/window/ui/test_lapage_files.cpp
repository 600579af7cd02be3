// The logic-analyzer page in capture files, in the whole program (offscreen,
// demonstration instrument): a capture saved through the main window's Save
// and opened again gives the same store, rows, cursors, notes and page state;
// a cursor-range save, a settings-only body, the swap image, a stopped save and
// damaged bodies.

#include "app/StartPage.h"
#include "app/WYNMainWindow.h"
#include "app/WynPageOps.h"
#include "core/device/DrvLib.h"
#include "core/device/cMemManager.h"
#include "core/storage/cBinStream.h"
#include "la/files/CaptureFile.h"
#include "la/files/LaPageBody.h"
#include "la/files/LaWaveformBlock.h"
#include "la/files/ui/SaveAsDlg.h"
#include "la/store/WfmList.h"
#include "la/waveform/ui/WaveformArea.h"
#include "la/config/ui/LaUserComment.h"
#include "la/window/ui/LaSubWindow.h"
#include "page/ribbon/LaToolBar.h"
#include "page/VirtualSubWindow.h"
#include "widgets/HintMsgWidget.h"
#include "widgets/kVMessageBox.h"
#include "sim/core/SimDriverControl.h"
#include "support/ForeignCaptureFile.h"
#include "support/LaPageFixture.h"
#include "support/TestEnv.h"
#include "support/TestPage.h"

#include <QApplication>
#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QTimer>
#include <QReadLocker>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

namespace {

// Rows as comparable text: kind, name, channels, decoder, radix, height, colour.
QStringList rowTexts(WaveformArea *a)
{
    QStringList out;
    for (int i = 0; i < a->labelCount(); ++i) {
        const CHINFO &r = a->label(i);
        QStringList ch;
        for (int k = 0; k < r.iChCount; ++k)
            ch << QString::number(r.piChList[k]);
        out << QStringLiteral("%1 %2 [%3] %4 %5 %6 %7")
                   .arg(r.iLabelType)
                   .arg(r.name(), ch.join(','), QString::fromLatin1(r.szDecodeName))
                   .arg(r.iValueType)
                   .arg(r.iHeight)
                   .arg(r.iColorIdx);
    }
    return out;
}

// A copy of a store (the page's own store is swapped out when another page opens).
void copyStore(WFM_LIST &from, WFM_LIST &to)
{
    QReadLocker lock(&from.rwLock);
    to.resetToRam();
    to.setWidthForStateBytes(from.u16SampleBytes);
    for (qint64 i = 0; i < from.count(); ++i)
        to.append(from.timeAt(i), from.pDataList->DataAt(quint64(i * from.u16SampleBytes)), from.u16SampleBytes);
}

void expectSameStore(WFM_LIST &a, WFM_LIST &b, qint64 firstOfA = 0, qint64 count = -1)
{
    QReadLocker la(&a.rwLock), lb(&b.rwLock);
    if (count < 0)
        count = a.count();
    ASSERT_GT(count, 0);
    ASSERT_EQ(b.count(), count);
    ASSERT_EQ(a.u16SampleBytes, b.u16SampleBytes);
    const int w = a.u16SampleBytes;
    for (qint64 i = 0; i < count; ++i) {
        ASSERT_EQ(a.timeAt(firstOfA + i), b.timeAt(i)) << i;
        ASSERT_EQ(std::memcmp(a.pDataList->DataAt(quint64((firstOfA + i) * w)), b.pDataList->DataAt(quint64(i * w)),
                              size_t(w)),
                  0)
            << i;
    }
}

// Fills a page's store with n samples (time 1000 + 40 i, a counter as value).
void fillStore(LaSubWindow *page, qint64 n)
{
    WFM_LIST *s = page->waveformArea()->store();
    QWriteLocker lock(&s->rwLock);
    s->clearEntries();
    for (qint64 i = 0; i < n; ++i) {
        const quint16 v = quint16(i * 3);
        s->append(quint64(1000 + 40 * i), reinterpret_cast<const quint8 *>(&v), 2);
    }
    lock.unlock();
    page->On_DataChange();
}

class LaPageFilesTest : public LaPageFixture {
protected:
    void SetUp() override
    {
        WynPageOps::setFileDialogHook([this](bool, const QString &, const QString &, const QString &) {
            return dialogAnswers.isEmpty() ? QString() : dialogAnswers.takeFirst();
        });
        LaPageFixture::SetUp();
        ops = WynPageOps::of(win.get());
    }
    void TearDown() override
    {
        LaPageFixture::TearDown();
        WynPageOps::setFileDialogHook({});
    }
    QMdiSubWindow *sub(int i) const { return win->pageArea()->subWindowList(QMdiArea::CreationOrder).value(i); }
    LaSubWindow *page(int i) const { return qobject_cast<LaSubWindow *>(virtualPageOf(sub(i))); }
    LaSubWindow *openLaPage()
    {
        auto *button = win->startPage()->findChild<QToolButton *>(QStringLiteral("bnAddLA"));
        if (!button)
            return nullptr;
        button->setVisible(true);
        const int before = ops->pageCount();
        button->click();
        waitUntil([&] { return ops->pageCount() > before && page(ops->pageCount() - 1); }, 10000);
        return page(ops->pageCount() - 1);
    }
    QString path(const QString &name) const { return folder.file(name); }

    WynPageOps *ops = nullptr;
    QStringList dialogAnswers;
};

} // namespace

TEST_F(LaPageFilesTest, ADemonstrationCaptureSavedAndOpenedAgainIsTheSame)
{
    LaSubWindow *p = openLaPage();
    ASSERT_NE(p, nullptr);
    p->captureEngine()->setMemorySize(16 << 20);
    p->ribbon()->button("bnLaStart")->click();
    ASSERT_TRUE(waitUntil([&] { return !p->isCapturing(); }, 60000));
    WaveformArea *a = p->waveformArea();
    ASSERT_GT(a->store()->count(), 10000);

    // Page state beside the samples: a bus row, cursors, a note, the report kind.
    CHINFO bus;
    std::memset(static_cast<void *>(&bus), 0, sizeof(bus));
    bus.setName(QStringLiteral("Counter"));
    bus.iLabelType = kLaRowBus;
    const qint32 channels[] = {8, 9, 10, 11};
    bus.setChannels(channels, 4);
    bus.iValueType = 1;
    bus.iHeight = 40;
    ASSERT_TRUE(a->onAddLabel(&bus));
    bus.clear();
    a->cursorInfo()->fCursorOn[6] = 1;
    a->cursorInfo()->ui64CursorPos[6] = 777777;
    const QRect wave = a->waveRect();
    ASSERT_EQ(p->addNote(0, QRect(wave.left() + 100, wave.top() + 20, 80, 30)), 0);
    // Through the note's window (its text check copies the window's text into the note).
    auto *text = p->noteWindow(0)->findChild<QPlainTextEdit *>(QStringLiteral("edDescription"));
    ASSERT_NE(text, nullptr);
    text->setPlainText(QStringLiteral("watch the bus"));
    LaNoteList::setDescription(p->note(0), QStringLiteral("watch the bus"));
    p->setReportKind(2);
    LaCapture *engine = p->captureEngine();
    engine->setStopWithTime(true, 1234);
    engine->setClockMode(1);
    engine->trigRecord().i32TrigType = 3;
    const qint64 memory = engine->memorySize();
    const qint64 capturedRate = engine->sampleRate(true);
    const QStringList rows = rowTexts(a);
    CURSOR_INFO cursors = *a->cursorInfo();
    const int timeDiv = a->view().timeDivIndex();
    WFM_LIST captured;
    copyStore(*a->store(), captured);

    const QString file = path(QStringLiteral("demo.PLW"));
    dialogAnswers << file;
    ASSERT_TRUE(ops->onSave_triggered(sub(0)));
    EXPECT_EQ(probeCaptureFileKind(file), 1);
    EXPECT_TRUE(p->settingsSnapshotTaken());

    ops->onOpenFile(file);
    ASSERT_EQ(ops->pageCount(), 2);
    LaSubWindow *q = page(1);
    ASSERT_NE(q, nullptr);
    EXPECT_TRUE(q->fileError().isEmpty()) << q->fileError().toStdString();
    WaveformArea *b = q->waveformArea();
    expectSameStore(captured, *b->store());
    EXPECT_EQ(rowTexts(b), rows);
    EXPECT_EQ(std::memcmp(&cursors, b->cursorInfo(), sizeof(CURSOR_INFO)), 0);
    ASSERT_EQ(q->noteCount(), 1);
    EXPECT_EQ(q->note(0).description(), QStringLiteral("watch the bus"));
    EXPECT_NE(q->noteWindow(0), nullptr);
    EXPECT_EQ(q->reportKind(), 2);
    // The capture settings came along.
    LaCapture *loaded = q->captureEngine();
    EXPECT_TRUE(loaded->stopWithTime());
    EXPECT_EQ(loaded->stopTimeMs(), 1234u);
    EXPECT_EQ(loaded->clockMode(), 1);
    EXPECT_EQ(loaded->memorySize(), memory);
    EXPECT_EQ(loaded->sampleRate(true), capturedRate);
    EXPECT_EQ(loaded->trigRecord().i32TrigType, 3);
    // Its ribbon names the trigger the file brought.
    EXPECT_EQ(q->ribbon()->button("bnTrigger")->text().toStdString(), "Trigger\nMulti Level");
    EXPECT_TRUE(q->hasStoredWindowState());
    EXPECT_EQ(b->view().timeDivIndex(), timeDiv);
    // The rows have their widgets again.
    EXPECT_EQ(b->deferredRowCount(), 0);
    for (int i = 0; i < b->labelCount(); ++i)
        EXPECT_NE(b->labelWidget(i), nullptr) << i;

    // Back to the first page: its samples come back from its swap image.
    ops->activatePage(sub(0));
    waitUntil([&] { return p->isPageActive() && !q->isPageActive(); }, 10000);
    EXPECT_TRUE(p->isPageActive());
    EXPECT_FALSE(q->isPageActive());
    EXPECT_TRUE(p->fileError().isEmpty()) << p->fileError().toStdString();
    expectSameStore(captured, *a->store());
}

TEST_F(LaPageFilesTest, TheRibbonsSaveAsksForANameWhenNoPageIsActive)
{
    // A window that never took the focus (or lost its active page) still has
    // the page whose ribbon was pressed.
    LaSubWindow *p = openLaPage();
    ASSERT_NE(p, nullptr);
    fillStore(p, 500);
    QApplication::setActiveWindow(win.get());
    QTest::qWait(20);
    win->pageArea()->setActiveSubWindow(nullptr);
    ASSERT_EQ(win->pageArea()->currentSubWindow(), nullptr);
    const QString file = path(QStringLiteral("ribbon.PLW"));
    dialogAnswers << file;
    p->ribbon()->button("bnSaveFile")->click();
    EXPECT_TRUE(dialogAnswers.isEmpty());
    EXPECT_EQ(probeCaptureFileKind(file), 1);
    EXPECT_FALSE(p->isModified());
}

TEST_F(LaPageFilesTest, AForeignFileOpensOnlyWhereForeignFilesAreTaken)
{
    testenv::ForeignFileSpec spec;
    spec.modeCode = 17;   // another family member: settings layout 1
    const QByteArray bytes = testenv::foreignFileBytes(spec);
    const QString file = path(QStringLiteral("other.PLW"));
    ASSERT_TRUE(testenv::writeFile(file, bytes));
    const int pages = ops->pageCount();

    // The file-open command takes native files only.
    KvBoxResponder::enable();
    ops->onOpenFile(file);
    EXPECT_EQ(ops->pageCount(), pages);
    ASSERT_EQ(KvBoxResponder::asked().size(), 1);
    // The message, and why: the file comes from another analyzer.
    EXPECT_EQ(KvBoxResponder::asked().at(0).text,
              QStringLiteral("The file is not validated.\nThe file was written by another analyzer."));
    KvBoxResponder::disable();

    // A caller that takes them: the page is marked, and its body comes from the
    // foreign reader (view, rows with their decoders, cursors, device texts).
    QMdiSubWindow *kept = ops->openStartupPage(file, pages, true);
    auto *q = qobject_cast<LaSubWindow *>(virtualPageOf(kept));
    ASSERT_NE(q, nullptr);
    waitUntil([&] { return q->reportKind() == 3; }, 10000);   // the reports follow queued
    EXPECT_TRUE(q->fileError().isEmpty()) << q->fileError().toStdString();
    EXPECT_TRUE(q->isForeignFile());
    WaveformArea *b = q->waveformArea();
    ASSERT_EQ(b->labelCount(), 2);
    EXPECT_EQ(b->labelTable()[0].name(), QStringLiteral("CLK"));
    EXPECT_EQ(b->labelTable()[1].name(), QStringLiteral("U1"));
    EXPECT_NE(b->decodeHandler(1), nullptr);
    EXPECT_EQ(b->cursorInfo()->ui64CursorPos[0], 4242u);
    EXPECT_EQ(b->store()->count(), 0);   // the other member's samples are read past
    EXPECT_EQ(q->reportKind(), 3);
    EXPECT_EQ(q->deviceCount(), 2);
    EXPECT_EQ(q->savedDeviceText(0), QStringLiteral("SN-1"));
    EXPECT_EQ(q->savedDeviceText(1), QStringLiteral("SN-2"));
    EXPECT_EQ(q->pageModelCode(), 77);

    // Saving the changed page never writes over the other member's file (its
    // samples were not read): Save asks for a name, and the page's file is ours then.
    q->On_DataChange();
    const QString ours = path(QStringLiteral("ours.PLW"));
    dialogAnswers << ours;
    q->ribbon()->button("bnSaveFile")->click();
    EXPECT_TRUE(dialogAnswers.isEmpty());
    EXPECT_EQ(testenv::readFile(file), bytes);
    EXPECT_EQ(probeCaptureFileKind(ours), 1);
    EXPECT_FALSE(q->isForeignFile());
    EXPECT_EQ(q->fileName(), ours);

    // Bytes after the body: the header check lets the file through, the foreign
    // reader refuses it, and no page is kept.
    const QString longer = path(QStringLiteral("longer.PLW"));
    ASSERT_TRUE(testenv::writeFile(longer, bytes + QByteArray(16, '\0')));
    const int now = ops->pageCount();
    EXPECT_EQ(ops->openStartupPage(longer, now, true), nullptr);
    EXPECT_EQ(ops->pageCount(), now);
}

TEST_F(LaPageFilesTest, RangeSettingsOnlyAndSwapImage)
{
    LaSubWindow *p = openLaPage();
    ASSERT_NE(p, nullptr);
    fillStore(p, 5000);
    WaveformArea *a = p->waveformArea();
    // Cursor C before cursor A: the range runs from C to A.
    a->cursorInfo()->ui64CursorPos[0] = 1000 + 40 * 300 + 7;   // A, inside sample 300
    a->cursorInfo()->ui64CursorPos[2] = 1000 + 40 * 100 + 13;  // C, inside sample 100

    QByteArray bytes;
    {
        cBinStream s(&bytes, QIODevice::WriteOnly);
        s.setBlockMode(true);
        ASSERT_TRUE(p->SaveData(s, false, 0, 3, 1, nullptr));
        s.finish();
    }
    LaSubWindow *q = openLaPage();
    ASSERT_NE(q, nullptr);
    {
        cBinStream s(&bytes, QIODevice::ReadOnly);
        s.setBlockMode(true);
        ASSERT_TRUE(q->Load(s, false)) << q->fileError().toStdString();
    }
    WFM_LIST *back = q->waveformArea()->store();
    // Samples 100 (in effect at C) .. 301 (the first at or after A), starting and
    // ending exactly at the cursors.
    ASSERT_EQ(back->count(), 202);
    EXPECT_EQ(back->timeAt(0), quint64(1000 + 40 * 100 + 13));
    EXPECT_EQ(back->timeAt(1), quint64(1000 + 40 * 101));
    EXPECT_EQ(back->timeAt(201), quint64(1000 + 40 * 300 + 7));
    quint16 v = 0;
    back->readSample(1, &v);
    EXPECT_EQ(v, quint16(101 * 3));

    // Settings only: the loading page keeps its samples and takes the rows.
    const int rows = a->labelCount();
    ASSERT_GT(rows, 2);
    a->onDelLabel(0);
    QByteArray settings;
    {
        cBinStream s(&settings, QIODevice::WriteOnly);
        ASSERT_TRUE(p->SaveSettings(s));
        s.finish();
    }
    // No samples: the capture settings block (with its 53 saved trigger records
    // of 1264 bytes) is the largest part.
    EXPECT_LT(settings.size(), 120000);
    {
        cBinStream s(&settings, QIODevice::ReadOnly);
        ASSERT_TRUE(q->Load(s, false)) << q->fileError().toStdString();
    }
    EXPECT_EQ(q->waveformArea()->store()->count(), 202);
    EXPECT_EQ(q->waveformArea()->labelCount(), rows - 1);
    EXPECT_EQ(rowTexts(q->waveformArea()), rowTexts(a));

    // The first page went inactive when the second opened: its samples come
    // back from its swap image when it is active again.
    EXPECT_FALSE(p->isPageActive());
    ops->activatePage(sub(0));
    waitUntil([&] { return p->isPageActive(); }, 10000);
    ASSERT_TRUE(p->isPageActive());
    ASSERT_EQ(a->store()->count(), 5000);

    // The VCD export over the whole capture and its estimate for the save dialog.
    const QString vcd = path(QStringLiteral("p.vcd"));
    ASSERT_TRUE(p->saveVCDFile(vcd, 0, 0, 0));
    const double written = double(QFileInfo(vcd).size());
    ASSERT_GT(written, 5000.0);
    EXPECT_NEAR(double(p->estimateVCDFileSize(0, 0)) / written, 1.0, 0.1);

    // Swap image: out with release empties the store, in brings it back.
    QByteArray swap;
    {
        cBinStream s(&swap, QIODevice::WriteOnly);
        ASSERT_TRUE(p->SaveData(s, true, 1, -1, -1, nullptr));
        s.finish();
    }
    EXPECT_EQ(a->store()->count(), 0);
    EXPECT_GT(swap.size(), 5000 * 10);
    {
        cBinStream s(&swap, QIODevice::ReadOnly);
        ASSERT_TRUE(p->Load(s, true)) << p->fileError().toStdString();
    }
    ASSERT_EQ(a->store()->count(), 5000);
    EXPECT_EQ(a->store()->timeAt(4999), quint64(1000 + 40 * 4999));
}

TEST_F(LaPageFilesTest, AStoppedSaveEndsAfterTheWaveformBlockAndDamagedBodiesFail)
{
    LaSubWindow *p = openLaPage();
    ASSERT_NE(p, nullptr);
    fillStore(p, 300000);
    p->requestStop(false);
    QByteArray bytes;
    {
        cBinStream s(&bytes, QIODevice::WriteOnly);
        EXPECT_FALSE(p->SaveData(s, false, 0, -1, -1, nullptr));
        s.finish();
    }
    p->clearStopRequest();
    EXPECT_LT(bytes.size(), 300000 * 10);

    QByteArray good;
    {
        cBinStream s(&good, QIODevice::WriteOnly);
        ASSERT_TRUE(p->SaveData(s, false, 0, -1, -1, nullptr));
        s.finish();
    }
    LaSubWindow *q = openLaPage();
    ASSERT_NE(q, nullptr);
    struct Case {
        const char *what;
        QByteArray bytes;
    } cases[] = {
        {"stopped save", bytes},
        {"old date", [] {
             QByteArray b;
             cBinStream s(&b, QIODevice::WriteOnly);
             s << qint64(20150917) << qint64(0);
             s.finish();
             return b;
         }()},
        {"cut in the samples", good.left(good.size() / 2)},
        {"cut in the tail", good.left(good.size() - 30)},
        {"empty", QByteArray()},
    };
    for (Case &c : cases) {
        SCOPED_TRACE(c.what);
        cBinStream s(&c.bytes, QIODevice::ReadOnly);
        EXPECT_FALSE(q->Load(s, false));
        EXPECT_FALSE(q->fileError().isEmpty());
        q->clearStopRequest();
    }
    // The page still loads a good body afterwards.
    cBinStream s(&good, QIODevice::ReadOnly);
    ASSERT_TRUE(q->Load(s, false)) << q->fileError().toStdString();
    EXPECT_EQ(q->waveformArea()->store()->count(), 300000);
}

TEST_F(LaPageFilesTest, AConvertedProtocolCaptureOpensAsALogicAnalyzerPage)
{
    LaSubWindow *p = openLaPage();
    ASSERT_NE(p, nullptr);
    WaveformArea *a = p->waveformArea();
    {
        WFM_LIST *s = a->store();
        QWriteLocker lock(&s->rwLock);
        s->clearEntries();
        const quint16 values[] = {0x0000, 0x0800, 0x1801, 0x0000};
        for (int i = 0; i < 4; ++i)
            s->append(quint64(1000 * (i + 1)), reinterpret_cast<const quint8 *>(&values[i]), 2);
    }
    while (a->labelCount() > 0)
        a->onDelLabel(0);
    CHINFO row;
    std::memset(static_cast<void *>(&row), 0, sizeof(row));
    row.setName(QStringLiteral("SCL"));
    const qint32 scl[] = {11};
    row.setChannels(scl, 1);
    row.iHeight = 30;
    ASSERT_TRUE(a->onAddLabel(&row));
    row.clear();
    std::memset(static_cast<void *>(&row), 0, sizeof(row));
    row.setName(QStringLiteral("Bus"));
    row.iLabelType = kLaRowBus;
    const qint32 bus[] = {0, 11, 12};
    row.setChannels(bus, 3);
    row.iHeight = 30;
    ASSERT_TRUE(a->onAddLabel(&row));
    row.clear();

    LaConversionRecord rec;
    rec.area = a;
    rec.firmwareId = 'h';
    rec.mapping = true;
    rec.workMode = 0x110041A;
    rec.sampleRate = 100000000;
    rec.threshold = 1800;
    rec.cursorPanel = p->cursorMeasurement();
    QByteArray bytes;
    {
        cBinStream s(&bytes, QIODevice::WriteOnly);
        s.setBlockMode(true);
        ASSERT_TRUE(writeConvertedLaCapture(s, &rec));
        s.finish();
    }
    EXPECT_FALSE(writeConvertedLaCapture(*std::make_unique<cBinStream>(&bytes, QIODevice::ReadOnly), nullptr));

    LaSubWindow *q = openLaPage();
    ASSERT_NE(q, nullptr);
    q->setReportKind(3);
    cBinStream s(&bytes, QIODevice::ReadOnly);
    s.setBlockMode(true);
    ASSERT_TRUE(q->Load(s, false)) << q->fileError().toStdString();
    WaveformArea *b = q->waveformArea();
    ASSERT_EQ(b->labelCount(), 2);
    EXPECT_EQ(b->label(0).piChList[0], 15);
    ASSERT_EQ(b->label(1).iChCount, 3);
    EXPECT_EQ(b->label(1).piChList[0], 0);
    EXPECT_EQ(b->label(1).piChList[1], 15);
    EXPECT_EQ(b->label(1).piChList[2], 16);
    ASSERT_EQ(b->store()->count(), 4);
    quint16 v = 0;
    b->store()->readSample(1, &v);
    EXPECT_EQ(v, 0x8000);
    b->store()->readSample(2, &v);
    EXPECT_EQ(v, 0x8001);   // bit 0 stays, bit 11 moves to 15, bit 12 to 16 (beyond the 16-bit sample)
    EXPECT_EQ(q->captureEngine()->workMode(), 0x110041Au);
    EXPECT_FALSE(q->hasStoredWindowState());   // nothing follows the cursor settings
}

TEST_F(LaPageFilesTest, AProtocolRowExportsTheChannelsItsDecoderReads)
{
    LaSubWindow *p = openLaPage();
    ASSERT_NE(p, nullptr);
    WaveformArea *a = p->waveformArea();
    // A block with one protocol row over channel 3 whose decoder reads channels 5 and 7.
    CHINFO row;
    std::memset(static_cast<void *>(&row), 0, sizeof(row));
    row.setName(QStringLiteral("I2C"));
    row.iLabelType = kLaRowProtocol;
    const qint32 own[] = {3};
    row.setChannels(own, 1);
    row.iHeight = 30;
    std::strcpy(row.szDecodeName, "I2C");
    CURSOR_INFO cursors{};
    la::files::WaveformBlockSource src;
    src.rows = &row;
    src.rowCount = 1;
    src.cursors = &cursors;
    src.settingsOnly = true;
    src.hasDecoder = [](int) { return true; };
    src.writeDecoder = [](int, cBinStream &s) {
        s << qint16(0) << qint64(100000000);
        for (int i = 0; i < 32; ++i)
            s << qint32(0);
        for (int i = 0; i < 256; ++i)
            s << qint32(i == 0 ? 5 : i == 1 ? 7 : -1);
        s << qint64(2) << qint32(0);
    };
    QByteArray bytes;
    {
        cBinStream s(&bytes, QIODevice::WriteOnly);
        ASSERT_EQ(la::files::writeWaveformBlock(s, src, la::files::SampleIo()), la::files::BlockStatus::Ok);
        s.finish();
    }
    row.clear();
    QAtomicInt stop(0);
    cBinStream in(&bytes, QIODevice::ReadOnly);
    ASSERT_TRUE(a->onLoadLAW(&in, nullptr, &stop)) << a->fileError().toStdString();
    a->reloadUserComments(false);
    ASSERT_EQ(a->labelCount(), 1);
    ASSERT_NE(a->decodeHandler(0), nullptr);
    const std::vector<la::files::ExportRow> rows = a->exportRows();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].channels, (std::vector<int>{5, 7}));
}

TEST_F(LaPageFilesTest, TextExportsThroughTheSaveAsDialog)
{
    LaSubWindow *p = openLaPage();
    ASSERT_NE(p, nullptr);
    fillStore(p, 400);
    WaveformArea *a = p->waveformArea();
    ASSERT_GT(a->labelCount(), 0);

    // Save As of the transition text through the dialog (OK pressed), from range item
    // data `from` to `to` (0: the buffer's ends).
    auto saveTransition = [&](const QString &name, int from, int to) {
        SaveAsSettingDlg::setScriptedFill([&](SaveAsSettingDlg *dlg) {
            dlg->findChild<QComboBox *>(QStringLiteral("cbFileType"))->setCurrentIndex(SaveAsSettingDlg::TransText);
            auto *start = dlg->findChild<QComboBox *>(QStringLiteral("cbRangeStart"));
            auto *end = dlg->findChild<QComboBox *>(QStringLiteral("cbRangeEnd"));
            start->setCurrentIndex(start->findData(from));
            end->setCurrentIndex(end->findData(to));
            dlg->findChild<QComboBox *>(QStringLiteral("cbFileDir"))->setEditText(folder.file(name));
        });
        KvBoxResponder::enable({QDialog::Accepted});
        ops->onSaveAs_triggered();
        KvBoxResponder::disable();
        SaveAsSettingDlg::setScriptedFill({});
        return ops->saveResult();
    };

    // The whole capture (header and time column ticked by default).
    EXPECT_TRUE(saveTransition(QStringLiteral("changes"), 0, 0));
    const QList<QByteArray> lines = testenv::readFile(path(QStringLiteral("changes.txt"))).split('\n');
    ASSERT_GT(lines.size(), 3);
    EXPECT_TRUE(lines[0].startsWith("Timestamp,")) << lines[0].constData();
    const int fields = lines[0].count(',');
    // Every line: a time and one field per row; the first at the first stored sample.
    EXPECT_TRUE(lines[1].startsWith("1000,")) << lines[1].constData();
    for (int i = 1; i < lines.size(); ++i) {
        if (!lines[i].isEmpty()) {
            EXPECT_TRUE(lines[i].endsWith('\r'));
            EXPECT_EQ(lines[i].count(','), fields) << lines[i].constData();
        }
    }

    // A range from cursor C to cursor A chosen in the dialog (items hold the
    // letter codes): the sample in effect at C to the first at or after A.
    a->cursorInfo()->ui64CursorPos[0] = 1000 + 40 * 300 + 7;
    a->cursorInfo()->ui64CursorPos[2] = 1000 + 40 * 100 + 13;
    EXPECT_TRUE(saveTransition(QStringLiteral("range"), 'C', 'A'));
    QList<QByteArray> range = testenv::readFile(path(QStringLiteral("range.txt"))).trimmed().split('\n');
    ASSERT_GT(range.size(), 2);
    EXPECT_TRUE(range[1].startsWith(QByteArray::number(1000 + 40 * 100) + ",")) << range[1].constData();
    EXPECT_TRUE(range.last().startsWith(QByteArray::number(1000 + 40 * 301) + ",")) << range.last().constData();

    // The per-sample text through the same save, and the estimates the dialog asks.
    SAVE_AS_OPTION text;
    text.strFileName = path(QStringLiteral("samples.txt"));
    text.iType = SaveAsSettingDlg::SampleText;
    text.iOption = 2;
    ops->saveAsPage(p, sub(0), text);
    ASSERT_TRUE(ops->saveResult());
    const QByteArray samples = testenv::readFile(text.strFileName);
    EXPECT_TRUE(samples.startsWith("1000,")) << samples.left(40).constData();
    EXPECT_GT(p->estimateSampleFileSize(0, 0), 0u);
    EXPECT_EQ(p->estimateTransFileSize(0, 0) % 400, 0u);   // 400 stored samples times the line width
}

namespace {
quint64 g_availableForTest = 0;
bool availableForTest(quint64 *bytes)
{
    *bytes = g_availableForTest;
    return true;
}
quint64 workingSetForTest() { return 1 << 20; }
const cMemManager::Probe kLimitedMemory{availableForTest, workingSetForTest};
} // namespace

TEST_F(LaPageFilesTest, ACaptureLargerThanTheMemoryLoadsWhatFitsAndSaysSo)
{
    LaSubWindow *p = openLaPage();
    ASSERT_NE(p, nullptr);
    constexpr qint64 kSamples = 300000;
    fillStore(p, kSamples);
    WFM_LIST captured;
    copyStore(*p->waveformArea()->store(), captured);
    const QString file = path(QStringLiteral("big.PLW"));
    dialogAnswers << file;
    ASSERT_TRUE(ops->onSave_triggered(sub(0)));

    // The memory budget (80 % of the 1,250 KiB available) holds 102,400 samples
    // of 10 bytes. The real box is shown (the surroundings' scripted answers are off).
    cMemManager::setProbe(&kLimitedMemory);
    g_availableForTest = 1250 << 10;
    KvBoxResponder::disable();
    bool pressed = false;
    QString text;
    QTimer presser;
    QObject::connect(&presser, &QTimer::timeout, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box || box->windowTitle() != QLatin1String("Pellucast"))
            return;
        text = box->text();
        ASSERT_EQ(box->buttons().size(), 1);
        QTest::mouseClick(box->buttons().first(), Qt::LeftButton);
        pressed = true;
    });
    presser.start(20);
    ops->onOpenFile(file);
    ASSERT_EQ(ops->pageCount(), 2);
    EXPECT_TRUE(waitUntil([&] { return pressed; }, 10000));
    presser.stop();
    KvBoxResponder::enable();
    EXPECT_EQ(text, QStringLiteral("Cannot reload full waveform size due to system limitation!!"));
    LaSubWindow *q = page(1);
    ASSERT_NE(q, nullptr);
    EXPECT_TRUE(q->fileError().isEmpty()) << q->fileError().toStdString();
    expectSameStore(captured, *q->waveformArea()->store(), 0, 102400);
    EXPECT_EQ(q->waveformArea()->labelCount(), p->waveformArea()->labelCount());

    // That page holds only the head of big.PLW: a Save (the ribbon's, or the
    // close's Yes) never writes it over the file. It asks for another name,
    // refuses big.PLW itself with a box, and Save As refuses it too.
    ASSERT_TRUE(q->holdsPartOfFile());
    const QByteArray whole = testenv::readFile(file);
    q->On_DataChange();
    ASSERT_TRUE(q->isModified());
    KvBoxResponder::enable();
    dialogAnswers << file;
    q->ribbon()->button("bnSaveFile")->click();
    EXPECT_TRUE(dialogAnswers.isEmpty());
    ASSERT_EQ(KvBoxResponder::asked().size(), 1);
    EXPECT_TRUE(KvBoxResponder::asked().first().text.contains(QStringLiteral("only the part of the capture")))
        << KvBoxResponder::asked().first().text.toStdString();
    SaveAsSettingDlg::setScriptedFill([&](SaveAsSettingDlg *dlg) {
        dlg->findChild<QComboBox *>(QStringLiteral("cbFileType"))->setCurrentIndex(SaveAsSettingDlg::CaptureFile);
        dlg->findChild<QComboBox *>(QStringLiteral("cbFileDir"))->setEditText(file);
    });
    KvBoxResponder::enable({QDialog::Accepted});
    ops->onSaveAs_triggered();
    SaveAsSettingDlg::setScriptedFill({});
    EXPECT_FALSE(ops->saveResult());
    ASSERT_FALSE(KvBoxResponder::asked().isEmpty());
    EXPECT_TRUE(KvBoxResponder::asked().last().text.contains(QStringLiteral("only the part of the capture")));
    // The jobs themselves (as a remote save or an automatic save runs them).
    EXPECT_FALSE(ops->runPageFileJob(q, file, sub(1), QString()));
    SAVE_AS_OPTION over;
    over.strFileName = file;
    over.iType = SaveAsSettingDlg::CaptureFile;
    ops->saveAsPage(q, sub(1), over);
    EXPECT_FALSE(ops->saveResult());
    EXPECT_EQ(testenv::readFile(file), whole);
    EXPECT_TRUE(q->isModified());
    // Under another name it saves, and the page is that file's from then on.
    const QString part = path(QStringLiteral("big_part.PLW"));
    KvBoxResponder::enable();
    dialogAnswers << part;
    q->ribbon()->button("bnSaveFile")->click();
    EXPECT_TRUE(KvBoxResponder::asked().isEmpty());
    EXPECT_EQ(q->fileName(), part);
    EXPECT_FALSE(q->holdsPartOfFile());
    EXPECT_FALSE(q->isModified());
    EXPECT_EQ(probeCaptureFileKind(part), 1);
    EXPECT_EQ(testenv::readFile(file), whole);

    // No room at all: the rows and settings load, the store stays empty.
    g_availableForTest = 0;
    KvBoxResponder::enable();
    ops->onOpenFile(file);
    ASSERT_EQ(ops->pageCount(), 3);
    ASSERT_TRUE(waitUntil([&] { return !KvBoxResponder::asked().isEmpty(); }, 10000));
    const QList<KvBoxResponder::Asked> asked = KvBoxResponder::asked();
    EXPECT_EQ(asked.first().title, QStringLiteral("Pellucast"));
    EXPECT_EQ(asked.first().text, QStringLiteral("Unable to allocate minimum required size for display this waveform file!!"));
    EXPECT_EQ(asked.first().buttons, QStringList{QStringLiteral("Yes")});
    EXPECT_EQ(page(2)->waveformArea()->store()->count(), 0);
    EXPECT_EQ(page(2)->waveformArea()->labelCount(), p->waveformArea()->labelCount());

    // Room for all: everything loads and nothing is said.
    g_availableForTest = quint64(kSamples * 10) * 2;
    KvBoxResponder::enable();
    ops->onOpenFile(file);
    ASSERT_EQ(ops->pageCount(), 4);
    QTest::qWait(100);
    EXPECT_TRUE(KvBoxResponder::asked().isEmpty());
    expectSameStore(captured, *page(3)->waveformArea()->store());

    // A page that holds part of its file and was not changed saves under the
    // new name it asks for (it had asked, then written nothing and said nothing).
    g_availableForTest = 1250 << 10;
    KvBoxResponder::disable();
    pressed = false;
    presser.start(20);
    ops->onOpenFile(file);
    ASSERT_EQ(ops->pageCount(), 5);
    EXPECT_TRUE(waitUntil([&] { return pressed; }, 10000));
    presser.stop();
    KvBoxResponder::enable();
    LaSubWindow *r = page(4);
    ASSERT_NE(r, nullptr);
    ASSERT_TRUE(r->holdsPartOfFile());
    ASSERT_FALSE(r->isModified());
    const QString unchanged = path(QStringLiteral("big_unchanged.PLW"));
    dialogAnswers << unchanged;
    r->ribbon()->button("bnSaveFile")->click();
    EXPECT_TRUE(dialogAnswers.isEmpty());
    EXPECT_EQ(probeCaptureFileKind(unchanged), 1);
    EXPECT_EQ(r->fileName(), unchanged);
    EXPECT_FALSE(r->holdsPartOfFile());
    EXPECT_EQ(testenv::readFile(file), whole);
    cMemManager::setProbe(nullptr);
}

// An export of Save As shows how far it is in the busy dialog's bar while it
// writes, and says when it is done (the page itself does not change).
TEST_F(LaPageFilesTest, AnExportShowsItsProgressAndSaysWhenItIsDone)
{
    LaSubWindow *p = openLaPage();
    ASSERT_NE(p, nullptr);
    fillStore(p, 1500000);
    const QString file = folder.file(QStringLiteral("big"));
    SaveAsSettingDlg::setScriptedFill([&](SaveAsSettingDlg *dlg) {
        dlg->findChild<QComboBox *>(QStringLiteral("cbFileType"))->setCurrentIndex(SaveAsSettingDlg::TransText);
        dlg->findChild<QComboBox *>(QStringLiteral("cbFileDir"))->setEditText(file);
    });
    // The busy dialog's bar, read while it runs.
    QList<int> seen;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *bar = w->findChild<QProgressBar *>(QStringLiteral("m_progressBar")))
                if (w->isVisible())
                    seen << bar->value();
    });
    watch.start(20);
    KvBoxResponder::enable({QDialog::Accepted});
    ops->onSaveAs_triggered();
    KvBoxResponder::disable();
    watch.stop();
    SaveAsSettingDlg::setScriptedFill({});
    ASSERT_TRUE(ops->saveResult());
    ASSERT_GT(QFileInfo(file + QStringLiteral(".txt")).size(), 10000000);
    bool between = false;
    for (int v : seen)
        between = between || (v > 0 && v < 10000);
    EXPECT_TRUE(between) << "the bar never moved while the export wrote";
    QStringList notices;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *hint = qobject_cast<HintMsgWidget *>(w))
            if (hint->isVisible())
                notices << hint->messageLabel()->text();
    EXPECT_TRUE(notices.join('|').contains(QStringLiteral("Export finished"))) << notices.join('|').toStdString();
}

TEST_F(LaPageFilesTest, ASaveKeepsTheWindowInThePagesColours)
{
    // The window wears the colours of the page it shows (blue for a logic
    // analyzer); a save, with or without an active page in the area, keeps them.
    LaSubWindow *p = openLaPage();
    ASSERT_NE(p, nullptr);
    fillStore(p, 500);
    QApplication::setActiveWindow(win.get());
    QTest::qWait(20);
    // The two sheets the window switches between ride on hidden labels.
    const QString blue = win->findChild<QLabel *>(QStringLiteral("lbLAModeStyleCarrier"))->styleSheet();
    const QString teal = win->findChild<QLabel *>(QStringLiteral("lbPAModeStyleCarrier"))->styleSheet();
    ASSERT_NE(blue, teal);
    ASSERT_TRUE(win->styleSheet() == blue);
    QStringList worn;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (worn.isEmpty() || worn.last() != win->styleSheet())
            worn << win->styleSheet();
    });
    watch.start(5);

    dialogAnswers << path(QStringLiteral("first.PLW"));
    p->ribbon()->button("bnSaveFile")->click();
    ASSERT_EQ(probeCaptureFileKind(path(QStringLiteral("first.PLW"))), 1);
    QTest::qWait(50);
    EXPECT_TRUE(win->styleSheet() == blue) << "after a save with the page active";

    // Back from a dialog, the window is active before the area has its page
    // active again (the window manager's order); the toolbar check that the
    // save ends with then finds no current page in the area: the window still
    // shows the page, and keeps its colours.
    QApplication::setActiveWindow(win.get());
    QTest::qWait(20);
    win->pageArea()->setActiveSubWindow(nullptr);
    ASSERT_EQ(win->pageArea()->currentSubWindow(), nullptr);
    win->on_CheckToolbarEnable();
    EXPECT_TRUE(win->styleSheet() == blue) << "the toolbar check without an active page in the area";
    // A Save through the ribbon in that state.
    fillStore(p, 600);
    win->pageArea()->setActiveSubWindow(nullptr);
    p->ribbon()->button("bnSaveFile")->click();
    QTest::qWait(50);
    EXPECT_FALSE(p->isModified());
    EXPECT_TRUE(win->styleSheet() == blue) << "after a save";
    watch.stop();
    EXPECT_FALSE(worn.contains(teal)) << "the window turned teal on the way";
}
