// The MDIO trigger dialog and its event editor, driven through their
// widgets: a fresh record, the event slot an edited event writes, the
// operators the editor offers, reopening, and Cancel.

#include "la/trigger/protocols/mdio/MdioClause.h"
#include "la/trigger/protocols/mdio/ui/MDIO_TrigObjWidget.h"
#include "la/trigger/protocols/mdio/ui/MDIO_Trigger.h"

#include "../../PackerRun.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QJsonArray>
#include <QJsonObject>
#include <QLineEdit>
#include <QTest>
#include <QPushButton>
#include <QSpinBox>

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

using namespace MdioTrig;

namespace {

// Drives the MDIO trigger dialog through its widgets and checks the bytes that result, both in the
// TRIG_RECORD and in the firmware buffer. Each test opens MDIO_Trigger on a zeroed 200 MHz record,
// then presses OK or Cancel. An edited event travels from the editor's widgets to a slot of the
// record on OK, and the buffer is built from there. The record outlives the dialogs, so a second
// dialog on it shows what was really stored. For the typed cases a Python packer gets the same
// user input and supplies the expected bytes.
std::unique_ptr<TRIG_RECORD> zeroRecord()
{
    auto r = std::make_unique<TRIG_RECORD>();
    // Padding is cleared along with the fields. The last two tests compare all sizeof(TRIG_RECORD)
    // bytes, so nothing in the record may be left undefined.
    std::memset(static_cast<void*>(r.get()), 0, sizeof(TRIG_RECORD));
    r->i32TrigType = LaTrigMDIO;
    r->u64SampleRate = 200000000;
    return r;
}

// The result of save() is dropped, so a picture that cannot be written does not fail a test.
void shot(QWidget* w, const char* name)
{
    QDir().mkpath(QStringLiteral("/tmp/pellucast-trigger-shots"));
    w->grab().save(QStringLiteral("/tmp/pellucast-trigger-shots/%1.png").arg(QLatin1String(name)));
}

// Gathers the texts in combo order, so one comparison checks wording and position together.
// Position matters because the tests select by index and the record stores the operator's index.
QStringList items(QComboBox* b)
{
    QStringList l;
    for (int i = 0; i < b->count(); ++i)
        l << b->itemText(i);
    return l;
}

} // namespace

// The zero record does not open as channels 0 and 0 with a zero preamble: the dialog shows its own
// defaults, MDC 0, MDIO 1 and 32 preamble bits.
TEST(MDIOTriggerDialog, FreshRecordAndOK)
{
    auto rec = zeroRecord();
    MDIO_Trigger dlg(rec.get(), 16, nullptr);
    EXPECT_EQ(dlg.mdcBox()->value(), 0);
    EXPECT_EQ(dlg.mdioBox()->value(), 1);
    EXPECT_EQ(dlg.preambleBox()->value(), 32);
    // The dialog was given 16 channels, numbered from 0, so 15 is the highest choice.
    EXPECT_EQ(dlg.mdcBox()->maximum(), 15);
    // Widgets are found by object name. Renaming one in the dialog makes findChild return null and
    // this line crash instead of failing neatly.
    dlg.findChild<QPushButton*>(QStringLiteral("bnOK"))->click();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    // The record holds the preamble length less one: the 32 shown is stored as 31.
    EXPECT_EQ(rec->bytes()[Rec::Preamble], 31);
    EXPECT_EQ(rec->bytes()[Rec::Flags], 0);
    EXPECT_EQ(rec->u16Format, kTrigFormatClause);
}

// Follows one event from the widgets to slot 0 and the buffer, then reopens the record in a second
// dialog, reads the event back and changes it.
TEST(MDIOTriggerDialog, EventEditorWritesTheSlot)
{
    auto rec = zeroRecord();
    {
        MDIO_Trigger dlg(rec.get(), 16, nullptr);
        dlg.show();
        MDIO_TrigObjWidget* ed = dlg.eventEditor(0);
        ASSERT_TRUE(ed);
        EXPECT_EQ(items(ed->phyOperatorBox()), (QStringList{"=", "!=", ">=", "<=", "In Range", "Not In Range"}));
        ed->stBox()->setCurrentIndex(1);
        // The op texts depend on the st choice, while their number and order stay the same. Op
        // index 3 therefore means code 10 under either wording.
        EXPECT_EQ(items(ed->opBox()), (QStringList{"Any", "00 (Address)", "01 (Write)", "10 (Post Read Inc Addr)",
                                                   "11 (Read)"}));
        // Going back must replace the named texts, not append the plain ones to them.
        ed->stBox()->setCurrentIndex(0);
        EXPECT_EQ(items(ed->opBox()), (QStringList{"Any", "00", "01", "10", "11"}));
        ed->stBox()->setCurrentIndex(2);
        ed->opBox()->setCurrentIndex(3);
        ed->phyEdit(0)->setText(QStringLiteral("1Fh"));
        // isVisibleTo(ed) asks whether the field would show if the editor did, so the answer does
        // not depend on which part of the dialog is on screen.
        EXPECT_FALSE(ed->regEdit(1)->isVisibleTo(ed));
        ed->regOperatorBox()->setCurrentIndex(4);
        EXPECT_TRUE(ed->regEdit(1)->isVisibleTo(ed));
        ed->regEdit(0)->setText(QStringLiteral("2h"));
        ed->regEdit(1)->setText(QStringLiteral("8h"));
        ed->dataEdit()->setText(QStringLiteral("XXXXh"));
        // setText() emits textChanged but not textEdited, so the test saves the editor explicitly
        // instead of leaning on a signal that stands for typing.
        ed->saveToObject();
        QApplication::processEvents();
        shot(&dlg, "mdio-trigger");
        dlg.mdcBox()->setValue(4);
        dlg.mdioBox()->setValue(7);
        dlg.findChild<QCheckBox*>(QStringLiteral("ckTAErr"))->setChecked(true);
        dlg.findChild<QPushButton*>(QStringLiteral("bnOK"))->click();
        quint8* b = dlg.buildFwBuffer();
        ASSERT_TRUE(b);
        // Channels become bits of a mask: MDC on channel 4 gives 1 << 4 = 0x10 at byte 0, MDIO on
        // channel 7 gives 1 << 7 = 0x80 at byte 2.
        EXPECT_EQ(b[0], 0x10);
        EXPECT_EQ(b[2], 0x80);
        EXPECT_EQ(b[109], 0x01);
        // The caller owns the array. The checks since the null test are EXPECTs, which do not
        // return early, so the buffer is freed even when one fails.
        delete[] b;
    }
    // Points into the record itself, not into a copy, so the checks at the end of the test see
    // what the second dialog writes. PHY 1Fh is stored as value 1F and mask 1F, the register range
    // 2h .. 8h as 02 | 40 and 08, and the open data text as four zero bytes.
    const quint8* slot = rec->bytes() + Rec::Slots;
    // The register range carries the range flag (bit 6 of slot byte 3).
    EXPECT_EQ(std::vector<quint8>(slot, slot + 9), (std::vector<quint8>{0x34, 0x1F, 0x1F, 0x42, 0x08, 0, 0, 0, 0}));
    // The operators are stored beside the slots as combo positions: 4 is "In Range", 0 is "=".
    EXPECT_EQ(rec->bytes()[Rec::RegOperators], 4);
    EXPECT_EQ(rec->bytes()[Rec::PhyOperators], 0);

    // Reopened, the editor shows what it saved.
    MDIO_Trigger again(rec.get(), 16, nullptr);
    MDIO_TrigObjWidget* ed = again.eventEditor(0);
    EXPECT_EQ(ed->stBox()->currentIndex(), 2);
    EXPECT_EQ(ed->opBox()->currentIndex(), 3);
    EXPECT_EQ(ed->phyEdit(0)->text(), QStringLiteral("1Fh"));
    EXPECT_EQ(ed->regOperatorBox()->currentText(), QStringLiteral("In Range"));
    // Typed as "8h", it returns with two digits, because the text is made again from the stored
    // byte.
    EXPECT_EQ(ed->regEdit(1)->text(), QStringLiteral("08h"));
    EXPECT_EQ(again.mdcBox()->value(), 4);

    // Not In Range 3h .. 10h on the PHY.
    ed->phyOperatorBox()->setCurrentIndex(5);
    ed->phyEdit(0)->setText(QStringLiteral("3h"));
    ed->phyEdit(1)->setText(QStringLiteral("10h"));
    ed->saveToObject();
    again.findChild<QPushButton*>(QStringLiteral("bnOK"))->click();
    // C3 is the low bound 3 with bit 6 for a range and bit 7 for its negation. The high bound 10h
    // stands unmarked in the next byte.
    EXPECT_EQ(slot[1], 0xC3);
    EXPECT_EQ(slot[2], 0x10);
    EXPECT_EQ(rec->bytes()[Rec::PhyOperators], 5);
}

// The displayed operator has to follow from the stored bounds, since in the old form an event
// marked "=" could really match a range. The dialog turns the bounds into a value and mask where
// one pair covers exactly the same addresses, and into a range otherwise.
TEST(MDIOTriggerDialog, RangeRecordsOfEarlierBuildsOpenAsWhatTheyMatched)
{
    // Written by an earlier build: every address test a range low .. high,
    // no mark at byte 411.
    auto rec = zeroRecord();
    rec->u32Flags = kTrigFlagValid;
    rec->u16Format = kTrigFormatClause;
    quint8* r = rec->bytes();
    trigWriteU32(*rec, Rec::Mdio, 1);
    r[Rec::Preamble] = 31;
    const quint8 old[3][4] = {
        {0x05, 0x05, 0x00, 0x1F},   // PHY = 05h, register = XXh
        {0x01, 0x11, 0x10, 0x17},   // PHY "X0001b" (1 .. 17), register 10XXXb
        {0x05, 0x1F, 0x83, 0x05},   // PHY ">=" 05h (a range), register != over 3 .. 5
    };
    // The second event is marked OpEqual for the PHY although its bounds are 1 .. 17. No single
    // mask covers just those 17 values, so it must open as "In Range".
    const quint8 ops[3][2] = {{OpEqual, OpEqual}, {OpEqual, OpEqual}, {OpAtLeast, OpNotEqual}};
    for (int n = 0; n < 3; ++n) {
        // The + 1 skips slot byte 0, which stays zero. The four bytes after it are PHY low, PHY
        // high, register low and register high, with bit 7 of the register low byte set for "!=".
        std::memcpy(r + Rec::Slots + Rec::SlotSize * n + 1, old[n], 4);
        r[Rec::PhyOperators + n] = ops[n][0];
        r[Rec::RegOperators + n] = ops[n][1];
        r[Rec::EnabledBits] |= quint8(1u << n);
    }
    MDIO_Trigger dlg(rec.get(), 16, nullptr);
    // Register bounds 00 .. 1F span all five bits and show as "XXh". Bounds 10 .. 17 leave just
    // the low three bits free and show as "10XXXb".
    struct Shown {
        const char *phyOp, *phy1, *phy2, *regOp, *reg1;
    } want[3] = {
        {"=", "05h", "XXh", "=", "XXh"},
        {"In Range", "01h", "11h", "=", "10XXXb"},
        {"In Range", "05h", "1Fh", "Not In Range", "03h"},
    };
    for (int n = 0; n < 3; ++n) {
        SCOPED_TRACE(n);
        MDIO_TrigObjWidget* ed = dlg.eventEditor(n);
        EXPECT_EQ(ed->phyOperatorBox()->currentText(), QLatin1String(want[n].phyOp));
        EXPECT_EQ(ed->phyEdit(0)->text(), QLatin1String(want[n].phy1));
        EXPECT_EQ(ed->phyEdit(1)->text(), QLatin1String(want[n].phy2));
        EXPECT_EQ(ed->regOperatorBox()->currentText(), QLatin1String(want[n].regOp));
        EXPECT_EQ(ed->regEdit(0)->text(), QLatin1String(want[n].reg1));
    }
    // OK writes them in the value and care mask form, with its mark.
    dlg.findChild<QPushButton*>(QStringLiteral("bnOK"))->click();
    // With the mark in place the slot bytes are read as value and mask, so the mark and the
    // converted bytes must be written together.
    EXPECT_EQ(r[Rec::Encoding], kValueMaskEncoding);
    // Slots are 9 bytes apart, hence + 10 and + 19 for the second and third. In the second, 41 11
    // is the range 1 .. 17 with bit 6 set, and 10 18 is value 10 with mask 18 for "10XXXb".
    const quint8* s0 = r + Rec::Slots;
    EXPECT_EQ(trigtest::hex(s0 + 1, 4), QByteArray("051f0000"));
    EXPECT_EQ(trigtest::hex(s0 + 10, 4), QByteArray("41111018"));
    EXPECT_EQ(trigtest::hex(s0 + 19, 4), QByteArray("451fc305"));
}

namespace {

// One event as the user sets it in the editor: the combo positions and the
// texts typed.
struct EventInput {
    int st, op, phyOp;
    // The second text is the upper bound and counts for the range operators, positions 4 and 5.
    // The other operators leave it empty.
    const char *phy1, *phy2;
    int regOp;
    const char *reg1, *reg2, *data;
};
// The preamble is the length as the dialog shows it, not the stored value less one. Names in
// "simple" that the test does not look up would be ignored silently.
struct DialogCase {
    const char* name;
    int mdc, mdio;
    bool falling;
    int preamble;
    QStringList simple;   // "start", "stop", "ta"
    std::vector<EventInput> events;
};

// Sends real key events, so the field's input handling runs as it does for a user. An empty text
// sends no keys and leaves the field cleared.
void typeInto(QLineEdit* e, const char* text)
{
    e->clear();
    QTest::keyClicks(e, QString::fromLatin1(text));
}

// Hands over indexes and raw texts, not parsed values, so the script has to read "X0001b" or "255"
// by itself. A parsing error in the C++ code then shows up as a difference.
QJsonObject jsonOf(const DialogCase& c)
{
    QJsonArray events;
    for (const EventInput& e : c.events)
        events.append(QJsonObject{{"st", e.st},
                                  {"op", e.op},
                                  {"phyOp", e.phyOp},
                                  {"phy", QJsonArray{e.phy1, e.phy2}},
                                  {"regOp", e.regOp},
                                  {"reg", QJsonArray{e.reg1, e.reg2}},
                                  {"data", e.data}});
    return QJsonObject{{"mdc", c.mdc},         {"mdio", c.mdio}, {"falling", c.falling}, {"preamble", c.preamble},
                       {"simple", QJsonArray::fromStringList(c.simple)}, {"events", events}};
}

} // namespace

TEST(MDIOTriggerDialog, TypedEventsGiveThePackersBytes)
{
    const std::vector<DialogCase> cases = {
        {"PHY = 05h, reset events after it", 0, 1, false, 32, {},
         {{2, 0, 0, "05h", "", 0, "XXh", "", "XXXXh"}}},
        {"X0001b: a don't-care bit above the compared ones", 3, 4, true, 1, {"start", "ta"},
         {{0, 0, 0, "X0001b", "", 1, "1XXXXb", "", "12XXh"}, {1, 4, 0, "X0X01b", "", 0, "XXX1Xb", "", "XXXXh"}}},
        {"every operator", 14, 15, false, 128, {"stop"},
         {{1, 1, 2, "05h", "", 3, "1Fh", "", "8005h"},
          {2, 2, 4, "2h", "8h", 5, "3h", "10h", "0000000000001010b"},
          {0, 3, 5, "1", "30", 4, "0", "31", "255"},
          {2, 4, 1, "1Xh", "", 0, "17", "", "XXXXh"}}},
        // (A text that cannot be read keeps OK from taking the program: the
        // trigger refusals' table.)
        {"empty texts are open", 2, 9, false, 5, {}, {{0, 0, 0, "", "", 4, "", "", ""}}},
    };
    QJsonArray json;
    for (const DialogCase& c : cases)
        json.append(jsonOf(c));
    // One run handles all the cases and returns one hex string for each, in the same order. The
    // size is asserted because the loop indexes the result by case number.
    const QStringList outside = trigtest::runPacker("mdio/mdio_packer.py", json);
    ASSERT_EQ(outside.size(), int(cases.size()));
    for (size_t i = 0; i < cases.size(); ++i) {
        const DialogCase& c = cases[i];
        SCOPED_TRACE(c.name);
        auto rec = zeroRecord();
        MDIO_Trigger dlg(rec.get(), 16, nullptr);
        dlg.show();
        dlg.mdcBox()->setValue(c.mdc);
        dlg.mdioBox()->setValue(c.mdio);
        dlg.preambleBox()->setValue(c.preamble);
        dlg.findChild<QComboBox*>(QStringLiteral("cbClockEdge"))->setCurrentIndex(c.falling ? 1 : 0);
        dlg.findChild<QCheckBox*>(QStringLiteral("ckFrameStart"))->setChecked(c.simple.contains("start"));
        dlg.findChild<QCheckBox*>(QStringLiteral("ckFrameStop"))->setChecked(c.simple.contains("stop"));
        dlg.findChild<QCheckBox*>(QStringLiteral("ckTAErr"))->setChecked(c.simple.contains("ta"));
        for (size_t n = 0; n < c.events.size(); ++n) {
            const EventInput& e = c.events[n];
            MDIO_TrigObjWidget* ed = dlg.eventEditor(int(n));
            // The combos are set before the texts: st decides the op wording, and a range operator
            // brings up the second field.
            ed->stBox()->setCurrentIndex(e.st);
            ed->opBox()->setCurrentIndex(e.op);
            ed->phyOperatorBox()->setCurrentIndex(e.phyOp);
            ed->regOperatorBox()->setCurrentIndex(e.regOp);
            typeInto(ed->phyEdit(0), e.phy1);
            typeInto(ed->phyEdit(1), e.phy2);
            typeInto(ed->regEdit(0), e.reg1);
            typeInto(ed->regEdit(1), e.reg2);
            typeInto(ed->dataEdit(), e.data);
        }
        QTest::mouseClick(dlg.findChild<QPushButton*>(QStringLiteral("bnOK")), Qt::LeftButton);
        ASSERT_EQ(dlg.result(), QDialog::Accepted);
        FwTrigBuffer b;
        ASSERT_TRUE(BuildFwBuffer(*rec, &b, nullptr));
        ASSERT_EQ(b.size(), kBufferLength);
        // Compares the two channel masks in bytes 0 to 3 and the 75 bytes from offset 109. Bytes 4
        // to 108 are outside this comparison.
        EXPECT_EQ((trigtest::hex(b.data(), 4) + trigtest::hex(b.data() + 109, 75)).toStdString(),
                  outside.at(int(i)).toStdString());

        // Reopened, each editor shows the event it wrote: OK again keeps every byte.
        const QByteArray first(reinterpret_cast<const char*>(rec.get()), sizeof(TRIG_RECORD));
        MDIO_Trigger again(rec.get(), 16, nullptr);
        // OK is pressed with nothing touched, so whatever the editors lose or reformat on loading
        // would show as a changed byte.
        QTest::mouseClick(again.findChild<QPushButton*>(QStringLiteral("bnOK")), Qt::LeftButton);
        EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(rec.get()), sizeof(TRIG_RECORD)).toHex().toStdString(),
                  first.toHex().toStdString());
    }
}

// The snapshot is taken before the dialog exists, so a write made by its constructor would be
// caught as well as one made by the edit.
TEST(MDIOTriggerDialog, CancelKeepsTheRecord)
{
    auto rec = zeroRecord();
    const QByteArray before(reinterpret_cast<const char*>(rec.get()), sizeof(TRIG_RECORD));
    MDIO_Trigger dlg(rec.get(), 16, nullptr);
    dlg.mdcBox()->setValue(9);
    dlg.findChild<QPushButton*>(QStringLiteral("bnCancel"))->click();
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(rec.get()), sizeof(TRIG_RECORD)), before);
}
