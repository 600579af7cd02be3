/*
 * Decodes the symbol events of USB Power Delivery traffic into report rows. OnEvent, or the
 * shortcut in WalkBlockEvents, collects symbols between a start and an end; EmitPacket then reads
 * ordered set, header, objects or extended data, and CRC from that buffer. addRow packs the
 * current state into a 64-bit word and a few bytes through compactRow, and compactCell rebuilds a
 * cell's value from them on request. The packing and unpacking sides must agree on bits and byte
 * order. BeginDecode has to come before the events and FinishDecode after them, and the capability
 * tables outlive a packet because later requests refer to them.
 */
#include "pa/modules/usbpd/UsbPdModule.h"

#include <cstring>

namespace pa::modules::usbpd {

namespace C = UsbPdCell;

namespace {

// Appends `prefix` and `digits` upper-case hexadecimal digits of v (the
// Sequence text is built for every packet: no format parsing here).
void appendHex(QString &s, const char *prefix, quint32 v, int digits)
{
    static const char hex[] = "0123456789ABCDEF";
    s += QLatin1String(prefix);
    // Room for eight digits, the full width of v, so `digits` must not exceed 8.
    QChar buf[8];
    // Runs from the highest digit down and keeps leading zeros: 0x1A2 with 4 digits gives "01A2".
    for (int i = 0; i < digits; ++i)
        buf[i] = QLatin1Char(hex[(v >> (4 * (digits - 1 - i))) & 15]);
    s.append(buf, digits);
}

// The compact form of a row (cell values as the 13-column layout numbers them):
//
//   bit 0        the 13-column layout
//   bits 1..2    Sequence: 0 none, 1 a packet's first row, 2 a later object's row
//   bits 3..5    the SOP kind
//   bit 6        the first row's text has the message header, bits 7..22 the header
//   bit 23       the row has a data object (bytes), bits 24..26 its number
//   bit 27       the text ends with the CRC (bytes), bit 28 with EOP
//   bits 29..31  the Error text: the event error code, 0 none
//   bits 32..33  Data Object(s): 0 none, 1 an object with its four descriptor
//                bytes (bytes), 2 the extended data (flags byte and the data bytes)
//   bits 34..35  Information: 0 none, 1 "D[p]:NONE;", 2 "D[p]:raw,type;" (raw in the bytes)
//   bits 36..38  the request's object position, bits 39..41 the object type + 1
//   bit 42       the header's cells (Message Type .. Extended)
//   bit 43       the Extended Header cell
//   bit 44       the extended header and data bytes (bytes), bits 45..54 their count
//
// Bytes, in this order as the word has them: the object (4, little-endian),
// the CRC (4), the descriptor (4), the request's raw object (4), the
// extended header (2), the extended blob's flags (1), the extended data bytes.
namespace W {
constexpr quint64 Long = 1ull << 0;
constexpr int SeqShift = 1;
enum { SeqNone = 0, SeqFirst = 1, SeqLater = 2 };
constexpr int SopShift = 3;
constexpr quint64 HeaderText = 1ull << 6;
constexpr int HeaderShift = 7;
constexpr quint64 HasObject = 1ull << 23;
constexpr int ObjectShift = 24;
constexpr quint64 HasCrc = 1ull << 27;
constexpr quint64 Eop = 1ull << 28;
constexpr int ErrorShift = 29;
constexpr int DataShift = 32;
enum { DataNone = 0, DataObject = 1, DataExtended = 2 };
constexpr int InfoShift = 34;
// InfoRate never reaches the packed word: compactRow leaves it out and addRow writes that cell as
// plain text.
enum { InfoNone = 0, InfoNoObject = 1, InfoObject = 2, InfoRate = 3 };   // InfoRate: a text of its own
constexpr int PositionShift = 36;
// Stored one higher so that -1, no type, fits into the three bits as 0.
constexpr int TypeShift = 39;
constexpr quint64 HeaderCells = 1ull << 42;
constexpr quint64 ExtHeaderCell = 1ull << 43;
constexpr quint64 HasExt = 1ull << 44;
constexpr int ExtCountShift = 45;
// The sum of all optional parts, which sizes the buffer in addRow. A new part in compactRow has to
// be added here too, or that buffer can overflow.
constexpr int MaxBytes = 4 + 4 + 4 + 4 + 2 + 1 + UsbPdMaxExtBytes;
} // namespace W

// A row taken apart again. `b` and `extBytes` point into the bytes of the PACells it came from, so
// it must not be kept longer than those cells.
struct Unpacked {
    quint64 w;
    const quint8 *b;
    int n;
    quint32 object = 0, crc = 0, raw = 0;
    quint8 desc[4] = {0, 0, 0, 0};
    quint16 ext = 0;
    quint8 blobFlags = 0;
    const quint8 *extBytes = nullptr;
    int extCount = 0;
    bool ok = true;
};

// Walks the bytes in the order compactRow wrote them, with the word telling which parts are there.
// A row with object, CRC and descriptor has them at offsets 0, 4 and 8, 12 bytes in all. Changing
// the order of two reads would shift the parts behind them.
Unpacked unpack(const PACells &cells)
{
    Unpacked u{cells.Fields(), cells.Bytes(), int(cells.ByteCount())};
    const quint64 w = u.w;
    int at = 0;
    const auto take = [&](int k) {
        // A part that runs past the end clears `ok` instead of reading on; compactCell then shows
        // the cell as empty.
        if (at + k > u.n) {
            u.ok = false;
            return static_cast<const quint8 *>(nullptr);
        }
        const quint8 *p = u.b + at;
        at += k;
        return p;
    };
    if (w & W::HasObject)
        if (const quint8 *p = take(4))
            u.object = PAGetLE<quint32>(p, 0);
    if (w & W::HasCrc)
        if (const quint8 *p = take(4))
            u.crc = PAGetLE<quint32>(p, 0);
    if (((w >> W::DataShift) & 3) == W::DataObject)
        if (const quint8 *p = take(4))
            std::memcpy(u.desc, p, 4);
    if (((w >> W::InfoShift) & 3) == W::InfoObject)
        if (const quint8 *p = take(4))
            u.raw = PAGetLE<quint32>(p, 0);
    if (w & W::HasExt)
        if (const quint8 *p = take(2))
            u.ext = PAGetLE<quint16>(p, 0);
    // The flags byte lies between the extended header and the data bytes, so it is taken before
    // them.
    if (((w >> W::DataShift) & 3) == W::DataExtended)
        if (const quint8 *p = take(1))
            u.blobFlags = *p;
    if (w & W::HasExt) {
        u.extCount = int((w >> W::ExtCountShift) & 0x3FF);
        u.extBytes = take(u.extCount);
        if (!u.extBytes)
            u.extCount = 0;
    }
    return u;
}

// Repeats the choice made in decodeHeader and must stay in step with it. The object count is
// looked at first: 0x0041 is control type 1, 0x1041 data type 1 and 0x9041 extended type 1.
int messageIndexOf(quint16 h)
{
    const int count = (h >> 12) & 7, type = h & 0x1F;
    if (count == 0)
        return UsbPdControlBase + type;
    return ((h >> 15) & 1) ? UsbPdExtendedBase + type : UsbPdDataBase + type;
}

QString sequenceText(const Unpacked &u)
{
    const quint64 w = u.w;
    const int sop = int((w >> W::SopShift) & 7);
    const quint16 h = quint16((w >> W::HeaderShift) & 0xFFFF);
    const int k = int((w >> W::ObjectShift) & 7);
    QString s;
    // A first row starts with the SOP name and the header. A later row gets blanks of the same
    // width, where the 7 stands for " H:" and four digits, so that its "D[1]" lines up below
    // "D[0]".
    if (((w >> W::SeqShift) & 3) == W::SeqFirst) {
        s = QLatin1String(UsbPdStatusText(sop));
        if (w & W::HeaderText)
            appendHex(s, " H:", h, 4);
        if (w & W::HasExt) {
            appendHex(s, " Ext H:", u.ext, 4);
            // The bytes 12 and 34 become " D:12 34"; the label goes before the first one only.
            for (int j = 0; j < u.extCount; ++j)
                appendHex(s, j ? " " : " D:", u.extBytes[j], 2);
        }
    } else {
        // A later object's row: the first row's text up to its header as blanks.
        s.fill(QLatin1Char(' '), int(std::strlen(UsbPdStatusText(sop))) + 7);
    }
    if (w & W::HasObject) {
        // The object number has three bits, so a single digit is enough. Number 1 with object
        // 0x1234 gives " D[1]:00001234".
        const char prefix[] = {' ', 'D', '[', char('0' + k), ']', ':', 0};
        appendHex(s, prefix, u.object, 8);
    }
    if (w & W::HasCrc)
        appendHex(s, " CRC:", u.crc, 8);
    if (w & W::Eop)
        s += QLatin1String(" EOP");
    return s;
}

// Takes the value's number in the 13-column layout, whatever table is shown. An invalid QVariant
// stands for an empty cell.
QVariant compactValue(const Unpacked &u, int value)
{
    namespace C = UsbPdCell;
    const quint64 w = u.w;
    const quint16 h = quint16((w >> W::HeaderShift) & 0xFFFF);
    const int sop = int((w >> W::SopShift) & 7);
    switch (value) {
    case C::Sequence:
        return ((w >> W::SeqShift) & 3) ? QVariant(sequenceText(u)) : QVariant();
    case C::MessageType:
    case C::Role:
    case C::CablePlug:
    case C::Rev:
    case C::MessageId:
    case C::ObjectCount:
    case C::Extended:
        // The cells taken from the header stay empty on rows that did not set HeaderCells, such as
        // the second and later objects of a message.
        if (!(w & W::HeaderCells))
            return QVariant();
        switch (value) {
        case C::MessageType:
            return messageIndexOf(h);
        case C::Role: {
            // The two role bits are named for SOP kind 0 only; kinds 1 and 2 show the cable plug
            // bit instead.
            if (sop != 0)
                return QVariant();
            static const QString roles[4] = {QStringLiteral("UFP/SNK"), QStringLiteral("DFP/SNK"),
                                             QStringLiteral("UFP/SRC"), QStringLiteral("DFP/SRC")};
            // Header bit 5 selects the DFP or UFP half and bit 8 the SRC or SNK half: both set
            // gives index 3, "DFP/SRC".
            return roles[((h >> 5) & 1) | (((h >> 8) & 1) << 1)];
        }
        case C::CablePlug:
            // The numbers returned for these cells don't overlap: Message ID and object count use
            // 0..7, Extended 8..9, Cable Plug 10..11 and Rev 12..15.
            return (sop == 1 || sop == 2) ? QVariant(10 + ((h >> 8) & 1)) : QVariant();
        case C::Rev:
            return 12 + ((h >> 6) & 3);
        case C::MessageId:
            return (h >> 9) & 7;
        case C::ObjectCount:
            return (h >> 12) & 7;
        default:
            return 8 + ((h >> 15) & 1);
        }
    case C::ExtHeader:
        if (!(w & W::ExtHeaderCell))
            return QVariant();
        // 0x8C1A gives "Chunked(1)/Number(1)/Request(1)/Size(1A)"; number and size are
        // hexadecimal.
        return QString::asprintf("Chunked(%d)/Number(%X)/Request(%d)/Size(%X)", (u.ext >> 15) & 1, (u.ext >> 11) & 15,
                                 (u.ext >> 10) & 1, u.ext & 0x1FF);
    case C::DataObjects:
        switch (int((w >> W::DataShift) & 3)) {
        case W::DataObject: {
            // The array starts uninitialised, so all ten bytes have to be written below. The
            // object goes in most significant byte first, although the row stores it
            // little-endian.
            QByteArray blob(10, Qt::Uninitialized);
            char *d = blob.data();
            d[0] = 0x03;
            std::memcpy(d + 1, u.desc, 4);
            d[5] = 0x01;
            d[6] = char(u.object >> 24);
            d[7] = char(u.object >> 16);
            d[8] = char(u.object >> 8);
            d[9] = char(u.object);
            return blob;
        }
        case W::DataExtended: {
            QByteArray blob;
            blob.append(char(0x03));
            blob.append(char(u.blobFlags));
            // The count is two bytes, high byte first: 26 data bytes give 00 1A. The message index
            // follows with its top bit set, so 97 becomes 0xE1.
            blob.append(char(u.extCount >> 8));
            blob.append(char(u.extCount & 0xFF));
            blob.append(char(messageIndexOf(h) | 0x80));
            blob.append(MakeRawBytesBlob(u.extBytes, u.extCount));
            return blob;
        }
        default:
            return QVariant();
        }
    case C::Error: {
        const int code = int((w >> W::ErrorShift) & 7);
        return code ? QVariant(QLatin1String(UsbPdErrorText(code))) : QVariant();
    }
    case C::Information: {
        const int position = int((w >> W::PositionShift) & 7);
        switch (int((w >> W::InfoShift) & 3)) {
        case W::InfoNoObject:
            // Request positions count from 1 and the D[] numbers from 0, so position 2 is shown as
            // D[1].
            return QStringLiteral("D[%1]:NONE;").arg(position - 1);
        case W::InfoObject:
            // Position 2 with raw 0x0002D12C and type 0 gives "D[1]:0002D12C,0;". The subtraction
            // undoes the +1 of the packed type, and toUpper turns the hexadecimal digits to
            // capitals.
            return QStringLiteral("D[%1]:%2,%3;")
                .arg(position - 1)
                .arg(u.raw, 8, 16, QLatin1Char('0'))
                .arg(int((w >> W::TypeShift) & 7) - 1)
                .toUpper();
        default:
            return QVariant();
        }
    }
    default:
        return QVariant();
    }
}

QVariant compactCell(const PACells &cells, int i)
{
    // The row is unpacked anew for each cell asked for, so no pointer into its bytes is kept after
    // the call.
    const Unpacked u = unpack(cells);
    if (!u.ok)
        return QVariant();
    // The 12-column table has no extended-header column: the later values move up.
    const int value = (u.w & W::Long) || i < UsbPdCell::ExtHeader ? i : i + 1;
    // A column past the last value gives an empty cell.
    return value <= UsbPdCell::Information ? compactValue(u, value) : QVariant();
}

const PACompactLayout kCompactRow{&compactCell};

} // namespace

const PACompactLayout &UsbPdCompactLayout() { return kCompactRow; }

cPAUSB_PD_FWData::cPAUSB_PD_FWData(PAModuleCtx *ctx, int columnCount) : cPAFWData(ctx)
{
    SetEventFields(this, kEventFields);
    SetColumnCount(columnCount);
    // -1 marks a position whose object type is not known.
    for (int &t : m_posTypes)
        t = -1;
    std::memset(m_svids, 0, sizeof(m_svids));
    std::memset(m_extBytes, 0, sizeof(m_extBytes));
}

cPAUSB_PD_FWData::~cPAUSB_PD_FWData() = default;

void cPAUSB_PD_FWData::WalkBlockEvents()
{
    // A valid symbol alone (no start, end or error with it) is taken here as
    // OnEvent takes it: into the packet with room left, or nowhere outside one.
    WalkEvents<cPAUSB_PD_FWData, kEventFields>(*this, [this](quint32 w) {
        // Bit 7 has to be set and bits 5, 6, 8, 9 and 10 clear; the low five bits are the symbol.
        // 0x98 passes and gives symbol 0x18. Everything else goes on to OnEvent.
        if ((w & 0x7E0u) != 0x80u)
            return false;
        // Outside a packet the symbol is dropped here only when none are waiting in the buffer.
        if (!m_inPacket)
            return m_symbolCount == 0;
        // A full buffer is left to OnEvent, which discards the packet. This test also keeps the
        // write below inside the array.
        if (m_symbolCount >= UsbPdMaxSymbols)
            return false;
        m_symbols[m_symbolCount].code = quint8(w & 0x1F);
        m_symbols[m_symbolCount].time = m_runningTime;
        ++m_symbolCount;
        return true;
    });
}

// Null without a context, so callers test the result before counting.
cUSB_PDStat *cPAUSB_PD_FWData::stat() const { return m_ctx ? static_cast<cUSB_PDStat *>(m_ctx->stat) : nullptr; }

QList<quint16> cPAUSB_PD_FWData::Svids() const
{
    QList<quint16> list;
    for (int i = 0; i < m_svidCount; ++i)
        list.append(m_svids[i]);
    return list;
}

int cPAUSB_PD_FWData::SourcePdoType(int position) const
{
    // Positions count from 1; 0 and positions beyond the table give -1.
    return (position >= 1 && position <= UsbPdPositions) ? m_source[position - 1].type : -1;
}

void cPAUSB_PD_FWData::BeginDecode(int bytes, bool trace)
{
    BeginCapture(bytes, trace);
    m_started = true;
    auto *param = m_ctx ? static_cast<cUSB_PDParam *>(m_ctx->param) : nullptr;
    // Without a column table the 13-column layout is assumed. The choice is made once per capture
    // and steers both cell() and the Long bit of the packed rows.
    m_longLayout = m_ctx && m_ctx->columns ? m_ctx->columns->Count() >= 13 : true;
    SetColumnCount(m_longLayout ? 13 : 12);
    (void)param;
    m_inPacket = m_endSeen = false;
    m_packetStart = 0;
    m_symbolCount = 0;
    m_errorText = "";
    for (Pos &p : m_source)
        p = Pos();
    for (Pos &p : m_sink)
        p = Pos();
    // m_caps points at the table that requests are looked up in. It starts at the source table, so
    // it is valid before any capabilities arrive.
    m_caps = m_source;
    for (int &t : m_posTypes)
        t = -1;
    m_posCount = 0;
    // Starts as true so that the first capability object begins with a cleared table.
    m_capsComplete = true;
    m_capsObjectCount = 0;
    m_eprRequestCounter = 0;
    m_svidCount = 0;
    m_vdmCommand = m_vdmCommandType = m_vdmSvid = m_vdmStructured = m_productType = 0;
    m_nextRowSymbol = 0;
    m_savedClass = 15;
    m_cablePlug = 0;
    m_chunked = m_request = m_chunkNumber = 0;
    m_eprChunk = 0;
    m_rateShown = false;
    {
        // detailState is read and written under detailLock wherever this code touches it, so a new
        // access needs the lock as well.
        QMutexLocker lock(&detailLock);
        detailState.dfpCheck = 0;
        detailState.avsFlag = 0;
    }
    if (cUSB_PDStat *st = stat())
        st->ResetTree();
}

void cPAUSB_PD_FWData::FinishDecode()
{
    RunEventCallback();
    // A packet still open when the capture ends gets its rows here; its text has no "EOP", since
    // no end was seen.
    if (m_symbolCount > 0) {
        EmitPacket();
        m_symbolCount = 0;
    }
    auto *param = m_ctx ? static_cast<cUSB_PDParam *>(m_ctx->param) : nullptr;
    // With nothing collected, SaveSvids is not called and the stored list stays as it is.
    if (param && param->CustomVdm() && m_svidCount > 0)
        param->SaveSvids(m_svids, m_svidCount);
}

bool cPAUSB_PD_FWData::OnEvent()
{
    if (m_fStart) {
        // A start while symbols are waiting means the previous packet had no end. It is emitted
        // before the packet state is reset, because its rows still need the old start time and
        // error text.
        if (m_symbolCount > 0) {
            EmitPacket();
            m_symbolCount = 0;
        }
        m_inPacket = true;
        m_endSeen = false;
        m_errorText = "";
        m_packetStart = m_runningTime;
    }
    if (m_fEnd && m_inPacket)
        m_endSeen = true;
    if (m_fError) {
        m_lastError = m_fError;
        // The first error with a code up to 4 names the packet's error; later ones change only
        // m_lastError.
        if (m_fError <= 4 && !*m_errorText)
            m_errorText = UsbPdErrorText(m_fError);
    }
    // A packet that fills the buffer is dropped without a row. The test comes before the store
    // below, so the index stays in range.
    if (m_symbolCount >= UsbPdMaxSymbols) {
        m_inPacket = m_endSeen = false;
        m_symbolCount = 0;
        return false;
    }
    // Runs before the end is handled, so a symbol that comes in the same event as the end still
    // belongs to the packet.
    if (m_inPacket && m_fValid) {
        m_symbols[m_symbolCount].code = quint8(m_fSymbol);
        m_symbols[m_symbolCount].time = m_runningTime;
        ++m_symbolCount;
    }
    // m_endSeen stays set while EmitPacket runs, because compactRow reads it to add "EOP"; it is
    // cleared only afterwards.
    if (m_inPacket && m_endSeen) {
        m_inPacket = false;
        if (m_symbolCount > 0) {
            EmitPacket();
            m_symbolCount = 0;
            m_errorText = "";
        }
        m_endSeen = false;
    }
    return true;
}

// Maps a value number to its column in the current table. -1 means that the table has no such
// column, so the result has to be checked before it is used as an index for ExtHeader.
int cPAUSB_PD_FWData::cell(int value) const
{
    if (m_longLayout)
        return value;
    // The 12-column table has no extended-header column: the later values move up.
    if (value == C::ExtHeader)
        return -1;
    return value > C::ExtHeader ? value - 1 : value;
}

// Packs the decoder's current state into the word and appends the parts to `bytes`, which must
// hold W::MaxBytes. The calls to put() define the byte order that unpack relies on.
quint64 cPAUSB_PD_FWData::compactRow(quint8 *bytes, int &n) const
{
    quint64 w = m_longLayout ? W::Long : 0;
    n = 0;
    const auto put = [&](const void *p, int k) {
        std::memcpy(bytes + n, p, size_t(k));
        n += k;
    };
    const RowCells &c = m_cells;
    // The objects after the first one start their text with blanks.
    const bool later = m_objectCounter >= 2;
    if (c.sequence) {
        w |= quint64(later ? W::SeqLater : W::SeqFirst) << W::SeqShift;
        if (!later && m_headerDecoded)
            w |= W::HeaderText;
    }
    w |= quint64(m_sopKind & 7) << W::SopShift;
    w |= quint64(m_header) << W::HeaderShift;
    // The object goes with the text's "D[k]" and with its Data Object(s)
    // cell (a row without text, after an error, shows the cell alone).
    if (m_objectCounter > 0 && (c.sequence || c.data == W::DataObject)) {
        // The stored number counts from 0: a counter of 2 is stored as 1.
        w |= W::HasObject | (quint64((m_objectCounter - 1) & 7) << W::ObjectShift);
        quint8 b[4];
        PASetLE<quint32>(b, 0, m_lastObject);
        put(b, 4);
    }
    if (m_crcAppended) {
        w |= W::HasCrc;
        // m_crcAppended is set after all objects are read, so CRC and "EOP" appear on the packet's
        // last row.
        if (m_endSeen)
            w |= W::Eop;
        quint8 b[4];
        PASetLE<quint32>(b, 0, m_crc);
        put(b, 4);
    }
    if (c.error) {
        // The error is held as text, so its code is found by comparison; a text that matches none
        // of codes 1 to 3 is stored as 4.
        int code = 1;
        while (code < 4 && std::strcmp(m_errorText, UsbPdErrorText(code)) != 0)
            ++code;
        w |= quint64(code) << W::ErrorShift;
    }
    w |= quint64(c.data) << W::DataShift;
    if (c.data == W::DataObject)
        put(c.desc, 4);
    if (c.info == W::InfoNoObject || c.info == W::InfoObject) {
        w |= quint64(c.info) << W::InfoShift;
        w |= quint64(m_infoPosition & 7) << W::PositionShift;
        w |= quint64((m_infoType + 1) & 7) << W::TypeShift;
        if (c.info == W::InfoObject) {
            quint8 b[4];
            PASetLE<quint32>(b, 0, m_infoRaw);
            put(b, 4);
        }
    }
    if (c.header)
        w |= W::HeaderCells;
    if (c.extHeader)
        w |= W::ExtHeaderCell;
    if (m_extHeaderDecoded) {
        // The count field has ten bits while the copy below uses m_extCount itself. Both agree
        // only as long as the count stays below 1024; EmitPacket limits it to UsbPdMaxExtBytes.
        w |= W::HasExt | (quint64(m_extCount & 0x3FF) << W::ExtCountShift);
        quint8 b[2];
        PASetLE<quint16>(b, 0, m_extHeader);
        put(b, 2);
        if (c.data == W::DataExtended)
            put(&c.blobFlags, 1);
        put(m_extBytes, m_extCount);
    }
    return w;
}

void cPAUSB_PD_FWData::addRow()
{
    // Every row is compact but the one that shows the bus's bit rate in
    // its Information cell (a text of its own). The cells are all unset
    // after it: every value a later row shows is set again.
    quint8 bytes[W::MaxBytes];
    int n = 0;
    const quint64 w = compactRow(bytes, n);
    // The row is packed first and then expanded cell by cell, so its other columns read exactly as
    // they would in a compact row.
    if (m_cells.info == W::InfoRate) {
        PACells compact;
        std::memcpy(compact.SetCompact(&kCompactRow, w, quint32(n)), bytes, size_t(n));
        PAReportRecord row;
        row.time = m_rowTime;
        row.flags = m_rowFlags;
        const int columns = m_longLayout ? 13 : 12;
        for (int c = 0; c < columns; ++c)
            row.cells[c] = compact.At(c);
        const double rate = m_ctx && m_ctx->param ? double(m_ctx->param->GetBitRate()) : 0.0;
        // The configured bit rate is divided by 2000: 600000 is shown as "300.000 kbps".
        row.cells[cell(C::Information)] = QString::asprintf("%.3f kbps", rate / 2000.0);
        AddRowTaking(row);
    } else if (quint8 *out = StageCompactRow(&kCompactRow, w, quint32(n), m_rowTime, m_rowFlags)) {
        std::memcpy(out, bytes, size_t(n));
    } else {
        PAReportRecord &row = BeginRow();
        row.time = m_rowTime;
        row.flags = m_rowFlags;
        std::memcpy(row.cells.SetCompact(&kCompactRow, w, quint32(n)), bytes, size_t(n));
        EndRow(row);
    }
    m_cells = RowCells();
}

// Keeps the header's fields for the rest of the packet and picks the message index. EmitPacket
// calls it before reading any object, since the object count and m_dataIndex steer what follows.
void cPAUSB_PD_FWData::decodeHeader(quint16 h)
{
    m_header = h;
    m_headerDecoded = true;
    m_extended = (h >> 15) & 1;
    m_objectCount = (h >> 12) & 7;
    // Revision field value 2 is the one treated as 3.0; several objects are shown differently, or
    // not at all, without it.
    m_rev30 = ((h >> 6) & 3) == 2;
    // The header's cells (Message Type .. Extended) are shown from the header.
    m_cells.header = true;
    m_cablePlug = (h >> 8) & 1;
    const int type = h & 0x1F;
    if (m_objectCount == 0)
        m_messageIndex = UsbPdControlBase + type;
    else if (m_extended)
        m_messageIndex = UsbPdExtendedBase + type;
    else
        m_messageIndex = UsbPdDataBase + type;
    // Stays -1 for control and extended messages, so a valid index here means plain data objects.
    m_dataIndex = (!m_extended && m_objectCount) ? m_messageIndex : -1;
    // Remembered beyond this packet, because the flags byte of later extended messages carries it.
    if (m_dataIndex == 49 || m_dataIndex == 52)
        m_capsObjectCount = m_objectCount;
    // RowCount() is the index of the row about to be added, which ties the count to this message's
    // first row.
    if (cUSB_PDStat *st = stat())
        st->CountMessage(m_messageIndex, qint32(RowCount()));
    const int cls = UsbPdRowClass(m_messageIndex);
    m_savedClass = cls;
    // A packet with an error keeps the row flags 0 that EmitPacket gave it.
    if (!*m_errorText)
        m_rowFlags = quint8(cls);
}

// The arguments change places: `sub` becomes the first descriptor byte and `kind` the fourth.
void cPAUSB_PD_FWData::objectRow(int kind, int sub) { objectCell(sub, m_dataIndex, 4, kind); }

void cPAUSB_PD_FWData::objectCell(int b1, int b2, int b3, int b4)
{
    // {0x03, four descriptor bytes} and the raw-bytes blob {0x01, the object, most significant first}.
    m_cells.data = W::DataObject;
    m_cells.desc[0] = quint8(b1);
    m_cells.desc[1] = quint8(b2);
    m_cells.desc[2] = quint8(b3);
    m_cells.desc[3] = quint8(b4);
}

void cPAUSB_PD_FWData::recordPdo(quint32 obj)
{
    // Positions beyond the tables are not kept.
    const int type = UsbPdPdoType(obj);
    if (m_posCount < UsbPdTypePositions)
        m_posTypes[m_posCount] = type;
    if (m_posCount < UsbPdPositions) {
        m_caps[m_posCount].raw = obj;
        m_caps[m_posCount].type = type;
    }
    // Stops at UsbPdPositions, so a position up to m_posCount always has an entry in m_caps.
    if (m_posCount < UsbPdPositions)
        ++m_posCount;
}

void cPAUSB_PD_FWData::vdmObject(quint32 obj, int n)
{
    auto put = [this](int b1, int b2, int b3, int b4) { objectCell(b1, b2, b3, b4); };
    if (n == 0) {
        // Object 0 is the VDM header, whose fields decide how the following objects are read.
        // 0xFF008001 gives SVID 0xFF00, structured, command type 0 and command 1.
        m_vdmCommand = obj & 0x1F;
        m_vdmCommandType = (obj >> 6) & 3;
        m_vdmSvid = int(obj >> 16);
        m_vdmStructured = (obj >> 15) & 1;
        auto *param = m_ctx ? static_cast<cUSB_PDParam *>(m_ctx->param) : nullptr;
        // SVIDs are gathered only with the custom VDM setting on. One already listed is not added
        // again, and a full list takes no more.
        if (param && param->CustomVdm()) {
            bool seen = false;
            for (int i = 0; i < m_svidCount; ++i)
                seen = seen || m_svids[i] == quint16(m_vdmSvid);
            if (!seen && m_svidCount < UsbPdMaxSvids)
                m_svids[m_svidCount++] = quint16(m_vdmSvid);
        }
        put(0, 63, 4, 11);
        return;
    }
    const int hi = (m_vdmSvid >> 8) & 0xFF, lo = m_vdmSvid & 0xFF;
    if (m_vdmStructured && m_vdmCommand == 1) {
        const int vdo = n - 1;
        // Bit 0 is the revision and bit 2 the cable plug; bits 4 and up take a value that depends
        // on the object. Product type 3 in revision 3.0 without cable plug gives 0x31 for object
        // 3.
        int flags = (m_rev30 ? 1 : 0) | (m_cablePlug ? 4 : 0);
        if (vdo == 0) {
            // Kept for objects 3 and 4 of the same message, whose layout depends on it, so the
            // objects must come in order.
            m_productType = int((obj >> 27) & 7);
            QMutexLocker lock(&detailLock);
            detailState.savedProductType = m_productType;
        } else if (vdo == 3 || vdo == 4) {
            flags |= m_productType << 4;
        } else if (vdo == 5) {
            QMutexLocker lock(&detailLock);
            flags |= (detailState.dfpCheck & 15) << 4;
        }
        put(flags, vdo, 4, 12);
    } else if (m_vdmStructured && m_vdmCommand == 2) {
        put(0, n, 4, 13);
    } else if (m_vdmStructured && m_vdmCommand == 3) {
        put(hi, n - 1, lo, 14);
    } else {
        // The object number goes into the high half of the last byte, with 15 below it: n = 2
        // gives 0x2F.
        put(hi, m_vdmCommand, lo, ((n * 16) + 15) & 0xFF);
    }
}

void cPAUSB_PD_FWData::dispatchObject(quint32 obj, int n)
{
    const int subRev = m_rev30 ? 1 : 0;
    switch (m_dataIndex) {
    case 49:
    case 52: {
        // The first object of a new capability message clears the tables, provided the previous
        // one arrived in full.
        if (n == 0 && m_capsComplete) {
            m_posCount = 0;
            for (int &t : m_posTypes)
                t = -1;
            // Index 49 fills the source table and 52 the sink table. m_caps stays on the chosen
            // one, so later requests are resolved against the capabilities received last.
            m_caps = m_dataIndex == 49 ? m_source : m_sink;
            for (int i = 0; i < UsbPdPositions; ++i)
                m_caps[i] = Pos();
        }
        recordPdo(obj);
        m_capsComplete = n + 1 >= m_objectCount;
        const int type = UsbPdPdoType(obj);
        // Type 0 alone has variants: bit 0 is revision 3.0 and bit 1 the sink side, so a sink
        // object in 3.0 gets 3.
        const int sub = (type == 0) ? (subRev | (m_dataIndex == 52 ? 2 : 0)) : 0;
        objectRow(type, sub);
        break;
    }
    case 50:
    case 57: {
        if (m_dataIndex == 57 && !m_rev30) {
            m_cells.data = W::DataNone;
            break;
        }
        // The objects of message 57 alternate between a request and a copy of the requested PDO.
        // An even counter means the request, an odd one the copy. The counter runs on across
        // packets and is reset in BeginDecode.
        if (m_dataIndex == 57 && m_eprRequestCounter % 2 == 1) {
            // The copy of the requested PDO.
            const int type = UsbPdPdoType(obj);
            recordPdo(obj);
            objectRow(type, type == 0 ? subRev : 0);
            ++m_eprRequestCounter;
            break;
        }
        // Bits 28 to 30 hold the position, so 0x2004B12C asks for position 2.
        const int position = int((obj >> 28) & 7);
        const int sub = subRev;
        m_infoPosition = position;
        // Rejects 0 and positions not received, which keeps the index position - 1 below inside
        // the tables.
        if (position < 1 || position > m_posCount || position > UsbPdPositions) {
            objectRow(4, sub);
            m_cells.info = W::InfoNoObject;   // "D[p]:NONE;"
        } else {
            const int type = position <= UsbPdTypePositions ? m_posTypes[position - 1] : m_caps[position - 1].type;
            m_infoRaw = m_caps[position - 1].raw;
            m_infoType = type;
            objectRow(UsbPdRdoKind(type), sub);
            m_cells.info = W::InfoObject;   // "D[p]:raw,type;"
        }
        if (m_dataIndex == 57)
            ++m_eprRequestCounter;
        break;
    }
    case 51:
        objectRow(7, subRev);
        break;
    case 53: case 54: case 55: case 56: case 58: case 59: case 60: {
        // Indexed by m_dataIndex - 53, so 53 gives 8 and 60 gives 20. The 0 at index 4 fills the
        // place of 57, which has its own case above.
        static const int kinds[] = {8, 9, 10, 16, 0, 18, 19, 20};
        if (m_rev30)
            objectRow(kinds[m_dataIndex - 53], 0);
        else
            m_cells.data = W::DataNone;
        break;
    }
    case 63:
        vdmObject(obj, n);
        break;
    default:
        m_cells.data = W::DataNone;
        break;
    }
    // A message of several objects: this object's row goes now and the next one is prepared.
    if (m_objectCount >= 2 && n + 1 < m_objectCount) {
        m_cells.sequence = true;
        addRow();
        // The next row takes the time of its own first symbol. The index is bounded because the
        // packet may end right after this object.
        const int next = qBound(0, m_nextRowSymbol, m_symbolCount - 1);
        m_rowTime = m_symbols[next].time;
        m_rowFlags = 15;
    }
}

// Decodes the buffered symbols from front to back, with `i` as the read position, and adds the
// packet's rows. Each part is read only if enough symbols are left, so a cut-off packet stops at
// the last complete part.
void cPAUSB_PD_FWData::EmitPacket()
{
    if (m_symbolCount <= 0)
        return;
    m_cells = RowCells();
    m_rowTime = m_packetStart;
    // Taken once here, because the error decides on a row at the end even if nothing could be
    // decoded.
    const bool error = *m_errorText != 0;
    m_rowFlags = error ? 0 : 15;
    m_cells.error = error;
    m_sopKind = 0;
    m_dataIndex = -1;
    m_messageIndex = -1;
    m_objectCount = 0;
    m_objectCounter = 0;
    m_extended = false;
    m_chunked = m_request = m_chunkNumber = m_dataSize = m_expected = 0;
    m_extCount = 0;
    m_header = m_extHeader = 0;
    m_headerDecoded = m_extHeaderDecoded = m_crcAppended = false;
    {
        QMutexLocker lock(&detailLock);
        detailState.dfpCheck = 0;
    }
    const int n = m_symbolCount;
    int i = 0;
    // Reads `count` symbols, lowest nibble first: symbols for 1, 6, 1, 1 give 0x1161. It does not
    // check the buffer's end itself; callers test i + count against n before.
    auto nibbles = [&](int count) {
        quint32 v = 0;
        for (int k = 0; k < count; ++k)
            v |= quint32(UsbPd4b5bNibble(m_symbols[i + k].code)) << (4 * k);
        i += count;
        return v;
    };
    bool crcDone = false, rowAdded = false;
    if (n >= 4) {
        const int sym[4] = {m_symbols[0].code, m_symbols[1].code, m_symbols[2].code, m_symbols[3].code};
        m_sopKind = UsbPdMatchOrderedSet(sym);
        i = 4;
        if (m_sopKind == 5 || m_sopKind == 6) {
            // A reset is its ordered set alone: a row of its own.
            m_cells.sequence = true;
            addRow();
            rowAdded = true;
        } else if (i + 4 <= n) {
            decodeHeader(quint16(nibbles(4)));
            // False while objects or data bytes are missing. The symbols left over would then be
            // taken for a CRC.
            bool dataDone = true;
            if (m_extended) {
                dataDone = false;
                if (i + 4 <= n) {
                    const quint16 x = quint16(nibbles(4));
                    m_extHeader = x;
                    m_extHeaderDecoded = true;
                    m_chunked = (x >> 15) & 1;
                    m_chunkNumber = (x >> 11) & 15;
                    m_request = (x >> 10) & 1;
                    m_dataSize = x & 0x1FF;
                    m_cells.extHeader = true;
                    // With objects counted, they include the two bytes of the extended header: 7
                    // objects hold 26 data bytes. With none, the size field is used.
                    m_expected = m_objectCount ? m_objectCount * 4 - 2 : m_dataSize;
                    m_expected = qMin(m_expected, UsbPdMaxExtBytes);
                    if (m_expected == 0) {
                        dataDone = true;
                    } else {
                        // Two symbols make a byte. The loop ends early on a short packet, and then
                        // neither the data cell nor the CRC is shown.
                        while (i + 2 <= n && m_extCount < m_expected) {
                            m_extBytes[m_extCount++] = quint8(nibbles(2));
                        }
                        if (m_extCount == m_expected) {
                            dataDone = true;
                            // Bits 3..4 are the chunk counter and 5..7 the last capability object
                            // count. Chunked, no request, counter 1 and 7 objects give 0xEB.
                            const int flags = 1 | (m_chunked << 1) | (m_request << 2) | ((m_eprChunk & 3) << 3) |
                                              ((m_capsObjectCount & 7) << 5);
                            m_cells.data = W::DataExtended;
                            m_cells.blobFlags = quint8(flags);
                            // Advanced after the flags were built, so the flags show the value
                            // before this message: 0, 1, 2, 1, 2 and so on.
                            if (m_messageIndex == 97 || m_messageIndex == 98) {
                                if (m_eprChunk == 2)
                                    m_eprChunk = 0;
                                ++m_eprChunk;
                            }
                            if (cUSB_PDStat *st = stat())
                                st->CountData(m_messageIndex, true, m_extCount, qint32(RowCount()));
                        }
                    }
                }
                // Also true when the packet ended before its extended header, as m_expected is
                // still 0 then.
                if (m_expected == 0) {
                    m_cells.extHeader = false;
                    m_cells.data = W::DataNone;
                    m_cells.info = W::InfoNone;
                }
            } else if (m_objectCount > 0) {
                dataDone = false;
                while (i + 8 <= n && m_objectCounter < m_objectCount) {
                    const quint32 v = nibbles(8);
                    m_lastObject = v;
                    const qint32 row = qint32(RowCount());
                    if (m_objectCounter == 0) {
                        if (cUSB_PDStat *st = stat())
                            st->CountData(m_messageIndex, true, 4, row);
                    } else {
                        // Rows after the first carry the message's class plus 16, which sets them
                        // apart from the row that starts the message.
                        m_rowFlags = quint8(m_savedClass + 16);
                        if (cUSB_PDStat *st = stat())
                            st->CountData(m_messageIndex, false, 4, row);
                    }
                    // Raised before the dispatch, because compactRow takes the object's number
                    // from the counter when dispatchObject adds a row.
                    ++m_objectCounter;
                    m_nextRowSymbol = i;
                    dispatchObject(v, m_objectCounter - 1);
                }
                dataDone = m_objectCounter == m_objectCount;
            } else {
                m_cells.extHeader = false;
                m_cells.data = W::DataNone;
                m_cells.info = W::InfoNone;
            }
            if (dataDone && i + 8 <= n) {
                m_crc = nibbles(8);
                m_crcAppended = true;
                crcDone = true;
            }
        }
    }
    if (crcDone) {
        // The text ends with the CRC and, when the packet's end came, "EOP".
        m_cells.sequence = true;
        // The bit rate is shown once per capture, on the first row that has a CRC, and takes the
        // place of any request text in that row's Information cell.
        if (!m_rateShown) {
            m_cells.info = W::InfoRate;
            m_rateShown = true;
        }
        addRow();
        rowAdded = true;
    }
    // A packet with an error that got no row with a CRC or reset still gets one here, with an
    // empty Sequence cell.
    if (error && !rowAdded) {
        m_cells.sequence = false;
        addRow();
    }
    if (error) {
        m_cells = RowCells();
        m_errorText = "";
    }
}

} // namespace pa::modules::usbpd
