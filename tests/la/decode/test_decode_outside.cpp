// Our UART, I2C and SPI decoder plug-ins against sigrok-cli's decoders on the
// same captures written as VCD: every byte and its start sample (within one
// sample), for a table of settings and for the demonstration traffic.

#include "la/decode/DecodeTestKit.h"

#include "sim/core/TrafficScenario.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QProcess>
#include <QStandardPaths>

#include <cmath>
#include <random>
#include <sstream>

namespace {

// At 10 MHz one sample lasts 100 ns, so kPeriodPs is 100000 ps. The store and the VCD are written
// with the period and the plug-ins are attached with the rate; the two must describe the same
// grid, or sample numbers stop being comparable.
constexpr quint64 kRate = 10000000;           // 10 MHz
constexpr quint64 kPeriodPs = 1000000000000ull / kRate;

struct Item {
    quint64 sample;
    int value;
    // The value must match exactly, while the sample may be off by one: 340 equals 341 but not
    // 342. The larger sample is put first because the numbers are unsigned and a negative
    // difference would wrap to a huge one. EXPECT_EQ on the vectors uses this operator, so the
    // tolerance applies to each pair of items.
    bool operator==(const Item &o) const { return value == o.value && (sample > o.sample ? sample - o.sample : o.sample - sample) <= 1; }
};
std::ostream &operator<<(std::ostream &os, const Item &i) { return os << "(" << i.sample << ", 0x" << std::hex << i.value << std::dec << ")"; }

QStringList sigrok(const QString &vcd, const QString &decoder, const QString &annotations)
{
    // The sample numbers requested here prefix each output line as "start-end", which parse() and
    // the start bit pairing depend on.
    QProcess p;
    p.start(QStringLiteral("sigrok-cli"), {"-I", "vcd", "-i", vcd, "-P", decoder, "-A", annotations,
                                           "--protocol-decoder-samplenum"});
    // A tool that does not start or runs longer than five minutes gives an empty list. The callers
    // then fail on their comparison with a non-empty list, so no separate error path is needed.
    if (!p.waitForFinished(300000))
        return {};
    return QString::fromUtf8(p.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
}

// "123-456 uart-1: 4F" -> (123, 0x4F); lines whose last word is not hexadecimal are skipped.
std::vector<Item> parse(const QStringList &lines, const QStringList &prefixes = {})
{
    std::vector<Item> out;
    for (const QString &l : lines) {
        // Everything after the first ": " is kept, so a text that contains another ": " stays
        // whole. The prefixes are therefore matched against the annotation text and not against
        // the decoder's name before it.
        const QString text = l.section(": ", 1);
        if (!prefixes.isEmpty()) {
            bool match = false;
            for (const QString &p : prefixes)
                match = match || text.startsWith(p);
            if (!match)
                continue;
        }
        bool ok1 = false, ok2 = false;
        const quint64 ss = l.section('-', 0, 0).toULongLong(&ok1);
        // Only the last word is read as hexadecimal. "Start bit" ends in "bit", which is no
        // number, so such a line yields no item.
        const int v = text.section(' ', -1).toInt(&ok2, 16);
        if (ok1 && ok2)
            out.push_back({ss, v});
    }
    return out;
}

// Where two result lists part (for the failure message).
std::string diff(const std::vector<Item> &a, const std::vector<Item> &b)
{
    size_t i = 0;
    // Uses the same one-sample tolerance as the test's comparison, so the position reported is the
    // one that made it fail. When one list is merely longer, only its extra item is printed.
    while (i < a.size() && i < b.size() && a[i] == b[i])
        ++i;
    std::ostringstream os;
    os << "sizes " << a.size() << " and " << b.size() << ", first difference at " << i;
    if (i < a.size())
        os << ": " << a[i];
    if (i < b.size())
        os << " vs " << b[i];
    return os.str();
}

// ---- Waveforms ----------------------------------------------------------------

struct UartCase {
    const char *name;
    // Parity is 0 for none, 1 for odd and 2 for even. Stop length is counted in half bits so that
    // 1.5 fits an integer: 2 is one stop bit, 3 is one and a half, 4 is two.
    int baud, dataBits, parity, stopHalves;
    bool msbFirst, invert;
};

dtk::Wave uartWave(const UartCase &c, const std::vector<int> &bytes, std::vector<Item> *sent)
{
    dtk::Wave w;
    const int idle = c.invert ? 0 : 1;
    w.initial[2] = idle;
    // A bit is rarely a whole number of samples: 115200 baud gives about 86.81. The length stays
    // fractional and only the final edge positions are rounded, so the rounding error does not add
    // up over a character or over the whole wave.
    const double bit = double(kRate) / c.baud;
    double t = 200;
    // The fixed seed gives the same gaps on each run, so a failure can be repeated.
    std::mt19937 rnd(7);
    for (int v : bytes) {
        auto level = [&](int b) { return c.invert ? 1 - b : b; };
        std::vector<int> bits{0};
        int ones = 0;
        for (int k = 0; k < c.dataBits; ++k) {
            // Bits are collected in the order they go on the line. With 7 data bits sent MSB
            // first, k = 0 takes bit 6; LSB first takes bit 0.
            const int b = c.msbFirst ? (v >> (c.dataBits - 1 - k)) & 1 : (v >> k) & 1;
            ones += b;
            bits.push_back(b);
        }
        // Odd parity makes the total count of ones odd, even parity makes it even. 0x41 has two
        // ones, so its parity bit is 1 for odd and 0 for even.
        if (c.parity)
            bits.push_back(c.parity == 1 ? !(ones & 1) : (ones & 1));
        // The expected position is the first sample of the start bit, which is also where the
        // plug-in's result is expected. The value is the plain one, whatever the bit order or
        // inversion on the line.
        sent->push_back({quint64(std::llround(t)), v});
        for (size_t k = 0; k < bits.size(); ++k)
            w.set(quint64(std::llround(t + k * bit)), 2, level(bits[k]));
        const double stopStart = t + bits.size() * bit;
        w.set(quint64(std::llround(stopStart)), 2, idle);
        // The stop bits need no edge of their own, since the line just rests at idle. The extra
        // gap is 0, 1.7 or 3.4 bits: a gap of 0 makes the next start bit follow the stop bits
        // directly, and the others shift it to uneven fractions of a bit.
        t = stopStart + c.stopHalves * bit / 2 + (rnd() % 3) * bit * 1.7;
    }
    w.end = quint64(t + 50 * bit);
    return w;
}

struct I2cCase {
    const char *name;
    int address;       // 7 or 10 bits
    bool tenBit;
    bool read;         // a register write, repeated START and a read
    bool nack;         // nobody answers the address
};

// SCL channel 0, SDA channel 1, 100 samples a bit.
dtk::Wave i2cWave(const std::vector<I2cCase> &cases, std::vector<Item> *sent)
{
    dtk::Wave w;
    w.initial[0] = w.initial[1] = 1;
    quint64 t = 500;
    const quint64 q = 25;
    // Entered with SCL low. SDA is set at t, SCL is high from t + 25 to t + 75, and the ninth
    // round (k = -1) is the acknowledge, where 0 means ACK. The item carries the first rising SCL
    // edge: the first START falls at 500, the byte begins at 550, so its item is at 575.
    auto byte = [&](int v, bool ack) {
        sent->push_back({t + q, v});
        for (int k = 7; k >= -1; --k) {
            const int b = k >= 0 ? (v >> k) & 1 : (ack ? 0 : 1);
            w.set(t, 1, b);
            w.set(t + q, 0, 1);
            w.set(t + 3 * q, 0, 0);
            t += 4 * q;
        }
    };
    auto start = [&](bool repeated) {
        // After an acknowledged byte both lines are low. SDA has to be released while SCL is still
        // low and SCL raised after it; only then can SDA fall with SCL high, which is what makes a
        // START.
        if (repeated) {
            w.set(t, 1, 1);
            w.set(t + q, 0, 1);
            t += 2 * q;
        }
        w.set(t, 1, 0);
        w.set(t + q, 0, 0);
        t += 2 * q;
    };
    auto stop = [&] {
        // SDA may be high after a NACK, so it is pulled low first while SCL is low; its rise with
        // SCL high is the STOP. The next START follows 200 samples after that rise, which leaves
        // room for the idle result expected 100 samples after a STOP.
        w.set(t, 1, 0);
        w.set(t + q, 0, 1);
        w.set(t + 2 * q, 1, 1);
        t += 10 * q;
    };
    for (const I2cCase &c : cases) {
        start(false);
        if (c.tenBit) {
            // The first byte of a 10-bit address carries address bits 9 and 8 in its bits 2 and 1.
            // For 0x2A5 the shift gives 5, masked to 4, so 0xF4 is sent and then 0xA5 for the low
            // eight bits.
            byte(0xF0 | ((c.address >> 7) & 6), !c.nack);
            if (!c.nack)
                byte(c.address & 0xFF, true);
        } else {
            byte((c.address << 1) & 0xFE, !c.nack);
        }
        // A NACKed address is followed directly by the STOP, so that transaction contributes a
        // single byte to the expected list.
        if (!c.nack) {
            byte(0x10, true);
            if (c.read) {
                start(true);
                // A 10-bit read repeats only the first address byte after the repeated START, now
                // with the read bit: 0xF3 for 0x1C3. A decoder must remember the low eight bits
                // from the write before it.
                byte(c.tenBit ? (0xF1 | ((c.address >> 7) & 6)) : ((c.address << 1) | 1), true);
                byte(0xA5, true);
                // The reader ends the transfer by not acknowledging the last byte. The report rows
                // still expect ACK for these reads.
                byte(0x5A, false);
            } else {
                byte(0x33, true);
            }
        }
        stop();
    }
    w.end = t + 200;
    return w;
}

struct SpiCase {
    const char *name;
    int cpol, cpha, wordBits;
    bool lsbFirst, csActiveHigh;
};

// CLK 3, MOSI 4, MISO 5, CS 6; 10 samples a half clock.
dtk::Wave spiWave(const SpiCase &c, std::vector<Item> *mosiSent)
{
    dtk::Wave w;
    w.initial[3] = c.cpol;
    w.initial[6] = c.csActiveHigh ? 0 : 1;
    quint64 t = 300;
    const quint64 h = 10;
    std::mt19937 rnd(11);
    for (int transfer = 0; transfer < 6; ++transfer) {
        w.set(t, 6, c.csActiveHigh ? 1 : 0);
        t += 30;
        for (int word = 0; word < 3; ++word) {
            // Both words are cut to the word length, so 12 bits use the mask 0xFFF. Only the MOSI
            // word goes into the expected list; MISO is checked against sigrok alone.
            const int mo = int(rnd() & ((1u << c.wordBits) - 1)), mi = int(rnd() & ((1u << c.wordBits) - 1));
            for (int k = 0; k < c.wordBits; ++k) {
                const int sh = c.lsbFirst ? k : c.wordBits - 1 - k;
                // With CPHA 0 the data is set up half a clock before the leading edge, which
                // samples it. With CPHA 1 the data changes on the leading edge and the trailing
                // edge samples it. In both, the first word's item is its first sampling edge: CS
                // at 300, first bit at 330, item at 340.
                if (c.cpha == 0) {
                    w.set(t, 4, (mo >> sh) & 1);
                    w.set(t, 5, (mi >> sh) & 1);
                    w.set(t + h, 3, 1 - c.cpol);
                    if (k == 0)
                        mosiSent->push_back({t + h, mo});
                    w.set(t + 2 * h, 3, c.cpol);
                } else {
                    w.set(t, 3, 1 - c.cpol);
                    w.set(t, 4, (mo >> sh) & 1);
                    w.set(t, 5, (mi >> sh) & 1);
                    w.set(t + h, 3, c.cpol);
                    if (k == 0)
                        mosiSent->push_back({t + h, mo});
                }
                t += 2 * h;
            }
            t += 20;
        }
        t += 30;
        w.set(t, 6, c.csActiveHigh ? 0 : 1);
        t += 200;
    }
    w.end = t + 100;
    return w;
}

// ---- Our side -------------------------------------------------------------------

class OutsideCheck : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A skip in SetUp also keeps the test body from running, so the tests need no check of
        // their own for the tool.
        if (QStandardPaths::findExecutable(QStringLiteral("sigrok-cli")).isEmpty())
            GTEST_SKIP() << "sigrok-cli is not installed";
        vcd = QDir::current().absoluteFilePath(QStringLiteral("capture.vcd"));
    }

    // Runs our plug-in with the given settings over the store.
    std::vector<std::pair<quint64, int>> ours(const QString &lib, const std::vector<std::pair<int, int>> &aux,
                                              const std::vector<int> &map)
    {
        LaDecodeHandler h;
        EXPECT_TRUE(h.loadPlugin(dtk::pluginPath(lib))) << h.errorText().toStdString();
        LaDecoderContext settings = h.context();
        // The defaults go in first and the given values overwrite single entries, so a test lists
        // only what it changes. The finished settings are copied to the handler before the capture
        // is attached and decoded.
        h.api().DefaultSettings(&settings, nullptr, 0);
        for (const auto &a : aux)
            settings.aux[a.first] = a.second;
        for (size_t i = 0; i < map.size(); ++i)
            settings.channelMap[i] = map[i];
        h.copySettingsFrom(settings);
        h.attachCapture(&store, 0, kRate, 0, 0);
        EXPECT_TRUE(dtk::decode(h));
        EXPECT_TRUE(h.errorText().isEmpty()) << h.errorText().toStdString();
        std::vector<std::pair<quint64, int>> out;
        // The values are returned as the plug-in packs them, flags and kinds included. The helpers
        // below unpack them per protocol.
        for (qint64 i = 0; i < h.resultCount(); ++i)
            out.push_back({h.resultIndices()[i], h.resultValues()[i]});
        return out;
    }

    WFM_LIST store;
    QString vcd;
};

std::vector<Item> uartItems(const std::vector<std::pair<quint64, int>> &r)
{
    std::vector<Item> out;
    // Keeps the low nine bits and drops the flag bits above them, so a flagged character still
    // compares equal here. The capture end test looks at the raw values for that reason.
    for (const auto &x : r)
        out.push_back({x.first, x.second & 0x1FF});
    return out;
}

std::vector<Item> i2cItems(const std::vector<std::pair<quint64, int>> &r)
{
    std::vector<Item> out;
    for (const auto &x : r) {
        const int kind = (x.second >> 24) & 0xFF;
        // The top byte is the kind of result. Kinds 4 to 6 are kept with their low eight bits,
        // which leaves out results such as STOP (3) and idle (0).
        if (kind >= 4 && kind <= 6)
            out.push_back({x.first, x.second & 0xFF});
    }
    return out;
}

std::vector<Item> spiItems(const std::vector<std::pair<quint64, int>> &r, bool miso)
{
    std::vector<Item> out;
    for (const auto &x : r) {
        // Both data lines come in one result list, told apart by bit 24; the word itself is in the
        // 24 bits below it.
        if (bool(x.second & 0x1000000) == miso)
            out.push_back({x.first, x.second & 0xFFFFFF});
    }
    return out;
}

} // namespace

TEST_F(OutsideCheck, UartAgreesWithSigrokForEverySetting)
{
    const UartCase cases[] = {
        {"115200 8N1", 115200, 8, 0, 2, false, false},
        {"9600 8E1", 9600, 8, 2, 2, false, false},
        {"57600 7O2", 57600, 7, 1, 4, false, false},
        {"250000 8N1 MSB first", 250000, 8, 0, 2, true, false},
        {"115200 8N1 inverted", 115200, 8, 0, 2, false, true},
        {"19200 6N1.5", 19200, 6, 0, 3, false, false},
    };
    for (const UartCase &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<int> bytes;
        // 53 is odd, so the 60 values stay distinct even when cut to 6 bits: 17, 6, 59, 48 and so
        // on. A lost or repeated character therefore shows up as a difference.
        for (int i = 0; i < 60; ++i)
            bytes.push_back((i * 53 + 17) & ((1 << c.dataBits) - 1));
        std::vector<Item> sent;
        const dtk::Wave w = uartWave(c, bytes, &sent);
        dtk::fillStore(store, w, kPeriodPs);
        ASSERT_TRUE(dtk::writeVcd(vcd, store, kPeriodPs, {{2, "RX"}}));
        const char *parity[] = {"none", "odd", "even"};
        // The stop length passed to sigrok is capped at 1.5, so 7O2 is given as 1.5 there while
        // the wave and the plug-in use 2. The remaining half bit looks like idle line.
        const QString opts = QString("uart:rx=RX:baudrate=%1:data_bits=%2:parity=%3:stop_bits=%4:bit_order=%5:invert_rx=%6")
                                 .arg(c.baud).arg(c.dataBits).arg(parity[c.parity]).arg(qMin(c.stopHalves / 2.0, 1.5), 0, 'f', 1)
                                 .arg(c.msbFirst ? "msb-first" : "lsb-first").arg(c.invert ? "yes" : "no");
        const QStringList lines = sigrok(vcd, opts, "uart=rx-data:rx-start");
        // Pair each start bit's first sample with the data that follows it.
        std::vector<Item> theirs;
        // The data annotation does not begin at the start bit, so the position is remembered from
        // the "Start bit" line until the data line that follows.
        quint64 startSample = 0;
        for (const QString &l : lines) {
            if (l.contains(QStringLiteral("Start bit")))
                startSample = l.section('-', 0, 0).toULongLong();
            else if (!parse({l}).empty())
                theirs.push_back({startSample, parse({l})[0].value});
        }
        // The aux numbers are the plug-in's setting slots: baud rate, data bits, parity, stop half
        // bits, MSB first, inverted. The map puts the receive line on channel 2, where uartWave
        // draws it.
        const std::vector<Item> mine = uartItems(ours("Uart.so", {{0, c.baud}, {1, c.dataBits}, {2, c.parity},
                                                                   {3, c.stopHalves}, {4, c.msbFirst}, {5, c.invert}},
                                                       {2}));
        EXPECT_EQ(mine, sent) << diff(mine, sent);
        EXPECT_EQ(mine, theirs) << diff(mine, theirs);
    }
}

TEST_F(OutsideCheck, I2cAgreesWithSigrokIncludingTenBitAddresses)
{
    const std::vector<I2cCase> cases = {
        {"7-bit write", 0x50, false, false, false},
        {"7-bit read with repeated START", 0x50, false, true, false},
        {"address NACK", 0x3C, false, false, true},
        {"10-bit write", 0x2A5, true, false, false},
        {"10-bit read", 0x1C3, true, true, false},
    };
    std::vector<Item> sent;
    const dtk::Wave w = i2cWave(cases, &sent);
    dtk::fillStore(store, w, kPeriodPs);
    ASSERT_TRUE(dtk::writeVcd(vcd, store, kPeriodPs, {{0, "SCL"}, {1, "SDA"}}));
    // The unshifted format keeps the read/write bit in the address, so address 0x50 is reported as
    // 0xA0 for a write, as it stands in the expected list.
    const std::vector<Item> theirs =
        parse(sigrok(vcd, "i2c:scl=SCL:sda=SDA:address_format=unshifted",
                     "i2c=address-read:address-write:data-read:data-write"),
              {"Address", "Data"});
    const std::vector<std::pair<quint64, int>> r = ours("I2c.so", {}, {0, 1});
    const std::vector<Item> mine = i2cItems(r);
    EXPECT_EQ(mine, sent) << diff(mine, sent);
    EXPECT_EQ(mine, theirs) << diff(mine, theirs);
    // The 10-bit read names the whole address, the NACKed address is flagged.
    LaDecodeHandler h;
    ASSERT_TRUE(h.loadPlugin(dtk::pluginPath("I2c.so")));
    h.applyDefaultSettings();
    h.attachCapture(&store, 0, kRate, 0, 0);
    ASSERT_TRUE(dtk::decode(h));
    ASSERT_NE(h.reportModel(), nullptr);
    QStringList rows;
    for (int i = 0; i < h.reportModel()->rowCount(); ++i)
        rows << QStringList{h.reportModel()->cellText(i, 1), h.reportModel()->cellText(i, 2),
                            h.reportModel()->cellText(i, 3), h.reportModel()->cellText(i, 4)}.join('|');
    // Five transactions give seven rows, because a repeated START opens a row of its own.
    EXPECT_EQ(rows, QStringList({"0x50|Write|10 33|ACK", "0x50|Write|10|ACK", "0x50|Read|A5 5A|ACK", "0x3C|Write||NACK",
                                 "0x2A5|Write|10 33|ACK", "0x1C3|Write|10|ACK", "0x1C3|Read|A5 5A|ACK"}));
    // After each STOP the bus is idle from one bit time (100 samples) on: an
    // idle result ends the STOP's box there, so the box does not stretch over
    // the quiet stretch up to the next START (the row draws a plain line).
    ASSERT_NE(h.resultFlags(), nullptr);
    int stops = 0;
    for (qint64 i = 0; i < h.resultCount(); ++i) {
        const int kind = (h.resultValues()[i] >> 24) & 0xFF;
        const bool idle = h.resultFlags()[i] & 0x20;
        EXPECT_EQ(idle, kind == 0) << i;
        if (kind != 3)
            continue;
        ++stops;
        ASSERT_LT(i + 1, h.resultCount()) << "a STOP at the end without its idle";
        EXPECT_EQ((h.resultValues()[i + 1] >> 24) & 0xFF, 0) << i;
        EXPECT_EQ(h.resultIndices()[i + 1] - h.resultIndices()[i], 100u) << i;
    }
    // Ensures that the loop really met one STOP for each transaction and did not pass without
    // checking anything.
    EXPECT_EQ(stops, 5);
}

TEST_F(OutsideCheck, SpiAgreesWithSigrokInEveryMode)
{
    const SpiCase cases[] = {
        {"mode 0", 0, 0, 8, false, false},       {"mode 1", 0, 1, 8, false, false},
        {"mode 2", 1, 0, 8, false, false},       {"mode 3", 1, 1, 8, false, false},
        {"12-bit LSB first", 0, 0, 12, true, false}, {"CS active high", 0, 1, 8, false, true},
    };
    for (const SpiCase &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Item> sent;
        const dtk::Wave w = spiWave(c, &sent);
        dtk::fillStore(store, w, kPeriodPs);
        ASSERT_TRUE(dtk::writeVcd(vcd, store, kPeriodPs, {{3, "CLK"}, {4, "MOSI"}, {5, "MISO"}, {6, "CS"}}));
        const QString opts = QString("spi:clk=CLK:mosi=MOSI:miso=MISO:cs=CS:cpol=%1:cpha=%2:wordsize=%3:bitorder=%4:cs_polarity=%5")
                                 .arg(c.cpol).arg(c.cpha).arg(c.wordBits).arg(c.lsbFirst ? "lsb-first" : "msb-first")
                                 .arg(c.csActiveHigh ? "active-high" : "active-low");
        // One run per data line keeps the two apart without having to tell their output lines from
        // each other.
        const std::vector<Item> theirMosi = parse(sigrok(vcd, opts, "spi=mosi-data"));
        const std::vector<Item> theirMiso = parse(sigrok(vcd, opts, "spi=miso-data"));
        const std::vector<std::pair<quint64, int>> r =
            ours("Spi.so", {{0, c.cpol}, {1, c.cpha}, {2, c.wordBits}, {3, c.lsbFirst}, {4, c.csActiveHigh}}, {3, 4, 5, 6});
        EXPECT_EQ(spiItems(r, false), sent) << diff(spiItems(r, false), sent);
        EXPECT_EQ(spiItems(r, false), theirMosi) << diff(spiItems(r, false), theirMosi);
        EXPECT_EQ(spiItems(r, true), theirMiso) << diff(spiItems(r, true), theirMiso);
    }
}

TEST_F(OutsideCheck, DemonstrationTrafficDecodesLikeSigrok)
{
    // 60 ms of the demonstration instrument's traffic sampled at 10 MHz.
    const sim::TrafficScenario scenario(1);
    sim::TransitionCursor cur(scenario, 0, 0x7F);
    store.resetToRam();
    store.clearEntries();
    quint16 s = cur.state();
    store.append(0, reinterpret_cast<const quint8 *>(&s), 2);
    const quint64 endPs = 60ull * 1000000000ull;
    for (sim::LevelChange c = cur.next(); c.timePs < endPs; c = cur.next()) {
        // Each change is rounded down to the sample grid: 250000 ps becomes 200000 ps.
        s = c.state;
        store.append(c.timePs / kPeriodPs * kPeriodPs, reinterpret_cast<const quint8 *>(&s), 2);
    }
    // Repeats the last level at 60 ms so that the capture reaches its full length even when the
    // line was quiet before.
    store.append(endPs, reinterpret_cast<const quint8 *>(&s), 2);
    ASSERT_TRUE(dtk::writeVcd(vcd, store, kPeriodPs,
                              {{0, "SCL"}, {1, "SDA"}, {2, "RX"}, {3, "CLK"}, {4, "MOSI"}, {5, "MISO"}, {6, "CS"}}));

    std::vector<Item> uartTheirs;
    quint64 startSample = 0;
    for (const QString &l : sigrok(vcd, "uart:rx=RX:baudrate=115200", "uart=rx-data:rx-start")) {
        if (l.contains(QStringLiteral("Start bit")))
            startSample = l.section('-', 0, 0).toULongLong();
        else if (!parse({l}).empty())
            uartTheirs.push_back({startSample, parse({l})[0].value});
    }
    // No settings are passed, so this also checks that the plug-in's defaults suit the
    // demonstration traffic.
    const std::vector<Item> uartMine = uartItems(ours("Uart.so", {}, {2}));
    // Without a minimum size, two empty lists would count as agreement.
    ASSERT_GT(uartMine.size(), 50u);
    EXPECT_EQ(uartMine, uartTheirs) << diff(uartMine, uartTheirs);

    const std::vector<Item> i2cTheirs = parse(sigrok(vcd, "i2c:scl=SCL:sda=SDA:address_format=unshifted",
                                                     "i2c=address-read:address-write:data-read:data-write"),
                                              {"Address", "Data"});
    const std::vector<Item> i2cMine = i2cItems(ours("I2c.so", {}, {0, 1}));
    ASSERT_GT(i2cMine.size(), 20u);
    EXPECT_EQ(i2cMine, i2cTheirs) << diff(i2cMine, i2cTheirs);

    const QString spiOpts = QStringLiteral("spi:clk=CLK:mosi=MOSI:miso=MISO:cs=CS");
    const std::vector<std::pair<quint64, int>> spi = ours("Spi.so", {}, {3, 4, 5, 6});
    ASSERT_GT(spiItems(spi, false).size(), 20u);
    EXPECT_EQ(spiItems(spi, false), parse(sigrok(vcd, spiOpts, "spi=mosi-data"))) << diff(spiItems(spi, false), parse(sigrok(vcd, spiOpts, "spi=mosi-data")));
    EXPECT_EQ(spiItems(spi, true), parse(sigrok(vcd, spiOpts, "spi=miso-data"))) << diff(spiItems(spi, true), parse(sigrok(vcd, spiOpts, "spi=miso-data")));
}

TEST_F(OutsideCheck, UartReadsTheLastCharacterUpToTheCapturesLastSample)
{
    // A capture ends wherever the user stopped it: the last character is read
    // when the capture holds the sample point of its last data bit, also with
    // no edge after its stop bit, without a framing or parity error for the
    // bits the capture did not reach; a character cut before is not read.
    struct Cut {
        const char *name;
        double afterLastStart;   // bits after the last character's start bit
        int samples;             // plus these samples
        bool lastRead;
    };
    const UartCase settings[] = {
        {"9600 8N1", 9600, 8, 0, 2, false, false},
        {"19200 7O1.5", 19200, 7, 1, 3, false, false},
    };
    for (const UartCase &c : settings) {
        const double bit = double(kRate) / c.baud;
        // Positions in bits from the start bit's edge. lastStop is where the last whole stop bit
        // begins: 9 for 8N1, and 9.5 for 7O1.5, whose stop time runs from 9 to 10.5.
        const double lastStop = 1 + c.dataBits + (c.parity ? 1 : 0) + (c.stopHalves - 2) / 2.0;
        const double stopEnd = 1 + c.dataBits + (c.parity ? 1 : 0) + c.stopHalves / 2.0;
        const double lastData = c.dataBits + 0.5;   // the middle of the last data bit
        const Cut cuts[] = {
            {"125 us of idle line after the stop bit", stopEnd, int(kRate / 8000), true},
            {"right after the stop bit", stopEnd, 2, true},
            {"in the stop bit, after its middle", lastStop + 0.5, 30, true},
            {"in the stop bit, before its middle", lastStop + 0.5, -30, true},
            {"in the last data bit, after its middle", lastData, 30, true},
            {"in the last data bit, before its middle", lastData, -30, false},
            {"in the middle of the character", 4.5, 0, false},
        };
        for (const Cut &cut : cuts) {
            SCOPED_TRACE(std::string(c.name) + ", " + cut.name);
            std::vector<int> bytes{0x41, 0x0F, 0x55, 0x33};
            std::vector<Item> sent;
            dtk::Wave w = uartWave(c, bytes, &sent);
            // For 8N1 at 9600 baud the last data bit's middle is 8854 samples after the start
            // edge, so the cut 30 samples earlier ends the capture at 8824.
            const quint64 end = sent.back().sample + quint64(std::llround(cut.afterLastStart * bit)) + cut.samples;
            w.changes.erase(w.changes.lower_bound(end), w.changes.end());
            // The assertion below confirms that the store then ends exactly at the cut; the 1000
            // must match what fillStore adds after w.end.
            w.end = end - 1000;   // the store's last sample is taken at the end
            if (!cut.lastRead)
                sent.pop_back();
            dtk::fillStore(store, w, kPeriodPs);
            ASSERT_EQ(store.timeAt(store.count() - 1), end * kPeriodPs);
            ASSERT_TRUE(dtk::writeVcd(vcd, store, kPeriodPs, {{2, "RX"}}));
            const char *parity[] = {"none", "odd", "even"};
            const QString opts = QString("uart:rx=RX:baudrate=%1:data_bits=%2:parity=%3:stop_bits=%4")
                                     .arg(c.baud).arg(c.dataBits).arg(parity[c.parity])
                                     .arg(c.stopHalves / 2.0, 0, 'f', 1);
            std::vector<Item> theirs;
            quint64 startSample = 0;
            for (const QString &l : sigrok(vcd, opts, "uart=rx-data:rx-start")) {
                if (l.contains(QStringLiteral("Start bit")))
                    startSample = l.section('-', 0, 0).toULongLong();
                else if (!parse({l}).empty())
                    theirs.push_back({startSample, parse({l})[0].value});
            }
            const std::vector<Item> mine = uartItems(
                ours("Uart.so", {{0, c.baud}, {1, c.dataBits}, {2, c.parity}, {3, c.stopHalves}}, {2}));
            EXPECT_EQ(mine, sent) << diff(mine, sent);
            EXPECT_EQ(mine, theirs) << diff(mine, theirs);
            // Decodes again for the raw values, because uartItems has already removed the two flag
            // bits tested here.
            for (const auto &r : ours("Uart.so", {{0, c.baud}, {1, c.dataBits}, {2, c.parity}, {3, c.stopHalves}}, {2}))
                EXPECT_EQ(r.second & 0x30000, 0) << "flagged at " << r.first;
        }
    }
}
