#pragma once
// Detail section of DNS messages (UDP or TCP port 53), the name reader with
// its compression limits (32 pointers, 255 characters) and the one-line
// texts of record data. Reads only the bytes given. Pure; any thread.

#include "ethernet/dissect/EthPacketDissector.h"

void addDnsSection(const uchar *bytes, int length, bool overTcp, QList<EthDetailSection> &sections);
// The offset just after the name where it is stored (after the first pointer
// when compressed), or -1.
int readDnsName(const uchar *message, int messageLength, int offset, QString &name);
QString dnsRecordDataText(const uchar *message, int messageLength, quint16 type, int dataOffset, int dataLength);
QString dnsTypeName(quint16 type);
QString dnsClassName(quint16 dnsClass);
