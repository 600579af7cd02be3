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
    appendRoot();
    m_kindCount = 0;
    m_current = -1;
    m_chars = 0;
    m_rowCount = 0;
}

void cProfiBusStat::UpdateStat() { m_rowCount = 0; }

void cProfiBusStat::CountStartHeld(int s)
{
    if (m_working.isEmpty())
        appendRoot();
    // Every start character that names no telegram kind counts in one "SD" item.
    const int kindOf = ProfiBusKindOf(s);
    int found = -1;
    for (int i = 1; i < m_working.size(); ++i) {
        const int v = m_working.at(i).v1;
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
        for (int c = 0; c < ChildCount; ++c)
            item.subList->append(common::MakeStatItem(kChildIds[c], kChildNames[c], 0, 0, 0));
        m_working.append(item);
        found = m_working.size() - 1;
        ++m_kindCount;
        // The root's second 16-bit field: the count of kinds seen.
        m_working[0].childCount = qint16(m_kindCount);
    }
    PTC_STAT &kind = const_cast<PTC_STAT &>(m_working.at(found));   // (the tree is never shared)
    kind.v2 += 1;
    kind.v3 += 1;
    if (m_rowCount == 0)
        m_rowCount = 1;
    kind.rows.append(m_rowCount);
    m_current = found;
    m_currentGeneration = m_treeGeneration;
    m_chars = 0;
}

void cProfiBusStat::CountCharsHeld(int chars, int counted)
{
    if (m_current < 0 || m_currentGeneration != m_treeGeneration || m_current >= m_working.size())
        return;
    const_cast<PTC_STAT &>(m_working.at(m_current)).v3 += counted;
    m_chars += chars;
}

void cProfiBusStat::CountEndHeld()
{
    if (m_current < 0 || m_currentGeneration != m_treeGeneration || m_current >= m_working.size())
        return;
    // The working tree is this object's own, never shared: at() reaches its
    // items without the check for a shared list that operator[] makes.
    PTC_STAT &kind = const_cast<PTC_STAT &>(m_working.at(m_current));
    if (!kind.subList || kind.subList->size() < ChildCount)
        return;
    const int k = m_chars;
    PTC_STAT_LIST &sub = *kind.subList;
    const qint32 row = m_rowCount;
    auto countChild = [&sub, row](int child, int amount) {
        PTC_STAT &ch = const_cast<PTC_STAT &>(sub.at(child));
        ch.v2 += amount;
        ch.v3 += amount;
        ch.rows.append(row);
    };
    auto frame = [&]() {
        PTC_STAT &f = const_cast<PTC_STAT &>(sub.at(ChFrame));
        f.v2 += 1;
        f.v3 = kind.v3;
        f.rows.append(row);
    };
    switch (ProfiBusKindOf(kind.v1)) {
    case KindSC:
        countChild(ChFrame, 1);
        break;
    case KindSD1:
        if (k == 5) {
            frame();
            for (int c : {ChDA, ChSA, ChFC, ChFCS, ChED})
                countChild(c, 1);
        }
        break;
    case KindSD2:
        if (k >= 5) {
            frame();
            for (int c : {ChLE, ChLEr, ChFCS, ChED})
                countChild(c, 1);
            if (k != 5)
                countChild(ChDA, 1);
            if (k > 6)
                countChild(ChSA, 1);
            if (k > 7)
                countChild(ChFC, 1);
            if (k >= 11)
                countChild(ChDU, k - 10);
        }
        break;
    case KindSD3:
        if (k == 13) {
            frame();
            for (int c : {ChDA, ChSA, ChFC})
                countChild(c, 1);
            countChild(ChDU, 8);
            countChild(ChFCS, 1);
            countChild(ChED, 1);
        }
        break;
    case KindSD4:
        if (k == 2) {
            frame();
            for (int c : {ChDA, ChSA})
                countChild(c, 1);
        }
        break;
    default:
        break;
    }
}

PTC_STAT_LIST cProfiBusStat::Snapshot()
{
    QMutexLocker lock(&m_mutex);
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
