#include "pa/modules/dpaux/ui/cDP_AUXSetDlg.h"

#include "pa/modules/dpaux/DPAUXModule.h"
#include "pa/modules/dpaux/ui/DpVerDlg.h"
#include "widgets/cChannelWidget.h"
#include "widgets/cDetectDataRate.h"
#include "widgets/cThresWidget.h"

#include "ui_cDP_AUXSetDlg.h"

#include <cstring>

namespace pa::modules::dpaux {

namespace F = DPAUXParamField;

// The store stamp's bit that says the instrument offers the protocol port.
constexpr quint32 kPortOffered = 0x40;

cDP_AUXSetDlg::cDP_AUXSetDlg(cDP_AUXParam *param, QWidget *parent) : cCommonSetDlg(parent), m_param(param)
{
    SetUpForm(this);
    m_param->Validate();
    const quint8 *b = m_param->Blob();
    const bool port = m_param->PortFlag();

    ui->m_ChannelGridLayout->addWidget(m_channelPanel);
    m_version = new DpVerDlg(m_param->VersionBlock(), false, this);
    ui->m_VerGridLayout->addWidget(m_version);
    m_channelPanel->m_protocolTag = 12;
    m_channelPanel->setup(ProtocolChannelGroup(PAGetLE<qint32>(b, PAParam::ProtocolId)), 2, 5, m_thresholdPanel, port,
                          false);
    m_channelPanel->setExtPortButton(tr("DP Aux port"), false, false);
    m_channelPanel->setOptionalRowCount(1);
    m_channelPanel->setChannelName(0, tr("Aux"));
    m_channelPanel->setChannelName(1, tr("HPD"));
    m_channelPanel->setChannel(0, port ? 0 : m_param->Field(F::AuxChannel));
    m_channelPanel->setChannel(1, m_param->HpdChannel());
    m_channelPanel->setupDataRate(tr("Data Rate:"), true, 5);
    m_channelPanel->setDataRate(int(m_param->GetBitRate()));
    // The rows, markers and channel line once the channels are in.
    m_channelPanel->UpdateUI();
    if (PAGetLE<quint32>(b, PAParam::StoreStamp) & kPortOffered)
        m_channelPanel->selectExtPort(port);

    ui->m_ThresGridLayout->addWidget(m_thresholdPanel);
    m_thresholdPanel->setPanelEnabled(!port);
    m_thresholdPanel->setThreshold(PAGetLE<quint16>(b, PAParam::ProbeThreshold));
    ui->ckDeatil->setChecked(m_param->ShowDetail());
    m_channelPanel->setRowChecked(1, m_param->HpdEnabled());
    WatchChildWidgets(this);
}

void cDP_AUXSetDlg::SettingOK()
{
    cDetectDataRate::stopInstance();
    quint8 *b = m_param->Blob();
    b[PAParam::OptionByte] &= quint8(~0x40);
    b[PAParam::PortFlag] =
        (PAGetLE<quint32>(b, PAParam::StoreStamp) & kPortOffered) && m_channelPanel->isExtPortSelected() ? 1 : 0;
    m_param->SetField(F::AuxChannel, qBound(0, m_channelPanel->channel(0), 15));
    m_param->SetField(F::HpdChannel, qBound(0, m_channelPanel->channel(1), 15));
    m_param->UpdateChannelMask();
    m_param->SetField(F::Constant6, 6);
    PASetLE<quint16>(b, PAParam::ProbeThreshold, quint16(m_thresholdPanel->threshold()));
    const int rate = m_channelPanel->dataRate();
    if (rate > 0)
        m_param->SetBitRate(quint32(rate));
    m_param->SetSampleRate(200000000);
    b[F::ShowDetail] = ui->ckDeatil->isChecked() ? 1 : 0;
    const QByteArray block = m_version->SaveChoice();
    std::memcpy(m_param->VersionBlock(), block.constData(), size_t(DpVersionField::Size));
    b[F::HpdEnable] = m_channelPanel->areVisibleRowsChecked() ? 1 : 0;
    m_param->Validate();
}

void cDP_AUXSetDlg::SettingDefault()
{
    m_channelPanel->setChannel(0, 0);
    m_channelPanel->setChannel(1, 1);
    m_thresholdPanel->setThreshold(1600);
    ui->ckDeatil->setChecked(true);
    m_channelPanel->setRowChecked(1, false);
}

} // namespace pa::modules::dpaux
