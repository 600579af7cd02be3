// A capture file larger than the free memory, in the whole program (a process
// of its own, driven by a remote client; its memory figures see the free
// memory the test sets): the load keeps the head of the capture that fits and
// says so with its warning, and the program goes on: the page saved again
// holds that head, sample for sample. With no room at all the rows load
// without samples and the other warning shows.

#include "app/WynPageOps.h"
#include "core/storage/cBinStream.h"
#include "la/files/CaptureFile.h"
#include "la/store/WfmList.h"
#include "la/waveform/ui/WaveformArea.h"
#include "la/window/ui/LaSubWindow.h"
#include "page/VirtualSubWindow.h"
#include "widgets/kVMessageBox.h"
#include "support/LaPageFixture.h"
#include "support/ProgramRun.h"
#include "support/RemoteClient.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QReadLocker>
#include <QTest>
#include <QWriteLocker>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <vector>

using namespace programrun;

namespace {


constexpr qint64 kSamples = 20000000;         // 200 MB in the store (8 + 2 bytes a sample)

quint64 timeOf(qint64 i) { return quint64(1000 + 40 * i); }
quint16 valueOf(qint64 i) { return quint16(i * 3); }

class LaReducedLoadProgram : public LaPageFixture {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(QFileInfo::exists(programPath())) << "build the program first";
        WynPageOps::setFileDialogHook([this](bool, const QString &, const QString &, const QString &) {
            return answer;
        });
        LaPageFixture::SetUp();
        LaSubWindow *page = openThrough("bnAddLA");
        ASSERT_NE(page, nullptr);
        WFM_LIST *s = page->waveformArea()->store();
        {
            QWriteLocker lock(&s->rwLock);
            s->clearEntries();
            ASSERT_EQ(s->u16SampleBytes, 2);
            const qint64 step = 1 << 20;
            std::vector<quint64> t(static_cast<size_t>(step));
            std::vector<quint16> d(static_cast<size_t>(step));
            for (qint64 at = 0; at < kSamples; at += step) {
                const qint64 k = std::min(step, kSamples - at);
                for (qint64 i = 0; i < k; ++i) {
                    t[size_t(i)] = timeOf(at + i);
                    d[size_t(i)] = valueOf(at + i);
                }
                s->appendEntries(t.data(), reinterpret_cast<const quint8 *>(d.data()), k);
            }
        }
        page->On_DataChange();
        big = folder.file("big capture.PLW");
        answer = big;
        QMdiSubWindow *sub = win->pageArea()->subWindowList(QMdiArea::CreationOrder).value(0);
        ASSERT_TRUE(WynPageOps::of(win.get())->onSave_triggered(sub));
        ASSERT_GT(QFileInfo(big).size(), 0);
        win.reset();
    }
    void TearDown() override
    {
        LaPageFixture::TearDown();
        WynPageOps::setFileDialogHook({});
    }
    // The load's end: its own status, or the decoders' end that follows it.
    bool waitForLoad(RemoteClient &client, int ms)
    {
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < ms) {
            const QString status = client.text(QStringLiteral("*LA:CAPTURE:STATUS?"));
            if (status == QLatin1String("File Load Finish") || status == QLatin1String("Analysis Finished"))
                return true;
            QTest::qWait(100);
        }
        return false;
    }

    QString big;
    QString answer;
};

} // namespace

TEST_F(LaReducedLoadProgram, AFileLargerThanTheFreeMemoryLoadsWhatFitsAndSaysSo)
{
    struct Case {
        int availableMiB;
        qint64 kept;   // 80 % of the free memory, 10 bytes a sample
        const char *warning;
    };
    const Case cases[] = {
        {100, 8388608, "Cannot reload full waveform size due to system limitation!!"},
        {0, 0, "Unable to allocate minimum required size for display this waveform file!!"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.availableMiB);
        RemoteProgramRun run;
        ASSERT_TRUE(run.start({{QStringLiteral("PELLUCAST_TEST_AVAILABLE_MIB"), QString::number(c.availableMiB)}}))
            << logMessages(run.folder.log()).join(QLatin1Char('\n')).toStdString();
        RemoteClient client;
        ASSERT_TRUE(client.connectTo(run.key, 20000));
        ASSERT_EQ(client.ask(QStringLiteral("*FILE:LOAD \"%1\"").arg(big), 120000), remoteStatus(0, 0))
            << run.program.readAllStandardError().right(3000).constData();
        ASSERT_TRUE(waitForLoad(client, 120000))
            << client.text(QStringLiteral("*LA:CAPTURE:STATUS?")).toStdString();
        const QString kept = run.folder.path() + QStringLiteral("/kept.PLW");
        ASSERT_EQ(client.ask(QStringLiteral("*FILE:SAVE -WAVEFILE \"%1\"").arg(kept), 120000), remoteStatus(0, 0));
        ASSERT_TRUE(run.stop());
        const QByteArray out = run.program.readAllStandardOutput();
        // The boxes the run showed besides the first start's folder question.
        const QStringList warnings = reportLines(out, "asked_text").filter(QStringLiteral("!!"));
        EXPECT_EQ(warnings, QStringList{QString::fromLatin1(c.warning)}) << out.constData();

        // What the program kept and saved again: the head of the capture.
        win = PageTestSurroundings::makeWindow();
        registerLaPageFactories();
        win->show();
        WynPageOps *ops = WynPageOps::of(win.get());
        ops->onOpenFile(kept);
        ASSERT_EQ(ops->pageCount(), 1);
        auto *page = qobject_cast<LaSubWindow *>(
            virtualPageOf(win->pageArea()->subWindowList(QMdiArea::CreationOrder).value(0)));
        ASSERT_NE(page, nullptr);
        WFM_LIST &s = *page->waveformArea()->store();
        if (c.kept > 0)
            ASSERT_TRUE(waitUntil([&] { return s.count() > 0; }, 60000));
        QReadLocker lock(&s.rwLock);
        const qint64 n = s.count();
        EXPECT_EQ(n, c.kept);
        for (qint64 i = 0; i < n; i += std::max<qint64>(1, n / 997)) {
            ASSERT_EQ(s.timeAt(i), timeOf(i)) << i;
            quint16 v = 0;
            std::memcpy(&v, s.pDataList->DataAt(quint64(i * 2)), 2);
            ASSERT_EQ(v, valueOf(i)) << i;
        }
        if (n > 0)
            EXPECT_EQ(s.timeAt(n - 1), timeOf(n - 1));
        lock.unlock();
        win.reset();
    }
}

TEST_F(LaReducedLoadProgram, MemoryRunningOutWhileTheFileIsReadEndsTheLoadWithItsBox)
{
    // The program's file streams get 64 MiB of block buffers, a few blocks of
    // the capture: the load fails, says why, and the program goes on.
    RemoteProgramRun run;
    ASSERT_TRUE(run.start({{QStringLiteral("PELLUCAST_TEST_STREAM_MIB"), QStringLiteral("64")}}))
        << logMessages(run.folder.log()).join(QLatin1Char('\n')).toStdString();
    RemoteClient client;
    ASSERT_TRUE(client.connectTo(run.key, 20000));
    const QStringList loaded = client.ask(QStringLiteral("*FILE:LOAD \"%1\"").arg(big), 120000);
    ASSERT_FALSE(loaded.isEmpty()) << run.program.readAllStandardError().right(3000).constData();
    EXPECT_NE(loaded, remoteStatus(0, 0));
    ASSERT_TRUE(run.stop());
    EXPECT_EQ(run.program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(run.program.exitCode(), 0) << run.program.readAllStandardError().right(3000).constData();
    const QByteArray out = run.program.readAllStandardOutput();
    const QStringList boxes = reportLines(out, "asked_text").filter(QStringLiteral("Unable"));
    EXPECT_EQ(boxes, QStringList{QStringLiteral("Unable to open the file due to insufficient memory.")})
        << out.constData() << loaded.join(QLatin1Char(',')).toStdString()
        << logMessages(run.folder.log()).join(QLatin1Char('\n')).toStdString();
}

namespace {

// Block buffers of the binary streams fail as if memory ran out while set.
std::atomic<bool> g_noStreamMemory{false};
bool refuseWhenSet(qint64) { return g_noStreamMemory.load(); }

} // namespace

TEST_F(LaReducedLoadProgram, MemoryRunningOutLeavesTheOpenPageAndTheOlderFileAsTheyWere)
{
    // A page holding the capture; then, with no memory for the streams'
    // blocks, a second load fails with its box (the first page untouched) and
    // a save over an older file fails and leaves that file as it was. With
    // memory back the same save writes a complete file.
    cBinStream::setAllocationCheck(refuseWhenSet);
    win = PageTestSurroundings::makeWindow();
    registerLaPageFactories();
    win->show();
    WynPageOps *ops = WynPageOps::of(win.get());
    ops->onOpenFile(big);
    ASSERT_EQ(ops->pageCount(), 1);
    QMdiSubWindow *sub = win->pageArea()->subWindowList(QMdiArea::CreationOrder).value(0);
    auto *page = qobject_cast<LaSubWindow *>(virtualPageOf(sub));
    ASSERT_NE(page, nullptr);
    WFM_LIST &s = *page->waveformArea()->store();
    ASSERT_TRUE(waitUntil([&] { return s.count() == kSamples; }, 120000)) << s.count();

    const QString second = folder.file("second.PLW");
    ASSERT_TRUE(QFile::copy(big, second));
    g_noStreamMemory = true;
    KvBoxResponder::enable();
    ops->onOpenFile(second);
    EXPECT_EQ(ops->pageCount(), 1);
    ASSERT_TRUE(waitUntil([&] { return !KvBoxResponder::asked().isEmpty(); }, 30000));
    EXPECT_EQ(KvBoxResponder::asked().first().text, QStringLiteral("Unable to open the file due to insufficient memory."));
    {
        QReadLocker lock(&s.rwLock);
        ASSERT_EQ(s.count(), kSamples);
        for (qint64 i = 0; i < kSamples; i += kSamples / 101)
            ASSERT_EQ(s.timeAt(i), timeOf(i)) << i;
    }

    const QString target = folder.file("older capture.PLW");
    const QByteArray older("an older capture the save would replace");
    ASSERT_TRUE(testenv::writeFile(target, older));
    // The job Save runs for the page.
    EXPECT_FALSE(ops->runPageFileJob(page, target, sub, QString()));
    EXPECT_EQ(testenv::readFile(target), older);
    EXPECT_EQ(QDir(QFileInfo(target).absolutePath()).entryList(QDir::Files).filter(QStringLiteral("older")),
              QStringList{QStringLiteral("older capture.PLW")});   // no unfinished file left beside it

    g_noStreamMemory = false;
    cBinStream::setAllocationCheck(nullptr);
    ASSERT_TRUE(ops->runPageFileJob(page, target, sub, QString()));
    CaptureFileReader reader;
    CaptureHeaderReadOptions exact;
    exact.exactLength = true;
    EXPECT_EQ(reader.open(target, exact), CaptureFileStatus::Ok) << reader.errorString().toStdString();
    KvBoxResponder::disable();
    win.reset();
}
