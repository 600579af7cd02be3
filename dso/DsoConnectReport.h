#pragma once
// What a dedicated driver tried while opening an oscilloscope, one record per
// instrument it attempted, and the rows of the connect report built from them:
// for each attempt the VISA calls (find, open, identity write, identity read)
// with their command texts and results, up to the call that failed.

#include <QList>
#include <QString>
#include <QtGlobal>

namespace DsoStackV2 {

struct StackConnectRecord {
    qint32 session = 0;      // VISA session of the instrument (0: none opened)
    qint32 status = 0;       // status of the step that ended the attempt; 0 identified; -1 no supported model
    bool fromSearch = false; // found by a USB search (the report shows the search first)
    QString resource;        // the resource text opened
    QString identity;        // the instrument's answer to the identity query
};

// The status this system adds to the VISA codes: the instrument answered but
// is no model the driver supports.
constexpr qint32 kStatusNotSupportedDevice = -1;

struct VisaStatusName {
    qint32 code;
    const char *name;
};

// The VISA completion and error codes with their standard names, and
// NOT_SUPPORTED_DEVICE.
const VisaStatusName *visaStatusNames(int *count);
// A negative status's name, or its 8 hexadecimal digits when it has none.
QString visaStatusText(qint32 status);

struct ConnectReportRow {
    QString call;
    QString command;
    QString result;
};

struct ConnectReport {
    QList<ConnectReportRow> rows;
    int selectedRow = -1;    // the identity read of the last complete attempt
};

ConnectReport buildConnectReport(const QList<StackConnectRecord> &records);

} // namespace DsoStackV2
