#pragma once
// The SMBus trigger dialog (trigger type 27): where SMBCLK and SMBDAT come from
// (two LA channels or the instrument's I2C port), which command vocabulary the
// event editors offer (SMBus, Smart Battery "SBS" or the SPD bytes of a memory
// type), the clock-stretching options, six simple triggers (Check PEC among
// them) and the program of up to eight SMBus events with counters and timers.
// It works on a copy of the record; OK writes the copy back.

#include "la/trigger/protocols/i2c/ui/I2CFamilyTrigger_UI.h"

#include <memory>

class SMBus_ClauseStruct;

namespace Ui {
class SMBus_Trigger;
}

class SMBus_Trigger : public I2CFamilyTrigger_UI
{
    Q_OBJECT
public:
    // The second argument is not used; channels: the page's LA channels.
    SMBus_Trigger(TRIG_RECORD* record, int unused, int channels, QWidget* parent = nullptr);
    ~SMBus_Trigger() override;

    SMBus_ClauseStruct* smbusClause() const;

public slots:
    void on_cbMainProtocols_currentIndexChanged(int index);
    void on_cbSubProtocols_currentIndexChanged(int index);

protected:
    bool holdsProgram() const override;
    void transferOwnWidgets(bool toClause) override;
    void defaultOwnWidgets() override;
    void updateOwnControls() override;

private:
    std::unique_ptr<Ui::SMBus_Trigger> ui;
};
