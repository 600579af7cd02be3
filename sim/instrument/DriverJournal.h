#pragma once
// What the driver's call journal records of each entry point, generated from
// the journal column of DRVLIB_ENTRY_POINTS (core/device/DrvLibApi.h):
// simdrv::journal::<entry point>(arguments) writes the call's line (and, for
// paSendCmd, the block sent) as that column says.

#include "core/device/DrvLibApi.h"
#include "sim/core/SimJournal.h"

#include <cstddef>
#include <cstdint>

namespace simdrv::journal {

using sim::ptrArg;

// The operations the journal column names, for the call `name`.
class Call {
public:
    explicit Call(const char *name) : m_name(name) {}

    template <class... Values>
    void line(Values... values) const
    {
        sim::CallJournal::instance().record(m_name, {static_cast<long long>(values)...});
    }

    template <class... Values>
    void poll(Values... values) const
    {
        sim::CallJournal::instance().recordPoll(m_name, {static_cast<long long>(values)...});
    }

    void sent(uint32_t slot, int32_t command, const void *data, int32_t length) const
    {
        const int32_t n = (data && length > 0) ? length : 0;
        sim::CallJournal &j = sim::CallJournal::instance();
        j.record(m_name, {slot, command, n});
        j.recordCommand(slot, command, data, size_t(n));
    }

private:
    const char *m_name;
};

// Every argument counts as used, recorded or not.
template <class... Args>
inline void consume(const Args &...)
{
}

#define SIMDRV_JOURNAL_ENTRY(ret, name, params, args, journal)                                                        \
    inline void name params                                                                                           \
    {                                                                                                                 \
        consume args;                                                                                                 \
        Call(#name).journal;                                                                                          \
    }
DRVLIB_ENTRY_POINTS(SIMDRV_JOURNAL_ENTRY)
#undef SIMDRV_JOURNAL_ENTRY

} // namespace simdrv::journal
