#include "pa/modules/can/CANModule.h"

#include "pa/modules/common/ModuleOps.h"

#include <QMutexLocker>

namespace pa::modules::can {

namespace {

constexpr qint32 kErrorStateKey = 8;

// The category key of a frame type and the key of its first format item.
qint32 categoryKey(quint32 type)
{
    static const qint32 keys[6] = {6, 6, 7, 7, 4, 5};
    return keys[type];
}

} // namespace

cCANStat::cCANStat(PAModuleCtx *ctx) : cProtocolStat(ctx)
{
    ResetTree();
}

cCANStat::~cCANStat()
{
    QMutexLocker lock(&m_mutex);
    FreeStatTree(m_working);
}

void cCANStat::buildTree()
{
    FreeStatTree(m_working);
    for (QHash<quint32, int> &index : m_idIndex)
        index.clear();
    m_working.append(common::MakeStatItem(1, "CAN Bus", 0, 0, 0));
}

void cCANStat::ResetTree()
{
    QMutexLocker lock(&m_mutex);
    buildTree();
}

int cCANStat::findKey(qint32 key) const
{
    for (int i = 1; i < m_working.size(); ++i) {
        if (m_working.at(i).v1 == key)
            return i;
    }
    return -1;
}

void cCANStat::countItem(PTC_STAT &item, qint32 row)
{
    item.v2 += 1;
    common::AddStatRow(item, row);
}

void cCANStat::appendCategory(quint32 type)
{
    static const char *const names[6] = {"Data Frames", "Data Frames", "Remote Frames", "Remote Frames",
                                         "Overload Frames", "Error Frames"};
    const bool formats = type < 4;
    m_working.append(common::MakeStatItem(-1, names[type], categoryKey(type), 0, 0, formats ? 2 : 0));
    m_working[0].childCount = qint16(m_working.size());
    if (formats) {
        const qint32 base = type < 2 ? 0 : 2;
        PTC_STAT b = common::MakeStatItem(-1, "Base Format", base, 0, 0);
        b.subList = new PTC_STAT_LIST;
        PTC_STAT e = common::MakeStatItem(-1, "Extend Format", base + 1, 0, 0);
        e.subList = new PTC_STAT_LIST;
        m_working.append(b);
        m_working.append(e);
    }
}

void cCANStat::countIdentifier(PTC_STAT &format, quint32 identifier, bool dataFrame, qint32 row)
{
    if (!format.subList)
        format.subList = new PTC_STAT_LIST;
    PTC_STAT_LIST &ids = *format.subList;
    int i = identifierItem(format, identifier);
    if (i < 0) {
        i = ids.size();
        PTC_STAT item = common::MakeStatItem(-1, "", qint32(identifier), 0, dataFrame ? 0 : -1);
        item.SetName(QStringLiteral("ID(%1)").arg(identifier, 0, 16).toUpper().toLatin1().constData());
        ids.append(item);
        format.childCount = qint16(qMin(ids.size(), 32767));
        if (format.v1 >= 0 && format.v1 < 4)
            m_idIndex[format.v1].insert(identifier, i);
    }
    countItem(ids[i], row);
}

int cCANStat::identifierItem(const PTC_STAT &format, quint32 identifier) const
{
    if (!format.subList)
        return -1;
    const PTC_STAT_LIST &ids = *format.subList;
    if (format.v1 >= 0 && format.v1 < 4) {
        // The index knows every identifier of the list (both are emptied together).
        const int i = m_idIndex[format.v1].value(identifier, -1);
        if (i < 0)
            return -1;
        if (i < ids.size() && quint32(ids.at(i).v1) == identifier)
            return i;
    }
    for (int i = 0; i < ids.size(); ++i) {
        if (quint32(ids.at(i).v1) == identifier)
            return i;
    }
    return -1;
}

void cCANStat::CountFrame(quint32 type, quint32 identifier, qint32 row)
{
    if (type > CANErrorFrame)
        return;
    QMutexLocker lock(&m_mutex);
    if (m_working.isEmpty())
        buildTree();   // the page asked for a reset while the capture runs
    if (findKey(categoryKey(type)) < 0)
        appendCategory(type);
    const int category = findKey(categoryKey(type));
    countItem(m_working[category], row);
    if (type >= CANOverload)
        return;
    const int format = findKey(qint32(type));
    if (format < 0)
        return;
    countItem(m_working[format], row);
    countIdentifier(m_working[format], identifier, type == CANDataBase || type == CANDataExtended, row);
}

void cCANStat::CountDataBytes(quint32 identifier, quint32 type, int count)
{
    if (type > CANRemoteExtended || count <= 0)
        return;
    QMutexLocker lock(&m_mutex);
    const int format = findKey(qint32(type));
    const int category = findKey(categoryKey(type));
    if (format < 0 || category < 0)
        return;
    m_working[format].v3 += count;
    m_working[category].v3 += count;
    if (PTC_STAT_LIST *ids = m_working[format].subList) {
        const int i = identifierItem(m_working[format], identifier);
        if (i >= 0 && (*ids)[i].v3 >= 0)
            (*ids)[i].v3 += count;
    }
}

void cCANStat::CountErrorState(int code, qint32 row)
{
    QMutexLocker lock(&m_mutex);
    if (m_working.isEmpty())
        buildTree();
    const int at = findKey(kErrorStateKey);
    if (at < 0) {
        m_working.append(common::MakeStatItem(-1, "Error State", kErrorStateKey, 0, -1, 7));
        m_working[0].childCount = qint16(m_working.size());
        for (int c = 1; c <= 7; ++c)
            m_working.append(common::MakeStatItem(-1, CanErrorText(c).toLatin1().constData(), kErrorStateKey + c, 0, -1));
        return;
    }
    if (code < 1 || code > 7 || at + code >= m_working.size())
        return;
    countItem(m_working[at], row);
    countItem(m_working[at + code], row);
}

} // namespace pa::modules::can
