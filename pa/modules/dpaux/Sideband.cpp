// The MST sideband messages of the DP AUX decoder: DOWN_REQ writes at 01000h,
// UP_REQ reads and UP_REP writes assembled into packets and checked, and the
// DOWN_REP bytes collected from 01400h on, decoded when the source turns to
// another address (a message may continue over several chunks).

#include "pa/modules/dpaux/DPAUXModule.h"
#include "pa/modules/dpaux/SidebandSyntax.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

namespace pa::modules::dpaux {

// The last 4 header bits are the stored CRC itself, so they are replaced by zeros here. A 3-byte
// header gives 20 message bits and 4 zero bits, 24 steps in all, and the result compares directly
// with the low nibble of the header's last byte.
quint8 SidebandHeaderCrc4(const quint8 *h, int length)
{
    // Generator x^4 + x + 1 over the header bits, most significant first, but
    // the CRC nibble, followed by four zero bits.
    quint32 crc = 0;
    const int bits = length * 8 - 4;
    for (int i = 0; i < bits + 4; ++i) {
        const int bit = i < bits ? (h[i / 8] >> (7 - i % 8)) & 1 : 0;
        crc = (crc << 1) | quint32(bit);
        // A set bit 4 is the x^4 term. The XOR with 0x13 (binary 10011) clears it and folds x + 1
        // into the rest, so crc is below 16 after each step.
        if (crc & 0x10)
            crc ^= 0x13;
    }
    return quint8(crc & 0xF);
}

// The caller leaves the CRC byte out of `length`. With length 0 only the eight zero bits are
// shifted in, b is not read and the result is 0.
quint8 SidebandBodyCrc8(const quint8 *b, int length)
{
    // Generator x^8 + x^7 + x^6 + x^4 + x^2 + 1, then eight zero bits.
    quint32 crc = 0;
    for (int i = 0; i < length * 8 + 8; ++i) {
        const int bit = i < length * 8 ? (b[i / 8] >> (7 - i % 8)) & 1 : 0;
        crc = (crc << 1) | quint32(bit);
        if (crc & 0x100)
            crc ^= 0x1D5;
    }
    return quint8(crc & 0xFF);
}

namespace {

// The width is a minimum used for padding, not a cut. An 8-bit field gets 2 digits, so 5 shows as
// "05", while a 7-bit field gets 1, so 5 shows as "5" and 45h still takes both its digits.
int hexDigits(int bits)
{
    return bits <= 7 ? 1 : bits <= 11 ? 2 : bits <= 15 ? 3 : bits <= 19 ? 4 : 5;
}

QString hexByWidth(quint64 v, int bits)
{
    return QStringLiteral("%1").arg(v, hexDigits(bits), 16, QLatin1Char('0')).toUpper();
}

// Bytes as "0A 1B " (or "XX " for one that did not come), made without a QString.
struct ByteDump {
    std::vector<char> chars;
    // A negative value stands for a missing byte and gives "XX "; other values use their low 8
    // bits.
    void add(int byte)
    {
        static const char hex[] = "0123456789ABCDEF";
        chars.push_back(byte < 0 ? 'X' : hex[(byte >> 4) & 15]);
        chars.push_back(byte < 0 ? 'X' : hex[byte & 15]);
        chars.push_back(' ');
    }
    // The result is a view into `chars`, not a copy. It is good only while the dump lives and
    // until the next add(), which may move the buffer.
    QLatin1String text() const { return QLatin1String(chars.data(), int(chars.size())); }
};

// "name[a]" or "name[a][b]" as a row text, made without a QString.
struct IndexedName {
    // There is no terminating zero; `length` alone marks the end. The name is cut at 190
    // characters, which leaves room for two indices: a qint64 has at most 20 characters, so 190 +
    // 2 * 22 = 234 fits in 256.
    char text[256];
    int length = 0;
    IndexedName(const char *name, qint64 a) : IndexedName(name) { index(a); }
    IndexedName(const char *name, qint64 a, qint64 b) : IndexedName(name)
    {
        index(a);
        index(b);
    }
    operator DpAuxText() const { return DpAuxText(QLatin1String(text, length)); }

private:
    explicit IndexedName(const char *name)
    {
        length = int(std::min<size_t>(std::strlen(name), 190));
        std::memcpy(text, name, size_t(length));
    }
    void index(qint64 v)
    {
        const DpAuxNumber n(v);
        text[length++] = '[';
        std::memcpy(text + length, n.text, size_t(n.length));
        length += n.length;
        text[length++] = ']';
    }
};

// The same digits as a row text.
DpAuxNumber hexNumber(quint64 v, int bits)
{
    return DpAuxNumber(v, 16, hexDigits(bits), true);
}

// A reader of fields, most significant bit first, that stops at `end` bytes.
struct BitCursor {
    const quint8 *p;
    int end;     // bytes available
    int bit = 0; // position in bits
    // With end = 2 and bit = 12, 4 more bits fit and 5 do not. read() makes no check of its own,
    // so callers ask here first; otherwise it would run past the buffer.
    bool fits(int bits) const { return bit + bits <= end * 8; }
    // Goes bit by bit, so a field may start inside a byte and cross into the next. The cursor ends
    // just after the field.
    quint64 read(int bits)
    {
        quint64 v = 0;
        for (int i = 0; i < bits; ++i, ++bit)
            v = (v << 1) | ((p[bit / 8] >> (7 - bit % 8)) & 1);
        return v;
    }
};

} // namespace

// Shows the header rows up to the body length and hands back the rest in `tail` (start, end, zero
// bit, sequence number, CRC nibble) for sidebandTail(), so that a caller can put rows of its own
// between. The header length comes from the first byte and may exceed n.
void cPADP_AUX_FWData::sidebandHeader(const quint8 *p, int n, const char *title, int *headerLength, int *bodyLength,
                                      int tail[5])
{
    // Bytes beyond n read as 0, so a header cut short still gives its full set of rows.
    auto at = [&](int i) -> int { return i < n ? p[i] : 0; };
    const int total = at(0) >> 4;
    // Two bytes follow the address nibbles, and those pack two to a byte after the first byte. A
    // total of 1 gives 3 bytes and no address; a total of 3 gives 4 bytes, with both addresses in
    // byte 1.
    const int hl = 3 + total / 2;
    textRow(QString(), QLatin1String(title), QString());
    textRow(QString(), QStringLiteral("Link_Count_Total"), DpAuxNumber(total, 16));
    textRow(QString(), QStringLiteral("Link_Count_Remaining"), DpAuxNumber(at(0) & 0xF, 16));
    for (int k = 0; k < total - 1; ++k) {
        const int byte = at(1 + k / 2);
        // Even entries are the high nibble. With an even total the low nibble of the last address
        // byte belongs to no entry and gets no row.
        const int nib = (k % 2 == 0) ? byte >> 4 : byte & 0xF;
        textRow(QString(), QStringLiteral("Relative_Address[%1]").arg(k), DpAuxNumber(nib, 16));
    }
    const int b1 = at(hl - 2), b2 = at(hl - 1);
    textRow(QString(), QStringLiteral("Broadcast_Message"), DpAuxNumber(b1 >> 7));
    textRow(QString(), QStringLiteral("Path_Message"), DpAuxNumber((b1 >> 6) & 1));
    // This length counts the data CRC byte too, so the data itself is one byte shorter. It ranges
    // from 0 to 63.
    textRow(QString(), QStringLiteral("Sideband_MSG_Body_Length"), DpAuxNumber(b1 & 0x3F, 16));
    *headerLength = hl;
    *bodyLength = b1 & 0x3F;
    tail[0] = b2 >> 7;
    tail[1] = (b2 >> 6) & 1;
    tail[2] = (b2 >> 5) & 1;
    tail[3] = (b2 >> 4) & 1;
    tail[4] = b2 & 0xF;
}

// `showCrc` is false for sidebandUpPacket(), which adds its own CRC row with the verdict.
void cPADP_AUX_FWData::sidebandTail(const int tail[5], bool showCrc)
{
    textRow(QString(), QStringLiteral("Start_Of_Message Transaction"), DpAuxNumber(tail[0]));
    textRow(QString(), QStringLiteral("End_Of_Message Transaction"), DpAuxNumber(tail[1]));
    textRow(QString(), QStringLiteral("zero"), DpAuxNumber(tail[2]));
    textRow(QString(), QStringLiteral("Message_Sequence_No"), DpAuxNumber(tail[3]));
    if (showCrc)
        textRow(QString(), QStringLiteral("Sideband_MSG_Header_CRC"), DpAuxNumber(tail[4], 16));
}

// Decodes one DOWN_REQ write as a whole message: header, identifier, then the fields the syntax
// table lists for that identifier. Nothing is kept between calls. An identifier without an entry
// in the table leaves only the header rows.
void cPADP_AUX_FWData::sidebandDownRequest(const quint8 *data, int count)
{
    int hl = 0, bl = 0;
    int tail[5];
    sidebandHeader(data, count, "===== Sideband_MSG_Header() =====", &hl, &bl, tail);
    sidebandTail(tail, true);
    const int id = hl < count ? data[hl] : 0;
    const SidebandMsgSyntax *msg = SidebandFindMessage(SidebandRequests(), id, false);
    if (!msg)
        return;
    textRow(QString(), QStringLiteral("===== Sideband_MSG_Body() ===="), QString());
    textRow(QString(), QStringLiteral("=== Sideband_MSG_Data"), QString());
    textRow(QString(), QStringLiteral("= Request_Identifier"),
            QStringLiteral("%1 (%2h)").arg(QLatin1String(msg->name), QStringLiteral("%1").arg(id, 2, 16, QLatin1Char('0')).toUpper()));
    textRow(QString(), QStringLiteral("= Request Data()"), QString());
    // The request walk: the data ends one byte before the end of the write (the CRC byte).
    const int start = hl + 1;
    // The end is taken from the length of the write, not from the header's body length; the CRC
    // row at the bottom goes by the header.
    const int end = count - 1;
    BitCursor c{data, std::max(end, 0)};
    c.bit = start * 8;
    // Holds each value under the index of its table entry, because a later entry's `ref` or
    // `group` names the entry that holds its count. Index 0 means no reference, so the first entry
    // cannot serve as a count.
    qint64 values[32] = {};
    const SidebandFieldSyntax *f = msg->fields;
    int i = 0;
    auto bytesText = [&](int bits) {
        QString s;
        for (int k = 0; k < bits / 8; ++k) {
            const int pos = c.bit / 8;
            // The cursor moves on even over missing bytes, so after a dump that ran out the next
            // field finds the data ended.
            if (pos >= count - 1)
                s += QStringLiteral("XX ");
            else
                s += QStringLiteral("%1 ").arg(data[pos], 2, 16, QLatin1Char('0')).toUpper();
            c.bit += 8;
        }
        return s;
    };
    // Shows one field and answers false, without moving the cursor, when the data has run out. A
    // field of 128 bits or more needs just its first byte to be there, since the dump marks the
    // others XX; a shorter one needs all its bits.
    auto plain = [&](int fi, DpAuxText label) -> bool {
        const SidebandFieldSyntax &fd = f[fi];
        if (c.bit / 8 >= end)
            return false;
        if (fd.bits >= 128) {
            textRow(QString(), label, bytesText(fd.bits));
            return true;
        }
        if (!c.fits(fd.bits))
            return false;
        const quint64 v = c.read(fd.bits);
        values[fi] = qint64(v);
        textRow(QString(), label, hexNumber(v, fd.bits));
        return true;
    };
    while (f[i].bits >= 1) {
        const SidebandFieldSyntax &fd = f[i];
        if (fd.group == 0 && fd.ref == 0) {
            if (!plain(i, QLatin1String(fd.name)))
                return;
            ++i;
        } else if (fd.group == 0 && fd.ref == 255) {
            if (c.bit % 8 == 0)
                break;
            // Repeats a filler entry up to the next byte boundary: a 1-bit entry met 5 bits into a
            // byte gives 3 rows.
            while (c.bit % 8) {
                if (!plain(i, QLatin1String(fd.name)))
                    return;
            }
            ++i;
        } else if (fd.group == 0) {
            // A counted array: `ref` names the earlier entry whose value is the number of
            // elements. A count of 0 gives no row and the walk goes on with the next entry.
            const qint64 n = fd.ref < 32 ? values[fd.ref] : 0;
            // The jump leaves the nested loops at once and still shows the CRC row.
            for (qint64 k = 0; k < n; ++k)
                if (!plain(i, IndexedName(fd.name, k)))
                    goto crc;
            ++i;
        } else {
            // The group number does two jobs: it ties neighbouring entries into one repeated
            // block, and it is the index of the entry holding the number of repetitions.
            const int g = fd.group;
            const qint64 reps = g < 32 ? values[g] : 0;
            if (reps < 1)
                break;
            int last = i;
            // Finds the end of the block: the first entry of another group, or the table's end
            // mark, an entry with less than 1 bit.
            while (f[last].bits >= 1 && f[last].group == g)
                ++last;
            for (qint64 r = 0; r < reps; ++r) {
                for (int k = i; k < last; ++k) {
                    if (f[k].ref > 0 && f[k].ref < 254) {
                        // `values` is overwritten in each repetition, so an inner count that is
                        // itself part of the block is the one just read for repetition r.
                        const qint64 n = values[f[k].ref];
                        for (qint64 x = 0; x < n; ++x)
                            if (!plain(k, IndexedName(f[k].name, r, x)))
                                goto crc;
                    } else if (!plain(k, IndexedName(f[k].name, r))) {
                        goto crc;
                    }
                }
            }
            i = last;
        }
    }
crc:
    // With a 3-byte header and body length 5 the data is bytes 3 to 6 and the CRC is byte 7. A
    // position outside the write shows as 00.
    const int crcPos = hl + bl - 1;
    textRow(QString(), QStringLiteral("=== Sideband_MSG_Data_CRC"),
            QStringLiteral("%1").arg(crcPos >= 0 && crcPos < count ? data[crcPos] : 0, 2, 16, QLatin1Char('0')).toUpper());
}

// Joins consecutive accesses into one packet per collector and passes it to sidebandUpPacket()
// once its header and body are complete. Answers true only when the access starts at a nonzero
// offset that does not continue the collected bytes.
bool cPADP_AUX_FWData::sidebandCollectUp(int which, int offset, const quint8 *data, int count, bool isReply)
{
    Collector &col = m_collectors[which];
    const int saved = m_rowFlag;
    // An access must start where the last one ended: after 16 bytes at offset 0 the next is
    // expected at 16. Offset 0 starts over, and bytes still waiting are reported and dropped.
    if (offset == 0 || offset != col.position) {
        if (col.position > 0) {
            m_rowFlag = 0;
            textRow(QString(), QStringLiteral("Sideband_MSG_Packet"),
                    QStringLiteral("ERROR: %1 bytes of an unfinished packet dropped").arg(col.position));
            // Error rows go out with flag 0; the caller's flag is put back straight after, so that
            // later rows are not marked too.
            m_rowFlag = quint8(saved);
        }
        col.position = 0;
        if (offset != 0) {
            m_rowFlag = 0;
            textRow(QString(), QStringLiteral("Sideband_MSG_Packet"),
                    QStringLiteral("ERROR: access at offset %1 is not part of a packet").arg(offset));
            m_rowFlag = quint8(saved);
            return true;
        }
    }
    // 73 is the longest packet the header can describe: 3 + 15 / 2 = 10 header bytes and 63 body
    // bytes.
    for (int k = 0; k < count && col.position < 73; ++k) {
        col.bytes[col.position++] = data[k];
        if (col.position >= 3) {
            const int hl = 3 + (col.bytes[0] >> 4) / 2;
            // The body length sits in the last header byte but one, so it may be read only after
            // the whole header has come.
            if (col.position >= hl) {
                const int length = hl + (col.bytes[hl - 2] & 0x3F);
                if (col.position >= length) {
                    const int n = col.position;
                    // Emptied at completion, so the next packet has to begin at offset 0. Bytes of
                    // this access beyond the packet are not looked at.
                    col.position = 0;
                    sidebandUpPacket(which, col.bytes, n, isReply);
                    return false;
                }
            }
        }
    }
    return false;
}

// Shows one complete packet with its checks, and tracks in the collector whether a message is open
// across packets. `p` may point into that same collector's bytes, so they must stay unchanged
// until this returns.
void cPADP_AUX_FWData::sidebandUpPacket(int which, const quint8 *p, int length, bool isReply)
{
    Collector &col = m_collectors[which];
    const quint8 saved = m_rowFlag;
    // A passed check gives its row flag 9, a failed one flag 0.
    auto check = [&](const QString &label, const QString &value, bool ok) {
        m_rowFlag = ok ? 9 : 0;
        textRow(QString(), label, value);
        m_rowFlag = saved;
    };
    int hl = 0, bl = 0;
    int tail[5];
    sidebandHeader(p, length, "===== Sideband_MSG_Header() =====", &hl, &bl, tail);
    check(QStringLiteral("Sideband_MSG_Packet_Length"),
          length <= 48 ? QStringLiteral("%1 (OK: at most %2)").arg(length).arg(48)
                       : QStringLiteral("%1 (ERROR: more than %2)").arg(length).arg(48),
          length <= 48);
    sidebandTail(tail, false);
    const int nibble = tail[4];
    const int crc4 = SidebandHeaderCrc4(p, hl);
    check(QStringLiteral("Sideband_MSG_Header_CRC"),
          nibble == crc4 ? QStringLiteral("%1 (OK)").arg(hexByWidth(quint64(nibble), 4))
                         : QStringLiteral("%1 (ERROR: expected %2)").arg(hexByWidth(quint64(nibble), 4), hexByWidth(crc4, 4)),
          nibble == crc4);
    static const char *const chunk[4] = {"middle chunk", "last chunk", "first chunk", "single chunk"};
    const bool som = tail[0], eom = tail[1];
    const int seq = tail[3];
    // The index is start * 2 + end: 0 middle, 1 last, 2 first, 3 single.
    textRow(QString(), QStringLiteral("Message_Transaction_Chunk"), QLatin1String(chunk[som * 2 + eom]));
    auto error = [&](const QString &label, const QString &value) {
        m_rowFlag = 0;
        textRow(QString(), label, value);
        m_rowFlag = saved;
    };
    if (som) {
        if (col.inMessage)
            error(QStringLiteral("Message_Transaction"),
                  QStringLiteral("ERROR: Start_Of_Message_Transaction but the previous message has no End_Of_Message_Transaction"));
        // A single chunk opens and closes its message at once, so a following chunk without a
        // start is reported.
        col.inMessage = !eom;
        col.firstSequenceNo = seq;
    } else {
        // `inMessage` stays false here, so each further chunk is reported until one with a start
        // arrives.
        if (!col.inMessage)
            error(QStringLiteral("Message_Transaction"), QStringLiteral("ERROR: chunk without Start_Of_Message_Transaction"));
        else if (seq != col.firstSequenceNo)
            error(QStringLiteral("Message_Transaction"), QStringLiteral("ERROR: Message_Sequence_No differs from the first chunk"));
        if (eom)
            col.inMessage = false;
    }
    // Without this return the CRC lookup below would read body[-1]. The message state is already
    // updated by now, so later chunks are still judged correctly.
    if (bl == 0) {
        error(QStringLiteral("Sideband_MSG_Body"), QStringLiteral("ERROR: Body_Length 0 has no data CRC byte"));
        return;
    }
    const quint8 *body = p + hl;
    // sidebandCollectUp() cuts packets at exactly header plus body length, so there this equals
    // bl. A shorter packet is limited to the bytes it has, and its data CRC check fails.
    const int avail = std::min(bl, length - hl);
    textRow(QString(), QStringLiteral("===== Sideband_MSG_Body() ===="), QString());
    textRow(QString(), QStringLiteral("=== Sideband_MSG_Data"), QString());
    if (!som) {
        // A later chunk has no identifier to choose a syntax by, so its data is shown raw, 16
        // bytes to a row, without the CRC byte.
        for (int k = 0; k < avail - 1; k += 16) {
            QString s;
            for (int x = k; x < std::min(k + 16, avail - 1); ++x)
                s += QStringLiteral("%1 ").arg(body[x], 2, 16, QLatin1Char('0')).toUpper();
            textRow(QString(), QStringLiteral("= Continued data"), s);
        }
    } else if (bl == 1) {
        error(QStringLiteral("= Request_Identifier"), QStringLiteral("ERROR: no data byte before the data CRC"));
    } else {
        // In a reply the top bit of this byte is the reply type; masking it off lets requests and
        // replies use the same lookup.
        const int id = body[0] & 0x7F;
        const SidebandMsgSyntax *msg = SidebandFindMessage(SidebandRequests(), id, false);
        if (isReply)
            textRow(QString(), QStringLiteral("= Reply_Type"),
                    QStringLiteral("%1 (%2)").arg(body[0] >> 7).arg(QLatin1String((body[0] >> 7) ? "NAK" : "ACK")));
        textRow(QString(), QStringLiteral("= Request_Identifier"),
                QStringLiteral("%1 (%2h)")
                    .arg(msg ? QLatin1String(msg->name) : QLatin1String("UNKNOWN"),
                         QStringLiteral("%1").arg(id, 2, 16, QLatin1Char('0')).toUpper()));
        // For a reply the rows stop at the identifier, and the data CRC follows.
        if (msg && !isReply) {
            textRow(QString(), QStringLiteral("= Request Data()"), QString());
            BitCursor c{body, avail - 1};
            // Skips the identifier byte shown above.
            c.bit = 8;
            for (const SidebandFieldSyntax *f = msg->fields; f->bits >= 1; ++f) {
                if (!c.fits(f->bits)) {
                    // Running out of data is an error only in the chunk that ends the message;
                    // otherwise the remaining fields are expected later.
                    if (eom)
                        error(QStringLiteral("Sideband_MSG_Body"), QStringLiteral("ERROR: shorter than the message syntax"));
                    else
                        textRow(QString(), QStringLiteral("Request Data"), QStringLiteral("continues in the next chunk"));
                    break;
                }
                // Wider fields are dumped byte by byte instead of being shown as one number.
                if (f->bits > 16) {
                    ByteDump s;
                    for (int k = 0; k < f->bits / 8; ++k)
                        s.add(int(c.read(8)));
                    textRow(QString(), QLatin1String(f->name), s.text());
                    continue;
                }
                const quint64 v = c.read(f->bits);
                const DpAuxNumber digits(v, 16, f->bits <= 7 ? 0 : f->bits <= 15 ? 2 : 4, true);
                // Large enough for the worst case: 4 digits, " (", 480 characters of text and ")"
                // make 487.
                char s[512];
                int n = digits.length;
                std::memcpy(s, digits.text, size_t(n));
                // A value beyond the table of texts is shown as digits only, which also keeps the
                // lookup inside the table.
                if (f->texts && int(v) < DpSidebandValueCount(f->texts)) {
                    const int t = int(std::min<size_t>(std::strlen(f->texts[v]), 480));
                    s[n++] = ' ';
                    s[n++] = '(';
                    std::memcpy(s + n, f->texts[v], size_t(t));
                    n += t;
                    s[n++] = ')';
                }
                textRow(QString(), QLatin1String(f->name), QLatin1String(s, n));
            }
        }
    }
    const quint8 crc = avail == bl ? body[bl - 1] : 0;
    // The CRC covers the body without its last byte: for bl = 5, bytes 0 to 3 are summed and byte
    // 4 is compared.
    const quint8 expect = SidebandBodyCrc8(body, std::max(0, avail - 1));
    check(QStringLiteral("Sideband_MSG_Data_CRC"),
          crc == expect ? QStringLiteral("%1 (OK)").arg(hexByWidth(crc, 8))
                        : QStringLiteral("%1 (ERROR: expected %2)").arg(hexByWidth(crc, 8), hexByWidth(expect, 8)),
          crc == expect && avail == bl);
}

// Decides whether the collected DOWN_REP bytes are complete, then runs flushDownReply() through
// memoStep().
void cPADP_AUX_FWData::sidebandFlushDownReply()
{
    if (m_afterI2cRequest || !m_showDetail || !dataCarryingHalf() || m_downRepCount <= 0)
        return;
    const int dataStart = m_replyPhase ? 1 : 4;
    if (m_txnCount <= dataStart)
        return;
    // The source is still on the same reply when it reads 01400h again or goes on right after the
    // collected bytes. With 16 bytes collected, 01410h continues and another address, such as
    // 00200h, lets the decoding start.
    if (m_requestAddress == 0x01400 || (m_requestAddress == 0x01400 + m_downRepCount && m_requestAddress <= 0x015FF))
        return;
    // The message's rows follow from the bytes collected, the message they
    // continue and the place its walk stopped at.
    auto putState = [this](auto &&put) {
        put(&m_downRepCount, sizeof m_downRepCount);
        put(m_downRep, size_t(std::clamp(m_downRepCount, 0, 64)));
        put(&m_downRepNewMessage, sizeof m_downRepNewMessage);
        put(&m_downRepRequestId, sizeof m_downRepRequestId);
        // The members of the resume point are listed one by one, which keeps padding bytes of the
        // struct out of the key.
        put(&m_resume.valid, sizeof m_resume.valid);
        put(&m_resume.field, sizeof m_resume.field);
        put(&m_resume.repetition, sizeof m_resume.repetition);
        put(&m_resume.index, sizeof m_resume.index);
        put(&m_resume.bit, sizeof m_resume.bit);
        put(m_resume.values, sizeof m_resume.values);
    };
    stepKeyStart(5);
    putState([this](const void *p, size_t n) { stepKeyPut(p, n); });
    auto save = [&](std::vector<quint8> &out) {
        putState([&out](const void *p, size_t n) {
            const auto *b = static_cast<const quint8 *>(p);
            out.insert(out.end(), b, b + n);
        });
    };
    // Read back in the order written (the count before the bytes it sizes).
    auto load = [putState](const quint8 *in) {
        putState([&in](void *p, size_t n) {
            std::memcpy(p, in, n);
            in += n;
        });
    };
    memoStep(
        [this] {
            flushDownReply();
            return 0;
        },
        save, load);
}

// Shows one collected chunk of a reply. When a field does not fit, the place and the values read
// so far go to m_resume, and the next chunk's walk goes on from there.
void cPADP_AUX_FWData::flushDownReply()
{
    // Saved here and put back at the end, so the caller's rows keep their own time, flag and
    // inherit value.
    const qint64 savedTime = m_rowTime;
    const quint8 savedFlag = m_rowFlag;
    const quint64 savedInherit = m_inherit;
    m_rowFlag = 4;
    quint8 b[64];
    // Copies the whole buffer, but the reads below stop at n, so bytes left over from an earlier
    // reply do not show.
    std::memcpy(b, m_downRep, sizeof b);
    const int n = m_downRepCount;
    int hl = 0, bl = 0;
    int tail[5];
    sidebandHeader(b, n, "===== Sideband MSG Header =====", &hl, &bl, tail);
    sidebandTail(tail, true);
    textRow(QString(), QStringLiteral("===== Sideband_MSG_Body() ====="), QString());
    textRow(QString(), QStringLiteral("=== Sideband_MSG_Data"), QString());
    const int b0 = hl < n ? b[hl] : 0;
    textRow(QString(), QStringLiteral("= Reply_Type"), DpAuxNumber(b0 >> 7, 16));
    const bool fresh = m_downRepNewMessage;
    // Only the first chunk carries the identifier; later chunks find their syntax by the one kept
    // here.
    if (fresh)
        m_downRepRequestId = b0 & 0x7F;
    const SidebandMsgSyntax *msg = SidebandFindMessage(SidebandReplies(), m_downRepRequestId, true);
    textRow(QString(), QStringLiteral("= Request_Identifier"),
            QStringLiteral("%1 (%2)").arg(QLatin1String(msg->name)).arg(QString::number(msg->id, 16).toUpper()));
    textRow(QString(), QStringLiteral("= Reply_Data()"), QString());
    // The reply walk: the data ends before the CRC byte or at the end of the collected bytes.
    const int end = std::min(hl + bl - 1, n);
    BitCursor c{b, std::max(0, end)};
    // A continued chunk has no identifier byte, so its data starts right after the header: with hl
    // = 3, bit 24 instead of bit 32.
    c.bit = (fresh ? hl + 1 : hl) * 8;
    Resume r;
    if (!fresh && m_resume.valid)
        r = m_resume;
    else
        r = Resume();
    if (!fresh)
        m_downRepNewMessage = true;
    const SidebandFieldSyntax *f = msg->fields;
    auto field = [&](int fi, DpAuxText label) -> bool {
        const SidebandFieldSyntax &fd = f[fi];
        // Checked before anything is read, so a field that does not fit is left whole for the next
        // chunk. Fields of 128 bits or more need only one byte, and the missing ones show as XX.
        if (!c.fits(std::min<int>(fd.bits, 8)) || (fd.bits < 128 && !c.fits(fd.bits)))
            return false;
        if (fd.bits >= 128) {
            ByteDump s;
            for (int k = 0; k < fd.bits / 8; ++k) {
                if (c.bit / 8 < end) {
                    s.add(int(c.read(8)));
                } else {
                    c.bit += 8;
                    s.add(-1);
                }
            }
            textRow(QString(), label, s.text());
            return true;
        }
        const quint64 v = c.read(fd.bits);
        r.values[fi] = qint64(v);
        textRow(QString(), label, hexNumber(v, fd.bits));
        return true;
    };
    bool ended = false;
    // Zero for a new message, otherwise the entry at which the last chunk stopped; for a block
    // this is its first entry.
    int i = r.field;
    while (!ended && f[i].bits >= 1) {
        const SidebandFieldSyntax &fd = f[i];
        if (fd.group == 0 && fd.ref == 0) {
            if (!field(i, QLatin1String(fd.name))) {
                ended = true;
                break;
            }
            ++i;
        } else if (fd.group == 0) {
            const qint64 cnt = fd.ref < 32 ? r.values[fd.ref] : 0;
            // Starts at r.index, not 0: if element 3 did not fit, the next chunk begins with
            // name[3]. The count is still known because r.values was kept too.
            for (; r.index < cnt; ++r.index)
                if (!field(i, IndexedName(fd.name, r.index))) {
                    ended = true;
                    break;
                }
            if (ended)
                break;
            r.index = 0;
            ++i;
        } else {
            const int g = fd.group;
            const qint64 reps = g < 32 ? r.values[g] : 0;
            if (reps < 1) {
                m_downRepNewMessage = false;
                break;
            }
            int last = i;
            while (f[last].bits >= 1 && f[last].group == g)
                ++last;
            while (r.repetition < reps) {
                // Within a block r.index is the table index of the entry to resume at, and 0 means
                // start at the block's first entry. It is cleared on the first pass, so later
                // repetitions run in full.
                for (int k = r.index ? r.index : i; k < last; ++k) {
                    r.index = 0;
                    // The block's first value selects its variant: entries with ref 254 are shown
                    // only when it is 0, those with ref 255 only when it is not.
                    const bool first0 = r.values[i] == 0;
                    if (f[k].ref == 254 && !first0)
                        continue;
                    if (f[k].ref == 255 && first0)
                        continue;
                    if (!field(k, IndexedName(f[k].name, r.repetition))) {
                        r.index = k;
                        ended = true;
                        break;
                    }
                }
                if (ended)
                    break;
                ++r.repetition;
            }
            if (ended)
                break;
            r.repetition = 0;
            i = last;
        }
    }
    // Both members are needed: m_resume says where to go on, and the false flag makes the next
    // chunk count as a continuation.
    if (ended) {
        r.field = i;
        r.valid = true;
        m_resume = r;
        m_downRepNewMessage = false;
    } else {
        m_resume = Resume();
    }
    // The byte is shown without a check. If it was not collected, as with hl = 3, bl = 20 and n =
    // 16, where it would be byte 22, the row's text is empty.
    const int crcPos = hl + bl - 1;
    textRow(QString(), QStringLiteral("=== Sideband_MSG_Data_CRC"),
            crcPos >= 0 && crcPos < n && crcPos < 64 ? QStringLiteral("%1").arg(b[crcPos], 2, 16, QLatin1Char('0')).toUpper()
                                                      : QString());
    // Marks the bytes as used; sidebandFlushDownReply() does nothing while the count is 0.
    m_downRepCount = 0;
    m_rowTime = savedTime;
    m_rowFlag = savedFlag;
    m_inherit = savedInherit;
}

} // namespace pa::modules::dpaux
