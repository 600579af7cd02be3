// Audio parameters, the little-endian PCM, the 16-bit traces, WAV files,
// resampling and the channel solo. The WAV files of the fixture streams are
// checked against sox in test_outside.cpp.

#include "ethernet/media/MediaAudio.h"

#include "MediaTestFixtures.h"
#include "support/TestEnv.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstring>

using mediatest::hex;

namespace {

MediaStreamRecord aafStream(quint8 format, quint8 rateCode, quint16 channels, quint8 depth, const QByteArray &data = {})
{
    MediaStreamRecord s;
    s.isAudio = true;
    s.aaf.format = format;
    s.aaf.nominalRateCode = rateCode;
    s.aaf.channelsPerFrame = channels;
    s.aaf.bitDepth = depth;
    s.data = data;
    return s;
}

TEST(AudioParams, AutoFollowsTheStreamAndItsFormatCode)
{
    struct Row {
        quint8 format, rateCode;
        quint16 channels;
        quint8 depth;
        int rate, c, bits, width, blockAlign;
        bool isFloat;
    };
    const Row rows[] = {
        {kAafInt24, 5, 2, 24, 48000, 2, 24, 3, 6, false},
        {kAafInt16, 0, 1, 16, 48000, 1, 16, 2, 2, false},     // code 0: 48000
        {kAafInt16, 11, 1, 16, 48000, 1, 16, 2, 2, false},    // outside the table
        {kAafInt16, 4, 0, 16, 44100, 1, 16, 2, 2, false},     // 0 channels: 1
        {kAafUserFormat, 7, 2, 0, 96000, 2, 16, 2, 4, false}, // depth 0: 16
        {kAafInt32, 5, 2, 24, 48000, 2, 24, 4, 8, false},     // 24 bits in a 32-bit container
        {kAafFloat32, 5, 8, 32, 48000, 8, 32, 4, 32, true},
        {kAafUserFormat, 1, 1, 12, 8000, 1, 12, 2, 2, false},  // 12 bits: 2 bytes, 16-bit container
        {kAafUserFormat, 10, 3, 20, 24000, 3, 20, 3, 9, false},
    };
    for (const Row &r : rows) {
        const MediaAudioParams p = autoAudioParams(aafStream(r.format, r.rateCode, r.channels, r.depth));
        SCOPED_TRACE(testing::Message() << "format " << int(r.format) << " code " << int(r.rateCode) << " depth " << int(r.depth));
        EXPECT_EQ(p.rate, r.rate);
        EXPECT_EQ(p.channels, r.c);
        EXPECT_EQ(p.bitDepth, r.bits);
        EXPECT_EQ(p.sampleBytes, r.width);
        EXPECT_EQ(p.blockAlign(), r.blockAlign);
        EXPECT_EQ(p.isFloat, r.isFloat);
    }
    const MediaAudioParams m = manualAudioParams(22050, 3, 24);
    EXPECT_EQ(m.sampleBytes, 3);
    EXPECT_FALSE(m.isFloat);
    EXPECT_EQ(m.bytesPerSecond(), 22050 * 9);
}

TEST(AudioPcm, GroupsAreReversedAndRemaindersDropped)
{
    EXPECT_EQ(outputPcm(hex("123456800001"), manualAudioParams(48000, 1, 24)).toHex(), QByteArray("563412010080"));
    EXPECT_EQ(outputPcm(hex("12345678ab"), manualAudioParams(48000, 1, 16)).toHex(), QByteArray("34127856"));
    EXPECT_EQ(outputPcm(hex("0180ff"), manualAudioParams(48000, 1, 8)).toHex(), QByteArray("0180ff"));
    MediaAudioParams p = autoAudioParams(aafStream(kAafInt32, 5, 1, 24));
    EXPECT_EQ(outputPcm(hex("12345600abcdef00"), p).toHex(), QByteArray("00563412" "00efcdab"));
    p = autoAudioParams(aafStream(kAafFloat32, 5, 1, 32));
    EXPECT_EQ(outputPcm(hex("3f800000"), p).toHex(), QByteArray("0000803f"));
}

TEST(AudioTraces, TopSixteenBitsPerChannel)
{
    auto split = [](const QByteArray &bytes, const MediaAudioParams &p) { return splitChannels16(bytes, p); };
    auto t = split(hex("7fffff800000"), manualAudioParams(48000, 2, 24));
    ASSERT_EQ(t.size(), 2u);
    EXPECT_EQ(t[0], std::vector<qint16>{32767});
    EXPECT_EQ(t[1], std::vector<qint16>{-32768});
    t = split(hex("80ff00"), manualAudioParams(48000, 1, 8));
    EXPECT_EQ(t[0], (std::vector<qint16>{0, 32512, -32768}));
    // Three channels of 16 bits, one frame and a remainder.
    t = split(hex("000100020003ff"), manualAudioParams(48000, 3, 16));
    ASSERT_EQ(t.size(), 3u);
    EXPECT_EQ(t[2], std::vector<qint16>{3});
    // 24 bits in 32: the top bytes.
    t = split(hex("12345600"), autoAudioParams(aafStream(kAafInt32, 5, 1, 24)));
    EXPECT_EQ(t[0], std::vector<qint16>{0x1234});
    // Floats scaled by 32767 and clipped.
    t = split(hex("3f000000" "bf800000" "40000000"), autoAudioParams(aafStream(kAafFloat32, 5, 1, 32)));
    EXPECT_EQ(t[0], (std::vector<qint16>{16383, -32767, 32767}));
    // Channel count 0 reads as 1.
    EXPECT_EQ(split(hex("0001"), manualAudioParams(48000, 0, 16)).size(), 1u);
}

quint32 le32(const QByteArray &b, int at)
{
    quint32 v;
    std::memcpy(&v, b.constData() + at, 4);
    return v;
}
quint16 le16(const QByteArray &b, int at)
{
    quint16 v;
    std::memcpy(&v, b.constData() + at, 2);
    return v;
}

TEST(WavFile, HeaderFieldsComeFromTheContainer)
{
    struct Row {
        MediaAudioParams p;
        quint16 tag, blockAlign, bits;
        quint32 byteRate;
    };
    const Row rows[] = {
        {manualAudioParams(44100, 1, 16), 1, 2, 16, 88200},
        {autoAudioParams(aafStream(kAafInt32, 5, 2, 24)), 1, 8, 32, 384000},
        {autoAudioParams(aafStream(kAafInt24, 7, 2, 24)), 1, 6, 24, 576000},
        {autoAudioParams(aafStream(kAafFloat32, 5, 2, 32)), 3, 8, 32, 384000},
        {autoAudioParams(aafStream(kAafUserFormat, 1, 1, 12)), 1, 2, 16, 16000},
    };
    for (const Row &r : rows) {
        QByteArray h;
        appendWavHeader(h, r.p, 1000);
        ASSERT_EQ(h.size(), 44);
        EXPECT_EQ(h.left(4), QByteArray("RIFF"));
        EXPECT_EQ(le32(h, 4), 1036u);
        EXPECT_EQ(h.mid(8, 8), QByteArray("WAVEfmt "));
        EXPECT_EQ(le32(h, 16), 16u);
        EXPECT_EQ(le16(h, 20), r.tag);
        EXPECT_EQ(le16(h, 22), quint16(r.p.channels));
        EXPECT_EQ(le32(h, 24), quint32(r.p.rate));
        EXPECT_EQ(le32(h, 28), r.byteRate);
        EXPECT_EQ(le16(h, 32), r.blockAlign);
        EXPECT_EQ(le16(h, 34), r.bits);
        EXPECT_EQ(h.mid(36, 4), QByteArray("data"));
        EXPECT_EQ(le32(h, 40), 1000u);
    }
}

TEST(WavFile, WrittenAndReadBack)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("a.wav"));
    const MediaStreamRecord s = aafStream(kAafInt16, 4, 2, 16, hex("0001000200030004ff"));
    ASSERT_TRUE(writeWavFile(s, autoAudioParams(s), path));
    const QByteArray file = testenv::readFile(path);
    EXPECT_EQ(file.size(), 44 + 8);
    MediaWavContents w;
    ASSERT_TRUE(readWavFile(path, w));
    EXPECT_EQ(w.samples.toHex(), QByteArray("0100020003000400"));
    EXPECT_EQ(w.rate, 44100);
    EXPECT_EQ(w.channels, 2);
    EXPECT_EQ(w.bits, 16);
    EXPECT_EQ(w.formatTag, 1);
    // A file that cannot be written leaves nothing behind and reports it.
    EXPECT_FALSE(writeWavFile(s, autoAudioParams(s), dir.filePath(QStringLiteral("missing/b.wav"))));
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("missing/b.wav"))));
    // An existing file is replaced.
    ASSERT_TRUE(testenv::writeFile(path, QByteArray(10000, 'x')));
    ASSERT_TRUE(writeWavFile(s, autoAudioParams(s), path));
    EXPECT_EQ(testenv::readFile(path).size(), 52);
}

QByteArray chunk(const char *id, const QByteArray &body)
{
    QByteArray b(id, 4);
    const quint32 n = quint32(body.size());
    b.append(reinterpret_cast<const char *>(&n), 4);
    b += body;
    if (body.size() % 2)
        b.append('\0');
    return b;
}

QByteArray fmtBody(quint16 channels, quint32 rate, quint16 bits)
{
    QByteArray b(16, '\0');
    b[0] = 1;
    std::memcpy(b.data() + 2, &channels, 2);
    std::memcpy(b.data() + 4, &rate, 4);
    std::memcpy(b.data() + 14, &bits, 2);
    return b;
}

TEST(WavFile, ReaderWalksChunksInAnyOrder)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("r.wav"));
    auto read = [&](const QByteArray &bytes, MediaWavContents &w) {
        testenv::writeFile(path, bytes);
        return readWavFile(path, w);
    };
    MediaWavContents w;
    const QByteArray riff = QByteArray("RIFF") + QByteArray(4, '\0') + QByteArray("WAVE");
    // "fmt " after "data", an odd chunk with its pad byte in between.
    ASSERT_TRUE(read(riff + chunk("data", hex("0a0b0c0d")) + chunk("LIST", hex("010203")) +
                         chunk("fmt ", fmtBody(2, 8000, 16)),
                     w));
    EXPECT_EQ(w.samples.toHex(), QByteArray("0a0b0c0d"));
    EXPECT_EQ(w.rate, 8000);
    EXPECT_EQ(w.channels, 2);
    // A later "data" chunk replaces an earlier one.
    ASSERT_TRUE(read(riff + chunk("fmt ", fmtBody(1, 8000, 8)) + chunk("data", hex("01")) + chunk("data", hex("0203")),
                     w));
    EXPECT_EQ(w.samples.toHex(), QByteArray("0203"));
    // Failures.
    QByteArray past = riff + chunk("fmt ", fmtBody(1, 8000, 8)) + chunk("data", hex("0102"));
    past[past.size() - 6] = 9;   // the data size says 9
    EXPECT_FALSE(read(past, w));
    EXPECT_FALSE(read(riff + chunk("data", hex("0102")), w));
    EXPECT_FALSE(read(riff + chunk("fmt ", fmtBody(1, 8000, 8)), w));
    EXPECT_FALSE(read(QByteArray("RIFX") + QByteArray(4, '\0') + QByteArray("WAVE") + chunk("fmt ", fmtBody(1, 1, 8)), w));
    EXPECT_FALSE(read(QByteArray("RIFF"), w));
    EXPECT_FALSE(read(riff + chunk("fmt ", hex("0100")) + chunk("data", hex("01")), w));   // fmt too short
    EXPECT_FALSE(readWavFile(dir.filePath(QStringLiteral("none.wav")), w));
}

QByteArray pcm16(const std::vector<int> &values)
{
    QByteArray b;
    for (int v : values) {
        const quint16 u = quint16(qint16(v));
        b.append(char(u & 0xFF));
        b.append(char(u >> 8));
    }
    return b;
}

TEST(Playback, ResamplingCountsAndInterpolates)
{
    // One second at 48000 Hz becomes 44099 frames at 44100 Hz.
    const QByteArray second(48000 * 2 * 2, '\0');
    EXPECT_EQ(resampleLinear16(second, 2, 48000, 44100).size(), 44099 * 4);
    // Doubling the rate puts the means between the samples (truncated towards zero).
    EXPECT_EQ(resampleLinear16(pcm16({0, 101, -101}), 1, 1, 2), pcm16({0, 50, 101, 0, -101, -101}));
    EXPECT_EQ(resampleLinear16(pcm16({0, 10}), 1, 44100, 44100), pcm16({0, 10}));
    EXPECT_EQ(resampleLinear16(QByteArray(), 1, 48000, 44100), QByteArray());
}

TEST(Playback, SoloKeepsOneChannelInPlace)
{
    EXPECT_EQ(soloChannel(pcm16({1, 2, 3, 4}), 2, 2, 1), pcm16({0, 2, 0, 4}));
    EXPECT_EQ(soloChannel(pcm16({1, 2, 3, 4}), 2, 2, 0), pcm16({1, 0, 3, 0}));
    EXPECT_EQ(soloChannel(pcm16({1, 2, 3, 4}), 2, 2, 2), pcm16({1, 2, 3, 4}));
    EXPECT_EQ(soloChannel(pcm16({1, 2}), 1, 2, 0), pcm16({1, 2}));
    EXPECT_EQ(soloChannel(hex("010203040506"), 2, 3, 1).toHex(), QByteArray("000000040506"));
    EXPECT_EQ(monoToStereo16(pcm16({5, -5})), pcm16({5, 5, -5, -5}));
    // The stereo size is bounded before anything is made: at the bound, one byte under it.
    EXPECT_EQ(monoToStereo16(pcm16({5, -5}), 8), pcm16({5, 5, -5, -5}));
    EXPECT_TRUE(monoToStereo16(pcm16({5, -5}), 7).isEmpty());
    EXPECT_EQ(monoToStereo16(pcm16({7}), kMediaPcmMaxBytes + 100), pcm16({7, 7})) << "never above the largest buffer";
}

} // namespace
