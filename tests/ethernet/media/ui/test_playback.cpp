// Playback of the media export into a PulseAudio null sink that this test
// program starts (its own daemon, socket and settings in a fresh folder, ended
// by its process when the tests are done). The position is read back through
// the output's processed time, as the dialog does.

#include "ethernet/media/ui/EthernetMediaExportDlg.h"
#include "ethernet/media/ui/cAudioWaveformWidget.h"
#include "widgets/kVMessageBox.h"

#include "../MediaTestFixtures.h"

#include <QAudioOutput>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QSlider>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

using namespace mediatest;

namespace {

// Drives the export dialog through its real widgets and checks play, pause, seek, channel choice,
// restart failure and sync playback against a running audio output. One sound server is started
// for the whole suite and shared through a global pointer; a test is skipped when that server is
// not running. Each test builds a synthetic tone, opens a new dialog on it, clicks buttons found
// by object name, then polls the position or output state until it arrives or a timeout fails.
// Packet times are milliseconds multiplied by the constant below, so packet 3 is stamped
// 3000000000.
const qint64 kMs = 1000000000;

// The sound server of this test program.
struct NullSink {
    QTemporaryDir dir;
    QProcess daemon;
    QString error;

    // Returns true only after the daemon has logged that it is up; on false, error holds the
    // reason that the skipped tests print.
    bool start()
    {
        if (!haveTool("pulseaudio")) {
            error = QStringLiteral("pulseaudio is not installed");
            return false;
        }
        QDir(dir.path()).mkpath(QStringLiteral("run"));
        // PulseAudio expects its runtime directory to belong to its user alone, so group and
        // others get no access.
        QFile::setPermissions(dir.filePath(QStringLiteral("run")), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        const QString socket = dir.filePath(QStringLiteral("run/native"));
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), dir.path());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.filePath(QStringLiteral("config")));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir.filePath(QStringLiteral("run")));
        env.insert(QStringLiteral("PULSE_RUNTIME_PATH"), dir.filePath(QStringLiteral("run")));
        // Without the session bus address the daemon stays apart from the desktop session of
        // whoever runs the tests.
        env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
        daemon.setProcessEnvironment(env);
        daemon.setProcessChannelMode(QProcess::MergedChannels);
        // With -n no default script is loaded, so the modules listed here are the whole setup. The
        // idle time of -1 keeps the daemon alive between tests, when no client is connected.
        // Logging goes to stderr at info level because the loop below waits for a startup line in
        // that output.
        daemon.start(QStringLiteral("pulseaudio"),
                     {QStringLiteral("-n"), QStringLiteral("--daemonize=no"), QStringLiteral("--exit-idle-time=-1"),
                      QStringLiteral("--use-pid-file=no"), QStringLiteral("--log-target=stderr"),
                      QStringLiteral("--log-level=info"),
                      QStringLiteral("-L"), QStringLiteral("module-native-protocol-unix socket=%1 auth-anonymous=1").arg(socket),
                      QStringLiteral("-L"), QStringLiteral("module-null-sink sink_name=pellucast_null"),
                      QStringLiteral("-L"), QStringLiteral("module-always-sink")});
        if (!daemon.waitForStarted(10000)) {
            error = QStringLiteral("pulseaudio did not start");
            return false;
        }
        QByteArray log;
        while (!log.contains("Daemon startup complete")) {
            // The 10 seconds apply to each wait for more output, not to the whole startup. The
            // collected log goes into the error text, so a module that fails to load can be seen
            // there.
            if (!daemon.waitForReadyRead(10000)) {
                error = QStringLiteral("pulseaudio did not come up: ") + QString::fromLocal8Bit(log);
                return false;
            }
            log += daemon.readAll();
        }
        // The PulseAudio client library reads this variable when it connects, so it has to be set
        // before a dialog opens its first output; otherwise playback would go to the user's own
        // server.
        qputenv("PULSE_SERVER", ("unix:" + socket).toLocal8Bit());
        return true;
    }

    ~NullSink()
    {
        // The process is ended here, before the members are destroyed, so the daemon is gone by
        // the time dir removes the folder holding its socket. terminate() lets it shut down by
        // itself; kill() follows only after 5 seconds.
        if (daemon.state() != QProcess::NotRunning) {
            daemon.terminate();
            if (!daemon.waitForFinished(5000))
                daemon.kill();
            daemon.waitForFinished(5000);
        }
    }
};

// Shared by the static suite setup and the per-test SetUp; null outside the suite's lifetime.
NullSink *sink = nullptr;

// A stereo 48 kHz 16-bit stream: 440 Hz on the left, 660 Hz on the right, 1 ms per packet.
QVector<EthernetMediaPacket> stereoTone(int milliseconds)
{
    QVector<EthernetMediaPacket> p;
    for (int ms = 0; ms < milliseconds; ++ms) {
        QByteArray samples;
        // 48 frames are 1 ms at 48 kHz; with two channels of two bytes each, a packet carries 192
        // bytes.
        for (int i = 0; i < 48; ++i) {
            // Time counts from the start of the stream, not of the packet, so the sine runs on
            // smoothly across packets: ms = 1, i = 0 gives 48 / 48000 = 0.001 s.
            const double t = (ms * 48 + i) / 48000.0;
            for (const double hz : {440.0, 660.0}) {
                const qint16 v = qint16(12000 * std::sin(2 * M_PI * hz * t));
                // Samples are written high byte first. The cast to unsigned makes the shift well
                // defined for negative values: -2 becomes 0xFFFE and is stored as FF FE.
                samples.append(char(quint16(v) >> 8));
                samples.append(char(quint16(v) & 0xFF));
            }
        }
        p << packet(aafFrame(0xA0D10, ms, 4, 5, 2, 16, samples), qint64(ms) * kMs);
    }
    return p;
}

// The daemon lives as long as the suite because starting it is slow, while the message box
// responder and the output folder are per test.
class Playback : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        sink = new NullSink;
        if (!sink->start())
            std::cerr << "no null sink: " << sink->error.toStdString() << std::endl;
    }
    static void TearDownTestSuite()
    {
        delete sink;
        sink = nullptr;
    }

    void SetUp() override
    {
        if (!sink || sink->daemon.state() != QProcess::Running)
            GTEST_SKIP() << (sink ? sink->error.toStdString() : std::string("no sink"));
        KvBoxResponder::enable();
    }
    void TearDown() override { KvBoxResponder::disable(); }

    std::unique_ptr<EthernetMediaExportDlg> open(const QVector<EthernetMediaPacket> &packets)
    {
        // The packets are captured by value, so the dialog can call the source again after the
        // caller's temporary vector is gone.
        auto dlg = std::make_unique<EthernetMediaExportDlg>(
            [packets](QVector<EthernetMediaPacket> &out, const EthProgressFunction &) { out += packets; },
            []() { return QStringLiteral("playback"); }, m_folder.path());
        dlg->resize(880, 520);
        dlg->show();
        // The analysis runs first: selecting row 0 has an effect only when the list already has
        // entries.
        QTest::mouseClick(dlg->findChild<QPushButton *>(QStringLiteral("m_pAnalyzeBtn")), Qt::LeftButton);
        dlg->findChild<QTabWidget *>(QStringLiteral("m_pTabWidget"))->setCurrentIndex(0);
        dlg->findChild<QListWidget *>(QStringLiteral("m_pAudioListWidget"))->setCurrentRow(0);
        return dlg;
    }

    static void press(EthernetMediaExportDlg &dlg, const char *name)
    {
        QAbstractButton *b = dlg.findChild<QAbstractButton *>(QString::fromLatin1(name));
        // The enabled check matters because a click on a disabled button does nothing, and the
        // test would then fail later with a less clear message.
        ASSERT_TRUE(b && b->isEnabled()) << name;
        QTest::mouseClick(b, Qt::LeftButton);
    }

    static QAudio::State state(const EthernetMediaExportDlg &dlg)
    {
        // A dialog without an output counts as stopped, so tests can compare states without a null
        // check.
        return dlg.audioOutput() ? dlg.audioOutput()->state() : QAudio::StoppedState;
    }

    QTemporaryDir m_folder;
};

TEST_F(Playback, PlayPauseResume)
{
    auto dlg = open(stereoTone(3000));
    press(*dlg, "m_pAudioPlayBtn");
    ASSERT_TRUE(dlg->playError().isEmpty()) << dlg->playError().toStdString();
    ASSERT_TRUE(KvBoxResponder::asked().isEmpty());
    // The QTRY macros keep the event loop running while they poll, which lets the dialog's timers
    // and the audio output make progress.
    QTRY_VERIFY_WITH_TIMEOUT(dlg->audioPositionMs() >= 300, 10000);
    EXPECT_EQ(state(*dlg), QAudio::ActiveState);
    press(*dlg, "m_pAudioPlayBtn");
    EXPECT_EQ(state(*dlg), QAudio::SuspendedState);
    const qint64 paused = dlg->audioPositionMs();
    QTest::qWait(300);
    // The position must be exactly equal, not just close: a suspended output processes no more
    // audio.
    EXPECT_EQ(dlg->audioPositionMs(), paused);
    press(*dlg, "m_pAudioPlayBtn");
    EXPECT_EQ(state(*dlg), QAudio::ActiveState);
    QTRY_VERIFY_WITH_TIMEOUT(dlg->audioPositionMs() >= paused + 200, 10000);
    EXPECT_TRUE(dlg->findChild<QLabel *>(QStringLiteral("m_pAudioTimeLabel"))->text().endsWith(QStringLiteral(" / 0:03")));
}

TEST_F(Playback, SeekBySliderAndByWaveformClick)
{
    auto dlg = open(stereoTone(3000));
    press(*dlg, "m_pAudioPlayBtn");
    QTRY_VERIFY_WITH_TIMEOUT(dlg->audioPositionMs() >= 100, 10000);
    QSlider *slider = dlg->findChild<QSlider *>(QStringLiteral("m_pAudioSeekSlider"));
    slider->setSliderDown(true);
    // The value changes while the slider is held down, so the seek must wait for the release
    // below. Playback has only just passed 100 ms, so a position under 1500 shows that no jump to
    // 2000 has happened yet.
    slider->setValue(2000);
    // Dragging moves the playhead only.
    EXPECT_LT(dlg->audioPositionMs(), 1500);
    slider->setSliderDown(false);
    QTRY_VERIFY_WITH_TIMEOUT(dlg->audioPositionMs() >= 2000, 5000);
    EXPECT_EQ(state(*dlg), QAudio::ActiveState);

    auto *wave = dlg->findChild<cAudioWaveformWidget *>(QStringLiteral("m_pWaveformWidget"));
    // The view starts at 500 ms with 1 ms per pixel, so a click at x = 100 means 500 + 100 * 1.0 =
    // 600 ms.
    wave->setView(1.0, 500);
    QTest::mouseClick(wave, Qt::LeftButton, Qt::NoModifier, QPoint(100, 50));   // 600 ms
    EXPECT_EQ(dlg->audioPositionMs(), 600);
    QTRY_VERIFY_WITH_TIMEOUT(dlg->audioPositionMs() > 600, 5000);
    // Playback was beyond 2000 ms before the click, so this bound shows that it runs on from the
    // new place.
    EXPECT_LT(dlg->audioPositionMs(), 1500);
    EXPECT_EQ(state(*dlg), QAudio::ActiveState);
}

TEST_F(Playback, RightChannelAlone)
{
    auto dlg = open(stereoTone(2000));
    press(*dlg, "m_pAudioPlayBtn");
    QTRY_VERIFY_WITH_TIMEOUT(dlg->audioPositionMs() >= 200, 10000);
    QComboBox *channels = dlg->findChild<QComboBox *>(QStringLiteral("m_pChannelSelectCombo"));
    ASSERT_EQ(channels->itemText(2), QStringLiteral("Channel 2 (R)"));
    const qint64 before = dlg->audioPositionMs();
    channels->setCurrentIndex(2);
    EXPECT_EQ(state(*dlg), QAudio::ActiveState);
    const QByteArray &pcm = dlg->playedPcm();
    // Guards the loop below: with an empty buffer leftSilent would stay true without a single
    // sample being looked at.
    ASSERT_GT(pcm.size(), 4000);
    bool rightSounds = false, leftSilent = true;
    // A frame is four bytes, left sample in bytes 0 and 1, right sample in bytes 2 and 3. The left
    // side must be zero throughout; one non-zero byte is enough for the right.
    for (int i = 0; i + 4 <= pcm.size(); i += 4) {
        leftSilent = leftSilent && pcm[i] == 0 && pcm[i + 1] == 0;
        rightSounds = rightSounds || pcm[i + 2] != 0 || pcm[i + 3] != 0;
    }
    EXPECT_TRUE(leftSilent);
    EXPECT_TRUE(rightSounds);
    // The restart keeps the position.
    QTRY_VERIFY_WITH_TIMEOUT(dlg->audioPositionMs() >= before + 100, 5000);
    channels->setCurrentIndex(0);
    bool leftBack = false;
    for (int i = 0; i + 4 <= dlg->playedPcm().size() && !leftBack; i += 4)
        leftBack = dlg->playedPcm()[i] != 0;
    EXPECT_TRUE(leftBack);
}

// A restart that fails while playing (a seek, a channel change) stops the
// transport and says why, as a failed start from the play button does.
TEST_F(Playback, AFailedRestartStopsWithAMessage)
{
    // Both actions restart the output while it plays, by different routes, and must end in the
    // same message and state.
    const struct {
        const char *what;
        std::function<void(EthernetMediaExportDlg &)> restart;
    } cases[] = {
        {"seek to the start", [](EthernetMediaExportDlg &d) { press(d, "bnStart"); }},
        {"channel change",
         [](EthernetMediaExportDlg &d) {
             d.findChild<QComboBox *>(QStringLiteral("m_pChannelSelectCombo"))->setCurrentIndex(2);
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Each round expects exactly one message, so the responder is enabled anew for each case.
        KvBoxResponder::enable();
        auto dlg = open(stereoTone(3000));
        press(*dlg, "m_pAudioPlayBtn");
        QTRY_VERIFY_WITH_TIMEOUT(dlg->audioPositionMs() >= 100, 10000);
        ASSERT_TRUE(QFile::remove(dlg->tempWavPath()));   // the restart finds no audio
        c.restart(*dlg);
        ASSERT_EQ(KvBoxResponder::asked().size(), 1);
        EXPECT_EQ(KvBoxResponder::asked()[0].title, QStringLiteral("Playback Failed"));
        EXPECT_EQ(KvBoxResponder::asked()[0].text, QStringLiteral("No audio data was reconstructed from this stream."));
        // Idle and stopped are both accepted, and so is a dialog that has dropped its output,
        // which state() reports as stopped.
        EXPECT_NE(state(*dlg), QAudio::ActiveState);
        EXPECT_NE(state(*dlg), QAudio::SuspendedState);
        const qint64 stopped = dlg->audioPositionMs();
        QTest::qWait(200);
        EXPECT_EQ(dlg->audioPositionMs(), stopped) << "the position does not run on";
    }
}

TEST_F(Playback, PlayAfterTheEndStartsAgain)
{
    auto dlg = open(stereoTone(400));
    press(*dlg, "m_pAudioPlayBtn");
    // Played to its end: the position is the length.
    QTRY_COMPARE_WITH_TIMEOUT(dlg->audioPositionMs(), qint64(400), 10000);
    // The output turns idle when it runs out of data, which may come a little after the position
    // has reached the length, hence the separate wait.
    QTRY_VERIFY_WITH_TIMEOUT(state(*dlg) == QAudio::IdleState, 5000);
    press(*dlg, "m_pAudioPlayBtn");
    EXPECT_EQ(state(*dlg), QAudio::ActiveState);
    // The label shows whole seconds, so a length of 400 ms reads 0:00, as does the position after
    // the restart.
    EXPECT_EQ(dlg->findChild<QLabel *>(QStringLiteral("m_pAudioTimeLabel"))->text(), QStringLiteral("0:00 / 0:00"));
    QTRY_VERIFY_WITH_TIMEOUT(dlg->audioPositionMs() > 0 && dlg->audioPositionMs() < 400, 5000);
    // The to-end button while playing: the position is the end and stays
    // there (a position tick while the old output goes must not set it back).
    press(*dlg, "bnLast");
    EXPECT_EQ(dlg->audioPositionMs(), 400);
    QTest::qWait(200);
    EXPECT_EQ(dlg->audioPositionMs(), 400);
}

TEST_F(Playback, SyncPlaybackFollowsTheAudioClock)
{
    auto dlg = open(stereoTone(2000));
    dlg->findChild<QTabWidget *>(QStringLiteral("m_pTabWidget"))->setCurrentIndex(2);
    press(*dlg, "m_pSyncPlayBtn");
    ASSERT_TRUE(dlg->isSyncPlaying());
    ASSERT_TRUE(dlg->syncAudioOutput());
    // Waits for 200000 microseconds, 200 ms of processed audio, so that the comparison below is
    // made on a clock that is clearly running.
    QTRY_VERIFY_WITH_TIMEOUT(dlg->syncAudioOutput()->state() == QAudio::ActiveState &&
                                 dlg->syncAudioOutput()->processedUSecs() > 200000,
                             10000);
    const qint64 now = dlg->syncNow();
    // Processed time is in microseconds and syncNow() in milliseconds. The two are read one after
    // the other while audio plays, so a difference of up to 50 ms is allowed.
    EXPECT_NEAR(double(now), dlg->syncAudioOutput()->processedUSecs() / 1000.0, 50.0);
    press(*dlg, "m_pSyncPlayBtn");
    EXPECT_FALSE(dlg->isSyncPlaying());
    // Stopping gives up the output, so a pointer fetched during playback must not be kept past
    // this point.
    EXPECT_EQ(dlg->syncAudioOutput(), nullptr);
}

} // namespace
