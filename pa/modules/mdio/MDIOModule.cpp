/*
 * Decodes MDIO frames from a capture into table rows, and supplies the settings, statistics and
 * row filter that go with them. Events reach the decoder's step either singly through OnEvent or
 * in blocks through WalkBlockEvents; step collects up to four bytes, counts full frames in the
 * statistics tree and packs the row into one 64-bit word. That word is turned into cell text when
 * a cell is asked for, and the filter reads the same word, so the packing, the cells and the
 * filter must agree on its layout. BeginDecode has to run before events arrive, as it clears the
 * frame state and picks the columns.
 */
#include "pa/modules/mdio/MDIOModule.h"

#include "pa/modules/common/ModuleKit.h"
#include "pa/modules/common/ProtocolHelpers.h"

#include <QMutexLocker>
#include <QStringList>

#include <cstdio>
#include <cstring>

namespace pa::modules::mdio {

namespace F = MDIOParamField;
namespace FF = MDIOFilterField;

// Entry 0 is the rate SetDefaults selects.
const quint64 MdioSampleRates[2] = {50000000ull, 200000000ull};
// Indexed by the frame's two ST bits, of which only 0 and 1 have a name; callers check the range
// first.
const char *const MdioClauseNames[2] = {"Clause 45", "Clause 22"};
const char *const MdioClause22OpNames[4] = {"Unknown", "Write", "Read", "Unknown"};
// Indexed by the OP bits. Codes 2 and 3 differ from the Clause 22 table: 2 is "Read Inc." here and
// "Read" there, so the ST bits must be looked at before an OP is named.
const char *const MdioClause45OpNames[4] = {"Address", "Write", "Read Inc.", "Read"};
const char *const MdioErrorTexts[2] = {"", "TA"};
const char *const MdioShortFrameText = "Short frame";

namespace {

#define MDIO_COL(kind, fmt, title, width, mark) PAColumnDesc{kind, fmt, title, width, mark, {0, 0, 0}}
// The layout for rows whose Data/Address cell is text, such as "name(XXXX)"; hence its kind and
// format match the other text columns and REGADDR/DEVTYPE is wider. The all-zero entry ends the
// table.
const PAColumnDesc kCols[] = {
    MDIO_COL(1, 2, "Timestamp (h:m:s.ms.us.ns dur)", 300, 0), MDIO_COL(2, 1, "ST", 110, 0),
    MDIO_COL(2, 1, "OP", 110, 0),          MDIO_COL(6, 3, "PHYADDR", 100, 0),
    MDIO_COL(2, 1, "REGADDR/DEVTYPE", 250, 0), MDIO_COL(2, 1, "Data/Address", 360, 1),
    MDIO_COL(2, 1, "Error", 100, 0),       MDIO_COL(2, 1, "Information", 200, 0),
    PAColumnDesc{0, 0, "", 0, 0, {0, 0, 0}}};
// Chosen for layout marks below MDIOTextLayoutMark. It differs from kCols in the kind, format and
// width of Data/Address and in the width of REGADDR/DEVTYPE.
const PAColumnDesc kColsNumeric[] = {
    MDIO_COL(1, 2, "Timestamp (h:m:s.ms.us.ns dur)", 300, 0), MDIO_COL(2, 1, "ST", 110, 0),
    MDIO_COL(2, 1, "OP", 110, 0),          MDIO_COL(6, 3, "PHYADDR", 100, 0),
    MDIO_COL(2, 1, "REGADDR/DEVTYPE", 160, 0), MDIO_COL(7, 5, "Data/Address", 200, 1),
    MDIO_COL(2, 1, "Error", 100, 0),       MDIO_COL(2, 1, "Information", 200, 0),
    PAColumnDesc{0, 0, "", 0, 0, {0, 0, 0}}};
#undef MDIO_COL

// A row in its compact form: the frame's first four bytes in bits 0..31,
// the byte count (at most 4) at 32..34, the TA error at 35, a TA row at 36.
enum : int { FieldCountShift = 32, FieldTa = 35, FieldTaRow = 36 };

// Unpacks a compact row and reads the MDIO fields from its bytes. Bytes 61 96 12 34 give ST 1, OP
// 2, PHY 3, register 5 and data 1234h, a Clause 22 read. The fields after OP mean something only
// when all four bytes arrived, so callers test count and taRow first.
struct Frame {
    quint8 b[4];
    int count;
    bool ta, taRow;
    explicit Frame(quint64 f)
    {
        for (int i = 0; i < 4; ++i)
            b[i] = quint8(f >> (8 * i));
        count = int((f >> FieldCountShift) & 7);
        ta = (f >> FieldTa) & 1;
        taRow = (f >> FieldTaRow) & 1;
    }
    int st() const { return b[0] >> 6; }
    int op() const { return (b[0] >> 4) & 3; }
    // The address straddles two bytes: four bits from the first and the top bit of the second. For
    // 61 96, (C2h | 1) & 1Fh is 3.
    int phy() const { return ((b[0] << 1) | (b[1] >> 7)) & 0x1F; }
    // Skips the two turnaround bits at the bottom of the byte: 96h >> 2 is 25h, masked to 5.
    int reg() const { return (b[1] >> 2) & 0x1F; }
    int data() const { return b[2] * 256 + b[3]; }
};

QString hex(int v, int digits) { return QStringLiteral("%1").arg(v, digits, 16, QLatin1Char('0')).toUpper(); }

// opCode turns these texts back into filter codes, so a changed name has to be changed there too.
QString opText(int st, int op)
{
    if (st == 0)
        return QLatin1String(MdioClause45OpNames[op]);
    if (st == 1)
        return QLatin1String(MdioClause22OpNames[op]);
    return QStringLiteral("Unknown");
}

QString errorText(const Frame &fr)
{
    // A TA row is cut off by the error itself, so it is not also called short. A frame that had a
    // turnaround error and then completed with two bytes reads "TA, Short frame".
    QString t = QLatin1String(MdioErrorTexts[fr.ta || fr.taRow ? 1 : 0]);
    if (!fr.taRow && fr.count < 4) {
        if (!t.isEmpty())
            t += QStringLiteral(", ");
        t += QLatin1String(MdioShortFrameText);
    }
    return t;
}

// A frame that completed with fewer than four bytes: its bytes as they came,
// in "Data/Address", and the error text (its fields are not decoded).
QString rawBytes(const Frame &fr)
{
    QStringList parts;
    for (int i = 0; i < fr.count && i < 4; ++i)
        parts << hex(fr.b[i], 2);
    return parts.join(QLatin1Char(' '));
}

// Produces one cell of a compact row on demand. A TA row shows ST, OP and the error, since emitRow
// never writes a row without at least the first byte; a short frame shows its raw bytes and the
// error. Columns not handled here stay empty.
QVariant compactCell(const PACells &cells, int i)
{
    const Frame fr(cells.Fields());
    const bool shortFrame = !fr.taRow && fr.count < 4;
    switch (i) {
    case MDIOCell::ST:
        // ST values 2 and 3 lie outside the two-entry name table and give an empty cell.
        return !shortFrame && fr.st() < 2 ? QString::fromLatin1(MdioClauseNames[fr.st()]) : QString();
    case MDIOCell::OP:
        return shortFrame ? QString() : opText(fr.st(), fr.op());
    case MDIOCell::PhyAddr:
        if (fr.taRow || shortFrame)
            return QVariant();
        return QVariant(qint64(fr.phy()));
    case MDIOCell::RegAddr:
        if (fr.taRow || shortFrame)
            return QString();
        // With ST 0 these five bits are a device type, shown as "name(XX)"; cellHexNumber relies
        // on that form to get the number back.
        if (fr.st() == 0)
            return QStringLiteral("%1(%2)").arg(MdioDeviceTypeText(fr.reg()), hex(fr.reg(), 2));
        return hex(fr.reg(), 2);
    case MDIOCell::Data:
        if (fr.taRow)
            return QString();
        if (shortFrame)
            return rawBytes(fr);
        // A Clause 45 address frame carries a register address instead of data, and the register's
        // name depends on the device type, so both are passed.
        if (fr.st() == 0 && fr.op() == 0)
            return QStringLiteral("%1(%2)").arg(MdioRegisterText(fr.reg(), fr.data()), hex(fr.data(), 4));
        return hex(fr.data(), 4);
    case MDIOCell::Error:
        return errorText(fr);
    default:
        return QVariant();
    }
}

// The address of this object also serves as the mark by which ReadFields recognises compact rows.
const PACompactLayout kCompactRow{&compactCell};

// The number shown in hexadecimal in a cell: the digits in the parentheses
// of "name(XX)", else the whole text; 0 when there is none.
qint64 cellHexNumber(const QString &text)
{
    QString t = text;
    // The last parenthesis is taken because the name may contain some itself: "name(1F)" gives
    // 1Fh, and so does "na(m)e(1F)".
    const int open = t.lastIndexOf(QLatin1Char('('));
    if (open >= 0 && t.endsWith(QLatin1Char(')')))
        t = t.mid(open + 1, t.size() - open - 2);
    bool ok = false;
    const qint64 v = t.toLongLong(&ok, 16);
    return ok ? v : 0;
}

// Both clauses share the codes for "Read" and "Write", so one filter setting covers both.
// "Unknown" and the empty OP of a short frame become OpOther.
int opCode(const QString &op)
{
    if (op == QLatin1String("Write"))
        return cMDIOFilter::OpWrite;
    if (op == QLatin1String("Read"))
        return cMDIOFilter::OpRead;
    if (op == QLatin1String("Address"))
        return cMDIOFilter::OpAddress;
    if (op == QLatin1String("Read Inc."))
        return cMDIOFilter::OpReadInc;
    return cMDIOFilter::OpOther;
}

} // namespace

// ---- settings ---------------------------------------------------------------------------

cMDIOParam::cMDIOParam()
{
    SetDefaults();
}

void cMDIOParam::SetDefaults()
{
    // The blob is cleared first, so the values set below are not wiped again.
    ResetBlob();
    common::SetCaptureDefaults(m_data, 0, 1600, 0xFFFF);
    SetField(F::Mode, 6);
    SetField(F::MdcChannel, 0);
    SetField(F::MdioChannel, 1);
    m_data[F::BypassTa] = 1;
    SetField(F::PreambleBits, 32);
    SetSampleRate(50000000);
}

void cMDIOParam::Validate()
{
    // Lower bound, upper bound and default are all 6, which leaves a single mode.
    BoundField(F::Mode, 6, 6, 6);
    BoundField(F::MdcChannel, 0, 15, 0);
    BoundField(F::MdioChannel, 0, 15, 1);
    m_data[F::BypassTa] = m_data[F::BypassTa] ? 1 : 0;
    BoundField(F::PreambleBits, 3, 32, 32);
}

// Builds one decode record and returns the number written: 1, or 0 when the buffer is null or too
// small. The display name is written in either case and needs room for five bytes, the terminator
// included.
qint32 cMDIOParam::BuildDecodeSettings(PAModuleCtx *, void *buffer, int capacity, char **, char *display)
{
    Validate();
    quint8 rec[PADecodeSettingSize];
    std::memset(rec, 0, sizeof(rec));
    rec[0] = 1;
    PASetLE<quint32>(rec, 1, 0);
    PASetLE<quint32>(rec, 5, 0x65543210u);
    // The preamble length sits above the low six bits, which hold the constant: 32 bits give 800h
    // | 1Ah = 81Ah.
    PASetLE<quint32>(rec, 9, (quint32(Field(F::PreambleBits)) << 6) | 0x1Au);
    rec[129] = 1;
    PASetLE<quint16>(rec, 130, 0x4001);
    PASetLE<quint16>(rec, 134, quint16(Field(F::MdcChannel)));
    PASetLE<quint16>(rec, 136, quint16(Field(F::MdioChannel)));
    PASetLE<quint16>(rec, 390, 2);
    if (display)
        std::memcpy(display, "MDIO", 5);
    if (!buffer || capacity < PADecodeSettingSize)
        return 0;
    std::memcpy(buffer, rec, sizeof(rec));
    return 1;
}

// The returned pointer is to a member that the next call overwrites. Validate runs first so that
// the shifts and the subtraction below work on bounded fields.
const quint8 *cMDIOParam::BuildFwBlock()
{
    Validate();
    std::memset(m_fw, 0, sizeof(m_fw));
    AddChannelMask(Field(F::MdcChannel), reinterpret_cast<quint16 *>(m_fw));
    AddChannelMask(Field(F::MdioChannel), nullptr);
    // Mode 6 sets bit 6, so the byte is 40h, or 50h when the turnaround bypass is on.
    m_fw[109] = quint8((1u << Field(F::Mode)) | (m_data[F::BypassTa] ? 0x10 : 0));
    // Stored as length minus one: 32 preamble bits become 31.
    m_fw[110] = quint8(Field(F::PreambleBits) - 1);
    return m_fw;
}

// ---- statistics ---------------------------------------------------------------------------

cMDIOStat::cMDIOStat(PAModuleCtx *ctx) : cProtocolStat(ctx)
{
    ResetTree();
}

cMDIOStat::~cMDIOStat()
{
    QMutexLocker lock(&m_mutex);
    FreeStatTree(m_working);
}

// Leaves just the bus item; PHY groups are added as addresses turn up. The caller must hold the
// lock, since this frees the items that counting writes to.
void cMDIOStat::buildTree()
{
    FreeStatTree(m_working);
    m_working.append(common::MakeStatItem(1, "MDIO Bus", 0, -1, -1));
    m_phyCount = 0;
    // The group pointers refer to items just freed. Clearing them makes Settle skip these
    // addresses until addPhy fills them again.
    for (PhyItems &p : m_items)
        p.group = nullptr;
    // Records which generation of the tree the pointers belong to; a mismatch later tells
    // CountFrameHeld to rebuild and Settle to keep away.
    m_generation = m_treeGeneration;
}

void cMDIOStat::ResetTree()
{
    QMutexLocker lock(&m_mutex);
    buildTree();
}

// Appends a group and, directly after it, its four leaves, so leaf k is found at g + 1 + k. The
// order Read, Write, Address, Read Inc. fixes the leaf indexes; Settle depends on Address being 2.
cMDIOStat::PhyItems &cMDIOStat::addPhy(int phy)
{
    PhyItems &p = m_items[phy];
    char name[32];
    std::snprintf(name, sizeof(name), "PHYADDR: %02X", phy);
    PTC_STAT group = common::MakeStatItem(2, name, phy, 0, 0, 4);
    group.subList = new PTC_STAT_LIST;
    group.subList->append(common::MakeStatItem(8, "PHYADDR", 0, 0, 0, 2));
    group.subList->append(common::MakeStatItem(8, "Data/Address", 0, 0, 0, 2));
    group.subList->append(common::MakeStatItem(10, "Data", 0, 0, 0));
    group.subList->append(common::MakeStatItem(9, "Address", 0, 0, 0));
    const int g = m_working.size();
    m_working.append(group);
    const char *leaves[4] = {"Read", "Write", "Address", "Read Inc."};
    for (int k = 0; k < 4; ++k)
        m_working.append(common::MakeStatItem(qint16(3 + k), leaves[k], 0, 0, 0));
    ++m_phyCount;
    m_working[0].childCount = qint16(m_phyCount);
    p.group = &m_working[g];
    for (int k = 0; k < 4; ++k) {
        p.leaf[k] = &m_working[g + 1 + k];
        p.detail[k] = &(*p.group->subList)[k];
    }
    return p;
}

// Takes the lock for a single frame. A caller that already holds it uses CountFrameHeld.
void cMDIOStat::CountFrame(int st, int phy, int op, qint32 row)
{
    StatLock lock(this);
    CountFrameHeld(st, phy, op, row);
}

void cMDIOStat::CountFrameHeld(int st, int phy, int op, qint32 row)
{
    if (m_generation != m_treeGeneration || m_working.isEmpty())
        buildTree();   // the page emptied the tree while the capture runs
    row = qMax(row, 1);   // a first row is listed as 1
    PhyItems &p = itemsOf(phy & 0x1F);
    // The frame and its two bytes of data or address. The group's
    // "PHYADDR" and "Data/Address" items count every frame of the group, and
    // its "Address" detail every frame its "Address" leaf counts: they take
    // those counts when the tree is read (Settle).
    PTC_STAT &group = *p.group;
    // In each counted item v2 counts frames and v3 bytes, two per frame: three frames give 3 and
    // 6.
    group.v2 += 1;
    group.v3 += 2;
    group.rows.append(row);
    const int leaf = leafOf(st, op);
    // A negative index means the ST and OP pair has no leaf; the frame then counts in the group
    // and, unless OP is 0, under "Data".
    if (leaf >= 0) {
        PTC_STAT &l = *p.leaf[leaf];
        l.v2 += 1;
        l.v3 += 2;
        l.rows.append(row);
    }
    if (op != 0) {
        PTC_STAT &d = *p.detail[2];
        d.v2 += 1;
        d.v3 += 2;
        d.rows.append(row);
    }
}

// Copies the counts that would merely repeat others, which saves CountFrameHeld from appending the
// same row number to several lists per frame.
void cMDIOStat::Settle()
{
    if (m_generation != m_treeGeneration)
        return;   // emptied by the page: no group is there
    const auto take = [](PTC_STAT &to, const PTC_STAT &from) {
        // Unchanged items are left alone, so repeated reads without new frames assign nothing.
        if (to.v2 == from.v2 && to.v3 == from.v3 && to.rows.size() == from.rows.size())
            return;
        to.v2 = from.v2;
        to.v3 = from.v3;
        to.rows = from.rows;   // shares the counted rows
    };
    for (PhyItems &p : m_items) {
        if (!p.group)
            continue;
        take(*p.detail[0], *p.group);
        take(*p.detail[1], *p.group);
        take(*p.detail[3], *p.leaf[2]);
    }
}

// ---- filter -------------------------------------------------------------------------------

bool cMDIOFilter::ReadFields(const PARowStore &store, qint64 r, PARowFields &out, QByteArray &) const
{
    const PAReportRecord &row = *store.At(quint64(r));
    if (row.cells.Layout() == &kCompactRow) {
        const Frame fr(row.cells.Fields());
        // As the cells read: empty cells give 0.
        const bool full = !fr.taRow && fr.count >= 4;
        out.Set(FieldPhy, full ? fr.phy() : 0);
        out.Set(FieldReg, full ? fr.reg() : 0);
        out.Set(FieldData, full ? fr.data() : 0);
        // A TA row keeps its operation although its other fields are 0, because its OP cell is
        // filled; a short frame gets OpOther.
        out.Set(FieldOp, fr.taRow || full ? opCode(opText(fr.st(), fr.op())) : int(OpOther));
        return true;
    }
    const QVariant op = row.cells[MDIOCell::OP];
    if (!op.isValid() && row.cells[MDIOCell::Error].toString().isEmpty())
        return false;   // the framework's own rows (a short frame has its error text)
    out.Set(FieldPhy, row.cells[MDIOCell::PhyAddr].toLongLong() & 0x1F);
    out.Set(FieldReg, cellHexNumber(row.cells[MDIOCell::RegAddr].toString()) & 0x1F);
    out.Set(FieldData, cellHexNumber(row.cells[MDIOCell::Data].toString()) & 0xFFFF);
    out.Set(FieldOp, opCode(op.toString()));
    return true;
}

void cMDIOFilter::Compile(PAFieldFilter &out) const
{
    // Holds offsets into the settings blob, not values. The switch is tested as one byte, while
    // value and negation are read as 32-bit little-endian numbers. The mask is the field's width:
    // five bits for the addresses, sixteen for data.
    struct Cond {
        int on, value, negate, field;
        qint64 mask;
    } conds[] = {{FF::PhyOn, FF::PhyValue, FF::PhyNot, FieldPhy, 0x1F},
                 {FF::RegOn, FF::RegValue, FF::RegNot, FieldReg, 0x1F},
                 {FF::DataOn, FF::DataValue, FF::DataNot, FieldData, 0xFFFF}};
    for (const Cond &c : conds) {
        if (!m_data[c.on])
            continue;
        const qint32 v = PAGetLE<qint32>(m_data, c.value);
        out.Add(PAFieldCondition::Equals(c.field, v, PAGetLE<qint32>(m_data, c.negate) != 0, c.mask));
    }
    // OpOther has no flag here, so rows with an unknown or empty operation get no condition from
    // this list.
    const struct {
        int flag;
        OpCode op;
    } hides[] = {{FF::HideAddress, OpAddress}, {FF::HideRead, OpRead}, {FF::HideWrite, OpWrite},
                 {FF::HideReadInc, OpReadInc}};
    for (const auto &h : hides)
        if (PAGetLE<qint32>(m_data, h.flag) != 0)
            out.Add(PAFieldCondition::Equals(FieldOp, h.op));
}

// ---- decoder ------------------------------------------------------------------------------

cPAMDIO_FWData::cPAMDIO_FWData(PAModuleCtx *ctx, int columnCount) : cPAFWData(ctx)
{
    // The same field table drives WalkBlockEvents, so single events and blocks are split alike.
    SetEventFields(this, kEventFields);
    m_columnCount = columnCount;
}

void MdioSelectColumnLayout(PAModuleCtx *ctx, quint8 layoutMark)
{
    common::UseColumnTable(ctx, layoutMark >= MDIOTextLayoutMark ? kCols : kColsNumeric, true);
}

void cPAMDIO_FWData::BeginDecode(int bytes, bool trace)
{
    BeginCapture(bytes, trace);
    m_started = true;
    MdioSelectColumnLayout(m_ctx, MDIOTextLayoutMark);
    // Leaves the layout mark in the settings blob, where setParam looks for it to choose the
    // matching columns.
    if (m_ctx && m_ctx->param)
        m_ctx->param->Blob()[PAParam::ModuleByte] = MDIOTextLayoutMark;
    // Clears what an earlier capture may have left, so its unfinished frame cannot run into this
    // one.
    m_inFrame = m_complete = m_taToggle = m_ta = false;
    m_count = 0;
}

bool cPAMDIO_FWData::OnEvent()
{
    step(m_start != 0, m_end != 0, m_taError != 0, m_valid != 0, quint8(m_byte));
    return true;
}

// Advances the frame state by one event, which may carry a start, a byte and an end together. The
// order matters: a start clears the old bytes before the new one is stored, and completion is
// tested after storing, so an end that comes with the fourth byte still yields a full frame.
inline void cPAMDIO_FWData::step(bool start, bool end, bool taError, bool valid, quint8 byte)
{
    if (start) {
        m_inFrame = true;
        m_complete = false;
        m_ta = false;
        // Kept for all rows of the frame, so a TA row and the row that follows at the frame's end
        // share the start time.
        m_rowTime = m_runningTime;
        m_count = 0;
    }
    if (end && m_inFrame)
        m_complete = true;
    // m_ta stays set until the next start, so later error events in the same frame change nothing.
    if (taError && !m_ta) {
        m_ta = true;
        // The first error writes the bytes so far as a TA row. If that frame never completes and
        // the next one has an error too, the toggle is still set and that frame's bytes are
        // dropped without a TA row. Completing a frame clears the toggle.
        if (m_taToggle) {
            m_count = 0;
            m_taToggle = false;
        } else {
            m_taToggle = true;
        }
        if (m_count > 0) {
            emitRow(true);
            m_count = 0;
        }
    }
    // Tested before the byte is stored: an event that finds the count at the limit drops the frame
    // without a row, and ends are then ignored until a new start.
    if (m_count >= MDIOFrameBufferSize) {
        m_inFrame = m_complete = false;
        m_count = 0;
        return;
    }
    if (valid) {
        // Further bytes are counted but not kept, as a row holds four.
        if (m_count < 4)
            m_frame[m_count] = byte;
        ++m_count;
    }
    if (m_inFrame && m_complete) {
        m_taToggle = false;
        // Shorter frames still get a row below but stay out of the statistics, because their
        // fields cannot be read.
        if (m_count >= 4) {
            const int st = m_frame[0] >> 6, op = (m_frame[0] >> 4) & 3;
            const int phy = ((m_frame[0] << 1) | (m_frame[1] >> 7)) & 0x1F;
            if (auto *stat = m_ctx ? static_cast<cMDIOStat *>(m_ctx->stat) : nullptr) {
                // When the statistics are already held, the variant without the lock is used.
                // RowCount is read before emitRow adds this frame's row.
                if (m_heldStat == stat)
                    stat->CountFrameHeld(st, phy, op, qint32(RowCount()));
                else
                    stat->CountFrame(st, phy, op, qint32(RowCount()));
            }
        }
        emitRow(false);
        m_inFrame = m_complete = false;
        m_count = 0;
    }
}

void cPAMDIO_FWData::EmitRow()
{
    emitRow(false);
}

// Packs the row into the word that Frame unpacks. Bytes 61 96 12 34 without an error give
// 434129661h; with a turnaround error bit 35 is added, giving C34129661h. With no bytes collected,
// no row is written.
void cPAMDIO_FWData::emitRow(bool taRow)
{
    if (m_count <= 0)
        return;
    // Bytes a short frame did not deliver are not taken from an earlier frame.
    quint64 f = 0;
    const int n = qMin(m_count, 4);
    for (int i = 0; i < n; ++i)
        f |= quint64(m_frame[i]) << (8 * i);
    f |= quint64(n) << FieldCountShift;
    if (m_ta)
        f |= quint64(1) << FieldTa;
    if (taRow)
        f |= quint64(1) << FieldTaRow;
    AddCompactRow(&kCompactRow, f, m_rowTime, (m_ta || taRow || n < 4) ? 0 : 15);
}

void cPAMDIO_FWData::WalkBlockEvents()
{
    // Every event is taken by the walk, its fields read off the word: the
    // byte (bits 0..7), the frame's end (8) and start (9), whether the byte
    // is valid (10) and the turnaround error (11). An event takes the (time
    // word, event word) pairs after it.
    WalkEventPairs<cPAMDIO_FWData, kEventFields>(*this, [this](quint32 w) __attribute__((always_inline)) {
        // A word of 661h is a start with the valid byte 61h: bits 9 and 10 are set, end and error
        // are clear.
        step((w >> 9) & 1, (w >> 8) & 1, (w >> 11) & 1, (w >> 10) & 1, quint8(w));
    });
}

void cPAMDIO_FWData::FinishDecode()
{
    // Makes a second call, or one without BeginDecode, do nothing.
    if (!m_started)
        return;
    RunEventCallback();
    FlushTrace();
    m_started = false;
}

// ---- registry entry ------------------------------------------------------------------------

namespace {
bool setParam(PAModuleCtx *ctx, const void *blob, qint32 available)
{
    auto *p = ctx ? static_cast<cMDIOParam *>(ctx->param) : nullptr;
    if (!p)
        return false;
    // The mark is read from the incoming blob, and only if the blob is long enough to contain it;
    // otherwise the current columns stay.
    if (blob && available > PAParam::ModuleByte)
        MdioSelectColumnLayout(ctx, static_cast<const quint8 *>(blob)[PAParam::ModuleByte]);
    return p->LoadParam(blob, available);
}
} // namespace

const PAColumnDesc *MDIOTraits::Columns() { return kCols; }

void MDIOTraits::Customize(ProtocolModuleOps &ops)
{
    // Replaces the settings loader with the one above, so that loading settings also switches the
    // column layout.
    ops.SetParam = setParam;
    ops.StatusText = common::PAOps_StatusText;
}

PA_MODULE_REGISTRATION(MDIOTraits)

} // namespace pa::modules::mdio
