#include "ethernet/report/EthReportCsv.h"

#include "core/base/CsvText.h"

#include <QAbstractItemModel>
#include <QMap>
#include <QTextStream>

namespace {

const QLatin1String kEnd("\r\n");

} // namespace

QString csvField(const QString &text)
{
    QString t = text;
    t.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + t + QLatin1Char('"');
}

QString csvCell(const QString &text)
{
    return csvField(csvFormulaGuarded(text));
}

QString csvLine(const QStringList &fields, bool cells)
{
    QString line;
    for (int i = 0; i < fields.size(); ++i) {
        if (i)
            line += QLatin1Char(',');
        line += cells ? csvCell(fields.at(i)) : csvField(fields.at(i));
    }
    return line + kEnd;
}

void startCsvStream(QTextStream &out)
{
    out.setCodec("UTF-8");
    out.setGenerateByteOrderMark(true);
}

void writeModelCsv(QTextStream &out, const QAbstractItemModel &model)
{
    const int columns = model.columnCount();
    QStringList header;
    for (int c = 0; c < columns; ++c)
        header.append(model.headerData(c, Qt::Horizontal, Qt::DisplayRole).toString());
    out << csvLine(header, false);
    const int rows = model.rowCount();
    QStringList fields;
    for (int r = 0; r < rows; ++r) {
        fields.clear();
        for (int c = 0; c < columns; ++c)
            fields.append(model.data(model.index(r, c), Qt::DisplayRole).toString());
        out << csvLine(fields, true);
    }
}

void writeIoGraphCsv(QTextStream &out, const EthAnalysisResult &r, double intervalSeconds, EthIoUnit unit,
                     const QString &unitText)
{
    const quint64 divisor = ethIoIntervalPs(intervalSeconds);
    QMap<quint64, double> sums;
    for (const EthPacketSummary &s : r.summaries)
        sums[(s.timePs - r.firstTime) / divisor] += ethIoValue(s, unit);
    out << csvField(QStringLiteral("Interval start (s)")) << ',' << csvField(unitText) << kEnd;
    for (auto it = sums.constBegin(); it != sums.constEnd(); ++it)
        out << QString::number(double(it.key()) * intervalSeconds, 'f', 6) << ','
            << QString::number(it.value(), 'f', 0) << kEnd;
}

void writeTextLinesCsv(QTextStream &out, const QString &text)
{
    for (const QString &line : text.split(QLatin1Char('\n')))
        out << csvField(line) << kEnd;
}
