// The capture configuration dialog (blob -> form -> blob through its real
// buttons) and the About box.

#include "pa/framework/ProtocolBases.h"
#include "pa/framework/ui/PAAboutDlg.h"
#include "pa/framework/ui/PAConfigDlg.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QTest>
#include <QTimer>

#include <array>

namespace C = PAConfig;

namespace {
struct Blob {
    Blob() { data.fill(0); }
    quint32 u32(int off) const { return PAGetLE<quint32>(data.data(), off); }
    void set(int off, quint32 v) { PASetLE<quint32>(data.data(), off, v); }
    std::array<quint8, 120> data;
};
template <class T> T *child(QWidget &w, const char *name)
{
    T *c = w.findChild<T *>(QString::fromLatin1(name));
    EXPECT_NE(c, nullptr) << name;
    return c;
}
} // namespace

TEST(PAConfigDlg, OpensOnTheBlobAndOkWritesTheForm)
{
    Blob b;
    b.data[C::Repeat] = 1;
    b.set(C::RepeatTimes, 3);
    b.data[C::PCRAMLimit] = 1;
    b.set(C::PCRAMPercent, 50);
    b.data[C::LineNumLimit] = 1;
    b.set(C::LineNumMode, 2);
    b.set(C::LineNumCustom, 777777);
    PAConfigDlg dlg(b.data.data(), 2048000);
    EXPECT_EQ(dlg.windowTitle(), "Configuration");
    EXPECT_TRUE(child<QCheckBox>(dlg, "m_cbRepeat")->isChecked());
    EXPECT_TRUE(child<QSpinBox>(dlg, "m_sbRepeat_TimesEd")->isEnabled());
    EXPECT_EQ(child<QSpinBox>(dlg, "m_sbRepeat_TimesEd")->value(), 3);
    EXPECT_EQ(child<QLabel>(dlg, "m_PCRAM_AvaiableMem")->text(), "1000 MB");
    EXPECT_TRUE(child<QRadioButton>(dlg, "m_cbLineNum_Min")->isChecked());
    EXPECT_FALSE(child<QSpinBox>(dlg, "m_cbLineNum_CustEd")->isEnabled());
    EXPECT_TRUE(child<QCheckBox>(dlg, "m_cbDeviceRAM")->isHidden());
    EXPECT_EQ(dlg.height(), 543 - 110);

    const QString shots = qEnvironmentVariable("PELLUCAST_SCREENSHOT_DIR");
    if (!shots.isEmpty())
        dlg.grab().save(shots + QStringLiteral("/pa_config_dialog.png"));
    child<QSlider>(dlg, "m_PCRAM_Slider")->setValue(25);
    EXPECT_EQ(child<QLabel>(dlg, "m_PCRAM_AvaiableMem")->text(), "500 MB");
    child<QSpinBox>(dlg, "m_sbRepeat_TimesEd")->setValue(9);
    child<QPushButton>(dlg, "bnOK")->click();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(b.data[C::Repeat], 1);
    EXPECT_EQ(b.u32(C::RepeatTimes), 9u);
    EXPECT_EQ(b.u32(C::PCRAMPercent), 25u);
    EXPECT_EQ(b.u32(C::LineNumMode), 2u);
    EXPECT_EQ(b.u32(C::LineNumCustom), 777777u);   // minimum chosen: the custom count stays
}

TEST(PAConfigDlg, CustomCountAndCancelAfterDefault)
{
    Blob b;
    b.data[C::LineNumLimit] = 1;
    b.set(C::LineNumMode, 1);
    b.set(C::LineNumCustom, 20000);
    b.set(C::PCRAMPercent, 80);
    const auto before = b.data;
    {
        PAConfigDlg dlg(b.data.data(), 1000);
        EXPECT_EQ(child<QLabel>(dlg, "m_PCRAM_AvaiableMem")->text(), "0 MB");   // under 1024 KB
        child<QPushButton>(dlg, "bnDefault")->click();
        EXPECT_FALSE(child<QCheckBox>(dlg, "m_cbLineNum")->isChecked());
        EXPECT_TRUE(child<QRadioButton>(dlg, "m_cbLineNum_Cust")->isChecked());
        EXPECT_EQ(child<QSpinBox>(dlg, "m_cbLineNum_CustEd")->value(), 1000000);
        child<QPushButton>(dlg, "bnCancel")->click();
    }
    EXPECT_EQ(b.data, before);
    {
        PAConfigDlg dlg(b.data.data(), 1000);
        child<QRadioButton>(dlg, "m_cbLineNum_Cust")->setChecked(true);
        EXPECT_TRUE(child<QSpinBox>(dlg, "m_cbLineNum_CustEd")->isEnabled());
        child<QSpinBox>(dlg, "m_cbLineNum_CustEd")->setValue(123456);
        child<QPushButton>(dlg, "bnOK")->click();
    }
    EXPECT_EQ(b.u32(C::LineNumMode), 0u);
    EXPECT_EQ(b.u32(C::LineNumCustom), 123456u);
    EXPECT_EQ(b.data[C::LineNumLimit], 1);
}

TEST(PAAboutDlg, ShowsTheTextsAndClosesOnAClick)
{
    PAAboutDlg dlg;
    EXPECT_EQ(dlg.windowTitle(), "About Protocol Analyzer");
    EXPECT_EQ(dlg.size(), QSize(395, 150));
    EXPECT_EQ(child<QLabel>(dlg, "verLabel")->text(), "Version : 0.0.0.3");
    EXPECT_FALSE(child<QLabel>(dlg, "nameLabel")->text().isEmpty());
    QTimer::singleShot(0, [&] { QTest::mouseClick(&dlg, Qt::LeftButton, {}, QPoint(200, 100)); });
    dlg.exec();
    EXPECT_FALSE(dlg.isVisible());
    QTimer::singleShot(0, [&] { child<QPushButton>(dlg, "pushButton")->click(); });
    dlg.exec();
    EXPECT_FALSE(dlg.isVisible());
}
