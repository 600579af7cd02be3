// The Ethernet report and the AVTP media export opened from a 10BASE-T1S
// page in the whole main window, as a user opens them: the ribbon's Window
// button, then "Ethernet Report..." or "Export AVTP Media..." clicked in its
// menu. The demonstration instrument replays fixture captures as
// 10BASE-T1S words and writes the frames it sent to a reference PCAP; the
// report's packets, its pages (against capinfos and tshark on that
// reference) and the media streams and exports (against the fixture read
// directly, soxi and ffprobe) are compared with what was sent.
// PELLUCAST_TEST_SHOTS=<folder> keeps pictures of both windows.

#include "app/StartPage.h"
#include "app/WYNMainWindow.h"
#include "app/WynPageOps.h"
#include "core/device/DrvLib.h"
#include "core/settings/EnvSetting.h"
#include "core/settings/SettingsPaths.h"
#include "ethernet/media/MediaAudio.h"
#include "ethernet/media/MediaAviWriter.h"
#include "ethernet/media/MediaStreamScan.h"
#include "ethernet/media/MediaSync.h"
#include "ethernet/media/ui/EthernetMediaExportDlg.h"
#include "ethernet/report/ui/EthernetReportDlg.h"
#include "ethernet/report/ui/EthernetReportLauncher.h"
#include "ethernet/report/ui/RcpSettingsDlg.h"
#include "ethernet/dissect/RcpEndpointTable.h"
#include "ethernet/dissect/SomeIpServiceTable.h"
#include "pa/framework/ProtocolRegistry.h"
#include "page/VirtualSubWindow.h"
#include "page/ribbon/LaToolBar.h"
#include "pa/framework/PADataModel.h"
#include "pa/framework/PAFilterModel.h"
#include "pa/framework/PAReportRecord.h"
#include "ethernet/report/EthPacketHandoff.h"
#include "ethernet/report/EthRcpLearning.h"
#include "pa/modules/t1s/T1SModule.h"
#include "pa/window/ui/PAProtocolDlg.h"
#include "pa/window/ui/PASubWindow.h"
#include "sim/core/SimDriverControl.h"
#include "support/EthReportOutside.h"
#include "support/PageTestTools.h"
#include "support/PcapReader.h"
#include "support/RemoteInProcess.h"
#include "support/TestEnv.h"
#include "support/TestPage.h"
#include "widgets/kVMessageBox.h"

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QProcess>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

using namespace pa::modules::t1s;

namespace {

// Before any audio device is asked for: a sound server that is not there.
const bool kNoSoundServer = qputenv("PULSE_SERVER", "unix:/nonexistent/pellucast-test-no-server");

const QString kReportEntry = QStringLiteral("Ethernet Report...");
const QString kMediaEntry = QStringLiteral("Export AVTP Media...");
const QString kRcpEntry = QStringLiteral("RCP Endpoint Settings...");

// Fixtures are read from the source tree through a path set at build time, so the tests do not
// depend on the current directory.
QString fixture(const QString &name)
{
    return QStringLiteral(PC_TEST_SOURCE_DIR "/tests/ethernet/fixtures/") + name;
}

bool haveTool(const char *name) { return !QStandardPaths::findExecutable(QString::fromLatin1(name)).isEmpty(); }

// Gives the tool's standard output, or a null array if it does not start, runs over two minutes,
// crashes or exits with an error. A tool that succeeds without output gives an empty array that is
// not null, so callers can tell the two apart with isNull(). `errors` is filled only on success,
// for tools that print complaints and still exit with 0.
QByteArray runTool(const QString &program, const QStringList &args, QString *errors = nullptr)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return QByteArray();
    if (errors)
        *errors = QString::fromLocal8Bit(p.readAllStandardError());
    QByteArray out = p.readAllStandardOutput();
    return out.isNull() ? QByteArray("") : out;
}

// Formats six bytes in the dashed upper-case form of the table's address cells. In an Ethernet
// frame the destination starts at byte 0 and the source at byte 6.
QString macText(const QByteArray &b, int at) { return QString::fromLatin1(b.mid(at, 6).toHex('-').toUpper()); }

// Runs `act` on the first widget `find` gives, polling while the caller
// blocks (in a menu or a modal dialog).
void whenFound(const std::function<QWidget *()> &find, const std::function<void(QWidget *)> &act)
{
    // Timer and clock live on the heap because this function returns at once, while the polling
    // goes on inside the event loop of the menu or dialog the caller opens next. Call it before
    // the blocking call, not after.
    auto *timer = new QTimer;
    auto *elapsed = new QElapsedTimer;
    elapsed->start();
    QObject::connect(timer, &QTimer::timeout, [timer, elapsed, find, act] {
        QWidget *w = find();
        // After 20 seconds without a widget the polling ends and `act` is not run. Callers notice
        // by a flag that `act` would have set, such as `clicked` or `opened`.
        if (!w && elapsed->elapsed() < 20000)
            return;
        // The timer is stopped before `act` runs, because `act` may enter an event loop of its own
        // and would otherwise be started a second time from there. The timer is deleted later,
        // since this code runs in its own signal.
        timer->stop();
        timer->deleteLater();
        delete elapsed;
        if (w)
            act(w);
    });
    timer->start(20);
}

// Fixture for one main window with one analyzer page on the demonstration driver. A test calls
// openPage, then captureAll, then opens a tool with pressWindowEntry. After captureAll, `sent`,
// `stripped` and `frameRows` describe the same frames in the same order, so index i means the same
// frame in each of them.
class PaEthernetTools : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The constant is set while the program's globals are initialised, before a test runs.
        // Checking it here makes sure that the environment variable was really set.
        ASSERT_TRUE(kNoSoundServer);
        ASSERT_TRUE(ctl.isLoaded()) << ctl.errorString().toStdString();
    }
    void TearDown() override
    {
        // The window goes first, since its pages use the driver and the surroundings. openPage
        // registered the analyzer's page factories, so the test page's factories are registered
        // again here for tests that follow. From here on `page` points to nothing valid.
        win.reset();
        TestPage::registerFactories();
        surroundings.reset();
        ctl.clearSettings();
    }

    // A main window with one 10BASE-T1S page whose instrument replays `capture`.
    void openPage(const QString &capture)
    {
        // The instrument writes this file while it sends, and captureAll polls it to learn how far
        // the replay has come.
        reference = folder.file(QStringLiteral("reference.pcap"));
        ASSERT_TRUE(ctl.setSettingsJson(QStringLiteral("{\"seed\": 5, \"t1sReplayPcap\": \"%1\", "
                                                       "\"t1sReferencePcap\": \"%2\"}")
                                            .arg(fixture(capture), reference)
                                            .toStdString()));
        // The settings are in place before the driver is loaded again, so the new page finds an
        // instrument that already has its replay file.
        DrvLib::unload();
        ASSERT_TRUE(DrvLib::load());
        registerPaPageFactories();
        win = PageTestSurroundings::makeWindow();
        win->show();
        win->resize(1600, 1000);
        auto *add = win->startPage()->findChild<QToolButton *>(QStringLiteral("bnAddPA"));
        ASSERT_TRUE(add);
        add->setVisible(true);
        add->click();
        QTest::qWait(50);
        // With no page in the window, value(0) gives a null pointer, and a page of another type
        // fails the cast. Both end in the assertion below.
        page = qobject_cast<PASubWindow *>(
            virtualPageOf(win->pageArea()->subWindowList(QMdiArea::CreationOrder).value(0)));
        ASSERT_TRUE(page);
        bool sawDialog = false;
        // The protocol dialog is modal, so the click on the ribbon button does not return until it
        // is closed. The timer is therefore queued before that click and fires inside the dialog's
        // event loop.
        QTimer::singleShot(0, [&] {
            auto *dlg = qobject_cast<PAProtocolDlg *>(QApplication::activeModalWidget());
            ASSERT_TRUE(dlg);
            // True only if the dialog was there and has the protocol in its list. The check after
            // the click covers both.
            sawDialog = dlg->selectProtocol(XBaseT1SProtocolId);
            dlg->findChild<QPushButton *>(QStringLiteral("okButton"))->click();
        });
        page->ribbon()->button("bnPaProtocol")->click();
        ASSERT_TRUE(sawDialog);
        ASSERT_EQ(page->protocolId(), quint32(XBaseT1SProtocolId));
    }

    void startCapture()
    {
        // The button only asks for the start; the page reports that it is capturing some time
        // later, so callers may rely on a running capture when this returns.
        page->ribbon()->button("bnPaStart")->click();
        ASSERT_TRUE(waitUntil([&] { return page->isCapturing(); }, 10000));
    }

    // Runs the capture until the instrument has sent every frame of the
    // replayed capture and their rows are in the table, then stops it.
    void captureAll(int frames)
    {
        // Tests that need a running capture have started one themselves. A second press on the
        // start button is avoided.
        if (!page->isCapturing())
            startCapture();
        // The file is read again at each poll while the driver still writes it, so here "at least"
        // is enough. The exact count is checked after the stop.
        ASSERT_TRUE(waitUntil(
            [&] {
                testenv::PcapFile f;
                return testenv::readPcapRecords(reference, f) && int(f.records.size()) >= frames;
            },
            60000));
        QTest::qWait(700);   // the next pull of the rows
        page->ribbon()->button("bnPaStop")->click();
        ASSERT_TRUE(waitUntil([&] { return !page->isCapturing(); }, 20000));
        QTest::qWait(600);
        // Read once more now that nothing is added. Exactly `frames` records must be there, so a
        // replay that started over or lost frames fails here.
        ASSERT_TRUE(testenv::readPcapRecords(reference, sent));
        ASSERT_EQ(int(sent.records.size()), frames);
        const PARowStore *store = page->model()->Store();
        // The table also has rows for bus events that carry no frame. Rows with a destination are
        // the frames, and their zero-based store rows are kept, so frameRows[i] belongs to
        // sent.records[i].
        frameRows.clear();
        for (qint64 r = 0; r < qint64(store->Count()); ++r)
            if (!store->At(quint64(r))->cells[T1SCell::Destination].toString().isEmpty())
                frameRows.push_back(r);
        ASSERT_EQ(int(frameRows.size()), frames);
        // The reference without the FCS, as the rows carry the frames.
        stripped = folder.file(QStringLiteral("reference-nofcs.pcap"));
        // The first 24 bytes are the PCAP file header. They are copied, so the time unit and link
        // type stay as the instrument wrote them.
        QByteArray out = testenv::readFile(reference).left(24);
        for (const testenv::PcapRecord &r : sent.records) {
            // A record header has seconds, fraction, stored length and original length. Both
            // lengths drop the 4 bytes of the FCS: a frame of 64 bytes is stored as 60. The fields
            // are written in the machine's byte order, which has to match that of the copied file
            // header.
            const quint32 head[4] = {quint32(r.seconds), quint32(r.fraction), quint32(r.bytes.size() - 4),
                                     quint32(r.bytes.size() - 4)};
            out.append(reinterpret_cast<const char *>(head), sizeof head).append(r.bytes.left(r.bytes.size() - 4));
        }
        ASSERT_TRUE(testenv::writeFile(stripped, out));
    }

    // The ribbon's Window button pressed and an entry of its menu clicked.
    void pressWindowEntry(const QString &text)
    {
        // Opens the ribbon's Window menu with the mouse and clicks the entry with this text. For
        // an entry that opens a modal dialog, the whole life of the dialog passes inside this
        // call, so whoever wants to act in the dialog must call whenFound first.
        QMenu *menu = page->ribbon()->windowMenu();
        ASSERT_TRUE(menu);
        QAction *entry = nullptr;
        for (QAction *a : menu->actions())
            if (a->text() == text)
                entry = a;
        ASSERT_TRUE(entry) << text.toStdString();
        ASSERT_TRUE(entry->isVisible()) << text.toStdString();
        ASSERT_TRUE(entry->isEnabled()) << text.toStdString();
        bool clicked = false;
        // Waits for the menu from a timer, because the press on the button further down blocks
        // while the menu is open. Capturing `clicked` by reference is fine for that reason: the
        // local outlives the menu.
        whenFound([menu]() -> QWidget * { return menu->isVisible() ? menu : nullptr; },
                  [&clicked, entry](QWidget *m) {
                      auto *menu = static_cast<QMenu *>(m);
                      // Set before the click, as the click itself may not return until a modal
                      // dialog has been closed.
                      clicked = true;
                      keepShot(menu, QStringLiteral("page-window-menu"));
                      QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(entry).center());
                  });
        QTest::mouseClick(page->ribbon()->button("bnWindow"), Qt::LeftButton);
        QTest::qWait(50);
        ASSERT_TRUE(clicked) << "the window menu did not open";
    }

    void expectRowCellsSelectTheirPackets(EthernetReportDlg &dlg);

    EthernetReportDlg *reportDialog() const
    {
        // Null before the report entry has been used on this page, and null again once the report
        // has been closed and its deletion has been processed.
        return page->ethernetReport() ? page->ethernetReport()->dialog() : nullptr;
    }

    // Members are destroyed in reverse order, so the folder declared first goes last, after
    // everything that may have files in it.
    testenv::ScopedTestFolder folder;
    std::unique_ptr<PageTestSurroundings> surroundings{new PageTestSurroundings};
    sim::DriverControl ctl;
    std::unique_ptr<WYNMainWindow> win;
    // Owns the main window and through it the page. `page` below is only a view into it and must
    // be set again when a test closes or reopens the page.
    PASubWindow *page = nullptr;
    QString reference, stripped;
    // The frames as the instrument sent them, with their FCS. `stripped` names a copy of the same
    // frames without it, for the outside tools.
    testenv::PcapFile sent;
    // Zero-based rows in the page's unfiltered store. The report numbers rows from 1, hence the +
    // 1 and - 1 in the comparisons.
    std::vector<qint64> frameRows;
};

// ---- the page's rows as the report and the media export read them ----------------------------

PAReportRecord handoffRow(qint64 timePs, std::initializer_list<std::pair<int, QVariant>> cells)
{
    // Only the cells named are set. The others stay as a new record has them, which lets a case
    // leave out exactly the values its layout does not use.
    PAReportRecord r;
    r.time = timePs;
    for (const auto &c : cells)
        r.cells[c.first] = c.second;
    return r;
}

// A raw data cell has one leading byte before the payload. The expected packets hold the payload
// alone, so the readers must drop that byte.
QByteArray rawData(const QByteArray &payload) { return QByteArray(1, char(1)) + payload; }

TEST(PaEthernetHandoff, RowsGiveFramesUnderTheLayoutsTheTableAllows)
{
    const QString dst = QStringLiteral("91-E0-F0-00-FE-01"), src = QStringLiteral("02-00-AC-5E-00-01");
    const QString type = QStringLiteral("0x88F0 (AVTP)");
    // The length is given because the bytes contain a zero that would end the string. 12 is four
    // header bytes, seven letters and the closing zero of the literal.
    const QByteArray payload("\x02\x81\x00\x01payload", 12);
    // Frames in values 1, 2, 3, 4; in 0, 1, 2, 7 (value 4 holding something else); none.
    auto first = [&](qint64 t) { return handoffRow(t, {{0, QStringLiteral("Frame")}, {1, dst}, {2, src}, {3, type}, {4, rawData(payload)}}); };
    // Value 4 holds a plain number here, so a reader that looks only at value 4 finds no frame and
    // has to turn to value 7.
    auto second = [&](qint64 t) { return handoffRow(t, {{0, dst}, {1, src}, {2, type}, {4, 17}, {7, rawData(payload)}}); };
    auto none = [](qint64 t) { return handoffRow(t, {{0, QStringLiteral("BEACON (0x08)")}}); };
    // `rows` counts from 1 and `frameRecords` from 0, so records 3 and 7 are rows 4 and 8. With 7
    // columns the values run from 0 to 6, so the data in value 7 is out of reach and no packet may
    // come out; 4 columns do the same to value 4.
    const struct {
        const char *name;
        std::vector<int> frameRecords;   // records holding a frame; the others none
        bool secondLayout;
        int valueColumns;
        std::vector<int> rows;           // the packets' rows
    } cases[] = {
        {"records 3 and 7 of ten", {3, 7}, false, 9, {4, 8}},
        {"second layout while value 4 exists", {0, 5, 9}, true, 9, {1, 6, 10}},
        {"data value 7 beyond the columns", {2}, true, 7, {}},
        {"data value 4 beyond the columns", {2}, false, 4, {}},
        {"no frame at all", {}, false, 9, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        PARowStore store;
        for (int i = 0; i < 10; ++i) {
            const bool frame = std::find(c.frameRecords.begin(), c.frameRecords.end(), i) != c.frameRecords.end();
            // Record i gets the time 1000000 * (i + 1), which is 1000000 times its row number. A
            // packet's time therefore proves that it was read from the row it names.
            const qint64 t = 1000000 * (i + 1);
            store.Append(frame ? (c.secondLayout ? second(t) : first(t)) : none(t));
        }
        const std::unique_ptr<EthHandoffRows> rows = PAEthernetHandoffRows(store, c.valueColumns);
        ASSERT_EQ(rows->rowCount(), 10);
        QVector<EthernetReportPacket> report;
        QVector<EthernetMediaPacket> media;
        QVector<int> progress;
        // Each report adds two numbers, so the last two entries are the final report. It must be
        // 10 of 10 even where no record holds a frame.
        ethCollectReportPackets(*rows, report, [&](int done, int total) { progress << done << total; });
        // The media reader gets an empty progress function and has to work without one. It must
        // find the same packets as the report reader.
        ethCollectMediaPackets(*rows, media, {});
        EXPECT_EQ(progress.mid(progress.size() - 2), (QVector<int>{10, 10}));
        ASSERT_EQ(size_t(report.size()), c.rows.size());
        ASSERT_EQ(media.size(), report.size());
        for (int k = 0; k < report.size(); ++k) {
            EXPECT_EQ(report[k].row, c.rows[size_t(k)]);
            EXPECT_EQ(report[k].time, 1000000 * qint64(c.rows[size_t(k)]));
            EXPECT_EQ(report[k].destination, dst);
            EXPECT_EQ(report[k].source, src);
            EXPECT_EQ(report[k].etherType, 0x88F0);
            EXPECT_EQ(report[k].payload, payload);
            EXPECT_EQ(media[k].destination, dst);
            EXPECT_EQ(media[k].etherType, 0x88F0);
            EXPECT_EQ(media[k].payload, payload);
            EXPECT_EQ(media[k].time, report[k].time);
        }
    }
}

// Both entries are tried on an empty table and again during a capture. Each time exactly one
// message box must appear and no window may be left behind.
TEST_F(PaEthernetTools, EntriesRefuseAnEmptyTableAndARunningCapture)
{
    openPage(QStringLiteral("report.pcap"));
    const struct {
        const QString &entry;
        const char *title;
        const char *running;
    } entries[] = {
        {kReportEntry, "Ethernet Report", "Please pause or stop the capture before analyzing the report."},
        {kMediaEntry, "Export AVTP Media", "Please pause or stop the capture before analyzing Audio/Video data."},
    };
    // The empty table has to come first, because a capture leaves rows behind.
    for (bool capturing : {false, true}) {
        if (capturing) {
            startCapture();
            // Waits for rows, so that the refusal that follows can only come from the running
            // capture and not from an empty table.
            ASSERT_TRUE(waitUntil([&] { return page->model()->LockedRowCount() > 0; }, 30000));
        }
        for (const auto &e : entries) {
            SCOPED_TRACE(e.entry.toStdString() + (capturing ? " while capturing" : " on an empty table"));
            KvBoxResponder::enable();
            pressWindowEntry(e.entry);
            // The responder answers the box by itself, so the press returns. Exactly one entry
            // also rules out a second box behind the first.
            ASSERT_EQ(KvBoxResponder::asked().size(), 1);
            EXPECT_EQ(KvBoxResponder::asked()[0].title, QString::fromLatin1(e.title));
            EXPECT_EQ(KvBoxResponder::asked()[0].text,
                      capturing ? QString::fromLatin1(e.running) : QStringLiteral("No report data to scan."));
            EXPECT_EQ(reportDialog(), nullptr);
            EXPECT_TRUE(page->findChildren<EthernetReportDlg *>().isEmpty());
            EXPECT_TRUE(page->findChildren<EthernetMediaExportDlg *>().isEmpty());
        }
    }
    page->ribbon()->button("bnPaStop")->click();
    ASSERT_TRUE(waitUntil([&] { return !page->isCapturing(); }, 20000));
}

// Follows one report through its life: first analysis, comparison with the frames sent, raising
// the open window, then two reopenings, one from the analysis in memory and one from the packets
// stored on disk.
TEST_F(PaEthernetTools, ReportShowsTheFramesSentAndAgreesWithOutsideTools)
{
    openPage(QStringLiteral("report.pcap"));
    captureAll(93);
    pressWindowEntry(kReportEntry);
    EthernetReportDlg *dlg = reportDialog();
    ASSERT_TRUE(dlg);
    EXPECT_TRUE(dlg->isVisible());
    EXPECT_FALSE(dlg->isModal());
    EXPECT_EQ(dlg->parentWidget(), page);
    dlg->resize(1180, 720);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dlg));
    // The analysis runs on after the click returns, so its results may be read only when
    // analysisRunning() is false.
    QTest::mouseClick(dlg->findChild<QPushButton *>(QStringLiteral("m_pAnalyzeBtn")), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !dlg->analysisRunning(); }, 60000));

    // One packet per frame sent, numbered by its row in the page's table.
    const QVector<EthernetReportPacket> &packets = dlg->packets();
    ASSERT_EQ(size_t(packets.size()), sent.records.size());
    for (int i = 0; i < packets.size(); ++i) {
        const QByteArray &b = sent.records[size_t(i)].bytes;
        const EthernetReportPacket &p = packets[i];
        ASSERT_EQ(p.destination, macText(b, 0)) << i;
        ASSERT_EQ(p.source, macText(b, 6)) << i;
        // The type is stored with its high byte first: 0x88 and 0xF0 give 0x88F0.
        ASSERT_EQ(p.etherType, quint16(quint8(b[12]) << 8 | quint8(b[13]))) << i;
        // 14 bytes of header in front and 4 bytes of FCS at the end are left out, 18 in all: a
        // frame of 64 bytes has a payload of 46.
        ASSERT_EQ(p.payload, b.mid(14, b.size() - 18)) << i;
        // Packet times are in picoseconds and the reference has microseconds, so the division by
        // 1000000 brings both to the same unit.
        ASSERT_EQ(p.time / 1000000, sent.records[size_t(i)].seconds * 1000000 + sent.records[size_t(i)].fraction) << i;
        ASSERT_EQ(p.row, frameRows[size_t(i)] + 1) << i;
    }
    QTableView *list = dlg->findChild<QTableView *>(QStringLiteral("m_pPacketView"));
    ASSERT_TRUE(list);
    ASSERT_EQ(list->model()->rowCount(), packets.size());
    keepShot(dlg, QStringLiteral("page-ethernet-report"));

    // A double click on a packet selects its row in the page ("No." is the row's number there).
    for (int k : {0, 5, int(packets.size()) - 1}) {
        const QModelIndex at = list->model()->index(k, 1);
        list->scrollTo(at);
        const QPoint centre = list->visualRect(at).center();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, centre);
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, centre);
        const int row = list->model()->index(k, 0).data().toInt();
        EXPECT_EQ(row, packets[k].row);
        EXPECT_EQ(page->currentViewRow(), row - 1) << "packet " << k;
    }

    // The pages against the outside tools on the frames sent (without them
    // the rest of the flow still runs, and the test ends marked skipped).
    const bool outside = ethoutside::toolsPresent();
    if (outside) {
        ethoutside::checkCapturedColumnAgainstCapinfos(*dlg, stripped);
        ethoutside::checkConversationsAgainstTshark(*dlg, stripped);
        ethoutside::checkIpEndpointsAgainstTshark(*dlg, stripped);
        ethoutside::checkHierarchyAgainstTshark(*dlg, stripped);
        ethoutside::checkIoGraphAgainstTshark(*dlg, stripped);
        ethoutside::checkPacketListAgainstTshark(*dlg, stripped, frameRows);
    }

    const int packetCount = packets.size();   // the dialog's, gone with it below

    // A second press raises the open report.
    dlg->showMinimized();
    // The pointer must stay the same and the page must still have one report child: the entry
    // brings the minimised window back instead of making another.
    pressWindowEntry(kReportEntry);
    EXPECT_EQ(reportDialog(), dlg);
    EXPECT_EQ(page->findChildren<EthernetReportDlg *>().size(), 1);
    EXPECT_FALSE(dlg->isMinimized());

    // Closed and opened again: the kept analysis at once, without reading the page.
    dlg->close();
    // Closing deletes the dialog through the event loop, so the events have to run before
    // reportDialog() can be null.
    QTest::qWait(50);
    ASSERT_EQ(reportDialog(), nullptr);
    pressWindowEntry(kReportEntry);
    dlg = reportDialog();
    ASSERT_TRUE(dlg);
    // Checked without waiting for an analysis, because the kept result must be there as soon as
    // the dialog opens.
    EXPECT_EQ(dlg->packets().size(), packetCount);
    QLabel *info = dlg->findChild<QLabel *>(QStringLiteral("m_pInfoLabel"));
    ASSERT_TRUE(info);
    EXPECT_TRUE(info->text().contains(QStringLiteral("Kept from the last analysis"))) << info->text().toStdString();

    // Without the kept analysis in memory: the packets kept in the store are read back.
    dlg->close();
    QTest::qWait(50);
    // Only the result in memory is dropped. The packets on disk remain, and now the dialog has to
    // analyse them, so this time the test waits for it.
    page->ethernetReport()->kept().discard();
    pressWindowEntry(kReportEntry);
    dlg = reportDialog();
    ASSERT_TRUE(dlg);
    ASSERT_TRUE(waitUntil([&] { return !dlg->analysisRunning(); }, 60000));
    EXPECT_EQ(dlg->packets().size(), packetCount);
    // The earlier label was destroyed with its dialog, so it has to be looked up again in the new
    // one.
    EXPECT_TRUE(info = dlg->findChild<QLabel *>(QStringLiteral("m_pInfoLabel")));
    EXPECT_TRUE(info->text().contains(QStringLiteral("Analysed from the packets kept in"))) << info->text().toStdString();
    EXPECT_TRUE(dlg->storeFolder().startsWith(EnvSetting::workingDirectory())) << dlg->storeFolder().toStdString();
    if (!outside)
        GTEST_SKIP() << "tshark and capinfos are not installed: the report's pages were not checked against them";
}

// The analysis still has work to do when the window is destroyed. The job therefore has to cope
// with its page and dialog going away.
TEST_F(PaEthernetTools, ClosingTheWindowDuringAnAnalysisReturnsAtOnce)
{
    openPage(QStringLiteral("report.pcap"));
    captureAll(93);
    pressWindowEntry(kReportEntry);
    EthernetReportDlg *dlg = reportDialog();
    ASSERT_TRUE(dlg);
    QTest::mouseClick(dlg->findChild<QPushButton *>(QStringLiteral("m_pAnalyzeBtn")), Qt::LeftButton);
    QElapsedTimer t;
    t.start();
    win.reset();   // the page and its report go, the job stops at its next check
    // No wait for the analysis: the bound only leaves room for a loaded machine.
    EXPECT_LT(t.elapsed(), 15000);
}

// Uses the same expression in tshark and in the page's filter. The report on the filtered table
// must hold exactly the frames tshark selects, in the same order.
TEST_F(PaEthernetTools, ReportReadsTheRowsThePagesFilterKeeps)
{
    if (!haveTool("tshark"))
        GTEST_SKIP() << "tshark is not installed";
    openPage(QStringLiteral("report.pcap"));
    captureAll(93);
    const QString expression = QStringLiteral("arp or icmp");
    QStringList want;
    // tshark numbers the frames of the file from 1. The stripped file has the frames in the order
    // of `frameRows`, so position + 1 in that list is the same number.
    for (const QString &n : QString::fromLatin1(runTool(QStringLiteral("tshark"),
                                                        {QStringLiteral("-r"), stripped, QStringLiteral("-Y"), expression,
                                                         QStringLiteral("-T"), QStringLiteral("fields"),
                                                         QStringLiteral("-e"), QStringLiteral("frame.number")}))
                                .split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        want << n;
    // Guards the comparison: if tshark failed or matched nothing, two empty lists would agree.
    ASSERT_GT(want.size(), 2);

    QWidget *panel = page->filterWidget();
    ASSERT_TRUE(panel);
    panel->findChild<QLineEdit *>(QStringLiteral("m_edExpr"))->setText(expression);
    page->findChild<QPushButton *>(QStringLiteral("m_FilterApply"))->click();
    const int all = int(page->model()->Store()->Count());
    // The filter works through the rows in the background. First it must have looked at every row,
    // then the table must show as many rows as it accepted; a report opened earlier could read a
    // partial table.
    ASSERT_TRUE(waitUntil([&] { return page->proxy()->ExaminedRows() >= all; }, 20000));
    ASSERT_TRUE(waitUntil([&] { return page->proxy()->rowCount() == page->proxy()->AcceptedRows(); }, 10000));
    // If the filter kept every row, the test would say nothing about filtering.
    ASSERT_LT(page->proxy()->rowCount(), all);

    pressWindowEntry(kReportEntry);
    EthernetReportDlg *dlg = reportDialog();
    ASSERT_TRUE(dlg);
    dlg->resize(1180, 720);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dlg));
    QTest::mouseClick(dlg->findChild<QPushButton *>(QStringLiteral("m_pAnalyzeBtn")), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !dlg->analysisRunning(); }, 60000));
    // The frames the filter keeps, numbered by their rows in the filtered table.
    QStringList got;
    for (const EthernetReportPacket &p : dlg->packets()) {
        // A packet's row counts from 1 in the filtered table. It is turned into the row of the
        // unfiltered store, then into a position in `frameRows`: the row at position 2 there is
        // frame 3 for tshark.
        const qint64 source = page->proxy()->SourceRowOf(p.row - 1);
        const auto at = std::find(frameRows.begin(), frameRows.end(), source);
        ASSERT_NE(at, frameRows.end()) << "row " << p.row;
        got << QString::number(at - frameRows.begin() + 1);
    }
    EXPECT_EQ(got, want);
    keepShot(dlg, QStringLiteral("page-ethernet-report-filtered"));
    // A double click selects the packet's row of the filtered table.
    QTableView *list = dlg->findChild<QTableView *>(QStringLiteral("m_pPacketView"));
    const QModelIndex last = list->model()->index(list->model()->rowCount() - 1, 1);
    list->scrollTo(last);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(last).center());
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(last).center());
    // Both numbers are checked: the row in the filtered view, and the store row behind it, which
    // is different once rows above have been filtered out.
    EXPECT_EQ(page->currentViewRow(), dlg->packets().last().row - 1);
    EXPECT_EQ(page->currentSourceRow(), page->proxy()->SourceRowOf(dlg->packets().last().row - 1));

    // The filter cleared, the report opened again: the kept analysis was of
    // the filtered rows and is not shown for the whole table.
    dlg->close();
    QTest::qWait(50);
    page->findChild<QPushButton *>(QStringLiteral("m_FilterClear"))->click();
    // The whole table has to be back before the report is opened, otherwise the dialog could still
    // see the filtered rows for which the kept analysis was made.
    ASSERT_TRUE(waitUntil([&] { return page->proxy()->rowCount() == all; }, 10000));
    pressWindowEntry(kReportEntry);
    ASSERT_TRUE(dlg = reportDialog());
    ASSERT_TRUE(waitUntil([&] { return !dlg->analysisRunning(); }, 60000));
    EXPECT_TRUE(dlg->packets().isEmpty());
}

// The page is saved first and analysed afterwards. The reopened file must still lead to the stored
// packets, so the link between file and store cannot depend on the analysis being there when the
// file is written.
TEST_F(PaEthernetTools, ASavedPageOpenedAgainReadsItsAnalysisFromTheStore)
{
    openPage(QStringLiteral("report.pcap"));
    captureAll(93);
    const QString file = folder.file(QStringLiteral("t1s.PLW"));
    // Stands in for the file dialogs and gives the same path each time. The path is captured by
    // value, because the hook is kept beyond this statement.
    WynPageOps::setFileDialogHook([file](bool, const QString &, const QString &, const QString &) { return file; });
    WynPageOps *ops = WynPageOps::of(win.get());
    ASSERT_TRUE(ops->onSave_triggered(win->pageArea()->subWindowList().value(0)));
    pressWindowEntry(kReportEntry);
    EthernetReportDlg *dlg = reportDialog();
    ASSERT_TRUE(dlg);
    QTest::mouseClick(dlg->findChild<QPushButton *>(QStringLiteral("m_pAnalyzeBtn")), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !dlg->analysisRunning(); }, 60000));
    ASSERT_EQ(dlg->packets().size(), 93);
    // Copied now, because the dialog is destroyed with the page before the comparison at the end.
    const QString store = dlg->storeFolder();

    // The page closed (its report and kept analysis with it) and its file opened again.
    ops->closeActivePage();
    ASSERT_TRUE(waitUntil([&] { return ops->pageCount() == 0; }, 10000));
    ops->slot_actionOpenSelFile_triggered(file);
    ASSERT_EQ(ops->pageCount(), 1);
    // The old pointer is invalid after the close, so the fixture's `page` has to be set to the
    // reopened one before the helpers use it.
    page = qobject_cast<PASubWindow *>(virtualPageOf(win->pageArea()->subWindowList().value(0)));
    ASSERT_TRUE(page);
    // There are more rows than the 93 frames, since bus events have rows too. This also waits for
    // the rows to load from the file.
    ASSERT_TRUE(waitUntil([&] { return page->model()->LockedRowCount() > 93; }, 20000));
    // A reopened page has no report object yet, so the packets found below cannot come from
    // memory.
    EXPECT_EQ(page->ethernetReport(), nullptr);
    pressWindowEntry(kReportEntry);
    ASSERT_TRUE(dlg = reportDialog());
    ASSERT_TRUE(waitUntil([&] { return !dlg->analysisRunning(); }, 60000));
    EXPECT_EQ(dlg->packets().size(), 93);
    EXPECT_EQ(dlg->result().packetCount, 93);
    EXPECT_EQ(dlg->storeFolder(), store);
    QLabel *info = dlg->findChild<QLabel *>(QStringLiteral("m_pInfoLabel"));
    ASSERT_TRUE(info);
    EXPECT_TRUE(info->text().contains(QStringLiteral("Analysed from the packets kept in"))) << info->text().toStdString();
}

// Every text of the analysis pages: the Expert Information tree and the
// analysis tables, cell by cell as the views show them; the frame bytes of
// the AVTP streams apart, as their sum.
QStringList analysisTexts(EthernetReportDlg &dlg, qint64 &avtpBytes)
{
    QStringList out;
    avtpBytes = 0;
    // The iterator visits nested items as well, in tree order. The prefix keeps these texts apart
    // from the table rows.
    QTreeWidgetItemIterator it(dlg.findChild<QTreeWidget *>(QStringLiteral("m_pExpertTree")));
    for (; *it; ++it) {
        QStringList cells;
        for (int c = 0; c < (*it)->columnCount(); ++c)
            cells << (*it)->text(c);
        out << QStringLiteral("expert: ") + cells.join(QLatin1Char('|'));
    }
    for (const char *name : {"m_pTransView", "m_pFragView", "m_pTcpView", "m_pSomeIpView", "m_pSdServiceView",
                             "m_pSdSubView", "m_pTpView", "m_pAvtpView"}) {
        QTableView *view = dlg.findChild<QTableView *>(QString::fromLatin1(name));
        EXPECT_TRUE(view) << name;
        if (!view)
            continue;
        const QAbstractItemModel *m = view->model();
        // The byte counts of this table are summed instead of compared as text, because padding
        // added on the wire changes them and nothing else.
        const bool avtp = view->objectName() == QLatin1String("m_pAvtpView");
        for (int r = 0; r < m->rowCount(); ++r) {
            QStringList cells;
            for (int c = 0; c < m->columnCount(); ++c) {
                if (avtp && m->headerData(c, Qt::Horizontal).toString() == QLatin1String("Bytes"))
                    avtpBytes += m->index(r, c).data().toLongLong();
                else
                    cells << m->index(r, c).data().toString();
            }
            // Each line starts with the name of its view, so a difference shows where it arose,
            // and a line with the prefix proves that the view had at least one row.
            out << QString::fromLatin1(name) + QStringLiteral(": ") + cells.join(QLatin1Char('|'));
        }
    }
    return out;
}

// A double click on the report-row cell of every analysis table that has
// rows selects that row's packet in the report's list and the row in the page.
void PaEthernetTools::expectRowCellsSelectTheirPackets(EthernetReportDlg &dlg)
{
    dlg.resize(1180, 720);
    QTreeWidget *nav = dlg.findChild<QTreeWidget *>(QStringLiteral("m_pNavTree"));
    QTableView *list = dlg.findChild<QTableView *>(QStringLiteral("m_pPacketView"));
    // The page title is needed to bring the right page to the front, the view name to find the
    // table on it. The two service discovery tables share one page.
    const struct {
        const char *page;
        const char *view;
    } tables[] = {{"Transactions", "m_pTransView"},
                  {"IP Fragments", "m_pFragView"},
                  {"TCP Streams", "m_pTcpView"},
                  {"SOME/IP Services", "m_pSomeIpView"},
                  {"SOME/IP Service Discovery", "m_pSdServiceView"},
                  {"SOME/IP Service Discovery", "m_pSdSubView"},
                  {"SOME/IP-TP", "m_pTpView"},
                  {"AVTP Streams", "m_pAvtpView"}};
    for (const auto &t : tables) {
        SCOPED_TRACE(t.view);
        QTableView *view = dlg.findChild<QTableView *>(QString::fromLatin1(t.view));
        ASSERT_TRUE(view);
        QAbstractItemModel *m = view->model();
        // Which tables have rows depends on the fixture replayed, so an empty one is passed over
        // and not counted as a failure.
        if (m->rowCount() == 0)
            continue;
        // The titles in the tree go on with " (", and searching for it too keeps a title from
        // matching a longer one that starts alike. Exactly one match is required.
        const auto items = nav->findItems(QString::fromLatin1(t.page) + QStringLiteral(" ("),
                                          Qt::MatchStartsWith | Qt::MatchRecursive);
        ASSERT_EQ(items.size(), 1);
        // The table has to be on the visible page before it can be clicked: scrollTo and
        // visualRect need a laid out view.
        nav->setCurrentItem(items.first());
        QTest::qWait(20);
        // The last row whose first report-row column holds a row.
        QModelIndex at;
        // Searches upwards from the last row, so the target usually has to be scrolled to. A cell
        // of 0 names no row and is passed over.
        for (int r = m->rowCount() - 1; r >= 0 && !at.isValid(); --r)
            for (int c = 0; c < m->columnCount() && !at.isValid(); ++c) {
                const QString header = m->headerData(c, Qt::Horizontal).toString();
                if ((header == QLatin1String("First Row") || header == QLatin1String("Req Row")) &&
                    m->index(r, c).data().toInt() > 0)
                    at = m->index(r, c);
            }
        ASSERT_TRUE(at.isValid());
        const int row = at.data().toInt();
        view->scrollTo(at);
        const QPoint centre = view->visualRect(at).center();
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, centre);
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, centre);
        EXPECT_EQ(page->currentViewRow(), row - 1);
        ASSERT_TRUE(list->currentIndex().isValid());
        // The packet list counts its own rows, so the packet is identified by the row number in
        // column 0 and not by its position.
        EXPECT_EQ(list->model()->index(list->currentIndex().row(), 0).data().toInt(), row);
    }
}

// The analysis fixtures replayed by the instrument as 10BASE-T1S words and
// analysed from the page give the pages that the same files read directly
// give. The instrument keeps a file's spacing only where the link allows, so
// the direct reading takes the times and row numbers of the page's packets.
// It pads short frames to the 60 bytes of the wire: the padding changes
// nothing but the frame bytes the AVTP streams count.
TEST_F(PaEthernetTools, AnalysisOfReplayedFixturesIsThatOfTheFilesReadDirectly)
{
    const struct {
        const char *file;
        const char *expect;   // a text the analysis pages must show
    } cases[] = {
        {"fragments.pcap", "m_pFragView: "},
        {"tcp_streams.pcap", "m_pTcpView: "},
        {"avtp.pcap", "m_pAvtpView: "},
        {"transactions.pcap", "m_pTransView: "},
        {"someip.pcap", "m_pSdServiceView: "},
        {"rcp_ep0.pcap", "expert: RC server "},
    };
    // The dissector reads and learns RCP endpoints through this file, so a list left by one
    // reading could change the names in the next.
    const QString endpoints = QDir(EnvSetting::workingDirectory()).filePath(QStringLiteral("RcpEndpoints.json"));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file);
        QVector<EthernetReportPacket> direct;
        ASSERT_TRUE(testenv::readPcapReportPackets(fixture(QString::fromLatin1(c.file)), direct));
        // The previous round's window and page have to go before openPage unloads the driver they
        // use.
        win.reset();
        openPage(QString::fromLatin1(c.file));
        captureAll(direct.size());
        // The list is removed and the folder set again before each of the two readings, here and
        // before the direct one, so that both start from the same state.
        QFile::remove(endpoints);
        setEthernetDataFolder(GetUserDataDir());
        pressWindowEntry(kReportEntry);
        EthernetReportDlg *dlg = reportDialog();
        ASSERT_TRUE(dlg);
        QTest::mouseClick(dlg->findChild<QPushButton *>(QStringLiteral("m_pAnalyzeBtn")), Qt::LeftButton);
        ASSERT_TRUE(waitUntil([&] { return !dlg->analysisRunning(); }, 120000));
        const QVector<EthernetReportPacket> &replayed = dlg->packets();
        ASSERT_EQ(replayed.size(), direct.size());
        qint64 padding = 0;   // of the AVTP frames
        for (int i = 0; i < direct.size(); ++i) {
            EthernetReportPacket &d = direct[i];
            const EthernetReportPacket &p = replayed[i];
            ASSERT_EQ(p.destination, d.destination) << i;
            ASSERT_EQ(p.source, d.source) << i;
            ASSERT_EQ(p.etherType, d.etherType) << i;
            ASSERT_EQ(p.payload.left(d.payload.size()), d.payload) << i;
            ASSERT_EQ(p.payload.mid(d.payload.size()), QByteArray(p.payload.size() - d.payload.size(), 0)) << i;
            // A frame without FCS has at least 60 bytes, 14 of them header, so a payload has at
            // least 46. A payload of 20 bytes arrives with 26 zeros after it; one of 46 or more
            // arrives unchanged.
            ASSERT_EQ(p.payload.size(), qMax(d.payload.size(), 60 - 14)) << i;
            // Time and row come from the replay, because the instrument may space the frames
            // differently and the table has more rows than frames. With them set equal, every
            // other difference in the texts is a real one.
            d.time = p.time;
            d.row = p.row;
            // Only the AVTP table sums frame bytes, so padding on frames of other types does not
            // enter the comparison.
            if (d.etherType == 0x22F0)
                padding += p.payload.size() - d.payload.size();
        }
        qint64 ourAvtpBytes = 0, theirAvtpBytes = 0;
        const QStringList ours = analysisTexts(*dlg, ourAvtpBytes);
        expectRowCellsSelectTheirPackets(*dlg);
        dlg->close();
        QTest::qWait(50);

        QFile::remove(endpoints);
        setEthernetDataFolder(GetUserDataDir());
        // Must come after the loop above, as the reader captures a copy of `direct` with the times
        // and rows just filled in. The dialog has no page behind it and gets its packets only from
        // this function.
        EthernetReportDlg reading([direct](QVector<EthernetReportPacket> &out, const EthProgressFunction &) { out = direct; });
        reading.show();
        QTest::mouseClick(reading.findChild<QPushButton *>(QStringLiteral("m_pAnalyzeBtn")), Qt::LeftButton);
        ASSERT_TRUE(waitUntil([&] { return !reading.analysisRunning(); }, 120000));
        const QStringList theirs = analysisTexts(reading, theirAvtpBytes);
        // The byte sums may differ by exactly the padding counted above. All the other texts must
        // be equal.
        EXPECT_EQ(ourAvtpBytes, theirAvtpBytes + padding);
        EXPECT_EQ(ours.join(QLatin1Char('\n')).toStdString(), theirs.join(QLatin1Char('\n')).toStdString());
        EXPECT_TRUE(std::any_of(ours.begin(), ours.end(),
                                [&](const QString &t) { return t.startsWith(QString::fromLatin1(c.expect)); }))
            << c.expect;
    }
}

// "RCP Endpoint Settings..." opens the endpoint list of the working
// directory (the program's data folder, where selecting the module points
// the dissector), modal over the page; Scan reads the page's frames and Save
// writes the list there.
TEST_F(PaEthernetTools, RcpSettingsScanThePagesFramesAndSaveTheWorkingList)
{
    openPage(QStringLiteral("rcp_ep0.pcap"));
    const QString file = QDir(EnvSetting::workingDirectory()).filePath(QStringLiteral("RcpEndpoints.json"));
    // The number is given as hexadecimal text and the type in lower case, to see both brought into
    // the usual form: the lookup gives "SPI", and the saved file has the number 7.
    ASSERT_TRUE(testenv::writeFile(file, "{\"endpoints\": [{\"bus_id\": \"0x7\", \"type\": \"spi\"}]}"));
    QString type, name;
    // The entry names no node, so it has to answer for a node it does not mention.
    ASSERT_TRUE(lookupRcpEndpointType(QStringLiteral("02-00-00-00-00-09"), 7, type, name));
    EXPECT_EQ(type, QStringLiteral("SPI"));
    const QString listed = QStringLiteral("|7|SPI|");

    // Everything is copied out while the dialog is open, because it is destroyed before run()
    // returns. `parent` is only compared, not used.
    struct Seen {
        bool opened = false, modal = false, scanEnabled = false;
        QWidget *parent = nullptr;
        QString pathLabel;
        QStringList rows;   // node|bus|type|name after the scan
        QList<KvBoxResponder::Asked> asked;
        bool closed = false;
    };
    // Presses the entry and, in the dialog, Scan (when it may) and Save.
    auto run = [&](bool scan) {
        Seen seen;
        // Prepared before the entry is pressed at the end, since that press returns only when the
        // dialog is closed. Until then `seen` is alive and can be captured by reference.
        whenFound([] { return qobject_cast<RcpSettingsDlg *>(QApplication::activeModalWidget()); },
                  [&](QWidget *w) {
                      auto *dlg = static_cast<RcpSettingsDlg *>(w);
                      seen.opened = true;
                      seen.modal = dlg->isModal();
                      seen.parent = dlg->parentWidget();
                      seen.pathLabel = dlg->findChild<QLabel *>(QStringLiteral("m_pPathLabel"))->text();
                      QPushButton *scanButton = dlg->findChild<QPushButton *>(QStringLiteral("m_pScanBtn"));
                      seen.scanEnabled = scanButton->isEnabled();
                      // Enabled before the scan, whose closing message would otherwise wait for a
                      // user.
                      KvBoxResponder::enable();
                      if (scan && seen.scanEnabled)
                          QTest::mouseClick(scanButton, Qt::LeftButton);
                      auto *t = dlg->findChild<QTableWidget *>(QStringLiteral("m_pTable"));
                      // Read after the scan and before Save, which closes the dialog. Bus and type
                      // sit in editor widgets inside the cells, so their values come from those
                      // and not from the table items.
                      for (int r = 0; r < t->rowCount(); ++r)
                          seen.rows << QStringList{t->item(r, 0)->text(),
                                                   QString::number(qobject_cast<QSpinBox *>(t->cellWidget(r, 1))->value()),
                                                   qobject_cast<QComboBox *>(t->cellWidget(r, 2))->currentText(),
                                                   t->item(r, 3)->text()}
                                           .join(QLatin1Char('|'));
                      keepShot(dlg, QStringLiteral("page-rcp-settings"));
                      QTest::mouseClick(dlg->findChild<QDialogButtonBox *>(QStringLiteral("m_pButtonBox"))
                                            ->button(QDialogButtonBox::Save),
                                        Qt::LeftButton);
                      seen.asked = KvBoxResponder::asked();
                      seen.closed = !dlg->isVisible();
                  });
        pressWindowEntry(kRcpEntry);
        return seen;
    };

    // Nothing captured yet: no Scan; Save writes the list as it was read.
    const Seen first = run(true);
    ASSERT_TRUE(first.opened);
    EXPECT_TRUE(first.modal);
    EXPECT_EQ(first.parent, page);
    EXPECT_FALSE(first.scanEnabled);
    EXPECT_TRUE(first.closed);
    EXPECT_TRUE(first.asked.isEmpty());
    EXPECT_EQ(first.pathLabel, QStringLiteral("File: %1").arg(QDir::toNativeSeparators(file)));
    // Node and name are empty in the file, so the row is "|7|SPI|" with nothing at either end.
    EXPECT_EQ(first.rows, QStringList{listed});
    QJsonParseError error;
    QJsonDocument doc = QJsonDocument::fromJson(testenv::readFile(file), &error);
    ASSERT_EQ(error.error, QJsonParseError::NoError);
    EXPECT_EQ(doc.object().value(QStringLiteral("endpoints")).toArray(),
              (QJsonArray{QJsonObject{{QStringLiteral("bus_id"), 7}, {QStringLiteral("type"), QStringLiteral("SPI")}}}));
    EXPECT_TRUE(page->findChildren<RcpSettingsDlg *>().isEmpty());   // destroyed after its run

    // The replayed EP0 reads: Scan adds the endpoint the fixture read directly gives.
    captureAll(9);
    QVector<EthernetReportPacket> direct;
    ASSERT_TRUE(testenv::readPcapReportPackets(fixture(QStringLiteral("rcp_ep0.pcap")), direct));
    const QList<RcpLearnedEndpoint> learned = scanRcpEndpoints(direct, nullptr);
    // The expected endpoint is worked out from the fixture itself. The test relies on there being
    // exactly one.
    ASSERT_EQ(learned.size(), 1);
    const Seen scanned = run(true);
    ASSERT_TRUE(scanned.opened);
    EXPECT_TRUE(scanned.scanEnabled);
    EXPECT_TRUE(scanned.closed);
    // The entry from the file keeps its place and the learned endpoint follows it, so a scan adds
    // to the list and does not replace it.
    EXPECT_EQ(scanned.rows, (QStringList{listed, QStringLiteral("%1|%2|%3|EP%4 (from EP0 registers)")
                                                     .arg(dashedMacText(learned[0].node))
                                                     .arg(learned[0].busId)
                                                     .arg(learned[0].typeName)
                                                     .arg(learned[0].endpointIndex)}));
    ASSERT_EQ(scanned.asked.size(), 1);
    EXPECT_TRUE(scanned.asked[0].text.startsWith(QStringLiteral("Scanned 9 packets: 1 endpoint(s) found, 1 added")))
        << scanned.asked[0].text.toStdString();
    doc = QJsonDocument::fromJson(testenv::readFile(file), &error);
    ASSERT_EQ(error.error, QJsonParseError::NoError);
    const QJsonArray endpoints = doc.object().value(QStringLiteral("endpoints")).toArray();
    ASSERT_EQ(endpoints.size(), 2);
    EXPECT_EQ(endpoints[1].toObject().value(QStringLiteral("node")).toString(), QStringLiteral("00-1B-21-0A-4C-5D"));
    EXPECT_EQ(endpoints[1].toObject().value(QStringLiteral("bus_id")).toInt(), 5);
    EXPECT_EQ(endpoints[1].toObject().value(QStringLiteral("type")).toString(), QStringLiteral("GPIO"));
    // The address is written with colons and in lower case here, while the file has dashes and
    // upper case. The lookup must accept both forms, and it must know the new entry right after
    // Save.
    EXPECT_TRUE(lookupRcpEndpointType(QStringLiteral("00:1b:21:0a:4c:5d"), 5, type, name));
    EXPECT_EQ(type, QStringLiteral("GPIO"));

    // While a capture runs, Scan says so once and adds nothing.
    startCapture();
    ASSERT_TRUE(waitUntil([&] { return page->model()->LockedRowCount() > 0; }, 30000));
    const Seen refused = run(true);
    ASSERT_TRUE(refused.opened);
    EXPECT_TRUE(refused.scanEnabled);
    // The dialog starts from the saved list, which already has both entries, so equal rows mean
    // that the refused scan added nothing.
    EXPECT_EQ(refused.rows, scanned.rows);
    ASSERT_EQ(refused.asked.size(), 1);
    EXPECT_EQ(refused.asked[0].title, QStringLiteral("RCP Endpoint Settings"));
    EXPECT_EQ(refused.asked[0].text, QStringLiteral("Please pause or stop the capture before analyzing the report."));
    page->ribbon()->button("bnPaStop")->click();
    ASSERT_TRUE(waitUntil([&] { return !page->isCapturing(); }, 20000));
}

// What one modal run of the media export saw.
struct MediaRun {
    bool opened = false;
    QString info;
    QString cache;   // the stream cache's file
    // Full copies, because the dialog owns its records and is gone by the time the test looks at
    // them.
    std::vector<std::unique_ptr<MediaStreamRecord>> streams;   // copies of the scanned streams
    QList<KvBoxResponder::Asked> asked;
};

// Adds the modal media dialog to the page fixture. The steps of a test run inside the dialog as a
// function passed to runExport, and the checks follow on the MediaRun it returns.
class PaMediaExport : public PaEthernetTools {
protected:
    // Presses "Export AVTP Media...", clicks Analysis in the modal dialog,
    // runs `inside` on it and closes it.
    MediaRun runExport(const std::function<void(EthernetMediaExportDlg &)> &inside, bool analyse = true)
    {
        MediaRun run;
        whenFound([] { return qobject_cast<EthernetMediaExportDlg *>(QApplication::activeModalWidget()); },
                  [&](QWidget *w) {
                      auto &dlg = *static_cast<EthernetMediaExportDlg *>(w);
                      run.opened = true;
                      dlg.resize(1000, 640);
                      // Without the click the dialog shows what it loaded by itself on opening,
                      // which is how the test of the stream cache uses it. With it, the streams
                      // can be read on the next lines, so the scan is finished when the click
                      // returns.
                      if (analyse)
                          QTest::mouseClick(dlg.findChild<QPushButton *>(QStringLiteral("m_pAnalyzeBtn")),
                                            Qt::LeftButton);
                      run.cache = dlg.streamCachePath();
                      run.info = dlg.findChild<QLabel *>(QStringLiteral("m_pInfoLabel"))->text();
                      for (const auto &s : dlg.streams())
                          run.streams.push_back(std::make_unique<MediaStreamRecord>(*s));
                      // Enabled just ahead of `inside`, whose export ends in a message box that
                      // has to be answered for the dialog to go on.
                      KvBoxResponder::enable();
                      if (inside)
                          inside(dlg);
                      run.asked = KvBoxResponder::asked();
                      // Closing the dialog lets pressWindowEntry return. A failed assertion in
                      // `inside` leaves only that function, so this click still happens and the
                      // test does not hang.
                      QTest::mouseClick(dlg.findChild<QPushButton *>(QStringLiteral("m_pCloseBtn")), Qt::LeftButton);
                  });
        pressWindowEntry(kMediaEntry);
        return run;
    }
};

// The streams scanned through the page are those of the fixture read directly.
void expectSameStreams(const MediaStreamList &ours, const QString &capture)
{
    QVector<EthernetMediaPacket> packets;
    ASSERT_TRUE(testenv::readPcapMediaPackets(fixture(capture), packets));
    MediaStreamList direct;
    // The same scanner runs on the packets of the file, so a difference comes from the way through
    // instrument, page and dialog and not from the scanning rules.
    ASSERT_TRUE(scanMediaStreams(packets, direct));
    ASSERT_FALSE(direct.empty());
    ASSERT_EQ(ours.size(), direct.size());
    for (size_t i = 0; i < ours.size(); ++i) {
        SCOPED_TRACE(mediaStreamIdText(direct[i]->streamId).toStdString());
        EXPECT_EQ(ours[i]->streamId, direct[i]->streamId);
        EXPECT_EQ(ours[i]->isAudio, direct[i]->isAudio);
        EXPECT_EQ(ours[i]->packetCount, direct[i]->packetCount);
        EXPECT_EQ(ours[i]->droppedFrames, direct[i]->droppedFrames);
        EXPECT_EQ(ours[i]->frameOffsets, direct[i]->frameOffsets);
        // Compared inside EXPECT_TRUE so that a difference does not print the whole media data.
        EXPECT_TRUE(ours[i]->data == direct[i]->data);
    }
}

// Exports the first stream through the dialog and compares the file byte for byte with one written
// from the same stream directly. After that the dialog is opened again to see the cache used.
TEST_F(PaMediaExport, AudioStreamsReplayedThroughThePageExportAsWav)
{
    openPage(QStringLiteral("media_audio.pcap"));
    captureAll(135);
    const QString wav = folder.file(QStringLiteral("first.wav"));
    QString proposed;
    const MediaRun run = runExport([&](EthernetMediaExportDlg &dlg) {
        dlg.findChild<QTabWidget *>(QStringLiteral("m_pTabWidget"))->setCurrentIndex(0);
        dlg.findChild<QListWidget *>(QStringLiteral("m_pAudioListWidget"))->setCurrentRow(0);
        keepShot(&dlg, QStringLiteral("page-media-audio"));
        // Takes the place of the file dialog: it notes the name the dialog proposes and returns
        // the test's own path.
        dlg.setFileChooser([&](QWidget *, const QString &, const QString &name, const QString &) {
            proposed = name;
            return wav;
        });
        QTest::mouseClick(dlg.findChild<QPushButton *>(QStringLiteral("m_pExportBtn")), Qt::LeftButton);
    });
    ASSERT_TRUE(run.opened);
    EXPECT_TRUE(page->findChildren<EthernetMediaExportDlg *>().isEmpty());   // gone with its run
    ASSERT_EQ(run.streams.size(), 8u);
    expectSameStreams(run.streams, QStringLiteral("media_audio.pcap"));
    EXPECT_EQ(proposed, proposedFileFolder() + QStringLiteral("stream_0x0200AC5E0001A001.wav"));
    ASSERT_EQ(run.asked.size(), 1);
    EXPECT_EQ(run.asked[0].text, QStringLiteral("Export completed."));
    // The file is the one the stream read directly gives, and sox reads it as sent.
    const QString direct = folder.file(QStringLiteral("direct.wav"));
    ASSERT_TRUE(writeWavFile(*run.streams[0], autoAudioParams(*run.streams[0]), direct));
    EXPECT_TRUE(testenv::readFile(wav) == testenv::readFile(direct));
    // Opened again on the unchanged page: the streams from the cache of this
    // capture, at once, in the working folder.
    const MediaRun again = runExport({}, false);
    ASSERT_TRUE(again.opened);
    EXPECT_EQ(again.info, QStringLiteral("Loaded 8 AVTP media stream(s) (8 audio, 0 video) from cache."));
    EXPECT_EQ(again.streams.size(), 8u);
    EXPECT_TRUE(again.cache.startsWith(EnvSetting::workingDirectory())) << again.cache.toStdString();
    if (haveTool("soxi")) {
        const struct {
            const char *option;
            // The stream has 4410 samples of 16 bits on one channel at 44100 per second, a tenth
            // of a second of sound.
            const char *value;
        } checks[] = {{"-r", "44100"}, {"-c", "1"}, {"-b", "16"}, {"-s", "4410"}};
        for (const auto &c : checks)
            EXPECT_EQ(QString::fromLatin1(runTool(QStringLiteral("soxi"), {QString::fromLatin1(c.option), wav})).trimmed(),
                      QString::fromLatin1(c.value))
                << "soxi " << c.option;
    }
}

TEST_F(PaMediaExport, MjpegFramesReplayedThroughThePageAreTheSourcePictures)
{
    openPage(QStringLiteral("media_mjpeg.pcap"));
    captureAll(33);
    const MediaRun run = runExport([&](EthernetMediaExportDlg &dlg) {
        dlg.findChild<QTabWidget *>(QStringLiteral("m_pTabWidget"))->setCurrentIndex(1);
        dlg.findChild<QListWidget *>(QStringLiteral("m_pVideoListWidget"))->setCurrentRow(0);
        keepShot(&dlg, QStringLiteral("page-media-mjpeg"));
    });
    ASSERT_TRUE(run.opened);
    expectSameStreams(run.streams, QStringLiteral("media_mjpeg.pcap"));
    // The comparison of the streams above has already been made. Only the decoding of the pictures
    // needs the tool.
    if (!haveTool("djpeg"))
        return;
    // Every frame decodes as its source JPEG does.
    const QJsonArray manifest = QJsonDocument::fromJson(testenv::readFile(fixture(QStringLiteral("media_fixtures.json"))))
                                    .object()
                                    .value(QStringLiteral("media_mjpeg.pcap"))
                                    .toObject()
                                    .value(QStringLiteral("streams"))
                                    .toArray();
    // Pictures are compared after decoding, so the JPEG headers rebuilt from the packets may
    // differ from the source file as long as the pixels agree. Each call writes over the same
    // input file, so the calls must follow one another.
    auto ppm = [this](const QByteArray &jpeg) {
        const QString in = folder.file(QStringLiteral("in.jpg"));
        testenv::writeFile(in, jpeg);
        return runTool(QStringLiteral("djpeg"), {QStringLiteral("-ppm"), in});
    };
    int compared = 0;
    for (const QJsonValue v : manifest) {
        const QJsonObject e = v.toObject();
        // The manifest writes stream numbers as hexadecimal text, and the streams are matched by
        // that number, not by their order.
        const quint64 id = e.value(QStringLiteral("id")).toString().toULongLong(nullptr, 16);
        const MediaStreamRecord *s = nullptr;
        for (const auto &r : run.streams)
            if (r->streamId == id)
                s = r.get();
        ASSERT_TRUE(s) << e.value(QStringLiteral("id")).toString().toStdString();
        const QJsonArray frames = e.value(QStringLiteral("frames")).toArray();
        ASSERT_EQ(s->frameCount(), frames.size());
        for (int i = 0; i < frames.size(); ++i) {
            const QByteArray theirs = ppm(testenv::readFile(fixture(frames[i].toObject().value(QStringLiteral("source")).toString())));
            // A failed tool gives an empty result. Without this check, two failures would count as
            // equal pictures.
            ASSERT_FALSE(theirs.isEmpty());
            EXPECT_TRUE(ppm(s->frameBytes(i)) == theirs) << i;
            ++compared;
        }
    }
    // Makes sure the loops really ran: an unreadable manifest would give no streams and so no
    // failed comparison.
    EXPECT_EQ(compared, 9);
}

// The exported stream is checked twice: ffprobe counts the frames it can decode, and the checksums
// of the decoded frames must equal those of the source file.
TEST_F(PaMediaExport, H264ReplayedThroughThePageExportsItsSourceFrames)
{
    openPage(QStringLiteral("media_h264.pcap"));
    captureAll(14);
    const QString out = folder.file(QStringLiteral("stream.h264"));
    QString proposed;
    const MediaRun run = runExport([&](EthernetMediaExportDlg &dlg) {
        dlg.findChild<QTabWidget *>(QStringLiteral("m_pTabWidget"))->setCurrentIndex(1);
        dlg.findChild<QListWidget *>(QStringLiteral("m_pVideoListWidget"))->setCurrentRow(0);
        dlg.setFileChooser([&](QWidget *, const QString &, const QString &name, const QString &) {
            proposed = name;
            return out;
        });
        QTest::mouseClick(dlg.findChild<QPushButton *>(QStringLiteral("m_pExportBtn")), Qt::LeftButton);
    });
    ASSERT_TRUE(run.opened);
    expectSameStreams(run.streams, QStringLiteral("media_h264.pcap"));
    EXPECT_TRUE(proposed.endsWith(QStringLiteral(".h264"))) << proposed.toStdString();
    ASSERT_EQ(run.asked.size(), 1);
    EXPECT_EQ(run.asked[0].text, QStringLiteral("Export completed."));
    if (!haveTool("ffprobe") || !haveTool("ffmpeg"))
        return;
    // A raw H.264 stream carries no frame count, so ffprobe has to decode it all to find the 10
    // frames.
    const QString probe = QString::fromLatin1(
        runTool(QStringLiteral("ffprobe"), {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-count_frames"),
                                            QStringLiteral("-show_entries"),
                                            QStringLiteral("stream=codec_name,width,height,nb_read_frames"),
                                            QStringLiteral("-of"), QStringLiteral("default=nw=1"), out}));
    EXPECT_EQ(probe.split(QLatin1Char('\n'), Qt::SkipEmptyParts),
              (QStringList{QStringLiteral("codec_name=h264"), QStringLiteral("width=320"), QStringLiteral("height=240"),
                           QStringLiteral("nb_read_frames=10")}));
    // ffmpeg prints one line per decoded frame with its checksum. Lines starting with # are a
    // header and are left out, so the size of the list is the number of frames.
    auto framemd5 = [](const QString &file) {
        QStringList lines;
        for (const QString &l : QString::fromLatin1(runTool(QStringLiteral("ffmpeg"),
                                                            {QStringLiteral("-v"), QStringLiteral("error"),
                                                             QStringLiteral("-i"), file, QStringLiteral("-f"),
                                                             QStringLiteral("framemd5"), QStringLiteral("-")}))
                                    .split(QLatin1Char('\n'), Qt::SkipEmptyParts))
            if (!l.startsWith(QLatin1Char('#')))
                lines << l;
        return lines;
    };
    const QStringList ours = framemd5(out);
    EXPECT_EQ(ours.size(), 10);
    EXPECT_EQ(ours, framemd5(fixture(QStringLiteral("media_h264_src.h264"))));
}

TEST_F(PaMediaExport, SyncedAviThroughThePageOpensInFfmpeg)
{
    if (!haveTool("ffprobe") || !haveTool("ffmpeg"))
        GTEST_SKIP() << "ffprobe and ffmpeg are needed";
    openPage(QStringLiteral("media_sync.pcap"));
    captureAll(86);
    const QString avi = folder.file(QStringLiteral("sync.avi"));
    QString syncInfo;
    const MediaRun run = runExport([&](EthernetMediaExportDlg &dlg) {
        auto *tabs = dlg.findChild<QTabWidget *>(QStringLiteral("m_pTabWidget"));
        tabs->setCurrentIndex(2);
        QComboBox *audio = dlg.findChild<QComboBox *>(QStringLiteral("m_pSyncAudioCombo"));
        // A failed assertion here leaves only this function. The export is then missing from
        // run.asked and fails the checks below.
        ASSERT_EQ(audio->count(), 2);
        audio->setCurrentIndex(1);
        syncInfo = dlg.findChild<QLabel *>(QStringLiteral("m_pSyncInfoLabel"))->text();
        keepShot(&dlg, QStringLiteral("page-media-sync"));
        dlg.setFileChooser([&](QWidget *, const QString &, const QString &, const QString &) { return avi; });
        QTest::mouseClick(dlg.findChild<QPushButton *>(QStringLiteral("m_pExportBtn")), Qt::LeftButton);
    });
    ASSERT_TRUE(run.opened);
    expectSameStreams(run.streams, QStringLiteral("media_sync.pcap"));
    EXPECT_FALSE(syncInfo.contains(QStringLiteral("Warning"))) << syncInfo.toStdString();
    ASSERT_EQ(run.asked.size(), 1);
    EXPECT_EQ(run.asked[0].text, QStringLiteral("Export completed."));
    QMap<QString, QString> video, sound;
    for (auto *m : {&video, &sound}) {
        const QByteArray text = runTool(QStringLiteral("ffprobe"),
                                        {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-select_streams"),
                                         m == &video ? QStringLiteral("v") : QStringLiteral("a"),
                                         QStringLiteral("-show_streams"), avi});
        for (const QString &l : QString::fromLatin1(text).split(QLatin1Char('\n'))) {
            // ffprobe prints "key=value" lines between section marks. The marks have no equals
            // sign, so indexOf gives -1 and they are left out.
            const int eq = l.indexOf(QLatin1Char('='));
            if (eq > 0)
                m->insert(l.left(eq), l.mid(eq + 1).trimmed());
        }
    }
    // The plan the streams read directly give: its rate and slot count.
    ASSERT_EQ(run.streams.size(), 2u);
    // The checks rely on the video stream coming first and the audio stream second.
    const MediaStreamRecord &v = *run.streams[0];
    const MediaStreamRecord &a = *run.streams[1];
    const MediaAudioParams ap = autoAudioParams(a);
    MediaAviPlan plan;
    QString error;
    // Works out the same plan from the copied streams, without the dialog. Frame rate and number
    // of frames in the file must then be those of the plan.
    ASSERT_TRUE(planMediaAvi(&v, computeMediaSyncTimeline(&a, ap, &v), true, outputPcm(a.data, ap), plan, error))
        << error.toStdString();
    EXPECT_EQ(video.value(QStringLiteral("codec_name")), QStringLiteral("mjpeg"));
    EXPECT_EQ(video.value(QStringLiteral("r_frame_rate")), QStringLiteral("%1/1000").arg(plan.rateThousandths));
    EXPECT_EQ(video.value(QStringLiteral("nb_frames")), QString::number(plan.slotCount));
    EXPECT_EQ(sound.value(QStringLiteral("codec_name")), QStringLiteral("pcm_s16le"));
    QString errors;
    // Decodes the whole file and throws the result away. The result is null only if ffmpeg fails;
    // damage it can get over shows up as text in `errors`, which must be empty.
    EXPECT_FALSE(runTool(QStringLiteral("ffmpeg"), {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-i"),
                                                    avi, QStringLiteral("-f"), QStringLiteral("null"), QStringLiteral("-")},
                         &errors)
                     .isNull());
    EXPECT_TRUE(errors.trimmed().isEmpty()) << errors.toStdString();
}

} // namespace

namespace {

// Sends `line` once, from a timer that fires while `when` holds: inside the
// event processing of a tool at work.
class SendWhile
{
public:
    // `remote` is kept by reference and has to outlive this object. The timer is a member, so
    // leaving the block ends the polling, and a condition that never held leaves sent() false.
    SendWhile(RemoteInProcess &remote, const QString &line, std::function<bool()> when)
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this, &remote, line, when] {
            if (!m_sent && when()) {
                // Set before the line is sent, because sending may process events and let the
                // timer fire again while the first answer is still awaited.
                m_sent = true;
                m_answer = remote.send(line);
            }
        });
        // An interval of 0 fires each time the event loop comes round, so even a short piece of
        // work that processes events is caught.
        m_timer.start(0);
    }
    bool sent() const { return m_sent; }
    const RemoteAnswer &answer() const { return m_answer; }

private:
    QTimer m_timer;
    bool m_sent = false;
    RemoteAnswer m_answer;
};

} // namespace

// A remote "close pages" while a tool reads the page's rows (the media
// export open and scanning, the RCP endpoint settings open and scanning,
// the report reading the rows) answers busy and closes nothing; once the
// tools are done the page closes.
TEST_F(PaMediaExport, RemoteCloseWaitsForTheToolsThatReadThePage)
{
    openPage(QStringLiteral("media_audio.pcap"));
    captureAll(135);
    RemoteInProcess remote(win.get());
    // Becomes null when the page is destroyed, which makes it the proof that a refused close left
    // the page alone and that the last one did not.
    const QPointer<PASubWindow> watched(page);
    const QString closeAll = QStringLiteral("*FILE:CLOSE -ALL");

    // The media export: open, then scanning its streams.
    RemoteAnswer whileOpen;
    // The cancel button is visible only during a run, so this tells a scanning dialog from one
    // that is merely open.
    const auto scanning = [] {
        auto *dlg = qobject_cast<EthernetMediaExportDlg *>(QApplication::activeModalWidget());
        auto *cancel = dlg ? dlg->findChild<QPushButton *>(QStringLiteral("m_pCancelRunBtn")) : nullptr;
        return cancel && cancel->isVisible();
    };
    {
        // Created before the dialog is opened, as everything up to its closing happens inside
        // runExport.
        SendWhile duringScan(remote, closeAll, scanning);
        const MediaRun run = runExport([&](EthernetMediaExportDlg &) {
            // Sent after the scan with the dialog still open: an open export must hold the page
            // even when it is idle.
            whileOpen = remote.send(QStringLiteral("*FILE:CLOSE -CURRENT"));
        });
        ASSERT_TRUE(run.opened);
        ASSERT_TRUE(duringScan.sent());
        EXPECT_TRUE(answers(duringScan.answer(), 2, 1004));
        EXPECT_TRUE(answers(whileOpen, 2, 1004));
        ASSERT_TRUE(watched);
        // All eight streams are there, so the refused command did not cut the scan short.
        EXPECT_EQ(run.streams.size(), 8u) << "the scan ran to its end";
    }

    // The RCP endpoint settings: open, then scanning the rows.
    {
        SendWhile duringScan(remote, closeAll, [] {
            auto *dlg = qobject_cast<RcpSettingsDlg *>(QApplication::activeModalWidget());
            return dlg && !dlg->isEnabled();   // disabled while its Scan reads the rows
        });
        bool opened = false;
        whenFound([] { return qobject_cast<RcpSettingsDlg *>(QApplication::activeModalWidget()); },
                  [&](QWidget *w) {
                      opened = true;
                      // The dialog is still enabled here, so this asks while it is open and idle.
                      // The other command waits for the scan started below.
                      whileOpen = remote.send(closeAll);
                      KvBoxResponder::enable();
                      QTest::mouseClick(w->findChild<QPushButton *>(QStringLiteral("m_pScanBtn")), Qt::LeftButton);
                      // Closes without saving, so the endpoint list on disk stays as it was.
                      static_cast<QDialog *>(w)->reject();
                  });
        pressWindowEntry(kRcpEntry);
        ASSERT_TRUE(opened);
        ASSERT_TRUE(duringScan.sent());
        EXPECT_TRUE(answers(duringScan.answer(), 2, 1004));
        EXPECT_TRUE(answers(whileOpen, 2, 1004));
        ASSERT_TRUE(watched);
    }

    // The report, while it reads the rows (its window stays open after).
    pressWindowEntry(kReportEntry);
    const QPointer<EthernetReportDlg> report = reportDialog();
    ASSERT_TRUE(report);
    {
        // The report has no modal dialog to look for, so the condition asks the page itself.
        // `watched` is tested first in case the page has gone.
        SendWhile duringRead(remote, closeAll, [&] { return watched && watched->ethernetToolInUse(); });
        QTest::mouseClick(report->findChild<QPushButton *>(QStringLiteral("m_pAnalyzeBtn")), Qt::LeftButton);
        // Checked right after the click without a wait, so the rows are read, and events
        // processed, before the click returns. The analysis that follows works on the packets
        // already read.
        ASSERT_TRUE(duringRead.sent());
        EXPECT_TRUE(answers(duringRead.answer(), 2, 1004));
        ASSERT_TRUE(watched);
        ASSERT_TRUE(waitUntil([&] { return !report->analysisRunning(); }, 60000));
        EXPECT_EQ(report->packets().size(), 135);
    }

    // Nothing reads the rows now: the page closes, its report with it.
    EXPECT_FALSE(watched->ethernetToolInUse());
    EXPECT_TRUE(answers(remote.send(closeAll), 0, 0));
    // Page and report are deleted through the event loop after the answer has been given, so the
    // test waits for both pointers to clear.
    ASSERT_TRUE(waitUntil([&] { return !watched && !report; }, 10000));
    // The page is gone before the fixture is taken down, so its pointer is cleared here.
    page = nullptr;
}
