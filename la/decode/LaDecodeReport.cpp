/*
 * Presents decoder output as a table model and saves it as text or CSV. The rows are pointers into
 * line text owned elsewhere, either one flat buffer or a text store, and a line is cut into fields
 * when a cell, a colour or a saved row needs them. Both fill methods rebuild the row list under
 * the write lock inside a model reset. Display and saving share the same helpers: a row's line is
 * bounded, its optional colour table is skipped, then its fields are located. Time text comes from
 * the leading sample number of the line, scaled by the period and shown according to the mode
 * chosen in setAbsoluteTime(). Read locks nest, since data() and the save methods hold one while
 * calling methods that take it again.
 */
#include "la/decode/LaDecodeReport.h"

#include "core/base/CsvText.h"

#include "core/settings/EnvSetting.h"
#include "core/base/Helpers.h"
#include "la/decode/DecodeTextStore.h"

#include <QFile>

#include <cstring>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace {
constexpr int kRowIndexRole = Qt::UserRole + 1;
constexpr int kRowTimeRole = Qt::UserRole + 2;
constexpr int kDroppedRole = Qt::UserRole + 10;
constexpr int kLockRole = Qt::UserRole + 11;

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Digits run from 0 to V, so a value is at most 31 and always fits the 32 palette entries that 16
// colour pairs make. X is not a digit, which lets it end an index table.
int base32Digit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'V')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'v')
        return c - 'a' + 10;
    return -1;
}

// Six hex digits in the order blue, green, red.
bool bgrColour(const char *p, const char *end, QColor *out)
{
    if (end - p < 6)
        return false;
    // The digits build one 24-bit number with blue on top, so red is its low byte: "FF0000" gives
    // 0xFF0000, which is red 0, green 0, blue 255.
    int v = 0;
    for (int i = 0; i < 6; ++i) {
        const int d = hexDigit(p[i]);
        if (d < 0)
            return false;
        v = v * 16 + d;
    }
    *out = QColor(v & 0xFF, (v >> 8) & 0xFF, (v >> 16) & 0xFF);
    return true;
}

// Fixed English names, indexed by month() - 1, keep the month text independent of the locale.
const char *const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
} // namespace

// Splits a picosecond offset into whole milliseconds, which QDateTime can add, and a rest printed
// as microseconds and nanoseconds. 1234567891 ps is 1 ms, 234 us and 567 ns; the last 891 ps are
// cut off, not rounded. The start must be valid, because its month indexes the name table.
void formatReportTimestamp(const QDateTime &start, quint64 timePs, quint64 previousPs, bool firstRow,
                           QString *dateText, QString *timeText)
{
    const quint64 ms = timePs / 1000000000ull;
    const quint64 r = timePs - ms * 1000000000ull;
    const quint64 us = r / 1000000ull;
    const quint64 ns = (r - us * 1000000ull) / 1000ull;
    const QDateTime t = start.addMSecs(qint64(ms));
    *timeText = t.toString(QStringLiteral("hh:mm:ss.zzz")) + QString::asprintf(".%03llu.%03llu", us, ns);
    // The date is written on the first row and again where the day differs from the previous
    // row's; in between dateText is empty.
    const QDateTime prev = start.addMSecs(qint64(previousPs / 1000000000ull));
    if (firstRow || prev.date() != t.date())
        *dateText = QStringLiteral(" (") + QLatin1String(kMonths[t.date().month() - 1]) + t.toString(QStringLiteral("-dd-yyyy)"));
    else
        dateText->clear();
}

LaDecodeReport::LaDecodeReport(QObject *parent) : QAbstractTableModel(parent) {}

LaDecodeReport::~LaDecodeReport()
{
    // Waits until readers in other threads have let go before the row pointers disappear.
    QWriteLocker l(&m_lock);
    m_rows.clear();
    m_rowLengths.clear();
    m_columnNames.clear();
    m_data = m_end = nullptr;
}

void LaDecodeReport::clear()
{
    beginResetModel();
    {
        // The inner block releases the write lock before endResetModel(). The reset signal makes
        // attached views call rowCount() and data(), which take the read lock, and a thread that
        // still held the write lock would block itself there.
        QWriteLocker l(&m_lock);
        m_columnNames.clear();
        m_rows.clear();
        m_rowLengths.clear();
        m_header.clear();
        m_columnCount = 0;
        m_data = m_end = nullptr;
        m_textStoreMode = false;
        m_store = nullptr;
        m_notice.clear();
    }
    endResetModel();
}

void LaDecodeReport::setNotice(const QString &text)
{
    beginResetModel();
    m_notice = text;
    endResetModel();
}

// Steps over the table a line may start with and returns p unchanged if there is none. After "||"
// a pair is two six-digit colours, 12 characters; after "|@" it is two palette digits. At most 16
// pairs are passed, then the closing mark. In "|@01X250,A" the result points at "250,A".
const char *LaDecodeReport::skipColourTable(const char *p, const char *end)
{
    if (end - p < 2 || p[0] != '|' || (p[1] != '|' && p[1] != '@'))
        return p;
    const bool indices = p[1] == '@';
    const char *q = p + 2;
    for (int pair = 0; pair < 16; ++pair) {
        if (q >= end || *q == '|' || (indices && *q == 'X'))
            break;
        q += indices ? 2 : 12;
    }
    if (q < end && (*q == '|' || *q == 'X'))
        ++q;
    // The fixed steps can carry q beyond a table that is cut short, so the result is held at end.
    return q < end ? q : end;
}

// Fills the palette that rowColours() looks up for "|@" rows. Pair n goes to entries 2n and 2n +
// 1. Reading stops at the first malformed colour; the pairs before it are kept, and entries not
// reached stay as they were.
void LaDecodeReport::parseColourTable(const char *p, const char *end)
{
    if (end - p < 2 || p[0] != '|' || p[1] != '|')
        return;
    const char *q = p + 2;
    for (int pair = 0; pair < 16 && q < end && *q != '|'; ++pair, q += 12) {
        QColor a, b;
        if (!bgrColour(q, end, &a) || !bgrColour(q + 6, end, &b))
            break;
        m_palette[2 * pair] = a;
        m_palette[2 * pair + 1] = b;
    }
}

// Indexes a flat text buffer: a header line, then one line per row. Nothing but the header is
// copied, so the buffer must stay in place and unchanged until the next fill or clear().
void LaDecodeReport::fillFromBuffer(const char *data, bool colourTable, quint64 periodPs, qint64 triggerPs, int kind,
                                    qint64 size)
{
    Q_UNUSED(kind);
    beginResetModel();
    {
        QWriteLocker l(&m_lock);
        m_textStoreMode = false;
        m_store = nullptr;
        m_columnNames.clear();
        m_rows.clear();
        m_rowLengths.clear();
        m_columnCount = 0;
        // rowAtTime() divides by the period, so zero is replaced by 1.
        m_period = periodPs ? periodPs : 1;
        m_trigger = triggerPs;
        m_data = data;
        m_end = data ? data + qMax<qint64>(0, size) : nullptr;
        if (data && m_end) {
            // A zero byte ends the data.
            const void *nul = std::memchr(data, 0, size_t(m_end - data));
            if (nul)
                m_end = static_cast<const char *>(nul);
        }
        if (data && m_end - data >= 2) {
            const char *p = data;
            if (p[0] == '|' && (p[1] == '|' || p[1] == '@')) {
                parseColourTable(p, m_end);
                if (colourTable)
                    p = skipColourTable(p, m_end);
            }
            const char *h = p;
            while (p < m_end && *p != '\r' && *p != '\n')
                ++p;
            const QByteArray header(h, int(p - h));
            if (header != m_header)
                m_header = header;
            m_columnCount = 1;
            // Counts the commas that start a further column: not one at the very end, nor one
            // directly after another. "Time,,SDA," gives 2, which agrees with the two names left
            // once the empty parts are skipped below.
            for (int i = 0; i < header.size(); ++i) {
                if (header[i] == ',' && i + 1 < header.size() && (i == 0 || header[i - 1] != ','))
                    ++m_columnCount;
            }
            const QList<QByteArray> parts = header.split(',');
            for (const QByteArray &part : parts) {
                if (!part.isEmpty())
                    m_columnNames << QString::fromLatin1(part);
            }
            if (!m_columnNames.isEmpty())
                m_columnNames[0] = m_timeFlag ? QStringLiteral("Timestamp") : QStringLiteral("Sample");
            // Every line end followed by a line with something on it starts a row.
            for (; p < m_end; ++p) {
                // The scan starts at the end of the header, so the header itself is never a row.
                // With CR LF endings it is the LF that counts, and blank lines add no row.
                if (*p == '\n' && p + 1 < m_end && p[1] != '\r' && p[1] != '\n')
                    m_rows.push_back(p + 1);
            }
        }
    }
    endResetModel();
}

// Takes the rows from a text store. The line pointers and lengths are copied but the text is not,
// so the store has to keep those lines alive while the model uses them. A null store leaves the
// model without rows.
void LaDecodeReport::fillFromTexts(DecodeTextStore *store, quint64 periodPs, qint64 triggerPs)
{
    beginResetModel();
    {
        QWriteLocker l(&m_lock);
        m_textStoreMode = true;
        m_store = store;
        m_period = periodPs ? periodPs : 1;
        m_trigger = triggerPs;
        m_data = m_end = nullptr;
        if (store) {
            const QByteArray header = store->header();
            // Held across both copies so that pointers and lengths belong to the same state of the
            // store: rowLine() pairs them by row number.
            store->lockLists();
            if (header != m_header || m_columnNames.isEmpty()) {
                m_header = header;
                m_columnNames = QString::fromLatin1(header).split(',');
                if (!m_columnNames.isEmpty())
                    m_columnNames[0] = m_timeFlag ? QStringLiteral("Timestamp") : QStringLiteral("Sample");
            }
            m_columnCount = m_columnNames.size();
            m_rows.assign(store->texts().begin(), store->texts().end());
            m_rowLengths.assign(store->lengths().begin(), store->lengths().end());
            if (header.startsWith("||") || header.startsWith("|@"))
                parseColourTable(header.constData(), header.constData() + header.size());
            store->unlockLists();
        } else {
            m_rows.clear();
            m_rowLengths.clear();
        }
    }
    endResetModel();
}

// Chooses how column 0 shows time: mode 0 is time relative to the trigger, 2 a sample count, and
// other values the absolute date and time. A null or zero start, or a zero rate, keeps the value
// set before.
void LaDecodeReport::setAbsoluteTime(const qint64 *startMs, quint64 sampleRate)
{
    const int mode = EnvSetting::value(16).toInt();
    const bool oldAbs = m_absolute, oldCount = m_sampleCount;
    m_absolute = mode != 0 && mode != 2;
    m_sampleCount = mode == 2;
    if (startMs && *startMs)
        m_start = QDateTime::fromMSecsSinceEpoch(*startMs);
    if (sampleRate)
        m_sampleRate = sampleRate;
    // Without a valid start there is nothing to add the offsets to, so the display falls back to
    // relative time.
    if (!m_start.isValid())
        m_absolute = false;
    // The mode changes column 0 and no other, so a refresh of that column is enough, and it is
    // sent only when the effective mode differs.
    if ((oldAbs != m_absolute || oldCount != m_sampleCount) && rowCount() > 0)
        emit dataChanged(index(0, 0), index(rowCount() - 1, 0));
}

// One position in picoseconds for each letter A to Z. saveRange() reads them and takes a negative
// value as a cursor that is not set.
void LaDecodeReport::setCursors(const qint64 cursorsPs[26]) { std::memcpy(m_cursors, cursorsPs, sizeof m_cursors); }

int LaDecodeReport::rowCount(const QModelIndex &parent) const
{
    // The table is flat: a valid parent is a cell, and cells have no children.
    if (parent.isValid())
        return 0;
    QReadLocker l(&m_lock);
    return int(qMin<size_t>(m_rows.size(), 0x7FFFFFFF));
}

int LaDecodeReport::columnCount(const QModelIndex &parent) const
{
    if (parent.isValid())
        return 0;
    QReadLocker l(&m_lock);
    return m_columnCount;
}

// Finds the bounds of a row's line without taking the lock, so the caller must hold it. A row out
// of range gives null pointers. The end is the first CR, LF or NUL, or else the limit: the stored
// length in text store mode, the end of the buffer otherwise.
LaDecodeReport::Line LaDecodeReport::rowLine(int row) const
{
    Line line{nullptr, nullptr};
    if (row < 0 || size_t(row) >= m_rows.size())
        return line;
    line.begin = m_rows[size_t(row)];
    const char *limit = m_textStoreMode ? line.begin + m_rowLengths[size_t(row)] : m_end;
    const char *p = line.begin;
    while (p < limit && *p != '\r' && *p != '\n' && *p != 0)
        ++p;
    line.end = p;
    return line;
}

// Finds field number index, counting from 0, with its quotes and escapes still in place. Commas
// inside quotes or after a backslash do not separate: in 7,"a,b",c field 1 is "a,b" with its
// quotes and field 2 is c. A line ending in a comma has an empty last field; an index beyond the
// last field returns false.
bool LaDecodeReport::field(const char *begin, const char *end, int index, const char **fb, const char **fe)
{
    const char *p = begin;
    for (int i = 0;; ++i) {
        const char *start = p;
        bool quoted = false;
        while (p < end) {
            if (*p == '"') {
                quoted = !quoted;
            } else if (*p == '\\' && p + 1 < end) {
                ++p;
            } else if (*p == ',' && !quoted) {
                break;
            }
            ++p;
        }
        if (i == index) {
            *fb = start;
            *fe = p;
            return true;
        }
        if (p >= end)
            return false;
        ++p;   // the comma
    }
}

// Removes one enclosing pair of quotes and resolves escapes, so "a\,b" in quotes becomes a,b. A
// lone backslash at the end is dropped. The output is never longer than the input, so out needs
// room for fe - fb bytes; no terminator is written.
int LaDecodeReport::cleanCellLatin1(const char *fb, const char *fe, char *out)
{
    if (fe - fb >= 2 && *fb == '"' && fe[-1] == '"') {
        ++fb;
        --fe;
    }
    char *o = out;
    for (const char *p = fb; p < fe; ++p) {
        if (*p == '\\') {
            if (p + 1 < fe) {
                ++p;
                *o++ = *p;
            }
            continue;
        }
        *o++ = *p;
    }
    return int(o - out);
}

QString LaDecodeReport::cleanCell(const char *fb, const char *fe)
{
    QByteArray out(int(qMax<std::ptrdiff_t>(fe - fb, 0)), Qt::Uninitialized);
    out.truncate(cleanCellLatin1(fb, fe, out.data()));
    return QString::fromLatin1(out);
}

quint64 LaDecodeReport::rowSampleIndex(int row) const
{
    QReadLocker l(&m_lock);
    return rowSampleIndexHeld(row);
}

// For callers that already hold the lock. Reads the decimal digits at the start of the line, after
// any colour table, and stops at the first other character. A missing row, or a line that does not
// start with a digit, gives 0.
quint64 LaDecodeReport::rowSampleIndexHeld(int row) const
{
    const Line line = rowLine(row);
    if (!line.begin)
        return 0;
    const char *p = skipColourTable(line.begin, line.end);
    quint64 v = 0;
    for (; p < line.end && *p >= '0' && *p <= '9'; ++p)
        v = v * 10 + quint64(*p - '0');
    return v;
}

// Gathers the settings that column 0 depends on into one value, taken under the caller's lock.
// Absolute mode wins over the sample count.
LaDecodeReport::TimeColumn LaDecodeReport::timeColumnHeld() const
{
    TimeColumn t;
    t.mode = m_absolute ? TimeColumn::Absolute : m_sampleCount ? TimeColumn::SampleCount : TimeColumn::Relative;
    t.periodPs = m_period;
    t.triggerPs = m_trigger;
    t.sampleRate = m_sampleRate;
    return t;
}

// The returned pointers lead into the stored text, so they may be used only while the caller still
// holds the lock.
bool LaDecodeReport::storedField(int row, int column, const char **begin, const char **end) const
{
    const Line line = rowLine(row);
    if (!line.begin || column < 0)
        return false;
    return field(skipColourTable(line.begin, line.end), line.end, column, begin, end);
}

namespace {

bool isLineEnd(char c) { return c == '\r' || c == '\n' || c == 0; }

// Bit i set when p[i] is one of '"', '\\', ',', CR, LF, NUL, for i below
// 16 and below end - p; bit end - p set too when that is below 16.
unsigned specialMask(const char *p, const char *end)
{
#ifdef __SSE2__
    // A 16-byte load needs 16 readable bytes, so the tail of the text takes the byte loop below.
    if (end - p >= 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
        const __m128i hit = _mm_or_si128(
            _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('"')), _mm_cmpeq_epi8(v, _mm_set1_epi8('\\'))),
                         _mm_cmpeq_epi8(v, _mm_set1_epi8(','))),
            _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('\r')), _mm_cmpeq_epi8(v, _mm_set1_epi8('\n'))),
                         _mm_cmpeq_epi8(v, _mm_setzero_si128())));
        return unsigned(_mm_movemask_epi8(hit));
    }
#endif
    unsigned mask = 0;
    const int n = int(qMin<std::ptrdiff_t>(end - p, 16));
    for (int i = 0; i < n; ++i)
        if (p[i] == '"' || p[i] == '\\' || p[i] == ',' || isLineEnd(p[i]))
            mask |= 1u << i;
    // Marks the end of the text as a hit. With "ab,cd" left, bits 2 and 5 are set, giving 0x24.
    // The scan in storedFields() relies on this bit to stop at the end.
    if (n < 16)
        mask |= 1u << n;
    return mask;
}

} // namespace

// Collects every field of a row at once, where calling storedField() for each column would scan
// the line from its start each time. The caller must hold the lock. The old content of fields is
// discarded, and a row out of range leaves it empty.
void LaDecodeReport::storedFields(int row, std::vector<std::pair<const char *, const char *>> *fields) const
{
    fields->clear();
    if (row < 0 || size_t(row) >= m_rows.size())
        return;
    const char *begin = m_rows[size_t(row)];
    if (!begin)
        return;
    const char *limit = m_textStoreMode ? begin + m_rowLengths[size_t(row)] : m_end;
    const char *p = begin;
    const char *end = limit;   // the line end as far as it is known
    // skipColourTable() moves in fixed steps and could run past a line end into the next row, so
    // here the line must be bounded first.
    if (p < limit && *p == '|') {
        // A colour table first: the line end bounds it.
        end = rowLine(row).end;
        p = skipColourTable(begin, end);
    }
    // The fields as field() finds them over rowLine(), the line end found on
    // the way: one pass over the line, sixteen bytes at a time, stopping
    // only at the characters that matter.
    const char *start = p;
    bool quoted = false;
    bool skipFirst = false;   // an escape at the end of the last block
    for (const char *b = p;; b += 16) {
        // Bits are taken from the lowest up, so characters are handled in text order, and quoted
        // carries over from one block to the next.
        unsigned mask = specialMask(b, end);
        if (skipFirst)
            mask &= ~1u;
        skipFirst = false;
        while (mask) {
            const int i = __builtin_ctz(mask);
            mask &= mask - 1;
            const char *q = b + i;
            // A line end closes the last field even inside open quotes, because rowLine() would
            // have cut the line there too.
            if (q >= end || isLineEnd(*q)) {
                fields->emplace_back(start, q);
                return;
            }
            if (*q == '"') {
                quoted = !quoted;
            } else if (*q == '\\') {
                // The next character is taken as it is, unless it ends the line.
                if (q + 1 < end && !isLineEnd(q[1])) {
                    // The escaped character must not act as a quote, comma or escape, so its bit
                    // is cleared. If the backslash is the last byte of the block, that bit is bit
                    // 0 of the next one. The check above ensures that a real character is there,
                    // so the end mark is never cleared.
                    if (i + 1 < 16)
                        mask &= ~(1u << (i + 1));
                    else
                        skipFirst = true;
                }
            } else if (!quoted) {   // ','
                fields->emplace_back(start, q);
                start = q + 1;
            }
        }
    }
}

QString LaDecodeReport::cellText(int row, int column) const
{
    QReadLocker l(&m_lock);
    const char *fb, *fe;
    if (!storedField(row, column, &fb, &fe))
        return {};
    return cleanCell(fb, fe);
}

// Reads the colour pair for a column from the row's own table, text colour first. "||" rows hold
// the colours themselves, "|@" rows palette digits: in "|@01X" column 0 uses entries 0 and 1.
// Returns false when the row has no table, or when an index is no digit or names an entry that was
// never filled. The caller holds the lock.
bool LaDecodeReport::rowColours(int row, int column, QColor *fg, QColor *bg) const
{
    const Line line = rowLine(row);
    if (!line.begin || line.end - line.begin < 2 || line.begin[0] != '|')
        return false;
    const char *p = line.begin + 2;
    if (line.begin[1] == '|') {
        const char *q = p + 12 * column;
        return q < line.end && *q != '|' && bgrColour(q, line.end, fg) && bgrColour(q + 6, line.end, bg);
    }
    if (line.begin[1] == '@') {
        const char *q = p + 2 * column;
        if (q + 1 >= line.end)
            return false;
        const int a = base32Digit(q[0]), b = base32Digit(q[1]);
        if (a < 0 || b < 0 || !m_palette[a].isValid() || !m_palette[b].isValid())
            return false;
        *fg = m_palette[a];
        *bg = m_palette[b];
        return true;
    }
    return false;
}

// Makes the text of column 0. With o null it is the display form; a save passes its options, which
// choose seconds or an integer form and the unit. Absolute mode and the sample count ignore o.
QString LaDecodeReport::rowTimeText(int row, const RptSaveSetting *o) const
{
    const quint64 index = rowSampleIndex(row);
    const quint64 ps = index * m_period;
    if (m_absolute) {
        QString date, time;
        const quint64 prev = row > 0 ? rowSampleIndex(row - 1) * m_period : 0;
        formatReportTimestamp(m_start, ps, prev, row == 0, &date, &time);
        return time + date;
    }
    // Signed, because rows before the trigger have negative times.
    const qint64 rel = qint64(ps) - m_trigger;
    // Turns time back into samples: at a rate of 1000000 a sample lasts 1000000 ps, so 5000000 ps
    // after the trigger shows as 5. A rate of 0 counts as 1 to avoid dividing by zero.
    if (m_sampleCount)
        return QString::number(qint64(double(rel) / (1e12 / double(m_sampleRate ? m_sampleRate : 1))));
    if (o) {
        const bool unit = o->u64Options & RptSaveSetting::OptUnit;
        return (o->u64Options & RptSaveSetting::OptSeconds) ? formatPsAsSeconds(rel, unit) : formatPsInteger(rel, unit);
    }
    return formatTimePs(double(rel), 9, false);
}

QVariant LaDecodeReport::data(const QModelIndex &index, int role) const
{
    QReadLocker l(&m_lock);
    if (!index.isValid() || index.row() < 0 || size_t(index.row()) >= m_rows.size() || index.column() < 0)
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return index.column() == 0 ? rowTimeText(index.row(), nullptr) : cellText(index.row(), index.column());
    case Qt::TextAlignmentRole:
        return int(Qt::AlignLeft | Qt::AlignVCenter);
    case Qt::BackgroundRole:
    case Qt::ForegroundRole: {
        QColor fg, bg;
        // Cells without colours of their own are drawn black on white.
        if (!rowColours(index.row(), index.column(), &fg, &bg))
            return role == Qt::BackgroundRole ? QColor(Qt::white) : QColor(Qt::black);
        return role == Qt::BackgroundRole ? bg : fg;
    }
    // The sample index and the time belong to the row as a whole, so they are answered in column 0
    // and the other columns give -1. The time is in picoseconds and does not have the trigger
    // subtracted.
    case kRowIndexRole:
        return index.column() == 0 ? QVariant(rowSampleIndex(index.row())) : QVariant(-1);
    case kRowTimeRole:
        return index.column() == 0 ? QVariant(rowSampleIndex(index.row()) * m_period) : QVariant(-1);
    case kDroppedRole:
        return m_textStoreMode && m_store ? QVariant(m_store->droppedCount()) : QVariant(0);
    case kLockRole:
        return m_textStoreMode && m_store ? QVariant::fromValue(quintptr(m_store->readLock())) : QVariant();
    default:
        return {};
    }
}

QVariant LaDecodeReport::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    if (orientation == Qt::Vertical)
        return section + 1;
    QReadLocker l(&m_lock);
    if (section == 0 && m_absolute)
        return QStringLiteral("Timestamp (hh:mm:ss.ms.us.ns)");
    if (section < 0 || section >= m_columnNames.size())
        return {};
    // The order matters: simplified() turns line breaks into spaces, so the "^:" marks become line
    // breaks only afterwards.
    return m_columnNames[section].simplified().replace(QStringLiteral("^:"), QStringLiteral("\n"));
}

// Binary search, so the sample indices must not decrease from row to row. Gives the first row at
// or after the time, or the last row if all are earlier. The time is first rounded down to a whole
// sample: with a period of 1000 and rows at 10, 20 and 30, 25000 ps gives key 25 and row 2. The
// caller holds the lock.
int LaDecodeReport::rowAtTime(quint64 timePs) const
{
    const int n = int(m_rows.size());
    if (n == 0)
        return 0;
    const quint64 key = timePs / m_period;
    int lo = 0, hi = n;   // first row whose index is not below key
    while (lo < hi) {
        const int mid = lo + (hi - lo) / 2;
        if (rowSampleIndex(mid) < key)
            lo = mid + 1;
        else
            hi = mid;
    }
    return qMin(lo, n - 1);
}

// Works out the rows to save, both ends included. A split save gives row numbers directly.
// Otherwise the low four bits of iRangeKind choose between cursor letters (0) and row numbers, and
// bit 0x10 makes the end a duration after the start. There must be at least one row, which
// beginSave() checks, or the final limits would be reversed.
void LaDecodeReport::saveRange(const RptSaveSetting &o, int *first, int *last) const
{
    const int n = int(m_rows.size());
    *first = 0;
    *last = n - 1;
    auto cursor = [&](int letter) -> qint64 {
        return (letter >= 'A' && letter <= 'Z') ? m_cursors[letter - 'A'] : -1;
    };
    if (o.fSaveSplit) {
        *first = o.iRangeFrom;
        *last = o.iRangeTo;
    } else if (o.rowRangeOn() && (o.iRangeKind & 0xF) == 0) {
        const qint64 c0 = cursor(o.iRangeFrom);
        *first = c0 >= 0 ? rowAtTime(quint64(c0)) : 0;
        if (o.iRangeKind & 0x10)
            *last = rowAtTime(quint64(qMax<qint64>(0, c0) + o.i64Duration));
        else if (cursor(o.iRangeTo) >= 0)
            *last = rowAtTime(quint64(cursor(o.iRangeTo)));
        else
            *last = o.iLinesPerFile;
        // The two cursors may be placed in either order.
        if (*first > *last)
            std::swap(*first, *last);
        // Because rowAtTime() rounds down, the row found can lie just before the cursor: at 10500
        // ps with a period of 1000 it finds the row at index 10, which is 10000 ps. Such a row is
        // left out.
        if (c0 >= 0 && rowSampleIndex(*first) * m_period < quint64(c0))
            ++*first;
    } else if (o.rowRangeOn()) {
        *first = o.iRangeFrom;
        *last = (o.iRangeKind & 0x10) ? rowAtTime(rowSampleIndex(qBound(0, o.iRangeFrom, n - 1)) * m_period + quint64(o.i64Duration))
                                      : o.iRangeTo;
    }
    *first = qBound(0, *first, n - 1);
    *last = qBound(-1, *last, n - 1);
}

// Gives the columns to save, both ends included. A bound outside the table falls back to the first
// or last column, so 2 to 9 in a table of 5 becomes 2 to 4. Without the time column the range
// starts at 1 at the earliest.
void LaDecodeReport::columnRange(const RptSaveSetting &o, int *first, int *last) const
{
    const bool on = o.columnRangeOn();
    *first = on ? o.iColumnFrom : 0;
    *last = on ? o.iColumnTo : -1;
    if (*first < 0 || *first >= m_columnCount)
        *first = 0;
    if (*last < 0 || *last >= m_columnCount)
        *last = m_columnCount - 1;
    if (*first == 0 && !(o.u64Options & RptSaveSetting::OptTimeColumn))
        *first = 1;
}

namespace {
// Collects output and writes it once more than 4096 bytes are waiting, which spares a file write
// per row. The file is not owned and must outlive the writer; the save methods declare it first,
// so it is still open when the destructor flushes.
class Writer
{
public:
    explicit Writer(QFile *f) : m_f(f) {}
    ~Writer() { flush(); }
    void add(const QByteArray &b)
    {
        m_buf += b;
        if (m_buf.size() > 4096)
            flush();
    }
    void flush()
    {
        if (!m_buf.isEmpty())
            m_f->write(m_buf);
        m_buf.clear();
    }

private:
    QFile *m_f;
    QByteArray m_buf;
};
} // namespace

// Common start of both save methods, called with the read lock held. The check for an empty report
// comes before the file is opened, since opening truncates it: with nothing to save, an existing
// file stays as it was. On failure the reason is left in m_saveStatus.
bool LaDecodeReport::beginSave(QFile *f, const RptSaveSetting &o, int *r0, int *r1, int *c0, int *c1)
{
    if (m_rows.empty() || m_columnCount == 0) {
        m_saveStatus = SaveNothing;
        return false;
    }
    if (!f->open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        m_saveStatus = SaveOpenFailed;
        return false;
    }
    saveRange(o, r0, r1);
    columnRange(o, c0, c1);
    return true;
}

QByteArray LaDecodeReport::headerLine(int c0, int c1) const
{
    QStringList names;
    // There can be fewer names than columns, so the list of names also bounds the loop.
    for (int c = c0; c <= c1 && c < m_columnNames.size(); ++c)
        names << m_columnNames[c];
    return names.join(',').toLatin1();
}

// Writes each row as one slice of its stored line, from the first to the last wanted column, with
// the time text put in front if asked for. Quotes are kept and backslashes dropped. The read lock
// is held throughout, so a fill waits until the save is done.
bool LaDecodeReport::saveTxt(LaDecodeReport *m, const QString &fileName, const RptSaveSetting &o, double *progress)
{
    QReadLocker l(&m->m_lock);
    QFile f(fileName);
    int r0, r1, c0, c1;
    if (!m->beginSave(&f, o, &r0, &r1, &c0, &c1))
        return false;
    const bool timeColumn = o.u64Options & RptSaveSetting::OptTimeColumn;
    Writer w(&f);
    if (!o.fNoHeader)
        w.add(m->headerLine(c0, c1) + "\r\n");
    const int total = int(m->m_rows.size());
    for (int r = r0; r <= r1; ++r) {
        const Line line = m->rowLine(r);
        const char *p = skipColourTable(line.begin, line.end);
        // A line without a comma has nothing beyond its sample number; the save ends at the first
        // such row.
        if (!std::memchr(p, ',', size_t(line.end - p)))
            break;
        QByteArray out;
        if (timeColumn)
            out += m->rowTimeText(r, &o).toLatin1();
        const char *fb, *fe;
        // Column 0 is replaced by the formatted time, so the copy starts at column 1 or later.
        // Such a field always has a comma before it, which makes fb - 1 valid; the comma is kept
        // to follow the time text and skipped otherwise.
        if (field(p, line.end, c0 == 0 ? 1 : c0, &fb, &fe)) {
            const char *from = fb - 1;   // the comma before the first written column
            if (!timeColumn)
                ++from;
            // Up to the last written column.
            const char *to = line.end;
            const char *lb, *le;
            // A row with fewer columns than requested is copied to its end.
            if (field(p, line.end, c1, &lb, &le))
                to = le;
            for (const char *q = from; q < to; ++q) {
                if (*q != '\\')
                    out += *q;
            }
        }
        out += "\r\n";
        w.add(out);
        if (progress && total)
            *progress += 1.0 / total;
    }
    w.flush();
    m->m_saveStatus = SaveOk;
    return true;
}

// Builds each row cell by cell. Cells are written as ="..." so that a spreadsheet keeps them as
// text and does not turn them into numbers or dates.
bool LaDecodeReport::saveCsv(LaDecodeReport *m, const QString &fileName, const RptSaveSetting &o, double *progress)
{
    QReadLocker l(&m->m_lock);
    QFile f(fileName);
    int r0, r1, c0, c1;
    if (!m->beginSave(&f, o, &r0, &r1, &c0, &c1))
        return false;
    Writer w(&f);
    if (!o.fNoHeader)
        w.add(m->headerLine(c0, c1) + "\n");
    const int total = int(m->m_rows.size());
    for (int r = r0; r <= r1; ++r) {
        const Line line = m->rowLine(r);
        const char *p = skipColourTable(line.begin, line.end);
        QByteArray out;
        for (int c = c0; c <= c1; ++c) {
            if (c == 0) {
                out += "=\"" + m->rowTimeText(r, &o).toLatin1() + "\",";
                continue;
            }
            const char *fb, *fe;
            QByteArray cell;
            // A field the row does not have leaves the cell empty but still written, so later
            // columns stay aligned.
            if (field(p, line.end, c, &fb, &fe)) {
                if (fe - fb >= 2 && *fb == '"' && fe[-1] == '"') {
                    ++fb;
                    --fe;
                }
                for (const char *q = fb; q < fe; ++q) {
                    if (*q == '\\' && q + 1 < fe) {
                        if (q[1] == '"') {
                            cell += "\"\"";
                            ++q;
                            continue;
                        }
                        // Skips just the backslash; for an escaped comma the next pass writes the
                        // comma itself. A backslash before other characters is kept, unlike in
                        // cleanCell().
                        if (q[1] == ',' || q[1] == '\\')
                            continue;
                    }
                    if (*q == '"') {
                        cell += "\"\"";   // a bare quote is doubled, so every reader keeps it
                        continue;
                    }
                    cell += *q;
                }
            }
            // In the ="..." form the field does not begin with a quote, so a CSV reader would
            // split it at the comma. Such cells need ordinary quoting.
            if (cell.contains(','))   // a plain quoted field: guarded; ="..." is a text already
                out += "\"" + csvFormulaGuarded(QString::fromLatin1(cell)).toLatin1() + "\",";
            else
                out += "=\"" + cell + "\",";
        }
        out += "\n";
        w.add(out);
        if (progress && total)
            *progress = double(r) / total;
    }
    w.flush();
    m->m_saveStatus = SaveOk;
    return true;
}
