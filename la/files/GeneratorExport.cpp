/*
 * Turns a time range of stored transitions into one of two text programs for generators. Both
 * writers follow the same order: prepare checks the settings before anything is opened, then come
 * the header lines, the walk over the transitions, the trailer and finish. The walk holds the
 * output clock and calls back into the writer, once to write the run of the current state and once
 * to take over the next one. The writer's line counter is passed to the walk by reference, so the
 * memory-depth check sees it grow. Text gathers in a buffer, and the target is replaced only by
 * the commit in finish.
 */
#include "la/files/GeneratorExport.h"

#include "core/base/Helpers.h"
#include "la/files/SampleExport.h"

#include <QSaveFile>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

namespace la::files {

namespace {

// Output of the text writers, collected and written in large pieces.
class LineWriter
{
public:
    // The extra 256 bytes let a short line cross the flush threshold without the buffer being
    // reallocated.
    explicit LineWriter(QSaveFile &file) : m_file(file) { m_buf.reserve(kFlush + 256); }
    void text(const char *s) { m_buf.append(s); flushIfFull(); }
    void text(const std::string &s) { m_buf.append(s); flushIfFull(); }
    // "CCCh VVVh\n": a three-digit command word and a data value without leading zeros.
    void vector(unsigned command, quint64 value)
    {
        char line[40];
        // The mask keeps the command word at three digits, and the value has at most 16, so the
        // longest line is 23 characters. Command 0x8FF with value 0x1A gives "8FFh 1Ah".
        std::snprintf(line, sizeof line, "%03Xh %llXh\n", command & 0xFFF, static_cast<unsigned long long>(value));
        m_buf.append(line);
        flushIfFull();
    }
    // n plain vectors (command word 0) of one value; polls the stop flag in long runs.
    void plain(quint64 n, quint64 value, const QAtomicInt *stop)
    {
        char line[40];
        const int len = std::snprintf(line, sizeof line, "000h %llXh\n", static_cast<unsigned long long>(value));
        for (quint64 i = 0; i < n; ++i) {
            m_buf.append(line, size_t(len));
            if (m_buf.size() >= kFlush) {
                flush();
                // The flag is looked at only after a flush, about once per megabyte, so a stopped
                // run ends short of n. Header and trailer calls pass null and are written in full
                // even after a stop.
                if (stop && stop->loadAcquire())
                    return;
            }
        }
    }
    // n copies of one line; polls the stop flag in long runs.
    void repeat(const std::string &line, quint64 n, const QAtomicInt *stop)
    {
        for (quint64 i = 0; i < n; ++i) {
            m_buf.append(line);
            if (m_buf.size() >= kFlush) {
                flush();
                if (stop && stop->loadAcquire())
                    return;
            }
        }
    }
    bool flush()
    {
        // A failed write is remembered for good, while the buffer is emptied either way so that it
        // cannot keep growing. The walk ends on failed(), and finish then refuses the commit.
        if (!m_buf.empty() && m_file.write(m_buf.data(), qint64(m_buf.size())) != qint64(m_buf.size()))
            m_failed = true;
        m_buf.clear();
        return !m_failed;
    }
    bool failed() const { return m_failed; }

private:
    static constexpr size_t kFlush = 1 << 20;
    void flushIfFull()
    {
        if (m_buf.size() >= kFlush)
            flush();
    }
    QSaveFile &m_file;
    std::string m_buf;
    bool m_failed = false;
};

void setError(const GeneratorJob &job, const QString &text)
{
    if (job.error)
        *job.error = text;
}

void addProgress(const GeneratorJob &job, double d)
{
    // Load and store are two separate steps, so the sum is right only while a single thread adds
    // to it.
    if (job.progress)
        job.progress->store(job.progress->load() + d);
}

} // namespace

quint64 generatorVectorPeriod(const GeneratorExportSettings &s)
{
    // The negated comparison also catches a ratio that is not a number, which a plain "ratio <= 0"
    // would let through.
    if (s.workFrequency == 0 || !(s.ratio > 0) || !std::isfinite(s.ratio))
        return 0;
    // 100 MHz at ratio 1 gives 10000 ps, at ratio 2 it gives 5000 ps. 300 MHz gives 3333.33, cut
    // to 3333.
    const double p = 1e12 / double(s.workFrequency) / s.ratio;
    // Below 1 ps the period would truncate to 0, which the walk would later divide by. The upper
    // bound keeps the conversion to 64 bits within range.
    if (!(p >= 1) || p > 9.0e18)
        return 0;
    return quint64(p);
}

namespace {

// What both text writers share: the checked settings, the vector period, the
// start index, the converted range and the walk over the stored transitions.
class GeneratorWalk
{
public:
    GeneratorWalk(const WFM_LIST &store, const GeneratorExportSettings &settings, const GeneratorJob &job)
        : m_store(store), m_s(settings), m_job(job)
    {
        // The swap works on the object's own copy of the settings. The writers must therefore read
        // them through settings() and not from their argument.
        if (m_s.rangeEnd < m_s.rangeStart)
            std::swap(m_s.rangeStart, m_s.rangeEnd);   // cursors in reverse order
    }
    const GeneratorExportSettings &settings() const { return m_s; }
    qint64 startIndex() const { return m_start; }

    // The checks before the file is made; `inEffect`: the start is the sample in
    // effect at the range start, else the first at or after it (none: refused).
    bool prepare(bool inEffect)
    {
        const qint64 count = m_store.count();
        if (count <= 0)
            return fail(QStringLiteral("Waveform is empty!"));
        m_period = generatorVectorPeriod(m_s);
        if (m_period == 0)
            return fail(QStringLiteral("The working frequency gives no vector period"));
        m_start = firstIndexAtOrAfter(m_store, m_s.rangeStart);
        if (inEffect) {
            // Without a sample exactly at the range start, the one before it is in effect. With
            // times 0, 100 and 200, a start of 150 finds index 2 and steps back to 1, while a
            // start of 200 stays at 2. The clamp covers a range that begins before the first
            // sample.
            if (m_start >= count || m_store.timeAt(m_start) != m_s.rangeStart)
                m_start = std::max<qint64>(m_start - 1, 0);
        } else if (m_start >= count) {
            return fail(QStringLiteral("No transition lies in the range"));
        }
        return true;
    }
    bool open(QSaveFile &file)
    {
        if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return true;
        return fail(file.errorString());
    }
    void setRange(qint64 last) const
    {
        if (!m_job.range)
            return;
        // A walk that ends at its very first sample passes the index before the start. The clamp
        // keeps the reported end from lying ahead of the start.
        last = std::max(last, m_start);
        *m_job.range = {m_store.timeAt(m_start), m_store.timeAt(last), quint64(m_start), quint64(last)};
    }
    // A plain run shortened so that the lines written never pass 95 % of the memory depth.
    quint64 shortened(quint64 runs, quint64 written) const
    {
        const double limit = 0.95 * double(m_s.memoryDepth);
        if (m_s.memoryDepth == 0 || double(written + runs) <= limit)
            return runs;
        // With a depth of 1000 the limit is 950 lines, so after 900 lines a run of 100 is cut to
        // 50. With no room left the result is 0.
        const double room = limit - double(written);
        return room > 0 ? quint64(room) : 0;
    }
    bool idle(quint64 gap) const
    {
        // The threshold is in microseconds and the gap in picoseconds, hence the factor: a
        // threshold of 10 needs a gap of at least 10,000,000 ps. Negative values other than -1
        // count as 0, which makes every gap idle.
        return m_s.idleThresholdUs != -1 && gap >= quint64(double(std::max(m_s.idleThresholdUs, 0)) * 1e6);
    }
    // Walks the transitions from the start index: onRun(gap, runs) writes the run
    // of the current state and returns the vectors it stands for (the output
    // clock moves by them); onState(n) takes sample n as the current state.
    template <typename OnRun, typename OnState>
    void walk(const quint64 &written, const LineWriter &out, OnRun onRun, OnState onState)
    {
        const qint64 count = m_store.count();
        const double limit = 0.95 * double(m_s.memoryDepth);
        // prepare has left the start index below the count, so the divisor is at least 1.
        const double step = 1.0 / double(count - m_start);
        quint64 curTime = m_s.rangeStart;
        // This is the result for a walk that reaches the last sample. The earlier endings below
        // overwrite it with the sample before the one they stopped at.
        setRange(count - 1);
        for (qint64 n = m_start; n < count && !out.failed(); ++n) {
            if ((m_s.memoryDepth != 0 && double(written) > limit) || (m_job.stop && m_job.stop->loadAcquire())) {
                setRange(n - 1);
                break;
            }
            addProgress(m_job, step);
            const quint64 t = m_store.timeAt(n);
            // Rounding up may have moved the clock past this transition. With a period of 1000, a
            // gap of 1600 writes two vectors and sets the clock to 2000, so a transition at 1900
            // only changes the state. A starting sample that lies before the range start is taken
            // over here too.
            if (t < curTime) {
                onState(n);
                continue;
            }
            bool atEnd = false;
            quint64 gap;
            if (t > m_s.rangeEnd) {
                atEnd = true;
                // The first transition beyond the range only closes the last run, which is cut at
                // the range end. The gap is 0 when the clock is already past that end, since the
                // unsigned subtraction would wrap.
                gap = m_s.rangeEnd > curTime ? m_s.rangeEnd - curTime : 0;
                setRange(n - 1);
            } else {
                gap = t - curTime;
            }
            const quint64 runs = quint64(double(gap) / double(m_period) + 0.5);
            // The clock moves by the vectors that the run stands for, not by the lines written: a
            // counted loop covers a long time in few lines. A shortened run moves it by the
            // shortened number only.
            curTime += onRun(gap, runs) * m_period;
            // The new state must come after the run, because the gap before sample n still belongs
            // to the old state.
            onState(n);
            if (atEnd)
                break;
        }
    }
    bool finish(QSaveFile &file, LineWriter &out)
    {
        // An earlier write error also surfaces here, since flush keeps returning false. Without
        // the commit, the temporary file is dropped and the old target stays.
        if (!out.flush() || !file.commit())
            return fail(file.errorString());
        // The summed steps may fall short of 1 through rounding or an early end of the walk, so
        // the end value is set directly.
        if (m_job.progress)
            m_job.progress->store(1.0);
        return true;
    }

private:
    bool fail(const QString &why)
    {
        setError(m_job, why);
        return false;
    }
    const WFM_LIST &m_store;
    GeneratorExportSettings m_s;
    const GeneratorJob &m_job;
    quint64 m_period = 0;
    qint64 m_start = 0;
};

} // namespace

bool writePatternVectorFile(const QString &path, const WFM_LIST &store, const GeneratorExportSettings &settings,
                            const GeneratorJob &job)
{
    GeneratorWalk walk(store, settings, job);
    QSaveFile file(path);
    if (!walk.prepare(false) || !walk.open(file))
        return false;
    const GeneratorExportSettings &s = walk.settings();
    const int width = std::min<int>(store.u16SampleBytes, 8);
    const int channels = std::clamp(s.channelCount, 1, 64);
    // A shift by 64 is undefined for a 64-bit value, so the full mask is a case of its own. Twelve
    // channels give 0xFFF.
    const quint64 mask = channels >= 64 ? ~0ull : (1ull << channels) - 1;
    auto valueAt = [&](qint64 k) {
        quint64 v = 0;
        std::memcpy(&v, store.pDataList->DataAt(quint64(k) * store.u16SampleBytes), size_t(width));
        return v & mask;
    };

    LineWriter out(file);
    const qint64 startIndex = walk.startIndex();
    // The opening lines show the state before the first transition in the range, or sample 0 when
    // nothing precedes it.
    const quint64 initial = valueAt(startIndex > 0 ? startIndex - 1 : 0);
    out.text("INPUTS NT_Function DATA;\nASSIGN DATA " + std::to_string(channels - 1) + "..0\n");
    out.text("RADIX AUTO;\nFREQUENCYMODE  ;\nFREQUENCY " + formatFrequency(double(s.workFrequency), 0).toStdString() +
             ";\nPATTERN\n");
    out.vector(0x8FF, initial);
    out.vector(0x2FF, initial);
    out.vector(0x900, initial);
    out.plain(4, initial, nullptr);
    quint64 vectors = 7;   // lines written so far (the memory-depth counter)
    quint64 current = initial;
    walk.walk(
        vectors, out,
        [&](quint64 gap, quint64 runs) -> quint64 {
            if (walk.idle(gap) && runs > 11) {
                // A counted loop: five plain lines, the loop count, three groups, the address, the rest.
                const quint64 k = runs - 11;
                // 520000 is 8 times 65000, so perGroup stays below 65000 on both sides of the
                // choice. For k = 1,000,000 there are 16 groups of 62500 and no rest; loops is
                // then 62498, or 0xF422, and goes out as the command words 0x2F4 and 0x422.
                const quint64 groups = k < 520000 ? 8 : k / 65000 + 1;
                const quint64 perGroup = k / groups;
                const quint64 rest = k % groups;
                const quint64 loops = (perGroup - 2) & 0xFFFF;
                // This must be taken before the counter moves on. After the seven opening lines it
                // is 31, or 0x1F, sent low byte first as 0x81F, 0x200 and 0x300.
                const quint64 address = vectors + 24;
                out.plain(5, current, nullptr);
                out.vector(unsigned(0x200 | (loops >> 8)), current);
                out.vector(unsigned(0x400 | (loops & 0xFF)), current);
                out.plain(10, current, nullptr);
                out.plain(groups - 8, current, job.stop);
                out.vector(unsigned(0x800 | (address & 0xFF)), current);
                out.vector(unsigned(0x200 | ((address >> 8) & 0xFF)), current);
                out.vector(unsigned(0x300 | ((address >> 16) & 0xFF)), current);
                out.plain(rest, current, job.stop);
                // The lines add up as 5 + 2 + 10 + (groups - 8) + 3 + rest. A run of 1011 vectors
                // has k = 1000 and takes only 20 lines, yet the full run is returned for the
                // clock.
                vectors += 12 + groups + rest;
                return runs;
            }
            const quint64 n = walk.shortened(runs, vectors);
            out.plain(n, current, job.stop);
            vectors += n;
            return n;
        },
        [&](qint64 n) { current = valueAt(n); });

    out.plain(5, current, nullptr);
    if (s.repeatOutput) {
        out.vector(0x813, current);
        out.vector(0x200, current);
        out.vector(0x100, current);
        out.plain(2, current, nullptr);
    }
    out.text(";");
    return walk.finish(file, out);
}

QString buildDataFieldList(int n, bool withRanges)
{
    QString out;
    // The leading comma lets the result follow directly on the fixed fields in the INPUTS line. An
    // n of 0, as for a single channel, gives an empty text.
    for (int off = 0; off < n; off += 8) {
        const QString hi = QString::number(off + 7), lo = QString::number(off);
        out += withRanges ? QStringLiteral(",Data[%1..%2]:%1..%2").arg(hi, lo) : QStringLiteral(",Data[%1..%2]").arg(hi, lo);
    }
    return out;
}

bool writeCommandVectorFile(const QString &path, const WFM_LIST &store, const GeneratorExportSettings &settings,
                            const GeneratorJob &job)
{
    GeneratorWalk walk(store, settings, job);
    QSaveFile file(path);
    // The walk starts at the sample in effect at the range start.
    if (!walk.prepare(true) || !walk.open(file))
        return false;
    const GeneratorExportSettings &s = walk.settings();
    const int width = store.u16SampleBytes;
    auto dataText = [&](qint64 k) {
        std::string text;
        const quint8 *p = store.pDataList->DataAt(quint64(k) * quint64(width));
        char byte[8];
        for (int b = 0; b < width; ++b) {
            // The bytes go out in the order of the store, so 0x0F followed by 0xA0 becomes two
            // tab-separated fields, 0Fh and A0h.
            std::snprintf(byte, sizeof byte, "\t%02Xh", p[b]);
            text += byte;
        }
        return text;
    };
    const int channels = std::max(s.channelCount, 1);

    LineWriter out(file);
    const qint64 startIndex = walk.startIndex();
    qint64 currentIndex = startIndex > 0 ? startIndex - 1 : 0;
    std::string text = dataText(currentIndex);   // the data text made last
    // The text is captured by reference, so each call repeats the data as last rebuilt. The line
    // is put together once per call, not once per repetition.
    auto np = [&](quint64 n, const QAtomicInt *stop) { out.repeat("\tNP\t0\t" + text + "\r\n", n, stop); };
    out.text("INPUTS VR_CMD:-2,VR_PARA:-1" + buildDataFieldList(channels - 1, true).toStdString() + ";\r\n");
    out.text("DataRate " + formatBitRate(double(s.workFrequency), 1).toStdString() + ";\r\n");
    out.text("VOLTAGE 2.5,3.3,3.3,3.3,3.3,3.3,3.3,1.6;\r\n");
    out.text("PATTERN\r\n//VR_CMD, VR_PARA, " + buildDataFieldList(channels - 1, false).toStdString() + ";\r\n");
    np(10, nullptr);
    quint64 vectors = 10;
    int label = 0;
    walk.walk(
        vectors, out,
        [&](quint64 gap, quint64 runs) -> quint64 {
            text = dataText(currentIndex);
            if (s.timestamped && runs > 4) {
                for (quint64 remaining = runs - 4; remaining > 0;) {
                    // One RP line carries at most 524288. A run of 1,000,004 vectors leaves
                    // 1,000,000, written as two lines of 524288 and 475712, and counts as two
                    // lines against the memory depth.
                    const quint64 chunk = std::min<quint64>(remaining, 0x80000);
                    out.text("\tRP\t" + std::to_string(chunk) + "\t" + text + "\r\n");
                    ++vectors;
                    remaining -= chunk;
                }
                return runs;
            }
            if (walk.idle(gap) && runs >= 4) {
                const quint64 k = runs - 4;
                // The loop body has as many lines as there are groups, the LP line included. A run
                // of 1004 gives 8 groups and 125 loops: four lines ahead of the body plus 8 times
                // 125 make up the run again.
                const quint64 groups = k < 520000 ? 8 : k / 65000;
                const quint64 loops = k / groups;
                const quint64 rest = k % groups;
                np(1, nullptr);
                out.text("\tLC\t" + std::to_string(loops) + "\t" + text + "\r\n");
                np(2, nullptr);
                out.text(":A" + std::to_string(label) + "\r\n");
                np(groups - 1, job.stop);
                out.text("\tLP\tA" + std::to_string(label) + "\t" + text + "\r\n");
                np(rest, job.stop);
                // The five are the NP and LC lines, the two NP lines and the label line, which is
                // counted as well.
                vectors += groups + 5 + rest;
                // Each loop needs a label of its own, as LP refers to it by name.
                ++label;
                return runs;
            }
            const quint64 n = walk.shortened(runs, vectors);
            np(n, job.stop);
            vectors += n;
            return n;
        },
        [&](qint64 n) { currentIndex = n; });

    np(5, nullptr);
    if (s.repeatOutput)
        out.text("\tJP\t0\t" + text + "\r\n");
    np(1, nullptr);
    out.text("\tWE\t0\t" + text + "\r\n");
    out.text(";");
    return walk.finish(file, out);
}

} // namespace la::files
