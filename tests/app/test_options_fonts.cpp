// Label font settings: the cache, the stored form and the Font Settings dialog.

#include "app/LabelFont.h"
#include "app/OptionsDlg.h"
#include "core/settings/cKeyFile.h"
#include "support/TestEnv.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFontComboBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// Checks label fonts on their way from the key file through loadLabelFonts into the cache that
// getLabelFont reads, and back through the Font Settings dialog. The cache is shared by the whole
// process, so a test either fills it after creating its folder or lets the dialog's OK do so.
// Fonts are stored as QFont::toString texts under one key per label. Dialog rows match the label
// indexes, with the size in column 2 and the bold box in column 3.
cKeyFile optionsFile()
{
    cKeyFile file;
    file.open(optionsFilePath());
    return file;
}

// Finds the widget placed over a cell of the table. The result is null when the cell has none, and
// a cast to the wrong widget type gives null as well.
QWidget *editorAt(FontSettingDlg &dlg, int row, int column)
{
    auto *view = dlg.findChild<QTableView *>("tableView");
    return view->indexWidget(view->model()->index(row, column));
}

TEST(LabelFonts, DefaultsWithoutEntriesAndOutsideTheRange)
{
    testenv::ScopedTestFolder folder;
    loadLabelFonts();
    // Indexes 0 to 6 have defaults of their own, for example 7 points at index 6. 7 and -1 lie
    // just outside on either side and get Arial 9.
    const struct { int index; const char *family; int size; } cases[] = {
        {0, "Arial", 9}, {1, "Arial", 9}, {2, "Arial", 9}, {3, "Courier New", 9},
        {4, "Courier New", 9}, {5, "Courier New", 9}, {6, "Arial", 7}, {7, "Arial", 9}, {-1, "Arial", 9},
    };
    for (const auto &c : cases) {
        const QFont f = getLabelFont(c.index);
        EXPECT_EQ(f.family(), QString::fromLatin1(c.family)) << c.index;
        EXPECT_EQ(f.pointSize(), c.size) << c.index;
        EXPECT_FALSE(f.bold()) << c.index;
        EXPECT_FALSE(f.italic()) << c.index;
    }
}

TEST(LabelFonts, StoredTextsAreReadAndBadOnesFallBack)
{
    testenv::ScopedTestFolder folder;
    cKeyFile file = optionsFile();
    QFont stored(QStringLiteral("DejaVu Sans"), 14);
    // Italic differs from every default, so it shows that the whole description is restored, not
    // just family and size.
    stored.setItalic(true);
    file.writeString("Channel label", stored.toString());
    file.writeString("User Note", "Arial,x,y");   // three fields: not a font description
    loadLabelFonts();
    EXPECT_EQ(getLabelFont(1).family(), "DejaVu Sans");
    EXPECT_EQ(getLabelFont(1).pointSize(), 14);
    EXPECT_TRUE(getLabelFont(1).italic());
    // A text QFont cannot parse costs only its own entry: index 2 gets its default while index 1
    // keeps the stored font.
    EXPECT_EQ(getLabelFont(2), defaultLabelFont(2));
}

TEST(FontSettings, DialogShowsDefaultsAndSavesBoldAs75)
{
    testenv::ScopedTestFolder folder;
    {
        cKeyFile file = optionsFile();
        QFont semi(QStringLiteral("Arial"), 11);
        // On this weight scale 63 is demi-bold and 75 is bold. The check box has only two states,
        // so a weight in between has to fall on one side.
        semi.setWeight(63);
        file.writeString("Report window", semi.toString());
    }
    FontSettingDlg dlg;
    auto *size0 = qobject_cast<QComboBox *>(editorAt(dlg, 0, 2));
    ASSERT_NE(size0, nullptr);
    // Both ends are included: 72 - 6 + 1 = 67 entries.
    EXPECT_EQ(size0->count(), 67);   // 6..72
    EXPECT_EQ(size0->currentText(), "9");
    EXPECT_EQ(qobject_cast<QComboBox *>(editorAt(dlg, 6, 2))->currentText(), "7");
    EXPECT_FALSE(qobject_cast<QCheckBox *>(editorAt(dlg, 0, 3))->isChecked());
    EXPECT_TRUE(qobject_cast<QCheckBox *>(editorAt(dlg, 5, 3))->isChecked());   // weight 63 shows bold

    qobject_cast<QCheckBox *>(editorAt(dlg, 0, 3))->setChecked(true);
    qobject_cast<QComboBox *>(editorAt(dlg, 0, 2))->setCurrentText("12");
    dlg.findChild<QPushButton *>("bnOK")->click();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);

    cKeyFile file = optionsFile();
    QString text;
    // readString returns 0 when the key was found, so this also proves that the entry was written.
    ASSERT_EQ(file.readString("Period and value display in waveform area", text, QString()), 0);
    QFont saved;
    ASSERT_TRUE(saved.fromString(text));
    EXPECT_EQ(saved.weight(), 75);
    EXPECT_EQ(saved.pointSize(), 12);
    ASSERT_EQ(file.readString("Report window", text, QString()), 0);
    ASSERT_TRUE(saved.fromString(text));
    EXPECT_EQ(saved.weight(), 75);    // 63 was shown as bold and is saved back as 75
    // This test never calls loadLabelFonts, so the 12 can only have arrived through the dialog's
    // OK.
    EXPECT_EQ(getLabelFont(0).pointSize(), 12);   // the cache was refilled
}

TEST(FontSettings, DefaultThenCancelLeavesTheFileAlone)
{
    testenv::ScopedTestFolder folder;
    {
        cKeyFile file = optionsFile();
        file.writeString("Channel label", QFont(QStringLiteral("DejaVu Sans"), 20).toString());
    }
    const QByteArray before = testenv::readFile(optionsFilePath());
    FontSettingDlg dlg;
    dlg.findChild<QPushButton *>("bnDefault")->click();
    // The stored 20 gives way to the default 9 in the editor only; the file is compared after
    // Cancel.
    EXPECT_EQ(qobject_cast<QComboBox *>(editorAt(dlg, 1, 2))->currentText(), "9");
    dlg.findChild<QPushButton *>("bnCancel")->click();
    EXPECT_EQ(dlg.result(), QDialog::Rejected);
    EXPECT_EQ(testenv::readFile(optionsFilePath()), before);
}

TEST(FontSettings, AcceptingAlwaysAnnouncesLabelFontsChanged)
{
    testenv::ScopedTestFolder folder;
    QSignalSpy spy(OptionsChangeNotifier::instance(), &OptionsChangeNotifier::sig_EnvSettingChanged);
    // Queued before the blocking call, so the click comes from the dialog's own event loop.
    QTimer::singleShot(0, [] {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *dlg = qobject_cast<FontSettingDlg *>(w))
                dlg->findChild<QPushButton *>("bnOK")->click();
    });
    EXPECT_TRUE(runFontSettingDialog(nullptr));
    ASSERT_EQ(spy.count(), 1);
    // No font was edited, yet OK sends the notification, with a list holding just this one id.
    EXPECT_EQ(spy.at(0).at(0).value<QList<qint32>>(), QList<qint32>{LabelFontsChanged});
    // Pins the number itself, so changing the constant fails here even though the check above
    // would still pass.
    EXPECT_EQ(LabelFontsChanged, 2315920);
}

} // namespace
