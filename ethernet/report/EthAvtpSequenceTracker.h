#pragma once
// AVTP stream sequence check of the analysis: AVTP frames grouped into
// streams (the stream ID when it is valid and the subtype no control format,
// else the subtype name and the destination), one EthAvtpStreamRow each, in
// order of first appearance. Gaps, repeats and reordering of the 8-bit
// sequence number are counted; the first 20 problems of a stream are
// "AVTP" warnings one by one, the rest one summary item at the end.
//
// Threads: one tracker per analysis run, on its worker; no locks.

#include "ethernet/report/EthAnalysisResult.h"
#include "ethernet/report/EthPacketContext.h"

#include <QHash>
#include <QString>

class AvtpSequenceTracker
{
public:
    explicit AvtpSequenceTracker(EthAnalysisResult *result) : m_result(result) {}

    // A dissected frame with AVTP.
    void check(const EthPacketContext &context);
    // After the last packet: the summary items of streams with more than 20 problems.
    void finish();

private:
    EthAnalysisResult *m_result;
    QHash<QString, int> m_rows;   // stream key -> row in avtpStreams
};

constexpr int kAvtpProblemsListed = 20;
