// The USB 1.1 decoder, statistics, filter, detail text and parameter blocks
// on event sequences built byte by byte.

#include "pa/framework/PAReportRecord.h"
#include "pa/framework/ProtocolRegistry.h"
#include "pa/modules/common/ModuleContext.h"
#include "pa/modules/usb11/USB11Module.h"
#include "sim/pa/I2CWords.h"
#include "sim/pa/Usb11Traffic.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <random>
#include <vector>

using namespace pa::modules::usb11;
namespace P = USB11ParamField;
namespace FF = USB11FilterField;

namespace {

// One tick is 10^12 / 200000000 = 5000 ps. The value holds just for captures made at the default
// sample rate.
constexpr qint64 kTickPs = 5000;   // 200 MHz, the default sample rate

// Holds a USB 1.1 module context and reads results back the way the page does. Tests feed words
// through capture(), then look at rows, PID texts, detail texts or the statistics tree. The tests
// build a new one for each capture, since row numbers and counts carry on within a context.
struct Fixture : ModuleContext<cUSB11Param> {
    Fixture() : ModuleContext(USB11ProtocolId) {}
    USB11RowView row(qint64 r) const { return USB11ReadRow(*store.At(quint64(r))); }
    QString pidText(qint64 r) const { return PAStatusText(const_cast<PAModuleCtx *>(&ctx), row(r).pid); }
    // The detail text of row r's Data cell, as the page asks it.
    QString detail(qint64 r)
    {
        // A Data cell starts with a 6-byte prefix and the payload follows. A cell shorter than the
        // prefix has nothing to describe, so the text stays empty.
        const QByteArray b = row(r).data;
        if (b.size() < 6)
            return QString();
        quint32 h = 0;
        // Bytes 1 to 4, high byte first, form the header that the detail text is chosen by. The
        // prefix 03 61 2D 00 08 01 gives 0x612D0008: context 61, last PID 2D, stage 0, length 8.
        // The cast to quint8 keeps bytes from 0x80 up from sign-extending over the higher bits.
        for (int i = 1; i <= 4; ++i)
            h = (h << 8) | quint8(b[i]);
        QString out;
        PADetail(&ctx, &store, h, b.mid(6), QModelIndex(), out);
        return out;
    }
};

quint32 event(int byte, bool start, bool valid, bool end, int error = 0)
{
    // Bit 31 marks an event word, bits 0 to 7 hold the byte, bit 8 the end, bit 9 the start, bit
    // 10 a valid byte, and bits 11 to 13 the error code. A start word for PID A5 is 0x800006A5,
    // and an end word with error 4 is 0x80002100.
    return 0x80000000u | quint32(byte & 0xFF) | (end ? 1u << 8 : 0u) | (start ? 1u << 9 : 0u) |
           (valid ? 1u << 10 : 0u) | quint32(error & 7) << 11;
}

// One packet: a start word with the PID byte, the bytes, an end word with `error`.
std::vector<quint32> packet(const std::vector<int> &bytes, int error = 0, bool end = true)
{
    std::vector<quint32> w;
    for (size_t i = 0; i < bytes.size(); ++i) {
        // A time word goes before each event, so the start of a first packet lies at tick 10,
        // which is 50000 ps.
        w.push_back(simpa::EncodeTimeWord(10));
        w.push_back(event(bytes[i], i == 0, true, false));
    }
    // With `end` false the packet stays open. It is then closed by the start word of the next
    // packet, or never if none follows.
    if (end) {
        w.push_back(simpa::EncodeTimeWord(10));
        // The end word has its valid bit clear, so its zero is not taken as another byte of the
        // packet.
        w.push_back(event(0, false, false, true, error));
    }
    return w;
}

std::vector<quint32> operator+(std::vector<quint32> a, const std::vector<quint32> &b)
{
    // The left side arrives as a copy, so named sequences can be extended again and again without
    // changing.
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

QString hexOf(const QByteArray &b) { return QString::fromLatin1(b.toHex(' ').toUpper()); }

} // namespace

TEST(USB11Tables, PidLookupAndTexts)
{
    // A lone PID byte is enough for a row, even for tokens and data packets that normally carry
    // more. Bytes that match no known PID share index 10.
    struct Case {
        int pid;
        int index;
        const char *text;
    } cases[] = {
        {0xA5, 0, "SOF(Token)"},   {0x69, 1, "IN(Token)"},        {0xE1, 2, "OUT(Token)"},
        {0x2D, 3, "SETUP(Token)"}, {0xC3, 4, "DATA0(Data)"},      {0x4B, 5, "DATA1(Data)"},
        {0xD2, 6, "ACK(Handshake)"}, {0x5A, 7, "NACK(Handshake)"}, {0x1E, 8, "STALL(Handshake)"},
        {0x3C, 9, "PRE(Special)"}, {0x96, 10, "Invalid PID!!"},   {0x00, 10, "Invalid PID!!"},
    };
    for (const Case &c : cases) {
        Fixture f;
        f.capture(packet({c.pid}));
        ASSERT_EQ(f.store.Count(), 1) << c.pid;
        EXPECT_EQ(f.row(0).pid, c.index) << c.pid;
        EXPECT_EQ(f.pidText(0), QLatin1String(c.text)) << c.pid;
    }
    Fixture f;
    // 11 and 12 lie past the indexes that PID bytes map to: 11 still has a text of its own, while
    // 12 yields an empty string.
    EXPECT_EQ(PAStatusText(&f.ctx, 11), QStringLiteral("EOP"));
    EXPECT_EQ(PAStatusText(&f.ctx, 12), QString());
    EXPECT_STREQ(Usb11ErrorText[5], "Bit Stuffing");
}

TEST(USB11Decoder, TokenAndSofFields)
{
    // The bytes after a token's PID read as a little-endian word: 7 address bits, 4 endpoint bits,
    // 5 CRC bits. For 85 01 the address is 0x85 & 0x7F = 5, and the endpoint is (0x01 << 1) |
    // (0x85 >> 7) = 3. The CRC is shown bit-reversed: 0x10 >> 3 = 00010 becomes 01000, so
    // "CRC5:08". A SOF has neither address nor endpoint, and both read -1.
    struct Case {
        std::vector<int> bytes;
        int address, endpoint;
        const char *info;
    } cases[] = {
        {{0x69, 0x85, 0x01}, 5, 3, "CRC5:00"},
        {{0x2D, 0x00, 0x10}, 0, 0, "CRC5:08"},
        {{0xE1, 0x7F, 0xF8}, 127, 0, "CRC5:1F"},
        {{0x69, 0x80, 0x07}, 0, 15, "CRC5:00"},
        // SOF: frame ((yy << 8) | xx) & 0x7FF, CRC5 of yy >> 3 reversed.
        {{0xA5, 0x34, 0x0E}, -1, -1, "Frame No.:1588;CRC5:10"},
        {{0xA5, 0xFF, 0xFF}, -1, -1, "Frame No.:2047;CRC5:1F"},
        {{0xA5, 0x00, 0x58}, -1, -1, "Frame No.:0;CRC5:1A"},
    };
    for (const Case &c : cases) {
        Fixture f;
        f.capture(packet(c.bytes));
        ASSERT_EQ(f.store.Count(), 1);
        const USB11RowView v = f.row(0);
        EXPECT_EQ(v.address, c.address) << c.info;
        EXPECT_EQ(v.endpoint, c.endpoint) << c.info;
        EXPECT_TRUE(v.data.isEmpty());
        EXPECT_EQ(v.information, QLatin1String(c.info));
        // 15 is the flags value of a row without an error; rows with an error text have 0.
        EXPECT_EQ(f.store.At(0)->flags, 15);
        // The row carries the time of the start word, not that of the end word.
        EXPECT_EQ(f.store.At(0)->time, 10 * kTickPs);
    }
}

TEST(USB11Decoder, DataPacketsBlobAndCrc16)
{
    Fixture f;
    // A zero-length DATA1: no Data cell, CRC 0.
    f.capture(packet({0x4B, 0x00, 0x00}) + packet({0xC3, 0x01, 0x02, 0x80, 0x40}) + packet({0x4B}));
    ASSERT_EQ(f.store.Count(), 3);
    // The two bytes after the PID are the CRC and never payload, so a packet with just those has
    // an empty Data cell. The third packet has no bytes after its PID, and its CRC still reads
    // 0000.
    EXPECT_TRUE(f.row(0).data.isEmpty());
    EXPECT_EQ(f.row(0).information, QStringLiteral("CRC16:0000"));
    // Payload 01 02, CRC bytes 80 40 reversed: 01 02.
    EXPECT_EQ(hexOf(f.row(1).data), QStringLiteral("03 00 4B 00 02 01 01 02"));
    EXPECT_EQ(f.row(1).information, QStringLiteral("CRC16:0102"));
    // A data packet has no address field, and the row does not borrow one from an earlier token.
    EXPECT_EQ(f.row(1).address, -1);
    EXPECT_TRUE(f.row(2).data.isEmpty());
    EXPECT_EQ(f.row(2).information, QStringLiteral("CRC16:0000"));
}

TEST(USB11Decoder, GetDescriptorSetupAndDeviceDescriptorParts)
{
    Fixture f;
    // The request asks for 0x12 = 18 bytes, which arrive in three IN packets of 8, 8 and 2 bytes.
    // With a token, a data packet and an ACK for each of the four transactions, that makes twelve
    // rows.
    f.capture(packet({0x2D, 0x00, 0x10}) + packet({0xC3, 0x80, 0x06, 0x00, 0x01, 0x00, 0x00, 0x12, 0x00, 0xF4, 0xE0}) +
              packet({0xD2}) + packet({0x69, 0x00, 0x10}) +
              packet({0x4B, 0x12, 0x01, 0x10, 0x01, 0x00, 0x00, 0x00, 0x08, 0x00, 0x00}) + packet({0xD2}) +
              packet({0x69, 0x00, 0x10}) +
              packet({0xC3, 0x09, 0x12, 0x11, 0x0C, 0x00, 0x01, 0x01, 0x02, 0x00, 0x00}) + packet({0xD2}) +
              packet({0x69, 0x00, 0x10}) + packet({0x4B, 0x00, 0x01, 0x00, 0x00}) + packet({0xD2}));
    ASSERT_EQ(f.store.Count(), 12);
    // The setup data: context (6 << 4) | 1, last PID SETUP, stage 0.
    EXPECT_EQ(hexOf(f.row(1).data.left(6)), QStringLiteral("03 61 2D 00 08 01"));
    const QString setup = f.detail(1);
    for (const char *t : {"bmRequestType(80):\n Direction(Device-to-host)\n Type(Standard)\n Recipient(Device)\n",
                          "bRequest(06):\n GET_DESCRIPTOR\n", "wValue(0100):\n Device\n", "wIndex(0000)\n",
                          "wLength(0012)\n", "[Raw Data]"})
        EXPECT_TRUE(setup.contains(QLatin1String(t))) << t << "\n" << setup.toStdString();
    EXPECT_TRUE(setup.startsWith(QStringLiteral("<pre>")));
    // The data stage: stages 1, 2, 3 decode the device descriptor parts.
    EXPECT_EQ(hexOf(f.row(4).data.left(6)), QStringLiteral("03 61 69 10 08 01"));
    // The stage tells which part of the descriptor a packet holds, since the payload alone does
    // not: stage 1 has bytes 0 to 7, stage 2 bytes 8 to 15, stage 3 the last two. Multi-byte
    // fields are little-endian, so 09 12 reads as idVendor 1209.
    const QString p1 = f.detail(4), p2 = f.detail(7), p3 = f.detail(10);
    EXPECT_TRUE(p1.contains(QStringLiteral("Device Descriptor:\n bLength(12)\n bDescriptorType(Device)\n bcdUSB(0110)\n"
                                           " bDeviceClass(00)\n bDeviceSubClass(00)\n bDeviceProtocol(00)\n"
                                           " bMaxPacketSize0(08)\n")))
        << p1.toStdString();
    EXPECT_TRUE(p2.contains(QStringLiteral("Device Descriptor:\n idVendor(1209)\n idProduct(0C11)\n bcdDevice(0100)\n"
                                           " iManufacture(01)\n iProduct(02)\n")))
        << p2.toStdString();
    EXPECT_TRUE(p3.contains(QStringLiteral("Device Descriptor:\n iSerialNumber(00)\n bNumConfigurations(01)\n")))
        << p3.toStdString();
}

// Descriptors travel only in the data stage of a GET_DESCRIPTOR control
// transfer: IN data packets from endpoint 0 of the device the SETUP went to,
// until the status stage (USB 2.0, 9.3 and 8.5.3). Interrupt data on another
// endpoint, data of another device and data after the status stage are data.
TEST(USB11Decoder, DescriptorsOnlyInTheControlDataStage)
{
    // The simulator returns its packets as bytes, while packet() takes ints.
    auto bytes = [](const std::vector<uint8_t> &b) { return std::vector<int>(b.begin(), b.end()); };
    auto token = [&](uint8_t pid, int address, int endpoint) {
        return packet(bytes(simpa::Usb11TokenBytes(pid, address, endpoint)));
    };
    auto data = [&](uint8_t pid, const std::vector<uint8_t> &payload) {
        return packet(bytes(simpa::Usb11DataBytes(pid, payload)));
    };
    const std::vector<quint32> ack = packet({0xD2});
    // GET_DESCRIPTOR string 0 (wLength 4) from device 5, as the demonstration
    // device answers it: its data stage answered by STALL, or with the string.
    const std::vector<quint32> setup = token(0x2D, 5, 0) + data(0xC3, {0x80, 0x06, 0x00, 0x03, 0x00, 0x00, 0x04, 0x00}) + ack;
    // This makes five rows, with the STALL as row 4. The answered sequence makes six, with the
    // string descriptor as row 4. The loop below depends on these positions.
    const std::vector<quint32> stalled = setup + token(0x69, 5, 0) + packet({0x1E});
    const std::vector<quint32> answered = setup + token(0x69, 5, 0) + data(0x4B, {0x04, 0x03, 0x09, 0x04}) + ack;
    const std::vector<quint32> status = token(0xE1, 5, 0) + data(0x4B, {}) + ack;
    // Since the bytes equal the real descriptor's, the payload cannot tell them apart. The decoder
    // has to go by address, endpoint, direction and transfer state.
    const std::vector<uint8_t> report = {0x04, 0x03, 0x09, 0x04};   // reads like the descriptor
    struct Case {
        const char *name;
        std::vector<quint32> words;   // the DATA rows after the request's setup data are no descriptor
    };
    std::vector<quint32> polls;
    // The stage field has 4 bits. A counter that simply wrapped would be back at 1 on the 17th
    // report and would decode it as a descriptor, so 20 reports reach that point.
    for (int i = 0; i < 20; ++i)   // more than the 16 stages a counter of 4 bits holds
        polls = polls + token(0x69, 5, 3) + data(i & 1 ? 0x4B : 0xC3, report) + ack;
    // Each sequence begins with the same GET_DESCRIPTOR request, so a descriptor type is pending,
    // or has just been answered, when the data under test arrives.
    const std::vector<Case> cases = {
        {"interrupt IN after a STALL", stalled + token(0x69, 5, 3) + data(0xC3, report) + ack},
        {"many interrupt reports", stalled + polls},
        {"interrupt IN on endpoint 3", answered + token(0x69, 5, 3) + data(0xC3, report) + ack},
        {"interrupt IN after status", answered + status + token(0x69, 5, 3) + data(0xC3, report) + ack},
        {"endpoint 0 of another device", stalled + token(0x69, 6, 0) + data(0xC3, report) + ack},
        {"endpoint 0 after a STALL", stalled + token(0x69, 5, 0) + data(0xC3, report) + ack},
        {"endpoint 0 after the status stage", answered + status + token(0x69, 5, 0) + data(0xC3, report) + ack},
        {"OUT data to endpoint 0", stalled + token(0xE1, 5, 0) + data(0xC3, report) + ack},
    };
    {
        Fixture f;
        // The genuine data stage has to decode first. Without this check, a decoder that never
        // recognised a descriptor would pass the cases below.
        f.capture(answered);
        ASSERT_EQ(f.store.Count(), 6);
        EXPECT_TRUE(f.detail(4).contains(QStringLiteral("String Descriptor:\n bLength(04)\n bDescriptorType(String)\n")))
            << f.detail(4).toStdString();
    }
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        f.capture(c.words);
        // Rows 0 and 1 are the SETUP token and the request data, which have a detail text of their
        // own.
        for (qint64 r = 2; r < f.store.Count(); ++r) {
            // Row 4 is a real descriptor just in sequences that begin with `answered`. The size
            // test comes first because std::equal would otherwise read past the end of a shorter
            // sequence.
            if (r == 4 && c.words.size() >= answered.size() && std::equal(answered.begin(), answered.end(), c.words.begin()))
                continue;   // the data stage
            // Tokens, handshakes and zero-length data packets have no payload after the 6-byte
            // prefix and so nothing to decode.
            if (f.row(r).data.size() <= 6)
                continue;
            const QString t = f.detail(r);
            EXPECT_FALSE(t.contains(QStringLiteral("Descriptor:"))) << r << "\n" << t.toStdString();
            EXPECT_TRUE(t.contains(QStringLiteral("[Raw Data]"))) << t.toStdString();
        }
    }
}

TEST(USB11Detail, SetupRequestTexts)
{
    // bmRequestType splits into bit 7 for direction, bits 5 and 6 for type, and the low bits for
    // recipient: C2 is device-to-host, type 2 Vendor, recipient 2 Endpoint. The request name
    // follows from bRequest alone, so 09 reads SET_CONFIGURATION even with type Class. The high
    // byte of wValue is named just for descriptor requests, and codes without a name leave that
    // line blank.
    struct Case {
        std::vector<quint8> setup;
        std::vector<const char *> texts;
    } cases[] = {
        {{0x00, 0x05, 0x05, 0x00, 0x00, 0x00, 0x00, 0x00},
         {"Direction(Host-to-device)", "Recipient(Device)", "bRequest(05):\n SET_ADDRESS\n", "\nwValue(0005)\n"}},
        {{0x21, 0x09, 0x00, 0x02, 0x00, 0x00, 0x01, 0x00},
         {"Type(Class)", "Recipient(Interface)", "SET_CONFIGURATION", "\nwValue(0200)\n", "wLength(0001)"}},
        {{0xC2, 0x0D, 0x00, 0x00, 0x34, 0x12, 0x00, 0x00},
         {"Type(Vendor)", "Recipient(Endpoint)", "bRequest(0D):\n \n", "wIndex(1234)"}},
        {{0xE4, 0x06, 0x00, 0x22, 0x00, 0x00, 0x40, 0x00},
         {"Type(Reserved)", "Recipient(Reserved)", "wValue(2200):\n Report\n"}},
        {{0x80, 0x07, 0x00, 0x0A, 0x00, 0x00, 0x40, 0x00}, {"SET_DESCRIPTOR", "\nwValue(0A00):\n\nwIndex"}},
        {{0x83, 0x00, 0x00, 0x00, 0x00, 0x00, 0x02, 0x00}, {"Recipient(Other)", "GET_STATUS"}},
    };
    for (const Case &c : cases) {
        const QByteArray payload(reinterpret_cast<const char *>(c.setup.data()), int(c.setup.size()));
        // The header 0x002D0008 means last PID SETUP, stage 0 and 8 bytes, which is what makes the
        // text treat the payload as a setup request.
        const QString t = Usb11DetailText(0x002D0008u, payload);
        for (const char *s : c.texts)
            EXPECT_TRUE(t.contains(QLatin1String(s))) << s << "\n" << t.toStdString();
    }
    // A setup stage of another length, or no payload: only the dump, or nothing.
    const QByteArray seven("\x80\x06\x00\x01\x00\x00\x12", 7);
    EXPECT_FALSE(Usb11DetailText(0x002D0007u, seven).contains(QStringLiteral("bmRequestType")));
    // The header's length field decides here: it says 0, so the text is empty although seven bytes
    // are passed.
    EXPECT_TRUE(Usb11DetailText(0x002D0000u, seven).isEmpty());
}

TEST(USB11Detail, DescriptorParts)
{
    // The context's high digit is the request, 6 to get and 7 to set a descriptor, and its low
    // digit the descriptor type. The expected texts show the conversions: MaxPower counts in units
    // of 2 mA, so 0x32 = 50 gives 100 mA. A0 sets D7 and D5 but not D6. Bit 7 of the endpoint
    // address means IN, so 83 is IN and 01 is OUT. A string's odd last byte is printed on its own.
    struct Case {
        quint8 context;
        int stage;
        std::vector<quint8> bytes;
        const char *text;
    } cases[] = {
        {0x62, 1, {0x09, 0x02, 0x22, 0x00, 0x01, 0x01, 0x00, 0xA0},
         "Configuration Descriptor:\n bLength(09)\n bDescriptorType(Configuration)\n wTotalLength(0022)\n"
         " bNumInterfaces(01)\n bConfigurationValue(01)\n iConfiguration(00)\n bmAttributes(A0)\n"
         "  D7(1):Reserved\n  D6(0):Self-powered\n  D5:(1):Remote Wakeup\n  D4..0:(00):Reserved\n"},
        {0x62, 2, {0x32, 0x09, 0x04}, "Configuration Descriptor:\n MaxPower(32) = 100 mA\n"},
        {0x63, 1, {0x04, 0x03, 0x09, 0x04}, "String Descriptor:\n bLength(04)\n bDescriptorType(String)\n wLANGID:409 \n"},
        {0x63, 2, {0x09, 0x04, 0x07}, " wLANGID:409 07 \n"},
        {0x64, 1, {0x09, 0x04, 0x00, 0x00, 0x01, 0x03, 0x01, 0x02},
         "Interface Descriptor:\n bLength(09)\n bDescriptorType(Interface)\n bInterfaceNumber(00)\n"
         " bAlternateSetting(00)\n bNumEndpoints(01)\n bInterfaceClass(03):HID (Human Interface Device)\n"
         " bInterfaceSubClass(01)\n bInterfaceProtocol(02):Keyboard\n"},
        {0x64, 1, {0x09, 0x04, 0x00, 0x00, 0x01, 0x04, 0x00, 0x07}, "bInterfaceClass(04):---\n"},
        {0x64, 1, {0x09, 0x04, 0x00, 0x00, 0x01, 0xDC, 0x00, 0x00}, "Diagnostic Device\n bInterfaceSubClass(00)\n bInterfaceProtocol(00):NONE\n"},
        {0x64, 1, {0x09, 0x04, 0x00, 0x00, 0x01, 0x00, 0x00, 0x05}, "bInterfaceClass(00):---\n bInterfaceSubClass(00)\n bInterfaceProtocol(05):Reserved\n"},
        {0x64, 2, {0x05}, "Interface Descriptor:\n iInterface(05)\n"},
        {0x65, 1, {0x07, 0x05, 0x83, 0x03, 0x04, 0x00, 0x0A},
         "Endpoint Descriptor:\n bLength(07)\n bDescriptorType(Endpoint)\n bEndpointAddress(83):IN\n"
         " bmAttributes(03):Interrupt\n wMaxPacketSize(0004)\n bInterval(0A)\n"},
        {0x75, 1, {0x07, 0x05, 0x01, 0x07, 0x40, 0x00, 0x00}, "bEndpointAddress(01):OUT\n bmAttributes(07):Resreved\n"},
    };
    for (const Case &c : cases) {
        const QByteArray payload(reinterpret_cast<const char *>(c.bytes.data()), int(c.bytes.size()));
        // Builds the same header that the Data cell carries. Context 62, stage 2 and three bytes
        // give 0x62692003.
        const quint32 h = quint32(c.context) << 24 | 0x69u << 16 | quint32(c.stage) << 12 | quint32(c.bytes.size());
        const QString t = Usb11DetailText(h, payload);
        EXPECT_TRUE(t.contains(QLatin1String(c.text))) << c.text << "\n" << t.toStdString();
    }
    // Stages without a part, and other requests, show the raw bytes only.
    const QByteArray eight(8, char(0x11));
    // The four headers are a device descriptor at stage 4, an endpoint descriptor at stage 2,
    // request 5, and descriptor type 8. None of them has a part to show, though the payload has a
    // full 8 bytes.
    for (quint32 h : {0x61694008u, 0x65692008u, 0x50691008u, 0x68691008u})
        EXPECT_FALSE(Usb11DetailText(h, eight).contains(QStringLiteral("Descriptor:"))) << std::hex << h;
}

TEST(USB11Decoder, ErrorsReachTheRow)
{
    // The first error that has a text wins: EOP with byte 1 stays although CRC-5 follows with byte
    // 2. Codes 6 and 7 have no text and do not take that place, so 7 followed by 2 still reads
    // "CRC-5", and 6 alone leaves an error-free row. An index equal to the number of bytes puts
    // the error on the end word.
    struct Case {
        std::vector<std::pair<int, int>> errors;   // (byte index the error comes with, code)
        std::vector<int> bytes;
        const char *text;
        int flag;
    } cases[] = {
        {{{1, 4}, {2, 2}}, {0x69, 0x85, 0x01}, "EOP", 0},
        {{{3, 3}}, {0xC3, 0x01, 0x00, 0x00}, "CRC-16", 0},
        {{{0, 1}}, {0x6D, 0x85, 0x01}, "PID", 0},
        {{{1, 5}}, {0x4B, 0x01}, "Bit Stuffing", 0},
        {{{1, 6}}, {0x5A}, "", 15},
        {{{0, 7}, {1, 2}}, {0xA5, 0x00, 0x10}, "CRC-5", 0},
        // ACK rows carry their error as NACK and STALL rows do.
        {{{1, 4}}, {0xD2}, "EOP", 0},
        {{{1, 4}}, {0x1E}, "EOP", 0},
        {{{1, 4}}, {0x3C}, "EOP", 0},
    };
    for (const Case &c : cases) {
        std::vector<quint32> w;
        // The loop runs one step past the last byte, and that extra step produces the end word.
        for (size_t i = 0; i <= c.bytes.size(); ++i) {
            int code = 0;
            for (const auto &e : c.errors)
                if (size_t(e.first) == i && code == 0)
                    code = e.second;
            const bool last = i == c.bytes.size();
            w.push_back(event(last ? 0 : c.bytes[i], i == 0, !last, last, code));
            for (const auto &e : c.errors)
                if (size_t(e.first) == i && e.second != code)
                    w.push_back(event(0, false, false, false, e.second));
        }
        Fixture f;
        f.capture(w);
        ASSERT_EQ(f.store.Count(), 1) << c.text;
        EXPECT_EQ(f.row(0).error, QLatin1String(c.text));
        // The flags follow the error text: 15 while it is empty and 0 as soon as there is one.
        EXPECT_EQ(f.store.At(0)->flags, c.flag) << c.text;
    }
}

TEST(USB11Decoder, PacketBounds)
{
    // 1024 bytes and a further byte: no row; the next packet starts cleanly.
    std::vector<int> big(1025, 0x11);
    // The limit of 1024 counts the PID byte, so this packet is one byte too long. The ACK after it
    // must still come out as the single row, with index 6.
    big[0] = 0xC3;
    {
        Fixture f;
        f.capture(packet(big) + packet({0xD2}));
        ASSERT_EQ(f.store.Count(), 1);
        EXPECT_EQ(f.row(0).pid, 6);
    }
    // The end bit with the 1024th byte: a row of 1021 payload bytes.
    {
        std::vector<quint32> w;
        // The last word carries a byte and the end bit together, so that byte must be stored
        // before the packet is closed. Of the 1024 bytes, one is the PID and two are the CRC,
        // which leaves 1021.
        for (int i = 0; i < 1024; ++i)
            w.push_back(event(i == 0 ? 0x4B : 0x22, i == 0, true, i == 1023));
        Fixture f;
        f.capture(w + packet({0xD2}));
        ASSERT_EQ(f.store.Count(), 2);
        EXPECT_EQ(f.row(0).data.size(), 6 + 1021);
        // 1021 is 0x3FD. The length has 12 bits across two bytes: the high digit 3 in the low half
        // of byte 3, whose upper half is the stage, and FD in byte 4.
        EXPECT_EQ(quint8(f.row(0).data[3]) & 0x0F, 3);
        EXPECT_EQ(quint8(f.row(0).data[4]), 0xFD);
    }
    // A packet without an end: emitted when the next one starts; its
    // children are not counted; one still open at the end gives no row.
    {
        Fixture f;
        f.capture(packet({0x69, 0x85, 0x01}, 0, false) + packet({0x5A}) + packet({0xD2}, 0, false));
        ASSERT_EQ(f.store.Count(), 2);
        // The fields come from the bytes gathered before the packet was cut off, so the address is
        // still decoded.
        EXPECT_EQ(f.row(0).address, 5);
        EXPECT_EQ(f.row(1).pid, 7);
        const PTC_STAT_LIST &t = f.tree();
        ASSERT_GE(t.size(), 3);
        // A packet is counted in its PID's node even if no end word comes, but in the node's
        // children just when one does. The cut-off IN therefore shows 1 here and 0 in the line
        // below.
        EXPECT_EQ(t[1].v2, 1);
        EXPECT_EQ(t[1].subList->at(0).v2, 0);   // IN "Frame" not counted
        EXPECT_EQ(t[2].subList->at(0).v2, 1);   // NACK "Frame"
    }
}

TEST(USB11Statistics, NodesPerPidAndChildren)
{
    Fixture f;
    f.capture(packet({0xA5, 0x01, 0x00}) + packet({0x69, 0x85, 0x01}) + packet({0xC3, 0x01, 0x02, 0x03, 0x00, 0x00}) +
              packet({0xD2}) + packet({0x69, 0x85, 0x01}) + packet({0x5A}) + packet({0x96, 0x01}));
    ASSERT_EQ(f.store.Count(), 7);
    const PTC_STAT_LIST &t = f.tree();
    // The first entry is the root. One node per PID byte follows, in the order in which the bytes
    // first appeared.
    ASSERT_EQ(t.size(), 7);
    EXPECT_STREQ(t[0].name, "USB1.1");
    EXPECT_EQ(t[0].childCount, 6);
    // The byte count leaves out the PID byte but includes the CRC: DATA0 has 3 payload bytes and 2
    // CRC bytes, so 5, and the two IN tokens have 2 each, so 4. `rows` lists the row numbers of
    // the node's packets.
    struct Node {
        const char *name;
        int pid, packets, bytes;
        std::vector<qint32> rows;
    } nodes[] = {{"SOF(Token)", 0xA5, 1, 2, {0}},      {"IN(Token)", 0x69, 2, 4, {1, 4}},
                 {"DATA0(Data)", 0xC3, 1, 5, {2}},     {"ACK(Handshake)", 0xD2, 1, 0, {3}},
                 {"NACK(Handshake)", 0x5A, 1, 0, {5}}, {"Invalid PID:96", 0x96, 1, 1, {6}}};
    for (int i = 0; i < 6; ++i) {
        const PTC_STAT &n = t[i + 1];
        EXPECT_STREQ(n.name, nodes[i].name);
        EXPECT_EQ(n.id, 2);
        EXPECT_EQ(n.v1, nodes[i].pid);
        EXPECT_EQ(n.v2, nodes[i].packets) << nodes[i].name;
        EXPECT_EQ(n.v3, nodes[i].bytes) << nodes[i].name;
        ASSERT_EQ(n.rows.size(), int(nodes[i].rows.size())) << nodes[i].name;
        for (size_t k = 0; k < nodes[i].rows.size(); ++k)
            EXPECT_EQ(n.rows.at(int(k)), nodes[i].rows[k]);
        ASSERT_TRUE(n.subList);
        ASSERT_EQ(n.subList->size(), 7);
        EXPECT_STREQ(n.subList->at(0).name, "Frame");
        EXPECT_STREQ(n.subList->at(6).name, "CRC16");
    }
    // Children (Frame, FrameNumber, Address, Endpoint, CRC5, Data, CRC16) packets counted.
    const std::vector<int> counts[6] = {{1, 1, 0, 0, 1, 0, 0}, {2, 0, 2, 2, 2, 0, 0}, {1, 0, 0, 0, 0, 1, 1},
                                        {1, 0, 0, 0, 0, 0, 0}, {1, 0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0, 0}};
    // Each node has the same seven children, and those that do not apply to its PID stay at 0. An
    // invalid PID counts in none of them, not even in Frame.
    for (int i = 0; i < 6; ++i)
        for (int k = 0; k < 7; ++k)
            EXPECT_EQ(t[i + 1].subList->at(k).v2, counts[i][size_t(k)]) << nodes[i].name << " child " << k;
    // The Data child counts the two CRC bytes as well, so it shows 5 for a payload of 3, and the
    // CRC16 child counts those two bytes again.
    EXPECT_EQ(t[3].subList->at(5).v3, 5);   // Data bytes
    EXPECT_EQ(t[3].subList->at(6).v3, 2);   // CRC16 bytes
    EXPECT_EQ(t[3].subList->at(5).rows.at(0), 2);
}

// Random packets of every PID kind (and PID bytes that are none), some of
// them cut off by the next packet's start, fed in random blocks while the
// tree is read after each block, and once more with a reset of the tree
// the page asks for between two packets: each node counts every packet of
// its PID byte from the reset on, and its children every one that ended,
// as a count taken packet by packet would.
TEST(USB11Statistics, TreeReadAnyTimeCountsEachPacketAsItCame)
{
    // Ten known PIDs and two bytes that are none. 96 and 00 share one index in the rows but have
    // to get separate nodes in the tree.
    const quint8 pids[] = {0xA5, 0x69, 0xE1, 0x2D, 0xC3, 0x4B, 0xD2, 0x5A, 0x1E, 0x3C, 0x96, 0x00};
    // The seed is fixed and the numbers are taken straight from the generator, so each run sees
    // the same packets and block sizes.
    std::mt19937 rng(11);
    struct Sent {
        quint8 pid;
        int bytes;   // after the PID byte
        bool ended;
    };
    std::vector<Sent> sent;
    std::vector<quint32> words;
    std::vector<size_t> packetEnds;   // the word after each packet
    for (int k = 0; k < 3000; ++k) {
        // A packet has 0 to 8 bytes after its PID, and about one in five is left without an end.
        // The last one is always ended, because a packet still open at the end gives no row and
        // the row count would fall short.
        const Sent p{pids[rng() % std::size(pids)], int(rng() % 9), k == 2999 || rng() % 5 != 0};
        std::vector<int> bytes{p.pid};
        for (int i = 0; i < p.bytes; ++i)
            bytes.push_back(int(rng() & 0xFF));
        const std::vector<quint32> w = packet(bytes, 0, p.ended);
        words.insert(words.end(), w.begin(), w.end());
        sent.push_back(p);
        packetEnds.push_back(words.size());
    }
    // The tree as a count packet by packet gives it, from packet `from` on.
    const auto expectCounted = [&](const PTC_STAT_LIST &t, size_t from) {
        // Nodes are expected in the order of first appearance counted from `from`, since a reset
        // starts the tree anew and may change that order.
        std::vector<quint8> order;
        for (size_t k = from; k < sent.size(); ++k)
            if (std::find(order.begin(), order.end(), sent[k].pid) == order.end())
                order.push_back(sent[k].pid);
        ASSERT_EQ(t.size(), int(order.size()) + 1);
        EXPECT_EQ(t[0].childCount, int(order.size()));
        for (size_t i = 0; i < order.size(); ++i) {
            const quint8 pid = order[i];
            const PTC_STAT &n = t[int(i) + 1];
            SCOPED_TRACE(n.name);
            // Children (Frame, FrameNumber, Address, Endpoint, CRC5, Data, CRC16) an ended packet counts.
            std::vector<int> kids;
            switch (pid) {
            case 0xA5: kids = {0, 1, 4}; break;
            case 0x69: case 0xE1: case 0x2D: kids = {0, 2, 3, 4}; break;
            case 0xC3: case 0x4B: kids = {0, 5, 6}; break;
            case 0xD2: case 0x5A: case 0x1E: case 0x3C: kids = {0}; break;
            default: break;
            }
            qint32 packets = 0, bytes = 0, ended = 0, frameBytes = 0, dataBytes = 0;
            QVector<qint32> rows, endedRows;
            for (size_t k = from; k < sent.size(); ++k) {
                if (sent[k].pid != pid)
                    continue;
                ++packets;
                bytes += sent[k].bytes;
                // Each packet here ends up as one row, so its index is also its row number. The
                // numbers go on counting across a reset of the tree, which is why the index is not
                // reduced by `from`.
                rows.append(qint32(k));
                if (sent[k].ended) {
                    ++ended;
                    // Frame takes the node's running byte total at the last ended packet. It
                    // includes cut-off packets before that one but none after it: sizes 3 ended, 5
                    // cut off, 2 ended give 10. Data adds up ended packets alone, 3 + 2 = 5.
                    frameBytes = bytes;
                    dataBytes += sent[k].bytes;
                    endedRows.append(qint32(k));
                }
            }
            EXPECT_EQ(n.v1, pid);
            EXPECT_EQ(n.v2, packets);
            EXPECT_EQ(n.v3, bytes);
            EXPECT_EQ(n.rows, rows);
            ASSERT_TRUE(n.subList);
            ASSERT_EQ(n.subList->size(), 7);
            for (int c = 0; c < 7; ++c) {
                const PTC_STAT &child = n.subList->at(c);
                const bool counts = std::find(kids.begin(), kids.end(), c) != kids.end();
                EXPECT_EQ(child.v2, counts ? ended : 0) << child.name;
                EXPECT_EQ(child.rows, counts ? endedRows : QVector<qint32>()) << child.name;
                qint32 v3 = 0;
                // Frame has a byte count just for PIDs with further children, so handshakes and
                // PRE stay at 0 even when random bytes follow them. CRC16 counts 2 for each ended
                // packet, however few bytes it had, and the remaining children count no bytes.
                if (counts && c == 0 && kids.size() > 1)
                    v3 = frameBytes;
                else if (counts && c == 5)
                    v3 = dataBytes;
                else if (counts && c == 6)
                    v3 = 2 * ended;
                EXPECT_EQ(child.v3, v3) << child.name;
            }
        }
    };
    const size_t resetAfter = 1700;   // packets before the page's reset
    for (bool reset : {false, true}) {
        SCOPED_TRACE(reset ? "reset between two packets" : "no reset");
        Fixture f;
        size_t at = 0;
        bool first = true, resetDone = false;
        while (at < words.size()) {
            // A block has 1 to 300 words, so it may stop inside a packet, even between a time word
            // and its event.
            size_t end = std::min(words.size(), at + 1 + rng() % 300);
            // The block that would reach the end of packet 1700 is cut off exactly there. A reset
            // in the middle of a packet would not match a count that starts at a whole packet.
            if (reset && !resetDone && at < packetEnds[resetAfter - 1] && end >= packetEnds[resetAfter - 1])
                end = packetEnds[resetAfter - 1];
            // The first block is fed with 3 and later ones with 2. The length is again in bytes,
            // four for each word.
            PAFeed(&f.ctx, words.data() + at, qint32((end - at) * 4), first ? 3 : 2);
            first = false;
            at = end;
            if (reset && !resetDone && at == packetEnds[resetAfter - 1]) {
                f.ctx.statResetRequest = 1;
                resetDone = true;
            }
            // The tree is read after each block, so any count that depended on when it was read
            // would show in the comparison at the end.
            ASSERT_TRUE(PAStatistics(&f.ctx, 0));
        }
        PAFeed(&f.ctx, nullptr, 0, 0);
        ASSERT_EQ(f.store.Count(), qint64(sent.size()));
        // A failed ASSERT inside the lambda leaves just the lambda, so the fatal failure has to be
        // caught here to stop the test.
        ASSERT_NO_FATAL_FAILURE(expectCounted(f.tree(), reset ? resetAfter : 0));
    }
}

TEST(USB11Filter, HiddenPidsOnly)
{
    // Hiding goes by PID index, not by kind: {4} hides DATA0 and leaves DATA1. With all ten known
    // PIDs hidden, the row with the invalid PID is still shown.
    struct Case {
        std::vector<int> hide;
        const char *shown;   // per row: SOF IN DATA0 ACK STALL DATA1 invalid
    } cases[] = {
        {{}, "1111111"},           {{8}, "1111011"}, {{4}, "1101111"},
        {{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, "0000001"},
    };
    for (const Case &c : cases) {
        Fixture f;
        f.capture(packet({0xA5, 0x01, 0x00}) + packet({0x69, 0x85, 0x01}) + packet({0xC3, 0x01, 0x00, 0x00}) +
                  packet({0xD2}) + packet({0x1E}) + packet({0x4B, 0x00, 0x00}) + packet({0x96}));
        quint8 *b = f.ctx.filter->Blob();
        b[FF::Enabled] = 1;
        // The hide flags are one byte per PID index, starting at Hide. They go straight into the
        // blob, and the next PARowPredicate call reads them there.
        for (int k : c.hide)
            b[FF::Hide + k] = 1;
        QString shown;
        for (qint64 r = 0; r < f.store.Count(); ++r)
            shown += PARowPredicate(&f.ctx, r, 0) ? QLatin1Char('1') : QLatin1Char('0');
        EXPECT_EQ(shown, QLatin1String(c.shown));
        // Not enabled: every row stays.
        b[FF::Enabled] = 0;
        for (qint64 r = 0; r < f.store.Count(); ++r)
            EXPECT_EQ(PARowPredicate(&f.ctx, r, 0), 1);
    }
}

TEST(USB11Param, DefaultsAndBlocks)
{
    // Bytes 109 and 110 follow the sample rate at either speed: 133 and 67 at 200 MHz, 66 and 33
    // at 100 MHz. Byte 111 follows the speed alone, 3 for full and 1 for low.
    struct Case {
        bool full;
        quint64 rate;
        quint32 bitRate;
        int dp, dn;
        quint8 b109, b110, b111;
    } cases[] = {
        {true, 200000000, 12000000, 0, 1, 133, 67, 3},
        {false, 100000000, 1500000, 3, 4, 66, 33, 1},
        {true, 100000000, 12000000, 14, 15, 66, 33, 3},
        {false, 200000000, 1500000, 0, 1, 133, 67, 1},
    };
    for (const Case &c : cases) {
        Fixture f;
        cUSB11Param *p = f.param();
        const quint8 *blob = p->Blob();
        // The defaults are read before any field is set. They are those of full speed: 200 MHz
        // sampling, 12 Mbit/s and Speed 1.
        EXPECT_EQ(PAGetLE<qint32>(blob, PAParam::Length), USB11ParamBlobSize);
        EXPECT_EQ(PAGetLE<qint32>(blob, PAParam::ProtocolId), USB11ProtocolId);
        EXPECT_EQ(PAGetLE<quint16>(blob, PAParam::ProbeThreshold), 1600);
        EXPECT_EQ(PAGetLE<quint16>(blob, PAParam::ChannelMask), 0x3FFF);
        EXPECT_EQ(p->GetSampleRate(), 200000000u);
        EXPECT_EQ(p->GetBitRate(), 12000000u);
        EXPECT_EQ(p->Field(P::Speed), 1);
        p->SetField(P::Speed, c.full ? 1 : 0);
        p->SetSampleRate(c.rate);
        p->SetBitRate(c.bitRate);
        p->SetField(P::DpChannel, c.dp);
        p->SetField(P::DnChannel, c.dn);
        quint8 *fw = nullptr;
        ASSERT_EQ(PABuildFwParam(&f.ctx, &fw), USB11FwParamSize);
        // The expected block starts as zeros and is compared as a whole, so a stray value in any
        // other byte fails too. The two lines are single-bit masks: channels 3 and 4 give 0x0008
        // and 0x0010.
        std::vector<quint8> expected(USB11FwParamSize, 0);
        PASetLE<quint16>(expected.data(), 0, quint16(1u << c.dp));
        PASetLE<quint16>(expected.data(), 2, quint16(1u << c.dn));
        expected[109] = c.b109;
        expected[110] = c.b110;
        expected[111] = c.b111;
        expected[112] = 0x40;
        EXPECT_EQ(std::vector<quint8>(fw, fw + USB11FwParamSize), expected) << c.rate << " " << c.full;
        delete[] fw;
        quint8 la[PADecodeSettingSize + 8];
        char label[32] = {};
        ASSERT_EQ(PALaConfigBlocks(&f.ctx, la, sizeof(la), nullptr, label), 1);
        EXPECT_STREQ(label, "USB1.1");
        EXPECT_EQ(la[0], 1);
        EXPECT_EQ(PAGetLE<quint32>(la, 5), 0x5396BACDu);
        EXPECT_EQ(PAGetLE<quint32>(la, 9), 0x00872190u);
        EXPECT_EQ(la[129], 1);
        EXPECT_EQ(PAGetLE<quint16>(la, 130), c.full ? 5 : 3);
        // Unlike the firmware block, this one holds the plain channel numbers, not masks.
        EXPECT_EQ(PAGetLE<quint16>(la, 134), c.dp);
        EXPECT_EQ(PAGetLE<quint16>(la, 136), c.dn);
        EXPECT_EQ(PAGetLE<quint16>(la, 390), 2);
        quint8 small[100];
        // A buffer too small for one block yields 0 blocks, and the label pointer may be null.
        EXPECT_EQ(PALaConfigBlocks(&f.ctx, small, sizeof(small), nullptr, nullptr), 0);
    }
    // A stored blob with channels and a shift out of range is brought back.
    Fixture f;
    quint8 blob[USB11ParamBlobSize];
    // Starts from a valid blob, so the three fields changed next are the sole reason for any
    // correction.
    std::memcpy(blob, f.param()->Blob(), sizeof(blob));
    PASetLE<qint32>(blob, P::DpChannel, 40);
    PASetLE<qint32>(blob, P::FwShift, 31);
    PASetLE<qint32>(blob, P::Speed, 7);
    // Values out of range do not make the call fail. The blob is accepted, and the fields are then
    // corrected to channel 0, shift 6 and full speed.
    ASSERT_TRUE(PASetParam(&f.ctx, blob, sizeof(blob)));
    EXPECT_EQ(f.param()->Field(P::DpChannel), 0);
    EXPECT_EQ(f.param()->Field(P::FwShift), 6);
    EXPECT_EQ(f.param()->Field(P::Speed), 1);
}
