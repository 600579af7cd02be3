/*
 * Moves a serial bus's port, channels, baud rate and threshold between the parameter object's blob
 * and the shared panels. Where the channel and baud fields lie comes from the module through
 * m_fields. Showing and storing both ask PortOffered, so a port flag left in the blob has no
 * effect where the port is not offered, and the next store clears it.
 */
#include "pa/modules/common/ui/cSerialBusSetDlg.h"

#include "pa/framework/ProtocolBases.h"
#include "pa/modules/common/ui/StorePortChoice.h"
#include "widgets/cChannelWidget.h"
#include "widgets/cThresWidget.h"

#include <QGridLayout>

namespace pa::modules::common::ui {

// Value 0 of the last entry stops the loop in ShowSerialBus, so a new rate goes before it and
// raises the array's size here and in the header.
const SerialBaudRate SerialBaudRateList[15] = {
    {"110", 110},       {"300", 300},       {"600", 600},       {"1200", 1200},     {"2400", 2400},
    {"4800", 4800},     {"9600", 9600},     {"19200", 19200},   {"38400", 38400},   {"57600", 57600},
    {"115200", 115200}, {"230400", 230400}, {"460800", 460800}, {"921600", 921600}, {"", 0}};

cSerialBusSetDlg::cSerialBusSetDlg(cProtocolParam *param, const Fields &fields, QWidget *parent)
    : cCommonSetDlg(parent), m_serialParam(param), m_fields(fields)
{
}

// A stamp of 3 offers the port, one of 2 does not.
bool cSerialBusSetDlg::PortOffered() const
{
    return (PAGetLE<qint32>(m_serialParam->Blob(), PAParam::StoreStamp) & 1) != 0;
}

void cSerialBusSetDlg::ShowSerialBus(QGridLayout *channels, QGridLayout *thresholds)
{
    const quint8 *b = m_serialParam->Blob();
    const bool offered = PortOffered();
    const bool port = offered && b[PAParam::PortFlag] != 0;

    channels->addWidget(m_channelPanel);
    m_channelPanel->m_protocolTag = 22;
    m_channelPanel->setup(16, 2, offered ? 3 : 0, m_thresholdPanel, port, false);
    if (offered)
        m_channelPanel->setExtPortButton(QStringLiteral("RS485 Port"), true, false);
    m_channelPanel->selectExtPort(port);
    m_channelPanel->setChannelName(0, tr("Tx"));
    m_channelPanel->setChannelName(1, tr("Rx"));
    m_channelPanel->setChannel(0, PAGetLE<qint32>(b, m_fields.tx));
    m_channelPanel->setChannel(1, PAGetLE<qint32>(b, m_fields.rx));
    m_channelPanel->setupDataRate(QStringLiteral("Baud Rate:"), false, 0);
    for (const SerialBaudRate *r = SerialBaudRateList; r->value; ++r)
        m_channelPanel->addDataRateItem(QLatin1String(r->text));
    m_channelPanel->setDataRate(PAGetLE<qint32>(b, m_fields.baud));

    thresholds->addWidget(m_thresholdPanel);
    m_thresholdPanel->setPanelEnabled(!port);
    m_thresholdPanel->setThreshold(PAGetLE<quint16>(b, PAParam::ProbeThreshold));
}

// The rate is answered as the panel gives it, even when negative; the bit and sample rates are
// then set from 0.
int cSerialBusSetDlg::StoreSerialBus()
{
    quint8 *b = m_serialParam->Blob();
    const bool port = StorePortChoice(b, m_channelPanel, PortOffered());
    const int tx = m_channelPanel->channel(0);
    const int rx = m_channelPanel->channel(1);
    PASetLE<qint32>(b, m_fields.tx, tx);
    PASetLE<qint32>(b, m_fields.rx, rx);
    // Tx 0 and Rx 1 give 0x0003; the port gives the top two bits whatever the channels are.
    PASetLE<quint16>(b, PAParam::ChannelMask, port ? quint16(0xC000) : quint16((1u << rx) | (1u << tx)));
    const int rate = m_channelPanel->dataRate();
    m_serialParam->SetBitRate(quint32(qMax(rate, 0)));
    m_serialParam->SetSampleRate(cProtocolParam::SampleRateForBaudRate(quint32(qMax(rate, 0))));
    PASetLE<quint16>(b, PAParam::ProbeThreshold, quint16(m_thresholdPanel->threshold()));
    return rate;
}

// Changes the panels alone; the blob keeps its values until StoreSerialBus.
void cSerialBusSetDlg::DefaultSerialBus(bool port)
{
    m_channelPanel->selectExtPort(port);
    m_channelPanel->setChannel(0, 0);
    m_channelPanel->setChannel(1, 1);
    m_channelPanel->setDataRate(9600);
    m_thresholdPanel->setPanelEnabled(false);
    m_thresholdPanel->setThreshold(1600);
}

} // namespace pa::modules::common::ui
