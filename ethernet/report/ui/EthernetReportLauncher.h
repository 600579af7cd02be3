#pragma once
// What a protocol-analyzer page needs to open the Ethernet report on its
// frames: the page's open report (raised by a second press) and its kept
// report, the checks before opening (capture running, no packet support,
// empty table) with their boxes, and the providers bound to the page.
//
// The page owns one launcher for its lifetime and calls, for its action
// "Ethernet Report...":
//     launcher.open(state, hooks)
// where state says whether a capture runs (and is not paused), whether the
// module's rows carry frames and which table the report reads (the current
// one; table 1 for protocol 0x210041A), and hooks give the table's rows
// (EthHandoffRows: the filtered set while a filter is applied), the row
// selector (onGotoRec(row - 1, table)), the identity text
// (ethReportIdentityText) and the working directory. The page's destruction
// destroys the launcher, which deletes an open report first and then
// discards the kept report.
//
// Threads: GUI thread. A provider called on another thread shows no box.

#include "ethernet/report/EthPacketHandoff.h"
#include "ethernet/report/EthRptAnalysisJob.h"

#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

class EthernetReportDlg;
class QWidget;

struct EthReportPageState {
    bool captureRunning = false;   // a capture runs and is not paused
    bool packetCapable = false;    // the module's rows carry Ethernet frames
    int table = -1;                // the table the report reads; not 0 or 1: nothing to read
};

struct EthReportPageHooks {
    // Asked again by the report's provider when it runs.
    std::function<bool()> captureRunning;
    // The table's rows at the time of the call; null when there are none to read.
    std::function<std::unique_ptr<EthHandoffRows>()> rows;
    EthRowSelector rowSelector;
    EthReportKeyFunction identity;
    QString workingDirectory;
};

class EthernetReportLauncher
{
public:
    explicit EthernetReportLauncher(QWidget *page);
    ~EthernetReportLauncher();
    EthernetReportLauncher(const EthernetReportLauncher &) = delete;
    EthernetReportLauncher &operator=(const EthernetReportLauncher &) = delete;

    // Raises the open report, or checks and opens a new one (non-modal,
    // deleted on close).
    void open(const EthReportPageState &state, const EthReportPageHooks &hooks);
    EthernetReportDlg *dialog() const;
    EthKeptReport &kept() { return m_kept; }

    // The checks before a report or an export opens, with their boxes (parent:
    // the page): true when it may open.
    static bool mayOpen(QWidget *page, const EthReportPageState &state, const EthReportPageHooks &hooks,
                        const QString &title, const QString &runningText, const QString &noPacketsText);

    // The report's provider: refuses while a capture runs (a box with `title`
    // on the GUI thread), else collects the packets of the rows.
    static EthReportPacketProvider reportProvider(const EthReportPageHooks &hooks, const QString &title);
    // True (after the box with `title`) while the page captures: a scan of
    // its rows must wait.
    static bool refuseWhileCapturing(const EthReportPageHooks &hooks, const QString &title);
    // The media export's provider (no running check, no row numbers).
    static EthMediaPacketProvider mediaProvider(const EthReportPageHooks &hooks);

private:
    QWidget *m_page;
    QPointer<EthernetReportDlg> m_dialog;
    EthKeptReport m_kept;
};
