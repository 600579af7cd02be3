// The MCTP modules' settings, statistics, filters and registry entries.

#include "pa/modules/mctp/MctpModule.h"

#include "pa/modules/mctp/MctpDetail.h"

#include "pa/modules/common/ModuleOps.h"
#include "pa/modules/mctp/MctpAddressMap.h"
#include "pa/modules/mctp/MctpNames.h"

#include <QMutexLocker>
#include <QStringList>

#include <algorithm>
#include <cstring>
#include <iterator>

namespace pa::modules::mctp {

namespace P = MctpParamField;

namespace {

QString hex2(int v)
{
    static const char digits[] = "0123456789ABCDEF";
    const QChar c[2] = {QLatin1Char(digits[(v >> 4) & 15]), QLatin1Char(digits[v & 15])};
    return QString(c, 2);
}

// Initialisers for the column tables below. Each table ends with MCTP_END, and PAColumnList is
// given just the pointer, without a length.
#define MCTP_TEXT(title, width) {2, 1, title, width, 0, {0, 0, 0}}
#define MCTP_TIME {1, 2, "Timestamp (h:m:s.ms.us.ns dur)", 280, 0, {0, 0, 0}}
#define MCTP_RAW {3, 4, "RAW(h)", 0, 1, {0, 0, 0}}
#define MCTP_HIDDEN {1, 0, "", 0, 0, {0, 0, 0}}
#define MCTP_END {0, 0, "", 0, 0, {0, 0, 0}}

// The order is tied to MctpPacketField: cells are counted from the column after the timestamp, so
// Type is cell 0 here and RAW is cell 15. Moving a column means changing MctpPacketCell too.
const PAColumnDesc kI2cColumns[] = {
    MCTP_TIME, MCTP_TEXT("Type", 140), MCTP_TEXT("S.Addr", 80), MCTP_TEXT("CC", 50), MCTP_TEXT("BC", 90),
    MCTP_TEXT("SSA", 90), MCTP_TEXT("HeaderVer", 50), MCTP_TEXT("DEID", 50), MCTP_TEXT("SEID", 50),
    MCTP_TEXT("SOM", 50), MCTP_TEXT("EOM", 50), MCTP_TEXT("PktSeq.", 50), MCTP_TEXT("TO", 50),
    MCTP_TEXT("MsgTag", 50), MCTP_TEXT("IC", 50), MCTP_TEXT("MsgBody", 150), MCTP_RAW, MCTP_END,
};
// The same layout without CC, BC and SSA, which puts RAW at cell 12.
const PAColumnDesc kI3cColumns[] = {
    MCTP_TIME, MCTP_TEXT("Type", 170), MCTP_TEXT("S.Addr", 80), MCTP_TEXT("HeaderVer", 50), MCTP_TEXT("DEID", 50),
    MCTP_TEXT("SEID", 50), MCTP_TEXT("SOM", 50), MCTP_TEXT("EOM", 50), MCTP_TEXT("PktSeq.", 50),
    MCTP_TEXT("TO", 50), MCTP_TEXT("MsgTag", 50), MCTP_TEXT("IC", 50), MCTP_TEXT("MsgBody", 150), MCTP_RAW,
    MCTP_END,
};
const PAColumnDesc kMessageColumns[] = {
    MCTP_TIME, MCTP_TEXT("MsgType", 100), MCTP_TEXT("MsgBody", 200), MCTP_TEXT("PEC", 180), MCTP_RAW,
    MCTP_HIDDEN, MCTP_HIDDEN, MCTP_HIDDEN, MCTP_HIDDEN, MCTP_HIDDEN, MCTP_END,
};

constexpr int kI2cOrder[] = {6, 0, 1, 2, 3, 4, 5};
constexpr int kI3cOrder[] = {3, 0, 1, 2};
constexpr int kMessageOrder[] = {4, 0, 1, 2, 3};

// Filter blobs hold indexes into these lists, so inserting or reordering entries changes what a
// saved filter selects. The code in parentheses is parsed and compared with the code in the row's
// MsgType cell.
const char *const kMsgTypeFilterNames[] = {
    "---", "MCTP Control (00h)", "PLDM (01h)", "NC-SI (02h)", "Ethernet (03h)", "NVMe-MI (04h)", "SPDM (05h)",
    "Secured-SPDM (06h)", "CXL FM API (07h)", "CXL Type3 CCI (08h)", "PCIe-MI (09h)", "Vendor-PCI (7Eh)",
    "Vendor-IANA (7Fh)",
};
// Compared as whole text with the row's Type cell after MctpTypeBaseText, so a spelling here has
// to equal what that cell shows.
const char *const kFrameFilterNames[] = {
    "---", "MCTP (I3C)", "MCTP (I2C)", "Broadcast", "Direct", "Private", "I2C (Static)", "IBI", "Hot-Join",
    "MCTP IBI", "WAIT_CCC", "IDLE", "HDR", "HDR-DDR", "HDR-TSP", "HDR-TSL", "HDR-BT", "HDR-ML", "HDR Restart",
    "HDR Exit", "MCTP Control", "PLDM", "NC-SI", "Ethernet", "NVMe-MI", "SPDM", "Secured-SPDM", "CXL FM API",
    "CXL Type3 CCI", "PCIe-MI", "Vendor-PCI", "Vendor-IANA",
};
// MctpCmdFilterCode reads the CCC code back out of this text, so each entry after the first has to
// keep its "(NNh)" ending.
const char *const kCmdFilterNames[] = {
    "---", "ENEC (00h)", "DISEC (01h)", "ENTAS0 (02h)", "ENTAS1 (03h)", "ENTAS2 (04h)", "ENTAS3 (05h)",
    "RSTDAA (06h)", "ENTDAA (07h)", "DEFTGTS (08h)", "SETMWL (09h)", "SETMRL (0Ah)", "ENTTM (0Bh)",
    "SETBUSCON (0Ch)", "ENDXFER (12h)", "ENTHDR0 (20h)", "ENTHDR1 (21h)", "ENTHDR2 (22h)", "ENTHDR3 (23h)",
    "ENTHDR4 (24h)", "ENTHDR5 (25h)", "ENTHDR6 (26h)", "ENTHDR7 (27h)", "SETXTIME (28h)", "SETAASA (29h)",
    "RSTACT (2Ah)", "DEFGRPA (2Bh)", "RSTGRPA (2Ch)", "MLANE (2Dh)", "DBGACTION (58h)", "SETHID (61h)",
    "DEVCTRL (62h)", "ENEC-D (80h)", "DISEC-D (81h)", "ENTAS0-D (82h)", "ENTAS1-D (83h)", "ENTAS2-D (84h)",
    "ENTAS3-D (85h)", "RSTDAA-D (86h)", "SETDASA (87h)", "SETNEWDA (88h)", "SETMWL-D (89h)", "SETMRL-D (8Ah)",
    "GETMWL (8Bh)", "GETMRL (8Ch)", "GETPID (8Dh)", "GETBCR (8Eh)", "GETDCR (8Fh)", "GETSTATUS (90h)",
    "GETACCCR (91h)", "ENDXFER-D (92h)", "SETBRGTGT (93h)", "GETMXDS (94h)", "GETCAPS (95h)", "SETROUTE (96h)",
    "D2DXFER (97h)", "SETXTIME-D (98h)", "GETXTIME (99h)", "RSTACT-D (9Ah)", "SETGRPA (9Bh)", "RSTGRPA-D (9Ch)",
    "MLANE-D (9Dh)", "DBGOPCODE (D7h)", "DBGACTION-D (D8h)", "DEVCAP (E0h)",
};

} // namespace

// In unsigned arithmetic: the id may come from a stored settings block and lie anywhere.
int MctpTransportMode(qint32 id) { return ((quint32(id) - quint32(MctpOverI2cId)) & ~0x03000000u) == 0 ? 2 : 1; }

int MctpPacketCell(int mode, MctpPacketField field)
{
    const int f = int(field);
    if (mode == 2)
        return f;   // the SMBus/I2C layout holds every field in order
    // This layout lacks CC, BC and SSA, so those give -1 and the fields after them move down by
    // three: HeaderVer goes from 5 to 2. A caller must not index cells with the -1.
    switch (field) {
    case MctpPacketField::Type: return 0;
    case MctpPacketField::SAddr: return 1;
    case MctpPacketField::CC:
    case MctpPacketField::BC:
    case MctpPacketField::SSA: return -1;
    default: return f - 3;
    }
}

quint64 MctpSampleRate(int index)
{
    static const quint64 rates[3] = {4000000, 10000000, 200000000};
    // An index outside the table falls back to the middle rate, 10000000.
    return (index >= 0 && index < 3) ? rates[index] : rates[1];
}

QString MctpTypeBaseText(const QString &text)
{
    // The space after the name is required, so "Direct (90h)" becomes "Direct" but a longer word
    // that merely starts the same is left alone. Other texts, such as "MCTP (I3C)", come back
    // unchanged.
    for (const QLatin1String base : {QLatin1String("Broadcast"), QLatin1String("Direct")})
        if (text == base || text.startsWith(base + QLatin1Char(' ')))
            return base;
    return text;
}

bool IsValidI3cDynamicAddress(int a)
{
    if (a < 0x08 || a > 0x7D)
        return false;
    switch (a) {
    // Each of these differs from the broadcast address 7Eh in a single bit, so one bit error could
    // turn it into 7Eh. The remaining such value, 7Fh, is already outside the range.
    case 0x3E: case 0x5E: case 0x6E: case 0x76: case 0x7A: case 0x7C: return false;
    default: return true;
    }
}

QString MctpStatusText(qint64 code)
{
    const int c = int(code & 0xFF);
    // Bit 17 marks the low byte as a CCC code: 20007h names CCC 07h, while plain 5 names state 5.
    // State numbers above 42 give an empty text.
    if (code & 0x20000)
        return CccNameWithCode(c);
    if (c <= 42)
        return I3cStateName(c);
    return QString();
}

QString MctpFrameFilterName(int i)
{
    return QString::fromLatin1((i >= 0 && i < int(std::size(kFrameFilterNames))) ? kFrameFilterNames[i] : "---");
}
QString MctpMsgTypeFilterName(int i)
{
    return QString::fromLatin1((i >= 0 && i < int(std::size(kMsgTypeFilterNames))) ? kMsgTypeFilterNames[i] : "---");
}
QString MctpCmdFilterName(int i)
{
    return QString::fromLatin1((i >= 0 && i < int(std::size(kCmdFilterNames))) ? kCmdFilterNames[i] : "---");
}
int MctpCmdFilterCode(int i)
{
    // Index 0 is the "---" entry and has no code, so it gives -1 just like an index outside the
    // list.
    if (i < 1 || i >= int(std::size(kCmdFilterNames)))
        return -1;
    const QString t = QString::fromLatin1(kCmdFilterNames[i]);
    const int open = t.indexOf(QLatin1Char('('));
    // The search for the "h" starts at the parenthesis: "RSTDAA (06h)" leaves "06", which is read
    // as 6.
    const int h = open < 0 ? -1 : t.indexOf(QLatin1Char('h'), open);
    if (h < 0)
        return -1;
    bool ok = false;
    const int v = t.mid(open + 1, h - open - 1).toInt(&ok, 16);
    return (ok && v >= 0 && v <= 255) ? v : -1;
}
int MctpFrameFilterCount() { return int(std::size(kFrameFilterNames)); }
int MctpCmdFilterCount() { return int(std::size(kCmdFilterNames)); }
int MctpMsgTypeFilterCount() { return int(std::size(kMsgTypeFilterNames)); }

const PAColumnDesc *MctpPacketColumns(int mode) { return mode == 2 ? kI2cColumns : kI3cColumns; }
const PAColumnDesc *MctpMessageColumns() { return kMessageColumns; }

// ---- settings ------------------------------------------------------------------------------------

cMCTPParam::cMCTPParam()
{
    trigger = new PATriggerBuffer(MctpTriggerType);
    SetDefaults();
}

cMCTPParam::~cMCTPParam() = default;

bool cMCTPParam::LoadParam(const void *stored, int available)
{
    const bool ok = cModuleParam::LoadParam(stored, available);
    if (ok) {
        // The old buffer is deleted after a successful load, so a pointer to it must not be kept
        // across this call. A failed load leaves the trigger as it was.
        delete trigger;
        trigger = new PATriggerBuffer(MctpTriggerType);
    }
    return ok;
}

void cMCTPParam::SetDefaults()
{
    ResetBlob();
    // C000h has bits 14 and 15 set, the same two channels that are stored below as clock and data.
    common::SetCaptureDefaults(m_data, 1, 900, 0xC000);
    PASetLE<quint16>(m_data, PAParam::PortThreshold, 900);
    SetSampleRate(10000000);
    // Derived from the id in the blob. During construction this is not yet the module's id;
    // create() writes that afterwards and sets the mode again.
    SetField(P::TransportMode, MctpTransportMode(PAGetLE<qint32>(m_data, PAParam::ProtocolId)));
    SetField(P::FwModeShift, 5);
    SetField(P::ClockChannel, 14);
    SetField(P::DataChannel, 15);
    // Index 1 of MctpSampleRate is 10000000, so it has to agree with the sample rate set above.
    SetField(P::RateIndex, 1);
    SetField(P::SpdmS, 256);
    SetField(P::SpdmH, 2);
    SetField(P::SpdmA, 1);
    SetField(P::SpdmE, 1);
}

void cMCTPParam::Validate()
{
    // Stored blobs are outside input: the mode picks a layout, the channels
    // reach 1 << channel, the indexes pick table entries.
    if (Field(P::TransportMode) == 3)
        SetField(P::TransportMode, 2);
    // Read again because a stored 3 has just been turned into 2. Any other unknown mode is derived
    // afresh from the protocol id.
    const qint32 mode = Field(P::TransportMode);
    if (mode != 1 && mode != 2)
        SetField(P::TransportMode, MctpTransportMode(PAGetLE<qint32>(m_data, PAParam::ProtocolId)));
    BoundField(P::ClockChannel, 0, 15, 14);
    BoundField(P::DataChannel, 0, 15, 15);
    // The upper limit is the last index of the rate table in MctpSampleRate.
    BoundField(P::RateIndex, 0, 2, 1);
    BoundField(P::StartupMode, 0, 4, 0);
    // Any nonzero flag becomes 1, so a stored 7 and a stored 1 are the same from here on.
    m_data[PAParam::PortFlag] = m_data[PAParam::PortFlag] ? 1 : 0;
    if (GetSampleRate() == 0)
        SetSampleRate(10000000);
}

bool cMCTPParam::WriteDeviceOption(void *buffer, int capacity)
{
    if (!buffer || capacity < 2)
        return false;
    WritePortOption(buffer, m_data[PAParam::PortFlag]);
    return true;
}

void cMCTPParam::SetStaticBit(int a, bool on)
{
    if (a < 0 || a >= 128)
        return;
    // One bit per 7-bit address: address 4Ch is 76, which is bit 4 of byte 9. The range check
    // above keeps the write inside the 16 bytes of the map.
    quint8 &b = m_data[P::StaticBitmap + a / 8];
    b = on ? quint8(b | (1 << (a % 8))) : quint8(b & ~(1 << (a % 8)));
}

void cMCTPParam::SetEndpointBit(int a, bool on)
{
    if (a < 0 || a >= 128)
        return;
    // Same indexing as SetStaticBit but in a separate map, so an address can be in both;
    // BuildLaConfig takes the union.
    quint8 &b = m_data[P::EndpointBitmap + a / 8];
    b = on ? quint8(b | (1 << (a % 8))) : quint8(b & ~(1 << (a % 8)));
}

const quint8 *cMCTPParam::BuildFwBlock()
{
    // The block is rebuilt in a member buffer on each call. The returned pointer therefore shows
    // the new contents after the next call and ends with this object, and fwParam passes it
    // straight on to CopyFwBlock.
    std::memset(m_fw, 0, sizeof(m_fw));
    auto *list = reinterpret_cast<quint16 *>(m_fw);
    // With the port flag set the channels are fixed at 14 and 15 and the clock and data channel
    // fields are not consulted.
    if (PortFlag()) {
        AddChannelMask(14, list);
        AddChannelMask(15, nullptr);
    } else {
        AddChannelMask(Field(P::ClockChannel) & 15, list);
        AddChannelMask(Field(P::DataChannel) & 15, nullptr);
    }
    // The default shift of 5 gives 20h. Only 8 bits are stored, so a shift of 8 to 31 ends up as
    // 0.
    m_fw[116] = quint8(1u << (Field(P::FwModeShift) & 31));
    m_fw[117] = 16;
    m_fw[112] = 0;
    return m_fw;
}

int cMCTPParam::BuildLaConfig(quint8 *out, int capacity) const
{
    // Both blocks are written or neither: a buffer too small for the pair is left untouched and 0
    // is returned.
    if (!out || capacity < MctpLaBlockPairSize)
        return 0;
    QList<int> addresses;
    // Collects addresses in ascending order, taking those set in either map and within 8 to 119.
    // The list stops at six, so a seventh and later address is silently dropped. Six entries of 8
    // bytes from offset 17 end at 64, clear of the fields from 129 on.
    for (int a = 0; a < 128 && addresses.size() < 6; ++a)
        if ((StaticBit(a) || EndpointBit(a)) && a >= 8 && a <= 119)
            addresses.append(a);
    // The flags add to the base value: LaMode5 together with LaBit20 gives 25h.
    quint16 modeWord = m_data[P::LaMode5] ? 5 : 1;
    if (m_data[P::LaBit20])
        modeWord |= 0x20;
    if (m_data[P::LaBit80])
        modeWord |= 0x80;
    // The address entries below are read back and ORed into, so they need this zeroed start.
    std::memset(out, 0, MctpLaBlockPairSize);
    // The two blocks receive the same contents and differ only in their position in the buffer.
    for (int blk = 0; blk < 2; ++blk) {
        quint8 *b = out + blk * PADecodeSettingSize;
        b[0] = 1;
        PASetLE<quint32>(b, 5, 0x76543210u);
        PASetLE<quint32>(b, 9, 8);
        const int n = addresses.size();
        // The count goes into the top byte, so three addresses give 03080000h. Without addresses
        // the field stays zero.
        if (n > 0)
            PASetLE<quint32>(b, 13, (quint32(n) << 24) | 0x80000u);
        for (int k = 0; k < n; ++k) {
            PASetLE<quint32>(b, 17 + 8 * k, PAGetLE<quint32>(b, 17 + 8 * k) | 0x30000u);
            // Entry k starts at 17 + 8 * k. The address 1Dh as the third entry is stored at offset
            // 37 as 001D0000h.
            PASetLE<quint32>(b, 21 + 8 * k, PAGetLE<quint32>(b, 21 + 8 * k) | (quint32(addresses[k]) << 16));
        }
        b[129] = 1;
        PASetLE<quint16>(b, 130, modeWord);
        PASetLE<quint16>(b, 134, quint16(PortFlag() ? 9 : (Field(P::ClockChannel) & 15)));
        PASetLE<quint16>(b, 136, quint16(PortFlag() ? 10 : (Field(P::DataChannel) & 15)));
        PASetLE<quint16>(b, 390, 2);
    }
    return 2;
}

qint32 cMCTPParam::BuildDecodeSettings(PAModuleCtx *, void *buffer, int capacity, char **names, char *display)
{
    static const char first[] = "MCTP over I3C";
    static const char second[] = "I3C";
    // The texts are written whether or not there is a buffer. No capacity comes with them, so each
    // target needs room for the text and its zero byte: 14 bytes for the first name and for
    // display, 4 for the second.
    if (names) {
        if (names[0])
            std::memcpy(names[0], first, sizeof(first));
        if (names[1])
            std::memcpy(names[1], second, sizeof(second));
    }
    if (display)
        std::memcpy(display, first, sizeof(first));
    // Without a buffer only the texts are delivered and the block count is 0.
    if (!buffer)
        return 0;
    return BuildLaConfig(static_cast<quint8 *>(buffer), capacity);
}

// ---- statistics ----------------------------------------------------------------------------------

namespace {

PTC_STAT statItem(qint16 id, const QString &name, qint32 key, qint32 count, qint32 bytes)
{
    PTC_STAT s;
    s.id = id;
    s.childCount = 0;
    QByteArray utf8 = name.toUtf8();
    if (utf8.size() > 63) {
        // Cut at a character boundary.
        int cut = 63;
        // utf8[cut] is the first byte that would be dropped. If it continues a character, the cut
        // moves back to that character's first byte: a two-byte character at 62 and 63 is dropped
        // whole and 62 bytes remain.
        while (cut > 0 && (quint8(utf8[cut]) & 0xC0) == 0x80)
            --cut;
        utf8.truncate(cut);
    }
    s.SetName(utf8.constData());
    s.v1 = key;
    s.v2 = count;
    s.v3 = bytes;
    return s;
}

QString kindName(int state)
{
    // State 8 does not arrive here, because AddPacket counts it under the key of state 5.
    switch (state) {
    case 0: case 1: case 3: case 4: return QStringLiteral("Other (transient)");
    case 2: return QStringLiteral("I2C (Static)");
    case 5: return QStringLiteral("Broadcast");
    case 6: return QStringLiteral("Direct");
    case 7: return QStringLiteral("Private");
    case 9: return QStringLiteral("I3C (HDR)");
    case 10: return QStringLiteral("I3C (HDR-DDR)");
    case 11: return QStringLiteral("I3C (HDR-TSP)");
    case 12: return QStringLiteral("I3C (HDR-TSL)");
    case 13: return QStringLiteral("I3C (HDR-BT)");
    case 14: return QStringLiteral("I3C (HDR-ML)");
    case 15: return QStringLiteral("Hot-Join");
    case 18: return QStringLiteral("IBI");
    default: return QStringLiteral("Other");
    }
}

QString hexName(const char *prefix, int v) { return QLatin1String(prefix) + hex2(v); }

} // namespace

cMCTPStat::cMCTPStat(PAModuleCtx *ctx) : cProtocolStat(ctx) { ResetTree(); }

cMCTPStat::~cMCTPStat()
{
    QMutexLocker lock(&m_mutex);
    FreeStatTree(m_working);
}

void cMCTPStat::ResetTree()
{
    // The tree is left with its root at index 0, which top() counts on when it starts searching at
    // 1. The remembered places go last, since they are indexes into the list just freed.
    QMutexLocker lock(&m_mutex);
    FreeStatTree(m_working);
    m_working.append(statItem(1, QStringLiteral("MCTP Bus"), 0, -1, -1));
    forgetPlaces();
}

PTC_STAT_LIST cMCTPStat::Tree()
{
    QMutexLocker lock(&m_mutex);
    PTC_STAT_LIST copy;
    // The copy is made under the lock, so the caller can read it while counting goes on in the
    // working tree.
    CopyStatTree(copy, m_working);
    return copy;
}

void cMCTPStat::forgetPlaces()
{
    // The new epoch invalidates the remembered packet paths at once, without touching them. Map,
    // place memo and epoch must change together, or a stale index would count into the wrong item.
    ++m_pathEpoch;
    m_places.clear();
    for (PlaceMemo &m : m_placeMemo)
        m = PlaceMemo();
    m_placesGeneration = m_treeGeneration;
}

int cMCTPStat::findPlace(quint64 key)
{
    // Two levels: a small memo slot first, then the full map. Different keys can share a slot, so
    // the key is compared, and a map hit takes the slot over for the next call.
    PlaceMemo &m = m_placeMemo[memoSlot(key)];
    if (m.key == key)
        return m.place;
    const auto found = m_places.find(key);
    if (found == m_places.end())
        return -1;
    m = PlaceMemo{key, found->second};
    return found->second;
}

void cMCTPStat::keepPlace(quint64 key, int place)
{
    // emplace keeps an existing entry, so a place must be stored only after findPlace found none;
    // top() and child() both do it in that order.
    m_places.emplace(key, place);
    m_placeMemo[memoSlot(key)] = PlaceMemo{key, place};
}

// Every packet counts into three or four items: in place, no call each.
Q_ALWAYS_INLINE void cMCTPStat::count(int item, int bytes, qint32 row)
{
    // v2 is the number of hits and v3 the sum of bytes. The root is not counted and keeps its -1
    // in both.
    PTC_STAT &s = m_working[item];
    ++s.v2;
    s.v3 += bytes;
    common::AddStatRow(s, row);
}

// Returns the index of the item with this key directly under the root, creating it when needed.
// name is a callable, so the text is built only for a new item.
template <class Name> int cMCTPStat::top(qint32 key, Name name)
{
    PTC_STAT_LIST &t = m_working;
    // The generation differs when the tree was changed elsewhere, and the remembered indexes then
    // no longer fit the list.
    if (m_placesGeneration != m_treeGeneration)
        forgetPlaces();
    if (t.isEmpty()) {
        forgetPlaces();
        t.append(statItem(1, QStringLiteral("MCTP Bus"), 0, -1, -1));
    }
    const quint64 k = placeKey(0, key);
    if (const int found = findPlace(k); found >= 0)
        return found;
    int i = 1;
    // The tree is a flat list in which an item is followed by its descendants, so jumping to the
    // end of each subtree visits just the top-level items.
    while (i < t.size()) {
        if (t.at(i).v1 == key) {
            keepPlace(k, i);
            return i;
        }
        i = common::StatSubtreeEnd(t, i);
    }
    // Appending moves no existing item, so the remembered places stay valid, unlike the insertion
    // in child().
    t.append(statItem(-1, name(), key, 0, 0));
    ++t[0].childCount;
    keepPlace(k, t.size() - 1);
    return t.size() - 1;
}

template <class Name> int cMCTPStat::child(int parent, qint32 key, Name name)
{
    PTC_STAT_LIST &t = m_working;
    const quint64 k = placeKey(parent, key);
    if (const int found = findPlace(k); found >= 0)
        return found;
    // Steps over the parent's children, one subtree at a time. If no key matches, i ends just past
    // the last one, which is where a new child belongs: with a parent at 1, its child at 2 and a
    // grandchild at 3, the new item goes to 4. The parent's own index does not change.
    int i = parent + 1;
    for (int c = 0; c < t.at(parent).childCount; ++c) {
        if (t.at(i).v1 == key) {
            keepPlace(k, i);
            return i;
        }
        i = common::StatSubtreeEnd(t, i);
    }
    t.insert(i, statItem(-1, name(), key, 0, 0));
    ++t[parent].childCount;
    // The items after it moved.
    forgetPlaces();
    keepPlace(k, i);
    return i;
}


// Counts one packet along a path of kind, message type, direction and address, where the middle
// and last levels can be missing. The path is remembered per slot, so a repeat of the same packet
// shape skips the tree search.
void cMCTPStat::AddPacket(int state, int address, bool read, int bytes, qint32 row, bool mctp, int messageType,
                          const QString &typeText)
{
    StatLock lock(this);
    // Has to come before the memo is tested, because it moves the epoch on and so rejects paths
    // that point into an older tree.
    if (m_placesGeneration != m_treeGeneration)
        forgetPlaces();
    // Most packets count into a path counted before: its items again.
    PacketPath &memo = m_pathMemo[pathSlot(state, address, read, mctp, messageType)];
    if (memo.epoch == m_pathEpoch && !m_working.isEmpty() && memo.state == state && memo.address == address &&
        memo.read == read && memo.mctp == mctp && memo.messageType == messageType &&
        // The decoder hands the same text (one copy of it) for the same fields.
        (memo.typeText.isSharedWith(typeText) || memo.typeText == typeText)) {
        for (int k = 0; k < memo.count; ++k)
            count(memo.items[k], bytes, row);
        return;
    }
    // Four is the longest path: kind, message type, direction and address.
    int items[4];
    int n = 0;
    auto counted = [&](int item) {
        count(item, bytes, row);
        items[n++] = item;
    };
    // The two MCTP kinds use keys far above the state numbers, so they cannot meet a plain state.
    // An MCTP packet in state 7 gets 20002h, while states 15 and 18 keep their own kind even when
    // they carry MCTP.
    qint32 key;
    if (mctp && state == 2)
        key = 0x20001;
    else if (mctp && state != 15 && state != 18)
        key = 0x20002;
    else
        key = state == 8 ? 5 : state;
    const int kind = top(key, [key] {
        return key == 0x20001 ? QStringLiteral("MCTP (I2C)") : key == 0x20002 ? QStringLiteral("MCTP (I3C)") : kindName(key);
    });
    counted(kind);
    const bool hasAddress = address >= 0 && address <= 127;
    // An IBI is split by source address directly, without a direction level; state 15 is counted
    // at the kind alone.
    if (state == 18) {
        if (hasAddress)
            counted(child(kind, 0x10000 + address, [address] { return hexName("Source 0x", address); }));
    } else if (state != 15) {
        int parent = kind;
        // The type level is left out when its text would only repeat the name of the kind above
        // it.
        if (mctp && messageType >= 0 && !typeText.isEmpty() && typeText != QLatin1String(m_working.at(kind).name)) {
            // Types start at 30000h, addresses at 10000h, and directions are 0 and 1. Types and
            // directions can be siblings under one kind, so the ranges must not overlap.
            parent = child(kind, 0x30000 + messageType, [&typeText] { return typeText; });
            counted(parent);
        }
        const int dir =
            child(parent, read ? 1 : 0, [read] { return read ? QStringLiteral("Read") : QStringLiteral("Write"); });
        counted(dir);
        if (hasAddress)
            counted(child(dir, 0x10000 + address, [address] { return hexName("Address 0x", address); }));
    }
    // The items found stay where they are until an item is inserted before
    // one of them (the places forgotten: a new epoch).
    memo.epoch = m_pathEpoch;
    memo.state = state;
    memo.address = address;
    memo.read = read;
    memo.mctp = mctp;
    memo.messageType = messageType;
    memo.typeText = typeText;
    // Filled in after all lookups, because a new child advances the epoch and a path stored
    // earlier would already be out of date.
    memo.count = n;
    std::copy(items, items + n, memo.items);
}

void cMCTPStat::AddMessage(int type, int length, qint32 commandKey, const QString &commandName, qint32 row)
{
    // The lock is taken in the public methods; addMessage and addPecError take none and rely on
    // the caller holding it.
    StatLock lock(this);
    addMessage(type, length, commandKey, commandName, row);
}

void cMCTPStat::AddPecError(int type, qint32 row)
{
    StatLock lock(this);
    addPecError(type, row);
}

void cMCTPStat::AddMessages(const MctpMessageStat *messages, size_t n)
{
    if (n == 0)
        return;
    // One lock covers the whole batch, so a copy from Tree() cannot show half of it.
    StatLock lock(this);
    for (size_t i = 0; i < n; ++i) {
        const MctpMessageStat &m = messages[i];
        addMessage(m.type, m.length, m.commandKey, m.commandName, m.row);
        if (m.pecError)
            addPecError(m.type, m.row);
    }
}

void cMCTPStat::addMessage(int type, int length, qint32 commandKey, const QString &commandName, qint32 row)
{
    auto typeName = [type] {
        return type < 0 ? QStringLiteral("Unknown (no SOM)")
                        : MctpMessageTypeName(type) + QStringLiteral(" (%1h)").arg(hex2(type));
    };
    // Here the top-level key is the message type itself, and a negative type collects messages
    // whose start was not seen.
    const int t = top(type, typeName);
    count(t, length, row);
    // A negative key or an empty name means there is no command to show, and the message counts at
    // its type alone.
    if (commandKey >= 0 && !commandName.isEmpty())
        count(child(t, commandKey, [&] { return commandName + QStringLiteral(" (%1h)").arg(hex2(commandKey)); }), length,
              row);
}

void cMCTPStat::addPecError(int type, qint32 row)
{
    // The key -1000 keeps this item apart from the type keys, including the negative one for an
    // unknown type. Bytes are counted as 0, as the message's length belongs to addMessage.
    const int t = top(-1000, [] { return QStringLiteral("PEC Errors"); });
    count(t, 0, row);
    count(child(t, type, [type] {
              return type < 0 ? QStringLiteral("Unknown (no SOM)")
                              : MctpMessageTypeName(type) + QStringLiteral(" (%1h)").arg(hex2(type));
          }),
          0, row);
}

// ---- filter --------------------------------------------------------------------------------------

cMctpI3cFilterBase::cMctpI3cFilterBase(PAModuleCtx *ctx) : cProtocolFilter(ctx, m_data)
{
    std::memset(m_data, 0, sizeof(m_data));
    ClearFilter(MctpFilterBlobSize);
}

bool cMctpI3cFilterBase::LoadFilter(const void *stored, int available)
{
    // No stored filter is not an error: the filter is cleared and the load succeeds.
    if (!stored) {
        ClearFilter(MctpFilterBlobSize);
        return true;
    }
    return cProtocolFilter::LoadFilter(stored, available);
}

cMCTPFilter::cMCTPFilter(PAModuleCtx *ctx, int table) : cMctpI3cFilterBase(ctx), m_table(table) {}

PARowStore *cMCTPFilter::store() const
{
    // Gives null when there is no context or the decoder is of another class; IsRowVisible then
    // shows the row.
    auto *d = m_ctx ? dynamic_cast<cPAMCTP_FWData *>(m_ctx->decoder) : nullptr;
    if (!d)
        return nullptr;
    return m_table == 1 ? d->SecondStore() : d->RowStore();
}

quint8 cMCTPFilter::RowPredicate(qint64 row, int) { return IsRowVisible(row) ? 1 : 0; }

namespace {

// The transfer record's fields: restart count, state, CCC code; false when short.
bool recordOf(const PAReportRecord &r, int rawCell, int &restart, int &state, int &ccc)
{
    const QByteArray raw = r.cells[rawCell].toByteArray();
    // Byte 10 is the last one read, so the record needs at least 11 bytes. The restart count is
    // big-endian: 00h 02h at 6 and 7 is 2.
    if (raw.size() < 11)
        return false;
    restart = (quint8(raw[6]) << 8) | quint8(raw[7]);
    state = quint8(raw[8]);
    ccc = quint8(raw[10]);
    return true;
}

bool continuation(int restart, int state, int ccc)
{
    // True for a row that belongs to a CCC begun in an earlier row: a later segment of a direct
    // CCC, or a later round in state 8 with code 07h. FFh means the row has no CCC.
    return restart > 0 && ((state == 6 && ccc != 0xFF) || (state == 8 && ccc == 0x07));
}

} // namespace

qint64 FindCccOwnerRow(const PARowStore &store, int mode, qint64 row)
{
    // Only the I3C layout is searched. A result of -1 also covers a row that starts its own
    // transfer, so the caller then judges the row by itself.
    if (mode != 1 || row < 0 || row >= qint64(store.Count()))
        return -1;
    const int rawCell = MctpPacketCell(mode, MctpPacketField::Raw);
    int restart, state, ccc;
    if (!recordOf(*store.At(quint64(row)), rawCell, restart, state, ccc) || !continuation(restart, state, ccc))
        return -1;
    // Walks back over the continuation rows of the same code. With rows 10, 11 and 12 in state 6,
    // code 90h and restart counts 0, 1 and 2, row 12 leads to row 10. A short record or another
    // code in between ends the search without an owner.
    for (qint64 r = row - 1; r >= 0; --r) {
        int rr, rs, rc;
        if (!recordOf(*store.At(quint64(r)), rawCell, rr, rs, rc) || rc != ccc)
            return -1;
        if (continuation(rr, rs, rc))
            continue;
        return (rr == 0 && rs == state) ? r : -1;
    }
    return -1;
}

bool cMCTPFilter::matches(const PARowStore &st, qint64 row, int mode) const
{
    const PAReportRecord &r = *st.At(quint64(row));
    int n = PAGetLE<qint32>(m_data, MctpFilterField::Count);
    // The count comes from the stored blob, so it is bounded before it drives the reads below.
    n = qBound(0, n, MctpMaxConditions);
    if (m_table == 1) {
        const int code = ParseParenHexCode(r.cells[MctpMessageCell::MsgType].toString());
        for (int i = 0; i < n; ++i) {
            const int first = PAGetLE<qint32>(m_data, MctpFilterField::First + 4 * i);
            // In the message table an entry of "---" is skipped, so a list made only of these
            // matches no row. In the packet table the same entry matches every row.
            if (first == 0)
                continue;
            const int want = ParseParenHexCode(MctpMsgTypeFilterName(first));
            if (want != -1 && want == code)
                return true;
        }
        return false;
    }
    const QString T = r.cells[MctpPacketCell(mode, MctpPacketField::Type)].toString();
    const QString B = MctpTypeBaseText(T);
    // l is the CCC code of the row, -1 when it has none. In I3C it comes from the end of the type
    // text: "Direct (90h)" leaves "(90h)" and gives 90h.
    int l = -1;
    if (mode == 1) {
        const QString rest = T.mid(B.size()).trimmed();
        if (!rest.isEmpty())
            l = ParseParenHexCode(rest);
    } else {
        const QString cc = r.cells[MctpPacketCell(mode, MctpPacketField::CC)].toString();
        if (!cc.isEmpty()) {
            l = ParseParenHexCode(cc);
            // A CC cell without parentheses is read as a bare hexadecimal number, so "0F" and
            // "(0Fh)" both give 15.
            if (l < 0) {
                bool ok = false;
                const uint v = cc.trimmed().toUInt(&ok, 16);
                l = ok ? int(v & 0xFF) : -1;
            }
        }
    }
    for (int i = 0; i < n; ++i) {
        const int first = PAGetLE<qint32>(m_data, MctpFilterField::First + 4 * i);
        const int second = PAGetLE<qint32>(m_data, MctpFilterField::Second + 4 * i);
        const bool kindOk = first == 0 || MctpFrameFilterName(first) == B;
        const int code = second == 0 ? -1 : MctpCmdFilterCode(second);
        // Both codes must be known; otherwise a row without a CCC and an entry without a code
        // would meet at -1 and match.
        const bool cmdOk = second == 0 || (l >= 0 && code >= 0 && code == l);
        // Within one condition the kind and the command must both fit; across conditions one fit
        // is enough.
        if (kindOk && cmdOk)
            return true;
    }
    return false;
}

bool cMCTPFilter::IsRowVisible(qint64 row)
{
    // The row stays visible whenever the filter cannot decide: disabled, without conditions,
    // without a store, or for a row outside it.
    if (!PAGetLE<qint32>(m_data, MctpFilterField::Enabled))
        return true;
    const int n = PAGetLE<qint32>(m_data, MctpFilterField::Count);
    if (n <= 0)
        return true;
    PARowStore *st = store();
    if (!st || row < 0 || row >= qint64(st->Count()))
        return true;
    // A plain static cast is enough here, since store() has already checked the decoder's class
    // and returned a store.
    auto *d = static_cast<cPAMCTP_FWData *>(m_ctx->decoder);
    const int mode = d->TransportMode();
    // A continuation row takes the verdict of the row that began the CCC, so the segments of one
    // transfer are shown or hidden together.
    if (m_table != 1) {
        const qint64 owner = FindCccOwnerRow(*st, mode, row);
        if (owner >= 0)
            row = owner;
    }
    // The flag picks the sense of the filter: set, only matching rows remain; clear, matching rows
    // are the ones hidden.
    const bool show = m_data[MctpFilterField::Show] != 0;
    return matches(*st, row, mode) ? show : !show;
}

// ---- registry entry ------------------------------------------------------------------------------

namespace {

qint32 create(PAModuleCtx *ctx, qint32 id)
{
    if (!ctx)
        return 0;
    // The id decides the transport, and with it the packet columns, the decoder's mode and the
    // result order, which have to agree with one another.
    const int mode = MctpTransportMode(id);
    ctx->columns = new PAColumnList(MctpPacketColumns(mode));
    PublishColumnList(ctx, ctx->columns, 0);
    // The decoder is given the number of columns, so the column list has to exist first.
    auto *decoder = new cPAMCTP_FWData(ctx, ctx->columns->Count());
    ctx->decoder = decoder;
    auto *param = new cMCTPParam;
    ctx->param = param;
    ctx->stat = new cMCTPStat(ctx);
    ctx->filter = new cMCTPFilter(ctx, 0);
    PASetLE<qint32>(param->Blob(), PAParam::ProtocolId, id);
    // The constructor ran before the id was in the blob, so the mode is set again from the real
    // id.
    param->SetField(P::TransportMode, mode);
    decoder->SetTransportMode(mode);
    if (mode == 2)
        ctx->resultColumns.assign(std::begin(kI2cOrder), std::end(kI2cOrder));
    else
        ctx->resultColumns.assign(std::begin(kI3cOrder), std::end(kI3cOrder));
    // The second table holds reassembled messages and looks the same for both transports.
    ctx->resultColumns2.assign(std::begin(kMessageOrder), std::end(kMessageOrder));
    ctx->columns2 = new PAColumnList(kMessageColumns);
    PublishColumnList(ctx, ctx->columns2, 1);
    ctx->stat2 = new cMCTPStat(ctx);
    ctx->filter2 = new cMCTPFilter(ctx, 1);
    // A message whose PEC or sequence failed has a colour of its own; a
    // packet whose PEC failed is told by its bytes.
    ctx->errorColours[1] |= 1u << 7;
    ctx->errorRow = [](const PAReportRecord &row, int table) { return table == 0 && MctpPacketPecFailed(row); };
    return 2;
}

qint32 fwParam(PAModuleCtx *ctx, quint8 **out)
{
    auto *p = ctx ? static_cast<cMCTPParam *>(ctx->param) : nullptr;
    return common::CopyFwBlock(p ? p->BuildFwBlock() : nullptr, MctpFwParamSize, out);
}

bool setParam(PAModuleCtx *ctx, const void *blob, qint32 available)
{
    auto *p = ctx ? static_cast<cMCTPParam *>(ctx->param) : nullptr;
    // When the load fails the decoder keeps its mode and the address classes are not applied
    // again.
    if (!p || !p->LoadParam(blob, available))
        return false;
    if (auto *d = static_cast<cPAMCTP_FWData *>(ctx->decoder))
        d->SetTransportMode(p->TransportMode());
    ApplyMctpAddressClasses(ctx);
    return true;
}

bool filterApplied(PAModuleCtx *, int) { return true; }

void statusText(QString &out, PAModuleCtx *, qint64 code) { out = MctpStatusText(code); }

void reset(PAModuleCtx *ctx)
{
    if (!ctx)
        return;
    // Messages and rows are cleared only when the decoder is of the expected class; the statistics
    // trees are reset in either case.
    if (auto *d = dynamic_cast<cPAMCTP_FWData *>(ctx->decoder)) {
        d->ResetMessages();
        d->ResetRows();
    }
    common::ResetStatTrees(ctx);
}

bool detail(PAModuleCtx *ctx, PARowStore *store, quint32, const QByteArray &, const QModelIndex &cell, QString &out)
{
    // The validity test comes first because an invalid index reports row -1, which must not reach
    // the page builder.
    return cell.isValid() && BuildMctpDetail(ctx, store, cell.row(), out);
}

bool openLink(PAModuleCtx *ctx, void *, const QString &link)
{
    // Returning false tells the caller that the link was not handled here, which covers other
    // schemes as well as malformed links.
    if (!link.startsWith(QLatin1String("mctp:")))
        return false;
    const int q = link.indexOf(QLatin1Char('?'));
    if (q < 0)
        return false;
    // In "mctp:toggle?row=12&n=3" the question mark is at 11, so the command is the 6 characters
    // from 5, "toggle", and the row is 12.
    const QString command = link.mid(5, q - 5);
    const QStringList parts = link.mid(q + 1).split(QLatin1Char('&'));
    qint64 row = -1;
    for (const QString &part : parts) {
        const int eq = part.indexOf(QLatin1Char('='));
        if (eq < 0)
            continue;
        const QString name = part.left(eq).trimmed();
        const QString value = part.mid(eq + 1).trimmed();
        // Both values must be numbers or the whole link is refused, but only row is used. Other
        // names are ignored, and a repeated row replaces the one before it.
        if (name == QLatin1String("row") || name == QLatin1String("n")) {
            bool ok = false;
            const qint64 v = value.toLongLong(&ok, 10);
            if (!ok)
                return false;
            if (name == QLatin1String("row"))
                row = v;
        }
    }
    // row starts at -1, so a link without a row and one with a negative row are both refused here.
    if (parts.isEmpty() || row < 0)
        return false;
    if (command != QLatin1String("toggle"))
        return false;
    auto *d = ctx ? dynamic_cast<cPAMCTP_FWData *>(ctx->decoder) : nullptr;
    if (!d)
        return false;
    d->ToggleExpandedRow(row);
    return true;
}

} // namespace

// Gives the SMBus/I2C layout whatever the module; create() picks the layout that fits the id.
const PAColumnDesc *MCTPTraits::Columns() { return kI2cColumns; }

void MCTPTraits::Customize(ProtocolModuleOps &ops)
{
    ops.Create = create;
    // The walk holds no statistics mutex: the decoder counts into both tables.
    ops.Feed = common::FeedModule<cPAMCTP_FWData, false>;
    ops.BuildFwParam = fwParam;
    ops.SetParam = setParam;
    common::UseTwoTables(ops);
    ops.FilterApplied = filterApplied;
    ops.StatusText = statusText;
    ops.Reset = reset;
    ops.Detail = detail;
    ops.LinkClicked = openLink;
    ops.optionMask = 0;
    ops.Capabilities = nullptr;
}

ProtocolModuleOps MctpModuleEntry(qint32 id)
{
    // Starts from the default table, so operations that Customize does not set keep their
    // defaults.
    ProtocolModuleOps ops = PAOps::Defaults(id);
    MCTPTraits::Customize(ops);
    return ops;
}

void registerModule()
{
    // Both ids share the same handlers; the id that reaches create() is what tells the two
    // transports apart.
    RegisterProtocolModule(MctpModuleEntry(MctpOverI2cId));
    RegisterProtocolModule(MctpModuleEntry(MctpOverI3cId));
}

} // namespace pa::modules::mctp
