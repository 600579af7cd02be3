// What the own-brand oscilloscope answers its device during an arming with
// explicit settings: byte 0 chooses the settings of the setup (bit 0 a
// channel mask, 1 a resolution, 2 a record length, 3 a sample rate, 4 and 5
// the scales of channels 1 and 2, 6 a trigger position of 37.5 %; bit 7
// polls, reads and stops after the arming), the rest is the
// oscilloscope's reply stream, one line per query after the connect (the
// status byte, the stop wait, every read-back with its unit: on / off,
// "12 bits", "1.0us", "1GHz", "0.1V", "50.03%"). Every line also goes
// through the reply readers of each unit table. Every wait passes at once
// (the replies come at once), so no input sleeps; the record lengths the
// driver is told are held to 4 Ki points (a longer one runs the same
// parsers on more memory).

#include "dso/legacy/own/JxCycleSettings.h"
#include "dso/legacy/own/TavikDsoDevice.h"
#include "FuzzSupport.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

using namespace DsoStackV2;

namespace {

const uint8_t *g_data = nullptr;
size_t g_size = 0;
size_t g_pos = 0;
bool g_connecting = true;
bool g_waveform = false;
std::string g_reply;
bool g_haveReply = false;

// The fixed answers of the connect.
bool connectAnswer(const std::string &q, std::string &r)
{
    if (q == "*NUMCHS?")
        r = "4";
    else if (q == "*IDN?")
        r = "TAVIK JX-2104A,TV40001,H/W Ver:1.05,F/W Ver:1.12";
    else if (q.find(":PROBETYPE?") != std::string::npos)
        r = "VOLTAGE";
    else if (q.find(":PROBE?") != std::string::npos)
        r = "10";
    else
        return false;
    return true;
}

bool nextLine(std::string &r)
{
    if (g_pos >= g_size)
        return false;
    r.clear();
    while (g_pos < g_size && g_data[g_pos] != '\n')
        r.push_back(char(g_data[g_pos++]));
    if (g_pos < g_size)
        ++g_pos;
    return true;
}

int fakeOpen(qint64)
{
    return 1;
}
void fakeClose() {}
int fakeWrite(const char *text)
{
    const std::string q(text);
    g_waveform = q == "WAVEFORM?";
    g_haveReply = false;
    if (q.find('?') == std::string::npos || g_waveform)
        return 1;
    g_haveReply = g_connecting ? connectAnswer(q, g_reply) : nextLine(g_reply);
    if (g_haveReply && q == "HORIZONTAL:RECORDLENGTH?" && std::strtol(g_reply.c_str(), nullptr, 10) > 4096)
        g_reply = "4096";
    return 1;
}
int fakeRead(char *buffer, qint64 size)
{
    if (size <= 0)
        return 0;
    if (g_waveform) {
        std::memset(buffer, 0, size_t(size));
        return 1;
    }
    if (!g_haveReply)
        return 0;
    const size_t n = std::min(g_reply.size(), size_t(size));
    std::memcpy(buffer, g_reply.data(), n);
    if (n < size_t(size))
        buffer[n] = '\0';
    g_haveReply = false;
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

void readLineAllWays(const QByteArray &line)
{
    for (TavikUnitTable t : {TavikUnitResolution, TavikUnitTime, TavikUnitFrequency, TavikUnitVoltage}) {
        double v = 0;
        if (parseUnitReply(line, t, v))
            FUZZ_CHECK(std::isfinite(v));
    }
    bool on = false;
    parseOnOffReply(line, on);
    double p = 0;
    if (parsePercentReply(line, p))
        FUZZ_CHECK(std::isfinite(p));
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
    g_connecting = true;
    g_haveReply = false;

    for (const QByteArray &line : QByteArray(reinterpret_cast<const char *>(g_data), int(g_size)).split('\n'))
        readLineAllWays(line);

    TavikDsoDevice device;
    // The replies come at once: no wait of the arming sleeps.
    device.interrupt()->skipWaits(true);
    if (!device.connect(DsoConnectParams()))
        return 0;
    g_connecting = false;
    DsoCaptureSetup setup;
    if (flags & 1)
        setup.channelMask = 0x5;
    if (flags & 2)
        setup.resolutionBits = 12;
    if (flags & 4)
        setup.recordLength = 10000;
    if (flags & 8)
        setup.dsoSampleRate = 1000000000;
    if (flags & 16) {
        setup.voltsPerDiv[0] = 100;
        setup.offsetMv[0] = 250;
    }
    if (flags & 32)
        setup.voltsPerDiv[1] = 2000;
    if (flags & 64)
        setup.triggerPosition = 37.5;
    if (!(flags & 0x3f))
        setup.voltsPerDiv[3] = 50;
    device.configure(setup);
    DsoSetupReadback rb;
    if (device.readback(rb)) {
        FUZZ_CHECK((rb.mismatchFlags & ~0xff) == 0 && (rb.readFailFlags & ~0xff) == 0);
        FUZZ_CHECK((rb.channelMismatchMask & ~0xf) == 0 && (rb.channelReadFailMask & ~0xf) == 0);
        for (qint64 uv : rb.voltsPerDivUv)
            FUZZ_CHECK(uv == -1 || uv > 0);
        FUZZ_CHECK(rb.recordLength == -1 || rb.recordLength > 0);
        FUZZ_CHECK(rb.horizontalScalePs == -1 || rb.horizontalScalePs > 0);
        FUZZ_CHECK(rb.channelsOnMask >= -1 && rb.channelsOnMask <= 0xf);
    }
    if (flags & 128) {
        for (int i = 0; i < 4; ++i)
            device.poll();
        // The model's own record (2 M points a channel) held to the same bound.
        if (device.kvDriver()->pointCount(true) > 4096)
            device.kvDriver()->allocateSamples(0, 4096);
        DsoWaveformSet set;
        if (device.readWaveforms(set))
            FUZZ_CHECK(set.bytesPerChannel > 0 && set.bytesPerChannel % 2 == 0);
        device.stop();
    }
    device.close();
    return 0;
}
