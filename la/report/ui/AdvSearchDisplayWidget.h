#pragma once
// The separate "Search Result" window: the hits of the last search in a
// table that follows the newest hit until the user clicks in it.

#include <QAbstractItemModel>
#include <QPointer>
#include <QWidget>

namespace Ui { class AdvSearchDisplayWidget; }

class AdvSearchDisplayWidget : public QWidget
{
    Q_OBJECT
public:
    explicit AdvSearchDisplayWidget(QWidget *parent = nullptr);
    ~AdvSearchDisplayWidget() override;
    void setResultModel(QAbstractItemModel *model);
    bool autoScroll() const { return m_autoScroll; }
    Ui::AdvSearchDisplayWidget *form() const { return ui; }

public slots:
    void onUserMoveOrClick(const QModelIndex &index);
    void onModelUpdated(const QList<QPersistentModelIndex> &parents = {},
                        QAbstractItemModel::LayoutChangeHint hint = QAbstractItemModel::NoLayoutChangeHint);

private:
    Ui::AdvSearchDisplayWidget *ui;
    QPointer<QAbstractItemModel> m_model;
    bool m_autoScroll = true;
};
