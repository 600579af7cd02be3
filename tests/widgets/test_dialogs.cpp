// Common dialogs and small widgets: message box suppression and the scripted
// responder, input reading rules, spin box rules, busy spinner, hint bar,
// new-page strip and the about box's animation.

#include "pa/framework/ui/PAInitDlg.h"
#include "widgets/AboutDlg.h"
#include "widgets/HintMsgWidget.h"
#include "widgets/KvBusyWidget.h"
#include "widgets/KvInputDlg.h"
#include "widgets/KvSpinBox.h"
#include "widgets/NewPageWidget.h"
#include "widgets/QtWaitingSpinner.h"
#include "widgets/kVMessageBox.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTcpServer>
#include <QWindow>
#include <QTcpSocket>
#include <QTimer>
#include <QToolButton>

namespace {

// Turns the responder off when the test's scope ends, also after a failed ASSERT returns early.
// The responder is global state, and a script left active would answer the boxes of later tests.
struct ResponderOff {
    ~ResponderOff() { KvBoxResponder::disable(); }
};

// Clicks the first button of the running modal box with the given text,
// ticking its check box first when asked.
void clickLater(const QString &text, bool tick)
{
    // Must be called before exec(), which blocks: the zero timer fires inside the box's own event
    // loop, once the box is up. If no button carries the text, nothing is clicked and the box
    // stays open.
    QTimer::singleShot(0, [text, tick]() {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            auto *box = qobject_cast<kVMessageBox *>(w);
            if (!box || !box->isVisible())
                continue;
            // The tick has to come first, because the click ends the box and its state is
            // evaluated with that answer.
            if (tick)
                box->findChild<QCheckBox *>()->setChecked(true);
            for (QPushButton *b : box->findChildren<QPushButton *>())
                if (b->text() == text) {
                    // The search stops here, since the click closes the box whose buttons are
                    // being walked.
                    b->click();
                    return;
                }
        }
    });
}

} // namespace

TEST(MessageBox, SuppressedOwnerAnswersWithFirstYesAcceptApplyWithoutShowing)
{
    QWidget owner;
    {
        // The first box lives in its own scope, so what suppresses the later boxes is remembered
        // for the owner and not in the box that was ticked.
        kVMessageBox first(&owner);
        first.addButton(QStringLiteral("Yes"), QMessageBox::YesRole);
        first.addButton(QStringLiteral("No"), QMessageBox::NoRole);
        clickLater(QStringLiteral("No"), true);
        EXPECT_EQ(first.exec(), int(QMessageBox::NoRole));
    }
    EXPECT_TRUE(kVMessageBox::isOwnerSuppressed(&owner));

    // Expected values are the numbers of QMessageBox::ButtonRole: Accept 0, Reject 1, Yes 5, No 6,
    // Apply 8. In the third row Accept is chosen although Apply was added earlier, so the kind of
    // role outranks the position. The last row has no agreeing button: the answer is Reject and no
    // button counts as clicked.
    struct Case {
        QList<QMessageBox::ButtonRole> roles;
        int expected;
        int clickedIndex;   // -1: no clicked button
    } cases[] = {
        {{QMessageBox::YesRole, QMessageBox::NoRole}, 5, 0},
        {{QMessageBox::RejectRole, QMessageBox::AcceptRole}, 0, 1},
        {{QMessageBox::NoRole, QMessageBox::ApplyRole, QMessageBox::AcceptRole}, 0, 2},
        {{QMessageBox::NoRole, QMessageBox::ApplyRole}, 8, 1},
        {{QMessageBox::NoRole, QMessageBox::RejectRole}, 1, -1},
    };
    for (const Case &c : cases) {
        kVMessageBox box(&owner);   // same owner: shares the suppression entry
        QList<QPushButton *> buttons;
        for (QMessageBox::ButtonRole r : c.roles)
            buttons << box.addButton(QStringLiteral("b"), r);
        // No click is scheduled here, so a box that did show itself would block the test in
        // exec().
        EXPECT_EQ(box.exec(), c.expected);
        EXPECT_FALSE(box.isVisible());
        EXPECT_EQ(box.clickedButton(), c.clickedIndex < 0 ? nullptr : buttons.at(c.clickedIndex));
    }
}

// An owner that is gone leaves no suppression behind: a widget made later at
// the same address (a new page's view, say) asks its questions again.
TEST(MessageBox, SuppressionEndsWithItsOwner)
{
    // Created on the heap so that the test can end the owner's life while the suppression entry
    // exists.
    auto *owner = new QWidget;
    {
        kVMessageBox box(owner);
        box.addButton(QStringLiteral("Yes"), QMessageBox::YesRole);
        box.addButton(QStringLiteral("No"), QMessageBox::NoRole);
        clickLater(QStringLiteral("No"), true);
        box.exec();
    }
    ASSERT_TRUE(kVMessageBox::isOwnerSuppressed(owner));
    // Kept only as a lookup key after the delete; the pointer is not dereferenced by the test.
    const QWidget *address = owner;
    delete owner;
    EXPECT_FALSE(kVMessageBox::isOwnerSuppressed(const_cast<QWidget *>(address)));
    EXPECT_FALSE(kVMessageBox::isOwnerSuppressed(nullptr));   // nor is it handed to parentless boxes
}

TEST(MessageBox, EscapeWithTickLeavesOwnerShownAndReturnsReject)
{
    QWidget owner;
    kVMessageBox box(&owner);
    box.addButton(QStringLiteral("OK"), QMessageBox::YesRole);
    // Rejecting directly stands in for Escape: the box closes with its check box ticked but
    // without any button having been clicked.
    QTimer::singleShot(0, [&box]() {
        box.findChild<QCheckBox *>()->setChecked(true);
        box.reject();
    });
    // The result is the role value 1, not QDialog::Rejected, which is 0 and would be
    // indistinguishable from AcceptRole.
    EXPECT_EQ(box.exec(), int(QMessageBox::RejectRole));
    EXPECT_EQ(box.clickedButton(), nullptr);
    EXPECT_FALSE(kVMessageBox::isOwnerSuppressed(&owner));
}

TEST(MessageBox, InvalidRolesAddNothingAndButtonsKeepTheirOrder)
{
    QWidget owner;
    kVMessageBox box(&owner);
    // 9 is one past the last real role and InvalidRole is -1, so both ends of the range are tried.
    // Callers get null and must not use the result unchecked.
    EXPECT_EQ(box.addButton(QStringLiteral("x"), QMessageBox::ButtonRole(9)), nullptr);
    EXPECT_EQ(box.addButton(QStringLiteral("x"), QMessageBox::InvalidRole), nullptr);
    QPushButton *a = box.addButton(QStringLiteral("A"), QMessageBox::NoRole);
    QPushButton *b = box.addButton(QStringLiteral("B"), QMessageBox::YesRole);
    box.setIcon(QMessageBox::Warning);
    box.setText(QStringLiteral("text"));
    // Positions and icon size are read from inside exec(), when the box has been shown and laid
    // out; before that the coordinates mean nothing.
    QTimer::singleShot(0, [&]() {
        // No was added before Yes and must stay to its left. A QDialogButtonBox would order the
        // buttons by role and platform style instead.
        EXPECT_LT(a->mapTo(&box, QPoint()).x(), b->mapTo(&box, QPoint()).x());
        const QPixmap icon = QMessageBox::standardIcon(QMessageBox::Warning);
        bool found = false;
        for (QLabel *l : box.findChildren<QLabel *>())
            found = found || (!l->pixmap(Qt::ReturnByValue).isNull() && l->size() == icon.size());
        EXPECT_TRUE(found);
        b->click();
    });
    EXPECT_EQ(box.exec(), int(QMessageBox::YesRole));
    // The two refused calls must not leave stray buttons in the box, so only A and B are found.
    EXPECT_EQ(box.findChildren<QPushButton *>().size(), 2);
}

TEST(MessageBox, ResponderAnswersEveryBoxAndRecordsWhatWasAsked)
{
    ResponderOff off;
    // The script holds button indexes, not roles: 1 picks the second button, while exec() below
    // still reports that button's role, NoRole.
    KvBoxResponder::enable({1});
    kVMessageBox box(nullptr);
    box.setWindowTitle(QStringLiteral("File Save"));
    box.setText(QStringLiteral("Replace?"));
    box.addButton(QStringLiteral("Yes"), QMessageBox::YesRole);
    QPushButton *no = box.addButton(QStringLiteral("No"), QMessageBox::NoRole);
    EXPECT_EQ(box.exec(), int(QMessageBox::NoRole));
    EXPECT_EQ(box.clickedButton(), no);
    // Empty queue: the box's default answer (the first Yes/Accept/Apply; for
    // a standard box the default button).
    EXPECT_EQ(KvBoxResponder::ask(nullptr, QMessageBox::Warning, QStringLiteral("T"), QStringLiteral("x"),
                                  {QStringLiteral("Yes"), QStringLiteral("No")}, 1),
              1);
    const auto asked = KvBoxResponder::asked();
    // Asserted before the at() calls, which need both entries. The scripted answer and the default
    // answer are logged alike, in the order asked.
    ASSERT_EQ(asked.size(), 2);
    EXPECT_EQ(asked.at(0).title, QStringLiteral("File Save"));
    EXPECT_EQ(asked.at(0).buttons, (QStringList{QStringLiteral("Yes"), QStringLiteral("No")}));
    EXPECT_EQ(asked.at(1).answer, 1);
}

// The keyboard on a standard box without a parent (the demonstration
// notice at each capture start): Return presses its default button, Escape
// its only or its Cancel/No button. The key goes where a keyboard sends it,
// to the window that has the focus.
TEST(MessageBox, ReturnAndEscapeAnswerAStandardBoxWithoutAParent)
{
    ResponderOff off;
    // These cases need a real box on screen, so a responder that is still active from elsewhere is
    // switched off first.
    KvBoxResponder::disable();
    struct Case {
        QStringList buttons;
        int defaultButton;
        Qt::Key key;
        int expected;
    } cases[] = {
        {{QStringLiteral("OK")}, 0, Qt::Key_Return, 0},
        {{QStringLiteral("OK")}, 0, Qt::Key_Enter, 0},
        {{QStringLiteral("OK")}, 0, Qt::Key_Escape, 0},
        {{QStringLiteral("Yes"), QStringLiteral("No")}, 1, Qt::Key_Return, 1},
        {{QStringLiteral("Yes"), QStringLiteral("No")}, 0, Qt::Key_Return, 0},
        {{QStringLiteral("Yes"), QStringLiteral("No")}, 0, Qt::Key_Escape, 1},
    };
    // Each row runs a real modal box, with a polling timer that types the key and a time limit
    // that keeps a stuck box from blocking the run.
    for (const Case &c : cases) {
        bool sent = false;
        QTimer key;
        QObject::connect(&key, &QTimer::timeout, [&] {
            QWidget *box = QApplication::activeModalWidget();
            QWindow *focus = QGuiApplication::focusWindow();
            // Showing a window and getting the focus are separate steps, so the timer tries again
            // every 20 ms until the box's own window holds the focus. A key sent earlier would not
            // test the keyboard's real path.
            if (!box || !box->isVisible() || !focus || focus != box->windowHandle())
                return;
            // Stopped before the key is sent, so that a further tick cannot type a second key.
            key.stop();
            sent = true;
            // Enter is the key of the numeric pad and carries the keypad modifier, unlike Return.
            QTest::keyClick(focus, c.key, c.key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
        });
        key.start(20);
        // If the key does not end the box, it is closed after 5 s; otherwise ask() would not
        // return.
        QTimer::singleShot(5000, [] {
            if (QWidget *box = QApplication::activeModalWidget())
                box->close();
        });
        const int answer = KvBoxResponder::ask(nullptr, QMessageBox::Warning, QStringLiteral("Demo Mode"),
                                               QStringLiteral("Attention!"), c.buttons, c.defaultButton);
        key.stop();
        // Tells an answer given by the key from one caused by the time limit, which could happen
        // to have the expected index.
        EXPECT_TRUE(sent) << "the box never had the focus";
        EXPECT_EQ(answer, c.expected) << c.buttons.join(QLatin1Char('/')).toStdString() << " key " << int(c.key);
    }
}

TEST(InputDialog, ReadsValuesWithUnitSuffixes)
{
    // Results are in the base unit of the kind: picoseconds for 1, microvolts for 2, hertz for 3.
    // So 500mV is 500 * 1000 = 500000 and 5ns is 5000. Case matters for voltages, where m is milli
    // and M is mega, but 2mhz reads as 2 megahertz. A number without a unit is taken as base
    // units, and text without a number gives 0.
    struct Case {
        const char *text;
        int kind;
        double value;
    } cases[] = {
        {"500mV", 2, 500000}, {"1V", 2, 1e6}, {"1 kv", 2, 1e9}, {"2MV", 2, 2e12}, {"2", 2, 2},
        {"100\xc2\xb5V", 2, 1e8},   // micro sign: ends in V, read as volts
        {"3uV", 2, 3},
        {"5ns", 1, 5000}, {"2s", 1, 2e12}, {"7PS", 1, 7}, {"1.5ms", 1, 1.5e9},
        {"10KHz", 3, 1e4}, {"2mhz", 3, 2e6}, {"1GHz", 3, 1e9}, {"50", 3, 50},
        {"10Kb", 4, 10000}, {"1.5KB", 4, 8000},
        {"abc", 5, 0}, {"  12.5", 5, 12.5}, {"whatever", 6, 0},
    };
    for (const Case &c : cases)
        EXPECT_DOUBLE_EQ(KvInputDialog::readValue(QString::fromUtf8(c.text), c.kind), c.value) << c.text;
}

TEST(InputDialog, LiveCheckDisablesOkOutsideLimits)
{
    QWidget parent;
    KvInputDialog dlg(&parent);
    dlg.setValueKind(KvInputDialog::Voltage);
    // Limits are in microvolts, here 1 mV to 1000 V, and both ends are allowed: 1 kv is exactly
    // 1e9 and passes. A bare 2 means 2 microvolts and fails, as does the empty text, which reads
    // as 0.
    dlg.setLimits(1000, 1e9);
    struct Case {
        const char *text;
        bool ok;
    } cases[] = {{"500mV", true}, {"1V", true}, {"1 kv", true}, {"2MV", false}, {"2", false}, {"", false},
                 // Not a number is within no limits.
                 {"nan", false}, {"NaNmV", false}, {"-nan V", false}};
    for (const Case &c : cases) {
        dlg.setInputText(QString::fromLatin1(c.text));
        EXPECT_EQ(dlg.okButton()->isEnabled(), c.ok) << c.text;
        // The style sheet is the visible error mark: it is empty exactly when the OK button is
        // enabled.
        EXPECT_EQ(dlg.lineEdit()->styleSheet().isEmpty(), c.ok) << c.text;
    }
    dlg.setValueKind(KvInputDialog::Plain);
    dlg.setLimits(-100.0, 100.0);
    dlg.setInputText(QStringLiteral("100"));
    EXPECT_TRUE(dlg.okButton()->isEnabled());
    dlg.setInputText(QStringLiteral("100.5"));
    EXPECT_FALSE(dlg.okButton()->isEnabled());
    dlg.setInputText(QStringLiteral("abc"));
    // Unreadable text counts as 0 for this kind, and 0 lies within -100 to 100, so it is accepted
    // here.
    EXPECT_TRUE(dlg.okButton()->isEnabled());
}

TEST(InputDialog, ScriptedAcceptAndCancelOfTheEntryPoints)
{
    ResponderOff off;
    QWidget parent;
    // One scripted result is used per dialog, in order: the first entry point is accepted, the
    // second cancelled.
    KvBoxResponder::enable({QDialog::Accepted, QDialog::Rejected});
    bool ok = false;
    EXPECT_EQ(KvInputDialog::getVoltDiv(&parent, QStringLiteral("VOLT Div"), QStringLiteral("Input VOLT Div Value"),
                                        QPixmap(), 500000, 1000, 1000000000, &ok),
              500000);
    EXPECT_TRUE(ok);
    ok = false;
    // A cancelled dialog gives 0.0 and not the 1.5 passed in. As 0.0 is also a valid offset, a
    // caller can recognise a cancel only by the ok flag.
    EXPECT_EQ(KvInputDialog::getVoltOffset(&parent, QStringLiteral("Voltage Offset"),
                                           QStringLiteral("Input Voltage Offset Value"), QPixmap(), 1.5, -100.0,
                                           100.0, 1, &ok),
              0.0);
    EXPECT_FALSE(ok);
}

TEST(InputDialog, PlacementKeepsTheDialogOnTheDesktop)
{
    const QRect desktop(0, 0, 1920, 1080);
    QPoint to;
    // 1800 + 396 passes the right edge, so x moves back. QRect::right() is left + width - 1 =
    // 1919, which gives 1919 - 396 = 1523; y is kept.
    EXPECT_TRUE(KvInputDialog::placement(QPoint(1800, 100), QSize(396, 114), desktop, to));
    EXPECT_EQ(to, QPoint(desktop.right() - 396, 100));
    // The same rule applies downwards: 1079 - 114 = 965, with x kept.
    EXPECT_TRUE(KvInputDialog::placement(QPoint(100, 1050), QSize(396, 114), desktop, to));
    EXPECT_EQ(to, QPoint(100, desktop.bottom() - 114));
    // False means the dialog already fits and need not be moved.
    EXPECT_FALSE(KvInputDialog::placement(QPoint(100, 100), QSize(396, 114), desktop, to));
}

TEST(SpinBox, DecimalAndPortNotation)
{
    KvSpinBox spin;
    // Without further setup the range is 0 to 31. Inner blanks are dropped, so "1 5" is 15, and
    // rejected text converts to 0. Empty text is Invalid, not Intermediate.
    struct Case {
        const char *text;
        QValidator::State state;
        int value;
    } decimal[] = {{"31", QValidator::Acceptable, 31}, {"32", QValidator::Invalid, 0}, {"-1", QValidator::Invalid, 0},
                   {"1 5", QValidator::Acceptable, 15}, {"+7", QValidator::Acceptable, 7}, {"", QValidator::Invalid, 0}};
    for (const Case &c : decimal) {
        // validate() takes its text by non-const reference, so each row needs its own QString, and
        // the conversion below sees the text as validate() left it.
        QString t = QString::fromLatin1(c.text);
        int pos = 0;
        EXPECT_EQ(spin.validate(t, pos), c.state) << c.text;
        EXPECT_EQ(spin.valueFromText(t), c.value) << c.text;
    }
    EXPECT_EQ(spin.textFromValue(7), QStringLiteral("7"));
    spin.setPadWidth(3);
    EXPECT_EQ(spin.textFromValue(7), QStringLiteral("007"));

    spin.setNotation(2);
    Case port[] = {{"A0", QValidator::Acceptable, 0}, {"b 3", QValidator::Acceptable, 35},
                   {"D31", QValidator::Acceptable, 127}, {"E1", QValidator::Invalid, 0},
                   {"C32", QValidator::Invalid, 0}, {"", QValidator::Invalid, 0}};
    for (const Case &c : port) {
        QString t = QString::fromLatin1(c.text);
        int pos = 0;
        EXPECT_EQ(spin.validate(t, pos), c.state) << c.text;
        EXPECT_EQ(spin.valueFromText(t), c.value) << c.text;
    }
    // With the first port skipped, B takes over the numbers from 0, so B1 is 1 instead of 33, and
    // A1 gives 0 like other unusable text.
    spin.setSkipFirstPort(true);
    EXPECT_EQ(spin.valueFromText(QStringLiteral("B1")), 1);
    EXPECT_EQ(spin.valueFromText(QStringLiteral("A1")), 0);
}

TEST(BusySpinner, TrailOpacitiesRoundnessAndTimer)
{
    const QColor opaque(0, 162, 232, 255);
    EXPECT_EQ(QtWaitingSpinner::barColor(0, 12, 70, 15, opaque), opaque);
    // The trail fades in equal steps from 1.0 to the floor of 0.15, reached at distance 9: 1.0 - 9
    // * 0.85 / 9 = 0.15. At distance 8 it is still about 0.24; from 9 on, the bars stay at the
    // floor.
    const double step = 0.85 / 9;
    for (int d = 1; d <= 8; ++d)
        EXPECT_NEAR(QtWaitingSpinner::barColor(d, 12, 70, 15, opaque).alphaF(), 1.0 - step * d, 0.01) << d;
    for (int d = 9; d <= 11; ++d)
        EXPECT_NEAR(QtWaitingSpinner::barColor(d, 12, 70, 15, opaque).alphaF(), 0.15, 0.01) << d;
    QColor faint = opaque;
    faint.setAlphaF(0.5);
    // The leading bar keeps the colour's own opacity, so a half-transparent colour starts its
    // trail at 0.5 and not at 1.0.
    EXPECT_NEAR(QtWaitingSpinner::barColor(0, 12, 70, 15, faint).alphaF(), 0.5, 0.01);
    EXPECT_LT(QtWaitingSpinner::barColor(1, 12, 70, 15, faint).alphaF(), 0.5);

    QWidget host;
    QtWaitingSpinner spinner(&host);
    EXPECT_EQ(spinner.size(), QSize(50, 50));
    EXPECT_EQ(spinner.interval(), 83);
    // Values outside 0 to 100 are clamped to the nearer end and not ignored.
    spinner.setRoundness(150);
    EXPECT_EQ(spinner.roundness(), 100.0);
    spinner.setRoundness(-5);
    EXPECT_EQ(spinner.roundness(), 0.0);
    spinner.start();
    // Rotated by hand while no event loop runs, so the spinner's timer cannot add steps and the
    // count is exactly 2.
    spinner.rotate();
    spinner.rotate();
    spinner.start();   // running: keeps the counter
    EXPECT_EQ(spinner.counter(), 2);
    spinner.stop();
    // Stopping sets the counter back, so the next start begins from the first bar.
    EXPECT_EQ(spinner.counter(), 0);
    EXPECT_FALSE(spinner.isSpinning());
}

TEST(BusySpinner, OverlayCoversItsParentAndCentresTheSpinner)
{
    QWidget parent;
    parent.resize(442, 173);
    KvBusyWidget overlay(&parent);
    EXPECT_EQ(overlay.geometry(), QRect(0, 0, 442, 173));
    EXPECT_EQ(overlay.spinner()->size(), QSize(40, 40));
    // QRect::center() works with the inclusive edges 441 and 172, giving (220, 86); less half the
    // spinner's 40 pixels, that is (200, 66).
    EXPECT_EQ(overlay.spinner()->pos(), QPoint((0 + 441) / 2 - 20, (0 + 172) / 2 - 20));
    EXPECT_TRUE(overlay.spinner()->isSpinning());
}

TEST(HintBar, TextsColoursAndFade)
{
    // On the heap because the hint deletes itself at the end of its fade; an object on the stack
    // would be destroyed twice.
    auto *hint = new HintMsgWidget(nullptr);
    hint->setTexts(QStringLiteral("Saved"));
    EXPECT_TRUE(hint->textButton(0)->isHidden());
    hint->setTexts(QStringLiteral("Saved"), QStringLiteral("Open"));
    EXPECT_FALSE(hint->textButton(0)->isHidden());
    EXPECT_TRUE(hint->textButton(1)->isHidden());
    hint->setColors(QColor(0, 0, 0), QColor(192, 192, 192));
    EXPECT_EQ(hint->styleSheet(), QStringLiteral("background-color: rgb(192,192,192);color: rgb(0,0,0)"));
    // The guarded pointer turns null when the widget is destroyed, so the end can be checked
    // without touching the freed object.
    QPointer<HintMsgWidget> alive(hint);
    hint->show();
    EXPECT_EQ(hint->counter(), 20);
    // Twenty direct calls use up the counter of 20 without waiting for the real timer.
    for (int i = 0; i < 20; ++i)
        hint->onTimer();
    // Deferred deletes are handled by an event loop, and none is running here, so they are
    // delivered explicitly.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(alive.isNull());
}

TEST(HintBar, PictureActionHasItsFixedSize)
{
    QPixmap pm(85, 22);
    pm.fill(Qt::red);
    MyWidgetAction action(pm, 85, 22, nullptr);
    QWidget parent;
    // The action builds a separate widget for the parent that asks; the picture sits in a label
    // inside it, surrounded by the 2 pixel margins.
    QWidget *w = action.requestWidget(&parent);
    ASSERT_NE(w, nullptr);
    auto *label = w->findChild<QLabel *>();
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->size(), QSize(85, 22));
    EXPECT_EQ(w->layout()->contentsMargins(), QMargins(2, 2, 2, 2));
}

TEST(NewPageStrip, TwoVisibleButtonsAndDisabledClicksEmitNothing)
{
    wynNewPageWidget strip;
    // isVisible() is false for children of a window that is not shown, so the strip must be shown
    // before its buttons are counted.
    strip.show();
    int visible = 0;
    for (QToolButton *b : strip.findChildren<QToolButton *>())
        visible += b->isVisible() ? 1 : 0;
    EXPECT_EQ(visible, 2);
    QSignalSpy la(&strip, &wynNewPageWidget::sig_AddLAClicked);
    QSignalSpy pa(&strip, &wynNewPageWidget::sig_AddPAClicked);
    // The spies cover both signals while the strip is disabled; the click after enabling it again
    // shows that the silence came from the disabling.
    strip.setButtonsEnabled(false);
    QTest::mouseClick(strip.addLAButton(), Qt::LeftButton);
    QTest::mouseClick(strip.addPAButton(), Qt::LeftButton);
    EXPECT_EQ(la.count() + pa.count(), 0);
    strip.setButtonsEnabled(true);
    QTest::mouseClick(strip.addLAButton(), Qt::LeftButton);
    EXPECT_EQ(la.count(), 1);
}

TEST(AboutBox, AnimationCyclesAndStopsWhenTheCheckReports)
{
    // The wait is a static setting shared by every checker, so it is shortened before the box is
    // made and set back to 10000 at the end of the test.
    KvUpdateChecker::setWaitMs(50);
    {
        KvAbout about;
        const QString base = QStringLiteral("Checking for new updates.");
        EXPECT_TRUE(about.statusLabel()->isHidden());
        EXPECT_TRUE(about.updateButton()->isHidden());
        // Six dots is the longest text: the next step goes back to none, and the one after adds
        // the first dot again. The slot is called directly to make the steps exact.
        about.statusLabel()->setText(base + QStringLiteral("......"));
        about.on_UpdateNewVersionText();
        EXPECT_EQ(about.statusLabel()->text(), base);
        about.on_UpdateNewVersionText();
        EXPECT_EQ(about.statusLabel()->text(), base + QStringLiteral("."));
        // Runs the event loop until the check's report stops the animation; the status text must
        // then be hidden again.
        EXPECT_TRUE(QTest::qWaitFor([&]() { return !about.animationTimer()->isActive(); }, 5000));
        EXPECT_TRUE(about.updateButton()->isHidden());
        EXPECT_TRUE(about.statusLabel()->isHidden());
    }
    // A box closed before the check reports: the late answer reaches nobody.
    {
        KvUpdateChecker::setWaitMs(100);
        KvAbout about;
        about.on_bnClose_clicked();
    }
    // Waits with a running event loop for longer than the 100 ms check, so that a late report
    // would be delivered now, after its box is gone.
    QTest::qWait(300);
    KvUpdateChecker::setWaitMs(10000);
}

TEST(AboutBox, VersionComparison)
{
    // Parts are compared as numbers: as text, 2.2.10 would sort before 2.2.7. Equal versions and
    // text that is no version do not count as newer.
    EXPECT_TRUE(KvUpdateChecker::isNewer(QStringLiteral("2.2.10"), QStringLiteral("2.2.7")));
    EXPECT_FALSE(KvUpdateChecker::isNewer(QStringLiteral("2.2.7"), QStringLiteral("2.2.7")));
    EXPECT_FALSE(KvUpdateChecker::isNewer(QStringLiteral("<html>"), QStringLiteral("2.2.7")));
}

namespace {

// A local HTTP server whose answer body is `firstLine` followed by `padding`
// bytes; it counts what it has sent.
class VersionServer : public QObject
{
public:
    // Listens on a free port picked by the system, which address() then reports. The server
    // answers a single request in its lifetime, so each case needs a new one.
    VersionServer(const QByteArray &firstLine, qint64 padding) : m_line(firstLine), m_padding(padding)
    {
        m_server.listen(QHostAddress::LocalHost);
        connect(&m_server, &QTcpServer::newConnection, this, [this]() {
            QTcpSocket *s = m_server.nextPendingConnection();
            connect(s, &QTcpSocket::readyRead, this, [this, s]() {
                // A request can arrive in several pieces, so they are collected until the blank
                // line that ends the HTTP headers. The flag stops later data from starting a
                // second answer.
                m_request += s->readAll();
                if (!m_request.contains("\r\n\r\n") || m_answered)
                    return;
                m_answered = true;
                const qint64 length = m_line.size() + m_padding;
                m_sent += s->write("HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: "
                                   + QByteArray::number(length) + "\r\n\r\n" + m_line);
                feed(s);
            });
            connect(s, &QTcpSocket::bytesWritten, this, [this, s]() { feed(s); });
        });
    }
    QString address() const { return QStringLiteral("http://127.0.0.1:%1/version").arg(m_server.serverPort()); }
    qint64 sent() const { return m_sent; }

private:
    // Sends the padding in pieces of at most 64 KiB, and only once the socket's buffer is empty.
    // bytesWritten calls it again, so the client's reading sets the pace; queuing all the padding
    // at once would make m_sent say nothing about what was downloaded.
    void feed(QTcpSocket *s)
    {
        const qint64 total = m_line.size() + m_padding;
        if (s->state() != QAbstractSocket::ConnectedState || s->bytesToWrite() > 0 || m_sent >= total)
            return;
        m_sent += s->write(QByteArray(int(qMin<qint64>(1 << 16, total - m_sent)), 'x'));
    }

    QTcpServer m_server;
    QByteArray m_line;
    qint64 m_padding;
    QByteArray m_request;
    bool m_answered = false;
    qint64 m_sent = 0;
};

} // namespace

// The check reads the first line of the configured address's answer and
// nothing more: a short answer names the newest version, and an answer that
// goes on and on is not downloaded.
TEST(AboutBox, UpdateCheckReadsOnlyTheVersionLine)
{
    struct Case {
        QByteArray line;
        qint64 padding;
        bool update;
    };
    // The version line may end with the answer itself, with LF or with CR LF. The last row
    // promises 512 MiB of padding, so reading the whole answer would show up in the count.
    const Case cases[] = {
        {"2.3.0", 0, true},
        {"2.2.7\n", 0, false},
        {"2.4.1\r\n", qint64(512) << 20, true},
    };
    // The local server is asked directly, whatever proxy the environment names.
    const QByteArray proxy = qgetenv("http_proxy");
    qunsetenv("http_proxy");
    for (const Case &c : cases) {
        testenv::ScopedTestFolder folder;
        VersionServer server(c.line, c.padding);
        // The section is appended to the existing settings so that the rest of the configuration
        // stays as it was.
        QByteArray config = testenv::readFile(QStringLiteral("EnvConfig.kvr"));
        config += "[UpdateCheckAddress]\r\n" + server.address().toUtf8() + ";\r\n";
        ASSERT_TRUE(testenv::writeFile(QStringLiteral("EnvConfig.kvr"), config));
        // Stops the test before any request is made if the checker would ask some other address.
        ASSERT_EQ(KvUpdateChecker::checkAddress(), server.address());

        KvUpdateChecker::setWaitMs(20000);
        KvUpdateChecker checker(QStringLiteral("2.2.7"));
        QSignalSpy done(&checker, &KvUpdateChecker::Done);
        checker.start();
        // The 30 s here exceed the checker's own 20 s, so a slow check can still report by itself
        // before this wait gives up.
        EXPECT_TRUE(done.wait(30000)) << c.line.constData();
        // The checker must have finished running before it is destroyed at the end of the loop
        // body.
        checker.wait();
        ASSERT_EQ(done.count(), 1);
        EXPECT_EQ(done.at(0).at(0).toBool(), c.update) << c.line.constData();
        EXPECT_EQ(done.at(0).at(1).toString(), c.update ? QString::fromLatin1(c.line.trimmed()) : QString());
        // The 64 MiB bound leaves ample room for socket buffers on both sides, yet is an eighth of
        // the promised padding.
        EXPECT_LT(server.sent(), qint64(64) << 20) << "the whole answer was downloaded";
    }
    if (!proxy.isEmpty())
        qputenv("http_proxy", proxy);
    KvUpdateChecker::setWaitMs(10000);
}

// The start-up waits for the splash to end before it goes on, so the splash
// ends only when the start-up closes it: neither Escape nor a close request of
// the window system (Alt+F4) ends it early.
TEST(Splash, OnlyTheStartUpClosesIt)
{
    // Without hold time the splash does not delay the test; the value is static and is put back to
    // 300 at the end.
    PAInitDlg::setTextHoldMs(0);
    PAInitDlg splash(nullptr);
    bool stayed = false;
    // Runs inside exec(), which does not return until the splash is closed.
    QTimer::singleShot(0, [&]() {
        QTest::keyClick(&splash, Qt::Key_Escape);
        ASSERT_NE(splash.windowHandle(), nullptr);
        // Closing the QWindow, not the widget, takes the route of a close request from the window
        // system.
        splash.windowHandle()->close();
        // Pending events are handled first, so that a close still in the queue would be seen by
        // the visibility check.
        QCoreApplication::processEvents();
        stayed = splash.isVisible();
        // The program's own close() is the one that must work, and it lets exec() return.
        splash.close();
    });
    splash.exec();
    EXPECT_TRUE(stayed);
    EXPECT_FALSE(splash.isVisible());
    PAInitDlg::setTextHoldMs(300);
}
