/*
 * Builds one text report from chosen columns of several decoders' reports and of raw signal
 * labels, merged by time. Each column is resolved to a signal or a decoder slot, each slot is
 * decoded at most once, and then every round takes the smallest time among the cursors, forms one
 * row and advances the cursors that stood there. Decoder cursors walk their text blocks in place,
 * so the blocks must live until the merge is over. The result has the layout those cursors read: a
 * palette and the names on the first line, then rows that start with palette digits.
 */
#include "la/report/LaCustRpt.h"

#include "la/store/WfmList.h"
#include "la/waveform/LaWaveformRecords.h"

#include <QMutexLocker>

#include <cstring>
#include <limits>

// The order is part of the format, since rows name colours by position: the default digits F7 of
// buildCustomReport mean entry 15 (black) on entry 7 (white). Moving either entry would recolour
// every cell that has no colours of its own.
QList<QColor> customReportPalette()
{
    static const int rgb[18][3] = {{255, 153, 48},  {255, 204, 153}, {255, 255, 153}, {204, 255, 204}, {204, 255, 255},
                                   {153, 204, 255}, {204, 153, 255}, {255, 255, 255}, {255, 0, 255},   {255, 204, 0},
                                   {255, 255, 0},   {0, 255, 0},     {0, 255, 255},   {0, 204, 255},   {225, 51, 51},
                                   {0, 0, 0},       {255, 0, 0},     {0, 0, 255}};
    QList<QColor> out;
    for (const auto &c : rgb)
        out << QColor(c[0], c[1], c[2]);
    return out;
}

namespace {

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

// Gives -1 when either character is no hex digit. Both are read in any case, so both must lie
// within the text.
int hexPair(const char *p)
{
    auto h = [](char c) {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        return -1;
    };
    const int a = h(p[0]), b = h(p[1]);
    return (a < 0 || b < 0) ? -1 : a * 16 + b;
}

// The inverse of base32Digit, for 0 to 31 only: 15 gives F, 31 gives V.
char digit32(int v) { return v < 10 ? char('0' + v) : char('A' + v - 10); }

// Removes one level of escaping: a\,b becomes a,b and a\\b becomes a\b. The loop keeps each
// backslash that another one follows and drops the last of a run, so the closing replace has work
// only on runs of three or more.
QString unescape(const QString &in)
{
    if (in == QLatin1String("\\\\"))
        return QStringLiteral("\\");
    QString t;
    t.reserve(in.size());
    for (int i = 0; i < in.size(); ++i) {
        if (in[i] == QLatin1Char('\\') && !(i + 1 < in.size() && in[i + 1] == QLatin1Char('\\'))) {
            if (i + 1 < in.size())
                t += in[++i];   // the character after a removed backslash is kept as it is
            continue;
        }
        t += in[i];
    }
    return t.replace(QLatin1String("\\\\"), QLatin1String("\\"));
}

} // namespace

// ---- decoder cursor -----------------------------------------------------------------

int LaCustRptDecoderCursor::prefixLength(const char *p)
{
    // A prefix is || or |@, then pairs of characters, then a closing || or |@. In |@F7F7|@120 the
    // steps of two pass F7 twice, meet |@ at offset 6 and return 8, where the time starts. A block
    // that ends inside the prefix returns the offset reached, and nothing behind its zero is read.
    if (!p || p[0] != '|' || (p[1] != '|' && p[1] != '@'))
        return 0;
    int i = 2;
    while (true) {
        if (p[i] == 0 || p[i + 1] == 0)
            return i;
        if (p[i] == '|' || p[i + 1] == '|' || p[i + 1] == '@')
            return i + 2;
        i += 2;
    }
}

void LaCustRptDecoderCursor::attach(const char *block)
{
    m_data = block;
    m_offset = 0;
    m_time = -1;
    m_names.clear();
    for (auto &c : m_colours)
        c = QColor();
    if (!block)
        return;
    // The palette has to be in place before a row is coloured, because |@ rows look their digits
    // up in m_colours. Each pass reads two colours, 32 at most, and the first pair that is short
    // or not hex ends the loop.
    if (block[0] == '|' && (block[1] == '|' || block[1] == '@')) {
        for (int j = 0; j < 16; ++j)
            if (!cellColours(block, j, &m_colours[2 * j], &m_colours[2 * j + 1]))
                break;
    }
    const char *p = block;
    const char *pieceStart = block;
    // The first piece starts at the block itself, so its name still carries the palette prefix. As
    // long as no name is empty, name k belongs to field k of a row, the index cellText() and the
    // colour digits use. simplified() also takes off the carriage return.
    auto take = [&](const char *end) {
        if (end > pieceStart)
            m_names << QString::fromLatin1(pieceStart, int(end - pieceStart)).simplified();
    };
    for (; *p; ++p) {
        if (*p == ',' && p[1] != 0) {
            take(p);
            pieceStart = p + 1;
        } else if (*p == '\n') {
            if (p[1] != 0)
                take(p);
            m_offset = (p + 1) - block;
            return;
        }
    }
    m_offset = pieceStart - block;
}

bool LaCustRptDecoderCursor::cellColours(const char *line, int k, QColor *text, QColor *background) const
{
    if (!line || line[0] != '|')
        return false;
    if (line[1] == '|') {
        const char *p = line + 2;
        // Tested one by one from the start, so that a short line stops at its zero and is not read
        // past it.
        for (int i = 0; i < 12 * k; ++i)
            if (p[i] == 0)
                return false;
        p += 12 * k;
        for (int i = 0; i < 12; ++i)
            if (p[i] == 0)
                return false;
        if (p[0] == '|')
            return false;
        int v[6];
        // The bytes are stored blue, green, red: 3099FF gives 48, 153, 255 and so QColor(255, 153,
        // 48).
        for (int i = 0; i < 6; ++i)
            if ((v[i] = hexPair(p + 2 * i)) < 0)
                return false;
        *text = QColor(v[2], v[1], v[0]);
        *background = QColor(v[5], v[4], v[3]);
        return true;
    }
    if (line[1] == '@') {
        const char *p = line + 2;
        for (int i = 0; i < 2 * k + 2; ++i)
            if (p[i] == 0)
                return false;
        // Pair 0 is the time field's, so field k has its digits at 2k: in |@F72F|@ field 1 has
        // text colour 2 on background 15. An X in the pair means no colours.
        p += 2 * k;
        if (p[0] == '|' || p[0] == 'X' || p[1] == 'X')
            return false;
        const int a = base32Digit(p[0]), b = base32Digit(p[1]);
        if (a < 0 || b < 0)
            return false;
        *text = m_colours[a];
        *background = m_colours[b];
        return true;
    }
    return false;
}

qint64 LaCustRptDecoderCursor::rowTime()
{
    // Parsed once per row and kept until advance() passes a newline, since the merge asks for the
    // same row's time several times in a round.
    if (m_time < 0 && !atEnd()) {
        const char *p = m_data + m_offset;
        p += prefixLength(p);
        while (*p == ' ' || *p == '\t')
            ++p;
        bool neg = false;
        if (*p == '-' || *p == '+')
            neg = *p++ == '-';
        // Digits beyond 63 bits wrap instead of overflowing (the value of such
        // a row is meaningless either way; it must not be undefined).
        quint64 v = 0;
        while (*p >= '0' && *p <= '9')
            v = v * 10 + quint64(*p++ - '0');
        // Rows are sample indexes; a negative time reads as 0 (-1 marks "not read").
        m_time = neg ? 0 : qint64(v & quint64(std::numeric_limits<qint64>::max()));
    }
    return m_time;
}

QString LaCustRptDecoderCursor::cellText(int k) const
{
    // Field 0 is the time, which rowTime() reads, so it has no text here.
    if (atEnd() || k <= 0)
        return QString();
    const char *line = m_data + m_offset;
    const char *s = line + prefixLength(line);
    const char *nl = std::strchr(s, '\n');
    const char *blockEnd = s + std::strlen(s);
    const char *lineEnd = nl ? nl : blockEnd;
    const char *cr = static_cast<const char *>(std::memchr(s, '\r', size_t(lineEnd - s)));
    if (cr)
        lineEnd = cr;
    const char *f = s;
    for (int i = 0;; ++i) {
        if (f > lineEnd)
            return QString();
        const char *end;
        if (f < lineEnd && *f == '"') {
            // Commas between the quotes do not end the field, and a backslash skips the character
            // after it, so an escaped quote does not close it. If the line ends in a backslash, q
            // lands one past lineEnd and has to be pulled back, or the length passed to memchr
            // would wrap to a huge value.
            const char *q = f + 1;
            while (q < lineEnd && *q != '"')
                q += (*q == '\\') ? 2 : 1;
            if (q > lineEnd)
                q = lineEnd;
            const char *comma = static_cast<const char *>(std::memchr(q, ',', size_t(lineEnd - q)));
            end = comma ? comma : lineEnd;
        } else {
            const char *comma = static_cast<const char *>(std::memchr(f, ',', size_t(lineEnd - f)));
            end = comma ? comma : lineEnd;
        }
        if (i == k) {
            const char *b = f, *e = end;
            if (b < e && *b == '"') {
                ++b;
                if (e > b && e[-1] == '"')
                    --e;
            }
            QString t = unescape(QString::fromLatin1(b, int(e - b)));
            // The text goes into a comma-separated row again, so one with a comma gets its quotes
            // back and stays a single field.
            if (t.contains(QLatin1Char(',')))
                t = QLatin1Char('"') + t + QLatin1Char('"');
            return t;
        }
        if (end >= lineEnd)
            return QString();   // fewer fields
        // After a comma that ends the line, f equals lineEnd and the next round yields one last,
        // empty field.
        f = end + 1;
    }
}

void LaCustRptDecoderCursor::advance()
{
    if (atEnd())
        return;
    const char *p = m_data + m_offset;
    while (*p && *p != '\n')
        ++p;
    if (*p == '\n') {
        ++p;
        m_time = -1;
    }
    m_offset = p - m_data;
    if (*p == 0)
        m_time = m_time;   // the block ended: the row time stays
}

// ---- signal cursor --------------------------------------------------------------------

void LaCustRptSignalCursor::init(const WFM_LIST *store, const CHINFO *rows, int count, const QList<int> &signalRows,
                                 qint64 periodPs)
{
    m_store = store;
    m_rows = rows;
    m_count = count;
    m_signalRows = signalRows;
    m_names.clear();
    m_cached.clear();
    m_index = 0;
    m_period = periodPs;
    const int w = store ? store->u16SampleBytes : 0;
    m_mask = LaBusValue(w, -1);
    m_current = LaBusValue(w, -1);
    m_previous = LaBusValue(w, -1);
    // The mask gathers the channels of all chosen labels. load() clears every other bit, so
    // advance() does not stop for channels the report does not show.
    for (int r : signalRows) {
        if (r >= 0 && r < count) {
            const CHINFO &l = rows[r];
            m_names << l.name();
            for (int i = 0; l.piChList && i < l.iChCount; ++i) {
                const int c = l.piChList[i];
                if (c >= 0 && c < 8 * w)
                    m_mask.setBit(c, true);
            }
        }
        m_cached << QString();
    }
    // Sample 0 is itself the first stop and also the value the first advance() compares with.
    if (store && store->count() > 0) {
        load(0, &m_current);
        m_previous = m_current;
    }
}

void LaCustRptSignalCursor::load(qint64 index, LaBusValue *into) const
{
    m_store->readSample(index, into->data());
    *into &= m_mask;
}

qint64 LaCustRptSignalCursor::currentTime() const
{
    if (!m_store || atEnd())
        return 0;
    // Divided down to the unit of the decoders' row times: a time of 5000 with a period of 1000
    // gives 5 and can then share a row with a decoder's row 5. A period of 0 leaves the time as it
    // is.
    const qint64 t = qint64(m_store->timeAt(m_index));
    return m_period ? t / m_period : t;
}

bool LaCustRptSignalCursor::advance()
{
    if (!m_store)
        return false;
    const qint64 n = m_store->count();
    const int w = m_current.byteLength();
    // Passes over samples that equal the last stop under the mask: values 1, 1, 1, 3 lead from
    // index 0 straight to index 3. When no change is left, m_index ends at the sample count, which
    // makes atEnd() true.
    for (++m_index; m_index < n; ++m_index) {
        load(m_index, &m_current);
        if (std::memcmp(m_current.data(), m_previous.data(), size_t(w)) != 0) {
            std::memcpy(m_previous.data(), m_current.data(), size_t(w));
            return true;
        }
    }
    return false;
}

bool LaCustRptSignalCursor::atEnd() const { return !m_store || m_index >= m_store->count(); }

QString LaCustRptSignalCursor::valueText(int k)
{
    if (k < 0 || k >= m_signalRows.size())
        return QString();
    const int r = m_signalRows[k];
    if (r < 0 || r >= m_count)
        return QString();
    const CHINFO &l = m_rows[r];
    if (!l.piChList || l.iLabelType >= kLaRowProtocol)
        return QString();
    const int c = l.iChCount;
    // Entry i of the channel list becomes bit i of the value, wherever that channel sits in the
    // sample: for channels 5 and 2 with only 5 high, the value is 1. Channels outside the sample
    // read as 0. Twelve channels take (12 + 7) / 8 = 2 bytes.
    LaBusValue v((c + 7) / 8, c);
    const int w = m_current.byteLength();
    for (int i = 0; i < c; ++i) {
        const int ch = l.piChList[i];
        if (ch >= 0 && ch < 8 * w && m_current.bit(ch))
            v.setBit(i, true);
    }
    const QString t = v.toString(l.iValueType);
    m_cached[k] = t;
    return t;
}

// ---- the build ------------------------------------------------------------------------

LaCustRptResult buildCustomReport(const QList<LaCustRptColumn> &columns, const LaCustRptSource &src,
                                  const std::atomic<bool> *stop, std::atomic<int> *progress, QMutex *mergeLock)
{
    auto stopped = [&] { return stop && stop->load(); };
    auto setProgress = [&](int v) {
        if (progress)
            progress->store(v);
    };
    LaCustRptResult res;
    setProgress(0);
    // Classify the columns.
    auto labelName = [&](int i) {
        return QString::fromUtf8(src.labels[i].szLabelName, int(strnlen(src.labels[i].szLabelName, 32)));
    };
    auto plugName = [&](int i) {
        return QString::fromLatin1(src.labels[i].szDecodeName, int(strnlen(src.labels[i].szDecodeName, 16)));
    };
    const qint64 n = src.store ? src.store->count() : 0;
    const qint64 initialTime = n > 0 ? qint64(src.store->timeAt(n - 1)) : 0;
    // Per column: -1 when nothing matches, -2 for a signal, otherwise the index of its decoder in
    // decoderRows, cursors and widthTables.
    std::vector<int> cls(size_t(columns.size()), -1);
    QList<int> signalRows, decoderRows;
    for (int c = 0; c < columns.size(); ++c) {
        const LaCustRptColumn &col = columns[c];
        const QString name = QString::fromUtf8(col.labelName, int(strnlen(col.labelName, 32)));
        int f = -1;
        for (int i = 0; i < src.labelCount && f < 0; ++i)
            if (labelName(i) == name)
                f = i;
        if (f < 0)
            continue;
        if (col.isSignal()) {
            signalRows << f;
            cls[size_t(c)] = -2;
            continue;
        }
        const QString dec = QString::fromLatin1(col.decoderName, int(strnlen(col.decoderName, 16)));
        // A column may give the decoder's own name or its display name. When the label's row holds
        // another decoder, the column stays at -1 and its cells are blank.
        if (plugName(f) != dec && (!src.displayName || src.displayName(plugName(f)) != dec))
            continue;
        // Columns of the same row share a slot, so that row is decoded once and all its fields
        // move with one cursor.
        int slot = decoderRows.indexOf(f);
        if (slot < 0) {
            slot = decoderRows.size();
            decoderRows << f;
        }
        cls[size_t(c)] = slot;
    }
    setProgress(500);
    // Decode every needed row.
    const int d = decoderRows.size();
    std::vector<LaCustRptDecoderCursor> cursors(static_cast<size_t>(d));
    std::vector<QList<int>> widthTables(static_cast<size_t>(d));
    std::vector<bool> hasWidths(size_t(d), false);
    qint64 period = 1, firstPeriod = 1;
    int done = 500;
    for (int s = 0; s < d && !stopped(); ++s) {
        if (!src.decode)
            break;
        const LaCustRptSource::Decoded dd = src.decode(decoderRows[s]);
        // The slot's cursor is then never attached, but the slot keeps its number, so the indexes
        // in cls stay valid.
        if (!dd.prepared)
            continue;
        if (stopped())
            break;
        cursors[size_t(s)].attach(dd.data);
        widthTables[size_t(s)] = dd.widths;
        hasWidths[size_t(s)] = !dd.widths.isEmpty();
        period = dd.periodPs > 0 ? dd.periodPs : 1;
        if (s == 0)
            firstPeriod = period;
        // Integer division can fall short: seven decoders add 642 each and end at 4994, and the
        // fixed 5000 after the loop closes the gap.
        done += 4500 / d;
        setProgress(done);
    }
    // No file-mode decode may change the decoders' data while it is merged.
    QMutexLocker mergeGuard(mergeLock);
    LaCustRptSignalCursor sig;
    const bool haveSignals = !signalRows.isEmpty();
    if (haveSignals)
        sig.init(src.store, src.labels, src.labelCount, signalRows, period);
    setProgress(5000);
    // The position of each column's field within its cursor. A name the header lacks gives -1,
    // which leaves a decoder column blank in the merge.
    std::vector<int> field(size_t(columns.size()), -1);
    for (int c = 0; c < columns.size(); ++c) {
        const LaCustRptColumn &col = columns[c];
        if (cls[size_t(c)] == -2)
            field[size_t(c)] = sig.fieldIndexOf(QString::fromUtf8(col.labelName, int(strnlen(col.labelName, 32))));
        else if (cls[size_t(c)] >= 0)
            field[size_t(c)] = cursors[size_t(cls[size_t(c)])].headerNames().indexOf(
                QString::fromLatin1(col.fieldName, int(strnlen(col.fieldName, 32))));
    }
    setProgress(5500);
    QList<QColor> palette = customReportPalette();
    // New colours are only appended, so the fixed entries keep their positions and F7 keeps its
    // meaning.
    auto addColour = [&](const QColor &c) {
        if (c.isValid() && !palette.contains(c))
            palette << c;
    };
    for (auto &cur : cursors)
        for (int i = 0; i < 32; ++i)
            addColour(cur.colourTable()[i]);
    addColour(QColor(0, 0, 0));
    addColour(QColor(255, 255, 255));
    setProgress(6000);

    QByteArray &out = res.block;
    out += "||";
    // Blue comes first, the order cellColours() reads: QColor(255, 153, 48) is written as 3099FF.
    for (const QColor &c : palette)
        out += QString::asprintf("%06X", unsigned(c.blue() * 65536 + c.green() * 256 + c.red())).toLatin1();
    // Readers take colours in pairs of twelve digits. With 19 colours the last one would be half a
    // pair running into the closing ||, and it would be lost.
    if (palette.size() % 2)
        out += "FFFFFF";
    out += "||Clock";
    for (const LaCustRptColumn &col : columns) {
        out += ',';
        out += QByteArray(col.labelName, int(strnlen(col.labelName, 32)));
        if (!col.isSignal()) {
            out += "^:";
            out += QByteArray(col.fieldName, int(strnlen(col.fieldName, 32)));
        }
    }
    out += "\r\n";
    setProgress(6500);

    // Merge by time.
    while (d > 0 && !stopped()) {
        // One round makes one row. With decoders at 10 and 25 and the signals at 10, t is 10: the
        // row takes the first decoder and the new signal values, the second decoder's cells stay
        // blank, and its cursor waits for a later round.
        bool any = false;
        qint64 t = initialTime;
        bool haveT = false;
        for (auto &cur : cursors) {
            if (!cur.hasData() || cur.atEnd())
                continue;
            const qint64 rt = cur.rowTime();
            // The first live cursor replaces initialTime even when its own time is later; after
            // that only smaller times count.
            if (!haveT || rt < t)
                t = rt;
            haveT = true;
            any = true;
        }
        const bool sigLive = haveSignals && !sig.atEnd();
        if (sigLive)
            t = qMin(t, sig.currentTime());
        if (!any && !sigLive)
            break;
        // Noted before any cursor moves, because the cells below and the advances at the end of
        // the round must go by the same set.
        std::vector<bool> slotHit(size_t(d), false);
        for (int s = 0; s < d; ++s) {
            auto &cur = cursors[size_t(s)];
            slotHit[size_t(s)] = cur.hasData() && !cur.atEnd() && cur.rowTime() == t;
        }
        const bool sigHit = sigLive && sig.currentTime() == t;
        QByteArray digits, cells;
        bool worth = false;
        for (int c = 0; c < columns.size(); ++c) {
            const int k = field[size_t(c)];
            const int cl = cls[size_t(c)];
            QString text;
            // Black on white, for blank cells, signals and cells whose colours cannot be written.
            QByteArray dg = "F7";
            bool blank = true;
            if (cl == -2) {
                // A signal holds its value between changes, so rows that come from a decoder alone
                // repeat its last text, while decoder cells without a hit are left blank.
                text = sigHit ? sig.valueText(k) : sig.lastText(k);
                blank = false;
            } else if (cl >= 0 && slotHit[size_t(cl)] && k != -1) {
                auto &cur = cursors[size_t(cl)];
                QColor fg, bg;
                if (cur.currentCellColours(k, &fg, &bg)) {
                    const int a = palette.indexOf(fg), b = palette.indexOf(bg);
                    // One base-32 digit reaches entry 31 at most; a colour further back in the
                    // palette falls back to F7.
                    if (a >= 0 && b >= 0 && a < 32 && b < 32) {
                        dg.clear();
                        dg += digit32(a);
                        dg += digit32(b);
                    }
                }
                text = cur.cellText(k);
                blank = text == QLatin1String("\r\n");
            }
            digits += dg;
            if (blank) {
                cells += ", ";
                continue;
            }
            // A row is written only if some cell holds more than nothing or a single space. Its
            // cursors advance either way.
            if (text.size() > 1 || (text.size() == 1 && text != QLatin1String(" ")))
                worth = true;
            cells += ',';
            cells += text.toLatin1();
        }
        if (worth) {
            // The first F7 colours the time field; one pair per column follows, so the pairs line
            // up with the fields.
            out += "|@F7";
            out += digits;
            out += "|@";
            out += QByteArray::number(t);
            out += cells;
            out += "\r\n";
        }
        bool moved = false;
        for (int s = 0; s < d; ++s)
            if (slotHit[size_t(s)]) {
                cursors[size_t(s)].advance();
                moved = true;
            }
        // The signals also move on when no decoder did, so that a round cannot end with every
        // cursor where it was and repeat forever.
        if (haveSignals && (sigHit || !moved) && !sig.atEnd())
            sig.advance();
    }
    setProgress(9500);
    // Read once, so that the period and the clearing of the block below agree even if the flag
    // changes in between.
    res.stopped = stopped();
    out += '\0';
    res.periodPs = (d > 0 && !res.stopped) ? firstPeriod : 1;
    for (int c = 0; c < columns.size(); ++c) {
        const int cl = cls[size_t(c)];
        if (cl == -2) {
            res.widths << 100;
        } else if (cl >= 0) {
            const QList<int> &wt = widthTables[size_t(cl)];
            // The width table has no entry for the time field, so field 1 takes wt[0]. Fields
            // beyond the table get 100.
            const int k = field[size_t(c)] - 1;
            res.widths << ((hasWidths[size_t(cl)] && k >= 0 && k < wt.size()) ? wt[k] : 100);
        }
    }
    // Comes after the last read through the cursors, which point into the decoders' data, and is
    // reached on a stop too. The merge lock is still held here, as its guard lives until the
    // return.
    if (src.release)
        src.release();
    if (res.stopped)
        res.block.clear();
    setProgress(10000);
    return res;
}
