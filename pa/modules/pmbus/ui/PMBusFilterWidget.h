#pragma once
// The PMBus filter panel: an address and a command (each with "Not"), PEC
// verdicts, address acknowledge and direction boxes.

#include "pa/framework/ui/cCommonSetDlg.h"

namespace Ui { class PMBusFilterWidget; }

namespace pa::modules::pmbus {

class cPMBusFilter;

class PMBusFilterWidget : public cCommonFilterDlg, public PAModuleForm<Ui::PMBusFilterWidget>
{
    Q_OBJECT
public:
    explicit PMBusFilterWidget(cPMBusFilter *filter, QWidget *parent = nullptr);

public slots:
    void FilterApply() override;
    void FilterUpdate2UI() override;
};

} // namespace pa::modules::pmbus
