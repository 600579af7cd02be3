// What the maker's oscilloscope software answers the own-brand dedicated
// driver through its client library: byte 0 holds flags (bit 0: push the
// stored settings when arming, bit 1: a second read), the rest is the
// software's reply stream: each text reply up to a line feed, the waveform
// read the next bytes it asks for. The driver connects and identifies the
// model, reads the probes, arms (settings only), polls, reads every channel
// with its scaling and computes the extents.

#include "dso/legacy/own/KvDso.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

using namespace DsoStackV2;

namespace {

const uint8_t *g_data = nullptr;
size_t g_size = 0;
size_t g_pos = 0;
bool g_raw = false;
bool g_recordLength = false;

// The record lengths the fuzzer plays are held to 4 Ki points: a longer
// one runs the same parsers on more memory (the model table allows 64 M
// points a channel, which would make one input take a second).
constexpr long kMostPoints = 4096;

int fakeOpen(qint64)
{
    return 1;
}
void fakeClose()
{
}
int fakeWrite(const char *text)
{
    g_raw = std::strcmp(text, "WAVEFORM?") == 0;
    g_recordLength = std::strcmp(text, "HORIZONTAL:RECORDLENGTH?") == 0;
    return 1;
}
int fakeRead(char *buffer, qint64 size)
{
    if (g_pos >= g_size || size <= 0)
        return 0;
    size_t n = 0;
    if (g_raw) {
        n = std::min(g_size - g_pos, size_t(size));
        std::memcpy(buffer, g_data + g_pos, n);
        g_pos += n;
    } else {
        while (g_pos < g_size && g_data[g_pos] != '\n' && n + 1 < size_t(size))
            buffer[n++] = char(g_data[g_pos++]);
        if (g_pos < g_size && g_data[g_pos] == '\n')
            ++g_pos;
    }
    if (n < size_t(size))
        buffer[n] = '\0';
    if (g_recordLength && n < size_t(size) && std::strtol(buffer, nullptr, 10) > kMostPoints)
        std::snprintf(buffer, size_t(size), "%ld", kMostPoints);
    return 1;
}
int fakeErrCode()
{
    return 0;
}
int fakeSelectApp(int)
{
    return 1;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    static const KvClientFunctions functions = {fakeOpen, fakeClose, fakeWrite, fakeRead, fakeErrCode, fakeSelectApp};
    setKvClientFunctions(&functions);
    const uint8_t flags = data[0];
    g_data = data + 1;
    g_size = size - 1;
    g_pos = 0;
    g_raw = false;
    KvDso dso;
    dso.trySecondLibrary = false;
    if (!dso.openAny())
        return 0;
    dso.setApplySettings(flags & 1);
    StackTriggerRequest settings;
    settings.mode = 1;
    dso.armForStack(&settings);
    dso.pollStatus();
    dso.isCaptureDone();
    // A model's own record (up to 4 M points a channel before the software
    // reports a shorter one) is held to the same bound.
    if (dso.pointCount(true) > kMostPoints)
        dso.allocateSamples(0, int(kMostPoints));
    for (int pass = 0; pass < ((flags & 2) ? 2 : 1); ++pass) {
        if (!dso.readWaveforms())
            break;
        for (int c = 0; c < dso.channelCount(); ++c) {
            int hi = 0, lo = 0;
            dso.channelExtents(c, hi, lo);
            if (hi < lo)
                __builtin_trap();
            dso.probeFactor(c, false);
            dso.measurement(c, 0);
        }
        dso.sampleIndexAt(0.0);
    }
    dso.close();
    return 0;
}
