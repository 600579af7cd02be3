#include "pa/modules/i2s/ui/cI2SSetDlg.h"

#include "pa/modules/i2s/I2SModule.h"
#include "widgets/cChannelWidget.h"
#include "widgets/cDetectDataRate.h"
#include "widgets/cThresWidget.h"

#include "ui_cI2SSetDlg.h"

namespace pa::modules::i2s {

namespace P = I2SParamField;

cI2SSetDlg::cI2SSetDlg(cI2SParam *param, QWidget *parent) : cCommonSetDlg(parent), m_param(param)
{
    SetUpForm(this);
    m_param->Validate();
    const quint8 *b = m_param->Blob();

    ui->m_ChannelGridLayout->addWidget(m_channelPanel);
    m_channelPanel->m_protocolTag = 11;
    m_channelPanel->setup(16, 3, 0, m_thresholdPanel, false, false);
    const char *names[3] = {"CLK", "WS", "Data"};
    const int fields[3] = {P::ClkChannel, P::WsChannel, P::DataChannel};
    for (int row = 0; row < 3; ++row) {
        m_channelPanel->setChannelName(row, QLatin1String(names[row]));
        m_channelPanel->setChannel(row, m_param->Field(fields[row]));
    }

    ui->m_CB_PCM->addItems({QStringLiteral("I2S"), QStringLiteral("Left justified"), QStringLiteral("TDM"),
                            QStringLiteral("PCM")});
    ui->m_CB_Speed->addItems({QStringLiteral("2 Mhz"), QStringLiteral("10 MHz"), QStringLiteral("50 MHz")});
    ui->m_CB_CLK->addItems({QStringLiteral("Rising Latch"), QStringLiteral("Falling Latch")});
    for (int bits = 1; bits <= 32; ++bits)
        ui->m_CB_Bits->addItem(QString::number(bits));
    for (int shift = 0; shift <= 15; ++shift)
        ui->m_CB_Shift->addItem(QString::number(shift));
    ui->m_CB_LSB->addItems({QStringLiteral("MSB"), QStringLiteral("LSB")});
    ui->m_CB_PCM->setCurrentIndex(m_param->Field(P::Format));
    ui->m_CB_Speed->setCurrentIndex(m_param->Field(P::ClockRange));
    ui->m_CB_CLK->setCurrentIndex(m_param->Field(P::LatchEdge));
    ui->m_CB_Bits->setCurrentIndex(m_param->Field(P::WordLength));
    ui->m_CB_LSB->setCurrentIndex(m_param->Field(P::BitOrder));
    // The bit shift has no stored field: its row stays hidden.
    for (QWidget *w : {static_cast<QWidget *>(ui->label_Shift), static_cast<QWidget *>(ui->m_CB_Shift),
                       static_cast<QWidget *>(ui->label_LSB), static_cast<QWidget *>(ui->m_CB_LSB)})
        w->hide();

    ui->m_ThresGridLayout->addWidget(m_thresholdPanel);
    m_thresholdPanel->setPanelEnabled(b[PAParam::PortFlag] == 0);
    m_thresholdPanel->setThreshold(PAGetLE<quint16>(b, PAParam::ProbeThreshold));
    WatchChildWidgets(this);
}

void cI2SSetDlg::SettingOK()
{
    cDetectDataRate::stopInstance();
    quint8 *b = m_param->Blob();
    b[PAParam::PortFlag] = 0;
    const int clk = m_channelPanel->channel(0);
    const int ws = m_channelPanel->channel(1);
    const int data = m_channelPanel->channel(2);
    m_param->SetField(P::ClkChannel, clk);
    m_param->SetField(P::WsChannel, ws);
    m_param->SetField(P::DataChannel, data);
    PASetLE<quint16>(b, PAParam::ChannelMask, quint16((1u << data) | (1u << ws) | (1u << clk)));
    m_param->SetField(P::BitOrder, ui->m_CB_LSB->currentIndex());
    m_param->SetField(P::LatchEdge, ui->m_CB_CLK->currentIndex());
    m_param->SetField(P::Format, ui->m_CB_PCM->currentIndex());
    m_param->SetField(P::WordLength, ui->m_CB_Bits->currentIndex());
    const int range = qBound(0, ui->m_CB_Speed->currentIndex(), 2);
    m_param->SetField(P::ClockRange, range);
    m_param->SetField(P::AlwaysOne, 1);
    PASetLE<quint64>(b, PAParam::SampleRate, I2SClockRangeRates[range]);
    m_param->SetField(P::Interface, 6);
    PASetLE<quint16>(b, PAParam::ProbeThreshold, quint16(m_thresholdPanel->threshold()));
}

void cI2SSetDlg::SettingDefault()
{
    m_channelPanel->setChannel(0, 0);
    m_channelPanel->setChannel(1, 1);
    m_channelPanel->setChannel(2, 2);
    ui->m_CB_LSB->setCurrentIndex(0);
    ui->m_CB_CLK->setCurrentIndex(0);
    ui->m_CB_PCM->setCurrentIndex(0);
    ui->m_CB_Shift->setCurrentIndex(0);
    ui->m_CB_Bits->setCurrentIndex(15);
    ui->m_CB_Speed->setCurrentIndex(0);
    m_thresholdPanel->setThreshold(1600);
}

} // namespace pa::modules::i2s
