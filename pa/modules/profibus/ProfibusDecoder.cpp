// The PROFIBUS decoder: the firmware's character events collected into
// telegrams, each telegram shown as one row per field in a compact form.

#include "pa/modules/profibus/ProfibusModule.h"

#include <cstring>

namespace pa::modules::profibus {

namespace {

// The compact row's field word:
//   bits 0..3    the field (Field below)
//   bits 4..11   the character
//   bits 12..14  the telegram kind (ProfiBusKind)
//   bits 15..17  the Error cell: 0 empty, 1..6 the firmware's text, 7 the short-telegram text
//   bits 18..25  DA (SA and DSAP rows), SA (SSAP rows), DSAP (data-unit rows)
//   bits 26..33  FC (SA rows), SSAP (data-unit rows)
//   bit 34       the field differs from what it must be (LEr, repeated SD2, DSAP, SSAP)
//   bits 35..44  the data-unit byte's number
//   bit 45       SA row: the telegram has an FC; data-unit row: the bytes have field names
enum Field : int { FSd = 0, FLe, FLer, FSdRepeat, FDa, FSa, FFc, FDsap, FSsap, FDu, FFcs, FEd, FSc, FBadSd };
constexpr int CharShift = 4, KindShift = 12, ErrorShift = 15, Aux1Shift = 18, Aux2Shift = 26;
constexpr quint64 Mismatch = 1ull << 34;
constexpr int IndexShift = 35;
constexpr quint64 Extra = 1ull << 45;
constexpr int ShortTelegramCode = 7;

int bits(quint64 w, int shift, int width) { return int((w >> shift) & ((1ull << width) - 1)); }

const char *const kStartNames[5] = {"SD1 (%02X)", "SD2 (%02X)", "SD3 (%02X)", "SD4 (%02X)", "SC (%02X)"};

QString hexText(quint64 w)
{
    const int c = bits(w, CharShift, 8);
    switch (Field(bits(w, 0, 4))) {
    case FSd: {
        const int kind = bits(w, KindShift, 3);
        return kind < 5 ? QString::asprintf(kStartNames[kind], c) : QString();
    }
    case FLe: return QString::asprintf("LE (%02X)", c);
    case FLer: return QString::asprintf("LEr (%02X)", c);
    case FSdRepeat: return QString::asprintf("SD2 (%02X)", c);
    case FDa: return QString::asprintf("DA (%02X)", c);
    case FSa: return QString::asprintf("SA (%02X)", c);
    case FFc: return QString::asprintf("FC (%02X)", c);
    case FDsap: return bits(w, Aux1Shift, 8) & 0x80 ? QString::asprintf("DSAP (%02X)", c) : QString::asprintf("%02X", c);
    case FSsap: return bits(w, Aux1Shift, 8) & 0x80 ? QString::asprintf("SSAP (%02X)", c) : QString::asprintf("%02X", c);
    case FDu: return QString::asprintf("DU (%02X)", c);
    case FFcs: return QString::asprintf("FCS (%02X)", c);
    case FEd: return QString::asprintf("ED (%02X)", c);
    case FSc: return QString::asprintf("SC (%02X)", c);
    case FBadSd: return QString();
    }
    return QString();
}

QString infoText(quint64 w)
{
    const int c = bits(w, CharShift, 8);
    const bool mismatch = (w & Mismatch) != 0;
    switch (Field(bits(w, 0, 4))) {
    case FSd: return QStringLiteral("Start Delimiter");
    case FLe: return QStringLiteral("DataLen");
    case FLer: return mismatch ? QStringLiteral("LEr Error(Not equal to LE)") : QString();
    case FSdRepeat: return mismatch ? QStringLiteral("SD2 Error(Not equal to SD2)") : QString();
    case FSa: {
        const int da = bits(w, Aux1Shift, 8);
        if (w & Extra) {
            const int role = ProfiBusFcRole(bits(w, Aux2Shift, 8));
            if (role)
                return QString::asprintf("Addr %02X->%02X (%s)", c, da, role == 1 ? "Request" : "Response");
        }
        return QString::asprintf("Addr %02X->%02X", c, da);
    }
    case FFc: return ProfiBusFunctionName(c);
    case FDsap:
        if (mismatch)
            return QStringLiteral("Error(Not equal to 3C)");
        return bits(w, Aux1Shift, 8) & 0x80 ? ProfiBusSapName(c) : QString();
    case FSsap:
        if (mismatch)
            return QStringLiteral("Error(Not equal to 3E)");
        return bits(w, Aux1Shift, 8) & 0x80 ? ProfiBusSapName(c) : QString();
    case FDu:
        return (w & Extra) ? ProfiBusDataUnitName(bits(w, Aux1Shift, 8), bits(w, Aux2Shift, 8), bits(w, IndexShift, 10))
                           : QString();
    case FEd: return QStringLiteral("End Delimiter");
    case FBadSd: return QStringLiteral("Error SD!!");
    default: return QString();
    }
}

QVariant compactCell(const PACells &cells, int i)
{
    const quint64 w = cells.Fields();
    switch (i) {
    case ProfiBusCell::FrameHex: return hexText(w);
    case ProfiBusCell::FrameDec:
        return bits(w, 0, 4) == FBadSd ? QVariant() : QVariant(qint64(bits(w, CharShift, 8)));
    case ProfiBusCell::Error: {
        const int code = bits(w, ErrorShift, 3);
        return code == ShortTelegramCode ? QString::fromLatin1(ProfiBusShortText) : ProfiBusErrorText(code);
    }
    case ProfiBusCell::Information: return infoText(w);
    default: return QVariant();
    }
}

const PACompactLayout kCompactRow{&compactCell};

// The walker's mark of lost data: no field of a telegram.
bool IsDataLostRow(const PAReportRecord &r)
{
    return r.cells.Layout() != &kCompactRow && r.cells[ProfiBusCell::FrameHex].toString().isEmpty() &&
           r.cells[ProfiBusCell::Information].toString() == QLatin1String("*** Data Lost");
}

} // namespace

bool ProfiBusRowKind(const PARowStore &store, qint64 row, int &kind)
{
    if (row < 0 || row >= store.Count())
        return false;
    const PAReportRecord *r = store.At(quint64(row));
    if (r->cells.Layout() == &kCompactRow) {
        kind = bits(r->cells.Fields(), KindShift, 3);
        return true;
    }
    // A row of plain cells: its telegram starts at the nearest start row at
    // or before it (an ED row on the way ends an earlier telegram). A data
    // lost mark belongs to no telegram and stands between telegrams.
    for (qint64 k = row, steps = 0; k >= 0 && steps <= ProfiBusMaxChars + 1; --k, ++steps) {
        const PAReportRecord *p = store.At(quint64(k));
        if (IsDataLostRow(*p))
            return false;
        const QString hex = p->cells[ProfiBusCell::FrameHex].toString();
        if (hex.isEmpty() && p->cells[ProfiBusCell::Information].toString() == QLatin1String("Error SD!!")) {
            if (k != row)
                return false;
            kind = KindOther;
            return true;
        }
        if (k != row && hex.startsWith(QLatin1String("ED (")))
            return false;
        static const char *const prefixes[5] = {"SD1 (", "SD2 (", "SD3 (", "SD4 (", "SC ("};
        for (int j = 0; j < 5; ++j) {
            if (hex.startsWith(QLatin1String(prefixes[j]))) {
                kind = j;
                return true;
            }
        }
    }
    return false;
}

cPAProfiBus_FWData::cPAProfiBus_FWData(PAModuleCtx *ctx, int columnCount) : cPAFWData(ctx)
{
    SetEventFields(this, kEventFields);
    m_columnCount = columnCount;
    std::memset(m_times, 0, sizeof(m_times));
    std::memset(m_chars, 0, sizeof(m_chars));
}

void cPAProfiBus_FWData::BeginDecode(int bytes, bool trace)
{
    countPendingChars();
    BeginCapture(bytes, trace);
    m_started = true;
    m_inTelegram = m_endFlag = false;
    m_count = m_countedTo = m_pending68 = 0;
    m_errorCode = 0;
    if (cProfiBusStat *s = stat())
        s->SetRowCount(RowCount());
}

void cPAProfiBus_FWData::FinishDecode()
{
    countPendingChars();
    // A telegram still open is not shown.
    if (cProfiBusStat *s = stat())
        s->SetRowCount(0);
}

bool cPAProfiBus_FWData::OnEvent()
{
    step(m_start != 0, m_end != 0, m_error, m_received != 0, quint8(m_char));
    return true;
}

inline void cPAProfiBus_FWData::step(bool start, bool end, int error, bool received, quint8 c)
{
    if (start) {
        if (m_count > 0) {
            EmitRow();
            dropChars();
        }
        m_inTelegram = true;
        m_endFlag = false;
        m_errorCode = 0;
        m_rowTime = m_runningTime;
        m_times[0] = m_runningTime;
    }
    if (end)
        m_endFlag = true;
    if (error != 0 && error < 7 && m_errorCode == 0)
        m_errorCode = error;
    if (m_count >= ProfiBusMaxChars) {
        // Too long for a telegram: dropped without rows.
        m_inTelegram = m_endFlag = false;
        dropChars();
        return;
    }
    if (!m_inTelegram)
        return;
    if (received) {
        m_rowTime = m_runningTime;
        if (m_count == 0) {
            if (cProfiBusStat *s = stat())
                holds(s) ? s->CountStartHeld(c) : s->CountStart(c);
            m_countedTo = 1;   // the start character counted
        } else {
            m_pending68 += c == 0x68;
        }
        m_chars[m_count++] = c;
        m_times[m_count] = m_rowTime;
    }
    if (m_endFlag) {
        closeTelegram();
    }
}

inline bool cPAProfiBus_FWData::takePlainChar(quint32 w)
{
    // The received bit (10) without end (8), start (9) or error code (11..13).
    // A telegram with characters is open (m_count > 0 only inside one).
    constexpr quint32 mask = (1u << 8) | (1u << 9) | (1u << 10) | (7u << 11);
    if ((w & mask) != (1u << 10) || quint32(m_count - 1) >= quint32(ProfiBusMaxChars - 1))
        return false;
    // Counted in the statistics by the next countPendingChars.
    const qint64 now = m_runningTime;
    m_rowTime = now;
    m_pending68 += quint8(w) == 0x68;
    m_chars[m_count] = quint8(w);
    m_times[++m_count] = now;
    return true;
}

void cPAProfiBus_FWData::WalkBlockEvents()
{
    // Every event is taken by the walk, its fields read off the word: the
    // character (bits 0..7), the end (8), start (9) and received (10) bits and
    // the error code (11..13).
    WalkEventPairs<cPAProfiBus_FWData, kEventFields>(*this, [this](quint32 w) __attribute__((always_inline)) {
        if (!takePlainChar(w))
            step((w >> 9) & 1, (w >> 8) & 1, int((w >> 11) & 7), (w >> 10) & 1, quint8(w));
    });
    // The statistics read after the block count every character of it.
    countPendingChars();
}

void cPAProfiBus_FWData::countPendingChars()
{
    const int from = m_countedTo, to = m_count;
    if (to <= from)
        return;
    // Every character counts in its kind but 0x68.
    const int counted = (to - from) - m_pending68;
    m_countedTo = to;
    m_pending68 = 0;
    if (cProfiBusStat *s = stat())
        holds(s) ? s->CountCharsHeld(to - from, counted) : s->CountChars(to - from, counted);
}

void cPAProfiBus_FWData::dropChars()
{
    countPendingChars();
    m_count = m_countedTo = m_pending68 = 0;
}

void cPAProfiBus_FWData::closeTelegram()
{
    countPendingChars();
    // A telegram without characters was never counted: it closes nothing.
    if (cProfiBusStat *s = stat(); s && m_count > 0)
        holds(s) ? s->CountEndHeld() : s->CountEnd();
    EmitRow();
    m_inTelegram = m_endFlag = false;
    m_count = m_countedTo = m_pending68 = 0;
}

inline void cPAProfiBus_FWData::fieldRow(int field, int pos, int kind, quint64 extra, quint8 flag, bool last)
{
    quint64 w = quint64(field) | quint64(m_chars[pos]) << CharShift | quint64(kind) << KindShift | extra;
    if (last) {
        const int code = m_errorCode ? m_errorCode : (extra & (1ull << 63)) ? ShortTelegramCode : 0;
        w = (w & ~(1ull << 63)) | quint64(code) << ErrorShift;
        if (code)
            flag = 0;
    }
    w &= ~(1ull << 63);
    if (PARowStore *store = m_stageStore)
        store->StageCompact(m_staged++, &kCompactRow, w, 0, m_times[pos], flag);
    else
        AddCompactRow(&kCompactRow, w, m_times[pos], flag);
}

namespace {
constexpr quint64 ShortMark = 1ull << 63;   // passed to fieldRow: the telegram is shorter than its kind
}

void cPAProfiBus_FWData::EmitRow()
{
    if (m_count <= 0)
        return;
    // The store the telegram's rows are staged in (as StageCompactRow finds it).
    m_stageStore = m_staging ? RowStore() : nullptr;
    const ProfiBusKind kind = ProfiBusKindOf(m_chars[0]);
    switch (kind) {
    case KindSD1: emitSD1(); break;
    case KindSD2: emitSD2(); break;
    case KindSD3: emitSD3(); break;
    case KindSD4: emitSD4(); break;
    case KindSC:
    default: {
        const bool sc = kind == KindSC;
        const quint64 w = quint64(sc ? FSc : FBadSd) | quint64(m_chars[0]) << CharShift |
                          quint64(sc ? KindSC : KindOther) << KindShift | quint64(m_errorCode) << ErrorShift;
        AddCompactRow(&kCompactRow, w, m_rowTime, m_errorCode ? 0 : 15);
        break;
    }
    }
    if (cProfiBusStat *s = stat())
        s->SetRowCount(RowCount());
}

// A telegram shorter than its kind shows the fields of the characters it has,
// the last of them with the error text.
void cPAProfiBus_FWData::emitSD1()
{
    static const int fields[6] = {FSd, FDa, FSa, FFc, FFcs, FEd};
    const int n = qMin(m_count, 6);
    const quint64 shortMark = m_count < 6 ? ShortMark : 0;
    const int fc = m_count > 3 ? m_chars[3] : -1;
    for (int pos = 0; pos < n; ++pos) {
        quint64 extra = shortMark;
        if (fields[pos] == FSa) {
            extra |= quint64(m_chars[1]) << Aux1Shift;
            if (fc >= 0)
                extra |= quint64(fc) << Aux2Shift | Extra;
        }
        fieldRow(fields[pos], pos, KindSD1, extra, 15, pos == n - 1);
    }
}

void cPAProfiBus_FWData::emitSD3()
{
    const int n = qMin(m_count, 14);
    const quint64 shortMark = m_count < 14 ? ShortMark : 0;
    const int fc = m_count > 3 ? m_chars[3] : -1;
    for (int pos = 0; pos < n; ++pos) {
        int field = FDu;
        quint64 extra = shortMark;
        switch (pos) {
        case 0: field = FSd; break;
        case 1: field = FDa; break;
        case 2:
            field = FSa;
            extra |= quint64(m_chars[1]) << Aux1Shift;
            if (fc >= 0)
                extra |= quint64(fc) << Aux2Shift | Extra;
            break;
        case 3: field = FFc; break;
        case 12: field = FFcs; break;
        case 13: field = FEd; break;
        default: extra |= quint64(pos - 4) << IndexShift; break;
        }
        fieldRow(field, pos, KindSD3, extra, 15, pos == n - 1);
    }
}

// The token telegram is SD4 DA SA: it has no end delimiter.
void cPAProfiBus_FWData::emitSD4()
{
    static const int fields[3] = {FSd, FDa, FSa};
    const int n = qMin(m_count, 3);
    const quint64 shortMark = m_count < 3 ? ShortMark : 0;
    for (int pos = 0; pos < n; ++pos) {
        quint64 extra = shortMark;
        if (fields[pos] == FSa)
            extra |= quint64(m_chars[1]) << Aux1Shift;
        fieldRow(fields[pos], pos, KindSD4, extra, 15, pos == n - 1);
    }
}

void cPAProfiBus_FWData::emitSD2()
{
    const int n = m_count;
    if (n < 6) {
        // Too short for its header and trailer: the characters received as
        // the header fields (and DA), the last with the error text.
        static const int fields[5] = {FSd, FLe, FLer, FSdRepeat, FDa};
        for (int pos = 0; pos < n; ++pos) {
            quint64 extra = ShortMark;
            quint8 flag = 15;
            if (pos == 2 && m_chars[2] != m_chars[1]) {
                extra |= Mismatch;
                flag = 7;
            }
            if (pos == 3 && m_chars[3] != m_chars[0]) {
                extra |= Mismatch;
                flag = 7;
            }
            fieldRow(fields[pos], pos, KindSD2, extra, flag, pos == n - 1);
        }
        return;
    }
    fieldRow(FSd, 0, KindSD2, 0, 15, false);
    fieldRow(FLe, 1, KindSD2, 0, 15, false);
    const bool lerBad = m_chars[2] != m_chars[1];
    fieldRow(FLer, 2, KindSD2, lerBad ? Mismatch : 0, lerBad ? 7 : 15, false);
    const bool sdBad = m_chars[3] != m_chars[0];
    fieldRow(FSdRepeat, 3, KindSD2, sdBad ? Mismatch : 0, sdBad ? 7 : 15, false);
    const quint8 da = m_chars[4], sa = n > 5 ? m_chars[5] : 0, fc = n > 6 ? m_chars[6] : 0;
    if (n >= 7)
        fieldRow(FDa, 4, KindSD2, 0, 15, false);
    if (n >= 9) {
        fieldRow(FSa, 5, KindSD2, quint64(da) << Aux1Shift | quint64(fc) << Aux2Shift | Extra, 15, false);
        fieldRow(FFc, 6, KindSD2, 0, 15, false);
    }
    if (n >= 10) {
        const bool bad = m_chars[7] != 0x3C;
        fieldRow(FDsap, 7, KindSD2, quint64(da) << Aux1Shift | (bad ? Mismatch : 0), bad ? 7 : 15, false);
    }
    if (n >= 11) {
        const bool bad = m_chars[8] != 0x3E;
        fieldRow(FSsap, 8, KindSD2, quint64(sa) << Aux1Shift | (bad ? Mismatch : 0), bad ? 7 : 15, false);
    }
    if (n >= 12) {
        // The data units carry field names when both addresses have their
        // service access points.
        const quint64 names = ((da & 0x80) && (sa & 0x80)) ? Extra : 0;
        for (int pos = 9; pos <= n - 3; ++pos)
            fieldRow(FDu, pos, KindSD2,
                     quint64(m_chars[7]) << Aux1Shift | quint64(m_chars[8]) << Aux2Shift |
                         quint64(pos - 9) << IndexShift | names,
                     15, false);
    }
    fieldRow(FFcs, n - 2, KindSD2, 0, 15, false);
    fieldRow(FEd, n - 1, KindSD2, 0, 15, true);
}

} // namespace pa::modules::profibus
