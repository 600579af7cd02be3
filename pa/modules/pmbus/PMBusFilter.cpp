// The PMBus row filter: address, command, PEC verdicts, address acknowledge
// and direction conditions, each hiding the rows it matches ("Not" keeps
// only those).

#include "pa/modules/pmbus/PMBusModule.h"

#include "pa/modules/common/I2CFamilyFilter.h"

namespace pa::modules::pmbus {

namespace F = PMBusFilterField;

static_assert(F::HideWrite == 60 && F::HideRead == 64 && F::HideInvalidPec == F::HideValidPec + 1 &&
              F::HideAckedAddress == F::HideValidPec + 2 && F::HideNackedAddress == F::HideValidPec + 3 &&
              PMBusRead == 2 && PMBusWrite == 3 && cPMBusFilter::PecValid == common::FamilyPecValid &&
              cPMBusFilter::PecInvalid == common::FamilyPecInvalid);

cPMBusFilter::cPMBusFilter(PAModuleCtx *ctx) : cFieldFilterBase(ctx, m_data, PMBusFilterBlobSize)
{
    ClearFilter(PMBusFilterBlobSize);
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
        a = common::ReadPlainAddress(row, PMBusCell::Address, PMBusCell::RW, FieldRW, out);
        // The command: the two digits in the last brackets, else the text as hexadecimal (0 when empty).
        const QString t = row.cells[PMBusCell::Command].toString();
        bool ok = false;
        const int v = t.size() > 2 ? t.mid(t.size() - 3, 2).toInt(&ok, 16) : t.toInt(&ok, 16);
        out.Set(FieldCommand, ok ? (v & 0xFF) : 0);
        common::SetPlainPecVerdict(row, PMBusCell::Pec, PMBusCell::Error, FieldPec, out);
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
    common::AddPecAckDirection(out, b, F::HideValidPec, {FieldPec, FieldNack, FieldFirstRow, FieldRW});
}

} // namespace pa::modules::pmbus
