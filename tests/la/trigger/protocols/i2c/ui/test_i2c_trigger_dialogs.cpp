// The I2C trigger dialog, its event editor and its clock-stretching and
// timing-violation dialogs through their widgets: records in and out of the
// dialog (OK keeps what the trigger does not write, clears what it clears,
// Cancel changes nothing), the editor's texts into slot bytes and back, the
// sub-dialogs' ranges and defaults, and the whole dialog run by the capture
// controller. Screenshots go to /tmp/pellucast-trigger-shots.

#include "la/capture/LaCapture.h"
#include "la/trigger/protocols/i2c/I2CClause.h"
#include "la/trigger/protocols/i2c/ui/I2C_Trigger.h"
#include "la/trigger/protocols/i2c/ui/I2C_TrigObjWidget.h"
#include "la/trigger/protocols/i2c/ui/SetI2CTimingViolationDlg.h"
#include "la/trigger/protocols/i2c/ui/cSetClkStretchingDlg.h"
#include "la/trigger/ui/ClauseTrigRegistry.h"
#include "la/trigger/ui/ClauseWidgets.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>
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

void shot(QWidget* w, const char* name)
{
    QDir().mkpath(QStringLiteral("/tmp/pellucast-trigger-shots"));
    w->grab().save(QStringLiteral("/tmp/pellucast-trigger-shots/%1.png").arg(QLatin1String(name)));
}

// Runs `act` on the modal dialog once its loop runs.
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

void hover(QWidget* w)
{
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(w, &leave);
    QEvent enter(QEvent::Enter);
    QApplication::sendEvent(w, &enter);
}

std::unique_ptr<TRIG_RECORD> zeroRecord(quint64 rate = 100000000)
{
    auto r = std::make_unique<TRIG_RECORD>();
    std::memset(static_cast<void*>(r.get()), 0, sizeof(TRIG_RECORD));
    r->i32TrigType = LaTrigI2C;
    r->u64SampleRate = rate;
    return r;
}

QByteArray bytesOf(const TRIG_RECORD& r) { return QByteArray(reinterpret_cast<const char*>(r.bytes()), kTrigRecordSize); }

I2C_TrigObjWidget* editorOf(I2C_Trigger& dlg, int i)
{
    return static_cast<I2C_TrigObjWidget*>(dlg.i2cClause()->event(i)->editor()->widget());
}

} // namespace

TEST(I2CTriggerDialog, OpensOnAZeroedRecordWithItsDefaults)
{
    auto rec = zeroRecord();
    I2C_Trigger dlg(rec.get(), 0, 8, nullptr);
    EXPECT_TRUE(child<QRadioButton>(&dlg, "raLaPort")->isChecked());
    EXPECT_EQ(child<QSpinBox>(&dlg, "spSCK")->value(), 0);
    EXPECT_EQ(child<QSpinBox>(&dlg, "spSDA")->value(), 1);
    EXPECT_EQ(child<QSpinBox>(&dlg, "spSDA")->maximum(), 7) << "8 LA channels";
    for (const char* name : {"ckStart", "ckRStart", "ckStop", "ckACK", "ckNACK", "ckClkStretching"})
        EXPECT_FALSE(child<QCheckBox>(&dlg, name)->isChecked()) << name;
    EXPECT_FALSE(child<QToolButton>(&dlg, "bnClkStretching")->isEnabled());
    EXPECT_EQ(dlg.editorModel()->buttonsInUse(), 1);
    I2C_Trigger wide(rec.get(), 0, 32, nullptr);
    EXPECT_EQ(child<QSpinBox>(&wide, "spSCK")->maximum(), 15) << "only channels the masks can name";
}

// record -> dialog -> OK -> record: the bytes the trigger does not write stay,
// +344 bit 6 and +345 bits 6 and 7 are cleared; Cancel changes nothing.
TEST(I2CTriggerDialog, RoundTripKeepsAndClearsWhatTheTriggerSays)
{
    auto rec = zeroRecord(100000000);
    DefaultRecord(*rec, true);
    rec->i32TrigType = LaTrigI2C;
    rec->u32Flags |= kTrigFlagValid;
    rec->u16Format = kTrigFormatClause;
    quint8* r = rec->bytes();
    trigWriteU32(*rec, Rec::SclChannel, 3);
    trigWriteU32(*rec, Rec::SdaChannel, 9);
    r[337] = 0x11;
    r[339] = 0x33;
    r[Rec::Simple] = 0xFF;
    r[Rec::ViolationFlags] = 0xFF;   // timing violation on, bits 6 and 7 set
    r[Rec::Byte346] = 0x46;
    trigWriteU16(*rec, Rec::TimingLimits + 2 * I2CTiming::Buf, 250);   // tBUF 2500 ns at 100 MHz
    trigWriteU32(*rec, Rec::StretchWord, 0x00006472u);   // stretching, timeout (count 100), bits 0..2 = 2
    trigWriteI32(*rec, 114, 1000);
    r[113] = 1;
    r[Rec::Slots + 7] = 0x88;
    const QByteArray before = bytesOf(*rec);

    {
        I2C_Trigger dlg(rec.get(), 0, 16, nullptr);
        EXPECT_TRUE(child<QRadioButton>(&dlg, "raI2CPort")->isChecked());
        EXPECT_FALSE(child<QSpinBox>(&dlg, "spSCK")->isEnabled());
        EXPECT_EQ(child<QSpinBox>(&dlg, "spSCK")->value(), 3);
        EXPECT_TRUE(child<QCheckBox>(&dlg, "ckClkStretching")->isChecked());
        EXPECT_TRUE(child<QToolButton>(&dlg, "bnClkStretching")->isEnabled());
        child<QPushButton>(&dlg, "bnCancel")->click();
        EXPECT_EQ(dlg.result(), QDialog::Rejected);
    }
    EXPECT_EQ(bytesOf(*rec), before) << "Cancel leaves the caller's record";

    I2C_Trigger dlg(rec.get(), 0, 16, nullptr);
    EXPECT_EQ(dlg.i2cClause()->usTimingLimit[I2CTiming::Buf], 500);
    child<QPushButton>(&dlg, "bnOK")->click();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(r[337], 0x11);
    EXPECT_EQ(r[339], 0x33);
    EXPECT_EQ(r[Rec::Simple], 0xBF) << "bit 6 cleared, the rest kept";
    EXPECT_EQ(r[Rec::ViolationFlags], 0x3F) << "bits 6 and 7 cleared";
    EXPECT_EQ(r[Rec::Byte346], 0x46);
    EXPECT_EQ(trigReadU16(*rec, Rec::TimingLimits + 2 * I2CTiming::Buf), 250);
    EXPECT_EQ(trigReadU32(*rec, Rec::StretchWord), 0x000064F2u) << "bit 7 follows bit 5, bit 6 bit 4";
    EXPECT_EQ(trigReadI32(*rec, 114), 1000);
    EXPECT_EQ(r[113], 1);
    EXPECT_EQ(r[Rec::PortFlag], 1);
    EXPECT_EQ(trigReadU32(*rec, Rec::SclChannel), 3u);
    EXPECT_EQ(trigReadU32(*rec, Rec::SdaChannel), 9u);
    EXPECT_EQ(r[Rec::Slots + 7] & 0x88, 0x88);
    EXPECT_EQ(rec->u16Format, kTrigFormatClause);
    EXPECT_EQ(rec->u64TimingRate, rec->u64SampleRate);
    std::unique_ptr<quint8[]> buf(dlg.buildFwBuffer());
    EXPECT_EQ(qFromLittleEndian<quint32>(buf.get()), 0x80004000u);
    EXPECT_EQ(dlg.usedChannels(), (QList<int>{14, 15}));
}

// The event editor's texts and choices into the slot and back.
TEST(I2CTriggerDialog, EventEditorTextsIntoTheSlotAndBack)
{
    auto rec = zeroRecord();
    I2C_Trigger dlg(rec.get(), 0, 16, nullptr);
    I2C_TrigObjWidget* ed = editorOf(dlg, 0);
    auto* mode = child<QComboBox>(ed, "cbAddressMode");
    auto* addr = child<QLineEdit>(ed, "edAddr_Value");
    auto* rw = child<QComboBox>(ed, "cbAddr_RW");
    auto* ack = child<QComboBox>(ed, "cbAddr_ACK");
    QLineEdit* data[4] = {child<QLineEdit>(ed, "edData_Value1"), child<QLineEdit>(ed, "edData_Value2"),
                          child<QLineEdit>(ed, "edData_Value3"), child<QLineEdit>(ed, "edData_Value4")};
    const quint8* slot = rec->bytes() + Rec::Slots;

    addr->setText(QStringLiteral("50h"));
    rw->setCurrentIndex(1);
    ack->setCurrentIndex(1);
    child<QPushButton>(&dlg, "bnOK")->click();
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(slot + 1), 7).toHex(), QByteArray("a10000ff000010"));

    // 10-bit: "XXh" becomes "XXXh" on the switch; 2A5h Write comes back as typed.
    addr->setText(QStringLiteral("XXh"));
    mode->setCurrentIndex(2);
    EXPECT_EQ(addr->text(), QStringLiteral("XXXh"));
    mode->setCurrentIndex(0);
    EXPECT_EQ(addr->text(), QStringLiteral("XXh"));
    addr->setText(QStringLiteral("5Ah"));
    mode->setCurrentIndex(2);
    EXPECT_EQ(addr->text(), QStringLiteral("5Ah")) << "any other text stays";
    addr->setText(QStringLiteral("2A5h"));
    rw->setCurrentIndex(2);
    ack->setCurrentIndex(0);
    data[0]->setText(QStringLiteral("12h"));
    data[1]->setText(QStringLiteral("XXh"));
    data[2]->setText(QStringLiteral("34h"));
    data[3]->setText(QStringLiteral("XXh"));
    child<QToolButton>(ed, "bnDataEqu")->click();
    EXPECT_FALSE(ed->dataEqual());
    child<QRadioButton>(ed, "raAnyPos")->click();
    child<QSpinBox>(ed, "spOffset")->setValue(9);
    EXPECT_FALSE(child<QSpinBox>(ed, "spOffset")->isEnabled()) << "Any Offset";
    child<QPushButton>(&dlg, "bnOK")->click();
    EXPECT_EQ(slot[0], 0x0A) << "10-bit, data must differ";
    EXPECT_EQ(slot[1], 0xF4);
    EXPECT_EQ(slot[2], 0xA5);
    EXPECT_EQ(slot[4], 0xFF);
    EXPECT_EQ(slot[5], 0xFF);
    EXPECT_EQ(slot[8], 3) << "offset 0 with Any Offset, three data bytes";
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(slot + 9), 8).toHex(), QByteArray("0012003400ff00ff"));

    I2C_Trigger again(rec.get(), 0, 16, nullptr);
    I2C_TrigObjWidget* ed2 = editorOf(again, 0);
    EXPECT_EQ(child<QComboBox>(ed2, "cbAddressMode")->currentIndex(), 2);
    EXPECT_EQ(child<QLineEdit>(ed2, "edAddr_Value")->text(), QStringLiteral("2A5h"));
    EXPECT_EQ(child<QComboBox>(ed2, "cbAddr_RW")->currentText(), QStringLiteral("Write"));
    EXPECT_EQ(child<QLineEdit>(ed2, "edData_Value1")->text(), QStringLiteral("12h"));
    EXPECT_EQ(child<QLineEdit>(ed2, "edData_Value2")->text(), QStringLiteral("XXh"));
    EXPECT_EQ(child<QLineEdit>(ed2, "edData_Value3")->text(), QStringLiteral("34h"));
    EXPECT_EQ(child<QLineEdit>(ed2, "edData_Value4")->text(), QStringLiteral("XXh"));
    EXPECT_FALSE(ed2->dataEqual());

    // 8-bit mode has no R/W choice: the first byte is the eight bits typed.
    child<QComboBox>(ed2, "cbAddressMode")->setCurrentIndex(1);
    EXPECT_FALSE(child<QComboBox>(ed2, "cbAddr_RW")->isEnabled());
    child<QLineEdit>(ed2, "edAddr_Value")->setText(QStringLiteral("A1h"));
    child<QPushButton>(&again, "bnOK")->click();
    EXPECT_EQ(slot[1], 0xA1);
    EXPECT_EQ(slot[4], 0xFF);

    // A text that does not fit the width is marked by the checker.
    QSignalSpy err(again.i2cClause()->event(0), &cTrigObj::sig_EditValueErr);
    child<QComboBox>(ed2, "cbAddressMode")->setCurrentIndex(0);
    child<QLineEdit>(ed2, "edAddr_Value")->setText(QStringLiteral("1FFh"));
    ASSERT_FALSE(err.isEmpty());
    EXPECT_TRUE(err.last().at(1).toBool());
}

TEST(I2CTriggerDialog, UncheckingClockStretchingClearsItsOptions)
{
    auto rec = zeroRecord();
    I2C_Trigger dlg(rec.get(), 0, 16, nullptr);
    auto* box = child<QCheckBox>(&dlg, "ckClkStretching");
    auto* more = child<QToolButton>(&dlg, "bnClkStretching");
    box->click();
    EXPECT_TRUE(more->isEnabled());
    I2C_ClauseStruct* c = dlg.i2cClause();
    c->fClkStretching = c->fTimeoutCheck = c->fViolationCheck = 1;
    box->click();
    EXPECT_FALSE(more->isEnabled());
    EXPECT_FALSE(c->fClkStretching || c->fTimeoutCheck || c->fViolationCheck);
    box->click();
    whenModal([](QWidget* w) {
        EXPECT_EQ(w->windowTitle(), QStringLiteral("Clock Stretching Settings"));
        for (const char* name : {"ckTrigClkStretching", "ckTrigTimeout", "ckViolation"})
            EXPECT_FALSE(child<QCheckBox>(w, name)->isChecked()) << name;
        child<QPushButton>(w, "bnCancel")->click();
    });
    more->click();
}

TEST(ClockStretchingDialog, OpensFromTheClauseAndStoresOnOk)
{
    auto rec = zeroRecord();
    I2C_ClauseStruct clause(rec.get());
    clause.iTimeoutNs = 5000;
    {
        cSetClkStretchingDlg dlg(&clause, cSetClkStretchingDlg::KindI2C);
        EXPECT_FALSE(child<QCheckBox>(&dlg, "ckTrigClkStretching")->isChecked());
        EXPECT_TRUE(child<QLineEdit>(&dlg, "leTimeout")->text().isEmpty()) << "all off: cleared";
        EXPECT_FALSE(child<QLineEdit>(&dlg, "leTimeout")->isEnabled());
    }
    clause.fClkStretching = 1;
    {
        cSetClkStretchingDlg dlg(&clause, cSetClkStretchingDlg::KindI2C);
        EXPECT_TRUE(child<QCheckBox>(&dlg, "ckTrigClkStretching")->isChecked());
        EXPECT_TRUE(child<QLineEdit>(&dlg, "leTimeout")->text().isEmpty()) << "no timeout check: empty";
        // Default, then Cancel: the clause as it was.
        child<QPushButton>(&dlg, "bnDefault")->click();
        EXPECT_FALSE(child<QCheckBox>(&dlg, "ckTrigClkStretching")->isChecked());
        child<QPushButton>(&dlg, "bnCancel")->click();
        EXPECT_TRUE(clause.fClkStretching);
        EXPECT_EQ(clause.iTimeoutNs, 5000);
    }
    cSetClkStretchingDlg dlg(&clause, cSetClkStretchingDlg::KindI2C);
    dlg.show();
    auto* timeout = child<QCheckBox>(&dlg, "ckTrigTimeout");
    auto* edit = child<QLineEdit>(&dlg, "leTimeout");
    QTest::mouseClick(timeout, Qt::LeftButton, Qt::NoModifier, QPoint(5, timeout->height() / 2));
    EXPECT_TRUE(edit->isEnabled());
    QTest::keyClicks(edit, QStringLiteral("67108861"));
    EXPECT_EQ(edit->text(), QStringLiteral("6710886")) << "67,108,861 is refused";
    edit->clear();
    QTest::keyClicks(edit, QStringLiteral("67108860"));
    EXPECT_EQ(edit->text(), QStringLiteral("67108860"));
    shot(&dlg, "clock-stretching");
    edit->clear();
    child<QPushButton>(&dlg, "bnOK")->click();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_TRUE(clause.fTimeoutCheck);
    EXPECT_EQ(clause.iTimeoutNs, 0) << "an empty edit with the timeout check on stores 0";
}

TEST(TimingViolationDialog, OpeningDefaultsAndLimitsInUnits)
{
    auto rec = zeroRecord(200000000);
    I2C_ClauseStruct clause(rec.get());
    {
        // The flag off: the Default state, tHD;DAT "50".
        SetI2CTimingViolationDlg dlg(&clause);
        EXPECT_EQ(dlg.edit(I2CTiming::HdDat)->text(), QStringLiteral("50"));
        for (int k = 0; k < 8; ++k) {
            EXPECT_FALSE(dlg.checkBox(k)->isChecked());
            EXPECT_FALSE(dlg.edit(k)->isEnabled());
        }
    }
    clause.fTimingViolation = 1;
    clause.usTimingLimit[I2CTiming::Buf] = 500;
    {
        SetI2CTimingViolationDlg dlg(&clause);
        EXPECT_TRUE(dlg.checkBox(I2CTiming::Buf)->isChecked());
        EXPECT_EQ(dlg.edit(I2CTiming::Buf)->text(), QStringLiteral("2500"));
        EXPECT_EQ(dlg.edit(I2CTiming::HdDat)->text(), QStringLiteral("25")) << "the opening default";
        EXPECT_FALSE(dlg.edit(I2CTiming::HdDat)->isEnabled());
        EXPECT_EQ(dlg.edit(I2CTiming::SuSta)->text(), QStringLiteral("800"));
        child<QPushButton>(&dlg, "bnDefault")->click();
        EXPECT_EQ(dlg.edit(I2CTiming::HdDat)->text(), QStringLiteral("50")) << "Default writes 50";
        EXPECT_EQ(clause.record().bytes()[Rec::ViolationFlags] & 0x20, 0);
        child<QPushButton>(&dlg, "bnCancel")->click();
        EXPECT_EQ(clause.usTimingLimit[I2CTiming::Buf], 500) << "the clause's limits stay until OK";
    }
    {
        SetI2CTimingViolationDlg dlg(&clause);
        dlg.show();
        dlg.checkBox(I2CTiming::Buf)->click();   // off
        QTest::mouseClick(dlg.checkBox(I2CTiming::Low), Qt::LeftButton, Qt::NoModifier, QPoint(5, 8));
        dlg.edit(I2CTiming::Low)->setText(QStringLiteral("1303"));
        dlg.checkBox(I2CTiming::High)->click();
        dlg.edit(I2CTiming::High)->setText(QString());
        shot(&dlg, "timing-violation");
        child<QPushButton>(&dlg, "bnOK")->click();
    }
    EXPECT_EQ(clause.usTimingLimit[I2CTiming::Low], 260);
    EXPECT_EQ(clause.usTimingLimit[I2CTiming::High], 0) << "checked but empty stores 0";
    EXPECT_EQ(clause.usTimingLimit[I2CTiming::Buf], 0);
    EXPECT_TRUE(clause.fTimingViolation);
    for (quint64 rate : {200000000ull, 100000000ull}) {
        clause.record().u64SampleRate = rate;
        clause.setFormatWord(kTrigFormatClause);
        clause.transferProtocol(true);
        EXPECT_EQ(trigReadU16(clause.record(), 359), rate == 200000000 ? 260 : 130) << rate;
    }
    {
        SetI2CTimingViolationDlg dlg(&clause);
        EXPECT_FALSE(dlg.checkBox(I2CTiming::High)->isChecked()) << "a 0 limit reopens unchecked";
        for (int k = 0; k < 8; ++k)
            if (dlg.checkBox(k)->isChecked())
                dlg.checkBox(k)->click();
        child<QPushButton>(&dlg, "bnOK")->click();
    }
    EXPECT_FALSE(clause.fTimingViolation);
    for (int k = 0; k < 8; ++k)
        EXPECT_EQ(clause.usTimingLimit[k], 0);
}

// The whole dialog through the capture controller's trigger command: titled
// by the family, a three-state program with a clock-stretching check, the
// buffer and the port announced.
TEST(I2CTriggerDialog, ThroughTheCaptureController)
{
    LaCapture cap;
    cap.setClauseTriggerEditor(laRunClauseTriggerDialog);
    QSignalSpy mapping(&cap, &LaCapture::sig_UpdateMappingPort);
    whenModal([](QWidget* w) {
        EXPECT_EQ(w->windowTitle(), QStringLiteral("I2C Trigger Settings"));
        auto* dlg = dynamic_cast<I2C_Trigger*>(w);
        ASSERT_TRUE(dlg);
        child<QRadioButton>(dlg, "raI2CPort")->click();
        child<QCheckBox>(dlg, "ckStart")->click();
        QTest::mouseClick(dlg->stateAddButton(), Qt::LeftButton);
        QTest::mouseClick(dlg->stateAddButton(), Qt::LeftButton);
        I2C_TrigObjWidget* e1 = editorOf(*dlg, 1);
        child<QLineEdit>(e1, "edAddr_Value")->setText(QStringLiteral("50h"));
        child<QComboBox>(e1, "cbAddr_RW")->setCurrentIndex(2);
        child<QLineEdit>(e1, "edData_Value1")->setText(QStringLiteral("10h"));
        child<QCheckBox>(dlg, "ckClkStretching")->click();
        whenModal([](QWidget* sub) {
            if (sub->windowTitle() != QStringLiteral("Clock Stretching Settings"))
                return;
            child<QCheckBox>(sub, "ckTrigClkStretching")->click();
            child<QPushButton>(sub, "bnOK")->click();
        });
        child<QToolButton>(dlg, "bnClkStretching")->click();
        dlg->show();
        hover(dlg->stateButton(1));
        QApplication::processEvents();
        shot(dlg, "i2c-trigger-three-states");
        child<QPushButton>(dlg, "bnOK")->click();
    });
    cap.setInteractive(true);
    ASSERT_TRUE(cap.on_TriggerSetting(LaTrigI2C)) << cap.lastTriggerError().toStdString();
    const TRIG_RECORD& rec = cap.trigRecord();
    EXPECT_EQ(rec.i32TrigType, LaTrigI2C);
    EXPECT_EQ(rec.au32Layout[2] >> 31, 1u) << "three states";
    ASSERT_EQ(cap.trigBuffer().size(), 279);
    const quint8* buf = cap.trigBuffer().data();
    EXPECT_EQ(qFromLittleEndian<quint32>(buf), 0x80004000u);
    EXPECT_EQ(buf[109 + 7], 0x20) << "start of frame";
    EXPECT_EQ(buf[109 + 3] & 0xA0, 0xA0) << "clock stretching";
    EXPECT_EQ(buf[135 + 18 + 1], 0xA0) << "event 1: 50h Write";
    EXPECT_EQ(buf[135 + 18 + 12], 0x10) << "its data byte, right-aligned";
    ASSERT_FALSE(mapping.isEmpty());
    EXPECT_TRUE(mapping.last().at(0).toBool());
    EXPECT_EQ(mapping.last().at(1).toStringList(), (QStringList{"SCL", "SDA"}));
    EXPECT_EQ(mapping.last().at(2).toInt(), 14);
}
