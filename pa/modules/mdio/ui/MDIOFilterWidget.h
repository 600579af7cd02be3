#pragma once
// The MDIO filter panel ("Hide Items"): PHY address, register or device
// address and data or address conditions (each with "Not") and the
// operations to hide, written into the module's 92-byte filter blob.

#include "pa/framework/ui/cCommonSetDlg.h"

namespace Ui { class MDIOFilterWidget; }

namespace pa::modules::mdio {

class cMDIOFilter;

class MDIOFilterWidget : public cCommonFilterDlg, public PAModuleForm<Ui::MDIOFilterWidget>
{
    Q_OBJECT
public:
    explicit MDIOFilterWidget(cMDIOFilter *filter, QWidget *parent = nullptr);

public slots:
    void FilterApply() override;
    void FilterUpdate2UI() override;
};

} // namespace pa::modules::mdio
