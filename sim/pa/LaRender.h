#pragma once
// The demonstration traffic of the protocol word sources rendered as logic
// levels, for outside decoders: a set of channels with their level changes,
// written as a Value Change Dump. UART characters, SPI transfers in any of
// the four modes, classical CAN frames (with stuff bits, CRC, acknowledge)
// and Modbus frames as UART characters.

#include "sim/pa/CANWordSource.h"

#include <cstdint>
#include <string>
#include <vector>

namespace simpa {

class LaTrace {
public:
    explicit LaTrace(int channels, uint32_t idleLevels = 0);
    // The channel takes `level` from `timePs` on.
    void set(uint64_t timePs, int channel, bool level);
    int channels() const { return m_channels; }
    // The trace as VCD text with the given time unit (the sample period of an outside reader).
    std::string toVcd(uint64_t unitPs) const;
    // Writes the VCD to a file; false when it cannot be written.
    bool writeVcd(const std::string &path, uint64_t unitPs) const;

private:
    struct Change {
        uint64_t timePs;
        int channel;
        bool level;
        size_t order;
    };
    int m_channels;
    uint32_t m_idle;
    std::vector<Change> m_changes;
};

// A UART character starting at `startPs`: start bit, data LSB first, optional
// parity (1 odd, 2 even), stop bit; idle high. Answers the end of the stop bit.
uint64_t RenderUartChar(LaTrace &t, int channel, uint64_t startPs, uint32_t baud, uint16_t value, int dataBits = 8,
                        int parity = 0);

// An SPI transfer in mode 0..3 (CPOL = mode >> 1, CPHA = mode & 1), MSB first,
// chip select active low, `bitPs` per bit, starting with CS# falling at `startPs`.
// Answers the time CS# rises again.
uint64_t RenderSpiTransfer(LaTrace &t, int clk, int mosi, int miso, int cs, uint64_t startPs, uint64_t bitPs, int mode,
                           const std::vector<uint8_t> &mosiBytes, const std::vector<uint8_t> &misoBytes);

// A classical CAN frame (data or remote; base or extended) on one line: the
// bits from start of frame through the end of frame, stuffed where the
// standard stuffs, the acknowledge slot driven dominant. Answers its end.
uint64_t RenderCanFrame(LaTrace &t, int channel, uint64_t startPs, uint64_t bitPs, const CANFrame &f);

} // namespace simpa
