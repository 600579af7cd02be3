#pragma once
// The demonstration bus traffic of the simulated instrument.
//
// One deterministic (per seed) description of what the demonstration board
// drives onto the analyzer's 16 probe channels, over an unbounded time axis.
// Every generator of the demonstration driver renders this one scenario: the
// logic-analyzer frame sources turn its level changes into capture frames, the
// protocol-analyzer word sources turn the changes of their protocol's channels
// (or its transaction list) into firmware words. Tests use the same object to
// compare what a decoder found with what was sent.
//
// Time is in picoseconds from the start of a capture (uint64_t). The traffic is
// cut into episodes of `kEpisodePs` (10 ms); each episode is generated from
// (seed, episode number) alone, so any window of time can be produced without
// generating what lies before it, and every transaction starts and ends inside
// its episode. Between transactions every bus is idle.
//
// Default channels (bit n of a state word is channel n); the three bus rates
// are scenario parameters (ScenarioParams, from the simulated-device settings):
//   0 I2C SCL, 1 I2C SDA              100 kHz; open drain, idle high
//   2 UART TX                          115200 bit/s, 8N1, LSB first, idle high
//   3 SPI SCLK, 4 MOSI, 5 MISO, 6 CS#  1 MHz, mode 0, MSB first, CS# active low
//   8..11 counter bus                  4-bit binary counter, +1 every 10 us
//   12 PWM                             10 kHz, duty ramps 10 % .. 89 % per episode
//   13 glitches                        1 to 3 pulses of 5..20 ns per episode
//   7 CS2#                             a second SPI slave on the SPI bus of 3..5, polled
//                                      in bursts at 10 MHz (mode 0, MSB first, active low)
//   14 clock                           free-running 2 MHz clock (rises every 500 ns)
//   15                                 idle low
// The bursts and the clock keep the board as busy as a real one: a capture of
// the first four channels records about 8 million changes a second, of all
// channels about 16 million.
//
// Per episode (offsets inside the episode):
//   I2C transactions at 0.2 ms, 3.2 ms and 6.2 ms, each one of: a register write
//   to 0x50 (ACKed), a register read from 0x50 (write of the register, repeated
//   START, read of 1..4 bytes, the last one NACKed by the master), a write to
//   0x3C that nobody answers (address NACKed, then STOP), or a write to 0x68;
//   now and then the slave stretches the clock after an acknowledge.
//   One UART text line starting at 0.5 ms ("...\r\n", at most 60 characters, and
//   at a slow baud rate only as many as end inside the episode).
//   SPI transfers of 4 bytes at 1.5 ms and 7.5 ms.
//   SPI bursts to the second slave (CS2#) every 16 us from 2 us on, each of 4
//   bytes (a register read: command 0x80 | register, then three data bytes),
//   except where a transfer of the first slave holds the bus.
//   Ethernet frames on the board's 10BASE-T1S link (on no probe channel; see
//   EthernetScenario.h): ARP, ICMP, DNS, DHCP, STP, SOME/IP with SD, VLAN,
//   AVTP audio and video and NTSCF frames with RCP reads.

#include "sim/core/EthernetScenario.h"
#include "sim/core/ScenarioLayer.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace sim {

constexpr uint64_t kPsPerUs = 1000000ull;
constexpr uint64_t kEpisodePs = 10000ull * kPsPerUs; // 10 ms

namespace channels {
constexpr int I2cScl = 0;
constexpr int I2cSda = 1;
constexpr int UartTx = 2;
constexpr int SpiClk = 3;
constexpr int SpiMosi = 4;
constexpr int SpiMiso = 5;
constexpr int SpiCs = 6;
constexpr int CounterFirst = 8; // counter bit 0; bits 1..3 on channels 9..11
constexpr int CounterBits = 4;
constexpr int Pwm = 12;
constexpr int Glitch = 13;
constexpr int SpiCs2 = 7;
constexpr int Clock = 14;
} // namespace channels

constexpr uint32_t kI2cBitRate = 100000;
constexpr uint64_t kI2cBitPs = 10 * kPsPerUs;
constexpr uint32_t kUartBaud = 115200;
constexpr uint32_t kSpiClockHz = 1000000;
constexpr uint64_t kSpiBitPs = 1 * kPsPerUs;
constexpr uint64_t kCounterStepPs = 10 * kPsPerUs;
constexpr uint64_t kPwmPeriodPs = 100 * kPsPerUs;
constexpr uint64_t kClockPeriodPs = 500000;           // 2 MHz
constexpr uint64_t kBurstBitPs = 100000;              // 10 MHz
constexpr uint64_t kBurstPeriodPs = 16 * kPsPerUs;
constexpr uint64_t kBurstOffsetPs = 2 * kPsPerUs;

// The bus rates of a scenario. Each lies in its range (checked where settings
// are read); the defaults are the constants above.
struct ScenarioParams {
    uint32_t uartBaud = kUartBaud;        // 1,200 .. 20,000,000
    uint32_t i2cBitRate = kI2cBitRate;    // 50,000 .. 5,000,000
    uint32_t spiClockHz = kSpiClockHz;    // 100,000 .. 50,000,000
    // A standard-mode timing violation: every i2cViolationEvery-th I2C
    // transaction of the board (0: none) drives its SCL high for only
    // i2cViolationHighNs in each bit (the bit cell keeps its length, the low
    // phase takes the rest). The high time lies between an eighth and half a bit.
    uint32_t i2cViolationEvery = 0;       // 0 .. 1,000,000
    uint32_t i2cViolationHighNs = 3000;   // standard mode asks at least 4,000 ns
    // The I3C bus of the logic-analyzer side (work mode 125): bit k adds a
    // frame with SDR error TEk to each episode (sim/la/I3cLaTraffic.h).
    uint32_t i3cLaErrors = 0;             // 0 .. 63

    static constexpr uint32_t kUartBaudMin = 1200, kUartBaudMax = 20000000;
    static constexpr uint32_t kI2cBitRateMin = 50000, kI2cBitRateMax = 5000000;
    static constexpr uint32_t kSpiClockMin = 100000, kSpiClockMax = 50000000;
    // Empty when every rate lies in its range, else what is wrong.
    std::string check() const;

    uint64_t i2cBitPs() const { return 1000000000000ull / i2cBitRate; }
    uint64_t spiBitPs() const { return 1000000000000ull / spiClockHz; }
    // Start of UART bit cell k (counted from a start bit at 0).
    uint64_t uartCellPs(uint64_t k) const { return (k * 1000000000000ull + uartBaud / 2) / uartBaud; }

    bool operator==(const ScenarioParams &o) const
    {
        return uartBaud == o.uartBaud && i2cBitRate == o.i2cBitRate && spiClockHz == o.spiClockHz
               && i2cViolationEvery == o.i2cViolationEvery && i2cViolationHighNs == o.i2cViolationHighNs
               && i3cLaErrors == o.i3cLaErrors;
    }
};

// The level of every channel right before time 0.
constexpr uint16_t kIdleState = (1u << channels::I2cScl) | (1u << channels::I2cSda) | (1u << channels::UartTx)
                                | (1u << channels::SpiCs) | (1u << channels::SpiCs2);

// ---- Transactions -------------------------------------------------------

struct I2cByte {
    uint8_t value = 0;
    bool ack = true;          // true: ACK (SDA low in the 9th clock), false: NACK
    uint64_t stretchPs = 0;   // the slave holds SCL low this long after the 9th clock
    // Where the stretch falls: 0 after the 9th clock (the acknowledge), 1..8
    // inside the byte, after that many data bits (a wrong position for SMBus).
    uint8_t stretchAfterBit = 0;
};

// One addressed part of a transaction: (repeated) START, address byte, data.
struct I2cSegment {
    uint64_t startPs = 0;     // time of the (repeated) START condition
    bool repeatedStart = false;
    uint8_t address = 0;      // 7-bit address
    bool read = false;        // R/W bit
    bool addressAck = true;   // false: nobody answered; no data follows, then STOP
    std::vector<I2cByte> data;
};

struct I2cTransaction {
    uint64_t startPs = 0;     // START (SDA falls while SCL is high)
    uint64_t stopPs = 0;      // STOP (SDA rises while SCL is high)
    uint64_t sclHighPs = 0;   // SCL high time of each bit; 0: half a bit
    std::vector<I2cSegment> segments;
};

// The bus timing of a transaction that starts at tx.startPs, as the scenario
// drives it: fills the segments' and the STOP's times and, with `out`, appends
// its SCL/SDA level events (channels I2cScl, I2cSda) in time order.
void RenderI2cTransaction(const ScenarioParams &params, I2cTransaction &tx, std::vector<LayerEvent> *out);

struct UartChar {
    uint64_t startPs = 0;     // falling edge of the start bit
    uint8_t value = 0;
};

struct SpiTransfer {
    uint64_t csLowPs = 0;
    uint64_t csHighPs = 0;
    std::vector<uint8_t> mosi;
    std::vector<uint8_t> miso;
};

struct GlitchPulse {
    uint64_t startPs = 0;     // rising edge
    uint64_t widthPs = 0;     // high for this long
    int channel = channels::Glitch;
};

// Everything that starts inside a time window, each list in time order.
struct ScenarioTransactions {
    std::vector<I2cTransaction> i2c;
    std::vector<UartChar> uart;
    std::vector<SpiTransfer> spi;
    std::vector<GlitchPulse> glitches;
    std::vector<SpiTransfer> bursts;   // to the second SPI slave (CS2#, 10 MHz)
    std::vector<EthernetFrame> ethernet;   // on the 10BASE-T1S link

    // The UART characters as text.
    std::string uartText() const;
};

// ---- Level changes ------------------------------------------------------

struct LevelChange {
    uint64_t timePs = 0;
    uint16_t state = 0;       // levels of all (masked) channels from this time on
};

class TrafficScenario {
public:
    explicit TrafficScenario(uint64_t seed = 1, const ScenarioParams &params = ScenarioParams());

    uint64_t seed() const { return m_seed; }
    const ScenarioParams &params() const { return m_params; }

    // The transactions (and characters, transfers, glitches) whose start lies in
    // [fromPs, toPs).
    ScenarioTransactions transactions(uint64_t fromPs, uint64_t toPs) const;
    // Only the Ethernet frames that start in [fromPs, toPs).
    std::vector<EthernetFrame> ethernetFrames(uint64_t fromPs, uint64_t toPs) const
    {
        return ethernetFramesIn(m_seed, fromPs, toPs);
    }

    // Counter value (0..15) on channels 8..11 at a time.
    static unsigned counterValueAt(uint64_t timePs);
    // High time of the PWM period that starts at `periodStartPs` (a multiple of kPwmPeriodPs).
    static uint64_t pwmHighPs(uint64_t periodStartPs);

    // Levels of all 16 channels at a time, changes at that instant included
    // (slow: generates the episode; for tests).
    uint16_t stateAt(uint64_t timePs) const;

    // Adds a protocol layer on channels of its own (ScenarioLayer.h), before any
    // cursor walks the scenario. A layer's channels leave the default traffic;
    // a channel claimed twice belongs to the later layer.
    void addLayer(std::shared_ptr<const ScenarioLayer> layer);
    // The channels the layers claim, and the idle levels of all 16 channels.
    uint16_t layerChannels() const { return m_layerMask; }
    uint16_t idleState() const;
    const std::vector<std::shared_ptr<const ScenarioLayer>> &layers() const { return m_layers; }

    struct EpisodePlan;        // internal: one episode's transactions
private:
    uint64_t m_seed;
    ScenarioParams m_params;
    std::vector<std::shared_ptr<const ScenarioLayer>> m_layers;
    uint16_t m_layerMask = 0;
};

// Walks the level changes of a scenario in time order from a start time on.
// Only changes of the channels in `channelMask` are reported and the reported
// states are masked with it, so a generator that needs two channels walks only
// their changes. Changes at one instant are merged into one. The walk never
// ends (the scenario is unbounded); callers stop at their own time limit.
// Cheap: about 16 million changes per second of traffic for all 16 channels,
// each produced in a few nanoseconds; the cursor allocates only when it starts a new
// episode (into buffers it reuses).
class TransitionCursor {
public:
    TransitionCursor(const TrafficScenario &scenario, uint64_t fromPs = 0, uint16_t channelMask = 0xFFFF);
    ~TransitionCursor();
    TransitionCursor(const TransitionCursor &) = delete;
    TransitionCursor &operator=(const TransitionCursor &) = delete;

    // Masked levels at the current position. Before the first next(): the levels
    // just before the start time; changes at the start time itself are returned
    // by next().
    uint16_t state() const { return m_state; }
    // Time of the last change returned (the start time before the first next()).
    uint64_t timePs() const { return m_timePs; }
    uint16_t channelMask() const { return m_mask; }

    // The next change after the current position. A mask holding only
    // channels the scenario never changes (15) has no next change:
    // next() then answers the time ~0 with the unchanged state, peekTimePs()
    // ~0 and nextBatch() 0, at once.
    LevelChange next();
    // Time of the next change without consuming it.
    uint64_t peekTimePs();

    // Writes the changes with time < untilPs, at most `max` of them; returns the count.
    size_t nextBatch(LevelChange *out, size_t max, uint64_t untilPs);

private:
    void loadEpisode(uint64_t episode);

    const TrafficScenario &m_scenario;
    uint16_t m_mask;
    uint16_t m_busy;       // the channels that ever change (default traffic and layers)
    uint16_t m_state = 0;
    uint64_t m_timePs = 0;
    uint64_t m_episode = 0;
    std::vector<LevelChange> m_changes; // the current episode's changes (absolute times), m_count of them
    size_t m_count = 0;
    size_t m_pos = 0;
    struct Work;
    Work *m_work;
};

} // namespace sim
