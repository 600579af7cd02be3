#include "pa/modules/modbus/ui/cMODBUSSetDlg.h"

#include "pa/modules/modbus/MODBUSModule.h"
#include "widgets/cChannelWidget.h"
#include "widgets/cDetectDataRate.h"
#include "widgets/cThresWidget.h"

#include "ui_cMODBUSSetDlg.h"

#include <QRegularExpression>

namespace pa::modules::modbus {

namespace P = MODBUSParamField;

const ModbusBaudRate ModbusBaudRateList[15] = {
    {"110", 110},       {"300", 300},       {"600", 600},       {"1200", 1200},     {"2400", 2400},
    {"4800", 4800},     {"9600", 9600},     {"19200", 19200},   {"38400", 38400},   {"57600", 57600},
    {"115200", 115200}, {"230400", 230400}, {"460800", 460800}, {"921600", 921600}, {"", 0}};

cMODBUSSetDlg::cMODBUSSetDlg(cMODBUSParam *param, QWidget *parent)
    : cCommonSetDlg(parent), m_param(param)
{
    SetUpForm(this);
    m_param->Validate();
    quint8 *b = m_param->Blob();
    const bool offered = portOffered();
    const bool port = offered && b[PAParam::PortFlag] != 0;

    ui->m_ChannelGridLayout->addWidget(m_channelPanel);
    m_channelPanel->m_protocolTag = 22;
    m_channelPanel->setup(16, 2, offered ? 3 : 0, m_thresholdPanel, port, false);
    if (offered) {
        m_channelPanel->setExtPortButton(QStringLiteral("RS485 Port"), true, false);
        ui->cbInterface->addItems({QStringLiteral("Two-Wire"), QStringLiteral("Four-Wire")});
        ui->cbInterface->setCurrentIndex(m_param->Field(P::Interface));
    } else {
        ui->lbInterface->hide();
        ui->cbInterface->hide();
        ui->lbTimeout3->setText(QStringLiteral("return to TX state. (when Channel TX = RX)"));
    }
    m_channelPanel->selectExtPort(port);
    m_channelPanel->setChannelName(0, tr("Tx"));
    m_channelPanel->setChannelName(1, tr("Rx"));
    m_channelPanel->setChannel(0, m_param->Field(P::TxChannel));
    m_channelPanel->setChannel(1, m_param->Field(P::RxChannel));
    m_channelPanel->setupDataRate(QStringLiteral("Baud Rate:"), false, 0);
    for (const ModbusBaudRate *r = ModbusBaudRateList; r->value; ++r)
        m_channelPanel->addDataRateItem(QLatin1String(r->text));
    m_channelPanel->setDataRate(m_param->Field(P::Baud));

    ui->m_cb_Mode->addItems({QStringLiteral("RTU"), QStringLiteral("RTU N-8-1"), QStringLiteral("ASCII")});
    ui->m_cb_Polarity->addItems({QStringLiteral("Idle High"), QStringLiteral("Idle Low")});
    ui->m_cb_DataBits->addItems({QStringLiteral("7"), QStringLiteral("8"), QStringLiteral("9")});
    ui->m_cb_Parity->addItems({QStringLiteral("None"), QStringLiteral("Odd"), QStringLiteral("Even")});
    ui->m_cb_Mode->setCurrentIndex(m_param->Field(P::Mode));
    ui->m_cb_DataBits->setCurrentIndex(qBound(0, m_param->Field(P::DataBits) - 3, 2));
    ui->m_cb_Parity->setCurrentIndex(m_param->Field(P::Parity));
    ui->m_cb_SBits->setCurrentIndex(m_param->Field(P::StopBits));
    ui->m_cb_SBits->hide();
    ui->label_11->hide();
    ui->m_cb_Polarity->setCurrentIndex(m_param->Field(P::Polarity));

    ui->m_ThresGridLayout->addWidget(m_thresholdPanel);
    m_thresholdPanel->setPanelEnabled(!port);
    m_thresholdPanel->setThreshold(PAGetLE<quint16>(b, PAParam::ProbeThreshold));
    ui->leTimeOut->setText(QString::number(m_param->Field(P::TimeOut)));

    // Settings from before the row-break fields get their defaults now.
    if (m_param->Field(P::RowLength) == 0)
        m_param->SetField(P::RowLength, 2);
    m_param->RepairRowBreak();

    connect(m_channelPanel, &cChannelWidget::sig_ChUpdate, this, &cMODBUSSetDlg::on_SpinValueChanged);
    connect(m_channelPanel, &cChannelWidget::sig_LAPortSelect, this, &cMODBUSSetDlg::on_LAPortSelect);
    connect(m_channelPanel, &cChannelWidget::sig_ExtPortSelect, this, &cMODBUSSetDlg::on_ExtPortSelect);
    on_SpinValueChanged();
    WatchChildWidgets(this);
}

bool cMODBUSSetDlg::portOffered() const
{
    return (PAGetLE<qint32>(m_param->Blob(), PAParam::StoreStamp) & 1) != 0;
}

void cMODBUSSetDlg::EnableTimeoutControls(bool on)
{
    for (QWidget *w : {static_cast<QWidget *>(ui->lbTimeout1), static_cast<QWidget *>(ui->leTimeOut),
                       static_cast<QWidget *>(ui->lbTimeout2), static_cast<QWidget *>(ui->lbTimeout3)})
        w->setEnabled(on);
}

void cMODBUSSetDlg::on_SpinValueChanged()
{
    if (portOffered() && m_channelPanel->isExtPortSelected())
        EnableTimeoutControls(ui->cbInterface->currentIndex() == 0);
    else
        EnableTimeoutControls(m_channelPanel->channel(0) == m_channelPanel->channel(1));
}

void cMODBUSSetDlg::on_cbInterface_currentIndexChanged(int index)
{
    EnableTimeoutControls(ui->cbInterface->isEnabled() && index == 0);
}

void cMODBUSSetDlg::on_ExtPortSelect()
{
    ui->lbInterface->setEnabled(true);
    ui->cbInterface->setEnabled(true);
    on_SpinValueChanged();
}

void cMODBUSSetDlg::on_LAPortSelect()
{
    ui->lbInterface->setEnabled(false);
    ui->cbInterface->setEnabled(false);
    on_SpinValueChanged();
}

void cMODBUSSetDlg::on_leTimeOut_textChanged(const QString &text)
{
    static const QRegularExpression notDigit(QStringLiteral("[^0123456789]"));
    QString t = text;
    t.remove(notDigit);
    t = t.left(5);
    if (t != text)
        ui->leTimeOut->setText(t);
}

void cMODBUSSetDlg::SettingOK()
{
    cDetectDataRate::stopInstance();
    quint8 *b = m_param->Blob();
    b[PAParam::OptionByte] &= quint8(~0x40);
    const bool port = portOffered() && m_channelPanel->isExtPortSelected();
    b[PAParam::PortFlag] = port ? 1 : 0;
    const int tx = m_channelPanel->channel(0);
    const int rx = m_channelPanel->channel(1);
    m_param->SetField(P::TxChannel, tx);
    m_param->SetField(P::RxChannel, rx);
    PASetLE<quint16>(b, PAParam::ChannelMask, port ? quint16(0xC000) : quint16((1u << rx) | (1u << tx)));
    m_param->SetField(P::Selector, 5);
    const int rate = m_channelPanel->dataRate();
    m_param->SetBitRate(quint32(qMax(rate, 0)));
    m_param->SetSampleRate(cProtocolParam::SampleRateForBaudRate(quint32(qMax(rate, 0))));
    m_param->SetField(P::Baud, rate);
    PASetLE<quint16>(b, PAParam::ProbeThreshold, quint16(m_thresholdPanel->threshold()));
    m_param->SetField(P::Mode, ui->m_cb_Mode->currentIndex());
    m_param->SetField(P::Polarity, ui->m_cb_Polarity->currentIndex());
    m_param->SetField(P::DataBits, ui->m_cb_DataBits->currentIndex() + 3);
    m_param->SetField(P::Parity, ui->m_cb_Parity->currentIndex());
    m_param->SetField(P::TimeOut, ui->leTimeOut->text().toInt());
    m_param->SetField(P::Interface, qMax(0, ui->cbInterface->currentIndex()));
    m_param->Validate();
}

void cMODBUSSetDlg::SettingDefault()
{
    m_channelPanel->selectExtPort(true);
    m_channelPanel->setChannel(0, 0);
    m_channelPanel->setChannel(1, 1);
    ui->m_cb_Mode->setCurrentIndex(0);
    ui->m_cb_Parity->setCurrentIndex(0);
    ui->m_cb_Polarity->setCurrentIndex(0);
    m_channelPanel->setDataRate(9600);
    ui->m_cb_Mode->setEnabled(true);
    ui->m_cb_Parity->setEnabled(true);
    ui->m_cb_DataBits->setCurrentIndex(1);
    m_thresholdPanel->setPanelEnabled(false);
    m_thresholdPanel->setThreshold(1600);
    ui->leTimeOut->setText(QStringLiteral("1000"));
    ui->lbInterface->setEnabled(true);
    ui->cbInterface->setEnabled(true);
    ui->cbInterface->setCurrentIndex(0);
    on_SpinValueChanged();
}

} // namespace pa::modules::modbus
