// Analog rows (kind 4) of a stacked oscilloscope: drawability, the scale of
// the strip, the caption, the zero marker, the point budget of the envelope
// and where the trace crosses in time.

#include "dso/DsoChannelWaveform.h"
#include "la/waveform/LaLabelTable.h"
#include "la/waveform/ui/LaRowPainters.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

using DsoStackV2::DsoChannelWaveform;

namespace {

// A ramp of 8-bit samples: code = i mod 256, 1 mV per code, zero at 128.
DsoChannelWaveform ramp(qint64 n, qint64 intervalPs, qint32 trigger)
{
    DsoChannelWaveform r;
    r.gain = 1;
    r.zeroCode = 0;
    r.offset = 0;
    r.probe = 1;
    r.brandId = 8;
    r.byteCount = n;
    r.sampleIntervalPs = intervalPs;
    r.triggerIndex = trigger;
    r.samples.resize(int(n));
    for (qint64 i = 0; i < n; ++i)
        r.samples[int(i)] = char(i & 0xFF);
    return r;
}

struct Strip {
    CHINFO row = LaLabelTable::extDsoRecord(1);
    QVector<DsoChannelWaveform> records;
    LaRowPaintFrame frame;
    QImage image{400, 80, QImage::Format_RGB32};       // the wave layer
    QImage textLayer{400, 80, QImage::Format_ARGB32_Premultiplied};
    Strip()
    {
        frame.dso = &records;
        frame.viewStart = 0;
        frame.span = 1000000;   // 1 us across 400 px
        frame.dsoTriggerPs = 500000;
        image.fill(Qt::black);
    }
    ~Strip() { row.clear(); }
    void paint()
    {
        QPainter wave(&image), text(&textLayer);
        LaAnalogRowPainter().paintRow(frame, wave, text, LaRowPaintItem{row, QRect(0, 0, 400, 80)}, LaRowPaintForm::Full);
    }
};

TEST(AnalogRows, WhatIsDrawable)
{
    Strip s;
    EXPECT_EQ(LaAnalogRowPainter::recordOf(s.frame, s.row), nullptr) << "no record for the channel";
    s.records.append(ramp(100, 1000, 50));
    EXPECT_NE(LaAnalogRowPainter::recordOf(s.frame, s.row), nullptr);
    s.records[0].byteCount = 0;
    s.records[0].samples.clear();
    EXPECT_EQ(LaAnalogRowPainter::recordOf(s.frame, s.row), nullptr) << "a channel without samples";
    s.records[0] = ramp(100, 1000, 50);
    s.records[0].gain = 0;
    s.records[0].zeroCode = 0;
    s.records[0].offset = 0;
    EXPECT_EQ(LaAnalogRowPainter::recordOf(s.frame, s.row), nullptr) << "all coefficients 0 is a missing record";
    s.paint();
    EXPECT_EQ(LaAnalogRowPainter::lastPointCount(), 0);
}

TEST(AnalogRows, ScaleAndCaption)
{
    CHINFO row = LaLabelTable::extDsoRecord(1);
    row.i64VoltDiv = 0;
    row.iVoltOffset = 0;
    EXPECT_EQ(LaAnalogRowPainter::caption(row), QStringLiteral("1 V/Div \nOffset 0 Scale "));
    // One volt is one of eight divisions of the strip.
    const double oneDiv = LaAnalogRowPainter::traceY(row, 0, 0, 84) - LaAnalogRowPainter::traceY(row, 1000, 0, 84);
    EXPECT_NEAR(oneDiv, 80.0 / 8.0, 1e-9);
    row.i64VoltDiv = 500000;
    row.iVoltOffset = 15;
    EXPECT_EQ(LaAnalogRowPainter::caption(row), QStringLiteral("500 mV/Div \nOffset 1.5 Scale "));
    // A current probe's channel counts its scale in amperes.
    const struct {
        qint64 scale;
        const char *text;
    } current[] = {{500000, "500 mA/Div "}, {0, "1 A/Div "}, {20, "20 uA/Div "}, {2000000000, "2 kA/Div "}};
    for (const auto &c : current) {
        row.i64VoltDiv = c.scale;
        EXPECT_TRUE(LaAnalogRowPainter::caption(row, true).startsWith(QLatin1String(c.text))) << LaAnalogRowPainter::caption(row, true).toStdString();
    }
    row.clear();
}

TEST(AnalogRows, ZeroLevelAboveTheStripShowsTheUpwardTriangle)
{
    Strip s;
    s.records.append(ramp(1000, 1000, 500));
    s.row.iVoltOffset = 60;   // six divisions up: above the strip
    s.paint();
    const QColor c = laRowColor(s.row);
    EXPECT_EQ(QColor(s.image.pixel(6, 4)), c) << "inside the upward triangle at the top left";
    EXPECT_NE(QColor(s.image.pixel(2, 40)), c) << "no right-pointing marker at the middle";
}

TEST(AnalogRows, EnvelopeKeepsFourPointsPerColumn)
{
    Strip s;
    s.records.append(ramp(2000000, 10, 1000000));   // 2 M samples, 10 ps apart: 250 per column
    s.frame.viewStart = 0;
    s.frame.span = 20000000;
    s.frame.dsoTriggerPs = 10000000;
    s.paint();
    EXPECT_GT(LaAnalogRowPainter::lastPointCount(), 0);
    EXPECT_LE(LaAnalogRowPainter::lastPointCount(), 4 * (400 + 2));
}

TEST(AnalogRows, OneSampleSpikeInALongRecordIsDrawn)
{
    Strip s;
    DsoChannelWaveform r = ramp(4000000, 10, 0);
    r.samples.fill(char(128));
    r.samples[1234567] = char(228);   // +100 mV for one sample
    s.records.append(r);
    const QVector<QVector<qint16>> summaries{DsoStackV2::dsoMinMaxBlocks(r)};
    s.frame.dsoSummaries = &summaries;
    s.frame.viewStart = 0;
    s.frame.span = 40000000;   // the whole record: 10000 samples per column
    s.frame.dsoTriggerPs = 0;
    s.row.i64VoltDiv = 100000;
    s.paint();
    EXPECT_LE(LaAnalogRowPainter::lastPointCount(), 4 * (400 + 2));
    const int spikeX = int(1234567.0 * 10 / (40000000.0 / 400));
    const int high = int(LaAnalogRowPainter::traceY(s.row, 100, 0, 80));
    const QColor c = laRowColor(s.row);
    bool found = false;
    for (int x = spikeX - 1; x <= spikeX + 1; ++x)
        found = found || QColor(s.image.pixel(x, high)) == c;
    EXPECT_TRUE(found) << "the spike's column reaches +100 mV";
    EXPECT_NE(QColor(s.image.pixel(spikeX + 50, high)), c);
}

TEST(AnalogRows, TriggerSampleSitsAtTheTriggerTime)
{
    Strip s;
    // A step from -100 mV to +100 mV at the trigger sample.
    DsoChannelWaveform r = ramp(1000, 1000, 500);
    for (int i = 0; i < 1000; ++i)
        r.samples[i] = char(i < 500 ? 28 : 228);
    s.records.append(r);
    s.row.i64VoltDiv = 100000;   // 100 mV per division
    s.paint();
    // The trigger time (500 ns) is pixel 200: the trace is low left of it
    // and high right of it.
    const int low = int(LaAnalogRowPainter::traceY(s.row, -100, 0, 80));
    const int high = int(LaAnalogRowPainter::traceY(s.row, 100, 0, 80));
    const QColor c = laRowColor(s.row);
    EXPECT_EQ(QColor(s.image.pixel(150, low)), c);
    EXPECT_EQ(QColor(s.image.pixel(250, high)), c);
    EXPECT_NE(QColor(s.image.pixel(150, high)), c);
    EXPECT_NE(QColor(s.image.pixel(250, low)), c);
}

} // namespace
