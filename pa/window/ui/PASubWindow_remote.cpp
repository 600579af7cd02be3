// The result list the user has chosen on a protocol-analyzer page: the one
// whose window the user last worked in (its table or its toolbar took the
// focus), until the user goes back to the record table or closes the list's
// window. The remote control's report queries read that list in place of
// the record table.

#include "pa/window/ui/PASubWindow.h"

#include "pa/framework/ui/cRecordList.h"
#include "ui_PASubWindow.h"

#include <QApplication>
#include <QTableView>

void PASubWindow::watchResultListChoice()
{
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) {
        if (!now)
            return;
        for (int kind = 0; kind < 4; ++kind) {
            for (cRecordList *list : m_lists[kind]) {
                if (list->isAncestorOf(now)) {
                    m_chosenResultList = kind;
                    m_chosenResultTable = list->TableId();
                    return;
                }
            }
        }
        for (QTableView *view : {tableViewOf(0), tableViewOf(1)}) {
            if (now == view || view->isAncestorOf(now))
                m_chosenResultList = -1;
        }
    });
}

cRecordList *PASubWindow::currentResultList() const
{
    // The statistics window follows the current table: its kind names it.
    cRecordList *list = windowOf(m_chosenResultList, m_chosenResultTable);
    if (!list)
        list = resultList(m_chosenResultList);
    return list && list->IsShown() ? list : nullptr;
}

int PASubWindow::currentResultListKind() const { return currentResultList() ? m_chosenResultList : -1; }

int PASubWindow::currentResultListTable() const
{
    const cRecordList *list = currentResultList();
    return list ? list->TableId() : 0;
}

void PASubWindow::chooseResultList(int kind)
{
    m_chosenResultList = kind >= 0 && kind < 4 ? kind : -1;
    m_chosenResultTable = 0;
}
