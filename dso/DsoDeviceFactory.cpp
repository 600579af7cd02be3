// The device factory: brand id -> device class, one table per route. Each
// brand's generic device is a module (dso/devices/<brand>/) that registers its
// class for its ids; each dedicated driver (dso/legacy/<brand>/) registers the
// device that presents it. The tables keep the places in brand-id order
// (core/base/ModuleRegistry.h).

#include "dso/DsoDevice.h"
#include "core/base/ModuleRegistry.h"

#include <vector>

namespace DsoStackV2 {

namespace {

struct DsoDeviceEntry {
    qint32 brandId = 0;
    DsoDeviceCreate create = nullptr;
};

DsoDeviceEntry placeholder(qint32 id)
{
    return DsoDeviceEntry{id, nullptr};
}

using DeviceTable = ModuleTable<DsoDeviceEntry, &DsoDeviceEntry::brandId>;

// Every brand id of the brand table has its place, the maker's own (1)
// included.
const std::vector<qint32> kBrandOrder = {BrandTavik, BrandAgilent, BrandGwInstek, BrandHameg, BrandKeysight, BrandLeCroy, BrandRohdeSchwarz, BrandTektronix};

DeviceTable &table()
{
    static DeviceTable t(kBrandOrder, &placeholder);
    return t;
}

DeviceTable &dedicatedTable()
{
    static DeviceTable t(kBrandOrder, &placeholder);
    return t;
}

IDsoDevice *createFrom(const DeviceTable &t, int brandId)
{
    const int i = t.indexOf(brandId);
    if (i < 0 || !t.at(i).create)
        return nullptr;
    return t.at(i).create(brandId);
}

} // namespace

bool registerDsoDevice(qint32 brandId, DsoDeviceCreate create)
{
    return create && table().add({brandId, create});
}

IDsoDevice *createDevice(int brandId)
{
    return createFrom(table(), brandId);
}

bool registerDedicatedDso(qint32 brandId, DsoDeviceCreate create)
{
    return create && dedicatedTable().add({brandId, create});
}

IDsoDevice *createDedicatedDevice(int brandId)
{
    return createFrom(dedicatedTable(), brandId);
}

IDsoDevice *createRouteDevice(int brandId, bool generic)
{
    return generic ? createDevice(brandId) : createDedicatedDevice(brandId);
}

} // namespace DsoStackV2
