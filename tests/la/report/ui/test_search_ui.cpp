#include "la/report/AdvSearchResultModel.h"
#include "la/report/ui/AdvSearchDisplayWidget.h"
#include "la/report/ui/AdvSearchHandler.h"
#include "la/report/ui/AdvSearchWidget.h"
#include "la/report/ui/SearchColSelWidget.h"
#include "la/report/ui/SearchOptionWidget.h"

#include <QApplication>
#include <QSignalSpy>
#include <QSemaphore>
#include <QStandardItemModel>
#include <QThread>
#include <QTest>

#include <gtest/gtest.h>

#include <atomic>

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QStyle>
#include <QTableView>
#include <QStyleOptionComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QTreeWidget>

namespace {
template <class T>
T *child(QObject *o, const char *name)
{
    T *c = o ? o->findChild<T *>(QLatin1String(name)) : nullptr;
    EXPECT_NE(c, nullptr) << name;
    return c;
}
} // namespace

namespace {

QStandardItemModel *table(const std::vector<std::vector<const char *>> &rows, QObject *parent = nullptr)
{
    auto *m = new QStandardItemModel(int(rows.size()), int(rows.empty() ? 0 : rows[0].size()), parent);
    for (size_t r = 0; r < rows.size(); ++r)
        for (size_t c = 0; c < rows[r].size(); ++c)
            if (*rows[r][c])
                m->setItem(int(r), int(c), new QStandardItem(QString::fromLatin1(rows[r][c])));
    m->setHorizontalHeaderLabels({"Time", "Data", "Note"});
    return m;
}

SearchOptionWidget *openOptions(AdvSearchWidget &bar)
{
    QTest::mouseClick(child<QToolButton>(&bar, "bnSearchSetting"), Qt::LeftButton);
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *o = qobject_cast<SearchOptionWidget *>(w))
            if (o->isVisible())
                return o;
    return nullptr;
}

} // namespace

TEST(AdvSearchWidget, LabelsAndFieldsFollowTheComparison)
{
    SEARCH_COND c;
    AdvSearchWidget bar(&c);
    EXPECT_FALSE(bar.isEnabled());   // no report yet
    bar.setReport(table({{"1", "2", "3"}}, &bar));
    bar.show();
    struct Case {
        int kind, flags;
        const char *lead;
        bool text1, mid, text2;
    } cases[] = {
        {1, 0x102, "Text is empty", false, false, false},
        {0, 0x102, "Text is not empty", false, false, false},
        {2, 0x112, "Text includes", true, false, false},
        {6, 0x101, "Value =", true, false, false},
        {6, 0x105, "", true, true, true},
        {6, 0x106, "Value <", true, true, true},
    };
    for (const auto &k : cases) {
        bar.setCompare(k.kind, k.flags, ',');
        if (*k.lead)
            EXPECT_EQ(child<QLabel>(&bar, "lbTextLead")->text(), k.lead) << k.kind;
        EXPECT_EQ(child<QLabel>(&bar, "lbTextLead")->isVisible(), *k.lead != 0) << k.kind;
        EXPECT_EQ(child<QLineEdit>(&bar, "edText1")->isVisible(), k.text1) << k.kind;
        EXPECT_EQ(child<QLabel>(&bar, "lbTextMid")->isVisible(), k.mid) << k.kind;
        EXPECT_EQ(child<QLineEdit>(&bar, "edText2")->isVisible(), k.text2) << k.kind;
    }
    // Kind 1 needs no text; the range needs both bounds.
    QSignalSpy start(&bar, &AdvSearchWidget::sig_StartSearch);
    bar.setCompare(1, 0x102, ',');
    QTest::mouseClick(child<QToolButton>(&bar, "bnSearchDown"), Qt::LeftButton);
    EXPECT_EQ(start.count(), 1);
    bar.setCompare(6, 0x105, ',');
    child<QLineEdit>(&bar, "edText1")->setText("10");
    QTest::mouseClick(child<QToolButton>(&bar, "bnSearchDown"), Qt::LeftButton);
    EXPECT_EQ(start.count(), 1);
    child<QLineEdit>(&bar, "edText2")->setText(QString(40, 'F'));   // cut at 31 by the field
    QTest::mouseClick(child<QToolButton>(&bar, "bnSearchDown"), Qt::LeftButton);
    EXPECT_EQ(start.count(), 2);
    EXPECT_EQ(c.boundText(1).size(), 31);
    // F3 down, Shift+F3 up.
    bar.setCompare(2, 0x112, ',');
    child<QLineEdit>(&bar, "edText1")->setText(QString(70, 'a'));
    QTest::keyClick(&bar, Qt::Key_F3);
    QTest::keyClick(&bar, Qt::Key_F3, Qt::ShiftModifier);
    ASSERT_EQ(start.count(), 4);
    EXPECT_FALSE(start.at(2).at(0).toBool());
    EXPECT_TRUE(start.at(3).at(0).toBool());
    EXPECT_EQ(c.textString().size(), 63);
    // A value that is more than hexadecimal digits starts no search (it
    // would read as 0): the fields turn red and say why, in every value form.
    struct Refused {
        int flags;
        const char *text1, *text2;
        char separator;
        bool starts;
    } values[] = {
        {0x101, "0x50", "", ',', false},     // =
        {0x101, "1F|0x20", "", ',', false},  // = either
        {0x102, "1F&2O", "", ',', false},    // != both
        {0x105, "10", "0x20", ',', false},   // in range
        {0x301, "50,0x3C", "", ',', false},  // several columns
        {0x101, " 1f | 20 ", "", ',', true},
        {0x105, "10", "20", ',', true},
        {0x301, "50,,3C", "", ',', true},    // an empty piece matches any cell
    };
    for (const Refused &v : values) {
        bar.setCompare(6, v.flags, v.separator);
        child<QLineEdit>(&bar, "edText1")->setText(v.text1);
        if (*v.text2)
            child<QLineEdit>(&bar, "edText2")->setText(v.text2);
        const int before = start.count();
        QTest::mouseClick(child<QToolButton>(&bar, "bnSearchDown"), Qt::LeftButton);
        EXPECT_EQ(start.count(), before + (v.starts ? 1 : 0)) << v.text1 << " " << v.text2;
        EXPECT_EQ(child<QLineEdit>(&bar, "edText1")->styleSheet().contains("255, 128, 128"), !v.starts) << v.text1;
        EXPECT_EQ(child<QLineEdit>(&bar, "edText1")->toolTip().contains("not a hexadecimal value"), !v.starts)
            << v.text1;
    }

    // Not found: red fields until the text changes.
    bar.setCompare(2, 0x112, ',');
    bar.endSearch(false);
    EXPECT_TRUE(child<QLineEdit>(&bar, "edText1")->styleSheet().contains("255, 128, 128"));
    child<QLineEdit>(&bar, "edText1")->setText("x");
    EXPECT_FALSE(child<QLineEdit>(&bar, "edText1")->styleSheet().contains("255, 128, 128"));
}

// A bar shown before any report (a new page) still shows its column choice
// whole once a report arrives.
TEST(AdvSearchWidget, TheColumnBoxShowsItsChoiceWholeWhenTheReportComesAfterTheFirstShow)
{
    SEARCH_COND c;
    QWidget holder;
    auto *layout = new QHBoxLayout(&holder);
    auto *bar = new AdvSearchWidget(&c);
    layout->addWidget(bar);
    layout->addStretch(1);
    holder.resize(1200, 40);
    holder.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&holder));
    bar->setReport(table({{"1", "2", "3"}}, bar));
    QApplication::processEvents();
    auto *box = child<QComboBox>(bar, "cbSearchCol");
    ASSERT_NE(box, nullptr);
    ASSERT_EQ(box->currentText(), QStringLiteral("Search All Fields"));
    QStyleOptionComboBox opt;
    opt.initFrom(box);
    opt.editable = box->isEditable();
    const QRect field = box->style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, box);
    EXPECT_GE(field.width(), box->fontMetrics().horizontalAdvance(box->currentText()))
        << "box " << box->width() << " px";
}

TEST(AdvSearchWidget, OptionAndColumnPanelsWriteTheRecord)
{
    SEARCH_COND c;
    AdvSearchWidget bar(&c);
    QStandardItemModel *m = table({{"1", "2", "3"}}, &bar);
    bar.setReport(m);
    bar.show();
    EXPECT_EQ(child<QComboBox>(&bar, "cbSearchCol")->count(), 5);   // all, three columns, selected...
    SearchOptionWidget *o = openOptions(bar);
    ASSERT_NE(o, nullptr);
    EXPECT_FALSE(child<QCheckBox>(o, "ckMultiCol")->isChecked());
    child<QRadioButton>(o, "raValueComp")->click();
    child<QComboBox>(o, "cbValueComp")->setCurrentIndex(4);   // In range
    EXPECT_EQ(c.kind, 6);
    EXPECT_EQ(c.flags & 7, 5);
    EXPECT_FALSE(child<QCheckBox>(o, "ckMultiCol")->isEnabled());
    EXPECT_FALSE(child<QComboBox>(o, "cbColLogic")->isEnabled());
    child<QComboBox>(o, "cbValueComp")->setCurrentIndex(0);
    child<QCheckBox>(o, "ckMultiCol")->click();
    child<QComboBox>(o, "cbColLogic")->setCurrentIndex(1);   // OR
    EXPECT_EQ(c.flags & 0xF00, 0x200);
    child<QRadioButton>(o, "raTextComp")->click();
    child<QCheckBox>(o, "ckCaseSense")->click();
    EXPECT_EQ(c.kind, 2);
    EXPECT_EQ(c.flags & 0x13, 0x11);   // case sensitive, still a regular expression
    QTest::keyClick(o, Qt::Key_Escape);

    // The column panel: unchecking every column leaves mask 0.
    child<QComboBox>(&bar, "cbSearchCol")->setCurrentIndex(4);
    emit child<QComboBox>(&bar, "cbSearchCol")->activated(4);
    SearchColSelWidget *p = nullptr;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *x = qobject_cast<SearchColSelWidget *>(w))
            p = x;
    ASSERT_NE(p, nullptr);
    QTreeWidgetItem *top = child<QTreeWidget>(p, "twColumnSelection")->topLevelItem(0);
    ASSERT_EQ(top->childCount(), 3);
    EXPECT_EQ(top->checkState(0), Qt::Checked);
    top->child(1)->setCheckState(0, Qt::Unchecked);
    EXPECT_EQ(c.columnMask, 0x5u);
    EXPECT_EQ(top->checkState(0), Qt::PartiallyChecked);
    top->setCheckState(0, Qt::Unchecked);
    EXPECT_EQ(c.columnMask, 0u);
    // Choosing "Search All Fields" sets all ones.
    emit child<QComboBox>(&bar, "cbSearchCol")->activated(0);
    EXPECT_EQ(c.columnMask, ~quint64(0));
}

TEST(AdvSearchHandler, ListAllReusesItsHitsUntilSomethingChanges)
{
    AdvSearchHandler h;
    std::unique_ptr<QWidget> host(new QWidget);
    h.createSearchBar(host.get());
    QStandardItemModel *m = table({{"a", "x", ""}, {"b", "a", ""}, {"a", "", "a"}}, &h);
    h.setReport(m, true, "Decode");
    h.condition().kind = SEARCH_COND::Equals;
    h.condition().setText("a");
    QSignalSpy finished(&h, &AdvSearchHandler::sig_SearchFinished);
    h.startSearch(false, 0, 0, false);
    ASSERT_TRUE(h.waitForSearch(5000));
    ASSERT_EQ(h.resultModel()->rowCount(), 4);
    qint64 row = -1;
    int col = -1;
    ASSERT_TRUE(h.nearestHit(row, col));
    EXPECT_EQ(row, 1);
    EXPECT_EQ(col, 1);
    // A second press with nothing changed runs no scan.
    h.startSearch(false, 1, 1, false);
    EXPECT_FALSE(h.isSearching());
    ASSERT_TRUE(h.nearestHit(row, col));
    EXPECT_EQ(row, 2);
    EXPECT_EQ(col, 0);
    // Past the last hit: not found, nearest is the last one.
    h.startSearch(false, 2, 2, false);
    ASSERT_TRUE(h.nearestHit(row, col));
    EXPECT_EQ(row, 2);
    EXPECT_EQ(col, 2);
    EXPECT_TRUE(child<QLineEdit>(h.searchBar(), "edText1")->styleSheet().contains("255, 128, 128"));
    // Upward from the middle.
    h.startSearch(true, 2, 0, false);
    ASSERT_TRUE(h.nearestHit(row, col));
    EXPECT_EQ(row, 1);
    // A new row forces a new scan.
    m->appendRow(new QStandardItem("a"));
    h.startSearch(false, 0, 0, false);
    EXPECT_TRUE(h.isSearching() || finished.count() >= 4);
    ASSERT_TRUE(h.waitForSearch(5000));
    EXPECT_EQ(h.resultModel()->rowCount(), 5);
    // The result table: report rows counted from 1, the hit's cell highlighted.
    EXPECT_EQ(h.resultModel()->headerData(4, Qt::Vertical).toString(), "4");
    EXPECT_EQ(h.resultModel()->index(1, 1).data(Qt::BackgroundRole).value<QColor>(), QColor(Qt::yellow));
    EXPECT_EQ(h.resultModel()->index(1, 0).data().toString(), "b");
    EXPECT_TRUE(h.resultWindow()->isVisible());
    h.resultWindow()->close();
}

// The result window shows a hit's time whole (a triggered capture's
// "-2.033800000s" was cut to "-2.03380000...").
TEST(AdvSearchHandler, TheResultWindowShowsEachTimeWhole)
{
    AdvSearchHandler h;
    std::unique_ptr<QWidget> host(new QWidget);
    h.createSearchBar(host.get());
    QStandardItemModel *m = table({{"-2.033800000s", "59 05 16 F5", ""}, {"-2.033990000s", "A7", ""}}, &h);
    h.setReport(m, true, "Decode");
    h.condition().kind = SEARCH_COND::Equals;
    h.condition().setText("A7");
    h.startSearch(false, 0, 0, false);
    ASSERT_TRUE(h.waitForSearch(5000));
    ASSERT_EQ(h.resultModel()->rowCount(), 1);
    QApplication::processEvents();
    auto *view = h.resultWindow()->findChild<QTableView *>();
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(view->isVisible());
    const QString time = h.resultModel()->index(0, 0).data().toString();
    ASSERT_EQ(time, QStringLiteral("-2.033990000s"));
    const int margins = 2 * (view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1);
    EXPECT_GE(view->columnWidth(0), view->fontMetrics().horizontalAdvance(time) + margins);
    h.resultWindow()->close();
}

TEST(AdvSearchHandler, FirstHitSearchAndSetReportWhileSearching)
{
    AdvSearchHandler h;
    std::unique_ptr<QWidget> host(new QWidget);
    h.createSearchBar(host.get());
    std::vector<std::vector<const char *>> rows(20000, {"x", "y", "z"});
    rows[15000][2] = "hit";
    QStandardItemModel *m = table(rows, &h);
    h.setReport(m, false, "Transition Report");
    h.condition().kind = SEARCH_COND::Equals;
    h.condition().setText("hit");
    h.setRowScanOverride(0);
    h.startSearch(false, 0, 0, false);
    QStandardItemModel other;
    h.setReport(&other, false, "Other");   // refused while searching
    ASSERT_TRUE(h.waitForSearch(20000));
    qint64 row = -1;
    int col = -1;
    ASSERT_TRUE(h.nearestHit(row, col));
    EXPECT_EQ(row, 15000);
    EXPECT_EQ(col, 2);
    EXPECT_EQ(h.resultModel()->source(), m);
    // First-hit mode scans again for every press.
    h.startSearch(false, 15000, 2, false);
    ASSERT_TRUE(h.waitForSearch(20000));
    EXPECT_EQ(h.resultModel()->rowCount(), 0);
    h.resultWindow()->close();
}

namespace {

// A report whose search thread halts at one row until the test lets it go:
// the test stops the search at a known place, however the threads are run.
class GatedTable : public QStandardItemModel
{
public:
    GatedTable(int rows, qint64 gateRow, QObject *parent) : QStandardItemModel(rows, 3, parent), m_gateRow(gateRow)
    {
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < 3; ++c)
                setItem(r, c, new QStandardItem(QString(QLatin1Char(char('a' + c)))));
    }
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (index.row() == m_gateRow && QThread::currentThread() != thread() && !m_passed.exchange(true)) {
            m_reached.release();
            m_go.acquire();
        }
        return QStandardItemModel::data(index, role);
    }
    bool waitReached() { return m_reached.tryAcquire(1, 20000); }
    void release() { m_go.release(); }

private:
    qint64 m_gateRow;
    mutable std::atomic<bool> m_passed{false};
    mutable QSemaphore m_reached, m_go;
};

} // namespace

TEST(AdvSearchHandler, AStoppedListAllSearchIsReusedOnlyWhereItReached)
{
    AdvSearchHandler h;
    std::unique_ptr<QWidget> host(new QWidget);
    h.createSearchBar(host.get());
    auto *m = new GatedTable(100000, 5000, &h);
    h.setReport(m, true, "Decode");
    h.condition().kind = SEARCH_COND::Equals;
    h.condition().setText("a");
    h.setRowScanOverride(0);
    h.startSearch(false, 0, 0, false);
    // Stopped while it reads row 5000.
    const bool reached = m->waitReached();
    h.on_ForceStopSearch();
    m->release();
    ASSERT_TRUE(reached);
    ASSERT_TRUE(h.waitForSearch(20000));
    const int kept = h.resultModel()->rowCount();
    ASSERT_GT(kept, 1);
    ASSERT_LT(kept, 100000);
    const qint64 last = h.resultModel()->hits().last().row;
    // Up from after the first kept hit: answered from the kept hits.
    h.startSearch(true, 1, 0, false);
    EXPECT_FALSE(h.isSearching());
    EXPECT_EQ(h.resultModel()->rowCount(), kept);
    // Down beyond the last kept hit: a new scan.
    h.startSearch(false, last, 2, false);
    EXPECT_TRUE(h.isSearching());
    ASSERT_TRUE(h.waitForSearch(60000));
    EXPECT_EQ(h.resultModel()->rowCount(), 100000);
    h.resultWindow()->close();
}
