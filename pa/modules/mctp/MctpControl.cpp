// The MCTP Control message body (message type 00h) in the field grid: the
// header, the completion code of responses and the data of the commands
// 01h..14h and of the transport-specific requests F0h..FFh.

#include "pa/modules/mctp/MctpDecoders.h"
#include "pa/modules/mctp/MctpNames.h"

namespace pa::modules::mctp {

namespace {

// One cell of a byte split into fields: its width, the shift of its lowest
// bit and whether it reads as one bit ("0"/"1") or as hexadecimal digits.
struct Part {
    QString name;
    int bits;
    int shift;
    bool bit = false;
};

// The walk over the command data: every row is the byte at p; a fixed field
// whose byte is missing stops the walk (no summary row follows).
class Walk {
public:
    // The grid and the body are borrowed, not copied, so both must outlive the walk. base is added
    // to row labels alone; positions always count from body[0].
    Walk(FieldGrid &grid, const quint8 *body, int len, int base) : m_grid(grid), m_b(body), m_len(len), m_base(base) {}

    // False once the walk has stopped, so the loops that test it also end after a missing fixed
    // field inside an entry.
    bool more() const { return !m_stopped && m_p < m_len; }
    int pos() const { return m_p; }
    void setPos(int p) { m_p = p; }
    int remaining() const { return m_len - m_p; }
    // No bounds check here: callers test more() first, which guarantees that pos() lies inside the
    // body.
    quint8 at(int i) const { return m_b[i]; }

    // A whole byte shown as hexadecimal digits and a suffix; false (and
    // stopped) when the byte is missing.
    bool field(const QString &name, const QString &colour = kColourData, QString (*suffix)(quint8) = nullptr)
    {
        // The stop is permanent, so a layout can call one field after another without testing
        // results. With a response to command 01h of 4 bytes, the status byte at 3 gets its row,
        // "EID Setting" finds nothing and stops, and "EID Pool Size" is then skipped as well.
        if (m_stopped || m_p >= m_len) {
            m_stopped = true;
            return false;
        }
        const quint8 v = m_b[m_p];
        // The row comes before the increment of m_p, since its label is made from the current
        // position.
        row();
        AddGridField(m_grid, name, 8, HexByte(v) + (suffix ? suffix(v) : QString()), colour);
        ++m_p;
        return true;
    }
    // A byte of several fields, most significant first.
    bool split(std::initializer_list<Part> parts, const QString &colour = kColourData)
    {
        if (m_stopped || m_p >= m_len) {
            m_stopped = true;
            return false;
        }
        const quint8 v = m_b[m_p];
        row();
        for (const Part &f : parts) {
            // Shift the field down, then mask it to its width. The byte 0x92 split as 2, 1 and 5
            // bits gives 0x92 >> 6 = 2, (0x92 >> 5) & 1 = 0 and 0x92 & 0x1F = 0x12. The widths
            // given in one split add up to 8.
            const unsigned value = (v >> f.shift) & ((1u << f.bits) - 1u);
            AddGridField(m_grid, f.name, f.bits, f.bit ? BitText(value) : HexByte(value), colour);
        }
        ++m_p;
        return true;
    }
    // Up to count bytes of one name ("%1" filled with the index when the
    // name has it); ends quietly at the end of the body.
    void list(const QString &name, int count)
    {
        // more() is tested before field() is called, so running out of bytes here does not set the
        // stopped flag. A count of 0 adds nothing, and one larger than the body holds is cut to
        // the bytes present. The index is only filled in for names with a placeholder, as
        // QString::arg warns when there is none.
        for (int i = 0; i < count && more(); ++i)
            field(name.contains(QLatin1String("%1")) ? name.arg(i) : name);
    }
    // A multi-byte value, most significant byte first: "name[31:24]" ...
    void wide(const char *name, int bytes)
    {
        // For 3 bytes, i runs 2, 1, 0 and the rows read [23:16], [15:8], [7:0]. A value cut short
        // keeps the rows of its upper bytes.
        for (int i = bytes - 1; i >= 0 && more(); --i)
            field(QStringLiteral("%1[%2:%3]").arg(QLatin1String(name)).arg(8 * i + 7).arg(8 * i));
    }
    // For callers that must look at a count or format byte before showing it: when that byte is
    // missing they end the walk as field() would have.
    void stop() { m_stopped = true; }
    // The bytes left after a complete layout, as one "Payload" row.
    void finish()
    {
        // Bytes can be left because the message is longer than its layout, or because the command
        // has no layout in this direction. A 10-byte request with an unknown command starts at 2
        // and gets "8 bytes".
        if (m_stopped || m_p >= m_len)
            return;
        row();
        AddGridField(m_grid, QStringLiteral("Payload"), 8, QStringLiteral("%1 bytes").arg(m_len - m_p), kColourData);
        m_p = m_len;
    }

private:
    void row() { AddGridRow(m_grid, QStringLiteral("+%1").arg(m_base + m_p)); }

    FieldGrid &m_grid;
    const quint8 *m_b;
    int m_len;
    int m_base;
    int m_p = 0;
    bool m_stopped = false;
};

// These functions are passed to Walk::field as its suffix: they get the raw byte and return the
// text to put after the hexadecimal digits, empty when there is nothing to add.
QString IllegalEid(quint8 v) { return (v == 0x00 || v == 0xFF) ? QStringLiteral(" (illegal)") : QString(); }
QString NoMore(quint8 v) { return v == 0xFF ? QStringLiteral(" (no more)") : QString(); }
QString FirstEntries(quint8 v) { return v == 0x00 ? QStringLiteral(" (first entries)") : QString(); }
QString TypeName(quint8 v) { return QStringLiteral(" (%1)").arg(MctpMessageTypeName(v)); }
// 0xFF is a wildcard here, so it has to be caught before the lookup of a message type name.
QString HopType(quint8 v) { return v == 0xFF ? QStringLiteral(" (all message types)") : TypeName(v); }
// Any value but 0 reads as IANA; the length of the vendor ID in command 06h is chosen by the same
// test and has to agree with it.
QString VendorFormat(quint8 v) { return v == 0x00 ? QStringLiteral(" (PCI)") : QStringLiteral(" (IANA)"); }

// The routing entries of Get Routing Table Entries (routing = true) and of
// Resolve UUID's response: each entry starts inside the body or not at all.
void Entries(Walk &w, int count, bool routing)
{
    // count comes from the message and may promise more entries than follow, so more() bounds the
    // loop as well. The routing entry 01 10 92 01 04 01 20 reads as range size 1, starting EID
    // 0x10, the split byte, binding 1, media 4, address size 1 and the address byte 0x20.
    for (int i = 0; i < count && w.more(); ++i) {
        if (routing) {
            w.field(QStringLiteral("Size of EID range[%1]").arg(i));
            w.field(QStringLiteral("Starting EID"));
            w.split({{"Entry Type", 2, 6}, {"Dyn/Static", 1, 5, true}, {"Port number", 5, 0}});
        } else {
            w.field(QStringLiteral("EID[%1]").arg(i));
        }
        w.field(QStringLiteral("PHY-Transport Binding ID"));
        w.field(QStringLiteral("PHY-Media Type ID"));
        // Without this test the read of the size byte below could go past the end of the body.
        if (!w.more()) {
            w.stop();
            return;
        }
        // The size is read before its row is added, because field() moves the position on. A size
        // of 0 gives no address rows; a size beyond the body shows the bytes there are.
        const int size = w.at(w.pos());
        w.field(QStringLiteral("Physical Address Size"));
        w.list(QStringLiteral("Physical Address"), size);
    }
}

void Data(Walk &w, int command, bool request)
{
    // The walk must stand on the first data byte: 2 for requests, 3 for responses. A direction
    // without a layout adds no rows of its own and leaves its bytes to finish().
    switch (command) {
    case 0x01:
        if (request) {
            w.split({{"rsvd", 6, 2}, {"Operation", 2, 0}});
            w.field(QStringLiteral("Endpoint ID"), kColourData, IllegalEid);
        } else {
            w.split({{"rsvd", 2, 6}, {"EID assignment status", 2, 4}, {"rsvd", 2, 2}, {"EID allocation status", 2, 0}});
            w.field(QStringLiteral("EID Setting"));
            w.field(QStringLiteral("EID Pool Size"));
        }
        break;
    case 0x02:
        if (!request) {
            w.field(QStringLiteral("Endpoint ID"));
            w.split({{"rsvd", 2, 6}, {"Endpoint Type", 2, 4}, {"rsvd", 2, 2}, {"Endpoint ID Type", 2, 0}});
            w.split({{"Medium-Specific Info rsvd[7:1]", 7, 1}, {"Fairness arbitration support[0]", 1, 0, true}});
        }
        break;
    case 0x03:
    case 0x0E:
        if (!request)
            w.list(QStringLiteral("UUID[%1]"), 16);
        break;
    case 0x04:
        if (request) {
            w.field(QStringLiteral("Message Type Number"));
        } else if (w.more()) {
            const int n = w.at(w.pos());
            w.field(QStringLiteral("Version Entry Count"));
            // A version entry is shown whole or not at all. With a count of 2 and 6 bytes after
            // it, one entry is shown and the other 2 bytes become the "Payload" row.
            for (int i = 0; i < n && w.remaining() >= 4; ++i) {
                w.field(QStringLiteral("Major[%1]").arg(i));
                w.field(QStringLiteral("Minor[%1]").arg(i));
                w.field(QStringLiteral("Update[%1]").arg(i));
                w.field(QStringLiteral("Alpha[%1]").arg(i));
            }
        } else {
            w.stop();
        }
        break;
    case 0x05:
        if (!request && w.more()) {
            const int n = w.at(w.pos());
            w.field(QStringLiteral("Msg Type Count"));
            for (int i = 0; i < n && w.more(); ++i)
                w.field(QStringLiteral("Msg Type[%1]").arg(i), kColourData, TypeName);
        } else if (!request) {
            w.stop();
        }
        break;
    case 0x06:
        w.field(QStringLiteral("Vendor ID Set Selector"));
        if (!request && w.more()) {
            // The format byte decides how many ID bytes follow, 2 for PCI and 4 otherwise, so it
            // is read before field() passes it.
            const bool pci = w.at(w.pos()) == 0x00;
            w.field(QStringLiteral("Vendor ID Format"), kColourData, VendorFormat);
            w.list(pci ? QStringLiteral("PCI Vendor ID") : QStringLiteral("IANA Enterprise No"), pci ? 2 : 4);
            w.list(QStringLiteral("16-bit value/bitfield"), 2);
        } else if (!request) {
            w.stop();
        }
        break;
    case 0x07:
        if (request) {
            w.field(QStringLiteral("Target Endpoint ID"));
        } else {
            w.field(QStringLiteral("Bridge Endpoint ID"));
            // remaining() is taken after the bridge's EID was consumed, so the address covers the
            // whole rest and no "Payload" row can follow.
            w.list(QStringLiteral("Physical Address"), w.remaining());
        }
        break;
    case 0x08:
        if (request) {
            w.split({{"rsvd", 6, 2}, {"Operation", 2, 0}});
            w.field(QStringLiteral("Number of Endpoint IDs"));
            w.field(QStringLiteral("Starting Endpoint ID"));
        } else {
            w.split({{"rsvd", 6, 2}, {"Allocation", 2, 0}});
            w.field(QStringLiteral("EID Pool Size"));
            w.field(QStringLiteral("First Endpoint ID"));
        }
        break;
    case 0x09:
        if (request && w.more()) {
            const int n = w.at(w.pos());
            w.field(QStringLiteral("Count of update entries"));
            for (int i = 0; i < n && w.more(); ++i) {
                w.split({{QStringLiteral("rsvd"), 4, 4}, {QStringLiteral("Entry Type[%1]").arg(i), 4, 0}});
                // One-byte lists leave out the missing rows of an entry that is cut short: with 3
                // bytes, an entry has no "Physical Address" row.
                w.list(QStringLiteral("Size of EID Range"), 1);
                w.list(QStringLiteral("First EID in Range"), 1);
                w.list(QStringLiteral("Physical Address"), 1);
            }
        } else if (request) {
            w.stop();
        }
        break;
    case 0x0A:
        if (request) {
            w.field(QStringLiteral("Entry Handle"));
        } else {
            w.field(QStringLiteral("Next Entry Handle"), kColourData, NoMore);
            // A response that ends before its count is incomplete; the break still reaches
            // finish(), which adds nothing to a stopped walk.
            if (!w.more()) {
                w.stop();
                break;
            }
            const int n = w.at(w.pos());
            w.field(QStringLiteral("Number of entries"));
            Entries(w, n, true);
        }
        break;
    case 0x0F:
        if (request) {
            w.field(QStringLiteral("Target Endpoint ID"));
            w.field(QStringLiteral("MCTP Message Type"));
        } else {
            w.field(QStringLiteral("Next Bridge EID"));
            w.field(QStringLiteral("Message Type"), kColourData, HopType);
            w.field(QStringLiteral("Max Incoming Txn Unit[15:8]"));
            w.field(QStringLiteral("Max Incoming Txn Unit[7:0]"));
            w.field(QStringLiteral("Max Outgoing Txn Unit[15:8]"));
            w.field(QStringLiteral("Max Outgoing Txn Unit[7:0]"));
        }
        break;
    case 0x10:
        if (request) {
            w.list(QStringLiteral("UUID[%1]"), 16);
            // A UUID cut short ends quietly in the list above; it is this fixed field that then
            // stops the walk.
            w.field(QStringLiteral("Entry Handle"), kColourData, FirstEntries);
        } else {
            w.field(QStringLiteral("Next Entry Handle"), kColourData, NoMore);
            if (!w.more()) {
                w.stop();
                break;
            }
            const int n = w.at(w.pos());
            w.field(QStringLiteral("Number of EID entries"));
            Entries(w, n, false);
        }
        break;
    case 0x11:
        if (!request) {
            // The multi-byte values take 4 + 4 + 4 + 4 + 3 + 3 + 4 = 26 bytes, so the flags are
            // the 27th data byte, body[29].
            w.wide("Rx Buffer Size", 4);
            w.wide("Max Rx Data Rate", 4);
            w.wide("Max Supported TX Rate", 4);
            w.wide("Min Supported TX Rate", 4);
            w.wide("Max Supported Burst Size", 3);
            w.wide("Present TX Burst Setting", 3);
            w.wide("Present TX Data Rate", 4);
            w.split({{"rsvd", 6, 2}, {"Transmit Rate limiting", 1, 1, true}, {"Rate limiting Support", 1, 0, true}});
        }
        break;
    case 0x12:
        if (request) {
            w.wide("EID TX Max Burst Size", 3);
            w.wide("EID TX Max Data Rate", 4);
        } else {
            w.wide("EID TX Burst Size", 4);
            w.wide("EID TX Data Rate Limit", 4);
        }
        break;
    case 0x13:
        if (request) {
            w.wide("EID TX Burst Size", 3);
            w.wide("EID TX Data Rate Limit", 4);
        }
        break;
    case 0x14:
        if (!request && w.more()) {
            const int n = w.at(w.pos());
            w.field(QStringLiteral("Supported Interfaces Count"));
            // Each interface takes two bytes; if the body ends after a type, that type is shown
            // without its EID.
            for (int i = 0; i < n && w.more(); ++i) {
                w.field(QStringLiteral("Interface Type[%1]").arg(i));
                w.list(QStringLiteral("Interface EID[%1]").arg(i), 1);
            }
        } else if (!request) {
            w.stop();
        }
        break;
    default:
        // Only requests have a common start here. Responses, and other commands without a case,
        // fall through to the "Payload" row.
        if (command >= 0xF0 && request) {
            w.field(QStringLiteral("PHY-Transport Binding ID"));
            w.field(QStringLiteral("PHY-Media Type ID"));
            w.list(QStringLiteral("Transport Specific Data"), w.remaining());
        }
        break;
    }
    w.finish();
}

} // namespace

QString MctpControlCompletionName(int code)
{
    switch (code) {
    case 0x00: return QStringLiteral("SUCCESS");
    case 0x01: return QStringLiteral("ERROR");
    case 0x02: return QStringLiteral("ERROR_INVALID_DATA");
    case 0x03: return QStringLiteral("ERROR_INVALID_LENGTH");
    case 0x04: return QStringLiteral("ERROR_NOT_READY");
    case 0x05: return QStringLiteral("ERROR_UNSUPPORTED_CMD");
    default: break;
    }
    // Codes 00h to 05h have returned above, so only the unnamed ones get here. A code outside one
    // byte gives an empty string.
    if (code >= 0x06 && code <= 0x7F)
        return QStringLiteral("Reserved");
    if (code >= 0x80 && code <= 0xFF)
        return QStringLiteral("COMMAND_SPECIFIC");
    return QString();
}

QString MctpControlCompletionText(int command, int code)
{
    // 80h means something different for each command, so the pair is tested before the general
    // name: with command 04h it has its own text, with 05h it stays "COMMAND_SPECIFIC".
    if (code == 0x80 && command == 0x04)
        return QStringLiteral("message type number not supported");
    if (code == 0x80 && command == 0x09)
        return QStringLiteral("insufficient space in routing table");
    return MctpControlCompletionName(code);
}

void DecodeMctpControl(FieldGrid &grid, const quint8 *body, int len, int offsetBase)
{
    // A message cut inside its header still shows the header bytes it has: each is checked against
    // len before it is read, and an empty or null body adds no row.
    if (len < 1 || !body)
        return;
    const quint8 h = body[0];
    AddGridRow(grid, QStringLiteral("+%1").arg(offsetBase));
    AddGridField(grid, QStringLiteral("Rq"), 1, BitText(h >> 7), kColourHeader);
    AddGridField(grid, QStringLiteral("D"), 1, BitText(h >> 6), kColourHeader);
    AddGridField(grid, QStringLiteral("rsvd"), 1, BitText(h >> 5), kColourHeader);
    AddGridField(grid, QStringLiteral("Instance ID"), 5, HexByte(h & 0x1F), kColourHeader);
    if (len < 2)
        return;
    const int command = body[1];
    const QString name = MctpControlCommandName(command);
    AddGridRow(grid, QStringLiteral("+%1").arg(offsetBase + 1));
    AddGridField(grid, QStringLiteral("Command Code"), 8,
                 HexByte(command) + (name.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(name)), kColourHeader);
    // Bit 7 of the first byte tells the direction: 0x81 is a request with instance ID 1, 0x01 a
    // response with the same ID. It decides both where the data starts and which layout is used.
    const bool request = (h & 0x80) != 0;
    // The walk gets the whole body rather than a pointer to the data, so that its labels continue
    // those of the header rows; setPos skips what is already shown.
    Walk w(grid, body, len, offsetBase);
    w.setPos(2);
    if (!request) {
        if (len < 3)
            return;
        AddGridRow(grid, QStringLiteral("+%1").arg(offsetBase + 2));
        AddGridField(grid, QStringLiteral("Completion Code"), 8,
                     HexByte(body[2]) + QStringLiteral(" (%1)").arg(MctpControlCompletionText(command, body[2])),
                     kColourHeader);
        // The data layout is used whatever the completion code says. An error response of just 3
        // bytes adds no more rows, because the walk is already at its end.
        w.setPos(3);
    }
    Data(w, command, request);
}

} // namespace pa::modules::mctp
