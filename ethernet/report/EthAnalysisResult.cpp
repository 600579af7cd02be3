#include "ethernet/report/EthAnalysisResult.h"

void EthAnalysisResult::clear()
{
    *this = EthAnalysisResult();
}

void addExpertItem(QList<EthExpertItemRow> &items, const QString &group, const QString &severity,
                   const QString &subject, const QString &summary, int row, quint64 timePs)
{
    EthExpertItemRow item;
    item.group = group;
    item.severity = severity;
    item.subject = subject;
    item.summary = summary;
    item.row = row;
    item.timePs = timePs;
    items.append(item);
}
