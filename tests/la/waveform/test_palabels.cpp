// Label blocks of a protocol-analyzer page read into label rows: both block
// forms, blocks cut short, channels out of range, logic and bus rows taken
// from decoder set-ups, and the pod B mapping.

#include "la/waveform/LaPaLabels.h"
#include "la/waveform/LaWaveformRecords.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

QByteArray labelBlock(quint8 flags, const QVector<int> &channels, const QList<QByteArray> &names)
{
    QByteArray b;
    b.append(char(flags)).append(char(channels.size()));
    for (int c : channels)
        b.append(char(c));
    for (const QByteArray &n : names)
        b.append(char(n.size())).append(n);
    return b;
}

DecodeDataSetting setting(quint32 mode, const QVector<int> &channels)
{
    DecodeDataSetting s;
    std::memset(s.bytes, 0, sizeof s.bytes);
    s.bytes[0] = 1;
    std::memcpy(s.bytes + 1, &mode, 4);
    for (int k = 0; k < channels.size(); ++k)
        s.setChannel(k, channels[k]);
    s.bytes[390] = quint8(channels.size());
    return s;
}

LaPaCatalog catalog()
{
    // Two decoders: "I2C" (index 0, shown "I2C bus") and "UART" (index 1, shown "UART (RS232)").
    LaPaCatalog c;
    c.indexOf = [](const QString &n) {
        if (n == "I2C" || n == "I2C bus")
            return 0;
        return n == "UART" || n == "UART (RS232)" ? 1 : -1;
    };
    c.pluginName = [](int i) { return QByteArray(i == 0 ? "I2C" : "UART"); };
    c.displayName = [](int i) { return QByteArray(i == 0 ? "I2C bus" : "UART (RS232)"); };
    return c;
}

const quint8 *bytes(const QByteArray &b) { return reinterpret_cast<const quint8 *>(b.constData()); }

} // namespace

TEST(LaPaLabels, BlockReadAndEveryShortenedBlockRefused)
{
    const QByteArray b = labelBlock(3, {1, 200, 7}, {"SCL", "unused", "SDA"});
    LaPaLabelBlock block;
    ASSERT_TRUE(laParsePaLabelBlock(bytes(b), b.size(), &block));
    EXPECT_TRUE(block.mapped);
    EXPECT_TRUE(block.podB);
    EXPECT_EQ(block.channels, QVector<int>({1, 200, 7}));
    EXPECT_EQ(block.names, QVector<QByteArray>({"SCL", "unused", "SDA"}));
    for (int n = 0; n < b.size(); ++n)
        EXPECT_FALSE(laParsePaLabelBlock(bytes(b), n, &block)) << n << " bytes";
    EXPECT_FALSE(laParsePaLabelBlock(nullptr, 100, &block));
    // Bytes after a complete block are not read.
    ASSERT_TRUE(laParsePaLabelBlock(bytes(b + "tail"), b.size() + 4, &block));
    EXPECT_EQ(block.names.size(), 3);
}

TEST(LaPaLabels, ChannelsAboveTheLimitAddNoRowAndTakeTheirNameAlong)
{
    const QByteArray b = labelBlock(1, {3, 200, 9, 128, 129}, {"A", "B", "C", "D", "E"});
    LaPaLabelBlock block;
    ASSERT_TRUE(laParsePaLabelBlock(bytes(b), b.size(), &block));
    const QVector<LaPaRow> rows = laPaRows(block, 0, nullptr, nullptr, nullptr, 30, catalog());
    ASSERT_EQ(rows.size(), 3);
    const struct { int channel; const char *name; } want[] = {{3, "A"}, {9, "C"}, {128, "D"}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(rows[i].kind, quint32(kLaRowChannel));
        EXPECT_EQ(rows[i].channels, QVector<int>({want[i].channel}));
        EXPECT_EQ(rows[i].name, QByteArray(want[i].name));
        EXPECT_EQ(rows[i].flags, quint32(kLaRowFlagMappedPort));
        EXPECT_EQ(rows[i].height, 30);
        EXPECT_EQ(rows[i].color, 0u);
        EXPECT_TRUE(rows[i].pluginName.isEmpty());
    }
}

TEST(LaPaLabels, DecoderRowsFromSetups)
{
    const QByteArray b = labelBlock(0, {2}, {QByteArray(40, 'x')});
    LaPaLabelBlock block;
    ASSERT_TRUE(laParsePaLabelBlock(bytes(b), b.size(), &block));
    const DecodeDataSetting s[] = {
        setting(0x80000E00u, {9, 10}),   // I2C
        setting(7, {4, 5, 6}),           // Bus: colour entry (7 + 8) mod 12 = 3 -> 4
        setting(0xFFFFFFFFu, {11, 12}),  // LA: colour entry (2^32 + 7) mod 12 = 11 -> 13
        setting(0, {}),                  // unknown decoder, no channels
    };
    const char *decoders[] = {"I2C", "Bus", "LA", "Nonesuch"};
    const char *shown[] = {"I2C", "Counter", "Clock", nullptr};
    const QVector<LaPaRow> rows = laPaRows(block, 4, s, decoders, shown, 30, catalog());
    ASSERT_EQ(rows.size(), 5);

    EXPECT_EQ(rows[0].kind, quint32(kLaRowProtocol));
    EXPECT_EQ(rows[0].name, QByteArray("I2C"));
    EXPECT_EQ(rows[0].channels, QVector<int>({0}));   // the decoder's own set-up holds its inputs
    EXPECT_EQ(rows[0].decodeIdx, 0);
    EXPECT_EQ(rows[0].pluginName, QByteArray("I2C"));
    EXPECT_EQ(rows[0].displayName, QByteArray("I2C bus"));
    EXPECT_EQ(rows[0].height, 60);
    EXPECT_EQ(rows[0].flags, quint32(kLaRowFlagExpanded));
    EXPECT_EQ(rows[0].color, 0u);

    EXPECT_EQ(rows[1].kind, quint32(kLaRowBus));
    EXPECT_EQ(rows[1].channels, QVector<int>({4, 5, 6}));
    EXPECT_EQ(rows[1].color, 4u);
    EXPECT_EQ(rows[1].decodeIdx, -1);
    EXPECT_EQ(rows[1].height, 90);

    EXPECT_EQ(rows[2].kind, quint32(kLaRowChannel));
    EXPECT_EQ(rows[2].channels, QVector<int>({11}));
    EXPECT_EQ(rows[2].color, 13u);

    EXPECT_EQ(rows[3].kind, quint32(kLaRowProtocol));
    EXPECT_EQ(rows[3].decodeIdx, -1);
    EXPECT_EQ(rows[3].height, 30);   // no channels: one Default Label Height
    EXPECT_TRUE(rows[3].name.isEmpty());

    EXPECT_EQ(rows[4].name.size(), 31);   // names are cut to 31 bytes
}

TEST(LaPaLabels, PodBMovesChannelRowsAndKeptSetups)
{
    const QByteArray b = labelBlock(2, {40, 8, 32}, {"a", "b", "c"});
    LaPaLabelBlock block;
    ASSERT_TRUE(laParsePaLabelBlock(bytes(b), b.size(), &block));
    const DecodeDataSetting s[] = {setting(0, {33, 34, 3}), setting(0, {41})};
    const char *decoders[] = {"UART", "LA"};
    const QVector<LaPaRow> rows = laPaRows(block, 2, s, decoders, nullptr, 20, catalog());
    ASSERT_EQ(rows.size(), 5);
    EXPECT_EQ(rows[1].channels, QVector<int>({9}));
    EXPECT_EQ(rows[2].channels, QVector<int>({8}));
    EXPECT_EQ(rows[3].channels, QVector<int>({8}));
    EXPECT_EQ(rows[4].channels, QVector<int>({0}));

    const QVector<DecodeDataSetting> kept = laPaKeptSettings(s, 2, true);
    ASSERT_EQ(kept.size(), 2);
    EXPECT_EQ(kept[0].channel(0), 1);
    EXPECT_EQ(kept[0].channel(1), 2);
    EXPECT_EQ(kept[0].channel(2), 3);
    EXPECT_EQ(kept[0].channel(3), 0);
    EXPECT_EQ(kept[1].channel(0), 9);
    EXPECT_EQ(laPaKeptSettings(s, 2, false)[0].channel(0), 33);
}

TEST(LaPaLabels, SingleDecoderBlock)
{
    QByteArray b;
    b.append(char(5)).append(char(2)).append(char(2)).append(char(3));
    b.append(char(20)).append("UART-with-long-name!");
    b.append(char(2)).append("TX").append(char(2)).append("RX");
    QByteArray plain = b;
    plain.append(char(0));
    DecodeDataSetting s = setting(0x1234, {2});
    QByteArray withSetting = b;
    withSetting.append(reinterpret_cast<const char *>(s.bytes), kLaDecodeSettingSize);

    LaPaLabelBlock block;
    ASSERT_TRUE(laParsePaSingleBlock(bytes(plain), plain.size(), &block));
    EXPECT_FALSE(block.hasSetting);
    EXPECT_TRUE(block.mapped);
    EXPECT_FALSE(block.podB);
    ASSERT_TRUE(laParsePaSingleBlock(bytes(withSetting), withSetting.size(), &block));
    ASSERT_TRUE(block.hasSetting);
    EXPECT_EQ(std::memcmp(block.setting.bytes, s.bytes, kLaDecodeSettingSize), 0);
    for (int n = 0; n < withSetting.size(); ++n)
        EXPECT_FALSE(laParsePaSingleBlock(bytes(withSetting), n, &block)) << n << " bytes";

    const QVector<LaPaRow> rows = laPaSingleRows(block, 25, catalog());
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[0].kind, quint32(kLaRowProtocol));
    EXPECT_EQ(rows[0].name, QByteArray("Decode"));
    EXPECT_EQ(rows[0].channels, QVector<int>({2, 3}));
    EXPECT_EQ(rows[0].pluginName, QByteArray("UART-with-long-"));   // at most 15 bytes
    EXPECT_EQ(rows[0].decodeIdx, -1);
    EXPECT_EQ(rows[0].flags, quint32(kLaRowFlagMappedPort));
    EXPECT_EQ(rows[1].name, QByteArray("TX"));
    EXPECT_EQ(rows[2].channels, QVector<int>({3}));
    EXPECT_EQ(rows[2].pluginName, rows[0].pluginName);
}
