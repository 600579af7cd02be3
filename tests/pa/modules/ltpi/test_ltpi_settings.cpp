// The LTPI settings record: defaults, the checks of a stored record, the
// 592-byte firmware parameter block (kind 52 of the trigger-buffer builder)
// and the LA configuration blocks.

#include "pa/framework/ProtocolRegistry.h"
#include "pa/modules/ltpi/LTPIModule.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace pa::modules::ltpi;
namespace F = LTPIField;

namespace {

struct Module {
    Module() { EXPECT_EQ(SelectProtocol(&ctx, LTPIProtocolId), 2); }
    ~Module() { CloseModule(&ctx); }
    cLTPIParam *param() { return static_cast<cLTPIParam *>(ctx.param); }
    // The block the registry hands out, and its signed length.
    std::vector<quint8> block(qint32 *length)
    {
        quint8 *out = nullptr;
        *length = PABuildFwParam(&ctx, &out);
        std::vector<quint8> b(out, out + LTPIFwParamSize);
        delete[] out;
        return b;
    }
    PAModuleCtx ctx;
};

} // namespace

TEST(LtpiSettings, Defaults)
{
    Module m;
    cLTPIParam *p = m.param();
    const quint8 *b = p->Blob();
    EXPECT_EQ(PAGetLE<qint32>(b, PAParam::Length), LTPIParamBlobSize);
    EXPECT_EQ(PAGetLE<qint32>(b, PAParam::ProtocolId), LTPIProtocolId);
    EXPECT_EQ(b[PAParam::PortFlag], 2);
    EXPECT_EQ(PAGetLE<quint16>(b, PAParam::ProbeThreshold), 1600);
    EXPECT_EQ(PAGetLE<quint16>(b, PAParam::PortThreshold), 10204);
    EXPECT_EQ(p->GetSampleRate(), 10000000000ull);
    EXPECT_EQ(b[PAParam::TraceFlag], 1);
    EXPECT_EQ(PAGetLE<quint16>(b, PAParam::ChannelMask), 0x1FF);
    EXPECT_EQ(b[PAParam::OptionByte] & 1, 1);
    const std::pair<int, int> fields[] = {{F::LayoutVersion, 3}, {F::ProbeChannel, 32}, {F::ProbeChannel + 12, 35},
                                          {F::LatchMode, 2},     {F::Reserved28, 1},    {F::UartBaud, 9600},
                                          {F::UartDataBits, 8},  {F::UartStopBits, 1},  {F::UartIdleHigh, 1},
                                          {F::FrameRowMode, 1},  {F::TunnelMode, 1},    {F::FwByte0, 16},
                                          {F::Word76, 224},      {F::TriggerEnabled, 0}};
    for (const auto &f : fields)
        EXPECT_EQ(p->Field(f.first), f.second) << f.first;
    quint8 option[2] = {9, 9};
    EXPECT_TRUE(PAPortOption(&m.ctx, option, 2));
    EXPECT_EQ(option[0], 2);
    EXPECT_EQ(option[1], 0);
}

TEST(LtpiSettings, StoredRecordIsChecked)
{
    Module m;
    cLTPIParam *p = m.param();
    std::vector<quint8> stored(p->Blob(), p->Blob() + LTPIParamBlobSize);
    PASetLE<qint32>(stored.data(), F::ProbeChannel + 4, 7);   // outside 32..35: all four reset
    PASetLE<qint32>(stored.data(), F::ProbeChannel, 35);
    PASetLE<qint32>(stored.data(), F::RawLineMode, 1);
    PASetLE<qint32>(stored.data(), F::TunnelMode, 5);
    PASetLE<qint32>(stored.data(), F::UartBaud, 115200);
    stored[PAParam::PortFlag] = 0;
    stored[PAParam::OptionByte] = 0;
    ASSERT_TRUE(PASetParam(&m.ctx, stored.data(), qint32(stored.size())));
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(p->ProbeChannel(k), 32 + k);
    EXPECT_EQ(p->Field(F::RawLineMode), 0);
    EXPECT_EQ(p->Field(F::TunnelMode), 1);
    EXPECT_EQ(p->Field(F::UartBaud), 115200);
    EXPECT_EQ(p->Blob()[PAParam::PortFlag], 2);
    EXPECT_EQ(p->Blob()[PAParam::OptionByte] & 1, 1);
    EXPECT_EQ(p->GetSampleRate(), 10000000000ull);
    // A blob longer than the own one is refused.
    std::vector<quint8> longer(LTPIParamBlobSize + 8, 0);
    std::memcpy(longer.data(), stored.data(), stored.size());
    PASetLE<qint32>(longer.data(), PAParam::Length, LTPIParamBlobSize + 8);
    EXPECT_FALSE(PASetParam(&m.ctx, longer.data(), qint32(longer.size())));
}

TEST(LtpiSettings, FirmwareBlock)
{
    Module m;
    cLTPIParam *p = m.param();
    // Probes swapped so that the bit placement by channel shows.
    p->SetField(F::ProbeChannel, 33);
    p->SetField(F::ProbeChannel + 4, 32);
    p->SetField(F::LatchMode, 1);
    p->SetField(F::GlitchFilter, 3);
    p->SetField(F::ProbePolarity, 0x1);         // probe 0 (channel 33): bit 1
    p->SetField(F::FwTuning, 0x11);
    p->SetField(F::FwTuning + 4, 0x22);
    p->SetField(F::FwTuning + 8, 0x5);
    p->SetField(F::FwTuning + 12, 0x3);
    p->SetField(F::FwTuning + 16, 0x2);         // probe 1 (channel 32): bit 0
    p->SetField(F::FwTuning + 20, 0x3 << 2);    // probe 1: bits 0-1
    qint32 n = 0;
    std::vector<quint8> b = m.block(&n);
    EXPECT_EQ(n, -LTPIFwParamSize);   // no trigger armed
    EXPECT_EQ(b[8], 33);
    EXPECT_EQ(b[9], 32);
    EXPECT_EQ(b[10], 34);
    EXPECT_EQ(b[11], 35);
    const quint8 *proto = b.data() + LTPIFw::ProtocolBytes;
    EXPECT_EQ(proto[0], 16);
    EXPECT_EQ(proto[1], 0xE0);
    EXPECT_EQ(proto[2], (1 << 2) | 3);
    EXPECT_EQ(proto[3], 0x02);
    EXPECT_EQ(proto[10], 0x11);
    EXPECT_EQ(proto[11], 0x22);
    EXPECT_EQ(proto[12], 0x35);
    EXPECT_EQ(proto[13], 0x01);
    EXPECT_EQ(proto[14], 0x03);
    for (int i = 0; i < 39; ++i)
        EXPECT_EQ(b[LTPIFw::TriggerBytes + i], 0) << i;
    // The option byte: bit 2 only without trace and raw lines.
    EXPECT_EQ(p->Blob()[PAParam::OptionByte] & 4, 0);

    // A saved page may hold any number in a tuning field: each byte keeps its low bits.
    p->SetField(F::FwTuning, -2);
    p->SetField(F::FwTuning + 4, 0x12345678);
    p->SetField(F::FwTuning + 8, 0x7FFFFFF5);
    p->SetField(F::FwTuning + 12, -1);
    b = m.block(&n);
    proto = b.data() + LTPIFw::ProtocolBytes;
    EXPECT_EQ(proto[10], 0xFE);
    EXPECT_EQ(proto[11], 0x78);
    EXPECT_EQ(proto[12], 0xF5);

    // A CRC-error trigger with a pattern: armed, the pattern follows.
    p->SetField(F::TriggerEnabled, 1);
    p->SetField(F::TriggerPattern, 1);
    p->Blob()[F::TriggerWord] = 0x80;
    p->Blob()[F::TriggerByte] = 0x42;
    p->Blob()[F::PatternHeader + 3] = 0x20 | 2;
    p->Blob()[F::PatternValue] = 0xFC;
    p->Blob()[F::PatternMask] = 0xFF;
    p->Blob()[PAParam::TraceFlag] = 0;
    b = m.block(&n);
    EXPECT_EQ(n, LTPIFwParamSize);
    EXPECT_EQ(b[LTPIFw::TriggerBytes], 0x80);
    EXPECT_EQ(b[LTPIFw::TriggerBytes + 2], 0x42);
    EXPECT_EQ(b[LTPIFw::Pattern + 3], 0x22);
    EXPECT_EQ(b[LTPIFw::Pattern + 4], 0xFC);
    EXPECT_EQ(b[LTPIFw::Pattern + 20], 0xFF);
    EXPECT_EQ(p->Blob()[PAParam::OptionByte] & 4, 4);
    // Trigger enabled but nothing armed: the bytes are sent, the length is negative.
    p->SetField(F::TriggerPattern, 0);
    p->Blob()[F::TriggerWord] = 0x01;
    b = m.block(&n);
    EXPECT_EQ(n, -LTPIFwParamSize);
    EXPECT_EQ(b[LTPIFw::TriggerBytes], 0x01);
    EXPECT_EQ(b[LTPIFw::Pattern + 4], 0);
}

TEST(LtpiSettings, LaConfigurationBlocks)
{
    Module m;
    cLTPIParam *p = m.param();
    std::vector<quint8> buf(5 * PADecodeSettingSize + 10, 0xEE);
    char n0[32], n1[32], n2[32], n3[32], n4[32];
    char *names[5] = {n0, n1, n2, n3, n4};
    char display[5 * 32];
    // Trace on: the decode block and one block per probe signal.
    ASSERT_EQ(PALaConfigBlocks(&m.ctx, buf.data(), qint32(buf.size()), names, display), 5);
    EXPECT_EQ(buf[0], 1);
    EXPECT_EQ(PAGetLE<quint32>(buf.data(), 1), 2u << 24 | 1u << 28);
    EXPECT_EQ(PAGetLE<quint16>(buf.data(), 134), 0);
    EXPECT_EQ(PAGetLE<quint16>(buf.data(), 390), 4);
    EXPECT_STREQ(n0, "LTPI");
    EXPECT_STREQ(display, "Decode");
    EXPECT_STREQ(n3, "LA");
    EXPECT_STREQ(display + 3 * 32, "Rx CLK");
    EXPECT_EQ(PAGetLE<quint16>(buf.data() + 3 * PADecodeSettingSize, 134), 2);
    // Trace off: one block on the probe channels.
    p->Blob()[PAParam::TraceFlag] = 0;
    ASSERT_EQ(PALaConfigBlocks(&m.ctx, buf.data(), qint32(buf.size()), names, display), 1);
    EXPECT_EQ(PAGetLE<quint16>(buf.data(), 134), 32);
    EXPECT_EQ(PAGetLE<quint16>(buf.data(), 140), 35);
    EXPECT_EQ(PALaConfigBlocks(&m.ctx, buf.data(), 100, names, display), 0);
}
