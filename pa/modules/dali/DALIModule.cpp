/*
 * Keeps a DALI decoder's settings and builds the decoder and firmware records from them, counts
 * decoded values into a statistics tree and decides which rows a filter shows. Both record
 * builders validate the settings first, because the fields become shift counts and channel bits.
 * Counting runs under the statistics' lock and finds its items through an index of pointers into
 * the tree, which is rebuilt when the tree's generation has changed. The filter turns its blob
 * into a compiled form and compares the blob's bytes at each use, so an edited blob takes effect
 * by itself.
 */
#include "pa/modules/dali/DALIModule.h"

#include "pa/modules/common/ModuleKit.h"

#include <QMutexLocker>

#include <bitset>
#include <cstring>

namespace pa::modules::dali {

namespace P = DALIParamField;
namespace FF = DALIFilterField;
using common::AddStatRow;
using common::MakeStatItem;

namespace {

#define DALI_COL(kind, fmt, title, width, mark) PAColumnDesc{kind, fmt, title, width, mark, {0, 0, 0}}
// Columns() hands out a bare pointer without a count, so the zeroed entry has to stay last.
const PAColumnDesc kCols[] = {
    DALI_COL(1, 2, "Timestamp (h:m:s.ms.us.ns dur)", 280, 0), DALI_COL(2, 1, "Data(h)", 150, 1),
    DALI_COL(2, 1, "Type", 150, 1),           DALI_COL(2, 1, "Address", 100, 1),
    DALI_COL(2, 1, "(CMD)Description", 450, 1), DALI_COL(2, 1, "Error", 100, 0),
    PAColumnDesc{0, 0, "", 0, 0, {0, 0, 0}}};
#undef DALI_COL

} // namespace

// ---- settings -------------------------------------------------------------------------------

cDALIParam::cDALIParam()
{
    SetDefaults();
}

void cDALIParam::SetDefaults()
{
    // The reset comes first so that the values set below stand.
    ResetBlob();
    common::SetCaptureDefaults(m_data, 0, 1600, 0x7FFF);
    SetSampleRate(50000000);
    SetField(P::Interface, 6);
    SetField(P::Polarity, 0);
    SetField(P::Channel, 0);
    SetBitRate(1000);
    SetField(P::BitRateCopy, 1000);
}

// Interface is a shift count in BuildFwBlock: up to 7, its bit stays within one byte.
void cDALIParam::Validate()
{
    BoundField(P::Interface, 0, 7, 6);
    BoundField(P::Polarity, 0, 1, 0);
    BoundField(P::Channel, 0, 15, 0);
}

bool cDALIParam::WriteDeviceOption(void *buffer, int capacity)
{
    if (!buffer || capacity < 2)
        return false;
    return WritePortOption(buffer, m_data[PAParam::PortFlag]);
}

// Answers 1 when the record was copied and 0 when the buffer is null or too small. The display
// name is written in both cases and takes 6 bytes with its terminator.
qint32 cDALIParam::BuildDecodeSettings(PAModuleCtx *, void *buffer, int capacity, char **, char *display)
{
    Validate();
    quint8 rec[PADecodeSettingSize];
    std::memset(rec, 0, sizeof(rec));
    const quint32 c = quint32(SampledChannel());
    rec[0] = 1;
    PASetLE<quint32>(rec, 1, c);
    PASetLE<quint32>(rec, 5, DALILaDecoderWord);
    PASetLE<quint32>(rec, 9, 0);
    rec[129] = 1;
    PASetLE<quint16>(rec, 130, 17);
    PASetLE<quint16>(rec, 134, quint16(c));
    PASetLE<quint16>(rec, 390, 1);
    if (display)
        std::memcpy(display, "DALI2", 6);
    if (!buffer || capacity < PADecodeSettingSize)
        return 0;
    std::memcpy(buffer, rec, sizeof(rec));
    return 1;
}

const quint8 *cDALIParam::BuildFwBlock()
{
    Validate();
    std::memset(m_fw, 0, sizeof(m_fw));
    AddChannelMask(SampledChannel(), reinterpret_cast<quint16 *>(m_fw));
    // Half a bit in samples, and a quarter rounded up, each cut to 18 bits. A bit of 50000 samples
    // gives 25000 and 12500; the loop stores 25000 low byte first, as A8 61 00.
    const quint32 half = quint32(SamplesPerBit() / 2) & 0x3FFFFu;
    const quint32 quarter = ((half + 1) / 2) & 0x3FFFFu;
    // Bits 0-17 of the words at 109 and 112; the word at 112 reaches byte 115.
    for (int i = 0; i < 3; ++i) {
        m_fw[109 + i] = quint8(half >> (8 * i));
        m_fw[112 + i] = quint8(quarter >> (8 * i));
    }
    m_fw[115] = quint8((1u << Field(P::Interface)) | (quint32(Field(P::Polarity)) << 3));
    return m_fw;
}

// ---- statistics -----------------------------------------------------------------------------

namespace {
struct TopItem {
    qint16 id;
    const char *name;
};
// An entry's position is the kind that countValue takes and the index into m_working and m_top, so
// the order must match the kinds' values.
const TopItem kTop[6] = {{1, "Short address"},   {4, "Group address"}, {7, "Broadcast"},
                         {9, "Special command"}, {11, "Response"},     {12, "Error"}};
} // namespace

cDALIStat::cDALIStat(PAModuleCtx *ctx) : cProtocolStat(ctx)
{
    ResetTree();
}

// Rebuilds the index from the tree as it stands and notes the generation it belongs to. Pointers
// of an earlier generation must not be used, since their items may be gone.
void cDALIStat::forgetIndex()
{
    std::memset(m_item, 0, sizeof(m_item));
    m_otherIndex.clear();
    m_indexGeneration = m_treeGeneration;
    // The items the tree holds already (none after a reset) are found again.
    for (int kind = 0; kind < 6 && kind < m_working.size(); ++kind) {
        m_top[kind] = &m_working[kind];
        if (PTC_STAT_LIST *children = m_working[kind].subList)
            for (int at = 0; at < children->size(); ++at)
                noteItem(kind, (*children)[at].v1, at, &(*children)[at]);
    }
}

// The first item noted for a value stays the one that is found. Small values of the kinds before
// Error get a direct pointer, the rest a position in the kind's list. Nothing here renews the
// pointers as a list grows, so its items must keep their place in memory.
void cDALIStat::noteItem(int kind, qint32 value, int at, PTC_STAT *item)
{
    if (kind < Error && value >= 0 && value < IndexedValues) {
        if (!m_item[kind][value])
            m_item[kind][value] = item;
    } else {
        // The kind fills the high 32 bits and the value, made unsigned, the low ones, so a
        // negative value cannot run into the kind: kind 2 with value -1 gives 0x2FFFFFFFF.
        const quint64 key = quint64(kind) << 32 | quint32(value);
        if (!m_otherIndex.contains(key))
            m_otherIndex.insert(key, at);
    }
}

cDALIStat::~cDALIStat()
{
    QMutexLocker lock(&m_mutex);
    FreeStatTree(m_working);
}

void cDALIStat::ResetTree()
{
    QMutexLocker lock(&m_mutex);
    FreeStatTree(m_working);
    for (const TopItem &t : kTop)
        m_working.append(MakeStatItem(t.id, t.name, 0, 0, 0));
    // Still under the lock, so that no count meets the new tree with the old pointers.
    forgetIndex();
}

void cDALIStat::CountValue(qint32 value, int kind, qint32 row)
{
    StatLock lock(this);
    countValue(value, kind, row);
}

// Takes the lock once for the whole batch; countValue takes none itself and relies on its caller
// to hold it.
void cDALIStat::CountSteps(const Step *steps, int n)
{
    StatLock lock(this);
    for (int i = 0; i < n; ++i)
        countValue(steps[i].value, steps[i].kind, steps[i].row);
}

void cDALIStat::countValue(qint32 value, int kind, qint32 row)
{
    if (kind < 0 || kind > Error)
        return;
    // A tree without its six top items, such as an emptied one, is set up again before m_top is
    // used.
    if (m_working.size() != 6) {
        FreeStatTree(m_working);
        for (const TopItem &t : kTop)
            m_working.append(MakeStatItem(t.id, t.name, 0, 0, 0));
        forgetIndex();
    }
    if (m_indexGeneration != m_treeGeneration)
        forgetIndex();
    PTC_STAT &top = *m_top[kind];
    PTC_STAT *child = kind < Error && value >= 0 && value < IndexedValues ? m_item[kind][value] : nullptr;
    if (!child)
        child = &itemOf(kind, value);
    // Kind and value are raised together, so a kind's count stays the sum of its values' counts.
    ++top.v2;
    AddStatRow(top, row);
    ++child->v2;
    AddStatRow(*child, row);
}

// Finds or appends the item of a value that the direct pointers did not give. m_top has to be
// current, which countValue sees to.
PTC_STAT &cDALIStat::itemOf(int kind, qint32 value)
{
    PTC_STAT &top = *m_top[kind];
    // A kind's commands are its sub-list (the statistics pane); the six kinds
    // stay side by side in the navigator (no child count).
    if (!top.subList)
        top.subList = new PTC_STAT_LIST;
    PTC_STAT_LIST &children = *top.subList;
    // The index names every item of the tree (forgetIndex finds those the
    // tree holds): a value it does not name is new.
    if (!(kind < Error && value >= 0 && value < IndexedValues)) {
        const int at = m_otherIndex.value(quint64(kind) << 32 | quint32(value), -1);
        if (at >= 0 && at < children.size())
            return children[at];
    }
    // Value 160 of a command kind becomes "CMD 160", a response of 254 "0xFEh" and an error of 2
    // "Error = 0x0002h".
    char name[64];
    if (kind <= SpecialCommand)
        std::snprintf(name, sizeof(name), "CMD %d", int(value));
    else if (kind == Response)
        std::snprintf(name, sizeof(name), "0x%02Xh", unsigned(value));
    else
        std::snprintf(name, sizeof(name), "Error = 0x%04Xh", unsigned(value));
    children.append(MakeStatItem(qint16(kind + 3), name, value, 0, 0));
    const int at = children.size() - 1;
    PTC_STAT &item = children[at];
    noteItem(kind, value, at, &item);
    return item;
}

// ---- filter ---------------------------------------------------------------------------------

struct cDALIFilter::Compiled {
    // The low four bits of kind mark the bounds that are absent; a condition of kind 15 is skipped
    // as unset.
    struct Condition {
        quint8 kind = 15;
        quint8 bounds[4] = {0, 0, 0, 0};   // address low, high, data low, high
    };
    int conditionCount = 0;
    Condition conditions[DALIMaxConditions];
    bool anyExcluded = false;
    std::bitset<512> excluded;
    bool hide[5] = {false, false, false, false, false};
};

cDALIFilter::cDALIFilter(PAModuleCtx *ctx) : cProtocolFilter(ctx, m_data)
{
    ClearFilter(DALIFilterBlobSize);
    std::memset(m_compiledFrom, 0xFF, sizeof(m_compiledFrom));
}

bool cDALIFilter::LoadFilter(const void *stored, int available)
{
    // No stored filter means an empty one and counts as loaded.
    if (!stored) {
        ClearFilter(DALIFilterBlobSize);
        return true;
    }
    return cProtocolFilter::LoadFilter(stored, available);
}

// Compiles again only when the blob differs from the copy the last result was made from. The
// reference answered holds until a later call finds the blob changed.
const cDALIFilter::Compiled &cDALIFilter::compiled()
{
    if (!m_compiled || std::memcmp(m_compiledFrom, m_data, sizeof(m_data)) != 0) {
        std::memcpy(m_compiledFrom, m_data, sizeof(m_data));
        auto c = std::make_shared<Compiled>();
        // The counts come from the blob (a file): bounded by their arrays.
        c->conditionCount = qMin<int>(m_data[FF::ConditionCount], DALIMaxConditions);
        for (int i = 0; i < c->conditionCount; ++i) {
            Compiled::Condition &k = c->conditions[i];
            k.kind = m_data[FF::Kind + i] & 15;
            k.bounds[0] = m_data[FF::AddressLow + i];
            k.bounds[1] = m_data[FF::AddressHigh + i];
            k.bounds[2] = m_data[FF::DataLow + i];
            k.bounds[3] = m_data[FF::DataHigh + i];
        }
        const int excluded = qMin<int>(PAGetLE<quint16>(m_data, FF::ExcludedCount), DALIMaxExcluded);
        // A shortcut past the bit test: it is set even if each listed value falls outside 0 to
        // 511, and then no bit matches.
        c->anyExcluded = excluded > 0;
        for (int i = 0; i < excluded; ++i) {
            const qint32 v = PAGetLE<qint32>(m_data, FF::Excluded + 4 * i);
            if (v >= 0 && v < 512)
                c->excluded.set(size_t(v));
        }
        for (int i = 0; i < 5; ++i)
            c->hide[i] = m_data[FF::HideShort + i] != 0;
        m_compiled = c;
    }
    return *m_compiled;
}

bool cDALIFilter::Shows(const DaliRowFields &f) const
{
    // The blob as it is now, compiled afresh (for callers outside a pass).
    auto *self = const_cast<cDALIFilter *>(this);
    const Compiled &c = self->compiled();
    if (c.anyExcluded && f.command >= 0 && f.command < 512 && c.excluded.test(size_t(f.command)))
        return false;
    const bool typed = f.cls != DaliClass::None;
    if (c.conditionCount > 0 && typed) {
        const int a = f.bytes[0];
        // A row of one byte is compared as data 0, so a low data bound above 0 does not match it.
        const int d = f.byteCount >= 2 ? f.bytes[1] : 0;
        // A condition hides the row when the row meets each bound the condition has, and one such
        // condition is enough. With address bounds 2 and 6 and no data bounds, address byte 4 is
        // hidden, while 7 fails the high bound and goes on to the next condition.
        for (int i = 0; i < c.conditionCount; ++i) {
            const Compiled::Condition &k = c.conditions[i];
            if (k.kind == 15)
                continue;
            if (!(k.kind & AddressLowAbsent) && a < k.bounds[0])
                continue;
            if (!(k.kind & AddressHighAbsent) && a > k.bounds[1])
                continue;
            if (!(k.kind & DataLowAbsent) && d < k.bounds[2])
                continue;
            if (!(k.kind & DataHighAbsent) && d > k.bounds[3])
                continue;
            return false;
        }
    }
    // An Unknown row has no switch here: it counts as typed, so hide[4] passes it over as well.
    if ((c.hide[0] && f.cls == DaliClass::Short) || (c.hide[1] && f.cls == DaliClass::Group) ||
        (c.hide[2] && f.cls == DaliClass::Broadcast) || (c.hide[3] && f.cls == DaliClass::Special))
        return false;
    if (c.hide[4] && !typed)
        return false;
    return true;
}

quint8 cDALIFilter::RowPredicate(qint64 row, int table)
{
    quint8 out = 1;
    RowPredicates(row, 1, table, &out);
    return out;
}

void cDALIFilter::RowPredicates(qint64 first, qint64 count, int, quint8 *out)
{
    if (count <= 0)
        return;
    // Rows start as shown, so a disabled filter, a missing store, a row outside the store or one
    // that cannot be read leaves its 1 in place.
    std::memset(out, 1, size_t(count));
    const PARowStore *store = (m_ctx && m_ctx->decoder) ? m_ctx->decoder->RowStore() : nullptr;
    if (!IsEnabled() || !store)
        return;
    // Compiled before the loop, so that Shows, which asks again for each row, has only the
    // comparison left to do while the blob stays the same.
    compiled();
    const qint64 n = store->Count();
    DaliRowFields f;
    for (qint64 i = 0; i < count; ++i) {
        const qint64 r = first + i;
        if (r < 0 || r >= n)
            continue;
        if (DaliReadRow(*store->At(quint64(r)), f))
            out[i] = Shows(f) ? 1 : 0;
    }
}

// ---- registry entry -----------------------------------------------------------------------

const PAColumnDesc *DALITraits::Columns() { return kCols; }

PA_MODULE_REGISTRATION(DALITraits)

} // namespace pa::modules::dali
