#include "pa/modules/uart/UARTModule.h"

#include "pa/modules/common/ModuleOps.h"

#include <QMutexLocker>

#include <cstring>

namespace pa::modules::uart {

using common::AddStatRow;
using common::MakeStatItem;

cUARTStat::cUARTStat(PAModuleCtx *ctx) : cProtocolStat(ctx), m_log(new quint32[kLogRoom])
{
    ResetTree();
}

cUARTStat::~cUARTStat()
{
    QMutexLocker lock(&m_mutex);
    FreeStatTree(m_working);
}

void cUARTStat::buildTree()
{
    FreeStatTree(m_working);
    m_slotGeneration = m_treeGeneration - 1;
    for (int line = 0; line < 2; ++line) {
        PTC_STAT top = MakeStatItem(qint16(line + 1), line ? "UART Rx" : "UART Tx", 0, 0, -1);
        top.subList = new PTC_STAT_LIST;
        top.subList->append(MakeStatItem(3, "Data", 0, -1, -1));
        // The values live in the line's own sub-list (the statistics pane's);
        // a child count would make the next line the navigator's child.
        m_working.append(top);
    }
}

void cUARTStat::ResetTree()
{
    QMutexLocker lock(&m_mutex);
    buildTree();
}

int cUARTStat::FindValueNode(quint32 value, int line) const
{
    if (line < 0 || line > 1 || m_working.size() < 2 || !m_working.at(line).subList)
        return 1;
    const PTC_STAT_LIST &children = *m_working.at(line).subList;
    for (int i = 1; i < children.size(); ++i) {
        if (quint32(children.at(i).v1) == value)
            return i;
    }
    return children.size();
}

void cUARTStat::settleSlots()
{
    if (m_slotGeneration == m_treeGeneration)
        return;
    if (m_working.size() < 2 || !m_working.at(0).subList || !m_working.at(1).subList)
        buildTree();   // the page asked for a reset while the capture runs
    // The items of a QList of large types live in blocks of their own: their
    // addresses stay while items are appended.
    for (int line = 0; line < 2; ++line) {
        m_top[line] = &m_working[line];
        std::vector<Slot> &byValue = m_slots[line];
        std::fill(byValue.begin(), byValue.end(), Slot());
        PTC_STAT_LIST &children = *m_working[line].subList;
        for (int i = children.size() - 1; i >= 1; --i) {
            const quint32 v = quint32(children.at(i).v1);
            if (v < 0x10000u) {
                if (byValue.size() <= v)
                    byValue.resize(size_t(v) + 1);
                PTC_STAT &child = children[i];
                byValue[v] = Slot{&child, child.rows.isEmpty() ? -1 : qint64(child.rows.last())};
            }
        }
    }
    m_logSize = 0;   // rows of a tree the page emptied
    m_slotGeneration = m_treeGeneration;
}

void cUARTStat::Settle()
{
    if (m_slotGeneration == m_treeGeneration)
        applyLog();
    else
        m_logSize = 0;
}

void cUARTStat::applyLog()
{
    const quint32 *p = m_log.get();
    const quint32 *const end = p + m_logSize;
    while (p < end) {
        const quint32 mask = p[1] & 0xFFFFu;
        const int n = int(p[1] >> 17);
        countRow(reinterpret_cast<const quint8 *>(p + 2), n, int((p[1] >> 16) & 1), qint32(p[0]), mask);
        p += 2 + (size_t(n) * (mask > 0xFF ? 2 : 1) + 3) / 4;
    }
    m_logSize = 0;
}

void cUARTStat::CountValue(quint32 value, int line, qint32 row, quint32 dataMask)
{
    if (line < 0 || line > 1)
        return;
    StatLock lock(this);
    settleSlots();
    applyLog();   // the rows before it first
    countValue(value, line, row, dataMask);
}

void cUARTStat::CountValues(const quint8 *chars, int n, int line, qint32 row, quint32 dataMask)
{
    if (line < 0 || line > 1 || n <= 0 || n > UARTRowCapacity)
        return;
    dataMask &= 0xFFFFu;
    StatLock lock(this);
    if (m_slotGeneration != m_treeGeneration)
        settleSlots();
    const size_t bytes = size_t(n) * (dataMask > 0xFF ? 2 : 1);
    quint32 *p = m_log.get() + m_logSize;
    p[0] = quint32(row);
    p[1] = dataMask | quint32(line) << 16 | quint32(n) << 17;
    // A row of the in-place size or less: a copy of that fixed size.
    if (bytes <= PACells::InlineBytes)
        std::memcpy(p + 2, chars, PACells::InlineBytes);
    else
        std::memcpy(p + 2, chars, bytes);
    m_logSize += 2 + (bytes + 3) / 4;
    if (m_logSize >= kLogLimit)
        applyLog();
}

void cUARTStat::countRow(const quint8 *chars, int n, int line, qint32 row, quint32 dataMask)
{
    // The line's item counts each character and lists the row once.
    PTC_STAT &top = *m_top[line];
    top.v2 += n;
    AddStatRow(top, row);
    Slot *byValue = slotsFor(line, dataMask);
    if (dataMask <= 0xFF) {
        for (int i = 0; i < n; ++i) {
            const quint32 v = chars[i] & dataMask;
            countChild(byValue[v], v, line, row, dataMask);
        }
    } else {
        for (int i = 0; i < n; ++i) {
            const quint32 v = quint32(chars[2 * i] | (chars[2 * i + 1] << 8)) & dataMask;
            countChild(byValue[v], v, line, row, dataMask);
        }
    }
}

void cUARTStat::countValue(quint32 value, int line, qint32 row, quint32 dataMask)
{
    PTC_STAT &top = *m_top[line];
    top.v2 += 1;
    AddStatRow(top, row);
    const quint32 v = value & dataMask;
    std::vector<Slot> &byValue = m_slots[line];
    if (byValue.size() <= v)
        byValue.resize(size_t(dataMask | v) + 1);
    countChild(byValue[v], v, line, row, dataMask);
}

cUARTStat::Slot *cUARTStat::slotsFor(int line, quint32 dataMask)
{
    std::vector<Slot> &byValue = m_slots[line];
    if (byValue.size() <= dataMask)
        byValue.resize(size_t(dataMask) + 1);
    return byValue.data();
}

PTC_STAT *cUARTStat::newChild(quint32 v, int line, quint32 dataMask)
{
    PTC_STAT &top = *m_top[line];
    PTC_STAT_LIST &children = *top.subList;
    // Made in its place in the list (a new item is all empty).
    children.append(PTC_STAT());
    PTC_STAT &node = children.last();
    node.id = top.id;
    node.v1 = qint32(v);
    node.v2 = 0;
    node.v3 = -1;
    common::SetHexName(node, " Data: ", v, dataMask <= 0xFF ? 2 : dataMask <= 0xFFF ? 3 : 4);
    return &node;
}

inline void cUARTStat::countChild(Slot &slot, quint32 v, int line, qint32 row, quint32 dataMask)
{
    PTC_STAT *item = slot.item;
    if (!item)
        item = slot.item = newChild(v, line, dataMask);
    item->v2 += 1;
    if (slot.lastRow != row) {
        item->rows.append(row);
        slot.lastRow = row;
    }
}

} // namespace pa::modules::uart
