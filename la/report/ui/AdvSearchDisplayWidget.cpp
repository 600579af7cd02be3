#include "la/report/ui/AdvSearchDisplayWidget.h"

#include "la/report/ui/ReportColumnWidth.h"
#include "ui_AdvSearchDisplayWidget.h"

AdvSearchDisplayWidget::AdvSearchDisplayWidget(QWidget *parent) : QWidget(parent), ui(new Ui::AdvSearchDisplayWidget)
{
    ui->setupUi(this);
    connect(ui->tvResult, &QTableView::clicked, this, &AdvSearchDisplayWidget::onUserMoveOrClick);
    connect(ui->tvResult, &QTableView::doubleClicked, this, &AdvSearchDisplayWidget::onUserMoveOrClick);
    connect(ui->tvResult, &QTableView::pressed, this, &AdvSearchDisplayWidget::onUserMoveOrClick);
}

AdvSearchDisplayWidget::~AdvSearchDisplayWidget() { delete ui; }

void AdvSearchDisplayWidget::setResultModel(QAbstractItemModel *model)
{
    if (m_model)
        disconnect(m_model, &QAbstractItemModel::layoutChanged, this, &AdvSearchDisplayWidget::onModelUpdated);
    m_model = model;
    if (model)
        connect(model, &QAbstractItemModel::layoutChanged, this, &AdvSearchDisplayWidget::onModelUpdated);
    ui->tvResult->setModel(model);
}

void AdvSearchDisplayWidget::onUserMoveOrClick(const QModelIndex &) { m_autoScroll = false; }

void AdvSearchDisplayWidget::onModelUpdated(const QList<QPersistentModelIndex> &, QAbstractItemModel::LayoutChangeHint)
{
    // The time column grows to show the hits' times whole; a width the user
    // gave it that is wider stays.
    if (m_model) {
        const int rows = m_model->rowCount();
        int width = ui->tvResult->columnWidth(0);
        for (int r = qMax(0, rows - 256); r < rows; ++r)
            width = qMax(width, reportCellTextWidth(ui->tvResult, m_model->index(r, 0).data().toString()));
        if (width > ui->tvResult->columnWidth(0))
            ui->tvResult->setColumnWidth(0, width);
    }
    if (m_autoScroll)
        ui->tvResult->scrollToBottom();
}
