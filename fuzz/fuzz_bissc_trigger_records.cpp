// The BiSS-C trigger record as a page file brings it back: up to 1264
// record bytes (the rest zero). The clause reads the record with its eight
// events, saves it, reads the saved record and saves it again (the same
// bytes), and the 316-byte firmware buffer is built with the 2-us length of
// the record's sample rate.

#include "fuzz/FuzzSupport.h"
#include "la/trigger/protocols/bissc/BissCClause.h"

#include <QtEndian>

#include <cstring>
#include <memory>

namespace {

// The record as the clause saves it after reading it.
std::unique_ptr<TRIG_RECORD> saved(const TRIG_RECORD &rec)
{
    BissC_ClauseStruct c(&rec);
    c.transferProtocol(false);
    c.transferProtocol(true);
    auto out = std::make_unique<TRIG_RECORD>(c.record());
    for (int i = 0; i < BissCTrig::kEvents; ++i) {
        c.event(i)->transfer(false, out.get());
        c.event(i)->transfer(true, out.get());
    }
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzInput in(data, size);
    const QByteArray bytes = in.rest();
    auto rec = std::make_unique<TRIG_RECORD>();
    std::memset(rec->bytes(), 0, sizeof(TRIG_RECORD));
    std::memcpy(rec->bytes(), bytes.constData(), size_t(qMin<qsizetype>(bytes.size(), sizeof(TRIG_RECORD))));

    const auto a = saved(*rec);
    const auto b = saved(*a);
    FUZZ_CHECK(std::memcmp(a->bytes(), b->bytes(), sizeof(TRIG_RECORD)) == 0);
    FUZZ_CHECK((a->bytes()[BissCTrig::Rec::Errors] & 0x98) == 0x80);

    FwTrigBuffer buf;
    QList<int> used;
    FUZZ_CHECK(BissCTrig::BuildFwBuffer(*rec, &buf, &used));
    FUZZ_CHECK(buf.size() == BissCTrig::kBufferLength);
    FUZZ_CHECK(qFromLittleEndian<quint16>(buf.data() + 111) == BissCTrig::TwoMicrosecondPeriods(rec->u64SampleRate));
    FUZZ_CHECK(used.size() <= 2);
    return 0;
}
