#pragma once
// The SPI filter panel: SDI and SDO value lists with their "Not" choices and
// the line to hide, written into the module's 1084-byte filter blob.

#include "pa/framework/ui/cCommonSetDlg.h"

#include <QString>
#include <QVector>

namespace Ui { class SPIFilterWidget; }

namespace pa::modules::spi {

class cSPIFilter;

class SPIFilterWidget : public cCommonFilterDlg, public PAModuleForm<Ui::SPIFilterWidget>
{
    Q_OBJECT
public:
    explicit SPIFilterWidget(cSPIFilter *filter, QWidget *parent = nullptr);

    // The hexadecimal values of a text, left to right: every run of hex digits
    // is one value, any other character ends it; at most 128 values.
    static QVector<qint32> ParseValues(const QString &text);

public slots:
    void FilterApply() override;
    void FilterUpdate2UI() override;

private:
    cSPIFilter *m_spiFilter;
};

} // namespace pa::modules::spi
