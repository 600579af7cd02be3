// The I2C family's address statistics count their notes as the steps would
// have counted at once: a model that counts every step when it comes (the
// counting the module did before its steps became notes) is driven with the
// same random steps as the module's statistics, SMBus segments and HID
// transactions, past the notes' room, with the tree read at random moments,
// emptied by the page and reset, and both trees must be the same at every read.

#include "pa/modules/hid_i2c/HidOverI2CModule.h"
#include "pa/modules/smbus/SMBusModule.h"
#include "tests/support/engine/WalkTwoWays.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

using Detail = pa::modules::common::cI2CFamilyStat;

// Every step counted when it comes, into a tree of the same shape.
class ImmediateModel {
public:
    // `root` is kept as a pointer and used again whenever the root item is rebuilt, so the string
    // must outlive the model; the test passes literals.
    explicit ImmediateModel(const char *root) : m_root(root) { reset(); }
    ~ImmediateModel() { FreeStatTree(tree); }

    // Unlike empty(), this puts a root item back and clears the selected address, the byte count
    // and the pending row.
    void reset()
    {
        FreeStatTree(tree);
        tree.append(item(1, 0, m_root, -1, -1));
        m_addresses = 0;
        m_node = -1;
        m_bytes = 0;
        pending = 0;
    }
    // The page's reset request: the tree emptied, nothing else.
    void empty() { FreeStatTree(tree); }

    // Each segment brings its own address byte and is closed with its own byte count. With `close`
    // false its bytes still reach the totals, but no length class, and they are not carried into
    // the next segment.
    void segment(quint8 first, int ack, const std::vector<quint8> &acks, bool close)
    {
        // The address byte holds the direction in bit 0: 0xA1 selects address 0x50 for a read.
        select(first >> 1, false, true);
        if (!detail())
            return;
        // A segment that comes before any row was set is listed under row 1, and that 1 stays
        // pending for the steps after it. transaction() takes its row as given, 0 included.
        if (pending == 0)
            pending = 1;
        address(first & 1, ack);
        int nacks = 0;
        for (quint8 a : acks)
            nacks += a & 1;
        data(int(acks.size()), nacks);
        if (close)
            closeSegment(int(acks.size()));
    }
    // The length is gathered in m_bytes, which outlives the call: 5 bytes in an open transaction
    // and 3 in the next one, with no address event between, close as a length of 8.
    void transaction(const std::vector<pa::modules::hid_i2c::HidStatEvent> &events, qint32 row, bool close)
    {
        using E = pa::modules::hid_i2c::HidStatEvent;
        pending = row;
        for (const E &e : events) {
            switch (e.kind) {
            case E::Address:
                m_bytes = 0;
                select(e.value >> 1, e.tenBit, true);
                address(e.value & 1, e.ack);
                break;
            case E::Address10Read:
                m_bytes = 0;
                // A lookup that adds nothing. If the address is not in the tree, no item stays
                // selected, and detail() makes the data that follows drop out of the totals.
                select(e.value >> 1, false, false);
                if (m_node >= 0)
                    address(e.header & 1, e.ack);
                break;
            case E::DataByte:
                ++m_bytes;
                data(1, e.ack ? 1 : 0);
                break;
            case E::CountByte: ++m_bytes; break;
            case E::Bytes:
                // The uncounted bytes lengthen the segment but stay out of the byte and
                // acknowledge totals: data 10 with uncounted 2 gives a length of 12 and totals of
                // 10.
                m_bytes += e.data + e.uncounted;
                data(e.data, e.nacks);
                break;
            }
        }
        if (close) {
            closeSegment(m_bytes);
            m_bytes = 0;
        }
    }

    // Item 0 is the root, then three items for each address: the address itself, Read, Write.
    // Addresses therefore sit at 1, 4, 7 and so on.
    PTC_STAT_LIST tree;
    qint32 pending = 0;

private:
    static PTC_STAT item(qint16 id, qint16 nesting, const char *name, qint32 v2, qint32 v3)
    {
        PTC_STAT s;
        s.id = id;
        s.childCount = nesting;
        s.SetName(name);
        s.v1 = 0;
        s.v2 = v2;
        s.v3 = v3;
        return s;
    }
    // Guards every use of m_node. It is -1 after a failed lookup, and after empty() it may still
    // hold an index into the tree that is gone.
    bool detail() const
    {
        return m_node >= 1 && m_node + 2 < tree.size() && tree.at(m_node).subList &&
               tree.at(m_node).subList->size() >= Detail::DetailCount;
    }
    // Items are matched by number alone, so a 10-bit and a 7-bit address of the same value share
    // one item, named after whichever came first.
    void select(qint32 key, bool tenBit, bool add)
    {
        m_node = -1;
        // The step of 3 matters: Read and Write items carry v1 = 0 and would otherwise match
        // address 0x00.
        for (int p = 1; p + 2 < tree.size(); p += 3)
            if (tree.at(p).v1 == key) {
                m_node = p;
                return;
            }
        if (!add)
            return;
        // After empty() the root is missing too, so the first new address rebuilds it and the
        // address count starts over.
        if (tree.isEmpty()) {
            tree.append(item(1, 0, m_root, -1, -1));
            m_addresses = 0;
        }
        const QByteArray name = tenBit ? QString::asprintf("10 bit Address: %03X", key).toLatin1()
                                       : QString::asprintf("7 bit Address: %02X", key).toLatin1();
        PTC_STAT node = item(2, 2, name.constData(), 0, 0);
        node.v1 = key;
        node.subList = new PTC_STAT_LIST;
        // The order must agree with the Detail indices, by which the counting below reaches these
        // items. A v2 of -1 marks no count: of those items, only Acknowledgement has its v2
        // overwritten later.
        const struct {
            qint16 id, nesting;
            const char *name;
            qint32 v2;
        } details[] = {
            {5, 2, "Acknowledgement", -1}, {5, 2, "ACK", -1},     {6, 0, "Address", -1}, {7, 0, "Data", -1},
            {8, 2, "NACK", -1},            {9, 0, "Address", -1}, {10, 0, "Data", -1},   {11, 5, "Length", 0},
            {12, 0, "<= 16", 0},           {13, 0, "<= 64", 0},   {14, 0, "<= 256", 0},  {15, 0, "<= 1024", 0},
            {16, 0, "> 1024", 0},
        };
        for (const auto &d : details)
            node.subList->append(item(d.id, d.nesting, d.name, d.v2, 0));
        m_node = tree.size();
        tree.append(node);
        tree.append(item(3, 0, "Read", 0, 0));
        tree.append(item(4, 0, "Write", 0, 0));
        tree[0].childCount = qint16(++m_addresses);
    }
    void row(PTC_STAT &s) { s.rows.append(pending); }
    // One address byte acknowledged, then 3 data bytes with the last refused, leaves the address
    // item at v2 = 1 and v3 = 3, ACK at 3, NACK at 1 and Acknowledgement at 4, since the address
    // byte is acknowledged too.
    void address(int rw, int ack)
    {
        m_rw = rw & 1;
        if (!detail())
            return;
        PTC_STAT &node = tree[m_node];
        PTC_STAT &dir = tree[m_node + (m_rw ? 1 : 2)];
        PTC_STAT_LIST &d = *node.subList;
        node.v2 += 1;
        row(node);
        dir.v2 += 1;
        row(dir);
        // A nonzero `ack` is the line left high, a NACK. The Address item follows directly after
        // each head, hence head + 1 below.
        const int head = ack ? Detail::Nack : Detail::Ack;
        d[head].v3 += 1;
        row(d[head]);
        d[head + 1].v3 += 1;
        row(d[head + 1]);
        d[Detail::Acknowledgement].v2 = node.v2;
        d[Detail::Acknowledgement].v3 = d[Detail::Ack].v3 + d[Detail::Nack].v3;
        row(d[Detail::Acknowledgement]);
    }
    // Adds to the totals but lists no row; the rows of the two Data items are appended when the
    // segment closes.
    void data(int n, int nacks)
    {
        if (n <= 0 || !detail())
            return;
        PTC_STAT &node = tree[m_node];
        PTC_STAT_LIST &d = *node.subList;
        node.v3 += n;
        tree[m_node + (m_rw ? 1 : 2)].v3 += n;
        d[Detail::Ack].v3 += n - nacks;
        d[Detail::AckData].v3 += n - nacks;
        d[Detail::Nack].v3 += nacks;
        d[Detail::NackData].v3 += nacks;
        d[Detail::Acknowledgement].v2 = node.v2;
        d[Detail::Acknowledgement].v3 = d[Detail::Ack].v3 + d[Detail::Nack].v3;
    }
    void closeSegment(int n)
    {
        if (n <= 0 || !detail())
            return;
        PTC_STAT_LIST &d = *tree[m_node].subList;
        // ACK and NACK get rows from address() alone, so these two tests ask whether this address
        // was ever acknowledged or refused since its item was made, not how this segment's bytes
        // went.
        if (!d[Detail::Ack].rows.isEmpty())
            row(d[Detail::AckData]);
        if (!d[Detail::Nack].rows.isEmpty())
            row(d[Detail::NackData]);
        d[Detail::Length].v2 += 1;
        d[Detail::Length].v3 += n;
        row(d[Detail::Length]);
        // The upper bounds are inclusive: 16 falls in the first class, 17 in the second, 1025 in
        // the last.
        const int cls = n <= 16 ? Detail::Le16 : n <= 64 ? Detail::Le64 : n <= 256 ? Detail::Le256
                                                         : n <= 1024            ? Detail::Le1024
                                                                                : Detail::Over1024;
        d[cls].v2 += 1;
        d[cls].v3 += n;
        row(d[cls]);
    }

    const char *m_root;
    int m_node = -1, m_rw = 0, m_addresses = 0, m_bytes = 0;
};

// The module's tree as the page reads it, against the model's.
void expectSameTree(PAModuleCtx &ctx, const ImmediateModel &model)
{
    // A fatal failure in here ends only this helper, which is why the callers wrap it in
    // ASSERT_NO_FATAL_FAILURE.
    const PTC_STAT_LIST *tree = PAStatistics(&ctx, 0);
    ASSERT_TRUE(tree);
    testsupport::ExpectSameStatTrees(*tree, model.tree);
}

} // namespace

TEST(I2CFamilyStat, NotesCountAsTheStepsWouldHaveCounted)
{
    using E = pa::modules::hid_i2c::HidStatEvent;
    for (const bool hid : {false, true}) {
        SCOPED_TRACE(hid ? "HID transactions" : "SMBus segments");
        PAModuleCtx ctx;
        ASSERT_EQ(SelectProtocol(&ctx, hid ? pa::modules::hid_i2c::HidOverI2CProtocolId
                                           : pa::modules::smbus::SMBusProtocolId),
                  1);
        auto *stat = static_cast<pa::modules::common::cI2CFamilyStat *>(ctx.stat);
        ImmediateModel model(hid ? "HIDOverI2C Bus" : "SMBus Bus");
        // Fixed seeds repeat the same steps on each run, so a reported step number can be reached
        // again.
        std::mt19937 rng(hid ? 7 : 3);
        // Far more steps than the notes have room for between two reads.
        const int keys[] = {0x0B, 0x50, 0x2C, 0x10, 0x7F, 0x00};
        qint32 row = 0;
        for (int step = 0; step < 120000; ++step) {
            // Reads now and then, and stretches of 40,000 steps without one
            // (the notes' room fills).
            const bool reads = (step / 40000) % 2 == 0;
            // In steps 40,000 to 79,999 a k of 0 compares nothing and falls through to an ordinary
            // step.
            const unsigned k = rng() % 1000;
            if (k == 0 && reads) {
                ASSERT_NO_FATAL_FAILURE(expectSameTree(ctx, model)) << step;
            } else if (k == 1) {
                // The read right after the request lets the tree be emptied at the same point
                // between steps as the model's.
                ctx.statResetRequest = 1;   // the page empties the tree
                PAStatistics(&ctx, 0);
                model.empty();
            } else if (k == 2 && rng() % 8 == 0) {
                stat->ResetTree();
                model.reset();
            } else if (!hid) {
                if (k < 100) {
                    row += int(rng() % 3);
                    // Going back to row 0 now and then exercises the segment that finds no row
                    // set.
                    stat->SetPendingRow(k < 10 ? 0 : row);
                    model.pending = k < 10 ? 0 : row;
                    continue;
                }
                const quint8 first = quint8(keys[rng() % 6] << 1 | (rng() & 1));
                const int ack = rng() % 7 == 0;
                // At most 1023 bytes, so the class over 1024 is reached by the HID pass alone.
                // Empty segments occur as well and must leave the lengths untouched.
                std::vector<quint8> acks(rng() % 8 == 0 ? rng() % 1024 : rng() % 12);
                for (quint8 &a : acks)
                    a = quint8(rng() % 5 == 0 ? rng() & 3 : 0);   // bit 0 counts, bit 1 does not
                const bool close = rng() % 6 != 0;
                stat->CountSegment(first, ack, acks.data(), int(acks.size()), close);
                model.segment(first, ack, acks, close);
            } else {
                std::vector<E> events;
                // With no events at all, a transaction still sets the pending row and may close
                // bytes left open by an earlier one.
                const int n = int(rng() % 20);
                for (int i = 0; i < n; ++i) {
                    E e{};
                    const unsigned kind = rng() % 12;
                    e.kind = kind < 2   ? E::Address
                             : kind < 3 ? E::Address10Read
                             : kind < 8 ? E::DataByte
                             : kind < 10 ? E::CountByte
                                         : E::Bytes;
                    // A run of bytes, now and then longer than a note holds.
                    e.data = quint16(rng() % 50 == 0 ? rng() % 5000 : rng() % 30);
                    // Kept at or below `data`, so that the acknowledged share, data less nacks,
                    // cannot go negative.
                    e.nacks = quint16(rng() % 3 == 0 ? rng() % (e.data + 1) : 0);
                    e.uncounted = quint16(rng() % 4 == 0 ? rng() % (rng() % 50 == 0 ? 3000 : 3) : 0);
                    e.ack = quint8(rng() % 6 == 0);
                    e.tenBit = rng() % 4 == 0;
                    e.value = e.tenBit ? qint32((rng() % 1024) << 1 | (rng() & 1))
                                       : qint32(keys[rng() % 6] << 1 | (rng() & 1));
                    e.header = quint8(rng());
                    events.push_back(e);
                }
                row += int(rng() % 4);
                const bool close = rng() % 5 != 0;
                static_cast<pa::modules::hid_i2c::cHIDOverI2CStat *>(stat)->CountTransaction(events.data(),
                                                                                            int(events.size()), row, close);
                model.transaction(events, row, close);
            }
            // The pending row is compared after nearly every step, the trees only at reads, so a
            // tree mismatch may stem from any step since the last comparison.
            ASSERT_EQ(stat->PendingRow(), model.pending) << step;
        }
        // Covers the steps noted since the last random read.
        ASSERT_NO_FATAL_FAILURE(expectSameTree(ctx, model));
        CloseModule(&ctx);
    }
}
