/*
 * Turns decoded DPCD lines into the text shown for them. DpcdDescribeAccess walks the data bytes
 * of a transaction and DpcdDescribeByteText handles a single byte; both pass a callback that
 * appends DpcdLineText for each line it receives. DpcdLineText joins the two parts built by
 * DpcdLineTexts, which takes names, fields and value texts from the shared DpcdDatabase and adds
 * computed units where a field's format asks for them. The caller's decode state is handed along
 * from byte to byte.
 */
#include "pa/modules/dpaux/dpcd/DpcdDescribe.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>

namespace pa::modules::dpaux {

namespace detail {

// Only the low three bits count, which also keeps the index within the table: 5 gives 3, while 12
// is reduced to 4 and gives -1, no index.
int dfpTypeIndex(int v)
{
    static const int map[8] = {-1, 0, 1, 2, -1, 3, 4, -1};
    return map[v & 7];
}

int vendorLimit(quint32 dpMask)
{
    // The lowest bit wins, so a mask of 3 gives 0, not 3. A mask with neither bit set, including
    // 0, gives 12.
    if (dpMask & 1)
        return 0;
    if (dpMask & 2)
        return 3;
    return 12;
}

} // namespace detail

namespace {

// Declared separately because GCC doesn't accept the attribute after the parameter list of a
// definition. It makes the compiler check arguments against the format.
QString fmt(const char *format, ...) __attribute__((format(printf, 1, 2)));
QString fmt(const char *format, ...)
{
    char buf[512];
    va_list ap;
    va_start(ap, format);
    const int n = std::vsnprintf(buf, sizeof buf, format, ap);
    va_end(ap);
    // vsnprintf returns the length the full text would have had, so the result is capped at the
    // 511 characters that fit. A negative result gives an empty string.
    return QString::fromLatin1(buf, n < 0 ? 0 : std::min<int>(n, int(sizeof buf) - 1));
}

const char *vendorArea(int a)
{
    switch (a >> 8) {
    case 3: return "Source device specific (vendor)";
    case 4: return "Sink device specific (vendor)";
    default: return "Branch device specific (vendor)";
    }
}

QString berText(const char *word, qint64 f)
{
    // Even and odd values alternate between 1 and 3 times a power of ten: 4 gives 1E-7 and 5 gives
    // 3 x 1E-7.
    if (f % 2 == 0)
        return fmt("%s BER level contour = 1E%d (even n: 1E(-9 + n / 2))", word, int(f / 2 - 9));
    return fmt("%s BER level contour = 3 x 1E%d (odd n: 3 x 1E(-9 + (n - 1) / 2))", word, int((f - 1) / 2 - 9));
}

// The computed text of a field of register h (index n, field value f).
QString computedText(int h, int n, qint64 f, const DpcdFieldDesc &fd, int v, int margining)
{
    // The alias lets a register repeated in the 0xF0010 blocks share the tests for its 0x023xx
    // counterpart. Those without one are tested by their first-block address, such as 0xF0017.
    const int alias = DpcdMarginingAlias(h);
    if (h == 0x00741)
        return fmt("%.2f %% brightness", double(f) * 100.0 / 255.0);
    // With index -1 only these addresses have a computed text; the others return empty here and
    // never reach the switch below.
    if (n == -1) {
        if (h == 0x00009 || h == 0x0000B || h == 0x02009 || h == 0x0200B)
            return fmt("%lld", (long long)((f + 1) * 32));
        if (h == 0x00063)
            return fmt("%lld", (long long)(f + 1));
        return QString();
    }
    switch (h) {
    case 0x0006C: return fmt("MaxSliceWidth = %lld", (long long)(f * 320));
    case 0x00081: return fmt("%lld MP/s", (long long)(f * 8));
    case 0x00084:
    case 0x00087: return fmt("%.2f MHz", double(f) * 2.5);
    case 0x0008A: return fmt("%.2f Mbps", double(f) * 2.5);
    case 0x00095:
    case 0x02260:
    case 0x03002:
    case 0x03003: return fmt("%d", int(f + 1));
    case 0x0009B:
    case 0x000A2: return fmt("%d", int(f * 320));
    case 0x000A0:
    case 0x000A1:
        // Value 0 refers to the mode numbered by the address (0xA1 is mode 1). Value 1 needs its
        // own case because the formula would give 650; from 2 on it holds, 2 giving 700 MP/s.
        if (f == 0)
            return fmt("Parse the DSC peak throughput Mode %d", h - 0xA0);
        if (f == 1)
            return QStringLiteral("680 MP/s");
        return fmt("%d MP/s", int(f * 50 + 600));
    case 0x0010F:
    case 0x00249: return fmt("%d 1s followed by %d 0s", int(f + 1), int(f + 1));
    case 0x02200: return f == 0x14 ? fmt("DPCD r1.4(%X)", unsigned(f)) : fmt("RESERVED(%X)", unsigned(f));
    case 0x02209:
    case 0x0220B: return fmt("%d bytes/lane", int((f + 1) * 32));
    case 0x02216:
        if (fd.msb != 6)
            return QString();
        // Bit 7 of the raw value, outside this field, sets the step: a field value of 4 means 5 ms
        // when it is set and 10 ms when clear.
        return fmt("%d ms", int((f + 1) * ((v & 0x80) ? 1 : 2)));
    default: break;
    }
    if (h == 0x02302 || alias == 0xF0017)
        return fmt("%d mV", int(f * 2 + 74));
    // 163 is the last valid step, 163 * 2 + 74 = 400 mV.
    if (h == 0x02304 || alias == 0xF0019)
        return f > 163 ? fmt("> 0x%X (RESERVED)", unsigned(f)) : fmt("%d mV", int(f * 2 + 74));
    if (h == 0x02306 || alias == 0xF001B)
        return fmt("%.2f UI", double(f) * 0.01 + 0.2);
    // Two fields share this register, and the one starting at bit 0 is the minimum. Values 11 to
    // 14 are reserved, while 15 has a meaning of its own.
    if (alias == 0x02307) {
        if (f <= 10)
            return berText(fd.lsb == 0 ? "Minimum" : "Maximum", f);
        if (f == 15)
            return QStringLiteral("0xF (programmed when RECEIVER_LANE_MARGINING_MODES = 10b)");
        return fmt("0x%X (RESERVED)", unsigned(f));
    }
    if (alias == 0x02309) {
        if (fd.msb != 3)
            return QString();
        return f <= 10 ? berText("Selected", f) : fmt("0x%X (RESERVED)", unsigned(f));
    }
    if (alias == 0x0230B)
        return f <= 31 ? QStringLiteral("Sets the number of voltage/timing margin offset steps")
                       : fmt("> 0x%X (RESERVED)", unsigned(f));
    if (alias == 0x0230C) {
        static const char *const hw[4] = {"No test is in progress. A new HW margin test may be initiated",
                                          "Busy executing the requested HW margin test.",
                                          "Test completed without error(s).", "Test completed with error(s)."};
        static const char *const sw[4] = {"No command is in progress", "Busy executing the requested SW margin command.",
                                          "Command completed without error(s).", "Command completed with error(s)."};
        if (f < 0 || f > 3)
            return QString();
        // The same status value reads differently depending on the margining register passed in:
        // 0x2308 and 0x2309 select the hardware wording, 0x230A and 0x230B the software one. With
        // another value the text stays empty.
        if (margining == 0x2308 || margining == 0x2309)
            return QString::fromLatin1(hw[f]);
        if (margining == 0x230A || margining == 0x230B)
            return QString::fromLatin1(sw[f]);
    }
    return QString();
}

QString headerText(const DpcdLine &l, const QByteArray &name)
{
    const int h = l.described, n = l.index, w = l.extra;
    const char *nm = name.constData();
    // The order of the tests matters, as several can hold for one line. An offset into a range
    // comes first; then a positive extra value, which is the address itself for 0x80 to 0x8F but a
    // name suffix elsewhere.
    if (l.offset >= 0)
        return fmt("%05Xh %s[%d]", unsigned(l.address), nm, l.offset);
    if (w > 0 && h >= 0x80 && h <= 0x8F)
        return fmt("%05Xh %s%d", unsigned(w), nm, n);
    if (w > 0)
        return fmt("%05Xh %s%d", unsigned(h), nm, w);
    // Needs its own case so that index 0 still gets a number; the general rule below adds one only
    // above 0.
    if (h == 0x00741)
        return fmt("%05Xh %s%d", unsigned(0x741 + n), nm, n);
    // Counts from 0x2C0, so index 1 is 0x2C1 itself. The general rule would print 0x2C2.
    if (h == 0x002C1)
        return fmt("%05Xh %s%d", unsigned(0x2C0 + n), nm, n);
    if (n > 0)
        return fmt("%05Xh %s%d", unsigned(h + n), nm, n);
    return fmt("%05Xh %s", unsigned(h), nm);
}

} // namespace

void DpcdLineTexts(const DpcdLine &l, QString &first, QString &second)
{
    const DpcdDatabase &db = DpcdDatabase::instance();
    first.clear();
    second.clear();
    // Handled before the register check, because a vendor line takes nothing from the database.
    if (l.kind == DpcdLine::Vendor) {
        first = fmt("%05Xh %s", unsigned(l.address), vendorArea(l.address));
        second = fmt("%02Xh", unsigned(l.value & 0xFF));
        return;
    }
    // Both texts stay empty for a register that isn't in the table.
    if (l.reg < 0 || l.reg >= db.size())
        return;
    const DpcdRegister &reg = db.at(l.reg);
    const QByteArray &name =
        (l.variant >= 0 && l.variant < reg.variants.size()) ? reg.variants[l.variant].name : reg.variants[0].name;
    if (l.kind == DpcdLine::Plain) {
        first = fmt("%05Xh %s", unsigned(l.described), name.constData());
        second = fmt("%02Xh", unsigned(l.value & 0xFF));
        return;
    }
    if (l.kind == DpcdLine::Header) {
        first = headerText(l, name);
        return;
    }
    const std::vector<DpcdFieldDesc> &fields = db.fieldList(reg.fieldList);
    if (l.field < 0 || size_t(l.field) >= fields.size())
        return;
    const DpcdFieldDesc &f = fields[size_t(l.field)];
    const int h = l.described, n = l.index, w = l.extra;
    // Bit numbers count from the field's first byte: msb 7 over two bytes gives 7 + 8 = 15, shown
    // as [15:0].
    const int top = f.msb + 8 * (f.lastByte - f.firstByte);
    const qint64 value = detail::dpcdBits(l.value, top, f.lsb);
    // In 0x80 to 0x8F the extra value is an address, so the name takes the index as its number,
    // and only when that address is present.
    const bool perPort = h >= 0x80 && h <= 0x8F;
    QString label = (f.firstByte == f.lastByte && f.msb == f.lsb) ? fmt("   [%d]", top) : fmt("   [%d:%d]", top, int(f.lsb));
    if (h == 0x741 && n > 0) {
        label += fmt("Region Index Offset+%d Backlight Brightness", n);
    } else {
        label += QString::fromLatin1(f.name);
        if (perPort && w > 0)
            label += QString::number(n);
        else if (w > 0)
            label += QString::number(w);
        else if (n > 0 && !perPort)
            label += QString::number(n);
    }
    label += QStringLiteral(": ");
    // The character form takes precedence when both flags are set.
    if (f.format & DpcdFmtChar)
        second = QString(QChar(uchar(value & 0xFF)));
    else if (f.format & DpcdFmtText)
        second = QString::fromLatin1(db.valueText(f.textTable, int(value)));
    QString number;
    // Both bits of 0x0A must be set for decimal. Otherwise the width decides: 5 in a three-bit
    // field prints as "5", in an eight-bit field as "05h".
    if ((f.format & 0x0A) == 0x0A)
        number = fmt("%lld", (long long)value);
    else if (f.msb - f.lsb >= 4)
        number = fmt("%02llXh", (unsigned long long)value);
    else
        number = fmt("%llX", (unsigned long long)value);
    // The raw number follows in parentheses, as in "680 MP/s (1)", so it can still be read when
    // the computed text is empty.
    if (f.format & DpcdFmtComputed)
        first = label + computedText(h, n, value, f, l.value, l.margining) + QStringLiteral(" (") + number +
                QLatin1Char(')');
    else
        first = label + number;
}

QString DpcdLineText(const DpcdLine &l)
{
    QString a, b;
    DpcdLineTexts(l, a, b);
    if (l.kind == DpcdLine::Vendor || l.kind == DpcdLine::Plain)
        return a + QStringLiteral(" = ") + b + QLatin1Char('\n');
    // A field without a value text gets no equals sign, since its number is already in the first
    // part.
    if (l.kind == DpcdLine::Field && !b.isEmpty())
        return a + QStringLiteral(" = ") + b + QLatin1Char('\n');
    return a + QLatin1Char('\n');
}

QString DpcdDescribeByteText(DpcdDecodeState &st, int address, int value, int index, int extra)
{
    QString out;
    const bool ok = DpcdDescribeOne(st, address, value, index, extra, [&](const DpcdLine &l) { out += DpcdLineText(l); });
    // On failure the lines collected so far are dropped and a null string is returned.
    return ok ? out : QString();
}

QString DpcdDescribeAccess(DpcdDecodeState &st, bool isReply, int startAddress, const uchar *bytes, int length)
{
    // Data starts after one byte in a reply and after four in a request. In a request of length 6,
    // bytes[4] belongs to startAddress and bytes[5] to the next address.
    const int first = isReply ? 1 : 4;
    QString out(QLatin1String(""));
    if (!bytes)
        return out;
    for (int i = first; i < length; ++i) {
        // Reaching index 256 discards the whole result, including the text of earlier bytes, just
        // as a byte that fails to decode does.
        if (i >= 256)
            return QString();
        QString text;
        const bool ok = DpcdDispatchByte(st, startAddress + (i - first), bytes[i], true,
                                         [&](const DpcdLine &l) { text += DpcdLineText(l); });
        if (!ok)
            return QString();
        out += text;
    }
    return out;
}

} // namespace pa::modules::dpaux
