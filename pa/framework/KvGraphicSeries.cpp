#include "pa/framework/KvGraphicSeries.h"

#include "core/base/UserNotice.h"
#include "core/storage/cBinStream.h"
#include "platform/TempFolder.h"

#include <QCoreApplication>
#include <QMutexLocker>
#include <QPainter>
#include <QTemporaryFile>
#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

constexpr int LevelShift = 4;   // 16 summaries per summary of the next level
constexpr int MaxLevels = 14;
constexpr int RecordBytes = 72;
constexpr int NameBytes = 64;

const QRgb kPalette[KvGraphicPaletteSize] = {
    qRgb(155, 155, 155), qRgb(237, 28, 36),   qRgb(255, 127, 39),  qRgb(255, 242, 0),
    qRgb(24, 234, 2),    qRgb(0, 162, 232),   qRgb(255, 60, 151),  qRgb(163, 73, 164),
    qRgb(255, 174, 201), qRgb(255, 201, 14),  qRgb(239, 228, 176), qRgb(181, 230, 29),
    qRgb(153, 217, 234), qRgb(112, 146, 190), qRgb(200, 191, 231), qRgb(0, 0, 0),
};

void merge(KvGraphicBlock &into, const KvGraphicBlock &b)
{
    into.maximum = std::max(into.maximum, b.maximum);
    into.minimum = std::min(into.minimum, b.minimum);
    into.lastTime = b.lastTime;
    into.lastValue = b.lastValue;
}

// A pixel coordinate: truncated toward zero, kept well inside what a path
// takes (points far outside the plot are clipped anyway).
double pixel(double v)
{
    if (!(v > -1e7))
        return -1e7;
    if (v > 1e7)
        return 1e7;
    return std::trunc(v);
}

// The store file's byte order is little-endian.
void pointsFromFile(KvGraphicPoint *p, int n)
{
#if Q_BYTE_ORDER != Q_LITTLE_ENDIAN
    for (int i = 0; i < n; ++i) {
        p[i].time = qFromLittleEndian(p[i].time);
        quint64 bits;
        std::memcpy(&bits, &p[i].value, 8);
        bits = qFromLittleEndian(bits);
        std::memcpy(&p[i].value, &bits, 8);
    }
#else
    Q_UNUSED(p);
    Q_UNUSED(n);
#endif
}

QByteArray pointsToFile(const KvGraphicPoint *p, int n)
{
    QByteArray b(reinterpret_cast<const char *>(p), n * int(sizeof(KvGraphicPoint)));
#if Q_BYTE_ORDER != Q_LITTLE_ENDIAN
    pointsFromFile(reinterpret_cast<KvGraphicPoint *>(b.data()), n);
#endif
    return b;
}

// Shown on the GUI thread's next turn (never while a series lock is held).
void notify(const QString &text)
{
    auto show = [text] { showUserNotice(NoticeLevel::Warning, QStringLiteral("Chart"), text); };
    if (QCoreApplication *app = QCoreApplication::instance())
        QMetaObject::invokeMethod(app, show, Qt::QueuedConnection);
    else
        show();
}

// Reads exactly n bytes from the stream (block mode may hand them out in parts).
bool readRaw(cBinStream &s, char *out, qint64 n)
{
    while (n > 0) {
        const int got = s.readRawData(out, int(std::min<qint64>(n, 1 << 20)));
        if (got <= 0)
            return false;
        out += got;
        n -= got;
    }
    return true;
}

} // namespace

QColor KvGraphicPaletteColour(int i) { return QColor(kPalette[qBound(0, i, KvGraphicPaletteSize - 1)]); }

KvGraphicSeries::KvGraphicSeries(const QString &name, const QString &folder)
    : m_name(name), m_buffer(new KvGraphicPoint[BlockPoints]), m_levels(1)
{
    const QString dir = folder.isEmpty() ? platform::privateTempFolder() : folder;
    if (dir.isEmpty()) {
        m_error = QStringLiteral("no private temporary folder");
        return;
    }
    // A unique name from the template, then the file reopened unbuffered, so
    // that a failed write leaves nothing waiting to be written later.
    QTemporaryFile made(dir + QStringLiteral("/GraphicStore.tmpXXXXXX"));
    if (!made.open()) {
        m_error = QStringLiteral("%1: %2").arg(dir, made.errorString());
        return;
    }
    made.setAutoRemove(false);
    m_path = made.fileName();
    made.close();
    m_file = std::make_unique<QFile>(m_path);
    if (!m_file->open(QIODevice::ReadWrite | QIODevice::Unbuffered)) {
        m_error = QStringLiteral("%1: %2").arg(m_path, m_file->errorString());
        m_file.reset();
        QFile::remove(m_path);
        return;
    }
    m_usable = true;
    // A series read by a file job's worker lives on with the GUI thread.
    if (QCoreApplication *app = QCoreApplication::instance())
        m_file->moveToThread(app->thread());
}

KvGraphicSeries::~KvGraphicSeries()
{
    if (m_file) {
        m_file->close();
        QFile::remove(m_path);
    }
}

bool KvGraphicSeries::IsUsable() const
{
    QMutexLocker lock(&m_mutex);
    return m_usable;
}

QString KvGraphicSeries::StoreError() const
{
    QMutexLocker lock(&m_mutex);
    return m_error;
}

QString KvGraphicSeries::StorePath() const
{
    QMutexLocker lock(&m_mutex);
    return m_path;
}

void KvGraphicSeries::reportLocked(const QString &what)
{
    if (!m_error.isEmpty())
        return;   // once per series
    m_error = what;
    notify(what);
}

bool KvGraphicSeries::AddPoint(const KvGraphicPoint &p)
{
    QMutexLocker lock(&m_mutex);
    return addPointLocked(p);
}

bool KvGraphicSeries::addPointLocked(const KvGraphicPoint &p)
{
    if (!m_usable || m_writeFailed)
        return false;
    m_buffer[m_buffered++] = p;
    if (m_buffered == BlockPoints) {
        const QByteArray bytes = pointsToFile(m_buffer.get(), BlockPoints);
        const qint64 at = qint64(m_levels[0].size()) * BlockBytes;
        if (!m_file->seek(at) || m_file->write(bytes) != BlockBytes || !m_file->flush()) {
            // The series keeps what is stored and takes no more points.
            m_writeFailed = true;
            m_file->resize(at);
            m_total -= BlockPoints - 1;
            m_buffered = 0;
            if (m_levels[0].empty()) {
                m_hasData = false;
                m_maximum = -1e20;
                m_minimum = 1e20;
                m_firstTime = m_lastTime = 0;
            } else {
                const KvGraphicBlock all = summaryLocked(0, qint64(m_levels[0].size()) - 1);
                m_maximum = all.maximum;
                m_minimum = all.minimum;
                m_lastTime = all.lastTime;
            }
            reportLocked(QStringLiteral("The chart could not write its store file (%1): \"%2\" keeps the points "
                                        "stored so far and takes no more.")
                             .arg(m_file->errorString(), m_name));
            return false;
        }
        KvGraphicBlock b;
        b.firstTime = m_buffer[0].time;
        b.lastTime = m_buffer[BlockPoints - 1].time;
        b.lastValue = m_buffer[BlockPoints - 1].value;
        b.maximum = -1e20;
        b.minimum = 1e20;
        for (int i = 0; i < BlockPoints; ++i) {
            b.maximum = std::max(b.maximum, m_buffer[i].value);
            b.minimum = std::min(b.minimum, m_buffer[i].value);
        }
        addSummaryLocked(b);
        m_buffered = 0;
    }
    if (p.value > m_maximum)
        m_maximum = p.value;
    if (p.value < m_minimum)
        m_minimum = p.value;
    m_lastTime = p.time;
    if (m_total == 0)
        m_firstTime = p.time;
    m_hasData = true;
    ++m_total;
    return true;
}

void KvGraphicSeries::addSummaryLocked(const KvGraphicBlock &b)
{
    m_levels[0].push_back(b);
    const qint64 k = qint64(m_levels[0].size()) - 1;
    for (size_t L = 1; L < m_levels.size(); ++L) {
        const size_t group = size_t(k >> (LevelShift * int(L)));
        std::vector<KvGraphicBlock> &level = m_levels[L];
        if (group == level.size())
            level.push_back(b);
        else
            merge(level.back(), b);
    }
    // A new level once its first group is complete.
    const size_t top = m_levels.size() - 1;
    if (int(m_levels.size()) < MaxLevels && m_levels[top].size() == (size_t(1) << LevelShift)) {
        KvGraphicBlock all = m_levels[top][0];
        for (size_t i = 1; i < m_levels[top].size(); ++i)
            merge(all, m_levels[top][i]);
        m_levels.push_back({all});
    }
}

KvGraphicBlock KvGraphicSeries::summaryLocked(qint64 first, qint64 last) const
{
    KvGraphicBlock out = m_levels[0][size_t(first)];
    qint64 i = first + 1;
    while (i <= last) {
        size_t L = 0;
        while (L + 1 < m_levels.size()) {
            const qint64 span = qint64(1) << (LevelShift * int(L + 1));
            if (i % span != 0 || i + span - 1 > last)
                break;
            ++L;
        }
        merge(out, m_levels[L][size_t(i >> (LevelShift * int(L)))]);
        i += qint64(1) << (LevelShift * int(L));
    }
    return out;
}

bool KvGraphicSeries::readBlockLocked(qint64 k, KvGraphicPoint *out)
{
    ++m_blockReads;
    char *bytes = reinterpret_cast<char *>(out);
    if (!m_file || !m_file->seek(k * BlockBytes) || m_file->read(bytes, BlockBytes) != BlockBytes) {
        reportLocked(QStringLiteral("The chart could not read its store file (%1): parts of \"%2\" are left out.")
                         .arg(m_file ? m_file->errorString() : QString(), m_name));
        return false;
    }
    pointsFromFile(out, BlockPoints);
    return true;
}

void KvGraphicSeries::resetLocked()
{
    m_buffered = 0;
    m_total = 0;
    m_levels.assign(1, {});
    m_maximum = -1e20;
    m_minimum = 1e20;
    m_firstTime = m_lastTime = 0;
    m_hasData = false;
    m_writeFailed = false;
    if (m_file)
        m_file->resize(0);
}

void KvGraphicSeries::Clear()
{
    QMutexLocker lock(&m_mutex);
    resetLocked();
}

QString KvGraphicSeries::Name() const
{
    QMutexLocker lock(&m_mutex);
    return m_name;
}

void KvGraphicSeries::SetName(const QString &name)
{
    QMutexLocker lock(&m_mutex);
    m_name = name;
}

qint64 KvGraphicSeries::TotalCount() const
{
    QMutexLocker lock(&m_mutex);
    return m_total;
}

qint64 KvGraphicSeries::BufferedCount() const
{
    QMutexLocker lock(&m_mutex);
    return m_buffered;
}

qint64 KvGraphicSeries::StoredBlocks() const
{
    QMutexLocker lock(&m_mutex);
    return qint64(m_levels[0].size());
}

quint64 KvGraphicSeries::FirstTime() const
{
    QMutexLocker lock(&m_mutex);
    return m_firstTime;
}

quint64 KvGraphicSeries::LastTime() const
{
    QMutexLocker lock(&m_mutex);
    return m_lastTime;
}

double KvGraphicSeries::Maximum() const
{
    QMutexLocker lock(&m_mutex);
    return m_maximum;
}

double KvGraphicSeries::Minimum() const
{
    QMutexLocker lock(&m_mutex);
    return m_minimum;
}

bool KvGraphicSeries::HasData() const
{
    QMutexLocker lock(&m_mutex);
    return m_hasData;
}

qint64 KvGraphicSeries::BlockReads() const
{
    QMutexLocker lock(&m_mutex);
    return m_blockReads;
}

bool KvGraphicSeries::SetDrawWindow(quint64 start, quint64 end, double low, double high)
{
    QMutexLocker lock(&m_mutex);
    m_drawStart = start;
    m_drawEnd = end;
    if (low == high) {
        low -= 1;
        high += 1;
    }
    m_drawLow = low;
    m_drawHigh = high;
    return start < end;
}

bool KvGraphicSeries::Draw(QPainter &painter, int left, int top, int width, int height)
{
    const QPainterPath path = DrawPath(left, top, width, height);
    if (!path.isEmpty())
        painter.strokePath(path, painter.pen());
    return true;
}

QPainterPath KvGraphicSeries::DrawPath(int left, int top, int width, int height)
{
    QPainterPath path;
    QMutexLocker lock(&m_mutex);
    const quint64 start = m_drawStart, end = m_drawEnd;
    if (!m_hasData || start >= end || width <= 0 || height <= 0 || !(m_drawHigh != m_drawLow))
        return path;
    const double xScale = double(width) / double(end - start);
    const double pixelTime = 1.0 / xScale;
    const double yScale = double(height) / (m_drawHigh - m_drawLow);
    const double yOffset = m_drawLow * yScale + top + height;
    auto X = [&](quint64 t) { return pixel(double(qint64(t - start)) * xScale + left); };
    auto Y = [&](double v) { return pixel(yOffset - v * yScale + 0.5); };

    const std::vector<KvGraphicBlock> &blocks = m_levels[0];
    const qint64 blockCount = qint64(blocks.size());
    m_scratch.resize(BlockPoints);
    KvGraphicPoint *pts = m_scratch.data();

    // The starting point: the first point not before the window start, or
    // the one before it when that lies inside the window.
    auto firstAtOrAfter = [start](const KvGraphicPoint *p, qint64 n) -> qint64 {
        for (qint64 i = 0; i < n; ++i) {
            if (p[i].time >= start)
                return (p[i].time > start && i > 0) ? i - 1 : i;
        }
        return -1;
    };
    qint64 startBlock = -1, startIndex = -1;
    bool startBlockRead = false;
    if (blockCount > 0) {
        const auto it = std::lower_bound(blocks.begin(), blocks.end(), start,
                                         [](const KvGraphicBlock &b, quint64 t) { return b.lastTime < t; });
        startBlock = it == blocks.end() ? blockCount - 1 : qint64(it - blocks.begin());
        startBlockRead = readBlockLocked(startBlock, pts);
        if (startBlockRead)
            startIndex = firstAtOrAfter(pts, BlockPoints);
    }
    bool inBuffer = false;
    if (startIndex < 0) {
        startIndex = firstAtOrAfter(m_buffer.get(), m_buffered);
        if (startIndex < 0)
            return path;
        inBuffer = true;
    }
    const KvGraphicPoint first = inBuffer ? m_buffer[startIndex] : pts[startIndex];
    path.moveTo(X(first.time), Y(first.value));

    struct Column {
        quint64 time;
        double first, maximum, minimum, last;
    } acc{first.time, first.value, first.value, first.value, first.value};
    double boundary = double(start);
    bool done = false;
    auto emitColumn = [&] {
        const double x = X(acc.time);
        path.lineTo(x, Y(acc.first));
        path.lineTo(x, Y(acc.maximum));
        path.lineTo(x, Y(acc.minimum));
        path.lineTo(x, Y(acc.last));
    };
    auto column = [&](const KvGraphicPoint *p, qint64 from, qint64 n) {
        for (qint64 i = from; i < n && !done; ++i) {
            if (double(p[i].time) < boundary) {
                acc.last = p[i].value;
                acc.maximum = std::max(acc.maximum, p[i].value);
                acc.minimum = std::min(acc.minimum, p[i].value);
            } else {
                emitColumn();
                boundary += pixelTime;
                acc = Column{p[i].time, p[i].value, p[i].value, p[i].value, p[i].value};
            }
            // The first point past the window closes the line at its right edge.
            if (p[i].time > end)
                done = true;
        }
    };

    if (!inBuffer) {
        column(pts, startIndex + 1, BlockPoints);
        qint64 b = startBlock + 1;
        while (!done && b < blockCount) {
            if (boundary > double(blocks[size_t(b)].lastTime)) {
                // Blocks wholly inside the current column: merged from their summaries.
                const auto past = std::lower_bound(blocks.begin() + b, blocks.end(), boundary,
                                                   [](const KvGraphicBlock &k, double t) { return double(k.lastTime) < t; });
                const qint64 last = qint64(past - blocks.begin()) - 1;
                const KvGraphicBlock run = summaryLocked(b, last);
                acc.maximum = std::max(acc.maximum, run.maximum);
                acc.minimum = std::min(acc.minimum, run.minimum);
                acc.last = run.lastValue;
                if (run.lastTime > end)
                    done = true;
                b = last + 1;
                continue;
            }
            if (readBlockLocked(b, pts)) {
                column(pts, 0, BlockPoints);
            } else {
                const KvGraphicBlock &k = blocks[size_t(b)];
                acc.maximum = std::max(acc.maximum, k.maximum);
                acc.minimum = std::min(acc.minimum, k.minimum);
                acc.last = k.lastValue;
            }
            ++b;
        }
        column(m_buffer.get(), 0, m_buffered);
    } else {
        column(m_buffer.get(), startIndex + 1, m_buffered);
    }
    emitColumn();
    return path;
}

bool KvGraphicSeries::RangeOfLastPoints(quint64 n, quint64 &end, quint64 &start, double &max, double &min)
{
    QMutexLocker lock(&m_mutex);
    if (n == 0)
        n = 1;
    end = m_lastTime;
    if (quint64(m_total) < n) {
        start = m_firstTime;
        max = m_maximum;
        min = m_minimum;
        return true;
    }
    max = -1e20;
    min = 1e20;
    auto widen = [&](double v) {
        max = std::max(max, v);
        min = std::min(min, v);
    };
    const qint64 buffered = m_buffered;
    if (quint64(buffered) > n) {
        start = m_buffer[buffered - qint64(n)].time;
        for (qint64 i = buffered - qint64(n); i < buffered; ++i)
            widen(m_buffer[i].value);
        return true;
    }
    for (qint64 i = 0; i < buffered; ++i)
        widen(m_buffer[i].value);
    start = buffered > 0 ? m_buffer[0].time : m_lastTime;
    // The rest from the store: whole blocks by their summaries, the oldest
    // (partly needed) block read.
    const qint64 stored = qint64(n) - buffered;
    const qint64 blocks = qint64(m_levels[0].size());
    const qint64 whole = stored / BlockPoints;
    const qint64 part = stored % BlockPoints;
    if (whole > 0) {
        const KvGraphicBlock run = summaryLocked(blocks - whole, blocks - 1);
        widen(run.maximum);
        widen(run.minimum);
        start = run.firstTime;
    }
    if (part > 0) {
        const qint64 k = blocks - whole - 1;
        m_scratch.resize(BlockPoints);
        if (readBlockLocked(k, m_scratch.data())) {
            for (qint64 i = BlockPoints - part; i < BlockPoints; ++i)
                widen(m_scratch[size_t(i)].value);
            start = m_scratch[size_t(BlockPoints - part)].time;
        } else {
            const KvGraphicBlock &b = m_levels[0][size_t(k)];
            widen(b.maximum);
            widen(b.minimum);
            start = b.firstTime;
        }
    }
    return true;
}

bool KvGraphicSeries::RangeOfLastPeriod(quint64 period, double &max, double &min)
{
    QMutexLocker lock(&m_mutex);
    if (qint64(m_lastTime - m_firstTime) < qint64(std::min<quint64>(period, quint64(INT64_MAX)))) {
        max = m_maximum;
        min = m_minimum;
        return true;
    }
    const quint64 from = m_lastTime - period;
    max = m_minimum;
    min = m_maximum;
    auto widen = [&](double v) {
        max = std::max(max, v);
        min = std::min(min, v);
    };
    // Newest first; the first point not after `from` counts and ends the walk.
    for (qint64 i = m_buffered - 1; i >= 0; --i) {
        widen(m_buffer[i].value);
        if (m_buffer[i].time <= from)
            return true;
    }
    const std::vector<KvGraphicBlock> &blocks = m_levels[0];
    if (blocks.empty())
        return true;
    // Blocks that start after `from` by their summaries; the newest block
    // that starts at or before it is read.
    const auto it = std::upper_bound(blocks.begin(), blocks.end(), from,
                                     [](quint64 t, const KvGraphicBlock &b) { return t < b.firstTime; });
    const qint64 reach = qint64(it - blocks.begin());   // first block starting after `from`
    const qint64 count = qint64(blocks.size());
    if (reach < count) {
        const KvGraphicBlock run = summaryLocked(reach, count - 1);
        widen(run.maximum);
        widen(run.minimum);
    }
    if (reach == 0)
        return true;
    m_scratch.resize(BlockPoints);
    const qint64 k = reach - 1;
    if (!readBlockLocked(k, m_scratch.data())) {
        widen(blocks[size_t(k)].maximum);
        widen(blocks[size_t(k)].minimum);
        return true;
    }
    for (int i = BlockPoints - 1; i >= 0; --i) {
        widen(m_scratch[size_t(i)].value);
        if (m_scratch[size_t(i)].time <= from)
            break;
    }
    return true;
}

bool KvGraphicSeries::Serialize(cBinStream &s, bool save)
{
    QMutexLocker lock(&m_mutex);
    char record[RecordBytes] = {};
    if (save) {
        const qint64 blocks = qint64(m_levels[0].size());
        bool ok = true;
        if (blocks > 0 && (!m_file || m_file->size() < blocks * BlockBytes)) {
            reportLocked(QStringLiteral("The chart's store file of \"%1\" is shorter than its points: only the "
                                        "newest points are saved.")
                             .arg(m_name));
            ok = false;
        }
        const qint64 count = ok ? m_total : m_buffered;
        const QByteArray name = m_name.toLatin1().left(NameBytes - 1);
        std::memcpy(record, name.constData(), size_t(name.size()));
        qToLittleEndian<qint64>(count, record + NameBytes);
        s.writeRawData(record, RecordBytes);
        if (ok) {
            m_scratch.resize(BlockPoints);
            for (qint64 k = 0; k < blocks; ++k) {
                if (!readBlockLocked(k, m_scratch.data())) {
                    // Zero points keep the section's layout whole.
                    std::fill(m_scratch.begin(), m_scratch.end(), KvGraphicPoint());
                    ok = false;
                }
                const QByteArray bytes = pointsToFile(m_scratch.data(), BlockPoints);
                s.writeRawData(bytes.constData(), bytes.size());
            }
        }
        const QByteArray tail = pointsToFile(m_buffer.get(), int(m_buffered));
        s.writeRawData(tail.constData(), tail.size());
        return ok && !s.hasError();
    }

    if (!readRaw(s, record, RecordBytes)) {
        s.setError(QStringLiteral("chart series record cut short"));
        return false;
    }
    const int nameLength = int(std::find(record, record + NameBytes - 1, '\0') - record);   // at most 63
    m_name = QString::fromLatin1(record, nameLength);
    const qint64 count = qFromLittleEndian<qint64>(record + NameBytes);
    if (count < 0 || !s.checkCount(quint64(count), sizeof(KvGraphicPoint)))
        return false;
    resetLocked();
    std::vector<KvGraphicPoint> chunk(size_t(std::min<qint64>(count, BlockPoints)));
    for (qint64 left = count; left > 0;) {
        const int n = int(std::min<qint64>(left, BlockPoints));
        if (!readRaw(s, reinterpret_cast<char *>(chunk.data()), qint64(n) * qint64(sizeof(KvGraphicPoint)))) {
            s.setError(QStringLiteral("chart points cut short"));
            return false;
        }
        pointsFromFile(chunk.data(), n);
        for (int i = 0; i < n; ++i)
            addPointLocked(chunk[size_t(i)]);
        left -= n;
    }
    return true;
}
