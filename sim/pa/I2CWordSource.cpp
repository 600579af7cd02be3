#include "sim/pa/I2CWordSource.h"

#include "sim/core/TrafficScenario.h"
#include "sim/pa/HidI2CDevice.h"
#include "sim/pa/I2CWords.h"

#include <algorithm>
#include <deque>
#include <functional>
#include <memory>

namespace simpa {
namespace {

struct TimedEvent {
    uint64_t timePs;
    I2CEvent event;
    bool dataLostBefore;
};

// The transactions that start in [fromPs, toPs), in time order.
using TransactionSource = std::function<std::vector<sim::I2cTransaction>(uint64_t fromPs, uint64_t toPs)>;

class I2CWordSource : public sim::PaWordSource {
public:
    // Without a source of its own the bus carries the scenario's transactions;
    // with one, its transactions and their lines alone.
    explicit I2CWordSource(const sim::PaStreamConfig &c, TransactionSource source = {})
        : m_scenario(*c.scenario), m_source(std::move(source)), m_lostEvery(c.dataLostEvery), m_drawLines(c.laMode)
    {
        m_rate = c.sampleRate ? c.sampleRate : 50000000ull;
        // Firmware parameter block: clock-stretching flags at 112, timeout ticks at 113.
        if (c.param.size() >= 117) {
            const uint8_t flags = c.param[112];
            m_reportStretch = (flags & 0x20) != 0;
            m_reportTimeout = (flags & 0x10) != 0;
            m_reportViolation = (flags & 0x08) != 0;
            m_timeoutTicks = uint32_t(c.param[113]) | (uint32_t(c.param[114]) << 8) | (uint32_t(c.param[115]) << 16);
        }
    }

    void produce(uint64_t untilPs, std::vector<uint32_t> &out) override
    {
        // Fetch whole episodes ahead of the limit: every transaction ends inside its episode.
        while (m_fetchedUntil <= untilPs) {
            const uint64_t to = m_fetchedUntil + sim::kEpisodePs;
            for (const sim::I2cTransaction &tx :
                 m_source ? m_source(m_fetchedUntil, to) : m_scenario.transactions(m_fetchedUntil, to).i2c)
                render(tx);
            m_fetchedUntil = to;
        }
        while (!m_events.empty() && m_events.front().timePs < untilPs) {
            const TimedEvent &e = m_events.front();
            advanceTo(e.timePs, e.dataLostBefore, out);
            out.push_back(EncodeI2CEvent(e.event));
            m_events.pop_front();
        }
        // Keep the decoder's clock moving through idle stretches.
        advanceTo(untilPs, false, out);
    }

private:
    uint64_t tickOf(uint64_t ps) const
    {
        // ps * rate / 1e12 without overflow for captures of many hours.
        return (ps / 1000000ull) * m_rate / 1000000ull + (ps % 1000000ull) * m_rate / 1000000000000ull;
    }

    void advanceTo(uint64_t ps, bool dataLost, std::vector<uint32_t> &out)
    {
        const uint64_t tick = std::max(tickOf(ps), m_tick);
        uint64_t delta = tick - m_tick;
        if (delta == 0 && !dataLost)
            return;
        do {
            const uint32_t part = uint32_t(std::min<uint64_t>(delta, 0x1FFFFFFFu));
            out.push_back(EncodeTimeWord(part, dataLost));
            dataLost = false;
            delta -= part;
        } while (delta > 0);
        m_tick = tick;
    }

    void push(uint64_t t, I2CEvent e)
    {
        if (m_pendingCondition) {
            e.condition = m_pendingCondition;
            m_pendingCondition = 0;
        }
        m_events.push_back(TimedEvent{t, e, m_lostNext});
        m_lostNext = false;
    }

    // The line levels of the port's SCL (bit 9) and SDA (bit 10) in a state of the scenario.
    static quint16 levelsOf(uint16_t state)
    {
        return quint16(((state >> sim::channels::I2cScl) & 1) << 9 | ((state >> sim::channels::I2cSda) & 1) << 10);
    }

    // With the trace recorded, every change of SCL and SDA during the
    // transaction is a word of its own carrying the levels (no event).
    void drawLines(const sim::I2cTransaction &tx)
    {
        if (m_source) {
            drawOwnLines(tx);
            return;
        }
        if (!m_cursor)
            m_cursor.reset(new sim::TransitionCursor(
                m_scenario, 0, uint16_t((1u << sim::channels::I2cScl) | (1u << sim::channels::I2cSda))));
        while (m_cursor->peekTimePs() < tx.startPs)
            m_cursor->next();
        const size_t first = m_events.size();
        // The idle bus half a bit before the START, so that the trace holds
        // the START's falling edge of SDA.
        I2CEvent idle;
        idle.levels = levelsOf(m_cursor->state());
        m_events.push_back(TimedEvent{tx.startPs - std::min(tx.startPs, m_scenario.params().i2cBitPs() / 2), idle, false});
        while (m_cursor->peekTimePs() <= tx.stopPs) {
            const sim::LevelChange c = m_cursor->next();
            I2CEvent e;
            e.levels = levelsOf(c.state);
            m_events.push_back(TimedEvent{c.timePs, e, false});
        }
        m_lines.assign(m_events.begin() + long(first), m_events.end());
        m_events.erase(m_events.begin() + long(first), m_events.end());
    }

    // The lines of a transaction of the source's own, from its waveform.
    void drawOwnLines(const sim::I2cTransaction &tx)
    {
        sim::I2cTransaction copy = tx;
        std::vector<sim::LayerEvent> events;
        sim::RenderI2cTransaction(m_scenario.params(), copy, &events);
        m_lines.clear();
        I2CEvent idle;
        idle.levels = 0x600;
        m_lines.push_back(TimedEvent{tx.startPs - std::min(tx.startPs, m_scenario.params().i2cBitPs() / 2), idle, false});
        uint16_t state = uint16_t((1u << sim::channels::I2cScl) | (1u << sim::channels::I2cSda));
        for (const sim::LayerEvent &e : events) {
            state = uint16_t((state & ~e.mask) | (e.value & e.mask));
            I2CEvent level;
            level.levels = levelsOf(state);
            if (!m_lines.empty() && m_lines.back().timePs == e.timePs)
                m_lines.back().event.levels = level.levels;
            else
                m_lines.push_back(TimedEvent{e.timePs, level, false});
        }
    }

    void render(const sim::I2cTransaction &tx)
    {
        if (m_drawLines)
            drawLines(tx);
        const size_t first = m_events.size();
        renderEvents(tx);
        if (!m_drawLines)
            return;
        // The events and the line words in time order (an event after the
        // change at its instant), each event with the levels of its time.
        std::vector<TimedEvent> merged;
        merged.reserve(m_lines.size() + m_events.size() - first);
        size_t k = 0;
        quint16 levels = 0x600;
        for (size_t i = first; i < m_events.size(); ++i) {
            while (k < m_lines.size() && m_lines[k].timePs <= m_events[i].timePs) {
                levels = m_lines[k].event.levels;
                merged.push_back(m_lines[k++]);
            }
            TimedEvent e = m_events[i];
            e.event.levels = levels;
            if (!merged.empty() && merged.back().timePs == e.timePs && merged.back().event.levels == levels &&
                !merged.back().event.start && !merged.back().event.restart && !merged.back().event.byteDone &&
                !merged.back().event.stop) {
                // The event word carries the change of its instant itself.
                e.dataLostBefore = e.dataLostBefore || merged.back().dataLostBefore;
                merged.pop_back();
            }
            merged.push_back(e);
        }
        while (k < m_lines.size())
            merged.push_back(m_lines[k++]);
        m_events.erase(m_events.begin() + long(first), m_events.end());
        m_events.insert(m_events.end(), merged.begin(), merged.end());
    }

    void renderEvents(const sim::I2cTransaction &tx)
    {
        const uint64_t f = m_scenario.params().i2cBitPs(), q = f / 4, h = f / 2;
        m_lostNext = I2CDataLostBefore(m_ordinal++, m_lostEvery);
        I2CEvent start;
        start.start = true;
        start.levels = 0x200;   // SCL high, SDA low
        push(tx.startPs, start);
        uint64_t t = tx.startPs + h;
        // A stretch after the acknowledge is reported with the next event; one
        // inside the byte (a wrong position) with the byte itself.
        auto stretched = [&](uint64_t stretchPs, bool inside) {
            const uint64_t ticks = stretchPs * m_rate / 1000000000000ull;
            if (m_reportTimeout && m_timeoutTicks && ticks > m_timeoutTicks)
                m_pendingCondition = 14;
            else if (inside && m_reportViolation)
                m_pendingCondition = 12;
            else if (m_reportStretch)
                m_pendingCondition = 13;
        };
        auto byte = [&](uint8_t v, bool ack, uint64_t stretchPs, int afterBit) {
            const bool inside = afterBit >= 1 && afterBit <= 8;
            t += 9 * f;
            if (stretchPs && inside) {
                t += stretchPs;
                stretched(stretchPs, true);
            }
            I2CEvent e;
            e.byteDone = true;
            e.data = v;
            e.nack = ack ? 0 : 1;
            e.levels = ack ? 0x000 : 0x400;
            push(t, e);
            if (stretchPs && !inside) {
                t += stretchPs;
                stretched(stretchPs, false);
            }
        };
        for (const sim::I2cSegment &s : tx.segments) {
            if (s.repeatedStart) {
                I2CEvent rs;
                rs.restart = true;
                rs.levels = 0x200;
                push(s.startPs, rs);
                t = s.startPs + q;
            }
            byte(uint8_t((s.address << 1) | (s.read ? 1 : 0)), s.addressAck, 0, 0);
            if (!s.addressAck)
                break;
            for (const sim::I2cByte &b : s.data)
                byte(b.value, b.ack, b.stretchPs, b.stretchAfterBit);
        }
        I2CEvent stop;
        stop.stop = true;
        stop.levels = 0x600;
        push(tx.stopPs, stop);
    }

    const sim::TrafficScenario &m_scenario;
    TransactionSource m_source;
    uint64_t m_lostEvery = 0;
    bool m_drawLines = false;
    std::unique_ptr<sim::TransitionCursor> m_cursor;
    std::vector<TimedEvent> m_lines;
    uint64_t m_rate = 50000000;
    bool m_reportStretch = false;
    bool m_reportTimeout = false;
    bool m_reportViolation = false;
    uint32_t m_timeoutTicks = 0;
    uint64_t m_fetchedUntil = 0;
    uint64_t m_tick = 0;
    uint64_t m_ordinal = 0;
    bool m_lostNext = false;
    uint8_t m_pendingCondition = 0;
    std::deque<TimedEvent> m_events;
};

const sim::PaWordSourceRegistrar registrar(100, "I2C", [](const sim::PaStreamConfig &c) {
    return makeI2CWordSource(c);
});

// The HID over I2C touch device alone on the bus.
const sim::PaWordSourceRegistrar hidRegistrar(121, "HIDoverI2C", [](const sim::PaStreamConfig &c) {
    return makeHidI2CWordSource(c);
});

} // namespace

std::unique_ptr<sim::PaWordSource> makeHidI2CWordSource(const sim::PaStreamConfig &config)
{
    const uint64_t seed = config.scenario->seed();
    const sim::ScenarioParams params = config.scenario->params();
    return std::unique_ptr<sim::PaWordSource>(new I2CWordSource(config, [seed, params](uint64_t from, uint64_t to) {
        std::vector<sim::I2cTransaction> out;
        for (HidTransaction &h : HidTouchTransactions(seed, params, from, to))
            out.push_back(std::move(h.tx));
        return out;
    }));
}

std::unique_ptr<sim::PaWordSource> makeI2CFamilyWordSource(const sim::PaStreamConfig &config,
                                                           I2CTransactionSource source)
{
    return std::unique_ptr<sim::PaWordSource>(new I2CWordSource(config, std::move(source)));
}

std::unique_ptr<sim::PaWordSource> makeI2CWordSource(const sim::PaStreamConfig &config)
{
    return std::unique_ptr<sim::PaWordSource>(new I2CWordSource(config));
}

} // namespace simpa
