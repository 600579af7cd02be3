// What every protocol trigger dialog refuses at OK, through the dialogs the
// families register: a box whose text cannot be read (a letter in a value
// or number box, a value too wide for its box) keeps the dialog open, names
// the box in the message the user sees and marks it red, and the record
// stays as it came; the channel boxes offer only the 16 channels the
// firmware masks name; and the reason a record cannot be sent reaches the
// capture controller's refusal instead of a silent cancel.

#include "la/capture/LaCapture.h"
#include "la/trigger/TrigFamily.h"
#include "la/trigger/protocols/uart/UartClause.h"
#include "la/trigger/ui/ClauseAdvSetting.h"
#include "la/trigger/ui/ClauseWidgets.h"
#include "la/trigger/ui/ClauseTrigRegistry.h"
#include "la/trigger/ui/VirtualClauseTrig_UI.h"
#include "la/trigger/ui/VirtualSimpleTrig_UI.h"
#include "widgets/kVMessageBox.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>

namespace {

std::unique_ptr<TRIG_RECORD> freshRecord(qint32 type)
{
    auto r = std::make_unique<TRIG_RECORD>();
    std::memset(static_cast<void*>(r.get()), 0, sizeof(TRIG_RECORD));
    r->i32TrigType = type;
    r->u64SampleRate = 200000000;
    return r;
}

QByteArray bytesOf(const TRIG_RECORD& r) { return QByteArray(reinterpret_cast<const char*>(r.bytes()), kTrigRecordSize); }

std::unique_ptr<VirtualClauseTrig_UI> dialogOf(TRIG_RECORD* rec, int channels = 32)
{
    const ClauseTrigDialogFactory factory = clauseTrigDialogFactory(rec->i32TrigType);
    EXPECT_TRUE(factory) << rec->i32TrigType;
    return std::unique_ptr<VirtualClauseTrig_UI>(factory ? factory(rec, channels, true, nullptr) : nullptr);
}

QWidget* eventEditor(VirtualClauseTrig_UI* dlg, int i)
{
    cTrigObj* o = dlg->clause() ? dlg->clause()->object(i) : nullptr;
    return o && o->editor() ? o->editor()->widget() : nullptr;
}

bool isRed(const QLineEdit* e) { return e->palette().color(QPalette::Text) == QColor(255, 0, 0); }

// What the dialog said: its message line, or the last box it asked.
QString refusalOf(QWidget* dlg)
{
    if (auto* line = dlg->findChild<QLabel*>(QStringLiteral("lbMessage")))
        if (!line->text().isEmpty())
            return line->text();
    const QList<KvBoxResponder::Asked> asked = KvBoxResponder::asked();
    return asked.isEmpty() ? QString() : asked.last().text;
}

struct Responder {
    Responder() { KvBoxResponder::enable(); }
    ~Responder() { KvBoxResponder::disable(); }
};

} // namespace

TEST(TriggerRefusals, AnUnreadableBoxKeepsTheDialogOpenNamesAndMarksIt)
{
    struct Row {
        qint32 type;
        bool inEvent;          // the box is in event 1's editor (else in the dialog)
        const char* box;
        const char* text;
        const char* says;      // part of the message
        const char* combo;     // a dialog choice made first ("" none)
        int comboIndex;
    } rows[] = {
        {LaTrigI2C, true, "edAddr_Value", "zz", "Event 1, Address: \"zz\"", "", 0},
        {LaTrigI2C, true, "edData_Value2", "1FFh", "Data 2: \"1FFh\" is not a 8-bit value", "", 0},
        {LaTrigHIDoverI2C, true, "edAddr_Value", "zz", "Address: \"zz\"", "", 0},
        {LaTrigSMBus, true, "leAddr", "zz", "Address: \"zz\"", "", 0},
        {LaTrigPMBus, true, "leAddr", "FFh", "Address: \"FFh\" is not a 7-bit value", "", 0},
        {LaTrigI3C, true, "edAddr_Value", "zz", "Address: \"zz\"", "", 0},
        {LaTrigCAN, true, "edID_Value", "zz", "ID: \"zz\"", "", 0},
        {LaTrigLIN, true, "edID_Value", "zz", "ID: \"zz\"", "", 0},
        {LaTrigUART, true, "edData", "zz", "Data 1: \"zz\"", "", 0},
        {LaTrigModbus, true, "edData", "zz", "Data 1: \"zz\"", "cbMode", 1},
        {LaTrigUSB11, true, "edFrameNum", "zz", "Frame Number: \"zz\"", "", 0},
        {LaTrigUSBPD, true, "leMsgHeader", "zz", "Message Header: \"zz\"", "", 0},
        {LaTrigUSBPD, false, "leDatRate", "abc", "Data Rate: \"abc\" is not a number", "", 0},
        {LaTrigBissC, true, "leIDS", "zz", "IDS: \"zz\"", "", 0},
        {LaTrigBissC, false, "leBitLength", "abc", "Serial data length: \"abc\" is not a whole number", "", 0},
        {LaTrigDALI, false, "leDatRate", "abc", "Data Rate: \"abc\" is not a number", "", 0},
        {LaTrigMDIO, true, "edRegAdr1", "zz", "Register address: \"zz\"", "", 0},
        {LaTrigMDIO, true, "edData_Value1", "1g", "Data: \"1g\"", "", 0},
        {LaTrigDPAUX, false, "leDatRate", "abc", "Data Rate: \"abc\" is not a number", "", 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string(laTrigFamily(r.type) ? laTrigFamily(r.type)->name : "?") + " " + r.box);
        const Responder responder;
        auto rec = freshRecord(r.type);
        auto dlg = dialogOf(rec.get());
        ASSERT_TRUE(dlg);
        if (*r.combo) {
            auto* combo = dlg->findChild<QComboBox*>(QLatin1String(r.combo));
            ASSERT_TRUE(combo);
            combo->setCurrentIndex(r.comboIndex);
        }
        const QByteArray before = bytesOf(*rec);
        QWidget* where = r.inEvent ? eventEditor(dlg.get(), 0) : dlg.get();
        ASSERT_TRUE(where);
        auto* box = where->findChild<QLineEdit*>(QLatin1String(r.box));
        ASSERT_TRUE(box);
        ASSERT_TRUE(box->isEnabled());
        box->setText(QString::fromLatin1(r.text));
        auto* ok = dlg->findChild<QPushButton*>(QStringLiteral("bnOK"));
        ASSERT_TRUE(ok);
        QTest::mouseClick(ok, Qt::LeftButton);
        EXPECT_NE(dlg->result(), QDialog::Accepted);
        EXPECT_TRUE(refusalOf(dlg.get()).contains(QLatin1String(r.says))) << refusalOf(dlg.get()).toStdString();
        EXPECT_TRUE(isRed(box));
        EXPECT_EQ(bytesOf(*rec), before) << "the record stays as it came";
        if (r.inEvent)
            EXPECT_TRUE(box->isVisibleTo(dlg.get())) << "the event's editor is brought into view";

        // Mended, the same OK goes through.
        box->setText(QStringLiteral("12"));
        QTest::mouseClick(ok, Qt::LeftButton);
        EXPECT_EQ(dlg->result(), QDialog::Accepted) << refusalOf(dlg.get()).toStdString();
    }
}

// The refusal of a dialog without a message line is a message box the user
// closes with its button; the dialog stays open behind it.
TEST(TriggerRefusals, TheRefusalBoxIsClosedByItsButton)
{
    auto rec = freshRecord(LaTrigI2C);
    auto dlg = dialogOf(rec.get());
    ASSERT_TRUE(dlg);
    eventEditor(dlg.get(), 0)->findChild<QLineEdit*>(QStringLiteral("edAddr_Value"))->setText(QStringLiteral("zz"));
    QString said;
    auto* timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, [timer, &said] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box)
            return;
        timer->stop();
        timer->deleteLater();
        said = box->text();
        QTest::mouseClick(box->buttons().value(0), Qt::LeftButton);
    });
    timer->start(20);
    dlg->show();
    QTest::mouseClick(dlg->findChild<QPushButton*>(QStringLiteral("bnOK")), Qt::LeftButton);
    EXPECT_TRUE(said.startsWith(QStringLiteral("Event 1, Address: \"zz\""))) << said.toStdString();
    EXPECT_TRUE(dlg->isVisible());
    EXPECT_NE(dlg->result(), QDialog::Accepted);
}

TEST(TriggerRefusals, ChannelBoxesOfferTheSixteenChannelsTheMasksName)
{
    struct Row {
        qint32 type;
        const char* boxes[3];
    } rows[] = {{LaTrigDALI, {"spCCCH"}}, {LaTrigBissC, {"spMA", "spSLO"}}};
    for (const Row& r : rows) {
        auto rec = freshRecord(r.type);
        auto dlg = dialogOf(rec.get(), 32);
        ASSERT_TRUE(dlg);
        for (const char* name : r.boxes) {
            if (!name)
                continue;
            auto* box = dlg->findChild<QSpinBox*>(QLatin1String(name));
            ASSERT_TRUE(box) << name;
            EXPECT_EQ(box->maximum(), 15) << name;
        }
    }
    // I2S, the trigger without a program.
    auto rec = freshRecord(LaTrigI2S);
    const SimpleTrigDialogFactory factory = simpleTrigDialogFactory(LaTrigI2S);
    ASSERT_TRUE(factory);
    std::unique_ptr<VirtualSimpleTrig_UI> dlg(factory(rec.get(), 32, nullptr));
    for (const char* name : {"spSCK", "spWS", "spSD"})
        EXPECT_EQ(dlg->findChild<QSpinBox*>(QLatin1String(name))->maximum(), 15) << name;
}

// A record the family cannot send, set up in its dialog: OK is refused with
// the family's reason, where the dialog took it and the capture controller
// later failed to build it without a word.
TEST(TriggerRefusals, TheFamilysReasonReachesTheUserAtOK)
{
    struct Row {
        qint32 type;
        const char* box;
        const char* text;
        const char* says;
    } rows[] = {
        // 1 kHz at 200 MHz: 100000 samples a half bit, beyond the 16-bit count.
        {LaTrigDPAUX, "leDatRate", "1", "the data rate is too low for the sample rate"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.says);
        const Responder responder;
        auto rec = freshRecord(r.type);
        auto dlg = dialogOf(rec.get());
        ASSERT_TRUE(dlg);
        const QByteArray before = bytesOf(*rec);
        auto* box = dlg->findChild<QLineEdit*>(QLatin1String(r.box));
        ASSERT_TRUE(box);
        box->setText(QString::fromLatin1(r.text));
        auto* ok = dlg->findChild<QPushButton*>(QStringLiteral("bnOK"));
        QTest::mouseClick(ok, Qt::LeftButton);
        EXPECT_NE(dlg->result(), QDialog::Accepted);
        EXPECT_TRUE(refusalOf(dlg.get()).contains(QLatin1String(r.says))) << refusalOf(dlg.get()).toStdString();
        EXPECT_EQ(bytesOf(*rec), before) << "the record stays as it came";
    }
}

// A record the family cannot send, set up unseen (as the remote commands and
// the quick setup do): the family's reason is the refusal, where the
// controller took the failed build for a cancel and said nothing.
TEST(TriggerRefusals, TheFamilysReasonReachesTheCapturesRefusal)
{
    struct Row {
        qint32 type;
        std::function<void(TRIG_RECORD&)> spoil;
        const char* says;
    } rows[] = {
        {LaTrigUART, [](TRIG_RECORD& r) { trigWriteU32(r, UartTrig::Rec::BaudRate, 10); }, "10 bit/s is too slow"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.says);
        LaCapture cap;
        cap.setClauseTriggerEditor(laRunClauseTriggerDialog);
        // The family's saved trigger, as a capture file or an earlier page left it.
        ASSERT_TRUE(cap.on_TriggerSetting(r.type)) << cap.lastTriggerError().toStdString();
        TRIG_RECORD rec = cap.trigRecord();
        r.spoil(rec);
        ASSERT_TRUE(cap.savedTriggers().set(r.type, rec));
        ASSERT_TRUE(cap.on_TriggerSetting(LaTrigNone));
        QSignalSpy refused(&cap, &LaCapture::sig_TriggerRefused);
        EXPECT_FALSE(cap.on_TriggerSetting(r.type));
        ASSERT_EQ(refused.count(), 1);
        EXPECT_TRUE(refused.first().at(0).toString().contains(QLatin1String(r.says)))
            << refused.first().at(0).toString().toStdString();
    }
}

// The event panel of every family's dialog is in view: the form's Clause
// Trigger group holds the whole program editor (the event editor, its
// Advanced button, and the advanced panel once opened), where the UART,
// SPI and CAN dialogs cut their editors off on the right.
TEST(TriggerDialogLayout, TheEventPanelAndTheAdvancedPanelAreInView)
{
    for (qint32 type : {LaTrigUART, LaTrigSPI, LaTrigCAN, LaTrigModbus, LaTrigI2C, LaTrigDALI, LaTrigUSBPD,
                        LaTrigBissC, LaTrigLIN, LaTrigSENT, LaTrigPROFIBUS, LaTrigUSB11, LaTrigI3C, LaTrigHIDoverI2C,
                        LaTrigSMBus, LaTrigPMBus, LaTrigMDIO, LaTrigDPAUX}) {
        SCOPED_TRACE(laTrigFamily(type) ? laTrigFamily(type)->name : "?");
        auto rec = freshRecord(type);
        auto dlg = dialogOf(rec.get(), 16);
        ASSERT_TRUE(dlg);
        dlg->show();
        dlg->on_BtnTouch(dlg->stateButton(0));
        QApplication::processEvents();
        QWidget* group = dlg->editorHost()->parentWidget();
        const QRect view(group->mapTo(dlg.get(), QPoint(0, 0)), group->size());
        const auto inView = [&](QWidget* w) {
            return view.contains(QRect(w->mapTo(dlg.get(), QPoint(0, 0)), w->size()));
        };
        QWidget* editor = eventEditor(dlg.get(), 0);
        ASSERT_TRUE(editor->isVisible());
        EXPECT_TRUE(inView(editor)) << "the event editor";
        EXPECT_TRUE(inView(dlg->advancedButton())) << "the Advanced button";
        EXPECT_LE(view.right(), dlg->width()) << "the group inside the dialog";
        QTest::mouseClick(dlg->advancedButton(), Qt::LeftButton);
        QApplication::processEvents();
        const QRect grown(group->mapTo(dlg.get(), QPoint(0, 0)), group->size());
        const QWidget* panel = dlg->advancedPanel();
        EXPECT_TRUE(grown.contains(QRect(panel->mapTo(dlg.get(), QPoint(0, 0)), panel->size())))
            << "the advanced panel";
        EXPECT_LE(grown.right(), dlg->width()) << "the group inside the dialog";
    }
}
