// The SMBus and PMBus trigger records as a page file brings them back: a
// family byte (bit 0: 0 SMBus, 1 PMBus), then up to 1264 record bytes (the
// rest zero). The clause reads the record, saves it, reads the saved record
// and saves it again (the same bytes), the editor values of every event are
// read, and the firmware buffer is built (279 bytes, channels 0..15).

#include "fuzz/FuzzSupport.h"
#include "la/trigger/protocols/pmbus/PMBusClause.h"
#include "la/trigger/protocols/smbus/SMBusClause.h"

#include <cstring>
#include <memory>
#include <type_traits>

namespace {

template <class Clause>
void roundTrip(const TRIG_RECORD &rec)
{
    auto a = std::make_unique<Clause>(&rec);
    a->transferProtocol(false);
    a->transferProtocol(true);
    auto b = std::make_unique<Clause>(&a->record());
    b->transferProtocol(false);
    b->transferProtocol(true);
    FUZZ_CHECK(std::memcmp(a->record().bytes(), b->record().bytes(), sizeof(TRIG_RECORD)) == 0);
    for (int i = 0; i < I2CFamily::kEvents; ++i) {
        FUZZ_CHECK(b->signalChannel(0) >= 0 && b->signalChannel(0) <= 15);
        if constexpr (std::is_same_v<Clause, SMBus_ClauseStruct>) {
            const SMBusEventChoice c = smbusChoiceOf(b->event(i));
            FUZZ_CHECK(c.cmdListPos >= 0 && c.cmdListPos <= 256);
        } else {
            const PMBusEventChoice c = pmbusChoiceOf(b->event(i));
            FUZZ_CHECK(c.cmdListPos >= 0 && c.cmdListPos <= 256);
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzInput in(data, size);
    const bool pmbus = in.u8() & 1;
    const QByteArray bytes = in.rest();
    auto rec = std::make_unique<TRIG_RECORD>();
    std::memset(rec->bytes(), 0, sizeof(TRIG_RECORD));
    std::memcpy(rec->bytes(), bytes.constData(), size_t(qMin<qsizetype>(bytes.size(), sizeof(TRIG_RECORD))));

    FwTrigBuffer buf;
    QList<int> used;
    if (pmbus) {
        roundTrip<PMBus_ClauseStruct>(*rec);
        FUZZ_CHECK(buildPMBusTrigFwBuffer(*rec, &buf, &used));
    } else {
        roundTrip<SMBus_ClauseStruct>(*rec);
        FUZZ_CHECK(buildSMBusTrigFwBuffer(*rec, &buf, &used));
    }
    FUZZ_CHECK(buf.size() == I2CFamily::kBufferLength);
    for (int ch : used)
        FUZZ_CHECK(ch >= 0 && ch <= 15);
    return 0;
}
