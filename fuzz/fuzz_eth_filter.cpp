// Display-filter expressions as users type them: the compiler (tokens,
// grammar, values) and the evaluation of what compiled on a few frames, and
// the shared filter with its 256-byte buffer. Input: the expression text
// (Latin-1). A failed compile leaves no tree and no flags; a compiled tree
// refers only to nodes built before each node; the buffer holds exactly the
// installed expression.

#include "core/base/ModuleRegistry.h"
#include "ethernet/filter/DisplayFilter.h"
#include "fuzz/FuzzSupport.h"

#include <cstring>
#include <vector>

namespace {

std::vector<DisplayFilterPacket> frames()
{
    std::vector<DisplayFilterPacket> out;
    auto add = [&out](quint16 type, const char *hex) {
        DisplayFilterPacket p;
        p.dstMac = 0x0200AC5E0002ull;
        p.srcMac = 0x0200AC5E0001ull;
        p.typeOrLength = type;
        p.payload = QByteArray::fromHex(hex);
        out.push_back(p);
    };
    add(0x0800, "4500002c12340000401100 00c0a80201c0a80202 7722 7722 0018 0000 1234000100000008000100010101 0000 ");
    add(0x8100, "00640806 0001080006040001 0200ac5e0001 c0a80201 000000000000 c0a80202");
    add(0x86dd, "6000000000080640 fe800000000000000000000000000001 ff020000000000000000000000000001 0050 0050 00000001");
    add(0x22f0, "82000800 001b210a4c5d0001 1c02 0005 0007 0000");
    add(0x0026, "424203");
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const bool registered = (registerAllModules(), true);
    (void)registered;
    static const std::vector<DisplayFilterPacket> packets = frames();

    const QString text = QString::fromLatin1(reinterpret_cast<const char *>(data), int(size));
    DisplayFilter filter;
    QString error;
    const bool ok = filter.compile(text, error);
    if (!ok) {
        FUZZ_CHECK(filter.root() == -1 && filter.nodes().empty());
        FUZZ_CHECK(!filter.needsDissection() && !filter.needsPayload());
        FUZZ_CHECK(!error.isEmpty());
    } else {
        FUZZ_CHECK(error.isEmpty());
        const auto &nodes = filter.nodes();
        FUZZ_CHECK(filter.root() == (nodes.empty() ? -1 : int(nodes.size()) - 1) || filter.root() < int(nodes.size()));
        for (size_t i = 0; i < nodes.size(); ++i) {
            FUZZ_CHECK(nodes[i].left < int(i) && nodes[i].right < int(i));
            FUZZ_CHECK(nodes[i].setValues.size() == nodes[i].setBytes.size());
            FUZZ_CHECK(nodes[i].setValues.size() == nodes[i].setPrefixes.size());
        }
    }
    for (const DisplayFilterPacket &p : packets)
        (void)filter.matches(p);

    static SharedDisplayFilter shared;
    char buffer[256];
    std::memset(buffer, 'x', sizeof buffer);
    shared.setExpression(text, buffer, int(sizeof buffer), error);
    const auto installed = shared.snapshot();
    FUZZ_CHECK(std::memchr(buffer, 0, sizeof buffer) != nullptr);
    FUZZ_CHECK((installed == nullptr) == (buffer[0] == 0));
    if (installed)
        FUZZ_CHECK(QString::fromLatin1(buffer) == text.trimmed());
    return 0;
}
