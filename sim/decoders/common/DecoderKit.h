#pragma once
// Shared parts of our decoder plug-ins: sample walking over the host's
// sample-access callback, the result arrays, the report stream, texts and the
// drawing of a decode row. Compiled into each plug-in library.

#include "la/decode/LaDecoderPlugin.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#define LA_EXPORT extern "C" __attribute__((visibility("default")))

namespace deckit {

// Reads the capture through the host. A state is the first 8 bytes of a
// stored sample: bit n is channel n.
class Sampler {
public:
    explicit Sampler(const LaDecoderContext *ctx) : m_ctx(ctx) {}

    // State at `index`; `next` gets the index of the next stored sample (-1: none).
    uint64_t read(uint64_t index, int64_t *next) const
    {
        if (m_cached && index == m_index) {   // walks read where they just arrived
            if (next)
                *next = m_next;
            return m_state;
        }
        uint8_t buf[16] = {};
        int64_t n = m_ctx->sampleAccess ? m_ctx->sampleAccess(index, buf, 0, 0) : -1;
        if (next)
            *next = n;
        uint64_t s;
        std::memcpy(&s, buf, 8);
        m_cached = true;
        m_index = index;
        m_next = n;
        m_state = s;
        return s;
    }
    int level(uint64_t index, int channel) const { return channelBit(read(index, nullptr), channel); }

    // First index after `from` where a bit of `mask` differs from its state at
    // `from`; -1 when none. `state` gets the state there.
    int64_t nextChange(uint64_t from, uint64_t mask, uint64_t *state) const
    {
        int64_t n;
        const uint64_t s0 = read(from, &n) & mask;
        while (n >= 0) {
            int64_t n2;
            const uint64_t s = read(uint64_t(n), &n2);
            if ((s & mask) != s0) {
                if (state)
                    *state = s;
                return n;
            }
            if (n2 >= 0 && n2 <= n)
                return -1;   // a host answering backwards: stop rather than loop
            n = n2;
        }
        return -1;
    }

    // The same as nextChange, by the host's change search when it offers
    // one: the entries between are not read here. `mask` holds only the
    // decoder's own channels (the walk passes over the changes of others).
    int64_t nextChangeOn(uint64_t from, uint64_t mask, uint64_t *state) const
    {
        if (!m_ctx->nextChange)
            return nextChange(from, mask, state);
        uint8_t buf[16] = {};
        const int64_t at = m_ctx->nextChange(from, mask, buf);
        if (at >= 0 && state)
            std::memcpy(state, buf, 8);
        return at;
    }

    static int channelBit(uint64_t state, int channel)
    {
        return (channel >= 0 && channel < 64) ? int((state >> channel) & 1u) : 0;
    }

private:
    const LaDecoderContext *m_ctx;
    // The last answer of the host: a stored capture does not change during a decode.
    mutable bool m_cached = false;
    mutable uint64_t m_index = 0;
    mutable int64_t m_next = -1;
    mutable uint64_t m_state = 0;
};

inline uint64_t channelMask(int channel) { return (channel >= 0 && channel < 64) ? (uint64_t(1) << channel) : 0; }

// Result arrays and report lines of one decode, owned by the context (a
// pointer in the plug-in's private area) and freed by DeleteNotify.
struct Results {
    std::vector<int32_t> values;
    std::vector<uint64_t> indices;
    void add(uint64_t index, int32_t value)
    {
        indices.push_back(index);
        values.push_back(value);
    }
};

Results *resultsOf(LaDecoderContext *ctx);          // created on first use
void dropResults(LaDecoderContext *ctx);            // frees and clears the pointer
void publishResults(LaDecoderContext *ctx);          // array pointers and capacity into the context

// Report data through the host's stream callback.
class Report {
public:
    explicit Report(const LaDecoderContext *ctx) : m_ctx(ctx) {}
    void line(const std::string &text);               // adds "\r\n"
    void finish();                                    // flushes and ends the file
private:
    void flush();
    const LaDecoderContext *m_ctx;
    std::string m_buf;
};

bool stopRequested(const LaDecoderContext *ctx);
void setProgress(LaDecoderContext *ctx, uint64_t index);

// Copies text into a host buffer of `length` bytes; false when it has no room.
bool putText(char *out, int32_t length, const std::string &text);
std::string hex(uint32_t v, int digits);

// Values of a DataConv call: one value or a group record.
std::vector<int32_t> convValues(const LaDecoderContext *ctx, uint64_t valueOrGroup);

// Draws the row: one boundary line and the text of each group between
// `first` and `last`, converted with `conv`.
typedef bool (*ConvFn)(LaDecoderContext *ctx, const int32_t *values, int count, std::string &text, uint32_t &colour);
void drawRow(LaDecoderContext *ctx, LaDrawItemList *list, const int32_t *rect, uint64_t first, uint64_t last,
             int32_t count, ConvFn conv);
// The body of a plug-in's DataConv over its group converter.
uint8_t dataConv(LaDecoderContext *ctx, uint64_t valueOrGroup, char *out, int32_t length, ConvFn conv);

// Settings dialog over the auxiliary table and the channel map.
struct Field {
    const char *label;
    int auxIndex;        // -1: channel-map entry `mapIndex`
    int mapIndex;
    int minimum, maximum;
    const char *choices; // "a|b|c" for a choice of 0..n-1, or nullptr for a number
};
bool runSettingsDialog(LaDecoderContext *ctx, const char *title, const Field *fields, int count);

// The end of an Analysis: the report ended, the arrays published; answers the count.
int32_t finishAnalysis(LaDecoderContext *ctx, Report &report);

} // namespace deckit

// The entry points every decoder exports the same way: texts and drawings
// through its group converter `conv`, and the report's column names.
#define DECKIT_COMMON_EXPORTS(conv, columns)                                                                   \
    LA_EXPORT uint8_t DataConv(LaDecoderContext *ctx, uint64_t valueOrGroup, char *out, int32_t length)        \
    {                                                                                                          \
        return deckit::dataConv(ctx, valueOrGroup, out, length, conv);                                         \
    }                                                                                                          \
    LA_EXPORT void DrawItQ(LaDecoderContext *ctx, LaDrawItemList *list, const int32_t *rect, uint64_t first,   \
                           uint64_t last, int32_t count)                                                       \
    {                                                                                                          \
        deckit::drawRow(ctx, list, rect, first, last, count, conv);                                            \
    }                                                                                                          \
    LA_EXPORT void SearchPattern(void) {}                                                                      \
    LA_EXPORT uint8_t GetReportColumnStr(LaDecoderContext *, char *text, int32_t length)                       \
    {                                                                                                          \
        return deckit::putText(text, length, columns);                                                         \
    }
