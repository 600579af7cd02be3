// Statistics of a HID over I2C capture: one node per address with its read
// and write counts, acknowledge counts and a transaction-length histogram.

#include "pa/modules/hid_i2c/HidOverI2CModule.h"

#include <QMutexLocker>

namespace pa::modules::hid_i2c {

namespace {

constexpr int MaxRowsPerItem = 9999999;

enum DetailPos { Acknowledgement = 0, Ack = 1, AckAddress = 2, AckData = 3, Nack = 4, NackAddress = 5, NackData = 6,
                 Length = 7, Le16 = 8, Le64 = 9, Le256 = 10, Le1024 = 11, Over1024 = 12, DetailCount = 13 };

PTC_STAT makeItem(qint16 id, qint16 nesting, const char *name, qint32 v2, qint32 v3)
{
    PTC_STAT s;
    s.id = id;
    s.childCount = nesting;
    s.SetName(name);
    s.v1 = 0;
    s.v2 = v2;
    s.v3 = v3;
    return s;
}

PTC_STAT_LIST *newDetailList()
{
    static const struct { qint16 id, nesting; const char *name; qint32 v2; } templates[DetailCount] = {
        {5, 2, "Acknowledgement", -1}, {5, 2, "ACK", -1}, {6, 0, "Address", -1}, {7, 0, "Data", -1},
        {8, 2, "NACK", -1},  {9, 0, "Address", -1}, {10, 0, "Data", -1},  {11, 5, "Length", 0},
        {12, 0, "<= 16", 0}, {13, 0, "<= 64", 0},   {14, 0, "<= 256", 0}, {15, 0, "<= 1024", 0},
        {16, 0, "> 1024", 0},
    };
    auto *list = new PTC_STAT_LIST;
    list->reserve(DetailCount);
    for (const auto &t : templates)
        list->append(makeItem(t.id, t.nesting, t.name, t.v2, 0));
    return list;
}

const char *const kRoot = "HIDOverI2C Bus";

} // namespace

cHIDOverI2CStat::cHIDOverI2CStat(PAModuleCtx *ctx) : cProtocolStat(ctx)
{
    ResetTree();
}

cHIDOverI2CStat::~cHIDOverI2CStat()
{
    QMutexLocker lock(&m_mutex);
    FreeStatTree(m_working);
}

void cHIDOverI2CStat::ResetTree()
{
    QMutexLocker lock(&m_mutex);
    FreeStatTree(m_working);
    m_working.append(makeItem(1, 0, kRoot, -1, -1));
    m_addressCount = 0;
    m_node = -1;
    m_bytes = 0;
    m_value = 0;
}

void cHIDOverI2CStat::SetPendingRow(qint32 row)
{
    QMutexLocker lock(&m_mutex);
    m_value = row;
}

qint32 cHIDOverI2CStat::PendingRow()
{
    QMutexLocker lock(&m_mutex);
    return m_value;
}

PTC_STAT_LIST cHIDOverI2CStat::Snapshot()
{
    QMutexLocker lock(&m_mutex);
    return m_working;
}

void cHIDOverI2CStat::addRow(PTC_STAT &item)
{
    if (item.rows.size() < MaxRowsPerItem)
        item.rows.append(m_value);
}

bool cHIDOverI2CStat::hasDetailList() const
{
    return m_node >= 1 && m_node + 2 < m_working.size() && m_working.at(m_node).subList &&
           m_working.at(m_node).subList->size() >= DetailCount;
}

int cHIDOverI2CStat::findNode(qint32 key) const
{
    for (int p = 1; p + 2 < m_working.size(); p += 3)
        if (m_working.at(p).v1 == key)
            return p;
    return -1;
}

void cHIDOverI2CStat::countAddress(int rw, int ack)
{
    m_rw = quint8(rw);
    if (!hasDetailList())
        return;
    PTC_STAT &node = m_working[m_node];
    node.v2 += 1;
    addRow(node);
    PTC_STAT &dir = m_working[m_node + (rw ? 1 : 2)];
    dir.v2 += 1;
    addRow(dir);
    PTC_STAT_LIST &d = *node.subList;
    const int head = ack ? Nack : Ack;
    d[head].v3 += 1;
    addRow(d[head]);
    d[head + 1].v3 += 1;
    addRow(d[head + 1]);
    d[Acknowledgement].v2 = node.v2;
    d[Acknowledgement].v3 = d[Ack].v3 + d[Nack].v3;
    addRow(d[Acknowledgement]);
}

void cHIDOverI2CStat::addAddress(qint32 value, int ack, bool sevenBit)
{
    const int rw = value & 1;
    const qint32 key = value >> 1;
    const int found = findNode(key);
    m_bytes = 0;
    if (found < 0) {
        if (m_working.isEmpty()) {
            // Emptied by a reset request: the nodes counted before are gone.
            m_working.append(makeItem(1, 0, kRoot, -1, -1));
            m_addressCount = 0;
        }
        const QByteArray name = sevenBit ? QString::asprintf("%d bit Address: %02X", 7, key).toLatin1()
                                         : QString::asprintf("%d bit Address: %03X", 10, key).toLatin1();
        PTC_STAT node = makeItem(2, 2, name.constData(), 0, 0);
        node.v1 = key;
        node.subList = newDetailList();
        m_node = m_working.size();
        m_working.append(node);
        m_working.append(makeItem(3, 0, "Read", 0, 0));
        m_working.append(makeItem(4, 0, "Write", 0, 0));
        ++m_addressCount;
        m_working[0].childCount = qint16(m_addressCount);
    } else {
        m_node = found;
    }
    countAddress(rw, ack);
}

void cHIDOverI2CStat::addAddress10Read(qint32 shifted, quint8 header, int ack)
{
    m_bytes = 0;
    const int found = findNode(shifted >> 1);
    m_node = found;
    if (found < 0)
        return;
    countAddress(header & 1, ack);
}

void cHIDOverI2CStat::addDataByte(int ack)
{
    if (!hasDetailList())
        return;
    PTC_STAT &node = m_working[m_node];
    node.v3 += 1;
    m_working[m_node + (m_rw ? 1 : 2)].v3 += 1;
    PTC_STAT_LIST &d = *node.subList;
    const int head = ack ? Nack : Ack;
    d[head].v3 += 1;
    d[head == Nack ? NackData : AckData].v3 += 1;
    d[Acknowledgement].v2 = node.v2;
    d[Acknowledgement].v3 = d[Ack].v3 + d[Nack].v3;
}

void cHIDOverI2CStat::endTransaction()
{
    const qint32 n = m_bytes;
    m_bytes = 0;
    if (m_working.size() < 2 || n <= 0 || !hasDetailList())
        return;
    PTC_STAT_LIST &d = *m_working[m_node].subList;
    if (!d[Ack].rows.isEmpty())
        addRow(d[AckData]);
    if (!d[Nack].rows.isEmpty())
        addRow(d[NackData]);
    d[Length].v2 += 1;
    d[Length].v3 += n;
    addRow(d[Length]);
    const int cls = n <= 16 ? Le16 : n <= 64 ? Le64 : n <= 256 ? Le256 : n <= 1024 ? Le1024 : Over1024;
    d[cls].v2 += 1;
    d[cls].v3 += n;
    addRow(d[cls]);
}

void cHIDOverI2CStat::AddAddress(qint32 value, int ack, bool sevenBit)
{
    QMutexLocker lock(&m_mutex);
    addAddress(value, ack, sevenBit);
}

void cHIDOverI2CStat::AddAddress10Read(qint32 shifted, quint8 header, int ack)
{
    QMutexLocker lock(&m_mutex);
    addAddress10Read(shifted, header, ack);
}

void cHIDOverI2CStat::AddDataByte(int ack)
{
    QMutexLocker lock(&m_mutex);
    ++m_bytes;
    addDataByte(ack);
}

void cHIDOverI2CStat::EndTransaction()
{
    QMutexLocker lock(&m_mutex);
    endTransaction();
}

void cHIDOverI2CStat::CountTransaction(const HidStatEvent *events, int n, qint32 row, bool close)
{
    QMutexLocker lock(&m_mutex);
    m_value = row;
    for (int i = 0; i < n; ++i) {
        const HidStatEvent &e = events[i];
        switch (e.kind) {
        case HidStatEvent::Address: addAddress(e.value, e.ack, !e.tenBit); break;
        case HidStatEvent::Address10Read: addAddress10Read(e.value, e.header, e.ack); break;
        case HidStatEvent::DataByte:
            ++m_bytes;
            addDataByte(e.ack);
            break;
        case HidStatEvent::CountByte: ++m_bytes; break;
        }
    }
    if (close)
        endTransaction();
}

} // namespace pa::modules::hid_i2c
