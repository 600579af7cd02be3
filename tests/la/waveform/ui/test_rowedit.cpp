// Editing rows through the waveform area's pointer and menus, with the page's
// operations installed as hooks: the label menu's entries, drops between and
// on rows, the settings icon of a bus row, the click that opens the channel
// settings, an edited record applied to its row, notes, the oscilloscope delay
// drag and the analog zero-line marker.

#include "core/settings/EnvSetting.h"
#include "la/store/WfmList.h"
#include "la/waveform/LaCursorOps.h"
#include "la/waveform/ui/WaveformArea.h"
#include "WaveformAreaTestPage.h"
#include "widgets/ChannelLabel.h"
#include "widgets/kVMessageBox.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QWriteLocker>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

namespace {

class RowEdit : public ::testing::Test {
protected:
    void SetUp() override
    {
        EnvSetting::setValue(EnvSetting::EnableLabelCombineByDragging, 1);
        area = makeShownTestArea(page, 1100, 600, 500000000);
        WFM_LIST *s = area->store();
        QWriteLocker lock(&s->rwLock);
        s->clearEntries();
        for (int i = 0; i < 1000; ++i) {
            const quint16 v = quint16(i & 1);
            s->append(quint64(i) * 2000, reinterpret_cast<const quint8 *>(&v), 2);
        }
    }
    void TearDown() override { EnvSetting::setValue(EnvSetting::EnableLabelCombineByDragging, 1); }

    void addRows(int n)
    {
        for (int c = 0; c < n; ++c)
            ASSERT_TRUE(area->onAddSpecifiedLabel(c, QStringLiteral("C%1").arg(c)));
        area->renderToImage();
    }
    QStringList names() const
    {
        QStringList out;
        for (int i = 0; i < area->labelCount(); ++i)
            out << area->label(i).name();
        return out;
    }
    // A point in the label column on row i, `dy` pixels below the row's top
    // (negative: from the middle).
    QPoint rowPoint(int i, int dy = -1) const
    {
        const QRect g = area->labelWidget(i)->geometry();
        return area->labelColumnRect().topLeft() + QPoint(g.center().x() + 20, dy < 0 ? g.center().y() : g.top() + dy);
    }
    void drag(const QPoint &from, const QPoint &to, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        QTest::mousePress(area, Qt::LeftButton, mods, from);
        QMouseEvent move(QEvent::MouseMove, QPointF(to), Qt::NoButton, Qt::LeftButton, mods);
        QApplication::sendEvent(area, &move);
        QTest::mouseRelease(area, Qt::LeftButton, mods, to);
    }
    // Opens the label column's menu on row `row` and returns it.
    QMenu *labelMenu(int row)
    {
        QTest::mousePress(area, Qt::RightButton, Qt::NoModifier, rowPoint(row));
        QTest::mouseRelease(area, Qt::RightButton, Qt::NoModifier, rowPoint(row));
        for (QMenu *m : area->findChildren<QMenu *>())
            if (m->isVisible())
                return m;
        return nullptr;
    }
    static QAction *entry(QMenu *m, const QString &text)
    {
        for (QAction *a : m->actions())
            if (a->text() == text)
                return a;
        return nullptr;
    }
    void addBus(const char *name, std::vector<qint32> channels)
    {
        CHINFO r;
        std::memset(static_cast<void *>(&r), 0, sizeof r);
        r.setName(QString::fromLatin1(name));
        r.iLabelType = kLaRowBus;
        r.setChannels(channels.data(), int(channels.size()));
        r.iHeight = 40;
        ASSERT_TRUE(area->onAddLabel(&r));
        r.clear();
    }

    std::unique_ptr<QWidget> page;
    WaveformArea *area = nullptr;
};

TEST_F(RowEdit, LabelMenuEntriesCallThePageOperationsOrStayDisabledWithoutThem)
{
    addRows(3);
    addBus("B", {4, 5});
    addBus("D", {6, 7});
    QMenu *m = labelMenu(0);
    ASSERT_NE(m, nullptr);
    for (const char *t : {"Combine Selected Labels", "Decompose Selected Label", "Import channel label from CSV"}) {
        ASSERT_NE(entry(m, QString::fromLatin1(t)), nullptr) << t;
        EXPECT_FALSE(entry(m, QString::fromLatin1(t))->isEnabled()) << t;
    }
    m->close();

    std::vector<int> merged, decomposed;
    int imports = 0;
    WaveformAreaHooks h;
    h.mergeSelectedRows = [&](WaveformArea &, int target) { merged.push_back(target); };
    h.decomposeBus = [&](WaveformArea &, int row) { decomposed.push_back(row); };
    h.importLabelsFromCsv = [&](WaveformArea &) { ++imports; };
    area->setHooks(h);

    // Rows 1, 3 and 4 selected: combine into the first, decompose the buses from the last.
    for (int i = 0; i < area->labelCount(); ++i)
        area->setRowSelected(i, i == 1 || i == 3 || i == 4);
    m = labelMenu(1);
    ASSERT_NE(m, nullptr);
    if (qEnvironmentVariableIsSet("WAVE_TEST_DUMP"))
        m->grab().save(QStringLiteral("/tmp/label_menu.png"));
    ASSERT_TRUE(entry(m, QStringLiteral("Combine Selected Labels"))->isEnabled());
    entry(m, QStringLiteral("Combine Selected Labels"))->trigger();
    entry(m, QStringLiteral("Decompose Selected Label"))->trigger();
    entry(m, QStringLiteral("Import channel label from CSV"))->trigger();
    EXPECT_EQ(merged, std::vector<int>({1}));
    EXPECT_EQ(decomposed, std::vector<int>({4, 3}));
    EXPECT_EQ(imports, 1);

    // Opening the menu again and again keeps one protocol sub-menu.
    for (int k = 0; k < 3; ++k) {
        labelMenu(1)->close();
        QApplication::processEvents();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    const QMenu *addMenu = area->findChild<QPushButton *>(QStringLiteral("btnAddLabel"))->menu();
    int subMenus = 0;
    for (QMenu *sub : area->findChildren<QMenu *>())
        subMenus += sub->title() == QStringLiteral("Add Protocol Decode") && sub->parent() != addMenu;
    EXPECT_EQ(subMenus, 1);

    // One selected row: combining needs two.
    area->setHooks(h);
    for (int i = 0; i < area->labelCount(); ++i)
        area->setRowSelected(i, i == 0);
    m = labelMenu(0);
    EXPECT_FALSE(entry(m, QStringLiteral("Combine Selected Labels"))->isEnabled());
    EXPECT_FALSE(entry(m, QStringLiteral("Decompose Selected Label"))->isEnabled());   // no bus selected

    // "Add All Labels" adds one row per channel and keeps the rows there were.
    QSignalSpy notices(area, &WaveformArea::sig_LabelUpdate);
    entry(m, QStringLiteral("Add All Labels"))->trigger();
    EXPECT_EQ(area->labelCount(), 5 + 16);
    EXPECT_EQ(area->label(0).name(), QStringLiteral("C0"));
    EXPECT_EQ(notices.count(), 1);   // one change notice for the whole batch

    // "Delete All Labels" asks first; "No" keeps the rows, "Yes" deletes every row.
    for (const char *answer : {"No", "Yes"}) {
        area->renderToImage();
        m = labelMenu(area->labelCount() - 1);   // the view followed the new rows to the bottom
        ASSERT_NE(m, nullptr);
        QTimer::singleShot(0, [answer] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            for (QAbstractButton *b : box->buttons())
                if (b->text() == QLatin1String(answer))
                    b->click();
        });
        entry(m, QStringLiteral("Delete All Labels"))->trigger();
        EXPECT_EQ(area->labelCount(), QLatin1String(answer) == QLatin1String("No") ? 21 : 0) << answer;
    }
}

TEST_F(RowEdit, DropsMoveTheSelectedRowsOrCombineThemIntoARow)
{
    addRows(5);
    std::vector<int> merged;
    WaveformAreaHooks h;
    h.mergeSelectedRows = [&](WaveformArea &, int target) { merged.push_back(target); };
    area->setHooks(h);

    // Select rows 0 and 1 (click, Ctrl-click), drag them below the last row.
    QTest::mouseClick(area, Qt::LeftButton, Qt::NoModifier, rowPoint(0));
    QTest::mouseClick(area, Qt::LeftButton, Qt::ControlModifier, rowPoint(1));
    ASSERT_TRUE(area->isRowSelected(0) && area->isRowSelected(1));
    const QRect last = area->labelWidget(4)->geometry();
    const QPoint end = area->labelColumnRect().topLeft() + QPoint(last.center().x(), last.bottom() + 3);
    drag(rowPoint(1), end);
    EXPECT_EQ(names(), QStringList({"C2", "C3", "C4", "C0", "C1"}));
    EXPECT_TRUE(merged.empty());

    // Dropped 2 pixels below a row's top: inserted before it.
    area->renderToImage();
    drag(rowPoint(3), rowPoint(1, 2));   // C0 and C1 are still selected
    EXPECT_EQ(names(), QStringList({"C2", "C0", "C1", "C3", "C4"}));

    // Dropped on a row's middle: combined into it, with the option on only.
    area->renderToImage();
    drag(rowPoint(1), rowPoint(4));
    EXPECT_EQ(merged, std::vector<int>({4}));
    EnvSetting::setValue(EnvSetting::EnableLabelCombineByDragging, 0);
    drag(rowPoint(1), rowPoint(4));
    EXPECT_EQ(merged.size(), 1u);
    EXPECT_EQ(names(), QStringList({"C2", "C0", "C1", "C3", "C4"}));
}

TEST_F(RowEdit, ClicksOpenTheChannelSettingsAndTheBusDialogAppliesItsRecord)
{
    addRows(2);
    addBus("BUS", {4, 5, 6});
    std::vector<int> popups;
    int busDialogs = 0;
    bool accept = true;
    WaveformAreaHooks h;
    h.openChannelSettings = [&](WaveformArea &a, int row, QPoint global) {
        popups.push_back(row);
        // Right of the label column, at the row's top.
        const QPoint local = a.mapFromGlobal(global);
        EXPECT_GT(local.x(), a.labelColumnRect().right());
        EXPECT_EQ(local.y(), a.labelColumnRect().top() + a.labelWidget(row)->geometry().top());
    };
    h.editBusSettings = [&](WaveformArea &, CHINFO &rec) {
        ++busDialogs;
        rec.setName(QStringLiteral("ADDR"));
        rec.iValueType = 1;
        const qint32 chs[2] = {8, 9};
        rec.setChannels(chs, 2);
        return accept;
    };
    area->setHooks(h);

    // A plain click on an unselected row selects it and opens its settings;
    // a plain click on the selected row clears the selection.
    QTest::mouseClick(area, Qt::LeftButton, Qt::NoModifier, rowPoint(1));
    EXPECT_EQ(popups, std::vector<int>({1}));
    EXPECT_TRUE(area->isRowSelected(1));
    QTest::mouseClick(area, Qt::LeftButton, Qt::NoModifier, rowPoint(1));
    EXPECT_FALSE(area->isRowSelected(1));
    EXPECT_EQ(popups.size(), 1u);

    // The bus row's settings icon runs the bus dialog; an accepted record replaces the row.
    ChannelLabel *w = area->labelWidget(2);
    QPoint inColumn(-1, -1);
    for (int y = w->geometry().top(); y <= w->geometry().bottom() && inColumn.x() < 0; ++y)
        for (int x = w->geometry().right(); x >= w->geometry().left() && inColumn.x() < 0; --x)
            if (w->hitSettingIcon(QPoint(x, y)) && w->hitSettingIcon(QPoint(x - 3, y + 3)))
                inColumn = QPoint(x - 3, y + 3);
    ASSERT_GE(inColumn.x(), 0);
    const QPoint icon = area->labelColumnRect().topLeft() + inColumn;
    accept = false;
    QTest::mouseClick(area, Qt::LeftButton, Qt::NoModifier, icon);
    EXPECT_EQ(busDialogs, 1);
    EXPECT_EQ(area->label(2).name(), QStringLiteral("BUS"));
    accept = true;
    QSignalSpy notices(area, &WaveformArea::sig_LabelUpdate);
    QTest::mouseClick(area, Qt::LeftButton, Qt::NoModifier, icon);
    EXPECT_EQ(busDialogs, 2);
    EXPECT_EQ(area->label(2).name(), QStringLiteral("ADDR"));
    EXPECT_EQ(area->label(2).iChCount, 2);
    EXPECT_EQ(area->label(2).piChList[1], 9);
    EXPECT_EQ(area->labelWidget(2)->m_labelText, QStringLiteral("ADDR"));
    EXPECT_EQ(notices.count(), 1);

    // While a live capture runs the icon only shows the refusal (other captures take no pointer input).
    area->onPrepareLiveCapture();
    area->setPageCapturingQuery([] { return true; });
    QTest::mouseClick(area, Qt::LeftButton, Qt::NoModifier, icon);
    EXPECT_EQ(busDialogs, 2);
    EXPECT_EQ(area->lastHint(), QStringLiteral("Labels and decodes cannot be changed while capturing."));
}

TEST_F(RowEdit, AnEditedRecordReplacesTheCurrentRowOnlyWhenItDiffers)
{
    addRows(3);
    area->setHighlightedRows({1});
    QSignalSpy notices(area, &WaveformArea::sig_LabelUpdate);
    CHINFO rec;
    std::memset(static_cast<void *>(&rec), 0, sizeof rec);
    rec.assign(area->label(1));
    area->onLabelUpdate(&rec);
    EXPECT_EQ(notices.count(), 0);   // equal: nothing happens

    // Another name that is taken gets "(1)"; the height goes to the selected row.
    rec.setName(QStringLiteral("C2"));
    rec.iHeight = 77;
    area->onLabelUpdate(&rec);
    EXPECT_EQ(notices.count(), 1);
    EXPECT_EQ(area->label(1).name(), QStringLiteral("C2(1)"));
    EXPECT_EQ(area->label(1).iHeight, 77);
    EXPECT_EQ(area->label(0).iHeight, area->label(2).iHeight);
    EXPECT_NE(area->label(0).iHeight, 77);

    // Two selected rows take the height only.
    area->setHighlightedRows({0, 2});
    rec.setName(QStringLiteral("OTHER"));
    rec.iHeight = 60;
    area->onLabelUpdate(&rec);
    EXPECT_EQ(area->label(0).iHeight, 60);
    EXPECT_EQ(area->label(2).iHeight, 60);
    EXPECT_EQ(area->label(0).name(), QStringLiteral("C0"));
    rec.clear();
}

TEST_F(RowEdit, NotesAreDrawnByThePageAndTheirRectangleComesBack)
{
    addRows(2);
    std::vector<QRect> boxes;
    int painted = 0;
    WaveformAreaHooks h;
    h.finishAddComment = [&](WaveformArea &, QRect box) { boxes.push_back(box); };
    h.paintNotes = [&](WaveformArea &a, QPainter &p) {
        ++painted;
        p.fillRect(QRect(a.waveRect().topLeft() + QPoint(100, 10), QSize(30, 20)), Qt::magenta);
    };
    area->setHooks(h);
    const QImage img = area->renderToImage();
    EXPECT_GT(painted, 0);
    EXPECT_EQ(img.pixelColor(area->waveRect().topLeft() + QPoint(110, 20)), QColor(Qt::magenta));

    area->armNoteRubberBand();
    const QPoint a = area->waveRect().topLeft() + QPoint(300, 80), b = area->waveRect().topLeft() + QPoint(200, 20);
    drag(a, b);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], QRect(b, a).normalized());
    EXPECT_EQ(area->noteState(), 0);
    // Not armed: the same drag pans and makes no note.
    drag(a, b);
    EXPECT_EQ(boxes.size(), 1u);
}

TEST_F(RowEdit, OscilloscopeRowsTakeTheDelayDragAndTheMarkerDragAndWheel)
{
    addRows(1);
    area->onDsoStackInfoUpdate(QStringLiteral("SN"), 1);
    ASSERT_EQ(area->label(1).iLabelType, quint32(kLaRowExtDso));
    area->renderToImage();
    const int top = area->rowTop(1), h = area->label(1).iHeight;
    const quint64 startBefore = area->viewStart();

    // Shift-drag inside the oscilloscope row moves the delay by the time the pointer moved.
    QSignalSpy delay(area, &WaveformArea::sig_UpdateDsoStackInfo);
    const QPoint from(area->waveRect().left() + 400, top + h / 2);
    drag(from, from + QPoint(100, 0), Qt::ShiftModifier);
    const qint64 expected = qint64(double(area->span()) * 100 / area->waveRect().width());
    EXPECT_EQ(area->dsoDelay(), expected);
    ASSERT_GE(delay.count(), 2);
    EXPECT_EQ(delay.last().at(0).toLongLong(), expected);
    EXPECT_EQ(area->viewStart(), startBefore);   // no pan

    // The zero-line marker at the waveform's left edge: dragged to a new offset.
    const int y0 = LaAnalog::markerY(top, h, area->label(1).iVoltOffset);
    const QPoint marker(area->waveRect().left() + 4, y0);
    const int target = top + h / 4;
    drag(marker, QPoint(marker.x(), target));
    EXPECT_EQ(area->label(1).iVoltOffset, LaAnalog::offsetForDrag(top, h, target));
    EXPECT_NE(area->label(1).iVoltOffset, -20);

    // The wheel over the marker steps the volts per division.
    const qint64 before = area->label(1).i64VoltDiv ? area->label(1).i64VoltDiv : 1000000;
    const QPoint m2(area->waveRect().left() + 4, LaAnalog::markerY(top, h, area->label(1).iVoltOffset));
    QWheelEvent wheel(QPointF(m2), QPointF(area->mapToGlobal(m2)), QPoint(), QPoint(0, 120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(area, &wheel);
    EXPECT_EQ(area->label(1).i64VoltDiv, LaAnalog::stepVoltDiv(before, 1));
    EXPECT_NE(area->label(1).i64VoltDiv, before);
}


TEST_F(RowEdit, PortNamesAndThePodBMappingChangeTheRows)
{
    ASSERT_TRUE(area->onAddSpecifiedLabel(8, QStringLiteral("A")));
    ASSERT_TRUE(area->onAddSpecifiedLabel(12, QStringLiteral("B")));
    ASSERT_TRUE(area->onAddSpecifiedLabel(40, QStringLiteral("C")));
    addBus("BUS", {33, 34});
    area->onStopCapture();

    // A port of four names from channel 8 marks the channel rows of 8..11 only.
    area->onUpdateMappingPort(true, {"P0", "P1", "P2", "P3"}, 8);
    EXPECT_TRUE(area->label(0).uFlags & kLaRowFlagMappedPort);
    EXPECT_FALSE(area->label(1).uFlags & kLaRowFlagMappedPort);
    area->onUpdateMappingPort(false, {}, 0);
    EXPECT_FALSE(area->label(0).uFlags & kLaRowFlagMappedPort);

    // Pod B on: channels move down by 32 and the shown capture is hidden until the next one.
    EXPECT_TRUE(area->rowDrawable(0));
    area->onUpdatePodBMapping(true, false);
    EXPECT_EQ(area->label(2).firstChannel(), 8);
    EXPECT_EQ(area->label(3).piChList[1], 2);
    EXPECT_EQ(area->lastHint(), QStringLiteral("Channel mapping option changed, hiding preious captured waveform!"));
    EXPECT_FALSE(area->rowDrawable(0));
    area->onStartCapture();
    area->onStopCapture();
    EXPECT_TRUE(area->rowDrawable(2));
    // Back off: the channels return; from a file the rows are taken as they are.
    area->onUpdatePodBMapping(false, false);
    EXPECT_EQ(area->label(2).firstChannel(), 40);
    EXPECT_FALSE(area->rowDrawable(2));
    area->onUpdatePodBMapping(true, true);
    EXPECT_EQ(area->label(2).firstChannel(), 40);
    EXPECT_TRUE(area->podBMapping());
    EXPECT_TRUE(area->rowDrawable(2));
}


TEST_F(RowEdit, PointerShapesFollowWhatIsUnderThePointer)
{
    addRows(3);
    QEvent enter(QEvent::Enter);
    QApplication::sendEvent(area, &enter);   // the pointer came in: tracking on
    ASSERT_TRUE(area->hasMouseTracking());
    auto hover = [&](const QPoint &p, Qt::MouseButtons buttons = Qt::NoButton) {
        QMouseEvent move(QEvent::MouseMove, QPointF(p), Qt::NoButton, buttons, Qt::NoModifier);
        QApplication::sendEvent(area, &move);
        return area->cursor().shape();
    };
    EXPECT_EQ(hover(area->waveRect().center()), Qt::OpenHandCursor);
    EXPECT_EQ(hover(rowPoint(1)), Qt::PointingHandCursor);
    const QRect g = area->labelWidget(0)->geometry();
    EXPECT_EQ(hover(area->labelColumnRect().topLeft() + QPoint(g.center().x(), g.bottom() + 2)), Qt::SplitVCursor);
    EXPECT_EQ(hover(QPoint(area->labelColumnRect().center().x(), area->labelColumnRect().bottom() - 2)),
              Qt::ArrowCursor);   // below the last row
    // Dragging a row: the area's own insert and combine shapes over the label column, Arrow outside it.
    QTest::mousePress(area, Qt::LeftButton, Qt::NoModifier, rowPoint(0));
    EXPECT_EQ(hover(rowPoint(2), Qt::LeftButton), Qt::BitmapCursor);
    const QPixmap combine = area->cursor().pixmap();
    EXPECT_EQ(hover(rowPoint(2, 2), Qt::LeftButton), Qt::BitmapCursor);
    EXPECT_NE(area->cursor().pixmap().cacheKey(), combine.cacheKey());   // insert, not combine
    EXPECT_EQ(hover(area->waveRect().center(), Qt::LeftButton), Qt::ArrowCursor);
    QTest::mouseRelease(area, Qt::LeftButton, Qt::NoModifier, area->waveRect().center());
    EXPECT_EQ(names(), QStringList({"C0", "C1", "C2"}));   // dropped outside the label column: nothing moves
}

} // namespace

TEST_F(RowEdit, TheDeleteButtonAsksAndDeletesTheSelectionOrEveryRow)
{
    QPushButton *button = area->findChild<QPushButton *>(QStringLiteral("btnDelLabel"));
    ASSERT_NE(button, nullptr);
    addRows(5);
    struct Case {
        const char *name;
        std::vector<int> selected;
        int answer;   // 0 Yes, 1 No
        const char *question;
        QStringList left;
    };
    const Case cases[] = {
        {"selection, No", {1, 3}, 1, "Do you wish to delete all selected labels?", {"C0", "C1", "C2", "C3", "C4"}},
        {"selection, Yes", {1, 3}, 0, "Do you wish to delete all selected labels?", {"C0", "C2", "C4"}},
        {"no selection, No", {}, 1, "Do you wish to delete all labels?", {"C0", "C2", "C4"}},
        {"no selection, Yes", {}, 0, "Do you wish to delete all labels?", {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        for (int i = 0; i < area->labelCount(); ++i)
            area->setRowSelected(i, std::find(c.selected.begin(), c.selected.end(), i) != c.selected.end());
        QSignalSpy notices(area, &WaveformArea::sig_LabelUpdate);
        KvBoxResponder::enable({c.answer});
        button->click();
        const QList<KvBoxResponder::Asked> asked = KvBoxResponder::asked();
        KvBoxResponder::disable();
        ASSERT_EQ(asked.size(), 1);
        EXPECT_EQ(asked[0].title, QStringLiteral("Warning"));
        EXPECT_EQ(asked[0].text, QString::fromLatin1(c.question));
        EXPECT_EQ(asked[0].buttons, QStringList({"Yes", "No"}));
        EXPECT_EQ(names(), c.left);
        // One change notice for the whole deletion.
        EXPECT_EQ(notices.count(), c.answer == 0 ? 1 : 0);
    }
    // Nothing to delete: nothing is asked.
    KvBoxResponder::enable();
    button->click();
    EXPECT_TRUE(KvBoxResponder::asked().isEmpty());
    KvBoxResponder::disable();

    // The real box: "Yes" pressed in it.
    addRows(2);
    bool shown = false;
    QTimer::singleShot(0, [&] {
        QWidget *box = QApplication::activeModalWidget();
        ASSERT_NE(box, nullptr);
        shown = true;
        for (QPushButton *b : box->findChildren<QPushButton *>())
            if (b->text() == QLatin1String("Yes"))
                b->click();
    });
    button->click();
    EXPECT_TRUE(shown);
    EXPECT_EQ(area->labelCount(), 0);
}

TEST_F(RowEdit, DeletingByOptionAsksNothing)
{
    KvBoxResponder::enable();
    // A row on a channel the capture setting leaves out shows no data (option 0 deletes it).
    area->on_setFwDataWidth(0x7, 0);
    const struct {
        int option;
        QStringList left;
    } cases[] = {
        {0, {"C0", "C1", "C2"}},
        {1, {"C0", "C2", "Far"}},
        {2, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.option);
        while (area->labelCount() > 0)
            area->onDelLabel(0);
        addRows(3);
        ASSERT_TRUE(area->onAddSpecifiedLabel(5, QStringLiteral("Far")));
        ASSERT_FALSE(area->rowDrawable(3));
        ASSERT_TRUE(area->rowDrawable(0));
        for (int i = 0; i < area->labelCount(); ++i)
            area->setRowSelected(i, i == 1);
        area->onDelLabelOptionClicked(c.option);
        EXPECT_EQ(names(), c.left);
    }
    EXPECT_TRUE(KvBoxResponder::asked().isEmpty());
    KvBoxResponder::disable();
}
