// libFuzzer harness: JSON trigger documents through the document check, the
// import-schema lookup and the I3C import. Every input must be refused or built
// without a memory error, and a refusal must leave the outputs untouched.

#include "la/trigger/json/JsonTrigger.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20))
        return 0;
    std::vector<char> text(data, data + size);
    text.push_back(0);
    const int length = int(size);

    QString error;
    JsonParser::checkTriggerJson(text.data(), &error, length);
    char name[260];
    JsonParser::findImportSchema(text.data(), length, name, int(sizeof name));

    quint8 program[kJsonProgramSize];
    std::memset(program, 0xA5, sizeof program);
    TRIG_RECORD layout;
    std::memset(&layout, 0x5A, sizeof layout);
    const quint64 rate = size ? quint64(data[0]) * 10000000ull : 0;
    const bool ok = JsonParser::parseProtocol(text.data(), rate, QStringLiteral("MIPI I3C"), program, &error,
                                              length, &layout);
    if (!ok) {
        for (quint8 b : program) {
            if (b != 0xA5)
                std::abort();   // a refused document wrote the program
        }
        const quint8* l = layout.bytes();
        for (int i = 0; i < kTrigRecordSize; ++i) {
            if (l[i] != 0x5A)
                std::abort();   // a refused document wrote the layout
        }
    }
    return 0;
}
