#include "la/store/LaCaptureSession.h"

#include "la/store/LaBlockSummary.h"
#include "la/store/LaSummaryLevels.h"
#include "la/store/WfmList.h"

#include <QReadLocker>
#include <QWriteLocker>

LaCaptureSession::LaCaptureSession(QObject *parent)
    : QObject(parent), m_store(std::make_unique<WFM_LIST>()), m_summary(std::make_unique<LaBlockSummary>()),
      m_levels(std::make_unique<LaSummaryLevels>())
{
    m_store->u16SampleBits = 16;
    m_store->u16SampleBytes = 2;
    m_store->resetToRam();
}

LaCaptureSession::~LaCaptureSession()
{
    // Decode results read the store: they end before it goes.
    dropDecodeResults();
    m_summary->clear();
    QWriteLocker lock(&m_store->rwLock);
    m_store->clearEntries();
}

void LaCaptureSession::clear()
{
    m_summary->clear();
    m_levels->clear();
    {
        QWriteLocker lock(&m_store->rwLock);
        m_store->clearEntries();
        m_store->i64LastTime = -1;
    }
    emit cleared();
}

void LaCaptureSession::resetStore(bool fileMapped)
{
    m_summary->clear();
    m_levels->clear();
    {
        QWriteLocker lock(&m_store->rwLock);
        // A file-mapped list is made by the loader that needs one.
        m_store->resetToRam();
    }
    {
        QMutexLocker lock(&m_settingsLock);
        m_settings.fileMapped = fileMapped;
    }
    emit cleared();
}

void LaCaptureSession::finishWriting(bool summarise)
{
    m_store->openForRead();
    // The store was refilled: the index starts again from its first sample.
    m_levels->clear();
    if (summarise) {
        summariseStore();
    } else {
        m_summary->clear();
        // Under the summary's mutex: the painters read the format from it.
        m_summary->setLocked(true);
        m_summary->width = m_store->u16SampleBits;
        m_summary->bytesPerSample = quint16(m_store->u16SampleBits / 8);
        m_summary->setLocked(false);
    }
    emit samplesReady();
}

void LaCaptureSession::rebuildSummary()
{
    m_levels->clear();
    summariseStore();
    emit samplesReady();
}

void LaCaptureSession::summariseStore()
{
    // One pass over the samples builds the index; the blocks are read from it.
    QReadLocker lock(&m_store->rwLock);
    m_levels->sync(*m_store);
    m_summary->rebuildFrom(m_store.get(), *m_levels);
}

qint64 LaCaptureSession::sampleCount() const
{
    QReadLocker lock(&m_store->rwLock);
    return m_store->count();
}

LaSessionSettings LaCaptureSession::settings() const
{
    QMutexLocker lock(&m_settingsLock);
    return m_settings;
}

void LaCaptureSession::setSampleRate(qint64 hertz)
{
    QMutexLocker lock(&m_settingsLock);
    m_settings.sampleRate = hertz;
}

void LaCaptureSession::setTrigger(quint64 time, bool valid)
{
    QMutexLocker lock(&m_settingsLock);
    m_settings.trigTime = time;
    m_settings.trigValid = valid;
}

QObject *LaCaptureSession::decodeResult(int row) const
{
    return row >= 0 && row < kMaxRows ? m_decodeResults[size_t(row)].get() : nullptr;
}

void LaCaptureSession::setDecodeResult(int row, std::unique_ptr<QObject> result)
{
    if (row >= 0 && row < kMaxRows)
        m_decodeResults[size_t(row)] = std::move(result);
}

void LaCaptureSession::dropDecodeResult(int row)
{
    if (row >= 0 && row < kMaxRows)
        m_decodeResults[size_t(row)].reset();
}

void LaCaptureSession::removeDecodeRow(int row)
{
    if (row < 0 || row >= kMaxRows)
        return;
    m_decodeResults[size_t(row)].reset();
    for (int i = row; i + 1 < kMaxRows; ++i)
        m_decodeResults[size_t(i)] = std::move(m_decodeResults[size_t(i + 1)]);
}

void LaCaptureSession::moveDecodeResult(int from, int to)
{
    if (from < 0 || to < 0 || from >= kMaxRows || to >= kMaxRows || from == to)
        return;
    std::unique_ptr<QObject> moving = std::move(m_decodeResults[size_t(from)]);
    if (from < to) {
        for (int i = from; i < to; ++i)
            m_decodeResults[size_t(i)] = std::move(m_decodeResults[size_t(i + 1)]);
    } else {
        for (int i = from; i > to; --i)
            m_decodeResults[size_t(i)] = std::move(m_decodeResults[size_t(i - 1)]);
    }
    m_decodeResults[size_t(to)] = std::move(moving);
}

void LaCaptureSession::dropDecodeResults()
{
    for (std::unique_ptr<QObject> &r : m_decodeResults)
        r.reset();
}
