#pragma once
// Conversion of a filled capture buffer (transition frames, time extensions and
// memory-full markers, possibly wrapped around a ring) into the sample store.

#include "la/capture/LaFrameLayout.h"

#include <QThread>
#include <QtGlobal>

struct WFM_LIST;
class LaCaptureSession;

struct LaConvertJob {
    WFM_LIST *store = nullptr;
    const LaFrameLayout *layout = nullptr;
    const uchar *buffer = nullptr;
    quint64 startOffset = 0;   // first frame
    quint64 endOffset = 0;     // end of data
    quint64 trigOffset = 0;    // the trigger frame
    qint64 bufferSize = 0;
    qint64 sampleRate = 0;
    bool stopAtMemoryFull = true;
    // Large buffers are converted in parts on several threads; 0 chooses the
    // number of parts from the buffer's size and the processor count, 1 keeps
    // one thread. The entries are the same either way.
    int parts = 0;
};

struct LaConvertResult {
    quint64 trigTime = 0;
    bool trigFound = false;
    qint64 markerCount = 0;
    quint64 firstMarkerTime = 0;
    qint64 frames = 0;        // frames decoded
    bool converted = false;   // false when the job was unusable (no store, layout or buffer)
};

// Picoseconds per sample period, truncated (0 for a rate of 0 or below).
quint64 laPicosecondsPerSample(qint64 sampleRate);

// Clears the store (under its write lock), sets it to 16 bits / 2 bytes per entry
// and fills it from the buffer. Offsets from the driver are clamped to the
// buffer, and no frame is read past the end of its segment.
LaConvertResult laConvertCaptureBuffer(const LaConvertJob &job);

// Converts the job's buffer into the session's store, then tells the session
// that its samples are written (it summarises them when `summarise`).
class LaConvertWfmThread : public QThread {
    Q_OBJECT
public:
    LaConvertWfmThread(const LaConvertJob &job, LaCaptureSession *session, bool summarise, QObject *parent = nullptr);

signals:
    void UpdateTrigPos(quint64 i64TrigPos, bool fTrigValid);
    void sigWaveError(qint64 i64FirstError, int iErrorCnt);
    void Done();

protected:
    void run() override;

private:
    LaConvertJob m_job;
    LaCaptureSession *m_session;
    bool m_summarise;
};
