#include "pa/window/PATableText.h"

#include "core/base/CsvText.h"
#include "core/base/cPASaveCSVDat.h"

#include <QAbstractItemModel>
#include <QDir>
#include <QFileInfo>
#include <QStorageInfo>
#include <QStringList>
#include <QTextStream>
#include <QXmlStreamReader>

namespace {

constexpr int kCsvBytes = 204799;

// The character data of a marked-up text; empty when it is no markup.
QString characterData(const QString &text)
{
    if (!text.contains(QLatin1Char('<')))
        return QString();
    QXmlStreamReader xml(QStringLiteral("<r>") + text + QStringLiteral("</r>"));
    QString data;
    while (!xml.atEnd()) {
        if (xml.readNext() == QXmlStreamReader::Characters)
            data += xml.text();
    }
    return xml.hasError() ? QString() : data;
}

// A text file keeps one line per row: a cell of several lines (a DALI
// answer's "level = 2" and "(0x02h)") is written with its lines side by
// side, as the table shows it.
QString oneLine(QString text)
{
    if (!text.contains(QLatin1Char('\n')) && !text.contains(QLatin1Char('\r')) && !text.contains(QChar::LineSeparator))
        return text;
    text.replace(QChar::LineSeparator, QLatin1Char('\n'));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text.split(QLatin1Char('\n'), Qt::SkipEmptyParts).join(QStringLiteral("  "));
}

} // namespace

bool PAEscapeCsvQuotes(QByteArray &utf8)
{
    utf8.replace("\"", "\"\"");
    return utf8.contains(',');
}

QString PASplitFileName(const QString &fileName, int part)
{
    return SplitFileName(fileName, part);
}

QString PATableCellText(const QString &raw, const PATableTextJob &job, bool timeColumn, int position)
{
    QString text = raw;
    if (job.limit >= 0 && text.size() > job.limit)
        text.truncate(job.limit);
    const QString data = characterData(text);
    if (!data.isEmpty() && data.size() != text.size())
        return QLatin1Char('\n') + data + QLatin1Char('\n') + QString(position, QLatin1Char(','));
    if (job.splitDuration && timeColumn && !text.isEmpty()) {
        const int blank = text.indexOf(QLatin1Char(' '));
        return blank < 0 ? text : text.left(blank) + QLatin1Char(',') + text.mid(blank + 1);
    }
    if (!job.csv)
        return oneLine(text);
    QByteArray utf8 = text.toUtf8();
    if (utf8.size() > kCsvBytes) {
        int cut = kCsvBytes;
        while (cut > 0 && (quint8(utf8[cut]) & 0xC0) == 0x80)
            --cut;
        utf8.truncate(cut);
    }
    const bool comma = PAEscapeCsvQuotes(utf8);
    // A plain quoted field (a text with a comma) is guarded; ="..." is a text already.
    const QString inner = QString::fromUtf8(utf8);
    const QString quoted = QLatin1Char('"') + (comma ? csvFormulaGuarded(inner) : inner) + QLatin1Char('"');
    return comma ? quoted : QLatin1Char('=') + quoted;
}

qint64 PAFreeBytesFor(const QString &fileName)
{
    const QStorageInfo info(QFileInfo(fileName).absoluteDir());
    return info.isValid() && info.isReady() ? info.bytesAvailable() : -1;
}

bool PAWriteTableTextFile(QTextStream &out, const PATableTextJob &job, int first, int count)
{
    constexpr int kBatch = 1000;
    // The volume is asked before the file is begun and before every batch
    // of rows (a batch is 1000 rows).
    const auto spaceLeft = [&job] { return !job.freeBytes || job.freeBytes() >= PAExportMinFreeBytes; };
    const auto onModelThread = [&job](const std::function<void()> &read) {
        if (job.readRows)
            job.readRows(read);
        else
            read();
    };
    const QAbstractItemModel *m = job.model;
    const int columns = job.columns.size();
    bool hasRows = false;
    QStringList header;
    onModelThread([&] {
        hasRows = m && m->rowCount() > 0;
        if (!hasRows)
            return;
        for (int c : job.columns)
            header << m->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
    });
    if (!hasRows)
        return false;
    // A volume that cannot be used gets no file.
    if (job.freeBytes && job.freeBytes() < 0)
        return false;
    // Header: every cell followed by ",".
    for (int k = 0; k < columns; ++k) {
        if (job.columns[k] == 0 && job.splitDuration)
            out << QStringLiteral("Timestamp (h:m:s.ms.us.ns)") << ',' << QStringLiteral("Duration") << ',';
        else
            out << header[k] << ',';
    }
    out << "\r\n";
    if (job.progress)
        job.progress->storeRelease(0);
    // One batch of cell texts; a row's cells end at its first invalid index
    // (cellCount per row).
    QVector<QString> cells;
    QVector<int> cellCount;
    const auto stopped = [&job] { return job.forceStop && job.forceStop->load(); };
    int done = 0;
    while (done < count && !stopped()) {
        if (!spaceLeft())
            return false;
        const int n = qMin(kBatch, count - done);
        cells.resize(n * columns);
        cellCount.fill(0, n);
        onModelThread([&] {
            for (int i = 0; i < n; ++i) {
                const int row = first + done + i;
                int k = 0;
                for (; k < columns; ++k) {
                    const int c = job.columns[k];
                    const QModelIndex index = m->index(row, c);
                    if (!index.isValid())
                        break;
                    const QVariant value = job.advanced && c == job.dataColumn ? m->data(index, Qt::UserRole + 2)
                                                                                : m->data(index, Qt::DisplayRole);
                    cells[i * columns + k] = value.toString();
                }
                cellCount[i] = k;
            }
        });
        for (int i = 0; i < n; ++i) {
            if (stopped()) {
                // The file ends at a whole row.
                count = done + i;
                break;
            }
            for (int k = 0; k < cellCount[i]; ++k) {
                if (k > 0)
                    out << ',';
                out << PATableCellText(cells[i * columns + k], job, job.columns[k] == 0, k);
            }
            out << "\r\n";
        }
        done = qMin(count, done + n);
        if (job.progress)
            job.progress->storeRelease(int(qint64(10000) * done / qMax(1, count)));
        if (job.rowsWritten)
            job.rowsWritten(done);
    }
    if (job.rowsDone)
        *job.rowsDone = done;
    if (job.progress)
        job.progress->storeRelease(10000);
    out.flush();
    return out.status() == QTextStream::Ok;
}

namespace {
// Writes item i and its descendants (pre-order, each item followed by its
// direct children); answers how many items of the list they took.
int writeNavigatorItem(QTextStream &out, const QString &prefix, int i, const PTC_STAT_LIST &list, int depth)
{
    const PTC_STAT &s = list[i];
    out << prefix << QString::fromUtf8(s.name);
    if (s.v2 != -1)
        out << ',' << s.v2;
    if (s.v3 != -1)
        out << ',' << s.v3;
    out << "\r\n";
    int used = 1;
    if (s.childCount > 0 && depth < 64) {
        for (int c = 0; c < s.childCount && i + used < list.size(); ++c)
            used += writeNavigatorItem(out, prefix + QStringLiteral(" ,"), i + used, list, depth + 1);
    } else if (s.subList && depth < 64) {
        PAWriteNavigatorText(out, prefix + QStringLiteral(" ,"), 0, s.subList->size(), *s.subList);
    }
    return used;
}
} // namespace

void PAWriteNavigatorText(QTextStream &out, const QString &prefix, int index, int count, const PTC_STAT_LIST &list)
{
    for (int i = index, written = 0; i < list.size() && written < count; ++written)
        i += writeNavigatorItem(out, prefix, i, list, 0);
}
