// The per-protocol settings store and its stream layout.

#include "core/storage/cBinStream.h"
#include "pa/framework/PAProtocolSettingsStore.h"
#include "pa/framework/ProtocolRegistry.h"

#include <gtest/gtest.h>

namespace {

// Every byte is set to fill, then the first eight are overwritten: the whole length at offset 0
// and the id at offset 4, so blob(100, 120) begins with 120 and 100. The length must be at least
// 8, since both values are written through a raw pointer.
QByteArray blob(qint32 id, int length, quint8 fill = 0)
{
    QByteArray b(length, char(fill));
    PASetLE<qint32>(b.data(), 0, length);
    PASetLE<qint32>(b.data(), 4, id);
    return b;
}

// The byte array is declared before the stream because the stream is opened on its address: it is
// built first and destroyed last. The tests call finish() on the stream before they use the bytes.
struct StreamWriter {
    QByteArray bytes;
    cBinStream out{&bytes, QIODevice::WriteOnly};
};

TEST(SettingsStore, SaveParamWritesTheStampAndReplacesOnLengthChange)
{
    PAProtocolSettingsStore store(nullptr, 2);
    store.SetId(0, 100);
    store.SetId(1, 310);
    store.SetStamp(77);
    QByteArray b = blob(100, 120);
    EXPECT_TRUE(store.SaveParam(100, b.constData(), b.size()));
    // The stamp set above lands at offset 52 of the stored copy.
    EXPECT_EQ(PAGetLE<qint32>(store.ParamBlobOf(100), 52), 77);
    EXPECT_EQ(PAGetLE<qint32>(b.constData(), 52), 0);   // the caller's blob is not touched
    const QByteArray longer = blob(100, 176);
    EXPECT_TRUE(store.SaveParam(100, longer.constData(), longer.size()));
    EXPECT_EQ(store.ParamLength(100), 176);
    // An id that SetId gave no place is refused, and so are a null pointer and a zero length.
    EXPECT_FALSE(store.SaveParam(999, longer.constData(), longer.size()));
    EXPECT_FALSE(store.SaveParam(100, nullptr, 10));
    EXPECT_FALSE(store.SaveFilter(100, longer.constData(), 0, 0));
    EXPECT_EQ(store.IndexOf(310), 1);
    // 310 has a place in the store but no settings yet, and its trace flag then reads as 0.
    EXPECT_EQ(store.TraceFlagOf(310), 0);
}

TEST(SettingsStore, StreamRoundTripAndOlderStreams)
{
    PAProtocolSettingsStore a(nullptr, 2);
    a.SetId(0, 100);
    a.SetId(1, 310);
    // The two filters differ in length, 124 and 40 bytes, so the length checks at the end would
    // show them swapped.
    const QByteArray p = blob(100, 176, 0x11), f0 = blob(0, 124, 0x22), f1 = blob(0, 40, 0x33);
    a.SaveParam(100, p.constData(), p.size());
    a.SaveFilter(100, f0.constData(), f0.size(), 0);
    a.SaveFilter(100, f1.constData(), f1.size(), 1);
    StreamWriter w;
    EXPECT_TRUE(a.Write(w.out));
    w.out.finish();

    PAProtocolSettingsStore b(nullptr, 2);
    b.SetId(0, 100);
    b.SetId(1, 310);
    {
        cBinStream in(&w.bytes, QIODevice::ReadOnly);
        EXPECT_TRUE(b.Read(in));
    }
    // Compared with what the first store holds rather than with p, because SaveParam writes the
    // stamp into its own copy.
    EXPECT_EQ(QByteArray(reinterpret_cast<const char *>(b.ParamBlobOf(100)), b.ParamLength(100)),
              QByteArray(reinterpret_cast<const char *>(a.ParamBlobOf(100)), a.ParamLength(100)));
    EXPECT_EQ(b.FilterLength(100, 0), 124);
    EXPECT_EQ(b.FilterLength(100, 1), 40);

    // Before the marker: one filter blob after the settings; ids 107 and the
    // legacy MCTP id are mapped; an entry without settings is dropped.
    StreamWriter old;
    const QByteArray p107 = blob(107, 64), filt = blob(0, 12, 0x44), pm = blob(0x011005DC, 64);
    // Three entries follow, the first in the old layout: settings, then a single filter, with no
    // marker between them.
    old.out << qint32(3);
    old.out << qint32(p107.size());
    old.out.writeRawData(p107.constData(), p107.size());
    old.out << qint32(filt.size());
    old.out.writeRawData(filt.constData(), filt.size());
    // The second entry: settings of length 0, the marker -1 and two empty filters. The third has
    // the marker too, after its settings.
    old.out << qint32(0) << qint32(-1) << qint32(0) << qint32(0);
    old.out << qint32(pm.size());
    old.out.writeRawData(pm.constData(), pm.size());
    old.out << qint32(-1) << qint32(0) << qint32(0);
    old.out.finish();
    PAProtocolSettingsStore c(nullptr, 2);
    // Neither id occurs in the stream, so both entries are found below only if their ids were
    // mapped while reading.
    c.SetId(0, 310);
    c.SetId(1, 0x01100578);
    const QByteArray keep = blob(0, 9, 0x55);
    c.SaveFilter(310, keep.constData(), keep.size(), 1);
    {
        cBinStream in(&old.bytes, QIODevice::ReadOnly);
        EXPECT_TRUE(c.Read(in));
    }
    ASSERT_TRUE(c.HasParam(310));
    // The id inside the blob is rewritten as well, not just the place it is stored under.
    EXPECT_EQ(PAGetLE<qint32>(c.ParamBlobOf(310), 4), 310);
    EXPECT_EQ(c.FilterLength(310, 0), 12);
    EXPECT_EQ(c.FilterLength(310, 1), 9);   // untouched by an old stream
    EXPECT_TRUE(c.HasParam(0x01100578));
}

TEST(SettingsStore, OversizedBlobRefusesTheStream)
{
    StreamWriter w;
    w.out << qint32(1) << qint32(40961);
    w.out.finish();
    PAProtocolSettingsStore s(nullptr, 1);
    s.SetId(0, 100);
    cBinStream in(&w.bytes, QIODevice::ReadOnly);
    EXPECT_FALSE(s.Read(in));
    EXPECT_FALSE(s.HasParam(100));
}

TEST(SettingsStore, OversizedFilterRefusesTheStream)
{
    // The page copies a stored filter into a buffer of MaxFilterLength bytes.
    PAProtocolSettingsStore s(nullptr, 1);
    s.SetId(0, 100);
    const QByteArray p = blob(100, 176, 1);
    // One byte over the limit, and all its bytes are written below, so the stream is refused for
    // the length and not for missing data.
    const QByteArray f(PAProtocolSettingsStore::MaxFilterLength + 1, '\x07');
    StreamWriter w;
    w.out << qint32(1) << qint32(p.size());
    w.out.writeRawData(p.constData(), p.size());
    w.out << qint32(-1) << qint32(f.size());
    w.out.writeRawData(f.constData(), f.size());
    w.out << qint32(0);
    w.out.finish();
    cBinStream in(&w.bytes, QIODevice::ReadOnly);
    EXPECT_FALSE(s.Read(in));
    EXPECT_EQ(s.FilterLength(100, 0), 0);
    // The settings came before the filter and were complete, yet they are not kept: a refused
    // stream leaves nothing of the entry behind.
    EXPECT_FALSE(s.HasParam(100));
}

TEST(SettingsStore, TruncatedStreamLosesNothingStored)
{
    PAProtocolSettingsStore s(nullptr, 1);
    s.SetId(0, 100);
    const QByteArray p = blob(100, 176, 1);
    s.SaveParam(100, p.constData(), p.size());
    StreamWriter w;
    // The entry announces 176 bytes of settings but only 50 follow.
    w.out << qint32(1) << qint32(176);
    w.out.writeRawData(p.constData(), 50);   // the stream ends inside the blob
    w.out.finish();
    cBinStream in(&w.bytes, QIODevice::ReadOnly);
    EXPECT_FALSE(s.Read(in));
    EXPECT_EQ(s.ParamLength(100), 176);
}

namespace {

QByteArray fromHex(const char *hex) { return QByteArray::fromHex(QByteArray(hex)); }

// A block-mode stream whose first block holds only the entry count, followed
// by a block whose length runs past the data: the stream fails at the first
// read of an entry while its data is not at its end.
QByteArray countThenDamagedBlock(qint32 count)
{
    // Block mode is set before the first write, and finish() closes the block with nothing but the
    // count in it.
    StreamWriter w;
    w.out.setBlockMode(true);
    w.out << count;
    w.out.finish();
    return w.bytes + fromHex("00ffffff00000000");
}

} // namespace

TEST(SettingsStore, DamagedBlockEndsTheReadAtOnce)
{
    struct Case {
        const char *what;
        QByteArray data;
    } cases[] = {
        // The count passes the room check; the entries then fail to read.
        {"a count the data could hold", countThenDamagedBlock(1000)},
        // The largest count: read entry by entry this took minutes.
        {"the largest count", fromHex("00000010" "00000004789cabffffff3f0007fa037d" "00ffffff" "00000000")},
        {"a count the data cannot hold", countThenDamagedBlock(5000000)},
    };
    for (Case &c : cases) {
        PAProtocolSettingsStore s(nullptr, 1);
        s.SetId(0, 100);
        const QByteArray p = blob(100, 176, 1);
        s.SaveParam(100, p.constData(), p.size());
        cBinStream in(&c.data, QIODevice::ReadOnly);
        // The reader has to be in block mode before Read, as the data is laid out in blocks.
        in.setBlockMode(true);
        EXPECT_FALSE(s.Read(in)) << c.what;
        EXPECT_TRUE(in.hasError()) << c.what;
        // The settings saved before the failed read are still there.
        EXPECT_EQ(s.ParamLength(100), 176) << c.what;
    }
}

TEST(SettingsStore, EnsureBlobsAndStatistics)
{
    // Declared first so that it outlives both stores, which are given its address.
    PAModuleCtx ctx;
    ASSERT_EQ(SelectProtocol(&ctx, 100), 1);
    PAProtocolSettingsStore s(&ctx, 1);
    s.SetId(0, 100);
    s.EnsureBlobs(100);
    EXPECT_EQ(s.ParamLength(100), 176);
    EXPECT_EQ(PAGetLE<qint32>(s.ParamBlobOf(100), 0), 0);   // zero-filled: the module refuses it later
    EXPECT_FALSE(PASetParam(&ctx, s.ParamBlobOf(100), s.ParamLength(100)));
    EXPECT_EQ(s.FilterLength(100, 0), 124);
    PTC_STAT_LIST tree;
    s.LoadStats(100, tree, 0);
    ASSERT_EQ(tree.size(), 1);
    EXPECT_STREQ(tree.at(0).name, "I2C Bus");
    PAProtocolSettingsStore copy(&ctx, s);
    EXPECT_EQ(copy.ParamLength(100), 176);
    // The caller owns the tree that LoadStats filled and frees it here, before the module is
    // closed.
    FreeStatTree(tree);
    CloseModule(&ctx);
}

} // namespace
