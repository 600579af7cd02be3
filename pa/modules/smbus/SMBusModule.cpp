/*
 * Packs a bus segment into one 64-bit word plus its bytes, and builds the visible cells from that
 * only when they are asked for. SMBusSetCompactRow is the writing side; compactCell, compactNumber
 * and SMBusCompactRowView are the readers, so a change to the packing must be made in all of them.
 * The address of kCompactRow marks a row as packed this way. The settings half keeps a blob that
 * Validate brings into range before the firmware block or the LA configuration is built from it.
 * Loading settings also switches the column table to the chosen addressing mode.
 */
#include "pa/modules/smbus/SMBusModule.h"

#include "pa/modules/common/AckedBytes.h"
#include "pa/modules/common/I2CFamilyParam.h"
#include "pa/modules/common/ModuleKit.h"
#include "pa/modules/common/ProtocolHelpers.h"
#include "pa/modules/common/SmbusCrc8.h"
#include "pa/modules/i2c/I2CModule.h"
#include "pa/modules/smbus/SMBusRowFields.h"
#include "pa/modules/smbus/SmartBattery.h"

#include <array>
#include <cstring>

namespace pa::modules::smbus {

namespace P = SMBusParamField;
using namespace SMBusFields;

namespace {

#define SMB_COL(kind, fmt, title, width, mark) PAColumnDesc{kind, fmt, title, width, mark, {0, 0, 0}}
const PAColumnDesc kCols7[] = {
    SMB_COL(1, 2, "Timestamp (h:m:s.ms.us.ns dur)", 280, 0), SMB_COL(10, 9, "Status", 130, 0),
    SMB_COL(6, 3, "Address(7b)", 95, 0), SMB_COL(10, 9, "RW", 65, 0), SMB_COL(2, 1, "Command", 200, 0),
    SMB_COL(6, 1, "Byte Count", 95, 0), SMB_COL(3, 4, "Data", 200, 1), SMB_COL(2, 1, "ASCII", 130, 0),
    SMB_COL(2, 1, "PEC", 100, 0), SMB_COL(2, 1, "Error", 100, 0), SMB_COL(2, 1, "Information", 400, 0),
    PAColumnDesc{0, 0, "", 0, 0, {0, 0, 0}}};
#undef SMB_COL
// Index 2 counts the time column, so it is SMBusCell::Address plus one.
const std::vector<PAColumnDesc> kCols8 = PAColumnsFrom(kCols7, {{2, "Address(8b)", 95}});

// A class matches when the 7-bit address, masked, equals value and the direction fits rw.
struct AddressClass {
    quint32 value, mask;
    qint32 rw;   // -1 either
    const char *text;
};
// Rows store the index into this table in four bits, so the table can hold at most 16 entries. The
// last entry is the fallback and must stay at index 13, the number the classifier starts from.
const AddressClass kClasses[14] = {
    {0x00, 0x7F, 0, "General Call Address"},
    {0x00, 0x7F, 1, "START byte"},
    {0x01, 0x7F, -1, "CBUS address"},
    {0x02, 0x7F, -1, "Address reserved for different bus format"},
    {0x03, 0x7F, -1, "Reserved for future use"},
    {0x04, 0x7C, -1, "Reserved for future use"},
    {0x28, 0x7F, -1, "Reserved for ACCESS.bus host"},
    {0x37, 0x7F, -1, "Reserved for ACCESS.bus default address"},
    {0x78, 0x7C, -1, "10-bit slave addressing"},
    {0x7C, 0x7C, -1, "Reserved for future use"},
    {0x08, 0x7F, -1, "SMBus Host"},
    {0x0C, 0x7F, -1, "SMBus Alert Response Address"},
    {0x61, 0x7F, -1, "SMBus Device Default Address"},
    {0x00, 0x00, -1, " "},
};

// The pointers reach into the row's own storage, so a Compact must not outlive the cells it was
// unpacked from.
struct Compact {
    quint64 f;
    int n;   // data bytes
    const quint8 *bytes;
    const quint8 *bits;
    const quint8 *spd;   // SPD state bytes, or null
};

// The byte block holds the data bytes, then one acknowledge bit per byte, then the SPD state if
// there is one. The state has to be taken off the size first, since the number of data bytes is
// derived from what remains. A block too short for the state yields no data and a null spd.
Compact unpack(const PACells &cells)
{
    Compact c;
    c.f = cells.Fields();
    const bool spd = (c.f & SpdValue) && ((c.f >> InfoKindShift) & 3) == InfoValue;
    const quint32 size = cells.ByteCount();
    const quint32 dataSize = spd ? (size >= quint32(SpdStateBytes) ? size - SpdStateBytes : 0) : size;
    c.n = common::AckedByteCount(dataSize);
    c.bytes = cells.Bytes();
    c.bits = c.bytes + c.n;
    c.spd = spd && size >= quint32(SpdStateBytes) ? c.bytes + dataSize : nullptr;
    return c;
}

// The caller must keep n within SMBusMaxSegment, the size of the local array.
QString batteryText(int command, const quint8 *bytes, int n)
{
    qint32 values[SMBusMaxSegment];
    for (int i = 0; i < n; ++i)
        values[i] = bytes[i];
    QString text;
    FormatSbsValue(command, values, n, 0, &text);
    return text;
}

// Formats the value anew from the stored bytes, so the row needs no text of its own. For SPD the
// decoder's state at that moment is restored from the saved bytes, because the meaning of a field
// can depend on fields read earlier.
QString valueText(const Compact &c)
{
    const int n = qMin(c.n, SMBusMaxSegment);
    if (c.spd) {
        SpdDecodeState state;
        state.previousValue = c.spd[0];
        state.manufacturerBank = c.spd[1];
        state.upperNibbles = c.spd[2];
        // A zero divisor gives a timebase of 0 instead of a division by zero; 1 over 8 gives
        // 0.125.
        state.mediumTimebase = c.spd[4] ? double(c.spd[3]) / c.spd[4] : 0;
        // The field at the offset is the row's first byte (see the decoder).
        const qint32 value = n > 0 ? c.bytes[0] : 0;
        QString text;
        FormatSpdValue(state, int((c.f >> ValueShift) & 0xFF), &value, n > 0 ? 1 : 0, 0, &text);
        return text;
    }
    const QString text = batteryText(int((c.f >> ValueShift) & 0x3F), c.bytes, n);
    // Token 0 stands for the whole text. Token 2 of "a b c" gives "b", and a token beyond the last
    // part gives an empty text.
    const int token = int((c.f >> TokenShift) & 0xF);
    if (token == 0)
        return text;
    const QStringList parts = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    return token - 1 < parts.size() ? parts.at(token - 1) : QString();
}

// Makes one cell on demand; an invalid QVariant means an empty cell.
QVariant compactCell(const PACells &cells, int i)
{
    const Compact c = unpack(cells);
    const quint64 f = c.f;
    const int status = int(f & StatusMask);
    if (status == 0 && i != SMBusCell::ByteCount && i != SMBusCell::Information)
        return QVariant();   // a further token: only its Byte Count and Information
    switch (i) {
    case SMBusCell::Status:
        // The packed status is not the SMBusStatusCode: 0 is kept for continuation rows and 2
        // means a repeated start, so it has to be translated here.
        return int(status == 2 ? SMBusRepeatStart : SMBusStart);
    case SMBusCell::Address:
        // The NACK travels in bit 24 of the number: address 50h not acknowledged becomes
        // 01000050h.
        return qint64(((f >> AddressShift) & 0xFF) | ((f & Nack) ? (1u << 24) : 0u));
    case SMBusCell::RW:
        return int((f & Read) ? SMBusRead : SMBusWrite);
    case SMBusCell::Command: {
        const int code = int((f >> CommandShift) & 0xFF);
        QString name;
        switch ((f >> CommandKindShift) & 3) {
        case CommandHex: return QString::asprintf("%02X", code);
        case CommandSbs: GetSbsCommandName(code, &name); break;
        case CommandSpd: GetSpdFieldName(code, &name); break;
        default: return QVariant();
        }
        // The filter's commandOfText reads the code back from this "(XX)" ending, so the two must
        // change together.
        return name + QString::asprintf(" (%02X)", code);
    }
    case SMBusCell::ByteCount:
        return (f & HasByteCount) ? QVariant(qint64((f >> ByteCountShift) & 0xFF)) : QVariant();
    case SMBusCell::Data: {
        if (c.n == 0)
            return QVariant();
        // The blob is a leading 2, the n bytes, then n acknowledge flags of one byte each, so 3
        // data bytes make 7. The packed bits are spread out lowest first: flag 9 is bit 1 of the
        // second bit byte.
        QByteArray blob(1 + 2 * c.n, Qt::Uninitialized);
        char *out = blob.data();
        out[0] = 2;
        std::memcpy(out + 1, c.bytes, size_t(c.n));
        for (int j = 0; j < c.n; ++j)
            out[1 + c.n + j] = char((c.bits[j >> 3] >> (j & 7)) & 1);
        return blob;
    }
    case SMBusCell::Ascii:
        return c.n ? QVariant(common::PrintableText(c.bytes, c.n)) : QVariant();
    case SMBusCell::Pec:
        if (!(f & HasPec))
            return QVariant();
        // A PEC byte that was not acknowledged is marked with a star, as in "5A*".
        return QString::asprintf((f & PecNack) ? "%02X*" : "%02X", unsigned((f >> PecShift) & 0xFF));
    case SMBusCell::Error: {
        const int code = int((f >> ErrorShift) & 0xF);
        return code ? QVariant(SMBusConditionText(code)) : QVariant();
    }
    case SMBusCell::Information:
        switch ((f >> InfoKindShift) & 3) {
        case InfoClass: return SMBusAddressClassText(int((f >> ClassShift) & 0xF));
        case InfoStretching: return SMBusConditionText(13);
        case InfoValue: return valueText(c);
        default: return QVariant();
        }
    default:
        return QVariant();
    }
}

// The Status and RW codes for the record search, as compactCell gives them.
int compactNumber(const PACells &cells, int i, qint64 &value)
{
    const quint64 f = cells.Fields();
    const int status = int(f & StatusMask);
    if (i == SMBusCell::Status || i == SMBusCell::RW) {
        if (!status)
            return 0;
        value = i == SMBusCell::Status ? (status == 2 ? SMBusRepeatStart : SMBusStart)
                                       : ((f & Read) ? SMBusRead : SMBusWrite);
        return 1;
    }
    return -1;
}

const PACompactLayout kCompactRow{&compactCell, nullptr, &compactNumber};

} // namespace

// Looks the byte up in a table built on the first call. The byte is address and direction
// together: 01h is address 0 with the read bit, so it skips the general call entry and gets class
// 1, while A0h matches nothing and gets 13.
int ClassifySMBusAddress(quint8 byte)
{
    static const std::array<quint8, 256> table = [] {
        std::array<quint8, 256> t{};
        for (int b = 0; b < 256; ++b) {
            const quint32 a = quint32(b) >> 1;
            const int rw = b & 1;
            t[size_t(b)] = 13;
            // The loop ends before the fallback entry, whose zero mask would otherwise match every
            // address.
            for (int i = 0; i < 13; ++i) {
                const AddressClass &r = kClasses[i];
                if (r.mask != 0 && (a & r.mask) == r.value && (r.rw < 0 || r.rw == rw)) {
                    t[size_t(b)] = quint8(i);
                    break;
                }
            }
        }
        return t;
    }();
    return table[byte];
}

QString SMBusAddressClassText(int index)
{
    return index >= 0 && index < 14 ? QString::fromLatin1(kClasses[index].text) : QString();
}

QString SMBusConditionText(int code) { return common::SmbusConditionText(code); }

const PACompactLayout *SMBusCompactLayout() { return &kCompactRow; }

// When spd is given, fields must also carry InfoValue as the information kind: unpack separates
// the state bytes only for that kind and would otherwise count them as data.
void SMBusSetCompactRow(PAReportRecord &row, quint64 fields, const quint8 *bytes, const quint8 *acks, int n,
                        const SMBusSpdSnapshot *spd)
{
    n = qMax(n, 0);
    const quint32 size = quint32(common::AckedBytesSize(n) + (spd ? SpdStateBytes : 0));
    quint8 *out = row.cells.SetCompact(&kCompactRow, fields | (spd ? SpdValue : 0), size);
    quint8 *s = common::PackAckedBytes(out, bytes, acks, n);
    if (spd) {
        // This order is the one valueText reads back by index.
        s[0] = spd->previous;
        s[1] = spd->bank;
        s[2] = spd->upper;
        s[3] = spd->dividend;
        s[4] = spd->divisor;
    }
}

int SMBusBatteryTokens(int command, const quint8 *bytes, int n)
{
    return SbsValueTokens(command, bytes, qMin(n, SMBusMaxSegment));
}

// Fails for a row of any other layout and then leaves out unchanged.
bool SMBusCompactRowView(const PAReportRecord &row, SMBusRowView &out)
{
    if (row.cells.Layout() != &kCompactRow)
        return false;
    const Compact c = unpack(row.cells);
    const quint64 f = c.f;
    out.continuation = (f & StatusMask) == 0;
    out.read = (f & Read) != 0;
    out.address = quint32(((f >> AddressShift) & 0xFF) | ((f & Nack) ? (1u << 24) : 0u));
    out.commandShown = ((f >> CommandKindShift) & 3) != CommandNone;
    // A row can know its transaction's command without showing it, which lets the filter match
    // rows after the command row.
    out.hasCommand = out.commandShown || (f & InheritedCommand);
    out.command = quint8((f >> CommandShift) & 0xFF);
    out.hasPec = (f & HasPec) != 0;
    // Only error code 1 is a PEC error; other codes leave this false.
    out.pecError = ((f >> ErrorShift) & 0xF) == 1;
    out.dataCount = c.n;
    return true;
}

// ---- settings ---------------------------------------------------------------------------

cSMBusParam::cSMBusParam(int triggerType)
{
    trigger = new PATriggerBuffer(triggerType);
    // A virtual call in a constructor reaches this class's version, so a derived settings class
    // also starts with these defaults.
    SetDefaults();
}

cSMBusParam::~cSMBusParam()
{
    delete trigger;
    trigger = nullptr;
}

void cSMBusParam::SetDefaults()
{
    ResetBlob();
    common::SetCaptureDefaults(m_data, 1, 1600, 0xC000);
    PASetLE<quint16>(m_data, PAParam::PortThreshold, 1600);
    SetSampleRate(50000000);
    SetField(P::FwOption, 5);
    SetField(P::SclChannel, 14);
    SetField(P::SdaChannel, 15);
    SetField(P::AddressMode, 0);
    SetField(P::Pec, 0);
    // Brings the defaults through the same bounds as a stored blob and fills in the derived sample
    // period, 20 ns for 50 MHz.
    Validate();
}

void cSMBusParam::Validate()
{
    // Stored blobs are outside input: channels reach 1 << channel, the option
    // 1 << option, the addressing mode picks a column table.
    BoundField(P::FwOption, 1, 5, 5);
    BoundField(P::SclChannel, 0, 15, 0);
    BoundField(P::SdaChannel, 0, 15, 1);
    BoundField(P::AddressMode, 0, 1, 0);
    SetField(P::Pec, Field(P::Pec) ? 1 : 0);
    for (int off : {int(P::StretchEnabled), int(P::StretchCheck), int(P::TimeoutCheck), int(P::ViolationCheck)})
        m_data[off] = m_data[off] ? 1 : 0;
    BoundField(P::TimeoutNs, 0, 0x7FFFFFFF, 0);
    m_data[PAParam::PortFlag] = m_data[PAParam::PortFlag] ? 1 : 0;
    // The zero rate has to be replaced before the period is computed from it.
    if (GetSampleRate() == 0)
        SetSampleRate(50000000);
    // The period is kept at 1 ns or more, even when a high rate makes it come out as 0.
    SetField(P::SamplePeriod, qint32(qMax<qint64>(1, i2c::SamplePeriodNs(GetSampleRate()))));
}

// A null blob is not an error: it resets the settings to the defaults and succeeds. For any other
// blob the size check comes first, and the base class loads it only if that passes.
bool cSMBusParam::LoadParam(const void *storedPtr, int available)
{
    const quint8 *stored = static_cast<const quint8 *>(storedPtr);
    if (!stored) {
        SetDefaults();
        return true;
    }
    return common::StoredBlobFits(stored, available, SMBusParamBlobSize) && cModuleParam::LoadParam(stored, available);
}

// Returns a pointer to a member buffer, which the next call overwrites. Validate runs first
// because the channels and the option become shift counts.
const quint8 *cSMBusParam::BuildFwBlock()
{
    Validate();
    // The block is cleared so that nothing from an earlier build remains in it.
    std::memset(m_fw, 0, sizeof(m_fw));
    AddChannelMask(Field(P::SclChannel), reinterpret_cast<quint16 *>(m_fw));
    AddChannelMask(Field(P::SdaChannel), nullptr);
    common::WriteStretchFwBytes(m_fw, m_data[P::StretchCheck], m_data[P::TimeoutCheck], m_data[P::ViolationCheck],
                                Field(P::TimeoutNs), i2c::SamplePeriodNs(GetSampleRate()), Field(P::FwOption));
    return m_fw;
}

// Does not validate by itself; BuildDecodeSettings does so before calling it. Only the addressing
// mode and the PEC setting choose between values here.
void cSMBusParam::BuildLaConfig(quint8 *out) const
{
    common::WriteI2CLaConfig(out, m_data,
                             {AddressMode() == 1 ? 0x1000u : 0u, 0x101BA5u, 0x643DCu, quint16(PecOn() ? 0x1004 : 0x1000)});
}

qint32 cSMBusParam::BuildDecodeSettings(PAModuleCtx *, void *buffer, int capacity, char **names, char *display)
{
    Validate();
    // The lambda makes a virtual call, so a derived class gets its own LA block and bus label
    // through the same path.
    return common::WriteDecodeSettings(buffer, capacity, names, display, BusLabel(),
                                       [this](quint8 *out) { BuildLaConfig(out); });
}

// ---- registry -------------------------------------------------------------------------------

void SMBusSelectColumnLayout(PAModuleCtx *ctx, int addressMode)
{
    // Any mode other than 1 selects the 7-bit table. Both tables live at namespace scope, so the
    // pointer handed over stays valid after the call.
    common::UseColumnTable(ctx, addressMode == 1 ? kCols8.data() : kCols7, false);
}

namespace {
bool setParam(PAModuleCtx *ctx, const void *blob, qint32 available)
{
    // The column table is chosen from the settings object itself, so the address heading follows
    // the loaded mode.
    return common::LoadParamThen<cSMBusParam>(ctx, blob, available,
                                             [ctx](cSMBusParam &p) { SMBusSelectColumnLayout(ctx, p.AddressMode()); });
}
} // namespace

// The 7-bit table fits the default addressing mode of 0; loading other settings can replace it.
const PAColumnDesc *SMBusTraits::Columns() { return kCols7; }

// Installs the SetParam that also switches the columns.
void SMBusTraits::Customize(ProtocolModuleOps &ops) { ops.SetParam = setParam; }

PA_MODULE_REGISTRATION(SMBusTraits)

} // namespace pa::modules::smbus
