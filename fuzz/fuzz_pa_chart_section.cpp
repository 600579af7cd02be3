// The chart section of a protocol-analyzer capture file: a flag byte (bit 0:
// block mode), then the stream. What a section read keeps stays inside the
// limits (8 views, 8 series a view, no more styles than series announced),
// the series draw and answer ranges whatever their times, and a section read
// whole writes and reads back to the same views, styles and points.

#include "core/storage/cBinStream.h"
#include "fuzz/FuzzSupport.h"
#include "pa/framework/KvGraphicSection.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzInput in(data, size);
    const bool blocks = in.u8() & 1;
    QByteArray bytes = in.rest();
    KvGraphicSectionData read;
    bool ok = false;
    {
        cBinStream stream(&bytes, QIODevice::ReadOnly);
        stream.setBlockMode(blocks);
        ok = KvGraphicReadSection(stream, read);
        FUZZ_CHECK(ok || stream.hasError());
    }
    FUZZ_CHECK(read.views.size() <= size_t(KvGraphicMaxViews));
    FUZZ_CHECK(read.styles.size() <= size_t(read.header.series));
    size_t series = 0;
    for (const auto &list : read.pending) {
        FUZZ_CHECK(list.size() <= size_t(KvGraphicMaxSeriesPerView));
        series += list.size();
        for (const auto &s : list) {
            FUZZ_CHECK(s->TotalCount() >= 0 && s->BufferedCount() < KvGraphicSeries::BlockPoints);
            // Drawn and asked as a view does, whatever order the times came in.
            s->SetDrawWindow(s->FirstTime(), s->LastTime(), s->Minimum(), s->Maximum());
            s->DrawPath(0, 0, 64, 32);
            quint64 end = 0, start = 0;
            double max = 0, min = 0;
            s->RangeOfLastPoints(quint64(s->TotalCount() / 2), end, start, max, min);
            s->RangeOfLastPeriod(s->LastTime() / 3, max, min);
        }
    }
    if (!ok || !read.hasViews)
        return 0;

    // Written again (views, then each position's series with a style) and read back.
    std::vector<KvGraphicSectionSeries> out;
    for (int n = 0; n < KvGraphicMaxViews; ++n) {
        for (const auto &s : read.pending[size_t(n)]) {
            KvGraphicSectionSeries e;
            e.position = n;
            e.series = s.get();
            if (out.size() < read.styles.size())
                e.style = read.styles[out.size()];
            out.push_back(e);
        }
    }
    if (out.size() > size_t(read.header.views) * KvGraphicMaxSeriesPerView)
        return 0;   // series for positions without views: the writer never makes those
    QByteArray copy;
    {
        cBinStream w(&copy, QIODevice::WriteOnly);
        w.setBlockMode(blocks);
        FUZZ_CHECK(KvGraphicWriteSection(w, read.header, read.views, out));
        w.finish();
    }
    KvGraphicSectionData again;
    cBinStream back(&copy, QIODevice::ReadOnly);
    back.setBlockMode(blocks);
    FUZZ_CHECK(KvGraphicReadSection(back, again));
    FUZZ_CHECK(again.views.size() == read.views.size());
    for (size_t i = 0; i < read.views.size(); ++i) {
        FUZZ_CHECK(again.views[i].Encode() == read.views[i].Encode());
    }
    FUZZ_CHECK(again.styles.size() == out.size());
    for (int n = 0; n < KvGraphicMaxViews; ++n) {
        const auto &a = read.pending[size_t(n)];
        const auto &b = again.pending[size_t(n)];
        FUZZ_CHECK(a.size() == b.size());
        for (size_t k = 0; k < a.size(); ++k) {
            FUZZ_CHECK(b[k]->TotalCount() == a[k]->TotalCount());
            FUZZ_CHECK(b[k]->Name() == a[k]->Name());
            FUZZ_CHECK(b[k]->LastTime() == a[k]->LastTime());
        }
    }
    return 0;
}
