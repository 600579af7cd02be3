#pragma once
// The options of a text or CSV report export: what the export dialog asks,
// what the protocol-analyzer table writer and the logic-analyzer report
// writers read, and what the remote commands fill in directly. A plain
// value, copied whole; the cursor table is borrowed (copied as a pointer).

#include <QMetaType>
#include <QString>
#include <QtGlobal>

struct cPASaveCSVDat {
    // Bits of u64ShowMask (the option boxes the dialog shows) and u64Options
    // (their state).
    enum : quint64 {
        OptSeconds = 1,          // time in seconds
        OptUnit = 2,             // time with its unit text
        OptAdvReport = 4,        // the data column as its detail text
        OptRowNumbers = 8,       // write row numbers
        OptSplitDuration = 16,   // timestamp and duration in two columns
        OptNanoseconds = 32,     // durations in nanoseconds
        OptTimeColumn = 64,      // include the time column
        OptAll = 127
    };
    // iRangeKind: 1 rows, 0 cursor letters; the remote commands use other
    // values (bit 4: the end is the start plus i64Duration).
    enum { RangeByCursor = 0, RangeByRow = 1, RangeByLength = 0x10 };

    QString strFileName;
    qint32 iTotalRows = 0;
    qint32 iLinesPerFile = 32000;
    qint32 iColumnCount = 0;
    bool fSaveSplit = false;
    bool fSaveRange = false;       // neither flag: everything in one file
    bool fCsv = false;
    bool fRowRange = false;        // the row (or cursor span) group is ticked
    bool fColumnRange = false;     // the column group is ticked
    bool fAdvReport = false;
    bool fSplitDuration = false;
    bool fAllowColumnSel = true;
    bool fAllowRangeSel = true;
    bool fNoHeader = false;        // set by remote commands only
    quint64 u64ShowMask = OptAdvReport | OptSplitDuration | OptNanoseconds;
    quint64 u64Options = OptAdvReport | OptSplitDuration | OptTimeColumn;
    const quint8 *pCursorFlags = nullptr;   // 26 bytes, cursors A..Z: non-zero = present
    qint32 iRangeKind = RangeByRow;
    qint32 iRangeFrom = -1;        // rows: 0-based; cursors: 0 buffer head/end, else 'A'..'Z'
    qint32 iRangeTo = -1;
    qint32 iColumnFrom = -1;       // 0-based, -1 all
    qint32 iColumnTo = -1;
    qint64 i64Duration = 0;        // picoseconds (remote commands)
    bool fHtmlReport = false;
    qint32 iFileType = 0;          // 0 HTML, 1 text or CSV
    bool fLimitSize = false;
    qint32 iLimitBytes = 64;

    void SetDefaults() { *this = cPASaveCSVDat(); }
    void SetSource(const quint8 *cursorFlags) { pCursorFlags = cursorFlags; }

    // A row (or cursor) range was asked for: "Save selected range" with its
    // range group ticked. The column range likewise.
    bool rowRangeOn() const { return fSaveRange && fRowRange; }
    bool columnRangeOn() const { return fSaveRange && fColumnRange; }
};
Q_DECLARE_METATYPE(cPASaveCSVDat)

// The file of part `index` (from 0) of a split export: "name_i.ext" from the
// name up to its last '.'; a '.' in a folder name does not count, and a name
// without an extension gets "_i" appended.
QString SplitFileName(const QString &fileName, int index);
