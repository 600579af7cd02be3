// IEEE 1722 control streams and RCP messages, the RCP endpoint table with
// its learning from EP0 reads, and the RCP message details.

#include "ethernet/dissect/EthDataFiles.h"
#include "ethernet/dissect/EthPacketDissector.h"
#include "ethernet/dissect/RcpDetails.h"
#include "ethernet/dissect/RcpEndpointTable.h"
#include "ethernet/dissect/SomeIpServiceTable.h"
#include "ethernet/dissect/protocols/avtp/Avtp.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>

namespace {

QByteArray hex(const char *text)
{
    return QByteArray::fromHex(QByteArray(text).replace(' ', ""));
}

std::atomic<qint64> g_now{1000000};
qint64 testClock()
{
    return g_now.load();
}

QString rowValue(const EthDetailSection &s, const char *field)
{
    for (const EthDetailRow &r : s.rows)
        if (r.field == QLatin1String(field))
            return r.value;
    return QStringLiteral("<absent>");
}

// An RCP message of ACF type 14 (or 13 with a timestamp).
QByteArray rcp(int type, int bus, int txn, int op, int rsp, int err, int evt, int size, const QByteArray &payload,
               int pad = 0, bool mtv = true)
{
    const int header = type == 13 ? 16 : 8;
    const int bytes = header + payload.size() + pad;
    QByteArray m(header, 0);
    const int quadlets = (bytes + 3) / 4;
    m[0] = char((type << 1) | ((quadlets >> 8) & 1));
    m[1] = char(quadlets & 0xFF);
    m[2] = char((pad << 6) | (mtv ? 0x20 : 0) | ((bus >> 8) & 7));
    m[3] = char(bus & 0xFF);
    m[4] = char(evt << 4);
    m[5] = char(txn);
    m[6] = char((op << 7) | (rsp << 6) | (err << 5) | ((size >> 8) & 15));
    m[7] = char(size & 0xFF);
    if (type == 13)
        for (int i = 0; i < 8; ++i)
            m[8 + i] = char(i + 1);
    m += payload + QByteArray(pad, 0);
    m += QByteArray(quadlets * 4 - m.size(), 0);
    return m;
}

QByteArray ntscf(const QByteArray &messages, int dataLength = -1)
{
    const int l = dataLength >= 0 ? dataLength : messages.size();
    QByteArray h = hex("82 00 00 05 001b210a4c5d 0001");
    h[1] = char((l >> 8) & 7);
    h[2] = char(l & 0xFF);
    return h + messages;
}

struct Decoded {
    QList<EthDetailSection> sections;
    QList<RcpMessage> messages;
};

Decoded decode(const QByteArray &pdu, const QString &dst = QStringLiteral("00-1B-21-0A-4C-5D"),
               const QString &src = QStringLiteral("02-00-AC-5E-00-03"))
{
    Decoded d;
    addAvtpControlSections(reinterpret_cast<const uchar *>(pdu.constData()), pdu.size(), dst, src, d.sections, d.messages);
    return d;
}

class RcpTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        setEthernetTablesClock(&testClock);
        ASSERT_TRUE(m_dir.isValid());
        setEthernetDataFolder(m_dir.path());
    }
    void TearDown() override
    {
        setEthernetDataFolder(QString());
        setEthernetTablesClock(nullptr);
    }
    void writeEndpoints(const QByteArray &json)
    {
        QFile f(QDir(m_dir.path()).filePath(QStringLiteral("RcpEndpoints.json")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(json);
        f.flush();
        // A new modification time, as the next save would give.
        g_modification += 1;
        ASSERT_TRUE(f.setFileTime(QDateTime::fromSecsSinceEpoch(1700000000 + g_modification), QFileDevice::FileModificationTime));
        f.close();
    }
    QString path() const { return QDir(m_dir.path()).filePath(QStringLiteral("RcpEndpoints.json")); }
    QTemporaryDir m_dir;
    static inline int g_modification = 0;
};

TEST_F(RcpTest, StreamHeadersAndLimits)
{
    EXPECT_TRUE(decode(hex("82 00 00 05 001b210a4c5d 00")).sections.isEmpty()) << "11 bytes add nothing";
    Decoded twelve = decode(ntscf(QByteArray()));
    ASSERT_EQ(twelve.sections.size(), 1);
    EXPECT_EQ(twelve.sections[0].title, QStringLiteral("IEEE 1722 NTSCF (Non-Time-Synchronous Control Format)"));
    EXPECT_EQ(rowValue(twelve.sections[0], "Stream ID"), QStringLiteral("00-1B-21-0A-4C-5D / 0x0001"));
    EXPECT_EQ(rowValue(twelve.sections[0], "Sequence Num"), QStringLiteral("5"));
    EXPECT_TRUE(twelve.messages.isEmpty());

    const QByteArray canMessage = hex("0204 0001 00000000 00000000 00000123");  // type 1, 4 quadlets (16 bytes)
    // Data length 0 or beyond the frame: messages up to the end; 8: only the first 8 bytes.
    for (int length : {0, 400}) {
        Decoded d = decode(ntscf(canMessage + canMessage, length));
        EXPECT_EQ(d.messages.size(), 2) << length;
    }
    QByteArray small = hex("0202 0001 0000 0000");  // type 1, 2 quadlets
    Decoded eight = decode(ntscf(small + small + small, 8));
    EXPECT_EQ(eight.messages.size(), 1);

    Decoded zero = decode(ntscf(hex("1A00 0000")));
    ASSERT_EQ(zero.sections.size(), 2);
    EXPECT_EQ(zero.sections[1].title, QStringLiteral("ACF message"));
    EXPECT_EQ(rowValue(zero.sections[1], "Warning"), QStringLiteral("acf_msg_length 0 quadlets does not fit the 4 byte(s) left"));
    EXPECT_TRUE(zero.messages.isEmpty());

    QByteArray tscf = hex("05 89 07 01 001b210a4c5d 0002 00000309 00000000 0010 0000") + small + small;
    Decoded t = decode(tscf);
    ASSERT_GE(t.sections.size(), 1);
    EXPECT_EQ(t.sections[0].title, QStringLiteral("IEEE 1722 TSCF (Time-Synchronous Control Format)"));
    EXPECT_EQ(rowValue(t.sections[0], "Stream Valid / Media Restart / Timestamp Valid"), QStringLiteral("1 / 1 / 1"));
    EXPECT_EQ(rowValue(t.sections[0], "AVTP Timestamp"), QStringLiteral("777"));
    EXPECT_EQ(rowValue(t.sections[0], "Timestamp Uncertain"), QStringLiteral("1"));
    EXPECT_EQ(t.messages.size(), 2);
    EXPECT_EQ(t.messages[0].offset, 24);
}

TEST_F(RcpTest, PlainAcfAndShortRcp)
{
    Decoded gbbShort = decode(ntscf(hex("1A03 0000 00000000 00000000")));  // type 13, 3 quadlets
    ASSERT_EQ(gbbShort.messages.size(), 1);
    EXPECT_FALSE(gbbShort.messages[0].isRcp);
    EXPECT_EQ(gbbShort.sections[1].title, QStringLiteral("ACF ACF_GBB"));

    Decoded abb = decode(ntscf(rcp(14, 3, 1, 0, 0, 0, 0, 0, QByteArray())));
    ASSERT_EQ(abb.messages.size(), 1);
    EXPECT_TRUE(abb.messages[0].isRcp);
    EXPECT_TRUE(abb.messages[0].payload.isEmpty());

    Decoded t12 = decode(ntscf(hex("1802 0001 0000 0000")));
    EXPECT_EQ(t12.sections[1].title, QStringLiteral("ACF ACF type 0x0C"));
    EXPECT_EQ(rowValue(t12.sections[1], "ACF Message Type"), QStringLiteral("ACF type 0x0C (0x0C)"));
    EXPECT_EQ(rowValue(t12.sections[1], "ACF Message Length"), QStringLiteral("2 quadlets (8 bytes)"));
}

TEST_F(RcpTest, RcpHeaderRowsAndEndpoints)
{
    Decoded d = decode(ntscf(rcp(13, 0, 9, 0, 0, 0, 0, 4, hex("0024"), 2, false)));
    ASSERT_EQ(d.messages.size(), 1);
    const RcpMessage &m = d.messages[0];
    EXPECT_EQ(m.pad, 2);
    EXPECT_EQ(m.messageTimestamp, 0x0102030405060708ull);
    EXPECT_EQ(m.payload, hex("0024"));
    EXPECT_EQ(m.endpointType, QStringLiteral("EP0"));
    const EthDetailSection &s = d.sections[1];
    EXPECT_EQ(s.title, QStringLiteral("OPEN Alliance RCP (ACF_GBB)"));
    EXPECT_EQ(rowValue(s, "Message"), QStringLiteral("Read Request"));
    EXPECT_EQ(rowValue(s, "Endpoint"), QStringLiteral("EP0"));
    EXPECT_EQ(rowValue(s, "Read Size"), QStringLiteral("4"));
    EXPECT_EQ(rowValue(s, "Message Timestamp"), QStringLiteral("72623859790382856 (mtv 0: not valid)"));
    EXPECT_EQ(rowValue(s, "Payload Length"), QStringLiteral("2 bytes"));
    EXPECT_EQ(rowValue(s, "Start Address"), QStringLiteral("0x0024"));
    EXPECT_EQ(m.summary(), QStringLiteral("EP0 Read Request bus 0 txn 9: register 0x0024"));

    // With a table entry for bus 0 of that server, the entry's type and name.
    writeEndpoints(R"({"endpoints": [{"node": "00:1b:21:0a:4c:5d", "bus_id": 0, "type": " ep0 ", "name": "Config"}]})");
    g_now += 3000;
    Decoded named = decode(ntscf(rcp(14, 0, 9, 0, 0, 0, 0, 4, hex("0024"))));
    EXPECT_EQ(named.messages[0].endpointName, QStringLiteral("Config"));
    EXPECT_EQ(rowValue(named.sections[1], "Endpoint"), QStringLiteral("EP0 \"Config\""));
    EXPECT_EQ(named.messages[0].summary(), QStringLiteral("EP0 \"Config\" Read Request bus 0 txn 9: register 0x0024"));

    // A pad larger than the room left: empty payload.
    QByteArray overPadded = rcp(14, 3, 1, 0, 0, 0, 0, 0, QByteArray());
    overPadded[2] = char(overPadded[2] | 0xC0);
    Decoded padded = decode(ntscf(overPadded));
    EXPECT_EQ(padded.messages[0].pad, 3);
    EXPECT_EQ(rowValue(padded.sections[1], "Payload Length"), QStringLiteral("0 bytes"));
}

TEST_F(RcpTest, OpNames)
{
    struct Case {
        int op, rsp, err, evt;
        const char *type;
        const char *name;
    } cases[] = {
        {1, 1, 1, 15, "", "Acknowledge"},
        {0, 1, 1, 0, "", "Error Response"},
        {1, 1, 0, 0, "", "Write Response"},
        {0, 1, 0, 0, "", "Read Response"},
        {1, 0, 0, 7, "SPI", "Configuration Write"},
        {1, 0, 0, 7, "GPIO", "Write Request"},
        {1, 0, 0, 7, "PWM_OUT", "Write Request"},
        {1, 0, 0, 3, "SPI", "Write Request"},
        {0, 0, 0, 7, "SPI", "Read Request"},
    };
    for (const Case &c : cases) {
        RcpMessage m;
        m.isRcp = true;
        m.op = c.op;
        m.rsp = c.rsp;
        m.err = c.err;
        m.evt = quint8(c.evt);
        m.endpointType = QString::fromLatin1(c.type);
        EXPECT_EQ(rcpOpName(m), QString::fromLatin1(c.name));
    }
}

struct DetailCase {
    const char *name;
    const char *type;
    int bus, op, rsp, err, evt, size;
    QByteArray payload;
    const char *details;
    std::vector<std::pair<const char *, const char *>> rows;
};

TEST_F(RcpTest, MessageDetails)
{
    const std::vector<DetailCase> cases = {
        {"error 00 0F", "", 5, 0, 1, 1, 0, 0, hex("000F"), "INVALID_PARAMETER", {{"Error Code", "15 (INVALID_PARAMETER)"}}},
        {"error 0F", "", 5, 0, 1, 1, 0, 0, hex("0F"), "INVALID_PARAMETER", {}},
        {"error 00", "", 5, 0, 1, 1, 0, 0, hex("00"), "error 0", {{"Error Code", "0 (error 0)"}}},
        {"error 18", "", 5, 0, 1, 1, 0, 0, hex("12"), "error 18", {}},
        {"error and ack", "", 5, 0, 1, 1, 15, 0, hex("000F"), "", {{"Error Code", "<absent>"}}},
        {"EP0 read request", "EP0", 0, 0, 0, 0, 0, 2, hex("0024"), "register 0x0024", {{"Start Address", "0x0024"}}},
        {"EP0 write", "EP0", 0, 1, 0, 0, 1, 0, hex("0000 010203"), "register 0x0000",
         {{"  0x0000 EP_LEN", "0x01"}, {"  0x0001", "0x02"}, {"  0x0002 EP_ENABLE_CLR", "0x03"}}},
        {"SPI configuration write", "SPI", 9, 1, 0, 0, 7, 0, hex("0006 1020"), "config 0x0006, 2 byte(s)",
         {{"  0x0006 CH0 spi_baud_rate", "0x10"}, {"  0x0007 CH0 spi_baud_rate", "0x20"}}},
        {"configuration write of 1 byte", "SPI", 9, 1, 0, 0, 7, 0, hex("00"), "", {{"Start Address", "<absent>"}}},
        {"EP0 response of 13 bytes", "EP0", 0, 0, 1, 0, 0, 0, QByteArray(13, 1), "", {{"Payload", "01 01 01 01 01 01 01 01 01 01 01 01 01"}}},
        {"EP0 response of 14 bytes", "EP0", 0, 0, 1, 0, 0, 0, hex("4f415243 00010002 1234 5678 0003"), "",
         {{"If read from 0x0000: magic", "0x4F415243"}, {"If read from 0x0000: vendor_id", "0x1234"},
          {"If read from 0x0000: svr_ep_count", "3"}, {"Payload", "<absent>"}}},
        {"GPIO write XOR", "GPIO", 5, 1, 0, 0, 3, 0, hex("00000005"), "XOR 0x00000005",
         {{"Write Semantics (evt[2:0])", "XOR (3)"}, {"Pin Mask", "0x00000005"}, {"  High / set pins", "IO0, IO2"}}},
        {"GPIO levels 0", "GPIO", 5, 0, 1, 0, 0, 0, hex("00000000"), "0x00000000",
         {{"Pin Levels", "0x00000000"}, {"  High / set pins", "none"}}},
        {"GPIO 2 bytes", "GPIO", 5, 1, 0, 0, 0, 0, hex("0102"), "", {{"Write Semantics (evt[2:0])", "Replace (0)"}, {"Payload", "01 02"}}},
        {"PWM_OUT write", "PWM_OUT", 6, 1, 0, 0, 1, 0, hex("0102"), "", {{"Write Semantics (evt[2:0])", "OR (1)"}, {"Payload", "01 02"}}},
        {"SPI read request", "SPI", 7, 0, 0, 0, 0, 8, QByteArray(), "ch0 tx 0 B, read 8 B",
         {{"Transfer Length", "8 byte(s)"}, {"PICO (MOSI) Data", "(none)"}, {"Channel (evt[2:0])", "0"}}},
        {"SPI response", "SPI", 7, 0, 1, 0, 2, 0, hex("AABB"), "ch2 rx 2 B", {{"POCI (MISO) Data", "AA BB"}}},
        {"I2C read request", "I2C", 8, 0, 0, 0, 0, 4, hex("A1"), "addr 0x50 read 4 B",
         {{"Target Address", "0x50 (8-bit byte 0xA1, R)"}, {"Write Data", "<absent>"}}},
        {"I2C write request", "I2C", 8, 1, 0, 0, 0, 0, hex("A0 0102"), "addr 0x50 write 2 B", {{"Write Data", "01 02"}}},
        {"I2C response", "I2C", 8, 0, 1, 0, 0, 0, hex("0102"), "2 B", {{"Read Data", "01 02"}}},
        {"unknown endpoint", "", 11, 1, 0, 0, 0, 0, hex("0102"), "", {{"Payload", "01 02"}}},
        {"unknown endpoint configuration", "", 11, 1, 0, 0, 7, 0, hex("0001 AA"), "config 0x0001, 1 byte(s)", {{"  0x0001", "0xAA"}}},
    };
    for (const DetailCase &c : cases) {
        SCOPED_TRACE(c.name);
        RcpMessage m;
        m.isRcp = true;
        m.byteBusId = quint16(c.bus);
        m.op = c.op;
        m.rsp = c.rsp;
        m.err = c.err;
        m.evt = quint8(c.evt);
        m.segmentOrReadSize = quint16(c.size);
        m.payload = c.payload;
        m.endpointType = QString::fromLatin1(c.type);
        EthDetailSection s;
        EXPECT_EQ(rcpMessageDetails(m, s), QString::fromLatin1(c.details));
        for (const auto &r : c.rows)
            EXPECT_EQ(rowValue(s, r.first), QString::fromLatin1(r.second)) << r.first;
    }
    // 100 data bytes of a configuration write: 64 register rows, all bytes counted.
    RcpMessage big;
    big.isRcp = true;
    big.byteBusId = 4;
    big.op = true;
    big.evt = 7;
    big.endpointType = QStringLiteral("I2C");
    big.payload = hex("0000") + QByteArray(100, 1);
    EthDetailSection s;
    EXPECT_EQ(rcpMessageDetails(big, s), QStringLiteral("config 0x0000, 100 byte(s)"));
    EXPECT_EQ(s.rows.size(), 65);
    EXPECT_EQ(rcpEp0RegisterName(QStringLiteral("GPIO"), 40), QStringLiteral("DEBOUNCE_IO31"));
    EXPECT_EQ(rcpEp0RegisterName(QStringLiteral("SPI"), 53), QStringLiteral("CH5 reserved"));
    EXPECT_EQ(rcpEp0RegisterName(QStringLiteral("EP0"), 1), QString());

    RcpMessage summary;
    summary.isRcp = true;
    summary.byteBusId = 5;
    summary.transaction = 17;
    summary.op = true;
    summary.endpointType = QStringLiteral("GPIO");
    summary.details = QStringLiteral("Replace 0x00000001");
    EXPECT_EQ(summary.summary(), QStringLiteral("GPIO Write Request bus 5 txn 17: Replace 0x00000001"));
}

TEST_F(RcpTest, EndpointTableLookup)
{
    writeEndpoints(R"({"endpoints": [
        {"bus_id": 5, "type": "gpio ", "name": "wild"},
        {"node": "00-1B-21-0A-4C-5D", "bus_id": 5, "type": "SPI", "name": "mine"},
        {"bus_id": 5, "type": "I2C", "name": "second wild"},
        {"bus_id": "0x10", "type": "CAN"},
        {"bus_id": "010", "type": "LIN"},
        {"bus_id": 2048, "type": "X"},
        {"bus_id": -1, "type": "X"},
        {"bus_id": "zz", "type": "X"},
        {"bus_id": 12.5, "type": "ADC"},
        "not an object",
        {"node": "001B210A4C5E", "bus_id": 3, "type": "UART"}
    ]})");
    g_now += 3000;
    QString type, name;
    EXPECT_TRUE(lookupRcpEndpointType(QStringLiteral("00-1b-21-0a-4c-5d"), 5, type, name));
    EXPECT_EQ(type, QStringLiteral("SPI"));
    EXPECT_EQ(name, QStringLiteral("mine"));
    EXPECT_TRUE(lookupRcpEndpointType(QStringLiteral("02-00-00-00-00-01"), 5, type, name));
    EXPECT_EQ(type, QStringLiteral("GPIO")) << "a wildcard entry, trimmed and upper case; the first of two";
    EXPECT_TRUE(lookupRcpEndpointType(QString(), 16, type, name));
    EXPECT_EQ(type, QStringLiteral("CAN"));
    EXPECT_TRUE(lookupRcpEndpointType(QString(), 8, type, name));
    EXPECT_EQ(type, QStringLiteral("LIN"));
    EXPECT_TRUE(lookupRcpEndpointType(QString(), 0, type, name));
    EXPECT_EQ(type, QStringLiteral("ADC")) << "12.5 reads 0";
    EXPECT_TRUE(lookupRcpEndpointType(QStringLiteral("00:1b:21:0a:4c:5e"), 3, type, name));
    EXPECT_FALSE(lookupRcpEndpointType(QStringLiteral("00:1b:21:0a:4c:5d"), 3, type, name));
    type = QStringLiteral("kept");
    EXPECT_FALSE(lookupRcpEndpointType(QString(), 2047, type, name));
    EXPECT_EQ(type, QStringLiteral("kept"));
    EXPECT_EQ(rcpEndpointEntries().size(), 7);

    // A changed file is not seen within 2000 ms; after them it is.
    writeEndpoints(R"({"endpoints": [{"bus_id": 5, "type": "PWM_IN"}]})");
    g_now += 1500;
    ASSERT_TRUE(lookupRcpEndpointType(QString(), 5, type, name));
    EXPECT_EQ(type, QStringLiteral("GPIO"));
    g_now += 600;
    ASSERT_TRUE(lookupRcpEndpointType(QString(), 5, type, name));
    EXPECT_EQ(type, QStringLiteral("PWM_IN"));

    // Setting the folder checks at once; a missing file empties the table.
    QFile::remove(path());
    setRcpEndpointsFolder(m_dir.path());
    EXPECT_FALSE(lookupRcpEndpointType(QString(), 5, type, name));
    // The file is never looked for outside the data folder.
    QFile cwd(QStringLiteral("RcpEndpoints.json"));
    ASSERT_TRUE(cwd.open(QIODevice::WriteOnly));
    cwd.write(R"({"endpoints": [{"bus_id": 5, "type": "PLANTED"}]})");
    cwd.close();
    setRcpEndpointsFolder(QString());
    EXPECT_FALSE(lookupRcpEndpointType(QString(), 5, type, name));
    QFile::remove(QStringLiteral("RcpEndpoints.json"));
}

RcpMessage ep0(bool rsp, int txn, const QByteArray &payload, bool err = false)
{
    RcpMessage m;
    m.isRcp = true;
    m.byteBusId = 0;
    m.op = false;
    m.rsp = rsp;
    m.err = err;
    m.transaction = quint8(txn);
    m.payload = payload;
    return m;
}

TEST_F(RcpTest, LearningFromEp0Reads)
{
    const QString server = QStringLiteral("00-1B-21-0A-4C-5D"), client = QStringLiteral("02-00-AC-5E-00-03");
    RcpEndpointLearner learner;
    rcpCollectEp0Read(learner, server, client, ep0(false, 7, hex("0024")), 10);
    rcpCollectEp0Read(learner, client, server, ep0(true, 8, hex("00400030000302")), 11);  // other transaction
    EXPECT_TRUE(learner.registerImages.isEmpty());
    // Registers 36-42: table at 0x40, length 0x30, descriptors at 0x30, 2 of them.
    rcpCollectEp0Read(learner, client, server, ep0(true, 7, hex("00400030003002")), 12);
    ASSERT_EQ(learner.registerImages.size(), 1);
    EXPECT_EQ(learner.registerImages.first().value(42), 2);
    rcpCollectEp0Read(learner, server, client, ep0(false, 9, hex("0008")), 13);
    rcpCollectEp0Read(learner, client, server, ep0(true, 9, hex("ABCD 0102")), 14);
    // Descriptors at 0x30: endpoint 1 on bus 5, endpoint 2 on bus 0 (skipped).
    rcpCollectEp0Read(learner, server, client, ep0(false, 10, hex("0030")), 15);
    rcpCollectEp0Read(learner, client, server, ep0(true, 10, hex("01 01 00 a0  01 02 00 00")), 16);
    // Endpoint table at 0x40: record of endpoint 1 at 0x4C with type 2 (GPIO).
    QByteArray table(36, 0);
    table[12] = 2;
    table[24] = 3;
    rcpCollectEp0Read(learner, server, client, ep0(false, 11, hex("0040")), 17);
    rcpCollectEp0Read(learner, client, server, ep0(true, 11, table), 18);
    // Error responses are ignored.
    rcpCollectEp0Read(learner, server, client, ep0(false, 12, hex("0040")), 19);
    rcpCollectEp0Read(learner, client, server, ep0(true, 12, QByteArray(36, 9), true), 20);

    const QList<RcpLearnedEndpoint> learned = rcpDecodeEp0Endpoints(learner);
    ASSERT_EQ(learned.size(), 1);
    EXPECT_EQ(learned[0].node, QStringLiteral("001B210A4C5D"));
    EXPECT_EQ(learned[0].busId, 5);
    EXPECT_EQ(learned[0].endpointIndex, 1);
    EXPECT_EQ(learned[0].typeName, QStringLiteral("GPIO"));
    EXPECT_EQ(learned[0].vendorText, QStringLiteral("vendor 0xABCD device 0x0102"));
    EXPECT_EQ(learned[0].row, 18);
    EXPECT_EQ(learner.firstRow.value(QStringLiteral("001B210A4C5D")), 12);

    // Merging: other keys survive, the same list twice adds nothing the second time.
    writeEndpoints(R"({"comment": "mine", "endpoints": [{"bus_id": 9, "type": "CAN"}]})");
    QString written;
    QList<bool> added;
    EXPECT_EQ(rcpSaveLearnedEndpoints(learned + learned, &written, &added), 1);
    EXPECT_EQ(added, (QList<bool>{true, false}));
    EXPECT_EQ(written, path());
    QFile f(path());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray text = f.readAll();
    f.close();
    EXPECT_TRUE(text.contains("\"comment\": \"mine\""));
    EXPECT_TRUE(text.contains("\"node\": \"00-1B-21-0A-4C-5D\""));
    EXPECT_TRUE(text.contains("\"name\": \"EP1 (from EP0 registers)\""));
    QString type, name;
    EXPECT_TRUE(lookupRcpEndpointType(QStringLiteral("001b210a4c5d"), 5, type, name));
    EXPECT_EQ(type, QStringLiteral("GPIO"));
    const QDateTime before = QFileInfo(path()).lastModified();
    EXPECT_EQ(rcpSaveLearnedEndpoints(learned), 0);
    EXPECT_EQ(QFileInfo(path()).lastModified(), before);

    // A wildcard entry for the bus lists it already.
    writeEndpoints(R"({"endpoints": [{"node": "", "bus_id": "5", "type": "SPI"}]})");
    EXPECT_EQ(rcpSaveLearnedEndpoints(learned), 0);
    EXPECT_EQ(rcpSaveLearnedEndpoints({}), 0);
}

TEST_F(RcpTest, TheEndpointTableLengthBoundsTheEndpointNumbers)
{
    const QString server = QStringLiteral("00-1B-21-0A-4C-5D"), client = QStringLiteral("02-00-AC-5E-00-03");
    const struct {
        const char *length;   // registers 38-39
        QList<int> endpoints;
    } cases[] = {
        {"0000", {1, 2}},   // not given: every endpoint number
        {"0018", {1}},      // 24 bytes: (1 + 1) x 12 fits, (2 + 1) x 12 does not
        {"0024", {1, 2}},   // 36 bytes
        {"0017", {}},       // 23 bytes: not even endpoint 1
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.length);
        RcpEndpointLearner learner;
        // A read of 7 registers from register 36 (transaction 7) and its response.
        rcpCollectEp0Read(learner, server, client, ep0(false, 7, hex("0024")), 1);
        rcpCollectEp0Read(learner, client, server, ep0(true, 7, hex("0040") + hex(c.length) + hex("0030 02")), 2);
        ASSERT_EQ(learner.registerImages.size(), 1);
        EXPECT_EQ(learner.registerImages.first().keys(), (QList<qint32>{36, 37, 38, 39, 40, 41, 42}));
        EXPECT_EQ(learner.registerImages.first().value(36), 0x00);
        EXPECT_EQ(learner.registerImages.first().value(37), 0x40);
        EXPECT_EQ(learner.registerImages.first().value(42), 2);
        // Descriptors: endpoint 1 on bus 5, endpoint 2 on bus 6; their types GPIO and SPI.
        rcpCollectEp0Read(learner, server, client, ep0(false, 8, hex("0030")), 3);
        rcpCollectEp0Read(learner, client, server, ep0(true, 8, hex("01 01 00 a0  01 02 00 c0")), 4);
        QByteArray table(36, 0);
        table[12] = 2;
        table[24] = 3;
        rcpCollectEp0Read(learner, server, client, ep0(false, 9, hex("0040")), 5);
        rcpCollectEp0Read(learner, client, server, ep0(true, 9, table), 6);
        QList<int> endpoints;
        for (const RcpLearnedEndpoint &e : rcpDecodeEp0Endpoints(learner)) {
            endpoints << e.endpointIndex;
            EXPECT_EQ(e.busId, e.endpointIndex == 1 ? 5 : 6);
            EXPECT_EQ(e.typeName, e.endpointIndex == 1 ? QStringLiteral("GPIO") : QStringLiteral("SPI"));
        }
        EXPECT_EQ(endpoints, c.endpoints);
    }
}

// An endpoint learned from the server 00-1B-21-0A-4C-5D.
RcpLearnedEndpoint learnedEndpoint(int busId, int endpointIndex, const char *typeName)
{
    RcpLearnedEndpoint e;
    e.node = QStringLiteral("001B210A4C5D");
    e.busId = busId;
    e.endpointIndex = endpointIndex;
    e.typeName = QString::fromLatin1(typeName);
    return e;
}

// An element without a usable "bus_id" lists no bus: an endpoint of bus 0
// is added beside it, as the file's readers would not find bus 0 there.
TEST(RcpMerge, AnElementWithoutABusIdListsNoBus)
{
    const QByteArray file = R"({"endpoints": [{"node": "", "type": "GPIO"}, {"bus_id": "zz"}]})";
    QByteArray merged;
    QList<bool> added;
    ASSERT_EQ(rcpMergeLearnedEndpoints(&file, {learnedEndpoint(0, 2, "I2C")}, merged, &added), 1);
    EXPECT_EQ(added, QList<bool>{true});
    QList<RcpEndpointEntry> entries;
    ASSERT_TRUE(rcpParseEndpoints(merged, entries));
    ASSERT_EQ(entries.size(), 1);
    EXPECT_EQ(entries[0].busId, 0);
    EXPECT_EQ(entries[0].type, QStringLiteral("I2C"));
}

// A number the reader takes for infinite cannot be written back: the merge
// leaves such a file alone instead of writing it cut short.
TEST(RcpMerge, AFileItCannotWriteBackIsLeftAlone)
{
    const QByteArray file = R"({"endpoints": [], "notes": [7333888.819888300008e313]})";
    QList<RcpEndpointEntry> entries;
    ASSERT_TRUE(rcpParseEndpoints(file, entries));
    QByteArray merged;
    QString problem;
    EXPECT_EQ(rcpMergeLearnedEndpoints(&file, {learnedEndpoint(9, 2, "I2C")}, merged, nullptr, &problem), -1);
    EXPECT_TRUE(merged.isEmpty());
    EXPECT_EQ(problem, QStringLiteral("a value that cannot be written back (a number out of range)"));
}

TEST_F(RcpTest, SaveNeverOverwritesAFileItCannotRead)
{
    const RcpLearnedEndpoint e = learnedEndpoint(5, 1, "GPIO");
    for (const QByteArray &broken : {QByteArray("{\"endpoints\": [ {\"bus_id\": 1,"), QByteArray("[1, 2]"),
                                     QByteArray("{\"endpoints\": 7}")}) {
        writeEndpoints(broken);
        EXPECT_EQ(rcpSaveLearnedEndpoints({e}), -1) << broken.constData();
        QFile f(path());
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), broken) << "the user's file is left as it was";
    }
    // Without a data folder there is nowhere to write.
    setEthernetDataFolder(QString());
    QString where = QStringLiteral("x");
    EXPECT_EQ(rcpSaveLearnedEndpoints({e}, &where), -1);
    EXPECT_TRUE(where.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(QStringLiteral("RcpEndpoints.json")));
}

// A member nested `levels` deep in all (the top object counts as one).
QByteArray endpointsNested(int levels, const QByteArray &entries)
{
    return "{\"endpoints\": [" + entries + "], \"notes\": " + QByteArray(levels - 1, '[') + QByteArray(levels - 1, ']')
           + "}";
}

TEST(EthDataFiles, DepthOfJsonTexts)
{
    const QString past = QStringLiteral("values nested deeper than 32 levels (at byte %1)");
    const struct {
        const char *what;
        QByteArray text;
        QString problem;
    } cases[] = {
        {"flat", "{\"a\": [1, 2]}", {}},
        {"at the limit", QByteArray(32, '[') + QByteArray(32, ']'), {}},
        {"one past", QByteArray(33, '[') + QByteArray(33, ']'), past.arg(33)},
        {"objects and arrays", QByteArray("{\"a\":").repeated(16) + QByteArray(16, '[') + "1" + QByteArray(16, ']')
                                   + QByteArray(16, '}'),
         {}},
        {"one more object", QByteArray("{\"a\":").repeated(17) + QByteArray(16, '[') + "1" + QByteArray(16, ']')
                                + QByteArray(17, '}'),
         past.arg(17 * 5 + 16)},
        {"brackets inside a string", "[\"" + QByteArray(100, '[') + "\"]", {}},
        {"an escaped quote does not end the string", "[\"\\\"" + QByteArray(100, '{') + "\"]", {}},
        {"siblings do not add up", QByteArray("[[[[]]]],").repeated(50).prepend('[').append("[]]"), {}},
        {"unbalanced closing does not go below zero", "]]]]" + QByteArray(32, '['), {}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ethJsonDepthProblem(c.text), c.problem) << c.what;
}

TEST_F(RcpTest, EndpointFilesPastTheDepthBoundAreRefused)
{
    const QByteArray entry = "{\"bus_id\": 5, \"type\": \"GPIO\"}";
    QList<RcpEndpointEntry> entries;
    QString problem;
    EXPECT_TRUE(rcpParseEndpoints(endpointsNested(kEthJsonMaxDepth, entry), entries, &problem));
    EXPECT_EQ(entries.size(), 1);
    EXPECT_FALSE(rcpParseEndpoints(endpointsNested(kEthJsonMaxDepth + 1, entry), entries, &problem));
    EXPECT_TRUE(entries.isEmpty());
    EXPECT_EQ(problem, QStringLiteral("values nested deeper than 32 levels (at byte 88)"));

    // Through the data folder: a file past the bound gives no entries.
    writeEndpoints(endpointsNested(kEthJsonMaxDepth + 1, entry));
    g_now += 3000;
    QString type, name;
    EXPECT_FALSE(lookupRcpEndpointType(QString(), 5, type, name));
    writeEndpoints(endpointsNested(kEthJsonMaxDepth, entry));
    g_now += 3000;
    EXPECT_TRUE(lookupRcpEndpointType(QString(), 5, type, name));
}

TEST_F(RcpTest, TheMergeKeepsFilesAtTheDepthBoundAndLeavesDeeperOnesAlone)
{
    const RcpLearnedEndpoint e = learnedEndpoint(9, 2, "I2C");
    // At the limit: merged, the nested member kept.
    writeEndpoints(endpointsNested(kEthJsonMaxDepth, QByteArray()));
    ASSERT_EQ(rcpSaveLearnedEndpoints({e}), 1);
    QFile f(path());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray merged = f.readAll();
    f.close();
    EXPECT_TRUE(ethJsonDepthProblem(merged).isEmpty());
    EXPECT_FALSE(ethJsonDepthProblem(merged, kEthJsonMaxDepth - 1).isEmpty()) << "the nested member is kept";
    EXPECT_TRUE(merged.contains("EP2 (from EP0 registers)"));
    // One past, and the file that once took a minute and gigabytes to write
    // (16,000 levels in 32 KB): left as they are.
    for (const QByteArray &deep : {endpointsNested(kEthJsonMaxDepth + 1, QByteArray()), endpointsNested(16000, QByteArray())}) {
        writeEndpoints(deep);
        QString where;
        EXPECT_EQ(rcpSaveLearnedEndpoints({e}, &where), -1);
        EXPECT_EQ(where, path());
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), deep);
        f.close();
    }
}

TEST(EthDataFiles, ServiceFilesPastTheDepthBoundAreRefused)
{
    auto file = [](int levels) {
        return "{\"services\": [{\"id\": \"0x1234\", \"name\": \"DoorControl\"}], \"_comment\": "
               + QByteArray(levels - 1, '[') + QByteArray(levels - 1, ']') + "}";
    };
    QString problem;
    const QMap<quint16, SomeIpServiceInfo> at = SomeIpServiceTable::parse(file(kEthJsonMaxDepth), &problem);
    EXPECT_TRUE(problem.isEmpty());
    ASSERT_TRUE(at.contains(0x1234));
    EXPECT_EQ(at.value(0x1234).name, QStringLiteral("DoorControl"));
    EXPECT_TRUE(SomeIpServiceTable::parse(file(kEthJsonMaxDepth + 1), &problem).isEmpty());
    EXPECT_EQ(problem, QStringLiteral("values nested deeper than 32 levels (at byte 100)"));
}

TEST(RcpNames, MacTexts)
{
    EXPECT_EQ(normalizedMacText(QStringLiteral("00:1b:21 0a-4c-5d")), QStringLiteral("001B210A4C5D"));
    EXPECT_EQ(dashedMacText(QStringLiteral("001B210A4C5D")), QStringLiteral("00-1B-21-0A-4C-5D"));
    EXPECT_EQ(dashedMacText(QStringLiteral("001B2")), QStringLiteral("00-1B"));
    EXPECT_EQ(rcpEndpointTypeName(13), QStringLiteral("MDIO"));
    EXPECT_EQ(rcpEndpointTypeName(14), QString());
    EXPECT_EQ(rcpPinListText(0x80000001u), QStringLiteral("IO0, IO31"));
}

} // namespace
