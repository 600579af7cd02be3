// The logic-analyzer page's capture settings in the whole program (offscreen,
// demonstration instrument): the ribbon's glitch filter button opens the
// hardware glitch filter dialog, whose block reaches the instrument, so the
// captured glitch channel holds no short pulses; the software glitch filter
// dialog filters the page's store after the capture and switching it off gives
// the captured data back.

#include "app/WYNMainWindow.h"
#include "app/StartPage.h"
#include "core/device/DrvLib.h"
#include "la/capture/LaCapture.h"
#include "la/config/GlitchFilter.h"
#include "la/config/ui/LaUserComment.h"
#include "la/store/WfmList.h"
#include "la/waveform/ui/WaveformArea.h"
#include "la/window/ui/LaSubWindow.h"
#include "la/window/ui/LaToolBar.h"
#include "page/VirtualSubWindow.h"
#include "sim/core/SimDriverControl.h"
#include "sim/core/TrafficScenario.h"
#include "support/TestEnv.h"
#include "support/TestPage.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QReadLocker>
#include <QSlider>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QDoubleSpinBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>

#include <gtest/gtest.h>

#include <functional>

namespace {

bool waitFor(const std::function<bool()> &done, int ms)
{
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > ms)
            return false;
        QTest::qWait(20);
    }
    return true;
}

// High pulses of a channel shorter than `belowPs`.
int shortPulses(WFM_LIST &w, int channel, quint64 belowPs, int *allPulses = nullptr)
{
    QReadLocker lock(&w.rwLock);
    int n = 0, all = 0;
    quint64 rise = 0;
    int prev = 0;
    for (qint64 i = 0; i < w.count(); ++i) {
        const int level = w.sampleBit(i, channel);
        if (level && !prev)
            rise = w.timeAt(i);
        if (!level && prev) {
            ++all;
            if (w.timeAt(i) - rise < belowPs)
                ++n;
        }
        prev = level;
    }
    if (allPulses)
        *allPulses = all;
    return n;
}

// Once the next modal dialog is up, runs `act` on it.
void onNextDialog(const std::function<void(QDialog *)> &act)
{
    QTimer::singleShot(50, [act] {
        auto *dlg = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        if (dlg)
            act(dlg);
    });
}

class LaPageConfigTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(ctl.isLoaded()) << ctl.errorString().toStdString();
        ctl.clearSettings();
        DrvLib::unload();
        ASSERT_TRUE(DrvLib::load());
        win = PageTestSurroundings::makeWindow();
        registerLaPageFactories();
        win->resize(1400, 1000);
        win->show();
    }
    void TearDown() override
    {
        win.reset();
        TestPage::registerFactories();
        VirtualSubWindow::registerFactory(kLaLivePageKind, {});
        surroundings.reset();
        ctl.clearSettings();
    }
    LaSubWindow *openPage()
    {
        auto *button = win->startPage()->findChild<QToolButton *>(QStringLiteral("bnAddLA"));
        if (!button)
            return nullptr;
        button->setVisible(true);
        button->click();
        QTest::qWait(50);
        QMdiSubWindow *sub = win->pageArea()->subWindowList(QMdiArea::CreationOrder).value(0);
        auto *page = qobject_cast<LaSubWindow *>(virtualPageOf(sub));
        // A row for each of the 16 channels: the capture records the channels of the rows.
        while (page && page->waveformArea()->labelCount() < 16)
            page->waveformArea()->onAddDefaultLabel();
        return page;
    }
    bool capture(LaSubWindow *page)
    {
        page->captureEngine()->setChannelMask(-1);   // every channel, whatever rows the page shows
        page->ribbon()->button("bnLaStart")->click();
        return waitFor([&] { return !page->isCapturing(); }, 60000);
    }

    testenv::ScopedTestFolder folder;
    std::unique_ptr<PageTestSurroundings> surroundings{new PageTestSurroundings};
    sim::DriverControl ctl;
    std::unique_ptr<WYNMainWindow> win;
};

} // namespace

TEST_F(LaPageConfigTest, HardwareGlitchFilterFromTheRibbonReachesTheInstrument)
{
    LaSubWindow *page = openPage();
    ASSERT_NE(page, nullptr);
    page->captureEngine()->setMemorySize(16 << 20);
    const int glitch = sim::channels::Glitch;
    ASSERT_TRUE(capture(page));
    WFM_LIST *store = page->waveformArea()->store();
    int before = 0;
    ASSERT_GT(shortPulses(*store, glitch, 25000, &before), 0)
        << "the scenario's glitches are captured: " << store->count() << " entries to "
        << (store->count() ? store->timeAt(store->count() - 1) : 0) << " ps at " << page->captureEngine()->capturedSampleRate()
        << " pods " << page->podCount() << "x" << page->channelsPerPod() << " mode " << page->captureEngine()->workMode() << " rows " << page->waveformArea()->labelCount() << " row13 " << page->waveformArea()->label(13).firstChannel()
        << " bits " << store->u16SampleBits << " pulses " << before << " first " << store->timeAt(0) << " second " << store->timeAt(1)
        << " states " << [&] { quint16 a = 0, b = 0; store->readSample(0, &a); store->readSample(store->count() / 2, &b); return QString::number(a, 16) + "/" + QString::number(b, 16); }().toStdString();

    // The ribbon's button, the dialog's own controls and its OK button.
    bool shown = false;
    onNextDialog([&](QDialog *dlg) {
        shown = true;
        auto boxes = dlg->findChildren<QCheckBox *>();
        for (QCheckBox *b : boxes)
            if (b->text() == QStringLiteral("Ch %1").arg(glitch))
                b->setChecked(true);
        dlg->findChild<QSlider *>("hlFilterValue")->setValue(7);
        QTest::mouseClick(dlg->findChild<QPushButton *>("bnOK"), Qt::LeftButton);
    });
    page->ribbon()->button("bnGlitchFilter")->click();
    ASSERT_TRUE(shown);
    GlitchFilterData g;
    std::memcpy(g.channels, page->captureEngine()->glitchFilterBlock(), 16);
    g.value = page->captureEngine()->glitchFilterValue();
    EXPECT_TRUE(glitchFilterChannel(g, glitch));
    EXPECT_EQ(g.value & 0xFF, 7u);
    EXPECT_EQ(page->glitchFilterSummaryText(), "35 ns");

    ASSERT_TRUE(capture(page));
    int after = 0;
    EXPECT_EQ(shortPulses(*store, glitch, 25000, &after), 0) << "the instrument dropped the 5..20 ns pulses";
    // The other channels still change (the counter bus, for one).
    int counter = 0;
    shortPulses(*store, sim::channels::CounterFirst, 1, &counter);
    EXPECT_GT(counter, 10);
}

TEST_F(LaPageConfigTest, SoftwareGlitchFilterFiltersTheStoreAndGivesItBack)
{
    LaSubWindow *page = openPage();
    ASSERT_NE(page, nullptr);
    page->captureEngine()->setMemorySize(16 << 20);
    const int glitch = sim::channels::Glitch;
    ASSERT_TRUE(capture(page));
    WFM_LIST *store = page->waveformArea()->store();
    int pulses = 0;
    const int glitches = shortPulses(*store, glitch, 25000, &pulses);
    ASSERT_GT(glitches, 0);
    const qint64 entries = store->count();

    // Channel 13, 50 ns: accepted, the filter runs over the store.
    onNextDialog([&](QDialog *dlg) {
        for (QCheckBox *b : dlg->findChildren<QCheckBox *>())
            if (b->text() == QStringLiteral("Ch %1").arg(glitch))
                b->setChecked(true);
        dlg->findChild<QComboBox *>("cbType")->setCurrentIndex(3);
        dlg->findChild<QDoubleSpinBox *>("spValue")->setValue(50);
        QTest::mouseClick(dlg->findChild<QPushButton *>("pbOk"), Qt::LeftButton);
    });
    ASSERT_TRUE(page->openSWGlitchFilterDialog());
    ASSERT_TRUE(waitFor([&] { return !page->softwareGlitchFilterRunning(); }, 30000));
    EXPECT_EQ(shortPulses(*store, glitch, 25000), 0);
    EXPECT_FALSE(page->statusHistory().filter(QStringLiteral("SWFilter")).isEmpty())
        << page->statusHistory().join('|').toStdString();

    // Switched off again: the captured data is back.
    onNextDialog([&](QDialog *dlg) {
        QTest::mouseClick(dlg->findChild<QPushButton *>("pbClaer"), Qt::LeftButton);
        QTest::mouseClick(dlg->findChild<QPushButton *>("pbOk"), Qt::LeftButton);
    });
    ASSERT_TRUE(page->openSWGlitchFilterDialog());
    ASSERT_TRUE(waitFor([&] { return !page->softwareGlitchFilterRunning(); }, 30000));
    EXPECT_EQ(shortPulses(*store, glitch, 25000), glitches);
    EXPECT_EQ(store->count(), entries);
}

TEST_F(LaPageConfigTest, TwoNotesOnAPage)
{
    LaSubWindow *page = openPage();
    ASSERT_NE(page, nullptr);
    page->captureEngine()->setMemorySize(4 << 20);
    ASSERT_TRUE(capture(page));
    WaveformArea *area = page->waveformArea();
    const QRect wave = area->waveRect();
    const QRect band1(wave.left() + 450, wave.top() + 30, 120, 60);
    const QRect band2(wave.left() + 800, wave.top() + 160, 80, 40);
    ASSERT_EQ(page->addNote(0, band1), 0);
    ASSERT_EQ(page->addNote(1, band2), 1);
    ASSERT_EQ(page->noteCount(), 2);
    EXPECT_EQ(page->note(0).title(), "Note 1");
    EXPECT_EQ(page->note(1).title(), "Picture 2");
    EXPECT_EQ(page->note(0).info.i64StartTime, area->xToTimestamp(band1.left()));
    // The text note's own controls edit its record.
    auto *title = page->noteWindow(0)->findChild<QLineEdit *>("edTitle");
    auto *text = page->noteWindow(0)->findChild<QPlainTextEdit *>("edDescription");
    ASSERT_TRUE(title && text);
    title->setText("UART burst");
    text->setPlainText("The line starts here.");
    QTest::keyClick(title, Qt::Key_Return);
    EXPECT_EQ(page->note(0).title(), "UART burst");
    EXPECT_EQ(page->note(0).description(), "The line starts here.");
    // A picture for the second note.
    QImage img(64, 40, QImage::Format_RGB32);
    img.fill(QColor(40, 120, 200));
    const QString png = folder.path() + "/pic.png";
    ASSERT_TRUE(img.save(png));
    auto *pic = qobject_cast<LaUserComment_Pic *>(page->noteWindow(1));
    ASSERT_NE(pic, nullptr);
    EXPECT_FALSE(pic->loadPictureFile(folder.path() + "/missing.png"));
    ASSERT_TRUE(pic->loadPictureFile(png));
    EXPECT_GT(page->note(1).info.iDataSize, 0);
    // The marks and connectors over the waveform.
    QImage over(area->size(), QImage::Format_ARGB32);
    over.fill(Qt::transparent);
    {
        QPainter p(&over);
        page->paintNotes(p);
    }
    EXPECT_NE(over.pixelColor(band1.left() + 1, band1.top()).alpha(), 0) << "the first mark's top edge";
    QTest::qWait(50);
    const QString dir = qEnvironmentVariable("PELLUCAST_SCREENSHOT_DIR");
    if (!dir.isEmpty()) {
        QImage shot = page->grab().toImage();
        QPainter p(&shot);
        p.translate(area->mapTo(page, QPoint(0, 0)));
        page->paintNotes(p);
        p.end();
        shot.save(dir + QStringLiteral("/la_page_two_notes.png"));
    }
    // Its delete button removes the first note; the last note takes its slot.
    QTest::mouseClick(page->noteWindow(0)->findChild<QToolButton *>("bnDelete"), Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return page->noteCount() == 1; }, 2000));
    EXPECT_EQ(page->note(0).title(), "Picture 2");
    EXPECT_EQ(page->noteWindow(0), pic);
}
