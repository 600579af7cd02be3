// The waveform area in capture files: what the file code of la/files needs
// of the view (its rows, cursors, view state and notes, and taking a read
// block over), and the area's file slots, which hand the work to la/files.
//
// Threads: the page saves and loads on a worker thread. What touches widgets
// or makes children of the area (row widgets, decode handlers) runs on the
// area's thread.

#include "la/waveform/ui/WaveformArea.h"

#include "la/decode/LaDecodeHandler.h"
#include "la/files/LaWaveformFiles.h"
#include "la/files/WaveFileLoader.h"
#include "la/store/WfmList.h"

#include <QMetaObject>
#include <QReadLocker>
#include <QThread>

namespace {

template <typename Fn>
void onThreadOf(QObject *object, Fn &&fn)
{
    if (QThread::currentThread() == object->thread())
        fn();
    else
        QMetaObject::invokeMethod(object, std::forward<Fn>(fn), Qt::BlockingQueuedConnection);
}

} // namespace

class WaveformArea::FileView : public la::files::WaveformFileView {
public:
    explicit FileView(WaveformArea &a) : area(a) {}

    LaCaptureSession &fileSession() override { return *area.m_session; }
    la::files::WaveformViewState fileViewState() const override { return area.fileViewState(); }
    const CHINFO *fileRows() const override { return area.m_table.rows(); }
    int fileRowCount() const override { return area.m_table.count(); }
    CURSOR_INFO fileCursors() const override { return area.m_cursors; }
    std::vector<la::files::WaveformNote> fileNotes() const override { return area.m_fileNotes; }

    void freezeForFile(bool frozen) override
    {
        if (frozen)
            area.lockAndWait();
        else
            area.unlock();
    }
    void takeFileRows(QVector<CHINFO> &rows, int reportRow, const CURSOR_INFO &cursors) override
    {
        // The widgets of the rows are made when the page ends the load (reloadUserComments).
        onThreadOf(&area, [&]() {
            while (area.m_table.count() > 0)
                area.onDelLabel(area.m_table.count() - 1, true);
            for (CHINFO &row : rows)
                area.onAddLabel(&row, true);
            area.m_reportRow = reportRow;
            area.m_cursors = cursors;
        });
    }
    LaDecodeHandler *fileDecoder(int row) override
    {
        LaDecodeHandler *h = nullptr;
        onThreadOf(&area, [&]() { h = area.ensureDecodeHandler(row, Qt::QueuedConnection); });
        return h;
    }
    void takeFileState(const la::files::WaveformViewState &v, std::vector<la::files::WaveformNote> notes) override
    {
        onThreadOf(&area, [&]() { area.takeFileViewState(v, std::move(notes)); });
    }
    void fileSamplesChanged() override
    {
        onThreadOf(&area, [&]() {
            area.m_levels.clear();
            area.m_force = true;
        });
    }
    void releaseSamples() override
    {
        onThreadOf(&area, [&]() {
            for (LaDecodeHandler *h : area.decoders()) {
                if (h) {
                    h->abortDecode();
                    h->clearResults();
                }
            }
            area.m_session->clear();
        });
    }

    WaveformArea &area;
};

void WaveformArea::FileViewDeleter::operator()(FileView *v) const
{
    delete v;
}

la::files::WaveformFileView &WaveformArea::fileView()
{
    if (!m_fileView)
        m_fileView.reset(new FileView(*this));
    return *m_fileView;
}

la::files::WaveformViewState WaveformArea::fileViewState() const
{
    la::files::WaveformViewState v;
    v.viewStart = qint64(m_view.viewStart());
    v.dataEnd = qint64(m_view.dataEnd());
    v.span = qint64(m_view.span());
    v.timeDivIndex = m_view.timeDivIndex();
    v.reservedView = m_fileViewWord;
    v.labelRect = m_layout.label;
    v.channelRect = m_layout.side[0];
    v.triggerPos = m_trigPos;
    v.dsoPhase = m_dsoDelay;
    v.triggerValid = m_trigValid;
    v.vScroll = m_vScrollOffset;
    v.reportRow = m_reportRow;
    return v;
}

void WaveformArea::takeFileViewState(const la::files::WaveformViewState &v, std::vector<la::files::WaveformNote> notes)
{
    m_fileNotes = std::move(notes);
    m_fileViewWord = v.reservedView;
    m_layout.label = la::files::loadedLabelRect(v.labelRect);
    m_layout.side[0] = v.channelRect;
    m_trigPos = v.triggerPos;
    m_trigValid = v.triggerValid;
    m_dsoDelay = v.dsoPhase;
    m_vScrollOffset = qMax(0, v.vScroll);
    m_reportRow = v.reportRow;
    m_view.setTimeDivIndex(v.timeDivIndex);
    m_view.setSpan(quint64(qMax<qint64>(v.span, 1)));
    quint64 start = quint64(qMax<qint64>(v.viewStart, 0));
    m_view.computeMaxZoomIndex(m_store, true);
    if (m_store->count() > 0 && m_view.maxIndex() > 0) {
        if (m_view.timeDivIndex() > m_view.maxIndex()) {
            m_view.setTimeDivIndex(m_view.maxIndex());
            m_view.setSpan(m_view.spanForIndex(m_view.maxIndex()));
        }
        const quint64 dataEnd = m_store->timeAt(m_store->count() - 1);
        if (dataEnd < start)
            start = dataEnd > m_view.span() ? dataEnd - m_view.span() : 0;
    }
    m_view.setViewStart(start);
    m_force = true;
}

bool WaveformArea::onSaveLAW(cBinStream *pDataStream, bool fSettingOnly, QAtomicInt *pFileProgress,
                             qint64 i64StartTS, qint64 i64EndTS, int iSWFliterSize, QAtomicInt *pfForceStop)
{
    Q_UNUSED(iSWFliterSize);   // the store's own samples are written (see the closing note of the save)
    if (!pDataStream)
        return true;
    return la::files::saveWaveformBlock(*pDataStream, fileView(), fSettingOnly, pFileProgress, i64StartTS, i64EndTS,
                                        pfForceStop);
}

bool WaveformArea::onLoadLAW(cBinStream *pDataStream, QAtomicInt *pFileLoadProgress, QAtomicInt *pfForceStop)
{
    m_fileError.clear();
    m_loadKept = m_loadAnnounced = 0;
    if (!pDataStream)
        return false;
    la::files::WaveformReadIo io;
    io.progress = pFileLoadProgress;
    io.stop = pfForceStop;
    io.room = m_prepareStore;
    const bool ok = la::files::loadWaveformBlock(*pDataStream, fileView(), io);
    m_fileError = io.error;
    m_loadKept = io.kept;
    m_loadAnnounced = io.announced;
    return ok;
}

bool WaveformArea::onLoadForeignLAW(la::files::WaveFileLoader *pWaveFileLoader)
{
    if (!pWaveFileLoader)
        return false;
    la::files::takeForeignWaveform(*pWaveFileLoader, fileView());
    return true;
}

bool WaveformArea::saveSampleStore(cBinStream &stream, bool release, QAtomicInt *progress, bool filtered)
{
    Q_UNUSED(filtered);   // the store holds what the page shows
    return la::files::saveSwapSamples(stream, fileView(), release, progress);
}

bool WaveformArea::loadSampleStore(cBinStream &stream, QAtomicInt *progress)
{
    m_fileError.clear();
    la::files::WaveformReadIo io;
    io.progress = progress;
    // The page's own samples come back whole (it held them before).
    if (m_prepareStore)
        io.room = [this](qint64 n) {
            m_prepareStore(n);
            return n;
        };
    const bool ok = la::files::loadSwapSamples(stream, fileView(), io);
    m_fileError = io.error;
    return ok;
}

bool WaveformArea::onCvtSaveLAW(cBinStream *pDataStream, qint32 i32FWID, bool fMappingMode, int *piProgress)
{
    Q_UNUSED(piProgress);
    if (pDataStream)
        la::files::saveConvertedBlock(*pDataStream, fileView(), i32FWID, fMappingMode);
    return true;
}
