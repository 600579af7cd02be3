// The page's Ethernet tools for modules whose rows carry Ethernet frames:
// the ribbon's "Ethernet Report..." (the report window, non-modal, raised by
// a second press), "Export AVTP Media..." (the media export, modal) and "RCP
// Endpoint Settings..." (the endpoint list, modal). They read the frames of
// the report table through callbacks bound to the page and that table when
// they ask for them; the page gives no rows away.
//
// The tools read the rows in place while they process events (progress, a
// nested loop): each modal tool, and each read of the rows, holds an
// EthernetToolUse of the page, and while one is held the page refuses to
// close (a remote "close pages" answers busy) and reports itself busy (no
// capture starts and clears the rows). The modal dialogs are made on the
// heap and watched, so that nothing deletes one twice.

#include "pa/window/ui/PASubWindow.h"

#include "core/settings/EnvSetting.h"
#include "ethernet/media/ui/EthernetMediaExportDlg.h"
#include "ethernet/report/EthPacketHandoff.h"
#include "ethernet/report/ui/EthernetReportLauncher.h"
#include "ethernet/report/ui/RcpSettingsDlg.h"
#include "pa/framework/PADataModel.h"
#include "pa/framework/PAFilterModel.h"
#include "pa/framework/PAReportRecord.h"

#include <QPointer>

#include <climits>

class PASubWindow::EthernetToolUse
{
public:
    explicit EthernetToolUse(PASubWindow *page) : m_page(page)
    {
        if (m_page)
            m_page->m_ethernetToolUses += 1;
    }
    ~EthernetToolUse()
    {
        if (m_page)
            m_page->m_ethernetToolUses -= 1;
    }
    EthernetToolUse(const EthernetToolUse &) = delete;
    EthernetToolUse &operator=(const EthernetToolUse &) = delete;

private:
    QPointer<PASubWindow> m_page;
};

namespace {

// Rows read while a use of the page is held.
class UsedRows final : public EthHandoffRows
{
public:
    UsedRows(std::unique_ptr<EthHandoffRows> rows, PASubWindow *page) : m_rows(std::move(rows)), m_use(page) {}
    int rowCount() const override { return m_rows->rowCount(); }
    int layoutCount() const override { return m_rows->layoutCount(); }
    EthHandoffCells cells(int row, int layout) const override { return m_rows->cells(row, layout); }
    qint64 rowTime(int row) const override { return m_rows->rowTime(row); }

private:
    std::unique_ptr<EthHandoffRows> m_rows;
    PASubWindow::EthernetToolUse m_use;
};

// The rows of a table's store (or of its filtered set) as the hand-off reads
// them, under the column layouts the table's column count allows.
class PAHandoffRows final : public EthHandoffRows
{
public:
    PAHandoffRows(const PARowSource &rows, int valueColumns)
        : m_rows(rows), m_count(int(qMin<quint64>(rows.Count(), quint64(INT_MAX))))
    {
        // (destination, source, type, data) values; a layout applies only
        // when its data value lies below the table's column count - 1.
        static const int kLayouts[2][4] = {{1, 2, 3, 4}, {0, 1, 2, 7}};
        for (const int *l : kLayouts)
            if (l[3] < valueColumns)
                m_layouts[m_layoutCount++] = l;
    }

    int rowCount() const override { return m_count; }
    int layoutCount() const override { return m_layoutCount; }

    EthHandoffCells cells(int row, int layout) const override
    {
        EthHandoffCells c;
        if (row < 0 || row >= m_count || layout < 0 || layout >= m_layoutCount)
            return c;
        const PAReportRecord &r = *m_rows.At(quint64(row));
        const int *l = m_layouts[layout];
        c.destination = r.cells.At(l[0]).toString();
        c.source = r.cells.At(l[1]).toString();
        c.typeText = r.cells.At(l[2]).toString();
        c.payload = FirstChannelBytes(r.cells.At(l[3]).toByteArray());
        return c;
    }

    qint64 rowTime(int row) const override
    {
        return row >= 0 && row < m_count ? m_rows.At(quint64(row))->time : 0;
    }

private:
    const PARowSource &m_rows;
    int m_count;
    const int *m_layouts[2] = {nullptr, nullptr};
    int m_layoutCount = 0;
};

} // namespace

std::unique_ptr<EthHandoffRows> PAEthernetHandoffRows(const PARowSource &rows, int valueColumns)
{
    return std::make_unique<PAHandoffRows>(rows, valueColumns);
}

int PASubWindow::ethReportTable() const
{
    // The module that shows its frames in the second table always reads that one.
    return protocolId() == 0x210041A ? 1 : moduleTable();
}

const PARowSource *PASubWindow::ethReportRows(int table, bool *filtered) const
{
    PADataModel *m = table == 0 || table == 1 ? model(table) : nullptr;
    if (!m)
        return nullptr;
    PAFilterModel *p = proxy(table);
    const bool applied = p && !p->IsPassThrough();
    if (filtered)
        *filtered = applied;
    // While a filter is applied the rows are the accepted records it shows.
    if (applied)
        return p->FilteredRows();
    return m->Store();
}

EthReportPageState PASubWindow::ethReportState() const
{
    EthReportPageState s;
    s.captureRunning = isCapturing();
    s.packetCapable = HasEthernetFrames(ctx());
    s.table = ethReportTable();
    if ((s.table != 0 && s.table != 1) || !model(s.table))
        s.table = -1;
    return s;
}

EthReportPageHooks PASubWindow::ethReportHooks(int table)
{
    // The callbacks hold a guarded page: the report window is the page's
    // child and goes first, but a callback must never reach a page that is gone.
    const QPointer<PASubWindow> page(this);
    EthReportPageHooks h;
    h.captureRunning = [page] { return page && page->isCapturing(); };
    h.rows = [page, table]() -> std::unique_ptr<EthHandoffRows> {
        const PARowSource *rows = page ? page->ethReportRows(table) : nullptr;
        if (!rows)
            return nullptr;
        return std::make_unique<UsedRows>(PAEthernetHandoffRows(*rows, page->model(table)->columnCount() - 1),
                                          page.data());
    };
    h.rowSelector = [page, table](int reportRow) {
        if (page && reportRow >= 1)
            page->onGotoRec(reportRow - 1, table);
    };
    h.identity = [page, table]() -> QString {
        bool filtered = false;
        const PARowSource *rows = page ? page->ethReportRows(table, &filtered) : nullptr;
        if (!rows || rows->Count() == 0)
            return QString();
        const qint64 n = qint64(rows->Count());
        return ethReportIdentityText(table, filtered, n, rows->At(0)->time, rows->At(quint64(n - 1))->time,
                                     page->fileName());
    };
    h.workingDirectory = EnvSetting::workingDirectory();
    return h;
}

void PASubWindow::onEthernetReport()
{
    if (!m_ethReport)
        m_ethReport = std::make_unique<EthernetReportLauncher>(this);
    const EthReportPageState state = ethReportState();
    m_ethReport->open(state, ethReportHooks(state.table));
}

void PASubWindow::onExportAvtpMedia()
{
    const EthReportPageState state = ethReportState();
    const EthReportPageHooks hooks = ethReportHooks(state.table);
    if (!EthernetReportLauncher::mayOpen(this, state, hooks, QStringLiteral("Export AVTP Media"),
                                         QStringLiteral("Please pause or stop the capture before analyzing Audio/Video data."),
                                         QStringLiteral("Export AVTP Media is only supported for protocols with PCAP support.")))
        return;
    const EthernetToolUse use(this);
    const QPointer<EthernetMediaExportDlg> dlg = new EthernetMediaExportDlg(
        EthernetReportLauncher::mediaProvider(hooks), hooks.identity, hooks.workingDirectory, this);
    dlg->exec();
    delete dlg.data();
}

void PASubWindow::onRcpSettings()
{
    // The Scan button reads the report table only where the module's rows
    // are frames and the table holds some; while a capture runs it says so
    // once and scans nothing, as the report does.
    const QString title = QStringLiteral("RCP Endpoint Settings");
    const EthReportPageState state = ethReportState();
    const EthReportPageHooks hooks = ethReportHooks(state.table);
    EthReportPacketProvider provider;
    const PARowSource *rows = state.packetCapable && state.table >= 0 ? ethReportRows(state.table) : nullptr;
    if (rows && rows->Count() > 0)
        provider = EthernetReportLauncher::reportProvider(hooks, title);
    const EthernetToolUse use(this);
    const QPointer<RcpSettingsDlg> dlg = new RcpSettingsDlg(rcpEndpointsFilePath(EnvSetting::workingDirectory()),
                                                            provider, this);
    dlg->setScanRefusal([hooks, title] { return EthernetReportLauncher::refuseWhileCapturing(hooks, title); });
    dlg->exec();
    delete dlg.data();
}
