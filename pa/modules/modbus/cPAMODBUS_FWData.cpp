#include "pa/modules/modbus/MODBUSModule.h"

#include <cstring>

namespace pa::modules::modbus {

namespace F = MODBUSParamField;

namespace {

// A row in its compact form. The field word says which cells the row has; the
// bytes hold, in this order, the address (one byte, two characters in ASCII
// mode), the function (the same), the check field (two bytes, four characters
// in ASCII mode), the data characters, and when any of them has a parity error
// one bit per character. A frame's first row keeps its address and function
// characters in the word instead (its head fields), so that the bytes of a
// row of eight data characters stay in place in ASCII mode too; in RTU mode
// (one byte each) its check field's two bytes go in the head fields' second
// bytes (bits 40-47 and 56-63) as well.
enum : quint64 {
    FieldStatus = 1,
    FieldStatusShift = 1,   // 7 bits: ModbusStatusText's code
    FieldAddress = 1u << 8,
    FieldFunction = 1u << 9,
    FieldAsciiMode = 1u << 10,
    FieldDataRow = 1u << 11,   // the Data, ASCII, Parity and Information cells
    FieldDigitsShift = 12,     // 3 bits
    FieldCountShift = 15,      // 10 bits
    FieldOverflow = 1u << 25,
    FieldCheck = 1u << 26,
    FieldCheckOk = 1u << 27,
    FieldParity = 1u << 28,
    // A later row of a frame whose first row has an address: that row's
    // address (and function) characters, for the filter. On a row with the
    // address (or function) cell: its characters, not in the bytes.
    FieldHeadAddress = 1u << 29,
    FieldHeadFunction = 1u << 30,
    FieldHeadAddressShift = 32,    // 16 bits
    FieldHeadFunctionShift = 48,   // 16 bits
};

QString hex2(quint8 c) { return QStringLiteral("%1").arg(c, 2, 16, QLatin1Char('0')).toUpper(); }

// The address or function of an ASCII frame: its two characters, then their codes.
QString asciiPair(const quint8 *c)
{
    QString text;
    text.append(ModbusPrintable(c[0]));
    text.append(ModbusPrintable(c[1]));
    return QStringLiteral("%1 (%2h %3h)").arg(text, hex2(c[0]), hex2(c[1]));
}

// Where a row's parts are: byte offsets (-1 none, or in the word).
struct Parts {
    int address = -1, function = -1, check = -1, data = 0, parity = -1;
    int count = 0;
    bool addressInWord = false, functionInWord = false, checkInWord = false;
};

constexpr int FieldCheckShift0 = 40, FieldCheckShift1 = 56;

Parts partsOf(quint64 f)
{
    const int pair = (f & FieldAsciiMode) ? 2 : 1;
    Parts p;
    int at = 0;
    if (f & FieldAddress) {
        if (f & FieldHeadAddress) {
            p.addressInWord = true;
        } else {
            p.address = at;
            at += pair;
        }
    }
    if (f & FieldFunction) {
        if ((f & FieldAddress) && (f & FieldHeadFunction)) {
            p.functionInWord = true;
        } else {
            p.function = at;
            at += pair;
        }
    }
    if ((f & FieldCheck) && p.addressInWord && !(f & FieldAsciiMode)) {
        p.checkInWord = true;
    } else if (f & FieldCheck) {
        p.check = at;
        at += 2 * pair;
    }
    p.data = at;
    p.count = (f & FieldDataRow) ? int((f >> FieldCountShift) & 0x3FF) : 0;
    if (f & FieldParity)
        p.parity = at + p.count;
    return p;
}

QVariant compactCell(const PACells &cells, int i)
{
    const quint64 f = cells.Fields();
    const quint8 *b = cells.Bytes();
    const bool ascii = f & FieldAsciiMode;
    const Parts p = partsOf(f);
    switch (i) {
    case MODBUSCell::Status:
        return (f & FieldStatus) ? QVariant(ModbusStatusText(quint8((f >> FieldStatusShift) & 0x7F))) : QVariant();
    case MODBUSCell::Address:
    case MODBUSCell::Function: {
        const bool address = i == MODBUSCell::Address;
        const int at = address ? p.address : p.function;
        const quint8 *c = b + at;
        quint8 word[2];
        if (address ? p.addressInWord : p.functionInWord) {
            const int shift = address ? FieldHeadAddressShift : FieldHeadFunctionShift;
            word[0] = quint8(f >> shift);
            word[1] = quint8(f >> (shift + 8));
            c = word;
        } else if (at < 0) {
            return QVariant();
        }
        return ascii ? asciiPair(c) : hex2(c[0]);
    }
    case MODBUSCell::Check: {
        const quint8 word[2] = {quint8(f >> FieldCheckShift0), quint8(f >> FieldCheckShift1)};
        if (p.check < 0 && !p.checkInWord)
            return QVariant();
        const QString err = (f & FieldCheckOk) ? QString() : QStringLiteral("(Err)");
        const quint8 *x = p.checkInWord ? word : b + p.check;
        if (!ascii)
            return QStringLiteral("%1 %2 %3").arg(hex2(x[0]), hex2(x[1]), err);
        QString text;
        for (int k = 0; k < 4; ++k)
            text.append(ModbusPrintable(x[k]));
        return QStringLiteral("%1 (%2 %3 %4 %5) %6")
            .arg(text, hex2(x[0]) + QLatin1Char('h'), hex2(x[1]) + QLatin1Char('h'), hex2(x[2]) + QLatin1Char('h'),
                 hex2(x[3]) + QLatin1Char('h'), err);
    }
    case MODBUSCell::Data:
    case MODBUSCell::Ascii:
    case MODBUSCell::Parity:
    case MODBUSCell::Information: {
        if (!(f & FieldDataRow))
            return QVariant();
        QString text;
        const quint8 *chars = b + p.data;
        if (i == MODBUSCell::Data) {
            const int digits = int((f >> FieldDigitsShift) & 7);
            for (int k = 0; k < p.count; ++k) {
                text += QStringLiteral("%1").arg(chars[k], digits, 16, QLatin1Char('0')).toUpper();
                text += QLatin1Char(' ');
            }
        } else if (i == MODBUSCell::Ascii) {
            for (int k = 0; k < p.count; ++k)
                text += ModbusPrintable(chars[k]);
        } else if (i == MODBUSCell::Parity) {
            for (int k = 0; p.parity >= 0 && k < p.count; ++k) {
                if ((b[p.parity + (k >> 3)] >> (k & 7)) & 1)
                    text += QStringLiteral("D%1 ").arg(k);
            }
        } else if (f & FieldOverflow) {
            text = QStringLiteral("Over 512bytes");
        }
        return text;
    }
    default:
        return QVariant();
    }
}

const PACompactLayout kCompactRow{&compactCell};

bool isHexDigit(quint8 c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); }
quint8 hexValue(quint8 c) { return quint8(c <= '9' ? c - '0' : c - 'A' + 10); }

// The values an Address or Function field's characters stand for (see ModbusRowKeys).
int keysOfField(const quint8 *c, bool ascii, quint8 *out)
{
    if (!ascii) {
        out[0] = c[0];
        return 1;
    }
    int n = 0;
    if (isHexDigit(c[0]) && isHexDigit(c[1]))
        out[n++] = quint8((hexValue(c[0]) << 4) | hexValue(c[1]));
    out[n++] = c[0];
    out[n++] = c[1];
    return n;
}

// The same from a text (a row of plain cells): every window of two
// upper-case hexadecimal digits, blanks left out.
int keysOfText(QString text, quint8 *out)
{
    text.remove(QLatin1Char(' '));
    int n = 0;
    for (int i = 0; i + 1 < text.size() && n < 3; ++i) {
        const QChar a = text.at(i), b = text.at(i + 1);
        if (a.unicode() < 128 && b.unicode() < 128 && isHexDigit(quint8(a.unicode())) && isHexDigit(quint8(b.unicode())))
            out[n++] = quint8((hexValue(quint8(a.unicode())) << 4) | hexValue(quint8(b.unicode())));
    }
    return n;
}

} // namespace

bool ModbusKeysOfRow(const PARowStore &store, qint64 r, ModbusRowKeys &out)
{
    const PAReportRecord *row = store.At(quint64(r));
    if (row->cells.Layout() == &kCompactRow) {
        const quint64 f = row->cells.Fields();
        if (!(f & (FieldStatus | FieldDataRow | FieldCheck)))
            return false;
        const bool ascii = f & FieldAsciiMode;
        const Parts p = partsOf(f);
        const quint8 *b = row->cells.Bytes();
        if (p.address >= 0) {
            out.addressCount = keysOfField(b + p.address, ascii, out.address);
            if (p.function >= 0)
                out.functionCount = keysOfField(b + p.function, ascii, out.function);
        } else if (f & FieldHeadAddress) {
            const quint8 a[2] = {quint8(f >> FieldHeadAddressShift), quint8(f >> (FieldHeadAddressShift + 8))};
            out.addressCount = keysOfField(a, ascii, out.address);
            if (f & FieldHeadFunction) {
                const quint8 fn[2] = {quint8(f >> FieldHeadFunctionShift), quint8(f >> (FieldHeadFunctionShift + 8))};
                out.functionCount = keysOfField(fn, ascii, out.function);
            }
        }
        return true;
    }
    if (!row->cells[MODBUSCell::Status].isValid() && !row->cells[MODBUSCell::Data].isValid() &&
        !row->cells[MODBUSCell::Check].isValid())
        return false;   // a row of the framework's own ("*** Data Lost")
    // A later row of a frame has no address: it goes with the frame's first
    // row, found by looking back.
    qint64 first = r;
    for (int steps = 0; first > 0 && steps < MODBUSMaxChars + 1; ++steps) {
        const PAReportRecord *x = store.At(quint64(first));
        if (x->cells[MODBUSCell::Address].isValid() || x->time != row->time || x->flags != row->flags)
            break;
        --first;
    }
    const PAReportRecord *head = store.At(quint64(first));
    if (head->time != row->time)
        head = row;
    out.addressCount = keysOfText(head->cells[MODBUSCell::Address].toString(), out.address);
    out.functionCount = keysOfText(head->cells[MODBUSCell::Function].toString(), out.function);
    return true;
}

QString ModbusStatusText(quint8 code)
{
    static const char *const modes[3] = {"RTU", "RTU", "ASCII"};
    static const char *const parities[3] = {"N", "O", "E"};
    static const char *const stops[3] = {"1", "1.5", "2"};
    const int mode = qMin((code >> 1) & 3, 2), parity = qMin((code >> 3) & 3, 2), stop = qMin((code >> 5) & 3, 2);
    return QStringLiteral("%1(%2 %3-8-%4)")
        .arg(QLatin1String((code & 1) ? "Rx" : "Tx"), QLatin1String(modes[mode]), QLatin1String(parities[parity]),
             QLatin1String(stops[stop]));
}

// One direction's frame being collected, and the row being built of it.
struct cPAMODBUS_FWData::Dir {
    // The frame's characters (an overflowing frame's after the limit are
    // dropped, and it holds none until the next frame gap: count is 0 while
    // overflow is set).
    int count = 0;
    quint64 first = 0;   // the start of the frame's first character
    quint8 bytes[MODBUSMaxChars];
    // Per character its parity error, and whether more than 1.5 characters
    // passed between its start and the next one's; written (below count) only
    // once a character of the frame has either: until then each is 0.
    quint8 parity[MODBUSMaxChars];
    quint8 gap[MODBUSMaxChars];
    bool flagged = false;
    // The walk may add the next character itself: the frame has a character,
    // none flagged, and the last one ended more than a character time into
    // the capture (so that its start is the character time before its end).
    bool plain = false;
    // The end of the direction's last character (of the frame, while count
    // is not 0: its start, the character time before it, is the last start).
    quint64 last = 0;
    int rowPos = 0;
    bool timing = false;
    bool overflow = false;
    bool held = false;
    quint32 heldChar = 0;
    bool heldParity = false;
    // the row being built: its time, colour and cells (the field word and bytes)
    qint64 time = 0;
    quint8 flags = 0;
    quint64 fields = 0;
    quint8 address[2] = {0, 0}, function[2] = {0, 0}, check[4] = {0, 0, 0, 0};
    quint8 rowChars[MODBUSMaxChars];
    const quint8 *rowData = rowChars;   // the data row's characters: rowChars or a run of bytes
    quint8 rowParity[MODBUSMaxChars / 8];
    quint64 head = 0;   // the frame's first row's address and function, for its later rows
    bool pendingParity = false;   // a character of the data row has a parity error
    bool overflowInfo = false;    // the data row says the frame overflowed

    // The next row of the frame: no cells yet (the frame's mode stays).
    void clearRow() { fields &= FieldAsciiMode; }
    // The character arrays are read only below count, where addChar wrote them.
    void clear()
    {
        count = 0;
        last = 0;
        rowPos = 0;
        timing = overflow = held = false;
        pendingParity = overflowInfo = false;
        flagged = plain = false;
        fields = 0;
        head = 0;
    }
};

inline void cPAMODBUS_FWData::note(cMODBUSStat::NoteOp op, int d, qint32 row, quint32 a, quint32 b)
{
    auto *st = m_ctx ? static_cast<cMODBUSStat *>(m_ctx->stat) : nullptr;
    if (!st)
        return;
    // Within a block's walk the batch holds the statistics' mutex.
    if (m_heldStat == st)
        st->NoteHeld(op, d, row, a, b);
    else
        st->Note(op, d, row, a, b);
}

inline bool cPAMODBUS_FWData::endsFrame(const Dir &dir, quint64 t) const
{
    // Below 2^53 the doubles hold the times and their sum exactly.
    const quint64 end = dir.last + m_frameGap;
    if (((t | end) >> 53) == 0)
        return t > end;
    return double(qint64(t)) > double(qint64(dir.last)) + double(qint64(m_frameGap));
}

inline bool cPAMODBUS_FWData::interGap(quint64 since) const
{
    // Times are below 2^63: as signed numbers they convert to the same doubles.
    // A limit below 2^53 is passed by an integer exactly when it is passed by
    // its whole part (a difference above 2^53 passes both).
    if (m_interWhole)
        return since > m_interLimitWhole;
    return double(qint64(since)) > m_interLimit;
}

cPAMODBUS_FWData::cPAMODBUS_FWData(PAModuleCtx *ctx, int columnCount) : cPAFWData(ctx), m_dirs(new Dir[2])
{
    SetEventFields(this, kEventFields);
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
    m_interWhole = m_interLimit < 9007199254740992.0;   // 2^53
    m_interLimitWhole = m_interWhole ? quint64(m_interLimit) : 0;
    m_fastAfter = m_interWhole ? m_charTime : ~quint64(0);
    m_cur = 0;
    m_mask = (1u << (dataCode + 4)) - 1;
    m_charTest = 0x50000u | (m_twoWire ? 1u << 21 : 0u);
    m_digits = (dataCode + 4 + 3) / 4;
    for (int d = 0; d < 2; ++d) {
        m_status[d] = quint8(d | (mode << 1) | (parity << 3) | (stop << 5));
        m_dirs[d].clear();
    }
    m_lastEnd = 0;
    m_timeOut = quint64(timeOut) * 1000000000ull;
    m_prevResponse = true;
}

inline void cPAMODBUS_FWData::addChar(Dir &dir, quint64 t, quint32 c, bool parityError)
{
    if (!dir.overflow) {
        const int n = dir.count;
        const quint64 start = t > m_charTime ? t - m_charTime : 0;
        bool gap = false;
        if (n > 0) {
            const quint64 lastStart = dir.last > m_charTime ? dir.last - m_charTime : 0;
            gap = interGap(start - qMin(start, lastStart));
        } else {
            dir.first = start;
        }
        if (!dir.flagged && (gap || parityError)) {
            // The first flagged character: the flags of those before it are 0.
            if (n > 0) {
                std::memset(dir.gap, 0, size_t(n));
                std::memset(dir.parity, 0, size_t(n));
            }
            dir.flagged = true;
        }
        if (dir.flagged) {
            if (n > 0)
                dir.gap[n - 1] = gap ? 1 : 0;
            dir.gap[n] = 0;   // until the next character says
            dir.parity[n] = parityError ? 1 : 0;
        }
        dir.bytes[n] = quint8(c & m_mask);
        dir.count = n + 1;
        dir.plain = !dir.flagged && t > m_fastAfter;
    }
    dir.last = t;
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
    if (endsFrame(dir, t)) {
        if (dir.count > 0)
            flushFrames(d);
        else
            dir.overflow = false;
    }
    addChar(dir, t, quint32(m_char), m_error != 0);
    return true;
}

void cPAMODBUS_FWData::WalkBlockEvents()
{
    // The settings of the capture, in locals: the stores of characters into
    // the frames would make the compiler read the members again each time.
    Dir *const dirs = m_dirs;
    const quint32 charTest = m_charTest, mask = m_mask;
    const quint64 interLimit = m_interLimitWhole;
    // A complete character that does not fill its direction's frame: taken in
    // the walk (as OnEvent takes it).
    WalkEvents<cPAMODBUS_FWData, kEventFields>(*this, [=](quint32 w) {
        Dir &dir = dirs[(w >> 21) & 1];
        const int n = dir.count;
        if (n >= MODBUSMaxChars)
            return false;
        if ((w & charTest) != 0x10000u)
            return true;   // not decoded: OnEvent leaves it as well
        // A negative running time (none is) is taken below.
        const quint64 now = quint64(m_runningTime);
        const quint64 since = now - dir.last;
        // A character without a parity error, not more than 1.5 characters
        // after the last start of a plain frame, before 2^53 ps: its start is
        // the time since the last end after the last start, so it has no gap
        // flag (the limit compares as an integer, see interGap) and ends no
        // frame (the frame gap is longer, see endsFrame).
        if (dir.plain && since <= interLimit && !(w & 0x100000u) && (now >> 53) == 0) {
            dir.bytes[n] = quint8(w & mask);
            dir.count = n + 1;
            dir.last = now;
            return true;
        }
        const quint64 t = quint64(qMax<qint64>(m_runningTime, 0));
        if (endsFrame(dir, t)) {
            // The frames end as OnEvent ends them (they read no event field).
            if (dir.count > 0)
                flushFrames(int((w >> 21) & 1));
            else
                dir.overflow = false;
        }
        addChar(dir, t, w & 0xFFFFu, (w >> 20) & 1);
        return true;
    });
}

void cPAMODBUS_FWData::flushFrames(int r)
{
    const int o = 1 - r;
    if (m_dirs[o].count > 0 && (m_dirs[r].count == 0 || m_dirs[o].first < m_dirs[r].first))
        finishFrame(o);
    if (m_dirs[r].count > 0)
        finishFrame(r);
    if (m_dirs[o].count > 0)
        finishFrame(o);
}

void cPAMODBUS_FWData::finishOneRowFrame(Dir &dir, int d)
{
    // As the steps below take it: the counts of the address and function,
    // of the data bytes and of a CRC error, all for the frame's one row (in
    // one note), and that row with its address, function and check field in
    // the word (see EmitRow) and its data bytes. No character has a flag, so
    // there is no timing error and no parity bit.
    const int n = dir.count;
    const int data = n - 4;
    const qint32 row = m_nextRow;
    const bool ok = ModbusCheckCrc(dir.bytes, n);
    note(cMODBUSStat::NoteRtuFrameOp, d, row, dir.bytes[0] | quint32(dir.bytes[1]) << 8 | (ok ? 0u : 0x10000u),
         quint32(data));
    dir.address[0] = dir.bytes[0];
    dir.function[0] = dir.bytes[1];
    dir.check[0] = dir.bytes[n - 2];
    dir.check[1] = dir.bytes[n - 1];
    dir.head = FieldHeadAddress | FieldHeadFunction | (quint64(dir.bytes[0]) << FieldHeadAddressShift) |
               (quint64(dir.bytes[1]) << FieldHeadFunctionShift);
    const quint64 f = dir.fields | FieldAddress | FieldFunction | FieldCheck | (ok ? quint64(FieldCheckOk) : 0) |
                      FieldDataRow | (quint64(m_digits & 7) << FieldDigitsShift) | (quint64(data) << FieldCountShift) |
                      dir.head | (quint64(dir.bytes[n - 2]) << FieldCheckShift0) |
                      (quint64(dir.bytes[n - 1]) << FieldCheckShift1);
    PAReportRecord &r = BeginRow();
    r.time = dir.time;
    r.flags = dir.flags;
    std::memcpy(r.cells.SetCompact(&kCompactRow, f, quint32(data)), dir.bytes + 2, size_t(data));
    EndRow(r);
    ++m_nextRow;
    m_lastEnd = dir.last;
}

void cPAMODBUS_FWData::finishRowsFrame(Dir &dir, int d)
{
    // As the steps of the general way take it (see finishOneRowFrame): rows
    // of the limit's data bytes, the first with the address and function in
    // the word, the later ones with the first's (head), the last with the
    // check field in its bytes before its data. The first row's counts are
    // one note.
    const int n = dir.count;
    const int limit = qMax(m_rowLimit, 1);
    const int end = n - 2;
    const bool ok = ModbusCheckCrc(dir.bytes, n);
    dir.head = FieldHeadAddress | FieldHeadFunction | (quint64(dir.bytes[0]) << FieldHeadAddressShift) |
               (quint64(dir.bytes[1]) << FieldHeadFunctionShift);
    const quint64 rowBits = FieldDataRow | (quint64(m_digits & 7) << FieldDigitsShift) | dir.head;
    note(cMODBUSStat::NoteRtuFrameOp, d, m_nextRow, dir.bytes[0] | quint32(dir.bytes[1]) << 8, quint32(limit));
    quint64 f = dir.fields | FieldAddress | FieldFunction | rowBits | (quint64(limit) << FieldCountShift);
    int i = 2;
    for (;;) {
        PAReportRecord &r = BeginRow();
        r.time = dir.time;
        r.flags = dir.flags;
        std::memcpy(r.cells.SetCompact(&kCompactRow, f, quint32(limit)), dir.bytes + i, size_t(limit));
        EndRow(r);
        ++m_nextRow;
        i += limit;
        if (end - i <= limit)
            break;
        note(cMODBUSStat::NoteDataBytesOp, d, m_nextRow, quint32(limit));
        f = rowBits | (quint64(limit) << FieldCountShift);
    }
    const int count = end - i;
    note(cMODBUSStat::NoteDataBytesOp, d, m_nextRow, quint32(count));
    if (!ok)
        note(cMODBUSStat::NoteCrcErrorOp, d, m_nextRow);
    f = rowBits | (quint64(count) << FieldCountShift) | FieldCheck | (ok ? quint64(FieldCheckOk) : 0);
    PAReportRecord &r = BeginRow();
    r.time = dir.time;
    r.flags = dir.flags;
    quint8 *out = r.cells.SetCompact(&kCompactRow, f, quint32(2 + count));
    out[0] = dir.bytes[n - 2];
    out[1] = dir.bytes[n - 1];
    std::memcpy(out + 2, dir.bytes + i, size_t(count));
    EndRow(r);
    ++m_nextRow;
    m_lastEnd = dir.last;
}

void cPAMODBUS_FWData::finishFrame(int d)
{
    m_cur = d;
    Dir &dir = m_dirs[d];
    const int n = dir.count;
    dir.time = qint64(dir.first);
    const bool dropped = (m_twoWire && d == 1) || n == 0 || (m_ascii && dir.bytes[0] != ':');
    if (!dropped) {
        quint8 status = m_status[d];
        if (!m_twoWire) {
            dir.flags = quint8(2 + d);
        } else {
            const bool response = !m_prevResponse && (dir.first - m_lastEnd) < m_timeOut;
            status = m_status[response ? 1 : 0];
            dir.flags = response ? 3 : 2;
            m_prevResponse = response;
        }
        dir.fields = FieldStatus | (quint64(status) << FieldStatusShift) | (m_ascii ? quint64(FieldAsciiMode) : 0);
        // The frame's rows are added here, one after another.
        m_nextRow = qint32(RowCount());
        const qint32 row = m_nextRow;
        if (!m_ascii && n >= 5 && !dir.flagged && !dir.overflow && !dir.held && !m_breakSingle && !m_breakPair) {
            if (n - 4 <= qMax(m_rowLimit, 1))
                finishOneRowFrame(dir, d);
            else
                finishRowsFrame(dir, d);
        } else if (!m_ascii) {
            if (n >= 2)
                note(cMODBUSStat::NoteAddressFunctionOp, d, row, dir.bytes[0], dir.bytes[1]);
            else
                note(cMODBUSStat::NoteAddressOp, d, row, dir.bytes[0]);
            dir.fields |= FieldAddress;
            dir.address[0] = dir.bytes[0];
            dir.timing = dir.timing || (dir.flagged && dir.gap[0]);
            if (n >= 2) {
                dir.fields |= FieldFunction;
                dir.function[0] = dir.bytes[1];
                dir.timing = dir.timing || (dir.flagged && dir.gap[1]);
            }
            if (n >= 5)
                buildDataRows(2, n - 2);
            if (n >= 4) {
                dir.timing = dir.timing || (dir.flagged && (dir.gap[n - 2] || dir.gap[n - 1]));
                const bool ok = ModbusCheckCrc(dir.bytes, n);
                if (!ok)
                    note(cMODBUSStat::NoteCrcErrorOp, d, m_nextRow);
                dir.fields |= FieldCheck | (ok ? quint64(FieldCheckOk) : 0);
                dir.check[0] = dir.bytes[n - 2];
                dir.check[1] = dir.bytes[n - 1];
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
    dir.fields = 0;
    dir.count = 0;
    dir.flagged = dir.plain = false;
    dir.pendingParity = false;
    dir.overflowInfo = false;
    dir.rowPos = 0;
    dir.timing = false;
    if (m_twoWire) {
        for (int k = 0; k < 2; ++k) {
            m_dirs[k].count = 0;
            m_dirs[k].flagged = m_dirs[k].plain = false;
        }
    }
}

void cPAMODBUS_FWData::asciiField(int kind, int first, int n)
{
    Dir &dir = m_dirs[m_cur];
    const qint32 row = m_nextRow;
    if (kind == 0)
        note(cMODBUSStat::NoteAddressOp, m_cur, row, quint32(dir.bytes[1]) * 256 + dir.bytes[2]);
    if (kind == 1)
        note(cMODBUSStat::NoteFunctionOp, m_cur, row, quint32(dir.bytes[3]) * 256 + dir.bytes[4]);
    if (kind < 2) {
        quint8 *out = kind == 0 ? dir.address : dir.function;
        out[0] = dir.bytes[first];
        out[1] = dir.bytes[first + 1];
        dir.fields |= kind == 0 ? FieldAddress : FieldFunction;
        return;
    }
    const bool ok = ModbusCheckLrc(dir.bytes, n);
    if (!ok)
        note(cMODBUSStat::NoteCrcErrorOp, m_cur, row);
    for (int i = 0; i < 4; ++i)
        dir.check[i] = dir.bytes[first + i];
    dir.fields |= FieldCheck | (ok ? quint64(FieldCheckOk) : 0);
}

void cPAMODBUS_FWData::appendData(quint32 c, bool parity)
{
    Dir &dir = m_dirs[m_cur];
    const int k = dir.rowPos;
    if (k == 0) {
        std::memset(dir.rowParity, 0, sizeof(dir.rowParity));
        dir.rowData = dir.rowChars;
    }
    dir.rowChars[k] = quint8(c);
    if (parity) {
        dir.rowParity[k >> 3] |= quint8(1u << (k & 7));
        dir.pendingParity = true;
    }
    ++dir.rowPos;
}

void cPAMODBUS_FWData::takeRun(const quint8 *chars, const quint8 *parity, int n)
{
    Dir &dir = m_dirs[m_cur];
    dir.rowData = chars;
    dir.rowPos = n;
    if (!dir.flagged)
        return;
    std::memset(dir.rowParity, 0, sizeof(dir.rowParity));
    for (int j = 0; j < n; ++j) {
        if (parity[j]) {
            dir.rowParity[j >> 3] |= quint8(1u << (j & 7));
            dir.pendingParity = true;
        }
    }
}

void cPAMODBUS_FWData::flushDataRow(bool send)
{
    Dir &dir = m_dirs[m_cur];
    // The statistics count the row's data bytes for the row they go to.
    if (dir.rowPos > 0)
        note(cMODBUSStat::NoteDataBytesOp, m_cur, m_nextRow, quint32(dir.rowPos));
    dir.fields |= FieldDataRow | (quint64(m_digits & 7) << FieldDigitsShift) | (quint64(dir.rowPos) << FieldCountShift);
    if (dir.overflowInfo)
        dir.fields |= FieldOverflow;
    if (dir.pendingParity)
        dir.fields |= FieldParity;
    if (send)
        EmitRow();
    dir.overflowInfo = false;
    dir.rowPos = 0;
}

void cPAMODBUS_FWData::buildDataRows(int first, int end)
{
    Dir &dir = m_dirs[m_cur];
    dir.rowPos = 0;
    dir.pendingParity = false;
    bool anyGap = false;
    // Rows never hold more than the limit (at least one byte).
    const int limit = qMax(m_rowLimit, 1);
    if (!m_breakSingle && !m_breakPair && !dir.held) {
        // Rows of the limit's length, each a run of the frame's bytes: the
        // same rows as below.
        for (int i = first; dir.flagged && i < end; ++i)
            anyGap = anyGap || dir.gap[i];
        for (int i = first; i < end;) {
            const int n = qMin(limit, end - i);
            takeRun(dir.bytes + i, dir.parity + i, n);
            i += n;
            // A full row is emitted, unless it ends the data.
            if (n == limit && i < end)
                flushDataRow(true);
        }
        if (anyGap)
            dir.timing = true;
        if (dir.overflow)
            dir.overflowInfo = true;
        if (dir.rowPos > 0 || dir.overflowInfo)
            flushDataRow(false);
        return;
    }
    for (int i = first; i < end; ++i) {
        const quint32 c = dir.bytes[i];
        const bool parity = dir.flagged && dir.parity[i] != 0;
        const bool last = i == end - 1;
        if (dir.flagged && dir.gap[i])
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
        dir.overflowInfo = true;
    if (dir.rowPos > 0 || dir.overflowInfo)
        flushDataRow(false);
}

void cPAMODBUS_FWData::EmitRow()
{
    Dir &dir = m_dirs[m_cur];
    if (dir.timing) {
        note(cMODBUSStat::NoteTimingErrorOp, m_cur, m_nextRow);
        dir.timing = false;
    }
    quint64 f = dir.fields;
    if (f & FieldStatus) {
        // The frame's first row: its later rows carry its address and function.
        dir.head = 0;
        if (f & FieldAddress) {
            const int pair = (f & FieldAsciiMode) ? 2 : 1;
            dir.head = FieldHeadAddress | (quint64(dir.address[0]) << FieldHeadAddressShift) |
                       (quint64(pair == 2 ? dir.address[1] : 0) << (FieldHeadAddressShift + 8));
            if (f & FieldFunction)
                dir.head |= FieldHeadFunction | (quint64(dir.function[0]) << FieldHeadFunctionShift) |
                            (quint64(pair == 2 ? dir.function[1] : 0) << (FieldHeadFunctionShift + 8));
        }
        f |= dir.head;   // the characters in the word, not in the bytes
    } else if (!(f & FieldAddress)) {
        f |= dir.head;
    }
    // The parts as partsOf finds them: a row with the address (and the
    // function) is a frame's first row, which keeps them in the word (head),
    // and in RTU mode its check field too; the bytes hold the check field
    // otherwise, then the data, then the parity bits.
    const bool ascii = f & FieldAsciiMode;
    const bool checkInWord = (f & FieldCheck) && (f & FieldAddress) && !ascii;
    const int checkBytes = (f & FieldCheck) && !checkInWord ? (ascii ? 4 : 2) : 0;
    if (checkInWord)
        f |= (quint64(dir.check[0]) << FieldCheckShift0) | (quint64(dir.check[1]) << FieldCheckShift1);
    const int count = (f & FieldDataRow) ? int((f >> FieldCountShift) & 0x3FF) : 0;
    const int parityBytes = (f & FieldParity) ? (count + 7) / 8 : 0;
    PAReportRecord &row = BeginRow();
    row.time = dir.time;
    row.flags = dir.flags;
    quint8 *out = row.cells.SetCompact(&kCompactRow, f, quint32(checkBytes + count + parityBytes));
    if (checkBytes)
        std::memcpy(out, dir.check, size_t(checkBytes));
    if (count)
        std::memcpy(out + checkBytes, dir.rowData, size_t(count));
    if (parityBytes)
        std::memcpy(out + checkBytes + count, dir.rowParity, size_t(parityBytes));
    EndRow(row);
    ++m_nextRow;
    dir.clearRow();
    dir.pendingParity = false;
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
