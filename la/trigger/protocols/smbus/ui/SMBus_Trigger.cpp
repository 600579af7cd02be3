#include "la/trigger/protocols/smbus/ui/SMBus_Trigger.h"

#include "la/trigger/protocols/i2c/ui/cSetClkStretchingDlg.h"
#include "la/trigger/protocols/smbus/SMBusClause.h"
#include "la/trigger/protocols/smbus/ui/SMBus_TrigObjWidget.h"

#include "ui_SMBus_Trigger.h"

using namespace I2CFamily;

SMBus_Trigger::SMBus_Trigger(TRIG_RECORD* record, int, int channels, QWidget* parent)
    : VirtualClauseTrig_UI(record, parent), ui(new Ui::SMBus_Trigger), m_channels(channels)
{
    ui->setupUi(this);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    auto* clause = new SMBus_ClauseStruct(record);
    for (int i = 0; i < kEvents; ++i)
        clause->event(i)->setEditor(new SMBus_TrigObjWidget(clause->event(i)));
    setClause(clause);
    // The first item of each box gives every event protocol 0 and memory type 0.
    ui->cbMainProtocols->addItems({QStringLiteral("SMBus"), QStringLiteral("SBS"), QStringLiteral("SPD")});
    ui->cbSubProtocols->addItems({QStringLiteral("DDR4"), QStringLiteral("DDR3"), QStringLiteral("DDR2"),
                                  QStringLiteral("DDR"), QStringLiteral("SPD SDRAM")});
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

SMBus_Trigger::~SMBus_Trigger() = default;

SMBus_ClauseStruct* SMBus_Trigger::smbusClause() const
{
    return static_cast<SMBus_ClauseStruct*>(clause());
}

int SMBus_Trigger::fwBufferLength() { return kBufferLength; }

quint8* SMBus_Trigger::buildFwBuffer()
{
    if (!m_record)
        return nullptr;
    if (SMBus_ClauseStruct* c = smbusClause())
        RefreshTimeoutCount(*m_record, c->iTimeoutNs, c->record().u64SampleRate);
    return BuildFwBuffer(*m_record, usesProtocolPort(), &m_usedChannels);
}

bool SMBus_Trigger::usesProtocolPort()
{
    const SMBus_ClauseStruct* c = smbusClause();
    return c && c->fProtocolPort;
}

QStringList* SMBus_Trigger::portSignalNames(QStringList* out)
{
    if (out)
        *out = QStringList{QStringLiteral("SCL"), QStringLiteral("SDA")};
    return out;
}

void SMBus_Trigger::familyDefaults(TRIG_RECORD* record, bool protocolPort)
{
    if (record)
        DefaultRecord(*record, protocolPort);
}

void SMBus_Trigger::conversionDefaultRecord(TRIG_RECORD* record, const QList<int>& channels, int, bool protocolPort,
                                            const void*, int)
{
    if (record)
        ConversionDefaultRecord(*record, channels, protocolPort);
}

void SMBus_Trigger::setPortAvailable(bool available)
{
    ui->raI2CPort->setEnabled(available || ui->raI2CPort->isChecked());
}

void SMBus_Trigger::transferFamilyWidgets(bool toClause)
{
    SMBus_ClauseStruct* c = smbusClause();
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
        c->fCheckPec = ui->ckPEC->isChecked();
        c->ucMainProtocol = quint8(qMax(0, ui->cbMainProtocols->currentIndex()));
        c->ucSubProtocol = quint8(qMax(0, ui->cbSubProtocols->currentIndex()));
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
    ui->ckPEC->setChecked(c->fCheckPec);
    // A stored index the boxes do not have reads as the first item.
    ui->cbMainProtocols->setCurrentIndex(c->ucMainProtocol < 3 ? c->ucMainProtocol : 0);
    ui->cbSubProtocols->setCurrentIndex(c->ucSubProtocol < 5 ? c->ucSubProtocol : 0);
    ui->ckClkStretching->setChecked(c->fClkStretchEnable);
    updatePortControls();
}

void SMBus_Trigger::updatePortControls()
{
    const bool la = ui->raLaPort->isChecked();
    ui->spSCK->setEnabled(la);
    ui->spSDA->setEnabled(la);
    ui->lbSCK->setEnabled(la);
    ui->lbSDA->setEnabled(la);
    ui->cbSubProtocols->setVisible(ui->cbMainProtocols->currentIndex() == SMBusTrigLists::SPD);
}

void SMBus_Trigger::clearStretchOptions()
{
    if (SMBus_ClauseStruct* c = smbusClause())
        c->fClkStretching = c->fTimeoutCheck = c->fViolationCheck = 0;
}

void SMBus_Trigger::on_bnDefault_clicked()
{
    ui->raLaPort->setChecked(true);
    updatePortControls();
    ui->spSCK->setValue(0);
    ui->spSDA->setValue(1);
    for (QCheckBox* b : {ui->ckStart, ui->ckRStart, ui->ckStop, ui->ckACK, ui->ckNACK, ui->ckPEC})
        b->setChecked(false);
    ui->cbMainProtocols->setCurrentIndex(0);
    ui->cbSubProtocols->hide();
    ui->cbSubProtocols->setCurrentIndex(0);
    resetProgram();
}

void SMBus_Trigger::on_bnOK_clicked()
{
    rebuildProgramFromObjects();
    accept();
}

void SMBus_Trigger::on_bnCancel_clicked() { reject(); }

void SMBus_Trigger::on_raLaPort_clicked() { updatePortControls(); }

void SMBus_Trigger::on_raI2CPort_clicked() { updatePortControls(); }

void SMBus_Trigger::on_cbMainProtocols_currentIndexChanged(int index)
{
    updatePortControls();
    if (SMBus_ClauseStruct* c = smbusClause())
        for (int i = 0; i < kEvents; ++i)
            c->event(i)->setMainProtocol(index);
}

void SMBus_Trigger::on_cbSubProtocols_currentIndexChanged(int index)
{
    updatePortControls();
    if (SMBus_ClauseStruct* c = smbusClause())
        for (int i = 0; i < kEvents; ++i)
            c->event(i)->setSubProtocol(index);
}

void SMBus_Trigger::on_ckClkStretching_clicked(bool checked)
{
    ui->bnClkStretching->setEnabled(checked);
    if (!checked)
        clearStretchOptions();
}

void SMBus_Trigger::on_bnClkStretching_clicked()
{
    cSetClkStretchingDlg dlg(smbusClause(), cSetClkStretchingDlg::KindSMBus, this);
    dlg.setWindowTitle(tr("Clock Stretching Settings"));
    dlg.exec();
}
