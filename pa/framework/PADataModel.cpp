/*
 * Presents the records of a row store as a Qt table whose column 0 is the time and whose column c
 * shows cells[c - 1]. Rows reach a view in two steps: they are put in the store under m_lock, then
 * doUpdateUI compares the store's count with m_shownRows and announces the difference. data()
 * picks an answer by role, fetches the record through the optional filter and hands times to
 * timeCell and byte cells to dataCell. Start time and time mode have their own lock, m_timeLock. A
 * store handed in is borrowed; one made here is deleted here.
 */
#include "pa/framework/PADataModel.h"

#include "core/settings/EnvSetting.h"
#include "pa/framework/PADetailText.h"
#include "pa/framework/PAFilterModel.h"
#include "pa/framework/PARowTable.h"
#include "pa/framework/ProtocolRegistry.h"

#include <QAbstractProxyModel>
#include <QColor>
#include <QMutexLocker>
#include <QPainter>

#include <atomic>

namespace {

// Indexed by the colour bits of a row's flags. The background branch of data() answers colour 15
// with the two banding shades before it gets to this table.
const QColor kPalette[16] = {
    {255, 153, 104}, {255, 204, 153}, {255, 255, 153}, {204, 255, 204}, {204, 255, 255}, {153, 204, 255},
    {204, 153, 255}, {255, 153, 204}, {255, 255, 89},  {172, 255, 172}, {255, 255, 0},   {0, 255, 0},
    {0, 255, 255},   {138, 243, 255}, {225, 51, 51},   {0, 0, 0},
};
const QColor kOddRow(220, 242, 242);
const QColor kEvenRow(208, 238, 238);
const QColor kHighlight(220, 242, 242);

const char *const kMonths[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                 "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// The time of the store's last row that has one (0 for none): a capture ends
// with its notes, which have no time, and a note's all-bits time would seem
// to lie days after the start.
quint64 lastRowTime(const PARowStore *store)
{
    const qint64 count = store->Count();
    // The look back stops after 64 rows, so a long run of rows without a time costs little and
    // gives 0, which timeCell takes as "not known yet".
    for (qint64 r = count - 1; r >= 0 && r >= count - 64; --r) {
        const qint64 t = store->At(quint64(r))->time;
        if (t != PANoTime)
            return quint64(t);
    }
    return 0;
}

} // namespace

// With a null store the model makes its own, and m_externalStore stays false so that the
// destructor, ClearRows and SetStore know they may delete or empty it.
PADataModel::PADataModel(PAModuleCtx *ctx, QObject *parent, PARowStore *store, int table)
    : QAbstractTableModel(parent), m_store(store), m_ctx(ctx), m_table(table)
{
    m_startTime = m_creationTime = QDateTime::currentDateTime();
    if (store) {
        m_externalStore = true;
        m_lastTime = lastRowTime(store);
    } else {
        m_store = new PARowStore;
    }
    // The signals are connected to slots of the same object, so an emit from another thread is
    // queued and the row announcements run in the model's own thread, where Qt wants them.
    connect(this, &PADataModel::UpdateUI, this, &PADataModel::doUpdateUI);
    connect(this, &PADataModel::UpdateDisplayUI, this, &PADataModel::doUpdateDisplayUI);
    const char *icons[4] = {":/icon/res/RptIcon_bookmark.png", ":/icon/res/RptIcon_Find.png",
                            ":/icon/res/RptIcon_Trig.png", ":/icon/res/RptIcon_NoIcon.png"};
    for (int i = 0; i < 4; ++i) {
        m_icons[i].load(QString::fromLatin1(icons[i]));
        // An icon that fails to load becomes a transparent 16 by 16 pixmap, so the drawing in
        // data() needs no check for it.
        if (m_icons[i].isNull()) {
            m_icons[i] = QPixmap(16, 16);
            m_icons[i].fill(Qt::transparent);
        }
    }
}

// The delegated constructor leaves m_lock at the model's own mutex, so the table's lock is put in
// afterwards. With null rows the model keeps its own store and its own mutex.
PADataModel::PADataModel(PAModuleCtx *ctx, PARowTable *rows, int table, QObject *parent)
    : PADataModel(ctx, parent, rows ? &rows->rows : nullptr, table)
{
    if (rows)
        m_lock = &rows->lock;
}

PADataModel::~PADataModel()
{
    disconnect(this, nullptr, nullptr, nullptr);
    if (!m_externalStore)
        delete m_store;
}

// Gives the rows announced so far, not the store's count, which may already be higher. Qt needs
// this number to change only together with the insert signals.
int PADataModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : m_shownRows; }

int PADataModel::columnCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : m_columnCount; }

Qt::ItemFlags PADataModel::flags(const QModelIndex &) const { return Qt::ItemIsSelectable | Qt::ItemIsEnabled; }

bool PADataModel::setData(const QModelIndex &, const QVariant &, int) { return false; }

bool PADataModel::insertRows(int row, int count, const QModelIndex &parent)
{
    beginInsertRows(parent, row, row + count - 1);
    endInsertRows();
    return true;
}

QVariant PADataModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole && role != Qt::ToolTipRole)
        return QVariant();
    if (orientation == Qt::Vertical)
        return section + 1;
    if (section < 0 || section >= m_titles.size() || m_titles.at(section).isEmpty())
        return QVariant();
    return m_titles.at(section);
}

// Cuts or pads the kinds to the number of titles: five titles with three kinds get two kinds of 0
// at the end.
void PADataModel::SetColumns(const QStringList &titles, const QVector<int> &kinds)
{
    m_columnCount = titles.size();
    m_titles = titles;
    m_kinds = kinds.mid(0, m_columnCount);
    while (m_kinds.size() < m_columnCount)
        m_kinds.append(0);
}

// Besides filling the two lists it publishes a column list to the module context. Table 0
// publishes columns. Another table publishes columns2 or, if there is none and the store is
// borrowed, columns under number 1.
int PADataModel::GetColumns(QStringList &titles, QVector<int> &kinds) const
{
    titles = m_titles;
    kinds = m_kinds;
    if (m_ctx) {
        if (m_table == 0)
            PublishColumnList(m_ctx, m_ctx->columns, 0);
        else if (m_ctx->columns2)
            PublishColumnList(m_ctx, m_ctx->columns2, 1);
        else if (m_externalStore)
            PublishColumnList(m_ctx, m_ctx->columns, 1);
    }
    return m_columnCount;
}

// Deletes a store the model owned, so pointers to its records are dead after this call. The new
// store is borrowed and guarded by the model's own mutex. A null store changes nothing.
void PADataModel::SetStore(PARowStore *store)
{
    if (!store)
        return;
    if (!m_externalStore) {
        delete m_store;
        m_lastTime = 0;
    }
    m_store = store;
    m_lock = &m_mutex;
    m_externalStore = true;
    m_lastTime = lastRowTime(store);
}

void PADataModel::SetRowTable(PARowTable *rows)
{
    if (!rows)
        return;
    // SetStore points m_lock at the model's own mutex, so the table's lock has to be set after it;
    // in the other order rows would be read under the wrong lock.
    SetStore(&rows->rows);
    m_lock = &rows->lock;
}

// Empties only a store the model owns. Borrowed rows stay, and since the shown count is back at 0,
// the next doUpdateUI announces them again from row 0.
void PADataModel::ClearRows()
{
    m_shownRows = 0;
    if (!m_externalStore) {
        QMutexLocker lock(m_lock);
        m_store->Clear();
        m_lastTime = 0;
    }
    BeginDataChange();
}

void PADataModel::AddMessageRow(const QString &text)
{
    PAReportRecord row;
    row.time = PANoTime;
    row.flags = 1;
    row.table = quint8(m_table);
    // This must be the index that noteOf reads, or the row is not recognised as a note: a
    // ColumnCount of 6 puts the text in cells[4]. If the index is out of range, the row is
    // appended without text.
    const int cell = ColumnCount(m_ctx, m_table) - 2;
    if (cell >= 0 && cell < PAReportCellCount)
        row.cells[cell] = QStringLiteral("*** ") + text;
    QMutexLocker lock(m_lock);
    m_store->Append(row);
}

// The proxy set here serves more than the hits: recordThroughFilter and timeCell use it to find
// records and the row before. The hit list is indexed by the proxy's view rows. All three pointers
// are borrowed and must stay valid while set.
void PADataModel::SetSearchHits(const QVector<bool> *hits, PAFilterModel *proxy, QMutex *hitLock)
{
    m_hits = hits;
    m_proxy = proxy;
    m_hitLock = hitLock;
}

// Setting 1 is wall clock, 2 the plain number, 3 time from zero; any other number clears all three
// flags and leaves elapsed time from the capture start. A setting that is not a number counts as
// 1.
void PADataModel::readTimeMode()
{
    bool ok = false;
    int mode = EnvSetting::value(EnvSetting::DisplayReportTimestamp).toInt(&ok);
    if (!ok)
        mode = 1;
    QMutexLocker lock(&m_timeLock);
    m_wallClock = mode == 1;
    m_sampleCount = mode == 2;
    m_beginAtZero = mode == 3;
}

void PADataModel::SetStartTime(const QDateTime &start)
{
    {
        // The inner block gives the lock back before readTimeMode takes it again; holding it
        // across that call would deadlock, as the mutex is not recursive.
        QMutexLocker lock(&m_timeLock);
        m_startTime = start;
    }
    readTimeMode();
}

void PADataModel::SetStartFromTotal(qint64 totalPs)
{
    QMutexLocker lock(&m_timeLock);
    // 1000000000 ps are one millisecond, so a total of 5000000000000 ps puts the start 5000 ms
    // before the model's creation.
    m_startTime = m_creationTime.addMSecs(-(totalPs / 1000000000));
}

void PADataModel::ReloadTimeDisplay()
{
    readTimeMode();
    if (m_shownRows > 0)
        emit dataChanged(index(0, 0), index(m_shownRows - 1, 0));
}

qint64 PADataModel::LockedRowCount() const
{
    QMutexLocker lock(m_lock);
    return m_store->Count();
}

// Binary search that relies on times rising from row to row. Without an exact match it gives the
// last row before t, or -1 if t precedes them all: with times 10, 20 and 30, a t of 25 gives row 1
// and a t of 5 gives -1.
qint64 PADataModel::FindRowByTime(qint64 t) const
{
    const qint64 n = m_store->Count();
    if (n <= 0)
        return -1;
    qint64 low = 0, high = n - 1;
    while (low <= high) {
        const qint64 mid = (low + high) / 2;
        const qint64 mt = m_store->At(quint64(mid))->time;
        if (mt == t)
            return mid;
        if (quint64(t) > quint64(mt) || mt == PANoTime)
            low = mid + 1;
        else
            high = mid - 1;
    }
    return high;
}


namespace {
// Gives access to the protected reset announcement of any item model.
struct ResetAccess : QAbstractItemModel {
    void announceReset()
    {
        beginResetModel();
        endResetModel();
    }
};
} // namespace

void PADataModel::ResetItemModel(QAbstractItemModel *model)
{
    if (model)
        static_cast<ResetAccess *>(model)->announceReset();
}

// The pair of layout signals makes attached views lay out and read the rows again without a model
// reset.
void PADataModel::BeginDataChange()
{
    emit layoutAboutToBeChanged();
    emit layoutChanged();
}

void PADataModel::doUpdateUI()
{
    if (!m_announce)
        return;
    int old, now;
    {
        // The lock covers just the reading of the store. A view may ask for cells while the insert
        // signals below run, and data() takes the same lock.
        QMutexLocker lock(m_lock);
        old = m_shownRows;
        const qint64 n = m_store->Count();
        // Qt counts rows in an int, so a larger store is shown only up to INT32_MAX rows.
        now = int(qMin<qint64>(n, INT32_MAX));
        if (n > 0)
            m_lastTime = lastRowTime(m_store);
    }
    if (now == 0 || now <= old) {
        m_shownRows = now;
        return;
    }
    // The range is inclusive: going from 100 to 130 rows announces 100 to 129. m_shownRows must
    // change between begin and end, so that rowCount agrees with the signals on both sides.
    beginInsertRows(QModelIndex(), old, now - 1);
    m_shownRows = now;
    endInsertRows();
}

void PADataModel::doUpdateDisplayUI(int iCurrIdx, int iUpdateCnt)
{
    if (iCurrIdx == -1 || m_shownRows <= 0)
        return;
    // The end is held to the last shown row: with 12 rows shown, a start of 10 and a count of 5
    // refresh rows 10 and 11. A start of 20 gives 11, which lies before the start, so nothing is
    // sent.
    const int last = qMin(iCurrIdx + iUpdateCnt, m_shownRows - 1);
    if (last < iCurrIdx)
        return;
    emit dataChanged(index(iCurrIdx, 0), index(last, 0));
}

void PADataModel::GetWfmDecodeCnt(qint64 &i64WfmCnt, qint64 &i64DecodeCnt)
{
    i64WfmCnt = m_counters[0];
    i64DecodeCnt = m_counters[1];
}

// ---- texts ---------------------------------------------------------------------------------

QString PADataModel::DecorateText(const QString &text, int flags) { return PADecorateText(text, flags); }

QString PADataModel::TimeText(qint64 ps)
{
    if (ps < 0)
        return QString();
    const quint64 n = quint64(ps) / 1000;
    quint64 seconds = n / 1000000000ull;
    const quint64 f = n % 1000000000ull;
    quint64 minutes = seconds / 60;
    seconds %= 60;
    const quint64 hours = minutes / 60;
    minutes %= 60;
    QString s;
    // Set once a larger unit has been written; from then on the smaller ones are padded to two
    // digits, so 65 s reads "1:05" and not "1:5".
    bool before = false;
    if (hours != 0) {
        s += QString::number(hours) + QLatin1Char(':');
        before = true;
    }
    if (before) {
        s += QString::asprintf("%02llu:", minutes);
    } else if (minutes != 0) {
        s += QString::number(minutes) + QLatin1Char(':');
        before = true;
    }
    s += before ? QString::asprintf("%02llu", seconds) : QString::number(seconds);
    s += QString::asprintf(".%03llu.%03llu.%03llu", f / 1000000, (f / 1000) % 1000, f % 1000);
    return s;
}

// Gives the distance to the previous row with a leading space, as it is appended to a time. An
// empty result means that to lies before from, and timeCell then leaves the whole cell empty.
QString PADataModel::DeltaText(qint64 from, qint64 to, bool nanosecondsOnly)
{
    if (from == PANoTime)
        return QStringLiteral(" 0");
    if (to < from)
        return QString();
    const quint64 d = quint64(to) - quint64(from);   // (file rows may lie further apart than a signed difference holds)
    // Each limit is 1000 of its unit in picoseconds, so the first limit above d picks a unit with
    // at most three digits before the point, and limit / 1000 is the size of one unit.
    static const struct { const char *unit; quint64 limit; } units[4] = {
        {"ns", 1000000ull}, {"us", 1000000000ull}, {"ms", 1000000000000ull}, {"s", 1000000000000000ull}};
    int u = -1;
    if (nanosecondsOnly) {
        u = 0;
    } else {
        for (int i = 0; i < 4; ++i) {
            if (units[i].limit > d) {
                u = i;
                break;
            }
        }
    }
    // From 1000 s upwards no unit fits, and two decimals are shown: 1234500000000000 ps gives "
    // 1234.50s".
    if (u < 0)
        return QString::asprintf(" %llu.%02llus", d / 1000000000000ull, (d % 1000000000000ull) / 10000000000ull);
    const quint64 size = units[u].limit / 1000;
    // Three is the least width, not the greatest. With nanosecondsOnly, 1234567 ps gives "
    // 1234.000ns"; otherwise the same distance gives " 001.234us".
    const QString w = QStringLiteral("%1").arg(d / size, 3, 10, QLatin1Char('0'));
    if (u == 0)
        return QStringLiteral(" %1.000%2").arg(w, QLatin1String(units[u].unit));
    return QStringLiteral(" %1.%2%3")
        .arg(w)
        .arg((d % size) / (size / 1000), 3, 10, QLatin1Char('0'))
        .arg(QLatin1String(units[u].unit));
}

void PADataModel::WallClockText(const QDateTime &start, qint64 t, qint64 prev, bool dateFlag, QString &dateText,
                                QString &timeText)
{
    const QDateTime rowTime = start.addMSecs(t / 1000000000);
    const QDateTime prevTime = start.addMSecs(prev / 1000000000);
    // QDateTime holds milliseconds, so the rest is added by hand: with t = 1500002003000 the clock
    // moves on by 1500 ms and the rest of 2003000 ps adds ".002.003".
    const qint64 rem = t % 1000000000;
    timeText = rowTime.toString(QStringLiteral("hh:mm:ss.zzz")) +
               QString::asprintf(".%03lld.%03lld", qAbs(rem) / 1000000, (qAbs(rem) / 1000) % 1000);
    if (rowTime.date() != prevTime.date() || prev == 0 || dateFlag) {
        // The month comes from the fixed English table whatever the locale. An invalid date has
        // month 0, and the range check keeps that from indexing before the table.
        const int m = rowTime.date().month();
        dateText = QStringLiteral(" (") + QLatin1String(m >= 1 && m <= 12 ? kMonths[m - 1] : "") +
                   rowTime.toString(QStringLiteral("-dd-yyyy)"));
    } else {
        dateText.clear();
    }
}

// ---- data -----------------------------------------------------------------------------------

const PAReportRecord *PADataModel::recordThroughFilter(qint64 r) const
{
    if (m_proxy && !m_proxy->IsPassThrough()) {
        const qint32 p = m_proxy->ViewRowOf(qint32(r));
        return p < 0 ? nullptr : m_proxy->CopyRow(p);
    }
    if (r < 0 || r >= m_store->Count())
        return nullptr;
    return m_store->At(quint64(r));
}

// Builds the time text together with the distance to the previous row. Start and mode are copied
// under m_timeLock first, so one cell is not made from two settings.
QVariant PADataModel::timeCell(qint64 r, int role) const
{
    // The capture thread sets the start time and mode at capture start.
    QDateTime start;
    bool wallClock, sampleCount, beginAtZero;
    {
        QMutexLocker lock(&m_timeLock);
        start = m_startTime;
        wallClock = m_wallClock;
        sampleCount = m_sampleCount;
        beginAtZero = m_beginAtZero;
    }
    const qint64 count = m_store->Count();
    quint64 last = m_lastTime;
    if (last == 0 && count > 0)
        last = lastRowTime(m_store);
    // In zero mode row 1 is the origin: if row 1 is at 100 and row 2 at 150, row 2 shows 50 with a
    // previous time of 0. For row 1 prevBase stays 0, so a row 0 without a time still passes
    // PANoTime unchanged and DeltaText answers " 0".
    qint64 base = 0, prevBase = 0;
    if (beginAtZero && count > 1) {
        if (r >= 1)
            base = m_store->At(1)->time;
        if (r >= 2)
            prevBase = m_store->At(1)->time;
    }
    const PAReportRecord *rec = recordThroughFilter(r);
    if (!rec)
        return QVariant();
    if (rec->time == PANoTime)
        return QString();
    const qint64 t = rec->time - base;
    qint64 prev = 0;
    if (r >= 1) {
        if (m_proxy) {
            // With a proxy the distance is to the row above in the view, not in the store: if rows
            // 2 and 7 are neighbours there, row 7 is measured from row 2. The first visible row is
            // measured from 0.
            const qint32 p = m_proxy->ViewRowOf(qint32(r));
            const qint32 s = p >= 1 ? m_proxy->SourceRowOf(p - 1) : -1;
            if (s != -1) {
                const PAReportRecord *pr = recordThroughFilter(s);
                prev = (pr ? pr->time : 0) - prevBase;
            }
        } else if (r - 1 < count) {
            prev = m_store->At(quint64(r - 1))->time - prevBase;
        }
    }
    // The raw role gives the bare number in every mode, but with the base already taken off in
    // zero mode.
    if (sampleCount || role == PARoleRaw)
        return QString::number(quint64(t));
    if (wallClock && start.isValid()) {
        // The date is forced on the first two rows and, if the capture runs past midnight, on
        // every row whose number divides by 20.
        bool dateFlag = r <= 1;
        if (start.date() != start.addMSecs(qint64(last / 1000000000ull)).date() && r % 20 == 0)
            dateFlag = true;
        QString dateText, timeText;
        WallClockText(start, t, prev, dateFlag, dateText, timeText);
        QString delta;
        if (r >= 1) {
            delta = DeltaText(prev, t, m_nanosecondsOnly.load());
            if (delta.isEmpty())
                return QVariant();
        }
        return timeText + delta + dateText;
    }
    if (r == 0)
        return TimeText(t);
    const QString delta = DeltaText(prev, t, m_nanosecondsOnly.load());
    if (delta.isEmpty())
        return QVariant();
    return TimeText(t) + delta;
}

// The first byte of the cell tells how the rest is laid out; the switch splits it into data bytes
// and, for some layouts, one mark byte per data byte, which decorates that byte's text.
QVariant PADataModel::dataCell(const QModelIndex &index, const QByteArray &b, int role) const
{
    if (b.isEmpty())
        return QStringLiteral("Exception");
    const quint8 layout = quint8(b[0]);
    QByteArray data, marks;
    switch (layout) {
    case 2: {
        // The data bytes come first and their marks after them: a cell of 9 bytes has data in 1 to
        // 4 and marks in 5 to 8.
        const int n = (b.size() - 1) / 2;
        data = b.mid(1, n);
        marks = b.mid(1 + n, n);
        break;
    }
    case 3: {
        quint32 address = 0;
        // The address is stored high byte first: 00 00 12 34 gives 0x1234. The size check lets a
        // short cell end the loop early.
        for (int i = 1; i <= 4 && i < b.size(); ++i)
            address = (address << 8) | quint8(b[i]);
        const int c = b.size() > 5 ? quint8(b[5]) : 0;
        const QByteArray rest = b.mid(6);
        if (role == PARoleDetail) {
            QString out;
            PADetail(m_ctx, m_store, address, rest, index, out);
            return out;
        }
        int n = rest.size();
        // Here too the second half is marks, but only if byte 5 is 2. n must be halved before both
        // cuts: 8 bytes give 4 of data and 4 of marks.
        if (c == 2) {
            n /= 2;
            marks = rest.mid(n, n);
        }
        data = rest.left(n);
        break;
    }
    case 4:
        if (role == PARoleDetail) {
            QString out;
            PADetail(m_ctx, m_store, 0, QByteArray(), index, out);
            return out;
        }
        data = b.mid(1, 1);
        break;
    default:
        data = b.mid(1);
        break;
    }
    // Stands before the role checks, so this layout gives the same unspaced hex digits for the raw
    // and detail roles as for display.
    if (layout == 5)
        return QString::fromLatin1(data.toHex().toUpper());
    if (role == PARoleRaw || role == PARoleDetail) {
        const PAReportRecord *row = m_store->At(quint64(index.row()));
        if (!row->cells[0].isValid())
            return QString();
        return ToCourierPreHtml(FormatHexDumpHtml(data, 8, 0, QStringLiteral("[Raw Data]"), true, 0));
    }
    QString text;
    text.reserve(data.size() * 3 + 8);
    int counter = 0;
    for (int i = 0; i < data.size(); ++i) {
        if (counter == 8 || counter == 16 || counter == 24)
            text += QStringLiteral("  ");
        // Lines hold 32 bytes in groups of 8. The counter starts again even with line breaks off,
        // so the group gaps keep their rhythm.
        if (counter == 32) {
            if (m_lineBreaks)
                text += QLatin1Char('\n');
            counter = 0;
        }
        const QString byte = QString::asprintf("%02X", quint8(data[i]));
        text += marks.isEmpty() ? byte : DecorateText(byte, i < marks.size() ? quint8(marks[i]) : 0);
        // Only the display role is cut, and 0 means no limit. With a limit of 8, ten bytes show
        // eight and "...", while exactly eight show without dots.
        if (role == Qt::DisplayRole && m_byteLimit != 0 && i + 1 == m_byteLimit && i + 1 < data.size()) {
            text += QStringLiteral("...");
            return text;
        }
        text += QLatin1Char(' ');
        ++counter;
    }
    return text;
}

QString PADataModel::noteOf(const PAReportRecord &rec) const
{
    return PANoteText(rec, ColumnCount(m_ctx, m_table) - 2);
}

int PADataModel::noteColumn() const
{
    // The time column: a note has no time, and the column is where the eye
    // starts and always on screen (in the last column the module shows, a
    // note lay to the right of what the window shows and its row looked
    // blank).
    return 0;
}

QVariant PADataModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.column() < 0 || !m_store || m_store->Count() == 0)
        return QVariant();
    const qint64 r = index.row();
    const int c = index.column();

    if (role == Qt::DecorationRole) {
        if (c != 0)
            return QPixmap();
        const PAReportRecord *rec = recordThroughFilter(r);
        int flags = rec ? rec->flags : 0;
        if (m_hits && m_hitLock) {
            // The hit list counts in view rows, so the store row has to be converted first; a row
            // hidden by the filter gets no hit mark.
            const qint64 pos = m_proxy ? m_proxy->ViewRowOf(qint32(r)) : r;
            QMutexLocker lock(m_hitLock);
            if (pos >= 0 && pos < m_hits->size() && m_hits->at(int(pos)))
                flags |= PARowSearchHit;
        }
        if (m_bookmarks && m_bookmarks->contains(r))
            flags |= PARowBookmark;
        QPixmap pix(RowMarksSize());
        pix.fill(Qt::transparent);
        if (flags >= 16) {
            QPainter p(&pix);
            p.drawPixmap(0, 0, (flags & PARowBookmark) ? m_icons[0] : m_icons[3]);
            p.drawPixmap(16, 0, (flags & PARowSearchHit) ? m_icons[1] : m_icons[3]);
            p.drawPixmap(32, 0, (flags & PARowTrigger) ? m_icons[2] : m_icons[3]);
        }
        return pix;
    }
    if (role == Qt::TextAlignmentRole) {
        const int kind = c < m_kinds.size() ? m_kinds.at(c) : 0;
        Qt::Alignment a = Qt::AlignHCenter;
        if (c == 0 || kind == 2 || kind == 3 || kind == 10)
            a = Qt::AlignLeft;
        else if (kind == 1)
            a = Qt::AlignRight;
        // The combined flags are returned as a plain int, a form that QVariant carries and views
        // read as an alignment.
        return int(a | Qt::AlignVCenter);
    }
    if (role == Qt::BackgroundRole) {
        const PAReportRecord *rec = recordThroughFilter(r);
        if (!rec)
            return QVariant();
        // The highlight colours the time column and the empty cells only; filled cells go on to
        // the row's own colour.
        if ((rec->flags & PARowHighlight) && (c == 0 || (c - 1 < PAReportCellCount && !rec->cells[c - 1].isValid())))
            return kHighlight;
        const int colour = rec->flags & PARowColourMask;
        // The banding goes by the store row, so with a filter two neighbours in the view can have
        // the same shade.
        if (colour == 15)
            return (r % 2) ? kOddRow : kEvenRow;
        return kPalette[colour];
    }
    if (role != Qt::DisplayRole && role != PARoleRaw && role != PARoleDetail && role != PARoleFullText)
        return QVariant();
    // Notes are answered before timeCell is asked, since that gives an empty text for a row
    // without a time.
    if (c == noteColumn() && (role == Qt::DisplayRole || role == PARoleFullText)) {
        if (const PAReportRecord *rec = recordThroughFilter(r))
            if (const QString note = noteOf(*rec); !note.isEmpty())
                return note;
    }
    if (c == 0)
        return timeCell(r, role);
    if (c - 1 >= PAReportCellCount)
        return QVariant();
    const bool filtering = m_proxy && !m_proxy->IsPassThrough();
    if (!filtering) {
        QMutexLocker lock(m_lock);
        if (r >= m_store->Count())
            return QVariant();
    }
    const PAReportRecord *rec = recordThroughFilter(r);
    if (!rec)
        return QVariant();
    // A note of the capture or of the walker ("*** Capture Started") shows
    // in the time column (above), as text; its other cells are empty and its
    // detail is the note.
    if (const QString note = noteOf(*rec); !note.isEmpty()) {
        if (role == PARoleDetail)
            return note.toHtmlEscaped();
        return c == noteColumn() ? QVariant(note) : QVariant();
    }
    // The module gets the first chance at the detail text. If it returns false, the cell is
    // formatted like any other, and dataCell makes the detail for byte cells.
    if (role == PARoleDetail && m_ctx && m_ctx->rowDetail) {
        QString out;
        if (m_ctx->rowDetail(m_ctx, *rec, m_table, out))
            return out;
    }
    const QVariant &cell = rec->cells[c - 1];
    if (!cell.isValid())
        return QVariant();
    const int f = ColumnFormat(m_ctx, c, m_table);
    const int k = c < m_kinds.size() ? m_kinds.at(c) : 0;
    switch (f) {
    case 1:
        return cell.toString();
    case 2:
    case 3:
    case 5:
        return PANumberCellText(cell, f, k, false) + QLatin1Char(' ');
    case 4:
        return dataCell(index, cell.toByteArray(), role);
    case 9:
        // Only the low byte counts for this format, so 0x1234 is looked up as 0x34; format 11
        // below passes the whole value.
        return PAStatusText(m_ctx, cell.toLongLong() & 0xFF);
    case 11:
        return PAStatusText(m_ctx, cell.toLongLong());
    case 10: {
        const QByteArray b = cell.toByteArray();
        return b.isEmpty() ? QString() : PAModuleText(m_ctx, b);
    }
    default:
        return cell;
    }
}
