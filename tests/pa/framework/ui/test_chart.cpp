// The value-over-time chart through its widgets: a module that sets the
// chart up and feeds points from a capture thread, the container's limits and
// store failures, the view's ranges, window modes, drags, glides and wheel
// zoom, the settings dialog through the real settings button, and the chart
// section written, read back and restored.

#include "core/base/Helpers.h"
#include "core/base/UserNotice.h"
#include "core/storage/cBinStream.h"
#include "pa/framework/ProtocolBases.h"
#include "pa/framework/ui/KvGraphicContainer.h"
#include "pa/framework/ui/KvGraphicSettingDlg.h"
#include "pa/framework/ui/KvGraphicView.h"
#include "widgets/GuiHelpers.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QToolButton>
#include <QWheelEvent>
#include <gtest/gtest.h>

#include <array>
#include <functional>

namespace {

// The chart part of a measuring module's parameter class: the first setup
// makes one view ("%") with a series per channel, later ones restyle them.
class ChartTestParam : public cProtocolParam {
public:
    // The base gets the address of m_blob before the array is initialised, which is fine for a
    // pointer; the contents are set in the body.
    explicit ChartTestParam(int channels) : cProtocolParam(m_blob.data()), m_channels(channels) { m_blob.fill(0); }
    bool ChartSetup(void *chart) override
    {
        // The chart arrives as an untyped pointer and must really be a KvGraphicContainer, since
        // the cast checks nothing. The view count alone decides between first setup and restyling.
        auto *c = static_cast<KvGraphicContainer *>(chart);
        if (c->ViewCount() == 0) {
            KvGraphicView *view = c->AddView(QStringLiteral("%"), QStringLiteral("ps"));
            if (!view)
                return false;
            series.clear();
            // A series the container could not make is stored as null, so the position in the list
            // stays the channel number.
            for (int i = 0; i < m_channels; ++i)
                series.push_back(c->AddSeries(0, QStringLiteral("PWM #%1").arg(i + 1)));
            // This puts the view in mode 1, following the newest 500 points.
            view->ShowLastPoints(500);
            return true;
        }
        // The container is asked for its own list because it leaves out series that failed, while
        // the member list keeps nulls for them. Style indexes count the series the view really
        // has.
        const QList<KvGraphicSeries *> found = c->SeriesList(0);
        for (int i = 0; i < found.size(); ++i)
            c->View(0)->SetSeriesStyle(i, KvGraphicPaletteColour(8 + i), 2, 0);
        return true;
    }
    std::vector<KvGraphicSeries *> series;

private:
    std::array<quint8, 1024> m_blob;
    int m_channels;
};

// A capture: points appended on a thread of its own, 1 us apart.
class Feeder : public QThread {
public:
    Feeder(std::vector<KvGraphicSeries *> s, int points, quint64 t0) : m_series(std::move(s)), m_points(points), m_t0(t0) {}
    void run() override
    {
        for (int i = 0; i < m_points; ++i) {
            // Every pointer must be non-null. The second series runs ten values ahead of the
            // first: at i = 95 they get 95 and 5. Both get the same time for the same i.
            for (size_t k = 0; k < m_series.size(); ++k)
                m_series[k]->AddPoint({m_t0 + quint64(i) * 1000000, double((i + int(k) * 10) % 100)});
        }
    }

private:
    std::vector<KvGraphicSeries *> m_series;
    int m_points;
    quint64 m_t0;
};

// The handler is a plain function without state, so it collects into this static list. The list
// outlives a test, which is why a test clears it before use.
QStringList &notices()
{
    static QStringList n;
    return n;
}

bool recordNotice(int, const QString &title, const QString &text)
{
    // Title and text are joined with " | ", and the expected texts are written in that form.
    notices() << title + QStringLiteral(" | ") + text;
    return true;
}

QStringList &boxes()
{
    static QStringList b;
    return b;
}

int recordBox(QMessageBox *box)
{
    // Keeps the text and answers Ok in the user's place, so a test can tell from the list whether
    // a box was raised.
    boxes() << box->text();
    return QMessageBox::Ok;
}

// The name must belong to a label inside the view, as the result of the search is used without a
// check.
QString label(KvGraphicView *v, const char *name) { return v->findChild<QLabel *>(QString::fromLatin1(name))->text(); }

// A shown container with one view and its series, painted on demand.
struct Chart {
    explicit Chart(int series = 1)
    {
        container.resize(640, 420);
        container.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&container));
        view = container.AddView(QStringLiteral("%"), QStringLiteral("ps"));
        for (int i = 0; i < series; ++i)
            s.push_back(container.AddSeries(0, QStringLiteral("S%1").arg(i)));
        // Lets pending layout and show events run, so that the plot rectangle has its size before
        // a test aims the mouse at it.
        QApplication::processEvents();
    }
    void paint()
    {
        QApplication::processEvents();
        // repaint() draws before it returns, unlike update(). Tests call this after adding points
        // and before reading labels or the shown range, which follow the data when the view is
        // drawn.
        view->repaint();
    }
    QPoint inPlot(int dx = 0) const { return view->PlotRect().center() + QPoint(dx, 0); }
    KvGraphicContainer container;
    KvGraphicView *view = nullptr;
    std::vector<KvGraphicSeries *> s;
};

void addPoints(KvGraphicSeries *s, int n, std::function<double(int)> value, quint64 t0 = 1000000, quint64 step = 1000000)
{
    // With the defaults, point i lies at (i + 1) us: 100 points run from 1,000,000 to 100,000,000
    // ps.
    for (int i = 0; i < n; ++i)
        s->AddPoint({t0 + quint64(i) * step, value(i)});
}

// A pointer move with the left button held (QTest's moves carry no button here).
void dragTo(QWidget *w, QPoint pos)
{
    // A move has no button of its own, so the held one goes into the second button argument.
    // Without it the view would see a plain hover.
    QMouseEvent e(QEvent::MouseMove, QPointF(pos), QPointF(w->mapToGlobal(pos)), Qt::NoButton, Qt::LeftButton,
                  Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

void wheel(QWidget *w, QPoint pos, int delta)
{
    // Qt counts 120 units as one notch of a common wheel. Positive values zoom in here, so -360 is
    // three notches out in one event.
    QWheelEvent e(QPointF(pos), QPointF(w->mapToGlobal(pos)), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                  Qt::NoScrollPhase, false);
    QApplication::sendEvent(w, &e);
}

} // namespace

TEST(ChartContainer, LimitsOfViewsAndSeries)
{
    KvGraphicContainer c;
    // No view exists yet, so even index 0 is out of range.
    EXPECT_EQ(c.AddSeries(0, QStringLiteral("none")), nullptr);
    for (int i = 0; i < 8; ++i)
        ASSERT_NE(c.AddView(QStringLiteral("V%1").arg(i), QStringLiteral("ps")), nullptr);
    EXPECT_EQ(c.AddView(QStringLiteral("ninth"), QStringLiteral("ps")), nullptr);
    EXPECT_EQ(c.ViewCount(), 8);
    EXPECT_EQ(c.View(8), nullptr);
    // Eight views have the indexes 0 to 7; 8 is the first one outside.
    EXPECT_EQ(c.AddSeries(8, QStringLiteral("x")), nullptr);
    for (int i = 0; i < 8; ++i)
        ASSERT_NE(c.AddSeries(3, QStringLiteral("s%1").arg(i)), nullptr);
    EXPECT_EQ(c.AddSeries(3, QStringLiteral("ninth")), nullptr);
    EXPECT_EQ(c.SeriesList(3).size(), 8);
    EXPECT_TRUE(c.SeriesList(-1).isEmpty());
    EXPECT_EQ(c.View(3)->SeriesCount(), 8);
    EXPECT_TRUE(c.View(3)->IsRefreshing());
    // The legend: one button per series, named, its colour from the palette.
    EXPECT_EQ(c.View(3)->LegendButton(7)->text(), QStringLiteral("s7"));
    EXPECT_EQ(c.View(3)->SeriesStyle(7).colour, QColor(163, 73, 164));
    // The view is full and already holds this series, so either reason is enough for a refusal.
    EXPECT_FALSE(c.View(3)->AttachSeries(c.SeriesList(3)[0]));
    EXPECT_FALSE(c.View(3)->SetSeriesStyle(8, Qt::red, 1, 0));
    // Series pointers taken before this call must not be used after it.
    c.ClearAll();
    EXPECT_EQ(c.ViewCount(), 0);
    EXPECT_TRUE(c.SeriesList(3).isEmpty());
}

TEST(ChartContainer, AStoreThatCannotBeMadeIsReportedAndTheSeriesLeftOut)
{
    notices().clear();
    setNoticeHandler(recordNotice);
    KvGraphicContainer c;
    // The folder does not exist, so each series fails when its store is made, while the view
    // itself needs no store.
    c.SetStoreFolder(QStringLiteral("/nonexistent-chart-folder"));
    ChartTestParam module(2);
    // Setup still succeeds: a chart without series must not stop the module.
    EXPECT_TRUE(module.ChartSetup(&c));
    // The handler is global, so it is taken out before the checks, where a failing ASSERT would
    // leave the test early.
    setNoticeHandler(nullptr);
    EXPECT_EQ(module.series, (std::vector<KvGraphicSeries *>{nullptr, nullptr}));
    EXPECT_EQ(c.ViewCount(), 1);
    EXPECT_EQ(c.View(0)->SeriesCount(), 0);
    // One notice per failed series, not one for the whole setup.
    ASSERT_EQ(notices().size(), 2);
    EXPECT_TRUE(notices()[0].startsWith(QStringLiteral("Chart | The chart cannot keep the points of \"PWM #1\"")))
        << notices()[0].toStdString();
}

TEST(ChartModule, FeedsPointsFromACaptureThreadWhileTheViewRepaints)
{
    KvGraphicContainer c;
    c.resize(640, 420);
    c.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&c));
    ChartTestParam module(2);
    ASSERT_TRUE(module.ChartSetup(&c));
    ASSERT_EQ(module.series.size(), 2u);
    KvGraphicView *view = c.View(0);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->Mode(), 1);
    Feeder capture(module.series, 30000, 0);
    capture.start();
    // The feeder appends while this thread draws, so the loop exercises the locking between
    // AddPoint and the range queries. How many repaints fall into the capture depends on timing,
    // so nothing is checked inside it.
    while (!capture.isFinished()) {
        view->repaint();   // draws and asks ranges while points arrive
        QApplication::processEvents();
    }
    capture.wait();
    // The loop's last repaint may have come before the final points, so the view is drawn once
    // more after the thread has ended.
    view->repaint();
    EXPECT_EQ(module.series[0]->TotalCount(), 30000);
    EXPECT_EQ(module.series[1]->StoredBlocks(), 7);
    // The last 500 points of both series, 1 us apart.
    EXPECT_EQ(view->ShownEnd(), 29999ull * 1000000);
    // 500 points span 499 steps: 29999 - 499 = 29500.
    EXPECT_EQ(view->ShownStart(), 29500ull * 1000000);
    EXPECT_EQ(label(view, "lbXAxisUnit_Max"), formatTimePs(29999.0 * 1000000, 3, false));
    // PELLUCAST_TEST_SHOTS=<folder> keeps a picture of the chart.
    const QString shots = qEnvironmentVariable("PELLUCAST_TEST_SHOTS");
    // Runs only when the variable is set and the folder exists or can be made; the test's result
    // does not depend on the picture.
    if (!shots.isEmpty() && QDir().mkpath(shots))
        c.grab().save(shots + QStringLiteral("/chart-view.png"));

    // A later setup restyles what it finds.
    ASSERT_TRUE(module.ChartSetup(&c));
    // A second view would mean that setup had built the chart again. Series 1 takes palette entry
    // 8 + 1 = 9.
    EXPECT_EQ(c.ViewCount(), 1);
    EXPECT_EQ(view->SeriesStyle(1).colour, KvGraphicPaletteColour(9));
    EXPECT_EQ(view->SeriesStyle(1).width, 2);

    // The next capture starts with empty series; its times restart.
    c.ClearPoints();
    EXPECT_EQ(module.series[0]->TotalCount(), 0);
    Feeder again(module.series, 100, 5000000);
    again.start();
    again.wait();
    EXPECT_EQ(module.series[0]->FirstTime(), 5000000u);
    // Only 100 points exist, fewer than the 1000 asked for, so the window begins at the first
    // point.
    view->ShowLastPoints(1000);
    view->repaint();
    EXPECT_EQ(view->ShownStart(), 5000000u);
}

TEST(ChartView, ValueRangesByMode)
{
    Chart chart;
    // A flat line has no height of its own, so its range is widened by 1 each way to 4..6, then by
    // a tenth of that span to 3.8..6.2, and rounded outward to 3..7.
    addPoints(chart.s[0], 100, [](int) { return 5.0; });
    chart.paint();
    EXPECT_EQ(chart.view->Mode(), 0);
    EXPECT_EQ(label(chart.view, "lbYAxisUnit_Max"), QStringLiteral("7 %"));
    EXPECT_EQ(label(chart.view, "lbYAxisUnit_Min"), QStringLiteral("3 %"));
    EXPECT_EQ(label(chart.view, "lbXAxisUnit_Min"), formatTimePs(1e6, 3, false));
    EXPECT_EQ(label(chart.view, "lbXAxisUnit_Max"), formatTimePs(1e8, 3, false));

    // Mode 3 keeps the window and rounds only above 1 and below -1.
    QTest::mousePress(chart.view, Qt::LeftButton, Qt::NoModifier, chart.inPlot());
    dragTo(chart.view, chart.inPlot(-40));
    QTest::mouseRelease(chart.view, Qt::LeftButton, Qt::NoModifier, chart.inPlot(-40));
    ASSERT_EQ(chart.view->Mode(), 3);
    chart.paint();
    // The same 3.8..6.2 as before, but 3.8 is not below -1 and stays as it is, while 6.2 is above
    // 1 and goes up to 7.
    EXPECT_DOUBLE_EQ(chart.view->ShownLow(), 3.8);
    EXPECT_DOUBLE_EQ(chart.view->ShownHigh(), 7);

    // Hidden series count for nothing: 0 +- 1, a tenth, rounded.
    KvGraphicViewRecord r = chart.view->GetViewRecord();
    // Back to mode 0, which the drag had replaced with mode 3; otherwise the rounding checked
    // below would be the other one.
    r.mode = 0;
    chart.view->ApplySavedSettings(r, {});
    // A checked legend button hides its series. With nothing shown the range is -1..1, widened to
    // -1.2..1.2 and rounded to -2..2.
    QTest::mouseClick(chart.view->LegendButton(0), Qt::LeftButton);
    chart.paint();
    EXPECT_EQ(label(chart.view, "lbYAxisUnit_Max"), QStringLiteral("2 %"));
    EXPECT_EQ(label(chart.view, "lbYAxisUnit_Min"), QStringLiteral("-2 %"));

    // A user range shows whatever the data are.
    QTest::mouseClick(chart.view->LegendButton(0), Qt::LeftButton);
    chart.view->SetYRange(-1.5, 9.25);
    chart.paint();
    EXPECT_EQ(label(chart.view, "lbYAxisUnit_Max"), QStringLiteral("9.25 %"));
    EXPECT_EQ(label(chart.view, "lbYAxisUnit_Min"), QStringLiteral("-1.5 %"));
}

TEST(ChartView, DragSelectsARangeThatNoLongerFollows)
{
    Chart chart;
    addPoints(chart.s[0], 10000, [](int i) { return double(i % 50); });
    chart.view->ShowLastPoints(500);
    chart.paint();
    // The last point is number 10000 at 10,000 us, so 500 points begin at 10000 - 499 = 9501.
    EXPECT_EQ(chart.view->ShownStart(), 9501ull * 1000000);
    EXPECT_EQ(chart.view->ShownEnd(), 10000ull * 1000000);
    QTest::mousePress(chart.view, Qt::LeftButton, Qt::NoModifier, chart.inPlot());
    // The press alone stops the view from following, before any move, so new points cannot shift
    // the window under the pointer.
    EXPECT_FALSE(chart.view->IsRefreshing());
    dragTo(chart.view, chart.inPlot(60));
    QTest::mouseRelease(chart.view, Qt::LeftButton, Qt::NoModifier, chart.inPlot(60));
    EXPECT_EQ(chart.view->Mode(), 3);
    EXPECT_FALSE(chart.view->IsRefreshing());
    EXPECT_FALSE(chart.view->IsGliding());   // quick, but too short for a glide
    const quint64 start = chart.view->ShownStart(), end = chart.view->ShownEnd();
    EXPECT_LT(start, 9501ull * 1000000);   // dragged to the right: earlier times
    // A drag moves the window without resizing it: still 499 steps wide.
    EXPECT_EQ(end - start, 499ull * 1000000);
    // These points come after the old end at 10,000 us. A following view would jump to them; the
    // dragged window has to stay.
    addPoints(chart.s[0], 1000, [](int) { return 1.0; }, 10001ull * 1000000);
    chart.paint();
    EXPECT_EQ(chart.view->ShownStart(), start);
    EXPECT_EQ(chart.view->ShownEnd(), end);
}

TEST(ChartView, AQuickLongDragGlidesUntilItStopsOrMeetsTheData)
{
    Chart chart;
    // The points reach 20,000 us and each case starts at 5,000..7,000 us, which leaves room to
    // move either way before the ends of the data stop a glide.
    addPoints(chart.s[0], 20000, [](int i) { return double(i % 7); });
    struct Case {
        const char *what;
        int distance;
        int holdMs;   // still before the release
        bool glides;
    } cases[] = {
        {"150 px in 150 ms, released moving", 150, 0, true},
        {"80 px", 80, 0, false},
        {"150 px, held still 250 ms", 150, 250, false},
    };
    for (const Case &c : cases) {
        // A window in the middle of the data.
        KvGraphicViewRecord r = chart.view->GetViewRecord();
        // Each case puts the window back, since the one before has moved it and may have glided
        // on.
        r.mode = 3;
        r.windowStart = 5000ull * 1000000;
        r.windowEnd = 7000ull * 1000000;
        chart.view->ApplySavedSettings(r, {});
        chart.paint();
        const quint64 before = chart.view->ShownStart();
        QTest::mousePress(chart.view, Qt::LeftButton, Qt::NoModifier, chart.inPlot(80));
        QTest::qWait(150);
        // The pointer goes from 80 px right of the centre to the left in steps of 10, so 150 px is
        // 15 moves ending at -70.
        for (int dx = 10; dx <= c.distance; dx += 10)
            dragTo(chart.view, chart.inPlot(80 - dx));
        // The pause falls between the last move and the release, so a drag that is long enough
        // still counts as stopped.
        if (c.holdMs)
            QTest::qWait(c.holdMs);
        QTest::mouseRelease(chart.view, Qt::LeftButton, Qt::NoModifier, chart.inPlot(80 - c.distance));
        EXPECT_EQ(chart.view->IsGliding(), c.glides) << c.what;
        const quint64 released = chart.view->ShownStart();
        EXPECT_GT(released, before) << c.what;   // dragged left: later times
        if (c.glides) {
            // The glide is driven by events, so the test has to keep them running while it waits,
            // for at most 20 seconds.
            EXPECT_TRUE(QTest::qWaitFor([&] { return !chart.view->IsGliding(); }, 20000)) << c.what;
            // A glide carries on in the direction of the drag and never past the newest point.
            EXPECT_GE(chart.view->ShownStart(), released) << c.what;
            EXPECT_LE(chart.view->ShownEnd(), chart.s[0]->LastTime()) << c.what;
        }
    }
}

TEST(ChartView, WheelZoomKeepsTenPicosecondsAndTheDataSpan)
{
    Chart chart;
    addPoints(chart.s[0], 5000, [](int i) { return double(i); });
    chart.paint();
    // Far more notches than needed to get from 5 ms of data down to the limit, so the later ones
    // must be held at 10 ps.
    for (int i = 0; i < 80; ++i)
        wheel(chart.view, chart.inPlot(), 120);
    EXPECT_EQ(chart.view->Mode(), 3);
    EXPECT_FALSE(chart.view->IsRefreshing());
    EXPECT_GE(chart.view->ShownEnd() - chart.view->ShownStart(), 10u);
    // Zooming out about a point off the centre would run past one end sooner than the other; the
    // window must still end up on exactly the first and last point.
    for (int i = 0; i < 80; ++i)
        wheel(chart.view, chart.inPlot(30), -360);
    EXPECT_EQ(chart.view->ShownStart(), chart.s[0]->FirstTime());
    EXPECT_EQ(chart.view->ShownEnd(), chart.s[0]->LastTime());
    // The time under the pointer stays in place while zooming in.
    chart.paint();
    const QRect plot = chart.view->PlotRect();
    const QPoint at = plot.topLeft() + QPoint(plot.width() / 4, plot.height() / 2);
    // Time is linear across the plot: the left edge is ShownStart and the right edge ShownEnd. At
    // a quarter of the width the fraction is about 0.25.
    auto timeAt = [&] {
        const double f = double(at.x() - plot.left()) / plot.width();
        return double(chart.view->ShownStart()) + f * double(chart.view->ShownEnd() - chart.view->ShownStart());
    };
    const double before = timeAt();
    wheel(chart.view, at, 120);
    // The tolerance is 1% of 5,000 us, 50 us. Zooming about the centre instead would move this
    // time much further.
    EXPECT_NEAR(timeAt(), before, 0.01 * double(chart.s[0]->LastTime()));
}

TEST(ChartView, SettingsDialogThroughTheSettingsButton)
{
    Chart chart(2);
    addPoints(chart.s[0], 100, [](int i) { return double(i); });
    KvGraphicViewRecord r = chart.view->GetViewRecord();
    r.mode = 2;
    // 5,000,000,000 ps is 5 ms, the number and unit the dialog is expected to open with.
    r.lastPeriod = 5000000000;
    chart.view->ApplySavedSettings(r, {});
    bool seen = false;
    // Queued before the click, because the click opens a modal dialog and returns only once it is
    // closed. The timer fires inside the dialog's own event loop.
    QTimer::singleShot(0, [&] {
        auto *dlg = qobject_cast<KvGraphicSettingDlg *>(QApplication::activeModalWidget());
        ASSERT_NE(dlg, nullptr);
        // A failing ASSERT leaves only the lambda, so this flag shows the outer test that the
        // dialog was really found.
        seen = true;
        auto *unit = dlg->findChild<QPushButton *>(QStringLiteral("bnXRangeUnit"));
        auto *edit = dlg->findChild<QLineEdit *>(QStringLiteral("edXRange"));
        EXPECT_EQ(dlg->windowTitle(), QStringLiteral("Graphic Settings"));
        EXPECT_EQ(unit->text(), QStringLiteral("ms"));
        EXPECT_EQ(edit->text(), QStringLiteral("5"));
        // The button changes the unit and leaves the number alone, so the period itself grows from
        // 5 ms to 5 s.
        QTest::mouseClick(unit, Qt::LeftButton);
        EXPECT_EQ(unit->text(), QStringLiteral("s"));
        EXPECT_EQ(edit->text(), QStringLiteral("5"));
        // The second series' colour, from the menu's 13th entry.
        auto *series = dlg->findChild<QComboBox *>(QStringLiteral("cbModelSel"));
        // The colour goes to the series selected here, so the selection has to come before the
        // menu entry is triggered.
        series->setCurrentIndex(1);
        auto *colour = dlg->findChild<QPushButton *>(QStringLiteral("bnColorSel"));
        colour->menu()->actions().at(12)->trigger();
        // The dialog has to be closed from in here, or the click that opened it would never
        // return.
        QTest::mouseClick(dlg->findChild<QPushButton *>(QStringLiteral("pbOK")), Qt::LeftButton);
    });
    QTest::mouseClick(chart.view->findChild<QToolButton *>(QStringLiteral("pbSetting")), Qt::LeftButton);
    EXPECT_TRUE(seen);
    // 5 s in picoseconds, from the unchanged number and the new unit.
    EXPECT_EQ(chart.view->Settings().lastPeriod, 5000000000000);
    EXPECT_EQ(chart.view->Mode(), 2);
    EXPECT_EQ(chart.view->SeriesStyle(1).colour, QColor(153, 217, 234));
    EXPECT_EQ(chart.view->SeriesStyle(0).colour, KvGraphicPaletteColour(0));

    // Cancel leaves a changed colour unchanged.
    QTimer::singleShot(0, [&] {
        auto *dlg = qobject_cast<KvGraphicSettingDlg *>(QApplication::activeModalWidget());
        ASSERT_NE(dlg, nullptr);
        // No series is picked, so the change goes to the first one, whose colour is checked after
        // the dialog closes.
        dlg->findChild<QPushButton *>(QStringLiteral("bnColorSel"))->menu()->actions().at(15)->trigger();
        QTest::mouseClick(dlg->findChild<QPushButton *>(QStringLiteral("pbCancel")), Qt::LeftButton);
    });
    QTest::mouseClick(chart.view->findChild<QToolButton *>(QStringLiteral("pbSetting")), Qt::LeftButton);
    EXPECT_EQ(chart.view->SeriesStyle(0).colour, KvGraphicPaletteColour(0));
}

TEST(ChartDialog, PeriodTextsAndUnits)
{
    // In these cases the period is shown in the largest of s, ms and ns that gives a whole number:
    // 2.5 s reads 2500 ms, 7e15 ps reads 7000 s. 999 ps is less than one nanosecond and shows 100
    // ns.
    struct Case {
        qint64 period;
        const char *unit;
        const char *text;
    } cases[] = {
        {5000000000, "ms", "5"},
        {1500000, "ns", "1500"},
        {999, "ns", "100"},
        {7000000000000000, "s", "7000"},
        {2500000000000, "ms", "2500"},
    };
    for (const Case &c : cases) {
        KvGraphicViewSettings s;
        s.mode = 2;
        s.lastPeriod = c.period;
        KvGraphicSettingDlg dlg({KvGraphicStyle{Qt::red, 0, 1}}, {QStringLiteral("a")}, QStringLiteral("%"), s);
        EXPECT_EQ(dlg.findChild<QPushButton *>(QStringLiteral("bnXRangeUnit"))->text(), QString::fromLatin1(c.unit))
            << c.period;
        EXPECT_EQ(dlg.findChild<QLineEdit *>(QStringLiteral("edXRange"))->text(), QString::fromLatin1(c.text))
            << c.period;
    }
}

TEST(ChartDialog, OkChecksTheNumberAndTakesTheAxes)
{
    boxes().clear();
    setMessageBoxResponder(recordBox);
    KvGraphicViewSettings s;
    s.mode = 1;
    s.lastPoints = 500;
    // 2000 ps opens as 2 ns, so the period texts below are read as nanoseconds: "3" gives 3000 ps.
    s.lastPeriod = 2000;
    s.userRange = 1;
    s.userMaximum = 8;
    s.userMinimum = -4;
    // A number that reads but is out of range is refused with a box; text that is no whole number
    // is accepted and the old value stays. The too long period, 9223372036854776 ns, is
    // 9,223,372,036,854,776,000 ps, 193 above the largest qint64.
    struct Case {
        const char *what;
        int mode;
        const char *text;
        bool accepted;
        qint64 points, period;
    } cases[] = {
        {"points 0", 1, "0", false, 500, 2000},
        {"points -3", 1, "-3", false, 500, 2000},
        {"period 0", 2, "0", false, 500, 2000},
        {"period too long", 2, "9223372036854776", false, 500, 2000},
        {"points 1", 1, "1", true, 1, 2000},
        {"not a whole number", 1, "1.5", true, 500, 2000},
        {"empty", 2, "", true, 500, 2000},
        {"period 3 ns", 2, "3", true, 500, 3000},
        {"mode 0 ignores the text", 0, "0", true, 500, 2000},
    };
    for (const Case &c : cases) {
        KvGraphicSettingDlg dlg({KvGraphicStyle{Qt::red, 0, 1}}, {QStringLiteral("a")}, QStringLiteral("%"), s);
        // The index in the box is the mode number itself, 0 to 2 here.
        dlg.findChild<QComboBox *>(QStringLiteral("cbViewRange"))->setCurrentIndex(c.mode);
        dlg.findChild<QLineEdit *>(QStringLiteral("edXRange"))->setText(QString::fromLatin1(c.text));
        // Emptied just before OK, so any box found afterwards comes from this case's check.
        boxes().clear();
        // The slot is called directly and the dialog is never shown. result() starts as Rejected,
        // so Accepted can come only from this call.
        dlg.on_pbOK_clicked();
        EXPECT_EQ(dlg.result() == QDialog::Accepted, c.accepted) << c.what;
        EXPECT_EQ(boxes().isEmpty(), c.accepted) << c.what;
        if (c.accepted) {
            EXPECT_EQ(dlg.Settings().mode, c.mode) << c.what;
            EXPECT_EQ(dlg.Settings().lastPoints, c.points) << c.what;
            EXPECT_EQ(dlg.Settings().lastPeriod, c.period) << c.what;
        }
    }
    setMessageBoxResponder(nullptr);

    // "Auto Scale" hides the limit rows and clears the user range; the limits stay.
    KvGraphicSettingDlg dlg({KvGraphicStyle{Qt::red, 0, 1}}, {QStringLiteral("a")}, QStringLiteral("KHz"), s);
    auto *y = dlg.findChild<QComboBox *>(QStringLiteral("cbYRange"));
    EXPECT_EQ(y->currentIndex(), 1);
    EXPECT_EQ(dlg.findChild<QLabel *>(QStringLiteral("lbYMax_Unit"))->text(), QStringLiteral("KHz"));
    y->setCurrentIndex(0);
    // isHidden() is the right question for a dialog that was never shown: isVisible() would be
    // false for every widget in it.
    EXPECT_TRUE(dlg.findChild<QWidget *>(QStringLiteral("spYMax"))->isHidden());
    EXPECT_TRUE(dlg.findChild<QWidget *>(QStringLiteral("lbYMin_Unit"))->isHidden());
    dlg.on_pbOK_clicked();
    EXPECT_EQ(dlg.Settings().userRange, 0);
    // The limits survive although they no longer apply, so switching back to a user range finds
    // them again.
    EXPECT_EQ(dlg.Settings().userMaximum, 8);
    EXPECT_EQ(dlg.Settings().userMinimum, -4);
}

// ---- the chart section through the container ----------------------------------------------

namespace {

QByteArray save(KvGraphicContainer &c, bool blocks)
{
    QByteArray bytes;
    cBinStream out(&bytes, QIODevice::WriteOnly);
    out.setBlockMode(blocks);
    EXPECT_TRUE(c.Serialize(out, true));
    // The stream has to be finished before its bytes are handed out; the reader must then use the
    // same block mode.
    out.finish();
    return bytes;
}

bool load(KvGraphicContainer &c, QByteArray &bytes, bool blocks)
{
    cBinStream in(&bytes, QIODevice::ReadOnly);
    in.setBlockMode(blocks);
    // False means the section was refused; ReadError() then holds the reason.
    return c.Serialize(in, false);
}

} // namespace

TEST(ChartFile, WrittenReadBackAndRestored)
{
    KvGraphicContainer a;
    KvGraphicView *v = a.AddView(QStringLiteral("KHz"), QStringLiteral("ps"));
    KvGraphicSeries *s1 = a.AddSeries(0, QStringLiteral("PWM #1"));
    KvGraphicSeries *s2 = a.AddSeries(0, QStringLiteral("PWM #2"));
    // Three full blocks and 11 points more, so the file has to carry both the filled blocks and
    // the one still being filled.
    addPoints(s1, 3 * KvGraphicSeries::BlockPoints + 11, [](int i) { return i * 0.25; });
    addPoints(s2, 9, [](int i) { return -i; });
    v->SetSeriesStyle(0, QColor(255, 201, 14), 3, 5);
    // Hides the second series; the hidden state must come back with the file, apart from the
    // style.
    v->LegendButton(1)->setChecked(true);
    KvGraphicViewRecord r = v->GetViewRecord();
    r.mode = 2;
    r.lastPeriod = 123456789;
    r.lastPoints = 77;
    r.windowStart = 1000;
    r.windowEnd = 50000;
    r.userRange = true;
    r.userMinimum = -2.5;
    r.userMaximum = 40;
    v->ApplySavedSettings(r, {});
    for (bool blocks : {false, true}) {
        QByteArray bytes = save(a, blocks);
        KvGraphicContainer b;
        // Loading and restoring are two steps: Serialize only keeps what it read, and RestoreViews
        // builds the views from it. Before a load there is nothing to build from.
        EXPECT_FALSE(b.RestoreViews()) << "nothing read yet";
        ASSERT_TRUE(load(b, bytes, blocks)) << b.ReadError().toStdString();
        EXPECT_EQ(b.ViewCount(), 0) << "reading builds no view";
        ASSERT_TRUE(b.RestoreViews());
        ASSERT_EQ(b.ViewCount(), 1);
        KvGraphicView *w = b.View(0);
        EXPECT_EQ(w->ValueUnit(), QStringLiteral("KHz"));
        EXPECT_EQ(w->TimeUnit(), QStringLiteral("ps"));
        const KvGraphicViewRecord back = w->GetViewRecord();
        EXPECT_EQ(back.mode, 2);
        EXPECT_EQ(back.lastPeriod, 123456789);
        EXPECT_EQ(back.lastPoints, 77);
        EXPECT_EQ(back.windowEnd, 50000u);
        EXPECT_TRUE(back.userRange);
        EXPECT_EQ(back.userMinimum, -2.5);
        EXPECT_EQ(back.userMaximum, 40);
        const QList<KvGraphicSeries *> list = b.SeriesList(0);
        ASSERT_EQ(list.size(), 2);
        EXPECT_EQ(list[0]->Name(), QStringLiteral("PWM #1"));
        EXPECT_EQ(list[0]->TotalCount(), s1->TotalCount());
        EXPECT_EQ(list[0]->Maximum(), s1->Maximum());
        EXPECT_EQ(list[0]->LastTime(), s1->LastTime());
        // The nine values of the second series run from 0 down to -8.
        EXPECT_EQ(list[1]->Minimum(), -8);
        EXPECT_EQ(w->SeriesStyle(0).colour, QColor(255, 201, 14));
        EXPECT_EQ(w->SeriesStyle(0).width, 3);
        EXPECT_EQ(w->SeriesStyle(0).styleWord, 5);
        // This series was never styled, so it comes back with the palette colour of its position.
        EXPECT_EQ(w->SeriesStyle(1).colour, KvGraphicPaletteColour(1));
        EXPECT_FALSE(w->LegendButton(0)->isChecked());
        EXPECT_TRUE(w->LegendButton(1)->isChecked());
        EXPECT_EQ(w->LegendButton(1)->text(), QStringLiteral("PWM #2"));
        // The points themselves: the newest of the restored series.
        quint64 end, start;
        double max, min;
        // Totals could match while the stored points are wrong, so both series are asked for the
        // range of their last 5000 points. The query answers through its four reference arguments.
        list[0]->RangeOfLastPoints(5000, end, start, max, min);
        quint64 end0, start0;
        double max0, min0;
        s1->RangeOfLastPoints(5000, end0, start0, max0, min0);
        EXPECT_EQ(start, start0);
        EXPECT_EQ(min, min0);
        // Restoring hands the buffered data to the views, so a second call finds nothing and must
        // not build them twice.
        EXPECT_FALSE(b.RestoreViews()) << "the buffers are used up";
    }
}

TEST(ChartFile, EachViewTakesItsOwnRecordAndTheMainViewGoesUp)
{
    // These series belong to no container; the section is written directly, to get a layout of
    // views that is set by hand.
    KvGraphicSeries x(QStringLiteral("x")), y(QStringLiteral("y"));
    addPoints(&x, 5, [](int i) { return i; });
    addPoints(&y, 5, [](int i) { return i; });
    KvGraphicHeader h;
    // View 1 is named the main view, which is expected to leave one view in the upper row.
    h.mainViewMode = 1;
    h.mainViewIndex = 1;
    std::vector<KvGraphicViewRecord> views(3);
    const char *units[] = {"%", "KHz", "V"};
    for (int i = 0; i < 3; ++i) {
        views[size_t(i)].valueUnit = QString::fromLatin1(units[i]);
        views[size_t(i)].timeUnit = QStringLiteral("t%1").arg(i);
        // The middle view has no series. A reader that matched series to views by counting would
        // give the blue one to view 1 instead of view 2.
        views[size_t(i)].seriesCount = i == 2 ? 1 : 0;
    }
    views[0].seriesCount = 1;
    KvGraphicSectionSeries a{0, {{Qt::green, 0, 1}, false}, &x};
    // The leading 2 is the number of the view, and the true marks the series as hidden, which
    // shows later as a checked legend button.
    KvGraphicSectionSeries c{2, {{Qt::blue, 0, 2}, true}, &y};
    QByteArray bytes;
    {
        cBinStream out(&bytes, QIODevice::WriteOnly);
        ASSERT_TRUE(KvGraphicWriteSection(out, h, views, {a, c}));
        // Finished and closed within this scope, so the bytes are complete before they are loaded.
        out.finish();
    }
    KvGraphicContainer b;
    ASSERT_TRUE(load(b, bytes, false));
    ASSERT_TRUE(b.RestoreViews());
    ASSERT_EQ(b.ViewCount(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(b.View(i)->ValueUnit(), QString::fromLatin1(units[i]));
        EXPECT_EQ(b.View(i)->TimeUnit(), QStringLiteral("t%1").arg(i));
    }
    EXPECT_EQ(b.UpperRowViews(), 1);
    EXPECT_EQ(b.SeriesList(2).size(), 1);
    EXPECT_EQ(b.View(2)->SeriesStyle(0).colour, QColor(Qt::blue));
    EXPECT_TRUE(b.View(2)->LegendButton(0)->isChecked());
    EXPECT_EQ(b.View(0)->SeriesStyle(0).colour, QColor(Qt::green));
}

TEST(ChartFile, ADamagedSectionIsRefusedAndTheChartStays)
{
    KvGraphicContainer a;
    a.AddView(QStringLiteral("%"), QStringLiteral("ps"));
    addPoints(a.AddSeries(0, QStringLiteral("s")), 10, [](int i) { return i; });
    QByteArray bytes = save(a, false);
    // The point count of the series record (after magic, version, the header,
    // the view record and the style record) made far larger than the bytes.
    const int countAt = 16 + 4 + 16 + 4 + 128 + 4 + 28 + 4 + 4 + 64;
    // The offset adds up to 272 and holds only for a stream without block mode, as saved above.
    // The new count, 2 to the power of 50, cannot fit in so few bytes, so the reader has to refuse
    // it.
    qToLittleEndian<qint64>(qint64(1) << 50, bytes.data() + countAt);
    KvGraphicContainer b;
    // A view is there beforehand, to show that a refused section neither replaces nor clears what
    // the chart holds.
    b.AddView(QStringLiteral("kept"), QStringLiteral("ps"));
    EXPECT_FALSE(load(b, bytes, false));
    EXPECT_FALSE(b.ReadError().isEmpty());
    // The failed load must leave nothing behind that could be restored, not even the records read
    // before the bad count.
    EXPECT_FALSE(b.RestoreViews());
    ASSERT_EQ(b.ViewCount(), 1);
    EXPECT_EQ(b.View(0)->ValueUnit(), QStringLiteral("kept"));
}
