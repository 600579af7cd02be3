#pragma once
// The row painters of the waveform view, one per row kind: logic channels,
// buses (values, charts, expanded into their channels) and protocol rows
// (decoded results). Each draws one row into the two layers of a frame (the
// wave layer and the text layer) from a paint frame: the samples, their
// summary and the pixel columns of the view or of a zoom-window strip. They
// keep no state between frames and touch no widget.
//
// Threads: the GUI thread; the caller holds the store's read lock for the frame.

#include "la/waveform/LaColumns.h"
#include "la/waveform/LaWaveformRecords.h"

#include <QColor>
#include <QString>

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
};

// The colour of a row (its palette entry).
QColor laRowColor(const CHINFO &row);

class LaChannelRowPainter {
public:
    explicit LaChannelRowPainter(const LaRowPaintFrame &frame) : m_f(frame) {}
    // The level line of the row's channel; bitPeriod (ps, 0 none) adds
    // bit-boundary ticks along it (the channels of an expanded protocol row).
    void paint(QPainter &wave, QPainter &text, const CHINFO &row, int x, int y, int w, int h,
               quint64 bitPeriod = 0) const;
    // A hatched row saying why its channels cannot be shown.
    void paintUnavailable(QPainter &text, const CHINFO &row, int x, int y, int w, int h) const;

private:
    QString segmentText(const CHINFO &row, int channel, qint64 firstIdx, qint64 endIdx, bool level, int widthPx,
                        const LaTextWidths &widthOf, int displayType) const;
    // Ticks every bit period along the stretches of a drawn channel path; stretch k
    // starts at column starts[k] (offset from x) at height ys[k].
    void paintBitTicks(QPainter &wave, int channel, quint64 bitPeriod, int x, int n, const std::vector<int> &starts,
                       const std::vector<int> &ys) const;
    const LaRowPaintFrame &m_f;
};

class LaBusRowPainter {
public:
    explicit LaBusRowPainter(const LaRowPaintFrame &frame) : m_f(frame) {}
    // The row as its flags say: compact, or expanded into its channels below.
    void paint(QPainter &wave, QPainter &text, const CHINFO &row, int x, int y, int w, int h) const;
    // Values in boxes, or a chart for the chart value types (6 unsigned, 7 signed).
    void paintCompact(QPainter &wave, QPainter &text, const CHINFO &row, int x, int y, int w, int h) const;
    void paintValues(QPainter &wave, QPainter &text, const CHINFO &row, int x, int y, int w, int h) const;
    void paintChart(QPainter &wave, const CHINFO &row, int x, int y, int w, int h) const;
    void paintExpanded(QPainter &wave, QPainter &text, const CHINFO &row, int x, int y, int w, int h) const;
    static QString valueText(const CHINFO &row, quint64 value);

private:
    const LaRowPaintFrame &m_f;
};

class LaProtocolRowPainter {
public:
    // `decoder` is the row's decoder (null: none); `channels` its n inputs.
    LaProtocolRowPainter(const LaRowPaintFrame &frame, LaDecodeHandler *decoder, const int *channels, int n)
        : m_f(frame), m_dec(decoder), m_channels(channels), m_channelCount(n)
    {
    }
    // The row as its flags say: the results, and when expanded the decoder's inputs below.
    void paint(QPainter &wave, QPainter &text, const CHINFO &row, int x, int y, int w, int h) const;
    // The decoded results (or the decoder's state) across the row.
    void paintResults(QPainter &wave, QPainter &text, const CHINFO &row, int x, int y, int w, int h) const;
    void paintExpanded(QPainter &wave, QPainter &text, const CHINFO &row, int x, int y, int w, int h) const;

private:
    const LaRowPaintFrame &m_f;
    LaDecodeHandler *m_dec;
    const int *m_channels;
    int m_channelCount;
};
