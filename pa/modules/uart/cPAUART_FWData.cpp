#include "pa/modules/uart/UARTModule.h"

#include <cstring>

namespace pa::modules::uart {

namespace F = UARTParamField;

cPAUART_FWData::cPAUART_FWData(PAModuleCtx *ctx, int columnCount) : cPAFWData(ctx)
{
    const PABitField fields[] = {
        {&m_char, 15, 16, 0, 0},  {&m_received, 16, 1, 0, 0}, {&m_unused, 17, 1, 0, 0},
        {&m_break, 18, 1, 0, 0},  {&m_error, 20, 2, 0, 0},    {&m_line, 21, 1, 0, 0},
        {&m_lineLevels, 27, 6, 0, 0}, {nullptr, 0, 0, 0, 0},
    };
    SetBitFields(fields);
    m_columnCount = columnCount;
    resetLine(0);
    resetLine(1);
}

void cPAUART_FWData::resetLine(int line)
{
    Line &l = m_lines[line];
    l.hex.clear();
    l.ascii.clear();
    l.count = 0;
    std::memset(l.chars, 0, sizeof(l.chars));
    std::memset(l.errors, 0, sizeof(l.errors));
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
    m_mask = (1u << (dataIndex + 4)) - 1;
    m_digits = (dataIndex + 4 + 3) / 4;
    m_row.ClearColumns();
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
    static const char kHex[] = "0123456789ABCDEF";
    QChar digits[4];
    quint32 v = c;
    for (int i = m_digits - 1; i >= 0; --i, v >>= 4)
        digits[i] = QLatin1Char(kHex[v & 0xF]);
    l.hex.append(digits, m_digits);
    l.hex.append(QLatin1Char(' '));
    l.ascii.append(UartAsciiText(c));
    l.chars[l.count] = quint16(c);
    l.errors[l.count] = quint8(error);
    ++l.count;
}

void cPAUART_FWData::emitLine(int line)
{
    Line &l = m_lines[line];
    m_row.ClearColumns();
    m_row.time = l.start;
    m_row.flags = quint8(line + 2);
    m_row.cells[UARTCell::Status] = qint64(line);
    m_row.cells[UARTCell::Data] = l.hex;
    m_row.cells[UARTCell::Ascii] = l.ascii;
    QString parity, stop;
    for (int i = 0; i < l.count; ++i) {
        if (l.errors[i] == 1)
            parity += QStringLiteral("D%1 ").arg(i);
        else if (l.errors[i] == 2)
            stop += QStringLiteral("D%1 ").arg(i);
    }
    m_row.cells[UARTCell::ParityError] = parity;
    m_row.cells[UARTCell::StopError] = stop;
    if (auto *st = m_ctx ? static_cast<cUARTStat *>(m_ctx->stat) : nullptr) {
        const qint32 row = qint32(RowCount());
        for (int i = 0; i < l.count; ++i)
            st->CountValue(l.chars[i], line, row, m_mask);
    }
    AddRow(m_row);
    m_row.ClearColumns();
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
    if (m_idleWrap && m_idleUnit > 0 && l.count > 0 && double(now) > double(l.last) + 2.0 * double(m_idleUnit))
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
