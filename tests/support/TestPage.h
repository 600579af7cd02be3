#pragma once
// TestPage: a small page of any kind for the tests of the page base, the page
// management and the file operations. Its data is a list of 32-bit values and
// a settings text; it records what the main window asked of it.

#include "app/WYNMainWindow.h"
#include "page/VirtualSubWindow.h"

#include <QAtomicInt>
#include <QThread>
#include <QTimer>
#include <QVector>

#include <memory>

class TestPage : public VirtualSubWindow, public LaPageExports
{
    Q_OBJECT
public:
    TestPage(WYNMainWindow *main, int kind);
    WYNMainWindow *m_main = nullptr;

    // The tests look at (and set up) the page base's own state directly.
    using VirtualSubWindow::m_dataChanged;
    using VirtualSubWindow::m_demoNames;
    using VirtualSubWindow::m_deviceTexts;
    using VirtualSubWindow::m_keepUnfinishedFile;
    using VirtualSubWindow::m_reconnectDelay;
    using VirtualSubWindow::m_retryCount;
    using VirtualSubWindow::m_ribbon;
    using VirtualSubWindow::m_serialLabel;
    using VirtualSubWindow::m_slots;
    using VirtualSubWindow::m_statusLabel;
    using VirtualSubWindow::m_swapDirty;
    using VirtualSubWindow::m_usbSpeedCode;

    // Registers TestPage as the factory of page kinds 1, 2 and 3 (and removes them).
    static void registerFactories();
    static void unregisterFactories();

    QVector<qint32> values;
    QString settings = QStringLiteral("default");
    bool failSave = false;
    bool failInit = false;
    static bool convertsSettings; // every test page's load reports converted settings
    bool busy = false;
    // Its close asks about unsaved changes as the real pages do; `changesWhileClosing`:
    // the page is changed again inside its close (as a page whose last samples arrive then).
    bool asksAtClose = false;
    bool changesWhileClosing = false;
    // A value written after this many rows raises the stop request (save-as cancel tests).
    int stopAfterRows = -1;

    int saveDataCalls = 0;
    int swapWrites = 0;
    int swapLoads = 0;
    int clears = 0;
    int releases = 0;
    int initCalls = 0;
    int detaches = 0;
    int reattaches = 0;
    int deviceChecks = 0;
    QList<QList<qint32>> envChanges;
    bool reattachAnswer = false;
    QThread *loadThread = nullptr;
    QThread *saveThread = nullptr;
    QTimer checkTimer;

    void startDeviceCheckTimer() override { checkTimer.start(1000); }
    void stopDeviceCheckTimer() override { checkTimer.stop(); }
    void checkDeviceConnection() override { ++deviceChecks; }
    void UpdateStatusBar() override {}
    qint64 currentSampleRate() const override { return 100000000; }
    void onEnvSettingChanged(QList<qint32> ids) override { envChanges << ids; }
    bool checkMemoryBudget(qint64) override { return true; }
    void setCaptureCallback(qint64, qint64, std::function<void(qint64)>) override {}
    void clearWaveform() override { ++clears; }
    void forceStopDecode() override {}
    void releaseCaptureData() override
    {
        ++releases;
        values.clear();
    }
    QString pageTitle() const override;
    bool saveTransText(const QString &, qint64, qint64, int) override { return false; }
    bool saveSampleText(const QString &name, qint64 start, qint64 end, int flags) override;
    bool saveMatlabFile(const QString &, qint64, qint64, int) override { return false; }
    bool saveBinFile(const QString &, qint64, qint64, int) override { return false; }
    bool saveTrBinFile(const QString &, qint64, qint64, int, int) override { return false; }
    bool saveVCDFile(const QString &, qint64, qint64, int) override { return false; }
    quint64 estimateTransFileSize(qint64, qint64) override { return 0; }
    quint64 estimateSampleFileSize(qint64, qint64) override { return quint64(values.size()) * 12; }
    quint64 estimateMatlabFileSize(qint64, qint64) override { return 0; }
    quint64 estimateBinFileSize(qint64, qint64) override { return 0; }
    quint64 estimateTrBinFileSize(qint64, qint64) override { return 0; }
    bool SaveData(cBinStream &stream, bool swap, quint8 whole, int start, int end, void *extra) override;
    bool SaveSettings(cBinStream &stream) override;
    bool Load(cBinStream &stream, bool swap) override;
    bool saveReport(int, int &errorCode) override
    {
        errorCode = 3;
        return false;
    }
    QAtomicInt *progressValuePointer() override { return nullptr; }
    int progressValue() const override;
    void setProgressValue(int value) override;
    QString pageIconPath() const override;
    bool InitPage() override
    {
        ++initCalls;
        return !failInit;
    }
    void detachViews() override { ++detaches; }
    bool reattachViews() override
    {
        ++reattaches;
        return reattachAnswer;
    }
    bool isBusy() const override { return busy; }

protected:
    void closeEvent(QCloseEvent *event) override;
};

// The surroundings of a main-window test with test pages, for the lifetime of
// the object: the test's own option cache, every box answered by the scripted
// responder, the test page as every page kind, the page operations installed,
// and the demonstration driver (released again, with every slot it connected).
class PageTestSurroundings
{
public:
    PageTestSurroundings();
    ~PageTestSurroundings();
    PageTestSurroundings(const PageTestSurroundings &) = delete;
    PageTestSurroundings &operator=(const PageTestSurroundings &) = delete;

    // A main window whose device manager has scanned the loaded driver.
    static std::unique_ptr<WYNMainWindow> makeWindow();
};
