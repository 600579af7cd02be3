#pragma once
// The clause program of a family as the kit makes it: the events over a copy
// of the record (KitEvents), and with KitClause the family's signal channels
// kept as u32 LA channel numbers at fixed record offsets (signal k at the
// k-th offset; other signals have none). A family adds its fields and its
// transferProtocol.

#include "la/trigger/ClauseTrig.h"

#include <QVector>

#include <initializer_list>

// A program of eight events of the family's Event class (event i starts in
// state i), two counters and two timers, on the family's clause base.
template <class Event, class Base = cClauseTrig_Virtual>
class KitEvents : public Base
{
public:
    static constexpr int kClauseEvents = 8;

    explicit KitEvents(const TRIG_RECORD* record)
        : Base(record, 12, kClauseEvents, 12)
    {
        this->createObjects([](int state, int number) { return new Event(state, number); });
    }

    Event* event(int i) const
    {
        return i >= 0 && i < kClauseEvents ? static_cast<Event*>(this->object(i)) : nullptr;
    }
};

template <class Event>
class KitClause : public KitEvents<Event>
{
public:
    KitClause(const TRIG_RECORD* record, std::initializer_list<int> channelOffsets)
        : KitEvents<Event>(record), m_channels(channelOffsets)
    {
    }

    void setSignalChannel(int k, int channel) override
    {
        if (k >= 0 && k < m_channels.size())
            trigWriteU32(this->m_record, m_channels.at(k), quint32(channel));
    }
    int signalChannel(int k) const override
    {
        return k >= 0 && k < m_channels.size() ? int(trigReadU32(this->m_record, m_channels.at(k))) : -1;
    }

private:
    QVector<int> m_channels;
};
