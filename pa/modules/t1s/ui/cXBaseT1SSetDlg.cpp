#include "pa/modules/t1s/ui/cXBaseT1SSetDlg.h"

#include "la/trigger/protocols/t1s/ui/XBaseT1S_SingleTrigDlg.h"
#include "pa/modules/t1s/T1SModule.h"
#include "widgets/cChannelWidget.h"
#include "widgets/cDetectDataRate.h"
#include "widgets/cThresWidget.h"

#include "ui_cXBaseT1SSetDlg.h"

#include <QCheckBox>
#include <QPointer>

#include <cstring>
#include <memory>
#include <utility>
#include <vector>

namespace pa::modules::t1s {

namespace F = T1SParamField;

namespace {

// The boxes of the trigger selection and their bits.
std::vector<std::pair<QCheckBox *, quint32>> triggerBoxes(Ui::cXBaseT1SSetDlg *ui)
{
    return {{ui->ckSOF, T1STrigStartOfFrame},       {ui->ckEOF, T1STrigEndOfFrame},
            {ui->ckBeacon, T1STrigBeacon},          {ui->ckCommit, T1STrigCommit},
            {ui->ckESDBRS, T1STrigEsdBrs},          {ui->ckESDOK, T1STrigEsdOk},
            {ui->ckESDHB, T1STrigEsdHb},            {ui->ckESDJAB, T1STrigEsdJab},
            {ui->ckPreambleErr, T1STrigPreambleError}, {ui->ckSSD, T1STrigSsd},
            {ui->ckFrameErr, T1STrigFrameError},    {ui->ckFCSErr, T1STrigFcsError},
            {ui->ckNIT, T1STrigNotInTable},         {ui->gbAddrData, T1STrigEventTrigger},
            {ui->ckESDERR, T1STrigEsdErr}};
}

// The threshold panel is used while the link is on an LA channel.
constexpr quint32 kPortOffered = 0x40;

} // namespace

cXBaseT1SSetDlg::cXBaseT1SSetDlg(cXBaseT1SParam *param, QWidget *parent) : cCommonSetDlg(parent), m_param(param)
{
    SetUpForm(this);
    m_param->Validate();
    const quint8 *b = m_param->Blob();
    const bool portOffered = (PAGetLE<quint32>(b, PAParam::StoreStamp) & kPortOffered) != 0;
    const bool port = m_param->PortFlag();

    ui->m_ChannelGridLayout->addWidget(m_channelPanel);
    m_channelPanel->m_protocolTag = 18;
    m_channelPanel->setup(ProtocolChannelGroup(PAGetLE<qint32>(b, PAParam::ProtocolId)), 1, 5, m_thresholdPanel, port,
                          false);
    m_channelPanel->setExtPortButton(tr("10BASE-T1S port"), false, false);
    m_channelPanel->setChannelName(0, tr("Aux"));
    m_channelPanel->setChannel(0, m_param->Field(F::Channel));
    if (portOffered)
        m_channelPanel->selectExtPort(port);

    ui->m_ThresGridLayout->addWidget(m_thresholdPanel);
    m_thresholdPanel->setPanelEnabled(!port);
    m_thresholdPanel->setThreshold(PAGetLE<quint16>(b, PAParam::ProbeThreshold));

    ui->sp1stPos->setValue(m_param->Field(F::FirstPosition) / 1000);
    ui->sp2ndPos->setValue(m_param->Field(F::SecondPosition) / 1000);
    const quint64 rate = m_param->GetSampleRate();
    if (rate == 100000000)
        ui->cbSampleRate->setCurrentIndex(1);
    else if (rate == 200000000)
        ui->cbSampleRate->setCurrentIndex(0);
    ui->spPreambleMax->setValue(m_param->Field(F::PreambleMax));
    on_spPreambleMax_valueChanged(ui->spPreambleMax->value());
    ui->spPreambleMin->setValue(m_param->Field(F::PreambleMin));
    const quint32 selection = m_param->TriggerSelect();
    for (const auto &box : triggerBoxes(ui))
        box.first->setChecked((selection & box.second) != 0);
    // The trigger group only enables its boxes; it opens unchecked.
    ui->gbTriggerSettings->setChecked(false);
    ui->btnEventTrig->setEnabled(ui->gbAddrData->isChecked());
    WatchChildWidgets(this);
}

void cXBaseT1SSetDlg::SettingOK()
{
    cDetectDataRate::stopInstance();
    quint8 *b = m_param->Blob();
    b[PAParam::OptionByte] &= quint8(~0x40);
    const bool portOffered = (PAGetLE<quint32>(b, PAParam::StoreStamp) & kPortOffered) != 0;
    const bool port = portOffered && m_channelPanel->isExtPortSelected();
    m_param->SetLink(port, m_channelPanel->channel(0));
    m_param->SetField(F::PreambleMax, ui->spPreambleMax->value());
    m_param->SetField(F::PreambleMin, ui->spPreambleMin->value());
    quint32 selection = 0;
    for (const auto &box : triggerBoxes(ui))
        if (box.first->isChecked())
            selection |= box.second;
    m_param->SetTriggerSelect(selection);
    m_param->SetSampleRate(ui->cbSampleRate->currentIndex() == 0 ? 200000000ull : 100000000ull);
    m_param->SetField(F::FirstPosition, ui->sp1stPos->value() * 1000);
    m_param->SetField(F::SecondPosition, ui->sp2ndPos->value() * 1000);
    PASetLE<quint16>(b, PAParam::ProbeThreshold, quint16(m_thresholdPanel->threshold()));
}

void cXBaseT1SSetDlg::SettingDefault()
{
    m_channelPanel->setChannel(0, 0);
    m_thresholdPanel->setThreshold(1600);
    ui->cbSampleRate->setCurrentIndex(0);
    ui->sp1stPos->setValue(20);
    ui->sp2ndPos->setValue(60);
}

void cXBaseT1SSetDlg::on_gbAddrData_clicked(bool checked)
{
    ui->btnEventTrig->setEnabled(checked);
    if (checked)
        on_btnEventTrig_clicked();
}

void cXBaseT1SSetDlg::on_btnEventTrig_clicked()
{
    static_assert(sizeof(XBaseT1S_EventSlot) == XBaseT1SEventSize, "the blob holds one event slot");
    XBaseT1S_EventSlot event;
    std::memcpy(&event, m_param->Blob() + F::Event, sizeof event);
    // Of the work block only its "configured" byte is filled: whether an
    // event was defined before (the dialog shows it, else its defaults).
    quint8 block[XBaseT1S_SingleTrigDlg::kObjectBytes] = {};
    block[XBaseT1S_SingleTrigDlg::kConfiguredByte] = m_param->EventDefined() ? 1 : 0;
    QPointer<cXBaseT1SSetDlg> self(this);
    QPointer<XBaseT1S_SingleTrigDlg> dlg = new XBaseT1S_SingleTrigDlg(&event, block, this);
    const bool accepted = dlg->exec() == QDialog::Accepted;
    // The page (and this panel with the dialog) may have gone meanwhile.
    if (!self || !dlg)
        return;
    const std::unique_ptr<XBaseT1S_SingleTrigDlg> owned(dlg.data());
    if (!accepted)
        return;
    quint8 *b = m_param->Blob();
    std::memcpy(b + F::Event, &owned->eventSlot(), XBaseT1SEventSize);
    b[F::EventDefined] = 1;
    ui->gbAddrData->setChecked(true);
    ui->btnEventTrig->setEnabled(true);
}

void cXBaseT1SSetDlg::on_spPreambleMax_valueChanged(int maximum)
{
    if (ui->spPreambleMin->value() > maximum)
        ui->spPreambleMin->setValue(maximum);
    ui->spPreambleMin->setRange(1, maximum);
}

} // namespace pa::modules::t1s
