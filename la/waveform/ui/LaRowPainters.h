#pragma once
// The row painters of the waveform view, one per row kind: logic channels,
// buses (values, charts, expanded into their channels) and protocol rows
// (decoded results), behind one interface. Each draws one row's span of pixel
// columns into the two layers of a frame (the wave layer and the text layer)
// from a paint frame: the samples, their summary and the pixel columns of the
// view or of a zoom-window strip. They keep no state and touch no widget; the
// view holds one of each kind.
//
// Threads: the GUI thread; the caller holds the store's read lock for the frame.

#include "dso/DsoChannelWaveform.h"
#include "la/waveform/LaColumns.h"
#include "la/waveform/LaWaveformRecords.h"

#include <QColor>
#include <QFont>
#include <QRect>
#include <QString>
#include <QVector>

#include <functional>
#include <vector>

class LaDecodeHandler;
class LaSummaryLevels;
class LaTextWidths;
class QFontMetrics;
class QPainter;
struct WFM_LIST;

// What every row painter draws from, for one frame.
struct LaRowPaintFrame {
    const WFM_LIST *store = nullptr;
    const LaSummaryLevels *levels = nullptr;
    const std::vector<qint64> *map = nullptr;   // first sample of every pixel column
    const LaColumnData *columns = nullptr;      // what every pixel column shows
    quint64 viewStart = 0;                      // ps at the left edge
    quint64 span = 0;                           // ps across the width
    quint64 dataEnd = 0;                        // ps of the last sample
    bool dataEndsInView = false;
    bool liveMode = false;
    // A channel is on the instrument / in the capture setting (unset: yes).
    std::function<bool(int)> channelPresent;
    std::function<bool(int)> channelInSetting;
    // The stacked oscilloscope's channels (null: none), the capture's trigger
    // time and the oscilloscope's time offset against it (ps).
    const QVector<DsoStackV2::DsoChannelWaveform> *dso = nullptr;
    const QVector<QVector<qint16>> *dsoSummaries = nullptr;   // per record, may be absent
    qint64 dsoTriggerPs = 0;
    qint64 dsoDelayPs = 0;
    QFont rulerFont;
};

// The colour of a row (its palette entry).
QColor laRowColor(const CHINFO &row);

// One row to paint: its record and rectangle, and for a protocol row its
// decoder (null: none) with the decoder's input channels (null: not shown).
struct LaRowPaintItem {
    const CHINFO &row;
    QRect rect;
    LaDecodeHandler *decoder = nullptr;
    const int *channels = nullptr;
    int channelCount = 0;
};

// How much of a row to draw: all of it as its flags say, or one lane (the
// zoom window's strips: a bus compact, a protocol row's results only).
enum class LaRowPaintForm { Full, Lane };

class LaRowPainter {
public:
    virtual ~LaRowPainter() = default;
    virtual void paintRow(const LaRowPaintFrame &frame, QPainter &wave, QPainter &text, const LaRowPaintItem &item,
                          LaRowPaintForm form) const = 0;
};

class LaChannelRowPainter : public LaRowPainter {
public:
    void paintRow(const LaRowPaintFrame &frame, QPainter &wave, QPainter &text, const LaRowPaintItem &item,
                  LaRowPaintForm form) const override;
    // The level line of the row's channel; bitPeriod (ps, 0 none) adds
    // bit-boundary ticks along it (the channels of an expanded protocol row).
    void paint(const LaRowPaintFrame &frame, QPainter &wave, QPainter &text, const CHINFO &row, int x, int y, int w,
               int h, quint64 bitPeriod = 0) const;
    // A hatched row saying why its channels cannot be shown.
    void paintUnavailable(const LaRowPaintFrame &frame, QPainter &text, const CHINFO &row, int x, int y, int w,
                          int h) const;

private:
    QString segmentText(const LaRowPaintFrame &frame, const CHINFO &row, int channel, qint64 firstIdx, qint64 endIdx,
                        bool level, int widthPx, const LaTextWidths &widthOf, int displayType) const;
    // Ticks every bit period along the stretches of a drawn channel path; stretch k
    // starts at column starts[k] (offset from x) at height ys[k].
    void paintBitTicks(const LaRowPaintFrame &frame, QPainter &wave, int channel, quint64 bitPeriod, int x, int n,
                       const std::vector<int> &starts, const std::vector<int> &ys) const;
};

class LaBusRowPainter : public LaRowPainter {
public:
    void paintRow(const LaRowPaintFrame &frame, QPainter &wave, QPainter &text, const LaRowPaintItem &item,
                  LaRowPaintForm form) const override;
    static QString valueText(const CHINFO &row, quint64 value);

private:
    // The row as its flags say: compact, or expanded into its channels below.
    void paint(const LaRowPaintFrame &frame, QPainter &wave, QPainter &text, const CHINFO &row, int x, int y, int w,
               int h) const;
    // Values in boxes, or a chart for the chart value types (6 unsigned, 7 signed).
    void paintCompact(const LaRowPaintFrame &frame, QPainter &wave, QPainter &text, const CHINFO &row, int x, int y,
                      int w, int h) const;
    void paintValues(const LaRowPaintFrame &frame, QPainter &wave, QPainter &text, const CHINFO &row, int x, int y,
                     int w, int h) const;
    void paintChart(const LaRowPaintFrame &frame, QPainter &wave, const CHINFO &row, int x, int y, int w, int h) const;
    void paintExpanded(const LaRowPaintFrame &frame, QPainter &wave, QPainter &text, const CHINFO &row, int x, int y,
                       int w, int h) const;
};

class LaProtocolRowPainter : public LaRowPainter {
public:
    void paintRow(const LaRowPaintFrame &frame, QPainter &wave, QPainter &text, const LaRowPaintItem &item,
                  LaRowPaintForm form) const override;

private:
    // The decoded results (or the decoder's state) across the row.
    void paintResults(const LaRowPaintFrame &frame, QPainter &wave, QPainter &text, const CHINFO &row, int x, int y,
                      int w, int h, LaDecodeHandler *decoder) const;
    // The results above the decoder's n input channels (map).
    void paintExpanded(const LaRowPaintFrame &frame, QPainter &wave, QPainter &text, const CHINFO &row, int x, int y,
                       int w, int h, LaDecodeHandler *decoder, const int *map, int n) const;
};

// An oscilloscope channel (kind 4): an eight-division strip with its grid,
// caption and zero marker, and the trace as a minimum/maximum envelope of
// four points per pixel column. The record gives the coefficients
// (DsoChannelWaveform.h): o zeroCode, k gain, v offset, p probe, q 0, and
// the sample type (2: 8-bit, 3: 16-bit), both in millivolts.
class LaAnalogRowPainter : public LaRowPainter {
public:
    void paintRow(const LaRowPaintFrame &frame, QPainter &wave, QPainter &text, const LaRowPaintItem &item,
                  LaRowPaintForm form) const override;
    // The record a row draws, null when it is not drawable ("No Waveform!!").
    static const DsoStackV2::DsoChannelWaveform *recordOf(const LaRowPaintFrame &frame, const CHINFO &row);
    // The caption: "500 mV/Div \nOffset 1.5 Scale ".
    // The scale caption; a current probe's channel (its record's probe given
    // as a divider) counts in uA, mA, A and kA.
    static QString caption(const CHINFO &row, bool current = false);
    // The pixel row of a trace value u (millivolts) in a strip at y of height h.
    static double traceY(const CHINFO &row, double u, int y, int h);
    // Points the trace of the last paint emitted (tests: four per column).
    static int lastPointCount();

private:
    void paintScale(QPainter &wave, QPainter &text, const LaRowPaintFrame &frame, const CHINFO &row, int x, int y, int w,
                    int h) const;
};
