#include "dso/DsoSessionRunner.h"

#include "dso/DsoActivity.h"

#include <QElapsedTimer>

namespace DsoStackV2 {

DsoSessionRunner::DsoSessionRunner(QObject *parent) : QObject(parent)
{
    m_thread.setObjectName(QStringLiteral("DsoStack"));
    m_worker = new QObject;
    m_worker->moveToThread(&m_thread);
    m_session = new DsoStackSession;
    m_thread.start();
}

DsoSessionRunner::~DsoSessionRunner()
{
    DsoActivity::instance().requestInterrupt();
    DsoStackSession *session = m_session;
    QObject *worker = m_worker;
    // The session closes its device on the worker, after whatever is queued
    // (the interrupt ends a waiting call within its read slice).
    QMetaObject::invokeMethod(worker, [session, worker]() {
        delete session;
        delete worker;
    }, Qt::BlockingQueuedConnection);
    m_thread.quit();
    m_thread.wait();
}

void DsoSessionRunner::post(int kind, std::function<bool(DsoStackSession &)> work)
{
    ++m_pending;
    DsoStackSession *session = m_session;
    QMetaObject::invokeMethod(m_worker, [this, kind, session, work]() {
        const bool ok = work(*session);
        {
            QMutexLocker lock(&m_mutex);
            m_snapshot.open = session->isOpen();
            m_snapshot.state = session->state();
            m_snapshot.channelCount = session->channelCount();
            m_snapshot.probedChannelCount = session->probedChannelCount();
            m_snapshot.sampleRate = session->sampleRate();
            m_snapshot.identity = session->identity();
            m_snapshot.errorText = session->errorText();
            m_snapshot.lastOk = ok;
        }
        --m_pending;
        emit requestFinished(kind, ok);
    }, Qt::QueuedConnection);
}

void DsoSessionRunner::connectDevice(const DsoConnectParams &params)
{
    post(Connect, [params](DsoStackSession &s) { return s.connect(params); });
}

void DsoSessionRunner::setupCapture(const DsoCaptureSetup &setup)
{
    post(Setup, [setup](DsoStackSession &s) { return s.setupCapture(setup); });
}

void DsoSessionRunner::pollCapture(bool stopRequested)
{
    post(Poll, [stopRequested](DsoStackSession &s) {
        s.pollCapture(stopRequested);
        return true;
    });
}

void DsoSessionRunner::readWaveform(int count)
{
    post(Read, [this, count](DsoStackSession &s) {
        QVector<DsoChannelWaveform> records(qMax(count, 0));
        const bool ok = s.readWaveform(records.data(), records.size());
        QMutexLocker lock(&m_mutex);
        m_records = ok ? records : QVector<DsoChannelWaveform>();
        return ok;
    });
}

void DsoSessionRunner::stopDevice()
{
    post(Stop, [](DsoStackSession &s) { return s.stopDevice(); });
}

void DsoSessionRunner::cancel()
{
    DsoActivity::instance().requestInterrupt();
    post(Cancel, [](DsoStackSession &s) {
        s.cancel();
        return true;
    });
}

void DsoSessionRunner::disconnectDevice()
{
    post(Disconnect, [](DsoStackSession &s) {
        s.disconnect();
        return true;
    });
}

DsoSessionSnapshot DsoSessionRunner::snapshot() const
{
    QMutexLocker lock(&m_mutex);
    return m_snapshot;
}

QVector<DsoChannelWaveform> DsoSessionRunner::takeRecords()
{
    QMutexLocker lock(&m_mutex);
    QVector<DsoChannelWaveform> out;
    out.swap(m_records);
    return out;
}

bool DsoSessionRunner::waitIdle(int timeoutMs)
{
    QElapsedTimer t;
    t.start();
    while (m_pending > 0) {
        if (t.elapsed() > timeoutMs)
            return false;
        QThread::msleep(2);
    }
    return true;
}

void DsoSessionRunner::setDeviceFactoryForTest(IDsoDevice *(*factory)(int))
{
    DsoStackSession *session = m_session;
    ++m_pending;
    QMetaObject::invokeMethod(m_worker, [this, session, factory]() {
        session->setDeviceFactoryForTest(factory);
        --m_pending;
    }, Qt::QueuedConnection);
}

} // namespace DsoStackV2
