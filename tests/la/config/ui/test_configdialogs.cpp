#include "la/config/ui/GlitchFilterDlg.h"
#include "la/config/ui/LaBusSetting.h"
#include "la/config/ui/SWGlitchFilter.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

namespace {

// Runs the dialog modally and, once its loop runs, does `act` (which presses a button).
int runWith(QDialog &dlg, const std::function<void()> &act)
{
    QTimer::singleShot(0, &dlg, act);
    return dlg.exec();
}

void click(QWidget *w)
{
    ASSERT_NE(w, nullptr);
    QTest::mouseClick(w, Qt::LeftButton);
}

void screenshot(QWidget &w, const char *name)
{
    const QString dir = qEnvironmentVariable("PELLUCAST_SCREENSHOT_DIR");
    if (!dir.isEmpty())
        w.grab().save(dir + QLatin1Char('/') + QLatin1String(name) + QStringLiteral(".png"));
}

} // namespace

TEST(GlitchFilterDlgTest, EditsTheBlockThroughItsButtons)
{
    GlitchFilterData block;
    setGlitchFilterChannel(block, 3, true);
    block.value = 0x0102030405060700ull;   // width 0; the upper bytes are carried along
    GlitchFilterDlg dlg(block, 200000000, 16);
    auto *slider = dlg.findChild<QSlider *>("hlFilterValue");
    auto *label = dlg.findChild<QLabel *>("lbFilterValue");
    ASSERT_TRUE(slider && label);
    EXPECT_EQ(slider->value(), 1) << "width 0 opens at the slider's minimum";
    EXPECT_EQ(label->text(), "5 ns");
    EXPECT_TRUE(dlg.channelBox(3)->isChecked());
    EXPECT_EQ(dlg.channelBox(9)->text(), "Ch 9");
    slider->setValue(7);
    EXPECT_EQ(label->text(), "35 ns");
    dlg.show();
    screenshot(dlg, "glitch_filter_dialog");
    const int r = runWith(dlg, [&] {
        click(dlg.findChild<QPushButton *>("bnClear"));
        dlg.channelBox(9)->setChecked(true);
        click(dlg.findChild<QPushButton *>("bnOK"));
    });
    EXPECT_EQ(r, QDialog::Accepted);
    const GlitchFilterData out = dlg.block();
    EXPECT_EQ(out.channels[0], 0);
    EXPECT_EQ(out.channels[1], 0x02) << "channel 9 is bit 1 of byte 1";
    EXPECT_EQ(out.value, 0x0102030405060707ull);
}

TEST(GlitchFilterDlgTest, CancelAndEmptyMask)
{
    GlitchFilterData block;
    setGlitchFilterChannel(block, 0, true);
    block.value = 1;
    {
        GlitchFilterDlg dlg(block, 333000000, 16);   // the timing clock of 400 MHz
        EXPECT_EQ(dlg.findChild<QLabel *>("lbFilterValue")->text(), "3.003 ns");
        const int r = runWith(dlg, [&] {
            click(dlg.findChild<QPushButton *>("bnSetAll"));
            click(dlg.findChild<QPushButton *>("bnCancel"));
        });
        EXPECT_EQ(r, QDialog::Rejected);
    }
    GlitchFilterDlg dlg(block, 200000000, 16);
    runWith(dlg, [&] {
        click(dlg.findChild<QPushButton *>("bnClear"));
        click(dlg.findChild<QPushButton *>("bnOK"));
    });
    EXPECT_FALSE(glitchFilterActive(dlg.block()));
    EXPECT_EQ(glitchFilterSummary(200000000, dlg.block()), "Disabled");
}

TEST(SWGlitchFilterTest, AcceptedOnlyWhenOkFindsAChange)
{
    SWGlitchFilter dlg;
    dlg.fChEnable[2] = 1;
    dlg.iType = 2;
    dlg.dValue = 2.5;
    dlg.setSettings(16, 200000000);
    auto *spin = dlg.findChild<QDoubleSpinBox *>("spValue");
    auto *type = dlg.findChild<QComboBox *>("cbType");
    auto *limit = dlg.findChild<QLabel *>("lbFilterTimeLimit");
    EXPECT_DOUBLE_EQ(spin->value(), 2.5);
    EXPECT_EQ(spin->decimals(), 6);
    EXPECT_FALSE(limit->isHidden());
    dlg.show();
    screenshot(dlg, "software_glitch_filter_dialog");
    EXPECT_EQ(runWith(dlg, [&] { click(dlg.findChild<QPushButton *>("pbOk")); }), QDialog::Rejected) << "no change";
    EXPECT_EQ(runWith(dlg, [&] {
                  click(dlg.findChild<QPushButton *>("pbSetAll"));
                  click(dlg.findChild<QPushButton *>("pbOk"));
              }),
              QDialog::Accepted);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(dlg.fChEnable[i], 1);
    // The sample unit: 2 .. 1,000,000 whole samples, no time limit text.
    type->setCurrentIndex(0);
    EXPECT_EQ(spin->minimum(), 2);
    EXPECT_EQ(spin->maximum(), 1000000);
    EXPECT_TRUE(limit->isHidden());
    EXPECT_DOUBLE_EQ(spin->value(), 3) << "2.5 clamped and rounded to whole samples";
    EXPECT_EQ(runWith(dlg, [&] { click(dlg.findChild<QPushButton *>("pbOk")); }), QDialog::Accepted);
    EXPECT_EQ(dlg.iType, 0);
    struct Unit {
        int index;
        double lo, hi;
        int decimals;
    } units[] = {{1, 1e-9, 1, 9}, {2, 1e-6, 1000, 6}, {3, 0.001, 1000000, 3}};
    for (const Unit &u : units) {
        type->setCurrentIndex(u.index);
        EXPECT_DOUBLE_EQ(spin->minimum(), u.lo);
        EXPECT_DOUBLE_EQ(spin->maximum(), u.hi);
        EXPECT_EQ(spin->decimals(), u.decimals);
    }
}

TEST(SWGlitchFilterTest, MoreThan128ChannelsGoOnDeviceTabs)
{
    SWGlitchFilter dlg;
    dlg.fChEnable[130] = 1;   // beyond what the caller fills: still shown as given
    dlg.setSettings(200, 0);
    ASSERT_NE(dlg.deviceTabs(), nullptr);
    EXPECT_EQ(dlg.deviceTabs()->count(), 2);
    EXPECT_EQ(dlg.deviceTabs()->tabText(1), "Device #2");
    EXPECT_TRUE(dlg.channelBox(130)->isChecked());
    EXPECT_EQ(dlg.channelBox(130)->parentWidget(), dlg.deviceTabs()->widget(1));
}

TEST(LaBusSettingTest, QuickSwapAndUserDefinedThroughTheButtons)
{
    CHINFO row;
    std::memset(static_cast<void *>(&row), 0, sizeof row);
    const qint32 ch[8] = {0, 1, 2, 3, 4, 5, 6, 3};
    row.setChannels(ch, 8);
    row.iLabelType = 1;
    row.uFlags = 0x4;
    LaBusSetting dlg(&row, 16, 1, false);
    EXPECT_EQ(dlg.channelButton(7)->text(), "3");
    EXPECT_EQ(dlg.channelButton(0)->text(), "12");
    EXPECT_TRUE(dlg.channelButton(7)->isEnabled());
    EXPECT_FALSE(dlg.channelButton(6)->isEnabled()) << "quick: only the MSB channel is chosen";
    EXPECT_TRUE(dlg.channelButton(8)->isHidden());
    dlg.show();
    screenshot(dlg, "bus_settings_dialog");
    const int r = runWith(dlg, [&] {
        click(dlg.findChild<QToolButton *>("bnBusHLSwap"));
        click(dlg.findChild<QToolButton *>("bnDelSignal"));
        click(dlg.findChild<QRadioButton *>("raUserDefined"));
        dlg.channelMenu(0)->actions().at(9)->trigger();
        click(dlg.findChild<QPushButton *>("pbOK"));
    });
    ASSERT_EQ(r, QDialog::Accepted);
    EXPECT_EQ(row.iChCount, 7);
    EXPECT_EQ(row.uFlags, 0x80u | 0x40u);
    EXPECT_EQ(row.piChList[0], 9);
    row.clear();
}

TEST(LaBusSettingTest, CancelLeavesTheRow)
{
    CHINFO row;
    std::memset(static_cast<void *>(&row), 0, sizeof row);
    LaBusSetting dlg(&row, 16, 1, false);
    EXPECT_EQ(dlg.layout().width, 8);
    runWith(dlg, [&] {
        click(dlg.findChild<QToolButton *>("bnAddSignal"));
        click(dlg.findChild<QPushButton *>("pbCancel"));
    });
    EXPECT_EQ(row.iChCount, 0);
    EXPECT_EQ(row.piChList, nullptr);
}
