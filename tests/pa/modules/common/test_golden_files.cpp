// Files and settings written by earlier versions of the protocol modules
// keep loading to the same rows and filters. Each module's folder holds, in
// golden/: the firmware words of a demonstration capture, the page sections
// (columns, records, statistics) the module's rows made of them, its settings
// blob with the firmware block, and a few filter blobs with the rows each one
// accepted. The test decodes the same words again and expects the same page
// sections byte for byte, loads the stored page and expects the same rows,
// and loads each filter blob and expects the same blob back and the same rows
// accepted, over the decoded rows and over the rows read from the page.
//
// PELLUCAST_WRITE_GOLDEN=1 writes the files anew instead (only when a change
// of the stored form is meant); PELLUCAST_WRITE_GOLDEN=2 keeps the stored words
// and writes what they decode to anew (after a decoder mend: the rows it
// touches are the only ones that change).

#include "core/storage/cBinStream.h"
#include "pa/framework/PAReportRecord.h"
#include "pa/framework/ProtocolBases.h"
#include "pa/framework/ProtocolRegistry.h"
#include "pa/framework/cPAFWData.h"
#include "pa/window/PAFileBody.h"
#include "sim/core/SimGenerators.h"
#include "sim/core/TrafficScenario.h"
#include "sim/pa/CANWordSource.h"
#include "sim/pa/BisscWordSource.h"
#include "sim/pa/DaliWordSource.h"
#include "sim/pa/I3CWords.h"
#include "sim/pa/DpAuxWords.h"
#include "sim/pa/I2CWordSource.h"
#include "sim/pa/LinWordSource.h"
#include "sim/pa/I2SBus.h"
#include "sim/pa/MdioBus.h"
#include "sim/pa/ModbusWordSource.h"
#include "sim/pa/ProfibusWordSource.h"
#include "sim/pa/SMBusDevices.h"
#include "sim/pa/SPIWordSource.h"
#include "sim/pa/UARTWordSource.h"
#include "sim/pa/Usb11Traffic.h"
#include "sim/pa/UsbPdWords.h"

#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace {

// ---- the cases ---------------------------------------------------------------------------

void setI32(quint8 *b, int off, qint32 v) { PASetLE<qint32>(b, off, v); }

struct GoldenCase {
    const char *folder;
    qint32 id;
    quint64 trafficPs;
    qint32 maxWords;
    std::function<void(sim::PaStreamConfig &)> traffic;
    // Settings changed from the defaults before the capture (on the blob).
    std::function<void(quint8 *)> settings;
    // Filter blobs as the filter widgets write them (on a cleared blob).
    std::vector<std::function<void(quint8 *)>> filters;
};

const std::vector<GoldenCase> &cases()
{
    static const std::vector<GoldenCase> all = {
        {"i2c", 100, 4000000000000ull, 20000,
         [](sim::PaStreamConfig &c) { c.dataLostEvery = 7; },
         [](quint8 *b) { b[146] = 1; },   // clock-stretching timeout check
         {
             [](quint8 *b) { b[4] = 1; b[48] = 1; setI32(b, 40, 0x50); },
             [](quint8 *b) { b[4] = 1; b[48] = 1; setI32(b, 40, 0x50); setI32(b, 44, 1); setI32(b, 68, 2); },
             [](quint8 *b) {
                 b[4] = 1; b[116] = 1; setI32(b, 120, 1); setI32(b, 80, 0x00);
             },
             [](quint8 *b) { b[4] = 1; setI32(b, 72, 1); },
             [](quint8 *b) { b[4] = 1; setI32(b, 76, 1); setI32(b, 64, 3); },
         }},
        {"uart", 102, 10000000000000ull, 20000,
         [](sim::PaStreamConfig &c) {
             c.uartParityErrorEvery = 13;
             c.uartFramingErrorEvery = 29;
         },
         [](quint8 *b) {
             setI32(b, 180, 20171212);   // line-wrap stamp
             setI32(b, 164, 12);         // wrap length
             b[160] = 1;                 // wrap on idle
         },
         {
             [](quint8 *b) { b[4] = 1; setI32(b, 40, 1); },
             [](quint8 *b) { b[4] = 1; setI32(b, 40, 2); },
         }},
        {"spi", 101, 10000000000000ull, 20000, nullptr,
         [](quint8 *b) { setI32(b, 184, 1); },   // wrap at the whole block
         {
             [](quint8 *b) { b[4] = 1; setI32(b, 1080, 2); },
             [](quint8 *b) {
                 b[4] = 1; b[1076] = 1; setI32(b, 1068, 3);
                 setI32(b, 44, 0x48); setI32(b, 48, 0x65); setI32(b, 52, 0x00);
             },
             [](quint8 *b) {
                 b[4] = 1; b[1077] = 1; b[1079] = 1; setI32(b, 1072, 2);
                 setI32(b, 556, 0xFF); setI32(b, 560, 0x00);
             },
         }},
        {"can", 104, 10000000000000ull, 30000, nullptr,
         [](quint8 *b) { setI32(b, 144, 75); },   // sample point
         {
             [](quint8 *b) { b[4] = 1; b[40] = 1; setI32(b, 44, 0x100); setI32(b, 52, 0x3FF); },
             [](quint8 *b) {
                 b[4] = 1; b[41] = 1; b[43] = 1; setI32(b, 48, 0); setI32(b, 56, 0x200);
                 b[64] = 1; setI32(b, 68, 2); setI32(b, 72, 6);
             },
             [](quint8 *b) { b[4] = 1; setI32(b, 60, 1); },
             [](quint8 *b) { b[4] = 1; setI32(b, 60, 2); b[80] = 1; },
         }},
        {"modbus", 117, 120000000000000ull, 30000, nullptr,
         [](quint8 *b) {
             setI32(b, 184, 20171212);   // row-break stamp
             setI32(b, 168, 1);          // eight data bytes a row
         },
         {
             [](quint8 *b) { b[4] = 1; setI32(b, 40, 1); setI32(b, 48, 0x01); },
             [](quint8 *b) { b[4] = 1; setI32(b, 44, 2); setI32(b, 560, 0x03); setI32(b, 564, 0x10); },
         }},
        {"hid_i2c", 121, 60000000000ull, 20000, nullptr,
         [](quint8 *b) {
             b[8] = 0;             // the LA channels 2 and 5, not the port
             setI32(b, 124, 2);
             setI32(b, 128, 5);
             setI32(b, 132, 1);    // 8-bit addressing
         },
         {
             [](quint8 *b) { b[4] = 1; setI32(b, 56, 3); },                    // write transactions hidden
             [](quint8 *b) { b[4] = 1; setI32(b, 60, 2); setI32(b, 52, 1); },  // reads and non-report rows
             [](quint8 *b) { b[4] = 1; setI32(b, 40, 1); },                    // HID descriptor rows
         }},
        {"smbus", 118, 120000000000ull, 30000, [](sim::PaStreamConfig &c) { c.smbusPec = true; },
         [](quint8 *b) { setI32(b, 136, 1); },   // PEC
         {
             [](quint8 *b) { b[4] = 1; b[48] = 1; setI32(b, 40, 0x0B); },                         // the battery
             [](quint8 *b) { b[4] = 1; b[68] = 1; setI32(b, 76, 0x09); setI32(b, 80, 0x0D); setI32(b, 108, 2); },
             [](quint8 *b) { b[4] = 1; b[69] = 1; b[71] = 1; },                                  // SPD, invalid PEC
             [](quint8 *b) { b[4] = 1; setI32(b, 64, 2); b[72] = 1; },                           // reads, ACKed
         }},
        {"pmbus", 119, 80000000000ull, 30000, nullptr,
         [](quint8 *b) {
             setI32(b, 136, 1);   // PEC
             setI32(b, 132, 1);   // 8-bit addressing
         },
         {
             [](quint8 *b) { b[4] = 1; b[48] = 1; setI32(b, 40, 0xB0); setI32(b, 44, 1); },       // only B0h
             [](quint8 *b) { b[4] = 1; b[68] = 1; setI32(b, 52, 0x8B); },                         // READ_VOUT
             [](quint8 *b) { b[4] = 1; b[69] = 1; setI32(b, 60, 3); },                            // valid PEC, writes
         }},
        {"dpaux", 126, 400000000000ull, 30000, nullptr,
         [](quint8 *b) {
             b[132] = 1;   // description and sideband rows
             b[388] = 1;   // HPD rows
         },
         {
             [](quint8 *b) { b[4] = 1; b[66] = 0x80; setI32(b, 40, 1); b[52 + 7] = 1; },   // Native Read requests
             [](quint8 *b) { b[4] = 1; b[66] = 0x80; b[1090] = 1; b[1092] = 1; },          // description rows, wake
             [](quint8 *b) { b[4] = 1; b[66] = 0x80; setI32(b, 44, 2); b[60 + 2] = 1; b[60 + 5] = 1; },   // DEFERs
         }},
        {"lin", 110, 2000000000000ull, 20000,
         [](sim::PaStreamConfig &c) {
             // LIN 2.x with the enhanced checksum at 19200 bit/s.
             c.param.assign(516, 0);
             c.param[0] = 1;
             c.param[110] = 0x7E;
             const uint32_t spb = uint32_t(c.sampleRate / 19200);
             for (int i = 0; i < 3; ++i)
                 c.param[size_t(111 + i)] = uint8_t(spb >> (8 * i));
         },
         [](quint8 *b) {
             setI32(b, 124, 19200);   // baud rate
             setI32(b, 132, 1);       // enhanced checksum
         },
         {
             [](quint8 *b) { b[4] = 1; b[40] = 1; setI32(b, 44, 0x3A); },   // identifier 3A hidden
             [](quint8 *b) { b[4] = 1; b[41] = 1; setI32(b, 48, 0x50); },   // protected identifier 50 hidden
             [](quint8 *b) { b[4] = 1; b[42] = 1; setI32(b, 52, 0x41); },   // rows with data byte 41 hidden
         }},
        {"usb11", 111, 40000000000ull, 20000, nullptr,
         [](quint8 *b) { setI32(b, 132, 2); },   // D- on channel 2
         {
             [](quint8 *b) { b[4] = 1; b[48] = 1; },               // STALL rows hidden
             [](quint8 *b) { b[4] = 1; b[44] = 1; b[45] = 1; },    // DATA0 and DATA1 rows hidden
         }},
        {"usbpd", 124, 250000000000ull, 40000, nullptr,
         [](quint8 *b) { b[14] = 32; },   // the 13-column layout
         {
             [](quint8 *b) {   // SOP' rows hidden
                 b[4] = 1; b[332] = 1;
                 for (int i = 0; i < 8; ++i)
                     setI32(b, 300 + 4 * i, i == 1 ? 1 : -1);
             },
             [](quint8 *b) { b[4] = 1; b[296] = 1; setI32(b, 40, 0x31); setI32(b, 44, 0x3F); },   // Source_Capabilities, VDMs
         }},
        {"profibus", 112, 50000000000ull, 20000,
         [](sim::PaStreamConfig &c) {
             c.param.assign(720, 0);   // 500 kbit/s: 100 samples per bit
             c.param[109] = 100;
         },
         [](quint8 *b) { setI32(b, 132, 1); },   // start bit high
         {
             [](quint8 *b) { b[4] = 1; b[42] = 1; },              // SD2 telegrams hidden
             [](quint8 *b) { b[4] = 1; b[49] = 1; },              // only SC
             [](quint8 *b) { b[4] = 1; b[40] = 1; b[43] = 1; },   // SD1 hidden, only SD2 kept
         }},
        {"i2s", 113, 100000000000ull, 30000,
         [](sim::PaStreamConfig &c) {
             c.param.assign(78, 0);   // the firmware block of the default settings
             c.param[20] = 0x04;
             c.param[23] = 15;
         },
         nullptr,
         {
             [](quint8 *b) { b[4] = 1; setI32(b, 40, 1); },   // "Right" rows hidden
             [](quint8 *b) { b[4] = 1; setI32(b, 40, 2); },   // "Left" rows hidden
         }},
        {"mdio", 103, 30000000000ull, 20000,
         [](sim::PaStreamConfig &c) {
             c.param.assign(346, 0);   // TA errors bypassed, 32-bit preambles
             c.param[109] = 0x50;
             c.param[110] = 31;
         },
         nullptr,
         {
             [](quint8 *b) { b[4] = 1; b[48] = 1; setI32(b, 40, 2); },    // PHY 2 hidden
             [](quint8 *b) { b[4] = 1; setI32(b, 80, 1); setI32(b, 84, 1); },   // Read and Address rows hidden
             [](quint8 *b) { b[4] = 1; b[72] = 1; setI32(b, 64, 0x0141); setI32(b, 68, 1); },   // all but data 0141h
         }},
        {"dali", 122, 1600000000000ull, 20000, [](sim::PaStreamConfig &c) { c.seed = 5; },
         [](quint8 *b) { setI32(b, 124, 1); },   // D-
         {
             [](quint8 *b) { b[4] = 1; b[270] = 2; setI32(b, 272, 5); setI32(b, 276, 258); },   // commands 5, 258
             [](quint8 *b) { b[4] = 1; b[169] = 1; b[170] = 12; b[230] = 0x10; b[250] = 0xA0; },  // data 10..A0
             [](quint8 *b) { b[4] = 1; b[1473] = 1; b[1476] = 1; },                              // groups, answers
         }},
        {"bissc", 115, 2000000000000ull, 30000, nullptr, nullptr,
         {
             [](quint8 *b) { b[4] = 1; b[80] = 1; setI32(b, 40, 0x12); setI32(b, 72, 1); },   // address 12h hidden
             [](quint8 *b) { b[4] = 1; setI32(b, 88, 2); setI32(b, 100, 1); },   // reads, broadcasts hidden
         }},
        {"i3c", 125, 20000000000ull, 30000, [](sim::PaStreamConfig &c) { c.i3cFaults = true; }, nullptr,
         {
             [](quint8 *b) { b[4] = 1; setI32(b, 44, 1); setI32(b, 48, 1); },   // legacy I2C rows hidden
             [](quint8 *b) { b[4] = 1; b[40] = 1; setI32(b, 44, 1); setI32(b, 80, 0x08); },   // only ENTDAA
         }},
    };
    return all;
}

QString goldenDir(const GoldenCase &c)
{
    return QStringLiteral(PC_TEST_SOURCE_DIR "/tests/pa/modules/") + QLatin1String(c.folder) +
           QStringLiteral("/golden");
}

int writingGolden() { return qEnvironmentVariableIntValue("PELLUCAST_WRITE_GOLDEN"); }

QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    f.write(bytes);
}

std::vector<quint32> demoWords(const GoldenCase &c)
{
    sim::TrafficScenario scenario(5);
    sim::PaStreamConfig config;
    config.key = c.id;
    config.protocolId = c.id;
    config.sampleRate = 50000000;
    config.scenario = &scenario;
    if (c.traffic)
        c.traffic(config);
    std::unique_ptr<sim::PaWordSource> source;
    switch (c.id) {
    case 100: source = simpa::makeI2CWordSource(config); break;
    case 101: source = simpa::makeSPIWordSource(config); break;
    case 102: source = simpa::makeUARTWordSource(config); break;
    case 104: source = simpa::makeCANWordSource(config); break;
    case 117: source = simpa::makeModbusWordSource(config); break;
    case 121: source = simpa::makeHidI2CWordSource(config); break;
    case 126: source = simpa::makeDpAuxWordSource(config); break;
    case 111: source = simpa::makeUsb11WordSource(config); break;
    case 124: source = simpa::makeUsbPdWordSource(config); break;
    case 112: source = simpa::makeProfibusWordSource(config); break;
    case 110: source = simpa::makeLinWordSource(config); break;
    case 113: source = simpa::makeI2SWordSource(config); break;
    case 103: source = simpa::makeMdioWordSource(config); break;
    case 122: source = simpa::makeDaliWordSource(config); break;
    case 115: source = simpa::makeBisscWordSource(config); break;
    case 125: source = simpa::makeI3CWordSource(config); break;
    case 118:
    case 119: {
        const bool pec = config.smbusPec, half = config.pmbusHalfPrecision;
        const sim::ScenarioParams params = scenario.params();
        const uint64_t seed = scenario.seed();
        source = simpa::makeI2CFamilyWordSource(config, [=](uint64_t from, uint64_t to) {
            return c.id == 118 ? simpa::SmbusMixTransactions(seed, params, pec, from, to)
                               : simpa::PmbusMixTransactions(seed, params, half, from, to);
        });
        break;
    }
    default: break;
    }
    std::vector<uint32_t> out;
    if (source)
        source->produce(c.trafficPs, out);
    if (out.size() > size_t(c.maxWords))
        out.resize(size_t(c.maxWords));
    return std::vector<quint32>(out.begin(), out.end());
}

QByteArray wordsBytes(const std::vector<quint32> &w)
{
    QByteArray b;
    QDataStream s(&b, QIODevice::WriteOnly);
    s << quint32(w.size());
    for (quint32 x : w)
        s << x;
    return b;
}

std::vector<quint32> wordsFrom(const QByteArray &b)
{
    QDataStream s(b);
    quint32 n = 0;
    s >> n;
    std::vector<quint32> w;
    for (quint32 i = 0; i < n && s.status() == QDataStream::Ok; ++i) {
        quint32 x = 0;
        s >> x;
        w.push_back(x);
    }
    return w;
}

// ---- one module's page ----------------------------------------------------------------------

struct ModulePage {
    explicit ModulePage(const GoldenCase &c)
    {
        EXPECT_EQ(SelectProtocol(&ctx, c.id), 1);
        // The settings as the file stores them, with the changes of the case.
        QByteArray blob(PAGetParam(&ctx, nullptr, 0) > 0 ? PAGetParam(&ctx, nullptr, 0) : 4096, '\0');
        const qint32 n = PAGetParam(&ctx, blob.data(), blob.size());
        blob.resize(n);
        if (c.settings)
            c.settings(reinterpret_cast<quint8 *>(blob.data()));
        EXPECT_TRUE(PASetParam(&ctx, blob.constData(), blob.size()));
        ctx.param->SetSampleRate(50000000);
        attach(&store, &lock);
    }
    ~ModulePage() { CloseModule(&ctx); }
    void attach(PARowStore *s, QMutex *l)
    {
        ctx.decoder->AttachStores(l, nullptr, s, nullptr);
        PASetSinks(&ctx, s, nullptr, 0, nullptr);
        s->SetLock(l);
    }
    void capture(const std::vector<quint32> &words)
    {
        const qint64 block = 32000;
        qint32 mode = 3;
        for (qint64 at = 0; at < qint64(words.size()); at += block) {
            PAFeed(&ctx, words.data() + at, qint32(qMin<qint64>(block, qint64(words.size()) - at) * 4), mode);
            mode = 2;
        }
        PAFeed(&ctx, nullptr, 0, 0);
    }
    QByteArray settingsBytes()
    {
        QByteArray blob(8192, '\0');
        blob.resize(PAGetParam(&ctx, blob.data(), blob.size()));
        quint8 *fw = nullptr;
        const qint32 n = PABuildFwParam(&ctx, &fw);
        QByteArray out;
        QDataStream s(&out, QIODevice::WriteOnly);
        s << blob << QByteArray(reinterpret_cast<const char *>(fw), n);
        delete[] fw;
        return out;
    }
    void describe(PAPageBody &body, PARowStore *s)
    {
        PABodyTable &t = body.tables[0];
        t.store = s;
        t.lock = &lock;
        t.titles.clear();
        t.kinds.clear();
        for (int i = 0; i < ColumnCount(&ctx, 0); ++i) {
            t.titles << ColumnTitle(&ctx, i, 0);
            t.kinds << ColumnKind(&ctx, i, 0);
        }
        body.progress = &progress;
        body.forceStop = &stop;
    }
    // The columns, records and statistics sections of the decoded rows.
    QByteArray pageBytes()
    {
        PAPageBody body;
        describe(body, &store);
        QByteArray bytes;
        cBinStream s(&bytes, QIODevice::WriteOnly);
        PAWriteColumns(s, body);
        PAWriteRecords(s, body, -1, -1);
        PTC_STAT_LIST *stats = PAStatistics(&ctx, 0);
        PTC_STAT_LIST none;
        PAWriteStatTree(s, stats ? *stats : none, 0, -1, false, true);
        s.finish();
        return bytes;
    }
    QByteArray filterBlob(const std::function<void(quint8 *)> &fill)
    {
        QByteArray blob(8192, '\0');
        EXPECT_TRUE(PASetFilter(&ctx, nullptr, 0, 0));
        blob.resize(PAGetFilter(&ctx, blob.data(), blob.size(), 0));
        fill(reinterpret_cast<quint8 *>(blob.data()));
        return blob;
    }
    QByteArray accepted(PARowStore *s)
    {
        QByteArray marks(int(s->Count()), '0');
        PAFilterApplied(&ctx, 0);
        for (qint64 r = 0; r < s->Count(); ++r)
            marks[int(r)] = PARowPredicate(&ctx, r, 0) ? '1' : '0';
        return marks;
    }

    PAModuleCtx ctx;
    PARowStore store;
    QMutex lock;
    QAtomicInt progress{0};
    std::atomic<bool> stop{false};
};

QString cellText(const QVariant &v, int kind)
{
    if (!v.isValid() || v.isNull())
        return QStringLiteral("<none>");
    if (kind == 3 || kind == 12)
        return QString::fromLatin1(v.toByteArray().toHex());
    if (kind == 2)
        return v.toString();
    return QString::number(v.toLongLong());
}

class GoldenFiles : public ::testing::TestWithParam<int> {};

TEST_P(GoldenFiles, LoadToTheSameRowsAndFilters)
{
    const GoldenCase &c = cases()[size_t(GetParam())];
    const QString dir = goldenDir(c);
    SCOPED_TRACE(c.folder);

    if (writingGolden() == 1 || writingGolden() == 2) {
        const bool again = writingGolden() == 2;
        const std::vector<quint32> words =
            again ? wordsFrom(readFile(dir + QStringLiteral("/words.bin"))) : demoWords(c);
        ASSERT_FALSE(words.empty()) << dir.toStdString();
        ModulePage page(c);
        page.capture(words);
        if (!again)
            writeFile(dir + QStringLiteral("/words.bin"), wordsBytes(words));
        writeFile(dir + QStringLiteral("/page.bin"), page.pageBytes());
        writeFile(dir + QStringLiteral("/settings.bin"), page.settingsBytes());
        QByteArray filters;
        QDataStream s(&filters, QIODevice::WriteOnly);
        s << quint32(c.filters.size());
        for (const auto &fill : c.filters) {
            const QByteArray blob = page.filterBlob(fill);
            EXPECT_TRUE(PASetFilter(&page.ctx, blob.constData(), blob.size(), 0));
            QByteArray stored(blob.size(), '\0');
            stored.resize(PAGetFilter(&page.ctx, stored.data(), stored.size(), 0));
            s << stored << page.accepted(&page.store);
        }
        writeFile(dir + QStringLiteral("/filters.bin"), filters);
        return;
    }

    const std::vector<quint32> words = wordsFrom(readFile(dir + QStringLiteral("/words.bin")));
    ASSERT_FALSE(words.empty()) << dir.toStdString();
    ModulePage page(c);

    // The settings blob and the firmware block come out as stored.
    const QByteArray settings = readFile(dir + QStringLiteral("/settings.bin"));
    {
        QDataStream s(settings);
        QByteArray blob, fw;
        s >> blob >> fw;
        ASSERT_FALSE(blob.isEmpty());
        ASSERT_TRUE(PASetParam(&page.ctx, blob.constData(), blob.size()));
        page.ctx.param->SetSampleRate(50000000);
    }
    EXPECT_EQ(page.settingsBytes(), settings);

    // The same words make the same page sections.
    page.capture(words);
    const QByteArray stored = readFile(dir + QStringLiteral("/page.bin"));
    ASSERT_FALSE(stored.isEmpty());
    EXPECT_EQ(page.pageBytes(), stored);

    // The stored page reads back to the decoded rows.
    PARowStore loaded;
    {
        PAPageBody body;
        page.describe(body, &loaded);
        QByteArray copy = stored;
        cBinStream s(&copy, QIODevice::ReadOnly);
        ASSERT_TRUE(PAReadColumns(s, body));
        ASSERT_TRUE(PAReadRecords(s, body));
        PTC_STAT_LIST stats;
        EXPECT_TRUE(PAReadStatTree(s, stats, 0));
        FreeStatTree(stats);
        ASSERT_EQ(loaded.Count(), page.store.Count());
        const QVector<int> kinds = body.tables[0].kinds;
        for (qint64 r = 0; r < loaded.Count(); ++r) {
            const PAReportRecord *a = loaded.At(quint64(r));
            const PAReportRecord *b = page.store.At(quint64(r));
            ASSERT_EQ(a->time, b->time) << r;
            ASSERT_EQ(a->flags, b->flags) << r;
            for (int col = 1; col < kinds.size(); ++col)
                ASSERT_EQ(cellText(a->cells[col - 1], kinds[col]), cellText(b->cells[col - 1], kinds[col]))
                    << "row " << r << " column " << col;
        }
    }

    // Every stored filter loads to the same blob and accepts the same rows.
    const QByteArray filters = readFile(dir + QStringLiteral("/filters.bin"));
    QDataStream s(filters);
    quint32 n = 0;
    s >> n;
    ASSERT_EQ(n, c.filters.size());
    QMutex loadedLock;
    for (quint32 k = 0; k < n; ++k) {
        QByteArray blob, marks;
        s >> blob >> marks;
        SCOPED_TRACE(k);
        ASSERT_TRUE(PASetFilter(&page.ctx, blob.constData(), blob.size(), 0));
        QByteArray back(blob.size() + 64, '\0');
        back.resize(PAGetFilter(&page.ctx, back.data(), back.size(), 0));
        EXPECT_EQ(back, blob);
        page.attach(&page.store, &page.lock);
        EXPECT_EQ(page.accepted(&page.store), marks);
        page.attach(&loaded, &loadedLock);
        EXPECT_EQ(page.accepted(&loaded), marks);
        page.attach(&page.store, &page.lock);
    }
}

INSTANTIATE_TEST_SUITE_P(Modules, GoldenFiles, ::testing::Range(0, int(cases().size())), [](const auto &info) {
    return std::string(cases()[size_t(info.param)].folder);
});

} // namespace
