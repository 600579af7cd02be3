// The USB 1.1 trigger dialog and its event editor, driven through their
// widgets: the defaults and what OK stores, the channels, speed and the ten
// conditions in the record and the buffer, the event slots the editor's
// texts give, the address operators offered and their rows, the data
// offset, reopening a saved trigger, Cancel, and the capture controller's
// default record.
//
// PELLUCAST_TEST_SHOTS=<folder> keeps a screenshot of the dialog with an
// event editor.

#include "la/trigger/protocols/usb11/Usb11Clause.h"
#include "la/trigger/protocols/usb11/ui/USB11_TrigObjWidget.h"
#include "la/trigger/protocols/usb11/ui/USB11_Trigger.h"
#include "la/trigger/ui/ClauseTrigRegistry.h"
#include "la/trigger/ui/ClauseWidgets.h"

#include <QApplication>
#include <QDir>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

using namespace Usb11Trig;

namespace {

// A missing widget is reported by name and null is returned. The tests find widgets by object
// name, so renaming one in the dialog or the editor breaks them.
template <class T> T* child(QWidget* w, const char* name)
{
    T* c = w->findChild<T*>(QLatin1String(name));
    EXPECT_TRUE(c) << name;
    return c;
}

// With the valid flag at zero a dialog starts from its defaults. The sample rate must be real, as
// the bit times that OK stores are worked out from it.
std::unique_ptr<TRIG_RECORD> zeroRecord(quint64 rate = 200000000)
{
    auto r = std::make_unique<TRIG_RECORD>();
    std::memset(static_cast<void*>(r.get()), 0, sizeof(TRIG_RECORD));
    r->i32TrigType = LaTrigUSB11;
    r->u64SampleRate = rate;
    return r;
}

// A deep copy, so it can be held against the record after a dialog has written to it.
QByteArray bytesOf(const TRIG_RECORD& r) { return QByteArray(reinterpret_cast<const char*>(r.bytes()), kTrigRecordSize); }
QByteArray hexAt(const quint8* p, int n) { return QByteArray(reinterpret_cast<const char*>(p), n).toHex(); }
// Points into the record without a range check; i runs from 0 to 7, and slots are 19 bytes apart.
const quint8* slotOf(const TRIG_RECORD& r, int i) { return r.bytes() + Rec::Slots + Rec::SlotSize * i; }

// Does nothing unless the variable names a folder, so an ordinary run writes no files.
void keepShot(QWidget* w, const QString& name)
{
    const QString folder = qEnvironmentVariable("PELLUCAST_TEST_SHOTS");
    if (!folder.isEmpty() && QDir().mkpath(folder))
        w->grab().save(folder + QLatin1Char('/') + name + QStringLiteral(".png"));
}

// Types the text key by key instead of calling QLineEdit::setText(), so a validator and the
// textEdited signal act as they do for a user.
void setText(QWidget* ed, const char* name, const char* text)
{
    QLineEdit* e = child<QLineEdit>(ed, name);
    e->clear();
    QTest::keyClicks(e, QLatin1String(text));
}

} // namespace

TEST(Usb11TriggerDialog, DefaultsAndWhatOkStores)
{
    // speed is the index in the combo box: 0, Full Speed, is stored as 02h, and 1, Low Speed, as
    // 01h. In params that byte follows the two bit times: 85 43 02 is 133, 67, full speed.
    struct Case {
        quint64 rate;
        int dp, dn, speed;
        std::vector<const char*> boxes;
        const char* params;   // record 337..341
        const char* head;     // buffer 0..3
    } cases[] = {
        {200000000, 0, 1, 0, {}, "8543020000", "01000200"},
        {200000000, 3, 4, 1, {}, "8543010000", "08001000"},
        {100000000, 14, 2, 0,
         {"ckStartFrame", "ckEndFrame", "ckSe0Frame", "ckBusIdle", "ckIdleState", "ckPidErr", "ckCRC5Err", "ckCRC16Err",
          "ckEopError", "ckBitstuffErr"},
         "4321025e1f", "00400400"},
        {200000000, 5, 6, 0, {"ckCRC16Err", "ckStartFrame"}, "8543024004", "20004000"},
    };
    for (const Case& c : cases) {
        auto rec = zeroRecord(c.rate);
        USB11_Trigger dlg(rec.get(), 32, nullptr);
        EXPECT_EQ(child<QSpinBox>(&dlg, "spDp")->value(), 0);
        EXPECT_EQ(child<QSpinBox>(&dlg, "spDn")->value(), 1);
        EXPECT_EQ(child<QSpinBox>(&dlg, "spDp")->maximum(), 15) << "only channels the masks can carry";
        QComboBox* speed = child<QComboBox>(&dlg, "cbSpeed");
        ASSERT_EQ(speed->count(), 2);
        EXPECT_EQ(speed->itemText(0), QStringLiteral("Full Speed"));
        EXPECT_EQ(speed->itemText(1), QStringLiteral("Low Speed"));
        EXPECT_EQ(speed->currentIndex(), 0);
        // The dialog opens with no condition set, unlike defaultRecord() in the last test, which
        // stores start of frame (40h).
        for (QCheckBox* b : dlg.findChildren<QCheckBox*>())
            EXPECT_FALSE(b->isChecked()) << b->objectName().toStdString();
        child<QSpinBox>(&dlg, "spDp")->setValue(c.dp);
        child<QSpinBox>(&dlg, "spDn")->setValue(c.dn);
        speed->setCurrentIndex(c.speed);
        for (const char* name : c.boxes)
            child<QCheckBox>(&dlg, name)->click();
        child<QPushButton>(&dlg, "bnOK")->click();
        EXPECT_EQ(dlg.result(), QDialog::Accepted);
        EXPECT_EQ(rec->u16Format, 100);
        EXPECT_TRUE(rec->u32Flags & kTrigFlagValid);
        EXPECT_EQ(rec->u64TimingRate, rec->u64SampleRate);
        // With the ten boxes checked the last two bytes are 5Eh and 1Fh, five bits in each, so a
        // box that shared or lost its bit would show here.
        EXPECT_EQ(hexAt(rec->bytes() + Rec::BitTime, 5), QByteArray(c.params)) << c.rate << " " << c.dp;
        EXPECT_EQ(trigReadU32(*rec, Rec::Dp), quint32(c.dp));
        EXPECT_EQ(trigReadU32(*rec, Rec::Dn), quint32(c.dn));
        ASSERT_EQ(dlg.fwBufferLength(), 269);
        std::unique_ptr<quint8[]> buf(dlg.buildFwBuffer());
        ASSERT_TRUE(buf);
        // Channel 14 is 4000h and channel 2 is 0004h, low byte first: 00 40 04 00. D+ comes first
        // even when its channel is the higher one.
        EXPECT_EQ(hexAt(buf.get(), 4), QByteArray(c.head));
        EXPECT_EQ(hexAt(buf.get() + 109, 5), QByteArray(c.params));
        EXPECT_EQ(dlg.usedChannels(), (QList<int>{c.dp, c.dn}));
        EXPECT_FALSE(dlg.usesProtocolPort());
        EXPECT_EQ(dlg.firstMappedChannel(), -1);

        // Reopened: the same choices.
        USB11_Trigger again(rec.get(), 32, nullptr);
        EXPECT_EQ(child<QSpinBox>(&again, "spDp")->value(), c.dp);
        EXPECT_EQ(child<QComboBox>(&again, "cbSpeed")->currentIndex(), c.speed);
        for (const char* name : c.boxes)
            EXPECT_TRUE(child<QCheckBox>(&again, name)->isChecked()) << name;
        const QByteArray before = bytesOf(*rec);
        child<QPushButton>(&again, "bnOK")->click();
        EXPECT_EQ(bytesOf(*rec), before) << "an unchanged OK keeps the record";
    }
}

TEST(Usb11TriggerDialog, EventEditorTextsGiveTheSlot)
{
    auto rec = zeroRecord();
    {
        USB11_Trigger dlg(rec.get(), 16, nullptr);
        USB11_TrigObjWidget* ed = dlg.eventEditor(0);
        ASSERT_TRUE(ed);
        // The reset editor.
        EXPECT_EQ(child<QComboBox>(ed, "cbPIDSel")->currentText(), QStringLiteral("Any"));
        // X digits are don't-care: three cover the 11-bit frame number and two the 7-bit address.
        EXPECT_EQ(child<QLineEdit>(ed, "edFrameNum")->text(), QStringLiteral("XXXh"));
        EXPECT_EQ(child<QLineEdit>(ed, "edAddress_1")->text(), QStringLiteral("XXh"));
        EXPECT_TRUE(child<QRadioButton>(ed, "raAnyPos")->isChecked());
        child<QComboBox>(ed, "cbPIDSel")->setCurrentText(QStringLiteral("SETUP"));
        setText(ed, "edFrameNum", "7FFh");
        setText(ed, "edAddress_1", "12h");
        // Values 1 and 3 are set and value 2 stays XXh, so the slot's count must be 3, up to the
        // last compared byte, with mask 00h in the gap.
        setText(ed, "edData_Value1", "01h");
        setText(ed, "edData_Value3", "03h");
        dlg.show();
        // Touching the button of state 1 makes the program editor show that state's event.
        // isVisible() needs a shown parent, so show() comes first and the events are processed
        // before the check.
        dlg.on_BtnTouch(dlg.stateButton(0));
        QApplication::processEvents();
        EXPECT_TRUE(ed->isVisible()) << "the program editor shows the event of state 1";
        keepShot(&dlg, QStringLiteral("usb11-trigger-dialog"));
        child<QPushButton>(&dlg, "bnOK")->click();
        // Built after OK. Slot 0 starts at byte 117 of the buffer and must equal the record's 19
        // bytes.
        std::unique_ptr<quint8[]> buf(dlg.buildFwBuffer());
        ASSERT_TRUE(buf);
        EXPECT_EQ(hexAt(buf.get() + 117, 19), hexAt(slotOf(*rec, 0), 19));
    }
    const quint8* s = slotOf(*rec, 0);
    EXPECT_EQ(s[1], 0xFD);
    // Frame value, then mask, low byte first: 7FFh is FF 07. The mask is 7FFh as well, since no
    // digit was X.
    EXPECT_EQ(hexAt(s + 3, 4), QByteArray("ff07ff07"));
    EXPECT_EQ(hexAt(s + 7, 2), QByteArray("127f"));
    EXPECT_EQ(s[10], 3);
    EXPECT_EQ(hexAt(s + 11, 8), QByteArray("01000300ff00ff00"));
    EXPECT_EQ(rec->bytes()[Rec::Simple] & 0x80, 0x80) << "an event compares data";
    EXPECT_EQ(rec->bytes()[Rec::PidKind], 2);
    EXPECT_EQ(rec->bytes()[Rec::EnabledBits] & 1, 1);

    // Reopened: the editor shows the stored texts.
    USB11_Trigger dlg(rec.get(), 16, nullptr);
    USB11_TrigObjWidget* ed = dlg.eventEditor(0);
    EXPECT_EQ(child<QComboBox>(ed, "cbPIDSel")->currentText(), QStringLiteral("SETUP"));
    EXPECT_EQ(child<QLineEdit>(ed, "edFrameNum")->text(), QStringLiteral("7FFh"));
    EXPECT_EQ(child<QLineEdit>(ed, "edAddress_1")->text(), QStringLiteral("12h"));
    // Stored as value 00h with mask 00h, this has to come back as XXh and not as 00h: the mask
    // decides the text.
    EXPECT_EQ(child<QLineEdit>(ed, "edData_Value2")->text(), QStringLiteral("XXh"));
    EXPECT_EQ(child<QLineEdit>(ed, "edData_Value3")->text(), QStringLiteral("03h"));
    // Cancel after changes: the record stays as it was.
    const QByteArray before = bytesOf(*rec);
    setText(ed, "edAddress_1", "55h");
    // Default follows a typed change, so Cancel has to drop both and leave the record's bytes
    // alone.
    child<QPushButton>(&dlg, "bnDefault")->click();
    child<QPushButton>(&dlg, "bnCancel")->click();
    EXPECT_EQ(dlg.result(), QDialog::Rejected);
    EXPECT_EQ(bytesOf(*rec), before);
}

TEST(Usb11TriggerDialog, AddressOperatorsAndTheirRows)
{
    // Event and editor are used without a dialog, so the test makes the transfers itself:
    // saveToObject() and transfer(true) on the way to the record, transfer(false) and
    // loadFromObject() on the way back.
    USB11_TrigObj event(0, 0);
    USB11_TrigObjWidget ed(&event);
    QComboBox* ops = child<QComboBox>(&ed, "cbAddrRange");
    // Only what the slot can carry: ">=" and "<=" are not offered.
    QStringList texts;
    for (int i = 0; i < ops->count(); ++i)
        texts << ops->itemText(i);
    EXPECT_EQ(texts, (QStringList{"=", "!=", "In Range", "Not In Range"}));
    // bytes holds address bytes 7 and 8 and control byte 10. "!=" adds 80h to the address: 12h
    // becomes 92h. An X digit clears its mask bits: 1Xh gives 10h with 7Fh & F0h = 70h. A range
    // puts its end in byte 8 and sets 40h in byte 10.
    struct Case {
        const char* op;
        const char* first;
        const char* second;
        const char* label1;
        const char* label2;
        bool secondShown;
        const char* bytes;   // slot 7, 8, 10
    } cases[] = {
        {"=", "12h", "", "A =", "", false, "127f00"},
        {"!=", "12h", "", "A !=", "", false, "927f00"},
        {"=", "1Xh", "", "A =", "", false, "107000"},
        {"In Range", "10h", "20h", "", "< A <", true, "102040"},
        {"Not In Range", "10h", "20h", "A >", "OR  A <", true, "902040"},
    };
    // Shown because the loop checks isVisible(), which is false for the children of a hidden
    // window.
    ed.show();
    for (const Case& c : cases) {
        ops->setCurrentText(QLatin1String(c.op));
        setText(&ed, "edAddress_1", c.first);
        // The second field belongs to the range operators; for "=" and "!=" it is hidden and
        // nothing is typed.
        if (*c.second)
            setText(&ed, "edAddress_2", c.second);
        EXPECT_EQ(child<QLabel>(&ed, "lbAddrRange1")->text(), QLatin1String(c.label1));
        EXPECT_EQ(child<QLabel>(&ed, "lbAddrRange2")->text(), QLatin1String(c.label2));
        // The expected visibility follows from the expected text: a label with nothing to say must
        // be hidden.
        EXPECT_EQ(child<QLabel>(&ed, "lbAddrRange1")->isVisible(), *c.label1 != 0) << c.op;
        EXPECT_EQ(child<QLineEdit>(&ed, "edAddress_2")->isVisible(), c.secondShown) << c.op;
        TRIG_RECORD rec;
        std::memset(static_cast<void*>(&rec), 0, sizeof(rec));
        ed.saveToObject();
        event.transfer(true, &rec);
        const quint8* s = rec.bytes() + Rec::Slots;
        const quint8 got[3] = {s[7], s[8], s[10]};
        EXPECT_EQ(hexAt(got, 3), QByteArray(c.bytes)) << c.op << " " << c.first;
        // Back from the record: the same operator and texts.
        USB11_TrigObj back(0, 0);
        USB11_TrigObjWidget shown(&back);
        back.transfer(false, &rec);
        shown.loadFromObject();
        EXPECT_EQ(child<QComboBox>(&shown, "cbAddrRange")->currentText(), QLatin1String(c.op));
        EXPECT_EQ(child<QLineEdit>(&shown, "edAddress_1")->text(), QLatin1String(c.first));
    }
    // A record holding ">=" shows what its bytes say: "=".
    USB11_TrigObj old(0, 0);
    // ">=" can't be picked in the list, so the object is filled directly. 05h with mask 7Fh is
    // also what "=" 05h gives, and that is what the editor must show.
    old.addrOp = OpAtLeast;
    old.addrFirst = 0x05;
    old.addrSecond = 0x7F;
    USB11_TrigObjWidget shown(&old);
    shown.loadFromObject();
    EXPECT_EQ(child<QComboBox>(&shown, "cbAddrRange")->currentText(), QStringLiteral("="));
    EXPECT_EQ(child<QLineEdit>(&shown, "edAddress_1")->text(), QStringLiteral("05h"));
}

TEST(Usb11TriggerDialog, DataOffset)
{
    USB11_TrigObj event(0, 0);
    USB11_TrigObjWidget ed(&event);
    ed.show();
    QLabel* d0 = child<QLabel>(&ed, "lbD0");
    QSpinBox* offset = child<QSpinBox>(&ed, "spOffset");
    // At any position the data bytes have no number to show, so the label is hidden and the offset
    // can't be edited until raFixPos is chosen.
    EXPECT_FALSE(d0->isVisible());
    EXPECT_FALSE(offset->isEnabled());
    child<QRadioButton>(&ed, "raFixPos")->click();
    offset->setValue(255);
    EXPECT_TRUE(d0->isVisible());
    EXPECT_TRUE(offset->isEnabled());
    EXPECT_EQ(d0->text(), QStringLiteral("255"));
    // The labels count up from the offset, so the fourth is 255 + 3 = 258, more than a byte can
    // hold. The slot stores just the offset itself, FFh.
    EXPECT_EQ(child<QLabel>(&ed, "lbD3")->text(), QStringLiteral("258"));
    TRIG_RECORD rec;
    std::memset(static_cast<void*>(&rec), 0, sizeof(rec));
    ed.saveToObject();
    event.transfer(true, &rec);
    const quint8* s = rec.bytes() + Rec::Slots;
    EXPECT_EQ(s[9], 0xFF);
    // 80h marks the fixed position; the count in the low bits is 0 because no data byte is
    // compared.
    EXPECT_EQ(s[10], 0x80);
    EXPECT_EQ(s[15] | s[16] | s[17] | s[18], 0) << "all data XXh: no masks";
    // Back at any position the offset chosen before must not reach the slot. s points into rec, so
    // the checks read the second transfer.
    child<QRadioButton>(&ed, "raAnyPos")->click();
    ed.saveToObject();
    event.transfer(true, &rec);
    EXPECT_EQ(s[9], 0);
    EXPECT_EQ(s[10], 0);
}

TEST(Usb11TriggerDialog, RegistryAndControllerDefaults)
{
    ClauseTrigDialogFactory factory = clauseTrigDialogFactory(LaTrigUSB11);
    ASSERT_TRUE(factory);
    auto rec = zeroRecord();
    // The factory returns the dialog through its base class and the caller owns it; the
    // dynamic_cast shows that the registered type is the USB one.
    std::unique_ptr<VirtualClauseTrig_UI> dlg(factory(rec.get(), 16, false, nullptr));
    ASSERT_TRUE(dynamic_cast<USB11_Trigger*>(dlg.get()));
    // rate is the bit rate of the bus: 1.5 Mbit/s is low speed and 12 Mbit/s is full speed. It
    // decides the speed byte and has no part in the bit time.
    struct Case {
        int rate;
        quint8 speed;
    } cases[] = {{1500000, 0x00}, {12000000, 0x02}};
    for (const Case& c : cases) {
        auto r = zeroRecord(100000000);
        dlg->conversionDefaultRecord(r.get(), {5, 6}, c.rate, false, nullptr, 0);
        EXPECT_EQ(trigReadU32(*r, 0), kTrigRecordHeaderWord);
        EXPECT_EQ(r->bytes()[Rec::Speed], c.speed) << c.rate;
        EXPECT_EQ(r->bytes()[Rec::Simple], 0x40);
        EXPECT_EQ(trigReadU32(*r, Rec::Dp), 5u);
        EXPECT_EQ(trigReadU32(*r, Rec::Dn), 6u);
        EXPECT_EQ(r->u64TimingRate, 200000000u);
        // Taken from the sample rate of 100 MHz, 100 / 1.5 = 66.7, so 67, although the timing rate
        // in the same record is 200 MHz.
        EXPECT_EQ(r->bytes()[Rec::BitTime], 67);
        r->u64SampleRate = 200000000;
        // A new sample rate leaves the stored times as they are until this call works them out
        // again: 133 and 67 at 200 MHz.
        dlg->rescaleToSampleRate(r.get());
        EXPECT_EQ(r->bytes()[Rec::BitTime], 133);
        EXPECT_EQ(r->bytes()[Rec::HalfBit], 67);
    }
    auto d = zeroRecord();
    // No channels and no bus rate are given here, and the result is full speed with start of
    // frame; the bit time still follows the record's sample rate.
    dlg->defaultRecord(d.get(), false);
    EXPECT_EQ(d->bytes()[Rec::Speed], 0x02);
    EXPECT_EQ(d->bytes()[Rec::Simple], 0x40);
    EXPECT_EQ(d->bytes()[Rec::BitTime], 133);
}
