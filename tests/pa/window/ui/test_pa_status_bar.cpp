// The protocol-analyzer page's status bar as a user reads it after a capture
// run from the ribbon on the demonstration instrument: "Packet: n (E:e)"
// counts the packets the table shows (not its capture notes) and, apart,
// the packets it flags as errors (by their colour, or by the texts a
// protocol flags them with).

#include "app/StartPage.h"
#include "app/WynPageOps.h"
#include "la/files/ui/SaveAsDlg.h"
#include "page/VirtualSubWindow.h"
#include "page/ribbon/LaToolBar.h"
#include "pa/framework/PADataModel.h"
#include "pa/framework/PAFilterModel.h"
#include "pa/framework/ui/PARecordTableView.h"
#include "pa/modules/bissc/BissCModule.h"
#include "pa/modules/can/CANModule.h"
#include "pa/modules/dali/DALIModule.h"
#include "pa/modules/lin/LINModule.h"
#include "pa/modules/mdio/MDIOModule.h"
#include "pa/modules/mctp/MctpModule.h"
#include "pa/modules/modbus/MODBUSModule.h"
#include "pa/modules/profibus/ProfibusModule.h"
#include "pa/window/ui/PASubWindow.h"
#include "support/PaPageFixture.h"
#include "widgets/kVMessageBox.h"

#include <QColor>
#include <QAbstractButton>
#include <QComboBox>
#include <QDockWidget>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMutexLocker>
#include <QTableView>
#include <QTest>
#include <QToolButton>

#include <functional>

namespace {

struct ErrorCase {
    const char *name;
    qint32 id;
    qint64 rows;   // what the capture runs for
    // Whether a row, as the table shows it (its cell texts by column title
    // and its background), is flagged as an error.
    std::function<bool(const std::function<QString(const char *)> &, const QColor &)> flagged;
};

void PrintTo(const ErrorCase &c, std::ostream *os) { *os << c.name; }

const QColor kErrorColour(255, 153, 104);   // the table's colour of error rows
const QColor kMismatchColour(255, 153, 204);

const ErrorCase kCases[] = {
    {"CAN", pa::modules::can::CANProtocolId, 200, [](auto, const QColor &bg) { return bg == kErrorColour; }},
    {"BissC", pa::modules::bissc::BissCProtocolId, 200, [](auto, const QColor &bg) { return bg == kErrorColour; }},
    {"MDIO", pa::modules::mdio::MDIOProtocolId, 200, [](auto, const QColor &bg) { return bg == kErrorColour; }},
    {"PROFIBUS", pa::modules::profibus::ProfiBusProtocolId, 300,
     [](auto, const QColor &bg) { return bg == kErrorColour || bg == kMismatchColour; }},
    {"LIN", pa::modules::lin::LINProtocolId, 200, [](auto text, const QColor &) { return !text("Information").isEmpty(); }},
    // DALI gives its error frames the colour of broadcast and unknown frames.
    {"DALI", pa::modules::dali::DALIProtocolId, 300, [](auto text, const QColor &) { return !text("Error").isEmpty(); }},
    {"Modbus", pa::modules::modbus::MODBUSProtocolId, 80,
     [](auto text, const QColor &) {
         return text("CRC(h)/LRC+End").endsWith(QLatin1String("(Err)")) || !text("Parity error").trimmed().isEmpty();
     }},
};

class PaStatusBarTest : public PaPageTestWithParam<ErrorCase> {
protected:
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(startWindow("{\"seed\": 23}")); }
};

} // namespace

TEST_P(PaStatusBarTest, ThePacketCountLeavesTheNotesOutAndTheErrorCountCountsTheFlaggedRows)
{
    const ErrorCase &c = GetParam();
    PASubWindow *page = openFromStartPage(0);
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(pickProtocol(page, quint32(c.id)));
    ASSERT_TRUE(captureRows(page, c.rows));
    PAFilterModel *proxy = page->proxy(0);
    ASSERT_TRUE(waitUntil([&] { return proxy->rowCount() == page->model(0)->LockedRowCount(); }, 10000));
    page->UpdateStatusBar();
    // The rows as the table shows them.
    QStringList titles;
    for (int col = 0; col < proxy->columnCount(); ++col)
        titles << proxy->headerData(col, Qt::Horizontal).toString();
    int notes = 0, errors = 0, packets = 0;
    for (int r = 0; r < proxy->rowCount(); ++r) {
        const auto text = [&](const char *title) {
            const int col = titles.indexOf(QLatin1String(title));
            EXPECT_GE(col, 0) << title;
            return proxy->index(r, col).data().toString();
        };
        bool note = false;
        for (int col = 0; col < proxy->columnCount() && !note; ++col)
            note = proxy->index(r, col).data().toString().startsWith(QLatin1String("*** "));
        if (note)
            ++notes;
        else if (c.flagged(text, proxy->index(r, 1).data(Qt::BackgroundRole).value<QColor>()))
            ++errors;
        else
            ++packets;
    }
    // Started, demonstration, stopped.
    EXPECT_EQ(notes, 3);
    EXPECT_GT(errors, 0) << "the demonstration traffic of " << c.name << " has errors";
    EXPECT_EQ(page->packetText(), QStringLiteral("Packet: %1 (E:%2)").arg(packets).arg(errors));
    // The line box beside counts the table's lines, the notes too (each can be gone to).
    auto *lines = page->findChild<QLabel *>(QStringLiteral("packetCountLabel"));
    ASSERT_TRUE(lines);
    EXPECT_EQ(lines->text(), QStringLiteral("/ %1").arg(proxy->rowCount()));
}

INSTANTIATE_TEST_SUITE_P(Protocols, PaStatusBarTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<ErrorCase> &info) { return std::string(info.param.name); });

// MCTP over SMBus: the demonstration sends a message whose last packet has a
// wrong PEC. The message table flags the message, the packet table the packet
// (its bytes say so: the PEC byte against the CRC-8 of the bytes before it),
// so "E:n" counts errors on either table. A page saved with the message table
// current comes back with it current, its notes and counts as they were.
namespace {

quint8 crc8(const quint8 *b, int n)
{
    quint8 crc = 0;
    for (int i = 0; i < n; ++i) {
        crc ^= b[i];
        for (int k = 0; k < 8; ++k)
            crc = quint8((crc & 0x80) ? (crc << 1) ^ 0x07 : crc << 1);
    }
    return crc;
}

class PaMctpErrors : public PaPageTestBase {
protected:
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(startWindow("{\"seed\": 23}")); }
    void TearDown() override
    {
        SaveAsSettingDlg::setScriptedFill({});
        KvBoxResponder::disable();
        closeWindow();
    }
    // The notes a table shows (in any column).
    static QStringList shownNotes(PASubWindow *page, int t)
    {
        QStringList notes;
        QAbstractItemModel *rows = page->proxy(t);
        for (int r = 0; r < rows->rowCount(); ++r)
            for (int c = 0; c < rows->columnCount(); ++c) {
                const QString text = rows->index(r, c).data().toString();
                if (text.startsWith(QLatin1String("*** ")))
                    notes << text;
            }
        return notes;
    }
    // Makes table t current as a user does: a click on one of its rows.
    static void clickTable(PASubWindow *page, int t)
    {
        QTableView *view = page->tableViewOf(t);
        const QRect at = view->visualRect(view->model()->index(3, 1));
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at.center());
    }
    // A new MCTP over SMBus page with a stopped demonstration capture, both
    // tables showing all their rows.
    PASubWindow *capturedPage()
    {
        PASubWindow *page = openFromStartPage(0);
        if (!page || !pickProtocol(page, 0x01100578))
            return nullptr;
        page->ribbon()->button("bnPaStart")->click();
        if (!waitUntil([&] { return page->model(1)->LockedRowCount() > 40; }, 30000))
            return nullptr;
        page->ribbon()->button("bnPaStop")->click();
        if (!waitUntil([&] { return !page->isCapturing(); }, 20000))
            return nullptr;
        for (int t = 0; t < 2; ++t)
            if (!waitUntil([&] { return page->proxy(t)->rowCount() == page->model(t)->LockedRowCount(); }, 10000))
                return nullptr;
        return page;
    }
    // The current page through Save As under `name`, closed and opened again.
    PASubWindow *savedAndReopened(const QString &name)
    {
        const QString file = folder.file(name);
        SaveAsSettingDlg::setScriptedFill([&](SaveAsSettingDlg *dlg) {
            dlg->findChild<QComboBox *>(QStringLiteral("cbFileDir"))->setEditText(file);
        });
        KvBoxResponder::enable({QDialog::Accepted});
        WynPageOps *ops = WynPageOps::of(win.get());
        ops->onSaveAs_triggered();
        KvBoxResponder::disable();
        if (!QFileInfo::exists(file))
            return nullptr;
        ops->closeActivePage();
        if (!waitUntil([&] { return ops->pageCount() == 0; }, 10000))
            return nullptr;
        ops->slot_actionOpenSelFile_triggered(file);
        auto *back = ops->pageCount() == 1 ? qobject_cast<PASubWindow *>(virtualPageOf(win->pageArea()->activeSubWindow()))
                                           : nullptr;
        if (!back || back->tableCount() != 2)
            return nullptr;
        for (int t = 0; t < 2; ++t)
            if (!waitUntil([&] { return back->proxy(t)->rowCount() == back->model(t)->LockedRowCount(); }, 10000))
                return nullptr;
        return back;
    }
};

} // namespace

TEST_F(PaMctpErrors, BothTablesCountTheirPecErrorsAndAReopenedPageKeepsItsCurrentTable)
{
    PASubWindow *page = capturedPage();
    ASSERT_NE(page, nullptr);

    // The packets whose PEC byte is wrong, told from the bytes the packet
    // table keeps (its raw cell: 11 bytes of record, then the transfer).
    int badPackets = 0;
    {
        PADataModel *packets = page->model(0);
        const int raw = packets->columnCount() - 2;
        QMutexLocker lock(packets->Mutex());
        for (qint64 r = 0; r < packets->Store()->Count(); ++r) {
            const PAReportRecord *row = packets->Store()->At(quint64(r));
            const QByteArray rec = row->cells[raw].toByteArray();
            const bool header = !row->cells[pa::modules::mctp::MctpPacketCell(
                                                   2, pa::modules::mctp::MctpPacketField::HeaderVer)]
                                     .toString()
                                     .isEmpty();
            const auto *b = reinterpret_cast<const quint8 *>(rec.constData());
            if (!header || rec.size() < 13 || rec.size() < 11 + b[1] || b[1] < 2)
                continue;
            const int n = b[1];
            badPackets += b[11 + n - 1] != crc8(b + 11, n - 1) ? 1 : 0;
        }
    }
    ASSERT_GT(badPackets, 0) << "the demonstration sends a packet with a wrong PEC";

    // The packet table current: its errors are the packets of a wrong PEC.
    clickTable(page, 0);
    ASSERT_EQ(page->currentTable(), 0);
    page->UpdateStatusBar();
    const QString packetText = page->packetText();
    EXPECT_TRUE(packetText.endsWith(QStringLiteral("(E:%1)").arg(badPackets))) << packetText.toStdString();
    // The message table current: its own errors, not none either.
    clickTable(page, 1);
    ASSERT_EQ(page->currentTable(), 1);
    page->UpdateStatusBar();
    const QString messageText = page->packetText();
    EXPECT_FALSE(messageText.endsWith(QLatin1String("(E:0)"))) << messageText.toStdString();
    const QStringList notes[2] = {shownNotes(page, 0), shownNotes(page, 1)};
    EXPECT_EQ(notes[1].join(QLatin1Char('|')).toStdString(), "*** Capture Started|*** Demo mode|*** Capture Stopped");

    // Save As with the message table current, closed, reopened.
    PASubWindow *back = savedAndReopened(QStringLiteral("mctp-current.PLW"));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->currentTable(), 1);
    EXPECT_TRUE(back->tableViewOf(1)->horizontalHeader()->styleSheet().contains(QLatin1String("bold")));
    back->UpdateStatusBar();
    EXPECT_EQ(back->packetText().toStdString(), messageText.toStdString());
    for (int t = 0; t < 2; ++t)
        EXPECT_EQ(shownNotes(back, t).join(QLatin1Char('|')).toStdString(), notes[t].join(QLatin1Char('|')).toStdString())
            << t;
    // The packet table taken up again counts as before.
    clickTable(back, 0);
    ASSERT_EQ(back->currentTable(), 0);
    back->UpdateStatusBar();
    EXPECT_EQ(back->packetText().toStdString(), packetText.toStdString());
}

// A page left on its packet table after a look at a message: saved and
// reopened it is on the packet table again, with the same counts (each
// table's current row comes back too, and must not take the page along).
TEST_F(PaMctpErrors, APageSavedOnItsPacketTableReopensOnIt)
{
    PASubWindow *page = capturedPage();
    ASSERT_NE(page, nullptr);
    // A row of the message table looked at, then one of the packet table.
    clickTable(page, 1);
    clickTable(page, 0);
    QTest::qWait(200);
    const int current = page->currentTable();
    ASSERT_EQ(current, 0);
    page->UpdateStatusBar();
    const QString before = page->packetText();

    PASubWindow *back = savedAndReopened(QStringLiteral("mctp-packets.PLW"));
    ASSERT_TRUE(back);
    QTest::qWait(200);
    EXPECT_EQ(back->currentTable(), current);
    back->UpdateStatusBar();
    EXPECT_EQ(back->packetText().toStdString(), before.toStdString()) << "current before " << current;
}

// The whole round a user makes: a look at a message (a click in the message
// table), one at a packet, or the other way round; the ribbon's Save As; the
// page closed and opened again from the start page's Recent Files. The page
// comes back on the table the user left, and everything that tells which
// table is current agrees with it: the one emphasised header, the counts of
// the status bar, the record bar's "/ N" and the Hide Items panel's
// conditions; each table is on the row the user left it on.
namespace {

struct ReopenCase {
    const char *name;
    int last;   // the table clicked last
};

void PrintTo(const ReopenCase &c, std::ostream *os) { *os << c.name; }

class PaMctpReopen : public PaMctpErrors, public ::testing::WithParamInterface<ReopenCase> {
protected:
    // What the page shows of its current table.
    struct Shown {
        int table = -1;
        std::string status, lines, conditions;
        qint64 rows[2] = {-1, -1};
    };
    static Shown shown(PASubWindow *page)
    {
        Shown s;
        s.table = page->currentTable();
        page->UpdateStatusBar();
        s.status = page->packetText().toStdString();
        auto *lines = page->findChild<QLabel *>(QStringLiteral("packetCountLabel"));
        s.lines = lines ? lines->text().toStdString() : std::string("none");
        // The headers of the condition lists in the Hide Items panel.
        if (QWidget *panel = page->filterWidget()) {
            QStringList titles;
            for (QHeaderView *h : panel->findChildren<QHeaderView *>()) {
                if (h->orientation() != Qt::Horizontal || !h->model())
                    continue;
                for (int c = 0; c < h->count(); ++c)
                    titles << h->model()->headerData(c, Qt::Horizontal).toString();
            }
            s.conditions = titles.join(QLatin1Char('|')).toStdString();
        }
        for (int t = 0; t < 2; ++t)
            s.rows[t] = static_cast<PARecordTableView *>(page->tableViewOf(t))->currentRow();
        return s;
    }
    // The table whose header stands out, -1 for none or both.
    static int emphasisedHeader(PASubWindow *page)
    {
        int found = -1;
        for (int t = 0; t < 2; ++t) {
            QHeaderView *h = page->tableViewOf(t)->horizontalHeader();
            // A header shows bold by its style sheet, or by a selected row
            // when it highlights the sections of the selection.
            const bool bold = h->styleSheet().contains(QLatin1String("bold"))
                              || (h->highlightSections() && page->tableViewOf(t)->selectionModel()->hasSelection());
            if (bold)
                found = found == -1 ? t : -2;
        }
        return found < 0 ? -1 : found;
    }
    static void clickRow(PASubWindow *page, int t, int row)
    {
        QTableView *view = page->tableViewOf(t);
        view->scrollToTop();
        QTest::qWait(50);
        const QRect at = view->visualRect(view->model()->index(row, 1));
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at.center());
        QTest::qWait(50);
    }
};

const ReopenCase kReopenCases[] = {{"PacketTableLast", 0}, {"MessageTableLast", 1}};

} // namespace

TEST_P(PaMctpReopen, TheReopenedPageShowsOneCurrentTableAndItsCounts)
{
    const ReopenCase &c = GetParam();
    PASubWindow *page = capturedPage();
    ASSERT_NE(page, nullptr);
    // Rows looked at in both tables, the detail dock on them.
    const int other = 1 - c.last;
    clickRow(page, other, other == 1 ? 6 : 4);
    clickRow(page, c.last, c.last == 1 ? 6 : 4);
    page->findChild<QDockWidget *>(QStringLiteral("detailWidget"))->raise();
    QTest::qWait(200);
    const Shown before = shown(page);
    ASSERT_EQ(before.table, c.last);
    EXPECT_EQ(emphasisedHeader(page), c.last);
    EXPECT_EQ(before.lines, QStringLiteral("/ %1").arg(page->proxy(c.last)->rowCount()).toStdString());
    EXPECT_EQ(before.rows[0], 4);
    EXPECT_EQ(before.rows[1], 6);

    // The ribbon's Save As, the page closed.
    const QString file = folder.file(QStringLiteral("mctp-round.PLW"));
    SaveAsSettingDlg::setScriptedFill([&](SaveAsSettingDlg *dlg) {
        dlg->findChild<QComboBox *>(QStringLiteral("cbFileDir"))->setEditText(file);
    });
    KvBoxResponder::enable({QDialog::Accepted});
    QAbstractButton *saveAs = page->ribbon()->button("bnSaveAsFile");
    ASSERT_TRUE(saveAs);
    saveAs->click();
    KvBoxResponder::disable();
    ASSERT_TRUE(QFileInfo::exists(file));
    WynPageOps *ops = WynPageOps::of(win.get());
    ops->closeActivePage();
    ASSERT_TRUE(waitUntil([&] { return ops->pageCount() == 0; }, 10000));

    // Opened again from the start page's Recent Files.
    RecentFileWidget *recent = nullptr;
    ASSERT_TRUE(waitUntil(
        [&] {
            for (RecentFileWidget *w : win->findChildren<RecentFileWidget *>())
                if (QFileInfo(w->path()) == QFileInfo(file) && w->isVisible())
                    recent = w;
            return recent != nullptr;
        },
        5000));
    QTest::mouseClick(recent, Qt::LeftButton, {}, recent->rect().center());
    ASSERT_TRUE(waitUntil([&] { return ops->pageCount() == 1; }, 20000));
    auto *back = qobject_cast<PASubWindow *>(virtualPageOf(win->pageArea()->activeSubWindow()));
    ASSERT_TRUE(back);
    for (int t = 0; t < 2; ++t)
        ASSERT_TRUE(waitUntil([&] { return back->proxy(t)->rowCount() == back->model(t)->LockedRowCount(); }, 10000));
    QTest::qWait(300);

    const Shown after = shown(back);
    EXPECT_EQ(after.table, before.table);
    EXPECT_EQ(emphasisedHeader(back), before.table);
    EXPECT_EQ(after.status, before.status);
    EXPECT_EQ(after.lines, before.lines);
    EXPECT_EQ(after.conditions, before.conditions);
    EXPECT_EQ(after.rows[0], before.rows[0]);
    EXPECT_EQ(after.rows[1], before.rows[1]);
}

INSTANTIATE_TEST_SUITE_P(LastLook, PaMctpReopen, ::testing::ValuesIn(kReopenCases),
                         [](const ::testing::TestParamInfo<ReopenCase> &info) { return std::string(info.param.name); });
