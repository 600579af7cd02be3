// The demonstration bus's NC-SI, Ethernet, CXL, vendor-defined and PCIe-MI
// messages (sim/pa/MctpNetTraffic.h): every named command shows up as a
// request, a successful and a failed response within the sweep's cycles;
// the NC-SI checksums agree with a checksum written from DSP0222 in Python;
// and tshark's ncsi.* fields of every NC-SI packet agree with the decoder's
// rows.

#include "pa/modules/mctp/MctpCxl.h"
#include "pa/modules/mctp/MctpNames.h"
#include "pa/modules/mctp/MctpNcsi.h"
#include "pa/modules/mctp/MctpVendor.h"
#include "sim/core/TrafficScenario.h"
#include "sim/pa/MctpNetTraffic.h"
#include "sim/pa/MctpWords.h"
#include "tests/pa/modules/mctp/MctpGridText.h"
#include "tests/pa/modules/mctp/MctpPcapOutside.h"

#include <QRegularExpression>
#include <QSet>

#include <gtest/gtest.h>

using namespace pa::modules::mctp;

namespace {

// Checks the generated network messages of the demonstration bus against the name tables and
// against two outside programs. Most tests gather the messages of all sweep cycles through
// sweepMessages, which flattens them into Sent records, and then filter by message type and
// length. From there one test collects the codes it meets in sets and compares them with the names
// the decoders know, one sends NC-SI packets to a Python script that recomputes the checksum, and
// one compares the decoder's rows with tshark's fields. A missing Python fails its test, while a
// missing tshark skips its own.
struct Sent {
    // The direction the generator states; the coverage test compares it with the direction bit
    // inside the body.
    bool request;
    int type;
    // The bytes after the message type byte.
    QByteArray body;
};

// The messages of the sweep's cycles as the word source's script has them.
std::vector<Sent> sweepMessages()
{
    std::vector<Sent> out;
    // The coverage test needs the full sweep, because a single cycle need not hold every command.
    // The bytes are copied into each QByteArray, so the records outlive the generator's vectors.
    for (int k = 0; k < simpa::kMctpCommandCycles; ++k)
        for (const simpa::MctpTrafficMessage &t : simpa::MctpNetworkTraffic(uint64_t(k)))
            out.push_back({t.request, t.type, QByteArray(reinterpret_cast<const char *>(t.body.data()), int(t.body.size()))});
    return out;
}

// Reads two bytes, high one first: 01 57 gives 157h. The cast to quint8 keeps bytes from 80h up
// from turning negative where char is signed. The caller must make sure that at + 1 lies inside
// the array.
int be16(const QByteArray &b, int at) { return (quint8(b[at]) << 8) | quint8(b[at + 1]); }

} // namespace

TEST(MctpNetTraffic, TheCyclesCarryTheirMessages)
{
    // The script of the word source holds the messages of MctpNetworkTraffic in order, in one run.
    const simpa::MctpDemoCycle cycle = simpa::MctpSmbusCycle(7, sim::ScenarioParams(), 3);
    const std::vector<simpa::MctpTrafficMessage> extra = simpa::MctpNetworkTraffic(3);
    ASSERT_GE(cycle.messages.size(), extra.size());
    size_t first = 0;
    // Finds the start of the run by the first body alone; types and the remaining bodies are
    // compared in the loop below.
    while (first < cycle.messages.size() && cycle.messages[first].body != extra[0].body)
        ++first;
    // Without a match, first has reached the end of the cycle and this assertion stops the test
    // before the loop indexes past it.
    ASSERT_LE(first + extra.size(), cycle.messages.size());
    for (size_t i = 0; i < extra.size(); ++i) {
        EXPECT_EQ(cycle.messages[first + i].type, extra[i].type) << i;
        EXPECT_EQ(cycle.messages[first + i].body, extra[i].body) << i;
    }
}

// The name tables set the demand: a code that gains a name must also appear in the generated
// traffic as a request, a success and an error, or this test fails.
TEST(MctpNetTraffic, EveryCommandAsRequestSuccessAndError)
{
    const std::vector<Sent> sent = sweepMessages();
    QSet<int> ncsiRequests, ncsiSuccess, ncsiErrors;
    // Index 0 stands for message type 07h and index 1 for 08h, as the opcode tables of the two
    // differ.
    QSet<int> cxlRequests[2], cxlSuccess[2], cxlErrors[2];
    QSet<int> pci, iana, returnCodes, reasons;
    for (const Sent &s : sent) {
        const QByteArray &b = s.body;
        // Twenty bytes reach past the reason code at 18 and 19, so the reads below stay inside the
        // body.
        if (s.type == 0x02 && b.size() >= 20) {
            const int type = quint8(b[4]);
            if (!(type & 0x80)) {
                EXPECT_TRUE(s.request);
                ncsiRequests << type;
            } else if (type != 0xFF) {
                EXPECT_FALSE(s.request);
                (be16(b, 16) == 0 ? ncsiSuccess : ncsiErrors) << (type & 0x7F);
                reasons << be16(b, 18);
            }
        } else if ((s.type == 0x07 || s.type == 0x08) && b.size() >= 12) {
            const int t = s.type - 7;
            // CXL fields have the low byte first, unlike the NC-SI ones read with be16.
            const int opcode = quint8(b[3]) | quint8(b[4]) << 8;
            // Has a meaning in responses only. Codes 0 and 1 both count as success below, higher
            // ones as errors.
            const int rc = quint8(b[8]) | quint8(b[9]) << 8;
            EXPECT_EQ(s.request, (b[0] & 1) == 0);
            if (s.request)
                cxlRequests[t] << opcode;
            else {
                (rc <= 1 ? cxlSuccess[t] : cxlErrors[t]) << opcode;
                returnCodes << rc;
            }
        } else if (s.type == 0x7E && b.size() >= 2) {
            pci << be16(b, 0);
        } else if (s.type == 0x7F && b.size() >= 4) {
            // The upper half is made unsigned before the shift, since a 16-bit value moved up by
            // 16 may not fit a signed int. Bytes 00 00 01 57 give 343.
            iana << int((quint32(be16(b, 0)) << 16) | quint32(be16(b, 2)));
        }
    }
    // Stops before 7Fh, the code whose response form FFh is an AEN; the loop above leaves those
    // out as well.
    for (int c = 0; c < 0x7F; ++c) {
        if (NcsiCommandName(c).isEmpty())
            continue;
        EXPECT_TRUE(ncsiRequests.contains(c)) << "NC-SI request " << c;
        EXPECT_TRUE(ncsiSuccess.contains(c)) << "NC-SI success " << c;
        EXPECT_TRUE(ncsiErrors.contains(c)) << "NC-SI error " << c;
    }
    // Tries each 16-bit opcode, so the test needs no list of its own and follows the tables.
    for (int op = 0; op < 0x10000; ++op)
        for (int t = 0; t < 2; ++t) {
            if ((t == 0 ? CxlFmApiOpcodeName(op) : CxlCciOpcodeName(op)).isEmpty())
                continue;
            EXPECT_TRUE(cxlRequests[t].contains(op)) << t << " request " << op;
            EXPECT_TRUE(cxlSuccess[t].contains(op)) << t << " success " << op;
            EXPECT_TRUE(cxlErrors[t].contains(op)) << t << " error " << op;
        }
    // Return codes are gathered over both CXL types together, so it is enough if one of them
    // carries a code.
    for (int rc = 0; rc <= 0x16; ++rc)
        EXPECT_TRUE(returnCodes.contains(rc)) << "return code " << rc;
    for (int r = 1; r <= 0x0A; ++r)
        EXPECT_TRUE(reasons.contains(r)) << "reason " << r;
    for (int v = 0; v < 0x10000; ++v)
        if (!MctpPciVendorName(v).isEmpty())
            EXPECT_TRUE(pci.contains(v)) << v;
    for (quint32 e : {311u, 343u, 674u, 6876u, 8072u, 11129u, 19046u, 25502u, 27490u, 40310u})
        EXPECT_TRUE(iana.contains(int(e))) << e;
}

TEST(MctpNetTraffic, NcsiChecksumsAgreeWithDsp0222)
{
    // Each whole NC-SI packet as a line of hex; the script checks the
    // checksum after header, payload and padding.
    QStringList lines;
    for (const Sent &s : sweepMessages()) {
        if (s.type != 0x02 || s.body.size() < 20)
            continue;
        // The mask drops the four flag bits above the 12-bit length.
        const int length = be16(s.body, 6) & 0x0FFF;
        // Rounds the payload up to a multiple of four: length 5 becomes 8, which puts the checksum
        // at 24.
        const int end = 16 + ((length + 3) & ~3);
        // Packets cut before the end of their checksum are left out, and bytes after it are not
        // sent to the script.
        if (end + 4 <= s.body.size())
            lines << QString::fromLatin1(s.body.left(end + 4).toHex());
    }
    // Guards against an empty pass, should the filters above let too little through.
    ASSERT_GE(lines.size(), 30);
    // Adds the 16-bit big-endian words up to the checksum and negates the sum in 32 bits: a sum of
    // 1234h expects FFFFEDCCh. A zero checksum gets no exemption here.
    const char *script = R"(
import sys
for line in sys.stdin.read().split():
    b = bytes.fromhex(line)
    n = 16 + (((b[6] & 0x0F) << 8) | b[7])
    n += (-n) % 4
    s = sum(int.from_bytes(b[i:i + 2], 'big') for i in range(0, n, 2))
    want = (-s) & 0xFFFFFFFF
    print('ok' if int.from_bytes(b[n:n + 4], 'big') == want else 'bad ' + line)
)";
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QString::fromLatin1(script)});
    ASSERT_TRUE(p.waitForStarted());
    p.write(lines.join(QLatin1Char('\n')).toLatin1());
    // The script reads its input to the end before it prints, so without closing the channel it
    // would wait on until the timeout.
    p.closeWriteChannel();
    ASSERT_TRUE(p.waitForFinished(60000));
    const QStringList verdicts = QString::fromLatin1(p.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // One verdict per packet is required, so a script that stops early fails here and shows its
    // error output.
    ASSERT_EQ(verdicts.size(), lines.size()) << p.readAllStandardError().toStdString();
    for (const QString &v : verdicts)
        EXPECT_EQ(v, "ok");
}

namespace {

// The value in "(=XXXXh" of a cell, or the text itself read as hex.
int codeIn(const QString &value)
{
    static const QRegularExpression code(QStringLiteral("\\(=([0-9A-Fa-f]+)h"));
    const auto m = code.match(value);
    // "00  (=0100h)" gives 256 from the brackets; "8A (Rsp) Get Link Status" has no such part, so
    // its first word gives 138.
    return int((m.hasMatch() ? m.captured(1) : value.section(QLatin1Char(' '), 0, 0)).toUInt(nullptr, 16));
}

// The decoder's rows as tshark's ncsi fields (empty where the row is absent).
QStringList ncsiFields(const FieldGrid &grid)
{
    // These stay empty unless their row turns up. Where a field spans several rows, the first one
    // is used, as it holds the combined value; the length "0 (len=20)" is cut down to "20".
    QString mc, rev, iid, type, pkg, chan, plen, resp, reason, aen, lstat;
    for (const FieldGridRow &row : grid)
        for (const FieldTextRow &c : row.cells) {
            const QString &n = c.name;
            if (n == QLatin1String("MC ID"))
                mc = QString::number(codeIn(c.value));
            else if (n == QLatin1String("Header Revision"))
                rev = QString::number(codeIn(c.value));
            else if (n == QLatin1String("Instance ID"))
                iid = QString::number(codeIn(c.value));
            else if (n == QLatin1String("Control Packet Type"))
                type = QString::number(codeIn(c.value));
            else if (n == QLatin1String("Pkg"))
                pkg = c.value;
            else if (n == QLatin1String("Channel"))
                chan = c.value;
            else if (n == QLatin1String("Payload Length[11:8]"))
                plen = c.value.section(QLatin1String("(len="), 1).chopped(1);
            else if (n == QLatin1String("Payload Length"))
                plen = c.value.section(QLatin1Char(' '), 0, 0);
            else if (n == QLatin1String("Response Code[15:8]"))
                resp = QString::number(codeIn(c.value));
            else if (n == QLatin1String("Reason Code[15:8]"))
                reason = QString::number(codeIn(c.value));
            else if (n == QLatin1String("AEN Type"))
                aen = QString::number(codeIn(c.value));
            else if (n == QLatin1String("Link Status[31:24]"))
                lstat = QString::number(codeIn(c.value));
        }
    // The order must match the field list given to tshark and the indexes 3, 7, 9 and 10 used in
    // the test below.
    return {mc, rev, iid, type, pkg, chan, plen, resp, reason, aen, lstat};
}

} // namespace

TEST(MctpNetTraffic, NcsiPacketsAgreeWithTshark)
{
    if (!QFile::exists(mctptest::kTshark))
        GTEST_SKIP() << "tshark is not installed";
    mctptest::FrameRows rows;
    std::vector<QStringList> ours;
    int responses = 0, aens = 0, linkStatus = 0;
    for (const Sent &s : sweepMessages()) {
        // tshark reads whole packets only: those of the sweep and the padded responses.
        if (s.type != 0x02 || s.body.size() < 20)
            continue;
        const int length = be16(s.body, 6) & 0x0FFF;
        if (16 + length + 4 > s.body.size())
            continue;
        // Puts a 14-byte Ethernet header in front, two addresses and an EtherType, so that tshark
        // sees a complete frame.
        rows.add(QByteArray::fromHex("ffffffffffff" "020000000009" "88f8") + s.body);
        const FieldGrid grid = mctptest::decodeExact(DecodeNcsiBody, s.body);
        ours.push_back(ncsiFields(grid));
        responses += ours.back()[7].isEmpty() ? 0 : 1;
        aens += ours.back()[9].isEmpty() ? 0 : 1;
        linkStatus += ours.back()[10].isEmpty() ? 0 : 1;
    }
    // Minimum counts make sure that responses, AENs and a link status really take part in the
    // comparison.
    ASSERT_GE(responses, 50);
    ASSERT_GE(aens, 10);
    ASSERT_GE(linkStatus, 1);
    QString error;
    const QStringList lines = mctptest::tsharkFields(
        rows,
        {"ncsi.mc_id", "ncsi.revision", "ncsi.iid", "ncsi.type", "ncsi.pkg", "ncsi.chan", "ncsi.plen", "ncsi.resp",
         "ncsi.reason", "ncsi.aen_type", "ncsi.lstat"},
        &error);
    // Lines and packets are paired by position, so their numbers must agree before the loop
    // starts.
    ASSERT_EQ(lines.size(), int(ours.size())) << error.toStdString();
    for (size_t i = 0; i < ours.size(); ++i) {
        SCOPED_TRACE(lines[int(i)].toStdString());
        // Empty columns are kept, so an absent field still holds its place among the eleven.
        const QStringList theirs = lines[int(i)].split(QLatin1Char('\t'));
        ASSERT_EQ(theirs.size(), 11);
        for (int f = 0; f < 11; ++f) {
            // tshark writes numbers in hex ("0x8a") or decimal as its fields are declared.
            bool ok = true;
            // Base 0 lets the prefix choose, so "0x8a" and "138" both become "138" and compare
            // equal to our decimal text. An absent field stays empty.
            const QString t = theirs[f].isEmpty() ? QString() : QString::number(theirs[f].toUInt(&ok, 0));
            ASSERT_TRUE(ok) << theirs[f].toStdString();
            if (f == 3 && ours[i][f] == "255") {
                // tshark gives an AEN (packet type FFh) no type field.
                EXPECT_TRUE(t.isEmpty());
                EXPECT_FALSE(theirs[9].isEmpty());
            } else if (f == 10 && ours[i][f].isEmpty()) {
                // tshark reads a link status also where the payload has none (an error
                // response of code and reason only) and from a link-change AEN's data.
            } else {
                // Also compares absence: a field that one side shows and the other lacks is a
                // mismatch.
                EXPECT_EQ(ours[i][f], t) << "field " << f;
            }
        }
    }
}
