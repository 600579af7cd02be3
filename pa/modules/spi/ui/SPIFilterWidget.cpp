#include "pa/modules/spi/ui/SPIFilterWidget.h"

#include "pa/framework/ui/PAFieldCheck.h"
#include "pa/modules/spi/SPIModule.h"

#include "ui_SPIFilterWidget.h"

#include <cstring>

namespace pa::modules::spi {

namespace FF = SPIFilterField;

SPIFilterWidget::SPIFilterWidget(cSPIFilter *filter, QWidget *parent)
    : cCommonFilterDlg(filter, parent), m_spiFilter(filter)
{
    SetUpForm(this);
    // The boxes the filter or the settings read refuse what they cannot mean.
    fieldCheck()->addHexList(ui->m_leSDI, 0xFFFFFFFF, SPIFilterValueCount, QStringLiteral("SDI"), true);
    fieldCheck()->addHexList(ui->m_leSDO, 0xFFFFFFFF, SPIFilterValueCount, QStringLiteral("SDO"), true);
    if (quint8 *b = m_filter ? m_filter->Blob() : nullptr) {
        std::memset(b + FF::SdiValues, 0, size_t(FF::SdiPresent + 2 - FF::SdiValues));
        PASetLE<qint32>(b, FF::HiddenLine, 0);
    }
    ui->m_cbCh->addItems({QStringLiteral("None"), QStringLiteral("SDI"), QStringLiteral("SDO")});
    WatchChildWidgets(this);
}

QVector<qint32> SPIFilterWidget::ParseValues(const QString &text)
{
    QVector<qint32> values;
    quint32 value = 0;
    bool building = false;
    auto finish = [&] {
        if (building && values.size() < SPIFilterValueCount)
            values.append(qint32(value));
        building = false;
        value = 0;
    };
    for (const QChar ch : text) {
        const int digit = (ch >= QLatin1Char('0') && ch <= QLatin1Char('9'))   ? ch.unicode() - '0'
                          : (ch >= QLatin1Char('a') && ch <= QLatin1Char('f')) ? ch.unicode() - 'a' + 10
                          : (ch >= QLatin1Char('A') && ch <= QLatin1Char('F')) ? ch.unicode() - 'A' + 10
                                                                               : -1;
        if (digit < 0) {
            finish();
            continue;
        }
        value = value * 16 + quint32(digit);
        building = true;
    }
    finish();
    return values;
}

void SPIFilterWidget::FilterApply()
{
    quint8 *b = m_filter ? m_filter->Blob() : nullptr;
    if (!b)
        return;
    b[FF::Enabled] = 0;
    const QString texts[2] = {ui->m_leSDI->text(), ui->m_leSDO->text()};
    for (int line = 0; line < 2; ++line) {
        const QVector<qint32> values = ParseValues(texts[line]);
        const int listAt = line ? FF::SdoValues : FF::SdiValues;
        std::memset(b + listAt, 0, 4 * SPIFilterValueCount);
        for (int i = 0; i < values.size(); ++i)
            PASetLE<qint32>(b, listAt + 4 * i, values[i]);
        PASetLE<qint32>(b, line ? FF::SdoCount : FF::SdiCount, qint32(values.size()));
        b[line ? FF::SdoPresent : FF::SdiPresent] = values.isEmpty() ? 0 : 1;
        if (!values.isEmpty())
            b[FF::Enabled] = 1;
    }
    m_spiFilter->sdiText = texts[0];
    m_spiFilter->sdoText = texts[1];
    const int hidden = ui->m_cbCh->currentIndex();
    PASetLE<qint32>(b, FF::HiddenLine, hidden);
    if (hidden != 0)
        b[FF::Enabled] = 1;
    b[FF::NotSdi] = ui->m_ckNotSDI->isChecked() ? 1 : 0;
    b[FF::NotSdo] = ui->m_ckNotSDO->isChecked() ? 1 : 0;
    m_edited[0] = 0;
}

void SPIFilterWidget::FilterUpdate2UI()
{
    if (m_filter && m_filter->IsEnabled()) {
        const quint8 *b = m_filter->Blob();
        ResetChildWidgets(this);
        if (b[FF::SdiPresent]) {
            ui->m_ckNotSDI->setChecked(b[FF::NotSdi] != 0);
            ui->m_leSDI->setText(m_spiFilter->sdiText);
        }
        if (b[FF::SdoPresent]) {
            ui->m_ckNotSDO->setChecked(b[FF::NotSdo] != 0);
            ui->m_leSDO->setText(m_spiFilter->sdoText);
        }
        ui->m_cbCh->setCurrentIndex(qBound(0, PAGetLE<qint32>(b, FF::HiddenLine), 2));
    }
    m_edited[0] = 0;
}

} // namespace pa::modules::spi
