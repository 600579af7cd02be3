/*
 * Turns a search condition into a tree of nodes, judges report cells against that tree and
 * collects the matching cells on a worker thread. The condition record keeps its text in one fixed
 * byte buffer; buildTree splits it into one node per column piece, with further nodes for
 * alternative values. A scan reads cells through an AdvSearchCells reader, and a cell's text or
 * bytes end in cellVerdict or textVerdict, which must agree with each other. Scan hits gather in a
 * buffer private to the thread and move in blocks to a list under m_mutex, which takeHits empties
 * for the caller. setup has to come before the thread starts, because the search reads the
 * condition and mode without a lock.
 */
#include "la/report/AdvSearch.h"

#include "la/report/AdvSearchCells.h"

#include "core/settings/EnvSetting.h"
#include "la/decode/LaDecodeReport.h"

#include <QMutexLocker>
#include <QReadLocker>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

// ---- the condition record ---------------------------------------------------------

SEARCH_COND::SEARCH_COND()
{
    // Clears every byte of the record, padding included. This works only while the members are
    // plain data; a member with a constructor of its own, such as a QString, would be overwritten
    // here.
    std::memset(static_cast<void *>(this), 0, sizeof(*this));
    setDefaults();
}

// Sets the same five fields that operator== compares, so a field added to the condition has to be
// considered in both places.
void SEARCH_COND::setDefaults()
{
    columnMask = ~quint64(0);
    kind = Contains;
    flags = CaseInsensitiveMark | RegularExpression;
    std::memset(text, 0, sizeof(text));
    separator = ',';
}

// Refuses a text that would leave no room for a closing zero byte, and then leaves the record as
// it was.
bool SEARCH_COND::setText(const QString &t)
{
    const QByteArray b = t.toLatin1();
    if (b.size() > int(sizeof(text)) - 1)
        return false;
    // The whole buffer is cleared first: without it, "ab" stored over "abcd" would still read as
    // "abcd", and operator==, which compares every byte, would see old remains as a difference.
    std::memset(text, 0, sizeof(text));
    std::memcpy(text, b.constData(), size_t(b.size()));
    return true;
}

// Shares the buffer of setText, so each call replaces what the other stored. The low bound starts
// at byte 0 and the high bound at byte 32, each with at most 31 characters and a zero. If either
// is too long, neither is stored.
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

// Reading stops at the first zero byte, so after setBounds this gives the low bound alone.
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
    // Stops quietly at the first character that is no digit, where parseHexValue refuses the text:
    // "12G4" gives 18 (12 hex) here. An empty text gives 0, which is how buildTree reads an empty
    // value.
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

// Accepts a text only if all of it is hexadecimal once the outer white space is gone: "1F" gives 1
// * 16 + 15 = 31, while "12 34" fails on the inner blank. A failure also returns 0, so callers
// must look at ok to tell it from a real zero.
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

// Returns the first value that is not purely hexadecimal, or an empty string if there is none. It
// is needed because buildTree reads values with leadingHex, which would take "2G" as 2 without
// complaint. Empty values pass.
QString valueTextFault(const SEARCH_COND &cond)
{
    if (cond.kind != SEARCH_COND::Value)
        return QString();
    const int cmp = cond.valueCompare();
    QStringList values;
    if (cmp == SEARCH_COND::ValBetween || cmp == SEARCH_COND::ValOutside) {
        values << cond.boundText(0) << cond.boundText(1);
    } else {
        // These splits must stay the same as those in buildTree, or the check would look at other
        // pieces than the search uses. With ValEqual, "10|2G" reports "2G"; with ValNotEqual the
        // separator is '&', so "10|20" is one value and is reported whole.
        const QString text = cond.textString();
        const QStringList pieces = cond.columnLogic() == SEARCH_COND::SingleColumn
                                       ? QStringList{text}
                                       : text.split(QLatin1Char(cond.separator), Qt::KeepEmptyParts, Qt::CaseSensitive);
        for (const QString &piece : pieces)
            values += piece.simplified().split(QLatin1Char(cmp == SEARCH_COND::ValNotEqual ? '&' : '|'),
                                               Qt::KeepEmptyParts);
    }
    for (const QString &v : values) {
        const QString s = v.simplified();
        for (QChar c : s)
            if (hexDigit(c) < 0)
                return s;
    }
    return QString();
}

// Gives the absolute number of the report's row 0, which followSearch needs to turn absolute rows
// into model rows. Models other than LaDecodeReport, and reports that deliver no number there,
// count from 0.
qint64 reportBaseRow(const QAbstractItemModel *report)
{
    if (!qobject_cast<const LaDecodeReport *>(report))
        return 0;
    const QVariant v = report->index(0, 0).data(Qt::UserRole + 10);
    bool ok = false;
    const qint64 b = v.isValid() ? v.toLongLong(&ok) : 0;
    return ok ? b : 0;
}

// Null means that the model has no lock of this kind; the callers then read without locking.
QReadWriteLock *reportLock(const QAbstractItemModel *report)
{
    auto *d = qobject_cast<const LaDecodeReport *>(report);
    return d ? const_cast<LaDecodeReport *>(d)->lock() : nullptr;
}

// ---- the tree ---------------------------------------------------------------------

SEARCH_COND_NODE SEARCH_COND_CREATE_HELPER::buildTree(const SEARCH_COND &cond)
{
    // The first piece fills the root and each later one is appended to a single chain, through
    // nextOr for MultiOr and through nextAnd otherwise. With separator ',' and an "and" join,
    // "a,b,c" becomes root "a", nextAnd "b", nextAnd "c", with ids 0, 1 and 2.
    SEARCH_COND_NODE root;
    const QString text = cond.textString();
    QStringList pieces;
    if (cond.columnLogic() == SEARCH_COND::SingleColumn)
        pieces << text;
    else
        pieces = text.split(QLatin1Char(cond.separator), Qt::KeepEmptyParts, Qt::CaseSensitive);
    const bool joinOr = cond.columnLogic() == SEARCH_COND::MultiOr;
    SEARCH_COND_NODE *tail = &root;
    // There is at least one piece even for an empty text, since the split keeps empty parts; the
    // root is therefore filled in every case.
    for (int k = 0; k < pieces.size(); ++k) {
        SEARCH_COND_NODE *node = &root;
        if (k > 0) {
            auto fresh = std::make_unique<SEARCH_COND_NODE>();
            node = fresh.get();
            (joinOr ? tail->nextOr : tail->nextAnd) = std::move(fresh);
            // tail and node only point into the tree; the links own the nodes.
            tail = node;
        }
        node->columnMask = cond.columnMask;
        node->kind = cond.kind;
        node->flags = cond.flags;
        node->id = k;
        const QString piece = pieces[k];
        // An empty piece becomes Any instead of being dropped, so later pieces keep their ids: in
        // "a,,c" the piece "c" still has id 2. Kinds below 2 keep their kind, since they need no
        // text.
        if (piece.isEmpty() && cond.kind >= 2) {
            node->kind = SEARCH_COND::Any;
            continue;
        }
        if (cond.kind >= 2 && cond.kind <= 5) {
            if (cond.flags & SEARCH_COND::RegularExpression) {
                // Only the position of the whole match is used later, so plain groups need not
                // capture.
                QRegularExpression::PatternOptions opt = QRegularExpression::DontCaptureOption;
                if (!(cond.flags & SEARCH_COND::CaseSensitive))
                    opt |= QRegularExpression::CaseInsensitiveOption;
                node->expression = QRegularExpression(piece, opt);
                // Prepares the expression once here, before it is applied to a large number of
                // cells.
                node->expression.optimize();
                node->useExpression = true;
            } else {
                // The pattern is folded to lower case once, and the verdict functions fold the
                // cell's text. Both sides have to follow the same flag, or a pattern with capitals
                // would never match.
                node->pattern = (cond.flags & SEARCH_COND::CaseSensitive) ? piece : piece.toLower();
                for (QChar ch : node->pattern)
                    node->patternIsLatin1 = node->patternIsLatin1 && ch.unicode() < 256;
                // The byte form serves textVerdict. A pattern with a character above 255 gets
                // none, since it cannot occur in Latin-1 text.
                if (node->patternIsLatin1)
                    node->patternLatin1 = node->pattern.toLatin1();
            }
        } else if (cond.kind == SEARCH_COND::Value) {
            const int cmp = cond.valueCompare();
            if (cmp == SEARCH_COND::ValBetween || cmp == SEARCH_COND::ValOutside) {
                // The bounds come from the two fixed halves of the buffer and not from the piece,
                // so every column node of the condition gets the same pair.
                node->low = double(leadingHex(cond.boundText(0).simplified()));
                node->high = double(leadingHex(cond.boundText(1).simplified()));
            } else {
                const QStringList parts = piece.simplified().split(
                    QLatin1Char(cmp == SEARCH_COND::ValNotEqual ? '&' : '|'), Qt::KeepEmptyParts);
                // Further values hang on the column's node in a side chain with the same id. With
                // ValEqual, "10|20|30" gives low 16 on the node, then altOr nodes with 32 and 48;
                // with ValNotEqual, "10&20" gives 16 and an altAnd node with 32.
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
                    extra->id = k;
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

// The root stays in place with its own fields and with all four links null, so a second call finds
// nothing to do.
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
    // Builds the same tree as the search, so exactly the expressions that would run are checked.
    // The search itself reports no error: a node with an invalid expression gives VerdictNever for
    // each cell.
    SEARCH_COND_NODE root = buildTree(cond);
    // A tree is joined by nextAnd or by nextOr throughout, never both, so following whichever link
    // is set reaches every column node.
    for (const SEARCH_COND_NODE *n = &root; n; n = n->nextAnd ? n->nextAnd.get() : n->nextOr.get()) {
        if (n->useExpression && !n->expression.isValid())
            return QObject::tr("Invalid regular expression \"%1\": %2 (at offset %3)")
                .arg(n->expression.pattern(), n->expression.errorString())
                .arg(n->expression.patternErrorOffset());
    }
    return QString();
}

namespace {

SearchVerdict compareValue(const SEARCH_COND_NODE &node, double v)
{
    bool result;
    // The low three bits of the flags select the comparison, and an unknown code matches nothing.
    // Both bounds are exclusive in either range mode: with bounds 10 and 20, the value 10
    // satisfies neither ValBetween nor ValOutside, while 11 is between.
    switch (node.flags & 7) {
    case SEARCH_COND::ValEqual: result = v == node.low; break;
    case SEARCH_COND::ValNotEqual: result = v != node.low; break;
    case SEARCH_COND::ValGreater: result = v > node.low; break;
    case SEARCH_COND::ValLess: result = v < node.low; break;
    case SEARCH_COND::ValBetween: result = node.low < v && v < node.high; break;
    case SEARCH_COND::ValOutside: result = v < node.low || v > node.high; break;
    default: result = false; break;
    }
    return result ? VerdictYes : VerdictNo;
}

// Every kind other than the first three is treated as NotEquals, so this may be called only for
// the four text kinds.
SearchVerdict textResult(int kind, bool found, bool whole)
{
    const bool r = kind == SEARCH_COND::Contains ? found
        : kind == SEARCH_COND::NotContains       ? !found
        : kind == SEARCH_COND::Equals            ? whole
                                                 : !whole;
    return r ? VerdictYes : VerdictNo;
}

// The value alternatives of a node joined to its own verdict (an alternative
// node has no column chain, so its Never is a plain false).
template <typename Judge>
SearchVerdict withAlternatives(const SEARCH_COND_NODE &node, SearchVerdict base, Judge &&judge)
{
    // Never depends on the cell and not on the value compared, so the alternatives would come to
    // the same verdict and are not asked.
    if (base == VerdictNever)
        return base;
    bool result = base == VerdictYes;
    // The judge call joins the alternative with its own successors in turn, and the walk ends as
    // soon as the result is settled. A cell "20" against "10|20|30" fails on 16, succeeds on 32
    // and never reaches 48.
    if (node.altAnd && result)
        result = judge(*node.altAnd) == VerdictYes;
    if (node.altOr && !result)
        result = judge(*node.altOr) == VerdictYes;
    return result ? VerdictYes : VerdictNo;
}

// Latin-1 character classes as QString sees them: the lower-case byte of each
// byte (-1: its lower case is no single Latin-1 character) and white space.
struct Latin1Classes {
    qint16 lower[256];
    bool space[256];
    Latin1Classes()
    {
        for (int c = 0; c < 256; ++c) {
            const QString l = QString(QChar(ushort(c))).toLower();
            // The table is wider than a byte so that -1 stays distinct from all 256 characters.
            lower[c] = qint16(l.size() == 1 && l[0].unicode() < 256 ? l[0].unicode() : -1);
            space[c] = QChar(ushort(c)).isSpace();
        }
    }
};

const Latin1Classes &latin1()
{
    // Built on first use; the language guarantees one initialisation even if several search
    // threads arrive here together.
    static const Latin1Classes classes;
    return classes;
}

int hexDigitByte(quint8 u)
{
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    return -1;
}

// An empty needle is contained in every text, and the check for it must precede the read of its
// first byte.
bool containsBytes(const char *hay, int n, const QByteArray &needle)
{
    const int m = needle.size();
    if (m == 0)
        return true;
    if (m > n)
        return false;
    const char *nd = needle.constData();
    const char first = nd[0];
    if (n <= 64) {   // a cell's text: no library call
        for (int i = 0; i + m <= n; ++i) {
            if (hay[i] != first)
                continue;
            int k = 1;
            while (k < m && hay[i + k] == nd[k])
                ++k;
            if (k == m)
                return true;
        }
        return false;
    }
    const char *p = hay;
    // The last position where the needle still fits: with n = 100 and m = 4 it is offset 96.
    // Limiting memchr to it keeps the memcmp below inside the text.
    const char *last = hay + (n - m);
    while (p <= last) {
        p = static_cast<const char *>(std::memchr(p, first, size_t(last - p + 1)));
        if (!p)
            return false;
        if (std::memcmp(p, nd, size_t(m)) == 0)
            return true;
        ++p;
    }
    return false;
}

} // namespace

// Judges a cell held as a QVariant; textVerdict has to give the same answers for bytes.
// VerdictNever means that the cell cannot be judged, which is not the same as a No: an empty cell
// fails NotContains too, although it does not contain the pattern.
SearchVerdict SEARCH_COND_CREATE_HELPER::cellVerdict(const SEARCH_COND_NODE &node, const QVariant &cell, bool rowScan)
{
    SearchVerdict base = VerdictNo;
    switch (node.kind) {
    case SEARCH_COND::Contains:
    case SEARCH_COND::NotContains:
    case SEARCH_COND::Equals:
    case SEARCH_COND::NotEquals: {
        QString text = cell.toString();
        if (text.isEmpty() || text == QLatin1String(" "))
            return VerdictNever;
        bool found = false, whole = false;
        if (node.useExpression) {
            if (!node.expression.isValid())
                return VerdictNever;
            const QRegularExpressionMatch mt = node.expression.match(text);
            found = mt.hasMatch();
            // Whole means that the match found spans the entire text: "A+" on "AAB" covers 0 to 2
            // of 3 characters, so it is found but not whole.
            whole = found && mt.capturedStart(0) == 0 && mt.capturedEnd(0) == text.size();
        } else {
            if (!(node.flags & SEARCH_COND::CaseSensitive))
                text = text.toLower();
            whole = node.pattern == text;
            found = text.contains(node.pattern, Qt::CaseSensitive);
        }
        base = textResult(node.kind, found, whole);
        break;
    }
    case SEARCH_COND::NotEmpty:
    case SEARCH_COND::Empty: {
        // Emptiness is decided by the validity of the variant and not by its text. A lone blank
        // counts as empty only in a row scan; in a cell by cell search the same cell is NotEmpty.
        bool empty = !cell.isValid();
        if (rowScan && !empty && cell.toString() == QLatin1String(" "))
            empty = true;
        // Compares two truth values: Yes if Empty was asked and the cell is empty, or NotEmpty was
        // asked and it is not.
        base = (node.kind == SEARCH_COND::Empty) == empty ? VerdictYes : VerdictNo;
        break;
    }
    case SEARCH_COND::Any:
        base = VerdictYes;
        break;
    case SEARCH_COND::Value: {
        bool ok = false;
        const double v = double(parseHexValue(cell.toString(), &ok));
        if (!ok)
            return VerdictNever;
        base = compareValue(node, v);
        break;
    }
    default:
        break;
    }
    return withAlternatives(node, base,
                            [&](const SEARCH_COND_NODE &alt) { return cellVerdict(alt, cell, rowScan); });
}

// Does the work of cellVerdict on n Latin-1 bytes without making a QString for the common cases.
// The text needs no closing zero. A caller passes lowerCase if the bytes are already folded, which
// saves the folding here.
SearchVerdict SEARCH_COND_CREATE_HELPER::textVerdict(const SEARCH_COND_NODE &node, const char *s, int n, bool rowScan,
                                                     bool lowerCase)
{
    const Latin1Classes &cls = latin1();
    SearchVerdict base = VerdictNo;
    switch (node.kind) {
    case SEARCH_COND::Contains:
    case SEARCH_COND::NotContains:
    case SEARCH_COND::Equals:
    case SEARCH_COND::NotEquals: {
        if (n == 0 || (n == 1 && s[0] == ' '))
            return VerdictNever;
        // Expressions need a QString. cellVerdict also joins the alternatives, so its result is
        // returned as it is; the same holds for the fallback further down.
        if (node.useExpression)
            return cellVerdict(node, QVariant(QString::fromLatin1(s, n)), rowScan);
        bool found = false, whole = false;
        // Kinds 2 and 3 ask whether the text contains the pattern, 4 and 5
        // whether it is the pattern.
        const bool contains = node.kind == SEARCH_COND::Contains || node.kind == SEARCH_COND::NotContains;
        if (node.patternIsLatin1) {
            const QByteArray &pat = node.patternLatin1;
            // Different lengths settle kinds 4 and 5 without reading the text: both results stay
            // false, so Equals gives No and NotEquals gives Yes.
            if (!contains && pat.size() != n) {
                // not the pattern, whatever its case
            } else if ((node.flags & SEARCH_COND::CaseSensitive) || lowerCase) {
                whole = pat.size() == n && std::memcmp(pat.constData(), s, size_t(n)) == 0;
                found = whole || (contains && containsBytes(s, n, pat));
            } else {
                // Texts up to 256 bytes are folded on the stack; only longer ones need an
                // allocation.
                char low[256];
                std::string big;
                char *t = low;
                if (n > int(sizeof(low))) {
                    big.resize(size_t(n));
                    t = &big[0];
                }
                for (int i = 0; i < n; ++i) {
                    const int l = cls.lower[quint8(s[i])];
                    // Folding byte by byte works only if each character has a single Latin-1 lower
                    // case; otherwise the text is judged again as a QString.
                    if (l < 0)
                        return cellVerdict(node, QVariant(QString::fromLatin1(s, n)), rowScan);
                    t[i] = char(l);
                }
                whole = pat.size() == n && std::memcmp(pat.constData(), t, size_t(n)) == 0;
                found = whole || (contains && containsBytes(t, n, pat));
            }
        }
        base = textResult(node.kind, found, whole);
        break;
    }
    case SEARCH_COND::NotEmpty:
    case SEARCH_COND::Empty: {
        // Bytes stand for a valid cell, so even n == 0 is not empty here, just as a valid but
        // empty string is not in cellVerdict. An invalid cell has to be handled before this call.
        const bool empty = rowScan && n == 1 && s[0] == ' ';
        base = (node.kind == SEARCH_COND::Empty) == empty ? VerdictYes : VerdictNo;
        break;
    }
    case SEARCH_COND::Any:
        base = VerdictYes;
        break;
    case SEARCH_COND::Value: {
        // parseHexValue on the simplified text: white space inside the
        // digits would be a blank there, which is no digit either.
        int b = 0, e = n;
        // Trims both ends by index, without copying: for " 1F " the range becomes 1 to 3 and the
        // value 31. A text of white space alone leaves an empty range and gives VerdictNever.
        while (b < e && cls.space[quint8(s[b])])
            ++b;
        while (e > b && cls.space[quint8(s[e - 1])])
            --e;
        if (b == e)
            return VerdictNever;
        quint64 v = 0;
        for (int i = b; i < e; ++i) {
            const int d = hexDigitByte(quint8(s[i]));
            if (d < 0)
                return VerdictNever;
            v = v * 16 + quint64(d);
        }
        base = compareValue(node, double(qint64(v)));
        break;
    }
    default:
        break;
    }
    return withAlternatives(node, base,
                            [&](const SEARCH_COND_NODE &alt) { return textVerdict(alt, s, n, rowScan, lowerCase); });
}

bool SEARCH_COND_CREATE_HELPER::match(const SEARCH_COND_NODE &node, AdvSearchCells &cells, qint64 row, bool upward,
                                      int column, bool rowScan)
{
    return cells.match(node, row, upward, column, rowScan);
}

// This and matchRowCell make a reader for one cell and drop it on return. Code that tests many
// cells should keep one reader and call match, as the thread does.
bool SEARCH_COND_CREATE_HELPER::matchCell(const SEARCH_COND_NODE &node, const SearchCursor &cursor, bool upward)
{
    const std::unique_ptr<AdvSearchCells> cells = makeModelSearchCells(cursor.model);
    return match(node, *cells, cursor.row, upward, cursor.column, false);
}

bool SEARCH_COND_CREATE_HELPER::matchRowCell(const SEARCH_COND_NODE &node, const SearchCursor &cursor, int column)
{
    const std::unique_ptr<AdvSearchCells> cells = makeModelSearchCells(cursor.model);
    return match(node, *cells, cursor.row, cursor.upward, column, true);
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
    // A list-all search ignores the requested direction, since its scan begins at row 0, column 0.
    if (!m_listAll)
        m_upward = upward;
    m_follow = follow;
}

void SearchHitList::removeFirst(int n)
{
    if (n <= 0)
        return;
    // Removing as many hits as there are, or more, simply clears the list. Otherwise the kept hits
    // are copied into a new one: with 5 hits and n = 2, those at 2, 3 and 4 remain, so the cost
    // grows with what is kept.
    if (n >= m_size) {
        clear();
        return;
    }
    SearchHitList rest;
    for (int i = n; i < m_size; ++i) {
        const SEARCH_HIT h = at(i);
        rest.append(h.row, h.column);
    }
    swap(rest);
}

SearchHitList AdvSearchThread::takeHits()
{
    // Swapping keeps the mutex only for a moment, however long the list is. The caller owns the
    // result and each hit is handed out once.
    QMutexLocker l(&m_mutex);
    SearchHitList out;
    out.swap(m_hits);
    return out;
}

void AdvSearchThread::addHit(qint64 row, int column)
{
    QMutexLocker l(&m_mutex);
    m_hits.append(row, column);
}

void AdvSearchThread::flushHits()
{
    // The count may be read before locking because the pending buffer belongs to the searching
    // thread; only m_hits is shared. The buffer keeps its size and just its count returns to zero.
    if (!m_pendingCount)
        return;
    QMutexLocker l(&m_mutex);
    m_hits.append(m_pending.data(), m_pendingCount);
    m_pendingCount = 0;
}

void AdvSearchThread::run()
{
    search(EnvSetting::value(EnvSetting::UseMulticoreProcessing).toInt() != 0);
}

void AdvSearchThread::search(bool useRowScan)
{
    if (!m_report)
        return;
    // Follow mode takes precedence and works cell by cell, so the row scan choice has no effect on
    // it.
    if (m_follow)
        followSearch();
    else
        scan(useRowScan);
}

namespace {

// The report's read lock around the cells a scan reads: taken once for a
// run of cells and given up between runs, so that the report's writer never
// waits longer than one run, while a long scan does not pay for the lock
// (a recursive one) at every cell.
class ReportReading
{
public:
    explicit ReportReading(QReadWriteLock *lock) : m_lock(lock)
    {
        if (m_lock)
            m_lock->lockForRead();
    }
    ~ReportReading()
    {
        if (m_lock)
            m_lock->unlock();
    }
    // A copy would release the same lock a second time.
    ReportReading(const ReportReading &) = delete;
    ReportReading &operator=(const ReportReading &) = delete;
    // Called before reading n more cells.
    void cells(int n)
    {
        m_cells += n;
        // Releasing the lock and taking it again at once gives a waiting writer its chance. The
        // caller must hold no pointers into report data across this call.
        if (m_lock && m_cells >= kRun) {
            m_lock->unlock();
            m_lock->lockForRead();
            m_cells = 0;
        }
    }

private:
    static constexpr int kRun = 4096;
    QReadWriteLock *m_lock;
    int m_cells = 0;
};

} // namespace

void AdvSearchThread::scan(bool rowScan)
{
    // The number of rows is fixed here; rows appended during the scan are not visited.
    const qint64 rows = m_report->rowCount();
    const int cols = m_report->columnCount();
    {
        QMutexLocker l(&m_mutex);
        // Hits of an earlier run go before the first new one is added.
        m_hits.clear();
    }
    m_pendingCount = 0;
    SEARCH_COND_NODE tree = buildTree(m_cond);
    QReadWriteLock *lock = reportLock(m_report);
    const bool up = m_upward;
    if (cols <= 0) {
        freeTree(tree);
        return;
    }
    const std::unique_ptr<AdvSearchCells> cells = makeSearchCells(m_report);
    qint64 row;
    int col;
    if (m_listAll) {
        row = 0;
        col = 0;
    } else if (!up) {
        // The search begins one cell beyond the start cell, so repeating it from a hit does not
        // find that hit again. With 8 columns, going down from row 5, column 7 continues at row 6,
        // column 0; going up from row 5, column 0 continues at row 4, column 7.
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
    // Hits wait in m_pending and go to the shared list in blocks, and at
    // least every kFlushRows rows so that a slow scan still shows them.
    constexpr size_t kFlushHits = 4096;
    constexpr qint64 kFlushRows = 1 << 16;
    qint64 rowsSinceFlush = 0;
    auto hit = [&](qint64 r, int c) {
        m_pending[m_pendingCount++] = SEARCH_HIT{r, c};
        if (m_pendingCount >= kFlushHits)
            flushHits();
    };
    // One flag per column the row scan examines in a row: the first row may
    // start outside the columns (a start cell beyond them), the later ones
    // hold every column.
    const size_t flagCount = rowScan ? size_t(qMax(cols, qMax(col + 1, cols - col))) : 0;
    // With 4 columns, an upward search from column 9 begins at column 8 and needs 9 flags for its
    // first row, more than the 4 of a full row.
    std::vector<char> flags(flagCount);
    // The list-all row scan asks for whole rows at once where the reader can
    // (as many as one run of the lock's cells).
    constexpr int kRowsAtOnce = 256;
    // Keeps a block within one run of the lock: 10 columns allow the full 256 rows, 100 columns
    // allow 4096 / 100 = 40. Above 4096 columns the result is 0 and the scan goes row by row.
    int rowsAtOnce = rowScan && m_listAll && !up ? qMin(kRowsAtOnce, 4096 / cols) : 0;
    std::vector<char> blockFlags(size_t(qMax(rowsAtOnce, 0)) * size_t(cols));
    // Hits are written before the flush test, so beyond the 4096 that trigger a flush there must
    // be room for a whole block or row. With 10 columns that is 4096 + 2560 = 6656 entries; less
    // would let a block with many hits run past the end.
    m_pending.resize(kFlushHits + qMax(flagCount, blockFlags.size()));
    // Stays locked until the scan returns, so flushHits takes m_mutex while the report lock is
    // held. Code that holds m_mutex must therefore not wait for the report lock.
    ReportReading reading(lock);
    bool done = false;
    while (!done && (up ? row >= 0 : row < rows)) {
        if (rowsAtOnce > 0 && col == 0) {
            const int n = int(qMin<qint64>(rowsAtOnce, rows - row));
            m_currentRow.store(row, std::memory_order_relaxed);
            if (stopped())
                break;
            reading.cells(n * cols);
            if (cells->matchRows(tree, row, n, cols, blockFlags.data())) {
                // Every flagged cell in order, as below.
                size_t k = m_pendingCount;
                const char *f = blockFlags.data();
                for (int r = 0; r < n; ++r)
                    for (int c = 0; c < cols; ++c, ++f) {
                        // Each cell is written to the current slot, but the slot advances only for
                        // a set flag, so an unflagged cell is overwritten by the next. Flags 0, 1,
                        // 1 from slot 5 leave the second cell in 5 and the third in 6.
                        m_pending[k] = SEARCH_HIT{row + r, c};
                        k += size_t(*f != 0);
                    }
                m_pendingCount = k;
                rowsSinceFlush += n;
                if (k >= kFlushHits || rowsSinceFlush >= kFlushRows) {
                    flushHits();
                    rowsSinceFlush = 0;
                }
                row += n;
                continue;
            }
            rowsAtOnce = 0;   // this reader goes row by row
        }
        m_currentRow.store(row, std::memory_order_relaxed);
        if (++rowsSinceFlush >= kFlushRows) {
            flushHits();
            rowsSinceFlush = 0;
        }
        if (rowScan) {
            if (stopped())
                break;
            // flags[i] belongs to the i-th cell examined and not to column i. Going up from column
            // 5 examines 6 cells, with flags[0] for column 5 and flags[5] for column 0.
            const int count = qMax(0, up ? col + 1 : cols - col);
            reading.cells(count);
            cells->matchRow(tree, row, up, col, count, flags.data());
            if (m_listAll) {
                // Every flagged column in order, without a branch per column
                // (room for a whole row stays behind the pending hits).
                size_t n = m_pendingCount;
                for (int i = 0, c = col; i < count; ++i, c += up ? -1 : 1) {
                    m_pending[n] = SEARCH_HIT{row, c};
                    n += size_t(flags[size_t(i)] != 0);
                }
                m_pendingCount = n;
                if (n >= kFlushHits)
                    flushHits();
            } else {
                // The flags follow the scan direction, so the first one set is the nearest hit,
                // and the search ends with it.
                for (int i = 0, c = col; i < count; ++i, c += up ? -1 : 1) {
                    if (flags[size_t(i)]) {
                        hit(row, c);
                        done = true;
                        break;
                    }
                }
            }
        } else {
            for (int c = col; up ? c >= 0 : c < cols; c += up ? -1 : 1) {
                if (stopped()) {
                    done = true;
                    break;
                }
                reading.cells(1);
                if (cells->match(tree, row, up, c, false)) {
                    hit(row, c);
                    if (!m_listAll) {
                        done = true;
                        break;
                    }
                }
            }
        }
        row += up ? -1 : 1;
        // Only the first row can begin in the middle; all later ones are entered at their outer
        // edge.
        col = up ? cols - 1 : 0;
    }
    // Delivers what is still pending, also after a stop, so hits found until then are not lost.
    flushHits();
    freeTree(tree);
}

void AdvSearchThread::followSearch()
{
    const int cols = m_report->columnCount();
    SEARCH_COND_NODE tree = buildTree(m_cond);
    QReadWriteLock *lock = reportLock(m_report);
    const std::unique_ptr<AdvSearchCells> cells = makeSearchCells(m_report);
    // Counts absolute rows, because the report can drop rows at its front and a model row would
    // then mean another line. The search covers the report from its first kept row, whatever start
    // cell was given.
    qint64 absRow = 0;
    int col = 0;
    while (cols > 0 && !stopped()) {
        if (lock)
            lock->lockForRead();
        const qint64 base = reportBaseRow(m_report);
        const qint64 rows = m_report->rowCount();
        // Rows dropped before they were searched are passed over, and the column restarts, as it
        // belonged to a row that is gone.
        if (absRow < base) {
            absRow = base;
            col = 0;
        }
        // With base 100 and 50 rows, the absolute rows 100 to 149 exist; 149 is model row 49, and
        // at 150 the search has caught up.
        if (absRow >= base + rows) {
            // Read under the same lock as the row count, so the report's writer cannot add a row
            // between the two. Without a completion flag the search goes on until it is stopped.
            const bool complete = m_sourceComplete && m_sourceComplete->load();
            if (lock)
                lock->unlock();
            if (complete)
                break;
            QThread::msleep(1);   // caught up: let the report grow (lock released)
            continue;
        }
        m_currentRow.store(absRow - base);
        // The reader takes a model row, but the hit stores the absolute one, unlike the hits of
        // scan. Each is added to the shared list at once, and a hit does not end the search.
        if (cells->match(tree, absRow - base, m_upward, col, false))
            addHit(absRow, col);
        if (++col >= cols) {
            col = 0;
            ++absRow;
        }
        // The lock is held for one cell at a time, so the writer that is filling the report waits
        // very little.
        if (lock)
            lock->unlock();
    }
    freeTree(tree);
}
