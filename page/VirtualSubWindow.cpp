/*
 * Implements the common base of the pages: it creates pages from registered factories, tracks
 * unsaved changes, swaps page data to a temporary file, and keeps up to kSlots devices connected
 * through DrvLib. Edits arrive through setModified, On_DataChange or On_LargeDataChange, which
 * mark the swap copy stale; setPageActive reads that mark to decide whether leaving the page
 * writes a file or just frees memory. A device's serial travels from m_deviceTexts to
 * m_expectedTexts on disconnect, and reconnectDevice accepts no other serial. An empty entry in
 * m_deviceTexts stands for a demonstration instrument in the badge, the ribbon and the capture
 * warning.
 */
#include "page/VirtualSubWindow.h"

#include "core/device/DrvLib.h"
#include "core/settings/EnvSetting.h"
#include "core/base/PageTables.h"
#include "core/storage/cBinStream.h"
#include "core/device/cDeviceManager.h"
#include "widgets/kVMessageBox.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFile>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QMap>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QMetaObject>
#include <QScreen>
#include <QThread>
#include <QToolButton>

#include <cstring>

namespace {

// A function-local static is built on first use, so a factory may be registered from another
// file's static initializer whatever the initialization order.
QMap<int, VirtualSubWindow::Factory> &factories()
{
    static QMap<int, VirtualSubWindow::Factory> map;
    return map;
}

// One paGetInfo query with a 32-bit answer preset to `preset`.
bool getInfo32(quint32 slot, int code, qint32 &value, qint32 preset = 0)
{
    // The preset is what the caller keeps when the query fails, so callers with a usable preset
    // may ignore the return value.
    value = preset;
    qint32 answer[8] = {preset, 0, 0, 0, 0, 0, 0, 0}; // room for the drivers that write more
    // The preset also sits in the first word handed to the driver; channelWidthRange passes its
    // rate figure this way.
    if (!DrvLib::paGetInfo(slot, code, answer))
        return false;
    value = answer[0];
    return true;
}

// The ribbon toolbar is reached by name, so a page works with any toolbar
// that offers these slots.
void callRibbon(QWidget *ribbon, const char *method, QGenericArgument a = QGenericArgument(),
                QGenericArgument b = QGenericArgument(), QGenericArgument c = QGenericArgument())
{
    // The direct connection runs the slot before this returns, so the argument temporaries stay
    // valid. A toolbar lacking the slot just makes invokeMethod return false, which is ignored.
    if (ribbon)
        QMetaObject::invokeMethod(ribbon, method, Qt::DirectConnection, a, b, c);
}

// Lies above QEvent::User (1000), in the range Qt leaves to applications.
constexpr int kRefreshEventType = 1007;

} // namespace

// ---------------------------------------------------------------- factories

void VirtualSubWindow::registerFactory(int kind, Factory factory)
{
    // A second registration for a kind replaces the first. An empty factory removes the entry, so
    // the map holds callable ones and hasFactory agrees with create.
    if (factory)
        factories().insert(kind, std::move(factory));
    else
        factories().remove(kind);
}

bool VirtualSubWindow::hasFactory(int kind)
{
    return factories().contains(kind);
}

VirtualSubWindow *VirtualSubWindow::create(int kind, PageHost *host)
{
    // An unknown kind yields an empty Factory from value(), hence the null result. The kind is
    // passed along so that one factory can serve several kinds.
    const Factory f = factories().value(kind);
    return f ? f(host, kind) : nullptr;
}

// Null when there is no window, when the window is empty, or when it holds some other widget.
VirtualSubWindow *virtualPageOf(QMdiSubWindow *win)
{
    return win ? qobject_cast<VirtualSubWindow *>(win->widget()) : nullptr;
}

// Walks from the widget up through its parents to the page that contains it and returns that
// page's sample rate, not a handle or an index. The result is 0 when no page is found.
qint64 findVirtualSubWindow(QWidget *widget)
{
    for (QWidget *w = widget; w; w = w->parentWidget()) {
        // Relies on the accessible name set in the constructor; renaming it there breaks this
        // search. A widget with that name but another type ends the walk with 0.
        if (w->accessibleName() == QLatin1String("VirtualSubWindow")) {
            if (auto *page = qobject_cast<VirtualSubWindow *>(w))
                return page->currentSampleRate();
            return 0;
        }
    }
    return 0;
}

// ---------------------------------------------------------------- construction

VirtualSubWindow::VirtualSubWindow(PageHost *host)
    : QMainWindow(host ? host->hostWidget() : nullptr), m_host(host)
{
    setAccessibleName(QStringLiteral("VirtualSubWindow"));
    // A slot without a device must hold kNoDevice, because the loops that disconnect or configure
    // devices skip on that value.
    for (int i = 0; i < kSlots; ++i)
        m_slots[i] = kNoDevice;

    m_showToolbarButton = new QToolButton(this);
    m_showToolbarButton->setIcon(QIcon(QStringLiteral(":/icon/res/RYX_TOOLBAR_MAX.png")));
    m_showToolbarButton->setText(tr("&Show Toolbar"));
    m_showToolbarButton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_showToolbarButton->setStyleSheet(QStringLiteral(
        "QToolButton {font: 10pt \"Arial\"; background-color: rgba(0, 0, 0, 0);} "
        "QToolButton:hover {font: 10pt \"Arial\"; background-color: rgb(202, 221, 220);} "
        "QToolButton:pressed{font: 10pt \"Arial\"; background-color: rgb(144, 185, 183);}"));
    connect(m_showToolbarButton, &QToolButton::clicked, this, &VirtualSubWindow::on_ToolbarShow);
    connect(this, &VirtualSubWindow::sig_DataChange, this, &VirtualSubWindow::On_DataChange);
    // The button that brings the ribbon back lives in the menu bar's corner, so the bar starts
    // hidden while the ribbon is in use; on_ToolbarHide and on_ToolbarShow swap the two.
    menuBar()->setCornerWidget(m_showToolbarButton, Qt::TopRightCorner);
    menuBar()->hide();
}

VirtualSubWindow::~VirtualSubWindow()
{
    // Detached before it is deleted, so the menu bar is not left holding the button as its corner
    // widget.
    if (menuBar()->cornerWidget(Qt::TopRightCorner) == m_showToolbarButton)
        menuBar()->setCornerWidget(nullptr, Qt::TopRightCorner);
    delete m_showToolbarButton;
    m_showToolbarButton = nullptr;
    if (m_tempFile) {
        // The name is taken first because the QFile object is gone by the time the file is
        // removed. The swap file does not outlive its page.
        const QString name = m_tempFile->fileName();
        m_tempFile->close();
        m_tempFile.reset();
        if (QFile::exists(name))
            QFile::remove(name);
    }
}

QString VirtualSubWindow::deviceText(int index) const
{
    return (index >= 0 && index < kSlots) ? m_deviceTexts[index] : QString();
}

QString VirtualSubWindow::tempFileName() const
{
    // Empty until a swap file object exists; setPageActive creates one at the first real
    // deactivation.
    return m_tempFile ? m_tempFile->fileName() : QString();
}

// ---------------------------------------------------------------- flags and names

void VirtualSubWindow::setModified(bool modified)
{
    // The old value decides whether the tab's title is refreshed, so repeated calls with the same
    // value cost no title update.
    const bool was = m_modified;
    m_modified = modified;
    // Clearing the flag leaves m_swapDirty alone: a save to the user's file does not bring the
    // swap file up to date, and the next deactivation must still write it.
    if (modified) {
        m_swapDirty = true;
        m_titleDirty = true;
    } else {
        // Saved: the changes so far are in the file.
        m_dataChanged = false;
    }
    if (modified != was)
        showTitle();
}

void VirtualSubWindow::showTitle()
{
    // The page's tab shows its window's title; the page may be changed from a
    // save job's thread, whose caller sets the title when the job is done.
    if (QThread::currentThread() != thread())
        return;
    if (auto *sub = qobject_cast<QMdiSubWindow *>(parentWidget())) {
        const QString title = pageTitle();
        if (sub->windowTitle() != title)
            sub->setWindowTitle(title);
    }
}

void VirtualSubWindow::setFileName(const QString &name, int pageNumber)
{
    m_fileName = name;
    m_pageNumber = pageNumber;
    m_modified = false;
    m_dataChanged = false;
    m_untitled = false;
    // The page now stands for another file, so an older swap copy must not be taken for its data:
    // the next deactivation writes it out even without an edit.
    m_swapDirty = true;
}

void VirtualSubWindow::setUntitledName(int pageNumber)
{
    // Page number 3 gives "untitled3.PLW".
    m_fileName = QStringLiteral("%1%2%3").arg(QStringLiteral("untitled")).arg(pageNumber).arg(QStringLiteral(".PLW"));
    m_modified = false;
    m_dataChanged = false;
    // Unlike setFileName, a fresh untitled page has nothing worth swapping out, so leaving it
    // unchanged writes no file.
    m_swapDirty = false;
    m_untitled = true;
    m_pageNumber = pageNumber;
}

bool VirtualSubWindow::isDemoConnection() const
{
    // A page without a host counts as a demonstration page.
    return m_host ? !m_host->hasRealDevice() : true;
}

void VirtualSubWindow::On_DataChange()
{
    if (!isModified()) {
        m_modified = true;
        m_titleDirty = true;
    }
    // Also on a page that was made modified without a title change.
    showTitle();
    // Every change makes the swap file stale, also on a page that was
    // already modified: otherwise the next deactivation would drop the
    // changed data and the activation after it bring back the older copy.
    m_swapDirty = true;
    m_dataChanged = true;
}

void VirtualSubWindow::On_LargeDataChange()
{
    // Marks the swap copy stale without making the page modified: the title and the save question
    // on closing are not affected.
    m_swapDirty = true;
}

void VirtualSubWindow::on_ToolbarHide()
{
    if (m_ribbonContainer)
        m_ribbonContainer->hide();
    if (m_ribbon)
        m_ribbon->hide();
    // The menu bar must appear whenever the ribbon goes, since its corner button is the way back
    // to the ribbon.
    menuBar()->show();
}

void VirtualSubWindow::on_ToolbarShow()
{
    if (m_ribbonContainer)
        m_ribbonContainer->show();
    if (m_ribbon)
        m_ribbon->show();
    menuBar()->hide();
}

void VirtualSubWindow::postRefreshEvent()
{
    // Posted, so the refresh runs later from the event loop and not inside the caller. Qt takes
    // ownership of the event, which must therefore come from the heap.
    QCoreApplication::postEvent(this, new QEvent(QEvent::Type(kRefreshEventType)));
}

void VirtualSubWindow::restoreToolbar()
{
    // Enables the ribbon only if the page's own flag says it was disabled; a ribbon disabled
    // without that flag stays as it is.
    if (!m_toolbarDisabled)
        return;
    if (m_ribbon)
        m_ribbon->setEnabled(true);
    m_toolbarDisabled = false;
}

void VirtualSubWindow::retranslateToolbarButton()
{
    m_showToolbarButton->setText(tr("&Show Toolbar"));
    // Shows the last state again with force set; without it the unchanged state would return early
    // and leave the labels in the former language.
    updateConnectionBadge(m_lastShownState != 0, true, 0);
}

// ---------------------------------------------------------------- device check and swap

void VirtualSubWindow::on_ChechVMConnect()
{
    // This page is not capturing, so a busy state belongs to the window's current page: the ribbon
    // then shows running, with Stop disabled here.
    if (m_pageKind == PageKinds::LogicAnalyzer && !m_captureActive && m_host) {
        const bool busy = m_host->isCurrentPageBusy();
        callRibbon(m_ribbon, "setRunning", Q_ARG(bool, busy));
        callRibbon(m_ribbon, "setStopEnabled", Q_ARG(bool, !busy));
    }
    // The device check waits while a save is in progress and is skipped on an inactive page.
    if (m_saving.loadAcquire() == 0 && m_active)
        checkDeviceConnection();
}

// Moves the page's data between memory and its swap file as the page is left and entered. True
// means that data was read back, written out or released. False covers no change, stateOnly,
// nothing to read back, and failure alike, so a caller that must know the outcome has to look at
// the active flag too.
bool VirtualSubWindow::setPageActive(bool active, quint8 b, bool stateOnly)
{
    if (active == m_active)
        return false;
    // Set before any data moves; the failure paths below put it back.
    m_active = active;
    if (stateOnly)
        return false;
    if (active) {
        if (!m_tempFile || !m_tempFile->exists())
            return false; // nothing was swapped out
        // Data that cannot be read back from the swap file leaves the page
        // inactive: it holds none of its data, so it must be neither saved
        // nor swapped out over that file (the next activation tries again).
        if (!m_tempFile->open(QIODevice::ReadOnly)) {
            m_active = false;
            return false;
        }
        bool loaded = false;
        {
            // The inner scope destroys the stream before the file beneath it is closed.
            cBinStream stream(m_tempFile.get());
            loaded = Load(stream, true);
        }
        m_tempFile->close();
        if (!loaded)
            m_active = false;
        return loaded;
    }
    if (!m_tempFile)
        m_tempFile.reset(new QFile(EnvSetting::tempFileName()));
    // A page changed since its last swap-out is written in full; an unchanged one skips the write.
    // That is why every path that alters the data must set m_swapDirty.
    if (m_swapDirty) {
        // When the data cannot be written out, it stays in memory and the
        // page stays active: activating it must not read the older swap file
        // back over it, and the next deactivation tries again.
        if (!m_tempFile->open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            m_active = true;
            return false;
        }
        bool written = false;
        {
            cBinStream stream(m_tempFile.get());
            written = SaveData(stream, true, b, -1, -1, nullptr);
            // finish() comes before the error test so that a failure while completing the stream
            // counts as well.
            stream.finish();
            written = written && !stream.hasError();
        }
        // Read while the file is still open, because a successful close resets the file's error.
        written = written && m_tempFile->error() == QFileDevice::NoError;
        m_tempFile->close();
        if (!written) {
            m_active = true;
            return false;
        }
        m_swapDirty = false;
    } else {
        // The swap copy is still current, so memory can be given up without touching the disk.
        clearWaveform();
        releaseCaptureData();
    }
    return true;
}

// ---------------------------------------------------------------- suspend and resume (shell)

void VirtualSubWindow::disconnectDevicesForSuspend()
{
    for (int i = 0; i < kSlots; ++i) {
        // disconnectDevice also records the serial, which is what lets the page find the same
        // instrument after resume.
        if (m_slots[i] != kNoDevice)
            disconnectDevice(i);
    }
}

bool VirtualSubWindow::reconnectDevicesAfterResume()
{
    bool any = false;
    for (int i = 0; i < m_deviceCount && i < kSlots; ++i) {
        // Forced, so the host's suspended state does not block it, and without storing, so the
        // serial recorded at disconnect stays the one to match. One slot's failure does not stop
        // the others from being tried.
        if (reconnectSlot(i, true, false))
            any = true;
    }
    return any;
}

bool VirtualSubWindow::savePage(const QString &fileName, bool settingsOnly)
{
    if (!m_host)
        return false;
    // The host does the writing; without one the page cannot be saved.
    return settingsOnly ? m_host->savePageWithHeader(this, fileName) : m_host->savePageFile(this, fileName);
}

// ---------------------------------------------------------------- devices

bool VirtualSubWindow::connectSlot(int i, qint32 deviceIndex, qint32 model, qint32 family)
{
    if (!validSlot(i))
        return false;
    // The driver call gets the slot number by pointer and may change it. The result is stored back
    // even when the connection fails.
    uint32_t slot = m_slots[i];
    const bool ok = DrvLib::connectDevice(&slot, deviceIndex, model, family);
    m_slots[i] = slot;
    return ok;
}

bool VirtualSubWindow::reconnectSlot(int i, bool force, bool store)
{
    if (!validSlot(i))
        return false;
    // Works on a copy: the serial found is not written to m_deviceTexts, and the caller learns of
    // a match through the return value.
    QString text = m_deviceTexts[i];
    return reconnectDevice(i, m_slots[i], text, force, store);
}

void VirtualSubWindow::setConnectedDevice(int i, const QString &serial, qint32 usbSpeedCode, qint32 deviceFigure)
{
    if (!validSlot(i))
        return;
    m_deviceTexts[i] = serial;
    // Speed and figure are kept once per page, not per slot, so the last device set decides what
    // the badge shows.
    m_usbSpeedCode = usbSpeedCode;
    m_deviceFigure = deviceFigure;
}

void VirtualSubWindow::setDemoDevice(const QString &name)
{
    // An empty text is what makes slot 0 a demonstration device elsewhere. An empty name keeps the
    // former demonstration name.
    m_deviceTexts[0].clear();
    if (!name.isEmpty())
        m_demoNames[0] = name;
}

void VirtualSubWindow::clearDeviceText(int i)
{
    if (validSlot(i))
        m_deviceTexts[i].clear();
}

void VirtualSubWindow::setSavedDeviceText(int i, const QString &text)
{
    // Kept apart from m_deviceTexts, so setting it does not make the slot look like a real device.
    if (validSlot(i))
        m_savedDeviceTexts[i] = text;
}

// Looks up the device for slot i, checks that its serial is the expected one, and connects it. A
// missing device, another serial or a refused connection falls through to a driver reload, a new
// scan and a longer delay.
bool VirtualSubWindow::reconnectDevice(int i, quint32 &slot, QString &text, bool force, bool store)
{
    if (i < 0 || i >= kSlots)
        return false;
    if (!force && m_host && m_host->systemSuspended())
        return false;
    // Done before the lookup because the comparison below uses the stored text. Without store, the
    // serial left by disconnectDevice or setDeviceText is used.
    if (store)
        m_expectedTexts[i] = text;
    cDeviceManager *manager = m_host ? m_host->deviceManager() : nullptr;
    // The manager maps the page's slot to the driver's device index; without a manager the two are
    // taken as equal.
    const int k = manager ? manager->deviceIndexOf(i) : i;
    const int count = DrvLib::paDevQueryCnt();
    if (k >= 0 && k < count) {
        DevModelInfo record;
        record.clear();
        if (DrvLib::deviceInfo(k, &record, DrvLib::deviceFamily())) {
            m_modelCode = record.iModelCode;
            // This exit skips the reload and leaves the delay as it was, though the model code has
            // already been updated.
            if (record.iDevIndex < 0)
                return false;
            // The length is bounded because a serial that fills the whole field has no terminating
            // zero.
            const QString serial = QString::fromLatin1(record.szSerial, int(qstrnlen(record.szSerial, sizeof record.szSerial)));
            if (serial == m_expectedTexts[i]) {
                text = serial;
                if (DrvLib::connectDevice(&slot, k, record.iModelCode, DrvLib::deviceFamily())) {
                    DrvLib::paSetWatchDog(slot, true);
                    // The count is shared by the page's slots, so success on one resets the
                    // back-off for all.
                    m_retryCount = 0;
                    return true;
                }
            }
        }
    }
    DrvLib::unload();
    DrvLib::load();
    if (manager)
        manager->scanDevices(false);
    if (m_retryCount < 4)
        ++m_retryCount;
    // Doubles with each failure up to a ceiling: starting from a count of 0, the delays are 2, 4,
    // 8, 16 and then 16 again.
    m_reconnectDelay = 1 << m_retryCount;
    return false;
}

void VirtualSubWindow::disconnectDevice(int i)
{
    if (i < 0 || i >= kSlots)
        return;
    // Recorded before the slot is given up, as reconnectDevice compares against it later.
    // m_deviceTexts keeps its value, so the badge still knows a real device was here.
    m_expectedTexts[i] = m_deviceTexts[i];
    DrvLib::paDisConnectDev(m_slots[i], true);
    m_slots[i] = kNoDevice;
}

void VirtualSubWindow::setDeviceText(int i, const QString &text)
{
    // Sets the serial reconnectDevice will look for, not the text the badge shows; that one comes
    // from setConnectedDevice.
    if (i >= 0 && i < kExpectedTexts)
        m_expectedTexts[i] = text;
}

void VirtualSubWindow::channelWidthRange(int mode, qint64 sampleRate, int &maximum, int &minimum, int i)
{
    // The rate in MHz, with two bands folded to their lower end and a floor of 200: 100 MHz gives
    // 200, 1 GHz gives 1000, 2.4 GHz gives 2000 and 4.8 GHz gives 4000.
    qint32 base;
    if (sampleRate < 200000000)
        base = 200;
    else if (sampleRate > 2000000000LL && sampleRate <= 2400000000LL)
        base = 2000;
    else if (sampleRate > 4000000000LL && sampleRate <= 4800000000LL)
        base = 4000;
    else
        base = qint32(sampleRate / 1000000);
    const quint32 slot = (i >= 0 && i < kSlots) ? m_slots[i] : kNoDevice;
    qint32 v = 0;
    qint32 doubled = 0;
    const bool okWidth = getInfo32(slot, 10, v, base);
    const bool okDouble = getInfo32(slot, 25, doubled, 0);
    if (okWidth && okDouble && v != 0) {
        // A negative answer means one fixed width: -32 sets both limits to 32. A positive 64 gives
        // a maximum of 64, or 128 when the second query is nonzero.
        if (v < 0) {
            maximum = minimum = -v;
        } else {
            maximum = doubled ? v * 2 : v;
            minimum = (mode == 21 && base >= 2000) ? 8 : 16;
        }
        return;
    }
    // Without a usable answer both limits are 16, so the caller still gets a valid range.
    maximum = minimum = 16;
}

qint64 VirtualSubWindow::maxSampleRate(int i)
{
    qint32 v = 0;
    if (i < 0 || i >= kSlots || !getInfo32(m_slots[i], 9, v))
        return 200000000;
    // The driver counts in units of 100 MHz: 20 gives 2,000,000,000. The product is formed in 64
    // bits since 22 units would already overflow 32.
    return qint64(v) * 100000000LL;
}

int VirtualSubWindow::podCount(int i)
{
    qint32 v = 0;
    // With channelsPerPod's fallback of 16, a page without a device still has one pod of 16
    // channels.
    return (i >= 0 && i < kSlots && getInfo32(m_slots[i], 6, v)) ? v : 1;
}

int VirtualSubWindow::channelsPerPod(int i)
{
    qint32 v = 0;
    return (i >= 0 && i < kSlots && getInfo32(m_slots[i], 7, v)) ? v : 16;
}

qint32 VirtualSubWindow::deviceInfo13(int i)
{
    qint32 v = 0;
    if (i >= 0 && i < kSlots)
        getInfo32(m_slots[i], 13, v);
    // Stays 0 for a bad index or a failed query.
    return v;
}

qint64 VirtualSubWindow::deviceMemoryBytes(int i)
{
    qint64 mib = 0;
    // This answer is read as a 64-bit value, so getInfo32 does not fit here.
    qint64 answer[2] = {0, 0};
    if (i < 0 || i >= kSlots || !DrvLib::paGetInfo(m_slots[i], 8, answer))
        return 0;
    mib = answer[0];
    // The answer is in MiB and capped at 4000 MiB, which keeps the byte count below 2^32: 2048
    // gives 2,147,483,648, while 4096 gives 4,194,304,000.
    if (mib >= 4001)
        return 4194304000LL;
    return mib << 20;
}

qint32 VirtualSubWindow::queryDeviceModel(int i)
{
    qint32 v = 0;
    // Used when the driver does not answer: the page's own model code if it has one, else -100,
    // which falls in neither model group.
    const qint32 preset = m_pageModelCode != 0 ? m_pageModelCode : -100;
    if (i >= 0 && i < kSlots)
        getInfo32(m_slots[i], 18, v, preset);
    else
        v = preset;
    m_queriedModelCode = v;
    return v;
}

bool VirtualSubWindow::isModelGroupA()
{
    // The sign is dropped, so -221 belongs to the group just as 221 does. Each call asks the
    // driver again and updates m_queriedModelCode.
    const qint32 m = qAbs(queryDeviceModel(0));
    return (m >= 220 && m <= 222) || (m >= 270 && m <= 273);
}

bool VirtualSubWindow::isModelGroupB()
{
    // Shares no code with group A; the values between the ranges, such as 223 or 274, belong to
    // neither.
    const qint32 m = qAbs(queryDeviceModel(0));
    return (m >= 225 && m <= 227) || (m >= 275 && m <= 278);
}

// Asks for a count, then for the items one by one: the index goes in as the first word and the
// value comes back in the sixth.
static QList<qint32> queryList(quint32 slot, int countCode, int itemCode)
{
    QList<qint32> items;
    qint32 n = 0;
    if (!getInfo32(slot, countCode, n) || n <= 0)
        return items;
    n = qMin(n, 4096); // a driver answer, not a promise: keep the loop bounded
    for (qint32 k = 0; k < n; ++k) {
        qint32 block[6] = {k, 0, 0, 0, 0, 0};
        // An item the driver refuses is left out, so the list can be shorter than the count and a
        // position need not equal the driver's index.
        if (DrvLib::paGetInfo(slot, itemCode, block))
            items << block[5];
    }
    return items;
}

QList<qint32> VirtualSubWindow::queryInfoList(bool firstList, int i)
{
    if (i < 0 || i >= kSlots)
        return {};
    // The two lists differ just in their pair of query codes, count first and item second.
    return firstList ? queryList(m_slots[i], 1, 2) : queryList(m_slots[i], 16, 17);
}

QList<qint32> VirtualSubWindow::queryInfoList20(int i)
{
    if (i < 0 || i >= kSlots)
        return {};
    return queryList(m_slots[i], 20, 21);
}

void VirtualSubWindow::refreshToolbarModel(bool flag)
{
    const qint32 model = queryDeviceModel(0);
    // The last argument tells the ribbon that slot 0 is a demonstration device. invokeMethod
    // matches by slot name and argument types, so these must agree with the toolbar's slot.
    callRibbon(m_ribbon, "setDeviceInfo", Q_ARG(bool, flag), Q_ARG(int, int(model)),
               Q_ARG(bool, m_deviceTexts[0].isEmpty()));
}

// 1 is orange, 2 purple, 3 green; other values leave the border without a background.
QString VirtualSubWindow::badgeStyle(int colour)
{
    QString s = QStringLiteral("border: 1px solid grey; border-radius: 5px;");
    switch (colour) {
    case 1: s += QStringLiteral(" background-color: rgb(255, 204, 153);"); break;
    case 2: s += QStringLiteral(" background-color: rgb(163, 73, 164);"); break;
    case 3: s += QStringLiteral(" background-color: rgb(204, 255, 204);"); break;
    default: break;
    }
    return s;
}

void VirtualSubWindow::updateConnectionBadge(bool connected, bool force, int i)
{
    if (!m_statusLabel || !m_serialLabel || i < 0 || i >= kSlots)
        return;
    const QString &text = m_deviceTexts[i];
    const bool speedKnown = m_usbSpeedCode >= 1 && m_usbSpeedCode <= 3;
    // Repeated calls with the same state do little: they alternate orange and purple on a badge
    // without a serial, which makes it blink, or refresh the serial text, which can change while
    // the state does not.
    if (int(connected) == m_lastShownState) {
        if (text.isEmpty()) {
            m_blink = !m_blink;
            m_serialLabel->setStyleSheet(badgeStyle(m_blink ? 1 : 2));
        }
        if (connected && !text.isEmpty()) {
            QString serial = QStringLiteral("SN:") + text;
            if (speedKnown)
                serial += QStringLiteral(" (") + usbSpeedName(m_usbSpeedCode) + QStringLiteral(")");
            m_serialLabel->setText(serial);
        }
        if (!force)
            return;
    }
    // A demonstration instrument is a connected instrument: "Connected", with
    // the demonstration name in the purple serial badge. A lost one (of a real
    // or a demonstration page) reads "Disconnected", whatever its USB speed.
    if (connected) {
        m_statusLabel->setStyleSheet(badgeStyle(3));
        m_statusLabel->setText(tr("Connected"));
        if (!text.isEmpty()) {
            QString serial = QStringLiteral("SN:") + text;
            if (m_usbSpeedCode != 0)
                serial += QStringLiteral(" (") + usbSpeedName(m_usbSpeedCode) + QStringLiteral(")");
            m_serialLabel->setText(serial);
            m_serialLabel->setStyleSheet(badgeStyle(0));
        } else {
            m_serialLabel->setText(tr("Demo mode-") + m_demoNames[i]);
            m_serialLabel->setStyleSheet(badgeStyle(2));
        }
    } else {
        m_statusLabel->setText(tr("Disconnected"));
        m_statusLabel->setStyleSheet(badgeStyle(2));
        m_serialLabel->setText(QStringLiteral("------"));
    }
    m_lastShownState = int(connected);
}

void VirtualSubWindow::applyThresholds(int millivolts, bool command)
{
    // At least slot 0 and at most kSlots are visited, even if m_deviceCount is 0 or too large.
    const int n = qBound(1, m_deviceCount, int(kSlots));
    static const QByteArray zeros(2048, '\0');
    for (int i = 0; i < n; ++i) {
        if (m_slots[i] == kNoDevice)
            continue;
        DrvLib::paSetLAThreshold(m_slots[i], millivolts);
        DrvLib::paSetI2CThreshold(m_slots[i], millivolts);
        if (command)
            DrvLib::paSendCmd(m_slots[i], 1, zeros.constData(), 2048);
    }
}

void VirtualSubWindow::warnDemoCapture(bool capture, bool suppressWarning, int i)
{
    // Set before the message and the signal, so whatever runs during them already sees the new
    // capture state.
    m_captureActive = capture;
    if (i >= 0 && i < kSlots && m_deviceTexts[i].isEmpty() && capture && !suppressWarning) {
        KvBoxResponder::ask(nullptr, QMessageBox::Warning, tr("Demo Mode"),
                            tr("Attention! Capturing waveform in Demo mode, all the waveforms are generated by "
                               "software for demonstration purpose!"));
    }
    // Sent for start and stop alike, whether or not the warning was shown.
    emit sig_CaptureEnable(capture);
}

namespace {

// A file path as a message box shows it: on one line while it fits in
// `width` pixels, otherwise broken after folder separators only, never
// inside a folder or file name (a name's own hyphens and blanks stay whole).
QString pathInLines(const QString &path, const QFontMetrics &fm, int width)
{
    if (fm.horizontalAdvance(path) <= width)
        return path;
    QStringList parts; // each part ends with its separator, the last with the name
    int start = 0;
    for (int i = 0; i < path.size(); ++i)
        if (path.at(i) == QLatin1Char('/') || path.at(i) == QLatin1Char('\\')) {
            parts << path.mid(start, i + 1 - start);
            start = i + 1;
        }
    // A path ending in a separator has no name left over, and no empty part is added.
    if (start < path.size())
        parts << path.mid(start);
    QString out, line;
    for (const QString &part : parts) {
        // A part wider than the limit still gets a line of its own, uncut; the test for an empty
        // line avoids a blank line before it.
        if (!line.isEmpty() && fm.horizontalAdvance(line + part) > width) {
            out += line + QLatin1Char('\n');
            line.clear();
        }
        line += part;
    }
    return out + line;
}

// Shows `path` as the box's informative text without the word wrap that
// would cut a name at its hyphen ("la-" / "t69.PLW").
void setPathText(QMessageBox &box, const QString &path, const QWidget *near)
{
    // Must come first: setting the text creates the label that is then looked up by Qt's internal
    // object name. If the label is not found, the normally wrapped text remains.
    box.setInformativeText(path);
    auto *label = box.findChild<QLabel *>(QStringLiteral("qt_msgbox_informativelabel"));
    if (!label)
        return;
    label->setWordWrap(false);
    const QScreen *screen = near && near->screen() ? near->screen() : QGuiApplication::primaryScreen();
    const int screenWidth = screen ? screen->availableGeometry().width() : 1024;
    // The box itself grows up to the screen less a margin; the icon and the
    // box's margins take the rest.
    const int boxWidth = screenWidth <= 1024 ? screenWidth : qMin(screenWidth - 480, 1000);
    // A 1920 pixel screen gives a box of 1000 and 880 for the path; 1280 gives 800 and 680. The
    // floor of 200 guards very narrow screens.
    const int room = qMax(200, boxWidth - 120);
    label->setText(pathInLines(path, label->fontMetrics(), room));
}

} // namespace

// True means the page may close. An unmodified page, a remote close and a window that is closing
// down pass without a question.
bool VirtualSubWindow::confirmCloseWithChanges()
{
    if (!isModified() || m_remoteClose || (m_host && m_host->isClosingDown()))
        return true;
    const QString title = QStringLiteral("Pellucast");
    const QString text = tr("Save changes to...") + QString(33, QLatin1Char(' '));
    const QStringList buttons = {tr("Yes"), tr("No"), tr("Cancel")};
    int answer = 2;
    // The responder may supply the answer without a box; when it returns false the box below asks
    // the user. Both use the same order: 0 Yes, 1 No, 2 Cancel.
    if (!KvBoxResponder::answer(title, text + QLatin1Char('\n') + m_fileName, buttons, 2, answer)) {
        QMessageBox box(QMessageBox::Warning, title, text, QMessageBox::NoButton, this);
        setPathText(box, m_fileName, this);
        const QFont arial(QStringLiteral("Arial"), 9);
        static const char *const icons[] = {":/icon/res/RYX_BTN_OK.png", ":/icon/res/RYX_BTN_CANCEL.png",
                                            ":/icon/res/RYX_BTN_DEFAULT.png"};
        static const QMessageBox::ButtonRole roles[] = {QMessageBox::YesRole, QMessageBox::NoRole,
                                                        QMessageBox::RejectRole};
        QList<QAbstractButton *> made;
        for (int i = 0; i < 3; ++i) {
            QPushButton *b = box.addButton(buttons[i], roles[i]);
            b->setIcon(QIcon(QLatin1String(icons[i])));
            b->setFont(arial);
            made << b;
        }
        box.setDefaultButton(static_cast<QPushButton *>(made[2]));
        // Escape and the default button both mean Cancel, so a stray key press neither discards
        // nor saves the changes.
        box.setEscapeButton(made[2]);
        box.exec();
        // If no button matches, the index is -1, which the tests below treat like Cancel.
        answer = made.indexOf(box.clickedButton());
    }
    if (answer == 1)
        return true;
    if (answer != 0)
        return false;
    // Yes permits closing only if the save succeeded; if the user gives up on choosing a name, the
    // page stays open.
    return m_host && m_host->savePageForUser(this);
}

void VirtualSubWindow::releaseDevicesOnClose()
{
    // Changes the flag alone, so closing writes no swap file. The timer stops next, before any
    // slot is released, so it starts no device check in between.
    setPageActive(false, 1, true);
    stopDeviceCheckTimer();
    if (!m_host)
        return;
    m_host->pageClosing();
    for (quint32 &slot : m_slots) {
        if (slot == kNoDevice)
            continue;
        // The protocol is released while the slot number is still valid and the device still
        // connected. Clearing the slot through the reference makes a second call skip it.
        m_host->releaseDeviceProtocol(this, slot);
        DrvLib::paDisConnectDev(slot, false);
        slot = kNoDevice;
    }
}

// Builds a report's path without its extension. The first dot after the last separator ends the
// stem, so dots in folder names do not count: "C:/my.dir/run.v2.PLW" gives "C:/my.dir/run". An
// untitled page takes the given folder, which must bring its own trailing separator: "D:/r/" and
// "untitled3.PLW" give "D:/r/untitled3".
QString pageReportFileStem(const QString &pageFile, bool untitled, const QString &folder)
{
    const int start = qMax(pageFile.lastIndexOf(QLatin1Char('/')), pageFile.lastIndexOf(QLatin1Char('\\'))) + 1;
    const int dot = pageFile.indexOf(QLatin1Char('.'), start);
    const QString stem = dot < 0 ? pageFile : pageFile.left(dot);
    return untitled ? folder + stem.mid(start) : stem;
}
