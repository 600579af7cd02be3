// The oscilloscope stack's bulk paths:
//  - BlockRead...: one 50 MB waveform block (CURVE?) through the stand-in VISA
//    library, framed (INSTR) and as a raw socket (SOCKET), into the device's
//    block reader; beside RawSocketRead, the same bytes from the same
//    simulator read with plain recv() calls (the floor of the loopback link).
//  - ConvertRecords: the session's copy of 8 channels of 62.5 M points into
//    the capture controller's records; beside Memcpy of the same bytes.
//  - AnalogRowFrame/<zoom>: one analog row of 1920 columns painted from a
//    62.5 M-point record, the whole record in view (zoom 1) down to a
//    10000th of it (the frame time).
//  - ReadDedicated<brand>: one 8,000,000-point channel read by the brand's
//    dedicated driver (readWaveforms: the queries around the block and the
//    block through the stand-in VISA library); beside RawSocketRead<brand>,
//    the same block from the same simulator read with plain recv() calls.
// All but AnalogRowFrame report bytes_per_second.

#include "dso/devices/tektronix/TekDsoDevice.h"
#include "dso/legacy/agilent/AgiDso.h"
#include "dso/legacy/tektronix/TekDso.h"
#include "la/waveform/LaLabelTable.h"
#include "la/waveform/ui/LaRowPainters.h"
#include "dso/DsoStackSession.h"
#include "dso/DsoVisaLibrary.h"
#include "dso/DsoVisaTransport.h"
#include "sim/dso/DsoSimServer.h"

#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

using namespace DsoStackV2;

namespace {

// One byte per point, so this is also the record length of the simulated instrument. It has eight
// decimal digits, which fixes the length of the block header.
constexpr int kBlockBytes = 50 * 1000 * 1000;

// Creates the one Qt application object on first use. Qt keeps references to argc and argv for as
// long as the object lives, so both are static. The offscreen platform is chosen only when the
// environment names none, which lets the program run without a display.
QGuiApplication *app()
{
    static QGuiApplication *a = [] {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "bench_dso";
        static char *argv[] = {name, nullptr};
        return new QGuiApplication(argc, argv);
    }();
    return a;
}

// One simulated instrument behind two servers: the framed one is reached through the VISA table,
// the text one by raw socket. The temporary folder is a member because the table file must last as
// long as the rig, and the dedicated rigs add their own lines to it.
struct Rig {
    std::shared_ptr<dsosim::SimScope> scope;
    std::unique_ptr<dsosim::SimServer> framed, text;
    QTemporaryDir dir;
    Rig()
    {
        app();
        dsosim::ScopeOptions o;
        o.brand = dsosim::Tektronix;
        o.recordLength = kBlockBytes;
        scope = std::make_shared<dsosim::SimScope>(o);
        framed = std::make_unique<dsosim::SimServer>(scope, dsosim::Wire::Framed);
        text = std::make_unique<dsosim::SimServer>(scope, dsosim::Wire::Text);
        // The servers start before the table is written, as the line needs the framed server's
        // port.
        framed->start();
        text->start();
        QFile f(dir.filePath(QStringLiteral("visa.table")));
        f.open(QIODevice::WriteOnly);
        f.write(QStringLiteral("TCPIP0::127.0.0.1::inst0::INSTR framed:127.0.0.1:%1\n").arg(framed->port()).toUtf8());
        // Closing flushes the line to disk before the environment variable points the library at
        // the file.
        f.close();
        qputenv("PELLUCAST_SIM_VISA", f.fileName().toUtf8());
        setVisaLibraryFolder(QCoreApplication::applicationDirPath());
        std::string warm;
        scope->handle("CURVE?", warm);   // the simulator's bytes are made once
    }
};

// Built on first use and never deleted, so the servers stay up for each benchmark that needs them,
// including the dedicated rigs.
Rig &rig()
{
    static Rig *r = new Rig;
    return *r;
}

// Measures one transport kind from query to complete block. Connecting and allocating the buffer
// happen before the loop and are not timed.
void blockRead(benchmark::State &state, int kind)
{
    Rig &r = rig();
    auto *t = new VisaTransport(BrandTektronix);
    DsoResource res;
    res.kind = kind;
    res.ip[0] = 127;
    res.ip[3] = 1;
    // This is the text server's port, which the raw socket kind needs; for INSTR the table line
    // leads to the framed server.
    res.port = quint16(r.text->port());
    if (!t->connect(res, nullptr)) {
        state.SkipWithError("no connection");
        // The transport has not been handed to the reader yet, so this path has to delete it.
        delete t;
        return;
    }
    TekDsoDevice reader;
    reader.setTransport(t);
    // The 64 spare bytes leave room beyond the payload for the block's framing.
    std::vector<char> buf(size_t(kBlockBytes) + 64);
    for (auto _ : state) {
        t->write("CURVE?");
        qint64 declared = 0;
        const int got = reader.readBlock(buf.data(), qint64(buf.size()), &declared, 64, nullptr);
        // A partial block ends the run with an error, as the rate below counts a full block for
        // each iteration.
        if (got != kBlockBytes) {
            state.SkipWithError("short block");
            break;
        }
        benchmark::DoNotOptimize(buf.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kBlockBytes);
}

void BlockReadVisaInstr(benchmark::State &state)
{
    blockRead(state, TcpipInstr);
}

void BlockReadVisaSocket(benchmark::State &state)
{
    blockRead(state, TcpipSocket);
}

// Sends the same query and takes the same bytes as the socket case above, but does no parsing: the
// reply's length is known beforehand.
void RawSocketRead(benchmark::State &state)
{
    Rig &r = rig();
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(uint16_t(r.text->port()));
    if (::connect(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0) {
        state.SkipWithError("no connection");
        return;
    }
    // Without TCP_NODELAY the short query could be held back while earlier data is unacknowledged,
    // and that wait would enter the time.
    int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    // "#8" + 8 digits + the bytes + the line feed.
    const size_t total = 2 + 8 + size_t(kBlockBytes) + 1;
    std::vector<char> buf(total);
    for (auto _ : state) {
        if (::write(fd, "CURVE?\n", 7) != 7)
            break;
        size_t have = 0;
        // recv may return any part of what was asked for, so the loop collects until all
        // 50,000,011 bytes are there.
        while (have < total) {
            const ssize_t n = ::recv(fd, buf.data() + have, total - have, 0);
            if (n <= 0)
                break;
            have += size_t(n);
        }
        benchmark::DoNotOptimize(buf.data());
    }
    ::close(fd);
    state.SetBytesProcessed(int64_t(state.iterations()) * kBlockBytes);
}

// ---- dedicated drivers ------------------------------------------------------

constexpr int kDedicatedPoints = 8000000;

// A one-channel simulated instrument of 8,000,000 points, the driver opened
// on it over the stand-in VISA library (its own address in the table), and
// a plain socket on the simulator's text port.
struct DedicatedRig {
    std::shared_ptr<dsosim::SimScope> scope;
    std::unique_ptr<dsosim::SimServer> framed, text;
    std::unique_ptr<StackDso> driver;
    bool ok = false;
    // The steps depend on each other: rig() creates the table, the servers must run before their
    // port is known, and the line must be in the table before openAt looks up the address. ok
    // turns true only when the last step succeeds, so a failed start leaves it false.
    DedicatedRig(int brand, const char *identity, int lastOctet, StackDso *d)
        : driver(d)
    {
        Rig &base = rig();
        dsosim::ScopeOptions o;
        o.brand = brand;
        o.identity = identity;
        o.channels = 1;
        o.recordLength = kDedicatedPoints;
        o.keysightUnsignedAtStart = true;
        scope = std::make_shared<dsosim::SimScope>(o);
        framed = std::make_unique<dsosim::SimServer>(scope, dsosim::Wire::Framed);
        text = std::make_unique<dsosim::SimServer>(scope, dsosim::Wire::Text);
        if (!framed->start() || !text->start())
            return;
        QFile f(base.dir.filePath(QStringLiteral("visa.table")));
        f.open(QIODevice::Append);
        f.write(QStringLiteral("TCPIP::127.0.0.%1::inst0::INSTR framed:127.0.0.1:%2\n").arg(lastOctet).arg(framed->port()).toUtf8());
        f.close();
        // The first full read happens here, so work done only once is not part of the measured
        // loop.
        ok = driver->openAt(packStackIpv4(127, 0, 0, lastOctet), StackTcpip) && driver->readWaveforms();
    }
};

DedicatedRig &agilentRig()
{
    static DedicatedRig *r = new DedicatedRig(dsosim::Keysight, "KEYSIGHT TECHNOLOGIES,DSO-X 3024T,MY58150001,07.50", 2, new AgiDso);
    return *r;
}

DedicatedRig &tektronixRig()
{
    static DedicatedRig *r = new DedicatedRig(dsosim::Tektronix, "TEKTRONIX,MDO3024,C012345,CF:91.1CT FV:v1.26", 3, new TekDso);
    return *r;
}

void readDedicated(benchmark::State &state, DedicatedRig &r)
{
    if (!r.ok) {
        state.SkipWithError("the driver did not open");
        return;
    }
    for (auto _ : state) {
        // A read that succeeds with too few points is refused too, since the rate assumes
        // 8,000,000 one-byte points per iteration.
        if (!r.driver->readWaveforms() || r.driver->pointCount(true) < kDedicatedPoints) {
            state.SkipWithError("short read");
            break;
        }
        benchmark::DoNotOptimize(r.driver->channelSamples(0));
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kDedicatedPoints);
}

// The block of `command` from the simulator's text port: "#", a digit d,
// d digits of length, the bytes and a line feed.
void rawBlockRead(benchmark::State &state, DedicatedRig &r, const char *command)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(uint16_t(r.text->port()));
    if (!r.ok || ::connect(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0) {
        state.SkipWithError("no connection");
        ::close(fd);
        return;
    }
    int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    const std::string line = std::string(command) + "\n";
    std::vector<char> buf(size_t(kDedicatedPoints) + 64);
    for (auto _ : state) {
        if (::write(fd, line.data(), line.size()) != ssize_t(line.size()))
            break;
        // total stays 0 until the header has arrived. Up to then recv may fill the whole buffer;
        // afterwards it asks only for what is left of the block.
        size_t have = 0, total = 0;
        while (total == 0 || have < total) {
            const ssize_t n = ::recv(fd, buf.data() + have, (total ? total : buf.size()) - have, 0);
            if (n <= 0)
                break;
            have += size_t(n);
            if (total == 0 && have >= 2) {
                // The second character tells how many length digits follow, so the length is read
                // only once all of them are in. For #78000000, d is 7 and total is 2 + 7 +
                // 8,000,000 + 1 = 8,000,010.
                const size_t d = size_t(buf[1] - '0');
                if (have >= 2 + d)
                    total = 2 + d + size_t(std::strtoll(std::string(buf.data() + 2, d).c_str(), nullptr, 10)) + 1;
            }
        }
        // Both header forms are accepted: seven digits, or eight with a leading zero. A connection
        // lost before the header leaves total at 0 and ends here as well.
        if (total != size_t(kDedicatedPoints) + 2 + 7 + 1 && total != size_t(kDedicatedPoints) + 2 + 8 + 1) {
            state.SkipWithError("unexpected block");
            break;
        }
        benchmark::DoNotOptimize(buf.data());
    }
    ::close(fd);
    state.SetBytesProcessed(int64_t(state.iterations()) * kDedicatedPoints);
}

void ReadDedicatedAgilent(benchmark::State &state)
{
    readDedicated(state, agilentRig());
}

void RawSocketReadAgilent(benchmark::State &state)
{
    rawBlockRead(state, agilentRig(), ":WAVeform:DATA?");
}

void ReadDedicatedTektronix(benchmark::State &state)
{
    readDedicated(state, tektronixRig());
}

void RawSocketReadTektronix(benchmark::State &state)
{
    rawBlockRead(state, tektronixRig(), "CURVE?");
}

constexpr qint64 kPoints = 62500000;
constexpr int kChannels = 8;

// A device that is always connected and always complete, so the session never waits for it.
// readWaveforms hands out pointers into its own vectors and copies nothing, which leaves the
// session's copying as the cost measured; the pointers hold only while the device exists.
struct BulkDevice : IDsoDevice {
    std::vector<std::vector<char>> data;
    BulkDevice() : data(kChannels, std::vector<char>(size_t(kPoints), 'a')) {}
    bool connect(const DsoConnectParams &) override { return true; }
    void close() override {}
    bool isOpen() const override { return true; }
    QString identity() const override { return QStringLiteral("BULK"); }
    int channelCount() const override { return kChannels; }
    int brandId() const override { return 8; }
    bool configure(const DsoCaptureSetup &) override { return true; }
    int poll() override { return StateComplete; }
    bool stop() override { return true; }
    bool readWaveforms(DsoWaveformSet &set) override
    {
        set.reset();
        set.channelCount = kChannels;
        set.bytesPerChannel = kPoints;
        for (int c = 0; c < kChannels; ++c)
            set.data[c] = data[size_t(c)].data();
        return true;
    }
    qint64 sampleRate() const override { return 1; }
    int errorCode() const override { return 0; }
    QString errorText() const override { return QString(); }
};

void ConvertRecords(benchmark::State &state)
{
    DsoStackSession session;
    // The unary plus turns the lambda into a plain function pointer, which works because it
    // captures nothing.
    session.setDeviceFactoryForTest(+[](int) -> IDsoDevice * { return new BulkDevice; });
    session.connect(DsoConnectParams());
    std::vector<DsoChannelWaveform> rec(kChannels);
    for (auto _ : state) {
        session.readWaveform(rec.data(), kChannels);
        benchmark::DoNotOptimize(rec[7].samples.constData());
    }
    // Eight channels of 62,500,000 bytes make 500 MB per iteration, the same amount as in Memcpy,
    // so the two rates compare directly.
    state.SetBytesProcessed(int64_t(state.iterations()) * kPoints * kChannels);
}

void Memcpy(benchmark::State &state)
{
    std::vector<std::vector<char>> from(kChannels, std::vector<char>(size_t(kPoints), 'a'));
    for (auto _ : state) {
        // The target is allocated anew in each iteration, so its allocation and the zero fill of
        // resize are timed together with the copy.
        std::vector<std::vector<char>> to(kChannels);
        for (int c = 0; c < kChannels; ++c) {
            to[size_t(c)].resize(size_t(kPoints));
            std::memcpy(to[size_t(c)].data(), from[size_t(c)].data(), size_t(kPoints));
        }
        benchmark::DoNotOptimize(to[7].data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kPoints * kChannels);
}

void AnalogRowFrame(benchmark::State &state)
{
    app();
    // The record and its summary are kept in statics: they are built once, outside the timed loop,
    // and shared by all zoom arguments. The frame only points to them.
    static QVector<DsoChannelWaveform> records;
    static QVector<QVector<qint16>> summaries;
    if (records.isEmpty()) {
        DsoChannelWaveform r;
        r.gain = 1;
        r.probe = 1;
        r.brandId = 8;
        r.byteCount = kPoints;
        r.sampleIntervalPs = 16;   // 1 ms of record
        r.triggerIndex = int(kPoints / 2);
        r.samples = QByteArray(int(kPoints), Qt::Uninitialized);
        // A sine between 28 and 228 around the middle value 128. One period is about 628,000
        // points, so the full view shows some 99 of them. The array starts uninitialized, and this
        // loop writes each byte.
        for (qint64 i = 0; i < kPoints; ++i)
            r.samples[int(i)] = char(128 + int(100 * std::sin(double(i) * 1e-5)));
        records.append(r);
        summaries.append(dsoMinMaxBlocks(r));
    }
    const qint64 zoom = state.range(0);
    const quint64 total = quint64(kPoints) * 16;
    LaRowPaintFrame frame;
    frame.dso = &records;
    frame.dsoSummaries = &summaries;
    // The view is centred on the record, where the trigger lies. At zoom 100 the span is
    // 10,000,000 ps of the 1,000,000,000 ps total and starts at 495,000,000; at zoom 10000 it is
    // 100,000 ps, or 6250 points.
    frame.span = total / quint64(zoom);
    frame.viewStart = total / 2 - frame.span / 2;
    frame.dsoTriggerPs = qint64(total / 2);
    CHINFO row = LaLabelTable::extDsoRecord(1);
    row.i64VoltDiv = 50000;
    QImage image(1920, 100, QImage::Format_RGB32);
    QImage textLayer(1920, 100, QImage::Format_ARGB32_Premultiplied);
    LaAnalogRowPainter painter;
    for (auto _ : state) {
        // Both painters are made and ended for each frame, so their setup is part of the frame
        // time.
        QPainter wave(&image), text(&textLayer);
        painter.paintRow(frame, wave, text, LaRowPaintItem{row, QRect(0, 0, 1920, 100)}, LaRowPaintForm::Full);
    }
    // The value comes from the last frame painted, which stands for the others because the view
    // does not change within a run.
    state.counters["points"] = LaAnalogRowPainter::lastPointCount();
    row.clear();
}

} // namespace

// The arguments are the zoom factors.
BENCHMARK(AnalogRowFrame)->Arg(1)->Arg(100)->Arg(10000)->Unit(benchmark::kMillisecond);
// Wall-clock time is used because this thread mostly waits for the simulator, and waiting does not
// show in its CPU time; a rate based on CPU time would come out too high.
BENCHMARK(BlockReadVisaInstr)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BlockReadVisaSocket)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(RawSocketRead)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(ConvertRecords)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Memcpy)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(ReadDedicatedAgilent)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(RawSocketReadAgilent)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(ReadDedicatedTektronix)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(RawSocketReadTektronix)->Unit(benchmark::kMillisecond)->UseRealTime();
