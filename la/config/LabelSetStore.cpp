/*
 * Keeps label sets and decoder settings in two files of one layout, and turns CSV rows into label
 * records. Nothing is held between calls but the two paths: a reading call loads and checks the
 * whole file, and a change rebuilds the image and replaces the file. loadImage accepts only data
 * areas that follow each other without gaps, the form buildImage produces. On the CSV side
 * laReadCsvLabels splits the text and has the rows judged by checkCsv; LaCsvImport::records then
 * hands them to importCsv, which relies on that check.
 */
#include "la/config/LabelSetStore.h"

#include <QCoreApplication>
#include <QFile>
#include <QRegularExpression>
#include <QSaveFile>
#include <QtEndian>

#include <cstring>

namespace {

// Byte 0 is the valid flag and bytes 1 to 4 are the entry count. From here on stand the directory
// entries of 40 bytes: offset (4), name (32), count (4).
constexpr int kDirStart = 5;
constexpr int kEntrySize = 40;
// The directory ends here: (445 - 5) / 40 gives 11 places, one of them for the free entry, so a
// set limit above 10 would run into the data.
constexpr qint64 kRowDataStart = 445;
// (110005 - 5) / 40 gives 2750 places: 2749 blocks, the limit used below, and the free entry.
constexpr qint64 kDecodeDataStart = 110005;
constexpr int kRowRecordSize = 160;
constexpr int kMaxChannelsPerRow = 8192;

QString tr(const char *text)
{
    return QCoreApplication::translate("LabelSetStore", text);
}

struct Entry {
    qint32 offset = 0;
    QByteArray name;
    qint32 count = 0;   // rows (row file) or row index (decoder file)
    // Not stored in the directory; loadImage works it out from the data.
    qint64 size = 0;    // data bytes
};

qint32 readI32(const QByteArray &b, qint64 at)
{
    // The range is not checked: the caller must know that four bytes exist at this position. The
    // address may be odd, which the Qt function allows for a byte pointer.
    return qFromLittleEndian<qint32>(reinterpret_cast<const uchar *>(b.constData() + at));
}

void writeI32(QByteArray &b, qint64 at, qint32 v)
{
    qToLittleEndian<qint32>(v, reinterpret_cast<uchar *>(b.data() + at));
}

QByteArray emptyImage(qint64 dataStart)
{
    // 45 bytes are the 5-byte head and one directory place, the free entry. It already names the
    // start of the data area although the file ends before it; buildImage fills the space between
    // with zeros on the first save.
    QByteArray b(45, '\0');
    b[0] = 1;
    writeI32(b, 1, 0);
    writeI32(b, kDirStart, qint32(dataStart));
    return b;
}

QByteArray nameField(const QString &name)
{
    QByteArray u = name.toUtf8();
    if (u.size() > 31) {
        // Steps back over UTF-8 continuation bytes so that no character is split. Example: 30
        // ASCII letters and a two-byte character make 32 bytes; byte 31 is a continuation, so the
        // cut moves to 30 and the whole character goes.
        int cut = 31;
        while (cut > 0 && (quint8(u[cut]) & 0xC0) == 0x80)
            --cut;
        u.truncate(cut);
    }
    return u;
}

// Whether a stored name is the one a caller gives. A name written here is at
// most 31 bytes of UTF-8; a file written elsewhere may hold all 32 bytes or
// bytes that are no UTF-8: such a set is known by the name it is listed with.
bool sameName(const QByteArray &stored, const QString &name)
{
    // Two long names that agree in the bytes nameField keeps count as the same set.
    return stored == nameField(name) || QString::fromUtf8(stored) == name;
}

// A parsed label-set file.
struct Image {
    QByteArray bytes;
    QVector<Entry> entries;
    qint64 freeOffset = 0;
};

bool writeImage(const QString &path, const QByteArray &bytes, QString *error)
{
    // QSaveFile writes to a temporary file and replaces the target only in commit, so a failed
    // write leaves the old sets in place.
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit()) {
        if (error)
            *error = tr("The label set file %1 could not be written.").arg(path);
        return false;
    }
    return true;
}

// Reads and checks a file; a missing, empty or invalid-flagged file is made
// empty (the file is written so).
bool loadImage(const QString &path, bool rowFile, Image *img, QString *error)
{
    const qint64 dataStart = rowFile ? kRowDataStart : kDecodeDataStart;
    const int maxEntries = rowFile ? kLabelSetMaxSets : 2749;
    QFile f(path);
    QByteArray bytes;
    if (f.open(QIODevice::ReadOnly))
        bytes = f.readAll();
    f.close();
    if (bytes.isEmpty() || bytes.at(0) == char(0)) {
        bytes = emptyImage(dataStart);
        if (!writeImage(path, bytes, error))
            return false;
    }
    auto damaged = [&](const QString &why) {
        if (error)
            *error = tr("The label set file %1 is damaged: %2").arg(path, why);
        return false;
    };
    if (bytes.size() < 45)
        return damaged(tr("it is too short"));
    const qint32 count = readI32(bytes, 1);
    if (count < 0 || count > maxEntries)
        return damaged(tr("it claims %1 entries").arg(count));
    // One place more than the count, because the free entry follows the last one.
    if (kDirStart + qint64(kEntrySize) * (count + 1) > bytes.size())
        return damaged(tr("its directory is cut short"));
    img->entries.clear();
    // Where the next data area has to begin. With no entries it stays at the start of the data,
    // which is what emptyImage writes into the free entry.
    qint64 expected = dataStart;
    for (qint32 i = 0; i < count; ++i) {
        const qint64 at = kDirStart + qint64(kEntrySize) * i;
        Entry e;
        e.offset = readI32(bytes, at);
        const char *name = bytes.constData() + at + 4;
        // A name that fills all 32 bytes has no NUL, so the search for its end is limited.
        e.name = QByteArray(name, int(qstrnlen(name, 32)));
        e.count = readI32(bytes, at + 36);
        // This also proves the offset: it can be neither negative nor inside the directory, which
        // the reads below rely on.
        if (e.offset != expected)
            return damaged(tr("entry %1 does not follow the one before").arg(i + 1));
        if (rowFile) {
            if (e.count < 0 || e.count > kLaMaxRows)
                return damaged(tr("set %1 claims %2 rows").arg(i + 1).arg(e.count));
            // A set's size is found only by walking its rows, each 160 bytes plus 4 per channel:
            // two rows with 8 and 0 channels take 192 + 160 = 352 bytes.
            qint64 p = e.offset;
            for (qint32 r = 0; r < e.count; ++r) {
                if (p + kRowRecordSize > bytes.size())
                    return damaged(tr("set %1 is cut short").arg(i + 1));
                const qint32 n = readI32(bytes, p + 36);
                // recallLabels loops over the channels without a test of its own, so the limit has
                // to be enforced here.
                if (n < 0 || n > kMaxChannelsPerRow || p + kRowRecordSize + 4 * qint64(n) > bytes.size())
                    return damaged(tr("a row of set %1 claims %2 channels").arg(i + 1).arg(n));
                p += kRowRecordSize + 4 * qint64(n);
            }
            e.size = p - e.offset;
        } else {
            // Here the field is a row index, not a number of rows, so the limit itself is
            // excluded.
            if (e.count < 0 || e.count >= kLaMaxRows)
                return damaged(tr("block %1 belongs to row %2").arg(i + 1).arg(e.count));
            if (e.offset + qint64(kLabelSetDecodeBlockSize) > bytes.size())
                return damaged(tr("block %1 is cut short").arg(i + 1));
            e.size = kLabelSetDecodeBlockSize;
        }
        expected = e.offset + e.size;
        img->entries << e;
    }
    img->freeOffset = readI32(bytes, kDirStart + qint64(kEntrySize) * count);
    // Bytes beyond the free offset are tolerated; they vanish when the file is next rebuilt.
    if (img->freeOffset != expected)
        return damaged(tr("its free entry points elsewhere"));
    img->bytes = bytes;
    return true;
}

// A file image holding the given entries with their data (taken from `from`).
QByteArray buildImage(const Image &from, const QVector<Entry> &entries, qint64 dataStart,
                      const QByteArray &appendName = QByteArray(), const QByteArray &appendData = QByteArray(),
                      qint32 appendCount = 0, bool append = false)
{
    // Offsets are given out anew in the order of the entries, so leaving one out closes its gap.
    // The entries must fit the directory; the two save methods test that before they append.
    QByteArray b(int(dataStart), '\0');
    b[0] = 1;
    qint64 at = dataStart;
    int i = 0;
    auto put = [&](const QByteArray &name, const QByteArray &data, qint32 count) {
        const qint64 e = kDirStart + qint64(kEntrySize) * i;
        writeI32(b, e, qint32(at));
        std::memcpy(b.data() + e + 4, name.constData(), size_t(qMin(name.size(), 32)));   // a stored name as it was
        writeI32(b, e + 36, count);
        b.append(data);
        at += data.size();
        ++i;
    };
    for (const Entry &e : entries)
        put(e.name, from.bytes.mid(e.offset, int(e.size)), e.count);
    // A flag of its own is needed because a set of no rows has empty data and is still an entry.
    if (append)
        put(appendName, appendData, appendCount);
    // After the last put, i is the number of entries and at the end of the data, which is what the
    // head and the free entry need.
    writeI32(b, 1, i);
    writeI32(b, kDirStart + qint64(kEntrySize) * i, qint32(at));
    return b;
}

} // namespace

LaLabelRecord::LaLabelRecord()
{
    std::memset(static_cast<void *>(&info), 0, sizeof info);
}

CHINFO LaLabelRecord::toChInfo() const
{
    CHINFO c;
    std::memcpy(static_cast<void *>(&c), &info, sizeof c);
    // The byte copy took over info's channel pointer. It is cleared before setChannels, so that
    // the copy does not work on a list belonging to info.
    c.piChList = nullptr;
    c.iChCount = 0;
    c.setChannels(channels.constData(), channels.size());
    return c;
}

LabelSetStore::LabelSetStore(const QString &folder)
{
    // The folder must end with a separator, as the file name is joined directly to it.
    m_paths[0] = folder + QStringLiteral("FileChInfo.bin");
    m_paths[1] = folder + QStringLiteral("FileDecodeInfo.bin");
}

QStringList LabelSetStore::listNames(QString *error)
{
    Image img;
    QStringList names;
    // An empty list can mean no sets or a failed load; the error text tells them apart.
    if (!loadImage(m_paths[0], true, &img, error))
        return names;
    for (const Entry &e : img.entries)
        names << QString::fromUtf8(e.name);
    return names;
}

// Adds the set at the end without looking for the same name. recallLabels takes the earliest
// match, so a set is replaced by removing it before saving. An empty name fails without setting
// the error.
bool LabelSetStore::saveLabels(const CHINFO *rows, int n, const QString &name, QString *error)
{
    if (name.isEmpty())
        return false;
    Image img;
    if (!loadImage(m_paths[0], true, &img, error))
        return false;
    if (img.entries.size() >= kLabelSetMaxSets) {
        if (error)
            *error = tr("The label set file holds %1 sets already.").arg(kLabelSetMaxSets);
        return false;
    }
    n = qBound(0, n, kLaMaxRows);
    QByteArray data;
    for (int i = 0; i < n; ++i) {
        CHINFO image;
        std::memcpy(static_cast<void *>(&image), &rows[i], sizeof image);
        // A row without a list is stored with no channels even if its count says otherwise; the
        // file would else claim numbers that do not follow.
        const int count = rows[i].piChList ? qMax(0, rows[i].iChCount) : 0;
        image.iChCount = count;
        image.piChList = nullptr;   // never a memory address in the file
        data.append(reinterpret_cast<const char *>(&image), kRowRecordSize);
        for (int k = 0; k < count; ++k) {
            char v[4];
            qToLittleEndian<qint32>(rows[i].piChList[k], reinterpret_cast<uchar *>(v));
            data.append(v, 4);
        }
    }
    return writeImage(m_paths[0], buildImage(img, img.entries, kRowDataStart, nameField(name), data, n, true), error);
}

bool LabelSetStore::saveDecodeSettings(const QByteArray &block, int row, const QString &name, QString *error)
{
    if (name.isEmpty())
        return false;
    Image img;
    if (!loadImage(m_paths[1], false, &img, error))
        return false;
    if (img.entries.size() >= 2749 || row < 0 || row >= kLaMaxRows) {
        if (error)
            *error = tr("The decoder settings cannot be stored.");
        return false;
    }
    // A block takes the same fixed size each time, which loadImage counts on: a longer one is cut,
    // a shorter one filled with zeros.
    QByteArray data = block.left(kLabelSetDecodeBlockSize);
    data.append(QByteArray(kLabelSetDecodeBlockSize - data.size(), '\0'));
    return writeImage(m_paths[1], buildImage(img, img.entries, kDecodeDataStart, nameField(name), data, row, true),
                      error);
}

bool LabelSetStore::recallLabels(const QString &name, QVector<LaLabelRecord> *rows, QString *error)
{
    // Emptied before the load, so the caller holds no old rows after a failure.
    rows->clear();
    Image img;
    if (!loadImage(m_paths[0], true, &img, error))
        return false;
    for (const Entry &e : img.entries) {
        if (!sameName(e.name, name))
            continue;
        qint64 p = e.offset;
        for (qint32 r = 0; r < e.count; ++r) {
            LaLabelRecord rec;
            std::memcpy(static_cast<void *>(&rec.info), img.bytes.constData() + p, kRowRecordSize);
            rec.info.piChList = nullptr;
            const qint32 n = rec.info.iChCount;
            for (qint32 k = 0; k < n; ++k)
                rec.channels << readI32(img.bytes, p + kRowRecordSize + 4 * k);
            // A file written elsewhere may fill all 32 bytes; the text needs its NUL in memory.
            rec.info.szLabelName[31] = 0;
            p += kRowRecordSize + 4 * qint64(n);
            *rows << rec;
        }
        return true;
    }
    if (error)
        *error = tr("No label set is named \"%1\".").arg(name);
    return false;
}

// Needs both the name and the row to match. When nothing is stored for the row, the result is
// false with the error and the block untouched, so false alone does not mean a damaged file.
bool LabelSetStore::recallDecodeSettings(int row, const QString &name, QByteArray *block, QString *error)
{
    Image img;
    if (!loadImage(m_paths[1], false, &img, error))
        return false;
    for (const Entry &e : img.entries) {
        if (sameName(e.name, name) && e.count == row) {
            *block = img.bytes.mid(e.offset, kLabelSetDecodeBlockSize);
            return true;
        }
    }
    return false;
}

namespace {

// Rewrites a label-set file without the entries of that name.
bool removeEntries(const QString &path, bool rowFile, const QString &name, QString *error)
{
    Image img;
    if (!loadImage(path, rowFile, &img, error))
        return false;
    // A name that matches nothing is no failure: the file is written again with all its entries.
    QVector<Entry> keep;
    for (const Entry &e : img.entries)
        if (!sameName(e.name, name))
            keep << e;
    return writeImage(path, buildImage(img, keep, rowFile ? kRowDataStart : kDecodeDataStart), error);
}

} // namespace

bool LabelSetStore::removeSet(const QString &name, QString *error)
{
    // Labels go first. If that fails the decoder file is not touched; if the second step fails,
    // the label set is already gone.
    return removeEntries(m_paths[0], true, name, error) && removeDecodeSets(name, error);
}

bool LabelSetStore::removeDecodeSets(const QString &name, QString *error)
{
    return removeEntries(m_paths[1], false, name, error);
}

bool LabelSetStore::clearAll(QString *error)
{
    return writeImage(m_paths[0], emptyImage(kRowDataStart), error)
           && writeImage(m_paths[1], emptyImage(kDecodeDataStart), error);
}

// ---- CSV -----------------------------------------------------------------

bool LabelSetStore::checkCsv(const QString &row, QString *html)
{
    // A blank line passes here and is skipped later in LaCsvImport::records.
    if (row == QLatin1String("\n"))
        return true;
    const QStringList parts = row.split(QLatin1Char(','));
    if (parts.size() < 2) {
        if (html)
            *html = QStringLiteral("<font size = 12>%1</font><br><br>%2")
                        .arg(QStringLiteral("<font color = Red>%1</font>").arg(row),
                             tr("CSV format error, unable to find valid label name and channel settings!"));
        return false;
    }
    const int gStart = row.indexOf(QLatin1Char(',')) + 1;
    const QString G = row.mid(gStart);
    QString F = parts[1];
    if (F.contains(QLatin1Char('"'))) {
        const int q1 = row.indexOf(QLatin1Char('"'));
        const int q2 = row.indexOf(QLatin1Char('"'), q1 + 1);
        F = q2 > q1 ? row.mid(q1 + 1, q2 - q1 - 1) : row.mid(q1 + 1);
    }
    auto isNum = [](QChar c) { return c.isNumber(); };
    // There is one flag for each character after the first comma. R, once true, is not taken back:
    // from then on anything but a comma is rejected. An empty first channel field sets it from the
    // start.
    QVector<bool> bad(G.size(), false);
    bool R = F.isEmpty();
    const int n = G.size();
    const int dot = G.indexOf(QLatin1Char('.'));
    const int quote = G.indexOf(QLatin1Char('"'));
    enum { Plain, Quoted, Range } form = Plain;
    // The earlier of the two signs decides: 3..5 is a range, "3,5" a quoted list, and text with
    // neither a plain list.
    if (dot >= 0 && (quote < 0 || dot < quote))
        form = Range;
    else if (quote >= 0)
        form = Quoted;
    const QChar comma = QLatin1Char(','), dq = QLatin1Char('"'), pt = QLatin1Char('.');
    for (int k = 0; k < n; ++k) {
        const QChar c = G[k];
        const bool last = k == n - 1;
        switch (form) {
        case Plain:
            if (R && c != comma)
                bad[k] = true;
            if (!isNum(c) && c != comma)
                bad[k] = true;
            // Example 3,x: the comma itself passes but sees no digit after it, so everything from
            // x on is rejected except commas.
            if (c == comma && !last && !isNum(G[k + 1]))
                R = true;
            break;
        case Quoted:
            if (R) {
                if (c != comma)
                    bad[k] = true;
            } else if (c != comma && c != dq && !isNum(c)) {
                bad[k] = true;
            }
            // Set after the closing quote itself has been judged, so in "0,1"5 only the 5 is
            // marked.
            if (G.left(k + 1).count(dq) == 2)
                R = true;
            break;
        case Range: {
            // P is the text up to this character and d the number of dots in it. 0..7 passes
            // throughout; in 0.7 the dot is not followed by a second one, so R rejects both it and
            // the 7.
            const QString P = G.left(k + 1);
            const int d = P.count(pt);
            if (d > 2)
                R = true;
            if (d == 1 && !last && G[k + 1] != pt)
                R = true;
            if (G.startsWith(pt))
                R = true;
            if (R) {
                if (c != comma)
                    bad[k] = true;
            } else if (c != comma && c != QLatin1Char(' ') && c != pt && !isNum(c)) {
                bad[k] = true;
            }
            if (d == 2 && !last && !isNum(G[k + 1]))
                R = true;
            if (F.count(pt) != 2 && k > F.size() + 1 && !last && G[k + 1] != pt)
                R = true;
            if (d == 1 && c == pt && k > 0 && !isNum(G[k - 1])) {
                bad[k] = true;
                R = true;
            }
            // In 0..x both dots are marked as well as the x, because the range has no upper end.
            if (P.count(QLatin1String("..")) == 1 && c == pt && !last && !isNum(G[k + 1])) {
                if (k > 0)
                    bad[k - 1] = true;
                bad[k] = true;
            }
            break;
        }
        }
    }
    // Channel numbers above 127.
    qint64 value = 0;
    int runStart = -1;
    for (int k = 0; k < n; ++k) {
        if (isNum(G[k])) {
            if (runStart < 0) {
                runStart = k;
                value = 0;
            }
            // The cap keeps a long row of digits from overflowing. isNumber also accepts
            // characters without a digit value, for which digitValue gives -1; they count as 0.
            value = qMin<qint64>(value * 10 + qMax(0, G[k].digitValue()), 1000000);
            // The whole run is marked, not just the digit that went over: for 128 the limit is
            // passed at the 8 and the marks reach back to the 1.
            if (value > 127)
                for (int j = runStart; j <= k; ++j)
                    bad[j] = true;
        } else {
            runStart = -1;
        }
    }
    bool ok = true;
    QString out = row.left(gStart);
    for (int k = 0; k < n; ++k) {
        const QChar c = G[k];
        // Line ends may have been marked by the loops above but do not make the row fail.
        if (c == QLatin1Char('\n') || c == QLatin1Char('\r') || !bad[k]) {
            out += c;
            continue;
        }
        ok = false;
        const QString shown = c == QLatin1Char('<') ? QStringLiteral("&lt;")
                              : c == QLatin1Char('>') ? QStringLiteral("&gt;")
                                                      : QString(c);
        out += QStringLiteral("<font color = Red>%1</font>").arg(shown);
    }
    if (!ok && html)
        *html = QStringLiteral("<font size = 12>%1</font>").arg(out);
    return ok;
}

// Expects a row that checkCsv has accepted: it reports no errors, and its range loop has no limit
// of its own beyond the 127 enforced there.
LaLabelRecord LabelSetStore::importCsv(const QString &row, int slot, int defaultHeight)
{
    LaLabelRecord rec;
    const int comma = row.indexOf(QLatin1Char(','));
    rec.info.setName(comma < 0 ? row : row.left(comma));
    rec.info.iLabelType = 1;
    rec.info.iColorIdx = quint32(10 + slot);
    rec.info.iHeight = defaultHeight;
    rec.info.iDecodeIdx = 0;
    rec.info.uFlags = kLaRowFlagUserList;
    const QString text = comma < 0 ? QString() : row.mid(comma + 1);
    // Text that is no number gives channel 0 rather than an error; surrounding blanks and a line
    // end are trimmed.
    auto number = [](const QString &s) {
        bool ok = false;
        const int v = s.trimmed().toInt(&ok);
        return ok ? v : 0;
    };
    if (text.contains(QLatin1String(".."))) {
        // Only the field up to the next comma counts. The ends may stand in either order: 7..4
        // gives channels 4, 5, 6, 7.
        const QString field = text.section(QLatin1Char(','), 0, 0);
        const int at = field.indexOf(QLatin1String(".."));
        const int a = number(field.left(at)), b = number(field.mid(at + 2));
        for (int c = qMin(a, b); c <= qMax(a, b); ++c)
            rec.channels << c;
    } else {
        QString t = text;
        // Without the quotes a quoted list splits like a plain one: "3,4" gives 3 and 4.
        t.remove(QLatin1Char('"'));
        static const QRegularExpression strip(QStringLiteral("[^a-zA-Z\\d\\s]"));
        for (const QString &f : t.split(QLatin1Char(','))) {
            if (f.isEmpty())
                continue;
            QString v = f;
            v.remove(strip);
            rec.channels << number(v);
        }
    }
    // Type 1 is kept for two or more channels; a single channel or none gets type 0.
    if (rec.channels.size() < 2)
        rec.info.iLabelType = 0;
    rec.info.iChCount = rec.channels.size();
    return rec;
}

LaCsvImport laReadCsvLabels(const QByteArray &file)
{
    LaCsvImport r;
    int from = 0;
    while (from < file.size()) {
        int nl = file.indexOf('\n', from);
        const int end = nl < 0 ? file.size() : nl + 1;
        QByteArray line = file.mid(from, end - from);
        from = end;
        // A line ending in CR LF loses both characters, so a blank one becomes empty and is
        // dropped. With LF alone the line keeps its end, and a blank one stays in the list as a
        // line of its own.
        const int cr = line.indexOf('\r');
        if (cr >= 0)
            line.truncate(cr);
        if (!line.isEmpty())
            r.lines << QString::fromUtf8(line);
    }
    // Tested before the rows are judged, so an oversized file gives tooMany and no failed lines.
    if (r.lines.size() > kLaCsvMaxLines) {
        r.tooMany = true;
        return r;
    }
    for (int i = 0; i < r.lines.size(); ++i) {
        QString html;
        if (!LabelSetStore::checkCsv(r.lines[i], &html)) {
            // Numbered from 1 among the kept lines.
            r.failedLines << i + 1;
            r.failedHtml << html;
        }
    }
    return r;
}

QVector<LaLabelRecord> LaCsvImport::records(int defaultHeight) const
{
    QVector<LaLabelRecord> out;
    if (!ok())
        return out;
    for (int i = 0; i < lines.size(); ++i) {
        if (lines[i].isEmpty() || lines[i] == QLatin1String("\n"))
            continue;
        out << LabelSetStore::importCsv(lines[i], i % 6, defaultHeight);
    }
    return out;
}
