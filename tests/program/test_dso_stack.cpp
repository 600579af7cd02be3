// An oscilloscope stacked with the demonstration instrument through the
// generic route, as a new user does it on a logic-analyzer page of the main
// window: the ribbon's "Stack EXT DSO" (pressed) opens "Stack External DSO
// Settings", Tektronix is chosen, Connect and OK are pressed; a trigger on a
// rising SCL edge, Run. The simulated Tektronix is reached through the
// stand-in VISA library and triggered by the analyzer's trigger output (the
// driver's control call). Its four channels become analog rows; the SCL
// channel's threshold crossings lie within one oscilloscope sample of the
// digital SCL row's edges; what the page draws: a row of a channel without
// samples says "No Waveform!!", a scale of 0 draws 1 V per division, the
// caption of 500 mV and position 15, the upward triangle of a zero level
// above the strip. Every brand on both routes through the page's buttons,
// with the instrument's volts and trigger; a second page beside a stacked
// one, a saved page file with its analog rows opened again, Interrupt and
// Stop during a stuck call, the activity monitor closed during a capture, a
// route switch keeping the chosen oscilloscope. And the program run as a
// process of its own for each brand, the oscilloscope a pellucast-dsosim
// started as the README says (--setup), which the driver tells of the
// trigger by its control command.

#include "dso/DsoActivity.h"
#include "dso/DsoCommandLog.h"
#include "dso/DsoSessionRunner.h"
#include "dso/DsoSettings.h"
#include "dso/DsoSimRig.h"
#include "dso/ui/DsoActivityDlg.h"
#include "dso/ui/DsoStackRouteDlg.h"
#include "dso/ui/cLaSetDsoStackDlg.h"
#include "program/DsoStackSteps.h"
#include "la/capture/LaCapture.h"
#include "la/store/LaCaptureSession.h"
#include "la/store/WfmList.h"
#include "la/trigger/BasicTrigForm.h"
#include "la/waveform/LaLabelTable.h"
#include "la/waveform/ui/LaRowPainters.h"
#include "la/waveform/ui/WaveformArea.h"
#include "la/window/ui/LaSubWindow.h"
#include "page/ribbon/LaToolBar.h"
#include "sim/core/TrafficScenario.h"
#include "app/StartPage.h"
#include "app/WynPageOps.h"
#include "support/LaPageFixture.h"
#include "support/ProgramRun.h"
#include "support/RemoteClient.h"
#include "widgets/kVMessageBox.h"

#include <QApplication>
#include <QAction>
#include <QPointer>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QImage>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QProcess>
#include <QUuid>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QReadLocker>
#include <QSplitter>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace {

using DsoStackV2::DsoChannelWaveform;
using namespace dsostack;

class DsoStackPage : public LaPageFixture {
protected:
    void SetUp() override
    {
        LaPageFixture::SetUp();
        dsotest::freshSettings();
        DsoStackV2::resetRouteCacheForTest();
        DsoStackV2::setUseV2(true);
        KvBoxResponder::enable();
    }
    void TearDown() override
    {
        ctl.setDsoTriggerHook(nullptr, nullptr);
        KvBoxResponder::disable();
        LaPageFixture::TearDown();
        DsoStackV2::resetRouteCacheForTest();
    }

    // The y range of the row's colour in its strip, right of the zero marker.
    static std::pair<int, int> traceSpan(const QImage &img, WaveformArea *area, int row)
    {
        const int top = area->rowTop(row), h = area->label(row).iHeight;
        const QColor c = laRowColor(area->label(row));
        int lo = -1, hi = -1;
        for (int y = top; y < top + h; ++y)
            for (int x = area->waveRect().left() + 16; x < area->waveRect().right() - 2; ++x)
                if (img.pixelColor(x, y) == c) {
                    lo = lo < 0 ? y : lo;
                    hi = y;
                    break;
                }
        return {lo, hi};
    }
};

TEST_F(DsoStackPage, ACaptureShowsTheOscilloscopesChannelsAlignedWithTheAnalyzer)
{
    dsosim::ScopeOptions o;
    o.brand = dsosim::Tektronix;
    o.recordLength = 10000;
    dsotest::SimRig rig(o);
    ASSERT_TRUE(rig.ok);
    rig.publish({QStringLiteral("USB0::0x0699::0x0408::C044114::INSTR")});
    ASSERT_TRUE(wireTrigger(ctl, rig.scope.get()));

    LaSubWindow *page = openThrough("bnAddLA");
    ASSERT_NE(page, nullptr);
    QMdiSubWindow *sub = win->pageArea()->subWindowList().value(0);
    ASSERT_TRUE(showEveryRow(sub, page));
    LaCapture *capture = page->captureEngine();
    WaveformArea *area = page->waveformArea();
    capture->setMemorySize(4 << 20);

    // "Stack EXT DSO" on the demonstration instrument opens the settings.
    QToolButton *stack = page->ribbon()->button("pbConnectDSO");
    ASSERT_TRUE(stack->isEnabled()) << "the demonstration instrument counts as one device";
    QString shownTitle;
    const QString model = stackThroughTheDialog(page, "Tektronix", "okButton", &shownTitle);
    EXPECT_EQ(shownTitle, QStringLiteral("Stack External DSO Settings"));
    EXPECT_EQ(model, QStringLiteral("MDO3024"));
    EXPECT_TRUE(KvBoxResponder::asked().isEmpty()) << KvBoxResponder::asked().value(0).text.toStdString();
    ASSERT_TRUE(waitUntil([&] { return capture->isDsoStacked() && analogRows(area).size() == 4; }, 20000));
    EXPECT_TRUE(stack->isChecked());
    EXPECT_EQ(page->ribbon()->findChild<QLabel *>(QStringLiteral("lbDSO_SN"))->text(), capture->dsoIdentity());

    const int scl = sim::channels::I2cScl;
    ASSERT_TRUE(triggerOnScl(capture));
    // The activity monitor from the ribbon follows the capture's exchanges.
    page->ribbon()->findChild<QPushButton *>(QStringLiteral("bnDsoActivity"))->click();
    auto *monitor = win->findChild<DsoActivityDlg *>(QStringLiteral("DsoActivityMonitor"));
    ASSERT_NE(monitor, nullptr);
    auto *history = monitor->findChild<QTableWidget *>(QStringLiteral("twHistory"));
    ASSERT_NE(history, nullptr);
    const int before = history->rowCount();
    const QString dir = qEnvironmentVariable("PELLUCAST_SCREENSHOT_DIR");
    page->ribbon()->button("bnLaStart")->click();
    bool grabbed = dir.isEmpty();
    ASSERT_TRUE(waitUntil([&] {
        if (!grabbed && page->isCapturing() && history->rowCount() > before) {
            monitor->grab().save(dir + QStringLiteral("/dso_activity.png"));
            sub->grab().save(dir + QStringLiteral("/dso_activity_page.png"));
            grabbed = true;
        }
        return !page->isCapturing();
    }, 90000)) << page->statusHistory().join('|').toStdString();
    EXPECT_GT(history->rowCount(), before) << "the capture's instrument calls";
    EXPECT_EQ(rig.scope->acquisitionState(), 3) << "completed by the analyzer's trigger";

    // Four analog rows, each with its channel's record.
    const std::vector<int> rows = analogRows(area);
    ASSERT_EQ(rows.size(), 4u);
    const QVector<DsoChannelWaveform> records = capture->dsoWaveforms();
    ASSERT_EQ(records.size(), 4);
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(area->label(rows[size_t(k)]).name(), QStringLiteral("EXT DSO CH%1").arg(k + 1));
        EXPECT_EQ(records[k].byteCount, 10000) << k;
    }

    // The digital SCL edges of the store and the analog SCL row's crossings
    // of the mid level, both on the page's time axis: the record's trigger
    // sample sits at the page's trigger.
    std::vector<qint64> digital;
    {
        WFM_LIST *store = area->store();
        QReadLocker lock(&store->rwLock);
        quint16 prev = 0;
        for (qint64 i = 0; i < store->count(); ++i) {
            quint16 s = 0;
            store->readSample(i, &s);
            if (i > 0 && ((s ^ prev) >> scl & 1))
                digital.push_back(qint64(store->timeAt(i)));
            prev = s;
        }
    }
    const DsoChannelWaveform &r = records[0];
    ASSERT_TRUE(area->m_trigValid);
    const qint64 trigger = area->m_trigPos;
    const qint64 dt = r.sampleIntervalPs;
    ASSERT_EQ(dt, 5000) << "the oscilloscope samples at the analyzer's rate";
    const qint64 base = trigger + area->dsoDelay() - qint64(r.triggerIndex) * dt;
    auto volts = [&](qint64 i) { return (r.gain * ((int(uchar(r.samples[int(i)])) - 128) - r.zeroCode) + r.offset) / 1000.0; };
    std::vector<qint64> analog;
    for (qint64 i = 1; i < r.sampleCount(); ++i)
        if ((volts(i - 1) < 1.65) != (volts(i) < 1.65))
            analog.push_back(base + i * dt);
    ASSERT_GT(analog.size(), 4u) << "SCL toggles around the trigger";
    const qint64 from = base + dt, until = base + (r.sampleCount() - 1) * dt;
    const size_t inRecord = size_t(std::count_if(digital.begin(), digital.end(), [&](qint64 t) { return t > from && t < until; }));
    EXPECT_EQ(analog.size(), inRecord) << "one crossing per digital edge";
    for (const qint64 t : analog) {
        const auto near = std::lower_bound(digital.begin(), digital.end(), t - dt);
        ASSERT_TRUE(near != digital.end()) << t;
        EXPECT_LE(std::llabs(*near - t), dt) << "analog crossing at " << t << " ps, digital edge at " << *near;
    }

    // What the page draws, 20 us around the trigger.
    ASSERT_TRUE(area->setTimeDivision(2000000));
    area->setViewStart(quint64(trigger - qint64(area->span() / 2)));
    QImage img = area->renderToImage();
    for (const int row : rows)
        EXPECT_NE(traceSpan(img, area, row).first, -1) << "row " << row << " draws its trace";
    const quint64 divisions[3] = {200000000, 20000000, 2000000};
    if (!dir.isEmpty())
        for (int z = 0; z < 3; ++z) {
            area->setTimeDivision(divisions[z]);
            area->setViewStart(quint64(qMax<qint64>(0, trigger - qint64(area->span() / 2))));
            sub->grab().save(dir + QStringLiteral("/analog_rows_%1.png").arg(z + 1));
        }

    // A row of a channel the oscilloscope has not recorded.
    CHINFO fifth = LaLabelTable::extDsoRecord(5);
    ASSERT_TRUE(area->onAddLabel(&fifth));
    fifth.clear();
    std::vector<int> byChannel(5, -1);   // row of EXT DSO CH1..CH5
    for (const int row : analogRows(area))
        byChannel[size_t(area->label(row).piChList[0] - kLaExtDsoChannelBase)] = row;
    ASSERT_EQ(std::count(byChannel.begin(), byChannel.end(), -1), 0);
    // Scale 0 on the SCL row, 500 mV per division and position 15 on the
    // ramp's row, a zero level six divisions up on the third row.
    CHINFO *table = area->labelTable();
    table[byChannel[0]].i64VoltDiv = 0;
    table[byChannel[1]].i64VoltDiv = 500000;
    table[byChannel[1]].iVoltOffset = 15;
    table[byChannel[2]].iVoltOffset = 60;
    ASSERT_TRUE(area->setTimeDivision(2000000));   // the rows are drawn again
    area->setViewStart(quint64(trigger - qint64(area->span() / 2)));
    img = area->renderToImage();
    if (!dir.isEmpty())
        img.save(dir + QStringLiteral("/analog_rows_edited.png"));
    for (const int row : byChannel)
        ASSERT_LE(area->rowTop(row) + area->label(row).iHeight, area->waveRect().bottom()) << "row " << row << " in view";
    // 1 V per division: SCL's 3.3 V swing spans 3.3 of the strip's eight divisions.
    const std::pair<int, int> swing = traceSpan(img, area, byChannel[0]);
    const int h = area->label(byChannel[0]).iHeight;
    EXPECT_NEAR(swing.second - swing.first, 3.3 * (h - 4) / 8.0, 2.0);
    EXPECT_EQ(drawnTexts(area, QStringLiteral("No Waveform!!")), 1) << "only the fifth row";
    EXPECT_EQ(drawnTexts(area, QStringLiteral("1 V/Div")), 3) << "the SCL row's scale 0 and the two rows left at 1 V";
    EXPECT_EQ(drawnTexts(area, QStringLiteral("500 mV/Div")), 1);
    EXPECT_EQ(drawnTexts(area, QStringLiteral("Offset 1.5 Scale")), 1);
    // The marker in the row's colour (the frame blends the row layer with
    // the stripes a little): inside the upward triangle the pixel is nearer
    // the row's colour than the strip's background, at the middle it is not.
    const auto distance = [](const QColor &a, const QColor &b) {
        return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
    };
    const int top = area->rowTop(byChannel[2]), left = area->waveRect().left();
    const QColor third = laRowColor(area->label(byChannel[2]));
    const QColor background = img.pixelColor(left + 60, top + 4);
    const QColor marker = img.pixelColor(left + 6, top + 4);
    EXPECT_LT(distance(marker, third), distance(marker, background)) << "the upward triangle at the strip's top left";
    const QColor middle = img.pixelColor(left + 3, top + area->label(byChannel[2]).iHeight / 2);
    EXPECT_GT(distance(middle, third), distance(middle, background)) << "no marker at the middle";
}

// The route a new user has, the dedicated one: the ribbon's "Stack EXT DSO",
// Keysight, Connect, OK; the Agilent/Keysight driver opens the simulated
// instrument and the capture shows its four channels as analog rows in the
// simulator's millivolts.
TEST_F(DsoStackPage, TheDefaultRouteShowsAKeysightsAnalogRows)
{
    DsoStackV2::resetRouteCacheForTest();
    dsotest::freshSettings();
    ASSERT_FALSE(DsoStackV2::useV2());
    dsosim::ScopeOptions o;
    o.brand = dsosim::Keysight;
    o.recordLength = 10000;
    o.keysightUnsignedAtStart = true;
    dsotest::SimRig rig(o);
    ASSERT_TRUE(rig.ok);
    rig.publish({QStringLiteral("USB0::0x2A8D::0x1766::MY58150001::INSTR")});
    ASSERT_TRUE(wireTrigger(ctl, rig.scope.get()));
    LaSubWindow *page = openThrough("bnAddLA");
    ASSERT_NE(page, nullptr);
    LaCapture *capture = page->captureEngine();
    WaveformArea *area = page->waveformArea();
    capture->setMemorySize(4 << 20);

    const QString model = stackThroughTheDialog(page, "Keysight");
    EXPECT_EQ(model, QStringLiteral("DSO-X 3024T"));
    EXPECT_TRUE(KvBoxResponder::asked().isEmpty()) << KvBoxResponder::asked().value(0).text.toStdString();
    ASSERT_TRUE(waitUntil([&] { return capture->isDsoStacked() && analogRows(area).size() == 4; }, 20000));
    const std::vector<std::string> opened = rig.scope->journal();
    EXPECT_EQ(std::count(opened.begin(), opened.end(), std::string("*idn?")), 2)
        << "the driver's identity query at Connect and the controller's check as it takes the connection over";

    ASSERT_TRUE(triggerOnScl(capture));
    page->ribbon()->button("bnLaStart")->click();
    ASSERT_TRUE(waitUntil([&] { return !page->isCapturing(); }, 90000)) << page->statusHistory().join('|').toStdString();
    EXPECT_EQ(rig.scope->acquisitionState(), 3) << "completed by the analyzer's trigger";

    const std::vector<int> rows = analogRows(area);
    ASSERT_EQ(rows.size(), 4u);
    const QVector<DsoChannelWaveform> records = capture->dsoWaveforms();
    ASSERT_EQ(records.size(), 4);
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(area->label(rows[size_t(k)]).name(), QStringLiteral("EXT DSO CH%1").arg(k + 1));
        ASSERT_EQ(records[k].byteCount, 10000) << k;
    }
    // The ramp of channel 2 as the row draws it.
    const DsoChannelWaveform &r = records[1];
    const double step = rig.scope->voltsPerCode(2) * 1000.0;
    for (int i = 0; i < 10000; i += 101)
        EXPECT_NEAR(r.gain * (r.rawAt(i) - 128 - r.zeroCode) + r.offset, rig.scope->sampleVolts(2, i) * 1000.0, step) << i;
}

// ---- every brand on both routes, through the page's buttons --------------

struct BrandRoute {
    const char *name;
    int simBrand;
    const char *line;
    const char *brandRow;   // the settings dialog's row
    bool generic;
    // The record's trigger sample lies this much before the instrument's
    // (the dedicated Tektronix driver's 74 ns input latency), picoseconds.
    double triggerLeadPs = 0;
    // The generic GW Instek device reads the words at 25 levels a division,
    // the family instrument sends them at 1/0.039: its rows are the
    // instrument's volts times this.
    double voltsFactor = 1.0;
};

// The simulated oscilloscope of a brand where the route finds it: the VISA
// brands through the stand-in library (USB, and the dialog's default TCP/IP
// address), GW Instek on a pseudo terminal as COM1, the own brand through
// its client library.
struct BrandSim {
    std::unique_ptr<dsotest::SimRig> rig;
    std::shared_ptr<dsosim::SimScope> scope;
    BrandSim(const BrandRoute &c)
    {
        dsosim::ScopeOptions o;
        o.brand = c.simBrand;
        o.modelLine = c.line;
        o.channels = 4;
        o.recordLength = 2000;
        o.sampleRate = 1e8;
        o.keysightUnsignedAtStart = true;
        if (c.simBrand == dsosim::Tektronix)
            o.identity = "TEKTRONIX,MDO3024,C012345,CF:91.1CT FV:v1.26";
        const dsosim::Wire wire = c.simBrand == dsosim::GwInstek ? dsosim::Wire::Serial : dsosim::Wire::Framed;
        rig = std::make_unique<dsotest::SimRig>(o, wire);
        scope = rig->scope;
        if (c.simBrand == dsosim::GwInstek)
            DsoStackV2::setComPortDevice(1, QString::fromStdString(rig->server->devicePath()));
        else if (c.simBrand == dsosim::Own)
            qputenv("PELLUCAST_SIM_KVVISA", QByteArray("127.0.0.1:") + QByteArray::number(rig->server->port()));
        else
            rig->publish({QStringLiteral("USB0::0x0001::0x0002::SIM%1::INSTR").arg(c.simBrand), QStringLiteral("TCPIP::192.168.1.3::INSTR")});
    }
    ~BrandSim() { qunsetenv("PELLUCAST_SIM_KVVISA"); }
};

double millivolts(const DsoChannelWaveform &r, qint64 i)
{
    return r.gain * (r.rawAt(i) - (r.isSixteenBit() ? 0 : 128) - r.zeroCode) + r.offset;
}

// Every sample of the record within two levels of the instrument's volts
// (times a factor); the number of samples that are not.
int samplesOff(const DsoChannelWaveform &r, const dsosim::SimScope &scope, int channel, double factor = 1.0)
{
    const double step = scope.voltsPerCode(channel) * 1000.0;
    int bad = 0;
    for (qint64 i = 0; i < r.sampleCount() && bad < 5; i += 37) {
        const double want = scope.sampleVolts(channel, i) * 1000.0 * factor;
        if (std::fabs(millivolts(r, i) - want) > 2 * step) {
            ++bad;
            ADD_FAILURE() << "channel " << channel << " sample " << i << ": " << millivolts(r, i) << " mV, the instrument " << want << " mV";
        }
    }
    return bad;
}

class DsoStackEveryBrand : public DsoStackPage, public ::testing::WithParamInterface<BrandRoute> {};

TEST_P(DsoStackEveryBrand, GoShowsTheChannelsAsAnalogRowsWithTheirVoltsAndTrigger)
{
    const BrandRoute &c = GetParam();
    DsoStackV2::resetRouteCacheForTest();
    DsoStackV2::setUseV2(c.generic);
    BrandSim sim(c);
    ASSERT_TRUE(sim.rig->ok);
    ASSERT_TRUE(wireTrigger(ctl, sim.scope.get()));
    LaSubWindow *page = openThrough("bnAddLA");
    ASSERT_NE(page, nullptr);
    LaCapture *capture = page->captureEngine();
    WaveformArea *area = page->waveformArea();
    capture->setMemorySize(4 << 20);

    const QString model = stackThroughTheDialog(page, c.brandRow);
    EXPECT_FALSE(model.isEmpty()) << "the dialog shows the model it connected";
    EXPECT_TRUE(KvBoxResponder::asked().isEmpty()) << KvBoxResponder::asked().value(0).text.toStdString();
    ASSERT_TRUE(waitUntil([&] { return capture->isDsoStacked() && analogRows(area).size() >= 4; }, 30000));
    EXPECT_EQ(page->ribbon()->findChild<QLabel *>(QStringLiteral("lbDSO_SN"))->text(), capture->dsoIdentity());

    triggerOnScl(capture);
    page->ribbon()->button("bnLaStart")->click();
    ASSERT_TRUE(waitUntil([&] { return !page->isCapturing(); }, 90000)) << page->statusHistory().join('|').toStdString();
    ASSERT_EQ(sim.scope->acquisitionState(), 3) << "completed by the analyzer's trigger";

    // The analog rows beside the logic rows, each with its record.
    const std::vector<int> rows = analogRows(area);
    ASSERT_GE(rows.size(), 4u);
    for (const int row : rows)
        EXPECT_GT(row, 0) << "below the logic rows";
    const QVector<DsoChannelWaveform> records = capture->dsoWaveforms();
    ASSERT_GE(records.size(), 4);
    // The ramp of channel 2, in the instrument's volts, its trigger sample at
    // the instrument's trigger.
    const DsoChannelWaveform &r = records[1];
    ASSERT_GT(r.sampleCount(), 1000);
    ASSERT_GT(r.sampleIntervalPs, 0);
    EXPECT_EQ(r.sampleIntervalPs, std::llround(sim.scope->sampleIntervalS() * 1e12)) << "the instrument's interval";
    EXPECT_EQ(r.triggerIndex, qint32(sim.scope->triggerIndex() - c.triggerLeadPs / double(r.sampleIntervalPs)));
    EXPECT_EQ(samplesOff(r, *sim.scope, 2, c.voltsFactor), 0);
    ctl.setDsoTriggerHook(nullptr, nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    BothRoutes, DsoStackEveryBrand,
    ::testing::Values(BrandRoute{"TektronixGeneric", dsosim::Tektronix, "MDO", "Tektronix", true},
                      BrandRoute{"TektronixDedicated", dsosim::Tektronix, "MDO", "Tektronix", false, 74000},
                      BrandRoute{"KeysightGeneric", dsosim::Keysight, "InfiniiVision", "Keysight", true},
                      BrandRoute{"KeysightDedicated", dsosim::Keysight, "InfiniiVision", "Keysight", false},
                      BrandRoute{"GwInstekGeneric", dsosim::GwInstek, "GDS-2204E", "GwInstek", true, 0, 1.0 / (25 * 0.039)},
                      BrandRoute{"GwInstekDedicated", dsosim::GwInstek, "GDS-2204E", "GwInstek", false},
                      BrandRoute{"RohdeSchwarzGeneric", dsosim::RohdeSchwarz, "RTM3004", "Rohde & Schwarz", true},
                      BrandRoute{"RohdeSchwarzDedicated", dsosim::RohdeSchwarz, "RTM3004", "Rohde & Schwarz", false},
                      BrandRoute{"LeCroyGeneric", dsosim::LeCroy, "HDO6104", "LeCroy", true},
                      BrandRoute{"LeCroyDedicated", dsosim::LeCroy, "HDO6104", "LeCroy", false},
                      BrandRoute{"TavikGeneric", dsosim::Own, "JX-2104A", "Tavik", true},
                      BrandRoute{"TavikDedicated", dsosim::Own, "JX-2104A", "Tavik", false}),
    [](const ::testing::TestParamInfo<BrandRoute> &info) { return std::string(info.param.name); });

// Two pages: the first stacks a Tektronix; the second captures without an
// oscilloscope and then tries a Keysight in its own dialog (Connect, then
// Cancel) and ends that; the first one's next capture still has its
// oscilloscope, with its volts. Saved, closed and opened again, the page
// shows the same analog rows.
TEST_F(DsoStackPage, ASecondPageLeavesTheStackAloneAndTheFileKeepsTheRows)
{
    dsosim::ScopeOptions tek;
    tek.brand = dsosim::Tektronix;
    tek.recordLength = 2000;
    dsotest::SimRig first(tek);
    dsosim::ScopeOptions ks = tek;
    ks.brand = dsosim::Keysight;
    ks.modelLine = "InfiniiVision";
    dsotest::SimRig second(ks);
    ASSERT_TRUE(first.ok && second.ok);
    first.publish({QStringLiteral("USB0::0x0699::0x0408::C044114::INSTR")});
    first.appendTable(QStringLiteral("USB0::0x2A8D::0x1766::MY58150001::INSTR framed:127.0.0.1:%1\n").arg(second.server->port()));
    ASSERT_TRUE(wireTrigger(ctl, first.scope.get()));

    LaSubWindow *stacked = openThrough("bnAddLA");
    ASSERT_NE(stacked, nullptr);
    stacked->captureEngine()->setMemorySize(4 << 20);
    ASSERT_EQ(stackThroughTheDialog(stacked, "Tektronix"), QStringLiteral("MDO3024"));
    ASSERT_TRUE(waitUntil([&] { return stacked->captureEngine()->isDsoStacked(); }, 20000));

    // A second page, from the start page's button as the first.
    auto *add = win->startPage()->findChild<QToolButton *>(QStringLiteral("bnAddLA"));
    ASSERT_NE(add, nullptr);
    add->setVisible(true);
    add->click();
    ASSERT_TRUE(waitUntil([&] { return win->pageArea()->subWindowList(QMdiArea::CreationOrder).size() == 2; }, 10000));
    auto *other = qobject_cast<LaSubWindow *>(win->pageArea()->subWindowList(QMdiArea::CreationOrder).value(1)->widget());
    ASSERT_NE(other, nullptr);
    ASSERT_NE(other, stacked);
    other->captureEngine()->setMemorySize(4 << 20);
    other->ribbon()->button("bnLaStart")->click();
    ASSERT_TRUE(waitUntil([&] { return !other->isCapturing(); }, 60000));
    const QString otherModel = stackThroughTheDialog(other, "Keysight", "cancelButton");
    EXPECT_EQ(otherModel, QStringLiteral("DSO-X 3024T"));
    EXPECT_FALSE(other->captureEngine()->isDsoStacked());

    // Back on the first page.
    QMdiSubWindow *firstSub = win->pageArea()->subWindowList().value(0);
    win->pageArea()->setActiveSubWindow(firstSub);
    ASSERT_TRUE(waitUntil([&] { return win->pageArea()->activeSubWindow() == firstSub; }, 5000));
    ASSERT_TRUE(stacked->captureEngine()->isDsoStacked());
    triggerOnScl(stacked->captureEngine());
    QAbstractButton *go = stacked->ribbon()->button("bnLaStart");
    ASSERT_TRUE(waitUntil([&] { return go->isEnabled() && go->isVisible(); }, 10000)) << "the first page's Go, once it is current again";
    go->click();
    ASSERT_TRUE(waitUntil([&] { return stacked->isCapturing(); }, 10000));
    ASSERT_TRUE(waitUntil([&] { return !stacked->isCapturing(); }, 60000)) << stacked->statusHistory().join('|').toStdString();
    ASSERT_EQ(first.scope->acquisitionState(), 3) << "the analyzer's trigger completed the first page's oscilloscope";
    const QVector<DsoChannelWaveform> records = stacked->captureEngine()->dsoWaveforms();
    ASSERT_EQ(records.size(), 4);
    ASSERT_GT(records[1].byteCount, 0);
    EXPECT_EQ(samplesOff(records[1], *first.scope, 2), 0);
    EXPECT_EQ(analogRows(stacked->waveformArea()).size(), 4u);

    // Save, close, open again.
    const QString file = QDir(testenv::rootFolder()).filePath(QStringLiteral("stacked.PLW"));
    WynPageOps::setFileDialogHook([&](bool, const QString &, const QString &, const QString &) { return file; });
    ASSERT_TRUE(WynPageOps::of(win.get())->onSave_triggered(firstSub));
    WynPageOps::setFileDialogHook({});
    ASSERT_GT(QFileInfo(file).size(), 0);
    firstSub->close();
    ASSERT_TRUE(waitUntil([&] { return win->pageArea()->subWindowList().size() == 1; }, 10000));
    WynPageOps::of(win.get())->onOpenFile(file);
    ASSERT_TRUE(waitUntil([&] { return win->pageArea()->subWindowList().size() == 2; }, 30000));
    LaSubWindow *reopened = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        for (QMdiSubWindow *sub : win->pageArea()->subWindowList())
            if (auto *p = qobject_cast<LaSubWindow *>(sub->widget()); p && p != other)
                reopened = p;
        // The rows come with the page's settings and the oscilloscope's
        // waveforms in a step of their own: wait for both.
        return reopened && reopened->captureEngine()->session() && analogRows(reopened->waveformArea()).size() == 4
               && reopened->waveformArea()->session()->dsoWaveforms().size() == records.size();
    }, 30000)) << "the reopened page's rows and its oscilloscope waveforms";
    const QVector<DsoChannelWaveform> back = reopened->waveformArea()->session()->dsoWaveforms();
    ASSERT_EQ(back.size(), records.size());
    for (int k = 0; k < records.size(); ++k) {
        EXPECT_EQ(back[k].samples, records[k].samples) << "channel " << k + 1;
        EXPECT_EQ(back[k].triggerIndex, records[k].triggerIndex);
        EXPECT_DOUBLE_EQ(back[k].gain, records[k].gain);
    }
}

// A stuck call (the oscilloscope never answers its state query) on the
// dedicated route: the activity monitor's Interrupt ends the waiting
// capture, and so does the page's Stop the next time; the page is not left
// waiting for the call's time-out.
TEST_F(DsoStackPage, InterruptAndStopEndACaptureStuckInAnOscilloscopeCall)
{
    DsoStackV2::resetRouteCacheForTest();
    dsotest::freshSettings();
    ASSERT_FALSE(DsoStackV2::useV2());
    dsosim::ScopeOptions o;
    o.brand = dsosim::Tektronix;
    o.identity = "TEKTRONIX,MDO3024,C012345,CF:91.1CT FV:v1.26";
    o.recordLength = 2000;
    o.silentQuery = "ACQUIRE:STATE?";
    dsotest::SimRig rig(o);
    ASSERT_TRUE(rig.ok);
    rig.publish({QStringLiteral("USB0::0x0699::0x0408::C044114::INSTR")});
    LaSubWindow *page = openThrough("bnAddLA");
    ASSERT_NE(page, nullptr);
    page->captureEngine()->setMemorySize(4 << 20);
    ASSERT_FALSE(stackThroughTheDialog(page, "Tektronix").isEmpty());
    ASSERT_TRUE(waitUntil([&] { return page->captureEngine()->isDsoStacked(); }, 20000));

    page->ribbon()->findChild<QPushButton *>(QStringLiteral("bnDsoActivity"))->click();
    auto *monitor = win->findChild<DsoActivityDlg *>(QStringLiteral("DsoActivityMonitor"));
    ASSERT_NE(monitor, nullptr);
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round == 0 ? "the monitor's Interrupt" : "the page's Stop");
        rig.scope->clearJournal();
        page->ribbon()->button("bnLaStart")->click();
        // Inside the state query, which is never answered: the instrument's
        // last message is that query and the worker stays busy with it.
        auto inStateQuery = [&] {
            const std::vector<std::string> j = rig.scope->journal();
            return page->isCapturing() && page->captureEngine()->dsoRunner()->isBusy() && !j.empty() && j.back() == "ACQUIRE:STATE?";
        };
        ASSERT_TRUE(waitUntil(inStateQuery, 20000));
        QTest::qWait(300);
        ASSERT_TRUE(inStateQuery());
        QElapsedTimer t;
        t.start();
        if (round == 0)
            monitor->findChild<QPushButton *>(QStringLiteral("bnInterrupt"))->click();
        else
            page->ribbon()->button("bnLaStop")->click();
        ASSERT_TRUE(waitUntil([&] { return !page->isCapturing(); }, 20000));
        EXPECT_LT(t.elapsed(), 6000) << "not the driver's 10 s time-out";
    }
    monitor->close();
}

// The activity monitor opened during a capture whose instrument calls take
// a while, and closed (it deletes itself) while calls are still being made:
// the capture goes on and ends with its analog rows.
TEST_F(DsoStackPage, TheActivityMonitorClosesDuringACapture)
{
    dsosim::ScopeOptions o;
    o.brand = dsosim::Tektronix;
    o.recordLength = 2000;
    o.replyDelayMs = 15;
    dsotest::SimRig rig(o);
    ASSERT_TRUE(rig.ok);
    rig.publish({QStringLiteral("USB0::0x0699::0x0408::C044114::INSTR")});
    ASSERT_TRUE(wireTrigger(ctl, rig.scope.get()));
    LaSubWindow *page = openThrough("bnAddLA");
    ASSERT_NE(page, nullptr);
    page->captureEngine()->setMemorySize(4 << 20);
    ASSERT_FALSE(stackThroughTheDialog(page, "Tektronix").isEmpty());
    ASSERT_TRUE(waitUntil([&] { return page->captureEngine()->isDsoStacked(); }, 20000));
    triggerOnScl(page->captureEngine());
    page->ribbon()->button("bnLaStart")->click();
    int opened = 0;
    while (page->isCapturing() && opened < 20) {
        page->ribbon()->findChild<QPushButton *>(QStringLiteral("bnDsoActivity"))->click();
        QPointer<DsoActivityDlg> monitor = win->findChild<DsoActivityDlg *>(QStringLiteral("DsoActivityMonitor"));
        ASSERT_FALSE(monitor.isNull());
        ++opened;
        waitUntil([&] { return DsoStackV2::DsoActivity::instance().isBusy() || !page->isCapturing(); }, 2000);
        monitor->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(monitor.isNull()) << "it deleted itself";
    }
    EXPECT_GT(opened, 0);
    ASSERT_TRUE(waitUntil([&] { return !page->isCapturing(); }, 60000)) << page->statusHistory().join('|').toStdString();
    const QVector<DsoChannelWaveform> records = page->captureEngine()->dsoWaveforms();
    ASSERT_EQ(records.size(), 4);
    EXPECT_GT(records[1].byteCount, 0);
    ctl.setDsoTriggerHook(nullptr, nullptr);
}

// "Advanced Settings" switches the route: the settings dialog closes and
// opens again on the other route, on the brand, connection and address the
// user had chosen (not on "Emulation").
TEST_F(DsoStackPage, ARouteSwitchKeepsTheChosenOscilloscope)
{
    DsoStackV2::resetRouteCacheForTest();
    dsotest::freshSettings();
    ASSERT_FALSE(DsoStackV2::useV2());
    LaSubWindow *page = openThrough("bnAddLA");
    ASSERT_NE(page, nullptr);
    QString reopenedBrand, reopenedIp, reopenedTitle;
    bool reopenedTcp = false;
    QTimer::singleShot(200, [&]() {
        auto *dlg = qobject_cast<cLaSetDsoStackDlg *>(QApplication::activeModalWidget());
        if (!dlg)
            return;
        auto *brand = dlg->findChild<QComboBox *>(QStringLiteral("cbDSOBrand"));
        brand->setCurrentIndex(brand->findText(QStringLiteral("Keysight")));
        dlg->findChild<QRadioButton *>(QStringLiteral("rdEthernet"))->click();
        dlg->findChild<QLineEdit *>(QStringLiteral("ed4thIP"))->setText(QStringLiteral("77"));
        QTimer::singleShot(200, [&]() {
            auto *route = qobject_cast<DsoStackV2::DsoStackRouteDlg *>(QApplication::activeModalWidget());
            if (!route)
                return;
            route->findChild<QRadioButton *>(QStringLiteral("rdV2"))->click();
            QTimer::singleShot(300, [&]() {
                auto *again = qobject_cast<cLaSetDsoStackDlg *>(QApplication::activeModalWidget());
                if (!again)
                    return;
                reopenedTitle = again->windowTitle();
                reopenedBrand = again->findChild<QComboBox *>(QStringLiteral("cbDSOBrand"))->currentText();
                reopenedTcp = again->findChild<QRadioButton *>(QStringLiteral("rdEthernet"))->isChecked();
                reopenedIp = again->findChild<QLineEdit *>(QStringLiteral("ed4thIP"))->text();
                again->findChild<QPushButton *>(QStringLiteral("cancelButton"))->click();
            });
            route->findChild<QPushButton *>(QStringLiteral("okButton"))->click();
        });
        dlg->findChild<QPushButton *>(QStringLiteral("bnDsoStackRoute"))->click();
    });
    page->ribbon()->button("pbConnectDSO")->click();
    EXPECT_TRUE(DsoStackV2::useV2()) << "the route changed";
    EXPECT_EQ(reopenedTitle, QStringLiteral("Stack External DSO Settings"));
    EXPECT_EQ(reopenedBrand, QStringLiteral("Keysight"));
    EXPECT_TRUE(reopenedTcp);
    EXPECT_EQ(reopenedIp, QStringLiteral("77"));
}

// "Emulation" stacks no oscilloscope: the dialog says so before OK, and Go
// captures the logic rows alone with the stack button left off.
TEST_F(DsoStackPage, EmulationSaysThatNoOscilloscopeTakesPart)
{
    LaSubWindow *page = openThrough("bnAddLA");
    ASSERT_NE(page, nullptr);
    LaCapture *capture = page->captureEngine();
    capture->setMemorySize(4 << 20);
    for (const bool generic : {false, true}) {
        SCOPED_TRACE(generic ? "generic" : "dedicated");
        DsoStackV2::resetRouteCacheForTest();
        dsotest::freshSettings();
        DsoStackV2::setUseV2(generic);
        QString shownBrand, hint;
        bool hintShown = false;
        QTimer::singleShot(200, [&]() {
            auto *dlg = qobject_cast<cLaSetDsoStackDlg *>(QApplication::activeModalWidget());
            if (!dlg)
                return;
            shownBrand = dlg->findChild<QComboBox *>(QStringLiteral("cbDSOBrand"))->currentText();
            auto *label = dlg->findChild<QLabel *>(QStringLiteral("lbStackHint"));
            if (label) {
                hint = label->text();
                hintShown = label->isVisible();
            }
            dlg->findChild<QPushButton *>(QStringLiteral("okButton"))->click();
        });
        QToolButton *stack = page->ribbon()->button("pbConnectDSO");
        const int boxes = KvBoxResponder::asked().size();
        stack->click();
        EXPECT_EQ(shownBrand, QStringLiteral("Emulation"));
        EXPECT_TRUE(hintShown);
        EXPECT_TRUE(hint.contains(QLatin1String("captures show the logic rows only"))) << hint.toStdString();
        EXPECT_EQ(KvBoxResponder::asked().size(), boxes) << KvBoxResponder::asked().value(boxes).text.toStdString();
        EXPECT_FALSE(capture->isDsoStacked());
        EXPECT_FALSE(stack->isChecked());

        page->ribbon()->button("bnLaStart")->click();
        ASSERT_TRUE(waitUntil([&] { return page->isCapturing(); }, 10000));
        ASSERT_TRUE(waitUntil([&] { return !page->isCapturing(); }, 60000)) << page->statusHistory().join('|').toStdString();
        EXPECT_TRUE(analogRows(page->waveformArea()).empty());
        EXPECT_TRUE(capture->dsoWaveforms().isEmpty());
        EXPECT_GT(page->waveformArea()->store()->count(), 0) << "the logic rows were captured";
    }
}

// ---- the program as a process of its own --------------------------------------

const char kMainWindow[] = "Tavik Pellucast     (Ver:2.2.7, Demo mode)";
const char kDialog[] = "Stack External DSO Settings";

// The oscilloscope and route of one stacked capture in the program.
struct StackRun {
    const char *simBrand;      // pellucast-dsosim --brand
    const char *brandName;     // the settings dialog's row
    const char *route;         // the route variable, null: the default (dedicated)
    const char *readCommand;   // one per channel after the trigger
    const char *driverMark;    // a command only the route's device sends (null: none)
    int channels;              // the channels the route reads
};

class DsoStackProgram : public LaPageFixture {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(QFileInfo::exists(programrun::programPath())) << "build the program first";
        WynPageOps::setFileDialogHook([this](bool, const QString &, const QString &, const QString &) { return setup; });
        LaPageFixture::SetUp();
        // The set-up file the program opens with: a logic-analyzer page with a small memory.
        LaSubWindow *page = openThrough("bnAddLA");
        ASSERT_NE(page, nullptr);
        page->captureEngine()->setMemorySize(4 << 20);
        setup = run.path() + QStringLiteral("/stack setup.PLW");
        page->On_DataChange();
        QMdiSubWindow *sub = win->pageArea()->subWindowList().value(0);
        ASSERT_TRUE(WynPageOps::of(win.get())->onSave_triggered(sub));
        win.reset();
    }
    void TearDown() override
    {
        LaPageFixture::TearDown();
        WynPageOps::setFileDialogHook({});
        if (scope.state() != QProcess::NotRunning) {
            scope.closeWriteChannel();   // the simulator ends when its input closes
            if (!scope.waitForFinished(10000))
                scope.kill();
        }
    }
    QStringList scopeJournal() const
    {
        return QString::fromUtf8(testenv::readFile(journal)).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

    void stackAndCapture(const StackRun &c);

    programrun::RunFolder run;
    QString setup;
    QString journal = run.path() + QStringLiteral("/dsosim.journal");
    QProcess scope;
};

// One stacked capture in the program, as the README tells a user to try it:
// the simulated oscilloscope of the brand started with --setup (which writes
// what points the program at it), the program started with that
// environment; "Stack EXT DSO", the brand, Connect, OK; a capture started
// remotely; every displayed channel read after the analyzer's trigger
// reached the oscilloscope. The settings of both live in the run's folder.
void DsoStackProgram::stackAndCapture(const StackRun &c)
{
    const QString setupDir = run.path() + QStringLiteral("/dsosim");
    QProcessEnvironment simEnv = QProcessEnvironment::systemEnvironment();
    simEnv.insert(QStringLiteral("XDG_CONFIG_HOME"), run.path() + QStringLiteral("/config"));
    scope.setProcessEnvironment(simEnv);
    scope.start(QFileInfo(programrun::programPath()).absolutePath() + QStringLiteral("/pellucast-dsosim"),
                {QStringLiteral("--brand"), QLatin1String(c.simBrand), QStringLiteral("--setup"), setupDir, QStringLiteral("--journal"), journal,
                 QStringLiteral("--record"), QStringLiteral("2000")});
    ASSERT_TRUE(scope.waitForReadyRead(20000)) << scope.readAllStandardError().constData();
    const QString first = QString::fromUtf8(scope.readLine()).trimmed();
    ASSERT_TRUE(first.startsWith(QLatin1String("port ")) || first.startsWith(QLatin1String("device "))) << first.toStdString();
    ASSERT_TRUE(waitUntil([&] { return QFileInfo::exists(setupDir + QStringLiteral("/env.sh")); }, 20000));
    // What env.sh exports, as a shell that sources it would.
    QList<QPair<QString, QString>> env;
    for (const QString &line : QString::fromUtf8(testenv::readFile(setupDir + QStringLiteral("/env.sh"))).split(QLatin1Char('\n'))) {
        if (!line.startsWith(QLatin1String("export ")))
            continue;
        const int eq = line.indexOf(QLatin1Char('='));
        env.append({line.mid(7, eq - 7), line.mid(eq + 1)});
    }
    ASSERT_FALSE(env.isEmpty());

    // "Stack EXT DSO", then the settings: the brand, Connect, OK.
    const QString main = QString::fromLatin1(kMainWindow), dialog = QString::fromLatin1(kDialog);
    const QStringList presses = {main + QStringLiteral("=pbConnectDSO"), dialog + QStringLiteral("=cbDSOBrand>") + QLatin1String(c.brandName),
                                 dialog + QStringLiteral("=bnDsoConnect"), dialog + QStringLiteral("=okButton"),
                                 // The capture is not saved: the question on closing is answered with No.
                                 QStringLiteral("Pellucast=No")};
    const QString key = QStringLiteral("pellucast-dsostack-") + QUuid::createUuid().toString(QUuid::Id128);
    const QString release = run.path() + QStringLiteral("/release");
    env.append({{QStringLiteral("PELLUCAST_TEST_AUTO_ANSWER"), QStringLiteral("0")},
                {QStringLiteral("PELLUCAST_TEST_INSTANCE_KEY"), key},
                {QStringLiteral("PELLUCAST_TEST_QUIT_ON_FILE"), release},
                {QStringLiteral("PELLUCAST_TEST_PRESS"), presses.join(QLatin1Char(';'))},
                {QStringLiteral("XDG_CONFIG_HOME"), run.path() + QStringLiteral("/config")}});
    if (c.route)
        env.append({QStringLiteral("VOZIZUVER_EZA_DIDID_U2"), QLatin1String(c.route)});
    QProcess program;
    programrun::startProgram(program, run, programrun::programEnvironment(0, env), {setup});
    ASSERT_TRUE(programrun::waitForLogMessage(run.log(), QStringLiteral("Main window ready"), 60000))
        << programrun::logMessages(run.log()).join(QLatin1Char('\n')).toStdString();
    programrun::RemoteClient client;
    ASSERT_TRUE(client.connectTo(key, 20000));

    // The connection: the identity asked and the channels probed, then a moment for the page.
    QByteArray out;
    ASSERT_TRUE(waitUntil([&] {
        out += program.readAllStandardOutput();
        return programrun::reportLines(out, "pressed").contains(dialog + QStringLiteral("=okButton"));
    }, 60000)) << out.constData();
    EXPECT_TRUE(programrun::reportLines(out, "unpressed").isEmpty()) << out.constData();
    ASSERT_TRUE(waitUntil([&] { return scopeJournal().contains(QStringLiteral("*IDN?"), Qt::CaseInsensitive); }, 20000));
    if (c.driverMark) {
        EXPECT_TRUE(scopeJournal().contains(QLatin1String(c.driverMark), Qt::CaseSensitive)) << scopeJournal().join(QLatin1Char('\n')).toStdString();
    }
    QTest::qWait(1500);

    EXPECT_EQ(client.ask(QStringLiteral("*LA:CAPTURE:START")), programrun::remoteStatus(0, 0));
    QStringList phases;
    ASSERT_TRUE(waitUntil([&] {
        const QString st = client.text(QStringLiteral("*LA:CAPTURE:STATUS?"));
        if (phases.isEmpty() || phases.last() != st)
            phases << st;
        return client.text(QStringLiteral("*STB?")) == QLatin1String("1");
    }, 90000)) << phases.join(QLatin1Char('|')).toStdString();
    QTest::qWait(500);   // the simulator's journal is written every 100 ms
    const QStringList j = scopeJournal();
    const int trigger = int(j.indexOf(QStringLiteral("(analyzer trigger)")));
    ASSERT_GE(trigger, 0) << "the driver's control command reached the oscilloscope\n" << j.join(QLatin1Char('\n')).toStdString();
    int reads = 0;
    for (int i = trigger; i < j.size(); ++i)
        reads += j[i].trimmed().compare(QLatin1String(c.readCommand), Qt::CaseInsensitive) == 0;
    EXPECT_EQ(reads, c.channels) << "every channel read after the trigger\n" << j.join(QLatin1Char('\n')).toStdString();

    testenv::writeFile(release, "go");
    const bool ended = programrun::waitForEnd(program, 60000);
    EXPECT_TRUE(ended) << (out + program.readAllStandardOutput()).constData() << "\n"
                       << programrun::logMessages(run.log()).join(QLatin1Char('\n')).toStdString();
}

// pellucast-dsosim --help tells the options and ends.
TEST(DsoSimProgram, HelpPrintsTheOptionsAndEnds)
{
    QProcess sim;
    sim.start(QFileInfo(programrun::programPath()).absolutePath() + QStringLiteral("/pellucast-dsosim"), {QStringLiteral("--help")});
    ASSERT_TRUE(sim.waitForFinished(10000)) << "it ends instead of serving";
    EXPECT_EQ(sim.exitCode(), 0);
    const QString text = QString::fromUtf8(sim.readAllStandardOutput());
    for (const char *word : {"--brand", "--setup", "keysight", "gwinstek", "tavik", "--auto-trigger"})
        EXPECT_TRUE(text.contains(QLatin1String(word))) << word;
}

// One run of each brand, the routes taken in turn; each run reads every
// channel it has after the analyzer's trigger, in the brand's own words.
class DsoStackProgramBrands : public DsoStackProgram, public ::testing::WithParamInterface<StackRun> {};

TEST_P(DsoStackProgramBrands, TheRibbonButtonStacksTheSimulatedOscilloscope)
{
    stackAndCapture(GetParam());
}

INSTANTIATE_TEST_SUITE_P(
    EveryBrand, DsoStackProgramBrands,
    ::testing::Values(StackRun{"tektronix", "Tektronix", "1", "CURVE?", nullptr, 4},
                      // The route a new user has: the dedicated Agilent/Keysight driver.
                      StackRun{"keysight", "Keysight", nullptr, ":WAVeform:DATA?", ":Acquire:SRATe?", 4},
                      StackRun{"gwinstek", "GwInstek", nullptr, ":ACQ4:MEM?", nullptr, 1},
                      StackRun{"rs", "Rohde & Schwarz", "1", ":CHANnel4:DATA?", nullptr, 1},
                      StackRun{"lecroy", "LeCroy", nullptr, "C4:WF? DAT1", nullptr, 1},
                      StackRun{"tavik", "Tavik", "1", "WAVEFORM?", nullptr, 4}),
    [](const ::testing::TestParamInfo<StackRun> &info) { return std::string(info.param.simBrand) + (info.param.route ? "Generic" : "Dedicated"); });

} // namespace
