#include "pa/modules/i2c/cPAI2C_FWData.h"

#include "pa/modules/i2c/I2CModule.h"
#include "pa/modules/i2c/cI2CStat.h"

namespace pa::modules::i2c {

namespace {
// Upper-case hexadecimal of the low `digits` nibbles.
QString hexText(quint32 v, int digits)
{
    static const char kHex[] = "0123456789ABCDEF";
    QChar out[4];
    for (int i = digits - 1; i >= 0; --i, v >>= 4)
        out[i] = QLatin1Char(kHex[v & 0xF]);
    return QString(out, digits);
}

enum StatusCode { StatusStart = 0, StatusRepeatStart = 1, StatusRead = 2, StatusWrite = 3 };
enum Cell { CellStatus = 0, CellAddress = 1, CellRW = 2, CellData = 3, CellAscii = 4 };
}

cPAI2C_FWData::cPAI2C_FWData(PAModuleCtx *ctx, int columnCount) : cPAFWData(ctx)
{
    const PABitField fields[] = {
        {&m_ack, 0, 1, 0, 0},      {&m_stop, 9, 1, 0, 0},  {&m_restart, 10, 1, 0, 0},
        {&m_start, 11, 1, 0, 0},   {&m_byteDone, 12, 1, 0, 0}, {&m_data, 8, 8, 0, 0},
        {&m_cond, 16, 4, 0, 0},    {&m_lineLevels, 27, 11, 0, 0}, {nullptr, 0, 0, 0, 0},
    };
    SetBitFields(fields);
    m_columnCount = columnCount;
}

inline cI2CParam *cPAI2C_FWData::param() const
{
    return m_ctx ? static_cast<cI2CParam *>(m_ctx->param) : nullptr;
}

inline cI2CStat *cPAI2C_FWData::stat() const
{
    return m_ctx ? static_cast<cI2CStat *>(m_ctx->stat) : nullptr;
}

void cPAI2C_FWData::syncPendingRow()
{
    // The next row's index is the store's count: rows the capture, the legend or
    // the walker ("*** Data Lost") added since the last packet count too.
    if (cI2CStat *st = stat())
        st->SetPendingRow(RowCount());
}

void cPAI2C_FWData::flushDataBytes()
{
    if (m_count > m_statFrom) {
        syncPendingRow();
        if (cI2CStat *st = stat())
            st->AddDataBytes(m_bytes + m_statFrom, m_acks + m_statFrom, m_count - m_statFrom);
    }
    m_statFrom = m_count;
}

const QString &cPAI2C_FWData::addressText(quint32 value, bool tenBit, bool nack)
{
    value &= 0x3FF;
    QString &text = m_addressTexts[tenBit][nack][value];
    if (text.isEmpty()) {
        text = hexText(value, tenBit ? 3 : 2);
        if (nack)
            text += QLatin1Char('*');
    }
    return text;
}

void cPAI2C_FWData::closePacket()
{
    m_inPacket = m_repeated = m_stopSeen = m_continuation = false;
    m_headerPending = m_readAfterRestart = m_tenBitPacket = m_addressKnown = false;
    m_count = 0;
    m_statFrom = 0;
    m_pieces = 0;
}

bool cPAI2C_FWData::OnEvent()
{
    cI2CStat *st = stat();
    cI2CParam *pr = param();
    if (!st || !pr)
        return false;

    if (m_cond >= 12 && m_cond <= 14)
        m_pendingCondition = m_cond;

    if (m_start || m_restart) {
        if (m_count > 0) {
            emitPiece(false);
            m_count = 0;
        }
        m_statFrom = 0;
        m_inPacket = true;
        m_stopSeen = false;
        m_repeated = m_restart != 0;
        m_continuation = false;
        m_firstAddress = -1;
        m_pieces = 0;
        m_headerPending = m_readAfterRestart = m_tenBitPacket = false;
        if (m_start) {
            m_addressKnown = false;
            m_address10 = 0;
            m_address10Shifted = 0;
        }
        m_packetStart = m_runningTime;
    }

    if (m_stop && m_inPacket)
        m_stopSeen = true;

    if (m_count >= 65536) {
        // Cannot happen with the cut limit below; drop the packet rather than overrun.
        m_inPacket = m_repeated = m_stopSeen = m_continuation = false;
        m_headerPending = m_readAfterRestart = m_tenBitPacket = m_addressKnown = false;
        m_count = 0;
        m_statFrom = 0;
        st->ResetAscii();
        return false;
    }

    if (m_byteDone && m_inPacket) {
        const quint8 b = quint8(m_data);
        const int k = m_ack & 1;
        const int mode = pr->AddressMode();
        bool isData = false;
        if (m_count == 0) {
            m_width = mode == 1 ? 8 : 7;
            const int c = ClassifyReservedAddress(b);
            if (mode == 0 && c == 7 && (b & 1) == 0) {
                m_width = 10;
                m_headerPending = true;
                m_readAfterRestart = m_tenBitPacket = m_addressKnown = false;
            } else if (mode == 0 && c == 7 && m_repeated && m_addressKnown &&
                       ((b >> 1) & 3) == ((m_address10 >> 8) & 3)) {
                m_width = 10;
                m_tenBitPacket = m_readAfterRestart = true;
                m_headerPending = false;
                syncPendingRow();
                st->AddAddress10Read(m_address10Shifted, b, k);
            } else {
                if (mode == 0 && c == 7)
                    m_width = 7;
                m_headerPending = m_readAfterRestart = m_tenBitPacket = m_addressKnown = false;
                syncPendingRow();
                st->AddAddress(b, k, m_width);
            }
        } else if (m_width == 10 && m_headerPending) {
            m_addressKnown = m_tenBitPacket = true;
            m_headerPending = false;
            m_address10 = ((m_bytes[0] & 0x06) << 7) | b;
            m_address10Shifted = m_address10 << 1;
            syncPendingRow();
            st->AddAddress(m_address10Shifted, k, 10);
        } else {
            isData = true;
        }

        const qint32 limit = m_pieces == 0 ? 65409 : 65408;
        if (m_count >= limit) {
            if (m_firstAddress < 0)
                m_firstAddress = m_bytes[0];
            emitPiece(true);
            m_count = 0;
            m_statFrom = 0;
            ++m_pieces;
            m_packetStart = m_runningTime;
            m_continuation = true;
        }
        m_bytes[m_count] = b;
        m_acks[m_count] = quint8(k);
        ++m_count;
        // Data bytes reach the statistics in runs (flushDataBytes) before the
        // packet's next statistics call; address bytes are counted at once.
        if (!isData)
            m_statFrom = m_count;
    }

    if (m_stopSeen && m_inPacket) {
        if (m_count > 0)
            emitPiece(false);
        closePacket();
    }
    return true;
}

void cPAI2C_FWData::emitPiece(bool cut)
{
    cI2CStat *st = stat();
    if (!st)
        return;
    const int from = m_statFrom;
    const int n = m_count - from;
    m_statFrom = m_count;
    syncPendingRow();
    buildRow(st->ClosePiece(m_bytes + from, m_acks + from, n, cut, cut));
}

void cPAI2C_FWData::EmitRow()
{
    if (m_count == 0 || !stat())
        return;
    flushDataBytes();
    syncPendingRow();
    buildRow(stat()->AsciiText(0));
}

void cPAI2C_FWData::buildRow(const QString &ascii)
{
    if (m_count == 0)
        return;
    cI2CStat *st = stat();
    cI2CParam *pr = param();
    if (!st || !pr)
        return;
    const bool hasError = m_columnCount >= 8;
    const int cellError = hasError ? 5 : -1;

    PAReportRecord &row = BeginRow();
    row.time = m_packetStart;
    quint8 colour = 15;

    int reserved = 8;
    if (!m_continuation) {
        row.cells[CellStatus] = m_repeated ? StatusRepeatStart : StatusStart;
        reserved = ClassifyReservedAddress(m_bytes[0]);
        pr->SetLastTenBit(m_tenBitPacket);
        bool nack;
        quint32 value;
        if (m_tenBitPacket) {
            value = quint32(m_address10 & 0x3FF);
            nack = m_readAfterRestart ? m_acks[0] : (m_count > 1 && m_acks[1]);
        } else {
            value = pr->AddressMode() == 1 ? m_bytes[0] : (m_bytes[0] >> 1);
            nack = m_acks[0];
        }
        const QString &addr = addressText(value, m_tenBitPacket, nack);
        row.cells[CellAddress] = addr;
    }
    const int addressByte = m_continuation ? m_firstAddress : m_bytes[0];
    if (addressByte & 1) {
        row.cells[CellRW] = StatusRead;
        colour = 2;
    } else {
        row.cells[CellRW] = StatusWrite;
        colour = 3;
    }

    int first = 1;
    if (m_continuation)
        first = 0;
    else if (m_tenBitPacket && !m_readAfterRestart)
        first = 2;
    if (m_count > first) {
        row.cells[CellData] = MakeRawBytesBlob2(m_bytes + first, m_acks + first, m_count - first);
        row.cells[CellAscii] = ascii;
    }
    if (!m_continuation)
        SetInfoText(row, ReservedAddressText(reserved));

    if (m_pendingCondition) {
        const QString text = I2CConditionText(m_pendingCondition);
        if (!text.isEmpty()) {
            if (hasError && (m_pendingCondition == 12 || m_pendingCondition == 14)) {
                row.cells[cellError] = text;
                colour = 0;
            } else {
                SetInfoText(row, text);
            }
        }
        m_pendingCondition = 0;
    }
    row.flags = colour;
    EndRow(row);
}

void cPAI2C_FWData::StartCapture(int bytes, bool trace)
{
    if (m_started)
        FinishCapture();
    cI2CParam *pr = param();
    if (pr) {
        pr->Validate();
        pr->SetLastTenBit(false);
    }
    BeginCapture(bytes, trace);
    m_started = true;
    m_inPacket = m_repeated = m_stopSeen = false;
    m_headerPending = m_addressKnown = m_readAfterRestart = m_tenBitPacket = false;
    m_address10 = m_address10Shifted = 0;
    m_continuation = false;
    m_firstAddress = -1;
    m_pieces = 0;
    m_pendingCondition = 0;
    m_count = 0;
    m_statFrom = 0;
    m_width = (pr && pr->AddressMode() == 1) ? 8 : 7;

    PAReportRecord &legend = m_row;
    legend.ClearColumns();
    legend.time = m_packetStart;
    legend.flags = 15;
    SetInfoText(legend, QStringLiteral("* = NACK"));
    AddRow(legend);
}

void cPAI2C_FWData::WalkBlock()
{
    const quint32 *words = m_words;
    const qint64 n = m_wordCount;
    const bool trace = m_trace && m_traceStore;
    {
        // The block's rows are built in place and counted at its end under one
        // hold of the table's mutex; its statistics are counted under one hold
        // of theirs. No other lock is taken while the statistics are held.
        struct Rows {
            cPAI2C_FWData *d;
            ~Rows() { d->FlushRows(); }
        } rows{this};
        struct Batch {
            cI2CStat *st;
            void begin()
            {
                if (st)
                    st->BeginBatch();
            }
            void end()
            {
                if (st)
                    st->EndBatch();
            }
            ~Batch() { end(); }
        } batch{stat()};
        BeginStaging();
        batch.begin();
        auto collect = [&](qint32 levels) {
            if (m_traceCount == kTraceBatch) {
                batch.end();
                FlushTrace();
                batch.begin();
            }
            CollectTrace(levels);
        };
        qint64 i = m_pos;
        while (i < n) {
            // Data bytes inside a packet: an event word with only "byte done"
            // set, no condition to report, in a piece that is not full. Each
            // is stored as the event decoder would store it, in a loop of its own.
            if (m_inPacket && m_count > 0 && !(m_width == 10 && m_headerPending)) {
                const qint32 limit = m_pieces == 0 ? 65409 : 65408;
                quint32 last = 0;
                while (i < n && m_count < limit) {
                    const quint32 w = words[i];
                    if ((w & 0xC0001E00u) != 0x80001000u)
                        break;   // not an event, or START / repeated START / STOP, or no byte
                    const quint32 cond = (w >> 13) & 0xF;
                    if (cond >= 12 && cond <= 14)
                        break;
                    m_bytes[m_count] = quint8(w >> 1);
                    m_acks[m_count] = quint8(w & 1);
                    ++m_count;
                    if (trace)
                        collect(qint32((w >> 17) & 0x7FF));
                    last = w;
                    ++i;
                }
                if (last) {
                    // The fields as the last of these words left them.
                    m_word = last;
                    m_eventFlags[1] = quint8((last >> 28) & 1);
                    m_ack = qint32(last & 1);
                    m_data = qint32((last >> 1) & 0xFF);
                    m_stop = m_restart = m_start = 0;
                    m_byteDone = 1;
                    m_cond = qint32((last >> 13) & 0xF);
                    m_lineLevels = qint32((last >> 17) & 0x7FF);
                    continue;
                }
            }
            const quint32 w = words[i++];
            if (!(w & 0x80000000u))
                continue;   // filler
            m_word = w;
            if (w & 0x40000000u) {
                OnTimeWord(w);
                continue;
            }
            // The fields of the constructor's list, cut with constant shifts.
            m_eventFlags[1] = quint8((w >> 28) & 1);
            m_ack = qint32(w & 1);
            m_data = qint32((w >> 1) & 0xFF);
            m_stop = qint32((w >> 9) & 1);
            m_restart = qint32((w >> 10) & 1);
            m_start = qint32((w >> 11) & 1);
            m_byteDone = qint32((w >> 12) & 1);
            m_cond = qint32((w >> 13) & 0xF);
            m_lineLevels = qint32((w >> 17) & 0x7FF);
            if (trace)
                collect(m_lineLevels);
            OnEvent();
        }
        m_pos = n;
    }
    FlushTrace();
}

void cPAI2C_FWData::FinishCapture()
{
    if (!m_started)
        return;
    cI2CStat *st = stat();
    if (m_count > 0) {
        emitPiece(false);
        m_count = 0;
        m_statFrom = 0;
    }
    if (st)
        st->EndCapture();
    RunEventCallback();
    FlushTrace();
    m_started = false;
}

} // namespace pa::modules::i2c
