// "DSO Stack": the route choice (and the environment variable that fixes it),
// the per-brand model line and VISA runtime, the command log's controls, the
// activity monitor, and the settings dialog's "Advanced Settings" button
// that opens it.

#include "dso/DsoSimRig.h"

#include "dso/DsoCommandLog.h"
#include "dso/DsoRecords.h"
#include "dso/DsoSettings.h"
#include "dso/DsoVisaLibrary.h"
#include "dso/ui/DsoActivityDlg.h"
#include "dso/ui/DsoStackRouteDlg.h"
#include "dso/ui/cLaSetDsoStackDlg.h"
#include "core/settings/EnvSetting.h"
#include "core/settings/SettingsPaths.h"
#include "widgets/kVMessageBox.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

using namespace DsoStackV2;

namespace {

class RouteDlg : public ::testing::Test
{
protected:
    void SetUp() override
    {
        dsotest::freshSettings();
        qunsetenv("VOZIZUVER_EZA_DIDID_U2");
        resetRouteCacheForTest();
        DsoCommandLog::instance().resetForTest();
        DsoCommandLog::instance().clear();
        setVisaLibraryFolder(QCoreApplication::applicationDirPath());
        KvBoxResponder::enable({0, 0, 0, 0});
    }
    void TearDown() override
    {
        KvBoxResponder::disable();
        qunsetenv("VOZIZUVER_EZA_DIDID_U2");
        resetRouteCacheForTest();
        DsoCommandLog::instance().setEnabled(false);
        DsoCommandLog::instance().clear();
        setVisaLibraryFolder(QCoreApplication::applicationDirPath());
    }
    template <class T>
    static T *w(QWidget &d, const char *name)
    {
        T *c = d.findChild<T *>(QLatin1String(name));
        EXPECT_NE(c, nullptr) << name;
        return c;
    }
    static DsoConnectParams brand(int id)
    {
        DsoConnectParams p;
        p.brandId = id;
        p.resource.kind = Usb;
        return p;
    }
    static QStringList items(QComboBox *cb)
    {
        QStringList out;
        for (int i = 0; i < cb->count(); ++i)
            out << cb->itemText(i);
        return out;
    }
    static void click(QWidget &d, const char *name) { QTest::mouseClick(w<QPushButton>(d, name), Qt::LeftButton); }
    static void clickRadio(QWidget &d, const char *name) { QTest::mouseClick(w<QRadioButton>(d, name), Qt::LeftButton); }
    // On the box itself: the check box is wider than its text.
    static void clickCheck(QWidget &d, const char *name)
    {
        QCheckBox *box = w<QCheckBox>(d, name);
        QTest::mouseClick(box, Qt::LeftButton, Qt::NoModifier, QPoint(6, box->height() / 2));
    }
    static void whenModal(std::function<void(QWidget *)> answer)
    {
        QTimer::singleShot(0, [answer]() { answer(QApplication::activeModalWidget()); });
    }
};

TEST_F(RouteDlg, EnvironmentVariableFixesTheRoute)
{
    qputenv("VOZIZUVER_EZA_DIDID_U2", "0");
    QSettings().setValue(QStringLiteral("DsoStack/UseV2"), true);
    DsoStackRouteDlg d;
    d.setConnectParams(brand(BrandTektronix));
    d.show();
    EXPECT_TRUE(w<QRadioButton>(d, "rdLegacy")->isChecked()) << "\"0\" keeps the dedicated stack";
    EXPECT_FALSE(w<QRadioButton>(d, "rdLegacy")->isEnabled());
    EXPECT_FALSE(w<QRadioButton>(d, "rdV2")->isEnabled());
    EXPECT_EQ(w<QLabel>(d, "lbNote")->text(),
              QStringLiteral("<span style='color:#a04000'>The stack method is set by the VOZIZUVER_EZA_DIDID_U2 environment variable; "
                             "changing it here has no effect.</span>"));
    // Even a route changed behind the disabled buttons is not stored.
    w<QRadioButton>(d, "rdV2")->setChecked(true);
    click(d, "okButton");
    EXPECT_EQ(d.result(), int(QDialog::Rejected)) << "OK closes as Cancel would";
    EXPECT_FALSE(d.methodChanged());
    EXPECT_FALSE(useV2());
    EXPECT_TRUE(QSettings().value(QStringLiteral("DsoStack/UseV2")).toBool()) << "the setting is left as it was";
}

TEST_F(RouteDlg, OkStoresOnlyAChangedRoute)
{
    {
        DsoStackRouteDlg d;
        d.show();
        ASSERT_TRUE(w<QRadioButton>(d, "rdLegacy")->isChecked());
        EXPECT_TRUE(w<QLabel>(d, "lbNote")->text().isEmpty());
        clickRadio(d, "rdV2");
        EXPECT_EQ(w<QLabel>(d, "lbNote")->text(),
                  QStringLiteral("<span style='color:#a04000'>Switching the stack method disconnects the current DSO.</span>"));
        clickRadio(d, "rdLegacy");
        EXPECT_TRUE(w<QLabel>(d, "lbNote")->text().isEmpty());
        click(d, "okButton");
        EXPECT_EQ(d.result(), int(QDialog::Accepted));
        EXPECT_FALSE(d.methodChanged());
        EXPECT_FALSE(QSettings().contains(QStringLiteral("DsoStack/UseV2")));
    }
    {
        DsoStackRouteDlg d;
        d.show();
        clickRadio(d, "rdV2");
        click(d, "cancelButton");
        EXPECT_FALSE(d.methodChanged());
        EXPECT_FALSE(useV2()) << "Cancel stores no route";
    }
    DsoStackRouteDlg d;
    d.show();
    clickRadio(d, "rdV2");
    click(d, "okButton");
    EXPECT_TRUE(d.methodChanged());
    EXPECT_TRUE(useV2());
    EXPECT_TRUE(QSettings().value(QStringLiteral("DsoStack/UseV2")).toBool());
    DsoStackRouteDlg again;
    EXPECT_TRUE(w<QRadioButton>(again, "rdV2")->isChecked()) << "the next opening shows the generic stack";
}

TEST_F(RouteDlg, BrandsWithoutChoices)
{
    for (int id : {0, int(BrandTavik), 9}) {
        SCOPED_TRACE(id);
        DsoStackRouteDlg d;
        d.setConnectParams(brand(id));
        d.show();
        EXPECT_FALSE(w<QComboBox>(d, "cbVariant")->isVisible());
        EXPECT_FALSE(w<QLabel>(d, "lbVariantCaption")->isVisible());
        auto *visa = w<QComboBox>(d, "cbVisa");
        EXPECT_EQ(items(visa), QStringList{QStringLiteral("not applicable for this brand")});
        EXPECT_FALSE(visa->isEnabled());
        EXPECT_FALSE(w<QLabel>(d, "lbVisaCaption")->isEnabled());
    }
}

TEST_F(RouteDlg, ModelLinePerBrand)
{
    struct Case {
        int brand;
        int stored;          // -1: none
        QString selected;
        int choose;          // row to choose; the id that is then stored
        int storedAfter;     // 0: the key is removed
    };
    const Case cases[] = {
        {BrandTektronix, -1, QStringLiteral("Automatic (detect)"), 2, 4},
        {BrandTektronix, 4, QStringLiteral("TDS (legacy)"), 0, 0},
        {BrandKeysight, 1, QStringLiteral("Infiniium"), 2, 2},
        {BrandAgilent, 7, QStringLiteral("Automatic (detect)"), 1, 1},   // 7 is not an Agilent line
        {BrandHameg, 6, QStringLiteral("HAMEG (HMO)"), 1, 5},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.brand);
        QSettings().clear();
        if (c.stored >= 0)
            QSettings().setValue(variantKey(c.brand), c.stored);
        DsoStackRouteDlg d;
        d.setConnectParams(brand(c.brand));
        d.show();
        auto *cb = w<QComboBox>(d, "cbVariant");
        ASSERT_TRUE(cb->isVisible());
        ASSERT_EQ(cb->count(), 3);
        EXPECT_EQ(cb->currentText(), c.selected);
        EXPECT_FALSE(cb->itemData(1, Qt::ToolTipRole).toString().isEmpty());
        if (c.stored >= 0) {
            EXPECT_EQ(QSettings().value(variantKey(c.brand)).toInt(), c.stored) << "filling stores nothing";
        }
        cb->setCurrentIndex(c.choose);
        if (c.storedAfter == 0) {
            EXPECT_FALSE(QSettings().contains(variantKey(c.brand)));
        } else {
            EXPECT_EQ(QSettings().value(variantKey(c.brand)).toInt(), c.storedAfter);
        }
        click(d, "cancelButton");
        EXPECT_EQ(variantSetting(c.brand), c.storedAfter) << "stored at once, kept after Cancel";
    }
}

TEST_F(RouteDlg, VisaRuntimeRows)
{
    // A folder holding one runtime file only: the rows say which are installed.
    QTemporaryDir dir;
    ASSERT_TRUE(QFile::link(QCoreApplication::applicationDirPath() + QStringLiteral("/libvisa32.so"), dir.filePath(QStringLiteral("libvisa64.so"))));
    setVisaLibraryFolder(dir.path());
    {
        DsoStackRouteDlg d;
        d.setConnectParams(brand(BrandTektronix));
        auto *cb = w<QComboBox>(d, "cbVisa");
        const QStringList expected{QStringLiteral("Automatic (brand default)"),
                                   QStringLiteral("NI-VISA  -  visa64.dll"),
                                   QStringLiteral("Keysight IO Libraries  -  ktvisa32.dll (not installed)"),
                                   QStringLiteral("Agilent VISA (legacy)  -  agvisa32.dll (not installed)"),
                                   QStringLiteral("Tektronix VISA  -  tkvisa32.dll (not installed)"),
                                   QStringLiteral("Rohde & Schwarz VISA  -  RsVisa32.dll (not installed)"),
                                   QStringLiteral("Generic (visa32.dll)  -  visa64.dll")};
        EXPECT_EQ(items(cb), expected);
        EXPECT_EQ(cb->currentIndex(), 0);
        EXPECT_TRUE(cb->isEnabled());
        EXPECT_EQ(cb->itemData(1).toString(), QStringLiteral("visa64.dll"));
        EXPECT_EQ(cb->itemData(2).toString(), QStringLiteral("ktvisa32.dll"));
        cb->setCurrentIndex(4);
        EXPECT_EQ(userVisaLibrary(BrandTektronix), QStringLiteral("tkvisa32.dll"));
        cb->setCurrentIndex(0);
        EXPECT_FALSE(QSettings().contains(visaLibraryKey(BrandTektronix))) << "the automatic row removes the key";
    }
    setVisaLibraryFolder(QCoreApplication::applicationDirPath());
    struct Case {
        QString stored;
        int rows;
        int selected;
    };
    const Case cases[] = {
        {QStringLiteral("myvisa.dll"), 8, 7},    // a name of no row: an item of its own
        {QStringLiteral("KTVISA32.DLL"), 7, 2},  // a row's name in other letter case
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.stored.toStdString());
        setVisaLibrarySetting(BrandTektronix, c.stored);
        DsoStackRouteDlg d;
        d.setConnectParams(brand(BrandTektronix));
        auto *cb = w<QComboBox>(d, "cbVisa");
        EXPECT_EQ(cb->count(), c.rows);
        EXPECT_EQ(cb->currentIndex(), c.selected);
        EXPECT_EQ(userVisaLibrary(BrandTektronix), c.stored) << "filling stores nothing";
    }
}

TEST_F(RouteDlg, TypedRuntimeNames)
{
    DsoStackRouteDlg d;
    d.setConnectParams(brand(BrandKeysight));
    d.show();
    auto *cb = w<QComboBox>(d, "cbVisa");
    QLineEdit *edit = cb->lineEdit();
    ASSERT_NE(edit, nullptr);
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, QStringLiteral("  ownvisa.dll "));
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_EQ(userVisaLibrary(BrandKeysight), QStringLiteral("ownvisa.dll"));
    EXPECT_EQ(cb->count(), 7) << "a typed name adds no row";
    edit->selectAll();
    QTest::keyClicks(edit, QStringLiteral("/tmp/evil/libvisa32.so"));
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_EQ(userVisaLibrary(BrandKeysight), QStringLiteral("ownvisa.dll")) << "a name holding a path is refused";
    EXPECT_TRUE(w<QLabel>(d, "lbNote")->text().contains(QLatin1String("holds a path")));
}

TEST_F(RouteDlg, CommandLogControls)
{
    DsoCommandLog &log = DsoCommandLog::instance();
    DsoStackRouteDlg d;
    d.show();
    EXPECT_FALSE(w<QCheckBox>(d, "ckLogEnabled")->isChecked());
    EXPECT_EQ(w<QLabel>(d, "lbLogCount")->text(), QStringLiteral("No entries"));
    EXPECT_FALSE(w<QPushButton>(d, "bnLogClear")->isEnabled());
    EXPECT_FALSE(w<QPushButton>(d, "bnLogExport")->isEnabled());
    clickCheck(d, "ckLogEnabled");
    EXPECT_TRUE(log.isEnabled());
    EXPECT_TRUE(QSettings().value(QStringLiteral("DsoStack/LogEnabled")).toBool());
    log.logCommand(QStringLiteral("TCPIP::10.0.0.1::INSTR"), "*IDN?");
    log.logReply(QStringLiteral("TCPIP::10.0.0.1::INSTR"), "TEKTRONIX,MDO3044", 17);
    EXPECT_EQ(w<QLabel>(d, "lbLogCount")->text(), QStringLiteral("No entries")) << "the count is refreshed only on the dialog's own actions";
    // Off and on again: the count follows each toggle.
    clickCheck(d, "ckLogEnabled");
    EXPECT_EQ(w<QLabel>(d, "lbLogCount")->text(), QStringLiteral("2 entries"));
    clickCheck(d, "ckLogEnabled");
    ASSERT_TRUE(w<QPushButton>(d, "bnLogExport")->isEnabled());

    // Export through the save dialog.
    QTemporaryDir out;
    const QString path = out.filePath(QStringLiteral("log.txt"));
    QString proposed;
    whenModal([&](QWidget *m) {
        auto *fd = qobject_cast<QFileDialog *>(m);
        ASSERT_NE(fd, nullptr);
        EXPECT_EQ(fd->windowTitle(), QStringLiteral("Export Command Log"));
        proposed = fd->selectedFiles().value(0);
        fd->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))->setText(path);
        QTest::mouseClick(fd->findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"))->button(QDialogButtonBox::Save), Qt::LeftButton);
    });
    click(d, "bnLogExport");
    EXPECT_TRUE(QFileInfo(proposed).fileName().startsWith(QLatin1String("DsoCmdLog_"))) << proposed.toStdString();
    // In the folder every file dialog proposes (the document folder here), not the working directory.
    EXPECT_EQ(QDir(QFileInfo(proposed).path()).canonicalPath(), QDir(proposedFileFolder()).canonicalPath());
    EXPECT_NE(QDir(QFileInfo(proposed).path()).canonicalPath(), QDir(EnvSetting::workingDirectory()).canonicalPath());
    ASSERT_EQ(KvBoxResponder::asked().size(), 1);
    EXPECT_EQ(KvBoxResponder::asked()[0].title, QStringLiteral("Export Command Log"));
    EXPECT_EQ(KvBoxResponder::asked()[0].text, QStringLiteral("Exported to:\n") + path);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.readAll().contains("TEKTRONIX,MDO3044"));

    // Emptied behind the dialog's back: Export reports the log's own text.
    log.clear();
    whenModal([&](QWidget *m) {
        auto *fd = qobject_cast<QFileDialog *>(m);
        ASSERT_NE(fd, nullptr);
        fd->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))->setText(out.filePath(QStringLiteral("empty.txt")));
        QTest::mouseClick(fd->findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"))->button(QDialogButtonBox::Save), Qt::LeftButton);
    });
    click(d, "bnLogExport");
    ASSERT_EQ(KvBoxResponder::asked().size(), 2);
    EXPECT_EQ(KvBoxResponder::asked()[1].text, QStringLiteral("The log is empty, nothing to export."));
    EXPECT_FALSE(QFile::exists(out.filePath(QStringLiteral("empty.txt"))));

    log.logNote(QStringLiteral("(scan)"), QStringLiteral("one"));
    click(d, "bnLogClear");
    EXPECT_EQ(log.count(), 0);
    EXPECT_EQ(w<QLabel>(d, "lbLogCount")->text(), QStringLiteral("No entries"));
    EXPECT_FALSE(w<QPushButton>(d, "bnLogClear")->isEnabled());
}

TEST_F(RouteDlg, OneActivityMonitor)
{
    DsoStackRouteDlg d;
    d.show();
    click(d, "bnActivity");
    click(d, "bnActivity");
    const auto monitors = d.findChildren<DsoActivityDlg *>(QStringLiteral("DsoActivityMonitor"));
    ASSERT_EQ(monitors.size(), 1);
    EXPECT_TRUE(monitors[0]->isVisible());
    EXPECT_TRUE(monitors[0]->testAttribute(Qt::WA_DeleteOnClose));
}

// The settings dialog's "Advanced Settings" opens the route dialog for the
// brand chosen there; a changed route closes the settings dialog so that the
// page reopens the other route's dialog.
TEST_F(RouteDlg, OpenedFromTheSettingsDialog)
{
    setVisaLibrarySetting(BrandTektronix, QStringLiteral("tkvisa32.dll"));
    cLaSetDsoStackDlg settings{StackDsoSettings()};
    settings.show();
    auto *brandBox = w<QComboBox>(settings, "cbDSOBrand");
    brandBox->setCurrentIndex(brandBox->findData(int(BrandTektronix)));
    auto *route = w<QPushButton>(settings, "bnDsoStackRoute");
    ASSERT_TRUE(route->isEnabled());
    QString visaShown;
    bool seen = false;
    whenModal([&](QWidget *m) {
        auto *rd = qobject_cast<DsoStackRouteDlg *>(m);
        ASSERT_NE(rd, nullptr);
        seen = true;
        EXPECT_EQ(rd->windowTitle(), QStringLiteral("DSO Stack"));
        visaShown = rd->findChild<QComboBox *>(QStringLiteral("cbVisa"))->currentText();
        click(*rd, "cancelButton");
    });
    QTest::mouseClick(route, Qt::LeftButton);
    ASSERT_TRUE(seen);
    EXPECT_TRUE(visaShown.startsWith(QLatin1String("Tektronix VISA"))) << visaShown.toStdString();
    EXPECT_TRUE(settings.isVisible()) << "a cancelled route dialog leaves the settings open";
    EXPECT_FALSE(settings.routeSwitched());

    whenModal([&](QWidget *m) {
        auto *rd = qobject_cast<DsoStackRouteDlg *>(m);
        ASSERT_NE(rd, nullptr);
        clickRadio(*rd, "rdV2");
        click(*rd, "okButton");
    });
    QTest::mouseClick(route, Qt::LeftButton);
    EXPECT_TRUE(settings.routeSwitched());
    EXPECT_EQ(settings.result(), int(QDialog::Rejected));
    EXPECT_TRUE(useV2());
}

// With the variable at "0" the route dialog cannot switch, and Connect goes
// to the dedicated driver, whose USB search finds no instrument here.
TEST_F(RouteDlg, EnvironmentKeepsTheDedicatedRouteOfTheSettingsDialog)
{
    qputenv("VOZIZUVER_EZA_DIDID_U2", "0");
    cLaSetDsoStackDlg settings{StackDsoSettings()};
    settings.show();
    auto *brandBox = w<QComboBox>(settings, "cbDSOBrand");
    brandBox->setCurrentIndex(brandBox->findData(int(BrandKeysight)));
    whenModal([&](QWidget *m) {
        auto *rd = qobject_cast<DsoStackRouteDlg *>(m);
        ASSERT_NE(rd, nullptr);
        EXPECT_FALSE(rd->findChild<QRadioButton *>(QStringLiteral("rdV2"))->isEnabled());
        click(*rd, "okButton");
    });
    click(settings, "bnDsoStackRoute");
    EXPECT_FALSE(settings.routeSwitched());
    EXPECT_TRUE(settings.isVisible());
    EXPECT_FALSE(useV2());
    // The connect report opens once the driver's search has failed.
    QString report;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&]() {
        if (QWidget *m = QApplication::activeModalWidget()) {
            report = m->objectName();
            m->close();
        }
    });
    poll.start(20);
    click(settings, "bnDsoConnect");
    poll.stop();
    EXPECT_EQ(report, QStringLiteral("cStackConnectReportDlg"));
    ASSERT_EQ(KvBoxResponder::asked().size(), 1);
    // The stack's text, then the way to a simulated instrument.
    EXPECT_EQ(KvBoxResponder::asked()[0].text.section(QLatin1Char('\n'), 0, 0), QStringLiteral("Can't find the DSO!!"));
    EXPECT_TRUE(KvBoxResponder::asked()[0].text.contains(QLatin1String("pellucast-dsosim --brand"))) << KvBoxResponder::asked()[0].text.toStdString();
}

} // namespace
