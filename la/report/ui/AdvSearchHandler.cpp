#include "la/report/ui/AdvSearchHandler.h"

#include "core/settings/EnvSetting.h"
#include "la/report/ui/AdvSearchDisplayWidget.h"
#include "la/report/ui/AdvSearchWidget.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <cstring>

// The search thread with the scan chosen by the handler.
class AdvSearchHandler::SearchThread : public AdvSearchThread
{
public:
    using AdvSearchThread::AdvSearchThread;
    bool rowScan = true;

protected:
    void run() override { search(rowScan); }
};

AdvSearchHandler::AdvSearchHandler(QObject *parent)
    : QObject(parent), m_results(new AdvSearchResultModel(this)), m_window(new AdvSearchDisplayWidget(nullptr))
{
    m_window->setResultModel(m_results);
    std::memset(static_cast<void *>(&m_lastCond), 0, sizeof(m_lastCond));
    m_cond.setDefaults();
    m_progress.setInterval(300);
    connect(&m_progress, &QTimer::timeout, this, &AdvSearchHandler::on_ProgressTimer);
}

AdvSearchHandler::~AdvSearchHandler()
{
    // The thread points at this handler's flags: stop it and wait before they go.
    m_progress.stop();
    if (m_thread) {
        m_stop.store(true);
        m_sourceComplete.store(true);
        disconnect(m_thread, nullptr, this, nullptr);
        m_thread->wait();
        delete m_thread;
        m_thread = nullptr;
    }
    m_window->close();
    m_window->deleteLater();
}

AdvSearchWidget *AdvSearchHandler::createSearchBar(QWidget *parent)
{
    auto *bar = new AdvSearchWidget(&m_cond, parent);
    connect(bar, &AdvSearchWidget::sig_UpdateSearchOption, this, &AdvSearchHandler::on_SearchOptionUpdated);
    connect(bar, &AdvSearchWidget::sig_ForceStopSearch, this, &AdvSearchHandler::on_ForceStopSearch);
    connect(bar, &AdvSearchWidget::sig_StartSearch, this, &AdvSearchHandler::sig_StartSearch);
    connect(bar, &AdvSearchWidget::sig_JpToSearch, this, &AdvSearchHandler::sig_JumpToSearch);
    m_bar = bar;
    return bar;
}

void AdvSearchHandler::setReport(QAbstractItemModel *report, bool listAll, const QString &name)
{
    if (m_thread)
        return;
    m_listAll = listAll;
    m_report = report;
    if (m_bar)
        m_bar->setReport(report);
    m_window->setWindowTitle(tr("Search Result") + QStringLiteral(" - ") + name);
    m_results->setSource(report);
}

bool AdvSearchHandler::before(const SEARCH_HIT &h) const
{
    return h.row < m_startRow || (h.row == m_startRow && h.column < m_startColumn);
}

bool AdvSearchHandler::after(const SEARCH_HIT &h) const
{
    return h.row > m_startRow || (h.row == m_startRow && h.column > m_startColumn);
}

bool AdvSearchHandler::lastHitAfterStart() const
{
    const SearchHitList &hits = m_results->hits();
    if (hits.isEmpty())
        return false;
    return m_upward ? before(hits.first()) : after(hits.last());
}

void AdvSearchHandler::startSearch(bool upward, qint64 row, int column, bool follow)
{
    if (!m_bar)
        return;
    if (m_thread)
        return;   // one search at a time
    if (m_window->isHidden())
        m_window->show();
    m_upward = upward;
    m_startRow = row;
    m_startColumn = column;
    m_follow = follow;
    const bool changed = m_cond != m_lastCond || m_report.data() != m_lastReport
        || !m_report || m_report->rowCount() != m_lastRows || m_report->columnCount() != m_lastColumns;
    const bool partial = m_aborted && !lastHitAfterStart();
    if (!changed && m_listAll && !partial) {
        on_SearchFinished();
        return;
    }
    m_bar->beginSearch(follow);
    m_aborted = false;
    m_stop.store(false);
    m_sourceComplete.store(false);
    m_results->clear();
    auto *t = new SearchThread(&m_stop, &m_sourceComplete, m_report, m_startRow, m_startColumn, m_listAll, this);
    t->rowScan = m_rowScanOverride >= 0 ? m_rowScanOverride != 0
                                        : EnvSetting::value(EnvSetting::UseMulticoreProcessing).toInt() != 0;
    t->setup(m_cond, upward, follow);
    connect(t, &QThread::finished, this, &AdvSearchHandler::on_SearchFinished);
    connect(t, &QThread::finished, t, &QObject::deleteLater);
    m_thread = t;
    t->start();
    m_progress.start();
    m_lastCond = m_cond;
    m_lastReport = m_report;
    m_lastRows = m_report ? m_report->rowCount() : -1;
    m_lastColumns = m_report ? m_report->columnCount() : -1;
}

void AdvSearchHandler::on_ProgressTimer()
{
    if (!m_thread)
        return;
    const quint64 ts = m_results->appendHits(m_thread->takeHits());
    const qint64 p = m_thread->currentRow();
    const qint64 n = m_report ? m_report->rowCount() : 0;
    const qint64 percent = n ? p * 100 / n : 0;
    if (m_bar)
        m_bar->setProgress(tr("Searching") + QStringLiteral("...") + QString::number(p) + QStringLiteral("/")
                               + QString::number(n),
                           int(percent));
    if (m_follow && ts != 0 && m_bar && m_bar->isSearchViewChecked())
        emit sig_UpdateSearchPos(ts);
}

void AdvSearchHandler::on_ForceStopSearch()
{
    m_stop.store(true);
    if (m_thread)
        m_aborted = true;
}

void AdvSearchHandler::on_SearchFinished()
{
    m_progress.stop();
    if (auto *t = qobject_cast<AdvSearchThread *>(sender()))
        m_results->appendHits(t->takeHits());
    const bool found = lastHitAfterStart();
    if (m_bar)
        m_bar->endSearch(found);
    m_thread = nullptr;
    emit sig_SearchFinished();
}

bool AdvSearchHandler::nearestHit(qint64 &row, int &column)
{
    const SearchHitList &hits = m_results->hits();
    if (hits.isEmpty())
        return false;
    int pick = -1;
    if (m_upward) {
        for (int i = hits.size() - 1; i >= 1 && pick < 0; --i)
            if (before(hits[i]))
                pick = i;
        if (pick < 0)
            pick = 0;
    } else {
        for (int i = 0; i < hits.size() - 1 && pick < 0; ++i)
            if (after(hits[i]))
                pick = i;
        if (pick < 0)
            pick = hits.size() - 1;
    }
    row = hits[pick].row;
    column = hits[pick].column;
    if (m_listAll && m_bar)
        m_bar->showHitIndex(pick, hits.size());
    return true;
}

bool AdvSearchHandler::resultAt(int index, qint64 &row, int &column)
{
    const SearchHitList &hits = m_results->hits();
    if (index < 0 || index >= hits.size())
        return false;
    row = hits[index].row;
    column = hits[index].column;
    return true;
}

void AdvSearchHandler::retranslate()
{
    if (m_bar)
        m_bar->retranslate();
}

void AdvSearchHandler::setSearchViewChecked(bool on)
{
    if (m_bar)
        m_bar->setSearchViewChecked(on);
}

void AdvSearchHandler::focusSearchText()
{
    if (m_bar)
        m_bar->focusText();
}

bool AdvSearchHandler::waitForSearch(int timeoutMs)
{
    QElapsedTimer el;
    el.start();
    while (m_thread && el.elapsed() < timeoutMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QCoreApplication::processEvents();
    return m_thread == nullptr;
}
