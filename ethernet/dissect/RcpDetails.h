#pragma once
// What an OPEN Alliance RCP message means, by its endpoint type: the payload
// rows of its detail section and the short details text of its summary, and
// the RCP name tables. Pure functions.

#include "ethernet/dissect/EthPacketDissector.h"

// Appends the endpoint-specific rows to the section; returns the details text.
QString rcpMessageDetails(const RcpMessage &message, EthDetailSection &section);
QString rcpOpName(const RcpMessage &message);
QString rcpEp0RegisterName(const QString &type, int registerNumber);
QString rcpErrorCodeName(int code);
QString rcpWriteSemanticsName(int ch);
// "IO0, IO2"; "none" when no bit is set.
QString rcpPinListText(quint32 value);
