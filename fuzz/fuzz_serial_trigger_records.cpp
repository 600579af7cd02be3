// The UART, Modbus, SPI, CAN, 10BASE-T1S and SENT trigger records as a
// page file brings them back: a family byte (0 UART, 1 Modbus, 2 SPI, 3 CAN,
// bit 2 set 10BASE-T1S, else bit 3 set SENT; others by their low two bits),
// then up to 1264 record bytes (the rest zero). The clause reads the record, saves
// it, reads the saved record and saves it again (the same bytes), and the
// firmware buffer is built (its length, or a refusal with a message).

#include "fuzz/FuzzSupport.h"
#include "la/trigger/protocols/can/CanClause.h"
#include "la/trigger/protocols/sent/SentClause.h"
#include "la/trigger/protocols/spi/SpiClause.h"
#include "la/trigger/protocols/t1s/T1sClause.h"
#include "la/trigger/protocols/uart/UartClause.h"

#include <cstring>
#include <memory>

namespace {

template <class Clause, class Make>
void roundTrip(const TRIG_RECORD &rec, Make make)
{
    std::unique_ptr<Clause> a(make(&rec));
    a->transferProtocol(false);
    a->transferProtocol(true);
    std::unique_ptr<Clause> b(make(&a->record()));
    b->transferProtocol(false);
    b->transferProtocol(true);
    FUZZ_CHECK(std::memcmp(a->record().bytes(), b->record().bytes(), sizeof(TRIG_RECORD)) == 0);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzInput in(data, size);
    const int first = in.u8();
    const int family = (first & 4) ? 4 : (first & 8) ? 5 : first & 3;
    const QByteArray bytes = in.rest();
    auto rec = std::make_unique<TRIG_RECORD>();
    std::memset(rec->bytes(), 0, sizeof(TRIG_RECORD));
    std::memcpy(rec->bytes(), bytes.constData(), size_t(qMin<qsizetype>(bytes.size(), sizeof(TRIG_RECORD))));

    FwTrigBuffer buf;
    QList<int> used;
    QString error;
    if (family == 5) {
        roundTrip<SENT_ClauseStruct>(*rec, [](const TRIG_RECORD *r) { return new SENT_ClauseStruct(r); });
        const bool built = SentTrig::BuildFwBuffer(*rec, &buf, &used, &error);
        FUZZ_CHECK(built ? buf.size() == SentTrig::kBufferLength : !error.isEmpty());
    } else if (family == 4) {
        roundTrip<XBaseT1S_ClauseStruct>(*rec, [](const TRIG_RECORD *r) { return new XBaseT1S_ClauseStruct(r); });
        FUZZ_CHECK(T1sTrig::BuildFwBuffer(*rec, &buf, &used));
        FUZZ_CHECK(buf.size() == T1sTrig::kBufferLength);
        FUZZ_CHECK(buf.data()[117] == 0 && buf.data()[118] == 0 && buf.data()[119] == 0);
    } else if (family == 3) {
        roundTrip<CAN_ClauseStruct>(*rec, [](const TRIG_RECORD *r) { return new CAN_ClauseStruct(r); });
        const bool built = CanTrig::BuildFwBuffer(*rec, &buf, &used, &error);
        FUZZ_CHECK(built ? buf.size() == CanTrig::kBufferLength : !error.isEmpty());
    } else if (family == 2) {
        roundTrip<SPI_ClauseStruct>(*rec, [](const TRIG_RECORD *r) { return new SPI_ClauseStruct(r); });
        FUZZ_CHECK(SpiTrig::BuildFwBuffer(*rec, &buf, &used));
        FUZZ_CHECK(buf.size() == SpiTrig::kBufferLength);
    } else {
        const UartTrig::Kind kind = family == 1 ? UartTrig::Kind::Modbus : UartTrig::Kind::Uart;
        roundTrip<UART_ClauseStruct>(*rec, [kind](const TRIG_RECORD *r) { return new UART_ClauseStruct(r, kind); });
        const bool built = UartTrig::BuildFwBuffer(kind, *rec, &buf, &used, &error);
        FUZZ_CHECK(built ? buf.size() == UartTrig::kBufferLength : !error.isEmpty());
        UartTrig::RescaleToSampleRate(kind, *rec, &error);
    }
    for (int ch : used)
        FUZZ_CHECK(ch >= 0 && ch <= 15);
    return 0;
}
