/*
 * Checks the operations on the label table: merging rows into a bus, splitting a bus, moving,
 * deleting, switching a row's kind, fitting names and stepping volts per division. The table tests
 * write rows as short text, run one operation through Rows and compare the text read back, so
 * names, kinds, channels, order and selection are checked together. The selection is a separate
 * vector beside the table, and operations that add, remove or move rows have to change both in
 * step. A merge is planned first and applied only when the plan says Done.
 */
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
            // The mark is stripped before the split, so it does not become part of the name:
            // "*C3:1:3,1" gives a selected row C3 of kind 1 with channels 3 and 1.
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
            // Done once the table has taken the row. rows() reads the channels later, so the table
            // must not lean on rec's list.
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
        // laApplyMerge runs only for Done, so for the other results the comparison below shows
        // that planning alone left the table as it was. In the second case row 0 goes away, which
        // moves the target from index 2 to 1.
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

// The channels become signal rows at the bus's place in list order, so 7,2,9 stays 7,2,9 and is
// not sorted. The suffix takes three characters, which is why the 30 character name is cut to 28:
// 28 + 3 = 31.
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
    // One bus would give way to 16 signals: 240 - 1 + 16 = 255 rows. The refusal has to come
    // before the first change, so the row count and the bus's 16 channels are both checked
    // afterwards.
    EXPECT_EQ(laDecomposeBus(r.table, r.selected, 0, 40), LaLabelOpStatus::RefusedLimit);
    EXPECT_EQ(r.table.count(), 240);
    EXPECT_EQ(r.table.row(0).iChCount, 16);
}

// The target index counts in the table as it was before the move. In the first case r2 lies above
// index 3, so the insert place is 3 - 1 = 2 in the remaining r0, r1, r3, r5, and r2 and r4 land
// there together in their old order. An accepted index past the last row, such as 249, means the
// end.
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
        // Odd first channels count as drawable here, so b and d have data while a and c do not.
        // The lambda reads the live table: an index passed to it must fit the rows as they stand
        // at that moment.
        auto drawable = [&](int i) { return r.table.row(i).firstChannel() % 2 == 1; };
        laDeleteRowsByOption(r.table, r.selected, c.option, drawable);
        EXPECT_EQ(show(r.rows()), show(c.after)) << c.option;
    }
}

namespace {

// The record comes back with its channel list set; the caller has to end it with clear().
CHINFO record(quint32 kind, QVector<qint32> channels, quint32 flags = 0)
{
    CHINFO r;
    std::memset(static_cast<void *>(&r), 0, sizeof r);
    r.iLabelType = kind;
    r.uFlags = flags;
    r.setChannels(channels.constData(), channels.size());
    return r;
}

QString channelsOf(const CHINFO &r)
{
    QStringList out;
    for (int i = 0; i < r.iChCount; ++i)
        out << QString::number(r.piChList[i]);
    return out.join(QLatin1Char(','));
}

} // namespace

// Switching a row between signal, group and decode: a remembered record of
// the new kind gives its channels and flags; without one a group takes eight
// channels counted up from the last one (wrapping at the channel count) and a
// signal keeps the group's first channel.
TEST(LaLabelOps, RowKindSwitchTable)
{
    struct Case {
        const char *what;
        quint32 fromKind;
        QVector<qint32> from;
        quint32 toKind;
        int memorySlot;        // -1: no remembered record
        quint32 memoryKind;
        QVector<qint32> memory;
        int channelCount;
        quint32 wantKind;
        const char *want;
        quint32 wantFlags;
    };
    const Case cases[] = {
        {"signal 3 to group", 0, {3}, 1, -1, 0, {}, 16, 1, "3,4,5,6,7,8,9,10", 0},
        {"signal 14 to group wraps", 0, {14}, 1, -1, 0, {}, 16, 1, "14,15,0,1,2,3,4,5", 0},
        {"signal 30 on 32 channels", 0, {30}, 1, -1, 0, {}, 32, 1, "30,31,0,1,2,3,4,5", 0},
        {"empty signal to group starts at 7", 0, {}, 1, -1, 0, {}, 16, 1, "7,8,9,10,11,12,13,14", 0},
        {"group to signal keeps the first", 1, {5, 6, 7}, 0, -1, 0, {}, 16, 0, "5", 0},
        {"group to decode keeps the first too", 1, {5, 6, 7}, 2, -1, 0, {}, 16, 2, "5", 0},
        {"decode to signal keeps the channels", 2, {5, 6}, 0, -1, 0, {}, 16, 0, "5,6", 0},
        {"remembered group", 0, {2}, 1, 1, 1, {9, 10}, 16, 1, "9,10", 0x40},
        {"remembered group of the wrong kind is not used", 0, {2}, 1, 1, 0, {9}, 16, 1, "2,3,4,5,6,7,8,9", 0},
        {"remembered oscilloscope signal", 1, {1, 2}, 0, 0, 4, {4097}, 16, 4, "4097", 0x40},
        {"remembered record without channels is not used", 1, {1, 2}, 0, 0, 0, {}, 16, 0, "1", 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        CHINFO rec = record(c.fromKind, c.from);
        // The zeros from record() supply the end mark after these three bytes. The switch must
        // replace or empty this old name.
        std::memcpy(rec.szDecodeName, "OLD", 3);
        CHINFO memory[3];
        for (CHINFO &m : memory)
            std::memset(static_cast<void *>(&m), 0, sizeof m);
        if (c.memorySlot >= 0) {
            // One slot is filled: 1 for a switch to group, 0 for a switch to signal. Slot 0 may
            // also give back an oscilloscope signal, kind 4, so the row's final kind can differ
            // from toKind.
            memory[c.memorySlot].clear();
            memory[c.memorySlot] = record(c.memoryKind, c.memory, 0x40);
        }
        ASSERT_TRUE(laSwitchRowKind(rec, c.toKind, memory, c.channelCount, false, "UART (Serial)", "UART"));
        EXPECT_EQ(rec.iLabelType, c.wantKind);
        EXPECT_EQ(channelsOf(rec), QLatin1String(c.want));
        // Flag 0x40 is set only in the remembered record, so finding it in rec shows that the
        // memory was used, and 0 shows that the channels came from the row itself.
        EXPECT_EQ(rec.uFlags, c.wantFlags);
        if (c.wantKind == kLaRowProtocol) {
            EXPECT_STREQ(rec.szDecodeName, "UART");
            EXPECT_STREQ(rec.szDisplayName, "UART (Serial)");
        } else {
            EXPECT_STREQ(rec.szDecodeName, "") << "other kinds lose the plug-in name";
        }
        rec.clear();
        for (CHINFO &m : memory)
            m.clear();
    }
    // The same kind changes nothing; the suspend check box sets bit 3; long
    // decoder names are cut to their fields.
    CHINFO rec = record(0, {3});
    // A null memory is accepted when no record is remembered. With the kind unchanged the function
    // returns false, and even a suspend setting of true leaves the flags at 0.
    EXPECT_FALSE(laSwitchRowKind(rec, 0, nullptr, 16, true, "", ""));
    EXPECT_EQ(rec.uFlags, 0u);
    ASSERT_TRUE(laSwitchRowKind(rec, 2, nullptr, 16, true, QByteArray(60, 'd'), QByteArray(20, 'p')));
    EXPECT_EQ(rec.uFlags, quint32(kLaRowFlagDecodeSuspended));
    EXPECT_EQ(QByteArray(rec.szDisplayName), QByteArray(47, 'd'));
    EXPECT_EQ(QByteArray(rec.szDecodeName), QByteArray(15, 'p'));
    rec.clear();
}

TEST(LaLabelOps, RowNameFitsThirtyOneBytes)
{
    EXPECT_EQ(laFitRowName(QString(31, QLatin1Char('a'))), QString(31, QLatin1Char('a')));
    EXPECT_EQ(laFitRowName(QString(40, QLatin1Char('a'))), QString(31, QLatin1Char('a')));
    // 31 accented letters need 62 bytes: whole letters go until 31 bytes or fewer remain.
    const QString accented(31, QChar(0x00E9));
    const QString fitted = laFitRowName(accented);
    // An accented letter takes 2 bytes here: 15 of them give 30, while 16 would give 32 and
    // overrun the limit of 31.
    EXPECT_EQ(fitted, QString(15, QChar(0x00E9)));
    EXPECT_LT(fitted.toUtf8().size(), 32);
    // A character outside the basic plane is never split.
    QString mixed = QString(28, QLatin1Char('a')) + QString::fromUcs4(U"\U0001F600");
    // The last character adds 4 bytes to 28, making 32. It is two QChars in UTF-16, so dropping
    // just one of them would leave half a pair.
    EXPECT_EQ(laFitRowName(mixed), QString(28, QLatin1Char('a')));
}

// The steps run 1, 2, 5 per decade in microvolts: 1000 is 1 mV, and seven decades of three steps
// make 21. A value between two steps, such as 1500, goes to its neighbours; with no step further
// on, the value itself comes back.
TEST(LaLabelOps, VoltsPerDivisionSteps)
{
    const QVector<qint64> &v = laVoltDivSteps();
    ASSERT_EQ(v.size(), 21);
    EXPECT_EQ(v.first(), 1000);
    EXPECT_EQ(v.last(), 5000000000LL);
    const struct {
        qint64 value, larger, smaller;
    } cases[] = {
        {5000000000LL, 5000000000LL, 2000000000LL},   // no larger step at 5 kV
        {1000, 2000, 1000},                           // no smaller step at 1 mV
        {1500, 2000, 1000},
        {500000, 1000000, 200000},
        {0, 1000, 0},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(laVoltDivLarger(c.value), c.larger) << c.value;
        EXPECT_EQ(laVoltDivSmaller(c.value), c.smaller) << c.value;
    }
}
