#include "la/trigger/protocols/hid_i2c/ui/HIDoverI2C_Trigger.h"

#include "la/trigger/protocols/hid_i2c/HIDoverI2CClause.h"
#include "la/trigger/protocols/hid_i2c/ui/HIDoverI2C_TrigObjWidget.h"

#include "ui_HIDoverI2C_Trigger.h"

using namespace I2CFamily;

HIDoverI2C_Trigger::HIDoverI2C_Trigger(TRIG_RECORD* record, int, int channels, QWidget* parent)
    : I2CFamilyTrigger_UI(record, LaTrigHIDoverI2C, parent), ui(new Ui::HIDoverI2C_Trigger)
{
    ui->setupUi(this);
    auto* clause = new HIDoverI2C_ClauseStruct(record);
    for (int i = 0; i < kEvents; ++i)
        clause->event(i)->setEditor(new HIDoverI2C_TrigObjWidget(clause->event(i)));
    setClause(clause);
    // No clock stretching in this family: its checks stay off.
    setUpBus({ui->raLaPort, ui->raI2CPort, ui->spSCK, ui->spSDA, ui->lbSCK, ui->lbSDA, ui->ckStart, ui->ckRStart,
              ui->ckStop, ui->ckACK, ui->ckNACK, nullptr, nullptr, ui->bnOK, ui->clauseHost},
             clause, nullptr, 0, channels);
}

HIDoverI2C_Trigger::~HIDoverI2C_Trigger() = default;

HIDoverI2C_ClauseStruct* HIDoverI2C_Trigger::hidClause() const
{
    return static_cast<HIDoverI2C_ClauseStruct*>(clause());
}
