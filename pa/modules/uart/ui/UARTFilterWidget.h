#pragma once
// The UART filter panel: the line whose rows are hidden, written into the
// module's 44-byte filter blob.

#include "pa/framework/ui/cCommonSetDlg.h"

namespace Ui { class UARTFilterWidget; }

namespace pa::modules::uart {

class cUARTFilter;

class UARTFilterWidget : public cCommonFilterDlg
{
    Q_OBJECT
public:
    explicit UARTFilterWidget(cUARTFilter *filter, QWidget *parent = nullptr);
    ~UARTFilterWidget() override;

public slots:
    void FilterApply() override;
    void FilterUpdate2UI() override;

private:
    Ui::UARTFilterWidget *ui;
};

} // namespace pa::modules::uart
