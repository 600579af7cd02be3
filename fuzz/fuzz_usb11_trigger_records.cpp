// The USB 1.1 trigger record as a page file brings it back: up to 1264
// record bytes (the rest zero). The clause reads the record, saves it,
// reads the saved record and saves it again (the same bytes), and the
// firmware buffer is built (269 bytes whose slots are the record's, or a
// refusal with a message for channels the masks cannot carry).

#include "fuzz/FuzzSupport.h"
#include "la/trigger/protocols/usb11/Usb11Clause.h"

#include <cstring>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    auto rec = std::make_unique<TRIG_RECORD>();
    std::memset(rec->bytes(), 0, sizeof(TRIG_RECORD));
    std::memcpy(rec->bytes(), data, qMin(size, sizeof(TRIG_RECORD)));

    auto a = std::make_unique<USB11_ClauseStruct>(rec.get());
    a->transferProtocol(false);
    a->transferProtocol(true);
    auto b = std::make_unique<USB11_ClauseStruct>(&a->record());
    b->transferProtocol(false);
    b->transferProtocol(true);
    FUZZ_CHECK(std::memcmp(a->record().bytes(), b->record().bytes(), sizeof(TRIG_RECORD)) == 0);
    for (int i = 0; i < Usb11Trig::kEvents; ++i)
        FUZZ_CHECK(b->event(i)->pidKind < Usb11Trig::kPidChoices);

    FwTrigBuffer buf;
    QList<int> used;
    QString error;
    const bool built = Usb11Trig::BuildFwBuffer(b->record(), &buf, &used, &error);
    if (built) {
        FUZZ_CHECK(buf.size() == Usb11Trig::kBufferLength);
        FUZZ_CHECK(std::memcmp(buf.data() + 117, b->record().bytes() + Usb11Trig::Rec::Slots, 152) == 0);
        FUZZ_CHECK(used.size() <= 2);
    } else {
        FUZZ_CHECK(!error.isEmpty());
    }
    return 0;
}
