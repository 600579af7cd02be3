#include "pa/modules/modbus/MODBUSModule.h"

#include <cstring>

namespace pa::modules::modbus {

namespace F = MODBUSParamField;

struct cPAMODBUS_FWData::Dir {
    int count = 0;
    quint64 start[MODBUSMaxChars];
    quint8 bytes[MODBUSMaxChars];
    quint8 parity[MODBUSMaxChars];
    quint8 gap[MODBUSMaxChars];
    quint64 last = 0;
    int rowPos = 0;
    QString data, ascii, parityText, info;
    bool timing = false;
    bool overflow = false;
    bool held = false;
    quint32 heldChar = 0;
    bool heldParity = false;
    PAReportRecord row;

    void clear()
    {
        count = 0;
        std::memset(start, 0, sizeof(start));
        std::memset(bytes, 0, sizeof(bytes));
        std::memset(parity, 0, sizeof(parity));
        std::memset(gap, 0, sizeof(gap));
        last = 0;
        rowPos = 0;
        data.clear();
        ascii.clear();
        parityText.clear();
        info.clear();
        timing = overflow = held = false;
        row.ClearColumns();
    }
};

cPAMODBUS_FWData::cPAMODBUS_FWData(PAModuleCtx *ctx, int columnCount) : cPAFWData(ctx), m_dirs(new Dir[2])
{
    const PABitField fields[] = {
        {&m_char, 15, 16, 0, 0},  {&m_complete, 16, 1, 0, 0}, {&m_unused, 17, 1, 0, 0},
        {&m_break, 18, 1, 0, 0},  {&m_error, 20, 1, 0, 0},    {&m_line, 21, 1, 0, 0},
        {&m_lineLevels, 27, 6, 0, 0}, {nullptr, 0, 0, 0, 0},
    };
    SetBitFields(fields);
    m_columnCount = columnCount;
    m_dirs[0].clear();
    m_dirs[1].clear();
}

cPAMODBUS_FWData::~cPAMODBUS_FWData()
{
    delete[] m_dirs;
}

void cPAMODBUS_FWData::BeginDecode(int bytes, bool trace)
{
    BeginCapture(bytes, trace);
    m_started = true;
    auto *param = m_ctx ? static_cast<cMODBUSParam *>(m_ctx->param) : nullptr;
    qint32 mode = 0, dataCode = 4, parity = 0, stop = 0, baud = 9600, rowCode = 0, timeOut = 1000;
    bool breakOn = false, pair = false;
    m_twoWire = true;
    m_delim1 = m_delim2 = 0;
    if (param) {
        param->Validate();
        // Settings stored before the row-break fields existed get their defaults.
        param->RepairRowBreak();
        mode = param->Field(F::Mode);
        dataCode = param->Field(F::DataBits);
        parity = param->Field(F::Parity);
        stop = param->Field(F::StopBits);
        baud = param->Field(F::Baud);
        rowCode = param->Field(F::RowLength);
        breakOn = param->Blob()[F::BreakOn] != 0;
        pair = param->Blob()[F::BreakPair] != 0;
        m_delim1 = param->Field(F::Delimiter1);
        m_delim2 = param->Field(F::Delimiter2);
        timeOut = param->Field(F::TimeOut);
        m_twoWire = param->TwoWire();
    }
    m_ascii = mode == 2;
    m_rowLimit = 8 * rowCode;
    m_breakSingle = breakOn && !pair;
    m_breakPair = breakOn && pair;
    const quint64 bit = 1000000000000ull / quint64(qMax(baud, 1));
    m_charTime = quint64(dataCode + 6 + stop + (parity ? 1 : 0)) * bit;
    m_frameGap = quint64(double(m_charTime) * 4.5);
    m_interLimit = double(m_charTime) * 1.5;
    m_cur = 0;
    m_mask = (1u << (dataCode + 4)) - 1;
    m_digits = (dataCode + 4 + 3) / 4;
    static const char *const modes[3] = {"RTU", "RTU", "ASCII"};
    static const char *const parities[3] = {"N", "O", "E"};
    static const char *const stops[3] = {"1", "1.5", "2"};
    for (int d = 0; d < 2; ++d) {
        m_status[d] = QStringLiteral("%1(%2 %3-8-%4)")
                          .arg(QLatin1String(d ? "Rx" : "Tx"), QLatin1String(modes[mode]), QLatin1String(parities[parity]),
                               QLatin1String(stops[stop]));
        m_dirs[d].clear();
    }
    m_lastEnd = 0;
    m_timeOut = quint64(timeOut) * 1000000000ull;
    m_prevResponse = true;
}

bool cPAMODBUS_FWData::OnEvent()
{
    const int d = m_line ? 1 : 0;
    const quint64 t = quint64(qMax<qint64>(m_runningTime, 0));
    Dir &dir = m_dirs[d];
    if (dir.count >= MODBUSMaxChars) {
        dir.overflow = true;
        flushFrames(d);
    }
    if (m_twoWire && d == 1)
        return true;   // one line carries both directions; it is decoded as Tx
    if (m_break || !m_complete)
        return true;
    if (double(t) > double(dir.last) + double(m_frameGap)) {
        if (dir.count > 0)
            flushFrames(d);
        else
            dir.overflow = false;
    }
    if (!dir.overflow) {
        const int n = dir.count;
        dir.start[n] = t > m_charTime ? t - m_charTime : 0;
        if (n > 0)
            dir.gap[n - 1] = double(dir.start[n] - qMin(dir.start[n], dir.start[n - 1])) > m_interLimit ? 1 : 0;
        dir.bytes[n] = quint8(quint32(m_char) & m_mask);
        dir.parity[n] = m_error ? 1 : 0;
        dir.count = n + 1;
    }
    dir.last = t;
    return true;
}

void cPAMODBUS_FWData::flushFrames(int r)
{
    const int o = 1 - r;
    if (m_dirs[o].count > 0 && (m_dirs[r].count == 0 || m_dirs[o].start[0] < m_dirs[r].start[0]))
        finishFrame(o);
    if (m_dirs[r].count > 0)
        finishFrame(r);
    if (m_dirs[o].count > 0)
        finishFrame(o);
}

QString cPAMODBUS_FWData::hex(quint32 c) const
{
    return QStringLiteral("%1").arg(c, m_digits, 16, QLatin1Char('0')).toUpper();
}

void cPAMODBUS_FWData::finishFrame(int d)
{
    m_cur = d;
    Dir &dir = m_dirs[d];
    const int n = dir.count;
    dir.row.time = qint64(dir.start[0]);
    const bool dropped = (m_twoWire && d == 1) || n == 0 || (m_ascii && dir.bytes[0] != ':');
    if (!dropped) {
        auto *st = m_ctx ? static_cast<cMODBUSStat *>(m_ctx->stat) : nullptr;
        if (!m_twoWire) {
            dir.row.cells[MODBUSCell::Status] = m_status[d];
            dir.row.flags = quint8(2 + d);
        } else {
            const bool response = !m_prevResponse && (dir.start[0] - m_lastEnd) < m_timeOut;
            dir.row.cells[MODBUSCell::Status] = m_status[response ? 1 : 0];
            dir.row.flags = response ? 3 : 2;
            m_prevResponse = response;
        }
        const qint32 row = qint32(RowCount());
        if (!m_ascii) {
            if (st)
                st->CountAddress(dir.bytes[0], d, row);
            dir.row.cells[MODBUSCell::Address] = QStringLiteral("%1").arg(dir.bytes[0], 2, 16, QLatin1Char('0')).toUpper();
            dir.timing = dir.timing || dir.gap[0];
            if (n >= 2) {
                if (st)
                    st->CountFunction(dir.bytes[1], d, row);
                dir.row.cells[MODBUSCell::Function] =
                    QStringLiteral("%1").arg(dir.bytes[1], 2, 16, QLatin1Char('0')).toUpper();
                dir.timing = dir.timing || dir.gap[1];
            }
            if (n >= 5)
                buildDataRows(2, n - 2);
            if (n >= 4) {
                const QString hi = QStringLiteral("%1").arg(dir.bytes[n - 2], 2, 16, QLatin1Char('0')).toUpper();
                const QString lo = QStringLiteral("%1").arg(dir.bytes[n - 1], 2, 16, QLatin1Char('0')).toUpper();
                dir.timing = dir.timing || dir.gap[n - 2] || dir.gap[n - 1];
                const bool ok = ModbusCheckCrc(dir.bytes, n);
                if (!ok && st)
                    st->CountCrcError(d, qint32(RowCount()));
                dir.row.cells[MODBUSCell::Check] =
                    QStringLiteral("%1 %2 %3").arg(hi, lo, ok ? QString() : QStringLiteral("(Err)"));
            }
            EmitRow();
        } else {
            if (n >= 3)
                asciiField(0, 1, n);
            if (n >= 5)
                asciiField(1, 3, n);
            if (n >= 10)
                buildDataRows(5, n - 4);
            if (n >= 9)
                asciiField(2, n - 4, n);
            EmitRow();
        }
    }
    for (int c = 0; c < 8; ++c)
        dir.row.cells[c] = QVariant();
    std::memset(dir.gap, 0, sizeof(dir.gap));
    dir.count = 0;
    dir.data.clear();
    dir.ascii.clear();
    dir.parityText.clear();
    dir.info.clear();
    dir.rowPos = 0;
    dir.timing = false;
    if (m_twoWire)
        m_dirs[0].count = m_dirs[1].count = 0;
}

void cPAMODBUS_FWData::asciiField(int kind, int first, int n)
{
    Dir &dir = m_dirs[m_cur];
    auto *st = m_ctx ? static_cast<cMODBUSStat *>(m_ctx->stat) : nullptr;
    const qint32 row = qint32(RowCount());
    const int width = kind == 2 ? 4 : 2;
    if (kind == 0 && st)
        st->CountAddress(quint32(dir.bytes[1]) * 256 + dir.bytes[2], m_cur, row);
    if (kind == 1 && st)
        st->CountFunction(quint32(dir.bytes[3]) * 256 + dir.bytes[4], m_cur, row);
    QString text;
    QStringList hexes;
    for (int i = 0; i < width; ++i) {
        const quint8 c = dir.bytes[first + i];
        hexes << QStringLiteral("%1h").arg(QStringLiteral("%1").arg(c, 2, 16, QLatin1Char('0')).toUpper());
        text.append(ModbusPrintable(c));
    }
    if (kind < 2) {
        dir.row.cells[kind == 0 ? MODBUSCell::Address : MODBUSCell::Function] =
            QStringLiteral("%1 (%2 %3)").arg(text, hexes[0], hexes[1]);
        return;
    }
    const bool ok = ModbusCheckLrc(dir.bytes, n);
    if (!ok && st)
        st->CountCrcError(m_cur, row);
    dir.row.cells[MODBUSCell::Check] = QStringLiteral("%1 (%2 %3 %4 %5) %6")
                                           .arg(text, hexes[0], hexes[1], hexes[2], hexes[3],
                                                ok ? QString() : QStringLiteral("(Err)"));
}

void cPAMODBUS_FWData::appendData(quint32 c, bool parity)
{
    Dir &dir = m_dirs[m_cur];
    if (parity)
        dir.parityText += QStringLiteral("D%1 ").arg(dir.rowPos);
    dir.data += hex(c);
    dir.data += QLatin1Char(' ');
    dir.ascii += ModbusPrintable(c);
    ++dir.rowPos;
    if (auto *st = m_ctx ? static_cast<cMODBUSStat *>(m_ctx->stat) : nullptr)
        st->CountDataBytes(m_cur, 1, qint32(RowCount()));
}

void cPAMODBUS_FWData::flushDataRow(bool send)
{
    Dir &dir = m_dirs[m_cur];
    dir.row.cells[MODBUSCell::Data] = dir.data;
    dir.row.cells[MODBUSCell::Ascii] = dir.ascii;
    dir.row.cells[MODBUSCell::Parity] = dir.parityText;
    dir.row.cells[MODBUSCell::Information] = dir.info;
    if (send)
        EmitRow();
    dir.data.clear();
    dir.ascii.clear();
    dir.parityText.clear();
    dir.info.clear();
    dir.rowPos = 0;
}

void cPAMODBUS_FWData::buildDataRows(int first, int end)
{
    Dir &dir = m_dirs[m_cur];
    dir.data.clear();
    dir.ascii.clear();
    dir.parityText.clear();
    dir.rowPos = 0;
    bool anyGap = false;
    // Rows never hold more than the limit (at least one byte).
    const int limit = qMax(m_rowLimit, 1);
    for (int i = first; i < end; ++i) {
        const quint32 c = dir.bytes[i];
        const bool parity = dir.parity[i] != 0;
        const bool last = i == end - 1;
        if (dir.gap[i])
            anyGap = true;
        if (m_breakSingle && c == quint32(m_delim1)) {
            if (dir.rowPos > 0)
                flushDataRow(true);
            appendData(c, parity);
        } else if (m_breakPair && !dir.held && c == quint32(m_delim1)) {
            dir.held = true;
            dir.heldChar = c;
            dir.heldParity = parity;
        } else if (m_breakPair && dir.held && c == quint32(m_delim2)) {
            if (dir.rowPos > 0)
                flushDataRow(true);
            appendData(dir.heldChar, dir.heldParity);
            appendData(c, parity);
            dir.held = false;
        } else if (dir.held) {
            appendData(dir.heldChar, dir.heldParity);
            if (dir.rowPos >= limit)
                flushDataRow(true);
            appendData(c, parity);
            dir.held = false;
        } else {
            appendData(c, parity);
        }
        // A full row is emitted, unless it ends the data: the frame's final
        // row (with the check field) takes it.
        if (dir.rowPos >= limit && !last)
            flushDataRow(true);
    }
    if (dir.held) {
        appendData(dir.heldChar, dir.heldParity);
        dir.held = false;
    }
    if (anyGap)
        dir.timing = true;
    if (dir.overflow)
        dir.info += QStringLiteral("Over 512bytes");
    if (dir.rowPos > 0 || !dir.info.isEmpty())
        flushDataRow(false);
}

void cPAMODBUS_FWData::EmitRow()
{
    Dir &dir = m_dirs[m_cur];
    if (dir.timing) {
        if (auto *st = m_ctx ? static_cast<cMODBUSStat *>(m_ctx->stat) : nullptr)
            st->CountTimingError(m_cur, qint32(RowCount()));
        dir.timing = false;
    }
    AddRow(dir.row);
    for (int c = 0; c < 8; ++c)
        dir.row.cells[c] = QVariant();
    m_lastEnd = dir.last;
}

void cPAMODBUS_FWData::FinishDecode()
{
    if (!m_started)
        return;
    RunEventCallback();
    flushFrames(m_cur);
    FlushTrace();
    m_started = false;
}

} // namespace pa::modules::modbus
