// The setting and filter widget bases: edit tracking, resetting the
// controls, the shared filter clear, the channel groups and the EtherType
// quick-select row of the expression filters.

#include "pa/framework/ProtocolBases.h"
#include "pa/framework/ui/FilterExpressionRow.h"
#include "pa/framework/ui/ProtocolWidgets.h"
#include "pa/framework/ui/cCommonSetDlg.h"
#include "widgets/cChannelWidget.h"
#include "widgets/cThresWidget.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>
#include <QVBoxLayout>

#include <functional>

namespace {

// A filter widget over a 16-byte blob with one control of each kind.
class TestFilter : public cProtocolFilter
{
public:
    TestFilter() : cProtocolFilter(nullptr, m_data) { ClearFilter(16); }
    quint8 m_data[16] = {};
};

class TestFilterWidget : public cCommonFilterDlg
{
public:
    explicit TestFilterWidget(cProtocolFilter *filter) : cCommonFilterDlg(filter)
    {
        auto *layout = new QVBoxLayout(this);
        edit = new QLineEdit(this);
        combo = new QComboBox(this);
        combo->addItems({"a", "b", "c"});
        check = new QCheckBox(this);
        spin = new QSpinBox(this);
        group = new QGroupBox(this);
        group->setCheckable(true);
        group->setChecked(true);
        radioA = new QRadioButton("A", group);
        radioB = new QRadioButton("B", group);
        radioA->setChecked(true);
        for (QWidget *w : std::initializer_list<QWidget *>{edit, combo, check, spin, group})
            layout->addWidget(w);
        WatchChildWidgets(this);
    }
    void FilterApply() override { m_filter->Blob()[4] = 1; }
    void FilterUpdate2UI() override {}
    QLineEdit *edit;
    QComboBox *combo;
    QCheckBox *check;
    QSpinBox *spin;
    QGroupBox *group;
    QRadioButton *radioA, *radioB;
};

} // namespace

TEST(CommonWidgetChange, EveryWatchedKindOfEditMarksTheWidgetEdited)
{
    const std::vector<std::pair<const char *, std::function<void(TestFilterWidget &)>>> edits = {
        {"typing", [](TestFilterWidget &w) { QTest::keyClicks(w.edit, "5"); }},
        {"radio click", [](TestFilterWidget &w) { w.radioB->click(); }},
        {"combo index", [](TestFilterWidget &w) { w.combo->setCurrentIndex(2); }},
        {"check box", [](TestFilterWidget &w) { w.check->click(); }},
        {"spin box", [](TestFilterWidget &w) { w.spin->setValue(7); }},
        {"group box", [](TestFilterWidget &w) { emit w.group->clicked(false); }},
    };
    for (const auto &[name, edit] : edits) {
        TestFilter filter;
        TestFilterWidget w(&filter);
        EXPECT_FALSE(w.isEdited(0)) << name;
        edit(w);
        EXPECT_TRUE(w.isEdited(0)) << name;
        EXPECT_TRUE(w.isEdited(1)) << name;
    }
    // A text set by the program is no user edit.
    TestFilter filter;
    TestFilterWidget w(&filter);
    w.edit->setText("12");
    EXPECT_FALSE(w.isEdited(0));
}

TEST(CommonWidgetChange, ResetClearsEditsCombosChecksAndGroupsButKeepsRadiosAndSpins)
{
    TestFilter filter;
    TestFilterWidget w(&filter);
    w.edit->setText("1A");
    w.combo->setCurrentIndex(2);
    w.check->setChecked(true);
    w.spin->setValue(9);
    w.radioB->setChecked(true);
    w.ResetChildWidgets(&w);
    EXPECT_TRUE(w.edit->text().isEmpty());
    EXPECT_EQ(w.combo->currentIndex(), 0);
    EXPECT_FALSE(w.check->isChecked());
    EXPECT_FALSE(w.group->isChecked());
    EXPECT_TRUE(w.radioB->isChecked());
    EXPECT_EQ(w.spin->value(), 9);
    EXPECT_EQ(w.watchedRoot(), &w);
}

TEST(CommonFilterDlg, ClearResetsTheControlsTheEnabledByteAndTheFirstEditedFlag)
{
    TestFilter filter;
    TestFilterWidget w(&filter);
    QTest::keyClicks(w.edit, "50");
    w.FilterApply();
    ASSERT_EQ(filter.IsEnabled(), 1);
    filter.m_data[8] = 0x5A;   // the rest of the blob is the module's
    w.FilterClear();
    EXPECT_EQ(filter.IsEnabled(), 0);
    EXPECT_EQ(filter.m_data[8], 0x5A);
    EXPECT_EQ(filter.BlobLength(), 16);
    EXPECT_TRUE(w.edit->text().isEmpty());
    EXPECT_FALSE(w.isEdited(0));
    EXPECT_TRUE(w.isEdited(1));
    // Without a filter object the clear still resets the controls.
    TestFilterWidget lone(nullptr);
    lone.edit->setText("x");
    lone.FilterClear();
    EXPECT_TRUE(lone.edit->text().isEmpty());
}

namespace {
class TestSetDlg : public cCommonSetDlg
{
public:
    explicit TestSetDlg(bool place)
    {
        if (place) {
            auto *layout = new QVBoxLayout(this);
            layout->addWidget(m_channelPanel);
            layout->addWidget(m_thresholdPanel);
        }
    }
    void SettingOK() override { ++ok; }
    void SettingDefault() override {}
    int ok = 0;
};
} // namespace

TEST(CommonSetDlg, OwnsBothPanelsWhetherPlacedOrNot)
{
    for (bool place : {false, true}) {
        auto *dlg = new TestSetDlg(place);
        QPointer<cChannelWidget> channel = dlg->channelPanel();
        QPointer<cThresWidget> thres = dlg->thresholdPanel();
        ASSERT_TRUE(channel && thres);
        EXPECT_EQ(channel->parent() == dlg, place);
        QMetaObject::invokeMethod(dlg, "SettingOK");
        QMetaObject::invokeMethod(dlg, "SettingCancel");
        QMetaObject::invokeMethod(dlg, "on_CustDlgClickOK");
        EXPECT_EQ(dlg->ok, 1);
        delete dlg;
        EXPECT_TRUE(channel.isNull()) << place;
        EXPECT_TRUE(thres.isNull()) << place;
    }
}

TEST(ProtocolChannelGroup, MapsEveryProtocolFamilyToItsPanelGroup)
{
    const std::vector<std::pair<qint32, int>> cases = {
        {100, 12}, {118, 12}, {119, 12}, {121, 12}, {125, 12}, {0x01100578, 12}, {0x011005AA, 12},
        {0x0110060E, 12}, {112, 12}, {126, 12}, {104, 11}, {102, 4}, {117, 4}, {101, 9}, {110, 14},
        {111, 14}, {122, 13}, {103, 16}, {113, 16}, {115, 16}, {124, 16}, {116, 16}, {0x01100514, 16},
        {0x011005DC, 0}, {0, 0}, {-1, 0}, {999, 0}};
    for (const auto &[id, group] : cases)
        EXPECT_EQ(ProtocolChannelGroup(id), group) << id;
}

TEST(OrderRange, SwapsOnlyAReversedPair)
{
    const std::vector<std::array<int, 4>> cases = {{1, 5, 1, 5}, {5, 1, 1, 5}, {3, 3, 3, 3}, {-2, -7, -7, -2}};
    for (const auto &c : cases) {
        int lo = c[0], hi = c[1];
        OrderRange(lo, hi);
        EXPECT_EQ(lo, c[2]);
        EXPECT_EQ(hi, c[3]);
    }
}

TEST(QuickSelect, ListsTheTwentyEtherTypesAndFollowsTheExpression)
{
    QComboBox combo;
    QLineEdit edit;
    FillQuickSelectCombo(&combo, &edit);
    ASSERT_EQ(combo.count(), 21);
    EXPECT_EQ(combo.itemText(0), "Quick select...");
    EXPECT_EQ(combo.itemText(1), "IPv4 (0x0800)");
    EXPECT_EQ(combo.itemText(8), "gPTP / PTP (IEEE 1588) (0x88F7)");
    EXPECT_EQ(combo.itemText(20), "Loopback (ECTP) (0x9000)");
    EXPECT_EQ(combo.itemData(6).toString(), "22F0");

    const std::vector<std::pair<QString, int>> typed = {
        {"0x88f7", 8}, {"88, F7", 8}, {"88F7", 8}, {"0X0800", 1}, {"800", 1}, {"eth.type", 0},
        {"", 0},       {"0x", 0},     {"1234", 0}, {"9000", 20}};
    for (const auto &[text, index] : typed) {
        edit.setText(text);
        EXPECT_EQ(combo.currentIndex(), index) << text.toStdString();
    }

    // Activating an item writes its value; activating the first leaves the text.
    edit.setText("eth.type == 1");
    combo.setCurrentIndex(3);
    emit combo.activated(3);
    EXPECT_EQ(edit.text(), "86DD");
    EXPECT_EQ(combo.currentIndex(), 3);
    combo.setCurrentIndex(0);
    emit combo.activated(0);
    EXPECT_EQ(edit.text(), "86DD");
}

TEST(FilterExpressionHelp, PlaceholderAndFieldLinesInTheTooltip)
{
    QLineEdit edit;
    BuildFilterExpressionHelp(&edit, {"eth.type - EtherType", "avtp.subtype - AVTP subtype"});
    EXPECT_EQ(edit.placeholderText(), "e.g. eth.type == 0x22F0 && !(avtp.subtype == 2)");
    const QString tip = edit.toolTip();
    EXPECT_TRUE(tip.startsWith("Show only the rows for which the expression is true (ANDed with the boxes above).\n"));
    EXPECT_TRUE(tip.contains("01:02:ab, \"text\"\n\nFields:\n"));
    EXPECT_TRUE(tip.endsWith("Fields:\neth.type - EtherType\navtp.subtype - AVTP subtype"));
}

TEST(FilterApplyStatus, ShowsAppliedNotAppliedOrNothing)
{
    struct Case {
        QString expression;
        bool accepted;
        QString error, text, style;
    };
    const std::vector<Case> cases = {
        {"", true, "", "", ""},
        {"eth.type == 1", true, "", "Applied.", "color: #2E7D32;"},
        {"eth.typ == 1", false, "unknown field eth.typ", "Not applied: unknown field eth.typ", "color: #C62828;"},
        {"", false, "empty", "Not applied: empty", "color: #C62828;"},
    };
    QLabel label;
    for (const Case &c : cases) {
        label.setText("old");
        ShowFilterApplyStatus(&label, c.expression, c.accepted, c.error);
        EXPECT_EQ(label.text(), c.text) << c.expression.toStdString();
        EXPECT_EQ(label.styleSheet(), c.style) << c.expression.toStdString();
    }
}

TEST(ProtocolWidgets, RegistrationNeedsAnEngineModule)
{
    ProtocolWidgetOps ops;
    EXPECT_FALSE(RegisterProtocolWidgets(0x011005DC, ops));   // no place in the registry
    EXPECT_FALSE(RegisterProtocolWidgets(0, ops));
}
