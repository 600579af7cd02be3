// "VISA Flow Editor": per-brand edits kept until OK and saved in brand order,
// the step tables and what they store, stored flows that cannot be used,
// import and export through the file dialogs, the address checks, and
// connecting and running steps against a simulated oscilloscope without the
// dialog freezing (Stop ends a run); opened from the route dialog's button.

#include "dso/DsoSimRig.h"

#include "core/settings/EnvSetting.h"
#include "core/settings/SettingsPaths.h"
#include "dso/DsoActivity.h"
#include "dso/DsoFlow.h"
#include "dso/DsoRecords.h"
#include "dso/DsoSettings.h"
#include "dso/ui/DsoFlowDlg.h"
#include "dso/ui/DsoStackRouteDlg.h"
#include "widgets/kVMessageBox.h"

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

using namespace DsoStackV2;

namespace {

// Drives the editor as a user would, through its named buttons, tables and combo boxes, and checks
// the transcript, the tables and the flow files. Each test starts from fresh settings without
// stored flows, and modal dialogs are answered by code arranged before the click that opens them.
class FlowDlg : public ::testing::Test
{
protected:
    void SetUp() override
    {
        dsotest::freshSettings();
        // A flow file left by an earlier test would be loaded in place of the built-in flow, so
        // the folder is emptied before and after each test.
        QDir(flowFolder()).removeRecursively();
        // The editor loads its VISA library from the folder of the test program.
        setVisaLibraryFolder(QCoreApplication::applicationDirPath());
        // Message boxes are answered and recorded for every test here, so an unexpected one shows
        // up in asked() instead of waiting for a user.
        KvBoxResponder::enable();
    }
    void TearDown() override
    {
        KvBoxResponder::disable();
        QDir(flowFolder()).removeRecursively();
    }
    template <class T>
    static T *w(QWidget &d, const char *name)
    {
        T *c = d.findChild<T *>(QLatin1String(name));
        // EXPECT and not ASSERT, because ASSERT needs a function returning void. After a failure
        // the caller gets the null pointer, and the message names the widget.
        EXPECT_NE(c, nullptr) << name;
        return c;
    }
    static void click(QWidget &d, const char *name) { QTest::mouseClick(w<QPushButton>(d, name), Qt::LeftButton); }
    static DsoConnectParams brand(int id, int kind = Usb)
    {
        DsoConnectParams p;
        p.brandId = id;
        p.resource.kind = kind;
        return p;
    }
    static QStringList logLines(QWidget &d)
    {
        QStringList out;
        // Each line behind its time stamp and two blanks.
        for (const QString &l : w<QPlainTextEdit>(d, "teLog")->toPlainText().split(QLatin1Char('\n')))
            out << l.mid(14);
        // Drops the first 14 characters, twelve of time stamp and two blanks. A line that came
        // from a line feed inside logged data has no stamp and loses its first 14 characters as
        // well.
        return out;
    }
    static void selectBrand(QWidget &d, int id)
    {
        QComboBox *cb = w<QComboBox>(d, "cbBrand");
        // The brand is found by its id, not its position. An id the combo does not offer gives -1
        // and clears the selection, so tests pass only offered brands.
        cb->setCurrentIndex(cb->findData(id));
    }
    // The cell must already have an item. Setting its text changes the table directly, without
    // opening a cell editor.
    static void setCell(QTableWidget *t, int row, int col, const QString &text) { t->item(row, col)->setText(text); }
    static void whenModal(std::function<void(QWidget *)> answer)
    {
        // The timer fires only when an event loop runs, which is the modal dialog's own loop. So
        // this must be called before the click that opens the dialog, since that click does not
        // return until the dialog closes.
        QTimer::singleShot(0, [answer]() { answer(QApplication::activeModalWidget()); });
    }
    // Answers the file dialog that opens next with `path`.
    static void chooseFile(const QString &path, QString *proposed = nullptr, QString *title = nullptr)
    {
        // The two pointers are copied and written to later, while the dialog is open. The
        // variables behind them must live until the click that opens it returns.
        whenModal([path, proposed, title](QWidget *m) {
            auto *fd = qobject_cast<QFileDialog *>(m);
            // With no modal widget open, or one of another kind, the cast gives null and the test
            // fails here. ASSERT can be used because the lambda returns nothing.
            ASSERT_NE(fd, nullptr);
            if (proposed)
                *proposed = fd->selectedFiles().value(0);
            if (title)
                *title = fd->windowTitle();
            // These are the object names of Qt's own file dialog widgets, so this works only with
            // that dialog and not with the platform's native one.
            fd->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))->setText(path);
            QDialogButtonBox *box = fd->findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"));
            // An export dialog has a Save button and an import dialog an Open button, so one
            // helper serves both.
            QPushButton *b = box->button(QDialogButtonBox::Save) ? box->button(QDialogButtonBox::Save) : box->button(QDialogButtonBox::Open);
            QTest::mouseClick(b, Qt::LeftButton);
        });
    }
};

} // namespace

TEST_F(FlowDlg, FormAndTables)
{
    DsoFlowDlg d(brand(BrandRohdeSchwarz));
    EXPECT_EQ(d.windowTitle(), QStringLiteral("VISA Flow Editor"));
    EXPECT_EQ(d.size(), QSize(1154, 660));
    QStringList brands;
    for (int i = 0; i < w<QComboBox>(d, "cbBrand")->count(); ++i)
        brands << w<QComboBox>(d, "cbBrand")->itemText(i);
    EXPECT_EQ(brands, (QStringList{"Tektronix", "Agilent", "Keysight", "LeCroy", "HAMEG", "Rohde & Schwarz", "GwInstek"}));
    EXPECT_EQ(w<QComboBox>(d, "cbBrand")->currentText(), QStringLiteral("Rohde & Schwarz"));
    EXPECT_EQ(w<QTabWidget>(d, "tabPhases")->tabText(1), QStringLiteral("2. Wait For Capture"));
    QTableWidget *t = w<QTableWidget>(d, "twInit");
    QStringList headers;
    for (int c = 0; c < t->columnCount(); ++c)
        headers << t->horizontalHeaderItem(c)->text();
    EXPECT_EQ(headers, (QStringList{"On", "Label", "Command", "Query", "Delay ms", "Expect (a|b)", "Skip", "Result"}));
    EXPECT_EQ(t->columnWidth(2), 280);
    EXPECT_EQ(t->horizontalHeaderItem(6)->toolTip(), QStringLiteral("Keep going when this step fails instead of stopping the phase"));
    // The brand's built-in flow, one row per step.
    const DsoFlow builtin = builtinFlow(BrandRohdeSchwarz);
    ASSERT_EQ(t->rowCount(), builtin.phase(PhaseInit).size());
    ASSERT_GT(t->rowCount(), 0);
    EXPECT_EQ(t->item(0, 2)->text(), builtin.phase(PhaseInit)[0].command);
    EXPECT_FALSE(t->item(0, 7)->flags() & Qt::ItemIsEditable) << "the result cell";
    EXPECT_EQ(t->item(0, 0)->toolTip(), QStringLiteral("Send this step"));
    // The whole transcript right after construction. Nothing is stored for the brand, so the first
    // line names the built-in sequence.
    EXPECT_EQ(logLines(d), (QStringList{"--   No saved sequence yet, using the built-in one.",
                                        "--   Ready. Edit the sequence, connect, then run a step or a phase. OK saves the "
                                        "sequence, Cancel closes without saving."}));
    EXPECT_EQ(w<QLabel>(d, "lbConnection")->text(), QStringLiteral("<span style='color:gray'>not connected</span>"));
    EXPECT_FALSE(w<QPushButton>(d, "bnRunAll")->isEnabled());
    EXPECT_FALSE(w<QPushButton>(d, "bnStopRun")->isEnabled());
    // R&S offers USB and TCP/IP only; the address entry only for TCP/IP.
    QComboBox *kinds = w<QComboBox>(d, "cbInterface");
    EXPECT_EQ(kinds->count(), 2);
    EXPECT_EQ(kinds->currentText(), QStringLiteral("USB"));
    EXPECT_FALSE(w<QLineEdit>(d, "edAddress")->isEnabled());
    kinds->setCurrentIndex(1);
    EXPECT_TRUE(w<QLineEdit>(d, "edAddress")->isEnabled());
}

TEST_F(FlowDlg, RowsBecomeSteps)
{
    DsoFlowDlg d(brand(BrandTektronix));
    d.show();
    // Add, Up, Down and Remove work on the table of the current tab, so the tab has to be chosen
    // first.
    w<QTabWidget>(d, "tabPhases")->setCurrentIndex(PhaseReadData);
    QTableWidget *t = w<QTableWidget>(d, "twRead");
    t->setRowCount(0);
    click(d, "bnAdd");
    ASSERT_EQ(t->rowCount(), 1);
    EXPECT_EQ(t->item(0, 4)->text(), QStringLiteral("100"));
    EXPECT_EQ(t->currentColumn(), 2) << "the new row's command is being edited";
    setCell(t, 0, 2, QStringLiteral(" DATA:SOURCE CH1 "));
    click(d, "bnAdd");   // after the current row, its command left empty
    click(d, "bnAdd");
    setCell(t, 2, 2, QStringLiteral("CURVE?"));
    setCell(t, 2, 4, QStringLiteral("abc"));
    t->item(2, 3)->setCheckState(Qt::Checked);
    t->item(2, 6)->setCheckState(Qt::Checked);
    t->item(2, 0)->setCheckState(Qt::Unchecked);
    // The rows are now the source command, an empty one and CURVE?. Adding after row 0 puts the
    // new row at 1 and moves the other two to 2 and 3, which gives the four rows checked below.
    t->setCurrentCell(0, 2);
    click(d, "bnAdd");
    setCell(t, 1, 2, QStringLiteral("WFMPRE?"));
    setCell(t, 1, 4, QStringLiteral("-5"));
    ASSERT_EQ(t->rowCount(), 4);

    // Load Built-in answered No changes nothing and writes nothing.
    const int linesBefore = logLines(d).size();
    // Queues button 1, the No, before the click that asks.
    KvBoxResponder::push(1);
    click(d, "bnLoadBuiltIn");
    EXPECT_EQ(t->rowCount(), 4);
    EXPECT_EQ(logLines(d).size(), linesBefore);

    // The first row up does nothing; down swaps it with the second.
    t->setCurrentCell(0, 1);
    click(d, "bnUp");
    EXPECT_EQ(t->item(0, 2)->text(), QStringLiteral(" DATA:SOURCE CH1 "));
    // The current cell is set again so that Down starts from row 0, whatever the click on Up did
    // to the selection.
    t->setCurrentCell(0, 1);
    click(d, "bnDown");
    // After the move the table holds WFMPRE?, the source command, the empty row and CURVE?.
    // Reading it back as steps drops the empty row, so CURVE? becomes step 2.
    const QList<DsoFlowStep> steps = d.currentFlow().phase(PhaseReadData);
    ASSERT_EQ(steps.size(), 3) << "the row without a command is no step";
    EXPECT_EQ(steps[0].command, QStringLiteral("WFMPRE?"));
    EXPECT_EQ(steps[0].delayMs, 0) << "a negative delay";
    EXPECT_EQ(steps[1].command, QStringLiteral(" DATA:SOURCE CH1 ")) << "not trimmed";
    EXPECT_EQ(steps[2].delayMs, 0) << "a delay that is no number";
    EXPECT_TRUE(steps[2].query);
    EXPECT_TRUE(steps[2].allowSkip);
    EXPECT_FALSE(steps[2].enabled);
    EXPECT_EQ(t->rowCount(), 3) << "the rebuilt table";
    // The selection follows the moved row from 0 to 1, so pressing Down again would move the same
    // step further.
    EXPECT_EQ(t->currentRow(), 1);

    // The last row down does nothing; Remove takes the current row.
    t->setCurrentCell(2, 1);
    click(d, "bnDown");
    EXPECT_EQ(t->item(2, 2)->text(), QStringLiteral("CURVE?"));
    click(d, "bnRemove");
    EXPECT_EQ(t->rowCount(), 2);
}

TEST_F(FlowDlg, EditsOfEachBrandAreKeptAndOkSavesThemInBrandOrder)
{
    DsoFlowDlg d(brand(BrandTektronix));
    d.show();
    QTableWidget *t = w<QTableWidget>(d, "twInit");
    setCell(t, 0, 2, QStringLiteral("TEK:EDITED"));
    // Changing the brand puts the edits of the old one aside and fills the same tables with the
    // flow of the new one, so t stays valid across the change.
    selectBrand(d, BrandAgilent);
    EXPECT_EQ(d.currentBrand(), int(BrandAgilent));
    EXPECT_EQ(logLines(d).last(), QStringLiteral("--   Brand is now Agilent."));
    setCell(t, 0, 2, QStringLiteral("AGILENT:EDITED"));
    selectBrand(d, BrandTektronix);
    EXPECT_TRUE(logLines(d).contains(QStringLiteral("--   Using the unsaved edits made here for this brand.")));
    EXPECT_EQ(t->item(0, 2)->text(), QStringLiteral("TEK:EDITED"));

    click(d, "okButton");
    EXPECT_EQ(d.result(), int(QDialog::Accepted));
    QStringList saved;
    // OK closes the dialog but the object lives on, so its transcript can still be read.
    for (const QString &l : logLines(d)) {
        if (l.startsWith(QLatin1String("Saved: ")))
            saved << l.mid(7);
    }
    // Tektronix was edited first and is also the brand shown at the end, yet Agilent is saved
    // first: the order comes from the brands, not from the edits.
    EXPECT_EQ(saved, (QStringList{flowFilePath(BrandAgilent), flowFilePath(BrandTektronix)}));
    DsoFlow tek, agilent;
    QString error;
    ASSERT_TRUE(loadStoredFlow(BrandTektronix, tek, &error)) << error.toStdString();
    ASSERT_TRUE(loadStoredFlow(BrandAgilent, agilent, &error)) << error.toStdString();
    EXPECT_EQ(tek.phase(PhaseInit)[0].command, QStringLiteral("TEK:EDITED"));
    EXPECT_EQ(agilent.phase(PhaseInit)[0].command, QStringLiteral("AGILENT:EDITED"));

    // Opened again: the saved sequence.
    DsoFlowDlg again(brand(BrandTektronix));
    // A new editor reads the flow from the file, which shows that the edits were really written
    // and not just kept in memory.
    EXPECT_EQ(logLines(again).first(), QStringLiteral("--   Loaded the last saved sequence: ") + flowFilePath(BrandTektronix));
    EXPECT_EQ(w<QTableWidget>(again, "twInit")->item(0, 2)->text(), QStringLiteral("TEK:EDITED"));
    // Cancel drops the edits.
    setCell(w<QTableWidget>(again, "twInit"), 0, 2, QStringLiteral("DROPPED"));
    click(again, "cancelButton");
    // Reads the file again, because only its contents show that Cancel wrote nothing.
    ASSERT_TRUE(loadStoredFlow(BrandTektronix, tek, &error));
    EXPECT_EQ(tek.phase(PhaseInit)[0].command, QStringLiteral("TEK:EDITED"));
}

TEST_F(FlowDlg, AStoredFlowWithoutStepsIsReplacedByTheBuiltInOneUntilOk)
{
    QDir().mkpath(flowFolder());
    QFile f(flowFilePath(BrandLeCroy));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // Well-formed JSON with all three phases present but empty, so it is refused for having no
    // steps and not for its syntax.
    f.write(R"({"version": 1, "phases": {"init": [], "waitCapture": [], "readData": []}})");
    f.close();
    DsoFlowDlg d(brand(BrandLeCroy));
    EXPECT_EQ(logLines(d).first(),
              QStringLiteral("**   Stored sequence unusable (Stored flow has no steps.), using the built-in one."));
    EXPECT_TRUE(QFile::exists(flowFilePath(BrandLeCroy))) << "the file stays until OK";
    // OK without an edit writes the flow the editor shows: the built-in one.
    click(d, "okButton");
    DsoFlow stored;
    QString error;
    ASSERT_TRUE(loadStoredFlow(BrandLeCroy, stored, &error)) << error.toStdString();
    DsoFlow builtin = builtinFlow(BrandLeCroy);
    builtin.brandId = BrandLeCroy;
    // Compares all three phases with the built-in flow, so a save that kept only the visible tab
    // would fail.
    for (int p = 0; p < 3; ++p)
        EXPECT_EQ(stored.phase(p), builtin.phase(p)) << p;
}

TEST_F(FlowDlg, ExportAndImportThroughTheFileDialogs)
{
    QTemporaryDir out;
    DsoFlowDlg d(brand(BrandKeysight));
    d.show();
    // An empty flow: a warning and no file dialog.
    for (const char *name : {"twInit", "twWait", "twRead"})
        w<QTableWidget>(d, name)->setRowCount(0);
    click(d, "bnExport");
    ASSERT_EQ(KvBoxResponder::asked().size(), 1);
    EXPECT_EQ(KvBoxResponder::asked()[0].title, QStringLiteral("Export VISA Flow"));
    EXPECT_EQ(KvBoxResponder::asked()[0].text, QStringLiteral("The flow is empty, nothing to export."));

    QTableWidget *t = w<QTableWidget>(d, "twWait");
    w<QTabWidget>(d, "tabPhases")->setCurrentIndex(PhaseWaitCapture);
    click(d, "bnAdd");
    // A quote and a backslash must both be escaped in JSON. The parse by another program and the
    // import further down show that they survive.
    setCell(t, 0, 1, QStringLiteral("quote \" and \\ kept"));
    setCell(t, 0, 2, QStringLiteral(":OPER:COND?"));
    setCell(t, 0, 5, QStringLiteral("1|ON"));
    const QString path = out.filePath(QStringLiteral("flow.json"));
    QString proposed, title;
    chooseFile(path, &proposed, &title);
    click(d, "bnExport");
    EXPECT_EQ(title, QStringLiteral("Export VISA Flow"));
    // Only the start of the proposed name is checked, the part that carries the brand.
    EXPECT_TRUE(QFileInfo(proposed).fileName().startsWith(QLatin1String("DsoFlow_Keysight_"))) << proposed.toStdString();
    // In the folder every file dialog proposes (the document folder here), not the working directory.
    EXPECT_EQ(QDir(QFileInfo(proposed).path()).canonicalPath(), QDir(proposedFileFolder()).canonicalPath());
    EXPECT_NE(QDir(QFileInfo(proposed).path()).canonicalPath(), QDir(EnvSetting::workingDirectory()).canonicalPath());
    EXPECT_EQ(logLines(d).last(), QStringLiteral("Exported: ") + path);
    QProcess tool;
    // A parser independent of the editor reads the file. Its exit code is 0 only for valid JSON.
    tool.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-m"), QStringLiteral("json.tool"), path});
    ASSERT_TRUE(tool.waitForFinished(20000));
    EXPECT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().constData();
    // Taken from the tables that were exported, to compare with what the second editor makes of
    // the file.
    const DsoFlow exported = d.currentFlow();

    // Imported back into an editor of another brand: the same flow, and the
    // brand combo follows it.
    DsoFlowDlg other(brand(BrandTektronix));
    other.show();
    chooseFile(path, nullptr, &title);
    click(other, "bnImport");
    EXPECT_EQ(title, QStringLiteral("Import VISA Flow"));
    EXPECT_EQ(w<QComboBox>(other, "cbBrand")->currentText(), QStringLiteral("Keysight"));
    EXPECT_EQ(other.currentBrand(), int(BrandKeysight));
    for (int p = 0; p < 3; ++p)
        EXPECT_EQ(other.currentFlow().phase(p), exported.phase(p)) << p;
    EXPECT_EQ(logLines(other).last(), QStringLiteral("Imported: ") + path);

    // A flow of a brand the combo does not offer: its steps under the
    // unchanged combo, saved by OK as that brand's flow.
    QFile foreign(out.filePath(QStringLiteral("brand1.json")));
    ASSERT_TRUE(foreign.open(QIODevice::WriteOnly));
    // Two of the three phases are left out, and the import still has to accept the file.
    foreign.write(R"({"version": 1, "brandId": 1, "phases": {"init": [{"command": "RUNSTOP"}]}})");
    foreign.close();
    chooseFile(foreign.fileName());
    click(other, "bnImport");
    EXPECT_EQ(w<QComboBox>(other, "cbBrand")->currentText(), QStringLiteral("Keysight"));
    EXPECT_EQ(w<QTableWidget>(other, "twInit")->item(0, 2)->text(), QStringLiteral("RUNSTOP"));

    // A file that is no flow: a warning, and the flow stays.
    QFile broken(out.filePath(QStringLiteral("broken.json")));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    // JSON cut off in the middle, so the parse itself fails.
    broken.write("{\"phases\": [");
    broken.close();
    // The responder keeps all its earlier questions, so the test counts from here on.
    const int asked = KvBoxResponder::asked().size();
    chooseFile(broken.fileName());
    click(other, "bnImport");
    ASSERT_EQ(KvBoxResponder::asked().size(), asked + 1);
    EXPECT_EQ(KvBoxResponder::asked().last().title, QStringLiteral("Import VISA Flow"));
    EXPECT_TRUE(logLines(other).last().startsWith(QLatin1String("**   Import failed: ")));
    EXPECT_EQ(w<QTableWidget>(other, "twInit")->item(0, 2)->text(), QStringLiteral("RUNSTOP"));

    // This OK has two flows to write: the one for brand 1 now shown and the Keysight one imported
    // before it.
    click(other, "okButton");
    DsoFlow stored;
    QString error;
    ASSERT_TRUE(loadStoredFlow(1, stored, &error)) << error.toStdString();
    // value(0) gives a default step when the phase is empty, so a wrong file fails the comparison
    // instead of reading past the end.
    EXPECT_EQ(stored.phase(PhaseInit).value(0).command, QStringLiteral("RUNSTOP"));
    EXPECT_TRUE(loadStoredFlow(BrandKeysight, stored, &error)) << "the imported Keysight flow was stashed and saved too";
}

TEST_F(FlowDlg, TheAddressIsCheckedBeforeConnecting)
{
    DsoFlowDlg d(brand(BrandTektronix, TcpipInstr));
    d.show();
    ASSERT_EQ(w<QComboBox>(d, "cbInterface")->currentText(), QStringLiteral("TCP/IP"));
    struct Case {
        const char *typed;
        const char *error;
    } cases[] = {
        {"10.0.0", "**   Enter the instrument address as four numbers, for example 192.168.0.50."},
        {"10.0.0.256", "**   \"10.0.0.256\" is not a valid address."},
        {" 10.0.x.1 ", "**   \" 10.0.x.1 \" is not a valid address."},
    };
    // Return in the entry presses no button (no question, no connect).
    QLineEdit *address = w<QLineEdit>(d, "edAddress");
    address->setFocus();
    // In a dialog the Return key normally presses the default button, which here could close the
    // editor or start a connect.
    QTest::keyClick(address, Qt::Key_Return);
    EXPECT_TRUE(KvBoxResponder::asked().isEmpty());
    EXPECT_TRUE(d.isVisible());
    EXPECT_FALSE(d.isBusy());
    // The cases are too few numbers, a number above 255 and a letter among the digits. The last
    // one also shows that the message quotes the text as typed, blanks included.
    for (const Case &c : cases) {
        w<QLineEdit>(d, "edAddress")->setText(QString::fromLatin1(c.typed));
        click(d, "bnConnect");
        EXPECT_FALSE(d.isBusy()) << c.typed;
        EXPECT_EQ(logLines(d).last(), QString::fromLatin1(c.error));
    }
    EXPECT_EQ(w<QLabel>(d, "lbConnection")->text(), QStringLiteral("<span style='color:gray'>not connected</span>"));
}

TEST_F(FlowDlg, ConnectRunAndStopAgainstTheInstrument)
{
    dsosim::ScopeOptions o;
    o.brand = dsosim::Tektronix;
    // Declared before the dialog and so destroyed after it: the simulated instrument is still
    // there while the dialog shuts down.
    dsotest::SimRig rig(o);
    ASSERT_TRUE(rig.ok);
    rig.publish({QStringLiteral("TCPIP::127.0.0.1::INSTR")});
    DsoFlowDlg d(brand(BrandTektronix, TcpipInstr));
    d.show();
    w<QLineEdit>(d, "edAddress")->setText(QStringLiteral("127.0.0.1"));
    click(d, "bnConnect");
    // The click returns before the connect is done, so the test waits up to 20 seconds for the
    // dialog to become idle.
    ASSERT_TRUE(d.waitIdle(20000));
    const QStringList afterConnect = logLines(d);
    ASSERT_TRUE(afterConnect.contains(QStringLiteral("Connected: TCPIP::127.0.0.1::INSTR"))) << afterConnect.join(QLatin1Char('\n')).toStdString();
    // The identity query must appear exactly once in the transcript, with its reply.
    EXPECT_TRUE(afterConnect.filter(QStringLiteral("*IDN? -> \"TEKTRONIX")).size() == 1);
    EXPECT_EQ(w<QLabel>(d, "lbConnection")->text(), QStringLiteral("<span style='color:#107010'>TCPIP::127.0.0.1::INSTR</span>"));
    EXPECT_TRUE(w<QPushButton>(d, "bnRunAll")->isEnabled());
    EXPECT_FALSE(w<QPushButton>(d, "bnConnect")->isEnabled());

    // A flow of our own: a write, a query with its expectation, and one that fails.
    QTableWidget *init = w<QTableWidget>(d, "twInit");
    init->setRowCount(0);
    click(d, "bnAdd");
    setCell(init, 0, 2, QStringLiteral("HEADER OFF"));
    // New rows start with a delay of 100 ms. 0 keeps the run short.
    setCell(init, 0, 4, QStringLiteral("0"));
    click(d, "bnAdd");
    setCell(init, 1, 2, QStringLiteral("*IDN?"));
    init->item(1, 3)->setCheckState(Qt::Checked);
    // Written in lower case while the instrument answers TEKTRONIX, so this step passes only if
    // the comparison ignores case.
    setCell(init, 1, 5, QStringLiteral("tektronix"));
    setCell(init, 1, 4, QStringLiteral("0"));
    for (const char *name : {"twWait", "twRead"})
        w<QTableWidget>(d, name)->setRowCount(0);
    // Drops what connecting sent, so that journal[0] is the first command of this run.
    rig.scope->clearJournal();
    click(d, "bnRunAll");
    ASSERT_TRUE(d.waitIdle(20000));
    const auto journal = rig.scope->journal();
    ASSERT_GE(journal.size(), 2u);
    EXPECT_EQ(QString::fromStdString(journal[0]).trimmed(), QStringLiteral("HEADER OFF"));
    EXPECT_EQ(QString::fromStdString(journal[1]).trimmed(), QStringLiteral("*IDN?"));
    EXPECT_EQ(init->item(0, 7)->text(), QStringLiteral("OK"));
    EXPECT_EQ(init->item(0, 7)->foreground().color(), QColor(16, 112, 16));
    EXPECT_TRUE(init->item(1, 7)->text().startsWith(QLatin1String("TEKTRONIX")));
    EXPECT_EQ(logLines(d).last(), QStringLiteral("All phases finished."));

    // A long delay: the dialog stays responsive and Stop ends the run before
    // its next step.
    setCell(init, 0, 4, QStringLiteral("30000"));
    rig.scope->clearJournal();
    QElapsedTimer clock;
    clock.start();
    click(d, "bnRunAll");
    // Checked right after the click: the run goes on by itself while the dialog already counts as
    // busy and refuses OK.
    EXPECT_TRUE(d.isBusy());
    EXPECT_FALSE(w<QPushButton>(d, "okButton")->isEnabled());
    QTest::qWait(300);
    ASSERT_TRUE(w<QPushButton>(d, "bnStopRun")->isEnabled());
    click(d, "bnStopRun");
    ASSERT_TRUE(d.waitIdle(10000));
    EXPECT_LT(clock.elapsed(), 15000);
    EXPECT_EQ(rig.scope->journal().size(), 1u) << "the query after the delay was not sent";
    EXPECT_TRUE(logLines(d).contains(QStringLiteral("**   Stopped by the user.")));
    EXPECT_TRUE(w<QPushButton>(d, "bnRunAll")->isEnabled());
    // Later runs are not refused.
    setCell(init, 0, 4, QStringLiteral("0"));
    click(d, "bnRunAll");
    ASSERT_TRUE(d.waitIdle(20000));
    EXPECT_EQ(logLines(d).last(), QStringLiteral("All phases finished."));

    // A brand change disconnects.
    selectBrand(d, BrandAgilent);
    EXPECT_TRUE(logLines(d).contains(QStringLiteral("--   Brand changed, disconnecting.")));
    EXPECT_EQ(w<QLabel>(d, "lbConnection")->text(), QStringLiteral("<span style='color:gray'>not connected</span>"));
    EXPECT_FALSE(w<QPushButton>(d, "bnRunStep")->isEnabled());
    // The button is disabled by now, so the slot is called directly to reach its own check for a
    // connection.
    d.onRunStep();
    EXPECT_EQ(logLines(d).last(), QStringLiteral("**   Not connected."));
}

TEST_F(FlowDlg, ACurveOfTenThousandPointsLeavesTheNextQueryItsOwnReply)
{
    dsosim::ScopeOptions o;
    o.brand = dsosim::Tektronix;
    o.recordLength = 10000;
    dsotest::SimRig rig(o);
    ASSERT_TRUE(rig.ok);
    rig.publish({QStringLiteral("TCPIP::127.0.0.1::INSTR")});
    DsoFlowDlg d(brand(BrandTektronix, TcpipInstr));
    d.show();
    w<QLineEdit>(d, "edAddress")->setText(QStringLiteral("127.0.0.1"));
    click(d, "bnConnect");
    ASSERT_TRUE(d.waitIdle(20000));

    QTableWidget *init = w<QTableWidget>(d, "twInit");
    init->setRowCount(0);
    // The curve has no expectation, the identity has one. If bytes of the curve were left over,
    // the second query would read them in place of its reply and its expectation would fail.
    const char *const queries[][2] = {{"CURVE?", ""}, {"*IDN?", "tektronix"}};
    for (int row = 0; row < 2; ++row) {
        click(d, "bnAdd");
        setCell(init, row, 2, QString::fromLatin1(queries[row][0]));
        init->item(row, 3)->setCheckState(Qt::Checked);
        setCell(init, row, 5, QString::fromLatin1(queries[row][1]));
        setCell(init, row, 4, QStringLiteral("0"));
    }
    // Runs only the phase on the current tab, so the built-in steps in the other two tables need
    // not be cleared.
    click(d, "bnRunPhase");
    ASSERT_TRUE(d.waitIdle(20000));
    // The block's header, its 10,000 bytes and the line end: shown cut (the
    // data's line feeds break the transcript's line), counted whole.
    const QString log = logLines(d).join(QLatin1Char('\n'));
    // The header is "#5" followed by the five digits of 10000, seven bytes in all. With 10000 data
    // bytes and the line end that makes the 10008 counted in the next check.
    EXPECT_EQ(log.count(QLatin1String("RX   #510000")), 1) << log.toStdString();
    EXPECT_EQ(log.count(QLatin1String("... (10008 bytes)")), 1);
    EXPECT_EQ(log.count(QLatin1String("RX   TEKTRONIX")), 1);
    // The word would appear in the transcript if a reply had missed its expectation.
    EXPECT_FALSE(log.contains(QLatin1String("expected"))) << log.toStdString();
    EXPECT_TRUE(init->item(0, 7)->text().startsWith(QLatin1String("#510000")));
    EXPECT_EQ(init->item(0, 7)->foreground().color(), QColor(16, 112, 16));
    EXPECT_TRUE(init->item(1, 7)->text().startsWith(QLatin1String("TEKTRONIX"))) << init->item(1, 7)->text().toStdString();
    EXPECT_EQ(init->item(1, 7)->foreground().color(), QColor(16, 112, 16));
}

TEST_F(FlowDlg, TheRouteDialogsButtonOpensTheEditor)
{
    DsoStackRouteDlg route;
    DsoConnectParams p;   // brand 0: the editor shows Tektronix
    route.setConnectParams(p);
    route.show();
    QPushButton *button = w<QPushButton>(route, "bnFlowEditor");
    ASSERT_TRUE(button->isEnabled());
    QString title, shownBrand;
    // Capturing by reference is fine here, because the click below returns only after the editor
    // has closed and these variables are still alive then.
    whenModal([&](QWidget *m) {
        auto *editor = qobject_cast<DsoFlowDlg *>(m);
        ASSERT_NE(editor, nullptr);
        title = editor->windowTitle();
        shownBrand = editor->findChild<QComboBox *>(QStringLiteral("cbBrand"))->currentText();
        // The editor has to be closed from in here, otherwise the click that opened it would never
        // return.
        QTest::mouseClick(editor->findChild<QPushButton *>(QStringLiteral("cancelButton")), Qt::LeftButton);
    });
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(title, QStringLiteral("VISA Flow Editor"));
    EXPECT_EQ(shownBrand, QStringLiteral("Tektronix"));
    EXPECT_FALSE(QFile::exists(flowFilePath(BrandTektronix))) << "Cancel saves nothing";
}
