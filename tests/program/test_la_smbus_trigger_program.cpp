// Logic-analyzer captures in the whole program (run as a process of its own on
// the demonstration instrument) that an SMBus-family trigger ends: an SBS
// event on the battery's Voltage (09h) command and a PMBus "Check PEC". The
// triggers are set in the real trigger dialogs of a page of this test's own
// (their buttons pressed) and saved as set-up files; the program opens each,
// captures and saves the capture. The saved capture's SCL/SDA samples,
// written as VCD, are decoded by sigrok-cli's i2c decoder: the transaction at
// the trigger is the one the event names, and for Check PEC its last byte is
// not the CRC-8 that python3's crcmod computes over the bytes before it,
// while every transaction the decoder shows between the pre-trigger part and
// the trigger has the right one.

#include "app/WynPageOps.h"
#include "la/capture/LaCapture.h"
#include "la/store/LaCaptureSession.h"
#include "la/store/WfmList.h"
#include "la/trigger/protocols/pmbus/ui/PMBus_Trigger.h"
#include "la/trigger/protocols/smbus/SMBusClause.h"
#include "la/trigger/protocols/smbus/ui/SMBus_Trigger.h"
#include "la/trigger/ui/ClauseWidgets.h"
#include "la/window/ui/LaSubWindow.h"
#include "page/VirtualSubWindow.h"
#include "sim/pa/LaRender.h"
#include "support/LaPageFixture.h"
#include "support/ModalAnswer.h"
#include "support/ProgramRun.h"
#include "support/RemoteClient.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGroupBox>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>

#include <functional>

using namespace programrun;
using modalanswer::child;
using modalanswer::whenModal;

namespace {

constexpr quint64 kPeriodPs = 5000;       // the page's 200 MHz
constexpr quint64 kVcdUnitPs = 100000;    // 100 ns

// One transaction as sigrok-cli's i2c decoder shows it: its bytes (address
// bytes with their R/W bit) with their acknowledge, and the sample numbers of
// its STOP and of every byte's ACK/NACK.
struct Decoded {
    std::vector<int> bytes;
    std::vector<bool> acks;
    std::vector<quint64> ackAt;
    quint64 stopAt = 0;
};

std::vector<Decoded> sigrokTransactions(const QString &vcd)
{
    QProcess p;
    p.start(QStringLiteral("/usr/bin/sigrok-cli"),
            {QStringLiteral("-I"), QStringLiteral("vcd"), QStringLiteral("-i"), vcd, QStringLiteral("-P"),
             QStringLiteral("i2c:scl=ch0:sda=ch1"), QStringLiteral("--protocol-decoder-samplenum"), QStringLiteral("-A"),
             QStringLiteral("i2c=start:repeat-start:stop:ack:nack:address-write:address-read:data-write:data-read")});
    std::vector<Decoded> out;
    if (!p.waitForFinished(120000) || p.exitCode() != 0) {
        ADD_FAILURE() << "sigrok-cli: " << p.readAllStandardError().toStdString();
        return out;
    }
    bool open = false;
    for (const QString &line : QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const quint64 at = line.section(QLatin1Char('-'), 0, 0).toULongLong();
        const QString a = line.section(QStringLiteral(": "), 1);
        if (a == QLatin1String("Start")) {
            out.emplace_back();
            open = true;
        } else if (!open) {
            continue;
        } else if (a.startsWith(QLatin1String("Address write: ")) || a.startsWith(QLatin1String("Address read: "))) {
            const bool read = a.startsWith(QLatin1String("Address read"));
            out.back().bytes.push_back(a.section(QStringLiteral(": "), 1).toInt(nullptr, 16) << 1 | (read ? 1 : 0));
        } else if (a.startsWith(QLatin1String("Data write: ")) || a.startsWith(QLatin1String("Data read: "))) {
            out.back().bytes.push_back(a.section(QStringLiteral(": "), 1).toInt(nullptr, 16));
        } else if (a == QLatin1String("ACK") || a == QLatin1String("NACK")) {
            out.back().acks.push_back(a == QLatin1String("ACK"));
            out.back().ackAt.push_back(at);
        } else if (a == QLatin1String("Stop")) {
            out.back().stopAt = at;
            open = false;
        }
    }
    return out;
}

// python3's crcmod CRC-8 (polynomial 07h, the SMBus PEC) of each byte list.
std::vector<int> crcmodPecs(const std::vector<std::vector<int>> &lists)
{
    QString script = QStringLiteral("import crcmod.predefined\nf = crcmod.predefined.mkCrcFun('crc-8')\n");
    for (const std::vector<int> &l : lists) {
        QStringList hex;
        for (int b : l)
            hex << QString::asprintf("%02x", b);
        script += QStringLiteral("print(f(bytes.fromhex('%1')))\n").arg(hex.join(QString()));
    }
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), script});
    std::vector<int> out;
    if (!p.waitForFinished(60000) || p.exitCode() != 0) {
        ADD_FAILURE() << "python3 crcmod: " << p.readAllStandardError().toStdString();
        return out;
    }
    for (const QString &line : QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        out.push_back(line.trimmed().toInt());
    return out;
}

// The simLaTrigger(kind, fromTick, trigTick, detail) entries of a journal file.
struct Fired {
    long long kind = -1, fromTick = -1, trigTick = -1;
};
std::vector<Fired> firedTriggers(const QString &journal)
{
    std::vector<Fired> out;
    static const QRegularExpression re(QStringLiteral("^simLaTrigger\\((-?\\d+),(-?\\d+),(-?\\d+),(-?\\d+)\\)$"));
    for (const QByteArray &line : testenv::readFile(journal).split('\n')) {
        const QRegularExpressionMatch m = re.match(QString::fromLatin1(line.trimmed()));
        if (m.hasMatch())
            out.push_back(Fired{m.captured(1).toLongLong(), m.captured(2).toLongLong(), m.captured(3).toLongLong()});
    }
    return out;
}

class SMBusTriggerProgram : public LaPageFixture {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(QFileInfo::exists(programPath())) << "build the program first";
        WynPageOps::setFileDialogHook([this](bool, const QString &, const QString &, const QString &) {
            return nextFile;
        });
        LaPageFixture::SetUp();
    }
    void TearDown() override
    {
        LaPageFixture::TearDown();
        WynPageOps::setFileDialogHook({});
    }

    // A new page of the window whose trigger the dialog of `type` sets
    // (`fill` presses its buttons), saved as the set-up file `path`.
    void writeSetup(int type, const std::function<void(QWidget *)> &fill, const QString &path)
    {
        const int before = win->pageArea()->subWindowList().size();
        LaSubWindow *page = openThrough("bnAddLA");
        ASSERT_NE(page, nullptr);
        ASSERT_TRUE(waitUntil([&] { return win->pageArea()->subWindowList().size() > before; }, 10000));
        QMdiSubWindow *sub = win->pageArea()->subWindowList(QMdiArea::CreationOrder).last();
        page = qobject_cast<LaSubWindow *>(virtualPageOf(sub));
        ASSERT_NE(page, nullptr);
        LaCapture *cap = page->captureEngine();
        cap->setMemorySize(16 << 20);
        whenModal(fill);
        cap->setInteractive(true);
        ASSERT_TRUE(cap->on_TriggerSetting(type)) << cap->lastTriggerError().toStdString();
        ASSERT_EQ(cap->trigBuffer().size(), 279);
        nextFile = path;
        page->On_DataChange();
        ASSERT_TRUE(WynPageOps::of(win.get())->onSave_triggered(sub));
        ASSERT_GT(QFileInfo(path).size(), 0);
        // Opened again, the set-up's trigger is built at once (a capture
        // started without a buffer would run free).
        bool ok = false;
        const int open = win->pageArea()->subWindowList().size();
        WynPageOps::of(win.get())->openFile(path, win->pageCount(), &ok);
        ASSERT_TRUE(ok);
        ASSERT_EQ(win->pageArea()->subWindowList().size(), open + 1) << "a page of its own";
        auto *again = qobject_cast<LaSubWindow *>(
            virtualPageOf(win->pageArea()->subWindowList(QMdiArea::CreationOrder).last()));
        ASSERT_NE(again, nullptr);
        EXPECT_EQ(again->captureEngine()->trigRecord().i32TrigType, type);
        EXPECT_EQ(again->captureEngine()->trigBuffer().size(), 279);
    }

    // The program opens the set-up file, captures until the trigger and the
    // end, and saves the capture as `saved`.
    void captureWith(RemoteClient &client, const QString &setup, const QString &saved)
    {
        ASSERT_EQ(client.ask(QStringLiteral("*FILE:LOAD \"%1\"").arg(setup)), remoteStatus(0, 0));
        ASSERT_EQ(client.ask(QStringLiteral("*LA:CAPTURE:START")), remoteStatus(0, 0));
        // A capture phase shows first, then the end.
        static const QStringList capturing = {"Capturing", "Pre-Trigger", "Wait For Trigger", "Post-Trigger",
                                              "Data Transferring", "Data Processing"};
        static const QStringList finished = {"Capture Finished", "Analysis Finished"};
        QElapsedTimer timer;
        timer.start();
        QStringList seen;
        bool started = false, ended = false;
        while (!ended && timer.elapsed() < 180000) {
            const QString s = client.text(QStringLiteral("*LA:CAPTURE:STATUS?"));
            if (seen.isEmpty() || seen.last() != s)
                seen << s;
            started = started || capturing.contains(s);
            ended = started && finished.contains(s);
            QTest::qWait(100);
        }
        ASSERT_TRUE(ended) << seen.join(QLatin1Char('|')).toStdString();
        ASSERT_EQ(client.ask(QStringLiteral("*FILE:SAVE -WAVEFILE \"%1\"").arg(saved)), remoteStatus(0, 0));
        ASSERT_EQ(client.ask(QStringLiteral("*FILE:CLOSE -ALL")), remoteStatus(0, 0));
    }

    // The saved capture opened again here: its SCL (channel 0) and SDA
    // (channel 1) samples from a little before `fromPs` to 2 ms after `toPs`
    // as VCD, decoded; `firstPs` the time of the VCD's first sample.
    std::vector<Decoded> decodedCapture(const QString &saved, quint64 fromPs, quint64 toPs, quint64 *firstPs)
    {
        bool ok = false;
        WynPageOps::of(win.get())->openFile(saved, win->pageCount(), &ok);
        EXPECT_TRUE(ok) << saved.toStdString();
        QMdiSubWindow *sub = win->pageArea()->subWindowList(QMdiArea::CreationOrder).value(-1 + win->pageArea()->subWindowList().size());
        auto *page = qobject_cast<LaSubWindow *>(virtualPageOf(sub));
        if (!ok || !page)
            return {};
        const WFM_LIST &store = *page->captureSession()->store();
        EXPECT_GT(store.count(), 0);
        simpa::LaTrace trace(2, 3);
        *firstPs = 0;
        bool first = true;
        for (qint64 i = 0; i < store.count(); ++i) {
            const quint64 at = store.timeAt(i);
            if (at + 200000000 < fromPs)
                continue;
            if (at > toPs + 2000000000ull)
                break;
            if (first)
                *firstPs = at;
            first = false;
            quint16 v = 0;
            store.readSample(i, &v);
            trace.set(at - *firstPs, 0, v & 1);
            trace.set(at - *firstPs, 1, (v >> 1) & 1);
        }
        const QString vcd = saved + QStringLiteral(".vcd");
        EXPECT_TRUE(trace.writeVcd(vcd.toStdString(), kVcdUnitPs));
        return sigrokTransactions(vcd);
    }

    QString nextFile;
};

} // namespace

TEST_F(SMBusTriggerProgram, SbsVoltageAndPmbusCheckPecLandOnTheirTransaction)
{
    RunFolder scratch;
    const QString sbsSetup = scratch.path() + QStringLiteral("/sbs voltage.PLW");
    const QString pecSetup = scratch.path() + QStringLiteral("/pmbus pec.PLW");
    // SBS: the battery (0Bh) written the Voltage command, as the editor's list names it.
    writeSetup(LaTrigSMBus, [](QWidget *w) {
        auto *dlg = dynamic_cast<SMBus_Trigger *>(w);
        ASSERT_TRUE(dlg);
        child<QComboBox>(dlg, "cbMainProtocols")->setCurrentIndex(SMBusTrigLists::SBS);
        QWidget *ed = dlg->smbusClause()->event(0)->editor()->widget();
        child<QLineEdit>(ed, "leAddr")->setText(QStringLiteral("0Bh"));
        child<QComboBox>(ed, "cbAddrStatus")->setCurrentIndex(2);
        auto *cmd = child<QComboBox>(ed, "cbCmd");
        cmd->setCurrentIndex(cmd->findText(QStringLiteral("Voltage (09h)")));
        EXPECT_EQ(cmd->currentIndex(), 0x09 + 1);
        child<QPushButton>(dlg, "bnOK")->click();
    }, sbsSetup);
    // PMBus: Check PEC alone (the program's state, whose event would match any
    // transfer, deleted with its cross).
    writeSetup(LaTrigPMBus, [](QWidget *w) {
        auto *dlg = dynamic_cast<PMBus_Trigger *>(w);
        ASSERT_TRUE(dlg);
        child<QGroupBox>(dlg, "gbPEC")->setChecked(true);
        dlg->on_BtnCrossClick(dlg->stateButton(0));
        child<QPushButton>(dlg, "bnOK")->click();
    }, pecSetup);

    // The program, on a demonstration instrument that is not paced.
    RemoteProgramRun run;
    const QString settings = run.folder.path() + QStringLiteral("/sim-settings.json");
    const QString journal = run.folder.path() + QStringLiteral("/journal.txt");
    testenv::writeFile(settings, "{\"seed\": 3, \"laMemoryPaced\": false}\n");
    ASSERT_TRUE(run.start({{QStringLiteral("PELLUCAST_SIM_SETTINGS"), settings},
                           {QStringLiteral("PELLUCAST_SIM_JOURNAL"), journal}}))
        << logMessages(run.folder.log()).join(QLatin1Char('\n')).toStdString();
    RemoteClient client;
    ASSERT_TRUE(client.connectTo(run.key, 20000));
    const QString sbsSaved = run.folder.path() + QStringLiteral("/sbs captured.PLW");
    const QString pecSaved = run.folder.path() + QStringLiteral("/pec captured.PLW");
    captureWith(client, sbsSetup, sbsSaved);
    const std::vector<Fired> afterSbs = firedTriggers(journal);
    captureWith(client, pecSetup, pecSaved);
    const std::vector<Fired> afterPec = firedTriggers(journal);
    EXPECT_TRUE(run.stop());
    ASSERT_FALSE(afterSbs.empty()) << "no trigger found";
    ASSERT_GT(afterPec.size(), afterSbs.size()) << "no trigger found";

    {
        SCOPED_TRACE("SBS Voltage");
        const Fired f = afterSbs.back();
        ASSERT_GE(f.kind, 100) << "the program fired";
        const quint64 fromPs = quint64(f.fromTick) * kPeriodPs, trigPs = quint64(f.trigTick) * kPeriodPs;
        quint64 firstPs = 0;
        const std::vector<Decoded> txs = decodedCapture(sbsSaved, fromPs, trigPs, &firstPs);
        ASSERT_GT(txs.size(), 5u);
        // The trigger is the ACK of the first command byte 09h written to 0Bh after the pre-trigger part.
        int matches = 0;
        for (const Decoded &t : txs) {
            if (t.bytes.size() < 2 || t.ackAt.size() < 2 || t.bytes[0] != 0x16 || t.bytes[1] != 0x09)
                continue;
            const quint64 ackPs = firstPs + t.ackAt[1] * kVcdUnitPs;
            if (ackPs < fromPs)
                continue;
            ++matches;
            EXPECT_TRUE(t.acks[1]);
            EXPECT_NEAR(double(ackPs), double(trigPs), 2.0 * kVcdUnitPs);
        }
        EXPECT_EQ(matches, 1) << "the decoder sees the Voltage command at the trigger and none before it";
    }
    {
        SCOPED_TRACE("PMBus Check PEC");
        const Fired f = afterPec.back();
        ASSERT_GE(f.kind, 100) << "the program fired";
        const quint64 fromPs = quint64(f.fromTick) * kPeriodPs, trigPs = quint64(f.trigTick) * kPeriodPs;
        quint64 firstPs = 0;
        const std::vector<Decoded> all = decodedCapture(pecSaved, fromPs, trigPs, &firstPs);
        // The complete transactions between the pre-trigger part and the trigger, every byte
        // before the last acknowledged: they carry a PEC.
        std::vector<Decoded> judged;
        for (const Decoded &t : all) {
            const quint64 stopPs = firstPs + t.stopAt * kVcdUnitPs;
            bool acked = t.bytes.size() >= 2 && t.acks.size() == t.bytes.size() && t.stopAt;
            for (size_t k = 0; acked && k + 1 < t.acks.size(); ++k)
                acked = t.acks[k];
            if (acked && stopPs >= fromPs && stopPs <= trigPs + 2 * kVcdUnitPs)
                judged.push_back(t);
        }
        ASSERT_GE(judged.size(), 1u);
        std::vector<std::vector<int>> heads;
        for (const Decoded &t : judged)
            heads.emplace_back(t.bytes.begin(), t.bytes.end() - 1);
        const std::vector<int> pecs = crcmodPecs(heads);
        ASSERT_EQ(pecs.size(), judged.size());
        // The last of them ends at the trigger with a wrong PEC; all before it are right.
        const Decoded &last = judged.back();
        EXPECT_NEAR(double(firstPs + last.stopAt * kVcdUnitPs), double(trigPs), 2.0 * kVcdUnitPs);
        EXPECT_EQ(last.bytes[0] >> 1, 0x58) << "the power stage";
        EXPECT_NE(pecs.back(), last.bytes.back());
        for (size_t i = 0; i + 1 < judged.size(); ++i)
            EXPECT_EQ(pecs[i], judged[i].bytes.back()) << "transaction " << i;
    }
}
