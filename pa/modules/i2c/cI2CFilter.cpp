#include "pa/modules/i2c/cI2CFilter.h"

#include "pa/framework/PAReportRecord.h"
#include "pa/framework/cPAFWData.h"

namespace pa::modules::i2c {

namespace F = I2CFilterField;

namespace {
enum Cell { CellAddress = 1, CellRW = 2, CellData = 3 };
}

bool cI2CFilter::LoadFilter(const void *stored, int available)
{
    if (!stored) {
        ClearFilter(I2CFilterBlobSize);
        return true;
    }
    if (!cProtocolFilter::LoadFilter(stored, available))
        return false;
    quint8 *b = m_data;
    PASetLE<qint32>(b, F::Address, PAGetLE<qint32>(b, F::Address) & 0xFF);
    PASetLE<qint32>(b, F::Address10, PAGetLE<qint32>(b, F::Address10) & 0x3FF);
    for (int off : {int(F::Enabled), int(F::Flag), int(F::AddressOn), int(F::Address10On), int(F::DataOn)})
        b[off] = b[off] ? 1 : 0;
    for (int off : {int(F::AddressNot), int(F::Address10Not), int(F::HideAcked), int(F::HideNacked), int(F::DataNot)})
        PASetLE<qint32>(b, off, PAGetLE<qint32>(b, off) ? 1 : 0);
    if (PAGetLE<qint32>(b, F::HideWrite) != 3)
        PASetLE<qint32>(b, F::HideWrite, 0);
    if (PAGetLE<qint32>(b, F::HideRead) != 2)
        PASetLE<qint32>(b, F::HideRead, 0);
    if (quint32(PAGetLE<qint32>(b, F::PatternLength)) > 8)
        PASetLE<qint32>(b, F::PatternLength, 8);
    for (int i = 0; i < 8; ++i)
        PASetLE<qint32>(b, F::Pattern + 4 * i, PAGetLE<qint32>(b, F::Pattern + 4 * i) & 0xFF);
    return true;
}

quint8 cI2CFilter::RowPredicate(qint64 r, int)
{
    const quint8 *b = m_data;
    if (!b[F::Enabled])
        return 1;
    PARowStore *store = (m_ctx && m_ctx->decoder) ? m_ctx->decoder->RowStore() : nullptr;
    if (!store || r < 0 || r >= store->Count())
        return 1;
    const PAReportRecord *row = store->At(quint64(r));

    // A continuation piece of a cut packet is judged by the packet's address.
    QString a = row->cells[CellAddress].toString();
    const QByteArray data = row->cells[CellData].toByteArray();
    if (a.isEmpty() && data.size() > 1) {
        for (qint64 i = r - 1; i >= 0 && a.isEmpty(); --i)
            a = store->At(quint64(i))->cells[CellAddress].toString();
    }
    const bool nacked = a.contains(QLatin1Char('*'));
    QString digits = a;
    if (digits.endsWith(QLatin1Char('*')))
        digits.chop(1);
    bool valid = false;
    const quint32 v = digits.toUInt(&valid, 16);
    const bool tenBit = valid && digits.size() == 3;

    if (b[F::AddressOn] && valid && !tenBit) {
        const bool same = (v & 0xFF) == quint32(PAGetLE<qint32>(b, F::Address));
        if (same != (PAGetLE<qint32>(b, F::AddressNot) != 0))
            return 0;
    }
    if (b[F::Address10On] && tenBit) {
        const bool same = (v & 0x3FF) == quint32(PAGetLE<qint32>(b, F::Address10));
        if (same != (PAGetLE<qint32>(b, F::Address10Not) != 0))
            return 0;
    }
    if (b[F::DataOn]) {
        const int n = data.isEmpty() ? 0 : (data.size() - 1) / 2;
        const int len = qMin(PAGetLE<qint32>(b, F::PatternLength), 8);
        const int c = qMin(len, n);
        const bool negate = PAGetLE<qint32>(b, F::DataNot) != 0;
        if (c == 0 || len > n)
            return negate ? 0 : 1;
        bool equal = true;
        for (int i = 0; i < c && equal; ++i)
            equal = quint8(data[1 + i]) == quint8(PAGetLE<qint32>(b, F::Pattern + 4 * i));
        if (equal != negate)
            return 0;
    }
    const qint32 rw = row->cells[CellRW].isValid() ? qint32(row->cells[CellRW].toLongLong()) : 0;
    if (rw == PAGetLE<qint32>(b, F::HideWrite) || rw == PAGetLE<qint32>(b, F::HideRead))
        return 0;
    if (PAGetLE<qint32>(b, F::HideAcked) && r != 0 && !nacked)
        return 0;
    if (PAGetLE<qint32>(b, F::HideNacked) && nacked)
        return 0;
    return 1;
}

} // namespace pa::modules::i2c
