#pragma once
// Text forms shared by every page of the Ethernet report. Pure; any thread
// (the SOME/IP names come from the dissector's service table, which guards
// itself).

#include <QByteArray>
#include <QString>
#include <QtGlobal>

// "[addr]:port" for an IPv6 address (one holding a colon), else "addr:port".
QString formatEndpointText(const QString &address, quint16 port);
// Below 1 ms "%1 us" (one decimal), below 1 s "%1 ms", else "%1 s" (three decimals).
QString formatDuration(quint64 ps);
// Seconds with six decimals.
QString formatSeconds(quint64 ps);
// "0x" and four / two upper-case hexadecimal digits.
QString hexWordText(quint16 value);
QString hexByteText(quint8 value);
// A hex dump of the first `limit` bytes, 16 a line ("0000   45 00 ...  E.."),
// a note line when bytes were left out.
QString hexDumpText(const QByteArray &bytes, int limit);
// The id, then " (name)" when the service table names the service / method.
QString someIpServiceText(quint16 serviceId);
QString someIpMethodText(quint16 serviceId, quint16 methodId);
// The service's category from the service table, or empty.
QString someIpServiceCategory(quint16 serviceId);
