// PROFIBUS trigger records as a page file brings them back: up to 1264
// record bytes (the rest zero). The clause reads the record with its eight
// telegram events, saves it, reads the saved record and saves it again (the
// same bytes), and the firmware buffer is built: 371 bytes with the record's
// parameter bytes and event slots, or a refusal with a message.

#include "fuzz/FuzzSupport.h"
#include "la/trigger/protocols/profibus/ProfibusClause.h"

#include <QtEndian>

#include <cstring>
#include <memory>

using namespace ProfibusTrig;

namespace {

std::unique_ptr<ProfiBus_ClauseStruct> readAndSave(const TRIG_RECORD &rec)
{
    auto c = std::make_unique<ProfiBus_ClauseStruct>(&rec);
    c->transferProtocol(false);
    for (int i = 0; i < kEvents; ++i)
        c->event(i)->transfer(false, &c->record());
    for (int i = 0; i < kEvents; ++i)
        c->event(i)->transfer(true, &c->record());
    c->transferProtocol(true);
    return c;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzInput in(data, size);
    const QByteArray bytes = in.rest();
    auto rec = std::make_unique<TRIG_RECORD>();
    std::memset(static_cast<void *>(rec.get()), 0, sizeof(TRIG_RECORD));
    std::memcpy(rec->bytes(), bytes.constData(), size_t(qMin<qsizetype>(bytes.size(), sizeof(TRIG_RECORD))));
    rec->i32TrigType = LaTrigPROFIBUS;

    const auto a = readAndSave(*rec);
    const auto b = readAndSave(a->record());
    FUZZ_CHECK(std::memcmp(a->record().bytes(), b->record().bytes(), sizeof(TRIG_RECORD)) == 0);
    for (int i = 0; i < kEvents; ++i)
        FUZZ_CHECK(a->event(i)->frameKind < kFrameKinds);

    FwTrigBuffer buf;
    QList<int> used;
    QString error;
    if (BuildFwBuffer(*rec, &buf, &used, &error)) {
        FUZZ_CHECK(buf.size() == kBufferLength && used.size() == 1 && used[0] >= 0 && used[0] <= 15);
        FUZZ_CHECK(std::memcmp(buf.data() + 115, rec->bytes() + Rec::Slots, 256) == 0);
        FUZZ_CHECK((qFromLittleEndian<quint16>(buf.data() + 109) & 0x7FFF) ==
                   BitTimesFor(rec->u64SampleRate, RecordDataRate(*rec)).bit);
    } else {
        FUZZ_CHECK(!error.isEmpty() && buf.isEmpty());
    }
    return 0;
}
