#pragma once
// The UART trigger dialog (trigger type 15): where Tx and Rx come from (the
// instrument's UART port or two LA channels), the line settings (bit rate,
// data bits, stop bits, parity, idle level), the simple frame conditions and
// the program of up to four data-pattern events with counters and timers.
// It works on a copy of the record; OK writes the copy back. A bit rate
// that is not a number, is 0 or is too slow for the sample rate's bit-time
// field is refused with a message, and OK leaves the dialog open.

#include "la/trigger/protocols/uart/ui/SerialTrigDialog.h"

#include <memory>

class UART_ClauseStruct;
class UART_TrigObjWidget;

namespace Ui {
class UART_Trigger;
}

class UART_Trigger : public SerialTrigDialog
{
    Q_OBJECT
public:
    UART_Trigger(TRIG_RECORD* record, int channels, bool portAvailable, QWidget* parent = nullptr);
    ~UART_Trigger() override;

    void rescaleToSampleRate(TRIG_RECORD* record) override;

    UART_ClauseStruct* uartClause() const;
    UART_TrigObjWidget* eventEditor(int i) const;

public slots:
    void on_bnDefault_clicked();
    void on_raUART_Port_clicked();
    void on_raLaPort_3_clicked();
    void on_cbDataBit_currentIndexChanged(int index);

protected:
    void transferFamilyWidgets(bool toClause) override;

private:
    std::unique_ptr<Ui::UART_Trigger> ui;
};

// The line settings a UART or Modbus dialog reads from its rate box: the
// rate, or a message when it is not a number, is 0 or does not fit the
// bit-time field at the record's sample rate.
QString uartRateProblem(const QString& text, bool modbus, quint64 sampleRate, quint32* rate);
