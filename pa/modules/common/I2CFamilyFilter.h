#pragma once
// What the row filters of the SMBus family (SMBus, PMBus) share: the hide
// conditions on the PEC verdict, the address acknowledge and the direction,
// and the PEC verdict of a row read from a file. Their blobs keep the
// direction at 60 (i32, 3 hides write rows) and 64 (i32, 2 hides read rows)
// and the four hide bytes (valid PEC, invalid PEC, acknowledged address, not
// acknowledged address) one after the other.

#include "pa/framework/PAFieldFilter.h"
#include "pa/framework/PAReportRecord.h"

namespace pa::modules::common {

// The filter's field numbers the conditions read.
struct I2CFamilyFilterFields {
    int pec;        // 1 valid, 2 invalid; unset without a PEC
    int nack;       // the address byte's acknowledge (1: not acknowledged)
    int firstRow;   // 1 on the table's first row
    int rw;         // 2 read, 3 write
};
constexpr int FamilyPecValid = 1;
constexpr int FamilyPecInvalid = 2;

// Adds the blob's PEC, acknowledge and direction conditions; `hideFlags` is
// the offset of the first of the four hide bytes.
inline void AddPecAckDirection(PAFieldFilter &out, const quint8 *blob, int hideFlags, const I2CFamilyFilterFields &f)
{
    using C = PAFieldCondition;
    constexpr int HideWrite = 60, HideRead = 64, Read = 2, Write = 3;
    if (blob[hideFlags])
        out.Add(C::Equals(f.pec, FamilyPecValid));
    if (blob[hideFlags + 1])
        out.Add(C::Equals(f.pec, FamilyPecInvalid));
    if (blob[hideFlags + 2])
        out.Add(C::Equals(f.nack, 0).When(f.firstRow, 0));
    if (blob[hideFlags + 3])
        out.Add(C::Equals(f.nack, 1));
    if (PAGetLE<qint32>(blob, HideWrite) == Write)
        out.Add(C::Equals(f.rw, Write));
    if (PAGetLE<qint32>(blob, HideRead) == Read)
        out.Add(C::Equals(f.rw, Read));
}

// The Address cell's number of a row of plain cells (0 without one), and its
// direction into `rwField` where the RW cell holds a read or write code.
inline quint32 ReadPlainAddress(const PAReportRecord &row, int addressCell, int rwCell, int rwField, PARowFields &out)
{
    const QVariant address = row.cells[addressCell];
    const QVariant rw = row.cells[rwCell];
    if (rw.isValid() && (rw.toInt() == 2 || rw.toInt() == 3))
        out.Set(rwField, rw.toInt());
    return address.isValid() ? quint32(address.toLongLong()) : 0;
}

// The PEC verdict of a row of plain cells: none without a PEC cell text,
// invalid where the Error cell reads "PEC".
inline void SetPlainPecVerdict(const PAReportRecord &row, int pecCell, int errorCell, int pecField, PARowFields &out)
{
    if (!row.cells[pecCell].toString().isEmpty())
        out.Set(pecField, row.cells[errorCell].toString() == QLatin1String("PEC") ? FamilyPecInvalid : FamilyPecValid);
}

} // namespace pa::modules::common
