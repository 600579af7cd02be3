#pragma once
// The I2C filter panel: address, 10-bit address, acknowledge, direction and
// data-pattern conditions, written into the module's 124-byte filter blob.

#include "pa/framework/ui/cCommonSetDlg.h"

#include <QString>

namespace Ui { class I2CFilterWidget; }

namespace pa::modules::i2c {

class cI2CFilter;

class I2CFilterWidget : public cCommonFilterDlg, public PAModuleForm<Ui::I2CFilterWidget>
{
    Q_OBJECT
public:
    explicit I2CFilterWidget(cI2CFilter *filter, QWidget *parent = nullptr);

    // Parses up to 8 hexadecimal bytes (parts that are no number or above
    // 255 are skipped) into the 8-entry pattern; answers the length stored.
    static int QStr2QUI32Buf(const QString &text, qint32 pattern[8]);
    static QString QUI32Buf2QStr(const qint32 pattern[8], int length);

public slots:
    void FilterApply() override;
    void FilterUpdate2UI() override;
};

} // namespace pa::modules::i2c
