#pragma once
// Small sample stores for the report tests: entries given as (time, 16-bit state).

#include "la/store/WfmList.h"

#include <initializer_list>
#include <utility>
#include <vector>

namespace reporttest {

struct Store {
    WFM_LIST w;
    Store() { w.resetToRam(); }
    explicit Store(std::initializer_list<std::pair<quint64, quint16>> entries) : Store() { add(entries); }
    void add(std::initializer_list<std::pair<quint64, quint16>> entries)
    {
        for (const auto &e : entries)
            add(e.first, e.second);
    }
    void add(quint64 t, quint16 v)
    {
        const quint8 b[2] = {quint8(v), quint8(v >> 8)};
        w.append(t, b, 2);
    }
};

// A clock on channel `ch`: `changes` level changes every `halfPs`, starting low at 0.
inline void addClock(Store &s, int ch, int changes, quint64 halfPs, quint64 firstChange = 0)
{
    s.add(0, 0);
    quint16 v = 0;
    for (int i = 1; i <= changes; ++i) {
        v ^= quint16(1u << ch);
        s.add(firstChange + quint64(i) * halfPs, v);
    }
}

} // namespace reporttest
