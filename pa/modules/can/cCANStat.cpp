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
    for (IdIndex &index : m_idIndex)
        index.clear();
    m_working.append(common::MakeStatItem(1, "CAN Bus", 0, 0, 0));
    m_itemGeneration = m_treeGeneration - 1;
}

void cCANStat::ResetTree()
{
    QMutexLocker lock(&m_mutex);
    buildTree();
}

void cCANStat::settleItems()
{
    if (m_working.isEmpty())
        buildTree();   // the page asked for a reset while the capture runs
    if (m_itemGeneration == m_treeGeneration)
        return;
    // The items of a QList of large types live in blocks of their own: their
    // addresses stay while items are appended. The first item of a key counts.
    std::fill(std::begin(m_keyItem), std::end(m_keyItem), nullptr);
    for (int i = m_working.size() - 1; i >= 1; --i) {
        const qint32 key = m_working.at(i).v1;
        if (key >= 0 && key < KeyCount)
            m_keyItem[key] = &m_working[i];
    }
    for (int f = 0; f < 4; ++f) {
        m_idIndex[f].clear();
        if (PTC_STAT *format = m_keyItem[f]; format && format->subList) {
            PTC_STAT_LIST &ids = *format->subList;
            for (int i = 0; i < ids.size(); ++i) {
                if (!m_idIndex[f].find(quint32(ids.at(i).v1)))
                    m_idIndex[f].insert(quint32(ids.at(i).v1), &ids[i]);
            }
        }
    }
    m_itemGeneration = m_treeGeneration;
}

PTC_STAT *cCANStat::IdIndex::find(quint32 identifier) const
{
    if (table.empty())
        return nullptr;
    const quint32 key = identifier + 1;
    const size_t mask = table.size() - 1;
    for (size_t i = (identifier * 0x9E3779B1u) & mask;; i = (i + 1) & mask) {
        const IdSlot &s = table[i];
        if (s.key == key)
            return s.item;
        if (s.key == 0)
            return nullptr;
    }
}

void cCANStat::IdIndex::insert(quint32 identifier, PTC_STAT *item)
{
    if (size_t(used + 1) * 2 > table.size()) {
        std::vector<IdSlot> old;
        old.swap(table);
        table.resize(old.empty() ? 64 : old.size() * 2);
        used = 0;
        for (const IdSlot &s : old) {
            if (s.key)
                insert(s.key - 1, s.item);
        }
    }
    const size_t mask = table.size() - 1;
    size_t i = (identifier * 0x9E3779B1u) & mask;
    while (table[i].key)
        i = (i + 1) & mask;
    table[i] = IdSlot{identifier + 1, item};
    ++used;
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
    const qint32 key = categoryKey(type);
    m_working.append(common::MakeStatItem(-1, names[type], key, 0, 0, formats ? 2 : 0));
    m_working[0].childCount = qint16(m_working.size());
    if (!m_keyItem[key])
        m_keyItem[key] = &m_working.last();
    if (formats) {
        const qint32 base = type < 2 ? 0 : 2;
        PTC_STAT b = common::MakeStatItem(-1, "Base Format", base, 0, 0);
        b.subList = new PTC_STAT_LIST;
        PTC_STAT e = common::MakeStatItem(-1, "Extend Format", base + 1, 0, 0);
        e.subList = new PTC_STAT_LIST;
        m_working.append(b);
        if (!m_keyItem[base])
            m_keyItem[base] = &m_working.last();
        m_working.append(e);
        if (!m_keyItem[base + 1])
            m_keyItem[base + 1] = &m_working.last();
    }
}

PTC_STAT &cCANStat::countIdentifier(PTC_STAT &format, quint32 identifier, bool dataFrame, qint32 row)
{
    if (!format.subList)
        format.subList = new PTC_STAT_LIST;
    PTC_STAT *item = identifierItem(format, identifier);
    if (!item) {
        PTC_STAT_LIST &ids = *format.subList;
        ids.append(PTC_STAT());
        item = &ids.last();
        item->v1 = qint32(identifier);
        item->v2 = 0;
        item->v3 = dataFrame ? 0 : -1;
        // "ID(" and the identifier in upper-case hexadecimal digits, then ")".
        char *name = item->name;
        int len = 0;
        name[len++] = 'I';
        name[len++] = 'D';
        name[len++] = '(';
        int digits = 1;
        while (digits < 8 && (identifier >> (4 * digits)))
            ++digits;
        for (int d = digits - 1; d >= 0; --d)
            name[len++] = "0123456789ABCDEF"[(identifier >> (4 * d)) & 0xF];
        name[len++] = ')';
        format.childCount = qint16(qMin(ids.size(), 32767));
        if (format.v1 >= 0 && format.v1 < 4)
            m_idIndex[format.v1].insert(identifier, item);
    }
    countItem(*item, row);
    return *item;
}

PTC_STAT *cCANStat::identifierItem(const PTC_STAT &format, quint32 identifier) const
{
    if (!format.subList)
        return nullptr;
    if (format.v1 >= 0 && format.v1 < 4)
        return m_idIndex[format.v1].find(identifier);   // the index knows every identifier of the list
    PTC_STAT_LIST &ids = *format.subList;
    for (int i = 0; i < ids.size(); ++i) {
        if (quint32(ids.at(i).v1) == identifier)
            return &ids[i];
    }
    return nullptr;
}

void cCANStat::CountFrame(quint32 type, quint32 identifier, qint32 row) { CountFrame(type, identifier, row, 0); }

void cCANStat::CountFrame(quint32 type, quint32 identifier, qint32 row, int dataBytes)
{
    if (type > CANErrorFrame)
        return;
    StatLock lock(this);
    settleItems();
    if (!keyItem(categoryKey(type)))
        appendCategory(type);
    PTC_STAT &category = *keyItem(categoryKey(type));
    countItem(category, row);
    if (type >= CANOverload)
        return;
    PTC_STAT *format = keyItem(qint32(type));
    if (!format)
        return;
    countItem(*format, row);
    PTC_STAT &id = countIdentifier(*format, identifier, type == CANDataBase || type == CANDataExtended, row);
    if (dataBytes > 0)
        addDataBytes(*format, category, &id, dataBytes);
}

void cCANStat::addDataBytes(PTC_STAT &format, PTC_STAT &category, PTC_STAT *id, int count)
{
    format.v3 += count;
    category.v3 += count;
    if (id && id->v3 >= 0)
        id->v3 += count;
}

void cCANStat::CountDataBytes(quint32 identifier, quint32 type, int count)
{
    if (type > CANRemoteExtended || count <= 0)
        return;
    StatLock lock(this);
    settleItems();
    PTC_STAT *format = keyItem(qint32(type));
    PTC_STAT *category = keyItem(categoryKey(type));
    if (!format || !category)
        return;
    addDataBytes(*format, *category, identifierItem(*format, identifier), count);
}

void cCANStat::CountErrorState(int code, qint32 row)
{
    StatLock lock(this);
    settleItems();
    PTC_STAT *state = keyItem(kErrorStateKey);
    if (!state) {
        m_working.append(common::MakeStatItem(-1, "Error State", kErrorStateKey, 0, -1, 7));
        m_keyItem[kErrorStateKey] = &m_working.last();
        m_working[0].childCount = qint16(m_working.size());
        for (int c = 1; c <= 7; ++c) {
            m_working.append(common::MakeStatItem(-1, CanErrorText(c).toLatin1().constData(), kErrorStateKey + c, 0, -1));
            if (!m_keyItem[kErrorStateKey + c])
                m_keyItem[kErrorStateKey + c] = &m_working.last();
        }
        return;
    }
    if (code < 1 || code > 7)
        return;
    PTC_STAT *codeItem = keyItem(kErrorStateKey + code);
    if (!codeItem)
        return;
    countItem(*state, row);
    countItem(*codeItem, row);
}

} // namespace pa::modules::can
