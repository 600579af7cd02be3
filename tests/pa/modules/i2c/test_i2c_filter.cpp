// The I2C row filter on decoded rows.

#include "pa/framework/PAReportRecord.h"
#include "pa/framework/ProtocolRegistry.h"
#include "pa/framework/cPAFWData.h"
#include "pa/modules/i2c/cI2CFilter.h"
#include "sim/pa/I2CWords.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace pa::modules::i2c;

using namespace simpa;
namespace F = I2CFilterField;

namespace {

struct FilterFixture {
    FilterFixture()
    {
        SelectProtocol(&ctx, 100);
        ctx.decoder->AttachStores(&lock, nullptr, &store, nullptr);
        // rows: 0 legend, 1 write 50 [1A 2B 3C], 2 read 50* (no data), 3 write 234 (10-bit) [1A],
        //       4 write 51 [1A], 5 data lost
        const std::vector<quint32> words = {
            I2CStartWord(), I2CByteWord(0xA0), I2CByteWord(0x1A), I2CByteWord(0x2B), I2CByteWord(0x3C), I2CStopWord(),
            I2CStartWord(), I2CByteWord(0xA1, true), I2CStopWord(),
            I2CStartWord(), I2CByteWord(0xF4), I2CByteWord(0x34), I2CByteWord(0x1A), I2CStopWord(),
            I2CStartWord(), I2CByteWord(0xA2), I2CByteWord(0x1A), I2CStopWord(), EncodeTimeWord(1, true)};
        PAFeed(&ctx, words.data(), qint32(words.size() * 4), 3);
        PAFeed(&ctx, nullptr, 0, 0);
        EXPECT_EQ(store.Count(), 6);
    }
    ~FilterFixture() { CloseModule(&ctx); }
    quint8 *blob() { return ctx.filter->Blob(); }
    void set(int off, qint32 v) { PASetLE<qint32>(blob(), off, v); }
    // The visible rows.
    std::vector<int> visible()
    {
        blob()[F::Enabled] = 1;
        std::vector<int> rows;
        for (int r = 0; r < store.Count(); ++r)
            if (PARowPredicate(&ctx, r, 0))
                rows.push_back(r);
        return rows;
    }
    PAModuleCtx ctx;
    QMutex lock;
    PARowStore store;
};

using Rows = std::vector<int>;

TEST(I2CFilter, DisabledKeepsEveryRow)
{
    FilterFixture f;
    for (int r = 0; r < 6; ++r)
        EXPECT_EQ(PARowPredicate(&f.ctx, r, 0), 1);
}

TEST(I2CFilter, AddressConditions)
{
    FilterFixture f;
    f.blob()[F::AddressOn] = 1;
    f.set(F::Address, 0x50);
    // 50 and 50* hidden; rows without an RW value (legend, data lost) too, since
    // neither direction is hidden.
    EXPECT_EQ(f.visible(), (Rows{3, 4}));
    f.set(F::AddressNot, 1);
    EXPECT_EQ(f.visible(), (Rows{1, 2, 3}));   // only 50 stays (the 10-bit row is not judged)
    f.blob()[F::AddressOn] = 0;
    f.blob()[F::Address10On] = 1;
    f.set(F::Address10, 0x234);
    EXPECT_EQ(f.visible(), (Rows{1, 2, 4}));
}

TEST(I2CFilter, DataPattern)
{
    FilterFixture f;
    f.set(F::HideWrite, 3);
    f.set(F::HideRead, 2);
    EXPECT_EQ(f.visible(), (Rows{0, 5}));   // both directions hidden; the legend and data-lost rows stay
    f.set(F::HideWrite, 0);
    f.set(F::HideRead, 0);
    f.blob()[F::DataOn] = 1;
    f.set(F::Pattern, 0x1A);
    f.set(F::Pattern + 4, 0x2B);
    f.set(F::PatternLength, 2);
    // Row 1 begins 1A 2B: hidden. Rows with fewer data bytes than the pattern
    // (none, or one) are visible at once.
    EXPECT_EQ(f.visible(), (Rows{0, 2, 3, 4, 5}));
    f.set(F::DataNot, 1);
    EXPECT_EQ(f.visible(), (Rows{1}));
}

TEST(I2CFilter, AcknowledgeConditions)
{
    FilterFixture f;
    f.set(F::HideWrite, 3);
    f.set(F::HideRead, 2);
    f.set(F::HideNacked, 1);
    EXPECT_EQ(f.visible(), (Rows{0, 5}));
    f.set(F::HideWrite, 0);
    f.set(F::HideRead, 0);
    f.set(F::HideNacked, 0);
    f.set(F::HideAcked, 1);
    // "Address ACKed" never hides row 0; rows without RW are hidden by the RW rule.
    EXPECT_EQ(f.visible(), (Rows{2}));
}

TEST(I2CFilter, LoadNormalisesAndChecksLength)
{
    FilterFixture f;
    quint8 stored[124] = {};
    PASetLE<qint32>(stored, 0, 124);
    stored[F::Enabled] = 7;
    PASetLE<qint32>(stored, F::Address, 0x1250);
    PASetLE<qint32>(stored, F::HideWrite, 5);
    PASetLE<qint32>(stored, F::PatternLength, 12);
    PASetLE<qint32>(stored, F::Pattern, 0x1FF);
    EXPECT_TRUE(PASetFilter(&f.ctx, stored, sizeof(stored), 0));
    EXPECT_EQ(f.blob()[F::Enabled], 1);
    EXPECT_EQ(PAGetLE<qint32>(f.blob(), F::Address), 0x50);
    EXPECT_EQ(PAGetLE<qint32>(f.blob(), F::HideWrite), 0);
    EXPECT_EQ(PAGetLE<qint32>(f.blob(), F::PatternLength), 8);
    EXPECT_EQ(PAGetLE<qint32>(f.blob(), F::Pattern), 0xFF);
    EXPECT_FALSE(PASetFilter(&f.ctx, stored, 100, 0));   // fewer real bytes than the blob says
    PASetLE<qint32>(stored, 0, 120);
    EXPECT_FALSE(PASetFilter(&f.ctx, stored, sizeof(stored), 0));
    EXPECT_TRUE(f.ctx.filter->LoadFilter(nullptr, 0));
    EXPECT_EQ(f.ctx.filter->IsEnabled(), 0);
}

TEST(I2CFilter, ContinuationRowUsesThePacketAddress)
{
    FilterFixture f;
    PAReportRecord cont;
    cont.cells[2] = 3;
    const quint8 d[1] = {9}, m[1] = {0};
    cont.cells[3] = MakeRawBytesBlob2(d, m, 1);
    f.store.Append(cont);   // row 6: no address; the nearest earlier one is 51 (row 4)
    f.blob()[F::AddressOn] = 1;
    f.set(F::Address, 0x51);
    const Rows v = f.visible();
    EXPECT_EQ(std::count(v.begin(), v.end(), 6), 0);
    EXPECT_EQ(std::count(v.begin(), v.end(), 4), 0);
}

TEST(I2CFilter, CompactAndPlainRowsAreJudgedAlike)
{
    // The decoder's rows are compact and read without making their cells;
    // the same rows with plain cells (as a loaded file gives them) must be
    // judged the same under every condition.
    struct Setting {
        int offset;
        qint32 value;
    };
    const std::vector<std::vector<Setting>> cases = {
        {{F::AddressOn, 1}, {F::Address, 0x50}},
        {{F::AddressOn, 1}, {F::Address, 0x50}, {F::AddressNot, 1}},
        {{F::Address10On, 1}, {F::Address10, 0x234}},
        {{F::Address10On, 1}, {F::Address10, 0x234}, {F::Address10Not, 1}},
        {{F::DataOn, 1}, {F::PatternLength, 1}, {F::Pattern, 0x1A}},
        {{F::DataOn, 1}, {F::PatternLength, 2}, {F::Pattern, 0x1A}, {F::Pattern + 4, 0x2B}, {F::DataNot, 1}},
        {{F::HideWrite, 3}},
        {{F::HideRead, 2}},
        {{F::HideAcked, 1}},
        {{F::HideNacked, 1}},
    };
    FilterFixture compact, plain;
    for (qint64 r = 0; r < plain.store.Count(); ++r) {
        PAReportRecord *row = plain.store.At(quint64(r));
        row->cells[PAReportCellCount - 1] = QVariant();   // writing a cell makes every cell plain
        ASSERT_EQ(row->cells.Layout(), nullptr);
    }
    int judged = 0;
    for (const auto &settings : cases) {
        for (FilterFixture *f : {&compact, &plain}) {
            std::memset(f->blob(), 0, I2CFilterBlobSize);
            for (const Setting &x : settings) {
                if (x.offset == F::AddressOn || x.offset == F::Address10On || x.offset == F::DataOn)
                    f->blob()[x.offset] = quint8(x.value);
                else
                    f->set(x.offset, x.value);
            }
        }
        const Rows want = plain.visible();
        EXPECT_EQ(compact.visible(), want) << settings.front().offset;
        judged += want.size() < size_t(plain.store.Count()) ? 1 : 0;
    }
    EXPECT_GT(judged, 5);   // most settings hide something
}

// A pass judges its rows in batches, each layout and field word once where
// the conditions read only what the word holds: the batch's verdicts are the
// row-by-row ones, for rows repeated with the same word, continuation rows
// (compact ones carry their packet's address, plain ones look back for it)
// and plain rows among them, from any first row.
TEST(I2CFilter, BatchVerdictsAreTheRowByRowOnes)
{
    struct Setting {
        int offset;
        qint32 value;
    };
    const std::vector<std::vector<Setting>> cases = {
        {{F::AddressOn, 1}, {F::Address, 0x51}},
        {{F::AddressOn, 1}, {F::Address, 0x50}, {F::AddressNot, 1}, {F::HideNacked, 1}},
        {{F::Address10On, 1}, {F::Address10, 0x234}},
        {{F::HideWrite, 3}},
        {{F::HideAcked, 1}},   // reads the row's index: judged row by row
        {{F::DataOn, 1}, {F::PatternLength, 1}, {F::Pattern, 0x1A}},   // reads the bytes
    };
    FilterFixture f;
    // A second capture: packets to 50, 51 and 234 (10-bit), reads NACKed,
    // packets of one address and length with other bytes.
    std::vector<quint32> words;
    for (int p = 0; p < 200; ++p) {
        words.push_back(I2CStartWord());
        if (p % 9 == 4) {
            words.push_back(I2CByteWord(0xF4));
            words.push_back(I2CByteWord(0x34));
        } else {
            words.push_back(I2CByteWord(quint8(0xA0 + 2 * (p % 2) + (p % 5 == 0 ? 1 : 0)), p % 10 == 0));
        }
        words.push_back(I2CByteWord(p % 3 ? 0x1A : 0x2B));
        words.push_back(I2CStopWord());
    }
    PAFeed(&f.ctx, words.data(), qint32(words.size() * 4), 3);
    PAFeed(&f.ctx, nullptr, 0, 0);
    const qint64 decoded = f.store.Count();
    ASSERT_GE(decoded, 200);
    for (int copy = 0; copy < 60; ++copy) {
        const qint64 r = 1 + (copy * 13) % (decoded - 1);
        PAReportRecord row = *f.store.At(quint64(r));
        if (copy % 7 == 3)
            row.cells[PAReportCellCount - 1] = QVariant();   // a plain copy
        f.store.Append(row);
        if (copy % 11 == 5) {
            PAReportRecord cont;   // a plain continuation row: its packet is the row above
            cont.cells[2] = 3;
            const quint8 d[1] = {0x1A}, m[1] = {0};
            cont.cells[3] = MakeRawBytesBlob2(d, m, 1);
            f.store.Append(cont);
        }
    }
    const qint64 n = f.store.Count();
    for (const auto &settings : cases) {
        std::memset(f.blob(), 0, I2CFilterBlobSize);
        for (const Setting &x : settings) {
            if (x.offset == F::AddressOn || x.offset == F::Address10On || x.offset == F::DataOn)
                f.blob()[x.offset] = quint8(x.value);
            else
                f.set(x.offset, x.value);
        }
        f.blob()[F::Enabled] = 1;
        std::vector<quint8> single(size_t(n + 2));
        for (qint64 r = 0; r < n + 2; ++r)
            single[size_t(r)] = PARowPredicate(&f.ctx, r, 0);
        int hidden = 0;
        for (quint8 v : single)
            hidden += v ? 0 : 1;
        EXPECT_GT(hidden, 0) << settings.front().offset;
        for (qint64 first : {qint64(0), qint64(5), n - 40}) {
            std::vector<quint8> batch(size_t(n + 2 - first), 7);
            PARowPredicates(&f.ctx, first, n + 2 - first, 0, batch.data());
            for (qint64 r = first; r < n + 2; ++r)
                ASSERT_EQ(batch[size_t(r - first)], single[size_t(r)]) << "row " << r << " setting " << settings.front().offset;
        }
    }
}

} // namespace
