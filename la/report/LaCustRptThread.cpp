#include "la/report/LaCustRptThread.h"

#include "la/decode/LaDecodeJob.h"
#include "la/decode/LaDecodeReport.h"

#include <QMutexLocker>

LaCustRptThread::LaCustRptThread(const QList<LaCustRptColumn> &columns, const LaCustRptSource &source)
    : m_columns(columns), m_source(source)
{
}

void LaCustRptThread::build()
{
    // The decodes of the build take the decode lock themselves (it is not
    // recursive); the merge runs under it.
    m_result = buildCustomReport(m_columns, m_source, &m_stop, &m_progress, &ladecode::decodeLock());
    emit sig_CustReportReady();
}

bool LaCustRptThread::applyTo(LaDecodeReport *model, QByteArray *holder, qint64 triggerPs)
{
    if (!model || !holder || m_result.stopped || m_result.block.isEmpty())
        return false;
    *holder = std::move(m_result.block);
    model->fillFromBuffer(holder->constData(), true, quint64(m_result.periodPs), triggerPs, 1, holder->size());
    return true;
}
