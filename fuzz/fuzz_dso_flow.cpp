// Oscilloscope flow files ("DsoFlow_<brand>.json"): the file's bytes as they
// are. A flow that reads is written and read back unchanged.

#include "dso/DsoFlow.h"
#include "fuzz/FuzzSupport.h"

using namespace DsoStackV2;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    DsoFlow f;
    f.brandId = 5;
    QString error;
    if (!parseFlowBytes(f, QByteArray(reinterpret_cast<const char *>(data), int(size)), &error)) {
        FUZZ_CHECK(!error.isEmpty());
        FUZZ_CHECK(f.brandId == 5 && f.isEmpty());
        return 0;
    }
    FUZZ_CHECK(error.isEmpty());
    FUZZ_CHECK(f.channels >= 0 && f.channels <= 8);
    FUZZ_CHECK(f.brandId >= 0);
    for (int p = 0; p < 3; ++p) {
        for (const DsoFlowStep &s : f.phase(p)) {
            FUZZ_CHECK(!s.command.isEmpty());
            s.replyMatches(s.command);
        }
    }
    const QString path = fuzzScratchPath(QStringLiteral("flow.json"));
    FUZZ_CHECK(writeFlowFile(f, path, &error));
    DsoFlow back;
    FUZZ_CHECK(readFlowFile(back, path, &error));
    FUZZ_CHECK(back == f);
    return 0;
}
