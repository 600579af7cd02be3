// Protocol picker: filtering, recent protocols, the remembered mode and the
// trademark notice.

#include "widgets/ProtocolPicker.h"

#include "core/settings/RecentFiles.h"
#include "pa/framework/PAServices.h"
#include "support/TestEnv.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QScreen>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStyle>
#include <QTest>
#include <QToolButton>
#include <QWidgetAction>
#include <gtest/gtest.h>

#include <algorithm>

namespace {

// Texts of the protocol rows, in list order.
QStringList protocolRows(const ProtocolPickerWidget &picker)
{
    QStringList names;
    for (int i = 0; i < picker.list()->count(); ++i) {
        // Only protocol rows carry NameRole; headings and separators do not, and that is how the
        // tests tell them apart.
        const QVariant v = picker.list()->item(i)->data(ProtocolPickerWidget::NameRole);
        if (v.isValid())
            names << v.toString();
    }
    return names;
}

// Text of the header or separator label in row `row`, empty when none.
QString rowLabel(const ProtocolPickerWidget &picker, int row)
{
    // The label text is read from the widget set on the item; a row without such a widget gives an
    // empty string, the same as a widget without a label.
    QWidget *w = picker.list()->itemWidget(picker.list()->item(row));
    if (!w)
        return QString();
    const auto labels = w->findChildren<QLabel *>();
    return labels.isEmpty() ? QString() : labels.first()->text();
}

void pressKey(QWidget *target, int key)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &press);
}

const QStringList kFour = {"CAN", "I2C", "SPI", "UART"};

// The search field's clear button fades in and out; a field destroyed in the
// middle of the fade leaks the animation inside Qt, so each test lets it end.
struct ProtocolPicker : ::testing::Test {
    void TearDown() override { QTest::qWait(300); }
};

TEST_F(ProtocolPicker, FilterPutsMatchesAtTheStartFirstAndCountsThem)
{
    ProtocolPickerWidget picker(kFour);
    // Both names contain a "c", but only CAN starts with it, so it leads. Row 0 is the count
    // heading, which puts the first protocol at row 1.
    picker.setFilter("c");
    EXPECT_EQ(protocolRows(picker), QStringList({"CAN", "I2C"}));
    EXPECT_EQ(rowLabel(picker, 0), "2 of 4");
    EXPECT_EQ(picker.list()->currentRow(), 1);   // the first protocol row
}

TEST_F(ProtocolPicker, FilterOfSpacesIsTheEmptyFilter)
{
    ProtocolPickerWidget picker(kFour);
    picker.setFilter("   ");
    // Only the last four rows are compared, since the number of recent rows before them depends on
    // the settings in use.
    QStringList rows = protocolRows(picker);
    // Recent rows (if any) come first; the full list follows under headings.
    EXPECT_EQ(rows.mid(rows.size() - 4), kFour);
}

TEST_F(ProtocolPicker, NoMatchShowsOnlyTheHeadingAndReturnChoosesMostRecent)
{
    testenv::ScopedTestFolder folder;
    ProtocolPickerWidget picker(kFour);
    // Setting the field's text, not calling setFilter(), also covers the link from the field to
    // the list.
    picker.searchField()->setText("zz");
    ASSERT_EQ(picker.list()->count(), 1);
    EXPECT_EQ(rowLabel(picker, 0), "No matching protocol");

    // The name is added after the picker was built, so Return must look up the most recent
    // protocol at that moment and not use one read in the constructor.
    addRecentProtocol("SPI");
    QSignalSpy spy(&picker, &ProtocolPickerWidget::sig_ProtocolSelected);
    pressKey(picker.searchField(), Qt::Key_Return);
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.at(0).at(0).toString(), "SPI");
}

TEST_F(ProtocolPicker, EmptyFilterGroupsUnderLetterHeadings)
{
    ProtocolPickerWidget picker({"CAN", "CAN FD", "1-Wire", "I2C", "i3c", "SPI"});
    picker.setFilter("zz");   // leave the recent rows out of the picture
    picker.setFilter("");
    QStringList headings;
    for (int i = 0; i < picker.list()->count(); ++i) {
        if (!picker.list()->item(i)->data(ProtocolPickerWidget::NameRole).isValid()) {
            const QString label = rowLabel(picker, i);
            if (!label.isEmpty())
                headings << label;
        }
    }
    // "1-Wire" gets no heading of its own; "I2C" and "i3c" share "I".
    EXPECT_EQ(headings, QStringList({"C", "I", "S"}));
}

TEST_F(ProtocolPicker, UpDownSkipHeadersAndClickEmitsTheName)
{
    ProtocolPickerWidget picker({"CAN", "I2C", "SPI"});
    picker.setFilter("zz");
    picker.setFilter("");
    // Starts with no current row: the first Down has to pick a row, and the second has to move
    // further down and end on a protocol, past any heading between.
    picker.list()->setCurrentRow(-1);
    pressKey(picker.searchField(), Qt::Key_Down);
    const int first = picker.list()->currentRow();
    ASSERT_GE(first, 0);
    pressKey(picker.searchField(), Qt::Key_Down);
    EXPECT_GT(picker.list()->currentRow(), first);
    EXPECT_TRUE(picker.list()->currentItem()->data(ProtocolPickerWidget::NameRole).isValid());

    QSignalSpy spy(&picker, &ProtocolPickerWidget::sig_ProtocolSelected);
    QListWidgetItem *item = picker.list()->currentItem();
    // Emitting the list's signal directly tests the click handler without needing the item's
    // position on the screen.
    emit picker.list()->itemClicked(item);
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.at(0).at(0).toString(), item->text());
}

TEST_F(ProtocolPicker, RecentProtocolsAreRememberedInTheSettingsFile)
{
    testenv::ScopedTestFolder folder;
    addRecentProtocol("");
    addRecentProtocol("UART");
    addRecentProtocol("can");
    addRecentProtocol("CAN");   // replaces "can", ignoring case
    QStringList stored;
    ASSERT_TRUE(loadRecentFileList2("ProtocolDecode", stored));
    // The store runs newest first: the empty name is not kept, and "CAN" takes the place of "can"
    // at the front. Only the first two entries are compared.
    EXPECT_EQ(stored.mid(0, 2), QStringList({"CAN", "UART"}));
    EXPECT_EQ(stored.filter(QRegularExpression("^can$", QRegularExpression::CaseInsensitiveOption)).size(), 1);

    ProtocolPickerWidget picker(kFour);
    EXPECT_EQ(picker.mostRecentProtocol(), "CAN");
    picker.setFilter("");
    const QStringList recent = picker.recentProtocols();
    EXPECT_TRUE(recent.contains("CAN"));
    EXPECT_TRUE(recent.contains("UART"));
    // The picker sorts the recent names alphabetically, unlike the store, where the order of use
    // decides which one is newest.
    EXPECT_TRUE(std::is_sorted(recent.begin(), recent.end()));
    EXPECT_EQ(protocolRows(picker).mid(0, recent.size()), recent);   // recent rows lead the list
}

TEST_F(ProtocolPicker, RecentEntryDifferingInCaseIsNotShownButReplaced)
{
    testenv::ScopedTestFolder folder;
    addRecentProtocol("spi");
    ProtocolPickerWidget picker(kFour);
    // The stored "spi" has no exact match among the offered names, so neither spelling is listed.
    // Adding "SPI" replaces the entry, and the same picker then shows it without being rebuilt.
    EXPECT_FALSE(picker.recentProtocols().contains("spi"));
    EXPECT_FALSE(picker.recentProtocols().contains("SPI"));
    addRecentProtocol("SPI");
    EXPECT_TRUE(picker.recentProtocols().contains("SPI"));
    EXPECT_EQ(recentProtocolList().filter(QRegularExpression("^spi$", QRegularExpression::CaseInsensitiveOption)).size(), 1);
}

TEST_F(ProtocolPicker, ShowsOnlyTheTenNewestRecentProtocolsAlphabetically)
{
    testenv::ScopedTestFolder folder;
    QStringList names;
    for (int i = 0; i < 12; ++i)
        names << QStringLiteral("P%1").arg(QChar('A' + i));   // PA .. PL
    for (const QString &n : names)
        addRecentProtocol(n);   // PL is newest
    ProtocolPickerWidget picker(names);
    const QStringList recent = picker.recentProtocols();
    ASSERT_EQ(recent.size(), 10);
    // Twelve names are added and the ten newest kept, so PA and PB drop out. The cut goes by age
    // and the sorting comes after it, which leaves PC first and PL last.
    EXPECT_EQ(recent.first(), "PC");
    EXPECT_EQ(recent.last(), "PL");
    EXPECT_FALSE(recent.contains("PA"));
}

TEST_F(ProtocolPicker, ModeIsRememberedAndBuildsColumns)
{
    testenv::ScopedTestFolder folder;
    QStringList many;
    for (int i = 0; i < 500; ++i)
        many << QStringLiteral("Protocol %1").arg(i, 3, 10, QLatin1Char('0'));
    ProtocolPickerWidget picker(many);
    const bool before = picker.isExpanded();
    picker.onToggleMode();
    EXPECT_NE(picker.isExpanded(), before);
    // The default of -1 matches neither mode, so a value that was not written fails the check.
    EXPECT_EQ(readRecentFileInt("ProtocolPickerExpand", -1), picker.isExpanded() ? 1 : 0);

    // A new picker starts in the remembered mode.
    ProtocolPickerWidget second(kFour);
    EXPECT_EQ(second.isExpanded(), picker.isExpanded());

    // The starting mode depends on the stored setting, so the picker is brought into expanded mode
    // first; the checks below hold only there.
    if (!picker.isExpanded())
        picker.onToggleMode();
    EXPECT_TRUE(picker.searchField()->isHidden());
    EXPECT_EQ(picker.modeButton()->text(), "Back to search");
    EXPECT_GE(picker.rowsPerColumn(), 10);
    EXPECT_TRUE(picker.list()->isWrapping());
    // 500 names do not fit the screen's width: the columns scroll sideways.
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_EQ(picker.list()->horizontalScrollBarPolicy(), Qt::ScrollBarAsNeeded);
    EXPECT_LE(picker.width(), area.width() - 15 + 8);
    picker.onToggleMode();
    EXPECT_FALSE(picker.searchField()->isHidden());
    EXPECT_EQ(picker.modeButton()->text(), "Expand all (500)");
    EXPECT_EQ(picker.width(), 290);
}

TEST_F(ProtocolPicker, AttachesToAMenuAndStylesTheParentMenu)
{
    QMenu outer;
    QMenu *sub = outer.addMenu("Protocols");
    // The widget action owns its default widget, so the picker is deleted with it and the test
    // must not delete the pointer.
    ProtocolPickerWidget *picker = ProtocolPickerWidget::attachToMenu(sub, kFour);
    ASSERT_NE(picker, nullptr);
    ASSERT_NE(picker->widgetAction(), nullptr);
    EXPECT_EQ(picker->widgetAction()->defaultWidget(), picker);
    EXPECT_TRUE(sub->actions().contains(picker->widgetAction()));
    // It is the parent menu's style that is asked: with a delay of 0 the sub menu opens at once.
    EXPECT_EQ(outer.style()->styleHint(QStyle::SH_Menu_SubMenuPopupDelay, nullptr, &outer), 0);
    EXPECT_EQ(ProtocolPickerWidget::attachToMenu(nullptr, kFour), nullptr);
}

TEST_F(ProtocolPicker, TrademarkNoticeOnlyForMipiNames)
{
    ProtocolPickerWidget plain(kFour);
    EXPECT_EQ(plain.noticeLabel(), nullptr);
    ProtocolPickerWidget mipi({"I2C", "I3C", "SPI"});
    ASSERT_NE(mipi.noticeLabel(), nullptr);
    EXPECT_EQ(mipi.noticeLabel()->text(), MipiTrademarkNotice(MipiTrademarkFlags("I3C")));
}

TEST(MipiTrademarks, FlagsAndNoticeTexts)
{
    EXPECT_EQ(MipiTrademarkFlags("UART"), 0);
    // Names are matched without regard to case and one name may set several bits: 0x0A is 0x08
    // with 0x02, and 0x05 is 0x04 with 0x01.
    EXPECT_EQ(MipiTrademarkFlags("i3c basic"), 0x0A);
    EXPECT_EQ(MipiTrademarkFlags("MIPI DSI"), 0x05);
    EXPECT_EQ(MipiTrademarkFlags("I3C2"), 0);   // not a whole word
    EXPECT_EQ(MipiTrademarkNotice(0x02),
              "MIPI and I3C are registered trademarks of MIPI Alliance, Inc. "
              "I3C Basic is a trademark of MIPI Alliance, Inc.");
    // Flags of several names are combined with OR into one notice, which puts registered names in
    // the first sentence and the others in a second.
    EXPECT_EQ(MipiTrademarkNotice(MipiTrademarkFlags("MIPI DSI") | MipiTrademarkFlags("SPMI")),
              QString::fromUtf8("DSI\u00ae and MIPI\u00ae are registered trademarks of MIPI Alliance, Inc. "
                                "SPMI\u2122 is a trademark of MIPI Alliance, Inc."));
    EXPECT_EQ(MipiTrademarkNotice(0x10 | 0x20 | 0x40),
              QString::fromUtf8("CSI\u2122, D-PHY\u2122, and RFFE\u2122 are trademarks of MIPI Alliance, Inc."));
    // The 0x02 text keeps its own two sentences, and the sentence for 0x80 follows them instead of
    // being merged in.
    EXPECT_EQ(MipiTrademarkNotice(0x02 | 0x80),
              QString::fromUtf8("MIPI and I3C are registered trademarks of MIPI Alliance, Inc. "
                                "I3C Basic is a trademark of MIPI Alliance, Inc. "
                                "SPMI\u2122 is a trademark of MIPI Alliance, Inc."));
}

} // namespace
