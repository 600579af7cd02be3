#pragma once
// One series of the value-over-time chart of a protocol-analyzer page: the
// timestamped values a module measures, kept as a buffer of up to 4096 points
// in memory and, beyond it, whole 65,536-byte blocks of 4096 points in a
// store file of the program's private temporary folder. Each stored block
// has a summary (first and last time, maximum, minimum, last value), and the
// summaries are summarised again 16 at a time, level over level, so drawing
// and the range queries read only the blocks that the plot's columns split
// and otherwise merge summaries: a repaint costs the plot width, not the
// series length, and memory stays flat over long captures.
//
// Store file: points in the order added, 16 bytes each (uint64 time in ps,
// double value; little-endian), block k at bytes k * 65,536 ...
//
// Threads: the capture thread appends (AddPoint) while the GUI thread draws
// and asks ranges; every operation takes the series' own mutex (not
// recursive) for what it reads or changes. Clear, Serialize and destruction
// run while no capture feeds the series.
//
// Failures: a store file that cannot be made leaves the series unusable
// (IsUsable false; the container reports it and hands out no such series); a
// failed block write or a short read of the store is reported once (user
// notice; StoreError keeps the text). After a failed write the series keeps
// the points stored before it and takes no more.

#include <QColor>
#include <QFile>
#include <QMutex>
#include <QPainterPath>
#include <QString>
#include <QtGlobal>

#include <memory>
#include <vector>

class QPainter;
class cBinStream;

struct KvGraphicPoint {
    quint64 time = 0;   // ps
    double value = 0;
};
static_assert(sizeof(KvGraphicPoint) == 16, "the store file's unit");

// The summary of one stored block (or of a run of blocks).
struct KvGraphicBlock {
    quint64 firstTime = 0;
    quint64 lastTime = 0;
    double maximum = 0;
    double minimum = 0;
    double lastValue = 0;
};

// How a view draws a series.
struct KvGraphicStyle {
    QColor colour;
    qint32 styleWord = 0;   // carried and stored, not used for drawing
    qint32 width = 1;       // pixels
};

// The chart palette: 16 opaque colours; series take them in the order they
// are attached to a view.
constexpr int KvGraphicPaletteSize = 16;
QColor KvGraphicPaletteColour(int i);

class KvGraphicSeries {
public:
    static constexpr int BlockPoints = 4096;
    static constexpr int BlockBytes = BlockPoints * int(sizeof(KvGraphicPoint));   // 65,536

    // Makes the store file ("GraphicStore.tmp" with a unique suffix) in
    // `folder`; an empty folder names the program's private temporary folder.
    explicit KvGraphicSeries(const QString &name, const QString &folder = QString());
    ~KvGraphicSeries();
    KvGraphicSeries(const KvGraphicSeries &) = delete;
    KvGraphicSeries &operator=(const KvGraphicSeries &) = delete;

    // False when the store file could not be made (StoreError says why).
    bool IsUsable() const;
    QString StoreError() const;
    QString StorePath() const;

    // Appends a point (times are expected to rise). False after a failed
    // store write: the point is not kept.
    bool AddPoint(const KvGraphicPoint &p);
    // Forgets every point (the store file is emptied): a new capture.
    void Clear();

    QString Name() const;
    void SetName(const QString &name);
    qint64 TotalCount() const;
    qint64 BufferedCount() const;
    qint64 StoredBlocks() const;
    quint64 FirstTime() const;
    quint64 LastTime() const;
    double Maximum() const;   // -1e20 without points
    double Minimum() const;   // +1e20 without points
    bool HasData() const;

    // The window the next Draw shows; low == high widens to low - 1 .. high + 1.
    // True when start < end.
    bool SetDrawWindow(quint64 start, quint64 end, double low, double high);
    // Strokes the path of the draw window into the plot rectangle with the
    // painter's pen: at most one vertical stroke of first, maximum, minimum
    // and last value per pixel column.
    bool Draw(QPainter &painter, int left, int top, int width, int height);
    // The path Draw strokes.
    QPainterPath DrawPath(int left, int top, int width, int height);

    // The span and extremes of the newest n points (n 0 counts as 1); the
    // whole series when it holds fewer.
    bool RangeOfLastPoints(quint64 n, quint64 &end, quint64 &start, double &max, double &min);
    // The extremes of the points of the last period (ps) before the last
    // time, and of the one point just before it; the whole series' extremes
    // when it spans less.
    bool RangeOfLastPeriod(quint64 period, double &max, double &min);

    // Saving: the 72-byte series record (name, point count) and every point,
    // oldest first. Reading: the record and its points, which are added anew;
    // a count larger than the stream can still hold fails the stream.
    bool Serialize(cBinStream &s, bool save);

    // Block reads of the store so far (draws and range queries).
    qint64 BlockReads() const;

private:
    // All below: the caller holds m_mutex.
    bool readBlockLocked(qint64 k, KvGraphicPoint *out);
    void reportLocked(const QString &what);
    KvGraphicBlock summaryLocked(qint64 first, qint64 last) const;   // blocks first..last, inclusive
    void addSummaryLocked(const KvGraphicBlock &b);
    bool addPointLocked(const KvGraphicPoint &p);
    void resetLocked();

    mutable QMutex m_mutex;
    QString m_name;
    std::unique_ptr<KvGraphicPoint[]> m_buffer;
    qint64 m_buffered = 0;
    qint64 m_total = 0;
    std::unique_ptr<QFile> m_file;
    QString m_path;
    bool m_usable = false;
    bool m_writeFailed = false;
    QString m_error;
    // m_levels[0]: one summary per stored block; m_levels[L]: one per 16^L
    // blocks (the last one of a level may cover fewer).
    std::vector<std::vector<KvGraphicBlock>> m_levels;
    double m_maximum = -1e20;
    double m_minimum = 1e20;
    quint64 m_firstTime = 0;
    quint64 m_lastTime = 0;
    bool m_hasData = false;
    quint64 m_drawStart = 0, m_drawEnd = 0;
    double m_drawLow = 0, m_drawHigh = 0;
    qint64 m_blockReads = 0;
    std::vector<KvGraphicPoint> m_scratch;   // one block read from the store
};
