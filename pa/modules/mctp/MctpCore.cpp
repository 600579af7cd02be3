#include "pa/modules/mctp/MctpCore.h"

#include "pa/framework/ProtocolBases.h"

#include "pa/modules/i3c/I3cTables.h"
#include "pa/modules/i3c/I3cTransferRecord.h"

#include <QMutexLocker>

#include <cstring>

namespace pa::modules::mctp {

using namespace common::i3c;

namespace {
QString hex2(int v)
{
    static const char digits[] = "0123456789ABCDEF";
    const QChar c[2] = {QLatin1Char(digits[(v >> 4) & 15]), QLatin1Char(digits[v & 15])};
    return QString(c, 2);
}
} // namespace

bool IsFrameWorthRow(const I3cFrameBuffer &f)
{
    return f.symbolCount > 2 ||
           (f.symbolCount == 2 && (f.kind == I3cWaitCcc || f.symbols[0] == I3cSymAddress));
}

namespace {

// Whether the n symbols hold an HDR command or data part (I3cSymHdrCmd or
// I3cSymHdrData: they differ in bit 0 alone), eight symbols a step.
bool hasHdrParts(const quint8 *s, int n)
{
    static_assert((I3cSymHdrCmd | 1) == I3cSymHdrData, "the two parts differ in bit 0");
    constexpr quint64 ones = 0x0101010101010101ull;
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        quint64 w;
        std::memcpy(&w, s + i, 8);
        // A zero byte for each part.
        const quint64 y = (w ^ (ones * quint8(I3cSymHdrCmd))) & (ones * 0xFE);
        if ((y - ones) & ~y & (ones * 0x80))
            return true;
    }
    for (; i < n; ++i)
        if ((s[i] | 1) == I3cSymHdrData)
            return true;
    return false;
}

} // namespace

int TransferRecordSize(const I3cFrameBuffer &f) { return i3c::I3cTransferRecordSize(f); }

void WriteTransferRecord(const I3cFrameBuffer &f, quint8 *o)
{
    // Most segments are SDR ones (no HDR preamble or parity bits, no T bit
    // beyond the values, no HDR command or data part): their record is
    // written here in one pass over the symbols, any other one by the I3C
    // module's writer.
    const int n = f.valueCount;
    if (f.preambleCount == 0 && f.parityCount == 0 && f.tCount <= n) {
        if (!hasHdrParts(f.symbols + 1, f.symbolCount - 1)) {
            i3c::WriteI3cRecordHead(f, o);
            quint8 *values = o + 11, *sym = o + 11 + n;
            for (int j = 0; j < n; ++j)
                values[j] = quint8(f.values[j]);
            // A symbol a value, from the one after the first; none past the symbols.
            const int named = qBound(0, f.symbolCount - 1, n);
            std::memcpy(sym, f.symbols + 1, size_t(named));
            std::memset(sym + named, 0, size_t(n - named));
            std::memcpy(o + 11 + 2 * n, f.tbits, size_t(f.tCount));
            return;
        }
    }
    i3c::WriteI3cTransferRecord(f, i3c::I3cRecordSymbols::WordParts, o);
}

QByteArray BuildTransferRecord(const I3cFrameBuffer &f)
{
    QByteArray r(TransferRecordSize(f), '\0');
    WriteTransferRecord(f, reinterpret_cast<quint8 *>(r.data()));
    return r;
}

quint8 RowKindOfState(int state)
{
    switch (state) {
    case 2: return 15;
    case 5: case 8: case 15: return 3;
    case 6: return 2;
    case 7: return 4;
    case 18: return 6;
    default: return 9;
    }
}

QString MctpI3cErrorName(int code) { return i3c::I3cErrorText(code); }

QString CccNameWithCode(int code)
{
    return i3c::I3cName(code & 0xFF) + QLatin1Char('(') + hex2(code) + QLatin1Char(')');
}

QString I3cStateName(int s) { return (s >= 0 && s < 48) ? i3c::I3cName(256 + s) : QString(); }

bool AddressParityOk(quint8 byte) { return I3cOddOnes(byte) != 0; }

bool DecodeEntdaaRound(const I3cFrameBuffer &f, quint8 out[9])
{
    if (f.valueCount != 9)
        return false;
    // The 72 bits, the first one highest: each value's nine bits (with its T
    // bit) taken in, whole bytes given out as they fill.
    quint32 bits = 0;
    int held = 0, j = 0;
    for (int k = 1; k <= 8; ++k) {
        bits = bits << 9 | unsigned((f.values[k] & 0xFF) << 1) | unsigned(k < f.tCount ? f.tbits[k] & 1 : 0);
        held += 9;
        while (held >= 8) {
            held -= 8;
            out[j++] = quint8(bits >> held);
        }
        bits &= (1u << held) - 1;
    }
    return true;
}

cPAMctpI3cCore_FWData::cPAMctpI3cCore_FWData(PAModuleCtx *ctx, int columnCount) : cI3cFrameWalker(ctx)
{
    SetEventFields(this, kEventFields);
    SetColumnCount(columnCount);
    m_lane.Init();
    std::memset(m_addressTable, 0, sizeof(m_addressTable));
}

cPAMctpI3cCore_FWData::~cPAMctpI3cCore_FWData() = default;

void cPAMctpI3cCore_FWData::WalkBlockEvents()
{
    // The address tables, and the packet statistics after them (in the
    // order the segment's decoding takes both), are held for the whole
    // block: the settings replace the tables after it.
    QMutexLocker tables(&m_tableLock);
    m_tablesHeld = true;
    cProtocolStat *const stat = m_ctx ? m_ctx->stat : nullptr;
    if (stat)
        stat->BeginBatch();
    // A data byte alone of a transfer past its address, and the plain ones
    // after it, are added in the walk; an event flag marks the transfer.
    WalkFrameBytes<cPAMctpI3cCore_FWData, kEventFields>(*this, m_lane, true, [this](quint32 w) {
        if ((w >> 28) & 1)
            m_pendingMark = 1;
    });
    if (stat)
        stat->EndBatch();
    BlockWalked();
    m_tablesHeld = false;
}

EntdaaDevice cPAMctpI3cCore_FWData::DeviceEntry(int address) const
{
    if (address < 0 || address >= 128)
        return EntdaaDevice();
    QMutexLocker lock(&m_deviceLock);
    return m_devices[address];
}

void cPAMctpI3cCore_FWData::ResetCore(int bytes, bool trace, int startupMode)
{
    BeginCapture(bytes, trace);
    m_started = true;
    m_entdaaRound = 0;
    {
        QMutexLocker lock(&m_deviceLock);
        for (EntdaaDevice &d : m_devices)
            d = EntdaaDevice();
    }
    m_lane.Init();
    m_lane.symbolMode = startupMode;
    if (m_ctx && m_ctx->stat)
        m_ctx->stat->ResetTree();
    m_pendingMark = 0;
}

void cPAMctpI3cCore_FWData::AddSymbol(int symbol, int newState)
{
    const bool marker = I3cFrameBuffer::IsControl(symbol);
    m_lane.AddSymbol(symbol, newState, m_runningTime, marker ? 0 : m_evData, marker ? 0 : m_evAck,
                     marker ? 0 : m_evType);
}

inline void cPAMctpI3cCore_FWData::AddSdrValue(int symbol, int newState)
{
    m_lane.AddSdrValue(symbol, newState, m_runningTime, m_evData, m_evAck, m_evType);
}

void cPAMctpI3cCore_FWData::StoreEntdaaDevice(int address, const quint8 out[9])
{
    if (address < 0 || address >= 128)
        return;
    QMutexLocker lock(&m_deviceLock);
    EntdaaDevice &d = m_devices[address];
    d.valid = 1;
    std::memcpy(d.pid, out, 6);
    d.bcr = out[6];
    d.dcr = out[7];
    d.round = m_entdaaRound;
}

void cPAMctpI3cCore_FWData::CheckEntdaaAddressParity(I3cFrameBuffer &f, const quint8 out[9])
{
    if (!f.HasError(I3cErrTe3) && !AddressParityOk(out[8]))
        f.AddError(I3cErrTe3);
}

void cPAMctpI3cCore_FWData::CheckHdrDdrFrame(I3cFrameBuffer &f)
{
    if (f.kind != I3cHdrDdr)
        return;
    I3cDdrWord words[I3cFrameBuffer::MaxValues / 2 + 1];
    int count = 0;
    if (!f.AssembleDdrWords(words, int(std::size(words)), count))
        return;
    quint8 crc = 0x1F;
    bool crcError = false, parityError = false;
    for (int i = 0; i < count; ++i) {
        const I3cDdrWord &w = words[i];
        if (w.kind == I3cSymHdrCrc) {
            if (crc != quint8((w.value >> 7) & 0x1F))
                crcError = true;
            crc = 0x1F;
            continue;
        }
        if (w.parity != I3cDdrParity(w.value))
            parityError = true;
        crc = I3cCrc5Word(crc, w.value);
    }
    if (crcError && !f.HasError(I3cErrDdrCrc))
        f.AddError(I3cErrDdrCrc);
    if (parityError && !f.HasError(I3cErrDdrParity))
        f.AddError(I3cErrDdrParity);
}

bool cPAMctpI3cCore_FWData::OnEvent()
{
    I3cFrameBuffer &f = m_lane;
    if (((m_evStart || m_evRestart) && m_evStop) || (m_evStart && m_evRestart))
        return true;
    if (m_evStart) {
        TakeStart();
        return true;
    }
    if (m_evByteDone) {
        if (EventFlag())
            m_pendingMark = 1;
        const int b = m_evData & 0xFF;
        switch (f.kind) {
        case I3cWaitAddr:
            if (m_smbusBinding) {
                // SMBus/I2C knows no broadcast address, CCCs, HDR modes or
                // T-bits: every address opens a plain I2C transfer.
                AddSdrValue(I3cSymAddress, I3cI2cStatic);
                break;
            }
            if (f.restartCount > 0 && f.cccCode == 0x20 && f.symbolCount == 1 && f.symbols[0] == I3cSymHdrRestart) {
                f.kind = I3cHdrDdr;
                AddSymbol(I3cSymHdrData, I3cHdrDdr);
                break;
            }
            if (m_evType == 0 && (f.restartCount < 1 || f.cccCode != 0x07) && i3c::I3cForbiddenAddress(b))
                f.AddError(I3cErrTe0);
            if (b == 0xFC) {
                AddSdrValue(I3cSymAddress, I3cWaitCcc);
                f.restartCount = 0;
            } else if (b == 0x04) {
                AddSdrValue(I3cSymAddress, I3cHotJoin);
                f.restartCount = 0;
            } else if (f.restartCount > 0) {
                const int c = f.cccCode;
                if (c == 0x07) {
                    if (m_evType == 0 && b != 0xFD)
                        f.AddError(I3cErrTe4);
                    AddSdrValue(I3cSymAddress, I3cEntdaa);
                } else if (c >= 0x20 && c <= 0x23) {
                    AddSdrValue(I3cSymAddress, I3cHdrDdr + (c - 0x20));
                } else if (c < 0) {
                    AddSdrValue(I3cSymAddress, I3cPrivate);
                } else if (c <= 0x7F) {
                    AddSdrValue(I3cSymAddress, I3cBroadcast);
                } else {
                    if (m_evType == 0 && c <= 0x9C) {
                        const int dir = i3c::I3cDirectCccDirection(c);
                        if (dir >= 0 && dir != 2 && dir != (b & 1))
                            f.AddError(I3cErrTe5);
                    }
                    AddSdrValue(I3cSymAddress, I3cDirect);
                }
            } else {
                bool listed;
                {
                    QMutexLocker lock(m_tablesHeld ? nullptr : &m_tableLock);
                    listed = m_addressTable[b >> 1] != 0;
                }
                AddSdrValue(I3cSymAddress, listed ? I3cI2cStatic : I3cPrivate);
            }
            break;
        case I3cI2cStatic: case I3cBroadcast: case I3cDirect: case I3cPrivate: case I3cEntdaa: case I3cIbi:
            AddSdrValue(I3cSymData, f.kind);
            break;
        case I3cWaitCcc: {
            f.cccCode = b;
            AddSdrValue(I3cSymCcc, I3cCccFrameKind(quint8(b)));
            break;
        }
        case I3cHdrDdr: case I3cHdrTsp: case I3cHdrTsl: case I3cHdrBt:
            AddSymbol(I3cSymHdrData, f.kind);
            break;
        default:
            break;
        }
    }
    if (m_evRestart) {
        EmitFrame();
        ++f.restartCount;
        AddSymbol(f.symbolMode == I3cModeSdr ? I3cSymRestart : I3cSymHdrRestart, I3cWaitAddr);
        return true;
    }
    if (m_evStop)
        TakeStop();
    return true;
}

void cPAMctpI3cCore_FWData::TakeStart()
{
    I3cFrameBuffer &f = m_lane;
    m_evRestart = 0;   // EmitFrame reads it (the walk cuts no fields for the step)
    EmitFrame();
    f.restartCount = 0;
    f.cccCode = -1;
    f.AddSymbol(I3cSymStart, I3cWaitAddr, m_runningTime, 0, 0, 0);
}

void cPAMctpI3cCore_FWData::TakeStop()
{
    I3cFrameBuffer &f = m_lane;
    const int s = f.kind;
    if ((f.symbolMode == I3cModeTsl || f.symbolMode == I3cModeTsp) && f.symbolCount >= 2 &&
        f.symbols[f.symbolCount - 1] == I3cSymHdrData && f.symbols[f.symbolCount - 2] == I3cSymHdrData)
        f.symbols[f.symbolCount - 1] = f.symbols[f.symbolCount - 2] = quint8(I3cSymHdrCrc);
    // Markers carry no data, T bit or code.
    if (s >= I3cHdrDdr && s <= I3cHdrMl)
        f.AddSymbol(I3cSymHdrExit, s, m_runningTime, 0, 0, 0);
    f.AddSymbol(I3cSymStop, f.kind, m_runningTime, 0, 0, 0);
    m_evRestart = 0;   // EmitFrame reads it (the walk cuts no fields for the step)
    EmitFrame();
}

} // namespace pa::modules::mctp
