#include "la/config/ui/LaConfigDlg.h"

#include <QComboBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

LaCaptureConfig base()
{
    LaCaptureConfig c;
    c.storeMode = 0;
    c.memorySizeMB = 500;
    c.freePcMemoryMB = 1000;
    c.deviceMemoryMB = 256;
    c.triggerPosition = 50;
    c.channelWidth = 16;
    c.channelCount = 16;
    c.sampleRate = 200000000;
    c.portMappingAvailable = true;
    c.portMapping = 0;
    c.channelWidthChoices = {16};
    c.trChannelWidthChoices = {16};
    return c;
}

template <typename T>
T *child(QWidget *w, const char *name)
{
    T *c = w->findChild<T *>(QLatin1String(name));
    EXPECT_NE(c, nullptr) << name;
    return c;
}

LaCaptureConfig pressOk(LaConfigDlg &dlg)
{
    QTimer::singleShot(0, &dlg, [&] { QTest::mouseClick(child<QPushButton>(&dlg, "okButton"), Qt::LeftButton); });
    EXPECT_EQ(dlg.exec(), QDialog::Accepted);
    return dlg.config();
}

} // namespace

TEST(LaConfigDlgTest, StoreModesOfferedAndReturned)
{
    struct Case {
        int mode;
        quint32 flags;
        const char *checked;
        int okMode;
        quint32 okFlags;
    } cases[] = {
        {0, 0, "raPCRAM", 0, 2},        // mode 0 always sets transitional storage
        {1, 0, "raLiveMode", 3, 0},
        {2, 0, "raLiveMode", 3, 0},
        {4, 2, "raLiveMode", 3, 2},     // live mode keeps the bit as it came
        {3, 0, "raLiveMode", 3, 0},
    };
    for (const Case &c : cases) {
        LaCaptureConfig cfg = base();
        cfg.storeMode = c.mode;
        cfg.captureFlags = c.flags;
        LaConfigDlg dlg(cfg);
        EXPECT_TRUE(child<QRadioButton>(&dlg, c.checked)->isChecked()) << c.mode;
        EXPECT_TRUE(child<QRadioButton>(&dlg, "raDeviceRAM")->isHidden());
        EXPECT_TRUE(child<QRadioButton>(&dlg, "raPCHDD")->isHidden());
        const LaCaptureConfig out = pressOk(dlg);
        EXPECT_EQ(out.storeMode, c.okMode) << c.mode;
        EXPECT_EQ(out.captureFlags, c.okFlags) << c.mode;
    }
}

TEST(LaConfigDlgTest, LiveModeHidesTriggerPositionAndStopCondition)
{
    LaCaptureConfig cfg = base();
    cfg.storeMode = 3;
    LaConfigDlg dlg(cfg);
    dlg.show();
    EXPECT_TRUE(child<QComboBox>(&dlg, "cbTrigPos")->isHidden());
    EXPECT_TRUE(child<QWidget>(&dlg, "horizontalFrame")->isHidden());
    EXPECT_TRUE(child<QLabel>(&dlg, "lbStopCond")->isHidden());
    EXPECT_EQ(child<QLabel>(&dlg, "lbRecordTime")->text(), "---");
    EXPECT_FALSE(child<QLabel>(&dlg, "lbRecordTime")->isEnabled());
    // Back to PC RAM: the stop condition returns.
    QTest::mouseClick(child<QRadioButton>(&dlg, "raPCRAM"), Qt::LeftButton);
    EXPECT_FALSE(child<QWidget>(&dlg, "horizontalFrame")->isHidden());
    EXPECT_FALSE(child<QComboBox>(&dlg, "cbTrigPos")->isHidden());
    const QString dir = qEnvironmentVariable("PELLUCAST_SCREENSHOT_DIR");
    if (!dir.isEmpty())
        dlg.grab().save(dir + QStringLiteral("/memory_usage_dialog.png"));
}

TEST(LaConfigDlgTest, MemoryAndTriggerPosition)
{
    LaCaptureConfig cfg = base();
    cfg.memorySizeMB = 5000;   // more than is free
    cfg.triggerPosition = 0;
    LaConfigDlg dlg(cfg);
    auto *slider = child<QSlider>(&dlg, "slMemory");
    EXPECT_EQ(slider->value(), 100);
    EXPECT_EQ(child<QComboBox>(&dlg, "cbTrigPos")->currentText(), "< 1%");
    EXPECT_EQ(child<QComboBox>(&dlg, "cbTrigPos")->count(), 11);
    slider->setValue(1);
    EXPECT_EQ(dlg.selectedMemoryMB(), 16) << "1 % of 1000 MB is 10 MB: at least 16";
    EXPECT_EQ(child<QProgressBar>(&dlg, "pbMemory")->format(), "16 MB (%v%)");
    slider->setValue(50);
    EXPECT_EQ(dlg.selectedMemoryMB(), 500);
    LaCaptureConfig c25 = base();
    c25.triggerPosition = 25;
    LaConfigDlg d25(c25);
    EXPECT_EQ(pressOk(d25).triggerPosition, 1) << "no entry for 25: the first entry";
    EXPECT_EQ(pressOk(dlg).memorySizeMB, 500);
}

TEST(LaConfigDlgTest, PortMappingEntries)
{
    struct Case {
        quint32 flags;
        QStringList texts;
    } cases[] = {
        {0, {"None", "I2C (Ch14, 15)"}},
        {0x40, {"None", "DP Aux (Ch15)", "I2C (Ch14, 15)", "10BASE-T1S (Ch15)"}},
        {0x43, {"None", "CAN (Ch15)", "DP Aux (Ch15)", "I2C (Ch14, 15)", "RS485/422 (Ch14, 15)", "10BASE-T1S (Ch15)"}},
    };
    for (const Case &c : cases) {
        LaCaptureConfig cfg = base();
        cfg.protocolPortFlags = c.flags;
        cfg.portMapping = 4;
        LaConfigDlg dlg(cfg);
        auto *box = child<QComboBox>(&dlg, "cbMapping");
        QStringList texts;
        for (int i = 0; i < box->count(); ++i)
            texts << box->itemText(i);
        EXPECT_EQ(texts, c.texts) << c.flags;
        EXPECT_EQ(pressOk(dlg).portMapping, c.flags & 0x40 ? 4 : -1) << c.flags;
    }
    LaCaptureConfig cfg = base();
    cfg.portMappingAvailable = false;
    cfg.portMapping = 2;
    LaConfigDlg dlg(cfg);
    EXPECT_TRUE(child<QComboBox>(&dlg, "cbMapping")->isHidden());
    EXPECT_EQ(pressOk(dlg).portMapping, 0);
}

TEST(LaConfigDlgTest, StreamSpeedWarningAndNumbers)
{
    struct Case {
        int mode;
        qint64 rate;
        bool warn;
    } cases[] = {{0, 20000000, true}, {3, 20000000, true}, {0, 18750000, false}, {3, 10000000, false}};
    for (const Case &c : cases) {
        LaCaptureConfig cfg = base();
        cfg.storeMode = c.mode;
        cfg.sampleRate = c.rate;
        LaConfigDlg dlg(cfg);
        EXPECT_EQ(!child<QLabel>(&dlg, "lbStreamSpeedWarning")->isHidden(), c.warn) << c.mode << " " << c.rate;
    }
    EXPECT_EQ(LaConfigDlg::numberText(1234.5), "1234.5");
    EXPECT_EQ(LaConfigDlg::numberText(16), "16");
    EXPECT_EQ(LaConfigDlg::numberText(12.50), "12.5");
}

TEST(LaConfigDlgTest, CancelKeepsTheRecord)
{
    LaCaptureConfig cfg = base();
    LaConfigDlg dlg(cfg);
    child<QSlider>(&dlg, "slMemory")->setValue(10);
    QTimer::singleShot(0, &dlg, [&] { QTest::mouseClick(child<QPushButton>(&dlg, "cancelButton"), Qt::LeftButton); });
    EXPECT_EQ(dlg.exec(), QDialog::Rejected);
    EXPECT_EQ(dlg.config().memorySizeMB, 500);
}
