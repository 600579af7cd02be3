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
    explicit LineWriter(QSaveFile &file) : m_file(file) { m_buf.reserve(kFlush + 256); }
    void text(const char *s) { m_buf.append(s); flushIfFull(); }
    void text(const std::string &s) { m_buf.append(s); flushIfFull(); }
    // "CCCh VVVh\n": a three-digit command word and a data value without leading zeros.
    void vector(unsigned command, quint64 value)
    {
        char line[40];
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
    if (job.progress)
        job.progress->store(job.progress->load() + d);
}

} // namespace

quint64 generatorVectorPeriod(const GeneratorExportSettings &s)
{
    if (s.workFrequency == 0 || !(s.ratio > 0) || !std::isfinite(s.ratio))
        return 0;
    const double p = 1e12 / double(s.workFrequency) / s.ratio;
    if (!(p >= 1) || p > 9.0e18)
        return 0;
    return quint64(p);
}

bool writePatternVectorFile(const QString &path, const WFM_LIST &store, const GeneratorExportSettings &settings,
                            const GeneratorJob &job)
{
    const qint64 count = store.count();
    if (count <= 0) {
        setError(job, QStringLiteral("Waveform is empty!"));
        return false;
    }
    GeneratorExportSettings s = settings;
    if (s.rangeEnd < s.rangeStart)
        std::swap(s.rangeStart, s.rangeEnd);   // cursors in reverse order
    const quint64 period = generatorVectorPeriod(s);
    if (period == 0) {
        setError(job, QStringLiteral("The working frequency gives no vector period"));
        return false;
    }
    const qint64 startIndex = firstIndexAtOrAfter(store, s.rangeStart);
    if (startIndex >= count) {
        setError(job, QStringLiteral("No transition lies in the range"));
        return false;
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        setError(job, file.errorString());
        return false;
    }

    const int width = std::min<int>(store.u16SampleBytes, 8);
    const int channels = std::clamp(s.channelCount, 1, 64);
    const quint64 mask = channels >= 64 ? ~0ull : (1ull << channels) - 1;
    auto valueAt = [&](qint64 k) {
        quint64 v = 0;
        std::memcpy(&v, store.pDataList->DataAt(quint64(k) * store.u16SampleBytes), size_t(width));
        return v & mask;
    };
    auto setRange = [&](qint64 last) {
        if (!job.range)
            return;
        last = std::max(last, startIndex);
        *job.range = {store.timeAt(startIndex), store.timeAt(last), quint64(startIndex), quint64(last)};
    };
    const double limit = 0.95 * double(s.memoryDepth);
    const double step = 1.0 / double(count - startIndex);

    LineWriter out(file);
    const quint64 initial = valueAt(startIndex > 0 ? startIndex - 1 : 0);
    out.text("INPUTS NT_Function DATA;\nASSIGN DATA " + std::to_string(channels - 1) + "..0\n");
    out.text("RADIX AUTO;\nFREQUENCYMODE  ;\nFREQUENCY " + formatFrequency(double(s.workFrequency), 0).toStdString() +
             ";\nPATTERN\n");
    out.vector(0x8FF, initial);
    out.vector(0x2FF, initial);
    out.vector(0x900, initial);
    out.plain(4, initial, nullptr);
    quint64 vectors = 7;   // lines written so far (the memory-depth counter)
    quint64 curTime = s.rangeStart;
    quint64 current = initial;
    setRange(count - 1);
    const quint64 idlePs = s.idleThresholdUs >= 0 ? quint64(double(s.idleThresholdUs) * 1e6) : 0;

    for (qint64 n = startIndex; n < count && !out.failed(); ++n) {
        if ((s.memoryDepth != 0 && double(vectors) > limit) || (job.stop && job.stop->loadAcquire())) {
            setRange(n - 1);
            break;
        }
        addProgress(job, step);
        const quint64 t = store.timeAt(n);
        if (t < curTime) {
            current = valueAt(n);
            continue;
        }
        bool atEnd = false;
        quint64 gap;
        if (t > s.rangeEnd) {
            atEnd = true;
            gap = s.rangeEnd > curTime ? s.rangeEnd - curTime : 0;
            setRange(n - 1);
        } else {
            gap = t - curTime;
        }
        quint64 runs = quint64(double(gap) / double(period) + 0.5);
        if (s.idleThresholdUs != -1 && gap >= idlePs && runs > 11) {
            const quint64 k = runs - 11;
            const quint64 groups = k < 520000 ? 8 : k / 65000 + 1;
            const quint64 perGroup = k / groups;
            const quint64 rest = k % groups;
            const quint64 loops = (perGroup - 2) & 0xFFFF;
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
            vectors += 12 + groups + rest;
            curTime += runs * period;
        } else {
            if (s.memoryDepth != 0 && double(vectors + runs) > limit) {
                const double room = limit - double(vectors);
                runs = room > 0 ? quint64(room) : 0;
            }
            out.plain(runs, current, job.stop);
            vectors += runs;
            curTime += runs * period;
        }
        current = valueAt(n);
        if (atEnd)
            break;
    }

    out.plain(5, current, nullptr);
    if (s.repeatOutput) {
        out.vector(0x813, current);
        out.vector(0x200, current);
        out.vector(0x100, current);
        out.plain(2, current, nullptr);
    }
    out.text(";");
    if (!out.flush() || !file.commit()) {
        setError(job, file.errorString());
        return false;
    }
    if (job.progress)
        job.progress->store(1.0);
    return true;
}

QString buildDataFieldList(int n, bool withRanges)
{
    QString out;
    for (int off = 0; off < n; off += 8) {
        const QString hi = QString::number(off + 7), lo = QString::number(off);
        out += withRanges ? QStringLiteral(",Data[%1..%2]:%1..%2").arg(hi, lo) : QStringLiteral(",Data[%1..%2]").arg(hi, lo);
    }
    return out;
}

bool writeCommandVectorFile(const QString &path, const WFM_LIST &store, const GeneratorExportSettings &settings,
                            const GeneratorJob &job)
{
    const qint64 count = store.count();
    if (count <= 0) {
        setError(job, QStringLiteral("Waveform is empty!"));
        return false;
    }
    GeneratorExportSettings s = settings;
    if (s.rangeEnd < s.rangeStart)
        std::swap(s.rangeStart, s.rangeEnd);
    const quint64 period = generatorVectorPeriod(s);
    if (period == 0) {
        setError(job, QStringLiteral("The working frequency gives no vector period"));
        return false;
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        setError(job, file.errorString());
        return false;
    }
    // The sample in effect at the range start (the last one at or before it).
    qint64 startIndex = firstIndexAtOrAfter(store, s.rangeStart);
    if (startIndex >= count || store.timeAt(startIndex) != s.rangeStart)
        startIndex = std::max<qint64>(startIndex - 1, 0);

    const int width = store.u16SampleBytes;
    auto dataText = [&](qint64 k) {
        std::string text;
        const quint8 *p = store.pDataList->DataAt(quint64(k) * quint64(width));
        char byte[8];
        for (int b = 0; b < width; ++b) {
            std::snprintf(byte, sizeof byte, "\t%02Xh", p[b]);
            text += byte;
        }
        return text;
    };
    auto setRange = [&](qint64 last) {
        if (!job.range)
            return;
        last = std::max(last, startIndex);
        *job.range = {store.timeAt(startIndex), store.timeAt(last), quint64(startIndex), quint64(last)};
    };
    const double limit = 0.95 * double(s.memoryDepth);
    const double step = 1.0 / double(count - startIndex);
    const int channels = std::max(s.channelCount, 1);

    LineWriter out(file);
    qint64 currentIndex = startIndex > 0 ? startIndex - 1 : 0;
    std::string text = dataText(currentIndex);
    auto np = [&](quint64 n, const QAtomicInt *stop) { out.repeat("\tNP\t0\t" + text + "\r\n", n, stop); };
    out.text("INPUTS VR_CMD:-2,VR_PARA:-1" + buildDataFieldList(channels - 1, true).toStdString() + ";\r\n");
    out.text("DataRate " + formatBitRate(double(s.workFrequency), 1).toStdString() + ";\r\n");
    out.text("VOLTAGE 2.5,3.3,3.3,3.3,3.3,3.3,3.3,1.6;\r\n");
    out.text("PATTERN\r\n//VR_CMD, VR_PARA, " + buildDataFieldList(channels - 1, false).toStdString() + ";\r\n");
    np(10, nullptr);
    quint64 vectors = 10;
    int label = 0;
    quint64 curTime = s.rangeStart;
    setRange(count - 1);
    const quint64 idlePs = s.idleThresholdUs >= 0 ? quint64(double(s.idleThresholdUs) * 1e6) : 0;

    for (qint64 n = startIndex; n < count && !out.failed(); ++n) {
        if ((s.memoryDepth != 0 && double(vectors) > limit) || (job.stop && job.stop->loadAcquire())) {
            setRange(n - 1);
            break;
        }
        addProgress(job, step);
        const quint64 t = store.timeAt(n);
        if (t < curTime) {
            currentIndex = n;
            continue;
        }
        bool atEnd = false;
        quint64 gap;
        if (t > s.rangeEnd) {
            atEnd = true;
            gap = s.rangeEnd > curTime ? s.rangeEnd - curTime : 0;
            setRange(n - 1);
        } else {
            gap = t - curTime;
        }
        text = dataText(currentIndex);
        quint64 runs = quint64(double(gap) / double(period) + 0.5);
        if (s.timestamped && runs > 4) {
            for (quint64 remaining = runs - 4; remaining > 0;) {
                const quint64 chunk = std::min<quint64>(remaining, 0x80000);
                out.text("\tRP\t" + std::to_string(chunk) + "\t" + text + "\r\n");
                ++vectors;
                remaining -= chunk;
            }
            curTime += runs * period;
        } else if (s.idleThresholdUs != -1 && gap >= idlePs && runs >= 4) {
            const quint64 k = runs - 4;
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
            vectors += groups + 5 + rest;
            ++label;
            curTime += runs * period;
        } else {
            if (s.memoryDepth != 0 && double(vectors + runs) > limit) {
                const double room = limit - double(vectors);
                runs = room > 0 ? quint64(room) : 0;
            }
            np(runs, job.stop);
            vectors += runs;
            curTime += runs * period;
        }
        currentIndex = n;
        if (atEnd)
            break;
    }

    np(5, nullptr);
    if (s.repeatOutput)
        out.text("\tJP\t0\t" + text + "\r\n");
    np(1, nullptr);
    out.text("\tWE\t0\t" + text + "\r\n");
    out.text(";");
    if (!out.flush() || !file.commit()) {
        setError(job, file.errorString());
        return false;
    }
    if (job.progress)
        job.progress->store(1.0);
    return true;
}

} // namespace la::files
