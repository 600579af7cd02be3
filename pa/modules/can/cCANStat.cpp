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

cCANStat::cCANStat(PAModuleCtx *ctx) : cProtocolStat(ctx), m_notes(std::make_unique<Note[]>(NoteRoom))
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
    for (auto &pending : m_pending)
        pending.clear();
    m_working.append(common::MakeStatItem(1, "CAN Bus", 0, 0, 0));
    m_itemGeneration = m_treeGeneration - 1;
}

void cCANStat::ResetTree()
{
    QMutexLocker lock(&m_mutex);
    // What was noted before counts into the tree that is gone.
    m_noteCount = 0;
    buildTree();
}

void cCANStat::resettleItems()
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
        // Identifiers counted for a tree the page emptied are gone with it.
        m_pending[f].clear();
        m_idIndex[f].clear();
        if (PTC_STAT *format = m_keyItem[f]; format && format->subList) {
            PTC_STAT_LIST &ids = *format->subList;
            for (int i = 0; i < ids.size(); ++i) {
                if (!m_idIndex[f].find(quint32(ids.at(i).v1)))
                    m_idIndex[f].insert(quint32(ids.at(i).v1)).item = &ids[i];
            }
        }
    }
    m_itemGeneration = m_treeGeneration;
}

cCANStat::IdSlot *cCANStat::IdIndex::findHashed(quint32 identifier)
{
    if (table.empty())
        return nullptr;
    const quint32 key = identifier + 1;
    const size_t mask = table.size() - 1;
    for (size_t i = (identifier * 0x9E3779B1u) & mask;; i = (i + 1) & mask) {
        IdSlot &s = table[i];
        if (s.key == key)
            return &s;
        if (s.key == 0)
            return nullptr;
    }
}

cCANStat::IdSlot &cCANStat::IdIndex::insert(quint32 identifier)
{
    if (identifier < DirectIds) {
        if (direct.empty())
            direct.resize(DirectIds);
        direct[identifier] = IdSlot{identifier + 1, -1, nullptr};
        return direct[identifier];
    }
    if (size_t(used + 1) * 2 > table.size()) {
        std::vector<IdSlot> old;
        old.swap(table);
        table.resize(old.empty() ? 64 : old.size() * 2);
        const size_t mask = table.size() - 1;
        for (const IdSlot &s : old) {
            if (!s.key)
                continue;
            size_t i = ((s.key - 1) * 0x9E3779B1u) & mask;
            while (table[i].key)
                i = (i + 1) & mask;
            table[i] = s;
        }
    }
    const size_t mask = table.size() - 1;
    size_t i = (identifier * 0x9E3779B1u) & mask;
    while (table[i].key)
        i = (i + 1) & mask;
    table[i] = IdSlot{identifier + 1, -1, nullptr};
    ++used;
    return table[i];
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

qint32 *cCANStat::countIdentifier(int format, quint32 identifier, bool dataFrame, qint32 row)
{
    IdIndex &index = m_idIndex[format];
    IdSlot *slot = index.find(identifier);
    if (slot && slot->item) {
        countItem(*slot->item, row);
        return &slot->item->v3;
    }
    std::vector<PendingId> &pending = m_pending[format];
    if (!slot) {
        slot = &index.insert(identifier);
        slot->pending = qint32(pending.size());
        PendingId &p = pending.emplace_back();
        p.identifier = identifier;
        p.count = 1;
        p.bytes = dataFrame ? 0 : -1;
        p.rows.add(row);
        return &p.bytes;
    }
    // Counted before since the tree was read.
    PendingId &p = pending[size_t(slot->pending)];
    p.count += 1;
    p.rows.add(row);
    return &p.bytes;
}

qint32 *cCANStat::identifierBytes(int format, quint32 identifier)
{
    IdSlot *slot = m_idIndex[format].find(identifier);
    if (!slot)
        return nullptr;
    return slot->item ? &slot->item->v3 : &m_pending[format][size_t(slot->pending)].bytes;
}

void cCANStat::materialize(int f)
{
    std::vector<PendingId> &pending = m_pending[f];
    if (pending.empty())
        return;
    PTC_STAT *format = m_keyItem[f];
    if (!format) {
        pending.clear();   // not reached: a format counts before its identifiers
        return;
    }
    if (!format->subList)
        format->subList = new PTC_STAT_LIST;
    PTC_STAT_LIST &ids = *format->subList;
    ids.reserve(ids.size() + int(pending.size()));
    for (PendingId &p : pending) {
        ids.append(PTC_STAT());
        PTC_STAT &item = ids.last();
        const quint32 identifier = p.identifier;
        item.v1 = qint32(identifier);
        item.v2 = p.count;
        item.v3 = p.bytes;
        // "ID(" and the identifier in upper-case hexadecimal digits, then ")".
        char *name = item.name;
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
        p.rows.moveInto(item.rows);
        IdSlot *slot = m_idIndex[f].find(identifier);
        slot->item = &item;
        slot->pending = -1;
    }
    // The identifiers are the format item's own list; its child count stays 0
    // (it counts the items that follow it, and none belong to it).
    pending.clear();
}

void cCANStat::countNotes()
{
    const int count = m_noteCount;
    m_noteCount = 0;
    const quint32 generation = m_treeGeneration & 0xFFFFFFu;
    for (int i = 0; i < count; ++i) {
        const Note &n = m_notes[i];
        // Noted before a reset emptied the tree: counted into the tree that is gone.
        if ((n.op >> 8) != generation)
            continue;
        const quint32 type = n.op & 7u;
        if (type != NoFrame)
            countFrame(type, n.identifier, n.row, n.bytes);
        if (n.op & ErrorStateStep)
            countErrorState(int((n.op >> 4) & 7u), n.row);
    }
}

void cCANStat::Settle()
{
    countNotes();
    if (m_working.isEmpty() || m_itemGeneration != m_treeGeneration) {
        for (auto &pending : m_pending)
            pending.clear();   // counts of a tree the page emptied
        return;
    }
    for (int f = 0; f < 4; ++f)
        materialize(f);
}

void cCANStat::CountFrame(quint32 type, quint32 identifier, qint32 row) { CountFrame(type, identifier, row, 0); }

void cCANStat::CountFrame(quint32 type, quint32 identifier, qint32 row, int dataBytes)
{
    StatLock lock(this);
    countNotes();
    countFrame(type, identifier, row, dataBytes);
}

void cCANStat::countFrame(quint32 type, quint32 identifier, qint32 row, int dataBytes)
{
    if (type > CANErrorFrame)
        return;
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
    qint32 *idBytes = countIdentifier(int(type), identifier, type == CANDataBase || type == CANDataExtended, row);
    if (dataBytes > 0)
        addDataBytes(*format, category, idBytes, dataBytes);
}

void cCANStat::addDataBytes(PTC_STAT &format, PTC_STAT &category, qint32 *idBytes, int count)
{
    format.v3 += count;
    category.v3 += count;
    if (idBytes && *idBytes >= 0)
        *idBytes += count;
}

void cCANStat::CountDataBytes(quint32 identifier, quint32 type, int count)
{
    if (type > CANRemoteExtended || count <= 0)
        return;
    StatLock lock(this);
    countNotes();
    settleItems();
    PTC_STAT *format = keyItem(qint32(type));
    PTC_STAT *category = keyItem(categoryKey(type));
    if (!format || !category)
        return;
    addDataBytes(*format, *category, identifierBytes(int(type), identifier), count);
}

void cCANStat::CountErrorState(int code, qint32 row)
{
    StatLock lock(this);
    countNotes();
    countErrorState(code, row);
}

void cCANStat::countErrorState(int code, qint32 row)
{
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
