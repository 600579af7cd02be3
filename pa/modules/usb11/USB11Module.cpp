#include "pa/modules/usb11/USB11Module.h"

#include "pa/modules/common/ModuleKit.h"
#include "pa/modules/usb11/USB11RowFields.h"

#include <QMutexLocker>

#include <cstring>

namespace pa::modules::usb11 {

namespace P = USB11ParamField;
namespace FF = USB11FilterField;

namespace {

#define USB11_COL(kind, fmt, title, width, mark) PAColumnDesc{kind, fmt, title, width, mark, {0, 0, 0}}
const PAColumnDesc kCols[] = {
    USB11_COL(1, 2, "Timestamp (h:m:s.ms.us.ns dur)", 280, 0), USB11_COL(10, 9, "PID", 150, 0),
    USB11_COL(6, 3, "Address", 100, 0), USB11_COL(6, 3, "Endpoint", 100, 0), USB11_COL(3, 4, "Data", 300, 1),
    USB11_COL(2, 1, "Error", 100, 0), USB11_COL(2, 1, "Information", 400, 0),
    PAColumnDesc{0, 0, "", 0, 0, {0, 0, 0}}};
#undef USB11_COL

} // namespace

// ---- settings ---------------------------------------------------------------------------

cUSB11Param::cUSB11Param() { SetDefaults(); }

void cUSB11Param::SetDefaults()
{
    ResetBlob();
    common::SetCaptureDefaults(m_data, 0, 1600, 0x3FFF);
    SetSampleRate(200000000);
    SetBitRate(USB11FullSpeedRate);
    SetField(P::FwShift, 6);
    SetField(P::Speed, 1);
    SetField(P::DpChannel, 0);
    SetField(P::DnChannel, 1);
}

void cUSB11Param::Validate()
{
    // Stored blobs are outside input: the channels reach 1 << channel in
    // 16-bit masks, the shift 1 << value in a byte.
    BoundField(P::FwShift, 0, 7, 6);
    BoundField(P::Speed, 0, 1, 1);
    BoundField(P::DpChannel, 0, 15, 0);
    BoundField(P::DnChannel, 0, 15, 1);
    if (GetSampleRate() == 0)
        SetSampleRate(FullSpeed() ? 200000000 : 100000000);
    if (GetBitRate() == 0)
        SetBitRate(FullSpeed() ? USB11FullSpeedRate : USB11LowSpeedRate);
}

const quint8 *cUSB11Param::BuildFwBlock()
{
    Validate();
    std::memset(m_fw, 0, sizeof(m_fw));
    AddChannelMask(Field(P::DpChannel), reinterpret_cast<quint16 *>(m_fw));
    AddChannelMask(Field(P::DnChannel), nullptr);
    const bool full = FullSpeed();
    const quint64 perBit = full ? quint64(quint32(GetSampleRate()) / USB11LowSpeedRate) : SamplesPerBit();
    m_fw[109] = quint8(perBit);
    m_fw[110] = quint8(int(m_fw[109] * 0.5 + 0.5));
    m_fw[111] = quint8((1u << (full ? 1 : 0)) | 1u);
    m_fw[112] = quint8(1u << Field(P::FwShift));
    return m_fw;
}

bool cUSB11Param::BuildLaConfig(quint8 *out, int size) const
{
    if (!out || size < PADecodeSettingSize)
        return false;
    std::memset(out, 0, PADecodeSettingSize);
    out[0] = 1;
    PASetLE<quint32>(out, 1, 0);
    PASetLE<quint32>(out, 5, 0x5396BACDu);
    PASetLE<quint32>(out, 9, 0x00872190u);
    out[129] = 1;
    PASetLE<quint16>(out, 130, quint16((FullSpeed() ? 4 : 2) | 1));
    PASetLE<quint16>(out, 134, quint16(Field(P::DpChannel)));
    PASetLE<quint16>(out, 136, quint16(Field(P::DnChannel)));
    PASetLE<quint16>(out, 390, 2);
    return true;
}

qint32 cUSB11Param::BuildDecodeSettings(PAModuleCtx *, void *buffer, int capacity, char **names, char *display)
{
    Validate();
    static const char label[] = "USB1.1";
    if (names && names[0])
        std::memcpy(names[0], label, sizeof(label));
    if (display)
        std::memcpy(display, label, sizeof(label));
    return BuildLaConfig(static_cast<quint8 *>(buffer), buffer ? capacity : 0) ? 1 : 0;
}

// ---- statistics ---------------------------------------------------------------------------

namespace {
enum Child { ChildFrame = 0, ChildFrameNumber, ChildAddress, ChildEndpoint, ChildCrc5, ChildData, ChildCrc16 };
enum ChildMask : quint8 {
    MaskFrame = 1 << ChildFrame, MaskFrameNumber = 1 << ChildFrameNumber, MaskAddress = 1 << ChildAddress,
    MaskEndpoint = 1 << ChildEndpoint, MaskCrc5 = 1 << ChildCrc5, MaskData = 1 << ChildData, MaskCrc16 = 1 << ChildCrc16
};

} // namespace

cUSB11Stat::cUSB11Stat(PAModuleCtx *ctx) : cProtocolStat(ctx) { ResetTree(); }

cUSB11Stat::~cUSB11Stat()
{
    QMutexLocker lock(&m_mutex);
    FreeStatTree(m_working);
}

void cUSB11Stat::ensureRoot()
{
    if (m_working.isEmpty())
        m_working.append(common::MakeStatItem(1, "USB1.1", 0, -1, -1));
}

void cUSB11Stat::clearCounts()
{
    m_counts.clear();
    std::memset(m_nodeOfPid, 0, sizeof(m_nodeOfPid));
    m_countsGeneration = m_treeGeneration;
    m_node = -1;
    m_packetBytes = 0;
}

namespace {
quint8 endedChildrenOf(quint8 pid)
{
    switch (pid) {
    case Usb11PidStall:
    case Usb11PidPre:
    case Usb11PidNack:
    case Usb11PidAck:
        return MaskFrame;
    case Usb11PidSetup:
    case Usb11PidIn:
    case Usb11PidOut:
        return MaskFrame | MaskAddress | MaskEndpoint | MaskCrc5;
    case Usb11PidData0:
    case Usb11PidData1:
        return MaskFrame | MaskData | MaskCrc16;
    case Usb11PidSof:
        return MaskFrame | MaskFrameNumber | MaskCrc5;
    default:
        return 0;
    }
}

// endedChildrenOf of every byte, looked up once.
struct EndedChildrenTable {
    quint8 mask[256];
    EndedChildrenTable()
    {
        for (int b = 0; b < 256; ++b)
            mask[b] = endedChildrenOf(quint8(b));
    }
};
const EndedChildrenTable kEndedChildren;
} // namespace

quint8 cUSB11Stat::EndedChildren(quint8 pid)
{
    return kEndedChildren.mask[pid];
}

void cUSB11Stat::ResetTree()
{
    StatLock lock(this);
    FreeStatTree(m_working);
    ensureRoot();
    clearCounts();
}

void cUSB11Stat::CountPid(quint8 pid, qint32 row)
{
    StatLock lock(this);
    CountPidHeld(pid, row);
}

void cUSB11Stat::addNode(quint8 pid, qint32 row)
{
    if (m_working.isEmpty()) {
        clearCounts();
        ensureRoot();
    }
    const int index = Usb11PidIndex(pid);
    PTC_STAT node = common::MakeStatItem(2, nullptr, pid, 0, 0);
    if (index >= 0)
        node.SetName(Usb11PidTable[index].name);
    else
        node.SetName(QString::asprintf("Invalid PID:%02X", pid).toLatin1().constData());
    // The child list: "Frame", then the template's items.
    static const struct {
        qint16 id;
        const char *name;
    } children[7] = {{13, "Frame"}, {13, "FrameNumber"}, {14, "Address"}, {15, "Endpoint"},
                     {16, "CRC5"},  {17, "Data"},        {18, "CRC16"}};
    node.subList = new PTC_STAT_LIST;
    for (const auto &c : children)
        node.subList->append(common::MakeStatItem(c.id, c.name, 0, 0, 0));
    m_working.append(node);
    const int at = m_working.size() - 1;
    m_working[0].childCount = qint16(at);
    m_nodeOfPid[pid] = qint16(at);
    m_counts.resize(size_t(at));
    NodeCounts &n = m_counts[size_t(at - 1)];
    n.packets = 1;
    n.rows.append(row);
    m_node = at;
    m_packetBytes = 0;
}

void cUSB11Stat::CountBytes(int n)
{
    StatLock lock(this);
    CountBytesHeld(n);
}

void cUSB11Stat::CountPacket(quint8 pid, qint32 row)
{
    StatLock lock(this);
    CountPacketHeld(pid, row);
}

void cUSB11Stat::Settle()
{
    followTree();
    for (size_t k = 0; k < m_counts.size(); ++k) {
        const int at = int(k) + 1;
        if (at >= m_working.size())
            break;
        const NodeCounts &n = m_counts[k];
        PTC_STAT &node = m_working[at];
        node.v2 = n.packets;
        node.v3 = n.bytes;
        node.rows = n.rows;
        if (!node.subList || node.subList->size() <= ChildCrc16)
            continue;
        const quint8 counted = EndedChildren(quint8(node.v1));
        PTC_STAT_LIST &c = *node.subList;
        for (int i = 0; i <= ChildCrc16; ++i) {
            if (!(counted & (1 << i)))
                continue;
            PTC_STAT &child = c[i];
            child.v2 = n.ended;
            child.rows = n.endedRows;
            if (i == ChildData)
                child.v3 = n.dataBytes;
            else if (i == ChildCrc16)
                child.v3 = 2 * n.ended;
            else if (i == ChildFrame && counted != MaskFrame)
                child.v3 = n.ended ? n.frameBytes : 0;
        }
    }
}

PTC_STAT_LIST cUSB11Stat::Snapshot()
{
    QMutexLocker lock(&m_mutex);
    Settle();
    return m_working;
}

// ---- filter ------------------------------------------------------------------------------

cUSB11Filter::cUSB11Filter(PAModuleCtx *ctx) : cFieldFilterBase(ctx, m_data, USB11FilterBlobSize)
{
    ClearFilter(USB11FilterBlobSize);
}

bool cUSB11Filter::FieldsFromWord(const PAReportRecord &row) const { return row.cells.Layout() == &kUsb11CompactRow; }

bool cUSB11Filter::ReadFields(const PARowStore &store, qint64 r, PARowFields &out, QByteArray &) const
{
    const PAReportRecord &row = *store.At(quint64(r));
    if (row.cells.Layout() == &kUsb11CompactRow) {
        out.Set(FieldPid, qint64(row.cells.Fields() & USB11Fields::PidMask));
        return true;
    }
    const QVariant pid = row.cells[USB11Cell::Pid];
    if (!pid.isValid())
        return false;
    out.Set(FieldPid, pid.toLongLong());
    return true;
}

void cUSB11Filter::Compile(PAFieldFilter &out) const
{
    // PID index 10 ("Invalid PID!!") has no hide byte: it always shows.
    for (int k = 0; k < Usb11PidCount; ++k)
        if (m_data[FF::Hide + k])
            out.Add(PAFieldCondition::Equals(FieldPid, k));
}

// ---- registry -------------------------------------------------------------------------------

namespace {

bool detail(PAModuleCtx *, PARowStore *, quint32 h, const QByteArray &payload, const QModelIndex &, QString &out)
{
    out += Usb11DetailText(h, payload);
    return true;
}

} // namespace

const PAColumnDesc *USB11Traits::Columns() { return kCols; }

void USB11Traits::Customize(ProtocolModuleOps &ops) { ops.Detail = detail; }

PA_MODULE_REGISTRATION(USB11Traits)

} // namespace pa::modules::usb11
