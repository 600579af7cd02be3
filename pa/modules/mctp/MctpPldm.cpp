/*
 * Decodes one PLDM message into grid rows. DecodePldm lays out the header bytes itself, then hands
 * the rest to a walker that keeps the running position in the body. The type, command and
 * direction choose a list of fields, and the walker adds a row for each byte a field takes,
 * stopping where the body ends. Bytes left over are counted in a single closing row, so that step
 * has to come last. The name lookups stand apart and hold no state.
 */
#include "pa/modules/mctp/MctpPldm.h"

#include "pa/modules/mctp/MctpNames.h"

namespace pa::modules::mctp {

namespace {


// Walks the body after the header: one row per byte, each named by its field.
class Fields {
public:
    // pos is the first byte after the header, 3 for a request and 4 for a response. base only
    // shifts the row labels and takes no part in the length tests.
    Fields(FieldGrid &grid, const quint8 *body, int len, int base, int pos)
        : m_grid(grid), m_body(body), m_len(len), m_base(base), m_pos(pos)
    {
    }

    bool atEnd() const { return m_pos >= m_len; }
    int remaining() const { return m_len > m_pos ? m_len - m_pos : 0; }
    int position() const { return m_pos; }
    // The byte k places ahead; only asked for bytes known to be present.
    int peek(int k) const { return m_body[m_pos + k]; }

    // A field of n bytes; false when the body ended inside it (or before it).
    bool field(const QString &name, int n)
    {
        // Tests before each byte, so the bytes that are present get their rows even when the
        // result is false: a 4-byte field with 3 bytes left adds three rows of the same name and
        // then fails.
        for (int i = 0; i < n; ++i) {
            if (atEnd())
                return false;
            row(name);
        }
        return true;
    }
    bool field(const char *name, int n) { return field(QString::fromLatin1(name), n); }
    // A field that takes every remaining byte.
    void rest(const char *name)
    {
        // Converted once, outside the loop, because the same name goes on each row.
        const QString n = QString::fromLatin1(name);
        while (!atEnd())
            row(n);
    }
    // What no field took: one "Payload" row at the first remaining byte.
    void tail()
    {
        if (atEnd())
            return;
        AddGridRow(m_grid, label(m_pos));
        AddGridField(m_grid, QStringLiteral("Payload"), 8, QStringLiteral("%1 bytes").arg(remaining()), kColourData);
        // Marks the bytes as taken, so a second call would add nothing.
        m_pos = m_len;
    }

private:
    QString label(int pos) const { return QStringLiteral("+%1").arg(m_base + pos); }
    void row(const QString &name)
    {
        // Reads without a bounds test, so callers check atEnd first. The position moves last
        // because both the label and the value depend on it.
        AddGridRow(m_grid, label(m_pos));
        AddGridField(m_grid, name, 8, HexByte(m_body[m_pos]), kColourData);
        ++m_pos;
    }

    // The grid and the bytes are borrowed from the decode call, so a walker must not be kept
    // beyond it.
    FieldGrid &m_grid;
    const quint8 *m_body;
    int m_len, m_base, m_pos;
};

// The name must hold a %1 for the index: "PLDMTypes[%1]" with 3 gives "PLDMTypes[3]".
QString indexed(const char *name, int i) { return QString::fromLatin1(name).arg(i); }

// A count byte followed by up to that many groups of one-byte cells named
// "<name>[i]"; stops quietly at the end of the body.
bool countedArray(Fields &f, const char *countName, std::initializer_list<const char *> cells)
{
    if (f.atEnd())
        return false;
    // Peeked before field steps over it. The count comes from the message, up to 255, so the body
    // length limits the loop as well: a count of 3 with two cells per group and 5 bytes left gives
    // two full groups and one cell, then false.
    const int n = f.peek(0);
    f.field(countName, 1);
    for (int i = 0; i < n && !f.atEnd(); ++i)
        for (const char *cell : cells)
            if (!f.field(indexed(cell, i), 1))
                return false;
    return true;
}

// A fixed list of fields, the last one optionally taking the rest.
struct Spec {
    const char *name;
    int count;   // -1: every remaining byte
};
bool fixed(Fields &f, std::initializer_list<Spec> specs)
{
    // Stops at the first field the body cannot fill, as later ones would have no bytes to show.
    for (const Spec &s : specs) {
        if (s.count < 0) {
            // Leaves nothing for later fields, which is why a -1 entry belongs at the end of its
            // list.
            f.rest(s.name);
            continue;
        }
        if (!f.field(s.name, s.count))
            return false;
    }
    return true;
}

bool getPdrResponse(Fields &f)
{
    // The atEnd test comes last on purpose: it guards the peek at the transfer flag, which is only
    // valid once both handles have been taken.
    if (!f.field("nextRecordHandle", 4) || !f.field("nextDataTransferHandle", 4) || f.atEnd())
        return false;
    const int transferFlag = f.peek(0);
    f.field("transferFlag", 1);
    int count = 0;
    // Both count bytes must be present before they are peeked. With one left the count stays 0,
    // and the next field shows that byte and fails. The low byte comes first: 2Ch 01h is 300.
    if (f.remaining() >= 2)
        count = f.peek(0) | (f.peek(1) << 8);
    if (!f.field("responseCount", 2))
        return false;
    // The announced count is cut to what is there, so a short message still shows its record
    // bytes: 40 announced with 25 left lays out 25. A count of 0 adds no row and succeeds.
    if (!f.field("recordData", qMin(count, f.remaining())))
        return false;
    // The checksum byte belongs to the last part of a multipart transfer, flag 04h. With another
    // flag a leftover byte ends up in the Payload row.
    if (transferFlag == 0x04 && !f.atEnd())
        f.field("transferCRC", 1);
    return true;
}

// Lays out the command's fields as far as the body reaches; a command
// without a layout in this direction adds nothing (the tail counts its bytes).
void commandFields(Fields &f, int type, int command, bool request)
{
    // The type is tested first because command codes repeat between types: 02h is laid out as a
    // TID response under type 00h and as a transfer request under type 04h. The helpers' results
    // are ignored where nothing follows, since the walker already stands at the right place for
    // the tail.
    switch (type) {
    case 0x00:
        switch (command) {
        case 0x01:
            if (request)
                fixed(f, {{"TID", 1}});
            break;
        case 0x02:
            if (!request)
                fixed(f, {{"TID", 1}});
            break;
        case 0x03:
            if (request)
                fixed(f, {{"DataTransferHandle", 4}, {"TransferOperationFlag", 1}, {"PLDMType", 1}});
            else
                fixed(f, {{"NextDataTransferHandle", 4}, {"TransferFlag", 1}, {"PLDMVersionData", -1}});
            break;
        case 0x04:
            // The call in the loop condition does the work, so the loop body stays empty. One bit
            // for each of the 64 possible types makes 8 bytes; a shorter body ends the loop early.
            if (!request)
                for (int i = 0; i < 8 && f.field(indexed("PLDMTypes[%1]", i), 1); ++i) {
                }
            break;
        case 0x05:
            // The response is a bitmap of the 256 possible commands, one bit each, hence up to 32
            // bytes.
            if (request)
                fixed(f, {{"PLDMType", 1}, {"Version", 4}});
            else
                for (int i = 0; i < 32 && f.field(indexed("PLDMCommands[%1]", i), 1); ++i) {
                }
            break;
        }
        break;
    case 0x02:
        switch (command) {
        case 0x0A:
            if (request)
                fixed(f, {{"formatVersion", 1}, {"TID", 1}, {"eventClass", 1}, {"eventData", -1}});
            break;
        case 0x11:
            // The width of presentReading depends on sensorDataSize; as the last field it takes
            // the rest and the width need not be worked out.
            if (request)
                fixed(f, {{"SensorID", 2}, {"RearmEventState", 1}});
            else
                fixed(f, {{"sensorDataSize", 1},
                          {"sensorOperationalState", 1},
                          {"sensorEventMessageEnable", 1},
                          {"presentState", 1},
                          {"previousState", 1},
                          {"eventState", 1},
                          {"presentReading", -1}});
            break;
        case 0x21:
            // The response has four state bytes for each sensor, so a count of 2 makes 1 + 8 = 9
            // rows.
            if (request)
                fixed(f, {{"SensorID", 2}, {"SensorRearm", 1}, {"reserved", 1}});
            else
                countedArray(f, "compositeSensorCount",
                             {"sensorOperationalState[%1]", "presentState[%1]", "previousState[%1]", "eventState[%1]"});
            break;
        case 0x31:
            if (request)
                fixed(f, {{"EffecterID", 2}, {"EffecterDataSize", 1}, {"EffecterValue", -1}});
            break;
        case 0x39:
            // The walker stands on the count byte only after both ID bytes were taken, so the
            // array is tried only if that field was complete.
            if (request && f.field("effecterID", 2))
                countedArray(f, "compositeEffecterCount", {"setRequest[%1]", "effecterState[%1]"});
            break;
        case 0x51:
            if (request)
                fixed(f, {{"RecordHandle", 4},
                          {"DataTransferHandle", 4},
                          {"TransferOperationFlag", 1},
                          {"RequestCount", 2},
                          {"RecordChangeNumber", 2}});
            else
                getPdrResponse(f);
            break;
        }
        break;
    case 0x04:
        if (command == 0x02 && request)
            fixed(f, {{"DataTransferHandle", 4}, {"TransferOperationFlag", 1}});
        break;
    case 0x05:
        switch (command) {
        case 0x10:
            // The version string closes the request, so it takes the rest and is not measured by
            // CompImgSetVerStrLen. The same holds for command 14h below.
            if (request)
                fixed(f, {{"MaxTransferSize", 4},
                          {"NumberOfComponents", 2},
                          {"MaxOutstandingTransferReq", 1},
                          {"PackageDataLength", 2},
                          {"CompImgSetVerStrType", 1},
                          {"CompImgSetVerStrLen", 1},
                          {"CompImgSetVerStr", -1}});
            break;
        case 0x14:
            if (request)
                fixed(f, {{"ComponentClassification", 2},
                          {"ComponentIdentifier", 2},
                          {"ComponentClassificationIndex", 1},
                          {"ComparisonStamp", 4},
                          {"ComponentImageSize", 4},
                          {"UpdateOptionFlags", 4},
                          {"CompVerStrType", 1},
                          {"CompVerStrLen", 1},
                          {"CompVerStr", -1}});
            break;
        case 0x1B:
            if (!request)
                fixed(f, {{"CurrentState", 1},
                          {"PreviousState", 1},
                          {"AuxState", 1},
                          {"AuxStateStatus", 1},
                          {"ProgressPercent", 1},
                          {"ReasonCode", 1},
                          {"UpdateOptionFlagsEnabled", 4}});
            break;
        }
        break;
    }
}

// An empty name leaves the bare value, so an unknown code still shows its hex.
QString withName(const QString &value, const QString &name)
{
    return name.isEmpty() ? value : value + QStringLiteral(" (") + name + QLatin1Char(')');
}

} // namespace

QString PldmTypeName(int type)
{
    switch (type) {
    case 0x00: return QStringLiteral("MessageControl");
    case 0x01: return QStringLiteral("SMBIOS");
    case 0x02: return QStringLiteral("Platform");
    case 0x03: return QStringLiteral("BIOS");
    case 0x04: return QStringLiteral("FRU");
    case 0x05: return QStringLiteral("Firmware");
    case 0x06: return QStringLiteral("RDE");
    case 0x07: return QStringLiteral("FILE");
    case 0x3F: return QStringLiteral("OEM");
    // Not empty, unlike the completion code lookup, so an unnamed type shows as its hex followed
    // by "(?)".
    default: return QStringLiteral("?");
    }
}

QString PldmCompletionCodeName(int code)
{
    switch (code) {
    case 0x00: return QStringLiteral("SUCCESS");
    case 0x01: return QStringLiteral("ERROR");
    case 0x02: return QStringLiteral("ERROR_INVALID_DATA");
    case 0x03: return QStringLiteral("ERROR_INVALID_LENGTH");
    case 0x04: return QStringLiteral("ERROR_NOT_READY");
    case 0x05: return QStringLiteral("ERROR_UNSUPPORTED_PLDM_CMD");
    case 0x20: return QStringLiteral("ERROR_INVALID_PLDM_TYPE");
    case 0x21: return QStringLiteral("ERROR_INVALID_TRANSFER_CONTEXT");
    case 0x22: return QStringLiteral("ERROR_INVALID_DATA_TRANSFER_HANDLE");
    case 0x23: return QStringLiteral("ERROR_UNEXPECTED_TRANSFER_FLAG_OPERATION");
    default: return QString();
    }
}

QString PldmCommandCompletionCodeName(int type, int command, int code)
{
    // The meaning of codes from 80h up depends on the command, so the pair is looked at first. The
    // inner switches have no default: a code they do not list falls through to the generic names,
    // so 00h still gives SUCCESS.
    if (type == 0x00 && command == 0x03) {
        switch (code) {
        case 0x80: return QStringLiteral("INVALID_DATA_TRANSFER_HANDLE");
        case 0x81: return QStringLiteral("INVALID_TRANSFER_OPERATION_FLAG");
        case 0x83: return QStringLiteral("INVALID_PLDM_TYPE_IN_REQUEST_DATA");
        }
    }
    if (type == 0x00 && command == 0x05) {
        switch (code) {
        case 0x83: return QStringLiteral("INVALID_PLDM_TYPE_IN_REQUEST_DATA");
        case 0x84: return QStringLiteral("INVALID_PLDM_VERSION_IN_REQUEST_DATA");
        }
    }
    return PldmCompletionCodeName(code);
}

void DecodePldm(FieldGrid &grid, const quint8 *body, int len, int offsetBase)
{
    if (!body || len < 1)
        return;
    auto label = [&](int i) { return QStringLiteral("+%1").arg(offsetBase + i); };
    // A first byte of 81h is a request (bit 7) with Instance ID 1. From here on the length is
    // tested before each header byte, so a short message shows the rows it has.
    const int b0 = body[0];
    AddGridRow(grid, label(0));
    AddGridField(grid, QStringLiteral("Rq"), 1, BitText(b0 >> 7), kColourHeader);
    AddGridField(grid, QStringLiteral("D"), 1, BitText(b0 >> 6), kColourHeader);
    AddGridField(grid, QStringLiteral("rsvd"), 1, BitText(b0 >> 5), kColourHeader);
    AddGridField(grid, QStringLiteral("Instance ID"), 5, HexByte(b0 & 0x1F), kColourHeader);
    if (len < 2)
        return;
    // The low six bits are the type and the top two the header version: 05h is version 0, type
    // Firmware.
    const int type = body[1] & 0x3F;
    AddGridRow(grid, label(1));
    AddGridField(grid, QStringLiteral("Hdr Ver"), 2, QString::number(body[1] >> 6), kColourHeader);
    AddGridField(grid, QStringLiteral("PLDM Type"), 6, withName(HexByte(type), PldmTypeName(type)), kColourHeader);
    if (len < 3)
        return;
    const int command = body[2];
    AddGridRow(grid, label(2));
    AddGridField(grid, QStringLiteral("Command Code"), 8, withName(HexByte(command), PldmCommandName(type, command)),
                 kColourHeader);
    const bool request = (b0 & 0x80) != 0;
    int start = 3;
    // A request has no completion code, so its fields begin at byte 3; in a response byte 3 is the
    // code and they begin at 4.
    if (!request) {
        if (len < 4)
            return;
        const int code = body[3];
        AddGridRow(grid, label(3));
        AddGridField(grid, QStringLiteral("Completion Code"), 8,
                     withName(HexByte(code), PldmCommandCompletionCodeName(type, command, code)), kColourHeader);
        start = 4;
    }
    // The field list and the tail must share this walker, in this order, because the tail counts
    // what the list has left. An error response that ends after its code adds no more rows.
    Fields f(grid, body, len, offsetBase, start);
    commandFields(f, type, command, request);
    f.tail();
}

} // namespace pa::modules::mctp
