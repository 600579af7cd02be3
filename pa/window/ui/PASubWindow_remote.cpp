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
                    return;
                }
            }
        }
        if (now == ui->tableView || ui->tableView->isAncestorOf(now))
            m_chosenResultList = -1;
    });
}

int PASubWindow::currentResultListKind() const
{
    const int kind = m_chosenResultList;
    if (kind < 0 || kind > 3 || !resultList(kind) || !resultList(kind)->IsShown())
        return -1;
    return kind;
}

void PASubWindow::chooseResultList(int kind)
{
    m_chosenResultList = kind >= 0 && kind < 4 ? kind : -1;
}
