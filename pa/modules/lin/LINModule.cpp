#include "pa/modules/lin/LINModule.h"

#include "pa/modules/common/ModuleKit.h"
#include "pa/modules/common/ProtocolHelpers.h"

#include <QMutexLocker>

#include <cstring>

namespace pa::modules::lin {

namespace F = LINParamField;
namespace FF = LINFilterField;

const qint32 LinBaudRates[10] = {300, 600, 1200, 2400, 4800, 9600, 10400, 19200, 20000, 0};

const char *const LinErrorTexts[LINErrorCount] = {"No Error", "SYNC error", "Parity error", "CheckSum error",
                                                  "Stop bit error"};

namespace {

#define LIN_COL(kind, fmt, title, width, mark) PAColumnDesc{kind, fmt, title, width, mark, {0, 0, 0}}
const PAColumnDesc kCols[] = {
    LIN_COL(1, 2, "Timestamp (h:m:s.ms.us.ns dur)", 280, 0), LIN_COL(3, 1, "ID (PID)(h)", 100, 0),
    LIN_COL(3, 4, "Data(h)", 250, 1),  LIN_COL(3, 4, "Check sum(h)", 50, 0),
    LIN_COL(2, 1, "ASCII", 100, 0),    LIN_COL(2, 1, "Information", 200, 0),
    PAColumnDesc{0, 0, "", 0, 0, {0, 0, 0}}};
#undef LIN_COL

} // namespace

int LinBaudRatePosition(qint32 baud)
{
    for (int i = 0; LinBaudRates[i]; ++i) {
        if (LinBaudRates[i] == baud)
            return i + 1;
    }
    return 0;
}

QString LinErrorText(int code)
{
    return (code >= 0 && code < LINErrorCount) ? QString::fromLatin1(LinErrorTexts[code]) : QString();
}

QString LinIdText(quint8 pid)
{
    static const char kHex[] = "0123456789ABCDEF";
    const quint8 id = pid & 0x3F;
    const char text[8] = {kHex[id >> 4], kHex[id & 15], ' ', '(', kHex[pid >> 4], kHex[pid & 15], ')', 0};
    return QString::fromLatin1(text, 7);
}

QString LinAsciiText(const quint8 *bytes, int count) { return common::PrintableText(bytes, count); }

// ---- settings ---------------------------------------------------------------------------

cLINParam::cLINParam()
{
    SetDefaults();
}

void cLINParam::SetDefaults()
{
    ResetBlob();
    common::SetCaptureDefaults(m_data, 0, 1600, 0x3FFF);
    m_data[PAParam::ModuleByte] = 1;
    SetField(F::Interface, 5);
    SetField(F::Baud, 9600);
    SetBitRate(9600);
    SetSampleRate(10000000);
}

void cLINParam::Validate()
{
    m_data[PAParam::PortFlag] = 0;   // LIN is sampled on the LA port only
    BoundField(F::Interface, 5, 5, 5);
    BoundField(F::Baud, 1, 1000000, 9600);
    BoundField(F::Version, 0, 2, 0);
    BoundField(F::Checksum, 0, 1, 0);
    BoundField(F::Polarity, 0, 1, 0);
    BoundField(F::Channel, 0, 15, 0);
}

bool cLINParam::LoadParam(const void *stored, int available)
{
    if (!stored) {
        SetDefaults();
        return true;
    }
    SetBitRate(quint32(qMax(Field(F::Baud), 0)));
    SetSampleRate(10000000);
    if (!cProtocolParam::LoadParam(stored, available))
        return false;
    if (m_data[PAParam::ModuleByte] == 0) {
        m_data[PAParam::ModuleByte] = 1;
        SetField(F::Version, Field(F::Version) == 0 ? LINVersion13 : 0);
    }
    Validate();
    return true;
}

qint32 cLINParam::BuildDecodeSettings(PAModuleCtx *, void *buffer, int capacity, char **, char *display)
{
    Validate();
    quint8 rec[PADecodeSettingSize];
    std::memset(rec, 0, sizeof(rec));
    rec[0] = 1;
    PASetLE<quint32>(rec, 1, 0);
    PASetLE<quint32>(rec, 5, 0x00543210u);
    PASetLE<quint32>(rec, 9, quint32(LinBaudRatePosition(Field(F::Baud))));
    rec[129] = 1;
    PASetLE<quint16>(rec, 130, quint16((Field(F::Version) & 3) | 0x80 | (Field(F::Checksum) == 1 ? 0x2000 : 0)));
    PASetLE<quint16>(rec, 134, quint16(Field(F::Channel)));
    PASetLE<quint16>(rec, 390, 1);
    if (display)
        std::memcpy(display, "LIN", 4);
    if (!buffer || capacity < PADecodeSettingSize)
        return 0;
    std::memcpy(buffer, rec, sizeof(rec));
    return 1;
}

const quint8 *cLINParam::BuildFwBlock()
{
    Validate();
    std::memset(m_fw, 0, sizeof(m_fw));
    AddChannelMask(Field(F::Channel), reinterpret_cast<quint16 *>(m_fw));
    m_fw[129] = quint8(1u << Field(F::Interface));
    m_fw[110] = quint8((Field(F::Polarity) << 7) | (Field(F::Checksum) << 6) | (Lin13() ? 0 : 0x20) | 0x1E);
    const quint32 spb = quint32(SamplesPerBit());
    for (int i = 0; i < 3; ++i)
        m_fw[111 + i] = quint8(spb >> (8 * i));
    PASetLE<quint32>(m_fw, 114, spb / 2);
    return m_fw;
}

// ---- statistics ---------------------------------------------------------------------------

cLINStat::cLINStat(PAModuleCtx *ctx) : cProtocolStat(ctx)
{
    ResetTree();
}

cLINStat::~cLINStat()
{
    QMutexLocker lock(&m_mutex);
    FreeStatTree(m_working);
}

void cLINStat::ResetTree()
{
    QMutexLocker lock(&m_mutex);
    FreeStatTree(m_working);
    m_working.append(common::MakeStatItem(-1, "ID", 0, -1, -1));
    m_pidCount = 1;
    m_itemGeneration = m_treeGeneration - 1;
    m_notes.clear();
}

void cLINStat::settleItems()
{
    if (m_itemGeneration == m_treeGeneration)
        return;
    // The items of a QList of large types live in blocks of their own: their
    // addresses stay while items are appended.
    std::fill(std::begin(m_item), std::end(m_item), nullptr);
    if (m_working.isEmpty()) {
        // The page emptied the tree while the capture runs.
        m_working.append(common::MakeStatItem(-1, "ID", 0, -1, -1));
        m_pidCount = 1;
    }
    m_pidCount = qMin(m_pidCount, int(m_working.size()));
    for (int i = m_pidCount - 1; i >= 0; --i) {
        PTC_STAT &item = m_working[i];
        if (item.id != -1)
            m_item[quint16(item.v1) & 0xFF] = &item;
    }
    m_itemGeneration = m_treeGeneration;
}

void cLINStat::AddPid(quint8 pid, qint32 row)
{
    StatLock lock(this);
    countNotes();
    addPid(pid, row);
}

void cLINStat::CountChars(quint8 pid, qint32 row, int n)
{
    if (n <= 0)
        return;
    StatLock lock(this);
    countNotes();
    countChars(pid, row, n);
}

void cLINStat::NoteSteps(const Step *steps, int n)
{
    StatLock lock(this);
    m_notes.add(steps, n, m_treeGeneration, [this](const Step &step) { countStep(step); });
}

void cLINStat::countNotes()
{
    m_notes.countInto(m_treeGeneration, [this](const Step &step) { countStep(step); });
}

void cLINStat::countStep(const Step &step)
{
    if (step.chars == 0)
        addPid(quint8(step.pid), step.row);
    else
        countChars(quint8(step.pid), step.row, step.chars);
}

void cLINStat::addPid(quint8 pid, qint32 row)
{
    settleItems();
    if (!m_working.isEmpty() && m_working.first().id == -1) {
        FreeStatTree(m_working);
        m_pidCount = 0;
    }
    PTC_STAT *item = m_item[pid];
    if (!item) {
        m_working.append(PTC_STAT());
        PTC_STAT &node = m_working.last();
        node.id = 1;
        common::SetHexName(node, "PID: ", pid, 4);
        node.v1 = pid;
        node.v2 = 0;
        node.v3 = -1;
        node.subList = new PTC_STAT_LIST;
        // "Data Cnt" is the item's own sub-list (the statistics pane's); a
        // child count would make the next identifiers its children.
        node.subList->append(common::MakeStatItem(2, "Data Cnt", 0, 0, -1));
        item = m_item[pid] = &node;
        ++m_pidCount;
    }
    item->v2 += 1;
    item->rows.append(row);
}

void cLINStat::countChars(quint8 pid, qint32 row, int n)
{
    settleItems();
    PTC_STAT *item = m_item[pid];
    if (!item || !item->subList || item->subList->isEmpty())
        return;   // the statistics were reset during the frame
    PTC_STAT &child = (*item->subList)[0];
    child.v2 += n;
    for (int k = 0; k < n; ++k)
        child.rows.append(row);
}

// ---- filter -------------------------------------------------------------------------------

PARowStore *cLINFilter::FilterStore() const
{
    return (m_ctx && m_ctx->decoder) ? m_ctx->decoder->MainSink() : nullptr;
}

bool cLINFilter::ReadFields(const PARowStore &store, qint64 r, PARowFields &out, QByteArray &scratch) const
{
    int pid = 0;
    if (!LINRowFields(*store.At(quint64(r)), pid, out.bytes, out.byteCount, scratch))
        return false;
    out.Set(FieldId, pid & 0x3F);
    out.Set(FieldPid, pid);
    return true;
}

void cLINFilter::Compile(PAFieldFilter &out) const
{
    if (m_data[FF::IdOn])
        out.Add(PAFieldCondition::Equals(FieldId, PAGetLE<qint32>(m_data, FF::IdValue)));
    if (m_data[FF::PidOn])
        out.Add(PAFieldCondition::Equals(FieldPid, PAGetLE<qint32>(m_data, FF::PidValue)));
    if (m_data[FF::DataOn]) {
        std::bitset<256> values;
        values.set(size_t(PAGetLE<qint32>(m_data, FF::DataValue) & 0xFF));
        out.Add(PAFieldCondition::AnyByte(values).Needs(FieldPid));
    }
}

// ---- registry entry ------------------------------------------------------------------------

const PAColumnDesc *LINTraits::Columns() { return kCols; }

void LINTraits::Customize(ProtocolModuleOps &ops) { ops.StatusText = common::PAOps_StatusText; }

bool LINTraits::ErrorRow(const PAReportRecord &row, int)
{
    return !row.cells.At(LINCell::Information).toString().isEmpty();
}

PA_MODULE_REGISTRATION(LINTraits)

} // namespace pa::modules::lin
