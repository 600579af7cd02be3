#include "pa/modules/i2c/cI2CFilter.h"

#include "pa/modules/i2c/cPAI2C_FWData.h"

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

namespace {
// The Address cell as the predicate reads it: its hexadecimal digits (three
// for a 10-bit address) and the NACK mark after them.
struct Address {
    bool present = false;   // a non-empty text
    bool nack = false;
    bool valid = false;     // the digits read as a number
    bool tenBit = false;
    quint32 value = 0;
};

struct Fields {
    Address address;
    QByteArray blob;   // the Data cell (plain rows)
    const quint8 *data = nullptr;
    int count = 0;
    bool hasData = false;   // a Data cell longer than its layout byte
    qint32 rw = 0;
};

Address addressFromText(const QString &text)
{
    Address a;
    a.present = !text.isEmpty();
    a.nack = text.contains(QLatin1Char('*'));
    QString digits = text;
    if (digits.endsWith(QLatin1Char('*')))
        digits.chop(1);
    a.value = digits.toUInt(&a.valid, 16);
    a.tenBit = a.valid && digits.size() == 3;
    return a;
}

// A compact packet row is read without making its cells; any other row by its cells.
Fields readRow(const PAReportRecord &row)
{
    Fields x;
    I2CPacketView view;
    if (I2CCompactPacketView(row, view)) {
        x.address.present = x.address.valid = view.hasAddress;
        x.address.nack = view.nack;
        x.address.tenBit = view.tenBit;
        x.address.value = view.address;
        x.data = view.data;
        x.count = view.count;
        x.hasData = view.count > 0;
        x.rw = view.rw;
        return x;
    }
    x.address = addressFromText(row.cells[CellAddress].toString());
    x.blob = row.cells[CellData].toByteArray();
    x.count = x.blob.isEmpty() ? 0 : (x.blob.size() - 1) / 2;
    x.hasData = x.blob.size() > 1;
    x.data = reinterpret_cast<const quint8 *>(x.blob.constData()) + 1;
    const QVariant rw = row.cells[CellRW];
    x.rw = rw.isValid() ? qint32(rw.toLongLong()) : 0;
    return x;
}
} // namespace

quint8 cI2CFilter::RowPredicate(qint64 r, int)
{
    const quint8 *b = m_data;
    if (!b[F::Enabled])
        return 1;
    PARowStore *store = (m_ctx && m_ctx->decoder) ? m_ctx->decoder->RowStore() : nullptr;
    if (!store || r < 0 || r >= store->Count())
        return 1;
    const PAReportRecord *row = store->At(quint64(r));
    const Fields x = readRow(*row);

    // A continuation piece of a cut packet is judged by the packet's address.
    Address address = x.address;
    if (!address.present && x.hasData) {
        for (qint64 i = r - 1; i >= 0 && !address.present; --i)
            address = readRow(*store->At(quint64(i))).address;
    }
    const bool nacked = address.nack;
    const bool valid = address.valid;
    const quint32 v = address.value;
    const bool tenBit = address.tenBit;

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
        const int n = x.count;
        const int len = qMin(PAGetLE<qint32>(b, F::PatternLength), 8);
        const int c = qMin(len, n);
        const bool negate = PAGetLE<qint32>(b, F::DataNot) != 0;
        if (c == 0 || len > n)
            return negate ? 0 : 1;
        bool equal = true;
        for (int i = 0; i < c && equal; ++i)
            equal = x.data[i] == quint8(PAGetLE<qint32>(b, F::Pattern + 4 * i));
        if (equal != negate)
            return 0;
    }
    const qint32 rw = x.rw;
    if (rw == PAGetLE<qint32>(b, F::HideWrite) || rw == PAGetLE<qint32>(b, F::HideRead))
        return 0;
    if (PAGetLE<qint32>(b, F::HideAcked) && r != 0 && !nacked)
        return 0;
    if (PAGetLE<qint32>(b, F::HideNacked) && nacked)
        return 0;
    return 1;
}

} // namespace pa::modules::i2c
