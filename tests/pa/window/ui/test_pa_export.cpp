// The protocol-analyzer page's text exports through the real export dialog:
// the ribbon's table export and a result window's save, each answered in the
// dialog's own event loop; the files hold exactly the rows shown.

#include "app/WYNMainWindow.h"
#include "app/cSystemEnv.h"
#include "core/settings/EnvSetting.h"
#include "page/ribbon/LaToolBar.h"
#include "pa/framework/PADataModel.h"
#include "pa/framework/PAFilterModel.h"
#include "pa/framework/PASearch.h"
#include "pa/framework/ui/PAWaitStopDlg.h"
#include "pa/framework/ui/cRecordList.h"
#include "pa/modules/i2c/I2CModule.h"
#include "pa/modules/mctp/MctpModule.h"
#include "pa/window/ui/PAProtocolDlg.h"
#include "pa/window/ui/PASubWindow.h"
#include "widgets/GuiHelpers.h"
#include "support/LaPageFixture.h"
#include "support/ModalAnswer.h"
#include "support/ReportExportAnswer.h"
#include "support/TestEnv.h"
#include "widgets/cPASaveCSV.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMutexLocker>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSemaphore>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include <atomic>

namespace {

// Rows appended to a table's store (texts with commas and quotes among them).
void appendRows(PADataModel *model, int count)
{
    // The lock is taken once around the whole loop, so code that takes the same mutex finds either
    // none of these rows or all of them.
    QMutexLocker lock(model->Mutex());
    for (int i = 0; i < count; ++i) {
        PAReportRecord r;
        // Times rise by 1000 from row to row, so row 3 gets 1003000. The cast widens i before the
        // multiplication, which keeps the product out of int range limits for large counts.
        r.time = 1000000 + qint64(i) * 1000;
        r.table = quint8(model->Table());
        // Rows 0, 7, 14 and so on get a text such as a,"7" that holds both a comma and quotes, so
        // a CSV export has something to quote. The rest read "row 1", "row 2". Only cell 1 is
        // filled.
        r.cells[1] = i % 7 == 0 ? QStringLiteral("a,\"%1\"").arg(i) : QStringLiteral("row %1").arg(i);
        model->Store()->Append(r);
    }
}

// Builds the state that the tests start from. capturedPage() opens a page, captures and waits for
// it to settle; pageWithRows() adds rows to such a page and writes a reference file; linesOf()
// reads a file back. The page helpers return nullptr on failure, so a test must assert the pointer
// before it uses the page.
class PaExportTest : public LaPageFixture {
protected:
    void SetUp() override
    {
        LaPageFixture::SetUp();
        registerPaPageFactories();
    }
    // A page switched to a protocol (I2C unless told) through its protocol
    // dialog and captured for a while (until each of its tables holds more
    // than 40 rows).
    PASubWindow *capturedPage(qint32 protocol = pa::modules::i2c::I2CProtocolId)
    {
        // The cast also gives nullptr when the button opened some other kind of page.
        auto *page = qobject_cast<PASubWindow *>(openPageThrough("bnAddPA"));
        if (!page)
            return nullptr;
        // Queued before the click on purpose: the protocol dialog is modal, so the click does not
        // return until the dialog is answered, and the zero timer fires inside the dialog's own
        // event loop. If another widget or none is modal at that moment, the lambda does nothing.
        QTimer::singleShot(0, [protocol] {
            if (auto *dlg = qobject_cast<PAProtocolDlg *>(QApplication::activeModalWidget())) {
                dlg->selectProtocol(protocol);
                dlg->findChild<QPushButton *>(QStringLiteral("okButton"))->click();
            }
        });
        page->ribbon()->button("bnPaProtocol")->click();
        page->ribbon()->button("bnPaStart")->click();
        // Each table must pass 40 rows by itself; on a page with two tables a busy one does not
        // make up for a slow one. The count is read through the locking accessor because the
        // capture is still adding rows.
        if (!waitUntil([&] {
                for (int t = 0; t < page->tableCount(); ++t) {
                    if (page->model(t)->LockedRowCount() <= 40)
                        return false;
                }
                return true;
            }, 30000))
            return nullptr;
        page->ribbon()->button("bnPaStop")->click();
        // Stopping takes effect later than the click. The wait must come before the row counts are
        // compared, or the capture could still be moving the number that the proxy has to reach.
        if (!waitUntil([&] { return !page->isCapturing(); }, 20000))
            return nullptr;
        // The tables show every row once the page has refreshed them.
        if (!waitUntil([&] {
                for (int t = 0; t < page->tableCount(); ++t) {
                    if (page->proxy(t)->rowCount() != page->model(t)->LockedRowCount())
                        return false;
                }
                return true;
            }, 20000))
            return nullptr;
        return page;
    }
    // A captured page with `count` rows more, all shown, and the table
    // written in place (the remote control's way) to `reference` as the
    // file an export must equal.
    PASubWindow *pageWithRows(int count, const QString &reference, bool csv)
    {
        PASubWindow *page = capturedPage();
        if (!page)
            return nullptr;
        // The capture has ended by now, so the count read next is final: the captured rows plus
        // `count`. A test that asks for 50000 rows therefore gets more than 50000.
        appendRows(page->model(), count);
        const int rows = int(page->model()->LockedRowCount());
        // The reference is written from what the page shows, so the proxy has to catch up with the
        // store first; otherwise the file would lack the newest rows.
        if (!waitUntil([&] { return page->proxy()->rowCount() == rows; }, 20000))
            return nullptr;
        PATextExportOptions o;
        o.fileName = reference;
        o.csv = csv;
        // A failed reference write is reported like a failed capture, so one null check in the
        // test covers both.
        return page->SaveTableText(o) ? page : nullptr;
    }
    // Splits a file at CR LF only, so a lone line feed stays inside its line and shows up as a
    // difference. "h\r\na\r\n" splits into "h", "a" and an empty tail, which is dropped to leave
    // two lines. An empty file gives an empty list, and a last line without its line end is kept.
    static QStringList linesOf(const QString &path)
    {
        QStringList lines = QString::fromUtf8(testenv::readFile(path)).split(QStringLiteral("\r\n"));
        if (!lines.isEmpty() && lines.last().isEmpty())
            lines.removeLast();
        return lines;
    }
};

// One run of the export dialog: the radio button to click, the texts to type and the file to
// write. The from and to numbers count towards the expected result only when their group flag is
// set; with the flag off they are still typed, as 0.
struct TableExport {
    const char *what;
    const char *radio;
    const char *lines;                 // lines per file
    bool rowGroup;
    int rowFrom, rowTo;                // 1-based, as typed
    bool columnGroup;
    // Inclusive positions counted from 1 within the exported columns, not column numbers of the
    // model.
    int colFrom, colTo;
    const char *name;
};

} // namespace

// The cases share one page, and the page remembers the accepted choices, so their order matters:
// the split case comes last to let the CSV step see it remembered, and the CSV step's choices are
// in turn what the cancelled dialog must leave alone.
TEST_F(PaExportTest, TheRibbonsTableExportWritesTheRowsShownWithTheDialogsChoices)
{
    PASubWindow *page = capturedPage();
    ASSERT_NE(page, nullptr);
    PAFilterModel *proxy = page->proxy();
    const int rows = proxy->rowCount();
    // More than 40 rows guarantee that rows 5..12 exist and that parts of 16 rows give at least
    // three files.
    ASSERT_GT(rows, 40);
    const QVector<int> exported = page->ExportColumns();
    // With four or more columns, the range 2..3 leaves out a column on either side, so a wrong
    // offset at either end shows.
    ASSERT_GE(exported.size(), 4);
    // What the rows show with every data byte and no line breaks (as the writer asks).
    auto cellsOf = [&](int r, const QVector<int> &cols) {
        // The byte limit belongs to the model that the page itself displays, so it is saved here
        // and put back before the lambda returns.
        const int limit = page->model()->ByteLimit();
        page->model()->SetByteLimit(0);
        page->model()->SetLineBreaks(false);
        QStringList cells;
        for (int c : cols)
            cells << proxy->index(r, c).data().toString();
        page->model()->SetByteLimit(limit);
        page->model()->SetLineBreaks(true);
        return cells.join(QLatin1Char(','));
    };
    // The header line ends with a comma after its last title, while the data lines are joined
    // without one: "A,B,C," above "1,2,3".
    QString header;
    for (int c : exported)
        header += proxy->headerData(c, Qt::Horizontal).toString() + QLatin1Char(',');

    const TableExport cases[] = {
        {"all, text", "m_rbSaveAll", "32000", false, 0, 0, false, 0, 0, "all.txt"},
        {"rows 5..12, columns 2..3", "m_rbSaveRange", "32000", true, 5, 12, true, 2, 3, "range.txt"},
        {"rows 3..4, all columns", "m_rbSaveRange", "32000", true, 3, 4, false, 0, 0, "rows.txt"},
        {"split into parts of 16", "m_rbSaveSplit", "16", false, 0, 0, false, 0, 0, "parts.txt"},
    };
    for (const TableExport &c : cases) {
        const QString path = folder.file(QLatin1String(c.name));
        cPASaveCSVDat opened;
        // The answer is set up before the click because the dialog opens and closes within it.
        // `opened` receives the dialog's data as it was on opening, before the lambda changes the
        // fields.
        testenv::answerReportExport(
            [&](cPASaveCSV &dlg) {
                // Every field is set in every case, including those the case does not use, because
                // the dialog comes up with the choices of the case before.
                dlg.findChild<QRadioButton *>(QLatin1String(c.radio))->click();
                dlg.findChild<QLineEdit *>(QStringLiteral("m_edSaveSplit_Lines"))->setText(QLatin1String(c.lines));
                dlg.findChild<QGroupBox *>(QStringLiteral("m_gbRangeSel"))->setChecked(c.rowGroup);
                dlg.findChild<QLineEdit *>(QStringLiteral("m_edRowFrom"))->setText(QString::number(c.rowFrom));
                dlg.findChild<QLineEdit *>(QStringLiteral("m_edRowTo"))->setText(QString::number(c.rowTo));
                dlg.findChild<QGroupBox *>(QStringLiteral("m_gbColSelect"))->setChecked(c.columnGroup);
                dlg.findChild<QLineEdit *>(QStringLiteral("m_edColFrom"))->setText(QString::number(c.colFrom));
                dlg.findChild<QLineEdit *>(QStringLiteral("m_edColTo"))->setText(QString::number(c.colTo));
                testenv::setReportExportName(dlg, path);
            },
            true, &opened);
        QToolButton *save = page->ribbon()->button("bnPaSaveCSV");
        ASSERT_TRUE(save);
        save->click();
        // The dialog opened with the table's counts and the page's proposal.
        EXPECT_EQ(opened.iTotalRows, rows) << c.what;
        EXPECT_EQ(opened.iColumnCount, exported.size()) << c.what;
        EXPECT_EQ(opened.iRangeKind, 1) << c.what;
        // The page keeps the accepted choices for its next export.
        EXPECT_EQ(page->reportOptions().strFileName, path) << c.what;

        // Turns the typed positions into a slice: columns 2..3 give mid(1, 2), which is the second
        // and third exported column.
        const QVector<int> cols = c.columnGroup ? exported.mid(c.colFrom - 1, c.colTo - c.colFrom + 1) : exported;
        QString head;
        for (int col : cols)
            head += proxy->headerData(col, Qt::Horizontal).toString() + QLatin1Char(',');
        if (QLatin1String(c.radio) == QLatin1String("m_rbSaveSplit")) {
            const int per = QByteArray(c.lines).toInt();
            // Division rounded up: 41 rows in parts of 16 give (41 + 15) / 16 = 3 parts, numbered
            // 0 to 2.
            const int parts = (rows + per - 1) / per;
            // A split export leaves the plain name unused, and no file may exist under the number
            // just after the last part.
            EXPECT_FALSE(QFile::exists(path)) << c.what;
            EXPECT_FALSE(QFile::exists(SplitFileName(path, parts))) << c.what;
            for (int p = 0; p < parts; ++p) {
                const QStringList lines = linesOf(SplitFileName(path, p));
                // The last part takes what is left: with 41 rows, part 2 starts at row 32 and
                // holds 9. Each part repeats the header, hence count + 1 lines.
                const int first = p * per, count = qMin(per, rows - first);
                ASSERT_EQ(lines.size(), count + 1) << c.what << p;
                EXPECT_EQ(lines[0], header) << c.what;
                // The first and last row of a part, together with its line count, pin down where
                // the part begins and ends; the rows between are not compared here.
                EXPECT_EQ(lines[1], cellsOf(first, cols)) << c.what << p;
                EXPECT_EQ(lines.last(), cellsOf(first + count - 1, cols)) << c.what << p;
            }
            continue;
        }
        // From here on rows count from 0 and `last` is inclusive. Rows 5..12 become 4..11, and the
        // file must have 11 - 4 + 2 = 9 lines: the header and eight rows.
        const int first = c.rowGroup ? c.rowFrom - 1 : 0;
        const int last = c.rowGroup ? c.rowTo - 1 : rows - 1;
        const QStringList lines = linesOf(path);
        ASSERT_EQ(lines.size(), last - first + 2) << c.what;
        EXPECT_EQ(lines[0], head) << c.what;
        for (int r = first; r <= last; ++r)
            EXPECT_EQ(lines[r - first + 1], cellsOf(r, cols)) << c.what << " row " << r;
    }

    // CSV: the cells quoted for a spreadsheet; the name decides the format.
    // The dialog opens with the last choices (the split).
    const QString csv = folder.file(QStringLiteral("table.CSV"));
    // Set inside the dialog's callback and checked after the click, since the dialog is open only
    // during it. Starting from false also fails the test if the callback does not run. The file's
    // capital .CSV extension has to select the format too.
    bool splitRemembered = false;
    testenv::answerReportExport([&](cPASaveCSV &dlg) {
        splitRemembered = dlg.findChild<QRadioButton *>(QStringLiteral("m_rbSaveSplit"))->isChecked();
        dlg.findChild<QRadioButton *>(QStringLiteral("m_rbSaveAll"))->click();
        testenv::setReportExportName(dlg, csv);
    });
    page->ribbon()->button("bnPaSaveCSV")->click();
    EXPECT_TRUE(splitRemembered);
    const QStringList lines = linesOf(csv);
    ASSERT_EQ(lines.size(), rows + 1);
    EXPECT_TRUE(page->reportOptions().fCsv);
    // Both quoted forms are accepted for the first cell, ="..." and "...", so the check does not
    // depend on which of them that column gets.
    EXPECT_TRUE(lines[1].startsWith(QLatin1String("=\"")) || lines[1].startsWith(QLatin1Char('"'))) << lines[1].toStdString();

    // Cancel writes nothing and keeps the earlier choices.
    const QString none = folder.file(QStringLiteral("none.csv"));
    // The name is typed before the dialog is cancelled, so a page that took over the fields
    // regardless of the answer would be caught by the checks below.
    testenv::answerReportExport([&](cPASaveCSV &dlg) { testenv::setReportExportName(dlg, none); }, false);
    page->ribbon()->button("bnPaSaveCSV")->click();
    EXPECT_FALSE(QFile::exists(none));
    EXPECT_TRUE(page->reportOptions().fCsv);
    // The split was last replaced by "all" in the CSV export, so false here is that export's
    // choice carried through the cancel.
    EXPECT_FALSE(page->reportOptions().fSaveSplit);
}

// Each dialog is cancelled; the test looks at the proposed names and writes no export.
TEST_F(PaExportTest, TheExportsProposeTheFolderSaveAsProposesNeverTheWorkingDirectory)
{
    // Save As of an untitled page proposes the folder of the newest recent
    // capture file, else the document folder; the table export and a result
    // window's save propose their names there too (the table export once
    // proposed the working directory, the result window's a bare ".csv").
    PASubWindow *page = capturedPage();
    ASSERT_TRUE(page);
    ASSERT_TRUE(page->isUntitled());
    const QString name = QFileInfo(page->fileName()).fileName();
    // Cut at the first dot, so the stem carries no extension and can be compared with a proposal
    // whatever extension that one has.
    const QString stem = name.left(name.indexOf(QLatin1Char('.')));
    ASSERT_FALSE(stem.isEmpty());
    const QString docs = folder.documentFolder() + QLatin1Char('/');
    // Only the folder is created; the recent capture file named in the second case is not.
    QDir().mkpath(folder.file(QStringLiteral("runs")));
    // The case without a recent file must run first, because adding one changes the window's
    // environment for the rest of the test.
    const struct {
        const char *what;
        QString recent;   // a capture file used last ("": none)
        QString proposed;
    } cases[] = {
        {"no recent file", QString(), docs},
        {"a recent capture file", folder.file(QStringLiteral("runs/bench.PLW")), folder.file(QStringLiteral("runs/"))},
    };
    for (const auto &c : cases) {
        if (!c.recent.isEmpty())
            win->systemEnv().addRecentCaptureFile(c.recent);
        cPASaveCSVDat opened;
        // No field is changed and the answer is cancel, so `opened` holds the untouched proposal.
        testenv::answerReportExport(nullptr, false, &opened);
        page->ribbon()->button("bnPaSaveCSV")->click();
        // QFileInfo::path() returns the folder without a closing slash, so one is added to match
        // the expected folders, which end with one.
        EXPECT_EQ(QFileInfo(opened.strFileName).path() + QLatin1Char('/'), c.proposed) << c.what;
        EXPECT_EQ(QFileInfo(opened.strFileName).completeBaseName(), stem) << c.what;
        EXPECT_FALSE(opened.strFileName.startsWith(EnvSetting::workingDirectory())) << c.what;
    }
    // The navigator's save proposes the page's name there too (it proposed
    // nothing: the program's current folder).
    page->UpdateStatistics();
    QString navigator;
    // This save uses a plain file dialog instead of the export dialog, so it is answered by the
    // general modal helper. The proposal is read before reject() closes the dialog without a file.
    // value(0) gives an empty string if nothing is selected, which then fails the comparison.
    modalanswer::whenModal([&](QWidget *m) {
        if (auto *fd = qobject_cast<QFileDialog *>(m)) {
            navigator = fd->selectedFiles().value(0);
            fd->reject();
        }
    });
    auto *save = page->findChild<QToolButton *>(QStringLiteral("navSaveButton"));
    ASSERT_TRUE(save);
    // click() has no effect on a disabled button, so the button is enabled whatever state the page
    // left it in.
    save->setEnabled(true);
    save->click();
    // The recent file added by the second case is still the newest, which is why the runs folder
    // is expected here too.
    EXPECT_EQ(navigator, folder.file(QStringLiteral("runs/")) + stem + QStringLiteral("_Navigator.csv"));
}

// Both tables are exported in turn from the same page, each after a real mouse click has made it
// current. The export is asked for through the same button both times, so the current table alone
// decides what is written.
TEST_F(PaExportTest, OnATwoTablePageTheExportWritesTheCurrentTablesRowsUnderItsColumns)
{
    PASubWindow *page = capturedPage(pa::modules::mctp::MctpOverI2cId);
    ASSERT_NE(page, nullptr);
    ASSERT_EQ(page->tableCount(), 2);
    // What a table's rows show with every data byte and no line breaks.
    auto linesOfTable = [&](int t) {
        PAFilterModel *proxy = page->proxy(t);
        const int limit = page->model(t)->ByteLimit();
        page->model(t)->SetByteLimit(0);
        page->model(t)->SetLineBreaks(false);
        // The columns are asked of the page without naming a table, so in the loop below the
        // expected lines are built after the click has made that table current.
        const QVector<int> cols = page->ExportColumns();
        QStringList lines;
        QString header;
        for (int c : cols)
            header += proxy->headerData(c, Qt::Horizontal).toString() + QLatin1Char(',');
        lines << header;
        for (int r = 0; r < proxy->rowCount(); ++r) {
            QStringList cells;
            for (int c : cols)
                cells << proxy->index(r, c).data().toString();
            lines << cells.join(QLatin1Char(','));
        }
        page->model(t)->SetByteLimit(limit);
        page->model(t)->SetLineBreaks(true);
        return lines;
    };
    // The user clicks a record of a table (it becomes the current one) and
    // presses the ribbon's export.
    for (int t : {1, 0}) {
        QTableView *view = page->tableViewOf(t);
        const QModelIndex cell = view->model()->index(2, 1);
        // Item views receive mouse events through their viewport, and visualRect() is in viewport
        // coordinates, so the click has to be sent there. The index comes from the view's own
        // model, as visualRect() requires.
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(cell).center());
        ASSERT_EQ(page->currentTable(), t);
        const QStringList expected = linesOfTable(t);
        // The header and at least three rows, so the clicked row, index 2, exists.
        ASSERT_GT(expected.size(), 3) << t;
        const QString path = folder.file(QStringLiteral("table%1.txt").arg(t));
        cPASaveCSVDat opened;
        testenv::answerReportExport(
            [&](cPASaveCSV &dlg) {
                dlg.findChild<QRadioButton *>(QStringLiteral("m_rbSaveAll"))->click();
                testenv::setReportExportName(dlg, path);
            },
            true, &opened);
        page->ribbon()->button("bnPaSaveCSV")->click();
        EXPECT_EQ(opened.iTotalRows, page->proxy(t)->rowCount()) << t;
        EXPECT_EQ(linesOf(path), expected) << "table " << t;
    }
    // If both tables had the same header, exporting the wrong one would be harder to notice; this
    // shows that the headers tell them apart.
    EXPECT_NE(linesOfTable(0).first(), linesOfTable(1).first());
}

namespace {
// The responder is a plain function without captures, so it leaves the texts here for the test to
// read. The list outlives a test and must be cleared before each use.
QStringList g_warnings;
// Notes the box as "title: text" and returns OK as the button that answers it.
int recordWarning(QMessageBox *box)
{
    g_warnings << box->windowTitle() + QStringLiteral(": ") + box->text();
    return QMessageBox::Ok;
}
} // namespace

// The shortage is simulated by replacing the page's free-space query; the disk itself is not
// filled.
TEST_F(PaExportTest, AnExportIsGivenUpAndItsFileRemovedWhenTheVolumeRunsShortOfSpace)
{
    const QString reference = folder.file(QStringLiteral("reference.txt"));
    PASubWindow *page = pageWithRows(5000, reference, false);
    ASSERT_NE(page, nullptr);
    // The volume has room for the first 2000 rows only.
    int asked = 0;
    // The first three queries report 1 << 33 bytes (8 GiB), the fourth and later ones 1024. The
    // value is widened to qint64 before the shift because 33 is beyond the width of an int. The
    // lambda refers to the local counter, so the probe must be taken off the page before the
    // counter goes out of scope.
    page->setFreeSpaceProbe([&asked](const QString &) { return ++asked <= 3 ? qint64(1) << 33 : qint64(1024); });
    const QString path = folder.file(QStringLiteral("short.txt"));
    testenv::answerReportExport([&](cPASaveCSV &dlg) {
        dlg.findChild<QRadioButton *>(QStringLiteral("m_rbSaveAll"))->click();
        testenv::setReportExportName(dlg, path);
    });
    // The warning box (its title and text), answered with OK.
    g_warnings.clear();
    setMessageBoxResponder(recordWarning);
    page->ribbon()->button("bnPaSaveCSV")->click();
    // The warning may come after the click has returned, so it is waited for, and the responder
    // stays in place until then.
    ASSERT_TRUE(waitUntil([&] { return !g_warnings.isEmpty(); }, 10000));
    setMessageBoxResponder(nullptr);
    page->setFreeSpaceProbe(nullptr);
    EXPECT_EQ(g_warnings, QStringList{QStringLiteral("Save to TXT/CSV file: Failed to save the file!")});
    EXPECT_FALSE(QFile::exists(path));
    // Shows that a low answer was actually given, so the failure is the shortage and not an
    // earlier error.
    EXPECT_GT(asked, 3);
}

// Saves from two result windows: the search hits, whole and as a range, and then the statistics
// records. Both use the same save button name, looked up in the toolbar of the list concerned.
TEST_F(PaExportTest, AResultWindowsSaveWritesItsRowsWithTheDialogsChoices)
{
    PASubWindow *page = capturedPage();
    ASSERT_NE(page, nullptr);
    auto *field = page->findChild<QComboBox *>(QStringLiteral("searchField"));
    ASSERT_TRUE(field);
    field->setCurrentIndex(field->findText(QStringLiteral("Address(7b/10b)")));
    QTest::keyClicks(page->findChild<QLineEdit *>(QStringLiteral("searchEdit")), QStringLiteral("5"));
    // More than three hits are needed so that the range 2..3 is a real part of the list. The
    // search has to be finished as well, or the count could still grow.
    ASSERT_TRUE(waitUntil([&] { return !page->search()->IsSearching() && page->search()->GetFoundCount() > 3; }, 20000));
    cRecordList *hits = page->resultList(0);
    ASSERT_TRUE(hits);
    // The list is filled separately from the search, so its row count has to catch up before it is
    // used as the expected total.
    ASSERT_TRUE(waitUntil([&] { return hits->RowCount() == page->search()->GetFoundCount(); }, 5000));
    const int rows = hits->RowCount();
    if (hits->CurrentRow() < 0)
        hits->view()->setCurrentIndex(hits->model()->index(0, 0));
    ASSERT_GE(hits->CurrentRow(), 0);
    // Joins one row's cells from column `from` to column `to`, both counted from 0 and both
    // included.
    auto cellsOf = [&](int r, int from, int to) {
        QStringList cells;
        for (int c = from; c <= to; ++c)
            cells << hits->model()->index(r, c).data().toString();
        return cells.join(QLatin1Char(','));
    };
    const int columns = hits->ColumnCount();
    ASSERT_GE(columns, 2);

    // For the whole list, from and to are not typed into the dialog but still drive the checks, so
    // they are set to 1 and the row count.
    struct Case {
        bool range;
        int from, to;   // 1-based rows
        int colTo;      // last column, 1-based
        const char *name;
    } cases[] = {{false, 1, rows, columns, "hits.txt"}, {true, 2, 3, 2, "some.txt"}};
    for (const Case &c : cases) {
        const QString path = folder.file(QLatin1String(c.name));
        cPASaveCSVDat opened;
        testenv::answerReportExport(
            [&](cPASaveCSV &dlg) {
                // Without a range only the file name is set, so the first case also tests the
                // choices the dialog opens with. It must run before the case that changes them.
                if (c.range) {
                    dlg.findChild<QRadioButton *>(QStringLiteral("m_rbSaveRange"))->click();
                    dlg.findChild<QGroupBox *>(QStringLiteral("m_gbRangeSel"))->setChecked(true);
                    dlg.findChild<QLineEdit *>(QStringLiteral("m_edRowFrom"))->setText(QString::number(c.from));
                    dlg.findChild<QLineEdit *>(QStringLiteral("m_edRowTo"))->setText(QString::number(c.to));
                    dlg.findChild<QGroupBox *>(QStringLiteral("m_gbColSelect"))->setChecked(true);
                    dlg.findChild<QLineEdit *>(QStringLiteral("m_edColFrom"))->setText(QStringLiteral("1"));
                    dlg.findChild<QLineEdit *>(QStringLiteral("m_edColTo"))->setText(QString::number(c.colTo));
                }
                testenv::setReportExportName(dlg, path);
            },
            true, &opened);
        hits->toolbar()->findChild<QToolButton *>(QStringLiteral("m_btnSaveRptList"))->click();
        EXPECT_EQ(opened.iTotalRows, rows);
        EXPECT_EQ(opened.iColumnCount, columns);
        // The same proposal is expected in both cases: the name accepted in the first one does not
        // replace it.
        EXPECT_EQ(opened.strFileName, folder.documentFolder() + QStringLiteral("/Search List.csv"));
        const QStringList lines = linesOf(path);
        ASSERT_EQ(lines.size(), c.to - c.from + 2) << c.name;
        for (int r = c.from - 1; r < c.to; ++r)
            EXPECT_EQ(lines[r - c.from + 2], cellsOf(r, 0, c.colTo - 1)) << c.name << " row " << r;
    }

    // The statistics window's save writes the records it lists (those of the
    // navigator item chosen).
    page->UpdateStatistics();
    cRecordList *stats = page->resultList(PAResultKind::Statistics);
    ASSERT_TRUE(stats);
    auto *nav = page->findChild<QTreeWidget *>(QStringLiteral("navTreeWidget"));
    ASSERT_TRUE(nav);
    // Steps through the navigator items until one lists at least two records, so the test does not
    // depend on which item that is. The loop ends with that item chosen.
    for (QTreeWidgetItemIterator it(nav); *it && stats->RowCount() < 2; ++it)
        nav->setCurrentItem(*it);
    ASSERT_GT(stats->RowCount(), 1);
    if (stats->CurrentRow() < 0)
        stats->view()->setCurrentIndex(stats->model()->index(0, 0));
    // Collected before the save, so the file is compared with what the window listed when the
    // button was pressed.
    QStringList expected;
    for (int r = 0; r < stats->RowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < stats->ColumnCount(); ++c)
            cells << stats->model()->index(r, c).data().toString();
        expected << cells.join(QLatin1Char(','));
    }
    const QString statsFile = folder.file(QStringLiteral("stats.txt"));
    testenv::answerReportExport([&](cPASaveCSV &dlg) { testenv::setReportExportName(dlg, statsFile); });
    stats->toolbar()->findChild<QToolButton *>(QStringLiteral("m_btnSaveRptList"))->click();
    const QStringList lines = linesOf(statsFile);
    ASSERT_EQ(lines.size(), expected.size() + 1);
    EXPECT_EQ(lines.mid(1), expected);
}

namespace {

// What a report job's wait dialog showed while the export ran, sampled by a
// timer of the GUI thread (so the ticks also prove the event loop turned).
struct WaitWatch {
    int ticks = 0;
    int ticksWithDialog = 0;
    int bestProgress = 0;
    QString linesText;
    QString title;
    // Stays true once the button has been seen, so a later tick that finds it hidden does not undo
    // it.
    bool cancelOffered = false;
    // Called after the fields are updated, so a test's callback may rely on linesText and the
    // others being current. It may also press buttons of the dialog.
    std::function<void(PAWaitStopDlg *)> onTick;
    QTimer timer;
    WaitWatch()
    {
        timer.setInterval(5);
        // The lambda holds a pointer to this object, which is sound because the QTimer member
        // makes the struct impossible to copy or move, and the connection ends with the timer.
        QObject::connect(&timer, &QTimer::timeout, [this] {
            ++ticks;
            auto *dlg = qobject_cast<PAWaitStopDlg *>(QApplication::activeModalWidget());
            if (!dlg)
                return;
            ++ticksWithDialog;
            title = dlg->windowTitle();
            cancelOffered = cancelOffered || dlg->cancelButton()->isVisible();
            // The highest value is kept, so a bar that goes back to a lower value does not lose
            // the progress already seen.
            bestProgress = qMax(bestProgress, dlg->progressBar()->value());
            if (!dlg->messageLabel2()->text().isEmpty())
                linesText = dlg->messageLabel2()->text();
            if (onTick)
                onTick(dlg);
        });
        // Sampling begins on construction, so a watch is created before the click that starts the
        // export and its timer is stopped right after.
        timer.start();
    }
};

} // namespace

// The expected bytes come from SaveTableText(), which wrote the reference before the export, so
// the two ways of writing must agree exactly.
TEST_F(PaExportTest, ALargeTableExportRunsBehindTheWaitDialogAndWritesTheSameFile)
{
    const QString reference = folder.file(QStringLiteral("reference.csv"));
    PASubWindow *page = pageWithRows(50000, reference, true);
    ASSERT_NE(page, nullptr);
    const int rows = page->proxy()->rowCount();

    const QString path = folder.file(QStringLiteral("large.csv"));
    testenv::answerReportExport([&](cPASaveCSV &dlg) {
        dlg.findChild<QRadioButton *>(QStringLiteral("m_rbSaveAll"))->click();
        testenv::setReportExportName(dlg, path);
    });
    WaitWatch watch;
    page->ribbon()->button("bnPaSaveCSV")->click();
    watch.timer.stop();

    // The click returns when the export is over, so these ticks can only have come from an event
    // loop running within it.
    EXPECT_GT(watch.ticksWithDialog, 3);
    EXPECT_EQ(watch.title, QStringLiteral("Processing - Save CSV file"));
    EXPECT_TRUE(watch.cancelOffered);
    EXPECT_GT(watch.bestProgress, 0);
    EXPECT_TRUE(watch.linesText.startsWith(QLatin1String("Process "))) << watch.linesText.toStdString();
    EXPECT_TRUE(watch.linesText.endsWith(QLatin1String(" lines"))) << watch.linesText.toStdString();
    const QByteArray written = testenv::readFile(path);
    EXPECT_EQ(written.count("\r\n"), rows + 1);
    // Compared with == inside EXPECT_TRUE so that a mismatch prints a short note instead of two
    // large files.
    EXPECT_TRUE(written == testenv::readFile(reference)) << "the files differ";
    // The table shows its cells as before (byte limit and line breaks restored).
    EXPECT_EQ(page->model()->ByteLimit(), 8);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

namespace {
QStringList g_cancelNotes;
int recordCancelNote(QMessageBox *box)
{
    g_cancelNotes << box->windowTitle() + QStringLiteral(": ") + box->text();
    return QMessageBox::Ok;
}
} // namespace

// Control passes between two sides: the hook holds the writer at a batch, the watch's timer
// presses the button on the GUI thread, and the semaphore then lets the writer go on and find the
// stop.
TEST_F(PaExportTest, StopEndsALargeExportAtAWholeRowAndWritesNoFurtherPart)
{
    const QString reference = folder.file(QStringLiteral("reference.txt"));
    PASubWindow *page = pageWithRows(50000, reference, false);
    ASSERT_NE(page, nullptr);
    const QStringList all = linesOf(reference);

    // Parts of 40000 rows: Stop comes within the first part.
    const QString path = folder.file(QStringLiteral("stopped.txt"));
    testenv::answerReportExport([&](cPASaveCSV &dlg) {
        dlg.findChild<QRadioButton *>(QStringLiteral("m_rbSaveSplit"))->click();
        dlg.findChild<QLineEdit *>(QStringLiteral("m_edSaveSplit_Lines"))->setText(QStringLiteral("40000"));
        testenv::setReportExportName(dlg, path);
    });
    // The writer waits after each batch until Stop has been pressed (the
    // press always lands within the first part, however fast the writer).
    QSemaphore stopPressed;
    // The token is put back as soon as it is taken, so one press opens the gate for every later
    // batch. This needs the hook to run off the GUI thread, as the press comes from a timer there.
    // The timeout lets the writer continue after 60 seconds if no press comes.
    page->setExportBatchHook([&stopPressed](int) {
        if (stopPressed.tryAcquire(1, 60000))
            stopPressed.release();
    });
    WaitWatch watch;
    bool pressed = false;
    watch.onTick = [&](PAWaitStopDlg *dlg) {
        // Waits until the dialog has shown its line count, so the press comes after some progress
        // has been reported.
        if (!pressed && !watch.linesText.isEmpty() && dlg->cancelButton()->isVisible()) {
            // Set before the click, so a tick that arrives while the click is being handled does
            // not press again.
            pressed = true;
            dlg->cancelButton()->click();
            // Released after the click, so the writer resumes with the stop already requested.
            stopPressed.release();
        }
    };
    g_cancelNotes.clear();
    setMessageBoxResponder(recordCancelNote);
    page->ribbon()->button("bnPaSaveCSV")->click();
    watch.timer.stop();
    // The hook refers to the local semaphore and must be removed before that goes out of scope.
    page->setExportBatchHook(nullptr);
    const bool told = waitUntil([&] { return !g_cancelNotes.isEmpty(); }, 10000);
    setMessageBoxResponder(nullptr);
    ASSERT_TRUE(pressed);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);

    // The first part ends at the row reached, every line whole; no second part.
    const QByteArray bytes = testenv::readFile(SplitFileName(path, 0));
    EXPECT_TRUE(bytes.endsWith("\r\n"));
    const QStringList lines = linesOf(SplitFileName(path, 0));
    ASSERT_GT(lines.size(), 1);
    // 40001 lines would be the header and a full part of 40000 rows, so fewer means that the part
    // was cut short.
    EXPECT_LT(lines.size(), 40001);
    for (int i = 0; i < lines.size(); ++i)
        ASSERT_EQ(lines[i], all[i]) << "line " << i;
    EXPECT_FALSE(QFile::exists(SplitFileName(path, 1)));
    // The user is told that the part holds only some of its rows.
    EXPECT_TRUE(told);
    // The row count in the message leaves out the header line: a file of 5001 lines is reported as
    // holding 5000 rows. Comparing the whole list also shows that the user was told once.
    EXPECT_EQ(g_cancelNotes,
              QStringList{QStringLiteral("Save to TXT/CSV file: Saving was cancelled after 0 complete part file(s); "
                                         "%1 holds the first %2 of its 40000 rows; the later parts were not written.")
                              .arg(QDir::toNativeSeparators(SplitFileName(path, 0)))
                              .arg(lines.size() - 1)});

    // The page exports again afterwards (the stop does not stick).
    const QString again = folder.file(QStringLiteral("again.txt"));
    testenv::answerReportExport([&](cPASaveCSV &dlg) {
        // The range has to be chosen explicitly, since the page still holds the split from the
        // stopped export. Rows 1 to 10 and the header are the first 11 lines of the reference.
        dlg.findChild<QRadioButton *>(QStringLiteral("m_rbSaveRange"))->click();
        dlg.findChild<QGroupBox *>(QStringLiteral("m_gbRangeSel"))->setChecked(true);
        dlg.findChild<QLineEdit *>(QStringLiteral("m_edRowFrom"))->setText(QStringLiteral("1"));
        dlg.findChild<QLineEdit *>(QStringLiteral("m_edRowTo"))->setText(QStringLiteral("10"));
        testenv::setReportExportName(dlg, again);
    });
    page->ribbon()->button("bnPaSaveCSV")->click();
    EXPECT_EQ(linesOf(again), all.mid(0, 11));
}

namespace {
// One place at which to cancel. The batch number is counted over the whole export, not anew for
// each part.
struct CancelCase {
    const char *what;
    bool split;               // parts of 40000 rows
    int holdAtBatch;          // the writer waits for Cancel after this batch (1000 rows each)
};
} // namespace

// The progress box's Cancel: Return and Enter do not press it; a click ends
// the export at a whole row, the file keeps the rows written, and the user
// is told that it holds only part of the rows.
TEST_F(PaExportTest, CancelSaysTheFileHoldsOnlyPartOfTheRowsAndReturnDoesNotCancel)
{
    const QString reference = folder.file(QStringLiteral("reference.txt"));
    PASubWindow *page = pageWithRows(50000, reference, false);
    ASSERT_NE(page, nullptr);
    const QStringList all = linesOf(reference);
    // The header is not a row. The total is above 50000 because the captured rows come on top of
    // the appended ones.
    const int total = all.size() - 1;
    ASSERT_GT(total, 50000);

    // With 1000 rows a batch, batch 3 is 3000 rows into the single file. In the split case batches
    // 1 to 40 fill the first part, so batch 42 falls 2000 rows into the second.
    const CancelCase cases[] = {
        {"whole table", false, 3},
        {"second of two parts", true, 42},
    };
    for (const CancelCase &c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets its own folder, so the listing at the end shows the files of that case
        // and no others.
        QDir(folder.file(QString())).mkdir(QLatin1String(c.what));
        const QString dir = folder.file(QLatin1String(c.what));
        const QString path = dir + QStringLiteral("/cancelled.txt");
        testenv::answerReportExport([&](cPASaveCSV &dlg) {
            if (c.split) {
                dlg.findChild<QRadioButton *>(QStringLiteral("m_rbSaveSplit"))->click();
                dlg.findChild<QLineEdit *>(QStringLiteral("m_edSaveSplit_Lines"))->setText(QStringLiteral("40000"));
            } else {
                dlg.findChild<QRadioButton *>(QStringLiteral("m_rbSaveAll"))->click();
            }
            testenv::setReportExportName(dlg, path);
        });
        // From the batch named on, the writer waits until Cancel has been
        // pressed, so the press lands there however fast the writer is.
        std::atomic<int> batches{0};
        // The batch counter and this flag are atomic because the hook works on them from the
        // writer's side while the GUI timer reads the flag.
        std::atomic<bool> holding{false};
        QSemaphore cancelPressed;
        page->setExportBatchHook([&](int) {
            // The counter is raised before the comparison: for 3, the first two batches pass and
            // the third holds. The flag is set before the wait, which tells the timer that the
            // writer has reached the place to cancel.
            if (++batches < c.holdAtBatch)
                return;
            holding = true;
            if (cancelPressed.tryAcquire(1, 60000))
                cancelPressed.release();
        });
        g_cancelNotes.clear();
        setMessageBoxResponder(recordCancelNote);
        WaitWatch watch;
        bool pressed = false;
        bool returnCancelled = false;
        watch.onTick = [&](PAWaitStopDlg *dlg) {
            auto *cancel = dlg->findChild<QPushButton *>(QStringLiteral("m_bnCancel"));
            // Nothing is pressed until the writer is held, so the dialog cannot finish and close
            // while the keys are being sent.
            if (pressed || !holding || !cancel || !cancel->isVisible())
                return;
            // A stray Return (or Enter) in the box does not cancel.
            QWidget *focus = dlg->focusWidget() ? dlg->focusWidget() : cancel;
            // The keys go to the widget with the focus and then to the dialog itself, because
            // QDialog handles Return on its own by pressing a default button.
            QTest::keyClick(focus, Qt::Key_Return);
            QTest::keyClick(focus, Qt::Key_Enter);
            QTest::keyClick(dlg, Qt::Key_Return);
            // Read before the mouse click, so it can only reflect the keys.
            returnCancelled = dlg->cancelled();
            pressed = true;
            QTest::mouseClick(cancel, Qt::LeftButton);
            cancelPressed.release();
        };
        page->ribbon()->button("bnPaSaveCSV")->click();
        watch.timer.stop();
        page->setExportBatchHook(nullptr);
        const bool told = waitUntil([&] { return !g_cancelNotes.isEmpty(); }, 10000);
        setMessageBoxResponder(nullptr);
        ASSERT_TRUE(pressed);
        EXPECT_FALSE(returnCancelled);
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);

        // The stopped file: the header and whole rows as the reference has
        // them, beyond the finished part of a split export.
        const QString stopped = c.split ? SplitFileName(path, 1) : path;
        // The rows in the finished part, which shift every comparison with the reference below.
        const int before = c.split ? 40000 : 0;
        QStringList files{QFileInfo(stopped).fileName()};
        if (c.split) {
            EXPECT_EQ(linesOf(SplitFileName(path, 0)), all.mid(0, 40001));
            // Put in front because the folder is listed in name order and part 0 comes before part
            // 1.
            files.prepend(QFileInfo(SplitFileName(path, 0)).fileName());
        }
        const QStringList lines = linesOf(stopped);
        ASSERT_GT(lines.size(), 1);
        const int rows = lines.size() - 1;
        EXPECT_LT(before + rows, total);
        EXPECT_EQ(lines.first(), all.first());
        // The first data line is compared with entry 1 + before of the reference: entry 1 for a
        // single file and entry 40001, the row after the first part, for a split one.
        EXPECT_EQ(lines.mid(1), all.mid(1 + before, rows));
        EXPECT_TRUE(testenv::readFile(stopped).endsWith("\r\n"));
        // An exact listing also rules out a further part or a leftover file.
        EXPECT_EQ(QDir(dir).entryList(QDir::Files, QDir::Name), files);
        // The user is told which rows it holds.
        EXPECT_TRUE(told);
        // The split message gives the size of the part being written, not of the table: with 50041
        // rows in total, the second part would have held 10041.
        const QString note =
            c.split ? QStringLiteral("Saving was cancelled after 1 complete part file(s); %1 holds the first %2 of "
                                     "its %3 rows; the later parts were not written.")
                          .arg(QDir::toNativeSeparators(stopped))
                          .arg(rows)
                          .arg(total - 40000)
                    : QStringLiteral("Saving was cancelled: %1 holds the first %2 of the %3 rows only.")
                          .arg(QDir::toNativeSeparators(stopped))
                          .arg(rows)
                          .arg(total);
        EXPECT_EQ(g_cancelNotes, QStringList{QStringLiteral("Save to TXT/CSV file: ") + note});
    }
}
