#include "pa/modules/uart/UARTModule.h"

#include <cstring>

namespace pa::modules::uart {

namespace F = UARTParamField;

namespace {

// A row in its compact form: the field word below, then the characters (one
// byte each, two for more than eight data bits), then, when any character has
// an error, their error codes (two bits each, four a byte).
enum : quint64 {
    FieldRx = 1,
    FieldDigitsShift = 1,   // 3 bits: hexadecimal digits per character
    FieldCountShift = 4,    // 9 bits
    FieldWide = 1u << 13,
    FieldErrors = 1u << 14,
};

quint32 charAt(const PACells &cells, int i)
{
    const quint8 *b = cells.Bytes();
    return (cells.Fields() & FieldWide) ? quint32(b[2 * i] | (b[2 * i + 1] << 8)) : b[i];
}

int errorAt(const PACells &cells, int i, int n)
{
    if (!(cells.Fields() & FieldErrors))
        return 0;
    const quint8 *e = cells.Bytes() + ((cells.Fields() & FieldWide) ? 2 * n : n);
    return (e[i >> 2] >> (2 * (i & 3))) & 3;
}

QString errorText(const PACells &cells, int n, int code)
{
    QString text;
    if (!(cells.Fields() & FieldErrors))
        return text;
    for (int i = 0; i < n; ++i) {
        if (errorAt(cells, i, n) == code)
            text += QStringLiteral("D%1 ").arg(i);
    }
    return text;
}

QVariant compactCell(const PACells &cells, int i)
{
    static const char kHex[] = "0123456789ABCDEF";
    const quint64 f = cells.Fields();
    const int n = int((f >> FieldCountShift) & 0x1FF);
    switch (i) {
    case UARTCell::Status:
        return QVariant(qint64(f & FieldRx));
    case UARTCell::Data: {
        const int digits = int((f >> FieldDigitsShift) & 7);
        QString text(n * (digits + 1), Qt::Uninitialized);
        QChar *out = text.data();
        for (int k = 0; k < n; ++k) {
            quint32 v = charAt(cells, k);
            for (int d = digits - 1; d >= 0; --d, v >>= 4)
                out[d] = QLatin1Char(kHex[v & 0xF]);
            out[digits] = QLatin1Char(' ');
            out += digits + 1;
        }
        return text;
    }
    case UARTCell::Ascii: {
        QString text;
        text.reserve(n);
        for (int k = 0; k < n; ++k)
            text += UartAsciiText(charAt(cells, k));
        return text;
    }
    case UARTCell::ParityError:
        return errorText(cells, n, 1);
    case UARTCell::StopError:
        return errorText(cells, n, 2);
    default:
        return QVariant();
    }
}

const PACompactLayout kCompactRow{&compactCell};

} // namespace

bool UARTRowLine(const PAReportRecord &row, qint64 &line)
{
    if (row.cells.Layout() == &kCompactRow) {
        line = qint64(row.cells.Fields() & FieldRx);
        return true;
    }
    const QVariant status = row.cells[UARTCell::Status];
    if (!status.isValid())
        return false;
    line = status.toLongLong() != 0 ? 1 : 0;
    return true;
}

cPAUART_FWData::cPAUART_FWData(PAModuleCtx *ctx, int columnCount) : cPAFWData(ctx)
{
    SetEventFields(this, kEventFields);
    m_columnCount = columnCount;
    resetLine(0);
    resetLine(1);
}

void cPAUART_FWData::resetLine(int line)
{
    Line &l = m_lines[line];
    l.count = 0;
    l.anyError = 0;
}

void cPAUART_FWData::BeginDecode(int bytes, bool trace)
{
    BeginCapture(bytes, trace);
    m_started = true;
    auto *param = m_ctx ? static_cast<cUARTParam *>(m_ctx->param) : nullptr;
    qint32 dataIndex = 4, baud = 9600;
    if (param) {
        param->Validate();
        param->EnsureWrapStamp();
        m_wrap = qBound(1, param->Field(F::WrapLength), UARTMaxWrapLength);
        const quint8 *b = param->Blob();
        m_idleWrap = b[F::IdleWrap] != 0;
        m_pattern1 = b[F::PatternOn] && !b[F::TwoBytePattern];
        m_pattern2 = b[F::PatternOn] && b[F::TwoBytePattern];
        m_patternA = param->Field(F::Pattern1);
        m_patternB = param->Field(F::Pattern2);
        dataIndex = param->Field(F::DataBits);
        baud = param->Field(F::Baud);
    }
    // Without a baud rate there is no bit period: idle gaps cut no rows.
    m_idleUnit = baud > 0 ? (1000000000000ll / baud) * (dataIndex + 2) : 0;
    m_idleGap = 2 * m_idleUnit;
    m_exactBelow = m_idleGap < (qint64(1) << 53) ? quint64((qint64(1) << 53) - m_idleGap) : 0;
    m_mask = (1u << (dataIndex + 4)) - 1;
    m_digits = (dataIndex + 4 + 3) / 4;
    m_charBytes = m_mask > 0xFF ? 2 : 1;
    for (int line = 0; line < 2; ++line) {
        m_lines[line].start = m_lines[line].last = 0;
        m_lines[line].held = false;
        m_lines[line].heldValue = m_lines[line].heldError = 0;
        resetLine(line);
    }
}

void cPAUART_FWData::addChar(int line, quint32 c, int error)
{
    Line &l = m_lines[line];
    if (l.count >= UARTRowCapacity)
        emitLine(line);   // cannot happen with a bounded wrap length; kept as the array's guard
    const quint16 c16 = quint16(c & m_mask);
    std::memcpy(l.chars + l.count * m_charBytes, &c16, sizeof(c16));
    l.errors[l.count] = quint8(error);
    l.anyError |= quint8(error);
    ++l.count;
}

void cPAUART_FWData::emitLine(int line)
{
    Line &l = m_lines[line];
    const int n = l.count;
    if (auto *st = m_ctx ? static_cast<cUARTStat *>(m_ctx->stat) : nullptr)
        st->CountValues(l.chars, n, line, qint32(RowCount()), m_mask);
    PAReportRecord &row = BeginRow();
    row.time = l.start;
    row.flags = quint8(line + 2);
    const bool wide = m_charBytes == 2;
    quint64 f = quint64(line ? quint64(FieldRx) : 0) | (quint64(m_digits) << FieldDigitsShift) | (quint64(n) << FieldCountShift);
    if (wide)
        f |= FieldWide;
    if (l.anyError)
        f |= FieldErrors;
    const int charBytes = wide ? 2 * n : n;
    const quint32 total = quint32(charBytes + (l.anyError ? (n + 3) / 4 : 0));
    quint8 *out = row.cells.SetCompact(&kCompactRow, f, total);
    // A row's characters fit in place mostly: a copy of the fixed size is a few moves.
    static_assert(sizeof(Line::chars) >= 2 * UARTRowCapacity + PACells::InlineBytes, "room for the in-place size");
    if (total <= PACells::InlineBytes)
        std::memcpy(out, l.chars, PACells::InlineBytes);
    else
        std::memcpy(out, l.chars, size_t(charBytes));
    if (l.anyError) {
        // Four codes a byte, two bits each, gathered eight at a time: the
        // codes' bytes folded in a register (those past the row masked off).
        quint8 *e = out + charBytes;
        for (int g = 0; g < n; g += 8) {
            quint64 x;
            std::memcpy(&x, l.errors + g, sizeof(x));
            const int left = n - g;
            if (left < 8)
                x &= (quint64(1) << (8 * left)) - 1;
            x &= 0x0303030303030303ull;
            x = (x | (x >> 6)) & 0x000F000F000F000Full;
            x = (x | (x >> 12)) & 0x000000FF000000FFull;
            x = (x | (x >> 24)) & 0xFFFFu;
            e[g / 4] = quint8(x);
            if (left > 4)
                e[g / 4 + 1] = quint8(x >> 8);
        }
    }
    EndRow(row);
    resetLine(line);
    l.start = m_runningTime;
}

void cPAUART_FWData::EmitRow()
{
    Line &tx = m_lines[0];
    Line &rx = m_lines[1];
    if (rx.count > 0 && rx.start < tx.start)
        emitLine(1);
    if (tx.count > 0 && tx.start < rx.start)
        emitLine(0);
    const int line = m_line ? 1 : 0;
    if (m_lines[line].count > 0)
        emitLine(line);
}

bool cPAUART_FWData::OnEvent()
{
    const quint32 c = quint32(m_char) & m_mask;
    const int line = m_line ? 1 : 0;
    const qint64 now = m_runningTime;
    Line &l = m_lines[line];
    if (m_idleWrap && m_break)
        EmitRow();
    if (m_idleWrap && m_idleUnit > 0 && l.count > 0 && idleGapPassed(l.last, now))
        EmitRow();
    if (!m_received || m_break)
        return true;
    const int error = m_error;
    if (l.count == 0)
        l.start = now;
    l.last = now;
    if (m_pattern1 && qint32(c) == m_patternA) {
        EmitRow();
        if (l.count == 0)
            l.start = now;
        addChar(line, c, error);
    } else if (m_pattern2 && !l.held && qint32(c) == m_patternA) {
        l.held = true;
        l.heldValue = qint32(c);
        l.heldError = error;
    } else if (l.held) {
        l.held = false;
        if (m_pattern2 && qint32(c) == m_patternB) {
            EmitRow();
            if (l.count == 0)
                l.start = now;
            addChar(line, quint32(l.heldValue), l.heldError);
            addChar(line, c, error);
        } else {
            addChar(line, quint32(l.heldValue), l.heldError);
            if (l.count > m_wrap)
                EmitRow();
            addChar(line, c, error);
        }
    } else {
        addChar(line, c, error);
    }
    if (l.count >= m_wrap)
        EmitRow();
    return true;
}

// The walk's loop is most of a capture's time, and its speed moves with
// where its branches fall: the function starts on a 64-byte line, so the
// loop's place does not move when other code of the module grows or shrinks.
__attribute__((aligned(64))) void cPAUART_FWData::WalkBlockEvents()
{
    // A character received without a break, on a line whose row takes it, and
    // no pattern to look for: added in the walk (as OnEvent adds it).
    if (m_pattern1 || m_pattern2) {
        WalkEvents<cPAUART_FWData, kEventFields>(*this);
        return;
    }
    const bool idleCuts = m_idleWrap && m_idleUnit > 0;
    const quint32 mask = m_mask & 0xFFFFu;
    const int charShift = m_charBytes == 2 ? 1 : 0;   // a character's place: count << charShift
    const int wrap = m_wrap;
    WalkEvents<cPAUART_FWData, kEventFields>(*this, [&](quint32 w) {
        if ((w & 0x50000u) != 0x10000u)
            return false;
        const int line = int((w >> 21) & 1);
        Line &l = m_lines[line];
        const qint64 now = m_runningTime;
        const int count = l.count;
        if (count >= UARTRowCapacity || (idleCuts && count > 0 && idleGapPassed(l.last, now)))
            return false;
        const quint8 error = quint8((w >> 19) & 3);
        if (count == 0)
            l.start = now;
        l.last = now;
        const quint16 c16 = quint16(w & mask);
        std::memcpy(l.chars + (count << charShift), &c16, sizeof(c16));
        l.errors[count] = error;
        l.anyError |= error;
        l.count = count + 1;
        if (count + 1 >= wrap) {
            // With the other line empty, EmitRow ends only this line's row.
            if (m_lines[line ^ 1].count == 0) {
                emitLine(line);
            } else {
                m_line = line;
                EmitRow();
            }
        }
        return true;
    });
}

void cPAUART_FWData::FinishDecode()
{
    if (!m_started)
        return;
    RunEventCallback();
    Line &tx = m_lines[0];
    Line &rx = m_lines[1];
    // A byte held for a two-byte pattern is a character of its row all the same.
    for (int line = 0; line < 2; ++line) {
        if (m_lines[line].held) {
            m_lines[line].held = false;
            if (m_lines[line].count == 0)
                m_lines[line].start = m_lines[line].last;
            addChar(line, quint32(m_lines[line].heldValue), m_lines[line].heldError);
        }
    }
    const bool rxFirst = rx.count > 0 && (tx.count == 0 || (rx.start != 0 && rx.start < tx.start));
    if (rxFirst) {
        emitLine(1);
        if (tx.count > 0)
            emitLine(0);
    } else {
        if (tx.count > 0)
            emitLine(0);
        if (rx.count > 0)
            emitLine(1);
    }
    FlushTrace();
    m_started = false;
}

} // namespace pa::modules::uart
