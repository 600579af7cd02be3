#pragma once
// The protocol-analyzer page's body in a capture file: a body-format word,
// tagged sections (columns, records, statistics, layout, view state,
// bookmarks, the sections the page's panes write and the texts of note
// cells) and an end tag. The page
// gathers what it saves into a PAPageBody and lets these functions write or
// read it; nothing here touches a widget, so the body is read and written on
// the file job's thread and checked headless.
//
// Reading distrusts the file: every count is checked against what the stream
// can still hold before anything is allocated, a record never gets more
// values than it has cells, and a damaged section fails the load cleanly.

#include "pa/framework/PAReportRecord.h"
#include "pa/framework/ProtocolBases.h"

#include <QAtomicInt>
#include <QByteArray>
#include <QMutex>
#include <QString>
#include <QStringList>
#include <QVector>

#include <atomic>
#include <functional>

class cBinStream;
class PAProtocolSettingsStore;

namespace pafile {
constexpr qint32 BodyFormat = 101;
constexpr qint32 BodyFormatOldSettings = 100;
constexpr qint32 BodyFormatLegacy = 12337;

enum Tag : qint32 {
    TagColumns = 100,
    TagRecords = 101,
    TagStatistics = 102,
    TagWaveform = 103,
    TagLayout = 104,
    TagViewState = 105,
    TagCursor = 106,
    TagChart = 107,
    TagBookmarks = 108,
    TagNotes = 109,
    TagEnd = 1000,
};

enum Marker : quint32 {
    ColumnsV1 = 0x99331234,
    ColumnsV2 = 0x99331246,
    Columns = 0x99331249,
    RecordsV1 = 0x99331235,
    RecordsV2 = 0x99331238,
    Records = 0x99331248,
    StatisticsV1 = 0x99331236,
    Statistics = 0x99331247,
    LayoutV1 = 0x99331237,
    LayoutV2 = 0x99331240,
    LayoutV3 = 0x99331245,
    Layout = 0x99331252,
    ViewState = 0x99331246,
    Cursor = 0x99331241,
    Chart = 0x99331242,
    Bookmarks = 0x99331250,
    Notes = 0x99331253,
    ResultList = 0x66331200,
};

constexpr int StatRecordLength = 92;
constexpr qint32 MaxByteValue = 65536;
constexpr int MaxDocks = 16;
constexpr int MaxStatDepth = 32;
} // namespace pafile

// One bookmark as the view-state section keeps it.
struct PABookmarkRecord {
    qint32 header = 48;
    qint32 row = 0;
    qint32 third = 0;
    qint32 value = 0;
    QString name;
};

struct PADockSize {
    qint32 width = 0, height = 0, x = 0, y = 0;
    QString name;
};

struct PAResultListState {
    bool present = false;   // the page has a window of this kind
    qint32 row = 0;
    bool visible = false;
};

// A text that stands in a cell whose column keeps no text: the notes of the
// capture ("*** Capture Started") in the cell before the last column, which
// holds a number or bytes on data rows. The records section writes every cell
// by its column's kind (a number column would keep 0 for the text); the notes
// section, written last so that readers that know nothing of it stop before
// it, gives such cells their texts back.
struct PANoteCell {
    qint64 row = 0;   // within the saved rows
    qint8 cell = 0;
    QString text;
};

// One record table of the page.
struct PABodyTable {
    QStringList titles;            // column titles (column 0 is the time)
    QVector<int> kinds;            // column kinds
    QVector<quint8> textToNumber;  // per column: an older file stored a kind-10 value as text
    PARowStore *store = nullptr;
    QMutex *lock = nullptr;        // the table model's lock, held while rows are read
    qint32 currentRow = 0;
    QVector<qint32> bookmarks[2];  // full and filtered bookmark rows
    PTC_STAT_LIST *stats = nullptr;  // the module's list for this table
    QString searchText;
    qint32 searchField = 0;
    QVector<PANoteCell> notes;     // gathered by PAWriteRecords for the notes section
};

// Everything of a page the body saves and restores.
struct PAPageBody {
    PAProtocolSettingsStore *settings = nullptr;
    bool hasModel = true;        // the page has its main table model
    bool singleTable = true;
    int tableCount = 1;
    PABodyTable tables[2];

    // View state.
    qint16 reserved = -1;
    QString elapsedText;
    qint64 startMs = 0;
    qint32 currentTable = 0;
    QVector<PABookmarkRecord> bookmarkRecords[2];   // main table: full, filtered
    PAResultListState resultLists[4];
    bool chartMode = false;

    // Layout (filled by the page before a save, applied after a load).
    QByteArray geometry;
    QByteArray dockState;
    QVector<PADockSize> docks;
    QVector<qint32> navigatorWidths;
    QVector<qint32> statisticsWidths;

    // Module column list of the main table: an older file's kind-2 column is
    // read as kind 10 when the module's column has kind 10 and a format.
    std::function<int(int column)> moduleColumnKind;
    std::function<int(int column)> moduleColumnFormat;
    // A record with the trigger mark was read (table, row within the section).
    std::function<void(int table, qint64 row)> triggerMark;
    // Sections written by the page's panes; unset: nothing is written for
    // them and their content is skipped when read (waveform, cursor panel,
    // chart; the chart hook reads and writes what follows the chart-mode flag).
    std::function<bool(cBinStream &, bool save, bool swap)> waveform;
    std::function<bool(cBinStream &, bool save)> cursor;
    std::function<bool(cBinStream &, bool save)> chart;
    // Empties a table's row store before its records are read (unset: Clear).
    std::function<void(PARowStore *)> emptyStore;
    // Called before the settings of a loaded body are used (the page selects
    // its protocol and hands the module its stored settings).
    std::function<void()> applyLoadedSettings;

    // File job state.
    QAtomicInt *progress = nullptr;          // 0 .. 10000
    std::atomic<bool> *forceStop = nullptr;  // set by the user's cancel
    bool loaded = false;
    bool settingsFormatChanged = false;
    qint32 rowToRestore = 0;
    int errors = 0;
};

// Full or range save (first and last are 1-based record numbers; 0 or -1:
// from the first or to the last); swap: the page-swap form.
bool PASaveBody(cBinStream &stream, PAPageBody &page, bool swap, int first, int last);
bool PASaveSettingsBody(cBinStream &stream, PAPageBody &page);
// Reads a body written by either save. False when the stream is at its end,
// the body-format word is refused, the records section fails or the load was
// force-stopped.
bool PALoadBody(cBinStream &stream, PAPageBody &page, bool swap);

// Section operations (exposed for tests).
bool PAWriteColumns(cBinStream &s, const PAPageBody &page);
bool PAReadColumns(cBinStream &s, PAPageBody &page);
bool PAWriteRecords(cBinStream &s, PAPageBody &page, int first, int last);
bool PAReadRecords(cBinStream &s, PAPageBody &page);
// The texts of the cells PAWriteRecords found in columns that keep no text,
// and back into the rows the records section read.
bool PAWriteNotes(cBinStream &s, const PAPageBody &page);
bool PAReadNotes(cBinStream &s, PAPageBody &page);
bool PAWriteStatistics(cBinStream &s, PAPageBody &page, int first, int last);
bool PAReadStatistics(cBinStream &s, PAPageBody &page);
bool PAWriteStatTree(cBinStream &s, const PTC_STAT_LIST &list, qint64 f, qint64 l, bool range, bool wholeTable);
bool PAReadStatTree(cBinStream &s, PTC_STAT_LIST &list, int depth);
bool PAWriteBookmarkRows(cBinStream &s, const PAPageBody &page);
bool PAReadBookmarkRows(cBinStream &s, PAPageBody &page);
bool PAWriteLayout(cBinStream &s, const PAPageBody &page);
bool PAReadLayout(cBinStream &s, PAPageBody &page);
bool PAWriteViewState(cBinStream &s, PAPageBody &page, int first, int last);
bool PAReadViewState(cBinStream &s, PAPageBody &page);

// The rows of a statistics item that fall into f..l, renumbered from f.
QVector<qint32> FilterRowsToRange(const QVector<qint32> &rows, qint64 f, qint64 l);
