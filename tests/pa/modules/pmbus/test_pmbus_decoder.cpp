// The PMBus module on PMBus transactions: rows, the command blob with the
// VOUT_MODE memory, PEC verdicts, conditions, the transaction limit, the
// detail texts, statistics, blocks and the row filter.

#include "pa/framework/PAReportRecord.h"
#include "pa/framework/ProtocolRegistry.h"
#include "pa/modules/common/ModuleContext.h"
#include "pa/modules/pmbus/PMBusCommands.h"
#include "pa/modules/pmbus/PMBusModule.h"
#include "sim/pa/I2CWords.h"

#include <QMutex>

#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <vector>

using namespace pa::modules::pmbus;
namespace P = PMBusParamField;
namespace F = PMBusFilterField;

namespace {

// Builds I2C word streams by hand, runs them through the PMBus module and compares the resulting
// rows, detail texts, statistics, parameter blocks and filter verdicts with literal expectations.
// A test chains calls on a bus to queue events, and the fixture feeds the finished stream to a
// module context whose row store the tests then read through small formatting helpers. The decoder
// remembers VOUT_MODE between transactions, so a case that must not see an earlier mode needs its
// own fixture. Settings such as PEC have to be made before the capture, because they decide how
// the bytes are split.
struct Bus {
    std::vector<quint32> words;
    // A time word goes in front of each event, so event times advance steadily along the stream.
    void tick() { words.push_back(simpa::EncodeTimeWord(10)); }
    Bus &start()
    {
        tick();
        words.push_back(simpa::I2CStartWord());
        return *this;
    }
    Bus &restart()
    {
        tick();
        words.push_back(simpa::I2CStartWord(true));
        return *this;
    }
    Bus &stop()
    {
        tick();
        words.push_back(simpa::I2CStopWord());
        return *this;
    }
    // A negative entry -b is the byte b not acknowledged.
    Bus &bytes(std::initializer_list<int> list)
    {
        // Zero has no negative, so a byte 00 that is not acknowledged cannot be written in this
        // notation.
        for (int b : list) {
            tick();
            words.push_back(simpa::I2CByteWord(quint8(b < 0 ? -b : b), b < 0));
        }
        return *this;
    }
    // Queues an event that carries just a condition code, with the other event fields at their
    // defaults. It can stand between any two bytes without adding one.
    Bus &condition(int code)
    {
        tick();
        simpa::I2CEvent e;
        e.condition = quint8(code);
        words.push_back(simpa::EncodeI2CEvent(e));
        return *this;
    }
};

// Adds PMBus settings, feeding and cell formatting to the shared module context. The context
// supplies ctx, the row store and the typed parameter object.
struct Fixture : ModuleContext<cPMBusParam> {
    Fixture() : ModuleContext(PMBusProtocolId) {}
    void setPec(bool on) { param()->SetField(P::Pec, on ? 1 : 0); }
    // Feeds the whole stream at once, with its length in bytes, then an empty feed to finish.
    // Settings must be in place before this call.
    void capture(const Bus &bus)
    {
        PAFeed(&ctx, bus.words.data(), qint32(bus.words.size() * 4), 3);
        PAFeed(&ctx, nullptr, 0, 0);
    }
    qint64 rows() const { return store.Count(); }
    // The row pointer is dereferenced directly, so the row must exist; tests assert the row count
    // first.
    QVariant value(qint64 r, int c) const { return store.At(quint64(r))->cells[c]; }
    QString cell(qint64 r, int c) const { return value(r, c).toString(); }
    // Status cells hold numeric codes, which the module turns into text. An unset cell gives an
    // empty string. The const_cast is there because the text function takes a mutable context.
    QString status(qint64 r, int c) const
    {
        const QVariant v = value(r, c);
        return v.isValid() ? PAStatusText(const_cast<PAModuleCtx *>(&ctx), v.toLongLong()) : QString();
    }
    // The Data cell as hex bytes (a '*' after a byte not acknowledged) with its blob header.
    QString data(qint64 r) const
    {
        // The blob is a type byte, an optional header, n data bytes and then n flag bytes, one for
        // each data byte. A nonzero flag marks a byte that was not acknowledged.
        const QByteArray b = value(r, PMBusCell::Data).toByteArray();
        if (b.isEmpty())
            return QString();
        int from = 1;
        QString head;
        // Type 3 has four header bytes at 1 to 4: the command, two bytes that for VOUT commands
        // hold the remembered mode and exponent, and the data count. VOUT_MODE 17h gives 00 and
        // 17; FF FF means no mode has been seen.
        if (quint8(b[0]) == 3) {
            head = QString::asprintf("[%02X %02X %02X %02X] ", quint8(b[1]), quint8(b[2]), quint8(b[3]), quint8(b[4]));
            // Data starts at 6 for type 3, since byte 5 lies between the header and the data and
            // is not shown here. For other types it starts right after the type byte.
            from = 6;
        }
        // The rest is half data and half flags: a type 3 blob of 10 bytes has (10 - 6) / 2 = 2
        // data bytes.
        const int n = (b.size() - from) / 2;
        QStringList parts;
        for (int i = 0; i < n; ++i)
            parts << QString::asprintf("%02X%s", quint8(b[from + i]), b[from + n + i] ? "*" : "");
        return head + parts.join(QLatin1Char(' '));
    }
    // Asks the module for the detail text of a row, as a view would. A row whose Data cell is not
    // a type 3 blob gives an empty string.
    QString detail(qint64 r)
    {
        const QByteArray b = value(r, PMBusCell::Data).toByteArray();
        if (b.size() < 6 || quint8(b[0]) != 3)
            return QString();
        // The header is packed with the command in the top byte: 8B 00 17 02 becomes 0x8B001702.
        const quint32 h = quint32(quint8(b[1])) << 24 | quint32(quint8(b[2])) << 16 | quint32(quint8(b[3])) << 8 |
                          quint32(quint8(b[4]));
        QString out;
        // The table model's call for the row's Data cell.
        struct Model : QAbstractTableModel {
            // The model exists to produce an index. Qt returns an invalid index outside these
            // bounds, so rows up to 999 and columns up to 10 can be addressed.
            int rowCount(const QModelIndex &) const override { return 1000; }
            int columnCount(const QModelIndex &) const override { return 11; }
            QVariant data(const QModelIndex &, int) const override { return QVariant(); }
        } model;
        // The data passed on starts at byte 6 and still has its acknowledge flags behind it.
        PADetail(&ctx, &store, h, b.mid(6), model.index(int(r), 6), out);
        return out;
    }
    // The low four bits of the flags hold the colour. In the cases below 0 goes with an error
    // text, 2 with a PEC that matches and 3 with the remaining rows.
    int colour(qint64 r) const { return store.At(quint64(r))->flags & 0x0F; }
};

// One expected row, as text in the order of the cells. An empty string stands for a cell without a
// value.
struct Row {
    const char *status, *address, *rw, *extended, *command, *data, *ascii, *pec, *error, *info;
    int colour;
};

// The low byte is the 7-bit address and bit 24 says it was not acknowledged: 0x01000058 prints as
// 58*. The bus byte B0 is address 58 shifted left by one with the write bit 0.
QString addressText(const Fixture &f, qint64 r)
{
    const QVariant v = f.value(r, PMBusCell::Address);
    const qint64 a = v.toLongLong();
    return v.isValid() ? QString::asprintf("%02X%s", unsigned(a & 0xFF), (a >> 24) & 1 ? "*" : "") : QString();
}

} // namespace

TEST(PMBusDecoder, RowsOfTransactions)
{
    struct Case {
        const char *name;
        bool pec;
        Bus bus;
        std::vector<Row> rows;
    };
    std::vector<Case> cases;
    {
        Bus b;
        // The START at the end opens a transaction without bytes, which adds no row of its own.
        b.start().bytes({0xB0, 0x21, 0x34, 0x12}).stop().start();
        // No VOUT_MODE was seen, so the header shows FF FF. The ASCII cell includes the command
        // byte: 21 is !, 34 is 4, and the unprintable 12 becomes a dot.
        cases.push_back({"VOUT_COMMAND without VOUT_MODE", false, b,
                         {{"Start", "58", "Wr", "", "VOUT_COMMAND (21)", "[21 FF FF 02] 34 12", "!4.", "", "", "", 3}}});
    }
    {
        Bus b;
        // An address that is not acknowledged changes just the address mark; the bytes after it
        // are decoded as before and the colour stays 3.
        b.start().bytes({-0xB0, 0x21, 0x34, 0x12}).stop().start();
        cases.push_back({"address not acknowledged", false, b,
                         {{"Start", "58*", "Wr", "", "VOUT_COMMAND (21)", "[21 FF FF 02] 34 12", "!4.", "", "", "", 3}}});
    }
    {
        // VOUT_MODE read (0x17), then READ_VOUT with PEC; one PEC is wrong.
        Bus b;
        // With PEC on, the last byte of the read is the PEC and not data. So 17 is the single data
        // byte, and E4 appears in the PEC cell with the star of its missing acknowledge.
        b.start().bytes({0xB0, 0x20}).restart().bytes({0xB1, 0x17, -0xE4}).stop();
        // The mode learned from the first read appears in this header as 00 17. The last byte 00
        // does not match the computed PEC, which sets the error text and colour 0.
        b.start().bytes({0xB0, 0x8B}).restart().bytes({0xB1, 0x00, 0x0C, 0x00}).stop().start();
        cases.push_back({"VOUT_MODE then READ_VOUT with PEC", true, b,
                         {{"Start", "58", "Wr", "", "VOUT_MODE (20)", "", "", "", "", "", 3},
                          {"Repeat Start", "58", "Rd", "", "", "[20 20 00 01] 17", ".", "E4*", "", "", 2},
                          {"Start", "58", "Wr", "", "READ_VOUT (8B)", "", "", "", "", "", 3},
                          {"Repeat Start", "58", "Rd", "", "", "[8B 00 17 02] 00 0C", "..", "00", "PEC", "", 0}}});
    }
    {
        Bus b;
        // An address without a command still makes a row, while the START followed directly by
        // another makes none. After command FF the next byte, 12, is the extended command, so the
        // data count is 2, not 3.
        b.start().bytes({0xB0}).start().start().bytes({0xB0, 0xFF, 0x12, 0x01, 0x02}).stop().start();
        cases.push_back({"address alone, START START, extended command", false, b,
                         {{"Start", "58", "Wr", "", "", "", "", "", "", "", 3},
                          {"Start", "58", "Wr", "12", "PMBUS_COMMAND_EXT (FF)", "[FF FF 00 02] 01 02", "....", "", "", "", 3}}});
    }
    {
        Bus b;
        // Code 13 is reported as information and leaves the row's colour alone; code 14, in the
        // next transaction, is an error and turns it to 0. Neither disturbs the decoded bytes.
        b.start().condition(13).bytes({0xB0, 0x01, 0x80}).stop().start();
        b.start().bytes({0xB0, 0x01}).condition(14).bytes({0x80}).stop().start();
        cases.push_back({"clock-stretching conditions", false, b,
                         {{"Start", "58", "Wr", "", "OPERATION (01)", "[01 01 00 01] 80", "..", "", "", "Clock Stretching", 3},
                          {"Start", "58", "Wr", "", "OPERATION (01)", "[01 01 00 01] 80", "..", "", "Clock Stretching Timeout", "", 0}}});
    }
    for (const Case &c : cases) {
        // A fresh fixture per case keeps the VOUT_MODE memory of one case out of the next.
        Fixture f;
        f.setPec(c.pec);
        f.capture(c.bus);
        // Fatal on a mismatch, because the loop below reads rows by index.
        ASSERT_EQ(f.rows(), qint64(c.rows.size())) << c.name;
        for (size_t i = 0; i < c.rows.size(); ++i) {
            const Row &r = c.rows[i];
            const qint64 k = qint64(i);
            SCOPED_TRACE(std::string(c.name) + " row " + std::to_string(i));
            EXPECT_EQ(f.status(k, PMBusCell::Status), QLatin1String(r.status));
            EXPECT_EQ(addressText(f, k), QLatin1String(r.address));
            EXPECT_EQ(f.status(k, PMBusCell::RW), QLatin1String(r.rw));
            const QVariant ext = f.value(k, PMBusCell::Extended);
            EXPECT_EQ(ext.isValid() ? QString::number(ext.toLongLong(), 16).toUpper() : QString(), QLatin1String(r.extended));
            EXPECT_EQ(f.cell(k, PMBusCell::Command), QLatin1String(r.command));
            EXPECT_EQ(f.data(k), QLatin1String(r.data));
            EXPECT_EQ(f.cell(k, PMBusCell::Ascii), QLatin1String(r.ascii));
            EXPECT_EQ(f.cell(k, PMBusCell::Pec), QLatin1String(r.pec));
            EXPECT_EQ(f.cell(k, PMBusCell::Error), QLatin1String(r.error));
            EXPECT_EQ(f.cell(k, PMBusCell::Information), QLatin1String(r.info));
            EXPECT_EQ(f.colour(k), r.colour);
        }
    }
}

TEST(PMBusDecoder, TheByteAfterTheLimitDropsTheTransaction)
{
    Fixture f;
    Bus b;
    b.start();
    // The address counts towards the limit, so byte 1,025 is the first that does not fit.
    for (int i = 0; i < 1025; ++i)
        b.bytes({0xB0});
    // A normal transaction follows, which shows that decoding picks up again at the next START.
    b.stop().start().bytes({0xB0, 0x03}).stop().start();
    f.capture(b);
    // The 1,024 bytes are gone with the byte that found them full.
    ASSERT_EQ(f.rows(), 1);
    EXPECT_EQ(f.cell(0, PMBusCell::Command), QStringLiteral("CLEAR_FAULTS (03)"));
}

TEST(PMBusDetail, LinesOfCommands)
{
    struct Case {
        std::vector<int> write, read;
        // A write is row 0. When a read follows by repeated START it is row 1, and its text is
        // still interpreted by the command sent in the write row.
        qint64 row;
        std::vector<const char *> lines;
    };
    // Words arrive low byte first. For 1A E2 the word is E21A: the top five bits are -4 and the
    // low eleven are 538, so the value is 538 / 16 = 33.625. D340 has exponent -6 and mantissa
    // 832, and 832 / 64 = 13. Status word 0843 has bits 11, 6, 1 and 0 set, hence four names.
    const std::vector<Case> cases = {
        {{0x8D}, {0x1A, 0xE2}, 1, {"READ_TEMPERATURE_1(8D)", "E21A:", "33.625000 degree C"}},
        {{0x88}, {0x40, 0xD3}, 1, {"READ_VIN(88)", "D340:", "13.000000 V"}},
        {{0x79}, {0x43, 0x08}, 1, {"STATUS_WORD(79)", "0843:", "OFF\n", "CML\n", "NONE OF THE ABOVE\n", "PG_STATUS#"}},
        {{0x7D}, {0xFF}, 1, {"FF:\nOT_FAULT\nOT_WARNING\nUT_WARNING\nUT_FAULT\n"}},
        {{0x10, 0x20}, {}, 0, {"WRITE_PROTECT (10)", "20:\nUnknown"}},
        {{0x1A, 0x01, 0x8B}, {}, 0, {"QUERY(1A)", "Block:01", "Data:8B", "READ_VOUT (8B)"}},
        {{0x1A, 0x01, 0x8B}, {0x01, 0xB0}, 1, {"b[7]:Command is supported", "b[5]:Command is supported for read"}},
        {{0x9F, 0x04, 0x05, 0x01, 0x02, 0x03}, {}, 0, {"APP_PROFILE_SUPPORT(9F)", "N/A"}},
        {{0x98, 0x22}, {}, 0, {"Part I Rev.:1.2\nPart II Rev.:1.2"}},
        {{0x20, 0x17}, {}, 0, {"Mode:ULINEAR16\nExponent(17)"}},
    };
    for (const Case &c : cases) {
        Fixture f;
        Bus b;
        b.start().bytes({0xB0});
        for (int x : c.write)
            b.bytes({x});
        if (!c.read.empty()) {
            b.restart().bytes({0xB1});
            for (int x : c.read)
                b.bytes({x});
        }
        b.stop().start();
        f.capture(b);
        const QString text = f.detail(c.row);
        // Each line is looked for by itself, so the order of the lines is not checked.
        for (const char *line : c.lines)
            EXPECT_TRUE(text.contains(QLatin1String(line))) << line << "\n" << text.toStdString();
        EXPECT_TRUE(text.startsWith(QStringLiteral("<pre>"))) << text.toStdString();
    }
    // A one-byte READ_VIN: the title and the dump only.
    {
        Fixture f;
        Bus b;
        b.start().bytes({0xB0, 0x88}).restart().bytes({0xB1, 0x40}).stop().start();
        f.capture(b);
        const QString text = f.detail(1);
        EXPECT_TRUE(text.contains(QStringLiteral("READ_VIN(88)")));
        // A linear value needs two bytes, so no line in volts may appear.
        EXPECT_FALSE(text.contains(QStringLiteral(" V\n")));
        EXPECT_TRUE(text.contains(QStringLiteral("[Raw Data]")));
    }
    // VOUT_MODE 17h, then READ_VOUT 0C00h: 3072 x 2^-9 = 6 V; without VOUT_MODE only the dump.
    {
        Fixture f;
        Bus b;
        // Here the mode is written, not read, and is remembered just the same. This write is row
        // 0, the READ_VOUT write row 1 and its read row 2.
        b.start().bytes({0xB0, 0x20, 0x17}).stop();
        b.start().bytes({0xB0, 0x8B}).restart().bytes({0xB1, 0x00, 0x0C}).stop().start();
        f.capture(b);
        EXPECT_TRUE(f.detail(2).contains(QStringLiteral("0C00:\nVoltage(6.00 V)"))) << f.detail(2).toStdString();
        // The second fixture has never seen a VOUT_MODE, so its READ_VOUT cannot be scaled and
        // even the command title is absent.
        Fixture g;
        Bus c;
        c.start().bytes({0xB0, 0x8B}).restart().bytes({0xB1, 0x00, 0x0C}).stop().start();
        g.capture(c);
        EXPECT_FALSE(g.detail(1).contains(QStringLiteral("READ_VOUT(8B)")));
        EXPECT_TRUE(g.detail(1).contains(QStringLiteral("[Raw Data]")));
    }
}

TEST(PMBusDetail, NumberFormats)
{
    EXPECT_DOUBLE_EQ(PMBusLinear11(0xE21A), 33.625);
    EXPECT_DOUBLE_EQ(PMBusLinear11(0xD340), 13.0);
    // The mantissa is an 11-bit two's complement number: 3FF is its largest value, 7FF is -1 and
    // 400 is -1024. The exponent bits are 0 in these three words.
    EXPECT_DOUBLE_EQ(PMBusLinear11(0x03FF), 1023.0);
    EXPECT_DOUBLE_EQ(PMBusLinear11(0x07FF), -1.0);
    EXPECT_DOUBLE_EQ(PMBusLinear11(0x0400), -1024.0);
    // With mode 5 the low five bits are a signed power of two: 10h is -16 and 0Fh is 15. With 7
    // the value comes back as it is.
    EXPECT_DOUBLE_EQ(PMBusPow2(0x10, 5), 1.0 / 65536);
    EXPECT_DOUBLE_EQ(PMBusPow2(0x0F, 5), 32768.0);
    EXPECT_DOUBLE_EQ(PMBusPow2(0x1234, 7), double(0x1234));
    EXPECT_STREQ(PMBusCommandName(0x8B), "READ_VOUT");
    EXPECT_STREQ(PMBusCommandName(0xAE), "IC_DEVICE_REV");
    // Numbered names are built from the code: B5 is user data 05, and C7 keeps its full code in
    // the name.
    EXPECT_STREQ(PMBusCommandName(0xB5), "USER_DATA_05");
    EXPECT_STREQ(PMBusCommandName(0xC7), "MFR_SPECIFIC_C7");
    EXPECT_STREQ(PMBusCommandName(0x6B), "PIN_OP_WARN_LIMIT");
    EXPECT_STREQ(PMBusCommandName(0x4C), "IOUT_UC_FAULT_RESPONSE");
    EXPECT_STREQ(PMBusCommandName(0x67), "Reserved (Was Used In Rev. 1.0)");
    EXPECT_STREQ(PMBusCommandName(0x0C), "Reserved");
}

TEST(PMBusModule, BlocksStatisticsAndFilter)
{
    Fixture f;
    // Points into the parameter's own blob, so writes through it take effect at once.
    quint8 *b = f.param()->Blob();
    b[P::StretchCheck] = b[P::TimeoutCheck] = b[P::ViolationCheck] = 1;
    f.param()->SetField(P::TimeoutNs, 1000000);
    quint8 *fw = nullptr;
    ASSERT_EQ(PABuildFwParam(&f.ctx, &fw), 280);
    EXPECT_EQ(PAGetLE<quint16>(fw, 0), 0x4000);
    EXPECT_EQ(PAGetLE<quint16>(fw, 2), 0x8000);
    // Bytes 113 to 115 hold the time-out low byte first: 0x00C350 is 50000, which is 1000000 ns
    // divided by 20.
    EXPECT_EQ(fw[112], 0xF8);
    EXPECT_EQ(fw[113], 0x50);
    EXPECT_EQ(fw[114], 0xC3);
    EXPECT_EQ(fw[115], 0x00);
    EXPECT_EQ(fw[116], 32);
    delete[] fw;
    b[P::StretchCheck] = b[P::TimeoutCheck] = 0;
    ASSERT_EQ(PABuildFwParam(&f.ctx, &fw), 280);
    // Clearing the stretch and time-out checks takes bits 4 to 6 out of F8 and leaves 88, with the
    // violation check still on.
    EXPECT_EQ(fw[112], 0x88);
    // Each call hands over a new block, so the first one was released before the pointer was
    // reused.
    delete[] fw;
    f.setPec(true);
    f.param()->SetField(P::AddressMode, 1);
    quint8 la[PADecodeSettingSize];
    char name[16] = {};
    char *names[1] = {name};
    ASSERT_EQ(PALaConfigBlocks(&f.ctx, la, sizeof(la), names, nullptr), 1);
    EXPECT_STREQ(name, "PMBus");
    EXPECT_EQ(PAGetLE<quint16>(la, 130), 7);
    // Offset 134 is the SCL channel. With the port in use the LA block says 9, although the
    // firmware mask above uses bit 14.
    EXPECT_EQ(PAGetLE<quint16>(la, 134), 9);
    EXPECT_EQ(PAGetLE<quint32>(la, 5), 0x13210u);
    EXPECT_EQ(f.param()->trigger->triggerType, 28);
    // PEC goes off again before the capture; otherwise the data byte 80 would be taken as a PEC
    // and the counts below would change.
    f.setPec(false);
    f.param()->SetField(P::AddressMode, 0);

    // One write to 0x58 with two acknowledged data bytes, then a NACKed read.
    Bus bus;
    bus.start().bytes({0xB0, 0x01, 0x80}).stop();
    bus.start().bytes({-0xB1}).stop().start();
    f.capture(bus);
    const PTC_STAT_LIST tree = static_cast<cPMBusStat *>(f.ctx.stat)->Snapshot();
    ASSERT_EQ(tree.size(), 4);
    EXPECT_STREQ(tree[0].name, "PMBus Bus");
    EXPECT_STREQ(tree[1].name, "7 bit Address: 58");
    // Both transactions count for the address, the NACKed read included. The byte count of 2 is
    // the command 01 and the data 80, without the address byte.
    EXPECT_EQ(tree[1].v2, 2);
    EXPECT_EQ(tree[1].v3, 2);
    EXPECT_EQ(tree[3].v2, 1);   // Write
    EXPECT_EQ(tree[3].v3, 2);
    const PTC_STAT_LIST &d = *tree[1].subList;
    EXPECT_EQ(d[1].v3, 3);   // ACK: address and two data bytes
    // The NACKed read carries no data, so one transaction falls in the length group, with 2 bytes.
    EXPECT_EQ(d[7].v2, 1);   // Length
    EXPECT_EQ(d[7].v3, 2);
    EXPECT_EQ(d[8].v2, 1);   // <= 16
    EXPECT_EQ(d[8].v3, 2);

    // Applies a filter made from zero plus the options the caller sets, and returns the hidden
    // rows. The blob begins with its own size. Rows are visited from last to first and inserted at
    // the front, so the list comes out ascending.
    auto hidden = [&f](const std::function<void(quint8 *)> &set) {
        quint8 blob[PMBusFilterBlobSize] = {};
        PASetLE<qint32>(blob, 0, PMBusFilterBlobSize);
        PASetLE<qint32>(blob, F::Enabled, 1);
        set(blob);
        EXPECT_TRUE(PASetFilter(&f.ctx, blob, PMBusFilterBlobSize, 0));
        std::vector<int> out;
        for (qint64 r = f.rows() - 1; r >= 0; --r)
            if (!PARowPredicate(&f.ctx, r, 0))
                out.insert(out.begin(), int(r));
        return out;
    };
    ASSERT_EQ(f.rows(), 2);
    EXPECT_EQ(hidden([](quint8 *x) { x[F::AddressOn] = 1; PASetLE<qint32>(x, F::AddressValue, 0x58); }),
              std::vector<int>({0, 1}));
    // The Not option reverses the match: rows with another address are hidden, and here there are
    // none.
    EXPECT_EQ(hidden([](quint8 *x) {
                  x[F::AddressOn] = 1; PASetLE<qint32>(x, F::AddressValue, 0x58); PASetLE<qint32>(x, F::AddressNot, 1); }),
              std::vector<int>());
    EXPECT_EQ(hidden([](quint8 *x) { x[F::CommandOn] = 1; PASetLE<qint32>(x, F::CommandValue, 0x01); }),
              std::vector<int>({0}));
    // The NACKed read has no command byte, and the filter treats it as command 00.
    EXPECT_EQ(hidden([](quint8 *x) { x[F::CommandOn] = 1; PASetLE<qint32>(x, F::CommandValue, 0x00); }),
              std::vector<int>({1}));
    EXPECT_EQ(hidden([](quint8 *x) { x[F::HideNackedAddress] = 1; }), std::vector<int>({1}));
    EXPECT_EQ(hidden([](quint8 *x) { x[F::HideAckedAddress] = 1; }), std::vector<int>());
    EXPECT_EQ(hidden([](quint8 *x) { PASetLE<qint32>(x, F::HideRead, 2); }), std::vector<int>({1}));
}

TEST(PMBusModule, StoredChannelsAreBroughtIntoRange)
{
    // A stored blob is outside input; its channel numbers end up as shifts in
    // the firmware block's channel masks and as the LA block's channels.
    struct Case {
        qint32 scl, sda;
        int wantScl, wantSda;
    };
    // Values from 0 to 15 are kept. Others are replaced by the defaults, 0 for SCL and 1 for SDA,
    // and not clamped: 16 becomes 0, not 15. The last case spells the smallest 32-bit integer as a
    // subtraction because its magnitude does not fit a plain int literal.
    const Case cases[] = {{40, -1, 0, 1}, {16, 15, 0, 15}, {3, 0x7FFFFFFF, 3, 1}, {-2147483647 - 1, 64, 0, 1}};
    for (const Case &c : cases) {
        Fixture f;
        std::vector<quint8> blob(200);
        ASSERT_GT(PAGetParam(&f.ctx, blob.data(), qint32(blob.size())), 0);
        // With the port flag set the port's channels would be used, so it is cleared to bring the
        // two channel fields into play.
        blob[PAParam::PortFlag] = 0;
        PASetLE<qint32>(blob.data(), P::SclChannel, c.scl);
        PASetLE<qint32>(blob.data(), P::SdaChannel, c.sda);
        // The length passed is the one the blob states in its first four bytes, not the 200 bytes
        // of the buffer.
        ASSERT_TRUE(PASetParam(&f.ctx, blob.data(), PAGetLE<qint32>(blob.data(), 0)));
        EXPECT_EQ(f.param()->Field(P::SclChannel), c.wantScl) << c.scl;
        EXPECT_EQ(f.param()->Field(P::SdaChannel), c.wantSda) << c.sda;
        quint8 *fw = nullptr;
        ASSERT_EQ(PABuildFwParam(&f.ctx, &fw), 280);
        // The mask is one bit at the corrected channel: channel 3 gives 0x0008.
        EXPECT_EQ(PAGetLE<quint16>(fw, 0), quint16(1u << c.wantScl)) << c.scl;
        delete[] fw;
        quint8 la[PADecodeSettingSize];
        char name[16] = {};
        char *names[1] = {name};
        ASSERT_EQ(PALaConfigBlocks(&f.ctx, la, sizeof(la), names, nullptr), 1);
        EXPECT_EQ(PAGetLE<quint16>(la, 134), c.wantScl);
        EXPECT_EQ(PAGetLE<quint16>(la, 136), c.wantSda);
    }
}

TEST(PMBusModule, PecOptionsFollowTheVerdict)
{
    Fixture f;
    f.setPec(true);
    Bus b;
    // Makes rows 0 and 1, the write half without a PEC and the read with a wrong one. The next
    // transaction is row 2.
    b.start().bytes({0xB0, 0x8B}).restart().bytes({0xB1, 0x00, 0x0C, 0x00}).stop();   // wrong PEC
    b.start().bytes({0xB0, 0x01, 0x80, 0x76}).stop().start();                            // right PEC
    f.capture(b);
    ASSERT_EQ(f.rows(), 3);
    // Takes the offset of one option byte, switches it on in an otherwise empty filter and returns
    // the hidden rows in ascending order.
    auto hidden = [&f](int field) {
        quint8 blob[PMBusFilterBlobSize] = {};
        PASetLE<qint32>(blob, 0, PMBusFilterBlobSize);
        PASetLE<qint32>(blob, F::Enabled, 1);
        blob[field] = 1;
        EXPECT_TRUE(PASetFilter(&f.ctx, blob, PMBusFilterBlobSize, 0));
        std::vector<int> out;
        for (qint64 r = 0; r < f.rows(); ++r)
            if (!PARowPredicate(&f.ctx, r, 0))
                out.push_back(int(r));
        return out;
    };
    EXPECT_EQ(f.cell(1, PMBusCell::Error), QStringLiteral("PEC"));
    EXPECT_EQ(f.cell(2, PMBusCell::Error), QString());
    EXPECT_EQ(f.cell(2, PMBusCell::Pec), QStringLiteral("76"));
    // Each option hides just the rows with its verdict. Row 0 has no PEC to judge, so neither
    // option hides it.
    EXPECT_EQ(hidden(F::HideInvalidPec), std::vector<int>({1}));
    EXPECT_EQ(hidden(F::HideValidPec), std::vector<int>({2}));
}
