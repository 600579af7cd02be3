/*
 * Turns the packed rows of the decoder into cell values, and connects the PMBus settings, column
 * tables and detail text to the module framework. A row keeps its flag bits, the bytes after the
 * address and their acknowledge bits; unpack splits these, and compactCell builds a cell from them
 * when asked. The Data cell becomes a blob whose header detail later reads back, so dataBlob and
 * detail must agree on its layout. The row filter gets the same facts through PMBusCompactRowView
 * without building any text.
 */
#include "pa/modules/pmbus/PMBusModule.h"

#include "pa/framework/PADetailText.h"
#include "pa/modules/common/AckedBytes.h"
#include "pa/modules/common/I2CFamilyParam.h"
#include "pa/modules/common/ModuleKit.h"
#include "pa/modules/common/ProtocolHelpers.h"
#include "pa/modules/common/SmbusCrc8.h"
#include "pa/modules/pmbus/PMBusCommands.h"
#include "pa/modules/pmbus/PMBusRowFields.h"

#include <QModelIndex>

#include <cstring>

namespace pa::modules::pmbus {

namespace P = PMBusParamField;
using namespace PMBusFields;

namespace {

#define PMB_COL(kind, fmt, title, width, mark) PAColumnDesc{kind, fmt, title, width, mark, {0, 0, 0}}
// The order must match the PMBusCell indices that compactCell switches on. The zero entry ends the
// table, which is handed over as a bare pointer.
const PAColumnDesc kCols7[] = {
    PMB_COL(1, 2, "Timestamp (h:m:s.ms.us.ns dur)", 280, 0), PMB_COL(10, 9, "Status", 100, 0),
    PMB_COL(6, 3, "Address(7b)", 95, 0), PMB_COL(10, 9, "RW", 65, 0), PMB_COL(6, 3, "Extended Command", 120, 0),
    PMB_COL(2, 1, "Command/Status Mask", 250, 0), PMB_COL(3, 4, "Data", 150, 1), PMB_COL(2, 1, "ASCII", 100, 0),
    PMB_COL(2, 1, "PEC", 60, 0), PMB_COL(2, 1, "Error", 60, 0), PMB_COL(2, 1, "Information", 200, 0),
    PAColumnDesc{0, 0, "", 0, 0, {0, 0, 0}}};
#undef PMB_COL
// The same table with only column 2 changed. It must stay unmodified, since its data pointer is
// given to the context.
const std::vector<PAColumnDesc> kCols8 = PAColumnsFrom(kCols7, {{2, "Address(8b)", 95}});

// A view of one row: the pointers belong to the cells, so it must not outlive them.
struct Compact {
    quint64 f;
    int m;              // stored bytes (after the address byte)
    const quint8 *bytes;
    const quint8 *bits;
    int dataFrom, dataN, asciiN;
};

Compact unpack(const PACells &cells)
{
    Compact c;
    c.f = cells.Fields();
    const int m = common::AckedByteCount(cells.ByteCount());
    c.m = m;
    c.bytes = cells.Bytes();
    // The acknowledge bits follow the m bytes, lowest bit first: the bit of byte 9 is bit 1 of
    // bits[1].
    c.bits = c.bytes + m;
    const int pec = (c.f & PecByte) ? 1 : 0;
    c.dataFrom = int((c.f >> DataStartShift) & 3);
    // A write of command, two data bytes and PEC has m 4 and dataFrom 1, so dataN is 2. The floor
    // of 0 covers rows that store no bytes.
    c.dataN = qMax(0, m - c.dataFrom - pec);
    // Counted from the first stored byte, so a command code is part of the text.
    c.asciiN = qMax(0, m - pec - ((c.f & ClosedByRepeat) ? 1 : 0));
    return c;
}

int ackOf(const Compact &c, int j) { return (c.bits[j >> 3] >> (j & 7)) & 1; }

// Raw form: marker 2, n data bytes, then n acknowledge bytes of 0 or 1. With a command, marker 3
// and a four-byte header go in front, so the data starts at offset 6.
QByteArray dataBlob(const Compact &c)
{
    const int n = c.dataN;
    const int kind = int((c.f >> DataKindShift) & 3);
    QByteArray raw(1 + 2 * n, Qt::Uninitialized);
    raw[0] = 2;
    std::memcpy(raw.data() + 1, c.bytes + c.dataFrom, size_t(n));
    for (int j = 0; j < n; ++j)
        raw[1 + n + j] = char(ackOf(c, c.dataFrom + j));
    if (kind == DataRaw)
        return raw;
    const quint8 command = quint8((c.f >> CommandShift) & 0xFF);
    QByteArray blob(5, Qt::Uninitialized);
    blob[0] = 3;
    blob[1] = char(command);
    // These two commands need the voltage format to be read, so mode and exponent take the middle
    // bytes and leave one for the length. Mode 0, exponent 0x17 and two bytes under 0x8B give the
    // header 8B 00 17 02.
    if (command == 0x21 || command == 0x8B) {
        const int mode = int((c.f >> ModeShift) & 7), exponent = int((c.f >> ExponentShift) & 63);
        blob[2] = char(mode == 7 ? 0xFF : mode);
        blob[3] = char(exponent == 63 ? 0xFF : exponent);
    } else {
        blob[2] = char(command);
        // Other commands have a 16-bit length: 300 bytes are stored as 01 2C.
        blob[3] = char((n >> 8) & 0xFF);
    }
    blob[4] = char(n & 0xFF);
    return blob + raw;
}

QVariant compactCell(const PACells &cells, int i)
{
    const Compact c = unpack(cells);
    const quint64 f = c.f;
    switch (i) {
    case PMBusCell::Status: return int((f & RepeatStart) ? PMBusRepeatStart : PMBusStart);
    // Bit 24 marks an address that was not acknowledged; the filter tests the same bit.
    case PMBusCell::Address: return qint64(((f >> AddressShift) & 0xFF) | ((f & Nack) ? (1u << 24) : 0u));
    case PMBusCell::RW: return int((f & Read) ? PMBusRead : PMBusWrite);
    default: break;
    }
    // Only the three cells above exist for a row that ends after its address.
    if (f & AddressOnly)
        return QVariant();
    switch (i) {
    case PMBusCell::Extended:
        // Byte 0 is the prefix FEh or FFh, byte 1 the extended code.
        return (f & Extended) && c.m >= 2 ? QVariant(qint64(c.bytes[1])) : QVariant();
    case PMBusCell::Command:
        if (!(f & CommandShown) || c.m < 1)
            return QVariant();
        return QString::asprintf("%s (%02X)", PMBusCommandName(c.bytes[0]), c.bytes[0]);
    case PMBusCell::Data:
        return ((f >> DataKindShift) & 3) != DataNone ? QVariant(dataBlob(c)) : QVariant();
    case PMBusCell::Ascii:
        return c.asciiN > 0 ? QVariant(common::PrintableText(c.bytes, c.asciiN)) : QVariant();
    case PMBusCell::Pec:
        if (!(f & HasPec) || c.m < 1)
            return QVariant();
        // The star marks a PEC byte that was not acknowledged, which is normal at the end of a
        // read.
        return QString::asprintf(ackOf(c, c.m - 1) ? "%02X*" : "%02X", c.bytes[c.m - 1]);
    case PMBusCell::Error: {
        const int code = int((f >> ErrorShift) & 0xF);
        return code ? QVariant(common::SmbusConditionText(code)) : QVariant();
    }
    case PMBusCell::Information: {
        const int code = int((f >> InfoShift) & 0xF);
        return code ? QVariant(common::SmbusConditionText(code)) : QVariant();
    }
    default:
        return QVariant();
    }
}

// Gives Status and RW as numbers without building a QVariant; -1 leaves value untouched.
int compactNumber(const PACells &cells, int i, qint64 &value)
{
    const quint64 f = cells.Fields();
    if (i == PMBusCell::Status) {
        value = (f & RepeatStart) ? PMBusRepeatStart : PMBusStart;
        return 1;
    }
    if (i == PMBusCell::RW) {
        value = (f & Read) ? PMBusRead : PMBusWrite;
        return 1;
    }
    return -1;
}

// The address of this object identifies the compact rows, so there must be just one.
const PACompactLayout kCompactRow{&compactCell, nullptr, &compactNumber};

} // namespace

const PACompactLayout *PMBusCompactLayout() { return &kCompactRow; }

bool PMBusCompactRowView(const PAReportRecord &row, PMBusRowView &out)
{
    // Rows with another layout, such as those read from a file, return false and leave out
    // unchanged.
    if (row.cells.Layout() != &kCompactRow)
        return false;
    const Compact c = unpack(row.cells);
    const quint64 f = c.f;
    out.read = (f & Read) != 0;
    out.address = quint32(((f >> AddressShift) & 0xFF) | ((f & Nack) ? (1u << 24) : 0u));
    out.hasCommand = (f & CommandShown) && !(f & AddressOnly) && c.m >= 1;
    out.command = out.hasCommand ? c.bytes[0] : 0;
    out.hasPec = (f & HasPec) && !(f & AddressOnly);
    // 1 is the code checkPec sets. It is a verdict only together with hasPec.
    out.pecError = ((f >> ErrorShift) & 0xF) == 1;
    return true;
}

// ---- settings ---------------------------------------------------------------------------

void cPMBusParam::BuildLaConfig(quint8 *out) const
{
    // In the last value bit 0 is always set, bit 1 means PEC and bit 2 the 8-bit address: both on
    // give 7.
    common::WriteI2CLaConfig(out, m_data,
                             {0, 0x13210u, 0xBAC65u, quint16(1 | (PecOn() ? 2 : 0) | (AddressMode() == 1 ? 4 : 0))});
}

// ---- registry -------------------------------------------------------------------------------

void PMBusSelectColumnLayout(PAModuleCtx *ctx, int addressMode)
{
    common::UseColumnTable(ctx, addressMode == 1 ? kCols8.data() : kCols7, false);
}

namespace {

bool setParam(PAModuleCtx *ctx, const void *blob, qint32 available)
{
    return common::LoadParamThen<cPMBusParam>(ctx, blob, available,
                                             [ctx](cPMBusParam &p) { PMBusSelectColumnLayout(ctx, p.AddressMode()); });
}

// The Data cell's detail: the command's lines and the hex dump.
bool detail(PAModuleCtx *, PARowStore *store, quint32 header, const QByteArray &payload, const QModelIndex &cell,
            QString &out)
{
    PMBusDetailInput in;
    in.header = header;
    const int c = int(header >> 24);
    // Mirrors the header of dataBlob: 0x8B001702 has length 2, while other commands use the low 16
    // bits.
    const int n = int((c == 0x21 || c == 0x8B) ? (header & 0xFF) : (header & 0xFFFF));
    in.data = payload.left(qMin(n, int(payload.size())));
    // Without a valid cell the row is -1, and status, rw and previous keep their empty defaults.
    const qint64 row = cell.isValid() ? cell.row() : -1;
    if (store && row >= 0 && row < store->Count()) {
        const PAReportRecord *r = store->At(quint64(row));
        in.status = r->cells[PMBusCell::Status].toInt();
        in.rw = r->cells[PMBusCell::RW].toInt();
        if (row > 0) {
            const QByteArray a = store->At(quint64(row - 1))->cells[PMBusCell::Data].toByteArray();
            // Marker 3 means a header is there, and more than 6 bytes means at least one data byte
            // follows. Raw blobs leave previous empty.
            if (a.size() > 6 && quint8(a[0]) == 3) {
                const quint32 h = quint32(quint8(a[1])) << 24 | quint32(quint8(a[2])) << 16 |
                                  quint32(quint8(a[3])) << 8 | quint32(quint8(a[4]));
                const int ac = int(h >> 24);
                const int an = int((ac == 0x21 || ac == 0x8B) ? (h & 0xFF) : (h & 0xFFFF));
                // At most three bytes are passed on, and an keeps the acknowledge bytes behind the
                // data out.
                in.previous = a.mid(6, qMin(3, qMin(an, int(a.size()) - 6)));
            }
        }
    }
    out = PMBusDetailHtml(in);
    return true;
}

} // namespace

// The 7-bit table is the default until PMBusSelectColumnLayout picks one.
const PAColumnDesc *PMBusTraits::Columns() { return kCols7; }

void PMBusTraits::Customize(ProtocolModuleOps &ops)
{
    ops.SetParam = setParam;
    ops.Detail = detail;
}

PA_MODULE_REGISTRATION(PMBusTraits)

} // namespace pa::modules::pmbus
