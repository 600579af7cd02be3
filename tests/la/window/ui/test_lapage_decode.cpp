// The logic-analyzer page's protocol rows in the whole program (offscreen,
// demonstration instrument): a UART row decodes by itself when a capture ends
// and when its saved capture is opened again; the notes question before a
// capture; deleting rows from the ribbon's option.

#include "app/StartPage.h"
#include "app/WynPageOps.h"
#include "la/decode/LaDecodeHandler.h"
#include "la/config/ui/LaChannelSetting.h"
#include "la/config/ui/LaUserComment.h"
#include "la/decode/LaDecodeReport.h"
#include "la/store/WfmList.h"
#include "la/report/LaTransitionReport.h"
#include "la/report/ui/LaReportPane.h"
#include "la/waveform/ui/WaveformArea.h"
#include "la/window/ui/LaSubWindow.h"
#include "page/ribbon/LaToolBar.h"
#include "page/VirtualSubWindow.h"
#include "sim/core/TrafficScenario.h"
#include "support/LaPageFixture.h"
#include "support/ModalAnswer.h"
#include "support/TestEnv.h"
#include "widgets/ChannelLabel.h"
#include "widgets/ProtocolPicker.h"
#include "widgets/kVMessageBox.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QCursor>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPointer>
#include <QTableView>
#include <QMessageBox>
#include <QPushButton>
#include <QReadLocker>
#include <QStyle>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <vector>

namespace {

// The first label's context menu opened with the mouse: the protocol picker
// of its "Add Protocol Decode" entry (nullptr when there is none).
ProtocolPickerWidget *decodePicker(WaveformArea *a)
{
    const QPoint at = a->labelColumnRect().topLeft() + a->labelWidget(0)->geometry().center();
    QTest::mousePress(a, Qt::RightButton, Qt::NoModifier, at);
    QTest::mouseRelease(a, Qt::RightButton, Qt::NoModifier, at);
    QMenu *menu = nullptr;
    for (QMenu *m : a->findChildren<QMenu *>())
        if (m->isVisible())
            menu = m;
    if (!menu)
        return nullptr;
    for (QAction *e : menu->actions())
        if (e->menu() && e->text() == QStringLiteral("Add Protocol Decode"))
            return e->menu()->findChild<ProtocolPickerWidget *>();
    return nullptr;
}

// The first channel row of `channel` (-1: none) and how many there are.
int channelRowOf(const WaveformArea *a, int channel, int *count = nullptr)
{
    int first = -1, n = 0;
    for (int i = 0; i < a->labelCount(); ++i)
        if (a->label(i).iLabelType == kLaRowChannel && a->label(i).firstChannel() == channel) {
            if (first < 0)
                first = i;
            ++n;
        }
    if (count)
        *count = n;
    return first;
}

// Adds a protocol row through the label menu's picker; its settings
// dialog is answered with its OK button. The dialog's title, or "" when none came.
QString addDecoderThroughTheMenu(WaveformArea *a, const QString &protocol)
{
    ProtocolPickerWidget *picker = decodePicker(a);
    if (!picker)
        return QString();
    QString title;
    modalanswer::whenModal([&](QWidget *d) {
        title = d->windowTitle();
        if (auto *box = d->findChild<QDialogButtonBox *>())
            box->button(QDialogButtonBox::Ok)->click();
    });
    if (!picker->selectProtocol(protocol))
        return QString();
    picker->activateCurrent();
    return title;
}

std::vector<int> decoded(const LaDecodeHandler *h)
{
    std::vector<int> out;
    for (qint64 i = 0; h && i < h->resultCount(); ++i)
        out.push_back(h->resultValues()[i] & 0x1FF);
    return out;
}

class LaPageDecodeTest : public LaPageFixture {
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
        KvBoxResponder::disable();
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
    // Runs a capture from the ribbon to its end.
    bool capture(LaSubWindow *p)
    {
        p->ribbon()->button("bnLaStart")->click();
        return waitUntil([&] { return !p->isCapturing(); }, 60000);
    }
    // A new page with a small capture memory, after one capture (nullptr when that failed).
    LaSubWindow *openCapturedPage()
    {
        LaSubWindow *p = openLaPage();
        if (!p)
            return nullptr;
        p->captureEngine()->setMemorySize(4 << 20);
        return capture(p) ? p : nullptr;
    }

    WynPageOps *ops = nullptr;
    QStringList dialogAnswers;
};

} // namespace

TEST_F(LaPageDecodeTest, AUartRowDecodesByItselfAfterTheCaptureAndAfterTheFileIsOpened)
{
    LaSubWindow *p = openLaPage();
    ASSERT_NE(p, nullptr);
    p->captureEngine()->setMemorySize(16 << 20);
    WaveformArea *a = p->waveformArea();
    ASSERT_TRUE(a->addQuickSetProtocol(QStringLiteral("UART (RS232)"), false, true));
    ASSERT_EQ(a->label(1).firstChannel(), sim::channels::UartTx);
    ASSERT_TRUE(waitUntil([&] { return !a->isDecodeBusy(); }, 30000));
    ASSERT_TRUE(decoded(a->decodeHandler(0)).empty());   // nothing captured yet

    ASSERT_TRUE(capture(p));
    // Nobody presses Decode: the row decodes the new samples.
    ASSERT_TRUE(waitUntil([&] { return !a->isDecodeBusy() && a->decodeHandler(0)->isDecoded(); }, 60000));
    const std::vector<int> first = decoded(a->decodeHandler(0));
    ASSERT_GT(first.size(), 10u);
    ASSERT_NE(a->decodeReportModel(0), nullptr);
    EXPECT_GT(a->decodeReportModel(0)->rowCount(), 0);

    // Saved, closed and opened again: decoded again by itself, the same characters.
    const QString file = folder.file(QStringLiteral("uart.PLW"));
    dialogAnswers << file;
    ASSERT_TRUE(ops->onSave_triggered(sub(0)));
    sub(0)->close();
    ASSERT_TRUE(waitUntil([&] { return ops->pageCount() == 0; }, 10000));
    ops->onOpenFile(file);
    ASSERT_EQ(ops->pageCount(), 1);
    LaSubWindow *q = page(0);
    ASSERT_NE(q, nullptr);
    WaveformArea *b = q->waveformArea();
    ASSERT_EQ(b->label(0).iLabelType, quint32(kLaRowProtocol));
    ASSERT_TRUE(waitUntil([&] { return b->decodeHandler(0) && b->decodeHandler(0)->isDecoded() && !b->isDecodeBusy(); },
                          60000));
    EXPECT_EQ(decoded(b->decodeHandler(0)), first);
}

TEST_F(LaPageDecodeTest, ACaptureAsksWhetherTheNotesGo)
{
    LaSubWindow *p = openLaPage();
    ASSERT_NE(p, nullptr);
    p->captureEngine()->setMemorySize(16 << 20);
    const QRect wave = p->waveformArea()->waveRect();
    ASSERT_EQ(p->addNote(0, QRect(wave.left() + 100, wave.top() + 20, 80, 30)), 0);

    // The notes question among the boxes of a start (the demonstration
    // instrument's notice answers as the responder's default).
    auto notesQuestions = [] {
        QList<KvBoxResponder::Asked> found;
        for (const KvBoxResponder::Asked &a : KvBoxResponder::asked())
            if (a.text.contains(QStringLiteral("Notes")))
                found << a;
        return found;
    };
    // No keeps the note; a remote client's capture asks nothing; Yes removes it.
    KvBoxResponder::enable({1});
    ASSERT_TRUE(capture(p));
    QList<KvBoxResponder::Asked> asked = notesQuestions();
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked[0].title, QStringLiteral("User Notes"));
    EXPECT_EQ(asked[0].text, QStringLiteral("Remove all the User Notes?"));
    EXPECT_EQ(asked[0].buttons, QStringList({"Yes", "No"}));
    EXPECT_EQ(p->noteCount(), 1);
    KvBoxResponder::enable();
    p->setRemoteStartMark(true);
    ASSERT_TRUE(capture(p));
    EXPECT_TRUE(notesQuestions().isEmpty());
    EXPECT_EQ(p->noteCount(), 1);
    KvBoxResponder::disable();

    // The real box, "Yes" pressed in it (the demonstration notice is answered with OK).
    bool shown = false;
    QTimer presser;
    QObject::connect(&presser, &QTimer::timeout, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box)
            return;
        const bool notes = box->windowTitle() == QLatin1String("User Notes");
        shown = shown || notes;
        for (QAbstractButton *b : box->buttons())
            if (b->text() == QLatin1String(notes ? "Yes" : "OK"))
                b->click();
    });
    presser.start(20);
    ASSERT_TRUE(capture(p));
    presser.stop();
    EXPECT_TRUE(shown);
    EXPECT_EQ(p->noteCount(), 0);
    // Without notes nothing is asked.
    KvBoxResponder::enable();
    ASSERT_TRUE(capture(p));
    EXPECT_TRUE(notesQuestions().isEmpty());
}

TEST_F(LaPageDecodeTest, TheRibbonsDeleteOptionDeletesWithoutAsking)
{
    LaSubWindow *p = openLaPage();
    ASSERT_NE(p, nullptr);
    WaveformArea *a = p->waveformArea();
    ASSERT_GE(a->labelCount(), 3);
    for (int i = 0; i < a->labelCount(); ++i)
        a->setRowSelected(i, i == 1);
    const QString second = a->label(1).name();
    const int before = a->labelCount();
    KvBoxResponder::enable();
    emit p->ribbon()->sigDelLabel_clicked(1);
    EXPECT_EQ(a->labelCount(), before - 1);
    for (int i = 0; i < a->labelCount(); ++i)
        EXPECT_NE(a->label(i).name(), second);
    emit p->ribbon()->sigDelLabel_clicked(2);
    EXPECT_EQ(a->labelCount(), 0);
    EXPECT_TRUE(KvBoxResponder::askedTitles().isEmpty());
}

namespace {

// Pixels of one colour inside a row's band of the area's picture.
int rowPixels(WaveformArea *a, const QImage &img, int row, const QColor &c)
{
    const int top = a->rowTop(row), h = a->label(row).iHeight - 2;
    int n = 0;
    for (int y = qMax(0, top); y < top + h && y < img.height(); ++y)
        for (int x = a->waveRect().left(); x < a->waveRect().right(); ++x)
            n += QColor(img.pixel(x, y)) == c;
    return n;
}

// Chooses the entry named `text` of the menu that a press of `button` pops up
// (the menu runs its own loop; the entry is chosen with the keyboard).
bool chooseFromButtonMenu(QToolButton *button, const QString &text)
{
    bool chosen = false;
    QTimer pick;
    QObject::connect(&pick, &QTimer::timeout, [&] {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        if (!menu)
            return;
        pick.stop();
        for (QAction *a : menu->actions())
            if (a->text() == text) {
                menu->setActiveAction(a);
                QTest::keyClick(menu, Qt::Key_Return);
                chosen = true;
                return;
            }
        menu->close();
    });
    pick.start(20);
    QTest::mouseClick(button, Qt::LeftButton);
    waitUntil([&] { return !QApplication::activePopupWidget(); }, 5000);
    return chosen;
}

} // namespace

// The user's way to an I2C decode: the label's context menu, "Add Protocol
// Decode", I2C, its settings dialog answered OK. While that dialog is open
// the new row shows no error; afterwards Escape closes the row's settings
// popup, and the decode report chosen from the report button's menu shows in
// the report pane (from the transition and from the measurement report).
TEST_F(LaPageDecodeTest, AnI2cRowAddedFromTheLabelMenuShowsItsDecodeReport)
{
    LaSubWindow *p = openCapturedPage();
    ASSERT_NE(p, nullptr);
    WaveformArea *a = p->waveformArea();
    LaReportPane *pane = p->reports();
    ASSERT_TRUE(waitUntil([&] { return pane->reportKind() == LaReportPane::KindTransition; }, 10000));
    ASSERT_EQ(pane->decodeView()->model(), pane->transitionReport());

    // The label's context menu and its protocol picker.
    ProtocolPickerWidget *picker = decodePicker(a);
    ASSERT_NE(picker, nullptr);

    // The decoder's dialog: the row is looked at before OK.
    const int row = a->labelCount();
    int failedWhileOpen = -1, waitingWhileOpen = -1;
    QString dialogTitle;
    modalanswer::whenModal([&](QWidget *d) {
        dialogTitle = d->windowTitle();
        const QImage img = a->renderToImage();
        failedWhileOpen = rowPixels(a, img, row, QColor(128, 0, 0));
        waitingWhileOpen = rowPixels(a, img, row, QColor(0, 138, 198));
        if (auto *box = d->findChild<QDialogButtonBox *>())
            box->button(QDialogButtonBox::Ok)->click();
    });
    ASSERT_TRUE(picker->selectProtocol(QStringLiteral("I2C")));
    picker->activateCurrent();
    ASSERT_EQ(a->labelCount(), row + 1);
    ASSERT_EQ(a->label(row).name(), QStringLiteral("BUS_I2C"));
    EXPECT_EQ(dialogTitle, QStringLiteral("I2C settings"));
    EXPECT_EQ(failedWhileOpen, 0) << "the row says it failed while its settings are asked for";
    EXPECT_GT(waitingWhileOpen, 1000);

    // The row's settings popup is open over the waveform; Escape (pressed
    // where the keyboard is, the main window) closes it.
    ASSERT_TRUE(waitUntil([&] { return p->channelSettingsPopup() && p->channelSettingsPopup()->isVisible(); }, 5000));
    QPointer<QWidget> popup = p->channelSettingsPopup();
    QWidget *keys = QApplication::focusWidget() && QApplication::focusWidget()->window() != popup->window()
        ? QApplication::focusWidget()
        : a;
    QTest::keyClick(keys, Qt::Key_Escape);
    EXPECT_TRUE(waitUntil([&] { return !popup || !popup->isVisible(); }, 2000)) << "Escape left the popup open";
    ASSERT_TRUE(waitUntil([&] { return !a->isDecodeBusy() && a->decodeHandler(row)->isDecoded(); }, 60000));
    QCoreApplication::processEvents();

    // The pane still shows the transition report, and the button's menu says
    // so: its new entry is offered, not ticked, and the button names no report.
    auto *decodeButton = p->findChild<QToolButton *>(QStringLiteral("pbDecodeRpt"));
    ASSERT_NE(decodeButton, nullptr);
    ASSERT_TRUE(decodeButton->isEnabled());
    const QString name = QStringLiteral("BUS_I2C(I2C)");
    EXPECT_EQ(pane->reportKind(), LaReportPane::KindTransition);
    EXPECT_EQ(pane->decodeView()->model(), pane->transitionReport());
    ASSERT_TRUE(decodeButton->menu());
    QStringList offered, ticked;
    for (QAction *e : decodeButton->menu()->actions()) {
        offered << e->text();
        if (e->isChecked())
            ticked << e->text();
    }
    EXPECT_TRUE(offered.contains(name)) << offered.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(ticked.isEmpty()) << "ticked: " << ticked.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(decodeButton->text().isEmpty()) << decodeButton->text().toStdString();

    // The decode report from the button's menu, first over the transition report.
    ASSERT_TRUE(chooseFromButtonMenu(decodeButton, name));
    ASSERT_TRUE(waitUntil([&] { return pane->decodeView()->model() == a->decodeReportModel(row); }, 30000))
        << "the pane still shows another report";
    EXPECT_TRUE(pane->decodeView()->isVisible());
    EXPECT_GT(pane->decodeView()->model()->rowCount(), 0);
    EXPECT_EQ(pane->reportKind(), LaReportPane::KindDecode);
    EXPECT_EQ(decodeButton->text(), name);
    // Its time column shows every time whole ("10.210000000ms" was cut).
    QTableView *view = pane->decodeView();
    QAbstractItemModel *report = view->model();
    const QFontMetrics fm(view->font());
    const int margins = 2 * (view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1);
    for (int r = 0; r < qMin(report->rowCount(), 200); ++r) {
        const QString time = report->index(r, 0).data().toString();
        ASSERT_LE(fm.horizontalAdvance(time) + margins, view->columnWidth(0)) << r << ": " << time.toStdString();
    }

    // Then over the measurement report.
    p->findChild<QToolButton *>(QStringLiteral("tbMeasRpt"))->click();
    ASSERT_EQ(pane->reportKind(), LaReportPane::KindMeasurement);
    auto *measView = p->findChild<QTableView *>(QStringLiteral("tbMeasReport"));
    ASSERT_TRUE(measView->isVisible());
    ASSERT_TRUE(waitUntil([&] { return !a->isDecodeBusy(); }, 30000));
    ASSERT_TRUE(chooseFromButtonMenu(decodeButton, name));
    ASSERT_TRUE(waitUntil([&] { return pane->decodeView()->isVisible() && !measView->isVisible(); }, 30000));
    EXPECT_EQ(pane->decodeView()->model(), a->decodeReportModel(row));
}

// Cancel in the settings dialog of a decoder being added: nothing is added
// (the row stayed, reading "Analysis Error!!" with nothing decoded), and the
// decode report's menu offers no such row.
TEST_F(LaPageDecodeTest, CancelInANewDecodersSettingsLeavesThePageAsItWas)
{
    LaSubWindow *p = openCapturedPage();
    ASSERT_NE(p, nullptr);
    WaveformArea *a = p->waveformArea();
    LaReportPane *pane = p->reports();
    ASSERT_TRUE(waitUntil([&] { return pane->reportKind() == LaReportPane::KindTransition; }, 10000));
    QWidget *search = p->findChild<QWidget *>(QStringLiteral("wdNewSearch"));
    ASSERT_TRUE(search);
    QList<QWidget *> searchBoxes;
    for (QWidget *w : search->findChildren<QWidget *>())
        if (w->isEnabled() && (w->inherits("QLineEdit") || w->inherits("QComboBox")))
            searchBoxes << w;
    const int rows = a->labelCount();
    QStringList names;
    for (int i = 0; i < rows; ++i)
        names << a->label(i).name();
    ProtocolPickerWidget *picker = decodePicker(a);
    ASSERT_NE(picker, nullptr);
    QString title;
    bool cancelled = false;
    modalanswer::whenModal([&](QWidget *d) {
        title = d->windowTitle();
        if (auto *box = d->findChild<QDialogButtonBox *>())
            if (QPushButton *cancel = box->button(QDialogButtonBox::Cancel)) {
                cancel->click();
                cancelled = true;
            }
    });
    ASSERT_TRUE(picker->selectProtocol(QStringLiteral("I2C")));
    picker->activateCurrent();
    EXPECT_EQ(title, QStringLiteral("I2C settings"));
    ASSERT_TRUE(cancelled) << "the dialog had no Cancel button";
    QCoreApplication::processEvents();
    ASSERT_EQ(a->labelCount(), rows);
    for (int i = 0; i < rows; ++i)
        EXPECT_EQ(a->label(i).name(), names[i]) << i;
    EXPECT_FALSE(a->isDecodeBusy());
    // No row settings popup for a row that is not there.
    EXPECT_FALSE(p->channelSettingsPopup() && p->channelSettingsPopup()->isVisible());
    // The report the user was reading stays, its search too.
    EXPECT_EQ(pane->reportKind(), LaReportPane::KindTransition);
    EXPECT_EQ(pane->decodeView()->model(), pane->transitionReport());
    for (QWidget *w : searchBoxes)
        EXPECT_TRUE(w->isEnabled()) << w->objectName().toStdString() << " greyed";
}

// A decoder set up on channels the page does not show: the SPI decoder
// proposes the demonstration board's SPI lines (CH-03 to CH-06) on a page that
// shows CH-00 to CH-03; after its dialog's OK the page shows each line it
// reads, CH-03 once. The last capture did not record CH-04 to CH-06: the row
// decodes nothing from them (it read one packet of zeros) and its report
// says it waits for a capture; the next capture decodes.
TEST_F(LaPageDecodeTest, ADecoderOnChannelsThePageDoesNotShowBringsTheirRows)
{
    LaSubWindow *p = openCapturedPage();
    ASSERT_NE(p, nullptr);
    WaveformArea *a = p->waveformArea();
    const auto channelRows = [&](int channel) {
        int n = 0;
        channelRowOf(a, channel, &n);
        return n;
    };
    ASSERT_EQ(channelRows(3), 1);
    ASSERT_EQ(channelRows(4), 0) << "the test needs a page without the SPI lines";

    const int row = a->labelCount();
    EXPECT_EQ(addDecoderThroughTheMenu(a, QStringLiteral("SPI")), QStringLiteral("SPI settings"));
    ASSERT_GT(a->labelCount(), row);
    EXPECT_EQ(a->label(row).name(), QStringLiteral("BUS_SPI"));
    for (int channel : {3, 4, 5, 6})
        EXPECT_EQ(channelRows(channel), 1) << "CH-0" << channel;
    EXPECT_EQ(a->labelCount(), row + 4) << "the protocol row and CH-04 to CH-06";
    ASSERT_TRUE(waitUntil([&] { return !a->isDecodeBusy() && a->decodeHandler(row)->isDecoded(); }, 60000));
    LaDecodeHandler *h = a->decodeHandler(row);
    EXPECT_EQ(h->resultCount(), 0) << "decoded from channels the capture did not record";
    EXPECT_EQ(h->errorText(), QStringLiteral("Waiting for a capture: CH-04, CH-05, CH-06 not recorded"));

    // Its report, chosen from the report button's menu: no rows, and it says why.
    auto *decodeButton = p->findChild<QToolButton *>(QStringLiteral("pbDecodeRpt"));
    ASSERT_NE(decodeButton, nullptr);
    ASSERT_TRUE(chooseFromButtonMenu(decodeButton, QStringLiteral("BUS_SPI(SPI)")));
    LaReportPane *pane = p->reports();
    ASSERT_TRUE(waitUntil([&] { return pane->decodeView()->model() == a->decodeReportModel(row); }, 30000));
    EXPECT_EQ(pane->decodeView()->model()->rowCount(), 0);
    auto *notice = pane->decodeView()->findChild<QLabel *>(QStringLiteral("lbReportNotice"));
    ASSERT_NE(notice, nullptr);
    EXPECT_TRUE(notice->isVisible());
    EXPECT_EQ(notice->text(), h->errorText());

    ASSERT_TRUE(capture(p));
    ASSERT_TRUE(waitUntil([&] { return !a->isDecodeBusy() && a->decodeHandler(row)->isDecoded(); }, 60000));
    EXPECT_GT(a->decodeHandler(row)->resultCount(), 0);
    EXPECT_TRUE(a->decodeHandler(row)->errorText().isEmpty()) << a->decodeHandler(row)->errorText().toStdString();
    ASSERT_TRUE(waitUntil([&] { return pane->decodeView()->model() && pane->decodeView()->model()->rowCount() > 0; },
                          30000));
    EXPECT_FALSE(notice->isVisible());
}

// The instrument records the channels the page's rows show. Rows a decoder's
// set-up brings after a capture have no samples of that capture: they say so
// (drawn as not recorded, and a hint names them) instead of showing flat
// lines, and the next capture fills them with the decoder's signals.
TEST_F(LaPageDecodeTest, RowsADecoderBringsAfterACaptureSayTheyWereNotRecordedUntilTheNext)
{
    LaSubWindow *p = openCapturedPage();
    ASSERT_NE(p, nullptr);
    WaveformArea *a = p->waveformArea();
    const auto rowOf = [&](int channel) { return channelRowOf(a, channel); };
    // Whether the capture holds a change of the channel's level.
    const auto toggles = [&](int channel) {
        WFM_LIST *store = a->store();
        QReadLocker lock(&store->rwLock);
        const qint64 n = qMin<qint64>(store->count(), 2000000);
        for (qint64 i = 1; i < n; ++i)
            if (store->sampleBit(i, channel) != store->sampleBit(0, channel))
                return true;
        return false;
    };
    ASSERT_EQ(rowOf(4), -1) << "the test needs a page without the SPI data lines";
    ASSERT_TRUE(a->rowDrawable(rowOf(3)));

    ASSERT_EQ(addDecoderThroughTheMenu(a, QStringLiteral("SPI")), QStringLiteral("SPI settings"));
    for (int channel : {4, 5, 6}) {
        ASSERT_GE(rowOf(channel), 0) << "CH-0" << channel;
        EXPECT_FALSE(a->rowDrawable(rowOf(channel))) << "CH-0" << channel << " has no samples of this capture";
    }
    EXPECT_TRUE(a->rowDrawable(rowOf(3)));
    EXPECT_TRUE(a->lastHint().contains(QStringLiteral("CH-04, CH-05, CH-06 not recorded"))) << a->lastHint().toStdString();

    ASSERT_TRUE(waitUntil([&] { return !a->isDecodeBusy(); }, 60000));
    ASSERT_TRUE(capture(p));
    for (int channel : {3, 4, 5, 6}) {
        EXPECT_TRUE(a->rowDrawable(rowOf(channel))) << "CH-0" << channel;
        EXPECT_TRUE(toggles(channel)) << "CH-0" << channel;
    }
}

// Closing a changed page with its tab's close button: while it captures it
// stays and says why; afterwards it asks first (the real box): "Cancel" keeps
// the page, "Yes" saves it (the file dialog answers a name) and closes it.
// An unchanged page closes without a question.
TEST_F(LaPageDecodeTest, ClosingAChangedPageAsksWhetherToSaveIt)
{
    LaSubWindow *p = openLaPage();
    ASSERT_NE(p, nullptr);
    p->captureEngine()->setMemorySize(4 << 20);
    ASSERT_TRUE(p->waveformArea()->addQuickSetProtocol(QStringLiteral("UART (RS232)"), false, true));
    ASSERT_TRUE(waitUntil([&] { return !p->waveformArea()->isDecodeBusy(); }, 30000));

    // During the capture the page refuses and tells why.
    p->ribbon()->button("bnLaStart")->click();
    ASSERT_TRUE(p->isCapturing());
    EXPECT_FALSE(sub(0)->close());
    EXPECT_EQ(ops->pageCount(), 1);
    EXPECT_TRUE(p->waveformArea()->lastHint().contains(QStringLiteral("capturing"))) << p->waveformArea()->lastHint().toStdString();
    ASSERT_TRUE(waitUntil([&] { return !p->isCapturing(); }, 60000));
    ASSERT_TRUE(waitUntil([&] { return !p->waveformArea()->isDecodeBusy(); }, 60000));
    ASSERT_TRUE(p->isModified());

    // The box, answered by pressing its buttons.
    KvBoxResponder::disable();
    QStringList shown;
    auto press = [&](const QString &button) {
        modalanswer::whenModal([&shown, button](QWidget *w) {
            auto *box = qobject_cast<QMessageBox *>(w);
            if (!box)
                return;
            shown << box->windowTitle() + QLatin1Char('|') + box->text().trimmed() + QLatin1Char('|') + box->informativeText();
            for (QAbstractButton *b : box->buttons())
                if (b->text() == button)
                    b->click();
        });
    };
    press(QStringLiteral("Cancel"));
    EXPECT_FALSE(sub(0)->close());
    EXPECT_EQ(ops->pageCount(), 1);
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown[0], QStringLiteral("Pellucast|Save changes to...|") + p->fileName());

    const QString file = folder.file(QStringLiteral("closed.PLW"));
    dialogAnswers << file;
    press(QStringLiteral("Yes"));
    EXPECT_TRUE(sub(0)->close());
    ASSERT_TRUE(waitUntil([&] { return ops->pageCount() == 0; }, 10000));
    EXPECT_EQ(shown.size(), 2);
    EXPECT_GT(QFileInfo(file).size(), 0);

    // Opened again and closed unchanged: no question.
    ops->onOpenFile(file);
    ASSERT_EQ(ops->pageCount(), 1);
    ASSERT_TRUE(waitUntil([&] { return !page(0)->waveformArea()->isDecodeBusy(); }, 60000));
    page(0)->setModified(false);
    EXPECT_TRUE(sub(0)->close());
    EXPECT_EQ(shown.size(), 2);
}

// A page left for a second page and chosen again by its tab (swapped out and
// in): its protocol row still has what it decoded, drawn and in its report.
TEST_F(LaPageDecodeTest, ADecodedRowKeepsItsResultsWhenItsPageComesBack)
{
    LaSubWindow *p = openLaPage();
    ASSERT_NE(p, nullptr);
    p->captureEngine()->setMemorySize(16 << 20);
    WaveformArea *a = p->waveformArea();
    ASSERT_TRUE(a->addQuickSetProtocol(QStringLiteral("UART (RS232)"), false, true));
    ASSERT_TRUE(capture(p));
    ASSERT_TRUE(waitUntil([&] { return !a->isDecodeBusy() && a->decodeHandler(0)->isDecoded(); }, 60000));
    const std::vector<int> first = decoded(a->decodeHandler(0));
    ASSERT_GT(first.size(), 10u);
    const int reportRows = a->decodeReportModel(0)->rowCount();
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round == 0 ? "the first return" : "the second return");
        LaSubWindow *other = openLaPage();
        ASSERT_NE(other, nullptr);
        ASSERT_TRUE(waitUntil([&] { return other->isPageActive() && !p->isPageActive(); }, 10000));
        ops->activatePage(sub(0));
        ASSERT_TRUE(waitUntil([&] { return p->isPageActive(); }, 30000));
        QTest::qWait(200);
        ASSERT_TRUE(waitUntil([&] { return !a->isDecodeBusy() && a->decodeHandler(0)->isDecoded(); }, 60000));
        EXPECT_EQ(decoded(a->decodeHandler(0)), first);
        ASSERT_NE(a->decodeReportModel(0), nullptr);
        EXPECT_EQ(a->decodeReportModel(0)->rowCount(), reportRows);
        KvBoxResponder::enable({1});   // "No" to the other page's save question, should it ask
        sub(1)->close();
        KvBoxResponder::disable();
        ASSERT_TRUE(waitUntil([&] { return ops->pageCount() == 1; }, 10000));
    }
}

// A text note from the waveform's notes menu ("Add Text Note"): the page
// says what to do next (the pointer a cross, a hint) and, while the place is
// marked, no pointer readout shows (its yellow box passed for the note). A
// band marked near the waveform's left edge puts the note's window 375
// pixels to its left: the window stays whole on the page, its title in view.
TEST_F(LaPageDecodeTest, ANewTextNoteShowsWholeBesideItsMarkedPlace)
{
    LaSubWindow *p = openCapturedPage();
    ASSERT_NE(p, nullptr);
    WaveformArea *a = p->waveformArea();
    auto *noteButton = a->findChild<QPushButton *>(QStringLiteral("btnNote"));
    ASSERT_TRUE(noteButton && noteButton->menu());
    QMenu *menu = noteButton->menu();
    emit menu->aboutToShow();
    QAction *add = nullptr;
    for (QAction *e : menu->actions())
        if (e->text() == QStringLiteral("Add Text Note"))
            add = e;
    ASSERT_TRUE(add);
    const QRect wave = a->waveRect();
    // The pointer over a channel row: its readout box (yellow) shows, until the entry is chosen.
    const auto readoutPixels = [&] {
        QCursor::setPos(a->mapToGlobal(QPoint(wave.left() + wave.width() / 2, a->rowTop(0) + 10)));
        a->setAttribute(Qt::WA_UnderMouse, true);
        const QImage img = a->renderToImage();
        int n = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                n += QColor(img.pixel(x, y)) == QColor(255, 255, 190);
        return n;
    };
    ASSERT_GT(readoutPixels(), 100) << "the test needs the pointer readout";
    add->trigger();
    EXPECT_EQ(a->noteState(), 1);
    EXPECT_EQ(a->cursor().shape(), Qt::CrossCursor);
    EXPECT_TRUE(a->lastHint().contains(QStringLiteral("Drag over the waveform"))) << a->lastHint().toStdString();
    EXPECT_EQ(readoutPixels(), 0) << "a readout box while the note's place is marked";

    const QPoint from = wave.topLeft() + QPoint(40, 30), to = wave.topLeft() + QPoint(160, 90);
    QTest::mousePress(a, Qt::LeftButton, Qt::NoModifier, from);
    QMouseEvent move(QEvent::MouseMove, QPointF(to), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(a, &move);
    QTest::mouseRelease(a, Qt::LeftButton, Qt::NoModifier, to);
    ASSERT_EQ(p->noteCount(), 1);
    QWidget *note = p->noteWindow(0);
    ASSERT_TRUE(note);
    EXPECT_TRUE(note->isVisible());
    EXPECT_TRUE(p->rect().contains(note->geometry()))
        << note->geometry().x() << "," << note->geometry().y() << " " << note->width() << "x" << note->height()
        << " on a page of " << p->width() << "x" << p->height();
    auto *title = note->findChild<QLineEdit *>(QStringLiteral("edTitle"));
    ASSERT_TRUE(title);
    EXPECT_EQ(title->text(), QStringLiteral("Note 1"));
    EXPECT_TRUE(p->rect().contains(QRect(title->mapTo(p, QPoint(0, 0)), title->size())));
    EXPECT_EQ(a->noteState(), 0);

    // Chosen twice, the entry cancels the first choice: a drag then makes no note.
    emit menu->aboutToShow();
    for (QAction *e : menu->actions())
        if (e->text() == QStringLiteral("Add Text Note"))
            add = e;
    add->trigger();
    add->trigger();
    EXPECT_EQ(a->noteState(), 0);
}
