#pragma once
// Bases of a protocol module's settings, filter and statistics objects, and
// the little-endian helpers for their blobs.

#include <QList>
#include <QMutex>
#include <QVector>
#include <QtEndian>

#include "pa/framework/PAStatRows.h"

#include <cstdint>
#include <cstring>

struct PAModuleCtx;

// ---- little-endian field access inside blobs -------------------------------
template <typename T> inline T PAGetLE(const void *base, int offset)
{
    T v;
    std::memcpy(&v, static_cast<const quint8 *>(base) + offset, sizeof(T));
    return qFromLittleEndian(v);
}
template <typename T> inline void PASetLE(void *base, int offset, T value)
{
    const T v = qToLittleEndian(value);
    std::memcpy(static_cast<quint8 *>(base) + offset, &v, sizeof(T));
}

// ---- settings blob header ---------------------------------------------------
namespace PAParam {
enum : int {
    Length = 0,            // i32
    ProtocolId = 4,        // i32
    PortFlag = 8,          // u8
    LayoutMark = 9,        // u8, 17
    ProbeThreshold = 10,   // u16 mV
    PortThreshold = 12,    // u16 mV
    ModuleByte = 14,       // u8
    SampleRate = 16,       // u64 Hz
    BitRate = 24,          // u32
    TraceFlag = 28,        // u8
    ChannelMask = 30,      // u16
    ChartFlag = 50,        // u8: the protocol draws a chart in place of the tables
    StoreStamp = 52,       // i32
    OptionByte = 56,       // u8
    Magic = 64,            // u16, 0x0824
    HeaderLength = 66,     // u16, 120
    Payload = 120,
};
constexpr quint16 MagicValue = 0x0824;
constexpr quint8 LayoutMarkValue = 17;
constexpr int HeaderSize = 120;
constexpr int LegacyHeaderSize = 64;
constexpr int MaxBlobLength = 40960;
// The sample rates the instrument runs at.
constexpr quint64 MinSampleRate = 10000;
constexpr quint64 MaxSampleRate = 200000000;
} // namespace PAParam

constexpr int PADecodeSettingSize = 392;   // one logic-analyzer decoder set-up record

// Holder of one firmware trigger buffer.
class PATriggerBuffer {
public:
    explicit PATriggerBuffer(int type) : triggerType(type) {}
    ~PATriggerBuffer() { Release(); }
    PATriggerBuffer(const PATriggerBuffer &) = delete;
    PATriggerBuffer &operator=(const PATriggerBuffer &) = delete;
    void Release()
    {
        delete[] buffer;
        buffer = nullptr;
        length = 0;
    }
    // Has the trigger framework build the holder type's firmware trigger buffer
    // (a one-state program firing on any of the objects), keeps it and copies it
    // to `destination` when given (which must hold the type's length). Answers
    // the length, 0 for a type without a packet trigger.
    int Build(quint8 *destination, const QList<int> &channels, const quint8 *protocolBytes, const quint8 *objects,
              int objectCount);
    // The same with the trigger program's 88 bytes given (null: the one-state
    // program above); kinds without objects (LTPI's 52) pass none.
    int BuildWithProgram(quint8 *destination, const QList<int> &channels, const quint8 *protocolBytes,
                         const quint8 *program, int objectCount);

    qint32 triggerType;
    quint8 *buffer = nullptr;
    qint32 length = 0;
};

// Base of every module's capture settings. The derived class holds the blob
// inline and hands its address to this base.
class cProtocolParam {
public:
    explicit cProtocolParam(quint8 *blob) : m_blob(blob) {}
    virtual ~cProtocolParam();

    // Loads a stored blob of `available` real bytes (its own length field
    // must fit inside them), migrating the two older layouts. A stored sample
    // rate above the instrument's highest is clamped to it; one below its
    // lowest reads as unset (0), which the module replaces by its default.
    virtual bool LoadParam(const void *stored, int available);
    // Writes {port flag != 0, 0}.
    virtual bool WriteDeviceOption(void *buffer, int capacity);
    // Fills decoder set-up records for the trace pane; low 16 bits count the
    // records of the first group, high 16 bits those of the second.
    virtual qint32 BuildDecodeSettings(PAModuleCtx *ctx, void *buffer, int capacity, char **decoderNames,
                                       char *displayName);
    virtual bool ChartSetup(void *chart);

    static void InitParamHeader(quint8 *blob, int length, bool clear);
    int CopyParamBlob(void *buffer, int capacity) const;
    int BlobLength() const { return PAGetLE<qint32>(m_blob, PAParam::Length); }
    quint8 *Blob() const { return m_blob; }

    quint64 GetSampleRate() const { return PAGetLE<quint64>(m_blob, PAParam::SampleRate); }
    quint64 SetSampleRate(quint64 rate);
    quint32 GetBitRate() const { return PAGetLE<quint32>(m_blob, PAParam::BitRate); }
    void SetBitRate(quint32 rate) { PASetLE<quint32>(m_blob, PAParam::BitRate, rate); }
    quint64 SamplesPerBit() const;
    // Puts `replacement` into the 32-bit payload field at `offset` when its
    // value lies outside lo .. hi (stored blobs are outside input).
    void BoundField(int offset, qint32 lo, qint32 hi, qint32 replacement)
    {
        const qint32 v = PAGetLE<qint32>(m_blob, offset);
        if (v < lo || v > hi)
            PASetLE<qint32>(m_blob, offset, replacement);
    }
    static bool WritePortOption(void *buffer, quint8 flag);
    // Restarts the list at `start` when given; appends 1 << channel.
    void AddChannelMask(int channel, quint16 *start);
    static quint64 SampleRateForBaudRate(quint32 bitRate);

    PATriggerBuffer *trigger = nullptr;
    qint32 channelMaskCount = 0;
    quint16 *channelMaskList = nullptr;

protected:
    void BoundLoadedSampleRate();

    quint8 *m_blob;
};

// The settings of a module whose blob is BlobSize bytes and whose firmware
// block is FwSize bytes, both held here. A null stored blob restores the
// defaults; a stored one is loaded (cProtocolParam::LoadParam) and then
// brought into range.
template <int BlobSize, int FwSize> class cModuleParam : public cProtocolParam {
public:
    cModuleParam() : cProtocolParam(m_data)
    {
        std::memset(m_data, 0, sizeof(m_data));
        std::memset(m_fw, 0, sizeof(m_fw));
    }
    bool LoadParam(const void *stored, int available) override
    {
        if (!stored) {
            SetDefaults();
            return true;
        }
        if (!cProtocolParam::LoadParam(stored, available))
            return false;
        Validate();
        return true;
    }
    virtual void SetDefaults() = 0;
    // Brings every payload field into its range (stored blobs are outside input).
    virtual void Validate() = 0;
    qint32 Field(int offset) const { return PAGetLE<qint32>(m_data, offset); }
    void SetField(int offset, qint32 v) { PASetLE<qint32>(m_data, offset, v); }

protected:
    // A fresh header (the payload cleared) that keeps the blob's protocol id.
    void ResetBlob()
    {
        const qint32 id = PAGetLE<qint32>(m_data, PAParam::ProtocolId);
        InitParamHeader(m_data, BlobSize, true);
        PASetLE<qint32>(m_data, PAParam::ProtocolId, id);
    }

    quint8 m_data[BlobSize];
    quint8 m_fw[FwSize];
};

// ---- filter ------------------------------------------------------------------
class cProtocolFilter {
public:
    cProtocolFilter(PAModuleCtx *ctx, quint8 *blob) : m_blob(blob), m_ctx(ctx) {}
    virtual ~cProtocolFilter() = default;
    // Copies a stored blob of `available` real bytes when its length field
    // equals the own length and fits inside them.
    virtual bool LoadFilter(const void *stored, int available);
    virtual bool FilterApplied() { return true; }
    virtual quint8 RowPredicate(qint64 row, int table);
    // The answers of RowPredicate for rows first .. first + count - 1 into out.
    virtual void RowPredicates(qint64 first, qint64 count, int table, quint8 *out);

    void ClearFilter(int length);
    quint8 IsEnabled() const { return m_blob ? m_blob[4] : 0; }
    int CopyFilterBlob(void *buffer, int capacity) const;
    int BlobLength() const { return m_blob ? PAGetLE<qint32>(m_blob, 0) : 0; }
    quint8 *Blob() const { return m_blob; }

protected:
    quint8 *m_blob;
    PAModuleCtx *m_ctx;
};

// ---- statistics ------------------------------------------------------------
struct PTC_STAT;
// A statistics list owns the sub-lists of its items: they go with it, a copy
// copies them (CopyStatTree), a move takes them along.
class PTC_STAT_LIST : public QList<PTC_STAT>
{
public:
    PTC_STAT_LIST() = default;
    PTC_STAT_LIST(const PTC_STAT_LIST &other);
    PTC_STAT_LIST(PTC_STAT_LIST &&other) noexcept : QList<PTC_STAT>() { swap(other); }
    PTC_STAT_LIST &operator=(const PTC_STAT_LIST &other);
    PTC_STAT_LIST &operator=(PTC_STAT_LIST &&other) noexcept;
    ~PTC_STAT_LIST();
};

struct PTC_STAT {
    PTC_STAT() { Reset(); }
    void Reset();
    void SetName(const char *text);

    qint16 id;
    qint16 childCount;
    char name[64];
    qint32 v1, v2, v3;
    PTC_STAT_LIST *subList;      // owned by the tree that holds the item
    PAStatRows rows;             // rows the item counts (copies share them)
};

// Empties dst, then appends a deep copy of src (sub-lists copied recursively).
void CopyStatTree(PTC_STAT_LIST &dst, const PTC_STAT_LIST &src);
// The same, freeing dst's tree first; a null src leaves dst untouched.
void CopyStatTreeInto(PTC_STAT_LIST *&dst, const PTC_STAT_LIST *src);
// Frees every sub-list recursively, then empties the list.
void FreeStatTree(PTC_STAT_LIST &list);
bool StatTreesDiffer(const PTC_STAT_LIST *a, const PTC_STAT_LIST *b);

class cProtocolStat {
public:
    explicit cProtocolStat(PAModuleCtx *ctx) : m_ctx(ctx) {}
    virtual ~cProtocolStat();
    virtual void ResetTree() = 0;
    virtual void UpdateStat() {}

    // The published copy for the GUI (see the module contract).
    PTC_STAT_LIST *GetStatTree(PAModuleCtx *ctx);
    QMutex &Mutex() { return m_mutex; }

    // The decoder counts a whole block under one hold of the mutex: between
    // BeginBatch and EndBatch (same thread) the counting steps' StatLock does
    // not lock. No other lock is taken while the batch holds the mutex.
    void BeginBatch();
    void EndBatch();

protected:
    // What a counting step holds: the mutex, unless this thread holds it for
    // a block already.
    // Inline: a step counted within a batch costs a compare.
    class StatLock {
    public:
        explicit StatLock(cProtocolStat *s) : m_stat(s_batched == s ? nullptr : s)
        {
            if (m_stat)
                m_stat->holdForStep();
        }
        ~StatLock()
        {
            if (m_stat)
                m_stat->m_mutex.unlock();
        }
        StatLock(const StatLock &) = delete;
        StatLock &operator=(const StatLock &) = delete;

    private:
        cProtocolStat *m_stat;
    };
    // Called with the mutex just taken (by a batch or a StatLock).
    virtual void OnHold() {}
    // A StatLock's hold: the mutex, then OnHold.
    void holdForStep();
    // Brings counts a module keeps aside (to count a block's rows in runs)
    // into the working tree: GetStatTree calls it before the tree is compared
    // and copied.
    virtual void Settle() {}

    // A new number each time the base empties the working tree (a reset the
    // page asked for): what a module keeps pointing into the tree is stale.
    quint32 m_treeGeneration = 1;
    // The statistics this thread holds for a block (BeginBatch), if any.
    static __thread const cProtocolStat *s_batched;
    PTC_STAT_LIST m_working;
    PTC_STAT_LIST m_published;
    PAModuleCtx *m_ctx;
    QMutex m_mutex;
    quint8 m_closing = 0;
    qint32 m_value = 0;   // module-defined (the I2C family keeps the pending row index here)
};
