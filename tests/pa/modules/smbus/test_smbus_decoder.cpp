// The SMBus decoder on SMBus transactions: the rows of each protocol shape,
// PEC verdicts, device values, conditions, the segment limit and the
// statistics the rows are counted in.

#include "SMBusTestBus.h"

#include "pa/framework/ProtocolRegistry.h"
#include "pa/modules/smbus/SMBusModule.h"
#include "sim/pa/I2CWords.h"

#include "pa/modules/common/SmbusCrc8.h"

#include <gtest/gtest.h>

#include <vector>

using namespace pa::modules::smbus;
using smbustest::Bus;
using smbustest::Fixture;

namespace {

struct Row {
    const char *status, *address, *rw, *command, *count, *data, *ascii, *pec, *error, *info;
    int colour;
};

struct Case {
    const char *name;
    bool pec;
    int mode;
    Bus bus;
    std::vector<Row> rows;
};

QString addressText(const Fixture &f, qint64 row)
{
    const QVariant v = f.value(row, SMBusCell::Address);
    if (!v.isValid())
        return QString();
    const qint64 a = v.toLongLong();
    return QString::asprintf("%02X%s", unsigned(a & 0xFF), (a >> 24) & 1 ? "*" : "");
}

void expectRows(const Case &c)
{
    Fixture f;
    f.setPec(c.pec);
    f.setMode(c.mode);
    f.capture(c.bus);
    ASSERT_EQ(f.rows(), qint64(c.rows.size())) << c.name;
    for (size_t i = 0; i < c.rows.size(); ++i) {
        const Row &r = c.rows[i];
        const qint64 k = qint64(i);
        SCOPED_TRACE(std::string(c.name) + " row " + std::to_string(i));
        EXPECT_EQ(f.status(k, SMBusCell::Status), QLatin1String(r.status));
        EXPECT_EQ(addressText(f, k), QLatin1String(r.address));
        EXPECT_EQ(f.status(k, SMBusCell::RW), QLatin1String(r.rw));
        EXPECT_EQ(f.cell(k, SMBusCell::Command), QLatin1String(r.command));
        EXPECT_EQ(f.cell(k, SMBusCell::ByteCount), QLatin1String(r.count));
        EXPECT_EQ(f.data(k), QLatin1String(r.data));
        EXPECT_EQ(f.cell(k, SMBusCell::Ascii), QLatin1String(r.ascii));
        EXPECT_EQ(f.cell(k, SMBusCell::Pec), QLatin1String(r.pec));
        EXPECT_EQ(f.cell(k, SMBusCell::Error), QLatin1String(r.error));
        EXPECT_EQ(f.cell(k, SMBusCell::Information), QLatin1String(r.info));
        EXPECT_EQ(f.colour(k), r.colour);
    }
}

Bus batteryReadWord(std::initializer_list<int> tail)
{
    Bus b;
    b.start().bytes({0x16, 0x09}).restart().bytes({0x17}).bytes(tail).stop();
    return b;
}

} // namespace

TEST(SMBusDecoder, ProtocolShapesGiveTheirRows)
{
    std::vector<Case> cases;
    {
        Bus b;
        b.start().bytes({0x40, 0x10, 0x34, 0x12}).stop();
        cases.push_back({"write word", false, 0, b,
                         {{"Start", "20", "Wr", "10", "", "34 12", "4.", "", "", " ", 3}}});
    }
    cases.push_back({"battery read word", false, 0, batteryReadWord({0x10, -0x2E}),
                     {{"Start", "0B", "Wr", "Voltage (09)", "", "", "", "", "", " ", 3},
                      {"Repeat Start", "0B", "Rd", "", "", "10 2E*", "..", "", "", "11792 mV", 2}}});
    cases.push_back({"battery read word, right PEC", true, 0, batteryReadWord({0x10, 0x2E, -0xF6}),
                     {{"Start", "0B", "Wr", "Voltage (09)", "", "", "", "", "", " ", 3},
                      {"Repeat Start", "0B", "Rd", "", "", "10 2E", "..", "F6*", "", "11792 mV", 2}}});
    cases.push_back({"battery read word, wrong PEC", true, 0, batteryReadWord({0x10, 0x2E, 0xF7}),
                     {{"Start", "0B", "Wr", "Voltage (09)", "", "", "", "", "", " ", 3},
                      {"Repeat Start", "0B", "Rd", "", "", "10 2E", "..", "F7", "PEC", "11792 mV", 0}}});
    {
        Bus b;
        b.start().bytes({0x40, 0x20, 0x03, 0x41, 0x42, 0x43, 0x7A}).stop();
        cases.push_back({"block write with PEC", true, 0, b,
                         {{"Start", "20", "Wr", "20", "3", "41 42 43", "ABC", "7A", "", " ", 3}}});
    }
    {
        Bus b;
        b.start().bytes({0x40, 0x20, 0x11, 0x22, 0x33, 0x44}).stop();
        cases.push_back({"write 32", false, 0, b,
                         {{"Start", "20", "Wr", "20", "", "11 22 33 44", ".\"3D", "", "", " ", 3}}});
    }
    {
        Bus b;
        b.start().bytes({0x40, 0x20}).restart().bytes({0x41, 0x03, 0x61, 0x62, 0x63}).stop();
        cases.push_back({"block read", false, 0, b,
                         {{"Start", "20", "Wr", "20", "", "", "", "", "", " ", 3},
                          {"Repeat Start", "20", "Rd", "", "3", "61 62 63", "abc", "", "", " ", 2}}});
    }
    {
        Bus b;
        b.start().bytes({0x40, 0x20}).restart().bytes({0x41, 0x11, 0x22, 0x33, 0x44}).stop();
        cases.push_back({"read 32", false, 0, b,
                         {{"Start", "20", "Wr", "20", "", "", "", "", "", " ", 3},
                          {"Repeat Start", "20", "Rd", "", "", "11 22 33 44", ".\"3D", "", "", " ", 2}}});
    }
    {
        Bus b;
        b.start().bytes({0x40, 0x30, 0x02, 0x01, 0x02}).restart().bytes({0x41, 0x02, 0x0A, 0x0B}).stop();
        cases.push_back({"block write-block read process call", false, 0, b,
                         {{"Start", "20", "Wr", "30", "2", "01 02", "..", "", "", " ", 3},
                          {"Repeat Start", "20", "Rd", "", "2", "0A 0B", "..", "", "", " ", 2}}});
    }
    {
        Bus b;
        b.start().bytes({0x40, 0x30, 0x34, 0x12}).restart().bytes({0x41, 0x78, 0x56}).stop();
        cases.push_back({"process call", false, 0, b,
                         {{"Start", "20", "Wr", "30", "", "34 12", "4.", "", "", " ", 3},
                          {"Repeat Start", "20", "Rd", "", "", "78 56", "xV", "", "", " ", 2}}});
    }
    {
        Bus b;
        b.start().bytes({0x41, 0x5A}).stop().start().bytes({0x40, 0x5A}).stop();
        cases.push_back({"receive byte, send byte", false, 0, b,
                         {{"Start", "20", "Rd", "", "", "5A", "Z", "", "", " ", 2},
                          {"Start", "20", "Wr", "", "", "5A", "Z", "", "", " ", 3}}});
    }
    {
        Bus b;
        b.start().bytes({-0x40}).stop();
        cases.push_back({"quick command", false, 0, b, {{"Start", "20*", "Wr", "", "", "", "", "", "", "", 3}}});
    }
    {
        Bus b;
        b.start().bytes({0x10, 0x00}).stop().start().bytes({0x18, 0x00}).stop().start().bytes({0xC2, 0x00}).stop();
        b.start().bytes({0x00, 0x00}).stop().start().bytes({0x01, 0x00}).stop();
        cases.push_back({"address classes", false, 0, b,
                         {{"Start", "08", "Wr", "", "", "00", ".", "", "", "SMBus Host", 3},
                          {"Start", "0C", "Wr", "", "", "00", ".", "", "", "SMBus Alert Response Address", 3},
                          {"Start", "61", "Wr", "", "", "00", ".", "", "", "SMBus Device Default Address", 3},
                          {"Start", "00", "Wr", "", "", "00", ".", "", "", "General Call Address", 3},
                          {"Start", "00", "Rd", "", "", "00", ".", "", "", "START byte", 2}}});
    }
    {
        Bus b;
        b.start().bytes({0xA0, 0x02}).restart().bytes({0xA1, 0x0B}).stop();
        cases.push_back({"8-bit mode, SPD read byte", false, 1, b,
                         {{"Start", "A0", "Wr", "Key Byte/DRAM Device Type (02)", "", "", "", "", "", " ", 3},
                          {"Repeat Start", "A1", "Rd", "", "", "0B", ".", "", "", "DDR3 SDRAM", 2}}});
    }
    {
        // BatteryMode write with INTERNAL_CHARGE_CONTROLLER and ALARM_MODE; then a read.
        Bus b;
        b.start().bytes({0x16, 0x03, 0x01, 0x20}).stop();
        b.start().bytes({0x16, 0x03}).restart().bytes({0x17, 0x01, 0x20}).stop();
        cases.push_back({"BatteryMode write and read", false, 0, b,
                         {{"Start", "0B", "Wr", "BatteryMode (03)", "", "01 20", ". ", "", "", "INTERNAL_CHARGE_CONTROLLER", 3},
                          {"", "", "", "", "", "", "", "", "", "ALARM_MODE", 3},
                          {"", "", "", "", "", "", "", "", "", "(Unit:bitflags)", 3},
                          {"Start", "0B", "Wr", "BatteryMode (03)", "", "", "", "", "", " ", 3},
                          {"Repeat Start", "0B", "Rd", "", "", "01 20", ". ", "", "", "INTERNAL_CHARGE_CONTROLLER ALARM_MODE (Unit:bitflags)", 2}}});
    }
    {
        Bus b;
        b.start().condition(13).bytes({0x40, 0x10, 0x34}).stop();
        b.start().bytes({0x40, 0x10}).condition(14).bytes({0x34}).stop();
        b.start().bytes({0x40}).condition(12).bytes({0x10, 0x34}).stop();
        cases.push_back({"clock-stretching conditions, PEC off", false, 0, b,
                         {{"Start", "20", "Wr", "10", "", "34", "4", "", "", "Clock Stretching", 3},
                          {"Start", "20", "Wr", "10", "", "34", "4", "", "Clock Stretching Timeout", " ", 0},
                          {"Start", "20", "Wr", "10", "", "34", "4", "", "Clock Stretching Position Violation", " ", 0}}});
    }
    {
        // A condition code of the PEC family with PEC off is ignored.
        Bus b;
        b.start().bytes({0x40, 0x10}).condition(1).bytes({0x34}).stop();
        cases.push_back({"condition 1 with PEC off", false, 0, b,
                         {{"Start", "20", "Wr", "10", "", "34", "4", "", "", " ", 3}}});
    }
    for (const Case &c : cases)
        expectRows(c);
}

TEST(SMBusDecoder, SegmentOfTheLimitEndedByStopIsDropped)
{
    for (int n : {1023, 1024}) {
        Fixture f;
        Bus b;
        b.start();
        b.bytes({0x40});
        for (int i = 1; i < n; ++i)
            b.bytes({0x55});
        b.stop();
        f.capture(b);
        EXPECT_EQ(f.rows(), n == 1024 ? 0 : 1) << n;
        EXPECT_EQ(f.decoder()->DroppedSegments(), n == 1024 ? 1 : 0) << n;
    }
    // The decode call of the word that finds the segment full reports false.
    Fixture f;
    Bus b;
    b.start();
    for (int i = 0; i < 1024; ++i)
        b.bytes({0x40});
    f.decoder()->BeginDecode(0, false);
    ASSERT_TRUE(f.decoder()->SetInput(b.words.data(), qint64(b.words.size() * 4)));
    bool allTrue = true;
    while (f.decoder()->NextEvent())
        allTrue = allTrue && f.decoder()->OnEvent();
    EXPECT_TRUE(allTrue);
    Bus tail;
    tail.stop();
    ASSERT_TRUE(f.decoder()->SetInput(tail.words.data(), qint64(tail.words.size() * 4)));
    ASSERT_TRUE(f.decoder()->NextEvent());
    EXPECT_FALSE(f.decoder()->OnEvent());
}

TEST(SMBusDecoder, PecRunsOverRepeatedStartsAndStreamsWithoutStartStayFlat)
{
    // The same verdicts as a CRC over every byte since the START.
    const std::vector<std::vector<int>> transactions = {
        {0x16, 0x09, -1, 0x17, 0x10, 0x2E}, {0x16, 0x0D, -1, 0x17, 0x50, 0x00},
        {0xB0, 0x8B, -1, 0xB1, 0x00, 0x0C}, {0x40, 0x20, 0x03, 0x41, 0x42, 0x43}};
    for (const auto &t : transactions) {
        for (bool right : {true, false}) {
            std::vector<quint8> all;
            for (int b : t)
                if (b >= 0)
                    all.push_back(quint8(b));
            const quint8 pec = quint8(pa::modules::common::SmbusPec(all.data(), int(all.size())) ^ (right ? 0 : 0x01));
            Fixture f;
            f.setPec(true);
            Bus b;
            b.start();
            for (int x : t) {
                if (x < 0)
                    b.restart();
                else
                    b.bytes({x});
            }
            b.bytes({pec}).stop();
            f.capture(b);
            ASSERT_GE(f.rows(), 1);
            EXPECT_EQ(f.cell(f.rows() - 1, SMBusCell::Error), right ? QString() : QStringLiteral("PEC"));
        }
    }
}

TEST(SMBusDecoder, StatisticsCountSegments)
{
    Fixture f;
    Bus b;
    b.start().bytes({0x16, 0x09, 0x10, 0x2E}).stop();
    b.start().bytes({0x16, 0x0D, 0x50, 0x00}).stop();
    b.start().bytes({-0x17, 0x42}).stop();
    f.capture(b);
    const PTC_STAT_LIST tree = f.stat()->Snapshot();
    ASSERT_EQ(tree.size(), 4);
    EXPECT_STREQ(tree[0].name, "SMBus Bus");
    EXPECT_EQ(tree[0].childCount, 1);
    EXPECT_STREQ(tree[1].name, "7 bit Address: 0B");
    EXPECT_EQ(tree[1].v2, 3);
    EXPECT_EQ(tree[1].v3, 7);
    EXPECT_EQ(tree[2].v2, 1);   // Read
    EXPECT_EQ(tree[2].v3, 1);
    EXPECT_EQ(tree[3].v2, 2);   // Write
    EXPECT_EQ(tree[3].v3, 6);
    const PTC_STAT_LIST &d = *tree[1].subList;
    EXPECT_EQ(d[1].v3, 9);   // ACK
    EXPECT_EQ(d[2].v3, 2);
    EXPECT_EQ(d[3].v3, 7);
    EXPECT_EQ(d[4].v3, 1);   // NACK
    EXPECT_EQ(d[5].v3, 1);
    EXPECT_EQ(d[6].v3, 0);
    EXPECT_EQ(d[0].v2, 3);   // Acknowledgement
    EXPECT_EQ(d[0].v3, 10);
    EXPECT_EQ(d[7].v2, 3);   // Length
    EXPECT_EQ(d[7].v3, 7);
    EXPECT_EQ(d[8].v2, 3);   // <= 16
    EXPECT_EQ(d[8].v3, 7);
    // The first segment counts with row 1, as does the second.
    ASSERT_GE(tree[1].rows.size(), 3);
    EXPECT_EQ(tree[1].rows.at(0), 1);
    EXPECT_EQ(tree[1].rows.at(1), 1);
    EXPECT_EQ(tree[1].rows.at(2), 2);
}
