// A decoder that breaks the plug-in rules on request, so the host's defences
// can be tested. aux[0] picks the fault (Fault below); aux[1] is its figure.

#include "sim/decoders/common/DecoderKit.h"

#include <chrono>
#include <cstdio>
#include <stdexcept>
#include <thread>

namespace {

enum Fault {
    Good = 0,
    ManyAtOneIndex = 1,     // aux[1] results, all at sample 5
    NullArrays = 2,         // a count but no arrays
    CountBeyondArrays = 3,  // answers more results than the arrays hold
    TooManyDrawItems = 4,   // a drawing list count above the slots
    OverlongDrawText = 5,   // a text item whose length runs past its buffer
    Throws = 6,             // std::runtime_error out of Analysis
    IgnoresStop = 7,        // busy for aux[1] ms, never reading the stop flag
    IndexBeyondStore = 8,   // sample indices past the capture
    UnterminatedText = 9,   // DataConv fills its whole buffer without a zero
    ThrowsUnknown = 10,     // an exception that is not a std::exception
    OutOfOrder = 11,        // sample indices that go backwards
    GarbageReport = 12,     // report bytes without line ends or commas
};

int fault(const LaDecoderContext *ctx) { return ctx->aux[0]; }

} // namespace

LA_EXPORT uint8_t GetPluginInfo(LaDecoderPluginInfo *info)
{
    if (!info)
        return 0;
    info->flags = LA_PLUGIN_FLAG_STREAM;
    info->inputCount = 1;
    std::snprintf(info->name, sizeof info->name, "Misbehaving");
    return 1;
}

LA_EXPORT void DefaultSettings(LaDecoderContext *ctx, const void *, int32_t) { ctx->channelMap[0] = 0; }

LA_EXPORT int32_t Analysis(LaDecoderContext *ctx)
{
    deckit::dropResults(ctx);
    deckit::Results *r = deckit::resultsOf(ctx);
    deckit::Report report(ctx);
    const int64_t figure = ctx->aux[1];
    switch (fault(ctx)) {
    case ManyAtOneIndex:
        for (int64_t i = 0; i < figure; ++i)
            r->add(5, int32_t(i));
        break;
    case NullArrays:
        report.line("Sample,Value");
        report.finish();
        ctx->resultValues = nullptr;
        ctx->resultIndices = nullptr;
        ctx->resultCapacity = 0;
        return 1000;
    case CountBeyondArrays:
        r->add(1, 1);
        r->add(2, 2);
        deckit::publishResults(ctx);
        return 1 << 20;
    case Throws:
        throw std::runtime_error("bad input at sample 7");
    case ThrowsUnknown:
        throw 42;
    case IgnoresStop: {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(figure);
        while (std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        r->add(1, 1);
        break;
    }
    case IndexBeyondStore:
        r->add(1, 1);
        r->add(ctx->lastSampleIndex + 1000000, 2);
        break;
    case OutOfOrder:
        r->add(10, 1);
        r->add(3, 2);
        break;
    case GarbageReport: {
        std::string junk;
        for (int i = 0; i < 5000; ++i)
            junk.push_back(char((i * 37) & 0xFF));
        if (ctx->streamOutput)
            ctx->streamOutput(junk.data(), int32_t(junk.size()));
        if (ctx->streamOutput)
            ctx->streamOutput(nullptr, 0);
        r->add(1, 1);
        deckit::publishResults(ctx);
        return 1;
    }
    default:
        for (int i = 0; i < 10; ++i)
            r->add(uint64_t(i) * 10, i);
        break;
    }
    report.line("Sample,Value");
    for (size_t i = 0; i < r->values.size() && i < 1000; ++i)
        report.line(std::to_string(r->indices[i]) + "," + std::to_string(r->values[i]));
    report.finish();
    deckit::publishResults(ctx);
    return int32_t(r->values.size());
}

LA_EXPORT uint8_t DataConv(LaDecoderContext *ctx, uint64_t valueOrGroup, char *out, int32_t length)
{
    if (fault(ctx) == UnterminatedText) {
        std::memset(out, 'x', size_t(length));
        return 1;
    }
    const std::vector<int32_t> v = deckit::convValues(ctx, valueOrGroup);
    if (v.empty())
        return 0;
    return deckit::putText(out, length, "v" + std::to_string(v[0]) + "x" + std::to_string(v.size()));
}

namespace {
void freeItem(LaDrawItem *item) { std::free(item); }
} // namespace

LA_EXPORT void DrawItQ(LaDecoderContext *ctx, LaDrawItemList *list, const int32_t *rect, uint64_t, uint64_t, int32_t)
{
    if (!ctx || !list || !rect)
        return;
    if (fault(ctx) == TooManyDrawItems) {
        for (int i = 0; i < LA_DRAW_MAX_ITEMS; ++i) {
            LaDrawLineItem *l = static_cast<LaDrawLineItem *>(std::calloc(1, sizeof(LaDrawLineItem)));
            l->head.destroy = freeItem;
            l->head.opcode = LA_DRAW_LINE;
            l->x1 = l->x2 = rect[0] + i % 100;
            l->y1 = rect[1];
            l->y2 = rect[3];
            list->items[i] = &l->head;
        }
        list->count = LA_DRAW_MAX_ITEMS + 5000;
    } else if (fault(ctx) == OverlongDrawText) {
        LaDrawTextItem *t = static_cast<LaDrawTextItem *>(std::calloc(1, sizeof(LaDrawTextItem)));
        t->head.destroy = freeItem;
        t->head.opcode = LA_DRAW_TEXT;
        std::memset(t->text, 'A', sizeof t->text);
        t->length = 100000;
        t->x = rect[0];
        t->y = rect[1];
        list->items[list->count++] = &t->head;
        LaDrawPolylineItem *p = static_cast<LaDrawPolylineItem *>(std::calloc(1, sizeof(LaDrawPolylineItem)));
        p->head.destroy = freeItem;
        p->head.opcode = LA_DRAW_POLYLINE;
        p->points = nullptr;
        p->pointCount = 1 << 30;
        list->items[list->count++] = &p->head;
        LaDrawItem *bad = static_cast<LaDrawItem *>(std::calloc(1, sizeof(LaDrawPointItem)));
        bad->destroy = freeItem;
        bad->opcode = 77;
        list->items[list->count++] = bad;
    }
}

LA_EXPORT void DeleteNotify(LaDecoderContext *ctx)
{
    if (ctx)
        deckit::dropResults(ctx);
}

LA_EXPORT void SetMsgInfo(int32_t, void *) {}
