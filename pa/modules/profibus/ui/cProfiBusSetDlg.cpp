/*
 * Edits one settings blob through a channel panel, a threshold panel and a polarity box. The
 * constructor validates the blob before reading it into the widgets, and SettingOK writes the
 * widgets back. SettingDefault changes the widgets and writes nothing to the blob itself, so
 * defaults are stored once SettingOK runs. The RS485 port appears as a choice when portOffered
 * finds its bit set in the blob.
 */
#include "pa/modules/profibus/ui/cProfiBusSetDlg.h"

#include "pa/modules/common/ui/StorePortChoice.h"
#include "pa/modules/profibus/ProfibusModule.h"
#include "widgets/cChannelWidget.h"
#include "widgets/cDetectDataRate.h"
#include "widgets/cThresWidget.h"

#include "ui_cProfiBusSetDlg.h"

namespace pa::modules::profibus {

namespace P = ProfiBusParamField;

cProfiBusSetDlg::cProfiBusSetDlg(cProfiBusParam *param, QWidget *parent) : cCommonSetDlg(parent), m_param(param)
{
    SetUpForm(this);
    m_param->Validate();
    quint8 *b = m_param->Blob();
    const bool offered = portOffered();
    // A stored port flag counts here only while the port is offered; otherwise the panel starts on
    // an ordinary channel.
    const bool port = offered && m_param->PortFlag();

    ui->m_ChannelGridLayout->addWidget(m_channelPanel);
    m_channelPanel->m_protocolTag = 14;
    if (offered) {
        m_channelPanel->setup(ProtocolChannelGroup(ProfiBusProtocolId), 1, 4, m_thresholdPanel, port, false);
        m_channelPanel->setExtPortButton(QStringLiteral("RS485 Tx Port"), false, false);
        m_channelPanel->selectExtPort(port);
    } else {
        m_channelPanel->setup(ProtocolChannelGroup(ProfiBusProtocolId), 1, 0, m_thresholdPanel, false, false);
    }
    m_channelPanel->setInfoText(QStringLiteral("ProfiBus Ed. 1.0"));
    m_channelPanel->setChannelName(0, QStringLiteral("ProfiBus"));
    m_channelPanel->setChannel(0, m_param->Field(P::Channel));
    m_channelPanel->setupDataRate(QStringLiteral("Baud Rate:"), false, 0);
    // The rate table ends at an entry whose value is 0, so a new rate must go before it.
    for (const ProfiBusBaudRate *r = ProfiBusBaudRates; r->value; ++r)
        m_channelPanel->addDataRateItem(QLatin1String(r->text));
    m_channelPanel->setDataRate(int(m_param->GetBitRate()));

    ui->m_CB_Polarity->addItems({QStringLiteral("Start bit is Low"), QStringLiteral("Start bit is High")});
    ui->m_CB_Polarity->setCurrentIndex(m_param->Field(P::StartHigh));

    ui->m_ThresGridLayout->addWidget(m_thresholdPanel);
    m_thresholdPanel->setPanelEnabled(!m_param->PortFlag());
    m_thresholdPanel->setThreshold(PAGetLE<quint16>(b, PAParam::ProbeThreshold));
    m_param->SetField(P::Interface, 6);
    WatchChildWidgets(this);
}

QComboBox *cProfiBusSetDlg::polarityBox() const { return ui->m_CB_Polarity; }

bool cProfiBusSetDlg::portOffered() const
{
    return (PAGetLE<qint32>(m_param->Blob(), PAParam::StoreStamp) & 1) != 0;
}

void cProfiBusSetDlg::SettingOK()
{
    quint8 *b = m_param->Blob();
    const bool port = common::ui::StorePortChoice(b, m_channelPanel, portOffered());
    if (port) {
        m_param->SetField(P::Channel, 14);
        // The port choice sets mask bits 14 and 15; an ordinary channel sets bits 0 to 11.
        PASetLE<quint16>(b, PAParam::ChannelMask, 0xC000);
    } else {
        m_param->SetField(P::Channel, m_channelPanel->channel(0));
        PASetLE<quint16>(b, PAParam::ChannelMask, 0x0FFF);
    }
    // A negative rate is stored as 0. The sample rate is ten times the bit rate, so 9600 gives
    // 96000, multiplied in 64 bits so that high rates do not overflow.
    const int rate = qMax(m_channelPanel->dataRate(), 0);
    m_param->SetSampleRate(10ull * quint64(rate));
    m_param->SetBitRate(quint32(rate));
    // Qt reports index -1 when nothing is selected; that is stored as 0, the low start bit.
    m_param->SetField(P::StartHigh, qMax(ui->m_CB_Polarity->currentIndex(), 0));
    m_param->SetField(P::Interface, 6);
    PASetLE<quint16>(b, PAParam::ProbeThreshold, quint16(m_thresholdPanel->threshold()));
}

void cProfiBusSetDlg::SettingDefault()
{
    cDetectDataRate::stopInstance();
    m_channelPanel->selectExtPort(false);
    m_channelPanel->setChannel(0, 0);
    m_channelPanel->setChannelEnabled(0, true);
    ui->m_CB_Polarity->setCurrentIndex(0);
    m_channelPanel->setDataRate(9600);
    m_thresholdPanel->setPanelEnabled(true);
    m_thresholdPanel->setThreshold(1600);
}

} // namespace pa::modules::profibus
