// The rows of the waveform view write their level lines straight into the
// frame's image when they can; the picture must be the one QPainter draws.
// The same frame rendered into an image the direct writes do not take (ARGB32,
// not premultiplied: every line then goes through QPainter) is the reference,
// pixel for pixel, over rows of many heights and kinds, zooms and edges.

#include "core/settings/EnvSetting.h"
#include "la/store/WfmList.h"
#include "la/waveform/ui/WaveformArea.h"
#include "WaveformAreaTestPage.h"
#include "la/waveform/WaveformTestStore.h"

#include <gtest/gtest.h>

#include <QPainter>
#include <QPicture>
#include <QPushButton>
#include <QReadLocker>
#include <QWriteLocker>

#include <cstring>
#include <memory>
#include <string>

namespace {

void addRow(WaveformArea *area, quint32 kind, std::vector<qint32> channels, int height, quint32 flags,
            int valueType, int colour)
{
    CHINFO r;
    std::memset(static_cast<void *>(&r), 0, sizeof r);
    r.iLabelType = kind;
    r.setChannels(channels.data(), int(channels.size()));
    r.setName(QStringLiteral("R%1").arg(area->labelCount()));
    r.iHeight = height;
    r.uFlags = flags;
    r.iValueType = valueType;
    r.iColorIdx = quint32(colour);
    area->onAddLabel(&r);
    r.clear();
}

// The first pixel where two frames differ, or an empty text.
QString firstDifference(const QImage &a, const QImage &b)
{
    if (a.size() != b.size())
        return QStringLiteral("sizes differ");
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y))
                return QStringLiteral("pixel %1,%2: %3 instead of %4")
                    .arg(x)
                    .arg(y)
                    .arg(a.pixel(x, y), 8, 16)
                    .arg(b.pixel(x, y), 8, 16);
    return QString();
}

} // namespace

TEST(WaveformPixels, DirectLevelLinesAreTheLinesQPainterDraws)
{
    EnvSetting::setValue(EnvSetting::WaveformDisplayType, 2);   // no segment texts
    std::unique_ptr<QWidget> page;
    WaveformArea *area = makeShownTestArea(page, 1300, 900, 500000000);
    const wftest::Samples x = wftest::randomSamples(400000, 5, 900, 4001);
    {
        QWriteLocker lock(&area->store()->rwLock);
        wftest::fillStore(*area->store(), x);
    }
    // Rows of every height from a few pixels up, inverted ones, channels that
    // are busy, rare, glitching or beyond the sample width, and buses shown
    // as values, as a chart and expanded into their channels.
    area->setBatchMode(true);
    const int heights[] = {7, 9, 12, 20, 31, 45, 60};
    for (int i = 0; i < 7; ++i)
        addRow(area, kLaRowChannel, {i % 2 ? 13 : 0}, heights[i], i % 3 == 1 ? kLaRowFlagInverted : 0, 0, i);
    addRow(area, kLaRowChannel, {3}, 45, 0, 0, 8);
    addRow(area, kLaRowChannel, {40}, 30, 0, 0, 9);   // beyond the sample width
    addRow(area, kLaRowBus, {8, 9, 10, 11}, 45, 0, 0, 10);
    addRow(area, kLaRowBus, {8, 9, 10, 11}, 45, 0, 6, 11);
    addRow(area, kLaRowBus, {0, 3, 13}, 80, kLaRowFlagExpanded, 0, 12);
    addRow(area, kLaRowBus, {0, 13}, 50, kLaRowFlagExpanded | kLaRowFlagInverted, 0, 13);
    area->setBatchMode(false);
    area->onStopCapture();

    auto *out = area->findChild<QPushButton *>(QStringLiteral("btnZoomOut"));
    ASSERT_NE(out, nullptr);
    struct View {
        quint64 timePerDivision;   // 0: the whole capture
        double at;                 // view start as a part of the capture (negative: before it)
    } views[] = {{0, 0}, {50000000, 0.3}, {5000000, 0.5}, {200000, 0.7}, {20000, 0.25}, {5000000, 0.999},
                 {5000000, -0.0001}};
    int compared = 0;
    for (const View &v : views) {
        if (v.timePerDivision == 0) {
            for (int i = 0; i < 60; ++i)
                out->click();
            area->setViewStart(0);
        } else {
            area->setTimeDivision(v.timePerDivision);
            const double t = v.at * double(x.t.back());
            area->setViewStart(t < 0 ? 0 : quint64(t));
        }
        area->renderToImage();   // the view and its summary brought up to date
        QImage direct(area->size(), QImage::Format_ARGB32_Premultiplied);
        QImage painted(area->size(), QImage::Format_ARGB32);
        QPicture t1, t2;
        {
            QReadLocker lock(&area->store()->rwLock);
            area->renderRowsInto(direct, t1);
            area->renderRowsInto(painted, t2);
        }
        const QImage reference = painted.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        if (qEnvironmentVariableIsSet("WAVE_PIXELS_DUMP")) {
            for (int i = 0; i < area->labelCount(); ++i)
                printf("row %d top %d height %d\n", i, area->rowTop(i), area->label(i).iHeight);
            direct.save(QStringLiteral("/tmp/wave_direct_%1.png").arg(compared));
            reference.save(QStringLiteral("/tmp/wave_painted_%1.png").arg(compared));
        }
        EXPECT_EQ(firstDifference(direct, reference).toStdString(), std::string())
            << "time per division " << v.timePerDivision << " at " << v.at;
        ++compared;
    }
    EXPECT_EQ(compared, 7);
    EnvSetting::setValue(EnvSetting::WaveformDisplayType, 0);
}

// The background of the rows: transparent outside the wave rectangle, inside
// it the row stripes (every other one grey) over black, also below the last
// row, as clearing the image, filling the rectangle black and painting every
// stripe over it leave it.
TEST(WaveformPixels, TheBackgroundIsTheRowStripesOverBlack)
{
    std::unique_ptr<QWidget> page;
    WaveformArea *area = makeShownTestArea(page, 900, 700, 500000000);
    area->setBatchMode(true);
    const int heights[] = {45, 7, 20, 60, 13, 45, 31};
    for (int i = 0; i < 7; ++i)
        addRow(area, kLaRowChannel, {i}, heights[i], 0, 0, i);
    area->setBatchMode(false);
    area->renderToImage();
    QImage wave(area->size(), QImage::Format_ARGB32_Premultiplied);
    QPicture text;
    {
        QReadLocker lock(&area->store()->rwLock);   // an empty store: no row draws a line
        area->renderRowsInto(wave, text);
    }
    const QRect rc = area->waveRect();
    QImage expected(area->size(), QImage::Format_ARGB32_Premultiplied);
    expected.fill(Qt::transparent);
    {
        QPainter p(&expected);
        p.fillRect(rc, Qt::black);
        for (int i = 0, y = rc.top(); i < kLaMaxRows; ++i) {
            const int h = i < area->labelCount() ? area->label(i).iHeight : 45;
            if (y - rc.top() >= rc.height())
                break;
            if (y + h > rc.top()) {
                QRect r(rc.left(), qMax(y, rc.top()), rc.width(), 0);
                r.setBottom(qMin(y + h - 1, rc.bottom()));
                p.fillRect(r, (i & 1) ? QColor(64, 64, 64) : QColor(Qt::black));
            }
            y += h + 1;
        }
    }
    EXPECT_EQ(firstDifference(wave, expected).toStdString(), std::string());
}
