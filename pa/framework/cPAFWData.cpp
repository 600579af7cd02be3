#include "pa/framework/cPAFWData.h"

#include "pa/framework/PATrace.h"
#include "pa/framework/ProtocolBases.h"
#include "pa/framework/ProtocolRegistry.h"

#include <QMutexLocker>

#include <cstring>
#include <limits>

cPAFWData::cPAFWData(PAModuleCtx *ctx) : m_ctx(ctx) {}

cPAFWData::~cPAFWData()
{
    delete[] m_fields;
}

void cPAFWData::SetBitFields(const PABitField *list)
{
    delete[] m_fields;
    m_fields = nullptr;
    m_fieldCount = 0;
    if (!list)
        return;
    int n = 0;
    while (list[n].target)
        ++n;
    m_fields = new PABitField[size_t(n) + 1];
    for (int i = 0; i < n; ++i) {
        PABitField f = list[i];
        f.mask = quint32(((quint64(2) << (f.msb & 63)) - 1) & 0xFFFFFFFFu);
        f.shift = f.msb - f.width + 1;
        m_fields[i] = f;
    }
    m_fields[n] = PABitField{nullptr, 0, 0, 0, 0};
    m_fieldCount = n;
    // The last entry of every protocol's list carries the line levels.
    m_lineLevelsTarget = n > 0 ? m_fields[n - 1].target : nullptr;
}

void cPAFWData::BeginCapture(int announcedBytes, bool trace)
{
    Q_UNUSED(announcedBytes);   // the walker reads the blocks where they are: nothing is sized by it
    quint64 rate = 0;
    if (m_ctx && m_ctx->param)
        rate = m_ctx->param->GetSampleRate();
    m_tick = rate ? 1000000000000ull / rate : 0;
    m_runningTime = 0;
    m_packetStart = 0;
    m_trace = trace;
    m_dataLostCount = 0;
    m_traceCount = 0;
    m_triggerFlag = 0;
    m_triggerTime = PANoTime;
    {
        QMutexLocker lock(&m_markLock);
        m_marks[0].clear();
        m_marks[1].clear();
    }
    m_callback = trace ? &cPAFWData::TraceEvent : &cPAFWData::NoEvent;
}

void cPAFWData::ResetWalker()
{
    m_lastDelta = 0;
    m_dataLost = 0;
    m_eventFlags[0] = m_eventFlags[1] = 0;
}

bool cPAFWData::SetInput(const quint32 *words, qint64 bytes)
{
    if (!words || bytes <= 0) {
        m_words = nullptr;
        m_pos = m_wordCount = 0;
        return false;
    }
    m_words = words;
    m_pos = 0;
    m_wordCount = bytes / 4;
    return m_wordCount > 0;
}

namespace {
// Times are picoseconds in a signed 64-bit value (about 106 days): a longer
// run, or a tick from damaged settings, stops at the largest time instead of
// wrapping around.
qint64 saturatedDelta(quint64 ticks, quint64 tick)
{
    quint64 product = 0;
    if (__builtin_mul_overflow(ticks, tick, &product) || product > quint64(std::numeric_limits<qint64>::max()))
        return std::numeric_limits<qint64>::max();
    return qint64(product);
}

qint64 saturatedAdd(qint64 time, qint64 delta)
{
    qint64 sum = 0;
    return __builtin_add_overflow(time, delta, &sum) ? std::numeric_limits<qint64>::max() : sum;
}
} // namespace

quint32 cPAFWData::OnTimeWord(quint32 w)
{
    const qint64 delta = saturatedDelta(w & 0x1FFFFFFFu, m_tick);
    m_lastDelta = delta;
    m_runningTime = saturatedAdd(m_runningTime, delta);
    m_dataLost = quint8((w >> 29) & 1);
    PARowStore *store = m_sinkMain ? m_sinkMain : m_storeMain;
    if (m_dataLost && store) {
        PAReportRecord row;
        row.time = m_packetStart;
        row.flags = 1;
        const int cell = m_columnCount - 2;
        if (cell >= 0 && cell < PAReportCellCount)
            row.cells[cell] = QStringLiteral("*** Data Lost");
        AddRowTaking(row);   // the row's cells move into the store (the row is not used again)
        m_dataLost = 0;
        ++m_dataLostCount;
    }
    return PAWordTime;
}

void cPAFWData::AddTicks(quint64 ticks)
{
    const qint64 delta = saturatedDelta(ticks, m_tick);
    m_runningTime = saturatedAdd(m_runningTime, delta);
    m_lastDelta = delta;
}

namespace {
// Appends under the table's mutex when one is bound.
template <typename AppendFn>
void appendLocked(QMutex *lock, AppendFn append)
{
    if (lock) {
        QMutexLocker locker(lock);
        append();
    } else {
        append();
    }
}
} // namespace

void cPAFWData::AddRow(PAReportRecord &row)
{
    PARowStore *store = m_sinkMain ? m_sinkMain : m_storeMain;
    if (!store)
        return;
    row.table = 0;
    if (m_staging) {
        *store->StageRow(m_staged++) = row;
        return;
    }
    appendLocked(m_lockMain, [&] { store->Append(row); });
}

void cPAFWData::AddRowTaking(PAReportRecord &row)
{
    PARowStore *store = m_sinkMain ? m_sinkMain : m_storeMain;
    if (!store)
        return;
    row.table = 0;
    if (m_staging) {
        *store->StageRow(m_staged++) = std::move(row);
        row.ClearColumns();
        return;
    }
    appendLocked(m_lockMain, [&] { store->AppendTaking(row); });
}

PAReportRecord &cPAFWData::scratchRow()
{
    m_scratchRow.ClearColumns();
    m_scratchRow.flags = 0;
    m_scratchRow.time = 0;
    return m_scratchRow;
}

void cPAFWData::FlushRows()
{
    m_staging = false;
    if (m_staged == 0)
        return;
    PARowStore *store = RowStore();
    appendLocked(m_lockMain, [&] { store->CommitStaged(m_staged); });
    m_staged = 0;
}

void cPAFWData::AddRow2(PAReportRecord &row)
{
    PARowStore *store = m_sinkSecond ? m_sinkSecond : m_storeSecond;
    if (!store)
        return;
    row.table = 1;
    appendLocked(m_lockSecond, [&] { store->Append(row); });
}

qint64 cPAFWData::RowCount2() const
{
    const PARowStore *store = m_sinkSecond ? m_sinkSecond : m_storeSecond;
    return store ? store->Count() : 0;
}

void cPAFWData::AppendMark(qint32 row)
{
    QMutexLocker lock(&m_markLock);
    m_marks[0].append(row);
}

void cPAFWData::AppendMark2(qint32 row)
{
    QMutexLocker lock(&m_markLock);
    m_marks[1].append(row);
}

qint32 cPAFWData::MarkCount(int list) const
{
    QMutexLocker lock(&m_markLock);
    return m_marks[list & 1].size();
}

qint32 cPAFWData::MarkAt(int list, qint32 i) const
{
    QMutexLocker lock(&m_markLock);
    const QVector<qint32> &marks = m_marks[list & 1];
    return i >= 0 && i < marks.size() ? marks.at(i) : -1;
}

void cPAFWData::ExchangeMarks(bool out, QVector<qint32> &main, QVector<qint32> &second)
{
    QMutexLocker lock(&m_markLock);
    if (out) {
        main = m_marks[0];
        second = m_marks[1];
    } else {
        m_marks[0] = main;
        m_marks[1] = second;
    }
}

void cPAFWData::ResetRows()
{
    QMutexLocker lock(&m_markLock);
    m_marks[0].clear();
    m_marks[1].clear();
}

void cPAFWData::SetSinks(PARowStore *main, WFM_LIST *trace, int index, PARowStore *second)
{
    FlushRows();
    FlushTrace();
    m_sinkMain = main;
    m_traceStore = trace;
    m_sinkIndex = index;
    m_sinkSecond = second;
}

void cPAFWData::AttachStores(QMutex *mainLock, QMutex *secondLock, PARowStore *main, PARowStore *second)
{
    FlushRows();
    m_lockMain = mainLock;
    m_lockSecond = secondLock;
    m_storeMain = main;
    m_storeSecond = second;
}

void cPAFWData::SetRawSource(const void *data, qint64 length, void *owner)
{
    m_rawData = data;
    m_rawLength = length;
    m_rawOwner = owner;
}

void cPAFWData::TraceEvent()
{
    if (!m_traceStore)
        return;
    CollectTrace(m_lineLevelsTarget ? *m_lineLevelsTarget : 0);
}

void cPAFWData::FlushTrace()
{
    if (m_traceCount > 0 && m_traceStore) {
        cProtocolStat *held = m_heldStat;
        if (held)
            held->EndBatch();
        // CollectTrace keeps a batch's times climbing.
        PATraceAppendBatch(m_traceStore, m_traceTimes, m_traceLevels, m_traceCount, true);
        if (held)
            held->BeginBatch();
    }
    m_traceCount = 0;
}

void cPAFWData::HoldStatistics(cProtocolStat *stat)
{
    if (m_heldStat)
        m_heldStat->EndBatch();
    m_heldStat = stat;
    if (stat)
        stat->BeginBatch();
}
