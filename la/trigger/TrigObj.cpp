#include "la/trigger/TrigObj.h"

#include "la/trigger/TimingClock.h"

#include <atomic>

namespace {
std::atomic<CounterEditorMaker> g_counterMaker{nullptr};
std::atomic<TimerEditorMaker> g_timerMaker{nullptr};

void setConfiguredBit(TRIG_RECORD* record, int bit, bool on)
{
    const quint8 mask = quint8(1u << bit);
    if (on)
        record->u8CntTmrConfigured |= mask;
    else
        record->u8CntTmrConfigured &= quint8(~mask);
}
} // namespace

void setTrigObjEditorMakers(CounterEditorMaker counterMaker, TimerEditorMaker timerMaker)
{
    g_counterMaker = counterMaker;
    g_timerMaker = timerMaker;
}

// ---------------------------------------------------------------------------
cTrigObj::cTrigObj(int state, int number)
    : m_number(number), m_state(state)
{
}

cTrigObj::~cTrigObj()
{
    delete m_editor;
}

void cTrigObj::setEditor(cTrigObjEditor* editor)
{
    if (editor == m_editor)
        return;
    delete m_editor;
    m_editor = editor;
    if (m_editor)
        m_editor->setEditorVisible(m_shown);
}

void cTrigObj::on_EditValueErr(QObject* pEdit, bool fErr)
{
    emit sig_EditValueErr(pEdit, fErr);
}

void cTrigObj::resetEditorOrForget()
{
    if (m_editor)
        m_editor->resetEditor();
    else
        m_configured = false;
}

void cTrigObj::refreshEditorFromObject()
{
    if (m_editor)
        m_editor->refreshFromObject();
}

void cTrigObj::setEditorShown(bool shown)
{
    if (m_editor)
        m_editor->setEditorVisible(shown);
    m_shown = shown;
}

quint8* cTrigObj::transferSlot(bool toRecord, TRIG_RECORD* record, int slotsOffset, int slotSize, int enabledBits,
                               int count)
{
    if (!record || m_number < 0 || m_number >= count)
        return nullptr;
    quint8* rec = record->bytes();
    const quint8 bit = quint8(1u << m_number);
    if (toRecord) {
        applyEditor();
        if (enabledBits >= 0)
            rec[enabledBits] = m_configured ? quint8(rec[enabledBits] | bit) : quint8(rec[enabledBits] & ~bit);
    } else if (enabledBits >= 0) {
        m_configured = (rec[enabledBits] & bit) != 0;
    }
    return rec + slotsOffset + slotSize * m_number;
}

// ---------------------------------------------------------------------------
cCounterObj::cCounterObj(int state, int number)
    : cTrigObj(state, number)
{
    setKind(TrigObjCounter);
    if (CounterEditorMaker maker = g_counterMaker.load())
        setEditor(maker(this));
}

bool cCounterObj::transfer(bool toRecord, TRIG_RECORD* record)
{
    const int k = number() - kTrigFirstCounterObj;
    if (!record || k < 0 || k > 1)
        return false;
    const int offset = kTrigProgramOffset + TrigProg::counter(k);   // 304, 308
    if (toRecord) {
        applyEditor();
        trigWriteU32(*record, offset, quint32(m_count));
        setConfiguredBit(record, k, isConfigured());
    } else {
        m_count = trigReadI32(*record, offset);
        setConfigured(record->u8CntTmrConfigured & (1u << k));
    }
    return true;
}


// ---------------------------------------------------------------------------
cTimerObj::cTimerObj(int state, int number)
    : cTrigObj(state, number)
{
    setKind(TrigObjTimer);
    if (TimerEditorMaker maker = g_timerMaker.load())
        setEditor(maker(this));
}

quint64 cTimerObj::tickNsOf(quint64 sampleRateHz)
{
    // The timing clock is at most 333 MHz, so the tick is never below 3 ns.
    return 1000000000ull / TimingClockOf(sampleRateHz);
}

bool cTimerObj::transfer(bool toRecord, TRIG_RECORD* record)
{
    const int k = number() - kTrigFirstTimerObj;
    if (!record || k < 0 || k > 1)
        return false;
    const int offset = kTrigProgramOffset + TrigProg::timer(k);     // 312, 320
    const quint64 tick = tickNsOf(record->u64SampleRate);
    if (toRecord) {
        applyEditor();
        trigWriteU64(*record, offset, m_timeNs / tick);
        setConfiguredBit(record, k, isConfigured());
    } else {
        m_timeNs = tick * trigReadU64(*record, offset);
        m_tickNs = 1e9 / double(TimingClockOf(record->u64SampleRate));
        setConfigured(record->u8CntTmrConfigured & (1u << k));
    }
    return true;
}

