#pragma once
// The DPCD register database of the DisplayPort AUX module: per register
// address its names (variants) for the DisplayPort and eDP versions and
// channel codings in which they apply, its bit fields and their value texts,
// read once from the embedded table ":/dpaux/dpcd_registers.json" (generated
// by scripts/gen-dpcd-table from pa/modules/dpaux/dpcd/dpcd_registers.txt).
// Also the lookups every reader shares: the version rule, the variant that
// applies, whether a register is shown, the address ranges described by
// their first register, the LTTPR margining aliases, and the address list of
// the filter (the entries without 00081h..0008Fh) with its numbering.
//
// Version masks: DisplayPort bit 0 "DP 1.0" .. bit 9 "DP 2.1a", eDP bit 0
// "eDP 1.2" .. bit 6 "eDP 1.5a"; coding mask 1 8b/10b, 2 128b/132b.
//
// The database is constant once loaded; every function is safe from any thread.

#include <QByteArray>
#include <QString>
#include <QVector>

#include <vector>

namespace pa::modules::dpaux {

struct DpcdRegVariant {
    quint32 dpMask = 0;
    quint32 edpMask = 0;
    quint32 codingMask = 3;
    quint8 flag = 1;
    QByteArray name;
};

struct DpcdFieldDesc {
    quint32 dpMask = 0;
    quint32 edpMask = 0;
    quint32 codingMask = 3;
    qint16 firstByte = 0;
    qint16 lastByte = 0;
    qint16 msb = 0;
    qint16 lsb = 0;
    quint32 unused1 = 0, unused2 = 0xFF, unused3 = 0;
    quint32 format = 0x10;
    QByteArray name;
    int textTable = -1;   // -1: no value texts
};

struct DpcdRegister {
    qint32 address = 0;
    QVector<DpcdRegVariant> variants;
    int fieldList = 0;
};

// Format flags of a field.
enum : quint32 {
    DpcdFmtDecimal = 0x0A,   // both bits: the value in decimal
    DpcdFmtHex = 0x10,
    DpcdFmtText = 0x20,      // the value text beside the value
    DpcdFmtComputed = 0x40,  // a computed text before the number
    DpcdFmtChar = 0x80,      // the value as one character
};

class DpcdDatabase {
public:
    // The program's database, loaded from the embedded table on first use.
    static const DpcdDatabase &instance();
    // Parses a table in the generated JSON form; false (with a message) for a
    // malformed one, which then leaves `out` empty.
    static bool fromJson(const QByteArray &json, DpcdDatabase &out, QString *error = nullptr);

    bool isLoaded() const { return !m_registers.empty(); }
    const QString &loadError() const { return m_error; }
    // The table holds seed data, not the standards' full register map.
    bool isSeed() const { return m_seed; }

    int size() const { return int(m_registers.size()); }
    const DpcdRegister &at(int i) const { return m_registers[size_t(i)]; }
    // The list index of the register at `address`, or -1 (a lookup by address, no scan).
    int find(int address) const;
    const std::vector<DpcdFieldDesc> &fieldList(int list) const;
    // Entry `value` of a value-text table ("RESERVED" where the table is silent).
    const QByteArray &valueText(int table, int value) const;
    int variantCount() const { return m_variantCount; }
    int fieldCount() const { return m_fieldCount; }

    // The filter's address list: the entries in order without 00081h..0008Fh.
    int filterCount() const { return int(m_filterAddresses.size()); }
    int filterAddress(int i) const { return (i >= 0 && i < filterCount()) ? m_filterAddresses[size_t(i)] : -1; }
    // The filter index of an address, or -1.
    int filterIndexOf(int address) const;
    // The mark of the filter list (CRC-32 of its addresses) and of the earlier lists it replaced.
    quint32 listMark() const { return m_listMark; }
    // The addresses of an earlier list with that mark (empty when unknown).
    std::vector<int> earlierList(quint32 mark) const;

private:
    std::vector<DpcdRegister> m_registers;
    std::vector<std::vector<DpcdFieldDesc>> m_fieldLists;
    std::vector<std::vector<QByteArray>> m_texts;
    std::vector<int> m_filterAddresses;
    std::vector<std::pair<quint32, std::vector<int>>> m_earlier;
    quint32 m_listMark = 0;
    int m_variantCount = 0, m_fieldCount = 0;
    bool m_seed = false;
    QString m_error;
};

// The decoder's version state (a DP AUX decoder keeps its own).
struct DpcdVersionState {
    quint32 dpVersionMask = 0x100;
    quint32 edpVersionMask = 0;
    quint32 codingMask = 1;
};

// The masks of a version choice: DP index (above 9 as 9), eDP selected and its
// index (above 6 as 6), coding index (1: 128b/132b, others 8b/10b).
DpcdVersionState DpcdVersionFromChoice(quint32 dpIndex, bool edpSelected, quint32 edpIndex, quint32 codingIndex);

// The version rule for one variant or field record.
inline bool DpcdRecordApplies(quint32 dpMask, quint32 edpMask, quint32 codingMask, const DpcdVersionState &s)
{
    if (s.edpVersionMask && edpMask)
        return (edpMask & s.edpVersionMask) && (codingMask & s.codingMask);
    return (dpMask & s.dpVersionMask) && (codingMask & s.codingMask);
}
// The last variant of entry `index` that applies, 0 when none does.
int DpcdPickVariant(const DpcdDatabase &db, int index, const DpcdVersionState &s);
// Whether the entry at `index` is decoded at all under the state.
bool DpcdIsRegisterShown(const DpcdDatabase &db, int index, const DpcdVersionState &s);
// The start of the address range that holds `address` (sideband buffers,
// receiver parameters, eDP HID, HDCP 1.x and 2.x ports) and the offset into
// it; -1 with offset -1 outside every range.
int DpcdRangeBase(int address, int &offset);
// The address under which the unit conversions treat an LTTPR register.
int DpcdMarginingAlias(int address);

// The earlier numbering of stored filter blobs: 126 inclusive address ranges.
struct DpcdAddressRange {
    int first, last;
};
const std::vector<DpcdAddressRange> &DpcdLegacyAddressRanges();
// The address of index i of the earlier numbering, -1 beyond it (1369 indexes).
int DpcdLegacyAddress(int index);

// {entry count, 8}: the register count and the size of the AUX request command table.
void DpcdRegisterListSize(int out[2]);

} // namespace pa::modules::dpaux
