// The page's value-over-time chart (chart mode): the container the page owns
// in place of the tables, set up by the module, emptied at every capture
// start, written and read with the page file, followed by go-to-end.

#include "pa/window/ui/PASubWindow.h"

#include "core/base/UserNotice.h"
#include "core/storage/cBinStream.h"
#include "pa/framework/ui/KvGraphicContainer.h"
#include "pa/framework/ui/KvGraphicView.h"
#include "pa/framework/ui/PAWaitStopDlg.h"

#include "ui_PASubWindow.h"

KvGraphicContainer *PASubWindow::chart() const { return m_chart.data(); }

KvGraphicContainer *PASubWindow::chartContainer()
{
    if (!m_chart) {
        m_chart = new KvGraphicContainer;
        ui->splitter_2->insertWidget(0, m_chart);
        m_chart->setVisible(chartMode());
    }
    return m_chart;
}

void PASubWindow::showChart()
{
    if (!chartMode()) {
        if (m_chart)
            m_chart->hide();
        return;
    }
    KvGraphicContainer *c = chartContainer();
    m_chartProtocol = m_protocolId;
    c->show();
    // The module adds its views and series, or takes the ones restored from a file.
    PAChartSetup(ctx(), static_cast<KvGraphicChart *>(c));
}

void PASubWindow::dropChart()
{
    // The series are fed only while a capture runs.
    if (m_chart && !isCapturing()) {
        delete m_chart.data();
        m_chartProtocol = -1;
    }
}

void PASubWindow::attachChartSection(PAPageBody &body)
{
    // Runs on the file job's thread: the container is made (or found) on the
    // GUI thread, its section read or written where the job runs.
    body.chart = [this](cBinStream &s, bool save) -> bool {
        KvGraphicContainer *c = nullptr;
        PAWaitStopDlg::runOnGuiThread([&] { c = save ? m_chart.data() : chartContainer(); });
        return c && c->Serialize(s, save);
    };
}

void PASubWindow::restoreLoadedChart()
{
    if (!m_chart)
        return;
    if (!m_chart->ReadError().isEmpty())
        showUserNotice(NoticeLevel::Warning, tr("Chart"),
                       tr("The chart of the file was not read: %1").arg(m_chart->ReadError()));
    else
        m_chart->RestoreViews();
    showChart();
}

void PASubWindow::followChart()
{
    if (!m_chart)
        return;
    for (int i = 0; i < m_chart->ViewCount(); ++i)
        if (KvGraphicView *v = m_chart->View(i))
            v->FollowLatest();
}
