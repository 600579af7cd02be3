// The protocol-analyzer page in the whole program (offscreen, demonstration
// instrument): opened from the start page, I2C chosen in the protocol
// selection dialog, a capture run from the ribbon, then the rows against the
// generator's transactions, the statistics against the rows, a filter on one
// address, search, bookmarks, and save / close / reopen from the recent list.

#include "app/WYNMainWindow.h"
#include "app/WynPageOps.h"
#include "app/StartPage.h"
#include "core/device/DrvLib.h"
#include "core/device/cMemManager.h"
#include "core/settings/EnvSetting.h"
#include "la/store/WfmList.h"
#include "la/waveform/ui/WaveformArea.h"
#include "page/ribbon/LaToolBar.h"
#include "pa/framework/PADataModel.h"
#include "pa/framework/PAFilterModel.h"
#include "pa/framework/PARecordWindow.h"
#include "pa/framework/ProtocolBases.h"
#include "pa/framework/ProtocolRegistry.h"
#include "pa/framework/PAProtocolSettingsStore.h"
#include "pa/framework/PASearch.h"
#include "pa/framework/cPAFWData.h"
#include "pa/framework/ui/cCommonSetDlg.h"
#include "pa/framework/ui/PARecordTableView.h"
#include "pa/framework/ui/cRecordList.h"
#include "pa/modules/can/CANModule.h"
#include "pa/modules/i2c/I2CModule.h"
#include "pa/window/ui/PAProtocolDlg.h"
#include "pa/window/ui/PASubWindow.h"
#include "page/VirtualSubWindow.h"
#include "sim/core/SimDriverControl.h"
#include "sim/core/TrafficScenario.h"
#include "sim/pa/I2CWords.h"
#include "support/PaPageFixture.h"
#include "widgets/GuiHelpers.h"
#include "widgets/kVMessageBox.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDockWidget>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProgressBar>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QTextBrowser>
#include <QTextDocument>
#include <QListWidget>
#include <QMessageBox>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <map>

namespace {

struct Row {
    QString address;
    bool read = false;
    QByteArray data;
    bool operator==(const Row &o) const { return address == o.address && read == o.read && data == o.data; }
};

QByteArray dataCell(const std::vector<sim::I2cByte> &bytes)
{
    if (bytes.empty())
        return QByteArray();
    QByteArray cell(1, '\x02');
    for (const auto &b : bytes)
        cell.append(char(b.value));
    for (const auto &b : bytes)
        cell.append(char(b.ack ? 0 : 1));
    return cell;
}

// The decoded packet rows of a store (message, legend and data-lost rows left out).
std::vector<Row> packetRows(PARowStore &store, std::vector<qint64> *indexes = nullptr)
{
    std::vector<Row> rows;
    for (qint64 i = 0; i < store.Count(); ++i) {
        const PAReportRecord *r = store.At(quint64(i));
        if (r->cells[1].toString().isEmpty())
            continue;
        rows.push_back({r->cells[1].toString(), r->cells[2].toInt() == 2, r->cells[3].toByteArray()});
        if (indexes)
            indexes->push_back(i);
    }
    return rows;
}

class PaPageTest : public PaPageTestBase {
protected:
    void SetUp() override
    {
        WynPageOps::setFileDialogHook([this](bool, const QString &, const QString &, const QString &) {
            return dialogAnswers.isEmpty() ? QString() : dialogAnswers.takeFirst();
        });
        ASSERT_NO_FATAL_FAILURE(startWindow("{\"seed\": 23}"));
        ops = WynPageOps::of(win.get());
    }
    void TearDown() override
    {
        win.reset();
        WynPageOps::setFileDialogHook({});
        closeWindow();
    }
    QMdiSubWindow *sub(int i) const { return pages().value(i); }
    // Types a 7-bit address into the filter widget and presses Apply.
    static void applyAddressFilter(PASubWindow *page, const QString &address)
    {
        QWidget *filter = page->filterWidget();
        ASSERT_TRUE(filter);
        QTest::keyClicks(filter->findChild<QLineEdit *>("m_edAddrValue"), address);
        filter->findChild<QCheckBox *>("m_CK_Not7BitAddr")->setChecked(true);
        page->findChild<QPushButton *>("m_FilterApply")->click();
    }

    WynPageOps *ops = nullptr;
    QStringList dialogAnswers;
};

} // namespace

TEST_F(PaPageTest, CaptureFilterSearchBookmarkSaveAndReopen)
{
    PASubWindow *page = openFromStartPage(0);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->pageKind(), PageKinds::ProtocolAnalyzer);
    EXPECT_NE(page->deviceSlot(0), 32u);
    EXPECT_EQ(page->pageTitle(), QStringLiteral("Protocol Analyzer-untitled1.PLW "));
    ASSERT_TRUE(page->settingsStore());
    EXPECT_GE(page->settingsStore()->Count(), 5);
    EXPECT_GE(page->settingsStore()->IndexOf(0x01100578), 0);   // MCTP offered with I2C

    // The protocol dialog through the ribbon's Protocol button: UART first,
    // then I2C, OK.
    bool sawDialog = false;
    QTimer::singleShot(0, [&] {
        auto *dlg = qobject_cast<PAProtocolDlg *>(QApplication::activeModalWidget());
        ASSERT_NE(dlg, nullptr);
        sawDialog = true;
        EXPECT_EQ(dlg->windowTitle(), "Protocol Select");
        auto *list = dlg->findChild<QListWidget *>("protocolList");
        ASSERT_TRUE(list);
        EXPECT_TRUE(dlg->selectProtocol(102));
        EXPECT_TRUE(dlg->selectProtocol(pa::modules::i2c::I2CProtocolId));
        EXPECT_EQ(dlg->selectedId(), 100);
        ASSERT_TRUE(dlg->settingWidget());
        EXPECT_EQ(dlg->settingWidget()->windowTitle(), "I2C Settings");
        const QString shots = qEnvironmentVariable("PELLUCAST_SCREENSHOT_DIR");
        if (!shots.isEmpty())
            dlg->grab().save(shots + QStringLiteral("/pa_protocol_dialog.png"));
        dlg->findChild<QPushButton *>("okButton")->click();
    });
    page->ribbon()->button("bnPaProtocol")->click();
    ASSERT_TRUE(sawDialog);
    EXPECT_EQ(page->protocolId(), 100u);
    EXPECT_EQ(page->model()->headerData(2, Qt::Horizontal).toString(), "Address(7b/10b)");

    // Run for about two seconds, then Stop, as the user presses them.
    page->ribbon()->button("bnPaStart")->click();
    ASSERT_TRUE(waitUntil([&] { return page->model()->LockedRowCount() > 50; }, 20000));
    const QString dir = qEnvironmentVariable("PELLUCAST_SCREENSHOT_DIR");
    if (!dir.isEmpty())
        win->grab().save(dir + QStringLiteral("/pa_page_running.png"));
    QTest::qWait(1500);
    page->ribbon()->button("bnPaStop")->click();
    ASSERT_TRUE(waitUntil([&] { return !page->isCapturing(); }, 20000));
    // The table shows the rows up to the stop's message row.
    waitUntil([&] {
        const qint64 rows = page->model()->LockedRowCount();
        return rows > 0 && page->model()->rowCount() == rows
               && page->model()->Store()->At(quint64(rows - 1))->cells[6].toString() == "*** Capture Stopped";
    }, 10000);

    PARowStore &store = *page->model()->Store();
    const qint64 n = store.Count();
    ASSERT_GT(n, 20);
    EXPECT_EQ(store.At(0)->cells[6].toString(), "*** Capture Started");
    EXPECT_EQ(store.At(1)->cells[6].toString(), "*** Demo mode");
    EXPECT_EQ(store.At(n - 1)->cells[6].toString(), "*** Capture Stopped");
    EXPECT_EQ(page->model()->rowCount(), n);

    // The rows are the generator's transactions for the seed.
    const uint64_t end = uint64_t(page->moduleContext()->decoder->RunningTime());
    std::vector<Row> expected;
    for (const sim::I2cTransaction &tx : sim::TrafficScenario(ctl.seed()).transactions(0, end).i2c) {
        if (tx.stopPs >= end)
            break;
        for (const sim::I2cSegment &seg : tx.segments)
            expected.push_back({QString::asprintf("%02X", seg.address) + (seg.addressAck ? "" : "*"), seg.read,
                                seg.addressAck ? dataCell(seg.data) : QByteArray()});
    }
    std::vector<qint64> indexes;
    const std::vector<Row> rows = packetRows(store, &indexes);
    ASSERT_GT(expected.size(), 20u);
    ASSERT_GE(rows.size(), expected.size());
    ASSERT_LE(rows.size(), expected.size() + 4);
    for (size_t i = 0; i < expected.size(); ++i)
        ASSERT_TRUE(rows[i] == expected[i]) << i << " " << rows[i].address.toStdString();

    // The statistics equal the rows: per address, packets, reads and writes.
    std::map<QString, std::array<int, 3>> perAddress;
    for (const Row &r : rows) {
        auto &c = perAddress[r.address.left(2)];
        c[0] += 1;
        c[r.read ? 1 : 2] += 1;
    }
    QTreeWidget *nav = page->navigatorTree();
    page->UpdateStatistics();
    ASSERT_EQ(nav->topLevelItemCount(), 1);
    QTreeWidgetItem *root = nav->topLevelItem(0);
    ASSERT_EQ(root->childCount(), int(perAddress.size()));
    for (int i = 0; i < root->childCount(); ++i) {
        QTreeWidgetItem *a = root->child(i);
        const QString key = a->text(0).mid(9);
        ASSERT_TRUE(perAddress.count(key)) << a->text(0).toStdString();
        EXPECT_EQ(a->text(1).toInt(), perAddress[key][0]) << key.toStdString();
        ASSERT_EQ(a->childCount(), 2);
        std::array<int, 2> rw{a->child(0)->text(1).toInt(), a->child(1)->text(1).toInt()};
        EXPECT_EQ(rw[0] + rw[1], perAddress[key][0]) << key.toStdString();
    }
    EXPECT_TRUE(page->packetText().startsWith("Packet: ")) << page->packetText().toStdString();
    // Selecting the bus item shows its sub-items in the statistics tree.
    nav->setCurrentItem(root);
    auto *statTree = page->findChild<QTreeWidget *>("statTreeWidget");
    ASSERT_TRUE(statTree);
    int statItems = 0;
    for (QTreeWidgetItemIterator it(statTree); *it; ++it)
        ++statItems;
    EXPECT_EQ(statItems, 3 * int(perAddress.size()));
    // The rows' wall-clock times count from the capture's start (a few seconds
    // at most before the first decoded row), not from the page's creation.
    const QDateTime origin = page->model()->StartTime();
    EXPECT_LE(qAbs(origin.msecsTo(QDateTime::currentDateTime())), 30000);
    EXPECT_GT(origin.msecsTo(QDateTime::currentDateTime()), 1000);

    // Filter on one address: only that address's rows stay.
    const QString address = rows[rows.size() / 2].address.left(2);
    int addressRows = 0;   // its packets' rows, with the continuation rows of long packets
    QString owner;
    for (qint64 i = 0; i < n; ++i) {
        const PAReportRecord *r = store.At(quint64(i));
        const QString a = r->cells[1].toString();
        if (!a.isEmpty())
            owner = a.left(2);
        const bool continuation = a.isEmpty() && r->cells[3].toByteArray().size() > 1;
        if (!a.isEmpty() || continuation)
            addressRows += owner == address;
    }
    ASSERT_NO_FATAL_FAILURE(applyAddressFilter(page, address));
    PAFilterModel *proxy = page->proxy();
    ASSERT_TRUE(waitUntil([&] { return proxy->ExaminedRows() >= n; }, 20000));
    waitUntil([&] { return proxy->rowCount() == addressRows + 1; }, 10000);   // the view's refresh
    // The proxy always keeps the first row (here "*** Capture Started").
    ASSERT_EQ(proxy->rowCount(), addressRows + 1);
    for (int r = 1; r < proxy->rowCount(); ++r) {
        const QString shown = proxy->index(r, 2).data().toString();
        EXPECT_TRUE(shown.isEmpty() || shown.left(2) == address) << r << " " << shown.toStdString();
    }
    if (!dir.isEmpty())
        win->grab().save(dir + QStringLiteral("/pa_page_filtered.png"));

    // The text export of the filtered table equals the rows shown: a table of
    // row ranges and column sets (positions in the exported column list).
    const QVector<int> exported = page->ExportColumns();
    ASSERT_EQ(exported.first(), 0);
    struct Export {
        bool rowRange;
        int from, to;
        bool columnRange;
        int colFrom, colTo;
    };
    const std::vector<Export> exports = {
        {false, 0, 0, false, 0, 0}, {true, 1, 3, false, 0, 0}, {true, 0, 0, true, 2, 4}, {true, 2, 5, true, 1, 1}};
    for (const Export &e : exports) {
        PATextExportOptions o;
        o.fileName = folder.file(QStringLiteral("rows.txt"));
        o.csv = false;
        o.rowRange = e.rowRange;
        o.rowFrom = e.from;
        o.rowTo = e.to;
        o.columnRange = e.columnRange;
        o.columnFrom = e.colFrom;
        o.columnTo = e.colTo;
        ASSERT_TRUE(page->SaveTableText(o));
        const QStringList lines = QString::fromUtf8(testenv::readFile(o.fileName)).split(QStringLiteral("\r\n"));
        const QVector<int> cols = e.columnRange ? exported.mid(e.colFrom, e.colTo - e.colFrom + 1) : exported;
        const int first = e.rowRange ? e.from : 0;
        const int last = e.rowRange ? e.to : proxy->rowCount() - 1;
        ASSERT_EQ(lines.size(), last - first + 3) << e.from;   // header, rows, the empty end
        // The export shows every data byte and no line breaks.
        const int limit = page->model()->ByteLimit();
        page->model()->SetByteLimit(0);
        page->model()->SetLineBreaks(false);
        QString header;
        for (int c : cols)
            header += proxy->headerData(c, Qt::Horizontal).toString() + QLatin1Char(',');
        EXPECT_EQ(lines[0], header);
        for (int r = first; r <= last; ++r) {
            QStringList cells;
            for (int c : cols)
                cells << proxy->index(r, c).data().toString();
            EXPECT_EQ(lines[r - first + 1], cells.join(QLatin1Char(','))) << r;
        }
        page->model()->SetByteLimit(limit);
        page->model()->SetLineBreaks(true);
    }
    page->findChild<QPushButton *>("m_FilterClear")->click();
    ASSERT_TRUE(waitUntil([&] { return proxy->rowCount() == n; }, 10000));

    // Search: next and previous hit of a data text.
    const QString needle = address;
    auto *field = page->findChild<QComboBox *>("searchField");
    field->setCurrentIndex(field->findText("Address(7b/10b)"));
    QTest::keyClicks(page->findChild<QLineEdit *>("searchEdit"), needle);
    ASSERT_TRUE(waitUntil([&] { return page->search()->GetFoundCount() >= addressRows && !page->search()->IsSearching(); }, 20000));
    EXPECT_EQ(page->search()->GetFoundCount(), addressRows);
    page->onGotoRec(0);
    page->findChild<QToolButton *>("bnFindNext")->click();
    ASSERT_TRUE(waitUntil([&] { return page->currentViewRow() > 0; }, 5000));
    const int firstHit = page->currentViewRow();
    EXPECT_EQ(qint64(firstHit), indexes[size_t(std::find_if(rows.begin(), rows.end(), [&](const Row &r) {
                                                     return r.address.left(2) == needle;
                                                 }) - rows.begin())]);
    page->findChild<QToolButton *>("bnFindNext")->click();
    ASSERT_TRUE(waitUntil([&] { return page->currentViewRow() != firstHit; }, 5000));
    const int secondHit = page->currentViewRow();
    EXPECT_GT(secondHit, firstHit);
    EXPECT_TRUE(page->model()->index(secondHit, 2).data().toString().startsWith(needle));
    page->findChild<QToolButton *>("bnFindPrev")->click();
    ASSERT_TRUE(waitUntil([&] { return page->currentViewRow() == firstHit; }, 5000));

    // Bookmarks on two rows; next and previous walk them and wrap.
    page->onGotoRec(5);
    page->findChild<QToolButton *>("bnBookmark")->click();
    page->onGotoRec(12);
    page->findChild<QToolButton *>("bnBookmark")->click();
    EXPECT_EQ(page->bookmarks(), (QVector<qint64>{5, 12}));
    page->onGotoRec(0);
    auto *next = page->findChild<QToolButton *>("bnNextBookmark");
    auto *prev = page->findChild<QToolButton *>("bnPrevBookmark");
    next->click();
    EXPECT_EQ(page->currentViewRow(), 5);
    next->click();
    EXPECT_EQ(page->currentViewRow(), 12);
    next->click();
    EXPECT_EQ(page->currentViewRow(), 5);
    prev->click();
    EXPECT_EQ(page->currentViewRow(), 12);
    // The table's context menu: copy the row, delete and add its bookmark.
    auto action = [&](const char *name) { return page->tableView()->findChild<QAction *>(name) ? page->tableView()->findChild<QAction *>(name) : page->findChild<QAction *>(name); };
    ASSERT_TRUE(action("actionCopy"));
    action("actionCopy")->trigger();
    EXPECT_TRUE(QApplication::clipboard()->text().startsWith(page->model()->index(12, 0).data().toString() + ", "));
    action("actionDeleteBookmark")->trigger();
    EXPECT_EQ(page->bookmarks(), (QVector<qint64>{5}));
    action("actionAddBookmark")->trigger();
    EXPECT_EQ(page->bookmarks(), (QVector<qint64>{5, 12}));

    // The result windows' state goes into the file: the bookmark list shown
    // on its second row, the trigger list hidden.
    page->OnUpdateResultWinData();
    page->resultList(3)->SetShown(true);
    page->resultList(3)->view()->setCurrentIndex(page->resultList(3)->model()->index(1, 0));
    page->resultList(1)->SetShown(false);

    // Save, close, reopen from the recent list: the same rows and bookmarks.
    const QString file = folder.file(QStringLiteral("i2c.PLW"));
    dialogAnswers << file;
    ASSERT_TRUE(ops->onSave_triggered(sub(0)));
    EXPECT_FALSE(page->isModified());
    QStringList recent;
    win->systemEnv().loadRecentFromSystemEnv(recent);
    ASSERT_FALSE(recent.isEmpty());
    std::vector<Row> saved = packetRows(store);
    const qint64 savedCount = n;
    ops->closeActivePage();
    waitUntil([&] { return ops->pageCount() == 0; }, 10000);
    ASSERT_EQ(ops->pageCount(), 0);
    ops->slot_actionOpenSelFile_triggered(recent.first());
    ASSERT_EQ(ops->pageCount(), 1);
    auto *back = qobject_cast<PASubWindow *>(virtualPageOf(win->pageArea()->activeSubWindow()));
    ASSERT_NE(back, nullptr);
    waitUntil([&] { return back->model()->rowCount() == savedCount; }, 10000);   // the page's refresh
    EXPECT_EQ(back->protocolId(), 100u);
    ASSERT_EQ(back->model()->Store()->Count(), savedCount);
    EXPECT_TRUE(packetRows(*back->model()->Store()) == saved);
    EXPECT_EQ(back->model()->rowCount(), savedCount);
    EXPECT_EQ(back->bookmarks(), (QVector<qint64>{5, 12}));
    EXPECT_EQ(back->model()->headerData(2, Qt::Horizontal).toString(), "Address(7b/10b)");
    if (!dir.isEmpty())
        win->grab().save(dir + QStringLiteral("/pa_page_reopened.png"));

    // The result windows of the reopened page: the search list holds the
    // hits of the restored search, the bookmark list the two bookmarks, the
    // statistics list the records of the selected address.
    cRecordList *hits = back->resultList(0);
    ASSERT_TRUE(hits);
    ASSERT_TRUE(waitUntil([&] { return !back->search()->IsSearching() && back->search()->GetFoundCount() > 0; }, 20000));
    back->UpdateStatusBar();
    EXPECT_EQ(hits->RowCount(), back->search()->GetFoundCount());
    EXPECT_EQ(hits->model()->headerData(0, Qt::Horizontal).toString(), "Line No.");
    for (int i = 0; i < qMin(5, hits->RowCount()); ++i) {
        const QString cellAddress = hits->model()->index(i, 3).data().toString();
        EXPECT_TRUE(cellAddress.startsWith(needle)) << i << " " << cellAddress.toStdString();
    }
    // Moving in a result list selects its row; a double-click shows the record.
    hits->show();
    hits->onClickBtnTop();
    hits->onClickBtnNext();
    EXPECT_EQ(hits->CurrentRow(), 1);
    hits->TableViewDoubleClicked(hits->model()->index(1, 0));
    EXPECT_EQ(back->currentSourceRow(), back->resultRecordRow(0, 1));
    hits->TableViewDoubleClicked(hits->model()->index(0, 2));
    EXPECT_EQ(back->currentSourceRow(), back->resultRecordRow(0, 0));
    cRecordList *marks = back->resultList(3);
    EXPECT_EQ(marks->RowCount(), 2);
    EXPECT_TRUE(marks->StateShown());
    EXPECT_FALSE(marks->isHidden());
    EXPECT_EQ(marks->CurrentRow(), 1);
    EXPECT_TRUE(back->resultList(1)->isHidden());
    EXPECT_EQ(marks->model()->index(1, 0).data().toString(), "13");
    // A result list saved as text: its header and the rows it shows.
    const QString listFile = folder.file(QStringLiteral("marks.txt"));
    ASSERT_TRUE(back->SaveResultListText(3, listFile, false));
    const QStringList listLines = QString::fromUtf8(testenv::readFile(listFile)).split(QStringLiteral("\r\n"));
    ASSERT_EQ(listLines.size(), 4);
    EXPECT_TRUE(listLines[0].startsWith(QStringLiteral("Line No.,")));
    for (int i = 0; i < 2; ++i) {
        QStringList cells;
        for (int c = 0; c < marks->ColumnCount(); ++c)
            cells << marks->model()->index(i, c).data().toString();
        EXPECT_EQ(listLines[i + 1], cells.join(QLatin1Char(','))) << i;
    }
    EXPECT_TRUE(listLines[2].startsWith(QStringLiteral("13,")));

    // Bookmark every record of one address from the statistics list; delete all.
    QTreeWidget *backNav = back->navigatorTree();
    back->UpdateStatistics();
    ASSERT_GE(backNav->topLevelItemCount(), 1);
    QTreeWidgetItem *addressItem = backNav->topLevelItem(0)->child(0);
    ASSERT_TRUE(addressItem);
    backNav->setCurrentItem(addressItem);
    cRecordList *stats = back->resultList(2);
    ASSERT_GT(stats->RowCount(), 0);
    EXPECT_EQ(stats->RowCount(), addressItem->text(1).toInt());
    emit stats->sigBMKOper(2, 2, stats->RowCount(), 0);
    const int expectedMarks = qMin(256, 2 + stats->RowCount());
    EXPECT_GE(back->bookmarks().size(), qMin(256, stats->RowCount()));
    EXPECT_LE(back->bookmarks().size(), expectedMarks);
    EXPECT_EQ(marks->RowCount(), back->bookmarks().size());
    emit marks->sigBMKOper(3, 3, 0, 0);
    EXPECT_TRUE(back->bookmarks().isEmpty());
    EXPECT_EQ(marks->RowCount(), 0);
}

TEST(PaTrademarkNote, NamesBitsAndJoining)
{
    const std::vector<std::pair<QStringList, QString>> cases = {
        {{"I2C", "UART"}, ""},
        {{"I3C"}, "MIPI and I3C are registered trademarks of MIPI Alliance, Inc. I3C Basic is a trademark of MIPI "
                  "Alliance, Inc."},
        {{"MIPI DSI", "SPMI"}, QString("DSI") + QChar(0xAE) + " and MIPI" + QChar(0xAE) +
                                   " are registered trademarks of MIPI Alliance, Inc. SPMI" + QChar(0x2122) +
                                   " is a trademark of MIPI Alliance, Inc."},
        {{"CSI-2", "RFFE", "D-PHY"}, QString("CSI") + QChar(0x2122) + ", D-PHY" + QChar(0x2122) + ", and RFFE" +
                                         QChar(0x2122) + " are trademarks of MIPI Alliance, Inc."},
        {{"I3C", "rffe"}, "MIPI and I3C are registered trademarks of MIPI Alliance, Inc. I3C Basic is a trademark of "
                          "MIPI Alliance, Inc. RFFE" + QString(QChar(0x2122)) + " is a trademark of MIPI Alliance, Inc."},
    };
    for (const auto &[names, text] : cases)
        EXPECT_EQ(PATrademarkNote(names), text) << names.join(',').toStdString();
}

namespace {
QStringList g_boxes;
int recordBox(QMessageBox *box)
{
    g_boxes << box->text();
    return QMessageBox::Ok;
}
} // namespace

TEST_F(PaPageTest, ADeviceLostDuringACaptureEndsItWithAMessageAndKeepsTheRows)
{
    g_boxes.clear();
    setMessageBoxResponder(recordBox);
    PASubWindow *page = openFromStartPage(0);
    ASSERT_NE(page, nullptr);
    page->ribbon()->button("bnPaStart")->click();
    ASSERT_TRUE(waitUntil([&] { return page->model()->LockedRowCount() > 20; }, 20000));
    const quint32 slot = page->deviceSlot(0);
    ASSERT_NE(slot, 32u);
    ASSERT_TRUE(ctl.setConnectStatus(slot, -1));
    ASSERT_TRUE(waitUntil([&] { return !page->isCapturing() && page->deviceSlot(0) == 32u; }, 5000));
    waitUntil([&] {
        const qint64 rows = page->model()->LockedRowCount();
        return !g_boxes.isEmpty() && rows > 0
               && page->model()->Store()->At(quint64(rows - 1))->cells[6].toString() == "*** Device disconnected";
    }, 10000);
    PARowStore &store = *page->model()->Store();
    const qint64 n = store.Count();
    ASSERT_GT(n, 20);
    EXPECT_EQ(store.At(n - 2)->cells[6].toString(), "*** Capture Stopped");
    EXPECT_EQ(store.At(n - 1)->cells[6].toString(), "*** Device disconnected");
    EXPECT_GT(packetRows(store).size(), 10u);   // the rows captured so far stay
    ASSERT_EQ(g_boxes.size(), 1);
    EXPECT_TRUE(g_boxes[0].contains("disconnected"));
    EXPECT_EQ(page->packetText(), "Packet:---");   // no device
    setMessageBoxResponder(nullptr);
}

TEST_F(PaPageTest, RangesFiltersAndResultListsStayInsideTheRowsWhileACaptureGrows)
{
    PASubWindow *page = openFromStartPage(0);
    ASSERT_NE(page, nullptr);
    page->ribbon()->button("bnPaStart")->click();
    ASSERT_TRUE(waitUntil([&] { return page->model()->LockedRowCount() > 20; }, 20000));
    QWidget *filter = page->filterWidget();
    ASSERT_TRUE(filter);
    auto *rangeBox = page->findChild<QCheckBox *>("enableRangeCheckBox");
    auto *search = page->findChild<QLineEdit *>("searchEdit");
    QElapsedTimer t;
    t.start();
    int round = 0;
    while (t.elapsed() < 2500 || round < 6) {
        ++round;
        rangeBox->setChecked(round % 2);
        page->UpdateStatistics();
        QTreeWidget *nav = page->navigatorTree();
        if (nav->topLevelItemCount() > 0 && nav->topLevelItem(0)->childCount() > 0)
            nav->setCurrentItem(nav->topLevelItem(0)->child(round % nav->topLevelItem(0)->childCount()));
        emit page->resultList(2)->sigBMKOper(2, 2, page->resultList(2)->RowCount(), 0);
        page->UpdateStatusBar();
        for (int kind : {0, 2, 3}) {
            cRecordList *list = page->resultList(kind);
            for (int i = 0; i < list->RowCount(); i += 7)
                list->model()->index(i, 3).data();
        }
        if (round % 3 == 0) {
            search->setText(round % 2 ? "50" : "68");
        }
        if (round % 4 == 0) {
            QLineEdit *address = filter->findChild<QLineEdit *>("m_edAddrValue");
            address->clear();
            QTest::keyClicks(address, "50");
            page->findChild<QPushButton *>("m_FilterApply")->click();
        } else if (round % 4 == 2) {
            page->findChild<QPushButton *>("m_FilterClear")->click();
        }
        emit page->resultList(3)->sigBMKOper(3, 3, 0, 0);
        QTest::qWait(60);
    }
    page->ribbon()->button("bnPaStop")->click();
    ASSERT_TRUE(waitUntil([&] { return !page->isCapturing(); }, 20000));
    EXPECT_GT(round, 5);
    const qint64 n = page->model()->LockedRowCount();
    for (qint64 r : page->bookmarks())
        EXPECT_LT(r, n);
    for (int kind : {0, 2, 3})
        for (int i = 0; i < page->resultList(kind)->RowCount(); ++i)
            EXPECT_LT(page->resultRecordRow(kind, i), n);
}

namespace {

// The capture configuration of the page's current protocol, changed in place.
void setCaptureConfig(PASubWindow *page, const std::function<void(QByteArray &)> &change)
{
    QByteArray blob = page->storedParam();
    ASSERT_GE(blob.size(), 116);
    change(blob);
    page->settingsStore()->SaveParam(page->protocolId(), blob.constData(), blob.size());
}

void putU32(QByteArray &blob, int offset, quint32 v) { std::memcpy(blob.data() + offset, &v, 4); }

QStringList messageRows(PARowStore &store)
{
    QStringList out;
    for (qint64 i = 0; i < store.Count(); ++i) {
        const QString text = store.At(quint64(i))->cells[6].toString();
        if (text.startsWith("*** "))
            out << text;
    }
    return out;
}

} // namespace

TEST_F(PaPageTest, ARepetitiveCaptureSavesEachAcquisitionUpToItsCountThenStaysIdle)
{
    PASubWindow *page = openFromStartPage(0);
    ASSERT_NE(page, nullptr);
    // Two acquisitions, each ended by a record limit of 40 rows.
    setCaptureConfig(page, [](QByteArray &b) {
        b[76] = 1;
        putU32(b, 80, 2);
        b[104] = 1;
        putU32(b, 108, 0);
        putU32(b, 112, 40);
    });
    page->ribbon()->button("bnPaStart")->click();
    EXPECT_EQ(page->repeatCounter(), 0);
    ASSERT_TRUE(waitUntil([&] { return page->repeatCounter() == 2 && !page->isCapturing(); }, 60000));
    QTest::qWait(1500);   // no third acquisition starts
    EXPECT_FALSE(page->isCapturing());
    EXPECT_EQ(page->repeatCounter(), 2);
    // Each acquisition was saved by the automatic save, in the working directory.
    const QStringList saved = QDir(EnvSetting::workingDirectory()).entryList({"PL_*.PLW"}, QDir::Files);
    EXPECT_EQ(saved.size(), 2) << saved.join(", ").toStdString();
    // The table shows the second acquisition: its own message rows and at least the limit.
    PARowStore &store = *page->model()->Store();
    EXPECT_GE(store.Count(), 40);
    const QStringList messages = messageRows(store);
    ASSERT_GE(messages.size(), 2);
    EXPECT_EQ(messages.first(), "*** Repetitive 2 times");
    EXPECT_EQ(messages.last(), "*** Capture Stopped");

    // Run starts the count again; Stop during the first acquisition of a run
    // of 2 saves it as well.
    setCaptureConfig(page, [](QByteArray &b) { b[104] = 0; });
    page->ribbon()->button("bnPaStart")->click();
    EXPECT_EQ(page->repeatCounter(), 0);
    ASSERT_TRUE(waitUntil([&] { return page->model()->LockedRowCount() > 10; }, 20000));
    EXPECT_EQ(messageRows(*page->model()->Store()).first(), "*** Repetitive 1 times");
    page->ribbon()->button("bnPaStop")->click();
    ASSERT_TRUE(waitUntil([&] { return !page->isCapturing(); }, 20000));
    EXPECT_EQ(page->repeatCounter(), 1);
    EXPECT_EQ(QDir(EnvSetting::workingDirectory()).entryList({"PL_*.PLW"}, QDir::Files).size(), 3);
}

namespace {
// The working set: g_workingSet, growing by g_growth bytes a second from g_growFrom on.
quint64 g_workingSet = 0;
quint64 g_growth = 0;
QElapsedTimer g_growFrom;
bool probeAvailable(quint64 *bytes)
{
    *bytes = 1000ull << 20;   // 1000 MiB free: a budget of 800 MiB
    return true;
}
quint64 probeWorkingSet()
{
    return g_workingSet + (g_growth && g_growFrom.isValid() ? g_growth * quint64(g_growFrom.elapsed()) / 1000 : 0);
}
const cMemManager::Probe kProbe{probeAvailable, probeWorkingSet};
} // namespace

TEST_F(PaPageTest, MemoryStopsTheCaptureAndTheTimeLabelEstimatesWhatIsLeft)
{
    PASubWindow *page = openFromStartPage(0);
    ASSERT_NE(page, nullptr);
    cMemManager::setProbe(&kProbe);
    g_workingSet = 100ull << 20;   // 12.5 % of the budget, a quarter of the 50 % limit
    g_growth = 0;
    win->memManager()->setMemoryPercent(50);
    // The memory stop of the configuration is on (the default).
    ASSERT_NE(page->storedParam().at(84), 0);
    auto seconds = [](const QString &hms) {
        const QStringList f = hms.split(':');
        return f.size() == 3 ? f[0].toInt() * 3600 + f[1].toInt() * 60 + f[2].toInt() : -1;
    };
    // The capture fills 10 MiB a second from its start: the 400 MiB of the
    // limit are reached 30 s after it began. The memory the program had at
    // the start counts for the bar, not for the capture's pace.
    g_growth = 10ull << 20;
    g_growFrom.start();
    page->ribbon()->button("bnPaStart")->click();
    ASSERT_TRUE(waitUntil([&] { return page->model()->LockedRowCount() > 10; }, 20000));
    QTest::qWait(2200);
    page->UpdateStatusBar();
    EXPECT_TRUE(page->isCapturing());
    EXPECT_TRUE(page->memoryBar()->isVisible());
    const double used = double(probeWorkingSet()) / double(400ull << 20) * 100;
    EXPECT_NEAR(page->memoryBar()->value(), used, 2);
    const QStringList parts = page->timeText().split(" / ");
    ASSERT_EQ(parts.size(), 2);
    const int elapsed = seconds(parts[0]);
    EXPECT_GE(elapsed, 2);
    EXPECT_NEAR(seconds(parts[1]), 30 - elapsed, 2) << page->timeText().toStdString();

    // Past the memory limit: the capture ends by itself, rows kept.
    g_growth = 0;
    g_workingSet = 500ull << 20;   // 62.5 % > 50 %
    ASSERT_TRUE(waitUntil([&] { return !page->isCapturing(); }, 10000));
    EXPECT_EQ(messageRows(*page->model()->Store()).last(), "*** Capture Stopped");
    EXPECT_FALSE(page->memoryBar()->isVisible());
    cMemManager::setProbe(nullptr);
}

// A capture whose memory does not grow and whose rows are a sliver of the
// record limit gives no estimate of the time left (the pace of its first
// seconds once gave 48 hours); a capture that ended shows how long it ran
// and no time left.
TEST_F(PaPageTest, TheTimeLabelShowsNoEstimateOfASliverNorOfAnEndedCapture)
{
    PASubWindow *page = openFromStartPage(0);
    ASSERT_NE(page, nullptr);
    cMemManager::setProbe(&kProbe);
    g_workingSet = 100ull << 20;
    g_growth = 0;
    page->ribbon()->button("bnPaStart")->click();
    ASSERT_TRUE(waitUntil([&] { return page->model()->LockedRowCount() > 10; }, 20000));
    QTest::qWait(1200);
    page->UpdateStatusBar();
    ASSERT_TRUE(page->isCapturing());
    ASSERT_LT(page->model()->LockedRowCount() * 100, page->session()->recordLimit());
    QStringList parts = page->timeText().split(QStringLiteral(" / "));
    ASSERT_EQ(parts.size(), 2) << page->timeText().toStdString();
    EXPECT_EQ(parts[1].toStdString(), "--:--:--");

    page->ribbon()->button("bnPaStop")->click();
    ASSERT_TRUE(waitUntil([&] { return !page->isCapturing(); }, 20000));
    page->UpdateStatusBar();
    parts = page->timeText().split(QStringLiteral(" / "));
    ASSERT_EQ(parts.size(), 2) << page->timeText().toStdString();
    EXPECT_NE(parts[0].toStdString(), "00:00:00");
    EXPECT_EQ(parts[1].toStdString(), "--:--:--");
    cMemManager::setProbe(nullptr);
}

// The record bar's packet box goes to the row typed in it; the number is
// forgotten when the page's rows give way to another protocol's (it stayed,
// "37466" of I2C on a CAN page of a few hundred rows).
TEST_F(PaPageTest, ThePacketBoxForgetsTheRowOfTheProtocolBefore)
{
    PASubWindow *page = openFromStartPage(0);
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(captureRows(page, 60));
    auto *bar = page->findChild<QWidget *>(QStringLiteral("recordToolBar"));
    ASSERT_TRUE(bar);
    auto *box = bar->findChild<QLineEdit *>(QStringLiteral("bnPaLine"));
    ASSERT_TRUE(box);
    box->setFocus();
    QTest::keyClicks(box, QStringLiteral("40"));
    QTest::keyClick(box, Qt::Key_Return);
    EXPECT_EQ(page->recordView(0)->currentRow(), 39);
    page->UpdateStatusBar();
    EXPECT_EQ(box->text().toStdString(), "40");

    ASSERT_TRUE(pickProtocol(page, pa::modules::can::CANProtocolId));
    page->UpdateStatusBar();
    EXPECT_EQ(box->text().toStdString(), "");
}

TEST_F(PaPageTest, BookmarksFollowTheFilterAndTriggerMarksFillTheTriggerList)
{
    PASubWindow *page = openFromStartPage(0);
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(captureRows(page, 320));
    PARowStore &store = *page->model()->Store();
    std::vector<qint64> indexes;
    const std::vector<Row> rows = packetRows(store, &indexes);
    ASSERT_GT(rows.size(), 10u);
    const QString address = rows[0].address.left(2);
    // The navigator shows the statistics tree, its items unfolded.
    {
        QTreeWidget *nav = page->navigatorTree();
        ASSERT_EQ(nav->topLevelItemCount(), 1);
        QTreeWidgetItem *bus = nav->topLevelItem(0);
        EXPECT_EQ(bus->text(0), "I2C Bus");
        ASSERT_GT(bus->childCount(), 0);
        for (QTreeWidgetItemIterator it(nav); *it; ++it)
            EXPECT_TRUE((*it)->childCount() == 0 || (*it)->isExpanded()) << (*it)->text(0).toStdString();
        // Selecting an address shows its read and write items below.
        nav->setCurrentItem(bus->child(0));
        QTreeWidget *stat = page->findChild<QTreeWidget *>("statTreeWidget");
        ASSERT_TRUE(stat);
        EXPECT_EQ(stat->topLevelItemCount(), 2);
    }
    // Two bookmarks on rows of that address, one on a row of another address.
    std::vector<qint64> same, other;
    for (size_t i = 0; i < rows.size(); ++i)
        (rows[i].address.left(2) == address ? same : other).push_back(indexes[i]);
    ASSERT_GE(same.size(), 2u);
    ASSERT_GE(other.size(), 1u);
    for (qint64 r : {same[0], same[1], other[0]})
        page->onBMKOper(0, 5, int(r), 0);
    EXPECT_EQ(page->bookmarks().size(), 3);
    page->onBMKOper(0, 5, int(same[0]), 0);   // already there: nothing
    EXPECT_EQ(page->bookmarks().size(), 3);

    // With the filter on, the active list holds the bookmarks the filter shows.
    ASSERT_NO_FATAL_FAILURE(applyAddressFilter(page, address));
    const qint64 n = store.Count();
    ASSERT_TRUE(waitUntil([&] { return page->proxy()->ExaminedRows() >= n && page->bookmarks().size() == 2; }, 20000));
    std::vector<qint64> expected{same[0], same[1]};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(std::vector<qint64>(page->bookmarks().begin(), page->bookmarks().end()), expected);
    EXPECT_EQ(page->allBookmarks().size(), 3);
    page->OnUpdateResultWinData();
    EXPECT_EQ(page->resultList(3)->RowCount(), 2);
    // Deleting one shown bookmark removes it from both lists; delete-all keeps
    // the bookmark the filter hides.
    page->onBMKOper(1, 5, int(same[0]), 0);
    EXPECT_EQ(page->bookmarks().size(), 1);
    EXPECT_EQ(page->allBookmarks().size(), 2);
    page->onBMKOper(3, 5, 0, 0);
    EXPECT_TRUE(page->bookmarks().isEmpty());
    ASSERT_EQ(page->allBookmarks().size(), 1);
    EXPECT_EQ(page->allBookmarks().first(), other[0]);
    page->findChild<QPushButton *>("m_FilterClear")->click();
    ASSERT_EQ(page->bookmarks().size(), 1);
    EXPECT_EQ(page->bookmarks().first(), other[0]);

    // Add-all stops at the capacity.
    page->onBMKOper(2, 5, 300, 0);
    EXPECT_EQ(page->bookmarks().size(), PASubWindow::kBookmarkCapacity);
    page->onBMKOper(3, 5, 0, 0);

    // The decoder's trigger marks are the rows of the trigger list.
    ASSERT_TRUE(page->moduleContext()->decoder);
    page->moduleContext()->decoder->AppendMark(int(other[0]));
    page->moduleContext()->decoder->AppendMark(int(same[1]));
    page->OnUpdateResultWinData();
    cRecordList *triggers = page->resultList(1);
    ASSERT_EQ(triggers->RowCount(), 2);
    EXPECT_EQ(page->resultRecordRow(1, 0), other[0]);
    EXPECT_EQ(page->resultRecordRow(1, 1), same[1]);
    EXPECT_EQ(page->resultRecordRow(1, 2), -1);
    // Its first column is the displayed row number of the record.
    EXPECT_EQ(triggers->model()->index(1, 0).data().toString(), QString::number(same[1] + 1));
    // The time column: the first row ends in " 0"; a row whose previous record
    // is later shows no delta, one after an earlier record its distance.
    int timeColumn = -1;
    for (int c = 1; c < triggers->ColumnCount(); ++c)
        if (triggers->ColumnMap(c) == 0)
            timeColumn = c;
    ASSERT_GT(timeColumn, 0);
    const QString first = triggers->model()->index(0, timeColumn).data().toString();
    EXPECT_TRUE(first.endsWith(" 0")) << first.toStdString();
    const QString second = triggers->model()->index(1, timeColumn).data().toString();
    const bool laterFirst = page->model()->RowTime(other[0]) > page->model()->RowTime(same[1]);
    EXPECT_EQ(second.endsWith("s"), !laterFirst) << second.toStdString();

    // Releasing the rows (a page swapped out) empties the result lists too.
    page->releaseCaptureData();
    EXPECT_EQ(triggers->RowCount(), 0);
    page->OnUpdateResultWinData();
    EXPECT_EQ(triggers->RowCount(), 0);
}

TEST(PaHoverHint, DetailTextIsCutAfterTwentyOneLines)
{
    auto lines = [](int n) {
        QStringList l;
        for (int i = 0; i < n; ++i)
            l << QStringLiteral("line %1").arg(i);
        return l.join('\n');
    };
    struct Case {
        int lines;
        int shownLines;   // with the "..." line
        bool cut;
    } cases[] = {{1, 1, false}, {21, 21, false}, {22, 22, true}, {30, 22, true}};
    for (const Case &c : cases) {
        const QString hint = PAHintText(lines(c.lines));
        const QStringList shown = hint.split('\n');
        EXPECT_EQ(shown.size(), c.shownLines) << c.lines;
        EXPECT_EQ(shown.last() == "...", c.cut) << c.lines;
        if (c.cut)
            EXPECT_EQ(shown[20], "line 20");
    }
}

TEST_F(PaPageTest, HoverHintsShowTheRecordDetailOnlyInTheDataColumn)
{
    PASubWindow *page = openFromStartPage(0);
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(captureRows(page, 30));
    PAFilterModel *proxy = page->proxy();
    int dataColumn = -1;
    for (int c = 0; c < proxy->columnCount(); ++c)
        if (proxy->headerData(c, Qt::Horizontal).toString() == "Data")
            dataColumn = c;
    ASSERT_GE(dataColumn, 0);
    // A packet row: its detail text is the hint; other columns and row 0 give none.
    std::vector<qint64> indexes;
    packetRows(*page->model()->Store(), &indexes);
    ASSERT_FALSE(indexes.empty());
    const int row = int(indexes[0]);
    const QString hint = page->hoverHint(proxy->index(row, dataColumn));
    EXPECT_FALSE(hint.isEmpty());
    EXPECT_EQ(hint, PAHintText(proxy->index(row, dataColumn).data(PARoleDetail).toString()));
    EXPECT_TRUE(page->hoverHint(proxy->index(row, 2)).isEmpty());
    EXPECT_TRUE(page->hoverHint(proxy->index(0, dataColumn)).isEmpty());
    EXPECT_TRUE(page->hoverHint(page->model()->index(row, dataColumn)).isEmpty());   // not a displayed index
    page->setHintsEnabled(false);
    EXPECT_TRUE(page->hoverHint(proxy->index(row, dataColumn)).isEmpty());
    page->setHintsEnabled(true);
}

TEST_F(PaPageTest, TheRibbonsFileAndPageButtonsReachTheWindow)
{
    PASubWindow *page = openFromStartPage(0);
    ASSERT_NE(page, nullptr);
    page->AddMessageRow(QStringLiteral("a row to save"));
    ASSERT_TRUE(page->isModified());
    const QString file = folder.file(QStringLiteral("ribbon.PLW"));
    dialogAnswers << file;
    emit page->ribbon()->sig_bnSaveFile_clicked();
    // The save runs as a file job: under load it may take longer than a moment.
    EXPECT_TRUE(waitUntil([&] { return QFileInfo::exists(file) && !page->isModified(); }, 20000));
    emit page->ribbon()->sig_bnAddPA_clicked();
    EXPECT_TRUE(waitUntil([&] { return ops->pageCount() == 2; }, 20000));
}

namespace {

// A module with two record tables (in the place of an id no module of this
// build fills): enough for the page's two-table layout.
const PAColumnDesc kTwoTableMain[] = {PAColumnDesc{1, 2, "Time", 120, 0, {0, 0, 0}},
                                      PAColumnDesc{2, 1, "Main", 100, 0, {0, 0, 0}},
                                      PAColumnDesc{2, 1, "Info", 100, 0, {0, 0, 0}},
                                      PAColumnDesc{0, 0, "", 0, 0, {0, 0, 0}}};
const PAColumnDesc kTwoTableSecond[] = {PAColumnDesc{1, 2, "Time", 120, 0, {0, 0, 0}},
                                        PAColumnDesc{2, 1, "Second", 100, 0, {0, 0, 0}},
                                        PAColumnDesc{2, 1, "Info", 100, 0, {0, 0, 0}},
                                        PAColumnDesc{0, 0, "", 0, 0, {0, 0, 0}}};
constexpr qint32 kTwoTableId = 103;

// A filter widget that says which table it was made for.
class TableFilter : public cCommonFilterDlg {
public:
    explicit TableFilter(int table) { setObjectName(QStringLiteral("filter of table %1").arg(table)); }
    void FilterApply() override {}
    void FilterUpdate2UI() override {}
};

// Its decoder keeps trigger marks only.
class MarkOnlyDecoder : public cPAFWData {
public:
    using cPAFWData::cPAFWData;
    bool OnEvent() override { return true; }
    void EmitRow() override {}
};

// Its filter, per table: while on, a table shows its even rows.
bool g_evenRowsOnly[2] = {false, false};
// Whether its rows carry Ethernet frames.
bool g_frameRows = false;

void registerTwoTableModule(qint32 id = kTwoTableId)
{
    ProtocolModuleOps ops = PAOps::Defaults(id);
    ops.CreateFilterWidget = [](PAModuleCtx *, int table) -> QWidget * { return new TableFilter(table); };
    ops.Create = [](PAModuleCtx *ctx, qint32) -> qint32 {
        ctx->columns = new PAColumnList(kTwoTableMain);
        ctx->columns2 = new PAColumnList(kTwoTableSecond);
        ctx->decoder = new MarkOnlyDecoder(ctx);
        ctx->resultColumns = {2, 0, 2};    // time, "Info"
        ctx->resultColumns2 = {3, 0, 1, 2};   // time, "Second", "Info"
        return 2;
    };
    ops.GetFilter = [](PAModuleCtx *, void *buffer, qint32 capacity, int table) -> qint32 {
        if (capacity < 8)
            return 0;
        std::memset(buffer, 0, 8);
        static_cast<quint8 *>(buffer)[4] = g_evenRowsOnly[table & 1] ? 1 : 0;
        return 8;
    };
    ops.SetFilter = [](PAModuleCtx *, const void *blob, qint32 available, int table) -> bool {
        if (available > 4)
            g_evenRowsOnly[table & 1] = static_cast<const quint8 *>(blob)[4] != 0;
        return available > 4;
    };
    ops.RowPredicate = [](PAModuleCtx *, qint64 row, int table) -> quint8 {
        return !g_evenRowsOnly[table & 1] || row % 2 == 0;
    };
    ops.Capabilities = [](PAModuleCtx *) -> qint32 { return g_frameRows ? 2 : 0; };
    RegisterProtocolModule(ops);
}

void appendRow(PADataModel *model, qint64 time, const QString &text)
{
    PAReportRecord r;
    r.time = time;
    r.table = quint8(model->Table());
    r.cells[1] = text;
    QMutexLocker lock(model->Mutex());
    model->Store()->Append(r);
}

} // namespace

TEST_F(PaPageTest, ATwoTableModuleShowsBothTablesAndADoubleClickFindsTheSameTimeInTheOther)
{
    registerTwoTableModule();
    PASubWindow *page = openFromStartPage(0);
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(page->ApplyProtocolSelection(kTwoTableId));
    page->SetModel();
    EXPECT_EQ(page->tableCount(), 2);
    EXPECT_TRUE(page->tableViewOf(1)->isVisibleTo(page));
    // Each table has its records in a store of its own.
    ASSERT_NE(page->model(0)->Store(), page->model(1)->Store());
    for (int i = 0; i < 20; ++i)
        appendRow(page->model(0), 1000 * i, QStringLiteral("main %1").arg(i));
    for (int i = 0; i < 8; ++i)
        appendRow(page->model(1), 2500 * i + 10, QStringLiteral("second %1").arg(i));
    page->AddMessageRow("marker");   // reaches both tables
    for (int t = 0; t < 2; ++t)
        emit page->model(t)->UpdateUI();
    EXPECT_EQ(page->proxy(0)->rowCount(), 21);
    EXPECT_EQ(page->proxy(1)->rowCount(), 9);
    EXPECT_EQ(page->proxy(1)->headerData(1, Qt::Horizontal).toString(), "Second");

    // A click in the second table makes it current; its header stands out.
    QTableView *second = page->tableViewOf(1);
    second->setCurrentIndex(page->recordWindow(1)->index(3, 1));
    emit second->clicked(second->currentIndex());
    EXPECT_EQ(page->currentTable(), 1);
    EXPECT_TRUE(second->horizontalHeader()->styleSheet().contains("bold"));
    // The filter pane shows the filter of the current table.
    ASSERT_TRUE(page->filterWidget());
    EXPECT_EQ(page->filterWidget()->objectName(), "filter of table 1");
    EXPECT_TRUE(page->tableViewOf(0)->horizontalHeader()->styleSheet().isEmpty());

    // Each table keeps its own search text: the main table's comes back.
    auto *searchEdit = page->findChild<QLineEdit *>("searchEdit");
    emit page->tableViewOf(0)->clicked(page->proxy(0)->index(2, 1));
    EXPECT_EQ(page->currentTable(), 0);
    searchEdit->setText(QStringLiteral("main 1"));
    emit second->clicked(second->currentIndex());
    EXPECT_EQ(page->currentTable(), 1);
    EXPECT_TRUE(searchEdit->text().isEmpty());
    emit page->tableViewOf(0)->clicked(page->proxy(0)->index(2, 1));
    EXPECT_EQ(searchEdit->text(), "main 1");
    EXPECT_EQ(page->ribbon()->searchText(), "main 1");
    emit second->clicked(second->currentIndex());

    // Double-click on second-table record 3 (time 7510): the main table
    // selects its last record at or before that time (7000, row 7); the
    // second table stays current.
    emit second->doubleClicked(page->proxy(1)->index(3, 1));
    EXPECT_EQ(page->tableViewOf(0)->currentIndex().row(), 7);
    EXPECT_EQ(page->currentTable(), 1);
    // And back: main record 10 (time 10000) finds second record 3 (7510).
    emit page->tableViewOf(0)->doubleClicked(page->proxy(0)->index(10, 1));
    EXPECT_EQ(second->currentIndex().row(), 3);

    // The table choice: only the main table, only the second, both.
    page->onTableView_Show(2);
    EXPECT_TRUE(page->tableViewOf(0)->isHidden());
    EXPECT_EQ(page->currentTable(), 1);
    page->onTableView_Show(1);
    EXPECT_TRUE(second->isHidden());
    EXPECT_EQ(page->currentTable(), 0);
    page->onTableView_Show(0);
    EXPECT_FALSE(second->isHidden());

    // Back to a single-table protocol: table 1 shows table 0's store again.
    ASSERT_TRUE(page->ApplyProtocolSelection(100));
    page->SetModel();
    EXPECT_EQ(page->model(1)->Store(), page->model(0)->Store());
    EXPECT_TRUE(second->isHidden());
    QTest::qWait(500);   // the ribbon's search box ends its clear button's fade
}

namespace {

QToolButton *listButton(cRecordList *list, const char *name) { return list->findChild<QToolButton *>(name); }

// A double-click on row r of a result window, through its view.
void doubleClickRow(cRecordList *list, int r)
{
    list->SetShown(true);
    QTest::qWait(20);
    QTableView *view = list->view();
    const QModelIndex index = list->model()->index(r, 0);
    view->scrollTo(index);
    const QPoint at = view->visualRect(index).center();
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, at);
}

QAction *tableAction(PASubWindow *page, int table, const QString &name)
{
    for (QAction *a : page->tableViewOf(table)->actions())
        if (a->objectName() == name)
            return a;
    return nullptr;
}

} // namespace

TEST_F(PaPageTest, EachTableOfATwoTableModuleHasItsOwnSearchBookmarksAndResultWindows)
{
    registerTwoTableModule();
    g_evenRowsOnly[0] = g_evenRowsOnly[1] = false;
    PASubWindow *page = openFromStartPage(0);
    ASSERT_NE(page, nullptr);
    sub(0)->showMaximized();
    ASSERT_TRUE(page->ApplyProtocolSelection(kTwoTableId));
    page->SetModel();
    for (int i = 0; i < 20; ++i)
        appendRow(page->model(0), 1000 * i, QStringLiteral("main %1").arg(i));
    for (int i = 0; i < 8; ++i)
        appendRow(page->model(1), 2500 * i + 10, QStringLiteral("second %1").arg(i));
    for (int t = 0; t < 2; ++t)
        emit page->model(t)->UpdateUI();

    // A second search, trigger and bookmark window for table 1, numbered in
    // their titles (this module has no table labels); one statistics window.
    const int windows[4] = {2, 2, 1, 2};
    const char *titles[4] = {"Search List", "Trigger List", "Statistics List", "Bookmark List"};
    for (int kind = 0; kind < 4; ++kind) {
        ASSERT_EQ(page->resultWindowCount(kind), windows[kind]) << kind;
        for (int j = 0; j < windows[kind]; ++j) {
            cRecordList *list = page->resultList(kind, j);
            EXPECT_EQ(list->TableId(), j);
            EXPECT_EQ(list->windowTitle(),
                      windows[kind] > 1 ? QStringLiteral("%1 %2").arg(titles[kind]).arg(j + 1) : QString(titles[kind]));
        }
        if (windows[kind] > 1)
            EXPECT_NE(page->resultList(kind, 0)->objectName(), page->resultList(kind, 1)->objectName());
    }
    // Each window has the result columns of its own table.
    EXPECT_EQ(page->resultList(0, 0)->ColumnCount(), 3);
    ASSERT_EQ(page->resultList(0, 1)->ColumnCount(), 4);
    EXPECT_EQ(page->resultList(0, 1)->model()->headerData(2, Qt::Horizontal).toString(), "Second");

    // Searches through the page's search box, one per table: table 0's goes on
    // while table 1 searches for its own text.
    auto *searchEdit = page->findChild<QLineEdit *>("searchEdit");
    emit page->tableViewOf(0)->clicked(page->proxy(0)->index(0, 1));
    ASSERT_EQ(page->currentTable(), 0);
    searchEdit->setText(QStringLiteral("main 1"));   // 1 and 10..19
    emit page->tableViewOf(1)->clicked(page->proxy(1)->index(0, 1));
    ASSERT_EQ(page->currentTable(), 1);
    searchEdit->setText(QStringLiteral("second"));
    for (int t = 0; t < 2; ++t)
        ASSERT_TRUE(waitUntil([&] { return !page->search(t)->IsSearching(); }, 10000));
    page->UpdateStatusBar();
    cRecordList *hits0 = page->resultList(0, 0);
    cRecordList *hits1 = page->resultList(0, 1);
    EXPECT_EQ(hits0->RowCount(), 11);
    EXPECT_EQ(hits1->RowCount(), 8);
    EXPECT_EQ(page->resultRecordRow(0, 1, 0), 10);
    EXPECT_EQ(page->resultRecordRow(0, 3, 1), 3);
    EXPECT_EQ(hits1->model()->index(3, 0).data().toString(), "4");   // the displayed row number
    EXPECT_EQ(hits1->model()->index(3, 3).data().toString(), "second 3");
    EXPECT_EQ(hits0->model()->index(1, 2).data().toString(), "main 10");

    // A double-click in a window shows the record in the window's table, which
    // becomes the current table; the toolbar's moves stay inside the window.
    doubleClickRow(hits0, 1);
    EXPECT_EQ(page->currentTable(), 0);
    EXPECT_EQ(page->recordView(0)->currentRow(), 10);
    listButton(hits1, "m_btnBottom")->click();
    EXPECT_EQ(hits1->CurrentRow(), 7);
    listButton(hits1, "m_btnPrevious")->click();
    doubleClickRow(hits1, hits1->CurrentRow());
    EXPECT_EQ(page->currentTable(), 1);
    EXPECT_EQ(page->recordView(1)->currentRow(), 6);
    // Working in a window chooses it (the remote report queries read it).
    page->recordView(1)->setFocus();
    QApplication::setActiveWindow(win.get());
    hits1->SetShown(true);
    hits1->view()->setFocus();
    ASSERT_TRUE(waitUntil([&] { return page->currentResultList() != nullptr; }, 10000));
    EXPECT_EQ(page->currentResultList(), hits1);
    EXPECT_EQ(page->currentResultListKind(), 0);
    EXPECT_EQ(page->currentResultListTable(), 1);

    // Bookmarks from the windows' toolbars land in the window's table.
    hits1->view()->setCurrentIndex(hits1->model()->index(2, 0));
    listButton(hits1, "m_btnAddBMK")->click();
    listButton(hits0, "m_btnAddAllBMK")->click();
    EXPECT_EQ(page->bookmarks(1), (QVector<qint64>{2}));
    EXPECT_EQ(page->bookmarks(0), (QVector<qint64>{1, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19}));
    cRecordList *marks0 = page->resultList(3, 0);
    cRecordList *marks1 = page->resultList(3, 1);
    EXPECT_EQ(marks0->RowCount(), 11);
    EXPECT_EQ(marks1->RowCount(), 1);
    EXPECT_EQ(marks1->model()->index(0, 3).data().toString(), "second 2");
    bool marked = false;
    page->onIsBookmark(marked, hits1->model()->index(2, 0), 0, 1);
    EXPECT_TRUE(marked);
    page->onIsBookmark(marked = false, hits1->model()->index(1, 0), 0, 1);
    EXPECT_FALSE(marked);
    page->onIsBookmark(marked = false, hits0->model()->index(1, 0), 0, 0);
    EXPECT_TRUE(marked);
    // The second table's context menu works on its own rows and bookmarks.
    page->recordView(1)->setCurrentRow(3);
    ASSERT_TRUE(tableAction(page, 1, "actionAddBookmark_2"));
    tableAction(page, 1, "actionAddBookmark_2")->trigger();
    EXPECT_EQ(page->bookmarks(1), (QVector<qint64>{2, 3}));
    EXPECT_EQ(page->bookmarks(0).size(), 11);
    listButton(marks0, "m_btnDelAllBMK")->click();
    EXPECT_TRUE(page->bookmarks(0).isEmpty());
    EXPECT_EQ(page->bookmarks(1), (QVector<qint64>{2, 3}));
    EXPECT_FALSE(tableAction(page, 0, "actionDeleteBookmark")->isEnabled());
    EXPECT_TRUE(tableAction(page, 1, "actionDeleteBookmark_2")->isEnabled());

    // The second table's filter (even rows): its bookmark window lists the
    // bookmarks the filter shows; delete-all keeps those it hides.
    g_evenRowsOnly[1] = true;
    page->findChild<QPushButton *>("m_FilterApply")->click();
    ASSERT_TRUE(waitUntil([&] { return page->proxy(1)->rowCount() == 4 && page->bookmarks(1).size() == 1; }, 10000));
    EXPECT_EQ(page->bookmarks(1), (QVector<qint64>{2}));
    EXPECT_EQ(page->allBookmarks(1), (QVector<qint64>{2, 3}));
    page->UpdateStatusBar();
    EXPECT_EQ(marks1->RowCount(), 1);
    EXPECT_EQ(marks1->model()->index(0, 0).data().toString(), "2");   // record 2 is the 2nd row shown
    // Table 1's search now walks the rows its filter shows.
    ASSERT_TRUE(waitUntil([&] { return !page->search(1)->IsSearching() && page->search(1)->GetFoundCount() == 4; },
                        10000));
    EXPECT_EQ(page->resultRecordRow(0, 1, 1), 2);
    // A trigger mark on a record the filter hides: it is not shown, nothing moves.
    page->moduleContext()->decoder->AppendMark2(3);
    page->UpdateStatusBar();
    cRecordList *marks2 = page->resultList(1, 1);
    ASSERT_EQ(marks2->RowCount(), 1);
    const int before = page->recordView(1)->currentRow();
    EXPECT_EQ(page->onGotoRecord(marks2->model()->index(0, 0), 1, 1, false), 3);
    EXPECT_EQ(page->onGotoRecord(marks2->model()->index(0, 0), 1, 1, true), -1);
    EXPECT_EQ(page->recordView(1)->currentRow(), before);
    listButton(marks1, "m_btnDelAllBMK")->click();
    EXPECT_TRUE(page->bookmarks(1).isEmpty());
    EXPECT_EQ(page->allBookmarks(1), (QVector<qint64>{3}));
    // The main table is not filtered and keeps its bookmarks apart.
    ASSERT_TRUE(waitUntil([&] { return page->proxy(0)->rowCount() == 20; }, 10000));
    page->recordView(0)->setCurrentRow(10);
    tableAction(page, 0, "actionAddBookmark")->trigger();
    EXPECT_EQ(page->bookmarks(0), (QVector<qint64>{10}));
    EXPECT_EQ(page->currentTable(), 0);
    emit page->tableViewOf(1)->clicked(page->proxy(1)->index(0, 1));
    page->findChild<QPushButton *>("m_FilterClear")->click();
    EXPECT_EQ(page->bookmarks(1), (QVector<qint64>{3}));

    // Trigger marks: the decoder's second list fills table 1's trigger window.
    cPAFWData *decoder = page->moduleContext()->decoder;
    ASSERT_TRUE(decoder);
    decoder->AppendMark(4);
    decoder->AppendMark2(5);
    decoder->AppendMark2(6);
    page->UpdateStatusBar();
    EXPECT_EQ(page->resultList(1, 0)->RowCount(), 1);
    EXPECT_EQ(page->resultList(1, 1)->RowCount(), 3);
    EXPECT_EQ(page->resultRecordRow(1, 0, 0), 4);
    EXPECT_EQ(page->resultRecordRow(1, 2, 1), 6);
    // Shown now that no filter hides it.
    EXPECT_EQ(page->onGotoRecord(page->resultList(1, 1)->model()->index(0, 0), 1, 1, true), 3);
    EXPECT_EQ(page->recordView(1)->currentRow(), 3);

    const QString shots = qEnvironmentVariable("PELLUCAST_SCREENSHOT_DIR");
    if (!shots.isEmpty()) {
        marks1->SetShown(true);
        QTest::qWait(100);
        win->grab().save(shots + QStringLiteral("/pa_page_two_tables.png"));
    }

    // The statistics window lists the current table.
    page->UpdateStatistics();
    EXPECT_EQ(page->resultList(2)->TableId(), page->currentTable());

    // Back to one table: one window per kind, plainly titled.
    ASSERT_TRUE(page->ApplyProtocolSelection(100));
    page->SetModel();
    for (int kind = 0; kind < 4; ++kind) {
        EXPECT_EQ(page->resultWindowCount(kind), 1);
        EXPECT_EQ(page->resultList(kind)->windowTitle(), titles[kind]);
    }
    QTest::qWait(500);   // the ribbon's search box ends its clear button's fade
}

TEST_F(PaPageTest, AReopenedPageFileGivesTheMainWindowItsSavedGeometryOnce)
{
    PASubWindow *page = openFromStartPage(0);
    ASSERT_NE(page, nullptr);
    page->AddMessageRow(QStringLiteral("a row to save"));
    win->showNormal();
    win->resize(1320, 720);   // above the window's least size with a page
    QTest::qWait(50);
    const QSize saved = win->size();
    const QString file = folder.file(QStringLiteral("geometry.PLW"));
    dialogAnswers << file;
    ASSERT_TRUE(ops->onSave_triggered(sub(0)));
    ops->closeActivePage();
    QTest::qWait(50);
    win->resize(1250, 650);
    QTest::qWait(50);
    ASSERT_NE(win->size(), saved);
    ops->slot_actionOpenSelFile_triggered(file);
    ASSERT_EQ(ops->pageCount(), 1);
    waitUntil([&] { return win->size() == saved; }, 10000);   // the page's refresh event
    EXPECT_EQ(win->size(), saved);
    // Later refreshes leave the window as the user sizes it.
    win->resize(1400, 800);
    auto *back = qobject_cast<PASubWindow *>(virtualPageOf(win->pageArea()->activeSubWindow()));
    ASSERT_NE(back, nullptr);
    back->postRefreshEvent();
    QTest::qWait(50);
    EXPECT_EQ(win->size(), QSize(1400, 800));
}

TEST_F(PaPageTest, ThePcapSaveFollowsTheFrameRowsOfTheCurrentTable)
{
    registerTwoTableModule();
    g_evenRowsOnly[0] = g_evenRowsOnly[1] = false;
    g_frameRows = true;
    PASubWindow *page = openFromStartPage(0);
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(page->ApplyProtocolSelection(kTwoTableId));
    page->SetModel();
    QToolButton *pcap = page->ribbon()->button("bnPaSavePCAP");
    ASSERT_TRUE(pcap);
    page->UpdateStatusBar();
    EXPECT_FALSE(pcap->isEnabled());   // no rows yet
    for (int i = 0; i < 3; ++i)
        appendRow(page->model(0), 1000 * i, QStringLiteral("frame %1").arg(i));
    emit page->model(0)->UpdateUI();
    page->UpdateStatusBar();
    EXPECT_TRUE(pcap->isEnabled());
    // The second table shows no frame.
    emit page->tableViewOf(1)->clicked(page->proxy(1)->index(0, 1));
    ASSERT_EQ(page->currentTable(), 1);
    page->UpdateStatusBar();
    EXPECT_FALSE(pcap->isEnabled());
    emit page->tableViewOf(0)->clicked(page->proxy(0)->index(0, 1));
    page->UpdateStatusBar();
    EXPECT_TRUE(pcap->isEnabled());
    // A module without frames offers no PCAP save.
    g_frameRows = false;
    page->UpdateStatusBar();
    EXPECT_FALSE(pcap->isEnabled());

    // A running search's refresh worker moves the ribbon's search-progress picture on.
    auto *progress = page->ribbon()->findChild<QLabel *>("bnPaSearchLabel");
    ASSERT_TRUE(progress);
    const qint64 before = progress->pixmap() ? progress->pixmap()->cacheKey() : 0;
    emit page->search(0)->sig_ShowFindingUI();
    waitUntil([&] { return progress->pixmap() && progress->pixmap()->cacheKey() != before; }, 5000);
    ASSERT_TRUE(progress->pixmap());
    EXPECT_NE(progress->pixmap()->cacheKey(), before);
    ASSERT_TRUE(page->ApplyProtocolSelection(100));
    page->SetModel();
    QTest::qWait(500);   // the ribbon's search box ends its clear button's fade
}

TEST(PaTableLabels, KnownTwoTableProtocolsNameTheirTables)
{
    const struct {
        qint32 id;
        bool known;
        const char *main;
        const char *second;
    } cases[] = {{2000, true, "[UniPro]", "[UFS]"},
                 {0x210041A, true, "[PCS]", "[GMII]"},
                 {0x210044C, true, "[Main Link]", "[DP_Aux]"},
                 {0x110041A, false, "kept", "kept"},
                 {100, false, "kept", "kept"}};
    for (const auto &c : cases) {
        QString main = QStringLiteral("kept"), second = QStringLiteral("kept");
        EXPECT_EQ(PATableLabels(c.id, main, second), c.known) << c.id;
        EXPECT_EQ(main, c.main);
        EXPECT_EQ(second, c.second);
    }
}

TEST_F(PaPageTest, ResultWindowsOfATwoTablePageCarryTheTableLabels)
{
    registerTwoTableModule();
    PASubWindow *page = openFromStartPage(0);
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(page->ApplyProtocolSelection(kTwoTableId));
    page->setTableLabels(0x210044C);   // as a module selected with that id
    page->SetModel();
    EXPECT_EQ(page->resultList(0, 0)->windowTitle(), "Search List [Main Link]");
    EXPECT_EQ(page->resultList(3, 1)->windowTitle(), "Bookmark List [DP_Aux]");
    EXPECT_EQ(page->resultList(2)->windowTitle(), "Statistics List");
    // Another id without labels keeps them; a language change titles again.
    ASSERT_TRUE(page->ApplyProtocolSelection(kTwoTableId));
    page->SetModel();
    page->resultList(1, 1)->setWindowTitle(QStringLiteral("stale"));
    QEvent change(QEvent::LanguageChange);
    QApplication::sendEvent(page, &change);
    EXPECT_EQ(page->resultList(1, 1)->windowTitle(), "Trigger List [DP_Aux]");
    ASSERT_TRUE(page->ApplyProtocolSelection(100));
    page->SetModel();
    QTest::qWait(500);   // the ribbon's search box ends its clear button's fade
}

TEST_F(PaPageTest, IncludeWaveformModeRecordsTheTraceBesideTheRecords)
{
    PASubWindow *page = openFromStartPage(0);
    ASSERT_NE(page, nullptr);
    page->on_IncludeWavefrom(1, true, true);
    EXPECT_EQ(page->storedParam().at(28), 1);
    QDockWidget *wave = page->findChild<QDockWidget *>("waveWidget");
    ASSERT_TRUE(wave);
    EXPECT_FALSE(wave->isHidden());
    page->ribbon()->button("bnPaStart")->click();
    ASSERT_TRUE(waitUntil([&] { return page->model()->LockedRowCount() > 20; }, 20000));
    // The module was given the flag at the start, and the pane receives samples.
    QByteArray blob(40960, '\0');
    ASSERT_GT(PAGetParam(page->moduleContext(), blob.data(), blob.size()), 28);
    EXPECT_EQ(blob.at(28), 1);
    ASSERT_TRUE(waitUntil([&] { return page->waveformArea()->store()->count() > 0; }, 10000));
    page->ribbon()->button("bnPaStop")->click();
    ASSERT_TRUE(waitUntil([&] { return !page->isCapturing(); }, 20000));
    const QString shots = qEnvironmentVariable("PELLUCAST_SCREENSHOT_DIR");
    if (!shots.isEmpty()) {
        sub(0)->showMaximized();
        QTest::qWait(200);
        win->grab().save(shots + QStringLiteral("/pa_page_trace.png"));
    }

    // Mode 0: records only; the next capture records no trace.
    page->on_IncludeWavefrom(0, false, false);
    EXPECT_EQ(page->storedParam().at(28), 0);
    EXPECT_TRUE(wave->isHidden());
    page->ribbon()->button("bnPaStart")->click();
    ASSERT_TRUE(waitUntil([&] { return page->model()->LockedRowCount() > 20; }, 20000));
    ASSERT_GT(PAGetParam(page->moduleContext(), blob.data(), blob.size()), 28);
    EXPECT_EQ(blob.at(28), 0);
    page->ribbon()->button("bnPaStop")->click();
    ASSERT_TRUE(waitUntil([&] { return !page->isCapturing(); }, 20000));
}

namespace {

// The run-time setting widget of a chart-mode module.
class RuntimeSettings : public QWidget {
    Q_OBJECT
public:
    RuntimeSettings() { setWindowTitle(QStringLiteral("Chart Settings")); }
signals:
    void sig_SettingChanged();
    void sig_MoveReportFocusRow(int row);
};

constexpr qint32 kChartId = 110;
QList<int> g_runtimeModes;

void registerChartModule()
{
    ProtocolModuleOps ops = PAOps::Defaults(kChartId);
    ops.Create = [](PAModuleCtx *ctx, qint32) -> qint32 {
        ctx->columns = new PAColumnList(kTwoTableMain);
        return 1;
    };
    ops.RuntimeWidget = [](PAModuleCtx *, QWidget *, int mode) -> QObject * {
        g_runtimeModes << mode;
        return mode == 1 ? new RuntimeSettings : nullptr;
    };
    RegisterProtocolModule(ops);
}

} // namespace

TEST_F(PaPageTest, AChartModeModuleGetsItsRuntimeWidgetInPlaceOfTheTables)
{
    registerChartModule();
    g_runtimeModes.clear();
    PASubWindow *page = openFromStartPage(0);
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(page->ApplyProtocolSelection(kChartId));
    page->SetChartMode(true);
    page->SetModel();
    EXPECT_TRUE(page->tableViewOf(0)->isHidden());
    ASSERT_TRUE(page->runtimeWidget());
    EXPECT_EQ(g_runtimeModes, QList<int>{1});
    auto *dock = page->findChild<QDockWidget *>("runtimeWidget");
    ASSERT_TRUE(dock);
    EXPECT_EQ(dock->windowTitle(), "Chart Settings");
    // A second set-up keeps the one widget.
    page->SetModel();
    EXPECT_EQ(g_runtimeModes, QList<int>{1});
    // The ribbon's run-time window button (256) shows and hides it.
    const bool shown = !dock->isHidden();
    emit page->ribbon()->sig_bnPaShowExtraRuntimeWnd_clicked(256);
    EXPECT_EQ(!dock->isHidden(), !shown);
    emit page->ribbon()->sig_bnPaShowExtraRuntimeWnd_clicked(3);
    EXPECT_EQ(!dock->isHidden(), !shown);
    // A changed setting reaches the module (mode 2).
    emit static_cast<RuntimeSettings *>(page->runtimeWidget())->sig_SettingChanged();
    EXPECT_EQ(g_runtimeModes, (QList<int>{1, 2}));

    // Back to records: the tables return.
    page->SetChartMode(false);
    ASSERT_TRUE(page->ApplyProtocolSelection(100));
    page->SetModel();
    EXPECT_FALSE(page->tableViewOf(0)->isHidden());
    EXPECT_FALSE(page->runtimeWidget());   // it went with its module
    EXPECT_TRUE(dock->isHidden());
}

namespace {
int discardBox(QMessageBox *) { return QMessageBox::Discard; }

// Presses a button of the protocol dialog once it is open, after `choose`.
void answerProtocolDialog(const std::function<void(PAProtocolDlg *)> &choose, const char *button, bool *seen)
{
    QTimer::singleShot(0, [=] {
        auto *dlg = qobject_cast<PAProtocolDlg *>(QApplication::activeModalWidget());
        if (!dlg)
            return;
        *seen = true;
        choose(dlg);
        dlg->findChild<QPushButton *>(button)->click();
    });
}
} // namespace

TEST_F(PaPageTest, TheProtocolDialogCarriesTheCaptureConfigurationAndACancelKeepsRowsStatisticsAndMarks)
{
    setMessageBoxResponder(discardBox);
    PASubWindow *page = openFromStartPage(0);
    ASSERT_NE(page, nullptr);
    setCaptureConfig(page, [](QByteArray &b) {
        b[76] = 1;
        putU32(b, 80, 5);
        b[84] = 0;
        b[104] = 1;
        putU32(b, 108, 0);
        putU32(b, 112, 12345);
    });
    const QByteArray config = page->storedParam().mid(68, 48);
    ASSERT_TRUE(captureRows(page, 40));
    page->UpdateStatistics();
    const int navItems = page->navigatorTree()->topLevelItemCount();
    ASSERT_GT(navItems, 0);
    ASSERT_TRUE(page->moduleContext()->decoder);
    page->moduleContext()->decoder->AppendMark(7);
    // The captured rows, as the table shows them.
    auto shownRows = [page] {
        QStringList rows;
        const PADataModel *model = page->model();
        for (int r = 0; r < model->rowCount(); ++r) {
            QStringList cells;
            for (int c = 0; c < model->columnCount(); ++c)
                cells << model->index(r, c).data().toString();
            rows << cells.join('|');
        }
        return rows;
    };
    const QStringList rowsBefore = shownRows();
    ASSERT_GT(rowsBefore.size(), 20);

    // Cancel: the rows, the statistics and the trigger marks are what they were.
    bool seen = false;
    answerProtocolDialog([](PAProtocolDlg *dlg) { dlg->selectProtocol(101); }, "CancelButton", &seen);
    page->ribbon()->button("bnPaProtocol")->click();
    ASSERT_TRUE(seen);
    EXPECT_EQ(page->protocolId(), 100u);
    EXPECT_EQ(page->model()->LockedRowCount(), rowsBefore.size());
    EXPECT_EQ(shownRows().join('\n').toStdString(), rowsBefore.join('\n').toStdString());
    // The kept rows are searched as before.
    const int starts = int(rowsBefore.filter(QStringLiteral("|Start|")).size());
    ASSERT_GT(starts, 0);
    QTest::keyClicks(page->findChild<QLineEdit *>("searchEdit"), QStringLiteral("Start"));
    EXPECT_TRUE(waitUntil([&] { return page->search()->GetFoundCount() >= starts && !page->search()->IsSearching(); }, 20000))
        << page->search()->GetFoundCount() << " hits of " << starts;
    page->findChild<QLineEdit *>("searchEdit")->clear();
    page->UpdateStatistics();
    EXPECT_EQ(page->navigatorTree()->topLevelItemCount(), navItems);
    ASSERT_TRUE(page->moduleContext()->decoder);
    EXPECT_EQ(page->moduleContext()->decoder->MarkCount(0), 1);
    EXPECT_EQ(page->moduleContext()->decoder->MarkAt(0, 0), 7);

    // OK on SPI: SPI's stored settings take I2C's capture configuration.
    // The settings panel, whose timers read the module's settings, has gone
    // once OK has replaced those settings.
    seen = false;
    QTimer::singleShot(0, [&] {
        auto *dlg = qobject_cast<PAProtocolDlg *>(QApplication::activeModalWidget());
        if (!dlg)
            return;
        seen = true;
        dlg->selectProtocol(101);
        EXPECT_NE(dlg->settingWidget(), nullptr);
        dlg->findChild<QPushButton *>("okButton")->click();
        EXPECT_EQ(dlg->settingWidget(), nullptr);
    });
    page->ribbon()->button("bnPaProtocol")->click();
    ASSERT_TRUE(seen);
    EXPECT_EQ(page->protocolId(), 101u);
    EXPECT_EQ(page->storedParam().mid(68, 48), config);
    setMessageBoxResponder(nullptr);
}

TEST_F(PaPageTest, AfterACancelledProtocolChoiceTheHeaderIsAsItWasAndNextFindsTheNextHit)
{
    setMessageBoxResponder(discardBox);
    PASubWindow *page = openFromStartPage(0);
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(captureRows(page, 120));
    QHeaderView *headers[2] = {page->tableViewOf(0)->horizontalHeader(), page->tableViewOf(1)->horizontalHeader()};
    const QString stylesBefore[2] = {headers[0]->styleSheet(), headers[1]->styleSheet()};
    const QImage headerBefore = headers[0]->grab().toImage();

    // DP AUX tried in the dialog, then Cancel.
    bool seen = false;
    answerProtocolDialog([](PAProtocolDlg *dlg) { ASSERT_TRUE(dlg->selectProtocol(126)); }, "CancelButton", &seen);
    page->ribbon()->button("bnPaProtocol")->click();
    ASSERT_TRUE(seen);
    ASSERT_EQ(page->protocolId(), 100u);
    // The column titles are drawn as before the dialog.
    for (int t = 0; t < 2; ++t)
        EXPECT_EQ(headers[t]->styleSheet().toStdString(), stylesBefore[t].toStdString()) << "table " << t;
    EXPECT_TRUE(headers[0]->grab().toImage() == headerBefore);

    // A search typed into the page's search field goes to its first hit;
    // each Next goes on to the following one, also once the page's row pulls
    // have run over the kept rows.
    auto *edit = page->findChild<QLineEdit *>("searchEdit");
    auto *message = page->findChild<QLabel *>("searchMessage");
    ASSERT_TRUE(edit && message);
    QTest::keyClicks(edit, QStringLiteral("Start"));
    PASearch *search = page->search();
    ASSERT_TRUE(waitUntil([&] { return search->GetFoundCount() >= 3 && !search->IsSearching(); }, 20000))
        << search->GetFoundCount() << " hits";
    QVector<int> hits;
    for (int i = 0, row = 0; i < 3 && search->GetFoundRow(i, row); ++i)
        hits << row;
    ASSERT_EQ(hits.size(), 3);
    ASSERT_TRUE(waitUntil([&] { return page->currentViewRow() == hits[0]; }, 5000)) << page->currentViewRow();
    waitUntil([] { return false; }, 1200);
    for (int k = 1; k < 3; ++k) {
        page->findChild<QToolButton *>("bnFindNext")->click();
        EXPECT_TRUE(waitUntil([&] { return page->currentViewRow() == hits[k]; }, 3000))
            << "Next " << k << ": row " << page->currentViewRow() << ", hit " << hits[k] << ", message '"
            << message->text().toStdString() << "'";
        page->UpdateStatusBar();
        EXPECT_TRUE(message->text().endsWith(QStringLiteral("found")) && !message->text().contains("not found"))
            << message->text().toStdString();
    }
    setMessageBoxResponder(nullptr);
}

TEST_F(PaPageTest, AReopenedPageShowsTheRecordItRestores)
{
    PASubWindow *page = openFromStartPage(0);
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(captureRows(page, 300));
    const int chosen = 250;
    page->onGotoRec(chosen);
    ASSERT_EQ(page->currentViewRow(), chosen);
    // The table scrolled away from it: the file keeps the record, not the place.
    qobject_cast<PARecordTableView *>(page->tableViewOf(0))->scrollToFirstRow();

    const QString file = folder.file(QStringLiteral("restore.PLW"));
    dialogAnswers << file;
    ASSERT_TRUE(ops->onSave_triggered(sub(0)));
    ops->closeActivePage();
    ASSERT_TRUE(waitUntil([&] { return ops->pageCount() == 0; }, 10000));
    ops->slot_actionOpenSelFile_triggered(file);
    ASSERT_EQ(ops->pageCount(), 1);
    auto *back = qobject_cast<PASubWindow *>(virtualPageOf(win->pageArea()->activeSubWindow()));
    ASSERT_NE(back, nullptr);
    auto *view = qobject_cast<PARecordTableView *>(back->tableViewOf(0));
    ASSERT_TRUE(view);
    const auto shown = [&] {
        return back->currentViewRow() == chosen && view->topRow() <= chosen &&
               chosen < view->topRow() + view->pageRows() && view->isVisible();
    };
    EXPECT_TRUE(waitUntil(shown, 10000)) << "current " << back->currentViewRow() << ", rows " << view->topRow()
                                         << " .. " << view->topRow() + view->pageRows() - 1;
    // It stays in sight once the page has settled (row pulls, search restarts).
    waitUntil([] { return false; }, 1200);
    EXPECT_TRUE(shown()) << "current " << back->currentViewRow() << ", rows " << view->topRow() << " .. "
                         << view->topRow() + view->pageRows() - 1;
    EXPECT_EQ(view->indexAt(view->visualRect(view->currentIndex()).center()).row(), view->currentIndex().row());
}

TEST_F(PaPageTest, TheMemoryDialogSetsTheMemoryLimitOfTheCapture)
{
    PASubWindow *page = openFromStartPage(0);
    ASSERT_NE(page, nullptr);
    setCaptureConfig(page, [](QByteArray &b) {
        b[84] = 1;
        putU32(b, 88, 70);
    });
    win->memManager()->setMemoryPercent(50);
    bool seen = false;
    QTimer::singleShot(0, [&] {
        QWidget *dlg = QApplication::activeModalWidget();
        ASSERT_TRUE(dlg);
        seen = true;
        dlg->findChild<QPushButton *>("bnOK")->click();
    });
    page->ribbon()->button("bnPaMemory")->click();
    ASSERT_TRUE(seen);
    EXPECT_EQ(win->memManager()->memoryPercent(), 70);
    EXPECT_EQ(quint8(page->storedParam().at(88)), 70);
}

TEST(PaWaveformKind, ProtocolsLimitTheIncludedWaveform)
{
    struct Case {
        qint32 id;
        bool secondary;
        int kind;
    } cases[] = {{850, false, 2}, {2000, false, 2}, {3030, false, 2}, {850, true, 0},
                 {310, true, 1},  {320, true, 1},   {310, false, 0},  {100, false, 0}};
    for (const Case &c : cases)
        EXPECT_EQ(PAWaveformKindOf(c.id, c.secondary), c.kind) << c.id << " " << c.secondary;
}

TEST_F(PaPageTest, TheRibbonsRecordControlsDriveThePage)
{
    PASubWindow *page = openFromStartPage(0);
    ASSERT_NE(page, nullptr);
    // The ribbon's waveform choice reaches the page's settings, and the page's reaches the ribbon.
    page->ribbon()->setIncludeWaveformMode(1, false, false);
    EXPECT_EQ(page->includeWaveformMode(), 1);
    EXPECT_EQ(page->storedParam().at(28), 1);
    page->on_IncludeWavefrom(0, false, false);
    EXPECT_EQ(page->ribbon()->includeWaveformMode(), 0);
    // A protocol without a waveform forces the mode off.
    page->ribbon()->setIncludeWaveformMode(1, false, false);
    page->SetFWID(850, false);
    EXPECT_EQ(page->includeWaveformMode(), 0);
    page->SetFWID(100, false);

    ASSERT_TRUE(captureRows(page, 60));
    page->UpdateStatusBar();
    // The ribbon's search box runs the page's search.
    page->ribbon()->setSearchText(QStringLiteral("68"), 0);
    page->ribbon()->emitSearchChange();
    EXPECT_EQ(page->findChild<QLineEdit *>("searchEdit")->text(), "68");
    ASSERT_TRUE(waitUntil([&] { return !page->search()->IsSearching() && page->search()->GetFoundCount() > 0; }, 20000));
    // The ribbon's packet box moves the table.
    emit page->ribbon()->sig_bnPALineTextEdited(QStringLiteral("5"));
    EXPECT_EQ(page->currentViewRow(), 4);
    QTest::qWait(500);   // the search box's clear button ends its fade-in
}

TEST(PaStatisticsTitles, LtpiCountsFramesTheOthersTransactions)
{
    struct Case {
        qint32 id;
        bool single;
        int table;
        const char *first, *second;
    } cases[] = {{100, true, 0, "Txns", "Bytes"},          {0x0110060E, true, 0, "Frame", "Error"},
                 {0x0410060E, true, 0, "Frame", "Error"},  {0x0510060E, true, 0, "Txns", "Bytes"},
                 {0x0210060E, false, 1, "SubFrame", "Error"}, {0x0210060E, false, 0, "Frame", "Error"},
                 {2000, false, 1, "SubFrame", "Bytes"}};
    for (const Case &c : cases)
        EXPECT_EQ(PAStatisticsTitles(c.id, c.single, c.table), (QStringList{c.first, c.second})) << c.id;
}

TEST_F(PaPageTest, ScrollingAndKeysEndFollowingAndTheBottomResumesIt)
{
    PASubWindow *page = openFromStartPage(0);
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(captureRows(page, 200));
    auto *latest = page->findChild<QToolButton *>("bnShowLatest");
    ASSERT_TRUE(latest);
    PARecordTableView *view = page->recordView();
    QScrollBar *bar = view->recordScrollBar();
    ASSERT_GT(bar->maximum(), 0);
    latest->setChecked(true);
    // A step of the scroll bar ends following; releasing the slider at the bottom resumes it.
    bar->triggerAction(QAbstractSlider::SliderSingleStepSub);
    EXPECT_FALSE(latest->isChecked());
    emit bar->sliderPressed();
    bar->setValue(bar->maximum());
    emit bar->sliderReleased();
    EXPECT_TRUE(latest->isChecked());
    emit bar->sliderPressed();
    bar->setValue(bar->maximum() / 2);
    emit bar->sliderReleased();
    EXPECT_FALSE(latest->isChecked());
    // Keys: End follows, Home and the moves do not.
    view->setFocus();
    QTest::keyClick(view, Qt::Key_End);
    EXPECT_TRUE(latest->isChecked());
    QTest::keyClick(view, Qt::Key_Up);
    EXPECT_FALSE(latest->isChecked());
    QTest::keyClick(view, Qt::Key_End);
    QTest::keyClick(view, Qt::Key_Home);
    EXPECT_FALSE(latest->isChecked());
    EXPECT_EQ(bar->value(), 0);
}

TEST_F(PaPageTest, DockSizesFromAFileAreReleasedOnceAfterTheCountdown)
{
    PASubWindow *page = openFromStartPage(0);
    ASSERT_NE(page, nullptr);
    auto *nav = page->findChild<QDockWidget *>("navigatorWidget");
    ASSERT_TRUE(nav);
    nav->setMinimumSize(300, 200);
    nav->setMaximumSize(300, 200);
    page->setDockReleaseCountdown(2);
    page->on_UpdateDockWidgetGeo();
    page->on_UpdateDockWidgetGeo();
    EXPECT_EQ(nav->minimumSize(), QSize(300, 200));
    page->on_UpdateDockWidgetGeo();
    EXPECT_EQ(nav->minimumSize(), QSize(0, 0));
    EXPECT_EQ(nav->maximumSize(), QSize(16777215, 16777215));
    nav->setMinimumSize(10, 10);
    page->on_UpdateDockWidgetGeo();   // never again
    EXPECT_EQ(nav->minimumSize(), QSize(10, 10));
}

TEST_F(PaPageTest, TheConnectButtonOpensTheDeviceListAndKeepsTheInstrument)
{
    PASubWindow *page = openFromStartPage(0);
    ASSERT_NE(page, nullptr);
    bool seen = false;
    QTimer::singleShot(0, [&] {
        QWidget *dlg = QApplication::activeModalWidget();
        ASSERT_TRUE(dlg);
        seen = dlg->windowTitle() == "Device List";
        dlg->close();
    });
    emit page->ribbon()->sig_bnConnectDevice_clicked();
    ASSERT_TRUE(seen);
    EXPECT_NE(page->deviceSlot(0), 32u);
    EXPECT_EQ(page->ribbon()->podCountShown(), page->podCount(0));
    EXPECT_EQ(page->packetText(), "Packet:---");   // connected, no rows
}

TEST_F(PaPageTest, ALanguageChangeRetitlesTheResultWindowsAndTheTableMenu)
{
    PASubWindow *page = openFromStartPage(0);
    ASSERT_NE(page, nullptr);
    page->resultList(2)->setWindowTitle(QStringLiteral("stale"));
    QAction *copy = nullptr;
    for (QAction *a : page->tableView()->actions())
        if (a->objectName() == "actionCopy")
            copy = a;
    ASSERT_TRUE(copy);
    copy->setText(QStringLiteral("stale"));
    QEvent change(QEvent::LanguageChange);
    QApplication::sendEvent(page, &change);
    EXPECT_EQ(page->resultList(2)->windowTitle(), "Statistics List");
    EXPECT_EQ(copy->text(), "Copy");
}

TEST_F(PaPageTest, TheStatisticsListKeepsToTheDisplayRange)
{
    PASubWindow *page = openFromStartPage(0);
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(captureRows(page, 80));
    page->UpdateStatistics();
    QTreeWidget *nav = page->navigatorTree();
    ASSERT_EQ(nav->topLevelItemCount(), 1);
    QTreeWidgetItem *address = nav->topLevelItem(0)->child(0);
    ASSERT_TRUE(address);
    const int index = address->data(0, Qt::UserRole).toInt() >> 16;
    const PTC_STAT_LIST *list = PAStatistics(page->moduleContext(), 0);
    ASSERT_TRUE(list && index < list->size());
    const QVector<qint32> rows = (*list)[index].rows;
    ASSERT_GT(rows.size(), 3);
    nav->setCurrentItem(address);
    page->OnUpdateResultWinData();
    EXPECT_EQ(page->resultList(2)->RowCount(), rows.size());

    // Records 5 to 30 only (record numbers count from 1).
    page->findChild<QCheckBox *>("enableRangeCheckBox")->setChecked(true);
    page->findChild<QLineEdit *>("rangeStartEdit")->setText("5");
    page->findChild<QLineEdit *>("rangeEndEdit")->setText("30");
    page->onRangeEditApply();
    nav = page->navigatorTree();
    nav->setCurrentItem(nullptr);
    nav->setCurrentItem(nav->topLevelItem(0)->child(0));
    page->OnUpdateResultWinData();
    int inside = 0;
    for (qint32 r : rows)
        inside += (5 <= r + 1 && r + 1 <= 30) ? 1 : 0;
    EXPECT_EQ(page->resultList(2)->RowCount(), inside);
    for (int i = 0; i < page->resultList(2)->RowCount(); ++i) {
        const qint64 r = page->resultRecordRow(2, i);
        EXPECT_TRUE(5 <= r + 1 && r + 1 <= 30) << r;
    }
}

#include "test_pa_page.moc"

TEST_F(PaPageTest, TheChosenRecordStaysChosenAcrossFilterChangesAndFarScrolling)
{
    PASubWindow *page = openFromStartPage(0);
    ASSERT_NE(page, nullptr);
    // A small window, so that the rows of a short capture span many windows.
    page->recordWindow()->SetCapacity(64);
    ASSERT_TRUE(captureRows(page, 400));
    PARowStore &store = *page->model()->Store();
    std::vector<qint64> indexes;
    const std::vector<Row> rows = packetRows(store, &indexes);
    ASSERT_GT(rows.size(), 100u);
    PARecordTableView *view = page->recordView();
    // Choose a late packet row by clicking it, then scroll to the top by the bar.
    // It carries data bytes (its detail shows them below); how many rows the
    // capture holds when it stops depends on the machine's pace.
    size_t chosen = rows.size() - 20;
    while (chosen > 0 && rows[chosen].data.isEmpty())
        --chosen;
    const qint64 record = indexes[chosen];
    const QString address = rows[chosen].address.left(2);
    view->scrollToRow(record, true);
    const QModelIndex cell = page->recordWindow()->IndexOfDisplayRow(record, 1);
    ASSERT_TRUE(cell.isValid());
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, view->visualRect(cell).center());
    ASSERT_EQ(page->currentSourceRow(), record);
    view->recordScrollBar()->setValue(0);
    EXPECT_EQ(page->recordWindow()->WindowRowOf(record), -1);
    EXPECT_EQ(page->currentSourceRow(), record);

    // Filter on the record's address: the record is shown, chosen and in sight.
    ASSERT_NO_FATAL_FAILURE(applyAddressFilter(page, address));
    const qint64 n = store.Count();
    ASSERT_TRUE(waitUntil([&] { return page->proxy()->ExaminedRows() >= n && page->currentViewRow() >= 0; }, 20000));
    // The view follows the filtered rows and scrolls to the record.
    waitUntil([&] {
        return page->currentViewRow() == page->proxy()->ViewRowOf(qint32(record))
               && view->viewport()->rect().contains(view->visualRect(view->currentIndex()).center());
    }, 10000);
    const qint32 filtered = page->proxy()->ViewRowOf(qint32(record));
    ASSERT_GE(filtered, 0);
    EXPECT_LT(filtered, record);
    EXPECT_EQ(page->currentViewRow(), filtered);
    EXPECT_EQ(page->currentSourceRow(), record);
    const QRect shown = view->visualRect(view->currentIndex());
    EXPECT_TRUE(view->viewport()->rect().contains(shown.center()));
    EXPECT_EQ(view->currentIndex().sibling(view->currentIndex().row(), 2).data().toString(),
              store.At(quint64(record))->cells[1].toString());
    // A jump far away and back by a bookmark keeps to the record.
    page->onBMKOper(0, 5, int(record), 0);
    view->scrollToFirstRow();
    page->onGotoRec(0);
    EXPECT_EQ(page->currentSourceRow(), 0);
    page->gotoBookmark(true);
    EXPECT_EQ(page->currentSourceRow(), record);
    EXPECT_EQ(page->currentViewRow(), filtered);

    // A key moves to the next shown record, and its detail is shown.
    auto *detail = page->findChild<QTextBrowser *>("detialEdit");
    ASSERT_TRUE(detail);
    // The detail of a row is that of its data cell, whichever cell is current.
    int dataColumn = -1;
    for (int c = 0; c < view->model()->columnCount(); ++c) {
        if (view->model()->headerData(c, Qt::Horizontal).toString() == QLatin1String("Data"))
            dataColumn = c;
    }
    ASSERT_GE(dataColumn, 0);
    auto detailOfCurrent = [&] {
        const QModelIndex current = view->currentIndex();
        QTextDocument doc;
        doc.setHtml(current.sibling(current.row(), dataColumn).data(PARoleDetail).toString());
        return doc.toPlainText();
    };
    const QString before = detailOfCurrent();
    EXPECT_TRUE(before.contains(QLatin1String("[Raw Data]"))) << before.toStdString();
    EXPECT_EQ(detail->toPlainText(), before);
    view->setFocus();
    QTest::keyClick(view, Qt::Key_Down);
    EXPECT_GT(page->currentSourceRow(), record);
    const QString after = detailOfCurrent();
    EXPECT_NE(after, before);
    EXPECT_EQ(detail->toPlainText(), after);
    QTest::keyClick(view, Qt::Key_Up);
    EXPECT_EQ(page->currentSourceRow(), record);

    // Clearing the filter shows it at its own row again.
    page->findChild<QPushButton *>("m_FilterClear")->click();
    waitUntil([&] {
        return page->currentViewRow() == record
               && view->viewport()->rect().contains(view->visualRect(view->currentIndex()).center());
    }, 10000);
    EXPECT_EQ(page->currentViewRow(), record);
    EXPECT_EQ(page->currentSourceRow(), record);
    EXPECT_TRUE(view->viewport()->rect().contains(view->visualRect(view->currentIndex()).center()));
}

// A page file keeps the row the user is on: the reopened page comes back at
// that record, also after the user moved on from the row an earlier load
// went to, changed the page and saved again, also in a filtered table, and
// also with a search whose hits come back (its first hit does not move the
// table away from the record).
TEST_F(PaPageTest, AReopenedPageComesBackAtTheRecordTheUserWasOnWhenSaving)
{
    struct Case {
        const char *what;
        bool filtered;
        bool searched = false;
    };
    // Boxes (the demonstration notice, writing over the file) get their first answer.
    KvBoxResponder::enable();
    struct Reset {
        ~Reset() { KvBoxResponder::disable(); }
    } reset;
    for (const Case c : {Case{"all rows", false}, Case{"a filtered table", true}, Case{"a search", false, true}}) {
        SCOPED_TRACE(c.what);
        PASubWindow *page = openFromStartPage(0);
        ASSERT_NE(page, nullptr);
        page->recordWindow()->SetCapacity(64);   // the rows span many windows
        ASSERT_TRUE(captureRows(page, 300));
        PARowStore &store = *page->model()->Store();
        std::vector<qint64> indexes;
        const std::vector<Row> rows = packetRows(store, &indexes);
        ASSERT_GT(rows.size(), 60u);
        const qint64 n = store.Count();
        const QString address = rows[rows.size() / 2].address.left(2);
        if (c.filtered) {
            ASSERT_NO_FATAL_FAILURE(applyAddressFilter(page, address));
            ASSERT_TRUE(waitUntil([&] { return page->proxy()->ExaminedRows() >= n; }, 20000));
            waitUntil([&] { return page->proxy()->rowCount() == page->proxy()->AcceptedRows(); }, 10000);
            ASSERT_LT(page->proxy()->rowCount(), int(n));
        }
        // Records of the packets the filter shows (those of the address).
        std::vector<qint64> shown;
        for (size_t i = 0; i < rows.size(); ++i) {
            if (!c.filtered || rows[i].address.left(2) == address)
                shown.push_back(indexes[i]);
        }
        ASSERT_GE(shown.size(), 8u);
        const qint64 picks[] = {shown[shown.size() - 3], shown[shown.size() / 3]};
        int hits = 0;
        if (c.searched) {
            QTest::keyClicks(page->findChild<QLineEdit *>(QStringLiteral("searchEdit")), address);
            ASSERT_TRUE(waitUntil([&] { return page->search()->GetFoundCount() > 0 && !page->search()->IsSearching(); }, 20000));
            hits = page->search()->GetFoundCount();
            QTest::qWait(100);   // the table goes to the first hit before a row is chosen
        }
        const QString file = folder.file(QStringLiteral("place-%1.PLW").arg(c.filtered));
        QMdiSubWindow *current = sub(0);
        for (const qint64 record : picks) {
            // Chosen by a click on the row.
            PARecordTableView *view = page->recordView();
            const qint64 viewRow = page->proxy()->ViewRowOf(qint32(record));
            ASSERT_GE(viewRow, 0);
            view->scrollToRow(viewRow, true);
            const QModelIndex cell = page->recordWindow()->IndexOfDisplayRow(viewRow, 1);
            ASSERT_TRUE(cell.isValid());
            QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, view->visualRect(cell).center());
            ASSERT_EQ(page->currentSourceRow(), record);
            // A bookmark on it gives the page a change to save; scrolled
            // away, the row the user is on stays the chosen one.
            page->findChild<QToolButton *>(QStringLiteral("bnBookmark"))->click();
            ASSERT_TRUE(page->isModified());
            view->recordScrollBar()->setValue(0);

            dialogAnswers.clear();
            dialogAnswers << file;
            KvBoxResponder::push(0);   // Yes to writing over the file
            ASSERT_TRUE(ops->onSave_triggered(current));
            ops->closeActivePage();
            waitUntil([&] { return ops->pageCount() == 0; }, 10000);
            ASSERT_EQ(ops->pageCount(), 0);
            ops->slot_actionOpenSelFile_triggered(file);
            ASSERT_EQ(ops->pageCount(), 1);
            current = win->pageArea()->activeSubWindow();
            page = qobject_cast<PASubWindow *>(virtualPageOf(current));
            ASSERT_NE(page, nullptr);
            waitUntil([&] {
                return page->model()->rowCount() == n && page->proxy()->ExaminedRows() >= n
                       && page->currentSourceRow() == record;
            }, 20000);
            EXPECT_EQ(page->currentSourceRow(), record) << "record " << record;
            // The filter the page was saved with hides the same rows again.
            if (c.filtered)
                EXPECT_LT(page->proxy()->rowCount(), int(n)) << "the reopened table is not filtered";
            if (c.searched) {
                EXPECT_EQ(page->findChild<QLineEdit *>(QStringLiteral("searchEdit"))->text(), address);
                EXPECT_TRUE(waitUntil([&] { return page->search()->GetFoundCount() == hits && !page->search()->IsSearching(); }, 20000))
                    << page->search()->GetFoundCount() << " hits, " << hits << " before";
                QTest::qWait(500);
                EXPECT_EQ(page->currentSourceRow(), record) << "record " << record << " once the search came back";
            }
        }
        ops->closeActivePage();
        waitUntil([&] { return ops->pageCount() == 0; }, 10000);
    }
}

TEST_F(PaPageTest, APageWhoseProtocolChangedIsANewDocumentAndLeavesItsFileAsItWas)
{
    PASubWindow *page = openFromStartPage(0);
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(captureRows(page, 40));
    const QString i2cFile = folder.file(QStringLiteral("pa-i2c.PLW"));
    dialogAnswers << i2cFile;
    ASSERT_TRUE(ops->onSave_triggered(sub(0)));
    ASSERT_EQ(page->fileName(), i2cFile);
    ASSERT_FALSE(page->isUntitled());
    const QByteArray saved = testenv::readFile(i2cFile);
    ASSERT_FALSE(saved.isEmpty());

    // Switched to CAN and captured: the page is no longer the I2C file.
    ASSERT_TRUE(pickProtocol(page, pa::modules::can::CANProtocolId));
    EXPECT_TRUE(page->isUntitled());
    EXPECT_TRUE(page->fileName().startsWith(QLatin1String("untitled"))) << page->fileName().toStdString();
    ASSERT_TRUE(captureRows(page, 40));
    EXPECT_EQ(sub(0)->windowTitle(), QStringLiteral("Protocol Analyzer-%1*").arg(page->fileName()));
    EXPECT_FALSE(sub(0)->windowTitle().contains(QLatin1String("pa-i2c")));
    // Save asks for a name; the I2C file stays as it was.
    const QString canFile = folder.file(QStringLiteral("pa-can.PLW"));
    dialogAnswers << canFile;
    ASSERT_TRUE(ops->onSave_triggered(sub(0)));
    EXPECT_TRUE(dialogAnswers.isEmpty()) << "no file dialog came up";
    EXPECT_EQ(page->fileName(), canFile);
    EXPECT_TRUE(testenv::readFile(i2cFile) == saved) << "the I2C file was overwritten";
    EXPECT_GT(QFileInfo(canFile).size(), 0);

    // Choosing the protocol it has again changes nothing.
    ASSERT_TRUE(pickProtocol(page, pa::modules::can::CANProtocolId));
    EXPECT_EQ(page->fileName(), canFile);
}

TEST_F(PaPageTest, ASaveCancelledBeforeAProtocolSwitchKeepsThePageAndItsRows)
{
    PASubWindow *page = openFromStartPage(0);
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(captureRows(page, 40));
    const qint64 rows = page->model()->LockedRowCount();
    ASSERT_TRUE(page->isModified());
    // Protocol -> CAN -> OK -> "Save" in the question -> Cancel in the file dialog.
    dialogAnswers << QString();
    static bool asked;
    asked = false;
    setMessageBoxResponder([](QMessageBox *box) {
        asked = box->text().startsWith(QLatin1String("The record has been modified."));
        return int(QMessageBox::Save);
    });
    bool stayed = false;
    QTimer::singleShot(0, [&] {
        auto *dlg = qobject_cast<PAProtocolDlg *>(QApplication::activeModalWidget());
        ASSERT_NE(dlg, nullptr);
        ASSERT_TRUE(dlg->selectProtocol(pa::modules::can::CANProtocolId));
        dlg->findChild<QPushButton *>("okButton")->click();
        stayed = dlg->isVisible();
        dlg->findChild<QPushButton *>("CancelButton")->click();
    });
    page->ribbon()->button("bnPaProtocol")->click();
    setMessageBoxResponder([](QMessageBox *) { return int(QMessageBox::Ok); });
    EXPECT_TRUE(asked);
    EXPECT_TRUE(dialogAnswers.isEmpty()) << "no file dialog came up";
    EXPECT_TRUE(stayed) << "the protocol dialog closed though nothing was saved";
    EXPECT_EQ(page->protocolId(), quint32(pa::modules::i2c::I2CProtocolId));
    EXPECT_EQ(page->model()->LockedRowCount(), rows);
    EXPECT_TRUE(page->isModified());
}
