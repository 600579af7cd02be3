#pragma once
// The I2S protocol module (protocol id 113): settings with the firmware
// parameter block and the logic-analyzer configuration record, the decoder of
// the instrument's data-byte events (one row per audio word, with its
// resynchronisation guard), the per-channel value statistics, the channel
// filter and the registry operations.

#include "pa/framework/ProtocolBases.h"
#include "pa/framework/ProtocolRegistry.h"
#include "pa/framework/PAReportRecord.h"
#include "pa/framework/PAFieldFilter.h"
#include "pa/framework/cPAFWData.h"

#include <QString>

#include <vector>

namespace pa::modules::i2s {

constexpr qint32 I2SProtocolId = 113;
constexpr int I2SParamBlobSize = 176;
constexpr int I2SFwParamSize = 78;
constexpr int I2SFilterBlobSize = 44;
constexpr int I2SLaConfigSize = PADecodeSettingSize;

// The sample rate of each clock range, ending with 0.
extern const quint32 I2SClockRangeRates[4];

void registerModule();

namespace I2SParamField {
enum : int {
    Interface = 120,    // i32, always 6 (the block carries 1 << code)
    ClkChannel = 124,   // i32
    WsChannel = 128,    // i32
    DataChannel = 132,  // i32
    BitOrder = 148,     // i32 0 MSB first, 1 LSB first
    LatchEdge = 152,    // i32 0 rising, 1 falling
    AlwaysOne = 156,    // i32 1
    Format = 160,       // i32 0 I2S, 1 left justified, 2 TDM, 3 PCM
    WordLength = 168,   // i32 word length - 1 (0..31)
    ClockRange = 172,   // i32 0 "2 Mhz", 1 "10 MHz", 2 "50 MHz"
};
}

namespace I2SFilterField {
enum : int { Enabled = 4, HiddenChannel = 40 };   // 0 none, 1 hide "Right", 2 hide "Left"
}

// Row cells (the row key is the time of the word's first byte).
namespace I2SCell {
enum : int { Status = 0, Data = 1, Information = 2 };
}

// The word's text: lower-case hexadecimal, left-filled with "0" to
// floor(bits / 4) digits.
QString I2SWordText(quint32 word, int bits);
// The low `bits` bits of v reversed (bit i becomes bit bits-1-i).
quint32 I2SReverseBits(quint32 v, int bits);

class cI2SParam : public cModuleParam<I2SParamBlobSize, I2SFwParamSize> {
public:
    cI2SParam();
    qint32 BuildDecodeSettings(PAModuleCtx *ctx, void *buffer, int capacity, char **names, char *display) override;

    void SetDefaults() override;
    void Validate() override;
    const quint8 *BuildFwBlock();
    int WordBits() const { return Field(I2SParamField::WordLength) + 1; }
};

class cI2SStat : public cProtocolStat {
public:
    explicit cI2SStat(PAModuleCtx *ctx);
    ~cI2SStat() override;
    void ResetTree() override;
    // Counts a word of channel bit c (0 right, 1 left) for the row count `row`.
    void CountWord(quint32 value, int channel, qint32 row, bool wide)
    {
        StatLock lock(this);
        CountWordHeld(value, channel, row, wide);
    }
    // The same while the caller holds the statistics for its block (BeginBatch).
    void CountWordHeld(quint32 value, int channel, qint32 row, bool wide)
    {
        if (channel < 0 || channel > 1)
            return;
        if (m_generation != m_treeGeneration)
            buildTree();   // the page emptied the tree while the capture runs
        int index = m_index[channel].find(value);
        if (index < 0)
            index = addValue(value, channel, row, wide);
        // The item's count and row go in with the next batch.
        if (m_batch.add(quint32(index) * 2 + quint32(channel), row))
            putBatch();
    }

protected:
    void Settle() override;

private:
    // The place of each value's item in a channel's sub-list: open
    // addressing in a power-of-two table, at most half of it used.
    class ValueIndex {
    public:
        // The value's place, -1 when it has none.
        int find(quint32 value) const
        {
            if (m_slots.empty())
                return -1;
            const quint32 mask = quint32(m_slots.size() - 1);
            for (quint32 at = hash(value); ; at = (at + 1) & mask) {
                const Slot &s = m_slots[at];
                if (s.place1 == 0)
                    return -1;
                if (s.value == value)
                    return s.place1 - 1;
            }
        }
        // Gives a value without a place its place.
        void insert(quint32 value, int place);
        void clear()
        {
            m_slots.clear();
            m_used = 0;
        }

    private:
        struct Slot {
            quint32 value = 0;
            qint32 place1 = 0;   // the place + 1, 0 for an empty slot
        };
        // The top bits of the value times 2^32 / phi: the slot it starts from.
        quint32 hash(quint32 v) const { return (v * 0x9E3779B1u) >> m_shift; }
        std::vector<Slot> m_slots;
        int m_used = 0;
        int m_shift = 32;   // 32 - log2 of the table's size
    };
    void buildTree();
    // Whether the page emptied the tree since it was built.
    bool stale() const;
    // The item of a value its channel has none for yet: its place.
    int addValue(quint32 value, int channel, qint32 row, bool wide);
    // The value items' counts and rows kept in the batch, into the items.
    void putBatch();
    ValueIndex m_index[2];   // per channel
    // The words counted but not yet in their value items: list number
    // place * 2 + channel (the item's place in its channel's sub-list).
    PAStatRowBatch m_batch;
    quint32 m_generation = 0;
};

// The channel bit of an I2S row; false for a row without one (the
// framework's own, "*** Data Lost").
bool I2SRowChannel(const PAReportRecord &row, qint64 &channel);

// The channel filter: a field filter over the rows' channel bit.
class cI2SFilter : public cFieldFilterBase {
public:
    enum Field { FieldChannel = 0 };
    explicit cI2SFilter(PAModuleCtx *ctx) : cFieldFilterBase(ctx, m_data, I2SFilterBlobSize) {}
    bool ReadFields(const PARowStore &store, qint64 row, PARowFields &out, QByteArray &scratch) const override;
    void Compile(PAFieldFilter &out) const override;

private:
    quint8 m_data[I2SFilterBlobSize];
};

class cPAI2S_FWData final : public cPAFWData {
public:
    cPAI2S_FWData(PAModuleCtx *ctx, int columnCount);

    bool OnEvent() override;   // one data-byte / word-marker event
    void EmitRow() override;   // the row of the completed word

    void BeginDecode(int bytes, bool trace);
    void FinishDecode();
    bool CaptureStarted() const { return m_started; }
    void WalkBlockEvents();

private:
    void emitLostWord();   // the mark of a word in progress the guard dropped
    // A data byte of channel bit `channel` into the word in progress (its
    // row and count when it completes the word).
    __attribute__((always_inline)) void takeByte(quint32 byte, int channel)
    {
        if (m_byteCount == 0)
            m_rowTime = m_runningTime;
        const int bits = m_bits + 8;
        const int w = m_wordBits;
        m_bits = bits;
        m_wordChannel = channel;
        ++m_byteCount;
        if (bits < w) {
            m_acc = (m_acc << 8) | byte;   // a byte of the word's first ones: all of it
            return;
        }
        // The word's last byte: all of it, or its low w % 8 bits past the word's whole bytes.
        const int take = bits == w ? 8 : (w % 8);
        m_acc = (m_acc << take) | (byte & ((1u << take) - 1));
        completeWord(channel);
    }
    __attribute__((always_inline)) void completeWord(int channel);
    // The row of the completed word.
    void addWordRow();
    // One event: the word marker, whether a byte is present, the byte and its channel bit.
    __attribute__((always_inline)) void step(bool marker, bool present, quint32 byte, int channel);
    // The learned word interval and the guard's bounds of it.
    void setInterval(qint64 interval);

    qint32 m_byte = 0, m_channel = 0, m_marker = 0, m_present = 0;
    qint64 m_rowTime = 0;
    qint64 m_prevWordTime = 0;
    qint32 m_wordCounter = -1;
    qint64 m_interval = 0;
    double m_earlyBelow = 0;   // 0.7 intervals
    qint64 m_earlyAtLeast = 0;   // the least whole number of at least m_earlyBelow
    qint64 m_lateFrom = 0;     // five intervals
    quint32 m_acc = 0;
    qint32 m_bits = 0;
    qint32 m_byteCount = 0;
    qint32 m_wordChannel = 0;
    int m_wordBits = 16;
    quint32 m_wordMask = 0xFFFFu;   // the low m_wordBits bits
    cI2SStat *m_stat = nullptr;    // the module's statistics (set by BeginDecode)
    bool m_lsbFirst = false;
    bool m_started = false;

public:
    static constexpr PAEventField<cPAI2S_FWData> kEventFields[] = {
        {&cPAI2S_FWData::m_byte, 7, 8},    {&cPAI2S_FWData::m_channel, 8, 1},
        {&cPAI2S_FWData::m_marker, 9, 1},  {&cPAI2S_FWData::m_present, 10, 1},
        {&cPAI2S_FWData::m_lineLevels, 27, 16},
    };
};

// The module's description (pa/modules/common/ModuleKit.h).
struct I2STraits {
    static constexpr qint32 Id = I2SProtocolId;
    using Decoder = cPAI2S_FWData;
    using Param = cI2SParam;
    using Stat = cI2SStat;
    using Filter = cI2SFilter;
    static const PAColumnDesc *Columns();
    static constexpr int ResultColumns[] = {4, 0, 1, 2, 3};
    static constexpr int FwParamSize = I2SFwParamSize;
    static constexpr const char *StatusTexts[] = {"Right", "Left"};
};

} // namespace pa::modules::i2s
