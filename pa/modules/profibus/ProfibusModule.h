#pragma once
// The PROFIBUS DP protocol module (protocol id 112): the instrument's UART
// character events of FDL telegrams (SD1, SD2, SD3, SD4 and the short
// acknowledgement SC) split into one row per field, the statistics per
// telegram kind and field, the telegram-kind filter, the settings with the
// firmware parameter block and the LA configuration block, and the registry
// entry. The module checks no parity or check sum itself: the firmware's
// error codes say what was wrong.

#include "pa/framework/PAFieldFilter.h"
#include "pa/framework/PAReportRecord.h"
#include "pa/framework/ProtocolBases.h"
#include "pa/framework/ProtocolRegistry.h"
#include "pa/framework/cPAFWData.h"

#include <QString>

#include <vector>

namespace pa::modules::profibus {

constexpr qint32 ProfiBusProtocolId = 112;
constexpr int ProfiBusParamBlobSize = 136;
constexpr int ProfiBusFwParamSize = 720;
constexpr int ProfiBusFilterBlobSize = 52;
// Characters a telegram may hold; one that reaches the bound is dropped.
constexpr int ProfiBusMaxChars = 1024;

void registerModule();

namespace ProfiBusParamField {
enum : int {
    Interface = 120,   // i32, always 6 (block byte 113 = 1 << 6)
    Channel = 124,     // i32 LA channel of the bus line (14 on the RS-485 port)
    Reserved = 128,    // i32
    StartHigh = 132,   // i32 0 "Start bit is Low", 1 "Start bit is High"
};
}

namespace ProfiBusFilterField {
enum : int { Enabled = 4, Conditions = 40 };   // 10 condition bytes at 40..49
}
// The condition bytes in blob order (byte 40 + index).
enum ProfiBusCondition : int {
    CondSD1 = 0, CondNotSD1, CondSD2, CondNotSD2, CondSD3, CondNotSD3, CondSD4, CondNotSD4, CondSC, CondNotSC,
    ProfiBusConditionCount
};
extern const char *const ProfiBusConditionTexts[ProfiBusConditionCount];

// Row cells (cell k is shown in column k + 1).
namespace ProfiBusCell {
enum : int { FrameHex = 0, FrameDec = 1, Error = 2, Information = 3 };
}

// Telegram kinds in the order of their start delimiters; Other for any other
// start character.
enum ProfiBusKind : int { KindSD1 = 0, KindSD2, KindSD3, KindSD4, KindSC, KindOther };
ProfiBusKind ProfiBusKindOf(int startChar);

// The baud rates of the settings dialog, ended by {"0", 0}.
struct ProfiBusBaudRate {
    const char *text;
    quint32 value;
};
extern const ProfiBusBaudRate ProfiBusBaudRates[12];

// The firmware's error texts (code 0 the empty text; 7 and above none).
QString ProfiBusErrorText(int code);
// The text of a telegram shorter than its kind (no error code said why).
extern const char *const ProfiBusShortText;   // "Short telegram"
// The FDL function-code name of FC (request names when bit 6 is set,
// response names otherwise); empty when the code has none.
QString ProfiBusFunctionName(int fc);
// Whether FC is a request (bit 6 set and a request code) or a response
// (bit 6 clear and a response code): 1 request, 2 response, 0 neither.
int ProfiBusFcRole(int fc);
// The DP service access point name (empty when the table has none).
QString ProfiBusSapName(int sap);
// The name of data-unit byte `index` of a telegram with these service access
// points (empty when the pair is not in the table or the byte lies past its
// length value); the pair's last name covers the bytes after it.
QString ProfiBusDataUnitName(int dsap, int ssap, int index);

// ---- settings -------------------------------------------------------------------

class cProfiBusParam : public cModuleParam<ProfiBusParamBlobSize, ProfiBusFwParamSize> {
public:
    cProfiBusParam();
    void SetDefaults() override;
    void Validate() override;
    qint32 BuildDecodeSettings(PAModuleCtx *ctx, void *buffer, int capacity, char **decoderNames,
                               char *displayName) override;
    const quint8 *BuildFwBlock();
    bool PortFlag() const { return m_data[PAParam::PortFlag] != 0; }
};

// ---- statistics -----------------------------------------------------------------

class cProfiBusStat : public cProtocolStat {
public:
    explicit cProfiBusStat(PAModuleCtx *ctx);
    ~cProfiBusStat() override;
    void ResetTree() override;
    void UpdateStat() override;

    // The row count the counted rows are listed under (the rows before the telegram).
    void SetRowCount(qint64 rows) { m_rowCount = qint32(qMin<qint64>(rows, 0x7FFFFFFF)); }
    // The first character of a telegram, the later ones (`chars` of them at
    // once, `counted` of which are not 0x68: each of those counts in its
    // kind), and the telegram's end.
    void CountStart(int startChar)
    {
        StatLock lock(this);
        CountStartHeld(startChar);
    }
    void CountChars(int chars, int counted)
    {
        StatLock lock(this);
        CountCharsHeld(chars, counted);
    }
    void CountEnd()
    {
        StatLock lock(this);
        CountEndHeld();
    }
    // The same while the caller holds the statistics for its block (BeginBatch).
    void CountStartHeld(int startChar)
    {
        const quint8 c = quint8(startChar);
        const int found = m_kindsGeneration == m_treeGeneration && m_kindOfChar[c] ? m_kindOfChar[c] - 1 : kindOf(startChar);
        Kind &k = m_kinds[size_t(found)];
        k.item->v2 += 1;
        k.item->v3 += 1;
        if (m_rowCount == 0)
            m_rowCount = 1;
        k.starts.push_back(m_rowCount);
        if (k.starts.size() >= KeptRows)
            putRows(k);
        m_current = found;
        m_currentGeneration = m_treeGeneration;
        m_chars = 0;
    }
    void CountCharsHeld(int chars, int counted)
    {
        if (m_current < 0 || m_currentGeneration != m_treeGeneration)
            return;
        m_kinds[size_t(m_current)].item->v3 += counted;
        m_chars += chars;
    }
    void CountEndHeld()
    {
        if (m_current < 0 || m_currentGeneration != m_treeGeneration)
            return;
        // The field items count it when their lists take its row.
        Kind &k = m_kinds[size_t(m_current)];
        k.ends.push_back(End{m_rowCount, m_chars, k.item->v3});
        if (k.ends.size() >= KeptRows)
            putRows(k);
    }
    // A copy of the working tree (tests).
    PTC_STAT_LIST Snapshot();

protected:
    // The rows kept aside into their items' lists.
    void Settle() override;

private:
    static constexpr int FieldItems = 9;
    // The rows a kind keeps aside before its lists take them.
    static constexpr size_t KeptRows = 4096;
    // A telegram that ended: its row, its characters after the start
    // delimiter and its kind's character count then.
    struct End {
        qint32 row, chars, kindChars;
    };
    // A kind item and its field items at hand (they stay where they are
    // until the tree is emptied), with the rows counted in them and not yet
    // in their lists: the lists take them in runs.
    struct Kind {
        PTC_STAT *item = nullptr;
        PTC_STAT *fields[FieldItems] = {};
        int kind = KindOther;
        // Field items (bit f: item f) whose rows have been the frame item's
        // all along: their lists are copies of its list (copies share their blocks).
        quint32 asFrame = 0;
        std::vector<qint32> starts;
        std::vector<End> ends;
    };
    void appendRoot();
    // The kind item of start character s (made when it is new): its place in m_kinds.
    int kindOf(int s);
    // The rows a kind keeps aside into its items (their counts with them).
    void putRows(Kind &k);
    // Forgets the kinds at hand and what they keep aside (the tree is emptied).
    void forgetKinds();
    int m_kindCount = 0;
    int m_current = -1;          // the current kind's place in m_kinds (-1: none)
    quint32 m_currentGeneration = 0;
    int m_chars = 0;             // characters of the telegram after its start delimiter
    qint32 m_rowCount = 0;
    // The kind items of the tree of generation m_kindsGeneration, in the
    // tree's order (m_working[i + 1]), and each start character's (place + 1, 0: none yet).
    std::vector<Kind> m_kinds;
    quint8 m_kindOfChar[256] = {};
    quint32 m_kindsGeneration = 0;
    std::vector<qint32> m_runRows;   // putRows's run of frame rows
};

// ---- filter ---------------------------------------------------------------------

class cProfiBusFilter : public cFieldFilterBase {
public:
    enum Field { FieldKind = 0 };
    explicit cProfiBusFilter(PAModuleCtx *ctx);
    bool ReadFields(const PARowStore &store, qint64 row, PARowFields &out, QByteArray &scratch) const override;
    void Compile(PAFieldFilter &out) const override;
    PARowStore *FilterStore() const override;
    quint32 WordFields() const override { return 1u << FieldKind; }
    bool FieldsFromWord(const PAReportRecord &row) const override;

private:
    quint8 m_data[ProfiBusFilterBlobSize];
};

// The telegram kind of row `row` of a store: from a compact row's word, or for
// a row of plain cells (a page file) from the start row of its telegram;
// false for a row that belongs to no telegram.
bool ProfiBusRowKind(const PARowStore &store, qint64 row, int &kind);

// ---- decoder --------------------------------------------------------------------

class cPAProfiBus_FWData final : public cPAFWData {
public:
    cPAProfiBus_FWData(PAModuleCtx *ctx, int columnCount);

    bool OnEvent() override;
    void EmitRow() override;   // the rows of the telegram collected so far

    void BeginDecode(int bytes, bool trace);
    void FinishDecode();
    bool CaptureStarted() const { return m_started; }
    void WalkBlockEvents();

private:
    cProfiBusStat *stat() const { return m_ctx ? static_cast<cProfiBusStat *>(m_ctx->stat) : nullptr; }
    // Whether the walk holds the statistics for its block (counts need no lock).
    bool holds(const cProfiBusStat *s) const { return s == m_heldStat; }
    // A character inside a telegram that comes alone (no start, end nor
    // error with it, the telegram's first character taken already), taken
    // by the walk as OnEvent would take it.
    bool takePlainChar(quint32 w);
    // One event: its start, end and received bits, error code and character.
    void step(bool start, bool end, int error, bool received, quint8 c);
    // Counts the characters taken since the last count into the statistics.
    void countPendingChars();
    // The telegram's characters are let go (those not counted yet counted first).
    void dropChars();
    // Appends one field row of position `pos` of a telegram of kind `kind`.
    void fieldRow(int field, int pos, int kind, quint64 extra, quint8 flag, bool last);
    void emitSD1();
    void emitSD2();
    void emitSD3();
    void emitSD4();
    void closeTelegram();

    qint64 m_times[ProfiBusMaxChars + 1];
    quint8 m_chars[ProfiBusMaxChars];
    int m_count = 0;
    qint64 m_rowTime = 0;
    bool m_inTelegram = false, m_endFlag = false;
    int m_errorCode = 0;   // the first error code below 7 of the telegram (0: none)
    bool m_started = false;
    // The characters m_chars[0 .. m_countedTo - 1] are counted in the
    // statistics; the later ones are counted at the block's end, the
    // telegram's end, or when they are let go.
    int m_countedTo = 0;
    int m_pending68 = 0;   // the 0x68 characters among those not counted yet
    PARowStore *m_stageStore = nullptr;   // while EmitRow stages a telegram's rows

    qint32 m_end = 0, m_start = 0, m_received = 0, m_char = 0, m_error = 0;

public:
    static constexpr PAEventField<cPAProfiBus_FWData> kEventFields[] = {
        {&cPAProfiBus_FWData::m_end, 8, 1},   {&cPAProfiBus_FWData::m_start, 9, 1},
        {&cPAProfiBus_FWData::m_received, 10, 1}, {&cPAProfiBus_FWData::m_char, 7, 8},
        {&cPAProfiBus_FWData::m_error, 13, 3}, {&cPAProfiBus_FWData::m_lineLevels, 27, 14},
    };
};

struct ProfiBusTraits {
    static constexpr qint32 Id = ProfiBusProtocolId;
    using Decoder = cPAProfiBus_FWData;
    using Param = cProfiBusParam;
    using Stat = cProfiBusStat;
    using Filter = cProfiBusFilter;
    static const PAColumnDesc *Columns();
    static constexpr int ResultColumns[] = {3, 0, 1, 2};
    static constexpr int FwParamSize = ProfiBusFwParamSize;
    static constexpr const char *StatusTexts[] = {""};
    // Error codes colour a row 0, a length, delimiter or SAP mismatch 7.
    static constexpr quint16 ErrorColours[2] = {(1u << 0) | (1u << 7), 1u << 0};
    static void Customize(ProtocolModuleOps &ops);
};

} // namespace pa::modules::profibus
