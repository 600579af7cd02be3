#pragma once
// The waveform view of the media export's Audio tab: one lane per channel of
// 16-bit traces on a dark background with a time axis, the played part
// shaded, a playhead with its time, zoom by the wheel and by the dialog's
// buttons, and a click or drag turned into a seek request.
//
// Background, axis and traces are rendered into a cached pixmap only when the
// traces, the zoom, the view start or the size change; the shade and the
// playhead are painted over the cache on every paint. Each lane is drawn one
// pixel column at a time from a min/max summary of its trace (see
// MediaWaveformSummary.h), or as a polyline of the visible samples when a
// pixel holds less than one sample, so a frame costs the same at any zoom.
//
// GUI thread only.

#include "ethernet/media/MediaWaveformSummary.h"

#include <QPixmap>
#include <QWidget>

#include <vector>

class cAudioWaveformWidget : public QWidget
{
    Q_OBJECT
public:
    explicit cAudioWaveformWidget(QWidget *parent = nullptr);
    ~cAudioWaveformWidget() override;

    // Takes the traces and their rate; the whole length fitted to the width,
    // playhead and view start at 0.
    void setChannels(std::vector<std::vector<qint16>> channels, int sampleRate);
    void clearWaveform();
    void zoomToFit();
    void zoomIn();
    void zoomOut();
    double fitMsPerPixel() const;
    void ensurePlayheadVisible();
    // Playhead to `ms` and the view centred on it (not limited: the view may
    // start before 0 or run past the end while sound plays).
    void centerOnPlayhead(qint64 ms);
    // Playhead to `ms`, scrolled into view.
    void setPlayhead(qint64 ms);
    // The playhead to the time under x; emits sigSeekRequested with it.
    void seekToX(int x);
    // Shows `msPerPixel` from `viewStartMs` on (the start limited to the stream).
    void setView(double msPerPixel, qint64 viewStartMs);
    // The time-axis tick spacing for a view of `spanMs`: the first of 10, 20,
    // 50 ... 7200000 ms that gives at most 12 ticks.
    static qint64 tickInterval(double spanMs);

    qint64 durationMs() const { return m_i64DurationMs; }
    qint64 playheadMs() const { return m_i64PlayheadMs; }
    qint64 viewStartMs() const { return m_i64ViewStartMs; }
    double msPerPixel() const { return m_dMsPerPixel; }
    int sampleRate() const { return m_iSampleRate; }
    int channelCount() const { return int(m_vecChannels.size()); }
    bool cacheDirty() const { return m_fCacheDirty; }
    // Renders the cache when it is dirty (as the next paint would) and returns it.
    const QPixmap &renderedCache();

signals:
    void sigSeekRequested(qint64 i64Ms);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void rebuildCache();
    void drawChannel(QPainter &painter, size_t channel, int top, int height);
    void limitViewStart();
    void markDirty();

    std::vector<std::vector<qint16>> m_vecChannels;
    std::vector<MediaWaveformSummary> m_summaries;
    int m_iSampleRate = 0;
    qint64 m_i64DurationMs = 0;
    double m_dMsPerPixel = 1.0;
    qint64 m_i64ViewStartMs = 0;
    qint64 m_i64PlayheadMs = 0;
    QPixmap m_pixCache;
    bool m_fCacheDirty = true;
};
