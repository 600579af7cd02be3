// UART (RS232) decoder plug-in: one receive line; data bits, parity, stop
// bits, bit order, inversion and baud rate from the auxiliary table. Each
// character is one result at the sample of its start bit's leading edge;
// framing and parity errors are flagged in the value. Streams live.

#include "sim/decoders/common/DecoderKit.h"

#include <cmath>
#include <cstdio>
#include <new>

namespace {

enum Aux { AuxBaud = 0, AuxDataBits, AuxParity, AuxStopHalves, AuxMsbFirst, AuxInvert, AuxMarker = 31 };
constexpr int32_t kMarker = 0x55415254;
constexpr int32_t kFramingError = 0x10000;
constexpr int32_t kParityError = 0x20000;

struct Settings {
    int channel;
    double bitSamples;
    int dataBits;
    int parity;      // 0 none, 1 odd, 2 even
    int stopHalves;  // 2 = 1 stop bit, 3 = 1.5, 4 = 2
    bool msbFirst;
    int idle;        // line level when idle
};

void defaults(LaDecoderContext *ctx)
{
    ctx->aux[AuxBaud] = 115200;
    ctx->aux[AuxDataBits] = 8;
    ctx->aux[AuxParity] = 0;
    ctx->aux[AuxStopHalves] = 2;
    ctx->aux[AuxMsbFirst] = 0;
    ctx->aux[AuxInvert] = 0;
    ctx->aux[AuxMarker] = kMarker;
}

bool settings(const LaDecoderContext *ctx, Settings &s)
{
    const int baud = ctx->aux[AuxMarker] == kMarker ? ctx->aux[AuxBaud] : 115200;
    if (baud <= 0 || ctx->sampleRate <= 0)
        return false;
    s.channel = ctx->channelMap[0];
    s.bitSamples = double(ctx->sampleRate) / double(baud);
    s.dataBits = ctx->aux[AuxMarker] == kMarker ? ctx->aux[AuxDataBits] : 8;
    if (s.dataBits < 5 || s.dataBits > 9)
        s.dataBits = 8;
    s.parity = ctx->aux[AuxParity] >= 0 && ctx->aux[AuxParity] <= 2 ? ctx->aux[AuxParity] : 0;
    s.stopHalves = ctx->aux[AuxStopHalves] >= 2 && ctx->aux[AuxStopHalves] <= 4 ? ctx->aux[AuxStopHalves] : 2;
    s.msbFirst = ctx->aux[AuxMsbFirst] != 0;
    s.idle = ctx->aux[AuxInvert] ? 0 : 1;
    return s.bitSamples >= 2.0;
}

// The sample at which bit `bit` (0 the start bit, fractions for 1.5 stop
// bits) of the character whose start bit begins at `start` is read.
uint64_t samplePoint(const Settings &s, uint64_t start, double bit)
{
    return start + uint64_t(std::floor((s.bitSamples - 1) / 2.0 + bit * s.bitSamples));
}

// Decodes one character whose start bit begins at `start`: value and flags,
// and the index after which the next start bit may begin. Bits whose sample
// point lies after `last` (the capture ended before them) are not checked: a
// capture that ends inside the parity or stop bits still gives the data.
template <typename LevelAt>
int32_t frame(const Settings &s, uint64_t start, uint64_t last, LevelAt levelAt, uint64_t *resume)
{
    auto point = [&](double bit) { return samplePoint(s, start, bit); };
    int32_t v = 0;
    int ones = 0;
    for (int b = 0; b < s.dataBits; ++b) {
        const int bit = levelAt(point(1 + b)) != s.idle ? 0 : 1;
        ones += bit;
        if (s.msbFirst)
            v = (v << 1) | bit;
        else
            v |= bit << b;
    }
    int32_t flags = 0;
    int next = 1 + s.dataBits;
    if (s.parity) {
        const int p = levelAt(point(next)) != s.idle ? 0 : 1;
        if (point(next) <= last && ((ones + p) & 1) != (s.parity == 1 ? 1 : 0))
            flags |= kParityError;
        ++next;
    }
    if (point(next) <= last && levelAt(point(next)) != s.idle)
        flags |= kFramingError;
    double lastStop = next;
    if (s.stopHalves > 2) {
        lastStop = next + (s.stopHalves - 2) / 2.0;
        if (point(lastStop) <= last && levelAt(point(lastStop)) != s.idle)
            flags |= kFramingError;
    }
    *resume = point(lastStop);
    return v | flags;
}

std::string text(const int32_t v)
{
    std::string t = deckit::hex(uint32_t(v) & 0x1FF, 2);
    if (v & kParityError)
        t += " PE";
    if (v & kFramingError)
        t += " FE";
    return t;
}

bool conv(LaDecoderContext *ctx, const int32_t *values, int count, std::string &out, uint32_t &colour)
{
    (void)ctx;
    out.clear();
    for (int i = 0; i < count; ++i) {
        if (i)
            out += ' ';
        out += text(values[i]);
        if (values[i] & (kParityError | kFramingError))
            colour = 0x4040FF;
    }
    return true;
}

// Live decoding state, kept behind a pointer in the plug-in's private area.
struct LiveState {
    uint64_t position = 0;   // decode: where the next start bit is looked for
    int64_t reported = 0;    // report: next result to write
    bool header = false;
};

LiveState *liveOf(LaDecoderContext *ctx)
{
    LiveState *s;
    std::memcpy(&s, ctx->pluginPrivate1, sizeof s);
    return s;
}

} // namespace

LA_EXPORT uint8_t GetPluginInfo(LaDecoderPluginInfo *info)
{
    if (!info)
        return 0;
    info->flags = LA_PLUGIN_FLAG_STREAM;
    info->inputCount = 1;
    std::snprintf(info->name, sizeof info->name, "UART");
    info->columnHints = nullptr;
    return 1;
}

LA_EXPORT uint8_t GetDisplayName(char *text80) { return deckit::putText(text80, 80, "UART (RS232)"); }

LA_EXPORT void DefaultSettings(LaDecoderContext *ctx, const void *, int32_t)
{
    defaults(ctx);
    ctx->channelMap[0] = 2;
    ctx->inputsInUse = 1;
}

LA_EXPORT void SetMsgInfo(int32_t, void *) {}

LA_EXPORT void ConfigDialog(LaDecoderContext *ctx)
{
    if (ctx->aux[AuxMarker] != kMarker)
        defaults(ctx);
    static const deckit::Field fields[] = {
        {"RX channel", -1, 0, 0, 63, nullptr},
        {"Baud rate", AuxBaud, 0, 1, 100000000, nullptr},
        {"Data bits", AuxDataBits, 0, 5, 9, nullptr},
        {"Parity", AuxParity, 0, 0, 2, "None|Odd|Even"},
        {"Stop bits", AuxStopHalves, 0, 2, 4, "1|1.5|2"},
        {"Bit order", AuxMsbFirst, 0, 0, 1, "LSB first|MSB first"},
        {"Inverted", AuxInvert, 0, 0, 1, "No|Yes"},
    };
    ctx->dialogResult = deckit::runSettingsDialog(ctx, "UART settings", fields, 7) ? 1 : 0;
}

LA_EXPORT uint8_t ChannelName(LaDecoderContext *, int32_t input, char *text, int32_t length)
{
    return input == 0 ? deckit::putText(text, length, "Receive RX") : 0;
}

LA_EXPORT int32_t Analysis(LaDecoderContext *ctx)
{
    deckit::dropResults(ctx);
    deckit::Results *r = deckit::resultsOf(ctx);
    Settings s;
    deckit::Report report(ctx);
    report.line("Sample,Data,Error");
    if (settings(ctx, s) && ctx->sampleCount > 0) {
        deckit::Sampler sampler(ctx);
        const uint64_t mask = deckit::channelMask(s.channel);
        auto levelAt = [&](uint64_t i) { return sampler.level(i, s.channel); };
        uint64_t pos = ctx->firstSampleIndex;
        uint64_t state = sampler.read(pos, nullptr);
        int64_t edge = deckit::Sampler::channelBit(state, s.channel) != s.idle ? int64_t(pos) : -1;
        if (edge < 0)
            edge = sampler.nextChange(pos, mask, &state);
        unsigned n = 0;
        while (edge >= 0) {
            if ((++n & 255) == 0) {
                if (deckit::stopRequested(ctx))
                    break;
                deckit::setProgress(ctx, uint64_t(edge));
            }
            const uint64_t start = uint64_t(edge);
            if (deckit::Sampler::channelBit(state, s.channel) == s.idle) {
                edge = sampler.nextChange(start, mask, &state);
                continue;
            }
            const uint64_t startPoint = samplePoint(s, start, 0);
            // The character is read when the capture holds the sample point of
            // its last data bit: the line keeps its last level up to the last
            // sample, also with no edge after it.
            if (samplePoint(s, start, s.dataBits) > ctx->lastSampleIndex)
                break;
            uint64_t resume = startPoint;
            if (levelAt(startPoint) == s.idle) {
                // A glitch, not a start bit: look again after the start bit's sample point.
            } else {
                const int32_t v = frame(s, start, ctx->lastSampleIndex, levelAt, &resume);
                r->add(start, v);
                report.line(std::to_string(start) + "," + deckit::hex(uint32_t(v) & 0x1FF, 2) + ","
                            + ((v & kFramingError) ? "Framing" : (v & kParityError) ? "Parity" : ""));
            }
            // The next start bit is the next change to the start level after
            // the last stop bit's sample point (a line still low there rises first).
            edge = sampler.nextChange(resume, mask, &state);
        }
    }
    return deckit::finishAnalysis(ctx, report);
}

DECKIT_COMMON_EXPORTS(conv, "Sample,Data,Error")

LA_EXPORT void DeleteNotify(LaDecoderContext *ctx)
{
    if (!ctx)
        return;
    deckit::dropResults(ctx);
    delete liveOf(ctx);
    std::memset(ctx->pluginPrivate1, 0, sizeof(LiveState *));
}

LA_EXPORT void GetQuickSetInfo(LaDecoderQuickSetInfo *info)
{
    info->inputCount = 1;
    info->secondFigure = 1600;
    info->sampleRate = 10000000;
}

// ---- Live decoding --------------------------------------------------------

LA_EXPORT void InitProc(LaDecoderContext *ctx, LaDecoderHostCallbacks *cb)
{
    delete liveOf(ctx);
    LiveState *st = new LiveState;
    std::memcpy(ctx->pluginPrivate1, &st, sizeof st);
    cb->create(cb->owner, LA_STORE_INDEX, 8);
    cb->create(cb->owner, LA_STORE_VALUE, 4);
}

LA_EXPORT uint8_t DecodeProc(LaDecoderContext *ctx, LaDecoderHostCallbacks *cb)
{
    LiveState *st = liveOf(ctx);
    Settings s;
    if (!st || !ctx->liveSampleAccess || !settings(ctx, s))
        return 0;
    auto read = [&](uint64_t i, int64_t *next) {
        uint8_t buf[16] = {};
        const int64_t n = ctx->liveSampleAccess(ctx->owner, i, buf);
        if (next)
            *next = n;
        uint64_t state;
        std::memcpy(&state, buf, 8);
        return deckit::Sampler::channelBit(state, s.channel);
    };
    // Decode the characters that start within the next stretch of samples.
    for (int k = 0; k < 4096 && !deckit::stopRequested(ctx); ++k) {
        // Find the next start edge from the position.
        uint64_t i = st->position;
        int64_t next;
        int level = read(i, &next);
        while (level == s.idle) {
            if (next < 0 || deckit::stopRequested(ctx))
                return 0;
            i = uint64_t(next);
            level = read(i, &next);
        }
        const uint64_t start = i;
        auto levelAt = [&](uint64_t p) { return read(p, nullptr); };
        const uint64_t startPoint = samplePoint(s, start, 0);
        if (levelAt(startPoint) == s.idle) {
            st->position = startPoint;
            continue;
        }
        uint64_t resume = startPoint;
        const int32_t v = frame(s, start, ~uint64_t(0), levelAt, &resume);
        if (deckit::stopRequested(ctx))
            return 0;
        cb->append(cb->owner, LA_STORE_INDEX, &start);
        cb->append(cb->owner, LA_STORE_VALUE, &v);
        // Continue once the line is idle again after the stop bit.
        st->position = resume;
        while (read(st->position, &next) != s.idle) {
            if (next < 0 || deckit::stopRequested(ctx))
                return 0;
            st->position = uint64_t(next);
        }
    }
    return 1;
}

LA_EXPORT uint8_t ReportProc(LaDecoderContext *ctx, LaDecoderHostCallbacks *cb)
{
    LiveState *st = liveOf(ctx);
    if (!st || !ctx->textSink)
        return 0;
    if (!st->header) {
        static const char header[] = "Sample,Data,Error";
        ctx->textSink(ctx->owner, -1, header, int32_t(sizeof header - 1));
        st->header = true;
    }
    // The report streams like the decoding: each result as soon as it is
    // stored (this table's read waits for it), until the stop. A report that
    // ended with the results stored so far would wait for the decode step,
    // which runs as long as the stream, before it reported again.
    for (; !deckit::stopRequested(ctx); ++st->reported) {
        const uint64_t *idx = static_cast<const uint64_t *>(cb->at(cb->owner, LA_STORE_INDEX, st->reported));
        const int32_t *val = static_cast<const int32_t *>(cb->at(cb->owner, LA_STORE_VALUE, st->reported));
        if (!idx || !val || deckit::stopRequested(ctx))
            break;
        const std::string line = std::to_string(*idx) + "," + deckit::hex(uint32_t(*val) & 0x1FF, 2) + ","
                                 + ((*val & kFramingError) ? "Framing" : (*val & kParityError) ? "Parity" : "") + "\r\n";
        ctx->textSink(ctx->owner, int64_t(*idx), line.data(), int32_t(line.size()));
    }
    return 1;
}
