// The logic-analyzer page in the whole program (offscreen, demonstration
// instrument): opened through the start page's buttons, a memory capture and a
// live capture run from the ribbon, the status phases, the store and the rows
// the waveform area paints; the ribbon's tab set per page kind and its enabling
// while a capture runs and after it.

#include "app/WYNMainWindow.h"
#include "app/WynRibbonLinks.h"
#include "app/WynPageOps.h"
#include "app/StartPage.h"
#include "core/device/DrvLib.h"
#include "la/files/CaptureFile.h"
#include "la/report/ui/LaReportPane.h"
#include "la/store/WfmList.h"
#include "la/waveform/ui/WaveformArea.h"
#include "la/window/ui/LaSubWindow.h"
#include "page/ribbon/LaCursorMeas.h"
#include "page/ribbon/LaToolBar.h"
#include "page/ribbon/LaThreshold.h"
#include "la/window/ui/QuickSetConfirmDialog.h"
#include "widgets/ProtocolPicker.h"
#include "widgets/kVMessageBox.h"
#include "core/base/Helpers.h"
#include "core/settings/EnvSetting.h"
#include "core/settings/LabelFonts.h"
#include "core/storage/cBinStream.h"
#include "core/storage/kVList.h"
#include "page/VirtualSubWindow.h"
#include "pa/window/ui/PADeviceDlg.h"
#include "remote/RemotePageHooks.h"
#include "la/config/SWGlitchFilter.h"
#include "sim/core/SimDriverControl.h"
#include "sim/core/TrafficScenario.h"
#include "support/LaPageFixture.h"
#include "support/ModalAnswer.h"
#include "support/ReportExportAnswer.h"
#include "support/TestEnv.h"
#include "support/TestPage.h"

#include <QApplication>
#include <QDir>
#include <QHeaderView>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QProgressBar>
#include <QReadLocker>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <QMenu>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QPushButton>
#include <QSplitter>
#include <QTableView>
#include <QTableWidget>
#include <QSignalSpy>
#include <QTimer>

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer's count of the bytes its allocator hands out now.
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#else
#include <malloc.h>
#endif
#include <QAction>
#include <QDialog>
#include <QWidgetAction>

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

// The UART text of channel TX in the store (8N1 at the scenario's rate).
std::string uartText(const WFM_LIST &w, quint64 *endOut)
{
    const int tx = sim::channels::UartTx;
    std::vector<quint64> t(size_t(w.count()));
    std::vector<quint16> s(size_t(w.count()));
    for (qint64 i = 0; i < w.count(); ++i) {
        t[size_t(i)] = w.timeAt(i);
        w.readSample(i, &s[size_t(i)]);
    }
    const auto at = [&](quint64 time) {
        auto it = std::upper_bound(t.begin(), t.end(), time);
        return it == t.begin() ? s.front() : s[size_t(it - t.begin() - 1)];
    };
    const auto bit = [](quint16 v, int ch) { return (v >> ch) & 1; };
    const double bitPs = 1e12 / sim::kUartBaud;
    std::string out;
    quint64 busyUntil = 0;
    const quint64 end = t.back();
    for (size_t i = 1; i < s.size(); ++i) {
        if (t[i] < busyUntil || !bit(s[i - 1], tx) || bit(s[i], tx))
            continue;
        const quint64 start = t[i];
        if (start + quint64(10 * bitPs) >= end)
            break;
        int v = 0;
        for (int b = 0; b < 8; ++b)
            v |= int(bit(at(start + quint64((1.5 + b) * bitPs)), tx)) << b;
        out.push_back(char(v));
        busyUntil = start + quint64(9.5 * bitPs);
    }
    *endOut = end;
    return out;
}

// Rows of the area whose waveform part shows more than the background.
// The rows the waveform's height shows whole (at most `most`, at least one): on
// a screen of 600 pixels the page at its smallest gives the report pane its
// table and the waveform room for a few rows.
int shownRows(WaveformArea *area, int most)
{
    int rows = 0;
    for (int i = 0; i < area->labelCount(); ++i) {
        const int y0 = area->rowTop(i), h = area->label(i).iHeight;
        rows += y0 >= area->waveRect().top() && y0 + h <= area->waveRect().bottom();
    }
    return qBound(1, rows, most);
}

int paintedRows(WaveformArea *area)
{
    const QImage img = area->renderToImage();
    int rows = 0;
    for (int i = 0; i < area->labelCount(); ++i) {
        const int y0 = area->rowTop(i), h = area->label(i).iHeight;
        if (y0 < area->waveRect().top() || y0 + h > qMin(img.height(), area->waveRect().bottom()))
            continue;
        const QColor bg = img.pixelColor(area->waveRect().right() - 2, y0 + 1);
        bool different = false;
        for (int y = y0 + 1; y < y0 + h - 1 && !different; ++y)
            for (int x = area->waveRect().left() + 2; x < area->waveRect().right() - 2 && !different; x += 3)
                different = img.pixelColor(x, y) != bg;
        rows += different;
    }
    return rows;
}

class LaPageTest : public LaPageFixture {};

} // namespace

TEST_F(LaPageTest, AMemoryCaptureFromTheStartPageFillsTheStoreAndTheRows)
{
    LaSubWindow *page = openThrough("bnAddLA");
    ASSERT_NE(page, nullptr);
    EXPECT_FALSE(page->isLivePage());
    EXPECT_NE(page->deviceSlot(0), 32u);
    EXPECT_EQ(page->pageTitle(), QStringLiteral("Logic Analyzer-untitled1.PLW "));
    EXPECT_EQ(page->ribbon()->tabTitles(),
              QStringList({QStringLiteral("File"), QStringLiteral("Capture"), QStringLiteral("Adv. Capture"), QStringLiteral("Cursor")}));
    // The first four channels of the instrument; a second set-up adds none.
    EXPECT_EQ(page->waveformArea()->labelCount(), 4);
    page->InitPage();
    EXPECT_EQ(page->waveformArea()->labelCount(), 4);
    // The counter's lowest bit is measured below: the user gives it a row, so it is captured.
    page->waveformArea()->onAddSpecifiedLabel(sim::channels::CounterFirst, QStringLiteral("CNT0"));
    page->waveformArea()->emitLabelUpdate();
    // The demonstration instrument is connected: its badge says so and names it.
    EXPECT_EQ(page->badgeStatusText(), QStringLiteral("Connected"));
    EXPECT_TRUE(page->badgeSerialText().startsWith(QStringLiteral("Demo mode-"))) << page->badgeSerialText().toStdString();
    page->captureEngine()->setMemorySize(16 << 20);

    // Run, as the user presses it.
    page->ribbon()->button("bnLaStart")->click();
    EXPECT_TRUE(page->isCapturing());
    EXPECT_TRUE(page->ribbon()->isRunning());
    ASSERT_TRUE(waitUntil([&] { return !page->isCapturing(); }, 60000)) << page->statusHistory().join('|').toStdString();
    EXPECT_FALSE(page->ribbon()->isRunning());

    const QStringList history = page->statusHistory();
    ASSERT_FALSE(history.isEmpty());
    EXPECT_TRUE(history.contains(QStringLiteral("Capture Finished!!"))) << history.join('|').toStdString();
    // The running phases (if the engine polled before the data was complete), then the transfer's end
    // and the decoders' start by themselves (no protocol row: finished at once).
    ASSERT_GE(history.size(), 3);
    EXPECT_EQ(history.mid(history.size() - 3),
              QStringList({QStringLiteral("Data Processing.."), QStringLiteral("Capture Finished!!"),
                           QStringLiteral("Analysis Finished!!")}))
        << history.join('|').toStdString();
    for (int i = 0; i + 3 < history.size(); ++i)
        EXPECT_TRUE(history[i].startsWith(QStringLiteral("Capturing... ")) || history[i].contains(QStringLiteral("Trigger")))
            << history[i].toStdString();
    EXPECT_EQ(page->statusProgress()->value(), 10000);

    // The store holds the scenario: the UART line carries the generator's text.
    WFM_LIST *store = page->waveformArea()->store();
    std::string text;
    quint64 end = 0;
    {
        QReadLocker lock(&store->rwLock);
        ASSERT_GT(store->count(), 100000);
        text = uartText(*store, &end);
    }
    const sim::TrafficScenario scenario(ctl.seed());
    const sim::ScenarioTransactions tx = scenario.transactions(0, end);
    std::string want;
    for (const sim::UartChar &c : tx.uart)
        if (c.startPs + quint64(10 * 1e12 / sim::kUartBaud) < end)
            want.push_back(char(c.value));
    ASSERT_GT(want.size(), 10u);
    EXPECT_EQ(text, want);

    // The rows show the capture (once painted).
    waitUntil([&] { return paintedRows(page->waveformArea()) >= shownRows(page->waveformArea(), 4); }, 10000);
    EXPECT_GE(paintedRows(page->waveformArea()), shownRows(page->waveformArea(), 4));
    const QString dir = qEnvironmentVariable("PELLUCAST_SCREENSHOT_DIR");
    if (!dir.isEmpty())
        win->grab().save(dir + QStringLiteral("/la_page.png"));

    // Cursors on known edges of the counter's lowest bit (it toggles every step):
    // the measurement strip shows the generator's widths, period and frequency.
    {
        const int ch = sim::channels::CounterFirst;
        std::vector<quint64> edges;   // rising, falling, rising
        QReadLocker lock(&store->rwLock);
        quint16 prev = 0;
        store->readSample(0, &prev);
        for (qint64 i = 1; i < store->count() && edges.size() < 3; ++i) {
            quint16 v = 0;
            store->readSample(i, &v);
            const bool was = (prev >> ch) & 1, now = (v >> ch) & 1;
            if (was != now && (!edges.empty() || now))
                edges.push_back(store->timeAt(i));
            prev = v;
        }
        ASSERT_EQ(edges.size(), 3u);
        LPCURSOR_INFO cursors = page->waveformArea()->cursorInfo();
        for (int i = 0; i < 3; ++i) {
            cursors->fCursorOn[i] = 1;
            cursors->ui64CursorPos[i] = edges[size_t(i)];
        }
        LaCursorMeas *panel = page->cursorMeasurement();
        panel->unit(2)->setCursors(0, 2);
        emit page->waveformArea()->sig_CursorMoved();
        const QString step = formatTimePs(double(sim::kCounterStepPs), 6, true);
        EXPECT_EQ(panel->unit(0)->valueText(), step);   // high width, A to B
        EXPECT_EQ(panel->unit(1)->valueText(), step);   // low width, B to C
        EXPECT_EQ(panel->unit(2)->valueText(), formatTimePs(double(2 * sim::kCounterStepPs), 6, true));   // period
        EXPECT_EQ(panel->unit(2)->valueText(), QStringLiteral("20us"));
        panel->on_pbFreq_clicked();
        EXPECT_EQ(panel->unit(2)->valueText(), formatFrequency(1e12 / double(2 * sim::kCounterStepPs), 3));
        EXPECT_EQ(panel->unit(2)->valueText(), QStringLiteral("50KHz"));
        panel->on_pbTrans_clicked();
        EXPECT_EQ(panel->unit(2)->valueText(),
                  QString::number(quint64(page->captureEngine()->capturedSampleRate()) * 2 * sim::kCounterStepPs / 1000000000000ull));
        panel->on_pbTime_clicked();
    }

    // The zoom window shows four rows of the whole capture; "Disable" hides it.
    QLabel *zoom = page->zoomWindowLabel();
    ASSERT_TRUE(waitUntil([&] { return zoom->isVisible() && zoom->pixmap() && !zoom->pixmap()->isNull(); }, 10000));
    EXPECT_EQ(zoom->height(), page->waveformArea()->zoomWindowHeight(4));
    page->ribbon()->on_ZoomWndMenuSelected(page->ribbon()->zoomWindowMenu()->actions().value(0));
    EXPECT_FALSE(zoom->isVisible());
    EXPECT_EQ(page->zoomWindowSelection(), -1);

    // A second start while nothing runs works again; Escape while idle is harmless.
    QTest::keyClick(page, Qt::Key_Escape);
    EXPECT_FALSE(page->isCapturing());
}

TEST_F(LaPageTest, ALivePageRunsForSecondsAndStops)
{
    LaSubWindow *page = openThrough("bnAddLA_Live");
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(page->isLivePage());
    EXPECT_EQ(page->pageKind(), PageKinds::LogicAnalyzer);
    page->captureEngine()->setMemorySize(4 << 20);
    page->ribbon()->button("bnLaStart")->click();
    ASSERT_TRUE(page->isCapturing());
    QTest::qWait(2500);
    // A loaded machine may show the stream later.
    // The store's lock is not held while painting: the paint takes it too,
    // and a read lock taken twice deadlocks behind a waiting writer.
    waitUntil([&] {
        WFM_LIST *store = page->waveformArea()->store();
        bool filled = false;
        {
            QReadLocker lock(&store->rwLock);
            filled = store->count() > 0;
        }
        return filled && page->statusHistory().join('|').contains(QStringLiteral("Live Recording"))
               && paintedRows(page->waveformArea()) >= shownRows(page->waveformArea(), 4);
    }, 20000);
    {
        WFM_LIST *store = page->waveformArea()->store();
        QReadLocker lock(&store->rwLock);
        EXPECT_GT(store->count(), 0);
    }
    EXPECT_TRUE(page->statusHistory().join('|').contains(QStringLiteral("Live Recording")))
        << page->statusHistory().join('|').toStdString();
    // The device memory share reads as a percentage of at most 100.
    static const QRegularExpression share(QStringLiteral("Device Memory - ([0-9.]+)%"));
    for (const QString &text : page->statusHistory()) {
        const QRegularExpressionMatch m = share.match(text);
        if (m.hasMatch())
            EXPECT_LE(m.captured(1).toDouble(), 100.0) << text.toStdString();
    }
    EXPECT_GE(paintedRows(page->waveformArea()), shownRows(page->waveformArea(), 4));
    page->ribbon()->button("bnLaStop")->click();
    ASSERT_TRUE(waitUntil([&] { return !page->isCapturing(); }, 15000));
    EXPECT_FALSE(page->ribbon()->isRunning());
    EXPECT_FALSE(page->waveformArea()->isLocked());
}

TEST_F(LaPageTest, ADeviceLostDuringACaptureStopsItWithinTheOneSecondCheck)
{
    LaSubWindow *page = openThrough("bnAddLA_Live");
    ASSERT_NE(page, nullptr);
    page->captureEngine()->setMemorySize(4 << 20);
    page->ribbon()->button("bnLaStart")->click();
    ASSERT_TRUE(page->isCapturing());
    QTest::qWait(300);
    const quint32 slot = page->deviceSlot(0);
    ASSERT_NE(slot, 32u);
    ASSERT_TRUE(ctl.setConnectStatus(slot, -1));
    QElapsedTimer t;
    t.start();
    ASSERT_TRUE(waitUntil([&] { return page->deviceSlot(0) != slot; }, 3000));
    EXPECT_LE(t.elapsed(), 1500);
    EXPECT_EQ(page->connectionBadgeState(), 0);   // the badge shows the loss
    EXPECT_EQ(page->badgeStatusText(), QStringLiteral("Disconnected"));
    EXPECT_EQ(page->badgeSerialText(), QStringLiteral("------"));
    ASSERT_TRUE(waitUntil([&] { return !page->isCapturing(); }, 15000));
    EXPECT_FALSE(page->ribbon()->isRunning());
    // The next ticks connect the instrument again.
    ASSERT_TRUE(waitUntil([&] { return page->deviceSlot(0) != 32u; }, 5000));
    EXPECT_EQ(page->connectionBadgeState(), 1);
    EXPECT_EQ(page->badgeStatusText(), QStringLiteral("Connected"));
}

TEST_F(LaPageTest, ConnectOpensTheDeviceListAndThePageTakesTheChosenInstrument)
{
    installLaDeviceDialog();
    LaSubWindow *page = openThrough("bnAddLA");
    ASSERT_NE(page, nullptr);
    ASSERT_NE(page->deviceSlot(0), 32u);
    ASSERT_EQ(page->badgeSerialText(), QStringLiteral("Demo mode-PL-2016"));
    // Inside the dialog's own modal loop: the demonstration models are listed
    // ready; choosing the 32-channel one and pressing Connect closes the list.
    QStringList rows;
    QTimer::singleShot(200, [&] {
        auto *dialog = qobject_cast<PADeviceDlg *>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        auto *table = dialog->findChild<QTableWidget *>(QStringLiteral("deviceTable"));
        auto *connectButton = dialog->findChild<QPushButton *>(QStringLiteral("connectButton"));
        if (!table || !connectButton)
            return;
        for (int r = 0; r < table->rowCount(); ++r)
            rows << table->item(r, 0)->text() + QLatin1Char('/') + table->item(r, 2)->text();
        const QList<QTableWidgetItem *> found = table->findItems(QStringLiteral("PL-2032"), Qt::MatchExactly);
        if (found.isEmpty())
            return;
        table->selectRow(found.first()->row());
        connectButton->click();
    });
    QTimer::singleShot(8000, [] {
        if (QWidget *stuck = QApplication::activeModalWidget())
            stuck->close();
    });
    page->ribbon()->button("bnConnectDevLa")->click();
    EXPECT_TRUE(rows.contains(QStringLiteral("PL-2032/Ready"))) << rows.join(',').toStdString();
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_NE(page->deviceSlot(0), 32u);
    EXPECT_EQ(page->badgeStatusText(), QStringLiteral("Connected"));
    EXPECT_EQ(page->badgeSerialText(), QStringLiteral("Demo mode-PL-2032"));
    // The ribbon follows the new instrument's model.
    EXPECT_EQ(page->ribbon()->deviceMode(), 132);
    // The page captures on the instrument it connected.
    page->captureEngine()->setMemorySize(1 << 20);
    page->ribbon()->button("bnLaStart")->click();
    ASSERT_TRUE(waitUntil([&] { return !page->isCapturing(); }, 15000));
    {
        WFM_LIST *store = page->waveformArea()->store();
        ASSERT_NE(store, nullptr);
        QReadLocker lock(&store->rwLock);
        EXPECT_GT(store->count(), 0);
    }
    LaSubWindow::setDeviceDialogRunner({});
}

TEST_F(LaPageTest, ATallPageGivesTheReportTableRoom)
{
    LaSubWindow *page = openThrough("bnAddLA");
    ASSERT_NE(page, nullptr);
    auto *splitter = page->findChild<QSplitter *>(QStringLiteral("splitter"));
    ASSERT_NE(splitter, nullptr);
    QMdiSubWindow *sub = win->pageArea()->subWindowList().value(0);
    sub->showNormal();
    sub->resize(1200, 1100);
    waitUntil([&] {
        const QList<int> now = splitter->sizes();
        return now[0] + now[1] >= 500 && qAbs(now[1] - (now[0] + now[1]) * 2 / 5) <= 4;
    }, 5000);   // the layout follows the resize
    const QList<int> sizes = splitter->sizes();
    const int total = sizes[0] + sizes[1];
    ASSERT_GE(total, 500);
    EXPECT_NEAR(sizes[1], total * 2 / 5, 4);
    // After a capture the report table shows rows, not its header alone.
    page->captureEngine()->setMemorySize(1 << 20);
    page->ribbon()->button("bnLaStart")->click();
    ASSERT_TRUE(waitUntil([&] { return !page->isCapturing() && page->reports()->decodeView()->isVisible(); }, 15000));
    EXPECT_GE(page->reports()->decodeView()->height(), 120);
    // Once the user has moved the splitter, resizes keep his division.
    splitter->setSizes({total - 120, 120});
    emit splitter->splitterMoved(total - 120, 1);
    sub->resize(1200, 1000);
    waitUntil([&] { return splitter->sizes()[1] < total / 3; }, 5000);
    EXPECT_LT(splitter->sizes()[1], total / 3);
}

TEST_F(LaPageTest, AFullLiveMemoryIsReportedInAWarningBoxWhenTheCaptureEnds)
{
    LaSubWindow *page = openThrough("bnAddLA_Live");
    ASSERT_NE(page, nullptr);
    page->captureEngine()->setMemorySize(4 << 20);
    page->ribbon()->button("bnLaStart")->click();
    ASSERT_TRUE(page->isCapturing());
    QTest::qWait(300);
    // The engine reports the device memory full, then the capture ends; the
    // real box is answered through its button.
    KvBoxResponder::disable();
    page->onCaptureProgress(0.0, 26);
    QString shown;
    QTimer poll;   // the box comes once the live reader has ended
    poll.setInterval(100);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        QWidget *box = QApplication::activeModalWidget();
        if (!box)
            return;
        poll.stop();
        for (QLabel *l : box->findChildren<QLabel *>())
            shown += l->text();
        shown += QLatin1Char('|') + box->windowTitle();
        for (QPushButton *b : box->findChildren<QPushButton *>())
            if (b->text() == QStringLiteral("OK"))
                b->click();
    });
    poll.start();
    page->ribbon()->button("bnLaStop")->click();
    ASSERT_TRUE(waitUntil([&] { return !page->isCapturing(); }, 15000));
    ASSERT_TRUE(waitUntil([&] { return !shown.isEmpty(); }, 10000));
    EXPECT_TRUE(shown.contains(QStringLiteral("Streaming capture stopped on device memory full!"))) << shown.toStdString();
    EXPECT_TRUE(shown.endsWith(QStringLiteral("|Warning!"))) << shown.toStdString();
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    KvBoxResponder::enable();
}

TEST_F(LaPageTest, TheDemonstrationModelDecidesTheModelSpecificControls)
{
    // The settings file picks the demonstration model: a plain one, one with
    // import and batch report save, one with automatic thresholds too, and a
    // mixed-signal one (its add menus offer analog rows).
    const struct {
        int model;
        bool import, autoThreshold, mixed;
    } cases[] = {{131, false, false, false}, {271, true, false, false}, {410, true, true, false}, {502, false, false, true}};
    ASSERT_TRUE(ctl.setSettingsJson(R"({"demoModels": [131, 271, 410, 502]})"));
    LaSubWindow *page = openThrough("bnAddLA");
    ASSERT_NE(page, nullptr);
    LaToolBar *bar = page->ribbon();
    for (const auto &c : cases) {
        // Connect puts the page on that demonstration model; the ribbon and the add menus follow.
        LaSubWindow::setDeviceDialogRunner([&](VirtualSubWindow *p, QWidget *) {
            p->disconnectDevice(0);
            p->connectSlot(0, -1, c.model, DrvLib::deviceFamily());
        });
        bar->button("bnConnectDevLa")->click();
        ASSERT_EQ(page->VirtualSubWindow::queryDeviceModel(0), c.model);
        EXPECT_EQ(bar->deviceMode(), c.model);
        for (const char *name : {"bnImport", "bnBatchCvt"})
            EXPECT_EQ(!bar->button(name)->isHidden(), c.import) << c.model << " " << name;
        // A demonstration instrument has no identity: import stays disabled.
        EXPECT_FALSE(bar->button("bnImport")->isEnabled()) << c.model;
        EXPECT_EQ(!bar->button("bnAutoThres")->isHidden(), c.autoThreshold) << c.model;
        EXPECT_EQ(page->waveformArea()->mixedSignal(), c.mixed) << c.model;
    }
    LaSubWindow::setDeviceDialogRunner({});
}

TEST_F(LaPageTest, MovingOrResizingThePageLeavesItUnmodified)
{
    LaSubWindow *page = openThrough("bnAddLA");
    ASSERT_NE(page, nullptr);
    page->setModified(false);
    QMdiSubWindow *sub = win->pageArea()->subWindowList().value(0);
    sub->showNormal();
    sub->resize(700, 500);
    sub->move(20, 30);
    QTest::qWait(1300);   // a device-watch tick in between
    EXPECT_FALSE(page->isModified());
    EXPECT_FALSE(page->pageTitle().endsWith(QLatin1Char('*')));
}

TEST(LaToolBar, TabSetPerPageKind)
{
    const struct {
        int kind;
        QStringList pages;
        QStringList hidden, shown;   // File-page and capture-page controls after the set-up
    } cases[] = {
        {1, {"tbFile", "tbLACapture", "AdvCaptureTab", "tbTag"},
         {"bnSaveAnalog", "bnCvtToLA", "bnStackDSO", "bnImport", "bnBatchCvt", "gbBrowse"},
         {"bnSaveRpt", "bnSaveAsNTV", "bnNewPA", "bnNewLA", "tbZoomWnd"}},
        {2, {"tbFile", "tbPACapture", "tbTag"},
         {"bnSaveRpt", "bnSaveAnalog", "bnSaveAsNTV", "bnImport", "bnBatchCvt", "gbBrowse", "tbTunningTest"},
         {"bnNewPA", "bnNewLA", "bnCvtToLA", "bnStackDSO", "bnPaSearchEdit", "bnPaLine", "bnPaSaveCSV", "bnStackDSO2"}},
        {3, {"tbFile", "tbEACapture", "tbTag"},
         {"bnSaveRpt", "bnSaveAnalog", "bnNewPA", "bnCvtToLA", "bnStackDSO", "gbBrowse", "bnHwEngTest", "lbViewerMode",
          "lbMonitorMode"},
         {"bnNewLA", "bnEaDevPtc", "bnEaRunPA", "bnEaSearchEdit", "bnJxSaveCSV", "lbATEDisplayName"}},
        {4, {"tbFile", "tbLACapture", "AdvCaptureTab", "tbTag"}, {"bnSaveAnalog", "gbBrowse"}, {"bnSaveRpt"}},
    };
    for (const auto &c : cases) {
        LaToolBar bar;
        bar.buildPageMenus(c.kind);
        QStringList names;
        for (int i = 0; i < bar.tabWidget()->count(); ++i)
            names << bar.tabObjectName(i);
        EXPECT_EQ(names, c.pages) << "kind " << c.kind;
        EXPECT_EQ(bar.tabWidget()->currentIndex(), 1) << "kind " << c.kind;   // the capture page
        EXPECT_EQ(bar.pageKind(), c.kind == 4 ? 1 : c.kind);
        for (const QString &name : c.hidden) {
            QWidget *w = bar.findChild<QWidget *>(name);
            ASSERT_NE(w, nullptr) << name.toStdString();
            EXPECT_TRUE(w->isHidden()) << "kind " << c.kind << " " << name.toStdString();
        }
        for (const QString &name : c.shown) {
            QWidget *w = bar.findChild<QWidget *>(name);
            ASSERT_NE(w, nullptr) << name.toStdString();
            EXPECT_FALSE(w->isHidden()) << "kind " << c.kind << " " << name.toStdString();
        }
        // The exerciser's capture page has no hide button.
        EXPECT_TRUE(bar.findChild<QWidget *>(QStringLiteral("tbEACapture"))
                        ->findChildren<QToolButton *>(QRegularExpression(QStringLiteral("^tbHide")))
                        .isEmpty());
    }
}

TEST(LaToolBar, EnablingWhileACaptureRunsAndAfter)
{
    LaToolBar bar;
    bar.buildPageMenus(1);
    bar.setDeviceInfo(true, 131, false);
    const struct {
        const char *name;
        bool idle, running;   // enabled
    } cases[] = {
        {"bnLaStart", true, false},    {"bnLaRepeatStart", true, false}, {"bnLaStop", false, true},
        {"bnSampleRate", true, false}, {"bnLaMemory", true, false},      {"bnTrigger", true, false},
        {"bnQuickEnv", true, false},   {"bnConnectDevLa", true, false},  {"bnNewLA", true, false},
        {"bnOpenFile", true, false},   {"bnHelp", true, true},           {"bnEnvSetting", true, true},
    };
    for (int pass = 0; pass < 2; ++pass) {
        const bool running = pass == 0;
        bar.setRunning(running);
        for (const auto &c : cases)
            // The button's own state (a disabled ribbon page disables its buttons as well).
            EXPECT_EQ(!bar.button(c.name)->testAttribute(Qt::WA_ForceDisabled), running ? c.running : c.idle)
                << c.name << " running " << running;
        EXPECT_EQ(bar.button("bnLaStart")->isVisibleTo(&bar), !running);
        EXPECT_EQ(bar.button("bnLaStop")->isVisibleTo(&bar), running);
        for (int i = 0; i < bar.tabWidget()->count(); ++i)
            EXPECT_EQ(bar.tabWidget()->widget(i)->isEnabled(), i == 1 || !running) << "tab " << i;
    }
    // Stop withdrawn while running; no device: no new pages.
    bar.setRunning(true);
    bar.setStopEnabled(false);
    EXPECT_FALSE(bar.button("bnLaStop")->isEnabled());
    bar.setRunning(false);
    bar.setDeviceInfo(false, 131, true);
    EXPECT_FALSE(bar.button("bnNewLA")->isEnabled());
}

TEST(LaPageStatus, PhaseTexts)
{
    const struct {
        double p;
        int flag;
        bool empty;
        const char *text;
    } cases[] = {
        {0.4567, 1, false, "Data Transferring... 45.67%"},
        {1.0, 1, false, "Data Transferring... 100.00%"},
        {0.25, 0, false, "Capturing... 25.00%"},
        {0.25, 29, false, "Capturing... 25.00%"},
        {0.5, 8 | (3 << 16) | (1 << 25), false, "Wait For Trigger... 50.0% (Trigger State #3) [Force Triggered]"},
        {0.5, 7 | (1 << 24), false, "Pre-Trigger... 50.0% - Transitional Storage"},
        {0.0, 4, false, "Capture Finished!!"},
        {1.0, 6, true, ""},
        {1.0, 6, false, "Analysis Finished!!"},
        {0.125, 23, false, "File Saving... 12.50%"},
        {0.5, 25, false, "Live Recording... (Device Memory - 50.0%)"},
        {0.0, 26, false, "Live Recording Full!  Processing Remain Data..."},
        {0.0, 28, false, "Capture Failed!!"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(LaSubWindow::statusText(c.p, c.flag, c.empty), QString::fromLatin1(c.text)) << c.text;
}

TEST(LaCursorMeasPanel, ValuesPerModeAndPair)
{
    CURSOR_INFO set;
    set.reset();
    for (int i = 0; i < kLaCursorCount; ++i)
        set.fCursorOn[i] = 0;
    set.fCursorOn[0] = set.fCursorOn[1] = set.fCursorOn[2] = 1;
    set.ui64CursorPos[0] = 1000000;   // 1 us
    set.ui64CursorPos[1] = 3500000;   // 3.5 us
    set.ui64CursorPos[2] = 3500000;
    LaCursorMeas panel;
    // No cursor set yet (a protocol-analyzer page): no value, not the form's placeholder.
    EXPECT_EQ(panel.unit(0)->valueText(), QStringLiteral("---"));
    panel.onCursorUpdate(&set);
    const struct {
        int a, b, mode;
        const char *text;
    } cases[] = {
        {0, 1, 1, "2.5us"},  {1, 0, 1, "-2.5us"}, {0, 1, 0, "400KHz"}, {1, 0, 0, "400KHz"},
        {0, 1, 2, "500"},    {1, 0, 2, "500"},    {1, 2, 1, "0ps"},    {1, 2, 0, "---"},
        {1, 2, 2, "0"},      {0, 3, 1, "---"},    {0, 1, 7, ""},
    };
    LaCursorMeas_Unit *u = panel.unit(0);
    for (const auto &c : cases) {
        u->setCursors(c.a, c.b);
        u->setMode(c.mode);
        EXPECT_EQ(u->valueText(), QString::fromLatin1(c.text)) << c.a << c.b << " mode " << c.mode;
    }
    // The sample count follows the captured rate.
    u->setCursors(0, 1);
    u->setMode(2);
    panel.SampleRateChanged(1000000000);
    EXPECT_EQ(u->valueText(), QStringLiteral("2500"));

    // Default pairs by row; the menu lists the cursors that exist; a menu choice
    // applies to its button.
    EXPECT_EQ(panel.unit(1)->getCursors(), std::make_pair(1, 2));
    EXPECT_EQ(panel.unit(5)->getCursors(), std::make_pair(2, 3));
    EXPECT_EQ(u->cursorMenu()->actions().size(), 3);
    QAction pick(QStringLiteral("Cursor c"), nullptr);
    u->onCursorMenuBSelected(&pick);
    EXPECT_EQ(u->getCursors(), std::make_pair(0, 2));
    QAction other(QStringLiteral("cursor B"), nullptr);
    u->onCursorMenuASelected(&other);
    EXPECT_EQ(u->getCursors(), std::make_pair(0, 2));
}

TEST(LaCursorMeasPanel, VisibleUnitsAndStoredBlock)
{
    testenv::ScopedTestFolder folder;
    EnvSetting::reload();
    const struct {
        int option, shown;
    } cases[] = {{1, 3}, {3, 3}, {7, 7}, {25, 10}};
    for (const auto &c : cases) {
        EnvSetting::setValue(EnvSetting::MaxCursorMeasurementTabCount, c.option);
        LaCursorMeas panel;
        EXPECT_EQ(panel.visibleUnitCount(), c.shown) << c.option;
    }

    // A block with 12 pairs, one of them out of range: 10 pending pairs, (30, -1) read as (0, 0),
    // nothing changes before the apply, a second apply does nothing.
    QByteArray bytes;
    {
        cBinStream out(&bytes, QIODevice::WriteOnly);
        out << qint32(0) << qint32(12);
        for (int i = 0; i < 12; ++i)
            out << qint32(i == 0 ? 30 : i) << qint32(i == 0 ? -1 : i + 1);
        out.finish();
    }
    LaCursorMeas panel;
    cBinStream in(&bytes, QIODevice::ReadOnly);
    ASSERT_TRUE(panel.loadSettings(in));
    EXPECT_EQ(panel.unit(0)->getCursors(), std::make_pair(0, 1));
    EXPECT_EQ(panel.unit(3)->getCursors(), std::make_pair(2, 3));
    panel.applyLoadedSettings();
    EXPECT_EQ(panel.unit(0)->getCursors(), std::make_pair(0, 0));
    EXPECT_EQ(panel.unit(3)->getCursors(), std::make_pair(3, 4));
    EXPECT_EQ(panel.unit(9)->getCursors(), std::make_pair(9, 10));
    EXPECT_EQ(panel.unit(3)->mode(), 0);
    panel.unit(3)->setCursors(1, 2);
    panel.applyLoadedSettings();
    EXPECT_EQ(panel.unit(3)->getCursors(), std::make_pair(1, 2));

    // What it writes it reads back.
    QByteArray again;
    {
        cBinStream out(&again, QIODevice::WriteOnly);
        panel.saveSettings(out);
        out.finish();
    }
    LaCursorMeas copy;
    cBinStream in2(&again, QIODevice::ReadOnly);
    ASSERT_TRUE(copy.loadSettings(in2));
    copy.applyLoadedSettings();
    for (int i = 0; i < LaCursorMeas::kUnits; ++i)
        EXPECT_EQ(copy.unit(i)->getCursors(), panel.unit(i)->getCursors()) << i;
    EXPECT_EQ(copy.mode(), 0);
}

TEST(LaThresholdPopup, VoltageModePositionsAndTexts)
{
    LaPopupScrollBar popup;
    QSignalSpy moved(&popup, &LaPopupScrollBar::sig_sliderMoved);
    popup.setupSliders(6, -6, 0.01, 1.6, 3.3, -1, QStringLiteral("%1"), QStringLiteral("V"));
    EXPECT_EQ(popup.sliderPosition(0), 760);
    EXPECT_EQ(popup.sliderPosition(1), 930);
    EXPECT_GE(moved.count(), 1);   // opening can report a move
    const struct {
        int position;
        const char *text;
    } cases[] = {{0, "-6"}, {1200, "6"}, {760, "1.6"}, {800, "2"}, {740, "1.4"}};
    for (const auto &c : cases) {
        popup.setSliderPosition(0, c.position);
        EXPECT_EQ(popup.valueText(0), QString::fromLatin1(c.text)) << c.position;
    }
    // Values outside the range sit at the ends; moving shows at most the maximum.
    popup.setupSliders(6, -6, 0.01, 9, -9, -1, QStringLiteral("%1"), QStringLiteral("V"));
    EXPECT_EQ(popup.sliderPosition(0), 1200);
    EXPECT_EQ(popup.sliderPosition(1), 0);
    EXPECT_DOUBLE_EQ(popup.pod0Value(), 6.0);
    // Integer display.
    popup.setupSliders(255, 0, 1, 10, 20, 0, QStringLiteral("%1"), QStringLiteral("PWM"));
    popup.setSliderPosition(1, 37);
    EXPECT_EQ(popup.valueText(1), QStringLiteral("37"));
}

TEST(LaThresholdPopup, TheRibbonTurnsSliderPositionsIntoMillivolts)
{
    LaToolBar bar;
    bar.buildPageMenus(1);
    QSignalSpy changed(&bar, &LaToolBar::sig_ThresholdChanged);
    bar.button("bnLaThreshold")->click();
    ASSERT_TRUE(bar.thresholdPopup()->isVisible());
    const QString dir = qEnvironmentVariable("PELLUCAST_SCREENSHOT_DIR");
    if (!dir.isEmpty())
        bar.thresholdPopup()->grab().save(dir + QStringLiteral("/threshold_popup.png"));
    changed.clear();
    bar.thresholdPopup()->setSliderPosition(0, 740);
    ASSERT_FALSE(changed.isEmpty());
    EXPECT_EQ(changed.last().at(0).toInt(), 1600);   // pod 1 unchanged
    EXPECT_EQ(bar.thresholdMv(0), 1400);
    bool seen = false;
    for (const QList<QVariant> &args : changed)
        seen = seen || (args.at(0).toInt() == 1400 && args.at(1).toInt() == 0);
    EXPECT_TRUE(seen);
}

TEST(LaThresholdManualDialog, RowsValuesAndOkThroughTheRealButton)
{
    LaThresholdRequest request;
    request.rowMask = 1;
    request.names[0] = QStringLiteral("Pod A");
    request.names[1] = QStringLiteral("Pod B");
    request.values[0] = 1.5;
    request.values[1] = 2.5;
    request.minimum = -5;
    request.maximum = 5;
    request.step = 0.1;
    LaThresholdManual dlg(request);
    QTimer::singleShot(0, &dlg, [&dlg] {
        auto *box = dlg.findChild<QDoubleSpinBox *>(QStringLiteral("spThresA"));
        box->setValue(7);   // clamped to the maximum
        dlg.findChild<QPushButton *>(QStringLiteral("bnOK"))->click();
    });
    EXPECT_EQ(dlg.exec(), QDialog::Accepted);
    EXPECT_DOUBLE_EQ(dlg.thresholdValue(0), 5.0);
    EXPECT_DOUBLE_EQ(dlg.thresholdValue(1), 2.5);   // hidden row keeps its value
    EXPECT_DOUBLE_EQ(dlg.thresholdValue(9), 5.0);
    EXPECT_FALSE(dlg.findChild<QDoubleSpinBox *>(QStringLiteral("spThresB"))->isVisibleTo(&dlg));
    EXPECT_EQ(dlg.findChild<QLabel *>(QStringLiteral("lbThresA"))->text(), QStringLiteral("Pod A"));
}

// ---------------------------------------------------------------- the ribbon's menus on the page

namespace {

QAction *menuEntry(QMenu *menu, const QString &text)
{
    for (QAction *a : menu->actions()) {
        if (a->text() == text)
            return a;
        if (a->menu())
            if (QAction *inner = menuEntry(a->menu(), text))
                return inner;
    }
    return nullptr;
}

QDialog *visibleDialog()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *d = qobject_cast<QDialog *>(w))
            if (d->isVisible())
                return d;
    return nullptr;
}

} // namespace

TEST_F(LaPageTest, TheRibbonsRateAndTriggerMenusProgramTheCapture)
{
    // An 800 MHz demonstration instrument offers 800 MHz down to 10 MHz.
    ASSERT_TRUE(ctl.setSettingsJson(R"({"demoDevice": {"maxRate100MHz": 8}})"));
    LaSubWindow *page = openThrough("bnAddLA");
    ASSERT_NE(page, nullptr);
    LaToolBar *bar = page->ribbon();
    bar->rebuildSampleRateMenu();
    ASSERT_EQ(bar->sampleRateList(false).value(0), 800000000);
    EXPECT_EQ(bar->sampleRateList(false).last(), 10000000);
    // The remote control reads the same list.
    ASSERT_TRUE(bool(RemotePageHooks::get().laSampleRates));
    EXPECT_EQ(RemotePageHooks::get().laSampleRates(page), bar->sampleRateList(false));
    QAction *rate = nullptr;
    for (QAction *a : bar->sampleRateMenu()->actions())
        if (a->data().toLongLong() == 100000000)
            rate = a;
    ASSERT_NE(rate, nullptr);
    rate->trigger();
    EXPECT_EQ(page->captureEngine()->sampleRate(false), 100000000);
    EXPECT_EQ(bar->button("bnSampleRate")->text(), QStringLiteral("16CH@100MHz (10ns)"));

    // The trigger menu holds what the instrument lists; a basic trigger opens its dialog.
    bar->rebuildTriggerMenu();
    ASSERT_NE(menuEntry(bar->triggerMenu(), QStringLiteral("I2C")), nullptr);
    QString dialogClass;
    QTimer::singleShot(200, [&] {
        if (QDialog *d = visibleDialog()) {
            dialogClass = QString::fromLatin1(d->metaObject()->className());
            d->accept();
        }
    });
    menuEntry(bar->triggerMenu(), QStringLiteral("Single Level"))->trigger();
    EXPECT_FALSE(dialogClass.isEmpty());
    EXPECT_EQ(page->captureEngine()->trigRecord().i32TrigType, 2);
    EXPECT_EQ(bar->button("bnTrigger")->text(), QStringLiteral("Trigger\nSingle Level"));

    // The filter buttons show the page's filters (none yet).
    EXPECT_EQ(bar->button("bnSWGlitchFilter")->text(), QStringLiteral("SWFilter\nOFF"));
    SWFilterSettings sw;
    sw.enables[3] = 1;
    sw.type = 2;
    sw.width = 1.5;
    page->setSoftwareGlitchFilter(sw);
    QTimer::singleShot(200, [&] {
        if (QDialog *d = visibleDialog())
            d->accept();
    });
    bar->button("bnSWGlitchFilter")->click();
    EXPECT_EQ(bar->button("bnSWGlitchFilter")->text(), QStringLiteral("SWFilter\n< 1.5us"))
        << bar->button("bnSWGlitchFilter")->text().toStdString();

    // Connect on a demonstration page keeps its instrument and the ribbon's rates.
    page->ribbon()->button("bnConnectDevLa")->click();
    EXPECT_NE(page->deviceSlot(0), 32u);
    EXPECT_EQ(page->badgeStatusText(), QStringLiteral("Connected"));
    EXPECT_EQ(bar->sampleRateList(false).value(0), 800000000);

    // Zoom-window choices reach the page.
    bar->on_ZoomWndMenuSelected(menuEntry(bar->zoomWindowMenu(), QStringLiteral("2 Labels")));
    EXPECT_EQ(page->zoomWindowSelection(), 2);
}

TEST_F(LaPageTest, QuickSetProposesTheRowAndAppliesTheConfirmedChoice)
{
    LaSubWindow *page = openThrough("bnAddLA");
    ASSERT_NE(page, nullptr);
    struct Proposal {
        QString decoder;
        QuickSetSettings rec;
    };
    QList<Proposal> proposals;
    int flags = QuickSetFlags::SampleRate | QuickSetFlags::Threshold | QuickSetFlags::Port | QuickSetFlags::Trigger;
    page->setQuickSetConfirmRunner([&](const QString &name, const QuickSetSettings &rec, const QuickSetSettings &,
                                       int, int *out) {
        proposals << Proposal{name, rec};
        *out = flags;
        return true;
    });
    QList<QList<int>> applied;
    page->setQuickSetupEngine([&](int code, bool port, int mv) { applied << QList<int>{code, int(port), mv}; });

    const struct { const char *entry; const char *decoder; int code; int mv; } cases[] = {
        {"MIPI I3C", "MIPI I3C", 2, 900},
        {"USB PD", "USB PD", 25, 500},
        {"SPI", "SPI", 14, 1600},
    };
    for (const auto &c : cases) {
        proposals.clear();
        applied.clear();
        QAction *entry = menuEntry(page->ribbon()->quickSetMenu(), QLatin1String(c.entry));
        ASSERT_NE(entry, nullptr) << c.entry;
        ASSERT_TRUE(entry->isEnabled()) << c.entry;
        entry->trigger();
        ASSERT_EQ(proposals.size(), 1) << c.entry;
        EXPECT_EQ(proposals[0].decoder, QLatin1String(c.decoder));
        EXPECT_EQ(proposals[0].rec.protocolCode, c.code);
        EXPECT_EQ(proposals[0].rec.thresholdsMv[0], c.mv);
        EXPECT_EQ(proposals[0].rec.thresholdsMv[15], c.mv);
        ASSERT_EQ(applied.size(), 1);
        EXPECT_EQ(applied[0], (QList<int>{c.code, 0, c.mv}));
        EXPECT_EQ(page->captureEngine()->sampleRate(false), proposals[0].rec.sampleRate);
    }
    // The confirmed decoder's rows are added to the area; with Overwrite the old rows go.
    WaveformArea *area = page->findChild<WaveformArea *>();
    ASSERT_NE(area, nullptr);
    flags |= QuickSetFlags::OverwriteLabels;
    page->on_QuickEnvSelLA(QStringLiteral("SPI"));
    ASSERT_GT(area->labelCount(), 1);
    EXPECT_EQ(area->label(0).iLabelType, quint32(kLaRowProtocol));
    EXPECT_EQ(area->label(0).iDecodeIdx, WaveformArea::decoderIndexByName(QStringLiteral("SPI")));
    for (int i = 1; i < area->labelCount(); ++i)
        EXPECT_EQ(area->label(i).iLabelType, quint32(kLaRowChannel)) << i;

    // The current rate kept (flag clear), a cancelled confirmation changes nothing.
    page->captureEngine()->setSampleRate(20000000);
    flags = QuickSetFlags::Threshold | QuickSetFlags::Port | QuickSetFlags::Trigger;
    page->on_QuickEnvSel(18, false);
    EXPECT_EQ(page->captureEngine()->sampleRate(false), 20000000);
    applied.clear();
    page->setQuickSetConfirmRunner([](const QString &, const QuickSetSettings &, const QuickSetSettings &, int, int *) {
        return false;
    });
    page->on_QuickEnvSel(7, true);
    page->on_QuickEnvSel(5, false);   // no such row
    EXPECT_TRUE(applied.isEmpty());
}

TEST_F(LaPageTest, QuickSetNeverAppliesAProtocolTheInstrumentCannotRun)
{
    // The instrument runs the CAN trigger only.
    ASSERT_TRUE(ctl.setSettingsJson(R"({"demoDevice": {"enabledTriggerProtocols": [104, -1]}})"));
    LaSubWindow *page = openThrough("bnAddLA");
    ASSERT_NE(page, nullptr);
    // The ribbon offers SPI greyed out; the page refuses its protocol on every other path.
    EXPECT_FALSE(menuEntry(page->ribbon()->quickSetMenu(), QStringLiteral("SPI"))->isEnabled());
    EXPECT_TRUE(menuEntry(page->ribbon()->quickSetMenu(), QStringLiteral("CAN"))->menu() != nullptr);
    int proposed = -1;
    page->setQuickSetConfirmRunner([&](const QString &, const QuickSetSettings &rec, const QuickSetSettings &, int,
                                       int *out) {
        proposed = rec.protocolCode;
        *out = 0x10F;
        return true;
    });
    QList<int> codes;
    page->setQuickSetupEngine([&](int code, bool, int) { codes << code; });
    KvBoxResponder::enable({0});
    page->on_QuickEnvSel(18, false);
    const QList<KvBoxResponder::Asked> asked = KvBoxResponder::asked();
    KvBoxResponder::disable();
    EXPECT_EQ(proposed, 2);
    EXPECT_EQ(codes, QList<int>{2});
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked[0].text, LaSubWindow::unsupportedProtocolText(QStringLiteral("SPI")));
    // A protocol it runs goes through without a word.
    KvBoxResponder::enable({0});
    codes.clear();
    page->on_QuickEnvSel(2, false);
    EXPECT_TRUE(KvBoxResponder::asked().isEmpty());
    KvBoxResponder::disable();
    EXPECT_EQ(codes, QList<int>{8});
}

// Demonstration models with and without the DP AUX port (bit 6 of their port
// flags): on an instrument that does not list the DP AUX trigger, the
// ribbon offers its QuickSet entries only where the port is.
TEST_F(LaPageTest, TheDpAuxQuickSetFollowsTheInstrumentsPort)
{
    struct Case {
        const char *settings;
        bool offered;
    } cases[] = {
        {R"({"demoDevice": {"ports": 1, "enabledTriggerProtocols": [104]}})", false},
        {R"({"demoDevice": {"ports": 65, "enabledTriggerProtocols": [104]}})", true},
    };
    auto *button = win->startPage()->findChild<QToolButton *>(QStringLiteral("bnAddLA"));
    ASSERT_NE(button, nullptr);
    button->setVisible(true);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.settings);
        ASSERT_TRUE(ctl.setSettingsJson(c.settings));
        const int before = win->pageArea()->subWindowList().size();
        button->click();
        ASSERT_TRUE(waitUntil([&] { return win->pageArea()->subWindowList().size() > before; }, 10000));
        auto *page = qobject_cast<LaSubWindow *>(
            virtualPageOf(win->pageArea()->subWindowList(QMdiArea::CreationOrder).last()));
        ASSERT_NE(page, nullptr);
        QAction *port = menuEntry(page->ribbon()->quickSetMenu(), QStringLiteral("DP_AuxCh Port"));
        ASSERT_NE(port, nullptr);
        EXPECT_EQ(port->isEnabled(), c.offered);
        EXPECT_EQ(port->parentWidget() && qobject_cast<QMenu *>(port->parentWidget())
                      ? qobject_cast<QMenu *>(port->parentWidget())->actions().size()
                      : 0,
                  2) << "the port entry and the LA port entry";
    }
}

TEST_F(LaPageTest, QuickSetOfTheProtocolPickerFamiliesRunsThePickedDecoder)
{
    LaSubWindow *page = openThrough("bnAddLA");
    ASSERT_NE(page, nullptr);
    const int family = DrvLib::deviceFamily();
    DrvLib::setDeviceFamily(3);
    page->ribbon()->rebuildQuickSetMenu();
    DrvLib::setDeviceFamily(family);
    QMenu *menu = page->ribbon()->quickSetMenu();
    ASSERT_EQ(menu->actions().size(), 2);
    ProtocolPickerWidget *picker = qobject_cast<ProtocolPickerWidget *>(
        qobject_cast<QWidgetAction *>(menu->actions()[1])->defaultWidget());
    ASSERT_NE(picker, nullptr);
    QStringList decoders;
    QList<int> thresholds;
    page->setQuickSetConfirmRunner([&](const QString &name, const QuickSetSettings &rec, const QuickSetSettings &, int,
                                       int *out) {
        decoders << name;
        thresholds << int(rec.thresholdsMv[0]);
        *out = 0x10F;
        return true;
    });
    emit picker->sig_ProtocolSelected(QStringLiteral("MIPI I3C"));
    emit picker->sig_ProtocolSelected(QStringLiteral("SomeOtherDecoder"));
    EXPECT_EQ(decoders, (QStringList{QStringLiteral("MIPI I3C"), QStringLiteral("SomeOtherDecoder")}));
    EXPECT_EQ(thresholds, (QList<int>{900, 1600}));
}

TEST_F(LaPageTest, QuickSetThroughTheRealConfirmDialog)
{
    LaSubWindow *page = openThrough("bnAddLA");
    ASSERT_NE(page, nullptr);
    page->captureEngine()->setThreshold(3300, 0);
    page->captureEngine()->setThreshold(3300, 1);
    QString title;
    QTimer::singleShot(200, [&] {
        if (auto *d = qobject_cast<QuickSetConfirmDialog *>(visibleDialog())) {
            title = d->findChild<QLabel *>(QStringLiteral("lbQuickSetType"))->text();
            d->findChild<QPushButton *>(QStringLiteral("bnOK"))->click();
        }
    });
    page->on_QuickEnvSel(9, false);   // MIPI I3C: 900 mV
    EXPECT_EQ(title, QStringLiteral("MIPI I3C"));
    LaCaptureInfo info;
    page->captureEngine()->getCaptureInfo(info);
    EXPECT_EQ(info.threshold0, 900u);
    EXPECT_EQ(info.threshold1, 900u);
}

TEST_F(LaPageTest, TheRibbonsFileAndPageButtonsReachTheWindow)
{
    LaSubWindow *page = openThrough("bnAddLA");
    ASSERT_NE(page, nullptr);
    // The open-file menu lists the window's recent files.
    const QString recent = folder.path() + QStringLiteral("/gone.PLW");
    win->systemEnv().addRecentCaptureFile(recent);
    page->ribbon()->rebuildOpenFileMenu();
    QMenu *open = page->ribbon()->openFileMenu();
    ASSERT_EQ(open->actions().size(), 2);
    EXPECT_EQ(open->actions()[0]->text(), QStringLiteral("Open File..."));
    QMenu *files = open->actions()[1]->menu();
    ASSERT_NE(files, nullptr);
    ASSERT_FALSE(files->actions().isEmpty());
    EXPECT_TRUE(files->actions()[0]->text().startsWith(QStringLiteral("[Unknown] ")));
    EXPECT_EQ(files->actions()[0]->data().toString(), recent);
    // "Add LA" on the ribbon adds a page through the window.
    const int before = win->pageArea()->subWindowList().size();
    page->ribbon()->button("bnNewLA")->click();
    ASSERT_TRUE(waitUntil([&] { return win->pageArea()->subWindowList().size() == before + 1; }, 5000));
    // "KvVISA Manager" opens the window's monitor.
    WYNMainWindow::setVisaMonitorFactory([](WYNMainWindow *w) {
        WYNMainWindow::VisaMonitorWindow m;
        m.window = new QWidget(w, Qt::Window);
        return m;
    });
    page->ribbon()->button("bnVISAMonitor")->click();
    EXPECT_NE(win->visaMonitor(), nullptr);
    WYNMainWindow::setVisaMonitorFactory({});
}

TEST_F(LaPageTest, OptionChangesReachTheDecodeView)
{
    LaSubWindow *page = openThrough("bnAddLA");
    ASSERT_NE(page, nullptr);
    QTableView *view = page->reports()->decodeView();
    for (int rowNumbers : {1, 0, 1}) {
        ASSERT_TRUE(EnvSetting::setValue(EnvSetting::DisplayRowNumberInDecodeReport, rowNumbers));
        page->onEnvSettingChanged({EnvSetting::DisplayRowNumberInDecodeReport});
        EXPECT_EQ(!view->verticalHeader()->isHidden(), rowNumbers != 0) << rowNumbers;
    }
    // The font dialog's change: the decode view takes label font 5.
    labelFontCache()[5] = QFont(QStringLiteral("Liberation Mono"), 13);
    view->setFont(QFont());
    page->onEnvSettingChanged({0x235690});
    EXPECT_EQ(view->font().pointSize(), 13);
    EXPECT_EQ(view->font().family(), QStringLiteral("Liberation Mono"));
    loadLabelFonts();
}

TEST_F(LaPageTest, KeysReachTheCaptureAndTheSearchBar)
{
    LaSubWindow *page = openThrough("bnAddLA");
    ASSERT_NE(page, nullptr);
    QApplication::setActiveWindow(win.get());
    page->setFocus();
    // Return on the capture tab starts a capture and gives the focus back to the page.
    page->captureEngine()->setMemorySize(1 << 20);
    QTest::keyClick(page, Qt::Key_Return);
    EXPECT_TRUE(page->isCapturing());
    EXPECT_EQ(QApplication::focusWidget(), page);
    ASSERT_TRUE(waitUntil([&] { return !page->isCapturing(); }, 15000));
    // With a report to search, Ctrl+F and F3 go to the search bar's text.
    QWidget *text = page->findChild<QWidget *>(QStringLiteral("edText1"));
    ASSERT_NE(text, nullptr);
    ASSERT_TRUE(waitUntil([&] { return text->isEnabled(); }, 15000));
    for (const auto &key : {QKeySequence(Qt::CTRL + Qt::Key_F), QKeySequence(Qt::Key_F3)}) {
        page->setFocus();
        QTest::keySequence(page, key);
        EXPECT_EQ(QApplication::focusWidget(), text) << key.toString().toStdString();
    }
    // Escape stops a running capture.
    page->captureEngine()->setMemorySize(256 << 20);
    page->setFocus();
    QTest::keyClick(page, Qt::Key_Return);
    ASSERT_TRUE(page->isCapturing());
    QTest::keyClick(page, Qt::Key_Escape);
    EXPECT_TRUE(waitUntil([&] { return !page->isCapturing(); }, 15000));
}

TEST_F(LaPageTest, SaveAfterEachAcquisitionWritesANumberedPageFile)
{
    ASSERT_TRUE(EnvSetting::setValue(EnvSetting::SaveWaveformAfterEachAcquisition, 1));
    LaSubWindow *page = openThrough("bnAddLA");
    ASSERT_NE(page, nullptr);
    const QDir dir(EnvSetting::workingDirectory());
    page->captureEngine()->setMemorySize(1 << 20);
    for (int run = 1; run <= 2; ++run) {
        page->ribbon()->button("bnLaStart")->click();
        ASSERT_TRUE(waitUntil([&] { return !page->isCapturing(); }, 15000));
        ASSERT_TRUE(waitUntil([&] { return dir.entryList({QStringLiteral("PL_*.PLW")}).size() == run; }, 15000))
            << dir.entryList().join(',').toStdString();
        EXPECT_FALSE(page->isModified()) << run;
    }
    // A saved capture opens again as a logic-analyzer file.
    const QString first = dir.filePath(dir.entryList({QStringLiteral("PL_*_0.PLW")}).value(0));
    EXPECT_EQ(probeCaptureFileKind(first), 1) << first.toStdString();
    ASSERT_TRUE(EnvSetting::setValue(EnvSetting::SaveWaveformAfterEachAcquisition, 0));
}

TEST_F(LaPageTest, TheRibbonsSaveReportSavesTheReportShown)
{
    LaSubWindow *page = openThrough("bnAddLA");
    ASSERT_NE(page, nullptr);
    page->captureEngine()->setMemorySize(1 << 20);
    page->ribbon()->button("bnLaStart")->click();
    ASSERT_TRUE(waitUntil([&] { return !page->isCapturing(); }, 15000));
    LaReportPane *pane = page->reports();
    ASSERT_NE(pane, nullptr);
    ASSERT_TRUE(waitUntil([&] { return pane->decodeView()->model() && pane->decodeView()->model()->rowCount() > 0; }, 15000));
    const QString path = folder.file(QStringLiteral("ribbon-report.csv"));
    testenv::answerReportExport(path);
    QSignalSpy saved(pane, &LaReportPane::saveFinished);
    page->ribbon()->setCurrentTab(0);
    page->ribbon()->button("bnSaveRpt")->click();
    ASSERT_TRUE(saved.wait(30000) || saved.count() > 0);
    EXPECT_EQ(saved.at(0).at(0).toInt(), 0);
    EXPECT_TRUE(testenv::readFile(path).startsWith("Row No.,Timestamp,"));
}

TEST_F(LaPageTest, AChangedPageSettingMarksThePageModifiedAtTheNextCheck)
{
    LaSubWindow *page = openThrough("bnAddLA");
    ASSERT_NE(page, nullptr);
    page->setModified(false);
    ASSERT_TRUE(waitUntil([&] { return page->settingsSnapshotTaken(); }, 10000));
    QTest::qWait(1200);
    EXPECT_FALSE(page->isModified());   // nothing changed: the checks leave it alone
    // A zoom-window choice on the ribbon (a page setting): modified within a
    // tick; choosing the old one again keeps the mark.
    LaToolBar *bar = page->ribbon();
    bar->on_ZoomWndMenuSelected(menuEntry(bar->zoomWindowMenu(), QStringLiteral("2 Labels")));
    ASSERT_TRUE(waitUntil([&] { return page->isModified(); }, 2500));
    bar->on_ZoomWndMenuSelected(menuEntry(bar->zoomWindowMenu(), QStringLiteral("4 Labels")));
    QTest::qWait(1200);
    EXPECT_TRUE(page->isModified());
    // Saved (the page unmodified again): the settings as they are become the reference.
    page->setModified(false);
    QTest::qWait(2300);
    EXPECT_FALSE(page->isModified());
}

// Help → User Manual on a system without a web browser: the desktop takes
// nothing, and a box tells the user where the manual is.
TEST_F(LaPageTest, TheUserManualWithoutABrowserSaysWhereItIs)
{
    LaSubWindow *page = openThrough("bnAddLA");
    ASSERT_NE(page, nullptr);
    QList<QUrl> asked;
    WYNMainWindow::setUrlOpener([&asked](const QUrl &url) {
        asked << url;
        return false;
    });
    KvBoxResponder::disable();   // the real box, its OK pressed
    QString title, text;
    modalanswer::whenModal([&](QWidget *w) {
        auto *box = qobject_cast<QMessageBox *>(w);
        if (!box)
            return;
        title = box->windowTitle();
        text = box->text();
        box->buttons().value(0)->click();
    });
    QAction *manual = nullptr;
    for (QAction *a : page->ribbon()->helpMenu()->actions())
        if (a->text() == QStringLiteral("User Manual"))
            manual = a;
    ASSERT_NE(manual, nullptr);
    manual->trigger();
    WYNMainWindow::setUrlOpener({});
    KvBoxResponder::enable();
    EXPECT_EQ(asked, QList<QUrl>{WYNMainWindow::supportUrl()});
    EXPECT_EQ(title, QStringLiteral("Help"));
    EXPECT_TRUE(text.contains(WYNMainWindow::supportUrl().toString())) << text.toStdString();
}

// The report strip's buttons are icons only: each says what it does when the
// pointer rests on it.
TEST_F(LaPageTest, TheReportButtonsSayWhatTheyDo)
{
    LaSubWindow *page = openThrough("bnAddLA");
    ASSERT_NE(page, nullptr);
    const char *const names[] = {"tbTransReport", "pbDecodeRpt", "bnRefreshDecode", "tbMeasRpt", "tbSaveReport",
                                 "tbGoto", "bnSearchSetting", "bnCancel", "bnSearchUp", "bnSearchDown"};
    for (const char *name : names) {
        auto *b = page->findChild<QToolButton *>(QLatin1String(name));
        ASSERT_NE(b, nullptr) << name;
        EXPECT_FALSE(b->toolTip().isEmpty()) << name;
    }
    EXPECT_EQ(page->findChild<QToolButton *>(QStringLiteral("bnRefreshDecode"))->toolTip(),
              QStringLiteral("Refresh Bus Decode"));
}

namespace {

// Bytes the process holds from the heap now.
size_t heapInUse()
{
#if defined(__SANITIZE_ADDRESS__)
    return __sanitizer_get_current_allocated_bytes();
#else
    return mallinfo2().uordblks;
#endif
}

// Whether the live store has come to the memory it keeps for good: a list
// whose window of entries has moved on past the end of its first chunk holds
// every chunk that window can span and from then on only reuses them (the
// chunks its oldest entries leave go to its tail). Before that the store
// takes its next chunk whenever the recording reaches it.
template <typename T>
bool listHoldsItsLastChunk(kVListBase<T> *base)
{
    auto *list = dynamic_cast<kVListRAM<T> *>(base);
    if (!list)
        return false;
    constexpr qint64 chunk = kVListRAM<T>::ChunkElements;
    return list->allocatedChunks() >= (list->Count() + chunk - 1) / chunk + 1;
}

bool storeHoldsItsLastChunk(WFM_LIST *store)
{
    if (!store)
        return false;
    QReadLocker lock(&store->rwLock);
    return listHoldsItsLastChunk(store->pTimeList) && listHoldsItsLastChunk(store->pDataList);
}

} // namespace

// A live recording runs for as long as the user likes; the page's device
// check ticks every second through it. A tick may leave nothing behind: the
// heap stays flat over 400 ticks (each tick gave the ribbon's setting
// buttons new icons, and every repaint of a disabled one added a pixmap to
// the cache). The heap is measured once the recording's store has taken all
// the memory it keeps (how soon depends on the machine's speed, not on the
// ticks).
TEST_F(LaPageTest, TheDeviceChecksOfALiveRecordingLeaveNothingBehind)
{
    LaSubWindow *page = openThrough("bnAddLA_Live");
    ASSERT_NE(page, nullptr);
    page->captureEngine()->setMemorySize(4 << 20);
    page->ribbon()->button("bnLaStart")->click();
    ASSERT_TRUE(page->isCapturing());
    QToolButton *threshold = page->ribbon()->button("bnLaThreshold");
    ASSERT_NE(threshold, nullptr);
    ASSERT_FALSE(threshold->isEnabled());   // drawn with the disabled form of its icon
    const qint64 iconKey = threshold->icon().cacheKey();
    auto ticks = [&](int n) {
        for (int i = 0; i < n; ++i) {
            page->checkDeviceConnection();
            QCoreApplication::processEvents();   // the repaints it asked for
        }
    };
    ticks(100);   // the first repaints fill their caches
    // The store fills and rolls on into the chunks it keeps.
    ASSERT_TRUE(waitUntil([&] { return storeHoldsItsLastChunk(page->captureEngine()->store()); }, 60000));
    // The demonstration instrument journals every call of the program (and
    // of the recording's reader, as fast as it reads): it starts empty here,
    // so its own growth stays small beside what the ticks could leave.
    ctl.clearJournal();
    const size_t before = heapInUse();
    ticks(400);
    const size_t after = heapInUse();
    EXPECT_EQ(threshold->icon().cacheKey(), iconKey);
    EXPECT_LT(double(after) - double(before), 256.0 * 1024) << "heap " << before << " -> " << after;
    page->ribbon()->button("bnLaStop")->click();
    ASSERT_TRUE(waitUntil([&] { return !page->isCapturing(); }, 15000));
}

TEST_F(LaPageTest, TheRowButtonsWorkAgainAfterACapture)
{
    // The add-label and delete-label buttons under the row names: disabled
    // while a capture runs, usable again when it has ended (no decoder row
    // here, so no decoder's end enables them).
    LaSubWindow *page = openThrough("bnAddLA");
    ASSERT_NE(page, nullptr);
    page->captureEngine()->setMemorySize(4 << 20);
    WaveformArea *area = page->waveformArea();
    auto *add = area->findChild<QPushButton *>(QStringLiteral("btnAddLabel"));
    auto *del = area->findChild<QPushButton *>(QStringLiteral("btnDelLabel"));
    ASSERT_NE(add, nullptr);
    ASSERT_NE(del, nullptr);
    // Pressing "+": its menu opens (closed again by the timer).
    const auto menuOpensOnPress = [&] {
        bool opened = false;
        QTimer::singleShot(200, [&] {
            if (QWidget *popup = QApplication::activePopupWidget()) {
                opened = popup == add->menu();
                popup->close();
            }
        });
        QTest::mouseClick(add, Qt::LeftButton, Qt::NoModifier, add->rect().center());
        QTest::qWait(300);
        return opened;
    };
    ASSERT_TRUE(menuOpensOnPress()) << "before any capture";

    page->ribbon()->button("bnLaStart")->click();
    EXPECT_FALSE(add->isEnabled()) << "while capturing";
    ASSERT_TRUE(waitUntil([&] { return !page->isCapturing(); }, 60000));
    QTest::qWait(50);
    EXPECT_TRUE(add->isEnabled());
    EXPECT_TRUE(del->isEnabled());
    EXPECT_TRUE(menuOpensOnPress()) << "after the capture";
    // "-" deletes the selected row (after its question, answered Yes).
    const int rows = area->labelCount();
    area->setRowSelected(rows - 1, true);
    QTimer::singleShot(200, [] {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->objectName() == QStringLiteral("deleteLabelsBox") && w->isVisible())
                for (QPushButton *b : w->findChildren<QPushButton *>())
                    if (b->text() == QStringLiteral("Yes"))
                        b->click();
    });
    QTest::mouseClick(del, Qt::LeftButton, Qt::NoModifier, del->rect().center());
    EXPECT_EQ(area->labelCount(), rows - 1);
}
