#pragma once
// The sample bytes of an AAF audio stream: which rate, channel count and
// sample format apply, and the conversions every user of the samples goes
// through (WAV files, playback, the waveform, the synchronised view and the
// AVI export), so that what is heard, drawn and written is the same data.
//
// Sample bytes (MediaStreamRecord::data): frames of C samples, channel 0
// first, each sample W bytes, most significant byte first. W is the sample's
// container width:
//
//   AAF format    container        WAV
//   FLOAT_32BIT   4 bytes, float   IEEE float (format tag 3), 32 bits
//   INT_32BIT     4 bytes          PCM, 32 bits (also for a bit depth of 24)
//   INT_24BIT     3 bytes          PCM, 24 bits
//   INT_16BIT     2 bytes          PCM, 16 bits
//   other codes   (B + 7) / 8 bytes from the bit depth B, at least 1
//
// Parameters set by hand (rate, channels, bit depth) read the bytes as
// integers of (B + 7) / 8 bytes. Block align and byte rate come from the
// container width, also for bit depths that are not a multiple of 8.
// Conversions count whole samples or frames and drop a trailing remainder.
//
// Pure functions; any thread.

#include "ethernet/media/MediaStreamRecord.h"

#include <QByteArray>
#include <QString>
#include <QVector>
#include <QtGlobal>

#include <vector>

// IEEE 1722 AAF format codes.
enum : quint8 {
    kAafUserFormat = 0x00,
    kAafFloat32 = 0x01,
    kAafInt32 = 0x02,
    kAafInt24 = 0x03,
    kAafInt16 = 0x04,
    kAafAes3 = 0x05,
};

struct MediaAudioParams {
    int rate = 48000;        // S, Hz
    int channels = 1;        // C, at least 1
    int bitDepth = 16;       // B, the bit depth in force (the stream's or the chosen one)
    int sampleBytes = 2;     // W, the container width
    bool isFloat = false;    // 32-bit IEEE float samples

    int blockAlign() const { return channels * sampleBytes; }
    int containerBits() const { return sampleBytes * 8; }
    qint64 bytesPerSecond() const { return qint64(blockAlign()) * rate; }
};

// The stream's own parameters: the nominal-rate code's rate (48000 for a
// code outside the table), its channel count (1 for 0), its bit depth (16 for
// 0) and the container of its format code.
MediaAudioParams autoAudioParams(const MediaStreamRecord &stream);
// Parameters set by hand: integers of (bitDepth + 7) / 8 bytes.
MediaAudioParams manualAudioParams(int rate, int channels, int bitDepth);

// Little-endian samples: every W-byte group reversed (W = 1: unchanged).
QByteArray outputPcm(const QByteArray &samples, const MediaAudioParams &params);
// One trace of 16-bit values per channel: integers by their top 16 bits
// (8-bit samples as unsigned around 128), floats scaled by 32767 and clipped.
std::vector<std::vector<qint16>> splitChannels16(const QByteArray &samples, const MediaAudioParams &params);

// The 44-byte WAV header: "RIFF", data length + 36, "WAVE", the 16-byte
// "fmt " chunk (format tag 1, or 3 for float), "data" and the data length.
void appendWavHeader(QByteArray &out, const MediaAudioParams &params, quint32 dataLength);
// The WAV file of a stream, written through a temporary file that replaces
// `path` only when complete (a failed write leaves nothing new behind).
bool writeWavFile(const MediaStreamRecord &stream, const MediaAudioParams &params, const QString &path);

struct MediaWavContents {
    QByteArray samples;
    int rate = 0;
    int channels = 0;
    int bits = 0;
    int formatTag = 0;
};
// Reads a WAV file: the "fmt " chunk (at least 16 bytes) and the last "data"
// chunk, in any order; false for a missing file, no RIFF/WAVE signature, a
// missing chunk or a "data" chunk reaching past the end.
bool readWavFile(const QString &path, MediaWavContents &out);

// Linear resampling of interleaved 16-bit PCM from `from` Hz to `to` Hz.
QByteArray resampleLinear16(const QByteArray &pcm, int channels, int from, int to);
// Every channel but `keep` of interleaved PCM set to zero (unchanged when
// channels < 2 or keep is not a channel).
QByteArray soloChannel(const QByteArray &pcm, int channels, int sampleBytes, int keep);
// The most bytes of PCM the playback makes from a stream (a QByteArray holds
// less than 2 GiB).
constexpr qint64 kMediaPcmMaxBytes = qint64(1) << 30;
// Mono 16-bit PCM with every sample written twice (stereo); empty when the
// stereo bytes would exceed `limit` (at most kMediaPcmMaxBytes).
QByteArray monoToStereo16(const QByteArray &pcm, qint64 limit = kMediaPcmMaxBytes);
