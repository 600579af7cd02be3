#pragma once
// The comma-separated text export of a record table (".txt" and ".csv") and
// the navigator's statistics file. The writer reads the rows through the
// table's item model (the filter proxy), so it writes what the table shows.

#include "pa/framework/ProtocolBases.h"

#include <QAtomicInt>
#include <QString>
#include <QVector>

#include <atomic>
#include <functional>

class QAbstractItemModel;
class QTextStream;

struct PATableTextJob {
    const QAbstractItemModel *model = nullptr;
    QVector<int> columns;     // exported model columns, in order
    int dataColumn = -1;      // the module's data column (its detail text with `advanced`)
    bool csv = true;
    bool splitDuration = false;
    bool advanced = false;
    int limit = -1;           // longest cell text, -1: no limit
    std::atomic<bool> *forceStop = nullptr;
    QAtomicInt *progress = nullptr;
    // Runs one batch of model reads in the thread that owns the model (the
    // writer may run on a worker; the rows are read in batches there and
    // formatted and written here). Empty: the reads run in place.
    std::function<void(const std::function<void()> &)> readRows;
    // Told the rows written to the file so far, every batch.
    std::function<void(int rowsDone)> rowsWritten;
    // The bytes free on the target's volume (-1: the volume cannot be used),
    // asked before the file is begun and before every 1000th row. Empty: not
    // watched.
    std::function<qint64()> freeBytes;
    // When set, told the rows written to the file (fewer than asked when the
    // force stop ended the file early).
    int *rowsDone = nullptr;
};

// The free space below which a file being written is given up (10 MiB).
constexpr qint64 PAExportMinFreeBytes = 10485760;

// The bytes free on the volume a file is written to (-1 when the volume is
// not valid or not ready).
qint64 PAFreeBytesFor(const QString &fileName);

// Header line and rows first .. first + count - 1 (displayed rows). False
// when the model has no rows, or when the target's volume cannot be used or
// runs short of space (PAExportMinFreeBytes) while the rows are written.
bool PAWriteTableTextFile(QTextStream &out, const PATableTextJob &job, int first, int count);
// One cell as the export writes it (column position `position` in the list).
QString PATableCellText(const QString &text, const PATableTextJob &job, bool timeColumn, int position);
// Doubles every double quote; answers whether the text contains a comma.
bool PAEscapeCsvQuotes(QByteArray &utf8);
// "name_i.ext" for part i; a name without "." gets "_i" appended.
QString PASplitFileName(const QString &fileName, int part);
// `count` statistics items from `index` on, each with its descendants (the
// list is in pre-order, an item followed by its child-count children), as
// navigator lines: prefix, name, then ",v2" and ",v3" unless -1; the prefix
// grows by " ," per level.
void PAWriteNavigatorText(QTextStream &out, const QString &prefix, int index, int count, const PTC_STAT_LIST &list);
