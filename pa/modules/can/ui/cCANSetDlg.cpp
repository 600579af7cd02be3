#include "pa/modules/can/ui/cCANSetDlg.h"

#include "pa/modules/can/CANModule.h"
#include "widgets/cChannelWidget.h"
#include "widgets/cDetectDataRate.h"
#include "widgets/cThresWidget.h"

#include "ui_cCANSetDlg.h"

namespace pa::modules::can {

namespace P = CANParamField;

cCANSetDlg::cCANSetDlg(cCANParam *param, QWidget *parent) : cCommonSetDlg(parent), m_param(param)
{
    SetUpForm(this);
    m_param->Validate();
    const quint8 *b = m_param->Blob();
    ui->m_ChannelGridLayout->addWidget(m_channelPanel);
    m_channelPanel->m_protocolTag = 16;
    const bool portOffered = (PAGetLE<qint32>(b, PAParam::StoreStamp) & 2) != 0;
    const bool port = portOffered && m_param->PortFlag();
    m_channelPanel->setup(16, 1, portOffered ? 2 : 0, m_thresholdPanel, port, false);
    if (portOffered)
        m_channelPanel->setExtPortButton(tr("CAN Port"), false, false);
    m_channelPanel->selectExtPort(port);
    m_channelPanel->setInfoText(QStringLiteral("CAN Ver. 2.0B"));
    m_channelPanel->setChannelName(0, tr("CAN"));
    m_channelPanel->setChannel(0, m_param->Field(P::Channel));
    m_channelPanel->setupDataRate(QStringLiteral("Data Rate:"), false, 0);
    m_channelPanel->setDataRate(int(m_param->GetBitRate()));

    ui->m_ThresGridLayout->addWidget(m_thresholdPanel);
    m_thresholdPanel->setPanelEnabled(!port);
    m_thresholdPanel->setThreshold(PAGetLE<quint16>(b, PAParam::ProbeThreshold));

    ui->m_cbCANFD->setChecked(m_param->FdEnabled());
    ui->m_rbISO_CRC->setChecked(m_param->IsoCrc());
    ui->m_rbNon_ISO_CRC->setChecked(!m_param->IsoCrc());
    for (QWidget *w : {static_cast<QWidget *>(ui->m_rbISO_CRC), static_cast<QWidget *>(ui->m_rbNon_ISO_CRC),
                       static_cast<QWidget *>(ui->m_txtKBps), static_cast<QWidget *>(ui->m_txtDataPhase),
                       static_cast<QWidget *>(ui->m_cbDataPhase)})
        connect(ui->m_cbCANFD, &QGroupBox::clicked, w, &QWidget::setEnabled);

    ui->m_sdSamplePoint->setRange(70, 80);
    const int point = m_param->SamplePoint();
    ui->m_sdSamplePoint->setValue(point >= 70 && point <= 80 ? point : 80);
    on_m_sdSamplePoint_sliderMoved(ui->m_sdSamplePoint->value());

    for (int kbps = 500; kbps <= 10000; kbps += 500)
        ui->m_cbDataPhase->addItem(QString::number(kbps));
    ui->m_cbDataPhase->setCurrentIndex(qMax(0, ui->m_cbDataPhase->findText(QString::number(m_param->FdRate()))));
    WatchChildWidgets(this);
}

void cCANSetDlg::SettingOK()
{
    cDetectDataRate::stopInstance();
    Update(m_param);
}

void cCANSetDlg::Update(cCANParam *param)
{
    if (!param)
        return;
    quint8 *b = param->Blob();
    const bool portOffered = (PAGetLE<qint32>(b, PAParam::StoreStamp) & 2) != 0;
    const bool port = portOffered && m_channelPanel->isExtPortSelected();
    b[PAParam::PortFlag] = port ? 1 : 0;
    param->SetField(P::TimingShift, 5);
    const quint32 bitRate = quint32(qBound(1000, m_channelPanel->dataRate(), 10000000));
    param->SetBitRate(bitRate);
    qint32 dataKbps = ui->m_cbDataPhase->currentText().toInt();
    param->SetFdEnabled(ui->m_cbCANFD->isChecked());
    param->SetIsoCrc(ui->m_rbISO_CRC->isChecked());
    param->SetSamplePoint(ui->m_sdSamplePoint->value());
    if (param->FdEnabled() && quint64(dataKbps) * 1000 < bitRate)
        dataKbps = qint32(bitRate / 1000);
    param->SetFdRate(dataKbps);
    param->SetSampleRate(qMin<quint64>(quint64(dataKbps) * 16000ull, 200000000ull));
    const int channel = m_channelPanel->channel(0);
    param->SetField(P::Channel, channel);
    if (port) {
        PASetLE<quint16>(b, PAParam::ChannelMask, 0x8000);
    } else {
        PASetLE<quint16>(b, PAParam::ChannelMask, quint16(1u << (channel & 15)));
        PASetLE<quint16>(b, PAParam::ProbeThreshold, quint16(m_thresholdPanel->threshold()));
    }
}

void cCANSetDlg::SettingDefault()
{
    m_channelPanel->selectExtPort(true);
    m_channelPanel->setChannel(0, 0);
    m_thresholdPanel->setPanelEnabled(false);
    m_thresholdPanel->setThreshold(1600);
    ui->m_cbCANFD->setChecked(false);
    ui->m_rbISO_CRC->setChecked(true);
    ui->m_cbDataPhase->setCurrentText(QStringLiteral("1000"));
}

void cCANSetDlg::on_m_cbCANFD_clicked(bool) {}

void cCANSetDlg::on_m_sdSamplePoint_sliderMoved(int position)
{
    ui->m_txtSamplePoint->setText(QStringLiteral("Sample Point [%1%]").arg(position));
}

} // namespace pa::modules::can
