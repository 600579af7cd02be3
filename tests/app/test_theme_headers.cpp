// The window's themes style item views but not their header sections: with
// the view's padding and border the header's contents area was smaller than
// its sections, which were cut off at the bottom ("Property/Value" in the
// Options dialog, "Name/Size/Type" in the file dialog).

#include "app/OptionsDlg.h"
#include "app/WYNMainWindow.h"
#include "core/settings/EnvSetting.h"
#include "support/TestEnv.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDoubleSpinBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <QHeaderView>
#include <QRegularExpression>
#include <QStandardItemModel>
#include <QTableView>
#include <QTreeView>

#include <gtest/gtest.h>

#include <utility>

namespace {

// True when every section of the header is drawn whole: its contents area is
// as high as the sections' own height.
::testing::AssertionResult sectionsFit(QHeaderView *header)
{
    const int need = header->sizeHint().height();
    const int have = header->viewport()->height();
    if (have >= need && header->contentsRect() == header->rect())
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "sections " << need << " px high, contents area " << have << " px of "
                                         << header->height();
}

TEST(ThemeHeaders, HeadersOfItemViewsAreNotCutInEveryTheme)
{
    testenv::ScopedTestFolder folder;
    EnvSetting::reload();
    WYNMainWindow win(ServerConfig{});
    for (const bool pa : {true, false}) {
        win.setModeStyle(pa);
        EnvSettingDlg options(&win);
        options.show();
        QTreeView tree(&win);
        tree.setWindowFlags(Qt::Dialog);
        QStandardItemModel model(2, 3);
        model.setHorizontalHeaderLabels({QStringLiteral("Name"), QStringLiteral("Size"), QStringLiteral("Type")});
        tree.setModel(&model);
        tree.show();
        QApplication::processEvents();
        EXPECT_TRUE(sectionsFit(options.tableView()->horizontalHeader())) << (pa ? "PA theme" : "LA theme");
        EXPECT_TRUE(sectionsFit(tree.header())) << (pa ? "PA theme" : "LA theme");
        // The views themselves keep the theme's frame.
        EXPECT_NE(tree.contentsRect(), tree.rect());
    }
}

} // namespace

TEST(ThemeHeaders, PressedButtonsTakeADarkerSelectionColourNotBlack)
{
    // The sheets give colours as "rgb(r, g, b)"; the pressed shade was derived
    // through a colour that cannot read that form, so every pressed button (and
    // a tool button with its menu open) was painted black.
    testenv::ScopedTestFolder folder;
    WYNMainWindow win(ServerConfig{});
    for (const bool pa : {true, false}) {
        win.setModeStyle(pa);
        const QString sheet = win.styleSheet() + qApp->styleSheet();
        const QRegularExpression rule(QStringLiteral("QToolButton:pressed \\{ background-color: (#[0-9a-f]{6}); \\}"));
        QRegularExpressionMatchIterator it = rule.globalMatch(sheet);
        int seen = 0;
        while (it.hasNext()) {
            const QColor c(it.next().captured(1));
            ASSERT_TRUE(c.isValid());
            EXPECT_GT(c.lightness(), 80) << c.name().toStdString();
            EXPECT_GT(c.saturation(), 0) << c.name().toStdString();
            ++seen;
        }
        EXPECT_GT(seen, 0) << "no pressed rule in the sheet of page kind " << pa;
    }
}

TEST(ThemeSheets, TheFormsMinimumWidthsHoldInEveryTheme)
{
    // A sheet's minimum width replaces the one a form gives its widget: the
    // themes once gave every line edit, spin box, combo box and item view 14
    // pixels, and a 180-pixel search box could be squeezed to 20.
    testenv::ScopedTestFolder folder;
    WYNMainWindow win(ServerConfig{});
    QDialog form(&win);
    auto *layout = new QHBoxLayout(&form);
    auto *edit = new QLineEdit;
    auto *spin = new QDoubleSpinBox;
    auto *combo = new QComboBox;
    auto *table = new QTableView;
    const std::pair<QWidget *, int> asked[] = {{edit, 180}, {spin, 90}, {combo, 150}, {table, 300}};
    for (const auto &a : asked) {
        a.first->setMinimumWidth(a.second);
        layout->addWidget(a.first);
    }
    form.show();
    QApplication::processEvents();
    // The window's own sheet, then each page kind's.
    for (const int theme : {-1, 1, 0}) {
        if (theme >= 0)
            win.setModeStyle(theme == 1);
        QApplication::processEvents();
        for (const auto &a : asked)
            EXPECT_EQ(a.first->minimumWidth(), a.second) << a.first->metaObject()->className() << " in theme " << theme;
        form.resize(10, form.height());
        QApplication::processEvents();
        EXPECT_GE(edit->width(), 180) << "theme " << theme;
    }
}

TEST(ThemeSheets, TheFormsMinimumHeightsHoldInEveryTheme)
{
    // A sheet's minimum height replaced the one a form gives its widget (and
    // a theme change set it to nothing): a table of 200 pixels could be
    // squeezed to 20. A widget whose form gives none keeps the theme's.
    testenv::ScopedTestFolder folder;
    WYNMainWindow win(ServerConfig{});
    QDialog form(&win);
    auto *layout = new QVBoxLayout(&form);
    auto *edit = new QLineEdit;
    auto *spin = new QDoubleSpinBox;
    auto *combo = new QComboBox;
    auto *table = new QTableView;
    auto *button = new QPushButton(QStringLiteral("OK"));
    const std::pair<QWidget *, int> asked[] = {{edit, 30}, {spin, 27}, {combo, 29}, {table, 200}, {button, 32}};
    for (const auto &a : asked) {
        a.first->setMinimumHeight(a.second);
        layout->addWidget(a.first);
    }
    // Without a form's minimum: the theme's content height of 14 pixels
    // (18 for buttons) with the 2-pixel padding and the 1-pixel border.
    auto *plainEdit = new QLineEdit;
    auto *plainButton = new QPushButton(QStringLiteral("Cancel"));
    layout->addWidget(plainEdit);
    layout->addWidget(plainButton);
    form.show();
    QApplication::processEvents();
    for (const int theme : {-1, 1, 0, 1}) {
        if (theme >= 0)
            win.setModeStyle(theme == 1);
        QApplication::processEvents();
        for (const auto &a : asked)
            EXPECT_EQ(a.first->minimumHeight(), a.second) << a.first->metaObject()->className() << " in theme " << theme;
        EXPECT_EQ(plainEdit->minimumHeight(), 14 + 2 * 2 + 2) << "theme " << theme;
        EXPECT_EQ(plainButton->minimumHeight(), 18 + 2 * 2 + 2) << "theme " << theme;
        form.resize(form.width(), 10);
        QApplication::processEvents();
        EXPECT_GE(table->height(), 200) << "theme " << theme;
    }
}
