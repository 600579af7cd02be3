#pragma once
// The record search of one table: a worker on its own thread walks the rows,
// keeps the hits (rows in the order found and one flag per row) and keeps up
// with rows a capture appends; a refresh worker tells the page twice a second
// to repaint while a pass runs.

#include "pa/framework/PAReportRecord.h"

#include <QMutex>
#include <QObject>
#include <QVector>
#include <QWaitCondition>

#include <atomic>
#include <memory>

class PADataModel;
class PAFilterModel;

class PASearch : public QObject {
    Q_OBJECT
public:
    PASearch() = default;

    bool StartSearch(PADataModel *model, PAFilterModel *filterModel, PARowStore *store, const QString &text,
                     int column, bool useFilter);
    void StopSearch();
    bool BreakSearch();
    void ClearBreak() { fBreak = false; }
    void WakeSearch();
    bool FindNext(int currentRow);
    bool FindPrev(int currentRow);
    int GetFindMsg(QString &text);
    int GetFoundCount() const { return iFoundCnt.load(); }
    // The number of the search under way (from 1): every StartSearch begins
    // a new one. A search's first hit is sent with its number, so a first hit
    // that arrives after the search was started anew can be told apart; a hit
    // asked for by FindNext or FindPrev comes with 0 (it answers that call,
    // whichever search runs when it arrives).
    quint32 Pass() const { return uPass.load(); }
    bool GetFoundRow(int i, int &row);

    bool IsRunning() const { return fRunning.load() && !fStopped.load(); }
    bool IsSearching() const { return fSearching.load(); }
    bool HasRows() const;
    // Under mtxHits: the flag list (the table model reads it when painting).
    QMutex *HitLock() { return &mtxHits; }
    const QVector<bool> *HitFlags() const { return &lstHitFlags; }

signals:
    void finished();
    void sig_Close();
    void sig_ShowFindingUI();
    void sig_ShowFindItemsUI();
    void sig_ShowFindMsg(int iMsg);
    void sig_FoundRec(int iRec, quint32 pass);

public slots:
    void process();

private:
    bool UpdateSearchState();
    bool searchStep();
    qint32 rowsToSearch() const;
    qint32 endRows(bool forPrev);
    bool takeRow(int row);

    QVector<qint32> lstHitRows;
    QMutex mtxState;
    PADataModel *pModel = nullptr;
    PAFilterModel *pFilterModel = nullptr;
    std::atomic<PARowStore *> pStore{nullptr};   // also read by the refresh thread (HasRows)
    PAReportRecord recKey;
    std::unique_ptr<PARowMatcher> matcher;   // recKey prepared for the pass (under mtxState)
    std::atomic<bool> fSearching{false};
    QString strText;
    std::atomic<qint32> iRowCnt{0};
    qint32 iColumn = 0;
    std::atomic<qint32> iFoundCnt{0};
    std::atomic<quint32> uPass{0};   // changed under mtxState
    std::atomic<qint32> iPos{-2};
    std::atomic<bool> fBreak{false};
    bool fClearPass = false;
    std::atomic<bool> fRunning{false};
    // Set once by StopSearch and never cleared: a stop that comes before the
    // worker has started still ends it.
    std::atomic<bool> fStopped{false};
    bool fUseFilter = false;
    QWaitCondition cndWake;
    QMutex mtxWait;
    bool wakePending = false;   // guarded by mtxWait
    QVector<bool> lstHitFlags;
    QMutex mtxHits;

    friend class PASearchUI;
};

class PASearchUI : public QObject {
    Q_OBJECT
public:
    explicit PASearchUI(PASearch *search) : pSearch(search) {}
    void WakeUI(bool detach);
    bool IsRunning() const { return fRunning.load(); }

signals:
    void finished();
    void sig_Close();

public slots:
    void UpdateUI();

private:
    std::atomic<PASearch *> pSearch;
    QWaitCondition cndWake;
    QMutex mtxWait;
    bool wakePending = false;
    std::atomic<bool> fRunning{false};
};
