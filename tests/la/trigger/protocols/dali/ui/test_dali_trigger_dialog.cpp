// The DALI trigger dialog and its event editor, driven through their
// widgets: the defaults, the lists and what each choice puts into the value
// and mask edits (IEC 62386-102 and -103), the edit filters, what OK stores,
// reopening a saved trigger (an "Any" choice comes back as "Any"), Cancel.

#include "la/trigger/protocols/dali/DaliClause.h"
#include "la/trigger/protocols/dali/ui/DALI_TrigObjWidget.h"
#include "la/trigger/protocols/dali/ui/DALI_Trigger.h"
#include "la/trigger/ui/ClauseWidgets.h"
#include "widgets/kVMessageBox.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QtEndian>

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

using namespace DaliTrig;

namespace {

// Looks a widget up by its object name. EXPECT is used because gtest's ASSERT macros need a
// function returning void; the name is logged, so a renamed widget can be told from the output.
template <class T> T* child(QWidget* w, const char* name)
{
    T* c = w->findChild<T*>(QLatin1String(name));
    EXPECT_TRUE(c) << name;
    return c;
}

// A record that no dialog has saved: just the trigger type and the sample rate are set, so
// whatever else a dialog shows comes from its own defaults or from zeros.
std::unique_ptr<TRIG_RECORD> zeroRecord()
{
    auto r = std::make_unique<TRIG_RECORD>();
    std::memset(static_cast<void*>(r.get()), 0, sizeof(TRIG_RECORD));
    r->i32TrigType = LaTrigDALI;
    r->u64SampleRate = 200000000;
    return r;
}

QString text(QWidget* w, const char* edit) { return child<QLineEdit>(w, edit)->text(); }
QComboBox* box(QWidget* w, const char* name) { return child<QComboBox>(w, name); }

} // namespace

TEST(DaliTriggerDialog, DefaultsAndWhatOkStores)
{
    auto rec = zeroRecord();
    // A rate other than 1200 is put in so that the 1200 shown below proves the edit does not take
    // its text from the record.
    trigWriteU32(*rec, Rec::DataRate, 9600);
    DALI_Trigger dlg(rec.get(), 16, nullptr);
    EXPECT_EQ(child<QSpinBox>(&dlg, "spCCCH")->value(), 0);
    // The second constructor argument, 16, is the number of channels, hence a highest channel of
    // 15.
    EXPECT_EQ(child<QSpinBox>(&dlg, "spCCCH")->maximum(), 15);
    EXPECT_EQ(text(&dlg, "leDatRate"), QStringLiteral("1200"));
    EXPECT_FALSE(child<QCheckBox>(&dlg, "cbTrigStart")->isChecked());
    EXPECT_FALSE(child<QCheckBox>(&dlg, "cbTrigEnd")->isChecked());
    // The dialog is not shown in this test, so isVisible() would be false for every box.
    // isVisibleTo() tells whether the box would appear if the dialog did.
    for (const char* hidden : {"cbTrigData", "cbDaliLow", "cbChkFrame", "cbChkIdleF", "cbChkIdleB"})
        EXPECT_FALSE(child<QCheckBox>(&dlg, hidden)->isVisibleTo(&dlg)) << hidden;
    EXPECT_EQ(dlg.fwBufferLength(), 172);
    EXPECT_EQ(dlg.firstMappedChannel(), 14);
    EXPECT_FALSE(dlg.usesProtocolPort());

    child<QSpinBox>(&dlg, "spCCCH")->setValue(9);
    child<QCheckBox>(&dlg, "cbTrigEnd")->click();
    // The fraction is dropped, not rounded: 2400.9 is stored as 2400.
    child<QLineEdit>(&dlg, "leDatRate")->setText(QStringLiteral("2400.9"));
    child<QPushButton>(&dlg, "bnOK")->click();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    const quint8* r = rec->bytes();
    EXPECT_EQ(qFromLittleEndian<quint16>(r + 2), 100);
    EXPECT_EQ(r[4] & 1, 1);
    EXPECT_EQ(trigReadU32(*rec, Rec::Channel), 9u);
    EXPECT_EQ(trigReadU32(*rec, Rec::DataRate), 2400u);
    // End of frame alone is 0x20; the start of frame bit, 0x40, stays clear because its box was
    // not clicked.
    EXPECT_EQ(r[Rec::Simple], 0x20);
    EXPECT_EQ(rec->u64TimingRate, rec->u64SampleRate);
    // The returned array belongs to the caller, so it goes straight into a unique_ptr of array
    // type.
    std::unique_ptr<quint8[]> buf(dlg.buildFwBuffer());
    ASSERT_TRUE(buf);
    // Channel 9 is bit 9, 0x0200, which reads 00 02 with the low byte first.
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(buf.get()), 2).toHex(), QByteArray("0002"));
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(buf.get() + 109), 7).toHex(), QByteArray("956c014bb60020"));
    EXPECT_EQ(dlg.usedChannels(), QList<int>{9});

    // Text that is no number gives rate 0 instead of an error.
    EXPECT_EQ(DALI_Trigger::DataRateOf(QStringLiteral("abc")), 0u);
    EXPECT_EQ(DALI_Trigger::DataRateOf(QStringLiteral("1200")), 1200u);

    // Reopened: the saved channel and end of frame; the rate shows 1200 again.
    const QByteArray saved(reinterpret_cast<const char*>(rec->bytes()), kTrigRecordSize);
    {
        DALI_Trigger again(rec.get(), 16, nullptr);
        EXPECT_EQ(child<QSpinBox>(&again, "spCCCH")->value(), 9);
        EXPECT_TRUE(child<QCheckBox>(&again, "cbTrigEnd")->isChecked());
        EXPECT_EQ(text(&again, "leDatRate"), QStringLiteral("1200"));
        // The channel is changed before Cancel so that the comparison means something: the edit
        // must not have reached the record, byte for byte.
        child<QSpinBox>(&again, "spCCCH")->setValue(2);
        child<QPushButton>(&again, "bnCancel")->click();
        EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(rec->bytes()), kTrigRecordSize), saved);
    }
    // The default record for a converted capture: the channel given.
    auto conv = zeroRecord();
    dlg.conversionDefaultRecord(conv.get(), {6}, 0, false, nullptr, 0);
    EXPECT_EQ(trigReadU32(*conv, Rec::Channel), 6u);
    // A converted capture starts from start of frame, 0x40, whatever the dialog itself was last
    // set to; here it had saved 0x20.
    EXPECT_EQ(conv->bytes()[Rec::Simple], 0x40);
}

TEST(DaliTriggerEditor, ChoicesGiveTheirBytes)
{
    auto rec = zeroRecord();
    DALI_Trigger dlg(rec.get(), 16, nullptr);
    DALI_TrigObjWidget* ed = dlg.eventEditor(0);
    ASSERT_TRUE(ed);
    // A new editor: 102, Short Address = 0 (01, FF), 0_OFF (00, FF), no opcode.
    EXPECT_EQ(box(ed, "cbDALIType")->currentText(), QStringLiteral("102"));
    EXPECT_EQ(box(ed, "cbDALICMDType")->count(), 5);
    EXPECT_EQ(box(ed, "cbDALICMDType")->currentText(), QStringLiteral("Short Address"));
    EXPECT_EQ(box(ed, "cbAddr")->currentText(), QStringLiteral("Short Address = 0"));
    EXPECT_EQ(text(ed, "editAddr"), QStringLiteral("01"));
    EXPECT_EQ(text(ed, "editAddrMask"), QStringLiteral("FF"));
    EXPECT_EQ(box(ed, "cbData")->currentText(), QStringLiteral("0_OFF"));
    // 256 values and a last row for any value, so the row number equals the byte for rows 0 to 255
    // and 256 is the "Any" row.
    EXPECT_EQ(box(ed, "cbData")->count(), 257);
    EXPECT_EQ(box(ed, "cbData")->itemText(157), QStringLiteral("157_QUERY OPERATION MODE"));
    EXPECT_EQ(text(ed, "editData"), QStringLiteral("00"));
    EXPECT_FALSE(box(ed, "cbOpcode")->isVisibleTo(ed));
    EXPECT_EQ(box(ed, "cbOpcode")->count(), 0);

    // A short address n becomes 2n + 1, or 2n with the arc power box checked: 5 gives 0B or 0A. A
    // group g becomes 81 + 2g in hexadecimal: group 3 gives 87. The "any" rows clear the mask bits
    // of the number: 81 for short addresses still compares the top and bottom bits, E1 for groups
    // the top three and the bottom one.
    struct Case {
        const char* what;
        int type, cmd, addr;
        bool arc;
        const char *addrValue, *addrMask;
    } cases[] = {
        {"short 5", 0, 0, 5, false, "0B", "FF"},
        {"short 5, arc power", 0, 0, 5, true, "0A", "FF"},
        {"any short", 0, 0, 64, false, "01", "81"},
        {"group 3", 0, 1, 3, false, "87", "FF"},
        {"any group", 0, 1, 16, false, "81", "E1"},
        {"broadcast", 0, 2, 0, false, "FF", "FF"},
        {"response 7F", 0, 3, 0x7F, false, "7F", "FF"},
        {"any response", 0, 3, 256, false, "00", "00"},
        {"103 any short", 1, 0, 64, false, "01", "81"},
        {"103 group 2", 1, 1, 2, false, "85", "FF"},
    };
    // Type and command come first because the rows of the address list depend on them; an index
    // set earlier would pick a row of the previous list. The arc box keeps its state between
    // cases, so it is set to what the case wants before the address is chosen.
    for (const Case& c : cases) {
        box(ed, "cbDALIType")->setCurrentIndex(c.type);
        box(ed, "cbDALICMDType")->setCurrentIndex(c.cmd);
        if (child<QCheckBox>(ed, "cbArc")->isChecked() != c.arc)
            child<QCheckBox>(ed, "cbArc")->setChecked(c.arc);
        box(ed, "cbAddr")->setCurrentIndex(c.addr);
        EXPECT_EQ(text(ed, "editAddr"), QLatin1String(c.addrValue)) << c.what;
        EXPECT_EQ(text(ed, "editAddrMask"), QLatin1String(c.addrMask)) << c.what;
    }
    child<QCheckBox>(ed, "cbArc")->setChecked(false);

    // 102 special commands: the address of the row; the mask keeps its text.
    box(ed, "cbDALIType")->setCurrentIndex(0);
    box(ed, "cbDALICMDType")->setCurrentIndex(4);
    EXPECT_EQ(box(ed, "cbAddr")->count(), 32);
    EXPECT_EQ(box(ed, "cbAddr")->itemText(0), QStringLiteral("256_TERMINATE"));
    EXPECT_EQ(text(ed, "editAddr"), QStringLiteral("A1"));
    // 7F differs from the masks the address rows give elsewhere in this test, so a row that
    // rewrote the mask would be noticed.
    child<QLineEdit>(ed, "editAddrMask")->setText(QStringLiteral("7F"));
    box(ed, "cbAddr")->setCurrentIndex(16);
    EXPECT_EQ(box(ed, "cbAddr")->currentText(), QStringLiteral("272_ENABLE DEVICE TYPE"));
    // Special commands sit two apart in the address byte: row 0 is A1, and row 16 is 0x20 further
    // on, C1.
    EXPECT_EQ(text(ed, "editAddr"), QStringLiteral("C1"));
    EXPECT_EQ(text(ed, "editAddrMask"), QStringLiteral("7F"));
    box(ed, "cbData")->setCurrentIndex(6);
    EXPECT_EQ(text(ed, "editData"), QStringLiteral("06"));

    // 103: value = 254 turns the opcode list into the device commands.
    box(ed, "cbDALIType")->setCurrentIndex(1);
    // The 102 list has five command types and this one four, so index 3 means "Response" there and
    // "Special Command" here.
    EXPECT_EQ(box(ed, "cbDALICMDType")->count(), 4);
    EXPECT_EQ(box(ed, "cbDALICMDType")->itemText(3), QStringLiteral("Special Command"));
    box(ed, "cbDALICMDType")->setCurrentIndex(0);
    EXPECT_EQ(box(ed, "cbData")->count(), 257);
    EXPECT_EQ(box(ed, "cbOpcode")->count(), 257);
    EXPECT_EQ(box(ed, "cbOpcode")->itemText(97), QStringLiteral("97_SET EVENT PRIORITY (DTR0)"));
    // Opcodes without a name still have a row, with the number and an empty name, so that row and
    // opcode stay equal.
    EXPECT_EQ(box(ed, "cbOpcode")->itemText(200), QStringLiteral("200_"));
    box(ed, "cbData")->setCurrentIndex(254);
    EXPECT_EQ(text(ed, "editData"), QStringLiteral("FE"));
    EXPECT_EQ(box(ed, "cbOpcode")->itemText(0), QStringLiteral("0_IDENTIFY DEVICE"));
    EXPECT_EQ(box(ed, "cbOpcode")->itemText(256), QStringLiteral("Any DALI_103 command"));
    box(ed, "cbOpcode")->setCurrentIndex(72);
    // Row 72 is 0x48. A definite row compares the whole byte, mask FF, while the "Any" row below
    // clears value and mask together.
    EXPECT_EQ(text(ed, "editOpcode"), QStringLiteral("48"));
    EXPECT_EQ(text(ed, "editOpcodeMask"), QStringLiteral("FF"));
    box(ed, "cbOpcode")->setCurrentIndex(256);
    EXPECT_EQ(text(ed, "editOpcode"), QStringLiteral("00"));
    EXPECT_EQ(text(ed, "editOpcodeMask"), QStringLiteral("00"));
    box(ed, "cbData")->setCurrentIndex(256);
    EXPECT_EQ(text(ed, "editData"), QStringLiteral("00"));
    EXPECT_EQ(text(ed, "editDataMask"), QStringLiteral("00"));

    // 103 special commands: C7 gives the DTR lists and the address C7, mask 81.
    box(ed, "cbDALICMDType")->setCurrentIndex(3);
    // There is no "Any" row in this list: it has 256 rows, where the short address list had 257.
    // Index 256 is therefore not valid here.
    EXPECT_EQ(box(ed, "cbData")->count(), 256);
    EXPECT_EQ(box(ed, "cbData")->itemText(1), QStringLiteral("1_INITIALISE (device)"));
    EXPECT_EQ(box(ed, "cbData")->itemText(33), QStringLiteral("33_WRITE MEMORY LOCATION \u2013 NO REPLY (DTR1, DTR0, data)"));
    box(ed, "cbAddr")->setCurrentIndex(2);
    EXPECT_EQ(text(ed, "editAddr"), QStringLiteral("C7"));
    EXPECT_EQ(text(ed, "editAddrMask"), QStringLiteral("81"));
    // The data and opcode lists depend on the address row as well: after C7 their rows name
    // register contents instead of commands.
    EXPECT_EQ(box(ed, "cbData")->itemText(0), QStringLiteral("DTR1 = 0"));
    EXPECT_EQ(box(ed, "cbOpcode")->itemText(256), QStringLiteral("Any DTR0 value"));

    // The value edits keep two hexadecimal digits.
    child<QCheckBox>(ed, "cbCustome")->setChecked(true);
    // The custom box swaps the two ways of input: the edits open and the lists close. It also puts
    // the address mask back to FF, from the 81 that the C7 row had set.
    EXPECT_TRUE(child<QLineEdit>(ed, "editAddr")->isEnabled());
    EXPECT_FALSE(box(ed, "cbAddr")->isEnabled());
    EXPECT_EQ(text(ed, "editAddrMask"), QStringLiteral("FF"));
    // The edit is emptied first, as it still holds two digits and would have no room for the typed
    // ones.
    child<QLineEdit>(ed, "editAddr")->clear();
    // Letters outside the hexadecimal range are dropped one by one, so g1z2 leaves 12.
    QTest::keyClicks(child<QLineEdit>(ed, "editAddr"), QStringLiteral("g1z2"));
    EXPECT_EQ(text(ed, "editAddr"), QStringLiteral("12"));
    // The filter works on text set by the program too: it makes capitals and cuts after two
    // digits, so abc becomes AB.
    child<QLineEdit>(ed, "editData")->setText(QStringLiteral("abc"));
    EXPECT_EQ(text(ed, "editData"), QStringLiteral("AB"));
}

TEST(DaliTriggerEditor, SavedChoicesComeBack)
{
    auto rec = zeroRecord();
    {
        // The first dialog lives in its own block, so the second one can learn the choices from
        // the record alone.
        DALI_Trigger dlg(rec.get(), 16, nullptr);
        DALI_TrigObjWidget* ed = dlg.eventEditor(0);
        // 102 Response, "Any Resp." (index 256), backward frame, mask text 1FF.
        box(ed, "cbDALICMDType")->setCurrentIndex(3);
        box(ed, "cbAddr")->setCurrentIndex(256);
        child<QCheckBox>(ed, "cbBackFrame")->setChecked(true);
        child<QLineEdit>(ed, "editDataMask")->setText(QStringLiteral("1FF"));
        // Moves the widgets' contents into the event object, which can then be checked without
        // pressing OK. A mask edit takes more than two digits, unlike the value edits.
        ed->saveToObject();
        EXPECT_EQ(dlg.daliClause()->event(0)->ucDataMask, 0xFF) << "1FF keeps its low byte";
        child<QLineEdit>(ed, "editOpcodeMask")->setText(QStringLiteral("zz"));
        // The responder is on for the refused click alone; the accepted click further down runs
        // without it.
        KvBoxResponder::enable();
        child<QPushButton>(&dlg, "bnOK")->click();
        KvBoxResponder::disable();
        EXPECT_NE(dlg.result(), QDialog::Accepted) << "a mask that is no number is refused";
        // The refusal leaves the dialog usable: once the mask is a number again, the same OK
        // button stores the trigger.
        child<QLineEdit>(ed, "editOpcodeMask")->setText(QStringLiteral("00"));
        child<QPushButton>(&dlg, "bnOK")->click();
    }
    const quint8* slot = rec->bytes() + Rec::Slots;
    // 0x08 is the backward frame bit, with no other option set. The zero value and zero mask after
    // it make the address match anything.
    EXPECT_EQ(slot[0], 0x08);
    EXPECT_EQ(slot[1], 0x00);
    EXPECT_EQ(slot[2], 0x00);
    EXPECT_EQ(slot[6], 0x00);
    EXPECT_EQ(rec->bytes()[Rec::CmdType], 3);
    // Bit 0 belongs to the address list. Row 256 does not fit the selection byte, so this bit is
    // what lets the reopened dialog show "Any Resp." instead of row 0.
    EXPECT_EQ(rec->bytes()[Rec::AnyChoice] & 1, 1);
    // The test does not mark the event as configured itself; going through the editor and OK has
    // to do it.
    EXPECT_EQ(rec->bytes()[Rec::EnabledBits] & 1, 1);
    {
        DALI_Trigger again(rec.get(), 16, nullptr);
        DALI_TrigObjWidget* ed = again.eventEditor(0);
        EXPECT_EQ(box(ed, "cbDALICMDType")->currentText(), QStringLiteral("Response"));
        EXPECT_EQ(box(ed, "cbAddr")->currentIndex(), 256);
        EXPECT_EQ(box(ed, "cbAddr")->currentText(), QStringLiteral("Any Resp."));
        EXPECT_TRUE(child<QCheckBox>(ed, "cbBackFrame")->isChecked());
        EXPECT_EQ(text(ed, "editAddrMask"), QStringLiteral("00"));
        // Reset keeps the option boxes.
        ed->resetFields();
        // The backward frame box was checked before the reset, so this shows that it was left
        // alone, while command type and address go back to those of a new editor.
        EXPECT_TRUE(child<QCheckBox>(ed, "cbBackFrame")->isChecked());
        EXPECT_EQ(box(ed, "cbDALICMDType")->currentText(), QStringLiteral("Short Address"));
        EXPECT_EQ(text(ed, "editAddr"), QStringLiteral("01"));

        // Runs just when the variable names a folder; a normal run skips it. It comes last because
        // it changes the choices again.
        const QString dir = qEnvironmentVariable("PELLUCAST_SCREENSHOT_DIR");
        if (!dir.isEmpty()) {
            box(ed, "cbDALICMDType")->setCurrentIndex(0);
            box(ed, "cbAddr")->setCurrentIndex(1);
            box(ed, "cbData")->setCurrentIndex(160);
            again.show();
            again.on_BtnTouch(again.stateButton(0));
            // The wait runs the event loop, so the dialog can be laid out and painted before it is
            // grabbed.
            QTest::qWait(100);
            again.grab().save(dir + QStringLiteral("/dali_trigger.png"));
        }
    }
}
