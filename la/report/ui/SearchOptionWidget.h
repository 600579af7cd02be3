#pragma once
// The comparison panel of the search bar: text or value comparison, regular
// expression and case, and the multi-column logic and separator. Every change
// goes straight into the bar's record (AdvSearchWidget::setCompare).

#include "la/report/ui/SearchPopup.h"

class AdvSearchWidget;
namespace Ui { class SearchOptionWidget; }

class SearchOptionWidget : public SearchPopup
{
    Q_OBJECT
public:
    SearchOptionWidget(int kind, int flags, char separator, AdvSearchWidget *bar);
    ~SearchOptionWidget() override;
    Ui::SearchOptionWidget *form() const { return ui; }

private slots:
    void on_raTextComp_clicked();
    void on_raValueComp_clicked();
    void on_ckRegExp_clicked();
    void on_ckCaseSense_clicked();
    void on_cbTextComp_currentIndexChanged(int index);
    void on_cbValueComp_currentIndexChanged(int index);
    void on_cbSep_currentIndexChanged(int index);
    void on_ckMultiCol_clicked();
    void on_cbColLogic_currentIndexChanged(int index);

private:
    void update(bool apply);
    Ui::SearchOptionWidget *ui;
    AdvSearchWidget *m_bar;
    bool m_updating = true;
    bool m_multiCol = false;
};
