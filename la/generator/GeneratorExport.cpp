/*
 * Converts the stored transitions of a capture into generator files: a pattern-vector text, a
 * command-vector text or a binary waveform. Each writer holds the store's read lock, uses a Walk
 * for clock, limits, progress and converted range, and sends bytes through an OutFile that
 * replaces the target at commit. The loops turn the gap from the output clock to the next
 * transition into a number of vectors, can shorten long gaps to loop, hold or repeat commands, and
 * advance the clock. A stop request or the depth limit ends a loop early, but the file is still
 * completed and the range tells what was converted.
 */
#include "la/generator/GeneratorExport.h"

#include "core/base/Helpers.h"
#include "la/store/WfmList.h"

#include <QReadLocker>
#include <QSaveFile>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

// With its terminating zero the text fills exactly 32 bytes. vrwHeader copies it whole and puts
// its first number at offset 32, so another length would shift or overwrite that field.
const char kGeneratorWaveformIdent[] = "Digital Generator Waveform File";
static_assert(sizeof(kGeneratorWaveformIdent) == 32, "the identification text is 31 characters");

namespace {

constexpr quint64 kAllOnes = std::numeric_limits<quint64>::max();
// Long runs check the stop request every this many vectors, so a stop ends a
// conversion promptly even inside one very long run.
constexpr quint64 kStopCheckEvery = 1 << 16;

// printf into a byte array.
QByteArray formatBytes(const char *format, ...) __attribute__((format(printf, 1, 2)));
QByteArray formatBytes(const char *format, ...)
{
    char buf[512];
    va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(buf, sizeof buf, format, args);
    va_end(args);
    // vsnprintf answers the length it needed, not the length it wrote. The clamp turns an error
    // (negative) into an empty array and a text of 600 characters into the 511 that fit.
    return QByteArray(buf, std::max(0, std::min(n, int(sizeof buf) - 1)));
}

// Output through a temporary file that replaces the target only when complete.
class OutFile {
public:
    bool open(const QString &path)
    {
        m_file.setFileName(path);
        m_ok = m_file.open(QIODevice::WriteOnly);
        m_buf.reserve(kFlushAt + 4096);
        return m_ok;
    }
    // Collects output in memory and passes it on in blocks of at least 1 MiB, so a write error may
    // show up long after the put that caused it. The writers poll ok() once per run and commit()
    // has the final word.
    void put(const char *p, qsizetype n)
    {
        m_buf.append(p, int(n));
        if (m_buf.size() >= kFlushAt)
            flush();
    }
    void put(const QByteArray &b) { put(b.constData(), b.size()); }
    void put(const char *text) { put(text, qsizetype(std::strlen(text))); }
    void flush()
    {
        // A failed or short write clears m_ok, and nothing sets it again until the next open.
        // Later data is then dropped, while the buffer is still emptied so it cannot grow.
        if (m_ok && !m_buf.isEmpty() && m_file.write(m_buf) != m_buf.size())
            m_ok = false;
        m_buf.clear();
    }
    bool seek(qint64 pos)
    {
        // Buffered bytes belong to the old position and must reach the file before it moves.
        flush();
        if (m_ok && !m_file.seek(pos))
            m_ok = false;
        return m_ok;
    }
    bool commit()
    {
        flush();
        if (!m_ok) {
            // Discards the temporary file, so an existing target keeps its former content after a
            // write error.
            m_file.cancelWriting();
            return false;
        }
        return m_file.commit();
    }
    bool ok() const { return m_ok; }

private:
    static constexpr int kFlushAt = 1 << 20;
    QSaveFile m_file;
    QByteArray m_buf;
    bool m_ok = false;
};

// The timing every writer shares: the vector period, the output clock, the
// memory-depth limit, the stop request, the progress and the converted range.
class Walk {
public:
    Walk(const WFM_LIST *store, const GeneratorExportSettings &s, GeneratorProgress &progress,
         const GeneratorStopFlag &stop, ConvertedRange &range)
        : m_store(store), m_s(s), m_progress(progress), m_stop(stop), m_range(range)
    {
        count = quint64(store ? store->count() : 0);
        width = store ? int(store->u16SampleBytes) : 0;
        // The vector period in picoseconds: 100 MHz with ratio 1 gives 1e12 / 1e8 = 10000. A
        // frequency of 0, or a result that is below 1, not finite or too large for 64 bits, ends
        // as period 0, which usable() refuses; vectors() may therefore divide by it.
        const double p = s.workFrequency ? 1e12 / double(s.workFrequency) / s.ratio : 0.0;
        period = std::isfinite(p) && p >= 1.0 && p < 1.8e19 ? quint64(p) : 0;
        limited = s.memoryDepth != 0;
        // The writers stop at 95 percent of the memory depth: a depth of 100 gives a limit of 95.
        // A depth of 0 means no limit.
        limit = 0.95 * double(s.memoryDepth);
        rangeStart = s.rangeStart;
        rangeEnd = s.rangeEnd;
        if (rangeEnd < rangeStart)
            std::swap(rangeStart, rangeEnd);   // cursors chosen in reverse order
    }

    // The store can be converted with these settings.
    bool usable() const { return count > 0 && width > 0 && period > 0; }

    quint64 ts(quint64 i) const { return m_store->timeAt(qint64(i)); }
    void sample(quint64 i, quint8 *dest) const { m_store->readSample(qint64(i), dest); }

    // The last transition at or before the range start (0 when the first is
    // already past it).
    quint64 lastAtOrBeforeStart() const
    {
        // Relies on ascending times. With transitions at 10, 20 and 30, a range start of 25 gives
        // index 1, a start of 5 gives index 0, and a start of 40 gives the last index, 2.
        quint64 start = 0;
        for (quint64 i = 0; i < count; ++i) {
            const quint64 t = ts(i);
            if (t == rangeStart)
                return i;
            if (t > rangeStart)
                return i > 0 ? i - 1 : 0;
            start = i;
        }
        return start;
    }

    // Must run before the loop: stepStarts and gapTo use the clock, step and start index set here.
    // The clock starts at the range start and not at the transition's own time, so the first run
    // covers just the part inside the range.
    void begin(quint64 start)
    {
        startIndex = start;
        curTime = rangeStart;
        m_range = ConvertedRange{ts(start), ts(count - 1), start, count - 1};
        // The share of one transition in the progress: 100 transitions from index 20 on give steps
        // of 1/80.
        m_step = count > start ? 1.0 / double(count - start) : 1.0;
    }

    // The stop tests at the top of a step (the limit on the writer's counter,
    // then the stop request), then the progress of the step. True: go on.
    bool stepStarts(double written, quint64 n)
    {
        // The limit is tested against what is already written. Relaxed order is enough for the
        // flag, since it carries no other data and merely ends the loop.
        if ((limited && written > limit) || m_stop.load(std::memory_order_relaxed)) {
            endBefore(n);
            return false;
        }
        m_progress.store(m_progress.load(std::memory_order_relaxed) + m_step, std::memory_order_relaxed);
        return true;
    }
    bool stopRequested() const { return m_stop.load(std::memory_order_relaxed) != 0; }

    // The converted range ends before store index n.
    void endBefore(quint64 n)
    {
        // The clamp keeps n = 0 from wrapping around; the range then names transition 0 as its
        // last.
        const quint64 last = n > 0 ? n - 1 : 0;
        m_range = ConvertedRange{ts(startIndex), ts(last), startIndex, last};
    }

    // The gap from the output clock to a run's end; a run that would end past
    // the range end is cut there (and the range ends before n).
    quint64 gapTo(quint64 end, quint64 n, bool &lastRun)
    {
        // With the clock at 1000, a range end of 5000 and a run up to 8000, the gap is 4000 and
        // lastRun tells the caller to leave its loop after this run. A run that ends exactly at
        // the range end is not marked.
        lastRun = end > rangeEnd;
        if (lastRun) {
            endBefore(n);
            end = rangeEnd;
        }
        // The output clock may have passed the end by the rounding of the
        // runs before: nothing is left then (the unsigned difference would
        // be a run without end).
        return end > curTime ? end - curTime : 0;
    }

    quint64 vectors(quint64 gap) const
    {
        // Rounds to the nearest whole vector: a gap of 25000 at period 10000 gives 3. The clock
        // then moves by 30000 rather than 25000, so the next gap comes out 5000 shorter and
        // rounding errors do not add up. The cap avoids converting a double that does not fit 64
        // bits, which is undefined.
        const double v = double(gap) / double(period) + 0.5;
        return v >= 1.8e19 ? kAllOnes : quint64(v);
    }

    // The memory-depth rule for a plain run.
    quint64 shorten(double written, quint64 n) const
    {
        // With a limit of 95 and 90 written, a run of 20 is cut to 5. Once the limit is reached
        // the answer is 0.
        if (!limited || written + double(n) <= limit)
            return n;
        const double room = limit - written;
        return room > 0 ? quint64(room) : 0;
    }

    void advance(quint64 n)
    {
        // An overflow pins the clock to the largest value instead of wrapping to an early time;
        // gapTo then answers 0 for whatever follows.
        quint64 d;
        if (__builtin_mul_overflow(n, period, &d) || __builtin_add_overflow(curTime, d, &curTime))
            curTime = kAllOnes;
    }

    // Microseconds to picoseconds, the unit of period and gap. Callers test the threshold for -1
    // (off) before they use this.
    double idlePs() const { return double(m_s.idleThresholdUs) * 1e6; }
    void finished() { m_progress.store(1.0, std::memory_order_relaxed); }

    quint64 count = 0;
    int width = 0;
    quint64 period = 0;
    bool limited = false;
    double limit = 0;
    quint64 rangeStart = 0, rangeEnd = 0;
    quint64 curTime = 0;
    quint64 startIndex = 0;

private:
    const WFM_LIST *m_store;
    const GeneratorExportSettings &m_s;
    GeneratorProgress &m_progress;
    const GeneratorStopFlag &m_stop;
    ConvertedRange &m_range;
    double m_step = 1.0;
};

// Writes `line` n times; stops early (answering how many were written) when a
// stop is requested during a very long run.
quint64 repeatLine(OutFile &out, const QByteArray &line, quint64 n, const Walk &w)
{
    for (quint64 i = 0; i < n; ++i) {
        // The test falls on i = 65535, 131071 and so on, so runs shorter than 65536 lines are
        // written without looking at the flag.
        if (i % kStopCheckEvery == kStopCheckEvery - 1 && w.stopRequested())
            return i;
        out.put(line);
    }
    return n;
}

// A plain run of a text file: `line` once per vector, cut by the memory-depth
// rule; the output clock moves on by the run. Adds the lines written to
// `written`; false when a stop came inside the run.
bool plainRun(OutFile &out, const QByteArray &line, quint64 vectors, double &written, Walk &w)
{
    // The clock later moves by this shortened number, in step with the lines really written. A run
    // cut to 0 counts as done, not as stopped.
    vectors = w.shorten(written, vectors);
    const quint64 done = repeatLine(out, line, vectors, w);
    written += double(done);
    if (done < vectors)
        return false;
    w.advance(vectors);
    return true;
}

// Ends a text file with ";", puts it in place and completes the progress.
bool finishTextFile(OutFile &out, Walk &w)
{
    out.put(";", 1);
    if (!out.commit())
        return false;
    // Progress reaches 1.0 after the target is in place, so a failed commit does not report
    // completion.
    w.finished();
    return true;
}

// ---- pattern-vector text file (.NTV) ----------------------------------------

class PatternVectors {
public:
    // 16 channels give the mask FFFF. 64 and more are handled apart because shifting a 64-bit
    // value by 64 is undefined.
    explicit PatternVectors(int channels)
        : m_mask(channels >= 64 ? kAllOnes : channels <= 0 ? 0 : (quint64(1) << channels) - 1)
    {
    }
    // Reads one sample as a little-endian number: bytes 34 12 become 1234h. The buffer takes the
    // store's full sample width, with the heap used just above 256 bytes; bytes after the eighth
    // are ignored and missing ones count as 0.
    quint64 value(const Walk &w, quint64 i) const
    {
        quint8 bytes[8] = {};
        quint8 buf[256];
        std::vector<quint8> wide;
        quint8 *p = buf;
        if (w.width > int(sizeof buf)) {
            wide.resize(size_t(w.width));
            p = wide.data();
        }
        w.sample(i, p);
        std::memcpy(bytes, p, size_t(std::min(w.width, 8)));
        quint64 v = 0;
        for (int b = 7; b >= 0; --b)
            v = (v << 8) | bytes[b];
        return v & m_mask;
    }

private:
    quint64 m_mask;
};

// Command and value are printed in hexadecimal with an h behind them, for example "8FFh 1Fh".
// ntvPlain is the same line with command 000.
QByteArray ntvLine(unsigned command, quint64 value)
{
    return formatBytes("%Xh %llXh\n", command, static_cast<unsigned long long>(value));
}
QByteArray ntvPlain(quint64 value) { return formatBytes("000h %llXh\n", static_cast<unsigned long long>(value)); }

// ---- command-vector text file (.VRV) ----------------------------------------

QByteArray vrvData(const Walk &w, quint64 i)
{
    // The store's lowest byte comes first, and a tab precedes each byte: 3A 05 becomes a tab,
    // "3Ah", a tab, "05h". That makes four characters per byte, which the reserve below counts on.
    std::vector<quint8> bytes(size_t(std::max(w.width, 1)));
    w.sample(i, bytes.data());
    QByteArray text;
    text.reserve(w.width * 4);
    static const char hex[] = "0123456789ABCDEF";
    for (int b = 0; b < w.width; ++b) {
        const char item[4] = {'\t', hex[bytes[size_t(b)] >> 4], hex[bytes[size_t(b)] & 15], 'h'};
        text.append(item, 4);
    }
    return text;
}

QByteArray vrvLine(const char *command, const QByteArray &operand, const QByteArray &data)
{
    return QByteArray("\t") + command + '\t' + operand + '\t' + data + "\r\n";
}

// ---- generator waveform file (.VRW) ----------------------------------------

void putLE32(char *p, qint32 v)
{
    // Shifting an unsigned copy gives the same byte order on any host and a defined result for
    // negative values: -1 becomes four bytes FF.
    const quint32 u = quint32(v);
    for (int i = 0; i < 4; ++i)
        p[i] = char((u >> (8 * i)) & 0xFF);
}
void putLE64(char *p, qint64 v)
{
    const quint64 u = quint64(v);
    for (int i = 0; i < 8; ++i)
        p[i] = char((u >> (8 * i)) & 0xFF);
}

// One entry of the binary file's command table, 12 bytes on disk. The position is an index into
// the data words. The idle code uses kind 7 for a hold with its length, 1 for a loop start with
// its count and 2 for a loop end with the position to return to; kind 3 is added for repeated
// output.
struct VrwCommand {
    qint32 position;
    qint32 kind;
    qint32 value;
};

} // namespace

const QVector<GeneratorModel> &generatorModelTable()
{
    // Built on the first call and shared afterwards, so the returned reference stays valid. The
    // first number of an entry equals its position in the table; keep that when adding one.
    static const QVector<GeneratorModel> table = {
        {0, "Pattern generator PV-16 (16 ch, 50 MHz)", 50000000, 1000000, 16, 0, 0x0110},
        {1, "Pattern generator PV-32 (32 ch, 100 MHz)", 100000000, 2000000, 32, 0, 0x0120},
        {2, "Pattern generator PV-50 (50 ch, 200 MHz)", 200000000, 4000000, 50, 0, 0x0130},
        {3, "Pattern generator PV-50H (50 ch, 400 MHz)", 400000000, 8000000, 50, 0, 0x0140},
        {4, "Pattern generator PV-24 (24 ch, 100 MHz)", 100000000, 1000000, 24, 0, 0x0150},
        {5, "Digital generator CV-64 (command vectors)", 200000000, 8000000, 64, 0x3, 0x0210},
        {6, "Digital generator WG-32 (32 ch, 200 MHz)", 200000000, 16000000, 32, 0x6, 0x0310},
        {7, "Digital generator WG-64 (64 ch, 400 MHz)", 400000000, 32000000, 64, 0x6, 0x0320},
        {8, "Digital generator WG-120 (120 ch, 800 MHz)", 800000000, 64000000, 120, 0x6, 0x0330},
        {9, "Digital generator WG-96T (96 ch, timestamped)", 300000000, 32000000, 96, 0x7, 0x0340},
    };
    return table;
}

QString BuildDataFieldList(int n, bool withRanges)
{
    QString out;
    // Groups are whole bytes, so the last one is rounded up: n = 19 yields Data[7..0], Data[15..8]
    // and Data[23..16]. Each group brings its own leading comma, and n of 0 or less gives an empty
    // text.
    for (int off = 0; off < n; off += 8) {
        const QString hi = QString::number(off + 7), lo = QString::number(off);
        out += withRanges ? QStringLiteral(",Data[%1..%2]:%1..%2").arg(hi, lo) : QStringLiteral(",Data[%1..%2]").arg(hi, lo);
    }
    return out;
}

bool WritePatternVectorFile(const QString &path, const WFM_LIST *store, const GeneratorExportSettings &s,
                            GeneratorProgress &progress, const GeneratorStopFlag &stop, ConvertedRange &range)
{
    if (!store)
        return false;
    // Held until the function returns, because count, times and samples are fetched by index all
    // through the conversion and must belong together. The cast is needed since locking changes
    // the lock inside a const store.
    QReadLocker lock(const_cast<QReadWriteLock *>(&store->rwLock));
    Walk w(store, s, progress, stop, range);
    if (!w.usable())
        return false;
    // The first transition at or after the range start.
    quint64 start = 0;
    while (start < w.count && w.ts(start) < w.rangeStart)
        ++start;
    // No transition lies at or after the range start. The test comes before the file is opened, so
    // nothing is created.
    if (start == w.count)
        return false;
    OutFile out;
    if (!out.open(path))
        return false;
    const PatternVectors pv(s.channelCount);
    // The value in force when the range begins is the one set by the transition before it; at
    // index 0 the first sample stands in.
    quint64 current = pv.value(w, start > 0 ? start - 1 : 0);

    out.put(formatBytes("INPUTS NT_Function DATA;\nASSIGN DATA %d..0\n", s.channelCount - 1));
    out.put("RADIX AUTO;\nFREQUENCYMODE  ;\nFREQUENCY ");
    out.put(formatFrequency(double(s.workFrequency), 0).toLatin1());
    out.put(";\nPATTERN\n");
    out.put(ntvLine(0x8FF, current));
    out.put(ntvLine(0x2FF, current));
    out.put(ntvLine(0x900, current));
    for (int i = 0; i < 4; ++i)
        out.put(ntvPlain(current));
    // Counts the lines after PATTERN so far: three command lines and four plain ones. The depth
    // limit and the loop address both build on this number.
    double written = 7;
    w.begin(start);

    for (quint64 n = start; n < w.count; ++n) {
        if (!w.stepStarts(written, n))
            break;
        const quint64 t = w.ts(n);
        bool lastRun = false;
        // Rounding can move the clock past a transition. No line is written for it then, but its
        // value is still taken below for the next run.
        if (t >= w.curTime) {
            const quint64 gap = w.gapTo(t, n, lastRun);
            quint64 vectors = w.vectors(gap);
            const QByteArray plain = ntvPlain(current);
            // Threshold -1 turns loops off. A loop block spends 11 vectors outside its counted
            // part, so shorter runs are written plainly.
            if (s.idleThresholdUs != -1 && double(gap) >= w.idlePs() && vectors > 11) {
                // A counted loop over the idle stretch.
                const quint64 k = vectors - 11;
                // Splits the rest into u passes of steps vectors plus r left over. For 100011
                // vectors, k = 100000, steps = 8, u = 12500 and r = 0. From 520000 on the pass
                // grows longer, which keeps u at 65000 or less and so within the 16 bits of the
                // loop count.
                const quint64 steps = k < 520000 ? 8 : k / 65000 + 1;
                const quint64 u = k / steps, r = k % steps;
                const quint32 loops = quint32((u - 2) & 0xFFFF);
                const quint64 address = quint64(written) + 24;
                for (int i = 0; i < 5; ++i)
                    out.put(plain);
                // The count goes out in two halves: 12498 is 30D2h, which gives the commands 230h
                // and 4D2h.
                out.put(ntvLine(0x200 | (loops >> 8), current));
                out.put(ntvLine(0x400 | (loops & 0xFF), current));
                for (int i = 0; i < 10; ++i)
                    out.put(plain);
                // Eight vectors of a pass come from the fixed lines of the block, so just the
                // excess is added. steps is never below 8, so the unsigned difference cannot wrap.
                const bool whole = repeatLine(out, plain, steps - 8, w) == steps - 8;
                // The address takes three commands, low byte first: with 7 lines written it is 31,
                // or 1Fh, giving 81Fh, 200h and 300h.
                out.put(ntvLine(0x800 | unsigned(address & 0xFF), current));
                out.put(ntvLine(0x200 | unsigned((address >> 8) & 0xFF), current));
                out.put(ntvLine(0x300 | unsigned((address >> 16) & 0xFF), current));
                if (!whole || repeatLine(out, plain, r, w) != r) {
                    w.endBefore(n);   // stopped inside a very long loop block
                    break;
                }
                // Counts lines, not time: 5 + 2 + 10 + (steps - 8) + 3 + r. In the example 20
                // lines stand for 100011 vectors, while the clock below moves by the full number.
                written += double(12 + steps + r);
                w.advance(vectors);
            } else {
                if (!plainRun(out, plain, vectors, written, w)) {
                    w.endBefore(n);
                    break;
                }
            }
        }
        // Set after the run, because a transition's value holds from its own time on and the run
        // above led up to it.
        current = pv.value(w, n);
        if (lastRun || !out.ok())
            break;
    }

    // Also written after a stop or a reached limit, so a shortened conversion still ends as a
    // complete file.
    const QByteArray plain = ntvPlain(current);
    for (int i = 0; i < 5; ++i)
        out.put(plain);
    if (s.repeatOutput) {
        out.put(ntvLine(0x813, current));
        out.put(ntvLine(0x200, current));
        out.put(ntvLine(0x100, current));
        out.put(plain);
        out.put(plain);
    }
    return finishTextFile(out, w);
}

bool WriteCommandVectorFile(const QString &path, const WFM_LIST *store, const GeneratorExportSettings &s,
                            GeneratorProgress &progress, const GeneratorStopFlag &stop, ConvertedRange &range)
{
    if (!store)
        return false;
    QReadLocker lock(const_cast<QReadWriteLock *>(&store->rwLock));
    Walk w(store, s, progress, stop, range);
    if (!w.usable())
        return false;
    OutFile out;
    if (!out.open(path))
        return false;
    // Begins at the transition in force at the range start. The loop takes its value without
    // output when it lies before the clock, and the runs then start from there.
    const quint64 start = w.lastAtOrBeforeStart();
    QByteArray data = vrvData(w, start > 0 ? start - 1 : 0);
    QByteArray current = data;
    const QByteArray zero("0");

    out.put(("INPUTS VR_CMD:-2,VR_PARA:-1" + BuildDataFieldList(s.channelCount - 1, true) + ";\r\n").toLatin1());
    out.put(("DataRate " + formatBitRate(double(s.workFrequency), 1) + ";\r\n").toLatin1());
    out.put("VOLTAGE 2.5,3.3,3.3,3.3,3.3,3.3,3.3,1.6;\r\n");
    out.put(("PATTERN\r\n//VR_CMD, VR_PARA, " + BuildDataFieldList(s.channelCount - 1, false) + ";\r\n").toLatin1());
    for (int i = 0; i < 10; ++i)
        out.put(vrvLine("NP", zero, data));
    // The ten NP lines just written count toward the memory depth.
    double written = 10;
    int label = 0;
    w.begin(start);

    for (quint64 n = start; n < w.count; ++n) {
        if (!w.stepStarts(written, n))
            break;
        const quint64 t = w.ts(n);
        if (t < w.curTime) {
            current = vrvData(w, n);
            continue;
        }
        bool lastRun = false;
        const quint64 gap = w.gapTo(t, n, lastRun);
        // data is the value the coming run outputs, current the one set by the latest transition.
        // The closing lines after the loop repeat data.
        data = current;
        quint64 vectors = w.vectors(gap);
        const QByteArray np = vrvLine("NP", zero, data);
        if (s.timestamped && vectors > 4) {
            // Each RP line covers up to 524288 vectors, so 1000004 vectors leave 1000000 and give
            // two lines, 524288 and 475712. They count as two toward the depth, while the clock
            // moves by the whole run.
            quint64 remaining = vectors - 4;
            while (remaining > 0) {
                const quint64 chunk = std::min<quint64>(remaining, 0x80000);
                out.put(vrvLine("RP", QByteArray::number(chunk), data));
                written += 1;
                remaining -= chunk;
            }
            w.advance(vectors);
        } else if (s.idleThresholdUs != -1 && double(gap) >= w.idlePs() && vectors >= 4) {
            // Three NP lines and the LC line take the four vectors in front of the loop. A pass is
            // steps - 1 NP lines plus the LP line, and r NP lines follow. For 100007 vectors: k =
            // 100003, steps = 8, u = 12500, r = 3, and 4 + 8 * 12500 + 3 gives 100007 again.
            const quint64 k = vectors - 4;
            const quint64 steps = k < 520000 ? 8 : k / 65000;
            const quint64 u = k / steps, r = k % steps;
            out.put(np);
            out.put(vrvLine("LC", QByteArray::number(u), data));
            out.put(np);
            out.put(np);
            out.put(formatBytes(":A%d\r\n", label));
            const bool whole = repeatLine(out, np, steps - 1, w) == steps - 1;
            out.put(vrvLine("LP", "A" + QByteArray::number(label), data));
            // A stop in the loop body skips the remainder but still leaves the LP line behind, so
            // the label has its matching end.
            if (!whole || repeatLine(out, np, r, w) != r) {
                w.endBefore(n);   // stopped inside a very long loop block
                break;
            }
            // Includes the label line: the example adds 8 + 5 + 3 = 16.
            written += double(steps + 5 + r);
            // A fresh number per loop keeps the labels A0, A1 and so on distinct within the file.
            ++label;
            w.advance(vectors);
        } else {
            if (!plainRun(out, np, vectors, written, w)) {
                w.endBefore(n);
                break;
            }
        }
        current = vrvData(w, n);
        if (lastRun || !out.ok())
            break;
    }

    const QByteArray np = vrvLine("NP", zero, data);
    for (int i = 0; i < 5; ++i)
        out.put(np);
    if (s.repeatOutput)
        out.put(vrvLine("JP", zero, data));
    out.put(np);
    out.put(vrvLine("WE", zero, data));
    return finishTextFile(out, w);
}

namespace {

// The 16-byte data words of the waveform file, in one of three layouts.
class WaveformWords {
public:
    // Plain stores one vector in up to 15 sample bytes. Timestamped stores 12 sample bytes and a
    // 32-bit control value. Packed shares 120 bits among several vectors.
    enum Layout { Plain, Timestamped, Packed };

    WaveformWords(Layout layout, int halvings, int width) : m_layout(layout), m_width(width)
    {
        // Halvings of 1, 2 and 3 give 2, 4 and 8 slots with room for 60, 30 and 15 bits. A sample
        // of 2 bytes in 4 slots uses 16 bits of its 30.
        m_slots = 1 << halvings;
        m_perSlot = std::min(120 / m_slots, 8 * width);
    }

    // A word holding the sample (plain and timestamped layouts).
    QByteArray word(const quint8 *sample, quint32 control = 0) const
    {
        QByteArray w(16, '\0');
        // Never reads more than the sample holds; bytes the sample does not fill stay 0.
        const int take = std::min(m_width, m_layout == Timestamped ? 12 : 15);
        std::memcpy(w.data(), sample, size_t(take));
        if (m_layout == Timestamped)
            putLE32(w.data() + 12, qint32(control));
        return w;
    }

    // Packed layout: the bits of one vector in slot 0.
    unsigned __int128 slotBits(const quint8 *sample) const
    {
        unsigned __int128 bits = 0;
        for (int k = 0; k < m_perSlot; ++k) {
            // Bit k lands at m_slots * k, which leaves gaps for the other slots. With 4 slots, bit
            // 3 of the sample goes to bit 12, and shifting the result left by 1 to 3 puts it at 13
            // to 15. PackedWriter relies on this to combine vectors by shift and OR.
            if (sample[k / 8] & (1u << (k % 8)))
                bits |= static_cast<unsigned __int128>(1) << (m_slots * k);
        }
        return bits;
    }
    static QByteArray packedWord(unsigned __int128 bits)
    {
        QByteArray w(16, '\0');
        putLE64(w.data(), qint64(quint64(bits)));
        putLE64(w.data() + 8, qint64(quint64(bits >> 64)));
        return w;
    }

    int slotCount() const { return m_slots; }
    Layout layout() const { return m_layout; }

private:
    Layout m_layout;
    int m_width;
    int m_slots = 1;
    int m_perSlot = 0;
};

// Fills packed words vector by vector.
class PackedWriter {
public:
    // Keeps references, so both objects must outlive the writer.
    PackedWriter(OutFile &out, const WaveformWords &words) : m_out(out), m_words(words) {}

    // Puts n vectors of a sample; answers how many were put (fewer when a
    // stop was requested inside a very long run).
    quint64 put(unsigned __int128 bits, quint64 n, const Walk &w)
    {
        // Works in three phases: fill the open word, write whole words in bulk, start a new word
        // with the rest. With 4 slots, 2 of them filled, and n = 11, two vectors close the word,
        // eight make two whole words and one opens the next.
        const int m = m_words.slotCount();
        quint64 done = 0;
        // Remembered for finish(), which repeats it.
        m_last = bits;
        while (done < n && m_slot != 0) {
            m_word |= bits << m_slot;
            ++done;
            if (++m_slot == m)
                emitWord();
        }
        if (done < n) {
            unsigned __int128 whole = 0;
            // The word is the same for the whole bulk phase, so it is built once. The phase starts
            // on a word boundary, because the loop above ends with either m_slot at 0 or nothing
            // left.
            for (int s = 0; s < m; ++s)
                whole |= bits << s;
            const QByteArray word = WaveformWords::packedWord(whole);
            const quint64 words = (n - done) / quint64(m);
            for (quint64 i = 0; i < words; ++i) {
                if (i % kStopCheckEvery == kStopCheckEvery - 1 && w.stopRequested())
                    return done + i * quint64(m);
                m_out.put(word);
            }
            done += words * quint64(m);
        }
        while (done < n) {
            m_word |= bits << m_slot;
            ++done;
            if (++m_slot == m)
                emitWord();
        }
        return n;
    }

    // Completes a partly filled word by repeating its last slot; answers the
    // slots added.
    int finish()
    {
        // With 4 slots and one filled, three copies are added and 3 is answered; a word boundary
        // adds nothing. The caller must add the answer to its vector count.
        if (m_slot == 0)
            return 0;
        const int added = m_words.slotCount() - m_slot;
        while (m_slot != 0) {
            m_word |= m_last << m_slot;
            if (++m_slot == m_words.slotCount())
                emitWord();
        }
        return added;
    }

private:
    void emitWord()
    {
        m_out.put(WaveformWords::packedWord(m_word));
        m_word = 0;
        m_slot = 0;
    }

    OutFile &m_out;
    const WaveformWords &m_words;
    unsigned __int128 m_word = 0;
    unsigned __int128 m_last = 0;
    int m_slot = 0;
};

constexpr qint32 kHeaderBytes = 88;
constexpr qint32 kSettingsBytes = 816;
constexpr qint32 kSignalTableAt = kHeaderBytes + kSettingsBytes;   // 904
constexpr qint32 kSignalBytes = 100;
constexpr qint32 kCommandBytes = 12;
constexpr quint64 kMaxHold = 8388607;          // 0x7FFFFF periods per hold command
// Three times kMaxHold. Longer runs use a loop, which takes 15 words and four commands whatever
// the length.
constexpr quint64 kHoldOnly = 25165821;        // three holds at most
constexpr quint64 kLoopStep = 8388619;         // a hold and twelve words
constexpr quint64 kLoopLimit = ((quint64(1) << 22) - 1) << 24;

QByteArray vrwHeader(qint32 signalCount, qint32 reservedCommands, qint64 e16)
{
    QByteArray h(kHeaderBytes, '\0');
    std::memcpy(h.data(), kGeneratorWaveformIdent, sizeof kGeneratorWaveformIdent);
    char *p = h.data();
    // Offsets follow from the two counts: 2 signals and 1 command put the command table at 904 +
    // 200 = 1104 and the data at 1116. The header is written twice, first with length 0 and at the
    // end with the real one, so both calls must use the same counts.
    const qint32 signalBytes = kSignalBytes * signalCount;
    const qint32 commandAt = kSignalTableAt + signalBytes;
    const qint32 commandBytes = kCommandBytes * reservedCommands;
    const qint32 dataAt = commandAt + commandBytes;
    putLE32(p + 32, 256);
    putLE32(p + 36, kHeaderBytes);
    putLE32(p + 40, kHeaderBytes);
    putLE32(p + 44, kSettingsBytes);
    putLE32(p + 48, kSignalTableAt);
    putLE32(p + 52, signalBytes);
    putLE32(p + 56, commandAt);
    putLE32(p + 60, commandBytes);
    putLE32(p + 64, dataAt);
    putLE64(p + 72, e16);
    putLE64(p + 80, qint64(dataAt) + e16);
    return h;
}

} // namespace

QVector<ExportSignalRecord> BuildExportSignalNames(const QVector<GeneratorLabelRow> &rows)
{
    QVector<ExportSignalRecord> out;
    QList<QByteArray> made;
    for (const GeneratorLabelRow &row : rows) {
        // Rows of another kind, rows without channels and decoder rows without a decoder produce
        // no record.
        if (row.kind < 0 || row.kind > 2 || row.channels.isEmpty())
            continue;
        if (row.kind == 2 && !row.hasDecoder)
            continue;
        const QStringList names = row.kind == 2 ? row.decoderNames : QStringList();
        const int d = row.channels.size();
        for (int j = 0; j < d; ++j) {
            // A decoder name takes precedence, even for a single channel. Otherwise a lone channel
            // keeps the row name, and a row "BUS" with channels 4 and 5 gives "BUS_4" and "BUS_5".
            QString text;
            if (j < names.size())
                text = row.name + QLatin1Char('_') + names.at(j);
            else if (d == 1)
                text = row.name;
            else
                text = row.name + QLatin1Char('_') + QString::number(row.channels.at(j));
            // Cut to 29 characters so that an underscore and a digit still fit the 31 the file
            // record takes. Duplicates are looked for after the cut, so two long names that differ
            // later on count as equal: the second "CLK" becomes "CLK_1".
            QByteArray name = text.toLatin1().left(29);
            if (made.contains(name)) {
                for (int k = 1;; ++k) {
                    const QByteArray candidate = (name + '_' + QByteArray::number(k)).left(31);
                    if (!made.contains(candidate)) {
                        name = candidate;
                        break;
                    }
                }
            }
            made.append(name);
            ExportSignalRecord rec;
            rec.channel = row.channels.at(j);
            rec.name = name;
            // Marks the place within the row: 1 for a lone channel, 2 for the first, 9999 for the
            // last and 12 between. Four channels give 2, 12, 12, 9999.
            rec.position = d == 1 ? 1 : j == 0 ? 2 : j == d - 1 ? 9999 : 12;
            out.append(rec);
        }
    }
    return out;
}

bool WriteGeneratorWaveformFile(const QString &path, const WFM_LIST *store, const GeneratorExportSettings &s,
                                GeneratorProgress &progress, const GeneratorStopFlag &stop, ConvertedRange &range,
                                const QVector<ExportSignalRecord> &signalList)
{
    if (!store)
        return false;
    QReadLocker lock(const_cast<QReadWriteLock *>(&store->rwLock));
    Walk w(store, s, progress, stop, range);
    if (!w.usable())
        return false;
    OutFile out;
    if (!out.open(path))
        return false;
    const quint64 start = w.lastAtOrBeforeStart();

    const bool idleOn = s.idleThresholdUs != -1 && !s.timestamped;
    // The command table lies in front of the data, so its size is fixed before the number of
    // commands is known: 7999 entries for idle runs and one for repeated output.
    const qint32 reserved = (s.repeatOutput ? 1 : 0) + (idleOn ? 7999 : 0);
    double frequency = double(s.workFrequency);
    int halvings = 0;
    // Halves the rate until it is at most 300 MHz, up to three times: 800 MHz becomes 200 MHz with
    // two halvings, hence four vectors per word in the packed layout. 300 MHz itself stays as it
    // is.
    while (frequency > 300000000.0 && halvings < 3) {
        frequency /= 2;
        ++halvings;
    }
    const WaveformWords words(s.timestamped ? WaveformWords::Timestamped
                                            : halvings == 0 ? WaveformWords::Plain : WaveformWords::Packed,
                              halvings, w.width);
    const qint32 signalCount = qint32(signalList.size());

    // Holds the place; the real length is known after the data and is written over it.
    out.put(vrwHeader(signalCount, reserved, 0));
    QByteArray settings(kSettingsBytes, '\0');
    putLE32(settings.data(), 16);
    std::memcpy(settings.data() + 8, &frequency, 8);
    for (int i = 0; i < 8; ++i)
        putLE32(settings.data() + 16 + 4 * i, 5000);
    putLE32(settings.data() + 580, s.deviceCode);
    putLE32(settings.data() + 584, halvings);
    putLE32(settings.data() + 588, 2);
    out.put(settings);
    for (const ExportSignalRecord &rec : signalList) {
        QByteArray r(kSignalBytes, '\0');
        putLE32(r.data(), rec.channel);
        // Copies up to 31 bytes into a zeroed record, so a zero byte follows the name.
        std::memcpy(r.data() + 12, rec.name.constData(), size_t(std::min(rec.name.size(), 31)));
        putLE32(r.data() + 84, rec.position);
        out.put(r);
    }
    // Reserves the command table, so the data words land at their final offset. Entries that stay
    // unused remain zero.
    out.put(QByteArray(kCommandBytes * reserved, '\0'));

    std::vector<quint8> sample(size_t(std::max(w.width, 16)));
    w.sample(start, sample.data());
    std::vector<VrwCommand> commands;
    quint64 e = 0;
    PackedWriter packed(out, words);
    switch (words.layout()) {
    case WaveformWords::Plain:
        for (int i = 0; i < 10; ++i)
            out.put(words.word(sample.data()));
        e = 10;
        break;
    case WaveformWords::Timestamped:
        for (int i = 0; i < 10; ++i)
            out.put(words.word(sample.data(), 0));
        e = 10;
        break;
    case WaveformWords::Packed:
        // Eight vectors fill whole words with 2, 4 or 8 slots, so the lead-in ends on a word
        // boundary. In this layout e counts vectors, in the other two it counts words.
        packed.put(words.slotBits(sample.data()), 8, w);
        e = 8;
        break;
    }
    w.begin(start);
    quint64 lastTaken = start;

    // Sample n holds from transition n to n + 1, so the last transition opens no run; its sample
    // can go out as the closing word after the loop.
    for (quint64 n = start; n + 1 < w.count; ++n) {
        if (!w.stepStarts(double(e), n))
            break;
        const quint64 t = w.ts(n + 1);
        // This run ends before the clock, so it lies outside the range or was swallowed by
        // rounding. lastTaken stays unchanged.
        if (t < w.curTime)
            continue;
        bool lastRun = false;
        const quint64 gap = w.gapTo(t, n, lastRun);
        quint64 vectors = w.vectors(gap);
        w.sample(n, sample.data());
        lastTaken = n + 1;
        bool stopped = false;
        if (words.layout() == WaveformWords::Plain) {
            const QByteArray word = words.word(sample.data());
            const qint64 idle = qint64(w.idlePs() * s.ratio);
            // Leaves room for the four commands of a loop: at most 7994 are present here, 7998
            // after it, out of 7999 reserved. When the table is full, idle runs are written out
            // vector by vector.
            if (idleOn && qint64(gap) > idle && commands.size() + 3 < 7998) {
                if (vectors <= kHoldOnly) {
                    quint64 i = 0;
                    // One data word and one hold command per chunk: 10000000 vectors give two
                    // words, held for 8388607 and 1611393 periods.
                    for (quint64 left = vectors; left > 0; ++i) {
                        const quint64 chunk = std::min(left, kMaxHold);
                        out.put(word);
                        commands.push_back({qint32(e + i), 7, qint32(chunk)});
                        left -= chunk;
                    }
                    e += i;
                    w.advance(vectors);
                } else if (vectors <= kLoopLimit) {
                    // One word opens the loop, c passes of a full hold and twelve words follow,
                    // and a last hold takes the rest. For 30000000 vectors c = 3 and sum =
                    // 4834142, since 1 + 3 * 8388619 + 4834142 = 30000000.
                    const quint64 c = (vectors - 1) / kLoopStep;
                    const quint64 sum = (vectors - 1) - c * kLoopStep;
                    commands.push_back({qint32(e), 1, qint32(c)});
                    commands.push_back({qint32(e + 1), 7, qint32(kMaxHold)});
                    // The loop end sits on the last of the 13 words in a pass, e + 1 to e + 13,
                    // and points back to the first. The word at e + 14 carries the remainder.
                    commands.push_back({qint32(e + 13), 2, qint32(e + 1)});
                    commands.push_back({qint32(e + 14), 7, qint32(sum)});
                    for (int i = 0; i < 15; ++i)
                        out.put(word);
                    e += 15;
                    w.advance(vectors);
                }
                // Longer still: nothing is written and the time is carried on.
            } else {
                vectors = w.shorten(double(e), vectors);
                const quint64 done = repeatLine(out, word, vectors, w);
                e += done;
                stopped = done < vectors;
                w.advance(vectors);
            }
        } else if (words.layout() == WaveformWords::Timestamped) {
            // A word covers up to 524288 vectors, so the run is measured in words by the shift of
            // 19. With a limit of 95 and e at 90 the run is cut to 5 * 524288 = 2621440 vectors.
            if (w.limited && double(e) + double(vectors >> 19) > w.limit) {
                const double room = (w.limit - double(e)) * 524288.0;
                vectors = room > 0 ? quint64(room) : 0;
            }
            w.advance(vectors);
            quint64 made = 0;
            for (quint64 left = vectors; left > 0; ++made) {
                if (made % kStopCheckEvery == kStopCheckEvery - 1 && w.stopRequested()) {
                    stopped = true;
                    break;
                }
                const quint64 chunk = std::min<quint64>(left, 0x80000);
                // A single vector needs no control value. Longer chunks set the top bit and store
                // their length less 3: a full chunk of 524288 gives 8007FFFDh.
                const quint32 control = chunk == 1 ? 0 : (0x80000000u | quint32((chunk - 3) & 0xFFFFFF));
                out.put(words.word(sample.data(), control));
                ++e;
                left -= chunk;
            }
        } else {
            vectors = w.shorten(double(e), vectors);
            w.advance(vectors);
            const quint64 done = packed.put(words.slotBits(sample.data()), vectors, w);
            // Counts what was really put, so the length in the header stays right after a stop.
            e += done;
            stopped = done < vectors;
        }
        if (stopped) {
            // The run was not completed, so the reported range ends at the transition before it.
            w.endBefore(n);
            break;
        }
        if (lastRun || !out.ok())
            break;
    }

    // For the plain and timestamped layouts this closing word shows the sample after the last run.
    // The packed layout just fills up its open word with copies of the last vector.
    w.sample(lastTaken, sample.data());
    quint64 lastWord = 0;
    switch (words.layout()) {
    case WaveformWords::Plain:
    case WaveformWords::Timestamped:
        out.put(words.word(sample.data(), 0));
        ++e;
        lastWord = e - 1;
        break;
    case WaveformWords::Packed:
        e += quint64(packed.finish());
        // Rounds the vector count up to words and takes the index of the last: 20 vectors in 4
        // slots are 5 words, so the index is 4.
        lastWord = (e + quint64(words.slotCount()) - 1) / quint64(words.slotCount()) - 1;
        break;
    }
    if (s.repeatOutput)
        commands.push_back({qint32(lastWord), 3, words.layout() == WaveformWords::Packed ? 8 : 10});

    // The lengths into the header, then the commands into their table (never
    // more than were reserved).
    const qint64 e16 = qint64(e) * 16;
    // Same size as the first header, so it replaces exactly those bytes. A failed seek skips the
    // write and makes commit() fail below.
    if (out.seek(0))
        out.put(vrwHeader(signalCount, reserved, e16));
    const qint32 commandAt = kSignalTableAt + kSignalBytes * signalCount;
    if (out.seek(commandAt)) {
        // The bound keeps the table from running into the data words behind it; with nothing
        // reserved it is empty.
        const size_t n = std::min(commands.size(), size_t(reserved));
        QByteArray table(int(n) * kCommandBytes, '\0');
        for (size_t i = 0; i < n; ++i) {
            putLE32(table.data() + i * kCommandBytes, commands[i].position);
            putLE32(table.data() + i * kCommandBytes + 4, commands[i].kind);
            putLE32(table.data() + i * kCommandBytes + 8, commands[i].value);
        }
        out.put(table);
    }
    if (!out.commit())
        return false;
    w.finished();
    return true;
}
