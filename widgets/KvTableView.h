#pragma once
// KvTableView: a table view for models of any length. The inner QTableView
// only ever sees a window model (KvLimitItemModel) of the rows on screen plus
// one; the view's own scroll bar moves that window over the source model, whose
// row labels show in the vertical header. The current cell stays on its source
// row while the window moves. isUserScrolled() tells an owner that appends rows
// whether to keep following the last row (scrollToBottom).
//
// A source model that grows or changes must emit layoutChanged: the window
// follows no other source signal.
//
// KvDrawItemDelegate draws the cursor markers of a logic-analyzer page beside
// the rows of its report tables (rows answer their time for role Qt::UserRole + 2).

#include <QAbstractTableModel>
#include <QItemDelegate>
#include <QPersistentModelIndex>
#include <QWidget>

class QAction;
class QHeaderView;
class QScrollBar;
class QTableView;

namespace Ui {
class KvTableView;
}

class KvLimitItemModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    explicit KvLimitItemModel(QAbstractItemModel *source, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    // The same rule by window row (-1 reaches the source row above the window).
    QVariant data(int row, int column, int role) const;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    void setSourceModel(QAbstractItemModel *source);
    QAbstractItemModel *sourceModel() const { return m_source; }
    void setFirstRow(int row);
    int firstRow() const { return m_firstRow; }
    void setRowLimit(int limit);
    int rowLimit() const { return m_rowLimit; }

private:
    int sourceRow(int windowRow) const;

    QAbstractItemModel *m_source = nullptr;
    int m_firstRow = 0;
    int m_rowLimit = 128;
};

class KvTableView : public QWidget
{
    Q_OBJECT
public:
    explicit KvTableView(QWidget *parent = nullptr);
    ~KvTableView() override;

    void setSourceModel(QAbstractItemModel *model);
    QAbstractItemModel *sourceModel() const { return m_source; }
    KvLimitItemModel *windowModel() const { return m_window; }
    QHeaderView *horizontalHeader() const;
    QHeaderView *verticalHeader() const;
    // The view's own scroll bar: its value is the first source row of the window.
    QScrollBar *verticalScrollBar() const;
    QTableView *innerTable() const;
    void setItemDelegate(QAbstractItemDelegate *delegate);
    void setColumnWidth(int column, int width);
    void setTableFont(const QFont &font);
    bool isUserScrolled() const { return m_followOff; }
    QModelIndex currentSourceIndex() const;
    void ensureRowVisible(const QModelIndex &index);
    // Rows that fit in the inner table (at least 1).
    int visibleRows() const;

signals:
    void doubleClicked(const QModelIndex &index);
    void sig_ColumnWidthChanged();

public slots:
    void scrollToBottom();
    void selectRow(int iRow);
    void scrollTo(const QModelIndex &index, int hint);
    void scrollTo(const QModelIndex &index);
    // Connected by name to the scroll bar of the form.
    void on_sbVScroll_valueChanged(int value);

public:
    // Handlers connected explicitly (plain members, so the form's by-name
    // connection does not look for senders of their names).
    void on_ModelLayoutChanged(const QList<QPersistentModelIndex> &parents = QList<QPersistentModelIndex>(),
                               QAbstractItemModel::LayoutChangeHint hint = QAbstractItemModel::NoLayoutChangeHint);
    void on_ReCalculateMaxRow();
    void on_CopyActionTriggered();
    void on_DoubleClicked(const QModelIndex &index);
    void on_ColumnWidthChanged(int iCol, int iNewSize, int iOldSize);

protected:
    bool event(QEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;

private:
    void updateScrollRange();
    int rowHeight() const;

    Ui::KvTableView *ui;
    QAbstractItemModel *m_source = nullptr;
    KvLimitItemModel *m_window = nullptr;
    QAction *m_copyAction = nullptr;
    int m_digitWidth = 0;
    int m_rememberedRow = -1;
    int m_rememberedColumn = -1;
    bool m_followOff = false;
    bool m_widthGuard = false;
};

// The cursor record read by the markers: one exist flag and one position per
// cursor 0..25 ("A".."Z", 19 = trigger cursor "T"), on the time base of the rows.
// The logic-analyzer page fills it from its cursor set and keeps it alive.
struct KvCursorMarks {
    const quint8 *exist = nullptr;
    const quint64 *position = nullptr;
};

class KvDrawItemDelegate : public QItemDelegate
{
    Q_OBJECT
public:
    static constexpr int TimeRole = Qt::UserRole + 2;

    KvDrawItemDelegate(KvTableView *view, const KvCursorMarks *cursors, QObject *parent = nullptr);
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    // Colour of cursor i (0..25) as the markers draw it.
    static QColor cursorColor(int i);

private:
    void drawMarkers(QPainter *painter, const QRect &cell, const QModelIndex &index) const;

    KvTableView *m_view;
    const KvCursorMarks *m_cursors;
};
