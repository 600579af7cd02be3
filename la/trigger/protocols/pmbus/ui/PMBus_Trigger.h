#pragma once
// The PMBus trigger dialog (trigger type 28): where PMBCLK and PMBDAT come from
// (two LA channels or the instrument's I2C port), the clock-stretching
// options, five simple triggers, the Check PEC group with its Group Command
// choice, and the program of up to eight PMBus events with counters and
// timers. It works on a copy of the record; OK writes the copy back, with the
// events' enabled bits kept beside the timing rate.

#include "la/trigger/protocols/i2c/ui/I2CFamilyTrigger_UI.h"

#include <memory>

class PMBus_ClauseStruct;

namespace Ui {
class PMBus_Trigger;
}

class PMBus_Trigger : public I2CFamilyTrigger_UI
{
    Q_OBJECT
public:
    // The second argument is not used; channels: the page's LA channels.
    PMBus_Trigger(TRIG_RECORD* record, int unused, int channels, QWidget* parent = nullptr);
    ~PMBus_Trigger() override;

    PMBus_ClauseStruct* pmbusClause() const;

public slots:

protected:
    bool holdsProgram() const override;
    void transferOwnWidgets(bool toClause) override;
    void defaultOwnWidgets() override;

private:
    std::unique_ptr<Ui::PMBus_Trigger> ui;
};
