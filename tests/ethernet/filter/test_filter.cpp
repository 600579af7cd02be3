// The display-filter language (tokens, grammar, values, messages with their
// positions) and its evaluation on frames, with the shared filter.

#include "ethernet/filter/DisplayFilter.h"

#include <QThread>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <thread>

namespace {

// Blanks are dropped before decoding, so the byte strings below can be grouped by header field.
// QByteArray::fromHex also skips any other character that is not a hex digit, so a typing slip
// shortens the result instead of failing.
QByteArray hex(const char *text)
{
    return QByteArray::fromHex(QByteArray(text).replace(' ', ""));
}

// Writes the low 16 bits of v in network byte order, high byte first: v = 53 gives 00 35. It
// overwrites two bytes, so the caller builds the array at its full size beforehand.
void put16(QByteArray &b, int at, int v)
{
    b[at] = char(v >> 8);
    b[at + 1] = char(v & 0xFF);
}

QByteArray ipv4(int protocol, const QByteArray &transport, const char *src = "c0a80201", int fragment = 0)
{
    QByteArray h = hex("45 00 0000 1234 0000 40 00 0000") + hex(src) + hex("0a000001");
    h[9] = char(protocol);
    // Total length covers header and transport: a UDP datagram with 4 payload bytes gives 20 + 12
    // = 32.
    put16(h, 2, h.size() + transport.size());
    // The value fills the whole flags and offset word. The offset counts units of 8 bytes, so
    // fragment = 10 means a piece that starts 80 bytes into the datagram.
    put16(h, 6, fragment);
    return h + transport;
}

QByteArray udp(int sport, int dport, const QByteArray &payload)
{
    QByteArray u(8, 0);
    put16(u, 0, sport);
    put16(u, 2, dport);
    // The UDP length includes its own 8-byte header, so 4 payload bytes give 12, the value the
    // "udp.length >= 12" case compares with.
    put16(u, 4, 8 + payload.size());
    return u + payload;
}

QByteArray tcp(int sport, int dport)
{
    // The 0x50 byte holds a data offset of five words, so the header fills all 20 bytes and no
    // data follows. That is why tcp.len is 0 for this segment. The flags byte is 0x12, SYN and
    // ACK.
    QByteArray t = hex("0000 0000 00000001 00000002 50 12 1000 0000 0000");
    put16(t, 0, sport);
    put16(t, 2, dport);
    return t;
}

// Builds a 16-byte message with no payload. Its length field is 8 because it counts only the bytes
// after itself, so several messages can be concatenated in one datagram and still be told apart.
QByteArray someIp(int service)
{
    QByteArray m = hex("0000 0001 00000008 0001 0001 01 01 00 00");
    put16(m, 0, service);
    return m;
}

// The payload begins right after the 2-byte type or length field. For a tagged frame it therefore
// starts with the tag's control word and the inner type. The destination comes before the source,
// as on the wire.
DisplayFilterPacket packet(quint16 type, const QByteArray &payload, quint64 dst = 0x0200ac5e0002ull,
                           quint64 src = 0x0200ac5e0001ull)
{
    DisplayFilterPacket p;
    p.dstMac = dst;
    p.srcMac = src;
    p.typeOrLength = type;
    p.payload = payload;
    return p;
}

// A compact text of the compiled tree, to check grouping.
QString treeText(const DisplayFilter &f, int i)
{
    const DisplayFilterNode &n = f.nodes()[size_t(i)];
    switch (n.kind) {
    case DisplayFilterNode::Or:
        return QStringLiteral("(%1 or %2)").arg(treeText(f, n.left), treeText(f, n.right));
    case DisplayFilterNode::And:
        return QStringLiteral("(%1 and %2)").arg(treeText(f, n.left), treeText(f, n.right));
    case DisplayFilterNode::Not:
        return QStringLiteral("not %1").arg(treeText(f, n.left));
    default:
        return QString::fromLatin1(displayFilterFields[n.field].name);
    }
}

// Compiled nodes refer to a field by its index in this table, so the order matters as much as the
// names. Checking entries at the start, in the middle and at index 71, the last of 72, reveals an
// insertion or removal that shifts them.
TEST(DisplayFilterLanguage, FieldTable)
{
    EXPECT_STREQ(displayFilterFields[0].name, "eth");
    EXPECT_STREQ(displayFilterFields[29].name, "ip");
    EXPECT_STREQ(displayFilterFields[54].name, "udp.port");
    EXPECT_STREQ(displayFilterFields[71].name, "rcp.err");
    const QStringList help = displayFilterFieldHelp();
    ASSERT_EQ(help.size(), 72);
    EXPECT_EQ(help[4], QStringLiteral("eth.type - EtherType (frames whose 2-byte field is > 1500), e.g. 0x22F0"));
}

TEST(DisplayFilterLanguage, ErrorsWithPositions)
{
    // Positions count from 1 and point at the token at fault: in "tcp udp" the second word starts
    // at offset 4, so position 5 is reported. When the text ends too early, the position is one
    // past its last character, as with "(tcp" and position 5. An empty set is reported at the word
    // "in", not at the brace. 18446744073709551616 is 2^64, the first number that no longer fits
    // in 64 bits.
    struct Case {
        const char *text;
        const char *message;
    } cases[] = {
        {"tcp udp", "Unexpected 'udp' (at position 5)"},
        {"tcp)", "Unexpected ')' (at position 4)"},
        {"(tcp", "Missing ')' (at position 5)"},
        {"tcp and", "The expression ends where a field name is expected (at position 8)"},
        {"and tcp", "Unknown field 'and' (at position 1)"},
        {"udp.port in {}", "The set after 'in' is empty (at position 10)"},
        {"udp.port in 53", "Expected '{' after 'in' (at position 13)"},
        {"udp.port in {53", "Missing '}' (at position 16)"},
        {"eth.type == \"0x88a8\"", "A number is expected (at position 13)"},
        {"eth.type == 0x", "Invalid number '0x' (use decimal or 0x hex) (at position 13)"},
        {"eth.type == 18446744073709551616", "Invalid number '18446744073709551616' (use decimal or 0x hex) (at position 13)"},
        {"eth.type == -5", "Invalid number '-5' (use decimal or 0x hex) (at position 13)"},
        {"eth.src == 2:0:ac:5e:0:1", "Invalid MAC address '2:0:ac:5e:0:1' (use 02:00:ac:5e:00:01) (at position 12)"},
        {"ip.src == 10.0.0.0/33", "Invalid IPv4 address '10.0.0.0/33' (use 192.168.2.1 or 192.168.0.0/16) (at position 11)"},
        {"ip.src == 10.0.0.256", "Invalid IPv4 address '10.0.0.256' (use 192.168.2.1 or 192.168.0.0/16) (at position 11)"},
        {"ip.src > 10.0.0.1", "'>' cannot be used with field 'ip.src' (at position 8)"},
        {"ipv6.addr == 1::2::3", "Invalid IPv6 address '1::2::3' (use fe80::1 or ff02::/16) (at position 14)"},
        {"ipv6.addr == 1:2:3:4:5:6:7:8:9", "Invalid IPv6 address '1:2:3:4:5:6:7:8:9' (use fe80::1 or ff02::/16) (at position 14)"},
        {"data == 0x123", "Invalid byte string '0x123' (use 01:02:ab, 0x0102ab or \"text\") (at position 9)"},
        {"data == \"\"", "The string is empty (at position 9)"},
        {"ip == 1", "'==' cannot be used with field 'ip' (at position 4)"},
        {"tcp.port contains 80", "'contains' cannot be used with field 'tcp.port' (at position 10)"},
        {"tcp.port ==", "A value is expected after '==' (at position 12)"},
        {"tcp.port == (", "A value is expected after '==' (at position 13)"},
        {"udp.port in {53 (}", "A number is expected (at position 17)"},
        {"\"tcp\"", "Expected a field name, found 'tcp' (at position 1)"},
        {"eth.dst = 1", "Unexpected character '=' at position 9"},
        {"data contains \"GET", "Unterminated string starting at position 15"},
        {"tcp & udp", "Unexpected character '&' at position 5"},
    };
    for (const Case &c : cases) {
        DisplayFilter f;
        QString error;
        EXPECT_FALSE(f.compile(QString::fromUtf8(c.text), error)) << c.text;
        EXPECT_EQ(error, QString::fromUtf8(c.message)) << c.text;
        // A root of -1 means that there is no tree. Both flags must be false as well, so that a
        // caller does no dissection or payload work for a filter that failed.
        EXPECT_EQ(f.root(), -1) << c.text;
        EXPECT_FALSE(f.needsDissection()) << c.text;
        EXPECT_FALSE(f.needsPayload()) << c.text;
        EXPECT_TRUE(f.matches(packet(0x0800, QByteArray()))) << "a failed filter matches every frame: " << c.text;
    }
}

TEST(DisplayFilterLanguage, Grouping)
{
    // "not" binds tighter than "and", and "and" tighter than "or". Equal operators group to the
    // left, so "ip or arp or udp" becomes "((ip or arp) or udp)". Keywords and field names are
    // accepted in either case, and the symbols ||, && and ! mean the same as the words.
    struct Case {
        const char *text;
        const char *tree;
    } cases[] = {
        {"ip or arp and udp", "(ip or (arp and udp))"},
        {"not tcp and udp", "(not tcp and udp)"},
        {"ip or arp or udp", "((ip or arp) or udp)"},
        {"!!tcp", "not not tcp"},
        {"not not tcp", "not not tcp"},
        {"(ip || arp) && !udp", "((ip or arp) and not udp)"},
        {"IP.SRC == 10.0.0.1 AND NOT Arp", "(ip.src and not arp)"},
    };
    for (const Case &c : cases) {
        DisplayFilter f;
        QString error;
        ASSERT_TRUE(f.compile(QString::fromLatin1(c.text), error)) << c.text << ": " << error.toStdString();
        EXPECT_EQ(treeText(f, f.root()), QString::fromLatin1(c.tree)) << c.text;
        // A parent follows its children in the vector. This is also why nodes()[0] is the
        // comparison itself in the single-comparison tests below.
        EXPECT_EQ(f.root(), int(f.nodes().size()) - 1) << "the root is appended last";
    }
}

TEST(DisplayFilterLanguage, ValuesAndFlags)
{
    // The same object is compiled again and again here, so each step also checks that nothing of
    // the previous expression is left over in nodes, tokens or flags.
    DisplayFilter f;
    QString error;
    ASSERT_TRUE(f.compile(QStringLiteral("udp.port in {53, 67 68}"), error));
    const std::vector<quint64> three{53, 67, 68};
    EXPECT_EQ(f.nodes()[0].setValues, three);
    ASSERT_TRUE(f.compile(QStringLiteral("udp.port in {53 67 68}"), error));
    EXPECT_EQ(f.nodes()[0].setValues, three);
    // setPrefixes has one entry for each set value, even for a numeric field, so both vectors can
    // be read with the same index.
    EXPECT_EQ(f.nodes()[0].setPrefixes.size(), 3u);

    ASSERT_TRUE(f.compile(QStringLiteral("eth.type == 0X88a8"), error));
    EXPECT_EQ(f.nodes()[0].value, 0x88A8u);
    // The type field comes with the frame itself, outside the payload, so comparing it needs
    // neither dissection nor the payload bytes.
    EXPECT_FALSE(f.needsDissection());
    EXPECT_FALSE(f.needsPayload());

    quint64 a = 0, b = 1;
    // Dashes and colons, upper and lower case give the same number. The first octet is the most
    // significant: 02:00:ac:5e:00:01 becomes 0x0200ac5e0001.
    ASSERT_TRUE(f.compile(QStringLiteral("eth.src == 02-00-AC-5E-00-01"), error));
    a = f.nodes()[0].value;
    ASSERT_TRUE(f.compile(QStringLiteral("eth.src==02:00:ac:5e:00:01"), error));
    b = f.nodes()[0].value;
    EXPECT_EQ(a, 0x0200ac5e0001ull);
    EXPECT_EQ(a, b);
    // The second spelling has no blanks around "==" and must still split into separate tokens. The
    // end marker is counted as a token.
    EXPECT_EQ(f.tokens().size(), 4u) << "field, operator, value and the end";

    ASSERT_TRUE(f.compile(QStringLiteral("ip.src == 10.0.0.0/8"), error));
    EXPECT_EQ(f.nodes()[0].prefix, 8);
    EXPECT_EQ(f.nodes()[0].value, 0x0A000000u);
    EXPECT_TRUE(f.needsDissection());

    // An IPv6 address does not fit in the 64-bit value, so it is kept as 16 bytes. Without a
    // written prefix all 128 bits count.
    ASSERT_TRUE(f.compile(QStringLiteral("ipv6.addr == ::"), error));
    EXPECT_EQ(f.nodes()[0].bytes, QByteArray(16, '\0'));
    EXPECT_EQ(f.nodes()[0].prefix, 128);
    // An explicit /0 has to stay distinct from a missing prefix, which gives 128.
    ASSERT_TRUE(f.compile(QStringLiteral("ipv6.addr == ::/0"), error));
    EXPECT_EQ(f.nodes()[0].prefix, 0);
    // The "::" stands for as many zero groups as are needed to reach eight: here one group before
    // it and two after it leave five.
    ASSERT_TRUE(f.compile(QStringLiteral("ipv6.src == fe80::1:2"), error));
    EXPECT_EQ(f.nodes()[0].bytes, hex("fe80 0000 0000 0000 0000 0000 0001 0002"));

    // The blank inside the quotes belongs to the value. The search runs over the raw payload, so
    // the payload is needed but not dissection.
    ASSERT_TRUE(f.compile(QStringLiteral("data contains \"GET \""), error));
    EXPECT_EQ(f.nodes()[0].bytes, QByteArray("GET "));
    EXPECT_FALSE(f.needsDissection());
    EXPECT_TRUE(f.needsPayload());
    QByteArray first;
    // All three spellings must give the same three bytes; the first result becomes the reference
    // for the others.
    for (const char *text : {"data == 0x0102ab", "data == 01:02:ab", "data == 01-02-AB"}) {
        ASSERT_TRUE(f.compile(QString::fromLatin1(text), error)) << text;
        if (first.isEmpty())
            first = f.nodes()[0].bytes;
        EXPECT_EQ(f.nodes()[0].bytes, first) << text;
    }
    EXPECT_EQ(first, hex("0102ab"));

    // This field is read from the start of the payload, so it sets the payload flag without asking
    // for dissection.
    ASSERT_TRUE(f.compile(QStringLiteral("llc.dsap == 0x42"), error));
    EXPECT_FALSE(f.needsDissection());
    EXPECT_TRUE(f.needsPayload());

    // A blank expression succeeds and leaves no tree, which matches every frame. It ends in the
    // same state as a failed compile, so only the return value and the error text tell the two
    // apart.
    ASSERT_TRUE(f.compile(QStringLiteral("   "), error));
    EXPECT_EQ(f.root(), -1);
    EXPECT_TRUE(error.isEmpty());
    EXPECT_TRUE(f.matches(packet(0x0800, QByteArray())));
}

struct EvalCase {
    const char *expression;
    DisplayFilterPacket frame;
    bool expected;
};

// ASSERT_TRUE returns from this function when an expression does not compile, so the cases after
// it are not run, whereas a wrong match result lets the loop go on. The function has to return
// void for ASSERT_TRUE to be usable.
void runCases(const std::vector<EvalCase> &cases)
{
    for (const EvalCase &c : cases) {
        DisplayFilter f;
        QString error;
        ASSERT_TRUE(f.compile(QString::fromLatin1(c.expression), error)) << c.expression << ": " << error.toStdString();
        EXPECT_EQ(f.matches(c.frame), c.expected) << c.expression;
    }
}

TEST(DisplayFilterEvaluation, Cases)
{
    const DisplayFilterPacket udpFrame = packet(0x0800, ipv4(17, udp(5000, 53, QByteArray(4, 0))));
    const DisplayFilterPacket tcpFrame = packet(0x0800, ipv4(6, tcp(80, 1234)));
    // The control word 0x2064 holds priority 1 in its top three bits and VLAN 100 (0x064) in its
    // low twelve. The type after it is 0x0800. eth.type still sees the outer 0x8100, and the inner
    // type is reached through vlan.etype.
    const DisplayFilterPacket tagged = packet(0x8100, hex("2064 0800") + ipv4(17, udp(1, 2, "ab")));
    // 0x0026 is 38, which is below 1500 and so a length, not a type: eth.len is present and
    // eth.type is absent. The two payload bytes are too few for an LLC header, so the llc fields
    // are absent even though the first byte could be read.
    const DisplayFilterPacket lengthFrame = packet(0x0026, hex("42 42"));
    const DisplayFilterPacket stp = packet(0x0026, hex("42 42 03 00 00"));
    const DisplayFilterPacket threeSomeIp =
        packet(0x0800, ipv4(17, udp(30501, 30502, someIp(0x1111) + someIp(0x1234) + someIp(0x2222))));
    // With a fragment offset other than zero, the bytes after the IP header are not the start of
    // the ICMP message. ip must match while icmp and its fields must not, although the same bytes
    // match in the unfragmented frame below.
    const DisplayFilterPacket laterIcmp = packet(0x0800, ipv4(1, hex("0800 0000 0001 0001"), "c0a80201", 10));
    const DisplayFilterPacket icmp = packet(0x0800, ipv4(1, hex("0800 0000 0001 0001")));
    // The payload is 12 bytes long, which the data.len cases check. It has an avtp.subtype but
    // neither a sequence number nor a timestamp, so naming those fields gives false.
    const DisplayFilterPacket ntscf = packet(0x22F0, hex("82 00 00 00 001b210a4c5d 0001"));
    // The stream-valid bit in the second byte is clear, so avtp.stream_id counts as absent
    // although its eight bytes are there. The audio format fields do not depend on that bit and
    // stay readable.
    const DisplayFilterPacket aafNoSv = packet(0x22F0, hex("02 00 07 00 0000000000000000 00000010 02 50 02 10 0000 0000"));
    // Next header 0x11 is UDP, and the payload length of 8 covers just the UDP header. The source
    // is fe80::1 and the destination ff02::1.
    const DisplayFilterPacket ipv6Frame = packet(0x86DD, hex("60000000 0008 11 40 fe800000000000000000000000000001 "
                                                              "ff020000000000000000000000000001 0001 0002 0008 0000"));
    const DisplayFilterPacket otherMacs = packet(0x0800, ipv4(17, udp(1, 2, "ab")), 0x111111111111ull, 0x222222222222ull);

    // A field can have several values in one frame, and == or "in" is true if one of them fits. !=
    // needs the field to be present and none of its values equal: tcp.port != 80 is false for
    // ports 80 and 1234, and also false for a UDP frame. !(tcp.port == 80) is true for that UDP
    // frame, because negation turns an absent field into a match. The SOME/IP cases find the
    // second and third message of the datagram, so looking at the first alone is not enough.
    runCases({
        {"ip.src == 192.168.0.0/16", udpFrame, true},
        {"ip.src == 192.169.0.0/16", udpFrame, false},
        {"ip.addr == 10.0.0.1", udpFrame, true},
        {"ip.src == 192.168.0.0/16", tagged, true},
        {"tcp.port != 80", tcpFrame, false},
        {"tcp.port != 80", udpFrame, false},
        {"!(tcp.port == 80)", udpFrame, true},
        {"tcp.port == 80", tcpFrame, true},
        {"tcp.flags == 0x12", tcpFrame, true},
        {"tcp.len == 0", tcpFrame, true},
        {"udp.port in {53, 67}", udpFrame, true},
        {"udp.length >= 12 && udp.dstport < 54", udpFrame, true},
        {"ipv6.addr != ::1", udpFrame, false},
        {"ipv6.addr == ff02::/16", ipv6Frame, true},
        {"ipv6.src in {::1 fe80::/10}", ipv6Frame, true},
        {"ipv6.dst == fe80::1", ipv6Frame, false},
        {"ipv6.nxt == 17 and udp", ipv6Frame, true},
        {"eth.addr != 02:00:ac:5e:00:01", otherMacs, true},
        {"eth.addr != 02:00:ac:5e:00:01", udpFrame, false},
        {"eth.dst == 02:00:ac:5e:00:02", udpFrame, true},
        {"eth.src in {11:11:11:11:11:11 22:22:22:22:22:22}", otherMacs, true},
        {"eth.dst in {22:22:22:22:22:22}", otherMacs, false},
        {"llc", lengthFrame, false},
        {"llc.dsap == 0", lengthFrame, false},
        {"llc.dsap == 0x42 and llc.ssap == 0x42", stp, true},
        {"eth.type", lengthFrame, false},
        {"eth.len", lengthFrame, true},
        {"eth.len == 38", lengthFrame, true},
        {"eth.type == 0x8100", tagged, true},
        {"eth.type == 0x0800", tagged, false},
        {"vlan.etype == 0x0800 and vlan.id == 100 and vlan.priority == 1", tagged, true},
        {"ip", tagged, true},
        {"someip.serviceid == 0x1234", threeSomeIp, true},
        {"someip.serviceid in {0x5678 0x2222}", threeSomeIp, true},
        {"someip.serviceid != 0x1234", threeSomeIp, false},
        {"someipsd", threeSomeIp, false},
        {"ip", laterIcmp, true},
        {"icmp", laterIcmp, false},
        {"icmp.type == 8", laterIcmp, false},
        {"icmp.type == 8", icmp, true},
        {"avtp and avtp.subtype == 0x82", ntscf, true},
        {"avtp.seq", ntscf, false},
        {"avtp.timestamp", ntscf, false},
        {"avtp.stream_id", aafNoSv, false},
        {"aaf.sample_rate == 48000 and aaf.channels == 2 and aaf.bit_depth == 16", aafNoSv, true},
        {"data contains 0x0800", tagged, true},
        {"data contains 0x0800", udpFrame, false},
        {"data.len == 4", ntscf, false},
        {"data.len == 12", ntscf, true},
        {"data == 4242", lengthFrame, true},
        {"data != 4242", lengthFrame, false},
        {"eth", lengthFrame, true},
        {"udp.port == 30490 && someip.serviceid in {0x1234, 0x5678}", threeSomeIp, false},
    });
}

TEST(DisplayFilterEvaluation, RawAndDissectedFieldsTogether)
{
    DisplayFilter f;
    QString error;
    // One side reads the frame's own type field and the other needs dissection. The ARP frame has
    // to match through the first side although ip is false for it, and the last frame satisfies
    // neither.
    ASSERT_TRUE(f.compile(QStringLiteral("eth.type == 0x0806 or ip"), error));
    EXPECT_TRUE(f.matches(packet(0x0806, QByteArray(28, 0))));
    EXPECT_FALSE(f.matches(packet(0x88CC, QByteArray(28, 0))));
}

// Depth and length are refused at the limit + 1 with a message, never by
// running out of stack; sibling groups do not add up.
TEST(DisplayFilterLanguage, DepthAndLengthBounds)
{
    // The limit has to be a multiple of four for the cases below: d negations, and d / 2 negations
    // mixed with parentheses, must both cancel out for the IP frame to match.
    const int d = kDisplayFilterMaxDepth;
    const QString deep = QStringLiteral("The expression is nested too deeply (at most %1 levels of parentheses and "
                                        "negations) (at position %2)");
    const QString tooLong = QStringLiteral("The expression is too long (at most %1 characters)").arg(kDisplayFilterMaxLength);
    // Gives n opening parentheses, "ip" and n closing ones. With n = d + 1 the parenthesis that
    // goes too far is at position d + 1, which is the position expected in the message.
    auto nested = [](int n) { return QString(n, QLatin1Char('(')) + QStringLiteral("ip") + QString(n, QLatin1Char(')')); };
    // Returns a valid expression of exactly the given length. It adds four characters at a time
    // and fills the rest with blanks: length 9 gives "ip||ip" and three blanks. The blanks count
    // towards the length limit.
    auto orChain = [](int length) {
        QString t = QStringLiteral("ip");
        while (t.size() + 4 <= length)
            t += QStringLiteral("||ip");
        return t + QString(length - t.size(), QLatin1Char(' '));
    };
    // Negations and parentheses share one depth count, so d / 2 pairs of "!(" already reach the
    // limit and one more "!" exceeds it. Each "not " takes four characters, which puts the first
    // refused one at 4 * d + 1. The 8000 parentheses are within the length limit and fail on
    // depth, while 10000 fail on length, which is therefore checked first. The 700 sibling groups
    // show that the depth goes down again when a group closes.
    struct Case {
        const char *what;
        QString text;
        QString error;   // empty: compiles
    } cases[] = {
        {"parentheses at the limit", nested(d), {}},
        {"parentheses one past", nested(d + 1), deep.arg(d).arg(d + 1)},
        {"negations at the limit", QString(d, QLatin1Char('!')) + QStringLiteral("ip"), {}},
        {"negations one past", QString(d + 1, QLatin1Char('!')) + QStringLiteral("ip"), deep.arg(d).arg(d + 1)},
        {"not words one past", QStringLiteral("not ").repeated(d + 1) + QStringLiteral("ip"),
         deep.arg(d).arg(4 * d + 1)},
        {"negations and parentheses together", QStringLiteral("!(").repeated(d / 2) + QStringLiteral("ip")
                                                   + QString(d / 2, QLatin1Char(')')),
         {}},
        {"one more negation inside", QStringLiteral("!(").repeated(d / 2) + QStringLiteral("!ip")
                                         + QString(d / 2, QLatin1Char(')')),
         deep.arg(d).arg(d + 1)},
        {"unbalanced parentheses", QString(8000, QLatin1Char('(')), deep.arg(d).arg(d + 1)},
        {"many sibling groups", QStringLiteral("((ip)) or ").repeated(700) + QStringLiteral("arp"), {}},
        {"length at the limit", orChain(kDisplayFilterMaxLength), {}},
        {"length one past", orChain(kDisplayFilterMaxLength + 1), tooLong},
        {"10000 unbalanced parentheses", QString(10000, QLatin1Char('(')), tooLong},
        {"50000 negations", QString(50000, QLatin1Char('!')) + QStringLiteral("ip"), tooLong},
    };
    for (const Case &c : cases) {
        DisplayFilter f;
        QString error;
        EXPECT_EQ(f.compile(c.text, error), c.error.isEmpty()) << c.what;
        EXPECT_EQ(error, c.error) << c.what;
        if (c.error.isEmpty()) {
            // Each text that compiles is true for an IP frame, so this also checks that the tree
            // was built correctly at the limit, not just accepted.
            EXPECT_TRUE(f.matches(packet(0x0800, ipv4(17, udp(1, 2, "x"))))) << c.what;
            EXPECT_EQ(f.root(), int(f.nodes().size()) - 1) << c.what;
        } else {
            EXPECT_EQ(f.root(), -1) << c.what;
        }
    }
}

// The longest "or" chain the length allows is a tree as deep as it is long;
// its evaluation must not need a stack frame per node: it runs here on a
// thread with a small stack.
TEST(DisplayFilterEvaluation, DeepTreesOnASmallStack)
{
    // The only field that matches an IP frame comes last, so the evaluation has to get through all
    // the "arp" terms first. Each repeat takes five characters, and one repeat fewer than would
    // fit leaves room for the final "ip".
    const QString chain = QStringLiteral("arp||").repeated(kDisplayFilterMaxLength / 5 - 1) + QStringLiteral("ip");
    // Negations are added in pairs, so they cancel out and the result equals that of plain "ip".
    const QString negations = QStringLiteral("!!").repeated(kDisplayFilterMaxDepth / 2) + QStringLiteral("ip");
    // For an IP frame each term but the last is true, so the result is known only at the end of
    // the chain.
    const QString ands = QStringLiteral("ip&&").repeated(kDisplayFilterMaxLength / 4 - 1) + QStringLiteral("arp");
    DisplayFilter orFilter, notFilter, andFilter;
    QString error;
    ASSERT_TRUE(orFilter.compile(chain, error)) << error.toStdString();
    ASSERT_TRUE(notFilter.compile(negations, error)) << error.toStdString();
    ASSERT_TRUE(andFilter.compile(ands, error)) << error.toStdString();
    // Makes sure the tree is really large; with a short chain the test would pass without showing
    // anything about stack use.
    ASSERT_GT(orFilter.nodes().size(), 3000u);
    const DisplayFilterPacket ipFrame = packet(0x0800, ipv4(17, udp(1, 2, "x")));
    const DisplayFilterPacket lldp = packet(0x88CC, QByteArray(28, 0));
    const DisplayFilterPacket arpFrame = packet(0x0806, QByteArray(28, 0));
    std::vector<int> results;
    // Only the matching runs on the small stack; the filters were compiled on the test's own
    // thread. The lambda writes results by reference, which needs no lock because results is read
    // after wait() has returned.
    QThread *thread = QThread::create([&]() {
        results = {orFilter.matches(ipFrame), orFilter.matches(arpFrame), orFilter.matches(lldp),
                   notFilter.matches(ipFrame), notFilter.matches(lldp), andFilter.matches(ipFrame)};
    });
    // The stack size takes effect only if it is set before start().
    thread->setStackSize(256 * 1024);
    thread->start();
    ASSERT_TRUE(thread->wait(60000));
    // QThread::create hands ownership to the caller, and the thread may be deleted only once it
    // has finished.
    delete thread;
    // In order: the "or" chain matches IP and ARP but not the third frame, the negations match IP
    // only, and the "and" chain fails on its final "arp".
    EXPECT_EQ(results, (std::vector<int>{1, 1, 0, 1, 0, 0}));
}

TEST(SharedDisplayFilter, LengthBlanksAndSnapshots)
{
    SharedDisplayFilter shared;
    char buffer[256];
    // The buffer starts without any zero byte, so finding one at index 0 proves that the refused
    // call cleared it.
    std::memset(buffer, 'x', sizeof(buffer));
    QString error;

    // A 256-byte buffer holds 255 characters and the terminating zero, hence the limit in the
    // message. The text also ends in a dangling "or", yet the length is what gets reported.
    const QString tooLong = QStringLiteral("ip or ") .repeated(50);  // 300 characters
    EXPECT_FALSE(shared.setExpression(tooLong, buffer, 256, error));
    EXPECT_EQ(error, QStringLiteral("The expression is too long (at most 255 characters)"));
    EXPECT_EQ(buffer[0], 0);
    EXPECT_EQ(shared.snapshot(), nullptr);

    // A valid 255-character expression: a field name padded inside parentheses.
    QString exact = QStringLiteral("(") + QString(251, QLatin1Char(' ')) + QStringLiteral("ip)");
    // 1 + 251 + 3 characters fill the buffer up to its terminator, the longest text that can be
    // accepted.
    ASSERT_EQ(exact.size(), 255);
    EXPECT_TRUE(shared.setExpression(exact, buffer, 256, error)) << error.toStdString();
    EXPECT_EQ(QString::fromLatin1(buffer), exact);
    ASSERT_NE(shared.snapshot(), nullptr);

    // A blank expression is a success but leaves a null snapshot, meaning no filter. Code that
    // takes a snapshot must therefore check for null before calling matches().
    EXPECT_TRUE(shared.setExpression(QStringLiteral("   "), buffer, 256, error));
    EXPECT_EQ(buffer[0], 0);
    EXPECT_EQ(shared.snapshot(), nullptr);

    ASSERT_TRUE(shared.setExpression(QStringLiteral("arp"), buffer, 256, error));
    // The shared pointer keeps this filter alive after the next setExpression(), which has to
    // install a new object and not recompile the one that readers may still hold.
    const std::shared_ptr<const DisplayFilter> before = shared.snapshot();
    ASSERT_TRUE(shared.setExpression(QStringLiteral("ip"), buffer, 256, error));
    const DisplayFilterPacket arpFrame = packet(0x0806, QByteArray(28, 0));
    EXPECT_TRUE(before->matches(arpFrame)) << "the old snapshot keeps evaluating the old expression";
    EXPECT_FALSE(shared.snapshot()->matches(arpFrame));

    // A failed change does not keep the previous filter: "ip" was active, and afterwards both
    // buffer and snapshot are empty.
    EXPECT_FALSE(shared.setExpression(QStringLiteral("tcp udp"), buffer, 256, error));
    EXPECT_EQ(error, QStringLiteral("Unexpected 'udp' (at position 5)"));
    EXPECT_EQ(buffer[0], 0);
    EXPECT_EQ(shared.snapshot(), nullptr);
}

TEST(SharedDisplayFilter, RefusesCharactersOutsideLatin1)
{
    SharedDisplayFilter shared;
    char buffer[256] = "arp";
    shared.setFromBuffer(buffer, 256);
    // A filter must be active first, or the null snapshot after the refusal would prove nothing.
    ASSERT_NE(shared.snapshot(), nullptr);
    QString error;
    // The buffer keeps one byte per character, so a character above U+00FF cannot be stored.
    // Fifteen characters, including the opening quote, come before it, hence position 16.
    EXPECT_FALSE(shared.setExpression(QStringLiteral("data contains \"\u20AC\""), buffer, 256, error));
    EXPECT_EQ(error, QStringLiteral("Only Latin-1 characters can be used in an expression ('\u20AC' at position 16)"));
    EXPECT_EQ(shared.snapshot(), nullptr);
    EXPECT_EQ(buffer[0], 0);
    // Latin-1 letters pass (they are word characters, here an unknown field).
    EXPECT_FALSE(shared.setExpression(QStringLiteral("\u00e9t\u00e9"), buffer, 256, error));
    // The error now comes from the compiler, which shows that these letters got through the
    // character check.
    EXPECT_EQ(error, QStringLiteral("Unknown field '\u00e9t\u00e9' (at position 1)"));
}

TEST(SharedDisplayFilter, ZeroCharacterDoesNotCutTheExpression)
{
    // Found by fuzzing: the compile stopped at the zero and installed "ip.addr == ..." alone.
    SharedDisplayFilter shared;
    char buffer[256];
    QString error;
    // The zero is added as a QChar and so becomes a real character of the QString. The 26
    // characters before it form a valid expression on their own, so cutting the text there would
    // go unnoticed; the zero is at position 27.
    const QString text = QStringLiteral("ip.addr == 192.168.0.0/16 ") + QChar(0) + QStringLiteral(" and not arp");
    EXPECT_FALSE(shared.setExpression(text, buffer, 256, error));
    EXPECT_EQ(error, QStringLiteral("The expression may not hold a zero character (at position 27)"));
    EXPECT_EQ(shared.snapshot(), nullptr);
    EXPECT_EQ(buffer[0], 0);
    // Inside a quoted string too: the zero-terminated buffer could not keep it.
    const QString quoted = QStringLiteral("data contains \"") + QChar(0) + QStringLiteral("GET\"");
    EXPECT_FALSE(shared.setExpression(quoted, buffer, 256, error));
    EXPECT_EQ(shared.snapshot(), nullptr);
    // Compiles directly, without the shared filter and its checks, so the refusal has to come from
    // the compiler.
    DisplayFilter plain;
    EXPECT_FALSE(plain.compile(text, error)) << "the compiler itself refuses a zero outside strings";
}

TEST(SharedDisplayFilter, SnapshotsEvaluateOnSeveralThreads)
{
    SharedDisplayFilter shared;
    char buffer[256];
    QString error;
    ASSERT_TRUE(shared.setExpression(QStringLiteral("udp.port == 53 and ip.src == 192.168.2.1"), buffer, 256, error));
    const DisplayFilterPacket yes = packet(0x0800, ipv4(17, udp(5000, 53, "abcd")));
    const DisplayFilterPacket no = packet(0x0800, ipv4(17, udp(5000, 54, "abcd")));
    std::vector<std::thread> threads;
    // Each thread counts in its own element, so no lock is needed. The elements are ints because
    // neighbouring entries of a vector<bool> may share a byte.
    std::vector<int> wrong(4, 0);
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t]() {
            for (int i = 0; i < 2000; ++i) {
                // The local pointer keeps one filter alive for both matches. Several threads
                // evaluate the same object at once, so matches() must not change state in it
                // without synchronisation.
                const auto f = shared.snapshot();
                if (!f || !f->matches(yes) || f->matches(no))
                    ++wrong[size_t(t)];
            }
        });
    // The counters may be read only after all the threads have been joined.
    for (std::thread &t : threads)
        t.join();
    EXPECT_EQ(wrong, std::vector<int>(4, 0));
}

} // namespace
