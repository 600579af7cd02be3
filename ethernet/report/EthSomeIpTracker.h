#pragma once
// SOME/IP in the analysis: every message found (over UDP from the datagram,
// over TCP cut from the reassembled stream) is counted, its rule findings
// become expert items, requests are paired with their responses (rows of
// the transaction list) and every service and method keeps the statistics
// of the SOME/IP Services page. SOME/IP-SD messages go to the service
// discovery tracking (sessions and reboots per address pair, one row per
// offered or searched service instance and per eventgroup subscription);
// SOME/IP-TP segments are collected into whole messages.
//
// Service discovery: a Session ID that continues across the wrap (0xFFFF,
// then 1, 2 ...) with both Reboot flags clear is compared in the cycle of
// the IDs 1 to 0xFFFF, so a gap there is a jump, not a Session ID going
// backwards.
//
// Bounds: a TP message holds at most 16 MiB of payload (a segment reaching
// beyond, or one that would make the stored segments exceed it, is dropped
// and marks the message as overlapping). Overlapping segments conflict
// only where their bytes differ.
//
// Threads: one tracker per analysis run, on its worker; no locks.

#include "ethernet/dissect/EthPacketDissector.h"
#include "ethernet/report/EthAnalysisResult.h"
#include "ethernet/report/EthIpFragmentTracker.h"
#include "ethernet/report/EthPacketContext.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QString>

struct SomeIpSdPairState {
    bool seen = false;
    quint16 lastSession = 0;
    bool lastReboot = false;
};

struct SomeIpTpAssembly {
    EthSomeIpTpRow row;
    EthPieceMap segments;
    bool last = false;
    quint32 totalLength = 0;
    bool overlap = false;
    bool shortSegment = false;
    qint64 storedBytes = 0;
    quint32 longestSegment = 0;
};

struct SomeIpTpCompleted {
    int row = -1;
    QMap<quint32, uint> hashes;   // segment offset -> qHash of its bytes (seed 0)
};

// "%1 %2 / %3, client %4, session %5, interface %6".
QString someIpTransactionDetail(const EthPacketContext &context, const SomeIpMessage &message);
// The endpoint options of an SD entry's two option runs, each once, joined by "; ".
QString someIpSdEndpointsText(const SomeIpMessage &message, const SomeIpSdEntry &entry);
// Fills the row's payload, byte counts, completeness, status and issue flag.
void someIpTpStatus(EthSomeIpTpRow &row, const EthPieceMap &segments, bool last, quint32 totalLength, bool overlap,
                    bool shortSegment);
// Renews the " [N duplicate segment(s)]" note of a row's status.
void updateDuplicateNote(EthSomeIpTpRow &row);

class SomeIpTracker
{
public:
    explicit SomeIpTracker(EthAnalysisResult *result) : m_result(result) {}

    // The messages of one packet.
    void track(const EthPacketContext &context, const QList<SomeIpMessage> &messages);
    // After every other finishing step, with the time of the last packet.
    void finish(quint64 lastTime);

    EthSomeIpServiceRow &serviceRow(quint16 serviceId, quint16 methodId);

    // Bytes held by TP messages in progress (for the bounds checks).
    qint64 largestTpBytes() const;

private:
    void trackRequests(const EthPacketContext &c, const SomeIpMessage &m);
    void trackSd(const EthPacketContext &c, const SomeIpMessage &m);
    bool collectTpSegment(const EthPacketContext &c, const SomeIpMessage &m);
    void closePending(int row, const QString &status, const QString &summary);
    void finishTp();
    void finishSd(quint64 lastTime);

    EthAnalysisResult *m_result;
    QMap<QString, SomeIpTpAssembly> m_tpInProgress;
    QMap<QString, SomeIpTpCompleted> m_tpCompleted;
    QMap<QString, int> m_pending;
    QHash<quint32, int> m_serviceIndex;
    QMap<QString, SomeIpSdPairState> m_sdPairs;
    QMap<QString, int> m_sdServices;
    QMap<QString, int> m_sdEventgroups;
    QMap<QString, quint64> m_lastNotification;
    QHash<int, quint32> m_rowService;   // request row index -> service << 16 | method
};

constexpr quint32 kSomeIpTpMessageLimit = 16777216;
