#include "pa/modules/dali/ui/cDALISetDlg.h"

#include "pa/modules/common/ui/StorePortChoice.h"
#include "pa/modules/dali/DALIModule.h"
#include "widgets/cChannelWidget.h"
#include "widgets/cDetectDataRate.h"
#include "widgets/cThresWidget.h"

#include "ui_cDALISetDlg.h"

namespace pa::modules::dali {

namespace P = DALIParamField;

namespace {
bool portOffered(const quint8 *blob) { return (PAGetLE<qint32>(blob, PAParam::StoreStamp) & 1) != 0; }
} // namespace

quint32 cDALISetDlg::ClampBitRate(qint64 rate)
{
    return quint32(qBound<qint64>(1000, rate, 100000000));
}

cDALISetDlg::cDALISetDlg(cDALIParam *param, QWidget *parent) : cCommonSetDlg(parent), m_param(param)
{
    SetUpForm(this);
    m_param->Validate();
    const quint8 *b = m_param->Blob();
    const bool offered = portOffered(b);
    const bool port = offered && b[PAParam::PortFlag] != 0;

    ui->m_ChannelGridLayout->addWidget(m_channelPanel);
    m_channelPanel->m_protocolTag = 13;
    const int group = ProtocolChannelGroup(PAGetLE<qint32>(b, PAParam::ProtocolId));
    if (offered) {
        m_channelPanel->setup(group, 1, 4, m_thresholdPanel, port, false);
        m_channelPanel->setExtPortButton(QStringLiteral("RS485 Tx Port"), false, false);
        m_channelPanel->selectExtPort(port);
    } else {
        m_channelPanel->setup(group, 1, 0, m_thresholdPanel, false, false);
    }
    m_channelPanel->setChannelName(0, QStringLiteral("DALI"));
    m_channelPanel->setChannel(0, m_param->Field(P::Channel));
    // The bus rate as a free entry in bit/s (the panel reports what it shows).
    m_channelPanel->setupDataRate(QStringLiteral("Bit Rate:"), true, 1);
    m_channelPanel->setDataRate(int(m_param->GetBitRate()));

    ui->m_CB_Polarity->clear();
    ui->m_CB_Polarity->addItems({QStringLiteral("D+"), QStringLiteral("D-")});
    ui->m_CB_Polarity->setCurrentIndex(m_param->Field(P::Polarity));
    ui->m_CB_Polarity->setEnabled(!port);

    ui->m_ThresGridLayout->addWidget(m_thresholdPanel);
    m_thresholdPanel->setPanelEnabled(b[PAParam::PortFlag] == 0);
    m_thresholdPanel->setThreshold(PAGetLE<quint16>(b, PAParam::ProbeThreshold));

    connect(m_channelPanel, &cChannelWidget::sig_LAPortSelect, this, &cDALISetDlg::on_ch_widget_la);
    connect(m_channelPanel, &cChannelWidget::sig_ExtPortSelect, this, &cDALISetDlg::on_ch_widget_ext);
    WatchChildWidgets(this);
}

void cDALISetDlg::on_ch_widget_ext() { ui->m_CB_Polarity->setEnabled(false); }

void cDALISetDlg::on_ch_widget_la() { ui->m_CB_Polarity->setEnabled(true); }

void cDALISetDlg::SettingOK()
{
    quint8 *b = m_param->Blob();
    const bool port = common::ui::StorePortChoice(b, m_channelPanel, portOffered(b));
    m_param->SetField(P::Channel, m_channelPanel->channel(0));
    PASetLE<quint16>(b, PAParam::ChannelMask, port ? quint16(0xC000) : quint16(0x7FFF));
    m_param->SetField(P::Polarity, qMax(ui->m_CB_Polarity->currentIndex(), 0));
    const quint32 rate = ClampBitRate(m_channelPanel->dataRate());
    m_param->SetBitRate(rate);
    m_param->SetField(P::BitRateCopy, qint32(rate));
    PASetLE<quint64>(b, PAParam::SampleRate, 1000000);
    m_param->SetField(P::Interface, 6);
    PASetLE<quint16>(b, PAParam::ProbeThreshold, quint16(m_thresholdPanel->threshold()));
    m_param->Validate();
}

void cDALISetDlg::SettingDefault()
{
    cDetectDataRate::stopInstance();
    m_channelPanel->setChannel(0, 0);
    m_thresholdPanel->setPanelEnabled(false);
    m_thresholdPanel->setThreshold(6000);
    ui->m_CB_Polarity->setCurrentIndex(0);
    m_channelPanel->setDataRate(1200);
}

} // namespace pa::modules::dali
