#include "pa/window/PATableText.h"

#include "core/base/cPASaveCSVDat.h"

#include <QAbstractItemModel>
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
        return text;
    QByteArray utf8 = text.toUtf8();
    if (utf8.size() > kCsvBytes) {
        int cut = kCsvBytes;
        while (cut > 0 && (quint8(utf8[cut]) & 0xC0) == 0x80)
            --cut;
        utf8.truncate(cut);
    }
    const bool comma = PAEscapeCsvQuotes(utf8);
    const QString quoted = QLatin1Char('"') + QString::fromUtf8(utf8) + QLatin1Char('"');
    return comma ? quoted : QLatin1Char('=') + quoted;
}

bool PAWriteTableTextFile(QTextStream &out, const PATableTextJob &job, int first, int count)
{
    const QAbstractItemModel *m = job.model;
    if (!m || m->rowCount() == 0)
        return false;
    // Header: every cell followed by ",".
    for (int c : job.columns) {
        if (c == 0 && job.splitDuration)
            out << QStringLiteral("Timestamp (h:m:s.ms.us.ns)") << ',' << QStringLiteral("Duration") << ',';
        else
            out << m->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString() << ',';
    }
    out << "\r\n";
    if (job.progress)
        job.progress->storeRelease(0);
    for (int i = 0; i < count; ++i) {
        if (job.forceStop && job.forceStop->load())
            break;
        const int row = first + i;
        if (job.progress && i % 1000 == 0)
            job.progress->storeRelease(int(qint64(10000) * i / qMax(1, count)));
        for (int k = 0; k < job.columns.size(); ++k) {
            const int c = job.columns[k];
            const QModelIndex index = m->index(row, c);
            if (!index.isValid())
                break;
            const QVariant value = job.advanced && c == job.dataColumn ? m->data(index, Qt::UserRole + 2)
                                                                        : m->data(index, Qt::DisplayRole);
            if (k > 0)
                out << ',';
            out << PATableCellText(value.toString(), job, c == 0, k);
        }
        out << "\r\n";
    }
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
