// The Tunnel Report of the LTPI decoder: I2C transactions rebuilt from the
// relay codes of both lanes, the link-training checker, the data-channel
// transactions, the NL GPIO vector, the UART reconstruction and the link
// counters, each from frames as the link sends them.

#include "pa/framework/PAReportRecord.h"
#include "pa/framework/ProtocolRegistry.h"
#include "pa/modules/ltpi/LTPIModule.h"
#include "sim/pa/LtpiWords.h"

#include "LtpiFixture.h"

using namespace ltpitest;
using namespace simpa;

namespace {

// Relay code pairs (lane 0, lane 1) of one I2C channel, each sent as a lane-0
// Default I/O frame and then a lane-1 one.
struct I2cScript {
    // The first number of a pair goes out on lane 0 and the second on lane 1. The builder methods
    // below only append here, so one script can hold several transactions in a row; put() turns
    // the list into frames without emptying it.
    std::vector<std::pair<int, int>> pairs;
    void idle() { pairs.push_back({0, 0}); }
    void start() { pairs.push_back({1, 2}); }
    void stop() { pairs.push_back({3, 4}); }
    // A bit driven by the controller (lane 0) or the target (lane 1).
    void bit(int b, bool target)
    {
        // A bit takes two pairs, because the side that receives first answers with 5 and then goes
        // back to the neutral 0 while the sender holds its code. Controller bit 1 gives {7, 5},
        // {7, 0}; controller bit 0 gives {6, 5}, {6, 0}.
        if (!target) {
            pairs.push_back({6 + b, 5});
            pairs.push_back({6 + b, 0});
        } else {
            // Lane 0 keeps "Data Received" between the target's bits: a
            // neutral lane-1 code clears the bit, the next data code sets one.
            pairs.push_back({5, 6 + b});
            // The second pair changes lane 1 only. Without it two equal target bits in a row, such
            // as the zeros of 0x10, would repeat the same pair and could not be told apart.
            pairs.push_back({5, 0});
        }
    }
    // Sends the lowest `bits` bits of v, highest first. An address uses 7 bits, so byte(0x50, 7,
    // false) sends 1 0 1 0 0 0 0 and leaves the R/W bit to the caller; a data byte uses 8.
    void byte(int v, int bits, bool target)
    {
        for (int i = bits - 1; i >= 0; --i)
            bit((v >> i) & 1, target);
    }
    // nackAt counts the acknowledge bits from the address: -1 acknowledges everything, 0 refuses
    // the address and n refuses data[n - 1]. So nackAt = 2 with {0xAA, 0xBB} is reported as "NACK
    // at data[1]". A NACK does not cut the script short: data bytes that were passed in are still
    // sent, and STOP follows in either case.
    void write(int address, const std::vector<int> &data, int nackAt = -1)
    {
        start();
        byte(address, 7, false);
        // R/W bit 0 marks a write. The controller sends it, while the acknowledge bit after it
        // comes from the target, hence the change of the `target` argument.
        bit(0, false);
        bit(nackAt == 0 ? 1 : 0, true);
        for (size_t i = 0; i < data.size(); ++i) {
            byte(data[i], 8, false);
            bit(nackAt == int(i) + 1 ? 1 : 0, true);
        }
        stop();
        idle();
    }
    void read(int address, const std::vector<int> &data)
    {
        start();
        byte(address, 7, false);
        bit(1, false);
        bit(0, true);
        for (size_t i = 0; i < data.size(); ++i) {
            byte(data[i], 8, true);
            // In a read the controller acknowledges the data, with 0 after the bytes before the
            // last one and 1 after the last. That closing 1 is the normal end of a read and is
            // expected as "NACK(end, normal)" with status OK, not as an error.
            bit(i + 1 == data.size() ? 1 : 0, false);
        }
        stop();
        idle();
    }
    // Into the fixture on channel `channel`, from t; answers the end time.
    uint64_t put(Fixture &fx, int channel, uint64_t t) const
    {
        // One counter runs over both lanes, so lane 0 carries 0, 2, 4 ... and lane 1 carries 1, 3,
        // 5 ...; it starts again at 0 with a new call and wraps after 255. A pair takes two frame
        // times, lane 0 first, which is also the order in which the decoder gets the codes.
        uint8_t fc = 0;
        for (const auto &p : pairs) {
            for (int lane = 0; lane < 2; ++lane) {
                LtpiDefaultIo io;
                io.frameCounter = fc++;
                const int code = lane == 0 ? p.first : p.second;
                // Two channels share a byte, the even one in the low four bits and the odd one in
                // the high four. Channel 2 therefore lands in the low half of i2c[1]; the other
                // channels stay at the values of a default LtpiDefaultIo.
                io.i2c[channel / 2] = uint8_t((channel % 2) ? code << 4 : code);
                fx.frame(lane, t, LtpiDefaultIoFrame(io));
                t += kFrame;
            }
        }
        return t;
    }
};

// Builds a training frame by its place in the sequence: 0 Link Detect, 1 Link Speed, 2 Advertise,
// 3 Configure, 4 Accept. b2 to b4 matter for kinds 0 and 1 only. Advertise starts with 0x34, 0x12,
// low byte first, which the Link row shows as platform 0x1234. For the last two the subtype is
// kind - 2, so 3 gives 1 and 4 gives 2.
std::vector<uint8_t> training(int kind, uint8_t b2 = 0x10, uint8_t b3 = 0x08, uint8_t b4 = 0x00)
{
    switch (kind) {
    case 0: return LtpiFrame(kLtpiK285, 0, {b2, b3, b4});
    case 1: return LtpiFrame(kLtpiK285, 1, {b2, b3, b4});
    case 2: return LtpiFrame(kLtpiK286, 0, {0x34, 0x12, 0x00, 0x07, 0x40, 0x00, 0x3F, 0x00, 0x6A});
    default:
        // Configure / Accept: default capabilities, GPIO + I2C + UART, 64 NL GPIOs, 115200 baud.
        return LtpiFrame(kLtpiK286, uint8_t(kind - 2), {0x00, 0x07, 0x40, 0x00, 0x3F, 0x00, 0x6A});
    }
}

} // namespace

TEST(LtpiI2c, Transactions)
{
    struct Case {
        const char *name;
        int mode;   // tunnel mode
        void (*script)(I2cScript &);
        QStringList want;
    };
    // The ACK event count includes the address: a write of two bytes has 3 events and a read of
    // three bytes has 4. Mode 1 gives one row per transaction. Mode 2 puts the rows of the
    // address, the data bytes and the STOP in front of that same row, so the summary comes last.
    const Case cases[] = {
        {"write with ACKs", 1, [](I2cScript &s) { s.idle(); s.write(0x50, {0x01, 0x02}); },
         {"I2C0|C->T|Write|S | 0X50 W | [01 02] | P|OK | ACK | 2 data bytes | STOP | 3 ACK events"}},
        {"NACK at the address", 1, [](I2cScript &s) { s.idle(); s.write(0x51, {}, 0); },
         {"I2C0|C->T|Write|S | 0X51 W | P|ERROR | NACK at address | 0 data bytes | STOP | 1 ACK event"}},
        {"NACK at the second byte", 1, [](I2cScript &s) { s.idle(); s.write(0x22, {0xAA, 0xBB}, 2); },
         {"I2C0|C->T|Write|S | 0X22 W | [AA BB] | P|ERROR | NACK at data[1] | 2 data bytes | STOP | 3 ACK events"}},
        {"read ends with the controller's NACK", 1, [](I2cScript &s) { s.idle(); s.read(0x50, {0x10, 0x20, 0x30}); },
         {"I2C0|T->C|Read|S | 0X50 R | [10 20 30] | P|OK | NACK(end, normal) | 3 data bytes | STOP | 4 ACK events"}},
        {"repeated START", 1,
         [](I2cScript &s) {
             // Spelled out by hand, since write() would end with a STOP. Here the START inside
             // read() follows the acknowledge of the data byte directly, so the first transaction
             // must close with "Sr" and the second one begin at the same point.
             s.idle();
             s.start();
             s.byte(0x50, 7, false);
             s.bit(0, false);
             s.bit(0, true);
             s.byte(0x00, 8, false);
             s.bit(0, true);
             s.read(0x50, {0x42});
         },
         {"I2C0|C->T|Write|S | 0X50 W | [00] | Sr|OK | ACK | 1 data byte | Repeated START | 2 ACK events",
          "I2C0|T->C|Read|S | 0X50 R | [42] | P|OK | NACK(end, normal) | 1 data byte | STOP | 2 ACK events"}},
        {"per-event rows of a write", 2, [](I2cScript &s) { s.idle(); s.write(0x50, {0x01, 0x02}); },
         {"I2C0|C->T|Address|S | 0X50 W|OK | ACK", "I2C0|C->T|Data[0]|0X01|OK | ACK", "I2C0|C->T|Data[1]|0X02|OK | ACK",
          "I2C0|Bus|STOP|P|OK | transaction boundary",
          "I2C0|C->T|Write|S | 0X50 W | [01 02] | P|OK | ACK | 2 data bytes | STOP | 3 ACK events"}},
    };
    for (const Case &c : cases) {
        Fixture fx;
        // The mode is set before frames go in, and a new Fixture for each case keeps rows and
        // decoder state of one case out of the next.
        fx.set(LTPIField::TunnelMode, c.mode);
        I2cScript s;
        c.script(s);
        s.put(fx, 0, 0);
        fx.capture();
        EXPECT_EQ(fx.tunnelRowsOf(QStringLiteral("I2C0")), c.want) << c.name;
    }
}

TEST(LtpiI2c, ChannelTwoAndTheStatistics)
{
    Fixture fx;
    I2cScript s;
    s.idle();
    s.write(0x50, {0x01, 0x02});
    // Channel 2 uses another byte of the frame than channel 0, so the row name I2C2 shows that the
    // decoder takes the right four bits.
    s.put(fx, 2, 0);
    fx.capture();
    const QStringList rows = fx.tunnelRowsOf(QStringLiteral("I2C2"));
    ASSERT_EQ(rows.size(), 1);
    // Counted under the channel and its event.
    const PTC_STAT_LIST tree = fx.stat(1)->Tree();
    QStringList names;
    // A node becomes "name=count", so one contains() checks both the label and its number. A count
    // of 2 would give "Write=2" and fail.
    for (const PTC_STAT &x : tree)
        names << QString::fromUtf8(x.name) + QLatin1Char('=') + QString::number(x.v2);
    EXPECT_TRUE(names.contains(QStringLiteral("I2C2=1"))) << names.join(QLatin1Char(',')).toStdString();
    EXPECT_TRUE(names.contains(QStringLiteral("Write=1"))) << names.join(QLatin1Char(',')).toStdString();
    // The transaction page of the row.
    for (qint64 r = 0; r < fx.rows2(); ++r)
        if (fx.tunnel(r).startsWith(QLatin1String("I2C2|"))) {
            QString html;
            ASSERT_TRUE(ltpiDetailHtml(fx.decoder(), &fx.store2, QByteArray(), r, html));
            EXPECT_TRUE(html.contains(QLatin1String("<b>I2C2 &middot; C-&gt;T &middot; Write</b>"))) << html.toStdString();
            // The wire byte is the 7-bit address shifted up by one with the R/W bit below it: 0x50
            // << 1 | 0 = 0xA0.
            EXPECT_TRUE(html.contains(QLatin1String("<td style='color:#555;'>WIRE ADDRESS BYTE 0XA0</td>"))) << html.toStdString();
            EXPECT_TRUE(html.contains(QLatin1String("<td style='color:#555;'>3 ACK events</td>")));
        }
}

TEST(LtpiTraining, AttemptsAndTheirRows)
{
    struct Case {
        const char *name;
        int linkSpeedFrames;   // on lane 0
        uint64_t advertiseToConfigure;
        bool operational;
        const char *want;   // the Link row's event and status ("Link Up|" for no issue)
    };
    // The cases sit on both sides of two limits. On lane 0, 254 Link Speed frames pass and 255 are
    // reported as a timeout; Configure exactly 1000 us after Advertise passes and 999 us is
    // reported. Both findings leave the event at Link Up and only fill the status; a missing
    // operational frame turns the event into Link Fail.
    const Case cases[] = {
        {"clean training", 1, 1000 * kUs, true, "Link Up|"},
        {"254 Link Speed frames", 254, 1000 * kUs, true, "Link Up|"},
        {"255 Link Speed frames", 255, 1000 * kUs, true, "Link Up|Link Speed timeout (255 frames)"},
        {"Configure 0.999 ms after Advertise", 1, 999 * kUs, true, "Link Up|Advertise shorter than 1 ms before Configure"},
        {"no Operational", 1, 1000 * kUs, false, "Link Fail|No Operational before end of capture"},
    };
    for (const Case &c : cases) {
        Fixture fx;
        uint64_t t = 0;
        // Sends the same frame on lane 0 and, one frame time later, on lane 1, and moves t past
        // both. The lanes never overlap in time, so times in the capture keep rising.
        auto both = [&](const std::vector<uint8_t> &f) {
            fx.frame(0, t, f);
            fx.frame(1, t + kFrame, f);
            t += 2 * kFrame;
        };
        both(training(0));
        for (int i = 0; i < c.linkSpeedFrames; ++i) {
            fx.frame(0, t, training(1));
            t += kFrame;
        }
        // Lane 1 sends a single Link Speed frame in all the cases, so the count that reaches the
        // limit is that of lane 0 alone.
        fx.frame(1, t, training(1));
        t += kFrame;
        const uint64_t advertise = t;
        both(training(2));
        // Sets t anew instead of adding to it: both() has already moved t two frames on, and the
        // distance has to be measured from the start of the first Advertise frame to that of the
        // first Configure frame.
        t = advertise + c.advertiseToConfigure;
        both(training(3));
        both(training(4));
        // both() leaves t one frame after the start of the lane-1 frame, so this is the start time
        // of the Accept frame on lane 1, the last one when no operational frame follows. The Link
        // Fail row must carry that time.
        const uint64_t last = t - kFrame;
        if (c.operational)
            both(LtpiDefaultIoFrame({}));
        fx.capture();
        const QStringList link = fx.tunnelRowsOf(QStringLiteral("Link"));
        ASSERT_EQ(link.size(), 1) << c.name;
        const QStringList parts = link[0].split(QLatin1Char('|'));
        // Part 2 is the event and the last part the status. A clean training has an empty status,
        // which is why the wanted text ends in a bare "|".
        EXPECT_EQ(parts[2] + QLatin1Char('|') + parts.mid(parts.size() - 1).join(QString()), QLatin1String(c.want))
            << c.name << ": " << link[0].toStdString();
        if (c.operational) {
            EXPECT_TRUE(link[0].contains(QLatin1String("v1.0 | 100MHz SDR | Platform 0x1234/0x1234"))) << link[0].toStdString();
        } else {
            EXPECT_EQ(fx.row2(0).time, qint64(last)) << c.name;
        }
    }
}

TEST(LtpiTraining, FallBackFromAcceptIsALinkLoss)
{
    Fixture fx;
    uint64_t t = 0;
    auto both = [&](const std::vector<uint8_t> &f) {
        fx.frame(0, t, f);
        fx.frame(1, t + kFrame, f);
        t += 2 * kFrame;
    };
    both(training(0));
    both(training(1));
    both(training(2));
    // This wait comes on top of the two Advertise frames, so Configure starts more than 1 ms after
    // Advertise and the short-Advertise message cannot mix into the expected rows.
    t += 1000 * kUs;
    both(training(3));
    both(training(4));
    // Only lane 0 falls back; lane 1 stays at Accept. One lane is enough for the loss, and the
    // order of the rows matters: the loss with its reason first, then the failed attempt that it
    // ended.
    fx.frame(0, t, training(0));   // Tx back to Link Detect
    t += kFrame;
    fx.capture();
    const QStringList link = fx.tunnelRowsOf(QStringLiteral("Link"));
    ASSERT_GE(link.size(), 2);
    EXPECT_EQ(link[0], QStringLiteral("Link|Bus|Link Lost|Tx lane fell back from Accept to Link Detect|"));
    EXPECT_TRUE(link[1].startsWith(QLatin1String("Link|Bus|Link Fail|")));
    EXPECT_TRUE(link[1].endsWith(QLatin1String("Link dropped back before Operational"))) << link[1].toStdString();
    EXPECT_EQ(fx.decoder()->Counters().linkLostFallBack, 1u);
}

TEST(LtpiData, TransactionsAndAnomalies)
{
    struct Case {
        const char *name;
        void (*frames)(Fixture &);
        QStringList want;
    };
    // The first argument of LtpiDataFrame picks the kind: 0 and 1 are read and write requests, 2
    // and 3 their completions. Then come tag, address, a byte that holds the byte enables in a
    // request and the status in a completion, and the data. In the orphan case 0x10 reads as BE=0
    // and Invalid Access.
    const Case cases[] = {
        {"read answered 2.5 us later",
         [](Fixture &fx) {
             fx.frame(0, 0, LtpiDataFrame(0, 0x05, 0x1000, 0x0F, 0));
             // The latency runs from the start of the request to the start of the completion: 25
             // byte times are 2.50 us. The data in the row comes from the completion, the byte
             // enables F from the request.
             fx.frame(1, 25 * kByte, LtpiDataFrame(2, 0x05, 0x1000, 0x00, 0x12345678));
         },
         {"Data|Tx|Memory Read|R 0x00001000 BE=F D=0x12345678|Tag=0x05 Status=Success Latency=2.50 us Frames=2 Retries=0"}},
        {"a request sent three times",
         [](Fixture &fx) {
             // Three equal requests with one tag are one transaction with two retries. The latency
             // counts from the first of them, 4 frame times or 6.40 us, and Frames=4 includes the
             // completion.
             for (int i = 0; i < 3; ++i)
                 fx.frame(0, uint64_t(i) * kFrame, LtpiDataFrame(1, 0x07, 0x20, 0x03, 0xCAFE));
             fx.frame(1, 4 * kFrame, LtpiDataFrame(3, 0x07, 0x20, 0x00, 0));
         },
         {"Data|Tx|Memory Write|W 0x00000020 BE=3 D=0x0000CAFE|WARN: Tag=0x07 Status=Success Latency=6.40 us Frames=4 Retries=2"}},
        {"an orphan completion",
         [](Fixture &fx) { fx.frame(1, 0, LtpiDataFrame(2, 0x09, 0x30, 0x10, 1)); },
         {"Data|Rx|Orphan Completion|Memory Read Completion 0x00000030 BE=0 D=0x00000001|Tag=0x09 Status=Invalid Access | Completion without request"}},
        {"an address mismatch",
         [](Fixture &fx) {
             fx.frame(0, 0, LtpiDataFrame(0, 0x01, 0x40, 0x0F, 0));
             // The tags agree, so the completion is still paired with the request although it
             // names 0x44. The row keeps the address of the request, 0x40, and adds the mismatch
             // to the status.
             fx.frame(1, kFrame, LtpiDataFrame(2, 0x01, 0x44, 0x00, 0));
         },
         {"Data|Tx|Memory Read|R 0x00000040 BE=F D=0x00000000|Tag=0x01 Status=Success Latency=1.60 us Frames=2 Retries=0 | Address mismatch"}},
        {"no completion within 1 ms",
         [](Fixture &fx) {
             fx.frame(0, 0, LtpiDataFrame(0, 0x02, 0x50, 0x0F, 0));
             // A timeout needs a later frame that moves the time past the limit; this one does so
             // at 1001 us and need not be a Data frame. Without it the request would end as in the
             // next case, as pending when the capture stops, with a different status text.
             fx.frame(0, 1001 * kUs, LtpiDefaultIoFrame({}));
         },
         {"Data|Tx|Memory Read|R 0x00000050 BE=F|Tag=0x02 Latency=n/a Frames=1 Retries=0 | No completion (timeout)"}},
        {"pending at the end of the capture",
         [](Fixture &fx) { fx.frame(0, 0, LtpiDataFrame(0, 0x03, 0x60, 0x0F, 0)); },
         {"Data|Tx|Memory Read|R 0x00000060 BE=F|WARN: Tag=0x03 Latency=n/a Frames=1 Retries=0 | Capture ended, no completion"}},
    };
    for (const Case &c : cases) {
        Fixture fx;
        c.frames(fx);
        fx.capture();
        EXPECT_EQ(fx.tunnelRowsOf(QStringLiteral("Data")), c.want) << c.name;
    }
}

TEST(LtpiData, BurstLimitAtThe29thDataFrame)
{
    // 28 frames in a row are still allowed, 29 give the warning, and 40 show that one run is
    // reported once and not again for the frames after the limit. Kind 7 produces no transaction
    // rows here, so the table is empty for 28.
    for (int n : {28, 29, 40}) {
        Fixture fx;
        for (int i = 0; i < n; ++i)
            fx.frame(0, uint64_t(i) * kFrame, LtpiDataFrame(7, 0, 0, 0, 0));
        fx.frame(0, uint64_t(n) * kFrame, LtpiDefaultIoFrame({}));
        fx.capture();
        const QStringList rows = fx.tunnelRowsOf(QStringLiteral("Data"));
        if (n < 29) {
            EXPECT_TRUE(rows.isEmpty()) << n;
            continue;
        }
        ASSERT_EQ(rows.size(), 1) << n;
        EXPECT_EQ(rows[0], QStringLiteral("Data|Tx|Data Burst Limit|29 consecutive Data frames|WARN: Too many consecutive Data frames (limit 28, Table 18)"));
        // The row is dated to the frame that breaks the limit. The 29th frame has index 28 and so
        // starts at 28 frame times, also when the run goes on to 40.
        EXPECT_EQ(fx.row2(0).time, qint64(28 * kFrame));
    }
}

TEST(LtpiNlGpio, VectorFromTheSlices)
{
    Fixture fx;
    uint64_t t = 0;
    // An Accept frame makes 64 NL GPIOs known (4 slices).
    fx.frame(0, t, training(4));
    t += kFrame;
    // A frame carries 16 of the 64 GPIOs, and the frame counter tells which: slice = counter % 4.
    // Counter 9 therefore holds slice 1, that is NL[31:16].
    auto dio = [&](int fc, uint16_t nl) {
        LtpiDefaultIo io;
        io.frameCounter = uint8_t(fc);
        io.nl = nl;
        fx.frame(0, t, LtpiDefaultIoFrame(io));
        t += kFrame;
    };
    // Counters 0 to 3 fill the four slices with 0x0000, 0x1111, 0x2222 and 0x3333, which completes
    // the first vector at FC 3. Counters 4 and 5 repeat slices 0 and 1 unchanged and must add no
    // row, so the gap is the second row.
    for (int fc = 0; fc < 6; ++fc)
        dio(fc, uint16_t(0x1111 * (fc % 4)));
    dio(9, 0x0003);   // slice 1: changed; counters 6..8 skipped
    dio(10, 0x2222);
    dio(11, 0x3333);
    fx.capture();
    const QStringList rows = fx.tunnelRowsOf(QStringLiteral("NL GPIO"));
    ASSERT_GE(rows.size(), 3) << rows.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(rows[0], QStringLiteral("NL GPIO|Tx|NL Vector Initial|Initial 64 NL GPIO|NL[63:0]=0x3333222211110000 | N=4 slices, FC 3"));
    EXPECT_EQ(rows[1], QStringLiteral("NL GPIO|Tx|NL Frame Counter Gap|FC 5 -> 9, 3 of 4 slices skipped|Frame Counter jump: NL slices may be stale (N=4)"));
    EXPECT_TRUE(rows[2].startsWith(QLatin1String("NL GPIO|Tx|NL Vector Change|NL[16] 1->1"))
                || rows[2].contains(QLatin1String("NL Vector Change"))) << rows[2].toStdString();
    // Slice 1 goes from 0x1111 to 0x0003 in the very frame that follows the gap, so the change row
    // must carry the note about the gap as well.
    EXPECT_TRUE(rows[2].contains(QLatin1String(" | Frame Counter gap"))) << rows[2].toStdString();
}

TEST(LtpiUart, BaudAgainstTheFrameInterval)
{
    // "OK" at 115200 baud, 8N1, sampled by Default I/O frames `interval` apart.
    for (uint64_t interval : {4 * kUs, 5 * kUs}) {
        Fixture fx;
        fx.set(LTPIField::UartBaud, 115200);
        // Times are in picoseconds. The division cuts the bit time to 8680555 ps, an error of less
        // than 1 ps per bit, which does not matter over the 20 bits sent.
        const uint64_t T = 1000000000000ull / 115200;
        const uint64_t begin = 100 * kUs;
        const uint8_t chars[2] = {'O', 'K'};
        // The line level at time t. The check against `begin` comes first because t is unsigned
        // and t - begin would wrap. A character has ten bit places: 0 is the start bit, 1 to 8 the
        // data from the lowest bit up, 9 the stop bit. Place 12 is c = 1, b = 2, which is bit 1 of
        // 'K' (0x4B), a 1.
        auto level = [&](uint64_t t) {
            if (t < begin)
                return 1;
            const uint64_t k = (t - begin) / T;   // bit place from the first start bit
            const uint64_t c = k / 10, b = k % 10;
            if (c >= 2)
                return 1;
            if (b == 0)
                return 0;
            if (b == 9)
                return 1;
            return (chars[c] >> (b - 1)) & 1;
        };
        for (uint64_t t = 0; t < 600 * kUs; t += interval) {
            LtpiDefaultIo io;
            // The low three bits all take the same level, so the samples inside one frame agree.
            // The high four bits stay at 0x7 throughout, so that only UART0 changes.
            io.uart = uint8_t(0x70 | (level(t) ? 0x7 : 0x0));
            fx.frame(0, t, LtpiDefaultIoFrame(io));
        }
        fx.capture();
        const QStringList rows = fx.tunnelRowsOf(QStringLiteral("UART0"));
        if (interval == 4 * kUs) {
            EXPECT_EQ(rows, QStringList{QStringLiteral("UART0|Tx|Data Burst|HEX [4F 4B] | ASCII \"OK\"|OK | 2 bytes | 115200 baud 8N1")});
            EXPECT_EQ(fx.decoder()->Counters().uartBytes, 2u);
        } else {
            EXPECT_EQ(rows, QStringList{QStringLiteral("UART0|Tx|Decode Status|Byte reconstruction unavailable|WARN | bit clock unavailable | 115200 baud 8N1")});
            EXPECT_EQ(fx.decoder()->Counters().uartBytes, 0u);
        }
    }
}

TEST(LtpiCounters, BadFrameBursts)
{
    // Seven bad frames in a row are the limit for a lost link: 6 stay below it, 7 reach it, and 9
    // still count as one loss, not three.
    for (int bad : {6, 7, 9}) {
        Fixture fx;
        uint64_t t = 0;
        fx.frame(0, t, LtpiDefaultIoFrame({}));
        t += kFrame;
        for (int i = 0; i < bad; ++i, t += kFrame) {
            std::vector<uint8_t> f = LtpiDefaultIoFrame({});
            // Flipping bits in the last byte makes the CRC wrong and leaves the other bytes of the
            // frame as they were. A fresh frame is built on each pass, so the XOR never undoes
            // itself.
            f[15] ^= 0x55;
            fx.frame(0, t, f);
        }
        // The good frame after the run ends the burst; together with the one before the loop it
        // keeps the burst length at exactly `bad`.
        fx.frame(0, t, LtpiDefaultIoFrame({}));
        fx.capture();
        const LtpiLinkCounters &c = fx.decoder()->Counters();
        EXPECT_EQ(c.lanes[0].badBursts, 1u) << bad;
        EXPECT_EQ(c.lanes[0].longestBadBurst, quint32(bad)) << bad;
        EXPECT_EQ(c.linkLostBursts, bad >= 7 ? 1u : 0u) << bad;
        EXPECT_EQ(c.lanes[0].crcErrors, quint32(bad));
        // The link-health rows in the frame statistics.
        const PTC_STAT_LIST tree = fx.stat(0)->Tree();
        QStringList names;
        for (const PTC_STAT &x : tree)
            names << QString::fromUtf8(x.name) + QLatin1Char('=') + QString::number(x.v2);
        EXPECT_TRUE(names.contains(QStringLiteral("Link health=11"))) << names.join(QLatin1Char(',')).toStdString();
        EXPECT_TRUE(names.contains(QStringLiteral("Tx CRC errors=%1").arg(bad)));
        EXPECT_TRUE(names.contains(QStringLiteral("Link lost (bursts >= threshold)=%1").arg(bad >= 7 ? 1 : 0)));
    }
}

TEST(LtpiCounters, SaturateAtTheTop)
{
    LtpiLinkCounters c;
    // One below the top: the first byte brings the counter to 0xFFFFFFFF, the second must leave it
    // there and not wrap to 0. The second one also carries the parity flag, so that error is
    // counted even though the byte counter no longer moves.
    c.uartBytes = 0xFFFFFFFEu;
    c.countUartByte(0);
    c.countUartByte(3);
    EXPECT_EQ(c.uartBytes, 0xFFFFFFFFu);
    EXPECT_EQ(c.uartParityErrors, 1u);
    c.lanes[1].frames = 0xFFFFFFFFu;
    c.countFrame(1, true, false);
    EXPECT_EQ(c.lanes[1].frames, 0xFFFFFFFFu);
    LtpiTrainingAttempt a;
    a.attempts = 3;
    c.countTraining(a);
    c.countTraining(LtpiTrainingAttempt());
    c.countTraining(LtpiTrainingAttempt());
    const std::vector<LtpiLinkStatRow> rows = ltpiLinkStatistics(c);
    ASSERT_EQ(rows.size(), 19u);
    EXPECT_EQ(rows[12].value, 3u);   // Trainings
    // With three trainings, counting only the later ones would give 2. The value 4 shows that the
    // `attempts` of the first training go into this row too.
    EXPECT_EQ(rows[14].value, 4u);   // Retrains
}

TEST(LtpiTunnelRows, CompactRowsGiveTheCellsTheyWereMadeOf)
{
    using namespace pa::modules::ltpi;
    // The codes, both texts (null, empty, Latin-1) and the payload come back
    // with their types; a text outside Latin-1 or a code above 16 bits
    // leaves the row as it was for the cells to be written.
    struct Case {
        int channel, direction;
        qint64 event;
        QString decoded, status;
        QByteArray payload;
        bool compact;
    } cases[] = {
        {CodeChannelFirst + 2, CodeTx, CodeEventFirst + 3, QStringLiteral("Write 50h: 01 02"), QStringLiteral("OK"),
         QByteArray("\x50\x01\x02", 3), true},
        {CodeChannelFirst, CodeBus, CodeEventFirst, QString(), QString(), QByteArray(), true},
        {CodeChannelFirst + 7, CodeRx, CodeEventFirst + 9, QLatin1String(""), QStringLiteral("WARN \u00e9t\u00e9"),
         QByteArray(40, '\x7F'), true},
        {CodeChannelFirst, CodeRx, CodeEventFirst, QStringLiteral("\u2192 out"), QStringLiteral("OK"), QByteArray(),
         false},
        {CodeChannelFirst, CodeRx, 0x10000, QStringLiteral("x"), QStringLiteral("OK"), QByteArray(), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.decoded.toStdString());
        PACells cells;
        // A false answer has to leave the cells in layout 0, so that the caller can still write
        // them one by one. 0x10000 is the first event code that no longer fits in 16 bits.
        ASSERT_EQ(LtpiSetTunnelRow(cells, c.channel, c.direction, c.event, c.decoded, c.status, c.payload), c.compact);
        if (!c.compact) {
            EXPECT_EQ(cells.LayoutIndex(), 0);
            continue;
        }
        EXPECT_EQ(cells.Layout(), LtpiTunnelRowLayout());
        const QVariant channel = cells.At(LTPICell::Channel), event = cells.At(LTPICell::Event);
        EXPECT_EQ(channel.userType(), int(QMetaType::Int));
        EXPECT_EQ(channel.toInt(), c.channel);
        EXPECT_EQ(cells.At(LTPICell::TunnelDir).toInt(), c.direction);
        EXPECT_EQ(event.userType(), int(QMetaType::LongLong));
        EXPECT_EQ(event.toLongLong(), c.event);
        const QVariant decoded = cells.At(LTPICell::Decoded), status = cells.At(LTPICell::Status);
        EXPECT_EQ(decoded.userType(), int(QMetaType::QString));
        EXPECT_EQ(decoded.toString(), c.decoded);
        // QString compares a null and an empty text as equal, so the line above would not notice
        // one turning into the other; isNull() tells them apart.
        EXPECT_EQ(decoded.toString().isNull(), c.decoded.isNull());
        EXPECT_EQ(status.toString(), c.status);
        EXPECT_EQ(status.toString().isNull(), c.status.isNull());
        const QVariant raw = cells.At(LTPICell::Raw);
        EXPECT_EQ(raw.isValid(), !c.payload.isEmpty());
        // The Raw cell puts a byte of value 3 in front of the payload. With an empty payload there
        // is no cell at all, not one that holds this byte alone.
        if (!c.payload.isEmpty())
            EXPECT_EQ(raw.toByteArray(), QByteArray(1, char(3)) + c.payload);
        EXPECT_FALSE(cells.At(LTPICell::Status + 1).isValid());
    }
}

TEST(LtpiTunnelRows, PooledRowsGiveTheCellsOfRowsOfTheirOwn)
{
    using namespace pa::modules::ltpi;
    // The same row with its texts and payload in the row-byte pool: the same
    // cells, the row's bytes in place; a run longer than the pool keeps
    // stays in the row.
    struct Case {
        QString decoded, status;
        QByteArray payload;
        bool pooled;
    } cases[] = {
        {QStringLiteral("0X01 -> 0X03"), QStringLiteral("ERROR | NACK"), QByteArray("\x50\x01", 2), true},
        {QString(), QString(), QByteArray(), true},
        {QLatin1String(""), QStringLiteral("WARN \u00e9t\u00e9"), QByteArray(40, '\x7F'), true},
        {QStringLiteral("x"), QString(), QByteArray(5000, '\x01'), false},
    };
    // One pool serves all the cases, so texts and payloads of the earlier rows are already in it
    // when the later ones are added.
    pa::modules::common::RowBytePoolCache pool;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.status.toStdString());
        PACells own, kept;
        ASSERT_TRUE(LtpiSetTunnelRow(own, CodeChannelFirst + 1, CodeRx, CodeEventFirst + 2, c.decoded, c.status, c.payload));
        ASSERT_TRUE(LtpiSetTunnelRow(kept, CodeChannelFirst + 1, CodeRx, CodeEventFirst + 2, c.decoded, c.status,
                                     c.payload, &pool));
        EXPECT_EQ(kept.Layout(), LtpiTunnelRowLayout());
        // A pooled row must fit into the inline bytes of PACells, also with the 40-byte payload.
        // The 5000-byte payload is more than the pool takes; that row must be as long as the one
        // built without a pool.
        EXPECT_EQ(kept.ByteCount() <= PACells::InlineBytes, c.pooled);
        if (!c.pooled)
            EXPECT_EQ(kept.ByteCount(), own.ByteCount());
        // Goes one past the last cell, where both rows must answer the same as well. Type and null
        // state are compared besides the value, since QVariant can call values equal that differ
        // in either.
        for (int i = 0; i <= LTPICell::Status + 1; ++i) {
            const QVariant a = own.At(i), b = kept.At(i);
            EXPECT_EQ(a.userType(), b.userType()) << i;
            EXPECT_EQ(a.isNull(), b.isNull()) << i;
            EXPECT_EQ(a, b) << i;
        }
    }
}

TEST(LtpiFrameRows, MergedRowsGiveTheirRepeatCount)
{
    using namespace pa::modules::ltpi;
    // A merged row's count in the word (up to 12 bits) or after the frame
    // bytes: the Information cell ends with it either way.
    const quint8 frame[16] = {0xBC, 0x01, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
    // The word holds the repeat flag, the frame type and the first four frame bytes; the other
    // twelve follow outside it. The casts widen the values before the shift, which may move them
    // beyond the bits of an int.
    quint64 word = FrRepeated | (quint64(2) << FrTypeShift);
    for (int i = 0; i < 4; ++i)
        word |= quint64(frame[i]) << (FrBytesShift + 8 * i);
    const auto info = [&](quint64 w, quint32 after) {
        PACells cells;
        // after = 0 means that the count is in the word, and the row then has only the 12 frame
        // bytes. Otherwise four more bytes hold the count, low byte first, at offset 12.
        quint8 *b = cells.SetCompact(LtpiFrameRowLayout(), w, after ? 16 : 12);
        std::memcpy(b, frame + 4, 12);
        if (after)
            PASetLE<quint32>(b, 12, after);
        return cells.At(LTPICell::Info).toByteArray();
    };
    // 4095 is the largest count that 12 bits hold and 4096 the first that needs the extra bytes.
    // In the 24-byte cell the frame is at 4 to 19 and the count at 20 to 23; for 2 and 4095 both
    // ways of storing must give the same cell.
    for (quint32 count : {2u, 4095u, 4096u, 0xFFFFFFFFu}) {
        SCOPED_TRACE(count);
        const QByteArray d = info(word, count);
        ASSERT_EQ(d.size(), 24);
        EXPECT_EQ(PAGetLE<quint32>(reinterpret_cast<const quint8 *>(d.constData()), 20), count);
        EXPECT_EQ(d.mid(4, 16), QByteArray(reinterpret_cast<const char *>(frame), 16));
        if (count <= 0xFFF)
            EXPECT_EQ(info(word | quint64(count) << FrRepeatShift, 0), d);
    }
}
