// The device factory: brand id -> device class. Each brand's device stands
// in a table with a fixed place per brand id (core/base/ModuleRegistry.h),
// filled once on first use.

#include "dso/DsoBrandDevices.h"
#include "core/base/ModuleRegistry.h"

#include <mutex>

namespace DsoStackV2 {

namespace {

struct DsoDeviceEntry {
    qint32 brandId = 0;
    IDsoDevice *(*create)(qint32 brandId) = nullptr;
};

DsoDeviceEntry placeholder(qint32 id)
{
    return DsoDeviceEntry{id, nullptr};
}

using DeviceTable = ModuleTable<DsoDeviceEntry, &DsoDeviceEntry::brandId>;

DeviceTable &table()
{
    static DeviceTable t({1, 2, 3, 4, 5, 6, 7, 8}, &placeholder);
    static std::once_flag once;
    std::call_once(once, []() {
        t.add({BrandAgilent, [](qint32 id) -> IDsoDevice * { return new KeysightDsoDevice(id); }});
        t.add({BrandGwInstek, [](qint32) -> IDsoDevice * { return new GwInstekDsoDevice(); }});
        t.add({BrandHameg, [](qint32 id) -> IDsoDevice * { return new RohdeHamegDsoDevice(id); }});
        t.add({BrandKeysight, [](qint32 id) -> IDsoDevice * { return new KeysightDsoDevice(id); }});
        t.add({BrandLeCroy, [](qint32) -> IDsoDevice * { return new LeCroyDsoDevice(); }});
        t.add({BrandRohdeSchwarz, [](qint32 id) -> IDsoDevice * { return new RohdeHamegDsoDevice(id); }});
        t.add({BrandTektronix, [](qint32) -> IDsoDevice * { return new TekDsoDevice(); }});
    });
    return t;
}

} // namespace

IDsoDevice *createDevice(int brandId)
{
    const DeviceTable &t = table();
    for (int i = 0; i < t.count(); ++i) {
        const DsoDeviceEntry &e = t.entries()[i];
        if (e.brandId == brandId && e.create)
            return e.create(brandId);
    }
    return nullptr;
}

} // namespace DsoStackV2
