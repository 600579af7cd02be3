#include "la/report/ui/AdvSearchDisplayWidget.h"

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
    if (m_autoScroll)
        ui->tvResult->scrollToBottom();
}
