/*
 * Implements a page whose content is a settings text and a list of integers, with switches that
 * make saving, loading and closing take chosen paths. SaveData() and Load() share one stream
 * layout: text, count, values. PageTestSurroundings registers the page for kinds 1 to 3 and
 * installs process-wide hooks, so it must exist before makeWindow() is called and outlive the
 * window.
 */
#include "support/TestPage.h"

#include "core/device/DrvLib.h"
#include "app/Entry.h"
#include "core/settings/EnvSetting.h"
#include "widgets/GuiHelpers.h"
#include "app/WynPageOps.h"
#include "core/storage/cBinStream.h"
#include "core/device/cDeviceManager.h"
#include "la/files/ui/SaveAsDlg.h"
#include "widgets/kVMessageBox.h"

#include <QCloseEvent>
#include <QFile>
#include <QTextStream>

// Shared by all test pages, so a value left set carries over into later tests of the same process.
bool TestPage::convertsSettings = false;

TestPage::TestPage(WYNMainWindow *main, int kind) : VirtualSubWindow(main), m_main(main)
{
    m_pageKind = kind;
    connect(&checkTimer, &QTimer::timeout, this, &VirtualSubWindow::on_ChechVMConnect);
}

void TestPage::registerFactories()
{
    // The cast gives null for a host that is no WYNMainWindow, which is why the progress methods
    // test m_main.
    for (int kind = 1; kind <= 3; ++kind)
        VirtualSubWindow::registerFactory(kind, [](PageHost *host, int k) { return new TestPage(dynamic_cast<WYNMainWindow *>(host), k); });
}

void TestPage::unregisterFactories()
{
    for (int kind = 1; kind <= 3; ++kind)
        VirtualSubWindow::registerFactory(kind, {});
}

QString TestPage::pageTitle() const
{
    return QStringLiteral("Test Page-%1%2").arg(m_fileName, m_modified ? QStringLiteral("*") : QString());
}

QString TestPage::pageIconPath() const
{
    return m_pageKind == 1 ? QStringLiteral(":/icon/res/RYX_LARpt.png") : QStringLiteral(":/icon/res/RYX_PARpt.png");
}

int TestPage::progressValue() const
{
    return m_main ? m_main->fileJobProgress() : 0;
}

void TestPage::setProgressValue(int value)
{
    if (m_main)
        m_main->setFileJobProgress(value);
}

bool TestPage::saveSampleText(const QString &name, qint64, qint64, int flags)
{
    QFile f(name);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    QTextStream out(&f);
    if (flags & 1)
        out << "value\n";
    for (qint32 v : values)
        out << v << '\n';
    return true;
}

bool TestPage::SaveData(cBinStream &stream, bool swap, quint8 whole, int start, int end, void *)
{
    ++saveDataCalls;
    if (swap)
        ++swapWrites;
    saveThread = QThread::currentThread();
    if (failSave)
        return false;
    int first = 0;
    int last = values.size(); // exclusive
    // Rows count from 1 and end is included: start 2 and end 4 of ten values give first 1 and last
    // 4, three rows. A start past the end gives zero rows, and a start below 1 writes everything.
    if (!whole && start >= 1 && end >= start) {
        first = qMin(start - 1, values.size());
        last = qMin(end, values.size());
    }
    stream << settings << quint32(last - first);
    for (int i = first; i < last; ++i) {
        // With stopAfterRows at 2, two values are written and the save fails before the third. A
        // range of two rows or fewer finishes without raising the stop.
        if (stopAfterRows >= 0 && i - first == stopAfterRows)
            m_stopRequest.storeRelease(1);
        if (m_stopRequest.loadAcquire() != 0)
            return false;
        stream << values.at(i);
    }
    if (swap)
        values.clear(); // an inactive page keeps its data in its temporary file only
    return true;
}

bool TestPage::SaveSettings(cBinStream &stream)
{
    // The zero count keeps the layout Load() expects, so a settings-only stream loads as a page
    // without values.
    stream << settings << quint32(0);
    return true;
}

bool TestPage::Load(cBinStream &stream, bool swap)
{
    if (swap)
        ++swapLoads;
    loadThread = QThread::currentThread();
    QString text;
    quint32 count = 0;
    stream >> text >> count;
    // The count is checked at 4 bytes a value before it is used to reserve memory.
    if (stream.hasError() || !stream.checkCount(count, 4))
        return false;
    // Values are read into a local list and assigned only at the end, so a failed or stopped load
    // leaves the page as it was.
    QVector<qint32> read;
    read.reserve(int(count));
    for (quint32 i = 0; i < count; ++i) {
        if (m_stopRequest.loadAcquire() != 0)
            return false;
        qint32 v = 0;
        stream >> v;
        read << v;
    }
    if (stream.hasError())
        return false;
    settings = text;
    values = read;
    if (convertsSettings)
        m_settingsFormatChanged = true;
    return true;
}

void TestPage::closeEvent(QCloseEvent *event)
{
    // Done before the question below, so that the question already sees the change.
    if (changesWhileClosing)
        setModified(true);
    // A refused close returns before the devices are released, so the page stays open with them.
    if (asksAtClose && !confirmCloseWithChanges()) {
        event->ignore();
        return;
    }
    releaseDevicesOnClose();
    VirtualSubWindow::closeEvent(event);
}

namespace {
int answerOk(QMessageBox *)
{
    return QMessageBox::Ok;
}
} // namespace

PageTestSurroundings::PageTestSurroundings()
{
    // Runs before any window is made, because the scan in makeWindow() relies on the driver folder
    // and family set here.
    EnvSetting::reload(); // the test's own document and working folders
    setMessageBoxResponder(&answerOk);
    KvBoxResponder::enable();
    TestPage::registerFactories();
    installPageOperations();
    DrvLib::setLibraryFolder(QString());
    DrvLib::setDeviceFamily(0);
}

PageTestSurroundings::~PageTestSurroundings()
{
    // Slots are disconnected while the driver library is still loaded; unload() must come after.
    for (uint32_t s = 0; s < 32; ++s)
        if (DrvLib::isSlotInUse(s))
            DrvLib::paDisConnectDev(s, false);
    DrvLib::unload();
    // These hooks are static and would otherwise reach into the next test.
    WynPageOps::setFileDialogHook({});
    SaveAsSettingDlg::setScriptedFill({});
    WYNMainWindow::setPageLoader({});
    WYNMainWindow::setPageOperationsFactory({});
    WYNMainWindow::setUrlOpener({});
    TestPage::unregisterFactories();
    KvBoxResponder::disable();
    setMessageBoxResponder(nullptr);
}

std::unique_ptr<WYNMainWindow> PageTestSurroundings::makeWindow()
{
    std::unique_ptr<WYNMainWindow> win(new WYNMainWindow(ServerConfig{}));
    win->deviceManager()->scanDevices(false);
    return win;
}
