#include "la/report/LaTransitionReport.h"

#include "core/base/Helpers.h"
#include "core/settings/EnvSetting.h"
#include "la/decode/LaBusValue.h"
#include "la/decode/LaDecodeReport.h"
#include "la/store/WfmList.h"
#include "la/waveform/LaWaveformRecords.h"

#include <QColor>
#include <QFile>

#include <cstring>

LaTransitionReport::LaTransitionReport(QObject *parent)
    : QAbstractTableModel(parent), m_rows(std::make_unique<kVListRAM<int>>())
{
}

LaTransitionReport::~LaTransitionReport() = default;

void LaTransitionReport::clear()
{
    emit layoutAboutToBeChanged();
    m_labelIndex.clear();
    m_columnCount = m_rowCount = 0;
    m_store = nullptr;
    m_labels = nullptr;
    m_rows->Clear();
    m_headers.clear();
    emit layoutChanged();
}

bool LaTransitionReport::maskedDiffers(const quint8 *a, const quint8 *b) const
{
    const quint8 *m = reinterpret_cast<const quint8 *>(m_channelMask.constData());
    for (int i = 0; i < m_channelMask.size(); ++i)
        if ((a[i] & m[i]) != (b[i] & m[i]))
            return true;
    return false;
}

void LaTransitionReport::setSource(const WFM_LIST *store, const CHINFO *labels, const int *labelIndexes,
                                   qint64 timeOrigin, bool everySample)
{
    m_building = true;
    beginResetModel();
    m_labelIndex.clear();
    m_columnCount = m_rowCount = 0;
    m_store = store;
    m_labels = labels;
    m_rows->Clear();
    m_headers.clear();
    m_timeOrigin = timeOrigin;
    m_everySample = everySample;
    const int w = store ? store->u16SampleBytes : 0;
    m_channelMask = QByteArray(w, 0);

    m_headers << tr("Timestamp");
    for (int k = 0; labels && labelIndexes && labelIndexes[k] >= 0; ++k) {
        const CHINFO &l = labels[labelIndexes[k]];
        if ((l.iLabelType == kLaRowChannel || l.iLabelType == kLaRowBus) && l.piChList) {
            for (int i = 0; i < l.iChCount; ++i) {
                const int c = l.piChList[i];
                if (c >= 0 && c < 8 * w)
                    m_channelMask[c / 8] = char(quint8(m_channelMask[c / 8]) | quint8(1u << (c % 8)));
            }
        }
        m_headers << l.name();
        m_labelIndex << labelIndexes[k];
    }
    m_columnCount = m_headers.size();

    const qint64 n = store ? store->count() : 0;
    m_rows->Append(0);
    qint64 changes = 0;
    const bool anyMask = m_channelMask.count(char(0)) != m_channelMask.size();
    if (n > 0 && anyMask && !everySample) {
        // One pass over the state runs, comparing only the masked bytes.
        std::vector<int> bytes;
        for (int i = 0; i < w; ++i)
            if (m_channelMask[i])
                bytes.push_back(i);
        const quint8 *m = reinterpret_cast<const quint8 *>(m_channelMask.constData());
        std::vector<quint8> ref(static_cast<size_t>(w));
        store->readSample(0, ref.data());
        qint64 d = 0;
        store->forEachStateRun(0, n, [&](const quint8 *p, qint64 cnt) {
            for (qint64 k = 0; k < cnt; ++k, ++d, p += w) {
                if (d == 0)
                    continue;
                bool differ = d == n - 1;
                for (size_t b = 0; b < bytes.size() && !differ; ++b)
                    differ = (p[bytes[b]] & m[bytes[b]]) != (ref[size_t(bytes[b])] & m[bytes[b]]);
                if (differ) {
                    m_rows->Append(int(d));
                    std::memcpy(ref.data(), p, size_t(w));
                    ++changes;
                }
            }
        });
    }
    if (everySample)
        m_rowCount = int(qMin<qint64>(n, INT_MAX));
    else
        m_rowCount = n > 0 ? int(changes + 1) : 0;
    endResetModel();
    m_building = false;
}

void LaTransitionReport::setAbsoluteTime(const qint64 *startMs, qint64 sampleRate)
{
    const int v = EnvSetting::value(EnvSetting::DisplayReportTimestamp).toInt();
    const bool oldAbs = m_absoluteTime, oldCount = m_sampleCountMode;
    m_absoluteTime = v == 1 || v == 3;
    m_sampleCountMode = v == 2;
    if (startMs && *startMs)
        m_startTime = QDateTime::fromMSecsSinceEpoch(*startMs);
    if (sampleRate)
        m_sampleRate = sampleRate;
    if (!m_startTime.isValid())
        m_absoluteTime = false;
    if ((oldAbs != m_absoluteTime || oldCount != m_sampleCountMode) && m_rowCount > 0)
        emit dataChanged(index(0, 0), index(m_rowCount - 1, 0));
}

int LaTransitionReport::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : m_rowCount; }

int LaTransitionReport::columnCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : m_columnCount; }

qint64 LaTransitionReport::rowSample(int row) const
{
    if (m_everySample)
        return row;
    if (row < 0 || row >= m_rows->Count())
        return -1;
    return *m_rows->At(quint64(row));
}

QString LaTransitionReport::timeText(qint64 e) const
{
    const quint64 ts = m_store->timeAt(e);
    if (m_absoluteTime) {
        QString date, time;
        formatReportTimestamp(m_startTime, ts, e > 0 ? m_store->timeAt(e - 1) : 0, e == 0, &date, &time);
        return time + date;
    }
    if (m_sampleCountMode) {
        const double period = 1e12 / double(quint64(m_sampleRate));
        return QString::number(qint64(double(qint64(ts) - m_timeOrigin) / period));
    }
    return formatTimePs2(double(qint64(ts) - m_timeOrigin), 9, true);
}

QString LaTransitionReport::labelValue(int column, const quint8 *sample) const
{
    const CHINFO &l = m_labels[m_labelIndex[column - 1]];
    const int w = m_store->u16SampleBytes;
    LaBusValue v((l.iChCount + 7) / 8, l.iChCount);
    for (int i = 0; i < l.iChCount; ++i) {
        const int c = l.piChList[i];
        if (c >= 0 && c < 8 * w && ((sample[c / 8] >> (c % 8)) & 1))
            v.setBit(i, true);
    }
    return v.toString(l.iValueType);
}

QVariant LaTransitionReport::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || !m_labels || !m_store || m_store->count() < 1 || index.row() >= m_rowCount
        || index.column() >= m_columnCount)
        return QVariant();
    if (!m_labels[0].piChList)
        return QVariant();
    const qint64 e = rowSample(index.row());
    if (e < 0 || e >= m_store->count())
        return QVariant();
    switch (role) {
    case Qt::TextAlignmentRole:
        return int(Qt::AlignLeft | Qt::AlignVCenter);
    case Qt::BackgroundRole:
        return QColor(Qt::white);
    case Qt::UserRole + 1:
    case Qt::UserRole + 2:
        return QVariant::fromValue<quint64>(m_store->timeAt(e));
    case Qt::DisplayRole:
        break;
    default:
        return QVariant();
    }
    if (index.column() == 0)
        return timeText(e);
    const CHINFO &l = m_labels[m_labelIndex[index.column() - 1]];
    if (!l.piChList || l.iLabelType >= kLaRowProtocol)
        return QVariant();
    QByteArray s(m_store->u16SampleBytes, 0);
    m_store->readSample(e, s.data());
    return labelValue(index.column(), reinterpret_cast<const quint8 *>(s.constData()));
}

QVariant LaTransitionReport::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return QVariant();
    if (orientation == Qt::Vertical)
        return section + 1;
    if (section >= 0 && section < m_columnCount)
        return m_headers.value(section);
    return QVariant();
}

// ---- files -------------------------------------------------------------------------

bool LaTransitionReport::saveTxt(LaTransitionReport *report, const QString &path, const RptSaveSetting &options,
                                 double *progress)
{
    return report && report->saveToFile(path, options, false, progress);
}

bool LaTransitionReport::saveCsv(LaTransitionReport *report, const QString &path, const RptSaveSetting &options,
                                 double *progress)
{
    return report && report->saveToFile(path, options, true, progress);
}

bool LaTransitionReport::exportRange(const RptSaveSetting &o, qint64 *first, qint64 *last, int *c0, int *c1) const
{
    const qint64 n = m_store->count();
    *c0 = 0;
    *c1 = m_columnCount - 1;
    if (o.fSaveSplit) {
        const int lastRow = qMin(o.iRangeTo, m_rowCount - 1);
        *first = rowSample(qBound(0, o.iRangeFrom, m_rowCount - 1));
        *last = rowSample(lastRow < 0 ? m_rowCount - 1 : lastRow);
        return true;
    }
    if (!o.rowRangeOn()) {
        *first = 0;
        *last = n - 1;
        return true;
    }
    if (o.columnRangeOn()) {
        *c0 = qBound(0, qMin(o.iColumnFrom, o.iColumnTo), m_columnCount - 1);
        *c1 = qBound(0, qMax(o.iColumnFrom, o.iColumnTo), m_columnCount - 1);
    }
    const bool byLength = (o.iRangeKind & 0x10) != 0;
    qint64 start, end;
    auto cursorTime = [&](int letter, qint64 fallback) -> qint64 {
        if (letter >= 'A' && letter <= 'Z' && m_cursors)
            return qint64(m_cursors->ui64CursorPos[letter - 'A']);
        return fallback;
    };
    auto rowTime = [&](int row) -> qint64 {
        const qint64 e = rowSample(qBound(0, row, m_rowCount - 1));
        return e >= 0 ? qint64(m_store->timeAt(e)) : 0;
    };
    if ((o.iRangeKind & 0xF) == 0) {
        start = cursorTime(o.iRangeFrom, 0);
        end = byLength ? start + o.i64Duration : cursorTime(o.iRangeTo, qint64(m_store->timeAt(n - 1)));
    } else {
        start = rowTime(o.iRangeFrom);
        end = byLength ? start + o.i64Duration : rowTime(o.iRangeTo);
    }
    if (start > end)
        std::swap(start, end);
    // The first sample at or after a time (n when none).
    auto atOrAfter = [&](qint64 t, qint64 from) {
        qint64 lo = from, hi = n;
        while (lo < hi) {
            const qint64 mid = lo + (hi - lo) / 2;
            if (qint64(m_store->timeAt(mid)) < t)
                lo = mid + 1;
            else
                hi = mid;
        }
        return lo;
    };
    const qint64 s = atOrAfter(start, 0);
    if (s >= n)
        return false;
    *first = s > 0 ? s - 1 : 0;
    const qint64 e = atOrAfter(end, *first);
    *last = e < n ? e : n - 1;
    return true;
}

bool LaTransitionReport::saveToFile(const QString &path, const RptSaveSetting &o, bool csv, double *progress)
{
    m_saveStatus = SaveOk;
    if (m_rowCount < 1 || m_columnCount < 1 || !m_store) {
        m_saveStatus = SaveNothing;
        return false;
    }
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        m_saveStatus = SaveOpenFailed;
        return false;
    }
    const bool rowNumbers = o.u64Options & RptSaveSetting::OptRowNumbers;
    const bool timeColumn = o.u64Options & RptSaveSetting::OptTimeColumn;
    qint64 first = 0, last = -1;
    int c0 = 0, c1 = m_columnCount - 1;
    const bool any = exportRange(o, &first, &last, &c0, &c1);
    if (c0 == 0 && !timeColumn)
        c0 = 1;

    QByteArray buf;
    if (rowNumbers)
        buf += "Row No.,";
    QStringList titles;
    for (int c = c0; c <= c1; ++c)
        titles << m_headers.value(c);
    buf += titles.join(QLatin1Char(',')).toLocal8Bit();

    const qint64 n = m_store->count();
    const int w = m_store->u16SampleBytes;
    auto wrap = [csv](const QString &t) { return csv ? QStringLiteral("=\"") + t + QStringLiteral("\"") : t; };
    if (any) {
        std::vector<quint8> refBuf(static_cast<size_t>(w)), candBuf(static_cast<size_t>(w));
        quint8 *pr = refBuf.data();
        quint8 *pc = candBuf.data();
        // The row number of the first written line.
        qint64 counter;
        if (m_everySample) {
            counter = first + 1;
        } else {
            counter = 1;
            m_store->readSample(0, pr);
            for (qint64 j = 1; j <= first && j < n; ++j) {
                m_store->readSample(j, pc);
                if (maskedDiffers(pc, pr)) {
                    ++counter;
                    std::memcpy(pr, pc, size_t(w));
                }
            }
        }
        m_store->readSample(0, pr);
        bool firstLine = true;
        for (qint64 j = first; j <= last && counter <= m_rowCount && j < n; ++j) {
            if (progress)
                *progress += 1.0 / double(n);
            m_store->readSample(j, pc);
            if (!(maskedDiffers(pc, pr) || firstLine || m_everySample || j == last))
                continue;
            buf += "\r\n";
            if (rowNumbers)
                buf += QByteArray::number(counter) + ',';
            bool firstCell = true;
            for (int c = c0; c <= c1; ++c) {
                if (c == 0) {
                    QString t;
                    if (m_absoluteTime)
                        t = wrap(data(index(int(counter - 1), 0)).toString());
                    else if (m_sampleCountMode)
                        t = wrap(QString::number(
                            qint64(double(qint64(m_store->timeAt(j)) - m_timeOrigin) / (1e12 / double(quint64(m_sampleRate))))));
                    else
                        t = QString::number((qint64(m_store->timeAt(j)) - m_timeOrigin) / 1000) + QStringLiteral("ns");
                    buf += t.toLocal8Bit();
                    firstCell = false;
                    continue;
                }
                if (!firstCell)
                    buf += ',';
                firstCell = false;
                const CHINFO &l = m_labels[m_labelIndex[c - 1]];
                if ((l.iLabelType == kLaRowChannel || l.iLabelType == kLaRowBus) && l.piChList)
                    buf += wrap(labelValue(c, pc)).toLocal8Bit();
            }
            std::memcpy(pr, pc, size_t(w));
            firstLine = false;
            ++counter;
            if (buf.size() > 4096) {
                f.write(buf);
                buf.clear();
            }
        }
    }
    f.write(buf);
    f.close();
    if (f.error() != QFile::NoError) {
        m_saveStatus = SaveOpenFailed;
        return false;
    }
    return true;
}

qint64 reportRowAtCursor(QAbstractItemModel *report, const CURSOR_INFO *cursors, char letter)
{
    if (letter < 'A' || letter > 'Z' || !report || !cursors)
        return 0;
    const qint64 target = qint64(cursors->ui64CursorPos[letter - 'A']);
    const qint64 a = report->rowCount();
    if (a <= 0)
        return 0;
    auto ts = [&](qint64 row) { return qint64(report->index(int(row), 0).data(Qt::UserRole + 2).toULongLong()); };
    qint64 b = a / 2, c = b, d = ts(b);
    while (true) {
        d = ts(b);
        if (d > target)
            b -= c;
        else if (d < target)
            b += c;
        else
            break;
        b = qBound<qint64>(0, b, a - 1);
        c /= 2;
        if (c == 0)
            break;
    }
    b = qBound<qint64>(0, b, a - 1);
    qint64 best = b, bestDist = qAbs(ts(b) - target);
    for (qint64 r = qMax<qint64>(b - 8, 0); r <= qMin(b + 8, a - 1); ++r) {
        const qint64 dist = qAbs(ts(r) - target);
        if (dist < bestDist) {
            best = r;
            bestDist = dist;
        }
    }
    return best;
}
