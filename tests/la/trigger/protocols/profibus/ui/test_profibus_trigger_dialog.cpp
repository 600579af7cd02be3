// The PROFIBUS trigger dialog and its telegram event editor, driven through
// their widgets: the field layout of each frame kind, labels of the data
// units with their offset, what an event saves into its slot and shows again,
// the port choice, the parity selector, the data rate text, the refusal of a
// bit time that does not fit, and OK and Cancel through their buttons.

#include "la/trigger/protocols/profibus/ProfibusClause.h"
#include "la/trigger/protocols/profibus/ui/ProfiBus_TrigObjWidget.h"
#include "la/trigger/protocols/profibus/ui/ProfiBus_Trigger.h"
#include "la/trigger/ui/ClauseTrigRegistry.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>
#include <QtEndian>

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

using namespace ProfibusTrig;

namespace {

// Drives the PROFIBUS trigger dialog and its event editor through their widgets and checks the
// record, the event and the buffer behind them. The editor tests work on a lone ProfiBus_TrigObj:
// resetFields() fills the fields, saveToObject() moves them into the event and loadFromObject()
// shows them again. The dialog tests open a dialog on a default record, act on widgets found by
// object name and press a button. OK puts the line settings and the editors' events into the
// record, from which the buffer is built.
template <class T> T* child(QWidget* w, const char* name)
{
    T* c = w->findChild<T*>(QLatin1String(name));
    // EXPECT and not ASSERT, because ASSERT leaves with a bare return, which does not compile in a
    // function that returns a value. The failure names the missing widget, but the caller still
    // gets null.
    EXPECT_TRUE(c) << name;
    return c;
}

// The sample rate is a parameter because it decides which data rates can be stored: 9600 fits at
// 200 MHz and is refused at 1 GHz.
std::unique_ptr<TRIG_RECORD> record(bool port = false, quint64 rate = 200000000)
{
    auto r = std::make_unique<TRIG_RECORD>();
    std::memset(static_cast<void*>(r.get()), 0, sizeof(TRIG_RECORD));
    r->u64SampleRate = rate;
    SetDefaultRecord(*r, port);
    r->i32TrigType = LaTrigPROFIBUS;
    return r;
}

// The QByteArray holds its own copy, so a snapshot stays as it was while the dialog writes to the
// record.
QByteArray bytesOf(const TRIG_RECORD& r) { return QByteArray(reinterpret_cast<const char*>(r.bytes()), kTrigRecordSize); }

// The labels, texts and enabled states of the visible pairs.
struct Pairs {
    // The lists run in parallel: entry i of each belongs to the same visible field.
    QStringList labels, texts;
    QList<bool> enabled;
};
Pairs pairsOf(ProfiBus_TrigObjWidget& w)
{
    Pairs p;
    for (int k = 1; k <= kMaxFields; ++k) {
        // isHidden() tells whether the field itself was hidden. The editor is not shown in these
        // tests, so isVisible() would be false for every field.
        if (w.fieldEdit(k)->isHidden())
            continue;
        p.labels << w.fieldLabel(k)->text();
        p.texts << w.fieldEdit(k)->text();
        p.enabled << w.fieldEdit(k)->isEnabled();
    }
    return p;
}

} // namespace

// All kinds are set in turn on one editor, starting with the largest, so a field left over from
// the previous layout would show up in the lists.
TEST(ProfiBusEventEditor, FrameKindsLayTheirFieldsOut)
{
    ProfiBus_TrigObj event(0, 0);
    ProfiBus_TrigObjWidget w(&event);
    w.resetFields();
    struct Case {
        const char* kind;
        QStringList labels;
        QStringList texts;
        int enabledCount;
        bool offset;
    };
    const QString x = QStringLiteral("XXh");
    const Case cases[] = {
        {"SD2",
         {"LE", "LEr", "SD2", "DA", "SA", "FC", "DSAP", "SSAP", "DU 0+", "DU 1+", "DU 2+", "DU 3+", "DU 4+", "DU 5+",
          "DU 6+", "DU 7+", "FCS", "EDH"},
         {x, x, "68h", x, x, x, x, x, x, x, x, x, x, x, x, x, x, "16h"},
         13, true},
        {"SD1", {"DA", "SA", "FC", "FCS", "EDH"}, {x, x, x, x, "16h"}, 3, false},
        {"SD3", {"DA", "SA", "FC", "DU 0+", "DU 1+", "DU 2+", "DU 3+", "DU 4+", "DU 5+", "DU 6+", "DU 7+", "FCS", "EDH"},
         {x, x, x, x, x, x, x, x, x, x, x, x, "16h"}, 11, true},
        {"SD4", {"DA", "SA", "EDH"}, {x, x, "16h"}, 2, false},
        {"SC", {}, {}, 0, false},
    };
    // The enabled count is the number of fields a user may fill. SD2 shows 18 and locks 5, which
    // leaves 5 header fields and 8 data units, 13 in all.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        // setCurrentText() picks the entry with this text. If there were none, the previous kind
        // would stay and the label check would fail.
        w.kindBox()->setCurrentText(QLatin1String(c.kind));
        const Pairs p = pairsOf(w);
        EXPECT_EQ(p.labels, c.labels);
        EXPECT_EQ(p.texts, c.texts);
        EXPECT_EQ(p.enabled.count(true), c.enabledCount);
        // The offset controls belong to the kinds with data units, SD2 and SD3.
        EXPECT_EQ(!w.anyOffsetBox()->isHidden(), c.offset);
        EXPECT_EQ(!w.offsetBox()->isHidden(), c.offset);
    }
    // SD2's shown-only fields are the disabled ones.
    w.kindBox()->setCurrentText(QStringLiteral("SD2"));
    for (int k : {1, 2, 3, 17, 18})
        EXPECT_FALSE(w.fieldEdit(k)->isEnabled()) << k;
}

// A label is the offset plus the position of the data unit, with a "+" while any offset is
// allowed. In SD3 the data units are fields 4 to 11, after DA, SA and FC, so offset 3 labels them
// "DU 3" to "DU 10".
TEST(ProfiBusEventEditor, DataUnitLabelsFollowTheOffset)
{
    ProfiBus_TrigObj event(0, 0);
    ProfiBus_TrigObjWidget w(&event);
    w.resetFields();
    w.kindBox()->setCurrentText(QStringLiteral("SD3"));
    w.offsetBox()->setValue(3);
    QTest::mouseClick(w.anyOffsetBox(), Qt::LeftButton);   // unchecked
    EXPECT_FALSE(w.anyOffsetBox()->isChecked());
    EXPECT_EQ(w.fieldLabel(4)->text(), QStringLiteral("DU 3"));
    EXPECT_EQ(w.fieldLabel(11)->text(), QStringLiteral("DU 10"));
    QTest::mouseClick(w.anyOffsetBox(), Qt::LeftButton);
    EXPECT_EQ(w.fieldLabel(4)->text(), QStringLiteral("DU 3+"));
    EXPECT_EQ(w.fieldLabel(11)->text(), QStringLiteral("DU 10+"));
}

TEST(ProfiBusEventEditor, SavesIntoTheEventAndShowsItAgain)
{
    ProfiBus_TrigObj event(0, 0);
    ProfiBus_TrigObjWidget w(&event);
    w.resetFields();
    // SD2: DA 02h, SA 01h, DSAP 3Ch; FC and SSAP left don't care; data units
    // A5h and 1XXXb at offset 2, fixed.
    w.kindBox()->setCurrentText(QStringLiteral("SD2"));
    // Fields are counted from 1 with the locked ones included. In SD2, 1 to 3 are LE, LEr and SD2,
    // so DA is 4, SA 5, FC 6, DSAP 7, SSAP 8, and the data units are 9 to 16.
    w.fieldEdit(4)->setText(QStringLiteral("02h"));
    w.fieldEdit(5)->setText(QStringLiteral("01h"));
    w.fieldEdit(7)->setText(QStringLiteral("3Ch"));
    w.fieldEdit(9)->setText(QStringLiteral("A5h"));
    w.fieldEdit(10)->setText(QStringLiteral("0001XXXXb"));
    w.fieldEdit(12)->setText(QStringLiteral("1X1Xb"));
    // A text that cannot be read is saved as a byte with mask 0, so it does not stop the save or
    // disturb its neighbours.
    w.fieldEdit(11)->setText(QStringLiteral("nonsense"));
    w.offsetBox()->setValue(2);
    w.anyOffsetBox()->setChecked(false);
    w.saveToObject();
    EXPECT_EQ(event.frameKind, 1);
    EXPECT_EQ(event.sdCode, 0x68);
    EXPECT_EQ(event.sdMask, 0xFF);
    EXPECT_EQ(event.headerCount, 5);
    // The first header field is the lowest byte: DA 02, SA 01, FC 00, DSAP 3C. FC and SSAP have
    // mask 00 because they were left as "XXh".
    EXPECT_EQ(event.headerValues, 0x3C000102ull);
    EXPECT_EQ(event.headerMasks, 0xFF00FFFFull);
    EXPECT_EQ(event.dataCount, 4);   // the unconvertible third byte is don't care
    // "1X1Xb" gives the value 1010 = 0A. Its mask is 1010 for the typed digits plus F0 for the
    // four bits above them, FA in all.
    EXPECT_EQ(event.dataValues[3], 0x0A);
    EXPECT_EQ(event.dataMasks[3], 0xFA);   // the bits above the typed ones are zeros that count
    EXPECT_EQ(event.dataValues[0], 0xA5);
    EXPECT_EQ(event.dataMasks[0], 0xFF);
    EXPECT_EQ(event.dataValues[1], 0x10);
    EXPECT_EQ(event.dataMasks[1], 0xF0);
    EXPECT_EQ(event.dataMasks[2], 0x00);
    EXPECT_EQ(event.dataOffset, 2);
    EXPECT_TRUE(event.offsetFixed);
    EXPECT_TRUE(event.isConfigured());

    // Shown again by a fresh editor.
    ProfiBus_TrigObjWidget again(&event);
    // The texts are built again from value and mask, not remembered. "0001XXXXb" returns as "1Xh"
    // because its mask F0 covers whole hex digits. Mask FA does not, so that byte returns in
    // binary with all eight digits.
    again.loadFromObject();
    EXPECT_EQ(again.kindBox()->currentText(), QStringLiteral("SD2"));
    EXPECT_EQ(again.fieldEdit(4)->text(), QStringLiteral("02h"));
    EXPECT_EQ(again.fieldEdit(6)->text(), QStringLiteral("XXh"));
    EXPECT_EQ(again.fieldEdit(7)->text(), QStringLiteral("3Ch"));
    EXPECT_EQ(again.fieldEdit(9)->text(), QStringLiteral("A5h"));
    EXPECT_EQ(again.fieldEdit(10)->text(), QStringLiteral("1Xh"));
    EXPECT_EQ(again.fieldEdit(12)->text(), QStringLiteral("00001X1Xb"));
    EXPECT_FALSE(again.anyOffsetBox()->isChecked());
    EXPECT_EQ(again.offsetBox()->value(), 2);
    // The offset is fixed at 2, so the first data unit is labelled 2 and has no "+".
    EXPECT_EQ(again.fieldLabel(9)->text(), QStringLiteral("DU 2"));

    // Back to SD1: DA, SA and FC start from "XXh" again.
    again.kindBox()->setCurrentText(QStringLiteral("SD1"));
    // Choosing another kind starts it afresh: the 02h and 01h of SD2 do not carry over to the DA
    // and SA of SD1.
    EXPECT_EQ(pairsOf(again).texts, (QStringList{"XXh", "XXh", "XXh", "XXh", "16h"}));
    // SC saves its code and no fields.
    again.kindBox()->setCurrentText(QStringLiteral("SC"));
    // Saving over the same event must also clear the counts. Without that, the five header bytes
    // and four data bytes of SD2 would still be compared for SC.
    again.saveToObject();
    EXPECT_EQ(event.sdCode, 0xE5);
    EXPECT_EQ(event.headerCount, 0);
    EXPECT_EQ(event.dataCount, 0);

    // Resetting SD1 with edited texts brings them back.
    again.kindBox()->setCurrentText(QStringLiteral("SD1"));
    again.fieldEdit(1)->setText(QStringLiteral("12h"));
    // Field 5 is the locked EDH. setText() works on a disabled field too, so this checks that the
    // reset restores fixed texts as well as open ones.
    again.fieldEdit(5)->setText(QStringLiteral("99h"));
    again.resetFields();
    EXPECT_EQ(pairsOf(again).texts, (QStringList{"XXh", "XXh", "XXh", "XXh", "16h"}));
}

// Opens a fresh record in a dialog without the protocol port, checks what it shows, then works the
// parity controls and saves.
TEST(ProfiBusTriggerDialog, DefaultsPortAndParity)
{
    auto rec = record();
    ProfiBus_Trigger dlg(rec.get(), 0, 16, false, nullptr);
    // Without the protocol port: LA Port, the port button disabled, the channel box enabled.
    EXPECT_TRUE(child<QRadioButton>(&dlg, "raLaPort")->isChecked());
    EXPECT_FALSE(child<QRadioButton>(&dlg, "raUART_Port")->isEnabled());
    EXPECT_TRUE(child<QSpinBox>(&dlg, "spCH")->isEnabled());
    EXPECT_EQ(child<QSpinBox>(&dlg, "spCH")->maximum(), 15);
    // The default record opens with the dialog's defaults.
    EXPECT_EQ(child<QComboBox>(&dlg, "cbDataRate")->currentText(), QStringLiteral("9600"));
    EXPECT_EQ(child<QComboBox>(&dlg, "cbDataRate")->count(), 10);
    // Unchecked although SetDefaultRecord sets the start-of-frame bit: a fresh record opens with
    // the dialog's own choices.
    EXPECT_FALSE(child<QCheckBox>(&dlg, "ckStartFrame")->isChecked());
    EXPECT_EQ(child<QComboBox>(&dlg, "cbInput")->itemText(1), QStringLiteral("Start bit is High"));
    // Parity: the selector follows "Parity Error"; its index is saved either way.
    auto* parity = child<QCheckBox>(&dlg, "ckParityErr");
    EXPECT_FALSE(child<QComboBox>(&dlg, "cbParitySel")->isEnabled());
    QTest::mouseClick(parity, Qt::LeftButton);
    EXPECT_TRUE(child<QComboBox>(&dlg, "cbParitySel")->isEnabled());
    // Odd parity is chosen while the selector is enabled, then the condition is switched off
    // again. The choice has to reach the record even though its box ends up disabled.
    child<QComboBox>(&dlg, "cbParitySel")->setCurrentIndex(1);
    QTest::mouseClick(parity, Qt::LeftButton);
    EXPECT_FALSE(child<QComboBox>(&dlg, "cbParitySel")->isEnabled());
    EXPECT_FALSE(child<QGroupBox>(&dlg, "gbParity")->isEnabled());
    QTest::mouseClick(child<QPushButton>(&dlg, "bnOK"), Qt::LeftButton);
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    // The mask takes in start level 0x80, odd parity 0x40 and the parity condition 0x20. Only the
    // odd parity bit may be set.
    EXPECT_EQ(rec->bytes()[Rec::Param5] & 0xE0, 0x40);   // odd parity, no parity condition
    EXPECT_EQ(rec->u16Format, 100);
    EXPECT_TRUE(rec->u32Flags & kTrigFlagValid);
    EXPECT_EQ(trigReadU32(*rec, Rec::DataRate), 9600u);
}

// Each row gives a rate as typed, the port choice, and the numbers expected. For "1.5M" on channel
// 3, 200 MHz / 1500000 = 133.3 gives 133 samples a bit, and the mask is 1 << 3 = 0x0008.
TEST(ProfiBusTriggerDialog, OkSavesTheLineSettingsAndTheBufferFollows)
{
    struct Case {
        const char* rate;
        bool port;
        int channel, input;
        quint32 saved;
        quint16 bit, mask;
    };
    const Case cases[] = {
        {"1.5M", false, 3, 0, 1500000, 133, 0x0008},
        {"500000", true, 3, 1, 500000, 400, 0x4000},
        {"45450", false, 15, 0, 45450, 4400, 0x8000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rate);
        auto rec = record(false);
        // The dialog comes from the registered factory and is handled as VirtualClauseTrig_UI, so
        // this also covers the registration. The unique_ptr takes over the returned dialog.
        auto dlg = std::unique_ptr<VirtualClauseTrig_UI>(clauseTrigDialogFactory(LaTrigPROFIBUS)(rec.get(), 16, true, nullptr));
        ASSERT_TRUE(dlg);
        // Sets the text of the editable box directly, so the rate need not be one of the listed
        // ones.
        child<QComboBox>(dlg.get(), "cbDataRate")->setEditText(QLatin1String(c.rate));
        if (c.port)
            QTest::mouseClick(child<QRadioButton>(dlg.get(), "raUART_Port"), Qt::LeftButton);
        EXPECT_EQ(child<QSpinBox>(dlg.get(), "spCH")->isEnabled(), !c.port);
        // Still takes effect when the port choice has disabled the box. The channel is saved in
        // either case, so the port row stores channel 3 while the buffer uses 14.
        child<QSpinBox>(dlg.get(), "spCH")->setValue(c.channel);
        child<QComboBox>(dlg.get(), "cbInput")->setCurrentIndex(c.input);
        QTest::mouseClick(child<QCheckBox>(dlg.get(), "ckEndFrame"), Qt::LeftButton);
        QTest::mouseClick(child<QCheckBox>(dlg.get(), "ckChkSumErr"), Qt::LeftButton);
        QTest::mouseClick(child<QPushButton>(dlg.get(), "bnOK"), Qt::LeftButton);
        EXPECT_EQ(dlg->result(), QDialog::Accepted);
        EXPECT_EQ(trigReadU32(*rec, Rec::DataRate), c.saved);
        EXPECT_EQ(rec->bytes()[Rec::PortUsed], c.port ? 1 : 0);
        EXPECT_EQ(trigReadU32(*rec, Rec::Channel), quint32(c.channel));
        EXPECT_EQ(rec->bytes()[Rec::Param4] & 0xE0, 0x20);          // end of frame only
        EXPECT_EQ(rec->bytes()[Rec::Param5], quint8(0x10 | (c.input ? 0x80 : 0)));   // check sum
        EXPECT_EQ(dlg->usesProtocolPort(), c.port);
        // The returned array belongs to the caller, so it needs the array form of unique_ptr,
        // which frees it with delete[].
        const std::unique_ptr<quint8[]> buf(dlg->buildFwBuffer());
        ASSERT_TRUE(buf);
        EXPECT_EQ(dlg->fwBufferLength(), 371);
        EXPECT_EQ(qFromLittleEndian<quint16>(buf.get()), c.mask);
        EXPECT_EQ(qFromLittleEndian<quint16>(buf.get() + 109), c.bit);
        // With the port chosen, the used channel is 14 and the mask has bit 14, 0x4000, whatever
        // channel is stored.
        EXPECT_EQ(dlg->usedChannels(), QList<int>{c.port ? 14 : c.channel});
        QStringList names;
        dlg->portSignalNames(&names);
        // The port's signal name is reported in all rows, also in those that use an ordinary
        // channel.
        EXPECT_EQ(names, QStringList{QStringLiteral("TX")});
    }
}

// At 1 GHz a bit at 9600 bit/s takes 104167 samples, more than the 32767 that fit, so OK has to be
// refused. The same dialog is then corrected and accepted.
TEST(ProfiBusTriggerDialog, RefusesABitTimeThatDoesNotFitAndCancelKeepsTheRecord)
{
    auto rec = record(false, 1000000000);
    const QByteArray before = bytesOf(*rec);
    ProfiBus_Trigger dlg(rec.get(), 0, 16, true, nullptr);
    child<QComboBox>(&dlg, "cbDataRate")->setEditText(QStringLiteral("9600"));
    QTest::mouseClick(child<QPushButton>(&dlg, "bnOK"), Qt::LeftButton);
    EXPECT_NE(dlg.result(), QDialog::Accepted);
    EXPECT_TRUE(dlg.message().contains(QLatin1String("30519"))) << dlg.message().toStdString();
    // A refused OK must not leave half of the settings behind, so the whole record is compared and
    // not just the bit time.
    EXPECT_EQ(bytesOf(*rec), before);
    // A rate that fits is taken.
    child<QComboBox>(&dlg, "cbDataRate")->setEditText(QStringLiteral("187500"));
    QTest::mouseClick(child<QPushButton>(&dlg, "bnOK"), Qt::LeftButton);
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    // 1 GHz / 187500 = 5333.3 gives 5333.
    EXPECT_EQ(trigReadU16(*rec, Rec::BitTime), 5333);
    // Cancel leaves the record as it is.
    const QByteArray saved = bytesOf(*rec);
    ProfiBus_Trigger other(rec.get(), 0, 16, true, nullptr);
    // Differs from the saved 187500, so a Cancel that stored it would change the record.
    child<QComboBox>(&other, "cbDataRate")->setEditText(QStringLiteral("12000000"));
    QTest::mouseClick(child<QPushButton>(&other, "bnCancel"), Qt::LeftButton);
    EXPECT_EQ(bytesOf(*rec), saved);
}

// The first dialog is destroyed before the second opens, so what the second shows can come from
// the record alone. Its port choice goes against the preset on purpose, to see which of the two
// wins.
TEST(ProfiBusTriggerDialog, ReopensTheSavedTriggerAndHonoursThePortPreset)
{
    auto rec = record(true);   // port preset
    {
        ProfiBus_Trigger dlg(rec.get(), 0, 16, true, nullptr);
        EXPECT_TRUE(child<QRadioButton>(&dlg, "raUART_Port")->isChecked());
        child<QComboBox>(&dlg, "cbDataRate")->setEditText(QStringLiteral("3000000"));
        QTest::mouseClick(child<QCheckBox>(&dlg, "ckSDErr"), Qt::LeftButton);
        QTest::mouseClick(child<QRadioButton>(&dlg, "raLaPort"), Qt::LeftButton);
        child<QSpinBox>(&dlg, "spCH")->setValue(6);
        // The editor is filled but not saved by hand: pressing OK has to collect the events
        // itself.
        ProfiBus_TrigObjWidget* ed = dlg.eventEditor(0);
        ASSERT_TRUE(ed);
        ed->kindBox()->setCurrentText(QStringLiteral("SD4"));
        ed->fieldEdit(1)->setText(QStringLiteral("05h"));
        QTest::mouseClick(child<QPushButton>(&dlg, "bnOK"), Qt::LeftButton);
        EXPECT_EQ(dlg.result(), QDialog::Accepted);
    }
    // The choice and the preset are separate bytes. Choosing the LA port clears PortUsed and
    // leaves PortPreset at 1.
    EXPECT_EQ(rec->bytes()[Rec::PortUsed], 0);
    EXPECT_EQ(rec->bytes()[Rec::PortPreset], 1);
    ProfiBus_Trigger dlg(rec.get(), 0, 16, true, nullptr);
    // The preset wins over the saved choice.
    EXPECT_TRUE(child<QRadioButton>(&dlg, "raUART_Port")->isChecked());
    EXPECT_EQ(child<QComboBox>(&dlg, "cbDataRate")->currentText(), QStringLiteral("3000000"));
    EXPECT_TRUE(child<QCheckBox>(&dlg, "ckSDErr")->isChecked());
    // The channel is restored even though the port is selected again, so it is there if the user
    // goes back to the LA port.
    EXPECT_EQ(child<QSpinBox>(&dlg, "spCH")->value(), 6);
    ProfiBus_TrigObjWidget* ed = dlg.eventEditor(0);
    EXPECT_EQ(ed->kindBox()->currentText(), QStringLiteral("SD4"));
    EXPECT_EQ(ed->fieldEdit(1)->text(), QStringLiteral("05h"));
    // Default: the line settings and the program go back, the port buttons stay.
    QTest::mouseClick(child<QPushButton>(&dlg, "bnDefault"), Qt::LeftButton);
    // Default acts on the open dialog, replacing the settings that were just loaded from the
    // record.
    EXPECT_FALSE(child<QCheckBox>(&dlg, "ckSDErr")->isChecked());
    EXPECT_EQ(child<QComboBox>(&dlg, "cbDataRate")->currentText(), QStringLiteral("9600"));
    EXPECT_TRUE(child<QRadioButton>(&dlg, "raUART_Port")->isChecked());
    // The event goes back as well, from SD4 to SD1, the kind an empty event shows.
    EXPECT_EQ(dlg.eventEditor(0)->kindBox()->currentText(), QStringLiteral("SD1"));
    // A data-rate text that is not a number gives the rate 0.
    EXPECT_EQ(ProfiBus_Trigger::parseDataRate(QStringLiteral("fast")), 0u);
    // The suffixes scale the number and may follow a fraction: M multiplies by 1000000 and k by
    // 1000, so "93.75k" is 93750.
    EXPECT_EQ(ProfiBus_Trigger::parseDataRate(QStringLiteral("12M")), 12000000u);
    EXPECT_EQ(ProfiBus_Trigger::parseDataRate(QStringLiteral("93.75k")), 93750u);
}
