// The run over a page's sample store: the block files beside the store and the
// worker thread (the block filter itself is in SWGlitchFilter.cpp).
#include "la/config/SWGlitchFilter.h"

#include "la/store/WfmList.h"

#include <QCoreApplication>
#include <QFile>
#include <QReadLocker>
#include <QWriteLocker>

#include <cstring>
#include <memory>

static_assert(Q_BYTE_ORDER == Q_LITTLE_ENDIAN, "the block files are written in host order");

// Whole-number division: 2-byte entries give 524288 to a block, 4-byte entries 262144. A width of
// zero or less gives 0, which runSWFilter turns into an error.
qint64 swFilterBlockEntries(int bytesPerSample)
{
    return bytesPerSample > 0 ? 1048576 / bytesPerSample : 0;
}

// Folder and stem are joined as they stand, so block 3 of stem "S" is "S3.bin" here and "S_3.bin"
// once filtered; the underscore alone keeps the two apart.
QString swFilterOriginalPath(const QString &folder, const QString &stem, qint64 block)
{
    return folder + stem + QString::number(block) + QStringLiteral(".bin");
}

QString swFilterFilteredPath(const QString &folder, const QString &stem, qint64 block)
{
    return folder + stem + QLatin1Char('_') + QString::number(block) + QStringLiteral(".bin");
}

QString swFilterDefaultStem()
{
    return QStringLiteral("SWFilter%1").arg(QCoreApplication::applicationPid());
}

// The length is compared before the read, so *out is left alone when the file is missing or has
// another size; only a read that comes up short can leave partial bytes in it.
bool swFilterReadOriginalBlock(const QString &folder, const QString &stem, qint64 block, qint64 entries,
                               int bytesPerSample, QByteArray *out)
{
    QFile f(swFilterOriginalPath(folder, stem, block));
    const qint64 want = entries * bytesPerSample;
    if (entries < 0 || bytesPerSample <= 0 || !f.open(QIODevice::ReadOnly) || f.size() != want)
        return false;
    *out = f.readAll();
    return out->size() == want;
}

namespace {

// Free functions have no tr() of their own; the fixed context files their messages under the
// thread class.
QString tr(const char *text)
{
    return QCoreApplication::translate("SWFilterThread", text);
}

// write() returns -1 on an error and may return fewer bytes than asked; the comparison turns both
// into false.
bool writeAll(QFile &f, const void *data, qint64 n)
{
    return f.write(static_cast<const char *>(data), n) == n;
}

bool readAll(QFile &f, void *data, qint64 n)
{
    return f.read(static_cast<char *>(data), n) == n;
}

} // namespace

// Two passes over the same block numbers: the first copies, filters and writes each block to its
// file, the second rebuilds the store from those files. Every early return leaves ok false and
// sets an error text.
SWFilterResult runSWFilter(const SWFilterJob &job)
{
    SWFilterResult result;
    WFM_LIST *store = job.store;
    if (!store || !store->pTimeList || !store->pDataList) {
        result.error = tr("No sample store to filter.");
        return result;
    }
    const int bps = store->u16SampleBytes;
    const qint64 B = swFilterBlockEntries(bps);
    if (B <= 0) {
        result.error = tr("The sample store has no entry width.");
        return result;
    }
    // Read once; the block sizes of both passes are derived from this one count.
    qint64 total = 0;
    {
        QReadLocker lock(&store->rwLock);
        total = store->count();
    }
    // The limit is the largest qint32: updateSize reports the count as an int.
    if (total > 0x7fffffff) {
        result.error = tr("The capture is too large for the software glitch filter.");
        return result;
    }
    const int channels = qMin(job.channelCount, 256);
    // One block's worth, or the whole capture if that is smaller: 1000 entries of 2 bytes take
    // 8000 bytes of times and 2000 of samples. Both passes use these buffers.
    std::unique_ptr<quint64[]> times(new quint64[size_t(qMin(B, qMax<qint64>(total, 1)))]);
    std::unique_ptr<quint8[]> samples(new quint8[size_t(qMin(B, qMax<qint64>(total, 1)) * bps)]);
    // Lives outside the loop so that an edge at the start of a block is still measured against the
    // channel's last edge in the block before. Blocks must therefore be filtered in order.
    SWFilterRunState state;
    quint8 enable[256];
    std::memcpy(enable, job.enable, sizeof enable);
    for (int c = channels; c < 256; ++c)
        enable[c] = 0;
    // Channels from 128 up are never filtered, whatever the job asks for.
    for (int c = 128; c < 256; ++c)
        enable[c] = 0;

    // Filtering phase: nothing in the store changes.
    qint64 blocks = 0;
    for (qint64 i = 0; i * B < total; ++i) {
        if (job.cancel && job.cancel->load()) {
            result.cancelled = true;
            result.error = tr("The software glitch filter was cancelled; the capture is unchanged.");
            return result;
        }
        if (job.updateSize)
            job.updateSize(int(total));
        const qint64 first = i * B;
        // The last block takes what is left: 1200000 entries of 2 bytes make blocks of 524288,
        // 524288 and 151424.
        const qint64 E = qMin(B, total - first);
        {
            // The lock covers only the copying; file access and filtering work on the private
            // buffers.
            QReadLocker lock(&store->rwLock);
            qint64 at = 0;
            // The entries may come in several runs; `at` counts those already copied, so the runs
            // end up back to back.
            forEachListRun(store->pTimeList, first, E, [&](const quint64 *p, qint64 k) {
                std::memcpy(times.get() + at, p, size_t(k) * 8);
                at += k;
            });
            // Without this flag the store's samples are not used at all, since an earlier run may
            // have filtered them; the input is then the file that run left.
            if (job.saveOriginal) {
                at = 0;
                store->forEachStateRun(first, E, [&](const quint8 *p, qint64 k) {
                    std::memcpy(samples.get() + at * bps, p, size_t(k) * bps);
                    at += k;
                });
            }
        }
        const QString original = swFilterOriginalPath(job.folder, job.stem, i);
        if (job.saveOriginal) {
            QFile f(original);
            if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || !writeAll(f, samples.get(), E * bps)) {
                result.error = tr("The unfiltered samples could not be written to %1.").arg(original);
                return result;
            }
        }
        {
            // Both cases read the file, so what is filtered is exactly what is on disk. The
            // writing QFile above has gone out of scope by now, which closed it and wrote out its
            // buffer. A file left from a block of another length is refused by its size.
            QFile f(original);
            if (!f.open(QIODevice::ReadOnly) || f.size() != E * bps || !readAll(f, samples.get(), E * bps)) {
                result.error = tr("The unfiltered samples of block %1 could not be read from %2.").arg(i).arg(original);
                return result;
            }
        }
        // A store with an entry every sample period: changes are judged by index.
        quint64 period = 0;
        // Decided per block; the two ways may alternate because they leave the same state behind.
        // A block of one entry has no period and takes the general way.
        if (swFilterEvenSpacing(times.get(), E, &period))
            swFilterBlockEven(times[0], period, samples.get(), E, bps, channels, enable, job.widthPs, state);
        else
            swFilterBlock(times.get(), samples.get(), E, bps, channels, enable, job.widthPs, state);
        const QString filtered = swFilterFilteredPath(job.folder, job.stem, i);
        QFile out(filtered);
        const qint32 n32 = qint32(E);
        // Count, times, samples: the reload reads them in this order. The flush brings out a
        // failure to write buffered data while the store is still untouched.
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || !writeAll(out, &n32, 4)
            || !writeAll(out, times.get(), E * 8) || !writeAll(out, samples.get(), E * bps) || !out.flush()) {
            result.error = tr("The filtered samples could not be written to %1.").arg(filtered);
            return result;
        }
        ++blocks;
        if (job.progress)
            job.progress(0.5 * double((i + 1) * B) / double(total));
    }
    // The last look at the cancel flag; once the refill starts it runs on.
    if (job.cancel && job.cancel->load()) {
        result.cancelled = true;
        result.error = tr("The software glitch filter was cancelled; the capture is unchanged.");
        return result;
    }

    // Every filtered file must be there and whole before the store is emptied.
    for (qint64 i = 0; i < blocks; ++i) {
        const qint64 E = qMin(B, total - i * B);
        QFile f(swFilterFilteredPath(job.folder, job.stem, i));
        // With 151424 entries of 2 bytes the file must have 4 + 151424 * 10 = 1514244 bytes. A
        // missing file has size 0 and fails as well.
        if (f.size() != 4 + E * (8 + bps)) {
            result.error = tr("The filtered samples of block %1 are incomplete.").arg(i);
            return result;
        }
    }

    // Reload phase.
    {
        QWriteLocker lock(&store->rwLock);
        store->clearEntries();
        for (qint64 i = 0; i < blocks; ++i) {
            QFile f(swFilterFilteredPath(job.folder, job.stem, i));
            qint32 n = 0;
            const qint64 E = qMin(B, total - i * B);
            if (!f.open(QIODevice::ReadOnly) || !readAll(f, &n, 4) || n != E || !readAll(f, times.get(), E * 8)
                || !readAll(f, samples.get(), E * bps)) {
                // Checked above; a file that changed in between still ends the
                // reload with what was appended and an error.
                result.error = tr("The filtered samples of block %1 could not be read.").arg(i);
                store->openForRead();
                return result;
            }
            // The bulk append is used only for times that strictly rise and start after the last
            // stored one. A negative last time has to be tested first: cast to unsigned it would
            // be larger than nearly any time.
            bool rising = store->i64LastTime < 0 || times[0] > quint64(store->i64LastTime);
            for (qint64 k = 1; k < E && rising; ++k)
                rising = times[k] > times[k - 1];
            if (rising) {
                store->appendEntries(times.get(), samples.get(), E);
            } else {
                // Otherwise the entries go in singly, through append().
                for (qint64 k = 0; k < E; ++k)
                    store->append(times[k], samples.get() + k * bps, quint32(bps));
            }
            if (job.progress)
                job.progress(0.5 + 0.5 * double(i) / double(blocks));
        }
        // Follows clearEntries() on both ways out, the failed reload included.
        store->openForRead();
    }
    result.ok = true;
    result.blocks = blocks;
    return result;
}

SWFilterThread::SWFilterThread(const SWFilterJob &job, QObject *parent) : QThread(parent), m_job(job)
{
}

// Works on a copy of the job with the cancel flag and callbacks pointed at this object. Both
// passes report through sig_Load_Processing, 0 to 0.5 and then from 0.5 on. m_result is set before
// Done is emitted, so a receiver of Done can read it.
void SWFilterThread::run()
{
    SWFilterJob job = m_job;
    job.cancel = &m_cancel;
    job.progress = [this](double p) { emit sig_Load_Processing(p); };
    job.updateSize = [this](int n) { emit sig_UpdateSize(n); };
    m_result = runSWFilter(job);
    emit Done();
}
