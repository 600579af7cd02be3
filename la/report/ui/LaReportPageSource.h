#pragma once
// What the reports need of a logic-analyzer page's waveform area: the label
// rows, the store, the report fields of each decoder row and fresh decodes of
// decoder rows for the customised report.
//
// Thread contract: made in the GUI thread (decoders are prepared there); the
// source's decode() runs on the customised report's worker thread.

#include "la/report/LaCustomizeRptHandler.h"

#include <QStringList>

class WaveformArea;

// The report field names of decoder row `row` (the decoder's own list, else
// the headings of the row's report); empty when neither is known.
QStringList decoderFieldNames(WaveformArea *area, int row);

// Cleans a decoder's comma-separated field list: no leading "Clock,", no
// trailing line end and no one trailing comma; empty parts are kept.
QStringList splitFieldNames(QString text);

// The page view of the customised report for `columns` (decoders of the rows
// the columns name are prepared now).
LaCustRptPage customReportPage(WaveformArea *area, const QList<LaCustRptColumn> &columns, qint64 startMs,
                               qint64 triggerPs);
