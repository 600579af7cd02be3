/*
 * Checks Modbus frames, holds the decoder's settings and filter, counts statistics and builds the
 * detail text of a row. The settings blob is validated and then turned into decode records or a
 * firmware block. Statistics arrive as packed notes; countNotes sorts them into a tree of ten
 * items, five per direction, while keys new to the tree wait in a pending list until Settle
 * appends them as children. A generation number ties notes and key indexes to the tree they were
 * made for, so a reset discards both. Row details from the store and from a single record share
 * one formatter.
 */
#include "pa/modules/modbus/MODBUSModule.h"

#include "pa/framework/PADetailText.h"

#include "pa/modules/common/ModuleKit.h"
#include "pa/modules/common/SerialBusParam.h"

#include <QtEndian>

#include <cstring>

namespace pa::modules::modbus {

namespace F = MODBUSParamField;
namespace FF = MODBUSFilterField;

namespace {

#define MB_COL(kind, fmt, title, width, mark) PAColumnDesc{kind, fmt, title, width, mark, {0, 0, 0}}
// Columns() hands out this table without a count; the last entry, with kind 0 and an empty title,
// closes it.
const PAColumnDesc kCols[] = {
    MB_COL(1, 2, "Timestamp (h:m:s.ms.us.ns dur)", 280, 0), MB_COL(2, 1, "Status", 120, 0),
    MB_COL(3, 1, "Address(h)", 100, 0),   MB_COL(3, 1, "Function(h)", 100, 0), MB_COL(2, 1, "Data(h)", 280, 1),
    MB_COL(2, 1, "ASCII", 180, 0),        MB_COL(3, 1, "CRC(h)/LRC+End", 150, 0), MB_COL(2, 1, "Parity error", 110, 0),
    MB_COL(2, 1, "Information", 100, 0),  PAColumnDesc{0, 0, "", 0, 0, {0, 0, 0}}};
#undef MB_COL

// Only digits and upper-case A to F are converted. Any other character comes back unchanged, with
// no sign of failure, so a caller that needs to know must test the character itself.
quint8 nibble(quint8 c)
{
    if (c >= '0' && c <= '9')
        return quint8(c - '0');
    if (c >= 'A' && c <= 'F')
        return quint8(c - 'A' + 10);
    return c;
}

} // namespace

namespace {
// The reflected CRC-16 (polynomial 0xA001) up to eight bytes at a time:
// slice k holds what a byte value does to the register when k bytes follow it.
struct ModbusCrcSlices {
    quint16 slice[8][256];
    ModbusCrcSlices()
    {
        for (int i = 0; i < 256; ++i) {
            quint16 c = quint16(i);
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? quint16((c >> 1) ^ 0xA001) : quint16(c >> 1);
            // Slice 0 is the usual one-byte table: index 1 goes through eight shifts and ends as
            // 0xC0C1.
            slice[0][i] = c;
        }
        // Each further slice pushes the previous entry through one more zero byte, so slice k - 1
        // must be complete before slice k is started.
        for (int k = 1; k < 8; ++k)
            for (int i = 0; i < 256; ++i)
                slice[k][i] = quint16((slice[k - 1][i] >> 8) ^ slice[0][slice[k - 1][i] & 0xFF]);
    }
};
// Filled during static initialization, so ModbusCrc16 must not be called from the initializer of a
// static object in another source file, where the order is not fixed.
const ModbusCrcSlices kCrcSlices;
} // namespace

namespace {
// The register after k bytes (k <= 8) in one step: each byte, with the
// register's bytes over the first two, goes through the slice of the bytes
// that follow it, and the lookups do not wait for each other.
template <int K> quint32 crcStep(const quint8 *bytes, quint32 crc)
{
    const auto &t = kCrcSlices.slice;
    quint64 x = crc;
    if (K == 8) {
        x ^= qFromLittleEndian<quint64>(bytes);
    } else {
        for (int j = 0; j < K; ++j)
            x ^= quint64(bytes[j]) << (8 * j);
    }
    // With one byte only the low half of the register meets data; the high half just moves down.
    // From two bytes on, both halves are already folded into x and nothing is left over.
    quint32 out = K == 1 ? crc >> 8 : 0;
    for (int j = 0; j < K; ++j)
        out ^= t[K - 1 - j][(x >> (8 * j)) & 0xFF];
    return out;
}
} // namespace

// Starts from 0xFFFF, which is also the result for n = 0. Whole blocks of eight go first and the
// switch takes the remainder: 13 bytes are one step of eight and one of five.
quint16 ModbusCrc16(const quint8 *bytes, int n)
{
    quint32 crc = 0xFFFF;
    int i = 0;
    for (; i + 8 <= n; i += 8)
        crc = crcStep<8>(bytes + i, crc);
    // The rest (up to seven bytes) in one step as well.
    switch (n - i) {
    case 7: crc = crcStep<7>(bytes + i, crc); break;
    case 6: crc = crcStep<6>(bytes + i, crc); break;
    case 5: crc = crcStep<5>(bytes + i, crc); break;
    case 4: crc = crcStep<4>(bytes + i, crc); break;
    case 3: crc = crcStep<3>(bytes + i, crc); break;
    case 2: crc = crcStep<2>(bytes + i, crc); break;
    case 1: crc = crcStep<1>(bytes + i, crc); break;
    default: break;
    }
    return quint16(crc);
}

// The CRC is sent low byte first. For 01 03 00 00 00 0A the register ends as 0xCDC5, so the frame
// must close with C5 CD. Fewer than two bytes cannot hold a CRC and fail.
bool ModbusCheckCrc(const quint8 *bytes, int n)
{
    if (n < 2)
        return false;
    const quint16 crc = ModbusCrc16(bytes, n - 2);
    return bytes[n - 2] == (crc & 0xFF) && bytes[n - 1] == (crc >> 8);
}

// Expects a whole ASCII frame: start character, hex pairs, two LRC digits, CR and LF, hence at
// least five characters. The first character is skipped without being checked.
bool ModbusCheckLrc(const quint8 *chars, int n)
{
    if (n < 5)
        return false;
    quint8 sum = 0;
    for (int i = 1; i + 1 <= n - 5; i += 2)
        sum = quint8(sum + quint8((nibble(chars[i]) << 4) | nibble(chars[i + 1])));
    // The LRC is the two's complement of the byte sum. In ":1103006B00037E" plus CR LF the pairs
    // add up to 0x82, and 0x100 - 0x82 = 0x7E matches the digits sent.
    const quint8 lrc = quint8(-sum);
    const quint8 sent = quint8((nibble(chars[n - 4]) << 4) | nibble(chars[n - 3]));
    return sent == lrc && chars[n - 2] == 0x0D && chars[n - 1] == 0x0A;
}

// ---- settings ---------------------------------------------------------------------------

cMODBUSParam::cMODBUSParam()
{
    SetDefaults();
}

void cMODBUSParam::SetDefaults()
{
    ResetBlob();
    m_data[PAParam::PortFlag] = 0;
    PASetLE<quint16>(m_data, PAParam::ProbeThreshold, 1600);
    SetSampleRate(5000000);
    SetBitRate(9600);
    m_data[PAParam::TraceFlag] = 1;
    PASetLE<quint16>(m_data, PAParam::ChannelMask, 0x000F);
    SetField(F::Selector, 5);
    SetField(F::Baud, 9600);
    SetField(F::DataBits, 4);
    SetField(F::TxChannel, 0);
    SetField(F::RxChannel, 1);
    SetField(F::TimeOut, 1000);
}

// Both builders below call this before reading fields, and they rely on the ranges: a Selector of
// at most 7 keeps 1 << Selector within one byte, and DataBits of at most 12 fits the bits above
// position 21. The two break flags are reduced to 0 or 1.
void cMODBUSParam::Validate()
{
    BoundField(F::Selector, 0, 7, 5);
    BoundField(F::Baud, 1, 100000000, 9600);
    BoundField(F::Mode, 0, 2, 0);
    BoundField(F::DataBits, 0, 12, 4);
    BoundField(F::Parity, 0, 2, 0);
    BoundField(F::StopBits, 0, 2, 0);
    BoundField(F::Polarity, 0, 1, 0);
    BoundField(F::TxChannel, 0, 15, 0);
    BoundField(F::RxChannel, 0, 15, 1);
    BoundField(F::RowLength, 0, MODBUSMaxChars / 8, 2);
    BoundField(F::TimeOut, 0, 3600000, 1000);
    BoundField(F::Interface, 0, 1, 0);
    m_data[F::BreakOn] = m_data[F::BreakOn] ? 1 : 0;
    m_data[F::BreakPair] = m_data[F::BreakPair] ? 1 : 0;
}

// The stamp tells whether the row-break fields were ever written in this layout. Without it they
// are reset to no break and a row length of 2, then stamped, so a second call changes nothing.
void cMODBUSParam::RepairRowBreak()
{
    if (Field(F::Stamp) == MODBUSRowStamp)
        return;
    SetField(F::RowBreakReserved, 0);
    SetField(F::RowLength, 2);
    m_data[F::BreakOn] = 0;
    m_data[F::BreakPair] = 0;
    SetField(F::Delimiter1, 0);
    SetField(F::Delimiter2, 0);
    SetField(F::Stamp, MODBUSRowStamp);
}

// With the port flag set the Interface field decides and the channels are ignored. Otherwise two
// wires means that both directions share one channel, for example Tx and Rx both on 3.
bool cMODBUSParam::TwoWire() const
{
    if (m_data[PAParam::PortFlag])
        return Field(F::Interface) == 0;
    return Field(F::TxChannel) == Field(F::RxChannel);
}

bool cMODBUSParam::LoadParam(const void *stored, int available)
{
    // No stored block is not an error: the defaults are taken and the load counts as successful.
    if (!stored) {
        SetDefaults();
        return true;
    }
    SetBitRate(quint32(qMax(Field(F::Baud), 0)));
    SetSampleRate(5000000);
    return cModuleParam::LoadParam(stored, available);
}

// Returns the number of records written: one for a two-wire bus, where both directions share a
// line, otherwise what CopyTxRxRecords reports for the Tx and Rx pair. The records are built in a
// zeroed local array, so offsets not set here go out as 0.
qint32 cMODBUSParam::BuildDecodeSettings(PAModuleCtx *, void *buffer, int capacity, char **names, char *display)
{
    Validate();
    const bool port = m_data[PAParam::PortFlag] != 0;
    const bool twoWire = TwoWire();
    quint32 flags = Field(F::Mode) == 2 ? 0x100 : 0x40000;
    if (Field(F::Polarity))
        flags |= 0x200;
    if (Field(F::Parity) == 1)
        flags |= 0x4000;
    else if (Field(F::Parity) == 2)
        flags |= 0x8000;
    // DataBits sits from bit 21 up. Mode 0 with normal polarity, no parity and DataBits 4 gives
    // 0x40000 + 0x100000 + 0x800000 = 0x940000.
    flags |= 0x100000 | (quint32(Field(F::DataBits)) << 21);
    const int count = twoWire ? 1 : 2;
    quint8 records[2 * PADecodeSettingSize];
    std::memset(records, 0, sizeof(records));
    for (int r = 0; r < count; ++r) {
        quint8 *rec = records + r * PADecodeSettingSize;
        rec[0] = 1;
        PASetLE<quint32>(rec, 1, quint32(Field(F::Baud)));
        PASetLE<quint32>(rec, 5, twoWire ? 0x86540010u : 0x54320010u);
        PASetLE<quint32>(rec, 9, flags);
        rec[129] = 1;
        PASetLE<quint16>(rec, 130, 1);
        // With the port flag set the channels are fixed at 4 and 5, whatever the user's Tx and Rx
        // fields say; BuildFwBlock uses 14 and 15 for the same case.
        const qint32 channel = r == 0 ? (port ? 4 : Field(F::TxChannel)) : (port ? 5 : Field(F::RxChannel));
        PASetLE<quint16>(rec, 134, quint16(channel));
        PASetLE<quint16>(rec, 390, 1);
    }
    common::NameTxRxDecoders(names, display, "Modbus", count == 2);
    if (twoWire) {
        if (!buffer || capacity < PADecodeSettingSize / 2)
            return 0;
        std::memcpy(buffer, records, size_t(qMin(capacity, PADecodeSettingSize)));
        return 1;
    }
    return common::CopyTxRxRecords(buffer, capacity, records);
}

// Returns a pointer to the member buffer, not a copy: the next call overwrites it, and it lives
// only as long as this object.
const quint8 *cMODBUSParam::BuildFwBlock()
{
    Validate();
    std::memset(m_fw, 0, sizeof(m_fw));
    const bool port = m_data[PAParam::PortFlag] != 0;
    AddChannelMask(port ? 14 : Field(F::TxChannel), reinterpret_cast<quint16 *>(m_fw));
    AddChannelMask(port ? 15 : Field(F::RxChannel), nullptr);
    // The selector becomes a one-hot byte: 5 is written as 0x20.
    m_fw[129] = quint8(1u << Field(F::Selector));
    m_fw[110] = quint8(Field(F::Polarity));
    common::WriteSerialFrameBytes(m_fw, quint32(SamplesPerBit()), quint32(SamplesPerBit()) / 2, Field(F::DataBits),
                                  Field(F::Parity), Field(F::StopBits));
    return m_fw;
}

// ---- filter -------------------------------------------------------------------------------

bool cMODBUSFilter::ReadFields(const PARowStore &store, qint64 r, PARowFields &out, QByteArray &) const
{
    // A row without keys returns false before anything is set. Otherwise the i-th address and
    // function go into field slots FieldAddress + i and FieldFunction + i, the same numbering that
    // Compile uses for its conditions.
    ModbusRowKeys keys;
    if (!ModbusKeysOfRow(store, r, keys))
        return false;
    for (int i = 0; i < keys.addressCount; ++i)
        out.Set(FieldAddress + i, keys.address[i]);
    for (int i = 0; i < keys.functionCount; ++i)
        out.Set(FieldFunction + i, keys.function[i]);
    return true;
}

void cMODBUSFilter::Compile(PAFieldFilter &out) const
{
    // A list value stands in a text as its two hexadecimal digits: only the
    // values of a byte can.
    auto values = [this](int countAt, int listAt) {
        // A set makes duplicates in the list harmless and lets values outside 0 to 255 drop out.
        std::bitset<256> set;
        // The count comes from a stored blob: never past the list.
        const qint32 n = qBound(0, PAGetLE<qint32>(m_data, countAt), MODBUSFilterValueCount);
        for (int i = 0; i < n; ++i) {
            const qint32 v = PAGetLE<qint32>(m_data, listAt + 4 * i);
            if (v >= 0 && v < 256)
                set.set(size_t(v));
        }
        return set;
    };
    const std::bitset<256> addresses = values(FF::AddressCount, FF::Addresses);
    const std::bitset<256> functions = values(FF::FunctionCount, FF::Functions);
    // The same set is tested against slots 0 to 2. An empty set adds no condition, so a list that
    // holds no usable value does not restrict that field.
    for (int i = 0; i < 3; ++i) {
        if (addresses.any())
            out.Add(PAFieldCondition::ValueOf(FieldAddress + i, addresses));
        if (functions.any())
            out.Add(PAFieldCondition::ValueOf(FieldFunction + i, functions));
    }
}

// ---- statistics ---------------------------------------------------------------------------

cMODBUSStat::cMODBUSStat(PAModuleCtx *ctx) : cProtocolStat(ctx), m_notes(new StepNote[NoteRoom]())
{
    // Room for the keys of a usual bus, taken once (clear keeps it).
    for (auto &dir : m_keys)
        for (Keys &keys : dir) {
            keys.tree.reserve(64);
            keys.pending.reserve(64);
        }
    ResetTree();
}

cMODBUSStat::~cMODBUSStat()
{
    // The sub-lists are allocated with new in buildTree and belong to the tree, so they are freed
    // here, under the lock.
    QMutexLocker lock(&m_mutex);
    FreeStatTree(m_working);
}

// Lays out two blocks of five items: the direction's root at 5 * d, then Addr, Function, CRC Error
// and Timing Error at offsets 1 to 4. The counting methods index by this layout, and child 0 of
// every sub-list is a placeholder. ResetTree calls it with the mutex held.
void cMODBUSStat::buildTree()
{
    FreeStatTree(m_working);
    for (auto &dir : m_keys)
        for (Keys &keys : dir)
            keys.clear();
    // A deliberately different generation makes the next settleKeys read the key indexes again
    // from the new tree.
    m_keysGeneration = m_treeGeneration - 1;
    for (int d = 0; d < 2; ++d) {
        m_working.append(common::MakeStatItem(qint16(d + 1), d ? "Response" : "Request", 0, 0, 0, 4));
        const struct {
            qint16 id;
            const char *name;
            qint16 placeholderId;
            const char *placeholder;
        } items[4] = {{3, "Addr", 7, "Addr"}, {4, "Function", 4, "Function"}, {5, "CRC Error", 9, "CRC Error"},
                      {6, "Timing Error", 10, "Timing Error"}};
        for (const auto &it : items) {
            PTC_STAT s = common::MakeStatItem(it.id, it.name, 0, 0, 0, 0);
            s.subList = new PTC_STAT_LIST;
            s.subList->append(common::MakeStatItem(it.placeholderId, it.placeholder, 0, 0, 0, 0));
            m_working.append(s);
        }
    }
}

void cMODBUSStat::ResetTree()
{
    QMutexLocker lock(&m_mutex);
    // The notes would be counted into the tree emptied here: they go with it.
    m_noteCount = 0;
    buildTree();
}

void cMODBUSStat::Note(NoteOp op, int d, qint32 row, quint32 a, quint32 b)
{
    StatLock lock(this);
    NoteHeld(op, d, row, a, b);
}

// A note's op word holds the operation in bits 0 to 6, the direction in bit 7 and the low 24 bits
// of the tree generation above: 0x583 is operation 3, direction 1, generation 5.
void cMODBUSStat::countNotes()
{
    const int count = m_noteCount;
    m_noteCount = 0;
    const quint32 generation = m_treeGeneration & 0xFFFFFFu;
    for (int i = 0; i < count; ++i) {
        const StepNote &n = m_notes[i];
        // A reset the page asked for emptied the tree after the note (a new
        // generation): counted into the tree that is gone, it counts nothing.
        if ((n.op >> 8) != generation)
            continue;
        const int d = int((n.op >> 7) & 1);
        switch (NoteOp(n.op & 0x7Fu)) {
        case NoteAddressOp: countKey(1, qint32(n.a), d, n.row); break;
        case NoteFunctionOp: countKey(2, qint32(n.a), d, n.row); break;
        case NoteAddressFunctionOp: countAddressAndFunction(n.a, n.b, d, n.row); break;
        case NoteCrcErrorOp: countError(3, d, n.row); break;
        case NoteTimingErrorOp: countError(4, d, n.row); break;
        case NoteDataBytesOp: countDataBytes(d, int(n.a), n.row); break;
        case NoteRtuFrameOp:
            // One note carries a whole RTU frame: address in bits 0 to 7, function in bits 8 to
            // 15, CRC failure in bit 16. An a of 0x10311 means address 0x11, function 03, bad CRC;
            // b is the number of data bytes.
            countAddressAndFunction(n.a & 0xFFu, (n.a >> 8) & 0xFFu, d, n.row);
            countDataBytes(d, int(n.b), n.row);
            if (n.a & 0x10000u)
                countError(3, d, n.row);
            break;
        }
    }
}

// Gives the direction's root item, or null for a direction other than 0 and 1. The pointer goes
// into m_working and is lost when the tree is rebuilt, so fetch it anew for each count.
PTC_STAT *cMODBUSStat::root(int d)
{
    if (d < 0 || d > 1)
        return nullptr;
    if (m_working.size() != 10)
        buildTree();   // the page asked for a reset while the capture runs
    return &m_working[5 * d];
}

// The result numbers tree keys first and pending keys after them: with three in the tree, 4 means
// pending[1]. Keys below 256 are looked up directly in byPlace, which stores the place plus one so
// that 0 can mean absent; larger keys are searched one by one. -1 means not counted yet.
int cMODBUSStat::Keys::find(quint32 key) const
{
    if (key < 256)
        return int(byPlace[key]) - 1;
    for (size_t i = 0; i < tree.size(); ++i)
        if (tree[i] == key)
            return int(i);
    for (size_t i = 0; i < pending.size(); ++i)
        if (pending[i].key == key)
            return int(tree.size() + i);
    return -1;
}

void cMODBUSStat::settleKeys()
{
    // Only this class adds children; a tree made again (buildTree) or
    // emptied by the page (a new generation) has its keys read again.
    if (m_keysGeneration == m_treeGeneration)
        return;
    // The tree was emptied or made again: its keys are read once, and the
    // keys counted for the tree it replaced are gone with that.
    for (int d = 0; d < 2; ++d) {
        for (int item = 1; item <= 2; ++item) {
            Keys &keys = m_keys[d][item - 1];
            keys.clear();
            const PTC_STAT_LIST &children = *m_working[5 * d + item].subList;
            // Starts at 1 to pass over the placeholder, so tree[i] always describes child i + 1.
            // If a key appears twice, byPlace keeps the first.
            for (int i = 1; i < children.size(); ++i) {
                const quint32 key = quint32(children[i].v1);
                if (key < 256 && !keys.byPlace[key])
                    keys.byPlace[key] = quint16(keys.tree.size() + 1);
                keys.tree.push_back(key);
            }
        }
    }
    m_keysGeneration = m_treeGeneration;
}

void cMODBUSStat::countKey(int item, qint32 key, int d, qint32 row)
{
    // root comes before settleKeys because it may rebuild the tree; settleKeys then sees the
    // changed generation and indexes the new children.
    PTC_STAT *top = root(d);
    if (!top)
        return;
    settleKeys();
    top->v2 += 1;
    common::AddStatRow(*top, row);
    countChild(item, key, d, row);
}

void cMODBUSStat::countAddressAndFunction(quint32 address, quint32 function, int d, qint32 row)
{
    PTC_STAT *top = root(d);
    if (!top)
        return;
    settleKeys();
    // As countKey of each, for the same row.
    top->v2 += 2;
    common::AddStatRow(*top, row);
    countChild(1, qint32(address), d, row);
    countChild(2, qint32(function), d, row);
}

// Needs settleKeys to have run for the present tree. A key already shown is counted in its child
// at once; a new one is collected in the pending list and becomes visible only when Settle runs.
void cMODBUSStat::countChild(int item, qint32 key, int d, qint32 row)
{
    PTC_STAT &it = m_working[5 * d + item];
    it.v2 += 1;
    common::AddStatRow(it, row);
    Keys &keys = m_keys[d][item - 1];
    const int at = keys.find(quint32(key));
    if (at >= 0 && size_t(at) < keys.tree.size()) {
        PTC_STAT &child = (*it.subList)[at + 1];
        child.v2 += 1;
        common::AddStatRow(child, row);
        return;
    }
    if (at >= 0) {
        // Counted before since the tree was read.
        PendingKey &p = keys.pending[size_t(at) - keys.tree.size()];
        p.count += 1;
        p.rows.add(row);
        return;
    }
    const size_t place = keys.tree.size() + keys.pending.size();
    // byPlace is 16 bits wide and stores place + 1, so the place must stay below 0xFFFF. The
    // unsigned cast sends a negative key to the searched list instead of the array.
    if (quint32(key) < 256 && place < 0xFFFF)
        keys.byPlace[key] = quint16(place + 1);
    PendingKey &p = keys.pending.emplace_back();
    p.key = quint32(key);
    p.count = 1;
    p.rows.add(row);
}

// Appends the pending keys in order, each to the children and to keys.tree together. That keeps
// tree[i] matched with child i + 1, and the places handed out while the keys were pending stay
// valid.
void cMODBUSStat::materialize(int d, int item)
{
    Keys &keys = m_keys[d][item - 1];
    if (keys.pending.empty())
        return;
    // "Addr 1f": the key in lower-case hexadecimal without leading zeros.
    const char *prefix = item == 1 ? "Addr" : "Function";
    const qint16 childId = item == 1 ? 7 : 8;
    PTC_STAT_LIST &children = *m_working[5 * d + item].subList;
    children.reserve(children.size() + int(keys.pending.size()));
    for (PendingKey &p : keys.pending) {
        PTC_STAT child = common::MakeStatItem(childId, "", 0, 0, 0, 0);
        char name[24];
        size_t at = std::strlen(prefix);
        std::memcpy(name, prefix, at);
        name[at++] = ' ';
        // Counts the hex digits needed, at least one: 0x1f gives "1f" and 0 gives "0". Testing
        // digits < 8 first keeps the shift below 32 bits, and the longest name, "Function" with
        // eight digits, takes 18 of the 24 characters.
        int digits = 1;
        while (digits < 8 && (p.key >> (4 * digits)) != 0)
            ++digits;
        for (int k = digits - 1; k >= 0; --k)
            name[at++] = "0123456789abcdef"[(p.key >> (4 * k)) & 15];
        name[at] = 0;
        child.SetName(name);
        child.v1 = qint32(p.key);
        child.v2 = p.count;
        p.rows.moveInto(child.rows);
        children.append(child);
        keys.tree.push_back(p.key);
    }
    keys.pending.clear();
}

void cMODBUSStat::Settle()
{
    // The waiting notes are counted first, since they can add pending keys that must be in the
    // tree when this returns.
    countNotes();
    // The indexes no longer fit the tree. byPlace may still point at the dropped entries, but the
    // next counted key has settleKeys clear it before any lookup.
    if (m_working.size() != 10 || m_keysGeneration != m_treeGeneration) {
        for (auto &dir : m_keys)
            for (Keys &keys : dir)
                keys.pending.clear();   // counts of a tree the page emptied
        return;
    }
    for (int d = 0; d < 2; ++d)
        for (int item = 1; item <= 2; ++item)
            materialize(d, item);
}

// Items 3 and 4 have no keys, so their single placeholder child repeats the item's count and rows.
void cMODBUSStat::countError(int item, int d, qint32 row)
{
    PTC_STAT *top = root(d);
    if (!top)
        return;
    top->v2 += 1;
    common::AddStatRow(*top, row);
    PTC_STAT &it = m_working[5 * d + item];
    it.v2 += 1;
    common::AddStatRow(it, row);
    PTC_STAT &placeholder = (*it.subList)[0];
    placeholder.v2 += 1;
    common::AddStatRow(placeholder, row);
}

// Data bytes go into the root's v3, apart from the event count in v2. A count of zero or less adds
// neither bytes nor a row.
void cMODBUSStat::countDataBytes(int d, int count, qint32 row)
{
    PTC_STAT *top = root(d);
    if (!top || count <= 0)
        return;
    top->v3 += count;
    common::AddStatRow(*top, row);
}

// ---- registry entry ------------------------------------------------------------------------

namespace {

// The public function codes of the Modbus application protocol (1.1b3, 6).
const char *functionName(int f)
{
    switch (f) {
    case 0x01: return "Read Coils";
    case 0x02: return "Read Discrete Inputs";
    case 0x03: return "Read Holding Registers";
    case 0x04: return "Read Input Registers";
    case 0x05: return "Write Single Coil";
    case 0x06: return "Write Single Register";
    case 0x07: return "Read Exception Status";
    case 0x08: return "Diagnostics";
    case 0x0B: return "Get Comm Event Counter";
    case 0x0C: return "Get Comm Event Log";
    case 0x0F: return "Write Multiple Coils";
    case 0x10: return "Write Multiple Registers";
    case 0x11: return "Report Server ID";
    case 0x14: return "Read File Record";
    case 0x15: return "Write File Record";
    case 0x16: return "Mask Write Register";
    case 0x17: return "Read/Write Multiple Registers";
    case 0x18: return "Read FIFO Queue";
    case 0x2B: return "Encapsulated Interface Transport";
    default: return nullptr;
    }
}

// The exception codes (1.1b3, 7).
const char *exceptionName(int code)
{
    switch (code) {
    case 0x01: return "ILLEGAL FUNCTION";
    case 0x02: return "ILLEGAL DATA ADDRESS";
    case 0x03: return "ILLEGAL DATA VALUE";
    case 0x04: return "SERVER DEVICE FAILURE";
    case 0x05: return "ACKNOWLEDGE";
    case 0x06: return "SERVER DEVICE BUSY";
    case 0x08: return "MEMORY PARITY ERROR";
    case 0x0A: return "GATEWAY PATH UNAVAILABLE";
    case 0x0B: return "GATEWAY TARGET DEVICE FAILED TO RESPOND";
    default: return nullptr;
    }
}

// The lines of an exception response (function code with bit 7 set, one
// data byte: the exception code); empty for any other frame.
QString exceptionLines(const PAReportRecord &r)
{
    bool ok = false;
    // Bit 7 marks the exception and the low seven bits name the request: function 83 with data 02
    // reads as an exception to 03 Read Holding Registers, code 02 ILLEGAL DATA ADDRESS. A cell
    // that is not hexadecimal gives no lines.
    const int f = r.cells[MODBUSCell::Function].toString().trimmed().toInt(&ok, 16);
    if (!ok || f < 0x80 || f > 0xFF)
        return QString();
    const QStringList data = r.cells[MODBUSCell::Data].toString().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (data.size() != 1)
        return QString();
    const int code = data.at(0).toInt(&ok, 16);
    if (!ok)
        return QString();
    const char *function = functionName(f & 0x7F);
    const char *exception = exceptionName(code);
    QString out = QStringLiteral("Exception response\n");
    out += QStringLiteral("Address= %1\n").arg(r.cells[MODBUSCell::Address].toString());
    out += QString::asprintf("Function= %02X (exception to %02X", f, f & 0x7F) +
           (function ? QStringLiteral(" %1)\n").arg(QLatin1String(function)) : QStringLiteral(")\n"));
    out += QString::asprintf("Exception code= %02X", code) +
           (exception ? QStringLiteral(" (%1)\n").arg(QLatin1String(exception)) : QStringLiteral("\n"));
    return out;
}

// A frame row's detail: its header (a status the instrument reported) or
// what an exception response means, then a dump of its data bytes.
QString frameDetail(const PAReportRecord *r, const QByteArray &data)
{
    QString out;
    if (r) {
        const QVariant &status = r->cells[MODBUSCell::Status];
        bool number = false;
        // A status held as text never counts as a code, even if it looks like a number. Only
        // numeric codes 2 to 5 take the header branch and index StatusTexts.
        const qint64 code = status.type() == QVariant::String ? -1 : status.toLongLong(&number);
        if (number && code >= 2 && code <= 5) {
            out += QStringLiteral("%1\n").arg(QLatin1String(MODBUSTraits::StatusTexts[code]));
            out += QStringLiteral("Address= %1\n").arg(r->cells[MODBUSCell::Address].toString());
            out += QStringLiteral("Function= %1\n").arg(r->cells[MODBUSCell::Function].toString());
        } else {
            out += exceptionLines(*r);
        }
    }
    out += FormatHexDumpHtml(data, 8, 0, QStringLiteral("[Data Block]"), true, 0);
    return ToCourierPreHtml(out);
}

bool detailText(PAModuleCtx *, PARowStore *store, quint32 row, const QByteArray &data, const QModelIndex &,
                QString &out)
{
    // Without a store, or for a row beyond its end, the record is null and the detail is just the
    // data dump.
    out = frameDetail(store && qint64(row) < store->Count() ? store->At(row) : nullptr, data);
    return true;
}

} // namespace

bool MODBUSTraits::RowDetail(PAModuleCtx *, const PAReportRecord &row, int, QString &out)
{
    // The data column holds its bytes as hex text ("11 83 02").
    const QString text = row.cells.At(MODBUSCell::Data).toString();
    const QByteArray data = QByteArray::fromHex(text.toLatin1());
    // A frame with a function but no data still gets a detail; only a row lacking both is turned
    // down.
    if (data.isEmpty() && row.cells.At(MODBUSCell::Function).toString().trimmed().isEmpty())
        return false;   // no frame: the data cell's own text
    out = frameDetail(&row, data);
    return true;
}

const PAColumnDesc *MODBUSTraits::Columns() { return kCols; }

void MODBUSTraits::Customize(ProtocolModuleOps &ops) { ops.Detail = detailText; }

bool MODBUSTraits::ErrorRow(const PAReportRecord &row, int)
{
    // A row is an error if its check text ends in "(Err)" or its parity cell holds anything but
    // blanks. The status column plays no part.
    return row.cells.At(MODBUSCell::Check).toString().endsWith(QLatin1String("(Err)")) ||
           !row.cells.At(MODBUSCell::Parity).toString().trimmed().isEmpty();
}

PA_MODULE_REGISTRATION(MODBUSTraits)

} // namespace pa::modules::modbus
