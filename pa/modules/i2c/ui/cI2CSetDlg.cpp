#include "pa/modules/i2c/ui/cI2CSetDlg.h"

#include "la/trigger/protocols/i2c/I2CClause.h"
#include "la/trigger/protocols/i2c/ui/cSetClkStretchingDlg.h"
#include "pa/modules/i2c/I2CModule.h"
#include "widgets/cChannelWidget.h"
#include "widgets/cDetectDataRate.h"
#include "widgets/cThresWidget.h"

#include "ui_cI2CSetDlg.h"

#include <cstring>
#include <memory>

namespace pa::modules::i2c {

namespace P = I2CParamField;

// ---- settings panel ------------------------------------------------------------------

const quint64 cI2CSetDlg::kRates[6] = {1000000, 2000000, 5000000, 10000000, 20000000, 50000000};

cI2CSetDlg::cI2CSetDlg(cI2CParam *param, QWidget *parent)
    : cCommonSetDlg(parent), m_param(param)
{
    SetUpForm(this);
    m_param->Validate();
    quint8 *b = m_param->Blob();
    const bool port = b[PAParam::PortFlag] != 0;

    ui->m_ChannelGridLayout->addWidget(m_channelPanel);
    m_channelPanel->m_protocolTag = 17;
    m_channelPanel->setup(16, 2, 1, m_thresholdPanel, port, false);
    m_channelPanel->setExtPortButton(QStringLiteral("I2C Port"), true, true);
    m_channelPanel->setInfoText(QStringLiteral("I2C Ver. 2.1"));
    m_channelPanel->setChannelName(0, QStringLiteral("SCK"));
    m_channelPanel->setChannelName(1, QStringLiteral("SDA"));
    m_channelPanel->selectExtPort(port);
    m_channelPanel->setChannel(0, port ? 0 : PAGetLE<qint32>(b, P::SclChannel));
    m_channelPanel->setChannel(1, port ? 1 : PAGetLE<qint32>(b, P::SdaChannel));

    ui->m_CB_AddrMode->clear();
    ui->m_CB_AddrMode->addItems({QStringLiteral("7-bit addressing"),
                                 QStringLiteral("8-bit addressing (Include R/W in Address)")});
    const qint32 mode = PAGetLE<qint32>(b, P::AddressMode);
    ui->m_CB_AddrMode->setCurrentIndex(mode == 1 ? 1 : 0);

    ui->cbSampleRate->clear();
    ui->cbSampleRate->addItems({QStringLiteral("1MHz"), QStringLiteral("2MHz"), QStringLiteral("5MHz"),
                                QStringLiteral("10MHz"), QStringLiteral("20MHz"), QStringLiteral("50MHz")});
    ui->cbSampleRate->setCurrentIndex(qBound(0, PAGetLE<qint32>(b, P::RateChoice), 5));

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

void cI2CSetDlg::clearStretchChecks()
{
    quint8 *b = m_param->Blob();
    b[P::StretchCheck] = 0;
    b[P::TimeoutCheck] = 0;
    b[P::ViolationCheck] = 0;
}

void cI2CSetDlg::SettingOK()
{
    cDetectDataRate::stopInstance();
    quint8 *b = m_param->Blob();
    b[PAParam::OptionByte] &= quint8(~0x40);
    const bool port = m_channelPanel->isExtPortSelected();
    b[PAParam::PortFlag] = port ? 1 : 0;
    const int scl = m_channelPanel->channel(0);
    const int sda = m_channelPanel->channel(1);
    PASetLE<qint32>(b, P::SclChannel, scl);
    PASetLE<qint32>(b, P::SdaChannel, sda);
    PASetLE<quint16>(b, PAParam::ChannelMask, port ? quint16(0xC000) : quint16((1u << sda) | (1u << scl)));

    PASetLE<qint32>(b, P::AddressMode, ui->m_CB_AddrMode->currentIndex());
    const int choice = qBound(0, ui->cbSampleRate->currentIndex(), 5);
    PASetLE<qint32>(b, P::RateChoice, choice);
    m_param->SetSampleRate(kRates[choice]);
    PASetLE<qint32>(b, P::SamplePeriod, qint32(SamplePeriodNs(kRates[choice])));
    PASetLE<qint32>(b, P::FwOption, 5);

    const quint16 mv = quint16(m_thresholdPanel->threshold());
    PASetLE<quint16>(b, PAParam::ProbeThreshold, mv);
    PASetLE<quint16>(b, PAParam::PortThreshold, mv);

    b[P::StretchEnabled] = ui->ckClkStretching->isChecked() ? 1 : 0;
    b[P::LayoutVersion] = 32;
    m_param->Validate();
}

void cI2CSetDlg::SettingDefault()
{
    m_channelPanel->selectExtPort(true);
    m_channelPanel->setChannel(0, 0);
    m_channelPanel->setChannel(1, 1);
    ui->cbSampleRate->setCurrentIndex(2);
    ui->m_CB_AddrMode->setCurrentIndex(0);
    m_thresholdPanel->setThreshold(1600);
    m_thresholdPanel->setPanelEnabled(true);
    ui->ckClkStretching->setChecked(false);
    ui->bnClkStretching->setEnabled(false);
    clearStretchChecks();
}

void cI2CSetDlg::on_ckClkStretching_clicked(bool checked)
{
    ui->bnClkStretching->setEnabled(checked);
    if (checked)
        on_bnClkStretching_clicked();
    else
        clearStretchChecks();
}

void cI2CSetDlg::on_bnClkStretching_clicked()
{
    // The trigger's clock-stretching dialog on a clause of its own that
    // carries the settings' four values; they come back only when accepted.
    quint8 *b = m_param->Blob();
    auto record = std::make_unique<TRIG_RECORD>();
    std::memset(static_cast<void *>(record.get()), 0, sizeof(TRIG_RECORD));
    auto clause = std::make_unique<I2C_ClauseStruct>(record.get());
    clause->fClkStretching = b[P::StretchCheck] != 0;
    clause->fTimeoutCheck = b[P::TimeoutCheck] != 0;
    clause->fViolationCheck = b[P::ViolationCheck] != 0;
    clause->iTimeoutNs = PAGetLE<qint32>(b, P::TimeoutNs);
    auto dlg = std::make_unique<cSetClkStretchingDlg>(clause.get(), cSetClkStretchingDlg::KindI2C, this);
    dlg->setWindowTitle(tr("Clock Stretching Settings"));
    if (dlg->exec() != QDialog::Accepted)
        return;
    b[P::StretchCheck] = clause->fClkStretching ? 1 : 0;
    b[P::TimeoutCheck] = clause->fTimeoutCheck ? 1 : 0;
    b[P::ViolationCheck] = clause->fViolationCheck ? 1 : 0;
    PASetLE<qint32>(b, P::TimeoutNs, clause->iTimeoutNs);
}

} // namespace pa::modules::i2c
