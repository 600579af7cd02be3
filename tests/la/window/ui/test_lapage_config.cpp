// The logic-analyzer page's capture settings in the whole program (offscreen,
// demonstration instrument): the ribbon's glitch filter button opens the
// hardware glitch filter dialog, whose block reaches the instrument, so the
// captured glitch channel holds no short pulses; the software glitch filter
// dialog filters the page's store after the capture and switching it off gives
// the captured data back.

#include "app/WYNMainWindow.h"
#include "app/StartPage.h"
#include "core/device/DrvLib.h"
#include "core/device/cMemManager.h"
#include "la/capture/LaCapture.h"
#include "la/config/GlitchFilter.h"
#include "la/config/ui/LaChannelSetting.h"
#include "widgets/ChannelLabel.h"
#include "la/config/LabelSetStore.h"
#include "la/decode/DecoderCatalog.h"
#include "la/decode/LaDecodeHandler.h"
#include "la/decode/LaDecoderPlugin.h"
#include "core/settings/EnvSetting.h"
#include "la/config/ui/LaUserComment.h"
#include "la/store/WfmList.h"
#include "la/waveform/ui/WaveformArea.h"
#include "la/window/ui/LaSubWindow.h"
#include "page/ribbon/LaToolBar.h"
#include "page/VirtualSubWindow.h"
#include "core/storage/cBinStream.h"
#include "widgets/GuiHelpers.h"
#include "sim/core/SimDriverControl.h"
#include "sim/core/TrafficScenario.h"
#include "support/LaPageFixture.h"
#include "support/TestEnv.h"
#include "support/TestPage.h"

#include <QApplication>
#include <QFile>
#include <QCheckBox>
#include <QDialog>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QPointer>
#include <QProgressBar>
#include <QRadioButton>
#include <QReadLocker>
#include <QSlider>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QDoubleSpinBox>
#include <QComboBox>
#include <QMenu>
#include <QMessageBox>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>

namespace {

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

class LaPageConfigTest : public LaPageFixture {
protected:
    LaSubWindow *openPage()
    {
        auto *page = openThrough("bnAddLA");
        // A row for each of the 16 channels: the capture records the channels of the rows.
        while (page && page->waveformArea()->labelCount() < 16)
            page->waveformArea()->onAddDefaultLabel();
        return page;
    }
    // A further page from the start page's button.
    LaSubWindow *openAnotherPage()
    {
        const int before = win->pageArea()->subWindowList(QMdiArea::CreationOrder).size();
        win->startPage()->findChild<QToolButton *>(QStringLiteral("bnAddLA"))->click();
        waitUntil([&] { return win->pageArea()->subWindowList(QMdiArea::CreationOrder).size() > before; }, 10000);
        return qobject_cast<LaSubWindow *>(
            virtualPageOf(win->pageArea()->subWindowList(QMdiArea::CreationOrder).value(before)));
    }
    bool capture(LaSubWindow *page)
    {
        page->captureEngine()->setChannelMask(-1);   // every channel, whatever rows the page shows
        page->ribbon()->button("bnLaStart")->click();
        return waitUntil([&] { return !page->isCapturing(); }, 60000);
    }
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
    ASSERT_TRUE(waitUntil([&] { return !page->softwareGlitchFilterRunning(); }, 30000));
    EXPECT_EQ(shortPulses(*store, glitch, 25000), 0);
    EXPECT_FALSE(page->statusHistory().filter(QStringLiteral("SWFilter")).isEmpty())
        << page->statusHistory().join('|').toStdString();

    // Switched off again: the captured data is back.
    onNextDialog([&](QDialog *dlg) {
        QTest::mouseClick(dlg->findChild<QPushButton *>("pbClaer"), Qt::LeftButton);
        QTest::mouseClick(dlg->findChild<QPushButton *>("pbOk"), Qt::LeftButton);
    });
    ASSERT_TRUE(page->openSWGlitchFilterDialog());
    ASSERT_TRUE(waitUntil([&] { return !page->softwareGlitchFilterRunning(); }, 30000));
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
    // Both notes travel with the page's file to another page.
    QByteArray bytes;
    {
        cBinStream out(&bytes, QIODevice::WriteOnly);
        ASSERT_TRUE(page->SaveSettings(out));
        out.finish();
    }
    LaSubWindow *other = openAnotherPage();
    ASSERT_NE(other, nullptr);
    {
        cBinStream in(&bytes, QIODevice::ReadOnly);
        ASSERT_TRUE(other->Load(in, false)) << other->fileError().toStdString();
    }
    ASSERT_EQ(other->noteCount(), 2);
    EXPECT_EQ(other->note(0).title(), "UART burst");
    EXPECT_EQ(other->note(0).description(), "The line starts here.");
    EXPECT_EQ(other->note(1).data, page->note(1).data);
    EXPECT_EQ(other->note(1).info.i64EndTime, page->note(1).info.i64EndTime);
    ASSERT_NE(other->noteWindow(1), nullptr);
    EXPECT_TRUE(qobject_cast<LaUserComment_Pic *>(other->noteWindow(1))->hasPicture());
    // A file whose note record is damaged (its size field) is refused with a
    // message, and the page keeps the notes it had.
    const QByteArray marker = QByteArray("UART burst");
    const int at = bytes.indexOf(marker);
    ASSERT_GT(at, 0);
    QByteArray damaged = bytes;
    const qint32 wrongSize = 200;
    std::memcpy(damaged.data() + at - offsetof(COMMENT_INFO, szTitle) + offsetof(COMMENT_INFO, iSize), &wrongSize, 4);
    {
        cBinStream in(&damaged, QIODevice::ReadOnly);
        EXPECT_FALSE(other->Load(in, false));
    }
    EXPECT_FALSE(other->fileError().isEmpty());
    EXPECT_EQ(other->noteCount(), 2);

    // Its delete button removes the first note; the last note takes its slot.
    QTest::mouseClick(page->noteWindow(0)->findChild<QToolButton *>("bnDelete"), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return page->noteCount() == 1; }, 10000));
    EXPECT_EQ(page->note(0).title(), "Picture 2");
    EXPECT_EQ(page->noteWindow(0), pic);
}

// Every capture setting of the page's settings block is saved with the page
// and restored by another page that loads it.
TEST_F(LaPageConfigTest, CaptureSettingsSurviveSaveAndReload)
{
    LaSubWindow *a = openPage();
    ASSERT_NE(a, nullptr);
    LaCapture *c = a->captureEngine();
    struct Setting {
        const char *name;
        std::function<void(LaSubWindow *)> set;
        std::function<bool(LaSubWindow *)> check;
    };
    const std::vector<Setting> table = {
        {"thresholds", [](LaSubWindow *p) { p->captureEngine()->setThreshold(1800, 0); p->captureEngine()->setThreshold(2500, 1); },
         [](LaSubWindow *p) { LaCaptureInfo i; p->captureEngine()->getCaptureInfo(i); return i.threshold0 == 1800 && i.threshold1 == 2500; }},
        {"memory", [](LaSubWindow *p) { p->captureEngine()->setMemorySize(64 << 20); },
         [](LaSubWindow *p) { return p->captureEngine()->memorySize() == (64 << 20); }},
        {"clock mode", [](LaSubWindow *p) { p->captureEngine()->setClockMode(2); },
         [](LaSubWindow *p) { return p->captureEngine()->clockMode() == 2; }},
        {"trigger position", [](LaSubWindow *p) { p->captureEngine()->trigRecord().u64TrigPos = 30; },
         [](LaSubWindow *p) { return p->captureEngine()->trigRecord().u64TrigPos == 30; }},
        {"hardware glitch filter",
         [](LaSubWindow *p) { quint8 b[16] = {0x08}; p->captureEngine()->setGlitchFilter(b, 4); },
         [](LaSubWindow *p) { return p->captureEngine()->glitchFilterBlock()[0] == 0x08 && p->captureEngine()->glitchFilterValue() == 4; }},
        {"software glitch filter",
         [](LaSubWindow *p) { SWFilterSettings s; s.enables[5] = 1; s.type = 2; s.width = 2.5; p->setSoftwareGlitchFilter(s); },
         [](LaSubWindow *p) { const SWFilterSettings &s = p->softwareGlitchFilter(); return s.enables[5] == 1 && s.type == 2 && s.width == 2.5; }},
        {"saved trigger record", [](LaSubWindow *p) { p->captureEngine()->savedTriggers().record(9)->u64TrigPos = 77; },
         [](LaSubWindow *p) { return p->captureEngine()->savedTriggers().record(9)->u64TrigPos == 77; }},
        {"capture times", [](LaSubWindow *p) { p->captureEngine()->setCaptureTimes(1700000000123, 222, 333); },
         [](LaSubWindow *p) { qint64 stop = 0, trig = 0; p->captureEngine()->getCaptureTimes(&stop, &trig);
                              return p->captureEngine()->captureStartTime() == 1700000000123 && trig == 222 && stop == 333; }},
        {"stop condition", [](LaSubWindow *p) { p->captureEngine()->setStopWithTime(true, 700); },
         [](LaSubWindow *p) { return p->captureEngine()->stopWithTime() && p->captureEngine()->stopTimeMs() == 700; }},
        {"port mapping", [](LaSubWindow *p) { p->captureEngine()->setPortMapping(3); },
         [](LaSubWindow *p) { return p->captureEngine()->portMapping() == 3; }},
    };
    for (const Setting &s : table)
        s.set(a);
    for (const Setting &s : table)
        ASSERT_TRUE(s.check(a)) << s.name << " (set)";
    Q_UNUSED(c);

    QByteArray bytes;
    {
        cBinStream out(&bytes, QIODevice::WriteOnly);
        ASSERT_TRUE(a->SaveSettings(out));
        out.finish();
    }
    auto *button = win->startPage()->findChild<QToolButton *>(QStringLiteral("bnAddLA"));
    button->click();
    waitUntil([&] { return win->pageArea()->subWindowList(QMdiArea::CreationOrder).size() > 1; }, 10000);
    auto *b = qobject_cast<LaSubWindow *>(virtualPageOf(win->pageArea()->subWindowList(QMdiArea::CreationOrder).value(1)));
    ASSERT_NE(b, nullptr);
    ASSERT_NE(b, a);
    for (const Setting &s : table)
        EXPECT_FALSE(s.check(b)) << s.name << " (a new page has its defaults)";
    cBinStream in(&bytes, QIODevice::ReadOnly);
    ASSERT_TRUE(b->Load(in, false)) << b->fileError().toStdString();
    for (const Setting &s : table)
        EXPECT_TRUE(s.check(b)) << s.name << " (reloaded)";

    // A damaged block is refused and applies nothing.
    QByteArray block = a->captureSettingsBlock(true);
    block.truncate(block.size() / 2);
    LaSubWindow *fresh = b;
    fresh->captureEngine()->setMemorySize(8 << 20);
    QString error;
    EXPECT_FALSE(fresh->loadCaptureSettingsBlock(block, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(fresh->captureEngine()->memorySize(), 8 << 20);
}

namespace {

// Answers the next boxes by pressing the button of the given role.
QMessageBox::ButtonRole g_answer = QMessageBox::YesRole;
int answerBox(QMessageBox *box)
{
    for (QAbstractButton *b : box->buttons()) {
        if (box->buttonRole(b) == g_answer) {
            b->click();
            return box->standardButton(b) ? int(box->standardButton(b)) : 0;
        }
    }
    return int(QMessageBox::Cancel);
}

QStringList rowTexts(WaveformArea *a)
{
    QStringList out;
    for (int i = 0; i < a->labelCount(); ++i) {
        const CHINFO &r = a->label(i);
        QStringList ch;
        for (int k = 0; k < r.iChCount; ++k)
            ch << QString::number(r.piChList[k]);
        out << QStringLiteral("%1:%2:%3").arg(r.name()).arg(r.iLabelType).arg(ch.join(','));
    }
    return out;
}

int answerOkBox(QMessageBox *)
{
    return QMessageBox::Ok;
}

// Answers boxes with one role while it lives; then with OK again, as the
// page surroundings do.
struct Responder {
    explicit Responder(QMessageBox::ButtonRole role)
    {
        g_answer = role;
        setMessageBoxResponder(answerBox);
    }
    ~Responder() { setMessageBoxResponder(answerOkBox); }
};

} // namespace

TEST_F(LaPageConfigTest, LabelRowsAreMergedDecomposedImportedAndKeptInSets)
{
    LaSubWindow *page = openPage();
    ASSERT_NE(page, nullptr);
    WaveformArea *a = page->waveformArea();
    ASSERT_EQ(a->labelCount(), 16);
    const QString row1 = a->label(1).name(), row3 = a->label(3).name();
    {
        Responder yes(QMessageBox::YesRole);
        for (int i = 0; i < a->labelCount(); ++i)
            a->setRowSelected(i, i == 1 || i == 3);
        page->mergeSelectedRows(*a, 1);
    }
    ASSERT_EQ(a->labelCount(), 15);
    EXPECT_EQ(rowTexts(a).value(1), QStringLiteral("%1:1:1,3").arg(row1));
    EXPECT_TRUE(a->label(1).uFlags & 0x80);
    EXPECT_TRUE(a->isRowSelected(1));
    {
        Responder no(QMessageBox::NoRole);   // "No": nothing changes
        for (int i = 0; i < a->labelCount(); ++i)
            a->setRowSelected(i, i == 0 || i == 2);
        page->mergeSelectedRows(*a, 0);
    }
    EXPECT_EQ(a->labelCount(), 15);

    // The bus back into channel rows, where it stood.
    page->decomposeBusRow(*a, 1);
    ASSERT_EQ(a->labelCount(), 16);
    EXPECT_EQ(rowTexts(a).value(1), QStringLiteral("%1-01:0:1").arg(row1));
    EXPECT_EQ(rowTexts(a).value(2), QStringLiteral("%1-03:0:3").arg(row1));

    // A label set saved here and recalled on a new page.
    ASSERT_TRUE(page->saveLabelSet(*a, QStringLiteral("SET1"), false));
    const QStringList saved = rowTexts(a);
    QMenu menu;
    page->fillLabelSetMenu(*a, &menu);
    QStringList texts;
    for (QAction *act : menu.actions())
        texts << act->text();
    EXPECT_TRUE(texts.contains("Save Label Settings"));
    EXPECT_TRUE(texts.contains("SET1"));

    // CSV rows appended ("No (Append)").
    const QString csv = folder.path() + "/labels.csv";
    ASSERT_TRUE(testenv::writeFile(csv, "CLK,5\r\nBUS,7..0\r\n"));
    {
        Responder append(QMessageBox::NoRole);
        ASSERT_TRUE(page->importLabelsFromCsv(*a, csv));
    }
    ASSERT_EQ(a->labelCount(), 18);
    EXPECT_EQ(rowTexts(a).value(17), "BUS:1:0,1,2,3,4,5,6,7");
    // A damaged CSV file imports nothing.
    const QString bad = folder.path() + "/bad.csv";
    ASSERT_TRUE(testenv::writeFile(bad, "CLK,5\r\nX,128\r\n"));
    {
        Responder cancel(QMessageBox::RejectRole);
        EXPECT_FALSE(page->importLabelsFromCsv(*a, bad));
    }
    EXPECT_EQ(a->labelCount(), 18);

    // Recalled: the saved rows replace the rows.
    ASSERT_TRUE(page->recallLabelSet(*a, QStringLiteral("SET1")));
    EXPECT_EQ(rowTexts(a), saved);
}

// A QuickSet choice reaches the instrument through the capture controller:
// both thresholds and the CAN default trigger (start of frame) in its
// 336-byte buffer.
TEST_F(LaPageConfigTest, QuickSetupProgramsTheInstrument)
{
    LaSubWindow *page = openPage();
    ASSERT_NE(page, nullptr);
    page->setQuickSetConfirmRunner([](const QString &, const QuickSetSettings &, const QuickSetSettings &, int,
                                      int *out) {
        *out = QuickSetFlags::SampleRate | QuickSetFlags::Threshold | QuickSetFlags::Port | QuickSetFlags::Trigger;
        return true;
    });
    const LaQuickSetRow *can = laQuickSetRow(2);
    ASSERT_NE(can, nullptr);
    ASSERT_EQ(can->protocolCode, 8);
    LaCapture *c = page->captureEngine();
    c->trigRecord().u64TrigPos = 25;
    ctl.clearJournal();
    page->on_QuickEnvSel(2, false);
    const std::string s = std::to_string(c->deviceSlot());
    const std::vector<std::string> j = ctl.journal();
    auto has = [&](const std::string &line) { return std::find(j.begin(), j.end(), line) != j.end(); };
    EXPECT_TRUE(has("paSetLAThreshold(" + s + "," + std::to_string(can->thresholdMv) + ")")) << ctl.journalText();
    EXPECT_TRUE(has("paSetI2CThreshold(" + s + "," + std::to_string(can->thresholdMv) + ")"));
    EXPECT_EQ(c->trigRecord().i32TrigType, 8);
    EXPECT_EQ(c->trigRecord().u64TrigPos, 25u);
    const std::vector<sim::SentCommand> sent = ctl.sentCommands();
    ASSERT_FALSE(sent.empty());
    ASSERT_EQ(sent.back().bytes.size(), 336u);
    EXPECT_EQ(sent.back().bytes[109], 0x20) << "start of frame";
    EXPECT_EQ(sent.back().bytes, std::vector<uint8_t>(c->trigBuffer().data(), c->trigBuffer().data() + 336));

    // A port taken by the quick setup names its channel in the waveform area
    // (and in the channel settings popup's channel menu).
    c->applyQuickSetup(34, true, 1600);
    WaveformArea *a = page->waveformArea();
    EXPECT_EQ(a->mappedPortNames(), QStringList{QStringLiteral("DP Aux")});
    EXPECT_EQ(a->mappedPortBegin(), 15);
    int row15 = -1;
    for (int i = 0; i < a->labelCount(); ++i)
        if (a->label(i).iLabelType == kLaRowChannel && a->label(i).firstChannel() == 15)
            row15 = i;
    ASSERT_GE(row15, 0);
    EXPECT_TRUE(a->label(row15).uFlags & kLaRowFlagMappedPort);
    LaChannelSetting *popup = page->openChannelSettings(*a, row15, a->mapToGlobal(QPoint(200, 50)));
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup->channelMenu()->actions().at(15)->text(), QStringLiteral("DP Aux"));
    popup->on_ForceClose();
}

// A click on a row of the page's waveform area opens the row's channel
// settings popup next to it; its edits reach the row at once; Escape closes it.
TEST_F(LaPageConfigTest, ChannelSettingsPopupEditsTheClickedRow)
{
    LaSubWindow *page = openPage();
    ASSERT_NE(page, nullptr);
    WaveformArea *a = page->waveformArea();
    ASSERT_GE(a->labelCount(), 4);
    for (int i = 0; i < a->labelCount(); ++i)
        a->setRowSelected(i, false);
    // A row the label column shows (the page scrolled to its last row).
    int row = -1;
    for (int i = 0; i < a->labelCount() && row < 0; ++i) {
        const QRect r = a->labelWidget(i)->geometry();
        if (r.top() >= 0 && r.bottom() < a->labelColumnRect().height())
            row = i;
    }
    ASSERT_GE(row, 0);
    const QRect g = a->labelWidget(row)->geometry();
    const QPoint at = a->labelColumnRect().topLeft() + QPoint(g.center().x() + 20, g.center().y());
    QTest::mouseClick(a, Qt::LeftButton, Qt::NoModifier, at);
    LaChannelSetting *popup = page->channelSettingsPopup();
    ASSERT_NE(popup, nullptr);
    EXPECT_TRUE(popup->isVisible());
    EXPECT_EQ(a->currentRow(), row);
    const QPoint local = a->mapFromGlobal(popup->pos());
    EXPECT_GT(local.x(), a->labelColumnRect().right()) << "right of the label column";

    auto *name = popup->findChild<QLineEdit *>(QStringLiteral("enLabelName"));
    ASSERT_NE(name, nullptr);
    name->setText(QStringLiteral("STROBE"));
    QTest::keyClick(name, Qt::Key_Return);
    EXPECT_EQ(a->label(row).name(), QStringLiteral("STROBE"));
    popup->colorMenu()->actions().at(9)->trigger();
    EXPECT_EQ(a->label(row).iColorIdx, 9u);
    const int first = a->label(row).firstChannel();
    QTest::mouseClick(popup->findChild<QRadioButton *>(QStringLiteral("raParaBus")), Qt::LeftButton);
    EXPECT_EQ(a->label(row).iLabelType, quint32(kLaRowBus));
    EXPECT_EQ(a->label(row).iChCount, 8);
    EXPECT_EQ(a->label(row).firstChannel(), first);
    const QString dir = qEnvironmentVariable("PELLUCAST_SCREENSHOT_DIR");
    if (!dir.isEmpty())
        popup->grab().save(dir + QStringLiteral("/la_page_channel_popup.png"));

    QPointer<LaChannelSetting> gone(popup);
    QTest::keyClick(popup, Qt::Key_Escape);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(gone.isNull());
    EXPECT_EQ(a->label(row).name(), QStringLiteral("STROBE"));
}

// A label set keeps the decoder settings of its protocol rows (without the
// memory references a decoder holds while it runs); recalled on another page
// the rows' decoders get them back. A damaged settings file recalls nothing.
TEST_F(LaPageConfigTest, LabelSetsKeepTheDecoderSettingsOfProtocolRows)
{
    DecoderCatalog catalog;
    const int uart = DecoderCatalog::indexOf(QStringLiteral("UART"));
    ASSERT_GE(uart, 0);
    LaSubWindow *page = openPage();
    ASSERT_NE(page, nullptr);
    WaveformArea *a = page->waveformArea();
    if (a->sampleRate() == 0)
        a->setSampleRate(200000000);
    CHINFO r;
    std::memset(static_cast<void *>(&r), 0, sizeof r);
    r.setName(QStringLiteral("SERIAL"));
    r.iLabelType = kLaRowProtocol;
    r.iDecodeIdx = uart;
    const QByteArray plugin = DecoderCatalog::pluginNames().value(uart).toLatin1();
    std::memcpy(r.szDecodeName, plugin.constData(), size_t(qMin(15, plugin.size())));
    r.iHeight = 40;
    const qint32 ch = 6;
    r.setChannels(&ch, 1);
    ASSERT_TRUE(a->onAddLabel(&r));
    r.clear();
    const int row = a->labelCount() - 1;
    a->setQuietDecode(true);
    a->startDecoders(row);
    a->setQuietDecode(false);
    LaDecodeHandler *h = a->decodeHandler(row);
    ASSERT_NE(h, nullptr);
    h->applyDefaultSettings();
    h->context().aux[3] = 57600;
    h->context().channelMap[0] = 6;
    h->context().rowWord = 7;
    ASSERT_TRUE(page->saveLabelSet(*a, QStringLiteral("WITH UART"), false));

    // The stored block carries no memory references.
    LabelSetStore store(EnvSetting::workingDirectory());
    QByteArray block;
    ASSERT_TRUE(store.recallDecodeSettings(row, QStringLiteral("WITH UART"), &block));
    ASSERT_EQ(block.size(), int(sizeof(LaDecoderContext)));
    LaDecoderContext stored;
    std::memcpy(static_cast<void *>(&stored), block.constData(), sizeof stored);
    EXPECT_EQ(stored.sampleAccess, nullptr);
    EXPECT_EQ(stored.textSink, nullptr);
    EXPECT_EQ(stored.stopFlag, nullptr);
    EXPECT_EQ(stored.hostValues, nullptr);
    EXPECT_EQ(stored.aux[3], 57600);

    LaSubWindow *other = openAnotherPage();
    ASSERT_NE(other, nullptr);
    WaveformArea *b = other->waveformArea();
    if (b->sampleRate() == 0)
        b->setSampleRate(200000000);
    ASSERT_TRUE(other->recallLabelSet(*b, QStringLiteral("WITH UART")));
    ASSERT_EQ(b->labelCount(), a->labelCount());
    EXPECT_EQ(b->label(row).name(), QStringLiteral("SERIAL"));
    LaDecodeHandler *hb = b->decodeHandler(row);
    ASSERT_NE(hb, nullptr);
    EXPECT_EQ(hb->context().aux[3], 57600);
    EXPECT_EQ(hb->context().channelMap[0], 6);
    EXPECT_EQ(hb->context().rowWord, 7);
    EXPECT_TRUE(hb->isConfigured());
    ASSERT_TRUE(waitUntil([&] { return !b->isDecodeBusy(); }, 30000));

    // A damaged decoder settings file: the recall is refused, the rows stay.
    QFile f(store.decodeFilePath());
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    f.seek(1);
    const qint32 count = 1000000;
    f.write(reinterpret_cast<const char *>(&count), 4);
    f.close();
    b->onDelLabel(0);
    const int left = b->labelCount();
    EXPECT_FALSE(other->recallLabelSet(*b, QStringLiteral("WITH UART")));
    EXPECT_EQ(b->labelCount(), left);
}

// The boxes and the Memory Usage dialog through the real widgets: the ribbon's
// Memory button opens the dialog whose OK sets the capture memory; merging asks
// in a real question box whose Yes button combines the rows.
TEST_F(LaPageConfigTest, MemoryDialogAndMergeQuestionThroughTheirWidgets)
{
    LaSubWindow *page = openPage();
    ASSERT_NE(page, nullptr);
    bool shown = false;
    onNextDialog([&](QDialog *dlg) {
        shown = true;
        EXPECT_EQ(dlg->windowTitle(), "Memory Usage");
        auto *slider = dlg->findChild<QSlider *>("slMemory");
        ASSERT_NE(slider, nullptr);
        slider->setValue(1);   // the smallest buffer: 16 MB at least
        QTest::mouseClick(dlg->findChild<QPushButton *>("okButton"), Qt::LeftButton);
    });
    page->ribbon()->button("bnLaMemory")->click();
    ASSERT_TRUE(shown);
    const qint64 mb = page->captureEngine()->memorySize() >> 20;
    EXPECT_GE(mb, 16);
    EXPECT_LT(mb, 1024) << "1 % of the free memory, not the default";

    WaveformArea *a = page->waveformArea();
    for (int i = 0; i < a->labelCount(); ++i)
        a->setRowSelected(i, i == 4 || i == 5);
    bool asked = false;
    QTimer::singleShot(50, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box)
            return;
        asked = true;
        EXPECT_EQ(box->text(), "Do you wish to combine the selected labels?");
        for (QAbstractButton *b : box->buttons())
            if (box->buttonRole(b) == QMessageBox::YesRole)
                QTest::mouseClick(b, Qt::LeftButton);
    });
    const int before = a->labelCount();
    setMessageBoxResponder(nullptr);   // the real box, run modally
    page->mergeSelectedRows(*a, 4);
    setMessageBoxResponder(answerOkBox);
    EXPECT_TRUE(asked);
    EXPECT_EQ(a->labelCount(), before - 1);
    EXPECT_EQ(a->label(4).iChCount, 2);
}

// The Memory Usage dialog from the ribbon names the page's capture memory
// against the free memory: it showed "16 MB (100%)" beside the ribbon's
// "Memory 250MB" (the free memory read as 0), and its OK made the capture
// memory 16 MB.
TEST_F(LaPageConfigTest, TheMemoryDialogShowsThePagesMemoryAgainstTheFreeMemory)
{
    static const cMemManager::Probe probe{[](quint64 *bytes) {
                                              *bytes = quint64(4096) << 20;   // 4 GiB free
                                              return true;
                                          },
                                          [] { return quint64(64) << 20; }};
    cMemManager::setProbe(&probe);
    LaSubWindow *page = openPage();
    ASSERT_NE(page, nullptr);
    page->captureEngine()->setMemorySize(qint64(250) << 20);
    QString shown;
    onNextDialog([&](QDialog *dlg) {
        auto *bar = dlg->findChild<QProgressBar *>("pbMemory");
        ASSERT_NE(bar, nullptr);
        shown = bar->text();
        QTest::mouseClick(dlg->findChild<QPushButton *>("okButton"), Qt::LeftButton);
    });
    page->ribbon()->button("bnLaMemory")->click();
    cMemManager::setProbe(nullptr);
    // 250 MB of the 3276 MB a capture may fill (80 % of the free memory): 8 %,
    // the bar naming the memory of its step.
    EXPECT_TRUE(shown.endsWith(QLatin1String(" MB (8%)"))) << shown.toStdString();
    const qint64 mb = page->captureEngine()->memorySize() >> 20;
    EXPECT_GE(mb, 250 - 33);
    EXPECT_LE(mb, 250 + 33);
}
