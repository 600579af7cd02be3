// The LIN trigger records as a page file brings them back: up to 1264
// record bytes (the rest zero). The clause reads the record, saves it,
// reads the saved record and saves it again (the same bytes); the firmware
// buffer is built (269 bytes, or a refusal with a message), and the bit
// times are recomputed at the record's sample rate (or refused unchanged).

#include "fuzz/FuzzSupport.h"
#include "la/trigger/protocols/lin/LinClause.h"

#include <cstring>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzInput in(data, size);
    const QByteArray bytes = in.rest();
    auto rec = std::make_unique<TRIG_RECORD>();
    std::memset(rec->bytes(), 0, sizeof(TRIG_RECORD));
    std::memcpy(rec->bytes(), bytes.constData(), size_t(qMin<qsizetype>(bytes.size(), sizeof(TRIG_RECORD))));

    auto a = std::make_unique<LIN_ClauseStruct>(rec.get());
    a->transferProtocol(false);
    for (int i = 0; i < LinTrig::kEvents; ++i)
        a->event(i)->transfer(false, &a->record());
    a->transferProtocol(true);
    for (int i = 0; i < LinTrig::kEvents; ++i)
        a->event(i)->transfer(true, &a->record());
    auto b = std::make_unique<LIN_ClauseStruct>(&a->record());
    b->transferProtocol(false);
    for (int i = 0; i < LinTrig::kEvents; ++i)
        b->event(i)->transfer(false, &b->record());
    b->transferProtocol(true);
    for (int i = 0; i < LinTrig::kEvents; ++i)
        b->event(i)->transfer(true, &b->record());
    FUZZ_CHECK(std::memcmp(a->record().bytes(), b->record().bytes(), sizeof(TRIG_RECORD)) == 0);

    FwTrigBuffer buf;
    QList<int> used;
    QString error;
    const bool built = LinTrig::BuildFwBuffer(*rec, &buf, &used, &error);
    FUZZ_CHECK(built ? buf.size() == LinTrig::kBufferLength : !error.isEmpty());
    for (int ch : used)
        FUZZ_CHECK(ch >= 0 && ch <= 15);
    TRIG_RECORD copy = *rec;
    if (!LinTrig::RescaleBitTimes(copy, &error))
        FUZZ_CHECK(std::memcmp(copy.bytes(), rec->bytes(), sizeof(TRIG_RECORD)) == 0);
    else
        FUZZ_CHECK(LinTrig::ReadBitTimes(copy).bit <= LinTrig::kMaxBitTime);
    return 0;
}
