#pragma once
// The I3C filter panel: hide or show the rows that match one of up to eight
// conditions (a frame kind and a CCC code), and the small dialog in which
// one condition is picked (the MCTP filters use the same dialog).

#include "pa/framework/ui/cCommonSetDlg.h"
#include "pa/framework/ui/cConditionFilterDlg.h"

#include <QDialog>

namespace Ui {
class I3CFilterWidget;
class I3CFilterSettingDlg;
}

namespace pa::modules::i3c {

class cI3CFilter;

// The texts of the frame list (0 "---" .. 5 "I3C_HDR_Mode") and of the
// command list (0 "---", k = 1 .. 256 the CCC code k - 1).
QString I3cFrameConditionText(int index);
QString I3cCommandConditionText(int index);

struct I3cFilterCondition {
    qint32 frame = 0;
    qint32 command = 0;
};

class I3CFilterSettingDlg : public QDialog
{
    Q_OBJECT
public:
    explicit I3CFilterSettingDlg(const I3cFilterCondition *initial = nullptr, QWidget *parent = nullptr);
    ~I3CFilterSettingDlg() override;
    // The condition chosen (valid after exec returned 1).
    I3cFilterCondition condition() const { return m_condition; }

public slots:
    void on_bnOK_clicked();
    void on_bnCancel_clicked();
    void on_cbFrameFilter_currentIndexChanged(int) {}
    void on_cbCmdFilter_currentIndexChanged(int) {}

private:
    Ui::I3CFilterSettingDlg *ui;
    I3cFilterCondition m_condition;
};

class I3CFilterWidget : public cConditionFilterDlg, public PAModuleForm<Ui::I3CFilterWidget>
{
    Q_OBJECT
public:
    explicit I3CFilterWidget(cI3CFilter *filter, QWidget *parent = nullptr);

public slots:
    void on_bnAddCondition_clicked();

private:
    bool IsEmpty(int frame, int command) const override;
    QList<QStandardItem *> RowItems(int frame, int command) const override;
};

} // namespace pa::modules::i3c
