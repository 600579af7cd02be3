/*
 * Turns the text of a VDM definition file into a bounded table of bit-field rows and looks
 * received headers and VDOs up in it. UsbPdLoadVdmDefinitions reads the file through
 * UsbPdParseVdmFile, which hands the bytes to UsbPdParseVdmText. The parser is a line-by-line
 * state machine: a marker line opens a section and the same marker closes it, and fieldLine stores
 * the field lines between them. The two match functions look only at completed blocks, so a block
 * without its closing "##VDM" line is not found.
 */
#include "pa/modules/usbpd/UsbPdVdm.h"

#include "pa/framework/ProtocolRegistry.h"

#include <QFile>
#include <QList>

#include <cstdlib>
#include <cstring>

namespace pa::modules::usbpd {

const char *const UsbPdVdmFileName = "USBPD_VDM.txt";

// The file uses the parser's own rules: values are hexadecimal, and each section marker stands
// before and after its section. A field for any value holds a space, as in "VDO<23:9>, ,reserved";
// with nothing between the commas, the name would move into the value's place.
QByteArray UsbPdDefaultVdmText()
{
    static const char *const lines[] = {
        "=====================================================",
        "Tavik USB PD VDM v1.01",
        "All the number is HEX mode",
        "Format = VDM Header + VDO(s)",
        "Maximum VDM size is 32 (e.g. VDM 1 ~ VDM 32)",
        "Support Header Structured VDM only (SVID / Command Items)",
        "Each Vendor-defined command has a corresponding VDO(s), e.g. 10,DISCOVER_BUTTONS command and VDO 1",
        "=====================================================",
        "",
        "##VDM 1",
        "#Header",
        "Bits<31:16>,8087,Intel Vendor-defined message",
        "Bits<4:0>,10,DISCOVER_BUTTONS",
        "#Header",
        "",
        "#VDO 1",
        "VDO<23:9>, ,reserved",
        "VDO<8>,1,Sleep button",
        "VDO<7>,1,Eject button",
        "VDO<6:1>, ,reserved",
        "VDO<0>,1,Power chassis button",
        "#VDO 1",
        "",
        "#VDO 2",
        "#VDO 2",
        "",
        "##VDM 1",
        "=====================================================",
        "##VDM 2",
        "#Header",
        "Bits<31:16>,8087,Intel Vendor-defined message",
        "Bits<4:0>,1C,Vendor-defined command",
        "#Header",
        "",
        "#VDO 1",
        "VDO<23:9>, ,reserved",
        "VDO<0>,1,Vendor-defined function ON",
        "#VDO 1",
        "",
        "#VDO 2",
        "#VDO 2",
        "",
        "##VDM 2",
        "=====================================================",
    };
    QByteArray text;
    for (const char *l : lines) {
        text.append(l);
        text.append("\r\n");
    }
    return text;
}

namespace {

constexpr int kMaxNotes = 32;

// Once 32 notes are held, further ones are dropped, so a badly formed file cannot grow the list
// without limit.
void note(UsbPdVdmDefinitions &d, const QString &text)
{
    if (d.notes.size() < kMaxNotes)
        d.notes.append(text);
}

// Whether the line is of the kind of `token`: it stands at the start and nowhere later.
bool ofKind(const QByteArray &line, const char *token)
{
    // Searching from position 1 finds a second copy of the token, so a line that repeats the
    // marker is not taken as one.
    return line.startsWith(token) && line.indexOf(token, 1) < 0;
}

// The decimal number after the last `c` (0 when there is none).
int numberAfterLast(const QByteArray &line, char c)
{
    // "##VDM 2" with 'M' leaves " 2" and gives 2. Anything but a plain number after the letter
    // makes toInt fail and gives 0.
    const int at = line.lastIndexOf(c);
    if (at < 0)
        return 0;
    bool ok = false;
    const int v = line.mid(at + 1).trimmed().toInt(&ok);
    return ok ? v : 0;
}

// Copies a text into a bounded field; a longer text is cut with a note.
void copyBounded(UsbPdVdmDefinitions &d, char *dst, int room, const QByteArray &text, const char *what)
{
    // `room` leaves out the closing zero, so `dst` must have room + 1 bytes, as the range and name
    // arrays of UsbPdVdmRow do.
    const int n = qMin(int(text.size()), room);
    std::memcpy(dst, text.constData(), size_t(n));
    dst[n] = 0;
    if (text.size() > room)
        note(d, QStringLiteral("%1 cut to %2 characters: %3").arg(QLatin1String(what)).arg(room)
                    .arg(QString::fromLatin1(text.left(40))));
}

// A blank field gives -1, which matches any value in a VDO row and nothing in a header row. Other
// results lie within 0 .. 0xFFFFFFFF and cannot be mistaken for -1. "1C" gives 28, and a text
// without hex digits gives 0.
qint64 readValue(const QByteArray &field)
{
    if (field.trimmed().isEmpty())
        return -1;
    // A base-16 conversion that stops at the first non-digit.
    QByteArray z = field;
    z.append('\0');
    const unsigned long long v = std::strtoull(z.constData(), nullptr, 16);
    return qint64(v & 0xFFFFFFFFull);
}

// Range 23:9 gives width 15 and mask 0x7FFF << 9 = 0xFFFE00. The full width of 32 is handled
// apart, since shifting a 32-bit value by 32 is undefined in C++.
void setRange(UsbPdVdmRow &row, int high, int low)
{
    if (high < low)
        std::swap(high, low);   // a range written low:high
    high = qBound(0, high, 31);
    low = qBound(0, low, 31);
    row.high = high;
    row.low = low;
    row.width = high - low + 1;
    row.mask = row.width >= 32 ? 0xFFFFFFFFu : (((1u << row.width) - 1u) << low);
}

bool parseRange(UsbPdVdmDefinitions &d, const QByteArray &field, UsbPdVdmRow &row)
{
    const int open = field.indexOf('<');
    // Takes what lies between '<' and the last character, which is assumed to be '>':
    // "Bits<31:16>" leaves "31:16".
    const QByteArray inner = field.mid(open + 1, field.size() - open - 2);
    const int colon = inner.indexOf(':');
    bool ok1 = false, ok2 = true;
    int high = 0, low = 0;
    if (colon >= 0) {
        high = inner.left(colon).trimmed().toInt(&ok1);
        low = inner.mid(colon + 1).trimmed().toInt(&ok2);
    } else {
        high = low = inner.trimmed().toInt(&ok1);
    }
    if (!ok1 || !ok2 || high < 0 || low < 0 || high > 31 || low > 31) {
        note(d, QStringLiteral("Bit range out of 0..31: %1").arg(QString::fromLatin1(field.left(40))));
        // Only a bound that is not a number rejects the line. A number out of range is noted, then
        // limited by setRange, so "VDO<40:8>" is stored as bits 31 to 8.
        if (!ok1 || !ok2)
            return false;
    }
    setRange(row, high, low);
    // The field is kept as written, because UsbPdVdmMatchHeader recognises the SVID and command
    // rows by this text and not by their mask.
    copyBounded(d, row.range, UsbPdVdmRangeChars, field, "Bit range");
    return true;
}

// A header (kind 1) or VDO (kind 0) field line.
void fieldLine(UsbPdVdmDefinitions &d, const QByteArray &line, const char *prefix, quint8 kind)
{
    // `completed` can reach 32, one past the last entry, so this test has to come before the entry
    // is taken. Looking at the last note keeps a long run of surplus lines from repeating the same
    // message.
    if (d.completed >= UsbPdVdmMaxBlocks) {
        if (d.notes.isEmpty() || !d.notes.last().startsWith(QLatin1String("VDM blocks after")))
            note(d, QStringLiteral("VDM blocks after the %1th left out").arg(UsbPdVdmMaxBlocks));
        return;
    }
    UsbPdVdmEntry &e = d.entries[d.completed];
    if (d.row >= UsbPdVdmMaxRows) {
        note(d, QStringLiteral("VDM %1: rows after the %2th left out").arg(e.number).arg(UsbPdVdmMaxRows));
        return;
    }
    QList<QByteArray> fields = line.split(',');
    fields.removeAll(QByteArray());   // consecutive commas are one separator
    if (fields.isEmpty())
        return;
    UsbPdVdmRow row;
    int at = 0;
    if (fields[0].startsWith(prefix)) {
        if (!parseRange(d, fields[0], row))
            return;
        row.kind = kind;
        row.vdo = kind ? 0 : d.vdoNumber;
        at = 1;
    } else {
        // A continuation: the range of the previous row of this VDM.
        if (d.row == 0) {
            note(d, QStringLiteral("Continuation line without a previous row: %1")
                        .arg(QString::fromLatin1(line.left(40))));
            return;
        }
        // A continuation starts directly with its value. After "Bits<4:0>,10,First", the line
        // "11,Second" adds a row for the same bits with value 0x11.
        const UsbPdVdmRow &prev = e.rows[d.row - 1];
        row.mask = prev.mask;
        row.width = prev.width;
        row.high = prev.high;
        row.low = prev.low;
        row.kind = prev.kind;
        row.vdo = prev.vdo;
        std::memcpy(row.range, prev.range, sizeof(row.range));
    }
    // Only a header line with its own range sets the block's number.
    if (kind && at == 1)
        e.number = d.currentMarker;
    // `at` is 1 after a range and 0 in a continuation. A missing value stays -1, a missing name
    // stays empty, and text after a further comma is ignored.
    if (at < fields.size())
        row.value = readValue(fields[at]);
    if (at + 1 < fields.size())
        copyBounded(d, row.name, UsbPdVdmNameChars, fields[at + 1], "Name");
    e.rows[d.row] = row;
    // This is the index of the last row, not a count, so 0 stands for both an empty block and one
    // with a single row.
    e.lastRow = d.row;
    ++d.row;
}

} // namespace

void UsbPdParseVdmText(UsbPdVdmDefinitions &d, const QByteArray &text)
{
    // Rows, toggles and notes of an earlier parse are cleared here, so one structure can be parsed
    // into again.
    d = UsbPdVdmDefinitions();
    const QList<QByteArray> lines = text.split('\n');
    for (QByteArray line : lines) {
        // The carriage return of a CR LF line end is not part of the last field.
        if (line.endsWith('\r'))
            line.chop(1);
        if (line.isEmpty())
            continue;
        if (ofKind(line, "Tavik USB PD VDM v")) {
            const int at = line.lastIndexOf('v');
            d.version = line.mid(at + 1).trimmed().toDouble();
        } else if (ofKind(line, "##VDM")) {
            d.currentMarker = numberAfterLast(line, 'M');
            // The closing marker completes the block and moves filling on to the next entry. The
            // opening marker only resets the row index and sets vdmOpen.
            if (d.vdmOpen && d.completed < UsbPdVdmMaxBlocks)
                ++d.completed;
            else if (d.vdmOpen)
                note(d, QStringLiteral("VDM %1 left out: at most %2 blocks").arg(d.currentMarker).arg(UsbPdVdmMaxBlocks));
            d.row = 0;
            d.vdmOpen = !d.vdmOpen;
        } else if (ofKind(line, "#Header")) {
            d.inHeader = !d.inHeader;
            d.headerState = !d.headerState;
            d.headerOpen = !d.headerOpen;
        } else if (d.headerState || line.startsWith("Bits<")) {
            d.headerState = true;
            if (d.vdmOpen && d.headerOpen)
                fieldLine(d, line, "Bits<", 1);
        } else if (ofKind(line, "#VDO")) {
            d.inVdo = !d.inVdo;
            d.vdoState = !d.vdoState;
            d.vdoNumber = numberAfterLast(line, 'O');
            d.vdoOpen = !d.vdoOpen;
        } else if (d.vdoState || line.startsWith("VDO<")) {
            d.vdoState = true;
            // Rows are stored only inside both an open VDM block and an open VDO section; a "VDO<"
            // line elsewhere is passed over.
            if (d.vdmOpen && d.vdoOpen)
                fieldLine(d, line, "VDO<", 0);
        }
    }
}

bool UsbPdParseVdmFile(UsbPdVdmDefinitions &defs, const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    // A definition file is a few kilobytes; a larger one is read up to 4 MiB.
    constexpr qint64 kLimit = 4 * 1024 * 1024;
    const QByteArray text = f.read(kLimit);
    UsbPdParseVdmText(defs, text);
    if (!f.atEnd())
        defs.notes.append(QStringLiteral("File cut after %1 bytes").arg(kLimit));
    return true;
}

std::unique_ptr<UsbPdVdmDefinitions> UsbPdLoadVdmDefinitions()
{
    auto defs = std::make_unique<UsbPdVdmDefinitions>();
    // The folder and file name are joined as they are, so the folder must end with a separator.
    if (!UsbPdParseVdmFile(*defs, GetUserDataDir() + QLatin1String(UsbPdVdmFileName)))
        return nullptr;
    return defs;
}

namespace {

bool rowMatches(const UsbPdVdmRow &row, quint32 word)
{
    if (row.value < 0)
        return false;
    const quint64 masked = word & row.mask;
    // Both tests ask whether the field equals the value. For value 0x8087 in bits 31:16, the
    // masked word must be 0x80870000. The 64-bit shift keeps high bits of a value too large for
    // its field, so such a row does not match by accident.
    if (row.width == 1 && row.mask > 1)
        return (masked >> row.low) == quint64(row.value);
    return masked == (quint64(row.value) << row.low);
}

} // namespace

// Both names are left untouched unless a row matches, and a later match replaces an earlier one.
// With the default file, header 0x8087001C gets its SVID name from both blocks and "Vendor-defined
// command" from the second.
bool UsbPdVdmMatchHeader(const UsbPdVdmDefinitions &d, quint32 header, QString &svidName, QString &commandName)
{
    bool any = false;
    const int blocks = qBound(0, d.completed, UsbPdVdmMaxBlocks);
    for (int b = 0; b < blocks; ++b) {
        const UsbPdVdmEntry &e = d.entries[b];
        // A block needs at least two rows to be considered.
        if (e.lastRow <= 0)
            continue;
        qint64 command = -1;
        const int last = qMin(e.lastRow, UsbPdVdmMaxRows - 1);
        for (int r = 0; r <= last; ++r) {
            const UsbPdVdmRow &row = e.rows[r];
            if (row.kind != 1)
                continue;
            const bool isCommand = std::strcmp(row.range, "Bits<4:0>") == 0;
            if (isCommand)
                command = row.value;
            if (!rowMatches(row, header))
                continue;
            if (std::strcmp(row.range, "Bits<31:16>") == 0) {
                svidName = QString::fromLatin1(row.name);
                any = true;
            } else if (command >= 0) {
                commandName = QString::fromLatin1(row.name);
                any = true;
            }
        }
    }
    return any;
}

// For command 0x10, VDO 1 and value 0x101, the default file gives "reserved", "Sleep button",
// "reserved" and "Power chassis button": bits 8 and 0 are set, and rows without a value match
// anyway.
bool UsbPdVdmMatchVdo(const UsbPdVdmDefinitions &d, int command, int vdo, quint32 value, QString &out)
{
    QString text;
    bool any = false;
    bool cut = false;
    const int blocks = qBound(0, d.completed, UsbPdVdmMaxBlocks);
    for (int b = 0; b < blocks; ++b) {
        const UsbPdVdmEntry &e = d.entries[b];
        // The second row of a block is taken as its command, so a file has to list the SVID row
        // first and the command row directly after it.
        if (e.lastRow < 1 || e.rows[1].value != command)
            continue;
        const int last = qMin(e.lastRow, UsbPdVdmMaxRows - 1);
        for (int r = 0; r <= last; ++r) {
            const UsbPdVdmRow &row = e.rows[r];
            if (row.kind != 0 || row.vdo != vdo)
                continue;
            if (row.value != -1 && quint64((value & row.mask) >> row.low) != quint64(row.value))
                continue;
            const QString name = QString::fromLatin1(row.name) + QLatin1Char('\n');
            if (text.size() + name.size() > UsbPdVdmVdoTextChars) {
                cut = true;
                // Only the name that does not fit is skipped; a shorter one further on may still
                // be added.
                continue;
            }
            text += name;
            any = true;
        }
    }
    // The mark for left-out names is added only when its four characters fit within the limit.
    if (cut && text.size() + 4 <= UsbPdVdmVdoTextChars)
        text += QStringLiteral("...\n");
    // Appends to what the caller already holds, unlike UsbPdVdmMatchHeader, which replaces; the
    // length limit covers only the new part.
    out += text;
    return any;
}

} // namespace pa::modules::usbpd
