// The Options dialog over the options store: loading, saving to
// "EnvSettings.kvr", restoring defaults, the changed ids and wheel forwarding.

#include "core/settings/EnvSetting.h"
#include "app/OptionsDlg.h"
#include "core/settings/cKeyFile.h"
#include "app/WYNMainWindow.h"
#include "support/TestEnv.h"
#include "support/TestPage.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSlider>
#include <QSpinBox>
#include <QTableView>
#include <QTimer>
#include <QWheelEvent>
#include <functional>
#include <gtest/gtest.h>

namespace {

using Ids = QList<qint32>;

// Drives the Options dialog through its model's editors and its buttons, then compares what the
// key file, the EnvSetting cache and the list of changed ids say about the same option. The
// fixture gives each test a folder of its own and reloads the cache around it. Tests that watch
// the change notification go through runWith, which opens the dialog by way of runOptionsDialog;
// several others build an EnvSettingDlg directly and look at its editors. Editor rows double as
// option ids, so editor(16) edits the option that EnvSetting::value(16) returns.
cKeyFile optionsFile()
{
    cKeyFile file;
    file.open(optionsFilePath());
    return file;
}

// Reads through a newly opened key file, so the result is what was stored and not what EnvSetting
// has cached. -12345 is both the start value and the fallback, which keeps a missing key from
// passing for a value the tests expect.
int storedInt(const char *key)
{
    cKeyFile file = optionsFile();
    int value = -12345;
    file.readInt(QString::fromLatin1(key), value, -12345);
    return value;
}

// `button` is the object name, not the caption, and has to name a push button inside the dialog,
// because the result is dereferenced directly.
void click(EnvSettingDlg &dlg, const char *button)
{
    dlg.findChild<QPushButton *>(QString::fromLatin1(button))->click();
}

// Runs runOptionsDialog with `act` applied to the open dialog.
Ids runWith(const std::function<void(EnvSettingDlg &)> &act)
{
    // The timer must be queued before runOptionsDialog blocks; it then fires from the event loop
    // of the open dialog, when that dialog can be found among the top-level widgets. `act` has to
    // finish by clicking OK or Cancel, otherwise the dialog stays open and the call does not
    // return.
    QTimer::singleShot(0, [act] {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *dlg = qobject_cast<EnvSettingDlg *>(w))
                act(*dlg);
    });
    return runOptionsDialog(nullptr);
}

// The cache is static and outlives a single test, so it is reloaded once the new folder is in
// place. As a member, the folder is created before SetUp and destroyed after TearDown, so both
// reloads run while it exists.
struct OptionsTest : ::testing::Test {
    testenv::ScopedTestFolder folder;
    void SetUp() override { EnvSetting::reload(); }
    void TearDown() override { EnvSetting::reload(); }
};

TEST_F(OptionsTest, ShowsEveryOptionWithItsEditor)
{
    EnvSettingDlg dlg;
    EXPECT_EQ(dlg.windowTitle(), "Options");
    EXPECT_EQ(dlg.model()->rowCount(), 27);
    EXPECT_EQ(dlg.model()->columnCount(), 2);
    EXPECT_EQ(dlg.model()->data(dlg.model()->index(0, 0)).toString(), "Default Label Height");
    // The value column has no display data of its own; what the user sees there is the editor
    // widget.
    EXPECT_FALSE(dlg.model()->data(dlg.model()->index(0, 1)).isValid());
    EXPECT_EQ(dlg.model()->headerData(1, Qt::Horizontal).toString(), "Value");
    // One row is checked for each kind of editor: slider, folder selector, choice list, check box
    // and spin box.
    EXPECT_NE(qobject_cast<wynEnvSlider *>(dlg.model()->editor(0)), nullptr);
    EXPECT_NE(qobject_cast<wynEnvDirSelector *>(dlg.model()->editor(1)), nullptr);
    EXPECT_NE(qobject_cast<QComboBox *>(dlg.model()->editor(2)), nullptr);
    EXPECT_NE(qobject_cast<QCheckBox *>(dlg.model()->editor(4)), nullptr);
    auto *spin = qobject_cast<QSpinBox *>(dlg.model()->editor(23));
    ASSERT_NE(spin, nullptr);
    EXPECT_EQ(spin->minimum(), 3);
    EXPECT_EQ(spin->maximum(), 10);
    EXPECT_EQ(qobject_cast<QComboBox *>(dlg.model()->editor(6))->count(), 4);
}

TEST_F(OptionsTest, WritesChosenValuesAndReportsExactlyTheChangedIds)
{
    QSignalSpy spy(OptionsChangeNotifier::instance(), &OptionsChangeNotifier::sig_EnvSettingChanged);
    const Ids changed = runWith([](EnvSettingDlg &dlg) {
        qobject_cast<QCheckBox *>(dlg.model()->editor(5))->setChecked(true);             // default 0
        qobject_cast<QComboBox *>(dlg.model()->editor(16))->setCurrentIndex(3);          // default 1
        qobject_cast<wynEnvSlider *>(dlg.model()->editor(19))->slider()->setValue(12);   // default 6
        qobject_cast<QSpinBox *>(dlg.model()->editor(23))->setValue(3);                  // default 3: no change
        click(dlg, "bnOK");
    });
    // The ids come in ascending order. Id 23 is missing because its new value equals the old one,
    // yet its key is still expected in the file below: OK writes unchanged options too.
    EXPECT_EQ(changed, Ids({5, 16, 19}));
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.at(0).at(0).value<Ids>(), Ids({5, 16, 19}));
    EXPECT_EQ(storedInt("Save Waveform After Each Acquisition"), 1);
    // A choice is stored as its list index, so picking index 3 stores 3.
    EXPECT_EQ(storedInt("Display Report Timestamp Information"), 3);
    EXPECT_EQ(storedInt("Cursor Font Size in Report Area"), 12);
    EXPECT_EQ(storedInt("Max. Logic Analyzer Cursor Measurement Tab Count"), 3);
    EXPECT_EQ(EnvSetting::value(16).toInt(), 3);   // the cache was reloaded
}

TEST_F(OptionsTest, StoredValueOutsideTheRangeIsSavedClampedAndReported)
{
    optionsFile().writeInt("Default Label Height", 900);
    EnvSettingDlg dlg;
    auto *slider = qobject_cast<wynEnvSlider *>(dlg.model()->editor(0));
    // 900 is above the slider's upper limit, so the editor shows 500.
    EXPECT_EQ(slider->slider()->value(), 500);
    EXPECT_EQ(slider->valueLabel()->text(), "500");
    click(dlg, "bnOK");
    EXPECT_EQ(storedInt("Default Label Height"), 500);
    // Nobody touched the slider, but the comparison is with the stored 900, so saving 500 counts
    // as a change of id 0.
    EXPECT_EQ(dlg.changedOptions(), Ids({0}));
}

TEST_F(OptionsTest, TriggerOutDefaultShowsAsDefault)
{
    EnvSettingDlg dlg;
    auto *slider = qobject_cast<wynEnvSlider *>(dlg.model()->editor(8));
    // -1 is a real slider position that the label shows as a word. 0 is an ordinary value and
    // appears as a number.
    EXPECT_EQ(slider->slider()->value(), -1);
    EXPECT_EQ(slider->valueLabel()->text(), "Default");
    slider->slider()->setValue(0);
    EXPECT_EQ(slider->valueLabel()->text(), "0");
}

TEST_F(OptionsTest, ChoiceOutsideItsListShowsNothingAndIsWrittenAsMinusOne)
{
    // SetUp has already filled the cache and no reload follows this write, so the dialog itself
    // has to pick up the 9.
    optionsFile().writeInt("Waveform Display Type", 9);
    EnvSettingDlg dlg;
    // A combo box index of -1 means no selection. OK stores that index as it is, so 9 becomes -1
    // and id 2 is reported.
    EXPECT_EQ(qobject_cast<QComboBox *>(dlg.model()->editor(2))->currentIndex(), -1);
    click(dlg, "bnOK");
    EXPECT_EQ(storedInt("Waveform Display Type"), -1);
    EXPECT_EQ(dlg.changedOptions(), Ids({2}));
}

TEST_F(OptionsTest, DefaultThenCancelChangesNothing)
{
    optionsFile().writeInt("Cursor Font Size in Report Area", 14);
    optionsFile().writeInt("Auto-reconnect device", 0);
    // Brings the 14 into the cache, so the last check can tell an untouched cache from one that
    // took the default of 6.
    EnvSetting::reload();
    const QByteArray before = testenv::readFile(optionsFilePath());
    QSignalSpy spy(OptionsChangeNotifier::instance(), &OptionsChangeNotifier::sig_EnvSettingChanged);
    const Ids changed = runWith([](EnvSettingDlg &dlg) {
        // The button only resets the editors: the font size goes from 14 to 6 and the check box
        // from off to on. Nothing is stored until OK, so Cancel can still drop it all.
        click(dlg, "bnDefault");
        EXPECT_EQ(qobject_cast<wynEnvSlider *>(dlg.model()->editor(19))->slider()->value(), 6);
        EXPECT_TRUE(qobject_cast<QCheckBox *>(dlg.model()->editor(10))->isChecked());
        click(dlg, "bnCancel");
    });
    EXPECT_TRUE(changed.isEmpty());
    EXPECT_EQ(spy.count(), 0);
    // Comparing the bytes also catches a rewrite that would leave the values equal but the file
    // different.
    EXPECT_EQ(testenv::readFile(optionsFilePath()), before);
    EXPECT_EQ(EnvSetting::value(19).toInt(), 14);
}

TEST_F(OptionsTest, OkWithoutChangesRewritesAllButAnnouncesNothing)
{
    QSignalSpy spy(OptionsChangeNotifier::instance(), &OptionsChangeNotifier::sig_EnvSettingChanged);
    const Ids changed = runWith([](EnvSettingDlg &dlg) { click(dlg, "bnOK"); });
    EXPECT_TRUE(changed.isEmpty());
    EXPECT_EQ(spy.count(), 0);
    for (int id = 0; id < 27; ++id) {
        // Id 1 is the working directory, a text that storedInt cannot compare.
        if (id == 1)
            continue;
        // The file starts without these entries, so a key that OK failed to write would come back
        // as -12345 and fail here.
        EXPECT_EQ(storedInt(EnvSetting::definition(id).name), EnvSetting::definition(id).defaultValue) << id;
    }
}

TEST_F(OptionsTest, NewWorkingDirectoryIsTheOnlyChangeAndEmptiesTheOldTemp)
{
    // Taken before the dialog runs, because the old path is still needed once the working
    // directory has moved.
    const QString oldTemp = EnvSetting::tempFolder();
    ASSERT_TRUE(testenv::writeFile(oldTemp + "stale.tmp", "x"));
    const QString newFolder = folder.path() + "/work";
    ASSERT_TRUE(QDir().mkpath(newFolder));

    const Ids changed = runWith([&](EnvSettingDlg &dlg) {
        qobject_cast<wynEnvDirSelector *>(dlg.model()->editor(1))->setPath(newFolder + "/");
        click(dlg, "bnOK");
    });
    EXPECT_EQ(changed, Ids({1}));
    EXPECT_FALSE(QFileInfo::exists(oldTemp + "stale.tmp"));
    // Only the contents go; the old Temp folder itself stays.
    EXPECT_TRUE(QDir(oldTemp).exists());
    // cleanPath drops a trailing slash, so the prefix test holds whether or not the stored path
    // ends in one.
    EXPECT_TRUE(EnvSetting::workingDirectory().startsWith(QDir::cleanPath(newFolder)));
}

TEST_F(OptionsTest, WheelScrollsTheTableUntilTheEditorWasClicked)
{
    EnvSettingDlg dlg;
    dlg.show();
    // The layout has to run first, as the scroll bar has no usable range before the table has its
    // size.
    QApplication::processEvents();
    auto *spin = qobject_cast<QSpinBox *>(dlg.model()->editor(23));
    QScrollBar *bar = dlg.tableView()->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 2);
    bar->setValue(5);
    const int value = spin->value();

    // Sends the event straight to the spin box, as if the pointer were over it. sendEvent returns
    // after delivery, so the effect can be checked at once. An angle delta of 120 is one notch.
    auto wheel = [&](int delta) {
        QWheelEvent event(QPointF(5, 5), spin->mapToGlobal(QPoint(5, 5)), QPoint(), QPoint(0, delta), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(spin, &event);
    };
    wheel(-240);   // two notches backward: two rows down
    EXPECT_EQ(bar->value(), 7);
    EXPECT_EQ(spin->value(), value);
    wheel(120);
    EXPECT_EQ(bar->value(), 6);

    // A full click, press and release, hands the wheel over to the editor; from here on the same
    // event steps the value and leaves the table alone.
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(spin, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(5, 5), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(spin, &release);
    // Both are read after the click, so whatever the click itself did to them does not disturb the
    // comparison.
    const int barBefore = bar->value();
    const int valueBefore = spin->value();
    wheel(120);
    EXPECT_EQ(bar->value(), barBefore);
    EXPECT_EQ(spin->value(), valueBefore + 1);
}

TEST_F(OptionsTest, FolderPathsKeepTheirCase)
{
    // A relative, lower-case folder: shown and stored again exactly as it is.
    ASSERT_TRUE(QDir().mkpath(folder.path() + "/work"));
    {
        // The block ends the key file object's life before the reload below reads the settings
        // again.
        cKeyFile file = optionsFile();
        ASSERT_TRUE(file.writeString(QStringLiteral("Working Directory"), QStringLiteral("work/")));
    }
    EnvSetting::reload();
    QString shown;
    const Ids changed = runWith([&](EnvSettingDlg &dlg) {
        shown = qobject_cast<wynEnvDirSelector *>(dlg.model()->editor(1))->path();
        click(dlg, "bnOK");
    });
    EXPECT_EQ(shown, QStringLiteral("work/"));
    // The path is neither made absolute nor changed in case, so the text written back equals the
    // stored one and id 1 is not reported.
    EXPECT_TRUE(changed.isEmpty());
    QString stored;
    optionsFile().readString(QStringLiteral("Working Directory"), stored, QString());
    EXPECT_EQ(stored, QStringLiteral("work/"));
    EXPECT_EQ(EnvSetting::workingDirectory(), QStringLiteral("work/"));
}

TEST_F(OptionsTest, ALongWorkingDirectoryIsShortenedWithAnEllipsis)
{
    const QString deep = folder.path() + "/a-rather-long-folder-name/holding/another-long-folder-name/and-one-more/";
    ASSERT_TRUE(QDir().mkpath(deep));
    EnvSettingDlg dlg;
    auto *dir = qobject_cast<wynEnvDirSelector *>(dlg.model()->editor(1));
    dir->setPath(deep);
    // At this width the label is too narrow for the whole path, which is what forces the
    // shortening.
    dlg.resize(400, 300);
    dlg.show();
    QApplication::processEvents();
    const QString shown = dir->pathLabel()->text();
    // Only the label text is cut; path() and the tool tip keep the full folder, so saving does not
    // depend on the width.
    EXPECT_EQ(dir->path(), deep);
    EXPECT_TRUE(shown.contains(QChar(0x2026))) << shown.toStdString();
    EXPECT_TRUE(shown.startsWith(deep.left(4))) << shown.toStdString();
    // Measured with the label's own font, since the shortened text has to fit the width the label
    // really got.
    EXPECT_LE(dir->pathLabel()->fontMetrics().horizontalAdvance(shown), dir->pathLabel()->width());
    EXPECT_EQ(dir->pathLabel()->toolTip(), deep);
}

TEST_F(OptionsTest, ANewWorkingDirectoryKeepsTheSwapFilesOfOpenPages)
{
    WYNMainWindow win(ServerConfig{});
    auto *page = new TestPage(&win, 1);
    page->values = {7, 8, 9};
    page->setModified(true);
    // The page is activated first so that deactivating it has values to swap out.
    page->setPageActive(true, 1, false);
    ASSERT_TRUE(page->setPageActive(false, 1, false));   // swapped out to the Temp folder
    const QString swapFile = page->tempFileName();
    ASSERT_TRUE(QFileInfo::exists(swapFile));
    const QString oldTemp = EnvSetting::tempFolder();
    ASSERT_TRUE(swapFile.startsWith(oldTemp));
    // What a process that has ended left behind still goes.
    const QString leftover = oldTemp + "Kv999999999-0.tmp";
    ASSERT_TRUE(testenv::writeFile(leftover, "x"));
    const QString newFolder = folder.path() + "/elsewhere";
    ASSERT_TRUE(QDir().mkpath(newFolder));

    const Ids changed = runWith([&](EnvSettingDlg &dlg) {
        qobject_cast<wynEnvDirSelector *>(dlg.model()->editor(1))->setPath(newFolder + "/");
        click(dlg, "bnOK");
    });
    EXPECT_EQ(changed, Ids({1}));
    // The clean-up of the old Temp folder is selective: the file of a page that is still open
    // survives, while the leftover beside it is removed.
    EXPECT_TRUE(QFileInfo::exists(swapFile));
    EXPECT_FALSE(QFileInfo::exists(leftover));
    // The page still finds its swap file under the old folder, although the working directory has
    // changed since.
    ASSERT_TRUE(page->setPageActive(true, 1, false));
    EXPECT_EQ(page->values, QVector<qint32>({7, 8, 9}));
    // Deleted by hand while the window still lives, to show that the page takes its swap file with
    // it.
    delete page;
    EXPECT_FALSE(QFileInfo::exists(swapFile));
}

} // namespace
