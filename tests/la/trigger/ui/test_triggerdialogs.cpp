// The trigger dialogs through their widgets: the clause-trigger program editor
// on a small test family, the single-level, timeout and width dialogs driven by
// the capture controller (pressing their buttons inside the modal loop), the
// counter and timer editors, the advanced panel, the value checker and the
// advanced trigger settings. Screenshots of each go to /tmp/pellucast-trigger-shots.

#include "la/capture/LaCapture.h"
#include "la/trigger/BasicTrigForm.h"
#include "la/trigger/TrigFamily.h"
#include "la/trigger/TrigObjValues.h"
#include "la/trigger/ui/AdvTrigSetting.h"
#include "la/trigger/ui/BasicTrigDialogs.h"
#include "la/trigger/ui/ClauseAdvSetting.h"
#include "la/trigger/ui/ClauseTrigRegistry.h"
#include "la/trigger/ui/ClauseWidgets.h"
#include "la/trigger/ui/LaChannelTrigger.h"
#include "la/trigger/ui/TrigObjEditors.h"
#include "la/trigger/ui/VirtualClauseTrig_UI.h"
#include "la/waveform/LaWaveformRecords.h"
#include "support/TestEnv.h"


#include "../TrigTestFamily.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTabWidget>
#include <QCheckBox>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include <cstring>
#include <functional>

namespace {

template <class T>
T* child(QWidget* w, const char* name)
{
    // A wrong name records a failure that prints it and still returns null. Callers use the result
    // at once, so the names passed here have to match the object names set in the dialogs.
    T* c = w->findChild<T*>(QLatin1String(name));
    EXPECT_TRUE(c) << name;
    return c;
}

void shot(QWidget* w, const char* name)
{
    // mkpath also succeeds when the folder is already there, so each call can make it. Neither its
    // result nor that of save is checked, so a screenshot that cannot be written fails no test.
    QDir().mkpath(QStringLiteral("/tmp/pellucast-trigger-shots"));
    w->grab().save(QStringLiteral("/tmp/pellucast-trigger-shots/%1.png").arg(QLatin1String(name)));
}

// Runs `act` on the modal dialog once its loop runs.
void whenModal(std::function<void(QWidget*)> act)
{
    // Call this before the call that opens the dialog, because that call blocks in its own event
    // loop and only a timer gets a turn there. The timer has no parent and polls every 20 ms until
    // some modal widget is active, so it does not matter how long the dialog takes to appear.
    auto* timer = new QTimer;
    // The function is captured by value: whenModal has returned, and its parameter is gone, by the
    // time the timer fires.
    QObject::connect(timer, &QTimer::timeout, [timer, act] {
        QWidget* w = QApplication::activeModalWidget();
        if (!w)
            return;
        // Stopped before act runs, since act may process events and a further tick would run it a
        // second time on the same dialog. Deletion is deferred because this code runs inside the
        // timer's own signal, whose connection also holds act.
        timer->stop();
        timer->deleteLater();
        act(w);
    });
    timer->start(20);
}

// ---- a small clause family for the program editor ------------------------
class TestEventEditor : public QWidget, public cTrigObjEditor
{
public:
    // The editor keeps a plain pointer to its event and writes to it in applyToObject, so the
    // event has to be alive whenever that is called.
    explicit TestEventEditor(TestEventObj* obj) : m_obj(obj)
    {
        auto* lay = new QVBoxLayout(this);
        lay->addWidget(new QLabel(QStringLiteral("Value byte (hex)")));
        m_edit = new QLineEdit(QStringLiteral("00h"));
        lay->addWidget(m_edit);
        lay->addStretch();
        // An explicit hide keeps the widget hidden when a parent is shown later; it appears once
        // setEditorVisible(true) is called.
        hide();
    }
    QWidget* widget() override { return this; }
    void setEditorVisible(bool v) override { setVisible(v); }
    void applyToObject() override
    {
        // The cast keeps the low eight bits, so "5Ah" gives 0x5A and anything above FFh loses its
        // upper part. Until this runs, typed text exists only in the line edit.
        m_obj->value = quint8(parseLabelValueText(m_edit->text()));
        m_obj->setConfigured(true);
    }
    void resetEditor() override { m_edit->setText(QStringLiteral("00h")); }
    void refreshFromObject() override { m_edit->setText(labelValueText(m_obj->value, 8)); }
    QLineEdit* m_edit;
    TestEventObj* m_obj;
};

// An event that takes its editor's value before it is stored, as the families' events do.
class EditedEventObj : public TestEventObj
{
public:
    using TestEventObj::TestEventObj;
    bool transfer(bool toRecord, TRIG_RECORD* record) override
    {
        // Writing takes the typed text first, because value changes only through applyToObject and
        // the base class would otherwise store the old byte. When reading, the record is the
        // source and the editor is left alone here. The null test covers events that have no
        // editor.
        if (toRecord && editor())
            editor()->applyToObject();
        return TestEventObj::transfer(toRecord, record);
    }
};

// Puts an event with a text editor in each of the slots 0 to 7 after the base constructor has run.
// Both constructor arguments are the slot index, so event i sits in slot i, and the dialog test
// relies on that when it casts the editor of object 2.
class UiTestClause : public TestClause
{
public:
    explicit UiTestClause(const TRIG_RECORD* record) : TestClause(record)
    {
        for (int i = 0; i < 8; ++i) {
            auto* e = new EditedEventObj(i, i);
            e->setEditor(new TestEventEditor(e));
            setObject(i, e);
        }
    }
};

// A minimal dialog around the program editor: a host area, OK and Cancel. It works on the caller's
// record through a pointer, so that record has to outlive the dialog. The child widgets are public
// so that the tests can click them.
class TestTrigger : public VirtualClauseTrig_UI
{
public:
    TestTrigger(TRIG_RECORD* record, QWidget* parent = nullptr) : VirtualClauseTrig_UI(record, parent)
    {
        setWindowTitle(QStringLiteral("Test Trigger Settings"));
        auto* lay = new QVBoxLayout(this);
        host = new QWidget(this);
        lay->addWidget(host);
        auto* buttons = new QHBoxLayout;
        ok = new QPushButton(QStringLiteral("OK"));
        cancel = new QPushButton(QStringLiteral("Cancel"));
        buttons->addStretch();
        buttons->addWidget(ok);
        buttons->addWidget(cancel);
        lay->addLayout(buttons);
        auto* clause = new UiTestClause(record);
        // The clause goes in before the editor is built and before the record is loaded, since
        // both steps work on its objects.
        setClause(clause);
        buildProgramEditor(host, 8, QSize(260, 220), 0, false);
        setDefaultButton(ok);
        // Loading comes first and the default program is only set up if the clause then reports
        // none. In the other order a stored program could be replaced by the default, and a
        // reopened dialog would not show its buttons again.
        transferUi(false);
        if (!clause->isProgramPresent())
            resetProgram();
        connect(ok, &QPushButton::clicked, this, [this] {
            // The program is rebuilt before accept, because accept ends the modal loop and the
            // caller goes on to read the result. Cancel goes straight to reject and skips this
            // step.
            rebuildProgramFromObjects();
            accept();
        });
        connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    }
    // Has to equal the bufferLength given when the family is registered below; the controller test
    // expects 279 bytes both with this dialog and without it.
    int fwBufferLength() override { return 279; }
    quint8* buildFwBuffer() override
    {
        return packFamilyBuffer({trigReadI32(*m_record, 329), trigReadI32(*m_record, 333)}, false, LaTrigI2C);
    }
    QWidget* host;
    QPushButton* ok;
    QPushButton* cancel;
};

// Sends the events straight to the widget, so hovering works wherever the real pointer is. Leave
// comes first, so that Enter counts as a fresh entry even on a widget that was hovered before.
void hover(QWidget* w)
{
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(w, &leave);
    QEvent enter(QEvent::Enter);
    QApplication::sendEvent(w, &enter);
}

// Hovers first, as a user would, then clicks 10 pixels from the left edge at half height. That
// point keeps clear of the close cross in the top right corner, which would delete the button
// instead of selecting it.
void clickButton(QWidget* w)
{
    hover(w);
    QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, QPoint(10, w->height() / 2));
}

// Drives one program through its whole life: built by clicks, stored in the record by OK, packed
// into the firmware buffer, and loaded into a second dialog from the record alone.
TEST(ClauseTriggerDialog, ThreeStateProgramThroughTheWidgets)
{
    // Declared before the dialog so that it is destroyed after it; the dialog writes to this
    // record, and the checks after OK read it directly.
    alignas(8) TRIG_RECORD record = makeRecord();
    TestTrigger dlg(&record);
    dlg.show();
    ClauseEditorModel* m = dlg.editorModel();
    ASSERT_EQ(m->buttonsInUse(), 1);
    EXPECT_TRUE(dlg.stateButton(0)->isVisible());
    EXPECT_FALSE(dlg.stateButton(1)->isVisible());
    // The editor was built for 8 states and one is in use, which leaves 7 on the button.
    EXPECT_EQ(dlg.stateAddButton()->text(), QStringLiteral("State x 7"));
    EXPECT_TRUE(dlg.stateButton(10)->isVisible());   // Timer 1
    // The add buttons show icon and text whole ("Counter x 2" is the longest).
    EXPECT_EQ(dlg.counterAddButton()->text(), QStringLiteral("Counter x 2"));
    for (QPushButton* add : {dlg.stateAddButton(), dlg.counterAddButton()})
        EXPECT_GE(add->width(), add->sizeHint().width()) << add->text().toStdString();

    // The spy starts before the clicks: one signal is expected for each added button, two in all.
    QSignalSpy collected(&dlg, &VirtualClauseTrig_UI::sig_CollectUIData);
    QTest::mouseClick(dlg.stateAddButton(), Qt::LeftButton);
    QTest::mouseClick(dlg.counterAddButton(), Qt::LeftButton);
    EXPECT_EQ(collected.count(), 2);
    EXPECT_EQ(m->buttonsInUse(), 3);
    EXPECT_EQ(dlg.stateButton(2)->text(), QStringLiteral("Counter 1"));
    EXPECT_EQ(dlg.counterAddButton()->text(), QStringLiteral("Counter x 1"));

    // Hovering State 1 shows its event editor; a second event through the corner button.
    hover(dlg.stateButton(0));
    // Hovering alone makes a button current, without a click. The group title and the event tabs
    // then follow the current button.
    EXPECT_EQ(m->current(), 0);
    EXPECT_EQ(dlg.objectGroup()->title(), QStringLiteral("State 1"));
    EXPECT_EQ(dlg.objectTabs()->count(), 1);
    QTest::mouseClick(dlg.cornerButton(), Qt::LeftButton);
    EXPECT_EQ(dlg.objectTabs()->count(), 2);
    EXPECT_EQ(dlg.objectTabs()->tabText(1), QStringLiteral("Event 2   "));
    // The static cast holds because UiTestClause gives each of its events a TestEventEditor.
    auto* editor = static_cast<TestEventEditor*>(dlg.clause()->object(2)->editor());   // events 0 and 1 are taken
    editor->m_edit->setText(QStringLiteral("5Ah"));

    // State 2's false branch back to State 1, and the counter fires.
    clickButton(dlg.stateButton(1));
    // The order of the two clicks matters: the first selects the state whose branch is being set,
    // the second names the target. The same pattern follows for the counter, which is selected
    // first and then sent to the Trigger button.
    clickButton(dlg.stateButton(0));
    EXPECT_EQ(m->button(1).elseTarget, 0);
    clickButton(dlg.stateButton(2));
    hover(dlg.triggerButton());
    QTest::mouseClick(dlg.triggerButton(), Qt::LeftButton, Qt::NoModifier, QPoint(20, 20));
    EXPECT_TRUE(m->button(2).trigger);

    // The advanced panel of State 1: timer 1 must have reached its value.
    hover(dlg.stateButton(0));
    QTest::mouseClick(dlg.advancedButton(), Qt::LeftButton);
    ASSERT_TRUE(dlg.advancedPanel()->isVisible());
    auto* ck = dlg.advancedPanel()->findChild<QCheckBox*>(QStringLiteral("ckTimer1"));
    ASSERT_TRUE(ck);
    // A check box reacts only on its indicator and label, not on blank space beside them, so the
    // click lands 5 pixels from the left edge.
    QTest::mouseClick(ck, Qt::LeftButton, Qt::NoModifier, QPoint(5, ck->height() / 2));
    EXPECT_EQ(m->button(0).timer1Mark, 2);
    // Lets pending layout and paint events run, so that the screenshot shows the opened panel.
    QApplication::processEvents();
    shot(&dlg, "clause-program-three-states");

    QTest::mouseClick(dlg.ok, Qt::LeftButton);
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(record.u16Format, kTrigFormatClause);
    EXPECT_EQ(record.au32Layout[0], 0x80000005u);   // events 0 and 2
    // The low bits of a layout word are a mask of object indices. State 1 has events 0 and 2, 1 +
    // 4 = 5; State 2 has event 1, giving 2; the counter is object 8, directly after the eight
    // events, giving 0x100.
    EXPECT_EQ(record.au32Layout[1], 0x80010002u);
    EXPECT_EQ(record.au32Layout[2], 0x80080100u);
    EXPECT_EQ(record.bytes()[363 + 36], 0x5A);   // event 2's value, applied from its editor
    // The low two bits of the state's word A hold the timer 1 mark, the same 2 that the model
    // showed after the click in the advanced panel.
    EXPECT_EQ(trigReadU16(record, kTrigProgramOffset + TrigProg::wordA(0)) & 3, 2);
    EXPECT_EQ(record.program.aCntState[0].u8Flags & TrigCntFlag::FireTrigger, TrigCntFlag::FireTrigger);
    EXPECT_EQ(record.u64TimingRate, record.u64SampleRate);
    // buildFwBuffer hands over an array that the caller has to free, hence the array form of
    // unique_ptr.
    std::unique_ptr<quint8[]> buf(dlg.buildFwBuffer());
    // The same event mask as in the layout word: events 0 and 2 give 0x05.
    EXPECT_EQ(buf[20 + 3], 0x05);    // branch-A events of state 1
    EXPECT_EQ(buf[20 + 32], 0x01);   // the counter state fires

    // Reopened, the same buttons come back from the layout words.
    TestTrigger again(&record);
    ASSERT_EQ(again.editorModel()->buttonsInUse(), 3);
    EXPECT_EQ(again.stateButton(2)->text(), QStringLiteral("Counter 1"));
    EXPECT_EQ(again.editorModel()->button(1).elseTarget, 0);
    EXPECT_EQ(again.editorModel()->button(0).timer1Mark, 2);
}

// Covers the small hot areas of the buttons, where a few pixels decide between selecting, clearing
// and deleting.
TEST(ClauseTriggerDialog, TriggerCrossAndDeleteThroughTheButtons)
{
    alignas(8) TRIG_RECORD record = makeRecord();
    TestTrigger dlg(&record);
    dlg.show();
    QTest::mouseClick(dlg.stateAddButton(), Qt::LeftButton);
    QTest::mouseClick(dlg.stateAddButton(), Qt::LeftButton);
    // Created after the two states were added, so their signals are not counted and the expected
    // numbers start from zero.
    QSignalSpy collected(&dlg, &VirtualClauseTrig_UI::sig_CollectUIData);
    // Elsewhere on the Trigger button without a selection: nothing.
    hover(dlg.triggerButton());
    // Hovering does not select a button, so this click has no source state to connect and no data
    // is collected.
    QTest::mouseClick(dlg.triggerButton(), Qt::LeftButton, Qt::NoModifier, QPoint(20, 20));
    EXPECT_EQ(collected.count(), 0);
    // Its cross clears every trigger flag.
    QTest::mouseClick(dlg.triggerButton(), Qt::LeftButton, Qt::NoModifier,
                      dlg.triggerButton()->crossRect().center());
    EXPECT_EQ(collected.count(), 1);
    EXPECT_FALSE(dlg.editorModel()->button(0).trigger);
    // The close cross of State 2 deletes it; State 3 moves up.
    cClauseObjBtn* b = dlg.stateButton(1);
    hover(b);
    QTest::mouseClick(b, Qt::LeftButton, Qt::NoModifier, QPoint(b->width() - 5, 5));
    EXPECT_EQ(dlg.editorModel()->buttonsInUse(), 2);
    // The buttons move up but keep their names: position 1 now shows "State 3", not a renumbered
    // "State 2".
    EXPECT_EQ(dlg.stateButton(1)->text(), QStringLiteral("State 3"));
    // A release on a timer button's close area does nothing.
    cClauseObjBtn* t = dlg.stateButton(10);
    QSignalSpy closed(t, &cClauseObjBtn::sig_CloseClicked);
    hover(t);
    QTest::mouseClick(t, Qt::LeftButton, Qt::NoModifier, QPoint(t->width() - 5, 5));
    EXPECT_EQ(closed.count(), 0);
}

// Runs the same trigger type in four ways: without an editor, with an editor but not interactive,
// interactive with OK, and interactive with Cancel. The registrations are shared by the whole
// process, so the earlier ones are saved first and put back at the end.
TEST(ClauseTriggerDialog, RegisteredFamilyThroughTheCaptureController)
{
    // The family's folder registers its work mode; its dialog registers apart.
    // The program's own I2C family stands aside for the test family.
    const LaTrigFamily* real = laTrigFamily(LaTrigI2C);
    // Copied by value before the family is unregistered, so that restoring it does not depend on
    // what the pointer refers to afterwards.
    const LaTrigFamily savedFamily = real ? *real : LaTrigFamily();
    const ClauseTrigDialogFactory savedDialog = clauseTrigDialogFactory(LaTrigI2C);
    unregisterLaTrigFamily(LaTrigI2C);
    LaTrigFamily family;
    family.trigType = LaTrigI2C;
    family.name = "I2C";
    family.workMode = 100;
    family.bufferLength = 279;
    ASSERT_TRUE(registerLaTrigFamily(family));
    // The factory ignores the integer and the flag it is given; the test dialog needs only the
    // record and the parent.
    registerClauseTrigDialog(LaTrigI2C, [](TRIG_RECORD* rec, int, bool, QWidget* parent) -> VirtualClauseTrig_UI* {
        return new TestTrigger(rec, parent);
    });
    {
        // Without a runner the registered family still builds the buffer from the record.
        LaCapture bare;
        ASSERT_TRUE(bare.on_TriggerSetting(LaTrigI2C)) << bare.lastTriggerError().toStdString();
        ASSERT_EQ(bare.trigBuffer().size(), 279);
        EXPECT_EQ(bare.trigBuffer().data()[20 + 3], 0x01);   // the family's default: state 1 waits for event 0
    }
    LaCapture cap;
    cap.setClauseTriggerEditor(laRunClauseTriggerDialog);
    // Not shown: the default program goes into the record too.
    ASSERT_TRUE(cap.on_TriggerSetting(LaTrigI2C)) << cap.lastTriggerError().toStdString();
    ASSERT_EQ(cap.trigBuffer().size(), 279);
    EXPECT_EQ(cap.trigBuffer().data()[20 + 3], 0x01);
    EXPECT_EQ(cap.trigBuffer().data()[20 + 20], 0x01);   // start state 1
    // Only event 0 is in the mask: the default program has a single state waiting for it, matching
    // the 0x01 in the buffer.
    EXPECT_EQ(cap.trigRecord().au32Layout[0], 0x80000001u);

    whenModal([](QWidget* w) {
        // TestTrigger has no Q_OBJECT macro, so qobject_cast cannot tell it from its base class;
        // dynamic_cast can.
        auto* dlg = dynamic_cast<TestTrigger*>(w);
        ASSERT_TRUE(dlg);
        QTest::mouseClick(dlg->stateAddButton(), Qt::LeftButton);
        QTest::mouseClick(dlg->ok, Qt::LeftButton);
    });
    cap.setInteractive(true);
    ASSERT_TRUE(cap.on_TriggerSetting(LaTrigI2C));
    EXPECT_EQ(cap.trigRecord().au32Layout[1], 0x80010002u);
    EXPECT_EQ(cap.trigRecord().u16Format, kTrigFormatClause);
    ASSERT_EQ(cap.trigBuffer().size(), 279);
    // Event 1 is bit 1, hence 0x02. This byte also shows which program the buffer holds, and the
    // check after Cancel uses it again.
    EXPECT_EQ(cap.trigBuffer().data()[20 + 5], 0x02);    // state 2 waits for event 1

    // Cancel leaves record and buffer as they were.
    const QByteArray before(reinterpret_cast<const char*>(cap.trigRecord().bytes()), kTrigRecordSize);
    whenModal([](QWidget* w) {
        auto* dlg = dynamic_cast<TestTrigger*>(w);
        ASSERT_TRUE(dlg);
        // The program is changed before Cancel is pressed, so that an edit leaking into the record
        // or the buffer would show up below.
        QTest::mouseClick(dlg->stateAddButton(), Qt::LeftButton);
        QTest::mouseClick(dlg->cancel, Qt::LeftButton);
    });
    cap.setInteractive(true);
    EXPECT_FALSE(cap.on_TriggerSetting(LaTrigI2C));
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(cap.trigRecord().bytes()), kTrigRecordSize), before);
    EXPECT_EQ(cap.trigBuffer().data()[20 + 5], 0x02);
    // The test dialog and family are removed first, then whatever was saved is registered again. A
    // saved trigType of zero means that there was no family before, so nothing is restored.
    registerClauseTrigDialog(LaTrigI2C, nullptr);
    unregisterLaTrigFamily(LaTrigI2C);
    if (savedFamily.trigType)
        registerLaTrigFamily(savedFamily);
    if (savedDialog)
        registerClauseTrigDialog(LaTrigI2C, savedDialog);
}

// ---- basic dialogs through the capture controller -------------------------
LaTrigLabels pageLabels()
{
    LaTrigLabels labels;
    for (int c = 0; c < 4; ++c)
        labels.push_back({QStringLiteral("CH%1").arg(c), 0, {c}});
    // The channels run from the lowest bit up: bit 0 of a bus value is channel 7 and bit 7 is
    // channel 0. The bus shares channels 0 to 3 with the single rows, so a condition set on one of
    // those shows up in both.
    labels.push_back({QStringLiteral("BUS"), 1, {7, 6, 5, 4, 3, 2, 1, 0}});
    return labels;
}

// Each row type gets its channels differently: types 0 and 1 from the row itself, type 2 from the
// callback, which is given the row index. Row 2 therefore yields 2 and 3.
TEST(BasicTriggerDialogs, LabelsFromThePageRows)
{
    CHINFO rows[3];
    // Zeroed before anything is set, so the fields that the test leaves alone have a known value.
    std::memset(rows, 0, sizeof rows);
    rows[0].setName(QStringLiteral("SCL"));
    rows[0].iLabelType = 0;
    const qint32 scl[1] = {3};
    rows[0].setChannels(scl, 1);
    rows[1].setName(QStringLiteral("DATA"));
    rows[1].iLabelType = 1;
    const qint32 bus[3] = {5, 6, 7};
    rows[1].setChannels(bus, 3);
    rows[2].setName(QStringLiteral("I2C"));
    rows[2].iLabelType = 2;
    const LaTrigLabels labels = laTrigLabelsFromRows(rows, 3, [](int row) { return QList<int>{row, row + 1}; });
    ASSERT_EQ(labels.size(), 3);
    EXPECT_EQ(labels[0].channels, QList<int>{3});
    EXPECT_EQ(labels[1].name, QStringLiteral("DATA"));
    EXPECT_EQ(laTrigLabelWidth(labels, QStringLiteral("DATA")), 3);
    EXPECT_EQ(labels[2].channels, (QList<int>{2, 3}));
    for (CHINFO& r : rows)
        r.clear();
}

TEST(BasicTriggerDialogs, SingleLevelThroughTheCaptureController)
{
    LaCapture cap;
    const LaTrigLabels labels = pageLabels();
    // The lambda holds labels by reference, so they have to live as long as the controller may
    // open a dialog; here both last to the end of the test.
    cap.setBasicTriggerEditor(
        [&](QObject* sender, LaBasicTrigSession& s) { return laRunBasicTriggerDialog(sender, s, labels); });
    whenModal([](QWidget* w) {
        auto* dlg = qobject_cast<LaTrigSingle*>(w);
        ASSERT_TRUE(dlg);
        EXPECT_EQ(dlg->windowTitle(), QStringLiteral("Single Level Trigger Settings"));
        EXPECT_EQ(child<QTabWidget>(dlg, "tbSelectType")->currentIndex(), 0);
        dlg->channelRow()->setCondition(0, LaCondHigh);
        dlg->channelRow()->setCondition(3, LaCondRising);
        // Return neither accepts nor closes.
        QTest::keyClick(dlg, Qt::Key_Return);
        EXPECT_TRUE(dlg->isVisible());
        // Through the Label tab and back the conditions stay.
        child<QTabWidget>(dlg, "tbSelectType")->setCurrentIndex(1);
        EXPECT_EQ(dlg->labelModel()->valueText(0), QStringLiteral("High"));
        // The text starts with the highest bit. Bit 7 is channel 0, which is High and gives the
        // leading 1; the R in fourth place is bit 4, which is channel 3 with its rising edge.
        EXPECT_EQ(dlg->labelModel()->valueText(4), QStringLiteral("1XXRXXXXb"));
        shot(dlg, "single-level-labels");
        child<QTabWidget>(dlg, "tbSelectType")->setCurrentIndex(0);
        EXPECT_EQ(dlg->channelRow()->condition(3), LaCondRising);
        child<QSpinBox>(dlg, "spPassCount")->setValue(1048575);
        shot(dlg, "single-level");
        QTest::mouseClick(child<QPushButton>(dlg, "bnOK"), Qt::LeftButton);
    });
    cap.setInteractive(true);
    ASSERT_TRUE(cap.on_TriggerSetting(LaTrigSingleLevel));
    ASSERT_EQ(cap.trigBuffer().size(), 256);
    const quint8* f = cap.trigBuffer().data();
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(f) + 4, 8).toHex(), QByteArray("0000000000000080"));
    EXPECT_EQ(BasicForm::readU16(f, 20), 1);
    EXPECT_EQ(BasicForm::readU16(f, 118), 1);
    EXPECT_EQ(BasicForm::readU16(f, 122), 1);
    // Byte offsets 128, 160, 192 and 224 are the words 64, 80, 96 and 112 of step 0: level values,
    // level enables, rising and falling edges. Channel 0 High sets bit 0 in the first two, and
    // channel 3 Rising sets bit 3, 0x0008, in the third.
    EXPECT_EQ(BasicForm::readU16(f, 128), 0x0001);
    EXPECT_EQ(BasicForm::readU16(f, 160), 0x0001);
    EXPECT_EQ(BasicForm::readU16(f, 192), 0x0008);
    EXPECT_EQ(BasicForm::readU16(f, 224), 0);
    EXPECT_EQ(cap.trigRecord().i32PassCount, 1048575);
    // This byte remembers the tab in use at OK: 0 for the channel tab, 1 for the Label tab as
    // checked further down.
    EXPECT_EQ(cap.trigRecord().bytes()[112], 0);

    // Label tab, a bus value, then Cancel: nothing changes.
    whenModal([](QWidget* w) {
        auto* dlg = qobject_cast<LaTrigSingle*>(w);
        ASSERT_TRUE(dlg);
        EXPECT_EQ(dlg->channelRow()->condition(0), LaCondHigh);   // opens with the conditions last sent
        // Default changes what the dialog shows, and Cancel must then drop that change; the form
        // and the pass count are compared with the accepted run.
        QTest::mouseClick(child<QPushButton>(dlg, "bnDefault"), Qt::LeftButton);
        QTest::mouseClick(child<QPushButton>(dlg, "bnCancel"), Qt::LeftButton);
    });
    cap.setInteractive(true);
    EXPECT_FALSE(cap.on_TriggerSetting(LaTrigSingleLevel));
    EXPECT_EQ(BasicForm::readU16(cap.trigBuffer().data(), 128), 0x0001);
    EXPECT_EQ(cap.trigRecord().i32PassCount, 1048575);

    whenModal([](QWidget* w) {
        auto* dlg = qobject_cast<LaTrigSingle*>(w);
        ASSERT_TRUE(dlg);
        child<QTabWidget>(dlg, "tbSelectType")->setCurrentIndex(1);
        // Row 4 is the bus and column 2 its value. The leading 1 of "1X0Xh" would be bit 12,
        // beyond the eight channels, so the model refuses the text.
        EXPECT_TRUE(dlg->labelModel()->setData(dlg->labelModel()->index(4, 2), QStringLiteral("1X0Xh")) == false);
        EXPECT_TRUE(dlg->labelModel()->setData(dlg->labelModel()->index(4, 2), QStringLiteral("A5h")));
        QTest::mouseClick(child<QPushButton>(dlg, "bnOK"), Qt::LeftButton);
    });
    cap.setInteractive(true);
    ASSERT_TRUE(cap.on_TriggerSetting(LaTrigSingleLevel));
    EXPECT_EQ(cap.trigRecord().bytes()[112], 1);   // opens on the Label tab next time
    EXPECT_EQ(BasicForm::readU16(cap.trigBuffer().data(), 160), 0x00FF);
    // A5h has bits 0, 2, 5 and 7 set, which are channels 7, 5, 2 and 0. Their sum 0x80 + 0x20 +
    // 0x04 + 0x01 is again 0x00A5, and the enable word covers all eight channels.
    EXPECT_EQ(BasicForm::readU16(cap.trigBuffer().data(), 128), 0x00A5);
}

TEST(BasicTriggerDialogs, TimeoutTenSecondsAt400MHz)
{
    LaCapture cap;
    // Set before the dialog opens, as the form built on OK depends on the rate in force.
    cap.setSampleRate(400000000);
    const LaTrigLabels labels = pageLabels();
    cap.setBasicTriggerEditor(
        [&](QObject* sender, LaBasicTrigSession& s) { return laRunBasicTriggerDialog(sender, s, labels); });
    whenModal([](QWidget* w) {
        auto* dlg = qobject_cast<LaTrigTimeout*>(w);
        ASSERT_TRUE(dlg);
        EXPECT_EQ(child<QLineEdit>(dlg, "edTimeValue")->text(), QStringLiteral("10.000"));
        EXPECT_EQ(child<QPushButton>(dlg, "pbTimeUnit")->text(), QStringLiteral("us"));
        EXPECT_TRUE(child<QCheckBox>(dlg, "ckMatch")->isChecked());
        child<QComboBox>(dlg, "cbChLabelSel")->setCurrentIndex(4);   // BUS
        EXPECT_TRUE(child<QLineEdit>(dlg, "edChValue")->isVisible());
        // 1FFh needs nine bits. An edit in error carries a style sheet and a valid one has none,
        // so the tests only look at whether it is empty.
        child<QLineEdit>(dlg, "edChValue")->setText(QStringLiteral("1FFh"));
        EXPECT_FALSE(child<QLineEdit>(dlg, "edChValue")->styleSheet().isEmpty());   // too wide for 8 channels
        child<QLineEdit>(dlg, "edChValue")->setText(QStringLiteral("01h"));
        EXPECT_TRUE(child<QLineEdit>(dlg, "edChValue")->styleSheet().isEmpty());
        child<QLineEdit>(dlg, "edTimeValue")->setText(QStringLiteral("10"));
        // The unit button steps through ns, us, ms and s and then wraps. Two clicks lead from us
        // to s, so the typed 10 becomes 10,000,000,000 ns.
        QTest::mouseClick(child<QPushButton>(dlg, "pbTimeUnit"), Qt::LeftButton);
        QTest::mouseClick(child<QPushButton>(dlg, "pbTimeUnit"), Qt::LeftButton);
        EXPECT_EQ(child<QPushButton>(dlg, "pbTimeUnit")->text(), QStringLiteral("s"));
        EXPECT_EQ(dlg->timeNs(), 10000000000LL);
        child<QLineEdit>(dlg, "edTimeValue")->setText(QStringLiteral("11"));
        EXPECT_EQ(dlg->timeNs(), 10000000000LL);   // limited to 10 s and marked
        EXPECT_FALSE(child<QLineEdit>(dlg, "edTimeValue")->styleSheet().isEmpty());
        child<QLineEdit>(dlg, "edTimeValue")->setText(QStringLiteral("10"));
        shot(dlg, "timeout");
        QTest::mouseClick(child<QPushButton>(dlg, "bnOK"), Qt::LeftButton);
    });
    cap.setInteractive(true);
    ASSERT_TRUE(cap.on_TriggerSetting(LaTrigTimeoutType));
    const quint8* f = cap.trigBuffer().data();
    EXPECT_EQ(BasicForm::readU32(f, 52 + 4), 2147483648u);
    EXPECT_EQ(BasicForm::readU32(f, 52 + 8), 1185849685u);
    EXPECT_EQ(BasicForm::readU16(f, 122), 4);
    EXPECT_EQ(BasicForm::readU16(f, 128), 0x0080);   // value 1 on the bus's first channel, 7
    EXPECT_EQ(BasicForm::readU16(f, 160), 0x00FF);
    TimeoutTrigSettings s;
    // Copied out with memcpy rather than read through a cast pointer, so neither the alignment nor
    // the type of the record's bytes matters.
    std::memcpy(&s, cap.trigRecord().bytes() + 112, sizeof s);
    EXPECT_EQ(s.u64TimeNs, 10000000000ull);
    EXPECT_EQ(s.i32Unit, 4);
    EXPECT_EQ(loadLabelName(s.szLabel), QStringLiteral("BUS"));

    // A negative time is stored as the limit.
    whenModal([](QWidget* w) {
        auto* dlg = qobject_cast<LaTrigTimeout*>(w);
        ASSERT_TRUE(dlg);
        EXPECT_EQ(child<QComboBox>(dlg, "cbChLabelSel")->currentText(), QStringLiteral("BUS"));
        // The dialog reopens with the stored unit, s, so the first click wraps to ns and the
        // second reaches us.
        QTest::mouseClick(child<QPushButton>(dlg, "pbTimeUnit"), Qt::LeftButton);   // s -> ns
        QTest::mouseClick(child<QPushButton>(dlg, "pbTimeUnit"), Qt::LeftButton);   // -> us
        child<QLineEdit>(dlg, "edTimeValue")->setText(QStringLiteral("-3"));
        QTest::mouseClick(child<QPushButton>(dlg, "bnOK"), Qt::LeftButton);
    });
    cap.setInteractive(true);
    ASSERT_TRUE(cap.on_TriggerSetting(LaTrigTimeoutType));
    std::memcpy(&s, cap.trigRecord().bytes() + 112, sizeof s);
    EXPECT_EQ(s.u64TimeNs, 10000000000ull);
}

TEST(BasicTriggerDialogs, WidthWorkedExample)
{
    LaCapture cap;
    const LaTrigLabels labels = pageLabels();
    cap.setBasicTriggerEditor(
        [&](QObject* sender, LaBasicTrigSession& s) { return laRunBasicTriggerDialog(sender, s, labels); });
    whenModal([](QWidget* w) {
        auto* dlg = qobject_cast<LaTrigWidth*>(w);
        ASSERT_TRUE(dlg);
        EXPECT_EQ(child<QComboBox>(dlg, "cbCondition")->currentText(), QStringLiteral("Time ="));
        EXPECT_FALSE(child<QLineEdit>(dlg, "edTimeValue_2")->isVisible());
        // Entry 4 compares against two times, so choosing it reveals the second time field, which
        // the other check found hidden for "Time =".
        child<QComboBox>(dlg, "cbCondition")->setCurrentIndex(4);
        EXPECT_TRUE(child<QLineEdit>(dlg, "edTimeValue_2")->isVisible());
        child<QComboBox>(dlg, "cbChLabelSel")->setCurrentIndex(1);   // CH1
        child<QComboBox>(dlg, "cbChValue")->setCurrentIndex(1);
        shot(dlg, "pulse-width");
        QTest::mouseClick(child<QPushButton>(dlg, "bnOK"), Qt::LeftButton);
    });
    cap.setInteractive(true);
    ASSERT_TRUE(cap.on_TriggerSetting(LaTrigPulseWidth));
    const quint8* f = cap.trigBuffer().data();
    // The numbers are little-endian: D0 07 is 0x07D0 = 2000 at offset 4, and A0 0F is 0x0FA0 =
    // 4000 at offset 12, one for each time field.
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(f) + 4, 16).toHex().toUpper(),
              QByteArray("D007000000000040A00F000000000000"));
    // CH1 is bit 1, so a high level sets 0x0002 in both the value and the enable word.
    EXPECT_EQ(BasicForm::readU16(f, 128), 0x0002);
    EXPECT_EQ(BasicForm::readU16(f, 160), 0x0002);
    // 400 s does not fit: the form in force stays.
    whenModal([](QWidget* w) {
        auto* dlg = qobject_cast<LaTrigWidth*>(w);
        ASSERT_TRUE(dlg);
        EXPECT_EQ(child<QComboBox>(dlg, "cbCondition")->currentIndex(), 4);
        // The field is in us, so 400,000,000 means 400 s. The controller still returns true below,
        // so only the bytes of the form show that the old one was kept.
        child<QLineEdit>(dlg, "edTimeValue")->setText(QStringLiteral("400000000"));
        QTest::mouseClick(child<QPushButton>(dlg, "bnOK"), Qt::LeftButton);
    });
    cap.setInteractive(true);
    ASSERT_TRUE(cap.on_TriggerSetting(LaTrigPulseWidth));
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(cap.trigBuffer().data()) + 4, 8).toHex().toUpper(),
              QByteArray("D007000000000040"));
}

// ---- object editors, advanced panel, value checker ------------------------
TEST(TrigObjEditors, CounterAndTimerValues)
{
    // Registered before the objects are created, so that their editor() calls return the real
    // editors cast to below.
    registerClauseObjectEditors();
    cCounterObj counter(8, 8);
    auto* ce = dynamic_cast<cCnterObjDlg*>(counter.editor());
    ASSERT_TRUE(ce);
    EXPECT_EQ(ce->shownLoops(), 1);
    ce->setShownLoops(10);
    alignas(8) TRIG_RECORD rec = makeRecord();
    counter.transfer(true, &rec);
    // The record stores one less than the number of loops shown: 10 loops are written as 9.
    EXPECT_EQ(trigReadU32(rec, 304), 9u);
    EXPECT_TRUE(counter.isConfigured());
    ce->setShownLoops(40000);
    // 40000 is cut to 32767, the largest 15-bit number.
    EXPECT_EQ(ce->shownLoops(), 32767);

    cTimerObj timer(-1, 10);
    auto* te = dynamic_cast<cTimerObjDlg*>(timer.editor());
    ASSERT_TRUE(te);
    EXPECT_EQ(te->fieldText(), QStringLiteral("5"));
    EXPECT_EQ(te->unitText(), QStringLiteral("ns"));
    timer.setTimeNs(2000000);
    timer.setConfigured(true);
    // The time was changed in the object, not through the editor, so the editor has to be told to
    // read it again. It picks the unit itself: 2,000,000 ns becomes 2.000000 ms.
    te->refreshFromObject();
    EXPECT_EQ(te->fieldText(), QStringLiteral("2.000000"));
    EXPECT_EQ(te->unitText(), QStringLiteral("ms"));
    EXPECT_EQ(te->stepText(), QStringLiteral("Step 5 ns"));
    EXPECT_EQ(te->minText(), QStringLiteral("Minimum 15 ns"));
    timer.setTimeNs(1500);
    te->refreshFromObject();
    // Changing the unit only changes how the time is shown: 1500 ns turns into 1.500 us and the
    // object keeps 1500. Three more clicks pass ms and s and come back to ns.
    te->onTimeUnitClicked();
    EXPECT_EQ(te->fieldText(), QStringLiteral("1.500"));
    EXPECT_EQ(timer.timeNs(), 1500u);
    for (int i = 0; i < 3; ++i)
        te->onTimeUnitClicked();
    EXPECT_EQ(te->unitText(), QStringLiteral("ns"));
    te->onTimeUnitClicked();
    te->setFieldText(QStringLiteral("2.5"));
    // Called directly, because setting the text from code does not finish an edit the way Return
    // or a change of focus does. The unit is us again here, so 2.5 is stored as 2500 ns.
    te->on_edTime_editingFinished();
    EXPECT_EQ(timer.timeNs(), 2500u);
    te->setFieldText(QStringLiteral("-4"));
    te->on_edTime_editingFinished();
    EXPECT_EQ(timer.timeNs(), 2500u);   // refused, kept
    EXPECT_TRUE(te->fieldMarked());
    // Far beyond a 64-bit integer, so the limit has to be applied before the value is converted to
    // whole nanoseconds.
    te->setFieldText(QStringLiteral("1e30"));
    te->on_edTime_editingFinished();
    EXPECT_EQ(timer.timeNs(), kTimerEditorMaxNs);   // limited to what the editor offers
    EXPECT_TRUE(te->fieldMarked());
    shot(te, "timer-editor");
    shot(ce, "counter-editor");
}

TEST(ClauseAdvSettingPanel, LoadsAndReportsTheState)
{
    alignas(8) TRIG_RECORD rec = makeRecord();
    // Written for the state index that the panel is given below. In 0x0802 the low two bits are 2,
    // the timer 1 mark shown as ">=", and 0x0800 is the timer 2 reset that checks ckRstTimer2.
    trigWriteU16(rec, kTrigProgramOffset + TrigProg::wordA(2), 0x0802);
    ClauseAdvSetting panel(rec.programBytes(), 2, 200000000);
    EXPECT_TRUE(panel.findChild<QCheckBox*>(QStringLiteral("ckTimer1"))->isChecked());
    EXPECT_EQ(panel.findChild<QComboBox*>(QStringLiteral("cbTimer1Cond"))->currentText(), QStringLiteral(">="));
    EXPECT_TRUE(panel.findChild<QCheckBox*>(QStringLiteral("ckRstTimer2"))->isChecked());
    QSignalSpy spy(&panel, &ClauseAdvSetting::sigUpdateAdvSetting);
    panel.findChild<QComboBox*>(QStringLiteral("cbTimer1Cond"))->setCurrentIndex(1);
    ASSERT_EQ(spy.count(), 1);
    // The new choice turns the timer 1 mark from 2 into 3. The third argument, 8, is the unchanged
    // upper byte of 0x0802, so the signal reports the whole setting and not just the part that
    // changed.
    EXPECT_EQ(spy.at(0).at(0).toInt(), 3);
    EXPECT_EQ(spy.at(0).at(1).toInt(), 0);
    EXPECT_EQ(spy.at(0).at(2).toInt(), 8);
    shot(&panel, "clause-advanced-panel");
}

TEST(EditValueChecker, ValueTextsAtABitWidth)
{
    struct Case {
        const char* text;
        int width;
        bool valid;
    };
    // The value counts, not the number of digits: 0FFh fits 8 bits, while 1FFh needs nine. An X
    // digit is accepted in 5Xh but not in 5X, which has no base suffix. Empty text passes, and a
    // width of 0 refuses even "1".
    const Case cases[] = {
        {"FFh", 8, true},  {"0FFh", 8, true}, {"11111111b", 8, true}, {"1FFh", 8, false}, {"", 8, true},
        {"1", 1, true},    {"X", 1, true},    {"x", 1, true},         {"0b", 1, true},    {"10", 1, false},
        {"xx", 1, true},   {"255", 8, true},  {"256", 8, false},      {"5X", 8, false},   {"5Xh", 8, true},
        {"1", 0, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(cEditValueChecker::validate(QString::fromLatin1(c.text), c.width), c.valid) << c.text << "/" << c.width;

    cEditValueChecker checker;
    QLineEdit edit(QStringLiteral("1FFh"));
    QSignalSpy spy(&checker, &cEditValueChecker::sig_EditValueErr);
    checker.addEdit(&edit, 8);
    checker.addEdit(&edit, 8);
    // Adding an edit checks it at once, so the bad text reports one error. The second call with
    // the same edit adds neither a report nor another connection.
    ASSERT_EQ(spy.count(), 1);
    EXPECT_TRUE(spy.at(0).at(1).toBool());
    edit.setText(QStringLiteral("12h"));
    ASSERT_EQ(spy.count(), 2);   // one entry, one connection
    EXPECT_FALSE(spy.at(1).at(1).toBool());
    // A disabled edit is left out of the check, so no further signal comes; its text turns grey
    // instead.
    edit.setEnabled(false);
    checker.checkAll();
    EXPECT_EQ(spy.count(), 2);
    EXPECT_EQ(edit.palette().color(QPalette::Text), QColor(128, 128, 128));
}

// Enters both ranges the wrong way round and a step of 0, then reads the stored file as text, and
// finally reopens the dialog to see that the values come back in order and that Cancel writes
// nothing.
TEST(AdvTrigSettingDialog, StoresOrderedRangesUnderTheCrossedKeys)
{
    testenv::ScopedTestFolder folder;
    const QString path = folder.file(QStringLiteral("UserEnv_PA.kvr"));
    {
        AdvTrigSetting dlg(nullptr, path);
        EXPECT_EQ(child<QSpinBox>(&dlg, "spMinCounter")->value(), 1);   // a stored 0 shows as 1
        child<QGroupBox>(&dlg, "gbAdjTimer")->setChecked(true);
        child<QLineEdit>(&dlg, "edMinTime")->setText(QStringLiteral("2"));
        child<QLineEdit>(&dlg, "edMaxTime")->setText(QStringLiteral("1"));
        child<QLineEdit>(&dlg, "edTimeStep")->setText(QStringLiteral("0"));
        // Two clicks take each unit to ms, so the entered times mean 2 ms as the minimum and 1 ms
        // as the maximum.
        for (int i = 0; i < 2; ++i) {
            QTest::mouseClick(child<QPushButton>(&dlg, "bnMinTimeUnit"), Qt::LeftButton);
            QTest::mouseClick(child<QPushButton>(&dlg, "bnMaxTimeUnit"), Qt::LeftButton);
        }
        EXPECT_EQ(child<QPushButton>(&dlg, "bnMinTimeUnit")->text(), QStringLiteral("ms"));
        child<QSpinBox>(&dlg, "spMinCounter")->setValue(300);
        child<QSpinBox>(&dlg, "spMaxCounter")->setValue(20);
        child<QCheckBox>(&dlg, "ckManualStop")->setChecked(true);
        dlg.show();
        shot(&dlg, "advanced-trigger-settings");
        QTest::mouseClick(child<QPushButton>(&dlg, "bnOK"), Qt::LeftButton);
    }
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    // The range is first put in order, 1 ms to 2 ms. The two time keys then hold it crossed: the
    // smaller 1,000,000 ns under TimeMax and the larger 2,000,000 ns under TimeMin. The count keys
    // are not crossed, with 20 under CountMin and 300 under CountMax.
    EXPECT_TRUE(text.contains("[AdvTrig_TimeMax]\r\n1000000;")) << text.constData();
    EXPECT_TRUE(text.contains("[AdvTrig_TimeMin]\r\n2000000;"));
    // The step entered as 0 is stored as 5.
    EXPECT_TRUE(text.contains("[AdvTrig_TimeStep]\r\n5;"));
    EXPECT_TRUE(text.contains("[AdvTrig_CountMin]\r\n20;"));
    EXPECT_TRUE(text.contains("[AdvTrig_CountMax]\r\n300;"));
    EXPECT_TRUE(text.contains("[AdvTrig_Flag]\r\n17;"));
    // Closed before the next dialog works on the same path; the text already read stays as the
    // reference for the last comparison.
    file.close();
    {
        AdvTrigSetting dlg(nullptr, path);
        // Loading undoes the crossing, so the minimum shows the 1 ms that was stored under
        // TimeMax.
        EXPECT_EQ(child<QLineEdit>(&dlg, "edMinTime")->text(), QStringLiteral("1"));
        EXPECT_EQ(child<QPushButton>(&dlg, "bnMinTimeUnit")->text(), QStringLiteral("ms"));
        child<QLineEdit>(&dlg, "edMinTime")->setText(QStringLiteral("7"));
        QTest::mouseClick(child<QPushButton>(&dlg, "bnCancel"), Qt::LeftButton);
    }
    QFile again(path);
    ASSERT_TRUE(again.open(QIODevice::ReadOnly));
    EXPECT_EQ(again.readAll(), text);
}

} // namespace
