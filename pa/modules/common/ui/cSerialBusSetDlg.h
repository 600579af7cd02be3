#pragma once
// The settings panel of a two-line serial bus (UART, Modbus): the Tx and Rx
// channels or, where the instrument's store offers it, the RS-485 port, the
// baud rate and the threshold. A module's dialog lays out its form, hands
// the panels' places over and adds its own fields.

#include "pa/framework/ui/cCommonSetDlg.h"

class QGridLayout;
class cProtocolParam;

namespace pa::modules::common::ui {

// The baud rates the panel offers, ended by an entry with value 0.
struct SerialBaudRate {
    const char *text;
    int value;
};
extern const SerialBaudRate SerialBaudRateList[15];

class cSerialBusSetDlg : public cCommonSetDlg
{
    Q_OBJECT
public:
    // Where the settings blob keeps the panel's fields (i32 each).
    struct Fields {
        int tx, rx, baud;
    };

protected:
    cSerialBusSetDlg(cProtocolParam *param, const Fields &fields, QWidget *parent);

    // Whether the store offers the RS-485 port (bit 0 of its stamp).
    bool PortOffered() const;
    // Puts the panels in the form and shows the blob's channels, port and baud rate.
    void ShowSerialBus(QGridLayout *channels, QGridLayout *thresholds);
    // Writes the port, the channels and their mask, the bit and sample rates
    // and the threshold into the blob; answers the baud rate the panel shows
    // (the module writes its baud field as it bounds it).
    int StoreSerialBus();
    // The panel's defaults: the port (`port`) or channels 0 and 1, 9600 baud, 1600 mV.
    void DefaultSerialBus(bool port);

private:
    cProtocolParam *m_serialParam;   // the module's, borrowed
    Fields m_fields;
};

} // namespace pa::modules::common::ui
