#pragma once
// The demonstration board's I2S audio bus: 48 kHz frames of a 1 kHz sine
// (left, TDM slots 0 and 2) and a ramp (right, slots 1 and 3) in one of the
// four formats, MSB or LSB first, words of the configured length. The bus
// never pauses (a decoder's word guard would take a pause for lost words):
// each episode holds 480 frames from its start on; frames 120-159 are
// muted (all words 0), frames 240-279 clip (left at the largest, right at
// the smallest sample). Frame 200 carries a word-select glitch two bit
// cells into its first word: the firmware loses that word (I2SWords.h;
// words of 9 to 31 bits whose slot leaves room for the early byte).
// The logic-analyzer rendering also has one SCK period violation: in frame
// 300 the sixth bit cell of the first word lasts half a bit, the seventh
// one and a half.
//
// Slots are 16 bit cells for words up to 16 bits, else 32; a frame has two
// slots (four in TDM). I2S: word select low for the left word, changing one
// bit cell before a word's first bit; left justified: high for the left
// word, changing with the first bit; TDM: a frame-sync pulse of one bit
// cell right before slot 0; PCM: a frame-sync pulse during slot 0's first
// bit. The board drives data on the clock edge opposite to the latch edge.
//
// The protocol-analyzer source (id 113) takes the word length, the latch
// edge and the alignment from the firmware parameter block: PCM when byte
// 20 says so, I2S with bytes 21-22 zero, otherwise left justified with an
// odd seed and TDM with an even one; the board sends MSB first in episodes
// 0, 1, 4, 5, ... and LSB first in the others. The logic-analyzer layer
// (work mode 113) plays the I2S format, MSB first, rising latch.

#include "sim/core/ScenarioLayer.h"
#include "sim/core/SimGenerators.h"
#include "sim/pa/LaRender.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace simpa {

enum class I2SFormat { I2S = 0, LeftJustified = 1, TDM = 2, PCM = 3 };

struct I2SBusSetup {
    I2SFormat format = I2SFormat::I2S;
    int bits = 16;
    bool lsbFirst = false;
    bool fallingLatch = false;
    int sck = 0, ws = 1, sd = 2;
};

constexpr int kI2SFramesPerEpisode = 480;
constexpr uint64_t kI2SFirstFramePs = 0;
constexpr int kI2SGlitchFrame = 200;
constexpr int kI2SViolationFrame = 300;

struct I2SWord {
    uint64_t startPs = 0;    // start of the word's first bit cell
    int frame = 0, slot = 0;
    bool left = false;
    uint32_t value = 0;      // the sample (bits wide)
    bool lost = false;       // lost to the word-select glitch
};

int I2SSlotBits(int bits);
int I2SSlotsPerFrame(I2SFormat f);
uint64_t I2SBitPs(const I2SBusSetup &s);
// The words of one episode in order.
std::vector<I2SWord> I2SEpisodeWords(const I2SBusSetup &s, uint64_t episode);
// The setup the protocol-analyzer source plays for an episode.
I2SBusSetup I2SSetupFromFwBlock(const std::vector<uint8_t> &param, uint64_t seed, uint64_t episode);
// The firmware's events of an episode (time, word) in time order.
void I2SEpisodeEvents(const I2SBusSetup &s, uint64_t episode, std::vector<std::pair<uint64_t, uint32_t>> &out);
// The value a decoder set to `lsbSetting` shows for a word the board sent.
uint32_t I2SShownValue(const I2SWord &w, const I2SBusSetup &s, bool lsbSetting);

// Renders the words of [fromFrame, toFrame) of an episode onto t.
void RenderI2SEpisode(LaTrace &t, const I2SBusSetup &s, uint64_t episode, int fromFrame, int toFrame,
                      bool withFaults = true);

std::unique_ptr<sim::PaWordSource> makeI2SWordSource(const sim::PaStreamConfig &config);
std::shared_ptr<const sim::ScenarioLayer> makeI2SLayer(const I2SBusSetup &s);

} // namespace simpa
