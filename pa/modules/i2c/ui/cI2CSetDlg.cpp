#include "pa/modules/i2c/ui/cI2CSetDlg.h"

#include "la/trigger/protocols/i2c/ui/cSetClkStretchingDlg.h"
#include "pa/modules/i2c/I2CModule.h"
#include "widgets/cChannelWidget.h"

#include "ui_cI2CSetDlg.h"

namespace pa::modules::i2c {

namespace P = I2CParamField;

// ---- settings panel ------------------------------------------------------------------

const quint64 cI2CSetDlg::kRates[6] = {1000000, 2000000, 5000000, 10000000, 20000000, 50000000};

namespace {
const common::ui::cI2CBusSetDlg::StretchFields kStretch{P::StretchEnabled, P::StretchCheck, P::TimeoutCheck,
                                                        P::TimeoutNs, P::ViolationCheck};
} // namespace

cI2CSetDlg::cI2CSetDlg(cI2CParam *param, QWidget *parent)
    : cI2CBusSetDlg(param->Blob(), &kStretch, cSetClkStretchingDlg::KindI2C, parent), m_param(param)
{
    SetUpForm(this);
    m_param->Validate();
    ShowBus({ui->m_ChannelGridLayout, ui->m_ThresGridLayout, ui->m_CB_AddrMode, ui->ckClkStretching,
             ui->bnClkStretching},
            QStringLiteral("I2C Ver. 2.1"), true, 2);

    ui->cbSampleRate->clear();
    ui->cbSampleRate->addItems({QStringLiteral("1MHz"), QStringLiteral("2MHz"), QStringLiteral("5MHz"),
                                QStringLiteral("10MHz"), QStringLiteral("20MHz"), QStringLiteral("50MHz")});
    ui->cbSampleRate->setCurrentIndex(qBound(0, PAGetLE<qint32>(m_param->Blob(), P::RateChoice), 5));

    WatchChildWidgets(this);
}

void cI2CSetDlg::SettingOK()
{
    StoreBus(m_channelPanel->channel(0), m_channelPanel->channel(1));
    quint8 *b = m_param->Blob();
    PASetLE<qint32>(b, P::AddressMode, ui->m_CB_AddrMode->currentIndex());
    const int choice = qBound(0, ui->cbSampleRate->currentIndex(), 5);
    PASetLE<qint32>(b, P::RateChoice, choice);
    m_param->SetSampleRate(kRates[choice]);
    PASetLE<qint32>(b, P::SamplePeriod, qint32(SamplePeriodNs(kRates[choice])));
    b[P::LayoutVersion] = 32;
    m_param->Validate();
}

void cI2CSetDlg::SettingDefault()
{
    DefaultBus();
    ui->cbSampleRate->setCurrentIndex(2);
}

} // namespace pa::modules::i2c
