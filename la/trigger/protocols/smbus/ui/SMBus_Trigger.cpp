#include "la/trigger/protocols/smbus/ui/SMBus_Trigger.h"

#include "la/trigger/protocols/i2c/ui/cSetClkStretchingDlg.h"
#include "la/trigger/protocols/smbus/SMBusClause.h"
#include "la/trigger/protocols/smbus/ui/SMBus_TrigObjWidget.h"

#include "ui_SMBus_Trigger.h"

using namespace I2CFamily;

SMBus_Trigger::SMBus_Trigger(TRIG_RECORD* record, int, int channels, QWidget* parent)
    : I2CFamilyTrigger_UI(record, LaTrigSMBus, parent), ui(new Ui::SMBus_Trigger)
{
    ui->setupUi(this);
    auto* clause = new SMBus_ClauseStruct(record);
    for (int i = 0; i < kEvents; ++i)
        clause->event(i)->setEditor(new SMBus_TrigObjWidget(clause->event(i)));
    setClause(clause);
    // The first item of each box gives every event protocol 0 and memory type 0.
    ui->cbMainProtocols->addItems({QStringLiteral("SMBus"), QStringLiteral("SBS"), QStringLiteral("SPD")});
    ui->cbSubProtocols->addItems({QStringLiteral("DDR4"), QStringLiteral("DDR3"), QStringLiteral("DDR2"),
                                  QStringLiteral("DDR"), QStringLiteral("SPD SDRAM")});
    setUpBus({ui->raLaPort, ui->raI2CPort, ui->spSCK, ui->spSDA, ui->lbSCK, ui->lbSDA, ui->ckStart, ui->ckRStart,
              ui->ckStop, ui->ckACK, ui->ckNACK, ui->ckClkStretching, ui->bnClkStretching, ui->bnOK, ui->clauseHost},
             clause, clause, cSetClkStretchingDlg::KindSMBus, channels);
}

SMBus_Trigger::~SMBus_Trigger() = default;

SMBus_ClauseStruct* SMBus_Trigger::smbusClause() const
{
    return static_cast<SMBus_ClauseStruct*>(clause());
}

bool SMBus_Trigger::holdsProgram() const { return smbusClause() && smbusClause()->fRecordValid; }

void SMBus_Trigger::transferOwnWidgets(bool toClause)
{
    SMBus_ClauseStruct* c = smbusClause();
    if (toClause) {
        c->fCheckPec = ui->ckPEC->isChecked();
        c->ucMainProtocol = quint8(qMax(0, ui->cbMainProtocols->currentIndex()));
        c->ucSubProtocol = quint8(qMax(0, ui->cbSubProtocols->currentIndex()));
        return;
    }
    ui->ckPEC->setChecked(c->fCheckPec);
    // A stored index the boxes do not have reads as the first item.
    ui->cbMainProtocols->setCurrentIndex(c->ucMainProtocol < 3 ? c->ucMainProtocol : 0);
    ui->cbSubProtocols->setCurrentIndex(c->ucSubProtocol < 5 ? c->ucSubProtocol : 0);
}

void SMBus_Trigger::updateOwnControls()
{
    ui->cbSubProtocols->setVisible(ui->cbMainProtocols->currentIndex() == SMBusTrigLists::SPD);
}

void SMBus_Trigger::defaultOwnWidgets()
{
    ui->ckPEC->setChecked(false);
    ui->cbMainProtocols->setCurrentIndex(0);
    ui->cbSubProtocols->hide();
    ui->cbSubProtocols->setCurrentIndex(0);
}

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
