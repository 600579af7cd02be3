// The DP AUX trigger dialog and its event editor: defaults on a new record,
// the form -> record through OK, an event pattern made in the editor, the
// address lists following the version, and the buffer of the saved record.

#include "la/trigger/protocols/dpaux/DpAuxClause.h"
#include "la/trigger/protocols/dpaux/ui/DP_AUX_TrigObjWidget.h"
#include "la/trigger/protocols/dpaux/ui/DP_AUX_Trigger.h"
#include "la/trigger/ui/ClauseTrigRegistry.h"
#include "la/trigger/ui/ClauseWidgets.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>

#include <QDir>

#include <cstring>
#include <memory>

using namespace DpAuxTrig;

namespace {

std::unique_ptr<TRIG_RECORD> record(quint64 rate)
{
    auto r = std::make_unique<TRIG_RECORD>();
    std::memset(r->bytes(), 0, sizeof(TRIG_RECORD));
    r->u64SampleRate = rate;
    return r;
}

template <class T> T *child(QWidget *w, const char *name)
{
    T *c = w->findChild<T *>(QString::fromLatin1(name));
    EXPECT_NE(c, nullptr) << name;
    return c;
}

// PELLUCAST_TEST_SHOTS=<folder> keeps a picture.
void keepShot(QWidget *w, const QString &name)
{
    const QString folder = qEnvironmentVariable("PELLUCAST_TEST_SHOTS");
    if (!folder.isEmpty() && QDir().mkpath(folder))
        w->grab().save(folder + QLatin1Char('/') + name + QStringLiteral(".png"));
}

} // namespace

TEST(DpAuxTriggerDialog, NewRecordOpensWithDefaultsAndOkSavesThem)
{
    auto r = record(200000000);
    DP_AUX_Trigger dlg(r.get(), 0, 16);
    EXPECT_TRUE(child<QRadioButton>(&dlg, "raLaPort")->isChecked());
    EXPECT_EQ(child<QLineEdit>(&dlg, "leDatRate")->text(), QStringLiteral("1000"));
    EXPECT_EQ(child<QComboBox>(&dlg, "cbDpVer")->count(), 18);
    EXPECT_EQ(child<QComboBox>(&dlg, "cbDpVer")->itemText(0), QStringLiteral("All versions"));
    EXPECT_EQ(child<QSpinBox>(&dlg, "spAuxCh")->maximum(), 15);
    EXPECT_EQ(dlg.fwBufferLength(), 456);
    EXPECT_EQ(dlg.firstMappedChannel(), 15);

    // LA channel 3, 500 kHz, No Reply and SOF(Sink); OK writes the record.
    child<QSpinBox>(&dlg, "spAuxCh")->setValue(3);
    child<QLineEdit>(&dlg, "leDatRate")->setText(QStringLiteral("500"));
    QTest::mouseClick(child<QCheckBox>(&dlg, "cbChkTimeout"), Qt::LeftButton);
    QTest::mouseClick(child<QCheckBox>(&dlg, "cbTrigSlStart"), Qt::LeftButton);
    QTest::mouseClick(child<QPushButton>(&dlg, "bnOK"), Qt::LeftButton);
    EXPECT_TRUE(r->u32Flags & kTrigFlagValid);
    EXPECT_EQ(trigReadU32(*r, Rec::HalfBitRate), 1000000u);
    EXPECT_EQ(trigReadU16(*r, Rec::HalfBit), 200);
    EXPECT_EQ(trigReadU16(*r, Rec::QuarterBit), 100);
    EXPECT_EQ(trigReadU16(*r, Rec::NoReply), 312);
    EXPECT_EQ(r->bytes()[Rec::Simple], Simple::NoReply | Simple::SinkStart);
    EXPECT_EQ(trigReadU32(*r, Rec::Channel), 3u);
    EXPECT_EQ(r->bytes()[Rec::PortFlag], 0);
    std::unique_ptr<quint8[]> buf(dlg.buildFwBuffer());
    ASSERT_TRUE(buf);
    EXPECT_EQ(buf[0] | buf[1] << 8, 0x0008);
    EXPECT_EQ(dlg.usedChannels(), QList<int>{3});

    // Opened again: the form shows the saved record; with the port, 0x8000.
    DP_AUX_Trigger again(r.get(), 0, 16);
    EXPECT_EQ(child<QLineEdit>(&again, "leDatRate")->text(), QStringLiteral("500"));
    EXPECT_EQ(child<QSpinBox>(&again, "spAuxCh")->value(), 3);
    EXPECT_TRUE(child<QCheckBox>(&again, "cbChkTimeout")->isChecked());
    EXPECT_FALSE(child<QCheckBox>(&again, "cbTrigMaStart")->isChecked());
    QTest::mouseClick(child<QRadioButton>(&again, "raAuxPort"), Qt::LeftButton);
    EXPECT_FALSE(child<QSpinBox>(&again, "spAuxCh")->isEnabled());
    QTest::mouseClick(child<QPushButton>(&again, "bnOK"), Qt::LeftButton);
    EXPECT_TRUE(again.usesProtocolPort());
    std::unique_ptr<quint8[]> port(again.buildFwBuffer());
    ASSERT_TRUE(port);
    EXPECT_EQ(port[0] | port[1] << 8, 0x8000);
    EXPECT_EQ(again.usedChannels(), QList<int>{15});
}

namespace la::trigger::protocols::dpaux {
void registerModule();
namespace ui {
void registerModule();
}
} // namespace la::trigger::protocols::dpaux

// The dialog the capture controller builds offers the DP_AUX port only on an
// instrument whose port flags (device query 13) have bit 6; a record saved
// with the port keeps it selectable.
TEST(DpAuxTriggerDialog, ThePortIsOfferedByTheInstrumentsPortFlags)
{
    la::trigger::protocols::dpaux::registerModule();
    la::trigger::protocols::dpaux::ui::registerModule();
    const ClauseTrigDialogFactory make = clauseTrigDialogFactory(LaTrigDPAUX);
    ASSERT_TRUE(make);
    struct Case {
        quint32 flags;
        bool portSaved;
        bool offered;
    } cases[] = {{0x00, false, false}, {0x01, false, false}, {0x06, false, false},
                 {0x40, false, true},  {0x43, false, true},  {0x01, true, true}};
    for (const Case &c : cases) {
        auto r = record(200000000);
        if (c.portSaved) {
            DpAuxSetDefaultRecord(*r, true);
            r->u32Flags |= kTrigFlagValid;
        }
        EXPECT_EQ(laTrigPortAvailable(LaTrigDPAUX, c.flags), (c.flags & 0x40) != 0) << c.flags;
        std::unique_ptr<VirtualClauseTrig_UI> dlg(make(r.get(), 16, laTrigPortAvailable(LaTrigDPAUX, c.flags), nullptr));
        ASSERT_TRUE(dlg);
        EXPECT_EQ(child<QRadioButton>(dlg.get(), "raAuxPort")->isEnabled(), c.offered) << c.flags << " " << c.portSaved;
    }
}

TEST(DpAuxTriggerDialog, EditorMakesTheNativeReadPattern)
{
    auto r = record(200000000);
    DP_AUX_Trigger dlg(r.get(), 0, 16);
    DP_AUX_TrigObjWidget *ed = dlg.eventEditor(0);
    ASSERT_TRUE(ed);
    child<QComboBox>(ed, "cbCmd")->setCurrentIndex(8);   // Native Read
    auto *addr = child<QComboBox>(ed, "cbAddr");
    ASSERT_GT(addr->count(), 2);
    EXPECT_EQ(addr->itemText(0), QStringLiteral("XXXXXh Any address"));
    EXPECT_EQ(addr->itemText(1), QStringLiteral("00000h DPCD_REV"));
    EXPECT_EQ(addr->itemText(addr->count() - 1), QStringLiteral("Customize"));
    addr->setCurrentIndex(1);
    child<QComboBox>(ed, "cbLen")->setCurrentIndex(16);
    EXPECT_EQ(child<QComboBox>(ed, "cbLen")->currentText(), QStringLiteral("16 (0Fh)"));
    ed->applyToObject();
    dlg.show();
    ed->setEditorVisible(true);
    // "State 1" clicked: its event's editor shows in the dialog.
    QWidget *state = dlg.stateButton(0);
    QEvent enter(QEvent::Enter);
    QApplication::sendEvent(state, &enter);
    QTest::mouseClick(state, Qt::LeftButton, Qt::NoModifier, QPoint(10, state->height() / 2));
    QTest::qWait(50);
    EXPECT_TRUE(ed->isVisible());
    keepShot(&dlg, QStringLiteral("dpaux-trigger-dialog"));
    keepShot(ed, QStringLiteral("dpaux-trigger-event-editor"));
    const DP_AUX_ClauseStruct *c = dlg.dpauxClause();
    const DP_AUX_TrigObj *e = c->event(0);
    EXPECT_EQ(e->iByteCount, 20);
    const quint8 values[4] = {0x90, 0x00, 0x00, 0x0F};
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(e->aucValue[k], values[k]) << k;
        EXPECT_EQ(e->aucMask[k], 0xFF) << k;
    }
    // A reply with a don't-care nibble, read back into a fresh editor.
    DP_AUX_TrigObjWidget *ed1 = dlg.eventEditor(1);
    child<QComboBox>(ed1, "cbTxRx")->setCurrentIndex(1);
    child<QComboBox>(ed1, "cbCmd")->setCurrentIndex(6);   // I2C DEFER
    child<QComboBox>(ed1, "cbDataSize")->setCurrentIndex(1);
    ed1->dataBox(0)->setText(QStringLiteral("1X"));
    ed1->applyToObject();
    const DP_AUX_TrigObj *e1 = c->event(1);
    EXPECT_EQ(e1->iByteCount, 2);
    EXPECT_TRUE(e1->fReply);
    EXPECT_TRUE(e1->fI2cReply);
    EXPECT_EQ(e1->aucValue[0], 0x80);
    EXPECT_EQ(e1->aucMask[0], 0xF0);
    EXPECT_EQ(e1->aucValue[1], 0x10);
    EXPECT_EQ(e1->aucMask[1], 0xF0);
    ed1->resetEditor();
    EXPECT_EQ(child<QComboBox>(ed1, "cbTxRx")->currentIndex(), 0);
    ed1->refreshFromObject();
    EXPECT_EQ(child<QComboBox>(ed1, "cbTxRx")->currentIndex(), 1);
    EXPECT_EQ(child<QComboBox>(ed1, "cbCmd")->currentIndex(), 6);
    EXPECT_EQ(ed1->dataBox(0)->text(), QStringLiteral("1X"));
}

TEST(DpAuxTriggerDialog, VersionRebuildsEveryEditorsAddressList)
{
    auto r = record(200000000);
    DP_AUX_Trigger dlg(r.get(), 0, 16);
    const int all = dlg.eventEditor(0)->addressCount();
    child<QComboBox>(&dlg, "cbDpVer")->setCurrentIndex(11);   // eDP 1.2
    for (int i = 0; i < kEvents; ++i) {
        EXPECT_EQ(dlg.eventEditor(i)->addressListVersion(), 11) << i;
        EXPECT_LE(dlg.eventEditor(i)->addressCount(), all) << i;
    }
    EXPECT_EQ(dlg.dpauxClause()->iAddrListVersion, 11);
    QTest::mouseClick(child<QPushButton>(&dlg, "bnOK"), Qt::LeftButton);
    EXPECT_EQ(r->bytes()[Rec::Version], 11);
    DP_AUX_Trigger again(r.get(), 0, 16);
    EXPECT_EQ(child<QComboBox>(&again, "cbDpVer")->currentIndex(), 11);
    EXPECT_EQ(again.eventEditor(3)->addressListVersion(), 11);
}
