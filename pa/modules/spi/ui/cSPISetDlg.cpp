#include "pa/modules/spi/ui/cSPISetDlg.h"

#include "pa/modules/spi/SPIModule.h"
#include "widgets/cChannelWidget.h"
#include "widgets/cDetectDataRate.h"
#include "widgets/cThresWidget.h"

#include "ui_cSPISetDlg.h"

namespace pa::modules::spi {

namespace P = SPIParamField;

const char *const SpiIdleUnits[2] = {"us", "ns"};

int cSPISetDlg::GetIdleValue(int iValue)
{
    return (iValue <= 1000 ? iValue : iValue / 1000) / 5;
}

int cSPISetDlg::GetIdleUnit(int iValue)
{
    return iValue <= 1000 ? 1 : 0;
}

cSPISetDlg::cSPISetDlg(cSPIParam *param, QWidget *parent) : cCommonSetDlg(parent), m_param(param)
{
    SetUpForm(this);
    m_param->Validate();
    const quint8 *b = m_param->Blob();

    ui->m_ChannelGridLayout->addWidget(m_channelPanel);
    m_channelPanel->m_protocolTag = 19;
    m_channelPanel->setup(16, 4, 0, m_thresholdPanel, false, false);
    const char *names[4] = {"CLK", "CS", "SDI", "SDO"};
    const int fields[4] = {P::ClkChannel, P::CsChannel, P::SdiChannel, P::SdoChannel};
    for (int row = 0; row < 4; ++row) {
        m_channelPanel->setChannelName(row, QLatin1String(names[row]));
        m_channelPanel->setChannel(row, m_param->Field(fields[row]));
    }

    ui->m_CB_CLK->addItems({QStringLiteral("Rising"), QStringLiteral("Falling")});
    for (int bits = 4; bits <= 8; ++bits)
        ui->m_CB_Bits->addItem(QString::number(bits));
    ui->m_CB_MSB->addItems({QStringLiteral("MSB"), QStringLiteral("LSB")});
    ui->m_CB_CS->addItems({QStringLiteral("Active Low"), QStringLiteral("Active High")});
    ui->m_CB_Speed->addItems({QStringLiteral(" 10 MHz"), QStringLiteral(" 20 MHz"), QStringLiteral(" 50 MHz"),
                              QStringLiteral("100 MHz"), QStringLiteral("200 MHz")});
    ui->m_CB_RpFmt->addItems({QStringLiteral("8 data"), QStringLiteral("All block data")});
    ui->m_CB_MSB->setCurrentIndex(m_param->Field(P::BitOrder));
    ui->m_CB_CS->setCurrentIndex(m_param->Field(P::CsPolarity));
    ui->m_CB_CLK->setCurrentIndex(m_param->Field(P::LatchEdge));
    // Widths above 8 (from a stored blob) show as 8, the widest the panel offers.
    ui->m_CB_Bits->setCurrentIndex(qBound(0, m_param->Field(P::DataBits) - 4, 4));
    ui->m_CB_Speed->setCurrentIndex(m_param->Field(P::SampleRateIndex));
    ui->m_CB_RpFmt->setCurrentIndex(m_param->Field(P::WordWrap));

    const int idle = m_param->Field(P::IdleTime);
    ui->m_SL_Idle->setRange(0, 200);
    ui->m_SL_Idle->setValue(GetIdleValue(idle));
    ui->m_btnIdleUnit->setText(QLatin1String(SpiIdleUnits[GetIdleUnit(idle)]));
    ui->m_edIdleValue->setText(QString::number(ui->m_SL_Idle->value() * 5));
    ui->m_SL_Idle->setValue(0);
    for (QWidget *w : {static_cast<QWidget *>(ui->m_txtIdle), static_cast<QWidget *>(ui->m_edIdleValue),
                       static_cast<QWidget *>(ui->m_btnIdleUnit), static_cast<QWidget *>(ui->m_SL_Idle)})
        w->hide();

    ui->m_ThresGridLayout->addWidget(m_thresholdPanel);
    m_thresholdPanel->setPanelEnabled(b[PAParam::PortFlag] == 0);
    m_thresholdPanel->setThreshold(PAGetLE<quint16>(b, PAParam::ProbeThreshold));
    WatchChildWidgets(this);
}

void cSPISetDlg::on_m_SL_Idle_valueChanged(int value)
{
    ui->m_edIdleValue->setText(QString::number(value * 5));
    m_channelPanel->setChannelEnabled(1, value == 0);
}

void cSPISetDlg::on_m_btnIdleUnit_clicked()
{
    const bool us = ui->m_btnIdleUnit->text() == QLatin1String(SpiIdleUnits[0]);
    ui->m_btnIdleUnit->setText(QLatin1String(SpiIdleUnits[us ? 1 : 0]));
}

int cSPISetDlg::IdleValue() const
{
    const bool us = ui->m_btnIdleUnit->text() == QLatin1String(SpiIdleUnits[0]);
    return ui->m_SL_Idle->value() * (us ? 5000 : 5);
}

void cSPISetDlg::SettingOK()
{
    cDetectDataRate::stopInstance();
    quint8 *b = m_param->Blob();
    b[PAParam::PortFlag] = 0;
    const int fields[4] = {P::ClkChannel, P::CsChannel, P::SdiChannel, P::SdoChannel};
    quint16 mask = 0;
    for (int row = 0; row < 4; ++row) {
        const int ch = m_channelPanel->channel(row);
        m_param->SetField(fields[row], ch);
        if (ch >= 0 && ch < 16)
            mask |= quint16(1u << ch);
    }
    PASetLE<quint16>(b, PAParam::ChannelMask, mask);
    m_param->SetField(P::LatchEdge, ui->m_CB_CLK->currentIndex());
    m_param->SetField(P::CsPolarity, ui->m_CB_CS->currentIndex());
    m_param->SetField(P::DataBits, ui->m_CB_Bits->currentIndex() + 4);
    m_param->SetField(P::BitOrder, ui->m_CB_MSB->currentIndex());
    const int rate = qBound(0, ui->m_CB_Speed->currentIndex(), 4);
    m_param->SetField(P::SampleRateIndex, rate);
    m_param->SetField(P::WordWrap, ui->m_CB_RpFmt->currentIndex());
    m_param->SetSampleRate(SpiSampleRates[rate]);
    m_param->SetField(P::IdleTime, IdleValue());
    m_param->SetField(P::Interface, 3);
    PASetLE<quint16>(b, PAParam::ProbeThreshold, quint16(m_thresholdPanel->threshold()));
    m_param->Validate();
}

void cSPISetDlg::SettingDefault()
{
    for (int row = 0; row < 4; ++row)
        m_channelPanel->setChannel(row, row);
    ui->m_CB_MSB->setCurrentIndex(0);
    ui->m_CB_CLK->setCurrentIndex(0);
    ui->m_CB_Bits->setCurrentIndex(4);
    ui->m_CB_CS->setCurrentIndex(0);
    ui->m_CB_Speed->setCurrentIndex(2);
    ui->m_CB_RpFmt->setCurrentIndex(0);
    ui->m_SL_Idle->setValue(0);
    ui->m_btnIdleUnit->setText(QLatin1String(SpiIdleUnits[0]));
    m_thresholdPanel->setThreshold(1600);
}

} // namespace pa::modules::spi
