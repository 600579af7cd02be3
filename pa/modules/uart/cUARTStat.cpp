#include "pa/modules/uart/UARTModule.h"

#include "pa/modules/common/ModuleOps.h"

#include <QMutexLocker>

namespace pa::modules::uart {

using common::AddStatRow;
using common::MakeStatItem;

cUARTStat::cUARTStat(PAModuleCtx *ctx) : cProtocolStat(ctx)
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
    m_slotGeneration = m_treeGeneration;
}

void cUARTStat::CountValue(quint32 value, int line, qint32 row, quint32 dataMask)
{
    if (line < 0 || line > 1)
        return;
    StatLock lock(this);
    settleSlots();
    countValue(value, line, row, dataMask);
}

void cUARTStat::CountValues(const quint16 *values, int n, int line, qint32 row, quint32 dataMask)
{
    if (line < 0 || line > 1 || n <= 0)
        return;
    StatLock lock(this);
    settleSlots();
    // The line's item counts each character and lists the row once.
    PTC_STAT &top = *m_top[line];
    top.v2 += n;
    AddStatRow(top, row);
    for (int i = 0; i < n; ++i)
        countChild(values[i], line, row, dataMask);
}

void cUARTStat::countValue(quint32 value, int line, qint32 row, quint32 dataMask)
{
    PTC_STAT &top = *m_top[line];
    top.v2 += 1;
    AddStatRow(top, row);
    countChild(value, line, row, dataMask);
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

inline void cUARTStat::countChild(quint32 value, int line, qint32 row, quint32 dataMask)
{
    const quint32 v = value & dataMask;
    std::vector<Slot> &byValue = m_slots[line];
    if (byValue.size() <= v)
        byValue.resize(size_t(dataMask | v) + 1);
    Slot &slot = byValue[v];
    if (!slot.item)
        slot.item = newChild(v, line, dataMask);
    slot.item->v2 += 1;
    if (slot.lastRow != row) {
        slot.item->rows.append(row);
        slot.lastRow = row;
    }
}

} // namespace pa::modules::uart
