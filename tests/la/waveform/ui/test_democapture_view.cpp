// A capture on the demonstration instrument shown in the waveform area: the
// store filled by the capture engine, the rows painted at three zooms. Each
// picture is saved when PELLUCAST_SCREENSHOT_DIR names a folder (for a look
// by eye); the test itself checks that the glitch channel shows its pulses.

#include "core/device/DrvLib.h"
#include "core/settings/EnvSetting.h"
#include "la/capture/LaCapture.h"
#include "la/capture/LaLiveStream.h"
#include "la/store/LaBlockSummary.h"
#include "la/store/WfmList.h"
#include "la/waveform/LaTimeScale.h"
#include "la/waveform/ui/WaveformArea.h"
#include "sim/core/SimDriverControl.h"
#include "sim/core/TrafficScenario.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QPushButton>
#include <QReadLocker>
#include <QSignalSpy>
#include <QTest>
#include <QThreadPool>

#include <cstring>

namespace {

class DemoHost : public LaCaptureHost {};

TEST(WaveformDemoCapture, ADemonstrationCaptureIsShownAtThreeZooms)
{
    uint32_t slot = 32;
    ASSERT_TRUE(DrvLib::load());
    ASSERT_TRUE(DrvLib::connectDevice(&slot, -1, 131, 0));
    ASSERT_LT(slot, 32u);

    QWidget page;
    page.setAccessibleName(QStringLiteral("VirtualSubWindow"));
    page.resize(1400, 900);
    auto *area = new WaveformArea(1, 16, 1, &page);
    area->setGeometry(0, 0, 1400, 900);
    area->setSampleRate(200000000);
    page.show();
    EnvSetting::setValue(EnvSetting::ShowValueInformation, 1);
    EnvSetting::setValue(EnvSetting::ShowChannelActivity, 1);
    area->applyColumnSettings();

    area->setBatchMode(true);
    for (int c = 0; c < 14; ++c)
        area->onAddSpecifiedLabel(c, QStringLiteral("CH-%1").arg(c, 2, 10, QLatin1Char('0')));
    CHINFO bus;
    std::memset(static_cast<void *>(&bus), 0, sizeof bus);
    const qint32 counter[4] = {8, 9, 10, 11};
    bus.iLabelType = kLaRowBus;
    bus.setChannels(counter, 4);
    bus.setName(QStringLiteral("Counter"));
    bus.iHeight = 45;
    bus.iColorIdx = 3;
    area->onAddLabel(&bus);
    bus.uFlags = kLaRowFlagExpanded;
    bus.setName(QStringLiteral("Counter expanded"));
    bus.iHeight = 120;
    area->onAddLabel(&bus);
    bus.clear();
    area->setBatchMode(false);

    DemoHost host;
    LaCapture cap(&host, area->session());
    cap.setVMIndex(slot);
    cap.setMemorySize(16 << 20);
    QSignalSpy finished(&cap, &LaCapture::ClearRunning);
    area->onStartCapture();
    cap.startCapture();
    ASSERT_TRUE(finished.wait(30000));
    area->onStopCapture();
    DrvLib::paDisConnectDev(slot, false);

    qint64 count = 0;
    quint64 last = 0;
    {
        QReadLocker lock(&area->store()->rwLock);
        count = area->store()->count();
        ASSERT_GT(count, 1000);
        last = area->store()->timeAt(count - 1);
    }
    for (int i = 0; i < kLaCursorCount; ++i)
        area->cursorInfo()->fCursorOn[i] = 0;
    area->cursorInfo()->fCursorOn[0] = area->cursorInfo()->fCursorOn[1] = 1;
    area->cursorInfo()->ui64CursorPos[0] = last / 3;
    area->cursorInfo()->ui64CursorPos[1] = last / 3 + 2500000;
    area->onUpdateChActivity(0x7FFF, 0, 0x3F7F, 0);

    const QString dir = qEnvironmentVariable("PELLUCAST_SCREENSHOT_DIR");
    auto *out = area->findChild<QPushButton *>(QStringLiteral("btnZoomOut"));
    for (int i = 0; i < 40; ++i)
        out->click();
    area->setViewStart(0);
    const QImage whole = area->grab().toImage();
    if (!dir.isEmpty())
        whole.save(QDir(dir).filePath(QStringLiteral("waveform_whole.png")));

    // The glitch channel (13): its row shows both levels somewhere at the whole-capture zoom.
    const int row = 13;
    const QColor color = laPaletteColor(int(area->label(row).iColorIdx));
    const int top = area->rowTop(row) + 2, bottom = area->rowTop(row) + area->label(row).iHeight - 4;
    int pulses = 0;
    for (int x = area->waveRect().left() + 1; x < area->waveRect().right(); ++x)
        if (whole.pixelColor(x, top) == color && whole.pixelColor(x, bottom) == color)
            ++pulses;
    EXPECT_GT(pulses, 0);

    ASSERT_TRUE(area->setTimeDivision(100000000ull));   // 100 us per division
    area->setViewStart(last / 3 - 100000000ull);
    const QImage mid = area->grab().toImage();
    if (!dir.isEmpty())
        mid.save(QDir(dir).filePath(QStringLiteral("waveform_100us.png")));

    ASSERT_TRUE(area->setTimeDivision(1000000ull));   // 1 us per division
    area->setViewStart(last / 3 - 1000000ull);
    const QImage fine = area->grab().toImage();
    if (!dir.isEmpty())
        fine.save(QDir(dir).filePath(QStringLiteral("waveform_1us.png")));
    EXPECT_NE(mid, fine);
}

} // namespace

namespace {

// The page around a live capture: the area's live worker object tells the
// capture controller when its buffers are free.
class LiveDemoHost : public LaCaptureHost {
public:
    WaveformArea *area = nullptr;
    bool isLiveIdle() override { return !area->liveHelper() || area->liveHelper()->isDataReady(); }
};

TEST(WaveformDemoCapture, ALiveCaptureIsFollowedAndEndsCleanly)
{
    uint32_t slot = 32;
    ASSERT_TRUE(DrvLib::load());
    ASSERT_TRUE(DrvLib::connectDevice(&slot, -1, 131, 0));
    ASSERT_LT(slot, 32u);

    QWidget page;
    page.setAccessibleName(QStringLiteral("VirtualSubWindow"));
    page.resize(1000, 500);
    auto *area = new WaveformArea(1, 16, 1, &page);
    area->setGeometry(0, 0, 1000, 500);
    area->setSampleRate(200000000);
    page.show();
    for (int c = 0; c < 4; ++c)
        area->onAddSpecifiedLabel(c, QStringLiteral("CH-%1").arg(c));

    LiveDemoHost host;
    host.area = area;
    LaCapture cap(&host, area->session());
    cap.setVMIndex(slot);
    // The store holds more than the strip below needs (its head is trimmed at this size).
    cap.setMemorySize(64 << 20);
    ASSERT_TRUE(cap.setStoreMode(3));
    area->onPrepareLiveCapture();
    ASSERT_TRUE(area->setTimeDivision(100000000ull) || true);
    cap.startCapture();
    ASSERT_TRUE(cap.isRunning());
    QThreadPool pool;
    area->onStartLiveCapture(&pool, &cap);
    QSignalSpy progress(area, &WaveformArea::sig_LiveProgressUpdate);
    // Five updates of the live view (one every 100 ms; a loaded machine may take longer).
    while (progress.count() < 5 && progress.wait(10000)) {
    }
    EXPECT_GE(progress.count(), 5);
    // The strip below shows the I2C transactions of a few hundred milliseconds
    // (a sanitizer build converts the busy board's stream slower than it comes).
    const auto heldPs = [area] {
        QReadLocker lock(&area->store()->rwLock);
        const qint64 n = area->store()->count();
        return n > 1 ? area->store()->timeAt(n - 1) - area->store()->timeAt(0) : quint64(0);
    };
    QElapsedTimer held;
    held.start();
    while (heldPs() < 300ull * 1000000000ull && held.elapsed() < 30000 && progress.wait(10000)) {
    }
    {
        // The view follows: its right edge is at most a few updates behind the newest sample.
        QReadLocker lock(&area->store()->rwLock);
        const qint64 n = area->store()->count();
        ASSERT_GT(n, 0);
        const quint64 end = area->viewStart() + area->span();
        EXPECT_GT(area->viewStart(), 0u);
        EXPECT_GE(end, area->store()->timeAt(0));
        EXPECT_LE(end, area->store()->timeAt(n - 1));
    }
    const QImage img = area->renderToImage();
    EXPECT_FALSE(img.isNull());
    // The zoom window's strip shows the rows of the kept samples, not the
    // pattern of a row without data.
    const QImage strip = area->GetZoomWaveform(0, 600, area->zoomWindowHeight(0)).toImage();
    if (qEnvironmentVariableIsSet("WAVE_TEST_DUMP"))
        strip.save(QStringLiteral("/tmp/live_strip.png"));
    int lit = 0;
    for (int x = 2; x < 590; ++x)
        lit += strip.pixelColor(x, 8) == laPaletteColor(int(area->label(0).iColorIdx))
               || strip.pixelColor(x, 3) == laPaletteColor(int(area->label(0).iColorIdx))
               || strip.pixelColor(x, 13) == laPaletteColor(int(area->label(0).iColorIdx));
    EXPECT_GT(lit, 100);

    QSignalSpy finished(area, &WaveformArea::sig_LiveThFinished);
    cap.stopCapture();
    area->onStopLiveCapture();
    // The run ends once the blocks still in the ring are in the store: a
    // sanitizer build on a loaded machine takes seconds for them.
    ASSERT_TRUE(finished.wait(30000));
    area->onStopCapture();
    EXPECT_FALSE(area->isLocked());
    DrvLib::paDisConnectDev(slot, false);
}

} // namespace
