#include "la/trigger/protocols/i2c/ui/I2C_Trigger.h"

#include "la/trigger/protocols/i2c/I2CClause.h"
#include "la/trigger/protocols/i2c/ui/I2C_TrigObjWidget.h"
#include "la/trigger/protocols/i2c/ui/SetI2CTimingViolationDlg.h"
#include "la/trigger/protocols/i2c/ui/cSetClkStretchingDlg.h"

#include "ui_I2C_Trigger.h"

using namespace I2CFamily;

I2C_Trigger::I2C_Trigger(TRIG_RECORD* record, int, int channels, QWidget* parent)
    : I2CFamilyTrigger_UI(record, LaTrigI2C, parent), ui(new Ui::I2C_Trigger)
{
    ui->setupUi(this);
    auto* clause = new I2C_ClauseStruct(record);
    for (int i = 0; i < kEvents; ++i)
        clause->event(i)->setEditor(new I2C_TrigObjWidget(clause->event(i)));
    setClause(clause);
    setUpBus({ui->raLaPort, ui->raI2CPort, ui->spSCK, ui->spSDA, ui->lbSCK, ui->lbSDA, ui->ckStart, ui->ckRStart,
              ui->ckStop, ui->ckACK, ui->ckNACK, ui->ckClkStretching, ui->bnClkStretching, ui->bnOK, ui->clauseHost},
             clause, clause, cSetClkStretchingDlg::KindI2C, channels);
}

I2C_Trigger::~I2C_Trigger() = default;

I2C_ClauseStruct* I2C_Trigger::i2cClause() const
{
    return static_cast<I2C_ClauseStruct*>(clause());
}

void I2C_Trigger::defaultOwnWidgets()
{
    ui->ckClkStretching->setChecked(false);
    ui->bnClkStretching->setEnabled(false);
    clearStretchOptions();
}

void I2C_Trigger::on_bnTimingViolation_clicked()
{
    SetI2CTimingViolationDlg dlg(i2cClause(), this);
    dlg.setWindowTitle(tr("Timing Violation Settings"));
    dlg.exec();
}
