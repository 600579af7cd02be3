// The CAN trigger dialog, driven through its widgets: the defaults, rate
// texts, the port choice and its buffer, the sample point, the event editor's
// modes and identifier widths into the slot, the rates OK refuses, Cancel and
// an unchanged OK that keep the record, and the lengths at capture start.

#include "la/trigger/protocols/can/CanClause.h"
#include "la/trigger/protocols/can/ui/CAN_TrigObjWidget.h"
#include "la/trigger/protocols/can/ui/CAN_Trigger.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QtEndian>

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

using namespace CanTrig;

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

std::unique_ptr<TRIG_RECORD> zeroRecord()
{
    auto r = std::make_unique<TRIG_RECORD>();
    std::memset(static_cast<void*>(r.get()), 0, sizeof(TRIG_RECORD));
    r->i32TrigType = LaTrigCAN;
    r->u64SampleRate = 200000000;
    return r;
}

QByteArray bytesOf(const TRIG_RECORD& r) { return QByteArray(reinterpret_cast<const char*>(r.bytes()), kTrigRecordSize); }
bool isRed(QLineEdit* e) { return e->palette().color(QPalette::Text) == QColor(255, 0, 0); }

} // namespace

TEST(CanTriggerDialog, DefaultsRatesAndPort)
{
    EXPECT_EQ(CAN_Trigger::rateText(500000), QStringLiteral("500K"));
    EXPECT_EQ(CAN_Trigger::rateText(33300), QStringLiteral("33.30K"));
    EXPECT_EQ(CAN_Trigger::rateText(1500000), QStringLiteral("1.50M"));
    EXPECT_EQ(CAN_Trigger::rateText(20000), QStringLiteral("20K"));

    auto rec = zeroRecord();
    CAN_Trigger dlg(rec.get(), 32, nullptr);
    EXPECT_TRUE(child<QRadioButton>(&dlg, "raLaPort_3")->isChecked());
    EXPECT_EQ(child<QSpinBox>(&dlg, "spCH")->value(), 0);
    EXPECT_EQ(child<QSpinBox>(&dlg, "spCH")->maximum(), 15) << "only channels the mask can carry";
    EXPECT_EQ(child<QComboBox>(&dlg, "cbChInput")->currentText(), QStringLiteral("CAN L"));
    EXPECT_EQ(child<QComboBox>(&dlg, "cbDataRate")->currentText(), QStringLiteral("500K"));
    EXPECT_EQ(child<QComboBox>(&dlg, "cbDataRate")->count(), 10);
    EXPECT_EQ(child<QComboBox>(&dlg, "cbFDDataRate")->currentText(), QStringLiteral("5M"));
    EXPECT_EQ(child<QComboBox>(&dlg, "cbFDDataRate")->count(), 20);
    EXPECT_TRUE(child<QRadioButton>(&dlg, "raIsoCRC")->isChecked());
    EXPECT_EQ(child<QSlider>(&dlg, "m_sdSamplePoint")->value(), 80);
    EXPECT_EQ(child<QLabel>(&dlg, "m_txtSamplePoint")->text(), QStringLiteral("Sample Point [80%]"));
    EXPECT_FALSE(child<QGroupBox>(&dlg, "m_cbCANFD")->isChecked());

    // 250k and 1.5M as typed; the port with its buffer.
    child<QComboBox>(&dlg, "cbDataRate")->setEditText(QStringLiteral("250k"));
    child<QGroupBox>(&dlg, "m_cbCANFD")->setChecked(true);
    child<QComboBox>(&dlg, "cbFDDataRate")->setEditText(QStringLiteral("1.5M"));
    child<QSlider>(&dlg, "m_sdSamplePoint")->setValue(75);
    child<QRadioButton>(&dlg, "raCAN_Port")->click();
    EXPECT_FALSE(child<QSpinBox>(&dlg, "spCH")->isEnabled());
    EXPECT_FALSE(child<QComboBox>(&dlg, "cbChInput")->isEnabled());
    dlg.show();
    QApplication::processEvents();
    shot(&dlg, "can-trigger-port");
    child<QPushButton>(&dlg, "bnOK")->click();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(trigReadU32(*rec, Rec::BitRate), 250000u);
    EXPECT_EQ(trigReadU32(*rec, Rec::DataRate), 1500000u);
    EXPECT_EQ(trigReadU32(*rec, Rec::SamplePoint), 75u);
    std::unique_ptr<quint8[]> buf(dlg.buildFwBuffer());
    ASSERT_TRUE(buf);
    EXPECT_EQ(qFromLittleEndian<quint16>(buf.get()), 0x8000);
    EXPECT_EQ(dlg.usedChannels(), QList<int>{15});
    EXPECT_EQ(qFromLittleEndian<quint16>(buf.get() + 111), 800) << "200 MHz / 250 kbit/s";
    EXPECT_EQ(qFromLittleEndian<quint16>(buf.get() + 113), 600) << "at 75 %";

    // Reopened unchanged and confirmed: the record keeps every byte; Cancel too.
    const QByteArray before = bytesOf(*rec);
    {
        CAN_Trigger again(rec.get(), 16, nullptr);
        EXPECT_EQ(child<QComboBox>(&again, "cbFDDataRate")->currentText(), QStringLiteral("1.50M"));
        child<QPushButton>(&again, "bnOK")->click();
    }
    EXPECT_EQ(bytesOf(*rec).toHex(), before.toHex());
    {
        CAN_Trigger again(rec.get(), 16, nullptr);
        child<QPushButton>(&again, "bnDefault")->click();
        child<QPushButton>(&again, "bnCancel")->click();
    }
    EXPECT_EQ(bytesOf(*rec), before);

    // A saved sample point of 90 opens at 80.
    trigWriteU32(*rec, Rec::SamplePoint, 90);
    CAN_Trigger ninety(rec.get(), 16, nullptr);
    EXPECT_EQ(child<QSlider>(&ninety, "m_sdSamplePoint")->value(), 80);
}

TEST(CanTriggerDialog, EventEditorModesIntoTheSlot)
{
    auto rec = zeroRecord();
    CAN_Trigger dlg(rec.get(), 16, nullptr);
    CAN_TrigObjWidget* ed = dlg.eventEditor(0);
    QLineEdit* id = child<QLineEdit>(ed, "edID_Value");
    EXPECT_EQ(id->text(), QStringLiteral("XXXh"));
    EXPECT_FALSE(ed->dataBox(0)->isEnabled()) << "11-bit identifier only";
    id->setText(QStringLiteral("123h"));
    child<QComboBox>(ed, "cbTrigMode")->setCurrentIndex(Id29);
    EXPECT_EQ(id->text(), QStringLiteral("XXXXXXXXh"));
    id->setText(QStringLiteral("1FFFFFFFh"));
    EXPECT_FALSE(isRed(id));
    id->setText(QStringLiteral("3FFFFFFFh"));
    EXPECT_TRUE(isRed(id));
    ed->show();
    shot(ed, "can-event-red");
    child<QComboBox>(ed, "cbTrigMode")->setCurrentIndex(DataOnly);
    EXPECT_FALSE(id->isEnabled());
    EXPECT_EQ(id->text(), QStringLiteral("3FFFFFFFh")) << "kept";
    EXPECT_TRUE(ed->dataBox(0)->isEnabled());
    child<QComboBox>(ed, "cbTrigMode")->setCurrentIndex(Id11);
    id->setText(QStringLiteral("123h"));
    child<QPushButton>(&dlg, "bnOK")->click();
    const quint8* s = rec->bytes() + Rec::Slots;
    EXPECT_EQ(qFromLittleEndian<quint16>(s + 1), 0x2123);
    const quint64 q = qFromLittleEndian<quint64>(s + 3);
    EXPECT_EQ(q & 0x7FF, 0x7FFu);
    EXPECT_EQ((q >> 40) & 0x3FFFF, 0x3FFFFu) << "the zero high bits count as compared";
    EXPECT_EQ(s[11], 0) << "the disabled data boxes store don't care";
    EXPECT_EQ(s[19], 0);

    // Mode 29 bits and data, reopened as saved.
    {
        CAN_Trigger d2(rec.get(), 16, nullptr);
        CAN_TrigObjWidget* e = d2.eventEditor(0);
        child<QComboBox>(e, "cbTrigMode")->setCurrentIndex(Id29Data);
        child<QLineEdit>(e, "edID_Value")->setText(QStringLiteral("12345678h"));
        e->dataBox(0)->setText(QStringLiteral("A5h"));
        child<QSpinBox>(e, "spDataOfs")->setValue(63);
        child<QPushButton>(&d2, "bnOK")->click();
    }
    EXPECT_EQ(qFromLittleEndian<quint16>(s + 1), 0xE000 | 0x48D);
    EXPECT_EQ(qFromLittleEndian<quint64>(s + 3) >> 58, 63u);
    CAN_Trigger d3(rec.get(), 16, nullptr);
    CAN_TrigObjWidget* e = d3.eventEditor(0);
    EXPECT_EQ(child<QComboBox>(e, "cbTrigMode")->currentIndex(), int(Id29Data));
    EXPECT_EQ(child<QLineEdit>(e, "edID_Value")->text(), QStringLiteral("12345678h"));
    EXPECT_EQ(e->dataBox(0)->text(), QStringLiteral("A5h"));
}

TEST(CanTriggerDialog, OkRefusesRatesItCannotUseAndRescaleKeepsTheSamplePoint)
{
    struct Row {
        const char* rate;
        bool fd;
        const char* fdRate;
        const char* says;
    } rows[] = {{"fast", false, "5M", "bit rate is 0"}, {"0", false, "5M", "bit rate is 0"},
                {"500K", true, "none", "data-phase bit rate is 0"}, {"1000", false, "5M", "does not fit"}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.rate);
        auto rec = zeroRecord();
        const QByteArray before = bytesOf(*rec);
        CAN_Trigger dlg(rec.get(), 16, nullptr);
        child<QComboBox>(&dlg, "cbDataRate")->setEditText(QString::fromLatin1(r.rate));
        child<QGroupBox>(&dlg, "m_cbCANFD")->setChecked(r.fd);
        child<QComboBox>(&dlg, "cbFDDataRate")->setEditText(QString::fromLatin1(r.fdRate));
        child<QPushButton>(&dlg, "bnOK")->click();
        EXPECT_NE(dlg.result(), QDialog::Accepted);
        EXPECT_TRUE(dlg.message().contains(QLatin1String(r.says))) << dlg.message().toStdString();
        EXPECT_EQ(bytesOf(*rec), before);
    }
    // Rescaled at capture start: the user's 70 %, not a fixed 78.75 %.
    auto rec = zeroRecord();
    {
        CAN_Trigger dlg(rec.get(), 16, nullptr);
        child<QSlider>(&dlg, "m_sdSamplePoint")->setValue(70);
        child<QPushButton>(&dlg, "bnOK")->click();
        rec->u64SampleRate = 100000000;
        dlg.rescaleToSampleRate(rec.get());
    }
    EXPECT_EQ(trigReadU16(*rec, Rec::BitLength), 200);
    EXPECT_EQ(trigReadU16(*rec, Rec::SampleLength), 140);
}
