#include "pa/modules/i2c/cPAI2C_FWData.h"

#include "pa/modules/i2c/I2CModule.h"
#include "pa/modules/i2c/cI2CStat.h"

#include <QtEndian>

#include <cstring>
#include <limits>
#include <vector>

#if defined(__SSE2__) && defined(__x86_64__)
#include <emmintrin.h>
#endif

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
enum Cell { CellStatus = 0, CellAddress = 1, CellRW = 2, CellData = 3, CellAscii = 4, CellError = 5 };

// The ASCII text of data bytes: printable characters as they are, others as '.'.
QString asciiText(const quint8 *bytes, int n)
{
    QString text(n, Qt::Uninitialized);
    QChar *out = text.data();
    for (int i = 0; i < n; ++i)
        out[i] = QLatin1Char((bytes[i] >= 32 && bytes[i] <= 126) ? char(bytes[i]) : '.');
    return text;
}

// A condition code with a text of its own (out of line: the row build makes no text).
#if defined(__GNUC__)
__attribute__((noinline))
#endif
bool hasConditionText(int code) { return !I2CConditionText(code).isEmpty(); }

QString addressCellText(quint32 value, bool tenBit, bool nack)
{
    QString text = hexText(value & 0x3FF, tenBit ? 3 : 2);
    if (nack)
        text += QLatin1Char('*');
    return text;
}

// A packet row in its compact form: the field word below, then the data
// bytes, then their acknowledge bits (eight a byte, bit j of byte j / 8).
enum : quint64 {
    FieldStatusMask = 3,   // 0 a continuation piece, 1 START, 2 repeated START
    FieldRead = 1u << 2,
    FieldAddressShift = 3,   // 10 bits
    FieldTenBit = 1u << 13,
    FieldNack = 1u << 14,
    FieldReservedShift = 15,    // 4 bits
    FieldConditionShift = 19,   // 4 bits, 0 none
    FieldInfoShift = 23,        // 5 bits: the information cell + 1, 0 none
    FieldHasError = 1u << 28,
    FieldInherited = 1u << 29,   // a continuation piece: the address bits are its packet's
    FieldCountShift = 32,   // the data bytes
};
// In the block walk's table of address bytes: a byte decodeEvent takes.
constexpr quint32 kTenBitWay = 1u << 31;

// buildRow's field bits of a first piece's address byte, per address mode (0
// 7-bit, 1 8-bit, any other 7-bit without 10-bit addresses): its address,
// reserved-address class and direction; kTenBitWay where decodeEvent takes the
// byte as the first of a 10-bit address (or of a 10-bit read).
const quint32 *addressFieldBits(int mode)
{
    static const struct Tables {
        Tables()
        {
            for (int m = 0; m < 3; ++m) {
                for (int b = 0; b < 256; ++b) {
                    const int c = ClassifyReservedAddress(quint8(b));
                    const quint32 address = m == 1 ? quint32(b) : quint32(b) >> 1;
                    quint32 f = ((address & 0x3FF) << FieldAddressShift) | (quint32(c & 15) << FieldReservedShift);
                    if (b & 1)
                        f |= FieldRead;
                    if (m == 0 && c == 7)
                        f |= kTenBitWay;
                    bits[m][b] = f;
                }
            }
        }
        quint32 bits[3][256];
    } tables;
    return tables.bits[mode == 0 ? 0 : mode == 1 ? 1 : 2];
}

QVariant compactCell(const PACells &cells, int i)
{
    const quint64 f = cells.Fields();
    const int status = int(f & FieldStatusMask);
    const int info = int((f >> FieldInfoShift) & 31) - 1;
    const int condition = int((f >> FieldConditionShift) & 15);
    // The condition's text is written last, then the reserved address text,
    // over the packet's own cells.
    if (condition && (i == info || i == CellError)) {
        const QString text = I2CConditionText(condition);
        if (!text.isEmpty()) {
            const bool inError = (f & FieldHasError) && (condition == 12 || condition == 14);
            if (inError ? i == CellError : i == info)
                return text;
        }
    }
    if (status && i == info)
        return ReservedAddressText(int((f >> FieldReservedShift) & 15));
    const int n = int(f >> FieldCountShift);
    switch (i) {
    case CellStatus:
        return status ? QVariant(int(status == 2 ? StatusRepeatStart : StatusStart)) : QVariant();
    case CellAddress:
        return status ? QVariant(addressCellText(quint32(f >> FieldAddressShift), f & FieldTenBit, f & FieldNack))
                      : QVariant();
    case CellRW:
        return QVariant(int((f & FieldRead) ? StatusRead : StatusWrite));
    case CellData: {
        if (n == 0)
            return QVariant();
        const quint8 *bytes = cells.Bytes();
        const quint8 *bits = bytes + n;
        QByteArray blob(1 + 2 * n, Qt::Uninitialized);
        char *out = blob.data();
        out[0] = 2;
        std::memcpy(out + 1, bytes, size_t(n));
        for (int j = 0; j < n; ++j)
            out[1 + n + j] = char((bits[j >> 3] >> (j & 7)) & 1);
        return blob;
    }
    case CellAscii:
        return n ? QVariant(asciiText(cells.Bytes(), n)) : QVariant();
    default:
        return QVariant();
    }
}

// The record search's judgement of the Address, Data and ASCII cells from the
// fields: the same texts compactCell makes, matched without making them.
// The fixed texts of the information and error cells: a reserved address's
// (codes 0 .. 8) and a condition's (16 + its code).
QString fixedText(int code) { return code >= 16 ? I2CConditionText(code - 16) : ReservedAddressText(code); }

// The code of the fixed text cell i shows (as compactCell makes it), -1 none.
int fixedTextCode(quint64 f, int i)
{
    const int status = int(f & FieldStatusMask);
    const int info = int((f >> FieldInfoShift) & 31) - 1;
    const int condition = int((f >> FieldConditionShift) & 15);
    if (condition && (i == info || i == CellError) && !I2CConditionText(condition).isEmpty()) {
        const bool inError = (f & FieldHasError) && (condition == 12 || condition == 14);
        if (inError ? i == CellError : i == info)
            return 16 + condition;
    }
    if (status && i == info)
        return int((f >> FieldReservedShift) & 15);
    return -1;
}

int compactMatch(const PACells &cells, int i, int format, const PANeedle &needle)
{
    static const char kHex[] = "0123456789ABCDEF";
    const quint64 f = cells.Fields();
    const int info = int((f >> FieldInfoShift) & 31) - 1;
    if (!needle.ascii)
        return -1;   // a needle not in ASCII
    if (i == info || i == CellError) {
        if (format != 1)
            return -1;
        const int code = fixedTextCode(f, i);
        if (code >= 0)
            return needle.FoundInFixedText(code, fixedText) ? 1 : 0;
        if (i == info)
            return -1;   // the cell's own text, written over
    }
    const int status = int(f & FieldStatusMask);
    const int n = int(f >> FieldCountShift);
    switch (i) {
    case CellAddress: {
        if (format != 1)
            return -1;
        if (!status || !needle.dumpChars || needle.upper.size() > 4)
            return 0;   // at most three digits and the NACK mark
        const quint32 v = quint32(f >> FieldAddressShift) & 0x3FF;
        char text[4];
        int len = 0;
        for (int d = (f & FieldTenBit) ? 2 : 1; d >= 0; --d)
            text[len++] = kHex[(v >> (4 * d)) & 0xF];
        if (f & FieldNack)
            text[len++] = '*';
        return needle.FoundIn(text, len, true) ? 1 : 0;
    }
    case CellData: {
        if (format != 4)
            return -1;
        if (n == 0 || !needle.dumpChars || needle.upper.size() > 4 * n)
            return 0;   // at most four characters a byte
        // Per byte two hexadecimal digits, '*' for a byte not acknowledged, a
        // blank: the needle is judged on the bytes and their acknowledge bits.
        const quint8 *bytes = cells.Bytes();
        return needle.FoundInMarkedDump(bytes, bytes + n, n) ? 1 : 0;
    }
    case CellAscii: {
        if (format != 1)
            return -1;
        if (n == 0 || needle.upper.size() > n)
            return 0;   // one character a byte
        // Upper-cased as compactCell makes it: the needle is upper-case too.
        static const struct Upper {
            Upper()
            {
                for (int b = 0; b < 256; ++b)
                    c[b] = (b >= 'a' && b <= 'z') ? char(b - 32) : (b >= 32 && b <= 126) ? char(b) : '.';
            }
            char c[256];
        } upper;
        return needle.FoundInMappedBytes(cells.Bytes(), n, upper.c) ? 1 : 0;
    }
    case CellStatus:
        return status ? -1 : 0;
    case CellRW:
        return -1;
    default:
        // Only a condition's text may stand in the error cell; no other cell exists.
        return i == CellError && ((f >> FieldConditionShift) & 15) ? -1 : 0;
    }
}

// The status and RW codes for the record search, as compactCell gives them.
int compactNumber(const PACells &cells, int i, qint64 &value)
{
    const quint64 f = cells.Fields();
    const int info = int((f >> FieldInfoShift) & 31) - 1;
    if (i == info)
        return -1;
    const int status = int(f & FieldStatusMask);
    if (i == CellStatus) {
        if (!status)
            return 0;
        value = status == 2 ? StatusRepeatStart : StatusStart;
        return 1;
    }
    if (i == CellRW) {
        value = (f & FieldRead) ? StatusRead : StatusWrite;
        return 1;
    }
    return -1;
}

// Every cell but the data, its ASCII text and a text written over the
// information or error cell follows from the field word.
quint32 compactWordCells(const PACells &cells)
{
    const quint64 f = cells.Fields();
    quint32 cellsOfWord = ~((1u << CellData) | (1u << CellAscii));
    const int info = int((f >> FieldInfoShift) & 31) - 1;
    if (info >= 0 && info < 32 && fixedTextCode(f, info) < 0)
        cellsOfWord &= ~(1u << info);
    if (((f >> FieldConditionShift) & 15) && fixedTextCode(f, CellError) < 0)
        cellsOfWord &= ~(1u << CellError);
    return cellsOfWord;
}

// The block walk's classes of event words, by the word's bits 9 .. 16 (STOP,
// repeated START, START, byte done, condition): a data byte, a START, a
// repeated START or a STOP alone, with no condition to report (12 .. 14);
// every other word is EventOther.
enum EventKind { EventData, EventStart, EventRestart, EventStop, EventOther };
struct EventClasses {
    constexpr EventClasses() : kind()
    {
        for (int i = 0; i < 256; ++i) {
            const int flags = i & 0xF, condition = i >> 4;
            int k = EventOther;
            if (condition < 12 || condition > 14)
                k = flags == 8 ? EventData : flags == 4 ? EventStart : flags == 2 ? EventRestart
                  : flags == 1 ? EventStop : EventOther;
            kind[i] = quint8(k);
        }
    }
    quint8 kind[256];
};
constexpr EventClasses kEventClasses;
inline int eventClass(quint32 w) { return kEventClasses.kind[(w >> 9) & 0xFF]; }

const PACompactLayout kCompactRow{&compactCell, &compactMatch, &compactNumber, nullptr, &compactWordCells};
} // namespace

bool I2CCompactPacketView(const PAReportRecord &row, I2CPacketView &out)
{
    if (row.cells.Layout() != &kCompactRow)
        return false;
    const quint64 f = row.cells.Fields();
    const int info = int((f >> FieldInfoShift) & 31) - 1;
    if (info >= CellAddress && info <= CellData)
        return false;   // a text written over one of them
    const int status = int(f & FieldStatusMask);
    out.hasAddress = status != 0;
    out.address = status ? quint32((f >> FieldAddressShift) & 0x3FF) : 0;
    out.tenBit = status && (f & FieldTenBit);
    out.nack = status && (f & FieldNack);
    out.rw = (f & FieldRead) ? StatusRead : StatusWrite;
    out.count = int(f >> FieldCountShift);
    out.data = out.count ? row.cells.Bytes() : nullptr;
    out.inherited = !status && (f & FieldInherited);
    if (out.inherited) {
        out.headAddress = quint32((f >> FieldAddressShift) & 0x3FF);
        out.headTenBit = f & FieldTenBit;
        out.headNack = f & FieldNack;
    }
    return true;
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

inline qint32 cPAI2C_FWData::pendingRow() const
{
    // The next row's index is the store's count: rows the capture, the legend or
    // the walker ("*** Data Lost") added since the last packet count too.
    return qint32(RowCount());
}

inline void cPAI2C_FWData::noteAddress(cI2CStat *st, qint32 value, int ack, int width)
{
    if (m_statHeld)
        st->NoteAddressHeld(pendingRow(), value, ack, width);
    else
        st->NoteAddress(pendingRow(), value, ack, width);
}

void cPAI2C_FWData::flushDataBytes()
{
    if (m_count > m_statFrom) {
        if (cI2CStat *st = stat())
            st->NoteDataBytes(pendingRow(), m_acks + m_statFrom, m_count - m_statFrom);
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

inline void cPAI2C_FWData::closePacket()
{
    m_inPacket = m_repeated = m_stopSeen = m_continuation = false;
    m_headerPending = m_readAfterRestart = m_tenBitPacket = m_addressKnown = false;
    m_count = 0;
    m_statFrom = 0;
    m_pieces = 0;
}

inline void cPAI2C_FWData::beginPacket(bool start, bool restart)
{
    if (m_count > 0) {
        emitPiece(false);
        m_count = 0;
    }
    m_statFrom = 0;
    m_inPacket = true;
    m_stopSeen = false;
    m_repeated = restart;
    m_continuation = false;
    m_firstAddress = -1;
    m_pieces = 0;
    m_headerPending = m_readAfterRestart = m_tenBitPacket = false;
    if (start) {
        m_addressKnown = false;
        m_address10 = 0;
        m_address10Shifted = 0;
    }
    m_packetStart = m_runningTime;
}

inline bool cPAI2C_FWData::decodeEvent(quint32 w, cI2CStat *st, cI2CParam *pr)
{
    if (!st || !pr)
        return false;
    return decodeStep(w, st, pr);
}

inline bool cPAI2C_FWData::decodeStep(quint32 w, cI2CStat *st, cI2CParam *pr)
{
    const qint32 cond = qint32((w >> 13) & 0xF);
    const bool start = (w >> 11) & 1;
    const bool restart = (w >> 10) & 1;

    if (cond >= 12 && cond <= 14)
        m_pendingCondition = cond;

    if (start || restart)
        beginPacket(start, restart);

    if (((w >> 9) & 1) && m_inPacket)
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

    if (((w >> 12) & 1) && m_inPacket) {
        const quint8 b = quint8(w >> 1);
        const int k = int(w & 1);
        const int mode = pr->AddressMode();
        bool isData = false;
        if (m_count == 0) {
            m_width = mode == 1 ? 8 : 7;
            const int c = ClassifyReservedAddress(b);
            m_reserved = quint8(c);   // the class of m_bytes[0], for the packet's row
            if (mode == 0 && c == 7 && (b & 1) == 0) {
                m_width = 10;
                m_headerPending = true;
                m_readAfterRestart = m_tenBitPacket = m_addressKnown = false;
            } else if (mode == 0 && c == 7 && m_repeated && m_addressKnown &&
                       ((b >> 1) & 3) == ((m_address10 >> 8) & 3)) {
                m_width = 10;
                m_tenBitPacket = m_readAfterRestart = true;
                m_headerPending = false;
                if (m_statHeld)
                    st->NoteAddress10ReadHeld(pendingRow(), m_address10Shifted, b, k);
                else
                    st->NoteAddress10Read(pendingRow(), m_address10Shifted, b, k);
            } else {
                if (mode == 0 && c == 7)
                    m_width = 7;
                m_headerPending = m_readAfterRestart = m_tenBitPacket = m_addressKnown = false;
                noteAddress(st, b, k, m_width);
            }
        } else if (m_width == 10 && m_headerPending) {
            m_addressKnown = m_tenBitPacket = true;
            m_headerPending = false;
            m_address10 = ((m_bytes[0] & 0x06) << 7) | b;
            m_address10Shifted = m_address10 << 1;
            noteAddress(st, m_address10Shifted, k, 10);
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

void cPAI2C_FWData::slowStep(quint32 w, cI2CStat *st, cI2CParam *pr)
{
    decodeStep(w, st, pr);
}

bool cPAI2C_FWData::OnEvent()
{
    // The fields the walker cut, as the event word they came from.
    const quint32 w = quint32(m_ack & 1) | (quint32(m_data & 0xFF) << 1) | (quint32(m_stop & 1) << 9) |
                      (quint32(m_restart & 1) << 10) | (quint32(m_start & 1) << 11) |
                      (quint32(m_byteDone & 1) << 12) | (quint32(m_cond & 0xF) << 13);
    return decodeEvent(w, stat(), param());
}

void cPAI2C_FWData::emitPiece(bool cut)
{
    cI2CStat *st = stat();
    if (!st)
        return;
    const int from = m_statFrom;
    const int n = m_count - from;
    m_statFrom = m_count;
    const qint32 row = pendingRow();
    int dataFrom = -1;
    int nacks = buildRow(dataFrom);
    if (nacks < 0 || dataFrom != from)
        nacks = cI2CStat::NackCount(m_acks + from, n);
    if (m_statHeld)
        st->NoteClosePieceHeld(row, n, nacks, cut);
    else
        st->NoteClosePiece(row, n, nacks, cut);
}

inline void cPAI2C_FWData::emitShortPiece(cI2CStat *st, cI2CParam *pr, qint64 rowBase, quint64 head, quint64 data,
                                          quint32 acks)
{
    static_assert(PACells::InlineBytes >= 9, "eight data bytes and their acknowledge bits lie in place");
    // The number of bits set in a byte.
    static constexpr struct Ones {
        constexpr Ones() : n()
        {
            for (int b = 0; b < 256; ++b)
                n[b] = quint8((b & 1) + ((b >> 1) & 1) + ((b >> 2) & 1) + ((b >> 3) & 1) + ((b >> 4) & 1) +
                              ((b >> 5) & 1) + ((b >> 6) & 1) + ((b >> 7) & 1));
        }
        quint8 n[256];
    } ones;
    const int n = m_count - 1;
    const qint32 rowIndex = qint32(rowBase + m_staged);
    m_statFrom = m_count;
    PAReportRecord &row = *RowStore()->StageRow(m_staged);
    row.time = m_packetStart;
    // As buildRow leaves it for a first piece. (The packet's address for its
    // continuation pieces is not kept: the piece ends the packet.)
    pr->SetLastTenBit(false);
    row.flags = (head & FieldRead) ? 2 : 3;
    const quint64 f = head | (quint64(n) << FieldCountShift) | m_tableFields;
    quint8 *out = row.cells.SetCompact(&kCompactRow, f, quint32(n + (n + 7) / 8));
    // In place: the bytes, then their acknowledge bits (zero bytes after them).
    std::memcpy(out, &data, sizeof(data));
    out[n] = quint8(acks);
    EndRow(row);
    // With the address byte's count the walk held back.
    st->NoteShortPieceHeld(rowIndex, m_bytes[0], m_acks[0], m_width, n, ones.n[acks & 0xFF]);
}

void cPAI2C_FWData::EmitRow()
{
    if (m_count == 0 || !stat())
        return;
    flushDataBytes();
    stat()->NoteSettle(pendingRow());
    int dataFrom = 0;
    buildRow(dataFrom);
}

inline void cPAI2C_FWData::refreshTableFields()
{
    if (m_tableFieldsOf != m_columnCount) {
        // The bits of the table's layout, made again when the table changes.
        m_tableFieldsOf = m_columnCount;
        m_tableFields = quint64(InfoCell() + 1) << FieldInfoShift;
        if (m_columnCount >= 8)
            m_tableFields |= FieldHasError;
    }
}

int cPAI2C_FWData::buildRow(int &dataFrom)
{
    if (m_count == 0)
        return -1;
    cI2CStat *st = stat();
    cI2CParam *pr = param();
    if (!st || !pr)
        return -1;
    const bool hasError = m_columnCount >= 8;

    PAReportRecord &row = BeginRow();
    row.time = m_packetStart;

    int reserved = 8;
    quint32 address = 0;
    bool nack = false;
    if (!m_continuation) {
        reserved = m_reserved;
        pr->SetLastTenBit(m_tenBitPacket);
        if (m_tenBitPacket) {
            address = quint32(m_address10 & 0x3FF);
            nack = m_readAfterRestart ? m_acks[0] : (m_count > 1 && m_acks[1]);
        } else {
            address = pr->AddressMode() == 1 ? m_bytes[0] : (m_bytes[0] >> 1);
            nack = m_acks[0];
        }
        m_headAddress = address;
        m_headTenBit = m_tenBitPacket;
        m_headNack = nack;
    }
    const int addressByte = m_continuation ? m_firstAddress : m_bytes[0];
    const bool read = addressByte & 1;
    quint8 colour = read ? 2 : 3;

    int first = 1;
    if (m_continuation)
        first = 0;
    else if (m_tenBitPacket && !m_readAfterRestart)
        first = 2;
    const int n = m_count > first ? m_count - first : 0;
    dataFrom = qMin(first, m_count);

    int condition = 0;
    bool conditionIsError = false;
    if (m_pendingCondition) {
        if (hasConditionText(m_pendingCondition)) {
            condition = m_pendingCondition;
            conditionIsError = hasError && (condition == 12 || condition == 14);
            if (conditionIsError)
                colour = 0;
        }
        m_pendingCondition = 0;
    }
    row.flags = colour;

    if (&row != &m_scratchRow) {
        // A row built in the store: compact, its cells are made when read.
        quint64 f = quint64(n) << FieldCountShift;
        if (!m_continuation) {
            f |= m_repeated ? 2 : 1;
            f |= quint64(address & 0x3FF) << FieldAddressShift;
            if (m_tenBitPacket)
                f |= FieldTenBit;
            if (nack)
                f |= FieldNack;
            f |= quint64(reserved & 15) << FieldReservedShift;
        } else {
            f |= FieldInherited | (quint64(m_headAddress & 0x3FF) << FieldAddressShift);
            if (m_headTenBit)
                f |= FieldTenBit;
            if (m_headNack)
                f |= FieldNack;
        }
        if (read)
            f |= FieldRead;
        f |= quint64(condition & 15) << FieldConditionShift;
        refreshTableFields();
        f |= m_tableFields;
        const quint32 size = quint32(n + (n + 7) / 8);
        quint8 *out = row.cells.SetCompact(&kCompactRow, f, size);
        const quint8 *bytes = m_bytes + first;
        const quint8 *acks = m_acks + first;
        quint8 *bits = out + n;
        if (n <= 8) {
            // The usual short packet: its bytes and acknowledge bits were stored
            // one at a time just before, so they are read back one at a time
            // (a wider load of them would wait for the stores to drain).
            quint32 gathered = 0;
            int nacks = 0;
            for (int j = 0; j < n; ++j) {
                out[j] = bytes[j];
                const quint32 a = acks[j] & 1;
                gathered |= a << j;
                nacks += int(a);
            }
            if (n)
                bits[0] = quint8(gathered);
            EndRow(row);
            return nacks;
        }
        std::memcpy(out, bytes, size_t(n));
        int nacks = 0;
        for (int j = 0; j < n; j += 8) {
            // Eight acknowledge bytes (0 or 1) to the bits of one byte: the
            // multiplication gathers byte k's low bit at bit 56 + k.
            const int m = qMin(8, n - j);
            quint64 x = 0;
            std::memcpy(&x, acks + j, size_t(m));
            x = qFromLittleEndian(x);
            x &= 0x0101010101010101ull;
            bits[j >> 3] = quint8((x * 0x0102040810204080ull) >> 56);
            nacks += int((x * 0x0101010101010101ull) >> 56);   // the sum of the eight bits
        }
        EndRow(row);
        return nacks;
    }

    buildPlainRow(row, address, nack, read, first, n, reserved, condition, conditionIsError);
    return -1;
}

void cPAI2C_FWData::buildPlainRow(PAReportRecord &row, quint32 address, bool nack, bool read, int first, int n,
                                  int reserved, int condition, bool conditionIsError)
{
    if (!m_continuation) {
        row.cells[CellStatus] = m_repeated ? StatusRepeatStart : StatusStart;
        row.cells[CellAddress] = addressText(address, m_tenBitPacket, nack);
    }
    row.cells[CellRW] = read ? StatusRead : StatusWrite;
    if (n > 0) {
        row.cells[CellData] = MakeRawBytesBlob2(m_bytes + first, m_acks + first, n);
        row.cells[CellAscii] = asciiText(m_bytes + first, n);
    }
    if (!m_continuation)
        SetInfoText(row, ReservedAddressText(reserved));
    if (condition) {
        if (conditionIsError)
            row.cells[CellError] = I2CConditionText(condition);
        else
            SetInfoText(row, I2CConditionText(condition));
    }
    EndRow(row);
}

void cPAI2C_FWData::BeginDecode(int bytes, bool trace)
{
    if (m_started)
        FinishDecode();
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

// The block walk's running state, kept in locals by the loops and handed
// between them at the first event word of a run of words.
struct cPAI2C_FWData::WalkState {
    cI2CStat *st;
    cI2CParam *pr;
    const quint32 *addressBits;   // addressFieldBits() of the address mode
    qint64 rowBase;               // the row count less the staged rows
    qint32 width;                 // of an address byte (7 or 8)
    bool shortRows;               // rows are built in the store for the current table
    qint32 count;                 // m_count
    qint32 room;                  // data bytes the loop may still take into the piece
    // The piece's first eight data bytes (byte k at bit 8k) and their
    // acknowledge bits (bit k) as the loop takes them, for emitShortPiece.
    quint64 data;
    quint32 acks;
    int traceCount;
    // The batch's last sample time: an event is sampled at a later running
    // time only (none yet: below every time; not tracing: above every time).
    qint64 lastSample;
};

inline qint32 cPAI2C_FWData::dataRoom() const
{
    const bool inRun = m_inPacket && m_count > 0 && !(m_width == 10 && m_headerPending);
    return inRun ? (m_pieces == 0 ? 65409 : 65408) - m_count : 0;
}

inline cPAI2C_FWData::DataPairs cPAI2C_FWData::takeDataPairs(const quint32 *p, qint32 count, int traceCount)
{
    // The leading pairs of the four at p that are a plain time word of at
    // least one tick followed by a data byte, taken as AdvanceTime and the
    // block walk's step would take them one by one. The running time is
    // below 2^62, the tick below 2^30: a pair adds less than 2^59 to it, so
    // no lane's time saturates, and each pair's time is later than the one
    // before (every event is sampled). All four lanes are written (trace
    // samples, bytes, acknowledge bits); those past the taken ones are
    // written again before they count.
    const quint64 tick = m_tick;
    const qint64 now = m_runningTime;
#if defined(__SSE2__) && defined(__x86_64__)
    const __m128i *q = reinterpret_cast<const __m128i *>(p);
    const __m128i v0 = _mm_loadu_si128(q), v1 = _mm_loadu_si128(q + 1);
    // The pairs' time words and event words.
    const __m128i t = _mm_castps_si128(_mm_shuffle_ps(_mm_castsi128_ps(v0), _mm_castsi128_ps(v1), 0x88));
    const __m128i e = _mm_castps_si128(_mm_shuffle_ps(_mm_castsi128_ps(v0), _mm_castsi128_ps(v1), 0xDD));
    auto eq = [](__m128i x, int mask, int want) __attribute__((always_inline)) {
        return _mm_cmpeq_epi32(_mm_and_si128(x, _mm_set1_epi32(mask)), _mm_set1_epi32(want));
    };
    // A time word without lost data, with ticks; an event word of class
    // EventData: its byte-done flag alone and no condition of 12 .. 14 (bits
    // 3 and 2 of the condition set, not all four).
    const __m128i time = _mm_andnot_si128(eq(t, 0x1FFFFFFF, 0), eq(t, int(0xE0000000u), int(0xC0000000u)));
    const __m128i condition = _mm_andnot_si128(eq(e, 0x1E000, 0x1E000), eq(e, 0x18000, 0x18000));
    const __m128i good = _mm_and_si128(time, _mm_andnot_si128(condition, eq(e, int(0xC0001E00u), int(0x80001000u))));
    const int k = __builtin_ctz(quint32(_mm_movemask_ps(_mm_castsi128_ps(good))) ^ 0x1Fu);
    if (k == 0)
        return {0, 0};
    // The running time after each pair: its ticks times the tick, summed from `now`.
    const __m128i ticks = _mm_set_epi32(0, 0x1FFFFFFF, 0, 0x1FFFFFFF);
    const __m128i tickv = _mm_set1_epi64x(qint64(tick));
    const __m128i d0 = _mm_mul_epu32(_mm_and_si128(v0, ticks), tickv);
    const __m128i d1 = _mm_mul_epu32(_mm_and_si128(v1, ticks), tickv);
    const __m128i t0 = _mm_add_epi64(_mm_set1_epi64x(now), _mm_add_epi64(d0, _mm_slli_si128(d0, 8)));
    const __m128i t1 = _mm_add_epi64(_mm_unpackhi_epi64(t0, t0), _mm_add_epi64(d1, _mm_slli_si128(d1, 8)));
    _mm_storeu_si128(reinterpret_cast<__m128i *>(m_traceTimes + traceCount), t0);
    _mm_storeu_si128(reinterpret_cast<__m128i *>(m_traceTimes + traceCount + 2), t1);
    // Each event word's levels (bits 17 .. 27), byte (bits 1 .. 8) and acknowledge bit (bit 0).
    const __m128i levels = _mm_and_si128(_mm_srli_epi32(e, 17), _mm_set1_epi32(0x7FF));
    _mm_storel_epi64(reinterpret_cast<__m128i *>(m_traceLevels + traceCount), _mm_packs_epi32(levels, levels));
    const __m128i bytes = _mm_and_si128(_mm_srli_epi32(e, 1), _mm_set1_epi32(0xFF));
    const __m128i ackBits = _mm_and_si128(e, _mm_set1_epi32(1));
    const __m128i packed = _mm_packs_epi32(bytes, ackBits);
    const quint64 bytesAcks = quint64(_mm_cvtsi128_si64(_mm_packus_epi16(packed, packed)));
    const quint32 laneBytes = quint32(bytesAcks), laneAcks = quint32(bytesAcks >> 32);
    std::memcpy(m_bytes + count, &laneBytes, sizeof(laneBytes));
    std::memcpy(m_acks + count, &laneAcks, sizeof(laneAcks));
    // The acknowledge bits, bit j for pair j.
    const quint32 ackMask = quint32(_mm_movemask_ps(_mm_castsi128_ps(_mm_slli_epi32(e, 31))));
#else
    int k = 0;
    while (k < 4) {
        const quint32 t = p[2 * k], e = p[2 * k + 1];
        if ((t & 0xE0000000u) != 0xC0000000u || !(t & 0x1FFFFFFFu) || (e & 0xC0000000u) != 0x80000000u ||
            eventClass(e) != EventData)
            break;
        ++k;
    }
    if (k == 0)
        return {0, 0};
    quint32 laneBytes = 0;
    quint32 ackMask = 0;
    qint64 t = now;
    for (int j = 0; j < k; ++j) {
        const quint32 e = p[2 * j + 1];
        t += qint64((p[2 * j] & 0x1FFFFFFFu) * tick);
        m_traceTimes[traceCount + j] = t;
        m_traceLevels[traceCount + j] = quint16((e >> 17) & 0x7FF);
        m_bytes[count + j] = quint8(e >> 1);
        m_acks[count + j] = quint8(e & 1);
        laneBytes |= quint32(quint8(e >> 1)) << (8 * j);
        ackMask |= (e & 1) << j;
    }
#endif
    // As the k-th pair's AdvanceTime and step leave them.
    const quint32 *const lastPair = p + 2 * (k - 1);
    m_lastDelta = qint64((lastPair[0] & 0x1FFFFFFFu) * tick);
    m_lastEvent = lastPair[1];
    m_dataLost = 0;
    m_runningTime = m_traceTimes[traceCount + k - 1];
    return {laneBytes & (~quint32(0) >> (32 - 8 * k)), (ackMask & ((1u << k) - 1)) | (quint32(k) << 8)};
}

// The block walk's place in the words and the open piece's state that its
// loops keep in registers.
struct cPAI2C_FWData::Cursor {
    const quint32 *p;
    qint32 count;   // m_count
    qint32 room;    // data bytes the walk may still take into the piece
    // The piece's first eight data bytes (byte k at bit 8k) and their
    // acknowledge bits (bit k), for emitShortPiece.
    quint64 data;
    quint32 acks;
    int traceCount;
    qint64 lastSample;
};

namespace {
// The class of a pair's event word e when its time word t has ticks and no
// lost data, EventOther for any other pair.
inline int pairClass(quint32 t, quint32 e)
{
    // t is 0xC0000001 .. 0xDFFFFFFF, e's top bits are 10.
    const bool ok = (t - 0xC0000001u <= 0x1FFFFFFEu) & (e - 0x80000000u < 0x40000000u);
    return ok ? eventClass(e) : EventOther;
}
} // namespace

inline void cPAI2C_FWData::noteHeldAddress(const WalkState &ws)
{
    // The count of the held piece's address byte, held back for its close
    // (emitShortPiece notes both at once): noted now, the piece no longer held.
    if (m_shortHeld) {
        ws.st->NoteAddressHeld(qint32(ws.rowBase + m_staged), m_bytes[0], m_acks[0], ws.width);
        m_shortHeld = false;
    }
}

inline void cPAI2C_FWData::closeStep(Cursor &c, const WalkState &ws, int kind)
{
    m_count = c.count;
    const bool stop = kind == EventStop;
    if (stop & !m_inPacket)
        return;   // a STOP outside a packet: nothing
    if (c.count > 0) {
        if (m_shortHeld && c.count <= 9) {
            emitShortPiece(ws.st, ws.pr, ws.rowBase, m_shortHead, c.data, c.acks);
        } else {
            noteHeldAddress(ws);
            emitPiece(false);
        }
    }
    m_shortHeld = false;
    c.count = 0;
    c.room = 0;
    // closePacket() for a STOP, beginPacket() for a START or a repeated
    // START (the piece is emitted), without a branch on which of the three it is.
    const bool start = kind == EventStart;
    const bool restart = kind == EventRestart;
    m_count = 0;
    m_statFrom = 0;
    m_pieces = 0;
    m_inPacket = !stop;
    m_repeated = restart;
    m_stopSeen = m_continuation = false;
    m_headerPending = m_readAfterRestart = m_tenBitPacket = false;
    m_addressKnown = m_addressKnown && restart;
    m_address10 = start ? 0 : m_address10;
    m_address10Shifted = start ? 0 : m_address10Shifted;
    const qint32 firstAddress = m_firstAddress;
    m_firstAddress = stop ? firstAddress : -1;
    const qint64 packetStart = m_packetStart;
    m_packetStart = stop ? packetStart : m_runningTime;
}

inline void cPAI2C_FWData::addressStep(Cursor &c, const WalkState &ws, quint32 w, quint32 bits)
{
    const quint8 b = quint8(w >> 1);
    m_width = ws.width;
    m_reserved = quint8((bits >> FieldReservedShift) & 15);
    m_headerPending = m_readAfterRestart = m_tenBitPacket = m_addressKnown = false;
    m_bytes[0] = b;
    m_acks[0] = quint8(w & 1);
    c.count = m_count = 1;
    m_statFrom = 1;
    c.room = (m_pieces == 0 ? 65409 : 65408) - 1;
    m_shortHead = quint64(bits) | (m_repeated ? 2 : 1) | ((w & 1) ? quint64(FieldNack) : 0);
    c.data = 0;
    c.acks = 0;
    // emitShortPiece may close the piece: no condition to report, its row
    // built in the store for the current table.
    m_shortHeld = ws.shortRows && m_pendingCondition == 0;
    if (!m_shortHeld)
        ws.st->NoteAddressHeld(qint32(ws.rowBase + m_staged), b, int(w & 1), ws.width);
}

inline void cPAI2C_FWData::takePair(Cursor &c, quint32 t, quint32 e)
{
    // As AdvanceTime and the step: the running time is below 2^63 less 2^59
    // (no saturation) and the pair's time is later than the last sample's.
    const qint64 delta = qint64((t & 0x1FFFFFFFu) * m_tick);
    m_lastDelta = delta;
    m_dataLost = 0;
    const qint64 now = m_runningTime + delta;
    m_runningTime = now;
    m_lastEvent = e;
    m_traceTimes[c.traceCount] = now;
    m_traceLevels[c.traceCount] = quint16((e >> 17) & 0x7FF);
    ++c.traceCount;
    c.lastSample = now;
    c.p += 2;
}

void cPAI2C_FWData::packetRun(Cursor &cursor, const WalkState &ws, const quint32 *last)
{
    Cursor c = cursor;
    for (;;) {
        // The running time is below 2^62: four data pairs, a close, a START
        // and an address add less than 2^62 to it. Eight words before
        // `last` leave the trace batch room for four samples (the run adds
        // fewer samples than the batch has room for).
        if (!(last - c.p >= 8 && c.room >= 4 && quint64(m_runningTime) < (quint64(1) << 62)))
            break;
        const DataPairs got = takeDataPairs(c.p, c.count, c.traceCount);
        const qint32 k = qint32(got.acksAndCount >> 8);
        // Past the eighth data byte these are not read (the piece is not short).
        c.data |= quint64(got.bytes) << ((8 * c.count - 8) & 63);
        c.acks |= (got.acksAndCount & 0xFF) << ((c.count - 1) & 31);
        // The event just taken was sampled: the last sample is at the running time.
        c.lastSample = m_runningTime;
        c.p += 2 * k;
        c.count += k;
        c.room -= k;
        c.traceCount += k;
        if (k == 4)
            continue;
        // The run's end (at least two words before `last`): a STOP or a
        // repeated START alone that closes a short piece.
        if (!(m_shortHeld && c.count <= 9))
            break;
        const int close = pairClass(c.p[0], c.p[1]);
        if (close != EventStop && close != EventRestart)
            break;
        takePair(c, c.p[0], c.p[1]);
        closeStep(c, ws, close);
        if (close == EventStop) {
            // The next packet's START.
            if (last - c.p < 2 || pairClass(c.p[0], c.p[1]) != EventStart)
                break;
            takePair(c, c.p[0], c.p[1]);
            closeStep(c, ws, EventStart);
        }
        // Its address byte, of a 7-bit or 8-bit packet.
        if (last - c.p < 2 || pairClass(c.p[0], c.p[1]) != EventData)
            break;
        const quint32 w = c.p[1];
        const quint32 bits = ws.addressBits[quint8(w >> 1)];
        if (bits & kTenBitWay)
            break;
        takePair(c, c.p[0], w);
        addressStep(c, ws, w, bits);
    }
    cursor = c;
}

qint64 cPAI2C_FWData::walkFrom(qint64 i, qint64 end, WalkState &ws)
{
    // Data bytes inside a packet (an event word with only "byte done" set,
    // no condition to report, in a piece that is not full), START, repeated
    // START and STOP alone, the address byte of a 7-bit or 8-bit packet and
    // time words without lost data are handled in the loop itself; every
    // other word takes the decoder's way. The loop keeps the piece's byte
    // count and the trace batch's fill in its cursor, written back before
    // any call that reads them.
    const quint32 *const last = m_words + end;
    cI2CStat *const st = ws.st;
    cI2CParam *const pr = ws.pr;
    Cursor c{m_words + i, ws.count, ws.room, ws.data, ws.acks, ws.traceCount, ws.lastSample};
    // After an address byte or a data byte, while tracing (not tracing, the
    // last sample's time is above every time), the packet's further (time
    // word, event word) pairs of bus traffic are taken by packetRun: its data
    // bytes up to four pairs at a time, the STOP or repeated START that
    // closes a short piece, the next START and the next packet's address
    // byte, and so on.
    const quint64 tick = m_tick;
    const bool pairsOk =
        tick > 0 && tick < (quint64(1) << 30) && c.lastSample != std::numeric_limits<qint64>::max();
    auto run = [&]() __attribute__((always_inline)) {
        if (!(pairsOk && last - c.p >= 8 && c.room >= 4))
            return;
        // Out of line: this loop keeps its own registers.
        Cursor r = c;
        packetRun(r, ws, last);
        c = r;
    };
    // One event word's step.
    auto step = [&](const quint32 w) __attribute__((always_inline)) {
        m_lastEvent = w;
        if (const qint64 now = m_runningTime; now > c.lastSample) {
            // As CollectTrace: a sample at the time of the one before is not collected.
            m_traceTimes[c.traceCount] = now;
            m_traceLevels[c.traceCount] = quint16((w >> 17) & 0x7FF);
            ++c.traceCount;
            c.lastSample = now;
        }
        const int kind = eventClass(w);
        if (__builtin_expect(kind == EventData, 1) && c.room > 0) {
            const quint32 a = w & 1;
            m_bytes[c.count] = quint8(w >> 1);
            m_acks[c.count] = quint8(a);
            // Past the eighth data byte these are not read (the piece is not short).
            c.data |= quint64(quint8(w >> 1)) << ((8 * c.count - 8) & 63);
            c.acks |= a << ((c.count - 1) & 31);
            ++c.count;
            --c.room;
            run();
            return;
        }
        m_count = c.count;
        if (kind != EventOther) {
            if (kind != EventData) {
                closeStep(c, ws, kind);
                return;
            }
            if (c.count == 0 && m_inPacket) {
                const quint32 bits = ws.addressBits[quint8(w >> 1)];
                if (!(bits & kTenBitWay)) {
                    addressStep(c, ws, w, bits);
                    run();
                    return;
                }
            }
        }
        noteHeldAddress(ws);
        slowStep(w, st, pr);
        c.count = m_count;
        c.room = dataRoom();
    };
    // Each event word's step, the words before it walked as the walker does.
    const quint32 *p = c.p;
    for (;;) {
        quint32 w;
        do {
            if (p == last)
                goto done;
            w = *p++;
            if (!(w & 0x80000000u))
                continue;   // filler
            if ((w & 0xE0000000u) == 0xC0000000u) {
                AdvanceTime(w);
                continue;
            }
            if (w & 0x40000000u) {
                OnTimeWord(w);
                continue;
            }
            break;
        } while (true);
        c.p = p;
        step(w);
        p = c.p;
    }
done:
    // The next run may begin with the statistics let go.
    noteHeldAddress(ws);
    ws.count = c.count;
    ws.room = c.room;
    ws.data = c.data;
    ws.acks = c.acks;
    ws.traceCount = c.traceCount;
    ws.lastSample = c.lastSample;
    return end;
}

qint64 cPAI2C_FWData::walkTraceOnly(qint64 i, qint64 end, WalkState &ws)
{
    const quint32 *const words = m_words;
    while (i < end) {
        const quint32 w = words[i++];
        if (!(w & 0x80000000u))
            continue;   // filler
        if ((w & 0xE0000000u) == 0xC0000000u) {
            AdvanceTime(w);
            continue;
        }
        if (w & 0x40000000u) {
            OnTimeWord(w);
            continue;
        }
        m_lastEvent = w;
        if (const qint64 now = m_runningTime; now > ws.lastSample) {
            m_traceTimes[ws.traceCount] = now;
            m_traceLevels[ws.traceCount] = quint16((w >> 17) & 0x7FF);
            ++ws.traceCount;
            ws.lastSample = now;
        }
    }
    return end;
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
            cPAI2C_FWData *d;
            cI2CStat *st;
            void begin()
            {
                if (st) {
                    st->BeginBatch();
                    d->m_statHeld = true;
                }
            }
            void end()
            {
                if (st) {
                    d->m_statHeld = false;
                    st->EndBatch();
                }
            }
            ~Batch() { end(); }
        } batch{this, stat()};
        BeginStaging();
        batch.begin();
        WalkState ws;
        ws.st = stat();
        ws.pr = param();
        const int mode = ws.pr ? ws.pr->AddressMode() : 0;
        ws.width = mode == 1 ? 8 : 7;
        refreshTableFields();
        ws.shortRows = m_staging;
        ws.addressBits = addressFieldBits(mode);
        // The row the next row built will be (pendingRow()): the store's count
        // does not change while the block's rows are staged.
        ws.rowBase = RowCount() - m_staged;
        ws.count = m_count;
        ws.room = dataRoom();
        ws.data = 0;
        ws.acks = 0;
        m_shortHeld = false;
        ws.traceCount = m_traceCount;
        ws.lastSample = !trace                ? std::numeric_limits<qint64>::max()
                        : ws.traceCount > 0 ? m_traceTimes[ws.traceCount - 1]
                                            : std::numeric_limits<qint64>::min();
        // Without statistics or settings decodeEvent takes no event.
        const bool decoding = ws.st && ws.pr;
        const qint64 from = m_pos;
        m_lastEvent = 0;
        qint64 i = from;
        while (i < n) {
            // The words up to `end` add fewer trace samples than the batch has
            // room for: no event in between checks the room.
            const qint64 end = qMin(n, i + (kTraceBatch - ws.traceCount));
            if (decoding)
                i = walkFrom(i, end, ws);
            else
                i = walkTraceOnly(i, end, ws);
            if (kTraceBatch - ws.traceCount < kTraceBatch / 8) {
                // Nearly full: the batch goes to the trace store now, so the next
                // run of words is a long one.
                m_traceCount = ws.traceCount;
                batch.end();
                FlushTrace();
                batch.begin();
                ws.traceCount = 0;
            }
        }
        m_count = ws.count;
        m_traceCount = ws.traceCount;
        // The walker's word: the block's last word that is not filler.
        for (qint64 k = n; k > from; --k) {
            if (words[k - 1] & 0x80000000u) {
                m_word = words[k - 1];
                break;
            }
        }
        if (const quint32 lastEvent = m_lastEvent) {
            // The fields of the constructor's list, as the last event word leaves them.
            m_eventFlags[1] = quint8((lastEvent >> 28) & 1);
            m_ack = qint32(lastEvent & 1);
            m_data = qint32((lastEvent >> 1) & 0xFF);
            m_stop = qint32((lastEvent >> 9) & 1);
            m_restart = qint32((lastEvent >> 10) & 1);
            m_start = qint32((lastEvent >> 11) & 1);
            m_byteDone = qint32((lastEvent >> 12) & 1);
            m_cond = qint32((lastEvent >> 13) & 0xF);
            m_lineLevels = qint32((lastEvent >> 17) & 0x7FF);
        }
        m_pos = n;
    }
    FlushTrace();
}

void cPAI2C_FWData::FinishDecode()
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
