#include "core/storage/cBinStream.h"

#include "platform/DirectAppend.h"
#include "platform/FileReadAt.h"
#include "platform/Platform.h"

#include <QFileDevice>
#include <QThread>

#include <libdeflate.h>

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <limits>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <type_traits>

namespace {

// zlib never expands data by more than about 1032 : 1.
constexpr qint64 kMaxInflateRatio = 1032;

const char *const kNoMemoryToRead = "Not enough memory to read the data";
const char *const kNoMemoryToWrite = "Not enough memory to write the data";

std::atomic<cBinStream::AllocationCheck> g_allocationCheck{nullptr};

// Before a block buffer of `bytes` is allocated: the test seam may make it fail.
void checkAllocation(qint64 bytes)
{
    if (const cBinStream::AllocationCheck check = g_allocationCheck.load(std::memory_order_acquire)) {
        if (check(bytes))
            throw std::bad_alloc();
    }
}

qint64 availableOn(const QIODevice *dev)
{
    if (!dev)
        return 0;
    if (dev->isSequential())
        return std::numeric_limits<qint64>::max();
    return std::max<qint64>(dev->bytesAvailable(), 0);
}

// Unpacks a block in qCompress's form (4-byte big-endian size, then a zlib
// stream) without trusting the stored size beyond what zlib can expand to: the
// stream must unpack to exactly the stored size.
// The size a packed block announces; -1 when it cannot be right (more than
// zlib can expand its bytes to, or no size at all).
// `head` holds the block's first four bytes.
qint64 announcedSize(const char *head, qint64 packedSize)
{
    if (packedSize < 4)
        return -1;
    const auto *p = reinterpret_cast<const uchar *>(head);
    const quint32 expected = (quint32(p[0]) << 24) | (quint32(p[1]) << 16) | (quint32(p[2]) << 8) | quint32(p[3]);
    const qint64 packedBody = packedSize - 4;
    if (qint64(expected) > packedBody * kMaxInflateRatio + 64 || expected > quint32(std::numeric_limits<int>::max()))
        return -1;
    return qint64(expected);
}

// Unpacks the zlib stream of a packed block into exactly `size` bytes at out.
bool inflateInto(const QByteArray &packed, char *out, qint64 size)
{
    struct Free {
        void operator()(libdeflate_decompressor *d) const { libdeflate_free_decompressor(d); }
    };
    thread_local std::unique_ptr<libdeflate_decompressor, Free> d(libdeflate_alloc_decompressor());
    if (!d)
        return false;
    // Without an "actual size" result the stream must fill the output exactly.
    const auto *p = reinterpret_cast<const uchar *>(packed.constData());
    return libdeflate_zlib_decompress(d.get(), p + 4, size_t(packed.size() - 4), out, size_t(size), nullptr) ==
           LIBDEFLATE_SUCCESS;
}

// `out` may bring a buffer whose memory is reused.
bool inflateBlock(const QByteArray &packed, QByteArray &out)
{
    const qint64 expected = announcedSize(packed.constData(), packed.size());
    if (expected <= 0) {
        out.clear();
        return expected == 0 && packed.size() == 4;
    }
    if (out.capacity() < int(expected))
        checkAllocation(expected);
    out.resize(int(expected));
    if (!inflateInto(packed, out.data(), expected)) {
        out.clear();
        return false;
    }
    return true;
}

// Packs a block into qCompress's form. A block whose first 64 KiB shrink by less
// than a tenth at the fastest level is stored (compression level 0) rather than
// compressed: such data (dense, changing samples) would cost time and save nothing.
// `out` may bring a buffer whose memory is reused.
QByteArray deflateBlock(const QByteArray &plain, QByteArray out = QByteArray())
{
    struct Free {
        void operator()(libdeflate_compressor *c) const { libdeflate_free_compressor(c); }
    };
    thread_local std::unique_ptr<libdeflate_compressor, Free> fast(libdeflate_alloc_compressor(1));
    thread_local std::unique_ptr<libdeflate_compressor, Free> stored(libdeflate_alloc_compressor(0));
    const size_t n = size_t(plain.size());
    libdeflate_compressor *c = fast.get();
    const size_t probe = std::min<size_t>(n, 64 * 1024);
    if (probe > 0 && stored) {
        checkAllocation(qint64(probe));
        QByteArray tmp(int(libdeflate_zlib_compress_bound(fast.get(), probe)), Qt::Uninitialized);
        const size_t got = libdeflate_zlib_compress(fast.get(), plain.constData(), probe, tmp.data(), size_t(tmp.size()));
        if (got == 0 || got * 10 > probe * 9)
            c = stored.get();
    }
    const int bound = int(4 + libdeflate_zlib_compress_bound(c, n));
    if (out.capacity() < bound) {
        out = QByteArray();
        checkAllocation(bound);
    }
    out.reserve(bound);   // keeps its memory when it shrinks to the packed size below
    out.resize(bound);
    auto *o = reinterpret_cast<uchar *>(out.data());
    o[0] = uchar(n >> 24);
    o[1] = uchar(n >> 16);
    o[2] = uchar(n >> 8);
    o[3] = uchar(n);
    const size_t got = libdeflate_zlib_compress(c, plain.constData(), n, out.data() + 4, size_t(out.size() - 4));
    if (got == 0)
        return qCompress(plain);   // cannot happen with the bound above; zlib as a safe fallback
    out.resize(int(4 + got));
    return out;
}

// Where a worker finds a block's packed bytes: in the file at an offset
// (handle >= 0), else already in its buffer.
struct PackedSource {
    int handle = -1;
    qint64 offset = 0;
    qint64 length = 0;

    bool fill(QByteArray &packed) const
    {
        if (handle < 0)
            return true;
        if (packed.capacity() < int(length)) {
            checkAllocation(length);
            packed.reserve(int(length));
        }
        packed.resize(int(length));
        return platform::readFileAt(handle, offset, packed.data(), length) == length;
    }
};

// A future without a state (not valid()) when even the task's own
// bookkeeping cannot be allocated: the caller takes that as memory run out.
// The task is held apart from the thread's start: a thread that cannot be
// started has moved nothing out of it, and it runs when asked instead.
template <typename R, typename Fn>
std::future<R> runAsync(Fn &&fn)
{
    try {
        auto task = std::make_shared<std::decay_t<Fn>>(std::forward<Fn>(fn));
        try {
            return std::async(std::launch::async, [task] { return (*task)(); });
        } catch (const std::system_error &) {
            return std::async(std::launch::deferred, [task] { return (*task)(); });
        }
    } catch (const std::bad_alloc &) {
        return std::future<R>();
    }
}

} // namespace

// The thread that writes a file's packed blocks: it takes the packings in
// the order they were handed over, waits for each, and appends its bytes
// to the file, so that neither the disk nor a slow packing holds up the
// stream filling and packing its next blocks (only the memory of the blocks
// in flight does). After a failure nothing more reaches the file: later
// blocks are only given back.
struct cBinStream::FileWriter {
    std::mutex lock;
    std::condition_variable wake;   // a block handed over, or closing
    std::condition_variable done;   // a block written (or given back)
    std::deque<std::future<Packed>> queue;
    std::vector<Written> finished;   // buffers for the stream to take back
    QString error;                   // the first failure
    size_t outstanding = 0;          // handed over, not yet finished
    bool closing = false;
    platform::DirectAppender *appender = nullptr;
    std::atomic<qint64> *counter = nullptr;
    std::thread thread;

    void run()
    {
        bool failed = false;
        for (;;) {
            std::future<Packed> next;
            {
                std::unique_lock<std::mutex> l(lock);
                wake.wait(l, [&] { return closing || !queue.empty(); });
                if (queue.empty())
                    return;
                next = std::move(queue.front());
                queue.pop_front();
            }
            Written w;
            QString why;
            if (!next.valid()) {
                why = QString::fromLatin1(kNoMemoryToWrite);
            } else {
                Packed p = next.get();
                if (!p.error.isEmpty()) {
                    why = p.error;
                } else if (!failed) {
                    // As QDataStream writes a byte array: its 32-bit big-endian length, then its bytes.
                    const quint32 n = quint32(p.packed.size());
                    const char length[4] = {char(n >> 24), char(n >> 16), char(n >> 8), char(n)};
                    w.ok = appender->append(length, 4) && appender->append(p.packed.constData(), p.packed.size());
                    if (!w.ok)
                        why = QStringLiteral("The data could not be written");
                    else if (counter)
                        counter->fetch_add(p.plain.size(), std::memory_order_acq_rel);
                }
                w.packed = std::move(p.packed);
                w.plain = std::move(p.plain);
            }
            failed = failed || !why.isEmpty();
            {
                std::lock_guard<std::mutex> l(lock);
                if (!why.isEmpty() && error.isEmpty())
                    error = why;
                finished.push_back(std::move(w));
                --outstanding;
            }
            done.notify_all();
        }
    }
};

cBinStream::cBinStream(QIODevice *device) : m_base(new QDataStream(device)) {}

cBinStream::cBinStream(QByteArray *bytes, QIODevice::OpenMode mode) : m_base(new QDataStream(bytes, mode)) {}

cBinStream::~cBinStream()
{
    // Packed blocks still on their way belong to the data written so far.
    if (m_base)
        drainPacked();
    dropReadAhead();
    platform::closeFileHandle(m_readHandle);
}

void cBinStream::setBlockMode(bool on)
{
    if (on == m_blockMode || !m_base)
        return;
    m_blockMode = on;
    if (on) {
        m_inFlight = size_t(inFlightBlocks());
        m_blockStream.setDevice(&m_blockDevice);
        resetBlock();
        m_blockPlainStart = 0;
        m_nextPlainOffset = 0;
        m_blocksFetched = 0;
    } else {
        drainPacked();
        // Blocks read ahead are given back: the device returns to the first of them.
        if (!m_prefetched.empty() && m_base->device())
            m_base->device()->seek(m_prefetched.front().offset);
        dropReadAhead();
        platform::closeFileHandle(m_readHandle);
        m_readHandle = -2;
        m_targets.clear();
        m_readAheadEnded = false;
        m_blockDevice.close();
        m_blockStream.setDevice(nullptr);
        m_block.clear();
    }
}

void cBinStream::finish()
{
    if (!m_base)
        return;
    if (m_blockMode && m_lastWasWrite && !m_block.isEmpty())
        writeBlock();
    drainPacked();
    setBlockMode(false);
    m_base.reset();
}

bool cBinStream::atEnd() const
{
    if (!m_base)
        return true;
    if (m_blockMode && (!m_blockDevice.atEnd() || !m_prefetched.empty()))
        return false;
    return m_base->atEnd();
}

void cBinStream::setError(const QString &message)
{
    if (m_error.isEmpty()) {
        m_error = message;
        m_outOfMemory = message == QLatin1String(kNoMemoryToRead) || message == QLatin1String(kNoMemoryToWrite);
    }
}

QDataStream *cBinStream::current()
{
    return m_blockMode ? &m_blockStream : m_base.get();
}

qint64 cBinStream::currentAvailable() const
{
    if (m_blockMode)
        return m_block.size() - m_blockDevice.pos();
    return m_base ? availableOn(m_base->device()) : 0;
}

qint64 cBinStream::maxRemainingBytes() const
{
    if (!m_base)
        return 0;
    const qint64 base = availableOn(m_base->device()) + readAheadBytes();
    if (!m_blockMode)
        return base;
    const qint64 limit = std::numeric_limits<qint64>::max();
    const qint64 inflated = base > (limit - m_block.size()) / kMaxInflateRatio ? limit - m_block.size() : base * kMaxInflateRatio;
    return currentAvailable() + inflated;
}

bool cBinStream::checkCount(quint64 count, quint64 elementSize)
{
    if (hasError())
        return false;
    const quint64 room = quint64(maxRemainingBytes());
    if (elementSize != 0 && count > room / elementSize) {
        setError(QStringLiteral("Corrupt data: a count of %1 items does not fit in the remaining data").arg(count));
        return false;
    }
    return true;
}

void cBinStream::resetBlock(bool forWriting)
{
    m_blockDevice.close();
    m_block.clear();
    m_blockDirect = false;
    if (forWriting) {
        if (!m_spareBlocks.empty()) {
            m_block = std::move(m_spareBlocks.back());
            m_spareBlocks.pop_back();
            m_block.resize(0);   // the reserved capacity stays
        } else if (!hasError()) {
            try {
                checkAllocation(BlockThreshold + (1 << 20));
                m_block.reserve(BlockThreshold + (1 << 20));
            } catch (const std::bad_alloc &) {
                m_block = QByteArray();
                setError(QString::fromLatin1(kNoMemoryToWrite));
            }
        }
    }
    m_blockDevice.setBuffer(&m_block);
    m_blockDevice.open(QIODevice::ReadWrite);
    m_blockStream.resetStatus();
}

void cBinStream::writeBlock()
{
    if (hasError()) {
        // A failed write ends the data: later blocks are dropped, not packed.
        resetBlock(true);
        return;
    }
    QByteArray plain = m_block;   // shared; resetBlock() lets go of the stream's copy
    resetBlock(true);
    QByteArray spare;
    if (!m_sparePacked.empty()) {
        spare = std::move(m_sparePacked.back());
        m_sparePacked.pop_back();
    }
    try {
        m_packing.push_back(runAsync<Packed>([plain = std::move(plain), spare = std::move(spare)]() mutable {
            Packed p;
            try {
                p.packed = deflateBlock(plain, std::move(spare));
            } catch (const std::bad_alloc &) {
                p.packed = QByteArray();
                p.error = QString::fromLatin1(kNoMemoryToWrite);
            }
            p.plain = std::move(plain);
            return p;
        }));
    } catch (const std::bad_alloc &) {
        setError(QString::fromLatin1(kNoMemoryToWrite));
    }
    if (m_fileWriter || startFileWriter()) {
        {
            std::lock_guard<std::mutex> l(m_fileWriter->lock);
            while (!m_packing.empty()) {
                m_fileWriter->queue.push_back(std::move(m_packing.front()));
                m_packing.pop_front();
                ++m_fileWriter->outstanding;
            }
        }
        m_fileWriter->wake.notify_all();
        awaitFileWriter(false);
        return;
    }
    while (m_packing.size() >= m_inFlight)
        writeOldestPacked();
}

bool cBinStream::startFileWriter()
{
    if (m_fileWriterTried)
        return false;
    m_fileWriterTried = true;
    auto *file = qobject_cast<QFileDevice *>(m_base->device());
    if (!file || file->handle() < 0 || m_appender || m_writing.valid())
        return false;
    try {
        auto writer = std::make_unique<FileWriter>();
        // The blocks of the file go to it by offset from here on (see finishAppending).
        if (!file->flush()) {
            setError(QStringLiteral("The data could not be written"));
            return false;
        }
        m_appender = std::make_unique<platform::DirectAppender>(file->handle(), file->pos());
        writer->appender = m_appender.get();
        writer->counter = m_writtenCounter;
        FileWriter *w = writer.get();
        writer->thread = std::thread([w] { w->run(); });
        m_fileWriter = std::move(writer);
        // Packing is what a file's save waits for: a packer per core when
        // the memory allows, so that a busy machine's spare cores are used.
        m_inFlight = std::max(m_inFlight, size_t(fileWriteInFlightBlocks()));
    } catch (const std::system_error &) {
        return false;   // no thread: the blocks are written as they come (writeOldestPacked)
    } catch (const std::bad_alloc &) {
        return false;
    }
    return true;
}

void cBinStream::awaitFileWriter(bool all)
{
    std::vector<Written> back;
    QString error;
    {
        std::unique_lock<std::mutex> l(m_fileWriter->lock);
        m_fileWriter->done.wait(l, [&] {
            return all ? m_fileWriter->outstanding == 0 : m_fileWriter->outstanding < m_inFlight;
        });
        back.swap(m_fileWriter->finished);
        error = m_fileWriter->error;
    }
    if (!error.isEmpty())
        setError(error);
    for (Written &w : back) {
        if (m_spareBlocks.size() < m_inFlight && w.plain.isDetached() && w.plain.capacity() >= BlockThreshold)
            m_spareBlocks.push_back(std::move(w.plain));
        if (m_sparePacked.size() < m_inFlight && w.packed.isDetached())
            m_sparePacked.push_back(std::move(w.packed));
    }
}

void cBinStream::stopFileWriter()
{
    if (!m_fileWriter)
        return;
    awaitFileWriter(true);
    {
        std::lock_guard<std::mutex> l(m_fileWriter->lock);
        m_fileWriter->closing = true;
    }
    m_fileWriter->wake.notify_all();
    m_fileWriter->thread.join();
    m_fileWriter.reset();
}

void cBinStream::writeOldestPacked()
{
    if (!m_packing.front().valid()) {
        m_packing.pop_front();
        setError(QString::fromLatin1(kNoMemoryToWrite));
        return;
    }
    Packed done = m_packing.front().get();
    m_packing.pop_front();
    if (!done.error.isEmpty())
        setError(done.error);
    endWriting();
    if (hasError())
        return;   // nothing after a failed block reaches the device
    QDataStream *base = m_base.get();
    std::atomic<qint64> *counter = m_writtenCounter;
    auto *file = qobject_cast<QFileDevice *>(base->device());
    if (file && file->handle() >= 0 && !m_appender) {
        // The blocks of a file go to it by offset from here on (see finishAppending).
        if (!file->flush()) {
            setError(QStringLiteral("The data could not be written"));
            return;
        }
        m_appender = std::make_unique<platform::DirectAppender>(file->handle(), file->pos());
    }
    platform::DirectAppender *appender = file ? m_appender.get() : nullptr;
    auto write = [base, counter, appender, done = std::move(done)]() mutable {
        Written w;
        if (appender) {
            // As QDataStream writes a byte array: its 32-bit big-endian length, then its bytes.
            const quint32 n = quint32(done.packed.size());
            const char length[4] = {char(n >> 24), char(n >> 16), char(n >> 8), char(n)};
            w.ok = appender->append(length, 4) && appender->append(done.packed.constData(), done.packed.size());
        } else {
            *base << done.packed;
            w.ok = base->status() == QDataStream::Ok;
        }
        if (w.ok && counter)
            counter->fetch_add(done.plain.size(), std::memory_order_acq_rel);
        w.packed = std::move(done.packed);
        w.plain = std::move(done.plain);
        return w;
    };
    if (!appender) {
        // Into memory: a copy, done here.
        std::promise<Written> now;
        now.set_value(write());
        m_writing = now.get_future();
        endWriting();
        return;
    }
    // A file is left to this write until endWriting(): the stream fills and
    // packs its next blocks meanwhile. The blocks go past the system's cache
    // straight to the disk, so that neither the copy into cached pages nor
    // the wait for the disk at the end holds the save up.
    m_writing = runAsync<Written>(std::move(write));
    if (!m_writing.valid())
        setError(QString::fromLatin1(kNoMemoryToWrite));
}

void cBinStream::endWriting()
{
    if (!m_writing.valid())
        return;
    Written w = m_writing.get();
    if (!w.ok)
        setError(QStringLiteral("The data could not be written"));
    if (m_spareBlocks.size() < m_inFlight && w.plain.isDetached() && w.plain.capacity() >= BlockThreshold)
        m_spareBlocks.push_back(std::move(w.plain));
    if (m_sparePacked.size() < m_inFlight && w.packed.isDetached())
        m_sparePacked.push_back(std::move(w.packed));
}

void cBinStream::drainPacked()
{
    stopFileWriter();
    m_fileWriterTried = false;
    while (!m_packing.empty())
        writeOldestPacked();
    endWriting();
    finishAppending();
}

void cBinStream::finishAppending()
{
    if (!m_appender)
        return;
    const qint64 end = m_appender->finish();
    m_appender.reset();
    auto *file = qobject_cast<QFileDevice *>(m_base->device());
    if (end < 0 || !file || !file->seek(end))
        setError(QStringLiteral("The data could not be written"));
}

qint64 cBinStream::readAheadBytes() const
{
    qint64 n = 0;
    for (const Prefetched &p : m_prefetched)
        n += p.packedBytes;
    return n;
}

void cBinStream::dropReadAhead()
{
    for (Prefetched &p : m_prefetched) {
        if (p.result.valid())
            p.result.wait();
    }
    m_prefetched.clear();
}

// Reads packed blocks ahead (up to the blocks in flight) and starts unpacking
// them. Reading ahead needs a device that can seek back; on others, and at the
// device's end, nothing is read ahead. A block that cannot be read is queued
// as a failure, reported when the reader gets to it.
void cBinStream::readAhead(bool needOne)
{
    QIODevice *dev = m_base->device();
    const bool ahead = dev && !dev->isSequential();
    // Few blocks ahead at the start, unless the reader said where they go: it
    // may yet do so once it has read the first (see addDirectTarget).
    const size_t want =
        !ahead ? 1 : m_targets.empty() ? std::min(m_inFlight, size_t(2 + 2 * m_blocksFetched)) : m_inFlight;
    while (!m_readAheadEnded && m_prefetched.size() < want && !hasError()) {
        const qint64 offset = dev ? dev->pos() : 0;
        const qint64 nextPlainOffset = m_nextPlainOffset;
        try {
            if (!readOneAhead(needOne))
                break;
        } catch (const std::bad_alloc &) {
            // Memory ran out while a block was set up: with blocks on their
            // way the reader goes on with those (and tries again later);
            // otherwise the read fails.
            m_nextPlainOffset = nextPlainOffset;
            if (!m_prefetched.empty() && ahead && dev->seek(offset))
                break;
            m_readAheadEnded = true;
            setError(QString::fromLatin1(kNoMemoryToRead));
            break;
        }
    }
}

bool cBinStream::readOneAhead(bool needOne)
{
    QIODevice *dev = m_base->device();
    Prefetched item;
    item.offset = dev ? dev->pos() : 0;
    auto fail = [&](const QString &why) {
        Unpacked u;
        u.error = why;
        std::promise<Unpacked> done;
        done.set_value(u);
        item.result = done.get_future();
        m_prefetched.push_back(std::move(item));
        m_readAheadEnded = true;
        return false;
    };
    if ((!needOne || !m_prefetched.empty()) && m_base->atEnd()) {
        m_readAheadEnded = true;   // the end of the data; a reader that wants more fails then
        return false;
    }
    quint32 length = 0;
    *m_base >> length;
    if (m_base->status() != QDataStream::Ok)
        return fail(QStringLiteral("Unexpected end of data"));
    if (length > quint32(std::numeric_limits<int>::max()) || qint64(length) > availableOn(dev))
        return fail(QStringLiteral("Corrupt data: a compressed block is longer than the data"));
    QByteArray packed;
    if (!m_sparePacked.empty()) {
        packed = std::move(m_sparePacked.back());
        m_sparePacked.pop_back();
    }
    // From a file the worker reads the packed bytes itself; here only the
    // size they unpack to is read (it says where the block goes).
    PackedSource source;
    char head[4] = {};
    if (length >= 4 && readHandle() >= 0) {
        source.handle = m_readHandle;
        source.offset = dev->pos();
        source.length = qint64(length);
        if (m_base->readRawData(head, 4) != 4 || !dev->seek(source.offset + source.length))
            return fail(QStringLiteral("Unexpected end of data"));
    } else {
        if (packed.capacity() < int(length)) {
            checkAllocation(qint64(length));
            packed.reserve(int(length));
        }
        packed.resize(int(length));
        if (m_base->readRawData(packed.data(), int(length)) != int(length))
            return fail(QStringLiteral("Unexpected end of data"));
        std::memcpy(head, packed.constData(), size_t(std::min<quint32>(length, 4)));
    }
    item.packedBytes = 4 + qint64(length);
    item.plainStart = m_nextPlainOffset;
    const qint64 size = announcedSize(head, qint64(length));
    item.plainSize = size;
    if (char *dest = directDestination(item.plainStart, size)) {
        item.direct = true;
        item.result = runAsync<Unpacked>([packed = std::move(packed), source, dest, size]() mutable {
            Unpacked u;
            u.direct = dest;
            u.plainSize = size;
            try {
                if (!source.fill(packed))
                    u.error = QStringLiteral("Unexpected end of data");
                else if (!inflateInto(packed, dest, size))
                    u.error = QStringLiteral("Corrupt data: a compressed block cannot be unpacked");
            } catch (const std::bad_alloc &) {
                u.error = QString::fromLatin1(kNoMemoryToRead);
            }
            u.packed = std::move(packed);
            return u;
        });
    } else {
        QByteArray plain;
        if (!m_spareBlocks.empty()) {
            plain = std::move(m_spareBlocks.back());
            m_spareBlocks.pop_back();
        }
        item.result = runAsync<Unpacked>([packed = std::move(packed), source, plain = std::move(plain)]() mutable {
            Unpacked u;
            try {
                u.plain = std::move(plain);
                if (!source.fill(packed))
                    u.error = QStringLiteral("Unexpected end of data");
                else if (!inflateBlock(packed, u.plain))
                    u.error = QStringLiteral("Corrupt data: a compressed block cannot be unpacked");
            } catch (const std::bad_alloc &) {
                u.plain = QByteArray();
                u.error = QString::fromLatin1(kNoMemoryToRead);
            }
            u.packed = std::move(packed);
            return u;
        });
    }
    if (!item.result.valid())
        throw std::bad_alloc();
    m_prefetched.push_back(std::move(item));
    m_nextPlainOffset += std::max<qint64>(size, 0);
    return true;
}

bool cBinStream::fetchBlock()
{
    // The block read to its end lends its memory to a block read ahead.
    if (m_spareBlocks.size() < 2 && m_block.isDetached() && m_block.capacity() >= BlockThreshold / 2) {
        m_block.reserve(m_block.capacity());   // kept when resized to another block's size
        m_spareBlocks.push_back(std::move(m_block));
        m_block = QByteArray();
    }
    resetBlock();
    if (m_prefetched.empty())
        readAhead(true);
    if (m_prefetched.empty()) {
        setError(QStringLiteral("Unexpected end of data"));
        return false;
    }
    const qint64 plainStart = m_prefetched.front().plainStart;
    Unpacked u;
    if (m_prefetched.front().result.valid())
        u = m_prefetched.front().result.get();
    else
        u.error = QString::fromLatin1(kNoMemoryToRead);
    m_prefetched.pop_front();
    if (m_sparePacked.size() < m_inFlight && u.packed.isDetached())
        m_sparePacked.push_back(std::move(u.packed));
    if (u.direct && m_spareBlocks.size() < 2 && u.plain.isDetached() && u.plain.capacity() >= BlockThreshold / 2)
        m_spareBlocks.push_back(std::move(u.plain));
    if (!u.error.isEmpty()) {
        setError(u.error);
        dropReadAhead();
        return false;
    }
    readAhead();   // keep the workers busy while this block is read
    ++m_blocksFetched;
    m_blockDevice.close();
    m_blockPlainStart = plainStart;
    m_blockDirect = u.direct != nullptr;
    m_block = m_blockDirect ? QByteArray::fromRawData(u.direct, int(u.plainSize)) : u.plain;
    m_blockDevice.setBuffer(&m_block);
    m_blockDevice.open(m_blockDirect ? QIODevice::ReadOnly : QIODevice::ReadWrite);
    m_blockStream.resetStatus();
    return true;
}

int cBinStream::readHandle()
{
    if (m_readHandle == -2) {
        auto *file = qobject_cast<QFileDevice *>(m_base ? m_base->device() : nullptr);
        m_readHandle = file && file->isOpen() ? platform::duplicateFileHandle(file->handle()) : -1;
    }
    return m_readHandle;
}

char *cBinStream::directDestination(qint64 plainStart, qint64 size) const
{
    if (size <= 0)
        return nullptr;
    for (const DirectTarget &t : m_targets) {
        if (plainStart >= t.begin && plainStart + size <= t.end)
            return t.dest + (plainStart - t.begin);
    }
    return nullptr;
}

void cBinStream::addDirectTarget(qint64 ahead, char *dest, qint64 length)
{
    if (!m_base || !m_blockMode || m_lastWasWrite || !dest || ahead < 0 || length <= 0)
        return;
    const qint64 begin = m_blockPlainStart + m_blockDevice.pos() + ahead;
    m_targets.push_back(DirectTarget{begin, begin + length, dest});
    // Blocks read ahead already are being unpacked into their buffers: a worker
    // copies each into the target when it is done, so the reader need not.
    for (Prefetched &p : m_prefetched) {
        char *to = p.direct || !p.result.valid() ? nullptr : directDestination(p.plainStart, p.plainSize);
        if (!to)
            continue;
        p.result = runAsync<Unpacked>([pending = std::move(p.result), to]() mutable {
            Unpacked u = pending.get();
            if (u.error.isEmpty()) {
                std::memcpy(to, u.plain.constData(), size_t(u.plain.size()));
                u.direct = to;
                u.plainSize = u.plain.size();
            }
            return u;
        });
        p.direct = true;
    }
    readAhead();   // all workers busy from here on
}

void cBinStream::clearDirectTargets()
{
    m_targets.clear();
    for (Prefetched &p : m_prefetched) {
        if (!p.direct || !p.result.valid())
            continue;
        Unpacked u = p.result.get();
        try {
            if (u.direct && u.error.isEmpty())
                u.plain = QByteArray(u.direct, int(u.plainSize));
        } catch (const std::bad_alloc &) {
            u.plain = QByteArray();
            u.error = QString::fromLatin1(kNoMemoryToRead);
        }
        u.direct = nullptr;
        p.direct = false;
        try {
            std::promise<Unpacked> done;
            done.set_value(std::move(u));
            p.result = done.get_future();
        } catch (const std::bad_alloc &) {
            p.result = std::future<Unpacked>();   // read as memory run out
        }
    }
    if (m_blockDirect) {
        const qint64 pos = m_blockDevice.pos();
        m_blockDevice.close();
        try {
            m_block = QByteArray(m_block.constData(), m_block.size());
        } catch (const std::bad_alloc &) {
            m_block = QByteArray();
            setError(QString::fromLatin1(kNoMemoryToRead));
        }
        m_blockDirect = false;
        m_blockDevice.setBuffer(&m_block);
        m_blockDevice.open(QIODevice::ReadWrite);
        m_blockDevice.seek(std::min<qint64>(pos, m_block.size()));
    }
}

// Common start of every read: in block mode, moves on to the next block when the current one is used up.
void cBinStream::beforeRead()
{
    if (!m_base || hasError())
        return;
    if (m_blockMode) {
        m_lastWasWrite = false;
        if (m_blockDevice.atEnd())
            fetchBlock();
    }
}

void cBinStream::afterRead()
{
    if (m_base && current()->status() != QDataStream::Ok)
        setError(current()->status() == QDataStream::ReadCorruptData ? QStringLiteral("Corrupt data")
                                                                      : QStringLiteral("Unexpected end of data"));
}

void cBinStream::afterWrite()
{
    if (m_blockMode) {
        m_lastWasWrite = true;
        if (m_block.size() > BlockThreshold)
            writeBlock();
    } else if (m_base->status() != QDataStream::Ok) {
        setError(QStringLiteral("The data could not be written"));
    }
}

#define CBIN_READ_PLAIN(Type)                                                                                          \
    cBinStream &cBinStream::operator>>(Type &v)                                                                        \
    {                                                                                                                  \
        v = Type();                                                                                                    \
        beforeRead();                                                                                                  \
        if (!m_base || hasError())                                                                                     \
            return *this;                                                                                              \
        *current() >> v;                                                                                               \
        afterRead();                                                                                                   \
        if (hasError())                                                                                                \
            v = Type();                                                                                                \
        return *this;                                                                                                  \
    }

#define CBIN_WRITE_PLAIN(Type)                                                                                         \
    cBinStream &cBinStream::operator<<(Type v)                                                                         \
    {                                                                                                                  \
        if (!m_base || (m_blockMode && hasError()))                                                                    \
            return *this;                                                                                              \
        try {                                                                                                          \
            *current() << v;                                                                                           \
        } catch (const std::bad_alloc &) {                                                                             \
            setError(QString::fromLatin1(kNoMemoryToWrite));                                                           \
        }                                                                                                              \
        afterWrite();                                                                                                  \
        return *this;                                                                                                  \
    }

CBIN_READ_PLAIN(qint8)
CBIN_READ_PLAIN(qint16)
CBIN_READ_PLAIN(qint32)
CBIN_READ_PLAIN(qint64)
CBIN_READ_PLAIN(quint8)
CBIN_READ_PLAIN(quint16)
CBIN_READ_PLAIN(quint32)
CBIN_READ_PLAIN(quint64)
CBIN_READ_PLAIN(bool)
CBIN_READ_PLAIN(double)
CBIN_READ_PLAIN(QRect)

CBIN_WRITE_PLAIN(qint8)
CBIN_WRITE_PLAIN(qint16)
CBIN_WRITE_PLAIN(qint32)
CBIN_WRITE_PLAIN(qint64)
CBIN_WRITE_PLAIN(bool)
CBIN_WRITE_PLAIN(double)
CBIN_WRITE_PLAIN(const char *)
CBIN_WRITE_PLAIN(const QByteArray &)
CBIN_WRITE_PLAIN(const QString &)
CBIN_WRITE_PLAIN(const QRect &)

#undef CBIN_READ_PLAIN
#undef CBIN_WRITE_PLAIN

bool cBinStream::readCounted(QByteArray &bytes, int unit, bool &isNull)
{
    isNull = false;
    bytes = QByteArray();
    beforeRead();
    if (!m_base || hasError())
        return false;
    quint32 length = 0;
    *current() >> length;
    afterRead();
    if (hasError())
        return false;
    if (length == 0xFFFFFFFFu) {
        isNull = true;
        return false;
    }
    if (length > quint32(std::numeric_limits<int>::max()) || qint64(length) > currentAvailable() ||
        length % unit != 0) {
        setError(QStringLiteral("Corrupt data: a length of %1 bytes exceeds the remaining data").arg(length));
        return false;
    }
    try {
        bytes.resize(int(length));
    } catch (const std::bad_alloc &) {
        setError(QString::fromLatin1(kNoMemoryToRead));
        return false;
    }
    if (length > 0 && current()->readRawData(bytes.data(), int(length)) != int(length)) {
        setError(QStringLiteral("Unexpected end of data"));
        bytes = QByteArray();
        return false;
    }
    return true;
}

cBinStream &cBinStream::operator>>(QByteArray &v)
{
    bool isNull;
    QByteArray bytes;
    v = readCounted(bytes, 1, isNull) ? (bytes.isEmpty() ? QByteArray("") : bytes) : QByteArray();
    return *this;
}

cBinStream &cBinStream::operator>>(QString &v)
{
    v = QString();
    bool isNull;
    QByteArray bytes;
    if (!readCounted(bytes, 2, isNull))
        return *this;
    QString text(bytes.size() / 2, Qt::Uninitialized);
    const auto *src = reinterpret_cast<const uchar *>(bytes.constData());
    for (int i = 0; i < text.size(); ++i)
        text[i] = QChar(ushort((src[2 * i] << 8) | src[2 * i + 1]));
    v = bytes.isEmpty() ? QString(QLatin1String("")) : text;
    return *this;
}

cBinStream &cBinStream::operator>>(char *&text)
{
    text = nullptr;
    bool isNull;
    QByteArray bytes;
    if (!readCounted(bytes, 1, isNull)) {
        if (isNull) // texts are never written with the null marker
            setError(QStringLiteral("Corrupt data"));
        return *this;
    }
    if (bytes.isEmpty())
        return *this;
    if (bytes.back() != '\0') {
        setError(QStringLiteral("Corrupt data: a text is not terminated"));
        return *this;
    }
    text = new char[size_t(bytes.size())];
    std::memcpy(text, bytes.constData(), size_t(bytes.size()));
    return *this;
}

int cBinStream::readRawData(char *buffer, int count)
{
    if (count <= 0)
        return 0;
    beforeRead();
    if (!m_base || hasError())
        return 0;
    if (m_blockMode && m_blockDirect) {
        // Bytes unpacked straight into the caller's memory: only move on.
        const qint64 pos = m_blockDevice.pos();
        if (buffer == m_block.constData() + pos) {
            const int n = int(std::min<qint64>(count, m_block.size() - pos));
            m_blockDevice.seek(pos + n);
            return n;
        }
    }
    const int n = int(current()->device()->read(buffer, count));
    if (m_blockMode ? n <= 0 : n != count)
        setError(QStringLiteral("Unexpected end of data"));
    return std::max(n, 0);
}

int cBinStream::writeRawData(const char *buffer, int count)
{
    if (!m_base || count <= 0 || (m_blockMode && hasError()))
        return 0;
    int n = 0;
    try {
        n = current()->writeRawData(buffer, count);
    } catch (const std::bad_alloc &) {
        setError(QString::fromLatin1(kNoMemoryToWrite));
    }
    afterWrite();
    return std::max(n, 0);
}

void cBinStream::writeBytes(const char *buffer, uint count)
{
    if (!m_base || (m_blockMode && hasError()))
        return;
    try {
        current()->writeBytes(buffer, count);
    } catch (const std::bad_alloc &) {
        setError(QString::fromLatin1(kNoMemoryToWrite));
    }
    afterWrite();
}

bool cBinStream::uncompress(const QByteArray &packed, QByteArray &out)
{
    return inflateBlock(packed, out);
}

namespace {

// Blocks in flight within `most` bytes (and an eighth of the free memory),
// at most one per core.
int blocksInFlight(qint64 most)
{
    // A block in flight holds up to a block's plain bytes and its packed bytes.
    constexpr qint64 perBlock = 2 * qint64(cBinStream::BlockThreshold + (1 << 20));
    qint64 room = most;
    platform::MemoryStatus status;
    if (platform::memoryStatus(status))
        room = std::min<qint64>(room, qint64(std::min<quint64>(status.availPhysical / 8, quint64(most))));
    const int cores = std::clamp(QThread::idealThreadCount(), 2, 16);
    return int(std::clamp<qint64>(room / perBlock, 2, cores));
}

} // namespace

int cBinStream::inFlightBlocks()
{
    return blocksInFlight(kInFlightBytes);
}

int cBinStream::fileWriteInFlightBlocks()
{
    return blocksInFlight(kFileWriteInFlightBytes);
}

void cBinStream::setAllocationCheck(AllocationCheck check)
{
    g_allocationCheck.store(check, std::memory_order_release);
}

cRawDataReader::cRawDataReader(const QByteArray &bytes) : m_stream(bytes) {}

int cRawDataReader::readRawData(char *buffer, int count)
{
    if (count <= 0)
        return 0;
    return std::max(m_stream.readRawData(buffer, count), 0);
}
