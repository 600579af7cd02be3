// Settings, filter and statistics bases, and the registry around them.

#include "pa/framework/PAReportRecord.h"
#include "pa/framework/ProtocolRegistry.h"
#include "pa/framework/cPAFWData.h"

#include <gtest/gtest.h>

namespace {

// The base gets the address of m_data before the constructor body fills the array, so the blob is
// usable only after that body has run. The 0xEE fill makes it visible which bytes InitParamHeader
// clears and which it leaves alone.
class Param176 : public cProtocolParam {
public:
    Param176() : cProtocolParam(m_data)
    {
        std::memset(m_data, 0xEE, sizeof(m_data));
        PASetLE<qint32>(m_data, PAParam::ProtocolId, 100);
        InitParamHeader(m_data, sizeof(m_data), true);
    }
    quint8 m_data[176];
};

TEST(ProtocolParam, InitHeaderKeepsProtocolId)
{
    Param176 p;
    EXPECT_EQ(PAGetLE<qint32>(p.Blob(), 0), 176);
    EXPECT_EQ(PAGetLE<qint32>(p.Blob(), 4), 100);
    EXPECT_EQ(p.Blob()[9], 17);
    EXPECT_EQ(PAGetLE<quint16>(p.Blob(), 64), 0x0824);
    EXPECT_EQ(PAGetLE<quint16>(p.Blob(), 66), 120);
    // Byte 150 lies behind the 120-byte header and held 0xEE, so reading 0 proves that the payload
    // was cleared.
    EXPECT_EQ(p.Blob()[150], 0);
}

TEST(ProtocolParam, LoadsOlderLayouts)
{
    {   // 120-byte blob with the magic: header kept, payload zeroed
        Param176 p;
        quint8 s[120] = {};
        PASetLE<qint32>(s, 0, 120);
        PASetLE<qint32>(s, 4, 100);
        s[8] = 1;
        PASetLE<quint16>(s, 64, 0x0824);
        PASetLE<quint16>(s, 66, 120);
        // A leftover payload byte: the short blob has nothing for offset 130, so the load has to
        // zero it instead of keeping the 9.
        p.Blob()[130] = 9;
        EXPECT_TRUE(p.LoadParam(s, sizeof(s)));
        EXPECT_EQ(PAGetLE<qint32>(p.Blob(), 0), 176);
        EXPECT_EQ(p.Blob()[8], 1);
        EXPECT_EQ(p.Blob()[130], 0);
    }
    {   // 100-byte blob without magic or mark: 0..63 at the start, 64..99 at 120
        Param176 p;
        quint8 s[100];
        // Each byte holds its own offset, so a value found in the blob tells where it came from:
        // 64 at offset 120 and 99 at 155, which is 120 + (99 - 64). Bytes 64 and 65 read as
        // 0x4140, not the magic 0x0824, which makes this the old layout.
        for (int i = 0; i < 100; ++i)
            s[i] = quint8(i);
        PASetLE<qint32>(s, 0, 100);
        EXPECT_TRUE(p.LoadParam(s, sizeof(s)));
        EXPECT_EQ(p.Blob()[40], 40);
        EXPECT_EQ(p.GetSampleRate(), PAParam::MaxSampleRate);   // the ramp's bytes 16..23, bounded
        EXPECT_EQ(p.Blob()[120], 64);
        EXPECT_EQ(p.Blob()[155], 99);
        EXPECT_EQ(p.Blob()[9], 17);
        EXPECT_EQ(PAGetLE<quint16>(p.Blob(), 64), 0x0824);
    }
    {   // refused: empty, longer than the own blob, longer than the bytes really given
        Param176 p;
        quint8 s[200] = {};
        // Null bytes, then a length field of 0, then 177, which is one more than the blob holds,
        // and last a length of 176 that would fit but comes with only 150 bytes.
        EXPECT_FALSE(p.LoadParam(nullptr, 0));
        EXPECT_FALSE(p.LoadParam(s, sizeof(s)));
        PASetLE<qint32>(s, 0, 177);
        EXPECT_FALSE(p.LoadParam(s, sizeof(s)));
        PASetLE<qint32>(s, 0, 176);
        EXPECT_FALSE(p.LoadParam(s, 150));
    }
}

TEST(ProtocolParam, SampleRateSteps)
{
    Param176 p;
    // The return value is the rate chosen, not the one asked for: 30 MHz moves up to 50 MHz, 250
    // MHz comes down to 200 MHz, and 5000 yields 0.
    EXPECT_EQ(p.SetSampleRate(30000000), 50000000u);
    EXPECT_EQ(p.GetSampleRate(), 50000000u);
    EXPECT_EQ(p.SetSampleRate(250000000), 200000000u);
    EXPECT_EQ(p.SetSampleRate(5000), 0u);
    EXPECT_EQ(cProtocolParam::SampleRateForBaudRate(84480), 1000000u);
    EXPECT_EQ(cProtocolParam::SampleRateForBaudRate(84481), 5000000u);
    p.SetSampleRate(50000000);
    p.SetBitRate(100000);
    // 50000000 samples per second over 100000 bits per second gives 500; a bit rate of 0 must give
    // 0 and not divide.
    EXPECT_EQ(p.SamplesPerBit(), 500u);
    p.SetBitRate(0);
    EXPECT_EQ(p.SamplesPerBit(), 0u);
}

class Filter8 : public cProtocolFilter {
public:
    // The array has no initialiser, so ClearFilter(8) must run before anything reads it; the copy
    // and load checks rely on 8 as the length of this filter.
    Filter8() : cProtocolFilter(nullptr, m_data) { ClearFilter(8); }
    quint8 m_data[8];
};

TEST(TriggerBuffer, BuildsThePacketTriggerOfItsType)
{
    PATriggerBuffer i2c(9);
    quint8 dest[279] = {};
    quint8 params[64] = {};
    // The return value is the number of bytes built, and the same 279 bytes must stand both in the
    // caller's array and in the object's own buffer; dest therefore has to be at least that large.
    EXPECT_EQ(i2c.Build(dest, {14, 15}, params, nullptr, 0), 279);
    EXPECT_EQ(i2c.length, 279);
    EXPECT_EQ(0, std::memcmp(dest, i2c.buffer, 279));
    PATriggerBuffer none(3);
    // Nothing is built for this type, so a null destination is accepted and buffer stays null.
    EXPECT_EQ(none.Build(nullptr, {}, params, nullptr, 0), 0);
    EXPECT_EQ(none.buffer, nullptr);
}

TEST(ProtocolFilter, CopyAndLoadCheckLengths)
{
    Filter8 f;
    quint8 buf[8];
    EXPECT_EQ(f.CopyFilterBlob(buf, 7), 0);
    EXPECT_EQ(f.CopyFilterBlob(buf, 8), 8);
    quint8 other[12] = {};
    PASetLE<qint32>(other, 0, 12);
    EXPECT_FALSE(f.LoadFilter(other, sizeof(other)));
    // Byte 4 is what IsEnabled reports after the load, so a 1 here shows that the bytes really
    // arrived.
    buf[4] = 1;
    EXPECT_FALSE(f.LoadFilter(buf, 6));   // fewer real bytes than its length
    EXPECT_TRUE(f.LoadFilter(buf, 8));
    EXPECT_EQ(f.IsEnabled(), 1);
}

TEST(StatTree, CopyFreeAndCompare)
{
    PTC_STAT_LIST a;
    PTC_STAT root;
    root.id = 1;
    root.SetName("Root");
    root.subList = new PTC_STAT_LIST;
    PTC_STAT child;
    child.v2 = 5;
    root.subList->append(child);
    a.append(root);
    PTC_STAT_LIST *b = nullptr;
    // b is null on entry, so the copy allocates the list; the caller owns it and has to delete it
    // after emptying it.
    CopyStatTreeInto(b, &a);
    ASSERT_TRUE(b);
    EXPECT_NE(b->at(0).subList, a.at(0).subList);
    EXPECT_FALSE(StatTreesDiffer(&a, b));
    (*(*b)[0].subList)[0].v2 = 6;
    EXPECT_TRUE(StatTreesDiffer(&a, b));
    EXPECT_FALSE(StatTreesDiffer(nullptr, nullptr));
    EXPECT_TRUE(StatTreesDiffer(&a, nullptr));
    FreeStatTree(a);
    FreeStatTree(*b);
    delete b;
    PTC_STAT_LIST e1, e2;
    EXPECT_FALSE(StatTreesDiffer(&e1, &e2));
}

// A tree of three levels, its sub-lists made as a file reader makes them.
PTC_STAT_LIST nestedTree(qint32 v)
{
    // v goes to the deepest level, so a copy that shared any sub-list would show a change made
    // through the other list.
    PTC_STAT leaf;
    leaf.v2 = v;
    PTC_STAT mid;
    mid.subList = new PTC_STAT_LIST;
    mid.subList->append(leaf);
    PTC_STAT root;
    root.SetName("Root");
    root.subList = new PTC_STAT_LIST;
    root.subList->append(mid);
    PTC_STAT_LIST list;
    list.append(root);
    return list;
}

TEST(StatTree, AListOwnsItsSubLists)
{
    // Lists that go out of scope without FreeStatTree take their sub-lists
    // with them (the sanitizer build reports a leak or a double free).
    {
        const PTC_STAT_LIST dropped = nestedTree(1);
        EXPECT_TRUE(dropped.at(0).subList->at(0).subList);
    }
    PTC_STAT_LIST a = nestedTree(2);
    PTC_STAT_LIST copy = a;   // a deep copy: its own sub-lists
    ASSERT_NE(copy.at(0).subList, a.at(0).subList);
    (*(*copy[0].subList)[0].subList)[0].v2 = 7;
    EXPECT_EQ(a.at(0).subList->at(0).subList->at(0).v2, 2);
    EXPECT_TRUE(StatTreesDiffer(&a, &copy));
    PTC_STAT_LIST moved = std::move(copy);
    EXPECT_TRUE(copy.isEmpty());
    EXPECT_EQ(moved.at(0).subList->at(0).subList->at(0).v2, 7);
    moved = a;                // the old tree goes, a copy of a comes
    EXPECT_FALSE(StatTreesDiffer(&a, &moved));
    a = nestedTree(3);
    EXPECT_EQ(a.at(0).subList->at(0).subList->at(0).v2, 3);
    FreeStatTree(a);          // still allowed: the list is empty afterwards
    EXPECT_TRUE(a.isEmpty());
}

TEST(Registry, TableOrderAndLookup)
{
    // The order matters because FindProtocolIndex returns a position in this table: 100 is the
    // second entry, hence index 1.
    const qint32 ids[PARegistryCount] = {104, 100, 102, 103, 110, 113, 117, 112, 111, 118, 119, 101,
                                         121, 116, 122, 115, 124, 125, 126, 0x01100514, 0x01100578,
                                         0x011005AA, 0x0110060E};
    for (int i = 0; i < PARegistryCount; ++i)
        EXPECT_EQ(ProtocolRegistry[i].protocolId, ids[i]) << i;
    EXPECT_EQ(ProtocolRegistry[PARegistryCount].protocolId, 0);
    EXPECT_EQ(FindProtocolIndex(100), 1);
    EXPECT_EQ(FindProtocolIndex(999), -1);
    EXPECT_TRUE(ProtocolAllowed(100, 0));
    EXPECT_FALSE(ProtocolAllowed(999, 0));
    EXPECT_TRUE(ProtocolRegistered(100));            // pa/modules/i2c registered itself
    // A place of the table that no module of this build took.
    qint32 unregistered = 0;
    for (qint32 id : ids)
        if (!ProtocolRegistered(id)) {
            unregistered = id;
            break;
        }
    if (unregistered)
        EXPECT_FALSE(ProtocolAllowed(unregistered, 0));   // not part of this build
    // A module of an id without a place in the table is refused; its place stays.
    ProtocolModuleOps stray = PAOps::Defaults(999);
    EXPECT_FALSE(RegisterProtocolModule(stray));
    EXPECT_EQ(FindProtocolIndex(999), -1);
}

TEST(Registry, SelectionAndLegacyIds)
{
    PAModuleCtx ctx;
    EXPECT_EQ(SelectProtocol(&ctx, 0x011005DC), 0);
    EXPECT_EQ(MapLegacyProtocolId(0x011005DC), 0x01100578);
    // Only the low part is mapped, 05DC to 0578, and the upper 0x0210 stays; the result has no
    // place in the table, so the lookup gives -1.
    EXPECT_EQ(MapLegacyProtocolId(0x021005DC), 0x02100578);
    EXPECT_EQ(FindProtocolIndex(MapLegacyProtocolId(0x021005DC)), -1);
    for (int i = 0; i < PARegistryCount; ++i) {
        const qint32 id = ProtocolRegistry[i].protocolId;
        if (ProtocolRegistered(id))
            continue;
        EXPECT_EQ(SelectProtocol(&ctx, id), 0) << id;   // a place in the table, but no module
        EXPECT_EQ(ctx.decoder, nullptr);
        break;
    }

    EXPECT_EQ(SelectProtocol(&ctx, 100), 1);
    EXPECT_EQ(ctx.registryIndex, 1);
    const cPAFWData *first = ctx.decoder;
    ASSERT_TRUE(first);
    EXPECT_EQ(ColumnCount(&ctx, 0), 8);
    EXPECT_EQ(ColumnCount(&ctx, 1), 8);   // one-table module: table 1 asks the main list
    EXPECT_EQ(ColumnTitle(&ctx, 0, 0), QStringLiteral("Timestamp (h:m:s.ms.us.ns dur)"));
    EXPECT_EQ(FirstMarkedColumn(&ctx, 0), 4);
    EXPECT_EQ(ResultColumns(&ctx, 0), (std::vector<int>{5, 0, 1, 2, 3, 4}));
    EXPECT_EQ(PAGetLE<qint32>(PAParamBlobOf(&ctx), 4), 100);
    EXPECT_FALSE(HasEthernetFrames(&ctx));
    EXPECT_FALSE(IsFilterResizable(&ctx, 32));
    // Prefilled with 9 so that the bytes PAPortOption writes can be told from untouched ones.
    quint8 opt[4] = {9, 9, 9, 9};
    EXPECT_TRUE(PAPortOption(&ctx, opt, 4));
    EXPECT_EQ(opt[0], 1);
    EXPECT_EQ(opt[2], 0);

    EXPECT_EQ(SelectProtocol(&ctx, 100), 1);   // reselecting recreates every object
    EXPECT_NE(ctx.decoder, nullptr);
    CloseModule(&ctx);
    EXPECT_EQ(ctx.decoder, nullptr);
    EXPECT_EQ(ColumnCount(&ctx, 0), 0);
    EXPECT_EQ(ColumnFormat(&ctx, 1, 0), -1);
    EXPECT_FALSE(PALinkClicked(nullptr, nullptr, QStringLiteral("mctp:x")));
}

TEST(DataCells, FirstChannelBytes)
{
    const quint8 a[3] = {1, 2, 3}, m[3] = {0, 0, 1};
    EXPECT_EQ(FirstChannelBytes(MakeRawBytesBlob(a, 3)), QByteArray::fromHex("010203"));
    EXPECT_EQ(FirstChannelBytes(MakeRawBytesBlob2(a, m, 3)), QByteArray::fromHex("010203"));
    EXPECT_EQ(FirstChannelBytes(QByteArray::fromHex("03000000010201")), QByteArray());
    EXPECT_EQ(FirstChannelBytes(QByteArray::fromHex("030000000102")), QByteArray());
    EXPECT_EQ(FirstChannelBytes(QByteArray::fromHex("030000000102AABBCCDD")), QByteArray::fromHex("AABB"));
    // Seven bytes: the leading 02, three values and one mark for each, so three bytes come back.
    EXPECT_EQ(FirstChannelBytes(QByteArray::fromHex("02AABBCC010203")).size(), 3);
    EXPECT_EQ(FirstChannelBytes(QByteArray::fromHex("09AABB")), QByteArray());
}

TEST(DataCells, EthernetRow)
{
    QVariant cells[PAReportCellCount];
    cells[0] = QStringLiteral("01-02-03-04-05-06");
    cells[1] = QStringLiteral("AA:BB:CC:DD:EE:FF");
    cells[2] = QStringLiteral("0800 (IPv4)");
    const quint8 p[2] = {0x45, 0x00};
    cells[3] = MakeRawBytesBlob(p, 2);
    PAEthernetFrame f;
    ASSERT_TRUE(PARowToEthernetPacket(cells, 0, 1, 2, 3, true, f));
    EXPECT_EQ(f.destination, 0x010203040506ull);
    EXPECT_EQ(f.source, 0xAABBCCDDEEFFull);
    EXPECT_EQ(f.etherType, 0x0800u);
    EXPECT_EQ(f.payload, QByteArray::fromHex("4500"));
    cells[1] = QString();
    // A marker value: a refused row, here one without a source address, must leave the frame as it
    // was.
    f.etherType = 7;
    EXPECT_FALSE(PARowToEthernetPacket(cells, 0, 1, 2, 3, true, f));
    EXPECT_EQ(f.etherType, 7u);
}

} // namespace

TEST(Registry, ColumnTableAsABaseAndItsDifferences)
{
    // The all-zero last row ends the table; PAColumnsFrom gets a bare pointer and has no other way
    // to know its length.
    const PAColumnDesc base[] = {{1, 2, "Time", 80, 0, {0, 0, 0}}, {2, 1, "Address", 105, 0, {0, 0, 0}},
                                 {2, 1, "Error", 60, 0, {0, 0, 0}}, {2, 1, "Info", 200, 0, {0, 0, 0}},
                                 {0, 0, "", 0, 0, {0, 0, 0}}};
    // Each difference names a column of the base by index: 1 gets a new title and width and keeps
    // its other fields, while a null title drops 2. Three of four columns remain, and Info moves
    // from 3 to 2.
    const std::vector<PAColumnDesc> t = PAColumnsFrom(base, {{1, "Address(8b)", 95}, {2, nullptr, 0}});
    const PAColumnList list(t.data());
    ASSERT_EQ(list.Count(), 3);
    EXPECT_STREQ(list.At(1).title, "Address(8b)");
    EXPECT_EQ(list.At(1).width, 95);
    EXPECT_EQ(list.At(1).kind, 2);
    EXPECT_STREQ(list.At(2).title, "Info");
    EXPECT_EQ(t.back().kind, 0);   // ends with the terminator
    // No differences must give the base table back. The temporary vector lives until the end of
    // the full expression, long enough for the comparison.
    EXPECT_TRUE(PAColumnList(base).EqualsTable(PAColumnsFrom(base, {}).data()));
}
