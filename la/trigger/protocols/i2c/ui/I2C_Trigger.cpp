#include "la/trigger/protocols/i2c/ui/I2C_Trigger.h"

#include "la/trigger/protocols/i2c/I2CClause.h"
#include "la/trigger/protocols/i2c/ui/I2C_TrigObjWidget.h"
#include "la/trigger/protocols/i2c/ui/SetI2CTimingViolationDlg.h"
#include "la/trigger/protocols/i2c/ui/cSetClkStretchingDlg.h"

#include "ui_I2C_Trigger.h"

using namespace I2CFamily;

I2C_Trigger::I2C_Trigger(TRIG_RECORD* record, int, int channels, QWidget* parent)
    : VirtualClauseTrig_UI(record, parent), ui(new Ui::I2C_Trigger), m_channels(channels)
{
    ui->setupUi(this);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    auto* clause = new I2C_ClauseStruct(record);
    for (int i = 0; i < kEvents; ++i)
        clause->event(i)->setEditor(new I2C_TrigObjWidget(clause->event(i)));
    setClause(clause);
    const QSize editorSize = clause->event(0)->editor()->widget()->sizeHint();
    buildProgramEditor(ui->clauseHost, kEvents, editorSize, 0, false);
    // Only the channels the 16-bit masks of the buffer can name.
    const int last = qBound(1, channels, 16) - 1;
    ui->spSCK->setRange(0, last);
    ui->spSDA->setRange(0, last);
    transferUi(false);
    if (!clause->isProgramPresent()) {
        clearStretchOptions();
        on_bnDefault_clicked();
    }
    ui->bnClkStretching->setEnabled(clause->fClkStretchEnable);
    if (!clause->fClkStretchEnable)
        clearStretchOptions();
    setDefaultButton(ui->bnOK);
}

I2C_Trigger::~I2C_Trigger() = default;

I2C_ClauseStruct* I2C_Trigger::i2cClause() const
{
    return static_cast<I2C_ClauseStruct*>(clause());
}

int I2C_Trigger::fwBufferLength() { return kBufferLength; }

quint8* I2C_Trigger::buildFwBuffer()
{
    if (!m_record)
        return nullptr;
    if (I2C_ClauseStruct* c = i2cClause())
        RefreshTimeoutCount(*m_record, c->iTimeoutNs, c->record().u64SampleRate);
    return BuildFwBuffer(*m_record, usesProtocolPort(), &m_usedChannels);
}

bool I2C_Trigger::usesProtocolPort()
{
    const I2C_ClauseStruct* c = i2cClause();
    return c && c->fProtocolPort;
}

QStringList* I2C_Trigger::portSignalNames(QStringList* out)
{
    if (out)
        *out = QStringList{QStringLiteral("SCL"), QStringLiteral("SDA")};
    return out;
}

void I2C_Trigger::familyDefaults(TRIG_RECORD* record, bool protocolPort)
{
    if (record)
        DefaultRecord(*record, protocolPort);
}

void I2C_Trigger::conversionDefaultRecord(TRIG_RECORD* record, const QList<int>& channels, int, bool protocolPort,
                                          const void*, int)
{
    if (record)
        ConversionDefaultRecord(*record, channels, protocolPort);
}

void I2C_Trigger::setPortAvailable(bool available)
{
    ui->raI2CPort->setEnabled(available || ui->raI2CPort->isChecked());
}

void I2C_Trigger::transferFamilyWidgets(bool toClause)
{
    I2C_ClauseStruct* c = i2cClause();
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
    ui->ckClkStretching->setChecked(c->fClkStretchEnable);
    updatePortControls();
}

void I2C_Trigger::updatePortControls()
{
    const bool la = ui->raLaPort->isChecked();
    ui->spSCK->setEnabled(la);
    ui->spSDA->setEnabled(la);
    ui->lbSCK->setEnabled(la);
    ui->lbSDA->setEnabled(la);
}

void I2C_Trigger::clearStretchOptions()
{
    if (I2C_ClauseStruct* c = i2cClause())
        c->fClkStretching = c->fTimeoutCheck = c->fViolationCheck = 0;
}

void I2C_Trigger::on_bnDefault_clicked()
{
    ui->raLaPort->setChecked(true);
    updatePortControls();
    ui->spSCK->setValue(0);
    ui->spSDA->setValue(1);
    for (QCheckBox* b : {ui->ckStart, ui->ckRStart, ui->ckStop, ui->ckACK, ui->ckNACK, ui->ckClkStretching})
        b->setChecked(false);
    ui->bnClkStretching->setEnabled(false);
    clearStretchOptions();
    resetProgram();
}

void I2C_Trigger::on_bnOK_clicked()
{
    rebuildProgramFromObjects();
    accept();
}

void I2C_Trigger::on_bnCancel_clicked() { reject(); }

void I2C_Trigger::on_raLaPort_clicked() { updatePortControls(); }

void I2C_Trigger::on_raI2CPort_clicked() { updatePortControls(); }

void I2C_Trigger::on_bnTimingViolation_clicked()
{
    SetI2CTimingViolationDlg dlg(i2cClause(), this);
    dlg.setWindowTitle(tr("Timing Violation Settings"));
    dlg.exec();
}

void I2C_Trigger::on_ckClkStretching_clicked(bool checked)
{
    ui->bnClkStretching->setEnabled(checked);
    if (!checked)
        clearStretchOptions();
}

void I2C_Trigger::on_bnClkStretching_clicked()
{
    cSetClkStretchingDlg dlg(i2cClause(), cSetClkStretchingDlg::KindI2C, this);
    dlg.setWindowTitle(tr("Clock Stretching Settings"));
    dlg.exec();
}
