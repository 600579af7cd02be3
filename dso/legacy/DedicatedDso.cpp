// The dedicated route's devices: a brand's driver, made by its registered
// maker, behind the adapter.

#include "dso/legacy/DedicatedDso.h"

#include "dso/DsoDevice.h"
#include "dso/legacy/LegacyDsoAdapter.h"

namespace DsoStackV2 {

namespace {

IDsoDevice *createDedicated(qint32 brandId)
{
    std::unique_ptr<StackDso> driver = createStackDso(brandId);
    if (!driver)
        return nullptr;
    return new LegacyDsoAdapter(std::shared_ptr<StackDso>(std::move(driver)), brandId);
}

} // namespace

bool registerDedicatedStackDso(qint32 brandId, StackDsoCreate create)
{
    return registerStackDso(brandId, create) && registerDedicatedDso(brandId, &createDedicated);
}

} // namespace DsoStackV2
