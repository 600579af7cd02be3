#include "pa/modules/hid_i2c/ui/cHIDOverI2CSetDlg.h"

#include "pa/modules/hid_i2c/HidOverI2CModule.h"
#include "widgets/cChannelWidget.h"
#include "widgets/cDetectDataRate.h"
#include "widgets/cThresWidget.h"

#include "ui_cHIDOverI2CSetDlg.h"

namespace pa::modules::hid_i2c {

namespace P = HidParamField;

cHIDOverI2CSetDlg::cHIDOverI2CSetDlg(cHIDOverI2CParam *param, QWidget *parent)
    : cCommonSetDlg(parent), m_param(param)
{
    SetUpForm(this);
    m_param->Validate();
    const quint8 *b = m_param->Blob();
    const bool port = b[PAParam::PortFlag] != 0;

    ui->m_ChannelGridLayout->addWidget(m_channelPanel);
    m_channelPanel->m_protocolTag = 17;
    m_channelPanel->setup(16, 2, 1, m_thresholdPanel, port, false);
    m_channelPanel->setExtPortButton(QStringLiteral("I2C Port"), false, false);
    m_channelPanel->setInfoText(QStringLiteral("HID Over I2C Ver. 1.0"));
    m_channelPanel->setChannelName(0, QStringLiteral("SCK"));
    m_channelPanel->setChannelName(1, QStringLiteral("SDA"));
    m_channelPanel->selectExtPort(port);
    m_channelPanel->setChannel(0, port ? 0 : m_param->Field(P::SclChannel));
    m_channelPanel->setChannel(1, port ? 1 : m_param->Field(P::SdaChannel));

    ui->m_CB_AddrMode->clear();
    ui->m_CB_AddrMode->addItems({QStringLiteral("7-bit addressing"),
                                 QStringLiteral("8-bit addressing (Include R/W in Address)"),
                                 QStringLiteral("10-bit addressing")});
    ui->m_CB_AddrMode->setCurrentIndex(qBound(0, m_param->AddressMode(), 2));

    ui->m_ThresGridLayout->addWidget(m_thresholdPanel);
    m_thresholdPanel->setPanelEnabled(!port);
    m_thresholdPanel->setThreshold(PAGetLE<quint16>(b, PAParam::ProbeThreshold));

    WatchChildWidgets(this);
}

void cHIDOverI2CSetDlg::SettingOK()
{
    cDetectDataRate::stopInstance();
    quint8 *b = m_param->Blob();
    b[PAParam::OptionByte] &= quint8(~0x40);
    const bool port = m_channelPanel->isExtPortSelected();
    b[PAParam::PortFlag] = port ? 1 : 0;
    // The panel offers the 16 channels the masks can name; a stray number is
    // brought back into them before it is shifted.
    const int scl = qBound(0, m_channelPanel->channel(0), 15);
    const int sda = qBound(0, m_channelPanel->channel(1), 15);
    m_param->SetField(P::SclChannel, scl);
    m_param->SetField(P::SdaChannel, sda);
    PASetLE<quint16>(b, PAParam::ChannelMask, port ? quint16(0xC000) : quint16((1u << sda) | (1u << scl)));
    m_param->SetField(P::AddressMode, qBound(0, ui->m_CB_AddrMode->currentIndex(), 2));
    m_param->SetSampleRate(50000000);
    m_param->SetField(P::FwOption, 5);
    const quint16 mv = quint16(m_thresholdPanel->threshold());
    PASetLE<quint16>(b, PAParam::ProbeThreshold, mv);
    PASetLE<quint16>(b, PAParam::PortThreshold, mv);
    m_param->Validate();
}

void cHIDOverI2CSetDlg::SettingDefault()
{
    m_channelPanel->selectExtPort(true);
    m_channelPanel->setChannel(0, 0);
    m_channelPanel->setChannel(1, 1);
    ui->m_CB_AddrMode->setCurrentIndex(0);
    m_thresholdPanel->setThreshold(1600);
    m_thresholdPanel->setPanelEnabled(true);
}

} // namespace pa::modules::hid_i2c
