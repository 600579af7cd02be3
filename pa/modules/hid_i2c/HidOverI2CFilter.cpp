// The HID over I2C row filter: read and write transactions, HID descriptor
// rows and report descriptor rows hidden on request.

#include "pa/modules/hid_i2c/HidOverI2CModule.h"

#include <QMutexLocker>

namespace pa::modules::hid_i2c {

namespace F = HidFilterField;

namespace {

// The names are the Field texts without their "(%04X)" part, so a row matches whatever value it
// shows.
const char *const kHidDescNames[] = {
    "HID Descriptor Address", "wHIDDescLength",   "bcdVersion",       "wReportDescLength", "wReportDescRegister",
    "wInputRegister",         "wMaxInputLength",  "wOutputRegister",  "wMaxOutputLength",  "wCommandRegister",
    "wDataRegister",          "wVendorID",        "wProductID",       "wVersionID",        "RESERVED",
};

// Substring match, case-sensitive, over the first 255 characters of the cell; a name that starts
// later in a long text does not count.
bool namesHidDescriptor(const QString &field)
{
    const QString head = field.left(255);
    for (const char *name : kHidDescNames)
        if (head.contains(QLatin1String(name)))
            return true;
    return false;
}

// Gives 0 for "no direction here": an empty cell, text that is not a number, or a code other than
// HidRead and HidWrite. plainRowRw relies on that 0 to keep the direction of the rows above.
qint32 cellRw(const PAReportRecord &row)
{
    const QVariant v = row.cells[HidCell::RW];
    if (!v.isValid())
        return 0;
    const qint64 rw = v.toLongLong();
    return (rw == HidRead || rw == HidWrite) ? qint32(rw) : 0;
}

} // namespace

bool cHIDOverI2CFilter::LoadFilter(const void *stored, int available)
{
    {
        // The index is built per store while rows are filtered, so loading a filter drops it. The
        // inner block releases the lock before the base class loads.
        QMutexLocker lock(&m_indexLock);
        m_rwIndex.clear();
        m_indexStore = nullptr;
        m_indexRw = 0;
    }
    return cFieldFilterBase::LoadFilter(stored, available);
}

qint32 cHIDOverI2CFilter::plainRowRw(const PARowStore &store, qint64 row) const
{
    // The RW of a row is the last RW cell at or above it: the rows of a
    // transaction part carry it in their first row only.
    QMutexLocker lock(&m_indexLock);
    const qint64 n = store.Count();
    // Start over when another store is asked about, or when this one now holds fewer rows than
    // were indexed.
    if (m_indexStore != &store || qint64(m_rwIndex.size()) > n) {
        m_rwIndex.clear();
        m_indexStore = &store;
        m_indexRw = 0;
    }
    // Extends the index just far enough to cover the row asked for, so rows already indexed are
    // not read again. Directions write, none, none, read are stored as write, write, write, read.
    while (qint64(m_rwIndex.size()) <= row && qint64(m_rwIndex.size()) < n) {
        const PAReportRecord &r = *store.At(quint64(m_rwIndex.size()));
        HidRowView view;
        qint32 rw = 0;
        if (HidCompactRowView(r, view))
            rw = view.segmentRead ? HidRead : HidWrite;
        else
            rw = cellRw(r);
        if (rw)
            m_indexRw = rw;
        // m_indexRw outlives the call, so a later extension goes on with the direction of the last
        // indexed row.
        m_rwIndex.push_back(quint8(m_indexRw));
    }
    return row < qint64(m_rwIndex.size()) ? m_rwIndex[size_t(row)] : 0;
}

bool cHIDOverI2CFilter::ReadFields(const PARowStore &store, qint64 r, PARowFields &out, QByteArray &) const
{
    const PAReportRecord &row = *store.At(quint64(r));
    HidRowView view;
    // Compact rows carry the direction and the row kind as codes; no cell text has to be built for
    // them. FieldRW stays unset for a plain row with no direction at or above it.
    if (HidCompactRowView(row, view)) {
        out.Set(FieldRW, view.segmentRead ? HidRead : HidWrite);
        out.Set(FieldHidDesc, (view.kind == HidRowKind::HidDescAddress || view.kind == HidRowKind::HidDescField));
        out.Set(FieldReportDesc,
                (view.kind == HidRowKind::ReportDescAddress || view.kind == HidRowKind::ReportItem));
        return true;
    }
    // A row of plain cells (read from a file).
    if (const qint32 rw = plainRowRw(store, r))
        out.Set(FieldRW, rw);
    out.Set(FieldHidDesc, namesHidDescriptor(row.cells[HidCell::Field].toString()) ? 1 : 0);
    // An exact comparison, against the text compactCell gives for both the address row and the
    // item rows of a report descriptor.
    out.Set(FieldReportDesc, row.cells[HidCell::Information].toString() == QLatin1String("Report Descriptor"));
    return true;
}

// Each option that is set adds one condition on the values ReadFields supplies. The two direction
// options count only when they hold the direction code itself, the other four when they are
// nonzero.
void cHIDOverI2CFilter::Compile(PAFieldFilter &out) const
{
    const quint8 *b = m_data;
    using C = PAFieldCondition;
    if (PAGetLE<qint32>(b, F::HideWrite) == HidWrite)
        out.Add(C::Equals(FieldRW, HidWrite));
    if (PAGetLE<qint32>(b, F::HideRead) == HidRead)
        out.Add(C::Equals(FieldRW, HidRead));
    if (PAGetLE<qint32>(b, F::HideReportDesc))
        out.Add(C::Equals(FieldReportDesc, 1));
    if (PAGetLE<qint32>(b, F::HideNotReportDesc))
        out.Add(C::Equals(FieldReportDesc, 0));
    if (PAGetLE<qint32>(b, F::HideHidDesc))
        out.Add(C::Equals(FieldHidDesc, 1));
    if (PAGetLE<qint32>(b, F::HideNotHidDesc))
        out.Add(C::Equals(FieldHidDesc, 0));
}

} // namespace pa::modules::hid_i2c
