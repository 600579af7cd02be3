// The SMBus and PMBus trigger dialogs and their event editors through their
// widgets: the defaults of a zeroed record, the protocol choice and the
// command lists it puts in every editor, the editors' choices into the slots
// and back, Check PEC and Group Command through OK and a reopen, the PMBus
// enabled bits through save and reopen, the clock-stretching sub-dialog of
// kinds 1 and 2, and both dialogs run by the capture controller.

#include "la/capture/LaCapture.h"
#include "la/config/ui/LaProtocolTrigDefaults.h"
#include "la/trigger/protocols/pmbus/PMBusClause.h"
#include "la/trigger/protocols/pmbus/ui/PMBus_TrigObjWidget.h"
#include "la/trigger/protocols/pmbus/ui/PMBus_Trigger.h"
#include "la/trigger/protocols/smbus/SMBusClause.h"
#include "la/trigger/protocols/smbus/ui/SMBus_TrigObjWidget.h"
#include "la/trigger/protocols/smbus/ui/SMBus_Trigger.h"
#include "la/trigger/ui/ClauseTrigRegistry.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTimer>
#include <QToolButton>
#include <QtEndian>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>

using namespace I2CFamily;

namespace {

template <class T> T* child(QWidget* w, const char* name)
{
    T* c = w->findChild<T*>(QLatin1String(name));
    EXPECT_TRUE(c) << name;
    return c;
}

void whenModal(std::function<void(QWidget*)> act)
{
    auto* timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, [timer, act] {
        QWidget* w = QApplication::activeModalWidget();
        if (!w)
            return;
        timer->stop();
        timer->deleteLater();
        act(w);
    });
    timer->start(20);
}

std::unique_ptr<TRIG_RECORD> zeroRecord(qint32 type)
{
    auto r = std::make_unique<TRIG_RECORD>();
    std::memset(static_cast<void*>(r.get()), 0, sizeof(TRIG_RECORD));
    r->i32TrigType = type;
    r->u64SampleRate = 50000000;
    return r;
}

QWidget* smbusEditor(SMBus_Trigger& dlg, int i) { return dlg.smbusClause()->event(i)->editor()->widget(); }
QWidget* pmbusEditor(PMBus_Trigger& dlg, int i) { return dlg.pmbusClause()->event(i)->editor()->widget(); }

QByteArray slotHex(const TRIG_RECORD& r, int i)
{
    return QByteArray(reinterpret_cast<const char*>(r.bytes() + Rec::Slots + Rec::SlotSize * i), Rec::SlotSize).toHex();
}

} // namespace

TEST(SMBusTriggerDialog, OpensOnAZeroedRecordWithItsDefaults)
{
    auto rec = zeroRecord(LaTrigSMBus);
    rec->bytes()[Rec::Simple] = Simple::Start;   // not valid: shown with the defaults anyway
    SMBus_Trigger dlg(rec.get(), 0, 16, nullptr);
    dlg.show();
    EXPECT_TRUE(child<QRadioButton>(&dlg, "raLaPort")->isChecked());
    EXPECT_EQ(child<QSpinBox>(&dlg, "spSCK")->value(), 0);
    EXPECT_EQ(child<QSpinBox>(&dlg, "spSDA")->value(), 1);
    EXPECT_EQ(child<QLabel>(&dlg, "lbSCK")->text(), QStringLiteral("SMBCLK"));
    for (const char* name : {"ckStart", "ckRStart", "ckStop", "ckACK", "ckNACK", "ckPEC"})
        EXPECT_FALSE(child<QCheckBox>(&dlg, name)->isChecked()) << name;
    auto* main = child<QComboBox>(&dlg, "cbMainProtocols");
    auto* sub = child<QComboBox>(&dlg, "cbSubProtocols");
    EXPECT_EQ(main->currentText(), QStringLiteral("SMBus"));
    EXPECT_FALSE(sub->isVisible());
    EXPECT_FALSE(child<QToolButton>(&dlg, "bnClkStretching")->isEnabled());

    // SPD shows the memory types and puts the SPD list in every editor; SBS hides them.
    main->setCurrentIndex(2);
    EXPECT_TRUE(sub->isVisible());
    for (int i : {0, 7}) {
        auto* cmd = child<QComboBox>(smbusEditor(dlg, i), "cbCmd");
        ASSERT_EQ(cmd->count(), 257);
        EXPECT_EQ(cmd->itemText(1), QStringLiteral("Number of Serial PD Bytes Written/SPD Device Size (00h)"));
    }
    sub->setCurrentIndex(1);
    EXPECT_EQ(child<QComboBox>(smbusEditor(dlg, 3), "cbCmd")->itemText(0x7E + 1),
              QStringLiteral("SPD Cyclical Redundancy Code (7Eh)"));
    main->setCurrentIndex(1);
    EXPECT_FALSE(sub->isVisible());
    EXPECT_EQ(child<QComboBox>(smbusEditor(dlg, 0), "cbCmd")->count(), 65);
    main->setCurrentIndex(0);
    SMBus_TrigObjWidget* e0 = static_cast<SMBus_TrigObjWidget*>(smbusEditor(dlg, 0));
    EXPECT_FALSE(e0->commandFromList());
    EXPECT_EQ(child<QLineEdit>(e0, "leCmd")->text(), QStringLiteral("XXh"));

    // Cancel leaves the caller's record as it was.
    const QByteArray before(reinterpret_cast<const char*>(rec->bytes()), kTrigRecordSize);
    child<QPushButton>(&dlg, "bnCancel")->click();
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(rec->bytes()), kTrigRecordSize), before);
}

TEST(SMBusTriggerDialog, EditorChoicesPecAndProtocolThroughOkAndAReopen)
{
    auto rec = zeroRecord(LaTrigSMBus);
    rec->bytes()[Rec::ViolationFlags] = 0x7F;   // bits 0..4 kept, 5 and 6 cleared
    {
        SMBus_Trigger dlg(rec.get(), 0, 16, nullptr);
        child<QComboBox>(&dlg, "cbMainProtocols")->setCurrentIndex(1);   // SBS
        QWidget* e0 = smbusEditor(dlg, 0);
        child<QComboBox>(e0, "cbCmd")->setCurrentIndex(0x16 + 1);   // BatteryStatus (16h)
        child<QLineEdit>(e0, "leAddr")->setText(QStringLiteral("0Bh"));
        child<QComboBox>(e0, "cbAddrStatus")->setCurrentIndex(1);
        child<QRadioButton>(e0, "raFixOfs")->click();
        EXPECT_TRUE(child<QSpinBox>(e0, "spOffset")->isEnabled());
        child<QSpinBox>(e0, "spOffset")->setValue(4);
        child<QLineEdit>(e0, "edData_Value1")->setText(QStringLiteral("5Ah"));
        child<QCheckBox>(&dlg, "ckPEC")->click();
        child<QPushButton>(&dlg, "bnOK")->click();
        EXPECT_EQ(dlg.result(), QDialog::Accepted);
    }
    EXPECT_EQ(slotHex(*rec, 0), QByteArray("82171600ffff000005") + "0000005a000000ff00");
    EXPECT_EQ(rec->bytes()[SMBusTrigRec::Offset], 4);
    EXPECT_EQ(rec->bytes()[SMBusTrigRec::CmdAsValue], 0);
    EXPECT_EQ(trigReadU16(*rec, SMBusTrigRec::CmdIndex), 22);
    EXPECT_EQ(rec->bytes()[SMBusTrigRec::MainProtocol], 1);
    EXPECT_EQ(rec->bytes()[Rec::ViolationFlags], 0x9F);
    EXPECT_EQ(rec->u16Format, kTrigFormatClause);
    EXPECT_EQ(rec->u64TimingRate, rec->u64SampleRate);

    // Reopened: SBS with the same entry, PEC still checked; now a typed command.
    {
        SMBus_Trigger dlg(rec.get(), 0, 16, nullptr);
        EXPECT_EQ(child<QComboBox>(&dlg, "cbMainProtocols")->currentIndex(), 1);
        EXPECT_TRUE(child<QCheckBox>(&dlg, "ckPEC")->isChecked());
        QWidget* e0 = smbusEditor(dlg, 0);
        dlg.smbusClause()->event(0)->refreshEditor();
        EXPECT_EQ(child<QComboBox>(e0, "cbCmd")->currentText(), QStringLiteral("BatteryStatus (16h)"));
        EXPECT_EQ(child<QLineEdit>(e0, "leAddr")->text(), QStringLiteral("0Bh"));
        EXPECT_TRUE(child<QRadioButton>(e0, "raFixOfs")->isChecked());
        child<QComboBox>(&dlg, "cbMainProtocols")->setCurrentIndex(0);
        child<QLineEdit>(e0, "leCmd")->setText(QStringLiteral("X5h"));
        child<QPushButton>(&dlg, "bnDefault")->click();   // the program reset; PEC unchecked
        EXPECT_FALSE(child<QCheckBox>(&dlg, "ckPEC")->isChecked());
        child<QLineEdit>(e0, "leCmd")->setText(QStringLiteral("X5h"));
        child<QPushButton>(&dlg, "bnOK")->click();
    }
    EXPECT_EQ(rec->bytes()[Rec::Slots + 2], 0x05);
    EXPECT_EQ(rec->bytes()[Rec::Slots + 5], 0x0F);
    EXPECT_EQ(rec->bytes()[SMBusTrigRec::CmdAsValue], 1);
    EXPECT_EQ(rec->bytes()[Rec::ViolationFlags], 0x1F);
}

TEST(SMBusTriggerDialog, ClockStretchingSubDialogOfBothKinds)
{
    for (qint32 type : {qint32(LaTrigSMBus), qint32(LaTrigPMBus)}) {
        SCOPED_TRACE(type);
        auto rec = zeroRecord(type);
        std::unique_ptr<VirtualClauseTrig_UI> dlg;
        if (type == LaTrigSMBus)
            dlg.reset(new SMBus_Trigger(rec.get(), 0, 16, nullptr));
        else
            dlg.reset(new PMBus_Trigger(rec.get(), 0, 16, nullptr));
        child<QCheckBox>(dlg.get(), "ckClkStretching")->click();
        auto* more = child<QToolButton>(dlg.get(), "bnClkStretching");
        EXPECT_TRUE(more->isEnabled());
        whenModal([](QWidget* w) {
            EXPECT_EQ(w->windowTitle(), QStringLiteral("Clock Stretching Settings"));
            child<QCheckBox>(w, "ckTrigClkStretching")->setChecked(true);
            child<QCheckBox>(w, "ckTrigTimeout")->click();
            child<QLineEdit>(w, "leTimeout")->setText(QStringLiteral("1000"));
            child<QCheckBox>(w, "ckViolation")->setChecked(true);
            child<QPushButton>(w, "bnOK")->click();
        });
        more->click();
        // Reopened on the clause, the sub-dialog shows what it stored.
        QString shown;
        whenModal([&shown](QWidget* w) {
            shown = child<QLineEdit>(w, "leTimeout")->text();
            child<QPushButton>(w, "bnCancel")->click();
        });
        more->click();
        EXPECT_EQ(shown, QStringLiteral("1000"));
        child<QPushButton>(dlg.get(), "bnOK")->click();
        // 1000 ns at 50 MHz: 50 periods; every check on.
        EXPECT_EQ(trigReadU32(*rec, Rec::StretchWord), (50u << 8) | 0xF8);
        EXPECT_EQ(rec->bytes()[I2CFamilyRec::ClkStretchEnable], 1);
        std::unique_ptr<quint8[]> buf(dlg->buildFwBuffer());
        EXPECT_EQ(buf[112], 0xF8);
        EXPECT_EQ(buf[113], 50);
    }
}

TEST(PMBusTriggerDialog, GroupCommandAndEnabledBitsSurviveAReopen)
{
    auto rec = zeroRecord(LaTrigPMBus);
    rec->u64SampleRate = 100000000;
    {
        PMBus_Trigger dlg(rec.get(), 0, 16, nullptr);
        dlg.show();
        EXPECT_FALSE(child<QGroupBox>(&dlg, "gbPEC")->isChecked());
        EXPECT_TRUE(child<QRadioButton>(&dlg, "rdNoneGroupCmd")->isChecked());
        child<QGroupBox>(&dlg, "gbPEC")->setChecked(true);
        child<QRadioButton>(&dlg, "rdGroupCmd")->click();
        QWidget* e0 = pmbusEditor(dlg, 0);
        auto* ext = child<QLineEdit>(e0, "leExtCmd");
        EXPECT_FALSE(ext->isEnabled());
        child<QComboBox>(e0, "cbCmd")->setCurrentIndex(256);   // PMBUS_COMMAND_EXT (FFh)
        EXPECT_EQ(child<QComboBox>(e0, "cbCmd")->currentText(), QStringLiteral("PMBUS_COMMAND_EXT (FFh)"));
        child<QCheckBox>(e0, "ckExtended")->click();
        EXPECT_TRUE(ext->isEnabled());
        ext->setText(QStringLiteral("12h"));
        child<QLineEdit>(e0, "leAddr")->setText(QStringLiteral("58h"));
        dlg.pmbusClause()->event(3)->setConfigured(true);
        child<QPushButton>(&dlg, "bnOK")->click();
    }
    EXPECT_EQ(slotHex(*rec, 0), QByteArray("03b0ff12feffff00000000000000000000") + "00");
    EXPECT_EQ(rec->bytes()[PMBusTrigRec::Extended], 1);
    EXPECT_EQ(rec->bytes()[Rec::ViolationFlags], 0xC0);
    EXPECT_EQ(rec->bytes()[PMBusTrigRec::EnabledBits] & 0x09, 0x09) << "events 0 and 3 enabled";
    EXPECT_EQ(rec->bytes()[SMBusTrigRec::EnabledBits], 0);
    // Reopen and OK: Group Command and the enabled events stay.
    {
        PMBus_Trigger dlg(rec.get(), 0, 16, nullptr);
        EXPECT_TRUE(child<QGroupBox>(&dlg, "gbPEC")->isChecked());
        EXPECT_TRUE(child<QRadioButton>(&dlg, "rdGroupCmd")->isChecked());
        EXPECT_TRUE(dlg.pmbusClause()->event(3)->isConfigured());
        QWidget* e0 = pmbusEditor(dlg, 0);
        dlg.pmbusClause()->event(0)->refreshEditor();
        EXPECT_TRUE(child<QCheckBox>(e0, "ckExtended")->isChecked());
        EXPECT_EQ(child<QLineEdit>(e0, "leExtCmd")->text(), QStringLiteral("12h"));
        child<QPushButton>(&dlg, "bnOK")->click();
        std::unique_ptr<quint8[]> buf(dlg.buildFwBuffer());
        EXPECT_EQ(buf[117], 0xC0);
    }
    EXPECT_EQ(rec->bytes()[Rec::ViolationFlags], 0xC0);
    EXPECT_EQ(rec->bytes()[PMBusTrigRec::EnabledBits] & 0x08, 0x08);
    // Default: PEC group off, "None Group CMD".
    PMBus_Trigger dlg(rec.get(), 0, 16, nullptr);
    child<QPushButton>(&dlg, "bnDefault")->click();
    EXPECT_FALSE(child<QGroupBox>(&dlg, "gbPEC")->isChecked());
    EXPECT_TRUE(child<QRadioButton>(&dlg, "rdNoneGroupCmd")->isChecked());
}

TEST(SMBusTriggerDialog, ThroughTheCaptureController)
{
    struct Case {
        qint32 type;
        const char* title;
        const char* pecBox;
    };
    for (const Case& c : {Case{LaTrigSMBus, "SMBus Trigger Settings", "ckPEC"},
                          Case{LaTrigPMBus, "PMBus Trigger Settings", "gbPEC"}}) {
        SCOPED_TRACE(c.title);
        LaCapture cap;
        cap.setClauseTriggerEditor(laRunClauseTriggerDialog);
        const char* pecBox = c.pecBox;
        whenModal([&c, pecBox](QWidget* w) {
            EXPECT_EQ(w->windowTitle(), QString::fromLatin1(c.title));
            child<QRadioButton>(w, "raI2CPort")->click();
            child<QAbstractButton>(w, "ckStart")->click();
            if (auto* box = qobject_cast<QGroupBox*>(w->findChild<QWidget*>(QLatin1String(pecBox))))
                box->setChecked(true);
            else
                child<QCheckBox>(w, pecBox)->click();
            child<QPushButton>(w, "bnOK")->click();
        });
        cap.setInteractive(true);
        ASSERT_TRUE(cap.on_TriggerSetting(c.type)) << cap.lastTriggerError().toStdString();
        ASSERT_EQ(cap.trigBuffer().size(), 279);
        const quint8* buf = cap.trigBuffer().data();
        EXPECT_EQ(qFromLittleEndian<quint32>(buf), 0x80004000u);
        EXPECT_EQ(buf[116], 0x20);
        EXPECT_EQ(buf[117], 0x80);
    }
    // The default records of LA modes 118 and 119.
    for (int mode : {118, 119}) {
        TRIG_RECORD rec;
        initProtocolTrigInfo(rec, mode, 0, 50000000, {3, 4}, false, nullptr, 0);
        EXPECT_EQ(rec.i32TrigType, mode == 118 ? 27 : 28);
        EXPECT_EQ(rec.u64TimingRate, 200000000u);
        EXPECT_EQ(rec.bytes()[Rec::Simple], Simple::Start);
        EXPECT_EQ(trigReadU32(rec, Rec::SclChannel), 3u);
        EXPECT_EQ(trigReadU32(rec, Rec::SdaChannel), 4u);
        EXPECT_TRUE(rec.u32Flags & kTrigFlagValid);
    }
}

TEST(SMBusTriggerDialog, TheProgramEditorFitsItsGroupAndListsOpenWide)
{
    // The forms' "Clause Trigger" groups have a fixed size; the program editor
    // with its event editor must show its full width inside, and a command list opens
    // wide enough for its longest name while the box keeps the editor narrow.
    auto check = [](VirtualClauseTrig_UI& dlg, QWidget* editor) {
        dlg.show();
        QApplication::processEvents();
        auto* group = child<QGroupBox>(&dlg, "gbClauseTrig");
        QWidget* host = dlg.editorHost();
        ASSERT_TRUE(group && host);
        EXPECT_LE(host->mapTo(group, QPoint(host->width(), 0)).x(), group->width());
        EXPECT_LE(group->mapTo(&dlg, QPoint(group->width(), 0)).x(), dlg.width());
        auto* cmd = child<QComboBox>(editor, "cbCmd");
        int widest = 0;
        for (int i = 0; i < cmd->count(); ++i)
            widest = qMax(widest, cmd->fontMetrics().horizontalAdvance(cmd->itemText(i)));
        EXPECT_GE(cmd->view()->minimumWidth(), widest);
        EXPECT_LT(cmd->sizeHint().width(), widest);
        dlg.close();
    };
    auto pm = zeroRecord(LaTrigPMBus);
    PMBus_Trigger pmbus(pm.get(), 0, 16, nullptr);
    check(pmbus, pmbusEditor(pmbus, 0));
    auto sm = zeroRecord(LaTrigSMBus);
    SMBus_Trigger smbus(sm.get(), 0, 16, nullptr);
    child<QComboBox>(&smbus, "cbMainProtocols")->setCurrentIndex(2);
    check(smbus, smbusEditor(smbus, 0));
}
