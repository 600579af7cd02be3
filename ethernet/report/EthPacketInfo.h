#pragma once
// The Source, Destination, Protocol and Info texts of the packet list, the
// protocol path text and the row colour class, computed per frame while the
// analysis walks the packets:
//
//   etherTypeLabel   the base fill of every frame
//   fragmentInfo     overwrites it for an IP fragment
//   infoText         overwrites it for every dissected frame (ends with protocolColumn)
//
// Colour classes: 0 none, 1 broadcast, 2 ARP/RARP, 3 ICMP, 4 ICMP errors,
// 5 IGMP, 6 TCP on port 80/8080, 7 TCP SYN or FIN, 8 TCP RST, 9 other TCP,
// 10 UDP, 11 RCP error response (the driver also sets 11 for frames with a
// warning or error expert item). Later rules overwrite earlier ones.
//
// Every read of a frame byte is guarded by a length check; a check that
// fails keeps the text of the step before. Pure; any thread.

#include "ethernet/dissect/EthPacketDissector.h"
#include "ethernet/report/EthAnalysisResult.h"
#include "ethernet/report/EthAnalysisTrackers.h"
#include "ethernet/report/EthPacketContext.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace EthPacketInfo {

void etherTypeLabel(const EthernetReportPacket &frame, quint32 length, EthPacketSummary &summary);
void fragmentInfo(const IpFragmentInfo &fragment, EthPacketSummary &summary);
void infoText(const EthPacketContext &context, const QStringList &path, const QList<SomeIpMessage> &messages,
              bool someIpOverTcp, int fragmentCount, EthPacketSummary &summary);
QString protocolColumn(const QString &protocol, const EthPacketDissector &d, const QByteArray &payload,
                       int headerOffset, quint16 etherType, bool hasSomeIpMessages);

QString icmpInfo(const QByteArray &payload, int offset, bool icmpv6, quint8 &colorClass);
QString dnsInfo(const QByteArray &payload, int offset, int length);
QString dhcpInfo(const QByteArray &payload, int offset, int length);
QString ptpInfo(const QByteArray &payload, int offset);
QString someIpInfo(const SomeIpMessage &message);

} // namespace EthPacketInfo

QString someIpSdEntryLabel(const SomeIpSdEntry &entry);
QString someIpMessageTypeLabel(quint8 type);
QString tcpFlagsText(quint16 flags);
QString tlsVersionLabel(quint8 major, quint8 minor);
// The first line of a text payload (at most 100 characters), empty when it
// holds bytes outside 32..126.
QString firstPayloadLine(const QByteArray &bytes, int offset, int length);
// "0x" and lower-case hexadecimal digits, zero-padded to `digits`.
QString hexText(quint64 value, int digits);
bool isBroadcastMac(const QString &mac);
