#pragma once
// One file-mode decode: what the decoding thread works on, and what the
// handler keeps of it afterwards (the result copies, flag bytes, report data).

#include "core/storage/cTempFileBuffer.h"
#include "la/decode/DecoderLibrary.h"
#include "la/decode/LaDecoderPlugin.h"

#include <QByteArray>
#include <QFile>
#include <QMutex>
#include <QStringList>
#include <QThread>

#include <atomic>
#include <memory>
#include <vector>

struct WFM_LIST;

// Storage of one result array: a memory copy while the memory budget allows,
// else a mapped temporary file.
class ResultBlockFile
{
public:
    ResultBlockFile();
    ~ResultBlockFile();
    ResultBlockFile(const ResultBlockFile &) = delete;
    ResultBlockFile &operator=(const ResultBlockFile &) = delete;
    // Copies `length` bytes; answers the stored copy, null on failure.
    const void *store(const void *data, qint64 length);
    void release();
    const void *data() const { return m_data; }
    bool isMapped() const { return m_mapped; }
    // Test seam: copies above this many bytes go to the file (-1: the memory budget decides).
    static void setMemoryLimitForTest(qint64 bytes);

private:
    QFile m_file;
    void *m_data = nullptr;
    bool m_mapped = false;
    uchar *m_map = nullptr;
};

struct LaDecodeJob {
    LaDecoderContext ctx;
    DecoderLibraryPtr lib;
    LaAnalysisFn analysis = nullptr;
    LaDataConvFn dataConv = nullptr;
    WFM_LIST *store = nullptr;
    quint64 period = 1;
    quint64 maxIndex = 0;          // the largest index whose time fits in 64 bits (set by run())
    double perPeriod = 1.0;        // 1 / period
    quint64 lastStoredPs = 0;
    qint64 storeCount = 0;
    qint64 cursor = 0;
    // The channels the decoder reads (bit n: channel n; 0: every channel). The
    // sample access then answers as the next stored sample the next one where
    // one of them changes: the entries between hold the same levels on them.
    quint64 channelMask = 0;
    qint64 lastEntry = -1;        // the entry answered last
    qint64 sameFrom = -1;         // entries [sameFrom, sameTo) hold one state on the mask
    qint64 sameTo = -1;
    // The entry answered as the next one: decoders mostly ask for it.
    qint64 aheadIndex = -1;
    quint64 aheadTime = 0;
    // A run of entries contiguous in memory around the walk: [winFirst, winEnd).
    qint64 winFirst = 0, winEnd = 0;
    const quint64 *winTimes = nullptr;
    const quint8 *winStates = nullptr;
    std::atomic<quint32> stop{0};
    std::atomic<bool> finished{false};
    std::atomic<bool> abandoned{false};
    std::atomic<bool> grouping{false};
    // Who calls DeleteNotify on this decode's context when nobody takes its
    // results: 1 = the thread has ended, 2 = the handler let the decode go.
    std::atomic<int> handoff{0};
    qint64 count = 0;
    ResultBlockFile values;
    ResultBlockFile indices;
    std::vector<quint8> flags;
    QStringList errors;
    cTempFileBuffer report{40960};
    QByteArray reportBytes;   // report data read from the exchange file
    bool stream = false;
    bool reportEnded = false;   // the report file was ended (later writes are refused)

    void run();
    // The handler no longer wants this decode: the plug-in's results are
    // released now (decode ended) or by the thread when it ends.
    void letGo();
    void group(qint64 n);
};

class LaDecodeThread : public QThread
{
    Q_OBJECT
public:
    explicit LaDecodeThread(std::shared_ptr<LaDecodeJob> job) : m_job(std::move(job)) {}
    std::shared_ptr<LaDecodeJob> job() const { return m_job; }

protected:
    void run() override;

private:
    std::shared_ptr<LaDecodeJob> m_job;
};

namespace ladecode {
// The program-wide decode lock: no two decodes overlap.
QMutex &decodeLock();
// Host callbacks of file mode (on the decoding thread).
int64_t sampleAccess(uint64_t index, void *out16, uint64_t, uint64_t);
int64_t nextChange(uint64_t index, uint64_t mask, void *out16);
uint8_t noData();
uint8_t streamOutput(const void *data, int32_t length);
// The shared search: the entry valid at a time window [t0, t1], from a hint.
qint64 findEntry(const WFM_LIST &store, qint64 n, quint64 t0, quint64 t1, qint64 hint);
// The channels a decoder reads: its inputs' channel numbers (and the second
// device slot's copies); 0 when one lies outside the first 64 channels.
quint64 decoderChannelMask(const LaDecoderContext &ctx, int inputs);
} // namespace ladecode
