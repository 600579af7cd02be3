#include "la/trigger/protocols/i2c/ui/SetI2CTimingViolationDlg.h"

#include "la/trigger/protocols/i2c/I2CClause.h"

#include "ui_SetI2CTimingViolationDlg.h"

SetI2CTimingViolationDlg::SetI2CTimingViolationDlg(I2C_ClauseStruct* clause, QWidget* parent)
    : I2CTimingLimitsDlg(parent), ui(new Ui::SetI2CTimingViolationDlg)
{
    ui->setupUi(this);
    openOn(clause ? &clause->fTimingViolation : nullptr, clause ? clause->usTimingLimit : nullptr,
           clause ? &clause->record() : nullptr);
}

SetI2CTimingViolationDlg::~SetI2CTimingViolationDlg() = default;
