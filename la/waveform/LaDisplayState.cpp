/*
 * Tracks capture and live flags, hands live progress from the workers to the GUI, and works out
 * the view start and clock base from the stored samples. takeLiveSnapshot() leaves counts that
 * takeLiveProgress() later moves towards the view, and followStart() turns the view's count into a
 * view start. finishCapture() is static and changes just the scale and cursors passed in.
 */
#include "la/waveform/LaDisplayState.h"

#include "la/store/WfmList.h"
#include "la/waveform/LaCursorOps.h"
#include "la/waveform/LaTimeScale.h"

void LaDisplayState::startCapture()
{
    m_live = false;
    m_locked = true;
}

void LaDisplayState::prepareLive()
{
    m_frozenValid = false;
    m_live = true;
    m_locked = true;
    m_livePlay = true;
}

void LaDisplayState::stopCapture(bool keepFrozen)
{
    m_locked = false;
    if (!keepFrozen)
        m_frozenValid = false;
}

void LaDisplayState::takeLiveSnapshot(qint64 storeCount, const QList<qint64> &items, const QList<qint64> &texts)
{
    QMutexLocker outer(&m_snapshotMutex);
    QMutexLocker inner(&m_liveMutex);
    m_workerCount = storeCount;
    m_workerItems = items;
    m_workerTexts = texts;
}

qint64 LaDisplayState::takeLiveProgress(QList<qint64> *items, QList<qint64> *texts)
{
    QMutexLocker lock(&m_liveMutex);
    // The view must take the kept count before that is overwritten, or the lag is lost. After a
    // reset, worker counts of 100 and then 250 make two updates return -1 and 100.
    m_viewCount = m_keptCount;
    m_keptCount = m_workerCount;
    // The decoder lists have no kept stage, so they reach the view one update ahead of the sample
    // count.
    if (m_viewItems != m_workerItems)
        m_viewItems = m_workerItems;
    if (m_viewTexts != m_workerTexts)
        m_viewTexts = m_workerTexts;
    if (items)
        *items = m_viewItems;
    if (texts)
        *texts = m_viewTexts;
    return m_viewCount;
}

qint64 LaDisplayState::viewSampleCount() const
{
    QMutexLocker lock(&m_liveMutex);
    return m_viewCount;
}

void LaDisplayState::resetLiveCounters(int decoders)
{
    QMutexLocker lock(&m_liveMutex);
    m_viewCount = -1;
    m_keptCount = -1;
    m_workerCount = -1;
    m_viewItems.clear();
    m_viewTexts.clear();
    m_workerItems.clear();
    m_workerTexts.clear();
    for (int i = 0; i < decoders; ++i) {
        m_viewItems.append(-1);
        m_viewTexts.append(-1);
        m_workerItems.append(-1);
        m_workerTexts.append(-1);
    }
}

bool LaDisplayState::followStart(const WFM_LIST &store, quint64 span, quint64 *start) const
{
    const qint64 n = store.count();
    const qint64 view = viewSampleCount();
    if (!m_livePlay || n == 0 || view == 0)
        return false;
    // The count is -1 after a reset and may exceed the store: -1 gives sample 0, and 500 with 400
    // samples stored gives sample 399.
    const qint64 k = qBound<qint64>(0, view - 1, n - 1);
    const quint64 t = store.timeAt(k);
    *start = t > span ? t - span : 0;
    return true;
}

quint64 LaDisplayState::stopCaptureStart(quint64 viewStart, quint64 span, quint64 lastTime)
{
    // With lastTime 1000 and span 400 the limit is 800: a start of 900 comes back to 800, a start
    // of 300 stays.
    const quint64 half = span / 2;
    const quint64 mid = lastTime > half ? lastTime - half : 0;
    return viewStart >= mid ? mid : viewStart;
}

void LaDisplayState::updateAbsoluteTimeBase(const WFM_LIST &store, qint64 endClockMs, qint64 trigClockMs,
                                            bool trigValid, qint64 trigPos)
{
    const qint64 n = store.count();
    if ((endClockMs == 0 && trigClockMs == 0) || n == 0)
        return;
    const qint64 f = qint64(store.timeAt(0));
    // Sample times are picoseconds and the base is milliseconds, hence the division by 10^9. A
    // trigger 2500000000 ps after the first sample puts the base 2 ms before the trigger's clock.
    if ((trigClockMs != 0 && trigValid) || endClockMs == 0) {
        const qint64 d = trigPos - f;
        m_timeBase = trigClockMs - (d >= 0 ? d / 1000000000 : -((-d) / 1000000000));
    } else {
        m_timeBase = endClockMs - qint64((store.timeAt(n - 1) - quint64(f)) / 1000000000ull);
    }
}

void LaDisplayState::finishCapture(LaTimeScale &scale, CURSOR_INFO &cursors, const WFM_LIST &store, bool trigValid,
                                   quint64 newTrig, qint64 prevTrig)
{
    const qint64 n = store.count();
    if (n > 0) {
        const quint64 last = store.timeAt(n - 1);
        // Must precede the trigger step, which tests the old trigger against this corrected start.
        scale.setViewStart(stopCaptureStart(scale.viewStart(), scale.span(), last));
    }
    if (trigValid && prevTrig >= 0) {
        const quint64 e = quint64(prevTrig), d = newTrig;
        const quint64 start = scale.viewStart();
        const bool inside = e >= start && e <= start + scale.span();
        LaCursors::shiftForNewTrigger(cursors, e, d);
        if (inside) {
            // new start = T + old start - e, or 0 when that would be negative
            const quint64 a = d + start;
            scale.setViewStart(a >= e ? a - e : 0);
        } else {
            scale.ensureVisible(d, n ? store.timeAt(0) : 0, n == 0);
        }
    }
    scale.computeMaxZoomIndex(&store, false);
    scale.setForce();
}
