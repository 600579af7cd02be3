#pragma once
// cBinStream: the typed binary stream of every capture, swap, report and chart
// file. Values use the Qt data-stream encoding (big-endian, Qt 5 default
// version). In block mode the values are collected in memory and each block of
// more than 10 MiB (0xA00000 bytes) is written as one byte array holding the
// block compressed in qCompress's form (4-byte big-endian size, then a zlib
// stream); a value never spans two blocks. A reader that performs the same
// sequence of typed operations gets the same values back.
//
// Blocks are packed and unpacked on worker threads (libdeflate): a writer
// hands each full block to a worker and writes the packed blocks in order, at
// most a few in flight (to a file past the system's cache); a reader of a seekable device reads the next few
// packed blocks ahead and unpacks them meanwhile. A block that hardly shrinks
// (judged on a sample of it) is stored without compression inside its zlib
// stream, which every zlib reader takes.
//
// Reading is defensive: a length read from the data (strings, byte arrays,
// texts, compressed blocks) is checked against what is left of the data before
// anything is allocated. Damaged or cut data makes the stream fail: the failed
// read and every later read yield zero values (empty strings and arrays),
// hasError() turns true and errorString() says what was wrong. Section readers
// check the counts they read with checkCount() before allocating for them.
//
// Usage: construct, optionally setBlockMode(true) once, typed operations,
// finish() (required after writing: it flushes the last block).

#include <QByteArray>
#include <QDataStream>
#include <QIODevice>
#include <QRect>
#include <QString>
#include <QBuffer>
#include <QtGlobal>

#include <atomic>
#include <deque>
#include <vector>
#include <future>
#include <memory>

namespace platform {
class DirectAppender;
}

class cBinStream
{
public:
    static constexpr int BlockThreshold = 0xA00000; // 10,485,760 bytes
    // The most memory the blocks in flight of one stream may hold.
    static constexpr qint64 kInFlightBytes = qint64(192) << 20;
    // The same for the blocks of a file being written (see FileWriter).
    static constexpr qint64 kFileWriteInFlightBytes = qint64(384) << 20;

    explicit cBinStream(QIODevice *device);
    cBinStream(QByteArray *bytes, QIODevice::OpenMode mode);
    ~cBinStream();
    cBinStream(const cBinStream &) = delete;
    cBinStream &operator=(const cBinStream &) = delete;

    void setBlockMode(bool on);
    bool blockMode() const { return m_blockMode; }
    // Ends the stream: flushes the last block when the last operation was a write.
    void finish();
    // Block mode, writing: each block's unpacked size is added to *counter once
    // its packed bytes have been handed to the device (a writer's progress that
    // does not run ahead of the blocks still being packed). May be read on
    // another thread; null: nothing is counted.
    void setWrittenCounter(std::atomic<qint64> *counter) { m_writtenCounter = counter; }
    // True when the current block (block mode) and the base data are both used up.
    bool atEnd() const;

    cBinStream &operator>>(qint8 &v);
    cBinStream &operator>>(qint16 &v);
    cBinStream &operator>>(qint32 &v);
    cBinStream &operator>>(qint64 &v);
    cBinStream &operator>>(quint8 &v);
    cBinStream &operator>>(quint16 &v);
    cBinStream &operator>>(quint32 &v);
    cBinStream &operator>>(quint64 &v);
    cBinStream &operator>>(bool &v);
    cBinStream &operator>>(double &v);
    // Zero-terminated text; the reader owns the result (delete[]); nullptr for none.
    cBinStream &operator>>(char *&text);
    cBinStream &operator>>(QByteArray &v);
    cBinStream &operator>>(QString &v);
    cBinStream &operator>>(QRect &v);

    cBinStream &operator<<(qint8 v);
    cBinStream &operator<<(qint16 v);
    cBinStream &operator<<(qint32 v);
    cBinStream &operator<<(qint64 v);
    cBinStream &operator<<(quint8 v) { return *this << qint8(v); }
    cBinStream &operator<<(quint16 v) { return *this << qint16(v); }
    cBinStream &operator<<(quint32 v) { return *this << qint32(v); }
    cBinStream &operator<<(quint64 v) { return *this << qint64(v); }
    cBinStream &operator<<(bool v);
    cBinStream &operator<<(double v);
    cBinStream &operator<<(const char *text);
    cBinStream &operator<<(const QByteArray &v);
    cBinStream &operator<<(const QString &v);
    cBinStream &operator<<(const QRect &v);

    // Raw bytes without a length. A read in block mode returns at most what is
    // left of the current block (callers repeat short reads); 0 at the end.
    // Bytes already unpacked into `buffer` (see addDirectTarget) are not copied.
    int readRawData(char *buffer, int count);

    // Reading in block mode: the `length` bytes that follow `ahead` bytes after
    // the current position are going to be read into dest .. dest + length with
    // readRawData, in order. Blocks not yet read ahead that lie wholly inside
    // are unpacked straight there instead of into a block buffer. The memory
    // must stay writable until clearDirectTargets() or the stream's end; a
    // reader that stops early calls clearDirectTargets() before freeing it.
    void addDirectTarget(qint64 ahead, char *dest, qint64 length);
    // Waits for the blocks being unpacked into the targets; those not read yet
    // and the current one are copied out, so later reads do not need the targets.
    void clearDirectTargets();
    int writeRawData(const char *buffer, int count);
    // Unsigned 32-bit length, then the bytes.
    void writeBytes(const char *buffer, uint count);

    // Error state (sticky: the first error is kept). A writing stream in block
    // mode drops what is written after an error.
    bool hasError() const { return !m_error.isEmpty(); }
    QString errorString() const { return m_error; }
    // True when the error is memory that ran out (not damaged data).
    bool outOfMemory() const { return m_outOfMemory; }
    void setError(const QString &message);

    // Upper bound of the value bytes that can still follow (compressed blocks
    // counted at zlib's largest expansion); used to check counts before allocating.
    qint64 maxRemainingBytes() const;
    // True when count elements of elementSize bytes can still follow; otherwise
    // the stream fails with a "corrupt data" error and false is returned.
    bool checkCount(quint64 count, quint64 elementSize);

    // Unpacks qCompress output without trusting its stored size: false (and an
    // empty result) when the data is damaged or unpacks to another size.
    static bool uncompress(const QByteArray &packed, QByteArray &out);

    // Blocks a stream entering block mode now would keep in flight at most.
    static int inFlightBlocks();
    // Blocks a stream writing a file keeps in flight at most.
    static int fileWriteInFlightBlocks();
    // Test seam: asked before each buffer the stream allocates for a block
    // (`bytes` long); true makes that allocation fail as if memory ran out.
    // Null: no such check. May be called on worker threads.
    using AllocationCheck = bool (*)(qint64 bytes);
    static void setAllocationCheck(AllocationCheck check);

private:
    QDataStream *current();
    void beforeRead();
    void afterRead();
    void afterWrite();
    void writeBlock();
    bool fetchBlock();
    // Empties the current block; a block to be written reuses the memory of one
    // already packed (its pages are in place), or reserves a block's size.
    void resetBlock(bool forWriting = false);
    // Reads a 32-bit byte length (a multiple of unit), checks that the bytes can
    // follow, then reads them. False for a failure or the null marker (`isNull`).
    bool readCounted(QByteArray &bytes, int unit, bool &isNull);
    qint64 currentAvailable() const;
    // Writer: packed blocks on their way, written in order; the oldest one
    // packed is written on a thread of its own while the next ones are
    // filled and packed.
    void writeOldestPacked();
    void drainPacked();
    // Waits for the block being written and takes its buffers back.
    void endWriting();
    // A file's packed blocks go to a thread of its own that writes them in
    // order as they are packed (see FileWriter in the source): started with
    // the first block (false when the device is no file or the thread cannot
    // start), handed each block's packing, and waited for until fewer than
    // the blocks in flight (or, `all`, none) are left to it; its buffers and
    // its first failure come back to the stream then.
    struct FileWriter;
    bool startFileWriter();
    void awaitFileWriter(bool all);
    void stopFileWriter();
    // Ends the appending of blocks to a file: its last bytes written, the
    // file's position after them.
    void finishAppending();
    // Reader: packed blocks read ahead (seekable devices) and being unpacked.
    struct Unpacked {
        QByteArray plain;
        char *direct = nullptr;   // set: the block was unpacked there (plainSize bytes)
        qint64 plainSize = 0;
        QString error;   // set: this block (and everything after it) failed
        QByteArray packed;   // handed back for the next block read ahead
    };
    struct Packed {
        QByteArray packed;
        QByteArray plain;    // handed back for the next block written
        QString error;       // set: the block could not be packed
    };
    struct Written {
        QByteArray packed;   // handed back for the next block packed
        QByteArray plain;    // handed back for the next block written
        bool ok = true;      // false: the device refused the block
    };
    struct Prefetched {
        qint64 offset = 0;       // device position of the block's length field
        qint64 packedBytes = 0;  // length field and packed bytes
        qint64 plainStart = 0;   // offset of its first unpacked byte in the stream's values
        qint64 plainSize = -1;   // unpacked size it announces (-1: none)
        bool direct = false;     // unpacked into a direct target
        std::future<Unpacked> result;
    };
    // needOne: the reader wants a block now (at the device's end it fails then).
    void readAhead(bool needOne = false);
    // One block more read ahead; false when none is (the end, or a failure
    // queued). Throws std::bad_alloc when the memory for it runs out.
    bool readOneAhead(bool needOne);
    void dropReadAhead();
    qint64 readAheadBytes() const;

    bool m_blockMode = false;
    size_t m_inFlight = 2;   // blocks in flight, set when block mode starts
    std::unique_ptr<QDataStream> m_base;
    QByteArray m_block;
    QBuffer m_blockDevice;
    QDataStream m_blockStream;
    bool m_lastWasWrite = false;
    std::atomic<qint64> *m_writtenCounter = nullptr;
    QString m_error;
    bool m_outOfMemory = false;
    std::deque<std::future<Packed>> m_packing;
    std::future<Written> m_writing;   // the block being written (at most one)
    std::unique_ptr<FileWriter> m_fileWriter;
    bool m_fileWriterTried = false;
    // Writes the packed blocks of a file at their offsets (block mode, writing).
    std::unique_ptr<platform::DirectAppender> m_appender;
    // Buffers of finished blocks, reused so that their memory is not faulted in anew.
    std::vector<QByteArray> m_spareBlocks;
    std::vector<QByteArray> m_sparePacked;
    std::deque<Prefetched> m_prefetched;
    bool m_readAheadEnded = false;   // the device's end or a damaged block was met
    // Direct targets, in offsets of the unpacked values (block mode, reading).
    struct DirectTarget {
        qint64 begin;
        qint64 end;
        char *dest;
    };
    std::vector<DirectTarget> m_targets;
    qint64 m_blockPlainStart = 0;   // offset of the current block's first byte
    qint64 m_nextPlainOffset = 0;   // offset of the next block read ahead
    qint64 m_blocksFetched = 0;     // blocks handed to the reader since block mode began
    bool m_blockDirect = false;     // the current block's bytes lie in a direct target
    char *directDestination(qint64 plainStart, qint64 size) const;
    // A handle of the stream's own to the file being read, for the workers
    // reading packed blocks at their offsets; -1 when the device is no file.
    int readHandle();
    int m_readHandle = -2;   // -2: not asked yet
};

// A read-only stream of raw bytes over a byte array the caller keeps alive.
class cRawDataReader
{
public:
    explicit cRawDataReader(const QByteArray &bytes);
    // Returns the number of bytes read (fewer at the end of the data).
    int readRawData(char *buffer, int count);

private:
    QDataStream m_stream;
};
