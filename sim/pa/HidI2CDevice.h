#pragma once
// The demonstration instrument's HID over I2C touch device: a multi-touch
// digitizer at 7-bit address 0x2C (HID descriptor register 0x0001) and the
// host that talks to it. The first episodes enumerate it: power on, HID
// descriptor, reset and its empty input report, a feature report read
// through the command and data registers, then the report descriptor. Later
// episodes carry input reports (read without a repeated START), now and then
// an output report, SET_IDLE, and a read the device does not acknowledge.
// Deterministic per seed; each transaction starts and ends inside its
// episode (a transaction the bus rate would push past the episode's end is
// left out).

#include "sim/core/TrafficScenario.h"

#include <cstdint>
#include <vector>

namespace simpa {

constexpr uint8_t kHidTouchAddress = 0x2C;
namespace HidTouchRegister {
enum : uint16_t { HidDescriptor = 0x0001, ReportDescriptor = 0x0002, Input = 0x0003, Output = 0x0004,
                  Command = 0x0005, Data = 0x0006 };
}

enum class HidTxKind {
    SetPower,
    HidDescriptor,
    Reset,
    ResetResponse,
    GetFeature,
    ReportDescriptor,
    InputReport,
    OutputReport,
    SetIdle,
    AddressNack,
};

struct HidTransaction {
    HidTxKind kind;
    sim::I2cTransaction tx;
};

// The device's 30-byte HID descriptor and its report descriptor.
const std::vector<uint8_t> &HidTouchHidDescriptor();
const std::vector<uint8_t> &HidTouchReportDescriptor();

// The transactions that start in [fromPs, toPs), in time order.
std::vector<HidTransaction> HidTouchTransactions(uint64_t seed, const sim::ScenarioParams &params, uint64_t fromPs,
                                                 uint64_t toPs);

} // namespace simpa
