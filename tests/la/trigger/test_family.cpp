// The registration of protocol trigger families: one entry per type, the
// silent builder installed with it, and the port answer taken from a record.

#include "la/trigger/TrigFamily.h"

#include <gtest/gtest.h>

namespace {

bool markerBuilder(const TRIG_RECORD& rec, FwTrigBuffer* out, QList<int>* used)
{
    *out = FwTrigBuffer(30);
    out->data()[0] = rec.bytes()[600];
    *used = {3};
    return true;
}

} // namespace

TEST(TrigFamily, RegistersOnceAndAnswersFromTheRecord)
{
    LaTrigFamily f;
    f.trigType = 41;
    f.name = "Test";
    f.workMode = 0x1234;
    f.bufferLength = 30;
    f.portMapping = 2;
    f.portChannels = {14, 15};
    f.usesProtocolPort = [](const TRIG_RECORD& rec) { return rec.bytes()[112] != 0; };
    f.buildBuffer = markerBuilder;
    ASSERT_EQ(laTrigFamily(41), nullptr);
    ASSERT_TRUE(registerLaTrigFamily(f));

    LaTrigFamily again = f;
    again.workMode = 1;
    EXPECT_FALSE(registerLaTrigFamily(again)) << "a type registers once";
    LaTrigFamily typeless;
    EXPECT_FALSE(registerLaTrigFamily(typeless));

    const LaTrigFamily* got = laTrigFamily(41);
    ASSERT_NE(got, nullptr);
    EXPECT_EQ(got->workMode, 0x1234u);
    EXPECT_EQ(got->portChannels, (QList<int>{14, 15}));

    TRIG_RECORD rec;
    trigRecordClearToDefault(rec);
    rec.i32TrigType = 41;
    EXPECT_FALSE(laTrigUsesProtocolPort(rec));
    rec.bytes()[112] = 1;
    EXPECT_TRUE(laTrigUsesProtocolPort(rec));
    rec.i32TrigType = 40;
    EXPECT_FALSE(laTrigUsesProtocolPort(rec)) << "an unregistered type has no port";

    // The silent builder came with the entry.
    rec.i32TrigType = 41;
    rec.bytes()[600] = 0x77;
    FwTrigBuffer buf;
    QList<int> used;
    QString error;
    ASSERT_TRUE(buildClauseFwBuffer(rec, &buf, &used, &error)) << error.toStdString();
    EXPECT_EQ(buf.size(), 30);
    EXPECT_EQ(buf.data()[0], 0x77);
    EXPECT_EQ(used, QList<int>{3});

    unregisterLaTrigFamily(41);
    EXPECT_EQ(laTrigFamily(41), nullptr);
    EXPECT_FALSE(buildClauseFwBuffer(rec, &buf, &used, &error));
}
