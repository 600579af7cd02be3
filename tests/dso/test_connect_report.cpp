// The connect report of a dedicated driver: the rows each attempt gives, and
// the VISA status names, checked against an outside VISA library's table.

#include "dso/DsoConnectReport.h"

#include <QMap>
#include <QProcess>

#include <gtest/gtest.h>

using namespace DsoStackV2;

namespace {

// Builds one attempt as a driver would record it. The empty default identity stands for an
// instrument that never answered.
StackConnectRecord record(qint32 status, bool fromSearch, const char *resource, const char *identity = "")
{
    StackConnectRecord r;
    r.status = status;
    r.fromSearch = fromSearch;
    r.resource = QString::fromLatin1(resource);
    r.identity = QString::fromLatin1(identity);
    return r;
}

// Flattens each row to "call|command|result", so that a whole report compares in one step and a
// mismatch prints readably.
QStringList texts(const ConnectReport &report)
{
    QStringList out;
    for (const ConnectReportRow &r : report.rows)
        out << r.call + QLatin1Char('|') + r.command + QLatin1Char('|') + r.result;
    return out;
}

} // namespace

TEST(ConnectReport, RowsOfEachAttempt)
{
    const char *usb = "USB0::0x0699::0x0522::C012345::INSTR";
    struct Case {
        const char *name;
        // The status decides the branch. Negative values are failures: -1 is the driver's own "not
        // supported", and 0xBFFF0015 turns negative through the cast. Zero and positive completion
        // codes such as 0x3FFF0005 count as success.
        QList<StackConnectRecord> records;
        // A failed attempt gives one row, and an identified one adds the open, write and read
        // rows. A status without a name appears as plain hex, such as bfff1234.
        QStringList rows;
        // Index of the viRead row that holds the identity, or -1 when no attempt succeeded. In the
        // last case one failed search row and four rows of the second attempt put it at 4.
        int selected;
    } cases[] = {
        {"nothing tried", {}, {}, -1},
        {"an instrument of no supported model on TCP/IP", {record(-1, false, "TCPIP::10.0.0.7::INSTR", "ACME,X1")},
         {"viOpen|TCPIP::10.0.0.7::INSTR|NOT_SUPPORTED_DEVICE"}, -1},
        {"identified, the read ended at its line end", {record(0x3FFF0005, false, "TCPIP::10.0.0.7::INSTR", "TEKTRONIX,MSO58")},
         {"viOpen|TCPIP::10.0.0.7::INSTR|VI_SUCCESS", "viWrite|*idn?\n|VI_SUCCESS", "viRead||TEKTRONIX,MSO58"}, 2},
        {"a status without a name", {record(qint32(0xBFFF1234u), false, "TCPIP::10.0.0.7::INSTR")},
         {"viOpen|TCPIP::10.0.0.7::INSTR|bfff1234"}, -1},
        {"a time-out", {record(qint32(0xBFFF0015u), false, "TCPIP::10.0.0.7::INSTR")},
         {"viOpen|TCPIP::10.0.0.7::INSTR|VI_ERROR_TMO"}, -1},
        {"found by the search, no supported model", {record(-1, true, usb, "ACME,X1")},
         {"viFindRsrc|USB?*INSTR\n|NOT_SUPPORTED_DEVICE (ACME,X1)"}, -1},
        {"two searched, the second identified",
         {record(qint32(0xBFFF0011u), true, usb), record(0, true, usb, "TEKTRONIX,TDS2024B")},
         {"viFindRsrc|USB?*INSTR\n|VI_ERROR_RSRC_NFOUND", QStringLiteral("viFindRsrc|USB?*INSTR\n|") + usb,
          QStringLiteral("viOpen|%1|VI_SUCCESS").arg(usb), "viWrite|*idn?\n|VI_SUCCESS", "viRead||TEKTRONIX,TDS2024B"},
         4},
    };
    for (const Case &c : cases) {
        const ConnectReport report = buildConnectReport(c.records);
        EXPECT_EQ(texts(report), c.rows) << c.name;
        EXPECT_EQ(report.selectedRow, c.selected) << c.name;
    }
}

TEST(ConnectReport, StatusNamesAreTheVisaStandardsOnes)
{
    // pyvisa carries the standard's completion and error codes.
    QProcess py;
    // Prints "name value" lines. The mask turns Python's negative error codes into unsigned ones:
    // VI_ERROR_TMO, -1073807339, becomes 3221159957 = 0xBFFF0015.
    py.start(QStringLiteral("/usr/bin/python3"),
             {QStringLiteral("-c"), QStringLiteral("import pyvisa.constants as c\n"
                                                   "for n in dir(c):\n"
                                                   "  v = getattr(c, n)\n"
                                                   "  if n.startswith(('VI_SUCCESS', 'VI_WARN', 'VI_ERROR')) and isinstance(v, int):\n"
                                                   "    print('%s %d' % (n, v & 0xffffffff))\n")});
    ASSERT_TRUE(py.waitForFinished(30000));
    ASSERT_EQ(py.exitCode(), 0) << py.readAllStandardError().constData();
    QMap<QString, quint32> reference;
    for (const QByteArray &line : py.readAllStandardOutput().split('\n')) {
        const QList<QByteArray> f = line.split(' ');
        // Skips the empty piece that split() leaves after the last line break.
        if (f.size() == 2)
            reference.insert(QString::fromLatin1(f[0]), f[1].toUInt());
    }
    // Makes sure that the script really delivered a table before it serves as the reference.
    ASSERT_GE(reference.size(), 100);
    int count = 0;
    const VisaStatusName *names = visaStatusNames(&count);
    QMap<QString, quint32> ours;
    for (int i = 0; i < count; ++i) {
        // The driver's own status isn't part of the standard, so it would break the comparison.
        if (names[i].code != kStatusNotSupportedDevice)
            ours.insert(QString::fromLatin1(names[i].name), quint32(names[i].code));
    }
    // Equal maps mean that no name is missing, added or given another code.
    EXPECT_EQ(ours, reference);
    // Maps are sorted by name and say nothing about the table's order, so one position near its
    // end is checked separately.
    EXPECT_EQ(QString::fromLatin1(names[count - 2].name), QStringLiteral("VI_ERROR_NPERMISSION"));
    EXPECT_EQ(visaStatusText(-1), QStringLiteral("NOT_SUPPORTED_DEVICE"));
}
