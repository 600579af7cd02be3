#include "pa/modules/profibus/ProfibusModule.h"

#include "pa/modules/common/ModuleKit.h"
#include "pa/modules/common/ProtocolHelpers.h"

#include <QMutexLocker>

#include <cstring>

namespace pa::modules::profibus {

namespace F = ProfiBusParamField;
namespace FF = ProfiBusFilterField;

namespace {

#define PB_COL(kind, fmt, title, width, mark) PAColumnDesc{kind, fmt, title, width, mark, {0, 0, 0}}
const PAColumnDesc kCols[] = {
    PB_COL(1, 2, "Timestamp (h:m:s.ms.us.ns dur)", 280, 0), PB_COL(2, 1, "Frame (Hex)", 150, 1),
    PB_COL(1, 2, "Frame (Dec)", 100, 0), PB_COL(2, 1, "Error", 100, 0), PB_COL(2, 1, "Information", 400, 0),
    PAColumnDesc{0, 0, "", 0, 0, {0, 0, 0}}};
#undef PB_COL

// Statistics: the children of a kind item.
enum Child : int { ChFrame = 0, ChLE, ChLEr, ChDA, ChSA, ChFC, ChDU, ChFCS, ChED, ChildCount };
const char *const kChildNames[ChildCount] = {"Frame", "LE", "LEr", "DA", "SA", "FC", "DU", "FCS", "ED"};
const qint16 kChildIds[ChildCount] = {3, 3, 4, 5, 6, 7, 10, 11, 12};
static_assert(int(ChildCount) == 9, "the kinds at hand keep nine field items");
const char *const kKindNames[6] = {"SD1 (%02X)", "SD2 (%02X)", "SD3 (%02X)", "SD4 (%02X)", "SC (%02X)", "SD"};

} // namespace

// ---- settings -------------------------------------------------------------------

cProfiBusParam::cProfiBusParam() { SetDefaults(); }

void cProfiBusParam::SetDefaults()
{
    ResetBlob();
    common::SetCaptureDefaults(m_data, 0, 1600, 0x0FFF);
    SetSampleRate(10000000);
    SetBitRate(9600);
    SetField(F::Interface, 6);
    SetField(F::Channel, 0);
    SetField(F::Reserved, 0);
    SetField(F::StartHigh, 0);
}

void cProfiBusParam::Validate()
{
    BoundField(F::Interface, 6, 6, 6);
    BoundField(F::Channel, 0, 15, 0);
    BoundField(F::StartHigh, 0, 1, 0);
    if (GetBitRate() == 0 || GetBitRate() > 12000000)
        SetBitRate(9600);
    if (GetSampleRate() == 0)
        SetSampleRate(10000000);
}

const quint8 *cProfiBusParam::BuildFwBlock()
{
    Validate();
    std::memset(m_fw, 0, sizeof(m_fw));
    if (PortFlag()) {
        AddChannelMask(14, reinterpret_cast<quint16 *>(m_fw));
        AddChannelMask(15, nullptr);
    } else {
        AddChannelMask(Field(F::Channel), reinterpret_cast<quint16 *>(m_fw));
    }
    m_fw[113] = quint8(1u << Field(F::Interface));
    m_fw[114] = quint8(Field(F::StartHigh) << 7);
    const quint64 spb = SamplesPerBit();
    PASetLE<quint16>(m_fw, 109, quint16(spb));
    PASetLE<quint16>(m_fw, 111, quint16(spb / 2));
    return m_fw;
}

qint32 cProfiBusParam::BuildDecodeSettings(PAModuleCtx *, void *buffer, int capacity, char **, char *display)
{
    Validate();
    if (display)
        std::memcpy(display, "ProfiBus", 9);
    if (!buffer || capacity < PADecodeSettingSize)
        return 0;
    quint8 rec[PADecodeSettingSize];
    std::memset(rec, 0, sizeof(rec));
    rec[0] = 1;
    PASetLE<quint32>(rec, 1, 0x54321000u);
    PASetLE<quint32>(rec, 5, 0x0CBA9876u | (Field(F::StartHigh) == 1 ? 0x40000000u : 0u));
    PASetLE<quint32>(rec, 9, GetBitRate());
    rec[129] = 1;
    PASetLE<quint16>(rec, 130, 1);
    PASetLE<quint16>(rec, 134, PortFlag() ? quint16(12) : quint16(Field(F::Channel)));
    PASetLE<quint16>(rec, 390, 1);
    std::memcpy(buffer, rec, sizeof(rec));
    return 1;
}

// ---- statistics -----------------------------------------------------------------

cProfiBusStat::cProfiBusStat(PAModuleCtx *ctx) : cProtocolStat(ctx) { ResetTree(); }

cProfiBusStat::~cProfiBusStat()
{
    QMutexLocker lock(&m_mutex);
    FreeStatTree(m_working);
}

void cProfiBusStat::appendRoot() { m_working.append(common::MakeStatItem(1, "ProfiBus", 0, 0, 0)); }

void cProfiBusStat::ResetTree()
{
    QMutexLocker lock(&m_mutex);
    FreeStatTree(m_working);
    forgetKinds();
    appendRoot();
    m_kindCount = 0;
    m_current = -1;
    m_chars = 0;
    m_rowCount = 0;
}

void cProfiBusStat::UpdateStat() { m_rowCount = 0; }

namespace {

// The field items a telegram of kind `kind` with `chars` characters after
// its start delimiter counts in (bit f: field item f), each with its row and
// an amount of 1, but the data units' `du`. A frame item of a kind but SC
// takes the kind's character count instead.
quint32 fieldMask(int kind, int chars, int &du)
{
    constexpr quint32 frame = 1u << ChFrame;
    const int k = chars;
    du = 0;
    switch (kind) {
    case KindSC:
        return frame;
    case KindSD1:
        return k == 5 ? frame | 1u << ChDA | 1u << ChSA | 1u << ChFC | 1u << ChFCS | 1u << ChED : 0;
    case KindSD2: {
        if (k < 5)
            return 0;
        quint32 m = frame | 1u << ChLE | 1u << ChLEr | 1u << ChFCS | 1u << ChED;
        if (k != 5)
            m |= 1u << ChDA;
        if (k > 6)
            m |= 1u << ChSA;
        if (k > 7)
            m |= 1u << ChFC;
        if (k >= 11) {
            m |= 1u << ChDU;
            du = k - 10;
        }
        return m;
    }
    case KindSD3:
        if (k != 13)
            return 0;
        du = 8;
        return frame | 1u << ChDA | 1u << ChSA | 1u << ChFC | 1u << ChDU | 1u << ChFCS | 1u << ChED;
    case KindSD4:
        return k == 2 ? frame | 1u << ChDA | 1u << ChSA : 0;
    default:
        return 0;
    }
}
} // namespace

void cProfiBusStat::forgetKinds()
{
    m_kinds.clear();
    std::memset(m_kindOfChar, 0, sizeof(m_kindOfChar));
    m_kindCount = 0;   // the root counts the kinds of its own tree only
    m_kindsGeneration = m_treeGeneration;
}

int cProfiBusStat::kindOf(int s)
{
    if (m_kindsGeneration != m_treeGeneration)
        forgetKinds();   // the page emptied the tree: what was kept aside went with it
    if (m_working.isEmpty())
        appendRoot();
    const quint8 c = quint8(s);
    if (m_kindOfChar[c])
        return m_kindOfChar[c] - 1;
    // Every start character that names no telegram kind counts in one "SD" item.
    const int kindOf = ProfiBusKindOf(s);
    int found = -1;
    for (int i = 0; i < int(m_kinds.size()); ++i) {
        const int v = m_kinds[size_t(i)].item->v1;
        if (v == s || (kindOf == KindOther && ProfiBusKindOf(v) == KindOther)) {
            found = i;
            break;
        }
    }
    if (found < 0) {
        // The nine field items are the kind's sub-list (the statistics
        // pane), not children that follow it in the list: the kinds stay
        // side by side under the root in the navigator.
        PTC_STAT item = common::MakeStatItem(2, nullptr, s, 0, 0);
        const QByteArray name =
            kindOf == KindOther ? QByteArray("SD") : QString::asprintf(kKindNames[kindOf], s).toLatin1();
        item.SetName(name.constData());
        item.subList = new PTC_STAT_LIST;
        for (int f = 0; f < ChildCount; ++f)
            item.subList->append(common::MakeStatItem(kChildIds[f], kChildNames[f], 0, 0, 0));
        m_working.append(item);
        ++m_kindCount;
        // The root's second 16-bit field: the count of kinds seen.
        m_working[0].childCount = qint16(m_kindCount);
        // The working tree is this object's own, never shared: its items
        // stay where they are until it is emptied.
        Kind k;
        k.item = const_cast<PTC_STAT *>(&m_working.at(m_working.size() - 1));
        for (int f = 0; f < ChildCount; ++f)
            k.fields[f] = const_cast<PTC_STAT *>(&k.item->subList->at(f));
        k.kind = kindOf;
        k.asFrame = (1u << ChildCount) - 1;
        m_kinds.push_back(std::move(k));
        found = int(m_kinds.size()) - 1;
    }
    m_kindOfChar[c] = quint8(found + 1);
    return found;
}

void cProfiBusStat::putRows(Kind &k)
{
    if (!k.starts.empty()) {
        k.item->rows.append(k.starts.data(), int(k.starts.size()));
        k.starts.clear();
    }
    if (k.ends.empty())
        return;
    // The frame item's rows in one run, the counts of each field item with
    // them; a field item whose rows have been the frame item's all along
    // takes a copy of its list, any other its own run.
    constexpr quint32 all = (1u << ChildCount) - 1;
    std::vector<qint32> &rows = m_runRows;
    rows.clear();
    qint64 counts[ChildCount] = {}, du = 0;
    qint32 lastKindChars = 0;
    quint32 asFrame = k.asFrame;
    for (End &e : k.ends) {
        int amount = 0;
        const quint32 m = fieldMask(k.kind, e.chars, amount);
        e.chars = int(m);   // the mask, for the field items of runs of their own
        du += amount;
        if (m & 1u) {
            asFrame &= m;
            rows.push_back(e.row);
            lastKindChars = e.kindChars;
        } else {
            asFrame &= ~m & all;
        }
        for (quint32 b = m; b; b &= b - 1)
            ++counts[__builtin_ctz(b)];
    }
    k.asFrame = asFrame;
    for (int f = 0; f < ChildCount; ++f) {
        if (!counts[f])
            continue;
        PTC_STAT &item = *k.fields[f];
        const qint64 amount = f == ChDU ? du : counts[f];
        if (f == ChFrame && k.kind != KindSC) {
            item.v2 += qint32(counts[f]);
            item.v3 = lastKindChars;   // the kind's characters when its last frame ended
        } else {
            item.v2 += qint32(amount);
            item.v3 += qint32(amount);
        }
        if (f == ChFrame) {
            item.rows.append(rows.data(), int(rows.size()));
        } else if (asFrame & (1u << f)) {
            item.rows = k.fields[ChFrame]->rows;
        } else {
            std::vector<qint32> own;
            for (const End &e : k.ends)
                if (quint32(e.chars) & (1u << f))
                    own.push_back(e.row);
            item.rows.append(own.data(), int(own.size()));
        }
    }
    k.ends.clear();
}

void cProfiBusStat::Settle()
{
    if (m_kindsGeneration != m_treeGeneration) {
        forgetKinds();
        return;
    }
    for (Kind &k : m_kinds)
        putRows(k);
}

PTC_STAT_LIST cProfiBusStat::Snapshot()
{
    QMutexLocker lock(&m_mutex);
    Settle();
    PTC_STAT_LIST copy;
    CopyStatTree(copy, m_working);
    return copy;
}

// ---- filter ---------------------------------------------------------------------

cProfiBusFilter::cProfiBusFilter(PAModuleCtx *ctx) : cFieldFilterBase(ctx, m_data, ProfiBusFilterBlobSize)
{
    ClearFilter(ProfiBusFilterBlobSize);
}

PARowStore *cProfiBusFilter::FilterStore() const
{
    return (m_ctx && m_ctx->decoder) ? m_ctx->decoder->MainSink() : nullptr;
}

bool cProfiBusFilter::ReadFields(const PARowStore &store, qint64 row, PARowFields &out, QByteArray &) const
{
    int kind = 0;
    if (!ProfiBusRowKind(store, row, kind))
        return false;
    out.Set(FieldKind, kind);
    return true;
}

bool cProfiBusFilter::FieldsFromWord(const PAReportRecord &row) const { return row.cells.LayoutIndex() != 0; }

void cProfiBusFilter::Compile(PAFieldFilter &out) const
{
    // Each row is judged by the telegram it belongs to: a telegram's rows
    // are hidden or kept together, from its start delimiter to its end.
    const quint8 *c = m_data + FF::Conditions;
    for (int k = 0; k < 4; ++k) {
        if (c[CondSD1 + 2 * k])
            out.Add(PAFieldCondition::Equals(FieldKind, k));
    }
    if (c[CondSC])
        out.Add(PAFieldCondition::Equals(FieldKind, KindSC));
    for (int k = 0; k < 4; ++k) {
        if (c[CondNotSD1 + 2 * k]) {
            // Only the first "Not" condition counts: the other telegrams go.
            out.Add(PAFieldCondition::Equals(FieldKind, k, true));
            return;
        }
    }
    if (c[CondNotSC])
        out.Add(PAFieldCondition::Equals(FieldKind, KindSC, true));
}

// ---- registry entry -------------------------------------------------------------

const PAColumnDesc *ProfiBusTraits::Columns() { return kCols; }

void ProfiBusTraits::Customize(ProtocolModuleOps &ops) { ops.StatusText = common::PAOps_StatusText; }

PA_MODULE_REGISTRATION(ProfiBusTraits)

} // namespace pa::modules::profibus
