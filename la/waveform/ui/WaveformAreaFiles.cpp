// The waveform area in a capture file: its waveform block (view, label rows,
// cursors, samples, decoder settings, notes) and the sample section of the
// page's swap image, written and read through the block engine of la/files.
//
// Threads: the page saves and loads on a worker thread. What touches widgets
// or makes children of the area (row widgets, decode handlers) runs on the
// area's thread; the store is read under its read lock while saving and
// filled piece by piece under its write lock while loading, with the display
// frozen (the capture lock) meanwhile.

#include "la/waveform/ui/WaveformArea.h"

#include "la/decode/DecoderCatalog.h"
#include "la/decode/LaDecodeHandler.h"
#include "la/files/LaWaveformBlock.h"
#include "la/files/WaveFileLoader.h"
#include "la/store/WfmList.h"

#include <QMetaObject>
#include <QReadLocker>
#include <QThread>
#include <QWriteLocker>

namespace {

template <typename Fn>
void onThreadOf(QObject *object, Fn &&fn)
{
    if (QThread::currentThread() == object->thread())
        fn();
    else
        QMetaObject::invokeMethod(object, std::forward<Fn>(fn), Qt::BlockingQueuedConnection);
}

la::files::BlockProgress progressOf(QAtomicInt *counter)
{
    la::files::BlockProgress p;
    p.counter = counter;
    return p;
}

} // namespace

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

bool WaveformArea::onSaveLAW(cBinStream *pDataStream, bool fSettingOnly, QAtomicInt *pFileProgress,
                             qint64 i64StartTS, qint64 i64EndTS, int iSWFliterSize, QAtomicInt *pfForceStop)
{
    Q_UNUSED(iSWFliterSize);   // the store's own samples are written (see the closing note of the save)
    if (!pDataStream)
        return true;
    la::files::WaveformBlockSource src;
    src.settingsOnly = fSettingOnly;
    src.view = fileViewState();
    src.rows = m_table.rows();
    src.rowCount = m_table.count();
    src.cursors = &m_cursors;
    src.store = m_store;
    src.startTs = i64StartTS;
    src.endTs = i64EndTS;
    src.hasDecoder = [this](int row) { return decoderAt(row) != nullptr; };
    src.writeDecoder = [this](int row, cBinStream &s) {
        decoderAt(row)->saveSettings(s, la::files::kWaveformBlockVersion);
    };
    src.notes = m_fileNotes;
    la::files::SampleIo io;
    io.progress = progressOf(pFileProgress);
    io.stop = pfForceStop;
    QReadLocker lock(&m_store->rwLock);
    return la::files::writeWaveformBlock(*pDataStream, src, io) == la::files::BlockStatus::Ok;
}

bool WaveformArea::onLoadLAW(cBinStream *pDataStream, QAtomicInt *pFileLoadProgress, QAtomicInt *pfForceStop)
{
    m_fileError.clear();
    m_loadKept = m_loadAnnounced = 0;
    if (!pDataStream)
        return false;
    const la::files::BlockProgress progress = progressOf(pFileLoadProgress);
    lockAndWait();
    progress.add(500);
    auto fail = [&](const QString &why) {
        m_fileError = why;
        unlock();
        return false;
    };

    la::files::WaveformBlockHead head;
    if (la::files::readWaveformBlockHead(*pDataStream, head, &m_fileError) != la::files::BlockStatus::Ok)
        return fail(m_fileError);

    // The rows replace the area's rows (their widgets are made when the page
    // ends the load, reloadUserComments); each decoder is looked up by name.
    onThreadOf(this, [&]() {
        while (m_table.count() > 0)
            onDelLabel(m_table.count() - 1, true);
        for (int i = 0; i < head.rows.count(); ++i) {
            CHINFO &row = head.rows[i];
            if (row.iLabelType == kLaRowProtocol && row.szDecodeName[0])
                row.iDecodeIdx = DecoderCatalog::indexOf(QString::fromLatin1(row.szDecodeName));
            onAddLabel(&row, true);
        }
        m_reportRow = head.view.reportRow;
        m_cursors = head.cursors;
    });
    progress.add(500);

    if (!head.settingsOnly) {
        la::files::SampleIo io;
        io.progress = progress;
        io.stop = pfForceStop;
        io.error = &m_fileError;
        io.room = m_prepareStore;
        io.kept = &m_loadKept;
        io.announced = &m_loadAnnounced;
        const la::files::BlockStatus st = la::files::readSampleSection(*pDataStream, *m_store, head.version, io);
        onThreadOf(this, [&]() {
            m_levels.clear();
            m_force = true;
        });
        if (st != la::files::BlockStatus::Ok) {
            if (pfForceStop)
                pfForceStop->storeRelease(1);
            return fail(m_fileError);
        }
        m_session->finishWriting();
    }
    progress.add(500);

    std::vector<la::files::WaveformNote> notes;
    const la::files::DecoderReader readDecoder = [&](int row, cBinStream &s, int version) {
        LaDecodeHandler *h = nullptr;
        onThreadOf(this, [&]() { h = ensureDecodeHandler(row, Qt::QueuedConnection); });
        return h && h->loadSettings(s, version);
    };
    if (la::files::readWaveformBlockTail(*pDataStream, head, readDecoder, notes, &m_fileError) !=
        la::files::BlockStatus::Ok)
        return fail(m_fileError);

    onThreadOf(this, [&]() {
        m_fileNotes = std::move(notes);
        const la::files::WaveformViewState &v = head.view;
        m_fileViewWord = v.reservedView;
        m_layout.label = la::files::loadedLabelRect(v.labelRect);
        m_layout.side[0] = v.channelRect;
        m_trigPos = v.triggerPos;
        m_trigValid = v.triggerValid;
        m_dsoDelay = v.dsoPhase;
        m_vScrollOffset = qMax(0, v.vScroll);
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
    });
    progress.add(500);
    unlock();
    return true;
}

bool WaveformArea::onLoadForeignLAW(la::files::WaveFileLoader *pWaveFileLoader)
{
    if (!pWaveFileLoader)
        return false;
    la::files::WaveFileLoader &w = *pWaveFileLoader;
    onThreadOf(this, [&]() {
        while (m_table.count() > 0)
            onDelLabel(m_table.count() - 1, true);
        const la::files::WaveformViewState &v = w.view;
        m_fileViewWord = v.reservedView;
        if (!v.labelRect.isEmpty())
            m_layout.label = la::files::loadedLabelRect(v.labelRect);
        if (!v.channelRect.isEmpty())
            m_layout.side[0] = v.channelRect;
        m_trigPos = v.triggerPos;
        m_trigValid = v.triggerValid;
        m_dsoDelay = v.dsoPhase;
        m_vScrollOffset = qMax(0, v.vScroll);
        m_reportRow = v.reportRow;
        m_view.setTimeDivIndex(v.timeDivIndex);
        m_view.setSpan(quint64(qMax<qint64>(v.span, 1)));
        m_view.setViewStart(quint64(qMax<qint64>(v.viewStart, 0)));
        for (int i = 0; i < w.rows.count() && i < kLaMaxRows; ++i) {
            CHINFO &row = w.rows[i];
            if (row.iLabelType == kLaRowProtocol && row.szDecodeName[0])
                row.iDecodeIdx = DecoderCatalog::indexOf(QString::fromLatin1(row.szDecodeName));
            onAddLabel(&row, true);
            const int added = m_table.count() - 1;
            const la::files::ForeignDecoderRecord &d = w.decoders.size() > size_t(i) ? w.decoders[size_t(i)]
                                                                                       : la::files::ForeignDecoderRecord();
            if (!d.present || added < 0 || m_table.row(added).iLabelType != kLaRowProtocol)
                continue;
            if (LaDecodeHandler *h = ensureDecodeHandler(added, Qt::AutoConnection)) {
                h->initForImport(d.optionWord, d.triggerTime, d.values.data(), d.channels.data(),
                                 quint32(d.extra64), quint32(d.extra32));
            }
        }
        m_cursors = w.cursors;
        m_force = true;
    });
    return true;
}

bool WaveformArea::saveSampleStore(cBinStream &stream, bool release, QAtomicInt *progress, bool filtered)
{
    Q_UNUSED(filtered);   // the store holds what the page shows
    la::files::SampleIo io;
    io.progress = progressOf(progress);
    la::files::BlockStatus st;
    {
        QReadLocker lock(&m_store->rwLock);
        st = la::files::writeSampleSection(stream, *m_store, 0, m_store->count() - 1, -1, -1, io);
    }
    if (release) {
        lockAndWait();
        onThreadOf(this, [&]() {
            for (LaDecodeHandler *h : decoders()) {
                if (h) {
                    h->abortDecode();
                    h->clearResults();
                }
            }
            m_session->clear();
        });
    }
    io.progress.add(1000);
    return st == la::files::BlockStatus::Ok && !stream.hasError();
}

bool WaveformArea::loadSampleStore(cBinStream &stream, QAtomicInt *progress)
{
    m_fileError.clear();
    lockAndWait();
    if (stream.atEnd()) {
        unlock();
        return true;
    }
    la::files::SampleIo io;
    io.progress = progressOf(progress);
    io.error = &m_fileError;
    // The page's own samples come back whole (it held them before).
    if (m_prepareStore)
        io.room = [this](qint64 n) {
            m_prepareStore(n);
            return n;
        };
    const la::files::BlockStatus st = la::files::readSampleSection(stream, *m_store, la::files::kWaveformBlockVersion, io);
    if (st == la::files::BlockStatus::Ok)
        m_session->finishWriting();   // the index and the blocks of the samples read
    else
        onThreadOf(this, [&]() { m_levels.clear(); });
    onThreadOf(this, [&]() { m_force = true; });
    unlock();
    return st == la::files::BlockStatus::Ok;
}

bool WaveformArea::onCvtSaveLAW(cBinStream *pDataStream, qint32 i32FWID, bool fMappingMode, int *piProgress)
{
    Q_UNUSED(piProgress);
    if (!pDataStream)
        return true;
    const la::files::ChannelRemap remap = la::files::convertedChannelRemap(i32FWID, fMappingMode);
    la::files::WaveformBlockSource src;
    src.version = la::files::kConvertedBlockVersion;
    src.view = fileViewState();
    src.rows = m_table.rows();
    src.rowCount = m_table.count();
    src.cursors = &m_cursors;
    src.store = m_store;
    src.convert = &remap;
    src.channelsOf = [&](int row) {
        const CHINFO &r = m_table.row(row);
        std::vector<qint32> out;
        for (int k = 0; k < r.iChCount && r.piChList; ++k)
            out.push_back(r.piChList[k] >= 0 && r.piChList[k] < kLaExtDsoChannelBase ? remap.channel(r.piChList[k])
                                                                                    : r.piChList[k]);
        return out;
    };
    src.hasDecoder = [this](int row) { return decoderAt(row) != nullptr; };
    src.writeDecoder = [&](int row, cBinStream &s) {
        // The decoder's settings with the channels of its inputs moved like the rows'.
        QByteArray bytes;
        {
            cBinStream tmp(&bytes, QIODevice::WriteOnly);
            decoderAt(row)->saveSettings(tmp, la::files::kConvertedBlockVersion);
            tmp.finish();
        }
        constexpr int kMapAt = 2 + 8 + 32 * 4, kMapEntries = 256;
        for (int i = 0; i < kMapEntries && kMapAt + 4 * i + 4 <= bytes.size(); ++i) {
            auto *p = reinterpret_cast<uchar *>(bytes.data() + kMapAt + 4 * i);
            const qint32 ch = qint32((quint32(p[0]) << 24) | (quint32(p[1]) << 16) | (quint32(p[2]) << 8) | p[3]);
            if (ch < 0 || ch >= kLaExtDsoChannelBase)
                continue;
            const quint32 moved = quint32(remap.channel(ch));
            p[0] = uchar(moved >> 24);
            p[1] = uchar(moved >> 16);
            p[2] = uchar(moved >> 8);
            p[3] = uchar(moved);
        }
        s.writeRawData(bytes.constData(), bytes.size());
    };
    QReadLocker lock(&m_store->rwLock);
    la::files::writeWaveformBlock(*pDataStream, src, la::files::SampleIo());
    return true;
}
