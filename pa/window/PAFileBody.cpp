#include "pa/window/PAFileBody.h"

#include "core/storage/cBinStream.h"
#include "pa/framework/PAProtocolSettingsStore.h"

#include <QMutexLocker>

#include <cstring>
#include <memory>

using namespace pafile;

namespace {

constexpr quint32 ViewStateV1 = 0x99331239;
constexpr quint32 ViewStateV2 = 0x99331243;
constexpr quint32 ViewStateV3 = 0x99331244;
constexpr quint32 ViewStateV4 = 0x99331245;
constexpr int MaxColumns = PAReportCellCount + 1;   // the time and one column per cell
constexpr int MaxResultKinds = 16;

bool stopped(const PAPageBody &page) { return page.forceStop && page.forceStop->load(); }

void addProgress(PAPageBody &page, int step)
{
    if (page.progress)
        page.progress->fetchAndAddRelease(step);
}

void setProgress(PAPageBody &page, int value)
{
    if (page.progress)
        page.progress->storeRelease(value);
}

int progressValue(const PAPageBody &page) { return page.progress ? page.progress->loadAcquire() : 0; }

void writeCText(cBinStream &s, const QString &text)
{
    const QByteArray latin = text.toLatin1();
    s << latin.constData();
}

QString readCText(cBinStream &s)
{
    char *raw = nullptr;
    s >> raw;
    std::unique_ptr<char[]> owned(raw);
    return raw ? QString::fromLatin1(raw) : QString();
}

quint32 readMarker(cBinStream &s)
{
    qint32 m = 0;
    s >> m;
    return quint32(m);
}

bool isLongKind(int kind)
{
    switch (kind) {
    case 1: case 4: case 5: case 7: case 8: case 9: case 10: case 11: case 14:
        return true;
    default:
        return false;
    }
}

// Rows f..l a range save keeps of a table of n rows (first/last 1-based, 0 or
// negative: unbounded). Empty when nothing is kept.
void savedRange(qint64 n, int first, int last, qint64 &f, qint64 &l)
{
    f = first > 0 ? first - 1 : 0;
    l = (last <= 0 || last > n) ? n - 1 : last - 1;
    if (l < f)
        std::swap(f, l);
    if (f < 0)
        f = 0;
    if (l > n - 1)
        l = n - 1;
}

bool rangeGiven(int first, int last) { return first > 0 || last > 0; }

// A file written before the notes section kept a note in a byte column as the
// bytes of its text: a row of the note colour whose only cell is there and
// holds "*** " and printable characters gets its text back.
void restoreByteNote(PAReportRecord &rec, int cell)
{
    if ((rec.flags & PARowColourMask) != 1 || cell < 0 || cell >= PAReportCellCount)
        return;
    const QVariant v = rec.cells.At(cell);
    if (v.type() != QVariant::ByteArray)
        return;
    for (int i = 0; i < PAReportCellCount; ++i) {
        if (i != cell && rec.cells.At(i).isValid())
            return;
    }
    const QByteArray bytes = v.toByteArray();
    if (!bytes.startsWith("*** ") || bytes.size() > 256)
        return;
    for (char ch : bytes) {
        if (ch < 0x20 || ch > 0x7E)
            return;
    }
    rec.cells.Set(cell, QString::fromLatin1(bytes));
}

} // namespace

QVector<qint32> FilterRowsToRange(const QVector<qint32> &rows, qint64 f, qint64 l)
{
    QVector<qint32> kept;
    for (qint32 r : rows) {
        if (r >= f && r <= l)
            kept.push_back(qint32(r - f));
    }
    return kept;
}

// ---- columns ---------------------------------------------------------------------------

bool PAWriteColumns(cBinStream &s, const PAPageBody &page)
{
    s << qint32(Columns);
    if (!page.hasModel) {
        s << qint8(0);
        return true;
    }
    s << page.singleTable;
    for (int t = 0; t < 2; ++t) {
        const PABodyTable &table = page.tables[t];
        if (t == 1 && page.tableCount != 2) {
            s << qint8(0);
            break;
        }
        const int n = qMin(int(table.titles.size()), MaxColumns);
        s << qint8(n);
        for (int i = 0; i < n; ++i) {
            writeCText(s, table.titles[i]);
            s << qint32(table.kinds.value(i));
        }
    }
    return true;
}

bool PAReadColumns(cBinStream &s, PAPageBody &page)
{
    const quint32 marker = readMarker(s);
    if (marker != ColumnsV1 && marker != ColumnsV2 && marker != Columns)
        return false;
    int lists = 1;
    if (marker >= ColumnsV2) {
        bool single = true;
        s >> single;
        page.singleTable = single;
        page.tableCount = single ? 1 : 2;
        lists = 2;
    } else {
        page.tableCount = 1;
        page.singleTable = true;
    }
    const bool older = marker < Columns;
    int last = -1;
    for (int t = 0; t < lists; ++t) {
        qint8 n = 0;
        s >> n;
        if (s.hasError() || n < 0 || n > MaxColumns)
            return false;
        if (n == 0)
            break;
        PABodyTable &table = page.tables[t];
        table.titles.clear();
        table.kinds.clear();
        table.textToNumber.fill(0, n);
        for (int i = 0; i < n; ++i) {
            const QString title = readCText(s);
            qint32 kind = 0;
            s >> kind;
            if (s.hasError())
                return false;
            if (older && kind == 2 && page.moduleColumnKind && page.moduleColumnKind(i) == 10 &&
                page.moduleColumnFormat && page.moduleColumnFormat(i) != 0) {
                kind = 10;
                table.textToNumber[i] = 1;
            }
            table.titles << title;
            table.kinds << kind;
        }
        last = t;
    }
    if (page.singleTable && last >= 0) {
        page.tables[1].titles = page.tables[last].titles;
        page.tables[1].kinds = page.tables[last].kinds;
        page.tables[1].textToNumber = page.tables[last].textToNumber;
    }
    return !s.hasError();
}

// ---- records -----------------------------------------------------------------------------

bool PAWriteRecords(cBinStream &s, PAPageBody &page, int first, int last)
{
    s << qint32(Records);
    if (!page.hasModel || !page.tables[0].store) {
        s << qint64(-1);
        return true;
    }
    const int tables = page.tableCount == 2 && page.tables[1].store ? 2 : 1;
    s << qint32(tables);
    const int start = progressValue(page);
    for (int t = 0; t < tables; ++t) {
        PABodyTable &table = page.tables[t];
        table.notes.clear();
        PARowStore *store = table.store;
        const qint64 n = store->Count();
        qint64 f = 0, l = -1;
        if (n > 0)
            savedRange(n, first, last, f, l);
        const qint64 count = n > 0 ? l - f + 1 : 0;
        s << qint64(count);
        const int columns = int(table.kinds.size());
        for (qint64 r = f; r <= l && count > 0; ++r) {
            if (stopped(page))
                return false;
            const PAReportRecord *rec = store->At(quint64(r));
            s << qint64(rec->time) << qint8(rec->flags);
            for (int c = 1; c < columns && c <= PAReportCellCount; ++c) {
                const QVariant &v = rec->cells[c - 1];
                const bool present = v.isValid() && !v.isNull();
                s << present;
                if (!present)
                    continue;
                const int kind = table.kinds[c];
                if (kind != 2 && v.type() == QVariant::String)
                    table.notes.push_back(PANoteCell{r - f, qint8(c - 1), v.toString()});
                if (kind == 2) {
                    writeCText(s, v.toString());
                } else if (kind == 3 || kind == 12) {
                    const QByteArray bytes = v.toByteArray();
                    s << qint32(bytes.size());
                    if (!bytes.isEmpty())
                        s << bytes;
                } else if (kind == 6 || kind == 13) {
                    s << qint16(quint16(v.toULongLong()));
                } else if (isLongKind(kind)) {
                    s << qint64(v.toLongLong());
                }
            }
            if ((r % 1000) == 0 && l > f)
                setProgress(page, start + int(5000 * (r - f + 1) / (l - f)));
        }
        const qint32 current = (table.currentRow >= f && table.currentRow <= l) ? qint32(table.currentRow - f) : 0;
        s << current;
    }
    return !s.hasError();
}

bool PAReadRecords(cBinStream &s, PAPageBody &page)
{
    const quint32 marker = readMarker(s);
    if (marker != RecordsV1 && marker != RecordsV2 && marker != Records)
        return false;
    qint32 tables = 1;
    if (marker == Records) {
        // A page without its model writes -1 as a 64-bit count here.
        s >> tables;
        if (tables == -1) {
            qint32 rest = 0;
            s >> rest;
            return !s.hasError() && rest == -1;
        }
    }
    if (s.hasError() || tables < 1 || tables > 2)
        return false;
    const bool presence = marker >= RecordsV2;
    const int start = progressValue(page);
    for (int t = 0; t < tables; ++t) {
        PABodyTable &table = page.tables[t];
        qint64 n = 0;
        s >> n;
        if (s.hasError())
            return false;
        if (n == -1)
            return true;
        if (n < 0 || !table.store || !s.checkCount(quint64(n), 9))
            return false;
        const int columns = int(table.kinds.size());
        if (columns > MaxColumns)
            return false;
        QMutexLocker lock(table.lock);
        if (page.emptyStore)
            page.emptyStore(table.store);
        else
            table.store->Clear();
        PAReportRecord rec;
        for (qint64 r = 0; r < n; ++r) {
            if (stopped(page))
                return false;
            rec.ClearColumns();
            rec.table = quint8(t);
            qint64 time = 0;
            qint8 flags = 0;
            s >> time >> flags;
            rec.time = time;
            rec.flags = quint8(flags);
            if ((rec.flags & PARowTrigger) && page.triggerMark)
                page.triggerMark(t, r);
            for (int c = 1; c < columns; ++c) {
                auto v = rec.cells[c - 1];   // writes go to the record
                bool present = true;
                if (presence)
                    s >> present;
                if (!present)
                    continue;
                const int kind = table.kinds[c];
                if (kind == 2) {
                    v = readCText(s);
                } else if (kind == 3 || kind == 12) {
                    qint32 length = 0;
                    s >> length;
                    if (length < 0 || length > MaxByteValue)
                        return false;
                    if (length == 0)
                        continue;
                    QByteArray bytes;
                    s >> bytes;
                    if (bytes.size() != length)
                        return false;
                    v = bytes;
                } else if (kind == 6 || kind == 13) {
                    qint16 x = 0;
                    s >> x;
                    v = qint64(quint16(x));
                } else if (kind == 10 && table.textToNumber.value(c)) {
                    const QString text = readCText(s);
                    quint64 x = 0;
                    if (text == QLatin1String("true"))
                        x = 1;
                    else if (text != QLatin1String("false"))
                        x = text.toULongLong();
                    v = x;
                } else if (isLongKind(kind)) {
                    qint64 x = 0;
                    s >> x;
                    v = quint64(x);
                }
            }
            if (s.hasError())
                return false;
            if (columns >= 2)
                restoreByteNote(rec, columns - 2);
            table.store->Append(rec);
            if ((r % 1000) == 0 && n > 0)
                setProgress(page, start + int(5000 * (r + 1) / n));
        }
        qint32 current = 0;
        s >> current;
        if (s.hasError())
            return false;
        // Each table keeps its own current row; the row to restore stays the
        // last table's, as readers of the one number expect.
        table.currentRow = current;
        page.rowToRestore = current;
        page.errors = 0;
    }
    return !s.hasError();
}

// ---- notes ---------------------------------------------------------------------------------

bool PAWriteNotes(cBinStream &s, const PAPageBody &page)
{
    s << qint32(Notes);
    const int tables = page.hasModel && page.tables[0].store
                           ? (page.tableCount == 2 && page.tables[1].store ? 2 : 1)
                           : 0;
    s << qint32(tables);
    for (int t = 0; t < tables; ++t) {
        const QVector<PANoteCell> &notes = page.tables[t].notes;
        s << qint32(notes.size());
        for (const PANoteCell &n : notes)
            s << n.row << n.cell << n.text;
    }
    return !s.hasError();
}

bool PAReadNotes(cBinStream &s, PAPageBody &page)
{
    if (readMarker(s) != Notes)
        return false;
    qint32 tables = 0;
    s >> tables;
    if (s.hasError() || tables < 0 || tables > 2)
        return false;
    for (int t = 0; t < tables; ++t) {
        qint32 n = 0;
        s >> n;
        // A note takes at least its row, cell and text length.
        if (s.hasError() || n < 0 || !s.checkCount(quint64(n), 13))
            return false;
        PABodyTable &table = page.tables[t];
        QMutexLocker lock(table.lock);
        for (qint32 i = 0; i < n; ++i) {
            qint64 row = 0;
            qint8 cell = 0;
            QString text;
            s >> row >> cell >> text;
            if (s.hasError())
                return false;
            // A note of a row or cell the records did not bring is passed over.
            if (!table.store || row < 0 || row >= table.store->Count() || cell < 0 || cell >= PAReportCellCount ||
                cell + 1 >= table.kinds.size() || table.kinds[cell + 1] == 2)
                continue;
            PAReportRecord *rec = table.store->At(quint64(row));
            if (rec->cells.LayoutIndex() != 0)
                continue;   // rows read from a file are plain
            rec->cells.Set(cell, text);
        }
    }
    return !s.hasError();
}

// ---- statistics --------------------------------------------------------------------------

bool PAWriteStatTree(cBinStream &s, const PTC_STAT_LIST &list, qint64 f, qint64 l, bool range, bool wholeTable)
{
    s << qint32(list.size()) << qint32(StatRecordLength);
    for (const PTC_STAT &item : list) {
        const QVector<qint32> rows = range ? FilterRowsToRange(item.rows, f, l) : item.rows;
        qint32 v2 = item.v2, v3 = item.v3;
        if (range && !wholeTable && item.v2 != -1 && item.v2 != rows.size()) {
            v2 = rows.size();
            v3 = -1;
        }
        quint8 rec[StatRecordLength] = {};
        PASetLE<qint16>(rec, 0, item.id);
        PASetLE<qint16>(rec, 2, item.childCount);
        std::memcpy(rec + 4, item.name, 63);
        PASetLE<qint32>(rec, 68, item.v1);
        PASetLE<qint32>(rec, 72, v2);
        PASetLE<qint32>(rec, 76, v3);
        rec[80] = item.subList ? 1 : 0;
        PASetLE<qint32>(rec, 84, rows.size());
        s.writeRawData(reinterpret_cast<const char *>(rec), StatRecordLength);
        for (qint32 r : rows)
            s << r;
        if (item.subList && !PAWriteStatTree(s, *item.subList, f, l, range, wholeTable))
            return false;
    }
    return !s.hasError();
}

bool PAReadStatTree(cBinStream &s, PTC_STAT_LIST &list, int depth)
{
    if (depth > MaxStatDepth)
        return false;
    qint32 count = 0, length = 0;
    s >> count >> length;
    if (s.hasError() || count < 0 || length < 4 || length > 4096 || !s.checkCount(quint64(count), quint64(length)))
        return false;
    QByteArray buffer(length, '\0');
    for (qint32 i = 0; i < count; ++i) {
        if (s.readRawData(buffer.data(), length) != length)
            return false;
        const quint8 *rec = reinterpret_cast<const quint8 *>(buffer.constData());
        PTC_STAT item;
        item.id = PAGetLE<qint16>(rec, 0);
        item.childCount = PAGetLE<qint16>(rec, 2);
        bool children = false;
        qint32 rowCount = 0;
        auto nameFrom = [&](int maxChars) {
            char name[64] = {};
            const int n = qMin(maxChars, length - 4);
            for (int k = 0; k < n && rec[4 + k]; ++k)
                name[k] = char(rec[4 + k]);
            item.SetName(name);
        };
        if (length <= 80) {
            // The short layout: values at 28, the has-children word at 40.
            nameFrom(24);
            item.v1 = length >= 32 ? PAGetLE<qint32>(rec, 28) : 0;
            item.v2 = length >= 36 ? PAGetLE<qint32>(rec, 32) : -1;
            item.v3 = length >= 40 ? PAGetLE<qint32>(rec, 36) : -1;
            for (int k = 40; k < qMin(48, length); ++k)
                children = children || rec[k] != 0;
        } else {
            nameFrom(63);
            item.v1 = PAGetLE<qint32>(rec, 68);
            item.v2 = PAGetLE<qint32>(rec, 72);
            item.v3 = PAGetLE<qint32>(rec, 76);
            if (length == StatRecordLength) {
                children = rec[80] != 0;
                rowCount = PAGetLE<qint32>(rec, 84);
            } else {
                for (int k = 80; k < length; ++k)
                    children = children || rec[k] != 0;
            }
        }
        if (rowCount < 0 || !s.checkCount(quint64(rowCount), 4))
            return false;
        item.rows.reserve(rowCount);
        for (qint32 k = 0; k < rowCount; ++k) {
            qint32 r = 0;
            s >> r;
            item.rows.push_back(r);
        }
        if (children) {
            auto *sub = new PTC_STAT_LIST;
            item.subList = sub;
            list.append(item);   // the list owns the sub-list from here
            if (!PAReadStatTree(s, *sub, depth + 1))
                return false;
        } else {
            list.append(item);
        }
        if (s.hasError())
            return false;
    }
    return true;
}

bool PAWriteStatistics(cBinStream &s, PAPageBody &page, int first, int last)
{
    s << qint32(Statistics) << qint32(page.tableCount);
    const bool range = rangeGiven(first, last);
    PARowStore *main = page.tables[0].store;
    const qint64 n = main ? main->Count() : 0;
    qint64 f = 0, l = -1;
    if (n > 0)
        savedRange(n, first, last, f, l);
    const bool whole = first == 1 && last == n;
    const PTC_STAT_LIST empty;
    for (int t = 0; t < page.tableCount; ++t) {
        const PTC_STAT_LIST *list = page.tables[t].stats ? page.tables[t].stats : &empty;
        if (!PAWriteStatTree(s, *list, f, l, range, whole))
            return false;
    }
    return !s.hasError();
}

bool PAReadStatistics(cBinStream &s, PAPageBody &page)
{
    const quint32 marker = readMarker(s);
    qint32 tables = 1;
    if (marker == Statistics)
        s >> tables;
    else if (marker != StatisticsV1)
        return false;
    if (s.hasError() || tables < 0 || tables > 2)
        return false;
    for (int t = 0; t < tables; ++t) {
        PTC_STAT_LIST scratch;
        PTC_STAT_LIST *list = page.tables[t].stats ? page.tables[t].stats : &scratch;
        FreeStatTree(*list);
        const bool ok = PAReadStatTree(s, *list, 0);
        FreeStatTree(scratch);
        if (!ok)
            return false;
    }
    return true;
}

// ---- bookmarks -------------------------------------------------------------------------------

bool PAWriteBookmarkRows(cBinStream &s, const PAPageBody &page)
{
    s << qint32(Bookmarks) << qint32(page.tableCount);
    for (int t = 0; t < page.tableCount; ++t) {
        s << qint32(2);
        for (const QVector<qint32> &list : page.tables[t].bookmarks) {
            s << qint32(list.size());
            for (qint32 r : list)
                s << r;
        }
    }
    return !s.hasError();
}

bool PAReadBookmarkRows(cBinStream &s, PAPageBody &page)
{
    if (readMarker(s) != Bookmarks)
        return false;
    qint32 tables = 0;
    s >> tables;
    if (s.hasError() || tables < 0 || tables > 2)
        return false;
    for (PABodyTable &table : page.tables) {
        table.bookmarks[0].clear();
        table.bookmarks[1].clear();
    }
    for (int t = 0; t < tables; ++t) {
        qint32 lists = 0;
        s >> lists;
        for (QVector<qint32> &list : page.tables[t].bookmarks) {
            qint32 n = 0;
            s >> n;
            if (s.hasError() || n < 0 || !s.checkCount(quint64(n), 4))
                return false;
            list.reserve(n);
            for (qint32 k = 0; k < n; ++k) {
                qint32 r = 0;
                s >> r;
                list.push_back(r);
            }
        }
    }
    return !s.hasError();
}

// ---- layout ---------------------------------------------------------------------------------

bool PAWriteLayout(cBinStream &s, const PAPageBody &page)
{
    s << qint32(Layout) << page.geometry << page.dockState;
    s << qint32(page.docks.size());
    for (const PADockSize &d : page.docks)
        s << d.width << d.height << d.x << d.y << d.name;
    s << qint32(page.navigatorWidths.size());
    for (qint32 w : page.navigatorWidths)
        s << w;
    s << qint32(page.statisticsWidths.size());
    for (qint32 w : page.statisticsWidths)
        s << w;
    return !s.hasError();
}

bool PAReadLayout(cBinStream &s, PAPageBody &page)
{
    const quint32 marker = readMarker(s);
    if (marker != LayoutV1 && marker != LayoutV2 && marker != LayoutV3 && marker != Layout)
        return false;
    s >> page.geometry >> page.dockState;
    if (marker < Layout)
        page.geometry.clear();
    page.docks.clear();
    page.navigatorWidths.clear();
    page.statisticsWidths.clear();
    if (marker >= LayoutV2) {
        qint32 n = 0;
        s >> n;
        if (s.hasError() || n < 0 || !s.checkCount(quint64(n), 16))
            return false;
        for (qint32 i = 0; i < n; ++i) {
            PADockSize d;
            s >> d.width >> d.height >> d.x >> d.y;
            if (marker >= LayoutV3)
                s >> d.name;
            if (page.docks.size() < MaxDocks)   // the page has far fewer docks
                page.docks.push_back(d);
        }
    }
    if (marker >= LayoutV3) {
        for (QVector<qint32> *widths : {&page.navigatorWidths, &page.statisticsWidths}) {
            qint32 n = 0;
            s >> n;
            if (s.hasError() || n < 0 || !s.checkCount(quint64(n), 4))
                return false;
            for (qint32 i = 0; i < n; ++i) {
                qint32 w = 0;
                s >> w;
                widths->push_back(w);
            }
        }
    }
    return !s.hasError();
}

// ---- view state -------------------------------------------------------------------------------

namespace {
void writeBookmarkList(cBinStream &s, const QVector<PABookmarkRecord> &list, bool range, qint64 f, qint64 l)
{
    QVector<PABookmarkRecord> kept;
    for (const PABookmarkRecord &b : list) {
        if (!range) {
            kept.push_back(b);
        } else if (b.row >= f && b.row <= l) {
            PABookmarkRecord c = b;
            c.row = qint32(b.row - f);
            kept.push_back(c);
        }
    }
    s << qint32(kept.size());
    for (const PABookmarkRecord &b : kept)
        s << b.header << b.row << b.third << b.value << b.name;
}

bool readBookmarkList(cBinStream &s, QVector<PABookmarkRecord> &list)
{
    list.clear();
    qint32 n = 0;
    s >> n;
    if (s.hasError() || n < 0 || !s.checkCount(quint64(n), 20))
        return false;
    for (qint32 i = 0; i < n; ++i) {
        PABookmarkRecord b;
        QString name;
        s >> b.header >> b.row >> b.third >> b.value >> name;   // the name is not kept
        if (s.hasError())
            return false;
        list.push_back(b);
    }
    return true;
}
} // namespace

bool PAWriteViewState(cBinStream &s, PAPageBody &page, int first, int last)
{
    s << qint32(ViewState) << page.reserved << page.elapsedText;
    s << page.tables[0].searchText << page.tables[0].searchField;
    s << qint64(page.hasModel ? page.startMs : 0);
    s << page.tables[1].searchText << page.tables[1].searchField << page.currentTable;
    s << qint8(4);
    const bool range = rangeGiven(first, last);
    const qint64 n = page.tables[0].store ? page.tables[0].store->Count() : 0;
    qint64 f = 0, l = -1;
    if (n > 0)
        savedRange(n, first, last, f, l);
    writeBookmarkList(s, page.bookmarkRecords[0], range, f, l);
    writeBookmarkList(s, page.bookmarkRecords[1], range, f, l);
    for (const PAResultListState &r : page.resultLists) {
        if (r.present)
            s << qint32(ResultList) << r.row << r.visible;
    }
    return !s.hasError();
}

bool PAReadViewState(cBinStream &s, PAPageBody &page)
{
    const quint32 m = readMarker(s);
    if (m >= ViewStateV1)
        s >> page.reserved >> page.elapsedText;
    if (m >= ViewStateV2)
        s >> page.tables[0].searchText >> page.tables[0].searchField;
    if (m >= ViewStateV3) {
        if (m >= ViewStateV4) {
            qint64 start = 0;
            s >> start;
            if (start != 0)
                page.startMs = start;
        }
        if (m >= ViewState)
            s >> page.tables[1].searchText >> page.tables[1].searchField >> page.currentTable;
        if (page.currentTable != 1)
            page.currentTable = 0;
        qint8 kinds = 0;
        s >> kinds;
        if (s.hasError() || kinds < 0 || kinds > MaxResultKinds)
            return false;
        if (!readBookmarkList(s, page.bookmarkRecords[0]) || !readBookmarkList(s, page.bookmarkRecords[1]))
            return false;
        for (int i = 0; i < kinds; ++i) {
            if (i < 4 && !page.resultLists[i].present)
                continue;
            qint32 marker = 0, row = 0;
            bool visible = false;
            s >> marker >> row >> visible;
            if (i < 4) {
                page.resultLists[i].row = row;
                page.resultLists[i].visible = visible;
            }
        }
    }
    return !s.hasError();
}

// ---- cursor panel and chart without their panes -------------------------------------------------

namespace {
bool cursorSection(cBinStream &s, PAPageBody &page, bool save)
{
    if (save) {
        s << qint32(Cursor);
        if (page.cursor)
            return page.cursor(s, true);
        s << qint32(0) << qint32(0);
        return !s.hasError();
    }
    if (readMarker(s) != Cursor)
        return false;
    if (page.cursor)
        return page.cursor(s, false);
    qint32 mode = 0, count = 0;
    s >> mode >> count;
    for (qint32 i = 0; i < qBound(0, count, 10); ++i) {
        qint32 a = 0, b = 0;
        s >> a >> b;
    }
    return !s.hasError();
}

bool chartSection(cBinStream &s, PAPageBody &page, bool save)
{
    if (save) {
        const bool on = page.chartMode && page.chart;
        s << qint32(Chart) << on;
        return on ? page.chart(s, true) : !s.hasError();
    }
    if (readMarker(s) != Chart)
        return false;
    bool on = false;
    s >> on;
    if (!on)
        return !s.hasError();
    if (!page.chart)
        return false;   // nothing here can read a chart section
    page.chartMode = true;
    return page.chart(s, false);
}
} // namespace

// ---- whole bodies ----------------------------------------------------------------------------

bool PASaveBody(cBinStream &s, PAPageBody &page, bool swap, int first, int last)
{
    s << BodyFormat;
    setProgress(page, 0);
    if (swap) {
        s << qint32(TagRecords);
        PAWriteRecords(s, page, -1, -1);
        s << qint32(TagStatistics);
        PAWriteStatistics(s, page, -1, -1);
        s << qint32(TagBookmarks);
        PAWriteBookmarkRows(s, page);
        if (page.waveform) {
            s << qint32(TagWaveform);
            page.waveform(s, true, true);
        }
        s << qint32(TagNotes);
        PAWriteNotes(s, page);
        s << qint32(TagEnd);
        setProgress(page, 9500);
        return true;
    }
    addProgress(page, 500);
    if (!page.settings)
        return true;
    page.settings->Write(s);
    addProgress(page, 500);
    s << qint32(TagColumns);
    PAWriteColumns(s, page);
    addProgress(page, 500);
    s << qint32(TagRecords);
    PAWriteRecords(s, page, first, last);
    addProgress(page, 5000);
    s << qint32(TagChart);
    chartSection(s, page, true);
    addProgress(page, 500);
    s << qint32(TagStatistics);
    PAWriteStatistics(s, page, rangeGiven(first, last) ? first : -1, rangeGiven(first, last) ? last : -1);
    addProgress(page, 500);
    s << qint32(TagBookmarks);
    PAWriteBookmarkRows(s, page);
    addProgress(page, 500);
    if (page.waveform) {
        s << qint32(TagWaveform);
        page.waveform(s, true, false);
    }
    addProgress(page, 500);
    s << qint32(TagLayout);
    PAWriteLayout(s, page);
    addProgress(page, 500);
    s << qint32(TagViewState);
    PAWriteViewState(s, page, first, last);
    addProgress(page, 500);
    s << qint32(TagCursor);
    cursorSection(s, page, true);
    // Last: a reader that does not know the notes ends the body here.
    s << qint32(TagNotes);
    PAWriteNotes(s, page);
    s << qint32(TagEnd);
    setProgress(page, 9500);
    return true;
}

bool PASaveSettingsBody(cBinStream &s, PAPageBody &page)
{
    s << BodyFormat;
    if (!page.settings)
        return true;
    page.settings->Write(s);
    s << qint32(TagColumns);
    PAWriteColumns(s, page);
    s << qint32(TagLayout);
    PAWriteLayout(s, page);
    s << qint32(TagCursor);
    cursorSection(s, page, true);
    s << qint32(TagEnd);
    return true;
}

bool PALoadBody(cBinStream &s, PAPageBody &page, bool swap)
{
    if (page.forceStop)
        page.forceStop->store(false);
    if (s.atEnd())
        return false;
    qint32 format = 0;
    s >> format;
    if (s.hasError() || (format != BodyFormat && format != BodyFormatOldSettings && format != BodyFormatLegacy))
        return false;
    page.loaded = true;
    if (format == BodyFormatOldSettings)
        page.settingsFormatChanged = true;
    setProgress(page, 0);
    bool failed = false;

    if (swap) {
        if (page.applyLoadedSettings)
            page.applyLoadedSettings();
        for (;;) {
            if (s.atEnd() || s.hasError() || stopped(page))
                break;
            if (progressValue(page) < 9500)
                addProgress(page, 500);
            qint32 tag = 0;
            s >> tag;
            if (s.hasError() || tag == TagEnd)
                break;
            if (tag == TagRecords)
                failed = !PAReadRecords(s, page) || failed;
            else if (tag == TagStatistics)
                PAReadStatistics(s, page);
            else if (tag == TagWaveform && page.waveform)
                page.waveform(s, false, true);
            else if (tag == TagBookmarks)
                PAReadBookmarkRows(s, page);
            else if (tag == TagNotes)
                PAReadNotes(s, page);
            if (failed)
                break;
        }
        page.docks.clear();
    } else if (page.settings) {
        page.settings->Read(s);
        if (page.applyLoadedSettings)
            page.applyLoadedSettings();
        bool end = false;
        while (!end && !stopped(page) && !s.hasError() && !s.atEnd()) {
            if (progressValue(page) < 9500)
                addProgress(page, 900);
            qint32 tag = 0;
            s >> tag;
            if (s.hasError())
                break;
            switch (tag) {
            case TagColumns: PAReadColumns(s, page); break;
            case TagRecords:
                if (!PAReadRecords(s, page)) {
                    failed = true;
                    end = true;
                }
                break;
            case TagStatistics: PAReadStatistics(s, page); break;
            case TagWaveform:
                if (!page.waveform || !page.waveform(s, false, false))
                    end = true;   // nothing else knows where the pane's section ends
                break;
            case TagLayout: PAReadLayout(s, page); break;
            case TagViewState: PAReadViewState(s, page); break;
            case TagCursor: cursorSection(s, page, false); break;
            case TagChart: chartSection(s, page, false); break;
            case TagBookmarks: PAReadBookmarkRows(s, page); break;
            case TagNotes:
                if (!PAReadNotes(s, page))
                    end = true;
                break;
            default: end = true; break;
            }
        }
    }
    if (failed && page.forceStop)
        page.forceStop->store(true);
    setProgress(page, 9500);
    const bool ok = !failed && !stopped(page);
    page.loaded = ok;
    return ok;
}
