// The SMBus row filter: address, command list, SPD devices, PEC verdicts,
// address acknowledge and direction conditions, each hiding the rows it
// matches ("Not" keeps only those).

#include "pa/modules/smbus/SMBusModule.h"

#include "pa/modules/common/I2CFamilyFilter.h"

namespace pa::modules::smbus {

namespace F = SMBusFilterField;

// AddPecAckDirection is handed the blob and only the offset of HideValidPec, so the three flags
// after it must stay on the next three bytes. The direction codes and the PEC verdict numbers must
// also equal the values the shared code uses.
static_assert(F::HideWrite == 60 && F::HideRead == 64 && F::HideInvalidPec == F::HideValidPec + 1 &&
              F::HideAckedAddress == F::HideValidPec + 2 && F::HideNackedAddress == F::HideValidPec + 3 &&
              SMBusRead == 2 && SMBusWrite == 3 && cSMBusFilter::PecValid == common::FamilyPecValid &&
              cSMBusFilter::PecInvalid == common::FamilyPecInvalid);

namespace {

// The code a Command cell names: "XX", or "Name (XX)".
bool commandOfText(const QString &t, quint8 &code)
{
    // The code is the two characters before the closing bracket: "Name (1B)" has 9 characters, so
    // mid(6, 2) gives "1B", which is 27. A text of one or two characters is parsed whole. An empty
    // text leaves ok false.
    bool ok = false;
    int v = -1;
    if (t.size() > 2)
        v = t.mid(t.size() - 3, 2).toInt(&ok, 16);
    else if (!t.isEmpty())
        v = t.toInt(&ok, 16);
    // The sign test is needed because toInt accepts "-1". On failure the caller's code is left
    // untouched.
    if (!ok || v < 0 || v > 255)
        return false;
    code = quint8(v);
    return true;
}

// How far back a plain row's transaction start is looked for.
constexpr int TransactionReach = 64;

} // namespace

cSMBusFilter::cSMBusFilter(PAModuleCtx *ctx) : cFieldFilterBase(ctx, m_data, SMBusFilterBlobSize)
{
    ClearFilter(SMBusFilterBlobSize);
}

// Once the base class has accepted the blob, every stored value is forced into the range that
// ReadFields and Compile expect, so neither depends on what was saved.
bool cSMBusFilter::LoadFilter(const void *stored, int available)
{
    if (!cFieldFilterBase::LoadFilter(stored, available))
        return false;
    quint8 *b = m_data;
    PASetLE<qint32>(b, F::AddressValue, PAGetLE<qint32>(b, F::AddressValue) & 0xFF);
    PASetLE<qint32>(b, F::SpareValue, PAGetLE<qint32>(b, F::SpareValue) & 0xFF);
    for (int off : {int(F::Enabled), int(F::SpareFlag), int(F::AddressOn), int(F::CommandOn), int(F::NotSpd),
                    int(F::HideValidPec), int(F::HideInvalidPec), int(F::HideAckedAddress),
                    int(F::HideNackedAddress)})
        b[off] = b[off] ? 1 : 0;
    for (int off : {int(F::AddressNot), int(F::CommandNot)})
        PASetLE<qint32>(b, off, PAGetLE<qint32>(b, off) ? 1 : 0);
    // The direction fields hold a row code, not a flag: a value other than exactly 3 here, or 2
    // below, becomes 0 and switches the condition off.
    if (PAGetLE<qint32>(b, F::HideWrite) != SMBusWrite)
        PASetLE<qint32>(b, F::HideWrite, 0);
    if (PAGetLE<qint32>(b, F::HideRead) != SMBusRead)
        PASetLE<qint32>(b, F::HideRead, 0);
    const qint32 n = PAGetLE<qint32>(b, F::CommandCount);
    PASetLE<qint32>(b, F::CommandCount, qBound(0, n, 8));
    // All eight slots are masked, including those past the count.
    for (int i = 0; i < 8; ++i)
        PASetLE<qint32>(b, F::Commands + 4 * i, PAGetLE<qint32>(b, F::Commands + 4 * i) & 0xFF);
    return true;
}

// Without a context or settings the 7-bit mode, 0, is assumed. The result is used directly as a
// shift count in ReadFields.
int cSMBusFilter::addressMode() const
{
    const auto *p = m_ctx ? static_cast<const cSMBusParam *>(m_ctx->param) : nullptr;
    return p && p->AddressMode() == 1 ? 1 : 0;
}

// Fills the fields that Compile's conditions test. A compact row is read from its packed word; any
// other row is worked out from its cell texts and, where needed, from the rows before it. A field
// that cannot be determined, such as the command, is left unset.
bool cSMBusFilter::ReadFields(const PARowStore &store, qint64 r, PARowFields &out, QByteArray &) const
{
    const PAReportRecord &row = *store.At(quint64(r));
    out.Set(FieldFirstRow, r == 0 ? 1 : 0);
    quint32 a = 0;
    SMBusRowView view;
    if (SMBusCompactRowView(row, view)) {
        a = view.address;
        out.Set(FieldRW, view.read ? SMBusRead : SMBusWrite);
        if (view.hasCommand)
            out.Set(FieldCommand, view.command);
        // A continuation row gets no PEC verdict of its own.
        if (view.hasPec && !view.continuation)
            out.Set(FieldPec, view.pecError ? PecInvalid : PecValid);
    } else {
        // A row of plain cells (read from a file, or one the decoder left plain).
        // A further Information token is judged by the row it continues, as
        // the decoder's rows are.
        qint64 head = r;
        if (!row.cells[SMBusCell::Status].isValid() &&
            row.cells[SMBusCell::Information].toString() != QLatin1String("*** Data Lost")) {
            // The search is bounded so that a long run of rows without a Status costs at most 63
            // steps: for row 100 it tries 99 down to 37. If none has a Status, head stays the row
            // itself.
            for (qint64 k = r - 1; k >= 0 && k > r - TransactionReach; --k) {
                if (store.At(quint64(k))->cells[SMBusCell::Status].isValid()) {
                    head = k;
                    break;
                }
            }
        }
        const PAReportRecord &h = *store.At(quint64(head));
        // Address, direction and command come from the head row, while the PEC verdict further
        // down is taken from the row itself.
        a = common::ReadPlainAddress(h, SMBusCell::Address, SMBusCell::RW, FieldRW, out);
        quint8 code = 0;
        if (commandOfText(h.cells[SMBusCell::Command].toString(), code)) {
            out.Set(FieldCommand, code);
        } else {
            // The command row of the row's own transaction: the rows before it
            // up to its first (Status "Start").
            for (qint64 k = head; k >= 0 && k > head - TransactionReach; --k) {
                const PAReportRecord &prev = *store.At(quint64(k));
                // The command is tested before the Start check, so a command on the Start row
                // itself still counts. The head is skipped because its text was already tried
                // above.
                if (k != head && commandOfText(prev.cells[SMBusCell::Command].toString(), code)) {
                    out.Set(FieldCommand, code);
                    break;
                }
                // The isValid test matters: an empty cell converts to 0, which is also the value
                // of SMBusStart, and would end the search too early.
                const QVariant st = prev.cells[SMBusCell::Status];
                if (st.isValid() && st.toInt() == SMBusStart)
                    break;
            }
        }
        common::SetPlainPecVerdict(row, SMBusCell::Pec, SMBusCell::Error, FieldPec, out);
    }
    out.Set(FieldAddress, a);
    out.Set(FieldNack, (a >> 24) & 1);
    // The shift drops the R/W bit in 8-bit mode: A6h becomes 53h, and 53h & 70h is 50h, so the row
    // counts as SPD. In 7-bit mode 53h is tested as it stands.
    out.Set(FieldSpd, ((a >> addressMode()) & 0x70) == 0x50 ? 1 : 0);
    return true;
}

void cSMBusFilter::Compile(PAFieldFilter &out) const
{
    const quint8 *b = m_data;
    using C = PAFieldCondition;
    // The mask keeps the comparison to the address byte, because FieldAddress also carries the
    // NACK in bit 24.
    if (b[F::AddressOn])
        out.Add(C::Equals(FieldAddress, PAGetLE<qint32>(b, F::AddressValue), PAGetLE<qint32>(b, F::AddressNot) != 0,
                          0xFF));
    if (b[F::CommandOn]) {
        // A set of all 256 codes makes repeated list entries harmless and their order irrelevant.
        std::bitset<256> set;
        const int n = qBound(0, PAGetLE<qint32>(b, F::CommandCount), 8);
        for (int i = 0; i < n; ++i)
            set.set(size_t(PAGetLE<qint32>(b, F::Commands + 4 * i) & 0xFF));
        C c = C::ValueOf(FieldCommand, set);
        c.negate = PAGetLE<qint32>(b, F::CommandNot) != 0;
        out.Add(c);
    }
    // ReadFields gives FieldSpd a value of 0 or 1 for every row, so this condition can decide each
    // of them.
    if (b[F::NotSpd])
        out.Add(C::Equals(FieldSpd, 0));
    common::AddPecAckDirection(out, b, F::HideValidPec, {FieldPec, FieldNack, FieldFirstRow, FieldRW});
}

} // namespace pa::modules::smbus
