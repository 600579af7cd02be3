// The MCTP modules as the page sees them: the two registry entries, the
// settings with their firmware and logic-analyzer blocks, the status texts
// and links, the address map and OEM files of the data folder, and the row
// filters of both tables.

#include "core/logging/cSystemLog.h"
#include "pa/modules/mctp/MctpAddressMap.h"
#include "pa/modules/mctp/MctpModule.h"
#include "sim/pa/I2CWords.h"
#include "sim/pa/I3CWords.h"
#include "support/TestEnv.h"
#include "tests/pa/modules/mctp/MctpTestPage.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <gtest/gtest.h>

#include <memory>

using namespace pa::modules::mctp;
using mctptest::Bus;
using mctptest::Page;
using F = MctpPacketField;
namespace P = MctpParamField;

namespace {

// Names are taken as Latin-1 and resolved under the user data folder, so the tests look at the
// very files a capture leaves there.
QString dataFile(const char *name) { return QDir(GetUserDataDir()).filePath(QString::fromLatin1(name)); }

// Empty parts are dropped, so the newline after the last entry does not count as a line. With all
// 128 entries present the list index equals the 7-bit address, and lines[0x2C] is the entry of
// 2Ch.
QStringList addressLines()
{
    return QString::fromLatin1(testenv::readFile(dataFile(MctpAddressFileName))).split('\n', Qt::SkipEmptyParts);
}

} // namespace

// Checks each id's transport mode first, then opens a page to compare the column layout of both
// tables. Mode 2 has 17 packet columns and mode 1 has 14, while the message table keeps 10 in
// both.
TEST(MctpModule, RegistryEntriesAndLayouts)
{
    // One id with its expected mode, its packet column count and the order ResultColumns gives for
    // table 0. In both modes the highest index leads, followed by the rest from 0 upward.
    struct Case {
        qint32 id;
        int mode, columns;
        std::vector<int> order;
    } cases[] = {
        {MctpOverI2cId, 2, 17, {6, 0, 1, 2, 3, 4, 5}},
        {0x02100578, 2, 17, {6, 0, 1, 2, 3, 4, 5}},
        {MctpOverI3cId, 1, 14, {3, 0, 1, 2}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(MctpTransportMode(c.id), c.mode);
        if (c.id == 0x02100578)
            continue;   // not an entry of its own
        Page page(c.id);
        EXPECT_EQ(ColumnCount(&page.ctx, 0), c.columns);
        EXPECT_EQ(ColumnCount(&page.ctx, 1), 10);
        EXPECT_EQ(ResultColumns(&page.ctx, 0), c.order);
        EXPECT_EQ(ResultColumns(&page.ctx, 1), (std::vector<int>{4, 0, 1, 2, 3}));
        EXPECT_EQ(page.param()->TransportMode(), c.mode);
        EXPECT_EQ(page.decoder()->TransportMode(), c.mode);
        // Here the column comes before the table: (1, 0) is column 1 of the packet table, and (3,
        // 1) below is column 3 of the message table.
        EXPECT_EQ(ColumnTitle(&page.ctx, 1, 0), "Type");
        EXPECT_EQ(ColumnWidth(&page.ctx, 1, 0), c.mode == 2 ? 140 : 170);
        // The raw bytes sit in the last packet column whatever the mode, index 16 in mode 2 and 13
        // in mode 1, so the index is derived from the count.
        EXPECT_EQ(ColumnTitle(&page.ctx, c.columns - 1, 0), "RAW(h)");
        EXPECT_EQ(ColumnKind(&page.ctx, c.columns - 1, 0), 3);
        EXPECT_EQ(ColumnTitle(&page.ctx, 3, 1), "PEC");
        EXPECT_EQ(ColumnWidth(&page.ctx, 3, 1), 180);
    }
    EXPECT_EQ(MctpTransportMode(0x0110057A), 1);
}

// Reads the defaults from the raw little-endian block, which pins offsets and byte order as well
// as values, then feeds edited copies back through PASetParam. The copy called stored is reused,
// so its edits add up from step to step.
TEST(MctpModule, SettingsDefaultsAndLoading)
{
    Page page;
    const quint8 *b = page.param()->Data();
    EXPECT_EQ(PAGetLE<qint32>(b, 0), MctpParamBlobSize);
    EXPECT_EQ(b[PAParam::PortFlag], 1);
    EXPECT_EQ(PAGetLE<quint16>(b, PAParam::ProbeThreshold), 900);
    EXPECT_EQ(PAGetLE<quint64>(b, PAParam::SampleRate), 10000000u);
    // C000h has bits 14 and 15 set, one for each bus line; the clock channel checked next is 14.
    EXPECT_EQ(PAGetLE<quint16>(b, PAParam::ChannelMask), 0xC000);
    EXPECT_EQ(PAGetLE<qint32>(b, P::ClockChannel), 14);
    EXPECT_EQ(PAGetLE<qint32>(b, P::SpdmS), 256);
    EXPECT_EQ(page.param()->trigger->triggerType, MctpTriggerType);

    // A stored block with transport mode 3 loads as mode 2.
    QByteArray stored(reinterpret_cast<const char *>(b), MctpParamBlobSize);
    // This edits a deep copy of the block, so the page keeps its own settings until PASetParam
    // takes the copy over.
    PASetLE<qint32>(stored.data(), P::TransportMode, 3);
    ASSERT_TRUE(PASetParam(&page.ctx, stored.constData(), stored.size()));
    EXPECT_EQ(page.param()->TransportMode(), 2);
    // A longer block than the own one is refused.
    QByteArray longer = stored;
    longer.append(8, '\0');
    // The leading size field is raised along with the length, so the refusal comes from the block
    // being longer than the module's own and not from a header that disagrees with its length.
    PASetLE<qint32>(longer.data(), 0, longer.size());
    EXPECT_FALSE(PASetParam(&page.ctx, longer.constData(), longer.size()));
    // A block with no transport mode takes it from its protocol id, whatever that holds.
    for (const quint32 id : {0x80100578u, 0x7FFFFFFFu, quint32(MctpOverI2cId)}) {
        SCOPED_TRACE(id);
        // Zero stands for "no mode stored". Of the three ids the I2C one gives mode 2 and the
        // other two give mode 1; 80100578h turns negative in the signed field and must still load.
        PASetLE<qint32>(stored.data(), P::TransportMode, 0);
        PASetLE<qint32>(stored.data(), PAParam::ProtocolId, qint32(id));
        ASSERT_TRUE(PASetParam(&page.ctx, stored.constData(), stored.size()));
        EXPECT_EQ(page.param()->TransportMode(), id == quint32(MctpOverI2cId) ? 2 : 1);
    }
}

// Builds the two outputs derived from the settings: the firmware block, once with the port flag
// set and once without, and the pair of logic-analyzer decode blocks.
TEST(MctpModule, FirmwareAndLogicAnalyzerBlocks)
{
    Page page;
    quint8 *fw = nullptr;
    ASSERT_EQ(PABuildFwParam(&page.ctx, &fw), MctpFwParamSize);
    // The call allocates the block and hands it to the caller, who owns it from here on. The array
    // form of unique_ptr is needed so that it is released with delete[].
    std::unique_ptr<quint8[]> owned(fw);
    // The first two words are channel masks, clock then data: 4000h is bit 14 and 8000h is bit 15.
    EXPECT_EQ(PAGetLE<quint16>(fw, 0), 0x4000);
    EXPECT_EQ(PAGetLE<quint16>(fw, 2), 0x8000);
    EXPECT_EQ(fw[116], 1 << 5);
    EXPECT_EQ(fw[117], 16);

    // Nine endpoints go in and six come out. The expected list below runs from 10h to 60h in
    // ascending order, without 05h, 70h and 78h.
    for (int a : {0x05, 0x10, 0x20, 0x30, 0x40, 0x50, 0x60, 0x70, 0x78})
        page.param()->SetEndpointBit(a, true);
    QByteArray blocks(MctpLaBlockPairSize, '\0');
    char n0[32] = {0}, n1[32] = {0}, display[32] = {0};
    char *names[2] = {n0, n1};
    EXPECT_EQ(page.param()->BuildDecodeSettings(&page.ctx, blocks.data(), blocks.size(), names, display), 2);
    EXPECT_STREQ(n0, "MCTP over I3C");
    EXPECT_STREQ(n1, "I3C");
    // The two blocks lie back to back, PADecodeSettingSize apart, and have to agree in every field
    // compared here; the names checked above are what tells them apart.
    for (int blk = 0; blk < 2; ++blk) {
        const quint8 *b = reinterpret_cast<const quint8 *>(blocks.constData()) + blk * PADecodeSettingSize;
        EXPECT_EQ(PAGetLE<quint16>(b, 134), 9);
        EXPECT_EQ(PAGetLE<quint16>(b, 136), 10);
        // The top byte of this word is the number of endpoint entries that follow, 6 here.
        EXPECT_EQ(PAGetLE<quint32>(b, 13), (6u << 24) | 0x80000u);
        const int expected[6] = {0x10, 0x20, 0x30, 0x40, 0x50, 0x60};
        // Each entry takes eight bytes, two 32-bit words, with the address in bits 16 and up of
        // the second. Entry 5 is therefore read at offsets 57 and 61, and its 60h appears as
        // 600000h.
        for (int k = 0; k < 6; ++k) {
            EXPECT_EQ(PAGetLE<quint32>(b, 17 + 8 * k), 0x30000u);
            EXPECT_EQ(PAGetLE<quint32>(b, 21 + 8 * k), quint32(expected[k]) << 16);
        }
        EXPECT_EQ(PAGetLE<quint16>(b, 130), 1);
        EXPECT_EQ(PAGetLE<quint16>(b, 390), 2);
    }
    // Too small an output: nothing.
    EXPECT_EQ(page.param()->BuildDecodeSettings(&page.ctx, blocks.data(), MctpLaBlockPairSize - 1, nullptr, nullptr),
              0);

    // Without the port the firmware block names the channels of the settings.
    page.param()->Data()[PAParam::PortFlag] = 0;
    // Channels other than 14 and 15 are chosen so that the masks prove where they come from: 3
    // gives 0008h and 4 gives 0010h.
    page.param()->SetField(P::ClockChannel, 3);
    page.param()->SetField(P::DataChannel, 4);
    quint8 *fw2 = nullptr;
    ASSERT_EQ(PABuildFwParam(&page.ctx, &fw2), MctpFwParamSize);
    std::unique_ptr<quint8[]> owned2(fw2);
    EXPECT_EQ(PAGetLE<quint16>(fw2, 0), 1 << 3);
    EXPECT_EQ(PAGetLE<quint16>(fw2, 2), 1 << 4);
}

TEST(MctpModule, SpdmStartupSizes)
{
    // The first four fields are written to the settings, the last four are the sizes expected in
    // the decoder. A value out of range is replaced by 256, 2, 1 and 1 for S, H, A and E. S keeps
    // 512 but not 513, and H keeps 15 but not 16. Zero is replaced for S and H but is a value of
    // its own for A and E.
    struct Case {
        int s, h, a, e;
        int ws, wh, wa, we;
    } cases[] = {{0, 16, 16, 16, 256, 2, 1, 1}, {512, 15, 0, 0, 512, 15, 0, 0}, {513, 0, -1, 3, 256, 2, 1, 3}};
    for (const Case &c : cases) {
        Page page;
        page.param()->SetField(P::SpdmS, c.s);
        page.param()->SetField(P::SpdmH, c.h);
        page.param()->SetField(P::SpdmA, c.a);
        page.param()->SetField(P::SpdmE, c.e);
        // The capture is empty, so the sizes read next are the starting ones, with no SPDM message
        // having changed them.
        page.capture(Bus());
        const SpdmSizeState st = page.decoder()->SpdmSizes();
        EXPECT_EQ(st.s, c.ws);
        EXPECT_EQ(st.h, c.wh);
        EXPECT_EQ(st.a, c.wa);
        EXPECT_EQ(st.e, c.we);
        EXPECT_EQ(st.measurementSummary, 1);
    }
}

TEST(MctpModule, StatusTextsAndLinks)
{
    Page page(MctpOverI3cId);
    // 20007h carries the command code 07h in its low byte, and the text repeats it in parentheses.
    // The small numbers after it give plain names, and 43, which has no text, gives an empty
    // string.
    EXPECT_EQ(PAStatusText(&page.ctx, 0x20007), "ENTDAA(07)");
    EXPECT_EQ(PAStatusText(&page.ctx, 18), "IBI");
    EXPECT_EQ(PAStatusText(&page.ctx, 35), "TSP");
    EXPECT_EQ(PAStatusText(&page.ctx, 43), "");
    // A link and whether the module accepts it. Scheme and action must match exactly, including
    // case, and row must be a number. Blanks around the number and extra parameters do no harm.
    struct Link {
        const char *text;
        bool result;
    } links[] = {
        {"mctp:toggle?row=3&n=1", true}, {"mctp:toggle?row=x", false}, {"mctp:toggle?n=1", false},
        {"mctp:other?row=3", false},     {"mctp:toggle", false},        {"MCTP:toggle?row=3", false},
        {"mctp:toggle?row= 4 &junk", true},
    };
    for (const Link &l : links)
        EXPECT_EQ(PALinkClicked(&page.ctx, nullptr, QString::fromLatin1(l.text)), l.result) << l.text;
    // Each accepted link flipped its row once, so 3 and 4 are open. Had one of the refused links
    // naming row 3 flipped it too, the row would be closed again. No capture has run, so the state
    // is kept by row number alone, and the second click below closes row 3.
    EXPECT_TRUE(page.decoder()->RowExpanded(3));
    EXPECT_TRUE(page.decoder()->RowExpanded(4));
    EXPECT_TRUE(PALinkClicked(&page.ctx, nullptr, QStringLiteral("mctp:toggle?row=3")));
    EXPECT_FALSE(page.decoder()->RowExpanded(3));
}

// All pages here write the same file in the data folder, so each group of checks has to follow its
// own page's capture and come before the next one.
TEST(MctpModule, AddressMapFile)
{
    {
        // No endpoint in I3C mode: the default roles, 7Eh reserved; read back as endpoints.
        Page page(MctpOverI3cId);
        page.capture(Bus());
        const QStringList lines = addressLines();
        ASSERT_EQ(lines.size(), 128);
        EXPECT_EQ(lines[0x2C], "0x2C,Control");
        EXPECT_EQ(lines[0x30], "0x30,PLDM");
        // 4Bh and 4Ch lie on either side of a boundary between a default role and unassigned
        // addresses, which catches a range that is off by one.
        EXPECT_EQ(lines[0x4B], "0x4B,SPDM");
        EXPECT_EQ(lines[0x4C], "0x4C,Reserved");
        EXPECT_EQ(lines[0x7C], "0x7C,VENDOR_PCI");
        EXPECT_EQ(lines[0x7E], "0x7E,Reserved");
        EXPECT_EQ(lines[0x7F], "0x7F,VENDOR_IANA");
        const MctpAddressTables t = page.decoder()->AddressTables();
        EXPECT_EQ(t.listed[0x2C], 1);
        EXPECT_EQ(t.configured[0x7F], 1);
        EXPECT_EQ(t.configured[0x7E], 0);
        EXPECT_EQ(t.configuredClass[0x2C], 0);
    }
    {
        Page page;
        page.capture(Bus());
        // The reservation of 7Eh, the I3C broadcast address, does not apply on this page: with
        // equally empty settings the address gets a vendor role like its neighbour 7Fh.
        EXPECT_EQ(addressLines()[0x7E], "0x7E,VENDOR_IANA");
    }
    // Endpoint 10h only (and a static address): "Control" on its line, "Reserved" elsewhere.
    Page page;
    page.param()->SetEndpointBit(0x10, true);
    page.param()->SetStaticBit(0x52, true);
    page.capture(Bus());
    const QStringList lines = addressLines();
    ASSERT_EQ(lines.size(), 128);
    for (int a = 0; a < 128; ++a) {
        const QString word = a == 0x10 ? "Control" : a == 0x52 ? "StaticI2C" : "Reserved";
        // toUpper also changes the prefix, so it is put back before the word is added: 4Bh goes
        // from "0x4b," to "0X4B," to "0x4B,". Adding the word last keeps its mixed case.
        EXPECT_EQ(lines[a], QStringLiteral("0x%1,").arg(a, 2, 16, QLatin1Char('0')).toUpper().replace("0X", "0x") + word);
    }
    // A static address is listed but not configured, so it is known to the map without counting as
    // an MCTP endpoint; 10h is configured.
    const MctpAddressTables t = page.decoder()->AddressTables();
    EXPECT_EQ(t.listed[0x52], 1);
    EXPECT_EQ(t.configured[0x52], 0);
    EXPECT_EQ(t.configured[0x10], 1);
    EXPECT_EQ(t.configuredClass[0x10], 2);
    // A second capture without changed settings leaves the file alone.
    const QDateTime before = QFileInfo(dataFile(MctpAddressFileName)).lastModified();
    // The pause makes sure that a rewrite would show as a later modification time and not fall
    // into the same clock tick.
    QThread::msleep(20);
    QFile::setPermissions(dataFile(MctpAddressFileName), QFile::ReadOwner);
    page.capture(Bus());
    EXPECT_EQ(QFileInfo(dataFile(MctpAddressFileName)).lastModified(), before);
    // Write permission is restored because later tests make the module write this same file.
    QFile::setPermissions(dataFile(MctpAddressFileName), QFile::ReadOwner | QFile::WriteOwner);
}

TEST(MctpModule, AddressTextParsing)
{
    // The arrays start out uninitialized, so the parser has to set every entry of listed itself
    // for the sum at the end to come out right.
    quint8 listed[256], endpoints[128];
    // Three of the nine lines count: 1Dh, 21h and 7Ch. The prefix may be missing or upper case,
    // and blanks and a carriage return are trimmed. Refused are 80h, which is beyond seven bits
    // although listed has 256 entries, "zz", a word in the wrong case, a line without a comma,
    // "Reserved" and a line without an address.
    ParseMctpAddressText("  1d , PLDM \n0x80,PLDM\nzz,PLDM\n0X21,StaticI2C\n0x22,pldm\n0x23 PLDM\n0x24,Reserved\n"
                         "0x7C,VENDOR_PCI\r\n,Control\n",
                         listed, endpoints);
    EXPECT_EQ(endpoints[0x1D], 1);
    EXPECT_EQ(listed[0x1D], 1);
    EXPECT_EQ(listed[0x21], 1);
    EXPECT_EQ(endpoints[0x21], 0);
    EXPECT_EQ(listed[0x22], 0);   // the words are compared case-sensitively
    EXPECT_EQ(listed[0x23], 0);
    EXPECT_EQ(listed[0x24], 0);
    EXPECT_EQ(endpoints[0x7C], 1);
    int total = 0;
    for (int a = 0; a < 256; ++a)
        total += listed[a];
    EXPECT_EQ(total, 3);
}

// The map file is output that decoding must not depend on: with the write failing, the packet
// still has to be decoded from the endpoint bit in the settings.
TEST(MctpModule, FailedAddressWriteIsLoggedAndDecodingGoesOn)
{
    testenv::ScopedTestFolder folder(true);
    cSystemLog log(folder.systemLogFile());
    setSystemLog(&log);
    // A folder in the file's place: the map cannot be written.
    QFile::remove(dataFile(MctpAddressFileName));
    // A directory under the file's name makes opening it for writing fail. The file has to be
    // removed first, since mkpath cannot create a directory where a file exists.
    ASSERT_TRUE(QDir().mkpath(dataFile(MctpAddressFileName)));
    Page page;
    page.param()->SetEndpointBit(0x20, true);
    Bus bus;
    // 40h is endpoint 20h shifted left with the write bit, 0Fh the command code, and 09h counts
    // the nine bytes after it. C8h sets both SOM and EOM, so this one packet is a whole message,
    // and the 01h after it is the PLDM type.
    mctptest::smbusWrite(bus, {0x40, 0x0F, 0x09, 0x21, 0x01, 0x08, 0x09, 0xC8, 0x01, 0x02, 0x03, 0x04});
    page.capture(bus);
    // The global pointer is cleared before the local log goes out of scope, otherwise later
    // logging would use a destroyed object.
    setSystemLog(nullptr);
    // The directory has to go again, or the map could not be written by the tests that follow.
    QDir(dataFile(MctpAddressFileName)).removeRecursively();
    EXPECT_TRUE(QString::fromUtf8(testenv::readFile(folder.systemLogFile())).contains("mctp_address.txt"));
    ASSERT_EQ(page.rows(), 1);
    EXPECT_EQ(page.text(0, F::Type), "PLDM");   // the settings' own map
    EXPECT_EQ(page.messageRows(), 1);
}

TEST(MctpModule, OemFileCreatedOnlyWhenMissing)
{
    // Removing the file first forces the capture to create it, whatever an earlier test left
    // behind.
    QFile::remove(dataFile(MctpOemFileName));
    {
        Page page;
        page.capture(Bus());
    }
    const QByteArray text = testenv::readFile(dataFile(MctpOemFileName));
    EXPECT_EQ(text.count('\n'), 57);
    // The digest of the default text as copied from its description (UTF-8).
    EXPECT_EQ(QCryptographicHash::hash(text, QCryptographicHash::Sha256).toHex(),
              "91e2102cb25724ea9238dcf35c1b2d2e3f622fca350a3d7e524fed993fe1f736");
    EXPECT_TRUE(QString::fromUtf8(text).contains(QStringLiteral("自定義欄位疊加設定檔")));
    // One line of the user's own replaces the default text. A new page's capture must then leave
    // it byte for byte as it is.
    ASSERT_TRUE(testenv::writeFile(dataFile(MctpOemFileName), "VPCI:0x8086, Flags, 2, 4, 4, LE\n"));
    {
        Page page;
        page.capture(Bus());
    }
    EXPECT_EQ(testenv::readFile(dataFile(MctpOemFileName)), "VPCI:0x8086, Flags, 2, 4, 4, LE\n");
}

TEST(MctpModule, OemLineParsing)
{
    MctpOemEntry e;
    // This line fails for its missing fifth field, the width, and not for the lower-case type,
    // which the accepted line below also uses and gets back as "VPCI". The next two fail for the
    // leading # and for the missing colon.
    EXPECT_FALSE(ParseMctpOemLine("vpci:*, Op, 2, 0", e));
    EXPECT_FALSE(ParseMctpOemLine("#VPCI:*, Op, 2, 0, 8", e));
    EXPECT_FALSE(ParseMctpOemLine("VPCI *, Op, 2, 0, 8", e));
    ASSERT_TRUE(ParseMctpOemLine("  vpci : * , Op , 0x2, 0, 8", e));
    EXPECT_EQ(e.type, "VPCI");
    EXPECT_EQ(e.selector, "*");
    EXPECT_EQ(e.name, "Op");
    EXPECT_EQ(e.startByte, 2);
    EXPECT_EQ(e.bit, 0);
    EXPECT_EQ(e.width, 8);
    EXPECT_FALSE(e.bigEndian);
    // The same entry is filled again, so the values of the previous line must be overwritten. The
    // optional sixth field is accepted in lower case; without it the entry above came out
    // little-endian.
    ASSERT_TRUE(ParseMctpOemLine("VIANA:0x0000C7E3, Payload, 010, x, 32, be", e));
    EXPECT_EQ(e.startByte, 8);   // leading 0: octal
    EXPECT_EQ(e.bit, 0);         // not a number
    EXPECT_TRUE(e.bigEndian);
}

TEST(MctpModule, StatAddrFileIsAlways32Bytes)
{
    Page page;
    // The whole block gets one non-zero pattern, so the comparison below proves the length and the
    // content of the file together: 32 raw bytes with no header.
    std::memset(page.param()->Data() + P::StatAddrBlock, 0xA5, 32);
    ASSERT_TRUE(WriteMctpStatAddrFile(*page.param()));
    const QByteArray bytes = testenv::readFile(dataFile(MctpStatAddrFileName));
    EXPECT_EQ(bytes, QByteArray(32, char(0xA5)));
}

namespace {

// Builds a filter block from scratch and applies it to one table. A condition is a pair of list
// positions, not codes, and 0 leaves that half open. With show set the matching rows stay, without
// it they are hidden. The function returns void because ASSERT_TRUE needs that.
void setFilter(PAModuleCtx *ctx, int table, bool show, std::vector<std::pair<int, int>> conditions)
{
    QByteArray blob(MctpFilterBlobSize, '\0');
    PASetLE<qint32>(blob.data(), 0, MctpFilterBlobSize);
    PASetLE<qint32>(blob.data(), MctpFilterField::Enabled, 1);
    blob[MctpFilterField::Show] = show ? 1 : 0;
    PASetLE<qint32>(blob.data(), MctpFilterField::Count, int(conditions.size()));
    // The bound keeps the writes inside the two arrays of the block, which have room for
    // MctpMaxConditions entries each.
    for (size_t i = 0; i < conditions.size() && i < size_t(MctpMaxConditions); ++i) {
        PASetLE<qint32>(blob.data(), MctpFilterField::First + 4 * int(i), conditions[i].first);
        PASetLE<qint32>(blob.data(), MctpFilterField::Second + 4 * int(i), conditions[i].second);
    }
    ASSERT_TRUE(PASetFilter(ctx, blob.constData(), blob.size(), table));
}

// Asks the module's predicate row by row, as a view would, and returns the numbers of the rows
// that pass.
std::vector<int> visible(PAModuleCtx *ctx, qint64 rows, int table)
{
    std::vector<int> out;
    for (qint64 r = 0; r < rows; ++r)
        if (PARowPredicate(ctx, r, table))
            out.push_back(int(r));
    return out;
}

// Finds a list position by its exact text, so the tests need not hard-code positions. The result
// is -1 when the text is absent, which callers check before using it in a filter.
int nameIndex(QString (*name)(int), int count, const char *text)
{
    for (int i = 0; i < count; ++i)
        if (name(i) == QLatin1String(text))
            return i;
    return -1;
}

} // namespace

TEST(MctpModule, MessageTableFilter)
{
    Page page;
    page.param()->SetEndpointBit(0x20, true);
    Bus bus;
    mctptest::smbusWrite(bus, {0x40, 0x0F, 0, 0x21, 0x01, 0x08, 0x09, 0xC8, 0x01, 0x80, 0x02, 0x11});   // PLDM
    mctptest::smbusWrite(bus, {0x40, 0x0F, 0, 0x21, 0x01, 0x08, 0x09, 0xC8, 0x00, 0x80, 0x02});        // Control
    // 88h has SOM without EOM and sequence 0, so the message stays open. The next packet's 68h has
    // EOM and sequence 2 where 1 was due, hence the [SEQ!] mark on the joined message. 58h has EOM
    // but no SOM and becomes a row of its own, so five packets give four messages.
    mctptest::smbusWrite(bus, {0x40, 0x0F, 0, 0x21, 0x01, 0x08, 0x09, 0x88, 0x01, 0x80});              // PLDM ...
    mctptest::smbusWrite(bus, {0x40, 0x0F, 0, 0x21, 0x01, 0x08, 0x09, 0x68, 0x02});                    // ... [SEQ!]
    mctptest::smbusWrite(bus, {0x40, 0x0F, 0, 0x21, 0x01, 0x08, 0x09, 0x58, 0x01, 0x02});              // no SOM
    page.capture(bus);
    ASSERT_EQ(page.messageRows(), 4);
    EXPECT_EQ(page.message(2, MctpMessageCell::MsgType).toString(), "PLDM(01)  [SEQ!]");
    const int pldm = nameIndex(MctpMsgTypeFilterName, MctpMsgTypeFilterCount(), "PLDM (01h)");
    // The position is 2 although the type code is 1, because position 0 is the entry for no type.
    ASSERT_EQ(pldm, 2);
    setFilter(&page.ctx, 1, true, {{pldm, 0}});
    // Row 2 matches in spite of its [SEQ!] suffix. Row 3 does not, even though its first payload
    // byte is 01h: without SOM that byte is not read as a message type.
    EXPECT_EQ(visible(&page.ctx, 4, 1), (std::vector<int>{0, 2}));
    setFilter(&page.ctx, 1, false, {{pldm, 0}});
    EXPECT_EQ(visible(&page.ctx, 4, 1), (std::vector<int>{1, 3}));
    // A condition without a message type never matches.
    setFilter(&page.ctx, 1, true, {{0, 0}});
    EXPECT_TRUE(visible(&page.ctx, 4, 1).empty());
    // The packet table's filter is its own.
    EXPECT_EQ(visible(&page.ctx, page.rows(), 0).size(), size_t(page.rows()));
}

TEST(MctpModule, PacketTableFilter)
{
    {
        // SMBus/I2C: a command condition matches the packets whose command code byte is its code.
        Page page;
        page.param()->SetEndpointBit(0x20, true);
        Bus bus;
        // The three packets differ in the command code alone, so rows 0, 1 and 2 stand for 0Fh,
        // 0Eh and 0Ch, and the SETBUSCON condition can pick out row 2.
        for (int cc : {0x0F, 0x0E, 0x0C})
            mctptest::smbusWrite(bus, {0x40, cc, 0, 0x21, 0x01, 0x08, 0x09, 0xC8, 0x01, 0x80, 0x02, 0x11});
        page.capture(bus);
        ASSERT_EQ(page.rows(), 3);
        const int setbuscon = nameIndex(MctpCmdFilterName, MctpCmdFilterCount(), "SETBUSCON (0Ch)");
        ASSERT_GT(setbuscon, 0);
        setFilter(&page.ctx, 0, true, {{0, setbuscon}});
        EXPECT_EQ(visible(&page.ctx, 3, 0), (std::vector<int>{2}));
        const int pldm = nameIndex(MctpFrameFilterName, MctpFrameFilterCount(), "PLDM");
        setFilter(&page.ctx, 0, false, {{pldm, 0}});
        EXPECT_TRUE(visible(&page.ctx, 3, 0).empty());
        // A count above eight reads as eight.
        std::vector<std::pair<int, int>> eight(7, {1, 0});
        // The PLDM pair takes the last of the eight slots, so the rows appear only if the
        // predicate reads all of them.
        eight.push_back({pldm, 0});
        setFilter(&page.ctx, 0, true, eight);
        EXPECT_EQ(visible(&page.ctx, 3, 0).size(), 3u);
        QByteArray blob(MctpFilterBlobSize, '\0');
        // The active filter is read back and just its count is changed, so the eight stored pairs
        // stay as they were and the result must stay the same.
        ASSERT_EQ(PAGetFilter(&page.ctx, blob.data(), blob.size(), 0), MctpFilterBlobSize);
        PASetLE<qint32>(blob.data(), MctpFilterField::Count, 1000);
        ASSERT_TRUE(PASetFilter(&page.ctx, blob.constData(), blob.size(), 0));
        EXPECT_EQ(visible(&page.ctx, 3, 0).size(), 3u);
    }
    {
        // I3C: "Direct" with GETPID matches the CCC's first row and, through it, its later segments.
        Page page(MctpOverI3cId);
        Bus bus;
        // FCh is the broadcast address 7Eh with the write bit; A1h and A3h are reads from 50h and
        // 51h. The first command makes rows 0 to 2, one for the code and one for each target, and
        // the second makes rows 3 and 4.
        bus.start().b(0xFC, 0).w({0x8D}).sr().b(0xA1, 0).w({1, 2, 3, 4, 5, 6}).sr().b(0xA3, 0).w({7}).stop();
        bus.start().b(0xFC, 0).w({0x8E}).sr().b(0xA1, 0).w({0x2F}).stop();
        page.capture(bus);
        ASSERT_EQ(page.rows(), 5);
        EXPECT_EQ(page.text(0, F::Type), "Direct GETPID(8D)");
        EXPECT_EQ(page.text(3, F::Type), "Direct GETBCR(8E)");
        const int direct = nameIndex(MctpFrameFilterName, MctpFrameFilterCount(), "Direct");
        const int getpid = nameIndex(MctpCmdFilterName, MctpCmdFilterCount(), "GETPID (8Dh)");
        ASSERT_GT(direct, 0);
        ASSERT_GT(getpid, 0);
        setFilter(&page.ctx, 0, true, {{direct, getpid}});
        EXPECT_EQ(visible(&page.ctx, 5, 0), (std::vector<int>{0, 1, 2}));
        setFilter(&page.ctx, 0, true, {{direct, 0}});
        EXPECT_EQ(visible(&page.ctx, 5, 0), (std::vector<int>{0, 1, 2, 3, 4}));
        // A later segment leads back to the row that holds its command: row 2 passes over row 1 to
        // reach 0, and row 4 stops at 3 without running into the command before. A first row has
        // no owner and gives -1.
        EXPECT_EQ(FindCccOwnerRow(page.packets, 1, 2), 0);
        EXPECT_EQ(FindCccOwnerRow(page.packets, 1, 0), -1);
        EXPECT_EQ(FindCccOwnerRow(page.packets, 1, 4), 3);
    }
}

TEST(MctpModule, FilterListHelpers)
{
    EXPECT_EQ(MctpMsgTypeFilterCount(), 13);
    EXPECT_EQ(MctpFrameFilterCount(), 32);
    EXPECT_EQ(MctpCmdFilterCount(), 65);
    // Position and code differ: position 8 holds 07h. Position 0 means no command and 65 is one
    // past the end, so both give -1.
    EXPECT_EQ(MctpCmdFilterCode(8), 0x07);
    EXPECT_EQ(MctpCmdFilterCode(64), 0xE0);
    EXPECT_EQ(MctpCmdFilterCode(0), -1);
    EXPECT_EQ(MctpCmdFilterCode(65), -1);
    EXPECT_EQ(MctpFrameFilterName(40), "---");
    // The number in the parentheses is read as hexadecimal, with or without a closing h, and what
    // follows is ignored. Text in the parentheses that is no number gives -1.
    EXPECT_EQ(ParseParenHexCode("PLDM(01)  [SEQ!]"), 1);
    EXPECT_EQ(ParseParenHexCode("ENTDAA (07h)"), 7);
    EXPECT_EQ(ParseParenHexCode("Unknown(no SOM)"), -1);
    // The text is cut where a blank ends the known word; "BroadcastX" has no such break and stays
    // whole.
    EXPECT_EQ(MctpTypeBaseText("Broadcast ENTDAA(07)"), "Broadcast");
    EXPECT_EQ(MctpTypeBaseText("BroadcastX"), "BroadcastX");
    EXPECT_TRUE(IsValidI3cDynamicAddress(0x08));
    // 3Eh differs from the broadcast address 7Eh in a single bit. I3C reserves such addresses so
    // that one flipped bit cannot turn a broadcast into a device's address.
    EXPECT_FALSE(IsValidI3cDynamicAddress(0x3E));
    EXPECT_FALSE(IsValidI3cDynamicAddress(0x7E));
}
