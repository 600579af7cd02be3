#pragma once
// Options of a report save (filled by the export dialog, copied by value into the save thread).

#include <QString>
#include <QtGlobal>

struct RptSaveSetting {
    QString fileName;
    qint32 rowsPerFile = 32000;
    bool split = false;
    bool rangeEnabled = false;
    qint32 rangeKind = 1;          // low four bits 0: cursor letters; bit 4: end = start + rangeLength
    qint32 firstIndex = -1;        // cursor letter 'A'..'Z' (0 none) or report row
    qint32 lastIndex = -1;
    qint64 rangeLengthPs = 0;
    bool columnRangeA = false;
    bool columnRangeB = false;
    qint32 firstColumn = -1;
    qint32 lastColumn = -1;
    bool noHeader = false;
    quint64 options = 0;           // bit 0 seconds, bit 1 unit text, bit 3 row numbers, bit 6 time column

    enum : quint64 { OptSeconds = 1, OptUnit = 2, OptRowNumbers = 8, OptTimeColumn = 64 };
};
