// The main window's page management: adding pages through the page
// factories, connecting them to their instruments (or to a demonstration
// device), locking while one page captures, switching the active page with
// the swap of inactive pages, reconnecting after a resume and releasing
// devices when pages close.

#include "app/WynPageOps.h"

#include "core/device/DrvLib.h"
#include "core/base/Helpers.h"
#include "core/base/PageTables.h"
#include "page/VirtualSubWindow.h"
#include "app/WYNMainWindow.h"
#include "app/WynRibbonLinks.h"
#include "core/device/cDeviceManager.h"
#include "core/device/cMemManager.h"
#include "core/logging/cSystemLog.h"
#include "pa/framework/ui/PAWaitStopDlg.h"
#include "widgets/NewPageWidget.h"
#include "widgets/kVMessageBox.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTabBar>
#include <QThread>
#include <QTimer>

namespace {

void logLine(const char *text)
{
    writeSystemLog(3, QString::fromUtf8(text));
}

void waitMs(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

QList<QMdiSubWindow *> subWindows(WYNMainWindow *win, QMdiArea::WindowOrder order = QMdiArea::CreationOrder)
{
    return win->pageArea() ? win->pageArea()->subWindowList(order) : QList<QMdiSubWindow *>();
}

QString copySerial(const DevModelInfo &r)
{
    return QString::fromLatin1(r.szSerial, int(qstrnlen(r.szSerial, sizeof r.szSerial)));
}

} // namespace

WynPageOps *WynPageOps::of(WYNMainWindow *win)
{
    if (!win)
        return nullptr;
    if (auto *ops = win->findChild<WynPageOps *>(QString(), Qt::FindDirectChildrenOnly))
        return ops;
    return new WynPageOps(win);
}

WynPageOps::WynPageOps(WYNMainWindow *win) : QObject(win), m_win(win)
{
    setObjectName(QStringLiteral("WynPageOps"));
}

// ---------------------------------------------------------------- queries

int WynPageOps::pageCount() const
{
    return subWindows(m_win).size();
}

QMdiSubWindow *WynPageOps::currentSubWindow()
{
    QMdiArea *area = m_win->pageArea();
    if (!area)
        return nullptr;
    if (QMdiSubWindow *w = area->currentSubWindow())
        return w;
    const QList<QMdiSubWindow *> wins = area->subWindowList();
    if (wins.isEmpty())
        return nullptr;
    area->setActiveSubWindow(wins.first());
    return wins.first();
}

VirtualSubWindow *WynPageOps::currentPageWidget() const
{
    QMdiArea *area = m_win->pageArea();
    if (!area)
        return nullptr;
    if (QMdiSubWindow *w = area->activeSubWindow())
        return virtualPageOf(w);
    const QList<QMdiSubWindow *> wins = area->subWindowList();
    return wins.isEmpty() ? nullptr : virtualPageOf(wins.first());
}

VirtualSubWindow *WynPageOps::pageWidget(int index) const
{
    return virtualPageOf(subWindows(m_win).value(index));
}

bool WynPageOps::isCurrentPageBusy() const
{
    VirtualSubWindow *page = currentPageWidget();
    return page ? page->isBusy() : true;
}

// ---------------------------------------------------------------- adding pages

bool WynPageOps::checkPageLimit()
{
    if (pageCount() < kMaxPages)
        return true;
    KvBoxResponder::ask(m_win, QMessageBox::Warning, tr("Add windows"),
                        tr(" Maximum numbers of windows open. Please close some windows!"));
    return false;
}

QMdiSubWindow *WynPageOps::addPage(VirtualSubWindow *page)
{
    QMdiSubWindow *win = m_win->addPageWidget(page);
    connect(page, &VirtualSubWindow::sig_CaptureEnable, m_win, &WYNMainWindow::onSubWndSetCapture);
    linkLaPageRibbon(m_win, page);
    linkPaConversion(page);
    return win;
}

// The end of every page addition: initialise, name and show the page, refresh
// the page area and make the page the active one.
void WynPageOps::finishNewPage(PAWaitStopDlg &dlg, QMdiSubWindow *sub, VirtualSubWindow *page)
{
    dlg.SetProgress(10);
    waitMs(100);
    dlg.hide();
    page->InitPage();
    page->setUntitledName(pageCount());
    sub->setWindowTitle(page->pageTitle());
    sub->setWindowIcon(QIcon(page->pageIconPath()));
    sub->showMaximized();
    m_win->pageArea()->show();
    m_win->on_CheckToolbarEnable();
    m_win->applyToolTipStyle();
    m_busy = false;
    switchActivePage(sub);
}

void WynPageOps::onAddLA_triggered()
{
    addLaPage(false);
}

void WynPageOps::onAddLA_Live_triggered()
{
    addLaPage(true);
}

void WynPageOps::onAddLA_triggered_Default()
{
    addLaPage(m_liveMode);
}

static bool refuseMissingKind(WYNMainWindow *win, int kind)
{
    if (VirtualSubWindow::hasFactory(kind))
        return false;
    const QString name = kind == WYNMainWindow::LogicAnalyzer ? QCoreApplication::translate("WYNMainWindow", "Logic Analyzer")
                                                              : QCoreApplication::translate("WYNMainWindow", "Protocol Analyzer");
    KvBoxResponder::ask(win, QMessageBox::Information, QCoreApplication::translate("WYNMainWindow", "New page"),
                        QCoreApplication::translate("WYNMainWindow", "The %1 page is not available in this version.").arg(name));
    return true;
}

void WynPageOps::addLaPage(bool live)
{
    if (m_busy)
        return;
    if (live)
        m_liveMode = true;
    if (!checkPageLimit())
        return;
    if (!live)
        m_liveMode = false;
    if (refuseMissingKind(m_win, WYNMainWindow::LogicAnalyzer))
        return;
    wynNewPageWidget *buttons = m_win->newPageWidget();
    if (buttons)
        buttons->setButtonsEnabled(false);

    PAWaitStopDlg dlg(m_win);
    dlg.SetPrepareJob(m_win, 0);
    dlg.show();
    dlg.SetProgress(1);
    m_busy = true;

    cDeviceManager *manager = m_win->deviceManager();
    int devices = 1;
    bool proceed = true;
    if (!live) {
        const int count = DrvLib::paDevQueryCnt();
        devices = manager ? manager->scanDevices(count > 1) : 1;
    } else {
        devices = manager ? manager->chosenCount() : 1;
        if (devices > 1 && manager)
            devices = manager->scanDevices(true);
        proceed = devices != 0;
    }
    if (proceed) {
        // A live page is a kind of its own where one is registered.
        const int kind = live && VirtualSubWindow::hasFactory(PageKinds::LiveLogicAnalyzer) ? PageKinds::LiveLogicAnalyzer
                                                                                             : int(WYNMainWindow::LogicAnalyzer);
        VirtualSubWindow *page = VirtualSubWindow::create(kind, m_win);
        QMdiSubWindow *sub = page ? addPage(page) : nullptr;
        if (sub) {
            page->setDeviceCount(devices);
            dlg.SetProgress(3);
            if (connectPageDevice(sub, -1, WYNMainWindow::LogicAnalyzer, false)) {
                dlg.SetProgress(5);
                m_win->refreshPageTitle(sub);
                dlg.SetProgress(7);
            }
            finishNewPage(dlg, sub, page);
        }
    }
    dlg.hide();
    m_busy = false;
    if (buttons)
        buttons->setButtonsEnabled(pageCount() < kMaxNewPageButtonPages);
}

void WynPageOps::onAddPA_triggered()
{
    if (m_busy || !checkPageLimit())
        return;
    if (refuseMissingKind(m_win, WYNMainWindow::ProtocolAnalyzer))
        return;
    wynNewPageWidget *buttons = m_win->newPageWidget();
    if (buttons)
        buttons->setButtonsEnabled(false);
    const auto enableButtons = [&]() {
        if (buttons)
            buttons->setButtonsEnabled(pageCount() < kMaxNewPageButtonPages);
    };

    PAWaitStopDlg dlg(m_win);
    dlg.SetPrepareJob(m_win, 1);
    dlg.show();
    dlg.SetProgress(1);
    cDeviceManager *manager = m_win->deviceManager();
    int devices = manager ? manager->chosenCount() : 1;
    if (devices > 1 && manager)
        devices = manager->scanDevices(true);
    if (devices == 0) {
        dlg.hide();
        enableButtons();
        return;
    }
    if (!m_captureRunning && !m_busy)
        switchPageWithSwap(nullptr);
    dlg.SetProgress(3);
    m_busy = true;
    VirtualSubWindow *page = VirtualSubWindow::create(WYNMainWindow::ProtocolAnalyzer, m_win);
    QMdiSubWindow *sub = page ? addPage(page) : nullptr;
    if (!sub) {
        m_busy = false;
        dlg.hide();
        enableButtons();
        return;
    }
    page->setPageKind(WYNMainWindow::ProtocolAnalyzer);
    page->setDeviceCount(devices);
    if (connectPageDevice(sub, -1, WYNMainWindow::ProtocolAnalyzer, false)) {
        dlg.SetProgress(5);
        qint32 probes = 0;
        qint32 answer[8] = {};
        const bool answered = DrvLib::paGetInfo(page->deviceSlot(0), 1, answer);
        probes = answer[0];
        if (!answered || probes <= 0) {
            const qint32 model = page->queryDeviceModel(0);
            QString title;
            QString text;
            if (model >= 500 && model <= 554) {
                title = tr("LA-pod not detected");
                text = tr("Please connect the LA-pod in order to run the Protocol Analyzer feature") + QStringLiteral("!");
            } else if (model == 600 || model == 601) {
                title = tr("Probe not detected");
                text = tr("Please connect JX or LA Pod in order to run the Protocol Analyzer feature") + QStringLiteral("!");
            } else {
                title = tr("Feature Not Supported!");
                text = tr("Protocol Analyzer mode is currently NOT supported in this product model!");
            }
            dlg.hide();
            KvBoxResponder::ask(m_win, QMessageBox::Warning, title, text);
            m_win->pageArea()->removeSubWindow(sub);
            delete page;
            sub->deleteLater();
            m_busy = false;
            enableButtons();
            return;
        }
        dlg.SetProgress(7);
        m_win->refreshPageTitle(sub);
    }
    finishNewPage(dlg, sub, page);
    enableButtons();
}

// ---------------------------------------------------------------- device connection

bool WynPageOps::connectPageDevice(QMdiSubWindow *win, int index, int kind, bool reconnect)
{
    VirtualSubWindow *page = virtualPageOf(win);
    if (!page)
        return false;
    cDeviceManager *manager = m_win->deviceManager();
    const bool logIt = kind == WYNMainWindow::Exerciser && (index == -1 || (reconnect && index >= 0));
    if (logIt)
        logLine(index == -1 ? "Connecting to device for new Dararidad Analyzer page"
                            : "Connecting to device while loading Dararidad Analyzer file");
    const int family = DrvLib::deviceFamily();
    int lastRecord = -1;
    qint32 connectModel = 0;
    int answering = 0;

    const auto copyRecord = [page](int i, const DevModelInfo &r) {
        page->setConnectedDevice(i, copySerial(r), r.iUsbSpeed, r.iDevFigure);
    };
    const auto connectDemo = [&](qint32 model) {
        char name[32];
        page->setDemoDevice(modelNameByCode(model, name, int(sizeof name)) ? QString::fromLatin1(name) : QString());
        connectModel = model;
        lastRecord = -1;
        return page->connectSlot(0, -1, model, family);
    };

    if (index == -1) {
        page->setProtocolId(kind == WYNMainWindow::LogicAnalyzer       ? qint32(DrvLib::kDefaultProtocolId)
                        : kind == WYNMainWindow::ProtocolAnalyzer ? 100
                                                                  : 0);
        if (manager && manager->answeringCount() > 0 && !manager->isDemo()) {
            answering = qMin(manager->answeringCount(), int(cDeviceManager::kMaxAnswering));
            for (int i = 0; i < answering; ++i) {
                page->clearDeviceText(i);
                int k = 0;
                for (int r = 0; r < cDeviceManager::kMaxRecords; ++r) {
                    if (manager->record(r).iDevIndex == manager->answeringIndex(i) - 1) {
                        k = r;
                        break;
                    }
                }
                const DevModelInfo &rec = manager->record(k);
                copyRecord(i, rec);
                m_realDevice = true;
                lastRecord = k;
                if (!page->connectSlot(i, rec.iDevIndex, 0, family)) {
                    logLine("Failed to connect to physical device");
                    return false;
                }
            }
            logLine("USB device connected");
        } else {
            page->setDeviceFigure(7);
            m_realDevice = false;
            if (!connectDemo(page->pageModelCode() != 0 ? page->pageModelCode() : 131)) {
                logLine("Failed to start demo mode");
                return false;
            }
            DrvLib::paSelectProtocol(page->deviceSlot(0), qint32(DrvLib::kDefaultProtocolId));
            logLine("Demo mode started");
        }
    } else {
        if (manager && manager->chosenCount() != 0 && !manager->isDemo()) {
            const int n = qMin(qMin(page->deviceCount(), manager->chosenCount()), int(VirtualSubWindow::kSlots));
            for (int i = 0; i < n; ++i) {
                int k = manager->indexOfSerial(page->savedDeviceText(i));
                if (k < 0)
                    k = i;
                if (reconnect)
                    DrvLib::paDisConnectDev(page->deviceSlot(i), false);
                const DevModelInfo &rec = manager->record(k);
                lastRecord = k;
                if (!page->connectSlot(i, rec.iDevIndex, 0, family))
                    return false;
                copyRecord(i, rec);
            }
            m_realDevice = true;
            answering = n;
            page->setDeviceCount(n);
        } else {
            m_realDevice = false;
            const qint32 model =
                (page->pageModelCode() > 0 && isKnownModelCode(page->pageModelCode())) ? page->pageModelCode() : 131;
            if (reconnect)
                DrvLib::paDisConnectDev(page->deviceSlot(0), false);
            if (!connectDemo(model))
                return false;
        }
    }
    m_answeringCount = answering;

    bool selected = true;
    // While the last environment is reopened (here or by the start-up) the
    // pages keep the protocols their files name.
    if (!m_reopenEnvironment && !m_win->reopenEnvironment()) {
        selected = false;
        for (int attempt = 0; attempt < 5 && !selected; ++attempt) {
            bool all = true;
            for (int s = 0; s < answering && all; ++s)
                all = DrvLib::paSelectProtocol(page->deviceSlot(s), qint32(page->protocolId()));
            if (all) {
                selected = true;
                break;
            }
            DrvLib::paDisConnectDev(page->deviceSlot(0), false);
            DrvLib::paDevQueryCnt();
            const qint32 deviceIndex = lastRecord >= 0 && manager ? manager->record(lastRecord).iDevIndex : -1;
            if (!page->connectSlot(0, deviceIndex, lastRecord >= 0 ? 0 : connectModel, family))
                return false;
        }
        logLine(selected ? "Protocol selected" : "Failed to select protocol");
    }
    if (logIt)
        logLine(selected ? "Device connection complete" : "Failed to complete device connection setup");
    // Setting up the protocol module of a protocol-analyzer page belongs to
    // that page (its InitPage).
    return selected;
}

void WynPageOps::setDeviceFamily(int family)
{
    if (family == -1)
        return;
    DrvLib::setDeviceFamily(family);
    cDeviceManager *manager = m_win->deviceManager();
    if ((family == 1 || family == 2) && !(manager && manager->isDemo())) {
        const int count = DrvLib::paDevQueryCnt();
        DevModelInfo rec;
        rec.clear();
        if (count > 0 && DrvLib::firstDeviceInfo(count, &rec) == 0) {
            const int first = deviceFamilyOfModel(rec.iModelCode);
            if (first != -1)
                DrvLib::setDeviceFamily(first);
        }
    }
}

// ---------------------------------------------------------------- switching

void WynPageOps::switchActivePage(QMdiSubWindow *win)
{
    if (!win || m_captureRunning || m_busy)
        return;
    const VirtualSubWindow *page = virtualPageOf(win);
    m_win->setModeStyle(!page || page->pageKind() != WYNMainWindow::LogicAnalyzer);
    switchPageWithSwap(win);
}

void WynPageOps::switchPageWithSwap(QMdiSubWindow *w)
{
    if (m_busy)
        return;
    VirtualSubWindow *target = virtualPageOf(w);
    bool otherActive = false;
    for (QMdiSubWindow *sub : subWindows(m_win)) {
        VirtualSubWindow *page = virtualPageOf(sub);
        if (page && sub != w && page->isPageActive())
            otherActive = true;
    }
    if (target && target->isPageActive() && !otherActive)
        return;
    if (!w && !otherActive)
        return; // nothing is active: nothing to swap out
    refreshPages();
    if (target) {
        setDeviceFamily(deviceFamilyOfModel(target->queriedModelCode()));
        target->detachViews();
    }
    m_busy = true;
    {
        PAWaitStopDlg dlg(m_win);
        dlg.SetWaitJob(m_win, w);
        dlg.exec();
    }
    if (target && target->reattachViews())
        m_win->refreshPageTitle(w);
    if (cMemManager *mem = m_win->memManager())
        mem->refresh();
    m_busy = false;
}

void WynPageOps::pageSwitchJob(QMdiSubWindow *w)
{
    // Swapping reads and writes the pages' data and views: it runs in the GUI
    // thread while the busy dialog shows.
    PAWaitStopDlg::runOnGuiThread([this, w]() {
        const QList<QMdiSubWindow *> wins = subWindows(m_win);
        QTabBar *tabs = m_win->tabBar();
        for (QMdiSubWindow *sub : wins) {
            const int at = wins.indexOf(sub);
            if (tabs && at < tabs->count())
                tabs->setTabTextColor(at, QColor(0, 0, 0, sub == w ? 255 : 127));
            if (sub == w)
                continue;
            if (VirtualSubWindow *page = virtualPageOf(sub))
                page->setPageActive(false, 1, false);
        }
        VirtualSubWindow *target = virtualPageOf(w);
        if (target && target->setPageActive(true, 1, false) && target->pageKind() == WYNMainWindow::LogicAnalyzer)
            connectPageDevice(w, wins.indexOf(w), WYNMainWindow::LogicAnalyzer, true);
    });
    emit m_win->sig_ForceStop();
}

void WynPageOps::activatePage(QMdiSubWindow *win)
{
    if (!win && m_win->pageArea())
        win = m_win->pageArea()->currentSubWindow();
    if (!win)
        return;
    for (QMdiSubWindow *sub : subWindows(m_win)) {
        if (VirtualSubWindow *page = virtualPageOf(sub))
            page->setPageActive(sub == win, 1, m_busy);
    }
}

void WynPageOps::setActiveSubWindow(QMdiSubWindow *win)
{
    activatePage(win);
    if (QMdiArea *area = m_win->pageArea()) {
        area->setActiveSubWindow(nullptr);
        area->setActiveSubWindow(win);
    }
}

void WynPageOps::refreshPages()
{
    const QList<QMdiSubWindow *> wins = subWindows(m_win);
    QMdiSubWindow *current = m_win->pageArea() ? m_win->pageArea()->currentSubWindow() : nullptr;
    QTabBar *tabs = m_win->tabBar();
    for (int i = 0; i < wins.size(); ++i) {
        VirtualSubWindow *page = virtualPageOf(wins.at(i));
        if (!page)
            continue;
        page->refreshToolbarModel(wins.size() != kMaxPages);
        if (tabs && i < tabs->count())
            tabs->setTabTextColor(i, QColor(0, 0, 0, wins.at(i) == current ? 255 : 127));
    }
}

// ---------------------------------------------------------------- closing and resume

void WynPageOps::closeActivePage()
{
    if (QMdiArea *area = m_win->pageArea()) {
        if (QMdiSubWindow *win = area->currentSubWindow())
            win->close();
    }
    m_win->on_CheckToolbarEnable();
}

void WynPageOps::releaseDeviceProtocol(VirtualSubWindow *page, quint32 slot)
{
    if (!m_win->isClosing() || DrvLib::paIsConnectDev(slot) < 0)
        return;
    if (page) {
        for (QMdiSubWindow *sub : subWindows(m_win)) {
            VirtualSubWindow *other = virtualPageOf(sub);
            if (!other || other == page)
                continue;
            for (int i = 0; i < VirtualSubWindow::kSlots; ++i)
                if (other->deviceSlot(i) == slot)
                    return;
        }
    }
    DrvLib::paSelectProtocol(slot, 16);
}

bool WynPageOps::reconnectAllDevices()
{
    bool any = false;
    // Driver loads, connections and page state belong to the GUI thread.
    PAWaitStopDlg::runOnGuiThread([this, &any]() {
        const QList<QMdiSubWindow *> wins = subWindows(m_win);
        bool wasConnected = false;
        for (QMdiSubWindow *sub : wins) {
            VirtualSubWindow *page = virtualPageOf(sub);
            if (!page)
                continue;
            for (int i = 0; i < page->deviceCount() && i < VirtualSubWindow::kSlots; ++i) {
                if (page->deviceSlot(i) != VirtualSubWindow::kNoDevice) {
                    page->disconnectDevice(i);
                    wasConnected = true;
                }
            }
        }
        if (!wasConnected) {
            any = true; // nothing to reconnect counts as done
            return;
        }
        DrvLib::unload();
        if (!DrvLib::load())
            return;
        for (QMdiSubWindow *sub : wins) {
            VirtualSubWindow *page = virtualPageOf(sub);
            if (!page)
                continue;
            for (int i = 0; i < page->deviceCount() && i < VirtualSubWindow::kSlots; ++i) {
                if (page->reconnectSlot(i, true, false))
                    any = true;
            }
        }
    });
    emit m_win->sig_ForceStop();
    return any;
}

void WynPageOps::markTemplatePagesClosing()
{
    for (const QPointer<QMdiSubWindow> &t : m_templates) {
        if (VirtualSubWindow *page = virtualPageOf(t))
            page->requestStop();
    }
}

void WynPageOps::onDsoStackUpdate(VirtualSubWindow *sender, const QString &strSN, int iChNum)
{
    if (strSN.isEmpty()) {
        if (!m_dsoOwner || m_dsoOwner == sender)
            m_dsoOwner = nullptr;
    } else if (iChNum > 0) {
        m_dsoOwner = sender;
    }
}

VirtualSubWindow *WynPageOps::dsoOwnerPage() const
{
    return qobject_cast<VirtualSubWindow *>(m_dsoOwner.data());
}

// ---------------------------------------------------------------- the window as the pages' host

bool WYNMainWindow::hasRealDevice() const
{
    return WynPageOps::of(const_cast<WYNMainWindow *>(this))->hasRealDevice();
}

bool WYNMainWindow::isCurrentPageBusy() const
{
    return WynPageOps::of(const_cast<WYNMainWindow *>(this))->isCurrentPageBusy();
}

bool WYNMainWindow::savePageWithHeader(VirtualSubWindow *page, const QString &fileName)
{
    return WynPageOps::of(this)->savePageWithHeader(page, fileName);
}

bool WYNMainWindow::savePageFile(VirtualSubWindow *page, const QString &fileName)
{
    return WynPageOps::of(this)->savePAFile(page, fileName, nullptr);
}

void WYNMainWindow::releaseDeviceProtocol(VirtualSubWindow *page, quint32 slot)
{
    WynPageOps::of(this)->releaseDeviceProtocol(page, slot);
}

bool WYNMainWindow::autoSavePage(VirtualSubWindow *page)
{
    for (QMdiSubWindow *sub : subWindows(this)) {
        if (sub->widget() == page)
            return onAutoSave_triggered(sub, true);
    }
    return false;
}

bool WYNMainWindow::savePageForUser(VirtualSubWindow *page)
{
    WynPageOps *ops = WynPageOps::of(this);
    for (QMdiSubWindow *sub : subWindows(this)) {
        if (sub->widget() != page)
            continue;
        if (ops->onSave_triggered(sub))
            return true;
        ops->activatePage(sub);
        return false;
    }
    return false;
}

void WYNMainWindow::attachWaitDialog(PAWaitStopDlg *dlg)
{
    connect(this, &WYNMainWindow::sig_ForceStop, dlg, &PAWaitStopDlg::OnForceStop);
    connect(this, &WYNMainWindow::sig_OnFileProcStart, dlg, &PAWaitStopDlg::OnMainWndStartFileProc);
    connect(this, &WYNMainWindow::sig_OnFileNameChange, dlg, &PAWaitStopDlg::OnFileNameChange);
    connect(this, &WYNMainWindow::sig_OnSetMsg2, dlg, &PAWaitStopDlg::OnSetMsg2);
}

void WYNMainWindow::detachWaitDialog(PAWaitStopDlg *dlg)
{
    disconnect(this, nullptr, dlg, nullptr);
}
