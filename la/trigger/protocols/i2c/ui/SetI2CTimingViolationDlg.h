#pragma once
// The I2C bus timing parameters an I2C trigger checks, each with its limit in
// ns (5 .. 286,700; kept in the clause in 5-ns units, 0 = not checked): set-up
// and hold times of START, data and STOP, the bus free time and the clock low
// and high times. It edits the clause's limits and flag on OK
// (I2CTimingLimitsDlg).

#include "la/trigger/protocols/i2c/ui/I2CTimingLimitsDlg.h"

#include <memory>

class I2C_ClauseStruct;

namespace Ui {
class SetI2CTimingViolationDlg;
}

class SetI2CTimingViolationDlg : public I2CTimingLimitsDlg
{
    Q_OBJECT
public:
    explicit SetI2CTimingViolationDlg(I2C_ClauseStruct* clause, QWidget* parent = nullptr);
    ~SetI2CTimingViolationDlg() override;

private:
    std::unique_ptr<Ui::SetI2CTimingViolationDlg> ui;
};
