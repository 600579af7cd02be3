// The I2S trigger dialog, driven through its widgets: the defaults, the
// controls each method shows, Master and Slave, Custom limits above 255 ns
// that reopen as entered, limits above 1275 ns that OK refuses, Cancel, and
// the capture controller's way in (the dialog registered for type 10).

#include "la/trigger/protocols/i2s/I2STrig.h"
#include "la/trigger/protocols/i2s/ui/I2S_Trigger.h"
#include "la/trigger/ui/ClauseTrigRegistry.h"

#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QDir>
#include <QPushButton>
#include <QTimer>
#include <QtEndian>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

using namespace I2STrig;

namespace {

// With Rec::Stored at 0 the dialog opens on its defaults, and a test can tell from that byte
// whether OK wrote to the record.
std::unique_ptr<TRIG_RECORD> zeroRecord()
{
    auto r = std::make_unique<TRIG_RECORD>();
    std::memset(static_cast<void*>(r.get()), 0, sizeof(TRIG_RECORD));
    r->i32TrigType = LaTrigI2S;
    r->u64SampleRate = 200000000;
    return r;
}

// The picture is for viewing only: no test reads it back, and a failed save does not fail the
// test.
void shot(QWidget* w, const char* name)
{
    QDir().mkpath(QStringLiteral("/tmp/pellucast-trigger-shots"));
    w->grab().save(QStringLiteral("/tmp/pellucast-trigger-shots/%1.png").arg(QLatin1String(name)));
}

// The dialog's controls by object name.
struct Form {
    // Not owned: the dialog must outlive the Form.
    QWidget* d;
    // Finds a control by both class and object name, so a control of the right name but another
    // class counts as not found and is reported by name.
    template <class T> T* get(const char* name) const
    {
        T* w = d->findChild<T*>(QLatin1String(name));
        EXPECT_TRUE(w) << name;
        return w;
    }
};

} // namespace

TEST(I2STriggerDialog, OpensOnTheDefaults)
{
    auto rec = zeroRecord();
    I2S_Trigger dlg(rec.get(), 0, 16, nullptr);
    // isVisible() is false for every child of a window that is not shown, so the visibility checks
    // below need this call.
    dlg.show();
    QApplication::processEvents();
    const Form ui{&dlg};
    EXPECT_EQ(ui.get<QLabel>("lbValueTitle")->text(), QStringLiteral("Pattern"));
    EXPECT_TRUE(ui.get<QComboBox>("cbCompare")->isVisible());
    EXPECT_FALSE(ui.get<QLabel>("lbPtnEqual")->isVisible());
    EXPECT_TRUE(ui.get<QLineEdit>("edPatternA")->isVisible());
    EXPECT_FALSE(ui.get<QLineEdit>("edPatternB")->isVisible());
    EXPECT_FALSE(ui.get<QLabel>("lbPtnAUnit")->isVisible());
    EXPECT_TRUE(ui.get<QLineEdit>("edDuration")->isVisible());
    EXPECT_FALSE(ui.get<QGroupBox>("gbTimeViolation")->isVisible());
    EXPECT_FALSE(ui.get<QSpinBox>("spPassCount")->isVisible());
    // The third constructor argument is the number of channels: 16 here, so the highest channel is
    // 15.
    EXPECT_EQ(ui.get<QSpinBox>("spSD")->maximum(), 15);
    EXPECT_EQ(ui.get<QLineEdit>("edPatternA")->text(), QStringLiteral("00h"));
    EXPECT_TRUE(ui.get<QRadioButton>("raMaster")->isChecked());
    EXPECT_TRUE(ui.get<QRadioButton>("raChBoth")->isChecked());
    shot(&dlg, "i2s-data");
    // OK stores the defaults: the documented buffer.
    ui.get<QPushButton>("pbOK")->click();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    // The array belongs to the caller, who must release it with delete[].
    quint8* b = dlg.buildFwBuffer();
    ASSERT_TRUE(b);
    // These are bytes 20 to 33 of the buffer, from the trigger kind to the comparison code. The
    // channel masks before them and the limits after them are not compared here.
    const quint8 head[14] = {0x80, 0x00, 0x00, 0x07, 0x13, 0xFF, 0x57, 0x47, 0x1F, 0x1F, 0x20, 0x00, 0x00, 0x00};
    EXPECT_EQ(0, std::memcmp(b + 20, head, sizeof head));
    delete[] b;
    EXPECT_EQ(rec->i32TrigType, LaTrigI2S) << "OK keeps the record's header";
    EXPECT_EQ(rec->bytes()[Rec::Stored], 1);
}

TEST(I2STriggerDialog, MethodsShowTheirControls)
{
    auto rec = zeroRecord();
    I2S_Trigger dlg(rec.get(), 0, 8, nullptr);
    dlg.show();
    const Form ui{&dlg};
    // The method values double as the combo box's row numbers, so a change in the order of either
    // breaks this selection.
    ui.get<QComboBox>("cbMethod")->setCurrentIndex(Mute);
    EXPECT_EQ(ui.get<QLabel>("lbValueTitle")->text(), QStringLiteral("Noise Floor"));
    EXPECT_FALSE(ui.get<QComboBox>("cbCompare")->isVisible());
    EXPECT_TRUE(ui.get<QLabel>("lbPtnEqual")->isVisible());
    EXPECT_TRUE(ui.get<QRadioButton>("raPUdB")->isEnabled());
    ui.get<QRadioButton>("raPUdB")->click();
    EXPECT_EQ(ui.get<QLabel>("lbPtnAUnit")->text(), QStringLiteral("dB"));
    // Data match has no decibel unit, yet the choice made under Mute stays checked. Saving then
    // still stores Decibel, as the check on Rec::Unit shows, so a disabled button must not be
    // taken for a cleared one.
    ui.get<QComboBox>("cbMethod")->setCurrentIndex(DataMatch);
    EXPECT_FALSE(ui.get<QRadioButton>("raPUdB")->isEnabled());
    EXPECT_TRUE(ui.get<QRadioButton>("raPUdB")->isChecked()) << "disabled but still checked";
    ui.get<QComboBox>("cbCompare")->setCurrentIndex(NotInRange);
    // NotInRange is the comparison that needs the second box. The labels give its sense: a value
    // matches above the first or below the second.
    EXPECT_EQ(ui.get<QLabel>("lbPatternA")->text(), QStringLiteral(" Value > "));
    EXPECT_EQ(ui.get<QLabel>("lbPatternB")->text(), QStringLiteral(" OR Value < "));
    EXPECT_TRUE(ui.get<QLineEdit>("edPatternB")->isVisible());
    // Stores the controls without a click on OK. The result is read from recordCopy(), not from
    // rec.
    dlg.saveToRecord();
    EXPECT_EQ(dlg.recordCopy().bytes()[Rec::Unit], Decibel);
    ui.get<QComboBox>("cbMethod")->setCurrentIndex(Clip);
    EXPECT_EQ(ui.get<QLabel>("lbValueTitle")->text(), QStringLiteral("Clip Level"));
    ui.get<QComboBox>("cbMethod")->setCurrentIndex(RisingEdge);
    EXPECT_EQ(ui.get<QLabel>("lbValueTitle")->text(), QStringLiteral("Delta Threshold"));
    EXPECT_FALSE(ui.get<QLineEdit>("edDuration")->isVisible());
    // Choosing the voltage unit brings up the full scale box, which the level in mV is measured
    // against.
    ui.get<QRadioButton>("raPUVoltage")->click();
    EXPECT_TRUE(ui.get<QLineEdit>("edFSVoltage")->isVisible());
    EXPECT_EQ(ui.get<QLabel>("lbPtnAUnit")->text(), QStringLiteral("mV"));
    // This dialog was given 8 channels, so the highest is 7.
    EXPECT_EQ(ui.get<QSpinBox>("spSCK")->maximum(), 7);
}

// Custom limits reach the instrument with every method: one above 1275 ns
// is refused whatever the method (it was cut to the code of 1275 ns).
TEST(I2STriggerDialog, ALimitTooLongIsRefusedWithEveryMethod)
{
    for (int method : {int(DataMatch), int(RisingEdge), int(Mute)}) {
        SCOPED_TRACE(method);
        auto rec = zeroRecord();
        I2S_Trigger dlg(rec.get(), 0, 16, nullptr);
        const Form ui{&dlg};
        // The limit has to be entered under the timing method, where its controls belong. The
        // later change of method hides the group but keeps the 1300.
        ui.get<QComboBox>("cbMethod")->setCurrentIndex(TimingViolation);
        ui.get<QRadioButton>("raCustom")->click();
        ui.get<QLineEdit>("edPeriodMax")->setText(QStringLiteral("1300"));
        ui.get<QComboBox>("cbMethod")->setCurrentIndex(method);
        ui.get<QPushButton>("pbOK")->click();
        // A dialog that was never accepted also passes this check, so the message below is what
        // shows that OK was pressed and refused.
        EXPECT_NE(dlg.result(), QDialog::Accepted);
        EXPECT_TRUE(dlg.message().contains(QStringLiteral("SCK Period Max.: 1300 ns"))) << dlg.message().toStdString();
        EXPECT_EQ(rec->bytes()[Rec::Stored], 0) << "nothing reached the record";
    }
}

// Letters in a pattern or a number box are refused with the box named and
// marked (they were read as 00h and a duration of 1).
TEST(I2STriggerDialog, BoxesThatCannotBeReadAreRefused)
{
    // The unit decides how a pattern is read: as a value "100h" needs nine bits and is too big for
    // the default 8-bit word, while "12mv" fails as a number under voltage. The says text is only
    // a part of the message, so wording after it may change.
    struct Row {
        const char* box;
        const char* text;
        const char* unit;   // the pattern unit's button
        const char* says;
    } rows[] = {{"edPatternA", "zz", "raPUValue", "Pattern: \"zz\" is not a 8-bit value"},
                {"edPatternA", "100h", "raPUValue", "Pattern: \"100h\" is not a 8-bit value"},
                {"edPatternA", "12mv", "raPUVoltage", "Pattern: \"12mv\" is not a number"},
                {"edDuration", "abc", "raPUValue", "Duration (# of frames): \"abc\" is not a whole number from 1"},
                {"edDuration", "0", "raPUValue", "Duration (# of frames): \"0\""},
                {"edFSVoltage", "x", "raPUVoltage", "Full Scale Voltage: \"x\""}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.text);
        auto rec = zeroRecord();
        I2S_Trigger dlg(rec.get(), 0, 16, nullptr);
        const Form ui{&dlg};
        ui.get<QRadioButton>(r.unit)->click();
        QLineEdit* box = ui.get<QLineEdit>(r.box);
        // The dialog is not shown in this test: setText() and click() work on hidden controls too.
        box->setText(QString::fromLatin1(r.text));
        ui.get<QPushButton>("pbOK")->click();
        EXPECT_NE(dlg.result(), QDialog::Accepted);
        EXPECT_TRUE(dlg.message().contains(QLatin1String(r.says))) << dlg.message().toStdString();
        // The red text marks the box at fault, so the user finds it without matching the message
        // to a label.
        EXPECT_EQ(box->palette().color(QPalette::Text), QColor(255, 0, 0));
        EXPECT_EQ(rec->bytes()[Rec::Stored], 0);
    }
}

TEST(I2STriggerDialog, TimingViolationWithCustomLimits)
{
    auto rec = zeroRecord();
    {
        // The inner scope destroys this dialog before the next one opens, so only the record can
        // carry the settings across.
        I2S_Trigger dlg(rec.get(), 0, 16, nullptr);
        dlg.show();
        const Form ui{&dlg};
        ui.get<QComboBox>("cbMethod")->setCurrentIndex(TimingViolation);
        EXPECT_FALSE(ui.get<QGroupBox>("gbDataTrigger")->isVisible());
        EXPECT_TRUE(ui.get<QGroupBox>("gbTimeViolation")->isVisible());
        // Under a preset the limit boxes only display its values. Custom is what opens them for
        // editing.
        EXPECT_FALSE(ui.get<QLineEdit>("edPeriodMin")->isEnabled());
        ui.get<QRadioButton>("raSlave")->click();
        EXPECT_EQ(ui.get<QLineEdit>("edSetupTime")->text(), QStringLiteral("60"));
        EXPECT_EQ(ui.get<QLineEdit>("edHoldTime")->text(), QStringLiteral("0"));
        ui.get<QRadioButton>("raCustom")->click();
        EXPECT_TRUE(ui.get<QLineEdit>("edPeriodMin")->isEnabled());
        QApplication::processEvents();
        shot(&dlg, "i2s-timing");
        ui.get<QLineEdit>("edPeriodMin")->setText(QStringLiteral("600"));
        // 1300 ns would need the code 259, which does not fit in a byte. The highest code is 254,
        // for 1275 ns.
        ui.get<QLineEdit>("edPeriodMax")->setText(QStringLiteral("1300"));
        ui.get<QPushButton>("pbOK")->click();
        EXPECT_NE(dlg.result(), QDialog::Accepted) << "1300 ns has no code";
        EXPECT_TRUE(dlg.message().contains(QStringLiteral("1300")));
        EXPECT_EQ(rec->bytes()[Rec::Stored], 0) << "nothing reached the record";
        // A refusal leaves the dialog usable: with the limit corrected, the same OK button
        // accepts.
        ui.get<QLineEdit>("edPeriodMax")->setText(QStringLiteral("700"));
        ui.get<QPushButton>("pbOK")->click();
        EXPECT_EQ(dlg.result(), QDialog::Accepted);
        quint8* b = dlg.buildFwBuffer();
        // 600 ns gives the code 119 and 700 ns gives 139. The minimum sits after the maximum in
        // the buffer, at byte 27 against byte 26.
        EXPECT_EQ(b[27], TimingCode(600));
        EXPECT_EQ(b[26], TimingCode(700));
        EXPECT_EQ(b[20], 0x20);
        delete[] b;
    }
    I2S_Trigger again(rec.get(), 0, 16, nullptr);
    EXPECT_TRUE(Form{&again}.get<QRadioButton>("raCustom")->isChecked());
    // Both limits are above 255, so they can only come back as entered from the full values kept
    // beside the timing bytes.
    EXPECT_EQ(Form{&again}.get<QLineEdit>("edPeriodMin")->text(), QStringLiteral("600"));
    EXPECT_EQ(Form{&again}.get<QLineEdit>("edPeriodMax")->text(), QStringLiteral("700"));
    EXPECT_EQ(Form{&again}.get<QComboBox>("cbMethod")->currentIndex(), int(TimingViolation));
}

TEST(I2STriggerDialog, ReopensValuePatternsAndCancelKeepsTheRecord)
{
    auto rec = zeroRecord();
    {
        I2S_Trigger dlg(rec.get(), 0, 16, nullptr);
        // Row 1 is the 16-bit word. The four-digit pattern below needs it, as the dialog starts at
        // 8 bits.
        Form{&dlg}.get<QComboBox>("cbDataBit")->setCurrentIndex(1);
        Form{&dlg}.get<QLineEdit>("edPatternA")->setText(QStringLiteral("12X4h"));
        Form{&dlg}.get<QPushButton>("pbOK")->click();
    }
    // The X stands for a hex digit that may be anything, so its four care bits are 0: 12X4h gives
    // 0xFF0F. Reopening has to turn that zero nibble back into an X.
    EXPECT_EQ(qFromLittleEndian<quint32>(rec->bytes() + Rec::CareA), 0xFF0Fu);
    // Takes the whole record, header included, so a change to any byte by Cancel would show.
    const QByteArray before(reinterpret_cast<const char*>(rec.get()), sizeof(TRIG_RECORD));
    I2S_Trigger dlg(rec.get(), 0, 16, nullptr);
    EXPECT_EQ(Form{&dlg}.get<QComboBox>("cbDataBit")->currentText(), QStringLiteral("16"));
    EXPECT_EQ(Form{&dlg}.get<QLineEdit>("edPatternA")->text(), QStringLiteral("12X4h"));
    Form{&dlg}.get<QLineEdit>("edPatternA")->setText(QStringLiteral("FFFFh"));
    Form{&dlg}.get<QPushButton>("pbCancel")->click();
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(rec.get()), sizeof(TRIG_RECORD)), before);
}

// The red mark of a pattern box follows the word size chosen, typed in and
// when the dialog reopens: a 16-bit pattern under 16 data bits is black (it
// stayed red, read at the 8 bits the dialog opened with), and red again when
// the word size goes back to 8.
TEST(I2STriggerDialog, ThePatternsMarkFollowsTheWordSize)
{
    const QColor red(255, 0, 0), black(0, 0, 0);
    auto rec = zeroRecord();
    {
        I2S_Trigger dlg(rec.get(), 0, 16, nullptr);
        dlg.show();
        const Form ui{&dlg};
        QComboBox* bits = ui.get<QComboBox>("cbDataBit");
        QLineEdit* pattern = ui.get<QLineEdit>("edPatternA");
        bits->setCurrentIndex(bits->findText(QStringLiteral("16")));
        // The typed keys must replace the text already in the box, not add to it.
        pattern->selectAll();
        QTest::keyClicks(pattern, QStringLiteral("D000h"));
        EXPECT_EQ(pattern->palette().color(QPalette::Text), black);
        // D000h needs 16 bits. Nothing is typed here, so the change of word size alone has to
        // check the box again and turn it red.
        bits->setCurrentIndex(bits->findText(QStringLiteral("8")));
        EXPECT_EQ(pattern->palette().color(QPalette::Text), red);
        bits->setCurrentIndex(bits->findText(QStringLiteral("16")));
        EXPECT_EQ(pattern->palette().color(QPalette::Text), black);
        ui.get<QPushButton>("pbOK")->click();
        ASSERT_EQ(dlg.result(), QDialog::Accepted);
    }
    I2S_Trigger again(rec.get(), 0, 16, nullptr);
    again.show();
    QLineEdit* pattern = Form{&again}.get<QLineEdit>("edPatternA");
    EXPECT_EQ(pattern->text(), QStringLiteral("D000h"));
    // Holds only if the stored word size is in force when the pattern is checked. Read at 8 bits,
    // D000h would be red.
    EXPECT_EQ(pattern->palette().color(QPalette::Text), black);
}

TEST(I2STriggerDialog, ReachedThroughTheTriggerRegistry)
{
    auto rec = zeroRecord();
    // Both calls below fill the same out and used, so the second must replace the channels of the
    // first, not add to them.
    FwTrigBuffer out;
    QList<int> used;
    // Unseen: the trigger set up on channels 0, 1, 2.
    ASSERT_EQ(laRunClauseTriggerDialog(nullptr, false, *rec, 16, 0, &out, &used), 1);
    ASSERT_EQ(out.size(), kBufferLength);
    // 0x40 marks the default made for a set of channels. The dialog's own default would give 0x80.
    EXPECT_EQ(out.data()[20], 0x40);
    EXPECT_EQ(used, (QList<int>{0, 1, 2}));
    // Shown: OK through the dialog's button.
    auto shown = zeroRecord();
    // The call below does not return until the dialog closes, so the click is queued first and
    // runs inside the dialog's event loop.
    QTimer::singleShot(0, [] {
        // The dialog is created inside the call and no pointer to it is handed out, so it is
        // looked up among the top-level windows by its class.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<I2S_Trigger*>(w)) {
                EXPECT_EQ(d->windowTitle(), QStringLiteral("I2S Trigger Settings"));
                Form{d}.get<QSpinBox>("spSCK")->setValue(5);
                Form{d}.get<QPushButton>("pbOK")->click();
            }
    });
    ASSERT_EQ(laRunClauseTriggerDialog(nullptr, true, *shown, 16, 0, &out, &used), 1);
    // The list follows the order SCK, WS, SD and is not sorted. Only SCK was changed, so 1 and 2
    // stay.
    EXPECT_EQ(used, (QList<int>{5, 1, 2}));
    // The record keeps the plain channel number, 5, whereas the buffer holds a mask with that bit
    // set.
    EXPECT_EQ(qFromLittleEndian<quint32>(shown->bytes() + Rec::Sck), 5u);
    EXPECT_EQ(shown->i32TrigType, LaTrigI2S);
}
