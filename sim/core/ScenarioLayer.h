#pragma once
// A layer of the demonstration traffic: a protocol driven onto channels of its
// own, over the default traffic of the scenario (TrafficScenario.h). The
// channels a layer claims show only the layer; the others keep the default
// traffic. Like the scenario, a layer is cut into episodes of kEpisodePs: each
// episode depends on the layer's own settings and the episode number alone,
// every transaction starts and ends inside its episode, and the layer's
// channels are at their idle levels at each episode boundary.
//
// Layers are made by the driver for what a capture needs (the protocol of a
// trigger, the channels the simulated-device settings name) and handed to the
// scenario before any cursor walks it. They are immutable afterwards and may
// be walked by several cursors (threads) at once.

#include <cstdint>
#include <vector>

namespace sim {

// From `timePs` on, the channels in `mask` take the levels in `value`.
struct LayerEvent {
    uint64_t timePs = 0;
    uint16_t mask = 0;
    uint16_t value = 0;
};

class ScenarioLayer {
public:
    virtual ~ScenarioLayer() = default;
    // The channels the layer drives.
    virtual uint16_t channelMask() const = 0;
    // Their levels while the layer is idle (before time 0, at episode boundaries).
    virtual uint16_t idleState() const = 0;
    // Appends the level events of one episode in time order (absolute times
    // inside [episode * kEpisodePs, (episode + 1) * kEpisodePs)).
    virtual void render(uint64_t episode, std::vector<LayerEvent> &out) const = 0;
};

} // namespace sim
