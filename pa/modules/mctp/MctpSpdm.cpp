/*
 * Decodes SPDM messages, plain and secured, into grid rows. DecodeSpdm shows the four header
 * bytes, then a walker carries the running position through the layout chosen by the message code.
 * Hash and signature fields carry no length of their own, so their sizes come from a state the
 * caller passes in. UpdateSpdmSizes fills those sizes from the algorithm negotiation messages and
 * has to see them before later messages are decoded. The two public field helpers do the bounds
 * checks and return the new position, which lets a layout list its fields without testing the
 * length each time.
 */
#include "pa/modules/mctp/MctpSpdm.h"

#include "pa/modules/mctp/MctpModule.h"
#include "pa/modules/mctp/MctpNames.h"

namespace pa::modules::mctp {

namespace {


QString label(int base, int pos) { return QStringLiteral("+%1").arg(base + pos); }
QString hexh(int v) { return HexByte(unsigned(v)) + QLatin1Char('h'); }
QString counted(int n) { return QStringLiteral("(%1)").arg(n); }

// The running position of one SPDM body and the field helpers on it.
struct Walk {
    // The grid and the bytes are borrowed. DecodeSpdm fills this struct by position, so the order
    // of the members matters; pos begins at 4, after the header.
    FieldGrid &grid;
    const quint8 *body;
    int len, base, pos;

    int remaining() const { return len > pos ? len - pos : 0; }
    // The position moves by the bytes really present. A field of size 0 or one past the end adds
    // no row and leaves pos alone, so layouts may call this without a test.
    void F(const QString &name, int count) { pos = AddSpdmField(grid, body, len, base, pos, count, name); }
    void B(const QString &name, const QString &extra = QString())
    {
        pos = AddSpdmByteField(grid, body, len, base, pos, name, extra);
    }
    // Every remaining byte in one field.
    void T()
    {
        // Shows what a layout did not take as one field, so surplus bytes are not lost from the
        // page.
        if (remaining() > 0)
            F(QStringLiteral("(trailing bytes)"), remaining());
    }
    void rest(const char *name)
    {
        if (remaining() > 0)
            F(QString::fromLatin1(name), remaining());
    }
    // Length values of the message, read at the running position; 0 when
    // their bytes are not all present.
    int byteHere() const { return pos < len ? body[pos] : 0; }
    // Low byte first: 34h 12h reads as 1234h. These readers do not move pos, so a length has to be
    // read before F or B steps over its bytes.
    int le16Here() const { return pos + 1 < len ? body[pos] | (body[pos + 1] << 8) : 0; }
    // At most FFFFFFh, so the result fits an int without touching the sign.
    int le24Here() const { return pos + 2 < len ? body[pos] | (body[pos + 1] << 8) | (body[pos + 2] << 16) : 0; }
};

QString sized(const char *name, int n) { return QString::fromLatin1(name).arg(n); }

// Request and response differ in names and in the MeasurementHashAlgo dword of the response, which
// moves the later fields by 4 bytes. UpdateSpdmSizes reads the same fields at fixed offsets, so a
// change of layout has to be made in both places.
void algorithmFields(Walk &w, bool response)
{
    w.F(QStringLiteral("Length[15:0] (LE)"), 2);
    w.B(response ? QStringLiteral("MeasurementSpecificationSel") : QStringLiteral("MeasurementSpecification"));
    w.B(response ? QStringLiteral("Reserved") : QStringLiteral("Reserved (OtherParamsSupport [1.2+])"));
    if (response) {
        w.F(QStringLiteral("MeasurementHashAlgo[31:0] (LE)"), 4);
        w.F(QStringLiteral("BaseAsymSel[31:0] (LE)"), 4);
        w.F(QStringLiteral("BaseHashSel[31:0] (LE)"), 4);
    } else {
        w.F(QStringLiteral("BaseAsymAlgo[31:0] (LE)"), 4);
        w.F(QStringLiteral("BaseHashAlgo[31:0] (LE)"), 4);
    }
    w.F(QStringLiteral("Reserved[12]"), 12);
    // Both counts are read before B steps past them and kept until the tables, which come after
    // the reserved bytes.
    const int a = w.byteHere();
    w.B(response ? QStringLiteral("ExtAsymSelCount") : QStringLiteral("ExtAsymCount"), counted(a));
    const int e = w.byteHere();
    w.B(response ? QStringLiteral("ExtHashSelCount") : QStringLiteral("ExtHashCount"), counted(e));
    w.F(QStringLiteral("Reserved[2]"), 2);
    // An entry takes four bytes, so a count of 2 makes an 8-byte field and a count of 0 makes
    // none.
    w.F(response ? QStringLiteral("ExtAsymSel (A*4)") : QStringLiteral("ExtAsym (A*4)"), 4 * a);
    w.F(response ? QStringLiteral("ExtHashSel (E*4)") : QStringLiteral("ExtHash (E*4)"), 4 * e);
    w.rest(response ? "RespAlgStruct tables" : "ReqAlgStruct tables");
}

void vendorFields(Walk &w, bool request)
{
    if (w.len <= 4)
        return;
    // The registry name depends on both ID bytes but is shown on the row of the first, so they are
    // joined ahead. With a five-byte message the high byte counts as 0.
    const int id = w.body[4] | (w.len >= 6 ? w.body[5] << 8 : 0);
    AddGridRow(w.grid, label(w.base, 4));
    QString value = hexh(w.body[4]);
    const QString registry = SpdmRegistryName(id);
    if (!registry.isEmpty())
        value += QLatin1Char(' ') + registry;
    AddGridField(w.grid, QStringLiteral("StandardID[7:0]"), 8, value, kColourData);
    // The row for byte 4 was added directly and not through the walker, so the position is set by
    // hand.
    w.pos = 5;
    w.B(QStringLiteral("StandardID[15:8]"));
    // The length byte sizes the VendorID and so decides where the payload length is read; 0 leaves
    // the VendorID out.
    const int v = w.byteHere();
    w.B(QStringLiteral("Len"), counted(v));
    w.F(QStringLiteral("VendorID (LE)"), v);
    // Read before the field is added, as F moves past these two bytes. Bytes beyond this length go
    // to the trailing field.
    const int length = w.le16Here();
    w.F(request ? QStringLiteral("ReqLength[15:0] (LE)") : QStringLiteral("RespLength[15:0] (LE)"), 2);
    if (length != 0)
        w.F(request ? QStringLiteral("VendorDefinedReqPayload") : QStringLiteral("VendorDefinedRespPayload"), length);
    w.T();
}

// The fields from position 4; false for a code without a layout.
bool codeFields(Walk &w, int code, int param1, int param2, const SpdmSizeState &sz)
{
    // Hash and signature sizes from the negotiation. While one is 0 its fields add no row, and the
    // bytes fall to whatever the layout shows next.
    const int H = sz.h, S = sz.s;
    switch (code) {
    case 0x01: {   // DIGESTS
        // param2 is a mask of certificate slots, and the digests follow in slot order: 05h gives
        // one for slot 0 and one for slot 2.
        bool shown = false;
        for (int i = 0; i < 8 && w.remaining() > 0; ++i)
            if (param2 & (1 << i)) {
                w.F(QStringLiteral("Digest[slot %1] (H=%2)").arg(i).arg(H), H);
                shown = true;
            }
        // With no slot bit set, the first H bytes are still shown as one digest. If H is 0, no
        // digest row appears and the trailing field takes the bytes.
        if (!shown && w.remaining() > 0)
            w.F(sized("Digest (H=%1)", H), H);
        w.T();
        return true;
    }
    case 0x02: {   // CERTIFICATE
        const int portion = w.le16Here();
        w.F(QStringLiteral("PortionLength[15:0] (LE)"), 2);
        w.F(QStringLiteral("RemainderLength[15:0] (LE)"), 2);
        // A portion length of 0 with bytes still present shows the whole rest as the chain.
        if (w.remaining() > 0)
            w.F(QStringLiteral("CertChain (DER)"), portion ? portion : w.remaining());
        return true;
    }
    case 0x03: {   // CHALLENGE_AUTH
        w.F(sized("CertChainHash (H=%1)", H), H);
        w.F(QStringLiteral("Nonce[32]"), 32);
        // Whether this hash is present depends on the request before it, not on this message, so
        // the state has to tell. A wrong flag would move OpaqueLength and what follows by H bytes.
        if (sz.measurementSummary)
            w.F(sized("MeasurementSummaryHash (H=%1)", H), H);
        const int opaque = w.le16Here();
        w.F(QStringLiteral("OpaqueLength[15:0] (LE)"), 2);
        w.F(QStringLiteral("OpaqueData"), opaque);
        w.F(sized("Signature (S=%1)", S), S);
        return true;
    }
    case 0x04: {   // VERSION
        w.B(QStringLiteral("Reserved"));
        const int n = w.byteHere();
        w.B(QStringLiteral("VersionNumberEntryCount"), counted(n));
        // The entry count comes from the message, so the bytes left limit the loop too; an entry
        // takes two.
        for (int i = 0; i < n && w.remaining() >= 2; ++i) {
            // An entry is a 16-bit little-endian value, so the byte with update and alpha comes
            // before the one with major and minor.
            w.B(QStringLiteral("VersionEntry[%1] Update[7:4]/Alpha[3:0]").arg(i));
            w.B(QStringLiteral("VersionEntry[%1] Major[7:4]/Minor[3:0]").arg(i));
        }
        return true;
    }
    case 0x60: {   // MEASUREMENTS
        w.B(QStringLiteral("NumberOfBlocks"), counted(w.byteHere()));
        // The record length has three bytes. It places the nonce, so it is read before the field
        // moves the position.
        const int record = w.le24Here();
        w.F(QStringLiteral("MeasurementRecordLength[23:0] (LE)"), 3);
        w.F(QStringLiteral("MeasurementRecord (L)"), record);
        w.F(QStringLiteral("Nonce[32]"), 32);
        const int opaque = w.le16Here();
        w.F(QStringLiteral("OpaqueLength[15:0] (LE)"), 2);
        w.F(QStringLiteral("OpaqueData"), opaque);
        // A response without a signature ends before this point, and F then adds nothing.
        w.F(sized("Signature (S=%1)", S), S);
        return true;
    }
    case 0x61:
    case 0xE1:   // CAPABILITIES, GET_CAPABILITIES
        w.B(QStringLiteral("Reserved"));
        w.B(QStringLiteral("CTExponent"));
        w.B(QStringLiteral("Reserved"));
        w.B(QStringLiteral("Reserved"));
        w.F(QStringLiteral("Flags[31:0] (LE)"), 4);
        // Byte 0 is the version, major in the high four bits: 12h is version 1.2, the first with
        // the two size fields. 11h and below end after Flags.
        if (w.body[0] > 0x11) {
            w.F(QStringLiteral("DataTransferSize[31:0] (LE)"), 4);
            w.F(QStringLiteral("MaxSPDMmsgSize[31:0] (LE)"), 4);
        }
        return true;
    case 0x63:   // ALGORITHMS
        algorithmFields(w, true);
        return true;
    case 0xE3:   // NEGOTIATE_ALGORITHMS
        algorithmFields(w, false);
        return true;
    case 0x64:   // KEY_EXCHANGE_RSP
        w.F(QStringLiteral("RspSessionID[15:0] (LE)"), 2);
        w.B(QStringLiteral("MutAuthRequested"));
        w.B(QStringLiteral("SlotIDParam"));
        w.F(QStringLiteral("RandomData[32]"), 32);
        // The sizes of these parts depend on the negotiated key exchange group, which is not
        // worked out here, so they share one field.
        w.rest("ExchangeData / MeasSummaryHash / OpaqueData / Signature / VerifyData");
        return true;
    case 0x65:   // FINISH_RSP
        w.F(sized("ResponderVerifyData (H=%1)", H), H);
        w.T();
        return true;
    case 0x66: {   // PSK_EXCHANGE_RSP
        w.F(QStringLiteral("RspSessionID[15:0] (LE)"), 2);
        w.F(QStringLiteral("Reserved[2]"), 2);
        // Both lengths stand ahead of the data they measure, so they are collected first and used
        // further down.
        const int q = w.le16Here();
        w.F(QStringLiteral("ResponderContextLength(Q)[15:0] (LE)"), 2);
        const int o = w.le16Here();
        w.F(QStringLiteral("OpaqueDataLength[15:0] (LE)"), 2);
        // The summary hash is optional and nothing in the message marks it, so it is assumed when
        // there is room for two hashes. With H 48, q 32 and o 0 that takes 32 + 0 + 96 = 128
        // bytes; with 80 left there is only the verify data and this row is skipped.
        if (H > 0 && qint64(q) + o + 2 * qint64(H) <= w.remaining())
            w.F(sized("MeasurementSummaryHash (H=%1)", H), H);
        w.F(QStringLiteral("ResponderContext (Q)"), q);
        w.F(QStringLiteral("OpaqueData"), o);
        w.F(sized("ResponderVerifyData (H=%1)", H), H);
        w.T();
        return true;
    }
    case 0x67: case 0x68: case 0x69: case 0x6C: case 0xE8:
    case 0xE9: case 0xEA: case 0xEC: case 0xFF:
        // These codes have no fields laid out after the header, so bytes that do follow are shown
        // as trailing.
        w.T();
        return true;
    case 0x6A:   // ENCAPSULATED_REQUEST
        w.rest("EncapsulatedRequest (SPDM message)");
        return true;
    case 0x6B:   // ENCAPSULATED_RESPONSE_ACK
        // Param2 is the payload type; with 02h the bytes hold a slot number and not a nested
        // message.
        w.rest(param2 == 0x02 ? "EncapsulatedRequest (SlotID)" : "EncapsulatedRequest (SPDM message)");
        return true;
    case 0xEB:   // DELIVER_ENCAPSULATED_RESPONSE
        w.rest("EncapsulatedResponse (SPDM message)");
        return true;
    case 0x7E:
    case 0xFE:   // VENDOR_DEFINED_RESPONSE, VENDOR_DEFINED_REQUEST
        vendorFields(w, code == 0xFE);
        return true;
    case 0x7F:   // ERROR
        // ResponseNotReady is the error with a fixed layout: the wait time, the code of the
        // pending request and the token for asking again. Other errors show their extra data as
        // one field.
        if (param1 == 0x42) {
            w.B(QStringLiteral("RDTExponent"));
            w.B(QStringLiteral("RequestCode"), SpdmCodeName(w.byteHere()));
            w.B(QStringLiteral("Token"));
            w.B(QStringLiteral("RDTM"));
            w.T();
        } else {
            w.rest("ExtendedErrorData");
        }
        return true;
    case 0x81:
    case 0x84:   // GET_DIGESTS, GET_VERSION
        // Nothing is laid out after the header, and returning true keeps DecodeSpdm from adding a
        // Payload row.
        return true;
    case 0x82:   // GET_CERTIFICATE
        w.F(QStringLiteral("Offset[15:0] (LE)"), 2);
        w.F(QStringLiteral("Length[15:0] (LE)"), 2);
        return true;
    case 0x83:   // CHALLENGE
        w.F(QStringLiteral("Nonce[32]"), 32);
        return true;
    case 0xE0:   // GET_MEASUREMENTS
        // Bit 0 asks for a signature, and the nonce and slot are sent only then. If the message
        // ends after the nonce, B adds no slot row.
        if (param1 & 1) {
            w.F(QStringLiteral("Nonce[32]"), 32);
            w.B(QStringLiteral("SlotIDParam"));
        }
        w.T();
        return true;
    case 0xE4:   // KEY_EXCHANGE
        w.F(QStringLiteral("ReqSessionID[15:0] (LE)"), 2);
        w.B(QStringLiteral("SessionPolicy [1.2+] / Reserved"));
        w.B(QStringLiteral("Reserved"));
        w.F(QStringLiteral("RandomData[32]"), 32);
        w.rest("ExchangeData / OpaqueDataLength / OpaqueData");
        return true;
    case 0xE5:   // FINISH
        // Bit 0 of Param1 says that a signature comes before the verify data; without this test
        // the verify data would be read S bytes too late.
        if (param1 & 1)
            w.F(sized("Signature (S=%1)", S), S);
        w.F(sized("RequesterVerifyData (H=%1)", H), H);
        w.T();
        return true;
    case 0xE6: {   // PSK_EXCHANGE
        w.F(QStringLiteral("ReqSessionID[15:0] (LE)"), 2);
        // Three lengths come first and their three blocks follow in the same order, so the values
        // are kept until the blocks are reached.
        const int p = w.le16Here();
        w.F(QStringLiteral("PSKHintLength(P)[15:0] (LE)"), 2);
        const int r = w.le16Here();
        w.F(QStringLiteral("RequesterContextLength(R)[15:0] (LE)"), 2);
        const int o = w.le16Here();
        w.F(QStringLiteral("OpaqueDataLength[15:0] (LE)"), 2);
        w.F(QStringLiteral("PSKHint (P)"), p);
        w.F(QStringLiteral("RequesterContext (R)"), r);
        w.F(QStringLiteral("OpaqueData"), o);
        w.T();
        return true;
    }
    case 0xE7:   // PSK_FINISH
        w.F(sized("RequesterVerifyData (H=%1)", H), H);
        w.T();
        return true;
    default:
        // Makes DecodeSpdm add a Payload row that counts the bytes.
        return false;
    }
}

void paramNames(int code, QString &p1, QString &p2)
{
    // Set first, so a case below replaces just the names that have a special meaning for its code.
    p1 = QStringLiteral("Param1");
    p2 = QStringLiteral("Param2");
    switch (code) {
    case 0x64: case 0x66:
        p1 = QStringLiteral("Param1 (HeartbeatPeriod)");
        break;
    case 0x69: case 0xE9:
        p1 = QStringLiteral("Param1 (KeyOperation)");
        p2 = QStringLiteral("Param2 (Tag)");
        break;
    case 0x6A: case 0xEB:
        p1 = QStringLiteral("Param1 (RequestID)");
        break;
    case 0x6B:
        p1 = QStringLiteral("Param1 (RequestID)");
        p2 = QStringLiteral("Param2 (PayloadType)");
        break;
    case 0x7F:
        p1 = QStringLiteral("Param1 (ErrorCode)");
        p2 = QStringLiteral("Param2 (ErrorData)");
        break;
    case 0xE4:
        p1 = QStringLiteral("Param1 (MeasSummaryHashType)");
        p2 = QStringLiteral("Param2 (SlotID)");
        break;
    case 0xE5:
        p1 = QStringLiteral("Param1 (SigIncluded)");
        p2 = QStringLiteral("Param2 (SlotID)");
        break;
    case 0xE6:
        p1 = QStringLiteral("Param1 (MeasSummaryHashType)");
        break;
    case 0xEC:
        p1 = QStringLiteral("Param1 (EndSessionAttributes)");
        break;
    case 0xFF:
        p1 = QStringLiteral("Param1 (RequestCode)");
        p2 = QStringLiteral("Param2 (Token)");
        break;
    }
}

// Signature size of the lowest asymmetric-algorithm bit of a byte (0: none).
int signatureSize(int bits)
{
    // Indexed by bit number: bit 4 (ECDSA P-256) gives 64 bytes, bit 7 (ECDSA P-384) gives 96. A
    // request may offer several, and the lowest wins: 90h has bits 4 and 7 and gives 64.
    static const int sizes[8] = {256, 256, 384, 384, 64, 512, 512, 96};
    for (int i = 0; i < 8; ++i)
        if (bits & (1 << i))
            return sizes[i];
    return 0;
}

// Hash size of the highest hash-algorithm bit among bits 0..5 (0: none).
int hashSize(int bits)
{
    // Searched from the top, unlike the signature table: 03h offers SHA-256 and SHA-384 and gives
    // 48. Bits 3 to 5 are the SHA-3 variants with the same three sizes.
    static const int sizes[6] = {32, 48, 64, 32, 48, 64};
    for (int i = 5; i >= 0; --i)
        if (bits & (1 << i))
            return sizes[i];
    return 0;
}

// Reads m[at] without a test, so callers make sure that len is above at.
void takeSignature(const quint8 *m, int len, int at, SpdmSizeState &state)
{
    // 0 means no known bit is set; the size learned earlier is then kept.
    if (const int s = signatureSize(m[at]))
        state.s = s;
    // P-521 is bit 8 of the algorithm mask and so bit 0 of the next byte. It is tested last and
    // replaces a size found in the first byte.
    if (len > at + 1 && (m[at + 1] & 1))
        state.s = 132;   // ECDSA P-521
}

// As with the signature, the caller checks the length, and a byte without a known hash bit leaves
// the earlier size in place.
void takeHash(const quint8 *m, int at, SpdmSizeState &state)
{
    if (const int h = hashSize(m[at]))
        state.h = h;
}

} // namespace

QString SpdmErrorCodeName(int code)
{
    switch (code) {
    case 0x01: return QStringLiteral("InvalidRequest");
    case 0x02: return QStringLiteral("InvalidSession");
    case 0x03: return QStringLiteral("Busy");
    case 0x04: return QStringLiteral("UnexpectedRequest");
    case 0x05: return QStringLiteral("Unspecified");
    case 0x06: return QStringLiteral("DecryptError");
    case 0x07: return QStringLiteral("UnsupportedRequest");
    case 0x08: return QStringLiteral("RequestInFlight");
    case 0x09: return QStringLiteral("InvalidResponseCode");
    case 0x0A: return QStringLiteral("SessionLimitExceeded");
    case 0x0B: return QStringLiteral("SessionRequired");
    case 0x0C: return QStringLiteral("ResetRequired");
    case 0x0D: return QStringLiteral("ResponseTooLarge");
    case 0x0E: return QStringLiteral("RequestTooLarge");
    case 0x0F: return QStringLiteral("LargeResponse");
    case 0x10: return QStringLiteral("MessageLost");
    case 0x11: return QStringLiteral("InvalidPolicy");
    case 0x41: return QStringLiteral("MajorVersionMismatch");
    case 0x42: return QStringLiteral("ResponseNotReady");
    case 0x43: return QStringLiteral("RequestResynch");
    case 0xFF: return QStringLiteral("VendorDefined");
    default: return QString();
    }
}

QString SpdmRegistryName(int id)
{
    // The position in the table is the registry number, so the order must stay: 3 gives PCISIG.
    // The bound comes from the table size and follows when a name is added.
    static const char *const names[] = {"DMTF", "TCG", "USB", "PCISIG", "IANA", "HDBaseT", "MIPI", "CXL", "JEDEC"};
    if (id >= 0 && id < int(sizeof(names) / sizeof(names[0])))
        return QString::fromLatin1(names[id]);
    return QString();
}

// Adds one byte as a row, with extra text after the hex when given, and returns the next position.
// Outside the body it adds nothing and returns pos unchanged, so a chain of calls can run past the
// end of a short message.
int AddSpdmByteField(FieldGrid &grid, const quint8 *body, int len, int offsetBase, int pos, const QString &name,
                     const QString &extra)
{
    if (pos < 0 || pos >= len)
        return pos;
    AddGridRow(grid, label(offsetBase, pos));
    QString value = hexh(body[pos]);
    if (!extra.isEmpty())
        value += QLatin1Char(' ') + extra;
    AddGridField(grid, name, 8, value, kColourData);
    return pos + 1;
}

// Adds a field of count bytes and returns the position after the bytes present. Up to four
// complete bytes get a row each with their bit range; longer or cut fields share one row, as hex
// when count is at most 16 and as a byte count above that. A size of 0 or a position outside the
// body adds nothing.
int AddSpdmField(FieldGrid &grid, const quint8 *body, int len, int offsetBase, int pos, int count,
                 const QString &name)
{
    if (pos < 0 || pos >= len || count < 1)
        return pos;
    const int avail = qMin(count, len - pos);
    if (count <= 4 && avail == count) {
        // Takes the name apart so the bit range can be replaced: "Flags[31:0] (LE)" splits into
        // the stem "Flags" and the suffix " (LE)", and the rows become "Flags[7:0] (LE)" up to
        // "Flags[31:24] (LE)".
        const int paren = name.indexOf(QStringLiteral(" ("));
        const QString suffix = paren >= 0 ? name.mid(paren) : QString();
        QString stem = paren >= 0 ? name.left(paren) : name;
        // Only the last bracket is cut. A size in brackets goes the same way: "Reserved[2]" gives
        // "Reserved[7:0]" and "Reserved[15:8]".
        const int bracket = stem.lastIndexOf(QLatin1Char('['));
        if (bracket >= 0)
            stem.truncate(bracket);
        for (int i = 0; i < count; ++i) {
            AddGridRow(grid, label(offsetBase, pos + i));
            const QString cell = stem + QLatin1Char('[') + QString::number(8 * i + 7) + QLatin1Char(':') +
                                 QString::number(8 * i) + QLatin1Char(']') + suffix;
            AddGridField(grid, cell, 8, hexh(body[pos + i]), kColourData);
        }
        return pos + count;
    }
    AddGridRow(grid, label(offsetBase, pos));
    QString value;
    // The announced count decides the form, not the bytes present. The hex keeps the order on the
    // wire, so a little-endian value reads low byte first; a 4-byte field cut to 3 ends in "h (+1
    // more)".
    if (count <= 16) {
        for (int i = 0; i < avail; ++i)
            value += HexByte(body[pos + i]);
        value += QLatin1Char('h');
        if (avail < count)
            value += QStringLiteral(" (+%1 more)").arg(count - avail);
    } else {
        // A 32-byte nonce with 10 bytes left reads "32 bytes (truncated to 10)".
        value = QStringLiteral("%1 bytes").arg(count);
        if (avail < count)
            value += QStringLiteral(" (truncated to %1)").arg(avail);
    }
    AddGridField(grid, name, 8, value, kColourData);
    // For a cut field this is the end of the body, so the fields after it add nothing.
    return pos + avail;
}

// Shows the header byte by byte, returning as soon as the body ends, and leaves the rest to
// codeFields. The sizes are read and not changed here; keeping them up to date is the caller's
// part, through UpdateSpdmSizes.
void DecodeSpdm(FieldGrid &grid, const quint8 *body, int len, int offsetBase, const SpdmSizeState &sizes)
{
    if (!body || len < 1)
        return;
    AddGridRow(grid, label(offsetBase, 0));
    AddGridField(grid, QStringLiteral("SPDM major version"), 4, QString::number(body[0] >> 4), kColourHeader);
    AddGridField(grid, QStringLiteral("SPDM minor version"), 4, QString::number(body[0] & 15), kColourHeader);
    if (len < 2)
        return;
    const int code = body[1];
    AddGridRow(grid, label(offsetBase, 1));
    QString value = hexh(code);
    const QString name = SpdmCodeName(code);
    if (!name.isEmpty())
        value += QLatin1Char(' ') + name;
    AddGridField(grid, QStringLiteral("Request Response Code"), 8, value, kColourHeader);
    if (len < 3)
        return;
    // The names of the two parameters depend on the message code, so they are looked up before
    // either row is added.
    QString p1, p2;
    paramNames(code, p1, p2);
    const int param1 = body[2];
    value = hexh(param1);
    QString extra;
    // Two codes carry a named code in Param1: ERROR has an error code and RESPOND_IF_READY the
    // code of the request it repeats. For others extra stays empty and the hex stands alone.
    if (code == 0x7F)
        extra = SpdmErrorCodeName(param1);
    else if (code == 0xFF)
        extra = SpdmCodeName(param1);
    if (!extra.isEmpty())
        value += QLatin1Char(' ') + extra;
    AddGridRow(grid, label(offsetBase, 2));
    AddGridField(grid, p1, 8, value, kColourHeader);
    if (len < 4)
        return;
    const int param2 = body[3];
    AddGridRow(grid, label(offsetBase, 3));
    AddGridField(grid, p2, 8, hexh(param2), kColourHeader);
    Walk w{grid, body, len, offsetBase, 4};
    // The layout runs first, as part of the condition, and adds its rows; the Payload row follows
    // only if it reports none and bytes remain.
    if (!codeFields(w, code, param1, param2, sizes) && len > 4) {
        AddGridRow(grid, label(offsetBase, 4));
        AddGridField(grid, QStringLiteral("Payload"), 8, QStringLiteral("%1 bytes").arg(len - 4), kColourData);
    }
}

// Shows the clear record header of a secured message and counts the encrypted part without
// decrypting it. The steps below handle a message that ends inside a field, so a lone byte of a
// two-byte field is counted as Payload.
void DecodeSecuredMessage(FieldGrid &grid, const quint8 *body, int len, int offsetBase)
{
    if (!body || len < 1)
        return;
    // Neither helper tests the length; the branches below make sure the byte exists before calling
    // them.
    auto row = [&](int i, const char *name, const QString &colour) {
        AddGridRow(grid, label(offsetBase, i));
        AddGridField(grid, QString::fromLatin1(name), 8, HexByte(body[i]), colour);
    };
    auto payload = [&](int i) {
        AddGridRow(grid, label(offsetBase, i));
        AddGridField(grid, QStringLiteral("Payload"), 8, QStringLiteral("%1 bytes").arg(len - i), kColourData);
    };
    // With an incomplete session ID the rows carry no bit ranges.
    if (len < 4) {
        for (int i = 0; i < len; ++i)
            row(i, "SessionID", kColourHeader);
        return;
    }
    row(0, "SessionID[7:0]", kColourHeader);
    row(1, "SessionID[15:8]", kColourHeader);
    row(2, "SessionID[23:16]", kColourHeader);
    row(3, "SessionID[31:24]", kColourHeader);
    if (len == 4)
        return;
    // One byte is too few for the sequence number, so it is counted as payload; the same is done
    // at length 7 for the length field.
    if (len == 5)
        return payload(4);
    row(4, "SeqNum[7:0]", kColourData);
    row(5, "SeqNum[15:8]", kColourData);
    if (len == 6)
        return;
    if (len == 7)
        return payload(6);
    row(6, "Length[7:0]", kColourData);
    row(7, "Length[15:8]", kColourData);
    int n = 8;
    // The two bytes after the header are shown under their own name but are still encrypted, so
    // their hex is not a usable length. With 8 or 9 bytes in total they are not split off and n
    // stays 8.
    if (len >= 10) {
        row(8, "Application Data Length[7:0] (enc-mode, encrypted)", kColourData);
        row(9, "Application Data Length[15:8] (enc-mode, encrypted)", kColourData);
        n = 10;
    }
    if (len > n) {
        // The announced length is shown beside the bytes present and does not limit them, so a
        // difference can be seen. It also covers the two application length bytes: a complete
        // message of 50 bytes reads "Len=42, 40 bytes (encrypted)".
        const int length = body[6] | (body[7] << 8);
        AddGridRow(grid, label(offsetBase, n));
        AddGridField(grid, QStringLiteral("ApplicationData (+RandomData) + MAC"), 8,
                     QStringLiteral("Len=%1, %2 bytes (encrypted)").arg(length).arg(len - n), kColourData);
    }
}

// Learns field sizes from the two negotiation messages; other codes change nothing. Offsets count
// from the version byte. Each value has its own length test, so a short message updates what it
// reaches and the rest keeps its earlier value. The measurementSummary flag is not set here.
void UpdateSpdmSizes(const quint8 *message, int len, int code, SpdmSizeState &state)
{
    if (!message)
        return;
    // NEGOTIATE_ALGORITHMS may offer several algorithms, so these sizes are provisional until
    // ALGORITHMS names the choice and overwrites them. The signature mask is at 8, the hash mask
    // at 12 and the two extension counts at 28 and 29.
    if (code == 0xE3) {
        if (len > 8)
            takeSignature(message, len, 8, state);
        if (len > 12)
            takeHash(message, 12, state);
        if (len > 28)
            state.a = message[28];
        if (len > 29)
            state.e = message[29];
    } else if (code == 0x63) {
        // The response has MeasurementHashAlgo at 8, so its fields lie four bytes later than in
        // the request: signature mask at 12, hash mask at 16, counts at 32 and 33.
        if (len > 16)
            takeHash(message, 16, state);
        if (len > 12)
            takeSignature(message, len, 12, state);
        if (len > 32)
            state.a = message[32];
        if (len > 33)
            state.e = message[33];
    }
}

} // namespace pa::modules::mctp
