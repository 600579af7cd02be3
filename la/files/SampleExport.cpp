/*
 * Writes the stored samples of a job as raw binary, timestamped binary, Matlab, VCD or one of
 * three text layouts, and estimates the size for several of these formats. An export finds its
 * index range with exportRange(), walks the entries in blocks and sends its bytes through
 * ExportOutput, which buffers them and replaces the target file only in finish(). The stop flag is
 * polled along the way, and finish() decides whether a stopped export is kept. No lock is taken
 * here, so the caller must hold the store's read lock throughout.
 */
#include "la/files/SampleExport.h"

#include <QFileInfo>
#include <QSaveFile>
#include <QtEndian>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

namespace la::files {

namespace {

// Entries copied out of the store at a time: with 16-byte records a full block takes 512 KB of
// times and 1 MB of states.
constexpr qint64 kBlockEntries = 1 << 16;
constexpr int kWriteBuffer = 40960;
// Pending output above this is written out. The buffer starts at 40960 + 4096 = 45056 bytes, so
// after a check at least 8192 more bytes fit before it has to grow.
constexpr int kWriteThreshold = 36864;

// Calls fn(index, time, record) for the entries [first, last] in order, a block
// at a time; stops early when fn returns false. Returns false when stopped.
template <typename Fn>
bool forEachEntry(const WFM_LIST &w, qint64 first, qint64 last, Fn &&fn)
{
    // The record pointer given to fn points into a block buffer that the next block overwrites, so
    // a caller that needs a sample later must copy it. An empty range makes empty buffers and no
    // calls.
    const qint64 bytes = w.u16SampleBytes;
    std::vector<quint64> times(size_t(std::min(kBlockEntries, std::max<qint64>(0, last - first + 1))));
    std::vector<quint8> states(times.size() * size_t(bytes));
    for (qint64 b = first; b <= last; b += kBlockEntries) {
        // 70000 entries give blocks of 65536 and 4464.
        const qint64 n = std::min(kBlockEntries, last - b + 1);
        qint64 at = 0;
        // A block may lie in several separate runs of the list; at counts the entries copied so
        // far and places a run behind the one before it.
        forEachListRun(w.pTimeList, b, n, [&](const quint64 *p, qint64 len) {
            std::memcpy(times.data() + at, p, size_t(len) * sizeof(quint64));
            at += len;
        });
        at = 0;
        w.forEachStateRun(b, n, [&](const quint8 *p, qint64 len) {
            std::memcpy(states.data() + at * bytes, p, size_t(len * bytes));
            at += len;
        });
        for (qint64 k = 0; k < n; ++k) {
            if (!fn(b + k, times[size_t(k)], states.data() + k * bytes))
                return false;
        }
    }
    return true;
}

// A job without a stop flag never counts as stopped. The flag is read afresh on each call, as it
// may be set while the export runs.
bool stopped(const ExportJob &job) { return job.stop && *job.stop; }

void setProgress(const ExportJob &job, qint64 done, qint64 total)
{
    if ((done & 0x3FF) != 0 && done != total)
        return;   // every 1024 steps is often enough
    // The scale runs to 10000: 2048 of 8192 steps give 2500. A total of 0 gives 0 instead of a
    // division by zero.
    const int value = total > 0 ? int(std::min<qint64>(10000, done * 10000 / total)) : 0;
    if (job.progress)
        *job.progress = value;
    if (job.sharedProgress)
        job.sharedProgress->storeRelease(value);
}

void setError(const ExportJob &job, const QString &text)
{
    if (job.error)
        *job.error = text;
}

// The output of one export: a buffer written out in pieces to a temporary file
// that replaces the target at finish().
class ExportOutput {
public:
    explicit ExportOutput(const QString &path) : m_file(path), m_buf(size_t(kWriteBuffer) + 4096) {}

    bool open(const ExportJob &job)
    {
        if (!m_file.open(QIODevice::WriteOnly)) {
            setError(job, QStringLiteral("Cannot create %1: %2").arg(m_file.fileName(), m_file.errorString()));
            return false;
        }
        return true;
    }
    void put(const char *p, size_t n)
    {
        hold(p, n);
        if (m_len > size_t(kWriteThreshold))
            flush();
    }
    void put(const QByteArray &b) { put(b.constData(), size_t(b.size())); }
    void put(const char *s) { put(s, std::strlen(s)); }
    // Appends without flushing (for text that may be taken back).
    void hold(const char *p, size_t n)
    {
        // Grows to twice the size, or to the exact need when one piece is larger than that.
        if (m_len + n > m_buf.size())
            m_buf.resize(std::max(m_buf.size() * 2, m_len + n));
        std::memcpy(m_buf.data() + m_len, p, n);
        m_len += n;
    }
    // Room for n bytes at the end of the pending output, filled by the caller
    // and counted by commit().
    char *room(size_t n)
    {
        // May move the buffer, so the returned pointer is good only until the next call that adds
        // output. commit() must follow with no more than n bytes.
        if (m_len + n > m_buf.size())
            m_buf.resize(std::max(m_buf.size() * 2, m_len + n));
        return m_buf.data() + m_len;
    }
    void commit(size_t n)
    {
        m_len += n;
        if (m_len > size_t(kWriteThreshold))
            flush();
    }
    size_t pending() const { return m_len; }
    // The position must come from pending() with no flush since then: a flush resets the length,
    // and the bytes to be taken back would already be in the file.
    void takeBack(size_t pos) { m_len = pos; }
    void flushIfFull()
    {
        if (m_len > size_t(kWriteThreshold))
            flush();
    }
    void flush()
    {
        // A failed write is noted here and the length cleared, so the export can run on with an
        // empty buffer; finish() turns the note into an error.
        if (m_len > 0 && m_file.write(m_buf.data(), qint64(m_len)) != qint64(m_len))
            m_failed = true;
        m_len = 0;
    }
    // Ends the export: commits the file unless it was stopped and not kept.
    bool finish(const ExportJob &job)
    {
        // A stop that is not to be kept drops the temporary file: QSaveFile leaves the target
        // alone when commit() follows cancelWriting(). A stop is no error, hence true.
        if (stopped(job) && !(job.keepUnfinished && job.keepUnfinished())) {
            m_file.cancelWriting();
            m_file.commit();
            return true;
        }
        // Comes before the m_failed test, so that a failure on the last piece counts too.
        flush();
        if (!stopped(job))
            setProgress(job, 1, 1);
        if (m_failed) {
            setError(job, QStringLiteral("Cannot write %1: %2").arg(m_file.fileName(), m_file.errorString()));
            m_file.cancelWriting();
            m_file.commit();
            return false;
        }
        if (!m_file.commit()) {
            setError(job, QStringLiteral("Cannot write %1: %2").arg(m_file.fileName(), m_file.errorString()));
            return false;
        }
        return true;
    }

private:
    QSaveFile m_file;
    std::vector<char> m_buf;
    size_t m_len = 0;
    bool m_failed = false;
};

// Decimal digits of v at p; returns the count.
inline size_t putDecimal(char *p, quint64 v)
{
    // Digits come lowest first and are then reversed: 205 is collected as 5, 0, 2. The do loop
    // yields one digit for zero, and a 64-bit value needs at most 20. No terminator is written.
    char tmp[24];
    size_t n = 0;
    do {
        tmp[n++] = char('0' + v % 10);
        v /= 10;
    } while (v);
    for (size_t k = 0; k < n; ++k)
        p[k] = tmp[n - 1 - k];
    return n;
}

// (to - from) / period in signed division; short spans without a division.
inline qint64 periodsBetween(quint64 from, quint64 to, quint64 period)
{
    // Truncates, so 12000 ps at a period of 5000 gives 2. For short spans up to seven subtractions
    // replace the division with the same result. The period must not be 0; startPeriodExport()
    // rejects that outside state mode, and state mode does not come here.
    qint64 d = qint64(to) - qint64(from);
    const qint64 p = qint64(period);
    if (d >= 0 && d < 8 * p) {
        qint64 n = 0;
        while (d >= p) {
            d -= p;
            ++n;
        }
        return n;
    }
    return d / p;
}

// Writes `repeat` copies of the W-byte word at `word`, in pieces of at most 4096.
template <size_t W>
void putRepeated(ExportOutput &out, const ExportJob &job, const quint8 *word, qint64 repeat)
{
    // Zero and negative counts write nothing. A count of 10000 goes out as 4096, 4096 and 1808
    // words, with the stop flag checked in between, so that a level held for a long time does not
    // hold up a stop.
    while (repeat > 0) {
        const qint64 n = std::min<qint64>(repeat, 4096);
        char *p = out.room(size_t(n) * W);
        for (qint64 k = 0; k < n; ++k)
            std::memcpy(p + k * qint64(W), word, W);
        out.commit(size_t(n) * W);
        repeat -= n;
        if (repeat > 0 && stopped(job))
            return;
    }
}

// The exports run this before they open their output, so a job without samples leaves the target
// file untouched.
bool startExport(const ExportJob &job, ExportRange &range)
{
    if (!job.store || job.store->count() <= 0) {
        setError(job, QStringLiteral("There are no samples to export."));
        return false;
    }
    range = exportRange(*job.store, job.startTs, job.endTs);
    setProgress(job, 0, 1);
    return true;
}

// startExport plus the sample period that the binary and Matlab exports count in.
bool startPeriodExport(const ExportJob &job, ExportRange &range, quint64 &period)
{
    if (!startExport(job, range))
        return false;
    period = samplePeriodPs(job.sampleRate);
    // State mode writes a sample once whatever its time, so it can do without a period.
    if (period == 0 && !job.stateMode) {
        setError(job, QStringLiteral("The sample rate %1 Hz gives no sample period.").arg(job.sampleRate));
        return false;
    }
    return true;
}

inline int recordBit(const quint8 *rec, int recBytes, int ch)
{
    // A negative channel, which callers pass for a row without channels, or one beyond the record
    // reads as 0. Channel 10 is bit 2 of byte 1.
    if (ch < 0 || ch / 8 >= recBytes)
        return 0;
    return (rec[ch / 8] >> (ch % 8)) & 1;
}

// Decimal text of the bus value of `channels` (first channel = bit 0) in `rec`.
void busDecimal(const quint8 *rec, int recBytes, const std::vector<int> &channels, std::string &out)
{
    out.clear();
    // A shift by 64 or more is undefined, so 64 channels are the limit of the direct way.
    if (channels.size() <= 64) {
        quint64 v = 0;
        for (size_t j = 0; j < channels.size(); ++j)
            v |= quint64(recordBit(rec, recBytes, channels[j])) << j;
        char tmp[24];
        out.append(tmp, size_t(std::snprintf(tmp, sizeof tmp, "%llu", static_cast<unsigned long long>(v))));
        return;
    }
    // Wider buses: 32-bit limbs, divided by 10 until zero.
    std::vector<quint32> limbs((channels.size() + 31) / 32, 0);
    // Channel j goes to bit j % 32 of limb j / 32; 70 channels need 3 limbs.
    for (size_t j = 0; j < channels.size(); ++j)
        limbs[j / 32] |= quint32(recordBit(rec, recBytes, channels[j])) << (j % 32);
    std::string digits;
    for (;;) {
        // One pass divides the whole number by 10, highest limb first, and leaves the next digit
        // in rem. As rem is at most 9, cur / 10 still fits 32 bits. The digit is stored before the
        // zero test, so a bus of all zeros gives one "0".
        quint64 rem = 0;
        bool any = false;
        for (size_t k = limbs.size(); k-- > 0;) {
            const quint64 cur = (rem << 32) | limbs[k];
            limbs[k] = quint32(cur / 10);
            rem = cur % 10;
            any = any || limbs[k] != 0;
        }
        digits.push_back(char('0' + rem));
        if (!any)
            break;
    }
    out.assign(digits.rbegin(), digits.rend());
}

} // namespace

// A binary search, so the stored times must not decrease. Returns count() when all are earlier:
// with times 0, 10 and 20, t = 11 gives 2 and t = 21 gives 3.
qint64 firstIndexAtOrAfter(const WFM_LIST &store, quint64 t)
{
    qint64 lo = 0, hi = store.count();
    while (lo < hi) {
        const qint64 mid = lo + (hi - lo) / 2;
        if (store.timeAt(mid) < t)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

// Both ends are inclusive. The sample before the start is taken in for the value in effect at the
// start, and the last one is the first at or after the end. With times 0, 100, 200 and 300, a
// start of 150 and an end of 250 give indexes 1 to 3. A bound of 0 or less means that edge of the
// store.
ExportRange exportRange(const WFM_LIST &store, qint64 startTs, qint64 endTs)
{
    ExportRange r;
    const qint64 n = store.count();
    if (n <= 0)
        return r;
    auto lowerBound = [&](quint64 t) { return firstIndexAtOrAfter(store, t); };
    r.first = startTs <= 0 ? 0 : std::max<qint64>(0, lowerBound(quint64(startTs)) - 1);
    r.last = endTs <= 0 ? n - 1 : std::min(lowerBound(quint64(endTs)), n - 1);
    // Keeps one sample in the range when the end lies before the start.
    if (r.last < r.first)
        r.last = r.first;
    return r;
}

// Truncated to whole picoseconds: 200 MHz gives 5000 and 300 MHz gives 3333. The result is 0 for a
// rate of 0 or less and for one above 1 THz, and the exports that step by period refuse it.
quint64 samplePeriodPs(qint64 sampleRate)
{
    if (sampleRate <= 0)
        return 0;
    return quint64(1e12 / double(sampleRate));
}

// Picks the word by the sample width: 8 bits give 1 byte, 16 give 2, 32 give 4, 64 give 8 and 128
// give 16.
int binaryWordBytes(int sampleBits)
{
    if (sampleBits < 16)
        return 1;
    if (sampleBits < 32)
        return 2;
    if (sampleBits < 64)
        return 4;
    if (sampleBits < 128)
        return 8;
    return 16;
}

// The file holds words without times: a sample is repeated once per period until the next stored
// sample, and is therefore written when that next one arrives. The last sample of the range only
// ends the one before it. In state mode a sample is written once.
bool saveBinFile(const ExportJob &job, const QString &path)
{
    ExportRange r;
    quint64 period = 0;
    if (!startPeriodExport(job, r, period))
        return false;
    ExportOutput out(path);
    if (!out.open(job))
        return false;
    const WFM_LIST &w = *job.store;
    const int recBytes = w.u16SampleBytes;
    const size_t word = size_t(std::min(binaryWordBytes(w.u16SampleBits), recBytes));
    const qint64 span = r.last - r.first;
    std::vector<quint8> cur(size_t(recBytes), 0);
    quint64 prev = 0;
    forEachEntry(w, r.first, r.last, [&](qint64 i, quint64 t, const quint8 *rec) {
        if (i > r.first) {
            if (stopped(job))
                return false;
            setProgress(job, i - r.first, span);
            const qint64 repeat = job.stateMode ? 1 : periodsBetween(prev, t, period);
            // The width is a template argument, so the copy in the inner loop has a constant size.
            switch (word) {
            case 1: putRepeated<1>(out, job, cur.data(), repeat); break;
            case 2: putRepeated<2>(out, job, cur.data(), repeat); break;
            case 4: putRepeated<4>(out, job, cur.data(), repeat); break;
            case 8: putRepeated<8>(out, job, cur.data(), repeat); break;
            default: putRepeated<16>(out, job, cur.data(), repeat); break;
            }
        }
        prev = t;
        // Copied because rec points into a block buffer that may be refilled before the next call.
        std::memcpy(cur.data(), rec, size_t(recBytes));
        return true;
    });
    return out.finish(job);
}

// A record is 8 bytes of time, low byte first, then dataBits / 8 bytes of state. The samples of
// the range are written once each, the last included, so no sample period is needed.
bool saveTimestampBinFile(const ExportJob &job, const QString &path, int dataBits)
{
    ExportRange r;
    if (!startExport(job, r))
        return false;
    // The accepted widths also bound the fixed buffer below: 128 bits make the largest record, 8 +
    // 16 bytes.
    if (dataBits != 16 && dataBits != 32 && dataBits != 64 && dataBits != 128) {
        setError(job, QStringLiteral("%1 data bits per record are not supported.").arg(dataBits));
        return false;
    }
    ExportOutput out(path);
    if (!out.open(job))
        return false;
    const WFM_LIST &w = *job.store;
    const size_t d = size_t(dataBits / 8);
    // Narrow states are padded with zeros and wide ones cut: a 2-byte state in a 32-bit field is
    // followed by two zero bytes.
    const size_t copy = std::min(d, size_t(w.u16SampleBytes));
    const qint64 span = r.last - r.first;
    char rec[8 + 16];
    forEachEntry(w, r.first, r.last, [&](qint64 i, quint64 t, const quint8 *state) {
        if (stopped(job))
            return false;
        setProgress(job, i - r.first, span);
        // Unsigned subtraction wraps, so a time before the offset comes out as a negative number
        // in two's complement.
        const quint64 v = t - quint64(job.timeOffsetPs);
        for (int k = 0; k < 8; ++k)
            rec[k] = char((v >> (8 * k)) & 0xFF);
        std::memset(rec + 8, 0, d);
        std::memcpy(rec + 8, state, copy);
        out.put(rec, 8 + d);
        return true;
    });
    return out.finish(job);
}

// Writes one list per row in the form name=[v, v, ]; and walks the range again for the next row. A
// value is repeated once per sample period until the next stored sample, or written once in state
// mode.
bool saveMatlabFile(const ExportJob &job, const QString &path)
{
    ExportRange r;
    quint64 period = 0;
    if (!startPeriodExport(job, r, period))
        return false;
    ExportOutput out(path);
    if (!out.open(job))
        return false;
    const WFM_LIST &w = *job.store;
    const int recBytes = w.u16SampleBytes;
    const qint64 span = r.last - r.first;
    const qint64 rows = qint64(job.rows.size());
    std::vector<quint8> cur(size_t(recBytes), 0);
    std::string value;
    for (qint64 row = 0; row < rows; ++row) {
        const ExportRow &er = job.rows[size_t(row)];
        out.put(er.name);
        out.put("=[");
        if (stopped(job))
            break;
        quint64 prev = 0;
        // Samples F .. L - 2 are written: each is written when the next one is seen.
        forEachEntry(w, r.first, std::max(r.first, r.last - 1), [&](qint64 i, quint64 t, const quint8 *rec) {
            if (i > r.first) {
                if (stopped(job))
                    return false;
                // Progress counts the rows as one long stretch: halfway through the second of four
                // rows gives 3750 of 10000.
                setProgress(job, row * span + (i - r.first), rows * span);
                const qint64 repeat = job.stateMode ? 1 : periodsBetween(prev, t, period);
                if (repeat > 0 && er.kind == ExportRowChannel) {
                    value = recordBit(cur.data(), recBytes, er.channels.empty() ? -1 : er.channels.front()) ? "1, "
                                                                                                             : "0, ";
                } else if (repeat > 0 && er.kind == ExportRowBus) {
                    busDecimal(cur.data(), recBytes, er.channels, value);
                    value += ", ";
                } else {
                    // Rows that are neither channel nor bus keep their name and an empty list.
                    value.clear();
                }
                if (!value.empty()) {
                    for (qint64 k = 0; k < repeat; ++k)
                        out.put(value.data(), value.size());
                }
            }
            if (i == r.last)
                return true;   // only for F = L: nothing of it is written
            prev = t;
            std::memcpy(cur.data(), rec, size_t(recBytes));
            return true;
        });
        if (stopped(job))
            break;
        out.put("];\r\n");
    }
    return out.finish(job);
}

// Takes the first unit, from coarse to fine, in which a sample period is a whole number. 500 Hz
// gives "2 ms", 200 MHz "5 ns" with a step of 5000 ps, and 2 GHz "500 ps". A rate such as 300 MHz
// fits none of them and falls back to 1 ps, the unit of the stored times. The outputs are set only
// when the result is true.
bool vcdTimescale(qint64 sampleRate, QByteArray *scale, quint64 *stepPs)
{
    if (sampleRate < 1)
        return false;
    static const struct {
        qint64 from;        // the lowest rate that starts at this unit
        qint64 perSecond;   // units in a second
        quint64 ps;         // picoseconds in a unit
        const char *name;
    } units[] = {{1, 1000, 1000000000, "ms"},
                 {1000, 1000000, 1000000, "us"},
                 {1000000, 1000000000, 1000, "ns"},
                 {1000000000, 1000000000000LL, 1, "ps"}};
    for (const auto &u : units) {
        // Picoseconds are exempt from the skip, since there is no finer unit to go on to.
        if (sampleRate >= u.from * 1000 && u.ps != 1)
            continue;   // a faster rate starts at a finer unit
        if (u.perSecond % sampleRate == 0) {
            const qint64 count = u.perSecond / sampleRate;
            *scale = QByteArray::number(count) + ' ' + u.name;
            *stepPs = quint64(count) * u.ps;
            return true;
        }
    }
    *scale = "1 ps";
    *stepPs = 1;
    return true;
}

// Writes the variables, then all values at #0, then a time line with the changed values for the
// stored samples where an exported bit changed. Times count steps of the time scale from the start
// of the range.
bool saveVcdFile(const ExportJob &job, const QString &path)
{
    ExportRange r;
    if (!startExport(job, r))
        return false;
    const qint64 rate = job.sampleRate;
    QByteArray scale;
    quint64 period = 0;
    if (!vcdTimescale(rate, &scale, &period)) {
        setError(job, QStringLiteral("The sample rate %1 Hz cannot be written as a time scale.").arg(rate));
        return false;
    }
    ExportOutput out(path);
    if (!out.open(job))
        return false;
    const WFM_LIST &w = *job.store;
    const int recBytes = w.u16SampleBytes;
    char line[512];
    out.put("$version\r\n\tTavik LA\r\n$end\r\n\r\n");
    // snprintf() runs while the arguments are evaluated, so put() gets the filled line together
    // with its length.
    out.put(line, size_t(std::snprintf(line, sizeof line, "$timescale %s $end\r\n\r\n", scale.constData())));
    out.put("$scope module TavikLA $end\r\n");

    struct VcdVar {
        int row;
        quint64 mask = 0;
        quint64 last = 0;
        bool vector = false;
        std::vector<int> channels;
        std::string line[2];   // one-bit value lines for 0 and 1; for vectors the identifier part " L<row>\r\n"
    };
    std::vector<VcdVar> vars;
    for (size_t row = 0; row < job.rows.size() && !stopped(job); ++row) {
        const ExportRow &er = job.rows[row];
        // Other kinds get no variable. The identifier uses the row's index in the job, so skipped
        // rows leave gaps but no two variables share a name.
        if (er.kind != ExportRowChannel && er.kind != ExportRowBus && er.kind != ExportRowProtocol)
            continue;
        VcdVar v;
        v.row = int(row);
        v.vector = er.kind != ExportRowChannel;
        // At most 256 channels, to fit the bits buffer of writeValues(): the 'b' and 256 digits
        // take 257 of its 258 bytes.
        if (v.vector)
            v.channels.assign(er.channels.begin(), er.channels.begin() + std::min<size_t>(er.channels.size(), 256));
        else if (!er.channels.empty())
            v.channels.push_back(er.channels.front());
        for (int c : v.channels)
            v.mask |= quint64(1) << (unsigned(c) % 64);
        const std::string id = "L" + std::to_string(v.row) + "\r\n";
        // A one-bit row 3 gets "0L3" and "1L3" as ready lines. A vector's digits vary, so just the
        // part after them is prepared.
        if (v.vector) {
            v.line[0] = " " + id;
        } else {
            v.line[0] = "0" + id;
            v.line[1] = "1" + id;
        }
        // A reference name ends at white space: blanks in a label name become "_".
        QByteArray name = er.name;
        for (char &ch : name) {
            if (ch == ' ' || ch == '\t' || ch == '\r' || ch == '\n')
                ch = '_';
        }
        if (name.isEmpty())
            name = "L" + QByteArray::number(v.row);
        if (v.vector)
            out.put(line, size_t(std::snprintf(line, sizeof line, "$var reg %d L%d %s $end\r\n",
                                               int(v.channels.size()), v.row, name.constData())));
        else
            out.put(line, size_t(std::snprintf(line, sizeof line, "$var reg 1 L%d %s $end\r\n", v.row,
                                               name.constData())));
        vars.push_back(std::move(v));
    }
    out.put("$upscope $end\r\n\r\n$enddefinitions $end\r\n#0\r\n");

    // A record shorter than 8 bytes leaves the high bits 0, and the conversion gives the same
    // number on any host byte order.
    auto valueOf = [&](const quint8 *rec) {
        quint64 v = 0;
        std::memcpy(&v, rec, size_t(std::min(recBytes, 8)));
        return qFromLittleEndian(v);
    };
    // The bits of all variables together: one test against it rejects a sample in which no
    // exported bit changed, without walking the variables.
    quint64 unionMask = 0;
    for (const VcdVar &v : vars)
        unionMask |= v.mask;
    quint64 lastValue = 0;
    // Value lines of the variables whose bits changed (all with diff false).
    auto writeValues = [&](quint64 value, bool diff) {
        if (diff && ((value ^ lastValue) & unionMask) == 0)
            return false;
        lastValue = value;
        bool wrote = false;
        for (VcdVar &v : vars) {
            const quint64 masked = value & v.mask;
            // Compared with the variable's own last value, so an unchanged variable gets no line
            // when others changed.
            if (diff && masked == v.last)
                continue;
            v.last = masked;
            if (v.vector) {
                char bits[258];
                const size_t cc = v.channels.size();
                bits[0] = 'b';
                // VCD wants the highest bit first, while the first channel is the lowest bit, so
                // the digits are filled from the back: channels 4 and 5 with just channel 4 high
                // give b01.
                for (size_t j = 0; j < cc; ++j)
                    bits[cc - j] = ((value >> (unsigned(v.channels[j]) % 64)) & 1) ? '1' : '0';
                out.hold(bits, cc + 1);
                out.hold(v.line[0].data(), v.line[0].size());
            } else {
                const std::string &l = v.line[masked ? 1 : 0];
                out.hold(l.data(), l.size());
            }
            wrote = true;
        }
        return wrote;
    };

    const quint64 start = job.startTs <= 0 ? 0 : quint64(job.startTs);
    const quint64 startUnits = start / period;
    const qint64 span = r.last - r.first;
    quint64 lastUnits = 0;
    if (!stopped(job)) {
        forEachEntry(w, r.first, r.last, [&](qint64 i, quint64 t, const quint8 *rec) {
            if (i == r.first) {
                // The first sample may lie before the start; its values stand at #0 as those in
                // effect there.
                writeValues(valueOf(rec), false);
                return true;
            }
            // The last sample of the range gives no value lines; its time serves for the closing
            // line.
            if (i >= r.last || stopped(job))
                return false;
            setProgress(job, i - r.first, span);
            // Flushing comes before the mark is taken, and only hold() is used up to takeBack(),
            // so the mark stays valid. The time line goes in first and is withdrawn when no
            // exported value changed.
            out.flushIfFull();
            const size_t mark = out.pending();
            // Both times are divided before the subtraction: with a period of 5000, a start of
            // 12000 and t = 21000 give 4 - 2 = 2. It cannot wrap, because exportRange() takes in
            // at most one sample before the start and that one has returned above.
            const quint64 units = t / period - startUnits;
            line[0] = '#';
            size_t n = 1 + putDecimal(line + 1, units);
            line[n++] = '\r';
            line[n++] = '\n';
            out.hold(line, n);
            if (writeValues(valueOf(rec), true))
                lastUnits = units;
            else
                out.takeBack(mark);
            return true;
        });
    }
    // A closing time line at the end of the range, so that the last value keeps
    // its length in the file.
    if (!stopped(job)) {
        const quint64 endData = w.timeAt(r.last);
        const quint64 end = job.endTs <= 0 ? endData : std::min(quint64(job.endTs), endData);
        // Guards the subtraction against an end before the start. The test below adds the line
        // only when it is later than the last one, so times keep rising.
        const quint64 endUnits = end / period >= startUnits ? end / period - startUnits : 0;
        if (endUnits > lastUnits)
            out.put(line, size_t(std::snprintf(line, sizeof line, "#%llu\r\n", (unsigned long long)endUnits)));
    }
    return out.finish(job);
}

// Gives seconds with up to 12 decimals and a comma as field separator: 1500000000000 gives "1.5,"
// and 5000 gives "0.000000005,". The text is cut to fit the space with its terminator, which the
// returned length leaves out.
int FormatPsAsSeconds(char *buffer, int space, qint64 ps)
{
    if (!buffer || space <= 0)
        return 0;
    char text[48];
    size_t n = 0;
    // |ps| without overflow for the most negative value.
    const quint64 mag = ps < 0 ? quint64(0) - quint64(ps) : quint64(ps);
    if (ps < 0)
        text[n++] = '-';
    char digits[24];
    const size_t nd = putDecimal(digits, mag);
    // From one second on the number has at least 13 digits, and the last 12 are the decimals.
    if (mag >= 1000000000000ull) {
        std::memcpy(text + n, digits, nd - 12);
        n += nd - 12;
        text[n++] = '.';
        std::memcpy(text + n, digits + nd - 12, 12);
        n += 12;
    } else {
        text[n++] = '0';
        text[n++] = '.';
        // Zeros fill up to 12 decimals: 5000 has 4 digits and gets 8 zeros in front.
        for (size_t k = nd; k < 12; ++k)
            text[n++] = '0';
        std::memcpy(text + n, digits, nd);
        n += nd;
    }
    // The point ends this loop, so zeros of the whole seconds are kept: 10 s does not shrink to 1.
    while (n > 0 && text[n - 1] == '0')
        --n;
    text[n++] = ',';
    const int len = int(std::min<size_t>(n, size_t(space - 1)));
    std::memcpy(buffer, text, size_t(len));
    buffer[len] = 0;
    return len;
}

// Follows saveBinFile(): one word per period, or in state mode one per sample except the last. A
// bound of -1 means that edge of the store, and a missing rate counts as 200 MHz. 1 ms of 16-bit
// samples at 200 MHz gives 200000 periods and so 400000 bytes.
quint64 estimateBinFileSize(const WFM_LIST &store, qint64 startTs, qint64 endTs, qint64 sampleRate,
                            bool stateMode)
{
    if (store.count() <= 0)
        return 0;
    const ExportRange r = exportRange(store, startTs, endTs);
    const quint64 b = quint64(binaryWordBytes(store.u16SampleBits));
    if (stateMode)
        return b * quint64(r.last - r.first);
    const quint64 period = samplePeriodPs(sampleRate > 0 ? sampleRate : 200000000);
    const quint64 s = startTs == -1 ? 0 : quint64(startTs);
    const quint64 e = endTs == -1 ? store.timeAt(store.count() - 1) : quint64(endTs);
    const quint64 n = e > s ? quint64(double(e - s) / double(period)) : 0;
    return b * n;
}

quint64 estimateMatlabFileSize(const WFM_LIST &store, const std::vector<ExportRow> &rows, qint64 startTs,
                               qint64 endTs, qint64 sampleRate, bool stateMode)
{
    if (store.count() <= 0 || rows.empty())
        return 0;
    quint64 v;
    if (stateMode) {
        const ExportRange r = exportRange(store, startTs, endTs);
        v = quint64(r.last - r.first);
    } else {
        const quint64 period = samplePeriodPs(sampleRate > 0 ? sampleRate : 200000000);
        const quint64 s = startTs == -1 ? 0 : quint64(startTs);
        const quint64 e = endTs == -1 ? store.timeAt(store.count() - 1) : quint64(endTs);
        v = e > s ? quint64(double(e - s) / double(period)) : 0;
    }
    quint64 total = 0;
    // A value is reckoned as one character per four channels plus the comma and blank: 8 channels
    // give 4 bytes, one channel gives 3.
    for (const ExportRow &row : rows)
        total += quint64(row.name.size()) + v * ((quint64(row.channels.size()) + 3) / 4 + 2);
    return total;
}

// Adds up the header, the first values and a measured share of the changes, so a large store need
// not be read in full.
quint64 estimateVcdFileSize(const WFM_LIST &store, const std::vector<ExportRow> &rows, qint64 startTs, qint64 endTs,
                            qint64 sampleRate)
{
    const ExportRange r = exportRange(store, startTs, endTs);
    if (r.isEmpty())
        return 0;
    if (sampleRate <= 0)
        sampleRate = 200000000;
    // At least 1, because the time of a changed sample is divided by it below.
    const quint64 period = std::max<quint64>(samplePeriodPs(sampleRate), 1);
    const quint64 start = startTs <= 0 ? 0 : quint64(startTs);
    // Header: fixed lines and one $var line per exported row.
    quint64 bytes = 160;
    struct Var {
        quint64 mask = 0;
        quint64 lineBytes = 0;   // a value line of this row
    };
    std::vector<Var> vars;
    for (size_t row = 0; row < rows.size(); ++row) {
        const ExportRow &er = rows[row];
        if (er.kind != ExportRowChannel && er.kind != ExportRowBus && er.kind != ExportRowProtocol)
            continue;
        const quint64 id = 3 + quint64(std::to_string(row).size());   // "L<row>\r\n"
        Var v;
        const size_t n = er.kind == ExportRowChannel ? std::min<size_t>(er.channels.size(), 1)
                                                     : std::min<size_t>(er.channels.size(), 256);
        for (size_t k = 0; k < n; ++k)
            v.mask |= quint64(1) << (unsigned(er.channels[k]) % 64);
        // A vector line has 'b', its digits and a blank before the identifier; a one-bit line has
        // a single digit. With the identifier of row 12, 3 + 2 = 5 bytes, a one-bit line takes 6.
        v.lineBytes = er.kind == ExportRowChannel ? 1 + id : 2 + n + id;
        bytes += 24 + quint64(er.name.size()) + id + 4;
        vars.push_back(v);
    }
    bytes += 40 + quint64(vars.size()) * 8;   // the first values at #0
    // Changes: measured on up to 16 windows of 4096 stored samples spread over
    // the range, scaled to the range.
    const qint64 total = r.last - r.first;
    if (total <= 0 || vars.empty())
        return bytes;
    const int width = std::min<int>(store.u16SampleBytes, 8);
    auto valueAt = [&](qint64 k) {
        quint64 v = 0;
        std::memcpy(&v, store.pDataList->DataAt(quint64(k) * store.u16SampleBytes), size_t(width));
        return v;
    };
    const qint64 window = 4096, windows = 16;
    // A step is at least one window long, so windows do not overlap. A range of 1048576 samples is
    // stepped by 65536 with 4096 measured in each step; one of 10000 is stepped by 4096 and leaves
    // no gaps.
    const qint64 stepBetween = std::max<qint64>(total / windows, window);
    quint64 measuredBytes = 0;
    qint64 measured = 0;
    for (qint64 w0 = r.first + 1; w0 < r.last && measured < window * windows; w0 += stepBetween) {
        // Read anew for a window, so that its first sample is compared with its true neighbour.
        // The first window starts one past r.first, so that neighbour exists.
        quint64 prev = valueAt(w0 - 1);
        const qint64 w1 = std::min(w0 + window, r.last);
        for (qint64 k = w0; k < w1; ++k) {
            const quint64 v = valueAt(k);
            quint64 line = 0;
            for (const Var &var : vars) {
                if ((v ^ prev) & var.mask)
                    line += var.lineBytes;
            }
            if (line) {
                const quint64 t = store.timeAt(k);
                const quint64 units = (t > start ? t - start : 0) / period;
                // The '#', the line end and the digits of a time line, which is needed only where
                // a value changed.
                line += 3 + quint64(std::to_string(units).size());
            }
            measuredBytes += line;
            prev = v;
        }
        measured += w1 - w0;
    }
    // Scales the bytes per measured sample to the whole range.
    if (measured > 0)
        bytes += quint64(double(measuredBytes) / double(measured) * double(total));
    return bytes + 24;   // the closing time line
}

// ---- Text exports -------------------------------------------------------------------------

namespace {

// Stands for a change that does not come, as no stored sample follows in the range.
constexpr quint64 kNever = ~quint64(0);

// Reads stored samples by index a block at a time (mostly forwards).
class EntryReader {
public:
    // The count is taken once, so the store must not change while the reader is in use.
    explicit EntryReader(const WFM_LIST &w) : m_w(w), m_bytes(w.u16SampleBytes), m_count(w.count()) {}
    qint64 count() const { return m_count; }
    quint64 time(qint64 i)
    {
        load(i);
        return m_times[size_t(i - m_base)];
    }
    // Valid until the next call.
    const quint8 *record(qint64 i)
    {
        load(i);
        return m_states.data() + size_t(i - m_base) * size_t(m_bytes);
    }

private:
    void load(qint64 i)
    {
        // A block starts at the index asked for, not at a multiple of the block size. Walking
        // forward reloads once per 65536 entries, while a step back before the block reloads a
        // whole one. The index must be below count().
        if (i >= m_base && i < m_base + m_n)
            return;
        m_base = i;
        m_n = std::min(kBlockEntries, m_count - i);
        m_times.resize(size_t(m_n));
        m_states.resize(size_t(m_n) * size_t(m_bytes));
        qint64 at = 0;
        forEachListRun(m_w.pTimeList, i, m_n, [&](const quint64 *p, qint64 len) {
            std::memcpy(m_times.data() + at, p, size_t(len) * sizeof(quint64));
            at += len;
        });
        at = 0;
        m_w.forEachStateRun(i, m_n, [&](const quint8 *p, qint64 len) {
            std::memcpy(m_states.data() + at * m_bytes, p, size_t(len * m_bytes));
            at += len;
        });
    }

    const WFM_LIST &m_w;
    const qint64 m_bytes;
    const qint64 m_count;
    qint64 m_base = 0, m_n = 0;
    std::vector<quint64> m_times;
    std::vector<quint8> m_states;
};

// The text in effect on one protocol row while an export walks forward.
struct DecodeCursor {
    // Points into a row of the job, so the job's rows must stay where they are while the cursor is
    // used.
    const ExportTextSource *source = nullptr;
    bool active = false;
    quint64 next = 0;   // when the text changes next
    QByteArray text;

    void start(const ExportRow &row)
    {
        if (row.kind != ExportRowProtocol || !row.texts)
            return;
        // The call with null sets the source back to its first group, so that an export does not
        // go on where an earlier one ended.
        source = &row.texts;
        (*source)(nullptr);
        active = true;
        // The first change is put 1 ps ahead of the first text. For a first time of 0 the
        // subtraction would wrap to the largest value and the text would not come, so the next
        // line sets it back to 0.
        next = row.firstTextPs >= 0 ? quint64(row.firstTextPs) - 1 : 0;
        if (row.firstTextPs == 0)
            next = 0;
        text.clear();
    }
    // Loads the next group; a cursor without one becomes inactive (its text stays).
    bool advance()
    {
        ExportTextGroup g;
        // The active test comes first because source is null on a cursor that was not started.
        if (!active || !(*source)(&g)) {
            active = false;
            return false;
        }
        text = g.text;
        // The text stays in effect until its group ends, which is when the following group is
        // taken.
        next = quint64(g.endPs);
        return true;
    }
};

// The rows' value part of a text line.
class TextValues {
public:
    TextValues(const ExportJob &job, int recBytes) : m_job(job), m_recBytes(recBytes)
    {
        // Cursor r belongs to row r; a row without texts gets one that stays inactive, so the
        // indexes match.
        m_cursors.resize(job.rows.size());
    }
    std::vector<DecodeCursor> &cursors() { return m_cursors; }
    void startCursors()
    {
        for (size_t r = 0; r < m_cursors.size(); ++r)
            m_cursors[r].start(m_job.rows[r]);
    }
    // Advances every active cursor whose text changes at or before t (once);
    // true when one took a new text.
    bool advanceCursors(quint64 t)
    {
        bool changed = false;
        // advance() stands before the || so that it still runs for a due cursor after an earlier
        // one has changed.
        for (DecodeCursor &c : m_cursors) {
            if (c.active && c.next <= t)
                changed = c.advance() || changed;
        }
        return changed;
    }
    int activeCursors() const
    {
        int n = 0;
        for (const DecodeCursor &c : m_cursors)
            n += c.active ? 1 : 0;
        return n;
    }
    void build(const quint8 *rec, std::string &out)
    {
        out.clear();
        // A row of another kind still gets its empty field, so the values stay in line with the
        // names in the header.
        for (size_t r = 0; r < m_job.rows.size(); ++r) {
            if (r > 0)
                out.push_back(',');
            const ExportRow &row = m_job.rows[r];
            switch (row.kind) {
            case ExportRowChannel:
                out.push_back(recordBit(rec, m_recBytes, row.channels.empty() ? -1 : row.channels.front()) ? '1'
                                                                                                           : '0');
                break;
            case ExportRowBus:
                busText(rec, row);
                out += m_part;
                break;
            case ExportRowProtocol:
                out.append(m_cursors[r].text.constData(), size_t(m_cursors[r].text.size()));
                break;
            default:
                break;
            }
        }
    }

private:
    void busText(const quint8 *rec, const ExportRow &row)
    {
        if (!m_job.formatBus) {
            busDecimal(rec, m_recBytes, row.channels, m_part);
            return;
        }
        const size_t n = row.channels.size();
        // Packs the channels into whole bytes with the first one as bit 0: 12 channels take 2
        // bytes, and the top four bits stay 0.
        m_value.assign((n + 7) / 8, 0);
        for (size_t j = 0; j < n; ++j) {
            if (recordBit(rec, m_recBytes, row.channels[j]))
                m_value[j / 8] = quint8(m_value[j / 8] | (1u << (j % 8)));
        }
        m_part.clear();
        m_job.formatBus(m_value.data(), int(n), row.radix, m_part);
    }

    const ExportJob &m_job;
    const int m_recBytes;
    std::vector<DecodeCursor> m_cursors;
    std::vector<quint8> m_value;
    std::string m_part;
};

// Header line: "Timestamp," with the time column, then the row names, each
// followed by "," (`trailing`) or separated by ",".
void putHeader(ExportOutput &out, const ExportJob &job, int flags, bool trailing)
{
    // Rows A and B with the time column give "Timestamp,A,B", or "Timestamp,A,B," with trailing.
    if (!(flags & TextHeader))
        return;
    if (flags & TextTimeColumn)
        out.put("Timestamp,");
    for (size_t r = 0; r < job.rows.size(); ++r) {
        if (r > 0 && !trailing)
            out.put(",");
        out.put(job.rows[r].name);
        if (trailing)
            out.put(",");
    }
    out.put("\r\n");
}

void putTime(ExportOutput &out, int flags, qint64 t)
{
    if (!(flags & TextTimeColumn))
        return;
    char text[48];
    size_t n;
    // Both forms end in the comma that separates the time from the values. The time is signed
    // because the job's offset may put it below 0.
    if (flags & TextSeconds) {
        n = size_t(FormatPsAsSeconds(text, int(sizeof text), t));
    } else {
        n = 0;
        if (t < 0)
            text[n++] = '-';
        n += putDecimal(text + n, t < 0 ? quint64(0) - quint64(t) : quint64(t));
        text[n++] = ',';
    }
    out.put(text, n);
}

void putLine(ExportOutput &out, const std::string &values)
{
    out.hold(values.data(), values.size());
    out.put("\r\n", 2);
}

void setTextProgress(const ExportJob &job, qint64 done, qint64 span)
{
    // Written on each call, unlike setProgress() with its steps of 1024; the text exports call
    // this when they reach a stored sample.
    const int value = span > 0 ? int(std::min<qint64>(10000, done * 10000 / span)) : 0;
    if (job.progress)
        *job.progress = value;
    if (job.sharedProgress)
        job.sharedProgress->storeRelease(value);
}

quint64 exportEndTime(const WFM_LIST &w, qint64 endTs)
{
    // Reads the last stored time, so the store must not be empty; startExport() has checked that.
    return endTs <= 0 ? w.timeAt(w.count() - 1) : quint64(endTs);
}

quint64 textLineWidth(const std::vector<ExportRow> &rows)
{
    // A row counts one character per four channels and its comma, so 8 channels add 3.
    quint64 width = 13;
    for (const ExportRow &r : rows)
        width += (quint64(r.channels.size()) + 3) / 4 + 1;
    return width;
}

} // namespace

// Resamples the store: one line per sample period from the start up to but not including the end,
// with the stored value repeated until the next stored time. The end is tested after a line is
// written, so a run that is not stopped writes at least one.
bool saveSampleText(const ExportJob &job, const QString &path, int flags)
{
    ExportRange r;
    if (!startExport(job, r))
        return false;
    const quint64 period = samplePeriodPs(job.sampleRate);
    if (period == 0) {
        setError(job, QStringLiteral("The sample rate %1 Hz gives no sample period.").arg(job.sampleRate));
        return false;
    }
    ExportOutput out(path);
    if (!out.open(job))
        return false;
    const WFM_LIST &w = *job.store;
    EntryReader reader(w);
    TextValues values(job, w.u16SampleBytes);
    const quint64 start = job.startTs <= 0 ? 0 : quint64(job.startTs);
    const quint64 end = exportEndTime(w, job.endTs);
    const qint64 span = r.last - r.first;
    qint64 index = r.first;
    // Both record() calls name the same index, so whichever runs second finds the block loaded and
    // the two pointers refer to the same bytes.
    std::vector<quint8> rec(reader.record(index), reader.record(index) + w.u16SampleBytes);
    // The first sample may lie before the start, and the lines then begin at the start itself.
    quint64 t = std::max(start, reader.time(index));
    quint64 nextChange = index + 1 <= r.last ? reader.time(index + 1) : kNever;

    values.startCursors();
    for (DecodeCursor &c : values.cursors()) {
        // The body is empty because advance() does the work: texts that end before t are passed
        // over. One that changes at exactly t is left to advanceCursors() in the loop.
        while (c.active && c.next < t && c.advance()) {
        }
    }
    putHeader(out, job, flags, false);
    bool rebuild = true;
    std::string line;
    while (!stopped(job)) {
        values.advanceCursors(t);
        if (t >= nextChange) {
            if (++index > r.last)
                break;
            const quint8 *p = reader.record(index);
            rec.assign(p, p + w.u16SampleBytes);
            // At the last stored sample nextChange keeps its old time. The next pass then finds it
            // reached, counts the index past r.last and ends the loop.
            if (index + 1 < reader.count())
                nextChange = reader.time(index + 1);
            setTextProgress(job, index - r.first, span);
            rebuild = true;
        }
        putTime(out, flags, qint64(t) - job.timeOffsetPs);
        if (rebuild) {
            values.build(rec.data(), line);
            rebuild = false;
        }
        putLine(out, line);
        t += period;
        if (t >= end)
            break;
    }
    return out.finish(job);
}

// Writes one line per stored sample of the range, the last included, so it needs no sample rate.
// Decoder texts are brought up to the time of the sample before its line is built.
bool saveStateText(const ExportJob &job, const QString &path, int flags)
{
    ExportRange r;
    if (!startExport(job, r))
        return false;
    ExportOutput out(path);
    if (!out.open(job))
        return false;
    const WFM_LIST &w = *job.store;
    TextValues values(job, w.u16SampleBytes);
    values.startCursors();
    putHeader(out, job, flags, true);
    const qint64 span = r.last - r.first;
    std::string line;
    forEachEntry(w, r.first, r.last, [&](qint64 i, quint64 t, const quint8 *rec) {
        if (stopped(job))
            return false;
        setTextProgress(job, i - r.first, span);
        values.advanceCursors(t);
        putTime(out, flags, qint64(t) - job.timeOffsetPs);
        values.build(rec, line);
        putLine(out, line);
        return true;
    });
    return out.finish(job);
}

// Writes a line when an exported value or a decoder text changes. With texts to follow it moves
// through time in sample periods, since a text can change between stored samples; without them it
// goes from one stored sample to the next.
bool saveTransText(const ExportJob &job, const QString &path, int flags)
{
    ExportRange r;
    if (!startExport(job, r))
        return false;
    const WFM_LIST &w = *job.store;
    const int recBytes = w.u16SampleBytes;
    EntryReader reader(w);
    TextValues values(job, recBytes);
    values.startCursors();
    const quint64 first = reader.time(r.first);
    for (DecodeCursor &c : values.cursors()) {
        while (c.active && c.next < first && c.advance()) {
        }
    }
    const quint64 period = samplePeriodPs(job.sampleRate);
    // The period matters only while a text is followed. The test stands after the catch-up above,
    // which may already have run out of texts, and before the target is opened.
    if (values.activeCursors() > 0 && period == 0) {
        setError(job, QStringLiteral("The sample rate %1 Hz gives no sample period.").arg(job.sampleRate));
        return false;
    }
    ExportOutput out(path);
    if (!out.open(job))
        return false;

    // The channels of the channel and bus rows that lie in the record.
    std::vector<quint8> mask(size_t(recBytes), 0);
    for (const ExportRow &row : job.rows) {
        if (row.kind != ExportRowChannel && row.kind != ExportRowBus)
            continue;
        // A channel row shows its first channel alone, so a change on a further one must not
        // count.
        const size_t n = row.kind == ExportRowChannel ? std::min<size_t>(row.channels.size(), 1) : row.channels.size();
        for (size_t j = 0; j < n; ++j) {
            const int c = row.channels[j];
            // Channel 10 sets 0x04 in byte 1. Protocol rows add nothing to the mask: their changes
            // show through their texts.
            if (c >= 0 && c / 8 < recBytes)
                mask[size_t(c / 8)] = quint8(mask[size_t(c / 8)] | (1u << (c % 8)));
        }
    }
    std::vector<quint8> prev(static_cast<size_t>(recBytes)), cur(static_cast<size_t>(recBytes));
    // Clears the channels that are not exported, so that comparing cur with prev ignores them.
    auto loadMasked = [&](qint64 i, std::vector<quint8> &into) {
        const quint8 *p = reader.record(i);
        for (int k = 0; k < recBytes; ++k)
            into[size_t(k)] = p[k] & mask[size_t(k)];
    };

    putHeader(out, job, flags, false);
    const quint64 end = exportEndTime(w, job.endTs);
    const qint64 span = r.last - r.first;
    qint64 index = r.first;
    loadMasked(index, prev);
    cur = prev;
    quint64 t = first;
    quint64 nextChange = index + 1 <= r.last ? reader.time(index + 1) : kNever;
    std::string line;
    // With no text to follow, the loop moves on to the next stored sample at once, so the opening
    // line has to be written here.
    if (values.activeCursors() == 0) {
        putTime(out, flags, qint64(t) - job.timeOffsetPs);
        values.build(cur.data(), line);
        putLine(out, line);
    }
    // With active cursors the first pass writes the opening line, at a point where nothing need
    // have changed.
    bool firstPass = true;
    while (t < end && !stopped(job)) {
        bool due = false;
        // Asked anew on each pass: when the last decoder runs out of texts, the loop goes over to
        // the stored times.
        if (values.activeCursors() == 0) {
            if (++index > r.last)
                break;
            t = reader.time(index);
            loadMasked(index, cur);
            due = cur != prev;
            setTextProgress(job, index - r.first, span);
        } else {
            due = values.advanceCursors(t);
            if (t >= nextChange) {
                if (++index > r.last)
                    break;
                // A value of 0 counts as reached on the next pass, which then moves the index past
                // r.last and ends the loop. The kNever of a range with one sample does the
                // opposite and lets the loop run on towards the end time.
                nextChange = index + 1 <= r.last ? reader.time(index + 1) : 0;
                loadMasked(index, cur);
                // Keeps a text change found above even when this sample changes no exported
                // channel.
                due = due || cur != prev;
                setTextProgress(job, index - r.first, span);
            }
        }
        if (due || firstPass) {
            prev = cur;
            putTime(out, flags, qint64(t) - job.timeOffsetPs);
            values.build(cur.data(), line);
            putLine(out, line);
        }
        firstPass = false;
        // Without a decoder text to follow, the next pass takes the next stored
        // time: adding a period here could pass the end while samples remain.
        if (values.activeCursors() > 0) {
            t += period;
            // Nothing is due before the next text change or stored sample: go
            // straight to the first period at or after it.
            quint64 event = nextChange;
            for (const DecodeCursor &c : values.cursors()) {
                if (c.active)
                    event = std::min(event, c.next);
            }
            // Rounds up to the period grid: with t = 10000, a period of 5000 and the event at
            // 23000, (13000 + 4999) / 5000 = 3 periods bring t to 25000. The period added before
            // this keeps the loop moving when an event is already due.
            if (event > t && event != kNever)
                t += (event - t + period - 1) / period * period;
        }
    }
    return out.finish(job);
}

quint64 estimateSampleTextSize(const WFM_LIST &store, const std::vector<ExportRow> &rows, qint64 startTs,
                               qint64 endTs, qint64 sampleRate)
{
    if (store.count() <= 0)
        return 0;
    const quint64 period = samplePeriodPs(sampleRate > 0 ? sampleRate : 200000000);
    const quint64 s = startTs == -1 ? 0 : quint64(startTs);
    const quint64 e = endTs == -1 ? store.timeAt(store.count() - 1) : quint64(endTs);
    if (e <= s)
        return 0;
    // Lines times line width: 1 ms at 200 MHz is 200000 lines, and one channel gives 13 + 2 = 15
    // characters, so 3000000 bytes.
    return quint64(double(e - s) / double(period) * double(textLineWidth(rows)));
}

quint64 estimateTransTextSize(const WFM_LIST &store, const std::vector<ExportRow> &rows, qint64 startTs,
                              qint64 endTs)
{
    if (store.count() <= 0)
        return 0;
    const ExportRange r = exportRange(store, startTs, endTs);
    // Counts a line for each stored sample, as though all of them changed a value. Both ends of
    // the range belong to it, hence the + 1.
    return quint64(r.last - r.first + 1) * textLineWidth(rows);
}

quint64 estimateStateTextSize(const WFM_LIST &store, const std::vector<ExportRow> &rows, qint64 startTs,
                              qint64 endTs)
{
    // A state export writes one line per stored sample, which is the count taken there.
    return estimateTransTextSize(store, rows, startTs, endTs);
}

} // namespace la::files
