// The waveform view: its time span, zoom limits, axis, lanes, playhead and
// seeking, checked on the rendered pixels where the picture is the point.

#include "ethernet/media/MediaTimeText.h"
#include "ethernet/media/ui/cAudioWaveformWidget.h"

#include <QImage>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <cmath>

namespace {

const QColor kBackground(32, 32, 32);
const QColor kGrid(55, 55, 55);
const QColor kTrace(80, 180, 255);

std::vector<qint16> sine(int samples, int rate, double hz, double amplitude = 20000)
{
    std::vector<qint16> t(static_cast<size_t>(samples));
    for (int i = 0; i < samples; ++i)
        t[size_t(i)] = qint16(amplitude * std::sin(2 * M_PI * hz * i / rate));
    return t;
}

struct View {
    cAudioWaveformWidget w;
    View(int width, int height, std::vector<std::vector<qint16>> channels, int rate)
    {
        w.resize(width, height);
        w.setChannels(std::move(channels), rate);
    }
    QImage cache() { return w.renderedCache().toImage(); }
};

bool columnHas(const QImage &img, int x, const QColor &c, int y0 = 0, int y1 = -1)
{
    if (y1 < 0)
        y1 = img.height();
    for (int y = y0; y < y1; ++y)
        if (img.pixelColor(x, y) == c)
            return true;
    return false;
}

TEST(Waveform, TenSecondsFitAThousandPixels)
{
    View v(1000, 141, {std::vector<qint16>(480000, 0)}, 48000);
    EXPECT_EQ(v.w.durationMs(), 10000);
    EXPECT_DOUBLE_EQ(v.w.msPerPixel(), 10.0);
    for (int i = 0; i < 40; ++i)
        v.w.zoomIn();
    EXPECT_DOUBLE_EQ(v.w.msPerPixel(), 1000.0 / 48000 / 20);
    for (int i = 0; i < 60; ++i)
        v.w.zoomOut();
    EXPECT_DOUBLE_EQ(v.w.msPerPixel(), 10.0);
    EXPECT_EQ(v.w.viewStartMs(), 0);
}

TEST(Waveform, TicksEverySecondAtTenMsPerPixel)
{
    EXPECT_EQ(cAudioWaveformWidget::tickInterval(10000), 1000);
    EXPECT_EQ(cAudioWaveformWidget::tickInterval(20), 10);
    EXPECT_EQ(cAudioWaveformWidget::tickInterval(1e12), 7200000);
    EXPECT_EQ(formatTickLabel(2000, 1000), QStringLiteral("0:02"));
    EXPECT_EQ(formatTickLabel(20, 10), QStringLiteral("0.02s"));
    View v(1000, 141, {std::vector<qint16>(480000, 0)}, 48000);
    const QImage img = v.cache();
    // A grid line every 100 pixels (y 12 lies between the label and the lane's lines).
    for (int x = 100; x <= 900; x += 100) {
        EXPECT_EQ(img.pixelColor(x, 12), kGrid) << x;
        EXPECT_EQ(img.pixelColor(x + 50, 12), kBackground) << x + 50;
    }
}

TEST(Waveform, TicksEveryTenMsOverTwentyMs)
{
    View v(1000, 141, {std::vector<qint16>(480000, 0)}, 48000);
    v.w.setView(0.02, 0);
    const QImage img = v.cache();
    for (int x : {0, 500}) {
        EXPECT_EQ(img.pixelColor(x, 12), kGrid) << x;
    }
    EXPECT_EQ(img.pixelColor(250, 12), kBackground);
}

TEST(Waveform, ClickSeeksAndAsks)
{
    View v(1000, 141, {std::vector<qint16>(480000, 0)}, 48000);
    v.w.setView(4.0, 1000);
    ASSERT_EQ(v.w.viewStartMs(), 1000);
    QSignalSpy spy(&v.w, &cAudioWaveformWidget::sigSeekRequested);
    QTest::mouseClick(&v.w, Qt::LeftButton, Qt::NoModifier, QPoint(250, 70));
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy[0][0].toLongLong(), 2000);
    EXPECT_EQ(v.w.playheadMs(), 2000);
    // Without a stream: no seeking.
    cAudioWaveformWidget empty;
    QSignalSpy none(&empty, &cAudioWaveformWidget::sigSeekRequested);
    empty.seekToX(10);
    EXPECT_EQ(none.count(), 0);
}

TEST(Waveform, ViewCentredOnTheStartShowsNothingBeforeIt)
{
    View v(1000, 141, {sine(480000, 48000, 50)}, 48000);
    v.w.setView(1.0, 0);
    v.w.centerOnPlayhead(0);
    EXPECT_EQ(v.w.viewStartMs(), -500);
    const QImage img = v.cache();
    for (int x = 0; x < 500; x += 7) {
        EXPECT_FALSE(columnHas(img, x, kTrace)) << x;
        EXPECT_NE(img.pixelColor(x, 12), kGrid) << x;
    }
    bool traced = false;
    for (int x = 500; x < 1000; ++x)
        traced = traced || columnHas(img, x, kTrace);
    EXPECT_TRUE(traced);
}

TEST(Waveform, TwoLanesWithASeparator)
{
    View v(300, 141, {sine(48000, 48000, 5), sine(48000, 48000, 7)}, 48000);
    const QImage img = v.cache();
    EXPECT_EQ(img.pixelColor(150, 70), QColor(Qt::white));
    EXPECT_EQ(img.pixelColor(150, 69), QColor(Qt::white));
    EXPECT_EQ(img.pixelColor(150, 71), QColor(Qt::white));
    // Lane 0 is 70 high (centre 35), lane 1 71 high from 70 (centre 105): traces in both.
    bool upper = false, lower = false;
    for (int x = 0; x < 300; ++x) {
        upper = upper || columnHas(img, x, kTrace, 0, 68);
        lower = lower || columnHas(img, x, kTrace, 72, 141);
    }
    EXPECT_TRUE(upper);
    EXPECT_TRUE(lower);
}

TEST(Waveform, PlayheadAndItsLabel)
{
    View v(400, 141, {std::vector<qint16>(48000 * 4, 0)}, 48000);
    v.w.show();
    v.w.setPlayhead(3950);   // near the right edge: the label goes left of the line
    const QImage shot = v.w.grab().toImage();
    const int x = int((3950 - v.w.viewStartMs()) / v.w.msPerPixel());
    EXPECT_EQ(shot.pixelColor(x, 100), QColor(255, 210, 60));
    // The label's box is to the left: dark pixels left of the line, none to the right.
    EXPECT_LT(shot.pixelColor(x - 8, 6).red(), 20);
    if (x + 6 < shot.width())
        EXPECT_NE(shot.pixelColor(x + 6, 6).red(), 0);
    // A playhead change alone leaves the cache alone.
    v.w.renderedCache();
    v.w.setPlayhead(3900);
    EXPECT_FALSE(v.w.cacheDirty());
    EXPECT_EQ(formatPlayheadTime(65432), QStringLiteral("1:05.4"));
    EXPECT_EQ(formatPlayheadTime(3725100), QStringLiteral("1:02:05.1"));
}

TEST(Waveform, WheelZoomKeepsTheTimeUnderThePointer)
{
    View v(1000, 141, {std::vector<qint16>(480000, 0)}, 48000);
    v.w.setView(5.0, 2000);
    const int x = 400;
    const qint64 before = v.w.viewStartMs() + qint64(x * v.w.msPerPixel());
    QWheelEvent in(QPointF(x, 50), QPointF(x, 50), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                   Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(&v.w, &in);
    EXPECT_DOUBLE_EQ(v.w.msPerPixel(), 5.0 / 1.2);
    const qint64 after = v.w.viewStartMs() + qint64(x * v.w.msPerPixel());
    EXPECT_LE(std::llabs(after - before), 1);
    QWheelEvent out(QPointF(x, 50), QPointF(x, 50), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                    Qt::NoScrollPhase, false);
    for (int i = 0; i < 30; ++i)
        QCoreApplication::sendEvent(&v.w, &out);
    EXPECT_DOUBLE_EQ(v.w.msPerPixel(), 10.0);
    EXPECT_EQ(v.w.viewStartMs(), 0);
}

TEST(Waveform, NothingToDrawSaysSo)
{
    cAudioWaveformWidget w;
    w.resize(300, 141);
    w.zoomIn();
    EXPECT_DOUBLE_EQ(w.msPerPixel(), 1.0);
    EXPECT_DOUBLE_EQ(w.fitMsPerPixel(), 1.0);
    w.setChannels({{1, 2, 3}}, 0);
    EXPECT_EQ(w.durationMs(), 0);
    w.clearWaveform();
    EXPECT_EQ(w.channelCount(), 0);
    w.show();
    const QImage shot = w.grab().toImage();
    bool text = false;
    for (int x = 100; x < 200 && !text; ++x)
        text = columnHas(shot, x, QColor(160, 160, 160), 60, 80);
    EXPECT_TRUE(text);
}

} // namespace
