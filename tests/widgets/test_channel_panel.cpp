// Channel panel: configuration by the setting dialogs, the chosen port,
// channels and rate, the layout of the rows, and the data-rate detection on
// the demonstration instrument.

#include "widgets/cChannelWidget.h"

#include "core/device/DrvLib.h"
#include "pa/framework/PAServices.h"
#include "sim/core/SimDriverControl.h"
#include "sim/core/TrafficScenario.h"
#include "support/TestEnv.h"
#include "widgets/KvSpinBox.h"
#include "widgets/cDetectDataRate.h"
#include "widgets/cThresWidget.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QElapsedTimer>
#include <QGraphicsView>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QSignalSpy>
#include <QSlider>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>

namespace {

template <typename T>
T *child(const QWidget &w, const char *name)
{
    return w.findChild<T *>(QString::fromLatin1(name));
}

bool waitFor(const std::function<bool()> &done, int ms)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > ms)
            return false;
        QTest::qWait(20);
    }
    return true;
}

// Keeps the detection away from any device while the panel is exercised.
struct NoDevice {
    ~NoDevice() { cDetectDataRate::stopInstance(); }
};

TEST(ChannelPanel, FormMatchesItsLayout)
{
    NoDevice none;
    cChannelWidget panel;
    EXPECT_EQ(panel.size(), QSize(658, 266));
    EXPECT_EQ(child<QLabel>(panel, "m_Version")->text(), "");
    EXPECT_EQ(child<QLabel>(panel, "m_Freq")->text(), "--- KHz");
    EXPECT_EQ(child<QWidget>(panel, "m_LA_Port_Btn")->geometry(), QRect(QPoint(10, 60), QPoint(102, 86)));
    EXPECT_EQ(child<QWidget>(panel, "m_DetectDataRateWft")->geometry(), QRect(QPoint(310, 176), QPoint(620, 236)));
    for (const char *hidden : {"m_DataRateName", "m_DataRateEdit", "m_DataRateNameUnit", "m_DataRateCombo",
                               "m_GetBitrateBtn"})
        EXPECT_TRUE(child<QWidget>(panel, hidden)->isHidden()) << hidden;
}

TEST(ChannelPanel, ReturnsTheChosenPortChannelsAndRate)
{
    NoDevice none;
    cThresWidget thres;
    cChannelWidget panel;
    panel.m_protocolTag = 17;
    panel.setup(16, 2, 1, &thres, true, false);
    panel.setExtPortButton("I2C Port", true, true);
    panel.setInfoText("I2C Ver. 2.1");
    panel.setChannelName(0, "SCL");
    panel.setChannelName(1, "SDA");
    panel.setChannel(0, 4);
    panel.setChannel(1, 9);
    panel.setupDataRate("Data Rate:", true, 0);
    panel.setDataRate(400000);

    EXPECT_TRUE(panel.isExtPortSelected());
    EXPECT_EQ(child<QAbstractButton>(panel, "m_ExtnedPort_Btn")->text(), "I2C Port");
    EXPECT_EQ(child<QLabel>(panel, "m_Version")->text(), "I2C Ver. 2.1");
    EXPECT_EQ(panel.channel(0), 4);
    EXPECT_EQ(panel.channel(1), 9);
    EXPECT_EQ(panel.dataRate(), 400000);

    child<QAbstractButton>(panel, "m_LA_Port_Btn")->click();
    EXPECT_FALSE(panel.isExtPortSelected());
    panel.selectExtPort(true);
    EXPECT_TRUE(panel.isExtPortSelected());

    // A channel the device does not have is held to its last channel.
    panel.setChannel(1, 40);
    EXPECT_EQ(panel.channel(1), 15);
    // Rows that do not exist answer 0 and ignore writes.
    panel.setChannel(5, 3);
    EXPECT_EQ(panel.channel(5), 0);
    EXPECT_EQ(panel.channel(-1), 0);
}

TEST(ChannelPanel, RateFieldFollowsTheUnitMode)
{
    NoDevice none;
    const struct { int mode; bool edit; int written; const char *field; const char *unit; int read; } cases[] = {
        {0, true, 125000, "125", "Kbps", 125000}, {0, false, 125000, "125000", "bps", 125000},
        {1, false, 9600, "9600", "bps", 9600},     {2, false, 12000000, "12000", "Kbps", 12000000},
        {3, true, 200000, "100", "Kbps", 100000},  {4, true, 600000, "300", "Kbps", 600000},
        {5, true, 1000000, "1000", "KHz", 1000000},
    };
    for (const auto &c : cases) {
        cChannelWidget panel;
        panel.setup(16, 1, 0, nullptr, false, false);
        panel.setupDataRate("Baud Rate:", c.edit, c.mode);
        panel.setDataRate(c.written);
        const QString field = c.edit ? child<QLineEdit>(panel, "m_DataRateEdit")->text()
                                     : child<QComboBox>(panel, "m_DataRateCombo")->currentText();
        EXPECT_EQ(field, QString::fromLatin1(c.field)) << c.mode << c.edit;
        EXPECT_EQ(child<QLabel>(panel, "m_DataRateNameUnit")->text(), QString::fromLatin1(c.unit)) << c.mode;
        EXPECT_EQ(panel.dataRate(), c.read) << c.mode << c.edit;
        EXPECT_EQ(child<QLabel>(panel, "m_DataRateName")->text(), "Baud Rate:");
    }
}

TEST(ChannelPanel, ComboItemsOnlyWithoutTheEdit)
{
    NoDevice none;
    cChannelWidget panel;
    panel.setup(16, 1, 0, nullptr, false, false);
    panel.setupDataRate("Baud Rate:", true, 0);
    panel.addDataRateItem("9600");
    EXPECT_EQ(child<QComboBox>(panel, "m_DataRateCombo")->count(), 0);
    panel.setupDataRate("Baud Rate:", false, 0);
    panel.addDataRateItem("9600");
    panel.addDataRateItem("115200");
    EXPECT_EQ(child<QComboBox>(panel, "m_DataRateCombo")->count(), 2);
    EXPECT_EQ(child<QComboBox>(panel, "m_DataRateCombo")->geometry(), child<QLineEdit>(panel, "m_DataRateEdit")->geometry());
}

TEST(ChannelPanel, RowsAreLaidOutUnderThePortButtons)
{
    NoDevice none;
    cChannelWidget panel;
    panel.setup(16, 1, 3, nullptr, false, false);
    auto spins = panel.findChildren<KvSpinBox *>();
    ASSERT_EQ(spins.size(), 1);
    EXPECT_EQ(spins[0]->geometry(), QRect(132, 100, 48, 33));
    EXPECT_EQ(spins[0]->maximum(), 15);
    EXPECT_EQ(spins[0]->value(), 15);

    // Four rows do not fit above the separator: they share its height, at least 20 pixels each.
    panel.setup(8, 4, 3, nullptr, false, false);
    spins = panel.findChildren<KvSpinBox *>();
    ASSERT_EQ(spins.size(), 4);
    std::sort(spins.begin(), spins.end(), [](KvSpinBox *a, KvSpinBox *b) { return a->y() < b->y(); });
    EXPECT_EQ(spins[1]->y() - spins[0]->y(), (145 - 100) / 4);
    EXPECT_EQ(spins[0]->height(), 20);
    EXPECT_EQ(spins[0]->maximum(), 7);

    // Only LA channels: no port buttons, rows centred below the picture's top.
    cChannelWidget laOnly;
    laOnly.setup(16, 2, 0, nullptr, false, false);
    EXPECT_TRUE(child<QWidget>(laOnly, "m_LA_Port_Btn")->isHidden());
    EXPECT_TRUE(child<QWidget>(laOnly, "m_ExtnedPort_Btn")->isHidden());
    auto rows = laOnly.findChildren<KvSpinBox *>();
    ASSERT_EQ(rows.size(), 2);
    const int top = std::min(rows[0]->y(), rows[1]->y());
    EXPECT_EQ(top, 44 + (145 - 44 - 2 * 27) / 2);
    EXPECT_EQ(rows[0]->x(), 101);
}

TEST(ChannelPanel, ChannelNameLineAndOptionalRows)
{
    NoDevice none;
    cChannelWidget one;
    one.setup(16, 1, 0, nullptr, false, false);
    one.UpdateUI();
    EXPECT_TRUE(child<QLabel>(one, "m_ChName")->isHidden());

    cChannelWidget panel;
    panel.setup(16, 3, 0, nullptr, false, false);
    panel.setChannelName(0, "CLK");
    panel.setChannel(0, 3);
    panel.setOptionalRowCount(1);
    panel.UpdateUI();
    EXPECT_FALSE(child<QLabel>(panel, "m_ChName")->isHidden());
    EXPECT_EQ(child<QLabel>(panel, "m_ChName")->text(), "CLK [3]");
    EXPECT_FALSE(panel.areVisibleRowsChecked());
    panel.setRowChecked(2, true);
    EXPECT_TRUE(panel.areVisibleRowsChecked());
    panel.setRowChecked(2, false);
    auto spins = panel.findChildren<KvSpinBox *>();
    std::sort(spins.begin(), spins.end(), [](KvSpinBox *a, KvSpinBox *b) { return a->y() < b->y(); });
    EXPECT_FALSE(spins[2]->isEnabled());   // unchecked optional row
    EXPECT_TRUE(spins[0]->isEnabled());
    // Without a data-rate field the preview reaches the left edge.
    EXPECT_EQ(child<QWidget>(panel, "m_DetectDataRateWft")->x(), 10);
}

TEST(ChannelPanel, TheRatePreviewStaysClearOfTheRateFields)
{
    // The dialogs set the panel up in either order (the DP AUX one shows the
    // panel before it adds the rate field); the rate-detection box never
    // covers the rate field, its unit or the detection button.
    NoDevice none;
    const struct {
        int rows, connector;
        bool port, compact, edit, rateFirst;
    } cases[] = {
        {2, 5, false, false, true, false}, {2, 5, false, false, true, true},  {2, 5, true, false, true, false},
        {1, 0, false, false, false, false}, {2, 3, false, false, false, true}, {1, 2, false, false, false, false},
    };
    for (const auto &c : cases) {
        cThresWidget thres;
        cChannelWidget panel;
        panel.setup(16, c.rows, c.connector, &thres, c.port, c.compact);
        if (c.rateFirst)
            panel.setupDataRate("Data Rate:", c.edit, 5);
        panel.UpdateUI();
        if (!c.rateFirst)
            panel.setupDataRate("Data Rate:", c.edit, 5);
        const QRect preview = child<QWidget>(panel, "m_DetectDataRateWft")->geometry();
        for (const char *name : {"m_DataRateName", "m_DataRateEdit", "m_DataRateCombo", "m_DataRateNameUnit",
                                 "m_GetBitrateBtn"}) {
            const QWidget *w = child<QWidget>(panel, name);
            if (!w->isHidden())
                EXPECT_FALSE(preview.intersects(w->geometry()))
                    << name << " under the preview, rows " << c.rows << " rate first " << c.rateFirst;
        }
        EXPECT_EQ(preview.left(), child<QWidget>(panel, "m_ChName")->x()) << c.rows << " " << c.rateFirst;
    }
}

TEST(ChannelPanel, MarkersShowMissingAndUsedChannels)
{
    NoDevice none;
    cChannelWidget panel;
    panel.setup(8, 2, 3, nullptr, false, false);
    panel.setChannel(0, 1);
    panel.setChannel(1, 6);
    panel.UpdateUI();   // LA port: picture 0, 8 missing channels + 2 in use
    ASSERT_NE(panel.connectorView(), nullptr);
    EXPECT_EQ(panel.connectorView()->markerCount(), 10);
    panel.selectExtPort(true);
    panel.UpdateUI();   // protocol port: its own picture, fixed rows unmarked
    EXPECT_EQ(panel.connectorView()->markerCount(), 0);
    EXPECT_EQ(ChannelConnectorView::pinPosition(5), QPoint(2 * 31 + 37 + 1, 12));
    EXPECT_EQ(ChannelConnectorView::pinPosition(14), QPoint(7 * 31 + 37 + 3, 50));
}

TEST(ChannelPanel, ChannelsBeyondTheSixteenBitMaskAreRefused)
{
    NoDevice none;
    cChannelWidget panel;
    panel.setup(32, 1, 3, nullptr, false, false);
    panel.setChannel(0, 20);
    EXPECT_EQ(panel.channel(0), 20);
    panel.UpdateUI();
    EXPECT_EQ(panel.connectorView()->markerCount(), 0);   // no pin to mark, nothing missing
    cDetectDataRate::stopInstance();
    panel.startDetection(20, false);
    EXPECT_EQ(cDetectDataRate::instance(), nullptr);
    panel.startDetection(16, false);
    EXPECT_EQ(cDetectDataRate::instance(), nullptr);
}

TEST(ChannelPanel, RateTextTable)
{
    const struct { int r; bool freqOnly; int mode; const char *text; } cases[] = {
        {100000, false, 0, "50 KHz (100000 bps)"}, {100100, false, 0, "50 KHz (100 Kbps)"},
        {100100, false, 4, "100 KHz (50 Kbps)"},   {1999, false, 0, "999 Hz (1999 bps)"},
        {0, false, 0, "--- KHz"},                  {-1, false, 0, "--- KHz"},
        {115200, false, 0, "57 KHz (115 Kbps)"},   {115200, true, 0, "57 KHz"},
        {1999, true, 0, "999 Hz"},                 {2000, false, 0, "1 KHz (2000 bps)"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(cChannelWidget::rateText(c.r, c.freqOnly, c.mode), QString::fromLatin1(c.text)) << c.r;
}

TEST(ChannelPanel, PulseDurationTexts)
{
    const struct { quint64 ps; const char *text; } cases[] = {
        {1500, "1.5 ns"}, {999, "999 ps"}, {2000000000000ull, "2 S"}, {10000000, "10 us"},
        {8680000, "8.68 us"}, {1234567890, "1.235 ms"}, {1000, "1 ns"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(cDetectDataRate::formatPulseDuration(c.ps), QString::fromLatin1(c.text)) << c.ps;
}

TEST(ChannelPanel, BasicTriggerBlock)
{
    const QByteArray block = cDetectDataRate::basicTriggerBlock(2);
    ASSERT_EQ(block.size(), 256);
    auto byte = [&](int i) { return quint8(block.at(i)); };
    EXPECT_EQ(byte(11), 0x80);
    EXPECT_EQ(byte(20), 1);
    for (int i = 52; i < 116; ++i)
        EXPECT_EQ(byte(i), 0xFF) << i;
    EXPECT_EQ(byte(118), 1);
    EXPECT_EQ(byte(122), 1);
    EXPECT_EQ(byte(192), 4);
    int nonZero = 0;
    for (int i = 0; i < 256; ++i)
        nonZero += byte(i) != 0;
    EXPECT_EQ(nonZero, 1 + 1 + 64 + 1 + 1 + 1);
    // A channel beyond the 16-bit mask sets no bit at all.
    EXPECT_EQ(quint8(cDetectDataRate::basicTriggerBlock(16).at(192)), 0);
    EXPECT_EQ(quint8(cDetectDataRate::basicTriggerBlock(16).at(193)), 0);
}

// ---- on the demonstration instrument ------------------------------------------

struct DemoDevice {
    uint32_t slot = DrvLib::kNoDevice;
    DemoDevice()
    {
        if (!DrvLib::load())
            return;
        DevModelInfo record{};
        const int32_t model = DrvLib::paQueryDemoModel(0, &record, 0);
        DrvLib::connectDevice(&slot, -1, model, DrvLib::deviceFamily());
    }
    ~DemoDevice()
    {
        cDetectDataRate::stopInstance();
        if (slot != DrvLib::kNoDevice)
            DrvLib::paDisConnectDev(slot, false);
        DrvLib::unload();
    }
};

int countLines(const std::vector<std::string> &journal, const std::string &prefix)
{
    int n = 0;
    for (const std::string &line : journal)
        n += line.rfind(prefix, 0) == 0;
    return n;
}

TEST(ChannelPanelOnDemoDevice, DetectsTheUartRateAndStopsWithThePanel)
{
    testenv::ScopedTestFolder folder;
    DemoDevice demo;
    ASSERT_NE(demo.slot, DrvLib::kNoDevice);
    sim::DriverControl driver;
    ASSERT_TRUE(driver.isLoaded());
    driver.clearJournal();

    cThresWidget thres;
    auto *panel = new cChannelWidget;
    panel->setDevice(int(demo.slot));
    panel->m_protocolTag = 22;
    panel->setup(16, 2, 3, &thres, false, false);
    panel->setExtPortButton("RS485 Port", false, false);
    panel->setChannelName(0, "TX");
    panel->setChannelName(1, "RX");
    panel->setChannel(0, sim::channels::UartTx);
    panel->setChannel(1, 7);
    panel->setupDataRate("Baud Rate:", false, 0);
    panel->show();

    QLabel *freq = child<QLabel>(*panel, "m_Freq");
    const int trueRate = int(sim::kUartBaud);
    auto close = [&](int r) { return std::abs(r - trueRate) * 100 <= trueRate; };
    ASSERT_TRUE(waitFor(
        [&] {
            cDetectDataRate *d = cDetectDataRate::instance();
            return d && d->channel() == sim::channels::UartTx && close(d->lastMeasurement())
                   && freq->text() == "57 KHz (115 Kbps)";
        },
        20000))
        << freq->text().toStdString();
    EXPECT_TRUE(freq->styleSheet().isEmpty());

    // The measured rate lands in the rate field on one click.
    child<QAbstractButton>(*panel, "m_GetBitrateBtn")->click();
    EXPECT_TRUE(close(panel->dataRate())) << panel->dataRate();

    // The preview shows the captured signal in yellow.
    const QImage preview = child<QGraphicsView>(*panel, "m_DetectDataRateWft")->grab().toImage();
    int yellow = 0;
    for (int y = 0; y < preview.height(); ++y)
        for (int x = 0; x < preview.width(); ++x)
            yellow += preview.pixelColor(x, y) == QColor(Qt::yellow);
    EXPECT_GT(yellow, 50);

    // The detection was programmed for the chosen channel.
    const std::vector<std::string> journal = driver.journal();
    EXPECT_GE(countLines(journal, "paSetChMask(" + std::to_string(demo.slot) + ",4)"), 1);
    EXPECT_GE(countLines(journal, "paInitReadQueue(" + std::to_string(demo.slot) + ",2,16)"), 1);
    bool triggerSent = false;
    for (const sim::SentCommand &c : driver.sentCommands())
        triggerSent |= c.command == 1 && c.bytes.size() == 256 && c.bytes[192] == 4;
    EXPECT_TRUE(triggerSent);

    // Three channel changes within the settle time restart the detection once.
    driver.clearJournal();
    auto spins = panel->findChildren<KvSpinBox *>();
    std::sort(spins.begin(), spins.end(), [](KvSpinBox *a, KvSpinBox *b) { return a->y() < b->y(); });
    spins[0]->setValue(3);
    spins[0]->setValue(4);
    spins[0]->setValue(sim::channels::UartTx);
    // The one restart programs the device from its own thread: wait for it
    // (a loaded machine may take a while), then give a second restart time to
    // show up before counting.
    ASSERT_TRUE(waitFor([&] { return countLines(driver.journal(), "paSetSampleRate(") >= 1; }, 10000));
    QTest::qWait(400);
    EXPECT_EQ(countLines(driver.journal(), "paSetSampleRate("), 1);

    // Closing the panel ends the detection thread and closes the queue.
    QPointer<cDetectDataRate> detection = cDetectDataRate::instance();
    ASSERT_FALSE(detection.isNull());
    driver.clearJournal();
    delete panel;
    EXPECT_TRUE(detection.isNull());
    EXPECT_EQ(cDetectDataRate::instance(), nullptr);
    const std::vector<std::string> after = driver.journal();
    ASSERT_FALSE(after.empty());
    EXPECT_EQ(after.back(), "paCloseReadQueue(" + std::to_string(demo.slot) + ")");
}

TEST(ChannelPanelOnDemoDevice, NegativeThresholdReachesTheDriverSigned)
{
    testenv::ScopedTestFolder folder;
    DemoDevice demo;
    ASSERT_NE(demo.slot, DrvLib::kNoDevice);
    sim::DriverControl driver;
    driver.clearJournal();

    cThresWidget thres;
    thres.setThreshold(-1600);
    cChannelWidget panel;
    panel.setDevice(int(demo.slot));
    panel.setup(16, 1, 3, &thres, false, false);
    const std::string slot = std::to_string(demo.slot);
    ASSERT_TRUE(waitFor([&] { return countLines(driver.journal(), "paSetLAThreshold(" + slot + ",-1600)") > 0; },
                        5000));
    EXPECT_GE(countLines(driver.journal(), "paSetI2CThreshold(" + slot + ",-1600)"), 1);
}

TEST(ChannelPanelOnDemoDevice, DetectionKeepsToTheDeviceItWasStartedFor)
{
    testenv::ScopedTestFolder folder;
    DemoDevice demo;
    ASSERT_NE(demo.slot, DrvLib::kNoDevice);
    // A second page's device, with a read queue of its own.
    uint32_t other = DrvLib::kNoDevice;
    DevModelInfo record{};
    ASSERT_TRUE(DrvLib::connectDevice(&other, -1, DrvLib::paQueryDemoModel(0, &record, 0), DrvLib::deviceFamily()));
    sim::DriverControl driver;

    cThresWidget thres;
    auto *panel = new cChannelWidget;
    panel->setDevice(int(demo.slot));
    panel->setup(16, 1, 3, &thres, false, false);
    panel->setChannel(0, sim::channels::UartTx);
    panel->setupDataRate("Baud Rate:", false, 0);
    QLabel *freq = child<QLabel>(*panel, "m_Freq");
    ASSERT_TRUE(waitFor([&] { return freq->text() == "57 KHz (115 Kbps)"; }, 20000));

    // Another page drives its module while the dialog is open (its slot is
    // its own panel's; this panel keeps driving its own).
    driver.clearJournal();
    const std::string otherSlot = "(" + std::to_string(other) + ")";
    const std::string otherFirst = "(" + std::to_string(other) + ",";
    QTest::qWait(300);
    delete panel;
    const std::vector<std::string> journal = driver.journal();
    for (const std::string &line : journal)
        EXPECT_TRUE(line.find(otherSlot) == std::string::npos && line.find(otherFirst) == std::string::npos)
            << line;
    ASSERT_FALSE(journal.empty());
    EXPECT_EQ(journal.back(), "paCloseReadQueue(" + std::to_string(demo.slot) + ")");
    DrvLib::paDisConnectDev(other, false);
}

TEST(ChannelPanelOnDemoDevice, LostDeviceShowsNoRate)
{
    testenv::ScopedTestFolder folder;
    DemoDevice demo;
    ASSERT_NE(demo.slot, DrvLib::kNoDevice);
    sim::DriverControl driver;

    cThresWidget thres;
    cChannelWidget panel;
    panel.setDevice(int(demo.slot));
    panel.setup(16, 1, 3, &thres, false, false);
    panel.setChannel(0, sim::channels::UartTx);
    panel.setupDataRate("Baud Rate:", false, 0);
    QLabel *freq = child<QLabel>(panel, "m_Freq");
    ASSERT_TRUE(waitFor([&] { return freq->text() == "57 KHz (115 Kbps)"; }, 20000));

    ASSERT_TRUE(driver.setConnectStatus(demo.slot, -1));
    ASSERT_TRUE(waitFor([&] { return freq->text() == "--- KHz"; }, 5000));
    EXPECT_FALSE(child<QWidget>(panel, "m_GetBitrateBtn")->isEnabled());
    EXPECT_TRUE(freq->styleSheet().contains("red"));
    driver.setConnectStatus(demo.slot, 0);
}

} // namespace
