#pragma once
// Modules that register themselves: protocol modules (pa/modules), protocol
// triggers (la/trigger/protocols), Ethernet dissector layers
// (ethernet/dissect/protocols), the oscilloscope devices of the generic
// stack (dso/devices/<brand>: registerDsoDevice, by brand id) and the
// dedicated oscilloscope drivers (dso/legacy/<brand>:
// registerDedicatedStackDso and registerDedicatedDso; the own brand's folder
// registers its device as well). Remote command families register themselves
// the same way within app/: each is a file app/RemoteCommands_<family>.cpp
// whose registerCommands() the generated registerAllRemoteCommands() calls
// (app/RemoteHandlers.h).
//
// A module is a folder below a module root (pa/modules/<name>/ ...; the roots
// are PC_MODULE_ROOTS in the top CMakeLists.txt). Its code lives in the
// namespace of its path (pa::modules::i2c) and defines there
//     void registerModule();
// which hands the module's entries to their registry (a ModuleTable of its
// kind, owned by the framework of that kind). The build generates
// registerAllModules() from the module folders (cmake/Pellucast.cmake); the
// program, the test mains and the benchmark main call it once at start,
// before any registry is read. Adding a module is adding its folder (and,
// for a kind with a fixed order, its id in that kind's order table).

#include <QtGlobal>

#include <algorithm>
#include <mutex>
#include <utility>
#include <vector>

// Calls every module's registerModule() once (later calls do nothing).
void registerAllModules();
// The same for the modules' widget folders (<module>/ui), after
// registerAllModules(); linked only into the program and the widget tests.
void registerAllModuleWidgets();

// The entries of one kind of module, each with an id (the member IdField of
// the entry). With an order table the entries stand at fixed places: every id
// of the table has a place from the start (holding `placeholder(id)` until a
// module registers it) and an entry whose id is not in the table is refused.
// Without one the entries stand in the order they registered (the generated
// registerAllModules() registers in folder-name order, so that order is fixed
// too). After the last place comes `end` (a value-initialised entry unless
// given), for callers that walk to the end entry.
//
// Registration runs at start, before the entries are read; reading needs no
// lock afterwards. add() itself is serialised.
template <class Entry, qint32 Entry::*IdField>
class ModuleTable
{
public:
    using Placeholder = Entry (*)(qint32 id);

    ModuleTable() { m_entries.push_back(Entry{}); }
    ModuleTable(std::vector<qint32> order, Placeholder placeholder, Entry end = Entry{})
        : m_fixed(true), m_order(std::move(order))
    {
        m_entries.reserve(m_order.size() + 1);
        for (qint32 id : m_order)
            m_entries.push_back(placeholder(id));
        m_entries.push_back(end);
    }

    // False when the id has no place (fixed order) or is taken already (free order).
    bool add(const Entry &entry)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        const qint32 id = entry.*IdField;
        const int i = indexOf(id);
        if (m_fixed) {
            if (i < 0)
                return false;
            m_entries[size_t(i)] = entry;
            m_registered.push_back(id);
            return true;
        }
        if (i >= 0)
            return false;
        m_entries.insert(m_entries.end() - 1, entry);
        m_order.push_back(id);
        m_registered.push_back(id);
        return true;
    }

    int count() const { return int(m_entries.size()) - 1; }
    const Entry *entries() const { return m_entries.data(); }
    const Entry &at(int i) const { return m_entries[size_t(i)]; }
    // The place of an id; -1 when it has none.
    int indexOf(qint32 id) const
    {
        const auto it = std::find(m_order.begin(), m_order.end(), id);
        return it == m_order.end() ? -1 : int(it - m_order.begin());
    }
    // Whether a module registered the id (a fixed place may still hold its placeholder).
    bool isRegistered(qint32 id) const
    {
        return std::find(m_registered.begin(), m_registered.end(), id) != m_registered.end();
    }

private:
    bool m_fixed = false;
    std::vector<qint32> m_order;
    std::vector<qint32> m_registered;
    std::vector<Entry> m_entries;
    std::mutex m_mutex;
};
