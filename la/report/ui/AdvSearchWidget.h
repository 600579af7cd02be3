#pragma once
// The search bar above a logic-analyzer report table: the column box, the
// text field(s) of the current comparison, Up / Down, the hit index and, while
// a search runs, its progress. It edits the handler's condition record and
// only emits signals; the search handler starts and stops the searches.

#include "la/report/AdvSearch.h"

#include <QWidget>

class QAbstractItemModel;
namespace Ui { class AdvSearchWidget; }

class AdvSearchWidget : public QWidget
{
    Q_OBJECT
public:
    AdvSearchWidget(SEARCH_COND *cond, QWidget *parent = nullptr);
    ~AdvSearchWidget() override;

    void setReport(QAbstractItemModel *report);
    void beginSearch(bool follow);
    void setProgress(const QString &text, int percent);
    void endSearch(bool found);
    void showHitIndex(int index, qint64 count);
    bool isSearchViewChecked() const;
    void setSearchViewChecked(bool on);
    void retranslate();
    void setColumnMask(quint64 mask);
    void setCompare(int kind, int flags, char separator);
    // Copies the text field(s) into the record; true when a search may start.
    bool storeText();
    void focusText();

    const SEARCH_COND &condition() const { return *m_cond; }
    bool isSearching() const { return m_searching; }
    Ui::AdvSearchWidget *form() const { return ui; }

signals:
    void sig_UpdateSearchOption();
    void sig_ForceStopSearch();
    void sig_StartSearch(bool fUpward);
    void sig_JpToSearch(int iIndex);

private slots:
    void on_bnSearchSetting_clicked();
    void on_bnSearchUp_clicked();
    void on_bnSearchDown_clicked();
    void on_cbSearchCol_activated(int index);
    void on_bnCancel_clicked();
    void on_edText1_textChanged(const QString &);
    void on_edText2_textChanged(const QString &);
    void on_spSearchIndex_valueChanged(int value);

protected:
    void keyPressEvent(QKeyEvent *e) override;

private:
    void refresh();
    void fillColumnBox();
    void setTextStyle(bool normal);

    Ui::AdvSearchWidget *ui;
    SEARCH_COND *m_cond;
    QAbstractItemModel *m_report = nullptr;
    bool m_updating = false;
    bool m_searching = false;
    bool m_follow = false;
};
