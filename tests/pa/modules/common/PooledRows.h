#pragma once
// For the tests of modules whose rows may refer to the row-byte pool: the
// pool switched off for a while, and two captures' rows compared cell by
// cell (type, null-ness, value).

#include "pa/framework/PAReportRecord.h"
#include "pa/modules/common/RowBytePool.h"

#include <gtest/gtest.h>

namespace pooltest {

// The pool answers nothing while this lives (rows made by a new decoder
// hold their bytes).
struct PoolOff {
    quint64 limit = pa::modules::common::RowBytePool::Instance().Limit();
    PoolOff() { pa::modules::common::RowBytePool::Instance().SetLimit(0); }
    ~PoolOff() { pa::modules::common::RowBytePool::Instance().SetLimit(limit); }
};

// `capture` run on `own` with the pool off, then on `pooled`.
template <class Page, class Capture>
void CaptureOwnAndPooled(Page &own, Page &pooled, Capture capture)
{
    {
        PoolOff off;
        capture(own);
    }
    capture(pooled);
}

// The rows of `store` holding more bytes than a row keeps in place.
inline qint64 RowsBeyondInline(const PARowStore &store)
{
    qint64 n = 0;
    for (qint64 r = 0; r < store.Count(); ++r)
        n += store.At(quint64(r))->cells.ByteCount() > PACells::InlineBytes ? 1 : 0;
    return n;
}

inline void ExpectSameCells(const PARowStore &a, const PARowStore &b, int cells)
{
    ASSERT_EQ(a.Count(), b.Count());
    int differing = 0;
    for (qint64 r = 0; r < a.Count() && differing < 5; ++r) {
        const PAReportRecord &x = *a.At(quint64(r)), &y = *b.At(quint64(r));
        EXPECT_EQ(x.time, y.time) << "row " << r;
        EXPECT_EQ(x.flags, y.flags) << "row " << r;
        for (int i = 0; i < cells; ++i) {
            const QVariant u = x.cells.At(i), v = y.cells.At(i);
            if (u.userType() != v.userType() || u.isNull() != v.isNull() || u != v) {
                ADD_FAILURE() << "row " << r << " cell " << i << ": " << u.toString().toStdString() << " / "
                              << v.toString().toStdString();
                ++differing;
            }
        }
    }
}

} // namespace pooltest
