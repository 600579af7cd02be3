// The Ethernet data-folder files as the dissector reads them and the
// endpoint learning merges into them: "RcpEndpoints.json" (its entries, and
// the merge of learned endpoints), then "SomeIpServices.json" (its table).
// Bytes only: no file, no lock. Input:
//   u8 flags   bit 0: the endpoint file is missing; bits 1-3: learned endpoints
//   per learned endpoint: 6 bytes node, u16 bus id (11 bits), u8 endpoint, u8 type code
//   u16 length, then the endpoint file's bytes
//   the rest: the service file's bytes
// Properties: bytes past the depth bound are refused with a reason; a merge
// keeps every entry it read, lists every learned endpoint once, adds nothing
// when run again on its own output, and writes no more than the file's depth
// bound allows (linear in the file); a service table holds only ids 0..65535
// with their methods.

#include "ethernet/dissect/EthDataFiles.h"
#include "ethernet/dissect/RcpEndpointTable.h"
#include "ethernet/dissect/SomeIpServiceTable.h"
#include "fuzz/FuzzSupport.h"

namespace {

bool lists(const QList<RcpEndpointEntry> &entries, const RcpLearnedEndpoint &e)
{
    for (const RcpEndpointEntry &x : entries)
        if (x.busId == e.busId && (x.node.isEmpty() || x.node == e.node))
            return true;
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzInput in(data, size);
    const uint8_t flags = in.u8();
    const bool missing = flags & 1;
    QList<RcpLearnedEndpoint> learned;
    for (int i = 0; i < ((flags >> 1) & 7); ++i) {
        RcpLearnedEndpoint e;
        e.node = normalizedMacText(QString::fromLatin1(in.take(6).toHex()));
        e.busId = in.u16() & 0x7FF;
        e.endpointIndex = in.u8();
        e.typeCode = 1 + in.u8() % 13;
        e.typeName = rcpEndpointTypeName(e.typeCode);
        learned.append(e);
    }
    const QByteArray endpoints = in.take(in.u16());
    const QByteArray services = in.rest();

    const bool deep = !ethJsonDepthProblem(endpoints).isEmpty();
    QList<RcpEndpointEntry> entries;
    QString problem;
    const bool parsed = rcpParseEndpoints(endpoints, entries, &problem);
    FUZZ_CHECK(parsed == problem.isEmpty());
    FUZZ_CHECK(!deep || !parsed);
    for (const RcpEndpointEntry &e : entries)
        FUZZ_CHECK(e.busId >= 0 && e.busId <= 2047);

    QByteArray merged;
    QList<bool> added;
    const int count = rcpMergeLearnedEndpoints(missing ? nullptr : &endpoints, learned, merged, &added, &problem);
    FUZZ_CHECK(count >= -1 && count <= learned.size());
    if (!missing && !parsed)
        FUZZ_CHECK(count == -1 && !problem.isEmpty());
    if (count > 0) {
        FUZZ_CHECK(added.size() == learned.size());
        // Each level of the file's nesting indents a value by four blanks at most.
        FUZZ_CHECK(merged.size() <= qint64(missing ? 0 : endpoints.size()) * (4 * kEthJsonMaxDepth + 8) + 4096 * learned.size());
        QList<RcpEndpointEntry> after;
        FUZZ_CHECK(rcpParseEndpoints(merged, after, &problem));
        // A missing file merges into nothing: the bytes read above are not its.
        FUZZ_CHECK(after.size() == (missing ? 0 : entries.size()) + count);
        for (const RcpLearnedEndpoint &e : learned)
            FUZZ_CHECK(lists(after, e));
        QByteArray again;
        FUZZ_CHECK(rcpMergeLearnedEndpoints(&merged, learned, again, nullptr, &problem) == 0);
    }

    const QMap<quint16, SomeIpServiceInfo> table = SomeIpServiceTable::parse(services, &problem);
    if (!ethJsonDepthProblem(services).isEmpty())
        FUZZ_CHECK(table.isEmpty() && !problem.isEmpty());
    return 0;
}
