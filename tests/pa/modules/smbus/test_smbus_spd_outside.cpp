// The demonstration's DDR3 SPD image against decode-dimms (i2c-tools) and
// crcmod: decode-dimms -x on its hex dump gives the same memory type, module
// type, density, addressing, voltage, organization, tCKmin, CAS latencies,
// manufacturer and date as the SMBus module's SPD texts of the same bytes,
// and crcmod's xmodem the same CRC-16 as bytes 126-127.

#include "pa/modules/smbus/SpdFields.h"
#include "SMBusTestBus.h"
#include "sim/pa/SMBusDevices.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QProcess>

#include <algorithm>

#include <gtest/gtest.h>

namespace {

QString run(const QString &program, const QStringList &args, const QByteArray &input = QByteArray())
{
    QProcess p;
    p.start(program, args);
    p.write(input);
    p.closeWriteChannel();
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        ADD_FAILURE() << program.toStdString() << ": " << p.readAllStandardError().toStdString();
        return QString();
    }
    return QString::fromUtf8(p.readAllStandardOutput());
}

// The value decode-dimms prints for a label.
QString field(const QString &report, const QString &label)
{
    for (const QString &line : report.split(QLatin1Char('\n')))
        if (line.startsWith(label))
            return line.mid(label.size()).trimmed();
    return QString();
}

// decode-dimms -x on a hex dump of the image.
QString decodeDimms(const std::vector<uint8_t> &spd)
{
    testenv::ScopedTestFolder folder;
    QByteArray dump;
    for (int r = 0; r < 16; ++r) {
        dump += QByteArray::number(r * 16, 16).rightJustified(2, '0') + ':';
        for (int i = 0; i < 16; ++i)
            dump += ' ' + QByteArray::number(spd[size_t(r * 16 + i)], 16).rightJustified(2, '0');
        dump += '\n';
    }
    const QString path = QDir(folder.path()).filePath(QStringLiteral("spd.hex"));
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly)) {
        ADD_FAILURE() << "cannot write " << path.toStdString();
        return QString();
    }
    f.write(dump);
    f.close();
    return run(QStringLiteral("/usr/bin/decode-dimms"), {QStringLiteral("-x"), path});
}

} // namespace

TEST(SpdOutside, DecodeDimmsAndCrcmodAgree)
{
    const std::vector<uint8_t> &spd = simpa::SpdDdr3Image();
    ASSERT_EQ(spd.size(), 256u);
    const QString report = decodeDimms(spd);
    ASSERT_FALSE(report.isEmpty());

    // The module's texts, field by field, as a capture reading the image in order makes them.
    pa::modules::smbus::SpdDecodeState state;
    qint32 previous = 0;
    auto text = [&](int offset) {
        SetSpdPreviousValue(state, previous);
        qint32 v = spd[size_t(offset)];
        QString out;
        FormatSpdValue(state, offset, &v, 1, 0, &out);
        previous = v;
        return out;
    };
    EXPECT_TRUE(field(report, QStringLiteral("EEPROM CRC of bytes 0-116")).startsWith(QLatin1String("OK")));
    EXPECT_EQ(text(0), QStringLiteral("176/256/0~116"));
    EXPECT_EQ(field(report, QStringLiteral("# of bytes written to SDRAM EEPROM")), QStringLiteral("176"));
    EXPECT_EQ(field(report, QStringLiteral("Total number of bytes in EEPROM")), QStringLiteral("256"));
    EXPECT_EQ(field(report, QStringLiteral("Fundamental Memory type")), text(2));
    EXPECT_TRUE(text(3).startsWith(field(report, QStringLiteral("Module Type")) + QLatin1Char(' ')));
    EXPECT_TRUE(text(3).contains(field(report, QStringLiteral("Module Width"))));
    // Density and addressing: 2 Gb devices, 8 banks, 15 rows, 10 columns; two ranks of x8 on 64 bits: 4 GB.
    EXPECT_EQ(text(4), QStringLiteral("Density= 2Gb Bank Addr= 3(8 banks)"));
    EXPECT_EQ(text(5), QStringLiteral("Col= 10 Bits Row= 15 Bits"));
    EXPECT_EQ(field(report, QStringLiteral("Banks x Rows x Columns x Bits")), QStringLiteral("8 x 15 x 10 x 64"));
    EXPECT_EQ(text(6), field(report, QStringLiteral("Operable voltages")) + QStringLiteral(" operable"));
    EXPECT_EQ(text(7), QStringLiteral("Width= 8 bits Rank= 2 Ranks"));
    EXPECT_EQ(field(report, QStringLiteral("SDRAM Device Width")), QStringLiteral("8 bits"));
    EXPECT_EQ(field(report, QStringLiteral("Ranks")), QStringLiteral("2"));
    EXPECT_EQ(field(report, QStringLiteral("Size")), QStringLiteral("4096 MB"));   // 2 Gb / 8 x 64 / 8 x 2
    EXPECT_EQ(text(8), QStringLiteral("Primary= 64 bits Extension= 0 bits(no extension)"));
    text(9);
    text(10);
    text(11);
    EXPECT_EQ(text(12), QStringLiteral("Coarse tCKmin: ") + field(report, QStringLiteral("Minimum Cycle Time (tCK)")));
    // CAS latencies: decode-dimms from the highest down, the module from the lowest up.
    QStringList cas = field(report, QStringLiteral("Supported CAS Latencies (tCL)")).split(QStringLiteral(", "));
    std::reverse(cas.begin(), cas.end());
    for (QString &c : cas)
        c.chop(1);   // "11T"
    EXPECT_EQ(text(14), QStringLiteral("Actual CAS Latencies supported= ") + cas.join(QStringLiteral(", ")));
    EXPECT_EQ(text(16) , field(report, QStringLiteral("Minimum CAS Latency Time (tAA)")));
    text(117);
    EXPECT_EQ(text(118), field(report, QStringLiteral("Module Manufacturer")));
    const QString date = field(report, QStringLiteral("Manufacturing Date"));   // "2013-W25"
    EXPECT_EQ(text(120), QStringLiteral("Year: ") + date.left(4));
    EXPECT_EQ(text(121), QStringLiteral("Week: ") + date.mid(6));

    // The CRC-16 of bytes 0..116 as crcmod's xmodem computes it.
    const QString crc = run(QStringLiteral("/usr/bin/python3"),
                            {QStringLiteral("-c"), QStringLiteral("import sys, crcmod.predefined\n"
                                                                  "d = bytes.fromhex(sys.stdin.read().strip())\n"
                                                                  "print('%04X' % crcmod.predefined.mkCrcFun('xmodem')(d))")},
                            QByteArray(reinterpret_cast<const char *>(spd.data()), 117).toHex());
    EXPECT_EQ(crc.trimmed(), QString::asprintf("%04X", spd[126] | spd[127] << 8));
}

// The image read as an SPD EEPROM is read: the offset written, then a
// sequential read of 64 bytes from it (an I2C memory read, no block count).
// Every byte read is in the row, the field at the offset is the first byte,
// and the texts are those decode-dimms finds in the same bytes.
TEST(SpdOutside, SequentialReadsKeepEveryByte)
{
    using namespace pa::modules::smbus;
    const std::vector<uint8_t> &spd = simpa::SpdDdr3Image();
    const QString report = decodeDimms(spd);
    ASSERT_FALSE(report.isEmpty());
    smbustest::Fixture f;
    smbustest::Bus bus;
    for (int q = 0; q < 4; ++q) {
        bus.start().bytes({0xA0, q * 64}).restart().bytes({0xA1});
        for (int i = 0; i < 64; ++i)
            bus.bytes({spd[size_t(q * 64 + i)]});
        bus.stop();
    }
    f.capture(bus);
    ASSERT_EQ(f.rows(), 8);
    for (int q = 0; q < 4; ++q) {
        QStringList bytes;
        for (int i = 0; i < 64; ++i)
            bytes << QString::asprintf("%02X", spd[size_t(q * 64 + i)]);
        SCOPED_TRACE(q);
        EXPECT_EQ(f.data(2 * q + 1).toStdString(), bytes.join(QLatin1Char(' ')).toStdString());
        EXPECT_FALSE(f.value(2 * q + 1, SMBusCell::ByteCount).isValid());
    }
    // Offset 00h: bytes used, device size and CRC coverage of byte 0.
    QString crcRange = field(report, QStringLiteral("EEPROM CRC of bytes"));
    crcRange = crcRange.left(crcRange.indexOf(QLatin1Char(' '))).replace(QLatin1Char('-'), QLatin1Char('~'));
    EXPECT_EQ(f.cell(1, SMBusCell::Information),
              field(report, QStringLiteral("# of bytes written to SDRAM EEPROM")) + QLatin1Char('/') +
                  field(report, QStringLiteral("Total number of bytes in EEPROM")) + QLatin1Char('/') + crcRange);
    // Offset 80h: the part number, first character included.
    const QString partNumber = field(report, QStringLiteral("Part Number"));
    ASSERT_FALSE(partNumber.isEmpty());
    EXPECT_TRUE(f.cell(5, SMBusCell::Ascii).startsWith(partNumber)) << f.cell(5, SMBusCell::Ascii).toStdString();
}
