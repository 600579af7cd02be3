#pragma once
// IEEE 1722 AVTP: the common header of every subtype, the AAF audio header,
// the CVF compressed-video header with the H.264 or JPEG header behind it,
// and the control streams NTSCF and TSCF with their ACF messages, of which
// types 13 and 14 are OPEN Alliance RCP messages.
//
// Pure functions of their arguments but for the RCP endpoint lookup (its
// table has its own lock); safe on any thread.

#include "ethernet/dissect/EthPacketDissector.h"

// The AVTP layer on the bytes after the EtherType 0x22F0 (n >= 1).
void dissectAvtp(EthPacketDissector &d, const uchar *bytes, int length);

// NTSCF (0x82) or TSCF (0x05) PDU from its subtype byte: appends the stream
// header section, one section per ACF message and one record per ACF
// message. With `detail` false only the records' header fields are filled
// (no sections, endpoint lookups or detail texts), for the display filter.
void addAvtpControlSections(const uchar *bytes, int length, const QString &destination, const QString &source,
                            QList<EthDetailSection> &sections, QList<RcpMessage> &rcpMessages, bool detail = true);
