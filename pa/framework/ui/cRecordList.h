#pragma once
// cRecordList: a result window of a protocol-analyzer page: a dock with a
// navigation toolbar and a table of rows that belong to one record table
// (search hits, trigger marks, the records of a statistics item, bookmarks).
// The list keeps no data: it knows its row count and column layout and asks
// the page, through signals answered in the GUI thread, for every cell text
// and bookmark state.

#include <QAbstractTableModel>
#include <QDockWidget>
#include <QModelIndex>
#include <QPixmap>
#include <QVariant>

class QTableView;
class cRecordList;

namespace Ui { class cRecordListToolbar; }

// Result-list kinds.
namespace PAResultKind {
enum : int { Search = 0, Trigger = 1, Statistics = 2, Bookmark = 3 };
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

protected:
    void changeEvent(QEvent *e) override;

private:
    void setTooltips();
    void updateButtons();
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

private:
    cRecordList *m_list;
    QPixmap m_mark;
    QPixmap m_noMark;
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
    void SetShown(bool shown);
    bool IsShown() const { return isVisible(); }
    int CurrentRow() const;
    QTableView *view() const { return m_view; }
    cRecordListToolbar *toolbar() const { return m_toolbar; }
    cRecDataModel *model() const { return m_model; }

signals:
    void sigQueryDisplayData(QVariant &dat, QModelIndex index, int iType, int iID);
    void sigGotoRecord(QModelIndex index, int iType, int iID);
    void sigIsBookmark(bool &state, QModelIndex index, int iType, int iID);
    void sigBMKOper(int iOper, int iType, int iLine, int iID);
    void sigSaveRptList(int iType, int iID);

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
    void onClickBtnSaveRptList() { emit sigSaveRptList(m_kind, m_tableId); }

private:
    void goTo(int row);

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
};
