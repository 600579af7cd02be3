// The SMBus PEC against crcmod (smbus_pec_reference.py): the running register
// the decoder keeps, and the decoder's verdicts on the PEC crcmod gives and
// on a wrong one, over a table of transactions.

#include "SMBusTestBus.h"

#include "pa/framework/ProtocolRegistry.h"
#include "pa/modules/common/SmbusCrc8.h"
#include "pa/modules/smbus/SMBusModule.h"
#include "sim/pa/I2CWords.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>

#include <gtest/gtest.h>

#include <vector>

using namespace pa::modules::smbus;
using smbustest::Bus;
using smbustest::Fixture;

namespace {

// A transaction: its bytes, -1 marking a repeated START.
using Transaction = std::vector<int>;

std::vector<quint8> pecBytes(const Transaction &t)
{
    std::vector<quint8> out;
    for (int b : t)
        if (b >= 0)
            out.push_back(quint8(b));
    return out;
}

std::vector<int> reference(const std::vector<Transaction> &cases)
{
    QByteArray input;
    for (const Transaction &t : cases) {
        const std::vector<quint8> b = pecBytes(t);
        input += QByteArray(reinterpret_cast<const char *>(b.data()), int(b.size())).toHex() + '\n';
    }
    const QFileInfo source(QDir(QCoreApplication::applicationDirPath() + QStringLiteral("/..")), QStringLiteral(__FILE__));
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"), {source.absolutePath() + QStringLiteral("/smbus_pec_reference.py")});
    p.write(input);
    p.closeWriteChannel();
    std::vector<int> out;
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        ADD_FAILURE() << "reference: " << p.readAllStandardError().toStdString();
        return out;
    }
    for (const QByteArray &line : p.readAllStandardOutput().split('\n'))
        if (!line.isEmpty())
            out.push_back(line.toInt(nullptr, 16));
    EXPECT_EQ(out.size(), cases.size());
    return out;
}

} // namespace

TEST(SMBusPec, AgreesWithCrcmod)
{
    std::vector<Transaction> cases = {
        {0x16, 0x09, -1, 0x17, 0x10, 0x2E},
        {0x40, 0x20, 0x03, 0x41, 0x42, 0x43},
        {0x16, 0x0A, -1, 0x17, 0x38, 0xFF},
        {0x16, 0x20, -1, 0x17, 0x05, 'A', 'c', 'm', 'e', '!'},
        {0x16, 0x03, 0x01, 0x20},
        {0xA0, 0x02, -1, 0xA1, 0x0B},
        {0x40, 0x30, 0x02, 0x01, 0x02, -1, 0x41, 0x02, 0x0A, 0x0B},
        {0x41, 0x5A},
        {0x00, 0xFF, 0x80, 0x7F},
    };
    // A long one: every byte value.
    Transaction all = {0x40, 0x20, 0xFF};
    for (int b = 0; b < 256; ++b)
        all.push_back(b);
    cases.push_back(all);
    const std::vector<int> ref = reference(cases);
    ASSERT_EQ(ref.size(), cases.size());
    for (size_t i = 0; i < cases.size(); ++i) {
        const std::vector<quint8> bytes = pecBytes(cases[i]);
        EXPECT_EQ(pa::modules::common::SmbusPec(bytes.data(), int(bytes.size())), ref[i]) << i;
        for (bool right : {true, false}) {
            Fixture f;
            f.setPec(true);
            Bus b;
            b.start();
            for (int x : cases[i]) {
                if (x < 0)
                    b.restart();
                else
                    b.bytes({x});
            }
            b.bytes({right ? ref[i] : (ref[i] ^ 0x80)}).stop();
            f.capture(b);
            ASSERT_GE(f.rows(), 1) << i;
            // The row that ends the transaction (further Information tokens carry no PEC).
            qint64 last = f.rows() - 1;
            while (last > 0 && !f.value(last, SMBusCell::Status).isValid())
                --last;
            EXPECT_EQ(f.cell(last, SMBusCell::Error), right ? QString() : QStringLiteral("PEC")) << i;
            EXPECT_EQ(f.cell(last, SMBusCell::Pec), QString::asprintf("%02X", right ? ref[i] : (ref[i] ^ 0x80))) << i;
        }
    }
}
