// The I3C trigger records as a capture file or a packet-trigger setting
// brings them back: a kind byte (bit 0: 0 a whole record of up to 1264 bytes,
// 1 one event as its 18-byte slot and 128-byte per-event area), then the
// bytes (the rest zero). A record is read by the clause, saved, read again
// and saved again (the same bytes) and packed into the 279-byte buffer
// (channels 0..15); an event is read and saved twice to the same slot.

#include "fuzz/FuzzSupport.h"
#include "la/trigger/protocols/i3c/I3CClause.h"

#include <cstring>
#include <memory>

namespace {

std::unique_ptr<TRIG_RECORD> zeroed()
{
    auto rec = std::make_unique<TRIG_RECORD>();
    std::memset(rec->bytes(), 0, sizeof(TRIG_RECORD));
    return rec;
}

void recordRoundTrip(const TRIG_RECORD &rec)
{
    auto a = std::make_unique<I3C_ClauseStruct>(&rec);
    a->transferProtocol(false);
    a->transferProtocol(true);
    auto b = std::make_unique<I3C_ClauseStruct>(&a->record());
    b->transferProtocol(false);
    b->transferProtocol(true);
    FUZZ_CHECK(std::memcmp(a->record().bytes(), b->record().bytes(), sizeof(TRIG_RECORD)) == 0);
    FwTrigBuffer buf;
    QList<int> used;
    FUZZ_CHECK(buildI3CFwBuffer(b->record(), &buf, &used));
    FUZZ_CHECK(buf.size() == 279);
    for (int ch : used)
        FUZZ_CHECK(ch >= 0 && ch <= 15);
}

void eventRoundTrip(const QByteArray &bytes)
{
    auto rec = zeroed();
    std::memcpy(rec->bytes() + 363, bytes.constData(), size_t(qMin<qsizetype>(bytes.size(), 18)));
    if (bytes.size() > 18)
        std::memcpy(rec->bytes() + 112, bytes.constData() + 18, size_t(qMin<qsizetype>(bytes.size() - 18, 128)));
    I3C_TrigObj first(0, 0);
    first.transfer(false, rec.get());
    auto saved = zeroed();
    first.transfer(true, saved.get());
    I3C_TrigObj second(0, 0);
    second.transfer(false, saved.get());
    auto again = zeroed();
    second.transfer(true, again.get());
    FUZZ_CHECK(std::memcmp(saved->bytes() + 112, again->bytes() + 112, sizeof(TRIG_RECORD) - 112) == 0);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzInput in(data, size);
    const bool event = in.u8() & 1;
    const QByteArray bytes = in.rest();
    if (event) {
        eventRoundTrip(bytes);
        return 0;
    }
    auto rec = zeroed();
    std::memcpy(rec->bytes(), bytes.constData(), size_t(qMin<qsizetype>(bytes.size(), sizeof(TRIG_RECORD))));
    recordRoundTrip(*rec);
    return 0;
}
