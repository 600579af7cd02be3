#include "la/waveform/LaMeasure.h"

#include "la/store/WfmList.h"
#include "la/store/LaSummaryLevels.h"
#include "la/waveform/LaTimeScale.h"

#include <QDir>
#include <QHash>
#include <QTemporaryFile>
#include <QThread>

#include <algorithm>
#include <vector>

double LaTransitionCount::averageFrequencyHz() const
{
    if (count < 3 || lastPs <= firstPs)
        return 0.0;
    const double period = double(lastPs - firstPs) / double(count - 1);
    return 1e12 / period * 0.5;
}

namespace {

std::vector<quint8> bitMask(int bytes, int channel)
{
    std::vector<quint8> m(static_cast<size_t>(bytes), 0);
    if (channel >= 0 && channel < bytes * 8)
        m[size_t(channel >> 3)] = quint8(1u << (channel & 7));
    return m;
}

} // namespace

LaTransitionCount laCountTransitions(const WFM_LIST &store, const LaSummaryLevels &lv, int channel, quint64 t1,
                                     quint64 t2)
{
    LaTransitionCount r;
    const qint64 n = store.count();
    const int bytes = store.u16SampleBytes;
    if (n == 0 || channel < 0 || channel >= bytes * 8)
        return r;
    if (t2 < t1)
        std::swap(t1, t2);
    const qint64 a = LaTime::sampleAt(store, t1);
    const qint64 lb = LaTime::lowerBound(store, 0, n - 1, t2);
    const qint64 last = store.timeAt(lb) >= t2 ? lb - 1 : n - 1;
    if (last <= a)
        return r;
    r.count = lv.countChanges(store, a, last, channel);
    if (r.count == 0)
        return r;
    const std::vector<quint8> mask = bitMask(bytes, channel);
    std::vector<quint8> ref(static_cast<size_t>(bytes));
    store.readSample(a, ref.data());
    const qint64 f = lv.findNextChange(store, a + 1, last + 1, mask.data(), ref.data());
    store.readSample(last, ref.data());
    const qint64 j = lv.findPrevChange(store, a, last + 1, mask.data(), ref.data());
    if (f >= 0)
        r.firstPs = store.timeAt(f);
    if (j >= 0)
        r.lastPs = store.timeAt(j + 1);
    return r;
}

bool laFindPulseAtIndex(const WFM_LIST &store, const LaSummaryLevels &lv, int channel, qint64 idx, LaPulse *out)
{
    const qint64 n = store.count();
    const int bytes = store.u16SampleBytes;
    if (n == 0 || idx < 0 || idx >= n || channel < 0 || channel >= bytes * 8)
        return false;
    const std::vector<quint8> mask = bitMask(bytes, channel);
    std::vector<quint8> ref(static_cast<size_t>(bytes));
    store.readSample(idx, ref.data());
    const qint64 k = lv.findNextChange(store, idx + 1, n, mask.data(), ref.data());
    if (k < 0)
        return false;   // the run reaches the last stored sample
    const qint64 j = lv.findPrevChange(store, 0, idx, mask.data(), ref.data());
    const qint64 first = j < 0 ? 0 : j + 1;
    if (out) {
        out->startPs = store.timeAt(first);
        out->endPs = store.timeAt(k);
        out->level = (ref[size_t(channel >> 3)] >> (channel & 7)) & 1;
    }
    return true;
}

bool laFindPulse(const WFM_LIST &store, const LaSummaryLevels &lv, int channel, quint64 t, LaPulse *out)
{
    if (store.count() == 0)
        return false;
    return laFindPulseAtIndex(store, lv, channel, LaTime::sampleAt(store, t), out);
}

std::vector<std::pair<qint64, qint64>> laPulseHistogram(const WFM_LIST &store, const LaSummaryLevels &lv,
                                                        int channel, LaPulseKind kind,
                                                        const std::atomic<bool> *cancel,
                                                        const std::function<void(int)> &progress, qint64 first,
                                                        qint64 end)
{
    std::vector<std::pair<qint64, qint64>> out;
    const qint64 count = store.count();
    const qint64 n = end < 0 ? count : std::min(end, count);
    first = std::max<qint64>(first, 0);
    const int bytes = store.u16SampleBytes;
    if (n - first < 2 || channel < 0 || channel >= bytes * 8)
        return out;
    const std::vector<quint8> mask = bitMask(bytes, channel);
    std::vector<quint8> ref(static_cast<size_t>(bytes));
    QHash<qint64, int> index;
    store.readSample(first, ref.data());
    qint64 from = first + 1;
    qint64 prevChange = -1;
    int lastPercent = -1;
    qint64 steps = 0;
    while (from < n) {
        const qint64 j = lv.findNextChange(store, from, n, mask.data(), ref.data());
        if (j < 0)
            break;
        store.readSample(j, ref.data());
        const int level = (ref[size_t(channel >> 3)] >> (channel & 7)) & 1;
        if (prevChange >= 0) {
            // A change to 1 ends a low pulse, a change to 0 a high pulse.
            const bool measured = kind == LaPulseKind::All || (kind == LaPulseKind::Low && level == 1)
                                  || (kind == LaPulseKind::High && level == 0);
            if (measured) {
                const qint64 w = qint64(store.timeAt(j) - store.timeAt(prevChange));
                auto it = index.find(w);
                if (it == index.end()) {
                    index.insert(w, int(out.size()));
                    out.emplace_back(w, 1);
                } else {
                    ++out[size_t(*it)].second;
                }
            }
        }
        prevChange = j;
        from = j + 1;
        if ((++steps & 0x3FFF) == 0) {
            if (cancel && cancel->load())
                return {};
            const int pc = int((j - first) * 100 / (n - first));
            if (progress && pc != lastPercent) {
                lastPercent = pc;
                progress(pc);
            }
        }
    }
    if (cancel && cancel->load())
        return {};
    if (progress)
        progress(100);
    return out;
}

QByteArray laPulseHistogramCsv(const std::vector<std::pair<qint64, qint64>> &h)
{
    QByteArray out("Time(ps),Count\n");
    for (const auto &e : h)
        out += QByteArray::number(e.first) + ',' + QByteArray::number(e.second) + '\n';
    return out;
}

LaPulseStatsResult laWritePulseStatistics(const QString &folder, int channel, LaPulseKind kind,
                                          const std::vector<std::pair<qint64, qint64>> &histogram)
{
    LaPulseStatsResult r;
    const char letter = kind == LaPulseKind::All ? 'A' : kind == LaPulseKind::High ? 'H' : 'L';
    if (!QDir().mkpath(folder)) {
        r.error = QStringLiteral("The folder %1 cannot be created.").arg(QDir::toNativeSeparators(folder));
        return r;
    }
    QTemporaryFile f(QDir(folder).filePath(QStringLiteral("Ch%1_Calculate_%2_XXXXXX.csv").arg(channel).arg(QChar(letter))));
    f.setAutoRemove(false);
    if (!f.open()) {
        r.error = f.errorString();
        return r;
    }
    const QByteArray data = laPulseHistogramCsv(histogram);
    const bool ok = f.write(data) == data.size() && f.flush();
    r.path = f.fileName();
    if (!ok) {
        r.error = f.errorString();
        f.close();
        QFile::remove(r.path);
        r.path.clear();
        return r;
    }
    f.close();
    r.ok = true;
    return r;
}

LaPulseStatisticsTask::LaPulseStatisticsTask(WFM_LIST *store, const LaSummaryLevels *levels, QObject *parent)
    : QObject(parent), m_store(store), m_levels(levels)
{
    // Reported on the thread the task lives on.
    connect(this, &LaPulseStatisticsTask::workerProgress, this, &LaPulseStatisticsTask::progress, Qt::QueuedConnection);
    connect(this, &LaPulseStatisticsTask::workerFinished, this, &LaPulseStatisticsTask::finished, Qt::QueuedConnection);
}

LaPulseStatisticsTask::~LaPulseStatisticsTask()
{
    cancel();
    wait();
}

bool LaPulseStatisticsTask::isRunning() const
{
    return m_thread && m_thread->isRunning();
}

void LaPulseStatisticsTask::cancel()
{
    m_cancel = true;
}

void LaPulseStatisticsTask::wait()
{
    if (m_thread) {
        m_thread->wait();
        delete m_thread;
        m_thread = nullptr;
    }
}

bool LaPulseStatisticsTask::start(int channel, LaPulseKind kind, const QString &folder)
{
    if (isRunning())
        return false;
    wait();
    m_cancel = false;
    m_thread = QThread::create([this, channel, kind, folder]() {
        std::vector<std::pair<qint64, qint64>> hist;
        {
            QReadLocker lock(&m_store->rwLock);
            hist = laPulseHistogram(*m_store, *m_levels, channel, kind, &m_cancel,
                                    [this](int pc) { emit workerProgress(pc); });
        }
        LaPulseStatsResult r;
        if (m_cancel)
            r.error = QStringLiteral("Cancelled.");
        else
            r = laWritePulseStatistics(folder, channel, kind, hist);
        emit workerFinished(r.ok, r.path, r.error);
    });
    m_thread->start();
    return true;
}
