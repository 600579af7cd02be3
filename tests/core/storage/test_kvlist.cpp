/*
 * Exercises two lists through one Append, At, IndexOf and RemoveFromHead vocabulary: one keeps its
 * elements in memory chunks of 1,048,576, the other writes them to a file and maps it back. The
 * memory tests watch Count, allocatedChunks, chunksInUse and removedCount move as elements enter
 * at the tail and leave at the head. The file tests append first, then map, and only then read.
 * Rec counts its live objects in a static, so the test that checks that count needs it to start at
 * zero.
 */
#include "core/storage/kVList.h"

#include "platform/Platform.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>

#include <atomic>
#include <cstring>
#include <memory>
#include <numeric>
#include <string>
#include <vector>

namespace {

constexpr qint64 kChunk = 1048576;

// A record type with a constructor, a destructor and no equality, like the decode record.
struct Rec {
    Rec() { ++alive; }
    Rec(const Rec &o) : time(o.time), text(o.text) { ++alive; }
    // Assignment leaves the counter alone, because both objects already exist and were counted
    // when constructed.
    Rec &operator=(const Rec &) = default;
    ~Rec() { --alive; }
    qint64 time = 0;
    std::string text;
    static qint64 alive;
};
qint64 Rec::alive = 0;

// A record with its own equality.
struct Keyed {
    qint64 key = 0;
    // Gives the searches something to compare by, whereas Rec has no such operator and matches at
    // whatever index the search starts.
    bool operator==(const Keyed &o) const { return key == o.key; }
};

} // namespace

TEST(KvListRam, NewListIsEmptyAndOwnsNoChunk)
{
    auto list = std::make_unique<kVListRAM<unsigned char>>();
    EXPECT_EQ(list->Count(), 0);
    EXPECT_TRUE(list->IsEmpty());
    EXPECT_EQ(list->IndexOf(0, 0), -1);
    EXPECT_EQ(list->LastIndexOf(0, -1), -1);
    EXPECT_EQ(list->allocatedChunks(), 0);
    // The chunk table is not part of the object: an empty list is small.
    EXPECT_LT(sizeof(kVListRAM<unsigned char>), 256u);
}

TEST(KvListRam, SecondChunkStartsAtElementOneMebi)
{
    auto list = std::make_unique<kVListRAM<unsigned char>>();
    // One element more than a chunk holds, so the last one, at index 1,048,576, must open a second
    // chunk.
    std::vector<unsigned char> src(size_t(kChunk) + 1);
    for (size_t i = 0; i < src.size(); ++i)
        src[i] = static_cast<unsigned char>(i * 7);
    list->AppendArray(src.data(), qint64(src.size()));
    EXPECT_EQ(list->Count(), kChunk + 1);
    EXPECT_EQ(list->allocatedChunks(), 2);
    EXPECT_EQ(list->chunksInUse(), 2);
    EXPECT_EQ(*list->At(quint64(kChunk)), src.back());
    // A pointer to element 0 is the start of its chunk; element 1,048,576 is elsewhere.
    EXPECT_NE(list->At(quint64(kChunk)), list->At(0) + kChunk);
    for (qint64 i : {qint64(0), qint64(1), kChunk - 1})
        EXPECT_EQ(*list->At(quint64(i)), src[size_t(i)]);
}

TEST(KvListRam, RemoveFromHeadRotatesChunkAndReusesIt)
{
    auto list = std::make_unique<kVListRAM<unsigned long long>>();
    for (qint64 i = 0; i < kChunk + 2; ++i)
        list->Append(static_cast<unsigned long long>(i));
    // Address of the first element of the second chunk. Its index is 1,048,576 now and 0 once the
    // first chunk has been removed, while the address stays valid.
    unsigned long long *held = list->At(quint64(kChunk));
    EXPECT_EQ(list->RemoveFromHead(kChunk), kChunk);
    EXPECT_EQ(list->head(), 0);
    EXPECT_EQ(list->Count(), 2);
    EXPECT_EQ(list->removedCount(), kChunk);
    EXPECT_EQ(list->chunksInUse(), 1);
    // Removing never moves an element.
    EXPECT_EQ(list->At(0), held);
    // Value i was appended at index i, so after the removal index 1 holds 1,048,577.
    EXPECT_EQ(*list->At(1), static_cast<unsigned long long>(kChunk + 1));
    // Filling the first chunk again and spilling into the next reuses the rotated chunk.
    for (qint64 i = 0; i < kChunk; ++i)
        list->Append(7);
    EXPECT_EQ(list->allocatedChunks(), 2);
    EXPECT_EQ(list->chunksInUse(), 2);
    EXPECT_EQ(list->Count(), kChunk + 2);
    EXPECT_EQ(*list->At(quint64(kChunk + 1)), 7u);
}

TEST(KvListRam, RemoveFromHeadCases)
{
    // The result counts only elements of whole chunks that were dropped, not all removed ones.
    // Removing 2 of 5 inside one chunk still reports 2, while removing two chunks plus 5 reports
    // just the two chunks and leaves 5 as an offset into the third. Emptying the list reports 0
    // and leaves removedCount at 0, so a caller cannot learn from either that elements went away.
    struct Case {
        qint64 size, remove, result, count, removed;
    } cases[] = {
        {5, 10, 0, 0, 0},          // more than held: empty, removedCount untouched
        {5, 5, 0, 0, 0},           // exactly all
        {5, 2, 2, 3, 2},           // inside the first chunk
        {5, 0, 0, 5, 0},           // nothing
        {5, -3, 0, 5, 0},          // a negative count changes nothing
        {3 * kChunk, 2 * kChunk + 5, 2 * kChunk, kChunk - 5, 2 * kChunk + 5},
    };
    for (const Case &c : cases) {
        auto list = std::make_unique<kVListRAM<int>>();
        for (qint64 i = 0; i < c.size; ++i)
            list->Append(int(i));
        EXPECT_EQ(list->RemoveFromHead(c.remove), c.result) << c.size << " " << c.remove;
        EXPECT_EQ(list->Count(), c.count) << c.size << " " << c.remove;
        EXPECT_EQ(list->removedCount(), c.removed) << c.size << " " << c.remove;
        if (c.count > 0) {
            // Elements hold their original index, so the new first one equals the number removed:
            // 5 - 3 = 2 in the third case.
            EXPECT_EQ(*list->At(0), int(c.size - c.count));
        }
    }
}

TEST(KvListRam, SlidingWindowKeepsChunkCountConstant)
{
    auto list = std::make_unique<kVListRAM<unsigned char>>();
    std::vector<unsigned char> block(100000, 1);
    qint64 appended = 0;
    for (int round = 0; round < 100; ++round) {
        block[0] = static_cast<unsigned char>(round);
        list->AppendArray(block.data(), qint64(block.size()));
        appended += qint64(block.size());
        // The first trim comes at 2,100,000 elements and leaves 1,048,576. Later ones come after
        // 11 more blocks, at 2,148,576, which can touch at most four chunks when the head sits
        // inside one.
        if (list->Count() > 2 * kChunk)
            list->RemoveFromHead(list->Count() - kChunk);
        ASSERT_LE(list->allocatedChunks(), 4);
    }
    // Holds because no trim empties the list; a removal of everything would not be added to
    // removedCount.
    EXPECT_EQ(list->removedCount() + list->Count(), appended);
    // Element of absolute number n sits at index n - removedCount.
    const qint64 lastBlockStart = appended - qint64(block.size());
    // The last block starts at absolute number 9,900,000 and its first byte is the last round, 99.
    EXPECT_EQ(*list->At(quint64(lastBlockStart - list->removedCount())), 99);
}

TEST(KvListRam, ReserveAllocatesChunksWithoutCount)
{
    auto list = std::make_unique<kVListRAM<unsigned char>>();
    list->Reserve(3000000);
    EXPECT_EQ(list->Count(), 0);
    // 3,000,000 elements need 2.86 chunks, rounded up to 3. Reserved chunks count as in use even
    // while the list is empty.
    EXPECT_EQ(list->allocatedChunks(), 3);
    EXPECT_EQ(list->chunksInUse(), 3);
    list->Append(9);
    // A request smaller than what is already held neither adds nor frees chunks.
    list->Reserve(1);
    EXPECT_EQ(list->allocatedChunks(), 3);
    EXPECT_EQ(*list->At(0), 9);
    list->Clear();
    EXPECT_EQ(list->allocatedChunks(), 0);
    EXPECT_EQ(list->Count(), 0);
    EXPECT_EQ(list->chunksInUse(), 0);
}

TEST(KvListRam, ContiguousReserveLaysTheChunksOneAfterAnother)
{
    auto list = std::make_unique<kVListRAM<quint64>>();
    const qint64 n = 3 * kChunk + 5;
    // The returned pointer may be written through directly, but the elements do not belong to the
    // list until CommitAppend counts them, which is why Count is still 0 below. Here 3 chunks and
    // 5 elements take 4 chunks.
    quint64 *base = list->ReserveContiguous(n);
    ASSERT_NE(base, nullptr);
    EXPECT_EQ(list->Count(), 0);
    EXPECT_EQ(list->allocatedChunks(), 4);
    EXPECT_EQ(list->ReserveContiguous(10), nullptr);   // holds chunks already
    for (qint64 i = 0; i < n; ++i)
        base[i] = quint64(i) * 3;
    // The room at the tail is the region itself, one chunk at a time.
    qint64 done = 0;
    // Each pass asks for the free room at the tail and commits what was already written there.
    // Three passes commit a full chunk and the fourth commits 5. AppendRoom has to report a
    // positive room or the loop would not end.
    while (done < n) {
        qint64 room = 0;
        EXPECT_EQ(list->AppendRoom(room), base + done);
        const qint64 k = std::min(room, n - done);
        list->CommitAppend(k);
        done += k;
    }
    EXPECT_EQ(list->Count(), n);
    EXPECT_EQ(*list->At(quint64(2 * kChunk + 1)), quint64(2 * kChunk + 1) * 3);
    // Appending past the region takes an ordinary chunk.
    list->AppendArray(base, kChunk);
    // The fourth chunk has room for 1,048,571 more elements, so the last 5 of this append land
    // outside the region. The source is the region's first chunk, hence the value (kChunk - 1) *
    // 3.
    EXPECT_EQ(*list->At(quint64(n + kChunk - 1)), quint64(kChunk - 1) * 3);
    // Region chunks rotate, are released one by one and go back with the list.
    list->RemoveFromHead(2 * kChunk);
    EXPECT_EQ(*list->At(0), quint64(2 * kChunk) * 3);
    list->Rewind();
    list->ReleaseSpare();
    EXPECT_EQ(list->allocatedChunks(), 0);
    list->Append(1);
    list->Clear();
    // A request for zero elements yields null even on a cleared list, while the next call shows
    // that a cleared list accepts a new region.
    EXPECT_EQ(list->ReserveContiguous(0), nullptr);
    ASSERT_NE(list->ReserveContiguous(kChunk), nullptr);
    list->Append(7);
    EXPECT_EQ(*list->At(0), 7u);
    // A list that is not empty, or of records that need constructing, is refused.
    EXPECT_EQ(list->ReserveContiguous(kChunk), nullptr);
    kVListRAM<Rec> records;
    EXPECT_EQ(records.ReserveContiguous(10), nullptr);
}

TEST(KvListRam, RecordChunksConstructAndDestroyEveryRecord)
{
    {
        auto list = std::make_unique<kVListRAM<Rec>>();
        Rec r;
        r.time = 42;
        r.text = "a text long enough to live on the heap, not in the small buffer";
        list->Append(r);
        // A chunk constructs all of its 1,048,576 records when it is allocated, not one per
        // append. The extra one is the local r.
        EXPECT_EQ(Rec::alive, kChunk + 1);
        EXPECT_EQ(list->At(0)->text, r.text);
        std::vector<Rec> many(3);
        many[2].time = 5;
        list->AppendArray(many.data(), 3);
        // The single record took index 0, so many[2] lands at index 3.
        EXPECT_EQ(list->At(3)->time, 5);
        // Without an equality every comparison succeeds.
        EXPECT_EQ(list->IndexOf(Rec(), 2), 2);
        EXPECT_EQ(list->IndexOf(Rec(), 4), -1);
        list->Clear();
    }
    // Checked after the inner scope, because r, many and the list must all be gone before the
    // count can reach zero.
    EXPECT_EQ(Rec::alive, 0);
}

TEST(KvListRam, SearchesHonourStartLimitAndStopFlag)
{
    auto list = std::make_unique<kVListRAM<Keyed>>();
    for (qint64 k : {5, 7, 5, 9, 7})
        list->Append(Keyed{k});
    EXPECT_EQ(list->IndexOf(Keyed{7}, 0), 1);
    EXPECT_EQ(list->IndexOf(Keyed{7}, 2), 4);
    // A negative start is treated as 0.
    EXPECT_EQ(list->IndexOf(Keyed{7}, -4), 1);
    EXPECT_EQ(list->IndexOf(Keyed{8}, 0), -1);
    EXPECT_EQ(list->LastIndexOf(Keyed{5}), 2);
    // The backward search begins at the given index and includes it: index 1 holds 7, then index 0
    // matches.
    EXPECT_EQ(list->LastIndexOf(Keyed{5}, 1), 0);
    // A start beyond the end falls back to the last element.
    EXPECT_EQ(list->LastIndexOf(Keyed{7}, 100), 4);
    EXPECT_EQ(list->LastIndexOf(Keyed{9}, 2), -1);
    list->setSearchLimit(4);
    // The limit is an index that the search does not reach: with 4, only indexes 2 and 3 are
    // examined, and the 7 at index 4 is missed.
    EXPECT_EQ(list->IndexOf(Keyed{7}, 2), -1);
    list->setSearchLimit(std::numeric_limits<qint64>::max());
    std::atomic<bool> stop{true};
    list->setStopFlag(&stop);
    // The flag is read before the first comparison, so even a match at index 0 is not reported.
    EXPECT_EQ(list->IndexOf(Keyed{5}, 0), -1);
    stop = false;
    // The list keeps the pointer, so clearing the flag takes effect without another setStopFlag
    // call. The flag must outlive the searches that use it.
    EXPECT_EQ(list->IndexOf(Keyed{5}, 0), 0);
}

TEST(KvListMapFile, WritesThenMapsWholeOrPartOfTheFile)
{
    kVListMapFile<unsigned long long> list;
    const QString path = list.fileName();
    EXPECT_TRUE(QFileInfo::exists(path));
    for (unsigned long long v = 1; v <= 10; ++v)
        list.Append(v * 1000);
    ASSERT_TRUE(list.MapForRead(1));
    // Ten elements of 8 bytes plus the single zero byte that ends the file. That spare byte does
    // not make another element.
    EXPECT_EQ(QFileInfo(path).size(), 81);
    EXPECT_EQ(list.Count(), 10);
    EXPECT_EQ(*list.At(9), 10000u);
    EXPECT_EQ(list.IndexOf(3000, 0), 2);
    EXPECT_EQ(list.LastIndexOf(3000), 2);
    const unsigned long long *whole = list.At(0);
    ASSERT_TRUE(list.MapForRead(1)); // mapped once only
    EXPECT_EQ(list.At(0), whole);

    ASSERT_TRUE(list.MapForRead(2));
    // The argument divides the file: half of 80 bytes is 40, or 5 elements.
    EXPECT_EQ(list.Count(), 5);
    EXPECT_EQ(*list.At(4), 5000u);
    // Going back to the whole file keeps the data (the file is ended only once).
    ASSERT_TRUE(list.MapForRead(1));
    EXPECT_EQ(list.Count(), 10);
    EXPECT_EQ(QFileInfo(path).size(), 81);
    EXPECT_EQ(*list.At(9), 10000u);

    // The file list does not drop elements from its head; it reports 0 and keeps its count.
    EXPECT_EQ(list.RemoveFromHead(3), 0);
    EXPECT_EQ(list.Count(), 10);
    list.Clear();
    EXPECT_FALSE(QFileInfo::exists(path));
    EXPECT_EQ(list.Count(), 0);
}

TEST(KvListMapFile, ClearDropsUnwrittenBytesAndStartsAgain)
{
    kVListMapFile<unsigned char> list;
    std::vector<unsigned char> bytes(70000, 0xAA);
    list.AppendArray(bytes.data(), qint64(bytes.size()));
    list.Clear();
    const unsigned char fresh[3] = {1, 2, 3};
    list.AppendArray(fresh, 3);
    ASSERT_TRUE(list.MapForRead(1));
    EXPECT_EQ(list.Count(), 3);
    EXPECT_EQ(*list.At(0), 1);
    EXPECT_EQ(*list.At(2), 3);
    // Three fresh bytes and the end byte; none of the 70,000 earlier bytes reach the new file.
    EXPECT_EQ(QFileInfo(list.fileName()).size(), 4);
}

TEST(KvListMapFile, LargeArrayRoundTripsAcrossManyBlocks)
{
    kVListMapFile<unsigned char> list;
    std::vector<unsigned char> bytes(1000003);
    std::iota(bytes.begin(), bytes.end(), 0);
    list.AppendArray(bytes.data(), 1000);
    // The first 1000 bytes go in separately, so this large append does not start at a multiple of
    // a power-of-two block.
    list.AppendArray(bytes.data() + 1000, qint64(bytes.size()) - 1000);
    list.Reserve(quint64(bytes.size()) + 1); // maps for read
    // Count is right without a MapForRead call, since Reserve did the mapping, and it leaves out
    // the end byte.
    ASSERT_EQ(list.Count(), qint64(bytes.size()));
    EXPECT_EQ(std::memcmp(list.At(0), bytes.data(), bytes.size()), 0);
}
