// The three tabs of the media export as a user sees them: the Audio tab with
// a zoomed waveform and its playhead, the Video tab with an MJPEG frame and
// the A/V Sync tab with its report. With PELLUCAST_MEDIA_SCREENSHOTS set to a
// folder the pictures are written there (for a look under Xvfb).

#include "ethernet/media/ui/EthernetMediaExportDlg.h"
#include "ethernet/media/ui/cAudioWaveformWidget.h"

#include "../MediaTestFixtures.h"

#include <QComboBox>
#include <QDir>
#include <QImage>
#include <QListWidget>
#include <QPushButton>
#include <QSlider>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>

using namespace mediatest;

namespace {

const bool kNoSoundServer = qputenv("PULSE_SERVER", "unix:/nonexistent/pellucast-test-no-server");

QVector<EthernetMediaPacket> screenCapture()
{
    QVector<EthernetMediaPacket> p = readCapture(QStringLiteral("media_sync.pcap"));
    p += readCapture(QStringLiteral("media_mjpeg.pcap"));
    // Two seconds of a stereo tone that swells, 1 ms per packet.
    for (int ms = 0; ms < 2000; ++ms) {
        QByteArray samples;
        for (int i = 0; i < 48; ++i) {
            const double t = (ms * 48 + i) / 48000.0;
            const double swell = 0.3 + 0.7 * std::fabs(std::sin(2 * M_PI * 0.75 * t));
            for (const double hz : {220.0, 330.0}) {
                const qint16 v = qint16(26000 * swell * std::sin(2 * M_PI * hz * t));
                samples.append(char(quint16(v) >> 8));
                samples.append(char(quint16(v) & 0xFF));
            }
        }
        p << packet(aafFrame(0x0200AC5E0001A0A0ull, ms, 4, 5, 2, 16, samples), qint64(ms) * 1000000000LL);
    }
    return p;
}

TEST(MediaScreens, ThreeTabs)
{
    ASSERT_TRUE(kNoSoundServer);
    QTemporaryDir folder;
    const QVector<EthernetMediaPacket> packets = screenCapture();
    EthernetMediaExportDlg dlg([packets](QVector<EthernetMediaPacket> &out, const EthProgressFunction &) { out += packets; },
                               []() { return QStringLiteral("screens"); }, folder.path());
    dlg.resize(880, 520);
    dlg.show();
    QTest::mouseClick(dlg.findChild<QPushButton *>(QStringLiteral("m_pAnalyzeBtn")), Qt::LeftButton);
    auto *tabs = dlg.findChild<QTabWidget *>(QStringLiteral("m_pTabWidget"));
    const QString out = qEnvironmentVariable("PELLUCAST_MEDIA_SCREENSHOTS");
    auto shot = [&](const char *name) {
        QCoreApplication::processEvents();
        const QImage img = dlg.grab().toImage();
        EXPECT_EQ(img.size(), dlg.size());
        if (!out.isEmpty())
            img.save(QDir(out).filePath(QString::fromLatin1(name)));
        return img;
    };

    tabs->setCurrentIndex(0);
    auto *audio = dlg.findChild<QListWidget *>(QStringLiteral("m_pAudioListWidget"));
    for (int i = 0; i < audio->count(); ++i)
        if (audio->item(i)->text().contains(QStringLiteral("A0A0")))
            audio->setCurrentRow(i);
    auto *wave = dlg.findChild<cAudioWaveformWidget *>(QStringLiteral("m_pWaveformWidget"));
    ASSERT_EQ(wave->durationMs(), 2000);
    for (int i = 0; i < 3; ++i)
        QTest::mouseClick(dlg.findChild<QPushButton *>(QStringLiteral("m_pZoomInBtn")), Qt::LeftButton);
    wave->setPlayhead(700);
    dlg.findChild<QSlider *>(QStringLiteral("m_pAudioSeekSlider"))->setValue(700);
    EXPECT_LT(wave->msPerPixel(), wave->fitMsPerPixel());
    shot("media_audio_tab.png");

    tabs->setCurrentIndex(1);
    auto *video = dlg.findChild<QListWidget *>(QStringLiteral("m_pVideoListWidget"));
    for (int i = 0; i < video->count(); ++i)
        if (video->item(i)->text().contains(QStringLiteral("B001")))
            video->setCurrentRow(i);
    dlg.findChild<QSlider *>(QStringLiteral("m_pFrameSlider"))->setValue(2);
    shot("media_video_tab.png");

    tabs->setCurrentIndex(2);
    // The sync capture's two streams: video from +1 ms, audio from +300 ms.
    for (const char *combo : {"m_pSyncAudioCombo", "m_pSyncVideoCombo"}) {
        auto *c = dlg.findChild<QComboBox *>(QString::fromLatin1(combo));
        for (int i = 0; i < c->count(); ++i)
            if (c->itemText(i).contains(QStringLiteral("0001D00")))
                c->setCurrentIndex(i);
    }
    EXPECT_TRUE(dlg.syncTimeline().hasAudio && dlg.syncTimeline().hasFrames());
    EXPECT_EQ(dlg.syncTimeline().audioOffsetMs, 300);
    dlg.findChild<QSlider *>(QStringLiteral("m_pSyncSeekSlider"))->setValue(240);
    const QImage sync = shot("media_sync_tab.png");
    EXPECT_FALSE(sync.isNull());
}

} // namespace
