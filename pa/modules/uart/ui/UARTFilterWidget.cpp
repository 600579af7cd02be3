#include "pa/modules/uart/ui/UARTFilterWidget.h"

#include "pa/modules/uart/UARTModule.h"

#include "ui_UARTFilterWidget.h"

namespace pa::modules::uart {

UARTFilterWidget::UARTFilterWidget(cUARTFilter *filter, QWidget *parent)
    : cCommonFilterDlg(filter, parent)
{
    SetUpForm(this);
    ui->m_cbFilterCh->addItems({QStringLiteral("None"), QStringLiteral("Tx"), QStringLiteral("Rx")});
    FilterUpdate2UI();
    WatchChildWidgets(this);
}

void UARTFilterWidget::FilterApply()
{
    quint8 *b = m_filter ? m_filter->Blob() : nullptr;
    if (!b)
        return;
    const int line = ui->m_cbFilterCh->currentIndex();
    PASetLE<qint32>(b, UARTFilterField::HiddenLine, line);
    b[UARTFilterField::Enabled] = line != 0 ? 1 : 0;
    m_edited[0] = 0;
}

void UARTFilterWidget::FilterUpdate2UI()
{
    if (m_filter && m_filter->IsEnabled()) {
        ResetChildWidgets(this);
        const qint32 line = PAGetLE<qint32>(m_filter->Blob(), UARTFilterField::HiddenLine);
        ui->m_cbFilterCh->setCurrentIndex(qBound(0, line, 2));
    }
    m_edited[0] = 0;
}

} // namespace pa::modules::uart
