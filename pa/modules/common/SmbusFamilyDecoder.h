#pragma once
// The part the decoders of the SMBus family (SMBus, PMBus) share: the event
// fields of the instrument's I2C words, the bytes of the transfer being
// collected with their acknowledges, the transfer's PEC register and its
// counting into the statistics. Each decoder keeps its own state machine,
// rows and texts.

#include "pa/framework/ProtocolRegistry.h"
#include "pa/framework/cPAFWData.h"
#include "pa/modules/common/AckedBytes.h"
#include "pa/modules/common/I2CByteWalk.h"
#include "pa/modules/common/I2CFamilyStat.h"
#include "pa/modules/common/SmbusCrc8.h"

namespace pa::modules::common {

class cSmbusFamilyDecoder : public cI2CByteWalker {
public:
    // Bytes a transfer may hold; one that reaches it is dropped.
    static constexpr int MaxTransfer = 1024;

    bool CaptureStarted() const { return m_started; }

protected:
    cSmbusFamilyDecoder(PAModuleCtx *ctx, int columnCount);

    // Counts the collected transfer's address byte and data acknowledges into
    // the module's statistics (a cI2CFamilyStat); `close`: it ended.
    void CountSegment(bool close)
    {
        if (m_count <= 0 || !m_ctx || !m_ctx->stat)
            return;
        auto *st = static_cast<cI2CFamilyStat *>(m_ctx->stat);
        if (m_heldStat == st)
            st->CountSegmentHeld(m_bytes[0], m_acks[0], m_acks + 1, m_count - 1, close);
        else
            st->CountSegment(m_bytes[0], m_acks[0], m_acks + 1, m_count - 1, close);
    }
    // The statistics' pending row: the rows made so far, or none (0).
    void PendRows(bool open = true)
    {
        auto *st = m_ctx ? static_cast<cI2CFamilyStat *>(m_ctx->stat) : nullptr;
        if (!st)
            return;
        const qint32 row = open ? qint32(RowCount()) : 0;
        if (m_heldStat == st)
            st->SetPendingRowHeld(row);
        else
            st->SetPendingRow(row);
    }
    // A compact row of `layout` with the transfer's n bytes from `from` and
    // their acknowledge bits (AckedBytes.h), then `extraCount` bytes of
    // `extra`: staged whole in the row store inside a block, else added.
    void AddAckedRow(const PACompactLayout *layout, quint64 fields, qint64 time, quint8 flags, int from, int n,
                     const quint8 *extra = nullptr, int extraCount = 0)
    {
        n = qMax(n, 0);
        const quint32 size = quint32(AckedBytesSize(n) + extraCount);
        PAReportRecord *row = nullptr;
        quint8 *out = StageCompactRow(layout, fields, size, time, flags);
        if (!out) {
            row = &BeginRow();
            row->time = time;
            row->flags = flags;
            out = row->cells.SetCompact(layout, fields, size);
        }
        quint8 *after = PackAckedBytes(out, m_bytes + from, m_acks + from, n);
        for (int i = 0; i < extraCount; ++i)
            after[i] = extra[i];
        if (row)
            EndRow(*row);
    }
    // A capture's start (after the module checked its settings) and end: the
    // trace flushed, no pending row, and the transfers dropped logged with
    // `droppedFormat` ("%1" their count).
    void StartCapture(int bytes, bool trace);
    void EndCapture(const char *droppedFormat);

    // The event's byte and acknowledge into the transfer and, with `pec`,
    // into the PEC register.
    void TakeByte(bool pec)
    {
        const quint8 b = quint8(m_data);
        m_acks[m_count] = quint8(m_ack & 1);
        m_bytes[m_count] = b;
        ++m_count;
        if (pec) {
            m_crc = SmbusPecStep(m_crc, b);
            m_crcBytes = true;
        }
    }
public:
    // The block walk's bytes alone (cI2CByteWalker::WalkByteRuns): into the
    // transfer and, with the PEC on (m_walkPec, set for the walk), into the
    // PEC register (their times are not needed). `Counts` also counts each
    // as read or written by the transfer's address byte.
    template <bool Counts> struct ByteTaker {
        cSmbusFamilyDecoder &d;
        quint8 *bytes;
        quint8 *acks;
        int count;
        quint8 crc;
        bool pec;
        bool Take(quint32 w, qint64)
        {
            const quint8 b = quint8(w >> 1);
            acks[count] = quint8(w & 1);
            bytes[count] = b;
            ++count;
            // Only with the PEC on: the register's steps make a chain of loads.
            if (pec)
                crc = SmbusPecStep(crc, b);
            return true;
        }
        void End()
        {
            if constexpr (Counts) {
                // Reads and writes come mixed on the bus: counted without a branch.
                const int n = count - d.m_count;
                const int read = d.m_bytes[0] & 1;
                d.m_readCount += read * n;
                d.m_writeCount += (read ^ 1) * n;
            }
            d.m_count = count;
            if (pec) {
                d.m_crc = crc;
                d.m_crcBytes = true;
            }
        }
    };
    template <bool Counts = false> ByteTaker<Counts> ByteRun()
    {
        return ByteTaker<Counts>{*this, m_bytes, m_acks, m_count, m_crc, m_walkPec};
    }

protected:
    // The event's condition code, kept in `condition` when it is a
    // clock-stretching one (12..14) or comes after the address with PEC on;
    // its text's code goes to `text` unless a text is shown already.
    void TakeCondition(bool pec, int &condition, int &text) const
    {
        const int c = m_cond;
        if (!c || !((pec && m_count >= 2) || c == 12 || c == 13 || c == 14))
            return;
        condition = c;
        if (text == 0 && !SmbusConditionText(c).isEmpty())
            text = c;
    }

    // event fields
    qint32 m_ack = 0, m_stop = 0, m_restart = 0, m_start = 0, m_byteDone = 0, m_data = 0, m_cond = 0;

    quint8 m_bytes[MaxTransfer];
    quint8 m_acks[MaxTransfer];
    int m_count = 0;
    bool m_inTransaction = false;
    bool m_repeatedStart = false;
    bool m_stopSeen = false;
    bool m_started = false;
    // The PEC register (SmbusCrc8.h) and whether it saw a byte.
    quint8 m_crc = 0;
    bool m_crcBytes = false;
    bool m_pecError = false;
    bool m_walkPec = false;   // the PEC setting, for the block walk's bytes
    // The transaction's bytes read and written (SMBus counts them).
    int m_writeCount = 0;
    int m_readCount = 0;
    qint64 m_rowStart = 0;
    qint64 m_dropped = 0;

public:
    static constexpr PAEventField<cSmbusFamilyDecoder> kEventFields[] = {
        {&cSmbusFamilyDecoder::m_ack, 0, 1},       {&cSmbusFamilyDecoder::m_stop, 9, 1},
        {&cSmbusFamilyDecoder::m_restart, 10, 1},  {&cSmbusFamilyDecoder::m_start, 11, 1},
        {&cSmbusFamilyDecoder::m_byteDone, 12, 1}, {&cSmbusFamilyDecoder::m_data, 8, 8},
        {&cSmbusFamilyDecoder::m_cond, 16, 4},     {&cSmbusFamilyDecoder::m_lineLevels, 27, 11},
    };
};

} // namespace pa::modules::common
