// The report commands of the remote control on a real logic-analyzer page
// after a demonstration capture: the transition report built, read and saved,
// the measurement report refreshed and read, the view's scale and position
// stored and brought back, the decode report chosen, and a customised report
// built from columns picked by name. The commands go through the server's
// own in-process client, wired as the program wires it.

#include "app/RemoteHandlers.h"
#include "app/WYNMainWindow.h"
#include "la/capture/LaCapture.h"
#include "la/decode/DecoderCatalog.h"
#include "la/decode/LaDecodeHandler.h"
#include "la/decode/LaDecodeReport.h"
#include "la/report/LaCustomizeRptHandler.h"
#include "la/report/LaMeasReport.h"
#include "la/report/LaTransitionReport.h"
#include "la/report/ui/LaReportPane.h"
#include "la/report/ui/LaReportPageSource.h"
#include "la/waveform/ui/WaveformArea.h"
#include "la/window/ui/LaSubWindow.h"
#include "page/ribbon/LaToolBar.h"
#include "sim/core/TrafficScenario.h"
#include "support/LaPageFixture.h"
#include "support/RemoteInProcess.h"

#include <QFile>
#include <QMenu>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>
#include <QToolButton>

#include <cstring>

namespace {

// Drives the report commands as text lines against a real page and checks each answer against the
// model or file behind it. Most tests call capturedPage() for a page with a finished capture, then
// use send() where the kind and status of an answer matter and text() where only its value does.
// In the checks below, kind 0 goes with an accepted command, kind 2 with a refusal and its status
// number, and kind 1 appears once, for a query answered with empty text. Reports are saved in the
// background, so a test waits with savedStatus() before it reads the file.
class RemoteLaReportTest : public LaPageFixture {
protected:
    void SetUp() override
    {
        LaPageFixture::SetUp();
        // The client takes the bare window pointer, so it can be made only after the base SetUp
        // has run.
        remote.reset(new RemoteInProcess(win.get()));
    }
    void TearDown() override
    {
        // The client goes first, because it was built on the window that the base fixture owns. A
        // test that has already reset it does no harm, since resetting an empty unique_ptr does
        // nothing.
        remote.reset();
        LaPageFixture::TearDown();
    }
    RemoteAnswer send(const QString &line) { return remote->send(line); }
    QString text(const QString &line) { return remote->text(line); }
    // A page with the counter's bit 0 labelled, captured from the ribbon.
    LaSubWindow *capturedPage()
    {
        // Failures come back as nullptr, because the gtest ASSERT macros need a function returning
        // void. The callers therefore assert on the result before they use the page.
        LaSubWindow *page = openThrough("bnAddLA");
        if (!page)
            return nullptr;
        // The label goes to the end of the list. The measurement test relies on this when it finds
        // CNT0 at labelCount() - 1.
        page->waveformArea()->onAddSpecifiedLabel(sim::channels::CounterFirst, QStringLiteral("CNT0"));
        page->waveformArea()->emitLabelUpdate();
        // The size is 4 << 20 = 4194304 and has to be set before the start button is clicked for
        // this capture to use it.
        page->captureEngine()->setMemorySize(4 << 20);
        page->ribbon()->button("bnLaStart")->click();
        if (!waitUntil([&] { return !page->isCapturing(); }, 60000))
            return nullptr;
        LaReportPane *pane = page->reports();
        // The end of the capture is not yet the end of the work: the pane still has to put the
        // transition report into the view. Tests that read the report at once would otherwise race
        // with that step.
        if (!waitUntil([&] { return pane->decodeView()->model() == pane->transitionReport(); }, 5000))
            return nullptr;
        return page;
    }
    // Waits for the pane's report save; its status (-1 when none ended).
    int savedStatus(QSignalSpy &spy)
    {
        // The spy is looked at before waiting, because wait() reacts only to a new signal. If the
        // save had already ended, waiting straight away would run the full 30 seconds and return
        // -1.
        if (spy.isEmpty() && !spy.wait(30000))
            return -1;
        // Taking the entry out leaves the spy empty, so the same spy can serve the next save
        // without returning an old status.
        const int s = spy.takeFirst().at(0).toInt();
        return s;
    }

    std::unique_ptr<RemoteInProcess> remote;
};

TEST_F(RemoteLaReportTest, TransitionReportIsBuiltReadAndSaved)
{
    LaSubWindow *page = capturedPage();
    ASSERT_NE(page, nullptr);
    LaReportPane *pane = page->reports();
    WaveformArea *area = page->waveformArea();
    LaTransitionReport *tr = pane->transitionReport();
    // The steps below read row 3 and save rows 2 to 6, and they compare that part with the whole
    // file, so a report of only a few rows would prove nothing.
    ASSERT_GT(tr->rowCount(), 10);
    // Two labels are needed for the chosen columns, and a third makes the "-ALL" report differ in
    // width from the report over two labels.
    ASSERT_GE(area->labelCount(), 3);

    // Reading the report as the view shows it.
    EXPECT_EQ(text("*LA:TRANSITIONREPORT:ROWCOUNT?").toInt(), tr->rowCount());
    EXPECT_EQ(text("*LA:TRANSITIONREPORT:COLUMNCOUNT?").toInt(), tr->columnCount());
    // The parameters are the row and then the column, both counted from 0 as in the model.
    EXPECT_EQ(text("*LA:TRANSITIONREPORT:DATA? 3 1"), tr->index(3, 1).data().toString());
    EXPECT_EQ(text("*LA:TRANSITIONREPORT:COLUMNHEADER? 1"),
              tr->headerData(1, Qt::Horizontal, Qt::DisplayRole).toString());
    // Each line must be refused with its own status, so a client can tell the causes apart: for
    // CURSORPOSITION? a missing cursor gives 14 and an unknown one 13. The lines run while the
    // transition report is shown, which is why the measurement and decode queries are refused as
    // well.
    const struct {
        const char *line;
        quint32 kind, status;
    } refused[] = {
        {"*LA:TRANSITIONREPORT:DATA? 0", 2, 1013},          // one parameter: no cell
        {"*LA:TRANSITIONREPORT:DATA? -1 0", 2, 1013},
        {"*LA:TRANSITIONREPORT:DATA? 0 99", 2, 1013},
        {"*LA:TRANSITIONREPORT:COLUMNHEADER?", 2, 1013},
        {"*LA:TRANSITIONREPORT:CURSORPOSITION?", 2, 14},
        {"*LA:TRANSITIONREPORT:CURSORPOSITION? 1", 2, 13},
        {"*LA:TRANSITIONREPORT:CURSORPOSITION? Cursor1", 2, 13},
        {"*LA:MEASUREMENTREPORT:ROWCOUNT?", 2, 1019},      // not shown
        {"*LA:DECODEREPORT:ROWCOUNT?", 2, 1007},
        {"*LA:DECODEREPORT:NAME?", 2, 1007},                // the decode view is not shown
        {"*LA:TRANSITIONREPORT:SAVE", 2, 1010},
        {"*LA:TRANSITIONREPORT:SAVE x.csv -BEGIN CursorA -END 100", 2, 1021},
        {"*LA:TRANSITIONREPORT:SAVE x.csv -BEGIN CursorA", 2, 1021},
        {"*LA:TRANSITIONREPORT:SAVE x.csv -BEGIN Cursor1 -END CursorB", 2, 1021},
    };
    for (const auto &c : refused)
        EXPECT_TRUE(answers(send(QString::fromLatin1(c.line)), c.kind, c.status)) << c.line;

    // The row at a cursor, by either spelling.
    const qint64 atB = reportRowAtCursor(tr, area->cursorInfo(), 'B');
    // Must be above 0, since toLongLong() turns text that is no number into 0. With an expected
    // row of 0, an error text would pass the two comparisons below.
    EXPECT_GT(atB, 0);
    EXPECT_EQ(text("*LA:TRANSITIONREPORT:CURSORPOSITION? CursorB").toLongLong(), atB);
    EXPECT_EQ(text("*LA:TRANSITIONREPORT:CURSORPOSITION? b").toLongLong(), atB);

    // Saves: CSV by the name's ending in any case, text otherwise; a range
    // between rows, and a cursor with a duration.
    QSignalSpy saved(pane, &LaReportPane::saveFinished);
    const QString csv = folder.file(QStringLiteral("trans.CSV"));
    // The command is answered when the save has begun, not when the file is complete. The quotes
    // keep the path together as one parameter.
    EXPECT_TRUE(answers(send(QStringLiteral("*LA:TRANSITIONREPORT:SAVE \"%1\"").arg(csv)), 0, 0));
    // While the file is written the report is not rebuilt nor the page closed.
    ASSERT_TRUE(pane->isSaving());
    EXPECT_TRUE(answers(send(QStringLiteral("*LA:TRANSITIONREPORT:SELECT -ALL")), 2, 1004));
    EXPECT_TRUE(answers(send(QStringLiteral("*FILE:CLOSE -ALL")), 2, 1004));
    EXPECT_TRUE(answers(send(QStringLiteral("*LA:CAPTURE:START")), 2, 1004));
    // The file may be read only after this wait, and the status 0 tells that the writing
    // succeeded.
    ASSERT_EQ(savedStatus(saved), 0);
    const QByteArray csvText = testenv::readFile(csv);
    EXPECT_TRUE(csvText.startsWith("Timestamp,")) << csvText.left(60).constData();
    // CSV cells are written as ="1", a form that spreadsheets take as text instead of converting
    // it to a number.
    EXPECT_TRUE(csvText.contains(",=\"1\""));
    // The header and the rows are joined by line breaks with none after the last line. A report of
    // 12 rows gives 13 lines and so 12 breaks, the same as the row count.
    EXPECT_EQ(csvText.count('\n'), tr->rowCount());
    const QString part = folder.file(QStringLiteral("part.txt"));
    EXPECT_TRUE(answers(send(QStringLiteral("*LA:TRANSITIONREPORT:SAVE \"%1\" -BEGIN 2 -END 6 -NOHEADER").arg(part)), 0, 0));
    ASSERT_EQ(savedStatus(saved), 0);
    const QByteArray partText = testenv::readFile(part);
    EXPECT_FALSE(partText.contains("=\""));   // plain text cells
    // Rows 2 to 6 are five lines without a header, which makes four breaks. The upper bound leaves
    // room for rows added at the end of the range.
    EXPECT_GE(partText.count('\n'), 4);
    EXPECT_LE(partText.count('\n'), 7);
    EXPECT_LT(partText.size(), csvText.size() / 4);
    const QString span = folder.file(QStringLiteral("span.csv"));
    // Here the end comes from a duration instead of a second row or cursor. Only the status and
    // the file's existence are checked, because the number of rows depends on the captured signal.
    EXPECT_TRUE(answers(send(QStringLiteral("*LA:TRANSITIONREPORT:SAVE \"%1\" -BEGIN CursorA -DURATION 10us").arg(span)),
                        0, 0));
    EXPECT_EQ(savedStatus(saved), 0);
    EXPECT_TRUE(QFile::exists(span));

    // Built again over chosen labels: "-ALL", labels after a first word, and
    // without that word (the first label is taken as the word).
    const QString l0 = area->label(0).name(), l1 = area->label(1).name();
    // The first word "x" is passed over and the two labels after it are used, so there are three
    // columns: the time and one for each label. The lower-case name shows that labels are matched
    // in any case, while the header keeps the label's own spelling.
    EXPECT_TRUE(answers(send(QStringLiteral("*LA:TRANSITIONREPORT:SELECT x %1 %2").arg(l0.toLower(), l1)), 0, 0));
    EXPECT_EQ(tr->columnCount(), 3);
    EXPECT_EQ(tr->headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(), l0);
    EXPECT_EQ(tr->headerData(2, Qt::Horizontal, Qt::DisplayRole).toString(), l1);
    // Without a leading word l0 is used up in its place. Only l1 remains, which gives two columns.
    EXPECT_TRUE(answers(send(QStringLiteral("*LA:TRANSITIONREPORT:SELECT %1 %2").arg(l0, l1)), 0, 0));
    EXPECT_EQ(tr->columnCount(), 2);
    EXPECT_EQ(tr->headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(), l1);
    const int rowsOfOne = tr->rowCount();
    // One unknown label refuses the whole command. The report must keep the columns and rows of
    // the previous selection, not be left half rebuilt.
    EXPECT_TRUE(answers(send(QStringLiteral("*LA:TRANSITIONREPORT:SELECT x %1 NOSUCH").arg(l0)), 2, 1020));
    EXPECT_EQ(tr->columnCount(), 2);
    EXPECT_EQ(tr->rowCount(), rowsOfOne);
    // "-ALL" wins over the label named after it: the report gets a column for each label and one
    // for the time.
    EXPECT_TRUE(answers(send(QStringLiteral("*LA:TRANSITIONREPORT:SELECT -ALL %1").arg(l0)), 0, 0));
    EXPECT_EQ(tr->columnCount(), area->labelCount() + 1);
    EXPECT_EQ(pane->reportKind(), LaReportPane::KindTransition);
    EXPECT_EQ(pane->decodeView()->model(), tr);
    EXPECT_TRUE(answers(send(QStringLiteral("*LA:DECODEREPORT:NAME?")), 2, 1007));
}

TEST_F(RemoteLaReportTest, AWindowClosedDuringAReportSaveLetsTheFileBeWrittenFirst)
{
    // The writer reads the page's labels and samples on its thread: the page
    // going (here with the whole window) waits for the file to be complete
    // instead of pulling the labels from under it.
    LaSubWindow *page = capturedPage();
    ASSERT_NE(page, nullptr);
    LaTransitionReport *tr = page->reports()->transitionReport();
    // The count is taken now, because the report goes with the window and cannot be asked
    // afterwards.
    const int rows = tr->rowCount();
    ASSERT_GT(rows, 10);
    const QString csv = folder.file(QStringLiteral("closing.csv"));
    ASSERT_TRUE(answers(send(QStringLiteral("*LA:TRANSITIONREPORT:SAVE \"%1\"").arg(csv)), 0, 0));
    // Without a save still running, the window would close in the ordinary way and the wait would
    // not be tested.
    ASSERT_TRUE(page->reports()->isSaving());
    // The client holds on to the window, so it has to go before the window does.
    remote.reset();
    win.reset();
    // No signal is waited for: once the window's destruction has returned, the file must already
    // be complete. A missing line would mean that the writer was cut off.
    const QByteArray text = testenv::readFile(csv);
    EXPECT_TRUE(text.startsWith("Timestamp,"));
    EXPECT_EQ(text.count('\n'), rows);
}

TEST_F(RemoteLaReportTest, TransitionSaveOptionsShapeTheFile)
{
    LaSubWindow *page = capturedPage();
    ASSERT_NE(page, nullptr);
    LaReportPane *pane = page->reports();
    LaTransitionReport *tr = pane->transitionReport();
    ASSERT_GT(tr->rowCount(), 10);
    QSignalSpy saved(pane, &LaReportPane::saveFinished);
    // The options after the file name, and what the written file then holds.
    const struct {
        const char *options;
        bool header, timestamps;
        int lines;   // data lines; -1: every row of the report
    } cases[] = {
        {"", true, true, -1},
        {"-NOHEADER", false, true, -1},
        {"-NOTS", true, false, -1},
        {"-nots -noheader", false, false, -1},
        {"-BEGIN 2 -END 6", true, true, 5},
        {"-BEGIN 2 -END 6 -NOHEADER", false, true, 5},
    };
    // rangeLines holds the line count of the last case with a range, and -1 until there is one.
    int k = 0, rangeLines = -1;
    for (const auto &c : cases) {
        // Each case gets its own file, so content left by an earlier case cannot satisfy a later
        // check.
        const QString path = folder.file(QStringLiteral("opt%1.txt").arg(k++));
        // Both values go into one arg() call, which fills them in a single pass. A percent sign in
        // the path is then not taken for a placeholder. The first case has no options and leaves
        // only a blank after the name.
        ASSERT_TRUE(answers(send(QStringLiteral("*LA:TRANSITIONREPORT:SAVE \"%1\" %2").arg(path, c.options)), 0, 0))
            << c.options;
        ASSERT_EQ(savedStatus(saved), 0) << c.options;
        const QList<QByteArray> lines = testenv::readFile(path).split('\n');
        ASSERT_FALSE(lines.isEmpty()) << c.options;
        // With -NOTS the time column is missing from the header too, so a header may start with
        // the first label's name instead of "Timestamp".
        const bool headed = lines.first().startsWith("Timestamp") || lines.first().startsWith(tr->headerData(1,
                                Qt::Horizontal, Qt::DisplayRole).toString().toLocal8Bit());
        EXPECT_EQ(headed, c.header) << c.options << ": " << lines.first().constData();
        // The first data line: a time with its unit in the first cell, or the first label's value.
        const QByteArray data = lines.value(c.header ? 1 : 0);
        // Time units such as ns, us, ms and s all end in "s", while a label's value such as 1 does
        // not. The last letter of the first cell therefore tells whether the time column is there.
        EXPECT_EQ(data.split(',').value(0).trimmed().endsWith("s"), c.timestamps) << c.options << ": " << data.constData();
        // The text has no break after its last line, so the split yields no empty extra entry. A
        // header and five rows give 6 lines and 5 data lines.
        const int dataLines = lines.size() - (c.header ? 1 : 0);
        if (c.lines < 0) {
            EXPECT_EQ(dataLines, tr->rowCount()) << c.options;
        } else {
            // The rows from 2 to 6 (and the row that ends the range).
            EXPECT_GE(dataLines, c.lines - 1) << c.options;
            // For rows 2 to 6 this allows 4 to 6 lines, as the row that closes the range may or
            // may not be counted.
            EXPECT_LE(dataLines, c.lines + 1) << c.options;
            // The two range cases differ only in the header, so both must hold the same number of
            // rows.
            if (rangeLines >= 0)
                EXPECT_EQ(dataLines, rangeLines) << c.options;
            rangeLines = dataLines;
        }
    }
}

TEST_F(RemoteLaReportTest, MeasurementReportIsRefreshedReadAndSaved)
{
    LaSubWindow *page = capturedPage();
    ASSERT_NE(page, nullptr);
    LaReportPane *pane = page->reports();
    WaveformArea *area = page->waveformArea();

    // The measurement report gives no cells until REFRESH has brought it into view.
    EXPECT_TRUE(answers(send(QStringLiteral("*LA:MEASUREMENTREPORT:DATA? 0 0")), 2, 1019));
    EXPECT_TRUE(answers(send(QStringLiteral("*LA:MEASUREMENTREPORT:REFRESH")), 0, 0));
    EXPECT_EQ(pane->reportKind(), LaReportPane::KindMeasurement);
    LaMeasReport *meas = pane->measurementReport();
    // An edge count of the counter's bit over the capture.
    meas->setData(meas->index(0, 0), 3);
    // Column 1 takes the label by its place in the list. The last place is CNT0, which
    // capturedPage() added at the end.
    meas->setData(meas->index(0, 1), area->labelCount() - 1);
    ASSERT_TRUE(meas->waitForCalculation(20000));
    ASSERT_TRUE(meas->isResultValid(0));
    // Row 250 has no measurement set up. The first refused line below depends on that.
    ASSERT_FALSE(meas->isResultValid(250));

    EXPECT_EQ(text("*LA:MEASUREMENTREPORT:ROWCOUNT?").toInt(), meas->rowCount());
    EXPECT_EQ(text("*LA:MEASUREMENTREPORT:COLUMNCOUNT?").toInt(), meas->columnCount());
    EXPECT_EQ(text("*LA:MEASUREMENTREPORT:DATA? 0 8"), meas->index(0, 8).data().toString());
    // Two empty texts would also be equal, so the value compared above must not be empty.
    EXPECT_FALSE(meas->index(0, 8).data().toString().isEmpty());
    EXPECT_EQ(text("*LA:MEASUREMENTREPORT:COLUMNHEADER? 0"),
              meas->headerData(0, Qt::Horizontal, Qt::DisplayRole).toString());
    // The statuses differ from those of the transition report: a row without a result gives 1004,
    // while a column out of range gives 1013. The last line shows that the transition report is
    // refused in turn while the measurement report is shown.
    const struct {
        const char *line;
        quint32 status;
    } refused[] = {
        {"*LA:MEASUREMENTREPORT:DATA? 250 0", 1004},   // beyond the measured rows
        {"*LA:MEASUREMENTREPORT:DATA? 0", 1004},     // one parameter: row -1
        {"*LA:MEASUREMENTREPORT:DATA? 0 99", 1013},
        {"*LA:MEASUREMENTREPORT:COLUMNHEADER? -1", 1013},
        {"*LA:MEASUREMENTREPORT:SAVE", 1010},
        {"*LA:TRANSITIONREPORT:ROWCOUNT?", 1018},
    };
    for (const auto &c : refused)
        EXPECT_TRUE(answers(send(QString::fromLatin1(c.line)), 2, c.status)) << c.line;

    // While the values are computed again, a cell has no answer yet.
    meas->setData(meas->index(0, 0), 3);
    // The calculation may be over before this line is reached, so the refusal is checked only
    // while it is still running.
    if (meas->isCalculating())
        EXPECT_TRUE(answers(send(QStringLiteral("*LA:MEASUREMENTREPORT:DATA? 0 8")), 2, 1004));
    // The save below must find a finished value in column 8, because the file is searched for that
    // text.
    ASSERT_TRUE(meas->waitForCalculation(20000));

    QSignalSpy saved(pane, &LaReportPane::saveFinished);
    const QString path = folder.file(QStringLiteral("meas.csv"));
    // A range that is no row or cursor does not stop this save, whereas the transition report
    // refuses such a range with 1021.
    EXPECT_TRUE(answers(send(QStringLiteral("*LA:MEASUREMENTREPORT:SAVE \"%1\" -BEGIN word -END 5").arg(path)), 0, 0));
    ASSERT_EQ(savedStatus(saved), 0);
    const QByteArray csv = testenv::readFile(path);
    EXPECT_TRUE(csv.contains(meas->index(0, 8).data().toString().toUtf8())) << csv.left(200).constData();
}

TEST_F(RemoteLaReportTest, TriggerStateAndViewScaleAndPositionStoredAndRestored)
{
    LaSubWindow *page = capturedPage();
    ASSERT_NE(page, nullptr);
    WaveformArea *area = page->waveformArea();
    // After the capture the view tells whether it holds a trigger position.
    area->m_trigValid = true;
    EXPECT_EQ(text("*LA:CAPTURE:TRIGGERED?"), QStringLiteral("1"));
    area->m_trigValid = false;
    EXPECT_EQ(text("*LA:CAPTURE:TRIGGERED?"), QStringLiteral("0"));
    ASSERT_TRUE(answers(send(QStringLiteral("*LA:WAVEFORM:SCALE 10us")), 0, 0));
    const int index = area->timeDivIndex();
    // Three spans from the start is a position clearly different from 0, where the view is moved
    // later.
    area->setViewStart(area->span() * 3);
    const quint64 start = area->viewStart();

    EXPECT_TRUE(answers(send(QStringLiteral("*LA:WAVEFORM:STORE -pos -SCALE")), 0, 0));
    // An unknown option alone is refused, as is a RESTORE without options. Neither may disturb the
    // stored pair, which the restores further down still have to find.
    EXPECT_TRUE(answers(send(QStringLiteral("*LA:WAVEFORM:STORE -FAST")), 2, 1015));
    EXPECT_TRUE(answers(send(QStringLiteral("*LA:WAVEFORM:RESTORE")), 2, 1015));
    ASSERT_TRUE(answers(send(QStringLiteral("*LA:WAVEFORM:SCALE 1ms")), 0, 0));
    // If the scale had not changed, the restore below would pass without doing anything.
    ASSERT_NE(area->timeDivIndex(), index);
    area->setViewStart(0);

    // The scale alone: the position stays where it was moved to.
    EXPECT_TRUE(answers(send(QStringLiteral("*LA:WAVEFORM:RESTORE -SCALE")), 0, 0));
    EXPECT_EQ(area->timeDivIndex(), index);
    EXPECT_NE(area->viewStart(), start);
    // The leading word is passed over here as well. The scale was restored first, and the position
    // must now come back exactly.
    EXPECT_TRUE(answers(send(QStringLiteral("*LA:WAVEFORM:RESTORE x -POS")), 0, 0));
    EXPECT_EQ(area->viewStart(), start);
}

TEST_F(RemoteLaReportTest, DecodeAndCustomisedReportsByName)
{
    LaSubWindow *page = capturedPage();
    ASSERT_NE(page, nullptr);
    LaReportPane *pane = page->reports();
    WaveformArea *area = page->waveformArea();

    // Every fetch command needs the list that PREPARE makes.
    for (const char *line : {"*LA:CUSTOMIZEDREPORT:FETCH:LABELLIST?", "*LA:CUSTOMIZEDREPORT:FETCH:COLUMNLIST? CNT0",
                             "*LA:CUSTOMIZEDREPORT:FETCH:CLEARSELECT", "*LA:CUSTOMIZEDREPORT:FETCH:SELECT CNT0",
                             "*LA:CUSTOMIZEDREPORT:FETCH:APPLY"})
        EXPECT_TRUE(answers(send(QString::fromLatin1(line)), 2, 1029)) << line;

    // A UART decoder row, added as the add menu adds one.
    EXPECT_TRUE(answers(send(QStringLiteral("*LA:DECODEREPORT:COUNT?")), 2, 1007));
    area->setQuietDecode(true);   // the decoder's settings dialog is not asked
    // The quiet mode is switched on only around this call, so that no dialog stops the test.
    ASSERT_TRUE(area->onAddDefaultProtocol(QStringLiteral("UART")));
    area->setQuietDecode(false);
    // The new decoder row is the last in the list. Its name is read from the label, not assumed.
    const int row = area->labelCount() - 1;
    const QString bus = area->label(row).name();
    ASSERT_TRUE(waitUntil([&] { return !area->isDecodeBusy(); }, 30000));
    // The result is not used: after a timeout the assertions below fail and print the counts that
    // were found.
    waitUntil([&] { return area->decodeReportNames().size() == 1 && pane->decodeMenu()->actions().size() == 2; }, 10000);

    ASSERT_EQ(area->decodeReportNames().size(), 1);
    const int entries = pane->decodeMenu()->actions().size();
    ASSERT_EQ(entries, 2);   // the decoder and the customised report
    EXPECT_TRUE(answers(send(QStringLiteral("*LA:DECODEREPORT:SELECT -1")), 2, 1014));
    // With one decoder, index 0 is the only one that can be chosen. The customised report shares
    // the menu but not this numbering.
    EXPECT_TRUE(answers(send(QStringLiteral("*LA:DECODEREPORT:SELECT 1")), 2, 1014));   // the customised entry
    EXPECT_TRUE(answers(send(QStringLiteral("*LA:DECODEREPORT:SELECT")), 2, 1015));
    EXPECT_TRUE(answers(send(QStringLiteral("*LA:DECODEREPORT:SELECT 0")), 0, 0));
    // SELECT is answered before the view has its model, so both the kind and the model are waited
    // for.
    ASSERT_TRUE(waitUntil([&] { return pane->reportKind() == LaReportPane::KindDecode && pane->decodeView()->model(); },
                          10000));
    ASSERT_TRUE(waitUntil([&] { return !area->isDecodeBusy(); }, 30000));
    EXPECT_EQ(text("*LA:DECODEREPORT:NAME?"), area->decodeReportNames().first());
    EXPECT_EQ(text("*LA:DECODEREPORT:COUNT?"), QStringLiteral("1"));
    QAbstractItemModel *decoded = pane->decodeView()->model();
    EXPECT_EQ(text("*LA:DECODEREPORT:ROWCOUNT?").toInt(), decoded->rowCount());
    EXPECT_EQ(text("*LA:DECODEREPORT:COLUMNCOUNT?").toInt(), decoded->columnCount());
    // The decoder may find nothing in this signal, and then there is no cell to compare.
    if (decoded->rowCount() > 0)
        EXPECT_EQ(text("*LA:DECODEREPORT:DATA? 0 0"), decoded->index(0, 0).data().toString());
    EXPECT_TRUE(answers(send(QStringLiteral("*LA:DECODEREPORT:DATA? 0")), 2, 1013));

    // The columns a client can pick: a channel label is one whole column, the
    // decoder row offers its fields.
    EXPECT_TRUE(answers(send(QStringLiteral("*LA:CUSTOMIZEDREPORT:FETCH:PREPARE")), 0, 0));
    QStringList labels = text("*LA:CUSTOMIZEDREPORT:FETCH:LABELLIST?").split(QLatin1Char(','));
    EXPECT_TRUE(labels.contains(QStringLiteral("CNT0")));
    EXPECT_TRUE(labels.contains(bus));
    // removeDuplicates() returns how many entries it took out, so 0 means the names were unique.
    // That matters because the fetch commands pick labels by name.
    EXPECT_EQ(labels.removeDuplicates(), 0);
    // A channel label has no fields to list and is refused with 1033. The lower-case spelling
    // below is not the same label here: it gets an empty answer instead, unlike in the transition
    // report's SELECT.
    EXPECT_TRUE(answers(send(QStringLiteral("*LA:CUSTOMIZEDREPORT:FETCH:COLUMNLIST? CNT0")), 2, 1033));
    EXPECT_TRUE(answers(send(QStringLiteral("*LA:CUSTOMIZEDREPORT:FETCH:COLUMNLIST? cnt0")), 1, 0, ""));
    EXPECT_TRUE(answers(send(QStringLiteral("*LA:CUSTOMIZEDREPORT:FETCH:COLUMNLIST?")), 2, 1015));
    const QStringList fields = text(QStringLiteral("*LA:CUSTOMIZEDREPORT:FETCH:COLUMNLIST? \"%1\"").arg(bus)).split(QLatin1Char(','));
    // Splitting an empty text gives a list with one empty entry, so the first entry is checked and
    // not the list's size.
    ASSERT_FALSE(fields.first().isEmpty());
    EXPECT_EQ(fields, decoderFieldNames(area, row));

    // The order of the lines matters: the first one picks the bus field and CNT0, and the second
    // is refused with 1032 because CNT0 is already picked. An empty label or field name gives
    // 1030, an unknown field 1031. The refused lines must add nothing, as the two columns checked
    // after APPLY show.
    const struct {
        QString line;
        quint32 kind, status;
    } picks[] = {
        {QStringLiteral("*LA:CUSTOMIZEDREPORT:FETCH:SELECT \"%1:%2\" CNT0").arg(bus, fields.first()), 0, 0},
        {QStringLiteral("*LA:CUSTOMIZEDREPORT:FETCH:SELECT CNT0"), 2, 1032},
        {QStringLiteral("*LA:CUSTOMIZEDREPORT:FETCH:SELECT :Data"), 2, 1030},
        {QStringLiteral("*LA:CUSTOMIZEDREPORT:FETCH:SELECT \"%1:\"").arg(bus), 2, 1030},
        {QStringLiteral("*LA:CUSTOMIZEDREPORT:FETCH:SELECT \"%1:NoSuchField\"").arg(bus), 2, 1031},
        {QStringLiteral("*LA:CUSTOMIZEDREPORT:FETCH:SELECT"), 2, 1015},
    };
    for (const auto &p : picks)
        EXPECT_TRUE(answers(send(p.line), p.kind, p.status)) << p.line.toStdString();

    // Applied: the columns in the list's order (CNT0 before the bus), not in the
    // order they were picked.
    EXPECT_TRUE(answers(send(QStringLiteral("*LA:CUSTOMIZEDREPORT:FETCH:APPLY")), 0, 0));
    LaCustomizeRptHandler *custom = pane->customReport();
    // APPLY only starts the build. The model reaches the view later still, hence the second wait.
    ASSERT_TRUE(custom->waitForBuild(60000));
    ASSERT_TRUE(waitUntil([&] { return pane->decodeView()->model() == custom->reportModel(); }, 10000));
    ASSERT_EQ(custom->columns().size(), 2);
    EXPECT_TRUE(custom->columns().at(0).isSignal());
    // The order member keeps the place in which a column was picked: CNT0 was named second and has
    // 1, the bus field was named first and has 0, although CNT0 stands first in the report.
    EXPECT_EQ(custom->columns().at(0).order, 1);
    EXPECT_EQ(custom->columns().at(1).order, 0);
    EXPECT_EQ(text("*LA:DECODEREPORT:NAME?"), QStringLiteral("Customized Report"));
    QAbstractItemModel *report = custom->reportModel();
    // The report has one column more than the two picked, so 2 is the last valid index and the
    // header query for 3 is refused.
    EXPECT_EQ(text("*LA:CUSTOMIZEDREPORT:COLUMNCOUNT?").toInt(), 3);
    EXPECT_EQ(text("*LA:CUSTOMIZEDREPORT:ROWCOUNT?").toInt(), report->rowCount());
    EXPECT_EQ(text("*LA:CUSTOMIZEDREPORT:COLUMNHEADER? 1"),
              report->headerData(1, Qt::Horizontal, Qt::DisplayRole).toString());
    EXPECT_TRUE(answers(send(QStringLiteral("*LA:CUSTOMIZEDREPORT:COLUMNHEADER? 3")), 2, 1013));
    ASSERT_GT(report->rowCount(), 0);
    EXPECT_EQ(text("*LA:CUSTOMIZEDREPORT:DATA? 0 1"), report->index(0, 1).data().toString());

    // Saved to CSV; the selection cleared and picked again.
    QSignalSpy saved(pane, &LaReportPane::saveFinished);
    const QString path = folder.file(QStringLiteral("custom.csv"));
    EXPECT_TRUE(answers(send(QStringLiteral("*LA:CUSTOMIZEDREPORT:SAVE \"%1\" -NOTS").arg(path)), 0, 0));
    ASSERT_EQ(savedStatus(saved), 0);
    EXPECT_GT(testenv::readFile(path).count('\n'), 0);
    EXPECT_TRUE(answers(send(QStringLiteral("*LA:CUSTOMIZEDREPORT:FETCH:CLEARSELECT")), 0, 0));
    // CNT0 is accepted again because the selection was cleared; without that it would be refused
    // with 1032 as above. The list from PREPARE is still there after APPLY, so it need not be
    // prepared again.
    EXPECT_TRUE(answers(send(QStringLiteral("*LA:CUSTOMIZEDREPORT:FETCH:SELECT CNT0")), 0, 0));
}

} // namespace

namespace {

TEST_F(RemoteLaReportTest, TriggerProgramsAreImportedFromJsonFiles)
{
    // No capture is needed here, since the trigger program goes into the capture settings of a
    // page that has just been opened.
    LaSubWindow *page = openThrough("bnAddLA");
    ASSERT_NE(page, nullptr);
    LaCapture *capture = page->captureEngine();
    const QByteArray i3c = R"({"importSchema": "Trigger", "protocol": "MIPI I3C",
        "protocol config": {"Channel": {"SCK": 3, "SDA": 5}},
        "clause trigger": [{"Event": {"Address": {"value": "50", "R/W": "w"}}},
                           {"Event": {"Data": [{"value": "A5"}]}, "false branch to": 0}]})";
    const QString file = folder.file(QStringLiteral("trigger.json"));
    struct Case {
        const char *name;
        QByteArray content;
        int trigType;
        quint32 kind, status;
    };
    // The same I3C document appears twice: with trigger type 2 it is refused, with 32 it is
    // applied. The file contents cover the steps before that: text that is no JSON, a wrong schema
    // and a wrong protocol. The last case puts a UTF-8 byte-order mark in front and blanks behind,
    // which must not make it invalid.
    const Case cases[] = {
        {"not JSON", "{\"importSchema\": \"Trigger\",", 32, 2, 1016},
        {"only a byte-order mark", "\xEF\xBB\xBF", 32, 2, 1016},
        {"empty", "", 32, 2, 1016},
        {"no trigger document", R"({"importSchema": "PA Setting", "protocol": "MIPI I3C"})", 32, 2, 1016},
        {"another protocol", R"({"importSchema": "Trigger", "protocol": "I2C"})", 32, 2, 1015},
        {"I3C program, trigger not I3C", i3c, 2, 2, 1015},
        {"I3C program with a mark and blanks after it", "\xEF\xBB\xBF" + i3c + " \r\n", 32, 0, 0},
    };
    for (const Case &c : cases) {
        // The stored program is emptied before each load, so whatever is found afterwards was put
        // there by this case alone.
        capture->setImportedTriggerJson(QByteArray());
        capture->trigRecord().i32TrigType = c.trigType;
        ASSERT_TRUE(testenv::writeFile(file, c.content));
        EXPECT_TRUE(answers(send(QStringLiteral("*LA:TRIGGER:JSON:LOAD \"%1\"").arg(file)), c.kind, c.status)) << c.name;
        // Only an applied program is kept, without its mark and trailing blanks.
        EXPECT_EQ(capture->importedTriggerJson(), c.status == 0 ? i3c : QByteArray()) << c.name;
    }
    // A file that does not exist gives 1010, while a missing name gives 1015. The report SAVE
    // commands use 1010 for a missing name.
    EXPECT_TRUE(answers(send(QStringLiteral("*LA:TRIGGER:JSON:LOAD \"%1.none\"").arg(file)), 2, 1010));
    EXPECT_TRUE(answers(send(QStringLiteral("*LA:TRIGGER:JSON:LOAD")), 2, 1015));
}

} // namespace
