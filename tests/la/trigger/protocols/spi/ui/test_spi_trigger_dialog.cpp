// The SPI trigger dialog, driven through its widgets: the defaults of a
// cleared and of a preset record, the rows the word size leaves, value texts
// into words (a red word refused by OK with the field named), the output
// delay, the guard time reloaded exactly as saved, Cancel and an unchanged
// OK that keep the record, and the default buffer.

#include "la/trigger/protocols/spi/SpiClause.h"
#include "la/trigger/protocols/spi/ui/SPI_TrigObjWidget.h"
#include "la/trigger/protocols/spi/ui/SPI_Trigger.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

using namespace SpiTrig;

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
    r->i32TrigType = LaTrigSPI;
    r->u64SampleRate = 200000000;
    return r;
}

QByteArray bytesOf(const TRIG_RECORD& r) { return QByteArray(reinterpret_cast<const char*>(r.bytes()), kTrigRecordSize); }

} // namespace

TEST(SpiTriggerDialog, DefaultsOfClearedAndPresetRecords)
{
    auto rec = zeroRecord();
    SPI_Trigger dlg(rec.get(), 0, 32, nullptr);
    EXPECT_EQ(child<QSpinBox>(&dlg, "spClock")->value(), 1);
    EXPECT_EQ(child<QSpinBox>(&dlg, "spCS")->value(), 0);
    EXPECT_EQ(child<QSpinBox>(&dlg, "spData0")->value(), 2);
    EXPECT_EQ(child<QSpinBox>(&dlg, "spData1")->value(), 3);
    EXPECT_EQ(child<QSpinBox>(&dlg, "spData1")->maximum(), 15) << "only channels the masks can carry";
    EXPECT_TRUE(child<QCheckBox>(&dlg, "ckUseCS")->isChecked());
    EXPECT_EQ(child<QComboBox>(&dlg, "cbClockMode")->currentText(), QStringLiteral("Rising Edge"));
    EXPECT_EQ(child<QComboBox>(&dlg, "cbCSMode")->currentText(), QStringLiteral("Active Low"));
    EXPECT_EQ(child<QComboBox>(&dlg, "cbWordSize")->currentText(), QStringLiteral("8"));
    EXPECT_EQ(child<QLabel>(&dlg, "lbODLY")->text(), QStringLiteral("0 ns"));
    EXPECT_EQ(child<QPushButton>(&dlg, "bnFrameTime")->text(), QStringLiteral("us"));
    EXPECT_DOUBLE_EQ(child<QDoubleSpinBox>(&dlg, "spFrameTime")->value(), 10.0);
    EXPECT_FALSE(child<QGroupBox>(&dlg, "gbFrameTime")->isEnabled()) << "disabled while CS is used";
    EXPECT_EQ(dlg.editorModel()->buttonsInUse(), 1);

    // Unchecking CS enables the guard time and disables the CS channel.
    child<QCheckBox>(&dlg, "ckUseCS")->click();
    EXPECT_TRUE(child<QGroupBox>(&dlg, "gbFrameTime")->isEnabled());
    EXPECT_FALSE(child<QSpinBox>(&dlg, "spCS")->isEnabled());
    child<QSlider>(&dlg, "slODLY")->setValue(7);
    EXPECT_EQ(child<QLabel>(&dlg, "lbODLY")->text(), QStringLiteral("35 ns"));
    child<QPushButton>(&dlg, "bnOK")->click();
    EXPECT_EQ(rec->bytes()[Rec::Param0], 0x20) << "CS not used";
    EXPECT_EQ(rec->bytes()[Rec::Param1], 7);
    {
        SPI_Trigger again(rec.get(), 0, 16, nullptr);
        EXPECT_EQ(child<QSlider>(&again, "slODLY")->value(), 7);
        EXPECT_FALSE(child<QCheckBox>(&again, "ckUseCS")->isChecked());
    }

    // A preset record keeps its channels and shows the option defaults.
    auto preset = zeroRecord();
    SetConversionRecord(*preset, {9, 10, 11, 12});
    preset->u32Flags |= kTrigFlagValid;
    const QByteArray before = bytesOf(*preset);
    {
        SPI_Trigger p(preset.get(), 0, 16, nullptr);
        EXPECT_EQ(child<QSpinBox>(&p, "spClock")->value(), 12);
        EXPECT_EQ(child<QSpinBox>(&p, "spCS")->value(), 9);
        EXPECT_EQ(child<QSpinBox>(&p, "spData0")->value(), 10);
        EXPECT_EQ(child<QSpinBox>(&p, "spData1")->value(), 11);
        child<QPushButton>(&p, "bnCancel")->click();
    }
    EXPECT_EQ(bytesOf(*preset), before);
}

TEST(SpiTriggerDialog, WordSizeRowsAndValueTexts)
{
    auto rec = zeroRecord();
    SPI_Trigger dlg(rec.get(), 0, 16, nullptr);
    SPI_TrigObjWidget* ed = dlg.eventEditor(0);
    child<QComboBox>(&dlg, "cbWordSize")->setCurrentText(QStringLiteral("20"));
    EXPECT_EQ(ed->width(), 20);
    EXPECT_TRUE(ed->valueEdit(5)->isEnabled());
    EXPECT_FALSE(ed->valueEdit(6)->isEnabled()) << "128 / 20 = 6 rows";
    EXPECT_FALSE(ed->valueEdit(7)->isEnabled());
    child<QComboBox>(&dlg, "cbWordSize")->setCurrentText(QStringLiteral("32"));
    EXPECT_TRUE(ed->valueEdit(3)->isEnabled());
    EXPECT_FALSE(ed->valueEdit(4)->isEnabled());
    child<QComboBox>(&dlg, "cbWordSize")->setCurrentText(QStringLiteral("8"));

    struct Row {
        const char* text;
        quint32 value, mask;
    } rows[] = {{"A5h", 0xA5, 0xFF}, {"XXh", 0, 0}, {"5h", 0x05, 0xFF}, {"", 0, 0}, {"1X0Xb", 0x08, 0xFA}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.text);
        ed->valueEdit(0)->setText(QString::fromLatin1(r.text));
        ed->applyToObject();
        EXPECT_EQ(dlg.spiClause()->event(0)->valueWords[0], r.value);
        EXPECT_EQ(dlg.spiClause()->event(0)->maskWords[0], r.mask);
    }

    // A red word of an event in the program blocks OK and names the field.
    ed->valueEdit(1)->setText(QStringLiteral("G1h"));
    child<QRadioButton>(ed, "raFixOfs")->click();
    EXPECT_TRUE(child<QSpinBox>(ed, "spOffset")->isEnabled());
    dlg.show();
    ed->show();
    QApplication::processEvents();
    shot(ed, "spi-event-red");
    shot(&dlg, "spi-trigger");
    const QByteArray before = bytesOf(*rec);
    child<QPushButton>(&dlg, "bnOK")->click();
    EXPECT_NE(dlg.result(), QDialog::Accepted);
    EXPECT_TRUE(dlg.message().contains(QStringLiteral("Event 1, Data 2"))) << dlg.message().toStdString();
    EXPECT_TRUE(dlg.message().contains(QStringLiteral("G1h")));
    EXPECT_EQ(bytesOf(*rec), before);
    ed->valueEdit(1)->setText(QStringLiteral("3Ch"));
    ed->valueEdit(0)->setText(QStringLiteral("A5h"));
    child<QSpinBox>(ed, "spOffset")->setValue(2);
    child<QPushButton>(&dlg, "bnOK")->click();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    const quint8* s = rec->bytes() + Rec::Slots;
    EXPECT_EQ(s[0], 0x08) << "fixed offset";
    EXPECT_EQ(trigReadU16(*rec, Rec::Slots + 1), 31);
    EXPECT_EQ(s[3], 0x3C);
    EXPECT_EQ(s[4], 0xA5);
}

TEST(SpiTriggerDialog, GuardTimeReloadsAsSavedAndOkKeepsTheRecord)
{
    struct Row {
        quint32 ns;   // saved
        const char* shown;
        double shownValue;
    } rows[] = {{999, "ns", 999}, {10000, "us", 10}, {262143, "us", 262.143}, {0, "ns", 0}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.ns);
        auto rec = zeroRecord();
        {
            SPI_Trigger dlg(rec.get(), 0, 16, nullptr);
            child<QCheckBox>(&dlg, "ckUseCS")->click();
            child<QPushButton>(&dlg, "bnOK")->click();
        }
        trigWriteU16(*rec, Rec::Guard, quint16(r.ns & 0xFFFF));
        rec->bytes()[Rec::GuardHigh] = quint8(r.ns >> 16);
        SPI_Trigger dlg(rec.get(), 0, 16, nullptr);
        EXPECT_EQ(child<QPushButton>(&dlg, "bnFrameTime")->text(), QLatin1String(r.shown));
        EXPECT_DOUBLE_EQ(child<QDoubleSpinBox>(&dlg, "spFrameTime")->value(), r.shownValue);
        EXPECT_EQ(dlg.guardNs(), r.ns);
        const QByteArray before = bytesOf(*rec);
        child<QPushButton>(&dlg, "bnOK")->click();
        EXPECT_EQ(bytesOf(*rec).toHex(), before.toHex()) << "an unchanged OK keeps every byte";
    }
}

TEST(SpiTriggerDialog, DefaultBufferThroughTheDialog)
{
    auto rec = zeroRecord();
    SPI_Trigger dlg(rec.get(), 0, 16, nullptr);
    child<QPushButton>(&dlg, "bnOK")->click();
    std::unique_ptr<quint8[]> buf(dlg.buildFwBuffer());
    ASSERT_TRUE(buf);
    EXPECT_EQ(dlg.fwBufferLength(), 396);
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(buf.get()), 8).toHex(), QByteArray("0200010004000800"));
    // Guard 10 us = 2710h, word size 8; a saved record has no preset marker.
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(buf.get() + 109), 7).toHex(), QByteArray("00001027000800"));
}
