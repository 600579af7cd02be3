#pragma once
// The channel labels and decoder set-ups a protocol-analyzer page hands to its
// waveform view (headless): the 392-byte decoder set-up record, the two forms
// of the page's label block, and the label rows they become.
//
// Label block (several decoders): byte 0 two flags (bit 0 every row is marked
// as a mapped-port row, bit 1 pod B mapping), byte 1 the channel count n,
// n channel numbers (one byte each), then n names, each a length byte and
// that many bytes.
// Single-decoder block: byte 0 the mapped flag, byte 1 n, n channel numbers,
// the length m of the decoder's plug-in name and its m bytes, n
// length-prefixed names, then one byte that says whether a set-up record
// starts at that very byte (the record's own first byte is 1).
//
// The parsers never read past `size` bytes; a block cut short is refused.
// Thread contract: plain functions over plain data.

#include <QByteArray>
#include <QString>
#include <QVector>
#include <QtGlobal>

#include <functional>

constexpr int kLaDecodeSettingSize = 392;
constexpr int kLaDecodeSettingChannels = 128;

// One decoder's set-up as the protocol-analyzer side fills it: byte 0 = 1,
// a 32-bit mode word at byte 1, 128 16-bit channel numbers from byte 134 and
// the 16-bit number of bus lines at byte 390 (little-endian).
struct DecodeDataSetting {
    quint8 bytes[kLaDecodeSettingSize];

    quint32 modeWord() const;
    int channel(int i) const;            // i < 128
    void setChannel(int i, int channel);
    int channelCount() const;            // at most 128
};
static_assert(sizeof(DecodeDataSetting) == kLaDecodeSettingSize, "DecodeDataSetting is a 392-byte record");

struct LaPaLabelBlock {
    bool mapped = false;          // rows get the mapped-port flag
    bool podB = false;            // pod B mapping (several-decoder form only)
    QVector<int> channels;        // as given (0..255)
    QVector<QByteArray> names;    // one per channel
    QByteArray pluginName;        // single-decoder form
    bool hasSetting = false;      // single-decoder form: a record follows
    DecodeDataSetting setting{};  // that record
};

// Largest label block of the several-decoder form (255 channels, 255-byte names).
constexpr int kLaPaLabelBlockMax = 2 + 255 + 255 * 256;
// Largest single-decoder block (with its set-up record).
constexpr int kLaPaSingleBlockMax = 2 + 255 + 256 + 255 * 256 + kLaDecodeSettingSize;

bool laParsePaLabelBlock(const quint8 *data, qsizetype size, LaPaLabelBlock *out);
bool laParsePaSingleBlock(const quint8 *data, qsizetype size, LaPaLabelBlock *out);

// One label row to add, in order.
struct LaPaRow {
    quint32 kind = 0;             // LaRowKind
    QByteArray name;              // UTF-8, at most 31 bytes
    QVector<int> channels;
    quint32 color = 0;
    quint32 flags = 0;
    int height = 0;
    int decodeIdx = -1;
    QByteArray pluginName;        // at most 15 bytes
    QByteArray displayName;       // at most 47 bytes
};

// Decoder catalogue lookup: index of a plug-in or display name (-1 unknown),
// and the catalogue's plug-in and display names of an index.
struct LaPaCatalog {
    std::function<int(const QString &)> indexOf;
    std::function<QByteArray(int)> pluginName;
    std::function<QByteArray(int)> displayName;
};

// Colour of a logic or bus row taken over from a decoder set-up record.
quint32 laPaRowColor(quint32 modeWord);
// A channel number as the view sees it under the pod B mapping.
inline int laPaPodBChannel(int channel, bool podB) { return podB && channel >= 32 ? channel - 32 : channel; }

// The rows of the several-decoder form: one per decoder (a protocol row, or
// a logic / bus row for the names "LA" and "Bus"), then one channel row per
// channel numbered at most 128 (larger numbers add no row, their names go with
// them). Null name arrays or entries read as empty names.
QVector<LaPaRow> laPaRows(const LaPaLabelBlock &block, int decodeCount, const DecodeDataSetting *settings,
                          const char *const *decodeNames, const char *const *displayNames, int defaultHeight,
                          const LaPaCatalog &catalog);
// The rows of the single-decoder form: a protocol row "Decode" over every
// channel, then one channel row per channel carrying the same plug-in name.
QVector<LaPaRow> laPaSingleRows(const LaPaLabelBlock &block, int defaultHeight, const LaPaCatalog &catalog);
// The decoder set-ups as the view keeps them: with pod B mapping every channel
// number of 32 and up moves down by 32.
QVector<DecodeDataSetting> laPaKeptSettings(const DecodeDataSetting *settings, int count, bool podB);
