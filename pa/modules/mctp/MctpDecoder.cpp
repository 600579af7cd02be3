// The packet decoder: one bus segment of the transport core into a packet
// row, the SMBus/I2C binding fields, the MCTP transport header and the PEC,
// the reassembly of messages across packets into message rows, and the
// endpoints learned from ENTDAA rounds.

#include "pa/modules/common/SmbusCrc8.h"
#include "pa/modules/mctp/MctpAddressMap.h"
#include "pa/modules/mctp/MctpModule.h"
#include "pa/modules/mctp/MctpNames.h"
#include "pa/modules/mctp/MctpSpdm.h"

#include <QMutexLocker>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <limits>
#include <utility>

namespace pa::modules::mctp {

using namespace common::i3c;

namespace {

// The size changes a capture keeps for its details (an algorithm exchange each).
constexpr size_t kSpdmHistoryLimit = 4096;

QString hex2(int v)
{
    static const char digits[] = "0123456789ABCDEF";
    const QChar c[2] = {QLatin1Char(digits[(v >> 4) & 15]), QLatin1Char(digits[v & 15])};
    return QString(c, 2);
}
QString hex1(int v) { return QString(QLatin1Char("0123456789ABCDEF"[v & 15])); }

// Up to `limit` bytes as "HH " each, then "..." when more than `more` remain.
QString byteText(const quint8 *b, int n, int limit, int more)
{
    static const char digits[] = "0123456789ABCDEF";
    QChar out[3 * 16 + 3];
    int k = 0;
    for (int i = 0; i < n && i < limit && i < 16; ++i) {
        out[k++] = QLatin1Char(digits[b[i] >> 4]);
        out[k++] = QLatin1Char(digits[b[i] & 15]);
        out[k++] = QLatin1Char(' ');
    }
    if (n > more)
        for (int i = 0; i < 3; ++i)
            out[k++] = QLatin1Char('.');
    return QString(out, k);
}

bool reservedDynamicAddress(int d)
{
    switch (d) {
    case 0x3E: case 0x5E: case 0x6E: case 0x76: case 0x7A: case 0x7C: case 0x7E: case 0x7F:
        return true;
    default:
        return d <= 0x07;
    }
}

// ---- compact rows ----------------------------------------------------------------------------
//
// A packet row keeps the decoder's verdicts in its word and, in its bytes,
// the transfer record with the endpoint byte (the raw cell), then the eight
// ENTDAA round bytes of a round, then the segment's error codes (or, in the
// row, the pool's copy of them). Its cells are made from these when they are read.

namespace PacketWord {
enum : quint64 {
    SmbusMode = 1u << 0,     // the SMBus/I2C layout (transport mode 2)
    Marked = 1u << 1,        // to a listed or endpoint address
    CccData = 1u << 2,       // a later segment of a CCC
    HeaderPath = 1u << 3,    // the MCTP transport header was read
    SmbusFields = 1u << 4,   // CC, BC and SSA of an SMBus packet
    Round = 1u << 5,         // an ENTDAA round (its bytes follow the record)
    TypeHidden = 1u << 6,    // the Type cell is left empty
    HasCcc = 1u << 7,        // the CCC name is written (W)
    HasAddress = 1u << 8,    // the S.Addr cell: the last address byte
};
constexpr int AddressShift = 9;      // 8 bits
constexpr int SegTypeShift = 17;     // 8 bits: message type + 1, 0 for none
constexpr int FromShift = 25;        // 8 bits: the first body byte of other rows
constexpr int ErrorCountShift = 33;  // 5 bits
constexpr int RecordShift = 38;      // 16 bits: the record's length with the endpoint byte
constexpr quint64 Pooled = 1ull << 54;   // the bytes are the pool's
inline int bits(quint64 w, int shift, int width) { return int((w >> shift) & ((quint64(1) << width) - 1)); }
} // namespace PacketWord

QString packetTypeText(int kind, bool marked, bool cccData, int segType, bool hasCcc, int ccc)
{
    QString typeText;
    if (kind == I3cIbi) {
        typeText = marked ? QStringLiteral("MCTP IBI") : QStringLiteral("IBI");
    } else if (!marked || cccData) {
        typeText = kind == I3cI2cStatic ? QStringLiteral("I2C (Static)") : I3cStateName(kind);
    } else {
        typeText = MctpPacketTypeText(segType);
        if (typeText.isEmpty())
            typeText = kind == I3cI2cStatic ? QStringLiteral("MCTP (I2C)") : QStringLiteral("MCTP (I3C)");
    }
    if ((kind == I3cBroadcast || kind == I3cDirect || kind == I3cEntdaa) && hasCcc)
        typeText += QLatin1Char(' ') + CccNameWithCode(ccc);
    return typeText;
}

// The field of a packet-table cell in a layout (the inverse of MctpPacketCell), -1 for none.
int packetFieldOfCell(bool smbus, int i)
{
    if (smbus)
        return (i >= 0 && i <= int(MctpPacketField::Raw)) ? i : -1;
    if (i == 0 || i == 1)
        return i;
    return (i >= 2 && i + 3 <= int(MctpPacketField::Raw)) ? i + 3 : -1;
}

QVariant packetCell(const PACells &cells, int i)
{
    using namespace PacketWord;
    const quint64 w = cells.Fields();
    const bool smbus = w & SmbusMode;
    const int field = packetFieldOfCell(smbus, i);
    if (field < 0)
        return QVariant();
    quint32 count = 0;
    const quint8 *rec = common::CompactRowBytes(cells, w & Pooled, count);
    const int recordBytes = bits(w, RecordShift, 16);
    const int n = rec[1];
    const int kind = rec[8];
    const quint8 *B = rec + 11;
    const int o = kind == I3cI2cStatic ? 3 : 0;
    const bool header = w & HeaderPath;
    const int F = header ? B[o + 4] : 0;
    switch (MctpPacketField(field)) {
    case MctpPacketField::Type:
        if (w & TypeHidden)
            return QVariant();
        return packetTypeText(kind, w & Marked, w & CccData, bits(w, SegTypeShift, 8) - 1, w & HasCcc, rec[10]);
    case MctpPacketField::SAddr: {
        if (!(w & HasAddress))
            return QVariant();
        const int value = bits(w, AddressShift, 8);
        return hex2((value >> 1) & 0x7F) + QLatin1Char('(') +
               ((value & 1) ? QStringLiteral("Rd") : QStringLiteral("Wr")) + QLatin1Char(')');
    }
    case MctpPacketField::CC:
        if (w & SmbusFields)
            return hex2(B[1]);
        return (w & HasCcc) ? QVariant(CccNameWithCode(rec[10])) : QVariant();
    case MctpPacketField::BC: {
        if (!(w & SmbusFields))
            return QVariant();
        QString bc = hex2(B[2]);
        if (n != B[2] + 4)
            bc += QStringLiteral("! (exp ") + hex2(n - 4) + QStringLiteral("h)");
        return bc;
    }
    case MctpPacketField::SSA:
        if (!(w & SmbusFields))
            return QVariant();
        return hex2(B[3] >> 1) + QLatin1Char('(') + ((B[3] & 1) ? QStringLiteral("MCTP") : QStringLiteral("!MCTP")) +
               QLatin1Char(')');
    case MctpPacketField::HeaderVer:
        if (!header)
            return QVariant();
        return hex1(B[o + 1] & 0x0F) + ((B[o + 1] & 0x0F) == 1 ? QString() : QStringLiteral(" (invalid!)"));
    case MctpPacketField::DEID:
        return header ? QVariant(MctpEidText(B[o + 2], true)) : QVariant();
    case MctpPacketField::SEID:
        return header ? QVariant(MctpEidText(B[o + 3], false)) : QVariant();
    case MctpPacketField::SOM: return header ? QVariant(hex1((F >> 7) & 1)) : QVariant();
    case MctpPacketField::EOM: return header ? QVariant(hex1((F >> 6) & 1)) : QVariant();
    case MctpPacketField::Seq: return header ? QVariant(hex1((F >> 4) & 3)) : QVariant();
    case MctpPacketField::TO: return header ? QVariant(hex1((F >> 3) & 1)) : QVariant();
    case MctpPacketField::Tag: return header ? QVariant(hex1(F & 7)) : QVariant();
    case MctpPacketField::IC:
        return (header && (F & 0x80)) ? QVariant(hex1(B[o + 5] >> 7)) : QVariant();
    case MctpPacketField::MsgBody: {
        QString body;
        const quint8 *tail = rec + recordBytes;
        if (header) {
            const int p = (F & 0x80) ? o + 6 : o + 5;
            body = byteText(B + p, qMax(0, n - 1 - p), 8, 8);
        } else if (w & Round) {
            body = byteText(tail, 8, 8, 0);
        } else {
            const int from = bits(w, FromShift, 8);
            body = byteText(B + from, n - from, 9, 8);
        }
        const int errors = bits(w, ErrorCountShift, 5);
        if (errors) {
            const quint8 *codes = tail + ((w & Round) ? 8 : 0);
            QStringList names;
            for (int k = 0; k < errors; ++k) {
                const QString name = MctpI3cErrorName(codes[k]);
                if (!name.isEmpty())
                    names << name;
            }
            const QString V = names.join(QLatin1Char(','));
            if (!V.isEmpty())
                body += (body.isEmpty() ? QString() : QStringLiteral(" ")) + QLatin1Char('[') + V + QLatin1Char(']');
        }
        return body;
    }
    case MctpPacketField::Raw:
        return QByteArray(reinterpret_cast<const char *>(rec), recordBytes);
    }
    return QVariant();
}

const PACompactLayout kPacketLayout = {&packetCell};

// A message row: its fields in the word, the message record (kind 3, the
// length's low byte, four zero bytes, the type byte unless the message
// began without SOM, the body) as its bytes, or the pool's copy of them.
namespace MessageWord {
enum : quint64 { NoSom = 1u << 7, SeqError = 1u << 8, PecError = 1u << 9 };
constexpr int TypeShift = 0;        // 7 bits
constexpr int RxShift = 10;         // 8 bits
constexpr int CalcShift = 18;       // 8 bits
constexpr int NumberShift = 26;     // 38 bits
} // namespace MessageWord

QVariant messageCellOf(const PACells &cells, int i, bool pooled)
{
    using namespace MessageWord;
    const quint64 w = cells.Fields();
    const bool noSom = w & NoSom;
    const int type = int((w >> TypeShift) & 0x7F);
    const int rx = int((w >> RxShift) & 0xFF), calc = int((w >> CalcShift) & 0xFF);
    const bool pecError = w & PecError;
    quint32 count = 0;
    const quint8 *rec = common::CompactRowBytes(cells, pooled, count);
    const int recordBytes = int(count);
    switch (i) {
    case MctpMessageCell::MsgType: {
        QString typeText;
        if (noSom) {
            typeText = QStringLiteral("Unknown(no SOM)");
        } else {
            const QString name = type == 0 ? QStringLiteral("Control") : MctpMessageTypeName(type);
            typeText = name + QLatin1Char('(') + hex2(type) + QLatin1Char(')');
        }
        if (w & SeqError)
            typeText += QStringLiteral("  [SEQ!]");
        return typeText;
    }
    case MctpMessageCell::MsgBody: {
        const int skip = 6 + (noSom ? 0 : 1);
        return byteText(rec + skip, qMax(0, recordBytes - skip), 8, 8);
    }
    case MctpMessageCell::Pec:
        if (!pecError)
            return hex2(rx) + QLatin1Char('h');
        if (calc == rx)
            return hex2(rx) + QStringLiteral("h BAD (earlier pkt)");
        return hex2(rx) + QStringLiteral("h (exp ") + hex2(calc) + QStringLiteral("h) BAD");
    case MctpMessageCell::Raw: return QByteArray(reinterpret_cast<const char *>(rec), recordBytes);
    case MctpMessageCell::RxPec: return rx;
    case MctpMessageCell::CalcPec: return calc;
    case MctpMessageCell::PecError: return int(pecError);
    case MctpMessageCell::SeqError: return int((w & SeqError) != 0);
    case MctpMessageCell::Number: return qint64(w >> NumberShift);
    default: return QVariant();
    }
}

QVariant messageCell(const PACells &cells, int i) { return messageCellOf(cells, i, false); }
QVariant pooledMessageCell(const PACells &cells, int i) { return messageCellOf(cells, i, true); }

const PACompactLayout kMessageLayout = {&messageCell};
// The same rows, their record the pool's (the word has no bit to spare).
const PACompactLayout kPooledMessageLayout = {&pooledMessageCell};

} // namespace

cPAMCTP_FWData::cPAMCTP_FWData(PAModuleCtx *ctx, int columnCount) : cPAMctpI3cCore_FWData(ctx, columnCount)
{
    std::memset(m_configured, 0, sizeof(m_configured));
    std::memset(m_learned, 0, sizeof(m_learned));
    std::memset(m_effective, 0, sizeof(m_effective));
    std::memset(m_configuredClass, 0, sizeof(m_configuredClass));
}

cPAMCTP_FWData::~cPAMCTP_FWData() = default;

void cPAMCTP_FWData::InstallAddressTables(const quint8 listed[256], const quint8 endpoints[128],
                                          const quint8 classes[128])
{
    QMutexLocker lock(&m_tableLock);
    std::memcpy(m_addressTable, listed, 128);
    std::memset(m_addressTable + 128, 0, 128);
    std::memcpy(m_configured, endpoints, 128);
    std::memcpy(m_configuredClass, classes, 128);
    for (int a = 0; a < 128; ++a)
        m_effective[a] = classes[a] ? classes[a] : (m_learned[a] ? 1 : 0);
}

MctpAddressTables cPAMCTP_FWData::AddressTables() const
{
    MctpAddressTables t;
    QMutexLocker lock(&m_tableLock);
    std::memcpy(t.listed, m_addressTable, 256);
    std::memcpy(t.configured, m_configured, 128);
    std::memcpy(t.learned, m_learned, 128);
    std::memcpy(t.effective, m_effective, 128);
    std::memcpy(t.configuredClass, m_configuredClass, 128);
    return t;
}

SpdmSizeState cPAMCTP_FWData::SpdmSizes() const
{
    QMutexLocker lock(&m_spdmLock);
    return m_spdm;
}

SpdmSizeState cPAMCTP_FWData::SpdmSizesAt(qint64 time) const
{
    QMutexLocker lock(&m_spdmLock);
    const auto after = std::upper_bound(m_spdmHistory.begin(), m_spdmHistory.end(), time,
                                        [](qint64 t, const std::pair<qint64, SpdmSizeState> &h) { return t < h.first; });
    return after == m_spdmHistory.begin() ? (m_spdmHistory.empty() ? m_spdm : m_spdmHistory.front().second)
                                          : std::prev(after)->second;
}

void cPAMCTP_FWData::ResetMessages()
{
    m_messages.clear();
    m_expanded.clear();
    m_messageNumber = 0;
}

bool cPAMCTP_FWData::ToggleExpandedRow(qint64 row)
{
    if (m_expanded.remove(row))
        return false;
    m_expanded.insert(row);
    return true;
}

void cPAMCTP_FWData::StartCapture(int bytes, bool trace)
{
    auto *param = m_ctx ? static_cast<cMCTPParam *>(m_ctx->param) : nullptr;
    ResetCore(bytes, trace, param ? param->Field(MctpParamField::StartupMode) : 0);
    {
        QMutexLocker lock(&m_tableLock);
        std::memset(m_learned, 0, sizeof(m_learned));
    }
    // The messages and their numbering start afresh; the rows the detail
    // view shows expanded are the page's (GUI thread).
    m_messages.clear();
    m_messageNumber = 0;
    if (m_ctx && m_ctx->stat2)
        m_ctx->stat2->ResetTree();
    ApplyMctpAddressClasses(m_ctx);
    WriteDefaultMctpOemFile();
    QMutexLocker spdmLock(&m_spdmLock);
    m_spdm = SpdmSizeState();
    if (param) {
        const qint32 s = param->Field(MctpParamField::SpdmS), h = param->Field(MctpParamField::SpdmH);
        const qint32 a = param->Field(MctpParamField::SpdmA), e = param->Field(MctpParamField::SpdmE);
        m_spdm.s = (s >= 1 && s <= 512) ? s : 256;
        m_spdm.h = (h >= 1 && h <= 15) ? h : 2;
        m_spdm.a = (a >= 0 && a <= 15) ? a : 1;
        m_spdm.e = (e >= 0 && e <= 15) ? e : 1;
    }
    m_spdm.measurementSummary = 1;
    m_spdmHistory.clear();
    m_spdmHistory.push_back({std::numeric_limits<qint64>::min(), m_spdm});
}

void cPAMCTP_FWData::BlockWalked()
{
    if (m_messageStats.empty())
        return;
    if (auto *stat = m_ctx ? static_cast<cMCTPStat *>(m_ctx->stat2) : nullptr)
        stat->AddMessages(m_messageStats.data(), m_messageStats.size());
    // The room stays for the next block; the texts go.
    m_messageStats.clear();
}

void cPAMCTP_FWData::emptyWithRoom(QByteArray &bytes)
{
    if (bytes.capacity() == 0)
        bytes.swap(m_spareBytes);
    // Reserved room stays through resize(0) and the appends (every room here is reserved once).
    if (bytes.capacity() < 64)
        bytes.reserve(64);
    bytes.resize(0);
}

void cPAMCTP_FWData::dropMessage(quint32 key)
{
    const auto it = m_messages.find(key);
    if (it == m_messages.end())
        return;
    if (it->bytes.capacity() > m_spareBytes.capacity())
        m_spareBytes.swap(it->bytes);
    m_messages.erase(it);
}

void cPAMCTP_FWData::restoreClass(int a)
{
    m_learned[a] = 0;
    m_effective[a] = m_configuredClass[a];
}

void cPAMCTP_FWData::EmitFrame()
{
    I3cFrameBuffer &f = m_lane;
    if (!IsFrameWorthRow(f)) {
        f.Init();
        return;
    }
    {
        // The tables are replaced by the settings (GUI thread) under this lock.
        QMutexLocker lock(m_tablesHeld ? nullptr : &m_tableLock);
        decodeSegment();
    }
    if (m_evRestart)
        f.Clear();
    else
        f.Init();
}

void cPAMCTP_FWData::decodeSegment()
{
    using namespace PacketWord;
    I3cFrameBuffer &f = m_lane;
    const int mode = m_mode;
    quint64 word = mode == 2 ? SmbusMode : 0;

    // 1. Entry.
    // A STOP ends the segment it is added to (the frame is emptied right
    // after): it can only be the last symbol.
    const bool stopped = f.symbolCount > 0 && f.symbols[f.symbolCount - 1] == I3cSymStop;
    if (f.kind == I3cWaitCcc)
        f.kind = I3cBroadcast;
    const int n = f.valueCount;
    quint8 B[I3cFrameBuffer::MaxValues];
    for (int i = 0; i < n; ++i)
        B[i] = quint8(f.values[i]);

    // 2. Symbol walk: the time of the START or repeated START, then the
    // address and CCC symbols by their values (every one has its value).
    // The event machine ends the segment before it adds a START or repeated
    // START, so one is only ever the first symbol; the address is the first
    // value after it, and a CCC the second.
    m_row.time = 0;
    if (f.symbolCount > 0 && (f.symbols[0] == I3cSymStart || f.symbols[0] == I3cSymRestart))
        m_row.time = f.times[0];
    bool marked = false;
    int Z = 0, header = 0;
    int addressValue = -1;
    for (int vi = 0; vi < n && vi < 2; ++vi) {
        const int value = f.values[vi];
        switch (f.symbols[f.valueSym[vi]]) {
        case I3cSymAddress: {
            Z = (value >> 1) & 0x7F;
            if (!(mode == 1 && Z == 0x7E)) {
                if (m_addressTable[Z])
                    marked = true;
                else if (!marked && (m_configured[Z] || m_learned[Z]))
                    marked = true;
            }
            if (marked && mode == 2)
                f.kind = I3cI2cStatic;
            addressValue = value & 0xFF;
            ++header;
            break;
        }
        case I3cSymCcc:
            ++header;
            break;
        default:
            break;
        }
    }

    // An MCTP packet on SMBus names itself: a write of command code 0Fh whose
    // source slave address has bit 0 set (the SMBus binding), to whatever
    // device it is sent.
    if (mode == 2 && !marked && n >= 4 && !(B[0] & 1) && B[1] == 0x0F && (B[3] & 1))
        marked = true;

    // 3. CCC segments, class overrides, IBIs.
    const bool cccData = mode == 1 && f.restartCount >= 1 && f.cccCode >= 0 && f.cccCode <= 254 &&
                         (f.kind == I3cBroadcast || f.kind == I3cDirect);
    if (mode == 1 && cccData && f.kind == I3cDirect && f.cccCode == 0x86 && m_learned[Z])
        restoreClass(Z);
    if (marked) {
        if (m_effective[Z] == 1 && f.kind == I3cI2cStatic)
            f.kind = I3cPrivate;
        else if (m_effective[Z] == 2 && f.kind >= I3cBroadcast && f.kind <= I3cEntdaa && !cccData)
            f.kind = I3cI2cStatic;
    }
    if (mode == 1 && marked && f.restartCount == 0 && (f.kind == I3cPrivate || f.kind == I3cI2cStatic) && n >= 2 &&
        (B[0] & 1) && B[1] == 0xAE)
        f.kind = I3cIbi;
    if (f.kind == I3cEntdaa && f.restartCount > 0)
        ++m_entdaaRound;
    const bool hasCcc = f.cccCode != -1 && f.restartCount == 0;
    if (hasCcc && f.cccCode == 0x06 && mode == 1) {
        // Eight addresses a step: most of the table is never learned.
        for (int a8 = 0; a8 < 128; a8 += 8) {
            quint64 any;
            std::memcpy(&any, m_learned + a8, sizeof any);
            if (!any)
                continue;
            for (int a = a8; a < a8 + 8; ++a)
                if (m_learned[a])
                    restoreClass(a);
        }
    }
    m_row.flags = quint8(RowKindOfState(f.kind) | (m_pendingMark ? 0x80 : 0));
    m_pendingMark = 0;

    // 4. ENTDAA round; the segment's errors.
    quint8 round[9];
    const bool isRound = f.cccCode == 0x07 && DecodeEntdaaRound(f, round);
    if (isRound) {
        const int D = round[8] >> 1;
        if (mode == 1 && round[7] == 0xCC && !f.HasError(I3cErrTe3) && AddressParityOk(round[8]) &&
            IsValidI3cDynamicAddress(D)) {
            m_learned[D] = 1;
            if (m_effective[D] == 0)
                m_effective[D] = 1;
        }
        if (!reservedDynamicAddress(D) && !f.HasError(I3cErrTe3))
            StoreEntdaaDevice(D, round);
        CheckEntdaaAddressParity(f, round);
    }
    CheckHdrDdrFrame(f);

    // 5. MCTP packet.
    int segType = -1;
    bool bodySet = false;
    const bool mctp = marked && !cccData && n >= 1;
    if (mctp) {
        const int o = f.kind == I3cI2cStatic ? 3 : 0;
        if (f.kind == I3cI2cStatic && n > 3 && mode == 2)
            word |= SmbusFields;
        const quint8 computed = n >= 2 ? common::SmbusPec(B, n - 1) : 0;
        const bool pecGood = n < 2 || B[n - 1] == computed;
        if (n > o + 5 && f.kind != I3cIbi) {
            const quint8 *H = B + o + 1;
            const int F = H[3];
            const int som = (F >> 7) & 1, eom = (F >> 6) & 1, seq = (F >> 4) & 3, to = (F >> 3) & 1, tag = F & 7;
            const quint32 key = quint32(H[1]) << 16 | quint32(H[2]) << 8 | quint32(to << 3 | tag);
            const int last = n - 1;   // the PEC's place: the body ends before it
            auto append = [&](QByteArray &to, int from) {
                if (from < last)
                    to.append(reinterpret_cast<const char *>(B + from), last - from);
            };
            MctpMessageEntry *entry = nullptr;
            if (som) {
                const int typeByte = B[o + 5];
                // A message of one packet takes the place of the one in
                // progress under its key (dropped) and is completed at once.
                if (eom && !m_messages.isEmpty())
                    dropMessage(key);
                MctpMessageEntry &e = eom ? m_single : m_messages[key];
                QByteArray room;
                room.swap(e.bytes);
                emptyWithRoom(room);
                e = MctpMessageEntry();
                e.bytes.swap(room);
                e.type = typeByte & 0x7F;
                append(e.bytes, o + 6);
                e.startTime = m_row.time;
                if (!e.bytes.isEmpty()) {
                    const MctpCommand &c = commandSummary(
                        e.type, reinterpret_cast<const quint8 *>(e.bytes.constData()), e.bytes.size());
                    e.commandKey = c.key;
                    e.summary = c.name;
                }
                e.lastSequence = seq;
                e.pecError = pecGood ? 0 : 1;
                e.ic = quint8(typeByte >> 7);
                segType = e.type;
                entry = &e;
            } else {
                auto it = m_messages.find(key);
                if (it == m_messages.end()) {
                    MctpMessageEntry &e = m_messages[key];
                    e = MctpMessageEntry();
                    emptyWithRoom(e.bytes);
                    e.type = -1;
                    append(e.bytes, o + 5);
                    e.startTime = m_row.time;
                    e.lastSequence = seq;
                    e.pecError = pecGood ? 0 : 1;
                    e.noSom = 1;
                    entry = &e;
                } else {
                    MctpMessageEntry &e = *it;
                    segType = e.type;
                    if (e.lastSequence >= 0 && seq != (e.lastSequence + 1) % 4)
                        e.sequenceError = 1;
                    e.lastSequence = seq;
                    if (!pecGood)
                        e.pecError = 1;
                    append(e.bytes, o + 5);
                    entry = &e;
                }
            }
            if (eom && entry) {
                completeMessage(*entry, n >= 1 ? B[n - 1] : 0, computed, m_row.time);
                if (entry != &m_single)
                    dropMessage(key);
            }
            bodySet = true;
            word |= HeaderPath;
        }
    }

    // 6. The rest of the row's word: the cells are made from it when read.
    if (marked)
        word |= Marked;
    if (cccData)
        word |= CccData;
    if (isRound && !bodySet)
        word |= Round;
    if (hasCcc)
        word |= HasCcc;
    if (addressValue >= 0)
        word |= HasAddress | (quint64(addressValue) << AddressShift);
    word |= quint64(segType + 1) << SegTypeShift;
    word |= quint64(qMin(header, n)) << FromShift;
    const int errorCount = qMin(f.distinctErrors, 31);
    word |= quint64(errorCount) << ErrorCountShift;
    const bool laterCccSegment =
        f.restartCount >= 1 && ((f.kind == I3cDirect && f.cccCode >= 0 && f.cccCode <= 254) ||
                                (f.kind == I3cEntdaa && f.cccCode == 0x07));
    if (mode == 1 && laterCccSegment)
        word |= TypeHidden;

    // 7. Emission: the transfer record with the endpoint flag (the raw
    // cell), the round, the error codes.
    if (mode == 1 && f.kind == I3cBroadcast && !stopped)
        return;
    const int recordBytes = TransferRecordSize(f) + 1;
    word |= quint64(recordBytes) << RecordShift;
    const int roundBytes = (word & Round) ? 8 : 0;
    const int rowBytes = recordBytes + roundBytes + errorCount;
    quint8 out[11 + 3 * I3cFrameBuffer::MaxValues + 1 + 8 + 31];
    WriteTransferRecord(f, out);
    const int a0 = n >= 1 ? (B[0] >> 1) & 0x7F : 0;
    out[recordBytes - 1] = quint8((n >= 1 && (m_configured[a0] || m_learned[a0])) ? 1 : 0);
    if (roundBytes)
        std::memcpy(out + recordBytes, round, 8);
    for (int i = 0; i < errorCount; ++i)
        out[recordBytes + roundBytes + i] = f.errorOrder[i];
    PAReportRecord &row = BeginRow();
    row.time = m_row.time;
    row.flags = m_row.flags;
    if (rowBytes <= int(PACells::InlineBytes) ||
        !common::SetPooledCompact(row.cells, &kPacketLayout, word | Pooled, out, quint32(rowBytes), m_pool))
        std::memcpy(row.cells.SetCompact(&kPacketLayout, word, quint32(rowBytes)), out, size_t(rowBytes));
    EndRow(row);
    if (auto *stat = m_ctx ? static_cast<cMCTPStat *>(m_ctx->stat) : nullptr; stat && RowStore()) {
        const int address = addressValue >= 0 ? (addressValue >> 1) & 0x7F : -1;
        const bool read = addressValue >= 0 && (addressValue & 1);
        // The statistics name a message type's branch by the row's type text.
        static const QString none;
        const QString &typeText =
            (mctp && segType >= 0) ? statTypeText(f.kind, marked, cccData, segType, hasCcc, f.cccCode & 0xFF) : none;
        const qint64 rows = RowCount();
        stat->AddPacket(f.kind, address, read, n, qint32(rows > 0 ? rows - 1 : 0), mctp, mctp ? segType : -1, typeText);
    }
}

const QString &cPAMCTP_FWData::statTypeText(int kind, bool marked, bool cccData, int segType, bool hasCcc, int ccc)
{
    if (kind < 0 || kind > 0xFF || segType < -1 || segType > 0x1FE) {
        m_statTypeScratch = MctpTypeBaseText(packetTypeText(kind, marked, cccData, segType, hasCcc, ccc));
        return m_statTypeScratch;
    }
    const quint32 key = quint32(kind & 0xFF) | quint32(marked) << 8 | quint32(cccData) << 9 | quint32(hasCcc) << 10 |
                        quint32((segType + 1) & 0x1FF) << 11 | quint32(ccc & 0xFF) << 20;
    StatTypeMemo &memo = m_statTypeMemo[(key * 0x9E3779B1u) >> 26];
    if (memo.key == key)
        return memo.text;
    auto at = m_statTypeTexts.find(key);
    if (at == m_statTypeTexts.end()) {
        if (m_statTypeTexts.size() >= 4096)
            m_statTypeTexts.clear();
        at = m_statTypeTexts.insert(key, MctpTypeBaseText(packetTypeText(kind, marked, cccData, segType, hasCcc, ccc)));
    }
    // The same copy of the text as the hash's (the statistics tell it by its data).
    memo.key = key;
    memo.text = *at;
    return memo.text;
}

const MctpCommand &cPAMCTP_FWData::commandSummary(int type, const quint8 *body, int length)
{
    // The summary follows from the type, whether the body reaches 1 .. 5
    // bytes and the bytes of body[0 .. 4] the type reads.
    quint32 reads;
    switch (type) {
    case 0x00: case 0x05: reads = 1u << 1; break;
    case 0x01: reads = 1u << 1 | 1u << 2; break;
    case 0x02: reads = 1u << 4; break;
    case 0x04: case 0x09: reads = 1u << 0 | 1u << 3; break;
    case 0x07: case 0x08: reads = 1u << 3 | 1u << 4; break;
    default: reads = 0; break;
    }
    const int known = qBound(0, length, 5);
    quint64 key = quint64(type & 0xFF) | quint64(known) << 8;
    for (int i = 0; i < known; ++i)
        if (reads >> i & 1)
            key |= quint64(body[i]) << (16 + 8 * i);
    CommandMemo &m = m_commandMemo[(key * 0x9E3779B97F4A7C15ull) >> (64 - kCommandMemoBits)];
    if (m.key != key) {
        m.key = key;
        m.command = MctpCommandSummary(type, body, length);
    }
    return m.command;
}

void cPAMCTP_FWData::completeMessage(MctpMessageEntry &e, int pecReceived, int pecComputed, qint64 time)
{
    const int L = e.bytes.size();
    const auto *body = reinterpret_cast<const quint8 *>(e.bytes.constData());
    // SPDM sizes follow the algorithms negotiated. The detail view copies
    // them on the GUI thread, so they change under their own lock (the
    // table lock is held here while the segment is decoded).
    if (e.type == 5 && L >= 2) {
        const int code = body[1];
        QMutexLocker lock(&m_spdmLock);
        const SpdmSizeState before = m_spdm;
        if (code == 0xE3 || code == 0x63)
            UpdateSpdmSizes(body, L, code, m_spdm);
        else if (code == 0x83)
            m_spdm.measurementSummary = (L > 3 && body[3] != 0) ? 1 : 0;
        // A change holds from this message on (its rows' detail and later ones).
        if (m_spdm != before && m_spdmHistory.size() < kSpdmHistoryLimit) {
            if (!m_spdmHistory.empty() && m_spdmHistory.back().first >= time)
                m_spdmHistory.back().second = m_spdm;
            else
                m_spdmHistory.push_back({time, m_spdm});
        }
    }
    // The message record: kind 3, the length's low byte, four zero bytes, the message.
    const int len = L + (e.noSom ? 0 : 1);
    PARowStore *second = SecondStore();
    const qint64 number = m_messageNumber++;
    if (!second || second == RowStore())
        return;
    using namespace MessageWord;
    quint64 word = quint64(e.type & 0x7F) << TypeShift;
    if (e.noSom)
        word |= NoSom;
    if (e.sequenceError)
        word |= SeqError;
    if (e.pecError)
        word |= PecError;
    word |= quint64(pecReceived & 0xFF) << RxShift | quint64(pecComputed & 0xFF) << CalcShift;
    word |= quint64(number) << NumberShift;
    m_messageRow.ClearColumns();
    m_messageRow.time = time;
    m_messageRow.flags = (e.pecError || e.sequenceError) ? 7 : MctpMessageFlag(e.noSom ? -1 : e.type);
    const auto writeRecord = [&](quint8 *out) {
        out[0] = 3;
        out[1] = quint8(len & 0xFF);
        std::memset(out + 2, 0, 4);
        int k = 6;
        if (!e.noSom)
            out[k++] = quint8((e.ic << 7) | (e.type & 0x7F));
        if (L)
            std::memcpy(out + k, body, size_t(L));
    };
    // A record the pool takes is kept there once, a longer one in the row.
    quint8 kept[common::RowBytePool::MaxRun];
    bool pooled = false;
    if (6 + len > int(PACells::InlineBytes) && 6 + len <= int(sizeof kept)) {
        writeRecord(kept);
        pooled = common::SetPooledCompact(m_messageRow.cells, &kPooledMessageLayout, word, kept, quint32(6 + len),
                                          m_pool);
    }
    if (!pooled)
        writeRecord(m_messageRow.cells.SetCompact(&kMessageLayout, word, quint32(6 + len)));
    AddRow2(m_messageRow);
    if (auto *stat = m_ctx ? static_cast<cMCTPStat *>(m_ctx->stat2) : nullptr) {
        const qint64 rows = RowCount2();
        const qint32 index = qint32(rows > 0 ? rows - 1 : 0);
        const int type = e.noSom ? -1 : e.type;
        if (m_tablesHeld) {
            // The message is done with its summary (it is read nowhere else).
            m_messageStats.push_back({type, L, e.commandKey, std::move(e.summary), index, e.pecError != 0});
        } else {
            stat->AddMessage(type, L, e.commandKey, e.summary, index);
            if (e.pecError)
                stat->AddPecError(type, index);
        }
    }
}

bool MctpPacketPecFailed(const PAReportRecord &row)
{
    using namespace PacketWord;
    const quint8 *rec = nullptr;
    int size = 0;
    QByteArray raw;
    if (row.cells.Layout() == &kPacketLayout) {
        const quint64 w = row.cells.Fields();
        if (!(w & HeaderPath))
            return false;
        quint32 count = 0;
        rec = common::CompactRowBytes(row.cells, w & Pooled, count);
        size = int(qMin<quint32>(count, quint32(bits(w, RecordShift, 16))));
    } else if (row.cells.LayoutIndex() == 0) {
        // A row read from a file: the raw cell of its layout, and the header
        // version cell that only a packet whose header was read has.
        for (const int mode : {2, 1}) {
            const QVariant cell = row.cells.At(MctpPacketCell(mode, MctpPacketField::Raw));
            if (cell.type() != QVariant::ByteArray)
                continue;
            if (row.cells.At(MctpPacketCell(mode, MctpPacketField::HeaderVer)).toString().isEmpty())
                return false;
            raw = cell.toByteArray();
            break;
        }
        rec = reinterpret_cast<const quint8 *>(raw.constData());
        size = raw.size();
    }
    if (!rec || size < 11)
        return false;
    const int n = rec[1];
    if (n < 2 || 11 + n > size)
        return false;
    const quint8 *B = rec + 11;
    return B[n - 1] != common::SmbusPec(B, n - 1);
}

} // namespace pa::modules::mctp
