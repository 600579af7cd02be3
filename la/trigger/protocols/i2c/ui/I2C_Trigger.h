#pragma once
// The I2C trigger dialog (trigger type 9): where SCL and SDA come from (two
// LA channels or the instrument's I2C port), the simple triggers (start,
// repeat start, stop, ACK, NACK), the clock-stretching and timing-violation
// checks, and the program of up to eight I2C events with counters and timers.
// It works on a copy of the record; OK writes the copy back.

#include "la/trigger/protocols/i2c/ui/I2CFamilyTrigger_UI.h"

#include <memory>

class I2C_ClauseStruct;

namespace Ui {
class I2C_Trigger;
}

class I2C_Trigger : public I2CFamilyTrigger_UI
{
    Q_OBJECT
public:
    // The second argument is not used; channels: the page's LA channels.
    I2C_Trigger(TRIG_RECORD* record, int unused, int channels, QWidget* parent = nullptr);
    ~I2C_Trigger() override;

    I2C_ClauseStruct* i2cClause() const;

public slots:
    void on_bnTimingViolation_clicked();

protected:
    void defaultOwnWidgets() override;

private:
    std::unique_ptr<Ui::I2C_Trigger> ui;
};
