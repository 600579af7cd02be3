/*
 * Connects a waveform view and its capture session to the code that reads and writes waveform
 * blocks and sample sections, and turns label rows into export rows and jobs. Saving gathers the
 * view's rows, cursors, state and notes into a block source with callbacks into the session's
 * decoders, then writes it under the store's read lock. Loading freezes the view and hands over
 * the rows first, then the samples, then the decoders' settings, because decoders are asked for by
 * row. A failed load returns false and unfreezes the view.
 */
#include "la/files/LaWaveformFiles.h"

#include "la/decode/DecoderCatalog.h"
#include "la/decode/LaBusValue.h"
#include "la/decode/LaDecodeHandler.h"
#include "la/files/WaveFileLoader.h"
#include "la/store/LaCaptureSession.h"
#include "la/store/WfmList.h"

#include <QReadLocker>

namespace la::files {

namespace {

BlockProgress progressOf(QAtomicInt *counter)
{
    BlockProgress p;
    p.counter = counter;
    return p;
}

// Every decode result of a session is a protocol row's decode handler.
LaDecodeHandler *decoderOf(const LaCaptureSession &session, int row)
{
    return static_cast<LaDecodeHandler *>(session.decodeResult(row));
}

// The source borrows more than it copies: it points at the caller's cursors and the view's row
// array, and hasDecoder refers to the session. The cursors must therefore sit in a local of the
// caller that lives until the block is written.
WaveformBlockSource sourceOf(WaveformFileView &view, const CURSOR_INFO &cursors,
                             const std::vector<WaveformNote> &notes)
{
    WaveformBlockSource src;
    src.view = view.fileViewState();
    src.rows = view.fileRows();
    src.rowCount = view.fileRowCount();
    src.cursors = &cursors;
    src.store = view.fileSession().store();
    src.notes = notes;
    LaCaptureSession &session = view.fileSession();
    src.hasDecoder = [&session](int row) { return decoderOf(session, row) != nullptr; };
    return src;
}

} // namespace

bool saveWaveformBlock(cBinStream &stream, WaveformFileView &view, bool settingsOnly, QAtomicInt *progress,
                       qint64 startTs, qint64 endTs, QAtomicInt *stop)
{
    const CURSOR_INFO cursors = view.fileCursors();
    WaveformBlockSource src = sourceOf(view, cursors, view.fileNotes());
    LaCaptureSession &session = view.fileSession();
    src.settingsOnly = settingsOnly;
    src.startTs = startTs;
    src.endTs = endTs;
    // Uses the decoder without a null test, so this may run only for rows where hasDecoder answers
    // true.
    src.writeDecoder = [&session](int row, cBinStream &s) {
        decoderOf(session, row)->saveSettings(s, kWaveformBlockVersion);
    };
    SampleIo io;
    io.progress = progressOf(progress);
    io.stop = stop;
    QReadLocker lock(&session.store()->rwLock);
    return writeWaveformBlock(stream, src, io) == BlockStatus::Ok;
}

bool loadWaveformBlock(cBinStream &stream, WaveformFileView &view, WaveformReadIo &io)
{
    io.error.clear();
    // Cleared first, so that a failure ahead of the sample section reports no samples from an
    // earlier read.
    io.kept = io.announced = 0;
    const BlockProgress progress = progressOf(io.progress);
    view.freezeForFile(true);
    progress.add(500);
    // Every failing exit goes through here: a plain return would leave the display frozen and
    // io.error empty.
    auto fail = [&](const QString &why) {
        io.error = why;
        view.freezeForFile(false);
        return false;
    };

    WaveformBlockHead head;
    QString why;
    if (readWaveformBlockHead(stream, head, &why) != BlockStatus::Ok)
        return fail(why);
    // The rows replace the view's rows; each decoder is looked up by name.
    for (int i = 0; i < head.rows.count(); ++i) {
        // A reference, so the index changes in head.rows itself, which is copied to the view below
        // and later passed to the tail reader. A row without a decoder name keeps the index it was
        // read with.
        CHINFO &row = head.rows[i];
        if (row.iLabelType == kLaRowProtocol && row.szDecodeName[0])
            row.iDecodeIdx = DecoderCatalog::indexOf(QString::fromLatin1(row.szDecodeName));
    }
    QVector<CHINFO> rows;
    for (int i = 0; i < head.rows.count(); ++i)
        rows.append(head.rows[i]);
    // Must come before the tail is read: readDecoder asks the view for a decoder by row number, so
    // the view has to hold the file's rows by then.
    view.takeFileRows(rows, head.view.reportRow, head.cursors);
    progress.add(500);

    LaCaptureSession &session = view.fileSession();
    if (!head.settingsOnly) {
        SampleIo sio;
        sio.progress = progress;
        sio.stop = io.stop;
        sio.error = &why;
        sio.room = io.room;
        sio.kept = &io.kept;
        sio.announced = &io.announced;
        const BlockStatus st = readSampleSection(stream, *session.store(), head.version, sio);
        // Called before the status is tested, because a failed read has changed the store too.
        view.fileSamplesChanged();
        if (st != BlockStatus::Ok) {
            if (io.stop)
                io.stop->storeRelease(1);
            return fail(why);
        }
        // Reached only after a complete read; a settings-only block leaves the session's samples
        // alone.
        session.finishWriting();
    }
    progress.add(500);

    std::vector<WaveformNote> notes;
    const DecoderReader readDecoder = [&view](int row, cBinStream &s, int version) {
        LaDecodeHandler *h = view.fileDecoder(row);
        return h && h->loadSettings(s, version);
    };
    if (readWaveformBlockTail(stream, head, readDecoder, notes, &why) != BlockStatus::Ok)
        return fail(why);
    // Handed over last, so a tail that fails leaves the view's own state and notes as they were.
    view.takeFileState(head.view, std::move(notes));
    progress.add(500);
    view.freezeForFile(false);
    return true;
}

// Works in two passes: the rows are handed over complete before the second pass asks the view for
// their decoders by index. Rows from kMaxRows on are dropped, and decoder record i belongs to row
// i.
void takeForeignWaveform(const WaveFileLoader &loader, WaveformFileView &view)
{
    QVector<CHINFO> rows;
    for (int i = 0; i < loader.rows.count() && i < LaCaptureSession::kMaxRows; ++i) {
        CHINFO row = loader.rows[i];
        if (row.iLabelType == kLaRowProtocol && row.szDecodeName[0])
            row.iDecodeIdx = DecoderCatalog::indexOf(QString::fromLatin1(row.szDecodeName));
        rows.append(row);
    }
    view.takeFileRows(rows, loader.view.reportRow, loader.cursors);
    for (int i = 0; i < rows.size(); ++i) {
        // The arms are an element and a temporary, so the conditional yields a copy, and binding
        // it to the const reference keeps it alive for this turn of the loop.
        const ForeignDecoderRecord &d = loader.decoders.size() > size_t(i) ? loader.decoders[size_t(i)]
                                                                            : ForeignDecoderRecord();
        if (!d.present || rows[i].iLabelType != kLaRowProtocol)
            continue;
        if (LaDecodeHandler *h = view.fileDecoder(i))
            h->initForImport(d.optionWord, d.triggerTime, d.values.data(), d.channels.data(), quint32(d.extra64),
                             quint32(d.extra32));
    }
    // Rectangles the file does not give keep the view's.
    WaveformViewState v = loader.view;
    const WaveformViewState now = view.fileViewState();
    if (v.labelRect.isEmpty())
        v.labelRect = now.labelRect;
    if (v.channelRect.isEmpty())
        v.channelRect = now.channelRect;
    // The view's own notes are passed back, so they survive the import.
    view.takeFileState(v, view.fileNotes());
}

// Writes all stored samples, index 0 to count - 1 with both ends included. With release the view
// is still frozen on return; a later loadSwapSamples() unfreezes it.
bool saveSwapSamples(cBinStream &stream, WaveformFileView &view, bool release, QAtomicInt *progress)
{
    SampleIo io;
    io.progress = progressOf(progress);
    LaCaptureSession &session = view.fileSession();
    BlockStatus st;
    {
        // The inner block ends the read lock before releaseSamples() empties this same store.
        WFM_LIST &store = *session.store();
        QReadLocker lock(&store.rwLock);
        st = writeSampleSection(stream, store, 0, store.count() - 1, -1, -1, io);
    }
    if (release) {
        view.freezeForFile(true);
        view.releaseSamples();
    }
    io.progress.add(1000);
    return st == BlockStatus::Ok && !stream.hasError();
}

bool loadSwapSamples(cBinStream &stream, WaveformFileView &view, WaveformReadIo &io)
{
    io.error.clear();
    view.freezeForFile(true);
    // An empty image brings nothing back: the store stays as it is and the call succeeds, still
    // ending the freeze.
    if (stream.atEnd()) {
        view.freezeForFile(false);
        return true;
    }
    QString why;
    SampleIo sio;
    sio.progress = progressOf(io.progress);
    sio.error = &why;
    sio.room = io.room;
    sio.kept = &io.kept;
    sio.announced = &io.announced;
    LaCaptureSession &session = view.fileSession();
    const BlockStatus st = readSampleSection(stream, *session.store(), kWaveformBlockVersion, sio);
    view.fileSamplesChanged();
    if (st == BlockStatus::Ok)
        session.finishWriting();   // the index and the blocks of the samples read
    view.freezeForFile(false);
    io.error = why;
    return st == BlockStatus::Ok;
}

// Writes the view as a block of kConvertedBlockVersion with its channel numbers moved. The move
// happens in two places, the rows' channel lists and the input maps inside the decoders' settings;
// if one were missed, a decoder would read other channels than its row shows. The source gets an
// empty list of notes.
void saveConvertedBlock(cBinStream &stream, WaveformFileView &view, qint32 firmwareId, bool mapping)
{
    const ChannelRemap remap = convertedChannelRemap(firmwareId, mapping);
    const CURSOR_INFO cursors = view.fileCursors();
    WaveformBlockSource src = sourceOf(view, cursors, {});
    LaCaptureSession &session = view.fileSession();
    src.version = kConvertedBlockVersion;
    src.convert = &remap;
    const CHINFO *rows = view.fileRows();
    src.channelsOf = [&](int row) {
        const CHINFO &r = rows[row];
        std::vector<qint32> out;
        // Channels from 0 up to kLaExtDsoChannelBase are moved; negative numbers and those from
        // the base on pass unchanged.
        for (int k = 0; k < r.iChCount && r.piChList; ++k)
            out.push_back(r.piChList[k] >= 0 && r.piChList[k] < kLaExtDsoChannelBase ? remap.channel(r.piChList[k])
                                                                                    : r.piChList[k]);
        return out;
    };
    src.writeDecoder = [&](int row, cBinStream &s) {
        // The decoder's settings with the channels of its inputs moved like the rows'.
        QByteArray bytes;
        {
            // Scoped so that the stream is finished and gone before its bytes are patched below.
            cBinStream tmp(&bytes, QIODevice::WriteOnly);
            decoderOf(session, row)->saveSettings(tmp, kConvertedBlockVersion);
            tmp.finish();
        }
        // The map starts at byte 2 + 8 + 128 = 138 with four bytes an entry, so entry 3 lies at
        // 150 to 153. The size test ends the loop early when the settings are shorter than the
        // full map.
        constexpr int kMapAt = 2 + 8 + 32 * 4, kMapEntries = 256;
        for (int i = 0; i < kMapEntries && kMapAt + 4 * i + 4 <= bytes.size(); ++i) {
            auto *p = reinterpret_cast<uchar *>(bytes.data() + kMapAt + 4 * i);
            // Entries are read high byte first and written back the same way, so channel 5 is 00
            // 00 00 05 and the settings keep their length.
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
    QReadLocker lock(&session.store()->rwLock);
    writeWaveformBlock(stream, src, SampleIo());
}

// ---- Exports -----------------------------------------------------------------------

std::vector<ExportRow> exportRowsOf(const CHINFO *rows, int count, const LaCaptureSession &session)
{
    // The rows must be the session's rows counted from 0, because the index also selects the
    // decode result.
    std::vector<ExportRow> out;
    for (int i = 0; i < count; ++i) {
        const CHINFO &c = rows[i];
        ExportRow r;
        // Bus and protocol rows keep their kinds; oscilloscope rows export nothing.
        r.kind = int(c.iLabelType);
        r.name = c.name().toUtf8();
        LaDecodeHandler *h = c.iLabelType == kLaRowProtocol ? decoderOf(session, i) : nullptr;
        int inputs = 0;
        const int *decoderChannels = nullptr;
        if (h) {
            inputs = int(h->context().inputsInUse);
            // When the decoder reports no inputs in use, the plugin is asked for its input count
            // instead, capped at 256.
            if (inputs == 0) {
                LaDecoderPluginInfo info;
                std::memset(&info, 0, sizeof info);
                if (h->api().GetPluginInfo && h->api().GetPluginInfo(&info))
                    inputs = int(qMin<quint32>(info.inputCount, 256));
            }
            decoderChannels = h->context().channelMap;
        }
        if (decoderChannels && inputs > 0) {
            // A protocol row exports the channels its decoder reads, in input order.
            for (int k = 0; k < inputs; ++k) {
                // Unassigned inputs are left out and later ones move up: a map of 4, -1, 6 exports
                // channels 4 and 6.
                if (decoderChannels[k] >= 0)
                    r.channels.push_back(decoderChannels[k]);
            }
        } else if (c.piChList) {
            // Also taken by a protocol row with no decoder or no known inputs. A negative count
            // gives an empty list.
            r.channels.assign(c.piChList, c.piChList + qMax(0, c.iChCount));
        }
        r.radix = c.iValueType;
        if (h && h->hasResults()) {
            r.firstTextPs = h->firstResultTime();
            // Holds the bare handler pointer, so the decoder must outlive the export. Without
            // results texts stays unset, and the text exports then follow no text for the row.
            r.texts = [h](ExportTextGroup *g) {
                if (!g)
                    return h->nextExportText(nullptr);
                LaDecodeExportRecord rec;
                if (!h->nextExportText(&rec))
                    return false;
                g->startPs = rec.startPs;
                g->endPs = rec.endPs;
                g->text = QByteArray(rec.text);
                return true;
            };
        }
        out.push_back(std::move(r));
    }
    return out;
}

// The job borrows the store, progress and stop pointers, which must stay valid until the export
// returns. Its error pointer is not set here, so a caller that wants the message sets it on the
// returned job.
ExportJob exportJobOf(const LaCaptureSession &session, std::vector<ExportRow> rows, int *progress, qint64 startTs,
                      qint64 endTs, qint64 sampleRate, bool stateMode, const volatile quint8 *stop,
                      std::function<bool()> keepUnfinished, QAtomicInt *sharedProgress)
{
    ExportJob j;
    j.sharedProgress = sharedProgress;
    j.store = session.store();
    j.startTs = startTs;
    j.endTs = endTs;
    j.sampleRate = sampleRate;
    j.stateMode = stateMode;
    j.rows = std::move(rows);
    j.progress = progress;
    j.stop = stop;
    j.keepUnfinished = std::move(keepUnfinished);
    // Rounds the width up to whole bytes: a 12-bit bus passes 2 bytes and the exact bit count.
    j.formatBus = [](const quint8 *value, int bits, int radix, std::string &out) {
        out = LaBusValue(value, (bits + 7) / 8, bits).toString(radix).toLatin1().toStdString();
    };
    return j;
}

} // namespace la::files
