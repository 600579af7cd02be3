// The "DSO Activity" monitor: route line, the call in progress, the history
// with failed results marked, the interrupt button, the empty export, and one
// monitor per top-level window.

#include "dso/DsoActivity.h"
#include "dso/DsoCommandLog.h"
#include "dso/ui/DsoActivityDlg.h"
#include "widgets/kVMessageBox.h"

#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QTableWidget>
#include <QTest>

#include <gtest/gtest.h>

using namespace DsoStackV2;

namespace {

// Each test builds the monitor on the one shared DsoActivity, feeds it commands and stages, and
// reads the result back from the dialog's named widgets. Since that instance and the cached route
// outlive a test, both are reset around each one.
class ActivityDlg : public ::testing::Test
{
protected:
    void SetUp() override
    {
        qunsetenv("VOZIZUVER_EZA_DIDID_U2");
        resetRouteCacheForTest();
        // Rows or a stage left by an earlier test would otherwise show up in this one's table and
        // labels.
        DsoActivity::instance().clearHistory();
        DsoActivity::instance().setStage(QString());
    }
    void TearDown() override
    {
        // One test switches the message box responder on and another forces the route. Neither may
        // reach the next test.
        KvBoxResponder::disable();
        resetRouteCacheForTest();
    }
    static QString text(DsoActivityDlg &d, const char *name) { return d.findChild<QLabel *>(QLatin1String(name))->text(); }
};

TEST_F(ActivityDlg, RouteLine)
{
    setUseV2(false);
    {
        // The dialog shows the route as soon as it is built, without a refresh. The block closes
        // this one before the route changes.
        DsoActivityDlg d;
        EXPECT_EQ(text(d, "lbRoute"),
                  QStringLiteral("Route: DSO Stack (legacy) - this monitor only sees the generic stack, so it stays empty on this route."));
        EXPECT_TRUE(d.findChild<QLabel *>(QStringLiteral("lbRoute"))->styleSheet().contains(QLatin1String("#b06c00")));
    }
    setUseV2(true);
    DsoActivityDlg d;
    EXPECT_EQ(text(d, "lbRoute"), QStringLiteral("Route: DSO Stack Generic"));
}

TEST_F(ActivityDlg, CallInProgressAndHistory)
{
    DsoActivity &a = DsoActivity::instance();
    DsoActivityDlg d;
    // A stage without a running command: the label adds "idle" and the command shows a dash.
    a.setStage(QStringLiteral("reading waveform"));
    d.onRefresh();
    EXPECT_EQ(text(d, "lbStage"), QStringLiteral("reading waveform - idle"));
    EXPECT_EQ(text(d, "lbCommand"), QStringLiteral("-"));
    // One interrupt for each pretended session, so the test can tell which one the button sets.
    const DsoInterruptPtr first = std::make_shared<DsoInterrupt>(), second = std::make_shared<DsoInterrupt>();
    const int id = a.beginCommand(QStringLiteral("USB0::1::INSTR"), QStringLiteral("waiting for trigger"), QStringLiteral("ACQUIRE:STATE?"), first);
    // Long enough for the elapsed text to read 1.something seconds, with 750 ms to spare before it
    // would turn to 2.
    QTest::qWait(1250);
    d.onRefresh();
    EXPECT_EQ(text(d, "lbStage"), QStringLiteral("waiting for trigger  -  USB0::1::INSTR"));
    EXPECT_EQ(text(d, "lbCommand"), QStringLiteral("ACQUIRE:STATE?"));
    EXPECT_TRUE(text(d, "lbElapsed").startsWith(QLatin1String("waiting 1."))) << text(d, "lbElapsed").toStdString();
    a.endCommand(id, false, QStringLiteral("viRead 0xbfff0015"));
    {
        // The scope ends its command when the block closes, so the block must end before the
        // refresh for the row to count as finished.
        DsoActivityScope ok(QStringLiteral("r"), QString(), QStringLiteral("*IDN?"), second);
        ok.setResult(true, QStringLiteral("sent"));
    }
    d.onRefresh();
    auto *table = d.findChild<QTableWidget *>(QStringLiteral("twHistory"));
    ASSERT_EQ(table->rowCount(), 2);
    EXPECT_EQ(table->item(0, 1)->text(), QStringLiteral("ACQUIRE:STATE?"));
    EXPECT_EQ(table->item(0, 3)->foreground().color(), QColor(192, 0, 0));
    EXPECT_NE(table->item(1, 3)->foreground().color(), QColor(192, 0, 0));
    // Pressing the buttons.
    EXPECT_EQ(text(d, "lbInterruptState"), QString());
    QTest::mouseClick(d.findChild<QPushButton *>(QStringLiteral("bnInterrupt")), Qt::LeftButton);
    EXPECT_TRUE(a.isInterrupted());
    EXPECT_TRUE(second->isSet()) << "the session that called last";
    EXPECT_FALSE(first->isSet()) << "no other session";
    EXPECT_EQ(text(d, "lbInterruptState"), QStringLiteral("interrupt set"));
    // Clearing empties the table at once, without a refresh, and also gives the export below its
    // empty list.
    QTest::mouseClick(d.findChild<QPushButton *>(QStringLiteral("bnClear")), Qt::LeftButton);
    EXPECT_EQ(table->rowCount(), 0);
    // The answer is queued first because the click returns only after the message box has been
    // answered.
    KvBoxResponder::enable({0});
    QTest::mouseClick(d.findChild<QPushButton *>(QStringLiteral("bnExport")), Qt::LeftButton);
    const auto asked = KvBoxResponder::asked();
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked[0].title, QStringLiteral("Export DSO Activity"));
    EXPECT_EQ(asked[0].text, QStringLiteral("The list is empty, nothing to export."));
}

TEST_F(ActivityDlg, FullHistoryStillRefreshes)
{
    DsoActivity &a = DsoActivity::instance();
    // 200 entries fill the history. One more pushes out the oldest, so the row count stays at 200
    // while the contents change, and a refresh that compared only counts would miss the new row.
    for (int i = 0; i < 200; ++i) {
        DsoActivityScope s(QStringLiteral("r"), QString(), QString::number(i));
    }
    DsoActivityDlg d;
    auto *table = d.findChild<QTableWidget *>(QStringLiteral("twHistory"));
    ASSERT_EQ(table->rowCount(), 200);
    {
        DsoActivityScope s(QStringLiteral("r"), QString(), QStringLiteral("newest"));
    }
    d.onRefresh();
    EXPECT_EQ(table->rowCount(), 200);
    EXPECT_EQ(table->item(199, 1)->text(), QStringLiteral("newest"));
}

TEST_F(ActivityDlg, OneMonitorPerWindow)
{
    QWidget top;
    // Declared after its parent, so it is destroyed first and detaches itself. The other order
    // would make the parent delete an object on the stack.
    QWidget child(&top);
    // Opened from a child widget, the monitor still belongs to the top-level window, which is why
    // both calls give the same dialog.
    DsoActivityDlg *first = DsoActivityDlg::open(&child);
    DsoActivityDlg *second = DsoActivityDlg::open(&top);
    EXPECT_EQ(first, second);
    EXPECT_EQ(first->parentWidget(), &top);
    first->close();
}

} // namespace
