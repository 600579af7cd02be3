#pragma once
// The chart section of a protocol-analyzer capture file: the chart's views,
// the styles of their series and every series' points. Written through
// cBinStream; the typed integers are the stream's (big-endian), the records
// are raw and little-endian:
//
//   int64 magic 0x29993275, int64 version 256
//   int32 tag 256, header (16 bytes): int32 main-view mode, main-view index,
//         number of views (at most 8), number of series (at most 8 per view)
//   int32 tag 257, one 128-byte view record per view:
//         0 int32 mode, 4 reserved, 8 int64 last-points count, 16 int64
//         last-period length (ps), 24 uint64 window start, 32 uint64 window
//         end, 40 double user minimum, 48 double user maximum, 56 uint8 user
//         range in force, 57 reserved, 60 int32 series in the view, 64
//         char[32] time unit, 96 char[32] value unit (Latin-1, NUL-terminated)
//   per view, per series of the view:
//     int32 tag 259, style record (28 bytes): 0 colour (int32 spec 1, uint16
//         alpha, red, green, blue, pad: 16-bit channels), 16 int32 style
//         word, 20 int32 line width, 24 uint8 hidden, 25 reserved
//     int32 tag 258, int32 view position, series record (72 bytes: char[64]
//         name, int64 point count) and count * 16 bytes of points
//   int32 tag 272 (end)
//
// The reader distrusts the section: counts are checked against the limits and
// against the bytes the stream can still hold before anything is allocated;
// a damaged section is refused (false, and the stream fails so that the
// reader of the file body stops there), keeping what was read before it.
// Other tags between records are skipped.
//
// Engine code (no widgets): the container of the chart builds its views from
// what is read here. Any one thread at a time.

#include "pa/framework/KvGraphicSeries.h"

#include <QByteArray>
#include <QString>

#include <array>
#include <memory>
#include <vector>

class cBinStream;

constexpr int KvGraphicMaxViews = 8;
constexpr int KvGraphicMaxSeriesPerView = 8;

struct KvGraphicHeader {
    qint32 mainViewMode = 0;
    qint32 mainViewIndex = 0;
    qint32 views = 0;
    qint32 series = 0;
};

struct KvGraphicViewRecord {
    static constexpr int Bytes = 128;
    qint32 mode = 0;   // 0 all, 1 last points, 2 last period, 3 selected range
    qint64 lastPoints = 1;
    qint64 lastPeriod = 1;   // ps
    quint64 windowStart = 0;
    quint64 windowEnd = 0;
    double userMinimum = 0;
    double userMaximum = 0;
    bool userRange = false;
    qint32 seriesCount = 0;
    QString timeUnit;    // at most 31 Latin-1 characters are kept
    QString valueUnit;

    QByteArray Encode() const;
    static KvGraphicViewRecord Decode(const char *bytes);
};

struct KvGraphicStyleRecord {
    static constexpr int Bytes = 28;
    KvGraphicStyle style;
    bool hidden = false;

    QByteArray Encode() const;
    static KvGraphicStyleRecord Decode(const char *bytes);
};

// What a section read leaves for the container.
struct KvGraphicSectionData {
    bool hasHeader = false;
    KvGraphicHeader header;
    bool hasViews = false;
    std::vector<KvGraphicViewRecord> views;
    std::vector<KvGraphicStyleRecord> styles;
    // Series read for each view position, not yet given to a view.
    std::array<std::vector<std::unique_ptr<KvGraphicSeries>>, KvGraphicMaxViews> pending;

    void Clear();
};

// One series as it is written: its view position, style and points.
struct KvGraphicSectionSeries {
    int position = 0;
    KvGraphicStyleRecord style;
    KvGraphicSeries *series = nullptr;
};

bool KvGraphicWriteSection(cBinStream &s, const KvGraphicHeader &header, const std::vector<KvGraphicViewRecord> &views,
                           const std::vector<KvGraphicSectionSeries> &series);

// Reads a section into `out` (emptied first); new series are made in
// `storeFolder` (empty: the private temporary folder). False for a damaged
// section; `error` then says what was wrong.
bool KvGraphicReadSection(cBinStream &s, KvGraphicSectionData &out, const QString &storeFolder = QString(),
                          QString *error = nullptr);
