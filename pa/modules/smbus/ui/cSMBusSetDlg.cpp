/*
 * Edits an SMBus parameter block through the shared I2C bus panel, adding the PEC box and the
 * addressing mode. The constructors fill the panel from the parameters, and SettingOK stores the
 * choices and validates the result.
 */
#include "pa/modules/smbus/ui/cSMBusSetDlg.h"

#include "la/trigger/protocols/i2c/ui/cSetClkStretchingDlg.h"
#include "pa/modules/smbus/SMBusModule.h"
#include "widgets/cChannelWidget.h"

#include "ui_cSMBusSetDlg.h"

namespace pa::modules::smbus {

namespace P = SMBusParamField;

namespace {
// Kept at namespace scope because the base panel is given its address.
const common::ui::cI2CBusSetDlg::StretchFields kStretch{P::StretchEnabled, P::StretchCheck, P::TimeoutCheck,
                                                        P::TimeoutNs, P::ViolationCheck};
} // namespace

cSMBusSetDlg::cSMBusSetDlg(cSMBusParam *param, QWidget *parent)
    : cSMBusSetDlg(param, QStringLiteral("SMBus Ver. 3.1"), QStringLiteral("SMBus PEC"), parent)
{
    // The delegated constructor has chosen the PMBus kind, so this must follow it; a derived panel
    // using the protected constructor keeps PMBus.
    SetStretchKind(cSetClkStretchingDlg::KindSMBus);
}

cSMBusSetDlg::cSMBusSetDlg(cSMBusParam *param, const QString &info, const QString &pecText, QWidget *parent)
    : cI2CBusSetDlg(param->Blob(), &kStretch, cSetClkStretchingDlg::KindPMBus, parent), m_param(param)
{
    SetUpForm(this);
    m_param->Validate();
    ShowBus({ui->m_ChannelGridLayout, ui->m_ThresGridLayout, ui->m_CB_AddrMode, ui->ckClkStretching,
             ui->bnClkStretching},
            info, true, 2);
    ui->m_CK_PEC->setText(pecText);
    ui->m_CK_PEC->setChecked(m_param->PecOn());
    WatchChildWidgets(this);
}

void cSMBusSetDlg::SettingOK()
{
    const bool port = m_channelPanel->isExtPortSelected();
    // The external port stands for channels 14 and 15; otherwise the two bound channels are
    // stored.
    StoreBus(port ? 14 : BoundChannel(0), port ? 15 : BoundChannel(1));
    m_param->SetField(P::AddressMode, ui->m_CB_AddrMode->currentIndex() == 1 ? 1 : 0);
    m_param->SetSampleRate(50000000);
    m_param->SetField(P::Pec, ui->m_CK_PEC->isChecked() ? 1 : 0);
    m_param->Validate();
}

void cSMBusSetDlg::SettingDefault()
{
    DefaultBus();
    // Changes the box alone; the PEC field follows in SettingOK.
    ui->m_CK_PEC->setChecked(false);
}

} // namespace pa::modules::smbus
