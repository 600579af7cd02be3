// I2C decoder plug-in: START, repeated START and STOP conditions, 7- and
// 10-bit addresses with the R/W bit, data bytes, ACK/NACK. Bytes are results
// at the sample of their first bit's rising clock edge; the report has one
// row per addressed transfer with its data bytes grouped.

#include "sim/decoders/common/DecoderKit.h"

#include <cstdio>

namespace {

// Analysis walks the changes of clock and data, turns conditions and nine-clock bytes into packed
// result values, and fills a Row alongside them for the report. The phase, set back by a START and
// moved on by the address bytes, decides how the next byte is read; clock edges outside a frame
// are passed over. conv later unpacks the same values into text and colour, so the packing and the
// unpacking must agree on the bit layout. Results live in the context from one Analysis until the
// next one or DeleteNotify drops them.
enum Aux { AuxMarker = 31 };
constexpr int32_t kMarker = 0x49324320;

// Result value: kind << 24 | payload. KIdle has no text: the bus is idle from
// there (one bit time after a STOP) until the next START.
enum Kind { KIdle = 0, KStart = 1, KRepeatedStart = 2, KStop = 3, KAddress = 4, KAddress2 = 5, KData = 6 };
// The flags use bits 8 to 10, above the byte, so masking with 0xFF gives the byte back and the
// kind in bits 24 and up stays untouched.
constexpr int32_t kNack = 0x100;
constexpr int32_t kRead = 0x200;
constexpr int32_t kTenBit = 0x400;

// Address byte 0x91 (read) answered by a NACK becomes 0x04000391: kind 4, flags 0x200 and 0x100,
// byte 0x91.
int32_t make(Kind k, int32_t payload) { return int32_t(uint32_t(k) << 24) | payload; }

// An address shows its raw byte, R/W bit included: 0x91 appears as "R 0x91", while its report row
// says 0x48.
std::string text(int32_t v)
{
    const int k = (uint32_t(v) >> 24) & 0xFF;
    const std::string ack = (v & kNack) ? " NACK" : " ACK";
    switch (k) {
    case KStart: return "START";
    case KRepeatedStart: return "Sr";
    case KStop: return "STOP";
    case KAddress:
        return std::string((v & kRead) ? "R " : "W ") + ((v & kTenBit) ? "10-bit " : "") + "0x"
               + deckit::hex(uint32_t(v) & 0xFF, 2) + ack;
    case KAddress2: return "0x" + deckit::hex(uint32_t(v) & 0xFF, 2) + ack;
    case KData: return deckit::hex(uint32_t(v) & 0xFF, 2) + ack;
    default: return {};
    }
}

// The colour is written only for conditions and NACKs, the last such value in the group winning;
// otherwise the caller's colour stays.
bool conv(LaDecoderContext *, const int32_t *values, int count, std::string &out, uint32_t &colour)
{
    out.clear();
    for (int i = 0; i < count; ++i) {
        if (i)
            out += ' ';
        out += text(values[i]);
        const int k = (uint32_t(values[i]) >> 24) & 0xFF;
        if (k == KStart || k == KRepeatedStart || k == KStop)
            colour = 0x40FF40;
        else if (values[i] & kNack)
            colour = 0x4040FF;
    }
    // A group of one KIdle has empty text and so answers false.
    return !out.empty();
}

// One report row per addressed transfer.
struct Row {
    uint64_t index = 0;
    // Stays -1 while a 10-bit write waits for its second address byte; flushRow prints that as 0.
    int address = -1;
    bool read = false;
    bool tenBit = false;
    // Covers the address bytes only; a NACK on a data byte does not change it.
    bool addressAck = false;
    std::string data;
    bool open = false;
};

// Writing resets the row, so a second call, such as a STOP followed by a START, adds no line.
void flushRow(deckit::Report &report, Row &row)
{
    if (!row.open)
        return;
    char addr[16];
    std::snprintf(addr, sizeof addr, row.tenBit ? "0x%03X" : "0x%02X", unsigned(row.address < 0 ? 0 : row.address));
    report.line(std::to_string(row.index) + "," + addr + "," + (row.read ? "Read" : "Write") + ",\"" + row.data + "\","
                + (row.addressAck ? "ACK" : "NACK"));
    row = Row();
}

} // namespace

LA_EXPORT uint8_t GetPluginInfo(LaDecoderPluginInfo *info)
{
    if (!info)
        return 0;
    info->flags = LA_PLUGIN_FLAG_STREAM;
    info->inputCount = 2;
    std::snprintf(info->name, sizeof info->name, "I2C");
    return 1;
}

LA_EXPORT uint8_t GetDisplayName(char *text80) { return deckit::putText(text80, 80, "I2C"); }

LA_EXPORT void DefaultSettings(LaDecoderContext *ctx, const void *, int32_t)
{
    ctx->channelMap[0] = 0;
    ctx->channelMap[1] = 1;
    ctx->inputsInUse = 2;
    ctx->aux[AuxMarker] = kMarker;
}

LA_EXPORT void SetMsgInfo(int32_t, void *) {}

LA_EXPORT void ConfigDialog(LaDecoderContext *ctx)
{
    static const deckit::Field fields[] = {
        {"SCL channel", -1, 0, 0, 63, nullptr},
        {"SDA channel", -1, 1, 0, 63, nullptr},
    };
    ctx->dialogResult = deckit::runSettingsDialog(ctx, "I2C settings", fields, 2) ? 1 : 0;
}

LA_EXPORT uint8_t ChannelName(LaDecoderContext *, int32_t input, char *text, int32_t length)
{
    if (input == 0)
        return deckit::putText(text, length, "Clock SCL");
    if (input == 1)
        return deckit::putText(text, length, "Data SDA");
    return 0;
}

LA_EXPORT int32_t Analysis(LaDecoderContext *ctx)
{
    deckit::dropResults(ctx);
    deckit::Results *r = deckit::resultsOf(ctx);
    deckit::Report report(ctx);
    report.line("Sample,Address,R/W,Data,ACK");
    const int scl = ctx->channelMap[0], sda = ctx->channelMap[1];
    // With both inputs on one channel no condition could be told from a clock edge, so the walk is
    // skipped and the report holds only its header.
    if (ctx->sampleCount > 0 && scl != sda) {
        deckit::Sampler sampler(ctx);
        const uint64_t mask = deckit::channelMask(scl) | deckit::channelMask(sda);
        uint64_t pos = ctx->firstSampleIndex;
        uint64_t prev = sampler.read(pos, nullptr), cur = 0;
        bool inFrame = false;
        enum { Address, Address2, Data } phase = Address;
        int bits = 0, value = 0;
        uint64_t byteStart = 0;
        bool read = false;
        int lastTenBit = -1;       // bits 9..8 of the 10-bit address being written
        int lastTenAddress = -1;   // the last whole 10-bit address of this transaction
        Row row;
        unsigned n = 0;
        uint64_t lastRise = 0, bitSpan = 0;
        int64_t idleAt = -1;   // where the bus goes idle after the last STOP (written before the next result)
        auto add = [&](uint64_t at, int32_t value) {
            // The idle mark is held back until the next result is known, which keeps indices
            // ascending. After a STOP at 100 with a bit time of 10, a START at 106 drops the mark
            // at 110; a START at 150 lets it in.
            if (idleAt >= 0 && uint64_t(idleAt) < at)
                r->add(uint64_t(idleAt), make(KIdle, 0));
            idleAt = -1;
            r->add(at, value);
        };
        // The step in the loop header also runs on continue, so prev is always the state at pos.
        for (int64_t i; (i = sampler.nextChange(pos, mask, &cur)) >= 0; prev = cur, pos = uint64_t(i)) {
            if ((++n & 1023) == 0) {
                if (deckit::stopRequested(ctx))
                    break;
                deckit::setProgress(ctx, uint64_t(i));
            }
            const int pScl = deckit::Sampler::channelBit(prev, scl), cScl = deckit::Sampler::channelBit(cur, scl);
            const int pSda = deckit::Sampler::channelBit(prev, sda), cSda = deckit::Sampler::channelBit(cur, sda);
            // The clock must be high on both sides of the data change; a data change in the same
            // sample as a clock edge is no condition.
            if (pScl && cScl && pSda != cSda) {
                if (!cSda) {   // START or repeated START
                    flushRow(report, row);
                    add(uint64_t(i), make(inFrame ? KRepeatedStart : KStart, 0));
                    inFrame = true;
                    phase = Address;
                } else {       // STOP
                    flushRow(report, row);
                    add(uint64_t(i), make(KStop, 0));
                    // bitSpan is the distance of the last two rising edges seen in a frame;
                    // without one, the bus counts as idle one sample later.
                    idleAt = int64_t(uint64_t(i) + (bitSpan ? bitSpan : 1));
                    inFrame = false;
                    lastTenBit = lastTenAddress = -1;
                }
                // The clock rises once before a STOP or repeated START too, and that edge was
                // counted as a first bit. Clearing here discards it, along with any unfinished
                // byte.
                bits = value = 0;
                continue;
            }
            if (!inFrame || pScl || !cScl)
                continue;
            // A rising clock edge: one bit.
            if (lastRise && uint64_t(i) > lastRise)
                bitSpan = uint64_t(i) - lastRise;
            lastRise = uint64_t(i);
            if (bits == 0)
                byteStart = uint64_t(i);
            // The first eight edges shift in the byte, most significant bit first; the ninth falls
            // through as the acknowledge bit.
            if (bits < 8) {
                value = (value << 1) | cSda;
                ++bits;
                continue;
            }
            const int32_t nack = cSda ? kNack : 0;
            bits = 0;
            if (phase == Address) {
                read = value & 1;
                // First bytes 0xF0 to 0xF7 announce a 10-bit address, with its two top bits in
                // bits 2 and 1.
                const bool tenBit = (value & 0xF8) == 0xF0;
                int32_t flags = nack | (read ? kRead : 0) | (tenBit ? kTenBit : 0);
                add(byteStart, make(KAddress, value | flags));
                row = Row();
                row.open = true;
                row.index = byteStart;
                row.read = read;
                row.tenBit = tenBit;
                row.addressAck = !nack;
                if (tenBit && !read) {
                    lastTenBit = (value >> 1) & 3;
                    phase = Address2;
                } else {
                    // A 10-bit read sends only the first byte again after a repeated START, so the
                    // low eight bits come from the write before it. Without one, only the top bits
                    // are known: 0xF5 gives 0x200.
                    if (tenBit)
                        row.address = lastTenAddress >= 0 ? lastTenAddress : ((value >> 1) & 3) << 8;
                    else
                        row.address = value >> 1;
                    phase = Data;
                }
            } else if (phase == Address2) {
                add(byteStart, make(KAddress2, value | nack));
                // First byte 0xF4 gives top bits 2; with second byte 0x34 the address is 0x234.
                row.address = lastTenAddress = (lastTenBit << 8) | value;
                // The row says ACK only when both address bytes were acknowledged.
                row.addressAck = row.addressAck && !nack;
                phase = Data;
            } else {
                add(byteStart, make(KData, value | nack | (read ? kRead : 0)));
                if (!row.data.empty())
                    row.data += ' ';
                row.data += deckit::hex(uint32_t(value), 2);
            }
            value = 0;
        }
        // No later result will write a pending idle mark, so it is added here, unless it lies past
        // the capture.
        if (idleAt >= 0 && uint64_t(idleAt) <= ctx->lastSampleIndex)
            r->add(uint64_t(idleAt), make(KIdle, 0));
        // Reports a transfer still open when the capture ends or the user's stop breaks the loop.
        flushRow(report, row);
    }
    return deckit::finishAnalysis(ctx, report);
}

// The column names match the header line Analysis writes; change both together.
DECKIT_COMMON_EXPORTS(conv, "Sample,Address,R/W,Data,ACK")

LA_EXPORT void DeleteNotify(LaDecoderContext *ctx)
{
    if (ctx)
        deckit::dropResults(ctx);
}

