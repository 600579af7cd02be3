#include "la/files/LaWaveformBlock.h"

#include <QReadLocker>
#include <QWriteLocker>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <deque>
#include <future>
#include <memory>
#include <system_error>

namespace la::files {

namespace {

void putLe32(char *p, quint32 v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = char((v >> (8 * i)) & 0xFF);
}

quint32 getLe32(const char *p)
{
    quint32 v = 0;
    for (int i = 0; i < 4; ++i)
        v |= quint32(quint8(p[i])) << (8 * i);
    return v;
}

// Copies the bytes of a fixed-size text field before its terminating zero.
void copyText(char *dest, const char *src, int size)
{
    int n = 0;
    while (n < size && src[n] != '\0')
        ++n;
    std::memcpy(dest, src, size_t(n));
}

void setError(QString *error, const QString &text)
{
    if (error && error->isEmpty())
        *error = text;
}

bool stopSet(const QAtomicInt *stop)
{
    return stop && stop->loadAcquire() != 0;
}

// Reads exactly `count` raw bytes (repeating the short reads of block mode);
// returns the number read.
qint64 readFully(cBinStream &stream, char *buffer, qint64 count)
{
    qint64 done = 0;
    while (done < count) {
        const int n = stream.readRawData(buffer + done, int(count - done));
        if (n <= 0)
            break;
        done += n;
    }
    return done;
}

} // namespace

// ---- Rows -------------------------------------------------------------------

CHINFO &BlockRows::append()
{
    m_rows.emplace_back();
    CHINFO &row = m_rows.back();
    std::memset(static_cast<void *>(&row), 0, sizeof(CHINFO));
    return row;
}

void BlockRows::clear()
{
    for (CHINFO &row : m_rows)
        row.clear();
    m_rows.clear();
}

void encodeRowImage(const CHINFO &row, char *image)
{
    std::memset(image, 0, kRowImageBytes);
    putLe32(image + 0, row.iLabelType);
    putLe32(image + 4, quint32(row.iChCount));
    putLe32(image + 8, row.iColorIdx);
    putLe32(image + 12, quint32(row.iHeight));
    putLe32(image + 16, quint32(row.iDecodeIdx));
    putLe32(image + 20, quint32(row.iValueType));
    putLe32(image + 24, row.uFlags & 1u);
    const quint64 scale = quint64(row.i64VoltDiv);
    putLe32(image + 32, quint32(scale));
    putLe32(image + 36, quint32(scale >> 32));
    putLe32(image + 40, quint32(row.iVoltOffset));
    copyText(image + 48, row.szDecodeName, 16);
    copyText(image + 64, row.szLabelName, 32);
}

void decodeRowImage(const char *image, CHINFO &row)
{
    std::memset(static_cast<void *>(&row), 0, sizeof(CHINFO));
    row.iLabelType = getLe32(image + 0);
    row.iChCount = qint32(getLe32(image + 4));
    row.iColorIdx = getLe32(image + 8);
    row.iHeight = qint32(getLe32(image + 12));
    row.iDecodeIdx = -1;
    row.iValueType = qint32(getLe32(image + 20));
    row.uFlags = getLe32(image + 24);
    row.i64VoltDiv = qint64(quint64(getLe32(image + 32)) | (quint64(getLe32(image + 36)) << 32));
    row.iVoltOffset = qint32(getLe32(image + 40));
    // The name fields keep a terminating zero: at most 15 and 31 bytes are taken.
    copyText(row.szDecodeName, image + 48, 15);
    copyText(row.szLabelName, image + 64, 31);
}

int storeBitsForSampleBytes(int sampleBytes)
{
    int bits = 8;
    while (bits < sampleBytes * 8)
        bits *= 2;
    return bits;
}

QRect loadedLabelRect(const QRect &stored)
{
    if (stored.right() - stored.left() < 74)
        return QRect(QPoint(0, 0), QPoint(74, 149));
    return stored;
}

// ---- Sample section ---------------------------------------------------------

namespace {

// Raw bytes in writes of at most a piece, so that a compressed block ends
// within a piece of its threshold.
void writePieces(cBinStream &stream, const char *p, qint64 n)
{
    while (n > 0) {
        const int k = int(std::min<qint64>(n, kSamplePieceBytes));
        stream.writeRawData(p, k);
        p += k;
        n -= k;
    }
}

} // namespace

BlockStatus writeSampleSection(cBinStream &stream, const WFM_LIST &store, qint64 first, qint64 last,
                               qint64 startTs, qint64 endTs, const SampleIo &io)
{
    const qint64 available = store.count();
    if (available == 0 || last < first) {
        first = 0;
        last = -1;
    }
    first = std::max<qint64>(first, 0);
    last = std::min<qint64>(last, available - 1);
    const qint64 count = last >= first ? last - first + 1 : 0;
    const int width = store.u16SampleBytes;
    stream << qint32(count) << qint32(width);
    if (count == 0)
        return BlockStatus::Ok;

    const int entry = io.progress.value();
    // Runs of the store's lists go to the stream as they lie in memory, in
    // pieces of 1,048,576 bytes; the first and last times may be replaced.
    const bool replaceFirst = startTs != -1;
    const bool replaceLast = endTs != -1 && !(last == first && replaceFirst);
    const qint64 perPiece = kSamplePieceBytes / 8;
    for (qint64 k = first; k <= last;) {
        const qint64 n = std::min(perPiece, last - k + 1);
        qint64 at = k;
        forEachListRun(store.pTimeList, k, n, [&](const quint64 *p, qint64 len) {
            if (at == first && replaceFirst) {
                stream.writeRawData(reinterpret_cast<const char *>(&startTs), 8);
                ++p;
                --len;
                ++at;
            }
            const bool endsHere = replaceLast && len > 0 && at + len - 1 == last;
            if (endsHere)
                --len;
            if (len > 0)
                writePieces(stream, reinterpret_cast<const char *>(p), len * 8);
            if (endsHere)
                stream.writeRawData(reinterpret_cast<const char *>(&endTs), 8);
            at += len + (endsHere ? 1 : 0);
        });
        k += n;
        io.progress.set(entry + int(1500 * (k - first) / count));
        if (k <= last && stopSet(io.stop))
            return BlockStatus::Stopped;
    }
    io.progress.set(entry + 1500);

    // Sample bytes: whole records of `width` bytes (a power of two, so a piece
    // always ends on a record boundary).
    const qint64 recordsPerPiece = std::max<qint64>(kSamplePieceBytes / width, 1);
    for (qint64 k = first; k <= last;) {
        const qint64 n = std::min(recordsPerPiece, last - k + 1);
        forEachListRun(store.pDataList, k * width, n * width, [&](const quint8 *p, qint64 len) {
            writePieces(stream, reinterpret_cast<const char *>(p), len);
        });
        k += n;
        io.progress.set(entry + 1500 + int(1500 * (k - first) / count));
        if (k <= last && stopSet(io.stop))
            return BlockStatus::Stopped;
    }
    io.progress.set(entry + 3000);
    return BlockStatus::Ok;
}

namespace {

BlockStatus shortData(const SampleIo &io, const QString &what)
{
    if (io.stop)
        io.stop->storeRelease(1);
    setError(io.error, QStringLiteral("The capture data end early (%1)").arg(what));
    return BlockStatus::Short;
}

BlockStatus damaged(QString *error, const QString &what)
{
    setError(error, QStringLiteral("The waveform data are damaged: %1").arg(what));
    return BlockStatus::Damaged;
}

// Appends timestamps after checking that they never go back in time.
// Faults in the chunk after the one a reader fills, on another thread, so
// that the reader's copies into fresh memory do not wait for the kernel's page
// faults. One chunk ahead at most; the caller holds the store's write lock.
template <typename T>
class ChunkPrefault
{
public:
    ChunkPrefault(kVListRAM<T> &list, qint64 total) : m_list(list), m_total(total) {}
    ~ChunkPrefault() { wait(); }
    ChunkPrefault(const ChunkPrefault &) = delete;
    ChunkPrefault &operator=(const ChunkPrefault &) = delete;

    // Before the room at the list's tail (`room` elements to the chunk's end) is filled.
    void ahead(qint64 room)
    {
        wait();
        const qint64 next = m_list.Count() + room;
        if (next >= m_total || next < m_done)
            return;
        const qint64 n = std::min<qint64>(kVListRAM<T>::ChunkElements, m_total - next);
        m_list.Reserve(quint64(next + n));
        volatile char *p = reinterpret_cast<volatile char *>(m_list.At(quint64(next)));
        const qint64 bytes = n * qint64(sizeof(T));
        m_done = next + n;
        try {
            m_pending = std::async(std::launch::async, [p, bytes]() {
                for (qint64 at = 0; at < bytes; at += 4096)
                    p[at] = 0;
            });
        } catch (const std::system_error &) {
            // no thread: the reader faults the pages in itself
        }
    }

private:
    void wait()
    {
        if (m_pending.valid())
            m_pending.get();
    }

    kVListRAM<T> &m_list;
    const qint64 m_total;
    qint64 m_done = 0;
    std::future<void> m_pending;
};

// True when the n times never go back from lastTime on (which becomes the last
// of them). One pass without early exit, so that it vectorises.
bool timesInOrder(const quint64 *times, qint64 n, qint64 &lastTime)
{
    if (n <= 0)
        return true;
    bool ok = qint64(times[0]) >= lastTime;
    for (qint64 i = 1; i < n; ++i)
        ok &= qint64(times[i]) >= qint64(times[i - 1]);
    if (ok)
        lastTime = qint64(times[n - 1]);
    return ok;
}

// Checks the order of runs of timestamps already in place on other threads
// while the reader goes on; each run is checked against the one before it here.
class OrderChecks
{
public:
    OrderChecks() = default;
    ~OrderChecks() { wait(); }
    OrderChecks(const OrderChecks &) = delete;
    OrderChecks &operator=(const OrderChecks &) = delete;

    // Queues the check of the n times at p (which stay in place until wait()).
    // False when a check has failed already.
    bool add(const quint64 *p, qint64 n)
    {
        if (n <= 0 || m_failed)
            return !m_failed;
        if (qint64(p[0]) < m_last) {
            m_failed = true;
            return false;
        }
        m_last = qint64(p[n - 1]);
        auto check = [p, n]() {
            qint64 last = qint64(p[0]);
            return timesInOrder(p, n, last);
        };
        try {
            m_pending.push_back(std::async(std::launch::async, check));
        } catch (const std::system_error &) {
            m_failed = !check();   // no thread: checked here
        }
        // Finished checks are collected without waiting; the reader waits only
        // when many are behind (it must not hold up the blocks being unpacked).
        while (!m_pending.empty() &&
               (m_pending.size() > kInFlight ||
                m_pending.front().wait_for(std::chrono::seconds(0)) == std::future_status::ready))
            collectOldest();
        return !m_failed;
    }

    // Waits for every check; true when all times were in order.
    bool wait()
    {
        while (!m_pending.empty())
            collectOldest();
        return !m_failed;
    }

private:
    static constexpr size_t kInFlight = 32;

    void collectOldest()
    {
        if (!m_pending.front().get())
            m_failed = true;
        m_pending.pop_front();
    }

    std::deque<std::future<bool>> m_pending;
    qint64 m_last = 0;   // a time below zero is out of order, as for the first run
    bool m_failed = false;
};

bool appendTimes(WFM_LIST &store, const quint64 *times, qint64 n, qint64 &lastTime)
{
    if (!timesInOrder(times, n, lastTime))
        return false;
    QWriteLocker lock(&store.rwLock);
    store.pTimeList->AppendArray(times, n);
    return true;
}

} // namespace

BlockStatus readSampleSection(cBinStream &stream, WFM_LIST &store, int blockVersion, const SampleIo &io)
{
    qint32 count = 0;
    qint32 width = 2;
    stream >> count;
    if (blockVersion >= 106)
        stream >> width;
    if (stream.hasError())
        return shortData(io, QStringLiteral("sample count"));
    if (count < 0)
        return damaged(io.error, QStringLiteral("a negative sample count"));
    if (width <= 0 || width > kMaxSampleBytes)
        return damaged(io.error, QStringLiteral("a sample width of %1 bytes").arg(width));
    if (!stream.checkCount(quint64(count), quint64(8) + quint64(width)))
        return shortData(io, QStringLiteral("%1 samples announced").arg(count));

    {
        QWriteLocker lock(&store.rwLock);
        if (!store.pTimeList || !store.pDataList)
            store.resetToRam();
        store.clearEntries();
        store.setWidthForStateBytes(width);
    }
    // The samples the store takes (the first ones); the section still holds
    // `total`, the others are read past.
    const qint64 total = count;
    if (io.room)
        count = qint32(qBound<qint64>(0, io.room(total), total));
    if (io.announced)
        *io.announced = total;
    if (io.kept)
        *io.kept = count;
    const int storeBytes = store.u16SampleBytes;
    std::unique_ptr<char[]> buffer(new char[size_t(kSamplePieceBytes)]);
    auto readPast = [&](qint64 bytes) {
        while (bytes > 0) {
            const qint64 n = std::min<qint64>(bytes, kSamplePieceBytes);
            if (readFully(stream, buffer.get(), n) != n)
                return false;
            bytes -= n;
        }
        return true;
    };
    qint64 lastTime = 0;
    const int entry = io.progress.value();

    OrderChecks orderChecks;
    auto finish = [&](BlockStatus status) {
        // The workers unpacking into the store and checking it are done before it changes.
        stream.clearDirectTargets();
        if (!orderChecks.wait() && status == BlockStatus::Ok)
            status = damaged(io.error, QStringLiteral("timestamps out of order"));
        if (status == BlockStatus::Ok) {
            QWriteLocker lock(&store.rwLock);
            store.i64LastTime = count > 0 ? qint64(store.timeAt(count - 1)) : -1;
        } else {
            // Never leave timestamps without their samples.
            QWriteLocker lock(&store.rwLock);
            store.clearEntries();
        }
        return status;
    };

    if (blockVersion < 106) {
        constexpr int kRecord = 10;
        constexpr qint64 kPerPiece = 8192;
        std::unique_ptr<quint64[]> times(new quint64[kPerPiece]);
        std::unique_ptr<quint8[]> states(new quint8[size_t(kPerPiece) * size_t(storeBytes)]());
        qint64 done = 0;
        while (done < count) {
            if (stopSet(io.stop))
                return finish(BlockStatus::Stopped);
            const qint64 n = std::min<qint64>(kPerPiece, count - done);
            if (readFully(stream, buffer.get(), n * kRecord) != n * kRecord)
                return finish(shortData(io, QStringLiteral("sample records")));
            for (qint64 i = 0; i < n; ++i) {
                std::memcpy(&times[size_t(i)], buffer.get() + i * kRecord, 8);
                std::memcpy(&states[size_t(i * storeBytes)], buffer.get() + i * kRecord + 8, 2);
            }
            if (!appendTimes(store, times.get(), n, lastTime))
                return finish(damaged(io.error, QStringLiteral("timestamps out of order")));
            QWriteLocker lock(&store.rwLock);
            store.pDataList->AppendArray(states.get(), n * storeBytes);
            done += n;
            io.progress.set(entry + int(3000 * done / total));
        }
        if (!readPast((total - count) * kRecord))
            return finish(shortData(io, QStringLiteral("sample records")));
        return finish(BlockStatus::Ok);
    }

    // Where the store keeps its lists in memory, both are taken as one region
    // each for the whole section, and the stream unpacks its blocks straight
    // into them; the reads below then only check and count what is there.
    auto *times = dynamic_cast<kVListRAM<quint64> *>(store.pTimeList);
    auto *bytes = dynamic_cast<kVListRAM<quint8> *>(store.pDataList);
    bool timesInPlace = false, bytesInPlace = false;
    if (count > 0) {
        QWriteLocker lock(&store.rwLock);
        if (times) {
            if (quint64 *t = times->ReserveContiguous(count)) {
                stream.addDirectTarget(0, reinterpret_cast<char *>(t), qint64(count) * 8);
                timesInPlace = true;
            }
        }
        if (bytes && storeBytes == width) {
            if (quint8 *d = bytes->ReserveContiguous(qint64(count) * width)) {
                stream.addDirectTarget(total * 8, reinterpret_cast<char *>(d), qint64(count) * width);
                bytesInPlace = true;
            }
        }
    }

    // Timestamps: straight into the store's list where it is kept in memory,
    // else through the piece buffer.
    qint64 done = 0;
    if (times) {
        // A region taken in one piece needs no chunk faulted in ahead.
        ChunkPrefault<quint64> prefault(*times, timesInPlace ? 0 : count);
        while (done < count) {
            if (stopSet(io.stop))
                return finish(BlockStatus::Stopped);
            bool cut = false, back = false;
            {
                QWriteLocker lock(&store.rwLock);
                qint64 room = 0;
                quint64 *dst = times->AppendRoom(room);
                prefault.ahead(room);
                const qint64 n = std::min(room, count - done);
                cut = readFully(stream, reinterpret_cast<char *>(dst), n * 8) != n * 8;
                back = !cut && !orderChecks.add(dst, n);
                if (!cut && !back) {
                    times->CommitAppend(n);
                    done += n;
                }
            }
            if (cut)
                return finish(shortData(io, QStringLiteral("timestamps")));
            if (back)
                return finish(damaged(io.error, QStringLiteral("timestamps out of order")));
            io.progress.set(entry + int(1500 * done / count));
        }
    }
    while (done < count) {
        if (stopSet(io.stop))
            return finish(BlockStatus::Stopped);
        const qint64 n = std::min<qint64>(kSamplePieceBytes / 8, count - done);
        if (readFully(stream, buffer.get(), n * 8) != n * 8)
            return finish(shortData(io, QStringLiteral("timestamps")));
        if (!appendTimes(store, reinterpret_cast<const quint64 *>(buffer.get()), n, lastTime))
            return finish(damaged(io.error, QStringLiteral("timestamps out of order")));
        done += n;
        io.progress.set(entry + int(1500 * done / count));
    }
    if (!readPast((total - count) * 8))
        return finish(shortData(io, QStringLiteral("timestamps")));

    // Sample bytes: straight into the store when the widths agree, else each
    // W-byte sample is widened to the store's record.
    const qint64 perPiece = std::max<qint64>(kSamplePieceBytes / width, 1);
    std::unique_ptr<quint8[]> widened;
    if (storeBytes != width)
        widened.reset(new quint8[size_t(perPiece) * size_t(storeBytes)]());
    done = 0;
    std::unique_ptr<ChunkPrefault<quint8>> bytesPrefault;
    if (bytes && !widened)
        bytesPrefault = std::make_unique<ChunkPrefault<quint8>>(*bytes, bytesInPlace ? 0 : qint64(count) * width);
    while (bytes && !widened && done < count) {
        if (stopSet(io.stop))
            return finish(BlockStatus::Stopped);
        bool cut = false;
        qint64 n = 0;
        {
            QWriteLocker lock(&store.rwLock);
            qint64 room = 0;
            quint8 *dst = bytes->AppendRoom(room);
            bytesPrefault->ahead(room);
            n = std::min(room / width, count - done);
            cut = n > 0 && readFully(stream, reinterpret_cast<char *>(dst), n * width) != n * width;
            if (n > 0 && !cut) {
                bytes->CommitAppend(n * width);
                done += n;
            }
        }
        if (cut)
            return finish(shortData(io, QStringLiteral("sample bytes")));
        if (n <= 0)
            break;   // a chunk that does not end on a sample: the piece buffer takes over
        io.progress.set(entry + 1500 + int(1500 * done / count));
    }
    while (done < count) {
        if (stopSet(io.stop))
            return finish(BlockStatus::Stopped);
        const qint64 n = std::min<qint64>(perPiece, count - done);
        if (readFully(stream, buffer.get(), n * width) != n * width)
            return finish(shortData(io, QStringLiteral("sample bytes")));
        QWriteLocker lock(&store.rwLock);
        if (!widened) {
            store.pDataList->AppendArray(reinterpret_cast<const quint8 *>(buffer.get()), n * width);
        } else {
            for (qint64 i = 0; i < n; ++i)
                std::memcpy(&widened[size_t(i * storeBytes)], buffer.get() + i * width, size_t(width));
            store.pDataList->AppendArray(widened.get(), n * storeBytes);
        }
        done += n;
        io.progress.set(entry + 1500 + int(1500 * done / count));
    }
    if (!readPast((total - count) * width))
        return finish(shortData(io, QStringLiteral("sample bytes")));
    return finish(BlockStatus::Ok);
}

// ---- Conversion -------------------------------------------------------------

ChannelRemap convertedChannelRemap(qint32 firmwareId, bool mapping)
{
    ChannelRemap r;
    if (!mapping)
        return r;
    switch (firmwareId) {
    case 'd':
    case 'p': r.cut = 12; r.hole = 2; break;
    case 'f': r.cut = 4; r.hole = 2; break;
    case 'h': r.cut = 11; r.hole = 1; break;
    case '~': r.cut = 16; r.hole = 2; break;
    default: break;
    }
    return r;
}

void writeConvertedSampleSection(cBinStream &stream, const WFM_LIST &store, const ChannelRemap &remap)
{
    constexpr int kPiece = 4096;
    const qint64 count = store.count();
    stream << qint32(count) << qint32(2);
    char piece[kPiece];
    int filled = 0;
    auto put = [&](const void *p, int n) {
        std::memcpy(piece + filled, p, size_t(n));
        filled += n;
        if (filled == kPiece) {
            stream.writeRawData(piece, filled);
            filled = 0;
        }
    };
    for (qint64 k = 0; k < count; ++k) {
        const quint64 t = store.timeAt(k);
        put(&t, 8);
    }
    if (filled > 0)
        stream.writeRawData(piece, filled);
    filled = 0;
    const int width = store.u16SampleBytes;
    for (qint64 k = 0; k < count; ++k) {
        quint16 v = 0;
        std::memcpy(&v, store.pDataList->DataAt(quint64(k * width)), size_t(std::min(width, 2)));
        v = remap.sample(v);
        put(&v, 2);
    }
    if (filled > 0)
        stream.writeRawData(piece, filled);
}

// ---- Block ------------------------------------------------------------------

void savedRange(const WFM_LIST &store, qint64 startTs, qint64 endTs, qint64 &first, qint64 &last)
{
    const qint64 n = store.count();
    first = 0;
    last = n - 1;
    if (n <= 0)
        return;
    // First index whose time is at or after t, or after t (n when none is).
    auto bound = [&](quint64 t, bool after) {
        qint64 lo = 0, hi = n;
        while (lo < hi) {
            const qint64 mid = lo + (hi - lo) / 2;
            const quint64 at = store.timeAt(mid);
            if (after ? at <= t : at < t)
                lo = mid + 1;
            else
                hi = mid;
        }
        return lo;
    };
    if (startTs != -1)
        first = std::max<qint64>(bound(quint64(std::max<qint64>(startTs, 0)), true) - 1, 0);
    if (endTs != -1)
        last = std::min(bound(quint64(std::max<qint64>(endTs, 0)), false), n - 1);
    if (last < first)
        last = first;
}

BlockStatus writeWaveformBlock(cBinStream &stream, const WaveformBlockSource &src, const SampleIo &io)
{
    const WaveformViewState &v = src.view;
    stream << qint32(kWaveformBlockMagic) << src.version << src.settingsOnly << v.viewStart << v.dataEnd << v.span
           << v.timeDivIndex << v.reservedView << qint32(src.rowCount) << v.labelRect << v.channelRect
           << v.triggerPos << v.dsoPhase << v.triggerValid << v.vScroll;
    if (src.version >= 107)
        stream << v.reportRow;

    QByteArray images(src.rowCount * kRowImageBytes, '\0');
    for (int i = 0; i < src.rowCount; ++i)
        encodeRowImage(src.rows[i], images.data() + i * kRowImageBytes);
    if (!images.isEmpty())
        stream.writeRawData(images.constData(), images.size());
    for (int i = 0; i < src.rowCount; ++i) {
        std::vector<qint32> channels;
        if (src.channelsOf)
            channels = src.channelsOf(i);
        else if (src.rows[i].piChList)
            channels.assign(src.rows[i].piChList, src.rows[i].piChList + std::max(src.rows[i].iChCount, 0));
        if (!channels.empty())
            stream.writeRawData(reinterpret_cast<const char *>(channels.data()), int(channels.size() * 4));
    }
    CURSOR_INFO cursors{};
    if (src.cursors)
        cursors = *src.cursors;
    stream.writeRawData(reinterpret_cast<const char *>(&cursors), int(sizeof(cursors)));
    io.progress.add(1000);

    if (src.convert && !src.settingsOnly) {
        static const WFM_LIST kEmpty;
        writeConvertedSampleSection(stream, src.store ? *src.store : kEmpty, *src.convert);
    } else if (!src.settingsOnly) {
        qint64 first = 0, last = -1;
        if (src.store && src.store->count() > 0)
            savedRange(*src.store, src.startTs, src.endTs, first, last);
        static const WFM_LIST kEmpty;
        const BlockStatus status = writeSampleSection(stream, src.store ? *src.store : kEmpty, first, last,
                                                      first <= last ? src.startTs : -1,
                                                      first <= last ? src.endTs : -1, io);
        if (status != BlockStatus::Ok)
            return status;
    }

    stream << qint32(0);
    for (int i = 0; i < src.rowCount; ++i) {
        const bool marked = src.hasDecoder && src.hasDecoder(i) && src.writeDecoder;
        stream << qint8(marked ? 1 : 0);
        if (marked)
            src.writeDecoder(i, stream);
    }
    if (src.version >= 104) {
        const int notes = std::min<int>(int(src.notes.size()), kMaxNotes);
        stream << qint32(notes);
        for (int i = 0; i < notes; ++i) {
            QByteArray record = src.notes[size_t(i)].record.left(kNoteRecordBytes);
            record.append(QByteArray(kNoteRecordBytes - record.size(), '\0'));
            const QByteArray &data = src.notes[size_t(i)].data;
            putLe32(record.data() + kNoteLengthOffset, quint32(data.size()));
            std::memset(record.data() + 128, 0, 8);   // the pointer field means nothing in a file
            stream.writeRawData(record.constData(), record.size());
            if (!data.isEmpty())
                stream.writeRawData(data.constData(), data.size());
        }
    }
    io.progress.add(1000);
    return BlockStatus::Ok;
}

BlockStatus readWaveformBlockHead(cBinStream &stream, WaveformBlockHead &head, QString *error)
{
    head.rows.clear();
    WaveformViewState &v = head.view;
    v = WaveformViewState();
    qint32 rowCount = 0;
    stream >> head.magic >> head.version >> head.settingsOnly >> v.viewStart >> v.dataEnd >> v.span
        >> v.timeDivIndex >> v.reservedView >> rowCount >> v.labelRect >> v.channelRect >> v.triggerPos >> v.dsoPhase;
    if (stream.hasError())
        return damaged(error, stream.errorString());
    if (head.version < kOldestBlockVersion || head.version > kWaveformBlockVersion)
        return damaged(error, QStringLiteral("unknown block version %1").arg(head.version));
    if (v.span == 0)
        v.span = 1;
    v.triggerValid = false;
    if (head.version >= 101)
        stream >> v.triggerValid;
    if (head.version >= 103)
        stream >> v.vScroll;
    v.reportRow = -1;
    if (head.version >= 107)
        stream >> v.reportRow;
    if (rowCount < 0 || rowCount > kLaMaxRows)
        return damaged(error, QStringLiteral("%1 label rows").arg(rowCount));
    if (!stream.checkCount(quint64(rowCount), kRowImageBytes))
        return damaged(error, stream.errorString());

    QByteArray images(rowCount * kRowImageBytes, '\0');
    if (readFully(stream, images.data(), images.size()) != images.size())
        return damaged(error, QStringLiteral("label rows cut short"));
    for (int i = 0; i < rowCount; ++i)
        decodeRowImage(images.constData() + i * kRowImageBytes, head.rows.append());
    for (int i = 0; i < rowCount; ++i) {
        CHINFO &row = head.rows[i];
        const qint32 n = row.iChCount;
        if (n < 0 || n > kMaxRowChannels || !stream.checkCount(quint64(n), 4))
            return damaged(error, QStringLiteral("row %1 lists %2 channels").arg(i + 1).arg(n));
        if (n == 0)
            continue;
        std::vector<qint32> channels(size_t(n), 0);
        if (readFully(stream, reinterpret_cast<char *>(channels.data()), qint64(n) * 4) != qint64(n) * 4)
            return damaged(error, QStringLiteral("channel lists cut short"));
        row.iChCount = 0;
        row.setChannels(channels.data(), n);
    }
    if (readFully(stream, reinterpret_cast<char *>(&head.cursors), sizeof(CURSOR_INFO)) != qint64(sizeof(CURSOR_INFO)))
        return damaged(error, QStringLiteral("cursor record cut short"));
    for (quint8 &on : head.cursors.fCursorOn)
        on = on ? 1 : 0;
    if (stream.hasError())
        return damaged(error, stream.errorString());
    return BlockStatus::Ok;
}

BlockStatus readWaveformBlockTail(cBinStream &stream, const WaveformBlockHead &head, const DecoderReader &readDecoder,
                                  std::vector<WaveformNote> &notes, QString *error)
{
    notes.clear();
    qint32 reserved = 0;
    stream >> reserved;
    for (int i = 0; i < head.rows.count(); ++i) {
        qint8 mark = 0;
        stream >> mark;
        if (stream.hasError())
            return damaged(error, stream.errorString());
        if (mark != 0 && (!readDecoder || !readDecoder(i, stream, head.version)))
            return damaged(error, QStringLiteral("the decoder settings of row %1").arg(i + 1));
    }
    if (head.version >= 104) {
        qint32 count = 0;
        stream >> count;
        if (stream.hasError())
            return damaged(error, stream.errorString());
        if (count < 0 || count > kMaxNotes)
            return damaged(error, QStringLiteral("%1 notes").arg(count));
        for (int i = 0; i < count; ++i) {
            WaveformNote note;
            note.record.resize(kNoteRecordBytes);
            if (readFully(stream, note.record.data(), kNoteRecordBytes) != kNoteRecordBytes)
                return damaged(error, QStringLiteral("note %1 cut short").arg(i + 1));
            std::memset(note.record.data() + 128, 0, 8);
            const qint32 length = qint32(getLe32(note.record.constData() + kNoteLengthOffset));
            if (length < 0 || !stream.checkCount(quint64(length), 1))
                return damaged(error, QStringLiteral("note %1 announces %2 bytes").arg(i + 1).arg(length));
            note.data.resize(length);
            if (length > 0 && readFully(stream, note.data.data(), length) != length)
                return damaged(error, QStringLiteral("note %1 cut short").arg(i + 1));
            notes.push_back(std::move(note));
        }
    }
    if (stream.hasError())
        return damaged(error, stream.errorString());
    return BlockStatus::Ok;
}

} // namespace la::files
