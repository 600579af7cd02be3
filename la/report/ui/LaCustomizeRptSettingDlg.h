#pragma once
// "Customized Report Settings": every channel and bus label as a check item,
// every protocol label with its decoder's report fields as children, and a
// preview of the chosen columns' headings.

#include "la/report/LaCustomizeRptHandler.h"

#include <QDialog>

class QStandardItemModel;
class QTreeWidgetItem;
namespace Ui { class LaCustomizeRptSettingDlg; }

class LaCustomizeRptSettingDlg : public QDialog
{
    Q_OBJECT
public:
    LaCustomizeRptSettingDlg(const LaCustRptPage &page, QWidget *parent = nullptr);
    ~LaCustomizeRptSettingDlg() override;

    void checkColumns(const QList<LaCustRptColumn> &columns);
    QList<LaCustRptColumn> selectedColumns() const;
    Ui::LaCustomizeRptSettingDlg *form() const { return ui; }
    QStringList previewHeadings() const;

public slots:
    void on_bnOK_clicked() { accept(); }
    void on_bnCancel_clicked() { reject(); }
    void on_TreeItemChanged(QTreeWidgetItem *pItem, int iCol);
    void on_UpdateRootCheckStatus();
    void on_UpdateSelection();

private:
    void populateTree(const LaCustRptPage &page);
    void setParentStates();

    Ui::LaCustomizeRptSettingDlg *ui;
    QStandardItemModel *m_preview;
};

// Runs the dialog for the handler's columns and, on OK, takes the choice and
// starts a build. `runner` stands in for exec() in tests (it gets the dialog).
bool openCustomReportSettings(LaCustomizeRptHandler *handler, const LaCustRptPage &page, QWidget *parent,
                              const std::function<int(LaCustomizeRptSettingDlg *)> &runner = nullptr);
