#pragma once
// Network transactions of the analysis: ARP who-has and is-at, DHCP (one row
// per transaction ID), DNS query and response, ICMP and ICMPv6 echo. Each
// transaction is one EthTransactionRow; ARP address conflicts, DHCP NAKs,
// DNS error codes and requests never answered raise expert items.
//
// Every read is bounded by the packet's bytes; malformed packets are skipped.
//
// Threads: one tracker per analysis run, on its worker; no locks.

#include "ethernet/report/EthAnalysisResult.h"
#include "ethernet/report/EthPacketContext.h"

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QVector>

QString dhcpMessageTypeName(int type);
// The question of a DNS message (labels, then the query type); compression
// pointers are not followed.
QString dnsQuestionText(const QByteArray &data, int payloadOffset, int payloadEnd);
QString dnsQueryTypeName(int type);
QString dnsRcodeName(int code);

class EthTransactionTracker
{
public:
    explicit EthTransactionTracker(EthAnalysisResult *result) : m_result(result) {}

    // A packet that reached dissection.
    void track(const EthPacketContext &context);
    // After the last packet: rows still waiting end without an answer.
    void finish();

private:
    void trackArp(const EthPacketContext &c, const QByteArray &data, int o);
    void trackDhcp(const EthPacketContext &c, const QByteArray &data, int o, int n);
    void trackDns(const EthPacketContext &c, const QByteArray &data, int o, int n);
    void trackIcmpEcho(const EthPacketContext &c, const QByteArray &data, int o, bool ipv6);
    int append(const EthTransactionRow &row, bool pending);

    EthAnalysisResult *m_result;
    QMap<QString, int> m_arpRequests;
    QMap<QString, QString> m_arpAddresses;
    QMap<QString, int> m_icmp;
    QMap<QString, int> m_dns;
    QMap<quint32, int> m_dhcp;
    QVector<int> m_pending;
};
