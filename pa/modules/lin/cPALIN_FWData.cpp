#include "pa/modules/lin/LINModule.h"

#include <cstring>
#include <iterator>
#include <limits>

namespace pa::modules::lin {

namespace {

// A row in its compact form. The field word:
enum : quint64 {
    KindFrame = 1,
    KindError = 2,
    KindMask = 3,
    ErrorShift = 2,          // error rows: 3 bits, the frame's error code
    CountShift = 8,          // frame rows: 11 bits, the stored characters (protected identifier first)
    AsciiShift = 20,         // 11 bits, characters of the ASCII text
    NoteShift = 32,          // 6 bits, notes after the characters (character, error code)
    ClosedAtBound = 1ull << 40,   // the frame outgrew its buffer and was closed
    IncompleteShift = 41,         // 2 bits: why the frame has no checksum (LINIncomplete)
};
// Why a frame row has no checksum: it was still open when the capture stopped.
enum LINIncomplete : int { Complete = 0, CaptureStopped = 1 };
int incompleteOf(quint64 f) { return int((f >> IncompleteShift) & 3); }
// Whether the row's last character is its checksum: not in a frame closed at
// the bound, nor in one whose frame end never came.
bool hasChecksum(quint64 f) { return !(f & ClosedAtBound) && incompleteOf(f) == Complete; }
// The bytes: the frame's characters, then two bytes per note.

int countOf(quint64 f) { return int((f >> CountShift) & 0x7FF); }
// The data characters of a frame row: between the identifier and the
// checksum, or all after the identifier in a frame closed at the bound (it
// has no checksum).
int dataCountOf(quint64 f) { return qMax(0, countOf(f) - (hasChecksum(f) ? 2 : 1)); }

QString information(const PACells &cells)
{
    const quint64 f = cells.Fields();
    if ((f & KindMask) == KindError)
        return LinErrorText(int((f >> ErrorShift) & 7));
    QString text;
    const int n = countOf(f);
    const int notes = int((f >> NoteShift) & 0x3F);
    const quint8 *b = cells.Bytes() + n;
    for (int k = 0; k < notes; ++k)
        text += QStringLiteral("[%1:%2]").arg(b[2 * k], 2, 16, QLatin1Char('0')).arg(LinErrorText(b[2 * k + 1]));
    if (f & ClosedAtBound)
        text += QStringLiteral("[frame closed: more than %1 characters]").arg(LINAsciiCapacity);
    if (incompleteOf(f) == CaptureStopped)
        text += QStringLiteral("[incomplete frame: the capture stopped]");
    return text;
}

QVariant compactCell(const PACells &cells, int i)
{
    const quint64 f = cells.Fields();
    const bool frame = (f & KindMask) == KindFrame;
    const int n = countOf(f);
    const quint8 *b = cells.Bytes();
    switch (i) {
    case LINCell::Id:
        return frame ? QVariant(LinIdText(b[0])) : QVariant();
    case LINCell::Data:
        return (frame && dataCountOf(f) > 0) ? QVariant(MakeRawBytesBlob(b + 1, dataCountOf(f))) : QVariant();
    case LINCell::Checksum:
        // A frame of the identifier alone has no checksum.
        return (frame && n > 1 && hasChecksum(f)) ? QVariant(MakeRawBytesBlob(b + n - 1, 1)) : QVariant();
    case LINCell::Ascii:
        return frame ? QVariant(LinAsciiText(b + 1, int((f >> AsciiShift) & 0x7FF))) : QVariant();
    case LINCell::Information: {
        const QString text = information(cells);
        return text.isEmpty() ? QVariant() : QVariant(text);
    }
    default:
        return QVariant();
    }
}

const PACompactLayout kCompactRow{&compactCell};

int hexValue(QChar c)
{
    const ushort u = c.toUpper().unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    return -1;
}

} // namespace

bool LINRowFields(const PAReportRecord &row, int &pid, const quint8 *&data, int &count, QByteArray &scratch)
{
    if (row.cells.Layout() == &kCompactRow) {
        const quint64 f = row.cells.Fields();
        if ((f & KindMask) != KindFrame)
            return false;
        pid = row.cells.Bytes()[0];
        data = row.cells.Bytes() + 1;
        count = dataCountOf(f);
        return true;
    }
    // A row read from a file: its cells.
    const QString id = row.cells[LINCell::Id].toString();
    if (id.size() < 7)
        return false;
    const int hi = hexValue(id.at(4)), lo = hexValue(id.at(5));
    if (hi < 0 || lo < 0)
        return false;
    pid = hi * 16 + lo;
    scratch = row.cells[LINCell::Data].toByteArray();
    // The cell's first byte is its layout byte.
    data = reinterpret_cast<const quint8 *>(scratch.constData()) + (scratch.isEmpty() ? 0 : 1);
    count = qMax(0, int(scratch.size()) - 1);
    return true;
}

cPALIN_FWData::cPALIN_FWData(PAModuleCtx *ctx, int columnCount) : cPAFWData(ctx)
{
    SetEventFields(this, kEventFields);
    m_columnCount = columnCount;
    std::memset(m_bytes, 0, sizeof(m_bytes));
    std::memset(m_notes, 0, sizeof(m_notes));
}

void cPALIN_FWData::BeginDecode(int bytes, bool trace)
{
    BeginCapture(bytes, trace);
    m_started = true;
    qint32 baud = 9600;
    m_lin13 = false;
    if (auto *param = m_ctx ? static_cast<cLINParam *>(m_ctx->param) : nullptr) {
        param->Validate();
        baud = param->Field(LINParamField::Baud);
        m_lin13 = param->Lin13();
    }
    m_charTime = 10 * (1000000000000ll / qMax(baud, 1));
    m_count = 0;
    m_frameError = 0;
    m_lastEvent = 0;
    m_rowTime = 0;
    m_sync = false;
    m_discard = false;
    m_closedAtBound = false;
    m_asciiLength = 0;
    m_noteCount = 0;
    m_stepCount = 0;
    m_chars.chars = 0;
}

void cPALIN_FWData::addNote(quint8 c, int code)
{
    if (m_noteCount >= LINNoteLimit)
        return;
    m_notes[2 * m_noteCount] = c;
    m_notes[2 * m_noteCount + 1] = quint8(code);
    ++m_noteCount;
}

void cPALIN_FWData::EmitRow() { emitFrame(Complete); }

void cPALIN_FWData::emitFrame(int incomplete)
{
    const int n = m_count;
    if (n <= 0)
        return;
    PAReportRecord &row = BeginRow();
    row.time = m_rowTime;
    row.flags = 15;
    // The row removes the text's last character (none from an empty text); a
    // frame without checksum shows every character after the identifier.
    const bool checksum = !m_closedAtBound && incomplete == Complete;
    const int ascii = checksum ? qBound(0, m_asciiLength - 1, qMax(0, n - 2)) : qMax(0, n - 1);
    quint64 f = quint64(KindFrame) | (quint64(n) << CountShift) | (quint64(ascii) << AsciiShift) |
                (quint64(m_noteCount) << NoteShift) | (quint64(incomplete & 3) << IncompleteShift);
    if (m_closedAtBound)
        f |= ClosedAtBound;
    quint8 *out = row.cells.SetCompact(&kCompactRow, f, quint32(n + 2 * m_noteCount));
    std::memcpy(out, m_bytes, size_t(n));
    std::memcpy(out + n, m_notes, size_t(2 * m_noteCount));
    EndRow(row);
    m_noteCount = 0;
    m_closedAtBound = false;
}

void cPALIN_FWData::emitErrorRow()
{
    PAReportRecord &row = BeginRow();
    row.time = m_rowTime;
    row.flags = 15;
    row.cells.SetCompact(&kCompactRow, quint64(KindError) | (quint64(m_frameError & 7) << ErrorShift), 0);
    EndRow(row);
}

void cPALIN_FWData::closeAtBound()
{
    // The frame is shown as far as its buffer goes; what follows up to the
    // next break is left out.
    m_closedAtBound = true;
    EmitRow();
    m_count = 0;
    m_frameError = 0;
    m_discard = true;
}

bool cPALIN_FWData::OnEvent()
{
    const qint64 now = m_runningTime;
    if (m_count > 0 && double(quint64(now)) > double(quint64(m_lastEvent)) + 10000.0 * double(quint64(m_charTime))) {
        EmitRow();
        m_count = 0;
    }
    if (m_error != 0) {
        m_frameError = m_error;
        if (m_error == 3) {
            emitErrorRow();
            m_count = 0;
            m_frameError = 0;
        }
    }
    if (!m_break && !m_received && !m_frameEnd)
        return true;
    m_lastEvent = now;
    if (m_break) {
        if (m_count > 0)
            EmitRow();
        m_count = 0;
        m_sync = false;
        m_discard = false;
        m_rowTime = now;
        // A new frame: the code of the one before does not carry over.
        m_frameError = m_error;
    }
    if (m_received && !m_discard) {
        const quint8 c = quint8(m_char);
        if (!m_sync) {
            m_sync = true;
            if (m_frameError == 1) {
                emitErrorRow();
                m_count = 0;
                m_frameError = 0;
            }
        } else if (m_count == 0) {
            m_bytes[0] = c;
            m_count = 1;
            m_asciiLength = 0;
            if (m_frameError == 2 || m_frameError == 4)
                addNote(c, m_error);
            m_pid = c;
            notePid(c, qint32(RowCount()));
        } else if (m_count >= LINFrameCapacity) {
            closeAtBound();
        } else {
            const int n = m_count;
            m_bytes[n] = c;
            if (n > 1)
                m_asciiLength = n - 1;
            m_count = n + 1;
            addChars(quint8(m_pid), qint32(RowCount()), 1);
        }
    }
    if (m_frameEnd) {
        if (!m_lin13)
            --m_count;   // the character the firmware reports with the frame end is not the frame's
        if (m_count > 0)
            EmitRow();
        m_count = 0;
        m_frameError = 0;
    }
    return true;
}

void cPALIN_FWData::WalkBlockEvents()
{
    // A data character of an open frame (received, no break, frame end or
    // error code, in a frame with its identifier and room left, within the
    // frame's time) is taken here as OnEvent takes it, with the (time word,
    // such character) pairs after it; the run's characters are counted into
    // the statistics at once.
    constexpr int levelShift = PALineLevels<kEventFields>::shift;
    constexpr quint32 levelMask = PALineLevels<kEventFields>::mask;
    const bool trace = m_trace && m_traceStore;
    // OnEvent's bound of a frame: the last event plus 10,000 characters.
    const double window = 10000.0 * double(quint64(m_charTime));
    const auto dataChar = [this, window](quint32 e, qint64 time) {
        return (e & 0xC0003F00u) == 0x80000400u && m_count < LINFrameCapacity &&
               !(double(quint64(time)) > double(quint64(m_lastEvent)) + window);
    };
    int taken = 0;
    const auto takeChar = [this, &taken](quint32 e) {
        const int n = m_count;
        m_bytes[n] = quint8(e);
        if (n > 1)
            m_asciiLength = n - 1;
        m_count = n + 1;
        m_lastEvent = m_runningTime;
        ++taken;
        return true;
    };
    WalkEvents<cPALIN_FWData, kEventFields>(*this, [&](quint32 w, qint64 &i) -> quint32 {
        if (m_count <= 0 || m_discard || !m_sync || !dataChar(w, m_runningTime))
            return 0;
        quint32 last = w;
        taken = 0;
        takeChar(w);
        i = TakeEventPairs<levelShift, levelMask>(i, std::numeric_limits<int>::max(), trace, last, dataChar,
                                                  takeChar);
        addChars(quint8(m_pid), qint32(RowCount()), taken);
        return last;
    });
    // The statistics count what the blocks so far hold.
    noteChars();
    handSteps();
}

void cPALIN_FWData::handSteps()
{
    if (m_stepCount > 0) {
        if (auto *st = m_ctx ? static_cast<cLINStat *>(m_ctx->stat) : nullptr)
            st->NoteSteps(m_steps, m_stepCount);
    }
    m_stepCount = 0;
}

void cPALIN_FWData::FinishDecode()
{
    if (!m_started)
        return;
    RunEventCallback();
    // A frame still open when the capture stopped: its characters as far
    // as they came, none of them taken for the checksum.
    emitFrame(CaptureStopped);
    m_count = 0;
    noteChars();
    handSteps();
    FlushTrace();
    m_started = false;
}

} // namespace pa::modules::lin
