#pragma once
// Live decoding: the result stores a streaming decoder fills through the host
// callback tables, and the callbacks themselves.

#include "core/storage/kVList.h"
#include "la/decode/LaDecoderPlugin.h"

#include <QByteArray>
#include <QMutex>

#include <map>
#include <memory>

class LaDecodeHandler;

struct LaLiveStores {
    QMutex mutex;   // every store operation (decode task, report task and GUI thread meet here)
    std::unique_ptr<kVListRAM<quint64>> index, index2;
    std::unique_ptr<kVListRAM<qint32>> value, value2;
    std::unique_ptr<kVListRAM<qint8>> flags;
    qint64 dropped[5] = {};   // entries dropped from the head of types 0..4
    qint64 flagsDropped = 0;
    struct Records {
        int width = 0;
        QByteArray bytes;
        qint64 dropped = 0;
    };
    std::map<int, Records> records;

    qint64 held(int type) const;                 // entries held now
    qint64 absoluteCount(int type) const;        // dropped + held
    void *at(int type, qint64 position);         // position among the held entries
    qint64 bytesHeld() const;

    // The host callbacks (owner: the handler).
    static uint8_t create(void *owner, int32_t type, int32_t width);
    static void clear(void *owner, int32_t type);
    static uint8_t clearTrue(void *owner, int32_t type);
    static int64_t count(void *owner, int32_t type);
    static uint8_t isEmpty(void *owner, int32_t type);
    static uint8_t append(void *owner, int32_t type, const void *record);
    static void *last(void *owner, int32_t type);
    static void *at(void *owner, int32_t type, int64_t index);
    static void *atWaiting(void *owner, int32_t type, int64_t index);
    static int64_t unused(void *owner, int32_t type);
    static uint8_t textSink(void *owner, int64_t timestamp, const char *text, int32_t length);
    static int64_t liveSampleAccess(void *owner, uint64_t index, void *out16);
};

namespace ladecode {
inline uint8_t textSink(void *owner, int64_t timestamp, const char *text, int32_t length)
{
    return LaLiveStores::textSink(owner, timestamp, text, length);
}
} // namespace ladecode
