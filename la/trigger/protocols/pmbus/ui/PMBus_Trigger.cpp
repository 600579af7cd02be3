/*
 * Sets up the PMBus dialog: each event of a new clause gets its editor, and the shared I2C family
 * dialog receives the clause and the common widgets. What remains here is the PEC group, which is
 * copied to and from the clause and reset to its defaults.
 */
#include "la/trigger/protocols/pmbus/ui/PMBus_Trigger.h"

#include "la/trigger/protocols/i2c/ui/cSetClkStretchingDlg.h"
#include "la/trigger/protocols/pmbus/PMBusClause.h"
#include "la/trigger/protocols/pmbus/ui/PMBus_TrigObjWidget.h"

#include "ui_PMBus_Trigger.h"

using namespace I2CFamily;

PMBus_Trigger::PMBus_Trigger(TRIG_RECORD* record, int, int channels, QWidget* parent)
    : I2CFamilyTrigger_UI(record, LaTrigPMBus, parent), ui(new Ui::PMBus_Trigger)
{
    ui->setupUi(this);
    auto* clause = new PMBus_ClauseStruct(record);
    for (int i = 0; i < kEvents; ++i)
        clause->event(i)->setEditor(new PMBus_TrigObjWidget(clause->event(i)));
    setClause(clause);
    setUpBus({ui->raLaPort, ui->raI2CPort, ui->spSCK, ui->spSDA, ui->lbSCK, ui->lbSDA, ui->ckStart, ui->ckRStart,
              ui->ckStop, ui->ckACK, ui->ckNACK, ui->ckClkStretching, ui->bnClkStretching, ui->bnOK, ui->clauseHost},
             clause, clause, cSetClkStretchingDlg::KindPMBus, channels);
}

PMBus_Trigger::~PMBus_Trigger() = default;

PMBus_ClauseStruct* PMBus_Trigger::pmbusClause() const
{
    // Valid because the constructor installs no other type of clause.
    return static_cast<PMBus_ClauseStruct*>(clause());
}

bool PMBus_Trigger::holdsProgram() const { return pmbusClause() && pmbusClause()->fRecordValid; }

void PMBus_Trigger::transferOwnWidgets(bool toClause)
{
    PMBus_ClauseStruct* c = pmbusClause();
    if (toClause) {
        c->fCheckPec = ui->gbPEC->isChecked();
        c->fGroupCommand = ui->rdGroupCmd->isChecked();
        return;
    }
    ui->gbPEC->setChecked(c->fCheckPec);
    ui->rdGroupCmd->setChecked(c->fGroupCommand);
    // Both buttons are set because Qt ignores setChecked(false) on the checked button of an
    // exclusive group; there, only checking the partner moves the choice.
    ui->rdNoneGroupCmd->setChecked(!c->fGroupCommand);
}

void PMBus_Trigger::defaultOwnWidgets()
{
    ui->gbPEC->setChecked(false);
    ui->rdNoneGroupCmd->setChecked(true);
    ui->rdGroupCmd->setChecked(false);
}
