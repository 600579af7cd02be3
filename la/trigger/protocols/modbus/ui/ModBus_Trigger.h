#pragma once
// The Modbus trigger dialog (trigger type 33): where Tx and Rx come from (the
// instrument's UART port or two LA channels), bit rate, data bits, parity,
// the frame mode (ASCII: events typed as text; RTU: as numbers), the idle
// level, the simple frame conditions and the program of up to four
// data-pattern events. The stop bits follow from the parity (2 without, 1
// with). It works on a copy of the record; OK writes the copy back. A bit
// rate that is not a number or is 0 is refused with a message.
//
// Data bits are stored as data bits - 4, as the UART family stores them and
// the instrument frames characters ("7" is 3).

#include "la/trigger/protocols/uart/ui/SerialTrigDialog.h"

#include <memory>

class ModBus_ClauseStruct;
class ModBus_TrigObjWidget;

namespace Ui {
class ModBus_Trigger;
}

class ModBus_Trigger : public SerialTrigDialog
{
    Q_OBJECT
public:
    ModBus_Trigger(TRIG_RECORD* record, int channels, bool portAvailable, QWidget* parent = nullptr);
    ~ModBus_Trigger() override;

    ModBus_ClauseStruct* modbusClause() const;
    ModBus_TrigObjWidget* eventEditor(int i) const;

public slots:
    void on_bnDefault_clicked();
    void on_raUART_Port_clicked();
    void on_raLaPort_clicked();
    void on_cbMode_currentIndexChanged(int index);

protected:
    QString familyProblem() override;
    void transferFamilyWidgets(bool toClause) override;

private:
    std::unique_ptr<Ui::ModBus_Trigger> ui;
};
