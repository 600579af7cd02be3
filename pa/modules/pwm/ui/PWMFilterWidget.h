#pragma once
// The PWM filter panel: an empty form, the module filters nothing.

#include "pa/framework/ui/cCommonSetDlg.h"

namespace pa::modules::pwm {

class cPWMFilter;

class PWMFilterWidget : public cCommonFilterDlg
{
    Q_OBJECT
public:
    explicit PWMFilterWidget(cPWMFilter *filter, QWidget *parent = nullptr);

public slots:
    void FilterApply() override {}
    void FilterClear() override {}
    void FilterUpdate2UI() override {}
};

} // namespace pa::modules::pwm
