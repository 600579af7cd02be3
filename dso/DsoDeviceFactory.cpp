// The device factory: brand id -> device class. Each brand's device is a
// module (dso/devices/<brand>/) that registers its class for its ids; the
// table keeps the places in brand-id order (core/base/ModuleRegistry.h).

#include "dso/DsoDevice.h"
#include "core/base/ModuleRegistry.h"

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

DeviceTable &table()
{
    // Every brand id of the brand table has its place, the maker's own (1)
    // included.
    static DeviceTable t({BrandTavik, BrandAgilent, BrandGwInstek, BrandHameg, BrandKeysight, BrandLeCroy, BrandRohdeSchwarz, BrandTektronix},
                         &placeholder);
    return t;
}

} // namespace

bool registerDsoDevice(qint32 brandId, DsoDeviceCreate create)
{
    return create && table().add({brandId, create});
}

IDsoDevice *createDevice(int brandId)
{
    const DeviceTable &t = table();
    const int i = t.indexOf(brandId);
    if (i < 0 || !t.at(i).create)
        return nullptr;
    return t.at(i).create(brandId);
}

} // namespace DsoStackV2
