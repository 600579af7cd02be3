// The 10BASE-T1S settings panel: blob -> form, form -> settings -> firmware
// parameter block.

#include "pa/framework/ProtocolRegistry.h"
#include "pa/modules/t1s/T1SModule.h"
#include "la/trigger/protocols/t1s/T1sClause.h"
#include "pa/modules/t1s/ui/cXBaseT1SSetDlg.h"
#include "widgets/cChannelWidget.h"
#include "widgets/cThresWidget.h"

#include "pa/modules/common/WidgetTestHelpers.h"
#include "support/ModalAnswer.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <QApplication>

#include <memory>
#include <utility>
#include <vector>

using namespace pa::modules::t1s;
namespace F = T1SParamField;

namespace {

// Opens the module for one test and closes it at the end. Dialogs are handed to the caller;
// declared after the Module, they are destroyed before it closes.
struct Module {
    Module() { SelectProtocol(&ctx, XBaseT1SProtocolId); }
    ~Module() { CloseModule(&ctx); }
    cXBaseT1SParam *param() { return static_cast<cXBaseT1SParam *>(ctx.param); }
    std::unique_ptr<cXBaseT1SSetDlg> dialog()
    {
        return std::unique_ptr<cXBaseT1SSetDlg>(static_cast<cXBaseT1SSetDlg *>(PACreateSetDialog(32, &ctx)));
    }
    // Builds the firmware block from the stored settings, not from an open form, so a test has to
    // call SettingOK() first to see what it entered. Gives an empty vector when no block was made.
    std::vector<quint8> block()
    {
        quint8 *raw = nullptr;
        const qint32 n = PABuildFwParam(&ctx, &raw);
        // Takes ownership at once, so the block is freed on each way out, even if making the copy
        // throws.
        std::unique_ptr<quint8[]> owned(raw);
        lastLength = n;
        // The size is written out because n cannot serve as one: it comes back as -538 when no
        // trigger is chosen, with the block still filled.
        return raw ? std::vector<quint8>(raw, raw + 538) : std::vector<quint8>();
    }
    PAModuleCtx ctx;
    qint32 lastLength = 0;
};

} // namespace

TEST(T1SSetDlg, FormShowsTheStoredSettings)
{
    Module m;
    m.param()->SetSampleRate(100000000);
    // Positions are stored in thousandths of the unit the form shows: 30000 appears as 30.
    m.param()->SetField(F::FirstPosition, 30000);
    m.param()->SetField(F::SecondPosition, 70000);
    m.param()->SetField(F::PreambleMax, 9);
    m.param()->SetField(F::PreambleMin, 4);
    m.param()->SetTriggerSelect(T1STrigBeacon | T1STrigFcsError | T1STrigEsdErr);
    auto dlg = m.dialog();
    ASSERT_TRUE(dlg);
    EXPECT_EQ(dlg->windowTitle(), "10BASE-T1S Settings");
    EXPECT_EQ(dlg->size(), QSize(870, 640));
    EXPECT_EQ(child<QComboBox>(dlg.get(), "cbSampleRate")->currentIndex(), 1);
    EXPECT_EQ(child<QSpinBox>(dlg.get(), "sp1stPos")->value(), 30);
    EXPECT_EQ(child<QSpinBox>(dlg.get(), "sp2ndPos")->value(), 70);
    EXPECT_EQ(child<QSpinBox>(dlg.get(), "spPreambleMax")->value(), 9);
    EXPECT_EQ(child<QSpinBox>(dlg.get(), "spPreambleMin")->value(), 4);
    EXPECT_TRUE(child<QCheckBox>(dlg.get(), "ckBeacon")->isChecked());
    EXPECT_TRUE(child<QCheckBox>(dlg.get(), "ckFCSErr")->isChecked());
    EXPECT_TRUE(child<QCheckBox>(dlg.get(), "ckESDERR")->isChecked());
    EXPECT_FALSE(child<QCheckBox>(dlg.get(), "ckSOF")->isChecked());
    // The group stays unchecked although three trigger bits are stored and their boxes are
    // checked.
    EXPECT_FALSE(child<QGroupBox>(dlg.get(), "gbTriggerSettings")->isChecked());
    // With the trigger group checked "Event Trigger" can be checked; its
    // button follows the box.
    child<QGroupBox>(dlg.get(), "gbTriggerSettings")->setChecked(true);
    EXPECT_TRUE(child<QCheckBox>(dlg.get(), "gbAddrData")->isEnabled());
    EXPECT_FALSE(child<QCheckBox>(dlg.get(), "gbAddrData")->isChecked());
    EXPECT_FALSE(child<QPushButton>(dlg.get(), "btnEventTrig")->isEnabled());
    EXPECT_EQ(dlg->channelPanel()->channel(0), 0);
}

TEST(T1SSetDlg, PreambleMaximumLowersTheMinimum)
{
    Module m;
    m.param()->SetField(F::PreambleMax, 8);
    m.param()->SetField(F::PreambleMin, 5);
    auto dlg = m.dialog();
    auto *max = child<QSpinBox>(dlg.get(), "spPreambleMax");
    auto *min = child<QSpinBox>(dlg.get(), "spPreambleMin");
    ASSERT_EQ(min->value(), 5);
    // Lowering the maximum below the minimum takes the minimum along, from 5 to 3.
    max->setValue(3);
    EXPECT_EQ(min->value(), 3);
    // The other way round the maximum does not give way: a minimum of 7 ends up as 3.
    min->setValue(7);
    EXPECT_EQ(min->value(), 3);
}

TEST(T1SSetDlg, OkWritesTheBlockOfTheForm)
{
    struct Case {
        const char *name;
        int rateIndex;
        std::vector<const char *> boxes;
        quint8 bytes[8];
        qint32 length;
    };
    // The last four expected bytes follow the sample rate. From 200 to 100 MHz, 4, 12 and 20 are
    // halved and 13 becomes 7. The byte 0x61 before them stays the same.
    const Case cases[] = {
        {"200 MHz, nothing checked", 0, {}, {0, 0, 0, 0x61, 4, 12, 20, 13}, -538},
        {"100 MHz, start of frame and FCS error", 1, {"ckSOF", "ckFCSErr"}, {0x10, 0, 0x01, 0x61, 2, 6, 10, 7}, 538},
        {"ESDERR has a bit of its own", 0, {"ckESDERR", "ckESDOK"}, {0, 0x11, 0, 0x61, 4, 12, 20, 13}, 538},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Module m;
        auto dlg = m.dialog();
        // Qt disables the children of an unchecked group box, and a disabled check box ignores
        // clicks, so the group is checked before the boxes are clicked.
        child<QGroupBox>(dlg.get(), "gbTriggerSettings")->setChecked(true);
        child<QComboBox>(dlg.get(), "cbSampleRate")->setCurrentIndex(c.rateIndex);
        for (const char *box : c.boxes)
            QTest::mouseClick(child<QCheckBox>(dlg.get(), box), Qt::LeftButton);
        dlg->SettingOK();
        const std::vector<quint8> b = m.block();
        // Has to be an assertion that stops the test, since the loop below indexes bytes 109 to
        // 116.
        ASSERT_EQ(b.size(), 538u);
        EXPECT_EQ(m.lastLength, c.length);
        for (int i = 0; i < 8; ++i)
            EXPECT_EQ(b[size_t(109 + i)], c.bytes[i]) << i;
    }
}

TEST(T1SSetDlg, ThePortGivesChannelFifteenWhateverTheRowShows)
{
    Module m;
    // The device offers the 10BASE-T1S port (header word bit 6).
    PASetLE<quint32>(m.param()->Blob(), PAParam::StoreStamp, 0x40);
    auto dlg = m.dialog();
    // The row is set to channel 5 first, so that the result 15 can come only from the port.
    dlg->channelPanel()->setChannel(0, 5);
    dlg->channelPanel()->selectExtPort(true);
    dlg->SettingOK();
    EXPECT_EQ(m.param()->Field(F::Channel), 15);
    // 0xC000 is bits 14 and 15, so the stored mask holds two channels although the channel field
    // names only 15.
    EXPECT_EQ(PAGetLE<quint16>(m.param()->Blob(), PAParam::ChannelMask), 0xC000);
    // The first two block bytes, low byte first, make 0x8000: bit 15 alone, unlike the stored
    // mask.
    EXPECT_EQ(m.block()[0], 0x00);
    EXPECT_EQ(m.block()[1], 0x80);

    // Without the port offered the row's channel is used.
    Module n;
    auto d2 = n.dialog();
    d2->channelPanel()->setChannel(0, 5);
    d2->channelPanel()->selectExtPort(true);
    d2->SettingOK();
    EXPECT_EQ(n.param()->Field(F::Channel), 5);
    EXPECT_EQ(PAGetLE<quint16>(n.param()->Blob(), PAParam::ChannelMask), 1u << 5);
}

TEST(T1SSetDlg, DefaultsTouchOnlyTheirControls)
{
    Module m;
    m.param()->SetSampleRate(100000000);
    m.param()->SetTriggerSelect(T1STrigSsd);
    m.param()->SetField(F::PreambleMax, 9);
    auto dlg = m.dialog();
    // Rate, positions and threshold return to their defaults; the trigger box and the preamble
    // maximum keep what was loaded from the settings.
    dlg->SettingDefault();
    EXPECT_EQ(child<QComboBox>(dlg.get(), "cbSampleRate")->currentIndex(), 0);
    EXPECT_EQ(child<QSpinBox>(dlg.get(), "sp1stPos")->value(), 20);
    EXPECT_EQ(child<QSpinBox>(dlg.get(), "sp2ndPos")->value(), 60);
    EXPECT_TRUE(child<QCheckBox>(dlg.get(), "ckSSD")->isChecked());
    EXPECT_EQ(child<QSpinBox>(dlg.get(), "spPreambleMax")->value(), 9);
    EXPECT_EQ(dlg->thresholdPanel()->threshold(), 1600);
    // Nothing is stored before OK.
    EXPECT_EQ(m.param()->GetSampleRate(), 100000000u);
}

TEST(T1SSetDlg, OpenedTwiceWithoutOkShowsTheStoredValuesBothTimes)
{
    Module m;
    {
        auto dlg = m.dialog();
        // Changed in the form only. The dialog is destroyed at the end of this scope without
        // SettingOK(), so the next one must show 20 again.
        child<QSpinBox>(dlg.get(), "sp1stPos")->setValue(35);
        QTest::mouseClick(child<QCheckBox>(dlg.get(), "ckBeacon"), Qt::LeftButton);
    }
    auto dlg = m.dialog();
    EXPECT_EQ(child<QSpinBox>(dlg.get(), "sp1stPos")->value(), 20);
    EXPECT_FALSE(child<QCheckBox>(dlg.get(), "ckBeacon")->isChecked());
}

namespace {

// Answers the next "MII Trigger Settings": the texts of the named boxes are
// read into *shown, then each box of `typed` gets its text and the button
// `press` is clicked.
void answerEventDialog(std::vector<std::pair<const char *, const char *>> typed, const char *press,
                       std::vector<QString> *shown, const std::vector<const char *> &read, bool *seen)
{
    // Must be called before the click that opens the dialog: that click returns only once the
    // dialog closes, and the timer fires inside the dialog's own event loop. The lists are copied
    // into the lambda, but `shown` and `seen` are pointers and must stay valid until then.
    QTimer::singleShot(0, [=] {
        QWidget *w = QApplication::activeModalWidget();
        // A failed assertion leaves just this lambda. `seen` then stays false, which is why the
        // callers assert it after their click.
        ASSERT_NE(w, nullptr);
        *seen = true;
        EXPECT_EQ(w->windowTitle(), "MII Trigger Settings");
        for (const char *name : read)
            shown->push_back(modalanswer::child<QLineEdit>(w, name)->text());
        for (const auto &t : typed) {
            QLineEdit *e = modalanswer::child<QLineEdit>(w, t.first);
            e->clear();
            QTest::keyClicks(e, QString::fromLatin1(t.second));
        }
        // Closes the dialog, which lets the click that opened it return to the test.
        QTest::mouseClick(modalanswer::child<QPushButton>(w, press), Qt::LeftButton);
    });
}

// Makes a copy of the bytes, so an event saved this way can be compared after the blob has
// changed.
QByteArray eventBytes(const quint8 *p) { return QByteArray(reinterpret_cast<const char *>(p), XBaseT1SEventSize); }

} // namespace

TEST(T1SSetDlg, EventTriggerDefinesTheEventThroughItsDialog)
{
    Module m;
    auto dlg = m.dialog();
    dlg->show();
    child<QGroupBox>(dlg.get(), "gbTriggerSettings")->setChecked(true);
    auto *box = child<QCheckBox>(dlg.get(), "gbAddrData");
    auto *button = child<QPushButton>(dlg.get(), "btnEventTrig");

    // Checking "Event Trigger" opens the dialog at once; an event never
    // defined shows the defaults. OK writes the event and its flag.
    bool seen = false;
    std::vector<QString> shown;
    // A typed digit is compared and an X is left open: "A5h" gives value A5 with mask FF, "AXh"
    // gives A0 with mask F0.
    answerEventDialog({{"in_DA1", "A5h"}, {"in_SA6", "AXh"}, {"in_ET1", "08h"}, {"in_ET2", "00h"}}, "bnOK", &shown,
                      {"in_DA1"}, &seen);
    QTest::mouseClick(box, Qt::LeftButton);
    ASSERT_TRUE(seen);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0], "XXh");
    const quint8 *b = m.param()->Blob();
    EXPECT_EQ(b[F::EventDefined], 1);
    const quint8 *ev = b + F::Event;
    const XBaseT1S_EventSlot *event = reinterpret_cast<const XBaseT1S_EventSlot *>(ev);
    EXPECT_EQ(event->abDaValue[0], 0xA5);
    EXPECT_EQ(event->abDaMask[0], 0xFF);
    EXPECT_EQ(event->abDaMask[1], 0x00) << "the other bytes stay open";
    EXPECT_EQ(event->abSaValue[5], 0xA0);
    EXPECT_EQ(event->abSaMask[5], 0xF0);
    EXPECT_EQ(event->abEtValue[0], 0x08);
    // A typed "00h" has the full mask. The value alone could not tell it from an open byte, whose
    // value is 0 too.
    EXPECT_EQ(event->abEtMask[1], 0xFF);
    EXPECT_TRUE(box->isChecked());
    EXPECT_TRUE(button->isEnabled());
    const QByteArray defined = eventBytes(ev);

    // Reopened, the dialog shows the defined event; Cancel changes nothing.
    seen = false;
    // The helper appends to the list, so the text read the first time has to go.
    shown.clear();
    answerEventDialog({{"in_DA1", "11h"}}, "bnCancel", &shown, {"in_DA1", "in_SA6"}, &seen);
    QTest::mouseClick(button, Qt::LeftButton);
    ASSERT_TRUE(seen);
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0], "A5h");
    EXPECT_EQ(shown[1], "AXh");
    // ev points into the live blob, so this compares the bytes as they are after Cancel, with 11h
    // typed but dropped.
    EXPECT_EQ(eventBytes(ev), defined);

    // The page's OK arms the event: it goes into object slot 0 of the block.
    dlg->SettingOK();
    EXPECT_TRUE(m.param()->TriggerSelect() & T1STrigEventTrigger);
    const std::vector<quint8> block = m.block();
    ASSERT_EQ(block.size(), 538u);
    // Slot 0 starts at byte 120 of the block, and the event is copied there unchanged.
    EXPECT_EQ(eventBytes(block.data() + 120), defined);

    // Unchecked, the button is disabled and no dialog opens.
    QTest::mouseClick(box, Qt::LeftButton);
    EXPECT_FALSE(box->isChecked());
    EXPECT_FALSE(button->isEnabled());
}

TEST(T1SSetDlg, AnEventNotDefinedOpensAtItsDefaults)
{
    Module m;
    // Bytes in the event area without the defined flag are not shown: OK
    // gives back the defaults (every byte open).
    quint8 *b = m.param()->Blob();
    // Stray bytes inside the event area while its defined flag is still 0.
    b[F::Event + 5] = 0x12;
    b[F::Event + 11] = 0xFF;
    auto dlg = m.dialog();
    dlg->show();
    child<QGroupBox>(dlg.get(), "gbTriggerSettings")->setChecked(true);
    bool seen = false;
    std::vector<QString> shown;
    // Nothing is typed, so whatever OK stores comes from the dialog's starting values.
    answerEventDialog({}, "bnOK", &shown, {"in_DA1"}, &seen);
    QTest::mouseClick(child<QCheckBox>(dlg.get(), "gbAddrData"), Qt::LeftButton);
    ASSERT_TRUE(seen);
    EXPECT_EQ(shown.at(0), "XXh");
    const XBaseT1S_EventSlot *event = reinterpret_cast<const XBaseT1S_EventSlot *>(b + F::Event);
    EXPECT_EQ(event->abDaValue[0], 0);
    EXPECT_EQ(event->abDaMask[0], 0);
    // OK marks the event as defined even when each byte was left open.
    EXPECT_EQ(b[F::EventDefined], 1);
}
