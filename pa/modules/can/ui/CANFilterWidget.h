#pragma once
// The CAN filter panel: two identifier ranges, frame formats, error rows and
// a data-length range, written into the module's 84-byte filter blob.

#include "pa/framework/ui/cCommonSetDlg.h"

namespace Ui { class CANFilterWidget; }

namespace pa::modules::can {

class cCANFilter;

class CANFilterWidget : public cCommonFilterDlg, public PAModuleForm<Ui::CANFilterWidget>
{
    Q_OBJECT
public:
    explicit CANFilterWidget(cCANFilter *filter, QWidget *parent = nullptr);

public slots:
    void FilterApply() override;
    void FilterUpdate2UI() override;
};

} // namespace pa::modules::can
