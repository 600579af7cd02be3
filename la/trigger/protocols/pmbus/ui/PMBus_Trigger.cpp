#include "la/trigger/protocols/pmbus/ui/PMBus_Trigger.h"

#include "la/trigger/protocols/i2c/ui/cSetClkStretchingDlg.h"
#include "la/trigger/protocols/pmbus/PMBusClause.h"
#include "la/trigger/protocols/pmbus/ui/PMBus_TrigObjWidget.h"

#include "ui_PMBus_Trigger.h"

using namespace I2CFamily;

PMBus_Trigger::PMBus_Trigger(TRIG_RECORD* record, int, int channels, QWidget* parent)
    : VirtualClauseTrig_UI(record, parent), ui(new Ui::PMBus_Trigger), m_channels(channels)
{
    ui->setupUi(this);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    auto* clause = new PMBus_ClauseStruct(record);
    for (int i = 0; i < kEvents; ++i)
        clause->event(i)->setEditor(new PMBus_TrigObjWidget(clause->event(i)));
    setClause(clause);
    const QSize editorSize = clause->event(0)->editor()->widget()->sizeHint();
    buildProgramEditor(ui->clauseHost, kEvents, editorSize, 0, false);
    const int last = qBound(1, channels, 16) - 1;
    ui->spSCK->setRange(0, last);
    ui->spSDA->setRange(0, last);
    transferUi(false);
    if (!clause->fRecordValid) {
        clearStretchOptions();
        on_bnDefault_clicked();
    }
    ui->bnClkStretching->setEnabled(clause->fClkStretchEnable);
    if (!clause->fClkStretchEnable)
        clearStretchOptions();
    setDefaultButton(ui->bnOK);
}

PMBus_Trigger::~PMBus_Trigger() = default;

PMBus_ClauseStruct* PMBus_Trigger::pmbusClause() const
{
    return static_cast<PMBus_ClauseStruct*>(clause());
}

int PMBus_Trigger::fwBufferLength() { return kBufferLength; }

quint8* PMBus_Trigger::buildFwBuffer()
{
    if (!m_record)
        return nullptr;
    if (PMBus_ClauseStruct* c = pmbusClause())
        RefreshTimeoutCount(*m_record, c->iTimeoutNs, c->record().u64SampleRate);
    return BuildFwBuffer(*m_record, usesProtocolPort(), &m_usedChannels);
}

bool PMBus_Trigger::usesProtocolPort()
{
    const PMBus_ClauseStruct* c = pmbusClause();
    return c && c->fProtocolPort;
}

QStringList* PMBus_Trigger::portSignalNames(QStringList* out)
{
    if (out)
        *out = QStringList{QStringLiteral("SCL"), QStringLiteral("SDA")};
    return out;
}

void PMBus_Trigger::familyDefaults(TRIG_RECORD* record, bool protocolPort)
{
    if (record)
        DefaultRecord(*record, protocolPort);
}

void PMBus_Trigger::conversionDefaultRecord(TRIG_RECORD* record, const QList<int>& channels, int, bool protocolPort,
                                            const void*, int)
{
    if (record)
        ConversionDefaultRecord(*record, channels, protocolPort);
}

void PMBus_Trigger::setPortAvailable(bool available)
{
    ui->raI2CPort->setEnabled(available || ui->raI2CPort->isChecked());
}

bool PMBus_Trigger::transferUi(bool toClause)
{
    const bool ok = VirtualClauseTrig_UI::transferUi(toClause);
    // The rate sync of a save wrote the timing rate over the enabled bits.
    if (toClause && pmbusClause())
        keepPMBusEnabledBits(pmbusClause()->record(), m_record);
    return ok;
}

void PMBus_Trigger::transferFamilyWidgets(bool toClause)
{
    PMBus_ClauseStruct* c = pmbusClause();
    if (!c)
        return;
    if (toClause) {
        c->fProtocolPort = ui->raI2CPort->isChecked();
        c->setSignalChannel(0, ui->spSCK->value());
        c->setSignalChannel(1, ui->spSDA->value());
        c->fStartOfFrame = ui->ckStart->isChecked();
        c->fRepeatStart = ui->ckRStart->isChecked();
        c->fStopOfFrame = ui->ckStop->isChecked();
        c->fAck = ui->ckACK->isChecked();
        c->fNack = ui->ckNACK->isChecked();
        c->fCheckPec = ui->gbPEC->isChecked();
        c->fGroupCommand = ui->rdGroupCmd->isChecked();
        c->fClkStretchEnable = ui->ckClkStretching->isChecked();
        return;
    }
    (c->fProtocolPort ? ui->raI2CPort : ui->raLaPort)->setChecked(true);
    ui->spSCK->setValue(c->signalChannel(0));
    ui->spSDA->setValue(c->signalChannel(1));
    ui->ckStart->setChecked(c->fStartOfFrame);
    ui->ckRStart->setChecked(c->fRepeatStart);
    ui->ckStop->setChecked(c->fStopOfFrame);
    ui->ckACK->setChecked(c->fAck);
    ui->ckNACK->setChecked(c->fNack);
    ui->gbPEC->setChecked(c->fCheckPec);
    ui->rdGroupCmd->setChecked(c->fGroupCommand);
    ui->rdNoneGroupCmd->setChecked(!c->fGroupCommand);
    ui->ckClkStretching->setChecked(c->fClkStretchEnable);
    updatePortControls();
}

void PMBus_Trigger::updatePortControls()
{
    const bool la = ui->raLaPort->isChecked();
    ui->spSCK->setEnabled(la);
    ui->spSDA->setEnabled(la);
    ui->lbSCK->setEnabled(la);
    ui->lbSDA->setEnabled(la);
}

void PMBus_Trigger::clearStretchOptions()
{
    if (PMBus_ClauseStruct* c = pmbusClause())
        c->fClkStretching = c->fTimeoutCheck = c->fViolationCheck = 0;
}

void PMBus_Trigger::on_bnDefault_clicked()
{
    ui->raLaPort->setChecked(true);
    updatePortControls();
    ui->spSCK->setValue(0);
    ui->spSDA->setValue(1);
    for (QCheckBox* b : {ui->ckStart, ui->ckRStart, ui->ckStop, ui->ckACK, ui->ckNACK})
        b->setChecked(false);
    ui->gbPEC->setChecked(false);
    ui->rdNoneGroupCmd->setChecked(true);
    ui->rdGroupCmd->setChecked(false);
    resetProgram();
}

void PMBus_Trigger::on_bnOK_clicked()
{
    rebuildProgramFromObjects();
    accept();
}

void PMBus_Trigger::on_bnCancel_clicked() { reject(); }

void PMBus_Trigger::on_raLaPort_clicked() { updatePortControls(); }

void PMBus_Trigger::on_raI2CPort_clicked() { updatePortControls(); }

void PMBus_Trigger::on_ckClkStretching_clicked(bool checked)
{
    ui->bnClkStretching->setEnabled(checked);
    if (!checked)
        clearStretchOptions();
}

void PMBus_Trigger::on_bnClkStretching_clicked()
{
    cSetClkStretchingDlg dlg(pmbusClause(), cSetClkStretchingDlg::KindPMBus, this);
    dlg.setWindowTitle(tr("Clock Stretching Settings"));
    dlg.exec();
}
