#pragma once
// The MCTP filter panel of one table: hide or show the rows that match one
// of up to eight conditions (the message table: a message type; the packet
// table: a transfer kind and a CCC), and the small dialog in which one
// condition is picked.

#include "pa/framework/ui/cCommonSetDlg.h"
#include "pa/framework/ui/cConditionFilterDlg.h"
#include "pa/modules/mctp/MctpModule.h"

#include <QDialog>

namespace Ui {
class MCTPFilterWidget;
class MCTPFilterSettingDlg;
}

namespace pa::modules::mctp {

struct MctpFilterCondition {
    qint32 typeIndex = 0;
    qint32 commandIndex = 0;
};

class MCTPFilterSettingDlg : public QDialog
{
    Q_OBJECT
public:
    // Variant 1: the message-type list; 0: transfer kinds and CCCs.
    MCTPFilterSettingDlg(const MctpFilterCondition &initial, int variant, QWidget *parent = nullptr);
    ~MCTPFilterSettingDlg() override;
    MctpFilterCondition condition() const { return m_condition; }
    Ui::MCTPFilterSettingDlg *form() const { return ui; }

public slots:
    void on_bnOK_clicked();
    void on_bnCancel_clicked();
    void on_cbFrameFilter_currentIndexChanged(int index);
    void on_cbCmdFilter_currentIndexChanged(int) {}

private:
    Ui::MCTPFilterSettingDlg *ui;
    MctpFilterCondition m_condition;
    int m_variant;
};

class MCTPFilterWidget : public cConditionFilterDlg, public PAModuleForm<Ui::MCTPFilterWidget>
{
    Q_OBJECT
public:
    MCTPFilterWidget(cMCTPFilter *filter, int variant, QWidget *parent = nullptr);
    int variant() const { return m_variant; }

public slots:
    void on_bnAddCondition_clicked();

private:
    bool IsEmpty(int type, int command) const override;
    QList<QStandardItem *> RowItems(int type, int command) const override;

    int m_variant;
};

} // namespace pa::modules::mctp
