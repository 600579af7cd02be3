#include "pa/framework/PASearch.h"

#include "pa/framework/PADataModel.h"
#include "pa/framework/PAFilterModel.h"

#include <QMutexLocker>
#include <QThread>

bool PASearch::HasRows() const
{
    const PARowStore *store = pStore.load();
    return store && store->Count() > 0;
}

qint32 PASearch::rowsToSearch() const
{
    const PARowStore *store = pStore.load();
    if (!pModel || !store)
        return 0;
    QMutexLocker lock(pModel->Mutex());
    if (fUseFilter)
        return pFilterModel ? pFilterModel->ExaminedRows() : 0;
    return qint32(qMin<qint64>(store->Count(), INT32_MAX));
}

bool PASearch::StartSearch(PADataModel *model, PAFilterModel *filterModel, PARowStore *store, const QString &text,
                           int column, bool useFilter)
{
    if (!model) {
        QMutexLocker lock(&mtxState);
        ++uPass;
        // The model must not keep our hit lists: this search may be deleted
        // before the model paints again.
        if (pModel)
            pModel->SetSearchHits(nullptr, nullptr, nullptr);
        pModel = nullptr;
        pFilterModel = nullptr;
        pStore = nullptr;
        matcher.reset();
        {
            QMutexLocker hits(&mtxHits);
            lstHitRows.clear();
            lstHitFlags.clear();
        }
        iFoundCnt = 0;
        fBreak = false;
        fSearching = false;
        return false;
    }
    // The worker holds mtxState for each step and the row store honours the
    // break flag, so taking the lock waits for the step under way to end.
    fBreak = true;
    fSearching = false;
    {
        QMutexLocker lock(&mtxState);
        ++uPass;
        if (pModel && pModel != model)
            pModel->SetSearchHits(nullptr, nullptr, nullptr);
        pModel = model;
        pFilterModel = filterModel;
        PARowStore *searchedStore = store ? store : model->Store();
        searchedStore->setStopFlag(&fBreak);
        searchedStore->SetLock(model->Mutex());
        searchedStore->SetMatchContext(model->Context());
        pStore = searchedStore;
        if (filterModel) {
            filterModel->FilteredRows()->setStopFlag(&fBreak);
            filterModel->FilteredRows()->SetLock(filterModel->ListLock());
            filterModel->FilteredRows()->SetMatchContext(model->Context());
        }
        model->SetSearchHits(&lstHitFlags, filterModel, &mtxHits);

        strText = text;
        fUseFilter = useFilter && filterModel;
        iRowCnt = rowsToSearch();
        iColumn = qBound(0, column, PAReportCellCount);
        iPos = -2;
        {
            QMutexLocker hits(&mtxHits);
            lstHitRows.clear();
            lstHitFlags.clear();
        }
        const qint64 limit = text.isEmpty() ? 0 : (fUseFilter ? pFilterModel->ExaminedRows() : iRowCnt.load());
        if (fUseFilter)
            pFilterModel->FilteredRows()->setSearchLimit(limit);
        else
            searchedStore->setSearchLimit(limit);
        recKey.ClearColumns();
        matcher.reset();
        if (!text.isEmpty()) {
            recKey.cells[iColumn > 0 ? iColumn - 1 : 0] = text;
            recKey.flags = quint8(iColumn);
            matcher = std::make_unique<PARowMatcher>(recKey, model->Context());
            fClearPass = false;
        } else if (iFoundCnt.load() > 0) {
            fClearPass = true;
        }
        iFoundCnt = 0;
        fBreak = false;
    }
    UpdateSearchState();
    WakeSearch();
    emit sig_ShowFindMsg(0);
    return fSearching.load();
}

bool PASearch::UpdateSearchState()
{
    QMutexLocker lock(&mtxState);
    // The limit of the rows searched: the filter's rows shown, or the store's.
    const auto setLimit = [this](qint64 limit) {
        if (fUseFilter && pFilterModel)
            pFilterModel->FilteredRows()->setSearchLimit(limit);
        else if (PARowStore *store = pStore.load())
            store->setSearchLimit(limit);
    };
    if (fClearPass) {
        fSearching = true;
    } else if (strText.isEmpty() || fBreak.load() || !pModel) {
        fSearching = false;
        setLimit(0);
    } else {
        const qint32 n = rowsToSearch();
        if (n == 0) {
            fSearching = false;
        } else if (n == iRowCnt) {
            fSearching = iPos.load() == -2;
        } else {
            fSearching = true;
            if (iPos.load() == -2)
                iFoundCnt = 0;
            else
                iPos = iRowCnt - 1;
            iRowCnt = n;
            setLimit(fUseFilter ? pFilterModel->ExaminedRows() : n);
        }
    }
    return fSearching.load();
}

void PASearch::StopSearch()
{
    fStopped = true;
    fBreak = true;
    {
        QMutexLocker lock(&mtxState);
        fRunning = false;
        iFoundCnt = 0;
        if (pModel)
            pModel->SetSearchHits(nullptr, nullptr, nullptr);
    }
    WakeSearch();
}

bool PASearch::BreakSearch()
{
    if (!fBreak.load()) {
        fBreak = true;
        emit sig_ShowFindMsg(1);
    }
    return true;
}

void PASearch::WakeSearch()
{
    QMutexLocker lock(&mtxWait);
    wakePending = true;
    cndWake.wakeAll();
}

bool PASearch::searchStep()
{
    PARowStore *store = pStore.load();
    if (!store)
        return false;
    const qint32 from = iPos.load() == -2 ? 0 : iPos.load() + 1;
    // The prepared key serves the whole pass (columns, texts, status texts judged once).
    qint64 found = -1;
    if (fUseFilter && pFilterModel) {
        PAFilteredRows *rows = pFilterModel->FilteredRows();
        found = matcher ? rows->IndexOf(*matcher, from) : rows->IndexOf(recKey, from);
    } else {
        found = matcher ? store->IndexOf(*matcher, from) : store->IndexOf(recKey, from);
    }
    iPos = qint32(found);
    if (found < 0)
        return false;
    if (iFoundCnt.load() == 0)
        emit sig_FoundRec(-qint32(found), uPass.load());
    ++iFoundCnt;
    QMutexLocker hits(&mtxHits);
    while (lstHitFlags.size() < found)
        lstHitFlags.append(false);
    lstHitRows.append(lstHitFlags.size());
    lstHitFlags.append(true);
    return true;
}

void PASearch::process()
{
    fRunning = true;
    iPos = -1;
    while (!fStopped.load()) {
        if (fSearching.load()) {
            QMutexLocker lock(&mtxState);
            searchStep();
            if (iPos.load() == -1) {
                fSearching = false;
                fClearPass = false;
                if (HasRows())
                    emit sig_ShowFindItemsUI();
            }
            continue;
        }
        {
            QMutexLocker lock(&mtxWait);
            while (!wakePending && !fStopped.load())
                cndWake.wait(&mtxWait);
            wakePending = false;
        }
        if (fStopped.load())
            break;
        UpdateSearchState();
    }
    fRunning = false;
    emit sig_Close();
    emit finished();
    QThread::currentThread()->quit();
}

bool PASearch::takeRow(int row)
{
    // Called under mtxHits.
    if (fUseFilter && pFilterModel) {
        const qint32 src = pFilterModel->SourceRowOf(row);
        return src >= 0 && pFilterModel->AcceptFlag(src) && lstHitFlags.at(row);
    }
    return lstHitFlags.at(row);
}

bool PASearch::FindNext(int currentRow)
{
    if (iFoundCnt.load() == 0)
        return false;
    QMutexLocker hits(&mtxHits);
    qint32 end = fUseFilter && pFilterModel ? pFilterModel->ExaminedRows() : iRowCnt.load();
    end = qMin<qint32>(end, lstHitFlags.size());
    int start = qMax(currentRow, 0) + 1;
    if (start >= end)
        start = 0;
    for (int row = start; row < end && !fBreak.load(); ++row) {
        if (fUseFilter && pFilterModel && pFilterModel->SourceRowOf(row) < 0)
            break;
        if (takeRow(row)) {
            emit sig_FoundRec(row, 0);
            return true;
        }
    }
    return !fBreak.load();
}

bool PASearch::FindPrev(int currentRow)
{
    if (iFoundCnt.load() == 0)
        return false;
    QMutexLocker hits(&mtxHits);
    qint32 end = fUseFilter && pFilterModel ? pFilterModel->AcceptedRows() : iRowCnt.load();
    end = qMin<qint32>(end, lstHitFlags.size());
    int start = (currentRow < 0 ? end - 1 : currentRow) - 1;
    if (start < 0)
        start = end - 1;
    for (int row = qMin(start, end - 1); row >= 0 && !fBreak.load(); --row) {
        if (fUseFilter && pFilterModel && pFilterModel->SourceRowOf(row) < 0)
            break;
        if (takeRow(row)) {
            emit sig_FoundRec(row, 0);
            return true;
        }
    }
    if (fBreak.load())
        return false;
    for (int row = lstHitFlags.size() - 1; row >= 0; --row) {
        if (fUseFilter && pFilterModel && pFilterModel->SourceRowOf(row) < 0)
            continue;
        if (takeRow(row)) {
            emit sig_FoundRec(row, 0);
            break;
        }
    }
    return true;
}

int PASearch::GetFindMsg(QString &text)
{
    if (strText.isEmpty()) {
        text.clear();
        return 0;
    }
    const qint32 found = iFoundCnt.load();
    if (found == 0 && iPos.load() == -1) {
        text = QStringLiteral("Search text '%1' not found!").arg(strText);
        return 2;
    }
    text = QStringLiteral("'%1' %2 Packet%3 found")
               .arg(strText)
               .arg(found)
               .arg(found >= 2 ? QStringLiteral("s") : QStringLiteral(" "));
    return 1;
}

bool PASearch::GetFoundRow(int i, int &row)
{
    QMutexLocker hits(&mtxHits);
    if (i < 0 || i >= lstHitRows.size())
        return false;
    row = lstHitRows.at(i);
    return true;
}

// ---- refresh worker ---------------------------------------------------------------------

void PASearchUI::UpdateUI()
{
    fRunning = true;
    for (;;) {
        PASearch *s = pSearch.load();
        if (!s || s->fStopped.load())
            break;
        if (s->fSearching.load()) {
            if (s->HasRows()) {
                emit s->sig_ShowFindingUI();
                emit s->sig_ShowFindItemsUI();
            }
            QThread::msleep(500);
            continue;
        }
        QMutexLocker lock(&mtxWait);
        while (!wakePending)
            cndWake.wait(&mtxWait);
        wakePending = false;
    }
    fRunning = false;
    emit sig_Close();
    emit finished();
    QThread::currentThread()->quit();
}

void PASearchUI::WakeUI(bool detach)
{
    if (!pSearch.load() || !fRunning.load())
        return;
    if (detach)
        pSearch = nullptr;
    QMutexLocker lock(&mtxWait);
    wakePending = true;
    cndWake.wakeAll();
}
