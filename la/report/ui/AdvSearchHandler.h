#pragma once
// The advanced search of a logic-analyzer page: owns the condition record and
// the search bar's signals, runs one search thread at a time, collects its hits
// into the result model every 300 ms and shows them in the "Search Result"
// window, and tells the page where the nearest hit lies.
//
// Thread contract: GUI thread; the search thread shares only the atomic stop
// and source-complete flags and its hit list (under its mutex).

#include "la/report/AdvSearch.h"
#include "la/report/AdvSearchResultModel.h"
#include "la/report/ui/AdvSearchWidget.h"

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <atomic>

class AdvSearchWidget;
class AdvSearchDisplayWidget;

class AdvSearchHandler : public QObject
{
    Q_OBJECT
public:
    explicit AdvSearchHandler(QObject *parent = nullptr);
    ~AdvSearchHandler() override;

    AdvSearchWidget *createSearchBar(QWidget *parent);
    void setReport(QAbstractItemModel *report, bool listAll, const QString &name);
    void startSearch(bool upward, qint64 row, int column, bool follow);
    bool nearestHit(qint64 &row, int &column);
    bool resultAt(int index, qint64 &row, int &column);
    void setSourceComplete() { m_sourceComplete.store(true); }
    void retranslate();
    void setSearchViewChecked(bool on);
    void focusSearchText();

    bool isSearching() const { return m_thread != nullptr; }
    SEARCH_COND &condition() { return m_cond; }
    AdvSearchResultModel *resultModel() const { return m_results; }
    AdvSearchDisplayWidget *resultWindow() const { return m_window; }
    AdvSearchWidget *searchBar() const { return m_bar; }
    // Waits for a running search (tests and shutdown); true when none runs.
    bool waitForSearch(int timeoutMs);
    // Which scan the threads use; default: the "Use Multicore Processing" option.
    void setRowScanOverride(int rowScan) { m_rowScanOverride = rowScan; }

signals:
    void sig_SearchFinished();
    void sig_StartSearch(bool fUpward);
    void sig_JumpToSearch(int iIndex);
    void sig_UpdateSearchPos(quint64 i64Timstamp);

public slots:
    void on_SearchOptionUpdated() {}
    void on_ProgressTimer();
    void on_ForceStopSearch();
    void on_SearchFinished();

private:
    bool lastHitAfterStart() const;
    bool before(const SEARCH_HIT &h) const;
    bool after(const SEARCH_HIT &h) const;

    bool m_follow = false;
    bool m_listAll = false;
    std::atomic<bool> m_stop{false};
    bool m_upward = false;
    std::atomic<bool> m_sourceComplete{false};
    qint64 m_startRow = 0;
    int m_startColumn = 0;
    QTimer m_progress;
    QPointer<AdvSearchWidget> m_bar;
    class SearchThread;
    AdvSearchThread *m_thread = nullptr;
    AdvSearchResultModel *m_results;
    SEARCH_COND m_cond;
    QPointer<QAbstractItemModel> m_report;
    AdvSearchDisplayWidget *m_window;
    SEARCH_COND m_lastCond;
    QAbstractItemModel *m_lastReport = nullptr;
    qint64 m_lastRows = -1;
    int m_lastColumns = -1;
    bool m_aborted = false;
    int m_rowScanOverride = -1;
};
