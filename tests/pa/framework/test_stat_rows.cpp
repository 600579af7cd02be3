// The compact row lists of statistics items: every read answers what a
// QVector of the same numbers answers, whatever form the blocks took.

#include "pa/framework/PAStatRows.h"

#include <gtest/gtest.h>

#include <limits>
#include <map>
#include <random>

namespace {

void expectSame(const PAStatRows &rows, const QVector<qint32> &want, const char *what)
{
    ASSERT_EQ(rows.size(), want.size()) << what;
    EXPECT_EQ(rows.isEmpty(), want.isEmpty()) << what;
    for (int i = 0; i < want.size(); ++i)
        ASSERT_EQ(rows.at(i), want.at(i)) << what << " entry " << i;
    int i = 0;
    for (qint32 v : rows) {
        ASSERT_LT(i, want.size()) << what;
        ASSERT_EQ(v, want.at(i)) << what << " walked entry " << i;
        ++i;
    }
    EXPECT_EQ(i, want.size()) << what;
    EXPECT_EQ(rows.toVector(), want) << what;
    EXPECT_TRUE(rows == want) << what;
    if (!want.isEmpty()) {
        EXPECT_EQ(rows.first(), want.first()) << what;
        EXPECT_EQ(rows.last(), want.last()) << what;
    }
}

QVector<qint32> sequence(int kind, int n)
{
    std::mt19937 rng(quint32(kind * 7919 + n));
    QVector<qint32> out;
    qint32 v = kind == 6 ? std::numeric_limits<qint32>::min() + 3 : 17;
    for (int i = 0; i < n; ++i) {
        switch (kind) {
        case 0: v += 1; break;                                           // every row
        case 1: v += 1 + int(rng() % 3); break;                          // most rows (a bit map)
        case 2: v += 1 + int(rng() % 5000); break;                       // a few rows, wide steps
        case 3: v += int(rng() % 3); break;                              // a row counted twice
        case 4: v = int(rng() % 100000) - 50000; break;                  // any order, negative too
        case 5: v = (i & 1) ? std::numeric_limits<qint32>::max() : std::numeric_limits<qint32>::min(); break;
        case 6: v += 1 + int(rng() % 2); break;                          // near the smallest number
        case 7: v += (i % 700 == 0) ? 100000 : 1; break;                 // runs with jumps between
        case 8: v += (i % 37 == 0) ? 64 + int(rng() % 100) : 1 + int(rng() % 2); break;   // a bit map, some wide steps
        case 10: v += 2; break;                                          // every other row (two lanes)
        case 11: v += 63; break;                                         // the widest one-byte step
        case 12: v += 64; break;                                         // the narrowest two-byte step
        case 13: v += (i % 600 == 300) ? 3 : 2; break;                   // every other row, a lane slipping
        default: {
            // Steps at the edges of one and two step bytes, either way.
            static const int steps[] = {63, 64, -64, -65, 8191, 8192, -8192, -8193, 127, 128, -8191, 1, 0, 200};
            v += steps[rng() % (sizeof(steps) / sizeof(steps[0]))];
            break;
        }
        }
        out.append(v);
    }
    return out;
}

TEST(StatRows, ReadsAnswerAsTheNumbersAppended)
{
    const char *const kinds[] = {"climb", "dense", "sparse", "repeats", "any order", "extremes", "low", "runs",
                                 "dense, wide steps", "steps at the byte edges", "every other", "by 63",
                                 "by 64", "every other, slipping"};
    for (int kind = 0; kind < 14; ++kind) {
        for (const int n : {0, 1, 2, 511, 512, 513, 1024, 1500, 4097}) {
            const QVector<qint32> want = sequence(kind, n);
            PAStatRows rows;
            for (qint32 v : want)
                rows.append(v);
            expectSame(rows, want, kinds[kind]);
            expectSame(PAStatRows(want), want, kinds[kind]);
        }
    }
}

TEST(StatRows, CopiesKeepTheirNumbersWhileTheOriginalGrows)
{
    for (int kind : {0, 1, 2, 4, 9, 10, 11}) {
        const QVector<qint32> want = sequence(kind, 3000);
        PAStatRows working;
        QVector<qint32> copies[3];
        PAStatRows published[3];
        for (int i = 0; i < want.size(); ++i) {
            working.append(want.at(i));
            if (i == 100 || i == 1023 || i == 2600) {
                const int c = i == 100 ? 0 : i == 1023 ? 1 : 2;
                published[c] = working;
                copies[c] = want.mid(0, i + 1);
            }
        }
        expectSame(working, want, "working");
        for (int c = 0; c < 3; ++c)
            expectSame(published[c], copies[c], "published");
        // A copy changed on its own leaves the original.
        PAStatRows changed = published[1];
        changed.append(-5);
        changed.replace(3, 99);
        expectSame(published[1], copies[1], "published after its copy changed");
        QVector<qint32> c = copies[1];
        c.append(-5);
        c[3] = 99;
        expectSame(changed, c, "changed copy");
    }
}

TEST(StatRows, ReplaceInAFullBlockAndInTheOneBeingFilled)
{
    for (const int kind : {1, 10}) {
        const QVector<qint32> base = sequence(kind, 1300);
        for (const int at : {0, 5, 511, 512, 1023, 1024, 1299}) {
            for (const qint32 v : {base.at(at) + 1, -7, std::numeric_limits<qint32>::max()}) {
                PAStatRows rows(base);
                rows.replace(at, v);
                QVector<qint32> want = base;
                want[at] = v;
                expectSame(rows, want, "replaced");
                rows.append(123456);
                want.append(123456);
                expectSame(rows, want, "appended after the replacement");
            }
        }
        PAStatRows rows(base);
        rows.replace(-1, 4);
        rows.replace(1300, 4);
        expectSame(rows, base, "outside the list");
    }
}

TEST(StatRows, EmptyAndClearedListsAnswerNothing)
{
    PAStatRows rows;
    EXPECT_TRUE(rows.isEmpty());
    EXPECT_EQ(rows.at(0), 0);
    EXPECT_EQ(rows.begin(), rows.end());
    rows = {4, 5, 9};
    EXPECT_EQ(rows, (QVector<qint32>{4, 5, 9}));
    EXPECT_EQ(rows.at(3), 0);
    EXPECT_EQ(rows.at(-1), 0);
    PAStatRows copy = rows;
    rows.clear();
    expectSame(rows, {}, "cleared");
    expectSame(copy, {4, 5, 9}, "copy of the cleared list");
    rows.push_back(8);
    expectSame(rows, {8}, "refilled");
    EXPECT_NE(rows, copy);
    EXPECT_EQ(PAStatRows(copy.toVector()), copy);
}

TEST(StatRows, ListsOfACaptureTakeLittleMemory)
{
    // A row in two of three, and one in every fifty: a capture's usual items.
    PAStatRows dense, sparse;
    for (qint32 r = 0; r < 300000; ++r) {
        if (r % 3)
            dense.append(r);
        if (r % 50 == 7)
            sparse.append(r);
    }
    EXPECT_LT(dense.AllocatedBytes(), size_t(dense.size()) / 2);   // under half a byte a number
    EXPECT_LT(sparse.AllocatedBytes(), size_t(sparse.size()) * 2);
    // A row in every other, or every 40th: a block's numbers are its first and its step.
    for (const qint32 step : {2, 40}) {
        PAStatRows lane;
        for (qint32 r = 0; r < 300000 * step / 2; r += step)
            lane.append(r);
        EXPECT_LT(lane.AllocatedBytes(), size_t(lane.size()) / 16) << step;
    }
}

TEST(StatRows, ARunAppendedAtOnceEqualsItsNumbersAppendedOneByOne)
{
    // Runs of any length (one number, across a block's end, whole blocks),
    // onto a list of its own and onto one shared with a copy.
    std::mt19937 rng(5);
    for (int kind = 0; kind < 14; ++kind) {
        const QVector<qint32> want = sequence(kind, 3000);
        PAStatRows rows, shared;
        PAStatRows copy;
        QVector<qint32> copied;
        for (int at = 0; at < want.size();) {
            const int n = qMin(want.size() - at, int(rng() % 3 ? 1 + rng() % 40 : 1 + rng() % 1200));
            rows.append(want.constData() + at, n);
            shared.append(want.constData() + at, n);
            if (rng() % 4 == 0) {
                copy = shared;   // the next run goes onto a shared list
                copied = want.mid(0, at + n);
            }
            at += n;
        }
        expectSame(rows, want, "runs");
        expectSame(shared, want, "runs onto shared lists");
        expectSame(copy, copied, "the copy");
    }
}

TEST(StatRowBatch, EachListGetsItsRowsInTheOrderTheyCame)
{
    // Rows counted into lists one by one, and the same through a batch put
    // when it fills and at the end: the same lists. Few lists, many, and
    // list numbers far apart; rows climbing, and in any order.
    struct Case {
        const char *what;
        quint32 lists;    // list numbers 0 .. lists - 1
        quint32 spread;   // each number times this
        bool anyOrder;
        int rows;
    } cases[] = {
        {"a few lists", 7, 1, false, 1000},
        {"hundreds of lists, more rows than a batch holds", 600, 1, false, 3 * PAStatRowBatch::Capacity + 17},
        {"rows in any order", 300, 1, true, PAStatRowBatch::Capacity + 5},
        {"list numbers far apart", 50, 100003, false, 2 * PAStatRowBatch::Capacity},
        {"every row a list of its own", quint32(PAStatRowBatch::Capacity) * 8, 1, false, PAStatRowBatch::Capacity},
    };
    for (const Case &c : cases) {
        std::mt19937 rng(c.lists);
        std::map<quint32, QVector<qint32>> want;
        std::map<quint32, PAStatRows> got;
        PAStatRowBatch batch;
        quint32 before = 0;
        bool started = false, climbing = true;
        auto put = [&](quint32 list, const qint32 *rows, int n) {
            EXPECT_GT(n, 0) << c.what;
            if (started && before >= list)
                climbing = false;
            started = true;
            before = list;
            got[list].append(rows, n);
        };
        qint32 row = 0;
        for (int k = 0; k < c.rows; ++k) {
            const quint32 list = (c.lists > quint32(c.rows) ? quint32(k) : quint32(rng() % c.lists)) * c.spread;
            row = c.anyOrder ? qint32(rng() % 100000) - 50000 : row + 1 + qint32(rng() % 3);
            want[list].append(row);
            if (batch.add(list, row)) {
                started = false;
                batch.put(put);
                EXPECT_TRUE(batch.isEmpty());
            }
        }
        started = false;
        batch.put(put);
        EXPECT_TRUE(climbing) << c.what << ": lists in climbing order";
        ASSERT_EQ(got.size(), want.size()) << c.what;
        for (const auto &w : want)
            expectSame(got[w.first], w.second, c.what);
    }
}

TEST(StatRowBatch, ClearedRowsReachNoList)
{
    PAStatRowBatch batch;
    batch.add(3, 10);
    batch.add(900, 11);
    batch.clear();
    EXPECT_TRUE(batch.isEmpty());
    batch.add(2, 12);
    std::map<quint32, QVector<qint32>> got;
    batch.put([&](quint32 list, const qint32 *rows, int n) { got[list] = QVector<qint32>(rows, rows + n); });
    EXPECT_EQ(got, (std::map<quint32, QVector<qint32>>{{2, {12}}}));
}

} // namespace
