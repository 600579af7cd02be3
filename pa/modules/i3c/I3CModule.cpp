/*
 * Turns packed I3C rows into table cells on demand and supplies the settings, statistics, filter
 * and registry hooks around them. Each cell request goes through compactCell, where unpack
 * rebuilds the raw-data cell with its trailer and the text helpers format from that, while the
 * numbers for filtering come straight from the row's bit field. The settings live in one byte
 * blob, from which the firmware block and the decode settings are built after validation. Error
 * counts go into a fixed tree whose order is tied to the error codes. Customize installs the
 * hooks, and loading settings also picks the column layout.
 */
#include "pa/modules/i3c/I3CModule.h"

#include "pa/modules/common/ModuleKit.h"
#include "pa/modules/i3c/I3CRowFields.h"

#include <QDir>
#include <QFile>
#include <QMutexLocker>
#include <QVarLengthArray>

#include <cstring>

namespace pa::modules::i3c {

namespace P = I3CParamField;
using namespace I3CFields;

const char *const I3cCustomStaticAddrFile = "I3C_CustomStaticAddr.bin";
const char *const I3cStatAddrFile = "I3C_StatAddr.bin";

namespace {

#define I3C_COL(kind, fmt, title, width, mark) PAColumnDesc{kind, fmt, title, width, mark, {0, 0, 0}}
// The column order follows I3CCell, cell k in column k + 1, so inserting a column here means
// renumbering the cells. An all-zero entry closes the table.
const PAColumnDesc kColsV2[] = {
    I3C_COL(1, 2, "Timestamp (h:m:s.ms.us.ns dur)", 280, 0), I3C_COL(10, 11, "Type", 100, 0),
    I3C_COL(10, 11, "Common Command Codes", 200, 0), I3C_COL(10, 11, "S/Sr", 50, 0),
    I3C_COL(2, 1, "Address(h)", 180, 0), I3C_COL(10, 11, "RW", 50, 0), I3C_COL(10, 11, "ACK", 50, 0),
    I3C_COL(2, 1, "Data(h)", 250, 0), I3C_COL(2, 1, "Error", 80, 0), I3C_COL(2, 1, "Information", 300, 0),
    I3C_COL(10, 11, "End", 50, 0), I3C_COL(3, 4, "RAW(h)", 250, 1), PAColumnDesc{0, 0, "", 0, 0, {0, 0, 0}}};
// Holds the same twelve columns as kColsV2 with the stop column placed after Data and titled
// "Stop". I3CStopLayoutActive recognises the layout by comparing against this table, so the two
// tables must stay different.
const PAColumnDesc kColsV1[] = {
    I3C_COL(1, 2, "Timestamp (h:m:s.ms.us.ns dur)", 280, 0), I3C_COL(10, 11, "Type", 100, 0),
    I3C_COL(10, 11, "Common Command Codes", 200, 0), I3C_COL(10, 11, "S/Sr", 50, 0),
    I3C_COL(2, 1, "Address(h)", 180, 0), I3C_COL(10, 11, "RW", 50, 0), I3C_COL(10, 11, "ACK", 50, 0),
    I3C_COL(2, 1, "Data(h)", 250, 0), I3C_COL(10, 11, "Stop", 50, 0), I3C_COL(2, 1, "Error", 80, 0),
    I3C_COL(2, 1, "Information", 300, 0), I3C_COL(3, 4, "RAW(h)", 250, 1), PAColumnDesc{0, 0, "", 0, 0, {0, 0, 0}}};
#undef I3C_COL

// A compact row taken apart.
struct Compact {
    // The row's bit field: presence flags, small numbers at fixed shifts, and the flags that say
    // how the bytes are stored.
    quint64 f = 0;
    // Points into the row's stored bytes or into expanded or joined below. The other pointers
    // derive from it, so a Compact must not be copied or outlive the row it was unpacked from.
    const quint8 *bytes = nullptr;
    int size = 0;
    // Length of the raw-data cell alone: 11 header bytes, n values, n symbols and m triples.
    // Whatever follows it is the trailer.
    int rawSize = 0;
    int n = 0;
    const quint8 *values = nullptr;
    const quint8 *symbols = nullptr;
    const quint8 *triples = nullptr;
    int m = 0;
    // Bytes kept behind the raw-data cell and not shown with it: error codes, the CRC pair, the
    // parity word list and, for an ENTDAA round, the round number in the last four bytes.
    const quint8 *trailer = nullptr;
    int trailerSize = 0;
    // The bytes of a short raw-data cell made into the full form.
    quint8 expanded[11 + 3 * 127 + 64];
    // A pooled ENTDAA round row's bytes with its round number after them.
    QVarLengthArray<quint8, 64> joined;
};

// The raw-data cell and the trailer of a row whose cell is kept in its short
// form, as the full form has them: into `out`, n bytes.
int expandShortRaw(const quint8 *in, int size, quint8 *out, bool plain)
{
    // The fixed head is 2 bytes for a plain row and at least 5 otherwise. Returning 0 makes unpack
    // see an empty row, so n, m and the trailer stay at zero.
    if (size < (plain ? 2 : 5))
        return 0;
    const int nv = in[0] & 0x7F;
    // The top bit of the first byte announces a second data symbol in in[5]. Each value then takes
    // two packed bits instead of one.
    const bool second = !plain && (in[0] & 0x80);
    const int head = plain ? 2 : 5 + (second ? 1 : 0);
    // Rounds up to whole bytes: 9 values need 2 bytes at one bit each and 3 bytes at two bits
    // each.
    const int packed = second ? (nv + 3) / 4 : (nv + 7) / 8;
    if (nv < 1 || head + nv + packed > size)
        return 0;
    const quint8 *values = in + head;
    const quint8 *bits = values + nv;
    // Bytes 1 and 4 both carry nv and byte 2 stays 0, so unpack computes n = m = nv and finds the
    // trailer at 11 + 3 * nv, exactly where it is copied below.
    out[0] = 3;
    out[1] = quint8(nv);
    out[2] = 0;
    out[3] = 0;
    out[4] = quint8(nv);
    out[5] = 1;
    out[6] = 0;
    out[7] = quint8(in[1] >> 4);
    out[8] = quint8(in[1] & 0x0F);
    out[9] = 0x20;
    // 255 stands for no command code, because the plain form does not store one.
    out[10] = plain ? 255 : in[2];
    quint8 *p = out + 11;
    std::memcpy(p, values, size_t(nv));
    // The first value takes the address symbol and the others the data symbol. The plain form
    // implies both symbols, the longer form stores them.
    const quint8 first = plain ? quint8(I3cSymAddress) : in[3], data = plain ? quint8(I3cSymData) : in[4];
    for (int j = 0; j < nv; ++j) {
        if (!second) {
            p[nv + j] = j == 0 ? first : data;
            p[2 * nv + j] = quint8((bits[j / 8] >> (j % 8)) & 1);
            continue;
        }
        // Two bits per value, lowest first: value 5 uses bits 2 and 3 of byte 1. The low bit is
        // the T bit and the high bit picks the second data symbol.
        const int b = bits[j / 4] >> (2 * (j % 4));
        p[nv + j] = j == 0 ? first : (b & 2) ? in[5] : data;
        p[2 * nv + j] = quint8(b & 1);
    }
    // Cut to 64 bytes because expanded has room for 127 values and a 64-byte trailer, no more.
    const int trailer = qMin(size - (head + nv + packed), 64);
    std::memcpy(p + 3 * nv, bits + packed, size_t(trailer));
    return 11 + 3 * nv + trailer;
}

void unpack(const PACells &cells, Compact &c)
{
    c.f = cells.Fields();
    quint32 count = 0;
    c.bytes = common::CompactRowBytes(cells, c.f & Pooled, count);
    c.size = int(count);
    // A pooled round row keeps its round number in its own four bytes, outside the pooled ones. It
    // has to be appended before the short form is expanded, since the expansion copies everything
    // behind the packed bits as trailer and roundOf reads the last four bytes.
    if ((c.f & Pooled) && ((c.f >> InfoShift) & 7) == InfoRound) {
        c.joined.resize(c.size + 4);
        std::memcpy(c.joined.data(), c.bytes, size_t(c.size));
        std::memcpy(c.joined.data() + c.size, common::PooledRowOwnBytes(cells), 4);
        c.bytes = c.joined.constData();
        c.size += 4;
    }
    if (c.f & ShortRaw) {
        c.size = expandShortRaw(c.bytes, c.size, c.expanded, c.f & PlainShort);
        c.bytes = c.expanded;
    }
    // Without a full 11-byte header the counts remain 0 and the pointers null, which the text
    // helpers take as nothing to show.
    if ((c.f & HasRaw) && c.size >= 11) {
        c.n = c.bytes[1];
        // The third block is as long as the larger of two header counts. tbitAt still checks byte
        // 4 by itself, because only that many entries hold T bits.
        c.m = qMax<int>(c.bytes[2], c.bytes[4]);
        c.rawSize = qMin(c.size, 11 + 2 * c.n + c.m);
        c.values = c.bytes + 11;
        c.symbols = c.values + c.n;
        c.triples = c.symbols + c.n;
        c.trailer = c.bytes + c.rawSize;
        c.trailerSize = c.size - c.rawSize;
    }
}

// Positions past the stored T bits read as 0. c.m is tested first, as bytes[4] may only be read
// once a raw cell was unpacked.
int tbitAt(const Compact &c, int j) { return j < c.m && j < c.bytes[4] ? (c.triples[j] & 1) : 0; }

QString hex2(int v) { return QString::asprintf("%02X", v & 0xFF); }

QString dataText(const Compact &c)
{
    const quint64 f = c.f;
    QString text;
    if (f & DaaData) {
        // Value 0 is the address byte, and the eight data bytes are spread over values 1 to 8.
        if (c.n < 9)
            return text;
        quint8 b[9];
        quint16 v[8];
        quint8 t[8];
        for (int k = 0; k < 8; ++k) {
            v[k] = c.values[k + 1];
            t[k] = quint8(tbitAt(c, k + 1));
        }
        b[0] = quint8(v[0]);
        // ENTDAA sends its 64 bits without T bits, but the frame was stored in units of eight bits
        // plus one. Byte k is therefore joined from the rest of unit k - 1, its ninth bit and the
        // top of unit k. With v[0] = 04h, t[0] = 1 and v[1] = 03h, b[1] is 80h | 01h = 81h, and
        // the low bit of v[1] becomes the top bit of b[2].
        for (int k = 1; k <= 7; ++k)
            b[k] = quint8(((v[k - 1] & ((1 << (k - 1)) - 1)) << (9 - k)) | (t[k - 1] << (8 - k)) | (v[k] >> k));
        for (int k = 0; k < 8; ++k)
            text += hex2(b[k]) + QLatin1Char(' ');
        return text + QStringLiteral("...");
    }
    // Number of leading values that belong to the header and not to the data. If the frame holds
    // fewer values than that, d is negative and the loop below does not run.
    const int h = int((f >> HeaderShift) & 0xFF);
    const int d = c.n - h;
    const bool legacy = c.rawSize > 8 && c.bytes[8] == I3cI2cStatic;
    for (int j = 0; j < qMin(d, 8); ++j) {
        text += hex2(c.values[h + j]);
        // On a legacy I2C row the ninth bit is the acknowledge, so a set bit means the byte was
        // not acknowledged and gets a star.
        if (legacy && tbitAt(c, h + j))
            text += QLatin1Char('*');
        text += QLatin1Char(' ');
    }
    if (d > 8)
        text += QStringLiteral("...");
    return text;
}

QString errorText(const Compact &c)
{
    const int k = int((c.f >> ErrorCountShift) & 0x1F);
    // The trailer starts with one byte per error. If it is shorter than the count in the bit
    // field, no text is made at all.
    if (!k || c.trailerSize < k)
        return QString();
    // The optional parts follow the codes in a fixed order: first the CRC pair, received then
    // expected, and after it the parity list as a count and that many word numbers. Codes, pair
    // and a list 02 03 07 give "#3, #7".
    const quint8 *p = c.trailer + k;
    const quint8 *end = c.trailer + c.trailerSize;
    quint8 crcPair[2] = {0, 0};
    if ((c.f & HasCrcPair) && p + 2 <= end) {
        crcPair[0] = p[0];
        crcPair[1] = p[1];
        p += 2;
    }
    QString parity;
    if ((c.f & HasParityList) && p < end) {
        // The stored count is limited to the bytes that are really left behind it.
        const int count = qMin<int>(*p, int(end - p - 1));
        QStringList numbers;
        for (int i = 0; i < count; ++i)
            numbers << QStringLiteral("#%1").arg(p[1 + i]);
        parity = numbers.join(QStringLiteral(", "));
    }
    QString text;
    for (int i = 0; i < k; ++i) {
        const int code = c.trailer[i];
        if (!text.isEmpty())
            text += QStringLiteral("; ");
        if (code == I3cErrDdrCrc && (c.f & HasCrcPair))
            text += QStringLiteral("DDR-CRC (got %1h, exp %2h)").arg(hex2(crcPair[0]), hex2(crcPair[1])).toUpper();
        else if (code == I3cErrDdrParity && !parity.isEmpty())
            text += QStringLiteral("DDR Parity (word %1)").arg(parity);
        else
            text += I3cErrorText(code);
    }
    return text;
}

// Reads the little-endian number at the trailer's end, where unpack puts it for pooled rows; a
// trailer under four bytes gives 0.
quint32 roundOf(const Compact &c)
{
    if (c.trailerSize < 4)
        return 0;
    return PAGetLE<quint32>(c.trailer, c.trailerSize - 4);
}

QString infoText(const Compact &c)
{
    const quint64 f = c.f;
    QString text;
    // Restart and exit rows return their text at once, so none of the additions further down can
    // reach them.
    switch (int((f >> InfoShift) & 7)) {
    case InfoDescription:
        text = QString::fromLatin1(I3cCccDescription(int((f >> CccShift) & 0xFF)));
        break;
    case InfoRound:
        text = QStringLiteral("ENTDAA Round %1").arg(roundOf(c));
        break;
    case InfoRestart:
        return QStringLiteral("HDR Restart (Sr)");
    case InfoExit:
        return QStringLiteral("Exit HDR, return to SDR");
    default:
        break;
    }
    if (f & LenMismatch) {
        // The expected length is looked up by the command code in the raw cell, or by 255 when the
        // cell is too short to have one. The received length comes from the bit field.
        const int ccc = c.rawSize > 10 ? c.bytes[10] : 255;
        const QString lm = QStringLiteral("Len mismatch: got %1, expected %2")
                               .arg(int((f >> GotShift) & 0xFF))
                               .arg(I3cCccDataLength(ccc));
        text = text.isEmpty() ? lm : text + QStringLiteral(" | ") + lm;
    }
    if (c.rawSize > 8 && c.bytes[8] == I3cI2cStatic && !(f & DaaData)) {
        const int h = int((f >> HeaderShift) & 0xFF);
        QStringList nacks;
        // Looks at the same first eight data bytes dataText shows and numbers them from 1: with
        // one header value, a set bit on value 3 is listed as D3.
        for (int j = 0; j < qMin(c.n - h, 8); ++j)
            if (tbitAt(c, h + j))
                nacks << QStringLiteral("D%1").arg(j + 1);
        // The NACK list takes the place of the text so far, whereas the cut note below is appended
        // to it.
        if (!nacks.isEmpty())
            text = QStringLiteral("NACK: ") + nacks.join(QStringLiteral(", "));
    }
    if (f & Cut) {
        const QString cut = QStringLiteral("Frame cut at %1 values").arg(common::i3c::I3cFrameBuffer::MaxValues);
        text = text.isEmpty() ? cut : text + QStringLiteral(" | ") + cut;
    }
    return text;
}

// Unpacks the row anew for each cell asked and keeps nothing between calls. An invalid QVariant
// means an empty cell.
QVariant compactCell(const PACells &cells, int i)
{
    Compact c;
    unpack(cells, c);
    const quint64 f = c.f;
    switch (i) {
    case I3CCell::Type:
        return (f & HasType) ? QVariant(int(f & KindMask)) : QVariant();
    case I3CCell::Ccc:
        // The 0x20000 mark tells statusText that the low byte is a command code and not a symbol,
        // so code 07h becomes 0x20007.
        return (f & HasCcc) ? QVariant(int(((f >> CccShift) & 0xFF) | 0x20000)) : QVariant();
    case I3CCell::StartKind: {
        // 0 means no start condition, 1 a START and the other values a repeated START.
        const int s = int((f >> StartShift) & 3);
        return s ? QVariant(int(s == 1 ? I3cSymStart : I3cSymRestart)) : QVariant();
    }
    case I3CCell::Address: {
        if (!(f & HasAddress))
            return QVariant();
        // The stored byte is the address with the RW bit below it: FCh gives 7Eh, the broadcast
        // address, and A1h gives 50h with the RW bit set.
        const int a = int((f >> AddressShift) & 0xFF) >> 1;
        return a == 0x7E ? QStringLiteral("Broadcast Addr.(7Eh)") : hex2(a) + QLatin1Char('h');
    }
    case I3CCell::RW:
        // Adds the RW bit to the write symbol, so the symbol for read must stay numbered directly
        // after I3cSymWrite. The Ack cell relies on I3cSymAck and its successor in the same way.
        return (f & HasRW) ? QVariant(int(((f >> AddressShift) & 1) + I3cSymWrite)) : QVariant();
    case I3CCell::Ack:
        return (f & HasAck) ? QVariant(int(((f & AckBit) ? 1 : 0) + I3cSymAck)) : QVariant();
    case I3CCell::Data: {
        if (!(f & HasRaw))
            return QVariant();
        const QString t = dataText(c);
        return t.isEmpty() ? QVariant() : QVariant(t);
    }
    case I3CCell::Error: {
        const QString t = errorText(c);
        return t.isEmpty() ? QVariant() : QVariant(t);
    }
    case I3CCell::Information: {
        const QString t = infoText(c);
        return t.isEmpty() ? QVariant() : QVariant(t);
    }
    case I3CCell::End:
        return (f & End) ? QVariant(int(I3cSymStop)) : QVariant();
    case I3CCell::Raw:
        if (f & HasRaw)
            return QByteArray(reinterpret_cast<const char *>(c.bytes), c.rawSize);
        // The HDR restart and exit rows have no frame bytes; the tag-4 cell
        // lets the table ask their detail text.
        return QByteArray(1, char(4));
    default:
        return QVariant();
    }
}

// Answers from the bit field alone, without unpacking. The result is 1 with value set, 0 for an
// empty cell and -1 for a cell not handled here. Type and Ccc must give the same numbers as
// compactCell.
int compactNumber(const PACells &cells, int i, qint64 &value)
{
    const quint64 f = cells.Fields();
    switch (i) {
    case I3CCell::Type:
        if (!(f & HasType))
            return 0;
        value = qint64(f & KindMask);
        return 1;
    case I3CCell::Ccc:
        if (!(f & HasCcc))
            return 0;
        value = qint64(((f >> CccShift) & 0xFF) | 0x20000);
        return 1;
    default:
        return -1;
    }
}

// The address of this object identifies compact rows: ReadFields compares a row's layout pointer
// with it, so there must be only one.
const PACompactLayout kCompactRow{&compactCell, nullptr, &compactNumber};

} // namespace

const PACompactLayout &I3cCompactLayout() { return kCompactRow; }

QList<int> I3cReadCustomStaticAddresses(int limit)
{
    QList<int> out;
    const QString dir = GetUserDataDir();
    // A missing folder or an unreadable file counts as no custom addresses, not as an error.
    if (dir.isEmpty())
        return out;
    QFile file(QDir(dir).filePath(QString::fromLatin1(I3cCustomStaticAddrFile)));
    if (!file.open(QIODevice::ReadOnly))
        return out;
    // A static address file lists one byte per address; a few hundred bytes
    // at most are read.
    const QByteArray bytes = file.read(4096);
    for (char ch : bytes) {
        const int b = quint8(ch);
        if (b < 0x08 || b > 0x77)
            continue;
        // Checked after the range test, so skipped bytes do not use up the limit. Duplicates are
        // kept and do count.
        if (limit >= 0 && out.size() >= limit)
            break;
        out.append(b);
    }
    return out;
}

quint64 I3cSampleRate(int choice)
{
    static const quint64 rates[3] = {4000000, 10000000, 200000000};
    // An unknown choice gets 10 MHz, the rate of choice 1 and the one SetDefaults stores.
    return (choice >= 0 && choice < 3) ? rates[choice] : rates[1];
}

// ---- settings ---------------------------------------------------------------------------

cI3CParam::cI3CParam()
{
    // The I3C firmware trigger's holder (the base deletes it).
    trigger = new PATriggerBuffer(I3CTriggerType);
    SetDefaults();
}

void cI3CParam::SetDefaults()
{
    // Comes first, because the calls below write single fields into the blob.
    ResetBlob();
    common::SetCaptureDefaults(m_data, 1, 900, 0xC000);
    PASetLE<quint16>(m_data, PAParam::PortThreshold, 900);
    // Selects the End layout, matching the table Columns returns at the start.
    m_data[P::LayoutVersion] = 2;
    // Must agree with RateChoice 1 below, which I3cSampleRate maps to the same 10 MHz.
    SetSampleRate(10000000);
    SetField(P::FwModeBit, 5);
    SetField(P::SclChannel, 14);
    SetField(P::SdaChannel, 15);
    SetField(P::RateChoice, 1);
    SetField(P::StartupMode, 0);
}

void cI3CParam::Validate()
{
    // Stored blobs are outside input: channels reach 1 << channel, the mode bit
    // 1 << bit, the choices index tables.
    BoundField(P::FwModeBit, 0, 7, 5);
    BoundField(P::SclChannel, 0, 15, 14);
    BoundField(P::SdaChannel, 0, 15, 15);
    BoundField(P::RateChoice, 0, 2, 1);
    BoundField(P::StartupMode, 0, 4, 0);
    m_data[PAParam::PortFlag] = m_data[PAParam::PortFlag] ? 1 : 0;
    // Covers the twelve flag bytes 132 to 143 and relies on them being adjacent. Any nonzero byte
    // becomes 1.
    for (int off = P::PacketTrigger; off <= P::PacketTriggerSet; ++off)
        m_data[off] = m_data[off] ? 1 : 0;
    if (GetSampleRate() == 0)
        SetSampleRate(10000000);
}

bool cI3CParam::WriteDeviceOption(void *buffer, int capacity)
{
    if (!buffer || capacity < 2)
        return false;
    WritePortOption(buffer, m_data[PAParam::PortFlag]);
    return true;
}

// The block returned is the object's own m_fw, which the next call overwrites, so the caller must
// not free it.
const quint8 *cI3CParam::BuildFwBlock()
{
    Validate();
    std::memset(m_fw, 0, sizeof(m_fw));
    const bool port = PortFlag();
    // With the port flag set the block uses channels 14 and 15, whatever channels the blob names.
    AddChannelMask(port ? 14 : Field(P::SclChannel), reinterpret_cast<quint16 *>(m_fw));
    AddChannelMask(port ? 15 : Field(P::SdaChannel), nullptr);
    m_fw[112] = 0;
    // Validate keeps the bit number within 0 to 7, so the shifted value fits the byte: the default
    // 5 gives 20h.
    m_fw[116] = quint8(1u << Field(P::FwModeBit));
    m_fw[117] = 16;
    return m_fw;
}

// Does not validate by itself, since it is const; BuildDecodeSettings calls Validate first. The
// output must have room for PADecodeSettingSize bytes, all of which are cleared before the fields
// are set.
void cI3CParam::BuildLaConfig(quint8 *out) const
{
    std::memset(out, 0, PADecodeSettingSize);
    out[0] = 1;
    PASetLE<quint32>(out, 1, 0);
    PASetLE<quint32>(out, 5, 0x76543210u);
    PASetLE<quint32>(out, 9, 8);
    const QList<int> addresses = I3cReadCustomStaticAddresses(I3CMaxCustomAddresses);
    // The address count sits in the top byte: two addresses give 0x02080000. With none the word
    // stays 0.
    if (!addresses.isEmpty())
        PASetLE<quint32>(out, 13, (quint32(addresses.size()) << 24) | 0x80000u);
    // Each address takes an eight-byte entry from offset 17 on, so the first writes bytes 19 and
    // 23. I3CMaxCustomAddresses keeps the last of six entries below byte 65, clear of the fields
    // from 129 on.
    for (int k = 0; k < addresses.size(); ++k) {
        out[17 + 8 * k + 2] = 3;
        out[17 + 8 * k + 6] = quint8(addresses[k]);
    }
    out[129] = 1;
    // Bit 0 is set in every case and each option adds its own bit: FlagA and FlagC together give
    // 85h.
    quint16 flags = 1;
    if (m_data[P::FlagA])
        flags |= 0x04;
    if (m_data[P::FlagB])
        flags |= 0x20;
    if (m_data[P::FlagC])
        flags |= 0x80;
    PASetLE<quint16>(out, 130, flags);
    // Channels as the blob names them, normalised to the sixteen channels.
    const bool port = PortFlag();
    // The port flag selects channels 9 and 10 here, unlike the 14 and 15 of the firmware block.
    PASetLE<quint16>(out, 134, quint16(port ? 9 : (Field(P::SclChannel) & 15)));
    PASetLE<quint16>(out, 136, quint16(port ? 10 : (Field(P::SdaChannel) & 15)));
    PASetLE<quint16>(out, 390, 2);
}

qint32 cI3CParam::BuildDecodeSettings(PAModuleCtx *, void *buffer, int capacity, char **names, char *display)
{
    Validate();
    static const char label[] = "I3C";
    // The label is copied with its terminating zero, so names[0] and display each need at least
    // four bytes. Both are filled even when the buffer is refused below.
    if (names && names[0])
        std::memcpy(names[0], label, sizeof(label));
    if (display)
        std::memcpy(display, label, sizeof(label));
    if (!buffer || capacity < PADecodeSettingSize)
        return 0;
    BuildLaConfig(static_cast<quint8 *>(buffer));
    // One block was written; the 0 above means none.
    return 1;
}

// ---- columns ------------------------------------------------------------------------------

void I3CSelectColumnLayout(PAModuleCtx *ctx, int layoutVersion)
{
    // The layout lives in the page's own column list: pages do not share it.
    common::UseColumnTable(ctx, layoutVersion >= 2 ? kColsV2 : kColsV1, false);
}

// Compares the active columns with the table itself, so no separate layout flag has to be kept. A
// context without columns counts as not showing the Stop layout.
bool I3CStopLayoutActive(const PAModuleCtx *ctx) { return ctx && ctx->columns && ctx->columns->EqualsTable(kColsV1); }

// ---- statistics -------------------------------------------------------------------------------

namespace {
PTC_STAT statItem(qint16 id, qint16 parent, const char *name, qint32 v1, qint32 v2, qint32 v3)
{
    PTC_STAT s;
    s.id = id;
    // The second argument ends up as the child count: "Error Type" passes 10 for the ten error
    // items listed after it, and those pass 0.
    s.childCount = parent;
    s.SetName(name);
    s.v1 = v1;
    s.v2 = v2;
    s.v3 = v3;
    return s;
}
} // namespace

cI3CStat::cI3CStat(PAModuleCtx *ctx) : cProtocolStat(ctx) { ResetTree(); }

cI3CStat::~cI3CStat()
{
    QMutexLocker lock(&m_mutex);
    FreeStatTree(m_working);
}

// Releases the old tree before building the new one, all under one lock, so that counting never
// meets a half-built tree.
void cI3CStat::ResetTree()
{
    StatLock lock(this);
    FreeStatTree(m_working);
    // The order is fixed by the counting methods: entry 0 is the total and error code c, from 2 to
    // 11, is entry c - 1. Code 2 is "DDR CRC ERR" and code 11 "DDR Read Cmd NACK". A new entry
    // needs its code, the size checks and the child count 10 adapted.
    static const struct {
        qint16 id, parent;
        const char *name;
    } children[11] = {
        {9, 10, "Error Type"}, {11, 0, "DDR CRC ERR"}, {12, 0, "DDR PREAMBLE ERR"}, {13, 0, "DDR PARITY ERR"},
        {14, 0, "TE0"},        {15, 0, "TE1"},         {16, 0, "TE2"},              {17, 0, "TE3"},
        {18, 0, "TE4"},        {19, 0, "TE5"},         {20, 0, "DDR Read Cmd NACK"},
    };
    PTC_STAT root = statItem(1, 0, "I3C Bus", 0, -1, -1);
    root.subList = new PTC_STAT_LIST;
    for (const auto &c : children)
        root.subList->append(statItem(c.id, c.parent, c.name, 0, 0, -1));
    m_working.append(root);
    m_value = 0;
}

void cI3CStat::SetRowIndex(qint32 row)
{
    StatLock lock(this);
    m_value = row;
}

void cI3CStat::CountError(int code)
{
    StatLock lock(this);
    if (m_working.isEmpty() || !m_working[0].subList || m_working[0].subList->size() < 11)
        return;
    PTC_STAT_LIST &list = *m_working[0].subList;
    // The total takes every error, including codes that have no entry of their own. The row is
    // appended once per error, so a row with three errors is listed three times.
    list[0].v2 += 1;
    list[0].rows.append(m_value);
    if (code >= 2 && code <= 11) {
        list[code - 1].v2 += 1;
        list[code - 1].rows.append(m_value);
    }
}

// Has the effect of SetRowIndex and one CountError per error, but takes the lock once for the
// whole row.
void cI3CStat::CountErrors(qint32 row, const quint8 *codes, int distinct, const quint16 *counts)
{
    StatLock lock(this);
    m_value = row;
    if (m_working.isEmpty() || !m_working[0].subList || m_working[0].subList->size() < 11)
        return;
    PTC_STAT_LIST &list = *m_working[0].subList;
    PTC_STAT &all = list[0];
    for (int i = 0; i < distinct; ++i) {
        const int code = codes[i];
        PTC_STAT *own = code >= 2 && code <= 11 ? &list[code - 1] : nullptr;
        // counts is indexed by the code and not by the position in codes. With codes {2, 5},
        // counts[2] = 3 and counts[5] = 1, the total grows by 4, "DDR CRC ERR" by 3 and "TE0" by
        // 1.
        for (int k = 0; k < counts[code]; ++k) {
            all.v2 += 1;
            all.rows.append(row);
            if (own) {
                own->v2 += 1;
                own->rows.append(row);
            }
        }
    }
}

PTC_STAT_LIST cI3CStat::Snapshot()
{
    QMutexLocker lock(&m_mutex);
    return m_working;
}

// ---- filter ------------------------------------------------------------------------------

int I3cFrameFilterCode(int condition)
{
    // The broadcast condition requires the broadcast rows' flag (3) and the
    // direct condition the direct rows' flag (2).
    static const int codes[7] = {0, 8, 4, 3, 2, 9, 255};
    return (condition >= 0 && condition < 7) ? codes[condition] : 0;
}

namespace F = I3CFilterField;

cI3CFilter::cI3CFilter(PAModuleCtx *ctx) : cFieldFilterBase(ctx, m_data, I3CFilterBlobSize)
{
    // The base received only the address of m_data, which has no initialiser, so its first
    // contents are set here.
    ClearFilter(I3CFilterBlobSize);
}

bool cI3CFilter::LoadFilter(const void *stored, int available)
{
    // No stored filter is a valid case: the filter is cleared and loading succeeds.
    if (!stored) {
        ClearFilter(I3CFilterBlobSize);
        return true;
    }
    if (!cFieldFilterBase::LoadFilter(stored, available))
        return false;
    // A stored blob is outside input: the count indexes the condition arrays.
    const qint32 count = PAGetLE<qint32>(m_data, F::Count);
    // A count of 20 becomes 8 and a negative one 0. Compile applies the same bounds when it reads
    // the count.
    if (count < 0 || count > I3CMaxConditions)
        PASetLE<qint32>(m_data, F::Count, qBound(0, count, I3CMaxConditions));
    return true;
}

bool cI3CFilter::ReadFields(const PARowStore &store, qint64 r, PARowFields &out, QByteArray &) const
{
    const PAReportRecord &row = *store.At(quint64(r));
    out.Set(FieldFlag, row.flags);
    qint64 v = 0;
    const PACompactLayout *layout = row.cells.Layout();
    if (layout == &kCompactRow) {
        // The mask removes the 0x20000 mark, so 0x20007 is compared as 7. A row without a command
        // reads as 0, which no command condition asks for, as Compile only compares with codes
        // from 1 up.
        out.Set(FieldCcc, compactNumber(row.cells, I3CCell::Ccc, v) == 1 ? (v & 0xFF) : 0);
        // A row without a type leaves the field unset instead of giving it a number that could
        // match.
        if (compactNumber(row.cells, I3CCell::Type, v) == 1)
            out.Set(FieldType, v);
    } else {
        const QVariant ccc = row.cells[I3CCell::Ccc];
        out.Set(FieldCcc, ccc.isValid() ? (ccc.toLongLong() & 0xFF) : 0);
        const QVariant type = row.cells[I3CCell::Type];
        if (type.isValid())
            out.Set(FieldType, type.toLongLong());
    }
    return true;
}

void cI3CFilter::Compile(PAFieldFilter &out) const
{
    const int count = qBound(0, PAGetLE<qint32>(m_data, F::Count), I3CMaxConditions);
    // Without conditions nothing is added, not even the closing hide rule, which would otherwise
    // hide every row in the show mode.
    if (count == 0)
        return;
    const bool show = m_data[F::Mode] == 1;
    using C = PAFieldCondition;
    const C::Action onMatch = show ? C::Show : C::Hide;
    for (int i = 0; i < count; ++i) {
        const int frame = PAGetLE<qint32>(m_data, F::Frame + 4 * i);
        const int command = PAGetLE<qint32>(m_data, F::Command + 4 * i);
        C cond;
        // The command part: any (0 or 1) or the CCC code command - 1.
        if (command > 1)
            cond = C::Equals(FieldCcc, command - 1);
        else
            cond = C::InRange(FieldFlag, 0, 255);
        if (frame == 1)
            cond.When(FieldType, I3cI2cStatic);   // legacy I2C rows (Type 2)
        else if (frame > 1)
            cond.When(FieldFlag, I3cFrameFilterCode(frame));
        // A match decides at once and a miss goes on to the next condition, so the conditions
        // combine as alternatives, while the frame and command parts of one condition must both
        // hold.
        cond.Then(onMatch, C::Next);
        out.Add(cond);
    }
    // A row no condition matched: hidden in the show mode.
    if (show)
        out.Add(C::InRange(FieldFlag, 0, 255).Then(C::Hide, C::Hide));
}

// ---- registry -------------------------------------------------------------------------------

namespace {

bool setParam(PAModuleCtx *ctx, const void *blob, qint32 available)
{
    auto *p = ctx ? static_cast<cI3CParam *>(ctx->param) : nullptr;
    if (!p)
        return false;
    // The layout byte is read from the incoming blob, and only if the blob reaches that far. The
    // columns are switched before the settings load, so they change even when LoadParam then
    // returns false.
    if (blob && available > P::LayoutVersion && ctx->columns)
        I3CSelectColumnLayout(ctx, static_cast<const quint8 *>(blob)[P::LayoutVersion]);
    return p->LoadParam(blob, available);
}

void statusText(QString &out, PAModuleCtx *, qint64 value)
{
    // Takes apart the numbers compactCell produces: 0x20007 gives the name of code 7 followed by
    // "(07)", while an unmarked value is a symbol whose name lies 256 places higher.
    if (value & 0x20000)
        out = I3cName(int(value & 0xFF)) + QStringLiteral("(%1)").arg(hex2(int(value & 0xFF)));
    else
        out = I3cName(256 + int(value & 0xFF));
}

bool detail(PAModuleCtx *ctx, PARowStore *store, quint32, const QByteArray &, const QModelIndex &cell, QString &out)
{
    const auto *dec = ctx ? static_cast<const cPAI3C_FWData *>(ctx->decoder) : nullptr;
    // An invalid index is passed on as row and column -1, and the decoder may be null, so
    // I3cDetailHtml has to handle both.
    out = I3cDetailHtml(dec, store, cell.isValid() ? cell.row() : -1, cell.isValid() ? cell.column() : -1);
    return true;
}

} // namespace

// The layout a page has before any settings choose another; setParam switches to kColsV1 for
// layout versions below 2.
const PAColumnDesc *I3CTraits::Columns() { return kColsV2; }

// Replaces just these three operations and leaves the others in ops as they were handed in.
void I3CTraits::Customize(ProtocolModuleOps &ops)
{
    ops.SetParam = setParam;
    ops.StatusText = statusText;
    ops.Detail = detail;
}

PA_MODULE_REGISTRATION(I3CTraits)

} // namespace pa::modules::i3c
