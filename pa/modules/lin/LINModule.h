#pragma once
// The LIN protocol module (protocol id 110): settings with the firmware
// parameter block and the logic-analyzer configuration record, the decoder of
// the instrument's break, character and frame-end events (one row per frame,
// error rows for sync and checksum errors), the statistics per protected
// identifier, the identifier and data filter and the registry operations.
//
// The firmware checks the identifier's parity and the checksum itself and
// reports what it found as an error code in the event word; the decoder
// recomputes neither (a row's detail does, to explain the frame).

#include "pa/framework/PAFieldFilter.h"
#include "pa/framework/PAReportRecord.h"
#include "pa/framework/ProtocolBases.h"
#include "pa/framework/ProtocolRegistry.h"
#include "pa/framework/cPAFWData.h"
#include "pa/modules/common/StatNotes.h"

#include <QString>

namespace pa::modules::lin {

constexpr qint32 LINProtocolId = 110;
constexpr int LINParamBlobSize = 152;
constexpr int LINFwParamSize = 516;
constexpr int LINFilterBlobSize = 56;
// The ASCII text of a frame holds at most this many characters; the frame
// buffer the protected identifier and as many characters after it.
constexpr int LINAsciiCapacity = 1024;
constexpr int LINFrameCapacity = LINAsciiCapacity + 1;
// Notes of the "Information" cell a frame row keeps at most.
constexpr int LINNoteLimit = 32;

// The baud rates of the settings dialog, ended by 0.
extern const qint32 LinBaudRates[10];
// The 1-based place of a baud rate in that list, 0 when it is not in it.
int LinBaudRatePosition(qint32 baud);

void registerModule();

namespace LINParamField {
enum : int {
    Interface = 120,   // i32, always 5 (the block carries 1 << code)
    Baud = 124,        // i32
    Version = 128,     // i32 0 "LIN 2.2/2.1", 1 "LIN 2.0", 2 "LIN 1.3"
    Checksum = 132,    // i32 0 "Normal", 1 "Enhanced"
    Polarity = 136,    // i32 0 "Idle High", 1 "Idle Low"
    Channel = 148,     // i32 LA channel of the LIN line
};
}
constexpr qint32 LINVersion13 = 2;

namespace LINFilterField {
enum : int {
    Enabled = 4,
    IdOn = 40,      // u8
    PidOn = 41,     // u8
    DataOn = 42,    // u8
    IdValue = 44,   // i32
    PidValue = 48,  // i32
    DataValue = 52, // i32, compared as a byte
};
}

// Row cells (the row key is the time of the frame's break).
namespace LINCell {
enum : int { Id = 0, Data = 1, Checksum = 2, Ascii = 3, Information = 4 };
}

// Error texts of the event word's error code (0 .. 4).
constexpr int LINErrorCount = 5;
extern const char *const LinErrorTexts[LINErrorCount];
QString LinErrorText(int code);

// "ID (PID)(h)" of a protected identifier: "3A (BA)".
QString LinIdText(quint8 pid);
// The ASCII form of the bytes: 0x20..0x7E as themselves, others as ".".
QString LinAsciiText(const quint8 *bytes, int count);

// The protected identifier of a 6-bit identifier (its parity bits P0, P1 in
// bits 6 and 7).
quint8 LinProtectedId(quint8 id);
// The checksum of the data: the inverted sum with carry, over the protected
// identifier too when pid is not negative (the enhanced model).
quint8 LinChecksum(const quint8 *data, int count, int pid);
// Whether a frame with protected identifier pid carries the enhanced
// checksum under the settings' LIN version and checksum model.
bool LinEnhancedChecksum(int version, int model, quint8 pid);
// The detail of a row (PAModuleCtx::rowDetail): a frame decoded, an error
// row's error explained; false for rows of neither kind.
bool LinRowDetail(PAModuleCtx *ctx, const PAReportRecord &row, int table, QString &out);

class cLINParam : public cModuleParam<LINParamBlobSize, LINFwParamSize> {
public:
    cLINParam();
    // Loads a stored blob; a blob of the old layout (mark 0) gets its LIN
    // version migrated (0 becomes "LIN 1.3", anything else "LIN 2.2/2.1").
    bool LoadParam(const void *stored, int available) override;
    qint32 BuildDecodeSettings(PAModuleCtx *ctx, void *buffer, int capacity, char **names, char *display) override;

    void SetDefaults() override;
    void Validate() override;
    const quint8 *BuildFwBlock();
    bool Lin13() const { return Field(LINParamField::Version) == LINVersion13; }
};

class cLINStat : public cProtocolStat {
public:
    explicit cLINStat(PAModuleCtx *ctx);
    ~cLINStat() override;
    void ResetTree() override;
    // A frame with protected identifier pid begins (statistics row `row`).
    // A step called directly counts the notes made before it first.
    void AddPid(quint8 pid, qint32 row);
    // A character after the protected identifier of a frame with pid.
    void CountChar(quint8 pid, qint32 row) { CountChars(pid, row, 1); }
    // n such characters of one frame.
    void CountChars(quint8 pid, qint32 row, int n);
    // The same steps as a decoder keeps them for a while, then hands them
    // over as notes (NoteSteps): counted into the working tree, in order,
    // when the tree is read and when the notes' room is full.
    struct Step {
        qint32 row;
        qint32 chars;   // the characters counted (0: a frame begins)
        quint32 pid;
    };
    static Step PidStep(quint8 pid, qint32 row) { return Step{row, 0, pid}; }
    static Step CharsStep(quint8 pid, qint32 row, int n) { return Step{row, n, pid}; }
    void NoteSteps(const Step *steps, int n);

protected:
    void Settle() override { countNotes(); }

private:
    // Counts the notes into the working tree (the mutex held).
    void countNotes();
    void countStep(const Step &step);
    void addPid(quint8 pid, qint32 row);
    void countChars(quint8 pid, qint32 row, int n);
    // Points the items at the working tree (rebuilt when the page emptied it).
    void settleItems();
    PTC_STAT *m_item[256] = {};
    int m_pidCount = 0;
    quint32 m_itemGeneration = 0;
    common::StatNotes<Step> m_notes;
};

// The fields of a LIN frame row: its protected identifier and data bytes;
// false for any other row (error rows, the framework's own).
bool LINRowFields(const PAReportRecord &row, int &pid, const quint8 *&data, int &count, QByteArray &scratch);

class cLINFilter : public cFieldFilterBase {
public:
    enum Field { FieldId = 0, FieldPid = 1 };
    explicit cLINFilter(PAModuleCtx *ctx) : cFieldFilterBase(ctx, m_data, LINFilterBlobSize) {}
    bool ReadFields(const PARowStore &store, qint64 row, PARowFields &out, QByteArray &scratch) const override;
    void Compile(PAFieldFilter &out) const override;
    PARowStore *FilterStore() const override;

    // The texts as the user typed them (identifier, protected identifier,
    // data), kept beside the blob for the filter widget.
    QString idText, pidText, dataText;

private:
    quint8 m_data[LINFilterBlobSize];
};

class cPALIN_FWData final : public cPAFWData {
public:
    cPALIN_FWData(PAModuleCtx *ctx, int columnCount);

    bool OnEvent() override;   // one break, character or frame-end event
    void EmitRow() override;   // the pending frame's row

    void BeginDecode(int bytes, bool trace);
    void FinishDecode();
    bool CaptureStarted() const { return m_started; }
    void WalkBlockEvents();

    int ByteCount() const { return m_count; }

private:
    void emitErrorRow();
    void emitFrame(int incomplete);   // the pending frame's row; why it has no frame end (0: it has)
    void addNote(quint8 c, int code);
    void closeAtBound();

    // event fields
    qint32 m_char = 0, m_frameEnd = 0, m_break = 0, m_received = 0, m_error = 0;
    qint64 m_lastEvent = 0;
    qint64 m_charTime = 0;
    qint64 m_rowTime = 0;
    bool m_sync = false;
    bool m_discard = false;   // the frame outgrew its buffer: its characters are left out until the next break
    bool m_closedAtBound = false;
    qint32 m_frameError = 0;
    qint32 m_pid = 0;
    int m_count = 0;
    int m_asciiLength = 0;    // characters of the ASCII text (before the row removes the last one)
    bool m_lin13 = false;
    bool m_started = false;
    quint8 m_bytes[LINFrameCapacity + 1];
    quint8 m_notes[2 * LINNoteLimit];
    int m_noteCount = 0;
    // The statistics steps kept (handed over at a block's end or when
    // kStepsHeld are kept), the characters of the last frame not yet a step.
    static constexpr int kStepsHeld = 256;
    cLINStat::Step m_steps[kStepsHeld];
    int m_stepCount = 0;
    cLINStat::Step m_chars{0, 0, 0};
    void noteStep(const cLINStat::Step &step)
    {
        if (m_stepCount == kStepsHeld)
            handSteps();
        m_steps[m_stepCount++] = step;
    }
    void notePid(quint8 pid, qint32 row)
    {
        noteChars();
        noteStep(cLINStat::PidStep(pid, row));
    }
    void addChars(quint8 pid, qint32 row, int n)
    {
        if (m_chars.chars > 0 && (m_chars.pid != pid || m_chars.row != row))
            noteChars();
        m_chars = cLINStat::CharsStep(pid, row, m_chars.chars + n);
    }
    void noteChars()
    {
        if (m_chars.chars > 0)
            noteStep(m_chars);
        m_chars.chars = 0;
    }
    // The steps kept (and the characters) to the statistics.
    void handSteps();

public:
    static constexpr PAEventField<cPALIN_FWData> kEventFields[] = {
        {&cPALIN_FWData::m_char, 7, 8},     {&cPALIN_FWData::m_frameEnd, 8, 1},
        {&cPALIN_FWData::m_break, 9, 1},    {&cPALIN_FWData::m_received, 10, 1},
        {&cPALIN_FWData::m_error, 13, 3},   {&cPALIN_FWData::m_lineLevels, 27, 14},
    };
};

// The module's description (pa/modules/common/ModuleKit.h).
struct LINTraits {
    static constexpr qint32 Id = LINProtocolId;
    using Decoder = cPALIN_FWData;
    using Param = cLINParam;
    using Stat = cLINStat;
    using Filter = cLINFilter;
    static const PAColumnDesc *Columns();
    static constexpr int ResultColumns[] = {6, 0, 1, 2, 3, 4, 5};
    static constexpr int FwParamSize = LINFwParamSize;
    static constexpr const char *StatusTexts[] = {""};
    static void Customize(ProtocolModuleOps &ops);
    // Error rows and frames with errors (their colour is the frames' own)
    // say so in Information.
    static bool ErrorRow(const PAReportRecord &row, int table);
    static bool RowDetail(PAModuleCtx *ctx, const PAReportRecord &row, int table, QString &out)
    {
        return LinRowDetail(ctx, row, table, out);
    }
};

} // namespace pa::modules::lin
