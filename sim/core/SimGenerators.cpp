/*
 * Keeps the factories that registrars hand in and uses them when a capture starts: sources come
 * from the registry, scenario layers from two further tables. The tables sit in function-local
 * statics behind mutexes, so they exist as soon as the first registrar asks for them. Lookups copy
 * a factory under the lock and call it after the release. AddWorkModeLayer does this for one
 * capture and puts the layers it gets onto the scenario.
 */
#include "sim/core/SimGenerators.h"

#include <cstdio>
#include <map>
#include <mutex>

namespace sim {

struct GeneratorRegistry::Impl {
    mutable std::mutex mutex;
    struct Pa {
        std::string name;
        PaWordSourceFactory factory;
    };
    struct La {
        std::string name;
        LaFrameSourceFactory factory;
    };
    std::map<int32_t, Pa> pa;
    std::map<int32_t, La> la;
};

GeneratorRegistry &GeneratorRegistry::instance()
{
    static GeneratorRegistry registry;
    return registry;
}

GeneratorRegistry::Impl &GeneratorRegistry::impl() const
{
    // Built on the first call, whichever registrar makes it, because constructors at namespace
    // scope in different source files run in no fixed order. The registry object holds no data
    // itself, so const methods can lock and read through this reference.
    static Impl impl;
    return impl;
}

void GeneratorRegistry::addPaWordSource(int32_t key, const std::string &name, PaWordSourceFactory factory)
{
    Impl &d = impl();
    std::lock_guard<std::mutex> lock(d.mutex);
    d.pa[key] = Impl::Pa{name, std::move(factory)};
}

void GeneratorRegistry::addLaFrameSource(int32_t workMode, const std::string &name, LaFrameSourceFactory factory)
{
    Impl &d = impl();
    std::lock_guard<std::mutex> lock(d.mutex);
    d.la[workMode] = Impl::La{name, std::move(factory)};
}

std::unique_ptr<PaWordSource> GeneratorRegistry::createPaWordSource(const PaStreamConfig &config) const
{
    // The factory is copied so that the lock can end with the inner block. A factory that asks the
    // registry something would otherwise block on the mutex its own caller holds.
    PaWordSourceFactory f;
    {
        Impl &d = impl();
        std::lock_guard<std::mutex> lock(d.mutex);
        auto it = d.pa.find(config.key);
        if (it == d.pa.end())
            return nullptr;
        f = it->second.factory;
    }
    // Calling an empty std::function throws, so a factory registered empty counts as no source.
    return f ? f(config) : nullptr;
}

std::unique_ptr<LaFrameSource> GeneratorRegistry::createLaFrameSource(const LaCaptureConfig &config) const
{
    LaFrameSourceFactory f;
    {
        Impl &d = impl();
        std::lock_guard<std::mutex> lock(d.mutex);
        // The exact work mode wins, and kAnyWorkMode is tried only when that mode has no entry. An
        // exact entry with an empty factory gives null without the second lookup.
        auto it = d.la.find(config.workMode);
        if (it == d.la.end())
            it = d.la.find(kAnyWorkMode);
        if (it == d.la.end())
            return nullptr;
        f = it->second.factory;
    }
    return f ? f(config) : nullptr;
}

bool GeneratorRegistry::hasPaWordSource(int32_t key) const
{
    Impl &d = impl();
    std::lock_guard<std::mutex> lock(d.mutex);
    return d.pa.count(key) != 0;
}

std::vector<int32_t> GeneratorRegistry::paWordSourceKeys() const
{
    Impl &d = impl();
    std::lock_guard<std::mutex> lock(d.mutex);
    std::vector<int32_t> keys;
    // A std::map iterates in ascending key order, so the keys come out sorted and without
    // duplicates.
    for (const auto &kv : d.pa)
        keys.push_back(kv.first);
    return keys;
}

std::string GeneratorRegistry::paWordSourceName(int32_t key) const
{
    Impl &d = impl();
    std::lock_guard<std::mutex> lock(d.mutex);
    auto it = d.pa.find(key);
    return it == d.pa.end() ? std::string() : it->second.name;
}

namespace {
struct WorkModeLayers {
    std::mutex mutex;
    std::map<int32_t, WorkModeLayerFactory> factories;
};
WorkModeLayers &workModeLayers()
{
    static WorkModeLayers layers;
    return layers;
}
} // namespace

void RegisterWorkModeLayer(int32_t workMode, WorkModeLayerFactory factory)
{
    WorkModeLayers &l = workModeLayers();
    std::lock_guard<std::mutex> lock(l.mutex);
    l.factories[workMode] = std::move(factory);
}

namespace {
struct LaProtocolLayers {
    std::mutex mutex;
    std::map<std::string, std::pair<int32_t, LaProtocolLayerFactory>> factories;
};
LaProtocolLayers &laProtocolLayers()
{
    static LaProtocolLayers layers;
    return layers;
}

// Bit c of the mask stands for channel c: 0x0005 gives "CH-00, CH-02", and 0 gives an empty text.
std::string channelText(uint16_t mask)
{
    std::string out;
    for (int c = 0; c < 16; ++c)
        if (mask & (1u << c)) {
            char name[8];
            std::snprintf(name, sizeof name, "CH-%02d", c);
            out += (out.empty() ? "" : ", ") + std::string(name);
        }
    return out;
}
} // namespace

void RegisterLaProtocolLayer(const std::string &protocol, int32_t workMode, LaProtocolLayerFactory factory)
{
    LaProtocolLayers &l = laProtocolLayers();
    std::lock_guard<std::mutex> lock(l.mutex);
    l.factories[protocol] = {workMode, std::move(factory)};
}

std::vector<std::string> AddWorkModeLayer(TrafficScenario &scenario, const LaCaptureConfig &config)
{
    std::vector<std::string> added;
    bool ownTaken = false;
    for (const SimLaProtocol &entry : config.laProtocols) {
        std::pair<int32_t, LaProtocolLayerFactory> f;
        {
            LaProtocolLayers &l = laProtocolLayers();
            std::lock_guard<std::mutex> lock(l.mutex);
            auto it = l.factories.find(entry.protocol);
            if (it == l.factories.end())
                continue;
            f = it->second;
        }
        // Set before the factory runs, so an entry whose factory returns null still keeps the work
        // mode's own layer off the scenario.
        ownTaken = ownTaken || f.first == config.workMode;
        if (std::shared_ptr<const ScenarioLayer> layer = f.second(entry, config, scenario)) {
            // The text must be made before the move below, which leaves layer null. Factories
            // called later get the scenario with the layers added so far.
            added.push_back(entry.protocol + " on " + channelText(layer->channelMask()));
            scenario.addLayer(std::move(layer));
        }
    }
    if (ownTaken)
        return added;
    WorkModeLayerFactory f;
    {
        WorkModeLayers &l = workModeLayers();
        std::lock_guard<std::mutex> lock(l.mutex);
        auto it = l.factories.find(config.workMode);
        if (it == l.factories.end())
            return added;
        f = it->second;
    }
    if (std::shared_ptr<const ScenarioLayer> layer = f(config, scenario)) {
        char mode[16];
        std::snprintf(mode, sizeof mode, "%d", int(config.workMode));
        added.push_back(std::string("work mode ") + mode + " traffic on " + channelText(layer->channelMask()));
        scenario.addLayer(std::move(layer));
    }
    return added;
}

} // namespace sim
