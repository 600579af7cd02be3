// The demonstration traffic: the level changes on the channels must carry
// exactly the transactions the scenario lists, for any start time.

#include "sim/core/TrafficScenario.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

using namespace sim;

namespace {

// Drains a cursor started at `from` into one list, 256 changes at a time. An empty batch is the
// only way out of the loop, so the helper relies on nextBatch returning 0 once nothing is left
// before `until`. The default mask 0xFFFF walks all 16 channels.
std::vector<LevelChange> changes(const TrafficScenario &s, uint64_t from, uint64_t until, uint16_t mask = 0xFFFF)
{
    TransitionCursor c(s, from, mask);
    std::vector<LevelChange> out;
    LevelChange buf[256];
    for (;;) {
        size_t n = c.nextBatch(buf, 256, until);
        if (!n)
            break;
        out.insert(out.end(), buf, buf + n);
    }
    return out;
}

bool level(uint16_t state, int ch) { return (state >> ch) & 1; }

// A plain I2C decoder over SCL/SDA level changes.
std::vector<I2cTransaction> decodeI2c(const std::vector<LevelChange> &ch, uint16_t initial)
{
    // `initial` has to be the level state just before the first change in `ch`, because edges are
    // found by comparing each change with the levels kept from the previous one. A transaction
    // still open when the changes run out stays in the result without a stop time.
    std::vector<I2cTransaction> out;
    bool scl = level(initial, channels::I2cScl), sda = level(initial, channels::I2cSda);
    bool inTx = false;
    int bits = 0;
    unsigned shift = 0;
    bool expectAddress = false;
    for (const LevelChange &c : ch) {
        bool nscl = level(c.state, channels::I2cScl), nsda = level(c.state, channels::I2cSda);
        // SDA moving while SCL is high before and after the change marks START or STOP; at other
        // times SDA may change freely between bits. A START seen inside a transaction adds a
        // segment to it instead of opening a new one.
        if (scl && nscl && sda && !nsda) { // START / repeated START
            if (!inTx) {
                out.emplace_back();
                out.back().startPs = c.timePs;
            }
            I2cSegment seg;
            seg.startPs = c.timePs;
            seg.repeatedStart = inTx;
            out.back().segments.push_back(seg);
            inTx = true;
            // The SCL rise that prepares a repeated START has already been counted as a data bit
            // by the sampling branch. Clearing the counters here drops it, so the address byte
            // starts at bit 0. A stale bit left by a STOP is dropped the same way at the next
            // START.
            bits = 0;
            shift = 0;
            expectAddress = true;
        } else if (scl && nscl && !sda && nsda && inTx) { // STOP
            out.back().stopPs = c.timePs;
            inTx = false;
        } else if (!scl && nscl && inTx) { // rising SCL: sample
            // Each byte takes nine SCL rises: eight data bits, most significant first, then the
            // acknowledge bit, where a low SDA means ACK.
            ++bits;
            if (bits <= 8) {
                shift = (shift << 1) | (nsda ? 1u : 0u);
            } else {
                // A segment exists here because inTx is set only after one has been pushed.
                I2cSegment &seg = out.back().segments.back();
                if (expectAddress) {
                    // The first byte after a START holds the 7-bit address above the read flag:
                    // 0xA1 gives address 0x50 with read set.
                    seg.address = uint8_t(shift >> 1);
                    seg.read = shift & 1;
                    seg.addressAck = !nsda;
                    expectAddress = false;
                } else {
                    seg.data.push_back(I2cByte{uint8_t(shift), !nsda, 0});
                }
                bits = 0;
                shift = 0;
            }
        }
        scl = nscl;
        sda = nsda;
    }
    return out;
}

// Decodes characters of one start bit, eight data bits sent least significant first, and a stop
// bit. `baud` must be the rate the levels were rendered with, as nothing is measured from the
// line. `starts` may be null; otherwise it receives the time of each start edge, parallel to the
// returned bytes.
std::vector<uint8_t> decodeUart(const std::vector<LevelChange> &ch, uint16_t initial, std::vector<uint64_t> *starts,
                                uint32_t baud = kUartBaud)
{
    const double bitPs = 1e12 / baud;
    std::vector<uint8_t> out;
    bool line = level(initial, channels::UartTx);
    uint64_t busyUntil = 0;
    for (size_t i = 0; i < ch.size(); ++i) {
        bool nl = level(ch[i].state, channels::UartTx);
        // A falling edge counts as a start bit only when no character is in progress; falling
        // edges between data bits lie before busyUntil and are skipped.
        if (line && !nl && ch[i].timePs >= busyUntil) {
            uint64_t t0 = ch[i].timePs;
            uint8_t v = 0;
            for (int b = 0; b < 8; ++b) {
                // Bit b is sampled in the middle of its cell, 1.5 + b bit times after the start
                // edge, the first 1.0 being the start bit. At 9600 baud a bit lasts about 104.17
                // us, so bit 0 is read 156.25 us after the edge.
                uint64_t sample = t0 + uint64_t((1.5 + b) * bitPs);
                bool lv = nl;
                // The last change at or before the sample time gives the level. If the changes end
                // earlier, the line is taken to hold its last level.
                for (size_t j = i; j < ch.size() && ch[j].timePs <= sample; ++j)
                    lv = level(ch[j].state, channels::UartTx);
                v |= uint8_t(lv) << b;
            }
            out.push_back(v);
            if (starts)
                starts->push_back(t0);
            // Busy ends in the middle of the stop bit, not at its end, so a character that follows
            // directly, 10 bit times after this one, is still recognised even with rounding in the
            // bit time.
            busyUntil = t0 + uint64_t(9.5 * bitPs);
        }
        line = nl;
    }
    return out;
}

} // namespace

TEST(TrafficScenario, DeterministicPerSeed)
{
    TrafficScenario a(5), b(5), c(6);
    // The span is 30 ms: kPsPerUs times 1000 is one millisecond in picoseconds.
    auto ca = changes(a, 0, 30 * kPsPerUs * 1000), cb = changes(b, 0, 30 * kPsPerUs * 1000),
         cc = changes(c, 0, 30 * kPsPerUs * 1000);
    ASSERT_EQ(ca.size(), cb.size());
    for (size_t i = 0; i < ca.size(); ++i) {
        EXPECT_EQ(ca[i].timePs, cb[i].timePs);
        EXPECT_EQ(ca[i].state, cb[i].state);
    }
    // Different seeds must differ in content, so the texts are compared; differing edge times
    // alone would not show that.
    EXPECT_NE(a.transactions(0, kEpisodePs * 3).uartText(), c.transactions(0, kEpisodePs * 3).uartText());
}

TEST(TrafficScenario, CursorFromAnyStartTimeMatchesTheWalkFromZero)
{
    TrafficScenario s(3);
    const uint64_t until = 3 * kEpisodePs;
    auto all = changes(s, 0, until);
    // Guards against a nearly empty walk, with which the comparisons below would prove little.
    ASSERT_GT(all.size(), 1000u);
    // The start times fall just after zero, on both sides of an episode boundary, and at odd
    // offsets inside later episodes, so the cursor has to build its state without having walked
    // the earlier episodes.
    for (uint64_t from : {uint64_t(1), kEpisodePs - 1, kEpisodePs, kEpisodePs + 1234567, 2 * kEpisodePs + 777}) {
        TransitionCursor c(s, from);
        // The state at `from` is the state after the last change before it.
        uint16_t expected = kIdleState;
        size_t i = 0;
        // The comparison is strict: a change exactly at `from` is not yet part of the starting
        // state but is the first one the cursor delivers. After the loop, i is the index of that
        // first change.
        while (i < all.size() && all[i].timePs < from)
            expected = all[i++].state;
        EXPECT_EQ(c.state(), expected) << from;
        auto tail = changes(s, from, until);
        ASSERT_EQ(tail.size(), all.size() - i) << from;
        for (size_t k = 0; k < tail.size(); ++k) {
            ASSERT_EQ(tail[k].timePs, all[i + k].timePs);
            ASSERT_EQ(tail[k].state, all[i + k].state);
        }
    }
}

TEST(TrafficScenario, MaskedWalkIsTheFullWalkRestrictedToTheChannels)
{
    TrafficScenario s(9);
    const uint16_t mask = (1 << channels::UartTx) | (1 << channels::Glitch);
    auto all = changes(s, 0, 2 * kEpisodePs);
    auto part = changes(s, 0, 2 * kEpisodePs, mask);
    std::vector<LevelChange> expected;
    // The expected list is built from the full walk. A change that moves only unmasked channels,
    // such as a PWM edge, leaves the masked state equal to prev and must not appear in the masked
    // walk.
    uint16_t prev = kIdleState & mask;
    for (const LevelChange &c : all)
        if ((c.state & mask) != prev) {
            prev = c.state & mask;
            expected.push_back(LevelChange{c.timePs, prev});
        }
    ASSERT_EQ(part.size(), expected.size());
    for (size_t i = 0; i < part.size(); ++i) {
        EXPECT_EQ(part[i].timePs, expected[i].timePs);
        EXPECT_EQ(part[i].state, expected[i].state);
    }
}

TEST(TrafficScenario, ChannelsWithoutTrafficEndTheWalkAtOnce)
{
    // Channel 15 carries nothing: a walk over it alone (or over no channel) has
    // no change to find and must say so instead of searching the endless
    // scenario.
    TrafficScenario s(5);
    const uint16_t idle = uint16_t(1u << 15);
    for (uint16_t mask : {idle, uint16_t(0)}) {
        TransitionCursor c(s, 3 * kEpisodePs + 17, mask);
        LevelChange buf[16];
        // The limit is the largest possible time, so it cannot end the search; the cursor itself
        // has to know that no change will come.
        EXPECT_EQ(c.nextBatch(buf, 16, ~uint64_t(0)), 0u) << mask;
        EXPECT_EQ(c.peekTimePs(), ~uint64_t(0)) << mask;
        // Taking a change from an exhausted walk yields the largest time as an end marker together
        // with the masked idle state, and leaves the cursor's own state unchanged.
        const LevelChange none = c.next();
        EXPECT_EQ(none.timePs, ~uint64_t(0)) << mask;
        EXPECT_EQ(none.state, kIdleState & mask) << mask;
        EXPECT_EQ(c.state(), kIdleState & mask) << mask;
    }
    // One busy channel in the mask still walks as before.
    TransitionCursor busy(s, 0, uint16_t(idle | (1u << channels::Pwm)));
    EXPECT_LT(busy.peekTimePs(), kEpisodePs);
}

TEST(TrafficScenario, I2cLevelsCarryTheListedTransactions)
{
    // At every bus rate the settings allow, each transaction ends before the next begins.
    for (const uint32_t rate : {kI2cBitRate, 400000u, ScenarioParams::kI2cBitRateMin, 3400000u}) {
        SCOPED_TRACE(rate);
        ScenarioParams p;
        p.i2cBitRate = rate;
        TrafficScenario s(11, p);
        const uint64_t until = 40 * kEpisodePs;
        // Only the two bus lines are walked, so each change the decoder sees is an SCL or SDA
        // change.
        const uint16_t mask = (1 << channels::I2cScl) | (1 << channels::I2cSda);
        auto decoded = decodeI2c(changes(s, 0, until, mask), kIdleState);
        auto listed = s.transactions(0, until).i2c;
        ASSERT_EQ(decoded.size(), listed.size());
        // These flags make sure the 40 episodes contain a refused address, a repeated START, a
        // stretched clock and a read at every rate. Without them, the comparison could pass on
        // traffic that never exercises those cases.
        bool sawNack = false, sawRepeated = false, sawStretch = false, sawRead = false;
        for (size_t i = 0; i < listed.size(); ++i) {
            const I2cTransaction &a = listed[i], &b = decoded[i];
            // The last transaction has no successor to compare with. The comparison is strict, so
            // two transactions may not even touch.
            if (i + 1 < listed.size())
                EXPECT_LT(a.stopPs, listed[i + 1].startPs);
            EXPECT_EQ(a.startPs, b.startPs);
            EXPECT_EQ(a.stopPs, b.stopPs);
            ASSERT_EQ(a.segments.size(), b.segments.size());
            for (size_t k = 0; k < a.segments.size(); ++k) {
                const I2cSegment &x = a.segments[k], &y = b.segments[k];
                EXPECT_EQ(x.startPs, y.startPs);
                EXPECT_EQ(x.repeatedStart, y.repeatedStart);
                EXPECT_EQ(x.address, y.address);
                EXPECT_EQ(x.read, y.read);
                EXPECT_EQ(x.addressAck, y.addressAck);
                ASSERT_EQ(x.data.size(), y.data.size());
                for (size_t j = 0; j < x.data.size(); ++j) {
                    EXPECT_EQ(x.data[j].value, y.data[j].value);
                    EXPECT_EQ(x.data[j].ack, y.data[j].ack);
                    // Stretching is read from the listed transaction, since the decoder does not
                    // recover it from the levels.
                    sawStretch |= x.data[j].stretchPs != 0;
                }
                sawNack |= !x.addressAck;
                sawRepeated |= x.repeatedStart;
                sawRead |= x.read;
            }
        }
        EXPECT_TRUE(sawNack && sawRepeated && sawStretch && sawRead);
    }
}

TEST(TrafficScenario, UartLevelsCarryTheListedText)
{
    // The baud rate comes from the settings; at a slow rate a line ends where its episode would.
    const struct {
        uint32_t baud;
        // Set for the rates at which at least one complete line, ending in CR LF, must appear in
        // the text. At the slow rates a line may be cut off, so its ending is not demanded.
        bool wholeLines;
    } cases[] = {{kUartBaud, true}, {9600, false}, {ScenarioParams::kUartBaudMin, false}, {3000000, true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.baud);
        ScenarioParams p;
        p.uartBaud = c.baud;
        TrafficScenario s(2, p);
        const uint64_t until = 10 * kEpisodePs;
        std::vector<uint64_t> starts;
        // The decoder gets the same baud rate as the scenario; with another one its sample points
        // would drift out of the bit cells.
        auto bytes = decodeUart(changes(s, 0, until, 1 << channels::UartTx), kIdleState, &starts, c.baud);
        ScenarioTransactions t = s.transactions(0, until);
        EXPECT_EQ(std::string(bytes.begin(), bytes.end()), t.uartText());
        ASSERT_EQ(starts.size(), t.uart.size());
        // Two empty lists would match, so some characters are required.
        ASSERT_FALSE(t.uart.empty());
        for (size_t i = 0; i < starts.size(); ++i) {
            // Start times must agree to the picosecond. The check after it turns both ends of the
            // ten-cell character into episode numbers by integer division; a stop bit ending
            // exactly on the boundary would already count as the next episode.
            EXPECT_EQ(starts[i], t.uart[i].startPs);
            // Every character's stop bit ends inside the episode it started in.
            EXPECT_EQ((t.uart[i].startPs + p.uartCellPs(10)) / kEpisodePs, t.uart[i].startPs / kEpisodePs);
        }
        if (c.wholeLines)
            EXPECT_NE(t.uartText().find("\r\n"), std::string::npos);
    }
}

TEST(TrafficScenario, RatesOutsideTheirRangesAreRefused)
{
    ScenarioParams p;
    EXPECT_EQ(p.check(), "");
    // One below the minimum, 1199, is the nearest refused value; the clock check further down uses
    // one above the maximum, 50000001, in the same way.
    p.uartBaud = ScenarioParams::kUartBaudMin - 1;
    EXPECT_EQ(p.check(), "\"uartBaud\" must be 1200..20000000");
    // Each case starts again from defaults so that the message can only concern the field changed
    // next.
    p = ScenarioParams();
    p.i2cBitRate = 0;
    EXPECT_EQ(p.check(), "\"i2cBitRate\" must be 50000..5000000");
    p = ScenarioParams();
    p.spiClockHz = ScenarioParams::kSpiClockMax + 1;
    EXPECT_EQ(p.check(), "\"spiClockHz\" must be 100000..50000000");
    // A scenario never runs with such rates (nor divides by zero): it takes the defaults.
    EXPECT_EQ(TrafficScenario(1, p).params(), ScenarioParams());
}

TEST(TrafficScenario, SpiLevelsCarryTheListedBytes)
{
    // Two slaves share the bus: the listed transfers behind CS# (channel 6) at
    // the scenario's clock, the bursts behind CS2# (channel 7) at 10 MHz.
    for (const uint32_t clock : {kSpiClockHz, ScenarioParams::kSpiClockMin, 20000000u}) {
        SCOPED_TRACE(clock);
        ScenarioParams p;
        p.spiClockHz = clock;
        TrafficScenario s(4, p);
        const uint64_t until = 5 * kEpisodePs;
        // All channels are walked because both chip selects are needed at each change to check
        // that they are never low together.
        auto ch = changes(s, 0, until);
        const ScenarioTransactions tx = s.transactions(0, until);
        for (const int cs : {channels::SpiCs, channels::SpiCs2}) {
            SCOPED_TRACE(cs);
            std::vector<uint8_t> mosi, miso;
            uint16_t prev = kIdleState;
            unsigned bits = 0, mo = 0, mi = 0;
            for (const LevelChange &c : ch) {
                // One slave at a time.
                EXPECT_TRUE(level(c.state, channels::SpiCs) || level(c.state, channels::SpiCs2)) << c.timePs;
                // Both data lines are sampled on a rising clock edge while the chosen chip select
                // is low, most significant bit first. Clock edges meant for the other slave are
                // ignored because this select is high then.
                if (!level(prev, channels::SpiClk) && level(c.state, channels::SpiClk) && !level(c.state, cs)) {
                    mo = (mo << 1) | level(c.state, channels::SpiMosi);
                    mi = (mi << 1) | level(c.state, channels::SpiMiso);
                    if (++bits == 8) {
                        mosi.push_back(uint8_t(mo));
                        miso.push_back(uint8_t(mi));
                        // The counters are cleared per byte and not at chip-select edges, so a
                        // transfer that was not a whole number of bytes would shift every byte
                        // after it and fail the comparison.
                        bits = mo = mi = 0;
                    }
                }
                prev = c.state;
            }
            std::vector<uint8_t> wantMosi, wantMiso;
            for (const SpiTransfer &x : cs == channels::SpiCs ? tx.spi : tx.bursts) {
                wantMosi.insert(wantMosi.end(), x.mosi.begin(), x.mosi.end());
                wantMiso.insert(wantMiso.end(), x.miso.begin(), x.miso.end());
            }
            EXPECT_EQ(mosi, wantMosi);
            EXPECT_EQ(miso, wantMiso);
            if (cs == channels::SpiCs) {
                // Five episodes with two transfers of four bytes each give 40 bytes, whatever the
                // clock.
                EXPECT_EQ(mosi.size(), 5u * 2 * 4);
            } else {
                // Every 8 us, but for the slots the first slave's transfers take.
                const size_t slots = 5 * size_t((kEpisodePs - kBurstOffsetPs) / kBurstPeriodPs);
                // Upper bound on the burst slots lost to the other slave. A transfer is reckoned
                // as 32 bits plus 4 clocks, converted to microseconds, divided by the 8 us slot,
                // plus 3 slots of margin. At 100 kHz that is 360 us, or 45 + 3 = 48 slots per
                // transfer and 480 in all; at 20 MHz it is 3 per transfer and 30 in all.
                const size_t taken = 5 * 2 * size_t((4 * 8 + 4) * 1e6 / clock / 8 + 3);
                EXPECT_LE(tx.bursts.size(), slots);
                EXPECT_GE(tx.bursts.size(), slots - taken);
                EXPECT_EQ(mosi.size(), 4 * tx.bursts.size());
            }
        }
    }
}

TEST(TrafficScenario, CounterPwmAndGlitchesFollowTheirTimeTables)
{
    TrafficScenario s(8);
    // The times include zero, the last picosecond of an episode and points inside later episodes,
    // so stateAt is asked for moments without any walk leading up to them.
    for (uint64_t t : {uint64_t(0), 15 * kPsPerUs, kEpisodePs + 5 * kPsPerUs, 7 * kEpisodePs + 123 * kPsPerUs,
                       3 * kEpisodePs + 250000, 9 * kEpisodePs - 1}) {
        uint16_t st = s.stateAt(t);
        EXPECT_EQ((st >> channels::CounterFirst) & 0xF, TrafficScenario::counterValueAt(t)) << t;
        // Integer division rounds t down to the start of its PWM period. The high time is looked
        // up per period, so it has to be asked for at that start and not at t.
        uint64_t periodStart = t / kPwmPeriodPs * kPwmPeriodPs;
        bool pwmHigh = t - periodStart < TrafficScenario::pwmHighPs(periodStart);
        EXPECT_EQ(level(st, channels::Pwm), pwmHigh) << t;
        EXPECT_EQ(level(st, channels::Clock), t % kClockPeriodPs < kClockPeriodPs / 2) << t;
    }
    auto glitches = s.transactions(0, 4 * kEpisodePs).glitches;
    ASSERT_GE(glitches.size(), 4u);
    for (const GlitchPulse &g : glitches) {
        EXPECT_TRUE(level(s.stateAt(g.startPs), channels::Glitch));
        // A pulse covers its start but not its end: at startPs + widthPs the line is low again.
        EXPECT_FALSE(level(s.stateAt(g.startPs + g.widthPs), channels::Glitch));
        // Widths lie between 5 and 20 ns, both ends included.
        EXPECT_GE(g.widthPs, 5000u);
        EXPECT_LE(g.widthPs, 20000u);
    }
}

namespace {

// A layer that toggles its channels every 100 us, starting high, back high at
// each episode's end.
class SquareLayer : public ScenarioLayer {
public:
    explicit SquareLayer(uint16_t mask) : m_mask(mask) {}
    uint16_t channelMask() const override { return m_mask; }
    uint16_t idleState() const override { return m_mask; }
    // Appends events in time order with absolute times, hence the episode's base. Both channels of
    // a mask switch in the same event, so a walk sees one change for them and not two.
    void render(uint64_t episode, std::vector<LayerEvent> &out) const override
    {
        const uint64_t base = episode * kEpisodePs;
        // Odd steps go low and even steps high. The last step, k = 99, is odd and leaves the
        // channels low.
        for (uint64_t k = 1; k < 100; ++k)
            out.push_back(LayerEvent{base + k * 100 * kPsPerUs, m_mask, (k & 1) ? uint16_t(0) : m_mask});
        // Returns the channels to their idle level before the next episode, whose first step goes
        // low again. With the 99 steps above this makes 100 changes per episode, the number the
        // layer test counts.
        out.push_back(LayerEvent{base + kEpisodePs - 10 * kPsPerUs, m_mask, m_mask});
    }

private:
    uint16_t m_mask;
};

} // namespace

TEST(TrafficScenario, ALayerReplacesTheDefaultTrafficOnItsChannelsOnly)
{
    const TrafficScenario plain(3);
    TrafficScenario layered(3);
    // One channel that carries default traffic and one that carries none, so both replacing
    // traffic and adding it are covered.
    const uint16_t mine = uint16_t((1u << channels::UartTx) | (1u << 15));
    layered.addLayer(std::make_shared<SquareLayer>(mine));
    EXPECT_EQ(layered.layerChannels(), mine);
    EXPECT_EQ(layered.idleState() & mine, mine);

    // The other channels walk as before, from any start.
    for (uint64_t from : {0ull, 4 * kEpisodePs + 123456789ull}) {
        const uint64_t until = from + 3 * kEpisodePs;
        // The complement is cast back to 16 bits because ~ promotes its operand to int. A size
        // mismatch here does not stop the test, which is why the loop below checks both lengths.
        EXPECT_EQ(changes(plain, from, until, uint16_t(~mine)).size(), changes(layered, from, until, uint16_t(~mine)).size());
        const auto a = changes(plain, from, until, uint16_t(~mine));
        const auto b = changes(layered, from, until, uint16_t(~mine));
        for (size_t i = 0; i < a.size() && i < b.size(); ++i) {
            ASSERT_EQ(a[i].timePs, b[i].timePs);
            ASSERT_EQ(a[i].state, b[i].state);
        }
    }
    // The layer's channels carry only the layer: 100 changes per episode, both together.
    const auto own = changes(layered, 0, 2 * kEpisodePs, mine);
    ASSERT_EQ(own.size(), 200u);
    for (const LevelChange &c : own)
        EXPECT_TRUE(c.state == 0 || c.state == mine) << c.timePs;
    EXPECT_EQ(own[0].timePs, 100 * kPsPerUs);
    // The full walk agrees with stateAt on both kinds of channel.
    const uint64_t t = 7 * kEpisodePs + 150 * kPsPerUs + 5;
    const uint16_t st = layered.stateAt(t);
    EXPECT_EQ(st & mine, 0) << "odd step of the layer: low";
    EXPECT_EQ(st & uint16_t(~mine), plain.stateAt(t) & uint16_t(~mine));
}

// The timing-violation option shortens the SCL high phases of every n-th I2C
// transaction (the bit cells keep their length) and changes nothing else; off,
// the levels are those of the default scenario.
TEST(TrafficScenario, I2cViolationShortensTheHighPhasesOfEveryNthTransaction)
{
    const uint16_t mask = (1 << channels::I2cScl) | (1 << channels::I2cSda);
    const uint64_t until = 8 * kEpisodePs;
    ScenarioParams p;
    // Every fourth transaction gets SCL high phases of 3000 ns; the listing reports this in
    // picoseconds, as 3000000.
    p.i2cViolationEvery = 4;
    p.i2cViolationHighNs = 3000;
    const TrafficScenario plain(5), violating(5, p);
    const std::vector<LevelChange> a = changes(plain, 0, until, mask), b = changes(violating, 0, until, mask);
    const std::vector<I2cTransaction> listed = violating.transactions(0, until).i2c;
    const std::vector<I2cTransaction> decoded = decodeI2c(b, kIdleState);
    ASSERT_EQ(decoded.size(), listed.size());
    const std::vector<I2cTransaction> before = plain.transactions(0, until).i2c;
    ASSERT_EQ(before.size(), listed.size());
    int shortened = 0;
    for (size_t i = 0; i < listed.size(); ++i) {
        SCOPED_TRACE(i);
        // Counting starts at one: indexes 3, 7, 11 and so on are shortened, and the others report
        // 0 for an unaltered high phase.
        EXPECT_EQ(listed[i].sclHighPs, (i + 1) % 4 == 0 ? 3000000u : 0u);
        EXPECT_EQ(listed[i].startPs, before[i].startPs);
        EXPECT_EQ(listed[i].stopPs, before[i].stopPs) << "the cells keep their length";
        ASSERT_EQ(decoded[i].segments.size(), before[i].segments.size());
        for (size_t k = 0; k < before[i].segments.size(); ++k) {
            EXPECT_EQ(decoded[i].segments[k].address, before[i].segments[k].address);
            ASSERT_EQ(decoded[i].segments[k].data.size(), before[i].segments[k].data.size());
            for (size_t j = 0; j < before[i].segments[k].data.size(); ++j)
                EXPECT_EQ(decoded[i].segments[k].data[j].value, before[i].segments[k].data[j].value);
        }
        // The shortest SCL high phase inside the transaction.
        uint64_t rise = 0, shortest = ~0ull;
        bool scl = true;
        for (const LevelChange &c : b) {
            // The change at startPs is the START itself, with SCL high, which matches the initial
            // value of scl. The scan takes what follows it, up to and including the STOP.
            if (c.timePs <= listed[i].startPs || c.timePs > listed[i].stopPs)
                continue;
            const bool now = level(c.state, channels::I2cScl);
            if (now && !scl)
                rise = c.timePs;
            else if (!now && scl && rise)
                shortest = std::min(shortest, c.timePs - rise);
            scl = now;
        }
        if (listed[i].sclHighPs) {
            EXPECT_EQ(shortest, 3000000u);
            ++shortened;
        } else {
            // An unaltered transaction keeps SCL high for at least half a bit cell, and this is
            // also its shortest phase.
            EXPECT_EQ(shortest, p.i2cBitPs() / 2);
        }
    }
    // At least four shortened transactions are required, which means at least 16 listed ones.
    EXPECT_GT(shortened, 3);
    // Off, every level is the default scenario's.
    ScenarioParams off;
    // Only the high time is set and i2cViolationEvery keeps its default, so the option stays off
    // and the value must have no effect on the levels.
    off.i2cViolationHighNs = 1000;
    const std::vector<LevelChange> c = changes(TrafficScenario(5, off), 0, until, mask);
    ASSERT_EQ(c.size(), a.size());
    for (size_t i = 0; i < a.size(); ++i)
        ASSERT_TRUE(c[i].timePs == a[i].timePs && c[i].state == a[i].state) << i;
    // p still asks for a violation on every fourth transaction, so a zero high time must be
    // refused.
    p.i2cViolationHighNs = 0;
    EXPECT_EQ(p.check(), "\"i2cViolationHighNs\" must be 1..10000000");
}
