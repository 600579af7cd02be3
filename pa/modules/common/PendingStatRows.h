#pragma once
// The rows of a statistics item that is counted before it is made (a module
// that makes its items when the tree is read): the first few in place, the
// list only when more come. Rows go in as AddStatRow puts them in an item's
// list: a row once, unless it is the last one.

#include "pa/framework/PAStatRows.h"

#include <utility>

namespace pa::modules::common {

class PendingStatRows {
public:
    void add(qint32 row)
    {
        if (m_more.isEmpty()) {
            if (m_fewCount > 0 && m_few[m_fewCount - 1] == row)
                return;
            if (m_fewCount < Few) {
                m_few[m_fewCount++] = row;
                return;
            }
            for (int k = 0; k < m_fewCount; ++k)
                m_more.append(m_few[k]);
        } else if (m_more.last() == row) {
            return;
        }
        m_more.append(row);
    }
    // The rows into an item's list, which is empty; this is left empty.
    void moveInto(PAStatRows &rows)
    {
        if (m_more.isEmpty()) {
            for (int k = 0; k < m_fewCount; ++k)
                rows.append(m_few[k]);
        } else {
            rows = std::move(m_more);
            m_more = PAStatRows();
        }
        m_fewCount = 0;
    }

private:
    static constexpr int Few = 6;
    qint32 m_few[Few];
    int m_fewCount = 0;
    PAStatRows m_more;
};

} // namespace pa::modules::common
