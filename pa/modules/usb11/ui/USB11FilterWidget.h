#pragma once
// The USB 1.1 filter panel: one box per packet type; a ticked box hides
// that type's rows (the hide bytes of the module's 52-byte filter blob).

#include "pa/framework/ui/cCommonSetDlg.h"

#include <QCheckBox>

namespace Ui { class USB11FilterWidget; }

namespace pa::modules::usb11 {

class cUSB11Filter;

class USB11FilterWidget : public cCommonFilterDlg, public PAModuleForm<Ui::USB11FilterWidget>
{
    Q_OBJECT
public:
    explicit USB11FilterWidget(cUSB11Filter *filter, QWidget *parent = nullptr);

    // The box of PID index k (0 SOF .. 9 PRE), null outside.
    QCheckBox *box(int k) const;

public slots:
    void FilterApply() override;
    void FilterUpdate2UI() override;
};

} // namespace pa::modules::usb11
