/*
 * Assembles the instrument's byte events into DALI frames, stores each frame as one packed 64-bit
 * word, and turns that word into cell texts on demand. BeginDecode must come first, as it clears
 * the frame state and sets the time limit. Events then reach step through OnEvent or
 * WalkBlockEvents, and step calls frameEnd at a frame end or past the limit. frameEnd adds the row
 * and queues statistics steps, which handSteps passes on in order. A forward frame's command is
 * remembered so that a following backward frame can be decoded as its answer.
 */
#include "pa/modules/dali/DALIModule.h"

#include "pa/modules/common/ProtocolHelpers.h"
#include "pa/modules/dali/DaliTables.h"

#include <cmath>
#include <iterator>
#include <limits>

namespace pa::modules::dali {

namespace {

// A row in its compact form, all in the field word (no bytes):
//   bits 0-1    the frame's byte count (1 backward frame, 2 or 3 forward frame)
//   bits 2-25   the bytes, the first in bits 2-9
//   bits 26-31  the frame error code of each byte, two bits each
//   bits 32-40  the command a backward frame answers (the last forward frame's)
enum : int { CountShift = 0, BytesShift = 2, ErrorsShift = 26, CommandShift = 32 };

// Reads three bytes from b whatever n is, so unused ones should be zero. Example: the frame 03 90
// without errors packs to 2 | 03h << 2 | 90h << 10 = 2400Eh. The command needs nine bits because
// special codes reach 287.
quint64 packRow(int n, const quint8 *b, quint8 errors, int command)
{
    return quint64(n & 3) | (quint64(b[0]) << BytesShift) | (quint64(b[1]) << (BytesShift + 8)) |
           (quint64(b[2]) << (BytesShift + 16)) | (quint64(errors & 0x3F) << ErrorsShift) |
           (quint64(command & 0x1FF) << CommandShift);
}

struct Unpacked {
    int n = 0;
    quint8 b[3] = {0, 0, 0};
    quint8 errors = 0;
    int command = 0;
};

// The exact reverse of packRow; a change to one layout needs the other changed too. The cast to
// quint8 cuts off the fields above each byte.
Unpacked unpack(quint64 f)
{
    Unpacked u;
    u.n = int(f & 3);
    for (int i = 0; i < 3; ++i)
        u.b[i] = quint8(f >> (BytesShift + 8 * i));
    u.errors = quint8((f >> ErrorsShift) & 0x3F);
    u.command = int((f >> CommandShift) & 0x1FF);
    return u;
}

QString hex2(int v) { return QString::asprintf("%02X", v & 0xFF); }

// True for odd bytes from 81h to DFh. That takes in the odd group addresses 81h to 9Fh, so the
// order of tests in DaliAddressClass decides between the two.
bool isSpecial(int f) { return (f & 0x81) == 0x81 && f < 0xE0; }

// DaliReadRow recognises the class of a row from a file by the words "Short", "Group", "Broadcast"
// and "Special" in this text, and takes other non-empty text as Unknown. Changed wording must
// still match there.
QString typeText(DaliClass c, int f)
{
    switch (c) {
    case DaliClass::Short: return QStringLiteral("Short Address");
    case DaliClass::Group: return QStringLiteral("Group (%1)").arg(f);
    case DaliClass::Broadcast: return QStringLiteral("Broadcast");
    case DaliClass::Special: return QStringLiteral("Special CMD");
    case DaliClass::Unknown: return QStringLiteral("Unknown CMD");
    default: return QString();
    }
}

// The address sits above the low bit: 03h is short address 1 and 85h is group 2. Special and
// unknown frames have an empty cell.
QVariant addressText(DaliClass c, int f)
{
    switch (c) {
    case DaliClass::Short: return QString::number((f >> 1) & 63);
    case DaliClass::Group: return QString::number((f >> 1) & 15);
    case DaliClass::Broadcast: return QStringLiteral("all");
    default: return QVariant();
    }
}

// The data byte a 16-bit special command shows: the short address of
// PROGRAM and VERIFY SHORT ADDRESS.
int specialData(int code, int s) { return (code == 267 || code == 268) ? (s >> 1) & 63 : s; }

// Rebuilds the description from the bytes alone. Empty text means that the frame has no known
// meaning. The names are put in by chained arg calls, so a name must not contain a percent sign
// followed by a digit.
QString forwardText(const Unpacked &u)
{
    const int f = u.b[0], s = u.b[1], t = u.b[2];
    const DaliClass c = DaliAddressClass(f, u.n);
    if (u.n == 2) {
        switch (c) {
        case DaliClass::Short:
        case DaliClass::Group:
        case DaliClass::Broadcast:
            // A clear low bit in the address byte means that the second byte is a light level; a
            // set one means that it is a command number.
            if (!(f & 1))
                return QStringLiteral("Arc power level = %1").arg(s);
            return QStringLiteral("%1_%2").arg(s).arg(DaliCommandName(s));
        case DaliClass::Special: {
            const DaliCodeName &e = DaliSpecialCommandOfAddress(f);
            const int d = specialData(e.code, s);
            // The upper-casing covers only the part before the plus, which keeps the closing "h"
            // small: A3 80 gives "257_DATA TRANSFER REGISTER (DTR) = 128(80h)".
            return QStringLiteral("%1_%2 = %3(%4").arg(e.code).arg(e.name).arg(d).arg(hex2(d)).toUpper() +
                   QStringLiteral("h)");
        }
        default:
            return QString();
        }
    }
    if (c == DaliClass::Special) {
        QString first, second;
        // After C1h the second byte is the command and the third its data. This first group takes
        // no data and shows the bare name; the next shows the value too, so C1 30 05 reads "DTR0
        // (DATA) = 5(05h)".
        if (f == 0xC1) {
            if (s == 0 || s == 2 || s == 3 || s == 4 || s == 10)
                return DaliC1CommandName(s);
            if (s == 1 || (s >= 5 && s <= 9) || s == 32 || s == 33 || (s >= 48 && s <= 51))
                return QStringLiteral("%1 = %2(%3").arg(DaliC1CommandName(s)).arg(t).arg(hex2(t)).toUpper() +
                       QStringLiteral("h)");
            return QString();
        }
        // Here both later bytes are values: C7 12 34 reads "DTR1 = 18, DTR0 = 52".
        if (DaliRegisterPairNames(f, &first, &second))
            return QStringLiteral("%1 = %2, %3 = %4").arg(first).arg(s).arg(second).arg(t);
        return QString();
    }
    if (t >= DaliDeviceCommandCount)
        return QString();
    if (s == 0xFE)
        return DaliDeviceCommandName(t);
    return QStringLiteral("%1_%2 = %3").arg(t).arg(DaliInstanceCommandName(t)).arg(s);
}

// The texts are joined without a separator, in byte order.
QString errorText(const Unpacked &u)
{
    QString text;
    for (int i = 0; i < u.n; ++i)
        text += DaliFrameErrorText((u.errors >> (2 * i)) & 3);
    return text;
}

// Called with a cell number, not a column number. The word is unpacked for each cell, so nothing
// but the word has to be kept per row.
QVariant compactCell(const PACells &cells, int i)
{
    const Unpacked u = unpack(cells.Fields());
    // The single byte of a backward frame is an answer, not an address; classing it would give it
    // a false type and address.
    const DaliClass c = u.n == 1 ? DaliClass::None : DaliAddressClass(u.b[0], u.n);
    switch (i) {
    case DALICell::Data: {
        QString text;
        for (int k = 0; k < u.n; ++k)
            text += hex2(u.b[k]);
        return text;
    }
    case DALICell::Type:
        return typeText(c, u.b[0]);
    case DALICell::Address:
        return addressText(c, u.b[0]);
    case DALICell::Description:
        return u.n == 1 ? DaliAnswerText(u.command, u.b[0]) : forwardText(u);
    case DALICell::Error:
        return errorText(u);
    default:
        return QVariant();
    }
}

// The address of this object marks rows packed by this file: the readers below compare Layout()
// with it before they unpack the word. It must stay a single object.
const PACompactLayout kCompactRow{&compactCell};

// The number before the first "_" of a description, from the frame.
int commandOf(const Unpacked &u, DaliClass c)
{
    // Must agree with forwardText, because for a row read from a file DaliReadRow takes the number
    // from the text instead.
    const int f = u.b[0], s = u.b[1], t = u.b[2];
    if (u.n == 2) {
        if (c == DaliClass::Special)
            return DaliSpecialCommandOfAddress(f).code;
        // An even address byte carries a level, and its description has no number before an
        // underscore.
        if ((c == DaliClass::Short || c == DaliClass::Group || c == DaliClass::Broadcast) && (f & 1))
            return s;
        return -1;
    }
    // Commands with instance byte FEh are shown by name alone, so they have no number here either.
    if (u.n == 3 && c != DaliClass::Special && t < DaliDeviceCommandCount && s != 0xFE)
        return t;
    return -1;
}

int hexValue(const QString &text, int from, int n, bool *ok)
{
    return text.mid(from, n).toInt(ok, 16);
}

} // namespace

// The order of the tests matters. With three bytes special comes first, so 83h is special there
// but a group address in a 16-bit frame. FEh and FFh are both broadcast, the low bit again telling
// level from command. What is left, such as A0h, is Unknown with two bytes and None with three.
DaliClass DaliAddressClass(int f, int bytes)
{
    if (bytes == 3 && isSpecial(f))
        return DaliClass::Special;
    if (f < 0x80)
        return DaliClass::Short;
    if (f < 0xA0)
        return DaliClass::Group;
    if (f == 0xFE || f == 0xFF)
        return DaliClass::Broadcast;
    if (bytes == 2 && isSpecial(f))
        return DaliClass::Special;
    return bytes == 2 ? DaliClass::Unknown : DaliClass::None;
}

// Decoded lines end with a line feed and the hex value follows: command 160 answered by 200 gives
// "level = 200", then "(0xC8h)" on the next line. When no line is made, the "Res = " text stands
// directly before the hex value.
QString DaliAnswerText(int command, int a)
{
    if (command >= DaliAnswerCommandCount)
        return QStringLiteral("Reserved");
    const DaliAnswerEntry &e = DaliAnswerDecode(command);
    QString lines;
    const auto text = [&](int i) { return QString::fromUtf8(e.texts[i]); };
    switch (e.type) {
    case 1:
        // Only FFh counts as yes; any other byte reads as no.
        lines = a == 255 ? QStringLiteral("YES\n") : QStringLiteral("NO\n");
        break;
    case 2:
        if (a < e.textCount)
            lines = text(a) + QLatin1Char('\n');
        break;
    case 3:
        for (int i = 0; i < 8 && e.fields[i].lowBit >= 0; ++i) {
            const DaliFieldEntry &fe = e.fields[i];
            const qint32 v = common::ExtractBitRange(a, fe.lowBit, fe.highBit);
            // A field that is in range but has no text is passed over in silence, which is how the
            // status entry ends up with the "Res = " line.
            if (v >= fe.minimum && v <= fe.maximum && i < e.textCount)
                lines += text(i) + QString::number(v) + QLatin1Char('\n');
        }
        break;
    case 4:
        for (int i = 0; i < 8 && e.fields[i].lowBit >= 0; ++i) {
            const DaliFieldEntry &fe = e.fields[i];
            const qint32 v = common::ExtractBitRange(a, fe.lowBit, fe.highBit);
            // A value outside the range takes the text after the field's own.
            const int k = (v < fe.minimum || v > fe.maximum) ? i + 1 : i;
            if (k < e.textCount)
                lines += text(k) + QStringLiteral("%1").arg(v, 8, 2, QLatin1Char('0')) + QLatin1Char('\n');
        }
        break;
    default:
        break;
    }
    if (lines.isEmpty())
        lines = QStringLiteral("Res = %1").arg(a);
    return lines + QStringLiteral("(0x%1h)").arg(hex2(a));
}

int DaliAnsweredCommand(const PAReportRecord &row)
{
    if (row.cells.Layout() != &kCompactRow)
        return -1;
    const Unpacked u = unpack(row.cells.Fields());
    return u.n == 1 ? u.command : -1;
}

// Rows in another form have no error bits, so for them a non-empty error cell decides.
bool DALITraits::ErrorRow(const PAReportRecord &row, int)
{
    if (row.cells.Layout() == &kCompactRow)
        return unpack(row.cells.Fields()).errors != 0;
    return !row.cells[DALICell::Error].toString().isEmpty();
}

bool DaliReadRow(const PAReportRecord &row, DaliRowFields &out)
{
    // Cleared first so that nothing of an earlier row remains. After a false return the fields may
    // be partly filled and must not be used.
    out = DaliRowFields();
    if (row.cells.Layout() == &kCompactRow) {
        const Unpacked u = unpack(row.cells.Fields());
        out.byteCount = u.n;
        for (int i = 0; i < 3; ++i)
            out.bytes[i] = u.b[i];
        out.cls = u.n == 1 ? DaliClass::None : DaliAddressClass(u.b[0], u.n);
        out.command = commandOf(u, out.cls);
        return true;
    }
    const QString data = row.cells[DALICell::Data].toString();
    // Six hex digits are the three bytes that out.bytes can hold; the limit also turns away longer
    // texts such as "*** Data Lost".
    if (data.isEmpty() || data.size() > 6)
        return false;
    out.byteCount = data.size() / 2;
    for (int i = 0; i < out.byteCount; ++i) {
        bool ok = false;
        out.bytes[i] = quint8(hexValue(data, 2 * i, 2, &ok));
        if (!ok)
            return false;
    }
    const QString type = row.cells[DALICell::Type].toString();
    if (type.contains(QLatin1String("Short")))
        out.cls = DaliClass::Short;
    else if (type.contains(QLatin1String("Group")))
        out.cls = DaliClass::Group;
    else if (type.contains(QLatin1String("Broadcast")))
        out.cls = DaliClass::Broadcast;
    else if (type.contains(QLatin1String("Special")))
        out.cls = DaliClass::Special;
    else if (!type.isEmpty())
        out.cls = DaliClass::Unknown;
    const QString desc = row.cells[DALICell::Description].toString();
    // Only a whole decimal number before the first underscore counts; otherwise the command stays
    // -1.
    const int us = desc.indexOf(QLatin1Char('_'));
    if (us >= 0) {
        bool ok = false;
        const int n = desc.left(us).toInt(&ok, 10);
        out.command = ok ? n : -1;
    }
    return true;
}

// ---- decoder --------------------------------------------------------------------------------

cPADALI_FWData::cPADALI_FWData(PAModuleCtx *ctx, int columnCount) : cPAFWData(ctx)
{
    // This table serves the OnEvent path. WalkBlockEvents picks the same bits out of the event
    // word by hand, so a change of layout has to be made in both.
    SetEventFields(this, kEventFields);
    m_columnCount = columnCount;
}

void cPADALI_FWData::BeginDecode(int bytes, bool trace)
{
    BeginCapture(bytes, trace);
    m_started = true;
    m_count = 0;
    m_firstTime = 0;
    // No row yet: a frame that starts at time 0 gets its row.
    m_lastRowTime = PANoTime;
    m_lastCommand = 0;
    m_bytes[0] = m_bytes[1] = m_bytes[2] = 0;
    m_errors = 0;
    m_stepCount = 0;
    const quint32 rate = m_ctx && m_ctx->param ? m_ctx->param->GetBitRate() : 0;
    // Times are in picoseconds. At 1200 bit/s a bit is 833333333 ps, ten bits are 8333333330 ps,
    // and the limit becomes 849999999660 ps, about 0.85 s.
    const qint64 tenBits = rate ? (1000000000000ll / qint64(rate)) * 10 : 0;
    m_overdue = 102.0 * double(tenBits);
    // Before the first frame the limit runs from time 0.
    setOverdueAt(m_overdue);
}

bool cPADALI_FWData::OnEvent()
{
    step(m_hasByte != 0, quint8(m_byte), m_error, m_endA != 0 || m_endB != 0);
    return true;
}

// The limit is judged on the bytes held before this event, so the first byte of a frame cannot
// close it by being late. The byte of a late event still joins the frame before it is closed.
inline void cPADALI_FWData::step(bool hasByte, quint8 byte, int error, bool end)
{
    const qint64 now = m_runningTime;
    // The integer bound first: it passes every time whose double is above the mark.
    const bool overdue = m_count > 0 && now >= m_overdueFrom && double(now) > m_overdueAt;
    if (hasByte) {
        if (m_count == 0)
            m_firstTime = now;
        if (m_count < 3) {
            m_bytes[m_count] = byte;
            m_errors = quint8(m_errors | ((error & 3) << (2 * m_count)));
        }
        // Counts on past three although no more bytes are kept, so that frameEnd can tell an
        // overlong frame and drop it.
        ++m_count;
    }
    if (end || overdue)
        frameEnd(now);
}

void cPADALI_FWData::setOverdueAt(double at)
{
    // The bounds of 9.2e18 lie just inside the qint64 range, so the cast from double is always
    // defined. The negated comparison also sends a NaN to the largest value, which leaves no frame
    // overdue.
    m_overdueAt = at;
    // A time n up to `at` has double(n) <= at (`at` is a double, and the
    // rounding of n to the nearest double goes no further than it): no time
    // below floor(at) is overdue. None at all above the times there are.
    if (!(at < 9.2e18))
        m_overdueFrom = std::numeric_limits<qint64>::max();
    else if (at < -9.2e18)
        m_overdueFrom = std::numeric_limits<qint64>::min();
    else
        m_overdueFrom = qint64(std::floor(at));
}

void cPADALI_FWData::frameEnd(qint64 now)
{
    const int n = m_count;
    // An end without bytes, a frame of more than three bytes and a frame with the start time of
    // the last row give no row and no counts. The state is still reset below.
    if (n >= 1 && n <= 3 && m_firstTime != m_lastRowTime) {
        m_lastRowTime = m_firstTime;
        // Read before the row is added, so it is the index that this row will get and the
        // statistics can refer to it.
        const qint32 rowIndex = qint32(RowCount());
        const int f = m_bytes[0], s = m_bytes[1];
        quint8 flag = 15;
        int command = 0;
        if (n == 1) {
            flag = 8;
            // The command travels in the row itself, so the answer can be decoded later without
            // looking for the query.
            command = m_lastCommand;
        } else {
            const DaliClass c = DaliAddressClass(f, n);
            switch (c) {
            case DaliClass::Short: flag = 9; break;
            case DaliClass::Group: flag = 9; break;
            case DaliClass::Broadcast: flag = 6; break;
            case DaliClass::Special: flag = 13; break;
            case DaliClass::Unknown: flag = 6; break;
            default: flag = 0; break;
            }
            if (n == 2) {
                int counted = -1;
                if (c == DaliClass::Short || c == DaliClass::Group || c == DaliClass::Broadcast)
                    counted = s;
                else if (c == DaliClass::Special)
                    counted = DaliSpecialCommandOfAddress(f).code;
                if (counted >= 0) {
                    // The class is used directly as the statistics kind: Short, Group, Broadcast
                    // and Special have the values 0 to 3 in both enums, and reordering one would
                    // file counts under the wrong item.
                    countValue(counted, int(c), rowIndex);
                    // An unknown frame does not get here and leaves the earlier command in force.
                    m_lastCommand = counted;
                }
            } else {
                // Command 0 has no answer decoding, so a reply to a 24-bit frame shows the plain
                // "Res = " line.
                m_lastCommand = 0;
            }
        }
        // An error overrides the colour of the class, but the count made for the class above
        // remains.
        if (m_errors) {
            flag = 6;
            qint32 key = 0;
            // The error item is keyed by the whole frame, first byte highest: FF 90 becomes FF90h.
            for (int i = 0; i < n; ++i)
                key = (key << 8) | m_bytes[i];
            countValue(key, cDALIStat::Error, rowIndex);
        }
        if (n == 1)
            countValue(f, cDALIStat::Response, rowIndex);
        AddCompactRow(&kCompactRow, packRow(n, m_bytes, m_errors, command), m_firstTime, flag);
    }
    m_count = 0;
    m_bytes[0] = m_bytes[1] = m_bytes[2] = 0;
    m_errors = 0;
    // Each end, even of a dropped frame, starts the time limit anew.
    setOverdueAt(double(now) + m_overdue);
}

void cPADALI_FWData::WalkBlockEvents()
{
    // Every event is taken by the walk, its fields read off the word: the
    // byte (bits 0..7), the two frame ends (8, 9), whether a byte came (10)
    // and its error code (11, 12). An event takes the (time word, event
    // word) pairs after it.
    WalkEventPairs<cPADALI_FWData, kEventFields>(*this, [this](quint32 e) {
        // Either end bit closes the frame, as in OnEvent.
        step((e >> 10) & 1, quint8(e), int((e >> 11) & 3), (e & (3u << 8)) != 0);
    });
    // The statistics count what the blocks so far hold.
    handSteps();
}

// Also called by countValue when the buffer is full. Without a statistics object the steps are
// discarded, and the count is reset in both cases so that the buffer can fill again.
void cPADALI_FWData::handSteps()
{
    if (m_stepCount > 0) {
        if (auto *stat = m_ctx ? static_cast<cDALIStat *>(m_ctx->stat) : nullptr)
            stat->CountSteps(m_steps, m_stepCount);
    }
    m_stepCount = 0;
}

} // namespace pa::modules::dali
