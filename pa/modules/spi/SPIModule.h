#pragma once
// The SPI protocol module (protocol id 101): settings with the firmware
// parameter block and the logic-analyzer configuration record, the decoder of
// the instrument's word events (one SDI and one SDO row per frame or wrap),
// the per-line value statistics, the value filter and the registry operations.

#include "pa/framework/ProtocolBases.h"
#include "pa/framework/ProtocolRegistry.h"
#include "pa/framework/PAReportRecord.h"
#include "pa/framework/PAFieldFilter.h"
#include "pa/framework/cPAFWData.h"

#include <QString>

#include <memory>
#include <vector>

namespace pa::modules::spi {

constexpr qint32 SPIProtocolId = 101;
constexpr int SPIParamBlobSize = 192;
constexpr int SPIFwParamSize = 770;
constexpr int SPIFilterBlobSize = 1084;
constexpr int SPIBufferSize = 1048;     // bytes per line of a pending row
constexpr int SPIFilterValueCount = 128;
constexpr qint32 SPIStatCountLimit = 0x7FFFFFF;
constexpr int SPIStatRowLimit = 9999999;

// The sample rates the settings index, ending with 0.
extern const quint64 SpiSampleRates[6];

void registerModule();

namespace SPIParamField {
enum : int {
    Interface = 120,    // i32, the block carries 1 << code
    ClkChannel = 124,   // i32
    CsChannel = 128,    // i32
    SdiChannel = 132,   // i32
    SdoChannel = 136,   // i32
    BitOrder = 152,     // i32 0 MSB first, 1 LSB first
    CsPolarity = 156,   // i32 0 active low, 1 active high
    LatchEdge = 160,    // i32 0 rising, 1 falling
    DataBits = 164,     // i32
    OptionA = 168,      // i32 (3 bits)
    OptionB = 172,      // i32 (3 bits)
    IdleTime = 176,     // i32 ns, 0 none
    SampleRateIndex = 180,   // i32 into SpiSampleRates
    WordWrap = 184,     // i32 0 eight words, 1 the whole block
};
}

namespace SPIFilterField {
enum : int {
    Enabled = 4,
    SdiValues = 44,      // i32 x 128
    SdoValues = 556,     // i32 x 128
    SdiCount = 1068,
    SdoCount = 1072,
    SdiPresent = 1076,   // u8
    SdoPresent = 1077,   // u8
    NotSdi = 1078,       // u8
    NotSdo = 1079,       // u8
    HiddenLine = 1080,   // i32 0 none, 1 SDI, 2 SDO
};
}

// Row cells (the row key is the time of the row's first word).
namespace SPICell {
enum : int { State = 0, Data = 1, Ascii = 2, Information = 3 };
}

// One character per byte: the byte for 0x20..0x7E, "." otherwise.
QString SpiAsciiText(const quint8 *bytes, int count);
// Mirrors the eight bits of every byte.
void SpiReverseBytes(quint8 *bytes, int count);

class cSPIParam : public cModuleParam<SPIParamBlobSize, SPIFwParamSize> {
public:
    cSPIParam();
    qint32 BuildDecodeSettings(PAModuleCtx *ctx, void *buffer, int capacity, char **names, char *display) override;

    void SetDefaults() override;
    void Validate() override;
    const quint8 *BuildFwBlock();
};

class cSPIStat : public cProtocolStat {
public:
    explicit cSPIStat(PAModuleCtx *ctx);
    ~cSPIStat() override;
    void ResetTree() override;
    // Counts one word of line L (0 SDI, 1 SDO) at `position` of its pending
    // row, for the statistics row `row`.
    void CountValue(quint32 value, int position, int line, qint32 row, bool wide);
    // Counts the words of a flushed row pair (SDI for `row`, SDO for `row` + 1)
    // as CountValue does word by word. The pair waits in a log until the tree
    // is read (or the log is full): then its words are counted, in the order
    // the rows came.
    void CountRows(const quint8 *sdi, const quint8 *sdo, int n, qint32 row, bool wide);
    // Index of the value's node among the line's children (the child count when
    // absent), in the tree as it was last read (rows logged since are not in it).
    int FindValueNode(quint32 value, int line) const;

private:
    void buildTree();
    // Points the lines' items and the values' items at the working tree
    // (rebuilt when the page emptied it).
    void settleItems();
    void countValue(quint32 value, int position, int line, qint32 row, bool wide);
    // The counts of one line's words of a row.
    void countLine(const quint8 *values, int n, int line, qint32 row, bool wide);
    PTC_STAT *newChild(quint32 value, int line, qint32 row, bool wide);
    // Counts the row pairs waiting in the row log.
    void applyRowLog();
    void Settle() override;
    // Per line its item and each value's (null until counted), valid for m_itemGeneration.
    PTC_STAT *m_top[2] = {nullptr, nullptr};
    PTC_STAT *m_child[2][256] = {};
    quint32 m_itemGeneration = 0;
    // The row pairs not counted yet, one after another: the SDI row, the
    // word count and whether the words are wide (n | wide << 31), then the
    // SDI words' bytes and the SDO words' bytes, each in whole words. Room
    // for one more pair past kRowLogLimit.
    static constexpr size_t kRowLogLimit = 65536;
    static constexpr size_t kRowLogRoom = kRowLogLimit + 2 + 2 * (SPIBufferSize / 4 + 4);
    std::unique_ptr<quint32[]> m_rowLog;
    size_t m_rowLogSize = 0;
};

// The line (0 SDI, 1 SDO) and the words of an SPI row; false for a row
// without a line (the framework's own). `scratch` keeps a plain row's bytes.
bool SPIRowFields(const PAReportRecord &row, qint64 &line, const quint8 *&bytes, int &count, QByteArray &scratch);

// The line and value filter: a field filter over the rows' line and words.
class cSPIFilter : public cFieldFilterBase {
public:
    enum Field { FieldLine = 0 };
    explicit cSPIFilter(PAModuleCtx *ctx) : cFieldFilterBase(ctx, m_data, SPIFilterBlobSize) {}
    bool ReadFields(const PARowStore &store, qint64 row, PARowFields &out, QByteArray &scratch) const override;
    void Compile(PAFieldFilter &out) const override;
    // The rows of the page's main sink.
    PARowStore *FilterStore() const override;

    // The value lists as the user typed them (for the filter widget; not stored).
    QString sdiText, sdoText;

private:
    quint8 m_data[SPIFilterBlobSize];
};

class cPASPI_FWData final : public cPAFWData {
public:
    cPASPI_FWData(PAModuleCtx *ctx, int columnCount);

    bool OnEvent() override;   // one word / frame event
    void EmitRow() override;   // the SDI and the SDO row of the pending words

    void BeginDecode(int bytes, bool trace);
    void FinishDecode();
    void Flush();
    bool CaptureStarted() const { return m_started; }
    // The walk of a block (WalkEvents with this decoder's fields).
    void WalkBlockEvents();

private:
    qint32 m_data = 0, m_end = 0, m_start = 0, m_hasWord = 0;
    quint8 m_sdi[SPIBufferSize];
    quint8 m_sdo[SPIBufferSize];
    int m_count = 0;
    bool m_frameSeen = false;
    bool m_started = false;
    bool m_lsbFirst = false;
    bool m_wide = false;
    quint32 m_mask = 0xFF;
    int m_wrap = 8;
    qint64 m_rowStart = 0;

public:
    static constexpr PAEventField<cPASPI_FWData> kEventFields[] = {
        {&cPASPI_FWData::m_data, 15, 16},   {&cPASPI_FWData::m_end, 16, 1},        {&cPASPI_FWData::m_start, 17, 1},
        {&cPASPI_FWData::m_hasWord, 18, 1}, {&cPASPI_FWData::m_lineLevels, 27, 9},
    };
};

// The module's description (pa/modules/common/ModuleKit.h).
struct SPITraits {
    static constexpr qint32 Id = SPIProtocolId;
    using Decoder = cPASPI_FWData;
    using Param = cSPIParam;
    using Stat = cSPIStat;
    using Filter = cSPIFilter;
    static const PAColumnDesc *Columns();
    static constexpr int ResultColumns[] = {5, 0, 1, 2, 3, 4};
    static constexpr int FwParamSize = SPIFwParamSize;
    static constexpr const char *StatusTexts[] = {"SDI", "SDO"};
};

} // namespace pa::modules::spi
