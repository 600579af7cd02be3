// A 10BASE-T1S capture on the demonstration instrument in the whole main
// window, as a user takes it: 10BASE-T1S chosen in the protocol dialog with
// its settings edited there (100 MHz, LA channel 5, a trigger box),
// a capture of a few seconds run and stopped from the ribbon, the rows and
// the statistics compared with the frames the generator sent (its reference
// PCAP), and the table saved through the ribbon's "Save as PCAP" as PCAP and
// PCAPNG and read back by capinfos and tshark under the time settings 0, 1
// and 3. PELLUCAST_TEST_SHOTS=<folder> keeps pictures of the settings
// dialog, the page during and after the capture and the statistics tree.

#include "app/StartPage.h"
#include "app/WYNMainWindow.h"
#include "app/WynPageOps.h"
#include "core/device/DrvLib.h"
#include "core/settings/EnvSetting.h"
#include "ethernet/dissect/EthPacketDissector.h"
#include "page/ribbon/LaToolBar.h"
#include "pa/framework/PADataModel.h"
#include "pa/framework/PAFilterModel.h"
#include "pa/framework/ui/PAPacketSave.h"
#include "pa/modules/t1s/T1SModule.h"
#include "pa/window/ui/PAProtocolDlg.h"
#include "pa/window/ui/PASubWindow.h"
#include "page/VirtualSubWindow.h"
#include "sim/core/EthernetScenario.h"
#include "sim/core/SimDriverControl.h"
#include "support/PcapReader.h"
#include "support/PaPageFixture.h"
#include "widgets/cChannelWidget.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <functional>
#include <map>

using namespace pa::modules::t1s;

namespace {

// Gives the program's standard output or, when it does not finish within 120 s, crashes or exits
// with a non-zero code, a text that starts with "FAILED: " and carries its error output. There is
// no separate error flag, so a caller notices a failure through that prefix or because the text
// does not hold what it looks for.
QString runTool(const QString &program, const QStringList &args)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return QStringLiteral("FAILED: ") + QString::fromLocal8Bit(p.readAllStandardError());
    return QString::fromLocal8Bit(p.readAllStandardOutput());
}

// One string per packet, its fields separated by tabs in the order of `fields`. A failed run comes
// back as the lines of the "FAILED: " text, so callers compare the number of lines with the number
// of frames before they index into the list.
QStringList tsharkFields(const QString &file, const QStringList &fields, const QStringList &options = {})
{
    QStringList args = {QStringLiteral("-r"), file};
    args << options << QStringLiteral("-T") << QStringLiteral("fields");
    for (const QString &f : fields)
        args << QStringLiteral("-e") << f;
    // Dropping empty parts removes the one after the last newline. A packet that lacks all the
    // requested fields would vanish too when a single field is asked for, so ask for one that each
    // packet has, such as frame.time_epoch.
    return runTool(QStringLiteral("tshark"), args).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

QString macText(const QByteArray &b, int at) { return QString::fromLatin1(b.mid(at, 6).toHex('-').toUpper()); }

// Answers the packet save's file question for as long as the object lives. The installed function
// holds `this`, so the object must not be copied or moved, and the destructor takes the function
// out again before the pointer dangles.
struct Chooser {
    Chooser()
    {
        PASetPacketFileChooser([this](QWidget *, const QString &, const QString &start, const QString &,
                                      QString *filter) {
            // Kept so that the test can check the name the page suggested; the file really used is
            // `nextAnswer`.
            proposed = start;
            *filter = nextFilter;
            return nextAnswer;
        });
    }
    ~Chooser() { PASetPacketFileChooser(nullptr); }
    QString nextAnswer, nextFilter, proposed;
};

class PaT1SFlow : public PaPageTestBase {
protected:
    void SetUp() override
    {
        // The path has to exist before the window starts, because it goes into the driver settings
        // as t1sReferencePcap. The test reads that file after the capture as the list of frames
        // sent.
        reference = folder.file(QStringLiteral("reference.pcap"));
        // Every 7th frame has a receive error.
        startWindow(QStringLiteral("{\"seed\": 21, "
                                   "\"t1sReceiveErrorEvery\": 7, \"t1sReferencePcap\": \"%1\"}")
                        .arg(reference)
                        .toStdString(),
                    0);
        if (win)
            ops = WynPageOps::of(win.get());
    }

    WynPageOps *ops = nullptr;
    QString reference;
};

} // namespace

// The steps build on each other: the dialog's settings are checked in the command block, the rows
// are checked against the reference file, the statistics against counts taken from the rows, and
// the saved files against both. A missing tshark skips just the file part at the end; the checks
// before it have run by then.
TEST_F(PaT1SFlow, CaptureRowsStatisticsAndPacketFiles)
{
    PASubWindow *page = openFromStartPage();
    ASSERT_TRUE(page);
    win->showNormal();
    win->resize(1920, 1080);

    // 10BASE-T1S with its settings edited in the protocol dialog.
    auto pick = [&](PAProtocolDlg *dlg) {
        QTest::qWait(50);
        QWidget *form = dlg->findChild<QWidget *>(QStringLiteral("cXBaseT1SSetDlg"));
        // A failing ASSERT returns from the lambda alone, which is also why the lambda must return
        // void.
        ASSERT_TRUE(form);
        // Index 1 is the 100 MHz entry; the journal check below expects it as
        // paSetSampleRate(0,100000000).
        form->findChild<QComboBox *>(QStringLiteral("cbSampleRate"))->setCurrentIndex(1);
        auto *panel = form->findChild<cChannelWidget *>();
        ASSERT_TRUE(panel);
        // Channel 5 comes back below as the mask 1 << 5 = 32, both in the first two bytes of the
        // block and in paSetChMask(0,32).
        panel->setChannel(0, 5);
        // The group has to be on first: an unchecked group box disables its children, and a
        // disabled check box ignores the mouse click that follows.
        form->findChild<QGroupBox *>(QStringLiteral("gbTriggerSettings"))->setChecked(true);
        QTest::mouseClick(form->findChild<QCheckBox *>(QStringLiteral("ckSOF")), Qt::LeftButton);
        keepShot(dlg, QStringLiteral("t1s-settings"));
    };
    ASSERT_TRUE(page->ribbon()->button("bnPaProtocol")->isEnabled());
    ASSERT_TRUE(pickProtocol(page, XBaseT1SProtocolId, pick)) << page->deviceSlot(0);
    ASSERT_EQ(page->protocolId(), quint32(XBaseT1SProtocolId));
    EXPECT_TRUE(HasEthernetFrames(page->moduleContext()));

    // A capture of a few seconds, from the ribbon; its trace is said to stay empty.
    ctl.clearJournal();
    page->ribbon()->setIncludeWaveformMode(1, true, true);
    page->ribbon()->button("bnPaStart")->click();
    // Rows must be arriving before the fixed wait starts, so that a slow start does not eat into
    // the capture time. The reference must hold more than 1000 frames in the end.
    ASSERT_TRUE(waitUntil([&] { return page->model()->LockedRowCount() > 200; }, 30000));
    QTest::qWait(2500);
    keepShot(win.get(), QStringLiteral("t1s-capturing"));
    auto *note = page->findChild<QLabel *>(QStringLiteral("traceNote"));
    ASSERT_TRUE(note);
    EXPECT_TRUE(note->isVisible());
    page->ribbon()->button("bnPaStop")->click();
    // Stopping is not immediate. The statistics and the rows are compared with the complete
    // reference, so the capture must have ended before they are read.
    ASSERT_TRUE(waitUntil([&] { return !page->isCapturing(); }, 20000));
    QTest::qWait(600);

    // The block the instrument received: the settings of the dialog.
    std::vector<uint8_t> block;
    // The last command 1 wins if several were sent. If there was none, `block` stays empty and the
    // size check stops the test before any byte is indexed.
    for (const sim::SentCommand &c : ctl.sentCommands())
        if (c.command == 1)
            block = c.bytes;
    ASSERT_EQ(block.size(), 538u);
    // The mask is stored low byte first, so channel 5 gives the bytes 20 00.
    EXPECT_EQ(block[0] | block[1] << 8, 1 << 5);   // the link on LA channel 5
    EXPECT_EQ(block[109], 0x10);                   // start of frame
    EXPECT_EQ(block[109 + 3], 0x61);
    EXPECT_EQ(block[109 + 4], 2);
    EXPECT_EQ(block[109 + 5], 6);
    EXPECT_EQ(block[109 + 6], 10);
    EXPECT_EQ(block[109 + 7], 7);
    const QString journal = QString::fromStdString(ctl.journalText());
    EXPECT_TRUE(journal.contains(QStringLiteral("paSetChMask(0,32)"))) << journal.left(3000).toStdString();
    EXPECT_TRUE(journal.contains(QStringLiteral("paSetSampleRate(0,100000000)")));
    EXPECT_TRUE(journal.contains(QStringLiteral("paSendCmd(0,1,538)")));

    // One frame row per frame sent, one BEACON row per gap.
    testenv::PcapFile sent;
    ASSERT_TRUE(testenv::readPcapRecords(reference, sent));
    ASSERT_GT(sent.records.size(), 1000u);
    const PARowStore *store = page->model()->Store();
    // A row is a BEACON by its Information text and a frame by a filled Destination cell. Other
    // rows count as neither and leave `lastKind` alone, so two BEACON rows with just such a row
    // between them still count as two in one gap.
    std::vector<qint64> frames;
    int beacons = 0, lastKind = 0;   // 1 frame, 2 beacon
    for (qint64 r = 0; r < store->Count(); ++r) {
        const PAReportRecord &row = *store->At(quint64(r));
        const QString info = row.cells[T1SCell::Information].toString();
        if (info == QLatin1String("BEACON (0x08)")) {
            EXPECT_NE(lastKind, 2) << "two BEACON rows in one gap at row " << r;
            ++beacons;
            lastKind = 2;
        } else if (!row.cells[T1SCell::Destination].toString().isEmpty()) {
            frames.push_back(r);
            lastKind = 1;
        }
    }
    // From here frame row i is paired with record i by position, which only makes sense when both
    // lists have the same length.
    ASSERT_EQ(frames.size(), sent.records.size());
    EXPECT_GE(beacons, int(frames.size()));
    std::map<QString, int> destinations;
    int withErrors = 0, preambleAndFcs = 0, preamble = 0, fcsErrors = 0;
    for (size_t i = 0; i < frames.size(); ++i) {
        const PAReportRecord &row = *store->At(quint64(frames[i]));
        const QByteArray &b = sent.records[i].bytes;
        // Row times are in picoseconds and the file's in seconds and microseconds. A row at
        // 2000003500000 ps gives 2000003, which equals 2 s and 3 us; the rest below a microsecond
        // is cut off.
        ASSERT_EQ(row.time / 1000000, sent.records[i].seconds * 1000000 + sent.records[i].fraction) << i;
        ASSERT_EQ(row.cells[T1SCell::Destination].toString(), macText(b, 0)) << i;
        ASSERT_EQ(row.cells[T1SCell::Source].toString(), macText(b, 6)) << i;
        const quint16 type = quint16(quint8(b[12]) << 8 | quint8(b[13]));
        ASSERT_EQ(row.cells[T1SCell::EtherType].toString(), etherTypeLabel(type)) << i;
        // The payload starts after the 14-byte header and ends before the 4-byte FCS, hence size -
        // 18: a 64-byte record leaves 46 bytes. The cell carries 6 bytes ahead of the payload,
        // which are skipped.
        ASSERT_EQ(row.cells[T1SCell::Data].toByteArray().mid(6), b.mid(14, b.size() - 18)) << i;
        const QByteArray fcs = b.right(4);
        // The first FCS byte is the lowest one: the bytes 12 34 56 78 read as 78563412. The cell
        // must begin with these eight upper-case digits, leading zeros included, and may go on
        // with other text.
        const quint32 wire = quint32(quint8(fcs[0])) | quint32(quint8(fcs[1])) << 8 | quint32(quint8(fcs[2])) << 16 |
                             quint32(quint8(fcs[3])) << 24;
        const QString fcsCell = row.cells[T1SCell::Fcs].toString();
        ASSERT_TRUE(fcsCell.startsWith(QStringLiteral("%1").arg(wire, 8, 16, QLatin1Char('0')).toUpper())) << i;
        // The offsets hold for an IPv4 header directly after the 14-byte Ethernet header: protocol
        // at 14 + 9 = 23, destination address at 14 + 16 = 30.
        if (type == 0x0800) {
            const QString dst = QStringLiteral("%1.%2.%3.%4")
                                    .arg(quint8(b[30])).arg(quint8(b[31])).arg(quint8(b[32])).arg(quint8(b[33]));
            EXPECT_EQ(row.cells[T1SCell::IpDestination].toString(), dst) << i;
            EXPECT_EQ(row.cells[T1SCell::Protocol].toString(), ipProtocolKeyword(quint8(b[23]))) << i;
        }
        EXPECT_FALSE(row.cells[T1SCell::Esd].toString().isEmpty()) << i;
        const QString info = row.cells[T1SCell::Information].toString();
        const bool error = info.contains(QLatin1String("Error")) || info.contains(QLatin1String("Not In Table"));
        withErrors += error;
        // A row with both errors is counted here and again in `preamble` and `fcsErrors`, as its
        // text starts with the one and ends with the other. In `withErrors` it counts once.
        preambleAndFcs += info == QLatin1String("Preamble Error FCS Error");
        preamble += info.startsWith(QLatin1String("Preamble Error"));
        fcsErrors += info.endsWith(QLatin1String("FCS Error"));
        // The address counts in the statistics are compared with these, so frames with an error
        // are left out.
        if (!error)
            ++destinations[row.cells[T1SCell::Destination].toString()];
    }
    // Integer division matches an error in every 7th frame: 1000 frames give 142.
    EXPECT_EQ(withErrors, int(frames.size() / 7));
    // Without a frame that has both errors, the check of the double counting in the statistics
    // would prove nothing.
    EXPECT_GT(preambleAndFcs, 0);

    // The statistics equal the rows.
    PTC_STAT_LIST tree;
    // The test works on its own copy of the tree. Pointers from `find` point into it and end with
    // FreeStatTree.
    CopyStatTree(tree, *page->session()->statistics(0));
    auto find = [&](const QString &name) -> const PTC_STAT * {
        for (const PTC_STAT &s : tree)
            if (QLatin1String(s.name) == name)
                return &s;
        return nullptr;
    };
    ASSERT_NE(find(QStringLiteral("Error:")), nullptr);
    // One row per faulty frame, however many errors it has, whereas the counts per kind of error
    // can add up to more.
    EXPECT_EQ(find(QStringLiteral("Error:"))->rows.size(), withErrors);
    // A frame with both a preamble and an FCS error counts under each once.
    EXPECT_EQ(find(QStringLiteral("Preamble Error"))->v2, preamble);
    EXPECT_EQ(find(QStringLiteral("CRC Error"))->v2, fcsErrors);
    for (const auto &d : destinations) {
        const PTC_STAT *item = find(d.first);
        ASSERT_NE(item, nullptr) << d.first.toStdString();
        EXPECT_EQ(item->v2, d.second) << d.first.toStdString();
    }
    EXPECT_EQ(find(QStringLiteral("Destination Address"))->childCount, int(destinations.size()));
    FreeStatTree(tree);
    page->UpdateStatistics();
    EXPECT_EQ(page->navigatorTree()->topLevelItemCount(), 1);
    keepShot(win.get(), QStringLiteral("t1s-captured"));
    keepShot(page->navigatorTree(), QStringLiteral("t1s-statistics"));

    // Save as PCAP from the ribbon, both formats, under three time settings.
    if (QStandardPaths::findExecutable(QStringLiteral("tshark")).isEmpty())
        GTEST_SKIP() << "tshark is not installed";
    // The reference without the FCS, as the rows carry the frames.
    const QString stripped = folder.file(QStringLiteral("reference-nofcs.pcap"));
    {
        // The first 24 bytes are the PCAP file header, which is kept as it is; only the records
        // are written anew.
        QByteArray out = testenv::readFile(reference).left(24);
        for (const testenv::PcapRecord &r : sent.records) {
            // The record header is seconds, fraction, captured length and original length. Both
            // lengths shrink by the FCS, so a 64-byte frame is written as 60, and frame.len can be
            // compared with the saved files.
            const quint32 head[4] = {quint32(r.seconds), quint32(r.fraction), quint32(r.bytes.size() - 4),
                                     quint32(r.bytes.size() - 4)};
            out.append(reinterpret_cast<const char *>(head), sizeof head).append(r.bytes.left(r.bytes.size() - 4));
        }
        ASSERT_TRUE(testenv::writeFile(stripped, out));
    }
    const QStringList linkFields = {QStringLiteral("eth.dst"), QStringLiteral("eth.src"), QStringLiteral("eth.type"),
                                    QStringLiteral("vlan.id"), QStringLiteral("llc.dsap"), QStringLiteral("frame.len")};
    const QStringList want = tsharkFields(stripped, linkFields);
    ASSERT_EQ(size_t(want.size()), frames.size());
    Chooser chooser;
    // The time of the second row is the zero point for the times expected under setting 3.
    const QString origin = QString::number(store->At(1)->time);
    for (int setting : {0, 1, 3}) {
        ASSERT_TRUE(EnvSetting::setValue(EnvSetting::DisplayReportTimestamp, setting));
        for (const char *format : {"pcap", "pcapng"}) {
            SCOPED_TRACE(std::string(format) + " under setting " + std::to_string(setting));
            const QString file = folder.file(QStringLiteral("t1s-%1.%2").arg(setting).arg(QLatin1String(format)));
            // The answer must be in place before the click, because the save asks the chooser
            // while the click is still being handled and the file is checked right after.
            chooser.nextAnswer = file;
            chooser.nextFilter = QString::fromLatin1(format) == QLatin1String("pcap") ? QStringLiteral("PCAP files (*.pcap)")
                                                                                       : QStringLiteral("PCAPNG files (*.pcapng)");
            QToolButton *save = page->ribbon()->button("bnPaSavePCAP");
            ASSERT_TRUE(save && save->isEnabled());
            save->click();
            ASSERT_TRUE(QFileInfo::exists(file));
            EXPECT_TRUE(chooser.proposed.endsWith(QLatin1String(".pcap"))) << chooser.proposed.toStdString();
            // The word boundary keeps a longer number from passing: 120 must not match 1200.
            EXPECT_TRUE(runTool(QStringLiteral("capinfos"), {QStringLiteral("-c"), file})
                            .contains(QRegularExpression(QStringLiteral("Number of packets:\\s+%1\\b").arg(frames.size()))));
            const QStringList got = tsharkFields(file, linkFields);
            ASSERT_EQ(got.size(), want.size());
            for (int i = 0; i < got.size(); ++i)
                ASSERT_EQ(got[i].toStdString(), want[i].toStdString()) << "frame " << i;
            const QStringList times = tsharkFields(file, {QStringLiteral("frame.time_epoch")});
            ASSERT_EQ(size_t(times.size()), frames.size());
            const qint64 startUs = page->model()->StartTime().toMSecsSinceEpoch() * 1000;
            // Times are sampled at every 97th frame; the link fields above were compared for each
            // frame.
            for (size_t i = 0; i < frames.size(); i += 97) {
                qint64 ps = store->At(quint64(frames[i]))->time;
                if (setting == 3)
                    ps -= origin.toLongLong();
                // Setting 0 expects the time since the capture's start, setting 1 adds the start
                // as time since the epoch, and setting 3 has had the origin taken off.
                // 1234567890000 ps becomes 1234567 us and "1.234567"; the fraction is padded to
                // six digits, so 5 us reads "0.000005". Comparing the beginning only lets tshark
                // print more digits.
                const qint64 us = ps / 1000000 + (setting == 1 ? startUs : 0);
                const QString epoch = QStringLiteral("%1.%2").arg(us / 1000000).arg(us % 1000000, 6, 10, QLatin1Char('0'));
                EXPECT_TRUE(times[int(i)].startsWith(epoch)) << times[int(i)].toStdString() << " vs " << epoch.toStdString();
            }
        }
    }
    // Nothing in the exported frames is malformed.
    const QString detail =
        runTool(QStringLiteral("tshark"), {QStringLiteral("-r"), folder.file(QStringLiteral("t1s-1.pcapng")),
                                           QStringLiteral("-d"), QStringLiteral("udp.port==30490,someip"),
                                           QStringLiteral("-d"), QStringLiteral("udp.port==30501,someip"),
                                           QStringLiteral("-V")});
    // This check belongs with the next one: the text of a failed run need not contain "Malformed"
    // and would pass there.
    EXPECT_FALSE(detail.startsWith(QLatin1String("FAILED")));
    EXPECT_FALSE(detail.contains(QLatin1String("Malformed")));
}
