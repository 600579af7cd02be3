#pragma once
// Capture and live display handling of the waveform view (headless): whether
// the display is frozen on the picture of the previous capture, live mode and
// live play (following the newest samples), the live progress counters shared
// with the live workers, the view / cursor adjustment when a capture ends, and
// the absolute (wall-clock) time base.
//
// Thread contract: everything runs on the GUI thread except
// takeLiveSnapshot(), which the live workers call; the live counters are
// guarded by the live mutex (workers take the snapshot mutex first). The
// frozen picture itself (a pixmap) is the widget's; this class only says when
// it is shown, kept or dropped.

#include "la/waveform/LaWaveformRecords.h"

#include <QList>
#include <QMutex>
#include <QtGlobal>

struct WFM_LIST;
class LaTimeScale;

class LaDisplayState {
public:
    // ---- capture state -------------------------------------------------------
    // A normal capture starts: the widget paints the frozen picture first, then
    // calls this (locked, live mode off, frozen).
    void startCapture();
    // A live capture is prepared: live mode, locked, live play on, no frozen picture.
    void prepareLive();
    // The capture has ended (either kind): unlocked; the frozen picture is
    // dropped unless keepFrozen (onStopCaptureEx).
    void stopCapture(bool keepFrozen = false);

    bool locked() const { return m_locked; }
    void setLocked(bool on) { m_locked = on; }
    bool liveMode() const { return m_live; }
    // The frozen picture is shown instead of the rows: locked and not live.
    bool showFrozen() const { return m_locked && !m_live && m_frozenValid; }
    bool frozenValid() const { return m_frozenValid; }
    void setFrozenValid(bool on) { m_frozenValid = on; }
    // Rows may be drawn (not frozen, or live mode).
    bool rowsDrawable() const { return !m_locked || m_live; }

    // ---- live play -------------------------------------------------------------
    bool livePlay() const { return m_livePlay; }
    void setLivePlay(bool on) { m_livePlay = on; }

    // Worker side: records the store's sample count and per-decoder counts.
    void takeLiveSnapshot(qint64 storeCount, const QList<qint64> &items = {}, const QList<qint64> &texts = {});
    // GUI side (on_LiveProgressUpdate): the view's count takes the count kept at
    // the previous update, the kept count the workers' count (the view lags one
    // update). Returns the view's sample count.
    qint64 takeLiveProgress(QList<qint64> *items = nullptr, QList<qint64> *texts = nullptr);
    qint64 viewSampleCount() const;
    void resetLiveCounters(int decoders = 0);

    // Live follow: the view start that puts sample (viewCount - 1) at the right
    // edge (clamped to the store), when live play is on and the store has
    // samples; false otherwise. The caller holds the store's read lock.
    bool followStart(const WFM_LIST &store, quint64 span, quint64 *start) const;

    // ---- end of a capture --------------------------------------------------
    // View start after a capture: moved back so that the last sample sits in the
    // middle when the view starts at or beyond last - span/2.
    static quint64 stopCaptureStart(quint64 viewStart, quint64 span, quint64 lastTime);
    // The view and cursor steps of a finished capture (onStopCapture steps 2-4):
    // the view start is brought back to the data, and with a valid trigger every
    // cursor but T that lies later than (previous - new trigger) moves by the
    // trigger's move (never wrapping); the view moves with it when the previous
    // trigger was in view, else it centres the new trigger. The maximum zoom
    // index is recomputed. The caller holds the store's read lock.
    static void finishCapture(LaTimeScale &scale, CURSOR_INFO &cursors, const WFM_LIST &store, bool trigValid,
                              quint64 newTrig, qint64 prevTrig);

    // ---- absolute time base ---------------------------------------------------
    // endClockMs / trigClockMs: wall-clock of the capture end and of the trigger.
    void updateAbsoluteTimeBase(const WFM_LIST &store, qint64 endClockMs, qint64 trigClockMs, bool trigValid,
                                qint64 trigPos);
    qint64 absoluteTimeBase() const { return m_timeBase; }
    void setAbsoluteTimeBase(qint64 ms) { m_timeBase = ms; }

private:
    bool m_locked = false;
    bool m_live = false;
    bool m_frozenValid = false;
    bool m_livePlay = true;
    qint64 m_timeBase = 0;

    mutable QMutex m_liveMutex;
    QMutex m_snapshotMutex;
    qint64 m_viewCount = 0;
    qint64 m_keptCount = -1;
    qint64 m_workerCount = -1;
    QList<qint64> m_viewItems, m_viewTexts, m_workerItems, m_workerTexts;
};
