// The RCP endpoint settings dialog through its buttons, with the endpoint
// list in a folder of the test's own.

#include "ethernet/report/ui/RcpSettingsDlg.h"

#include "ethernet/dissect/RcpEndpointTable.h"
#include "support/PcapReader.h"
#include "support/TestEnv.h"
#include "widgets/kVMessageBox.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

class RcpSettingsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        KvBoxResponder::enable();
    }
    void TearDown() override
    {
        KvBoxResponder::disable();
        setRcpEndpointsFolder(QString());
    }

    QString path() const { return rcpEndpointsFilePath(dir.path()); }

    void write(const QByteArray &text)
    {
        QFile f(path());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }

    QByteArray read() const
    {
        QFile f(path());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    static QTableWidget *table(RcpSettingsDlg &d) { return d.findChild<QTableWidget *>(QStringLiteral("m_pTable")); }
    static void save(RcpSettingsDlg &d)
    {
        QTest::mouseClick(d.findChild<QDialogButtonBox *>(QStringLiteral("m_pButtonBox"))->button(QDialogButtonBox::Save),
                          Qt::LeftButton);
    }
    static int bus(RcpSettingsDlg &d, int row) { return qobject_cast<QSpinBox *>(table(d)->cellWidget(row, 1))->value(); }
    static QString type(RcpSettingsDlg &d, int row)
    {
        return qobject_cast<QComboBox *>(table(d)->cellWidget(row, 2))->currentText();
    }

    QTemporaryDir dir;
};

} // namespace

TEST_F(RcpSettingsTest, AMissingFileOpensEmptyAndSaveWritesAnEmptyList)
{
    RcpSettingsDlg d(path(), nullptr);
    EXPECT_EQ(table(d)->rowCount(), 0);
    EXPECT_TRUE(KvBoxResponder::asked().isEmpty());
    EXPECT_FALSE(d.findChild<QPushButton *>(QStringLiteral("m_pScanBtn"))->isEnabled());
    save(d);
    EXPECT_EQ(d.result(), int(QDialog::Accepted));
    EXPECT_TRUE(read().contains("\"endpoints\": [\n    ]") || read().contains("\"endpoints\": []")) << read().toStdString();
}

TEST_F(RcpSettingsTest, LoadedValuesAreReadAsTheFileFormatSays)
{
    write(R"({"endpoints": [{"bus_id": "0x10", "type": "uart "}, {"bus_id": "010", "type": "nothing"},
                            {"bus_id": "abc", "type": "SPI"}, {"bus_id": 0}, {"bus_id": 5000, "node": "00:04:a3:11:22:33"}]})");
    RcpSettingsDlg d(path(), nullptr);
    ASSERT_EQ(table(d)->rowCount(), 4);
    EXPECT_EQ(bus(d, 0), 16);
    EXPECT_EQ(type(d, 0), QStringLiteral("UART"));
    EXPECT_EQ(bus(d, 1), 8);
    EXPECT_EQ(type(d, 1), QStringLiteral("GPIO"));
    EXPECT_EQ(bus(d, 2), 1);
    EXPECT_EQ(bus(d, 3), 2047);
    // Saved: the node in dash form, upper case; a file json.tool accepts.
    save(d);
    EXPECT_TRUE(read().contains("\"node\": \"00-04-A3-11-22-33\"")) << read().toStdString();
    QProcess tool;
    tool.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-m"), QStringLiteral("json.tool"), path()});
    ASSERT_TRUE(tool.waitForFinished(30000));
    EXPECT_EQ(tool.exitCode(), 0);
}

TEST_F(RcpSettingsTest, NodesAndDuplicatesAreValidated)
{
    RcpSettingsDlg d(path(), nullptr);
    const struct {
        const char *node;
        bool valid;
    } nodes[] = {{"00:04:a3:11:22:33", true}, {"00-04-A3-11-22-33", true}, {"0004A3112233", true},
                 {"00-04-A3-11-22", false},   {"00-04-A3-11-22-3G", false}};
    for (const auto &n : nodes) {
        table(d)->setRowCount(0);
        d.addRow(QString::fromLatin1(n.node), 5, QStringLiteral("GPIO"), QString());
        QString error;
        EXPECT_EQ(d.validateRows(error), n.valid) << n.node;
        if (!n.valid)
            EXPECT_EQ(error, QStringLiteral("Row 1: \"%1\" is not a MAC address (e.g. 00-04-A3-11-22-33).").arg(n.node));
    }
    table(d)->setRowCount(0);
    d.addRow(QStringLiteral("00:04:A3:11:22:33"), 5, QStringLiteral("GPIO"), QString());
    d.addRow(QStringLiteral("00-04-a3-11-22-33"), 6, QStringLiteral("SPI"), QString());
    QString error;
    EXPECT_TRUE(d.validateRows(error));
    qobject_cast<QSpinBox *>(table(d)->cellWidget(1, 1))->setValue(5);
    EXPECT_FALSE(d.validateRows(error));
    EXPECT_EQ(error, QStringLiteral("Row 2: this node and bus ID are already listed."));
    // Save refuses with a box and writes nothing.
    save(d);
    EXPECT_FALSE(QFile::exists(path()));
    ASSERT_EQ(KvBoxResponder::asked().size(), 1);
    EXPECT_EQ(KvBoxResponder::asked().last().title, QStringLiteral("RCP Endpoint Settings"));
    EXPECT_EQ(KvBoxResponder::asked().last().text, error);
    // Add continues after the largest bus with the last node.
    QTest::mouseClick(d.findChild<QPushButton *>(QStringLiteral("m_pAddBtn")), Qt::LeftButton);
    ASSERT_EQ(table(d)->rowCount(), 3);
    EXPECT_EQ(bus(d, 2), 6);
    EXPECT_EQ(table(d)->item(2, 0)->text(), QStringLiteral("00-04-a3-11-22-33"));
}

TEST_F(RcpSettingsTest, AFileWithoutTheArrayIsRefusedAndTheTableKept)
{
    RcpSettingsDlg d(path(), nullptr);
    d.addRow(QString(), 3, QStringLiteral("CAN"), QStringLiteral("mine"));
    write(R"({"other": []})");
    QString error;
    EXPECT_FALSE(d.loadEndpoints(path(), error));
    EXPECT_EQ(error, QStringLiteral("%1 is not an RCP endpoint list: no \"endpoints\" array").arg(QDir::toNativeSeparators(path())));
    EXPECT_EQ(table(d)->rowCount(), 1);
    // Opening the dialog on it: a warning box and an empty table.
    RcpSettingsDlg again(path(), nullptr);
    EXPECT_EQ(table(again)->rowCount(), 0);
    ASSERT_EQ(KvBoxResponder::asked().size(), 1);
    EXPECT_EQ(KvBoxResponder::asked().last().text, error);
}

// Numbers outside the bus range are bounded before they are converted: far
// too large ones show 2047 and far too small ones 1, like 5000 and 0.
TEST_F(RcpSettingsTest, HugeBusIdsAreClampedLikeTheirNeighbours)
{
    write(R"({"endpoints": [{"bus_id": 1e300}, {"bus_id": -1e300}, {"bus_id": 4294967301}, {"bus_id": 2047.9}]})");
    RcpSettingsDlg d(path(), nullptr);
    ASSERT_EQ(table(d)->rowCount(), 4);
    EXPECT_EQ(bus(d, 0), 2047);
    EXPECT_EQ(bus(d, 1), 1);
    EXPECT_EQ(bus(d, 2), 2047);
    EXPECT_EQ(bus(d, 3), 2047);
}

// A list nested 32 levels deep loads; one level more is refused with the
// reason, and the table stays empty.
TEST_F(RcpSettingsTest, ListsPastTheDepthBoundAreRefused)
{
    auto nested = [](int levels) {
        return "{\"endpoints\": [{\"bus_id\": 5}], \"notes\": " + QByteArray(levels - 1, '[')
               + QByteArray(levels - 1, ']') + "}";
    };
    write(nested(32));
    RcpSettingsDlg at(path(), nullptr);
    EXPECT_EQ(table(at)->rowCount(), 1);
    EXPECT_TRUE(KvBoxResponder::asked().isEmpty());
    write(nested(33));
    RcpSettingsDlg past(path(), nullptr);
    EXPECT_EQ(table(past)->rowCount(), 0);
    ASSERT_EQ(KvBoxResponder::asked().size(), 1);
    EXPECT_EQ(KvBoxResponder::asked().last().text,
              QStringLiteral("%1 is not an RCP endpoint list: values nested deeper than 32 levels (at byte 72)")
                  .arg(QDir::toNativeSeparators(path())));
}

TEST_F(RcpSettingsTest, ScanAddsTheEndpointsOfTheReportsEp0Reads)
{
    QVector<EthernetReportPacket> packets;
    ASSERT_TRUE(testenv::readPcapReportPackets(QStringLiteral(PC_TEST_SOURCE_DIR "/tests/ethernet/fixtures/rcp_ep0.pcap"),
                                               packets));
    RcpSettingsDlg d(path(), [packets](QVector<EthernetReportPacket> &out, const EthProgressFunction &) { out = packets; });
    QPushButton *scan = d.findChild<QPushButton *>(QStringLiteral("m_pScanBtn"));
    ASSERT_TRUE(scan->isEnabled());
    QTest::mouseClick(scan, Qt::LeftButton);
    ASSERT_EQ(table(d)->rowCount(), 1);
    EXPECT_EQ(table(d)->item(0, 0)->text(), QStringLiteral("00-1B-21-0A-4C-5D"));
    EXPECT_EQ(bus(d, 0), 5);
    EXPECT_EQ(type(d, 0), QStringLiteral("GPIO"));
    EXPECT_EQ(table(d)->item(0, 3)->text(), QStringLiteral("EP1 (from EP0 registers)"));
    ASSERT_EQ(KvBoxResponder::asked().size(), 1);
    EXPECT_EQ(KvBoxResponder::asked().last().text,
              QStringLiteral("Scanned 9 packets: 1 endpoint(s) found, 1 added, 0 already listed (kept).\n\n"
                             "00-1B-21-0A-4C-5D  bus 5: GPIO\n\nClick Save to keep them."));
    // A second scan finds it listed; nothing is saved by scanning.
    table(d)->item(0, 0)->setText(QString());
    QTest::mouseClick(scan, Qt::LeftButton);
    EXPECT_EQ(table(d)->rowCount(), 1);
    EXPECT_TRUE(KvBoxResponder::asked().last().text.endsWith(QStringLiteral("0 added, 1 already listed (kept).")));
    EXPECT_FALSE(QFile::exists(path()));
}
