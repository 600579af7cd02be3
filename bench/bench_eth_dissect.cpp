// Ethernet dissection and display-filter evaluation on generated captures,
// beside tshark on the same files in the same run.
//
// The captures are written at start into a temporary folder by
// tests/ethernet/fixtures/make_fixtures.py --bench (python3-scapy): a mixed
// capture of 10^6 frames (every protocol of the fixtures), a SOME/IP-heavy
// and a CVF-with-SPS one. Each case reports frames_per_second:
//   Dissect<capture>       the full dissection, one dissector reused
//   FilterMatch<kind>      DisplayFilter::matches with one compiled expression
//   FilterRowsT1S<kind>    the 10BASE-T1S row filter over page rows of the
//                          mixed capture (the module's compact rows), in the
//                          page's batches: the expressions above, and the
//                          address, EtherType and data conditions alone
//   TsharkDissect<capture> tshark -r file -n -T fields with comparable fields
//   TsharkFilter<kind>     tshark -r file -n -Y expr -T fields -e frame.number
// (tshark's figures include its start-up; its runs are one iteration each.)
// PELLUCAST_BENCH_ETH_FRAMES sets the frame count of the mixed capture.

#include "ethernet/dissect/EthPacketDissector.h"
#include "ethernet/dissect/EthPacketHtml.h"
#include "ethernet/filter/DisplayFilter.h"
#include "pa/framework/PAReportRecord.h"
#include "pa/framework/ProtocolRegistry.h"
#include "pa/modules/t1s/T1SModule.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QMutex>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

namespace {

// One captured Ethernet frame split at its header. Each address sits in the low 48 bits with its
// first wire byte highest, so 00:1b:21:0a:4c:5d is 0x001B210A4C5D, and payload begins right after
// the two type bytes.
struct Frame {
    quint64 dst = 0, src = 0;
    quint16 type = 0;
    QByteArray payload;
};

// The folder, the file paths and the parsed frames of one run. QTemporaryDir removes its folder
// when destroyed, so dir has to live as long as the tshark cases still open the paths. A non-empty
// error means that the vectors were not filled, and each case that uses the captures checks it
// first.
struct Captures {
    std::unique_ptr<QTemporaryDir> dir;
    QString error;
    QString mixedPath, someIpPath, cvfPath;
    std::vector<Frame> mixed, someIp, cvf;
};

// Walks a classic PCAP file in memory. A file that cannot be opened gives an empty vector, and a
// record cut off at the end of the file stops the walk with the frames before it kept.
std::vector<Frame> readPcap(const QString &path)
{
    std::vector<Frame> frames;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return frames;
    const QByteArray all = f.readAll();
    const uchar *p = reinterpret_cast<const uchar *>(all.constData());
    // The first record follows the 24-byte global header of the file.
    int o = 24;
    while (o + 16 <= all.size()) {
        // The captured length is at offset 8 of the 16-byte record header. It is copied in host
        // byte order, so the file must have been written with the byte order of this machine.
        quint32 incl;
        std::memcpy(&incl, p + o + 8, 4);
        o += 16;
        if (o + int(incl) > all.size())
            break;
        const uchar *b = p + o;
        // Anything shorter than the two addresses and the type is left out, yet the step at the
        // end of the loop still passes over its bytes. A frame of exactly 14 bytes is kept with an
        // empty payload.
        if (incl >= 14) {
            Frame fr;
            // Both addresses are built in one pass, the destination from bytes 0 to 5 and the
            // source from 6 to 11, each shift making room for the next byte.
            for (int i = 0; i < 6; ++i) {
                fr.dst = (fr.dst << 8) | b[i];
                fr.src = (fr.src << 8) | b[6 + i];
            }
            // The type is big-endian on the wire: bytes 08 00 give 0x0800. A VLAN tag is not
            // skipped, so a tagged frame has the tag's type here and the rest of the tag at the
            // start of payload.
            fr.type = quint16((b[12] << 8) | b[13]);
            fr.payload = QByteArray(reinterpret_cast<const char *>(b + 14), int(incl) - 14);
            frames.push_back(std::move(fr));
        }
        o += int(incl);
    }
    return frames;
}

// Generates and reads the captures on first use and hands out the same object afterwards. Cases
// call it before their timed loop, so the first one waits for the generator without its figure
// being affected.
Captures &captures()
{
    static Captures c = []() {
        if (!QCoreApplication::instance()) {
            // QCoreApplication keeps a reference to argc and uses argv for as long as it exists,
            // so they are static and not locals of this lambda.
            static int argc = 1;
            static char name[] = "bench_eth_dissect";
            static char *argv[] = {name, nullptr};
            new QCoreApplication(argc, argv);
        }
        Captures out;
        out.dir = std::make_unique<QTemporaryDir>();
        const QByteArray count = qgetenv("PELLUCAST_BENCH_ETH_FRAMES");
        QProcess p;
        // The arguments are the script, --bench, the output folder and the frame count. An unset
        // or empty variable gives 1000000; other text is passed on unchecked.
        p.start(QStringLiteral("/usr/bin/python3"),
                {QStringLiteral(PC_BENCH_SOURCE_DIR "/tests/ethernet/fixtures/make_fixtures.py"), QStringLiteral("--bench"),
                 out.dir->path(), count.isEmpty() ? QStringLiteral("1000000") : QString::fromLatin1(count)});
        // The wait ends after ten minutes. It also returns false when python3 cannot be started,
        // and the exit code is looked at only once the process has finished.
        if (!p.waitForFinished(600000) || p.exitCode() != 0) {
            out.error = QStringLiteral("make_fixtures.py --bench failed: ") + QString::fromLocal8Bit(p.readAllStandardError());
            return out;
        }
        out.mixedPath = QDir(out.dir->path()).filePath(QStringLiteral("bench_mixed.pcap"));
        out.someIpPath = QDir(out.dir->path()).filePath(QStringLiteral("bench_someip.pcap"));
        out.cvfPath = QDir(out.dir->path()).filePath(QStringLiteral("bench_cvf.pcap"));
        out.mixed = readPcap(out.mixedPath);
        out.someIp = readPcap(out.someIpPath);
        out.cvf = readPcap(out.cvfPath);
        return out;
    }();
    return c;
}

// Maps a capture number to its frames and, if path is not null, to its file: 0 is the mixed
// capture, 1 the SOME/IP one and every other value the CVF one. The pointer refers into c and
// stays valid as long as c does.
const std::vector<Frame> *select(Captures &c, int which, QString *path)
{
    if (path)
        *path = which == 0 ? c.mixedPath : which == 1 ? c.someIpPath : c.cvfPath;
    return which == 0 ? &c.mixed : which == 1 ? &c.someIp : &c.cvf;
}

// Reports frames per second from the frames of one iteration. The counter multiplies by the
// iteration count and divides by the measured time, so 1000000 frames in 4 iterations over 2
// seconds give 2000000. Callers must pass the frames of a single pass, not a running total.
void setRate(benchmark::State &state, size_t frames)
{
    state.counters["frames_per_second"] =
        benchmark::Counter(double(frames), benchmark::Counter::kIsIterationInvariantRate);
}

// Times one dissector over a whole capture per iteration. The sum of result fields goes to
// DoNotOptimize, so the compiler cannot drop the work as unused.
void dissectCase(benchmark::State &state, int which)
{
    Captures &c = captures();
    if (!c.error.isEmpty()) {
        state.SkipWithError(c.error.toLocal8Bit().constData());
        return;
    }
    const std::vector<Frame> &frames = *select(c, which, nullptr);
    // The same two address texts serve every frame, so turning the captured addresses into text is
    // not part of the measured time.
    const QString dst = QStringLiteral("02-00-AC-5E-00-02"), src = QStringLiteral("02-00-AC-5E-00-01");
    EthPacketDissector d;
    for (auto _ : state) {
        qint64 sum = 0;
        for (const Frame &f : frames) {
            d.dissect(dst, src, f.type, f.payload);
            sum += d.transportPayloadOffset + d.sections.size() + d.rcpMessages.size();
        }
        benchmark::DoNotOptimize(sum);
    }
    setRate(state, frames.size());
}

// Times dissection together with building the HTML of each frame, on the mixed capture only.
void htmlCase(benchmark::State &state)
{
    Captures &c = captures();
    if (!c.error.isEmpty()) {
        state.SkipWithError(c.error.toLocal8Bit().constData());
        return;
    }
    // At most the first 20000 frames are used, and the rate below is given n rather than the
    // capture's size. With the default million frames, using the full size would report fifty
    // times too much.
    const size_t n = qMin<size_t>(c.mixed.size(), 20000);
    EthPacketDissector d;
    for (auto _ : state) {
        qint64 size = 0;
        for (size_t i = 0; i < n; ++i) {
            d.dissect(QStringLiteral("02-00-AC-5E-00-02"), QStringLiteral("02-00-AC-5E-00-01"), c.mixed[i].type,
                      c.mixed[i].payload);
            size += EthPacketHtml(d).size();
        }
        benchmark::DoNotOptimize(size);
    }
    setRate(state, n);
}

// The index is the expression number of filterCase and filterRowsCase. Entries 0 to 3 pair with
// the same positions in the tshark list, whose entry 4 belongs to the conditions case, so an
// expression added here shifts that last one.
const char *const kExpressions[] = {
    "eth.src == 02:00:ac:5e:00:01 or eth.dst == 00:1b:21:0a:4c:5d",
    "ip.addr == 192.168.0.0/16",
    "someip.serviceid in {0x1234, 0x5678}",
    "rcp.bus_id == 5 or rcp.transaction == 7",
};
// tshark has no rcp fields: its RCP case filters the same frames by subtype.
const char *const kTsharkExpressions[] = {
    "eth.src == 02:00:ac:5e:00:01 or eth.dst == 00:1b:21:0a:4c:5d",
    "ip.addr == 192.168.0.0/16",
    "someip.serviceid in {0x1234, 0x5678}",
    "ieee1722.subtype == 0x82",
    // The row filter's conditions: not to that address, IPv4, data beginning 0x45.
    "!(eth.dst == 00:1b:21:0a:4c:5d) && eth.type == 0x0800 && ip.version == 4 && ip.hdr_len == 20",
};

// Compiles one expression, then times matches() over the mixed capture. The expression must be an
// index into kExpressions; a text that does not compile ends the case with the filter's own
// message.
void filterCase(benchmark::State &state, int expression)
{
    Captures &c = captures();
    if (!c.error.isEmpty()) {
        state.SkipWithError(c.error.toLocal8Bit().constData());
        return;
    }
    DisplayFilter filter;
    QString error;
    if (!filter.compile(QString::fromLatin1(kExpressions[expression]), error)) {
        state.SkipWithError(error.toLocal8Bit().constData());
        return;
    }
    // The packets are converted ahead of the timed loop, so that only the matching is measured.
    std::vector<DisplayFilterPacket> packets;
    packets.reserve(c.mixed.size());
    for (const Frame &f : c.mixed) {
        DisplayFilterPacket p;
        p.dstMac = f.dst;
        p.srcMac = f.src;
        p.typeOrLength = f.type;
        p.payload = f.payload;
        packets.push_back(std::move(p));
    }
    size_t matched = 0;
    for (auto _ : state) {
        // Starting from zero in each iteration makes the counter the matches of one pass, which
        // can be compared between runs with different iteration counts.
        matched = 0;
        for (const DisplayFilterPacket &p : packets)
            matched += filter.matches(p) ? 1 : 0;
        benchmark::DoNotOptimize(matched);
    }
    state.counters["matched"] = double(matched);
    setRate(state, packets.size());
}

// The mixed capture as the 10BASE-T1S page holds it: one compact frame row
// per frame (its data and four FCS bytes), a BEACON row before every eighth.
struct T1SPage {
    // Fills the store once, leaving ok false if the captures failed or the protocol could not be
    // selected. The stores are attached before any row is appended.
    T1SPage()
    {
        using namespace pa::modules::t1s;
        Captures &c = captures();
        if (!c.error.isEmpty() || SelectProtocol(&ctx, XBaseT1SProtocolId) != 1)
            return;
        ctx.decoder->AttachStores(&lock, nullptr, &store, nullptr);
        PASetSinks(&ctx, &store, nullptr, 0, nullptr);
        // One BEACON row goes before frames 0, 8, 16 and so on, which is the frame count divided
        // by 8 and rounded up. Adding 1 to the rounded-down quotient covers that: 10 frames need 2
        // such rows, and 10 / 8 + 1 is 2.
        store.Reserve(quint64(c.mixed.size() + c.mixed.size() / 8 + 1));
        qint64 t = 0;
        for (size_t i = 0; i < c.mixed.size(); ++i) {
            const Frame &f = c.mixed[i];
            if (i % 8 == 0) {
                PAReportRecord b;
                // t runs on through both kinds of row, so times strictly rise in store order. The
                // first BEACON row is at 2000000, its frame at 82000000, and the next BEACON row,
                // eight frames later, at 644000000.
                b.time = t += 2000000;
                b.cells.SetCompact(T1SCompactRow(), T1SFieldBeacon, 0);
                store.AppendTaking(b);
            }
            PAReportRecord r;
            r.time = t += 80000000;
            const int count = f.payload.size() + 4;
            // One word carries the type in its low 16 bits, the status flags and the byte count.
            // The count is the full one, even when fewer bytes are stored below: a 46-byte payload
            // gives 50.
            const quint64 fields = quint64(f.type) | T1SFieldOk | T1SFieldEnded |
                                   (quint64(quint32(count)) << T1SFieldCountShift);
            const int stored = qMin(count, XBaseT1SFrameDataSize);
            // The row's bytes are both addresses (12) followed by the data, cut at
            // XBaseT1SFrameDataSize. The pointer is into the row itself, so it has to be filled
            // before the row is appended.
            quint8 *bytes = r.cells.SetCompact(T1SCompactRow(), fields, quint32(12 + stored));
            for (int k = 0; k < 6; ++k) {
                // Writes the addresses back in wire order, highest byte first: k = 0 shifts by 40
                // and k = 5 by 0, so 0x001B210A4C5D becomes 00 1B 21 0A 4C 5D.
                bytes[k] = quint8(f.dst >> (8 * (5 - k)));
                bytes[6 + k] = quint8(f.src >> (8 * (5 - k)));
            }
            std::memcpy(bytes + 12, f.payload.constData(), size_t(qMin(f.payload.size(), stored)));
            // The FCS is not computed; its place is filled with zeros. A payload that reaches the
            // size limit leaves no room for it, and one that ends just below gets fewer than four
            // bytes.
            if (stored > f.payload.size())
                std::memset(bytes + 12 + f.payload.size(), 0, size_t(stored - f.payload.size()));
            store.AppendTaking(r);
            // Counts frame rows only, so that the reported rate leaves out the BEACON rows.
            ++frames;
        }
        ok = true;
    }
    // The destructor body runs before the members are destroyed, so the module is closed while the
    // lock and the store it was given still exist.
    ~T1SPage() { CloseModule(&ctx); }
    // The cast is unchecked and holds only once the constructor has selected the 10BASE-T1S
    // protocol, so callers test ok first.
    pa::modules::t1s::cXBaseT1SFilter &filter() { return *static_cast<pa::modules::t1s::cXBaseT1SFilter *>(ctx.filter); }
    PAModuleCtx ctx;
    QMutex lock;
    PARowStore store;
    size_t frames = 0;
    bool ok = false;
};

// All row filter cases share this one page, built on first use. Filter settings therefore outlast
// a case, and each case has to set up its own.
T1SPage &t1sPage()
{
    static T1SPage page;
    return page;
}

// expression -1: the destination, EtherType and data conditions without an expression.
void filterRowsCase(benchmark::State &state, int expression)
{
    namespace FF = pa::modules::t1s::T1SFilterField;
    T1SPage &page = t1sPage();
    if (!page.ok) {
        state.SkipWithError("no page rows");
        return;
    }
    pa::modules::t1s::cXBaseT1SFilter &filter = page.filter();
    // This comes before the case's own settings are written, because the page may still hold those
    // of the case before.
    PASetFilter(&page.ctx, nullptr, 0, 0);
    quint8 *blob = filter.Blob();
    PASetLE<qint32>(blob, FF::Enabled, 1);
    if (expression >= 0) {
        QString error;
        if (!filter.displayFilter().setExpression(QString::fromLatin1(kExpressions[expression]),
                                                  filter.ExpressionBuffer(), FF::ExpressionSize, error)) {
            state.SkipWithError(error.toLocal8Bit().constData());
            return;
        }
    } else {
        // Three conditions together: destination not 00:1b:21:0a:4c:5d, EtherType 0x0800, and one
        // data byte equal to 0x45. In an IPv4 header that byte means version 4 and a header of 5
        // words, or 20 bytes, which is how tshark's entry 4 words it.
        blob[FF::DestinationOn] = 1;
        PASetLE<quint64>(blob, FF::DestinationValue, 0x001B210A4C5Dull);
        PASetLE<quint32>(blob, FF::DestinationNot, 1);
        blob[FF::EtherTypeOn] = 1;
        PASetLE<qint32>(blob, FF::EtherTypeValue, 0x0800);
        blob[FF::DataOn] = 1;
        PASetLE<qint32>(blob, FF::DataCount, 1);
        PASetLE<qint32>(blob, FF::DataValues, 0x45);
    }
    const qint64 rows = page.store.Count();
    constexpr qint64 Batch = 4096;   // the filter pass asks in batches
    std::vector<quint8> out(static_cast<size_t>(Batch));
    qint64 kept = 0;
    for (auto _ : state) {
        kept = 0;
        for (qint64 first = 0; first < rows; first += Batch) {
            // The last batch is cut to the rows left. A million frames make 1125000 rows, so 274
            // full batches are followed by one of 2696.
            const qint64 n = qMin(Batch, rows - first);
            PARowPredicates(&page.ctx, first, n, 0, out.data());
            // The result bytes are summed directly, so kept is a number of rows as long as the
            // predicate writes 1 for a kept row and 0 for another.
            for (qint64 i = 0; i < n; ++i)
                kept += out[size_t(i)];
        }
        benchmark::DoNotOptimize(kept);
    }
    state.counters["kept"] = double(kept);
    state.counters["rows"] = double(rows);
    // The rate counts frames although the BEACON rows are filtered too, which keeps it comparable
    // with the other filter cases.
    setRate(state, page.frames);
}

// Runs tshark once per iteration on a file and times the whole process. The frame count is only
// used for the rate; it is not checked against what tshark read.
void runTshark(benchmark::State &state, const QString &path, size_t frames, const QStringList &args)
{
    if (QStandardPaths::findExecutable(QStringLiteral("tshark")).isEmpty()) {
        state.SkipWithError("tshark is not installed");
        return;
    }
    for (auto _ : state) {
        QProcess p;
        // With output sent to the null device, nothing is piped back and buffered in this process.
        p.setStandardOutputFile(QProcess::nullDevice());
        p.start(QStringLiteral("tshark"), QStringList{QStringLiteral("-r"), path, QStringLiteral("-n")} + args);
        // -1 waits without a limit. A process that could not start also ends up here, and the case
        // is then skipped without a rate.
        if (!p.waitForFinished(-1) || p.exitCode() != 0) {
            state.SkipWithError("tshark failed");
            return;
        }
    }
    setRate(state, frames);
}

void tsharkDissectCase(benchmark::State &state, int which)
{
    Captures &c = captures();
    if (!c.error.isEmpty()) {
        state.SkipWithError(c.error.toLocal8Bit().constData());
        return;
    }
    QString path;
    const size_t n = select(c, which, &path)->size();
    // IP defragmentation and TCP reassembly are switched off, so tshark treats each frame by
    // itself, as the dissector is given them. The -d rule makes it decode UDP port 30490 as
    // SOME/IP.
    QStringList args{QStringLiteral("-o"), QStringLiteral("ip.defragment:FALSE"), QStringLiteral("-o"),
                     QStringLiteral("tcp.desegment_tcp_streams:FALSE"), QStringLiteral("-d"),
                     QStringLiteral("udp.port==30490,someip"), QStringLiteral("-T"), QStringLiteral("fields")};
    // With -T fields, tshark prints only what is named by -e, so each field needs its own option.
    for (const char *f : {"eth.type", "vlan.id", "ip.src", "ipv6.src", "udp.srcport", "tcp.srcport", "someip.serviceid",
                          "ieee1722.subtype", "cvf.marker_bit", "dns.qry.name"})
        args << QStringLiteral("-e") << QString::fromLatin1(f);
    runTshark(state, path, n, args);
}

// Here the expression is an index into kTsharkExpressions, which has one entry more than
// kExpressions. The options match those of the dissection case, with -Y for the filter and only
// the frame number printed.
void tsharkFilterCase(benchmark::State &state, int expression)
{
    Captures &c = captures();
    if (!c.error.isEmpty()) {
        state.SkipWithError(c.error.toLocal8Bit().constData());
        return;
    }
    runTshark(state, c.mixedPath, c.mixed.size(),
              {QStringLiteral("-o"), QStringLiteral("ip.defragment:FALSE"), QStringLiteral("-o"),
               QStringLiteral("tcp.desegment_tcp_streams:FALSE"), QStringLiteral("-d"), QStringLiteral("udp.port==30490,someip"),
               QStringLiteral("-Y"), QString::fromLatin1(kTsharkExpressions[expression]), QStringLiteral("-T"),
               QStringLiteral("fields"), QStringLiteral("-e"), QStringLiteral("frame.number")});
}

void BM_DissectMixed(benchmark::State &s) { dissectCase(s, 0); }
void BM_DissectSomeIp(benchmark::State &s) { dissectCase(s, 1); }
void BM_DissectCvfSps(benchmark::State &s) { dissectCase(s, 2); }
void BM_DissectHtmlMixed(benchmark::State &s) { htmlCase(s); }
void BM_FilterMatchAddresses(benchmark::State &s) { filterCase(s, 0); }
void BM_FilterMatchIpPrefix(benchmark::State &s) { filterCase(s, 1); }
void BM_FilterMatchSomeIpServices(benchmark::State &s) { filterCase(s, 2); }
void BM_FilterMatchRcpFields(benchmark::State &s) { filterCase(s, 3); }
void BM_FilterRowsT1SAddresses(benchmark::State &s) { filterRowsCase(s, 0); }
void BM_FilterRowsT1SIpPrefix(benchmark::State &s) { filterRowsCase(s, 1); }
void BM_FilterRowsT1SSomeIpServices(benchmark::State &s) { filterRowsCase(s, 2); }
void BM_FilterRowsT1SRcpFields(benchmark::State &s) { filterRowsCase(s, 3); }
// -1 selects the branch without an expression; its tshark counterpart is entry 4 below.
void BM_FilterRowsT1SConditions(benchmark::State &s) { filterRowsCase(s, -1); }
void BM_TsharkDissectMixed(benchmark::State &s) { tsharkDissectCase(s, 0); }
void BM_TsharkDissectSomeIp(benchmark::State &s) { tsharkDissectCase(s, 1); }
void BM_TsharkDissectCvfSps(benchmark::State &s) { tsharkDissectCase(s, 2); }
void BM_TsharkFilterAddresses(benchmark::State &s) { tsharkFilterCase(s, 0); }
void BM_TsharkFilterIpPrefix(benchmark::State &s) { tsharkFilterCase(s, 1); }
void BM_TsharkFilterSomeIpServices(benchmark::State &s) { tsharkFilterCase(s, 2); }
void BM_TsharkFilterRcpFields(benchmark::State &s) { tsharkFilterCase(s, 3); }
void BM_TsharkFilterConditions(benchmark::State &s) { tsharkFilterCase(s, 4); }

} // namespace

// The cases within this process run for at least two seconds each, repeating whole passes over the
// capture.
BENCHMARK(BM_DissectMixed)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_DissectSomeIp)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_DissectCvfSps)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_DissectHtmlMixed)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FilterMatchAddresses)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_FilterMatchIpPrefix)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_FilterMatchSomeIpServices)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_FilterMatchRcpFields)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_FilterRowsT1SAddresses)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_FilterRowsT1SIpPrefix)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_FilterRowsT1SSomeIpServices)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_FilterRowsT1SRcpFields)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_FilterRowsT1SConditions)->Unit(benchmark::kMillisecond)->MinTime(2.0);
// tshark works in a child process, whose CPU time is not counted in this one. Without UseRealTime
// the rate would be divided by the little CPU time spent waiting.
BENCHMARK(BM_TsharkDissectMixed)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_TsharkDissectSomeIp)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_TsharkDissectCvfSps)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_TsharkFilterAddresses)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_TsharkFilterIpPrefix)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_TsharkFilterSomeIpServices)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_TsharkFilterRcpFields)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_TsharkFilterConditions)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
