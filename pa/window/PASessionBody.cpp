#include "pa/window/PASessionBody.h"

#include "pa/framework/PACaptureSession.h"
#include "pa/framework/PADataModel.h"
#include "pa/framework/PAFilterModel.h"
#include "pa/framework/cPAFWData.h"

#include <QDateTime>

void PAFillSessionBody(PACaptureSession &session, PAPageBody &body)
{
    body.settings = session.settings();
    body.hasModel = session.model(0) != nullptr;
    body.singleTable = session.singleTable();
    body.tableCount = session.tableCount();
    for (int t = 0; t < 2; ++t) {
        PABodyTable &table = body.tables[t];
        QStringList titles;
        QVector<int> kinds;
        session.model(t)->GetColumns(titles, kinds);
        table.titles = titles;
        table.kinds = kinds;
        table.store = session.model(t)->Store();
        table.lock = session.model(t)->Mutex();
        table.stats = session.statistics(t);
        table.searchText = session.searchText(t);
        table.searchField = qMax(0, session.searchField(t));
        // A single-table page keeps table 0's bookmarks only.
        const bool own = t == 0 || !session.singleTable();
        for (int k = 0; k < 2; ++k) {
            table.bookmarks[k].clear();
            if (!own)
                continue;
            for (qint64 r : (k == 0 ? session.allBookmarks(t) : session.filteredBookmarks(t)))
                table.bookmarks[k] << qint32(r);
        }
    }
    // The view-state section keeps the main table's bookmarks as records.
    for (int k = 0; k < 2; ++k) {
        body.bookmarkRecords[k].clear();
        for (qint64 r : (k == 0 ? session.allBookmarks(0) : session.filteredBookmarks(0)))
            body.bookmarkRecords[k].push_back(PABookmarkRecord{48, qint32(r), 0, 0, QString()});
    }
    for (PAResultListState &r : body.resultLists)
        r.present = true;
    body.startMs = session.model(0)->StartTime().toMSecsSinceEpoch();
    body.currentTable = session.currentTable();
}

void PAPrepareSessionLoad(PACaptureSession &session, PAPageBody &body)
{
    body.settings = session.settings();
    body.singleTable = session.singleTable();
    body.tableCount = session.tableCount();
    for (int t = 0; t < 2; ++t) {
        QStringList titles;
        QVector<int> kinds;
        session.model(t)->GetColumns(titles, kinds);
        body.tables[t].titles = titles;
        body.tables[t].kinds = kinds;
        body.tables[t].store = (t == 0 || !session.singleTable()) ? session.model(t)->Store() : nullptr;
        body.tables[t].lock = session.model(t)->Mutex();
        PTC_STAT_LIST *stats = session.fileStatistics(t);
        FreeStatTree(*stats);
        body.tables[t].stats = stats;
    }
    for (PAResultListState &r : body.resultLists)
        r.present = true;
    PAModuleCtx *ctx = session.moduleContext();
    body.moduleColumnKind = [ctx](int c) { return ColumnKind(ctx, c, 0); };
    body.moduleColumnFormat = [ctx](int c) { return ColumnFormat(ctx, c, 0); };
    body.triggerMark = [ctx](int table, qint64 row) {
        if (ctx->decoder)
            table == 1 ? ctx->decoder->AppendMark2(qint32(row)) : ctx->decoder->AppendMark(qint32(row));
    };
}

void PAFinishSessionLoad(PACaptureSession &session, const PAPageBody &body)
{
    session.useFileStatistics(!session.fileStatistics(0)->isEmpty());
    // Columns read from the file.
    for (int t = 0; t < 2; ++t) {
        if (!body.tables[t].titles.isEmpty())
            session.applyColumns(t, body.tables[t].titles, body.tables[t].kinds);
    }
    for (int t = 0; t < 2; ++t) {
        session.setBookmarks(t, body.tables[t].bookmarks[0], body.tables[t].bookmarks[1]);
        // Each table's search text comes back (searched again when the rows are shown).
        session.setSearchState(t, body.tables[t].searchText, body.tables[t].searchField);
    }
    for (int t = 0; t < 2; ++t) {
        PADataModel *m = session.model(t);
        if (body.startMs != 0)
            m->SetStartTime(QDateTime::fromMSecsSinceEpoch(body.startMs));
    }
    for (int t = 0; t < 2; ++t) {
        PADataModel *m = session.model(t);
        m->ResetShownRows();
        PADataModel::ResetItemModel(m);
        emit m->UpdateUI();
    }
    for (int t = 0; t < 2; ++t)
        session.proxy(t)->invalidate();
    session.resetRowCounts();
    session.markRowsChanged();
}
