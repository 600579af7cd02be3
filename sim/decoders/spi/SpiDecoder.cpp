// SPI decoder plug-in: clock, MOSI, MISO and chip select (polarity from the
// settings; channel -1 = no chip select), CPOL/CPHA, word size and bit order.
// Each word gives two results at the sample of its first sampling edge, MOSI
// then MISO, so the pair converts as one group; the report has one row per
// chip-select transfer.

#include "sim/decoders/common/DecoderKit.h"

#include <cstdio>

namespace {

// Analysis steps from one clock or chip-select change to the next, shifts MOSI and MISO in
// together on sampling edges, and stores a pair of results for each full word. Words also gather
// in a report row that ends when chip select is released or the walk ends. The auxiliary settings
// count only while the marker is in place; otherwise Analysis and conv both fall back to the same
// defaults. conv takes its digit count from the current word size, not from the stored results.
enum Aux { AuxCpol = 0, AuxCpha, AuxWordBits, AuxLsbFirst, AuxCsActiveHigh, AuxMarker = 31 };
constexpr int32_t kMarker = 0x53504920;
// Bit 24 lies just above the largest word of 24 bits, so the kind never overlaps the data.
constexpr int32_t kMiso = 0x1000000;   // kind bit of a MISO result (MOSI: 0)

void defaults(LaDecoderContext *ctx)
{
    ctx->aux[AuxCpol] = 0;
    ctx->aux[AuxCpha] = 0;
    ctx->aux[AuxWordBits] = 8;
    ctx->aux[AuxLsbFirst] = 0;
    ctx->aux[AuxCsActiveHigh] = 0;
    ctx->aux[AuxMarker] = kMarker;
}

// Anything outside 1 to 24 falls back to 8, which keeps a word clear of kMiso and the shifts in
// Analysis within 32 bits.
int wordBits(const LaDecoderContext *ctx)
{
    const int w = ctx->aux[AuxMarker] == kMarker ? ctx->aux[AuxWordBits] : 8;
    return (w >= 1 && w <= 24) ? w : 8;
}

bool conv(LaDecoderContext *ctx, const int32_t *values, int count, std::string &out, uint32_t &)
{
    // Rounds up to whole hex digits: 8 bits take 2, 9 bits take 3.
    const int digits = (wordBits(ctx) + 3) / 4;
    out.clear();
    for (int i = 0; i < count; ++i) {
        if (i)
            out += '/';
        // The mask removes kMiso, so a pair reads as MOSI/MISO by order alone.
        out += deckit::hex(uint32_t(values[i]) & 0xFFFFFF, digits);
    }
    return !out.empty();
}

} // namespace

LA_EXPORT uint8_t GetPluginInfo(LaDecoderPluginInfo *info)
{
    if (!info)
        return 0;
    info->flags = LA_PLUGIN_FLAG_STREAM;
    info->inputCount = 4;
    std::snprintf(info->name, sizeof info->name, "SPI");
    return 1;
}

LA_EXPORT uint8_t GetDisplayName(char *text80) { return deckit::putText(text80, 80, "SPI"); }

LA_EXPORT void DefaultSettings(LaDecoderContext *ctx, const void *, int32_t)
{
    defaults(ctx);
    ctx->channelMap[0] = 3;
    ctx->channelMap[1] = 4;
    ctx->channelMap[2] = 5;
    ctx->channelMap[3] = 6;
    ctx->inputsInUse = 4;
}

LA_EXPORT void SetMsgInfo(int32_t, void *) {}

LA_EXPORT void ConfigDialog(LaDecoderContext *ctx)
{
    // Without the marker the table holds no settings of this decoder, so the dialog starts from
    // the defaults; the channel map is left alone.
    if (ctx->aux[AuxMarker] != kMarker)
        defaults(ctx);
    // CS alone may go down to -1, which turns chip select off. The count passed below must match
    // the entries here.
    static const deckit::Field fields[] = {
        {"CLK channel", -1, 0, 0, 63, nullptr},     {"MOSI channel", -1, 1, 0, 63, nullptr},
        {"MISO channel", -1, 2, 0, 63, nullptr},    {"CS channel", -1, 3, -1, 63, nullptr},
        {"CPOL", AuxCpol, 0, 0, 1, "0|1"},          {"CPHA", AuxCpha, 0, 0, 1, "0|1"},
        {"Word size", AuxWordBits, 0, 1, 24, nullptr},
        {"Bit order", AuxLsbFirst, 0, 0, 1, "MSB first|LSB first"},
        {"CS polarity", AuxCsActiveHigh, 0, 0, 1, "Active low|Active high"},
    };
    ctx->dialogResult = deckit::runSettingsDialog(ctx, "SPI settings", fields, 9) ? 1 : 0;
}

LA_EXPORT uint8_t ChannelName(LaDecoderContext *, int32_t input, char *text, int32_t length)
{
    static const char *const names[] = {"Clock CLK", "Out MOSI", "In MISO", "Select CS"};
    return input >= 0 && input < 4 ? deckit::putText(text, length, names[input]) : 0;
}

LA_EXPORT int32_t Analysis(LaDecoderContext *ctx)
{
    deckit::dropResults(ctx);
    deckit::Results *r = deckit::resultsOf(ctx);
    deckit::Report report(ctx);
    report.line("Sample,MOSI,MISO");
    const int clk = ctx->channelMap[0], mosi = ctx->channelMap[1], miso = ctx->channelMap[2], cs = ctx->channelMap[3];
    const int bitsPerWord = wordBits(ctx);
    const bool lsbFirst = ctx->aux[AuxMarker] == kMarker && ctx->aux[AuxLsbFirst];
    const int csActive = ctx->aux[AuxMarker] == kMarker && ctx->aux[AuxCsActiveHigh] ? 1 : 0;
    const int cpol = ctx->aux[AuxMarker] == kMarker ? (ctx->aux[AuxCpol] & 1) : 0;
    const int cpha = ctx->aux[AuxMarker] == kMarker ? (ctx->aux[AuxCpha] & 1) : 0;
    // Equal CPOL and CPHA (0/0 or 1/1) sample on the rising edge, unequal ones on the falling
    // edge.
    const int sampleLevel = (cpol == cpha) ? 1 : 0;   // the clock level after a sampling edge
    const int digits = (bitsPerWord + 3) / 4;
    if (ctx->sampleCount > 0) {
        deckit::Sampler sampler(ctx);
        // The data lines are left out: their changes do not matter between clock edges, and their
        // levels are read from the state at the edge. A CS of -1 adds no bit.
        const uint64_t mask = deckit::channelMask(clk) | deckit::channelMask(cs);
        uint64_t pos = ctx->firstSampleIndex;
        uint64_t prev = sampler.read(pos, nullptr), cur = 0;
        int bits = 0;
        uint32_t mo = 0, mi = 0;
        uint64_t wordStart = 0, rowStart = 0;
        std::string rowMosi, rowMiso;
        bool rowOpen = false;
        // A row opens only with a complete word, so a selection without one leaves no line.
        auto endRow = [&] {
            if (rowOpen)
                report.line(std::to_string(rowStart) + ",\"" + rowMosi + "\",\"" + rowMiso + "\"");
            rowOpen = false;
            rowMosi.clear();
            rowMiso.clear();
        };
        auto active = [&](uint64_t s) { return cs < 0 || deckit::Sampler::channelBit(s, cs) == csActive; };
        // While this slave is not selected only its chip select matters: the
        // clock of transfers to other slaves on the bus is passed over.
        auto next = [&] {
            return active(prev) ? sampler.nextChange(pos, mask, &cur)
                                : sampler.nextChangeOn(pos, deckit::channelMask(cs), &cur);
        };
        unsigned n = 0;
        for (int64_t i; (i = next()) >= 0; prev = cur, pos = uint64_t(i)) {
            if ((++n & 1023) == 0) {
                if (deckit::stopRequested(ctx))
                    break;
                deckit::setProgress(ctx, uint64_t(i));
            }
            // A chip-select change in either direction drops a partial word, so every transfer
            // starts at bit 0. A clock edge in the same sample is not counted.
            if (cs >= 0 && deckit::Sampler::channelBit(prev, cs) != deckit::Sampler::channelBit(cur, cs)) {
                bits = 0;
                mo = mi = 0;
                if (!active(cur))
                    endRow();
                continue;
            }
            if (!active(cur))
                continue;
            const int p = deckit::Sampler::channelBit(prev, clk), c = deckit::Sampler::channelBit(cur, clk);
            if (p == c || c != sampleLevel)
                continue;
            if (bits == 0)
                wordStart = uint64_t(i);
            const uint32_t o = uint32_t(deckit::Sampler::channelBit(cur, mosi));
            const uint32_t in = uint32_t(deckit::Sampler::channelBit(cur, miso));
            // Bits 1, 0, 1, 1 of a 4-bit word give 13 with LSB first and 11 with MSB first.
            if (lsbFirst) {
                mo |= o << bits;
                mi |= in << bits;
            } else {
                mo = (mo << 1) | o;
                mi = (mi << 1) | in;
            }
            if (++bits < bitsPerWord)
                continue;
            // Both results carry the same index and must stay in this order, since conv tells them
            // apart by position.
            r->add(wordStart, int32_t(mo));
            r->add(wordStart, int32_t(mi) | kMiso);
            if (!rowOpen) {
                rowOpen = true;
                rowStart = wordStart;
            } else {
                rowMosi += ' ';
                rowMiso += ' ';
            }
            rowMosi += deckit::hex(mo, digits);
            rowMiso += deckit::hex(mi, digits);
            bits = 0;
            mo = mi = 0;
        }
        // Writes the row still open at the end; without chip select this is the only row, holding
        // all words.
        endRow();
    }
    return deckit::finishAnalysis(ctx, report);
}

// These names repeat the header line written in Analysis and must change with it.
DECKIT_COMMON_EXPORTS(conv, "Sample,MOSI,MISO")

LA_EXPORT void DeleteNotify(LaDecoderContext *ctx)
{
    if (ctx)
        deckit::dropResults(ctx);
}

