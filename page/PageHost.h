#pragma once
// What a page and the window that holds it know of each other: the window
// knows a page through ShellPage (the page base implements it), a page its
// window through PageHost (the main window implements it). Neither includes
// the other's header.

#include <QString>
#include <QtGlobal>

class QWidget;
class VirtualSubWindow;
class cDeviceManager;
class cMemManager;

// Page kinds (VirtualSubWindow::m_pageKind).
namespace PageKinds {
constexpr int LogicAnalyzer = 1;
constexpr int ProtocolAnalyzer = 2;
constexpr int Exerciser = 3;
constexpr int LiveLogicAnalyzer = 4;   // a factory kind only: the page's kind is LogicAnalyzer
} // namespace PageKinds

// What the shell needs of a page. The page base (VirtualSubWindow) implements
// it; the page area's sub-windows hold widgets that derive from it.
class ShellPage
{
public:
    virtual ~ShellPage() = default;
    virtual int pageKind() const = 0;                 // 1 LA, 2 PA, 3 exerciser
    virtual QString pageTitle() const = 0;
    virtual QString pageIconPath() const = 0;
    virtual QString fileName() const = 0;
    virtual QString deviceText(int index) const = 0;  // identification text of device `index`
    virtual quint32 protocolId() const = 0;
    virtual bool isPageActive() const = 0;
    virtual void setPageActive(bool active) = 0;
    virtual bool isModified() const = 0;
    virtual void setModified(bool modified) = 0;
    virtual bool isBusy() const = 0;
    virtual void requestStopCapture() = 0;            // emits the page's sig_StopCapture(false)
    virtual void startDeviceCheckTimer() = 0;
    virtual void stopDeviceCheckTimer() = 0;
    virtual void disconnectDevicesForSuspend() = 0;   // every slot but 32, flag true
    virtual bool reconnectDevicesAfterResume() = 0;   // true when a slot connected again
    virtual bool savePage(const QString &fileName, bool settingsOnly) = 0;
};

// What a page needs of its window.
class PageHost
{
public:
    virtual ~PageHost() = default;
    virtual QWidget *hostWidget() = 0;                 // the page's parent widget
    virtual bool hasRealDevice() const = 0;             // false in demonstration mode
    virtual bool isCurrentPageBusy() const = 0;
    virtual bool systemSuspended() const = 0;
    virtual cDeviceManager *deviceManager() const = 0;
    virtual bool savePageWithHeader(VirtualSubWindow *page, const QString &fileName) = 0;
    virtual bool savePageFile(VirtualSubWindow *page, const QString &fileName) = 0;
    virtual void pageClosing() = 0;                     // a page is about to release its devices
    virtual void releaseDeviceProtocol(VirtualSubWindow *page, quint32 slot) = 0;
    // The automatic save of a page (a repetitive capture saves each acquisition;
    // the save takes the page's next automatic-save number). False when not done.
    virtual bool autoSavePage(VirtualSubWindow * /*page*/) { return false; }
    // The window's memory figures and memory-percent setting (null: none).
    virtual cMemManager *memoryManager() const { return nullptr; }
    // Saves the page as the window's Save does (a page without a file asks
    // for a name); false when it was not saved.
    virtual bool savePageForUser(VirtualSubWindow * /*page*/) { return false; }
    // The window itself is closing: it has asked about the unsaved pages.
    virtual bool isClosingDown() const { return false; }
};
