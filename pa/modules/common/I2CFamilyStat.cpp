#include "pa/modules/common/I2CFamilyStat.h"

#include <QMutexLocker>

#include <algorithm>
#include <iterator>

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

cI2CFamilyStat::cI2CFamilyStat(PAModuleCtx *ctx, const char *rootName)
    : cProtocolStat(ctx), m_rootName(rootName), m_notes(new Note[NoteRoom])
{
    std::fill(std::begin(m_nodeOfKey), std::end(m_nodeOfKey), qint16(-1));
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
    // The notes would be counted into the tree emptied here: they go with it.
    m_noteCount = 0;
    FreeStatTree(m_working);
    m_working.append(makeItem(1, 0, m_rootName, -1, -1));
    m_addressCount = 0;
    m_node = -1;
    m_segmentBytes = 0;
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
    countNotes();
    return m_working;
}

void cI2CFamilyStat::Settle()
{
    countNotes();
}

void cI2CFamilyStat::CountSegment(quint8 first, int ack, const quint8 *dataAcks, int n, bool close)
{
    StatLock lock(this);
    CountSegmentHeld(first, ack, dataAcks, n, close);
}

void cI2CFamilyStat::noteAddress(qint32 row, qint32 value, int ack, bool tenBit, Bytes bytes, bool close)
{
    note(row, NoteAddressOp, (value & 0x7FF) | (tenBit ? 1 << 11 : 0) | bytes.uncounted << 12,
         (ack & 1) | bytesWord(bytes, close));
}

void cI2CFamilyStat::noteAddress10Read(qint32 row, qint32 shifted, quint8 header, int ack, Bytes bytes, bool close)
{
    note(row, NoteAddress10Op, (shifted & 0x7FF) | bytes.uncounted << 12 | header << 23,
         (ack & 1) | bytesWord(bytes, close));
}

void cI2CFamilyStat::noteBytes(qint32 row, Bytes bytes, bool close)
{
    note(row, NoteBytesOp, bytes.uncounted << 12, bytesWord(bytes, close));
}

void cI2CFamilyStat::countBytes(const Note &n)
{
    const int data = (n.b >> 1) & 0x7FF, nacks = (n.b >> 12) & 0x7FF, uncounted = (n.a >> 12) & 0x7FF;
    m_segmentBytes += data + uncounted;
    countData(data, nacks);
    if (n.b & (1 << 23)) {
        closeSegment(n.row, m_segmentBytes);
        m_segmentBytes = 0;
    }
}

void cI2CFamilyStat::countNotes()
{
    const int count = m_noteCount;
    m_noteCount = 0;
    if (count == 0)
        return;
    // A new pass: the items looked up before may have moved (a reset emptied the tree).
    if (++m_pass == 0) {
        for (NodeItems &e : m_items)
            e.pass = 0;
        m_pass = 1;
    }
    const quint32 generation = m_treeGeneration & 0xFFFFFFu;
    for (int i = 0; i < count; ++i) {
        const Note &n = m_notes[i];
        if ((n.op >> 8) != generation) {
            // Noted before a reset emptied the tree: as counted into the
            // tree that is gone, the transaction counts nothing more.
            m_node = -1;
            m_segmentBytes = 0;
            continue;
        }
        switch (NoteOp(n.op & 0xFFu)) {
        case NoteSegmentOp: {
            const int bytes = n.b & 0xFFFF, nacks = n.b >> 16;
            selectNode((n.a & 0xFF) >> 1, false, true);
            countAddress(n.row, n.a & 1, (n.a >> 8) & 1);
            countData(bytes, nacks);
            if (n.a & (1 << 9))
                closeSegment(n.row, bytes);
            m_segmentBytes = 0;
            break;
        }
        case NoteAddressOp:
            m_segmentBytes = 0;
            selectNode((n.a & 0x7FF) >> 1, n.a & (1 << 11), true);
            countAddress(n.row, n.a & 1, n.b & 1);
            countBytes(n);
            break;
        case NoteAddress10Op:
            m_segmentBytes = 0;
            selectNode((n.a & 0x7FF) >> 1, false, false);
            if (m_node >= 0)
                countAddress(n.row, (n.a >> 23) & 1, n.b & 1);
            countBytes(n);
            break;
        case NoteBytesOp:
            countBytes(n);
            break;
        }
    }
}

int cI2CFamilyStat::findNode(qint32 key)
{
    const int size = m_working.size();
    if (key >= 0 && key < int(std::size(m_nodeOfKey))) {
        const int p = m_nodeOfKey[key];
        if (p >= 1 && p % 3 == 1 && p + 2 < size && m_working.at(p).v1 == key)
            return p;
    }
    for (int p = 1; p + 2 < size; p += 3) {
        if (m_working.at(p).v1 == key) {
            if (key >= 0 && key < int(std::size(m_nodeOfKey)))
                m_nodeOfKey[key] = qint16(p);
            return p;
        }
    }
    return -1;
}

void cI2CFamilyStat::selectNode(qint32 key, bool tenBit, bool add)
{
    const int found = findNode(key);
    if (found >= 0 || !add) {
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
    if (key >= 0 && key < int(std::size(m_nodeOfKey)))
        m_nodeOfKey[key] = qint16(m_node);
}

cI2CFamilyStat::NodeItems *cI2CFamilyStat::items()
{
    const int p = m_node;
    if (p < 1 || p + 2 >= m_working.size())
        return nullptr;
    const size_t slot = size_t(p / 3);
    if (slot >= m_items.size())
        m_items.resize(slot + 1);
    NodeItems &e = m_items[slot];
    if (e.pass == m_pass && e.node == &m_working.at(p))
        return e.detail[0] ? &e : nullptr;
    // Looked up once a pass: the list is this tree's own (never shared), so
    // its items stay where they are while it grows.
    e.pass = m_pass;
    e.node = &m_working[p];
    e.dir[1] = &m_working[p + 1];
    e.dir[0] = &m_working[p + 2];
    PTC_STAT_LIST *d = e.node->subList;
    const bool detail = d && d->size() >= DetailCount;
    for (int k = 0; k < DetailCount; ++k)
        e.detail[k] = detail ? &(*d)[k] : nullptr;
    return detail ? &e : nullptr;
}

void cI2CFamilyStat::countAddress(qint32 row, int rw, int ack)
{
    m_rw = quint8(rw & 1);
    NodeItems *e = items();
    if (!e)
        return;
    PTC_STAT &node = *e->node;
    PTC_STAT &dir = *e->dir[m_rw];
    PTC_STAT *const *d = e->detail;
    node.v2 += 1;
    addRow(node, row);
    dir.v2 += 1;
    addRow(dir, row);
    const int head = ack ? Nack : Ack;
    d[head]->v3 += 1;
    addRow(*d[head], row);
    d[head + 1]->v3 += 1;
    addRow(*d[head + 1], row);
    d[Acknowledgement]->v2 = node.v2;
    d[Acknowledgement]->v3 = d[Ack]->v3 + d[Nack]->v3;
    addRow(*d[Acknowledgement], row);
}

void cI2CFamilyStat::countData(int n, int nacks)
{
    if (n <= 0)
        return;
    NodeItems *e = items();
    if (!e)
        return;
    PTC_STAT *const *d = e->detail;
    e->node->v3 += n;
    e->dir[m_rw]->v3 += n;
    d[Ack]->v3 += n - nacks;
    d[AckData]->v3 += n - nacks;
    d[Nack]->v3 += nacks;
    d[NackData]->v3 += nacks;
    d[Acknowledgement]->v2 = e->node->v2;
    d[Acknowledgement]->v3 = d[Ack]->v3 + d[Nack]->v3;
}

void cI2CFamilyStat::closeSegment(qint32 row, int n)
{
    if (n <= 0)
        return;
    NodeItems *e = items();
    if (!e)
        return;
    PTC_STAT *const *d = e->detail;
    if (!d[Ack]->rows.isEmpty())
        addRow(*d[AckData], row);
    if (!d[Nack]->rows.isEmpty())
        addRow(*d[NackData], row);
    d[Length]->v2 += 1;
    d[Length]->v3 += n;
    addRow(*d[Length], row);
    const int cls = n <= 16 ? Le16 : n <= 64 ? Le64 : n <= 256 ? Le256 : n <= 1024 ? Le1024 : Over1024;
    d[cls]->v2 += 1;
    d[cls]->v3 += n;
    addRow(*d[cls], row);
}

} // namespace pa::modules::common
