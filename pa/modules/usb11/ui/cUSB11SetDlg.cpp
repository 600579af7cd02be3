/*
 * Connects the settings blob with a channel panel and a threshold panel. The constructor fills the
 * panels from the blob, SettingOK writes them back, and SettingDefault changes panel values that
 * reach the blob with the next SettingOK. The blob belongs to the parameter object, which has to
 * outlive the dialog.
 */
#include "pa/modules/usb11/ui/cUSB11SetDlg.h"

#include "pa/modules/common/ui/StorePortChoice.h"
#include "pa/modules/usb11/USB11Module.h"
#include "widgets/cChannelWidget.h"
#include "widgets/cThresWidget.h"

#include "ui_cUSB11SetDlg.h"

namespace pa::modules::usb11 {

namespace P = USB11ParamField;

cUSB11SetDlg::cUSB11SetDlg(cUSB11Param *param, QWidget *parent) : cCommonSetDlg(parent), m_param(param)
{
    SetUpForm(this);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    // Validated before the first read, so the panels are filled from checked fields.
    m_param->Validate();
    quint8 *b = m_param->Blob();
    const bool port = b[PAParam::PortFlag] != 0;

    ui->m_ChannelGridLayout->addWidget(m_channelPanel);
    m_channelPanel->m_protocolTag = 14;
    m_channelPanel->setup(ProtocolChannelGroup(PAGetLE<qint32>(b, PAParam::ProtocolId)), 2, 0, m_thresholdPanel, port,
                          false);
    m_channelPanel->setChannelName(0, tr("Dp"));
    m_channelPanel->setChannelName(1, tr("Dn"));
    m_channelPanel->setChannel(0, m_param->Field(P::DpChannel));
    m_channelPanel->setChannel(1, m_param->Field(P::DnChannel));
    m_channelPanel->setupDataRate(QStringLiteral("Data Rate:"), false, 2);
    m_channelPanel->addDataRateItem(QStringLiteral("12000"));
    m_channelPanel->addDataRateItem(QStringLiteral("1500"));
    m_channelPanel->setDataRate(int(m_param->GetBitRate()));

    ui->m_ThresGridLayout->addWidget(m_thresholdPanel);
    // The threshold can be edited only when the port flag is clear.
    m_thresholdPanel->setPanelEnabled(!port);
    m_thresholdPanel->setThreshold(PAGetLE<quint16>(b, PAParam::ProbeThreshold));
    m_param->SetField(P::FwShift, 6);
    WatchChildWidgets(this);
}

void cUSB11SetDlg::SettingOK()
{
    quint8 *b = m_param->Blob();
    common::ui::StorePortChoice(b, m_channelPanel);
    m_param->SetField(P::DpChannel, m_channelPanel->channel(0));
    m_param->SetField(P::DnChannel, m_channelPanel->channel(1));
    PASetLE<quint16>(b, PAParam::ChannelMask, 0x3FFF);
    const int rate = m_channelPanel->dataRate();
    // A negative rate from the panel becomes 0 before the unsigned conversion, which would
    // otherwise make it a huge value.
    m_param->SetBitRate(quint32(qMax(0, rate)));
    // The rate decides both Speed and the sample rate: 12000000 gives 1 and 200000000, 1500000
    // gives 0 and 100000000.
    const bool full = rate > 2000000;
    m_param->SetField(P::Speed, full ? 1 : 0);
    m_param->SetSampleRate(full ? 200000000 : 100000000);
    m_param->SetField(P::FwShift, 6);
    PASetLE<quint16>(b, PAParam::ProbeThreshold, quint16(m_thresholdPanel->threshold()));
    // Runs last so that it covers all the fields written above.
    m_param->Validate();
}

void cUSB11SetDlg::SettingDefault()
{
    m_channelPanel->setChannel(0, 0);
    m_channelPanel->setChannel(1, 1);
    m_thresholdPanel->setPanelEnabled(true);
    m_thresholdPanel->setThreshold(1600);
}

} // namespace pa::modules::usb11
