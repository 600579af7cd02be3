#pragma once
// The record table of a protocol-analyzer page: a table view over a
// PARecordWindow (a bounded window of the table's rows) with a scroll bar of
// its own that spans every display row. Scrolling by the bar, the wheel and
// the keys moves a top row over all rows; the window follows it, so the view
// keeps a few thousand header sections whatever the table holds. The current
// record is the window's (a record number): it stays chosen while it is
// outside the window and is selected again when it comes back.

#include <QTableView>

class PARecordWindow;
class QScrollBar;

class PARecordTableView : public QTableView {
    Q_OBJECT
public:
    explicit PARecordTableView(QWidget *parent = nullptr);

    // Shows the window's rows (nullptr: none); the view keeps no ownership.
    void setRecordWindow(PARecordWindow *window);
    PARecordWindow *recordWindow() const { return m_window; }
    // The scroll bar over every display row.
    QScrollBar *recordScrollBar() const { return m_bar; }

    // The display row at the top of the viewport, and the rows it shows whole.
    qint64 topRow() const { return m_top; }
    int pageRows() const;
    qint64 totalRows() const;
    // The largest top row (the last page shown whole).
    qint64 maxTopRow() const;
    void setTopRow(qint64 top);
    // Scrolls so the display row is visible (centred when `centre`, else by
    // as little as needed).
    void scrollToRow(qint64 displayRow, bool centre = false);
    void scrollToFirstRow() { setTopRow(0); }
    void scrollToLastRow() { setTopRow(maxTopRow()); }
    // Makes a display row the current (and selected) one and brings it into
    // sight, centred; false outside the rows.
    bool setCurrentRow(qint64 displayRow);
    // The display row of the current record (-1: none, or hidden by a filter).
    qint64 currentRow() const;
    // The display row of an index of the view's model or of the window's source.
    qint64 displayRowOf(const QModelIndex &index) const;

signals:
    // The top row changed (by the user or the program).
    void topRowChanged(qint64 top);
    // Another row became the current one (keys, clicks, jumps; not the
    // window's own moves, which keep the current record).
    void currentRowChanged(qint64 displayRow);

protected:
    void updateGeometries() override;
    void resizeEvent(QResizeEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;

private:
    void placeBar();
    void repaintRows();
    void syncBar();
    void onInnerScrolled(int value);
    void onBarValue(int value);
    void onBarAction(int action);
    // Selects the current record in the view when it lies inside the window.
    void restoreCurrent();
    void onCurrentRecordShown(qint64 displayRow);

    PARecordWindow *m_window = nullptr;
    QScrollBar *m_bar = nullptr;
    qint64 m_top = 0;
    // The rows a page held when the top row was last placed.
    int m_pageRowsShown = 0;
    bool m_syncing = false;
    bool m_inGeometry = false;
    bool m_moveQueued = false;
    int m_wheelRest = 0;
    QVector<QMetaObject::Connection> m_windowConnections;
};
