/*
 * Turns saved USB PD settings into the firmware and LA configuration blocks, counts decoded
 * messages, and decides which report rows are hidden. Settings live in one byte blob with fixed
 * offsets; BuildFwBlock and BuildDecodeSettings run Validate before reading it. The statistics
 * keep their nodes in one tree, which counting, resetting and snapshots share under a lock. The
 * filter holds only its lists: it reads rows back from the decoder's store and lets a message's
 * later objects follow its first row. The traits at the end connect all this to the registry.
 */
#include "pa/modules/usbpd/UsbPdModule.h"

#include "pa/modules/common/ModuleKit.h"

#include <cstring>
#include <limits>

namespace pa::modules::usbpd {

namespace P = UsbPdParamField;
namespace FF = UsbPdFilterField;

namespace {

#define PD_COL(kind, fmt, title, width, mark) PAColumnDesc{kind, fmt, title, width, mark, {0, 0, 0}}
// The order is tied to UsbPdCell: after the time column the row values follow in enum order, so a
// column cannot be moved here alone. The entry of kind 0 ends the table.
const PAColumnDesc kCols13[] = {
    PD_COL(1, 2, "Timestamp (h:m:s.ms.us.ns dur)", 280, 0), PD_COL(2, 1, "Sequence", 200, 0),
    PD_COL(10, 9, "Message Type", 200, 0),  PD_COL(2, 1, "Port Data/Power Role", 130, 0),
    PD_COL(10, 9, "Cable Plug", 80, 0),     PD_COL(10, 9, "Rev.", 40, 0),
    PD_COL(1, 2, "Message ID", 80, 0),      PD_COL(1, 2, "Object(s) Count", 100, 0),
    PD_COL(10, 9, "Extended", 60, 0),       PD_COL(2, 1, "Extended Msg Hdr", 130, 0),
    PD_COL(3, 4, "Data Object(s)", 120, 1), PD_COL(2, 1, "Error", 70, 0),
    PD_COL(2, 1, "Information", 200, 0),    PAColumnDesc{0, 0, "", 0, 0, {0, 0, 0}}};
// Without the Extended Msg Hdr column, the values after ExtHeader (8) sit one column further left:
// DataObjects (9) is column 9 here but column 10 in kCols13, counted from 0.
const PAColumnDesc kCols12[] = {
    PD_COL(1, 2, "Timestamp (h:m:s.ms.us.ns dur)", 280, 0), PD_COL(2, 1, "Sequence", 200, 0),
    PD_COL(10, 9, "Message Type", 200, 0),  PD_COL(2, 1, "Port Data/Power Role", 130, 0),
    PD_COL(10, 9, "Cable Plug", 80, 0),     PD_COL(10, 9, "Rev.", 40, 0),
    PD_COL(1, 2, "Message ID", 80, 0),      PD_COL(1, 2, "Object(s) Count", 100, 0),
    PD_COL(10, 9, "Extended", 60, 0),       PD_COL(3, 4, "Data Object(s)", 120, 1),
    PD_COL(2, 1, "Error", 70, 0),           PD_COL(2, 1, "Information", 200, 0),
    PAColumnDesc{0, 0, "", 0, 0, {0, 0, 0}}};
#undef PD_COL

// A sample count as a firmware field holds it: rounded down, and the field's
// largest value when the settings' rates ask for more (a saved page may hold
// any rate), never a wrapped-around one.
template <typename T> T fieldCount(double v)
{
    // The range test must come before the cast, because converting a double that does not fit the
    // target type is undefined. Zero, negative values and NaN give 0; for quint16, 70000.0 gives
    // 65535 and 17.17 gives 17.
    constexpr T top = std::numeric_limits<T>::max();
    return v >= double(top) ? top : v > 0 ? T(v) : T(0);
}

} // namespace

quint32 UsbPdEncodeEvent(const UsbPdEvent &e)
{
    // Bit 31 is set in every word. The masks keep an oversized value from spilling into the next
    // field. Symbol 0x11 with start and valid set gives 0x80000000 + 0x11 + 0x40 + 0x80 =
    // 0x800000D1.
    return 0x80000000u | quint32(e.symbol & 0x1F) | (e.end ? 1u << 5 : 0u) | (e.start ? 1u << 6 : 0u) |
           (e.valid ? 1u << 7 : 0u) | (quint32(e.error & 7) << 8) | ((e.levels & 0xFFFFu) << 12);
}

const PAColumnDesc *UsbPdColumns(bool longLayout) { return longLayout ? kCols13 : kCols12; }

void UsbPdSelectColumnLayout(PAModuleCtx *ctx, bool longLayout)
{
    common::UseColumnTable(ctx, UsbPdColumns(longLayout), true);
}

// ---- settings ------------------------------------------------------------------------

cUSB_PDParam::cUSB_PDParam() { SetDefaults(); }

void cUSB_PDParam::SetDefaults()
{
    ResetBlob();
    common::SetCaptureDefaults(m_data, 0, 500, 0x0003);
    m_data[P::LayoutMark] = 0;
    SetSampleRate(10000000);
    SetBitRate(600000);
    PASetLE<quint64>(m_data, 32, ~0ull);
    PASetLE<quint64>(m_data, 40, ~0ull);
    m_data[48] = quint8((m_data[48] & ~0x0E) | 1);
    SetField(P::Option, 6);
    SetField(P::Cc1Channel, 0);
    SetField(P::Cc2Channel, 1);
    m_data[P::Show5b] = 0;
    m_data[P::CustomVdm] = 0;
    SetField(P::SvidCount, 0);
}

void cUSB_PDParam::Validate()
{
    // BuildFwBlock uses Option as a shift count, so the range 0 to 7 keeps the shifted bit inside
    // its single byte.
    BoundField(P::Option, 0, 7, 6);
    BoundField(P::Cc1Channel, 0, 15, 0);
    BoundField(P::Cc2Channel, 0, 15, 1);
    BoundField(P::SvidCount, 0, UsbPdMaxSvids, 0);
    // BuildFwBlock divides by both rates, so a stored zero is replaced by the default here.
    if (GetSampleRate() == 0)
        SetSampleRate(10000000);
    if (GetBitRate() == 0)
        SetBitRate(600000);
}

QList<quint16> cUSB_PDParam::SavedSvids() const
{
    QList<quint16> list;
    const int n = Field(P::SvidCount);
    // The SVID slots end at 136 + 4 * 64 = 392, the offset of the count itself, so a larger count
    // would read fields beyond the table as SVIDs.
    if (n < 0 || n > UsbPdMaxSvids)
        return list;
    for (int i = 0; i < n; ++i)
        list.append(quint16(Field(P::Svids + 4 * i)));
    return list;
}

void cUSB_PDParam::SaveSvids(const quint16 *svids, int count)
{
    count = qBound(0, count, UsbPdMaxSvids);
    // All slots are written, with zeros past the count, so no SVID of an earlier capture stays in
    // the blob.
    for (int i = 0; i < UsbPdMaxSvids; ++i)
        SetField(P::Svids + 4 * i, i < count ? svids[i] : 0);
    SetField(P::SvidCount, count);
}

// The result points into this object: the next call overwrites it, and it must not outlive the
// settings.
const quint8 *cUSB_PDParam::BuildFwBlock()
{
    Validate();
    std::memset(m_fw, 0, sizeof(m_fw));
    AddChannelMask(Cc1(), reinterpret_cast<quint16 *>(m_fw));
    AddChannelMask(Cc2(), nullptr);
    const double rate = double(GetSampleRate());
    const double bitRate = double(GetBitRate());
    // Adding 0.5 rounds to the nearest sample. The defaults give 10000000 / 600000 = 16.67, so 17
    // samples per bit and, from 8.33, 8 per half bit.
    const quint16 perBit = bitRate > 0 ? fieldCount<quint16>(rate / bitRate + 0.5) : 0;
    const quint16 perHalf = bitRate > 0 ? fieldCount<quint16>(rate / bitRate * 0.5 + 0.5) : 0;
    PASetLE<quint16>(m_fw, 109, perBit);
    PASetLE<quint16>(m_fw, 111, perHalf);
    // 1000000.0 / rate is the sample period in microseconds, so this is the number of half bits in
    // 12.5 microseconds, rounded down. At 10 MHz that is 125 samples / 8 = 15.6, stored as 15. The
    // test on perHalf avoids a division by zero.
    m_fw[113] = (perHalf && rate > 0) ? fieldCount<quint8>(12.5 / (1000000.0 / rate) / perHalf) : 0;
    // Bit 1 is set whatever the option: option 6 gives 0x42, option 1 just 0x02.
    m_fw[114] = quint8((1u << Field(P::Option)) | 2u);
    m_fw[115] = 0xC0;
    return m_fw;
}

// The caller must supply UsbPdLaConfigSize bytes; the last field, at 390, ends exactly at 392.
// Values are taken as they stand, so Validate has to run beforehand.
void cUSB_PDParam::BuildLaConfig(quint8 *out) const
{
    std::memset(out, 0, UsbPdLaConfigSize);
    out[0] = 1;
    PASetLE<quint32>(out, 1, m_data[P::Show5b] ? 0x80000000u : 0u);
    PASetLE<quint64>(out, 5, 0x543210ull);
    out[129] = 1;
    PASetLE<quint16>(out, 130, 5);
    PASetLE<quint16>(out, 134, quint16(Field(P::Cc1Channel)));
    PASetLE<quint16>(out, 136, quint16(Field(P::Cc2Channel)));
    PASetLE<quint16>(out, 390, 2);
}

qint32 cUSB_PDParam::BuildDecodeSettings(PAModuleCtx *, void *buffer, int capacity, char **names, char *display)
{
    Validate();
    common::CopyLabel(display, "USB PD");
    if (names && names[0])
        common::CopyLabel(names[0], "Decode");
    // The labels are already filled in when a missing or too small buffer ends the call with 0.
    if (!buffer || capacity < UsbPdLaConfigSize / 2)
        return 0;
    quint8 block[UsbPdLaConfigSize];
    BuildLaConfig(block);
    // A buffer of 196 to 391 bytes gets the first half only. The channel numbers at 134 and 136
    // are in that half, the field at 390 is not.
    std::memcpy(buffer, block, size_t(capacity >= UsbPdLaConfigSize ? UsbPdLaConfigSize : UsbPdLaConfigSize / 2));
    return 1;
}

// ---- statistics ------------------------------------------------------------------------

cUSB_PDStat::cUSB_PDStat(PAModuleCtx *ctx) : cProtocolStat(ctx) { ResetTree(); }

cUSB_PDStat::~cUSB_PDStat()
{
    QMutexLocker lock(&m_mutex);
    FreeStatTree(m_working);
}

void cUSB_PDStat::ResetTree()
{
    QMutexLocker lock(&m_mutex);
    FreeStatTree(m_working);
    // The root goes back in at once: node() takes entry 0 for the root and searches from entry 1.
    m_working.append(common::MakeStatItem(1, "USB PD", 0, 0, 0));
    m_value = 0;
}

// Call this with the lock held and use the pointer before the next call, since appending a node
// can move the others.
PTC_STAT *cUSB_PDStat::node(int index)
{
    if (m_working.isEmpty())
        m_working.append(common::MakeStatItem(1, "USB PD", 0, 0, 0));
    const char *name = UsbPdStatusText(index);
    for (int i = 1; i < m_working.size(); ++i)
        if (m_working[i].v1 == index)
            return &m_working[i];
    // Indexes that share a status text share one node, which keeps the index it was created with.
    for (int i = 1; i < m_working.size(); ++i)
        if (std::strcmp(m_working[i].name, name) == 0)
            return &m_working[i];
    // The two children are the node's sub-list (the statistics pane); in the
    // navigator the nodes are the root's children, side by side.
    PTC_STAT s = common::MakeStatItem(2, name, index, 0, 0);
    s.subList = new PTC_STAT_LIST;
    s.subList->append(common::MakeStatItem(3, "Data", 0, 0, 0));
    s.subList->append(common::MakeStatItem(0, "", 0, 0, 0));
    m_working.append(s);
    // The root is not its own child, hence the minus 1; the cap keeps the count within 16 bits.
    m_working[0].childCount = qint16(qMin(m_working.size() - 1, 32767));
    return &m_working.last();
}

void cUSB_PDStat::CountMessage(int index, qint32 row)
{
    StatLock lock(this);
    PTC_STAT *s = node(index);
    s->v2 += 1;
    common::AddStatRow(*s, row);
}

// A message's bytes may arrive in several calls, with `message` true for one of them. Calls of
// (true, 4) and (false, 4) leave one message and 8 bytes in the Data child, and 8 bytes in the
// node.
void cUSB_PDStat::CountData(int index, bool message, int bytes, qint32 row)
{
    StatLock lock(this);
    PTC_STAT *s = node(index);
    if (!s->subList || s->subList->isEmpty())
        return;
    PTC_STAT &data = (*s->subList)[0];
    if (message)
        data.v2 += 1;
    data.v3 += bytes;
    // The kind's own bytes: the data its messages carried.
    s->v3 += bytes;
    common::AddStatRow(data, row);
}

PTC_STAT_LIST cUSB_PDStat::Snapshot()
{
    QMutexLocker lock(&m_mutex);
    return m_working;
}

// ---- filter -----------------------------------------------------------------------------

cUSB_PDFilter::cUSB_PDFilter(PAModuleCtx *ctx) : cProtocolFilter(ctx, m_data)
{
    // The base constructor got the address of m_data before the array had any contents, so they
    // are set here.
    std::memset(m_data, 0, sizeof(m_data));
    ClearFilter(UsbPdFilterBlobSize);
}

bool cUSB_PDFilter::LoadFilter(const void *stored, int available)
{
    if (!stored) {
        ClearFilter(UsbPdFilterBlobSize);
        return true;
    }
    return cProtocolFilter::LoadFilter(stored, available);
}

namespace {

// The SOP kind a Sequence text starts with (the longest name that is the
// text or stands before a blank), -1 for none.
int sopKindOfSequence(const QString &seq)
{
    int best = -1, bestLength = 0;
    for (int k = 0; UsbPdFilterSopNames[k]; ++k) {
        const QLatin1String name(UsbPdFilterSopNames[k]);
        if (!seq.startsWith(name))
            continue;
        // The preceding prefix test guarantees that a text of different size is longer than the
        // name, so at() stays in range.
        if (seq.size() != name.size() && seq.at(name.size()) != QLatin1Char(' '))
            continue;
        // A name containing a blank can begin with a shorter name that also passes the blank test;
        // the longer one has to win whatever the table order.
        if (name.size() > bestLength) {
            best = k;
            bestLength = name.size();
        }
    }
    return best;
}

// A continuation row: the second or a later object of a message.
bool isContinuation(const PAReportRecord &r)
{
    // Both signs are needed: a row without a type whose Sequence does not start with a blank
    // counts as a first row.
    const QVariant type = r.cells[UsbPdCell::MessageType];
    return (!type.isValid() || type.isNull()) && r.cells[UsbPdCell::Sequence].toString().startsWith(QLatin1Char(' '));
}

} // namespace

// The lists name what to hide, so one match in either active list is enough.
bool cUSB_PDFilter::hidesOwn(const PAReportRecord &r) const
{
    if (m_data[FF::SopOn]) {
        const int kind = sopKindOfSequence(r.cells[UsbPdCell::Sequence].toString());
        if (kind >= 0) {
            // Slots with a negative value never match, as kind is at least 0 here.
            for (int i = 0; i < FF::SopSlots; ++i)
                if (PAGetLE<qint32>(m_data, FF::Sops + 4 * i) == kind)
                    return true;
        }
    }
    if (m_data[FF::MessageOn]) {
        const QVariant type = r.cells[UsbPdCell::MessageType];
        if (type.isValid() && !type.isNull()) {
            const qint32 index = type.toInt();
            for (int i = 0; i < FF::MessageSlots; ++i) {
                const qint32 v = PAGetLE<qint32>(m_data, FF::Messages + 4 * i);
                if (v >= 0 && v == index)
                    return true;
            }
        }
    }
    return false;
}

// Whatever cannot be judged is shown: a row outside the store, a missing record, or a continuation
// whose first row is not found.
bool cUSB_PDFilter::Shows(const PARowStore &store, qint64 row) const
{
    if (!IsEnabled())
        return true;
    const qint64 n = store.Count();
    if (row < 0 || row >= n)
        return true;
    const PAReportRecord *r = store.At(quint64(row));
    if (!r)
        return true;
    // With the first row at 20, row 23 steps back over 22 and 21 and takes the answer of row 20.
    // Six steps suffice because the header's 3-bit object count allows 7 objects.
    if (isContinuation(*r)) {
        // A message's later objects follow its first row (at most 6 rows back).
        for (qint64 k = 1; k <= 6 && row - k >= 0; ++k) {
            const PAReportRecord *head = store.At(quint64(row - k));
            if (!head)
                break;
            if (!isContinuation(*head))
                return !hidesOwn(*head);
        }
        return true;
    }
    return !hidesOwn(*r);
}

quint8 cUSB_PDFilter::RowPredicate(qint64 row, int)
{
    const PARowStore *store = m_ctx && m_ctx->decoder ? m_ctx->decoder->RowStore() : nullptr;
    if (!store)
        return 1;
    return Shows(*store, row) ? 1 : 0;
}

void cUSB_PDFilter::RowPredicates(qint64 first, qint64 count, int table, quint8 *out)
{
    for (qint64 i = 0; i < count; ++i)
        out[i] = RowPredicate(first + i, table);
}

// ---- registry entry -------------------------------------------------------------------------

namespace {

bool setParam(PAModuleCtx *ctx, const void *blob, qint32 available)
{
    auto *p = ctx ? static_cast<cUSB_PDParam *>(ctx->param) : nullptr;
    if (!p)
        return false;
    // The layout is read straight from the blob, provided byte 14 lies within it. Without a blob
    // it can only be taken from the settings after LoadParam, as done below.
    if (blob && available > P::LayoutMark)
        UsbPdSelectColumnLayout(ctx, static_cast<const quint8 *>(blob)[P::LayoutMark] >= 32);
    const bool ok = p->LoadParam(blob, available);
    if (!blob)
        UsbPdSelectColumnLayout(ctx, p->LongLayout());
    return ok;
}

void statusText(QString &out, PAModuleCtx *, qint64 code) { out = QLatin1String(UsbPdStatusText(code)); }

bool detail(PAModuleCtx *ctx, PARowStore *store, quint32 address, const QByteArray &data, const QModelIndex &cell,
            QString &out)
{
    // An invalid cell is passed on as row -1, leaving the descriptor and data to work from.
    out = UsbPdDetailHtml(ctx, store, cell.isValid() ? cell.row() : -1, address, data);
    return true;
}

} // namespace

const PAColumnDesc *UsbPdTraits::Columns() { return kCols13; }

void UsbPdTraits::Customize(ProtocolModuleOps &ops)
{
    ops.SetParam = setParam;
    ops.StatusText = statusText;
    ops.Detail = detail;
}

PA_MODULE_REGISTRATION(UsbPdTraits)

} // namespace pa::modules::usbpd
