#pragma once
// The hand-off of a protocol-analyzer page's frames to the Ethernet report
// and the media export. The page does not give its rows away: it gives each
// dialog callbacks bound to itself and one table, which read the table when
// they are called:
//
//   report packet provider  fills a vector of EthernetReportPacket, with progress
//   media packet provider   the same for EthernetMediaPacket (no row numbers)
//   row selector            takes a report row (from 1) and selects that row of the table
//   identity                the capture identity text of the table (below)
//
// This file holds the part of the providers that does not depend on the
// page: the walk over the rows with the column layouts, the reading of the
// type text and the identity text. The page supplies its rows through
// EthHandoffRows (its row store, or the filtered set while a filter is
// applied) and wraps the walk into the provider (ethernet/report/ui:
// EthernetReportLauncher adds the check for a running capture).
//
// Threads: the walk reads the rows through the interface without a lock; the
// caller makes sure that the rows do not grow meanwhile (no capture runs).

#include "ethernet/report/EthernetPackets.h"

#include <QString>

#include <functional>

using EthProgressFunction = std::function<void(int done, int total)>;
using EthReportPacketProvider = std::function<void(QVector<EthernetReportPacket> &, const EthProgressFunction &)>;
using EthMediaPacketProvider = std::function<void(QVector<EthernetMediaPacket> &, const EthProgressFunction &)>;
using EthRowSelector = std::function<void(int reportRow)>;
using EthReportKeyFunction = std::function<QString()>;

// The cells of one candidate frame of a row under one column layout.
struct EthHandoffCells {
    QString destination;   // the destination value's text
    QString source;        // the source value's text
    QString typeText;      // the type value's text, e.g. "0x88F0 (PTP)"
    QByteArray payload;    // the data cell's bytes (first channel)
};

// The rows of one table as the hand-off reads them.
class EthHandoffRows
{
public:
    virtual ~EthHandoffRows() = default;
    // Rows shown: the filtered set while a filter is applied, else the store.
    virtual int rowCount() const = 0;
    // Column layouts that apply to the table, tried in this order (the
    // page's: values 1, 2, 3, 4 first, then 0, 1, 2, 7; a layout applies only
    // when its data value lies below the table's column count - 1).
    virtual int layoutCount() const = 0;
    // The cells of row i under layout k (0 <= k < layoutCount()).
    virtual EthHandoffCells cells(int row, int layout) const = 0;
    // The row's time in picoseconds.
    virtual qint64 rowTime(int row) const = 0;
};

// The EtherType of a type text: its leading token (trimmed, cut before the
// first blank or "(") read as a hexadecimal 16-bit number, "0x" allowed.
// False when the token is empty or not such a number.
bool ethEtherTypeFromText(const QString &typeText, quint16 &etherType);

// Appends one packet per row whose first layout that yields a frame (type
// read, both address texts and the payload not empty) gives it, with row =
// the row's index + 1. Reserves room for the row count first, keeps what the
// vector held, calls progress with (i, n) before every 2000th row and with
// (n, n) at the end. Never fails; no rows yield nothing.
void ethCollectReportPackets(const EthHandoffRows &rows, QVector<EthernetReportPacket> &out,
                             const EthProgressFunction &progress);
// The same for the media export.
void ethCollectMediaPackets(const EthHandoffRows &rows, QVector<EthernetMediaPacket> &out,
                            const EthProgressFunction &progress);

// The capture identity text "%1|%2|%3|%4|%5|%6": table index, 1 when a
// filter is applied else 0, the row count, the times of the first and the
// last row (ps, decimal) and the page's file name; empty when rowCount is 0.
// The report compares it with the identity of a kept analysis.
QString ethReportIdentityText(int table, bool filtered, qint64 rowCount, qint64 firstTimePs, qint64 lastTimePs,
                              const QString &fileName);
