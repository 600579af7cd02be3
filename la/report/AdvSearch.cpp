#include "la/report/AdvSearch.h"

#include "core/settings/EnvSetting.h"
#include "la/decode/LaDecodeReport.h"

#include <QMutexLocker>
#include <QReadLocker>

#include <cstring>
#include <vector>

// ---- the condition record ---------------------------------------------------------

SEARCH_COND::SEARCH_COND()
{
    std::memset(static_cast<void *>(this), 0, sizeof(*this));
    setDefaults();
}

void SEARCH_COND::setDefaults()
{
    columnMask = ~quint64(0);
    kind = Contains;
    flags = CaseInsensitiveMark | RegularExpression;
    std::memset(text, 0, sizeof(text));
    separator = ',';
}

bool SEARCH_COND::setText(const QString &t)
{
    const QByteArray b = t.toLatin1();
    if (b.size() > int(sizeof(text)) - 1)
        return false;
    std::memset(text, 0, sizeof(text));
    std::memcpy(text, b.constData(), size_t(b.size()));
    return true;
}

bool SEARCH_COND::setBounds(const QString &low, const QString &high)
{
    const QByteArray a = low.toLatin1(), b = high.toLatin1();
    if (a.size() > 31 || b.size() > 31)
        return false;
    std::memset(text, 0, sizeof(text));
    std::memcpy(text, a.constData(), size_t(a.size()));
    std::memcpy(text + 32, b.constData(), size_t(b.size()));
    return true;
}

QString SEARCH_COND::textString() const { return QString::fromLatin1(text, int(strnlen(text, sizeof(text)))); }

QString SEARCH_COND::boundText(int which) const
{
    const char *p = text + (which ? 32 : 0);
    return QString::fromLatin1(p, int(strnlen(p, 32)));
}

bool SEARCH_COND::operator==(const SEARCH_COND &o) const
{
    return columnMask == o.columnMask && kind == o.kind && flags == o.flags
        && std::memcmp(text, o.text, sizeof(text)) == 0 && separator == o.separator;
}

// ---- values -----------------------------------------------------------------------

namespace {

int hexDigit(QChar c)
{
    const ushort u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    return -1;
}

// The hexadecimal digits before the first other character (0 when none).
qint64 leadingHex(const QString &text)
{
    quint64 v = 0;
    for (QChar c : text) {
        const int d = hexDigit(c);
        if (d < 0)
            break;
        v = v * 16 + quint64(d);
    }
    return qint64(v);
}

} // namespace

qint64 parseHexValue(const QString &text, bool *ok)
{
    const QString s = text.simplified();
    *ok = false;
    if (s.isEmpty())
        return 0;
    quint64 v = 0;
    for (QChar c : s) {
        const int d = hexDigit(c);
        if (d < 0)
            return 0;
        v = v * 16 + quint64(d);
    }
    *ok = true;
    return qint64(v);
}

qint64 reportBaseRow(const QAbstractItemModel *report)
{
    if (!qobject_cast<const LaDecodeReport *>(report))
        return 0;
    const QVariant v = report->index(0, 0).data(Qt::UserRole + 10);
    bool ok = false;
    const qint64 b = v.isValid() ? v.toLongLong(&ok) : 0;
    return ok ? b : 0;
}

QReadWriteLock *reportLock(const QAbstractItemModel *report)
{
    auto *d = qobject_cast<const LaDecodeReport *>(report);
    return d ? const_cast<LaDecodeReport *>(d)->lock() : nullptr;
}

// ---- the tree ---------------------------------------------------------------------

SEARCH_COND_NODE SEARCH_COND_CREATE_HELPER::buildTree(const SEARCH_COND &cond)
{
    SEARCH_COND_NODE root;
    const QString text = cond.textString();
    QStringList pieces;
    if (cond.columnLogic() == SEARCH_COND::SingleColumn)
        pieces << text;
    else
        pieces = text.split(QLatin1Char(cond.separator), Qt::KeepEmptyParts, Qt::CaseSensitive);
    const bool joinOr = cond.columnLogic() == SEARCH_COND::MultiOr;
    SEARCH_COND_NODE *tail = &root;
    for (int k = 0; k < pieces.size(); ++k) {
        SEARCH_COND_NODE *node = &root;
        if (k > 0) {
            auto fresh = std::make_unique<SEARCH_COND_NODE>();
            node = fresh.get();
            (joinOr ? tail->nextOr : tail->nextAnd) = std::move(fresh);
            tail = node;
        }
        node->columnMask = cond.columnMask;
        node->kind = cond.kind;
        node->flags = cond.flags;
        const QString piece = pieces[k];
        if (piece.isEmpty() && cond.kind >= 2) {
            node->kind = SEARCH_COND::Any;
            continue;
        }
        if (cond.kind >= 2 && cond.kind <= 5) {
            if (cond.flags & SEARCH_COND::RegularExpression) {
                QRegularExpression::PatternOptions opt = QRegularExpression::DontCaptureOption;
                if (!(cond.flags & SEARCH_COND::CaseSensitive))
                    opt |= QRegularExpression::CaseInsensitiveOption;
                node->expression = QRegularExpression(piece, opt);
                node->expression.optimize();
                node->useExpression = true;
            } else {
                node->pattern = (cond.flags & SEARCH_COND::CaseSensitive) ? piece : piece.toLower();
            }
        } else if (cond.kind == SEARCH_COND::Value) {
            const int cmp = cond.valueCompare();
            if (cmp == SEARCH_COND::ValBetween || cmp == SEARCH_COND::ValOutside) {
                node->low = double(leadingHex(cond.boundText(0).simplified()));
                node->high = double(leadingHex(cond.boundText(1).simplified()));
            } else {
                const QStringList parts = piece.simplified().split(
                    QLatin1Char(cmp == SEARCH_COND::ValNotEqual ? '&' : '|'), Qt::KeepEmptyParts);
                SEARCH_COND_NODE *alt = node;
                for (int i = 0; i < parts.size(); ++i) {
                    const double v = double(leadingHex(parts[i].simplified()));
                    if (i == 0) {
                        node->low = v;
                        continue;
                    }
                    auto extra = std::make_unique<SEARCH_COND_NODE>();
                    extra->columnMask = cond.columnMask;
                    extra->kind = cond.kind;
                    extra->flags = cond.flags;
                    extra->low = v;
                    SEARCH_COND_NODE *next = extra.get();
                    (cmp == SEARCH_COND::ValNotEqual ? alt->altAnd : alt->altOr) = std::move(extra);
                    alt = next;
                }
            }
        }
    }
    return root;
}

void SEARCH_COND_CREATE_HELPER::freeTree(SEARCH_COND_NODE &root)
{
    // Unlink depth first, iteratively along each chain, so long value lists
    // never recurse deeply.
    for (auto *link : {&root.altAnd, &root.altOr, &root.nextAnd, &root.nextOr}) {
        while (*link) {
            std::unique_ptr<SEARCH_COND_NODE> n = std::move(*link);
            freeTree(*n);
        }
    }
}

QString SEARCH_COND_CREATE_HELPER::patternError(const SEARCH_COND &cond)
{
    if (cond.kind < 2 || cond.kind > 5 || !(cond.flags & SEARCH_COND::RegularExpression))
        return QString();
    SEARCH_COND_NODE root = buildTree(cond);
    for (const SEARCH_COND_NODE *n = &root; n; n = n->nextAnd ? n->nextAnd.get() : n->nextOr.get()) {
        if (n->useExpression && !n->expression.isValid())
            return QObject::tr("Invalid regular expression \"%1\": %2 (at offset %3)")
                .arg(n->expression.pattern(), n->expression.errorString())
                .arg(n->expression.patternErrorOffset());
    }
    return QString();
}

int SEARCH_COND_CREATE_HELPER::nextColumn(const SEARCH_COND_NODE &node, const SearchCursor &cursor, int column,
                                          int columns)
{
    auto selected = [&](int c) { return (node.columnMask >> (unsigned(c) % 64)) & 1; };
    if (!cursor.upward) {
        int c = column + 1;
        while (c < columns && !selected(c))
            ++c;
        return c;
    }
    int c = column - 1;
    while (c > 0 && !selected(c))
        --c;
    return c;
}

bool SEARCH_COND_CREATE_HELPER::match(const SEARCH_COND_NODE &node, const SearchCursor &cursor, int column,
                                      bool rowScan)
{
    const QAbstractItemModel *m = cursor.model;
    if (column >= 0 && !((node.columnMask >> (unsigned(column) % 64)) & 1))
        return false;
    const int rows = m->rowCount();
    if (cursor.row < 0 || cursor.row >= rows)
        return false;
    const int columns = m->columnCount();
    const QVariant cell = (column >= 0 && column < columns) ? m->index(int(cursor.row), column).data(Qt::DisplayRole)
                                                            : QVariant();
    bool result = false;
    switch (node.kind) {
    case SEARCH_COND::Contains:
    case SEARCH_COND::NotContains:
    case SEARCH_COND::Equals:
    case SEARCH_COND::NotEquals: {
        QString text = cell.toString();
        if (text.isEmpty() || text == QLatin1String(" "))
            return false;
        bool found = false, whole = false;
        if (node.useExpression) {
            if (!node.expression.isValid())
                return false;
            const QRegularExpressionMatch mt = node.expression.match(text);
            found = mt.hasMatch();
            whole = found && mt.capturedStart(0) == 0 && mt.capturedEnd(0) == text.size();
        } else {
            if (!(node.flags & SEARCH_COND::CaseSensitive))
                text = text.toLower();
            whole = node.pattern == text;
            found = text.contains(node.pattern, Qt::CaseSensitive);
        }
        result = node.kind == SEARCH_COND::Contains      ? found
            : node.kind == SEARCH_COND::NotContains ? !found
            : node.kind == SEARCH_COND::Equals      ? whole
                                                    : !whole;
        break;
    }
    case SEARCH_COND::NotEmpty:
    case SEARCH_COND::Empty: {
        bool empty = !cell.isValid();
        if (rowScan && !empty && cell.toString() == QLatin1String(" "))
            empty = true;
        result = (node.kind == SEARCH_COND::Empty) == empty;
        break;
    }
    case SEARCH_COND::Any:
        result = true;
        break;
    case SEARCH_COND::Value: {
        bool ok = false;
        const double v = double(parseHexValue(cell.toString(), &ok));
        if (!ok)
            return false;
        switch (node.flags & 7) {
        case SEARCH_COND::ValEqual: result = v == node.low; break;
        case SEARCH_COND::ValNotEqual: result = v != node.low; break;
        case SEARCH_COND::ValGreater: result = v > node.low; break;
        case SEARCH_COND::ValLess: result = v < node.low; break;
        case SEARCH_COND::ValBetween: result = node.low < v && v < node.high; break;
        case SEARCH_COND::ValOutside: result = v < node.low || v > node.high; break;
        default: result = false; break;
        }
        break;
    }
    default:
        result = false;
        break;
    }
    if (node.altAnd && result)
        result = match(*node.altAnd, cursor, column, rowScan);
    if (node.altOr && !result)
        result = match(*node.altOr, cursor, column, rowScan);
    const bool goOr = node.nextOr && !result;
    const bool goAnd = node.nextAnd && result;
    if (goOr || goAnd) {
        const int next = nextColumn(node, cursor, column, columns);
        if (goAnd)
            result = match(*node.nextAnd, cursor, next, rowScan);
        if (node.nextOr && !result)
            result = match(*node.nextOr, cursor, next, rowScan);
    }
    return result;
}

bool SEARCH_COND_CREATE_HELPER::matchCell(const SEARCH_COND_NODE &node, const SearchCursor &cursor, bool upward)
{
    SearchCursor c = cursor;
    c.upward = upward;
    return match(node, c, cursor.column, false);
}

bool SEARCH_COND_CREATE_HELPER::matchRowCell(const SEARCH_COND_NODE &node, const SearchCursor &cursor, int column)
{
    return match(node, cursor, column, true);
}

// ---- the thread -------------------------------------------------------------------

AdvSearchThread::AdvSearchThread(std::atomic<bool> *stopFlag, std::atomic<bool> *sourceComplete,
                                 const QAbstractItemModel *report, qint64 startRow, int startColumn, bool listAll,
                                 QObject *parent)
    : QThread(parent), m_stop(stopFlag), m_sourceComplete(sourceComplete), m_report(report), m_startRow(startRow),
      m_startColumn(startColumn), m_listAll(listAll)
{
}

AdvSearchThread::~AdvSearchThread() = default;

void AdvSearchThread::setup(const SEARCH_COND &cond, bool upward, bool follow)
{
    m_cond = cond;
    if (!m_listAll)
        m_upward = upward;
    m_follow = follow;
}

QList<SEARCH_HIT> AdvSearchThread::takeHits()
{
    QMutexLocker l(&m_mutex);
    QList<SEARCH_HIT> out;
    out.swap(m_hits);
    return out;
}

void AdvSearchThread::addHit(qint64 row, int column)
{
    QMutexLocker l(&m_mutex);
    m_hits.append(SEARCH_HIT{row, column});
}

void AdvSearchThread::run()
{
    search(EnvSetting::value(EnvSetting::UseMulticoreProcessing).toInt() != 0);
}

void AdvSearchThread::search(bool useRowScan)
{
    if (!m_report)
        return;
    if (m_follow)
        followSearch();
    else
        scan(useRowScan);
}

void AdvSearchThread::scan(bool rowScan)
{
    const qint64 rows = m_report->rowCount();
    const int cols = m_report->columnCount();
    {
        QMutexLocker l(&m_mutex);
        m_hits.clear();
    }
    SEARCH_COND_NODE tree = buildTree(m_cond);
    QReadWriteLock *lock = reportLock(m_report);
    const bool up = m_upward;
    if (cols <= 0) {
        freeTree(tree);
        return;
    }
    qint64 row;
    int col;
    if (m_listAll) {
        row = 0;
        col = 0;
    } else if (!up) {
        row = m_startRow;
        col = m_startColumn + 1;
        if (col >= cols) {
            col = 0;
            ++row;
        }
    } else {
        row = m_startRow;
        col = m_startColumn - 1;
        if (col < 0) {
            col = cols - 1;
            --row;
        }
    }
    SearchCursor cursor{m_report, row, col, up};
    std::vector<char> flags(rowScan ? size_t(cols) : 0);
    bool done = false;
    while (!done && (up ? row >= 0 : row < rows)) {
        cursor.row = row;
        m_currentRow.store(row);
        if (rowScan) {
            if (stopped())
                break;
            {
                QReadLocker l(lock);
                if (!up)
                    for (int c = col; c < cols; ++c)
                        flags[size_t(c)] = matchRowCell(tree, cursor, c);
                else
                    for (int c = col; c >= 0; --c)
                        flags[size_t(c)] = matchRowCell(tree, cursor, c);
            }
            for (int c = col; up ? c >= 0 : c < cols; c += up ? -1 : 1) {
                if (!flags[size_t(c)])
                    continue;
                addHit(row, c);
                if (!m_listAll) {
                    done = true;
                    break;
                }
            }
        } else {
            for (int c = col; up ? c >= 0 : c < cols; c += up ? -1 : 1) {
                if (stopped()) {
                    done = true;
                    break;
                }
                cursor.column = c;
                bool hit;
                {
                    QReadLocker l(lock);
                    hit = matchCell(tree, cursor, up);
                }
                if (hit) {
                    addHit(row, c);
                    if (!m_listAll) {
                        done = true;
                        break;
                    }
                }
            }
        }
        row += up ? -1 : 1;
        col = up ? cols - 1 : 0;
    }
    freeTree(tree);
}

void AdvSearchThread::followSearch()
{
    const int cols = m_report->columnCount();
    SEARCH_COND_NODE tree = buildTree(m_cond);
    QReadWriteLock *lock = reportLock(m_report);
    SearchCursor cursor{m_report, 0, 0, m_upward};
    qint64 absRow = 0;
    int col = 0;
    while (cols > 0 && !stopped()) {
        if (lock)
            lock->lockForRead();
        const qint64 base = reportBaseRow(m_report);
        const qint64 rows = m_report->rowCount();
        if (absRow < base) {
            absRow = base;
            col = 0;
        }
        if (absRow >= base + rows) {
            const bool complete = m_sourceComplete && m_sourceComplete->load();
            if (lock)
                lock->unlock();
            if (complete)
                break;
            QThread::msleep(1);   // caught up: let the report grow (lock released)
            continue;
        }
        m_currentRow.store(absRow - base);
        cursor.row = absRow - base;
        cursor.column = col;
        if (matchCell(tree, cursor, m_upward))
            addHit(absRow, col);
        if (++col >= cols) {
            col = 0;
            ++absRow;
        }
        if (lock)
            lock->unlock();
    }
    freeTree(tree);
}
