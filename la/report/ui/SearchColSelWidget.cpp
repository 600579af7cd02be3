/*
 * Fills a tree with the report's column headers, checked from a 64-bit mask, and turns each check
 * change back into a mask for the search bar. A change first spreads from the parent item to its
 * children, then the parent's state is recomputed, and last the mask is rebuilt from the children
 * alone.
 */
#include "la/report/ui/SearchColSelWidget.h"

#include "la/report/ui/AdvSearchWidget.h"
#include "ui_SearchColSelWidget.h"

SearchColSelWidget::SearchColSelWidget(const QStringList &headers, quint64 mask, AdvSearchWidget *bar)
    : SearchPopup(bar), ui(new Ui::SearchColSelWidget), m_bar(bar)
{
    ui->setupUi(this);
    auto *top = new QTreeWidgetItem(ui->twColumnSelection, QStringList{tr("Report Column")});
    top->setFlags(top->flags() | Qt::ItemIsUserCheckable);
    for (int i = 0; i < headers.size(); ++i) {
        auto *c = new QTreeWidgetItem(top, QStringList{headers[i]});
        c->setFlags(c->flags() | Qt::ItemIsUserCheckable);
        // Bit i stands for column i; the modulo keeps the shift below 64, since a wider one is
        // undefined.
        c->setCheckState(0, ((mask >> (unsigned(i) % 64)) & 1) ? Qt::Checked : Qt::Unchecked);
    }
    updateTop();
    top->setExpanded(true);
    // Connected only after the filling, so the initial check states don't write a mask back.
    connect(ui->twColumnSelection, &QTreeWidget::itemChanged, this, &SearchColSelWidget::on_TreeItemChanged);
    setFocus(Qt::OtherFocusReason);
}

SearchColSelWidget::~SearchColSelWidget() { delete ui; }

void SearchColSelWidget::updateTop()
{
    for (int t = 0; t < ui->twColumnSelection->topLevelItemCount(); ++t) {
        QTreeWidgetItem *top = ui->twColumnSelection->topLevelItem(t);
        int on = 0;
        for (int i = 0; i < top->childCount(); ++i)
            on += top->child(i)->checkState(0) == Qt::Checked ? 1 : 0;
        // Two of three columns checked gives a partial mark; a parent without children ends up
        // unchecked.
        top->setCheckState(0, on == 0 ? Qt::Unchecked : on == top->childCount() ? Qt::Checked : Qt::PartiallyChecked);
    }
}

void SearchColSelWidget::on_TreeItemChanged(QTreeWidgetItem *item, int)
{
    if (m_updating)
        return;
    // The check states set below would otherwise emit itemChanged and re-enter this slot.
    ui->twColumnSelection->blockSignals(true);
    if (item->checkState(0) != Qt::PartiallyChecked)
        for (int i = 0; i < item->childCount(); ++i)
            item->child(i)->setCheckState(0, item->checkState(0));
    updateTop();
    m_updating = true;
    quint64 mask = 0;
    QTreeWidgetItem *top = ui->twColumnSelection->topLevelItem(0);
    for (int i = 0; top && i < top->childCount(); ++i)
        if (top->child(i)->checkState(0) == Qt::Checked)
            mask |= quint64(1) << (unsigned(i) % 64);
    m_bar->setColumnMask(mask);
    m_updating = false;
    ui->twColumnSelection->blockSignals(false);
}
