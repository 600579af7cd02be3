#pragma once
// The SMBus filter panel: an address and a command list (each with "Not"),
// SPD devices, PEC verdicts, address acknowledge and direction boxes.

#include "pa/framework/ui/cCommonSetDlg.h"

namespace Ui { class SMBusFilterWidget; }

namespace pa::modules::smbus {

class cSMBusFilter;

class SMBusFilterWidget : public cCommonFilterDlg, public PAModuleForm<Ui::SMBusFilterWidget>
{
    Q_OBJECT
public:
    explicit SMBusFilterWidget(cSMBusFilter *filter, QWidget *parent = nullptr);

public slots:
    void FilterApply() override;
    void FilterUpdate2UI() override;
};

} // namespace pa::modules::smbus
