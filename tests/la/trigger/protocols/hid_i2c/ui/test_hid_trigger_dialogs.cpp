// The HID over I2C trigger dialog and its event editor through their widgets:
// the defaults of a zeroed record, a round trip that keeps and clears what the
// trigger says, the data-pattern list and the R/W choice it sets, and the
// dialog run by the capture controller. Screenshots go to
// /tmp/pellucast-trigger-shots.

#include "la/capture/LaCapture.h"
#include "la/trigger/protocols/hid_i2c/HIDoverI2CClause.h"
#include "la/trigger/protocols/hid_i2c/ui/HIDoverI2C_TrigObjWidget.h"
#include "la/trigger/protocols/hid_i2c/ui/HIDoverI2C_Trigger.h"
#include "la/trigger/ui/ClauseTrigRegistry.h"
#include "la/trigger/ui/ClauseWidgets.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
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

std::unique_ptr<TRIG_RECORD> zeroRecord()
{
    auto r = std::make_unique<TRIG_RECORD>();
    std::memset(static_cast<void*>(r.get()), 0, sizeof(TRIG_RECORD));
    r->i32TrigType = LaTrigHIDoverI2C;
    r->u64SampleRate = 100000000;
    return r;
}

QByteArray bytesOf(const TRIG_RECORD& r) { return QByteArray(reinterpret_cast<const char*>(r.bytes()), kTrigRecordSize); }

HIDoverI2C_TrigObjWidget* editorOf(HIDoverI2C_Trigger& dlg, int i)
{
    return static_cast<HIDoverI2C_TrigObjWidget*>(dlg.hidClause()->event(i)->editor()->widget());
}

} // namespace

TEST(HidTriggerDialog, OpensOnAZeroedRecordWithItsDefaults)
{
    auto rec = zeroRecord();
    HIDoverI2C_Trigger dlg(rec.get(), 0, 8, nullptr);
    EXPECT_TRUE(child<QRadioButton>(&dlg, "raLaPort")->isChecked());
    EXPECT_EQ(child<QSpinBox>(&dlg, "spSCK")->value(), 0);
    EXPECT_EQ(child<QSpinBox>(&dlg, "spSDA")->value(), 1);
    EXPECT_EQ(child<QSpinBox>(&dlg, "spSCK")->maximum(), 7);
    for (const char* name : {"ckStart", "ckRStart", "ckStop", "ckACK", "ckNACK"})
        EXPECT_FALSE(child<QCheckBox>(&dlg, name)->isChecked()) << name;
    EXPECT_EQ(dlg.editorModel()->buttonsInUse(), 1);
    // The defaults of an event store kind 1 and nothing else.
    child<QPushButton>(&dlg, "bnOK")->click();
    const quint8* slot = rec->bytes() + Rec::Slots;
    EXPECT_EQ(slot[0], 0x01);
    for (int i = 1; i < 18; ++i)
        EXPECT_EQ(slot[i], 0) << i;
    EXPECT_EQ(rec->bytes()[HidTrigRec::AddrMode], 0);
    EXPECT_EQ(rec->bytes()[HidTrigRec::DescriptorIndex], 0);
}

TEST(HidTriggerDialog, RoundTripKeepsAndClearsWhatTheTriggerSays)
{
    auto rec = zeroRecord();
    DefaultRecord(*rec, false);
    rec->i32TrigType = LaTrigHIDoverI2C;
    rec->u32Flags |= kTrigFlagValid;
    rec->u16Format = 55;
    quint8* r = rec->bytes();
    r[Rec::Simple] = 0xE1;                  // bits 0, 5, 6, 7
    r[Rec::ViolationFlags] = 0xF3;          // bit 5 from an I2C trigger; bits 6, 7
    for (int o = 337; o < 344; ++o)
        r[o] = quint8(o);
    for (int o = 346; o < 363; ++o)
        r[o] = quint8(o);
    trigWriteU32(*rec, Rec::SclChannel, 3);
    trigWriteU32(*rec, Rec::SdaChannel, 9);
    const QByteArray before = bytesOf(*rec);
    {
        HIDoverI2C_Trigger dlg(rec.get(), 0, 16, nullptr);
        child<QCheckBox>(&dlg, "ckStop")->click();
        child<QPushButton>(&dlg, "bnCancel")->click();
    }
    EXPECT_EQ(bytesOf(*rec), before) << "Cancel leaves the caller's record";

    HIDoverI2C_Trigger dlg(rec.get(), 0, 16, nullptr);
    EXPECT_TRUE(child<QCheckBox>(&dlg, "ckStart")->isChecked());
    child<QPushButton>(&dlg, "bnOK")->click();
    EXPECT_EQ(rec->u16Format, kTrigFormatClause);
    EXPECT_EQ(r[Rec::Simple], 0xA1) << "bit 6 cleared; 0, 5 and 7 kept";
    EXPECT_EQ(r[Rec::ViolationFlags], 0x13) << "bits 5 to 7 cleared";
    for (int o = 337; o < 344; ++o)
        EXPECT_EQ(r[o], quint8(o)) << o;
    for (int o = 346; o < 363; ++o)
        EXPECT_EQ(r[o], quint8(o)) << o;
    std::unique_ptr<quint8[]> buf(dlg.buildFwBuffer());
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(buf.get()), 4).toHex(), QByteArray("08000002"));
    EXPECT_EQ(dlg.usedChannels(), (QList<int>{3, 9}));
}

TEST(HidTriggerDialog, PatternListSetsTheReadDirection)
{
    auto rec = zeroRecord();
    HIDoverI2C_Trigger dlg(rec.get(), 0, 16, nullptr);
    HIDoverI2C_TrigObjWidget* ed = editorOf(dlg, 0);
    auto* pattern = child<QComboBox>(ed, "cbDescriptor");
    auto* rw = child<QComboBox>(ed, "cbAddr_RW");
    auto* mode = child<QComboBox>(ed, "cbAddressMode");
    auto* addr = child<QLineEdit>(ed, "edAddr_Value");
    ASSERT_EQ(pattern->count(), 60);
    pattern->setCurrentIndex(2);
    EXPECT_EQ(pattern->currentText(), QStringLiteral("USAGE_PAGE (05h)")) << "the separator never stays";
    EXPECT_EQ(rw->currentText(), QStringLiteral("Read"));
    rw->setCurrentIndex(0);
    pattern->setCurrentIndex(pattern->findText(QStringLiteral("REPORT_ID (85h)")));
    EXPECT_EQ(rw->currentText(), QStringLiteral("Read"));
    rw->setCurrentIndex(2);   // the user may change it afterwards
    mode->setCurrentIndex(2);
    EXPECT_EQ(addr->text(), QStringLiteral("XXXh"));
    mode->setCurrentIndex(0);
    EXPECT_EQ(addr->text(), QStringLiteral("XXh"));
    mode->setCurrentIndex(1);
    EXPECT_FALSE(rw->isEnabled());
    mode->setCurrentIndex(0);
    addr->setText(QStringLiteral("2Ch"));
    child<QPushButton>(&dlg, "bnOK")->click();
    const quint8* slot = rec->bytes() + Rec::Slots;
    EXPECT_EQ(slot[1], 0x58) << "2Ch written";
    EXPECT_EQ(slot[4], 0xFF);
    EXPECT_EQ(slot[8], 1);
    EXPECT_EQ(slot[12], 0x85);
    EXPECT_EQ(rec->bytes()[HidTrigRec::DescriptorIndex], 53);

    HIDoverI2C_Trigger again(rec.get(), 0, 16, nullptr);
    HIDoverI2C_TrigObjWidget* ed2 = editorOf(again, 0);
    EXPECT_EQ(child<QComboBox>(ed2, "cbDescriptor")->currentText(), QStringLiteral("REPORT_ID (85h)"));
    EXPECT_EQ(child<QComboBox>(ed2, "cbAddr_RW")->currentText(), QStringLiteral("Write"))
        << "the stored R/W stays shown";
    EXPECT_EQ(child<QLineEdit>(ed2, "edAddr_Value")->text(), QStringLiteral("2Ch"));
}

TEST(HidTriggerDialog, ThroughTheCaptureController)
{
    LaCapture cap;
    cap.setClauseTriggerEditor(laRunClauseTriggerDialog);
    QSignalSpy mapping(&cap, &LaCapture::sig_UpdateMappingPort);
    whenModal([](QWidget* w) {
        EXPECT_EQ(w->windowTitle(), QStringLiteral("HIDoverI2C Trigger Settings"));
        auto* dlg = dynamic_cast<HIDoverI2C_Trigger*>(w);
        ASSERT_TRUE(dlg);
        child<QRadioButton>(dlg, "raI2CPort")->click();
        child<QCheckBox>(dlg, "ckStart")->click();
        HIDoverI2C_TrigObjWidget* e0 = editorOf(*dlg, 0);
        auto* pattern = child<QComboBox>(e0, "cbDescriptor");
        pattern->setCurrentIndex(1);
        // The shown dialog with the event's pattern list open, as the screen has them.
        QEvent enter(QEvent::Enter);
        QApplication::sendEvent(dlg->stateButton(0), &enter);
        pattern->showPopup();
        QApplication::processEvents();
        QDir().mkpath(QStringLiteral("/tmp/pellucast-trigger-shots"));
        QImage shot(dlg->grab().toImage());
        if (QWidget* list = pattern->view()->window()) {
            QPainter p(&shot);
            p.drawPixmap(list->mapToGlobal(QPoint()) - dlg->mapToGlobal(QPoint()), list->grab());
        }
        shot.save(QStringLiteral("/tmp/pellucast-trigger-shots/hid-trigger-pattern-list.png"));
        pattern->hidePopup();
        child<QPushButton>(dlg, "bnOK")->click();
    });
    cap.setInteractive(true);
    ASSERT_TRUE(cap.on_TriggerSetting(LaTrigHIDoverI2C)) << cap.lastTriggerError().toStdString();
    ASSERT_EQ(cap.trigBuffer().size(), 279);
    const quint8* buf = cap.trigBuffer().data();
    EXPECT_EQ(qFromLittleEndian<quint32>(buf), 0x80004000u);
    EXPECT_EQ(buf[116], 0x20);
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(buf + 135 + 8), 9).toHex(), QByteArray("0200001e000000ffff"));
    ASSERT_FALSE(mapping.isEmpty());
    EXPECT_TRUE(mapping.last().at(0).toBool());
    EXPECT_EQ(mapping.last().at(2).toInt(), 14);
}
