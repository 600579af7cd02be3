#pragma once
// CSV of the Ethernet report's pages: UTF-8 with a byte order mark, CR LF
// line ends, "," between fields, every text field quoted with its quotes
// doubled; only the I/O graph's numbers are bare.
//
// Cells whose text comes from the capture (table and tree cells) and looks
// like a formula (csvLooksLikeFormula: "=", "+", "-", "@", a tab or a
// carriage return first) are written with a leading apostrophe, so that a
// spreadsheet shows them as text instead of running them.
//
// Pure except for the stream it writes; the writers of views and trees live
// with the dialog (ethernet/report/ui).

#include "ethernet/report/EthAnalysisResult.h"
#include "ethernet/report/EthIoGraphData.h"

#include <QString>
#include <QStringList>

class QAbstractItemModel;
class QTextStream;

// The text quoted, its quotes doubled.
QString csvField(const QString &text);
// csvField of a cell from the capture (see above).
QString csvCell(const QString &text);
// One CSV line (CR LF at the end): header fields as they are, data cells guarded.
QString csvLine(const QStringList &fields, bool cells);

// A table: the header line, then every row of the model in its order.
void writeModelCsv(QTextStream &out, const QAbstractItemModel &model);
// The I/O graph's intervals of all packets, without an interval limit:
// "Interval start (s)",<unit> then start,sum for every interval that holds a packet.
void writeIoGraphCsv(QTextStream &out, const EthAnalysisResult &result, double intervalSeconds, EthIoUnit unit,
                     const QString &unitText);
// Lines of text, each one quoted field on a line of its own.
void writeTextLinesCsv(QTextStream &out, const QString &text);
// Starts a stream on a file for the report's CSV: UTF-8 with a byte order mark.
void startCsvStream(QTextStream &out);
