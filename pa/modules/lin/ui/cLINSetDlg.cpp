/*
 * Shows the module's settings blob in the panel and writes it back. The constructor validates the
 * blob before it reads any field into a widget. SettingOK carries the widgets' values into the
 * blob and validates again, while SettingDefault changes the widgets alone, so the defaults reach
 * the blob with the next SettingOK.
 */
#include "pa/modules/lin/ui/cLINSetDlg.h"

#include "pa/modules/lin/LINModule.h"
#include "widgets/cChannelWidget.h"
#include "widgets/cDetectDataRate.h"
#include "widgets/cThresWidget.h"

#include "ui_cLINSetDlg.h"

namespace pa::modules::lin {

namespace P = LINParamField;

cLINSetDlg::cLINSetDlg(cLINParam *param, QWidget *parent) : cCommonSetDlg(parent), m_param(param)
{
    SetUpForm(this);
    m_param->Validate();
    const quint8 *b = m_param->Blob();

    // The position of an item is the value stored in its field, for all three boxes, so reordering
    // the items would change the meaning of saved settings.
    ui->m_cb_Polarity->addItems({QStringLiteral("Idle High"), QStringLiteral("Idle Low")});
    ui->m_cb_Chksum->addItems({QStringLiteral("Normal"), QStringLiteral("Enhanced")});
    ui->m_cb_Ver->addItems({QStringLiteral("LIN 2.2/2.1"), QStringLiteral("LIN 2.0"), QStringLiteral("LIN 1.3")});
    ui->m_cb_Polarity->setCurrentIndex(m_param->Field(P::Polarity));
    ui->m_cb_Chksum->setCurrentIndex(m_param->Field(P::Checksum));
    ui->m_cb_Ver->setCurrentIndex(m_param->Field(P::Version));

    ui->m_ChannelGridLayout->addWidget(m_channelPanel);
    m_channelPanel->m_protocolTag = 14;
    m_channelPanel->setup(16, 1, 0, m_thresholdPanel, false, false);
    m_channelPanel->setChannelName(0, QStringLiteral("LIN"));
    m_channelPanel->setChannel(0, m_param->Field(P::Channel));
    m_channelPanel->setupDataRate(QStringLiteral("Baud Rate:"), false, 0);
    // The list of rates ends with a 0, which stops the loop.
    for (const qint32 *r = LinBaudRates; *r; ++r)
        m_channelPanel->addDataRateItem(QString::number(*r));
    m_channelPanel->setDataRate(m_param->Field(P::Baud));

    ui->m_ThresGridLayout->addWidget(m_thresholdPanel);
    m_thresholdPanel->setPanelEnabled(b[PAParam::PortFlag] == 0);
    m_thresholdPanel->setThreshold(PAGetLE<quint16>(b, PAParam::ProbeThreshold));
    WatchChildWidgets(this);
}

void cLINSetDlg::SettingOK()
{
    cDetectDataRate::stopInstance();
    quint8 *b = m_param->Blob();
    b[PAParam::PortFlag] = 0;
    // The bound keeps the shift for the 16-bit channel mask in range: channel 3 gives 0x0008,
    // channel 15 gives 0x8000.
    const int channel = qBound(0, m_channelPanel->channel(0), 15);
    m_param->SetField(P::Channel, channel);
    PASetLE<quint16>(b, PAParam::ChannelMask, quint16(1u << channel));
    m_param->SetField(P::Interface, 5);
    int rate = m_channelPanel->dataRate();
    if (rate < 1 || rate > 1000000)
        rate = 9600;   // a rate the panel could not read keeps the bus's default
    m_param->SetBitRate(quint32(rate));
    // Derived from the bit rate just stored, so SetBitRate has to come first.
    m_param->SetSampleRate(cProtocolParam::SampleRateForBaudRate(m_param->GetBitRate()));
    m_param->SetField(P::Baud, rate);
    m_param->SetField(P::Checksum, ui->m_cb_Chksum->currentIndex());
    m_param->SetField(P::Version, ui->m_cb_Ver->currentIndex());
    m_param->SetField(P::Polarity, ui->m_cb_Polarity->currentIndex());
    PASetLE<quint16>(b, PAParam::ProbeThreshold, quint16(m_thresholdPanel->threshold()));
    // Comes last, so that it checks the complete set of new values.
    m_param->Validate();
}

void cLINSetDlg::SettingDefault()
{
    cDetectDataRate::stopInstance();
    m_channelPanel->setChannel(0, 0);
    ui->m_cb_Polarity->setCurrentIndex(0);
    ui->m_cb_Chksum->setCurrentIndex(0);
    ui->m_cb_Ver->setCurrentIndex(0);
    m_channelPanel->setDataRate(9600);
    m_thresholdPanel->setThreshold(1600);
}

} // namespace pa::modules::lin
