/*
 * Packs decoded HID over I2C rows into one 64-bit word plus raw bytes, and turns them back into
 * cell text, search codes and a detail page when asked. HidSetCompactRow stores the word;
 * compactCell, compactNumber and HidCompactRowView take it apart with the same shifts and masks,
 * so a change to the bit layout must reach them all. The settings class keeps a blob of fields,
 * bounds it and derives the firmware block and the analyzer configuration from it. Its addressing
 * mode also picks one of three column tables, which setParam applies when a blob is loaded.
 */
#include "pa/modules/hid_i2c/HidOverI2CModule.h"

#include "pa/framework/PADetailText.h"
#include "pa/modules/common/I2CFamilyParam.h"
#include "pa/modules/common/ModuleKit.h"
#include "pa/modules/hid_i2c/HidReportItems.h"
#include "pa/modules/hid_i2c/HidRowFields.h"

#include <cstring>

namespace pa::modules::hid_i2c {

namespace F = HidParamField;
using namespace HidFields;

namespace {

#define HID_COL(kind, fmt, title, width, mark) PAColumnDesc{kind, fmt, title, width, mark, {0, 0, 0}}
// The Address cell holds the address with the address byte's NACK in bit 24:
// display format 5 shows it with a '*'.
const PAColumnDesc kCols7[] = {
    HID_COL(1, 2, "Timestamp (h:m:s.ms.us.ns dur)", 280, 0), HID_COL(10, 9, "Status", 100, 0),
    HID_COL(6, 5, "Address(7b)", 95, 0), HID_COL(10, 9, "RW", 65, 0), HID_COL(2, 1, "Field", 250, 1),
    HID_COL(2, 1, "Information", 400, 0), PAColumnDesc{0, 0, "", 0, 0, {0, 0, 0}}};
#undef HID_COL
// A copy of the 7-bit table with another title and width for column 2. Columns count from
// Timestamp as 0, so a column is one higher than the cell it shows.
const std::vector<PAColumnDesc> kCols8 = PAColumnsFrom(kCols7, {{2, "Address(8b)", 95}});
const std::vector<PAColumnDesc> kCols10 = [] {
    std::vector<PAColumnDesc> t = PAColumnsFrom(kCols7, {{2, "Address(10b)", 105}});
    t[2].kind = 7;   // three digits and more
    return t;
}();

// field is a printf format for the Field cell, bytes the width in the descriptor. info is a format
// for some entries and plain text for others; HidDescFieldInfo decides which, by index.
struct DescField {
    const char *field;
    int bytes;
    const char *info;
};
// The order is the descriptor's own, and the index is the sub number of a HidDescField row.
// Thirteen fields of 2 bytes and one of 4 make 30 bytes. The functions below test for 14 entries
// and name single indexes, so moving or adding an entry means changing them too.
const DescField kDescFields[14] = {
    {"wHIDDescLength(%04X)", 2, "%d bytes HID Descriptor"},
    {"bcdVersion(%04X)", 2, "Compliant with Version 1.00"},
    {"wReportDescLength(%04X)", 2, "%d bytes Report Descriptor"},
    {"wReportDescRegister(%04X)", 2, "Identifier to read Report Descriptor"},
    {"wInputRegister(%04X)", 2, "Identifier to read Input Report"},
    {"wMaxInputLength(%04X)", 2, "%d bytes length field of Input Report"},
    {"wOutputRegister(%04X)", 2, "Identifier to read Output Report"},
    {"wMaxOutputLength(%04X)", 2, "%d bytes length field of Output Report"},
    {"wCommandRegister(%04X)", 2, "Identifier for Command Register"},
    {"wDataRegister(%04X)", 2, "Identifier for Data Register"},
    {"wVendorID(%04X)", 2, "Vendor ID 0x%04X"},
    {"wProductID(%04X)", 2, "Device ID %04X"},
    {"wVersionID(%04X)", 2, "Version 1.%02X"},
    {"RESERVED(%08X)", 4, "RESERVED"},
};

// Indexed by a four-bit op code, so all 16 entries must stay, reserved ones included.
const char *const kOpCodes[16] = {"RESERVED", "RESET",    "GET_REPORT", "SET_REPORT", "GET_IDLE",  "SET_IDLE",
                                  "GET_PROTOCOL", "SET_PROTOCOL", "SET_POWER", "RESERVED", "RESERVED", "RESERVED",
                                  "RESERVED", "RESERVED", "VENDOR RESERVED", "RESERVED"};
const char *const kReportTypes[4] = {"RESERVED", "INPUT", "OUTPUT", "FEATURE"};
// Indexed by the sub number of length and data rows, which compactCell clamps to 0..2.
const char *const kInfos[3] = {"Request", "Input Report", "Output Report"};

QString hex4(quint32 v) { return QString::asprintf("%04X", v & 0xFFFF); }

// Builds one cell from the packed word at each request. An invalid QVariant means an empty cell;
// callers test isValid() for it. What value and sub mean depends on the row kind.
QVariant compactCell(const PACells &cells, int i)
{
    const quint64 f = cells.Fields();
    const auto kind = HidRowKind(f & KindMask);
    const int sub = int((f >> SubShift) & 0xF);
    const quint32 value = quint32(f >> ValueShift);
    switch (i) {
    case HidCell::Status: {
        // 0 is no condition, 2 a repeated start, and the other codes a start. compactNumber has to
        // map them the same way, or a search would disagree with the display.
        const int s = int((f >> StatusShift) & 3);
        return s ? QVariant(s == 2 ? int(HidRepeatStart) : int(HidStart)) : QVariant();
    }
    case HidCell::Address:
        // The flag tells a row without an address from one with address 0.
        if (!(f & HasAddress))
            return QVariant();
        // Ten address bits with the NACK flag moved to bit 24: address 0x2C not acknowledged
        // becomes 0x0100002C.
        return QVariant(qint64(((f >> AddressShift) & 0x3FF) | ((f & Nack) ? (1u << 24) : 0u)));
    case HidCell::RW: {
        const int rw = int((f >> RwShift) & 3);
        return rw ? QVariant(rw) : QVariant();
    }
    case HidCell::Field:
        switch (kind) {
        case HidRowKind::HidDescAddress: return QStringLiteral("HID Descriptor Address (%1)").arg(hex4(value));
        case HidRowKind::HidDescField: return HidDescFieldText(sub, value);
        case HidRowKind::ReportDescAddress: return QStringLiteral("Report Descriptor Address (%1)").arg(hex4(value));
        case HidRowKind::ReportItem:
            // For a report item, sub is a set of flags rather than an index, and value carries the
            // usage page needed to name usages.
            return HidReportItemText(cells.Bytes(), int(cells.ByteCount()), int((f >> EntryShift) & 0x3F),
                                     sub & ItemUndecodable, sub & ItemNameless, value);
        case HidRowKind::ReportId: return QString::asprintf("Report ID(%02X)", value & 0xFF);
        case HidRowKind::CommandRegister: return QStringLiteral("Command Register(%1)").arg(hex4(value));
        case HidRowKind::Command: return QStringLiteral("Command(%1)").arg(hex4(value));
        case HidRowKind::DataRegister: return QStringLiteral("Data Register(%1)").arg(hex4(value));
        case HidRowKind::LengthField: return QStringLiteral("Length Field(%1)").arg(hex4(value));
        case HidRowKind::OutputRegister: return QStringLiteral("Output Register(%1)").arg(hex4(value));
        case HidRowKind::DataText: return HidDataText(cells.Bytes(), int(cells.ByteCount()));
        default: return QVariant();
        }
    case HidCell::Information:
        switch (kind) {
        case HidRowKind::HidDescAddress: return QStringLiteral("HID Descriptor");
        case HidRowKind::HidDescField: return HidDescFieldInfo(sub, value);
        case HidRowKind::ReportDescAddress:
        case HidRowKind::ReportItem: return QStringLiteral("Report Descriptor");
        case HidRowKind::ReportId:
        case HidRowKind::CommandRegister:
        case HidRowKind::DataRegister: return QStringLiteral("Request");
        case HidRowKind::Command: return HidCommandInfo(quint16(value));
        case HidRowKind::LengthField:
        case HidRowKind::DataText: return QString::fromLatin1(kInfos[qBound(0, sub, 2)]);
        case HidRowKind::OutputRegister: return QStringLiteral("Output Report");
        case HidRowKind::HsMasterCode: return QStringLiteral("Hs-mode master code");
        default: return QVariant();
        }
    default:
        return QVariant();
    }
}

// The Status and RW codes for the record search, as compactCell gives them.
int compactNumber(const PACells &cells, int i, qint64 &value)
{
    // Returns 1 with value set, 0 for an empty cell, and -1 for a cell that has no number here;
    // value is untouched in the last two cases.
    const quint64 f = cells.Fields();
    if (i == HidCell::Status) {
        const int s = int((f >> StatusShift) & 3);
        if (!s)
            return 0;
        value = s == 2 ? HidRepeatStart : HidStart;
        return 1;
    }
    if (i == HidCell::RW) {
        const int rw = int((f >> RwShift) & 3);
        if (!rw)
            return 0;
        value = rw;
        return 1;
    }
    return -1;
}

// The address of this object also marks a row as one of this module's: HidCompactRowView compares
// against it, so there must be just one.
const PACompactLayout kCompactRow{&compactCell, nullptr, &compactNumber};

} // namespace

const PACompactLayout *HidCompactLayout() { return &kCompactRow; }

void HidSetCompactRow(PAReportRecord &row, quint64 fields, const quint8 *bytes, int n)
{
    // A negative n counts as no bytes. The bytes are copied into the row, and with n at 0 or below
    // the pointer is not read and may be null.
    quint8 *out = row.cells.SetCompact(&kCompactRow, fields, quint32(qMax(n, 0)));
    if (n > 0)
        std::memcpy(out, bytes, size_t(n));
}

bool HidCompactRowView(const PAReportRecord &row, HidRowView &out)
{
    // Rows with another layout, such as plain cells read from a file, are turned down and leave
    // out unchanged.
    if (row.cells.Layout() != &kCompactRow)
        return false;
    const quint64 f = row.cells.Fields();
    out.kind = HidRowKind(f & KindMask);
    out.sub = int((f >> SubShift) & 0xF);
    out.value = quint32(f >> ValueShift);
    out.segmentRead = (f & SegmentRead) != 0;
    out.count = int(row.cells.ByteCount());
    // Points at the row's own bytes without copying, so the view must not outlive the row's cells.
    // It is null when there are none.
    out.bytes = out.count ? row.cells.Bytes() : nullptr;
    return true;
}

// An index outside the table counts as a two-byte field.
int HidDescFieldBytes(int field) { return field >= 0 && field < 14 ? kDescFields[field].bytes : 2; }

QString HidDescFieldText(int field, quint32 value)
{
    if (field < 0 || field >= 14)
        return QString();
    // Only the last field, RESERVED, is four bytes wide and shows all 32 bits; the others are cut
    // to 16.
    return QString::asprintf(kDescFields[field].field, field == 13 ? value : (value & 0xFFFF));
}

QString HidDescFieldInfo(int field, quint32 value)
{
    if (field < 0 || field >= 14)
        return QString();
    // The argument has to suit each format: an int for %d, unsigned for %X. The default entries
    // hold no conversion and are taken as they are.
    switch (field) {
    case 0: case 2: case 5: case 7: return QString::asprintf(kDescFields[field].info, int(value & 0xFFFF));
    case 10: case 11: return QString::asprintf(kDescFields[field].info, value & 0xFFFF);
    case 12: return QString::asprintf(kDescFields[field].info, value & 0xFF);
    default: return QString::fromLatin1(kDescFields[field].info);
    }
}

QString HidCommandInfo(quint16 command)
{
    // Command 0x0213 has op code 2, type 1 and ID 3, giving "Op Code(GET_REPORT);Report
    // Type(INPUT);Report ID(3h)". RowDetail splits this text at the semicolons.
    return QStringLiteral("Op Code(%1);Report Type(%2);Report ID(%3h)")
        .arg(QLatin1String(kOpCodes[(command >> 8) & 0xF]), QLatin1String(kReportTypes[(command >> 4) & 3]),
             QString::number(command & 0xF, 16).toUpper());
}

// The first byte is the item's prefix and the rest its data, low byte first. For 26 FF 00 the
// value is 0x00FF; if HidItemValueText has no text for it, it is shown as 00FF, two digits for
// each data byte.
QString HidReportItemText(const quint8 *bytes, int n, int entry, bool undecodable, bool nameless, quint32 usagePage)
{
    if (!bytes || n <= 0)
        return QString();
    QString list;
    for (int i = 0; i < n; ++i) {
        if (i)
            list += QLatin1Char(' ');
        list += QString::asprintf("%02X", bytes[i]);
    }
    const QString name = nameless ? QString() : QString::fromLatin1(HidItemName(entry));
    // Tested before undecodable, so a lone prefix byte still shows its name, without a value.
    if (n == 1)
        return QStringLiteral("(%1)  %2").arg(list, name);
    if (undecodable)
        return QStringLiteral("(%1) ----").arg(list);
    quint32 value = 0;
    // Runs from the last byte down to index 1, because the last byte is the most significant; the
    // prefix at index 0 stays out.
    for (int i = n - 1; i >= 1; --i)
        value = value << 8 | bytes[i];
    QString text = HidItemValueText(value, entry, usagePage);
    if (text.isEmpty())
        text = QString::asprintf("%0*X", 2 * (n - 1), value);
    // One arg() call with three strings fills the places in a single pass, so a percent sign
    // inside a text is not taken for a place marker.
    return QStringLiteral("(%1)  %2(%3)").arg(list, name, text);
}

// Shows the data as 16-bit words, low byte first: 12 34 56 becomes "3412 56 ". At most
// HidDataTextPairs words are shown, then "...".
QString HidDataText(const quint8 *bytes, int n)
{
    QString s;
    if (!bytes || n <= 0)
        return s;
    const int pairs = n / 2;
    const int shown = qMin(pairs, HidDataTextPairs);
    s.reserve(5 * shown + 8);
    for (int k = 0; k < shown; ++k)
        s += QString::asprintf("%04X ", unsigned(bytes[2 * k]) | unsigned(bytes[2 * k + 1]) << 8);
    // An odd last byte is shown only when every pair before it was; otherwise the dots stand for
    // it too.
    if (pairs > shown)
        s += QStringLiteral("...");
    else if (n & 1)
        s += QString::asprintf("%02X ", bytes[n - 1]);
    return s;
}

// ---- settings ---------------------------------------------------------------------------

cHIDOverI2CParam::cHIDOverI2CParam()
{
    SetDefaults();
}

// ResetBlob comes first, as it would undo the values set after it. Fields not named here keep what
// it and SetCaptureDefaults leave.
void cHIDOverI2CParam::SetDefaults()
{
    ResetBlob();
    common::SetCaptureDefaults(m_data, 1, 1600, 0xC000);
    PASetLE<quint16>(m_data, PAParam::PortThreshold, 1600);
    SetSampleRate(50000000);
    SetField(F::FwOption, 5);
    SetField(F::SclChannel, 14);
    SetField(F::SdaChannel, 15);
    SetField(F::AddressMode, 0);
    SetField(F::Reserved, 4);
    SetField(F::LastTenBit, 0);
}

void cHIDOverI2CParam::Validate()
{
    // Stored blobs are outside input: channels reach 1 << channel, the option
    // 1 << option, the addressing mode picks a column table.
    BoundField(F::FwOption, 1, 5, 5);
    BoundField(F::SclChannel, 0, 15, 0);
    BoundField(F::SdaChannel, 0, 15, 1);
    BoundField(F::AddressMode, 0, 2, 0);
    // Any nonzero flag becomes 1, so the stored blob has one form for "on".
    m_data[PAParam::PortFlag] = m_data[PAParam::PortFlag] ? 1 : 0;
    if (GetSampleRate() == 0)
        SetSampleRate(50000000);
}

// Returns the object's own buffer, which the next call overwrites. Validate runs first because the
// channels and the option are used as shift counts below.
const quint8 *cHIDOverI2CParam::BuildFwBlock()
{
    Validate();
    std::memset(m_fw, 0, sizeof(m_fw));
    // In port mode channels 14 and 15 replace the chosen ones, which stay unchanged in the
    // settings.
    const bool port = m_data[PAParam::PortFlag] != 0;
    AddChannelMask(port ? 14 : Field(F::SclChannel), reinterpret_cast<quint16 *>(m_fw));
    AddChannelMask(port ? 15 : Field(F::SdaChannel), nullptr);
    m_fw[104] = 0;
    // One bit per option: option 5 gives 0x20. The bound of 5 keeps the bit inside the byte.
    m_fw[108] = quint8(1u << Field(F::FwOption));
    return m_fw;
}

void cHIDOverI2CParam::BuildLaConfig(quint8 *out) const
{
    const qint32 mode = Field(F::AddressMode);
    // Addressing modes 0, 1 and 2 give 9, 10 and 12: one bit for the mode, with 8 always added.
    // Any other mode is written like mode 0.
    common::WriteI2CLaConfig(out, m_data, {0, 0x06ED3415u, (mode == 1 ? 2u : mode == 2 ? 4u : 1u) | 8u, 1});
}

qint32 cHIDOverI2CParam::BuildDecodeSettings(PAModuleCtx *, void *buffer, int capacity, char **names, char *display)
{
    // BuildLaConfig is const and does not check the fields, so they are bounded here before it
    // reads them.
    Validate();
    return common::WriteDecodeSettings(buffer, capacity, names, display, "HIDoverI2C",
                                       [this](quint8 *out) { BuildLaConfig(out); });
}

// ---- registry -------------------------------------------------------------------------------

void HidSelectColumnLayout(PAModuleCtx *ctx, int addressMode)
{
    // Any mode but 1 and 2 gets the 7-bit table. The tables are static, so the pointer handed over
    // stays valid.
    common::UseColumnTable(ctx, addressMode == 1 ? kCols8.data() : addressMode == 2 ? kCols10.data() : kCols7, true);
}

namespace {
bool setParam(PAModuleCtx *ctx, const void *blob, qint32 available)
{
    // The stored blob's table shows even when the blob does not load.
    if (ctx && ctx->param && blob && available >= HidParamField::AddressMode + 4) {
        // Read straight from the blob, before any Validate, so a mode outside 0..2 is taken as 0
        // here.
        const qint32 mode = PAGetLE<qint32>(blob, HidParamField::AddressMode);
        HidSelectColumnLayout(ctx, mode >= 0 && mode <= 2 ? mode : 0);
    }
    // The lambda selects the table again, this time from the mode the parameter object holds.
    return common::LoadParamThen<cHIDOverI2CParam>(
        ctx, blob, available, [ctx](cHIDOverI2CParam &p) { HidSelectColumnLayout(ctx, p.AddressMode()); });
}
} // namespace

// The 7-bit table is the starting one; setParam switches to another when the mode asks for it.
const PAColumnDesc *HidOverI2CTraits::Columns() { return kCols7; }

void HidOverI2CTraits::Customize(ProtocolModuleOps &ops) { ops.SetParam = setParam; }

bool HidOverI2CTraits::RowDetail(PAModuleCtx *ctx, const PAReportRecord &row, int table, QString &out)
{
    HidRowView v;
    if (!HidCompactRowView(row, v) || v.kind == HidRowKind::None)
        return false;   // a row of the framework's own
    // Formats a cell as the grid column would, so the detail page shows the same words. An invalid
    // cell gives an empty string, which the code below uses to leave lines out.
    auto cellText = [&](int cell) {
        const QVariant value = row.cells.At(cell);
        if (!value.isValid())
            return QString();
        const int column = cell + 1;
        const int format = ColumnFormat(ctx, column, table);
        if (format == 9 || format == 11)
            return PAStatusText(ctx, value.toLongLong());
        if (format == 2 || format == 3 || format == 5)
            return PANumberCellText(value, format, ColumnKind(ctx, column, table), false).trimmed();
        return value.toString().trimmed();
    };
    // The Information text of a command row is the whole op code list, which follows line by line
    // further down; the heading takes a short word instead.
    const QString information = v.kind == HidRowKind::Command ? QStringLiteral("Command") : cellText(HidCell::Information);
    QString text = QStringLiteral("HID over I2C: %1\n").arg(information.isEmpty() ? QStringLiteral("bytes") : information);
    if (const QString status = cellText(HidCell::Status); !status.isEmpty())
        text += QStringLiteral("Condition = %1\n").arg(status);
    if (row.cells.At(HidCell::Address).isValid()) {
        const bool nack = (row.cells.Fields() & Nack) != 0;
        // The '*' that marks a NACK is removed, since the next line says it in words.
        text += QStringLiteral("%1 = %2").arg(ColumnTitle(ctx, HidCell::Address + 1, table),
                                              cellText(HidCell::Address).remove(QLatin1Char('*')));
        text += nack ? QStringLiteral(", not acknowledged\n") : QStringLiteral(", acknowledged\n");
    }
    // Tells read from write by the displayed text "Rd", so a change to that status text would turn
    // reads into writes here.
    if (const QString rw = cellText(HidCell::RW); !rw.isEmpty())
        text += QStringLiteral("Direction = %1\n").arg(rw == QLatin1String("Rd") ? QStringLiteral("read (Rd)")
                                                                               : QStringLiteral("write (Wr)"));
    text += QStringLiteral("Field = %1\n").arg(cellText(HidCell::Field));
    switch (v.kind) {
    case HidRowKind::LengthField: {
        // The length counts its own two bytes; 0 is the answer of a device
        // that has been reset.
        const int length = int(v.value & 0xFFFF);
        // A length of 16 is reported as 16 bytes with 14 of them report. A length of 1 cannot
        // cover the field and gets its own wording, which also keeps the subtraction from going
        // negative.
        if (length == 0)
            text += QStringLiteral("Length = 0: no report (a device's answer after reset)\n");
        else if (length < 2)
            text += QStringLiteral("Length = %1: shorter than the length field itself\n").arg(length);
        else
            text += QStringLiteral("Length = %1 bytes, %2 of them report\n").arg(length).arg(length - 2);
        break;
    }
    case HidRowKind::Command:
        for (const QString &part : HidCommandInfo(quint16(v.value)).split(QLatin1Char(';')))
            text += part + QLatin1Char('\n');
        break;
    case HidRowKind::ReportId:
        text += QString::asprintf("Report ID = %02Xh\n", v.value & 0xFF);
        break;
    default:
        break;
    }
    // Escaping has to come before the hex dump is added: the dump is already HTML, and its markup
    // would otherwise show as text.
    text = text.toHtmlEscaped();
    if (v.count > 0)
        text += FormatHexDumpHtml(QByteArray(reinterpret_cast<const char *>(v.bytes), v.count), 16, 0,
                                  v.kind == HidRowKind::ReportItem ? QStringLiteral("[Item Bytes]")
                                                                   : QStringLiteral("[Data Bytes]"),
                                  true, 0);
    out = ToCourierPreHtml(text);
    return true;
}

PA_MODULE_REGISTRATION(HidOverI2CTraits)

} // namespace pa::modules::hid_i2c
