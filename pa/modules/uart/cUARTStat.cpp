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
    m_nodeOf[0].clear();
    m_nodeOf[1].clear();
    for (int line = 0; line < 2; ++line) {
        PTC_STAT top = MakeStatItem(qint16(line + 1), line ? "UART Rx" : "UART Tx", 0, 0, -1);
        top.subList = new PTC_STAT_LIST;
        top.subList->append(MakeStatItem(3, "Data", 0, -1, -1));
        top.childCount = 1;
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

void cUARTStat::CountValue(quint32 value, int line, qint32 row, quint32 dataMask)
{
    if (line < 0 || line > 1)
        return;
    QMutexLocker lock(&m_mutex);
    countValue(value, line, row, dataMask);
}

void cUARTStat::CountValues(const quint16 *values, int n, int line, qint32 row, quint32 dataMask)
{
    if (line < 0 || line > 1 || n <= 0)
        return;
    QMutexLocker lock(&m_mutex);
    for (int i = 0; i < n; ++i)
        countValue(values[i], line, row, dataMask);
}

void cUARTStat::countValue(quint32 value, int line, qint32 row, quint32 dataMask)
{
    if (m_working.size() < 2 || !m_working.at(0).subList || !m_working.at(1).subList)
        buildTree();   // the page asked for a reset while the capture runs
    const quint32 v = value & dataMask;
    PTC_STAT &top = m_working[line];
    PTC_STAT_LIST &children = *top.subList;
    // The value's child as remembered (the map is emptied with the tree).
    std::vector<qint32> &nodeOf = m_nodeOf[line];
    if (nodeOf.size() <= v)
        nodeOf.resize(size_t(dataMask | v) + 1, 0);
    int i = nodeOf[v] - 1;
    if (i < 1 || i >= children.size() || quint32(children.at(i).v1) != v) {
        i = nodeOf[v] ? FindValueNode(v, line) : children.size();
        if (i >= children.size()) {
            const char *format = dataMask <= 0xFF ? " Data: %02X" : dataMask <= 0xFFF ? " Data: %03X" : " Data: %04X";
            PTC_STAT node = MakeStatItem(top.id, "", qint32(v), 0, -1);
            node.SetName(QString::asprintf(format, v).toLatin1().constData());
            children.append(node);
            top.childCount = qint16(qMin(children.size(), 32767));
            i = children.size() - 1;
        }
        nodeOf[v] = i + 1;
    }
    top.v2 += 1;
    AddStatRow(top, row);
    PTC_STAT &child = children[i];
    child.v2 += 1;
    AddStatRow(child, row);
}

} // namespace pa::modules::uart
