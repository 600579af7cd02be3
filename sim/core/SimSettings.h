#pragma once
// Settings of the demonstration driver: which simulated real instruments are
// attached, which demonstration models are offered, the traffic seed and the
// faults to inject. Without settings the driver reports no real instrument and
// offers its demonstration models, as on a PC without an analyzer.
//
// The driver reads the JSON file named by the environment variable
// PELLUCAST_SIM_SETTINGS whenever the binding initialises it (paInitExt, once
// per load), unless a test handed it settings directly (simSetSettingsJson).
//
//   {
//     "seed": 7,                         traffic seed (default 1)
//     "scenario": {                      bus rates of the demonstration traffic (defaults as here)
//       "uartBaud": 115200,              1,200 .. 20,000,000
//       "i2cBitRate": 100000,            50,000 .. 5,000,000
//       "spiClockHz": 1000000,           100,000 .. 50,000,000
//       "i3cLaErrors": 0 },              LA I3C bus (work mode 125): bit k adds a frame with
//                                        SDR error TEk to each episode (0 .. 63)
//     "laMemoryPaced": true,             a memory capture fills its buffer as fast as the traffic
//                                        lasts, like an instrument; false fills it at once (tests)
//     "i2cDataLostEvery": 0,             0: the I2C words never flag lost data; n: before every
//                                        nth transaction (to show the data-lost handling)
//     "smbusPec": false,                 the SMBus devices end every transaction with a PEC byte
//     "pmbusHalfPrecision": false,       the PMBus power stage reports VOUT in IEEE half precision
//     "i3cFaults": false,                the I3C bus carries TE0..TE5, a wrong CRC-5 and parity pair,
//                                        firmware codes 3 and 11 and lost data in every cycle
//     "uartParityErrorEvery": 0,         0: no UART character has a parity error; n: every nth one
//     "uartFramingErrorEvery": 0,        the same for stop-bit (framing) errors (it wins over parity)
//     "t1sReceiveErrorEvery": 0,         0: 10BASE-T1S frames arrive without receive errors; n: every
//                                        nth frame has one, in turn an FCS error (the FCS bytes really
//                                        wrong), preamble and FCS errors, not in table, a format error,
//                                        a preamble error
//     "t1sDelimiterErrorEvery": 0,       0: every frame ends with ESD/HB and ESDOK (now and then
//                                        ESDBRS); n: every nth one with ESDERR, in turn ESDJAB
//     "t1sReplayPcap": "",               a PCAP file (link type 1) whose frames the 10BASE-T1S words
//                                        carry instead of the board's traffic, once, in file order
//                                        (an FCS appended where a frame has none)
//     "t1sReferencePcap": "",            the 10BASE-T1S source writes every frame it sent there, with
//                                        its FCS as sent (PCAP, microsecond times from the capture start)
//     "dsoTrigger": "",                  "127.0.0.1:PORT": the framed port of a simulated oscilloscope
//                                        (pellucast-dsosim) told when the analyzer's trigger fires in a
//                                        memory capture, with the scenario's SCL around that instant
//     "laProtocols": [                   protocol traffic on LA channels of its own, in every LA capture
//       { "protocol": "can",             "uart", "modbus", "spi", "can", "sent" or "10base-t1s"
//         "channels": [7],               its signals in order (uart/modbus Tx, Rx; spi clock, chip
//                                        select, MOSI, MISO; the others one channel), each 0..15
//         "rate": 500000,                bit rate (SPI: clock); 0: its default (the scenario's rate;
//                                        can 500000, sent a 3000 ns tick and 10base-t1s 10000000
//                                        take no other)
//         "format": "" } ],              uart "8N1", "7E1", ... (5..8 data bits, N/E/O, 1 or 2 stop
//                                        bits; both lines), modbus "rtu" or "ascii" (only those
//                                        frames), spi mode "0".."3" (every transfer); "": the board's
//                                        own. The scenario's traffic leaves those channels. Without
//                                        an entry for it, a protocol trigger's own protocol is
//                                        driven on the channels the trigger watches; with one, the
//                                        entry's traffic stands instead. The driver logs each layer
//                                        of a capture.
//     "demoModels": [131, 132, 231],     demonstration model codes in order (default as here)
//     "demoDevice": { "maxRate100MHz": 8 },  what the demonstration models answer (the keys of a
//                                        device below; model and USB speed are the demonstration's)
//     "demoModelPorts": [1, 0, 67],      the protocol-port flags of each demonstration model, in the
//                                        order of "demoModels"; a model without an entry answers the
//                                        demonstration device's "ports". Without this key and without
//                                        "ports" in "demoDevice": 132 has no protocol port, 231 the
//                                        UART, CAN and 10BASE-T1S ports (67), the others "ports" (1)
//     "devices": [                       simulated real instruments, device index = position
//       { "model": 131,                  model code (query 18, paGetInfo 18)
//         "name": "PL-2016",             model name, at most 15 characters (default from the model code)
//         "serial": "PL16A0001",         identification text, at most 31 characters
//         "usbSpeed": 2,                 0 not reported, 1 USB 1.1, 2 USB 2.0, 3 USB 3.0
//         "ports": 1,                    protocol-port flags (query 13, paGetInfo 13): bit 0
//                                        (kSimPortUart) the UART (RS-485/422) port, Tx and Rx on LA
//                                        channels 14 and 15; bit 1 (kSimPortCan) the CAN port on
//                                        channel 15; bit 6 (kSimPortT1s) the 10BASE-T1S port on
//                                        channel 15 (the DP AUX port shares the bit). With the
//                                        external pin on (paEnableExtPin), a trigger of the port's
//                                        family sees its signals there.
//         "multi": 1,                    can join a multi-device capture (query 26)
//         "pods": 1, "channelsPerPod": 16, "memoryMiB": 256, "maxRate100MHz": 2,
//                                        (memoryMiB: the instrument's memory, query 8; a memory
//                                        capture records no more; a live stream goes to the PC's
//                                        store, which the program's own memory setting bounds)
//         "inUse": false,                paIsDevUsed answers true (another program holds it)
//         "infoRefused": false,          paDevGetModelInfo fails (the device does not answer)
//         "refuseConnect": false,        paConnectDev answers false
//         "refuseProtocol": false,       true: every paSelectProtocol fails; or a list of refused ids
//         "lostAfterMs": -1,             >= 0: paIsConnectDev answers lostStatus this long after connecting
//         "lostStatus": -1,
//         "protocols": [100, 101, 102],  protocol-analyzer options (paGetInfo 1/2; default: all known)
//         "triggerProtocols": [100, 104], the protocol triggers the device shows (paGetInfo 20/21;
//                                        default: all known)
//         "enabledTriggerProtocols": [100] the protocol triggers it can run (paGetInfo 16/17; default:
//                                        those it shows)
//       } ]
//   }
//
// Unknown keys are ignored; a value of the wrong type is an error (the whole
// settings text is then refused and the previous settings stay).

#include "sim/core/TrafficScenario.h"

#include <cstdint>
#include <string>
#include <vector>

namespace sim {

// Protocol-port flags of "ports".
constexpr int32_t kSimPortUart = 0x01;
constexpr int32_t kSimPortCan = 0x02;
constexpr int32_t kSimPortT1s = 0x40;

struct SimDevice {
    int32_t model = 131;
    std::string name;           // empty: the model table's name
    std::string serial;
    int32_t usbSpeed = 2;
    int32_t ports = 1;
    int32_t multi = 1;
    int32_t pods = 1;
    int32_t channelsPerPod = 16;
    int64_t memoryMiB = 256;
    int32_t maxRate100MHz = 2;
    bool inUse = false;
    bool infoRefused = false;
    bool refuseConnect = false;
    bool refuseAllProtocols = false;
    std::vector<int32_t> refusedProtocols;
    int64_t lostAfterMs = -1;
    int32_t lostStatus = -1;
    std::vector<int32_t> protocols; // empty: every protocol the driver knows
    std::vector<int32_t> triggerProtocols;        // shown protocol triggers; empty: every one known
    std::vector<int32_t> enabledTriggerProtocols; // usable protocol triggers; empty: the shown ones
};

// A protocol the demonstration board drives on LA channels of its own ("laProtocols").
struct SimLaProtocol {
    std::string protocol;
    std::vector<int32_t> channels;
    int64_t rate = 0;
    std::string format;

    // The signals a protocol has (0 for an unknown name).
    static int signalCount(const std::string &protocol);
};

struct SimSettings {
    uint64_t seed = 1;
    ScenarioParams scenario;
    bool laMemoryPaced = true;
    int32_t i2cDataLostEvery = 0;
    bool smbusPec = false;
    bool pmbusHalfPrecision = false;
    bool i3cFaults = false;
    int32_t uartParityErrorEvery = 0;
    int32_t uartFramingErrorEvery = 0;
    int32_t t1sReceiveErrorEvery = 0;
    int32_t t1sDelimiterErrorEvery = 0;
    std::string t1sReplayPcap;
    std::string t1sReferencePcap;
    std::string dsoTrigger;
    std::vector<int32_t> demoModels = {131, 132, 231};
    std::vector<SimLaProtocol> laProtocols;
    std::vector<SimDevice> devices;
    // What a demonstration model answers besides its model code (pods, rates,
    // memory, ports, trigger lists); its model and USB speed are the
    // demonstration's own.
    SimDevice demoDevice;
    bool demoPortsGiven = false;          // "demoDevice" names "ports"
    std::vector<int32_t> demoModelPorts;  // "demoModelPorts"

    // The protocol-port flags a demonstration model answers.
    int32_t demoPortsOf(int32_t model) const;

    // Parses the JSON text into `out`. False (with a message) on malformed input;
    // `out` is then left unchanged.
    static bool parse(const std::string &json, SimSettings &out, std::string *error = nullptr);
    // Settings from the file named by PELLUCAST_SIM_SETTINGS; defaults when the
    // variable is unset or the file cannot be read or parsed.
    static SimSettings fromEnvironment(std::string *error = nullptr);
};

// The stand-in's own model table: names of the model codes it knows.
const char *simModelName(int32_t model);

} // namespace sim
