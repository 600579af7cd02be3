#pragma once
// A hand-made sample store of 16-bit samples for the export tests.

#include "la/store/WfmList.h"

#include <QtGlobal>

#include <initializer_list>
#include <utility>

struct SmallStore {
    WFM_LIST w;
    SmallStore(std::initializer_list<std::pair<quint64, quint16>> entries)
    {
        w.resetToRam();
        for (const auto &e : entries) {
            const quint8 d[2] = {quint8(e.second & 0xFF), quint8(e.second >> 8)};
            w.append(e.first, d, 2);
        }
        w.openForRead();
    }
};
