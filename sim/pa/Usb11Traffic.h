#pragma once
// The demonstration board's USB 1.1 bus: a device enumerated by the host
// and then polled, one 1 ms frame after the other, as the packets on the
// wire (PID and bytes with their CRCs), for the protocol-analyzer word
// source (protocol id 111) and the logic-analyzer waveform (NRZI with bit
// stuffing on D+ and D-).
//
// Frame f starts at f ms; its SOF 5 us later (frame number (f + 131 * seed) mod 2048).
// Frame 1: SETUP 2D 00 10 / DATA0 80 06 00 01 00 00 12 00 / ACK (GET_DESCRIPTOR
// device); 2..4: IN / DATA1, DATA0, DATA1 with the 18-byte device descriptor in
// parts of 8, 8, 2 / ACK; 5: the status stage (OUT, zero-length DATA1, ACK);
// 6, 7: SET_ADDRESS 5 (its status IN first answered by NAK); 8..14:
// GET_DESCRIPTOR configuration (34 bytes: configuration, HID interface, HID
// and interrupt IN endpoint 3 descriptors, in parts of 8) at address 5;
// 15, 16: SET_CONFIGURATION 1; 17, 18: GET_DESCRIPTOR string 0, its data
// stage answered by STALL. From frame 19 the host polls endpoint 3: NAK,
// and every fourth frame a 4-byte report (DATA0/DATA1 in turn) the host
// acknowledges. Faults, once each: frame 21 an IN token with a corrupt PID
// byte (6Dh, firmware error 1); frame 28 a report with a wrong CRC16 (error
// 3, not acknowledged); frame 36 a report that breaks bit stuffing in its
// second data byte (error 5: the firmware reports the bytes before it, the
// line shows seven 1 bits and an EOP). The script repeats every 100
// frames: frame f plays frame f mod 100 (the device is enumerated again).
//
// CRCs as the USB 1.1 specification defines them: CRC5 x^5+x^2+1 over the
// 11 token bits and CRC16 x^16+x^15+x^2+1 over the data bytes, both seeded
// with ones, sent inverted, least significant bit first.

#include "sim/pa/LaRender.h"

#include <cstdint>
#include <utility>
#include <vector>

namespace simpa {

constexpr int32_t kUsb11ProtocolId = 111;
constexpr uint64_t kUsb11FramePs = 1000000000ull;   // 1 ms
constexpr uint64_t kUsb11FrameLeadPs = 5000000;     // the SOF starts 5 us into its frame
constexpr uint64_t kUsb11CycleFrames = 100;

struct Usb11Packet {
    uint64_t startPs = 0;          // the first edge of SYNC
    std::vector<uint8_t> bytes;    // PID and the bytes after it, CRC included
    uint8_t error = 0;             // the firmware's error code for the packet
    int stuffErrorByte = -1;       // the byte where bit stuffing breaks (-1: none)
    uint32_t frame = 0;            // the frame (ms) the packet belongs to
};

// The 5-bit CRC field of 11 token bits (address | endpoint << 7), as sent
// (its first bit in bit 0).
uint8_t Usb11Crc5(uint16_t bits11);
// The CRC16 of data bytes as sent: the low byte goes first.
uint16_t Usb11Crc16(const uint8_t *bytes, size_t n);

std::vector<uint8_t> Usb11TokenBytes(uint8_t pid, int address, int endpoint);
std::vector<uint8_t> Usb11SofBytes(int frameNumber);
std::vector<uint8_t> Usb11DataBytes(uint8_t pid, const std::vector<uint8_t> &payload);

// The frame number frame f carries.
int Usb11FrameNumber(uint64_t f, uint64_t seed);
// The packets of the frames that start in [fromPs, toPs), in time order.
std::vector<Usb11Packet> Usb11Packets(uint64_t fromPs, uint64_t toPs, bool fullSpeed, uint64_t seed);

// The line bits of a packet after SYNC and bit stuffing (1: no change), and
// after each byte the number of line bits up to its end (SYNC included).
struct Usb11LineBits {
    std::vector<uint8_t> bits;
    std::vector<size_t> byteEnd;
    size_t endBits = 0;            // the bits before EOP
};
Usb11LineBits Usb11Encode(const Usb11Packet &p);
// The time of line bit i of a packet.
uint64_t Usb11BitPs(const Usb11Packet &p, size_t bit, bool fullSpeed);

// The line states of a packet in NRZI from the idle J state, with its EOP
// (two bits SE0, one bit J): (time, state) pairs in time order.
enum class Usb11Line : uint8_t { Se0 = 0, J = 1, K = 2 };
std::vector<std::pair<uint64_t, Usb11Line>> Usb11PacketLine(const Usb11Packet &p, bool fullSpeed);
// The levels of D+ and D- in a line state (J: D+ high at full speed, D- high at low speed).
inline bool Usb11DpHigh(Usb11Line s, bool fullSpeed) { return s == Usb11Line::Se0 ? false : ((s == Usb11Line::J) == fullSpeed); }
inline bool Usb11DnHigh(Usb11Line s, bool fullSpeed) { return s == Usb11Line::Se0 ? false : ((s == Usb11Line::J) != fullSpeed); }

// The packet on D+ (dp) and D- (dn) (Usb11PacketLine). Answers the end of the EOP.
uint64_t RenderUsb11Packet(LaTrace &t, int dp, int dn, const Usb11Packet &p, bool fullSpeed);

} // namespace simpa

#include "sim/core/SimGenerators.h"

#include <memory>

namespace simpa {
// The word source of protocol id 111 (tests may make one directly).
std::unique_ptr<sim::PaWordSource> makeUsb11WordSource(const sim::PaStreamConfig &config);
} // namespace simpa
