#pragma once
// The UART filter panel: the line whose rows are hidden, written into the
// module's 44-byte filter blob.

#include "pa/framework/ui/cCommonSetDlg.h"

namespace Ui { class UARTFilterWidget; }

namespace pa::modules::uart {

class cUARTFilter;

class UARTFilterWidget : public cCommonFilterDlg, public PAModuleForm<Ui::UARTFilterWidget>
{
    Q_OBJECT
public:
    explicit UARTFilterWidget(cUARTFilter *filter, QWidget *parent = nullptr);

public slots:
    void FilterApply() override;
    void FilterUpdate2UI() override;
};

} // namespace pa::modules::uart
