#pragma once
// The Ethernet packet dissector: one captured frame (the two address texts,
// the EtherType or 802.3 length and the bytes after that field) decoded in one
// pass into a flat record of layers, SOME/IP and RCP messages and titled
// detail sections.
//
// The link layer (VLAN tag, 802.3 length with LLC and SNAP) is decoded here;
// every other layer decoder and section builder is a module below
// ethernet/dissect/protocols/ that registers itself in the dispatch tables of
// EthDissectRegistry.h (by EtherType, IP protocol number or transport port).
//
// Threads: one dissector object belongs to one thread at a time and is reused
// frame after frame (dissect() resets it first). The only shared state reached
// during dissect() are the SOME/IP service table and the RCP endpoint table,
// each behind its own lock. The name and text operations are pure.
//
// Multi-byte header fields are read big-endian and stored in host order.
// Decoding never fails: a short or inconsistent header ends the decoding at
// that layer with what was decoded so far.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>

// One Field/Value row of a detail section.
struct EthDetailRow {
    QString field;
    QString value;
};

// One titled, coloured block of a packet's detail.
struct EthDetailSection {
    QString title;
    QString colour;              // "#RRGGBB"; empty gives the detail's default
    QList<EthDetailRow> rows;

    EthDetailSection() = default;
    EthDetailSection(const QString &t, const QString &c) : title(t), colour(c) {}
    void addRow(const QString &field, const QString &value) { rows.append(EthDetailRow{field, value}); }
};

struct EthVlanTag {
    quint16 tpid = 0;
    quint8 pcp = 0;
    quint8 dei = 0;
    quint16 vid = 0;
    quint16 innerEtherType = 0;
};

struct EthLlcHeader {
    quint16 lengthField = 0;
    qint32 available = 0;        // bytes present after the length field (after a VLAN tag)
    quint8 dsap = 0;
    quint8 ssap = 0;
    quint16 control = 0;
    bool twoByteControl = false;
    bool hasSnap = false;
    quint32 snapOui = 0;
    quint16 snapPid = 0;
};

struct EthIpv4Header {
    quint8 version = 0;
    quint8 headerLength = 0;     // IHL in 32-bit words
    quint8 tos = 0;
    quint16 totalLength = 0;
    quint16 identification = 0;
    quint8 flags = 0;
    quint16 fragmentOffset = 0;  // in units of 8 bytes
    quint8 ttl = 0;
    quint8 protocol = 0;
    quint16 checksum = 0;
    quint32 source = 0;          // first address byte most significant
    quint32 destination = 0;
    QString sourceText;
    QString destinationText;
};

struct EthIpv6Header {
    quint8 version = 0;
    quint8 trafficClass = 0;
    quint32 flowLabel = 0;
    quint16 payloadLength = 0;
    quint8 nextHeader = 0;
    quint8 hopLimit = 0;
    quint8 upperProtocol = 0;
    quint16 extensionBytes = 0;
    bool isLaterFragment = false;
    quint8 sourceBytes[16] = {};
    quint8 destinationBytes[16] = {};
    QString sourceText;
    QString destinationText;
};

struct EthUdpHeader {
    quint16 sourcePort = 0;
    quint16 destinationPort = 0;
    quint16 length = 0;
    quint16 checksum = 0;
};

struct EthTcpHeader {
    quint16 sourcePort = 0;
    quint16 destinationPort = 0;
    quint32 sequence = 0;
    quint32 acknowledgement = 0;
    quint8 dataOffset = 0;
    quint16 flags = 0;           // NS in bit 8, FIN in bit 0
    quint16 window = 0;
    quint16 checksum = 0;
    quint16 urgentPointer = 0;
};

struct EthDoipHeader {
    quint8 version = 0;
    quint8 inverseVersion = 0;
    quint16 payloadType = 0;
    quint32 payloadLength = 0;
    QString payloadTypeName;
};

// AVTP common header (IEEE 1722).
struct EthAvtpHeader {
    quint8 subtype = 0;
    QString subtypeName;
    quint8 streamValid = 0;
    quint8 version = 0;
    bool controlFormat = false;
    quint8 sequence = 0;
    quint64 streamId = 0;
    quint8 timestampValid = 0;
    quint32 timestamp = 0;
};

// AVTP audio (AAF) header; a plain record that other code copies whole.
struct EthAafHeader {
    quint8 format = 0;
    quint8 nominalRateCode = 0;
    quint16 channelsPerFrame = 0;
    quint8 bitDepth = 0;
    quint16 streamDataLength = 0;
};

// AVTP compressed-video (CVF) header with the H.264 or JPEG header inside it.
struct EthAvtpInfo {
    quint8 format = 0;
    quint8 formatSubtype = 0;    // 0 MJPEG, 1 H.264, 2 JPEG2000
    quint8 marker = 0;
    quint16 streamDataLength = 0;
    quint8 ptv = 0;
    quint8 evt = 0;
    bool hasH264Timestamp = false;
    quint32 h264Timestamp = 0;
    quint8 nalNri = 0;
    quint8 nalType = 0;
    quint8 fuStart = 0;
    quint8 fuEnd = 0;
    quint8 fuNalType = 0;
    QString stapNalTypes;
    quint16 spsWidth = 0;
    quint16 spsHeight = 0;
    bool hasJpegHeader = false;
    quint32 jpegFragmentOffset = 0;
    quint8 jpegType = 0;
    quint8 jpegQ = 0;
    quint16 jpegWidth = 0;
    quint16 jpegHeight = 0;
};

// One 16-byte SOME/IP-SD entry.
struct SomeIpSdEntry {
    quint8 type = 0;
    quint8 firstOptionIndex = 0;
    quint8 secondOptionIndex = 0;
    quint8 firstOptionCount = 0;
    quint8 secondOptionCount = 0;
    quint16 serviceId = 0;
    quint16 instanceId = 0;
    quint8 majorVersion = 0;
    quint32 ttl = 0;
    quint32 minorVersionOrEventgroup = 0;
};

struct SomeIpSdOption {
    quint8 type = 0;
    QString name;
    QString detail;
};

// One SOME/IP message of a UDP or TCP payload.
struct SomeIpMessage {
    quint32 messageId = 0;
    quint16 serviceId = 0;
    quint16 methodId = 0;
    bool isEvent = false;
    quint32 length = 0;
    quint32 requestId = 0;
    quint16 clientId = 0;
    quint16 sessionId = 0;
    quint8 protocolVersion = 0;
    quint8 interfaceVersion = 0;
    quint8 messageType = 0;
    quint8 returnCode = 0;
    bool isSd = false;
    quint8 sdFlags = 0;
    quint32 sdEntriesLength = 0;
    quint32 sdOptionsLength = 0;
    QList<SomeIpSdEntry> sdEntries;
    QList<SomeIpSdOption> sdOptions;
    bool hasTp = false;
    quint32 tpOffset = 0;
    bool tpMoreSegments = false;
    qint32 messageBytes = 0;
    QStringList findings;
    QByteArray payload;
};

// One ACF message of an AVTP control stream; an OPEN Alliance RCP message
// when isRcp is set.
struct RcpMessage {
    quint8 acfType = 0;
    qint32 offset = 0;           // from the AVTP subtype byte
    qint32 length = 0;           // acf_msg_length x 4, ACF header included
    bool isRcp = false;
    quint8 pad = 0;
    bool mtv = false;
    quint16 byteBusId = 0;
    quint8 evt = 0;
    bool hs = false;
    bool cs = false;
    quint8 transaction = 0;
    bool op = false;
    bool rsp = false;
    bool err = false;
    bool ms = false;
    quint16 segmentOrReadSize = 0;
    quint64 messageTimestamp = 0;
    QByteArray payload;
    QString endpointType;
    QString endpointName;
    QString details;

    // One line for an Info column: "GPIO Write Request bus 5 txn 17: Replace 0x00000001".
    QString summary() const;
};

class EthPacketDissector
{
public:
    EthPacketDissector();
    ~EthPacketDissector();
    EthPacketDissector(const EthPacketDissector &) = default;
    EthPacketDissector &operator=(const EthPacketDissector &) = default;

    // Returns every field to the constructed state (the lean setting stays).
    void reset();
    // Resets, keeps the two texts and the value, runs the Ethernet layer on
    // the bytes; true in every case.
    bool dissect(const QString &destinationText, const QString &sourceText, quint16 typeOrLength,
                 const QByteArray &bytes);
    bool dissect(const QString &destinationText, const QString &sourceText, quint16 typeOrLength,
                 const uchar *bytes, int length);

    QString etherTypeDescription() const;
    bool hasRcpMessage() const;

    // Layer dispatchers, called by the layer decoders.
    // IP payload of the given protocol number (UDP and TCP are decoded by the
    // ip module, ICMP and IGMP by their builders).
    void dissectIp(quint8 protocol, const uchar *bytes, int length);
    // A UDP or TCP payload: DoIP, at most one section builder, else SOME/IP.
    void dissectTransport(quint16 sourcePort, quint16 destinationPort, const uchar *bytes, int length);

    // The lean form decodes every value a display filter reads and leaves out
    // what only the detail shows: address and name texts, detail sections,
    // SOME/IP findings, SD entries and options, payload copies, H.264
    // picture sizes and RCP endpoint lookups. The test of the filter checks
    // that both forms give the filter the same values on every fixture frame.
    void setLean(bool lean) { m_lean = lean; }
    bool lean() const { return m_lean; }

    QString destination;
    QString source;
    quint16 etherType = 0;
    bool hasVlan = false;
    bool hasIpv4 = false;
    bool hasIpv6 = false;
    bool hasAvtp = false;
    bool hasLlc = false;
    bool hasAaf = false;
    bool hasCvf = false;
    bool hasUdp = false;
    bool hasTcp = false;
    bool hasDoip = false;
    bool hasSomeIp = false;
    EthVlanTag vlan;
    EthIpv4Header ipv4;
    EthIpv6Header ipv6;
    EthAvtpHeader avtp;
    EthLlcHeader llc;
    EthAafHeader aaf;
    EthAvtpInfo cvf;
    QByteArray avtpPayload;
    EthUdpHeader udp;
    EthTcpHeader tcp;
    EthDoipHeader doip;
    SomeIpMessage someIp;
    QList<SomeIpMessage> moreSomeIp;   // at most 31
    qint32 someIpTrailingBytes = 0;
    const uchar *payloadBase = nullptr; // valid only during dissect()
    qint32 transportPayloadOffset = -1;
    qint32 transportPayloadLength = 0;
    QList<EthDetailSection> sections;
    QList<RcpMessage> rcpMessages;

private:
    void dissectEthernet(const uchar *p, int n);

    bool m_lean = false;
};

// ---- link-layer names ----------------------------------------------------------
// Short name of the EtherType table; "Length" for 1 to 1500; else empty.
QString etherTypeName(quint16 value);
// Description of the EtherType table; the 802.3 length text for 1 to 1500; else empty.
QString etherTypeDescription(quint16 value);
// "88F7 (PTP)", "1234".
QString etherTypeLabel(quint16 value);
// Name of the SAP with its lowest bit cleared; else empty.
QString llcSapName(quint8 sap);
// The text trimmed and cut before its first blank or "(".
QString leadingToken(const QString &text);
