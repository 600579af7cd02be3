// The "Save Waveform" dialog's logic-analyzer variant: which estimate each file
// type asks and how the option group follows the type, the extension rules of
// OK, and what "Restore Last Settings" does with nothing or too much remembered.

#include "core/settings/EnvSetting.h"
#include "core/settings/cKeyFile.h"
#include "la/files/ui/SaveAsDlg.h"
#include "support/TestEnv.h"
#include "widgets/kVMessageBox.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QWidget>

namespace {

template <typename T>
T *child(QObject *dlg, const char *name)
{
    T *w = dlg->findChild<T *>(QLatin1String(name));
    EXPECT_NE(w, nullptr) << name;
    return w;
}

} // namespace

TEST(SaveWaveformDialog, EachTypeAsksItsEstimateAndShowsItsOptions)
{
    testenv::ScopedTestFolder folder;
    EnvSetting::reload();
    const char cursors[26] = {};
    SaveAsSettingDlg dlg(cursors, folder.file(QStringLiteral("wave.PLW")), nullptr);
    // Without cursors only the buffer ends are offered.
    EXPECT_EQ(child<QComboBox>(&dlg, "cbRangeStart")->count(), 1);
    EXPECT_EQ(child<QComboBox>(&dlg, "cbRangeEnd")->itemText(0), QStringLiteral("Buffer End"));
    std::vector<int> asked;
    dlg.setEstimator([&](int type, int, int) {
        asked.push_back(type);
        return quint64(2) << 30;
    });
    struct Case {
        int type;
        bool estimate;   // an estimate asked and shown
        int options;     // option group: 1 shown, 0 hidden, -1 as the previous type left it
    };
    const Case cases[] = {
        {SaveAsSettingDlg::TransText, true, 1},   {SaveAsSettingDlg::CaptureFile, false, 0},
        {SaveAsSettingDlg::TrBin32, false, -1},   {SaveAsSettingDlg::SampleText, true, 1},
        {SaveAsSettingDlg::TrBin128, false, -1},  {SaveAsSettingDlg::MatlabFile, true, 0},
        {SaveAsSettingDlg::BinFile, true, 0},     {SaveAsSettingDlg::VcdFile, true, 0},
        {SaveAsSettingDlg::CaptureWithReport, false, 1}, {SaveAsSettingDlg::TrBin16, false, -1},
    };
    bool optionsShown = child<QWidget>(&dlg, "wdSaveOption")->isVisibleTo(&dlg);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.type);
        asked.clear();
        child<QComboBox>(&dlg, "cbFileType")->setCurrentIndex(c.type);
        EXPECT_EQ(!asked.empty(), c.estimate);
        if (c.estimate) {
            EXPECT_EQ(asked.back(), c.type);
        }
        EXPECT_EQ(child<QLabel>(&dlg, "lbEstSize")->isVisibleTo(&dlg), c.estimate);
        if (c.estimate) {
            EXPECT_EQ(child<QLabel>(&dlg, "lbEstSize")->text(), QStringLiteral("2GB"));
        }
        const bool shown = child<QWidget>(&dlg, "wdSaveOption")->isVisibleTo(&dlg);
        EXPECT_EQ(shown, c.options < 0 ? optionsShown : c.options == 1);
        optionsShown = shown;
        EXPECT_EQ(child<QCheckBox>(&dlg, "ckIncludeTimeUnit")->isVisibleTo(&dlg),
                  c.type == SaveAsSettingDlg::CaptureWithReport);
        EXPECT_EQ(child<QCheckBox>(&dlg, "ckSaveSettingOnly")->isVisibleTo(&dlg),
                  c.type == SaveAsSettingDlg::CaptureFile);
    }
}

TEST(SaveWaveformDialog, OkAppendsTheTypesExtensionUnlessThePathEndsWithIt)
{
    testenv::ScopedTestFolder folder;
    EnvSetting::reload();
    const char cursors[26] = {1};
    struct Case {
        int type;
        const char *typed;
        const char *saved;
    };
    const Case cases[] = {
        {SaveAsSettingDlg::CaptureFile, "a.PLW", "a.PLW"},
        {SaveAsSettingDlg::CaptureFile, "a.plw", "a.plw.PLW"},   // compared case-sensitively
        {SaveAsSettingDlg::CaptureWithReport, "b", "b.PLW"},
        {SaveAsSettingDlg::TransText, "c.txt", "c.txt"},
        {SaveAsSettingDlg::MatlabFile, "d", "d.m"},
        {SaveAsSettingDlg::VcdFile, "e.vcd", "e.vcd"},
        {SaveAsSettingDlg::TrBin64, "f", "f.bin"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed);
        SaveAsSettingDlg dlg(cursors, QString(), nullptr);
        child<QComboBox>(&dlg, "cbFileType")->setCurrentIndex(c.type);
        child<QComboBox>(&dlg, "cbFileDir")->setEditText(folder.file(QString::fromLatin1(c.typed)));
        dlg.on_bnOK_clicked();
        ASSERT_EQ(dlg.result(), int(QDialog::Accepted));
        EXPECT_EQ(dlg.strSavePath, folder.file(QString::fromLatin1(c.saved)));
        EXPECT_EQ(dlg.iFileType, c.type);
    }
    // No folder part at all: refused with the message, nothing accepted.
    KvBoxResponder::enable();
    SaveAsSettingDlg bare(cursors, QString(), nullptr);
    child<QComboBox>(&bare, "cbFileDir")->setEditText(QStringLiteral("plainname"));
    bare.on_bnOK_clicked();
    EXPECT_NE(bare.result(), int(QDialog::Accepted));
    ASSERT_EQ(KvBoxResponder::asked().size(), 1);
    EXPECT_EQ(KvBoxResponder::asked().at(0).title, QStringLiteral("Save path not exist"));
    KvBoxResponder::disable();
}

// The suggested path names the capture file: an export type proposes the same
// name with its own extension, and OK writes that (not "run.PLW.vcd").
TEST(SaveWaveformDialog, AnExportTypeProposesTheNameWithItsOwnExtension)
{
    testenv::ScopedTestFolder folder;
    EnvSetting::reload();
    const char cursors[26] = {};
    const QString suggested = folder.file(QStringLiteral("run.PLW"));
    const struct {
        int type;
        const char *proposed;
    } cases[] = {
        {SaveAsSettingDlg::VcdFile, "run.vcd"},     {SaveAsSettingDlg::TransText, "run.txt"},
        {SaveAsSettingDlg::MatlabFile, "run.m"},    {SaveAsSettingDlg::TrBin16, "run.bin"},
        {SaveAsSettingDlg::CaptureWithReport, "run.PLW"}, {SaveAsSettingDlg::CaptureFile, "run.PLW"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.proposed);
        SaveAsSettingDlg dlg(cursors, suggested, nullptr);
        child<QComboBox>(&dlg, "cbFileType")->setCurrentIndex(c.type);
        EXPECT_EQ(child<QComboBox>(&dlg, "cbFileDir")->currentText(), folder.file(QString::fromLatin1(c.proposed)));
        dlg.on_bnOK_clicked();
        ASSERT_EQ(dlg.result(), int(QDialog::Accepted));
        EXPECT_EQ(dlg.strSavePath, folder.file(QString::fromLatin1(c.proposed)));
    }
}

TEST(SaveWaveformDialog, RestoreLastSettingsWithNothingOrTooMuchRemembered)
{
    testenv::ScopedTestFolder folder;
    EnvSetting::reload();
    char cursors[26] = {};
    cursors[1] = 1;   // only cursor B
    {
        // Nothing remembered: the capture file, both buffer ends, header and time column.
        SaveAsSettingDlg dlg(cursors, folder.file(QStringLiteral("w.PLW")), nullptr);
        child<QComboBox>(&dlg, "cbFileType")->setCurrentIndex(SaveAsSettingDlg::VcdFile);
        child<QCheckBox>(&dlg, "ckIncludeHeader")->setChecked(false);
        child<QCheckBox>(&dlg, "ckUseTimeS")->setChecked(true);
        dlg.on_bnLast_clicked();
        EXPECT_EQ(child<QComboBox>(&dlg, "cbFileType")->currentIndex(), 0);
        EXPECT_EQ(child<QComboBox>(&dlg, "cbRangeStart")->currentIndex(), 0);
        EXPECT_TRUE(child<QCheckBox>(&dlg, "ckIncludeHeader")->isChecked());
        EXPECT_TRUE(child<QCheckBox>(&dlg, "ckIncludeTime")->isChecked());
        EXPECT_FALSE(child<QCheckBox>(&dlg, "ckUseTimeS")->isChecked());
        EXPECT_FALSE(child<QCheckBox>(&dlg, "ckSaveSettingOnly")->isChecked());
    }
    // A remembered range item beyond this page's cursors: no current item, read as 0.
    {
        cKeyFile env;
        ASSERT_EQ(env.open(SaveAsSettingDlg::envFilePath(false)), 0);
        env.writeInt(QStringLiteral("SAVEAS_FILESEL"), SaveAsSettingDlg::SampleText);
        env.writeInt(QStringLiteral("SAVEAS_RANGESTART"), 5);
        env.writeInt(QStringLiteral("SAVEAS_RANGEEND"), 1);
    }
    SaveAsSettingDlg dlg(cursors, folder.file(QStringLiteral("w")), nullptr);
    dlg.on_bnLast_clicked();
    EXPECT_EQ(child<QComboBox>(&dlg, "cbFileType")->currentIndex(), int(SaveAsSettingDlg::SampleText));
    EXPECT_EQ(child<QComboBox>(&dlg, "cbRangeStart")->currentIndex(), -1);
    EXPECT_EQ(child<QComboBox>(&dlg, "cbRangeEnd")->currentIndex(), 1);
    dlg.on_bnOK_clicked();
    ASSERT_EQ(dlg.result(), int(QDialog::Accepted));
    EXPECT_EQ(dlg.iRangeStart, 0);
    EXPECT_EQ(dlg.iRangeEnd, 'B');
}

// The protocol-analyzer variant's range: its boxes take record numbers,
// whole numbers from 1 (one beyond the table goes to the save as typed); a
// text that is none (letters, 0, nothing) is refused at OK with the box
// named and marked, the dialog open.
TEST(SaveWaveformDialog, ThePageRangeRefusesWhatIsNoRecordNumber)
{
    testenv::ScopedTestFolder folder;
    EnvSetting::reload();
    struct Case {
        const char *from, *to;
        bool accepted;
        const char *refused;   // the box named
        int start, end;
    };
    const Case cases[] = {
        {"1", "120", true, nullptr, 1, 120},
        {"30", "7", true, nullptr, 7, 30},   // the two are ordered
        {"abc", "120", false, "From", 0, 0},
        {"1", "12O", false, "To", 0, 0},
        {"0", "50", false, "From", 0, 0},
        {"1", "121", true, nullptr, 1, 121},
        {"", "50", false, "From", 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.from) + ".." + c.to);
        KvBoxResponder::enable();
        SaveAsSettingDlg dlg(120, folder.file(QStringLiteral("pa.PLW")), nullptr);
        auto *from = child<QLineEdit>(&dlg, "edRangeStart");
        auto *to = child<QLineEdit>(&dlg, "edRangeEnd");
        from->setText(QLatin1String(c.from));
        to->setText(QLatin1String(c.to));
        dlg.on_bnOK_clicked();
        EXPECT_EQ(dlg.result() == int(QDialog::Accepted), c.accepted);
        if (c.accepted) {
            EXPECT_TRUE(KvBoxResponder::asked().isEmpty());
            EXPECT_EQ(dlg.iRangeStart, c.start);
            EXPECT_EQ(dlg.iRangeEnd, c.end);
        } else {
            ASSERT_EQ(KvBoxResponder::asked().size(), 1);
            EXPECT_TRUE(KvBoxResponder::asked().at(0).text.startsWith(QLatin1String(c.refused)))
                << KvBoxResponder::asked().at(0).text.toStdString();
            QLineEdit *box = QLatin1String(c.refused) == QLatin1String("From") ? from : to;
            EXPECT_EQ(box->palette().color(QPalette::Text), QColor(255, 0, 0));
        }
        KvBoxResponder::disable();
    }
}
