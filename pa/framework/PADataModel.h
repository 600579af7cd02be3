#pragma once
// The table model of one record table: shows the rows of the table's row
// store with their time formats, colours, icons and detail roles, and
// announces new rows on the page's 500 ms pull.

#include "pa/framework/PAReportRecord.h"

#include <QAbstractTableModel>
#include <QDateTime>
#include <QMutex>
#include <QMutexLocker>
#include <QPixmap>
#include <QStringList>
#include <QVector>

#include <atomic>

class PAFilterModel;
struct PARowTable;

// User roles read by the exports, the detail view and the result lists.
enum PADataRole {
    PARoleRaw = 257,     // raw time number / raw hexadecimal dump
    PARoleDetail = 258,  // detail text through the module
    PARoleFullText = 259 // full text without truncation
};

class PADataModel : public QAbstractTableModel {
    Q_OBJECT
public:
    // A model over a store of its own (store null) or a borrowed store
    // guarded by the model's own lock.
    PADataModel(PAModuleCtx *ctx, QObject *parent, PARowStore *store, int table);
    // A model over a borrowed table: its rows and its lock.
    PADataModel(PAModuleCtx *ctx, PARowTable *rows, int table, QObject *parent);
    ~PADataModel() override;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    bool insertRows(int row, int count, const QModelIndex &parent = QModelIndex()) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    void SetColumns(const QStringList &titles, const QVector<int> &kinds);
    int GetColumns(QStringList &titles, QVector<int> &kinds) const;
    void SetStore(PARowStore *store);
    // Shows another borrowed table (its rows under its lock).
    void SetRowTable(PARowTable *rows);
    void ClearRows();
    // Appends a message row: time "none", row flags 1, "*** " + text in the
    // next-to-last column, under the store's mutex.
    void AddMessageRow(const QString &text);
    void ResetShownRows() { m_shownRows = 0; }
    void SetBookmarks(const QVector<qint64> *bookmarkRows) { m_bookmarks = bookmarkRows; }
    void SetSearchHits(const QVector<bool> *hits, PAFilterModel *proxy, QMutex *hitLock);
    void SetStartTime(const QDateTime &start);
    void SetStartFromTotal(qint64 totalPs);
    void ReloadTimeDisplay();
    bool OwnsStore() const { return !m_externalStore; }
    qint64 LockedRowCount() const;
    qint64 RowTime(qint64 row) const { return m_store->At(quint64(row))->time; }
    qint64 FindRowByTime(qint64 time) const;

    PARowStore *Store() const { return m_store; }
    QMutex *Mutex() const { return m_lock; }
    PAModuleCtx *Context() const { return m_ctx; }
    int Table() const { return m_table; }
    void SetByteLimit(int limit) { m_byteLimit = limit; }
    int ByteLimit() const { return m_byteLimit; }
    void SetLineBreaks(bool on) { m_lineBreaks = on; }
    void SetRowAnnouncements(bool on) { m_announce = on; }
    QDateTime StartTime() const
    {
        QMutexLocker lock(&m_timeLock);
        return m_startTime;
    }

    // The option "time deltas in nanoseconds only" of this table.
    void SetNanosecondsOnly(bool on) { m_nanosecondsOnly.store(on); }
    bool NanosecondsOnly() const { return m_nanosecondsOnly.load(); }
    static void ResetItemModel(QAbstractItemModel *model);
    static QString TimeText(qint64 ps);
    static QString DeltaText(qint64 from, qint64 to, bool nanosecondsOnly = false);
    static void WallClockText(const QDateTime &start, qint64 t, qint64 prev, bool dateFlag, QString &dateText,
                              QString &timeText);
    static QString DecorateText(const QString &text, int flags);
    // The marks before a row's time (bookmark, search hit, trigger): the
    // decoration of the first column, in its room whether a row has marks or not.
    static QSize RowMarksSize() { return QSize(48, 16); }

signals:
    void UpdateUI();
    void UpdateDisplayUI(int iCurrIdx, int iUpdateCnt);

public slots:
    void BeginDataChange();
    void doUpdateUI();
    void doUpdateDisplayUI(int iCurrIdx, int iUpdateCnt);
    void GetWfmDecodeCnt(qint64 &i64WfmCnt, qint64 &i64DecodeCnt);

private:
    const PAReportRecord *recordThroughFilter(qint64 r) const;
    // The text of a note row ("*** ..." in the cell before the last column
    // of a plain row of colour 1), empty for any other row; and the column
    // a note shows in (the time column).
    QString noteOf(const PAReportRecord &rec) const;
    int noteColumn() const;
    QVariant timeCell(qint64 r, int role) const;
    QVariant dataCell(const QModelIndex &index, const QByteArray &b, int role) const;
    void readTimeMode();

    PARowStore *m_store;
    QMutex *m_hitLock = nullptr;
    const QVector<bool> *m_hits = nullptr;
    const QVector<qint64> *m_bookmarks = nullptr;
    PAFilterModel *m_proxy = nullptr;
    quint64 m_lastTime = 0;
    qint64 m_counters[2] = {0, 0};
    int m_columnCount = 0;
    QStringList m_titles;
    QVector<int> m_kinds;
    mutable QMutex m_mutex;
    QMutex *m_lock = &m_mutex;   // the lock of the rows shown: m_mutex or the borrowed table's
    mutable QMutex m_timeLock;   // start time and time mode (set from the capture thread)
    int m_shownRows = 0;
    bool m_announce = true;
    QPixmap m_icons[4];
    bool m_lineBreaks = true;
    PAModuleCtx *m_ctx;
    QDateTime m_startTime;
    QDateTime m_creationTime;
    bool m_wallClock = false;
    int m_byteLimit = 8;
    bool m_externalStore = false;
    std::atomic<bool> m_nanosecondsOnly{false};
    int m_table;
    bool m_beginAtZero = false;
    bool m_sampleCount = false;
};
