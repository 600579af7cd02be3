// The report export dialog, driven through its widgets: what it shows for a
// record, the record it hands back for each choice, the entries it refuses,
// the many-files and overwrite questions, the recent names, cursor spans, a
// language change.

#include "core/settings/RecentFiles.h"
#include "widgets/cPASaveCSV.h"
#include "widgets/kVMessageBox.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>
#include <QTranslator>

namespace {

// Supplies the answers to message boxes and has each box recorded for as long as the object lives.
// The responder is static state, so disabling it in the destructor keeps one test's answers out of
// the next.
struct ResponderOn {
    explicit ResponderOn(const QList<int> &answers = {}) { KvBoxResponder::enable(answers); }
    ~ResponderOn() { KvBoxResponder::disable(); }
};

// A folder of the test run for the files the dialog is pointed at.
QString folder()
{
    const QString f = testenv::rootFolder() + QStringLiteral("/reports");
    QDir().mkpath(f);
    return f;
}

// Builds the record a caller would pass in. The default name lies in folder(), which creates the
// directory, so a test that expects success is not refused for a missing path.
cPASaveCSVDat table(int rows, int columns, const QString &name = QString())
{
    cPASaveCSVDat d;
    d.iTotalRows = rows;
    d.iColumnCount = columns;
    d.strFileName = name.isEmpty() ? folder() + QStringLiteral("/trace.csv") : name;
    return d;
}

struct Form {
    cPASaveCSV &dlg;
    template <class T> T *w(const char *name) const
    {
        T *t = dlg.findChild<T *>(QLatin1String(name));
        EXPECT_NE(t, nullptr) << name;
        return t;
    }
    QLineEdit *edit(const char *name) const { return w<QLineEdit>(name); }
    QCheckBox *box(const char *name) const { return w<QCheckBox>(name); }
    QGroupBox *group(const char *name) const { return w<QGroupBox>(name); }
    QComboBox *names() const { return w<QComboBox>("cbSaveFileName"); }
    // click() sends the signals a user's click would, which setChecked() alone does not: clicked()
    // is not emitted by it.
    void choose(const char *radio) const { w<QRadioButton>(radio)->click(); }
    void setName(const QString &name) const
    {
        names()->setCompleter(nullptr);   // no inline completion from the remembered names
        QLineEdit *e = names()->lineEdit();
        e->selectAll();
        QTest::keyClick(e, Qt::Key_Backspace);
        QTest::keyClicks(e, name);   // typed: counts as an edit
        EXPECT_EQ(e->text(), name);
    }
    bool save() const
    {
        // The dialog is not run with exec(), and one dialog may be saved twice in a test. Setting
        // Rejected first means that an Accepted found afterwards comes from this click.
        dlg.setResult(QDialog::Rejected);
        w<QPushButton>("bnOK")->click();
        return dlg.result() == QDialog::Accepted;
    }
    // The tests read this without showing the dialog, when isVisible() is false for its widgets;
    // isVisibleTo() tells whether the widget would appear once the dialog does.
    bool shown(const char *name) const { return w<QWidget>(name)->isVisibleTo(&dlg); }
};

// Joins title and text of each recorded box, in the order asked, so one comparison checks the
// wording, the number of boxes and their order.
QStringList askedTexts()
{
    QStringList t;
    for (const KvBoxResponder::Asked &a : KvBoxResponder::asked())
        t << a.title + QStringLiteral(" | ") + a.text;
    return t;
}

} // namespace

TEST(ReportExportDialog, OpensWithTheRecordsChoices)
{
    cPASaveCSV dlg(table(100, 7));
    Form f{dlg};
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Save to TXT/CSV"));
    EXPECT_FALSE(dlg.windowFlags() & Qt::WindowContextHelpButtonHint);
    EXPECT_EQ(f.w<QLabel>("m_txtTotalLines")->text(), QStringLiteral("100"));
    EXPECT_TRUE(f.w<QRadioButton>("m_rbSaveAll")->isChecked());
    EXPECT_EQ(f.edit("m_edSaveSplit_Lines")->text(), QStringLiteral("32000"));
    EXPECT_FALSE(f.edit("m_edSaveSplit_Lines")->isEnabled());
    EXPECT_EQ(f.edit("m_edRowFrom")->text(), QStringLiteral("1"));
    EXPECT_EQ(f.edit("m_edRowTo")->text(), QStringLiteral("100"));
    // The range group waits for the range choice; until then its proposed limits, row 1 to the
    // total, can be read but not changed.
    EXPECT_FALSE(f.group("m_gbRangeSel")->isEnabled());
    EXPECT_EQ(f.group("m_gbRangeSel")->title(), QStringLiteral("Select Row Number"));
    // Cursor boxes and row fields share the group; the record's range kind decides which pair is
    // shown, and for rows the cursor boxes stay hidden.
    EXPECT_FALSE(f.shown("m_cbRangeFrom"));
    EXPECT_EQ(f.edit("m_edColFrom")->text(), QStringLiteral("1"));
    EXPECT_EQ(f.edit("m_edColTo")->text(), QStringLiteral("7"));
    // The default mask: three boxes; the duration unit disabled and unticked.
    QStringList visible;
    // All seven option boxes are tried in turn and the shown ones collected, so a box that appears
    // by mistake fails the check as surely as one that is missing.
    for (const char *b : {"ckSaveTime_s", "ckIncludeTimeUnit", "m_cbAdvReport", "ckIncludeRowNum", "m_cbSeparateTS",
                          "ckSaveDuration_s", "ckIncTimestamp"})
        if (f.shown(b))
            visible << QLatin1String(b);
    EXPECT_EQ(visible, (QStringList{"m_cbAdvReport", "m_cbSeparateTS", "ckSaveDuration_s"}));
    EXPECT_FALSE(f.box("ckSaveDuration_s")->isEnabled());
    EXPECT_FALSE(f.box("ckSaveDuration_s")->isChecked());
    EXPECT_FALSE(f.box("ckIncludeTimeUnit")->isEnabled());
    EXPECT_TRUE(f.box("m_cbSeparateTS")->isEnabled());
    // Only text or CSV; the type box shows it and cannot change.
    EXPECT_FALSE(f.shown("FileSaveGroup"));
    EXPECT_EQ(f.w<QComboBox>("cbFileType")->currentText(), QStringLiteral("Csv/Txt"));
    EXPECT_FALSE(f.w<QComboBox>("cbFileType")->isEnabled());
    EXPECT_EQ(dlg.m_SaveDat.iFileType, 1);
    EXPECT_TRUE(f.shown("m_ckLimitSize"));
    EXPECT_EQ(f.w<QSpinBox>("m_spLimitSize")->minimum(), 16);
    EXPECT_EQ(f.w<QSpinBox>("m_spLimitSize")->maximum(), 8192);
    EXPECT_FALSE(f.w<QSpinBox>("m_spLimitSize")->isEnabled());
    // The proposed name is the current text.
    EXPECT_EQ(f.names()->currentText(), folder() + QStringLiteral("/trace.csv"));
}

TEST(ReportExportDialog, EachChoiceGivesItsRecord)
{
    struct Case {
        const char *what;
        const char *radio;
        const char *lines;
        // Three states are needed, because leaving a group as the dialog set it is a different
        // case from ticking or unticking it.
        int rowGroup;          // -1 leave, 0 untick, 1 tick
        const char *rowFrom, *rowTo;
        int colGroup;
        const char *colFrom, *colTo;
        const char *name;
        bool adv, splitTs, limit;
        // expected
        bool split, range, csv, rowRange, colRange;
        // The form counts rows and columns from 1 and the record from 0: rows 10 to 19 come back
        // as 9 to 18, and column 7 alone as 6 and 6. A range that does not apply gives -1 for both
        // ends.
        int linesPerFile, rangeFrom, rangeTo, colFromX, colToX;
    } cases[] = {
        {"all, csv", "m_rbSaveAll", "32000", -1, "", "", -1, "", "", "trace.csv", false, false, false,
         false, false, true, false, false, 32000, -1, -1, -1, -1},
        {"split, txt", "m_rbSaveSplit", "50", -1, "", "", -1, "", "", "trace.txt", false, false, false,
         true, false, false, false, false, 50, -1, -1, -1, -1},
        {"rows and columns", "m_rbSaveRange", "32000", 1, "10", "19", 1, "2", "3", "my.data.csv", true, true, true,
         false, true, true, true, true, 32000, 9, 18, 1, 2},
        {"range, groups unticked", "m_rbSaveRange", "32000", 0, "500", "1", 0, "9", "1", "r.CSV", false, false, false,
         false, true, true, false, false, 32000, -1, -1, -1, -1},
        {"range, columns only", "m_rbSaveRange", "32000", 0, "", "", 1, "7", "7", "c.csv", false, false, false,
         false, true, true, false, true, 32000, -1, -1, 6, 6},
    };
    for (const Case &c : cases) {
        // No answers are supplied because no case should raise a question: even the split case
        // makes just 2 files from 100 rows at 50 lines each.
        ResponderOn responder;
        cPASaveCSVDat in = table(100, 7);
        // The caller's flag goes in as true and is expected back as false, so the dialog sets it
        // itself and does not pass it through.
        in.fNoHeader = true;
        cPASaveCSV dlg(in);
        Form f{dlg};
        f.choose(c.radio);
        f.edit("m_edSaveSplit_Lines")->setText(QLatin1String(c.lines));
        if (c.rowGroup >= 0)
            f.group("m_gbRangeSel")->setChecked(c.rowGroup == 1);
        // An empty start leaves both row fields with the dialog's proposal. The case with unticked
        // groups fills in 500 to 1, which must do no harm because an unticked range is not tested.
        if (*c.rowFrom) {
            f.edit("m_edRowFrom")->setText(QLatin1String(c.rowFrom));
            f.edit("m_edRowTo")->setText(QLatin1String(c.rowTo));
        }
        if (c.colGroup >= 0)
            f.group("m_gbColSelect")->setChecked(c.colGroup == 1);
        if (*c.colFrom) {
            f.edit("m_edColFrom")->setText(QLatin1String(c.colFrom));
            f.edit("m_edColTo")->setText(QLatin1String(c.colTo));
        }
        // A click toggles the box, so it is sent only when the present state differs from the
        // wanted one.
        if (f.box("m_cbAdvReport")->isChecked() != c.adv)
            f.box("m_cbAdvReport")->click();
        if (f.box("m_cbSeparateTS")->isChecked() != c.splitTs)
            f.box("m_cbSeparateTS")->click();
        if (c.limit) {
            f.box("m_ckLimitSize")->click();
            EXPECT_TRUE(f.w<QSpinBox>("m_spLimitSize")->isEnabled());
            f.w<QSpinBox>("m_spLimitSize")->setValue(100);
        }
        const QString name = folder() + QLatin1Char('/') + QLatin1String(c.name);
        f.setName(name);
        ASSERT_TRUE(f.save()) << c.what << askedTexts().join(QLatin1Char('\n')).toStdString();
        const cPASaveCSVDat &d = dlg.m_SaveDat;
        EXPECT_EQ(d.strFileName, name) << c.what;
        EXPECT_EQ(d.fSaveSplit, c.split) << c.what;
        EXPECT_EQ(d.fSaveRange, c.range) << c.what;
        // The format follows the ending of the name: ".csv" in either case counts, as does
        // "my.data.csv" with its extra dot, while ".txt" gives plain text.
        EXPECT_EQ(d.fCsv, c.csv) << c.what;
        EXPECT_EQ(d.fRowRange, c.rowRange) << c.what;
        EXPECT_EQ(d.fColumnRange, c.colRange) << c.what;
        EXPECT_EQ(d.iLinesPerFile, c.linesPerFile) << c.what;
        EXPECT_EQ(d.iRangeFrom, c.rangeFrom) << c.what;
        EXPECT_EQ(d.iRangeTo, c.rangeTo) << c.what;
        EXPECT_EQ(d.iColumnFrom, c.colFromX) << c.what;
        EXPECT_EQ(d.iColumnTo, c.colToX) << c.what;
        EXPECT_EQ(d.fAdvReport, c.adv) << c.what;
        EXPECT_EQ(d.fSplitDuration, c.splitTs) << c.what;
        EXPECT_EQ(d.fLimitSize, c.limit) << c.what;
        // The limit is taken over only with its box ticked; otherwise the record keeps 64.
        EXPECT_EQ(d.iLimitBytes, c.limit ? 100 : 64) << c.what;
        // The option word from the seven boxes; the hidden "Include timestamp
        // information" keeps its state; bits 2 and 4 follow their boxes.
        const quint64 want = cPASaveCSVDat::OptTimeColumn | (c.adv ? cPASaveCSVDat::OptAdvReport : 0) |
                             (c.splitTs ? cPASaveCSVDat::OptSplitDuration : 0);
        EXPECT_EQ(d.u64Options, want) << c.what;
        EXPECT_FALSE(d.fNoHeader) << c.what;
        EXPECT_EQ(d.iTotalRows, 100);
        // A lines value that is no number counts as 1 line per file: 100 files.
        EXPECT_EQ(KvBoxResponder::asked().size(), c.linesPerFile == 0 ? 1 : 0) << c.what;
    }
}

TEST(ReportExportDialog, RefusesBadRangesAndMissingFolders)
{
    const QString rowText = QStringLiteral("Save to TXT/CSV | Select row range error!\n\nThe validate row range is 1-100");
    const QString colText =
        QStringLiteral("Save to TXT/CSV | Select column range error!\n\nThe validate column range is 1-7");
    const QString noPath = QStringLiteral("Save path not exist | The save path does not exist!");
    struct Case {
        const char *rowFrom, *rowTo;
        bool rowGroup;
        const char *colFrom, *colTo;
        bool colGroup;
        const char *name;   // relative to the test folder unless it starts with '!'
        QString refusal;    // empty: accepted
    } cases[] = {
        {"0", "5", true, "1", "7", false, "a.csv", rowText},
        {"6", "5", true, "1", "7", false, "a.csv", rowText},
        {"1", "101", true, "1", "7", false, "a.csv", rowText},
        {"x", "5", true, "1", "7", false, "a.csv", rowText},
        {"1", "100", true, "1", "7", false, "a.csv", QString()},
        {"0", "500", false, "1", "7", false, "a.csv", QString()},   // range group unticked: not tested
        {"1", "100", true, "0", "2", true, "a.csv", colText},
        {"1", "100", true, "3", "8", true, "a.csv", colText},
        {"1", "100", true, "3", "2", true, "a.csv", colText},
        {"1", "100", true, "7", "7", true, "a.csv", QString()},
        {"1", "100", true, "1", "7", false, "!trace.csv", noPath},
        {"1", "100", true, "1", "7", false, "no/such/folder/a.csv", noPath},
        {"1", "100", true, "1", "7", false, "!", noPath},
    };
    // Both ends count as inside: 1 to 100 and 7 to 7 pass, while 0, 101, a start above the end and
    // text that is no number are refused.
    for (const Case &c : cases) {
        ResponderOn responder;
        cPASaveCSV dlg(table(100, 7));
        Form f{dlg};
        f.choose("m_rbSaveRange");
        EXPECT_TRUE(f.group("m_gbRangeSel")->isEnabled());
        f.group("m_gbRangeSel")->setChecked(c.rowGroup);
        f.group("m_gbColSelect")->setChecked(c.colGroup);
        f.edit("m_edRowFrom")->setText(QLatin1String(c.rowFrom));
        f.edit("m_edRowTo")->setText(QLatin1String(c.rowTo));
        f.edit("m_edColFrom")->setText(QLatin1String(c.colFrom));
        f.edit("m_edColTo")->setText(QLatin1String(c.colTo));
        // A leading "!" is cut off and the rest used as it is: "!trace.csv" gives a bare name
        // without a folder, and "!" alone an empty one. Both are refused like a folder that does
        // not exist.
        const QString name = c.name[0] == '!' ? QString::fromLatin1(c.name + 1)
                                              : folder() + QLatin1Char('/') + QLatin1String(c.name);
        f.setName(name);
        // The remembered names are read before and after, because a refused save must not add its
        // name to them.
        QStringList recentBefore;
        loadRecentFileList(QStringLiteral("SaveCSV"), recentBefore);
        const bool accepted = f.save();
        EXPECT_EQ(accepted, c.refusal.isEmpty()) << c.rowFrom << c.rowTo << c.colFrom << c.colTo << c.name;
        EXPECT_EQ(askedTexts(), c.refusal.isEmpty() ? QStringList() : QStringList{c.refusal}) << c.rowFrom << c.name;
        if (!accepted) {
            // Everything stays as the user left it.
            EXPECT_EQ(f.edit("m_edRowFrom")->text(), QLatin1String(c.rowFrom));
            EXPECT_EQ(f.names()->currentText(), name);
            QStringList recent;
            loadRecentFileList(QStringLiteral("SaveCSV"), recent);
            EXPECT_EQ(recent, recentBefore);
        }
    }
}

TEST(ReportExportDialog, AsksBeforeManyFilesAndBeforeReplacingOne)
{
    struct Case {
        const char *lines;
        QList<int> answers;   // 0 Yes, 1 No
        QString question;     // empty: none
        bool accepted;
    } cases[] = {
        {"10", {1}, QStringLiteral("Warning | The report will be saved as 100 files, do you wish to continue?"), false},
        {"10", {0}, QStringLiteral("Warning | The report will be saved as 100 files, do you wish to continue?"), true},
        {"50", {}, QString(), true},
        // A number of lines that is none is refused, not read as one line a file.
        {"0", {}, QStringLiteral("Save to TXT/CSV | Lines per file: \"0\" is not a whole number of 1 or more."), false},
        {"-5", {}, QStringLiteral("Save to TXT/CSV | Lines per file: \"-5\" is not a whole number of 1 or more."), false},
        {"1k", {}, QStringLiteral("Save to TXT/CSV | Lines per file: \"1k\" is not a whole number of 1 or more."), false},
    };
    // 1000 rows at 10 lines make 100 files, which raises the question; at 50 lines they make 20
    // and the save goes ahead unasked.
    for (const Case &c : cases) {
        ResponderOn responder(c.answers);
        cPASaveCSV dlg(table(1000, 3, folder() + QStringLiteral("/many.csv")));
        Form f{dlg};
        f.choose("m_rbSaveSplit");
        EXPECT_TRUE(f.edit("m_edSaveSplit_Lines")->isEnabled());
        f.edit("m_edSaveSplit_Lines")->setText(QLatin1String(c.lines));
        EXPECT_EQ(f.save(), c.accepted) << c.lines;
        EXPECT_EQ(askedTexts(), c.question.isEmpty() ? QStringList() : QStringList{c.question}) << c.lines;
        if (c.question.startsWith(QLatin1String("Warning")))
            EXPECT_EQ(KvBoxResponder::asked().at(0).buttons, (QStringList{"Yes", "No"}));
        // Only the refused numbers turn the field red. Answering No has answers in its case and is
        // skipped here, since the number itself was valid.
        if (!c.accepted && c.answers.isEmpty())
            EXPECT_EQ(f.edit("m_edSaveSplit_Lines")->palette().color(QPalette::Text), QColor(255, 0, 0)) << c.lines;
    }

    // A split save tests the name of its first part.
    const QString part0 = folder() + QStringLiteral("/trace_0.csv");
    // The dialog is given trace.csv, but a split save starts with trace_0.csv, so that is the file
    // that has to exist for the question to appear.
    ASSERT_TRUE(testenv::writeFile(part0, "old"));
    const QString replace = QStringLiteral("Confirm File Save | ") + part0 + QStringLiteral(" already exists.\nDo you want to replace it?");
    {
        ResponderOn responder({1});
        cPASaveCSV dlg(table(10, 3));
        Form f{dlg};
        f.choose("m_rbSaveSplit");
        EXPECT_FALSE(f.save());
        EXPECT_EQ(askedTexts(), QStringList{replace});
        // Enabling the responder again also clears what it recorded, so the list below holds the
        // second question alone. The same dialog, refused once, can be saved after Yes.
        KvBoxResponder::enable({0});
        EXPECT_TRUE(f.save());
        EXPECT_EQ(askedTexts(), QStringList{replace});
    }
    {
        // A name chosen through Browse was asked about by the file dialog;
        // editing it afterwards asks again.
        ResponderOn responder({1});
        QString shownCaption, shownFilters;
        // Stands in for the system's file dialog. Part 1 of the filter list, counted from 0, is
        // the CSV entry, so the chooser answers as if the user had picked that filter.
        cPASaveCSV::setFileChooser([&](QWidget *, const QString &caption, const QString &, const QString &filters,
                                       QString *filter) {
            shownCaption = caption;
            shownFilters = filters;
            *filter = filters.section(QStringLiteral(";;"), 1, 1);
            return folder() + QStringLiteral("/trace.csv");
        });
        cPASaveCSV dlg(table(10, 3, folder() + QStringLiteral("/other.txt")));
        Form f{dlg};
        f.choose("m_rbSaveSplit");
        f.w<QPushButton>("m_btnBrowse")->click();
        // The chooser is static and captures local variables by reference, so it is taken out as
        // soon as Browse has used it.
        cPASaveCSV::setFileChooser(nullptr);
        EXPECT_EQ(shownCaption, QStringLiteral("Save Text file"));
        EXPECT_EQ(shownFilters, QStringLiteral("Text File (*.txt);;Comma Separated Values (*.csv)"));
        EXPECT_EQ(f.names()->currentText(), folder() + QStringLiteral("/trace.csv"));
        EXPECT_FALSE(dlg.confirmOverwrite());
        EXPECT_TRUE(dlg.m_SaveDat.fCsv);
        // The same name is typed again: the text is unchanged but the edit alone brings the
        // question back.
        f.setName(folder() + QStringLiteral("/trace.csv"));
        EXPECT_TRUE(dlg.confirmOverwrite());
        EXPECT_FALSE(f.save());
        EXPECT_EQ(askedTexts(), QStringList{replace});
    }
    {
        ResponderOn responder({1});
        // This chooser leaves the filter alone, so the name it returns is all the dialog has to go
        // by. trace_0.csv still exists, yet no question comes, as the name came from Browse.
        cPASaveCSV::setFileChooser([&](QWidget *, const QString &, const QString &, const QString &, QString *) {
            return folder() + QStringLiteral("/trace.csv");
        });
        cPASaveCSV dlg(table(10, 3, folder() + QStringLiteral("/other.txt")));
        Form f{dlg};
        f.choose("m_rbSaveSplit");
        f.w<QPushButton>("m_btnBrowse")->click();
        cPASaveCSV::setFileChooser(nullptr);
        EXPECT_TRUE(f.save());
        EXPECT_TRUE(KvBoxResponder::asked().isEmpty());
        // The file name decides the format, whatever filter was chosen.
        EXPECT_TRUE(dlg.m_SaveDat.fCsv);
    }
}

TEST(ReportExportDialog, RemembersTheNamesSavedTo)
{
    ResponderOn responder;
    const QString a = folder() + QStringLiteral("/A.csv");
    const QString b = folder() + QStringLiteral("/b.txt");
    // The third name differs from the first only in case, so it replaces it and moves to the
    // front, while b.txt stays second. contains() compares exactly, so the old spelling must be
    // gone.
    for (const QString &name : {a, b, folder() + QStringLiteral("/a.CSV")}) {
        cPASaveCSV dlg(table(5, 2, name));
        EXPECT_TRUE(Form{dlg}.save());
    }
    QStringList recent;
    loadRecentFileList(QStringLiteral("SaveCSV"), recent);
    ASSERT_GE(recent.size(), 2);
    EXPECT_EQ(recent.mid(0, 2), (QStringList{folder() + QStringLiteral("/a.CSV"), b}));
    EXPECT_FALSE(recent.contains(a));
    // The next dialog offers its own name first, then the remembered ones.
    cPASaveCSV dlg(table(5, 2, folder() + QStringLiteral("/new.csv")));
    QComboBox *names = Form{dlg}.names();
    ASSERT_GE(names->count(), 3);
    EXPECT_EQ(names->itemText(0), folder() + QStringLiteral("/new.csv"));
    EXPECT_EQ(names->itemText(1), folder() + QStringLiteral("/a.CSV"));
    EXPECT_EQ(names->itemText(2), b);
    // Cancel hands nothing back.
    const cPASaveCSVDat before = dlg.m_SaveDat;
    // The choice is made in the form and then cancelled; the record must still hold its old value,
    // so the click alone must not reach it.
    Form{dlg}.choose("m_rbSaveSplit");
    Form{dlg}.w<QPushButton>("bnCancel")->click();
    EXPECT_EQ(dlg.result(), QDialog::Rejected);
    EXPECT_EQ(dlg.m_SaveDat.fSaveSplit, before.fSaveSplit);
}

TEST(ReportExportDialog, RecordFormsOfTheCallers)
{
    // An HTML name becomes a CSV name; an earlier lines value below 1 goes
    // back to its default without losing the caller's counts.
    {
        cPASaveCSVDat in = table(100, 4, folder() + QStringLiteral("/rep.HTML"));
        in.iLinesPerFile = 0;
        cPASaveCSV dlg(in);
        Form f{dlg};
        EXPECT_EQ(f.names()->currentText(), folder() + QStringLiteral("/rep.csv"));
        EXPECT_EQ(f.edit("m_edSaveSplit_Lines")->text(), QStringLiteral("32000"));
        EXPECT_EQ(f.w<QLabel>("m_txtTotalLines")->text(), QStringLiteral("100"));
    }
    // Earlier choices come back into the form.
    {
        cPASaveCSVDat in = table(100, 4);
        in.fSaveRange = in.fRowRange = in.fColumnRange = true;
        // The record counts from 0 and the form from 1, so 4 to 9 shows as 5 and 10, and columns 1
        // to 2 as 2 and 3. The checks below join both texts, which gives "510" and "23".
        in.iRangeFrom = 4;
        in.iRangeTo = 9;
        in.iColumnFrom = 1;
        in.iColumnTo = 2;
        in.fLimitSize = true;
        in.iLimitBytes = 300;
        cPASaveCSV dlg(in);
        Form f{dlg};
        EXPECT_TRUE(f.w<QRadioButton>("m_rbSaveRange")->isChecked());
        EXPECT_EQ(f.edit("m_edRowFrom")->text() + f.edit("m_edRowTo")->text(), QStringLiteral("510"));
        EXPECT_EQ(f.edit("m_edColFrom")->text() + f.edit("m_edColTo")->text(), QStringLiteral("23"));
        EXPECT_TRUE(f.group("m_gbRangeSel")->isChecked());
        EXPECT_TRUE(f.w<QSpinBox>("m_spLimitSize")->isEnabled());
        EXPECT_EQ(f.w<QSpinBox>("m_spLimitSize")->value(), 300);
    }
    // Neither range nor columns offered: no range choice at all.
    {
        cPASaveCSVDat in = table(100, 4);
        in.fAllowColumnSel = in.fAllowRangeSel = false;
        in.fSaveRange = true;   // remembered from an earlier export
        cPASaveCSV dlg(in);
        Form f{dlg};
        // The remembered choice has no button left to show it, so the form falls back to saving
        // everything.
        EXPECT_TRUE(f.w<QRadioButton>("m_rbSaveAll")->isChecked());
        EXPECT_FALSE(f.shown("m_rbSaveRange"));
        EXPECT_FALSE(f.shown("m_gbRangeSel"));
        EXPECT_FALSE(f.shown("m_gbColSelect"));
    }
    // Only the row range offered: it cannot be unticked, so it applies.
    {
        ResponderOn responder;
        cPASaveCSVDat in = table(100, 4);
        in.fAllowColumnSel = false;
        cPASaveCSV dlg(in);
        Form f{dlg};
        EXPECT_FALSE(f.shown("m_gbColSelect"));
        EXPECT_FALSE(f.group("m_gbRangeSel")->isCheckable());
        f.choose("m_rbSaveRange");
        // A 0 is refused even though no group box was ticked, which shows that the range is being
        // applied. With 3 the record gets 2 to 99, from the proposed end of 100.
        f.edit("m_edRowFrom")->setText(QStringLiteral("0"));
        EXPECT_FALSE(f.save());
        f.edit("m_edRowFrom")->setText(QStringLiteral("3"));
        EXPECT_TRUE(f.save());
        EXPECT_TRUE(dlg.m_SaveDat.fRowRange);
        EXPECT_EQ(dlg.m_SaveDat.iRangeFrom, 2);
        EXPECT_EQ(dlg.m_SaveDat.iRangeTo, 99);
        EXPECT_EQ(dlg.m_SaveDat.iColumnFrom, -1);
    }
    // An HTML report asked for: type, total and location only.
    {
        cPASaveCSVDat in = table(100, 4);
        in.fHtmlReport = true;
        cPASaveCSV dlg(in);
        Form f{dlg};
        EXPECT_TRUE(f.shown("FileSaveGroup"));
        EXPECT_FALSE(f.shown("gbNormal"));
        EXPECT_TRUE(f.shown("m_txtTotalLines"));
        EXPECT_TRUE(f.names()->isEnabled());
        EXPECT_FALSE(f.w<QComboBox>("cbFileType")->isEnabled());
    }
    // Option boxes: shown by the mask, ticked by the options; the timestamp
    // box enables its four dependants.
    {
        cPASaveCSVDat in = table(100, 4);
        // The mask decides only what is shown; OptTimeColumn in the option word is what starts the
        // timestamp box ticked, so the first click below switches it off and the second on again.
        in.u64ShowMask = cPASaveCSVDat::OptAll;
        in.u64Options = cPASaveCSVDat::OptSeconds | cPASaveCSVDat::OptRowNumbers | cPASaveCSVDat::OptTimeColumn;
        cPASaveCSV dlg(in);
        Form f{dlg};
        EXPECT_TRUE(f.box("ckSaveTime_s")->isChecked());
        EXPECT_TRUE(f.box("ckIncludeRowNum")->isChecked());
        EXPECT_FALSE(f.box("ckIncludeTimeUnit")->isChecked());
        EXPECT_FALSE(f.box("m_cbAdvReport")->isChecked());   // from fAdvReport, not the option word
        f.box("ckIncTimestamp")->click();
        for (const char *b : {"ckSaveTime_s", "ckSaveDuration_s", "ckIncludeTimeUnit", "m_cbSeparateTS"})
            EXPECT_FALSE(f.box(b)->isEnabled()) << b;
        f.box("ckIncTimestamp")->click();
        for (const char *b : {"ckSaveTime_s", "ckSaveDuration_s", "ckIncludeTimeUnit", "m_cbSeparateTS"})
            EXPECT_TRUE(f.box(b)->isEnabled()) << b;
    }
}

TEST(ReportExportDialog, CursorSpans)
{
    // The index is the letter's place in the alphabet, so a set entry 2 offers "Cursor C", whose
    // code in the record is 65 + 2 = 67.
    quint8 cursors[26] = {};
    cursors[0] = 1;   // A
    cursors[2] = 1;   // C
    struct Case {
        int from, to;
        const char *shownFrom, *shownTo;
    } cases[] = {
        {67, 65, "Cursor C", "Cursor A"},
        {0, 67, "Buffer Head", "Cursor C"},
        {66, 90, "Buffer Head", "Buffer End"},   // no such cursors: the first entries
    };
    // Codes 66 and 90 are the letters B and Z, which are not placed here, so each box falls back
    // to its first entry. A start after the end, C to A, is taken as it is.
    for (const Case &c : cases) {
        ResponderOn responder;
        cPASaveCSVDat in = table(100, 4);
        in.iRangeKind = cPASaveCSVDat::RangeByCursor;
        // The record keeps the pointer and not a copy, so the array must outlive the dialog; the
        // last check of the loop compares the address.
        in.SetSource(cursors);
        in.fSaveRange = in.fRowRange = true;
        in.iRangeFrom = c.from;
        in.iRangeTo = c.to;
        cPASaveCSV dlg(in);
        Form f{dlg};
        QComboBox *from = f.w<QComboBox>("m_cbRangeFrom");
        QComboBox *to = f.w<QComboBox>("m_cbRangeTo");
        QStringList entries;
        for (int i = 0; i < from->count(); ++i)
            entries << from->itemText(i) + QLatin1Char('/') + to->itemText(i);
        // Both lists have the same cursors in the same order and differ only in entry 0, which is
        // the head of the buffer in one and its end in the other.
        EXPECT_EQ(entries, (QStringList{"Buffer Head/Buffer End", "Cursor A/Cursor A", "Cursor C/Cursor C"}));
        EXPECT_EQ(from->currentText(), QLatin1String(c.shownFrom)) << c.from;
        EXPECT_EQ(to->currentText(), QLatin1String(c.shownTo)) << c.to;
        EXPECT_EQ(f.group("m_gbRangeSel")->title(), QStringLiteral("Select Range"));
        EXPECT_FALSE(f.shown("m_edRowFrom"));
        EXPECT_TRUE(f.shown("m_cbRangeFrom"));
        EXPECT_FALSE(f.shown("m_ckLimitSize"));
        EXPECT_FALSE(f.shown("m_spLimitSize"));
        // Spans are handed back as cursor letters (0 for the buffer ends), untested.
        to->setCurrentIndex(2);
        // Choosing entry 2 makes the end 'C' in each case, even where the start is C as well, and
        // the save is still accepted.
        ASSERT_TRUE(f.save());
        EXPECT_EQ(dlg.m_SaveDat.iRangeTo, 'C');
        EXPECT_EQ(dlg.m_SaveDat.iRangeFrom, from->currentData().toInt());
        EXPECT_EQ(dlg.m_SaveDat.pCursorFlags, cursors);
    }
}

namespace {
// Marks every text of the dialog's context.
class MarkingTranslator : public QTranslator
{
public:
    // A translator without a loaded file counts as empty, and Qt sends no language change when
    // such a one is installed; saying otherwise here gets the event sent.
    bool isEmpty() const override { return false; }
    QString translate(const char *context, const char *source, const char *, int) const override
    {
        // A null string tells Qt that this translator has no entry, so the texts of other contexts
        // stay as they are.
        if (qstrcmp(context, "cPASaveCSV") != 0)
            return QString();
        return QStringLiteral("#") + QString::fromUtf8(source);
    }
};
} // namespace

TEST(ReportExportDialog, ALanguageChangeKeepsTheChoices)
{
    quint8 cursors[26] = {};
    cursors[1] = 1;
    cPASaveCSVDat in = table(42, 4);
    in.iRangeKind = cPASaveCSVDat::RangeByCursor;
    in.SetSource(cursors);
    cPASaveCSV dlg(in);
    Form f{dlg};
    // Values are chosen that differ from the defaults, so a form that was rebuilt by the language
    // change would lose them and fail the checks: split, 77 lines and the entry for cursor B.
    f.choose("m_rbSaveSplit");
    f.edit("m_edSaveSplit_Lines")->setText(QStringLiteral("77"));
    f.w<QComboBox>("m_cbRangeTo")->setCurrentIndex(1);
    const QString dir = qEnvironmentVariable("PELLUCAST_SCREENSHOT_DIR");
    // Pictures are saved only when the environment variable names a folder; the checks do not
    // depend on them.
    if (!dir.isEmpty()) {
        dlg.show();
        dlg.grab().save(dir + QStringLiteral("/report_export_before.png"));
    }
    MarkingTranslator marks;
    QApplication::installTranslator(&marks);
    // Installing the translator only queues the event for the top-level widgets, so it is
    // delivered here by hand; the same is needed after the translator is removed.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LanguageChange);
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("#Save to TXT/CSV"));
    EXPECT_EQ(f.w<QPushButton>("bnOK")->text(), QStringLiteral("#Save"));
    EXPECT_EQ(f.group("m_gbRangeSel")->title(), QStringLiteral("#Select Range"));
    // The entries of the cursor boxes depend on the cursors placed, so they have to be translated
    // in place with the selection kept; index 1 is checked below.
    EXPECT_EQ(f.w<QComboBox>("m_cbRangeFrom")->itemText(0), QStringLiteral("#Buffer Head"));
    EXPECT_EQ(f.w<QComboBox>("m_cbRangeTo")->itemText(1), QStringLiteral("#Cursor B"));
    EXPECT_EQ(f.w<QLabel>("m_txtTotalLines")->text(), QStringLiteral("42"));
    EXPECT_EQ(f.edit("m_edSaveSplit_Lines")->text(), QStringLiteral("77"));
    EXPECT_TRUE(f.w<QRadioButton>("m_rbSaveSplit")->isChecked());
    EXPECT_EQ(f.w<QComboBox>("m_cbRangeTo")->currentIndex(), 1);
    EXPECT_EQ(f.w<QComboBox>("cbFileType")->currentIndex(), 1);
    // The form keeps its font (style sheets are not set again).
    dlg.ensurePolished();
    f.w<QRadioButton>("m_rbSaveAll")->ensurePolished();
    EXPECT_EQ(f.w<QRadioButton>("m_rbSaveAll")->font().family(), QStringLiteral("Arial"));
    EXPECT_EQ(f.w<QRadioButton>("m_rbSaveAll")->font().pointSize(), 10);
    QApplication::removeTranslator(&marks);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LanguageChange);
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Save to TXT/CSV"));
    if (!dir.isEmpty()) {
        dlg.show();
        dlg.grab().save(dir + QStringLiteral("/report_export_cursors.png"));
        cPASaveCSV plain(table(1234, 9));
        plain.show();
        plain.grab().save(dir + QStringLiteral("/report_export_table.png"));
    }
}
