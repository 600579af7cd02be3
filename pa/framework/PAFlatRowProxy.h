#pragma once
// A proxy of a flat table: rows without children, the source's columns. The
// subclass says how many rows it shows and maps them; indexes, siblings and the
// column count are the same for every such proxy.

#include <QAbstractProxyModel>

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
};
