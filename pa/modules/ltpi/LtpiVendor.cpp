// The vendor field overlay: definitions of OEM and vendor fields read from
// "KvLTPI_Vendor.csv" in the data folder, applied to the OEM regions of a
// frame on its detail page.

#include "pa/modules/ltpi/LTPIModule.h"

#include "core/logging/cSystemLog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>
#include <QRegularExpression>
#include <QStringList>
#include <QTextStream>

#include <cmath>
#include <limits>

namespace pa::modules::ltpi {

namespace {

// Reads user-defined field definitions from a CSV file and shows the matching fields of a frame as
// HTML table rows. ltpiReloadVendorTable writes the default text below if the file does not exist,
// parses each line with ltpiParseVendorLine and puts the result into one table shared behind a
// mutex. ltpiVendorTable loads that table on first use and hands out copies. ltpiVendorRows
// derives a scope from the frame's first bytes, then lets each matching field extract its bits and
// format them.
const char *const kDefaultLines[42] = {
    "# ==========================================================================",
    "# KvLTPI_Vendor.csv - user-definable OEM/vendor field parsing for LTPI.",
    "# Applies to OEM/vendor regions of LTPI frames that are otherwise 'Reserved'.",
    "# One field per line:  Scope, Byte, MSB, LSB, Name, Format, Enum",
    "#   Scope : ADV_OEM CFG_OEM ACC_OEM DATA_OEM IO_OEM  OP:<hex>  *",
    "#   Byte  : 0..15 | range 6..9(BE)/9..6(LE) | byte.bit span 7[3]..8[2] | single-byte bits 5[3:0].  Use '..' NOT '-' (Excel dates 7-8; plain-text edit).",
    "#   MSB,LSB: bit range within the (combined) value; use -1,-1 for the whole (multi-)byte",
    "#   Format: hex | dec | sdec | bin | ascii | enum | scale:<factor>[:<unit>[:<offset>]]",
    "#           sdec = signed; scale = engineering value raw*factor+offset with unit",
    "#   Enum  : (enum only) val=name pairs joined by '|' e.g. 0=Off|1=On|2=Std",
    "# Tier   : single-byte simple fields = BASIC; cross-byte / sdec / scale / little-endian = ADVANCED.",
    "#          The settings 'Advanced' toggle enables advanced fields; Basic applies only single-byte ones.",
    "# Lines starting with # are comments.  EDIT AS PLAIN TEXT, NOT EXCEL - Excel turns 7-8 into a date, so byte ranges are written 7..8 here.",
    "# ==========================================================================",
    "Scope,Byte,MSB,LSB,Name,Format,Enum",
    "",
    "# --- Example: Advertise/Configure/Accept OEM capability bytes (Cap Type >= 0x81) ---",
    "ADV_OEM,5,7,4,Vendor Major Rev,dec,",
    "ADV_OEM,5,3,0,Vendor Minor Rev,dec,",
    "ADV_OEM,6,-1,-1,Vendor Feature Bits,hex,",
    "ADV_OEM,6,0,0,Feature: Secure Boot,enum,0=No|1=Yes",
    "ADV_OEM,7..8,-1,-1,Vendor Board ID (16-bit),dec,",
    "# byte.bit span example: byte7 bit3 (MSB) to byte8 bit2 (LSB); brackets override MSB/LSB cols",
    "ADV_OEM,7[3]..8[2],-1,-1,Vendor SubField,hex,",
    "",
    "# --- Example: Default Data OEM command (command byte 0x05..0xFF) ---",
    "DATA_OEM,5,-1,-1,OEM Command,enum,5=Vendor Ping|6=Vendor Echo|7=Vendor Reset",
    "DATA_OEM,6..9,-1,-1,OEM Address (32-bit BE),hex,",
    "DATA_OEM,10,-1,-1,OEM Arg,hex,",
    "# little-endian multi-byte: write the range high-to-low (12..11 => byte11 = LSByte, byte12 = MSByte)",
    "DATA_OEM,12..11,-1,-1,OEM Count (16-bit LE),dec,",
    "",
    "# --- Example: Default I/O OEM-Reserved bytes 11..14 ---",
    "IO_OEM,11,-1,-1,OEM Status,hex,",
    "IO_OEM,12,7,7,OEM Alert,enum,0=Clear|1=Alert",
    "IO_OEM,13,-1,-1,OEM Temp (signed),sdec,",
    "IO_OEM,14,-1,-1,OEM Voltage,scale:0.05:V,",
    "",
    "# --- Example: K28.7 OEM operational frame, subtype 0x10 ---",
    "OP:10,2,-1,-1,Custom Field A,hex,",
    "OP:10,3,-1,-1,Custom Field B,ascii,",
    "OP:10,4..5,-1,-1,OEM Sensor,scale:0.1:degC:-40,",
};

// The mutex guards both members. The loaded flag tells a table that was read and came out empty
// from one never read.
struct VendorTable {
    QMutex lock;
    std::vector<LtpiVendorField> fields;
    bool loaded = false;
};
VendorTable &table()
{
    static VendorTable t;
    return t;
}

// A C integer literal (decimal, 0x hexadecimal, leading-zero octal) at the
// start of the text, up to the first character that does not belong to it.
// A number past the range of int reads as the nearest int, so that it stays
// out of every range the columns allow instead of wrapping into one.
int cNumber(const QString &text)
{
    // The byte array keeps the text alive and null-terminated for strtol. Text without a leading
    // number reads as 0.
    const QByteArray b = text.trimmed().toLatin1();
    const long v = std::strtol(b.constData(), nullptr, 0);
    return int(qBound<long>(std::numeric_limits<int>::min(), v, std::numeric_limits<int>::max()));
}

int numberAfter(const QString &text, QChar mark)
{
    const int i = text.indexOf(mark);
    return i < 0 ? 0 : cNumber(text.mid(i + 1));
}

// The highest bit of the largest value a definition combines (four bytes).
constexpr int kTopBit = 31;

QString trimColumn(QString s)
{
    int a = 0;
    while (a < s.size() && (s[a] == QLatin1Char(' ') || s[a] == QLatin1Char('\t')))
        ++a;
    int b = s.size();
    while (b > a && (s[b - 1] == QLatin1Char(' ') || s[b - 1] == QLatin1Char('\t') || s[b - 1] == QLatin1Char('\r') ||
                     s[b - 1] == QLatin1Char('\n')))
        --b;
    return s.mid(a, b - a);
}

} // namespace

QString ltpiVendorFilePath() { return GetUserDataDir() + QStringLiteral("KvLTPI_Vendor.csv"); }

QString ltpiVendorDefaultText()
{
    QString s;
    for (const char *line : kDefaultLines)
        s += QLatin1String(line) + QLatin1Char('\n');
    return s;
}

// Returns false for lines that define no field, which covers blank lines, comments and the header
// as well as refused definitions. out is written only on success.
bool ltpiParseVendorLine(const QString &input, LtpiVendorField &out)
{
    QString line = input.left(1023);
    while (line.endsWith(QLatin1Char('\r')) || line.endsWith(QLatin1Char('\n')))
        line.chop(1);
    int start = 0;
    while (start < line.size() && (line[start] == QLatin1Char(' ') || line[start] == QLatin1Char('\t')))
        ++start;
    line = line.mid(start);
    if (line.isEmpty() || line.startsWith(QLatin1Char('#')) || line.left(5).compare(QLatin1String("scope"), Qt::CaseInsensitive) == 0)
        return false;
    // Quotes have no meaning here, so a name cannot contain a comma. Six columns are required, the
    // enum column is optional, and anything after the seventh is dropped.
    QStringList cols = line.split(QLatin1Char(','));
    if (cols.size() < 6)
        return false;
    while (cols.size() > 7)
        cols.removeLast();
    for (QString &c : cols)
        c = trimColumn(c);
    LtpiVendorField f;
    // scope
    const QString scope = cols[0];
    static const char *const scopes[5] = {"ADV_OEM", "CFG_OEM", "ACC_OEM", "DATA_OEM", "IO_OEM"};
    // Scope 0 matches whatever scope the frame has. The asterisk ends up here, as does other text
    // that none of the tests below recognises.
    f.scope = 0;
    f.opcode = -1;
    for (int i = 0; i < 5; ++i)
        if (scope.compare(QLatin1String(scopes[i]), Qt::CaseInsensitive) == 0)
            f.scope = i + 1;
    if (scope.left(3).compare(QLatin1String("OP:"), Qt::CaseInsensitive) == 0) {
        f.scope = 6;
        // The opcode is hexadecimal without a prefix and keeps its low eight bits: OP:10 gives 16.
        f.opcode = int(std::strtol(scope.mid(3).trimmed().toLatin1().constData(), nullptr, 16) & 0xFF);
    }
    // byte column
    const QString byteCol = cols[1].left(63);
    const bool brackets = byteCol.contains(QLatin1Char('['));
    // Looks for the first range separator outside brackets. The run of separator characters is
    // skipped as a whole later, so 7..8 and 7-8 split alike.
    int sep = -1, depth = 0;
    for (int i = 0; i < byteCol.size(); ++i) {
        const QChar c = byteCol[i];
        if (c == QLatin1Char('['))
            ++depth;
        else if (c == QLatin1Char(']'))
            depth = qMax(0, depth - 1);
        else if (depth == 0 && (c == QLatin1Char('-') || c == QLatin1Char('.') || c == QLatin1Char('~'))) {
            sep = i;
            break;
        }
    }
    QString partA = sep < 0 ? byteCol : byteCol.left(sep);
    QString partB;
    const bool hasB = sep >= 0;
    if (hasB) {
        int j = sep;
        while (j < byteCol.size() && (byteCol[j] == QLatin1Char('-') || byteCol[j] == QLatin1Char('.') || byteCol[j] == QLatin1Char('~')))
            ++j;
        partB = byteCol.mid(j);
    }
    const int first = cNumber(partA);
    // a and b are the top and bottom bit given in the first part: 5[3:0] gives 3 and 0, and 7[3]
    // gives 3 for both.
    int a = -1, b = -1;
    if (partA.contains(QLatin1Char('['))) {
        a = numberAfter(partA, QLatin1Char('['));
        b = partA.contains(QLatin1Char(':')) ? numberAfter(partA, QLatin1Char(':')) : a;
    }
    int second = first, e = b;
    if (hasB) {
        second = cNumber(partB);
        if (partB.contains(QLatin1Char('[')))
            e = partB.contains(QLatin1Char(':')) ? numberAfter(partB, QLatin1Char(':')) : numberAfter(partB, QLatin1Char('['));
        else
            e = -1;
    }
    // The written order selects the byte order: 12..11 is little-endian, with byte 11 the lowest.
    // The bytes themselves are stored in ascending order either way.
    f.littleEndian = first > second ? 1 : 0;
    f.firstByte = qMin(first, second);
    f.lastByte = qMax(first, second);
    // Brackets take precedence over the MSB and LSB columns.
    if (!brackets) {
        f.msb = cNumber(cols[2]);
        f.lsb = cNumber(cols[3]);
    } else if (hasB) {
        f.lsb = e < 0 ? 0 : e;
        // Bits are numbered within the combined value, so the top bit moves up by eight for each
        // byte spanned. 7[3]..8[2] gives 3 + 8 = 11 as MSB and 2 as LSB, ten bits in all. The sum
        // is done in 64 bits and capped at 32, so that huge byte numbers cannot overflow before
        // the range checks below.
        f.msb = int(qMin<qint64>((a < 0 ? 7 : a) + 8 * qAbs(qint64(second) - first), kTopBit + 1));
    } else {
        f.msb = a;
        f.lsb = b;
    }
    f.name = cols[4].left(47);
    // format
    const QString format = cols[5];
    if (format.left(6).compare(QLatin1String("scale:"), Qt::CaseInsensitive) == 0) {
        f.format = 6;
        // For scale:0.1:degC:-40 the tokens are factor 0.1, unit degC and offset -40; missing ones
        // keep the field's initial values.
        const QStringList tokens = format.mid(6).split(QLatin1Char(':'), Qt::SkipEmptyParts);
        if (tokens.size() > 0)
            f.factor = tokens[0].trimmed().toDouble();
        if (tokens.size() > 1)
            f.unit = tokens[1].trimmed().left(15);
        if (tokens.size() > 2)
            f.offset = tokens[2].trimmed().toDouble();
    } else {
        static const struct {
            const char *name;
            int format;
        } formats[] = {{"dec", 1}, {"sdec", 5}, {"bin", 2}, {"ascii", 3}, {"enum", 4}};
        // Format 0 is hexadecimal and also the result for an unknown name.
        f.format = 0;
        for (const auto &x : formats)
            if (format.compare(QLatin1String(x.name), Qt::CaseInsensitive) == 0)
                f.format = x.format;
    }
    // A bad first byte refuses the line, while a last byte too far out is only pulled in below.
    if (f.firstByte < 0 || f.firstByte > 15)
        return false;
    if (f.lastByte < f.firstByte)
        f.lastByte = f.firstByte;
    if (f.lastByte > 15)
        f.lastByte = 15;
    // A value combines at most four bytes, so 6..12 is cut to 6..9.
    if (f.lastByte > f.firstByte + 3)
        f.lastByte = f.firstByte + 3;
    // The combined value has at most 32 bits: a range reaching past them ends
    // at its top bit (a span cut to four bytes keeps its bits in them), and
    // one whose bottom lies past it names no bit at all.
    if (f.msb >= 0 && f.lsb > kTopBit) {
        writeSystemLog(1, QStringLiteral("KvLTPI_Vendor.csv: line \"%1\" skipped: its LSB %2 lies past bit %3 of the value")
                              .arg(line.left(80))
                              .arg(f.lsb)
                              .arg(kTopBit));
        return false;
    }
    if (f.msb > kTopBit)
        f.msb = kTopBit;
    // A bit range whose top lies below its bottom names no field.
    if (f.msb >= 0 && f.lsb >= 0 && f.msb < f.lsb) {
        writeSystemLog(1, QStringLiteral("KvLTPI_Vendor.csv: line \"%1\" skipped: its MSB %2 lies below its LSB %3")
                              .arg(line.left(80))
                              .arg(f.msb)
                              .arg(f.lsb));
        return false;
    }
    // The list is bounded in length and in number of entries. A pair without an equals sign is
    // skipped and does not use up one of the 32 places.
    if (f.format == 4 && cols.size() >= 7 && !cols[6].isEmpty()) {
        for (const QString &part : cols[6].left(511).split(QLatin1Char('|'), Qt::SkipEmptyParts)) {
            const int eq = part.indexOf(QLatin1Char('='));
            if (eq < 0)
                continue;
            if (f.enums.size() >= 32)
                break;
            // (A value is compared with the 32 bits a field yields: 0xFFFFFFFF names all ones.)
            const long value = std::strtol(part.left(eq).trimmed().toLatin1().constData(), nullptr, 0);
            f.enums.emplace_back(qint32(quint32(value)), part.mid(eq + 1).trimmed().left(31));
        }
    }
    out = f;
    return true;
}

// The frame must reach at least to lastByte, which parsing limits to 15. Bytes are shifted in from
// the most significant down: for 12..11 with byte 12 = 0x12 and byte 11 = 0x34 the value is
// 0x1234. A negative msb or lsb yields the whole combined value.
quint32 LtpiVendorField::extract(const quint8 *frame) const
{
    quint64 v = 0;
    if (!littleEndian)
        for (int i = firstByte; i <= lastByte; ++i)
            v = (v << 8) | frame[i];
    else
        for (int i = lastByte; i >= firstByte; --i)
            v = (v << 8) | frame[i];
    if (msb < 0)
        return quint32(v);
    if (lsb >= 0) {
        // With bits 11 to 2 of 0x0ABC the shift gives 0x2AF, and the mask keeps ten bits. A width
        // of 32 needs no mask, as the return type cuts there.
        v >>= lsb;
        const int width = msb - lsb + 1;
        if (width < 32)
            v &= (quint64(1) << width) - 1;
    }
    return quint32(v);
}

QString LtpiVendorField::formatValue(quint32 raw) const
{
    // w is the field's width in bits; it sets the number of binary and hexadecimal digits and the
    // position of the sign bit.
    const int w = (msb < 0 || lsb < 0) ? (lastByte - firstByte + 1) * 8 : msb - lsb + 1;
    switch (format) {
    case 1:
    // A scaled field shows its raw number here; the engineering value comes from decodeText.
    case 6: return QString::number(raw);
    case 2: {
        const int n = qMin(w, 32);
        QString s = QStringLiteral("0b");
        for (int i = n - 1; i >= 0; --i)
            s += ((raw >> i) & 1) ? QLatin1Char('1') : QLatin1Char('0');
        return s;
    }
    case 3:
        if (raw >= 0x20 && raw <= 0x7E)
            return QStringLiteral("'%1' (0x%2)").arg(QChar(ushort(raw))).arg(QStringLiteral("%1").arg(raw, 2, 16, QLatin1Char('0')).toUpper());
        return QStringLiteral("0x%1").arg(raw, 2, 16, QLatin1Char('0')).toUpper();
    case 5: {
        qint64 v = raw;
        // Sign extension by subtraction: eight bits holding 0xF6 are 246 - 256 = -10. A shift by
        // 32 bits or more is avoided by the cast in the other branch.
        if (w < 32 && w > 0 && ((raw >> (w - 1)) & 1))
            v = qint64(raw) - (qint64(1) << w);
        else if (w >= 32)
            v = qint32(raw);
        return QString::number(v);
    }
    default: {
        // Rounds up to whole hexadecimal digits, so a ten-bit field shows three.
        const int digits = qMax(1, (w + 3) / 4);
        return QStringLiteral("0x") + QStringLiteral("%1").arg(raw, digits, 16, QLatin1Char('0')).toUpper();
    }
    }
}

QString LtpiVendorField::decodeText(quint32 raw) const
{
    if (format == 4) {
        // The first pair with the value wins, and a value without a name gives an empty text.
        for (const auto &e : enums)
            if (quint32(e.first) == raw)
                return e.second;
        return QString();
    }
    if (format == 6) {
        // Scaling treats the raw value as unsigned: 250 with factor 0.1 and offset -40 shows -15
        // and the unit.
        const double v = double(raw) * factor + offset;
        const QString num = QString::asprintf("%g", v);
        return unit.isEmpty() ? num : num + QLatin1Char(' ') + unit;
    }
    return QString();
}

QString LtpiVendorField::byteText() const
{
    if (lastByte != firstByte && msb >= 0) {
        // Maps a bit of the combined value back to its frame byte. For bytes 7 and 8 in big-endian
        // order, bit 11 lies in byte 7 and bit 2 in byte 8, so the text reads 7[3]..8[2] as it was
        // written.
        auto byteOf = [&](int n) { return littleEndian ? firstByte + n / 8 : lastByte - n / 8; };
        return QStringLiteral("%1[%2]..%3[%4]").arg(byteOf(msb)).arg(msb % 8).arg(byteOf(lsb < 0 ? 0 : lsb)).arg((lsb < 0 ? 0 : lsb) % 8);
    }
    if (lastByte != firstByte)
        return littleEndian ? QStringLiteral("%1..%2").arg(lastByte).arg(firstByte)
                            : QStringLiteral("%1..%2").arg(firstByte).arg(lastByte);
    return QString::number(firstByte);
}

QString LtpiVendorField::bitsText() const
{
    if (msb < 0)
        return QStringLiteral("[7:0]");
    // For several bytes the bit positions are already part of byteText.
    if (lastByte != firstByte)
        return QString();
    if (msb == lsb)
        return QStringLiteral("[%1]").arg(msb);
    return QStringLiteral("[%1:%2]").arg(msb).arg(lsb);
}

int ltpiReloadVendorTable()
{
    const QString path = ltpiVendorFilePath();
    // An existing file is left alone, so the user's edits survive. If the default cannot be
    // written, the open below fails as well and the table ends up empty.
    if (!QFile::exists(path)) {
        const QString folder = QFileInfo(path).absolutePath();
        QDir().mkpath(folder);
        QFile out(path);
        if (out.open(QIODevice::WriteOnly | QIODevice::Text))
            out.write(ltpiVendorDefaultText().toUtf8());
    }
    std::vector<LtpiVendorField> fields;
    QFile in(path);
    if (in.open(QIODevice::ReadOnly | QIODevice::Text)) {
        while (!in.atEnd() && fields.size() < 256) {
            const QByteArray chunk = in.readLine(1024);
            LtpiVendorField f;
            if (ltpiParseVendorLine(QString::fromLocal8Bit(chunk), f))
                fields.push_back(f);
        }
    }
    // The lock is taken only after the file has been read and parsed, so other threads wait just
    // for the exchange and never see a half-filled table.
    VendorTable &t = table();
    QMutexLocker lock(&t.lock);
    t.fields = std::move(fields);
    t.loaded = true;
    return int(t.fields.size());
}

std::vector<LtpiVendorField> ltpiVendorTable()
{
    VendorTable &t = table();
    {
        // This lock must be released before ltpiReloadVendorTable takes the same mutex, which is
        // not recursive; holding it would deadlock. Returning a copy lets callers walk the fields
        // while another thread reloads.
        QMutexLocker lock(&t.lock);
        if (t.loaded)
            return t.fields;
    }
    ltpiReloadVendorTable();
    QMutexLocker lock(&t.lock);
    return t.fields;
}

QString ltpiVendorRows(const quint8 *f, bool advanced)
{
    int scope = 0, opcode = -1;
    if (f[0] == 0xDC) {
        // The capabilities type sits in byte 4 when byte 1 is 0 and in byte 2 otherwise. Types
        // below 0x81 show no vendor rows, and byte 1 from 0 to 2 maps to scopes 1 to 3.
        const int capType = f[1] == 0 ? f[4] : f[2];
        if (capType < 0x81 || f[1] > 2)
            return QString();
        scope = 1 + f[1];
    } else if (f[0] == 0xFC) {
        if (f[1] == 1) {
            // Commands below 5 are not vendor commands, so they get no rows.
            if (f[5] < 5)
                return QString();
            scope = 4;
        } else if (f[1] == 0) {
            scope = 5;
        } else if (f[1] >= 0x10) {
            scope = 6;
            opcode = f[1];
        } else {
            return QString();
        }
    } else {
        return QString();
    }
    QString h;
    for (const LtpiVendorField &v : ltpiVendorTable()) {
        // A scope 0 field passes here, but only on frames that the tests above let through.
        if (v.scope != 0 && v.scope != scope)
            continue;
        if (v.scope == 6 && v.opcode != opcode)
            continue;
        if (!advanced && v.advanced())
            continue;
        const quint32 raw = v.extract(f);
        // Names and enum texts come from a user's file, so they are escaped for HTML. The five
        // texts go into one arg call because chained calls would also replace a marker such as %4
        // inside a name.
        h += QStringLiteral("<tr style='background:#eef9ee;'><td>%1</td><td>%2</td><td>%3</td><td>%4</td><td>%5</td></tr>")
                 .arg(v.byteText(), v.bitsText(), v.name.toHtmlEscaped(), v.formatValue(raw).toHtmlEscaped(),
                      v.decodeText(raw).toHtmlEscaped());
    }
    return h;
}

} // namespace pa::modules::ltpi
