#pragma once
// VirtualSubWindow: the base of every document page of the main window (the
// logic-analyzer page, the protocol-analyzer page and the exerciser page).
//
// The main window knows a page only through this base: its kind, title, icon,
// file name, device slots and identification texts, its modified flags, the
// temporary file that holds the data of an inactive page, the connection
// badge, and the virtual operations through which it initialises, saves,
// loads, exports, swaps, enables and queries the page. The base also offers
// the device queries every page needs (through the driver binding).
//
// Threads: a page lives in the GUI thread. The file jobs of the main window
// call SaveData / SaveSettings / Load on the busy dialog's worker thread while
// the GUI thread waits in the dialog; those operations must not touch widgets.

#include "page/PageFileOps.h"
#include "page/PageHost.h"

#include <QAtomicInt>
#include <QList>
#include <QMainWindow>
#include <QString>
#include <QtGlobal>

#include <functional>
#include <memory>

class QFile;
class QMdiSubWindow;
class QLabel;
class QToolButton;
class cBinStream;

class VirtualSubWindow : public QMainWindow, public ShellPage, public PageFileOps
{
    Q_OBJECT
public:
    static constexpr int kSlots = 8;            // device slots of one page
    static constexpr int kExpectedTexts = 32;   // expected identification texts (first 8 used)
    static constexpr quint32 kNoDevice = 32;

    // The page kind is set by the derived class.
    explicit VirtualSubWindow(PageHost *host);
    ~VirtualSubWindow() override;

    // Creates a page of a kind (1 logic analyzer, 2 protocol analyzer, 3
    // exerciser) with the host's widget as parent. The page kinds register their
    // factories; a kind without one cannot be created.
    using Factory = std::function<VirtualSubWindow *(PageHost *, int kind)>;
    static void registerFactory(int kind, Factory factory);
    static bool hasFactory(int kind);
    static VirtualSubWindow *create(int kind, PageHost *host);

    // ---- what the page management sets and asks ---------------------------------------
    // Device slots (kNoDevice when none) and how many the page uses.
    quint32 deviceSlot(int i) const { return validSlot(i) ? m_slots[i] : kNoDevice; }
    int deviceCount() const { return m_deviceCount; }
    void setDeviceCount(int count) { m_deviceCount = qBound(1, count, int(kSlots)); }
    // Connects slot i to a device (deviceIndex >= 0) or to a demonstration model
    // (deviceIndex -1, model) through the driver binding.
    bool connectSlot(int i, qint32 deviceIndex, qint32 model, qint32 family);
    // Reconnects slot i to the device its identification text names.
    bool reconnectSlot(int i, bool force, bool store);
    // The device connected in slot i: its identification text, USB speed and figure.
    void setConnectedDevice(int i, const QString &serial, qint32 usbSpeedCode, qint32 deviceFigure);
    // Slot 0 runs a demonstration model (no identification text), shown as "Demo mode-" + name.
    void setDemoDevice(const QString &name);
    void clearDeviceText(int i);
    void setDeviceFigure(qint32 figure) { m_deviceFigure = figure; }
    qint32 usbSpeedCode() const { return m_usbSpeedCode; }
    qint32 queriedModelCode() const { return m_queriedModelCode; }
    qint32 pageModelCode() const { return m_pageModelCode; }
    void setPageKind(int kind) { m_pageKind = kind; }
    void setProtocolId(qint32 id) { m_protocolId = id; }
    // What the header of a page file says of the page's devices (index 0 .. count - 1).
    QString savedDeviceText(int i) const { return validSlot(i) ? m_savedDeviceTexts[i] : QString(); }
    void setSavedDeviceText(int i, const QString &text);
    // Of the device and the program that wrote the page's file.
    void setFileUsbSpeedCode(qint32 code) { m_fileUsbSpeedCode = code; }
    void setPageModelCode(qint32 code) { m_pageModelCode = code; }
    void setFileProgramVersion(qint32 version) { m_fileProgramVersion = version; }
    // The page's file was written by another member of the analyzer family: a
    // logic-analyzer page reads its body through the foreign reader.
    bool isForeignFile() const { return m_foreignFile; }
    void setForeignFile(bool foreign) { m_foreignFile = foreign; }
    // The page holds only the part of its file's capture that fitted in
    // memory: writing it over that file would lose the rest.
    bool holdsPartOfFile() const { return m_partOfFile; }
    void setHoldsPartOfFile(bool part) { m_partOfFile = part; }

    // What the connection badge shows last (-1 nothing yet, 0 lost, 1 connected).
    int connectionBadgeState() const { return m_lastShownState; }

    int pageNumber() const { return m_pageNumber; }
    bool isUntitled() const { return m_untitled; }
    bool titleDirty() const { return m_titleDirty; }
    void setTitleDirty(bool dirty) { m_titleDirty = dirty; }
    // The number in the name of the next automatic save (counts up).
    int takeAutoSaveNumber() { return m_autoSaveCounter++; }
    int autoSaveCounter() const { return m_autoSaveCounter; }
    // True once after a load converted the page's settings to the current format.
    bool takeSettingsFormatChanged()
    {
        const bool changed = m_settingsFormatChanged;
        m_settingsFormatChanged = false;
        return changed;
    }

    // While set, the page is being saved (no device check then).
    void setSaving(bool saving) { m_saving.storeRelease(saving ? 1 : 0); }
    bool isSaving() const { return m_saving.loadAcquire() != 0; }
    // Asks a running export, save or load job of the page to stop; keepUnfinishedFile:
    // a save that stops keeps what it has written.
    void requestStop() { m_stopRequest.storeRelease(1); }
    void requestStop(bool keepUnfinishedFile)
    {
        m_keepUnfinishedFile.storeRelease(keepUnfinishedFile ? 1 : 0);
        m_stopRequest.storeRelease(1);
    }
    // Ends the stop request; alsoKeepUnfinishedFile: forgets the keep answer too.
    void clearStopRequest(bool alsoKeepUnfinishedFile = true)
    {
        m_stopRequest.storeRelease(0);
        if (alsoKeepUnfinishedFile)
            m_keepUnfinishedFile.storeRelease(0);
    }
    bool stopRequested() const { return m_stopRequest.loadAcquire() != 0; }
    bool keepsUnfinishedFile() const { return m_keepUnfinishedFile.loadAcquire() != 0; }

    // ---- ShellPage -----------------------------------------------------------------
    int pageKind() const override { return m_pageKind; }
    QString fileName() const override { return m_fileName; }
    QString deviceText(int index) const override;
    quint32 protocolId() const override { return quint32(m_protocolId); }
    bool isPageActive() const override { return m_active; }
    void setPageActive(bool active) override { setPageActive(active, 1, false); }
    void setModified(bool modified) override;
    void requestStopCapture() override { emit sig_StopCapture(false); }
    void disconnectDevicesForSuspend() override;
    bool reconnectDevicesAfterResume() override;
    bool savePage(const QString &fileName, bool settingsOnly) override;

    // ---- virtual operations (the file operations: PageFileOps; the logic-analyzer
    // exports: LaPageExports, implemented by the pages that have them) ----------
    void startDeviceCheckTimer() override = 0;
    void stopDeviceCheckTimer() override = 0;
    virtual void checkDeviceConnection() = 0;
    virtual void UpdateStatusBar() = 0;
    virtual qint64 currentSampleRate() const = 0;
    virtual qint64 highestSampleRate() const { return currentSampleRate(); }
    virtual void onEnvSettingChanged(QList<qint32> changedIds) = 0;
    virtual bool checkMemoryBudget(qint64 sampleCount) = 0;
    virtual void setCaptureCallback(qint64 first, qint64 second, std::function<void(qint64)> callback) = 0;
    virtual void clearWaveform() = 0;
    virtual void forceStopDecode() = 0;
    virtual void releaseCaptureData() = 0;
    virtual void setPageEnabled(bool enabled) { setEnabled(enabled); }
    bool isModified() const override { return m_modified; }
    QString pageTitle() const override = 0;
    QString pageIconPath() const override = 0;
    virtual bool InitPage() = 0;
    // Swaps the page's data out of (active false) or back into memory.
    // stateOnly: only the active flag changes. True when data moved.
    virtual bool setPageActive(bool active, quint8 b, bool stateOnly);
    virtual void detachViews() = 0;
    virtual bool reattachViews() = 0;
    virtual void postRefreshEvent();
    bool isBusy() const override = 0;
    virtual void restoreToolbar();
    virtual qint64 sampleRateMenuLimit() const { return 10000; }

    // ---- device operations ----------------------------------------------------------------
    bool reconnectDevice(int i, quint32 &slot, QString &text, bool force, bool store);
    void disconnectDevice(int i);
    void setDeviceText(int i, const QString &text);
    void channelWidthRange(int mode, qint64 sampleRate, int &maximum, int &minimum, int i = 0);
    qint64 maxSampleRate(int i = 0);
    int podCount(int i = 0);
    int channelsPerPod(int i = 0);
    qint32 deviceInfo13(int i = 0);
    qint64 deviceMemoryBytes(int i = 0);
    qint32 queryDeviceModel(int i = 0);
    bool isModelGroupA();
    bool isModelGroupB();
    QList<qint32> queryInfoList(bool firstList, int i = 0);
    QList<qint32> queryInfoList20(int i = 0);
    void refreshToolbarModel(bool flag);
    void updateConnectionBadge(bool connected, bool force, int i = 0);
    void applyThresholds(int millivolts, bool command);
    void warnDemoCapture(bool capture, bool suppressWarning, int i = 0);
    // What a page's close handler asks first: a modified page (not closed by a
    // remote command, nor by the window's own close, which asked already)
    // offers to save its changes. True when the page may close; "Cancel", or a
    // save that did not happen, keeps it open.
    bool confirmCloseWithChanges();
    // Set by the remote close commands while they close the page: it closes
    // without the question (a remote client cannot answer it).
    void setCloseWithoutPrompt(bool on) { m_remoteClose = on; }
    // What every page's close handler does with its devices: deactivate the
    // page, tell the main window, release the protocol of each slot while the
    // program closes, disconnect each slot and forget it.
    void releaseDevicesOnClose();

    // ---- names and flags --------------------------------------------------------------------
    void setFileName(const QString &name, int pageNumber);
    void setUntitledName(int pageNumber);
    bool isDemoConnection() const;
    // Puts the page's title (with its modified mark) on its window and tab.
    void showTitle();
    bool activeStateDiffers(bool active) const { return active != m_active; }
    void retranslateToolbarButton();
    QString tempFileName() const;

    // The badge styles.
    static QString badgeStyle(int colour); // 0 plain, 1 orange, 2 purple, 3 green

signals:
    void sig_StopCapture(bool fDevFull);
    void sig_DataChange();
    void sig_CaptureEnable(bool fCapture);

public slots:
    void on_ChechVMConnect();
    void On_DataChange();
    void On_LargeDataChange();
    void on_ToolbarHide();
    void on_ToolbarShow();

protected:
    // ---- fields (the pages deriving from the base use them) ------------------------------------------------------------------
    PageHost *m_host = nullptr;          // the window holding the page (may be null)
    int m_pageKind = 0;
    quint32 m_slots[kSlots];
    QString m_deviceTexts[kSlots];       // identification text of the device in each slot; empty: demonstration
    QString m_demoNames[kSlots];         // shown as "Demo mode-" + name
    QString m_savedDeviceTexts[kSlots];  // read from a page file
    QString m_expectedTexts[kExpectedTexts];
    int m_deviceCount = 1;
    qint32 m_protocolId = 0;
    qint32 m_modelCode = 131;
    qint32 m_pageModelCode = 0;
    qint32 m_queriedModelCode = 0;
    qint32 m_usbSpeedCode = 0;
    qint32 m_deviceFigure = 7;           // query 13 figure; 7 when no device answered
    QString m_fileName;
    int m_pageNumber = 0;

    bool m_modified = false;
    bool m_active = false;
    bool m_untitled = false;
    bool m_swapDirty = false;
    bool m_titleDirty = true;
    bool m_dataChanged = false;
    bool m_captureActive = false;
    QAtomicInt m_saving{0};               // set while the page is saved; no device check then
    QAtomicInt m_stopRequest{0};          // asks a running export, save or load job to stop
    QAtomicInt m_keepUnfinishedFile{0};   // keep the file of a save that was stopped
    bool m_settingsFormatChanged = false;
    bool m_remoteClose = false;
    bool m_toolbarDisabled = true;

    qint32 m_fileUsbSpeedCode = 0;        // of the device that wrote the page's file
    qint32 m_fileProgramVersion = 0;      // of the program that wrote the page's file
    bool m_foreignFile = false;           // the page's file comes from another family member
    bool m_partOfFile = false;            // the page holds only the head of its file's capture
    int m_autoSaveCounter = 0;

    int m_retryCount = 0;                 // 0..4
    int m_reconnectDelay = 2;

    // Connection badge (the labels are created by the derived class).
    QLabel *m_statusLabel = nullptr;
    QLabel *m_serialLabel = nullptr;
    int m_lastShownState = -1;
    bool m_blink = false;

    QToolButton *m_showToolbarButton = nullptr;
    QWidget *m_ribbon = nullptr;          // the page's ribbon toolbar
    QWidget *m_ribbonContainer = nullptr;

    static bool validSlot(int i) { return i >= 0 && i < kSlots; }

private:
    std::unique_ptr<QFile> m_tempFile;
};

// From any widget inside a page: that page's current sample rate, 0 outside pages.
qint64 findVirtualSubWindow(QWidget *widget);
// The page of a sub-window (nullptr when it holds none).
VirtualSubWindow *virtualPageOf(QMdiSubWindow *win);
// The name an export proposes for a page's report: the page file's name up to
// its first '.', in `folder` (the proposed folder of SettingsPaths.h) while
// the page has no file of its own (a '.' in a folder name stays).
QString pageReportFileStem(const QString &pageFile, bool untitled, const QString &folder);
