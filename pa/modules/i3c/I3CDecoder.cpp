// The I3C decoder: the event words into frames (the accumulator of
// pa/modules/common/I3cFrameBuffer.h), each frame into a compact row with its
// raw-data cell, the checks of the frame's errors and the ENTDAA table.

#include "pa/modules/i3c/I3CModule.h"
#include "pa/modules/i3c/I3CRowFields.h"
#include "pa/modules/i3c/I3cTransferRecord.h"

#include <QFile>
#include <QMutexLocker>
#include <QVarLengthArray>

#include <cstring>

namespace pa::modules::i3c {

using namespace I3CFields;
using common::i3c::I3cDdrWord;
using common::i3c::I3cFrameBuffer;

const PACompactLayout &I3cCompactLayout();

namespace {

quint8 flagOfKind(int kind)
{
    switch (kind) {
    case I3cI2cStatic: return 15;
    case I3cBroadcast: return 3;
    case I3cDirect: return 2;
    case I3cPrivate: return 4;
    case I3cEntdaa: return 3;
    case I3cHotJoin: return 3;
    case I3cIbi: return 6;
    default: return 9;
    }
}


// The ENTDAA record of values V1..V8 and T bits T1..T8.
void assembleDaa(const quint16 *v, const quint8 *t, quint8 *b)
{
    b[0] = quint8(v[0]);
    for (int k = 1; k <= 7; ++k) {
        const int vk = v[k - 1] & 0xFF, tk = t[k - 1] & 1, vn = v[k] & 0xFF;
        b[k] = quint8(((vk & ((1 << (k - 1)) - 1)) << (9 - k)) | (tk << (8 - k)) | (vn >> k));
    }
    b[8] = quint8(((v[7] & 0x7F) << 1) | (t[7] & 1));
}

// The row memo's frames: at most this many symbols and values (longer
// frames, seldom repeated, are built every time).
constexpr int kMemoSymbols = 63;
constexpr int kMemoValues = 63;
constexpr int kMemoKeyWords = 2 + (kMemoSymbols + 4 * kMemoValues + 3 * kMemoValues + 16 + 32) / 8 + 8;
constexpr int kMemoBytesMax = 11 + 3 * kMemoValues + 16 + 2 + 1 + kMemoValues + 4;
constexpr int kMemoSetBits = 6;   // two frames a set

// The two header words of a frame's key (its counts, kind, mode, CCC,
// cut, errors and repeated STARTs); false for a frame too long for the memo.
bool memoHeader(const I3cFrameBuffer &f, quint64 *h)
{
    const int n = f.symbolCount, vc = f.valueCount, tc = f.tCount, pc = f.preambleCount, qc = f.parityCount;
    const int d = f.distinctErrors;
    static_assert(kMemoSymbols == 63 && kMemoValues == 63, "the bounds below are one mask");
    if (quint32(n | vc | tc | pc | qc) > 63u || quint32(f.restartCount | f.errorTotal) > 0xFFFFu ||
        quint32(f.kind | f.symbolMode) > 0xFFu || quint32(f.cccCode + 1) > 0x100u || quint32(d) > 16u)
        return false;
    h[0] = quint64(n) | quint64(vc) << 8 | quint64(tc) << 16 | quint64(pc) << 24 | quint64(qc) << 32 |
           quint64(f.kind) << 40 | quint64(f.symbolMode) << 48 | quint64(d) << 56;
    h[1] = quint64(f.cccCode + 1) | (f.Cut() ? 1ull << 9 : 0) | quint64(f.errorTotal) << 16 |
           quint64(f.restartCount) << 32;
    return true;
}

// The rest of the key, everything else of the frame emitRows reads but its
// times (the header says how long each part is): each part's bytes in
// whole words, the bytes past it in its last word zeroed, given to
// word(x) in turn while it answers true.
template <class Word> bool memoWords(const I3cFrameBuffer &f, Word &&word)
{
    static_assert(kMemoSymbols + 8 <= I3cFrameBuffer::MaxSymbols && kMemoValues + 8 <= I3cFrameBuffer::MaxValues,
                  "a part's last word lies within the frame's array");
    auto part = [&word](const void *p, int n) {
        const quint8 *b = static_cast<const quint8 *>(p);
        quint64 x;
        for (; n > 8; n -= 8, b += 8) {
            std::memcpy(&x, b, 8);
            if (!word(x))
                return false;
        }
        if (n <= 0)
            return true;
        std::memcpy(&x, b, 8);
        return word(x & (~0ull >> (64 - 8 * n)));
    };
    // Without preamble and parity bits every symbol but START, repeated
    // START, STOP and the HDR restart and exit has one value, in turn: the
    // symbols say which symbol each value has.
    const int vc = f.valueCount, d = f.distinctErrors;
    const bool hdrBits = f.preambleCount || f.parityCount;
    return part(f.symbols, f.symbolCount) && part(f.values, 2 * vc) && part(f.tbits, f.tCount) &&
           (!hdrBits || (part(f.valueSym, 2 * vc) && part(f.preamble, f.preambleCount) &&
                         part(f.parity, f.parityCount))) &&
           (!d || (part(f.errorOrder, d) && part(f.errorCounts, int(sizeof(f.errorCounts)))));
}

} // namespace

// What emitRows did for a frame: its rows (the frame's times left out) and
// its steps on the capture's state, to be taken again for the same frame.
struct cPAI3C_FWData::RowMemo {
    bool valid = false;
    quint32 epoch = 0;        // the row-byte pool's epoch the row's pooling holds for
    bool restartRow = false;  // an HDR restart row first
    qint16 timeAt = -1;       // the symbol whose time the row takes (-1: the row time stays)
    qint16 kind = 0;          // the frame's kind after the row
    bool typed = false;       // the row has a Type cell: the row flag is `typeFlag`
    quint8 typeFlag = 0;
    bool round = false;       // a new ENTDAA round
    bool roundInBytes = false;   // ... its number the bytes' last 4
    bool daa = false;         // the ENTDAA table takes the record
    bool targets = false;     // DEFTGTS
    bool te3 = false;         // TE3 found (and counted) after the frame's errors
    bool errors = false;      // the row has errors (flag 0)
    bool pooled = false;      // the bytes are the pool's copy `kept`
    bool exitRow = false;     // an HDR exit row last
    quint8 countDistinct = 0; // the errors counted: the frame's and the HDR checks'
    quint8 countOrder[I3cFrameBuffer::ErrorCodes];
    quint16 counts[I3cFrameBuffer::ErrorCodes];
    quint64 fields = 0;
    const quint8 *kept = nullptr;
    quint16 size = 0;
    quint8 bytes[kMemoBytesMax];
    quint64 used = 0;         // when it was last met (the other frame of its set goes first)
    quint64 key[kMemoKeyWords];
};

cPAI3C_FWData::cPAI3C_FWData(PAModuleCtx *ctx, int columnCount)
    : cI3cFrameWalker(ctx), m_bytePool(common::RowBytePool::Instance())
{
    SetEventFields(this, kEventFields);
    // The data-lost rows write their text two cells before the column count:
    // the Information cell of the I3C table.
    (void)columnCount;
    SetColumnCount(I3CCell::Information + 2);
    m_frame.Init();
    std::memset(m_staticFlags, 0, sizeof(m_staticFlags));
}

cPAI3C_FWData::~cPAI3C_FWData() = default;

void cPAI3C_FWData::WalkBlockEvents()
{
    // A data byte alone of a frame past its address, and the plain ones
    // after it, are added in the walk.
    WalkFrameBytes<cPAI3C_FWData, kEventFields>(*this, m_frame, false, [](quint32) {});
}

inline cI3CStat *cPAI3C_FWData::stat() const { return m_ctx ? static_cast<cI3CStat *>(m_ctx->stat) : nullptr; }

I3cDaaEntry cPAI3C_FWData::DaaEntry(int address) const
{
    if (address < 0 || address >= 128)
        return I3cDaaEntry();
    QMutexLocker lock(&m_daaLock);
    return m_daa[address];
}

void cPAI3C_FWData::LoadStaticAddresses()
{
    m_staticList.clear();
    std::memset(m_staticFlags, 0, sizeof(m_staticFlags));
    for (int a : I3cReadCustomStaticAddresses(-1)) {
        m_staticList.append(a);
        m_staticFlags[a] = 1;
    }
}

void cPAI3C_FWData::BeginDecode(int bytes, bool trace)
{
    BeginCapture(bytes, trace);
    m_started = true;
    {
        QMutexLocker lock(&m_daaLock);
        m_daaRound = 0;
        for (I3cDaaEntry &e : m_daa)
            e.assigned = 0;
    }
    auto *param = m_ctx ? static_cast<cI3CParam *>(m_ctx->param) : nullptr;
    I3CSelectColumnLayout(m_ctx, 2);
    m_frame.Init();
    if (param) {
        param->SetLayoutVersion(2);
        // The startup mode names the bus's state at the start: SDR (also
        // for the I2C mode) or one of the HDR modes.
        static const int modes[5] = {I3cModeSdr, I3cModeSdr, I3cModeDdr, I3cModeTsp, I3cModeTsl};
        const int m = param->StartupMode();
        m_frame.symbolMode = (m >= 0 && m < 5) ? modes[m] : I3cModeSdr;
    }
    if (cI3CStat *st = stat()) {
        st->ResetTree();
        st->SetRowIndex(qint32(RowCount()));
    }
    m_rowTime = 0;
    m_rowFlag = 0;
    LoadStaticAddresses();
}

void cPAI3C_FWData::addSymbol(int code, int kind)
{
    m_frame.AddSymbol(code, kind, m_runningTime, dataByte(), tbit(), fwError());
}

inline void cPAI3C_FWData::addSdrValue(int code, int kind)
{
    m_frame.AddSdrValue(code, kind, m_runningTime, dataByte(), tbit(), fwError());
}

// A frame too short for a row is dropped here, without the row builder's
// call; a plain one goes the short way.
inline void cPAI3C_FWData::emitPacket(bool bySr)
{
    I3cFrameBuffer &f = m_frame;
    const int n = f.symbolCount;
    if (!(n > 2 || (n == 2 && (f.kind == I3cWaitCcc || f.symbols[1] == I3cSymAddress))))
        f.Init();
    else if (bySr || !m_shortPlainRows || !emitPlainRow())
        emitRows(bySr);
}

bool cPAI3C_FWData::emitPlainRow()
{
    // START, the address, data and STOP of a private or legacy I2C frame
    // without a CCC or a cut: the row emitRows would build, with the plain
    // short raw-data cell and the error codes in the row.
    I3cFrameBuffer &f = m_frame;
    const int n = f.symbolCount, nv = f.valueCount;
    if (f.restartCount != 0 || f.cccCode != -1 || (f.kind != I3cPrivate && f.kind != I3cI2cStatic) ||
        f.symbolMode != I3cModeSdr || f.Cut() || f.preambleCount ||
        f.parityCount || nv != n - 2 || f.tCount != nv || nv >= 128 || f.symbols[0] != I3cSymStart ||
        f.symbols[1] != I3cSymAddress || f.symbols[n - 1] != I3cSymStop || f.valueSym[0] != 1)
        return false;
    for (int s = 2; s < n - 1; ++s)
        if (f.symbols[s] != I3cSymData)
            return false;
    const int packed = (nv + 7) / 8, errors = f.distinctErrors, size = 2 + nv + packed + errors;
    m_rowTime = f.times[0];
    if (cI3CStat *st = stat(); st && errors)
        st->CountErrors(qint32(RowCount()), f.errorOrder, errors, f.errorCounts);
    const quint64 w = HasRaw | HasType | quint64(f.kind & KindMask) | (1ull << StartShift) | HasAddress | HasRW |
                      (quint64(f.values[0] & 0xFF) << AddressShift) | HasAck | (f.tbits[0] ? AckBit : 0) | End |
                      (quint64(errors & 0x1F) << ErrorCountShift) | (1ull << HeaderShift) | ShortRaw | PlainShort;
    m_rowFlag = f.errorTotal ? 0 : flagOfKind(f.kind);
    // Staged whole in the store within a block.
    PAReportRecord *row = nullptr;
    quint8 *o = StageCompactRow(&I3cCompactLayout(), w, quint32(size), m_rowTime, m_rowFlag);
    if (!o) {
        row = &BeginRow();
        row->time = m_rowTime;
        row->flags = m_rowFlag;
        o = row->cells.SetCompact(&I3cCompactLayout(), w, quint32(size));
    }
    o[0] = quint8(nv);
    o[1] = quint8(f.kind);
    // The values, and their T bits eight to a byte: the low bits of eight
    // T-bit bytes gathered into one by a multiplication (bit k from byte
    // k, no carries), those past the last value dropped.
    for (int j = 0; j < nv; ++j)
        o[2 + j] = quint8(f.values[j]);
    quint8 *bits = o + 2 + nv;
    static_assert(128 + 8 <= I3cFrameBuffer::MaxValues, "the last T bits' word lies within the frame's array");
    for (int at = 0; at < packed; ++at) {
        quint64 t;
        std::memcpy(&t, f.tbits + 8 * at, 8);
        unsigned b = unsigned(((t & 0x0101010101010101ull) * 0x0102040810204080ull) >> 56);
        if (nv - 8 * at < 8)
            b &= (1u << (nv - 8 * at)) - 1;
        bits[at] = quint8(b);
    }
    for (int i = 0; i < errors; ++i)
        bits[packed + i] = f.errorOrder[i];
    if (row)
        EndRow(*row);
    f.Init();
    return true;
}

bool cPAI3C_FWData::OnEvent()
{
    // The address byte after a START (a byte alone while the frame waits
    // for its address, no repeated START before), as the general steps take it.
    I3cFrameBuffer &f = m_frame;
    if ((m_event & 0x1E00) == 0x1000 && f.kind == I3cWaitAddr && f.restartCount == 0) {
        const int b = dataByte();
        if (fwError() == 0 && I3cForbiddenAddress(b))
            f.AddError(I3cErrTe0);
        addSdrValue(I3cSymAddress, b == 0xFC   ? I3cWaitCcc
                                   : b == 0x04 ? I3cHotJoin
                                   : m_staticFlags[b >> 1] ? I3cI2cStatic
                                                           : I3cPrivate);
        return true;
    }
    return takeEvent();
}

bool cPAI3C_FWData::takeEvent()
{
    I3cFrameBuffer &f = m_frame;
    // Two of START, repeated START and STOP: nothing.
    const int conditions = (m_event >> 9) & 7;   // STOP 1, repeated START 2, START 4
    if (conditions == 3 || conditions >= 5)
        return true;
    if (conditions == 4) {
        TakeStart();
        return true;
    }
    if (m_event & (1 << 12)) {
        const int b = dataByte();
        switch (f.kind) {
        case I3cWaitAddr:
            if (f.restartCount > 0 && f.cccCode == 0x20 && f.symbolCount == 1 && f.symbols[0] == I3cSymHdrRestart) {
                f.kind = I3cHdrDdr;
                addSymbol(I3cSymHdrData, I3cHdrDdr);
                break;
            }
            if (fwError() == 0 && (f.restartCount == 0 || f.cccCode != 0x07) && I3cForbiddenAddress(b))
                f.AddError(I3cErrTe0);
            if (b == 0xFC) {
                addSdrValue(I3cSymAddress, I3cWaitCcc);
                f.restartCount = 0;
            } else if (b == 0x04) {
                addSdrValue(I3cSymAddress, I3cHotJoin);
                f.restartCount = 0;
            } else if (f.restartCount == 0) {
                addSdrValue(I3cSymAddress, m_staticFlags[b >> 1] ? I3cI2cStatic : I3cPrivate);
            } else {
                const int c = f.cccCode;
                if (c == 0x07) {
                    if (!fwError() && b != 0xFD)
                        f.AddError(I3cErrTe4);
                    addSdrValue(I3cSymAddress, I3cEntdaa);
                } else if (c >= 0x20 && c <= 0x23) {
                    addSdrValue(I3cSymAddress, I3cHdrDdr + (c - 0x20));
                } else if (c < 0) {
                    addSdrValue(I3cSymAddress, I3cPrivate);
                } else if (c <= 0x7F) {
                    addSdrValue(I3cSymAddress, I3cBroadcast);
                } else {
                    if (fwError() == 0 && c <= 0x9C) {
                        const int dir = I3cDirectCccDirection(c);
                        if (dir != 2 && dir != (b & 1))
                            f.AddError(I3cErrTe5);
                    }
                    addSdrValue(I3cSymAddress, I3cDirect);
                }
            }
            break;
        case I3cI2cStatic:
            addSdrValue(I3cSymData, I3cI2cStatic);
            break;
        case I3cWaitCcc: {
            f.cccCode = b;
            addSdrValue(I3cSymCcc, I3cCccFrameKind(quint8(b)));
            break;
        }
        case I3cBroadcast: case I3cDirect: case I3cPrivate: case I3cEntdaa:
            addSdrValue(I3cSymData, f.kind);
            break;
        case I3cHdrDdr: case I3cHdrTsp: case I3cHdrTsl: case I3cHdrBt:
            addSymbol(I3cSymHdrData, f.kind);
            break;
        default:
            break;
        }
    }
    if (conditions == 2) {
        emitPacket(true);
        ++f.restartCount;
        const int code = f.symbolMode == I3cModeSdr ? I3cSymRestart : I3cSymHdrRestart;
        m_frame.AddSymbol(code, I3cWaitAddr, m_runningTime, 0, 0, 0);
        return true;
    }
    if (conditions == 1)
        TakeStop();
    return true;
}

void cPAI3C_FWData::TakeStart()
{
    I3cFrameBuffer &f = m_frame;
    emitPacket(false);
    f.restartCount = 0;
    f.cccCode = -1;
    f.AddSymbol(I3cSymStart, I3cWaitAddr, m_runningTime, 0, 0, 0);
}

void cPAI3C_FWData::TakeStop()
{
    I3cFrameBuffer &f = m_frame;
    if ((f.symbolMode == I3cModeTsl || f.symbolMode == I3cModeTsp) && f.symbolCount >= 2 &&
        f.symbols[f.symbolCount - 1] == I3cSymHdrData && f.symbols[f.symbolCount - 2] == I3cSymHdrData)
        f.symbols[f.symbolCount - 1] = f.symbols[f.symbolCount - 2] = quint8(I3cSymHdrCrc);
    const int kind = f.kind;
    if (kind >= I3cHdrDdr && kind <= I3cHdrMl)
        f.AddSymbol(I3cSymHdrExit, kind, m_runningTime, 0, 0, 0);
    f.AddSymbol(I3cSymStop, kind, m_runningTime, 0, 0, 0);
    emitPacket(false);
}

void cPAI3C_FWData::storeDaaEntry()
{
    I3cFrameBuffer &f = m_frame;
    quint8 b[9];
    assembleDaa(f.values + 1, f.tbits + 1, b);
    const int a = b[8] >> 1;
    QMutexLocker lock(&m_daaLock);
    I3cDaaEntry &e = m_daa[a];
    e.assigned = 1;
    std::memcpy(e.pid, b, 6);
    e.bcr = b[6];
    e.dcr = b[7];
    e.round = m_daaRound;
}

void cPAI3C_FWData::takeDefinedTargets()
{
    // DEFTGTS names the bus's devices: an entry without a dynamic address is
    // a legacy I2C device, addressed from now on by its static address (no
    // T-bits, as the static-address list would have it).
    I3cFrameBuffer &f = m_frame;
    const int count = f.values[2] & 0xFF;
    for (int k = 0; k < count; ++k) {
        const int at = 3 + 4 * (k + 1);   // after the active controller's entry
        if (at + 3 >= f.valueCount)
            break;
        const int dynamic = f.values[at] & 0xFF, staticAddress = (f.values[at + 3] & 0xFF) >> 1;
        if (dynamic == 0 && staticAddress >= 0x08 && staticAddress <= 0x77)
            m_staticFlags[staticAddress] = 1;
    }
}

bool cPAI3C_FWData::replayRows(bool bySr, RowMemo *&slot)
{
    I3cFrameBuffer &f = m_frame;
    quint64 header[2];
    if (!memoHeader(f, header))
        return false;
    if (!m_memo)
        m_memo.reset(new RowMemo[2u << kMemoSetBits]);
    // The set by the header and the first values.
    quint64 first = 0;
    if (f.valueCount) {
        std::memcpy(&first, f.values, 8);
        if (f.valueCount < 4)
            first &= ~0ull >> (64 - 16 * f.valueCount);
    }
    quint64 h = (header[0] ^ 0x9E3779B97F4A7C15ull) * 0xC4CEB9FE1A85EC53ull;
    h = ((h ^ header[1]) * 0xFF51AFD7ED558CCDull) ^ (h >> 31);
    h = ((h ^ first) * 0xC4CEB9FE1A85EC53ull) ^ (h >> 29);
    RowMemo *set = &m_memo[(h >> (64 - kMemoSetBits)) * 2];
    const quint32 epoch = m_bytePool.Epoch();
    auto same = [&](const RowMemo &m) {
        if (!m.valid || m.key[0] != header[0] || m.key[1] != header[1] || m.epoch != epoch)
            return false;
        const quint64 *k = m.key + 2;
        return memoWords(f, [&k](quint64 x) { return *k++ == x; });
    };
    RowMemo *hit = same(set[0]) ? &set[0] : same(set[1]) ? &set[1] : nullptr;
    if (!hit) {
        // Built the general way, and remembered in place of the frame of
        // the set met longer ago.
        RowMemo &m = set[0].used <= set[1].used ? set[0] : set[1];
        m.valid = false;
        m.epoch = epoch;
        m.used = ++m_memoClock;
        m.key[0] = header[0];
        m.key[1] = header[1];
        quint64 *k = m.key + 2;
        memoWords(f, [&k](quint64 x) {
            *k++ = x;
            return true;
        });
        slot = &m;
        return false;
    }
    const RowMemo &m = *hit;
    hit->used = ++m_memoClock;
    const PACompactLayout *layout = &I3cCompactLayout();
    const int n = f.symbolCount;
    if (m.restartRow)
        AddCompactRow(layout, quint64(I3cHdrRestartRow) | HasType | (quint64(InfoRestart) << InfoShift), f.times[0],
                      15);
    if (m.timeAt >= 0)
        m_rowTime = f.times[m.timeAt];
    quint32 round = 0;
    if (m.round) {
        QMutexLocker lock(&m_daaLock);
        round = ++m_daaRound;
    }
    f.kind = m.kind;
    if (m.typed)
        m_rowFlag = m.typeFlag;
    if (m.daa)
        storeDaaEntry();
    if (m.targets)
        takeDefinedTargets();
    const qint64 rowIndex = RowCount();
    if (cI3CStat *st = stat()) {
        if (m.countDistinct)
            st->CountErrors(qint32(rowIndex), m.countOrder, m.countDistinct, m.counts);
        if (m.te3) {
            st->SetRowIndex(qint32(rowIndex));
            st->CountError(I3cErrTe3);
        }
    }
    const quint8 flags = m.errors ? 0 : m_rowFlag;
    m_rowFlag = flags;
    const quint32 size = m.pooled ? quint32(sizeof m.kept + 4) : m.size;
    auto fill = [&](quint8 *o) {
        if (m.pooled) {
            std::memcpy(o, &m.kept, sizeof m.kept);
            if (m.roundInBytes)
                PASetLE<quint32>(o, sizeof m.kept, round);
            else
                std::memset(o + sizeof m.kept, 0, 4);
        } else {
            std::memcpy(o, m.bytes, m.size);
            if (m.roundInBytes)
                PASetLE<quint32>(o, m.size - 4, round);
        }
    };
    if (quint8 *o = StageCompactRow(layout, m.fields, size, m_rowTime, flags)) {
        fill(o);
    } else {
        PAReportRecord &row = BeginRow();
        row.time = m_rowTime;
        row.flags = flags;
        fill(row.cells.SetCompact(layout, m.fields, size));
        EndRow(row);
    }
    if (m.exitRow)
        AddCompactRow(layout, quint64(I3cHdrExitRow) | HasType | End | (quint64(InfoExit) << InfoShift),
                      f.times[n - 2], 7);
    if (bySr)
        f.Clear();
    else
        f.Init();
    return true;
}

void cPAI3C_FWData::emitRows(bool bySr)
{
    I3cFrameBuffer &f = m_frame;
    RowMemo *memo = nullptr;
    if (m_rowMemo && replayRows(bySr, memo))
        return;
    const int n = f.symbolCount;
    int first = 0, last = n;
    int timeAt = -1;
    if (f.symbols[0] == I3cSymHdrRestart) {
        PAReportRecord &r = BeginRow();
        r.time = f.times[0];
        r.flags = 15;
        r.cells.SetCompact(&I3cCompactLayout(), quint64(I3cHdrRestartRow) | HasType | (quint64(InfoRestart) << InfoShift),
                           0);
        EndRow(r);
        first = 1;
        if (n > 1)
            timeAt = 1;
    }
    const bool hasExit = n >= 2 && f.symbols[n - 2] == I3cSymHdrExit && f.symbols[n - 1] == I3cSymStop;
    if (hasExit)
        last = n - 2;

    quint64 w = HasRaw;
    int info = InfoNone;
    if (f.restartCount == 0 && f.cccCode != -1)
        w |= HasCcc | (quint64(f.cccCode & 0xFF) << CccShift);
    quint32 round = 0;
    const bool newRound = f.kind == I3cEntdaa && f.restartCount > 0;
    if (newRound) {
        QMutexLocker lock(&m_daaLock);
        round = ++m_daaRound;
        info = InfoRound;
    }
    const bool typed = f.restartCount == 0 && first < last;
    if (typed) {
        if (f.kind == I3cWaitCcc)
            f.kind = I3cPrivate;
        w |= HasType | quint64(f.kind & KindMask);
        m_rowFlag = flagOfKind(f.kind);
    }
    int header = 0, dataCount = 0;
    // The values by their symbols: a symbol has at most one value, and the
    // values' symbols climb, so a header symbol's value is found by moving
    // on to it (the data symbols between are only counted).
    int vi = 0;
    const int vc = f.valueCount;
    for (int s = first; s < last; ++s) {
        const int sym = f.symbols[s];
        if (sym == I3cSymData) {
            ++dataCount;
            continue;
        }
        int value = 0;
        bool hasValue = false;
        if (sym == I3cSymAddress || sym == I3cSymCcc) {
            while (vi < vc && f.valueSym[vi] < s)
                ++vi;
            hasValue = vi < vc && f.valueSym[vi] == s;
            if (hasValue)
                value = f.values[vi++];
        }
        switch (sym) {
        case I3cSymStart:
        case I3cSymRestart:
            timeAt = s;
            w = (w & ~(3ull << StartShift)) | (quint64(sym == I3cSymStart ? 1 : 2) << StartShift);
            break;
        case I3cSymAddress:
            if (hasValue) {
                w = (w & ~(0xFFull << AddressShift)) | HasAddress | HasRW | (quint64(value & 0xFF) << AddressShift);
                if (f.tCount > 0)
                    w = (w & ~AckBit) | HasAck | (f.tbits[0] ? AckBit : 0);
            }
            ++header;
            break;
        case I3cSymCcc:
            w = (w & ~(0xFFull << CccShift)) | HasCcc | (quint64(value & 0xFF) << CccShift);
            info = InfoDescription;
            ++header;
            break;
        case I3cSymStop:
            w |= End;
            break;
        default:
            break;
        }
    }
    // The data length of the CCC; before the repeated START of a direct CCC
    // the bytes are a defining byte, not its data.
    const int expected = f.cccCode >= 0 ? I3cCccDataLength(f.cccCode) : -1;
    if (expected >= 0 && dataCount > 0 && dataCount != expected && !(f.restartCount == 0 && f.cccCode >= 0x80))
        w |= LenMismatch | (quint64(dataCount & 0xFF) << GotShift);

    // HDR-DDR parity and CRC-5.
    quint8 crcPair[2] = {0, 0};
    bool crcDiffers = false;
    quint8 parityWords[I3cFrameBuffer::MaxValues / 2];
    int parityCount = 0;
    if (f.kind == I3cHdrDdr) {
        I3cDdrWord words[I3cFrameBuffer::MaxValues / 2 + 1];
        int count = 0;
        if (f.AssembleDdrWords(words, int(std::size(words)), count)) {
            quint8 crc = 0x1F;
            int number = 0;
            for (int i = 0; i < count; ++i) {
                const I3cDdrWord &d = words[i];
                if (d.kind == I3cSymHdrCrc) {
                    const quint8 received = quint8((d.value >> 7) & 0x1F);
                    if (received != crc && !crcDiffers) {
                        crcDiffers = true;
                        crcPair[0] = received;
                        crcPair[1] = crc;
                    }
                    crc = 0x1F;
                    continue;
                }
                ++number;
                if (d.parity != common::i3c::I3cDdrParity(d.value))
                    parityWords[parityCount++] = quint8(number);
                crc = common::i3c::I3cCrc5Word(crc, d.value);
            }
            if (crcDiffers && !f.HasError(I3cErrDdrCrc))
                f.AddError(I3cErrDdrCrc);
            if (parityCount && !f.HasError(I3cErrDdrParity))
                f.AddError(I3cErrDdrParity);
        }
    }

    // ENTDAA: the record, the table entry and the parity of the assigned address.
    const bool daa = f.cccCode == 0x07 && f.valueCount == 9;
    if (daa) {
        storeDaaEntry();
        w |= DaaData;
    }
    const bool targets = f.restartCount == 0 && f.cccCode == 0x08 && f.kind == I3cBroadcast && f.valueCount >= 3;
    if (targets)
        takeDefinedTargets();

    // The errors, counted with the index this row gets.
    const qint64 rowIndex = RowCount();
    cI3CStat *st = stat();
    if (f.distinctErrors && st)
        st->CountErrors(qint32(rowIndex), f.errorOrder, f.distinctErrors, f.errorCounts);
    if (memo) {
        memo->countDistinct = quint8(f.distinctErrors);
        std::memcpy(memo->countOrder, f.errorOrder, sizeof(f.errorOrder));
        std::memcpy(memo->counts, f.errorCounts, sizeof(f.errorCounts));
        memo->te3 = false;
    }
    if (daa && !f.HasError(I3cErrTe3)) {
        quint8 b8 = quint8(((f.values[8] & 0x7F) << 1) | (f.tbits[8] & 1));
        const int a = b8 >> 1;
        if (!((common::i3c::I3cOddOnes(quint32(a)) + (b8 & 1)) & 1)) {
            f.AddError(I3cErrTe3);
            if (memo)
                memo->te3 = true;
            if (st) {
                st->SetRowIndex(qint32(rowIndex));
                st->CountError(I3cErrTe3);
            }
        }
    }

    // The raw-data cell and the trailer.
    const int nv = f.valueCount;
    const int rawSize = I3cTransferRecordSize(f);
    const int trailer = f.distinctErrors + (crcDiffers ? 2 : 0) + (parityCount ? 1 + parityCount : 0) +
                        (info == InfoRound ? 4 : 0);
    w |= quint64(f.distinctErrors & 0x1F) << ErrorCountShift;
    if (crcDiffers)
        w |= HasCrcPair;
    if (parityCount)
        w |= HasParityList;
    if (f.Cut())
        w |= Cut;
    w |= quint64(header & 0xFF) << HeaderShift;
    w |= quint64(info) << InfoShift;

    // The short form of the raw-data cell, for the SDR frames that fit it.
    bool fitsShort = f.preambleCount == 0 && f.parityCount == 0 && f.tCount == nv && nv >= 1 && nv < 128 &&
                     f.kind >= 0 && f.kind < 16 && f.restartCount >= 0 && f.restartCount < 16 && f.symbolMode == 0x20 &&
                     trailer <= 64;
    quint8 symA = nv > 1 ? f.symbols[f.valueSym[1]] : f.symbols[f.valueSym[0]], symB = symA;
    bool second = false;
    for (int j = 0; j < nv && fitsShort; ++j) {
        const quint8 sym = f.symbols[f.valueSym[j]];
        fitsShort = f.tbits[j] == 0 || f.tbits[j] == 1;
        if (j == 0 || sym == symA)
            continue;
        if (!second) {
            second = true;
            symB = sym;
        } else {
            fitsShort = fitsShort && sym == symB;
        }
    }
    // A frame of one address and data values with no CCC drops the symbols
    // and the CCC byte and keeps a T bit a value.
    const bool plain = fitsShort && !second && f.cccCode < 0 && f.symbols[f.valueSym[0]] == I3cSymAddress &&
                       (nv == 1 || symA == I3cSymData);
    // Two bits a value (T, in the second symbol) with a second data symbol, else the T bit alone.
    const int packed = second ? (nv + 3) / 4 : (nv + 7) / 8;
    const int shortSize = (plain ? 2 : 5 + (second ? 1 : 0)) + nv + packed;

    // The row's bytes, kept in the row; a full-form record, or an ENTDAA
    // round's, longer than the row holds in place as the pool's copy (HDR
    // and CCC traffic repeats itself; the data of long SDR frames seldom
    // does, and would only fill the pool). A round's number stays in the row.
    const int size = (fitsShort ? shortSize : rawSize) + trailer;
    QVarLengthArray<quint8, 512> bytes(size);
    quint8 *o = bytes.data();
    quint8 *p = nullptr;
    if (plain) {
        w |= ShortRaw | PlainShort;
        o[0] = quint8(nv);
        o[1] = quint8(f.kind | (f.restartCount << 4));
        p = o + 2;
    } else if (fitsShort) {
        w |= ShortRaw;
        o[0] = quint8(nv | (second ? 0x80 : 0));
        o[1] = quint8(f.kind | (f.restartCount << 4));
        o[2] = quint8(f.cccCode < 0 ? 255 : f.cccCode);
        o[3] = f.symbols[f.valueSym[0]];
        o[4] = symA;
        p = o + 5;
        if (second)
            *p++ = symB;
    } else {
        WriteI3cTransferRecord(f, I3cRecordSymbols::OfValue, o);
        p = o + rawSize;
    }
    if (fitsShort) {
        for (int j = 0; j < nv; ++j)
            p[j] = quint8(f.values[j]);
        p += nv;
        // The bits of each packed byte gathered before it is written.
        for (int at = 0, j = 0; at < packed; ++at) {
            unsigned bits = 0;
            if (second) {
                for (int k = 0; k < 8 && j < nv; k += 2, ++j) {
                    const bool inB = j > 0 && f.symbols[f.valueSym[j]] != symA;
                    bits |= unsigned(f.tbits[j] & 1) << k | unsigned(inB) << (k + 1);
                }
            } else {
                for (int k = 0; k < 8 && j < nv; ++k, ++j)
                    bits |= unsigned(f.tbits[j] & 1) << k;
            }
            p[at] = quint8(bits);
        }
        p += packed;
    }
    for (int i = 0; i < f.distinctErrors; ++i)
        *p++ = f.errorOrder[i];
    if (crcDiffers) {
        *p++ = crcPair[0];
        *p++ = crcPair[1];
    }
    if (parityCount) {
        *p++ = quint8(parityCount);
        std::memcpy(p, parityWords, size_t(parityCount));
        p += parityCount;
    }
    if (info == InfoRound) {
        PASetLE<quint32>(p, 0, round);
        p += 4;
    }
    if (timeAt >= 0)
        m_rowTime = f.times[timeAt];
    PAReportRecord &row = BeginRow();
    row.time = m_rowTime;
    row.flags = f.errorTotal ? 0 : m_rowFlag;
    m_rowFlag = row.flags;
    const bool roundAside = info == InfoRound;   // the round number: the trailer's last 4 bytes
    const bool poolable = size > int(PACells::InlineBytes) && (!fitsShort || roundAside);
    quint8 *own = nullptr;
    if (poolable)
        own = common::SetPooledCompact(row.cells, &I3cCompactLayout(), w | Pooled, o,
                                       quint32(size - (roundAside ? 4 : 0)), m_pool);
    if (own && roundAside)
        std::memcpy(own, o + size - 4, 4);
    else if (!own)
        std::memcpy(row.cells.SetCompact(&I3cCompactLayout(), w, quint32(size)), o, size_t(size));
    // Remembered unless the pool kept no copy (it may, once its limit is
    // set again: the epoch changes then) or the bytes are too many.
    if (memo && (own || !poolable) && size <= kMemoBytesMax) {
        memo->restartRow = first == 1;
        memo->timeAt = qint16(timeAt);
        memo->kind = qint16(f.kind);
        memo->typed = typed;
        memo->typeFlag = flagOfKind(f.kind);
        memo->round = newRound;
        memo->roundInBytes = roundAside;
        memo->daa = daa;
        memo->targets = targets;
        memo->errors = f.errorTotal != 0;
        memo->pooled = own != nullptr;
        memo->exitRow = hasExit;
        memo->fields = own ? w | Pooled : w;
        if (own)
            std::memcpy(&memo->kept, row.cells.Bytes(), sizeof memo->kept);
        memo->size = quint16(size);
        std::memcpy(memo->bytes, o, size_t(size));
        memo->valid = true;
    }
    EndRow(row);

    if (hasExit) {
        PAReportRecord &x = BeginRow();
        x.time = f.times[n - 2];
        x.flags = 7;
        x.cells.SetCompact(&I3cCompactLayout(),
                           quint64(I3cHdrExitRow) | HasType | End | (quint64(InfoExit) << InfoShift), 0);
        EndRow(x);
    }
    if (bySr)
        f.Clear();
    else
        f.Init();
}

} // namespace pa::modules::i3c
