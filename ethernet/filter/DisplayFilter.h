#pragma once
// The display filter: a small expression language over the fields of one
// Ethernet frame ("udp.port == 30490 && someip.serviceid in {0x1234, 0x5678}",
// "ip.addr == 192.168.0.0/16 and not arp"), compiled once per edit into a
// vector of nodes that refer to each other by index, and evaluated per frame.
//
// Bounds: an expression holds at most kDisplayFilterMaxLength characters
// and nests parentheses and negations at most kDisplayFilterMaxDepth deep;
// compile() refuses anything longer or deeper with a message, so the
// recursive-descent parser never runs out of stack. Evaluation walks the
// nodes with a stack of its own, whatever the depth of the tree (a long
// "ip or ip or ..." chain is as deep as it is long).
//
// Threads: compile() changes the object; matches() does not, so one compiled
// filter may be evaluated by several threads at once. An evaluation that
// needs the dissector uses one lean dissector per thread, reused frame after
// frame, and allocates nothing in the common case. SharedDisplayFilter holds
// the filter of a row filter: the GUI replaces it under its mutex while other
// threads evaluate snapshots without the lock.

#include "ethernet/dissect/EthPacketDissector.h"

#include <QByteArray>
#include <QMutex>
#include <QString>
#include <QStringList>
#include <QVarLengthArray>

#include <memory>
#include <vector>

enum class DisplayFilterValueKind : quint32 {
    Protocol = 0,
    Number = 1,
    MacAddress = 2,
    ByteString = 3,
    Ipv4Address = 4,
    Ipv6Address = 5,
};

struct DisplayFilterField {
    const char *name;
    DisplayFilterValueKind valueKind;
    quint32 needsDissection;
    const char *description;
};

constexpr int kDisplayFilterMaxLength = 8192;
constexpr int kDisplayFilterMaxDepth = 256;

// The 72 fields; the row number is the field index of the compiled nodes.
extern const DisplayFilterField displayFilterFields[];
constexpr int kDisplayFilterFieldCount = 72;

struct DisplayFilterToken {
    enum Kind : qint32 { Word = 0, String = 1, Operator = 2, End = 3 };
    qint32 kind = End;
    QString text;
    qint32 position = 0;   // 0-based index of the first character (the opening quote of a string)
};

struct DisplayFilterNode {
    enum Kind : quint32 { Or = 0, And = 1, Not = 2, Compare = 3, Present = 4 };
    enum Op : qint32 { Equal = 0, NotEqual, Less, LessEqual, Greater, GreaterEqual, Contains, In };
    quint32 kind = Present;
    qint32 left = -1;
    qint32 right = -1;
    qint32 field = 0;
    qint32 op = 0;
    quint64 value = 0;
    QByteArray bytes;
    qint32 prefix = 0;
    std::vector<quint64> setValues;
    std::vector<QByteArray> setBytes;
    std::vector<qint32> setPrefixes;
};

// The input of one evaluation.
struct DisplayFilterPacket {
    quint64 dstMac = 0;        // low 48 bits, first address byte most significant
    quint64 srcMac = 0;
    quint16 typeOrLength = 0;  // EtherType, TPID of a VLAN tag, or 802.3 length
    QByteArray payload;        // every byte after that field
};

// The values of one frame that the fields can name.
struct DisplayFilterValues {
    struct SomeIpFields {
        quint16 serviceId, methodId, clientId, sessionId;
        quint8 messageType, returnCode;
        bool operator==(const SomeIpFields &o) const
        {
            return serviceId == o.serviceId && methodId == o.methodId && clientId == o.clientId
                   && sessionId == o.sessionId && messageType == o.messageType && returnCode == o.returnCode;
        }
    };
    struct RcpFields {
        quint16 byteBusId;
        quint8 transaction;
        bool op, rsp, err;
        bool operator==(const RcpFields &o) const
        {
            return byteBusId == o.byteBusId && transaction == o.transaction && op == o.op && rsp == o.rsp
                   && err == o.err;
        }
    };

    bool avtpPresent = false;
    bool aafPresent = false;
    bool cvfPresent = false;
    quint8 avtpStreamIdValid = 0;
    bool avtpStreamHeader = false;
    quint8 avtpSubtype = 0;
    quint64 avtpStreamId = 0;
    quint8 avtpSeq = 0;
    quint32 avtpTimestamp = 0;
    quint16 aafChannels = 0;
    quint8 aafBitDepth = 0;
    quint32 aafSampleRate = 0;
    quint8 cvfSubtype = 0;
    quint8 cvfMarker = 0;
    bool vlanPresent = false;
    quint16 vlanId = 0;
    quint16 vlanEtherType = 0;
    quint8 vlanPriority = 0;
    bool arpPresent = false;
    quint16 arpOpcode = 0;
    bool ipv4Present = false;
    quint32 ipv4Src = 0;
    quint32 ipv4Dst = 0;
    quint8 ipv4Protocol = 0;
    quint8 ipv4Ttl = 0;
    bool ipv6Present = false;
    quint8 ipv6Src[16] = {};
    quint8 ipv6Dst[16] = {};
    quint8 ipv6NextHeader = 0;
    quint8 ipv6HopLimit = 0;
    bool icmpPresent = false;
    bool icmpv6Present = false;
    quint8 icmpType = 0;
    quint8 icmpv6Type = 0;
    bool tcpPresent = false;
    quint16 tcpSrcPort = 0;
    quint16 tcpDstPort = 0;
    quint16 tcpFlags = 0;
    quint32 tcpPayloadLength = 0;
    bool udpPresent = false;
    quint16 udpSrcPort = 0;
    quint16 udpDstPort = 0;
    quint16 udpLength = 0;
    QVarLengthArray<SomeIpFields, 32> someIpMessages;   // at most 32 per frame
    bool someIpSd = false;
    bool doipPresent = false;
    quint16 doipPayloadType = 0;
    QVarLengthArray<RcpFields, 8> rcpMessageList;

    void clear() { *this = DisplayFilterValues(); }
    bool operator==(const DisplayFilterValues &o) const;
    bool operator!=(const DisplayFilterValues &o) const { return !(*this == o); }
};

class DisplayFilter
{
public:
    DisplayFilter() = default;

    // Compiles the text, replacing what the object held; true on success
    // (also for an empty text), false with the message in errorOut.
    bool compile(const QString &text, QString &errorOut);
    // True when the frame satisfies the expression; true for an empty or
    // failed expression.
    bool matches(const DisplayFilterPacket &packet) const;

    // Fills the values from one dissection of the frame (this thread's lean
    // dissector). The overload with a dissector uses that one as it is set.
    static void extractFields(const DisplayFilterPacket &packet, DisplayFilterValues &values);
    static void extractFields(const DisplayFilterPacket &packet, DisplayFilterValues &values,
                              EthPacketDissector &dissector);

    using ValueList = QVarLengthArray<quint64, 8>;
    // The values of one Number or Ipv4Address field; false when it is absent.
    static bool collectFieldValues(int field, const DisplayFilterPacket &packet, const DisplayFilterValues &values,
                                   ValueList &out);

    qint32 root() const { return m_root; }
    const std::vector<DisplayFilterNode> &nodes() const { return m_nodes; }
    bool needsDissection() const { return m_needsDissection; }
    bool needsPayload() const { return m_needsPayload; }
    const std::vector<DisplayFilterToken> &tokens() const { return m_tokens; }

private:
    // The value of node `index` and everything below it, without recursion.
    bool evaluateNode(int index, const DisplayFilterPacket &packet, const DisplayFilterValues &values) const;
    bool evaluateLeaf(const DisplayFilterNode &node, const DisplayFilterPacket &packet,
                      const DisplayFilterValues &values) const;
    bool isPresent(int field, const DisplayFilterPacket &packet, const DisplayFilterValues &values) const;

    bool tokenize(const QString &text, QString &errorOut);
    int parseOr();
    int parseAnd();
    int parseNot();
    int parsePrimary();
    // One more level of parentheses or negation at `position`; false (with
    // the error set) past kDisplayFilterMaxDepth.
    bool enterLevel(int position);
    int parseComparison(int field, const DisplayFilterToken &fieldToken);
    bool parseValue(int field, const DisplayFilterToken &token, quint64 &value, QByteArray &bytes, qint32 &prefix);
    void setError(const QString &message, int position);
    bool atOperator(const char *text) const;
    bool atKeyword(const char *word) const;
    const DisplayFilterToken &current() const { return m_tokens[size_t(m_cursor)]; }
    int append(DisplayFilterNode node);

    std::vector<DisplayFilterNode> m_nodes;
    qint32 m_root = -1;
    bool m_needsDissection = false;
    bool m_needsPayload = false;
    std::vector<DisplayFilterToken> m_tokens;
    int m_cursor = 0;
    int m_depth = 0;
    QString m_errorText;
    int m_errorPosition = 0;
    bool m_hasError = false;
};

bool isFilterWordChar(QChar c);
bool parseIpv4Address(const QString &text, quint64 &value);
bool parseIpv6Address(const QString &text, QByteArray &bytes);
bool ipv4PrefixMatch(quint32 a, quint32 b, int prefix);
bool ipv6PrefixMatch(const quint8 *a, const QByteArray &b, int prefix);
bool ipv6PrefixMatch(const QByteArray &a, const QByteArray &b, int prefix);
quint32 readBigEndian32(const QByteArray &bytes, int offset);

// "name - description", one line per field, in table order.
QStringList displayFilterFieldHelp();

// The filter of a row filter, replaceable while other threads evaluate.
class SharedDisplayFilter
{
public:
    // Compiles the trimmed text; installs it and copies it into the owner's
    // buffer (at most bufferLength - 1 characters and a zero) on success with
    // at least one node; otherwise empties the buffer and installs nothing.
    // Texts with characters outside Latin-1, and texts of bufferLength
    // characters or more, are refused with a message.
    bool setExpression(const QString &text, char *buffer, int bufferLength, QString &errorOut);
    // Recompiles from the owner's buffer (its last byte forced to zero).
    void setFromBuffer(char *buffer, int bufferLength);
    // The installed filter (null when none: every row passes).
    std::shared_ptr<const DisplayFilter> snapshot() const;

private:
    mutable QMutex m_mutex;
    std::shared_ptr<const DisplayFilter> m_current;
};
