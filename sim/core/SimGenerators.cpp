#include "sim/core/SimGenerators.h"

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
    PaWordSourceFactory f;
    {
        Impl &d = impl();
        std::lock_guard<std::mutex> lock(d.mutex);
        auto it = d.pa.find(config.key);
        if (it == d.pa.end())
            return nullptr;
        f = it->second.factory;
    }
    return f ? f(config) : nullptr;
}

std::unique_ptr<LaFrameSource> GeneratorRegistry::createLaFrameSource(const LaCaptureConfig &config) const
{
    LaFrameSourceFactory f;
    {
        Impl &d = impl();
        std::lock_guard<std::mutex> lock(d.mutex);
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

void AddWorkModeLayer(TrafficScenario &scenario, const LaCaptureConfig &config)
{
    WorkModeLayerFactory f;
    {
        WorkModeLayers &l = workModeLayers();
        std::lock_guard<std::mutex> lock(l.mutex);
        auto it = l.factories.find(config.workMode);
        if (it == l.factories.end())
            return;
        f = it->second;
    }
    if (std::shared_ptr<const ScenarioLayer> layer = f(config, scenario))
        scenario.addLayer(std::move(layer));
}

} // namespace sim
