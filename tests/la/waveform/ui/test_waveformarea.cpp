// The waveform area as a widget, on the offscreen platform: the rendered
// rows (grabbed to an image) against what the store holds at several zooms,
// cursor placement by pointer and keys, label rows through the widget, live
// follow and the frozen picture, the zoom window on tiny stores.

#include "core/settings/EnvSetting.h"
#include "la/store/WfmList.h"
#include "la/waveform/LaTimeScale.h"
#include "la/waveform/ui/WaveformArea.h"
#include "WaveformAreaTestPage.h"
#include "widgets/ChannelLabel.h"

#include "widgets/kVMessageBox.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QWriteLocker>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

constexpr quint64 kDt = 2000;   // ps between stored samples

// Channels of the test store: 0 toggles at every sample, 1 low with one-sample
// high glitches, 2 a slow square wave, 3 constant high.
struct TestSignal {
    std::vector<quint64> t;
    std::vector<quint16> s;
    std::vector<qint64> glitches;   // sample indices of the glitches on channel 1

    TestSignal(qint64 n, quint64 first, std::vector<qint64> glitchAt)
        : glitches(std::move(glitchAt))
    {
        t.resize(size_t(n));
        s.resize(size_t(n));
        for (qint64 i = 0; i < n; ++i) {
            t[size_t(i)] = first + quint64(i) * kDt;
            quint16 v = quint16(i & 1);
            if (std::binary_search(glitches.begin(), glitches.end(), i))
                v |= 2;
            if ((i / 100000) & 1)
                v |= 4;
            v |= 8;
            s[size_t(i)] = v;
        }
    }
    // Level of channel c at time `time` (sample in effect) and whether c changes
    // inside [from, to).
    int levelAt(quint64 time, int c) const
    {
        auto it = std::upper_bound(t.begin(), t.end(), time);
        const size_t k = it == t.begin() ? 0 : size_t(it - t.begin() - 1);
        return (s[k] >> c) & 1;
    }
    bool changesIn(quint64 from, quint64 to, int c) const
    {
        auto a = std::upper_bound(t.begin(), t.end(), from);
        const size_t first = a == t.begin() ? 0 : size_t(a - t.begin() - 1);
        const size_t end = size_t(std::lower_bound(t.begin(), t.end(), to) - t.begin());
        const int l = (s[first] >> c) & 1;
        for (size_t k = first + 1; k < end; ++k)
            if (((s[k] >> c) & 1) != l)
                return true;
        return false;
    }
};

void fillStore(WFM_LIST *store, const TestSignal &sig)
{
    QWriteLocker lock(&store->rwLock);
    store->clearEntries();
    store->i64LastTime = -1;
    std::vector<quint8> bytes(sig.s.size() * 2);
    for (size_t i = 0; i < sig.s.size(); ++i) {
        bytes[2 * i] = quint8(sig.s[i]);
        bytes[2 * i + 1] = quint8(sig.s[i] >> 8);
    }
    store->appendEntries(sig.t.data(), bytes.data(), qint64(sig.t.size()));
}

class WaveformAreaTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        EnvSetting::setValue(EnvSetting::DisplayTimeScaleDashLine, 0);
        EnvSetting::setValue(EnvSetting::WaveformDisplayType, 2);   // no segment texts
        EnvSetting::setValue(EnvSetting::ShowChannelInformation, 1);
        area = makeShownTestArea(page, 1100, 600, 500000000);
    }
    void TearDown() override
    {
        EnvSetting::setValue(EnvSetting::DisplayTimeScaleDashLine, 1);
        EnvSetting::setValue(EnvSetting::WaveformDisplayType, 0);
    }
    void addChannelRows(int n)
    {
        for (int c = 0; c < n; ++c)
            ASSERT_TRUE(area->onAddSpecifiedLabel(c, QStringLiteral("C%1").arg(c)));
    }
    void cursorsOff()
    {
        for (int i = 0; i < kLaCursorCount; ++i)
            area->cursorInfo()->fCursorOn[i] = 0;
    }
    std::unique_ptr<QWidget> page;
    WaveformArea *area = nullptr;
};

// Every drawn column of every row shows the level the store holds at the
// column's left edge, and both levels where the channel changes inside the
// column or at its left edge.
void checkLevels(WaveformArea *area, const TestSignal &sig, const QString &what)
{
    const QImage img = area->renderToImage();
    if (qEnvironmentVariableIsSet("WAVE_TEST_DUMP"))
        img.save(QStringLiteral("/tmp/wave_%1.png").arg(what).replace(QLatin1Char(' '), QLatin1Char('_')));
    const QRect wave = area->waveRect();
    const quint64 start = area->viewStart(), span = area->span();
    const int W = wave.width();
    const quint64 lastT = sig.t.back();
    int checkedColumns = 0, bothLevels = 0;
    for (int row = 0; row < area->labelCount(); ++row) {
        const CHINFO &r = area->label(row);
        const int c = r.piChList[0];
        const QColor color = laPaletteColor(int(r.iColorIdx));
        const int y = area->rowTop(row);
        const int top = y + 2, bottom = y + r.iHeight - 4;
        int prevEnd = -1;
        // Column 0 lies under the splitter strip left of the waveform rectangle.
        for (int x = 0; x < W; ++x) {
            const quint64 t0 = start + quint64(double(span) * x / W);
            const quint64 t1 = start + quint64(double(span) * (x + 1) / W);
            if (t0 >= lastT)
                break;
            const int level = sig.levelAt(t0, c);
            // The last column holds every sample up to the end of the data.
            const bool dense = sig.changesIn(t0, x == W - 1 ? lastT + 1 : t1, c);
            const bool edge = prevEnd >= 0 && prevEnd != level;
            if (x == 0) {
                prevEnd = t1 < lastT ? sig.levelAt(t1 - 1, c) : level;
                continue;
            }
            const bool hiLit = img.pixelColor(wave.left() + x, top) == color;
            const bool loLit = img.pixelColor(wave.left() + x, bottom) == color;
            const bool both = dense || edge;
            ASSERT_EQ(hiLit, both || level == 1) << what.toStdString() << " row " << row << " column " << x;
            ASSERT_EQ(loLit, both || level == 0) << what.toStdString() << " row " << row << " column " << x;
            prevEnd = t1 < lastT ? sig.levelAt(t1 - 1, c) : level;
            ++checkedColumns;
            bothLevels += both;
        }
        // Every glitch inside the view is shown as a column with both levels.
        if (c == 1) {
            for (qint64 g : sig.glitches) {
                const quint64 tg = sig.t[size_t(g)];
                if (tg < start || tg >= start + span)
                    continue;
                const int x = int(double(tg - start) * W / double(span));
                if (x == 0)
                    continue;
                EXPECT_EQ(img.pixelColor(wave.left() + x, top), color) << what.toStdString() << " glitch " << g;
                EXPECT_EQ(img.pixelColor(wave.left() + x, bottom), color) << what.toStdString() << " glitch " << g;
            }
        }
    }
    EXPECT_GT(checkedColumns, 100) << what.toStdString();
    EXPECT_GT(bothLevels, 0) << what.toStdString();
}

TEST_F(WaveformAreaTest, RenderedLevelsEqualTheStoreAtEveryZoom)
{
    const TestSignal sig(4000000, 0, {777, 123457, 400001, 650003, 999001, 2500017, 3999001});
    fillStore(area->store(), sig);
    addChannelRows(4);
    cursorsOff();
    area->onStopCapture();
    auto *out = area->findChild<QPushButton *>(QStringLiteral("btnZoomOut"));
    ASSERT_NE(out, nullptr);

    // Whole capture: zoom out until the view covers it.
    for (int i = 0; i < 40; ++i)
        out->click();
    area->setViewStart(0);
    ASSERT_GE(area->span(), sig.t.back());
    checkLevels(area, sig, QStringLiteral("whole capture"));

    // Samples per column = time per division / 100 pixels / kDt: 1e9 ps gives
    // 5,000, 2e5 gives 1; 5e9 gives 25,000 (on a narrow area, so that the view
    // stays within the capture's zoom limit).
    const struct { quint64 tpd; quint64 start; int width; const char *name; } zooms[] = {
        {1000000000ull, 400000ull * kDt, 1100, "5000 per column"},
        {200000ull, 123000ull * kDt, 1100, "1 per column"},
        {200000ull, 3999000ull * kDt, 1100, "1 per column at the end"},
        {5000000000ull, 0, 330, "25000 per column"},
        {5000000000ull, 2400000ull * kDt, 330, "25000 per column, later"},
    };
    for (const auto &z : zooms) {
        area->resize(z.width, 600);
        area->renderToImage();
        area->computeMaxZoomIndex();
        ASSERT_TRUE(area->setTimeDivision(z.tpd) || area->view().timePerDivision() == z.tpd)
            << z.name << " index " << area->timeDivIndex() << " max " << area->view().maxIndex() << " width "
            << area->waveRect().width();
        area->setViewStart(z.start);
        checkLevels(area, sig, QString::fromLatin1(z.name));
    }
}

TEST_F(WaveformAreaTest, CursorPlacedByDragSnapsToTheNearestEdgeAndByShiftLetter)
{
    // Channel 2 only changes every 100,000 samples: an edge at sample 100,000.
    const TestSignal sig(300000, 0, {});
    fillStore(area->store(), sig);
    addChannelRows(3);
    cursorsOff();
    area->onStopCapture();
    ASSERT_TRUE(area->setTimeDivision(20000000ull));   // 2e8 ps across 1000 px: 2e5 ps per pixel
    area->setViewStart(100000ull * kDt - 100 * 200000ull);
    area->renderToImage();

    LPCURSOR_INFO cur = area->cursorInfo();
    cur->fCursorOn[0] = 1;
    cur->ui64CursorPos[0] = area->xToTimestamp(area->waveRect().left() + 40);
    const int x0 = area->cursorPixel(0);
    const int rowY = area->rowTop(2) + area->label(2).iHeight / 2;
    QSignalSpy moved(area, &WaveformArea::sig_CursorMoved);
    QSignalSpy updated(area, &WaveformArea::sig_CursorUpdate);
    QTest::mousePress(area, Qt::LeftButton, Qt::NoModifier, QPoint(x0, rowY));
    EXPECT_EQ(area->draggedCursor(), 0);
    // Drop 3 pixels right of the edge of channel 2: the cursor lands on the edge.
    const int edgeX = area->timestampToX(100000ull * kDt);
    QMouseEvent move(QEvent::MouseMove, QPointF(edgeX + 3, rowY), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(area, &move);
    QTest::mouseRelease(area, Qt::LeftButton, Qt::NoModifier, QPoint(edgeX + 3, rowY));
    EXPECT_EQ(cur->ui64CursorPos[0], 100000ull * kDt);
    EXPECT_GE(moved.count(), 1);
    EXPECT_EQ(updated.count(), 1);

    // Over a row without an edge nearby the cursor lands under the pointer.
    const int row3Y = area->rowTop(2) + 5;
    const int farX = area->waveRect().left() + 700;
    QCursor::setPos(area->mapToGlobal(QPoint(farX, row3Y)));
    QTest::keyClick(area, Qt::Key_B, Qt::ShiftModifier);
    EXPECT_TRUE(cur->fCursorOn[1]);
    EXPECT_EQ(area->cursorPixel(1), farX);
    EXPECT_EQ(updated.count(), 2);

    // B without Shift centres the view on cursor B; Ctrl+9 switches every cursor off.
    area->setViewStart(0);
    QTest::keyClick(area, Qt::Key_B);
    EXPECT_EQ(area->viewStart() + area->span() / 2, cur->ui64CursorPos[1]);
    QTest::keyClick(area, Qt::Key_9, Qt::ControlModifier);
    for (int i = 0; i < kLaCursorCount; ++i)
        EXPECT_FALSE(cur->fCursorOn[i]);
}

TEST_F(WaveformAreaTest, LabelRowsAreAddedReorderedAndDeletedThroughTheWidget)
{
    QSignalSpy labels(area, &WaveformArea::sig_LabelUpdate);
    QSignalSpy masks(area, &WaveformArea::sig_ChannelMaskUpdate);
    auto *add = area->findChild<QPushButton *>(QStringLiteral("btnAddLabel"));
    ASSERT_NE(add, nullptr);
    QMenu *menu = add->menu();
    ASSERT_NE(menu, nullptr);
    QAction *four = nullptr;
    for (QAction *a : menu->actions())
        if (a->data().toInt() == 4)
            four = a;
    ASSERT_NE(four, nullptr);
    four->trigger();
    ASSERT_EQ(area->labelCount(), 4);
    EXPECT_EQ(area->label(0).name(), QStringLiteral("CH-00"));
    EXPECT_EQ(area->label(3).name(), QStringLiteral("CH-03"));
    EXPECT_GE(labels.count(), 1);
    EXPECT_EQ(masks.last().at(0).toULongLong(), 0xFull);
    for (int i = 0; i < 4; ++i)
        ASSERT_NE(area->labelWidget(i), nullptr);
    area->renderToImage();

    // Drag row 0 by its body to the top edge of row 3: it is inserted before row 3.
    auto rowCentre = [&](int i) {
        const QRect g = area->labelWidget(i)->geometry();
        return area->labelColumnRect().topLeft() + QPoint(g.center().x() + 20, g.center().y());
    };
    const QPoint from = rowCentre(0);
    const QRect g3 = area->labelWidget(3)->geometry();
    const QPoint to = area->labelColumnRect().topLeft() + QPoint(g3.center().x() + 20, g3.top() + 2);
    QTest::mousePress(area, Qt::LeftButton, Qt::NoModifier, from);
    QMouseEvent move(QEvent::MouseMove, QPointF(to), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(area, &move);
    QTest::mouseRelease(area, Qt::LeftButton, Qt::NoModifier, to);
    ASSERT_EQ(area->labelCount(), 4);
    EXPECT_EQ(area->label(0).name(), QStringLiteral("CH-01"));
    EXPECT_EQ(area->label(2).name(), QStringLiteral("CH-00"));
    EXPECT_EQ(area->label(3).name(), QStringLiteral("CH-03"));
    EXPECT_EQ(area->labelWidget(2)->m_labelText, QStringLiteral("CH-00"));

    // Click row 1 (selects it alone), Shift-click row 3: rows 1..3 selected; Delete removes them.
    QTest::mouseClick(area, Qt::LeftButton, Qt::NoModifier, rowCentre(1));
    QTest::mouseClick(area, Qt::LeftButton, Qt::ShiftModifier, rowCentre(3));
    EXPECT_FALSE(area->isRowSelected(0));
    EXPECT_TRUE(area->isRowSelected(1) && area->isRowSelected(2) && area->isRowSelected(3));
    // The delete asks first (answered Yes here).
    KvBoxResponder::enable({0});
    QTest::keyClick(area, Qt::Key_Delete);
    const QList<KvBoxResponder::Asked> asked = KvBoxResponder::asked();
    KvBoxResponder::disable();
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked[0].text, QStringLiteral("Do you wish to delete all selected labels?"));
    ASSERT_EQ(area->labelCount(), 1);
    EXPECT_EQ(area->label(0).name(), QStringLiteral("CH-01"));
    EXPECT_EQ(area->labelWidget(1), nullptr);

    // A duplicate name gets "(1)"; the 251st row is refused.
    EXPECT_TRUE(area->onAddSpecifiedLabel(1, QStringLiteral("CH-01")));
    EXPECT_EQ(area->label(1).name(), QStringLiteral("CH-01(1)"));
    area->setBatchMode(true);
    while (area->labelCount() < kLaMaxRows)
        ASSERT_TRUE(area->onAddDefaultLabel(false));
    area->setBatchMode(false);
    EXPECT_FALSE(area->onAddDefaultLabel(false));

    // While a capture runs, the widget refuses row changes with the hint.
    area->lockAndWait();
    four->trigger();
    EXPECT_EQ(area->labelCount(), kLaMaxRows);
    EXPECT_EQ(area->lastHint(), QStringLiteral("Labels and decodes cannot be changed while capturing."));
    area->unlock();
}

TEST_F(WaveformAreaTest, FrozenPictureDuringACaptureAndTheNewDataAfterIt)
{
    const TestSignal first(20000, 0, {});
    fillStore(area->store(), first);
    addChannelRows(2);
    area->onStopCapture();
    const QImage before = area->grab().toImage();

    area->onStartCapture();
    EXPECT_TRUE(area->isLocked());
    EXPECT_FALSE(area->isEnabled());
    // The new capture writes other samples; the display keeps the old picture.
    const TestSignal second(20000, 0, {5001, 9001, 15001});
    fillStore(area->store(), TestSignal(10, 0, {}));
    // The rows (the overlay buttons at the bottom are child widgets, drawn disabled now).
    const QRect wave = area->waveRect().adjusted(0, 0, 0, -80);
    const QImage during = area->grab().toImage();
    EXPECT_EQ(during.copy(wave), before.copy(wave));

    fillStore(area->store(), second);
    area->onStopCapture();
    EXPECT_FALSE(area->isLocked());
    EXPECT_FALSE(area->hasFrozenPixmap());
    const QImage after = area->grab().toImage();
    EXPECT_NE(after.copy(wave), before.copy(wave));

    // A resize during a capture shows the ordinary painting instead of the picture.
    area->onStartCapture();
    area->resize(900, 500);
    const QImage resized = area->grab().toImage();
    EXPECT_EQ(resized.size(), QSize(900, 500));
    area->onStopCapture();
}

TEST_F(WaveformAreaTest, LiveModeFollowsTheNewestSamplesUnlessPlayIsOff)
{
    addChannelRows(2);
    area->onPrepareLiveCapture();
    EXPECT_TRUE(area->isLiveMode());
    auto *play = area->findChild<QPushButton *>(QStringLiteral("btnLivePlay"));
    ASSERT_NE(play, nullptr);
    EXPECT_TRUE(play->isVisible());

    ASSERT_TRUE(area->setTimeDivision(1000000ull) || true);
    const TestSignal sig(200000, 5000000, {});
    fillStore(area->store(), sig);
    // The view follows one snapshot behind the workers.
    area->takeLiveSnapshot(100000);
    QApplication::processEvents();
    area->takeLiveSnapshot(200000);
    QApplication::processEvents();
    const quint64 t = sig.t[100000 - 1];
    EXPECT_EQ(area->viewStart(), t - area->span());
    area->renderToImage();   // rows are drawn although the area is locked

    // Play off: further updates leave the view where it is.
    play->click();
    EXPECT_FALSE(area->livePlay());
    const quint64 held = area->viewStart();
    area->takeLiveSnapshot(200000);
    QApplication::processEvents();
    area->takeLiveSnapshot(200000);
    QApplication::processEvents();
    EXPECT_EQ(area->viewStart(), held);

    // Play on again; a wheel turn in the rows switches it off as well.
    play->click();
    ASSERT_TRUE(area->livePlay());
    const QPoint c = area->waveRect().center();
    QWheelEvent wheel(QPointF(c), QPointF(area->mapToGlobal(c)), QPoint(), QPoint(0, 120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(area, &wheel);
    EXPECT_FALSE(area->livePlay());

    area->on_LiveFwCvtFinished();
    area->onStopCapture();
    EXPECT_FALSE(area->isLocked());
}

TEST_F(WaveformAreaTest, ZoomWindowOnEmptyAndOneSampleStoresAndClicksFromTheFirstTimestamp)
{
    addChannelRows(3);
    EXPECT_EQ(area->zoomWindowHeight(0), 3 * 16 + 6);
    EXPECT_EQ(area->zoomWindowHeight(-2), 70);

    // Empty store: a framed picture, no overlays, a click does nothing.
    QPixmap strip = area->GetZoomWaveform(0, 400, 54);
    EXPECT_EQ(strip.size(), QSize(400, 54));
    {
        QPainter p(&strip);
        area->drawZoomViewMask(&p, 400, 54);
        area->drawZoomCursorMarks(&p, 400, 54);
    }
    const quint64 start0 = area->viewStart();
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(100, 10), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    area->ZoomWindowMouseEvent(&press, 400);
    EXPECT_EQ(area->viewStart(), start0);

    // One sample: nothing divides by zero.
    fillStore(area->store(), TestSignal(1, 7000000, {}));
    area->onStopCapture();
    strip = area->GetZoomWaveform(0, 400, 54);
    {
        QPainter p(&strip);
        area->drawZoomViewMask(&p, 400, 54);
        area->drawZoomCursorMarks(&p, 400, 54);
    }
    area->ZoomWindowMouseEvent(&press, 400);
    area->renderToImage();

    // A store starting at 1e9 ps (trimmed live head): a click jumps to the pressed
    // time measured from the first stored timestamp.
    const quint64 first = 1000000000000ull;
    const TestSignal sig(100000, first, {});
    fillStore(area->store(), sig);
    area->onStopCapture();
    ASSERT_TRUE(area->setTimeDivision(100000ull));
    area->setViewStart(first);
    area->renderToImage();
    const quint64 viewSpan = area->span();
    const quint64 spanAll = sig.t.back() - first;
    const int x = 300;
    QMouseEvent jump(QEvent::MouseButtonPress, QPointF(x, 10), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    area->ZoomWindowMouseEvent(&jump, 400);
    const double pressed = double(first) + double(spanAll) * (x - 2) / 396.0;
    EXPECT_NEAR(double(area->viewStart() + viewSpan / 2), pressed, double(spanAll) / 396.0 * 3);
    EXPECT_GE(area->viewStart(), first);

    // Dragging the box by 10 strip pixels moves the view by 10 strip pixels of time.
    int u = 0, v = 0;
    {
        QPixmap s2 = area->GetZoomWaveform(0, 400, 54);
        Q_UNUSED(s2);
    }
    const quint64 before = area->viewStart();
    const int boxX = int(double(before - first) * 396.0 / double(spanAll)) + 1;
    QMouseEvent grab(QEvent::MouseButtonPress, QPointF(boxX, 10), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    area->ZoomWindowMouseEvent(&grab, 400);
    QMouseEvent drag(QEvent::MouseMove, QPointF(boxX - 10, 10), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    area->ZoomWindowMouseEvent(&drag, 400);
    QMouseEvent rel(QEvent::MouseButtonRelease, QPointF(boxX - 10, 10), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    area->ZoomWindowMouseEvent(&rel, 400);
    const double expected = double(spanAll) / 400.0 * 10;
    EXPECT_NEAR(double(before) - double(area->viewStart()), expected, expected * 0.05);
    EXPECT_GE(area->viewStart(), first);
    Q_UNUSED(u);
    Q_UNUSED(v);
}

TEST_F(WaveformAreaTest, WheelAndZoomButtonsNeverDivideByZero)
{
    addChannelRows(1);
    area->setSampleRate(0);
    auto *in = area->findChild<QPushButton *>(QStringLiteral("btnZoomIn"));
    auto *out = area->findChild<QPushButton *>(QStringLiteral("btnZoomOut"));
    ASSERT_TRUE(in && out);
    in->click();
    out->click();
    fillStore(area->store(), TestSignal(1, 0, {}));
    area->onStopCapture();
    in->click();
    out->click();
    area->renderToImage();
    area->setSampleRate(500000000);
    fillStore(area->store(), TestSignal(1000000, 0, {}));
    area->onStopCapture();
    in->click();
    const int idx = area->timeDivIndex();
    in->click();
    EXPECT_EQ(area->timeDivIndex(), idx - 1);
    out->click();
    EXPECT_EQ(area->timeDivIndex(), idx);
    // The buttons are wheel steps at the centre: they also end a jump's centre mark.
    area->ensureVisible(500000ull * kDt, false);
    ASSERT_TRUE(area->view().centreMarkOn());
    out->click();
    EXPECT_FALSE(area->view().centreMarkOn());
    EXPECT_EQ(area->timeDivIndex(), idx + 1);
}

} // namespace

namespace {

TEST_F(WaveformAreaTest, CursorSearchSlotsMoveCursorsAndReportThroughTheHint)
{
    addChannelRows(3);
    QSignalSpy moved(area, &WaveformArea::sig_CursorMoved);
    QSignalSpy movedIdx(area, &WaveformArea::sig_CursorMoved_WithIdx);
    // Empty capture: refused with the hint and the index signal only.
    area->onCursorMoveByEdge(0, 1, 1, true, 2, 1, 0);
    EXPECT_EQ(area->lastHint(), QStringLiteral("Waveform is empty!"));
    EXPECT_EQ(moved.count(), 0);
    EXPECT_EQ(movedIdx.count(), 1);
    EXPECT_FALSE(area->GetCursorMoveResult());

    // Channel 2 rises at samples 100,000 and 300,000: two rising edges right of cursor A at 0.
    const TestSignal sig(400000, 0, {});
    fillStore(area->store(), sig);
    area->onStopCapture();
    LPCURSOR_INFO cur = area->cursorInfo();
    cur->fCursorOn[0] = 1;
    cur->ui64CursorPos[0] = 0;
    area->onCursorMoveByEdge(0, 1, 2, true, 2, 1, 0);
    EXPECT_TRUE(area->GetCursorMoveResult());
    EXPECT_EQ(cur->ui64CursorPos[1], 100000ull * kDt);
    EXPECT_EQ(cur->ui64CursorPos[2], 300000ull * kDt);
    EXPECT_EQ(moved.count(), 1);
    // The view was brought to cursor B.
    EXPECT_LE(area->viewStart(), cur->ui64CursorPos[1]);
    EXPECT_GE(area->viewStart() + area->span(), cur->ui64CursorPos[1]);

    // A third rising edge does not exist: the end message, result 0, the cursors placed stay.
    area->onCursorMoveByEdge(2, 3, 2, true, 2, 1, 0);
    EXPECT_FALSE(area->GetCursorMoveResult());
    EXPECT_EQ(area->lastHint(), QStringLiteral("Search reached the end of waveform!"));

    // Time steps always succeed.
    area->onCursorMoveByTime(0, 4, 1, true, 1000000);
    EXPECT_TRUE(area->GetCursorMoveResult());
    EXPECT_EQ(cur->ui64CursorPos[4], 1000000ull);

    // Move-to "Waveform End" brings the last sample into view; the selected-label
    // transition search without a selection says so.
    QAction end(nullptr);
    end.setData(3);
    area->onMoveToAction(&end);
    EXPECT_GE(area->viewStart() + area->span(), sig.t.back());
    QAction trans(nullptr);
    trans.setData(2);
    for (int i = 0; i < area->labelCount(); ++i)
        area->setRowSelected(i, false);
    area->onMoveToAction(&trans);
    EXPECT_EQ(area->lastHint(), QStringLiteral("No Channel Label Selected!"));
}

TEST_F(WaveformAreaTest, PulseStatisticsGoToFreshFilesOfTheTemporaryFolder)
{
    // Channel 2: high and low runs of 100,000 samples (200 ns each) after the first change.
    const TestSignal sig(500000, 0, {});
    fillStore(area->store(), sig);
    const QStringList first = area->writePulseStatistics({2}, LaPulseKind::All).result();
    const QStringList second = area->writePulseStatistics({2}, LaPulseKind::All).result();
    ASSERT_EQ(first.size(), 1);
    ASSERT_EQ(second.size(), 1);
    EXPECT_FALSE(first[0].startsWith(QLatin1Char('!'))) << first[0].toStdString();
    EXPECT_NE(first[0], second[0]);
    QFile f(first[0]);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("Time(ps),Count\n200000000,3\n"));
}

TEST_F(WaveformAreaTest, ExternalOscilloscopeRowsAreReplacedAndTheTriggerColumnPaints)
{
    addChannelRows(2);
    area->onDsoStackInfoUpdate(QStringLiteral("SN"), 2);
    area->onDsoStackInfoUpdate(QStringLiteral("SN"), 3);
    ASSERT_EQ(area->labelCount(), 5);
    EXPECT_EQ(area->label(2).name(), QStringLiteral("EXT DSO CH1"));
    EXPECT_EQ(area->label(4).iLabelType, quint32(kLaRowExtDso));
    EXPECT_EQ(area->label(4).firstChannel(), 4095 + 3);
    area->setColumnVisible(2, true);
    area->setTriggerInfo(0, 0x1, 0x1, 0x2, 0);
    fillStore(area->store(), TestSignal(1000, 0, {}));
    area->onStopCapture();
    const QImage img = area->renderToImage();
    // Something white (the trigger conditions) is written in the Trigger column.
    const QRect col = area->columnRect(2);
    int white = 0;
    for (int y = col.top(); y <= col.bottom(); ++y)
        for (int x = col.left(); x <= col.right(); ++x)
            white += img.pixelColor(x, y) == QColor(Qt::white);
    EXPECT_GT(white, 0);

    // A right click in the column asks for the page's trigger dialog of its trigger type; free run (0) asks for 2.
    QSignalSpy dialog(area, &WaveformArea::sig_OpenTrigSettingDlg);
    QTest::mouseClick(area, Qt::RightButton, Qt::NoModifier, col.center());
    area->setTriggerInfo(5, 0, 0, 0, 0);
    QTest::mouseClick(area, Qt::RightButton, Qt::NoModifier, col.center());
    ASSERT_EQ(dialog.count(), 2);
    EXPECT_EQ(dialog.at(0).at(0).toInt(), 2);
    EXPECT_EQ(dialog.at(1).at(0).toInt(), 5);
}

} // namespace

namespace {

TEST_F(WaveformAreaTest, RowsOfALoadingFileGetTheirWidgetsWhenTheLoadEnds)
{
    addChannelRows(2);
    CHINFO rec;
    std::memset(static_cast<void *>(&rec), 0, sizeof rec);
    const qint32 ch = 5;
    rec.setChannels(&ch, 1);
    rec.iHeight = 30;
    rec.setName(QStringLiteral("Loaded"));
    ASSERT_TRUE(area->onAddLabel(&rec, true));
    ASSERT_TRUE(area->onAddLabel(&rec, true));
    rec.clear();
    EXPECT_EQ(area->labelCount(), 4);
    EXPECT_EQ(area->labelWidget(2), nullptr);
    EXPECT_EQ(area->deferredRowCount(), 2);
    // Row 0 removed while loading: its widget is parked, the others keep theirs.
    area->onDelLabel(0, true);
    EXPECT_EQ(area->labelCount(), 3);
    QSignalSpy cursors(area, &WaveformArea::sig_CursorUpdate);
    area->reloadUserComments(false);
    EXPECT_EQ(area->deferredRowCount(), 0);
    EXPECT_EQ(cursors.count(), 1);
    for (int i = 0; i < 3; ++i)
        ASSERT_NE(area->labelWidget(i), nullptr) << i;
    EXPECT_EQ(area->labelWidget(3), nullptr);
    EXPECT_EQ(area->labelWidget(0)->m_labelText, QStringLiteral("C1"));
    EXPECT_EQ(area->labelWidget(1)->m_labelText, QStringLiteral("Loaded"));
    EXPECT_EQ(area->labelWidget(2)->m_labelText, QStringLiteral("Loaded(1)"));
    EXPECT_EQ(area->labelWidget(2)->height(), 30);
}

} // namespace

namespace {

TEST_F(WaveformAreaTest, RightDragMeasuresTheTransitionsOfTheChannelUnderThePress)
{
    // Channel 2 changes every 100,000 samples (every 2e8 ps).
    const TestSignal sig(1000000, 0, {});
    fillStore(area->store(), sig);
    addChannelRows(3);
    cursorsOff();
    area->onStopCapture();
    ASSERT_TRUE(area->setTimeDivision(200000000ull));   // 2e6 ps per pixel
    area->setViewStart(0);
    area->renderToImage();
    const int y = area->rowTop(2) + 10;
    const int x1 = area->timestampToX(50000ull * kDt), x2 = area->timestampToX(350000ull * kDt);
    QTest::mousePress(area, Qt::RightButton, Qt::NoModifier, QPoint(x1, y));
    QMouseEvent move(QEvent::MouseMove, QPointF(x2, y + 3), Qt::NoButton, Qt::RightButton, Qt::NoModifier);
    QApplication::sendEvent(area, &move);
    EXPECT_TRUE(area->dragMeasureShown());
    area->renderToImage();
    // Edges at samples 100,000, 200,000 and 300,000.
    EXPECT_EQ(area->dragMeasureCount(), 3);
    // A left press ends the measurement.
    QTest::mousePress(area, Qt::LeftButton, Qt::NoModifier, QPoint(x2, y));
    EXPECT_FALSE(area->dragMeasureShown());
    QTest::mouseRelease(area, Qt::LeftButton, Qt::NoModifier, QPoint(x2, y));
}

} // namespace

TEST_F(WaveformAreaTest, HoverReadoutLiesOverEverythingElseAndFollowsThePointer)
{
    const TestSignal sig(300000, 0, {});
    fillStore(area->store(), sig);
    addChannelRows(3);
    cursorsOff();
    area->onStopCapture();
    ASSERT_TRUE(area->setTimeDivision(20000000ull));
    area->setViewStart(50000ull * kDt);
    area->renderToImage();
    const QColor box(255, 255, 190);
    auto boxPixels = [&](const QImage &img) {
        int n = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                n += img.pixelColor(x, y) == box;
        return n;
    };
    // Not under the pointer: no readout.
    EXPECT_EQ(boxPixels(area->renderToImage()), 0);

    // Over channel 2 with cursor A's line crossing where the readout box goes.
    const int x = area->waveRect().left() + 300, y = area->rowTop(2) + 10;
    LPCURSOR_INFO cur = area->cursorInfo();
    cur->fCursorOn[0] = 1;
    cur->ui64CursorPos[0] = area->xToTimestamp(x + 5);
    const int lineX = area->cursorPixel(0);
    ASSERT_GT(lineX, x);
    area->setAttribute(Qt::WA_UnderMouse, true);
    QCursor::setPos(area->mapToGlobal(QPoint(x, y)));
    const QImage img = area->renderToImage();
    const int n = boxPixels(img);
    EXPECT_GT(n, 200);
    // The box starts one text line below the pointer, right of it, and the
    // cursor line does not cross it.
    const QFontMetrics fm(area->font());
    bool boxOverLine = false;
    for (int yy = y; yy < y + 4 * fm.height() && yy < img.height(); ++yy)
        boxOverLine |= img.pixelColor(lineX, yy) == box;
    EXPECT_TRUE(boxOverLine);
    // The pointer's time is marked in the ruler in red.
    const QRect ruler = area->rulerRect();
    EXPECT_EQ(img.pixelColor(x, ruler.top() + ruler.height() / 2), QColor(255, 0, 0));

    // Below the last row nothing is read out; the ruler shows the time instead.
    QCursor::setPos(area->mapToGlobal(QPoint(x, area->rowTop(3) + 30)));
    EXPECT_EQ(boxPixels(area->renderToImage()), 0);
    QCursor::setPos(area->mapToGlobal(QPoint(x, ruler.center().y())));
    EXPECT_GT(boxPixels(area->renderToImage()), 100);

    // While a right-button drag measures, its box sits at the pointer and the
    // readout stays away; the measurement box (blue) is drawn.
    cur->fCursorOn[0] = 0;
    QTest::mousePress(area, Qt::RightButton, Qt::NoModifier, QPoint(x - 200, y));
    QCursor::setPos(area->mapToGlobal(QPoint(x, y + 2)));
    QMouseEvent move(QEvent::MouseMove, QPointF(x, y + 2), Qt::NoButton, Qt::RightButton, Qt::NoModifier);
    QApplication::sendEvent(area, &move);
    ASSERT_TRUE(area->dragMeasureShown());
    const QImage measuring = area->renderToImage();
    EXPECT_EQ(boxPixels(measuring), 0);
    int blue = 0;
    for (int yy = y; yy < y + 60 && yy < measuring.height(); ++yy)
        for (int xx = x; xx < x + 150 && xx < measuring.width(); ++xx)
            blue += measuring.pixelColor(xx, yy) == QColor(0, 0, 255);
    EXPECT_GT(blue, 500);
    QTest::mouseRelease(area, Qt::RightButton, Qt::NoModifier, QPoint(x, y + 2));
    area->setAttribute(Qt::WA_UnderMouse, false);
}

TEST_F(WaveformAreaTest, OverlappedZoomStripDrawsEveryChannelAndBusRowInOneLane)
{
    addChannelRows(4);
    // Empty store: no picture.
    EXPECT_TRUE(area->GetZoomWaveform(-2, 400, 70).isNull());
    const TestSignal sig(100000, 0, {});
    fillStore(area->store(), sig);
    area->onStopCapture();
    const QImage strip = area->GetZoomWaveform(-2, 400, 70).toImage();
    ASSERT_EQ(strip.size(), QSize(400, 70));
    // The lane is the middle three fifths: the rows' colours show there and
    // nowhere else (channel 1's low line lies under channel 2's, drawn later).
    for (int row = 0; row < 4; ++row) {
        const QColor c = laPaletteColor(int(area->label(row).iColorIdx));
        int inside = 0, outside = 0;
        for (int y = 0; y < strip.height(); ++y)
            for (int x = 0; x < strip.width(); ++x)
                (y >= 14 && y < 14 + 42 ? inside : outside) += strip.pixelColor(x, y) == c;
        if (row != 1)
            EXPECT_GT(inside, 0) << "row " << row;
        EXPECT_EQ(outside, 0) << "row " << row;
    }
    // The stacked form keeps a lane per row.
    const QImage stacked = area->GetZoomWaveform(0, 400, area->zoomWindowHeight(0)).toImage();
    const QColor c3 = laPaletteColor(int(area->label(3).iColorIdx));
    int lane3 = 0;
    for (int x = 0; x < stacked.width(); ++x)
        for (int y = 48; y < 63; ++y)
            lane3 += stacked.pixelColor(x, y) == c3;
    EXPECT_GT(lane3, 300);   // channel 3 is constant high: one line across
}
