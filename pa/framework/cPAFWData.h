#pragma once
// Walker of the instrument's 32-bit firmware words and base of every
// protocol decoder. Event words are cut into the decoder's fields through a
// PABitField list, time words advance the running time, and a time word with
// its data-lost bit inserts a "*** Data Lost" row.

#include "pa/framework/PAReportRecord.h"

#include <QMutex>
#include <QVector>

#include <cstdint>
#include <limits>
#include <type_traits>
#include <utility>

struct PAModuleCtx;
struct WFM_LIST;
class cProtocolStat;

struct PABitField {
    qint32 *target;      // null ends the list
    qint32 msb;
    qint32 width;
    quint32 mask;        // computed by the base
    qint32 shift;        // computed by the base
};

// An event field as a decoder declares it: the member the field goes to,
// its most significant bit and its width. A decoder's table of them
// (kEventFields, the line levels last) serves both the walker's field list
// (SetEventFields) and its own walk of a block (WalkEvents), which cuts the
// fields with constant shifts.
template <class D> struct PAEventField {
    qint32 D::*target;
    int msb;
    int width;
};

// Where a decoder's table of event fields puts the line levels (its last
// field): the shift and mask that cut them from an event word.
template <const auto &Fields> struct PALineLevels {
    static constexpr size_t count = std::extent<std::remove_reference_t<decltype(Fields)>>::value;
    static_assert(count > 0, "the line levels are the last field");
    static constexpr int shift = Fields[count - 1].msb - Fields[count - 1].width + 1;
    static constexpr quint32 mask = quint32((quint64(1) << Fields[count - 1].width) - 1);
};

enum : quint32 {
    PAWordEvent = 0x80000000u,
    PAWordTime = 0xC0000000u,
    PAWordEnd = 0xFFFFFFFFu,   // -1: the block is exhausted
};

class cPAFWData {
public:
    explicit cPAFWData(PAModuleCtx *ctx);
    virtual ~cPAFWData();
    cPAFWData(const cPAFWData &) = delete;
    cPAFWData &operator=(const cPAFWData &) = delete;

    // Per event word: the decoder's state machine.
    virtual bool OnEvent() = 0;
    // Builds the current packet's row and appends it.
    virtual void EmitRow() = 0;

    void SetBitFields(const PABitField *list);
    // The field list of a decoder's table of event fields.
    template <class D, size_t N> void SetEventFields(D *d, const PAEventField<D> (&fields)[N])
    {
        PABitField list[N + 1];
        for (size_t i = 0; i < N; ++i)
            list[i] = PABitField{&(d->*fields[i].target), fields[i].msb, fields[i].width, 0, 0};
        list[N] = PABitField{nullptr, 0, 0, 0, 0};
        SetBitFields(list);
    }
    // The walk of the input block with decoder d (a class of its own, final):
    // the words as NextEvent walks them, each event's fields cut from the
    // decoder's table with constant shifts, its trace sample collected and
    // d.OnEvent() called, without a call through a table. With `fast`, an
    // event word goes to fast(w) first, after its trace sample: true when it
    // handled the event as OnEvent would have (its fields are not cut, nor
    // the walker's place and word set: the last event's are when the block
    // ends). A fast(w, i) may also take the words after w (from word i on,
    // trace samples and time included): it moves i past them and answers
    // the last event word it handled (0: none, w goes to OnEvent).
    template <class D, const auto &Fields> void WalkEvents(D &d)
    {
        WalkEvents<D, Fields>(d, [](quint32) { return false; });
    }
    template <class D, const auto &Fields, class Fast> void WalkEvents(D &d, Fast &&fast)
    {
        constexpr size_t N = PALineLevels<Fields>::count;
        constexpr int levelShift = PALineLevels<Fields>::shift;
        constexpr quint32 levelMask = PALineLevels<Fields>::mask;
        const bool trace = m_trace && m_traceStore;
        const quint32 *words = m_words;
        const qint64 n = m_wordCount;
        qint64 i = m_pos;
        quint32 lastFast = 0;
        while (i < n) {
            const quint32 w = words[i++];
            if (!(w & 0x80000000u))
                continue;
            if (w & 0x40000000u) {
                if (!(w & 0x20000000u)) {
                    AdvanceTime(w);
                    continue;
                }
                m_word = w;
                m_pos = i;
                OnTimeWord(w);
                continue;
            }
            if (trace)
                CollectTrace(qint32((w >> levelShift) & levelMask));
            if constexpr (std::is_invocable_v<Fast &, quint32, qint64 &>) {
                if (const quint32 last = fast(w, i)) {
                    lastFast = last;
                    continue;
                }
            } else if (fast(w)) {
                lastFast = w;
                continue;
            }
            lastFast = 0;
            m_word = w;
            m_pos = i;
            m_eventFlags[1] = quint8((w >> 28) & 1);
            cutFields<D, Fields>(d, w, std::make_index_sequence<N>());
            d.OnEvent();
        }
        if (lastFast) {
            m_word = lastFast;
            m_eventFlags[1] = quint8((lastFast >> 28) & 1);
            cutFields<D, Fields>(d, lastFast, std::make_index_sequence<N>());
        }
        m_pos = n;
    }
    void BeginCapture(int announcedBytes, bool trace);
    void ResetWalker();
    bool SetInput(const quint32 *words, qint64 bytes);
    // PAWordEvent after an event word, PAWordTime after a time word, PAWordEnd
    // when the block is exhausted.
    quint32 NextWord()
    {
        for (;;) {
            if (m_pos >= m_wordCount)
                return PAWordEnd;
            const quint32 w = m_words[m_pos++];
            if (!(w & 0x80000000u))
                continue;
            m_word = w;
            if (!(w & 0x40000000u)) {
                m_eventFlags[1] = quint8((w >> 28) & 1);
                ExtractBitFields();
                (this->*m_callback)();
                return PAWordEvent;
            }
            return OnTimeWord(w);
        }
    }
    // The walk of a feed: true after the next event word (its fields cut and
    // its event callback run), false when the block is exhausted. Time words on
    // the way advance the running time (those with the data-lost bit add their row).
    bool NextEvent()
    {
        while (m_pos < m_wordCount) {
            const quint32 w = m_words[m_pos++];
            if (!(w & 0x80000000u))
                continue;
            if (!(w & 0x40000000u)) {
                m_word = w;
                m_eventFlags[1] = quint8((w >> 28) & 1);
                ExtractBitFields();
                (this->*m_callback)();
                return true;
            }
            if (!(w & 0x20000000u)) {
                AdvanceTime(w);
                continue;
            }
            m_word = w;
            OnTimeWord(w);
        }
        return false;
    }
    void ExtractBitFields()
    {
        for (int i = 0; i < m_fieldCount; ++i) {
            const PABitField &f = m_fields[i];
            *f.target = qint32((m_word & f.mask) >> (f.shift & 31));
        }
    }
    void RunEventCallback() { (this->*m_callback)(); }
    void AddTicks(quint64 ticks);

    // Rows of a block are built in place in the store and counted at the end of
    // the block, under one hold of the table's mutex (BeginStaging ..
    // FlushRows); outside a block every row is counted at once.
    void BeginStaging() { m_staging = RowStore() != nullptr; }
    void FlushRows();
    // The record the next row is built in: the store's next slot while
    // staging, else the decoder's scratch row (emptied). EndRow adds it.
    PAReportRecord &BeginRow()
    {
        if (m_staging) {
            if (PARowStore *store = RowStore())
                return *store->StageRow(m_staged);
        }
        return scratchRow();
    }
    void EndRow(PAReportRecord &row)
    {
        row.table = 0;
        if (&row != &m_scratchRow)
            ++m_staged;   // built in place by BeginRow
        else
            AddRowTaking(row);
    }

    // A compact row of table 0 staged whole in the store while staging (its
    // time and flags set, counted at the block's end as EndRow counts a row
    // built in place): the room for its n bytes, to be filled by the caller;
    // null outside a block, where the row is built with BeginRow, SetCompact
    // and EndRow.
    quint8 *StageCompactRow(const PACompactLayout *layout, quint64 fields, quint32 n, qint64 time, quint8 flags)
    {
        PARowStore *store = m_staging ? RowStore() : nullptr;
        if (!store)
            return nullptr;
        quint8 *bytes = store->StageCompact(m_staged, layout, fields, n, time, flags);
        ++m_staged;
        return bytes;
    }

    // A compact row of table 0 without bytes: staged whole while staging,
    // else built and added as BeginRow, SetCompact and EndRow would.
    void AddCompactRow(const PACompactLayout *layout, quint64 fields, qint64 time, quint8 flags)
    {
        if (StageCompactRow(layout, fields, 0, time, flags))
            return;
        PAReportRecord &row = BeginRow();
        row.time = time;
        row.flags = flags;
        row.cells.SetCompact(layout, fields, 0);
        EndRow(row);
    }

    void AddRow(PAReportRecord &row);
    // As AddRow, but the row's cells move into the store and are left empty
    // (for decoders that build every row afresh).
    void AddRowTaking(PAReportRecord &row);
    void AddRow2(PAReportRecord &row);
    qint64 RowCount() const
    {
        const PARowStore *store = m_sinkMain ? m_sinkMain : m_storeMain;
        return store ? store->Count() + m_staged : 0;
    }
    qint64 RowCount2() const;

    void AppendMark(qint32 row);
    void AppendMark2(qint32 row);
    void ExchangeMarks(bool out, QVector<qint32> &main, QVector<qint32> &second);
    // Mark list 0 (main) or 1 (second), read under the mark lock: its length,
    // and entry i (-1 outside the list).
    qint32 MarkCount(int list) const;
    qint32 MarkAt(int list, qint32 i) const;
    void ResetRows();

    void SetSinks(PARowStore *main, WFM_LIST *trace, int index, PARowStore *second);
    void AttachStores(QMutex *mainLock, QMutex *secondLock, PARowStore *main, PARowStore *second);
    void SetRawSource(const void *data, qint64 length, void *owner);

    void TraceEvent();
    void NoEvent() {}
    // Moves the collected trace samples into the trace store (one write lock,
    // not taken while the statistics are held: they are let go meanwhile).
    // Feed calls it at the end of every block, so the trace pane follows the
    // capture block by block.
    void FlushTrace();
    // Holds the statistics for the counting steps of a block (their batch),
    // or lets them go (null).
    void HoldStatistics(cProtocolStat *stat);

    qint64 RunningTime() const { return m_runningTime; }
    qint64 PacketStartTime() const { return m_packetStart; }
    quint64 TickLength() const { return m_tick; }
    quint32 DataLostCount() const { return m_dataLostCount; }
    quint32 CurrentWord() const { return m_word; }
    quint8 EventFlag() const { return m_eventFlags[1]; }
    // The capture's trigger. In a layout that gives the event flag (bit 28)
    // to the trigger, the instrument sets it on the event word its trigger
    // fired on; the decoder calls TakeEventFlagAsTrigger for every event word
    // of such a layout. The trigger flag is then set while the first flagged
    // word of the capture is decoded (later flags are not a trigger), and the
    // trigger time is that word's time (PANoTime before it).
    void TakeEventFlagAsTrigger()
    {
        m_triggerFlag = quint8(m_eventFlags[1] && m_triggerTime == PANoTime);
        if (m_triggerFlag)
            m_triggerTime = m_runningTime;
    }
    bool TriggerFlag() const { return m_triggerFlag != 0; }
    qint64 TriggerTime() const { return m_triggerTime; }
    qint32 LineLevels() const { return m_lineLevelsTarget ? *m_lineLevelsTarget : 0; }
    int ColumnCount() const { return m_columnCount; }
    void SetColumnCount(int n) { m_columnCount = n; }
    // The information cell of a row: the last column but the time column's
    // place, whatever the module's table (-1 when the table has none).
    int InfoCell() const
    {
        const int i = m_columnCount - 2;
        return i >= 0 && i < PAReportCellCount ? i : -1;
    }
    // Writes the row's information text (nothing without an information cell).
    void SetInfoText(PAReportRecord &row, const QString &text) const
    {
        if (const int i = InfoCell(); i >= 0)
            row.cells[i] = text;
    }
    bool Tracing() const { return m_trace; }
    PARowStore *MainSink() const { return m_sinkMain; }
    // The store rows go to: the main sink, else the bound main table store.
    PARowStore *RowStore() const { return m_sinkMain ? m_sinkMain : m_storeMain; }
    PAModuleCtx *Context() const { return m_ctx; }

protected:
    // For a fast step of WalkEvents: the pairs from word i on, at most
    // `room` of them, each a time word of ticks (at least one, no data
    // lost) and then a word e that kind(e, time) accepts at the time it
    // would come (an event word of the run's kind: kind checks bits 31 and
    // 30 too), taken as the walk
    // takes them one by one: the running time advanced, the event's trace
    // sample (its line levels: bits LevelShift.. under LevelMask) collected,
    // then take(e), which may answer false to end the run after this pair
    // (it may read the running time, and leaves it as it is). The tick is
    // below 2^30 and the running time below 2^62 at each pair, so a pair's
    // time adds less than 2^59 and never saturates, and each sample is
    // later than the one before. Answers the index after the pairs taken;
    // lastTaken is the last event word taken (as it was when none).
    template <int LevelShift, quint32 LevelMask, class Kind, class Take>
    qint64 TakeEventPairs(qint64 i, int room, bool trace, quint32 &lastTaken, Kind &&kind, Take &&take)
    {
        const quint64 tick = m_tick;
        if (tick == 0 || tick >= (quint64(1) << 30))
            return i;
        int count = m_traceCount;
        if (trace)
            room = qMin(room, kTraceBatch - count);
        const quint32 *words = m_words;
        // The pairs there is room for, each whole inside the block.
        const qint64 end = i + 2 * qMax<qint64>(0, qMin<qint64>(room, (m_wordCount - i) / 2));
        const qint64 from = i;
        qint64 now = m_runningTime;
        while (i < end && now < (qint64(1) << 62)) {
            const quint32 t = words[i], e = words[i + 1];
            // t: 0xC0000001 .. 0xDFFFFFFF; e: an event word of the run's kind.
            if (t - 0xC0000001u > 0x1FFFFFFEu)
                break;
            const qint64 step = qint64(quint64(t & 0x1FFFFFFFu) * tick);
            if (!kind(e, now + step))
                break;
            now += step;
            m_runningTime = now;
            if (trace) {
                m_traceTimes[count] = now;
                m_traceLevels[count] = quint16((e >> LevelShift) & LevelMask);
                ++count;
            }
            i += 2;
            if (!take(e))
                break;
        }
        m_traceCount = count;
        if (i != from) {
            // The last pair's time word and event.
            m_lastDelta = qint64(quint64(words[i - 2] & 0x1FFFFFFFu) * tick);
            m_dataLost = 0;
            lastTaken = words[i - 1];
        }
        return i;
    }
    // WalkEvents where every event goes to take(w), which takes it as
    // OnEvent would (its fields are not cut): after each event the (time
    // word of ticks, event) pairs that follow it are taken in one tight
    // loop (TakeEventPairs), the running time set before each take.
    template <class D, const auto &Fields, class Take> void WalkEventPairs(D &d, Take &&take)
    {
        constexpr int levelShift = PALineLevels<Fields>::shift;
        constexpr quint32 levelMask = PALineLevels<Fields>::mask;
        const bool trace = m_trace && m_traceStore;
        WalkEvents<D, Fields>(d, [&](quint32 w, qint64 &i) -> quint32 {
            take(w);
            quint32 last = w;
            i = TakeEventPairs<levelShift, levelMask>(
                i, 1 << 30, trace, last, [](quint32 e, qint64) { return (e & 0xC0000000u) == 0x80000000u; },
                [&take](quint32 e) __attribute__((always_inline)) {
                    take(e);
                    return true;
                });
            return last;
        });
    }
    template <class D, const auto &Fields, size_t... I> static void cutFields(D &d, quint32 w, std::index_sequence<I...>)
    {
        ((d.*(Fields[I].target) = qint32((w >> (Fields[I].msb - Fields[I].width + 1)) &
                                          quint32((quint64(1) << Fields[I].width) - 1))),
         ...);
    }
    quint32 OnTimeWord(quint32 w);
    // The decoder's scratch row, emptied.
    PAReportRecord &scratchRow();
    // OnTimeWord for a time word without its data-lost bit, inline.
    void AdvanceTime(quint32 w)
    {
        quint64 product = 0;
        qint64 delta = std::numeric_limits<qint64>::max();
        if (!__builtin_mul_overflow(quint64(w & 0x1FFFFFFFu), m_tick, &product) &&
            product <= quint64(std::numeric_limits<qint64>::max()))
            delta = qint64(product);
        m_lastDelta = delta;
        if (__builtin_add_overflow(m_runningTime, delta, &m_runningTime))
            m_runningTime = std::numeric_limits<qint64>::max();
        m_dataLost = 0;
    }
    // Collects one trace sample: the line levels at the running time. The
    // trace store keeps only samples later than the last one it holds, and the
    // running time never goes back within a capture: a sample at the time of
    // the one collected before it would be dropped there, so it is not collected.
    void CollectTrace(qint32 levels)
    {
        if (m_traceCount > 0 && m_runningTime <= m_traceTimes[m_traceCount - 1])
            return;
        if (m_traceCount == kTraceBatch)
            FlushTrace();
        m_traceTimes[m_traceCount] = m_runningTime;
        m_traceLevels[m_traceCount] = quint16(levels);
        ++m_traceCount;
    }

    // field list (owned copy)
    PABitField *m_fields = nullptr;
    int m_fieldCount = 0;
    // raw source kept for the module
    const void *m_rawData = nullptr;
    qint64 m_rawLength = 0;
    void *m_rawOwner = nullptr;
    // sinks
    PARowStore *m_sinkMain = nullptr;
    PARowStore *m_sinkSecond = nullptr;
    WFM_LIST *m_traceStore = nullptr;
    int m_sinkIndex = 0;
    bool m_trace = false;
    // table bindings
    QMutex *m_lockMain = nullptr;
    QMutex *m_lockSecond = nullptr;
    PARowStore *m_storeMain = nullptr;
    PARowStore *m_storeSecond = nullptr;
    PAModuleCtx *m_ctx;
    // walker
    const quint32 *m_words = nullptr;
    qint64 m_pos = 0;
    qint64 m_wordCount = 0;
    quint32 m_word = 0;
    // time
    quint64 m_tick = 0;
    qint64 m_lastDelta = 0;
    qint64 m_packetStart = 0;
    qint64 m_runningTime = 0;
    quint8 m_dataLost = 0;
    // marks
    QVector<qint32> m_marks[2];
    mutable QMutex m_markLock;
    quint8 m_eventFlags[2] = {0, 0};
    quint8 m_triggerFlag = 0;
    qint64 m_triggerTime = PANoTime;
    qint32 m_lineLevels = 0;                // decoders point their last field here
    qint32 *m_lineLevelsTarget = nullptr;   // target of the last field
    void (cPAFWData::*m_callback)() = &cPAFWData::NoEvent;
    int m_columnCount = 0;
    quint32 m_dataLostCount = 0;
    // trace samples not yet in the trace store
    static constexpr int kTraceBatch = 4096;
    qint64 m_traceTimes[kTraceBatch];
    quint16 m_traceLevels[kTraceBatch];
    int m_traceCount = 0;
    cProtocolStat *m_heldStat = nullptr;
    // rows built in place and not yet counted (main table)
    bool m_staging = false;
    qint64 m_staged = 0;
    PAReportRecord m_scratchRow;
};
