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
    if (!cFieldFilterBase::LoadFilter(stored, available))
        return false;
    if (!stored)
        return true;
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
Fields readRow(const PAReportRecord &row, Address *inherited = nullptr)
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
        if (inherited && view.inherited) {
            inherited->present = inherited->valid = true;
            inherited->value = view.headAddress;
            inherited->tenBit = view.headTenBit;
            inherited->nack = view.headNack;
        }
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

bool cI2CFilter::ReadFields(const PARowStore &store, qint64 r, PARowFields &out, QByteArray &scratch) const
{
    I2CPacketView view;
    if (I2CCompactPacketView(*store.At(quint64(r)), view) && (view.hasAddress || view.inherited || !view.count)) {
        // A compact row (a continuation piece carries its packet's address).
        const bool own = view.hasAddress;
        if (own || view.inherited)
            out.Set(FieldAddress, qint64(own ? view.address : view.headAddress));
        out.Set(FieldTenBit, (own ? view.tenBit : view.inherited && view.headTenBit) ? 1 : 0);
        out.Set(FieldNack, (own ? view.nack : view.inherited && view.headNack) ? 1 : 0);
        out.Set(FieldRW, view.rw);
        out.Set(FieldRow, r);
        out.bytes = view.data;
        out.byteCount = view.count;
        return true;
    }
    Address inherited;
    Fields x = readRow(*store.At(quint64(r)), &inherited);
    // A continuation piece of a cut packet is judged by the packet's address:
    // a compact piece carries it, a piece read from cells finds it above.
    Address address = x.address;
    if (!address.present && x.hasData) {
        if (inherited.present) {
            address = inherited;
        } else {
            for (qint64 i = r - 1; i >= 0 && !address.present; --i)
                address = readRow(*store.At(quint64(i))).address;
        }
    }
    if (address.valid)
        out.Set(FieldAddress, qint64(address.value));
    out.Set(FieldTenBit, address.tenBit ? 1 : 0);
    out.Set(FieldNack, address.nack ? 1 : 0);
    out.Set(FieldRW, x.rw);
    out.Set(FieldRow, r);
    if (!x.blob.isEmpty()) {
        scratch = x.blob;   // the bytes stay where the fields point
        x.data = reinterpret_cast<const quint8 *>(scratch.constData()) + 1;
    }
    out.bytes = x.data;
    out.byteCount = x.count;
    return true;
}

quint32 cI2CFilter::WordFields() const
{
    return (1u << FieldAddress) | (1u << FieldTenBit) | (1u << FieldNack) | (1u << FieldRW);
}

bool cI2CFilter::FieldsFromWord(const PAReportRecord &row) const
{
    // The rows ReadFields reads as compact ones (the view is the field word's).
    I2CPacketView view;
    return I2CCompactPacketView(row, view) && (view.hasAddress || view.inherited || !view.count);
}

void cI2CFilter::Compile(PAFieldFilter &out) const
{
    const quint8 *b = m_data;
    using C = PAFieldCondition;
    if (b[F::AddressOn])
        out.Add(C::Equals(FieldAddress, PAGetLE<qint32>(b, F::Address), PAGetLE<qint32>(b, F::AddressNot) != 0, 0xFF)
                    .Needs(FieldAddress)
                    .When(FieldTenBit, 0));
    if (b[F::Address10On])
        out.Add(C::Equals(FieldAddress, PAGetLE<qint32>(b, F::Address10), PAGetLE<qint32>(b, F::Address10Not) != 0,
                          0x3FF)
                    .Needs(FieldAddress)
                    .When(FieldTenBit, 1));
    if (b[F::DataOn]) {
        // A pattern the data cannot hold decides the row: hidden when the
        // condition is negated, shown otherwise.
        const int len = qMin(PAGetLE<qint32>(b, F::PatternLength), 8);
        const bool negate = PAGetLE<qint32>(b, F::DataNot) != 0;
        if (len < 0) {
            // A negative length (a blob written in place) compares no byte: equal.
            out.Add(C::Equals(FieldRow, 0, negate, 0));
        } else {
            out.Add(C::AtLeastBytes(len).Then(C::Next, negate ? C::Hide : C::Show));
            std::vector<quint8> pattern;
            for (int i = 0; i < len; ++i)
                pattern.push_back(quint8(PAGetLE<qint32>(b, F::Pattern + 4 * i)));
            out.Add(C::BytesBegin(pattern, negate));
        }
    }
    out.Add(C::Equals(FieldRW, PAGetLE<qint32>(b, F::HideWrite)));
    out.Add(C::Equals(FieldRW, PAGetLE<qint32>(b, F::HideRead)));
    if (PAGetLE<qint32>(b, F::HideAcked))
        out.Add(C::Equals(FieldNack, 0).When(FieldRow, 0, true));
    if (PAGetLE<qint32>(b, F::HideNacked))
        out.Add(C::Equals(FieldNack, 1));
}

} // namespace pa::modules::i2c
