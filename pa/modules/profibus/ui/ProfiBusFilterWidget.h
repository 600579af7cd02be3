#pragma once
// The PROFIBUS filter panel: ten telegram-kind conditions ("SD1 Packet",
// "Not SD1 Packet", ... "Not SC Packet") written into the module's 52-byte
// filter blob.

#include "pa/framework/ui/cCommonSetDlg.h"

class QCheckBox;

namespace Ui { class ProfiBusFilterWidget; }

namespace pa::modules::profibus {

class cProfiBusFilter;

class ProfiBusFilterWidget : public cCommonFilterDlg, public PAModuleForm<Ui::ProfiBusFilterWidget>
{
    Q_OBJECT
public:
    explicit ProfiBusFilterWidget(cProfiBusFilter *filter, QWidget *parent = nullptr);

    // The box of condition k (blob byte 40 + k).
    QCheckBox *conditionBox(int k) const;

public slots:
    void FilterApply() override;
    void FilterUpdate2UI() override;
};

} // namespace pa::modules::profibus
