#include "pa/modules/i2s/ui/I2SFilterWidget.h"

#include "pa/modules/i2s/I2SModule.h"

#include "ui_I2SFilterWidget.h"

namespace pa::modules::i2s {

const char *const I2SFilterChannelNames[4] = {"None", "Right", "Left", nullptr};

I2SFilterWidget::I2SFilterWidget(cI2SFilter *filter, QWidget *parent) : cCommonFilterDlg(filter, parent)
{
    SetUpForm(this);
    for (const char *const *n = I2SFilterChannelNames; *n; ++n)
        ui->m_cbFilterCh->addItem(QLatin1String(*n));
    FilterUpdate2UI();
    WatchChildWidgets(this);
}

void I2SFilterWidget::FilterApply()
{
    quint8 *b = m_filter ? m_filter->Blob() : nullptr;
    if (!b)
        return;
    const int choice = ui->m_cbFilterCh->currentIndex();
    PASetLE<qint32>(b, I2SFilterField::HiddenChannel, choice);
    b[I2SFilterField::Enabled] = choice != 0 ? 1 : 0;
    m_edited[0] = 0;
}

void I2SFilterWidget::FilterUpdate2UI()
{
    if (m_filter && m_filter->IsEnabled()) {
        ResetChildWidgets(this);
        const qint32 choice = PAGetLE<qint32>(m_filter->Blob(), I2SFilterField::HiddenChannel);
        ui->m_cbFilterCh->setCurrentIndex(qBound(0, choice, 2));
    }
    m_edited[0] = 0;
}

} // namespace pa::modules::i2s
