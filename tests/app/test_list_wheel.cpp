// The wheel over a box that stands in a row of a settings list (the MCTP
// Address Configuration list, the label fonts, the RCP endpoints) scrolls the
// list and leaves the box's value alone, unless the box has the focus (the
// user clicked into it): a wheel turned to scroll the list changed the type
// of the row under the pointer (0x31 became "Static I2C").

#include "app/LabelFont.h"
#include "ethernet/report/ui/RcpSettingsDlg.h"
#include "pa/framework/ProtocolRegistry.h"
#include "pa/modules/mctp/MctpModule.h"
#include "pa/modules/mctp/ui/MCTPSetDlg.h"
#include "support/TestEnv.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QPushButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QTableView>
#include <QTableWidget>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// A dialog with its list and the box of the list's first row under test.
struct Opened {
    std::unique_ptr<QDialog> dialog;
    QAbstractItemView *list = nullptr;
    QWidget *box = nullptr;
};

struct WheelCase {
    const char *name;
    std::function<Opened(PAModuleCtx &)> open;
};

void PrintTo(const WheelCase &c, std::ostream *os) { *os << c.name; }

// The value a box shows.
QString valueOf(QWidget *box)
{
    if (auto *combo = qobject_cast<QComboBox *>(box))
        return QString::number(combo->currentIndex()) + QLatin1Char(' ') + combo->currentText();
    if (auto *spin = qobject_cast<QAbstractSpinBox *>(box))
        return spin->text();
    return QString();
}

Opened mctpAddresses(PAModuleCtx &ctx, int column)
{
    EXPECT_EQ(SelectProtocol(&ctx, pa::modules::mctp::MctpOverI3cId), 2);
    auto *dlg = new pa::modules::mctp::MCTPAddressDlg(static_cast<pa::modules::mctp::cMCTPParam *>(ctx.param));
    for (int a = 0x08; a <= 0x60; ++a)
        dlg->addRow(a, 2);
    return {std::unique_ptr<QDialog>(dlg), dlg->table(), dlg->table()->cellWidget(0, column)};
}

Opened labelFonts(int column)
{
    auto *dlg = new FontSettingDlg;
    auto *view = dlg->findChild<QTableView *>(QStringLiteral("tableView"));
    return {std::unique_ptr<QDialog>(dlg), view, view->indexWidget(view->model()->index(0, column))};
}

Opened rcpEndpoints(int column)
{
    auto *dlg = new RcpSettingsDlg(QDir::temp().filePath(QStringLiteral("no-such-endpoints.json")), {});
    auto *table = dlg->findChild<QTableWidget *>(QStringLiteral("m_pTable"));
    for (int i = 0; i < 40; ++i)
        dlg->addRow(QString(), 10 + i, QStringLiteral("I2C"), QStringLiteral("node %1").arg(i));
    return {std::unique_ptr<QDialog>(dlg), table, table->cellWidget(0, column)};
}

const WheelCase kCases[] = {
    {"MctpAddressType", [](PAModuleCtx &ctx) { return mctpAddresses(ctx, 1); }},
    {"MctpAddress", [](PAModuleCtx &ctx) { return mctpAddresses(ctx, 0); }},
    {"LabelFontFamily", [](PAModuleCtx &) { return labelFonts(1); }},
    {"LabelFontSize", [](PAModuleCtx &) { return labelFonts(2); }},
    {"RcpBusId", [](PAModuleCtx &) { return rcpEndpoints(1); }},
    {"RcpType", [](PAModuleCtx &) { return rcpEndpoints(2); }},
};

void wheel(QWidget *w, int delta)
{
    const QPoint at = w->rect().center();
    QWheelEvent e(at, w->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                  Qt::NoScrollPhase, false);
    QApplication::sendEvent(w, &e);
}

class ListWheel : public ::testing::TestWithParam<WheelCase> {
protected:
    void TearDown() override { CloseModule(&ctx); }
    testenv::ScopedTestFolder folder;
    PAModuleCtx ctx;
};

} // namespace

TEST_P(ListWheel, TheWheelScrollsTheListUnlessTheRowsBoxHasTheFocus)
{
    Opened o = GetParam().open(ctx);
    ASSERT_TRUE(o.dialog && o.list && o.box);
    // Small enough that the list scrolls.
    o.dialog->resize(520, 240);
    o.dialog->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(o.dialog.get()));
    QScrollBar *bar = o.list->verticalScrollBar();
    if (bar->maximum() == 0) {
        o.dialog->resize(520, 160);
        QApplication::processEvents();
    }
    ASSERT_GT(bar->maximum(), 0) << "the list does not scroll";
    bar->setValue(0);

    // Unfocused: the focus on one of the dialog's buttons.
    auto *button = o.dialog->findChild<QPushButton *>();
    ASSERT_TRUE(button);
    button->setFocus();
    ASSERT_FALSE(o.box->hasFocus());
    // The box keeps its value, the list scrolls.
    const QString before = valueOf(o.box);
    wheel(o.box, -120);
    EXPECT_EQ(valueOf(o.box).toStdString(), before.toStdString());
    EXPECT_GT(bar->value(), 0);

    // A box the user clicked into takes the wheel.
    bar->setValue(0);
    o.box->setFocus();
    ASSERT_TRUE(o.box->hasFocus());
    wheel(o.box, -120);
    if (valueOf(o.box) == before)
        wheel(o.box, 120);   // a box at the end of its range turns the other way
    EXPECT_NE(valueOf(o.box).toStdString(), before.toStdString());
}

INSTANTIATE_TEST_SUITE_P(Lists, ListWheel, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<WheelCase> &info) { return std::string(info.param.name); });
