#include "pa/modules/i2c/cI2CStat.h"

#include <QMutexLocker>

#include <algorithm>
#include <iterator>

// The per-packet counting steps: the row lists' appends inlined into them.
#if defined(__GNUC__)
#define PC_FLATTEN __attribute__((flatten))
#else
#define PC_FLATTEN
#endif

namespace pa::modules::i2c {

namespace {

constexpr int MaxRowsPerItem = 9999999;

// Detail list of every address node.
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

// The statistics a thread holds for a whole block (BeginBatch).
thread_local const cI2CStat *t_batched = nullptr;

} // namespace

// Takes the mutex unless this thread holds it for a block already.
class cI2CStat::BatchLocker {
public:
    explicit BatchLocker(cI2CStat *s) : m_stat(t_batched == s ? nullptr : s)
    {
        if (m_stat) {
            m_stat->m_mutex.lock();
            m_stat->newGeneration();
        }
    }
    ~BatchLocker()
    {
        if (m_stat)
            m_stat->m_mutex.unlock();
    }
    BatchLocker(const BatchLocker &) = delete;
    BatchLocker &operator=(const BatchLocker &) = delete;

private:
    cI2CStat *m_stat;
};

void cI2CStat::BeginBatch()
{
    if (t_batched == this)
        return;
    m_mutex.lock();
    newGeneration();
    t_batched = this;
}

void cI2CStat::EndBatch()
{
    if (t_batched != this)
        return;
    t_batched = nullptr;
    m_mutex.unlock();
}

cI2CStat::cI2CStat(PAModuleCtx *ctx) : cProtocolStat(ctx)
{
    std::fill(std::begin(m_nodeOfKey), std::end(m_nodeOfKey), -1);
    m_notes.reset(new Note[NoteRoom]());
    m_ascii[0] = 0;
    ResetTree();
}

cI2CStat::~cI2CStat()
{
    ResetTree();
}

void cI2CStat::ResetTree()
{
    QMutexLocker lock(&m_mutex);
    // The notes would be counted into the tree emptied here: they go with it.
    m_noteCount = 0;
    FreeStatTree(m_working);
    m_working.append(makeItem(1, 0, "I2C Bus", -1, -1));
    m_addressCount = 0;
    m_node = -1;
    m_asciiLength = 0;
    m_packetLength = 0;
    m_ackData = m_nackData = 0;
    m_ascii[0] = 0;
    m_pendingRow = 0;
    m_addressRowMask = 0;
    newGeneration();
}

void cI2CStat::EndCapture()
{
    note(0, NoteEndOp, 0, 0);
}

void cI2CStat::note(qint32 row, quint32 op, qint32 a, qint32 b)
{
    BatchLocker lock(this);
    noteHeld(row, op, a, b);
}

void cI2CStat::Settle()
{
    countNotes();
}

void cI2CStat::countNotes()
{
    const int count = m_noteCount;
    m_noteCount = 0;
    if (count == 0)
        return;
    newGeneration();
    const quint32 generation = m_treeGeneration & 0xFFFFFFu;
    for (int i = 0; i < count; ++i) {
        const Note &n = m_notes[i];
        if ((n.op >> 8) != generation) {
            // Noted before a reset emptied the tree: as counted into the tree
            // that is gone, the packet it belongs to counts nothing more.
            m_node = -1;
            m_addressRowMask = 0;
            m_packetLength = 0;
            m_ackData = m_nackData = 0;
            m_asciiLength = 0;
            m_ascii[0] = 0;
            newGeneration();
            continue;
        }
        m_pendingRow.store(n.row, std::memory_order_relaxed);
        switch (NoteOp(n.op & 0xFFu)) {
        case NoteAddressOp:
            addAddress(n.a, n.b & AckBit ? 1 : 0, n.b & 0xFF);
            break;
        case NoteAddress10Op:
            addAddress10Read(n.a, quint8(n.b & 0xFF), n.b & AckBit ? 1 : 0);
            break;
        case NoteDataOp:
            countDataCounts(n.a, n.b);
            break;
        case NoteCloseOp:
        case NoteCutOp:
            closePieceCounts(n.a, n.b, (n.op & 0xFFu) == NoteCutOp);
            break;
        case NoteSettleOp:
            settleAddressRows();
            break;
        case NoteEndOp:
            m_pendingRow = 0;
            m_addressRowMask = 0;
            break;
        case NoteShortPieceOp:
            addAddress(n.a & 0xFF, n.b & AckBit ? 1 : 0, n.b & 0xFF);
            closePieceCounts(n.a >> 16, n.b >> 16, false);
            break;
        }
    }
}

inline void cI2CStat::addRow(PTC_STAT &item)
{
    if (item.rows.size() < MaxRowsPerItem)
        item.rows.append(m_pendingRow.load(std::memory_order_relaxed));
}

void cI2CStat::newGeneration()
{
    if (++m_generation == 0) {
        // Wrapped: no entry may look current.
        for (NodeItems &e : m_items)
            e.generation = 0;
        m_generation = 1;
    }
}

inline bool cI2CStat::nodeItems()
{
    if (m_curNode == m_node && m_curGeneration == m_generation)
        return m_cur.hasDetail;
    m_curNode = m_node;
    m_curGeneration = m_generation;
    return lookUpNodeItems();
}

bool cI2CStat::lookUpNodeItems()
{
    static_assert(DetailItems == DetailCount, "the detail list's length");
    const size_t slot = m_node >= 1 ? size_t(m_node - 1) / 3 : 0;
    if (m_node >= 1 && slot < m_items.size() && m_items[slot].generation == m_generation) {
        m_cur = m_items[slot];
        return m_cur.hasDetail;
    }
    m_cur.hasDetail = false;
    if (!hasDetailList())
        return false;
    // Items of a QList of large types live in blocks of their own: their
    // addresses stay while nodes are appended.
    m_cur.generation = m_generation;
    m_cur.node = &m_working[m_node];
    m_cur.dir[1] = &m_working[m_node + 1];
    m_cur.dir[0] = &m_working[m_node + 2];
    PTC_STAT_LIST &d = *m_cur.node->subList;
    for (int i = 0; i < DetailCount; ++i)
        m_cur.detail[i] = &d[i];
    m_cur.hasDetail = true;
    if ((m_node - 1) % 3 == 0) {
        if (slot >= m_items.size())
            m_items.resize(slot + 1);
        m_items[slot] = m_cur;
    }
    return true;
}

bool cI2CStat::hasDetailList() const
{
    return m_node >= 0 && m_node + 2 < m_working.size() && m_working.at(m_node).subList &&
           m_working.at(m_node).subList->size() > 12;
}

int cI2CStat::findNode(qint32 key)
{
    const bool keyed = key >= 0 && key < 1024;
    if (keyed) {
        const int p = m_nodeOfKey[key];
        if (p >= 1 && p < m_working.size() && (p - 1) % 3 == 0 && m_working.at(p).v1 == key)
            return p;
    }
    for (int p = 1; p < m_working.size(); p += 3) {
        if (m_working.at(p).v1 == key) {
            if (keyed)
                m_nodeOfKey[key] = p;
            return p;
        }
    }
    return -1;
}

inline quint32 cI2CStat::addAddressRow(PTC_STAT &item, quint32 bit)
{
    if (item.rows.size() >= MaxRowsPerItem)
        return 0;
    item.rows.append(m_pendingRow.load(std::memory_order_relaxed));
    return bit;
}

void cI2CStat::settleAddressRows()
{
    const quint32 mask = m_addressRowMask;
    m_addressRowMask = 0;
    const qint32 row = m_pendingRow.load(std::memory_order_relaxed);
    if (!mask || row == m_addressRowsAt)
        return;   // no row came between: they name it already
    // Nothing else is appended to these lists before the packet's first piece
    // closes: each count's row is its list's last entry.
    const AddressRow rows[] = {{m_addressNode, -1},
                               {m_addressDir, -1},
                               {m_addressNode, m_addressHead},
                               {m_addressNode, m_addressHead + 1},
                               {m_addressNode, Acknowledgement}};
    for (int i = 0; i < 5; ++i) {
        if (!(mask & (1u << i)))
            continue;
        const AddressRow &a = rows[i];
        if (a.top < 0 || a.top >= m_working.size())
            continue;
        PTC_STAT &top = m_working[a.top];
        if (a.sub >= 0 && (!top.subList || a.sub >= top.subList->size()))
            continue;
        PAStatRows &list = a.sub < 0 ? top.rows : (*top.subList)[a.sub].rows;
        if (!list.isEmpty())
            list.replace(list.size() - 1, row);
    }
}

PC_FLATTEN void cI2CStat::countAddress(int rw, qint32 key, int ack)
{
    Q_UNUSED(key);
    m_rw = quint8(rw);
    m_addressRowsAt = m_pendingRow.load(std::memory_order_relaxed);
    m_addressNode = m_node;
    m_addressDir = m_node + (rw ? 1 : 2);
    quint32 mask = 0;
    if (!nodeItems()) {
        m_addressHead = -1;
        PTC_STAT &node = m_working[m_node];
        node.v2 += 1;
        mask |= addAddressRow(node, AddressRowNode);
        PTC_STAT &dir = m_working[m_addressDir];
        dir.v2 += 1;
        mask |= addAddressRow(dir, AddressRowDir);
        m_addressRowMask = mask;
        return;
    }
    PTC_STAT &node = *m_cur.node;
    node.v2 += 1;
    mask |= addAddressRow(node, AddressRowNode);
    PTC_STAT &dir = *m_cur.dir[rw ? 1 : 0];
    dir.v2 += 1;
    mask |= addAddressRow(dir, AddressRowDir);
    PTC_STAT *const *d = m_cur.detail;
    const int head = ack ? Nack : Ack;
    m_addressHead = head;
    PTC_STAT &h = *d[head];
    h.v3 += 1;
    mask |= addAddressRow(h, AddressRowHead);
    PTC_STAT &a = *d[head + 1];
    a.v3 += 1;
    mask |= addAddressRow(a, AddressRowHeadAddress);
    PTC_STAT &all = *d[Acknowledgement];
    all.v2 = node.v2;
    all.v3 = d[Ack]->v3 + d[Nack]->v3;
    mask |= addAddressRow(all, AddressRowAll);
    m_addressRowMask = mask;
}

void cI2CStat::AddAddress(qint32 value, int ack, int width)
{
    BatchLocker lock(this);
    countNotes();
    addAddress(value, ack, width);
}

void cI2CStat::addAddress(qint32 value, int ack, int width)
{
    const int rw = value & 1;
    const qint32 key = width == 8 ? value : (value >> 1);
    const int found = findNode(key);
    m_node = found >= 0 ? found : m_working.size();
    m_asciiLength = 0;
    m_packetLength = 0;
    m_ackData = m_nackData = 0;
    m_ascii[0] = 0;
    if (found < 0) {
        if (m_working.isEmpty()) {
            // Emptied by a reset request: the nodes counted before are gone.
            m_working.append(makeItem(1, 0, "I2C Bus", -1, -1));
            m_addressCount = 0;
            m_node = m_working.size();
        }
        const QByteArray name = width == 10 ? QString::asprintf("Address: %03X", key).toLatin1()
                                            : QString::asprintf("Address: %02X", key).toLatin1();
        PTC_STAT node = makeItem(2, 2, name.constData(), 0, 0);
        node.v1 = key;
        node.subList = newDetailList();
        m_working.append(node);
        m_curNode = -1;   // an answer for this place (no node there) is out of date
        m_working.append(makeItem(3, 0, "Read", 0, 0));
        m_working.append(makeItem(4, 0, "Write", 0, 0));
        ++m_addressCount;
        m_working[0].childCount = qint16(m_addressCount);
    }
    if (m_pendingRow.load() == 0)
        m_pendingRow = 1;   // row 0 is the decoder's legend row
    countAddress(rw, key, ack);
}

void cI2CStat::AddAddress10Read(qint32 shifted, quint8 header, int ack)
{
    BatchLocker lock(this);
    countNotes();
    addAddress10Read(shifted, header, ack);
}

void cI2CStat::addAddress10Read(qint32 shifted, quint8 header, int ack)
{
    const int rw = header & 1;
    const qint32 key = shifted >> 1;
    const int found = findNode(key);
    m_node = found >= 0 ? found : m_working.size();
    m_asciiLength = 0;
    m_packetLength = 0;
    m_ackData = m_nackData = 0;
    m_ascii[0] = 0;
    if (found < 0)
        return;
    countAddress(rw, key, ack);
}

void cI2CStat::countDataByte(int ack)
{
    if (!hasDetailList())
        return;
    ++m_packetLength;
    if (ack)
        m_nackData = 1;
    else
        m_ackData = 1;
    m_working[m_node].v3 += 1;
    m_working[m_node + (m_rw ? 1 : 2)].v3 += 1;
    PTC_STAT_LIST &d = *m_working[m_node].subList;
    if (ack) {
        d[Nack].v3 += 1;
        d[NackData].v3 += 1;
    } else {
        d[Ack].v3 += 1;
        d[AckData].v3 += 1;
    }
    d[Acknowledgement].v2 = m_working.at(m_node).v2;
    d[Acknowledgement].v3 = d[Ack].v3 + d[Nack].v3;
}

void cI2CStat::appendAscii(quint8 byte)
{
    if (m_asciiLength >= 65535)
        return;
    m_ascii[m_asciiLength++] = (byte >= 32 && byte <= 126) ? char(byte) : '.';
    m_ascii[m_asciiLength] = 0;
}

void cI2CStat::AddDataByte(int ack)
{
    BatchLocker lock(this);
    countNotes();
    countDataByte(ack);
}

void cI2CStat::AppendAscii(quint8 byte)
{
    BatchLocker lock(this);
    countNotes();
    appendAscii(byte);
}

void cI2CStat::AddDataBytes(const quint8 *bytes, const quint8 *acks, int n)
{
    BatchLocker lock(this);
    countNotes();
    addDataBytes(bytes, acks, n);
}

void cI2CStat::addDataBytes(const quint8 *bytes, const quint8 *acks, int n)
{
    // The ASCII text of the bytes in one pass (as n appendAscii calls).
    const int room = qMax(0, qMin(n, 65535 - m_asciiLength));
    char *text = m_ascii + m_asciiLength;
    for (int i = 0; i < room; ++i)
        text[i] = (bytes[i] >= 32 && bytes[i] <= 126) ? char(bytes[i]) : '.';
    m_asciiLength += room;
    m_ascii[m_asciiLength] = 0;
    countDataBytes(acks, n);
}

void cI2CStat::countDataBytes(const quint8 *acks, int n)
{
    if (n > 0)
        countDataCounts(n, NackCount(acks, n));
}

void cI2CStat::countDataCounts(int n, int nacks)
{
    // The same counts as n single AddDataByte calls (nacks of them not
    // acknowledged), added once.
    if (n <= 0 || !nodeItems())
        return;
    const int ackCount = n - nacks;
    m_packetLength += n;
    if (nacks)
        m_nackData = 1;
    if (ackCount)
        m_ackData = 1;
    PTC_STAT &node = *m_cur.node;
    node.v3 += n;
    m_cur.dir[m_rw ? 1 : 0]->v3 += n;
    PTC_STAT *const *d = m_cur.detail;
    d[Nack]->v3 += nacks;
    d[NackData]->v3 += nacks;
    d[Ack]->v3 += ackCount;
    d[AckData]->v3 += ackCount;
    d[Acknowledgement]->v2 = node.v2;
    d[Acknowledgement]->v3 = d[Ack]->v3 + d[Nack]->v3;
}

void cI2CStat::CountDataBytes(const quint8 *acks, int n)
{
    BatchLocker lock(this);
    countNotes();
    countDataBytes(acks, n);
}

void cI2CStat::ClosePieceCounts(const quint8 *acks, int n, bool cut)
{
    BatchLocker lock(this);
    countNotes();
    closePieceCounts(n, NackCount(acks, n), cut);
}

void cI2CStat::closePieceCounts(int n, int nacks, bool cut)
{
    settleAddressRows();
    countDataCounts(n, nacks);
    if (cut) {
        commitAckRows();
        m_asciiLength = 0;
        m_ascii[0] = 0;
        m_ackData = m_nackData = 0;
    } else {
        endPacket();
    }
}

void cI2CStat::SettleRows()
{
    BatchLocker lock(this);
    countNotes();
    settleAddressRows();
}

QString cI2CStat::asciiText(int start) const
{
    if (start < 0 || start > m_asciiLength)
        return QString();
    return QString::fromLatin1(m_ascii + start, m_asciiLength - start);
}

QString cI2CStat::AsciiText(int start)
{
    BatchLocker lock(this);
    countNotes();
    settleAddressRows();
    return asciiText(start);
}

QString cI2CStat::ClosePiece(const quint8 *bytes, const quint8 *acks, int n, bool cut, bool resetAscii)
{
    BatchLocker lock(this);
    countNotes();
    settleAddressRows();
    if (n > 0)
        addDataBytes(bytes, acks, n);
    if (cut)
        commitAckRows();
    else
        endPacket();
    QString text = asciiText(0);
    if (resetAscii) {
        m_asciiLength = 0;
        m_ascii[0] = 0;
        m_ackData = m_nackData = 0;
    }
    return text;
}

void cI2CStat::ResetAscii()
{
    BatchLocker lock(this);
    countNotes();
    m_addressRowMask = 0;   // the packet is dropped
    m_asciiLength = 0;
    m_ascii[0] = 0;
    m_ackData = m_nackData = 0;
}

PC_FLATTEN void cI2CStat::commitAckRows()
{
    const bool ack = m_ackData, nack = m_nackData;
    m_ackData = m_nackData = 0;
    if (!nodeItems())
        return;
    if (ack)
        addRow(*m_cur.detail[AckData]);
    if (nack)
        addRow(*m_cur.detail[NackData]);
}

void cI2CStat::CutPiece()
{
    BatchLocker lock(this);
    countNotes();
    commitAckRows();
}

void cI2CStat::EndPacket()
{
    BatchLocker lock(this);
    countNotes();
    endPacket();
}

PC_FLATTEN void cI2CStat::endPacket()
{
    const qint32 n = m_packetLength;
    m_packetLength = 0;
    commitAckRows();
    if (n <= 0 || !nodeItems())
        return;
    PTC_STAT &length = *m_cur.detail[Length];
    length.v2 += 1;
    length.v3 += n;
    addRow(length);
    const int cls = n <= 16 ? Le16 : n <= 64 ? Le64 : n <= 256 ? Le256 : n <= 1024 ? Le1024 : Over1024;
    PTC_STAT &c = *m_cur.detail[cls];
    c.v2 += 1;
    c.v3 += n;
    addRow(c);
}

} // namespace pa::modules::i2c
