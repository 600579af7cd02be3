// The SMBus module's settings, firmware and LA blocks, stored blobs, status
// texts, and its row filter over decoded rows.

#include "SMBusTestBus.h"

#include "pa/framework/ProtocolRegistry.h"
#include "pa/modules/smbus/SMBusModule.h"
#include "sim/pa/I2CWords.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <numeric>
#include <random>
#include <vector>

using namespace pa::modules::smbus;
using smbustest::Bus;
using smbustest::Fixture;
namespace P = SMBusParamField;
namespace F = SMBusFilterField;

namespace {

std::vector<quint8> fwBlock(Fixture &f)
{
    quint8 *out = nullptr;
    const qint32 n = PABuildFwParam(&f.ctx, &out);
    std::vector<quint8> v(out, out + n);
    delete[] out;
    return v;
}

std::vector<quint8> laBlock(Fixture &f)
{
    std::vector<quint8> v(PADecodeSettingSize);
    char name[16] = {};
    char *names[1] = {name};
    EXPECT_EQ(PALaConfigBlocks(&f.ctx, v.data(), qint32(v.size()), names, nullptr), 1);
    EXPECT_STREQ(name, "SMBus");
    return v;
}

} // namespace

TEST(SMBusModule, DefaultsAndBlocks)
{
    Fixture f;
    const quint8 *b = f.param()->Blob();
    EXPECT_EQ(PAGetLE<qint32>(b, 0), SMBusParamBlobSize);
    EXPECT_EQ(PAGetLE<qint32>(b, PAParam::ProtocolId), SMBusProtocolId);
    EXPECT_EQ(b[PAParam::PortFlag], 1);
    EXPECT_EQ(f.param()->GetSampleRate(), 50000000u);
    EXPECT_EQ(f.param()->Field(P::SamplePeriod), 20);
    EXPECT_EQ(PAGetLE<quint16>(b, PAParam::ProbeThreshold), 1600);
    EXPECT_EQ(f.param()->Field(P::SclChannel), 14);
    EXPECT_EQ(f.param()->Field(P::SdaChannel), 15);
    EXPECT_EQ(f.param()->trigger->triggerType, 27);

    std::vector<quint8> fw = fwBlock(f);
    ASSERT_EQ(fw.size(), 280u);
    EXPECT_EQ(PAGetLE<quint16>(fw.data(), 0), 0x4000);
    EXPECT_EQ(PAGetLE<quint16>(fw.data(), 2), 0x8000);
    EXPECT_EQ(fw[112], 0);
    EXPECT_EQ(fw[116], 32);
    std::vector<quint8> la = laBlock(f);
    EXPECT_EQ(PAGetLE<quint32>(la.data(), 1), 0u);
    EXPECT_EQ(PAGetLE<quint32>(la.data(), 5), 0x101BA5u);
    EXPECT_EQ(PAGetLE<quint16>(la.data(), 130), 0x1000);
    EXPECT_EQ(PAGetLE<quint16>(la.data(), 134), 9);
    EXPECT_EQ(PAGetLE<quint16>(la.data(), 136), 10);

    // Clock-stretching and violation checks, 1,000 ns at 50 MHz.
    quint8 *m = f.param()->Blob();
    m[P::StretchCheck] = 1;
    m[P::ViolationCheck] = 1;
    f.param()->SetField(P::TimeoutNs, 1000);
    fw = fwBlock(f);
    EXPECT_EQ(fw[112], 0xA8);
    EXPECT_EQ(fw[113] | fw[114] << 8 | fw[115] << 16, 50);
    m[P::TimeoutCheck] = 1;
    f.param()->SetField(P::TimeoutNs, 1000000);
    fw = fwBlock(f);
    EXPECT_EQ(fw[112], 0xF8);
    EXPECT_EQ(fw[113] | fw[114] << 8 | fw[115] << 16, 50000);

    // PEC on and 8-bit addressing.
    f.setPec(true);
    f.setMode(1);
    la = laBlock(f);
    EXPECT_EQ(PAGetLE<quint32>(la.data(), 1), 0x1000u);
    EXPECT_EQ(PAGetLE<quint16>(la.data(), 130), 0x1004);
    Bus bus;
    bus.start().bytes({0x40}).stop();
    f.capture(bus);
    EXPECT_STREQ(f.ctx.columns->At(2).title, "Address(8b)");
}

TEST(SMBusModule, StoredBlobsAreCheckedAndNormalised)
{
    Fixture f;
    std::vector<quint8> blob(200);
    ASSERT_EQ(PAGetParam(&f.ctx, blob.data(), qint32(blob.size())), SMBusParamBlobSize);
    // Out-of-range values are brought into range.
    PASetLE<qint32>(blob.data(), P::SclChannel, 40);
    PASetLE<qint32>(blob.data(), P::SdaChannel, -1);
    PASetLE<qint32>(blob.data(), P::FwOption, 9);
    PASetLE<qint32>(blob.data(), P::AddressMode, 1);
    PASetLE<qint32>(blob.data(), P::Pec, 7);
    PASetLE<qint32>(blob.data(), P::TimeoutNs, -5);
    ASSERT_TRUE(PASetParam(&f.ctx, blob.data(), SMBusParamBlobSize));
    EXPECT_EQ(f.param()->Field(P::SclChannel), 0);
    EXPECT_EQ(f.param()->Field(P::SdaChannel), 1);
    EXPECT_EQ(f.param()->Field(P::FwOption), 5);
    EXPECT_EQ(f.param()->Field(P::Pec), 1);
    EXPECT_EQ(f.param()->Field(P::TimeoutNs), 0);
    EXPECT_STREQ(f.ctx.columns->At(2).title, "Address(8b)");
    // Lengths: 160 accepted, 161 refused, and a header length that leaves too much payload refused.
    PASetLE<qint32>(blob.data(), 0, 161);
    EXPECT_FALSE(PASetParam(&f.ctx, blob.data(), qint32(blob.size())));
    PASetLE<qint32>(blob.data(), 0, 160);
    PASetLE<quint16>(blob.data(), PAParam::HeaderLength, 100);
    EXPECT_FALSE(PASetParam(&f.ctx, blob.data(), qint32(blob.size())));
    EXPECT_EQ(f.param()->Field(P::AddressMode), 1);   // the refused blob changed nothing
}

TEST(SMBusModule, StatusTexts)
{
    Fixture f;
    EXPECT_EQ(PAStatusText(&f.ctx, 1), QStringLiteral("Repeat Start"));
    EXPECT_EQ(PAStatusText(&f.ctx, 6), QStringLiteral("P"));
    EXPECT_EQ(PAStatusText(&f.ctx, 7), QString());
}

namespace {

// A capture whose rows the filter tests use: battery Voltage read (rows 0, 1),
// RelativeStateOfCharge read (2, 3), a write of command 10 to 0x20 (4), a
// NACKed quick command to 0x21 (5), an SPD read byte at 0x50 (6, 7), and a
// PEC-checked battery read with a wrong PEC (8, 9).
Bus filterBus()
{
    Bus b;
    b.start().bytes({0x16, 0x09}).restart().bytes({0x17, 0x10, 0x2E, 0xF6}).stop();
    b.start().bytes({0x16, 0x0D}).restart().bytes({0x17, 0x50, 0x00, 0x3F}).stop();
    b.start().bytes({0x40, 0x10, 0x34, 0x12, 0xEA}).stop();
    b.start().bytes({-0x42}).stop();
    b.start().bytes({0xA0, 0x02}).restart().bytes({0xA1, 0x0B, 0x15}).stop();
    b.start().bytes({0x16, 0x09}).restart().bytes({0x17, 0x10, 0x2E, 0xF7}).stop();
    return b;
}

struct FilterCase {
    const char *name;
    std::function<void(quint8 *)> set;
    std::vector<int> hidden;
};

std::vector<int> hiddenRows(Fixture &f, const std::function<void(quint8 *)> &set, bool shuffled)
{
    std::vector<quint8> blob(SMBusFilterBlobSize);
    PASetLE<qint32>(blob.data(), 0, SMBusFilterBlobSize);
    blob[F::Enabled] = 1;
    set(blob.data());
    EXPECT_TRUE(PASetFilter(&f.ctx, blob.data(), qint32(blob.size()), 0));
    std::vector<qint64> order(size_t(f.rows()));
    std::iota(order.begin(), order.end(), 0);
    if (shuffled)
        std::shuffle(order.begin(), order.end(), std::mt19937(7));
    std::vector<int> hidden;
    for (qint64 r : order)
        if (!PARowPredicate(&f.ctx, r, 0))
            hidden.push_back(int(r));
    std::sort(hidden.begin(), hidden.end());
    return hidden;
}

void commands(quint8 *b, std::initializer_list<int> list, bool invert)
{
    b[F::CommandOn] = 1;
    PASetLE<qint32>(b, F::CommandNot, invert ? 1 : 0);
    int i = 0;
    for (int c : list)
        PASetLE<qint32>(b, F::Commands + 4 * i++, c);
    PASetLE<qint32>(b, F::CommandCount, i);
}

} // namespace

TEST(SMBusFilter, ConditionsHideTheirRowsInAnyOrder)
{
    Fixture f;
    f.setPec(true);
    f.capture(filterBus());
    ASSERT_EQ(f.rows(), 10);
    const std::vector<FilterCase> cases = {
        {"address 0B", [](quint8 *b) { b[F::AddressOn] = 1; PASetLE<qint32>(b, F::AddressValue, 0x0B); },
         {0, 1, 2, 3, 8, 9}},
        {"not address 0B", [](quint8 *b) {
             b[F::AddressOn] = 1; PASetLE<qint32>(b, F::AddressValue, 0x0B); PASetLE<qint32>(b, F::AddressNot, 1); },
         {4, 5, 6, 7}},
        {"commands 09 0D", [](quint8 *b) { commands(b, {0x09, 0x0D}, false); }, {0, 1, 2, 3, 8, 9}},
        {"not commands 09 0D", [](quint8 *b) { commands(b, {0x09, 0x0D}, true); }, {4, 5, 6, 7}},
        {"not commands 10", [](quint8 *b) { commands(b, {0x10}, true); }, {0, 1, 2, 3, 5, 6, 7, 8, 9}},
        {"not SPD devices", [](quint8 *b) { b[F::NotSpd] = 1; }, {0, 1, 2, 3, 4, 5, 8, 9}},
        {"valid PEC", [](quint8 *b) { b[F::HideValidPec] = 1; }, {1, 3, 4, 7}},
        {"invalid PEC", [](quint8 *b) { b[F::HideInvalidPec] = 1; }, {9}},
        {"address ACKed", [](quint8 *b) { b[F::HideAckedAddress] = 1; }, {1, 2, 3, 4, 6, 7, 8, 9}},
        {"address NACKed", [](quint8 *b) { b[F::HideNackedAddress] = 1; }, {5}},
        {"write", [](quint8 *b) { PASetLE<qint32>(b, F::HideWrite, 3); }, {0, 2, 4, 5, 6, 8}},
        {"read", [](quint8 *b) { PASetLE<qint32>(b, F::HideRead, 2); }, {1, 3, 7, 9}},
    };
    for (const FilterCase &c : cases) {
        for (bool shuffled : {false, true}) {
            EXPECT_EQ(hiddenRows(f, c.set, shuffled), c.hidden) << c.name << (shuffled ? " shuffled" : "");
        }
    }
    // Cleared, every row shows again.
    EXPECT_TRUE(PASetFilter(&f.ctx, nullptr, 0, 0));
    for (qint64 r = 0; r < f.rows(); ++r)
        EXPECT_TRUE(PARowPredicate(&f.ctx, r, 0));
}

TEST(SMBusFilter, EightBitAddressesAndSpd)
{
    Fixture f;
    f.setMode(1);
    Bus b;
    b.start().bytes({0xA0, 0x02}).stop().start().bytes({0x16, 0x09, 0x10, 0x2E}).stop();
    f.capture(b);
    ASSERT_EQ(f.rows(), 2);
    EXPECT_EQ(hiddenRows(f, [](quint8 *x) { x[F::NotSpd] = 1; }, false), std::vector<int>({1}));
    EXPECT_EQ(hiddenRows(f, [](quint8 *x) { x[F::AddressOn] = 1; PASetLE<qint32>(x, F::AddressValue, 0x16); }, false),
              std::vector<int>({1}));
}

TEST(SMBusFilter, LoadNormalises)
{
    Fixture f;
    std::vector<quint8> blob(SMBusFilterBlobSize);
    PASetLE<qint32>(blob.data(), 0, SMBusFilterBlobSize);
    blob[F::Enabled] = 5;
    PASetLE<qint32>(blob.data(), F::AddressValue, 0x1234);
    PASetLE<qint32>(blob.data(), F::HideWrite, 2);
    PASetLE<qint32>(blob.data(), F::CommandCount, 40);
    PASetLE<qint32>(blob.data(), F::Commands, 0x1FF);
    ASSERT_TRUE(PASetFilter(&f.ctx, blob.data(), qint32(blob.size()), 0));
    const quint8 *b = static_cast<cSMBusFilter *>(f.ctx.filter)->Blob();
    EXPECT_EQ(b[F::Enabled], 1);
    EXPECT_EQ(PAGetLE<qint32>(b, F::AddressValue), 0x34);
    EXPECT_EQ(PAGetLE<qint32>(b, F::HideWrite), 0);
    EXPECT_EQ(PAGetLE<qint32>(b, F::CommandCount), 8);
    EXPECT_EQ(PAGetLE<qint32>(b, F::Commands), 0xFF);
    PASetLE<qint32>(blob.data(), 0, 100);
    EXPECT_FALSE(PASetFilter(&f.ctx, blob.data(), qint32(blob.size()), 0));
}
