#include "la/trigger/protocols/hid_i2c/ui/HIDoverI2C_Trigger.h"

#include "la/trigger/protocols/hid_i2c/HIDoverI2CClause.h"
#include "la/trigger/protocols/hid_i2c/ui/HIDoverI2C_TrigObjWidget.h"

#include "ui_HIDoverI2C_Trigger.h"

using namespace I2CFamily;

HIDoverI2C_Trigger::HIDoverI2C_Trigger(TRIG_RECORD* record, int, int channels, QWidget* parent)
    : VirtualClauseTrig_UI(record, parent), ui(new Ui::HIDoverI2C_Trigger), m_channels(channels)
{
    ui->setupUi(this);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    auto* clause = new HIDoverI2C_ClauseStruct(record);
    for (int i = 0; i < kEvents; ++i)
        clause->event(i)->setEditor(new HIDoverI2C_TrigObjWidget(clause->event(i)));
    setClause(clause);
    buildProgramEditor(ui->clauseHost, kEvents, clause->event(0)->editor()->widget()->sizeHint(), 0, false);
    const int last = qBound(1, channels, 16) - 1;
    ui->spSCK->setRange(0, last);
    ui->spSDA->setRange(0, last);
    transferUi(false);
    if (!clause->isProgramPresent())
        on_bnDefault_clicked();
    setDefaultButton(ui->bnOK);
}

HIDoverI2C_Trigger::~HIDoverI2C_Trigger() = default;

HIDoverI2C_ClauseStruct* HIDoverI2C_Trigger::hidClause() const
{
    return static_cast<HIDoverI2C_ClauseStruct*>(clause());
}

int HIDoverI2C_Trigger::fwBufferLength() { return kBufferLength; }

quint8* HIDoverI2C_Trigger::buildFwBuffer()
{
    return m_record ? BuildFwBuffer(*m_record, usesProtocolPort(), &m_usedChannels) : nullptr;
}

bool HIDoverI2C_Trigger::usesProtocolPort()
{
    const HIDoverI2C_ClauseStruct* c = hidClause();
    return c && c->fProtocolPort;
}

QStringList* HIDoverI2C_Trigger::portSignalNames(QStringList* out)
{
    if (out)
        *out = QStringList{QStringLiteral("SCL"), QStringLiteral("SDA")};
    return out;
}

void HIDoverI2C_Trigger::familyDefaults(TRIG_RECORD* record, bool protocolPort)
{
    if (record)
        DefaultRecord(*record, protocolPort);
}

void HIDoverI2C_Trigger::conversionDefaultRecord(TRIG_RECORD* record, const QList<int>& channels, int,
                                                 bool protocolPort, const void*, int)
{
    if (record)
        ConversionDefaultRecord(*record, channels, protocolPort);
}

void HIDoverI2C_Trigger::setPortAvailable(bool available)
{
    ui->raI2CPort->setEnabled(available || ui->raI2CPort->isChecked());
}

void HIDoverI2C_Trigger::transferFamilyWidgets(bool toClause)
{
    HIDoverI2C_ClauseStruct* c = hidClause();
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
    updatePortControls();
}

void HIDoverI2C_Trigger::updatePortControls()
{
    const bool la = ui->raLaPort->isChecked();
    ui->spSCK->setEnabled(la);
    ui->spSDA->setEnabled(la);
    ui->lbSCK->setEnabled(la);
    ui->lbSDA->setEnabled(la);
}

void HIDoverI2C_Trigger::on_bnDefault_clicked()
{
    ui->raLaPort->setChecked(true);
    updatePortControls();
    ui->spSCK->setValue(0);
    ui->spSDA->setValue(1);
    for (QCheckBox* b : {ui->ckStart, ui->ckRStart, ui->ckStop, ui->ckACK, ui->ckNACK})
        b->setChecked(false);
    resetProgram();
}

void HIDoverI2C_Trigger::on_bnOK_clicked()
{
    rebuildProgramFromObjects();
    accept();
}

void HIDoverI2C_Trigger::on_bnCancel_clicked() { reject(); }

void HIDoverI2C_Trigger::on_raI2CPort_clicked() { updatePortControls(); }

void HIDoverI2C_Trigger::on_raLaPort_clicked() { updatePortControls(); }
