// The ribbon's menus and the page dialogs they open, headless with a stand-in
// for the page's device queries: sample rates per device and mode, the trigger
// menu's order and its rules against the clock mode, the zoom, phase and
// QuickSet menus, the view menus (delete cursor, move to, window menus), the
// QuickSet confirm dialog and the cursor-move form.

#include "core/base/PageTables.h"
#include "dso/ui/DsoActivityDlg.h"
#include "la/waveform/ui/WaveformArea.h"
#include "page/ribbon/LaCursorMove.h"
#include "page/ribbon/LaQuickSet.h"
#include "page/ribbon/LaToolBar.h"
#include "la/window/ui/QuickSetConfirmDialog.h"
#include "widgets/ProtocolPicker.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTimer>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

// Protocol ids of every mapped trigger mode (what a full-featured device lists).
QList<qint32> allTriggerProtocols()
{
    // Walks trigger modes 0 to 52 and gathers the protocol ids they map to. The ids keep the order
    // in which the modes first yield them, and the result becomes the default of both device lists
    // below, so a device that is not changed lists and runs the same protocols.
    QList<qint32> ids;
    for (int m = 0; m < 53; ++m) {
        const qint32 p = triggerModeProtocol(m);
        // Modes that map to 0 or -2 add nothing, so a trigger without a usable protocol id never
        // gets into a device list made here. The contains test keeps an id once even when several
        // modes map to it.
        if (p != 0 && p != -2 && !ids.contains(p))
            ids << p;
    }
    return ids;
}

// Plain values that a test may change at any moment. The menus read them through the lambdas of
// queries(), so a changed field has no effect on a bar until the bar asks again, for instance in
// rebuildTriggerMenu().
struct FakeDevice {
    qint64 maxRate = 200000000;
    QList<qint32> shown = allTriggerProtocols();
    QList<qint32> enabled = allTriggerProtocols();
    int devices = 1;
    // A bit mask: 0x47 sets bits 0, 1, 2 and 6. The QuickSet test narrows it to bit 0 to see the
    // port entries go grey one by one.
    quint32 caps = 0x47;
    int family = 0;
    // The shift is done in int and then widened: 256 << 20 is 2^28 = 268435456 bytes, which fits.
    // From 2048 << 20 on, the product would leave the range of int, so a larger size needs a
    // qint64 operand.
    qint64 memory = 256 << 20;
    QStringList decoders{QStringLiteral("I2C"), QStringLiteral("SPI"), QStringLiteral("UART(RS232)")};

    // Each lambda captures this and reads its field when it is called, not when queries() runs.
    // The device must therefore outlive the bar that holds the queries, which is why the tests
    // declare it before the bar. A copy of the device would not be seen by lambdas made from the
    // first one.
    LaRibbonQueries queries()
    {
        LaRibbonQueries q;
        q.maxSampleRate = [this] { return maxRate; };
        q.shownTriggers = [this] { return shown; };
        q.enabledTriggers = [this] { return enabled; };
        q.deviceCount = [this] { return devices; };
        q.portCapabilities = [this] { return caps; };
        q.deviceFamily = [this] { return family; };
        q.memoryBytes = [this] { return memory; };
        q.decoderNames = [this] { return decoders; };
        return q;
    }
};

// Leaves out plain separators only. A heading is a MySeparateAction and is told apart by its type,
// so a caller that wants none of them filters with qobject_cast as well, as the stacked-device
// case does.
QList<QAction *> entries(QMenu *menu)
{
    QList<QAction *> out;
    for (QAction *a : menu->actions())
        if (!a->isSeparator())
            out << a;
    return out;
}

// Returns the first entry whose data equals the value, or null if there is none. An action without
// data converts to 0, so a search for 0 would also match such an entry if it came earlier in the
// menu.
QAction *entryWithValue(QMenu *menu, int value)
{
    for (QAction *a : entries(menu))
        if (a->data().toInt() == value)
            return a;
    return nullptr;
}

// Compares the whole text, case included, and looks through the top level of this one menu only.
// An entry in a submenu has to be sought in that submenu. Without a match the result is null, so
// callers that use it directly rely on the exact wording.
QAction *entryWithText(QMenu *menu, const QString &text)
{
    for (QAction *a : menu->actions())
        if (a->text() == text)
            return a;
    return nullptr;
}

} // namespace

// Every case gets its own device and bar, so no rate chosen in one case can carry over into the
// next. The list must start at the device's maximum, except that modes 1 and 2 end at 50 MHz at
// most: the 800 MHz device in mode 2 offers 50, 20 and 10 MHz. Page kind 2 continues down to 10
// kHz.
TEST(LaRibbonSampleRates, OfferedRatesFollowTheDeviceTheModeAndThePageKind)
{
    const struct {
        int kind;
        qint64 maxRate;
        int deviceMode;
        QList<qint64> rates;
    } cases[] = {
        {1, 200000000, 0, {200000000, 100000000, 50000000, 20000000, 10000000}},
        {1, 200000000, 1, {50000000, 20000000, 10000000}},
        {1, 800000000, 2, {50000000, 20000000, 10000000}},
        {1, 800000000, 0, {800000000, 400000000, 200000000, 100000000, 50000000, 20000000, 10000000}},
        {2, 100000000, 0, {100000000, 50000000, 20000000, 10000000, 5000000, 2000000, 1000000, 500000, 200000, 100000,
                           50000, 20000, 10000}},
    };
    for (const auto &c : cases) {
        FakeDevice dev;
        dev.maxRate = c.maxRate;
        dev.memory = 0;   // a device without memory size rebuilds on every mode change
        LaToolBar bar;
        bar.setQueries(dev.queries());
        bar.buildPageMenus(c.kind);
        // The mode comes last because the menu has to exist and know its device first. The
        // comparison below then sees the list rebuilt for this mode, not the one from
        // buildPageMenus().
        bar.setDeviceMode(c.deviceMode, true);
        EXPECT_EQ(bar.sampleRateList(false), c.rates) << "kind " << c.kind << " max " << c.maxRate << " mode " << c.deviceMode;
        QList<qint64> inMenu;
        // Reads the raw actions instead of entries(), so a stray separator would appear as an
        // additional 0 and fail the comparison with the offered rates.
        for (QAction *a : bar.sampleRateMenu()->actions())
            inMenu << a->data().toLongLong();
        EXPECT_EQ(inMenu, c.rates);
    }
    // The period is the inverse of the rate: 1 / 800 MHz = 1.25 ns, written with three decimals as
    // 1.250ns, while the whole 5 ns of 200 MHz has none. The channel count belongs to the rate
    // text: 8CH at 800 MHz, 16CH at 400 MHz and 200 MHz.
    EXPECT_EQ(laRibbonRateText(800000000) + QLatin1Char(' ') + laRibbonPeriodText(800000000),
              QStringLiteral("8CH@800MHz (1.250ns)"));
    EXPECT_EQ(laRibbonRateText(400000000) + QLatin1Char(' ') + laRibbonPeriodText(400000000),
              QStringLiteral("16CH@400MHz (2.500ns)"));
    EXPECT_EQ(laRibbonRateText(200000000) + QLatin1Char(' ') + laRibbonPeriodText(200000000),
              QStringLiteral("16CH@200MHz (5ns)"));
}

// Follows one bar through three rebuilds: no rate chosen, a chosen rate that the device no longer
// offers, and a rate that is still offered. The page hears of the first two, since in both the
// ribbon picked the rate itself.
TEST(LaRibbonSampleRates, ARateOutsideTheOfferIsReplacedAndThePageIsTold)
{
    FakeDevice dev;
    dev.maxRate = 800000000;
    LaToolBar bar;
    bar.setQueries(dev.queries());
    // The spy must exist before buildPageMenus(), because the first choice of a rate is already
    // signalled from there.
    QSignalSpy changed(&bar, &LaToolBar::sig_SampleRateChanged);
    bar.buildPageMenus(1);   // no rate chosen yet: 200 MHz
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.last().at(0).toLongLong(), 200000000);
    EXPECT_EQ(bar.button("bnSampleRate")->text(), QStringLiteral("16CH@200MHz (5ns)"));

    // The user picks 400 MHz; a device of 200 MHz then gets its highest rate.
    bar.onbnSampleRateMenu_clicked(entryWithValue(bar.sampleRateMenu(), 400000000));
    // Index 1 is 400 MHz in the sequence 800, 400, 200, 100 and so on.
    EXPECT_EQ(bar.sampleRateIndex(), 1);
    dev.maxRate = 200000000;
    changed.clear();
    // The 200 MHz device offers 200, 100, 50, 20 and 10 MHz, so the chosen 400 MHz is gone. The
    // bar takes the first of these and must say so exactly once, otherwise the page would go on
    // with a rate the device cannot sample.
    bar.rebuildSampleRateMenu();
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.last().at(0).toLongLong(), 200000000);
    // A rate that is still offered is kept without a signal.
    changed.clear();
    bar.rebuildSampleRateMenu();
    EXPECT_EQ(changed.count(), 0);
}

// Checks the two device lists apart from each other: the shown list decides which entries the menu
// has, the enabled list which of them can be chosen. The shown list is first complete, then cut
// down by stacking and at last emptied.
TEST(LaRibbonTrigger, OrderHeadingsAndTheDeviceLists)
{
    FakeDevice dev;
    dev.enabled = {104};   // CAN is the only protocol trigger the device can run
    LaToolBar bar;
    bar.setQueries(dev.queries());
    bar.buildPageMenus(1);
    bar.rebuildTriggerMenu();
    QStringList texts;
    // A heading is written as two dashes and its title, so the comparison below fixes the place of
    // the Protocol heading along with the order of the entries.
    for (QAction *a : bar.triggerMenu()->actions())
        texts << (qobject_cast<MySeparateAction *>(a) ? QStringLiteral("--") + qobject_cast<MySeparateAction *>(a)->title()
                                                     : a->text());
    // The analog and setup/hold triggers have no protocol id a device lists, so they are not offered.
    const QStringList head{"Free Run", "Single Level", "Multi Level", "Parallel Clause", "Width", "Timeout",
                           "External", "Manual", "--Protocol"};
    ASSERT_GE(texts.size(), head.size());
    EXPECT_EQ(texts.mid(0, head.size()), head);
    // The protocol triggers follow alphabetically (case ignored).
    QStringList protocols = texts.mid(head.size());
    // The expected order is a sorted copy of the actual entries, so a new protocol needs no change
    // here. This gives a definite order as long as no two names differ in case alone, since
    // std::sort does not keep the order of equal items.
    QStringList sorted = protocols;
    std::sort(sorted.begin(), sorted.end(), [](const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    EXPECT_EQ(protocols, sorted);
    EXPECT_FALSE(texts.contains(QStringLiteral("MCTP over SMBus")));
    // Modes 3 and 9 stand in the menu but are grey, because the enabled list holds 104 alone. Mode
    // 8 is CAN, the protocol of that id. Modes such as 0 and 2 stay enabled without being in the
    // list.
    const struct { int mode; bool enabled; } cases[] = {
        {0, true}, {2, true}, {3, false}, {8, true}, {9, false}, {49, true}, {50, true},
    };
    for (const auto &c : cases) {
        QAction *a = entryWithValue(bar.triggerMenu(), c.mode);
        ASSERT_NE(a, nullptr) << c.mode;
        EXPECT_EQ(a->isEnabled(), c.enabled) << c.mode;
        // The return value has to agree with the state of the entry: a grey entry is refused, so a
        // stored trigger the device cannot run is not taken over silently.
        EXPECT_EQ(bar.selectTriggerMenuEntry(c.mode), c.enabled) << c.mode;
    }
    // Mode 51 is refused here, just as the grey entries were. Mode 41 has no entry at all, so the
    // lookup after it gives null.
    EXPECT_FALSE(bar.selectTriggerMenuEntry(51));
    EXPECT_EQ(entryWithValue(bar.triggerMenu(), 41), nullptr);
    // The button is expected to read Free Run although the loop has just had modes 2, 8, 49 and 50
    // accepted. Selecting a menu entry this way is thus separate from writing the button's text.
    EXPECT_EQ(bar.button("bnTrigger")->text(), QStringLiteral("Trigger\nFree Run"));

    // Stacked devices: Free Run, Single Level, External and Analog - Edge at most.
    dev.devices = 2;
    bar.rebuildTriggerMenu();
    QList<int> modes;
    // Collects mode numbers only: a heading has no mode, and without the type check its data could
    // slip into the list as a number.
    for (QAction *a : entries(bar.triggerMenu()))
        if (!qobject_cast<MySeparateAction *>(a))
            modes << a->data().toInt();
    EXPECT_EQ(modes, (QList<int>{0, 2, 7}));

    // A device that answers no list leaves the menu as it was.
    dev.shown.clear();
    bar.rebuildTriggerMenu();
    // The same three entries as for the stacked devices. An empty answer must not be taken for a
    // device without triggers, since that would leave the user with an empty menu.
    EXPECT_EQ(entries(bar.triggerMenu()).size(), 3);
}

// The trigger and the clock mode restrict each other in both directions: a Sync. mode pushes out a
// protocol trigger, and a trigger that cannot run in a Sync. mode pushes the clock back. In each
// case the last choice of the user wins, the other setting gives way and a hint tells of it.
TEST(LaRibbonTrigger, ClockModeAndTriggerStayCompatible)
{
    FakeDevice dev;
    LaToolBar bar;
    bar.setQueries(dev.queries());
    bar.buildPageMenus(1);
    bar.rebuildTriggerMenu();
    QSignalSpy trig(&bar, &LaToolBar::sig_TrigTypeSelected);
    QSignalSpy clock(&bar, &LaToolBar::sig_UpdateClkMode);
    QSignalSpy hint(&bar, &LaToolBar::sig_ShowMsgHintOnWfmArea);
    QMenu *clockMenu = bar.clockModeMenu();
    ASSERT_EQ(clockMenu->actions().size(), 6);
    // With -1 no entry is checked yet, and the button shows the default Async. mode all the same.
    // Code that reads the checked mode has to expect this value before the first choice.
    EXPECT_EQ(bar.checkedClockMode(), -1);
    EXPECT_EQ(bar.button("pbExtClkMode")->text(), QStringLiteral("Async. Mode\n(Default) "));

    // CAN, then a Sync. mode: the protocol entries go grey and the trigger falls back to Free Run.
    bar.on_TrigMenuClicked(entryWithValue(bar.triggerMenu(), 8));
    EXPECT_EQ(trig.last().at(0).toInt(), 8);
    // Entry 3 is the rising Sync. mode. One click has to do four things: check the entry, report
    // the clock mode, replace CAN by trigger 0 and show a hint that names Free Run.
    bar.on_ClkModeSelected(clockMenu->actions()[3]);
    EXPECT_EQ(bar.checkedClockMode(), 3);
    EXPECT_EQ(clock.last().at(0).toInt(), 3);
    EXPECT_EQ(trig.last().at(0).toInt(), 0);
    ASSERT_FALSE(hint.isEmpty());
    EXPECT_TRUE(hint.last().at(0).toString().contains(QStringLiteral("Free Run")));
    EXPECT_FALSE(entryWithValue(bar.triggerMenu(), 8)->isEnabled());
    // Mode 7, External, stays available in a Sync. mode; it is one of the two triggers that the
    // table below pairs with an unchanged clock.
    EXPECT_TRUE(entryWithValue(bar.triggerMenu(), 7)->isEnabled());
    EXPECT_EQ(bar.button("pbExtClkMode")->text(), QStringLiteral("Sync. Mode\n(Rising) "));

    // Single Level and External keep the Sync. mode; Width brings the clock back to mode 0.
    const struct { int mode; int clockAfter; } cases[] = {{2, 3}, {7, 3}, {5, 0}};
    for (const auto &c : cases) {
        // Restores the Sync. mode for a case that follows one which reset the clock, so the rows
        // can stand in any order.
        if (bar.checkedClockMode() != 3)
            bar.on_ClkModeSelected(clockMenu->actions()[3]);
        // Cleared only after the clock has been set, as that step may show a hint of its own. What
        // is left afterwards comes from the trigger click alone.
        hint.clear();
        bar.on_TrigMenuClicked(entryWithValue(bar.triggerMenu(), c.mode));
        EXPECT_EQ(bar.checkedClockMode(), c.clockAfter) << c.mode;
        // A hint appears exactly when the clock was changed behind the user's back: Width moves it
        // from 3 to 0 and must say so, Single Level and External leave it at 3 and must be quiet.
        EXPECT_EQ(hint.isEmpty(), c.clockAfter == 3) << c.mode;
        EXPECT_EQ(trig.last().at(0).toInt(), c.mode);
    }
    EXPECT_TRUE(entryWithValue(bar.triggerMenu(), 8)->isEnabled());   // back in an Async. mode
}

// Covers two menus that report in opposite ways. The zoom menu signals a choice of the user but
// not an update from the page, and the phase menu signals only a delay that could be read as a
// number from zero up.
TEST(LaRibbonMenus, ZoomWindowAndPhaseDelay)
{
    LaToolBar bar;
    bar.buildPageMenus(1);
    bar.buildPageMenus(1);   // a second call builds nothing twice
    EXPECT_EQ(bar.findChildren<LaCursorMove *>().size(), 1);
    QList<int> values;
    QAction *checked = nullptr;
    for (QAction *a : entries(bar.zoomWindowMenu())) {
        values << a->data().toInt();
        if (a->isChecked())
            checked = a;
    }
    // The order is that of the menu, not of the numbers: the special values -1, 0 and -2 stand
    // around the label counts 1 to 4. The entry checked at the start is 4 Labels.
    EXPECT_EQ(values, (QList<int>{-1, 1, 2, 3, 4, 0, -2}));
    ASSERT_NE(checked, nullptr);
    EXPECT_EQ(checked->text(), QStringLiteral("4 Labels"));
    QSignalSpy zoom(&bar, &LaToolBar::sig_UpdateZoomWnd);
    bar.on_ZoomWndMenuSelected(entryWithValue(bar.zoomWindowMenu(), -2));
    EXPECT_EQ(zoom.last().at(0).toInt(), -2);
    bar.on_UpdateZoomWnd(1);
    EXPECT_TRUE(entryWithValue(bar.zoomWindowMenu(), 1)->isChecked());
    EXPECT_FALSE(entryWithValue(bar.zoomWindowMenu(), -2)->isChecked());
    // Still the one signal from the user's choice. on_UpdateZoomWnd() moves the check mark only; a
    // signal from it would send the page's own report back to the page.
    EXPECT_EQ(zoom.count(), 1);

    QSignalSpy set(&bar, &LaToolBar::sigSetDsoPhase);
    QSignalSpy reset(&bar, &LaToolBar::sigResetDsoPhase);
    QStringList warnings;
    bar.setWarningForTest([&](const QString &t) { warnings << t; });
    // In the sent column -1 means that nothing may be emitted. Blanks around the number are
    // dropped, so " 1500 " sends 1500, and 0 is a valid delay. A negative number, letters and an
    // empty text each lead to the same single warning.
    const struct { const char *typed; qlonglong sent; } cases[] = {{" 1500 ", 1500}, {"0", 0}, {"-5", -1}, {"abc", -1}, {"", -1}};
    for (const auto &c : cases) {
        set.clear();
        warnings.clear();
        // Takes the place of the input box: the text is handed in by reference and replaced, and
        // the result true stands for a confirmed box. A case with bad input therefore gets as far
        // as the number check.
        bar.setPhaseInputForTest([&](QString &text) {
            text = QLatin1String(c.typed);
            return true;
        });
        bar.on_PhaseDelayMenuClicked(bar.phaseDelayMenu()->actions()[1]);
        if (c.sent >= 0) {
            ASSERT_EQ(set.count(), 1) << c.typed;
            EXPECT_EQ(set.last().at(0).toLongLong(), c.sent);
            EXPECT_TRUE(warnings.isEmpty());
        } else {
            EXPECT_EQ(set.count(), 0) << c.typed;
            EXPECT_EQ(warnings, QStringList{QStringLiteral("Enter the delay in ps, zero or above.")});
        }
    }
    bar.on_DsoStackInfoUpdate(1500);
    EXPECT_EQ(bar.button("pbPhaseDelay")->text(), QStringLiteral("1500 ps"));
    // Entry 0 resets and entry 1 asks for a value. The reset has to clear the stored delay as well
    // as the text, or the next input box would offer the old 1500.
    bar.on_PhaseDelayMenuClicked(bar.phaseDelayMenu()->actions()[0]);
    EXPECT_EQ(reset.count(), 1);
    EXPECT_EQ(bar.button("pbPhaseDelay")->text(), QStringLiteral("0 ps"));
    EXPECT_EQ(bar.stackDelayPs(), 0);
}

// Goes through the dialog itself instead of the input hook, to check that it opens with the
// current delay and that its OK button leads to the signal.
TEST(LaRibbonMenus, PhaseDelayThroughTheRealInputBox)
{
    LaToolBar bar;
    bar.buildPageMenus(1);
    bar.on_DsoStackInfoUpdate(250);
    QSignalSpy set(&bar, &LaToolBar::sigSetDsoPhase);
    QString prefilled;
    // The menu call further down does not return until the box is closed, so the answer must be
    // scheduled beforehand. The timer then fires inside the box's own event loop, finds it by
    // object name, notes its text, types 2000 and confirms.
    QTimer::singleShot(100, [&] {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->objectName() == QLatin1String("PhaseDelayInput") && w->isVisible()) {
                auto *edit = w->findChild<QLineEdit *>();
                prefilled = edit->text();
                edit->setText(QStringLiteral("2000"));
                // The button is found by its label. An ampersand marks the keyboard shortcut in a
                // button's text and is taken out before the comparison; text() returns a copy, so
                // the button itself keeps its label.
                for (QPushButton *b : w->findChildren<QPushButton *>())
                    if (b->text().remove(QLatin1Char('&')) == QLatin1String("OK"))
                        b->click();
            }
    });
    bar.on_PhaseDelayMenuClicked(bar.phaseDelayMenu()->actions()[1]);
    // The box must start with the 250 reported before. The variable stays empty if the timer did
    // not find the box, so this line also shows that the answer came from there.
    EXPECT_EQ(prefilled, QStringLiteral("250"));
    ASSERT_EQ(set.count(), 1);
    EXPECT_EQ(set.last().at(0).toLongLong(), 2000);
}

// With the capability mask cut to one bit, a port entry is enabled for either of two reasons: its
// capability bit is set, as for RS485, or the device lists the matching trigger, as for DP_AuxCh.
TEST(LaRibbonQuickSet, MenuPortsAndAvailability)
{
    FakeDevice dev;
    dev.caps = 0x1;   // RS485 only
    LaToolBar bar;
    bar.setQueries(dev.queries());
    bar.buildPageMenus(1);
    QMenu *menu = bar.quickSetMenu();
    EXPECT_EQ(menu->actions().first()->text(), QStringLiteral("Default (LA)"));
    // The value of a port entry is that of its LA entry plus 256: I2C has 7 and 263, UART(RS232)
    // 19 and 275, CAN 2 and 258, DP_AuxCh 4 and 260. One number thus carries both the protocol and
    // the kind of port.
    const struct { const char *sub; const char *port; int portValue; int laValue; bool portEnabled; } cases[] = {
        {"I2C", "I2C Port", 263, 7, false},
        {"UART(RS232)", "RS485 Port", 275, 19, true},
        {"CAN", "CAN Port", 258, 2, false},
        {"DP_AuxCh", "DP_AuxCh Port", 260, 4, true},   // the device lists its trigger
    };
    for (const auto &c : cases) {
        QAction *sub = entryWithText(menu, QLatin1String(c.sub));
        ASSERT_NE(sub, nullptr) << c.sub;
        ASSERT_NE(sub->menu(), nullptr) << c.sub;
        const QList<QAction *> a = sub->menu()->actions();
        // Stops the test before the list is indexed: a submenu with fewer than two entries would
        // make the accesses below run past its end.
        ASSERT_EQ(a.size(), 2);
        EXPECT_EQ(a[0]->text(), QLatin1String(c.port));
        EXPECT_EQ(a[0]->data().toInt(), c.portValue);
        EXPECT_EQ(a[1]->text(), QStringLiteral("LA Port"));
        EXPECT_EQ(a[1]->data().toInt(), c.laValue);
        EXPECT_EQ(a[0]->isEnabled(), c.portEnabled) << c.sub;
    }
    // The LA port of I2C stays; CAN needs the CAN port whatever the entry.
    EXPECT_TRUE(entryWithText(menu, QStringLiteral("I2C"))->menu()->actions()[1]->isEnabled());
    EXPECT_FALSE(entryWithText(menu, QStringLiteral("CAN"))->menu()->actions()[1]->isEnabled());
    QSignalSpy chosen(&bar, &LaToolBar::sig_QuickEnvSelect);
    // The slot takes the combined value apart again: 263 goes out as protocol 7 with the flag
    // true. SPI has no port choice, so its own entry is passed, giving 18 with the flag false.
    bar.on_QuickSetSelected(entryWithText(menu, QStringLiteral("I2C"))->menu()->actions()[0]);
    bar.on_QuickSetSelected(entryWithText(menu, QStringLiteral("SPI")));
    ASSERT_EQ(chosen.count(), 2);
    EXPECT_EQ(chosen[0].at(0).toInt(), 7);
    EXPECT_TRUE(chosen[0].at(1).toBool());
    EXPECT_EQ(chosen[1].at(0).toInt(), 18);
    EXPECT_FALSE(chosen[1].at(1).toBool());
}

// For these families the QuickSet menu is the default entry and a picker widget, not a list of
// submenus. The choice travels as the decoder's name on a signal of its own instead of as a
// number.
TEST(LaRibbonQuickSet, FamiliesWithTheProtocolPickerEmitTheDecoderName)
{
    for (int family : {2, 3, 4, 11}) {
        FakeDevice dev;
        dev.family = family;
        LaToolBar bar;
        bar.setQueries(dev.queries());
        bar.buildPageMenus(1);
        QMenu *menu = bar.quickSetMenu();
        ASSERT_EQ(menu->actions().size(), 2) << family;
        EXPECT_EQ(menu->actions()[0]->text(), QStringLiteral("Default (LA)"));
        auto *picker = menu->findChild<ProtocolPickerWidget *>();
        // A widget placed in a menu through a QWidgetAction may not be found among the menu's
        // children, so the action is asked for its widget as a second way.
        if (!picker)
            picker = qobject_cast<ProtocolPickerWidget *>(qobject_cast<QWidgetAction *>(menu->actions()[1])->defaultWidget());
        ASSERT_NE(picker, nullptr) << family;
        QSignalSpy picked(&bar, &LaToolBar::sig_QuickEnvSelectLA);
        emit picker->sig_ProtocolSelected(QStringLiteral("SPI"));
        // An empty name stands for no protocol and must go no further, hence the single signal
        // below although the picker emitted twice.
        emit picker->sig_ProtocolSelected(QString());
        ASSERT_EQ(picked.count(), 1) << family;
        EXPECT_EQ(picked.last().at(0).toString(), QStringLiteral("SPI"));
    }
}

// The report of the engine is turned into button texts. The same bar receives two reports in a
// row, so that the second shows which parts of a report replace a text and which leave the earlier
// one in place.
TEST(LaRibbonCaptureInfo, TextsFromTheEngineReport)
{
    FakeDevice dev;
    LaToolBar bar;
    bar.setQueries(dev.queries());
    bar.buildPageMenus(1);
    // isVisible() is true only if the whole chain of parents is shown. Without this call the
    // checks of the live-mode buttons further down would see every button as hidden.
    bar.show();
    alignas(8) TRIG_RECORD rec;
    // The record starts as zero bytes, so the fields not set below have a known value and the slot
    // reads nothing undefined.
    std::memset(static_cast<void *>(&rec), 0, sizeof rec);
    rec.i32TrigType = 8;
    rec.u64SampleRate = 100000000;
    // Thresholds in millivolts for two channel groups. Equal values are merged into one, 1600 and
    // 1600 giving "1.6 V"; different ones are listed in order as "1.6 V, 3.3 V".
    const qint32 equal[2] = {1600, 1600}, differ[2] = {1600, 3300};
    bar.on_LaCaptureInfoUpdate(&rec, 0, equal, 4, 0, 16, false, false);
    EXPECT_EQ(bar.button("bnLaThreshold")->text(), QStringLiteral("Threshold\n1.6 V"));
    EXPECT_EQ(bar.button("bnSampleRate")->text(), QStringLiteral("16CH@100MHz (10ns)"));
    // The index is not a position in this device's menu, which starts at 200 MHz and has 100 MHz
    // at position 1. It counts from 800 MHz: 800, 400, 200, 100 gives 3.
    EXPECT_EQ(bar.sampleRateIndex(), 3);
    EXPECT_EQ(bar.button("bnTrigger")->text(), QStringLiteral("Trigger\nCAN"));
    EXPECT_EQ(bar.checkedClockMode(), 4);
    EXPECT_EQ(bar.button("pbExtClkMode")->text(), QStringLiteral("Sync. Mode\n(Falling) "));
    // A trigger type of -1 and a rate of 0 leave their texts; live mode shows Live instead of the trigger.
    rec.i32TrigType = -1;
    rec.u64SampleRate = 0;
    bar.on_LaCaptureInfoUpdate(&rec, 0, differ, 0, 3, 16, true, false);
    EXPECT_EQ(bar.button("bnLaThreshold")->text(), QStringLiteral("Threshold\n1.6 V, 3.3 V"));
    EXPECT_EQ(bar.button("bnSampleRate")->text(), QStringLiteral("16CH@100MHz (10ns)"));
    EXPECT_TRUE(bar.button("bnTrigger")->text().endsWith(QStringLiteral("CAN")));
    EXPECT_TRUE(bar.button("bnLiveMode")->isVisible());
    EXPECT_FALSE(bar.button("bnTrigger")->isVisible());
    EXPECT_FALSE(bar.button("bnLaRepeatStart")->isVisible());
    // A change of device makes the thresholds of the old one meaningless, so the second line is
    // dropped until a new report arrives.
    bar.on_DeviceTypeChanged(32, 2);
    EXPECT_EQ(bar.button("bnLaThreshold")->text(), QStringLiteral("Threshold"));
    // An empty memory size is a state of its own and reads Logger; with a size, the size takes
    // that place. The channel count follows in both cases.
    bar.on_LaRecLengthUpdate(QString(), QStringLiteral("16"), QString());
    EXPECT_EQ(bar.button("bnLaMemory")->text(), QStringLiteral("Memory\nLogger - 16CH"));
    bar.on_LaRecLengthUpdate(QStringLiteral("250 MB"), QStringLiteral("16"), QString());
    EXPECT_EQ(bar.button("bnLaMemory")->text(), QStringLiteral("Memory\n250 MB - 16CH"));
}

// The cursor flags decide what the two menus hold and whether the Delete and Add buttons can be
// used. Cursor T, at index 19, is treated apart: it can never be deleted, so on its own it counts
// as nothing to delete.
TEST(LaRibbonCursorMenus, DeleteAndMoveToFollowTheCursorSet)
{
    LaToolBar bar;
    bar.buildPageMenus(1);
    CURSOR_INFO cursors;
    cursors.reset();
    // reset() switches some cursors on, as the Move to check below shows. The flags are therefore
    // cleared after it, so that T is really the only one left.
    std::memset(cursors.fCursorOn, 0, sizeof cursors.fCursorOn);
    cursors.fCursorOn[19] = 1;   // only T
    bar.on_CursorUpdate(&cursors);
    // The single entry that remains is Delete All. With no cursor it could act on, the button is
    // disabled rather than the menu emptied.
    EXPECT_EQ(bar.deleteCursorMenu()->actions().size(), 1);
    EXPECT_FALSE(bar.button("bnDelCursor")->isEnabled());
    EXPECT_TRUE(bar.button("bnAddCursor")->isEnabled());
    // memset writes bytes, which is enough here: every flag becomes nonzero and so counts as
    // switched on. All 26 cursors in use also leaves none to add.
    std::memset(cursors.fCursorOn, 1, sizeof cursors.fCursorOn);
    bar.on_CursorUpdate(&cursors);
    EXPECT_EQ(bar.deleteCursorMenu()->actions().size(), 26);   // Delete All and 25 cursors (no T)
    EXPECT_TRUE(bar.button("bnDelCursor")->isEnabled());
    EXPECT_FALSE(bar.button("bnAddCursor")->isEnabled());
    QSignalSpy del(&bar, &LaToolBar::sigDelCursor_clicked);
    bar.onbnDelCursorMenu_clicked(bar.deleteCursorMenu()->actions()[0]);
    // Delete All sends one signal for each cursor: indexes 0 to 25 are 26 cursors, less T gives
    // 25. The first is 0 and the last 25, and the loop after it makes sure that 19 is the one left
    // out.
    ASSERT_EQ(del.count(), 25);
    EXPECT_EQ(del.first().at(0).toInt(), 0);
    EXPECT_EQ(del.last().at(0).toInt(), 25);
    for (const QList<QVariant> &args : del)
        EXPECT_NE(args.at(0).toInt(), 19);
    del.clear();
    bar.onbnDelCursorMenu_clicked(entryWithText(bar.deleteCursorMenu(), QStringLiteral("Cursor C")));
    ASSERT_EQ(del.count(), 1);
    EXPECT_EQ(del.last().at(0).toInt(), 2);

    // Move to: the logic-analyzer entries and one entry per shown cursor.
    cursors.reset();
    bar.on_CursorUpdate(&cursors);
    QList<int> values;
    for (QAction *a : entries(bar.moveToMenu()))
        if (a->isVisible())
            values << a->data().toInt();
    // The cursors are numbered from 4096 by their index, so 4096 to 4100 are the five cursors that
    // reset() switches on, indexes 0 to 4. The small numbers before them are the fixed targets.
    EXPECT_EQ(values, (QList<int>{0, 1, 2, 3, 4, 5, 6, 4096, 4097, 4098, 4099, 4100}));
    LaToolBar pa;
    pa.buildPageMenus(2);
    // The fixed targets depend on the page kind: 2 and 5 exist on the logic-analyzer page only.
    EXPECT_EQ(entryWithValue(pa.moveToMenu(), 2), nullptr);
    EXPECT_EQ(entryWithValue(pa.moveToMenu(), 5), nullptr);
    QSignalSpy moved(&bar, &LaToolBar::sig_MoveToAction);
    bar.moveToMenu()->actions()[0]->trigger();
    EXPECT_EQ(moved.count(), 1);
}

// The window menu mixes fixed entries, entries renamed by the page, extra windows that come and
// go, and the Ethernet tools. The test makes sure that handling one group does not rename, remove
// or trigger another.
TEST(LaRibbonWindowMenu, ExtraWindowsAndEthernetToolsKeepTheirOwnEntries)
{
    LaToolBar bar;
    bar.buildPageMenus(2);
    QMenu *menu = bar.windowMenu();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->actions()[3]->text(), QStringLiteral("Show Main Report"));
    // The names are put into entries 3 and 4 by position. An empty list must bring back the
    // default words Main and Secondary, or the names of windows that are gone would remain.
    bar.on_ChangeWindowMenu({QStringLiteral("A"), QStringLiteral("B")});
    EXPECT_EQ(menu->actions()[3]->text(), QStringLiteral("Show A Report"));
    EXPECT_EQ(menu->actions()[4]->text(), QStringLiteral("Show B Report"));
    bar.on_ChangeWindowMenu({});
    EXPECT_EQ(menu->actions()[4]->text(), QStringLiteral("Show Secondary Report"));

    const int before = menu->actions().size();
    bar.addReportListAction(QIcon(), QStringLiteral("Runtime"), 256);
    // Adding the same window again must not create a second entry, so the count grows by one in
    // total. A page can thus announce its windows repeatedly without keeping a record.
    bar.addReportListAction(QIcon(), QStringLiteral("Runtime"), 256);
    EXPECT_EQ(menu->actions().size(), before + 1);
    QSignalSpy extra(&bar, &LaToolBar::sig_bnPaShowExtraRuntimeWnd_clicked);
    QSignalSpy ethernet(&bar, &LaToolBar::sig_bnEthernetReport_clicked);
    QSignalSpy rcp(&bar, &LaToolBar::sig_bnRcpSettings_clicked);
    QAction *report = entryWithText(menu, QStringLiteral("Ethernet Report..."));
    ASSERT_NE(report, nullptr);
    report->trigger();
    EXPECT_EQ(ethernet.count(), 1);
    QAction *settings = entryWithText(menu, QStringLiteral("RCP Endpoint Settings..."));
    ASSERT_NE(settings, nullptr);
    settings->trigger();
    EXPECT_EQ(rcp.count(), 1);
    EXPECT_EQ(ethernet.count(), 1);
    EXPECT_EQ(extra.count(), 0);   // an Ethernet tool is no extra window
    entryWithText(menu, QStringLiteral("Runtime"))->trigger();
    ASSERT_EQ(extra.count(), 1);
    // The number given to addReportListAction() comes back unchanged in the signal; it is how the
    // page knows which extra window was meant.
    EXPECT_EQ(extra.last().at(0).toInt(), 256);
    // Clearing the extra windows leaves the Ethernet tools, which can still be shown.
    bar.clearReportListActions();
    // The menu is back to its size before the first extra window, so just the entries added at run
    // time are removed.
    EXPECT_EQ(menu->actions().size(), before);
    bar.setEthernetActionsVisible(true);
    for (const char *tool : {"Export AVTP Media...", "Ethernet Report...", "RCP Endpoint Settings..."}) {
        QAction *a = entryWithText(menu, QString::fromLatin1(tool));
        ASSERT_NE(a, nullptr) << tool;
        EXPECT_TRUE(a->isVisible()) << tool;
        EXPECT_TRUE(a->isEnabled()) << tool;
    }

    QSignalSpy table(&bar, &LaToolBar::sig_TableView_Show);
    QSignalSpy order(&bar, &LaToolBar::sig_bnPaShowBookmark_clicked);
    menu->actions()[4]->trigger();
    // Entry 4 reports table number 2. The number in the signal is not the position in the menu.
    EXPECT_EQ(table.last().at(0).toInt(), 2);
    menu->actions()[0]->trigger();   // Report List becomes unchecked
    ASSERT_EQ(order.count(), 1);
    EXPECT_FALSE(order.last().at(0).toBool());

    LaToolBar ex;
    ex.buildPageMenus(3);
    QSignalSpy layout(&ex, &LaToolBar::sig_JxAdjLayout);
    QSignalSpy ate(&ex, &LaToolBar::sig_JxATERptWndToggle);
    // The layout entries stand one level lower, and entryWithText() does not go into submenus, so
    // the submenu is fetched first.
    QMenu *sub = entryWithText(ex.windowJxMenu(), QStringLiteral("Display Layout"))->menu();
    entryWithText(sub, QStringLiteral("Float Logic Analyzer Window"))->trigger();
    EXPECT_EQ(layout.last().at(0).toInt(), 2097152);
    // Found by its value instead of its text. It is a switch that starts unchecked, so the first
    // trigger reports true.
    entryWithValue(ex.windowJxMenu(), 768)->trigger();
    ASSERT_EQ(ate.count(), 1);
    EXPECT_TRUE(ate.last().at(0).toBool());
}

// ---------------------------------------------------------------- QuickSet confirm dialog

TEST(QuickSetConfirm, RowsFlagsAndTheRealApplyButton)
{
    // Both sides begin equal in trigger, rate and thresholds. A row without a difference offers
    // nothing to choose: its recommended button is disabled and the current one is checked.
    QuickSetSettings rec, cur;
    rec.sampleRate = cur.sampleRate = 50000000;
    rec.protocolCode = cur.protocolCode = 9;
    for (int i = 0; i < 16; ++i)
        rec.thresholdsMv[i] = cur.thresholdsMv[i] = 1600;
    {
        QuickSetConfirmDialog d(QStringLiteral("I2C"), rec, cur, 1, nullptr);
        for (int row : {0, 1, 2}) {
            EXPECT_FALSE(d.optionButton(true, row)->isEnabled()) << row;
            EXPECT_TRUE(d.optionButton(false, row)->isChecked()) << row;
        }
        EXPECT_EQ(d.optionButton(true, 0)->text(), QStringLiteral("I2C"));
        EXPECT_EQ(d.optionButton(true, 1)->text(), QStringLiteral("50MHz"));
        EXPECT_EQ(d.optionButton(true, 2)->text(), QStringLiteral("1.6V"));
        // exec() blocks until the dialog closes, so the click is scheduled first and runs inside
        // the dialog's event loop. With the dialog as the timer's context, the click is dropped if
        // the dialog is destroyed earlier.
        QTimer::singleShot(50, &d, [&d] { d.findChild<QPushButton *>(QStringLiteral("bnOK"))->click(); });
        ASSERT_EQ(d.exec(), QDialog::Accepted);
        EXPECT_EQ(d.resultFlags(), 0x104);
    }
    rec.sampleRate = 200000000;
    // One channel differs on each side, so a row has to name both of its levels. The recommended
    // side has 900 mV and 1600 mV, shown as 900mV/1.6V, since values under one volt stay in
    // millivolts; the current side gets 1.6V/3.3V two lines below.
    rec.thresholdsMv[0] = 900;
    rec.protocolPort = 1;
    cur.thresholdsMv[1] = 3300;
    {
        QuickSetConfirmDialog d(QStringLiteral("I2C"), rec, cur, 2, nullptr);
        const QString dir = qEnvironmentVariable("PELLUCAST_SCREENSHOT_DIR");
        if (!dir.isEmpty()) {
            d.show();
            QTest::qWait(50);
            d.grab().save(dir + QStringLiteral("/quickset_confirm.png"));
        }
        EXPECT_FALSE(d.optionButton(false, 0)->isEnabled());   // the port variant keeps the recommended trigger
        EXPECT_EQ(d.optionButton(false, 2)->text(), QStringLiteral("1.6V/3.3V"));
        EXPECT_EQ(d.optionButton(true, 2)->text(), QStringLiteral("900mV/1.6V"));
        EXPECT_EQ(d.optionButton(true, 1)->text(), QStringLiteral("200MHz"));
        // Append and the current rate: threshold (recommended) | port | trigger.
        d.optionButton(false, 4)->click();
        d.optionButton(false, 1)->click();
        // The two buttons of a row exclude each other: choosing the current rate unchecks the
        // recommended one, and the icon moves along to the chosen side. The threshold row must not
        // be affected by this.
        EXPECT_FALSE(d.optionButton(true, 1)->isChecked());
        EXPECT_TRUE(d.optionButton(true, 2)->isChecked());
        EXPECT_FALSE(d.optionButton(false, 1)->icon().isNull());
        EXPECT_TRUE(d.optionButton(true, 1)->icon().isNull());
        // The slot is called directly, which is enough for the flags because this dialog was never
        // run with exec().
        d.on_bnOK_clicked();
        // The bit 0x100 of the first dialog is missing because Append was chosen in row 4 here.
        EXPECT_EQ(d.resultFlags(), 2 | 4);   // the equal trigger row stays on the current side
    }
    rec.protocolCode = 2;
    rec.protocolPort = 0;
    // A rate of 0 is no frequency but a request for the highest one, so the button says Maximum.
    rec.sampleRate = 0;
    {
        QuickSetConfirmDialog d(QStringLiteral("PWM"), rec, cur, 1, nullptr);
        EXPECT_EQ(d.optionButton(true, 1)->text(), QStringLiteral("Maximum"));
        EXPECT_EQ(d.optionButton(true, 0)->text(), QStringLiteral("Single Level"));
        d.optionButton(false, 4)->click();
        d.optionButton(false, 1)->click();
        d.on_bnOK_clicked();
        // Bit 8 is new compared with the dialog before. This time the triggers differ, 2 against
        // 9, and the recommended one stays chosen.
        EXPECT_EQ(d.resultFlags(), 2 | 4 | 8);
    }
    // The code is put together from the flags: 0x100 chooses 3 and its absence 5, 0x200 adds 128
    // and 0x400 adds 0x100. So 0x300 gives 3 + 128 = 131, 0x200 gives 5 + 128 = 133, and 0x500
    // gives 3 + 0x100 = 0x103.
    const struct { int flags; int result; } codes[] = {
        {0x300, 131}, {0x200, 133}, {0x100, 3}, {0, 5}, {0x500, 0x103},
    };
    for (const auto &c : codes)
        EXPECT_EQ(laQuickSetResultCode(true, c.flags), c.result) << c.flags;
    // A dialog that was not accepted gives 0 whatever the flags say.
    EXPECT_EQ(laQuickSetResultCode(false, 0x100), 0);
    const struct { int index; int threshold; } rows[] = {{9, 900}, {21, 500}, {7, 1600}, {19, 1600}};
    for (const auto &r : rows)
        EXPECT_EQ(laQuickSetRow(r.index)->thresholdMv, r.threshold);
    // There are indexes without a row. The result is then null, so a caller has to test it before
    // it reads a threshold.
    EXPECT_EQ(laQuickSetRow(5), nullptr);
}

// ---------------------------------------------------------------- cursor-move form

TEST(LaCursorMoveForm, ValueTextsToValueAndMask)
{
    // A mask bit of 1 means that the bit is compared. XXh leaves 8 bits open, so the mask is
    // 0xFF00. 1010B 11B joins to 101011, which is 0x2B. 0FH XH is 0x0F followed by one open digit:
    // 0x00F0 with mask 0xFFF0. An X in a decimal number cannot be placed and gives 0 and 0, while
    // blanks mean zero with a full mask.
    const struct { const char *text; int width; quint64 value; quint64 mask; } cases[] = {
        {"XXh", 16, 0x0000, 0xFF00},
        {"1010B 11B", 8, 0x2B, 0xFF},
        {"0FH XH", 16, 0x00F0, 0xFFF0},
        {"12X", 8, 0, 0},
        {"   ", 8, 0, 0xFF},
        {"255", 8, 0xFF, 0xFF},
    };
    for (const auto &c : cases) {
        // Both start at 1, which no row expects, so a text for which the function writes nothing
        // would fail the comparison.
        quint64 value = 1, mask = 1;
        LaCursorMove::valueAndMask(QLatin1String(c.text), c.width, &value, &mask);
        EXPECT_EQ(value, c.value) << c.text;
        EXPECT_EQ(mask, c.mask) << c.text;
    }
}

// One form is used all the way through, and the steps build on each other: the time typed first
// serves the multiple moves, the remembered block carries over from click to click, and the search
// settings are kept for startSearch().
TEST(LaCursorMoveForm, MovesTimesAndTheRemoteOperations)
{
    WaveformArea area(1, 16, 1, nullptr);
    // Batch mode is on while the three labels are added, so they form one change. The area is
    // declared before the form and so outlives it.
    area.setBatchMode(true);
    for (int c = 0; c < 3; ++c)
        area.onAddSpecifiedLabel(c, QStringLiteral("CH-%1").arg(c));
    area.setBatchMode(false);
    LaCursorMove form;
    EXPECT_FALSE(form.isEnabled());   // no area, no rows
    form.setWaveformArea(&area);
    // The labels were added before the form knew the area. Repeating the update gives the form its
    // rows, and it enables itself.
    area.emitLabelUpdate();
    EXPECT_TRUE(form.isEnabled());
    QSignalSpy byTime(&form, &LaCursorMove::sig_CursorMoveByTime);
    QSignalSpy byEdge(&form, &LaCursorMove::sig_CursorMoveByEdge);
    auto *type = form.findChild<QComboBox *>(QStringLiteral("cbMoveType"));
    auto *time = form.findChild<QLineEdit *>(QStringLiteral("edTimePeriod"));
    auto *right = form.findChild<QToolButton *>(QStringLiteral("bnRight"));
    auto *multiRight = form.findChild<QToolButton *>(QStringLiteral("bnMultiRight"));
    auto *spin = form.findChild<QSpinBox *>(QStringLiteral("spCursorCount"));

    type->setCurrentIndex(1);
    time->setText(QStringLiteral("abc"));
    right->click();
    // A text that is no number moves nothing and marks the box with a style. The next valid value
    // has to take the mark away again, which is checked after the second click.
    EXPECT_EQ(byTime.count(), 0);
    EXPECT_FALSE(time->styleSheet().isEmpty());
    time->setText(QStringLiteral("2.5"));
    right->click();
    ASSERT_EQ(byTime.count(), 1);
    // The signal carries picoseconds: 2.5 in the unit us is 2.5 * 1000000 = 2500000. Argument 3 is
    // the direction, true for right.
    EXPECT_EQ(byTime.last().at(4).toULongLong(), 2500000u);
    EXPECT_TRUE(byTime.last().at(3).toBool());
    EXPECT_TRUE(time->styleSheet().isEmpty());

    // Three multiple moves of C, D, E: each starts after the previous block.
    form.on_CursorSelect(form.cursorMenu()->actions()[2]);
    spin->setValue(3);
    byTime.clear();
    for (int i = 0; i < 3; ++i)
        multiRight->click();
    ASSERT_EQ(byTime.count(), 3);
    // The reference cursor of each move. The first block C, D, E starts from C itself, index 2;
    // the following ones start from the last cursor of the block, E at index 4. First cursor 2 and
    // count 3 stay the same throughout.
    const int refs[] = {2, 4, 4};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(byTime[i].at(0).toInt(), refs[i]) << i;
        EXPECT_EQ(byTime[i].at(1).toInt(), 2);
        EXPECT_EQ(byTime[i].at(2).toInt(), 3);
    }
    // A cursor of the block moved by hand starts the next block from C again.
    form.on_CursorMoved(3);
    multiRight->click();
    EXPECT_EQ(byTime.last().at(0).toInt(), 2);
    // Y with five: only Y and Z move.
    form.on_CursorSelect(form.cursorMenu()->actions()[24]);
    spin->setValue(5);
    multiRight->click();
    // The count is cut at the last cursor: from index 24 to 25 there are 26 - 24 = 2 cursors,
    // whatever the spin box asks for.
    EXPECT_EQ(byTime.last().at(2).toInt(), 2);

    // Times come in as picoseconds and are shown in a larger unit when they are big enough:
    // 5000000 becomes 5 us and 3000000000000 becomes 3 s. Exactly 1000 is not yet turned into 1
    // ns, and 1500 also stays in ps, so no digits are lost.
    const struct { qint64 ps; const char *text; const char *unit; } times[] = {
        {5000000, "5", "us"}, {1000, "1000", "ps"}, {1500, "1500", "ps"}, {3000000000000LL, "3", "s"},
    };
    auto *unit = form.findChild<QComboBox *>(QStringLiteral("cbTimeUnit"));
    for (const auto &t : times) {
        EXPECT_TRUE(form.setSearchByTime(t.ps));
        EXPECT_EQ(time->text(), QLatin1String(t.text)) << t.ps;
        EXPECT_EQ(unit->currentText(), QLatin1String(t.unit)) << t.ps;
    }
    // The first cursor plus the count may reach 25 at most: 25 + 1 and 20 + 6 both make 26 and are
    // refused, 24 + 1 is accepted.
    EXPECT_FALSE(form.startSearch(0, 25, 1));
    EXPECT_FALSE(form.startSearch(0, 20, 6));
    EXPECT_TRUE(form.startSearch(0, 24, 1));
    EXPECT_TRUE(form.setSearchByEdge(QStringLiteral("CH-1 (1)"), 8, 1));
    // An unknown label and the edge type 3 are refused, and a refused call changes nothing: the
    // search started afterwards still uses channel 1, edge type 8 and count 1 from the accepted
    // call.
    EXPECT_FALSE(form.setSearchByEdge(QStringLiteral("CH-9 (9)"), 8, 1));
    EXPECT_FALSE(form.setSearchByEdge(QStringLiteral("CH-1 (1)"), 3, 1));
    EXPECT_TRUE(form.startSearch(1, 0, 1));
    ASSERT_EQ(byEdge.count(), 1);
    EXPECT_EQ(byEdge.last().at(4).toInt(), 1);   // the channel
    EXPECT_EQ(byEdge.last().at(5).toInt(), 8);
    EXPECT_EQ(byEdge.last().at(6).toInt(), 1);
    EXPECT_FALSE(byEdge.last().at(3).toBool());   // left
}

// Checks texts that are worked out from a report, where an odd input must still give a readable
// button. It also checks that values the page reports are shown without being sent back to it.
TEST(LaRibbonTexts, FiltersOscilloscopeStackAndExternalClock)
{
    LaToolBar bar;
    QSignalSpy clockSpeed(&bar, &LaToolBar::sig_ExtClkSpeedChanged);
    bar.buildPageMenus(1);
    EXPECT_EQ(clockSpeed.count(), 0);   // the construction defaults reach no slot
    const struct { const char *text; bool disabled; const char *shown; } glitch[] = {
        {"10ns", false, "Glitch Filter\n< 10ns"},
        {"OFF", true, "Glitch Filter\nOFF"},
    };
    for (const auto &g : glitch) {
        bar.on_UpdateGlitchFilter(QLatin1String(g.text), g.disabled);
        EXPECT_EQ(bar.button("bnGlitchFilter")->text(), QLatin1String(g.shown));
    }
    // Everything that is not a time above zero reads OFF: zero itself, an empty text and a text
    // that is no number.
    const struct { const char *in; const char *shown; } software[] = {
        {"1.5us", "SWFilter\n< 1.5us"}, {"0ns", "SWFilter\nOFF"}, {"", "SWFilter\nOFF"}, {"abc", "SWFilter\nOFF"},
    };
    for (const auto &f : software) {
        bar.onSWFilterDisplayUpdate(QLatin1String(f.in));
        EXPECT_EQ(bar.button("bnSWGlitchFilter")->text(), QLatin1String(f.shown)) << f.in;
    }
    // A language change keeps the second lines of both filter buttons.
    bar.onSWFilterDisplayUpdate(QStringLiteral("2us"));
    bar.on_UpdateGlitchFilter(QStringLiteral("5ns"), false);
    QEvent change(QEvent::LanguageChange);
    // sendEvent() handles the event before it returns, so the texts can be compared at once. A
    // language change writes the captions anew, and the second lines must be put back from what
    // the bar has stored.
    QApplication::sendEvent(&bar, &change);
    EXPECT_EQ(bar.button("bnGlitchFilter")->text(), QStringLiteral("Glitch Filter\n< 5ns"));
    EXPECT_EQ(bar.button("bnSWGlitchFilter")->text(), QStringLiteral("SWFilter\n< 2us"));

    auto *serial = bar.findChild<QLabel *>(QStringLiteral("lbDSO_SN"));
    QToolButton *dso = bar.button("pbConnectDSO");
    // A channel count of 0 means that no instrument is at work, so Demo is shown even with a
    // serial number, which then stands in brackets. Blanks count as no serial number. The button
    // is checked only when there are channels.
    const struct { const char *sn; int channels; const char *shown; bool checked; } stack[] = {
        {"", 0, "Demo", false}, {"DS1234", 4, "DS1234", true}, {"DS1234", 0, "Demo(DS1234)", false}, {"  ", 0, "Demo", false},
    };
    for (const auto &d : stack) {
        bar.on_DsoDataUpdate(QLatin1String(d.sn), d.channels);
        EXPECT_EQ(serial->text(), QLatin1String(d.shown)) << d.sn << d.channels;
        EXPECT_EQ(dso->isChecked(), d.checked);
    }

    auto *unit = bar.findChild<QComboBox *>(QStringLiteral("cbExtClkSpeed"));
    auto *speed = bar.findChild<QDoubleSpinBox *>(QStringLiteral("spExtClkSpeed"));
    EXPECT_EQ(unit->currentIndex(), 2);
    EXPECT_DOUBLE_EQ(speed->value(), 200.0);
    // The upper limit is the same speed in each unit: 500000000, 500000 and 500 in steps of a
    // thousand. The smallest unit allows whole numbers from 1; the others allow three decimals
    // from 0.001.
    const struct { int unit; double max; int decimals; } ranges[] = {{0, 500000000, 0}, {1, 500000, 3}, {2, 500, 3}};
    for (const auto &r : ranges) {
        unit->setCurrentIndex(r.unit);
        EXPECT_DOUBLE_EQ(speed->maximum(), r.max) << r.unit;
        EXPECT_EQ(speed->decimals(), r.decimals);
        EXPECT_DOUBLE_EQ(speed->minimum(), r.unit == 0 ? 1.0 : 0.001);
        // The box starts at unit 2 and the rows go 0, 1, 2, so each step is a real change. Setting
        // the unit it already has would emit nothing, and the last signal would then be an older
        // one.
        EXPECT_EQ(clockSpeed.last().at(1).toInt(), r.unit);
    }
    clockSpeed.clear();
    bar.on_ExtClkUpdated(12.5, 1);   // what the page reports is shown, not sent back
    EXPECT_EQ(unit->currentIndex(), 1);
    EXPECT_DOUBLE_EQ(speed->value(), 12.5);
    EXPECT_EQ(clockSpeed.count(), 0);

    const QString dir = qEnvironmentVariable("PELLUCAST_SCREENSHOT_DIR");
    if (!dir.isEmpty()) {
        bar.resize(1200, 120);
        bar.show();
        for (int i = 0; i < bar.tabWidget()->count(); ++i) {
            bar.setCurrentTab(i);
            QTest::qWait(20);
            bar.grab().save(dir + QStringLiteral("/ribbon_%1.png").arg(bar.tabObjectName(i)));
        }
    }
}

TEST(LaRibbonTexts, StackingControlsFollowTheConnectedDevices)
{
    // The demonstration instrument (connected, no identity text) is one
    // device: its stacking controls work; a page without a device, several
    // devices and the excluded models have none. Import keeps asking for an
    // identified instrument.
    const struct {
        const char *what;
        bool connected;
        int model;
        bool noIdentity;
        int devices;
        bool stacking;
    } cases[] = {
        {"identified instrument", true, 131, false, 1, true},
        {"demonstration instrument", true, 131, true, 1, true},
        {"no device", false, 131, true, 1, false},
        {"two devices", true, 131, false, 2, false},
        {"demonstration, two devices", true, 131, true, 2, false},
        {"excluded model", true, 120, true, 1, false},
    };
    for (const auto &c : cases) {
        LaToolBar bar;
        bar.buildPageMenus(1);
        bar.setDeviceCount(c.devices);
        bar.setDeviceInfo(c.connected, c.model, c.noIdentity);
        // Both stacking controls must agree in every case. The text of the case goes into the
        // message, since the flags alone would not tell which situation failed.
        for (const char *name : {"pbConnectDSO", "pbPhaseDelay"})
            EXPECT_EQ(bar.button(name)->isEnabled(), c.stacking) << c.what << " " << name;
    }
    LaToolBar demo;
    demo.buildPageMenus(1);
    demo.setDeviceInfo(true, 201, true);
    EXPECT_FALSE(demo.button("bnImport")->isEnabled()) << "import needs an identified instrument";
    QSignalSpy clicked(&demo, &LaToolBar::sigConnectDSO_Clicked);
    demo.button("pbConnectDSO")->click();
    // A click on a disabled button emits nothing, so the one signal also proves that the button
    // can be used without an identified instrument.
    EXPECT_EQ(clicked.count(), 1);
}

TEST(LaRibbonTexts, DsoActivityOpensOneMonitorPerWindow)
{
    QWidget window;
    // Created with new because the window owns it as its parent and deletes it. The bar needs this
    // window, as the monitor is expected to be a child of it and not of the bar.
    auto *bar = new LaToolBar(&window);
    bar->buildPageMenus(1);
    bar->setRunning(true);
    auto *b = bar->findChild<QPushButton *>(QStringLiteral("bnDsoActivity"));
    ASSERT_NE(b, nullptr);
    EXPECT_TRUE(b->isEnabled()) << "also while a capture runs";
    b->click();
    b->click();
    const QList<DsoActivityDlg *> shown = window.findChildren<DsoActivityDlg *>();
    // The second click must find the open monitor and use it again, not open another one.
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown[0]->objectName(), QStringLiteral("DsoActivityMonitor"));
    EXPECT_EQ(shown[0]->parentWidget(), &window);
    EXPECT_TRUE(shown[0]->isVisible());
    // A monitor that is closed deletes itself, so no plain pointer to it may be used after that,
    // and the next click needs a new one.
    EXPECT_TRUE(shown[0]->testAttribute(Qt::WA_DeleteOnClose));
}

TEST(LaRibbonMenus, HelpLanguageAndALanguageChange)
{
    FakeDevice dev;
    LaToolBar bar;
    bar.setQueries(dev.queries());
    bar.buildPageMenus(1);
    QSignalSpy about(&bar, &LaToolBar::sig_bnHelpAboutTriggered);
    QSignalSpy manual(&bar, &LaToolBar::sig_bnHelpSupportTriggered);
    QList<int> helpValues;
    for (QAction *a : entries(bar.helpMenu()))
        helpValues << a->data().toInt();
    EXPECT_EQ(helpValues, (QList<int>{0, 1}));
    // Triggered in the opposite order, so two entries with swapped signals could not pass by their
    // order; each signal must still come exactly once.
    entries(bar.helpMenu())[1]->trigger();
    entries(bar.helpMenu())[0]->trigger();
    EXPECT_EQ(about.count(), 1);
    EXPECT_EQ(manual.count(), 1);

    QStringList codes;
    // The signal passes a reference to a string, which a signal spy cannot record. The lambda
    // copies each code while the reference is valid.
    QObject::connect(&bar, &LaToolBar::sig_bnCh2Language, [&](QString &code) { codes << code; });
    for (QAction *a : bar.languageMenu()->actions())
        a->trigger();
    EXPECT_EQ(codes, (QStringList{QStringLiteral("en"), QStringLiteral("zh_TW"), QStringLiteral("zh_CN")}));

    // The computed texts survive a language change; the removed pages stay removed.
    const qint32 mv[2] = {1600, 3300};
    alignas(8) TRIG_RECORD rec;
    std::memset(static_cast<void *>(&rec), 0, sizeof rec);
    rec.i32TrigType = 2;
    rec.u64SampleRate = 50000000;
    bar.on_LaCaptureInfoUpdate(&rec, 0, mv, 3, 0, 16, false, false);
    bar.on_LaRecLengthUpdate(QStringLiteral("64 MB"), QStringLiteral("16"), QString());
    QEvent change(QEvent::LanguageChange);
    QApplication::sendEvent(&bar, &change);
    // Four tabs are left on this page kind. Renaming the tabs must go by the tab itself and not by
    // its first position, or titles of removed tabs would turn up on the remaining ones.
    EXPECT_EQ(bar.tabTitles(), (QStringList{QStringLiteral("File"), QStringLiteral("Capture"), QStringLiteral("Adv. Capture"),
                                            QStringLiteral("Cursor")}));
    EXPECT_EQ(bar.button("bnLaThreshold")->text(), QStringLiteral("Threshold\n1.6 V, 3.3 V"));
    EXPECT_EQ(bar.button("bnLaMemory")->text(), QStringLiteral("Memory\n64 MB - 16CH"));
    EXPECT_EQ(bar.button("bnTrigger")->text(), QStringLiteral("Trigger\nSingle Level"));
    EXPECT_EQ(bar.button("pbExtClkMode")->text(), QStringLiteral("Sync. Mode\n(Rising) "));
    EXPECT_EQ(bar.button("bnSampleRate")->text(), QStringLiteral("16CH@50MHz (20ns)"));
}

// ---- protocol-analyzer and exerciser controls ------------------------------------------------

TEST(LaRibbonPaControls, PacketBoxAcceptsOnlyPacketsThatExist)
{
    // Without packets the box is disabled, because no number could be valid. Once a count is set,
    // the valid range is 1 up to and including that count.
    LaToolBar bar;
    bar.buildPageMenus(2);
    auto *box = bar.findChild<QLineEdit *>(QStringLiteral("bnPaLine"));
    auto *total = bar.findChild<QLabel *>(QStringLiteral("bnPaTotalLine"));
    ASSERT_TRUE(box && total);
    EXPECT_FALSE(box->isEnabled());
    EXPECT_EQ(total->text(), QStringLiteral("/ 0"));
    bar.setPacketCount(100);
    EXPECT_TRUE(box->isEnabled());
    EXPECT_EQ(total->text(), QStringLiteral("/ 100"));

    // -1 changes nothing; 7 is written and the box sized for "9999".
    bar.setPaLine(7);
    bar.setPaLine(-1);
    EXPECT_EQ(box->text(), QStringLiteral("7"));
    EXPECT_EQ(box->width(), QFontMetrics(QFont(QStringLiteral("Arial"), 9)).horizontalAdvance(QStringLiteral("9999")) + 8);

    QSignalSpy edited(&bar, &LaToolBar::sig_bnPALineTextEdited);
    const struct {
        const char *typed;
        // For 101 the spy sees 1 and 10, while the third key makes the number too large; the last
        // emission is 10 and not 101, so the case counts as refused. 100 is the upper limit and
        // still accepted.
        bool accepted;
    } cases[] = {{"0", false}, {"101", false}, {"", false}, {"100", true}, {"12", true}, {"-3", false}};
    for (const auto &c : cases) {
        edited.clear();
        box->clear();
        QTest::keyClicks(box, QLatin1String(c.typed));
        // Typing an empty text sends no key at all, so the slot is called by hand for this case.
        if (!*c.typed)
            bar.on_TextEdited(QString());
        // Typing emits for each valid prefix; the whole number counts.
        const bool emittedWhole = !edited.isEmpty() && edited.last().at(0).toString() == QLatin1String(c.typed);
        EXPECT_EQ(emittedWhole, c.accepted) << c.typed;
        // The style is the visible mark of a refused number and has to vanish with the next valid
        // one.
        EXPECT_EQ(box->styleSheet().isEmpty(), c.accepted) << c.typed;
    }
}

// The analyzer and the exerciser page have search boxes of their own that differ in the prefix of
// their object names. Both must behave alike, so the whole sequence runs for each of them.
TEST(LaRibbonPaControls, SearchBoxOfThePageKindAndItsSignals)
{
    for (int kind : {2, 3}) {
        LaToolBar bar;
        bar.buildPageMenus(kind);
        const QString prefix = kind == 2 ? QStringLiteral("bnPa") : QStringLiteral("bnEa");
        auto *edit = bar.findChild<QLineEdit *>(prefix + QStringLiteral("SearchEdit"));
        auto *select = bar.findChild<QComboBox *>(prefix + QStringLiteral("SearchSelect"));
        ASSERT_TRUE(edit && select) << kind;
        EXPECT_EQ(edit->placeholderText(), QStringLiteral("Search"));
        EXPECT_FALSE(edit->isEnabled());

        // An empty name clears the list and any other name is appended to it. A page therefore
        // starts with the empty call, then adds its fields one by one, and the box is enabled as
        // soon as there is a field.
        bar.setPaSearchFields(QString());
        bar.setPaSearchFields(QStringLiteral("Search All Field  "));
        bar.setPaSearchFields(QStringLiteral("Address"));
        EXPECT_EQ(select->count(), 2);
        EXPECT_TRUE(edit->isEnabled());

        QSignalSpy change(&bar, &LaToolBar::sig_bnSearchChange);
        QSignalSpy next(&bar, &LaToolBar::sig_bnSearchNext);
        // A field change with an empty box says nothing.
        select->setCurrentIndex(1);
        EXPECT_EQ(change.count(), 0);
        QTest::keyClicks(edit, QStringLiteral("A5"));
        // One signal for each key, A and then 5; the last one has the full text and the index of
        // the chosen field.
        ASSERT_EQ(change.count(), 2);
        EXPECT_EQ(change.last().at(0).toString(), QStringLiteral("A5"));
        EXPECT_EQ(change.last().at(1).value<QLabel *>(), nullptr);
        EXPECT_EQ(change.last().at(2).toInt(), 1);
        select->setCurrentIndex(0);
        // With a text in the box, the change of the field alone starts a new search.
        EXPECT_EQ(change.last().at(2).toInt(), 0);

        QString text;
        int field = -1;
        bar.getSearchText(text, field);
        EXPECT_EQ(text, QStringLiteral("A5"));
        EXPECT_EQ(field, 0);
        bar.setSearchText(QStringLiteral("ff"), 1);
        EXPECT_EQ(bar.searchText(), QStringLiteral("ff"));
        bar.emitSearchChange();
        // The signal carries the new field 1 with an empty text, although the box holds ff. A null
        // and an empty QString compare as equal, so either would pass.
        EXPECT_EQ(change.last().at(0).toString(), QString());
        EXPECT_EQ(change.last().at(2).toInt(), 1);

        bar.findChild<QToolButton *>(prefix + QStringLiteral("SearchUp"))->click();
        bar.findChild<QToolButton *>(prefix + QStringLiteral("SearchDown"))->click();
        ASSERT_EQ(next.count(), 2);
        // The argument is the direction: false for up and true for down.
        EXPECT_FALSE(next.at(0).at(0).toBool());
        EXPECT_TRUE(next.at(1).at(0).toBool());

        // Escape clears the box; focus colours it while it has the focus.
        QTest::keyClick(edit, Qt::Key_Escape);
        EXPECT_TRUE(edit->text().isEmpty());
        // The focus events are made by hand, so the check does not depend on the test window
        // getting the focus. Losing it must remove the style completely and not replace it with
        // another.
        QFocusEvent in(QEvent::FocusIn);
        QCoreApplication::sendEvent(edit, &in);
        EXPECT_TRUE(edit->styleSheet().contains(QStringLiteral("rgb(0, 255, 255)")));
        QFocusEvent out(QEvent::FocusOut);
        QCoreApplication::sendEvent(edit, &out);
        EXPECT_TRUE(edit->styleSheet().isEmpty());

        bar.setPaSearchFields(QString());
        EXPECT_EQ(select->count(), 0);
        EXPECT_FALSE(edit->isEnabled());
        // The clear button fades in and out: let its animations end (they delete themselves).
        QTest::qWait(400);
    }
}

// Goes through buttons that do little more than emit a signal. What matters is when they are
// enabled: by the device, by the page's save settings and by a running capture.
TEST(LaRibbonPaControls, SaveShowLatestStackAndExerciserButtons)
{
    LaToolBar bar;
    bar.buildPageMenus(2);
    bar.setDeviceInfo(true, 131, false);
    bar.setCvtToLaEnabled(true);
    QSignalSpy csv(&bar, &LaToolBar::sig_bnSaveCSV_clicked);
    QSignalSpy pcap(&bar, &LaToolBar::sig_bnSavePCAP_clicked);
    QSignalSpy latest(&bar, &LaToolBar::sig_bnShowLatest_clicked);
    QSignalSpy stack(&bar, &LaToolBar::sig_bnCvtToLa_clicked);
    EXPECT_FALSE(bar.button("bnPaSaveCSV")->isEnabled());
    bar.setSaveCsvEnabled(true);
    bar.setSavePcapEnabled(true);
    bar.button("bnPaSaveCSV")->click();
    bar.button("bnPaSavePCAP")->click();
    bar.button("bnPaShowLatest")->click();
    bar.button("bnStackDSO2")->click();
    EXPECT_EQ(csv.count(), 1);
    EXPECT_EQ(pcap.count(), 1);
    EXPECT_EQ(latest.count(), 1);
    ASSERT_EQ(stack.count(), 1);
    EXPECT_TRUE(stack.at(0).at(0).toBool());
    bar.setRunning(true);
    // The attribute shows that the button itself was disabled. isEnabled() would also be false for
    // a button that is only grey because its parent is.
    for (const char *name : {"bnPaSaveCSV", "bnPaSavePCAP", "bnStackDSO2"})
        EXPECT_TRUE(bar.button(name)->testAttribute(Qt::WA_ForceDisabled)) << name;
    bar.setRunning(false);
    // Model 120 withdraws the stacking controls.
    bar.setDeviceInfo(true, 120, false);
    EXPECT_FALSE(bar.button("bnStackDSO2")->isEnabled());

    LaToolBar ea;
    ea.buildPageMenus(3);
    // Pairs each button with its signal as a member pointer, which the compiler checks, so a
    // renamed signal cannot go unnoticed. The shared signals for saving and showing the latest
    // record appear here under the exerciser's button names.
    const struct {
        const char *name;
        void (LaToolBar::*sig)();
    } buttons[] = {
        {"bnEaDevPtc", &LaToolBar::sig_bnEaDevPtc_clicked},     {"bnEaSettings", &LaToolBar::sig_bnEaSettings_clicked},
        {"bnEaRunPA", &LaToolBar::sig_bnEaRunPa_clicked},       {"bnDcOutput", &LaToolBar::sig_bnJxShowDcOutputWnd_clicked},
        {"bnEaMemMap", &LaToolBar::sig_bnEaMemMap_clicked},     {"bnEaFifoMgr", &LaToolBar::sig_bnEaFifoMgr_clicked},
        {"bnJxSaveCSV", &LaToolBar::sig_bnSaveCSV_clicked},     {"bnJxShowLatest", &LaToolBar::sig_bnShowLatest_clicked},
    };
    // Needed before the loop, since a click on the disabled save button would emit nothing.
    ea.setSaveCsvEnabled(true);
    for (const auto &b : buttons) {
        QSignalSpy spy(&ea, b.sig);
        ea.button(b.name)->click();
        EXPECT_EQ(spy.count(), 1) << b.name;
    }
    // Running swaps Go for Stop; Stop emits its own signal.
    ea.setRunning(true);
    // isVisibleTo() asks whether the button would be visible if the bar were, so the bar need not
    // be shown here.
    EXPECT_FALSE(ea.button("bnEaRunPA")->isVisibleTo(&ea));
    EXPECT_TRUE(ea.button("bnEaStopPA")->isVisibleTo(&ea));
    QSignalSpy stop(&ea, &LaToolBar::sig_bnEaStopPa_clicked);
    ea.button("bnEaStopPA")->click();
    EXPECT_EQ(stop.count(), 1);
}

TEST(LaRibbonPaControls, BrowseGroupOfTheExerciser)
{
    LaToolBar bar;
    bar.buildPageMenus(3);
    auto *group = bar.findChild<QWidget *>(QStringLiteral("gbBrowse"));
    auto *spin = bar.findChild<QSpinBox *>(QStringLiteral("spBrowse"));
    ASSERT_TRUE(group && spin);
    EXPECT_FALSE(group->isVisibleTo(&bar));
    QSignalSpy index(&bar, &LaToolBar::sig_WaveBrowseIndexChanged);
    // The position counts from 1, the emitted index from 0. At position 2 of 3 the previous wave
    // is therefore index 0 and the next index 2. At either end one of the buttons is disabled and
    // its click adds nothing.
    const struct {
        int count, position;
        bool prev, next;
        int prevIndex, nextIndex;   // emitted, -1 none
    } cases[] = {
        {0, 0, false, false, -1, -1}, {3, 1, false, true, -1, 1}, {3, 2, true, true, 0, 2}, {3, 3, true, false, 1, -1},
    };
    for (const auto &c : cases) {
        bar.setBrowseState(c.count, c.position);
        EXPECT_EQ(group->isVisibleTo(&bar), c.count > 0);
        EXPECT_EQ(bar.button("bnBrowsePrev")->isEnabled(), c.prev) << c.count << "/" << c.position;
        EXPECT_EQ(bar.button("bnBrowseNext")->isEnabled(), c.next) << c.count << "/" << c.position;
        EXPECT_EQ(spin->suffix(), QStringLiteral(" / %1").arg(c.count));
        // Emptied after the state has been set, so only the two clicks are counted.
        index.clear();
        bar.button("bnBrowsePrev")->click();
        bar.button("bnBrowseNext")->click();
        QList<int> wanted;
        if (c.prevIndex >= 0)
            wanted << c.prevIndex;
        if (c.nextIndex >= 0)
            wanted << c.nextIndex;
        QList<int> got;
        for (const auto &args : index)
            got << args.at(0).toInt();
        EXPECT_EQ(got, wanted) << c.count << "/" << c.position;
    }
    index.clear();
    // The last case left the spin box at 3, so 1 is a real change and is emitted as index 0.
    spin->setValue(1);
    ASSERT_EQ(index.count(), 1);
    EXPECT_EQ(index.at(0).at(0).toInt(), 0);
    // A protocol-analyzer ribbon keeps the group hidden.
    LaToolBar pa;
    pa.buildPageMenus(2);
    pa.setBrowseState(3, 1);
    EXPECT_FALSE(pa.findChild<QWidget *>(QStringLiteral("gbBrowse"))->isVisibleTo(&pa));
}

// Follows the include mode through the menu. The signal's three values are the mode and two flags;
// the expected results show that the first flag asks for a full redraw, which is spared when the
// user merely returns to the mode shown last.
TEST(LaRibbonPaControls, WaveformTableMenuAndIncludeMode)
{
    LaToolBar bar;
    bar.buildPageMenus(2);
    QToolButton *button = bar.button("bnPaWaveform");
    ASSERT_TRUE(bar.waveformTableMenu());
    EXPECT_EQ(button->text(), QStringLiteral("Hide Waveforms "));
    QSignalSpy mode(&bar, &LaToolBar::sig_bnIncludeWavefrom);
    const auto choose = [&](int position) {
        bar.waveformTableMenu()->actions().at(position)->trigger();
    };
    // Takes the last emission apart. It needs at least one signal, which the first
    // restrictIncludeWaveformMode() call provides.
    const auto lastMode = [&] {
        const QList<QVariant> a = mode.last();
        return std::make_tuple(a.at(0).toInt(), a.at(1).toBool(), a.at(2).toBool());
    };

    // Two waveforms: the menu lists four modes.
    bar.restrictIncludeWaveformMode(1, 0x123);
    EXPECT_EQ(lastMode(), std::make_tuple(0, true, false));
    ASSERT_EQ(bar.waveformTableMenu()->actions().size(), 4);
    choose(1);
    EXPECT_EQ(lastMode(), std::make_tuple(1, true, true));
    EXPECT_EQ(button->text(), QStringLiteral("Show All Waveforms "));
    EXPECT_TRUE(bar.findChild<QWidget *>(QStringLiteral("tbTag"))->isEnabled());
    choose(0);
    EXPECT_EQ(lastMode(), std::make_tuple(0, true, true));
    EXPECT_FALSE(bar.findChild<QWidget *>(QStringLiteral("tbTag"))->isEnabled());
    choose(1);
    // Mode 1 was the last one shown and no data has changed since, so the flag for the full redraw
    // is false now, while the first choice of mode 1 had it true.
    EXPECT_EQ(lastMode(), std::make_tuple(1, false, true));
    // The same entry again does nothing; a data change asks for a full redraw.
    const int before = mode.count();
    choose(1);
    EXPECT_EQ(mode.count(), before);
    choose(0);
    // Without this line the next choice would give false again, as three lines of clicks before.
    // The pending mark turns it into true.
    bar.setFullWaveformRefreshPending(true);
    choose(1);
    EXPECT_EQ(lastMode(), std::make_tuple(1, true, true));
    choose(2);
    EXPECT_EQ(bar.includeWaveformMode(), 2);
    EXPECT_TRUE(bar.waveformTableMenu()->actions().at(2)->isChecked());

    // One waveform: a stored mode 2 becomes 1; the return to a shown mode carries no flags.
    bar.restrictIncludeWaveformMode(0, 0x124);
    EXPECT_EQ(bar.includeWaveformMode(), 1);
    // With one waveform there is nothing to tell apart, so two entries remain, hide and show, and
    // the button text changes from the plural to the singular.
    ASSERT_EQ(bar.waveformTableMenu()->actions().size(), 2);
    EXPECT_EQ(button->text(), QStringLiteral("Show Waveforms "));
    choose(0);
    choose(1);
    EXPECT_EQ(lastMode(), std::make_tuple(1, true, true));   // last shown was mode 2
    choose(0);
    choose(1);
    EXPECT_EQ(lastMode(), std::make_tuple(1, false, false));

    // No waveform: mode 0, the hidden picture, no menu.
    bar.restrictIncludeWaveformMode(2, 0x125);
    // The stored mode is forced to 0 and the menu is taken off the button, so a mode that cannot
    // be shown cannot be chosen either.
    EXPECT_EQ(bar.includeWaveformMode(), 0);
    EXPECT_EQ(button->text(), QStringLiteral("No Support Waveforms "));
    EXPECT_EQ(button->menu(), nullptr);
    EXPECT_FALSE(button->icon().isNull());

    // On a logic-analyzer ribbon the mode is only stored.
    LaToolBar la;
    la.buildPageMenus(1);
    QSignalSpy quiet(&la, &LaToolBar::sig_bnIncludeWavefrom);
    la.setIncludeWaveformMode(2, true, true);
    EXPECT_EQ(la.includeWaveformMode(), 2);
    EXPECT_EQ(quiet.count(), 0);
    EXPECT_EQ(la.waveformTableMenu(), nullptr);
}

TEST(LaRibbonPaControls, ExerciserProtocolTextAndSearchPictures)
{
    LaToolBar bar;
    bar.buildPageMenus(3);
    EXPECT_EQ(bar.button("bnEaDevPtc")->text(), QStringLiteral("Protocol: "));
    bar.setEaProtocolText(QStringLiteral("I3C"));
    EXPECT_EQ(bar.button("bnEaDevPtc")->text(), QStringLiteral("Protocol: I3C"));
    // A language change keeps the name.
    QEvent change(QEvent::LanguageChange);
    // The caption is written anew by the language change, and the protocol name has to be appended
    // to it again.
    QCoreApplication::sendEvent(&bar, &change);
    EXPECT_EQ(bar.button("bnEaDevPtc")->text(), QStringLiteral("Protocol: I3C"));

    const QString shots = qEnvironmentVariable("PELLUCAST_SCREENSHOT_DIR");
    if (!shots.isEmpty()) {
        bar.resize(1400, 140);
        bar.setBrowseState(4, 2);
        bar.grab().save(shots + QStringLiteral("/ribbon_exerciser.png"));
    }
    // The progress picture counter runs 0..3 and wraps, shared by every ribbon.
    LaToolBar other;
    // The start value is taken as it comes, because the counter is shared and other tests may have
    // moved it. If first is 2, the calls give 2, 3, 0, 1 and 2. Each call advances the counter, so
    // their order matters.
    const int first = bar.showSearchProgress();
    EXPECT_EQ(other.showSearchProgress(), (first + 1) % 4);
    EXPECT_EQ(bar.showSearchProgress(), (first + 2) % 4);
    EXPECT_EQ(bar.showSearchProgress(), (first + 3) % 4);
    EXPECT_EQ(bar.showSearchProgress(), first);
}

// Typing into a ribbon search box shows its clear button inside the box: the
// box keeps its width, so nothing to its right moves (and no button is cut at
// the row's end).
TEST(LaRibbonPaControls, TypingASearchMovesNothingRightOfTheBox)
{
    for (int kind : {2, 3}) {
        LaToolBar bar;
        bar.buildPageMenus(kind);
        bar.resize(1400, 140);
        bar.show();
        bar.activateWindow();
        // Waiting for the window also lets its layout settle; a width or position read earlier
        // might still change by itself.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&bar));
        QLineEdit *edit = bar.findChild<QLineEdit *>(kind == 2 ? "bnPaSearchEdit" : "bnEaSearchEdit");
        QToolButton *down = bar.findChild<QToolButton *>(kind == 2 ? "bnPaSearchDown" : "bnEaSearchDown");
        ASSERT_TRUE(edit && down);
        const int width = edit->width();
        // Measured in the coordinates of the bar, so a shift is noticed even if it is the
        // surrounding group that moves and not the button within it.
        const QPoint at = down->mapTo(&bar, QPoint());
        EXPECT_GE(width, 120);
        // The box takes its focus look and a text (the window's focus is not
        // the test's to give on every platform).
        QFocusEvent in(QEvent::FocusIn, Qt::MouseFocusReason);
        QApplication::sendEvent(edit, &in);
        edit->setText(QStringLiteral("0"));
        // A new layout is only queued by a change of size. Handling the events here makes it
        // happen before the comparison, which would otherwise pass too early.
        QApplication::processEvents();
        EXPECT_EQ(edit->width(), width) << "page kind " << kind;
        EXPECT_EQ(down->mapTo(&bar, QPoint()), at) << "page kind " << kind;
        QFocusEvent out(QEvent::FocusOut, Qt::MouseFocusReason);
        QApplication::sendEvent(edit, &out);
        edit->clear();
        QApplication::processEvents();
        // The position must hold after the box is left and emptied too, when the clear button goes
        // away again.
        EXPECT_EQ(down->mapTo(&bar, QPoint()), at) << "page kind " << kind;
        QTest::qWait(400);   // the clear button's fades end and delete themselves
    }
}
