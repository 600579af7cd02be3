// The dedicated route's device table: each driver module enters its brands,
// the device made for a brand wraps a fresh driver of that brand's class,
// and the table refuses what the brand table does not know.

#include "ScriptedStackDso.h"

#include "dso/DsoCommandLog.h"
#include "dso/DsoDevice.h"
#include "dso/DsoSimRig.h"
#include "dso/legacy/DedicatedDso.h"
#include "dso/legacy/LegacyDsoAdapter.h"
#include "dso/legacy/agilent/AgiDso.h"
#include "dso/legacy/gwinstek/GwDso.h"
#include "dso/legacy/lecroy/LeCroyDso2.h"
#include "dso/legacy/own/KvDso.h"
#include "dso/legacy/rohdehameg/RohdeHamegDso.h"
#include "dso/legacy/tektronix/TekDso.h"

#include <gtest/gtest.h>

#include <memory>

using namespace DsoStackV2;

namespace {

template <class Driver>
bool wraps(IDsoDevice *device, qint32 brand)
{
    auto *adapter = dynamic_cast<LegacyDsoAdapter *>(device);
    return adapter && adapter->brandId() == brand && dynamic_cast<Driver *>(adapter->driver()) != nullptr && !adapter->isOpen();
}

TEST(DedicatedDsoTable, EachDriverModuleEntersItsBrands)
{
    struct Case {
        qint32 brand;
        bool (*check)(IDsoDevice *, qint32);
    };
    const Case cases[] = {
        {BrandTavik, &wraps<KvDso>},
        {BrandAgilent, &wraps<AgiDso>},
        {BrandKeysight, &wraps<AgiDso>},
        {BrandTektronix, &wraps<TekDso>},
        {BrandGwInstek, &wraps<GwDso>},
        {BrandHameg, &wraps<HamegDso>},
        {BrandRohdeSchwarz, &wraps<RsDso>},
        {BrandLeCroy, &wraps<LeCroyDso2>},
    };
    for (const Case &c : cases) {
        std::unique_ptr<IDsoDevice> a(createDedicatedDevice(c.brand)), b(createDedicatedDevice(c.brand));
        ASSERT_NE(a, nullptr) << c.brand;
        EXPECT_TRUE(c.check(a.get(), c.brand)) << c.brand;
        EXPECT_NE(static_cast<LegacyDsoAdapter *>(a.get())->driver(), static_cast<LegacyDsoAdapter *>(b.get())->driver())
            << "every device its own driver, brand " << c.brand;
    }
    for (const qint32 none : {0, 42, -1})
        EXPECT_EQ(createDedicatedDevice(none), nullptr) << none;
}

TEST(DedicatedDsoTable, RefusesUnknownBrandsAndMissingMakers)
{
    const auto make = [](qint32) -> StackDso * { return new ScriptedStackDso; };
    EXPECT_FALSE(registerDedicatedStackDso(0, make));
    EXPECT_FALSE(registerDedicatedStackDso(42, make));
    EXPECT_FALSE(registerDedicatedStackDso(BrandLeCroy, nullptr));
    EXPECT_FALSE(registerDedicatedDso(42, [](qint32) -> IDsoDevice * { return nullptr; }));
    EXPECT_FALSE(registerDedicatedDso(BrandLeCroy, nullptr));
}

TEST(DedicatedDsoTable, TheRouteChoosesTheTable)
{
    dsotest::freshSettings();
    resetRouteCacheForTest();
    setUseV2(false);
    std::unique_ptr<IDsoDevice> dedicated(createRouteDevice(BrandTektronix));
    EXPECT_TRUE(wraps<TekDso>(dedicated.get(), BrandTektronix));
    setUseV2(true);
    std::unique_ptr<IDsoDevice> generic(createRouteDevice(BrandTektronix));
    ASSERT_NE(generic, nullptr);
    EXPECT_EQ(dynamic_cast<LegacyDsoAdapter *>(generic.get()), nullptr) << "the SCPI device";
    EXPECT_EQ(generic->brandId(), BrandTektronix);
    resetRouteCacheForTest();
}

} // namespace
