// The SMBus decoder: transaction segments from the I2C event words, the PEC
// checked over the transaction, one row per segment shaped by the SMBus
// protocol its byte counts say.

#include "pa/modules/smbus/SMBusModule.h"

#include "pa/modules/common/ProtocolHelpers.h"
#include "pa/modules/smbus/SMBusRowFields.h"
#include "pa/modules/smbus/SmartBattery.h"

namespace pa::modules::smbus {

using namespace SMBusFields;

namespace {
constexpr int BatteryAddress = 0x0B;
bool isSpdAddress(int a7) { return (a7 & 0x70) == 0x50; }
} // namespace

inline cSMBusParam *cPASMBus_FWData::param() const
{
    return m_ctx ? static_cast<cSMBusParam *>(m_ctx->param) : nullptr;
}

inline cSMBusStat *cPASMBus_FWData::stat() const
{
    return m_ctx ? static_cast<cSMBusStat *>(m_ctx->stat) : nullptr;
}

void cPASMBus_FWData::WalkBlockEvents()
{
    const cSMBusParam *pr = param();
    m_walkPec = pr && pr->PecOn();
    WalkByteRuns<cPASMBus_FWData, kEventFields>(*this);
}

void cPASMBus_FWData::clearTransaction()
{
    m_inTransaction = m_repeatedStart = m_stopSeen = false;
    m_count = 0;
    m_writeCount = m_readCount = 0;
    m_crc = 0;
    m_crcBytes = false;
}

void cPASMBus_FWData::dropSegment()
{
    // What the segment's bytes counted stays counted; its length is not.
    CountSegment(false);
    ++m_dropped;
    clearTransaction();
    m_sbsCommand = -1;
    m_spdOffset = -1;
}

bool cPASMBus_FWData::OnEvent()
{
    cSMBusParam *pr = param();
    if (!pr || !stat())
        return false;
    const bool pec = pr->PecOn();

    if (m_start || m_restart) {
        if (m_count > 0) {
            CountSegment(true);
            emitSegment();
            m_count = 0;
        }
        m_inTransaction = true;
        m_stopSeen = false;
        m_statusText = 0;
        m_repeatedStart = m_restart != 0;
        m_rowStart = m_runningTime;
        if (m_start) {
            // The counts and the PEC run over the whole transaction, across repeated STARTs.
            m_writeCount = m_readCount = 0;
            m_crc = 0;
            m_crcBytes = false;
            m_transactionCommand = -1;
        }
    }

    if (m_stop && m_inTransaction)
        m_stopSeen = true;

    TakeCondition(pec, m_lastCondition, m_statusText);

    if (m_count >= SMBusMaxSegment) {
        dropSegment();
        return false;
    }

    if (m_byteDone && m_inTransaction) {
        TakeByte(pec);
        if (m_bytes[0] & 1)
            ++m_readCount;
        else
            ++m_writeCount;
    }

    if (m_stopSeen && m_inTransaction) {
        if (pec && m_count >= 2) {
            // The last byte is the PEC of every byte before it since the START.
            m_pecError = !(m_crcBytes && m_crc == 0);
            if (m_pecError && m_statusText == 0)
                m_statusText = 1;
        }
        CountSegment(true);
        emitSegment();
        clearTransaction();
    }
    return true;
}

void cPASMBus_FWData::formatValue(int from, int n)
{
    const int a7 = m_bytes[0] >> 1;
    if (a7 == BatteryAddress) {
        m_valueKind = 1;
        m_valueCommand = m_sbsCommand;
        m_valueText = n > 0 && from >= 0 && SbsValueHasText(m_sbsCommand, n);
        return;
    }
    if (!isSpdAddress(a7))
        return;
    m_valueKind = 2;
    m_valueText = false;
    m_valueSpd[0] = quint8(m_spdPrevious);
    m_valueSpd[1] = quint8(m_spd.manufacturerBank);
    m_valueSpd[2] = quint8(m_spd.upperNibbles);
    m_valueSpd[3] = m_mtbDividend;
    m_valueSpd[4] = m_mtbDivisor;
    if (n <= 0 || from < 0 || from + n > m_count)
        return;
    SetSpdPreviousValue(m_spd, m_spdPrevious);
    // The byte at the offset is the first one read or written; a sequential
    // read goes on with the offsets after it.
    const qint32 value = m_bytes[from];
    m_valueText = TakeSpdValue(m_spd, m_spdOffset, value);
    if (m_spdOffset == 11) {
        const int a = value;
        m_mtbDividend = a ? quint8(m_spdPrevious) : 0;
        m_mtbDivisor = quint8(a);
    }
    m_spdPrevious = m_bytes[from];
}

void cPASMBus_FWData::addRow(quint64 fields, int from, int n, quint8 colour, bool spd)
{
    // The SPD state after the bytes: m_valueSpd in the snapshot's order.
    AddAckedRow(SMBusCompactLayout(), fields | (spd ? SpdValue : 0), m_rowStart, colour, from, n, m_valueSpd,
                spd ? SpdStateBytes : 0);
}

void cPASMBus_FWData::emitSegment()
{
    cSMBusParam *pr = param();
    const int L = m_count;
    if (!pr || L <= 0)
        return;
    const int P = pr->PecOn() ? 1 : 0;
    const int N = L - P;
    const int W = m_writeCount, R = m_readCount;
    const bool S = m_stopSeen;
    const bool pending = W >= 5 && R == 0 && !S;
    const quint8 b0 = m_bytes[0];
    const bool read = b0 & 1;
    const int a7 = b0 >> 1;
    const bool battery = a7 == BatteryAddress;
    const bool spd = isSpdAddress(a7);
    m_valueKind = 0;
    m_valueText = false;

    quint64 f = quint64(m_repeatedStart ? 2 : 1);
    f |= quint64(pr->AddressMode() == 1 ? b0 : (b0 >> 1)) << AddressShift;
    if (m_acks[0])
        f |= Nack;
    if (read)
        f |= Read;
    quint8 colour = read ? 2 : 3;

    const bool commandRow = !read && !m_repeatedStart && ((N >= 2 && W - P >= 3) || (W == 2 && R == 0 && !S));

    // A clock-stretching condition: the timeout and the position violation are errors.
    int error = 0;
    int infoKind = InfoNone;
    int infoCode = 0;
    if (m_lastCondition == 12 || m_lastCondition == 14) {
        colour = 0;
        error = m_statusText;
        m_lastCondition = 0;
    } else if (m_lastCondition == 13) {
        infoKind = InfoStretching;
        infoCode = m_statusText;
        m_lastCondition = 0;
    }

    bool block = (W - P >= 5 && R == 0) || (W == 2 && R - P >= 4) || (W >= 5 && R - P >= 4) || pending;
    // An SPD EEPROM is read and written as an I2C memory (sequential reads,
    // page writes), never with a block byte count.
    if ((!read && !commandRow) || spd)
        block = false;

    if (L == 1) {
        // A quick command, or an address alone.
        addRow(f, 0, 0, colour, false);
        PendRows();
        return;
    }

    int dataFrom = 0, dataN = 0;     // the Data bytes (and the value's)
    int asciiFrom = 0, asciiN = 0;   // the ASCII text's bytes
    auto setData = [&](int from, int n) {
        dataFrom = from;
        dataN = qMax(0, n);
    };
    auto setAscii = [&](int from, int drop) {
        // The printable image of B[1..]: positions from .. (L - 1 - drop).
        const int end = qMax(0, (L - 1) - qMax(0, drop));
        asciiFrom = 1 + from;
        asciiN = (from < 0 || from > end) ? 0 : end - from;
    };

    if (commandRow) {
        const quint8 cmd = m_bytes[1];
        m_transactionCommand = cmd;
        int kind = CommandHex;
        if (battery) {
            m_sbsCommand = cmd;
            kind = CommandSbs;
        } else if (spd) {
            m_spdOffset = cmd;
            kind = CommandSpd;
        }
        f |= quint64(cmd) << CommandShift | quint64(kind) << CommandKindShift;
        if (block) {
            const int expected = pending ? L - 3 : N - 3;
            bool countless = false;
            if (L > 2 && m_bytes[2] == expected)
                f |= HasByteCount | quint64(m_bytes[2]) << ByteCountShift;
            else
                countless = N == 6 || N == 10;
            if (pending) {
                setData(3, L - 3);
                formatValue(3, L - 3);
                setAscii(2, 0);
            } else if (countless) {
                setData(2, N - 2);
                setAscii(1, P);
                formatValue(2, N - 2);
            } else {
                setData(3, N - 3);
                setAscii(2, P);
                formatValue(3, N - 3);
            }
        } else if (L > 2) {
            setData(2, N - 2);
            formatValue(2, N - 2);
            setAscii(1, S ? P : 0);
        }
    } else {
        if (m_transactionCommand >= 0)
            f |= InheritedCommand | quint64(m_transactionCommand & 0xFF) << CommandShift;
        if (block) {
            bool countless = false;
            if (m_bytes[1] == N - 2)
                f |= HasByteCount | quint64(m_bytes[1]) << ByteCountShift;
            else
                countless = N == 5 || N == 9;
            if (L > 2) {
                if (countless) {
                    setData(1, N - 1);
                    setAscii(0, P);
                    formatValue(1, N - 1);
                } else {
                    setData(2, N - 2);
                    setAscii(1, P);
                    formatValue(2, N - 2);
                }
            }
        } else {
            setData(1, N - 1);
            formatValue(1, N - 1);
            if (battery)
                m_sbsCommand = -1;
            setAscii(0, S ? P : 0);
        }
    }

    if (P && L >= 2) {
        if (m_pecError || S) {
            f |= HasPec | quint64(m_bytes[L - 1]) << PecShift;
            if (m_acks[L - 1])
                f |= PecNack;
            error = m_statusText;
            if (m_statusText)
                colour = 0;
            m_pecError = false;
        } else if (!pending && L > 2) {
            // Ended without STOP: no PEC byte in this segment.
            setData(2, L - 2);
            formatValue(2, L - 2);
        }
    }
    f |= quint64(error & 0xF) << ErrorShift;

    int tokens = 0;
    if (m_valueKind == 1 && m_valueText) {
        infoKind = InfoValue;
        f |= quint64(m_valueCommand & 0x3F) << ValueShift;
        if (m_sbsCommand == SbsBatteryMode || m_sbsCommand == SbsBatteryStatus)
            tokens = SMBusBatteryTokens(m_valueCommand, m_bytes + dataFrom, dataN);
    } else if (m_valueKind == 2 && m_valueText) {
        infoKind = InfoValue;
        f |= quint64(m_spdOffset & 0xFF) << ValueShift;
    } else if (infoKind != InfoStretching) {
        infoKind = InfoClass;
        infoCode = ClassifySMBusAddress(b0);
    }
    f |= quint64(infoKind) << InfoKindShift | quint64(infoCode & 0xF) << ClassShift;
    const bool spdValue = infoKind == InfoValue && m_valueKind == 2;

    if (tokens >= 1) {
        addRow(f | quint64(1) << TokenShift, dataFrom, dataN, colour, false);
        // The further tokens: rows of their own with the head's key, colour and
        // Byte Count (the filter judges them by their head's fields).
        const quint64 tail = (f & ~StatusMask) | InheritedCommand;
        for (int k = 2; k <= tokens && k <= 15; ++k)
            addRow((tail & ~(quint64(0xF) << TokenShift)) | quint64(k) << TokenShift, dataFrom, dataN, colour, false);
    } else if (asciiFrom == dataFrom && asciiN == dataN) {
        addRow(f, dataFrom, dataN, colour, spdValue);
    } else {
        // An ASCII text of other bytes than the Data (a segment that ended
        // at a repeated START with PEC on): the row keeps plain cells.
        PAReportRecord &row = BeginRow();
        row.time = m_rowStart;
        row.flags = colour;
        SMBusSpdSnapshot snap;
        snap.previous = m_valueSpd[0];
        snap.bank = m_valueSpd[1];
        snap.upper = m_valueSpd[2];
        snap.dividend = m_valueSpd[3];
        snap.divisor = m_valueSpd[4];
        SMBusSetCompactRow(row, f, m_bytes + dataFrom, m_acks + dataFrom, dataN, spdValue ? &snap : nullptr);
        row.cells[SMBusCell::Ascii] = asciiN ? QVariant(common::PrintableText(m_bytes + asciiFrom, asciiN)) : QVariant();
        EndRow(row);
    }
    PendRows();
}

void cPASMBus_FWData::BeginDecode(int bytes, bool trace)
{
    if (m_started)
        FinishDecode();
    cSMBusParam *pr = param();
    if (pr) {
        pr->Validate();
        SMBusSelectColumnLayout(m_ctx, pr->AddressMode());
    }
    StartCapture(bytes, trace);
    clearTransaction();
    m_pecError = false;
    m_sbsCommand = -1;
    m_spdOffset = -1;
    m_spdPrevious = 0;
    ClearSpdDecodeState(m_spd);
    m_mtbDividend = m_mtbDivisor = 0;
    m_lastCondition = 0;
    m_statusText = 0;
    m_transactionCommand = -1;
    m_dropped = 0;
}

void cPASMBus_FWData::FinishDecode()
{
    if (!m_started)
        return;
    // A segment still open at the end of the capture is emitted.
    if (m_count > 0) {
        CountSegment(true);
        emitSegment();
        m_count = 0;
    }
    RunEventCallback();
    EndCapture("SMBus: %1 segment(s) of 1,024 bytes dropped");
}

} // namespace pa::modules::smbus
