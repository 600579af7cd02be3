#pragma once
// The DP AUX filter panel: the request types, reply types and DPCD
// addresses whose rows are hidden, and the options that hide the
// AUX_PHY_WAKE, AUX_PHY_WAKE_ACK, description and unknown-command rows,
// written into the module's 1096-byte filter blob.

#include "pa/framework/ui/cCommonSetDlg.h"

class QListWidget;

namespace Ui { class DP_AUXFilterWidget; }

namespace pa::modules::dpaux {

class cDP_AUXFilter;

class DP_AUXFilterWidget : public cCommonFilterDlg, public PAModuleForm<Ui::DP_AUXFilterWidget>
{
    Q_OBJECT
public:
    explicit DP_AUXFilterWidget(cDP_AUXFilter *filter, QWidget *parent = nullptr);

    QListWidget *requestList() const;
    QListWidget *replyList() const;
    QListWidget *addressList() const;

public slots:
    void FilterApply() override;
    void FilterClear() override;
    void FilterUpdate2UI() override;
    void on_pbSelAllSource_clicked();
    void on_pbSelAllSink_clicked();
    void on_pbSelAllAddr_clicked();
    void on_pbDelAllSource_clicked();
    void on_pbDelAllSink_clicked();
    void on_pbDelAllAddr_clicked();

private:
    void tickAll(QListWidget *list, bool on);
};

} // namespace pa::modules::dpaux
