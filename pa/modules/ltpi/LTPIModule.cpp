// The LTPI module's settings with the firmware parameter block and the LA
// configuration blocks, the compact frame row, the statistics trees, the
// row filters and the registry entry.

#include "pa/modules/ltpi/LTPIModule.h"

#include "pa/modules/common/ModuleKit.h"

#include <QMutexLocker>
#include <QVarLengthArray>

#include <algorithm>
#include <cstring>
#include <limits>

namespace pa::modules::ltpi {

namespace F = LTPIField;
namespace FF = LTPIFilterField;

namespace {

#define LT_COL(kind, fmt, title, width, mark) PAColumnDesc{kind, fmt, title, width, mark, {0, 0, 0}}
const PAColumnDesc kFrameCols[] = {
    LT_COL(1, 2, "Timestamp (h:m:s.ms.us.ns dur)", 200, 0),
    LT_COL(10, 9, "Dir", 50, 0),
    LT_COL(10, 11, "Frame", 75, 0),
    LT_COL(10, 11, "Subtype", 150, 0),
    LT_COL(3, 4, "Data(h)", 300, 1),
    LT_COL(10, 9, "CRC", 60, 0),
    LT_COL(12, 10, "Information", 260, 0),
    PAColumnDesc{0, 0, "", 0, 0, {0, 0, 0}}};
const PAColumnDesc kTunnelCols[] = {
    LT_COL(1, 2, "Timestamp (h:m:s.ms.us.ns dur)", 190, 0),
    LT_COL(10, 9, "Channel", 75, 0),
    LT_COL(10, 9, "Dir", 65, 0),
    LT_COL(10, 11, "Event", 125, 0),
    LT_COL(2, 1, "Decoded Value", 250, 0),
    LT_COL(3, 4, "RAW(h)", 0, 1),
    LT_COL(2, 1, "Status / Details", 300, 0),
    PAColumnDesc{0, 0, "", 0, 0, {0, 0, 0}}};
#undef LT_COL

// The counters are signed 32-bit numbers and stop at this value instead of wrapping to a negative
// one.
constexpr qint32 kStatCountLimit = std::numeric_limits<qint32>::max();
// Bounds an item's list of rows; its counters go on past it.
constexpr int kStatRowLimit = 9999999;

// The 16 bytes of a compact frame row (an incomplete frame: its n bytes, the rest 0).
int frameBytes(const PACells &cells, quint8 *b)
{
    // The first four bytes are in the field word, lowest byte first, and the others in the row's
    // byte run. An incomplete frame of 6 bytes takes 4 from the word and 2 from the run; a
    // complete one takes 4 and 12.
    const quint64 w = cells.Fields();
    const int n = (w & FrIncomplete) ? int((w >> FrCountShift) & 15) : 16;
    std::memset(b, 0, 16);
    for (int i = 0; i < 4; ++i)
        b[i] = quint8(w >> (FrBytesShift + 8 * i));
    const int tail = n > 4 ? n - 4 : 0;
    // A run shorter than the count asks for is not read, and the bytes after the fourth stay 0.
    // The returned count does not change.
    if (tail > 0 && cells.ByteCount() >= quint32(tail))
        std::memcpy(b + 4, cells.Bytes(), size_t(tail));
    return n;
}

// Builds a cell from the compact word each time it is asked for. The Info blob made here is read
// by ltpiInfoText and the Data blob by cLTPIFilter::ReadFields, so their layouts have to change
// together.
QVariant frameCell(const PACells &cells, int i)
{
    const quint64 w = cells.Fields();
    quint8 b[16];
    const int n = frameBytes(cells, b);
    const bool incomplete = w & FrIncomplete;
    switch (i) {
    case LTPICell::Dir: return int(w & FrLane);
    case LTPICell::Frame: return incomplete ? int(CodeIncomplete) : (int(b[0]) << 8) | CodeComma;
    case LTPICell::Subtype:
        // A frame that broke off before its second byte has no subtype to name, so the timeout
        // code takes its place.
        if (incomplete && n < 2)
            return int(CodeTimeout);
        return (int(b[1]) << 16) | (int(b[0]) << 8) | CodeSubtype | (incomplete ? LtpiSubtypeTimeoutBit : 0);
    case LTPICell::Data: {
        if (incomplete)
            return ltpiHexText(QByteArray(reinterpret_cast<const char *>(b), n));
        // The blob is 22 bytes: a 3, the first four frame bytes, a 1, then all sixteen frame bytes
        // from offset 6. ReadFields recognises it by its size and leading 3, and takes the frame's
        // first two bytes from offsets 6 and 7.
        QByteArray d(22, '\0');
        d[0] = 3;
        for (int k = 0; k < 4; ++k)
            d[1 + k] = char(b[k]);
        d[5] = 1;
        std::memcpy(d.data() + 6, b, 16);
        return d;
    }
    case LTPICell::Crc: return incomplete ? int(CodeNa) : (w & FrCrcBad) ? int(CodeError) : int(CodeOk);
    case LTPICell::Info: {
        if (incomplete) {
            // Three bytes: the mark 0xA2, the number of bytes received, and the reason the frame
            // ended early.
            QByteArray d(3, '\0');
            d[0] = char(0xA2);
            d[1] = char(n);
            d[2] = (w & FrReason) ? 1 : 0;
            return d;
        }
        // The mark 0xA1, the type, the speed, a flag byte (1 for DDR, 2 for a code error) and the
        // sixteen frame bytes. A repeat count adds four more, and ltpiInfoText tells by the size
        // of 24 that it is there.
        QByteArray d(20, '\0');
        d[0] = char(0xA1);
        d[1] = char((w >> FrTypeShift) & 7);
        d[2] = char((w >> FrSpeedShift) & 15);
        d[3] = char(((w & FrDdr) ? 1 : 0) | ((w & FrCodeError) ? 2 : 0));
        std::memcpy(d.data() + 4, b, 16);
        if (w & FrRepeated) {
            // A repeat count from 1 to 4095 fits the word's 12 bits. A 0 there means that the
            // count follows the 12 frame bytes in the run, which is then at least 16 bytes long.
            const quint32 inWord = quint32((w >> FrRepeatShift) & 0xFFF);
            if (inWord) {
                char r[4];
                PASetLE<quint32>(reinterpret_cast<quint8 *>(r), 0, inWord);
                d.append(r, 4);
            } else if (cells.ByteCount() >= 16) {
                d.append(reinterpret_cast<const char *>(cells.Bytes() + 12), 4);
            }
        }
        return d;
    }
    default: return QVariant();
    }
}

const PACompactLayout kFrameLayout{frameCell};

} // namespace

// The address also identifies the kind of row: ReadFields compares a row's layout with it before
// it reads the word directly.
const PACompactLayout *LtpiFrameRowLayout() { return &kFrameLayout; }

namespace {

// Bits 0 to 47 hold the channel, direction and event codes, 16 bits each, so the flags begin at
// bit 48. The two null flags let a null text come back as null and not as empty.
constexpr quint64 TuDecodedNull = 1ull << 48;
constexpr quint64 TuStatusNull = 1ull << 49;
constexpr quint64 TuRaw = 1ull << 50;
constexpr int TuDecodedShift = 51;   // 13 bits: the Decoded text's length
// The value 8191 is taken by this mark, so a Decoded text may have at most 8190 characters;
// LtpiSetTunnelRow refuses a longer one.
constexpr quint64 TuPooled = 0x1FFF; // in the length's place: the bytes are the pool's

// Reads a run made of a header, the Decoded text, the Status text and the payload. The header is
// four bytes with both lengths in the pool, and two bytes with the Status length in a row of its
// own. In such a row with Decoded "AB" and Status "OK!", the texts start at 2 and 4 and the
// payload at 7.
QVariant tunnelCell(const PACells &cells, int i)
{
    const quint64 w = cells.Fields();
    const bool pooled = ((w >> TuDecodedShift) & 0x1FFF) == TuPooled;
    quint32 count = 0;
    const quint8 *b = common::CompactRowBytes(cells, pooled, count);
    const int total = int(count), head = pooled ? 4 : 2;
    if (total < head)
        return QVariant();
    const int statusLength = PAGetLE<quint16>(b, 0);
    const int decodedLength = pooled ? PAGetLE<quint16>(b, 2) : int((w >> TuDecodedShift) & 0x1FFF);
    const int payloadAt = head + decodedLength + statusLength;
    // Lengths that add up to more than the run holds give an empty cell, so no text is read past
    // the end. What is left after both texts is the payload, which needs no length of its own.
    if (payloadAt > total)
        return QVariant();
    const auto text = [](const quint8 *p, int n, bool null) {
        return null ? QString() : QString::fromLatin1(reinterpret_cast<const char *>(p), n);
    };
    switch (i) {
    case LTPICell::Channel: return int(w & 0xFFFF);
    case LTPICell::TunnelDir: return int((w >> 16) & 0xFFFF);
    case LTPICell::Event: return qint64((w >> 32) & 0xFFFF);
    case LTPICell::Decoded: return text(b + head, decodedLength, w & TuDecodedNull);
    case LTPICell::Status: return text(b + head + decodedLength, statusLength, w & TuStatusNull);
    case LTPICell::Raw:
        if (!(w & TuRaw))
            return QVariant();
        // The payload follows a leading 3, the same first byte as in the Data blob of a frame row.
        return QByteArray(1, char(3)) + QByteArray(reinterpret_cast<const char *>(b + payloadAt), total - payloadAt);
    default: return QVariant();
    }
}

const PACompactLayout kTunnelLayout{tunnelCell};

// The compact row stores one byte per character, so a character above 0xFF cannot be kept.
bool latin1(const QString &s)
{
    for (const QChar c : s)
        if (c.unicode() > 0xFF)
            return false;
    return true;
}

} // namespace

const PACompactLayout *LtpiTunnelRowLayout() { return &kTunnelLayout; }

// Packs a tunnel row into the form tunnelCell reads, first as a run in the pool and otherwise with
// bytes of its own. It returns false when the row does not fit: a code outside 0 to 65535, a text
// that is too long or not Latin-1, or a run over the arena's limit that the pool did not take.
bool LtpiSetTunnelRow(PACells &cells, int channelCode, int direction, qint64 event, const QString &decoded,
                      const QString &status, const QByteArray &payload, common::RowBytePoolCache *pool)
{
    const auto code = [](qint64 v) { return v >= 0 && v <= 0xFFFF; };
    if (!code(channelCode) || !code(direction) || !code(event) || quint64(decoded.size()) >= TuPooled ||
        status.size() > 0xFFFF || !latin1(decoded) || !latin1(status))
        return false;
    // Channel 5, direction 2 and event 7 give 0x0000000700020005. The range check above is what
    // keeps the codes from running into each other or into the flags.
    quint64 w = quint64(channelCode) | quint64(direction) << 16 | quint64(event) << 32;
    if (decoded.isNull())
        w |= TuDecodedNull;
    if (status.isNull())
        w |= TuStatusNull;
    if (!payload.isEmpty())
        w |= TuRaw;
    // The pooled run: both lengths, the texts, the payload; a row of its own
    // holds the same without the Decoded text's length (it is in the word).
    const int run = 4 + decoded.size() + status.size() + payload.size();
    // Runs of up to 256 bytes stay on the stack; a longer one is allocated.
    QVarLengthArray<quint8, 256> bytes(run);
    quint8 *b = bytes.data();
    PASetLE<quint16>(b, 0, quint16(status.size()));
    PASetLE<quint16>(b, 2, quint16(decoded.size()));
    quint8 *p = b + 4;
    for (const QChar c : decoded)
        *p++ = quint8(c.unicode());
    for (const QChar c : status)
        *p++ = quint8(c.unicode());
    if (!payload.isEmpty())
        std::memcpy(p, payload.constData(), size_t(payload.size()));
    // The pool's mark goes into the passed value and not into w, so the length bits of w are still
    // clear when the row falls through to its own bytes.
    if (pool && common::SetPooledCompact(cells, &kTunnelLayout, w | TuPooled << TuDecodedShift, b, quint32(run), *pool))
        return true;
    // The two bytes of the Decoded length are left out here.
    const int n = run - 2;
    if (n > int(PARowArena::MaxRun))
        return false;
    w |= quint64(decoded.size()) << TuDecodedShift;
    // Copies the Status length, skips bytes 2 and 3 of the run and takes the rest from byte 4. The
    // Decoded length in the word replaces the two skipped bytes, and tunnelCell needs it to find
    // the Status text.
    quint8 *o = cells.SetCompact(&kTunnelLayout, w, quint32(n));
    o[0] = b[0];
    o[1] = b[1];
    std::memcpy(o + 2, b + 4, size_t(n - 2));
    return true;
}

// The bit positions follow the list of error names in frameItems: 1 CRC, 2 symbol, 4 disparity, 8
// incomplete. An incomplete frame reports 8 alone, whatever other flags its word has; a bad CRC
// with a disparity error gives 5.
int ltpiFrameErrorBits(quint64 w)
{
    if (w & FrIncomplete)
        return 8;
    return ((w & FrCrcBad) ? 1 : 0) | ((w & FrSymbolError) ? 2 : 0) | ((w & FrDisparityError) ? 4 : 0);
}

// Turns the Info blobs built by frameCell into text. A blob with another mark, or one too short
// for its mark, gives a null string.
QString ltpiInfoText(const QByteArray &bytes)
{
    if (bytes.isEmpty())
        return QString();
    const auto *b = reinterpret_cast<const quint8 *>(bytes.constData());
    if (b[0] == 0xA1 && bytes.size() >= 20) {
        QString s = ltpiCapabilitySummary(b + 4, b[1]);
        if (b[3] & 2)
            s += s.isEmpty() ? QStringLiteral("[code err]") : QStringLiteral("  [code err]");
        // The speed is stored from 1 up, so 1 names entry 0 of the table. A value of 0 or above 9
        // leaves the speed and the SDR or DDR mark out.
        if (b[2] >= 1 && b[2] <= 9)
            s += QStringLiteral("  %1 %2").arg(QLatin1String(kLtpiSpeeds[b[2] - 1].name),
                                               (b[3] & 1) ? QStringLiteral("DDR") : QStringLiteral("SDR"));
        // The count starts right after the 20 fixed bytes; a count of 300 adds "(x300, no
        // change)".
        if (bytes.size() > 23)
            s += QStringLiteral("  (x%1, no change)").arg(PAGetLE<quint32>(b, 20));
        return s;
    }
    // Seven bytes with reason 0 read "7/16 bytes | Inter-byte timeout".
    if (b[0] == 0xA2 && bytes.size() > 2)
        return QStringLiteral("%1/16 bytes | %2")
            .arg(b[1])
            .arg(b[2] == 1 ? QStringLiteral("Opposite lane advanced 3 frames") : QStringLiteral("Inter-byte timeout"));
    return QString();
}

// ---- settings -----------------------------------------------------------------------------

cLTPIParam::cLTPIParam()
{
    trigger = new PATriggerBuffer(LTPITriggerKind);
    LoadParam(nullptr, 0);
}

void cLTPIParam::SetDefaults()
{
    // The blob is reset before the values below are set, so a field not named here keeps what the
    // reset gives it.
    ResetBlob();
    common::SetCaptureDefaults(m_data, 2, 1600, 0x1FF);
    PASetLE<quint16>(m_data, PAParam::PortThreshold, 10204);
    PASetLE<quint64>(m_data, PAParam::SampleRate, LTPISampleRate);
    m_data[PAParam::OptionByte] |= 1;
    SetField(F::LayoutVersion, 3);
    // Neighbouring fields lie 4 apart, so probe k is at ProbeChannel + 4 * k; the defaults are
    // channels 32 to 35.
    for (int k = 0; k < 4; ++k)
        SetField(F::ProbeChannel + 4 * k, 32 + k);
    SetField(F::LatchMode, 2);
    SetField(F::Reserved28, 1);
    SetField(F::UartBaud, 9600);
    SetField(F::UartDataBits, 8);
    SetField(F::UartParity, 0);
    SetField(F::UartStopBits, 1);
    SetField(F::UartIdleHigh, 1);
    SetField(F::FrameRowMode, 1);
    SetField(F::TunnelMode, 1);
    SetField(F::FwByte0, 16);
    SetField(F::Word76, 224);
}

void cLTPIParam::Validate()
{
    // One channel outside 32 to 35 resets all four. Replacing the bad one alone could give it a
    // channel that another probe already uses: with 33, 40, 34, 35 the second probe would get 33
    // again.
    bool probesOk = true;
    for (int k = 0; k < 4; ++k) {
        const int c = ProbeChannel(k);
        probesOk = probesOk && c >= 32 && c <= 35;
    }
    if (!probesOk)
        for (int k = 0; k < 4; ++k)
            SetField(F::ProbeChannel + 4 * k, 32 + k);
    // After validation the raw mode is off, so the tests of this field elsewhere depend on the
    // trace flag or the trigger alone.
    SetField(F::RawLineMode, 0);
    const int tunnel = Field(F::TunnelMode);
    if (tunnel != 1 && tunnel != 2)
        SetField(F::TunnelMode, 1);
    m_data[PAParam::OptionByte] |= 1;
    m_data[PAParam::PortFlag] = 2;
    BoundField(F::LatchMode, 0, 2, 2);
    BoundField(F::FrameRowMode, 0, 3, 1);
    // The probe samples at 10 GHz: the header's common clamp does not apply.
    PASetLE<quint64>(m_data, PAParam::SampleRate, LTPISampleRate);
}

// Writes two bytes, the port flag and a 0. A missing or shorter buffer fails and is left
// unwritten.
bool cLTPIParam::WriteDeviceOption(void *buffer, int capacity)
{
    if (!buffer || capacity < 2)
        return false;
    auto *b = static_cast<quint8 *>(buffer);
    b[0] = m_data[PAParam::PortFlag];
    b[1] = 0;
    return true;
}

// Enabling the trigger is not enough: it also needs a pattern or one of the top three bits in the
// first byte of the trigger word. A byte of 0x1F without a pattern does not arm it, 0x20 does.
// BuildFwParam reports the answer in the sign of its result.
bool cLTPIParam::TriggerArmed() const
{
    if (!Field(F::TriggerEnabled) || Field(F::RawLineMode) == 1)
        return false;
    return Field(F::TriggerPattern) != 0 || (m_data[F::TriggerWord] & 0xE0) != 0;
}

// Builds the firmware block in m_fw, where fwParam picks it up through FwBlock. It also rewrites
// the threshold, sample rate and option byte in the settings themselves. The result is the size of
// the built block, negative when the trigger is not armed, so a caller takes the absolute value
// for the size.
qint32 cLTPIParam::BuildFwParam(qint32 firstWord)
{
    std::memset(m_fw, 0, sizeof(m_fw));
    QList<int> channels;
    for (int k = 0; k < 4; ++k)
        channels << ProbeChannel(k);
    // 16 protocol bytes, 3 trigger setting bytes, the 36-byte pattern.
    quint8 params[55];
    std::memset(params, 0, sizeof(params));
    quint8 *p = params;
    const int fw0 = Field(F::FwByte0);
    // A stored 0 is sent as 16, the value SetDefaults also uses.
    p[0] = quint8(fw0 == 0 ? 16 : fw0);
    p[1] = 0xE0;
    p[2] = quint8(((Field(F::LatchMode) & 3) << 2) | (Field(F::GlitchFilter) & 3));
    const int polarity = Field(F::ProbePolarity);
    const int tuning4 = Field(F::FwTuning + 16), tuning5 = Field(F::FwTuning + 20);
    for (int k = 0; k < 4; ++k) {
        // The settings are ordered by probe, the firmware bytes by the channel's low two bits. If
        // probe 0 is on channel 34, its polarity bit 0 becomes bit 2 of p[3], and its two bits of
        // tuning5 move to bits 4 and 5 of p[14].
        const int at = ProbeChannel(k) & 3;
        if ((polarity >> k) & 1)
            p[3] |= quint8(1u << at);
        if ((tuning4 >> k) & 1)
            p[13] |= quint8(1u << at);
        p[14] |= quint8(((tuning5 >> (2 * k)) & 3) << (2 * at));
    }
    p[10] = quint8(Field(F::FwTuning));
    p[11] = quint8(Field(F::FwTuning + 4));
    // (A saved page may hold any number there: only the low bits each byte keeps are shifted.)
    p[12] = quint8(((quint32(Field(F::FwTuning + 12)) & 0x0F) << 4) | (quint32(Field(F::FwTuning + 8)) & 0x0F));
    const bool triggerOn = Field(F::TriggerEnabled) && Field(F::RawLineMode) != 1;
    // With the trigger off, all bytes from p[16] on stay 0. With a pattern, the 36 bytes from
    // p[19] fill the array exactly to its end at 55.
    if (triggerOn) {
        p[16] = m_data[F::TriggerWord];
        p[17] = m_data[F::TriggerWord + 1];
        p[18] = m_data[F::TriggerByte];
        if (Field(F::TriggerPattern))
            std::memcpy(p + 19, m_data + F::PatternHeader, 36);
    }
    // The header as the block is sent with.
    PASetLE<quint16>(m_data, PAParam::PortThreshold, 10204);
    PASetLE<quint64>(m_data, PAParam::SampleRate, LTPISampleRate);
    m_data[PAParam::OptionByte] |= 1;
    // Bit 2 is on when neither trace nor raw mode is asked for, the same condition under which
    // BuildDecodeSettings writes a single block.
    if (!m_data[PAParam::TraceFlag] && !Field(F::RawLineMode))
        m_data[PAParam::OptionByte] |= 4;
    else
        m_data[PAParam::OptionByte] &= quint8(~4);
    // The word comes from the block the caller handed to fwParam; this one value asks for a build
    // with no objects.
    const int objects = firstWord == 0x12349876 ? 0 : 1;
    // Without a trigger buffer n is 0, and the block then holds nothing but the probe channels.
    const int n = trigger ? trigger->BuildWithProgram(nullptr, channels, params, nullptr, objects) : 0;
    // The copy stops at the size of m_fw, but n keeps the full size for the caller.
    if (n > 0 && trigger->buffer)
        std::memcpy(m_fw, this->trigger->buffer, size_t(qMin(n, LTPIFwParamSize)));
    // Written after the copy, which would otherwise overwrite them.
    for (int k = 0; k < 4; ++k)
        m_fw[LTPIFw::ProbeChannels + k] = quint8(ProbeChannel(k));
    return TriggerArmed() ? n : -n;
}

// Writes the decode blocks and returns how many there are. Without trace or raw mode it is one
// decoder block; otherwise the decoder comes first, followed by one block for each of the four
// signal lines.
qint32 cLTPIParam::BuildDecodeSettings(PAModuleCtx *, void *buffer, int capacity, char **names, char *display)
{
    // The latch mode takes bits 24 and 25. A latch mode of 2 with Reserved28 set and Reserved24
    // clear gives 0x12000000.
    const quint32 mode = (quint32(Field(F::LatchMode) & 3) << 24) | (Field(F::Reserved28) ? (1u << 28) : 0) |
                         (Field(F::Reserved24) ? (1u << 14) : 0);
    // Zeroes the block before it fills in the common fields, so the channel list has to be written
    // after this call. The first block carries the mode word, the others their line number k in
    // the same place.
    auto block = [&](quint8 *r, bool first, int k) {
        std::memset(r, 0, PADecodeSettingSize);
        if (first) {
            r[0] = 1;
            PASetLE<quint32>(r, 1, mode);
            r[129] = 1;
            PASetLE<quint16>(r, 130, 1);
        } else {
            PASetLE<quint32>(r, 1, quint32(k));
        }
    };
    // Both outputs are optional. Each display name has a 32-byte slot, so block 2 writes at offset
    // 64; the copied length includes the closing zero.
    auto name = [&](int i, const char *label, const char *bus) {
        if (names && names[i])
            std::memcpy(names[i], label, std::strlen(label) + 1);
        if (display && bus)
            std::memcpy(display + 32 * i, bus, std::strlen(bus) + 1);
    };
    if (!m_data[PAParam::TraceFlag] && !Field(F::RawLineMode)) {
        if (!buffer || capacity < PADecodeSettingSize)
            return 0;
        quint8 *r = static_cast<quint8 *>(buffer);
        block(r, true, 0);
        // The single block lists the probes' real channel numbers, 32 to 35.
        for (int k = 0; k < 4; ++k)
            PASetLE<quint16>(r, 134 + 2 * k, quint16(ProbeChannel(k)));
        PASetLE<quint16>(r, 390, 4);
        name(0, "LTPI", nullptr);
        return 1;
    }
    static const char *const kSignals[4] = {"Tx CLK", "Tx DATA", "Rx CLK", "Rx DATA"};
    const int room = buffer ? capacity / PADecodeSettingSize : 0;
    // Blocks that do not fit whole are left out: room for three gives the decoder, "Tx CLK" and
    // "Tx DATA". A missing buffer gives 0.
    const int n = qMin(room, 5);
    for (int i = 0; i < n; ++i) {
        quint8 *r = static_cast<quint8 *>(buffer) + i * PADecodeSettingSize;
        if (i == 0) {
            block(r, true, 0);
            for (int k = 0; k < 4; ++k)
                PASetLE<quint16>(r, 134 + 2 * k, quint16(k));
            PASetLE<quint16>(r, 390, 4);
            name(0, "LTPI", "Decode");
        } else {
            block(r, false, i - 1);
            PASetLE<quint16>(r, 134, quint16(i - 1));
            PASetLE<quint16>(r, 390, 1);
            name(i, "LA", kSignals[i - 1]);
        }
    }
    return n;
}

// ---- statistics -------------------------------------------------------------------------------

cLTPIStat::~cLTPIStat()
{
    QMutexLocker lock(&m_mutex);
    FreeStatTree(m_working);
}

void cLTPIStat::ResetTree()
{
    QMutexLocker lock(&m_mutex);
    FreeStatTree(m_working);
    // Makes the item indices kept for frame steps stale, since they point into the tree just
    // freed.
    ++m_itemStamp;
}

// The copy is made under the lock, so the caller can walk it while counting goes on in the working
// tree.
PTC_STAT_LIST cLTPIStat::Tree()
{
    QMutexLocker lock(&m_mutex);
    PTC_STAT_LIST copy;
    CopyStatTree(copy, m_working);
    return copy;
}

// Counts one row at one item: v2 has the hits and v3 those with an error. Each stops at its limit
// on its own, so a full row list does not stop the counters.
void cLTPIStat::hit(PTC_STAT &n, qint32 row, bool error)
{
    if (n.v2 < kStatCountLimit)
        ++n.v2;
    if (error && n.v3 < kStatCountLimit)
        ++n.v3;
    if (n.rows.size() < kStatRowLimit)
        common::AddStatRow(n, row);
}

namespace {

// The child keyed `key` of item `parent` (-1: the top level), made when
// missing (named name()); its index.
template <class Name> int childNamed(PTC_STAT_LIST &list, int parent, qint32 key, int level, Name &&name)
{
    // The tree is a flat list in which each item is followed by its subtree, so a parent's first
    // child is at parent + 1. A new child goes in at the end of the parent's subtree: indices
    // before that point stay valid, those from it on move up by one. The name is asked for only
    // when an item is made, which spares building the text on a hit.
    int i = parent < 0 ? 0 : parent + 1;
    const int end = parent < 0 ? list.size() : common::StatSubtreeEnd(list, parent);
    while (i < end) {
        if (list.at(i).v1 == key)
            return i;
        // Jumps over the subtree to the next sibling, so a deeper item with an equal key is not
        // taken by mistake.
        i = common::StatSubtreeEnd(list, i);
    }
    PTC_STAT item = common::MakeStatItem(qint16(level), QString(name()).left(63).toUtf8().constData(), key, 0, 0);
    list.insert(end, item);
    if (parent >= 0)
        ++list[parent].childCount;
    return end;
}

int childOf(PTC_STAT_LIST &list, int parent, qint32 key, int level, const QString &name)
{
    return childNamed(list, parent, key, level, [&name] { return name; });
}

} // namespace

// Counts a single frame through the same path as a batch, so both keep to the same lock and index
// rules.
void cLTPIStat::addFrame(int lane, int type, qint64 key, qint32 row, int errorBits)
{
    const FrameNote note = frameNote(lane, type, key, row, errorBits);
    countFrames(&note, 1);
}

// Finds or makes the items a step counts at and returns their number. A good frame has three:
// lane, comma and key. An error frame has the Error item and two more for each error bit, so up to
// nine, and the array has to have room for them.
int cLTPIStat::frameItems(quint32 step, int *items)
{
    PTC_STAT_LIST &t = m_working;
    // Lays out the three top items in a fixed order, so an error in the first frame does not put
    // Error before the lanes.
    if (t.isEmpty()) {
        childOf(t, -1, 0, 1, QStringLiteral("Tx"));
        childOf(t, -1, 1, 1, QStringLiteral("Rx"));
        childOf(t, -1, 2, 1, QStringLiteral("Error"));
    }
    // A step packs the key in bits 0 to 23, the lane in bit 24, the type in bits 25 to 27 and the
    // error bits in 28 to 31. 0x32000005 is key 5, lane 0, type 1 with CRC and symbol errors, and
    // gives five items.
    const qint32 key = qint32(step & 0xFFFFFFu);
    const int lane = (step >> 24) & 1, type = (step >> 25) & 7, errorBits = int(step >> 28);
    // Each item keeps the index it was found at: every item made later goes
    // after those (at the end of its parent's items).
    const auto keyName = [key] { return ltpiCodeText(key); };
    int n = 0;
    // A frame with an error counts under Error alone and not under its lane, so the lanes' totals
    // are those of the good frames.
    if (errorBits) {
        const auto error = [] { return QStringLiteral("Error"); };
        items[n++] = childNamed(t, -1, 2, 1, error);
        static const char *const names[4] = {"CRC Error", "Symbol Error", "Disparity Error", "Incomplete Packet"};
        for (int b = 0; b < 4; ++b) {
            if (!(errorBits & (1 << b)))
                continue;
            const int top = childNamed(t, -1, 2, 1, error);
            const int child = childNamed(t, top, b, 2, [b] { return QLatin1String(names[b]); });
            items[n++] = child;
            items[n++] = childNamed(t, child, key, 3, keyName);
        }
        return n;
    }
    const int top = childNamed(t, -1, lane, 1, [lane] { return lane ? QStringLiteral("Rx") : QStringLiteral("Tx"); });
    // Types 0 and 1 go to K28.5, 2 to 4 to K28.6, 5 and 6 to K28.7, and 7 to Unknown.
    const int comma = type <= 1 ? 0 : type <= 4 ? 1 : type <= 6 ? 2 : 3;
    static const char *const commas[4] = {"K28.5", "K28.6", "K28.7", "Unknown"};
    const int child = childNamed(t, top, comma, 2, [comma] { return QLatin1String(commas[comma]); });
    items[n++] = top;
    items[n++] = child;
    items[n++] = childNamed(t, child, key, 3, keyName);
    return n;
}

// Counts one row at the items of its step, using the indices kept in the step's slot when they
// still hold. It takes no lock itself: countFrames holds it.
void cLTPIStat::countFrame(quint32 step, qint32 row)
{
    bool found = false;
    FrameItems &slot = frameSlot(step, found);
    if (!found) {
        slot.count = frameItems(step, slot.items);
        if (m_working.size() != m_itemTreeSize) {
            // An item went in: the indices kept for other steps may have moved.
            ++m_itemStamp;
            m_itemTreeSize = m_working.size();
        }
        slot.step = step;
        // Taken after the stamp may have been raised, so this slot is current while the slots
        // filled before an insertion are stale.
        slot.stamp = m_itemStamp;
    }
    const bool error = (step >> 28) != 0;
    for (int k = 0; k < slot.count; ++k)
        hit(m_working[slot.items[k]], row, error);
}

// Moves the rows gathered in a run into the item's list and empties the run's buffer. The item's
// counters are not touched here; the hits add up in the run until putRuns.
void cLTPIStat::putRunRows(ItemRun &r)
{
    // As hit() puts them one by one: a row once unless it is the list's
    // last, none past the limit (the rows of a run climb).
    PTC_STAT &item = m_working[r.item];
    const qint32 *rows = r.rows;
    int n = r.n;
    r.n = 0;
    // Added before a repeated row is dropped, because a repeat still counts as a hit: a list
    // ending in row 7 and a run of 7 and 8 gives two hits but appends row 8 alone.
    r.hits += n;
    if (n > 0 && !item.rows.isEmpty() && item.rows.last() == rows[0]) {
        ++rows;
        --n;
    }
    const int room = kStatRowLimit - item.rows.size();
    if (room > 0 && n > 0)
        item.rows.append(rows, std::min(n, room));
}

// Brings all open runs into the tree and closes them. Raising the run stamp at the end makes the
// run pointers kept in the slots stale, so the next use of a slot opens new runs.
void cLTPIStat::putRuns()
{
    for (int k = 0; k < m_runCount; ++k) {
        ItemRun &r = *m_runs[size_t(k)];
        putRunRows(r);
        PTC_STAT &item = m_working[r.item];
        // The sum is made in 64 bits and then cut to the limit, as a 32-bit sum could overflow
        // near it.
        item.v2 = qint32(std::min<qint64>(kStatCountLimit, qint64(item.v2) + r.hits));
        if (r.error)
            item.v3 = qint32(std::min<qint64>(kStatCountLimit, qint64(item.v3) + r.hits));
        m_runOf[size_t(r.item)] = 0;
    }
    m_runCount = 0;
    ++m_runStamp;
}

// Gives the open run of an item, or opens one. m_runOf holds the run's position plus one, so that
// 0 can mean none. The runs are allocated singly, so pointers to them stay valid when m_runs
// grows, and closed ones are used again by later items.
cLTPIStat::ItemRun &cLTPIStat::runOf(int item)
{
    int &run = m_runOf[size_t(item)];
    if (run == 0) {
        if (size_t(m_runCount) == m_runs.size())
            m_runs.push_back(std::make_unique<ItemRun>());
        ItemRun &r = *m_runs[size_t(m_runCount)];
        r.item = item;
        r.n = 0;
        r.hits = 0;
        run = ++m_runCount;
    }
    return *m_runs[size_t(run - 1)];
}

// Counts a batch of frames under one lock, either frame by frame or gathered in runs per item.
// Both ways lead to the same counts and rows; with runs the tree is written once per filled buffer
// instead of once per frame.
void cLTPIStat::countFrames(const FrameNote *notes, size_t n, bool inRuns)
{
    if (n == 0)
        return;
    StatLock lock(this);
    if (m_itemGeneration != m_treeGeneration || m_itemTreeSize != m_working.size()) {
        // The tree was emptied or had items put in since the last count.
        m_itemGeneration = m_treeGeneration;
        m_itemTreeSize = m_working.size();
        ++m_itemStamp;
    }
    if (!inRuns) {
        for (size_t i = 0; i < n; ++i)
            countFrame(notes[i].step, notes[i].row);
        return;
    }
    // Each item's hits and rows gathered in its run; the runs go into the
    // tree before an item is looked up (it may be made, moving others) and
    // at the end.
    m_runOf.assign(size_t(m_working.size()), 0);
    for (size_t i = 0; i < n; ++i) {
        const quint32 step = notes[i].step;
        const qint32 row = notes[i].row;
        bool found = false;
        FrameItems &slot = frameSlot(step, found);
        if (!found) {
            // The runs hold item indices, which countFrame may shift by inserting, so they are
            // closed first. The table of runs is then set up anew for the tree's present size.
            putRuns();
            countFrame(step, row);
            m_runOf.assign(size_t(m_working.size()), 0);
            continue;
        }
        // The slot's run pointers date from before the last putRuns, or were not set yet.
        if (slot.runStamp != m_runStamp) {
            // (The items of an error step are the Error item's, which only such steps count.)
            for (int k = 0; k < slot.count; ++k) {
                slot.runs[k] = &runOf(slot.items[k]);
                slot.runs[k]->error = (step >> 28) != 0;
            }
            slot.runStamp = m_runStamp;
        }
        for (int k = 0; k < slot.count; ++k) {
            ItemRun &r = *slot.runs[k];
            r.rows[r.n++] = row;
            // Emptied as soon as it is full, so the next row has a place in the buffer.
            if (r.n == ItemRun::Rows)
                putRunRows(r);
        }
    }
    putRuns();
}

// Counts a tunnel event at its channel and at the event below it. Making the child does not move
// the channel's item, because children go in after their parent. An item made here changes the
// tree's size, which countFrames compares before it uses kept indices.
void cLTPIStat::addTunnelEvent(int channel, qint64 event, qint32 row, bool isError)
{
    StatLock lock(this);
    PTC_STAT_LIST &t = m_working;
    const int top = childOf(t, -1, channel, 1, ltpiChannelName(channel));
    hit(t[top], row, isError);
    const int child = childOf(t, top, qint32(event), 3, ltpiCodeText(event));
    hit(t[child], row, isError);
}

// Shows the link counters of one table under "Link health". The values are set and not added, so a
// repeated call with newer rows replaces the old numbers.
void cLTPIStat::fillLinkHealth(const std::vector<LtpiLinkStatRow> &rows, int table)
{
    StatLock lock(this);
    PTC_STAT_LIST &t = m_working;
    // An empty frame tree stays empty: with an item in it, frameItems would no longer lay out Tx,
    // Rx and Error first.
    if (table == 0 && t.isEmpty())
        return;
    const int top = childOf(t, -1, 1000, 1, QStringLiteral("Link health"));
    int count = 0, errors = 0;
    for (const LtpiLinkStatRow &r : rows) {
        if (r.tree != table)
            continue;
        const int i = childOf(t, top, r.id, 3, r.name);
        // An unsigned counter above 2147483647 is shown as that value and not as a negative
        // number.
        const qint32 v = r.value >= quint32(kStatCountLimit) ? kStatCountLimit : qint32(r.value);
        t[i].v2 = v;
        t[i].v3 = r.isError ? v : 0;
        ++count;
        if (r.isError && r.value != 0)
            ++errors;
    }
    const int head = childOf(t, -1, 1000, 1, QStringLiteral("Link health"));
    // The head counts rows, not their values: three rows, two of them errors of which one is 0,
    // give 3 and 1.
    t[head].v2 = count;
    t[head].v3 = errors;
    Q_UNUSED(top);
}

// ---- filter ------------------------------------------------------------------------------------

cLTPIFilter::cLTPIFilter(PAModuleCtx *ctx, int table)
    : cFieldFilterBase(ctx, m_data, LTPIFilterBlobSize), m_table(table & 1)
{
    setDefaults();
}

// Show-only mode with every type and channel ticked and no direction chosen, which hides nothing.
void cLTPIFilter::setDefaults()
{
    std::memset(m_data, 0, sizeof(m_data));
    PASetLE<qint32>(m_data, FF::Length, LTPIFilterBlobSize);
    PASetLE<qint32>(m_data, FF::Table, m_table);
    m_data[FF::Mode] = 1;
    PASetLE<quint32>(m_data, FF::TypeMask, 0xFFFFFFFFu);
    PASetLE<quint32>(m_data, FF::ChannelMask, 0xFFFFFFFFu);
}

bool cLTPIFilter::LoadFilter(const void *stored, int available)
{
    // No stored filter means the defaults, and that counts as a successful load.
    if (!stored) {
        setDefaults();
        return true;
    }
    return cFieldFilterBase::LoadFilter(stored, available);
}

PARowStore *cLTPIFilter::FilterStore() const
{
    auto *d = (m_ctx && m_ctx->decoder) ? static_cast<cPALTPI_FWData *>(m_ctx->decoder) : nullptr;
    if (!d)
        return nullptr;
    return m_table ? d->SecondStore() : d->RowStore();
}

// Gives Compile's conditions their values for one row. A compact frame row is read straight from
// its word; a row in another form goes through its cells.
bool cLTPIFilter::ReadFields(const PARowStore &store, qint64 r, PARowFields &out, QByteArray &) const
{
    const PAReportRecord *row = store.At(quint64(r));
    if (!row)
        return false;
    if (m_table == 1) {
        const QVariant c = row->cells[LTPICell::Channel];
        if (!c.isValid())
            return false;
        // A code outside the channel range leaves the field unset but still returns true; the
        // condition in Compile is declared to need that field.
        const int channel = c.toInt() - CodeChannelFirst;
        if (channel >= 0 && channel < ChannelCount)
            out.Set(FieldChannel, channel);
        return true;
    }
    if (row->cells.Layout() == LtpiFrameRowLayout()) {
        const quint64 w = row->cells.Fields();
        out.Set(FieldDir, qint64(w & FrLane));
        // Incomplete frames filter as type 7, whatever type bits their word holds.
        out.Set(FieldType, (w & FrIncomplete) ? 7 : qint64((w >> FrTypeShift) & 7));
        return true;
    }
    const QVariant dir = row->cells[LTPICell::Dir];
    if (dir.isValid())
        out.Set(FieldDir, dir.toInt());
    const QByteArray d = row->cells[LTPICell::Data].toByteArray();
    // Type 7 stays unless the cell is the 22-byte blob of a complete frame, whose first two bytes
    // then give the type.
    int type = 7;
    if (row->cells[LTPICell::Data].type() == QVariant::ByteArray && d.size() >= 22 && quint8(d[0]) == 3)
        type = ltpiFrameType(quint8(d[6]), quint8(d[7]));
    out.Set(FieldType, type);
    return true;
}

// The conditions describe the rows to hide, which is why show-only negates the ticked set.
void cLTPIFilter::Compile(PAFieldFilter &out) const
{
    const bool showOnly = m_data[FF::Mode] != 0;
    std::bitset<256> ticked;
    if (m_table == 1) {
        const quint32 mask = PAGetLE<quint32>(m_data, FF::ChannelMask);
        for (int c = 0; c < ChannelCount; ++c)
            if ((mask >> c) & 1)
                ticked.set(size_t(c));
        // Show only: a row whose channel is not ticked is hidden; hide: a ticked one is.
        PAFieldCondition cond = PAFieldCondition::ValueOf(FieldChannel, ticked);
        cond.negate = showOnly;
        out.Add(cond.Needs(FieldChannel));
        return;
    }
    const int direction = PAGetLE<qint32>(m_data, FF::Direction);
    // Direction 1 keeps the rows of lane 0 and direction 2 those of lane 1, in either mode;
    // another value adds no condition.
    if (direction == 1 || direction == 2)
        out.Add(PAFieldCondition::Equals(FieldDir, direction - 1, true).Needs(FieldDir));
    const quint32 mask = PAGetLE<quint32>(m_data, FF::TypeMask);
    // A mask of 0x81 ticks types 0 and 7: show-only leaves those two, the other mode hides them.
    for (int t = 0; t < 8; ++t)
        if ((mask >> t) & 1)
            ticked.set(size_t(t));
    PAFieldCondition cond = PAFieldCondition::ValueOf(FieldType, ticked);
    cond.negate = showOnly;
    out.Add(cond.Needs(FieldType));
}

// ---- registry entry ------------------------------------------------------------------------------

namespace {

// Makes the objects of the frame table first and adds the tunnel table's columns, statistics and
// filter only when that worked. The 1 given to the second filter makes its FilterStore read the
// decoder's second store. The result is 2, or 0 on failure.
qint32 create(PAModuleCtx *ctx, qint32 id)
{
    if (!ctx)
        return 0;
    if (!common::CreateModule<cPALTPI_FWData, cLTPIParam, cLTPIStat, cLTPIFilter>(ctx, id, kFrameCols,
                                                                                  LTPITraits::ResultColumns))
        return 0;
    ctx->columns2 = new PAColumnList(kTunnelCols);
    ctx->resultColumns2.assign(std::begin(LTPITraits::ResultColumns2), std::end(LTPITraits::ResultColumns2));
    ctx->stat2 = new cLTPIStat(ctx);
    ctx->filter2 = new cLTPIFilter(ctx, 1);
    return 2;
}

qint32 fwParam(PAModuleCtx *ctx, quint8 **out)
{
    if (!out)
        return 0;
    auto *p = ctx ? static_cast<cLTPIParam *>(ctx->param) : nullptr;
    if (!p) {
        *out = nullptr;
        return 0;
    }
    // The pointer works both ways: a block passed in is read for its first word, and the pointer
    // is then replaced by a new array that this module keeps no reference to.
    const qint32 first = *out ? PAGetLE<qint32>(*out, 0) : 0;
    const qint32 n = p->BuildFwParam(first);
    // The size may come back negative, and may be larger than the fixed block. The copy fills the
    // fixed part, and the rest of the array stays zero.
    const int size = qMax(qAbs(n), LTPIFwParamSize);
    *out = new quint8[size_t(size)]();
    std::memcpy(*out, p->FwBlock(), LTPIFwParamSize);
    return n;
}

void codeText(QString &out, PAModuleCtx *, qint64 code) { out = ltpiCodeText(code); }

void infoText(QString &out, PAModuleCtx *, const QByteArray &bytes) { out = ltpiInfoText(bytes); }

bool detail(PAModuleCtx *ctx, PARowStore *store, quint32, const QByteArray &data, const QModelIndex &cell, QString &out)
{
    // A missing context is passed on as a null decoder and null settings, and an invalid cell as
    // row -1.
    auto *d = ctx ? static_cast<cPALTPI_FWData *>(ctx->decoder) : nullptr;
    return ltpiDetailHtml(d, store, data, cell.isValid() ? cell.row() : -1, out,
                          ctx ? static_cast<cLTPIParam *>(ctx->param) : nullptr);
}

void reset(PAModuleCtx *ctx)
{
    if (!ctx)
        return;
    if (ctx->decoder)
        ctx->decoder->ResetRows();
    common::ResetStatTrees(ctx);
}

void tableName(QString &out, PAModuleCtx *, int table)
{
    out = table == 1 ? QStringLiteral("Tunnel Report (Report 2)") : QStringLiteral("Frame Report (Report 1)");
}

} // namespace

const PAColumnDesc *LTPITraits::Columns() { return kFrameCols; }
const PAColumnDesc *LTPITraits::Columns2() { return kTunnelCols; }

void LTPITraits::Customize(ProtocolModuleOps &ops)
{
    // Creation, the firmware block and the texts are LTPI's own. StatusText and ModuleText turn
    // the codes and Info blobs that the compact rows deliver into what the user reads.
    ops.Create = create;
    ops.BuildFwParam = fwParam;
    common::UseTwoTables(ops);
    ops.FilterApplied = common::TableFilterApplied;
    ops.StatusText = codeText;
    ops.ModuleText = infoText;
    ops.Detail = detail;
    ops.Reset = reset;
    ops.TableName = tableName;
    ops.optionMask = 0;
}

PA_MODULE_REGISTRATION(LTPITraits)

} // namespace pa::modules::ltpi
