// The demonstration driver takes in each protocol-trigger work mode only the
// trigger buffer length of the family that runs in it: every registered
// trigger family's work mode has its length in the driver's table.

#include "la/trigger/TrigFamily.h"
#include "la/trigger/protocols/bissc/BissCClause.h"
#include "sim/core/LaTriggerLengths.h"

#include <gtest/gtest.h>

TEST(TriggerLengths, EveryFamilysWorkModeTakesItsBufferLength)
{
    int families = 0;
    for (int type = 0; type < kLaTrigTypeCount; ++type) {
        const LaTrigFamily* f = laTrigFamily(type);
        if (!f)
            continue;
        ++families;
        EXPECT_EQ(sim::laTriggerBufferLength(qint32(f->workMode)), size_t(f->bufferLength))
            << f->name << " (work mode " << f->workMode << ")";
    }
    EXPECT_GT(families, 15) << "the trigger families are registered";
    EXPECT_EQ(sim::laTriggerBufferLength(115), size_t(BissCTrig::kBufferLength)) << "BiSS-C";
}
