#pragma once
// cRecordList: a result window of a protocol-analyzer page: a dock with a
// navigation toolbar and a table of rows that belong to one record table
// (search hits, trigger marks, the records of a statistics item, bookmarks).
// The list keeps no data: it knows its row count and column layout and asks
// the page, through signals answered in the GUI thread, for every cell text
// and bookmark state.

#include "core/base/cPASaveCSVDat.h"

#include <QAbstractTableModel>
#include <QDockWidget>
#include <QLabel>
#include <QPixmap>
#include <QModelIndex>
#include <QPixmap>
#include <QVariant>

class QLineEdit;
class QTableView;
class cRecordList;

namespace Ui { class cRecordListToolbar; }

// Result-list kinds.
namespace PAResultKind {
enum : int { Search = 0, Trigger = 1, Statistics = 2, Bookmark = 3, Pie = 4, Histogram = 5, Measurement = 6 };
QString title(int kind);
QString objectName(int kind);
QString picture(int kind);
}

class cRecordListToolbar : public QWidget
{
    Q_OBJECT
public:
    explicit cRecordListToolbar(QWidget *parent = nullptr);
    ~cRecordListToolbar() override;
    void SetTotal(int n);
    void SetCurrent(int n);   // 1-based, 0 none
    int Current() const;
    void SetKindPicture(int kind);
    void EnableAll(bool on);
    void EnableAddBookmark(bool on);
    void EnableDeleteBookmark(bool on);
    void EnableBookmarkAll(bool on);
    void EnableDeleteAll(bool on);
    void HideAddButtons();
    // Move buttons by the list's current row (-1 none) and row count.
    void UpdateButtons(int current, int rows);
    QLineEdit *currentEdit() const;

signals:
    void sigClickTop();
    void sigClickBottom();
    void sigClickPrevious();
    void sigClickNext();
    void sigTextEdited(const QString &txt);
    void sigClickAddBMK();
    void sigClickDelBMK();
    void sigClickAddAllBMK();
    void sigClickDelAllBMK();
    void sigClickSaveRptList();

public slots:
    void on_m_btnAddBMK_clicked() { emit sigClickAddBMK(); }
    void on_m_btnDelBMK_clicked() { emit sigClickDelBMK(); }
    void on_m_btnAddAllBMK_clicked() { emit sigClickAddAllBMK(); }
    void on_m_btnDelAllBMK_clicked() { emit sigClickDelAllBMK(); }
    void on_m_btnSaveRptList_clicked() { emit sigClickSaveRptList(); }
    // A typed row number: passed on when it lies in 1..total, else the edit
    // is marked with a red border.
    void onTextEdited(const QString &txt);

protected:
    void changeEvent(QEvent *e) override;

private:
    void setTooltips();
    void updateButtons();
    void sizeEdit(const QString &text);
    Ui::cRecordListToolbar *ui;
    int m_total = 0;
};

class cRecDataModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    explicit cRecDataModel(cRecordList *list);
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    void reset()
    {
        beginResetModel();
        endResetModel();
    }
    void announceInserted(int first, int last)
    {
        beginInsertRows(QModelIndex(), first, last);
        endInsertRows();
    }

private:
    cRecordList *m_list;
    QPixmap m_mark;
    QPixmap m_noMark;
};

// A label that shows its picture scaled to its size, keeping the picture's
// aspect ratio (the picture kind's content).
class AspectRatioPixmapLabel : public QLabel
{
    Q_OBJECT
public:
    explicit AspectRatioPixmapLabel(QWidget *parent = nullptr);
    ~AspectRatioPixmapLabel() override;
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QPixmap fullPixmap() const { return m_pixmap; }

public slots:
    void setPixmap(const QPixmap &picture);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QPixmap scaled() const;
    QPixmap m_pixmap;
};

class cRecordList : public QDockWidget
{
    Q_OBJECT
public:
    static constexpr int MaxColumns = 21;
    cRecordList(const QString &title, int tableId, int kind, QWidget *parent, QTableView *pageView);
    ~cRecordList() override;

    void SetRowCount(int n);
    void Reset(bool withToolbar);
    void SetColumnCount(int n);
    int ColumnCount() const { return m_columnCount; }
    QString ColumnTitle(int k) const { return k >= 0 && k < MaxColumns ? m_titles[k] : QString(); }
    int ColumnMap(int k) const { return k >= 0 && k < MaxColumns ? m_map[k] : 0; }
    void SetColumn(int k, int tableColumn, const QString &title, int width);
    int RowCount() const { return m_rowCount; }
    int Kind() const { return m_kind; }
    int TableId() const { return m_tableId; }
    void SetTableId(int id) { m_tableId = id; }
    // Shows (and raises) or hides the window and keeps the choice in the
    // window state; RestoreShown applies the kept choice.
    void SetShown(bool shown);
    void RestoreShown() { setVisible(m_stateShown); }
    bool IsShown() const { return isVisible(); }
    // The window state a page file keeps: its row and whether it is shown.
    int StateRow() const { return m_stateRow; }
    bool StateShown() const { return m_stateShown; }
    void SetState(int row, bool shown)
    {
        m_stateRow = row;
        m_stateShown = shown;
    }
    // True: the saved pair takes the window state; false: the window state
    // takes the saved pair back.
    void ApplyFileState(bool apply);
    // The picture of the picture kind (null for the other kinds).
    AspectRatioPixmapLabel *pictureLabel() const { return m_picture; }
    int CurrentRow() const;
    QTableView *view() const { return m_view; }
    cRecordListToolbar *toolbar() const { return m_toolbar; }
    cRecDataModel *model() const { return m_model; }

signals:
    void sigQueryDisplayData(QVariant &dat, QModelIndex index, int iType, int iID);
    void sigGotoRecord(QModelIndex index, int iType, int iID);
    void sigIsBookmark(bool &state, QModelIndex index, int iType, int iID);
    void sigBMKOper(int iOper, int iType, int iLine, int iID);
    // A result-list report chosen in the export dialog (the page writes it).
    void sigSaveRptList(int iType, int iID, cPASaveCSVDat SaveDat);

public slots:
    void onClickBtnTop();
    void onClickBtnBottom();
    void onClickBtnPrevious();
    void onClickBtnNext();
    void onTextEdited(const QString &txt);
    void TableViewDoubleClicked(const QModelIndex &index);
    void TableViewcurrentChanged();
    void onClickBtnAddBMK();
    void onClickBtnDelBMK();
    void onClickBtnAddAllBMK();
    void onClickBtnDelAllBMK();
    // Opens the report export dialog for the list (cRecordList_export.cpp).
    void onClickBtnSaveRptList();

private:
    void goTo(int row);
    void updateMoves();

    QWidget *m_content = nullptr;
    QTableView *m_view = nullptr;
    cRecordListToolbar *m_toolbar = nullptr;
    cRecDataModel *m_model = nullptr;
    int m_rowCount = 0;
    int m_columnCount = MaxColumns;
    int m_tableId = 0;
    int m_kind = 0;
    QString m_titles[MaxColumns];
    int m_map[MaxColumns] = {};
    int m_widths[MaxColumns] = {};
    int m_savedRow = 0;
    bool m_savedShown = false;
    int m_stateRow = 0;
    bool m_stateShown = false;
    AspectRatioPixmapLabel *m_picture = nullptr;
};
