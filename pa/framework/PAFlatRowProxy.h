#pragma once
// A proxy of a flat table: rows without children, the source's columns. The
// subclass says how many rows it shows and maps them; indexes, siblings and the
// column count are the same for every such proxy.

#include <QAbstractProxyModel>
#include <QVector>

#include <functional>

class PAFlatRowProxy : public QAbstractProxyModel {
public:
    using QAbstractProxyModel::QAbstractProxyModel;

    QModelIndex index(int row, int column, const QModelIndex &parent = QModelIndex()) const override
    {
        if (parent.isValid() || row < 0 || column < 0 || row >= shownRows() || column >= columnCount())
            return QModelIndex();
        return createIndex(row, column);
    }
    QModelIndex parent(const QModelIndex &) const override { return QModelIndex(); }
    QModelIndex sibling(int row, int column, const QModelIndex &) const override { return index(row, column); }
    int rowCount(const QModelIndex &parent = QModelIndex()) const override { return parent.isValid() ? 0 : shownRows(); }
    int columnCount(const QModelIndex &parent = QModelIndex()) const override
    {
        return parent.isValid() || !sourceModel() ? 0 : sourceModel()->columnCount();
    }
    bool hasChildren(const QModelIndex &parent = QModelIndex()) const override { return !parent.isValid(); }

protected:
    // The rows the proxy shows now.
    virtual int shownRows() const = 0;

    // Sets `model` as the source after dropping every connection kept with
    // followSource for the previous one.
    void replaceSource(QAbstractItemModel *model)
    {
        for (const QMetaObject::Connection &c : m_sourceConnections)
            disconnect(c);
        m_sourceConnections.clear();
        QAbstractProxyModel::setSourceModel(model);
    }
    // Keeps a connection to the source until the source is replaced.
    void followSource(const QMetaObject::Connection &c) { m_sourceConnections << c; }
    // Rows removed or moved, and column changes, make `restart` run.
    void restartOnStructureChanges(const std::function<void()> &restart)
    {
        QAbstractItemModel *model = sourceModel();
        followSource(connect(model, &QAbstractItemModel::rowsRemoved, this, restart));
        followSource(connect(model, &QAbstractItemModel::rowsMoved, this, restart));
        followSource(connect(model, &QAbstractItemModel::columnsInserted, this, restart));
        followSource(connect(model, &QAbstractItemModel::columnsRemoved, this, restart));
        followSource(connect(model, &QAbstractItemModel::columnsMoved, this, restart));
    }

private:
    QVector<QMetaObject::Connection> m_sourceConnections;
};
