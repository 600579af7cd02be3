#pragma once
// The column panel of the search bar: one check item per report column under
// "Report Column"; every change becomes the record's column mask.

#include "la/report/ui/SearchPopup.h"

class AdvSearchWidget;
class QTreeWidgetItem;
namespace Ui { class SearchColSelWidget; }

class SearchColSelWidget : public SearchPopup
{
    Q_OBJECT
public:
    SearchColSelWidget(const QStringList &headers, quint64 mask, AdvSearchWidget *bar);
    ~SearchColSelWidget() override;
    Ui::SearchColSelWidget *form() const { return ui; }

private slots:
    void on_TreeItemChanged(QTreeWidgetItem *pItem, int iCol);

private:
    void updateTop();
    Ui::SearchColSelWidget *ui;
    AdvSearchWidget *m_bar;
    bool m_updating = false;
};
