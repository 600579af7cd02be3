// The waveform block of a logic-analyzer capture file and the framing of the
// page body around it: a byte of options, then the bytes of the stream.
// Options: bit 0 block mode (compressed blocks), bit 1 the input is a page
// body (date, page flags, then the block, then tagged blocks), bit 2 a reader
// of decoder settings that takes an int32 and a string for every marked row.
// What was read must keep the store's times in order, the row limits, and
// write and read back to the same rows and samples.

#include "fuzz/FuzzSupport.h"
#include "la/files/LaPageBody.h"
#include "la/files/LaWaveformBlock.h"

#include <cstring>
#include <memory>

using namespace la::files;

namespace {

WFM_LIST &reusedStore(int n)
{
    static std::unique_ptr<WFM_LIST> stores[2];
    if (!stores[n]) {
        stores[n] = std::make_unique<WFM_LIST>();
        stores[n]->resetToRam();
    }
    stores[n]->clearEntries();
    return *stores[n];
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzInput in(data, size);
    const uint8_t opts = in.u8();
    QByteArray bytes = in.rest();
    cBinStream s(&bytes, QIODevice::ReadOnly);
    s.setBlockMode(opts & 1);
    if (opts & 2) {
        qint64 date = 0, flags = 0;
        if (!readPageBodyHead(s, date, flags))
            return 0;
        FUZZ_CHECK(date >= kOldestPageBodyDate);
    }
    WaveformBlockHead head;
    if (readWaveformBlockHead(s, head) != BlockStatus::Ok)
        return 0;
    FUZZ_CHECK(head.rows.count() <= kLaMaxRows);
    WFM_LIST &store = reusedStore(0);
    if (!head.settingsOnly) {
        QAtomicInt stop(0);
        SampleIo io;
        io.stop = &stop;
        if (readSampleSection(s, store, head.version, io) != BlockStatus::Ok)
            return 0;
        for (qint64 i = 1; i < store.count(); ++i)
            FUZZ_CHECK(store.timeAt(i) >= store.timeAt(i - 1));
    }
    DecoderReader decoders;
    if (opts & 4) {
        decoders = [](int, cBinStream &st, int) {
            qint32 v = 0;
            QString text;
            st >> v >> text;
            return !st.hasError();
        };
    }
    std::vector<WaveformNote> notes;
    if (readWaveformBlockTail(s, head, decoders, notes) != BlockStatus::Ok)
        return 0;
    FUZZ_CHECK(notes.size() <= size_t(kMaxNotes));
    if (opts & 2) {
        TaggedBlocks tags;
        if (readTaggedBlocks(s, tags))
            FUZZ_CHECK(tags.windowState.size() <= kWindowStateBytes);
    }

    // What was read writes and reads back the same.
    std::vector<CHINFO> rows(size_t(head.rows.count()));
    for (int i = 0; i < head.rows.count(); ++i)
        rows[size_t(i)] = head.rows[i];   // shallow: the lists stay owned by head
    WaveformBlockSource src;
    src.version = kWaveformBlockVersion;
    src.settingsOnly = head.settingsOnly;
    src.view = head.view;
    src.rows = rows.data();
    src.rowCount = int(rows.size());
    src.cursors = &head.cursors;
    src.store = &store;
    src.notes = notes;
    QByteArray again;
    {
        cBinStream out(&again, QIODevice::WriteOnly);
        FUZZ_CHECK(writeWaveformBlock(out, src, SampleIo()) == BlockStatus::Ok);
        out.finish();
    }
    cBinStream back(&again, QIODevice::ReadOnly);
    WaveformBlockHead head2;
    FUZZ_CHECK(readWaveformBlockHead(back, head2) == BlockStatus::Ok);
    FUZZ_CHECK(head2.rows.count() == head.rows.count());
    for (int i = 0; i < head.rows.count(); ++i)
        FUZZ_CHECK(head2.rows[i].iChCount == head.rows[i].iChCount &&
                   std::memcmp(head2.rows[i].szLabelName, head.rows[i].szLabelName, 32) == 0);
    if (!head.settingsOnly) {
        WFM_LIST &copy = reusedStore(1);
        FUZZ_CHECK(readSampleSection(back, copy, head2.version, SampleIo()) == BlockStatus::Ok);
        FUZZ_CHECK(copy.count() == store.count() && copy.u16SampleBytes == store.u16SampleBytes);
        for (qint64 i = 0; i < store.count(); ++i)
            FUZZ_CHECK(copy.timeAt(i) == store.timeAt(i));
    }
    return 0;
}
