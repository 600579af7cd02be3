/*
 * Fills the MDIO settings dialog from a borrowed parameter object and writes the choices back to
 * it. The constructor validates the parameters before reading them, loads the widgets and only
 * then starts watching them. SettingOK is the step that stores the choices in the blob;
 * SettingDefault changes widgets alone, so its values reach the parameters only through a later
 * SettingOK.
 */
#include "pa/modules/mdio/ui/cMDIOSetDlg.h"

#include "pa/modules/mdio/MDIOModule.h"
#include "widgets/cChannelWidget.h"
#include "widgets/cDetectDataRate.h"
#include "widgets/cThresWidget.h"

#include "ui_cMDIOSetDlg.h"

namespace pa::modules::mdio {

namespace P = MDIOParamField;

cMDIOSetDlg::cMDIOSetDlg(cMDIOParam *param, QWidget *parent) : cCommonSetDlg(parent), m_param(param)
{
    SetUpForm(this);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    m_param->Validate();
    const quint8 *b = m_param->Blob();

    ui->m_ChannelGridLayout->addWidget(m_channelPanel);
    m_channelPanel->m_protocolTag = 12;
    m_channelPanel->setup(16, 2, 0, m_thresholdPanel, false, false);
    m_channelPanel->setChannelName(0, QStringLiteral("MDC"));
    m_channelPanel->setChannelName(1, QStringLiteral("MDIO"));
    m_channelPanel->setChannel(0, m_param->Field(P::MdcChannel));
    m_channelPanel->setChannel(1, m_param->Field(P::MdioChannel));

    ui->m_ckBypassTAErr->setChecked(b[P::BypassTa] != 0);
    ui->spPreambleBits->setValue(m_param->Field(P::PreambleBits));
    ui->m_cbSampleRate->addItems({QStringLiteral("50 MHz"), QStringLiteral("200 MHz")});
    const quint64 rate = PAGetLE<quint64>(b, PAParam::SampleRate);
    // Any stored rate other than the second table entry selects index 0, so an unknown rate shows
    // as 50 MHz.
    ui->m_cbSampleRate->setCurrentIndex(rate == MdioSampleRates[1] ? 1 : 0);

    ui->m_ThresGridLayout->addWidget(m_thresholdPanel);
    m_thresholdPanel->setPanelEnabled(b[PAParam::PortFlag] == 0);
    m_thresholdPanel->setThreshold(PAGetLE<quint16>(b, PAParam::ProbeThreshold));
    WatchChildWidgets(this);
}

void cMDIOSetDlg::SettingOK()
{
    cDetectDataRate::stopInstance();
    quint8 *b = m_param->Blob();
    const int mdc = m_channelPanel->channel(0);
    const int mdio = m_channelPanel->channel(1);
    m_param->SetField(P::MdcChannel, mdc);
    m_param->SetField(P::MdioChannel, mdio);
    // One bit per channel: MDC on 0 and MDIO on 1 give 0x0003, and the same channel for both
    // leaves a single bit.
    PASetLE<quint16>(b, PAParam::ChannelMask, quint16((1u << mdio) | (1u << mdc)));
    b[P::BypassTa] = ui->m_ckBypassTAErr->isChecked() ? 1 : 0;
    m_param->SetField(P::PreambleBits, ui->spPreambleBits->value());
    b[PAParam::PortFlag] = 0;
    m_param->SetField(P::Mode, 6);
    PASetLE<quint16>(b, PAParam::ProbeThreshold, quint16(m_thresholdPanel->threshold()));
    // With nothing selected the index is -1; qBound turns it into 0 and keeps the table access in
    // range.
    PASetLE<quint64>(b, PAParam::SampleRate, MdioSampleRates[qBound(0, ui->m_cbSampleRate->currentIndex(), 1)]);
    b[PAParam::ModuleByte] = MDIOTextLayoutMark;
}

void cMDIOSetDlg::SettingDefault()
{
    m_channelPanel->setChannel(0, 0);
    m_channelPanel->setChannel(1, 1);
    m_thresholdPanel->setThreshold(1600);
    ui->m_ckBypassTAErr->setChecked(true);
    ui->spPreambleBits->setValue(32);
}

} // namespace pa::modules::mdio
