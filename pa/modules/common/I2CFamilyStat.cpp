#include "pa/modules/common/I2CFamilyStat.h"

#include <QMutexLocker>

namespace pa::modules::common {

namespace {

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
    static const struct {
        qint16 id, nesting;
        const char *name;
        qint32 v2;
    } templates[cI2CFamilyStat::DetailCount] = {
        {5, 2, "Acknowledgement", -1}, {5, 2, "ACK", -1},      {6, 0, "Address", -1}, {7, 0, "Data", -1},
        {8, 2, "NACK", -1},            {9, 0, "Address", -1},  {10, 0, "Data", -1},   {11, 5, "Length", 0},
        {12, 0, "<= 16", 0},           {13, 0, "<= 64", 0},    {14, 0, "<= 256", 0},  {15, 0, "<= 1024", 0},
        {16, 0, "> 1024", 0},
    };
    auto *list = new PTC_STAT_LIST;
    list->reserve(cI2CFamilyStat::DetailCount);
    for (const auto &t : templates)
        list->append(makeItem(t.id, t.nesting, t.name, t.v2, 0));
    return list;
}

} // namespace

cI2CFamilyStat::cI2CFamilyStat(PAModuleCtx *ctx, const char *rootName) : cProtocolStat(ctx), m_rootName(rootName)
{
    ResetTree();
}

cI2CFamilyStat::~cI2CFamilyStat()
{
    QMutexLocker lock(&m_mutex);
    FreeStatTree(m_working);
}

void cI2CFamilyStat::ResetTree()
{
    QMutexLocker lock(&m_mutex);
    FreeStatTree(m_working);
    m_working.append(makeItem(1, 0, m_rootName, -1, -1));
    m_addressCount = 0;
    m_node = -1;
    m_value = 0;
}

void cI2CFamilyStat::SetPendingRow(qint32 row)
{
    StatLock lock(this);
    m_value = row;
}

qint32 cI2CFamilyStat::PendingRow()
{
    StatLock lock(this);
    return m_value;
}

PTC_STAT_LIST cI2CFamilyStat::Snapshot()
{
    QMutexLocker lock(&m_mutex);
    return m_working;
}

bool cI2CFamilyStat::hasDetailList() const
{
    return m_node >= 1 && m_node + 2 < m_working.size() && m_working.at(m_node).subList &&
           m_working.at(m_node).subList->size() >= DetailCount;
}

int cI2CFamilyStat::findNode(qint32 key) const
{
    for (int p = 1; p + 2 < m_working.size(); p += 3)
        if (m_working.at(p).v1 == key)
            return p;
    return -1;
}

void cI2CFamilyStat::selectNode(qint32 key, bool tenBit)
{
    const int found = findNode(key);
    if (found >= 0) {
        m_node = found;
        return;
    }
    if (m_working.isEmpty()) {
        // Emptied by a reset request: the nodes counted before are gone.
        m_working.append(makeItem(1, 0, m_rootName, -1, -1));
        m_addressCount = 0;
    }
    const QByteArray name = tenBit ? QString::asprintf("%d bit Address: %03X", 10, key).toLatin1()
                                   : QString::asprintf("%d bit Address: %02X", 7, key).toLatin1();
    PTC_STAT node = makeItem(2, 2, name.constData(), 0, 0);
    node.v1 = key;
    node.subList = newDetailList();
    m_node = m_working.size();
    m_working.append(node);
    m_working.append(makeItem(3, 0, "Read", 0, 0));
    m_working.append(makeItem(4, 0, "Write", 0, 0));
    ++m_addressCount;
    m_working[0].childCount = qint16(m_addressCount);
}

bool cI2CFamilyStat::selectExistingNode(qint32 key)
{
    m_node = findNode(key);
    return m_node >= 0;
}

void cI2CFamilyStat::countAddress(int rw, int ack)
{
    m_rw = quint8(rw & 1);
    if (!hasDetailList())
        return;
    PTC_STAT &node = m_working[m_node];
    PTC_STAT &dir = m_working[m_node + (m_rw ? 1 : 2)];
    PTC_STAT_LIST &d = *node.subList;
    node.v2 += 1;
    addRow(node);
    dir.v2 += 1;
    addRow(dir);
    const int head = ack ? Nack : Ack;
    d[head].v3 += 1;
    addRow(d[head]);
    d[head + 1].v3 += 1;
    addRow(d[head + 1]);
    d[Acknowledgement].v2 = node.v2;
    d[Acknowledgement].v3 = d[Ack].v3 + d[Nack].v3;
    addRow(d[Acknowledgement]);
}

void cI2CFamilyStat::countData(int n, int nacks)
{
    if (n <= 0 || !hasDetailList())
        return;
    PTC_STAT &node = m_working[m_node];
    PTC_STAT_LIST &d = *node.subList;
    node.v3 += n;
    m_working[m_node + (m_rw ? 1 : 2)].v3 += n;
    d[Ack].v3 += n - nacks;
    d[AckData].v3 += n - nacks;
    d[Nack].v3 += nacks;
    d[NackData].v3 += nacks;
    d[Acknowledgement].v2 = node.v2;
    d[Acknowledgement].v3 = d[Ack].v3 + d[Nack].v3;
}

void cI2CFamilyStat::closeSegment(int n)
{
    if (n <= 0 || !hasDetailList())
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

void cI2CFamilyStat::CountSegment(quint8 first, int ack, const quint8 *dataAcks, int n, bool close)
{
    StatLock lock(this);
    selectNode(first >> 1, false);
    if (!hasDetailList())
        return;
    if (m_value == 0)
        m_value = 1;
    countAddress(first & 1, ack);
    if (n > 0) {
        int nacks = 0;
        for (int i = 0; i < n; ++i)
            nacks += dataAcks[i] & 1;
        countData(n, nacks);
    }
    if (close)
        closeSegment(n);
}

} // namespace pa::modules::common
