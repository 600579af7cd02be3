#include "pa/modules/smbus/ui/cSMBusSetDlg.h"

#include "la/trigger/protocols/pmbus/PMBusClause.h"
#include "la/trigger/protocols/smbus/SMBusClause.h"
#include "la/trigger/protocols/i2c/ui/cSetClkStretchingDlg.h"
#include "pa/modules/smbus/SMBusModule.h"
#include "widgets/cChannelWidget.h"
#include "widgets/cDetectDataRate.h"
#include "widgets/cThresWidget.h"

#include "ui_cSMBusSetDlg.h"

#include <cstring>
#include <memory>

namespace pa::modules::smbus {

namespace P = SMBusParamField;

cSMBusSetDlg::cSMBusSetDlg(cSMBusParam *param, QWidget *parent)
    : cSMBusSetDlg(param, QStringLiteral("SMBus Ver. 3.1"), QStringLiteral("SMBus PEC"), parent)
{
    m_pmbus = false;
}

cSMBusSetDlg::cSMBusSetDlg(cSMBusParam *param, const QString &info, const QString &pecText, QWidget *parent)
    : cCommonSetDlg(parent), m_param(param), m_pmbus(true)
{
    SetUpForm(this);
    m_param->Validate();
    quint8 *b = m_param->Blob();
    const bool port = b[PAParam::PortFlag] != 0;

    ui->m_ChannelGridLayout->addWidget(m_channelPanel);
    m_channelPanel->m_protocolTag = 17;
    m_channelPanel->setup(16, 2, 1, m_thresholdPanel, port, false);
    m_channelPanel->setExtPortButton(tr("I2C Port"), true, true);
    m_channelPanel->setInfoText(info);
    m_channelPanel->setChannelName(0, tr("SCK"));
    m_channelPanel->setChannelName(1, tr("SDA"));
    m_channelPanel->selectExtPort(port);
    m_channelPanel->setChannel(0, port ? 0 : m_param->Field(P::SclChannel));
    m_channelPanel->setChannel(1, port ? 1 : m_param->Field(P::SdaChannel));

    ui->m_CB_AddrMode->clear();
    ui->m_CB_AddrMode->addItems({QStringLiteral("7-bit addressing"),
                                 QStringLiteral("8-bit addressing (Include R/W in Address)")});
    ui->m_CB_AddrMode->setCurrentIndex(m_param->AddressMode() == 1 ? 1 : 0);
    ui->m_CK_PEC->setText(pecText);
    ui->m_CK_PEC->setChecked(m_param->PecOn());

    ui->m_ThresGridLayout->addWidget(m_thresholdPanel);
    m_thresholdPanel->setPanelEnabled(!port);
    m_thresholdPanel->setThreshold(PAGetLE<quint16>(b, PAParam::ProbeThreshold));

    const bool stretch = b[P::StretchEnabled] != 0;
    ui->ckClkStretching->setChecked(stretch);
    ui->bnClkStretching->setEnabled(stretch);
    if (!stretch)
        clearStretchChecks();
    WatchChildWidgets(this);
}

void cSMBusSetDlg::clearStretchChecks()
{
    quint8 *b = m_param->Blob();
    b[P::StretchCheck] = 0;
    b[P::TimeoutCheck] = 0;
    b[P::ViolationCheck] = 0;
}

void cSMBusSetDlg::SettingOK()
{
    cDetectDataRate::stopInstance();
    quint8 *b = m_param->Blob();
    b[PAParam::OptionByte] &= quint8(~0x40);
    const bool port = m_channelPanel->isExtPortSelected();
    b[PAParam::PortFlag] = port ? 1 : 0;
    // The panel offers the 16 channels the masks can name; a stray number is
    // brought back into them before it is shifted.
    const int scl = port ? 14 : qBound(0, m_channelPanel->channel(0), 15);
    const int sda = port ? 15 : qBound(0, m_channelPanel->channel(1), 15);
    m_param->SetField(P::SclChannel, scl);
    m_param->SetField(P::SdaChannel, sda);
    PASetLE<quint16>(b, PAParam::ChannelMask, port ? quint16(0xC000) : quint16((1u << sda) | (1u << scl)));
    m_param->SetField(P::AddressMode, ui->m_CB_AddrMode->currentIndex() == 1 ? 1 : 0);
    m_param->SetSampleRate(50000000);
    m_param->SetField(P::Pec, ui->m_CK_PEC->isChecked() ? 1 : 0);
    m_param->SetField(P::FwOption, 5);
    const quint16 mv = quint16(m_thresholdPanel->threshold());
    PASetLE<quint16>(b, PAParam::ProbeThreshold, mv);
    PASetLE<quint16>(b, PAParam::PortThreshold, mv);
    b[P::StretchEnabled] = ui->ckClkStretching->isChecked() ? 1 : 0;
    m_param->Validate();
}

void cSMBusSetDlg::SettingDefault()
{
    m_channelPanel->selectExtPort(true);
    m_channelPanel->setChannel(0, 0);
    m_channelPanel->setChannel(1, 1);
    ui->m_CB_AddrMode->setCurrentIndex(0);
    ui->m_CK_PEC->setChecked(false);
    m_thresholdPanel->setThreshold(1600);
    m_thresholdPanel->setPanelEnabled(true);
    ui->ckClkStretching->setChecked(false);
    ui->bnClkStretching->setEnabled(false);
    clearStretchChecks();
}

void cSMBusSetDlg::on_ckClkStretching_clicked(bool checked)
{
    ui->bnClkStretching->setEnabled(checked);
    if (checked)
        on_bnClkStretching_clicked();
    else
        clearStretchChecks();
}

void cSMBusSetDlg::on_bnClkStretching_clicked()
{
    // The trigger's clock-stretching dialog on a clause of its own that
    // carries the settings' four values; they come back only when accepted.
    quint8 *b = m_param->Blob();
    auto record = std::make_unique<TRIG_RECORD>();
    std::memset(static_cast<void *>(record.get()), 0, sizeof(TRIG_RECORD));
    std::unique_ptr<I2CFamilyClause> clause;
    if (m_pmbus)
        clause = std::make_unique<PMBus_ClauseStruct>(record.get());
    else
        clause = std::make_unique<SMBus_ClauseStruct>(record.get());
    clause->fClkStretching = b[P::StretchCheck] != 0;
    clause->fTimeoutCheck = b[P::TimeoutCheck] != 0;
    clause->fViolationCheck = b[P::ViolationCheck] != 0;
    clause->iTimeoutNs = m_param->Field(P::TimeoutNs);
    auto dlg = std::make_unique<cSetClkStretchingDlg>(
        clause.get(), m_pmbus ? cSetClkStretchingDlg::KindPMBus : cSetClkStretchingDlg::KindSMBus, this);
    dlg->setWindowTitle(tr("Clock Stretching Settings"));
    if (dlg->exec() != QDialog::Accepted)
        return;
    b[P::StretchCheck] = clause->fClkStretching ? 1 : 0;
    b[P::TimeoutCheck] = clause->fTimeoutCheck ? 1 : 0;
    b[P::ViolationCheck] = clause->fViolationCheck ? 1 : 0;
    m_param->SetField(P::TimeoutNs, clause->iTimeoutNs);
}

} // namespace pa::modules::smbus
