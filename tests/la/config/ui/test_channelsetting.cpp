// The channel settings popup of a label row, driven through its own controls:
// every change is announced at once with the popup's copy of the row; the
// ways it closes (Escape, forced, focus, the close timer) and which of them
// announce the record once more.

#include "la/config/ui/LaChannelSetting.h"
#include "la/decode/DecoderCatalog.h"
#include "widgets/kVMessageBox.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>

namespace {

// The destructor calls clear() by hand, so a record copied out of a Row must be a copy of its own.
// The popup is given pointers to rec and memory, so a test declares its Row before its Popup and
// the Row is destroyed last.
struct Row {
    CHINFO rec;
    CHINFO memory[3];
    Row(quint32 kind, QVector<qint32> channels, const char *name = "CLK")
    {
        // Zeroing gives the fields that no test sets, such as flags and offsets, a known value,
        // and it has to come before setName and setChannels write to the record. The cast to void
        // pointer keeps compilers from warning about memset on a class type.
        std::memset(static_cast<void *>(&rec), 0, sizeof rec);
        for (CHINFO &m : memory)
            std::memset(static_cast<void *>(&m), 0, sizeof m);
        rec.iLabelType = kind;
        rec.setName(QString::fromUtf8(name));
        rec.setChannels(channels.constData(), channels.size());
        // -1 means no decoder; the popup announces the same value when "---" is picked in the
        // decoder list.
        rec.iDecodeIdx = -1;
        rec.iHeight = 30;
    }
    ~Row()
    {
        rec.clear();
        for (CHINFO &m : memory)
            m.clear();
    }
};

// No decoder plug-in installed while it lives (an empty plug-in folder).
struct NoDecoders {
    QTemporaryDir dir;
    NoDecoders()
    {
        DecoderCatalog::setPluginFolderForTest(dir.path());
        // The temporary is built only for its effect on the shared catalog, whose lookups are
        // static. It must follow the change of folder.
        DecoderCatalog();
    }
    ~NoDecoders()
    {
        // This body runs before dir is destroyed, so the catalog has left the temporary folder by
        // the time that folder is removed.
        DecoderCatalog::setPluginFolderForTest(QString());
        DecoderCatalog();
    }
};

// A popup on a row inside a view stand-in, with every announcement kept.
struct Popup {
    QWidget view;
    QLineEdit *other = new QLineEdit(&view);   // somewhere else to put the focus
    // The popup can delete itself, and QPointer then turns null. The tests read that as "closed
    // for good", and the delete in the destructor does nothing in that case.
    QPointer<LaChannelSetting> w;
    QVector<CHINFO> seen;
    int protocolClicks = 0;
    Popup(Row &row, int channels = 16, bool deviceDso = false)
    {
        view.resize(400, 300);
        view.show();
        w = new LaChannelSetting(&row.rec, row.memory, channels, 1, false, deviceDso, &view);
        // The record behind the pointer may change with the next edit, so its values are copied at
        // once into a zeroed record. The copies stay in seen until the destructor clears them.
        QObject::connect(w, &LaChannelSetting::sig_OnChInfoChanged, [this](LPCHINFO r) {
            CHINFO c;
            std::memset(static_cast<void *>(&c), 0, sizeof c);
            c.assign(*r);
            seen << c;
        });
        QObject::connect(w, &LaChannelSetting::sig_bnLaProtocolSetting_clicked, [this] { ++protocolClicks; });
        w->show();
        // Delivers the pending show and focus events, so a test starts with a settled popup.
        QApplication::processEvents();
    }
    ~Popup()
    {
        for (CHINFO &c : seen)
            c.clear();
        // view is the popup's parent and would delete it too. Deleting it here, while view still
        // exists, takes it off the parent's list first.
        delete w.data();
    }
    template <typename T>
    T *child(const char *name) const
    {
        // The search goes through all descendants by object name, so a control renamed in the
        // popup has to be renamed in the tests as well.
        return w->findChild<T *>(QLatin1String(name));
    }
    QAction *entry(QMenu *menu, const QString &text) const
    {
        // The text must match exactly. The menu says "EXT DSO CH 2", for example, while the button
        // shows "EXT DSO CH2" for the same channel.
        for (QAction *a : menu->actions())
            if (a->text() == text)
                return a;
        return nullptr;
    }
    const CHINFO &last() const { return seen.last(); }
};

// Gives one comparable string, such as "3,4,5" for a group of three channels. The order counts, as
// the list is not sorted.
QString channelsOf(const CHINFO &r)
{
    QStringList out;
    for (int i = 0; i < r.iChCount; ++i)
        out << QString::number(r.piChList[i]);
    return out.join(QLatin1Char(','));
}

// A delta of 120 is one notch of an ordinary wheel, and the sign gives the direction. sendEvent
// returns after the widget has handled the event, so a check can follow directly.
void wheel(QWidget *target, int delta)
{
    const QPointF at(target->width() / 2.0, target->height() / 2.0);
    QWheelEvent e(at, target->mapToGlobal(at.toPoint()), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                  Qt::NoScrollPhase, false);
    QApplication::sendEvent(target, &e);
}

} // namespace

// One popup serves the whole test, so each step starts from the state the step before left. Moving
// a step can change the values expected after it.
TEST(ChannelSettingPopup, EditsAreAnnouncedAtOnce)
{
    NoDecoders none;
    Row row(0, {3});
    Popup p(row);
    EXPECT_EQ(p.w->accessibleName(), "LaChannelSetting");
    EXPECT_TRUE(p.child<QRadioButton>("raSignal")->isChecked());
    EXPECT_EQ(p.child<QPushButton>("bnSignalChannel")->text(), "3");
    EXPECT_FALSE(p.child<QWidget>("wdDSOCtrl")->isVisibleTo(p.w));
    EXPECT_FALSE(p.child<QRadioButton>("raDecode")->isEnabled()) << "no decoder installed";

    // Name: at most 31 characters in the edit; an empty name is refused.
    auto *name = p.child<QLineEdit>("enLabelName");
    EXPECT_EQ(name->maxLength(), 31);
    // The edit's limit counts characters, the record's counts bytes. Each of these letters takes
    // two bytes in UTF-8, so 15 of them fill 30 bytes and a sixteenth would need 32.
    name->setText(QString(31, QChar(0x00E9)));
    QTest::keyClick(name, Qt::Key_Return);
    ASSERT_EQ(p.seen.size(), 1);
    EXPECT_EQ(p.last().name(), QString(15, QChar(0x00E9)));
    name->setText(QString());
    QTest::keyClick(name, Qt::Key_Return);
    EXPECT_EQ(p.seen.size(), 1);
    EXPECT_EQ(name->text(), QString(15, QChar(0x00E9))) << "the stored name is put back";

    // Colour, value type, inverse display.
    p.w->colorMenu()->actions().at(6)->trigger();
    EXPECT_EQ(p.last().iColorIdx, 6u);
    p.entry(p.w->valueTypeMenu(), QStringLiteral("Analog(2' Comp.)"))->trigger();
    EXPECT_EQ(p.last().iValueType, 7);
    EXPECT_EQ(p.child<QPushButton>("bnValueType")->text(), "Analog(2' Comp.)");
    p.child<QCheckBox>("ckInverseDisplay")->click();
    EXPECT_TRUE(p.last().uFlags & kLaRowFlagInverted);

    // The signal on channel 3 becomes a group of channels 3..10 and back.
    QTest::mouseClick(p.child<QRadioButton>("raParaBus"), Qt::LeftButton);
    EXPECT_EQ(p.last().iLabelType, quint32(kLaRowBus));
    EXPECT_EQ(channelsOf(p.last()), "3,4,5,6,7,8,9,10");
    EXPECT_TRUE(p.child<QToolButton>("bnBusSetting")->isEnabled());
    EXPECT_FALSE(p.child<QCheckBox>("ckInverseDisplay")->isEnabled());
    // Going back to a signal keeps the first channel of the group, 3 out of 3..10, and drops the
    // others.
    QTest::mouseClick(p.child<QRadioButton>("raSignal"), Qt::LeftButton);
    EXPECT_EQ(p.last().iLabelType, quint32(kLaRowChannel));
    EXPECT_EQ(channelsOf(p.last()), "3");

    // External oscilloscope channel 2 from the channel menu: kind 4, 1 V per
    // division, the oscilloscope controls shown.
    p.entry(p.w->channelMenu(), QStringLiteral("EXT DSO CH 2"))->trigger();
    EXPECT_EQ(p.last().iLabelType, quint32(kLaRowExtDso));
    // External channels are numbered from 4096, so the second one is 4097.
    EXPECT_EQ(channelsOf(p.last()), "4097");
    // The value is in microvolts: 1 V is 1000000, and 5 kV is 5000000000, which needs more than 32
    // bits.
    EXPECT_EQ(p.last().i64VoltDiv, 1000000);
    EXPECT_TRUE(p.child<QWidget>("wdDSOCtrl")->isVisibleTo(p.w));
    EXPECT_EQ(p.child<QPushButton>("bnVoltDiv")->text(), "1V");
    EXPECT_EQ(p.child<QPushButton>("bnSignalChannel")->text(), "EXT DSO CH2");
    EXPECT_FALSE(p.child<QWidget>("wdSyncHwSetting")->isVisibleTo(p.w));

    // Volts per division: steps, the limits, the menu and a cancelled prompt.
    QTest::mouseClick(p.child<QPushButton>("bnVDivL"), Qt::LeftButton);
    EXPECT_EQ(p.last().i64VoltDiv, 2000000);
    p.entry(p.w->voltDivMenu(), QStringLiteral("5kV"))->trigger();
    EXPECT_EQ(p.last().i64VoltDiv, 5000000000LL);
    // A refused step leaves the last record as it was, so only the number of announcements shows
    // that nothing was sent.
    int n = p.seen.size();
    QTest::mouseClick(p.child<QPushButton>("bnVDivL"), Qt::LeftButton);
    EXPECT_EQ(p.seen.size(), n) << "no step above 5 kV";
    p.entry(p.w->voltDivMenu(), QStringLiteral("1mV"))->trigger();
    n = p.seen.size();
    wheel(p.child<QPushButton>("bnVoltDiv"), -120);
    EXPECT_EQ(p.seen.size(), n) << "no step below 1 mV";
    wheel(p.child<QPushButton>("bnVoltDiv"), 120);
    EXPECT_EQ(p.last().i64VoltDiv, 2000);
    // The prompt is modal and would wait for a user, so its answer is set before the menu entry is
    // triggered and switched off again afterwards.
    KvBoxResponder::enable({QDialog::Rejected});
    n = p.seen.size();
    p.entry(p.w->voltDivMenu(), QStringLiteral("Customize..."))->trigger();
    KvBoxResponder::disable();
    EXPECT_EQ(p.seen.size(), n) << "a cancelled prompt changes nothing";
    EXPECT_FALSE(p.w->holdOpen());

    // Position: the wheel moves a tenth of a division; the menu's 0 Div.
    auto *ofs = p.child<QPushButton>("bnVoltOfs");
    EXPECT_EQ(ofs->text(), "0.00 Div");
    wheel(ofs, 120);
    EXPECT_EQ(ofs->text(), "+0.10 Div");
    // The offset counts tenths of a division: 1 shows as +0.10 Div and 30 as +3.00 Div.
    EXPECT_EQ(p.last().iVoltOffset, 1);
    wheel(ofs, -120);
    wheel(ofs, -120);
    EXPECT_EQ(ofs->text(), "-0.10 Div");
    p.entry(p.w->voltOffsetMenu(), QStringLiteral("0 Div"))->trigger();
    EXPECT_EQ(ofs->text(), "0.00 Div");
    p.entry(p.w->voltOffsetMenu(), QStringLiteral("+3 Div"))->trigger();
    EXPECT_EQ(p.last().iVoltOffset, 30);
    EXPECT_EQ(ofs->text(), "+3.00 Div");
    // The row itself is never written: only the announcements carry changes.
    EXPECT_EQ(row.rec.name(), "CLK");
}

TEST(ChannelSettingPopup, WaysOfClosing)
{
    // The cases can share one row because each gets a new popup and none of them edits anything.
    Row row(0, {5});
    struct Case {
        const char *what;
        std::function<void(Popup &)> act;
        int announcements;   // after the act
    };
    const Case cases[] = {
        {"Escape: silent", [](Popup &p) { QTest::keyClick(p.w, Qt::Key_Escape); }, 0},
        {"forced by the view: silent", [](Popup &p) { p.w->on_ForceClose(); }, 0},
        {"focus gone with the mouse outside: announced",
         [](Popup &p) {
             // The popup must hold the focus first, or there would be no focus loss to react to.
             // Events are processed in between so that both changes arrive.
             QApplication::setActiveWindow(p.w);
             p.w->setFocus();
             QApplication::processEvents();
             QApplication::setActiveWindow(&p.view);
             p.other->setFocus();
             QApplication::processEvents();
         },
         1},
        {"close timer after the mouse left: announced",
         [](Popup &p) {
             QApplication::setActiveWindow(&p.view);
             p.other->setFocus();
             QApplication::processEvents();
             // A failed ASSERT returns from this lambda only; the checks in the loop below still
             // run.
             ASSERT_FALSE(p.w.isNull());
             QElapsedTimer since;
             since.start();
             // The event is made by hand, so the case does not depend on where the real mouse is.
             // It starts the close timer.
             QEvent leave(QEvent::Leave);
             QApplication::sendEvent(p.w, &leave);
             QTest::qWait(300);
             if (since.elapsed() < 450)   // (a loaded machine may have slept longer)
                 EXPECT_FALSE(p.w.isNull()) << "not before 500 ms";
             // Together with the first wait this makes 700 ms, well past the 500 ms of the timer.
             QTest::qWait(400);
         },
         1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Popup p(row);
        c.act(p);
        QTest::qWait(20);
        // Deletion requested with deleteLater can stay pending while events are processed by hand,
        // so it is delivered explicitly before the pointer is checked.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(p.w.isNull()) << "the popup deletes itself";
        EXPECT_EQ(p.seen.size(), c.announcements);
    }
    // Focus moving into the popup's own line edit is not leaving it.
    {
        Popup p(row);
        QApplication::setActiveWindow(p.w);
        p.w->setFocus();
        p.child<QLineEdit>("enLabelName")->setFocus();
        QApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_FALSE(p.w.isNull());
    }
    // The mouse inside keeps it open, also when the timer runs out.
    Popup p(row);
    QEvent enter(QEvent::Enter);
    QApplication::sendEvent(p.w, &enter);
    // Calls the slot directly instead of waiting 500 ms. It is looked up by name at run time, so a
    // renamed slot would not be called and the check would prove nothing.
    QTimer::singleShot(0, [&] { QMetaObject::invokeMethod(p.w, "on_CloseTimer"); });
    QTest::qWait(50);
    EXPECT_FALSE(p.w.isNull());
    EXPECT_TRUE(p.w->isVisible());
}

TEST(ChannelSettingPopup, GroupButtonRunsTheBusDialogOnTheCopy)
{
    Row row(1, {0, 1, 2, 3});
    Popup p(row);
    EXPECT_TRUE(p.child<QRadioButton>("raParaBus")->isChecked());
    EXPECT_EQ(p.child<QPushButton>("bnSignalChannel")->text(), "");
    bool seenDialog = false;
    // The click below does not return while the modal dialog is open, so the code that operates
    // the dialog is queued beforehand and runs inside the dialog's own event loop.
    QTimer::singleShot(50, [&] {
        auto *dlg = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        if (!dlg)
            return;
        seenDialog = true;
        QTest::mouseClick(dlg->findChild<QToolButton *>(QStringLiteral("bnAddSignal")), Qt::LeftButton);
        QTest::mouseClick(dlg->findChild<QPushButton *>(QStringLiteral("pbOK")), Qt::LeftButton);
    });
    QTest::mouseClick(p.child<QToolButton>("bnBusSetting"), Qt::LeftButton);
    ASSERT_TRUE(seenDialog);
    ASSERT_EQ(p.seen.size(), 1);
    // The row had four channels and the dialog added one; OK sends the result as a single
    // announcement.
    EXPECT_EQ(p.last().iChCount, 5);
    EXPECT_FALSE(p.w->isVisible()) << "hidden and held open until the view closes it";
    EXPECT_TRUE(p.w->holdOpen());
    // Longer than the 500 ms close timer, to show that the hold really keeps the popup alive.
    // on_ForceClose closes it in spite of the hold.
    QTest::qWait(600);
    EXPECT_FALSE(p.w.isNull());
    p.w->on_ForceClose();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(p.w.isNull());
}

// With decoders installed: a decode row shows its decoder, another one picked
// in the list is announced with its names, and un-suspending asks for the
// decoder's settings.
TEST(ChannelSettingPopup, DecodeRows)
{
    // Without decoders a decode row opens as a group row, in the view's record too.
    {
        // The inner scope ends before the catalog below is built, so the plug-in folder is back in
        // place by then.
        NoDecoders none;
        Row row(2, {1, 2});
        Popup p(row);
        EXPECT_TRUE(p.child<QRadioButton>("raParaBus")->isChecked());
        // Here the popup does write to the caller's record: the kind goes from 2 to 1 on opening,
        // without any edit.
        EXPECT_EQ(row.rec.iLabelType, quint32(kLaRowBus));
        EXPECT_FALSE(p.child<QRadioButton>("raDecode")->isEnabled());
    }
    DecoderCatalog catalog;
    // The position of a decoder depends on which plug-ins are installed, so it is looked up and
    // never written as a number.
    const int uart = DecoderCatalog::indexOf(QStringLiteral("UART"));
    const int i2c = DecoderCatalog::indexOf(QStringLiteral("I2C"));
    ASSERT_GE(uart, 0);
    ASSERT_GE(i2c, 0);
    Row row(2, {4}, "SERIAL");
    row.rec.iDecodeIdx = uart;
    const QByteArray plugin = DecoderCatalog::pluginNames().value(uart).toLatin1();
    std::memcpy(row.rec.szDecodeName, plugin.constData(), size_t(plugin.size()));
    row.rec.uFlags = kLaRowFlagDecodeSuspended;
    Popup p(row);
    auto *list = p.child<QComboBox>("cbDecode");
    EXPECT_TRUE(p.child<QRadioButton>("raDecode")->isChecked());
    EXPECT_EQ(list->itemText(0), "---");
    EXPECT_EQ(list->currentText(), DecoderCatalog::displayNames().value(uart));
    EXPECT_TRUE(p.child<QToolButton>("bnProtocolSetting")->isEnabled());
    EXPECT_TRUE(p.child<QCheckBox>("ckSuspendDecode")->isChecked());
    EXPECT_TRUE(p.seen.isEmpty()) << "loading announces nothing";

    // Entry 0 is "---", so decoder i stands at i + 1 in the list.
    list->setCurrentIndex(i2c + 1);
    ASSERT_EQ(p.seen.size(), 1);
    EXPECT_EQ(p.last().iDecodeIdx, i2c);
    // The record has room for 15 characters of the plug-in name and 47 of the display name, so the
    // expected names are cut to match.
    EXPECT_EQ(QString::fromLatin1(p.last().szDecodeName), DecoderCatalog::pluginNames().value(i2c).left(15));
    EXPECT_EQ(QString::fromLatin1(p.last().szDisplayName), DecoderCatalog::displayNames().value(i2c).left(47));
    list->setCurrentIndex(0);
    EXPECT_EQ(p.last().iDecodeIdx, -1);
    EXPECT_FALSE(p.child<QToolButton>("bnProtocolSetting")->isEnabled());
    // A decoder has to be selected again before the un-suspend step, which asks for that decoder's
    // settings.
    list->setCurrentIndex(uart + 1);

    p.child<QCheckBox>("ckSuspendDecode")->click();
    EXPECT_FALSE(p.last().uFlags & kLaRowFlagDecodeSuspended);
    EXPECT_EQ(p.protocolClicks, 1) << "un-suspending opens the decoder's settings";

    // The decoder settings button closes the popup (announcing) and asks for them.
    const int before = p.seen.size();
    QTest::mouseClick(p.child<QToolButton>("bnProtocolSetting"), Qt::LeftButton);
    EXPECT_EQ(p.protocolClicks, 2);
    EXPECT_EQ(p.seen.size(), before + 1);
    EXPECT_FALSE(p.w->isVisible());
}

TEST(ChannelSettingPopup, ChannelMenuWithPortNamesAndScreenshot)
{
    Row row(0, {15});
    Popup p(row);
    // The two names replace the labels from channel 14 on, so 14 and 15 become AUX+ and AUX- while
    // 13 keeps "CH 13". The 20 entries are 16 channels and 4 external ones, and bold marks the
    // row's present channel, 15.
    p.w->buildChannelMenu(true, {QStringLiteral("AUX+"), QStringLiteral("AUX-")}, 14);
    const QList<QAction *> entries = p.w->channelMenu()->actions();
    ASSERT_EQ(entries.size(), 20);
    EXPECT_EQ(entries[14]->text(), "AUX+");
    EXPECT_TRUE(entries[15]->font().bold());
    EXPECT_EQ(entries[13]->text(), "CH 13");
    EXPECT_FALSE(entries[13]->font().bold());
    EXPECT_EQ(entries[16]->data().toInt(), 4096);
    entries[14]->trigger();
    EXPECT_EQ(channelsOf(p.last()), "14");
    // Pictures are saved only when this variable names a folder; otherwise the test ends here.
    const QString dir = qEnvironmentVariable("PELLUCAST_SCREENSHOT_DIR");
    if (!dir.isEmpty()) {
        p.w->grab().save(dir + QStringLiteral("/channel_setting_signal.png"));
        p.entry(p.w->channelMenu(), QStringLiteral("EXT DSO CH 1"))->trigger();
        QApplication::processEvents();
        p.w->grab().save(dir + QStringLiteral("/channel_setting_dso.png"));
    }
}
