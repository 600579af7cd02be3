#pragma once
// The I2S filter panel: the channel whose rows are hidden, written into the
// module's 44-byte filter blob.

#include "pa/framework/ui/cCommonSetDlg.h"

namespace Ui { class I2SFilterWidget; }

namespace pa::modules::i2s {

class cI2SFilter;

// The combo's choices, ending with null.
extern const char *const I2SFilterChannelNames[4];

class I2SFilterWidget : public cCommonFilterDlg, public PAModuleForm<Ui::I2SFilterWidget>
{
    Q_OBJECT
public:
    explicit I2SFilterWidget(cI2SFilter *filter, QWidget *parent = nullptr);

public slots:
    void FilterApply() override;
    void FilterUpdate2UI() override;
};

} // namespace pa::modules::i2s
