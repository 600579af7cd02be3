// The media export dialog through its widgets: the Analysis run with its
// texts and cache, the lists, the Video and A/V Sync tabs, the exports
// behind "Export Selected..." and the refusals. No sound device here (the
// PulseAudio server named below does not exist): playback meets "No default
// audio output device was found." as the program does without one;
// test_playback.cpp plays into a null sink.

#include "core/settings/SettingsPaths.h"
#include "ethernet/media/MediaStreamCache.h"
#include "ethernet/media/ui/EthernetMediaExportDlg.h"
#include "widgets/kVMessageBox.h"

#include "../MediaTestFixtures.h"
#include "support/TestEnv.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace mediatest;

namespace {

// Before any audio device is asked for: a sound server that is not there.
const bool kNoSoundServer = qputenv("PULSE_SERVER", "unix:/nonexistent/pellucast-test-no-server");

const qint64 kMs = 1000000000;

EthMediaPacketProvider providerOf(const QVector<EthernetMediaPacket> &packets, int *calls = nullptr)
{
    return [packets, calls](QVector<EthernetMediaPacket> &out, const EthProgressFunction &progress) {
        if (calls)
            ++*calls;
        if (progress)
            progress(0, packets.size());
        out += packets;
        if (progress)
            progress(packets.size(), packets.size());
    };
}

EthMediaPacketProvider providerOf(const QString &capture) { return providerOf(readCapture(capture)); }

EthReportKeyFunction identityOf(const QString &text)
{
    return [text]() { return text; };
}

template <class T> T *child(QWidget &dlg, const char *name)
{
    T *w = dlg.findChild<T *>(QString::fromLatin1(name));
    EXPECT_TRUE(w) << name;
    return w;
}

void click(QWidget &dlg, const char *name)
{
    QAbstractButton *b = child<QAbstractButton>(dlg, name);
    ASSERT_TRUE(b);
    ASSERT_TRUE(b->isEnabled()) << name << " is disabled";
    QTest::mouseClick(b, Qt::LeftButton);
}

QString labelText(QWidget &dlg, const char *name) { return child<QLabel>(dlg, name)->text(); }

QStringList rows(QWidget &dlg, const char *list)
{
    QStringList out;
    QListWidget *l = child<QListWidget>(dlg, list);
    for (int i = 0; i < l->count(); ++i)
        out << l->item(i)->text();
    return out;
}

class MediaDialog : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(kNoSoundServer);
        ASSERT_TRUE(m_folder.isValid());
        KvBoxResponder::enable();
    }
    void TearDown() override { KvBoxResponder::disable(); }

    std::unique_ptr<EthernetMediaExportDlg> open(EthMediaPacketProvider provider, const QString &identity = QStringLiteral("capture-1"))
    {
        auto dlg = std::make_unique<EthernetMediaExportDlg>(std::move(provider), identityOf(identity), m_folder.path());
        dlg->resize(880, 520);
        dlg->show();
        return dlg;
    }

    QTemporaryDir m_folder;
};

TEST_F(MediaDialog, OpensOnTheSyncTabWithNothingToExport)
{
    auto dlg = open(EthMediaPacketProvider());
    EXPECT_EQ(dlg->windowTitle(), QStringLiteral("Ethernet Media Export (AVTP)"));
    EXPECT_EQ(child<QTabWidget>(*dlg, "m_pTabWidget")->currentIndex(), 2);
    EXPECT_FALSE(child<QProgressBar>(*dlg, "m_pProgressBar")->isVisible());
    EXPECT_FALSE(child<QPushButton>(*dlg, "m_pExportBtn")->isEnabled());
    EXPECT_EQ(labelText(*dlg, "m_pInfoLabel"), QStringLiteral("Click \"Analysis\" to scan the capture for AVTP media streams."));
    QSpinBox *width = child<QSpinBox>(*dlg, "m_pWidthSpin");
    EXPECT_EQ(width->value(), 0);
    EXPECT_EQ(width->text(), QStringLiteral("None"));   // no stream: the "None" presentation
    EXPECT_FALSE(width->isEnabled());
    // The bit-depth combo in its None state while no audio stream is chosen.
    QComboBox *bits = child<QComboBox>(*dlg, "m_pAudioBitDepthCombo");
    EXPECT_EQ(bits->currentText(), QStringLiteral("None"));
    EXPECT_EQ(bits->count(), 5);
    EXPECT_TRUE(labelText(*dlg, "m_pSyncInfoLabel").isEmpty());
    EXPECT_FALSE(child<QToolButton>(*dlg, "m_pSyncPlayBtn")->isEnabled());
}

TEST_F(MediaDialog, CaptureWithoutAvtpFindsNothingAndCachesZeroStreams)
{
    int calls = 0;
    auto dlg = open(providerOf(readCapture(QStringLiteral("media_none.pcap")), &calls));
    click(*dlg, "m_pAnalyzeBtn");
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(labelText(*dlg, "m_pInfoLabel"), QStringLiteral("No AVTP (AAF/CVF) streams were found in the scanned packets."));
    EXPECT_EQ(child<QPushButton>(*dlg, "m_pAnalyzeBtn")->text(), QStringLiteral("Analysis"));
    EXPECT_FALSE(child<QProgressBar>(*dlg, "m_pProgressBar")->isVisible());
    MediaStreamList cached;
    cached.push_back(std::make_unique<MediaStreamRecord>());
    ASSERT_TRUE(loadMediaStreamCache(dlg->streamCachePath(), QStringLiteral("capture-1"), cached));
    EXPECT_TRUE(cached.empty());
    dlg.reset();
    dlg = open(EthMediaPacketProvider());
    EXPECT_EQ(labelText(*dlg, "m_pInfoLabel"), QStringLiteral("Loaded 0 AVTP media stream(s) (0 audio, 0 video) from cache."));
}

QVector<EthernetMediaPacket> twoAudioOneVideo()
{
    QVector<EthernetMediaPacket> p;
    p << packet(cvfFrame(0xB, 0, 0, QByteArray(), true), 20 * kMs)   // too short: no frame, still a stream
      << packet(aafFrame(0xA2, 0, 4, 5, 2, 16, hex("00010002")), 30 * kMs)
      << packet(aafFrame(0xA1, 0, 4, 4, 1, 16, hex("0001")), 10 * kMs);
    return p;
}

TEST_F(MediaDialog, StreamsListInOrderOfTheirFirstPacketsAndReopenFromTheCache)
{
    auto dlg = open(providerOf(twoAudioOneVideo()));
    click(*dlg, "m_pAnalyzeBtn");
    EXPECT_EQ(labelText(*dlg, "m_pInfoLabel"), QStringLiteral("Found 3 AVTP media stream(s) (2 audio, 1 video)."));
    const QStringList audio = rows(*dlg, "m_pAudioListWidget");
    ASSERT_EQ(audio.size(), 2);
    EXPECT_EQ(audio[0], QStringLiteral("Stream 0x00000000000000A1  -  AAF Audio (44100 Hz, 1 ch, 16-bit)  -  1 packet(s)"));
    EXPECT_EQ(audio[1], QStringLiteral("Stream 0x00000000000000A2  -  AAF Audio (48000 Hz, 2 ch, 16-bit)  -  1 packet(s)"));
    EXPECT_EQ(rows(*dlg, "m_pVideoListWidget"),
              QStringList{QStringLiteral("Stream 0x000000000000000B  -  CVF Video (MJPEG)  -  0 frame(s), 1 packet(s)")});
    // The sync choices: "(none)" and the streams, the first stream chosen.
    QComboBox *syncAudio = child<QComboBox>(*dlg, "m_pSyncAudioCombo");
    ASSERT_EQ(syncAudio->count(), 3);
    EXPECT_EQ(syncAudio->itemText(0), QStringLiteral("(none)"));
    EXPECT_EQ(syncAudio->currentIndex(), 1);
    EXPECT_EQ(labelText(*dlg, "m_pSyncPreviewLabel"), QStringLiteral("(selected video stream has no decodable frames)"));

    // Reopened on the same capture: at once, without a scan.
    dlg.reset();
    int calls = 0;
    dlg = open(providerOf(QVector<EthernetMediaPacket>(), &calls));
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(labelText(*dlg, "m_pInfoLabel"), QStringLiteral("Loaded 3 AVTP media stream(s) (2 audio, 1 video) from cache."));
    EXPECT_EQ(rows(*dlg, "m_pAudioListWidget"), audio);
    // On another capture: nothing.
    dlg.reset();
    dlg = open(providerOf(QVector<EthernetMediaPacket>()), QStringLiteral("capture-2"));
    EXPECT_TRUE(rows(*dlg, "m_pAudioListWidget").isEmpty());
    EXPECT_EQ(labelText(*dlg, "m_pInfoLabel"), QStringLiteral("Click \"Analysis\" to scan the capture for AVTP media streams."));
}

TEST_F(MediaDialog, DamagedCachesAreIgnored)
{
    {
        auto dlg = open(providerOf(twoAudioOneVideo()));
        click(*dlg, "m_pAnalyzeBtn");
    }
    auto probe = open(EthMediaPacketProvider());
    const QString cache = probe->streamCachePath();
    probe.reset();
    const QByteArray good = testenv::readFile(cache);
    ASSERT_GT(good.size(), 20);
    struct Damage {
        const char *name;
        QByteArray bytes;
    };
    QByteArray version4 = good;
    version4[5] = 4;
    for (const Damage &d : {Damage{"version 4", version4}, Damage{"cut inside a record", good.left(good.size() - 5)}}) {
        ASSERT_TRUE(testenv::writeFile(cache, d.bytes));
        auto dlg = open(EthMediaPacketProvider());
        EXPECT_TRUE(rows(*dlg, "m_pAudioListWidget").isEmpty()) << d.name;
        EXPECT_EQ(labelText(*dlg, "m_pInfoLabel"),
                  QStringLiteral("Click \"Analysis\" to scan the capture for AVTP media streams."))
            << d.name;
    }
}

TEST_F(MediaDialog, CancelledScanKeepsTheStreamsShown)
{
    auto dlg = open(providerOf(twoAudioOneVideo()));
    click(*dlg, "m_pAnalyzeBtn");
    ASSERT_EQ(dlg->streams().size(), 3u);
    // A provider during whose progress the user presses Cancel (and tries to close the dialog).
    EthernetMediaExportDlg *d = dlg.get();
    auto cancelling = [&d](QVector<EthernetMediaPacket> &out, const EthProgressFunction &progress) {
        progress(0, 10);
        EXPECT_TRUE(d->isRunning());
        EXPECT_FALSE(d->findChild<QTabWidget *>(QStringLiteral("m_pTabWidget"))->isEnabled());
        QPushButton *cancel = d->findChild<QPushButton *>(QStringLiteral("m_pCancelRunBtn"));
        EXPECT_TRUE(cancel->isVisible());
        QTest::mouseClick(cancel, Qt::LeftButton);
        d->reject();   // closing while the run is under way only cancels
        out += readCapture(QStringLiteral("media_none.pcap"));
        progress(10, 10);
    };
    EthernetMediaExportDlg second(cancelling, identityOf(QStringLiteral("capture-1")), m_folder.path());
    second.show();
    d = &second;
    ASSERT_EQ(second.streams().size(), 3u);   // from the cache
    QTest::mouseClick(second.findChild<QPushButton *>(QStringLiteral("m_pAnalyzeBtn")), Qt::LeftButton);
    EXPECT_FALSE(second.isRunning());
    EXPECT_TRUE(second.isVisible());
    EXPECT_EQ(second.streams().size(), 3u);
    EXPECT_EQ(second.findChild<QLabel *>(QStringLiteral("m_pInfoLabel"))->text(),
              QStringLiteral("The scan was cancelled; the streams listed are those of the last scan."));
    EXPECT_TRUE(second.findChild<QTabWidget *>(QStringLiteral("m_pTabWidget"))->isEnabled());
    // The cache still holds the earlier scan.
    MediaStreamList cached;
    ASSERT_TRUE(loadMediaStreamCache(second.streamCachePath(), QStringLiteral("capture-1"), cached));
    EXPECT_EQ(cached.size(), 3u);
}

TEST_F(MediaDialog, PlaybackStopsBeforeAScanStarts)
{
    auto dlg = open(providerOf(QStringLiteral("media_sync.pcap")));
    click(*dlg, "m_pAnalyzeBtn");
    // Sync playback runs on the wall clock without a sound device.
    click(*dlg, "m_pSyncPlayBtn");
    ASSERT_TRUE(dlg->isSyncPlaying());
    EthernetMediaExportDlg *d = dlg.get();
    bool playingDuringScan = true;
    EthernetMediaExportDlg probe(
        [&playingDuringScan, &d](QVector<EthernetMediaPacket> &out, const EthProgressFunction &progress) {
            playingDuringScan = d->isSyncPlaying();
            out += readCapture(QStringLiteral("media_sync.pcap"));
            progress(out.size(), out.size());
        },
        identityOf(QStringLiteral("capture-1")), m_folder.path());
    probe.show();
    d = &probe;
    QTest::mouseClick(probe.findChild<QToolButton *>(QStringLiteral("m_pSyncPlayBtn")), Qt::LeftButton);
    ASSERT_TRUE(probe.isSyncPlaying());
    QTest::mouseClick(probe.findChild<QPushButton *>(QStringLiteral("m_pAnalyzeBtn")), Qt::LeftButton);
    EXPECT_FALSE(playingDuringScan);
    EXPECT_FALSE(probe.isSyncPlaying());
}

TEST_F(MediaDialog, PlayWithoutASoundDeviceSaysSo)
{
    auto dlg = open(providerOf(QStringLiteral("media_audio.pcap")));
    click(*dlg, "m_pAnalyzeBtn");
    child<QTabWidget>(*dlg, "m_pTabWidget")->setCurrentIndex(0);
    child<QListWidget>(*dlg, "m_pAudioListWidget")->setCurrentRow(1);
    EXPECT_TRUE(child<QPushButton>(*dlg, "m_pExportBtn")->isEnabled());
    EXPECT_TRUE(QFile::exists(dlg->tempWavPath()));
    EXPECT_TRUE(dlg->tempWavPath().startsWith(m_folder.path() + QStringLiteral("/EthernetMediaExport_tmp/")));
    EXPECT_EQ(labelText(*dlg, "m_pAudioTimeLabel"), QStringLiteral("0:00 / 0:00"));   // 100 ms
    click(*dlg, "m_pAudioPlayBtn");
    const QList<KvBoxResponder::Asked> asked = KvBoxResponder::asked();
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked[0].title, QStringLiteral("Playback Failed"));
    EXPECT_EQ(asked[0].text, QStringLiteral("No default audio output device was found."));
    EXPECT_EQ(dlg->audioOutput(), nullptr);
    // The channel choice of a stereo stream.
    QComboBox *channels = child<QComboBox>(*dlg, "m_pChannelSelectCombo");
    ASSERT_EQ(channels->count(), 3);
    EXPECT_EQ(channels->itemText(1), QStringLiteral("Channel 1 (L)"));
    EXPECT_EQ(channels->itemText(2), QStringLiteral("Channel 2 (R)"));
    // The dialog removes its temporary WAV files when it goes (on a runner thread).
    const QString wav = dlg->tempWavPath();
    dlg.reset();
    QTRY_VERIFY_WITH_TIMEOUT(!QFile::exists(wav), 10000);
}

TEST_F(MediaDialog, AudioParametersAutoAndByHand)
{
    auto dlg = open(providerOf(QStringLiteral("media_audio.pcap")));
    click(*dlg, "m_pAnalyzeBtn");
    child<QTabWidget>(*dlg, "m_pTabWidget")->setCurrentIndex(0);
    QListWidget *list = child<QListWidget>(*dlg, "m_pAudioListWidget");
    list->setCurrentRow(2);   // 24-bit, 2 ch, 96 kHz
    QSpinBox *rate = child<QSpinBox>(*dlg, "m_pAudioRateSpin");
    QSpinBox *ch = child<QSpinBox>(*dlg, "m_pAudioChannelsSpin");
    QComboBox *bits = child<QComboBox>(*dlg, "m_pAudioBitDepthCombo");
    EXPECT_EQ(rate->value(), 96000);
    EXPECT_EQ(ch->value(), 2);
    EXPECT_EQ(bits->currentText(), QStringLiteral("24-bit"));
    EXPECT_EQ(bits->count(), 4);
    EXPECT_FALSE(rate->isEnabled());
    // By hand: the stream read as mono 48 kHz 16-bit doubles its length... and rewrites its WAV.
    QTest::mouseClick(child<QCheckBox>(*dlg, "m_pAudioAutoCheck"), Qt::LeftButton);
    EXPECT_TRUE(rate->isEnabled());
    rate->setValue(48000);
    ch->setValue(1);
    bits->setCurrentIndex(bits->findData(16));
    MediaWavContents wav;
    ASSERT_TRUE(readWavFile(dlg->tempWavPath(), wav));
    EXPECT_EQ(wav.rate, 48000);
    EXPECT_EQ(wav.channels, 1);
    EXPECT_EQ(wav.bits, 16);
    EXPECT_EQ(child<QComboBox>(*dlg, "m_pChannelSelectCombo")->count(), 2);
    // Ticked again: the stream's own values.
    QTest::mouseClick(child<QCheckBox>(*dlg, "m_pAudioAutoCheck"), Qt::LeftButton);
    EXPECT_EQ(rate->value(), 96000);
    ASSERT_TRUE(readWavFile(dlg->tempWavPath(), wav));
    EXPECT_EQ(wav.bits, 24);
    // No selection: the None presentation.
    list->setCurrentRow(-1);
    EXPECT_EQ(rate->text(), QStringLiteral("None"));
    EXPECT_EQ(bits->currentText(), QStringLiteral("None"));
}

TEST_F(MediaDialog, VideoTabShowsFramesAndStepsThroughThem)
{
    auto dlg = open(providerOf(QStringLiteral("media_mjpeg.pcap")));
    click(*dlg, "m_pAnalyzeBtn");
    child<QTabWidget>(*dlg, "m_pTabWidget")->setCurrentIndex(1);
    QListWidget *list = child<QListWidget>(*dlg, "m_pVideoListWidget");
    list->setCurrentRow(0);
    QLabel *preview = child<QLabel>(*dlg, "m_pPreviewLabel");
    EXPECT_FALSE(preview->pixmap(Qt::ReturnByValue).isNull());
    EXPECT_EQ(labelText(*dlg, "m_pFrameCountLabel"), QStringLiteral("Frame 1 / 4"));
    EXPECT_EQ(child<QSpinBox>(*dlg, "m_pWidthSpin")->value(), 160);
    EXPECT_EQ(child<QSpinBox>(*dlg, "m_pHeightSpin")->value(), 120);
    QSlider *slider = child<QSlider>(*dlg, "m_pFrameSlider");
    EXPECT_TRUE(slider->isEnabled());
    slider->setValue(3);
    EXPECT_EQ(labelText(*dlg, "m_pFrameCountLabel"), QStringLiteral("Frame 4 / 4"));
    // Play steps and loops to the first frame after the last.
    click(*dlg, "m_pVideoPlayBtn");
    QMetaObject::invokeMethod(dlg.get(), "OnVideoPlayTimerTick");
    EXPECT_EQ(labelText(*dlg, "m_pFrameCountLabel"), QStringLiteral("Frame 1 / 4"));
    // A stream of two frames and one of three; the proposed export name.
    list->setCurrentRow(2);
    EXPECT_EQ(labelText(*dlg, "m_pFrameCountLabel"), QStringLiteral("Frame 1 / 2"));
    QString proposed;
    dlg->setFileChooser([&proposed](QWidget *, const QString &caption, const QString &name, const QString &filter) {
        proposed = caption + QLatin1Char('|') + name + QLatin1Char('|') + filter;
        return QString();
    });
    click(*dlg, "m_pExportBtn");
    // In the folder every file dialog proposes.
    EXPECT_EQ(proposed, QStringLiteral("Export AVTP Stream|") + proposedFileFolder()
                            + QStringLiteral("stream_0x0200AC5E0001B003.mjpg|Video Elementary Stream (*.h264 *.mjpg *.bin)"));
    EXPECT_TRUE(KvBoxResponder::asked().isEmpty());
}

TEST_F(MediaDialog, OneFrameH264AndRawPictures)
{
    QVector<EthernetMediaPacket> p = readCapture(QStringLiteral("media_h264.pcap"));
    // A stream of one MJPEG frame, and a raw (subtype 2) stream of 64 x 48 RGB frames.
    p << packet(cvfFrame(0x51, 0, 0, hex("0000000001320202") + hex("00"), true), 1 * kMs);
    QByteArray rgb(64 * 48 * 3, '\0');
    for (int i = 0; i < rgb.size(); i += 3)
        rgb[i] = char(200);   // red
    for (int i = 0; i < 3; ++i)
        p << packet(cvfFrame(0x52, i, 2, rgb, true), (2 + i) * kMs);
    auto dlg = open(providerOf(p));
    click(*dlg, "m_pAnalyzeBtn");
    child<QTabWidget>(*dlg, "m_pTabWidget")->setCurrentIndex(1);
    QListWidget *list = child<QListWidget>(*dlg, "m_pVideoListWidget");
    ASSERT_EQ(list->count(), 3);
    QLabel *preview = child<QLabel>(*dlg, "m_pPreviewLabel");

    list->setCurrentRow(1);   // one frame: counter 1 of 1, no stepping
    EXPECT_EQ(labelText(*dlg, "m_pFrameCountLabel"), QStringLiteral("Frame 1 / 1"));
    EXPECT_FALSE(child<QSlider>(*dlg, "m_pFrameSlider")->isEnabled());
    EXPECT_FALSE(child<QPushButton>(*dlg, "m_pVideoPlayBtn")->isEnabled());

    list->setCurrentRow(0);   // H.264: the long text, the size from its parameter set
    EXPECT_TRUE(preview->text().startsWith(QStringLiteral("(H.264: frames are reassembled into an Annex-B")));
    EXPECT_EQ(child<QSpinBox>(*dlg, "m_pWidthSpin")->value(), 320);
    EXPECT_EQ(child<QSpinBox>(*dlg, "m_pHeightSpin")->value(), 240);

    list->setCurrentRow(2);   // raw: Auto finds no size
    EXPECT_TRUE(preview->text().startsWith(QStringLiteral("(unable to decode this frame as a still image --")));
    EXPECT_EQ(child<QSpinBox>(*dlg, "m_pWidthSpin")->text(), QStringLiteral("auto"));
    QTest::mouseClick(child<QCheckBox>(*dlg, "m_pVideoAutoCheck"), Qt::LeftButton);
    EXPECT_TRUE(child<QSpinBox>(*dlg, "m_pWidthSpin")->isEnabled());
    child<QSpinBox>(*dlg, "m_pWidthSpin")->setValue(64);
    child<QSpinBox>(*dlg, "m_pHeightSpin")->setValue(48);
    const QImage shown = preview->pixmap(Qt::ReturnByValue).toImage();
    ASSERT_FALSE(shown.isNull());
    EXPECT_EQ(qRed(shown.pixel(shown.width() / 2, shown.height() / 2)), 200);
    child<QSpinBox>(*dlg, "m_pWidthSpin")->setValue(65);
    EXPECT_TRUE(preview->text().startsWith(QStringLiteral("(unable to decode this frame as a still image --")));
    EXPECT_TRUE(preview->pixmap(Qt::ReturnByValue).isNull());
    // Unticking kept the values; ticking again restores the detected size (none).
    QTest::mouseClick(child<QCheckBox>(*dlg, "m_pVideoAutoCheck"), Qt::LeftButton);
    EXPECT_EQ(child<QSpinBox>(*dlg, "m_pWidthSpin")->value(), 0);
    EXPECT_FALSE(child<QSpinBox>(*dlg, "m_pWidthSpin")->isEnabled());
}

TEST_F(MediaDialog, SyncReportAndAviExportWithItsWarning)
{
    // The sync fixture's video, its frames 160 ms apart (about 1.9 s), with
    // an audio stream of the same length starting 1200 ms after the video's
    // first packet.
    QVector<EthernetMediaPacket> p = readCapture(QStringLiteral("media_sync.pcap"));
    QVector<EthernetMediaPacket> late;
    for (EthernetMediaPacket pk : p) {
        // Audio packets of the fixture go to 91:E0:F0:00:05:01; its frames start 100 ms + 40 ms x n.
        if (pk.destination.endsWith(QStringLiteral("05-01")))
            continue;
        const qint64 frame = (pk.time - 100 * kMs) / (40 * kMs);
        pk.time += frame * 120 * kMs;
        late << pk;
    }
    ASSERT_LT(late.size(), p.size());
    for (int i = 0; i < 190; ++i)
        late << packet(aafFrame(0xD9, i, 4, 2, 1, 16, QByteArray(320, '\x10')), (1300 + 10 * i) * kMs);
    auto dlg = open(providerOf(late));
    click(*dlg, "m_pAnalyzeBtn");
    QComboBox *audio = child<QComboBox>(*dlg, "m_pSyncAudioCombo");
    ASSERT_EQ(audio->count(), 2);
    audio->setCurrentIndex(1);
    const QString info = labelText(*dlg, "m_pSyncInfoLabel");
    EXPECT_TRUE(info.contains(QStringLiteral("silent audio for the first 1200 ms"))) << info.toStdString();
    // The first frame is complete 1 ms after the video's first packet.
    EXPECT_TRUE(info.contains(QStringLiteral("the streams start 1199 ms apart"))) << info.toStdString();
    EXPECT_TRUE(info.contains(QStringLiteral("<span style=\"color:#D32F2F;\">Warning: ")));
    EXPECT_TRUE(child<QPushButton>(*dlg, "m_pExportBtn")->isEnabled());
    EXPECT_FALSE(child<QLabel>(*dlg, "m_pSyncPreviewLabel")->pixmap(Qt::ReturnByValue).isNull());

    // "Export anyway?" answered No: no file is asked for.
    int asked = 0;
    const QString out = m_folder.filePath(QStringLiteral("sync.avi"));
    dlg->setFileChooser([&asked, out](QWidget *, const QString &caption, const QString &name, const QString &filter) {
        ++asked;
        EXPECT_EQ(caption, QStringLiteral("Export Synchronized A/V"));
        EXPECT_EQ(name, proposedFileFolder() + QStringLiteral("avtp_sync.avi"));
        EXPECT_EQ(filter, QStringLiteral("AVI Video (*.avi)"));
        return out;
    });
    KvBoxResponder::enable({1});
    click(*dlg, "m_pExportBtn");
    ASSERT_EQ(KvBoxResponder::asked().size(), 1);
    EXPECT_EQ(KvBoxResponder::asked()[0].title, QStringLiteral("Export Synchronized A/V"));
    EXPECT_TRUE(KvBoxResponder::asked()[0].text.endsWith(QStringLiteral("ms apart.\n\nExport anyway?")));
    EXPECT_EQ(asked, 0);
    // Yes: written, "Export completed.".
    KvBoxResponder::enable({0, 0});
    click(*dlg, "m_pExportBtn");
    EXPECT_EQ(asked, 1);
    ASSERT_EQ(KvBoxResponder::asked().size(), 2);
    EXPECT_EQ(KvBoxResponder::asked()[1].text, QStringLiteral("Export completed."));
    EXPECT_TRUE(testenv::readFile(out).startsWith("RIFF"));

    // 500 ms apart or less: no warning, no question.
    QVector<EthernetMediaPacket> near = p;
    auto second = open(providerOf(near), QStringLiteral("capture-2"));
    click(*second, "m_pAnalyzeBtn");
    EXPECT_FALSE(labelText(*second, "m_pSyncInfoLabel").contains(QStringLiteral("Warning")));
    KvBoxResponder::enable({0});
    second->setFileChooser([out](QWidget *, const QString &, const QString &, const QString &) { return out; });
    click(*second, "m_pExportBtn");
    ASSERT_EQ(KvBoxResponder::asked().size(), 1);
    EXPECT_EQ(KvBoxResponder::asked()[0].text, QStringLiteral("Export completed."));
}

TEST_F(MediaDialog, AviRefusalsAreShownInABox)
{
    auto dlg = open(providerOf(QStringLiteral("media_h264.pcap")));
    click(*dlg, "m_pAnalyzeBtn");
    dlg->setFileChooser([this](QWidget *, const QString &, const QString &, const QString &) {
        return m_folder.filePath(QStringLiteral("h.avi"));
    });
    click(*dlg, "m_pExportBtn");
    ASSERT_EQ(KvBoxResponder::asked().size(), 1);
    EXPECT_EQ(KvBoxResponder::asked()[0].title, QStringLiteral("Export"));
    EXPECT_EQ(KvBoxResponder::asked()[0].text,
              QStringLiteral("Only MJPEG video can be muxed into an AVI (an H.264 stream can be exported from the "
                             "Video tab as a .h264 file instead)."));
    EXPECT_FALSE(QFile::exists(m_folder.filePath(QStringLiteral("h.avi"))));
}

TEST_F(MediaDialog, WavAndStreamExportsThroughTheButton)
{
    auto dlg = open(providerOf(QStringLiteral("media_audio.pcap")));
    click(*dlg, "m_pAnalyzeBtn");
    child<QTabWidget>(*dlg, "m_pTabWidget")->setCurrentIndex(0);
    EXPECT_FALSE(child<QPushButton>(*dlg, "m_pExportBtn")->isEnabled());   // nothing selected yet
    child<QListWidget>(*dlg, "m_pAudioListWidget")->setCurrentRow(0);
    QString proposed;
    QString target = m_folder.filePath(QStringLiteral("a.wav"));
    dlg->setFileChooser([&](QWidget *, const QString &, const QString &name, const QString &filter) {
        proposed = name + QLatin1Char('|') + filter;
        return target;
    });
    click(*dlg, "m_pExportBtn");
    EXPECT_EQ(proposed, proposedFileFolder() + QStringLiteral("stream_0x0200AC5E0001A001.wav|WAV Audio (*.wav)"));
    ASSERT_EQ(KvBoxResponder::asked().size(), 1);
    EXPECT_EQ(KvBoxResponder::asked()[0].text, QStringLiteral("Export completed."));
    MediaWavContents wav;
    ASSERT_TRUE(readWavFile(target, wav));
    EXPECT_EQ(wav.rate, 44100);
    // A file that cannot be written.
    target = m_folder.filePath(QStringLiteral("no/such/folder/a.wav"));
    click(*dlg, "m_pExportBtn");
    ASSERT_EQ(KvBoxResponder::asked().size(), 2);
    EXPECT_EQ(KvBoxResponder::asked()[1].title, QStringLiteral("Export"));
    EXPECT_EQ(KvBoxResponder::asked()[1].text, QStringLiteral("Failed to write the output file."));
    // Cancelled save dialog: nothing.
    target.clear();
    click(*dlg, "m_pExportBtn");
    EXPECT_EQ(KvBoxResponder::asked().size(), 2);
}

TEST_F(MediaDialog, ClosePressedClosesTheDialog)
{
    auto dlg = open(EthMediaPacketProvider());
    click(*dlg, "m_pCloseBtn");
    EXPECT_FALSE(dlg->isVisible());
}

} // namespace
