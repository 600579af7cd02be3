/*
 * Runs one batch of measurements off the GUI thread: setJob must come before start(), and the
 * record array goes back through Done.
 */
#include "la/report/LaMeasThread.h"

#include "la/report/LaMeasCalc.h"

LaMeasThread::LaMeasThread() = default;

LaMeasThread::~LaMeasThread() = default;

void LaMeasThread::setJob(const WFM_LIST *store, LA_RUNTIME_MEAS_VAR *records, int count, BlockSummarySnapshotPtr summary)
{
    m_summary = std::move(summary);
    m_store = store;
    m_records = records;
    m_count = count;
}

void LaMeasThread::onForceStop() { m_stop.store(true); }

void LaMeasThread::calculateAll()
{
    LaMeasCalc calc(m_store, &m_stop, m_summary);
    bool stopped = false;
    for (int i = 0; i < m_count && m_records; ++i) {
        if (m_records[i].iType != 0 && m_store)
            calc.calculate(m_records[i]);
        // Checked after each record; a stopped batch reports a count of 0 but still returns the
        // array for its receiver to free.
        if (m_stop.load()) {
            stopped = true;
            break;
        }
    }
    emit Done(m_records, stopped ? 0 : m_count);
}

void LaMeasThread::run() { calculateAll(); }
