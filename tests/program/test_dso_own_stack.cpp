// The maker's own oscilloscope stacked with the demonstration instrument on
// a logic-analyzer page of the main window, on each stack route: the
// ribbon's "Stack EXT DSO" (pressed) opens "Stack External DSO Settings",
// Tavik is chosen, Connect and OK are pressed, Run. The simulated own-brand
// oscilloscope is reached through the stand-in client library and triggered
// by the analyzer's trigger output; its four channels become analog rows
// whose 16-bit records give the oscilloscope's levels.

#include "dso/DsoSimRig.h"
#include "dso/ui/cLaSetDsoStackDlg.h"
#include "program/DsoStackSteps.h"
#include "la/capture/LaCapture.h"
#include "la/waveform/LaLabelTable.h"
#include "la/waveform/ui/WaveformArea.h"
#include "la/window/ui/LaSubWindow.h"
#include "page/ribbon/LaToolBar.h"
#include "support/LaPageFixture.h"
#include "widgets/kVMessageBox.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QMdiArea>
#include <QSplitter>
#include <QMdiSubWindow>
#include <QToolButton>

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using DsoStackV2::DsoChannelWaveform;
using namespace dsostack;

class OwnDsoStackPage : public LaPageFixture, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override
    {
        LaPageFixture::SetUp();
        dsotest::freshSettings();
        DsoStackV2::resetRouteCacheForTest();
        DsoStackV2::setUseV2(GetParam());
        KvBoxResponder::enable();
    }
    void TearDown() override
    {
        ctl.setDsoTriggerHook(nullptr, nullptr);
        KvBoxResponder::disable();
        LaPageFixture::TearDown();
        DsoStackV2::resetRouteCacheForTest();
        if (server)
            server->stop();
        qunsetenv("PELLUCAST_SIM_KVVISA");
    }
    std::shared_ptr<dsosim::SimScope> scope;
    std::unique_ptr<dsosim::SimServer> server;
};

TEST_P(OwnDsoStackPage, ACaptureShowsTheOwnOscilloscopesChannels)
{
    dsosim::ScopeOptions o;
    o.brand = dsosim::Own;
    o.channels = 4;
    o.recordLength = 10000;
    o.currentProbeChannel = 3;   // a current probe, its sensitivity reply 4000
    scope = std::make_shared<dsosim::SimScope>(o);
    server = std::make_unique<dsosim::SimServer>(scope, dsosim::Wire::Framed);
    ASSERT_TRUE(server->start());
    qputenv("PELLUCAST_SIM_KVVISA", QByteArray("127.0.0.1:") + QByteArray::number(server->port()));
    ASSERT_TRUE(wireTrigger(ctl, scope.get()));

    LaSubWindow *page = openThrough("bnAddLA");
    ASSERT_NE(page, nullptr);
    LaCapture *capture = page->captureEngine();
    WaveformArea *area = page->waveformArea();
    capture->setMemorySize(4 << 20);

    QToolButton *stack = page->ribbon()->button("pbConnectDSO");
    ASSERT_TRUE(stack->isEnabled());
    const QString model = stackThroughTheDialog(page, "Tavik");
    EXPECT_TRUE(KvBoxResponder::asked().isEmpty()) << KvBoxResponder::asked().value(0).text.toStdString();
    EXPECT_EQ(model, QStringLiteral("JX-2104"));
    ASSERT_TRUE(waitUntil([&] { return capture->isDsoStacked() && analogRows(area).size() == 4; }, 20000));

    scope->clearJournal();
    page->ribbon()->button("bnLaStart")->click();
    ASSERT_TRUE(waitUntil([&] { return !page->isCapturing(); }, 90000)) << page->statusHistory().join('|').toStdString();
    EXPECT_EQ(scope->acquisitionState(), 3) << "completed by the analyzer's trigger";
    int waveforms = 0;
    for (const std::string &m : scope->journal())
        waveforms += m == "WAVEFORM?";
    EXPECT_EQ(waveforms, 4) << "every channel read once";

    // Four analog rows, each with its channel's 16-bit record in millivolts.
    const std::vector<int> rows = analogRows(area);
    ASSERT_EQ(rows.size(), 4u);
    const QVector<DsoChannelWaveform> records = capture->dsoWaveforms();
    ASSERT_EQ(records.size(), 4);
    for (int k = 0; k < 4; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(area->label(rows[size_t(k)]).name(), QStringLiteral("EXT DSO CH%1").arg(k + 1));
        const DsoChannelWaveform &r = records[k];
        EXPECT_EQ(r.brandId, 1);
        EXPECT_EQ(r.byteCount, 20000);
        EXPECT_EQ(r.sampleCount(), 10000);
        EXPECT_EQ(r.triggerIndex, 5000);
        EXPECT_EQ(r.sampleIntervalPs, 10000);
        const double step = scope->voltsPerCode(k + 1) * 1000.0;
        for (int i : {0, 1234, 5000, 9999}) {
            const double mv = (r.rawAt(i) - r.zeroCode) * r.gain + r.offset;
            EXPECT_NEAR(mv, scope->sampleVolts(k + 1, i) * 1000.0, step / 2 + 1e-6) << i;
        }
    }
    // Channel 3 has a current probe: its record says so and its row counts
    // its scale in amperes, the others in volts.
    EXPECT_EQ(records[2].probeIsDivider, 1);
    EXPECT_EQ(records[2].probe, 250) << "1000 divided by the probe's 4 (4000 x 0.001)";
    EXPECT_EQ(records[0].probeIsDivider, 0);
    QMdiSubWindow *sub = win->pageArea()->subWindowList().value(0);
    ASSERT_TRUE(showEveryRow(sub, page));
    ASSERT_TRUE(area->setTimeDivision(2000000));
    area->renderToImage();
    EXPECT_EQ(drawnTexts(area, QStringLiteral("1 A/Div ")), 1) << "the current probe's row";
    EXPECT_EQ(drawnTexts(area, QStringLiteral("1 V/Div ")), 3);
    // Channel 2 is the ramp across the record.
    EXPECT_LT((records[1].rawAt(0) - records[1].zeroCode) * records[1].gain, (records[1].rawAt(9999) - records[1].zeroCode) * records[1].gain);
}

INSTANTIATE_TEST_SUITE_P(BothRoutes, OwnDsoStackPage, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool> &info) { return info.param ? "Generic" : "Dedicated"; });

} // namespace
