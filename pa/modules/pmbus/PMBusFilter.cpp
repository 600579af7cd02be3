// The PMBus row filter: address, command, PEC verdicts, address acknowledge
// and direction conditions, each hiding the rows it matches ("Not" keeps
// only those).

#include "pa/modules/pmbus/PMBusModule.h"

namespace pa::modules::pmbus {

namespace F = PMBusFilterField;

cPMBusFilter::cPMBusFilter(PAModuleCtx *ctx) : cFieldFilterBase(ctx, m_data, PMBusFilterBlobSize)
{
    ClearFilter(PMBusFilterBlobSize);
}

bool cPMBusFilter::LoadFilter(const void *stored, int available)
{
    return cFieldFilterBase::LoadFilter(stored, available);
}

PARowStore *cPMBusFilter::FilterStore() const
{
    return (m_ctx && m_ctx->decoder) ? m_ctx->decoder->RowStore() : nullptr;
}

bool cPMBusFilter::ReadFields(const PARowStore &store, qint64 r, PARowFields &out, QByteArray &) const
{
    const PAReportRecord &row = *store.At(quint64(r));
    out.Set(FieldFirstRow, r == 0 ? 1 : 0);
    quint32 a = 0;
    PMBusRowView view;
    if (PMBusCompactRowView(row, view)) {
        a = view.address;
        out.Set(FieldRW, view.read ? PMBusRead : PMBusWrite);
        out.Set(FieldCommand, view.hasCommand ? view.command : 0);
        if (view.hasPec)
            out.Set(FieldPec, view.pecError ? PecInvalid : PecValid);
    } else {
        // A row of plain cells (read from a file).
        const QVariant address = row.cells[PMBusCell::Address];
        a = address.isValid() ? quint32(address.toLongLong()) : 0;
        const QVariant rw = row.cells[PMBusCell::RW];
        if (rw.isValid() && (rw.toInt() == PMBusRead || rw.toInt() == PMBusWrite))
            out.Set(FieldRW, rw.toInt());
        // The command: the two digits in the last brackets, else the text as hexadecimal (0 when empty).
        const QString t = row.cells[PMBusCell::Command].toString();
        bool ok = false;
        const int v = t.size() > 2 ? t.mid(t.size() - 3, 2).toInt(&ok, 16) : t.toInt(&ok, 16);
        out.Set(FieldCommand, ok ? (v & 0xFF) : 0);
        if (!row.cells[PMBusCell::Pec].toString().isEmpty())
            out.Set(FieldPec,
                    row.cells[PMBusCell::Error].toString() == QLatin1String("PEC") ? PecInvalid : PecValid);
    }
    out.Set(FieldAddress, a);
    out.Set(FieldNack, (a >> 24) & 1);
    return true;
}

void cPMBusFilter::Compile(PAFieldFilter &out) const
{
    const quint8 *b = m_data;
    using C = PAFieldCondition;
    if (b[F::AddressOn])
        out.Add(C::Equals(FieldAddress, PAGetLE<qint32>(b, F::AddressValue) & 0xFF,
                          PAGetLE<qint32>(b, F::AddressNot) != 0, 0xFF));
    if (b[F::CommandOn])
        out.Add(C::Equals(FieldCommand, PAGetLE<qint32>(b, F::CommandValue), PAGetLE<qint32>(b, F::CommandNot) != 0));
    if (b[F::HideValidPec])
        out.Add(C::Equals(FieldPec, PecValid));
    if (b[F::HideInvalidPec])
        out.Add(C::Equals(FieldPec, PecInvalid));
    if (b[F::HideAckedAddress])
        out.Add(C::Equals(FieldNack, 0).When(FieldFirstRow, 0));
    if (b[F::HideNackedAddress])
        out.Add(C::Equals(FieldNack, 1));
    if (PAGetLE<qint32>(b, F::HideWrite) == PMBusWrite)
        out.Add(C::Equals(FieldRW, PMBusWrite));
    if (PAGetLE<qint32>(b, F::HideRead) == PMBusRead)
        out.Add(C::Equals(FieldRW, PMBusRead));
}

} // namespace pa::modules::pmbus
