// The remote-control manager: templates from the command tree (hidden
// entries left out), commands sent through the server's in-process client and
// remembered (ten newest), the saved host choice applied, and the TCP server
// started and stopped in place of the local socket (a taken port warns and
// leaves nothing listening). Opened from the main window, its Query button
// pressed.

#include "app/RemoteHandlers.h"
#include "app/WYNMainWindow.h"
#include "core/settings/EnvSetting.h"
#include "remote/KvVISA.h"
#include "remote/KvVISARPC.h"
#include "remote/RemoteCommandTree.h"
#include "remote/ui/KvVISAMonitorDlg.h"
#include "support/TestEnv.h"

#include <QComboBox>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableView>
#include <QNetworkInterface>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTcpServer>
#include <QTest>
#include <QUuid>

#include <gtest/gtest.h>

namespace {

// The dialog's controls by their object names.
struct Form {
    explicit Form(QObject *dlg) : dlg(dlg) {}
    // Searches all descendants of the dialog by type and object name. A missing control fails the
    // test but does not stop it, because the fatal ASSERT macros cannot be used in a function that
    // returns a value; the null pointer is then handed on to the caller.
    template <class T>
    T *get(const char *name) const
    {
        T *w = dlg->findChild<T *>(QLatin1String(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    // Must stay declared ahead of the controls: members are initialised in declaration order, and
    // each get() below searches through this pointer.
    QObject *dlg;
    QComboBox *cbTemplate = get<QComboBox>("cbTemplate");
    QComboBox *cbCommand = get<QComboBox>("cbCommand");
    QComboBox *cbIP = get<QComboBox>("cbIP");
    QSpinBox *spPort = get<QSpinBox>("spPort");
    QRadioButton *raTcpServer = get<QRadioButton>("raTcpServer");
    QRadioButton *ragRPCServer = get<QRadioButton>("ragRPCServer");
    QPushButton *btnStartStop = get<QPushButton>("btnStartStop");
    QPushButton *btnQuery = get<QPushButton>("btnQuery");
    QPushButton *btnWrite = get<QPushButton>("btnWrite");
    QPushButton *btnRead = get<QPushButton>("btnRead");
    QPushButton *btnClearResult = get<QPushButton>("btnClearResult");
    QTabWidget *tabWidget = get<QTabWidget>("tabWidget");
    QTableView *tvResult = get<QTableView>("tvResult");
};

// Gives each test an engine of its own with the local socket already listening, the state that
// Start replaces and Stop brings back. The dialogs are built without being handed this engine, yet
// the tests read their effects from its models and servers.
struct MonitorTest : ::testing::Test {
    void SetUp() override
    {
        // The random part keeps the socket name apart from that of another test process running at
        // the same time.
        visa.reset(new KvVISA(QStringLiteral("pellucast-monitor-") + QUuid::createUuid().toString(QUuid::Id128)));
        visa->setCommandTable(remoteCommandTable(), remoteCommandCount());
        // Plays the part of the program's command handler: 0x1001, which *IDN? arrives as, gets
        // result type 1 with a text; the rest get type 2 with code 9998, listed as "Error Code:
        // 9998". The answer is stored while the signal is being handled, so the tests can look at
        // the results straight after a click.
        QObject::connect(visa.get(), &KvVISA::receivedCommand, visa.get(),
                         [this](quint32 job, quint32 fnp, quint32, const QStringList &, const QStringList &) {
                             if (fnp == 0x1001)
                                 visa->storeResponse(job, 1, 0, "Model: Demo, Serial No.: Demo;");
                             else
                                 visa->storeResponse(job, 2, 9998, QByteArray());
                         });
        // A fatal failure here makes GoogleTest skip the test body, so no test runs without its
        // local server.
        ASSERT_TRUE(visa->startLocalServer());
    }
    std::unique_ptr<KvVISA> visa;
};

// Presses Start with each port of the dialog's range in turn until the server
// of that kind listens (other tests may hold ports of the range meanwhile);
// the port, or 0.
quint16 startOnSomePort(KvVISA &visa, KvVISAMonitorDlg &dlg, quint32 hostType, RemoteHostType kind)
{
    // With 5025 taken and 5026 free, the first click fails, its error box is deleted, and the
    // second pass returns 5026.
    for (quint16 p = 5025; p <= 5050; ++p) {
        dlg.setHostConfig(hostType, QString(), p);
        QTest::mouseClick(dlg.findChild<QPushButton *>(QStringLiteral("btnStartStop")), Qt::LeftButton);
        if (visa.isListening(kind))
            return p;
        // A failed start leaves its error box behind as a child of the dialog. Removing it keeps
        // boxes from piling up over the attempts; deleting null does nothing when there is none.
        delete dlg.findChild<QMessageBox *>(QStringLiteral("KvVISAErrorBox"));
    }
    // Lies outside the range tried, so callers can tell failure from a port with ASSERT_NE.
    return 0;
}

TEST_F(MonitorTest, TemplatesListTheVisibleTreeWithFullPaths)
{
    KvVISAMonitorDlg dlg;
    Form form(&dlg);
    Form *ui = &form;
    QStringList paths;
    int laBranch = -1, start = -1;
    for (int i = 0; i < ui->cbTemplate->count(); ++i) {
        // The item data holds the full path, while the visible text is just the indented last
        // part, so entries are looked up by data.
        const QString path = ui->cbTemplate->itemData(i).toString();
        paths << path;
        if (path == QLatin1String("*LA:"))
            laBranch = i;
        if (path == QLatin1String("*LA:CAPTURE:START"))
            start = i;
    }
    // Fourteen entries of the command table are not offered as templates. Hiding or revealing
    // another one in the table changes this number.
    EXPECT_EQ(paths.size(), remoteCommandCount() - 14);
    EXPECT_EQ(paths.filter(QStringLiteral("I_CAPTURE")).size(), 0);
    EXPECT_EQ(ui->cbCommand->currentText(), QStringLiteral("*IDN?"));
    // Checked before use, since an index still at -1 would clear the selection instead of choosing
    // an entry.
    ASSERT_GE(laBranch, 0);
    ASSERT_GE(start, 0);
    EXPECT_EQ(ui->cbTemplate->itemText(start), QStringLiteral("        START"));
    EXPECT_TRUE(paths.contains(QStringLiteral("*LA:CURSOR:SEARCH:SET:BYEDGE")));
    // A branch can be chosen too: it puts its path with the trailing colon into the box, ready to
    // be completed by hand.
    ui->cbTemplate->setCurrentIndex(laBranch);
    EXPECT_EQ(ui->cbCommand->currentText(), QStringLiteral("*LA:"));
    ui->cbTemplate->setCurrentIndex(start);
    EXPECT_EQ(ui->cbCommand->currentText(), QStringLiteral("*LA:CAPTURE:START"));
    // The digit pattern of a numbered command is shown as a single x, so CH\d+DATA reads CHxDATA.
    EXPECT_EQ(KvVISAMonitorDlg::templateText("CH\\d+DATA"), QStringLiteral("CHxDATA"));
    // The visible dialog: one tab, Query only.
    EXPECT_EQ(ui->tabWidget->count(), 1);
    EXPECT_TRUE(ui->btnWrite->isHidden());
    EXPECT_TRUE(ui->btnRead->isHidden());
}

TEST_F(MonitorTest, CommandsAreSentAndTheTenNewestRemembered)
{
    KvVISAMonitorDlg dlg;
    Form form(&dlg);
    Form *ui = &form;
    QSignalSpy saved(&dlg, &KvVISAMonitorDlg::saveCommand);
    ui->cbCommand->setEditText(QStringLiteral("*IDN?"));
    QTest::mouseClick(ui->btnQuery, Qt::LeftButton);
    QStandardItemModel *results = visa->resultModel();
    ASSERT_EQ(results->rowCount(), 1);
    EXPECT_EQ(results->item(0, 1)->text(), QStringLiteral("*IDN?"));
    EXPECT_EQ(results->item(0, 2)->text(), QStringLiteral("Model: Demo, Serial No.: Demo;"));
    ASSERT_EQ(saved.size(), 1);
    // The signal carries the whole remembered list, newest first, not just the command sent last.
    EXPECT_EQ(saved.last().at(0).toStringList(), QStringList{QStringLiteral("*IDN?")});

    // The same again is listed twice; eleven more keep the ten newest.
    QTest::mouseClick(ui->btnQuery, Qt::LeftButton);
    EXPECT_EQ(saved.last().at(0).toStringList(), (QStringList{QStringLiteral("*IDN?"), QStringLiteral("*IDN?")}));
    // Sends *CMD0 to *CMD10. With the two *IDN? that makes 13 commands, of which the list keeps
    // *CMD10 down to *CMD1; *CMD0 and both *IDN? drop out.
    for (int i = 0; i < 11; ++i) {
        ui->cbCommand->setEditText(QStringLiteral("*CMD%1").arg(i));
        dlg.on_btnQuery_clicked();
    }
    const QStringList last = saved.last().at(0).toStringList();
    ASSERT_EQ(last.size(), 10);
    EXPECT_EQ(last.first(), QStringLiteral("*CMD10"));
    EXPECT_EQ(last.last(), QStringLiteral("*CMD1"));
    // The result table is not cut to ten: 2 + 11 rows, with new ones added at the end, so row 12
    // is *CMD10 and row 0 is still the first *IDN?.
    EXPECT_EQ(results->rowCount(), 13);
    EXPECT_EQ(results->item(12, 2)->text(), QStringLiteral("Error Code: 9998"));

    // Choosing a result row puts its command back into the box.
    ui->tvResult->setCurrentIndex(results->index(0, 2));
    EXPECT_EQ(ui->cbCommand->currentText(), QStringLiteral("*IDN?"));
    QTest::mouseClick(ui->btnClearResult, Qt::LeftButton);
    EXPECT_EQ(results->rowCount(), 0);
}

TEST_F(MonitorTest, SavedHostConfigurationIsApplied)
{
    KvVISAMonitorDlg dlg;
    Form form(&dlg);
    Form *ui = &form;
    // Host type 8 selects RPC and 4 selects TCP. The port is clamped to the spin box's range, 6000
    // to 5050 and 1 to 5025.
    dlg.setHostConfig(8, QStringLiteral("203.0.113.77"), 6000);
    EXPECT_TRUE(ui->ragRPCServer->isChecked());
    EXPECT_EQ(ui->spPort->value(), 5050);
    // An address that is not in the list falls back to the first entry, or to no selection (-1)
    // when the list is empty.
    EXPECT_EQ(ui->cbIP->currentIndex(), ui->cbIP->count() > 0 ? 0 : -1);
    dlg.setHostConfig(4, QString(), 1);
    EXPECT_TRUE(ui->raTcpServer->isChecked());
    EXPECT_EQ(ui->spPort->value(), 5025);
    // A type that is neither 4 nor 8 ends up as TCP.
    dlg.setHostConfig(3, QString(), 5030);
    EXPECT_TRUE(ui->raTcpServer->isChecked());
    // Needs a machine that lists at least two addresses; elsewhere this step is skipped.
    if (ui->cbIP->count() > 1) {
        dlg.setHostConfig(4, ui->cbIP->itemText(1), 5030);
        EXPECT_EQ(ui->cbIP->currentIndex(), 1);
    }
}

TEST_F(MonitorTest, TcpServerReplacesTheLocalSocketAndBack)
{
    KvVISAMonitorDlg dlg;
    Form form(&dlg);
    Form *ui = &form;
    QSignalSpy config(&dlg, &KvVISAMonitorDlg::saveConfig);
    // The local socket is listening already, yet the button says Start: it stands for the TCP or
    // RPC server alone.
    EXPECT_EQ(ui->btnStartStop->text(), QStringLiteral("Start"));
    const quint16 port = startOnSomePort(*visa, dlg, 4, RemoteHostTcp);
    ASSERT_NE(port, 0) << visa->serverError(RemoteHostTcp).toStdString();
    EXPECT_FALSE(visa->isListening(RemoteHostLocal));
    EXPECT_EQ(visa->tcpServerPort(), port);
    EXPECT_EQ(ui->btnStartStop->text(), QStringLiteral("Stop"));
    EXPECT_FALSE(ui->spPort->isEnabled());
    EXPECT_FALSE(ui->ragRPCServer->isEnabled());
    // One signal even if several ports were tried, because a failed start does not emit
    // saveConfig.
    ASSERT_EQ(config.size(), 1);
    EXPECT_EQ(config.last().at(0).toUInt(), 4u);
    EXPECT_EQ(config.last().at(1).toString(), ui->cbIP->currentText());
    EXPECT_EQ(config.last().at(2).toUInt(), port);

    // A dialog opened while TCP runs shows it.
    {
        KvVISAMonitorDlg second;
        EXPECT_TRUE(Form(&second).raTcpServer->isChecked());
        EXPECT_EQ(Form(&second).btnStartStop->text(), QStringLiteral("Stop"));
        EXPECT_FALSE(Form(&second).cbIP->isEnabled());
    }
    QTest::mouseClick(ui->btnStartStop, Qt::LeftButton);
    EXPECT_FALSE(visa->isListening(RemoteHostTcp));
    EXPECT_TRUE(visa->isListening(RemoteHostLocal));
    EXPECT_EQ(ui->btnStartStop->text(), QStringLiteral("Start"));
    EXPECT_TRUE(ui->spPort->isEnabled());
}

TEST_F(MonitorTest, ATakenPortWarnsAndLeavesNothingListening)
{
    // Takes the port itself, so the dialog's start is bound to fail. Ports 5025 to 5049 are tried;
    // if none can be held, the assertion ends the test.
    QTcpServer other;
    quint16 port = 5025;
    while (port < 5050 && !other.listen(QHostAddress::Any, port))
        ++port;
    ASSERT_TRUE(other.isListening());
    KvVISAMonitorDlg dlg;
    QSignalSpy config(&dlg, &KvVISAMonitorDlg::saveConfig);
    dlg.setHostConfig(4, QString(), port);
    dlg.show();
    QTest::mouseClick(Form(&dlg).btnStartStop, Qt::LeftButton);
    // The click has returned with the box still open, so the warning must not block; a box run
    // with exec() would hang the test here.
    auto *box = dlg.findChild<QMessageBox *>(QStringLiteral("KvVISAErrorBox"));
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->windowTitle(), QStringLiteral("KvVISA Error"));
    EXPECT_TRUE(box->text().startsWith(QStringLiteral("Unable to establish KvVISA host server")));
    EXPECT_FALSE(visa->isListening(RemoteHostTcp));
    // SetUp had this one listening: the local socket is closed for the attempt and does not come
    // back when the attempt fails.
    EXPECT_FALSE(visa->isListening(RemoteHostLocal));
    EXPECT_EQ(config.size(), 0);
    EXPECT_EQ(Form(&dlg).btnStartStop->text(), QStringLiteral("Start"));
    box->button(QMessageBox::Ok)->click();
}

TEST_F(MonitorTest, RpcLibraryReplacesTheLocalSocketAndBack)
{
    KvVISAMonitorDlg dlg;
    Form form(&dlg);
    QSignalSpy config(&dlg, &KvVISAMonitorDlg::saveConfig);
    const quint16 port = startOnSomePort(*visa, dlg, 8, RemoteHostRpc);
    ASSERT_NE(port, 0) << visa->serverError(RemoteHostRpc).toStdString();
    EXPECT_FALSE(visa->isListening(RemoteHostLocal));
    EXPECT_EQ(form.btnStartStop->text(), QStringLiteral("Stop"));
    EXPECT_FALSE(form.raTcpServer->isEnabled());
    ASSERT_EQ(config.size(), 1);
    EXPECT_EQ(config.last().at(0).toUInt(), 8u);
    EXPECT_EQ(config.last().at(2).toUInt(), port);
    QTest::mouseClick(form.btnStartStop, Qt::LeftButton);
    EXPECT_FALSE(visa->isListening(RemoteHostRpc));
    EXPECT_TRUE(visa->isListening(RemoteHostLocal));
    EXPECT_EQ(form.btnStartStop->text(), QStringLiteral("Start"));

    // Without the library: the warning carries the binding's error text.
    KvVISARPC::setLibraryFolder(QStringLiteral("/no/such/folder"));
    dlg.show();
    QTest::mouseClick(form.btnStartStop, Qt::LeftButton);
    // The folder is a static setting that would outlast this test. It is reset right after the
    // click, before an assertion can leave the function.
    KvVISARPC::setLibraryFolder(QString());
    auto *box = dlg.findChild<QMessageBox *>(QStringLiteral("KvVISAErrorBox"));
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->text().contains(QStringLiteral(" Error: Load Library Error (2), "))) << box->text().toStdString();
    EXPECT_FALSE(visa->isListening(RemoteHostRpc));
    EXPECT_FALSE(visa->isListening(RemoteHostLocal));
    box->button(QMessageBox::Ok)->click();
}

TEST_F(MonitorTest, TheMainWindowOpensTheManagerOnce)
{
    // Comes before the reload, so that the settings are read again with the test folder in place.
    testenv::ScopedTestFolder folder;
    EnvSetting::reload();
    installRemoteMonitor();
    {
        WYNMainWindow win(ServerConfig{});
        win.onVISAMonitorClicked();
        auto *dlg = qobject_cast<KvVISAMonitorDlg *>(win.visaMonitor());
        ASSERT_NE(dlg, nullptr);
        EXPECT_TRUE(dlg->isVisible());
        EXPECT_TRUE(dlg->testAttribute(Qt::WA_DeleteOnClose));
        // A second request keeps the open dialog instead of making another.
        win.onVISAMonitorClicked();
        EXPECT_EQ(win.visaMonitor(), dlg);
        Form(dlg).cbCommand->setEditText(QStringLiteral("*IDN?"));
        QTest::mouseClick(Form(dlg).btnQuery, Qt::LeftButton);
        EXPECT_EQ(visa->resultModel()->rowCount(), 1);
        if (const char *dir = std::getenv("PELLUCAST_SHOT_DIR"))
            dlg->grab().save(QString::fromLocal8Bit(dir) + QStringLiteral("/kvvisa-manager.png"));
        // With WA_DeleteOnClose set, Qt deletes the dialog after this, so dlg must not be used any
        // more.
        dlg->close();
    }
    // The factory is static and would carry over into later tests; it is emptied once the window's
    // block has ended.
    WYNMainWindow::setVisaMonitorFactory({});
    EnvSetting::reload();
}

} // namespace
