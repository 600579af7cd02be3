#include "la/decode/LaLiveDecodeAdapter.h"

#include "la/decode/LaDecodeHandler.h"

#include <QThread>

bool LaLiveDecodeAdapter::startLiveDecode(int index, QSemaphore *permits, QWaitCondition *newData, QMutex *mutex,
                                          const std::atomic<int> *abortWord)
{
    m_abort = abortWord;
    m_started = m_handler->startLiveDecode(index, permits, newData, mutex, abortWord);
    return m_started;
}

void LaLiveDecodeAdapter::liveDecodeStep(bool)
{
    while (m_started && !m_abort->load()) {
        if (!m_handler->liveDecodeStep(false) && !m_abort->load())
            QThread::msleep(1);
    }
}

void LaLiveDecodeAdapter::liveReportStep()
{
    while (m_started && !m_abort->load()) {
        if (!m_handler->liveReportStep() && !m_abort->load())
            QThread::msleep(1);
    }
}

void LaLiveDecodeAdapter::dropResultsBefore(quint64 timePs)
{
    if (m_started)
        m_handler->dropResultsBefore(qint64(timePs));
}

void LaLiveDecodeAdapter::markLiveResults()
{
    if (m_started)
        m_handler->markLiveResults();
}
