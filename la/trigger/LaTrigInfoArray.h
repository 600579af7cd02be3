#pragma once
// One saved trigger record per trigger type (53 slots, the slot index is the
// trigger type), so that switching the type and back restores the last settings
// of that type. Stream form: a signed 32-bit count, then count raw 1264-byte
// records.

#include "la/trigger/TrigRecord.h"

#include <QDataStream>

#include <cstring>
#include <memory>

class LaTrigInfoArray
{
public:
    LaTrigInfoArray();   // 53 zeroed records

    int count() const { return kLaTrigTypeCount; }
    TRIG_RECORD* records() { return m_records.get(); }
    const TRIG_RECORD* records() const { return m_records.get(); }
    // Slot i, null outside 0..52.
    TRIG_RECORD* record(int i);
    const TRIG_RECORD* record(int i) const;

    // Zeroes all slots, reads the count and that many records: record i < 53 goes
    // to slot i, later records are read and dropped. False when the stream ends
    // early (the slots read so far are kept, the rest stay zeroed).
    bool read(QDataStream& in);
    // The same over a cBinStream (any stream with >> qint32 and readRawData).
    template <typename BinStream>
    bool load(BinStream& in) { return readFrom(in); }
    // Count 53 and the 53 records.
    template <typename BinStream>
    void save(BinStream& out) const
    {
        out << qint32(kLaTrigTypeCount);
        for (int i = 0; i < kLaTrigTypeCount; ++i)
            out.writeRawData(reinterpret_cast<const char*>(&m_records[i]), kTrigRecordSize);
    }
    // Count 0 and nothing else.
    template <typename BinStream>
    static void saveEmpty(BinStream& out) { out << qint32(0); }

    // Copies slot i over the caller's record but keeps the caller's sample rate
    // and capture-flag bits 1..3. False (record untouched) outside 0..52.
    bool get(int i, TRIG_RECORD& rec) const;
    // Copies the whole record into slot i. False outside 0..52.
    bool set(int i, const TRIG_RECORD& rec);

private:
    template <typename Stream>
    bool readFrom(Stream& in)
    {
        std::memset(m_records.get(), 0, sizeof(TRIG_RECORD) * kLaTrigTypeCount);
        qint32 n = 0;
        in >> n;
        TRIG_RECORD surplus;
        for (qint64 i = 0; i < n; ++i) {
            char* dst = reinterpret_cast<char*>(i < kLaTrigTypeCount ? &m_records[i] : &surplus);
            if (in.readRawData(dst, kTrigRecordSize) != kTrigRecordSize) {
                if (i < kLaTrigTypeCount)
                    std::memset(dst, 0, kTrigRecordSize);
                return false;
            }
        }
        return true;
    }

    std::unique_ptr<TRIG_RECORD[]> m_records;
};
