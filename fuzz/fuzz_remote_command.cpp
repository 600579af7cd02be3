// Remote command lines: the input is the line as UTF-8, split and looked up
// in a small command tree with a regular-expression branch. The header always
// has one part more than it has colons, a match names an entry of the tree,
// and the flag holds only bits of the entries on the path.

#include "fuzz/FuzzSupport.h"
#include "remote/RemoteCommand.h"

namespace {

const RemoteCommandNode kTree[] = {
    {0, "*IDN?", nullptr, 0, 0, 0x1001},
    {0, "*LA", nullptr, 0, 0x0008, 1},
    {1, "CAPTURE", nullptr, 0, 0x0004, 1},
    {2, "START", nullptr, 0, 0, 0x2001},
    {2, "STOP", "HALT", 0, 0, 0x2002},
    {1, "^CH[0-9]+$", nullptr, RemoteAttribRegExp, 0x0020, 1},
    {2, "LABEL", nullptr, 0, 0, 0x2101},
    {0, "*FILE", nullptr, 0, 0, 1},
    {1, "SAVE", nullptr, 0, 0x0001, 0x1008},
};
constexpr int kCount = int(sizeof kTree / sizeof kTree[0]);

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString line = QString::fromUtf8(reinterpret_cast<const char *>(data), int(size));
    QStringList header, params;
    parseRemoteCommand(line, &header, &params);
    const int blank = line.indexOf(QLatin1Char(' '));
    const QString head = blank < 0 ? line : line.left(blank);
    FUZZ_CHECK(header.size() == head.count(QLatin1Char(':')) + 1);
    for (const QString &p : params)
        FUZZ_CHECK(blank >= 0 && p.size() < line.size());

    const RemoteCommand cmd = makeRemoteCommand(line, kTree, kCount);
    quint32 allBits = 0;
    bool known = cmd.uiFnpIndex == 0;
    for (const RemoteCommandNode &n : kTree) {
        allBits |= n.uiPrecondition;
        known = known || n.uiFnpIndex == cmd.uiFnpIndex;
    }
    FUZZ_CHECK(known);
    FUZZ_CHECK((cmd.uiFlag & ~allBits) == 0);
    FUZZ_CHECK(cmd.iaRegExpStr.size() <= 1 && cmd.iaRegExpStr.size() < header.size() + 1);
    FUZZ_CHECK(cmd.iaPara == params);
    return 0;
}
