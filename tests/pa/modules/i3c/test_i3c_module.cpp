// The I3C module's settings, blocks, column layouts and row filter.

#include "pa/framework/PAReportRecord.h"
#include "pa/framework/ProtocolRegistry.h"
#include "pa/modules/i3c/I3CModule.h"
#include "sim/pa/I3CWords.h"
#include "tests/pa/modules/i3c/I3cTestBus.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <vector>

using namespace pa::modules::i3c;
using i3ctest::Bus;
using i3ctest::Page;
namespace P = I3CParamField;
namespace F = I3CFilterField;

namespace {

void writeCustomAddresses(const QByteArray &bytes)
{
    QFile f(QDir(GetUserDataDir()).filePath(QStringLiteral("I3C_CustomStaticAddr.bin")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

QString title(const PAModuleCtx &ctx, int column) { return ColumnTitle(&ctx, column, 0); }

TEST(I3cModule, StoredLayoutVersionPicksTheStopLayoutUntilTheNextCapture)
{
    Page page, other;
    std::vector<quint8> blob(I3CParamBlobSize);
    ASSERT_EQ(PAGetParam(&page.ctx, blob.data(), qint32(blob.size())), I3CParamBlobSize);
    blob[P::LayoutVersion] = 1;
    ASSERT_TRUE(PASetParam(&page.ctx, blob.data(), qint32(blob.size())));
    EXPECT_EQ(title(page.ctx, 8), "Stop");
    EXPECT_EQ(title(page.ctx, 9), "Error");
    EXPECT_EQ(title(page.ctx, 10), "Information");
    // Another page keeps its own layout.
    EXPECT_EQ(title(other.ctx, 8), "Error");
    EXPECT_EQ(title(other.ctx, 10), "End");

    Bus bus;
    bus.start().b(0x74, 0).w({0x01}).stop();
    page.capture(bus);
    EXPECT_EQ(title(page.ctx, 8), "Error");
    EXPECT_EQ(title(page.ctx, 10), "End");
    EXPECT_EQ(page.param()->Blob()[P::LayoutVersion], 2);
    EXPECT_EQ(title(page.ctx, 11), "RAW(h)");
}

TEST(I3cModule, FirmwareAndLaBlocks)
{
    writeCustomAddresses(QByteArray());
    Page page;
    quint8 *fw = nullptr;
    ASSERT_EQ(PABuildFwParam(&page.ctx, &fw), I3CFwParamSize);
    EXPECT_EQ(PAGetLE<quint16>(fw, 0), 0x4000);
    EXPECT_EQ(PAGetLE<quint16>(fw, 2), 0x8000);
    EXPECT_EQ(fw[112], 0);
    EXPECT_EQ(fw[116], 0x20);
    EXPECT_EQ(fw[117], 16);
    delete[] fw;
    std::vector<quint8> la(PADecodeSettingSize);
    char name[64] = {}, display[64] = {};
    char *names[1] = {name};
    ASSERT_EQ(PALaConfigBlocks(&page.ctx, la.data(), qint32(la.size()), names, display), 1);
    EXPECT_STREQ(name, "I3C");
    EXPECT_EQ(PAGetLE<quint16>(la.data(), 134), 9);
    EXPECT_EQ(PAGetLE<quint16>(la.data(), 136), 10);
    EXPECT_EQ(PAGetLE<quint32>(la.data(), 5), 0x76543210u);
    EXPECT_EQ(PAGetLE<quint32>(la.data(), 13), 0u);
    EXPECT_EQ(PAGetLE<quint16>(la.data(), 390), 2);

    quint8 *b = page.param()->Blob();
    b[PAParam::PortFlag] = 0;
    page.param()->SetField(P::SclChannel, 3);
    page.param()->SetField(P::SdaChannel, 4);
    ASSERT_EQ(PABuildFwParam(&page.ctx, &fw), I3CFwParamSize);
    EXPECT_EQ(PAGetLE<quint16>(fw, 0), 0x0008);
    EXPECT_EQ(PAGetLE<quint16>(fw, 2), 0x0010);
    delete[] fw;
    // Eight valid bytes among invalid ones: six addresses.
    writeCustomAddresses(QByteArray::fromHex("0810857778052030405060"));
    ASSERT_EQ(PALaConfigBlocks(&page.ctx, la.data(), qint32(la.size()), nullptr, nullptr), 1);
    EXPECT_EQ(PAGetLE<quint16>(la.data(), 134), 3);
    EXPECT_EQ(PAGetLE<quint16>(la.data(), 136), 4);
    EXPECT_EQ(PAGetLE<quint32>(la.data(), 13), (6u << 24) | 0x80000u);
    const int want[6] = {0x08, 0x10, 0x77, 0x20, 0x30, 0x40};
    for (int k = 0; k < 6; ++k) {
        EXPECT_EQ(la[size_t(17 + 8 * k + 2)], 3);
        EXPECT_EQ(la[size_t(17 + 8 * k + 6)], want[k]);
    }
    EXPECT_EQ(la[17 + 8 * 6 + 6], 0);
    writeCustomAddresses(QByteArray());
}

TEST(I3cModule, StoredBlobsAreBroughtIntoRange)
{
    Page page;
    std::vector<quint8> blob(I3CParamBlobSize);
    ASSERT_EQ(PAGetParam(&page.ctx, blob.data(), qint32(blob.size())), I3CParamBlobSize);
    PASetLE<qint32>(blob.data(), P::SclChannel, 40);
    PASetLE<qint32>(blob.data(), P::SdaChannel, -3);
    PASetLE<qint32>(blob.data(), P::FwModeBit, 99);
    PASetLE<qint32>(blob.data(), P::StartupMode, 9);
    blob[PAParam::PortFlag] = 0;
    ASSERT_TRUE(PASetParam(&page.ctx, blob.data(), qint32(blob.size())));
    EXPECT_EQ(page.param()->Field(P::SclChannel), 14);
    EXPECT_EQ(page.param()->Field(P::SdaChannel), 15);
    EXPECT_EQ(page.param()->Field(P::StartupMode), 0);
    quint8 *fw = nullptr;
    ASSERT_EQ(PABuildFwParam(&page.ctx, &fw), I3CFwParamSize);
    EXPECT_EQ(fw[116], 0x20);
    delete[] fw;
    // A longer blob is refused; the settings stay.
    std::vector<quint8> longer(blob);
    longer.resize(I3CParamBlobSize + 8);
    PASetLE<qint32>(longer.data(), 0, I3CParamBlobSize + 8);
    EXPECT_FALSE(PASetParam(&page.ctx, longer.data(), qint32(longer.size())));
}

// Rows of every kind: a private write, a broadcast CCC, DEFTGTS (08h), a direct CCC, a legacy I2C frame.
Bus mixedBus()
{
    Bus b;
    b.start().b(0x74, 0).w({0x01}).stop();            // 0 private (flag 4)
    b.start().b(0xFC, 0).w({0x00, 0x0B}).stop();       // 1 broadcast ENEC (3)
    b.start().b(0xFC, 0).w({0x08, 0x01}).stop();       // 2 broadcast DEFTGTS (3)
    b.start().b(0xFC, 0).w({0x8E}).sr().b(0x75, 0).b(0x46, 0).stop();   // 3 direct (2), 4 its reply
    b.start().b(0xA4, 0).b(0x11, 0).stop();            // 5 legacy I2C (15)
    b.start().b(0x76, 0).w({0x02}).stop();             // 6 private
    return b;
}

std::vector<int> shown(Page &page)
{
    std::vector<int> out;
    for (int r = 0; r < page.rows(); ++r)
        if (PARowPredicate(&page.ctx, r, 0))
            out.push_back(r);
    return out;
}

void setFilter(Page &page, int mode, std::vector<std::pair<int, int>> conditions)
{
    quint8 *b = page.ctx.filter->Blob();
    b[F::Mode] = quint8(mode);
    PASetLE<qint32>(b, F::Count, qint32(conditions.size()));
    for (size_t i = 0; i < conditions.size(); ++i) {
        PASetLE<qint32>(b, F::Frame + 4 * int(i), conditions[i].first);
        PASetLE<qint32>(b, F::Command + 4 * int(i), conditions[i].second);
    }
    b[F::Enabled] = 1;
}

TEST(I3cModule, FilterConditions)
{
    writeCustomAddresses(QByteArray(1, char(0x52)));
    Page page;
    page.capture(mixedBus());
    writeCustomAddresses(QByteArray());
    ASSERT_EQ(page.rows(), 7);
    ASSERT_EQ(page.flags(5), 15);
    const struct {
        const char *name;
        int mode;
        std::vector<std::pair<int, int>> conditions;
        std::vector<int> rows;
    } cases[] = {
        {"hide private SDR", 0, {{2, 0}}, {1, 2, 3, 4, 5}},
        {"show DEFTGTS only", 1, {{0, 9}}, {2}},
        {"command 1 matches all", 1, {{0, 1}}, {0, 1, 2, 3, 4, 5, 6}},
        {"empty condition matches all", 0, {{0, 0}}, {}},
        {"broadcast shown", 1, {{3, 0}}, {1, 2}},
        {"direct, with the reply keeping its flag", 1, {{4, 0}}, {3, 4}},
        {"legacy I2C rows by their type", 1, {{1, 0}}, {5}},
        {"two conditions", 0, {{2, 0}, {3, 1}}, {3, 4, 5}},
        {"no conditions", 1, {}, {0, 1, 2, 3, 4, 5, 6}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        setFilter(page, c.mode, c.conditions);
        EXPECT_EQ(shown(page), c.rows);
    }
    // A marked row matches no frame condition.
    page.store.At(0)->flags |= 0x80;
    setFilter(page, 0, {{2, 0}});
    EXPECT_EQ(shown(page), (std::vector<int>{0, 1, 2, 3, 4, 5}));
    // The filter off: everything.
    page.ctx.filter->Blob()[F::Enabled] = 0;
    EXPECT_EQ(shown(page).size(), 7u);
}

TEST(I3cModule, StoredFilterBlobCountIsBounded)
{
    Page page;
    std::vector<quint8> blob(I3CFilterBlobSize);
    PASetLE<qint32>(blob.data(), 0, I3CFilterBlobSize);
    PASetLE<qint32>(blob.data(), F::Count, 4000);
    blob[F::Enabled] = 1;
    ASSERT_TRUE(PASetFilter(&page.ctx, blob.data(), qint32(blob.size()), 0));
    EXPECT_EQ(PAGetLE<qint32>(page.ctx.filter->Blob(), F::Count), I3CMaxConditions);
    page.capture(mixedBus());
    EXPECT_EQ(shown(page).size(), 0u);   // eight empty conditions hide every row
}

} // namespace
