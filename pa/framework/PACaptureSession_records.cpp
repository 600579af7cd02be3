// The session's bookmarks, record searches, filters and statistics, each per
// record table. Everything here runs in the GUI thread; the searches run on
// threads of their own and are read under their hit locks.

#include "pa/framework/PACaptureSession.h"

#include "pa/framework/PADataModel.h"
#include "pa/framework/PAFilterModel.h"
#include "pa/framework/PAProtocolSettingsStore.h"
#include "pa/framework/PASearch.h"
#include "pa/framework/cPAFWData.h"

#include <algorithm>

namespace {

// Keeps the list ascending and free of duplicates, which the binary searches here rely on. For {3,
// 7} and row 5, lower_bound stops at 7 and 5 goes in before it; for row 7 it stops at an equal
// entry and nothing changes.
void insertSorted(QVector<qint64> &list, qint64 row)
{
    const auto it = std::lower_bound(list.begin(), list.end(), row);
    if (it == list.end() || *it != row)
        list.insert(it, row);
}

void removeSorted(QVector<qint64> &list, qint64 row)
{
    // lower_bound gives the first entry not below the row, so the equality test is needed:
    // removing 5 from {3, 7} would otherwise erase 7.
    const auto it = std::lower_bound(list.begin(), list.end(), row);
    if (it != list.end() && *it == row)
        list.erase(it);
}

bool containsSorted(const QVector<qint64> &list, qint64 row) { return std::binary_search(list.begin(), list.end(), row); }

} // namespace

// ---- bookmarks -----------------------------------------------------------------------------------------

QVector<qint64> &PACaptureSession::activeBookmarks(int table)
{
    // Single-table mode maps both table numbers to 0, so either view edits the same lists. The
    // reference returned depends on the stored filter at the time of the call and must be taken
    // again once that filter is switched.
    const int t = bookmarkTable(table);
    return filterActiveOf(t) ? m_bmFiltered[t] : m_bookmarks[t];
}

const QVector<qint64> &PACaptureSession::bookmarks(int table) const
{
    const int t = bookmarkTable(table);
    return filterActiveOf(t) ? m_bmFiltered[t] : m_bookmarks[t];
}

bool PACaptureSession::isBookmarked(int table, qint64 record) const
{
    // A negative record, such as the -1 recordOfViewRow gives for no row, is never bookmarked.
    return record >= 0 && containsSorted(bookmarks(table), record);
}

bool PACaptureSession::bookmarkCapacityLeft(int table) const
{
    // Both lists count together, so a bookmark that the filter shows takes two places: 128 of them
    // in both lists fill the capacity of 256.
    const int t = bookmarkTable(table);
    return m_bookmarks[t].size() + m_bmFiltered[t].size() < kBookmarkCapacity;
}

bool PACaptureSession::addBookmark(int table, qint64 record)
{
    const int t = bookmarkTable(table);
    // The row must exist in the table now, since a bookmark is a plain row index.
    if (record < 0 || record >= rowCount(t) || !bookmarkCapacityLeft(t))
        return false;
    QVector<qint64> &active = activeBookmarks(t);
    if (containsSorted(active, record))
        return false;
    // Comparing addresses tells whether the filter is on. If it is, the record goes into the full
    // list too, so that the filtered list stays a subset of it and the bookmark outlasts the
    // filter.
    if (&active != &m_bookmarks[t])
        insertSorted(m_bookmarks[t], record);
    insertSorted(active, record);
    return true;
}

bool PACaptureSession::removeBookmark(int table, qint64 record)
{
    const int t = bookmarkTable(table);
    // Only the active list is asked: a bookmark the filter hides is not found, stays in the full
    // list and gives false.
    QVector<qint64> &active = activeBookmarks(t);
    if (!containsSorted(active, record))
        return false;
    if (&active != &m_bookmarks[t])
        removeSorted(m_bookmarks[t], record);
    removeSorted(active, record);
    return true;
}

void PACaptureSession::removeAllBookmarks(int table)
{
    const int t = bookmarkTable(table);
    // With the full list {2, 5, 9} and the filtered list {5}, the full list becomes {2, 9} and the
    // filtered one empty. The filtered list is cleared last because the loop reads it.
    if (&activeBookmarks(t) != &m_bookmarks[t]) {
        // The bookmarks the filter hides stay.
        for (qint64 r : m_bmFiltered[t])
            removeSorted(m_bookmarks[t], r);
        m_bmFiltered[t].clear();
    } else {
        m_bookmarks[t].clear();
    }
}

void PACaptureSession::clearBookmarks()
{
    for (int t = 0; t < 2; ++t) {
        m_bookmarks[t].clear();
        m_bmFiltered[t].clear();
        // In single-table mode activeBookmarks(1) resolves to table 0's list, so both models are
        // given the same one.
        m_models[t]->SetBookmarks(&activeBookmarks(t));
    }
}

void PACaptureSession::rebuildFilteredBookmarks(int table)
{
    const int t = bookmarkTable(table);
    // With the filter off the filtered list simply stays empty. With it on, the full list is
    // walked in ascending order, so the result is sorted without a sort.
    m_bmFiltered[t].clear();
    if (filterActiveOf(t)) {
        for (qint64 r : m_bookmarks[t]) {
            if (m_proxies[t]->ViewRowOf(qint32(r)) >= 0)
                m_bmFiltered[t] << r;
        }
    }
    // The active list may have changed from one to the other with the filter, so the model is
    // handed it anew.
    m_models[t]->SetBookmarks(&activeBookmarks(t));
}

void PACaptureSession::setBookmarks(int table, const QVector<qint32> &full, const QVector<qint32> &filtered)
{
    // Bookmarks outside the loaded rows are dropped; a filtered list keeps
    // only bookmarks of its full list.
    const int t = table & 1;
    // The table number is used directly here, not through bookmarkTable, which would let table 1's
    // lists overwrite table 0's in single-table mode. Table 1 then counts as having no rows, and
    // its lists end up empty.
    const bool own = t == 0 || !m_singleTable;
    const qint64 loadedRows = own ? rowCount(t) : 0;
    auto loadList = [loadedRows](const QVector<qint32> &rows, QVector<qint64> &out) {
        out.clear();
        for (qint32 r : rows) {
            if (r >= 0 && r < loadedRows)
                out << r;
        }
        // unique drops only neighbouring duplicates, hence the sort first. With 10 rows loaded,
        // {9, 2, 9, -1, 12} becomes {2, 9}. The cut to the capacity that follows keeps the lowest
        // rows.
        std::sort(out.begin(), out.end());
        out.erase(std::unique(out.begin(), out.end()), out.end());
        if (out.size() > kBookmarkCapacity)
            out.resize(kBookmarkCapacity);
    };
    loadList(full, m_bookmarks[t]);
    loadList(filtered, m_bmFiltered[t]);
    const QVector<qint64> &all = m_bookmarks[t];
    // The full list must be loaded by now, as it decides what the filtered one may keep. It also
    // has precedence for space: with 200 full and 100 filtered entries, the loop below drops the
    // 44 highest filtered ones and leaves 56.
    m_bmFiltered[t].erase(std::remove_if(m_bmFiltered[t].begin(), m_bmFiltered[t].end(),
                                         [&all](qint64 r) { return !containsSorted(all, r); }),
                          m_bmFiltered[t].end());
    // Together they stay within the capacity.
    while (!m_bmFiltered[t].isEmpty() && all.size() + m_bmFiltered[t].size() > kBookmarkCapacity)
        m_bmFiltered[t].removeLast();
    m_models[t]->SetBookmarks(&activeBookmarks(t));
}

// ---- searches ---------------------------------------------------------------------------------------------

void PACaptureSession::setUpSearches()
{
    // One search per table, each on its own thread for the session's whole life.
    for (int t = 0; t < 2; ++t) {
        TableSearch &s = m_searches[t];
        // Created without a parent, as moveToThread requires; stopSearches deletes it.
        s.search = new PASearch;
        s.search->moveToThread(&s.thread);
        connect(&s.thread, &QThread::started, s.search, &PASearch::process);
        // A search's first hit reaches the page only while that search is the
        // one under way: the first hit of a search started anew since (a
        // letter typed, the rows back from the swap file) would move the
        // table to a stale row.
        connect(
            s.search, &PASearch::sig_FoundRec, this,
            [this, t](int row, quint32 pass) {
                // The call is queued and may arrive after stopSearches has deleted the search and
                // set the pointer to null. Pass 0 is let through whatever pass is under way.
                const PASearch *search = m_searches[t].search;
                if (search && (pass == 0 || pass == search->Pass()))
                    emit foundRecord(t, row);
            },
            Qt::QueuedConnection);
        s.thread.setObjectName(t == 0 ? QStringLiteral("PASearch") : QStringLiteral("PASearch2"));
        s.thread.start(QThread::LowestPriority);
        s.refresh = new PASearchUI(s.search);
        s.refresh->moveToThread(&s.refreshThread);
        connect(&s.refreshThread, &QThread::started, s.refresh, &PASearchUI::UpdateUI);
        connect(s.search, &PASearch::sig_ShowFindingUI, this, &PACaptureSession::searchProgress, Qt::QueuedConnection);
        connect(s.search, &PASearch::sig_ShowFindItemsUI, this, &PACaptureSession::searchHitsChanged,
                Qt::QueuedConnection);
        // The refresh thread is only named here; wakeSearches starts it once the search is
        // running.
        s.refreshThread.setObjectName(t == 0 ? QStringLiteral("PASearchUI") : QStringLiteral("PASearchUI2"));
    }
}

// Works in two rounds: all searches are told to end before any thread is waited for, so they wind
// down side by side. The pointers set to null make a second call do nothing and let the other
// search methods skip the table.
void PACaptureSession::stopSearches()
{
    for (TableSearch &s : m_searches) {
        if (!s.search)
            continue;
        disconnect(s.search, nullptr, this, nullptr);
        s.search->StartSearch(nullptr, nullptr, nullptr, QString(), 0, false);
        s.search->StopSearch();
        if (s.refresh)
            s.refresh->WakeUI(true);   // lets go of the search
    }
    for (TableSearch &s : m_searches) {
        if (!s.search)
            continue;
        s.thread.quit();
        s.thread.wait(5000);
        s.refreshThread.quit();
        s.refreshThread.wait(5000);
        // The refresh worker was built on the search, so it goes first.
        delete s.refresh;
        s.refresh = nullptr;
        delete s.search;
        s.search = nullptr;
    }
}

// Only remembers the text and field; restartSearches uses them later.
void PACaptureSession::setSearchState(int table, const QString &text, int field)
{
    m_searches[table & 1].text = text;
    m_searches[table & 1].field = field;
}

QVector<int> PACaptureSession::searchColumns(int table) const
{
    QVector<int> columns;
    const int t = m_singleTable ? 0 : table & 1;
    for (int c = 1; c < ColumnCount(&m_ctx, t); ++c) {
        if (ColumnTitle(&m_ctx, c, t).isEmpty())
            break;
        // Columns of width 0 are skipped, so a position in the result is not a column number.
        if (ColumnWidth(&m_ctx, c, t) != 0)
            columns << c;
    }
    return columns;
}

void PACaptureSession::startSearch(int table, const QString &text, int field)
{
    const int t = table & 1;
    TableSearch &s = m_searches[t];
    if (!s.search)
        return;
    s.text = text;
    s.field = field;
    if (t == 1 && m_singleTable) {
        // Table 1 of a single-table module shows table 0's rows: a search
        // bound to them would share the stop flag and the search limit the
        // rows keep for table 0's search, and its idle passes would end that
        // search early. It keeps its text and searches nothing.
        s.usesFilter = false;
        s.search->StartSearch(nullptr, nullptr, nullptr, QString(), 0, false);
        return;
    }
    // Field 0 (and one beyond the searchable columns) searches every column.
    const QVector<int> columns = searchColumns(t);
    // With columns 1, 2 and 3, of which 2 is hidden, the list is {1, 3}: field 2 searches column
    // 3, while fields 0 and 3 give column 0, meaning all.
    const int column = field >= 1 && field <= columns.size() ? columns[field - 1] : 0;
    // Remembered for searchHitRecord, which must know whether this search's hits are rows of the
    // proxy or of the table.
    s.usesFilter = filterActiveOf(t) && !text.isEmpty();
    s.search->StartSearch(m_models[t], m_proxies[t], m_models[t]->Store(), text, column, s.usesFilter);
    wakeSearches();
    m_rowsChanged = true;
}

void PACaptureSession::restartSearches(int fallbackField)
{
    if (m_chartMode)
        return;
    // In single-table mode only table 0 has a search to repeat. A fallback field used here is
    // stored by startSearch and becomes the table's own.
    for (int t = 0; t < (m_singleTable ? 1 : 2); ++t) {
        const QString text = m_searches[t].text;
        const int field = m_searches[t].field;
        startSearch(t, text, field < 0 ? fallbackField : field);
    }
}

void PACaptureSession::clearSearches(int table)
{
    for (int t = 0; t < 2; ++t) {
        // The remembered text and field stay, so restartSearches can bring the search back.
        if (m_searches[t].search && (table < 0 || table == t))
            m_searches[t].search->StartSearch(nullptr, nullptr, nullptr, QString(), 0, false);
    }
}

void PACaptureSession::breakSearches(bool on)
{
    // Filter changes put this on before the proxies start and off after the bookmarks are rebuilt;
    // each call with true needs its call with false.
    for (TableSearch &s : m_searches) {
        if (!s.search)
            continue;
        if (on)
            s.search->BreakSearch();
        else
            s.search->ClearBreak();
    }
}

void PACaptureSession::wakeSearches()
{
    for (TableSearch &s : m_searches) {
        if (!s.refresh || !s.search)
            continue;
        s.search->WakeSearch();
        // The refresh worker runs while its search does: it is started (again)
        // once the search's thread has taken up its work.
        if (!s.refresh->IsRunning() && !s.refreshThread.isRunning() && s.search->IsRunning())
            s.refreshThread.start(QThread::LowestPriority);
        s.refresh->WakeUI(false);
    }
}

qint64 PACaptureSession::searchHitRecord(int table, int i) const
{
    const TableSearch &s = m_searches[m_singleTable ? 0 : table & 1];
    int row = -1;
    if (i < 0 || !s.search || !s.search->GetFoundRow(i, row))
        return -1;
    // Hits of a filtered search are displayed rows and go back through the proxy; the others are
    // record rows already. What counts is the filter state when the search started.
    return s.usesFilter ? m_proxies[m_singleTable ? 0 : table & 1]->SourceRowOf(row) : row;
}

// ---- filters ---------------------------------------------------------------------------------------------

void PACaptureSession::applyFilter()
{
    const int table = moduleTable();
    QByteArray filter(PAProtocolSettingsStore::MaxFilterLength, '\0');
    const qint32 n = PAGetFilter(&m_ctx, filter.data(), filter.size(), table);
    // Stored before the bookmarks are rebuilt below, because filterActiveOf reads the stored
    // filter to choose the list. Without a blob from the module the stored one is kept.
    if (m_settings && n > 0)
        m_settings->SaveFilter(protocolId(), filter.constData(), n, table);
    PAFilterApplied(&m_ctx, table);
    breakSearches(true);
    for (int t = 0; t < (m_singleTable ? 1 : 2); ++t)
        m_proxies[t]->StartFilter();
    rebuildFilteredBookmarks(table);
    breakSearches(false);
    m_rowsChanged = true;
}

void PACaptureSession::applyStoredFilters()
{
    // The tables are collected first so that the searches are not interrupted when no table needs
    // a pass.
    QVector<int> tables;
    for (int t = 0; t < (m_singleTable ? 1 : 2); ++t) {
        if (filterActiveOf(t) && !m_proxies[t]->IsFiltering())
            tables << t;
    }
    if (tables.isEmpty())
        return;
    breakSearches(true);
    for (int t : tables) {
        PAFilterApplied(&m_ctx, t);
        m_proxies[t]->StartFilter();
        rebuildFilteredBookmarks(t);
    }
    breakSearches(false);
    m_rowsChanged = true;
}

bool PACaptureSession::clearFilter()
{
    const int table = moduleTable();
    QByteArray filter(PAProtocolSettingsStore::MaxFilterLength, '\0');
    const qint32 n = PAGetFilter(&m_ctx, filter.data(), filter.size(), table);
    // Byte 4 of the blob is its on/off flag; a blob of 4 bytes or fewer has none and counts as
    // off.
    if (n <= 4 || filter.at(4) == 0)
        return false;
    // Only the flag is cleared. The rest of the filter goes back unchanged to the store and the
    // module, so it can be switched on again.
    filter[4] = 0;
    if (m_settings)
        m_settings->SaveFilter(protocolId(), filter.constData(), n, table);
    PASetFilter(&m_ctx, filter.constData(), n, table);
    breakSearches(true);
    for (int t = 0; t < (m_singleTable ? 1 : 2); ++t) {
        m_proxies[t]->StopFilter();
        m_proxies[t]->invalidate();
    }
    // The stored filter is off by now, so this empties the filtered list and hands the model the
    // full one, with the bookmarks the filter hid.
    rebuildFilteredBookmarks(table);
    breakSearches(false);
    return true;
}

void PACaptureSession::pauseFilters()
{
    for (PAFilterModel *p : m_proxies)
        p->PauseFilter();
}

// ---- statistics ------------------------------------------------------------------------------------------

PTC_STAT_LIST *PACaptureSession::statistics(int table)
{
    if (m_useFileStats)
        return &m_fileStats[table & 1];
    return PAStatistics(&m_ctx, table);
}

void PACaptureSession::keepFileStatistics(const PTC_STAT_LIST *lists)
{
    for (int t = 0; t < 2; ++t) {
        // The trees of an earlier file are released before the new ones are copied in.
        FreeStatTree(m_fileStats[t]);
        CopyStatTree(m_fileStats[t], lists[t]);
    }
    // Table 0's list alone decides: if it is empty, statistics() keeps returning the module's
    // lists for both tables.
    m_useFileStats = !m_fileStats[0].isEmpty();
}
