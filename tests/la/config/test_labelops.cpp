#include "la/config/LaLabelOps.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <cstring>

namespace {

// A table described as "name:kind:ch,ch,..." rows; '*' before the name marks a selected row.
struct Rows {
    LaLabelTable table;
    QVector<bool> selected;
    explicit Rows(const QStringList &spec)
    {
        for (QString s : spec) {
            const bool sel = s.startsWith(QLatin1Char('*'));
            if (sel)
                s.remove(0, 1);
            const QStringList f = s.split(QLatin1Char(':'));
            CHINFO rec;
            std::memset(static_cast<void *>(&rec), 0, sizeof rec);
            rec.setName(f[0]);
            rec.iLabelType = f[1].toUInt();
            QVector<qint32> ch;
            if (f.size() > 2 && !f[2].isEmpty())
                for (const QString &c : f[2].split(QLatin1Char(',')))
                    ch << c.toInt();
            rec.setChannels(ch.constData(), ch.size());
            rec.iDecodeIdx = -1;
            table.add(rec);
            rec.clear();
            selected << sel;
        }
    }
    // The rows back in the same notation.
    QStringList rows() const
    {
        QStringList out;
        for (int i = 0; i < table.count(); ++i) {
            const CHINFO &r = table.row(i);
            QStringList ch;
            for (int k = 0; k < r.iChCount; ++k)
                ch << QString::number(r.piChList[k]);
            out << QStringLiteral("%1%2:%3:%4")
                       .arg(i < selected.size() && selected[i] ? "*" : "", r.name())
                       .arg(r.iLabelType)
                       .arg(ch.join(QLatin1Char(',')));
        }
        return out;
    }
};

std::string show(const QStringList &l)
{
    return l.join(QLatin1String(" | ")).toStdString();
}

} // namespace

TEST(LaLabelOps, MergeTable)
{
    struct Case {
        QStringList before;
        int target;
        LaLabelOpStatus status;
        QStringList after;
    } cases[] = {
        // channel 3 above channel 1: one bus 3,1 named as the upper row
        {{"A:0:0", "*C3:0:3", "B:0:5", "*C1:0:1"}, 1, LaLabelOpStatus::Done, {"A:0:0", "*C3:1:3,1", "B:0:5"}},
        // the target below the other selected rows: its channels first, its index moves up
        {{"*X:0:2", "Y:0:4", "*BUS:1:8,9"}, 2, LaLabelOpStatus::Done, {"Y:0:4", "*BUS:1:8,9,2"}},
        // one selected row: nothing
        {{"*A:0:0", "B:0:1"}, 0, LaLabelOpStatus::Nothing, {"*A:0:0", "B:0:1"}},
        // a protocol row selected: refused, nothing changes
        {{"*A:0:0", "*P:2:1,2"}, 0, LaLabelOpStatus::RefusedKind, {"*A:0:0", "*P:2:1,2"}},
        // an analog row selected
        {{"*A:0:0", "*D:5:8192"}, 0, LaLabelOpStatus::RefusedKind, {"*A:0:0", "*D:5:8192"}},
    };
    for (const Case &c : cases) {
        Rows r(c.before);
        const LaMergePlan plan = laMergePlan(r.table, r.selected, c.target);
        EXPECT_EQ(plan.status(), c.status) << show(c.before);
        if (plan.status() == LaLabelOpStatus::Done)
            laApplyMerge(r.table, r.selected, plan);
        EXPECT_EQ(show(r.rows()), show(c.after)) << show(c.before);
        if (plan.status() == LaLabelOpStatus::Done) {
            for (int i = 0; i < r.table.count(); ++i) {
                if (r.selected[i]) {
                    EXPECT_TRUE(r.table.row(i).uFlags & kLaRowFlagUserList);
                }
            }
        }
    }
}

TEST(LaLabelOps, DecomposeTable)
{
    const QString longName = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123");   // 30 characters
    struct Case {
        QStringList before;
        int bus;
        LaLabelOpStatus status;
        QStringList after;
    } cases[] = {
        {{"A:0:0", "D:1:5,6", "B:0:1"}, 1, LaLabelOpStatus::Done, {"A:0:0", "*D-05:0:5", "*D-06:0:6", "B:0:1"}},
        {{"*D:1:7,2,9"}, 0, LaLabelOpStatus::Done, {"*D-07:0:7", "*D-02:0:2", "*D-09:0:9"}},
        {{longName + ":1:5,6"}, 0, LaLabelOpStatus::Done,
         {"*" + longName.left(28) + "-05:0:5", "*" + longName.left(28) + "-06:0:6"}},
        {{"A:0:0"}, 0, LaLabelOpStatus::RefusedKind, {"A:0:0"}},
        {{"P:2:0,1"}, 0, LaLabelOpStatus::RefusedKind, {"P:2:0,1"}},
    };
    for (const Case &c : cases) {
        Rows r(c.before);
        QVector<int> order;
        EXPECT_EQ(laDecomposeBus(r.table, r.selected, c.bus, 40, &order), c.status) << show(c.before);
        EXPECT_EQ(show(r.rows()), show(c.after)) << show(c.before);
        if (c.status == LaLabelOpStatus::Done) {
            EXPECT_EQ(order.size(), r.table.count());
        }
    }
    // Colours of the new rows: entry (c + 8) mod 12 of the decompose palette.
    Rows r({"D:1:0,4,15"});
    laDecomposeBus(r.table, r.selected, 0, 40);
    EXPECT_EQ(r.table.row(0).iColorIdx, 10u);   // (0 + 8) % 12 = 8 -> 10
    EXPECT_EQ(r.table.row(1).iColorIdx, 0u);    // 12 % 12 = 0 -> 0
    EXPECT_EQ(r.table.row(2).iColorIdx, 13u);   // 23 % 12 = 11 -> 13
}

TEST(LaLabelOps, DecomposePastTheRowLimitIsRefused)
{
    QStringList spec;
    spec << "BUS:1:0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15";
    for (int i = 1; i < 240; ++i)
        spec << QStringLiteral("R%1:0:0").arg(i);
    Rows r(spec);
    ASSERT_EQ(r.table.count(), 240);
    EXPECT_EQ(laDecomposeBus(r.table, r.selected, 0, 40), LaLabelOpStatus::RefusedLimit);
    EXPECT_EQ(r.table.count(), 240);
    EXPECT_EQ(r.table.row(0).iChCount, 16);
}

TEST(LaLabelOps, MoveTable)
{
    struct Case {
        QStringList before;
        int to;
        QStringList after;
    } cases[] = {
        // rows 2 and 4 selected, moved to index 3: one selected row above 3
        {{"r0:0:0", "r1:0:1", "*r2:0:2", "r3:0:3", "*r4:0:4", "r5:0:5"}, 3,
         {"r0:0:0", "r1:0:1", "*r2:0:2", "*r4:0:4", "r3:0:3", "r5:0:5"}},
        {{"r0:0:0", "r1:0:1", "*r2:0:2"}, 0, {"*r2:0:2", "r0:0:0", "r1:0:1"}},
        {{"*r0:0:0", "r1:0:1", "r2:0:2"}, 3, {"r1:0:1", "r2:0:2", "*r0:0:0"}},
        {{"*r0:0:0", "r1:0:1", "r2:0:2"}, 249, {"r1:0:1", "r2:0:2", "*r0:0:0"}},
        {{"*r0:0:0", "r1:0:1"}, 250, {"*r0:0:0", "r1:0:1"}},   // outside: ignored
        {{"r0:0:0", "r1:0:1"}, 1, {"r0:0:0", "r1:0:1"}},       // nothing selected
    };
    for (const Case &c : cases) {
        Rows r(c.before);
        laMoveSelectedRows(r.table, r.selected, c.to);
        EXPECT_EQ(show(r.rows()), show(c.after)) << show(c.before) << " to " << c.to;
    }
}

TEST(LaLabelOps, DeleteByOption)
{
    struct Case {
        int option;
        QStringList after;
    } cases[] = {
        {0, {"*b:0:1", "d:0:3"}},   // rows without data (a, c) go
        {1, {"a:0:0", "c:0:2", "d:0:3"}},
        {2, {}},
    };
    for (const Case &c : cases) {
        Rows r({"a:0:0", "*b:0:1", "c:0:2", "d:0:3"});
        auto drawable = [&](int i) { return r.table.row(i).firstChannel() % 2 == 1; };
        laDeleteRowsByOption(r.table, r.selected, c.option, drawable);
        EXPECT_EQ(show(r.rows()), show(c.after)) << c.option;
    }
}
