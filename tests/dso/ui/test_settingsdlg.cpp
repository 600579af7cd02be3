// "Stack External DSO Settings": address editing, brand rules, the generic
// route's connection test against a simulated Tektronix (pressing Connect),
// the dedicated route's Connect through the brand driver (the connection
// left standing, the connect report of a failed search), and what OK hands
// back.

#include "dso/DsoCommandLog.h"
#include "dso/DsoFlow.h"
#include "dso/DsoRecords.h"
#include "dso/DsoSettings.h"
#include "dso/DsoVisaLibrary.h"
#include "dso/DsoSessionRunner.h"
#include "dso/legacy/DedicatedDso.h"
#include "dso/legacy/StackDso.h"
#include "dso/ui/cLaSetDsoStackDlg.h"
#include "dso/ui/cStackConnectReportDlg.h"
#include "dso/DsoSimRig.h"
#include "core/settings/EnvSetting.h"
#include "sim/dso/DsoSimServer.h"
#include "support/TestEnv.h"
#include "widgets/kVMessageBox.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QStandardItemModel>
#include <QTest>
#include <QThreadPool>
#include <QTimer>
#include <QApplication>

#include <gtest/gtest.h>

using namespace DsoStackV2;

namespace {

class SettingsDlg : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, testenv::rootFolder() + QStringLiteral("/settings"));
        QSettings().clear();
        qunsetenv("VOZIZUVER_EZA_DIDID_U2");
        resetRouteCacheForTest();
        setVisaLibraryFolder(QCoreApplication::applicationDirPath());
        KvBoxResponder::enable({0, 0, 0, 0});
    }
    void TearDown() override
    {
        KvBoxResponder::disable();
        resetRouteCacheForTest();
        qunsetenv("PELLUCAST_SIM_VISA");
    }
    template <class T>
    static T *w(cLaSetDsoStackDlg &d, const char *name)
    {
        return d.findChild<T *>(QLatin1String(name));
    }
    static void selectBrand(cLaSetDsoStackDlg &d, int brand)
    {
        auto *cb = w<QComboBox>(d, "cbDSOBrand");
        cb->setCurrentIndex(cb->findData(brand));
    }
};

TEST_F(SettingsDlg, AddressFieldsAndBrandRules)
{
    cLaSetDsoStackDlg d{StackDsoSettings()};
    d.show();
    selectBrand(d, BrandTektronix);
    QTest::mouseClick(w<QRadioButton>(d, "rdEthernet"), Qt::LeftButton);
    auto *first = w<QLineEdit>(d, "ed1stIP");
    auto *second = w<QLineEdit>(d, "ed2ndIP");
    ASSERT_TRUE(first->isEnabled());
    first->clear();
    first->setFocus();
    QTest::keyClicks(first, QStringLiteral("192."));
    EXPECT_EQ(first->text(), QStringLiteral("192"));
    EXPECT_EQ(d.focusWidget(), second) << "the focus moves on to the next octet";
    second->clear();
    QTest::keyClicks(second, QStringLiteral("1a2"));
    EXPECT_EQ(second->text(), QStringLiteral("12"));
    selectBrand(d, 0);
    EXPECT_FALSE(w<QPushButton>(d, "bnDsoConnect")->isEnabled());
    EXPECT_FALSE(first->isEnabled());
    selectBrand(d, BrandRohdeSchwarz);
    EXPECT_TRUE(w<QRadioButton>(d, "rdEthernet")->isChecked()) << "TCP/IP is the R&S default";
    selectBrand(d, BrandGwInstek);
    EXPECT_FALSE(w<QWidget>(d, "gpConnectionType")->isEnabled());
}

// Answers the modal windows a press opens: the connect report is read and
// closed.
struct ReportWatch {
    QString title;
    QStringList rows;   // "call|command|return"
    QTimer timer;
    ReportWatch()
    {
        QObject::connect(&timer, &QTimer::timeout, [this]() {
            auto *report = qobject_cast<cStackConnectReportDlg *>(QApplication::activeModalWidget());
            if (!report)
                return;
            title = report->windowTitle();
            const QString dir = qEnvironmentVariable("PELLUCAST_SCREENSHOT_DIR");
            if (!dir.isEmpty())
                report->grab().save(dir + QStringLiteral("/dso_connect_report.png"));
            const QStandardItemModel *m = report->model();
            for (int r = 0; r < m->rowCount(); ++r)
                rows << m->item(r, 0)->text() + QLatin1Char('|') + m->item(r, 1)->text() + QLatin1Char('|') + m->item(r, 2)->text();
            report->close();
        });
        timer.start(20);
    }
};

dsosim::ScopeOptions keysight()
{
    dsosim::ScopeOptions o;
    o.brand = dsosim::Keysight;
    o.modelLine = "InfiniiVision";
    o.identity = "KEYSIGHT TECHNOLOGIES,DSO-X 3024T,MY58150001,07.50";
    o.channels = 4;
    o.recordLength = 2000;
    return o;
}

// The dedicated route's Connect: the Keysight driver opens the simulated
// instrument on the worker, the dialog shows its model and channels, and the
// connection stands for the capture controller; pressing Connect again keeps
// it; OK with no oscilloscope withdraws it.
TEST_F(SettingsDlg, DedicatedConnectLeavesTheDriverStanding)
{
    setUseV2(false);
    dsotest::SimRig rig(keysight());
    ASSERT_TRUE(rig.ok);
    rig.publish({QStringLiteral("TCPIP::127.0.0.1::inst0::INSTR")});
    cLaSetDsoStackDlg d{StackDsoSettings()};
    d.show();
    selectBrand(d, BrandKeysight);
    QTest::mouseClick(w<QRadioButton>(d, "rdEthernet"), Qt::LeftButton);
    const char *octets[4] = {"127", "0", "0", "1"};
    const char *names[4] = {"ed1stIP", "ed2ndIP", "ed3rdIP", "ed4thIP"};
    for (int i = 0; i < 4; ++i)
        w<QLineEdit>(d, names[i])->setText(QLatin1String(octets[i]));
    ReportWatch watch;
    QTest::mouseClick(w<QPushButton>(d, "bnDsoConnect"), Qt::LeftButton);
    EXPECT_TRUE(KvBoxResponder::asked().isEmpty()) << KvBoxResponder::asked().value(0).text.toStdString();
    EXPECT_TRUE(watch.rows.isEmpty());
    EXPECT_EQ(w<QLabel>(d, "lbDSOModel")->text(), QStringLiteral("DSO-X 3024T"));
    EXPECT_EQ(w<QSpinBox>(d, "sbDSOChannels")->specialValueText(), QStringLiteral("Auto  (probed 4)"));
    EXPECT_FALSE(w<QSpinBox>(d, "sbDSOChannels")->isEnabled());
    const QString shots = qEnvironmentVariable("PELLUCAST_SCREENSHOT_DIR");
    if (!shots.isEmpty())
        d.grab().save(shots + QStringLiteral("/dso_settings_dedicated.png"));
    const std::weak_ptr<StackDso> standing = currentStackDso();
    ASSERT_FALSE(standing.expired()) << "left for the capture controller";
    QFile ip(QDir(EnvSetting::workingDirectory()).filePath(QStringLiteral("Stack_IP.kvr")));
    ASSERT_TRUE(ip.open(QIODevice::ReadOnly));
    EXPECT_EQ(ip.readAll(), QByteArray("127.0.0.1"));

    QTest::mouseClick(w<QPushButton>(d, "bnDsoConnect"), Qt::LeftButton);
    EXPECT_TRUE(KvBoxResponder::asked().isEmpty());
    EXPECT_EQ(currentStackDso(), standing.lock()) << "nothing changed: the connection is kept";

    selectBrand(d, 0);
    QTest::mouseClick(w<QPushButton>(d, "okButton"), Qt::LeftButton);
    EXPECT_FALSE(d.settings().enabled);
    EXPECT_EQ(currentStackDso(), nullptr);
    QThreadPool::globalInstance()->waitForDone(10000);
    EXPECT_TRUE(standing.expired()) << "closed off the window's thread";
}

// A Connect the driver cannot complete: the connect report of what it tried
// (when it tried an instrument), then the stack's box; nothing stands.
TEST_F(SettingsDlg, DedicatedConnectFailures)
{
    setUseV2(false);
    dsosim::ScopeOptions tek;
    tek.brand = dsosim::Tektronix;
    dsotest::SimRig rig(tek);
    ASSERT_TRUE(rig.ok);
    rig.publish({QStringLiteral("USB0::0x0699::0x0408::C044114::INSTR")});
    QTemporaryDir noVisa;
    struct Case {
        const char *name;
        int brand;
        bool withLibrary;
        const char *firstRow;   // of the report; null: no report
        const char *box;
        const char *simBrand;   // the simulator the box proposes; null: none
    };
    const Case cases[] = {
        {"the search finds only an instrument of another brand", BrandKeysight, true, "viFindRsrc|USB?*INSTR\n|NOT_SUPPORTED_DEVICE (", "Can't find the DSO!!",
         "keysight"},
        {"no VISA runtime", BrandAgilent, false, nullptr, "Can't find the VISA!!", nullptr},
        {"GW Instek", BrandGwInstek, false, nullptr, "Can't find the DSO!!", "gwinstek"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        KvBoxResponder::enable({0, 0, 0, 0});
        setVisaLibraryFolder(c.withLibrary ? QCoreApplication::applicationDirPath() : noVisa.path());
        cLaSetDsoStackDlg d{StackDsoSettings()};
        d.show();
        selectBrand(d, c.brand);
        ReportWatch watch;
        QTest::mouseClick(w<QPushButton>(d, "bnDsoConnect"), Qt::LeftButton);
        if (c.firstRow) {
            EXPECT_EQ(watch.title, QStringLiteral("DSO Stack Connection Information"));
            ASSERT_EQ(watch.rows.size(), 1) << watch.rows.join(QLatin1Char('\n')).toStdString();
            EXPECT_TRUE(watch.rows[0].startsWith(QString::fromLatin1(c.firstRow)))
                << watch.rows[0].toStdString();
            EXPECT_TRUE(watch.rows[0].contains(QLatin1String("MDO3024"))) << "the answer of the instrument tried";
        } else {
            EXPECT_TRUE(watch.rows.isEmpty()) << watch.rows.value(0).toStdString();
        }
        const auto asked = KvBoxResponder::asked();
        ASSERT_EQ(asked.size(), 1);
        EXPECT_EQ(asked[0].title, QStringLiteral("Stack"));
        const QStringList text = asked[0].text.split(QLatin1Char('\n'));
        EXPECT_EQ(text.value(0), QString::fromLatin1(c.box));
        if (c.simBrand)
            EXPECT_TRUE(asked[0].text.contains(QStringLiteral("pellucast-dsosim --brand %1 --setup").arg(QLatin1String(c.simBrand))))
                << asked[0].text.toStdString();
        else
            EXPECT_EQ(text.size(), 1) << "no simulator proposed for a missing VISA runtime";
        EXPECT_TRUE(w<QLabel>(d, "lbDSOModel")->text().isEmpty());
        EXPECT_EQ(currentStackDso(), nullptr);
    }
}

// A simulated Tektronix at TCPIP::127.0.0.1::INSTR of the stand-in VISA
// library, for as long as the object lives.
struct TekAtTcpip {
    TekAtTcpip()
        : scope(std::make_shared<dsosim::SimScope>(options())), server(scope, dsosim::Wire::Framed)
    {
        if (!server.start())
            return;
        QFile table(dir.filePath(QStringLiteral("visa.table")));
        if (!table.open(QIODevice::WriteOnly))
            return;
        table.write(QStringLiteral("TCPIP::127.0.0.1::INSTR framed:127.0.0.1:%1\n").arg(server.port()).toUtf8());
        table.close();
        qputenv("PELLUCAST_SIM_VISA", table.fileName().toUtf8());
        started = true;
    }
    ~TekAtTcpip() { server.stop(); }
    static dsosim::ScopeOptions options()
    {
        dsosim::ScopeOptions o;
        o.brand = dsosim::Tektronix;
        return o;
    }
    std::shared_ptr<dsosim::SimScope> scope;
    dsosim::SimServer server;
    QTemporaryDir dir;
    bool started = false;
};

TEST_F(SettingsDlg, GenericRouteConnectionTest)
{
    setUseV2(true);
    TekAtTcpip tek;
    ASSERT_TRUE(tek.started);

    cLaSetDsoStackDlg d{StackDsoSettings()};
    d.show();
    selectBrand(d, BrandTektronix);
    QTest::mouseClick(w<QRadioButton>(d, "rdEthernet"), Qt::LeftButton);
    const char *octets[4] = {"127", "0", "0", "1"};
    const char *names[4] = {"ed1stIP", "ed2ndIP", "ed3rdIP", "ed4thIP"};
    for (int i = 0; i < 4; ++i)
        w<QLineEdit>(d, names[i])->setText(QLatin1String(octets[i]));
    QTest::mouseClick(w<QPushButton>(d, "bnDsoConnect"), Qt::LeftButton);
    EXPECT_TRUE(KvBoxResponder::asked().isEmpty()) << KvBoxResponder::asked().value(0).text.toStdString();
    EXPECT_EQ(w<QLabel>(d, "lbDSOModel")->text(), QStringLiteral("MDO3024"));
    EXPECT_EQ(w<QSpinBox>(d, "sbDSOChannels")->specialValueText(), QStringLiteral("Auto  (probed 4)"));
    QFile ip(QDir(EnvSetting::workingDirectory()).filePath(QStringLiteral("Stack_IP.kvr")));
    ASSERT_TRUE(ip.open(QIODevice::ReadOnly));
    EXPECT_EQ(ip.readAll(), QByteArray("127.0.0.1"));
    w<QSpinBox>(d, "sbDSOChannels")->setValue(2);
    QTest::mouseClick(w<QPushButton>(d, "okButton"), Qt::LeftButton);
    EXPECT_EQ(d.result(), int(QDialog::Accepted));
    const StackDsoSettings s = d.settings();
    EXPECT_TRUE(s.enabled && s.connected);
    EXPECT_EQ(s.brandId, BrandTektronix);
    EXPECT_EQ(s.connectionKind, 1);
    EXPECT_EQ(s.channels, 4);
    EXPECT_EQ(s.ip[0], 127);
    EXPECT_EQ(s.ip[3], 1);
    EXPECT_TRUE(d.settingsChanged());
    EXPECT_EQ(storedChannelCount(BrandTektronix), 2);
}

// The line under the connection status says what a capture will show:
// nothing of an oscilloscope with "Emulation", nothing before a Connect
// answered, and it goes once one did.
TEST_F(SettingsDlg, TheHintSaysWhatACaptureWillShow)
{
    setUseV2(true);
    TekAtTcpip tek;
    ASSERT_TRUE(tek.started);

    cLaSetDsoStackDlg d{StackDsoSettings()};
    d.show();
    auto *hint = w<QLabel>(d, "lbStackHint");
    ASSERT_NE(hint, nullptr);
    const QString emulation = QStringLiteral("Emulation: no oscilloscope takes part, so captures show the logic rows only.");
    const QString notConnected = QStringLiteral("Not connected: press Connect to reach the oscilloscope.");
    EXPECT_TRUE(hint->isVisible());
    EXPECT_TRUE(hint->text().startsWith(emulation)) << hint->text().toStdString();
    selectBrand(d, BrandTektronix);
    EXPECT_TRUE(hint->text().startsWith(notConnected)) << hint->text().toStdString();

    // A Connect that finds nothing (no instrument at that address) leaves it.
    QTest::mouseClick(w<QRadioButton>(d, "rdEthernet"), Qt::LeftButton);
    const char *names[4] = {"ed1stIP", "ed2ndIP", "ed3rdIP", "ed4thIP"};
    const char *octets[4] = {"127", "0", "0", "1"};
    for (int i = 0; i < 4; ++i)
        w<QLineEdit>(d, names[i])->setText(QLatin1String(i == 3 ? "9" : octets[i]));
    QTest::mouseClick(w<QPushButton>(d, "bnDsoConnect"), Qt::LeftButton);
    EXPECT_EQ(KvBoxResponder::asked().size(), 1);
    EXPECT_TRUE(hint->isVisible());
    EXPECT_TRUE(hint->text().startsWith(notConnected)) << hint->text().toStdString();

    // One that answers takes it away; another brand or "Emulation" brings it back.
    w<QLineEdit>(d, "ed4thIP")->setText(QStringLiteral("1"));
    QTest::mouseClick(w<QPushButton>(d, "bnDsoConnect"), Qt::LeftButton);
    EXPECT_EQ(w<QLabel>(d, "lbDSOModel")->text(), QStringLiteral("MDO3024"));
    EXPECT_FALSE(hint->isVisible()) << hint->text().toStdString();
    selectBrand(d, BrandKeysight);
    EXPECT_TRUE(hint->text().startsWith(notConnected)) << hint->text().toStdString();
    selectBrand(d, 0);
    EXPECT_TRUE(hint->isVisible());
    EXPECT_TRUE(hint->text().startsWith(emulation)) << hint->text().toStdString();
    QTest::mouseClick(w<QPushButton>(d, "okButton"), Qt::LeftButton);
    EXPECT_FALSE(d.settings().enabled);

    // Reopened on a record that stands connected: no hint for its brand.
    StackDsoSettings stacked;
    stacked.enabled = stacked.connected = true;
    stacked.brandId = BrandTektronix;
    stacked.model = QStringLiteral("MDO3024");
    cLaSetDsoStackDlg again{stacked};
    again.show();
    EXPECT_FALSE(w<QLabel>(again, "lbStackHint")->isVisible());
    selectBrand(again, BrandLeCroy);
    EXPECT_TRUE(w<QLabel>(again, "lbStackHint")->isVisible());
}

// GW Instek on its serial line, on either route: Connect twice (each a
// worker of its own that ends when the press is done), OK, then the
// capture controller's connect on a worker of its own still reaches the
// instrument: ending one Connect's worker interrupts no other.
TEST_F(SettingsDlg, GwInstekConnectsTwiceThenForTheCapture)
{
    for (const bool generic : {true, false}) {
        SCOPED_TRACE(generic ? "generic route" : "dedicated route");
        resetRouteCacheForTest();
        setUseV2(generic);
        dsosim::ScopeOptions o;
        o.brand = dsosim::GwInstek;
        o.modelLine = "GDS-2204E";
        o.recordLength = 1000;
        dsotest::SimRig rig(o, dsosim::Wire::Serial);
        ASSERT_TRUE(rig.ok);
        setComPortDevice(1, QString::fromStdString(rig.server->devicePath()));
        KvBoxResponder::enable({0, 0, 0, 0});
        cLaSetDsoStackDlg d{StackDsoSettings()};
        d.show();
        selectBrand(d, BrandGwInstek);
        for (int press = 1; press <= 2; ++press) {
            SCOPED_TRACE(press == 1 ? "first Connect" : "second Connect");
            QTest::mouseClick(w<QPushButton>(d, "bnDsoConnect"), Qt::LeftButton);
            EXPECT_TRUE(KvBoxResponder::asked().isEmpty()) << KvBoxResponder::asked().value(0).text.toStdString();
            EXPECT_EQ(w<QLabel>(d, "lbDSOModel")->text(), QStringLiteral("GDS-2204E"));
        }
        QTest::mouseClick(w<QPushButton>(d, "okButton"), Qt::LeftButton);
        const StackDsoSettings s = d.settings();
        ASSERT_TRUE(s.enabled && s.connected);
        DsoConnectParams p;
        p.brandId = s.brandId;
        p.resource.kind = dsoBrandConnectionKind(s.brandId, s.connectionKind == 1 ? TcpipInstr : Usb);
        DsoSessionRunner capture;
        capture.connectDevice(p);
        ASSERT_TRUE(capture.waitIdle(30000));
        const DsoSessionSnapshot snap = capture.snapshot();
        EXPECT_TRUE(snap.lastOk) << snap.errorText.toStdString();
        EXPECT_EQ(snap.channelCount, 4);
        capture.disconnectDevice();
        capture.waitIdle(10000);
        withdrawStandingDso();
        QThreadPool::globalInstance()->waitForDone(10000);
    }
}

TEST_F(SettingsDlg, RefusedConnectionShowsTheStackText)
{
    setUseV2(true);
    cLaSetDsoStackDlg d{StackDsoSettings()};
    d.show();
    selectBrand(d, BrandKeysight);
    QTest::mouseClick(w<QPushButton>(d, "bnDsoConnect"), Qt::LeftButton);
    const auto asked = KvBoxResponder::asked();
    ASSERT_EQ(asked.size(), 1);
    EXPECT_TRUE(asked[0].text.startsWith(QLatin1String("Can not find the DSO\n\nNo oscilloscope at hand?"))) << asked[0].text.toStdString();
    EXPECT_TRUE(asked[0].text.contains(QLatin1String("pellucast-dsosim --brand keysight --setup /tmp/dsosim")));
    EXPECT_TRUE(asked[0].text.contains(QLatin1String("Stacking a simulated oscilloscope")));
    EXPECT_TRUE(w<QLabel>(d, "lbDSOModel")->text().isEmpty());
}

} // namespace
