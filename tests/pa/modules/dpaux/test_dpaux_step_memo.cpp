// The detail steps the DP AUX decoder keeps by content (the DPCD lines of an
// access, sideband packets and messages): rows made with them equal rows
// decoded afresh, also where an equal access meets another decoding state
// (the capability bits that pick a register, a packet half collected, a
// message continued).

#include "pa/framework/PAReportRecord.h"
#include "pa/framework/ProtocolRegistry.h"
#include "pa/modules/common/ModuleContext.h"
#include "pa/modules/dpaux/DPAUXModule.h"
#include "sim/pa/DpAuxWords.h"
#include "pa/modules/dpaux/DpAuxTestWords.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace pa::modules::dpaux;
using namespace simpa;

namespace {

constexpr uint64_t kUs = 1000000;

struct Row {
    qint64 time;
    quint8 flags;
    quint64 fields;
    quint32 bytes;
    QStringList cells;
};

// The rows of a capture of `items` (detail and HPD rows on; DP 1.4 with
// `dp14`), every cell made, with the decoder's kept steps on or off.
std::vector<Row> decode(const std::vector<DpAuxItem> &items, bool memo, size_t block = 4096, bool dp14 = false)
{
    ModuleContext<cDP_AUXParam> f(DPAUXProtocolId);
    f.param()->Blob()[DPAUXParamField::ShowDetail] = 1;
    f.param()->Blob()[DPAUXParamField::HpdEnable] = 1;
    if (dp14) {
        quint8 *v = f.param()->VersionBlock();
        PASetLE<quint32>(v, DpVersionField::ChoiceSet, 1);
        PASetLE<quint32>(v, DpVersionField::DpIndex, 6);
    }
    static_cast<cPADP_AUX_FWData *>(f.ctx.decoder)->SetStepMemo(memo);
    const std::vector<uint32_t> words =
        dpauxtest::ClockedWords(dpauxtest::TimedWords(items), f.param()->GetSampleRate(), true);
    for (size_t i = 0; i < words.size(); i += block)
        PAFeed(&f.ctx, words.data() + i, qint32(std::min(block, words.size() - i) * 4), i == 0 ? 3 : 2);
    PAFeed(&f.ctx, nullptr, 0, 0);
    std::vector<Row> rows;
    for (qint64 r = 0; r < f.store.Count(); ++r) {
        const PAReportRecord &rec = f.row(r);
        Row row{rec.time, rec.flags, rec.cells.Fields(), rec.cells.ByteCount(), {}};
        for (int c = 0; c <= DPAUXCell::Raw; ++c) {
            const QVariant v = rec.cells[c];
            row.cells << (v.type() == QVariant::ByteArray ? QString::fromLatin1(v.toByteArray().toHex()) : v.toString());
        }
        rows.push_back(row);
    }
    return rows;
}

void expectSameRows(const std::vector<Row> &got, const std::vector<Row> &want, const std::string &what)
{
    ASSERT_EQ(got.size(), want.size()) << what;
    for (size_t r = 0; r < got.size(); ++r) {
        ASSERT_EQ(got[r].time, want[r].time) << what << " row " << r;
        ASSERT_EQ(got[r].flags, want[r].flags) << what << " row " << r;
        ASSERT_EQ(got[r].fields, want[r].fields) << what << " row " << r;
        ASSERT_EQ(got[r].bytes, want[r].bytes) << what << " row " << r;
        ASSERT_EQ(got[r].cells, want[r].cells) << what << " row " << r << ": " << got[r].cells.join('|').toStdString();
    }
}

// The Description texts of the detail rows after each reply, one list per reply.
std::vector<QStringList> detailAfterReplies(const std::vector<Row> &rows)
{
    std::vector<QStringList> out;
    for (const Row &r : rows) {
        if (r.cells[DPAUXCell::Sync] == QLatin1String("Reply"))
            out.emplace_back();
        else if (r.cells[DPAUXCell::Sync].isEmpty() && !out.empty())
            out.back() << r.cells[DPAUXCell::Description] + QLatin1Char('=') + r.cells[DPAUXCell::Description2];
    }
    return out;
}

// Native reads (request, then the reply 100 us later) every 1 ms from 1 ms on.
struct Reads {
    std::vector<DpAuxItem> items;
    uint64_t at = 1000;
    void read(int address, std::vector<uint8_t> data)
    {
        add(DpAuxItem::Request, {quint8(0x90 | (address >> 16)), quint8(address >> 8), quint8(address), quint8(data.size() - 1)});
        data.insert(data.begin(), 0x00);
        at += 100;
        add(DpAuxItem::Reply, data);
        at += 900;
    }
    void add(DpAuxItem::Kind kind, std::vector<uint8_t> bytes)
    {
        DpAuxItem it;
        it.kind = kind;
        it.startPs = at * kUs;
        it.endPs = it.startPs + bytes.size() * 8 * kDpAuxBitPs + 4 * kDpAuxBitPs;
        it.bytes = std::move(bytes);
        items.push_back(it);
    }
};

std::vector<uint8_t> counting(int n, int from)
{
    std::vector<uint8_t> v;
    for (int i = 0; i < n; ++i)
        v.push_back(uint8_t(from + 7 * i));
    return v;
}

} // namespace

// The demonstration traffic, cycles of several seeds in turn (equal steps
// again and again, among others), in blocks of any size: the same rows
// with the kept steps as without them, field word, bytes and cells.
TEST(DpAuxStepMemo, DemonstrationRowsEqualRowsDecodedAfresh)
{
    std::vector<DpAuxItem> items;
    const uint64_t seeds[] = {7, 7, 40961, 7, 3, 40961, 3};
    for (size_t c = 0; c < std::size(seeds); ++c)
        for (const DpAuxItem &it : DpAuxScript(c * kDpAuxCyclePs, seeds[c]))
            items.push_back(it);
    const std::vector<Row> fresh = decode(items, false);
    ASSERT_GT(fresh.size(), size_t(3000));
    for (size_t block : {size_t(4096), size_t(13)})
        expectSameRows(decode(items, true, block), fresh, "block " + std::to_string(block));
}

// An equal access read again in another decoding state: its detail rows
// follow the state it meets, never those kept from the first time.
TEST(DpAuxStepMemo, EqualAccessesInAnotherStateDecodeByThatState)
{
    struct Case {
        const char *name;
        Reads reads;
        int first, second;   // the replies whose detail rows must differ
    };
    std::vector<Case> cases;
    {
        // DETAILED_CAP_INFO (bit 4 of 00005h) set, then clear: 00080h..0008Fh
        // are four ports of four bytes, then sixteen ports of one.
        Case c{"detailed capability info", {}, 1, 3};
        c.reads.read(0x00005, {0x10});
        c.reads.read(0x00080, counting(16, 0x0A));
        c.reads.read(0x00005, {0x00});
        c.reads.read(0x00080, counting(16, 0x0A));
        c.reads.read(0x00005, {0x10});
        c.reads.read(0x00080, counting(16, 0x0A));
        cases.push_back(c);
    }
    {
        // The bytes after a port's first one are described by its port type
        // (VGA, then DVI).
        Case c{"port type", {}, 1, 3};
        c.reads.read(0x00080, {0x01, 0x00, 0x00, 0x00});
        c.reads.read(0x00081, {0x5A, 0x0F, 0x31});
        c.reads.read(0x00080, {0x02, 0x00, 0x00, 0x00});
        c.reads.read(0x00081, {0x5A, 0x0F, 0x31});
        c.reads.read(0x00080, {0x01, 0x00, 0x00, 0x00});
        c.reads.read(0x00081, {0x5A, 0x0F, 0x31});
        cases.push_back(c);
    }
    {
        // The second half of an UP_REQ packet: on its own (not part of a
        // packet), then after the first half, then after a first half whose
        // packet was dropped, and once more after a fresh first half.
        std::vector<uint8_t> head = {0x10, 0x1C, 0x00};   // one link, 28 body bytes: 31 in all
        for (int i = 3; i < 16; ++i)
            head.push_back(uint8_t(i));
        const std::vector<uint8_t> tail = counting(16, 0x40);
        Case c{"sideband packet", {}, 0, 2};
        c.reads.read(0x01610, tail);
        c.reads.read(0x01600, head);
        c.reads.read(0x01610, tail);
        c.reads.read(0x01600, head);
        c.reads.read(0x01600, head);
        c.reads.read(0x01610, tail);
        cases.push_back(c);
    }
    for (const Case &c : cases) {
        const std::vector<Row> fresh = decode(c.reads.items, false, 4096, true);
        const std::vector<Row> kept = decode(c.reads.items, true, 4096, true);
        expectSameRows(kept, fresh, c.name);
        const std::vector<QStringList> detail = detailAfterReplies(kept);
        ASSERT_GT(detail.size(), size_t(c.second)) << c.name;
        EXPECT_FALSE(detail[size_t(c.first)].isEmpty()) << c.name;
        EXPECT_NE(detail[size_t(c.first)], detail[size_t(c.second)]) << c.name;
    }
}
