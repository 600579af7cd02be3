#pragma once
// The clause program of a family as the kit makes it: eight events of the
// family's Event class (event i starts in state i), two counters and two
// timers over a copy of the record (cClauseTrig_Virtual), and the family's
// signal channels kept as u32 LA channel numbers at fixed record offsets
// (signal k at the k-th offset; other signals have none). A family adds
// its fields and its transferProtocol.

#include "la/trigger/ClauseTrig.h"

#include <QVector>

#include <initializer_list>

template <class Event>
class KitClause : public cClauseTrig_Virtual
{
public:
    KitClause(const TRIG_RECORD* record, std::initializer_list<int> channelOffsets)
        : cClauseTrig_Virtual(record, 12, kClauseEvents, 12), m_channels(channelOffsets)
    {
        createObjects([](int state, int number) { return new Event(state, number); });
    }

    Event* event(int i) const { return i >= 0 && i < kClauseEvents ? static_cast<Event*>(object(i)) : nullptr; }

    void setSignalChannel(int k, int channel) override
    {
        if (k >= 0 && k < m_channels.size())
            trigWriteU32(m_record, m_channels.at(k), quint32(channel));
    }
    int signalChannel(int k) const override
    {
        return k >= 0 && k < m_channels.size() ? int(trigReadU32(m_record, m_channels.at(k))) : -1;
    }

private:
    static constexpr int kClauseEvents = 8;
    QVector<int> m_channels;
};
