/*
 * Presents the samples of a logic-analyzer store as a table with one time column and one column
 * per label. setSource() decides which samples become rows: each one, or just those where a shown
 * channel changed, plus the first and the last. After that, data(), the search reader and the file
 * writer all work from the same store, channel mask, row list and time mode. The search reader
 * judges cells by label value and raw time where it can, yet has to reach the verdict that the
 * text from data() would give. The store and label pointers are borrowed, so they must stay valid
 * until clear() or the next setSource().
 */
#include "la/report/LaTransitionReport.h"

#include "core/base/Helpers.h"
#include "la/report/AdvSearchCells.h"
#include "core/settings/EnvSetting.h"
#include "la/decode/LaBusValue.h"
#include "la/decode/LaDecodeReport.h"
#include "la/store/WfmList.h"
#include "la/waveform/LaWaveformRecords.h"

#include <QColor>
#include <QFile>

#include <cstring>
#include <vector>

LaTransitionReport::LaTransitionReport(QObject *parent)
    : QAbstractTableModel(parent), m_rows(std::make_unique<kVListRAM<int>>())
{
}

LaTransitionReport::~LaTransitionReport() = default;

// Besides the counts, the store and label pointers are dropped, so data() returns empty values
// until setSource() is called again.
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

// Compares the shown channels only. With a mask byte of 0x05, the bytes 0x07 and 0x05 count as
// equal because they differ in bit 1 alone. Both buffers must hold as many bytes as the mask, and
// a mask of zeros finds no difference.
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
    // The index list ends at its first negative entry. Labels that are neither channel nor bus
    // still get a column, but add nothing to the mask and so cause no rows.
    for (int k = 0; labels && labelIndexes && labelIndexes[k] >= 0; ++k) {
        const CHINFO &l = labels[labelIndexes[k]];
        if ((l.iLabelType == kLaRowChannel || l.iLabelType == kLaRowBus) && l.piChList) {
            for (int i = 0; i < l.iChCount; ++i) {
                const int c = l.piChList[i];
                // Channel c sits in byte c / 8 at bit c % 8: channel 11 sets 0x08 in mask byte 1.
                // Channels outside the sample width are skipped, as they would write past the
                // mask.
                if (c >= 0 && c < 8 * w)
                    m_channelMask[c / 8] = char(quint8(m_channelMask[c / 8]) | quint8(1u << (c % 8)));
            }
        }
        m_headers << l.name();
        m_labelIndex << labelIndexes[k];
    }
    m_columnCount = m_headers.size();

    const qint64 n = store ? store->count() : 0;
    // Sample 0 is listed in every case; m_rowCount decides below whether it is shown, so an empty
    // store still has zero rows.
    m_rows->Append(0);
    qint64 changes = 0;
    // True when at least one mask byte is not zero. Without a masked channel no change can be
    // found, and a store with samples gets a single row.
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
        // The samples arrive in contiguous stretches, so p advances by one sample width while d
        // keeps counting across the stretches.
        store->forEachStateRun(0, n, [&](const quint8 *p, qint64 cnt) {
            for (qint64 k = 0; k < cnt; ++k, ++d, p += w) {
                if (d == 0)
                    continue;
                // The last sample gets a row even if nothing changed, so that the table reaches
                // the end of the recording. Masked values 0,0,1,1,1 give rows for samples 0, 2 and
                // 4: two appended entries and a row count of 3.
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
    // Here row and sample index are the same number and the row list is not consulted; the count
    // is capped because the model counts its rows in int.
    if (everySample)
        m_rowCount = int(qMin<qint64>(n, INT_MAX));
    else
        m_rowCount = n > 0 ? int(changes + 1) : 0;
    endResetModel();
    m_building = false;
}

// Setting values 1 and 3 select absolute time, 2 selects sample counts and any other value
// relative time. A null or zero start time, or a zero sample rate, keeps the one set earlier.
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
    // Absolute time needs a start date to count from; without a valid one the column falls back to
    // relative time.
    if (!m_startTime.isValid())
        m_absoluteTime = false;
    // The time mode affects column 0 alone, so the label columns are not announced as changed.
    if ((oldAbs != m_absoluteTime || oldCount != m_sampleCountMode) && m_rowCount > 0)
        emit dataChanged(index(0, 0), index(m_rowCount - 1, 0));
}

int LaTransitionReport::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : m_rowCount; }

int LaTransitionReport::columnCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : m_columnCount; }

// Maps a table row to its sample index. In every-sample mode the row is returned unchecked, so
// callers test the result against the store's count; otherwise a row outside the list gives -1.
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
    // Absolute text also takes the previous sample's time and a flag for sample 0; the time origin
    // plays no part in it.
    if (m_absoluteTime) {
        QString date, time;
        formatReportTimestamp(m_startTime, ts, e > 0 ? m_store->timeAt(e - 1) : 0, e == 0, &date, &time);
        return time + date;
    }
    if (m_sampleCountMode) {
        // Times are in picoseconds, hence 1e12 divided by the rate. At 100 MHz the period is
        // 10000, so a sample 250000 after the origin shows 25. The cast drops any fraction, and
        // samples before the origin come out negative.
        const double period = 1e12 / double(quint64(m_sampleRate));
        return QString::number(qint64(double(qint64(ts) - m_timeOrigin) / period));
    }
    return formatTimePs2(double(qint64(ts) - m_timeOrigin), 9, true);
}

// The i-th channel of the label becomes bit i of the value. For the channel list {9, 8} and a
// second sample byte of 0x01, channel 8 is set and gives bit 1, the value 2. Channels outside the
// sample read as 0. Column 0 is the time, hence the column - 1, and callers must have checked
// piChList.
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
    // The first label stands for the whole table here: without its channel list all cells are
    // empty, the time column included. The search reader tests the same condition.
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
        // The raw timestamp, the same for each column of a row and independent of the time mode;
        // reportRowAtCursor() searches by it.
        return QVariant::fromValue<quint64>(m_store->timeAt(e));
    case Qt::DisplayRole:
        break;
    default:
        return QVariant();
    }
    if (index.column() == 0)
        return timeText(e);
    const CHINFO &l = m_labels[m_labelIndex[index.column() - 1]];
    // Rows of kLaRowProtocol and above have no value that could be read from channel bits, so
    // their cells stay empty.
    if (!l.piChList || l.iLabelType >= kLaRowProtocol)
        return QVariant();
    QByteArray s(m_store->u16SampleBytes, 0);
    m_store->readSample(e, s.data());
    return labelValue(index.column(), reinterpret_cast<const quint8 *>(s.constData()));
}

// ---- the search's reader ------------------------------------------------------------

// A label cell's text is a function of the label's value, so each node's
// verdict is made once per value (from the very text data() shows) and
// remembered; a time cell's text is written into bytes as data() writes it.
class TransitionSearchCells final : public AdvSearchCellsOf<TransitionSearchCells>
{
public:
    // The sample width, count and column layouts are taken once, here. A reader therefore fits the
    // report only as it stands now and must not be used after the report gets another source.
    explicit TransitionSearchCells(const LaTransitionReport &r) : m_r(r)
    {
        const WFM_LIST *st = r.m_store;
        m_sampleBytes = st ? st->u16SampleBytes : 0;
        m_count = st ? st->count() : 0;
        m_cellsExist = r.m_labels && st && m_count >= 1 && r.m_labels[0].piChList;
        m_columns.resize(size_t(qMax(r.m_columnCount, 0)));
        for (int k = 1; m_cellsExist && k < r.m_columnCount && k - 1 < r.m_labelIndex.size(); ++k)
            describe(r.m_labels[r.m_labelIndex[k - 1]], m_columns[size_t(k)]);
    }

    qint64 rowCount() override { return m_r.m_rowCount; }
    int columnCount() override { return m_r.m_columnCount; }

    // The common case inline (in every scan's call): a label value whose
    // verdict is remembered.
    Q_ALWAYS_INLINE SearchVerdict verdict(const SEARCH_COND_NODE &node, qint64 row, int column, bool rowScan) override
    {
        if (row != m_row)
            loadRow(row);
        if (m_sample && column > 0) {
            Column &c = m_columns[size_t(column)];
            // The shortcut holds for the node and scan kind last judged in this column. Anything
            // else goes to slowVerdict(), which points the column at the right memory.
            if (c.kind == Column::Value && c.memoNode == &node && c.memoRowScan == rowScan) {
                const int known = c.memo->find(value(c));
                if (known >= 0)
                    return SearchVerdict(known);
            }
        }
        return slowVerdict(node, row, column, rowScan);
    }

    // A lone node (no column chain) judges each cell alone: a block's rows
    // column by column, each column's reading and memory looked up once.
    bool matchRows(const SEARCH_COND_NODE &tree, qint64 row, int rows, int cols, char *flags) override
    {
        // Returning false here leaves flags unwritten. Chained nodes are refused because their
        // result depends on several conditions, not on one cell alone.
        if (tree.nextOr || tree.nextAnd || cols != m_r.m_columnCount || row < 0 || rows < 0
            || row + rows > m_r.m_rowCount)
            return false;
        quint8 v[kBlock];
        for (int done = 0; done < rows;) {
            const qint64 first = row + done;
            loadRow(first);
            const int n = m_cellsExist ? int(qMin<qint64>(rows - done, m_block + kBlock - first)) : rows - done;
            for (int c = 0; c < cols; ++c) {
                char *f = flags + size_t(done) * size_t(cols) + size_t(c);
                // flags is laid out row by row, so one column's entries lie cols apart. Columns
                // outside the node's mask are written as 0, which means the caller need not clear
                // the buffer first.
                if (!((tree.columnMask >> (unsigned(c) % 64)) & 1)) {
                    for (int r = 0; r < n; ++r)
                        f[size_t(r) * size_t(cols)] = 0;
                    continue;
                }
                columnVerdicts(tree, first, n, c, v);
                for (int r = 0; r < n; ++r)
                    f[size_t(r) * size_t(cols)] = char(v[r] == VerdictYes);
            }
            done += n;
        }
        return true;
    }

private:
    // How one column is judged: Empty cells have no content, Value columns are judged by the
    // number their channels form, and Formatted ones go through the text of data(). The time
    // column keeps the default kind, but is handled before the kind is looked at.
    struct Column {
        enum Kind { Empty, Formatted, Value } kind = Formatted;
        int width = 0;
        // The label's bits in channel order, or (contiguous) as one field:
        // `fieldBytes` bytes from `fieldByte`, shifted by `fieldShift`.
        struct Bit {
            int bit;
            int channel;
        };
        std::vector<Bit> bits;
        bool field = false;
        int fieldByte = 0, fieldBytes = 0, fieldShift = 0;
        quint64 fieldMask = 0;
        // The memory of the node last judged here.
        const SEARCH_COND_NODE *memoNode = nullptr;
        bool memoRowScan = false;
        // Borrowed from m_memos and meaningful only while memoNode is set; memoFor() clears
        // memoNode whenever it discards the memories.
        SearchVerdictMemo *memo = nullptr;
    };

    void describe(const CHINFO &l, Column &c) const
    {
        if (!l.piChList || l.iLabelType >= kLaRowProtocol) {
            c.kind = Column::Empty;
            return;
        }
        // More than 64 channels do not fit the quint64 used as the key, so such a label is judged
        // by its text.
        if (l.iChCount < 0 || l.iChCount > 64)
            return;   // Formatted
        c.kind = Column::Value;
        c.width = l.iChCount;
        bool contiguous = l.iChCount > 0;
        for (int i = 0; i < l.iChCount; ++i) {
            const int ch = l.piChList[i];
            // A channel outside the sample is left out and reads as 0, as in labelValue(). It also
            // rules out the field form, which would read bytes past the sample.
            if (ch >= 0 && ch < 8 * m_sampleBytes)
                c.bits.push_back({i, ch});
            else
                contiguous = false;
            contiguous = contiguous && ch == l.piChList[0] + i;
        }
        if (contiguous) {
            const int first = l.piChList[0];
            c.fieldByte = first / 8;
            c.fieldShift = first % 8;
            // A label on channels 5 to 10 has shift 5 and width 6, so its field spans (5 + 6 + 7)
            // / 8 = 2 bytes.
            c.fieldBytes = (c.fieldShift + c.width + 7) / 8;
            // A field must fit into the 64-bit value it is gathered in. 64 channels starting at
            // shift 3 touch 9 bytes and use the bit list instead.
            c.field = c.fieldBytes <= 8;
            // Shifting a 64-bit value by 64 is undefined, so the full width gets its mask
            // separately.
            c.fieldMask = c.width >= 64 ? ~quint64(0) : (quint64(1) << c.width) - 1;
        }
    }

    quint64 value(const Column &c) const { return value(c, m_sample); }
    static quint64 value(const Column &c, const quint8 *sample)
    {
        quint64 v = 0;
        // The bytes are gathered from the highest down. For the label on channels 5 to 10, the
        // bytes 0xA0 and 0x03 become 0x03A0; shifted right by 5 and masked with 0x3F that is 0x1D.
        if (c.field) {
            for (int i = c.fieldBytes - 1; i >= 0; --i)
                v = (v << 8) | sample[c.fieldByte + i];
            return (v >> c.fieldShift) & c.fieldMask;
        }
        for (const auto &b : c.bits)
            v |= quint64((sample[b.channel / 8] >> (b.channel % 8)) & 1) << b.bit;
        return v;
    }

    // The node's verdicts on column c of the n rows from `first` (within the
    // block loaded) into v, as verdict() makes them one by one.
    void columnVerdicts(const SEARCH_COND_NODE &node, qint64 first, int n, int c, quint8 *v)
    {
        if (!m_cellsExist) {
            const SearchVerdict none = SEARCH_COND_CREATE_HELPER::cellVerdict(node, QVariant(), true);
            std::memset(v, none, size_t(n));
            return;
        }
        const size_t at = size_t(first - m_block);
        const quint8 *const *samples = m_blockSample + at;
        Column &col = m_columns[size_t(c)];
        // Setting the column's shortcut here also lets later verdict() calls for this node find
        // the memory directly.
        if (c > 0 && col.kind == Column::Value) {
            SearchVerdictMemo &memo = memoFor(node, c, col.width, true);
            col.memoNode = &node;
            col.memoRowScan = true;
            col.memo = &memo;
            for (int r = 0; r < n; ++r) {
                const quint8 *p = samples[r];
                if (!p) {
                    v[r] = SEARCH_COND_CREATE_HELPER::cellVerdict(node, QVariant(), true);
                    continue;
                }
                // The text is built only for a value not met before; rows that repeat a value cost
                // one lookup.
                const quint64 key = value(col, p);
                const int known = memo.find(key);
                if (known >= 0) {
                    v[r] = quint8(known);
                    continue;
                }
                const SearchVerdict made =
                    SEARCH_COND_CREATE_HELPER::cellVerdict(node, QVariant(m_r.labelValue(c, p)), true);
                memo.keep(key, made);
                v[r] = made;
            }
            return;
        }
        // Just the relative time text can be judged in bulk. Absolute times, sample counts and
        // Value nodes take the row-by-row loop at the end.
        if (c == 0 && !m_r.m_absoluteTime && !m_r.m_sampleCountMode && node.kind != SEARCH_COND::Value) {
            const SearchVerdict *constant = m_timeConstants.find(node, 0, "0123456789.- pnums");
            // A row without a sample has an empty cell instead of a time text, so neither a shared
            // verdict nor the block's times may be applied to it.
            bool gaps = false;
            for (int r = 0; r < n; ++r)
                gaps = gaps || !samples[r];
            if (!gaps) {
                if (constant) {
                    std::memset(v, *constant, size_t(n));
                    return;
                }
                // Every row's time: the block's times, the needle on each.
                rowTime(first, m_blockE[at]);
                // The rowTime() call before this is made for its side effect: it fills
                // m_blockTime, which is read here directly.
                if (m_timeNeedle.verdicts(node, m_blockTime + at, m_r.m_timeOrigin, n, true, v))
                    return;
                // Rows marked kFormat could not be decided from the number; they are judged by the
                // text that data() builds.
                for (int r = 0; r < n; ++r)
                    if (v[r] == SearchTimeNeedle::kFormat)
                        v[r] = formatted(node, int(first + r), 0, true);
                return;
            }
        }
        for (int r = 0; r < n; ++r)
            v[r] = verdict(node, first + r, c, true);
    }

    void loadRow(qint64 row)
    {
        m_row = row;
        if (!m_cellsExist) {
            m_e = -1;
            m_sample = nullptr;
            return;
        }
        // The rows of an aligned block at once, their samples fetched ahead:
        // the scan then waits for memory once per block, not once per row.
        const qint64 block = row & ~qint64(kBlock - 1);
        // Clearing the low bits gives the block's first row, so row 300 belongs to the block at
        // 256. This needs kBlock to be a power of two. Rows within the same block reuse what was
        // read before.
        if (block != m_block) {
            m_block = block;
            // The times belong to the previous block; without this reset rowTime() would return
            // them for the new rows.
            m_blockTimes = false;
            const qint64 n = qMin<qint64>(kBlock, m_r.m_rowCount - block);
            // The rows' sample indexes as runs of the row list (a row beyond it: -1).
            const qint64 listed = m_r.m_everySample ? 0 : qBound<qint64>(0, m_r.m_rows->Count() - block, n);
            if (m_r.m_everySample) {
                for (qint64 i = 0; i < n; ++i)
                    m_blockE[size_t(i)] = block + i;
            } else {
                qint64 k = 0;
                if (listed > 0)
                    forEachListRun<int>(m_r.m_rows.get(), block, listed, [&](const int *p, qint64 len) {
                        for (qint64 j = 0; j < len; ++j)
                            m_blockE[size_t(k++)] = p[j];
                    });
                for (qint64 i = listed; i < n; ++i)
                    m_blockE[size_t(i)] = -1;
            }
            for (qint64 i = 0; i < n; ++i) {
                const qint64 e = m_blockE[size_t(i)];
                // A sample never straddles a chunk of the list: its bytes are read in place.
                const quint8 *p = (e >= 0 && e < m_count)
                    ? m_r.m_store->pDataList->DataAt(quint64(e) * quint64(m_sampleBytes))
                    : nullptr;
                m_blockSample[size_t(i)] = p;
                // A hint to the processor only: the bytes are read later, by value().
                if (p)
                    __builtin_prefetch(p);
            }
        }
        const size_t i = size_t(row - block);
        m_e = m_blockE[i];
        m_sample = m_blockSample[i];
    }

    SearchVerdict slowVerdict(const SEARCH_COND_NODE &node, qint64 row, int column, bool rowScan)
    {
        if (!m_sample)
            return SEARCH_COND_CREATE_HELPER::cellVerdict(node, QVariant(), rowScan);
        // Must come before the switch, since the time column carries the kind Formatted and would
        // otherwise always be judged by its full text.
        if (column == 0)
            return timeVerdict(node, int(row), m_e, rowScan);
        Column &c = m_columns[size_t(column)];
        switch (c.kind) {
        case Column::Empty:
            return SEARCH_COND_CREATE_HELPER::cellVerdict(node, QVariant(), rowScan);
        case Column::Formatted:
            return formatted(node, int(row), column, rowScan);
        case Column::Value:
            break;
        }
        // memoFor() may reset the memoNode of all columns when the scan kind changes, so the
        // shortcut is set after the call; set before it, memoNode could be null again.
        SearchVerdictMemo &memo = memoFor(node, column, c.width, rowScan);
        c.memoNode = &node;
        c.memoRowScan = rowScan;
        c.memo = &memo;
        const quint64 v = value(c);
        // The memory can already know the value even though the shortcut missed, for instance when
        // another node was judged in this column in between.
        const int known = memo.find(v);
        if (known >= 0)
            return SearchVerdict(known);
        const SearchVerdict made =
            SEARCH_COND_CREATE_HELPER::cellVerdict(node, QVariant(m_r.labelValue(column, m_sample)), rowScan);
        memo.keep(v, made);
        return made;
    }

    // The timestamp of the row's sample e: the block's times read at once,
    // on the first ask (a search may leave the time column alone).
    quint64 rowTime(qint64 row, qint64 e)
    {
        const size_t i = size_t(row - m_block);
        // A row before the block turns into a huge unsigned index, so one comparison rejects both
        // sides. A row outside the block, or one with another sample index, is read straight from
        // the store.
        if (m_block < 0 || i >= size_t(kBlock) || m_blockE[i] != e)
            return m_r.m_store->timeAt(e);
        if (!m_blockTimes) {
            const qint64 n = qMin<qint64>(kBlock, m_r.m_rowCount - m_block);
            kVListBase<quint64> *times = m_r.m_store->pTimeList;
            // Consecutive samples (one row each) as runs of the list, else one by one.
            const qint64 first = m_blockE[0];
            // Holds for a full block in every-sample mode, where rows 256 to 511 are samples 256
            // to 511. Rows made from changes usually skip samples and are looked up singly.
            bool consecutive = first >= 0 && first + n <= m_count;
            for (qint64 k = 1; k < n && consecutive; ++k)
                consecutive = m_blockE[size_t(k)] == first + k;
            if (consecutive) {
                qint64 k = 0;
                forEachListRun<quint64>(times, first, n, [&](const quint64 *p, qint64 len) {
                    for (qint64 j = 0; j < len; ++j)
                        m_blockTime[size_t(k++)] = p[j];
                });
            } else {
                for (qint64 k = 0; k < n; ++k) {
                    const qint64 ek = m_blockE[size_t(k)];
                    // The 0 is a placeholder for rows without a sample; the callers deal with
                    // those rows before they use a time.
                    m_blockTime[size_t(k)] = ek >= 0 && ek < m_count ? *times->At(quint64(ek)) : 0;
                }
            }
            m_blockTimes = true;
        }
        return m_blockTime[i];
    }

    // Judges the very text the table shows. It is the slowest way, and the one the shortcuts have
    // to agree with.
    SearchVerdict formatted(const SEARCH_COND_NODE &node, int row, int column, bool rowScan) const
    {
        return SEARCH_COND_CREATE_HELPER::cellVerdict(node, m_r.data(m_r.index(row, column), Qt::DisplayRole),
                                                      rowScan);
    }

    SearchVerdict timeVerdict(const SEARCH_COND_NODE &node, int row, qint64 e, bool rowScan)
    {
        if (m_r.m_absoluteTime)
            return formatted(node, row, 0, rowScan);
        // Relative times are digits, '.', '-', a blank and a unit ending in
        // 's' (never a hexadecimal number); sample counts digits and '-'.
        const bool counts = m_r.m_sampleCountMode;
        // Sample counts are plain numbers and can match a Value node, so this exit is for relative
        // times only.
        if (!counts && node.kind == SEARCH_COND::Value)
            return VerdictNever;
        // The two time modes use different characters, so their answers are kept under separate
        // keys, 0 and 1.
        if (const SearchVerdict *v = m_timeConstants.find(node, counts ? 1 : 0,
                                                          counts ? "0123456789-" : "0123456789.- pnums"))
            return *v;
        const qint64 rel = qint64(rowTime(row, e)) - m_r.m_timeOrigin;
        if (!counts) {
            SearchVerdict v;
            return m_timeNeedle.verdict(node, rel, rowScan, &v) ? v : formatted(node, row, 0, rowScan);
        }
        char buf[64];
        // The arithmetic has to stay the same as in timeText(), or the search would disagree with
        // the table. A 64-bit number takes at most 20 characters, well within the buffer.
        const int n = formatDecimalLatin1(buf, qint64(double(rel) / (1e12 / double(quint64(m_r.m_sampleRate)))));
        return SEARCH_COND_CREATE_HELPER::textVerdict(node, buf, n, rowScan, true);
    }

    // Returns the memory for one node and column, creating it on first use. The reference outlives
    // later growth of m_memos, because the vector holds pointers and not the memories themselves.
    SearchVerdictMemo &memoFor(const SEARCH_COND_NODE &node, int column, int width, bool rowScan)
    {
        // The empty test differs between the scans: one scan's memory only.
        if (rowScan != m_memoRowScan) {
            m_memos.clear();
            for (Column &c : m_columns)
                c.memoNode = nullptr;
            m_memoRowScan = rowScan;
        }
        const size_t columns = m_columns.size();
        // One slot per node and column: with 5 columns, node 2 and column 3 give slot 13. The slot
        // depends on the id alone, so nodes judged by one reader need distinct ids to keep their
        // verdicts apart.
        const size_t slot = size_t(qMax(node.id, 0)) * columns + size_t(column);
        if (slot >= m_memos.size())
            m_memos.resize(slot + 1);
        if (!m_memos[slot])
            m_memos[slot] = std::make_unique<SearchVerdictMemo>(width);
        return *m_memos[slot];
    }

    const LaTransitionReport &m_r;
    int m_sampleBytes = 0;
    qint64 m_count = 0;
    bool m_cellsExist = false;
    std::vector<Column> m_columns;
    static constexpr int kBlock = 256;
    qint64 m_block = -1;                // the first row of the block read
    qint64 m_blockE[kBlock];
    const quint8 *m_blockSample[kBlock];
    quint64 m_blockTime[kBlock];        // of the block's rows, when m_blockTimes
    bool m_blockTimes = false;
    qint64 m_row = -1;                  // the row of m_e and m_sample
    qint64 m_e = -1;                    // its sample index
    const quint8 *m_sample = nullptr;   // its sample's bytes in the store; null: no cell has content
    bool m_memoRowScan = false;
    std::vector<std::unique_ptr<SearchVerdictMemo>> m_memos;   // per (node, column)
    SearchTimeConstants m_timeConstants;
    // The time texts as timeText() writes them (formatTimePs2, nine decimals).
    SearchTimeNeedle m_timeNeedle{true, true, 9};
};

std::unique_ptr<AdvSearchCells> LaTransitionReport::searchCells() const
{
    // The caller owns the reader, which refers back to this report and must be gone before the
    // report is.
    return std::make_unique<TransitionSearchCells>(*this);
}

QVariant LaTransitionReport::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return QVariant();
    // Rows are numbered from 1, like the row numbers in the saved files.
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

// Turns the settings into an inclusive range of samples and of columns. False means that the range
// starts after the last sample, in which case the file gets no data lines. The report must have at
// least one row and a store.
bool LaTransitionReport::exportRange(const RptSaveSetting &o, qint64 *first, qint64 *last, int *c0, int *c1) const
{
    const qint64 n = m_store->count();
    *c0 = 0;
    *c1 = m_columnCount - 1;
    // In a split save the range holds table rows, which are mapped to samples: if rows 0 to 3 are
    // samples 0, 40, 90 and 120, then rows 1 to 2 give samples 40 to 90.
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
    // With bit 0x10 set, the end is the start plus i64Duration, and iRangeTo is ignored.
    const bool byLength = (o.iRangeKind & 0x10) != 0;
    qint64 start, end;
    // Letters A to Z pick a cursor position. Any other value, or a report without cursors, yields
    // the fallback: time 0 for the start and the last sample's time for the end.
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
    // The ends may come in either order, for instance when cursor A lies to the right of cursor B.
    if (start > end)
        std::swap(start, end);
    // The first sample at or after a time (n when none).
    auto atOrAfter = [&](qint64 t, qint64 from) {
        // Binary search, which relies on timestamps that never decrease. For the times 0, 10, 20,
        // 30 and t = 15 it tries index 2, then 1, and returns 2.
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
    // The range is widened to take in the state already in force at its start. With the times 0,
    // 10, 20, 30 and a range of 15 to 25, first becomes sample 1 and last sample 3. An end past
    // the recording stops at the last sample.
    const qint64 e = atOrAfter(end, *first);
    *last = e < n ? e : n - 1;
    return true;
}

// Walks the samples again rather than the row list, since a time range may begin or end between
// two rows. Lines are separated by CR LF, with none after the last.
bool LaTransitionReport::saveToFile(const QString &path, const RptSaveSetting &o, bool csv, double *progress)
{
    m_saveStatus = SaveOk;
    // Tested before the file is opened, because opening truncates it: an empty report leaves an
    // existing file as it is.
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
    // Column 0 is the time, so leaving it out means starting at the first label.
    if (c0 == 0 && !timeColumn)
        c0 = 1;

    QByteArray buf;
    // Without the header line ("-NOHEADER") the file starts with the first row.
    bool lineWritten = !o.fNoHeader;
    if (!o.fNoHeader) {
        if (rowNumbers)
            buf += "Row No.,";
        QStringList titles;
        for (int c = c0; c <= c1; ++c)
            titles << m_headers.value(c);
        buf += titles.join(QLatin1Char(',')).toLocal8Bit();
    }

    const qint64 n = m_store->count();
    const int w = m_store->u16SampleBytes;
    // A spreadsheet takes ="0012" as text and keeps its leading zeros, which a bare 0012 would
    // lose.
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
            // The first line must carry its table row number, so the changes up to and including
            // the first sample are counted. For masked values 0,0,1,1,2 and first = 3, one change
            // is found and the numbering starts at 2.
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
            // Progress is measured against the whole store: a file that visits 250 of 1000 samples
            // adds 0.25 to the caller's value.
            if (progress)
                *progress += 1.0 / double(n);
            m_store->readSample(j, pc);
            // A line is written for a change and also for both ends of the range, so even a range
            // without any change shows its state.
            if (!(maskedDiffers(pc, pr) || firstLine || m_everySample || j == last))
                continue;
            if (lineWritten)
                buf += "\r\n";
            lineWritten = true;
            if (rowNumbers)
                buf += QByteArray::number(counter) + ',';
            bool firstCell = true;
            for (int c = c0; c <= c1; ++c) {
                if (c == 0) {
                    QString t;
                    // Absolute time is taken from the table row that counter names, which is row
                    // counter - 1 since the model counts from 0.
                    if (m_absoluteTime)
                        t = wrap(data(index(int(counter - 1), 0)).toString());
                    else if (m_sampleCountMode)
                        t = wrap(QString::number(
                            qint64(double(qint64(m_store->timeAt(j)) - m_timeOrigin) / (1e12 / double(quint64(m_sampleRate))))));
                    else
                        t = QString::number((qint64(m_store->timeAt(j)) - m_timeOrigin) / 1000) + QStringLiteral("ns");
                    // Relative times are cut to whole nanoseconds by integer division: 12345 ps is
                    // written as 12ns.
                    buf += t.toLocal8Bit();
                    firstCell = false;
                    continue;
                }
                if (!firstCell)
                    buf += ',';
                firstCell = false;
                const CHINFO &l = m_labels[m_labelIndex[c - 1]];
                // Other label types add an empty cell; the comma is already written, so the later
                // columns stay under their titles.
                if ((l.iLabelType == kLaRowChannel || l.iLabelType == kLaRowBus) && l.piChList)
                    buf += wrap(labelValue(c, pc)).toLocal8Bit();
            }
            std::memcpy(pr, pc, size_t(w));
            firstLine = false;
            ++counter;
            // Text is passed on in pieces of about 4 KB, so a long report is never held in memory
            // as a whole.
            if (buf.size() > 4096) {
                f.write(buf);
                buf.clear();
            }
        }
    }
    f.write(buf);
    f.close();
    // close() writes out what QFile still holds, so the error is asked for afterwards. A failure
    // here gets the same status as a file that could not be opened.
    if (f.error() != QFile::NoError) {
        m_saveStatus = SaveOpenFailed;
        return false;
    }
    return true;
}

// Finds the row whose timestamp lies nearest to a cursor, in any report model that gives its times
// under Qt::UserRole + 2 in ascending order. A bad letter, a null pointer or an empty report gives
// row 0.
qint64 reportRowAtCursor(QAbstractItemModel *report, const CURSOR_INFO *cursors, char letter)
{
    if (letter < 'A' || letter > 'Z' || !report || !cursors)
        return 0;
    const qint64 target = qint64(cursors->ui64CursorPos[letter - 'A']);
    const qint64 a = report->rowCount();
    if (a <= 0)
        return 0;
    auto ts = [&](qint64 row) { return qint64(report->index(int(row), 0).data(Qt::UserRole + 2).toULongLong()); };
    // Moves by a step that halves each time. For 16 rows at 0, 10, 20 and so on and target 52, b
    // goes 8, 0, 4, 6, 5 and ends when the step reaches 0.
    qint64 b = a / 2, c = b, d = ts(b);
    while (true) {
        d = ts(b);
        if (d > target)
            b -= c;
        else if (d < target)
            b += c;
        else
            break;
        // A step can lead past either end of the table, so the row is clamped before its time is
        // read again.
        b = qBound<qint64>(0, b, a - 1);
        c /= 2;
        if (c == 0)
            break;
    }
    b = qBound<qint64>(0, b, a - 1);
    // Halving rounds down, so the walk may stop a little beside the nearest row; up to eight rows
    // on each side are compared to settle it. A row at equal distance does not replace the one
    // already found.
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
