// The stand-ins checked against outside clients: python3-pyvisa-py and
// lxi-tools on the simulator's raw socket, python3-serial on its pseudo
// terminal, each getting the same identity and waveform bytes that our
// transports read (through the stand-in VISA library and Qt SerialPort).

#include "DsoSimRig.h"
#include "sim/dso/DsoSimServer.h"

#include "dso/devices/tektronix/TekDsoDevice.h"
#include "dso/DsoSerialTransport.h"
#include "dso/DsoSettings.h"
#include "dso/DsoVisaTransport.h"

#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

using namespace DsoStackV2;

namespace {

QByteArray run(const QString &program, const QStringList &args, const QByteArray &input = QByteArray())
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForStarted(5000))
        return QByteArray("(not started)");
    if (!input.isEmpty())
        p.write(input);
    p.closeWriteChannel();
    p.waitForFinished(20000);
    return p.readAllStandardOutput();
}

// The block after a query, as our device's block reader gives it.
QByteArray ourBlock(IDsoTransport *t, const char *query, int capacity)
{
    TekDsoDevice reader;   // only its block reader is used
    reader.setTransport(t);
    t->write(query);
    QByteArray buf(capacity, '\0');
    qint64 declared = 0;
    const int got = reader.readBlock(buf.data(), capacity, &declared, 64, nullptr);
    reader.releaseTransport();
    return got > 0 ? buf.left(got) : QByteArray();
}

class Independence : public ::testing::Test
{
protected:
    void SetUp() override { dsotest::freshSettings(); }
};

TEST_F(Independence, SocketAgainstPyvisaAndLxi)
{
    dsosim::ScopeOptions o;
    o.brand = dsosim::Tektronix;
    o.recordLength = 600;
    dsotest::SimRig rig(o, dsosim::Wire::Text);
    ASSERT_TRUE(rig.ok);
    const int port = rig.server->port();

    auto *t = new VisaTransport(BrandTektronix);
    DsoResource r;
    r.kind = TcpipSocket;
    r.ip[0] = 127;
    r.ip[3] = 1;
    r.port = quint16(port);
    ASSERT_TRUE(t->connect(r, nullptr)) << t->errorText().toStdString();
    const QByteArray ourIdn = t->identity().toLatin1();
    // The ramp: its codes pass 0x0A.
    ASSERT_TRUE(t->write("DATA:SOURCE CH2"));
    const QByteArray ourCurve = ourBlock(t, "CURVE?", 4096);
    ASSERT_EQ(ourCurve.size(), 600);
    EXPECT_TRUE(ourCurve.contains('\n')) << "the block must hold line feeds to test the framing";

    const QString script = QStringLiteral(
        "import sys, pyvisa\n"
        "rm = pyvisa.ResourceManager('@py')\n"
        "inst = rm.open_resource('TCPIP::127.0.0.1::%1::SOCKET')\n"
        "inst.read_termination = '\\n'\n"
        "inst.write_termination = '\\n'\n"
        "inst.timeout = 5000\n"
        "idn = inst.query('*IDN?')\n"
        "inst.write('DATA:SOURCE CH2')\n"
        "data = inst.query_binary_values('CURVE?', datatype='B', container=bytes)\n"
        "sys.stdout.write(idn.strip() + '\\n' + data.hex() + '\\n')\n").arg(port);
    const QList<QByteArray> py = run(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), script}).split('\n');
    ASSERT_GE(py.size(), 2);
    EXPECT_EQ(py[0], ourIdn);
    EXPECT_EQ(QByteArray::fromHex(py[1]), ourCurve);

    const QByteArray lxiIdn = run(QStringLiteral("/usr/bin/lxi"), {QStringLiteral("scpi"), QStringLiteral("--raw"), QStringLiteral("-a"),
                                                                  QStringLiteral("127.0.0.1"), QStringLiteral("-p"), QString::number(port),
                                                                  QStringLiteral("*IDN?")});
    EXPECT_EQ(lxiIdn.trimmed(), ourIdn);
    const QByteArray lxiHex = run(QStringLiteral("/usr/bin/lxi"), {QStringLiteral("scpi"), QStringLiteral("--raw"), QStringLiteral("-x"),
                                                                  QStringLiteral("-a"), QStringLiteral("127.0.0.1"), QStringLiteral("-p"),
                                                                  QString::number(port), QStringLiteral("CURVE?")});
    QByteArray hex = lxiHex;
    // "0x23 0x33 ...", ten to a line.
    hex.replace("0x", "");
    hex.replace(' ', "");
    hex.replace('\n', "");
    const QByteArray whole = QByteArray::fromHex(hex);
    // lxi prints the whole reply: "#3600", the bytes, the line feed.
    ASSERT_GE(whole.size(), 5 + 600) << lxiHex.left(200).toStdString();
    EXPECT_EQ(whole.left(5), QByteArray("#3600"));
    EXPECT_EQ(whole.mid(5, 600), ourCurve);
    delete t;
}

TEST_F(Independence, SerialAgainstPyserial)
{
    dsosim::ScopeOptions o;
    o.brand = dsosim::GwInstek;
    o.recordLength = 400;
    dsotest::SimRig rig(o, dsosim::Wire::Serial);
    ASSERT_TRUE(rig.ok);
    const QString device = QString::fromStdString(rig.server->devicePath());
    setComPortDevice(5, device);

    auto *t = new SerialTransport;
    DsoResource r;
    r.kind = ComPort;
    r.serialPort = 5;
    ASSERT_TRUE(t->connect(r, nullptr)) << t->errorText().toStdString();
    const QByteArray ourIdn = t->identity().toLatin1();
    const QByteArray ourBlockBytes = ourBlock(t, ":ACQ1:MEM?\r\n", 8192);
    ASSERT_EQ(ourBlockBytes.size(), 8 + 800);
    t->close();
    delete t;

    const QString script = QStringLiteral(
        "import sys, serial\n"
        "s = serial.Serial('%1', 38400, bytesize=8, parity='N', stopbits=1, timeout=2)\n"
        "s.reset_input_buffer()\n"
        "s.write(b'*IDN?\\r\\n')\n"
        "idn = s.readline().strip()\n"
        "s.write(b':ACQ1:MEM?\\r\\n')\n"
        "assert s.read(1) == b'#'\n"
        "d = int(s.read(1))\n"
        "n = int(s.read(d))\n"
        "data = s.read(n)\n"
        "s.read(1)\n"
        "sys.stdout.write(idn.decode('latin-1') + '\\n' + data.hex() + '\\n')\n").arg(device);
    const QList<QByteArray> py = run(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), script}).split('\n');
    ASSERT_GE(py.size(), 2);
    EXPECT_EQ(py[0], ourIdn);
    EXPECT_EQ(QByteArray::fromHex(py[1]), ourBlockBytes);
}

} // namespace
