#pragma once
// Text helpers and name tables shared by the Ethernet detail sections, the
// packet detail and the analysis columns: addresses, numbers and bytes look
// the same everywhere.
//
// The byte readers are those of EthBytes.h. Everything here is pure.

#include "ethernet/dissect/EthBytes.h"

#include <QString>
#include <QtGlobal>

// ---- numbers, bytes and addresses ------------------------------------------------
QString decimalText(quint64 value);
// "0x" and at least `digits` upper-case hexadecimal digits (never cut).
QString hexValueText(quint32 value, int digits);
// The first min(count, limit) bytes as "AB CD ...", " ..." appended when cut.
QString hexBytesText(const uchar *bytes, int count, int limit = 16);
// Bytes 0x20-0x7E as themselves, every other byte as ".".
QString printableText(const uchar *bytes, int count);
// "00-1B-21-0A-4C-5D".
QString macAddressText(const uchar *bytes);
QString ipv4AddressText(const uchar *bytes);
QString ipv4AddressText(quint32 address);
// Lower-case groups, the first longest run of two or more zero groups as "::".
QString ipv6AddressText(const uchar *bytes);
// The first min(size, limit) bytes as "AB CD ...", " ... (N bytes)" appended when cut.
QString payloadHexText(const QByteArray &bytes, int limit = 64);


// ---- name tables -------------------------------------------------------------------
// IEEE 1722 ACF message types; "ACF type 0x0C" for unnamed ones.
QString acfMessageTypeName(quint32 type);
// IP protocol numbers; "Protocol 0xFF" otherwise.
QString ipProtocolName(quint32 protocol);
// DoIP generic header payload types; "Payload Type 0x0009" otherwise.
QString doipPayloadTypeName(quint16 type);
// Application protocol of a UDP (tcp false) or TCP port; empty when unknown.
QString portApplicationName(bool tcp, quint16 port);
// "%1 (%2)" with the port and its application name, or the port alone.
QString portLabel(int transport /* 0 UDP, 1 TCP */, quint16 port);
// One-line note for EtherTypes without a decoder (PROFINET, PTP); else empty.
QString etherTypeNote(quint16 etherType);

// SOME/IP names.
QString someIpMessageTypeName(quint8 type);
QString someIpReturnCodeName(quint8 code);
QString someIpSdEntryTypeName(quint8 type, bool ttlNotZero);
QString someIpSdL4ProtocolName(quint8 protocol);

// AVTP names.
QString avtpSubtypeName(quint8 subtype, bool *controlFormat = nullptr);
QString h264NalUnitTypeName(int type);
struct EthAvtpInfo;
struct EthAafHeader;
QString cvfFormatSubtypeName(const EthAvtpInfo &info);
quint32 aafNominalSampleRate(const EthAafHeader &header);

// HTML escaping of a text placed into a detail page: & < > and ".
QString ethHtmlEscaped(const QString &text);
