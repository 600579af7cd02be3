#pragma once
// The hits of an advanced search shown as a table: each row is one hit, its
// cells are the searched report's cells of the hit's row (the hit's own cell
// highlighted), its vertical header the report's row number counted from 1.
//
// Thread contract: GUI thread only; reads the report under the report's read
// lock when the report offers one (a decode report growing during a capture).

#include "la/report/AdvSearch.h"

#include <QAbstractTableModel>
#include <QPointer>

class QReadWriteLock;

class AdvSearchResultModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    explicit AdvSearchResultModel(QObject *parent = nullptr);

    void setSource(QAbstractItemModel *report);
    QAbstractItemModel *source() const { return m_report; }
    // Appends hits, drops those whose rows fell off the report's head; returns
    // the timestamp of the last new hit (0 when none were given).
    quint64 appendHits(SearchHitList hits);
    void clear();
    qint64 baseRow() const;
    const SearchHitList &hits() const { return m_hits; }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

public slots:
    void onSrcModelLayoutChanged(const QList<QPersistentModelIndex> &parents = {},
                                 QAbstractItemModel::LayoutChangeHint hint = QAbstractItemModel::NoLayoutChangeHint);

private:
    SearchHitList m_hits;
    QPointer<QAbstractItemModel> m_report;
    QReadWriteLock *m_lock = nullptr;
};
