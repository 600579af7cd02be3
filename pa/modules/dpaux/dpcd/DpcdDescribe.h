#pragma once
// Decoding of native DPCD accesses: which register each byte of an access
// belongs to under the chosen DisplayPort or eDP version and the channel
// coding in use, its name, each applying bit field with its value, the
// value's meaning and, for some registers, a computed physical value.
//
// The decoding of a byte yields lines (a header line and one line per field,
// or one line for a vendor byte); a line keeps what its text is made from,
// so that a table row can hold the line and make its texts when read
// (DpcdLineTexts), and the text of a whole access is the lines' texts joined
// (DpcdDescribeAccess).

#include "pa/modules/dpaux/dpcd/DpcdDatabase.h"

#include <QString>

#include <algorithm>

namespace pa::modules::dpaux {

// What the decoding carries from one byte to the next within a capture.
struct DpcdDecodeState : DpcdVersionState {
    int dfpDetailedCapInfo = -1;   // -1 at the start (counts as set), then bit 4 of the last 00005h byte
    int dfpPortType[16];           // per downstream port: -1 or the port-type index 0..4
    int marginingRegister = 0;     // 0, 0x2308 or 0x230A: the last margining control register seen
    DpcdDecodeState() { resetCapture(); }
    void resetCapture()
    {
        dfpDetailedCapInfo = -1;
        for (int &t : dfpPortType)
            t = -1;
        marginingRegister = 0;
    }
};

struct DpcdLine {
    enum Kind : quint8 { Header, Field, Vendor, Plain };
    Kind kind = Header;
    int address = 0;     // the byte's address
    int described = 0;   // the register it is described by (a range's start, a per-type entry ...)
    int value = 0;       // the byte
    int index = 0;       // port, slot or region number, -1 or 0
    int extra = 0;       // LTTPR number, a capability byte's real address, or 0
    int offset = -1;     // offset into an address range, -1 outside one
    int reg = -1;        // list index of the register (Header, Field, Plain)
    int variant = 0;     // its variant (Header, Plain)
    int field = -1;      // place in its field list (Field)
    int margining = 0;   // the margining register the line's computed text was made with
};

// Describes one byte (address, value, index, extra) into `out` (a callable
// taking a const DpcdLine &); answers false when a field's bounds are invalid
// (the lines made so far stand).
template <class Out> bool DpcdDescribeOne(DpcdDecodeState &st, int address, int value, int index, int extra, Out &&out);

// The byte dispatch of a native access: byte at `address` with `value`. The
// text form (`skipSideband`) leaves the sideband message buffers out; the
// table rows describe them through their address ranges.
template <class Out> bool DpcdDispatchByte(DpcdDecodeState &st, int address, int value, bool skipSideband, Out &&out);

// The texts of a line: the first ("Description"), and the second
// ("Description2": the value text, or the hexadecimal value of a vendor byte).
void DpcdLineTexts(const DpcdLine &line, QString &first, QString &second);
// The line as the text form writes it, ended by "\n".
QString DpcdLineText(const DpcdLine &line);

// The text of one byte (header and field lines); null when a field's bounds are invalid.
QString DpcdDescribeByteText(DpcdDecodeState &st, int address, int value, int index, int extra);
// The text of a whole native access: `bytes` holds the request header (4
// bytes) and the written data, or the reply command (1 byte) and the read
// data. Empty without data bytes; null when a data byte lies at index 256
// or beyond.
QString DpcdDescribeAccess(DpcdDecodeState &st, bool isReply, int startAddress, const uchar *bytes, int length);

// ---- implementation of the templates ------------------------------------------------------

namespace detail {
// Bits top..lsb of a value; -1 for a negative bound.
inline qint64 dpcdBits(int value, int top, int lsb)
{
    if (top < 0 || lsb < 0)
        return -1;
    if (top > 31)
        top = 31;
    const quint64 v = quint32(value);
    return qint64((v >> lsb) & ((quint64(1) << (top - lsb + 1)) - 1));
}
int dfpTypeIndex(int v);
int vendorLimit(quint32 dpMask);
} // namespace detail

template <class Out> bool DpcdDescribeOne(DpcdDecodeState &st, int a, int v, int n, int w, Out &&out)
{
    const DpcdDatabase &db = DpcdDatabase::instance();
    DpcdLine line;
    line.address = a;
    line.value = v;
    int off = -1;
    int h = a;
    const int base = DpcdRangeBase(a, off);
    if (base >= 0) {
        h = base;
        n = 0;
        w = 0;
    }
    line.described = h;
    line.index = n;
    line.extra = w;
    line.offset = off;
    if (a >= 0x300 && a <= 0x5FF && (a & 0xFF) >= detail::vendorLimit(st.dpVersionMask)) {
        line.kind = DpcdLine::Vendor;
        out(const_cast<const DpcdLine &>(line));
        return true;
    }
    const int j = db.find(h);
    if (j < 0 || !DpcdIsRegisterShown(db, j, st))
        return true;
    line.reg = j;
    line.variant = DpcdPickVariant(db, j, st);
    const int alias = DpcdMarginingAlias(h);
    if (alias >= 0xF0049 && alias <= 0xF005F) {
        line.kind = DpcdLine::Plain;
        out(const_cast<const DpcdLine &>(line));
        return true;
    }
    line.kind = DpcdLine::Header;
    out(const_cast<const DpcdLine &>(line));
    const std::vector<DpcdFieldDesc> &fields = db.fieldList(db.at(j).fieldList);
    const int count = int(std::min<size_t>(fields.size(), 3000));
    for (int i = 0; i < count; ++i) {
        const DpcdFieldDesc &f = fields[size_t(i)];
        if (!DpcdRecordApplies(f.dpMask, f.edpMask, f.codingMask, st))
            continue;
        if (h == 0x80 && f.name == "NON_EDID_DFPX_ATTR" && (v & 7) != 4)
            continue;
        if (h == 0x2C1 && f.msb == 7 && n >= 2)
            continue;
        const int top = f.msb + 8 * (f.lastByte - f.firstByte);
        if (detail::dpcdBits(v, top, f.lsb) < 0)
            return false;
        if (alias == 0x2308 || alias == 0x230A)
            st.marginingRegister = alias;
        line.kind = DpcdLine::Field;
        line.field = i;
        line.margining = st.marginingRegister;
        out(const_cast<const DpcdLine &>(line));
    }
    return true;
}

template <class Out> bool DpcdDispatchByte(DpcdDecodeState &st, int a, int v, bool skipSideband, Out &&out)
{
    if (a == 0x00005)
        st.dfpDetailedCapInfo = (v >> 4) & 1;
    if (a >= 0x002C1 && a <= 0x002FF)
        return DpcdDescribeOne(st, 0x002C1, v, a - 0x002C0, 0, out);
    if (a >= 0x03100 && a <= 0x0317F)
        return DpcdDescribeOne(st, 0x03100, v, a - 0x03100, 0, out);
    if (skipSideband && a >= 0x01000 && a <= 0x017FF)
        return true;
    if (a >= 0x00741 && a <= 0x0074F)
        return DpcdDescribeOne(st, 0x00741, v, a - 0x00741, 0, out);
    if (a >= 0x00080 && a <= 0x0008F) {
        const int n = a - 0x80;
        if (st.dfpDetailedCapInfo != 0 && st.dpVersionMask != 2) {
            const int port = n / 4, byte = n % 4;
            if (byte == 0) {
                st.dfpPortType[port] = detail::dfpTypeIndex(v);
                return DpcdDescribeOne(st, 0x00080, v, port, a, out);
            }
            const int t = st.dfpPortType[port];
            if (t < 0)
                return true;
            return DpcdDescribeOne(st, 0x80 + 3 * t + byte, v, port, a, out);
        }
        st.dfpPortType[n] = detail::dfpTypeIndex(v);
        return DpcdDescribeOne(st, 0x00080, v, n, a, out);
    }
    if (a == 0x00009 || a == 0x0000B || a == 0x02009 || a == 0x0200B || a == 0x00063)
        return DpcdDescribeOne(st, a, v, -1, 0, out);
    if (a >= 0xF0010 && a <= 0xF028F) {
        const int k = (a - 0xF0010) / 0x50 + 1;
        const int r = (a - 0xF0010) % 0x50;
        if (r <= 0x2C || r >= 0x39)
            return DpcdDescribeOne(st, a, v, 0, k, out);
    }
    if (a == 0x00108) {
        if (v == 1 || v == 2)
            st.codingMask = quint32(v);
        return DpcdDescribeOne(st, a, v, 0, 0, out);
    }
    if (a > 0xFFFFF)
        return true;
    return DpcdDescribeOne(st, a, v, 0, 0, out);
}

} // namespace pa::modules::dpaux
