// Video frame assembly: H.264 pictures rebuilt from RFC 6184 payloads and
// JPEG pictures from RFC 2435 payloads. The JPEG tables are checked against
// the pictures cjpeg wrote (its DQT at -quality 50 and 75, its DHT), not
// against a second copy of our own tables.

#include "ethernet/media/MediaFrameAssembly.h"

#include "MediaTestFixtures.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

using mediatest::hex;

namespace {

struct Segment {
    int marker = 0;
    QByteArray body;
};

// The marker segments of a JPEG up to SOS, and what follows SOS.
std::vector<Segment> jpegSegments(const QByteArray &jpeg, QByteArray *scan = nullptr)
{
    std::vector<Segment> out;
    const uchar *p = reinterpret_cast<const uchar *>(jpeg.constData());
    if (jpeg.size() < 4 || p[0] != 0xFF || p[1] != 0xD8)
        return out;
    int i = 2;
    while (i + 4 <= jpeg.size() && p[i] == 0xFF) {
        const int marker = p[i + 1];
        const int length = (p[i + 2] << 8) | p[i + 3];
        out.push_back({marker, jpeg.mid(i + 4, length - 2)});
        i += 2 + length;
        if (marker == 0xDA) {
            if (scan)
                *scan = jpeg.mid(i);
            break;
        }
    }
    return out;
}

QByteArray segmentBodies(const std::vector<Segment> &segments, int marker)
{
    QByteArray all;
    for (const Segment &s : segments)
        if (s.marker == marker)
            all += s.body;
    return all;
}

// cjpeg's two tables (DQT bodies "00 <64> " and "01 <64>") as 128 bytes.
QByteArray cjpegTables(const QString &name)
{
    const QByteArray dqt = segmentBodies(jpegSegments(testenv::readFile(mediatest::fixturePath(name))), 0xDB);
    if (dqt.size() != 130)
        return QByteArray();
    return dqt.mid(1, 64) + dqt.mid(66, 64);
}

// An RFC 2435 payload: main header, optional restart header, data.
QByteArray rfc2435(int offset, int type, int q, int w8, int h8, const QByteArray &data, int restart = -1)
{
    QByteArray b;
    b.append(char(0));
    b.append(char((offset >> 16) & 0xFF));
    b.append(char((offset >> 8) & 0xFF));
    b.append(char(offset & 0xFF));
    b.append(char(type));
    b.append(char(q));
    b.append(char(w8));
    b.append(char(h8));
    if (restart >= 0) {
        mediatest::put16(b, restart);
        mediatest::put16(b, 0xFFFF);
    }
    return b + data;
}

// ---- H.264 ------------------------------------------------------------------------

struct H264Step {
    QByteArray payload;
    bool marker;
    int sequence;
};

struct H264Case {
    const char *name;
    std::vector<H264Step> steps;
    std::vector<QByteArray> delivered;   // frames in order
    int dropped;
};

const QByteArray kSc = hex("00000001");

class H264Cases : public ::testing::TestWithParam<H264Case> {};

TEST_P(H264Cases, DeliverOrDrop)
{
    const H264Case &c = GetParam();
    H264FrameAssembler a;
    qint32 dropped = 0;
    std::vector<QByteArray> frames;
    for (const H264Step &s : c.steps) {
        QByteArray frame;
        if (a.addPacket(s.payload, s.marker, s.sequence, frame, dropped))
            frames.push_back(frame);
    }
    ASSERT_EQ(frames.size(), c.delivered.size()) << c.name;
    for (size_t i = 0; i < frames.size(); ++i)
        EXPECT_EQ(frames[i].toHex(), c.delivered[i].toHex()) << c.name << " frame " << i;
    EXPECT_EQ(dropped, c.dropped) << c.name;
}

const QByteArray kSps = hex("6742c01e95a0f0");
const QByteArray kPps = hex("68ce3c80");
const QByteArray kIdr = hex("6588840021ff");   // header 0x65, body 88 84 00 21 FF

INSTANTIATE_TEST_SUITE_P(
    Table, H264Cases,
    ::testing::Values(
        H264Case{"sequence wraps 254 255 0",
                 {{hex("4101"), false, 254}, {hex("4102"), false, 255}, {hex("4103"), true, 0}},
                 {kSc + hex("4101") + kSc + hex("4102") + kSc + hex("4103")},
                 0},
        H264Case{"gap 254 then 0", {{hex("4101"), false, 254}, {hex("4103"), true, 0}}, {}, 1},
        H264Case{"SPS PPS single, IDR in two FU-A",
                 {{kSps, false, 7},
                  {kPps, false, 8},
                  {hex("7c85") + hex("8884"), false, 9},   // FU indicator 0x7C (NRI 3, type 28), start, type 5
                  {hex("7c45") + hex("0021ff"), true, 10}},  // end
                 {kSc + kSps + kSc + kPps + kSc + kIdr},
                 0},
        H264Case{"FU-A middle without start",
                 {{hex("7c05") + hex("0021"), false, 1}, {hex("7c45") + hex("ff"), true, 2}},
                 {},
                 1},
        H264Case{"STAP-A second size runs past the end",
                 {{hex("78") + hex("0002") + hex("0910") + hex("0005") + hex("0102"), true, 3}},
                 {},
                 1},
        H264Case{"STAP-A of two units",
                 {{hex("78") + hex("0007") + kSps + hex("0004") + kPps, true, 3}},
                 {kSc + kSps + kSc + kPps},
                 0},
        H264Case{"reserved NAL types damage the picture",
                 {{hex("4101"), false, 1}, {hex("19aa"), true, 2}, {hex("4101"), false, 3}, {hex("1daa"), true, 4}},
                 {},
                 2},
        H264Case{"a second start fragment while one is open",
                 {{hex("7c85aa"), false, 1}, {hex("7c85bb"), false, 2}, {hex("7c45cc"), true, 3}},
                 {},
                 1},
        H264Case{"M bit on an empty picture delivers and counts nothing",
                 {{QByteArray(), true, 1}, {hex("4101"), true, 2}},
                 {kSc + hex("4101")},
                 0},
        H264Case{"M bit inside an open fragment drops the picture",
                 {{hex("7c85aa"), true, 1}, {hex("4101"), true, 2}},
                 {kSc + hex("4101")},
                 1},
        H264Case{"the gap is seen at the first packet after it",
                 {{hex("4101"), true, 1}, {hex("4102"), true, 3}, {hex("4103"), true, 4}},
                 {kSc + hex("4101"), kSc + hex("4103")},
                 1}));

// ---- MJPEG ------------------------------------------------------------------------

TEST(MjpegAssembly, Type1Q50BecomesA320x240PictureWithAnnexKTables)
{
    MjpegFrameAssembler a;
    qint32 dropped = 0;
    QByteArray frame;
    ASSERT_TRUE(a.addPacket(rfc2435(0, 1, 50, 40, 30, hex("1234")), true, frame, dropped));
    EXPECT_EQ(dropped, 0);
    QByteArray scan;
    const std::vector<Segment> segs = jpegSegments(frame, &scan);
    std::vector<int> markers;
    for (const Segment &s : segs)
        markers.push_back(s.marker);
    EXPECT_EQ(markers, (std::vector<int>{0xDB, 0xC0, 0xC4, 0xDA}));
    const QByteArray sof = segmentBodies(segs, 0xC0);
    ASSERT_EQ(sof.size(), 15);
    EXPECT_EQ(sof.toHex(), QByteArray("0800f0014003012200021101031101"));
    EXPECT_EQ(scan.toHex(), QByteArray("1234ffd9"));
    // Q 50 is factor 100: the tables cjpeg writes at -quality 50.
    const QByteArray dqt = segmentBodies(segs, 0xDB);
    ASSERT_EQ(dqt.size(), 130);
    const QByteArray reference = cjpegTables(QStringLiteral("media_mjpeg_1_0.jpg"));
    ASSERT_EQ(reference.size(), 128);
    EXPECT_EQ(dqt.mid(1, 64) + dqt.mid(66, 64), reference);
    EXPECT_EQ(rfc2435QuantTables(50), reference);
}

TEST(MjpegAssembly, HuffmanTablesAreThoseCjpegWrites)
{
    const QByteArray header = rfc2435JpegHeader(1, 160, 120, 0, rfc2435QuantTables(50));
    const QByteArray ours = segmentBodies(jpegSegments(header + hex("ffd9")), 0xC4);
    const QByteArray theirs =
        segmentBodies(jpegSegments(testenv::readFile(mediatest::fixturePath(QStringLiteral("media_mjpeg_1_0.jpg")))),
                      0xC4);
    ASSERT_EQ(ours.size(), 416);
    EXPECT_EQ(ours.toHex(), theirs.toHex());
}

TEST(MjpegAssembly, QuantTablesFollowTheQualityScaleOfLibjpeg)
{
    // cjpeg -quality 75 scales the Annex K tables by 50 %, as Q 75 does.
    const QByteArray q75 = cjpegTables(QStringLiteral("media_mjpeg_2_0.jpg"));
    ASSERT_EQ(q75.size(), 128);
    EXPECT_EQ(rfc2435QuantTables(75), q75);

    struct Row {
        int q;
        int luma0;   // base 16
        int chroma63; // base 99
    };
    const Row rows[] = {{0, 255, 255}, {1, 255, 255}, {10, 80, 255}, {25, 32, 198}, {50, 16, 99},
                        {99, 1, 2},    {100, 1, 2},   {127, 1, 2}};
    for (const Row &r : rows) {
        const QByteArray t = rfc2435QuantTables(r.q);
        ASSERT_EQ(t.size(), 128);
        EXPECT_EQ(uchar(t[0]), r.luma0) << "Q " << r.q;
        EXPECT_EQ(uchar(t[127]), r.chroma63) << "Q " << r.q;
    }
}

TEST(MjpegAssembly, HeaderRefusesWhatCannotFormOne)
{
    const QByteArray t = rfc2435QuantTables(50);
    EXPECT_TRUE(rfc2435JpegHeader(2, 320, 240, 0, t).isEmpty());
    EXPECT_TRUE(rfc2435JpegHeader(0, 0, 240, 0, t).isEmpty());
    EXPECT_TRUE(rfc2435JpegHeader(0, 320, 0, 0, t).isEmpty());
    EXPECT_TRUE(rfc2435JpegHeader(0, 320, 240, 0, t.left(127)).isEmpty());
    const QByteArray h = rfc2435JpegHeader(0, 320, 240, 0, t);
    EXPECT_EQ(h.size(), 2 + 134 + 19 + 420 + 14);
    // Type 0 is 4:2:2.
    EXPECT_EQ(segmentBodies(jpegSegments(h + hex("ffd9")), 0xC0).toHex().mid(14, 2), QByteArray("21"));
    // A restart interval adds DRI.
    EXPECT_EQ(segmentBodies(jpegSegments(rfc2435JpegHeader(1, 16, 16, 10, t) + hex("ffd9")), 0xDD).toHex(),
              QByteArray("000a"));
}

struct MjpegStep {
    QByteArray payload;
    bool marker;
};

struct MjpegCase {
    const char *name;
    std::vector<MjpegStep> steps;
    std::vector<QByteArray> scans;   // scan data of the delivered pictures (EOI included)
    int dropped;
};

class MjpegCases : public ::testing::TestWithParam<MjpegCase> {};

TEST_P(MjpegCases, DeliverOrDrop)
{
    const MjpegCase &c = GetParam();
    MjpegFrameAssembler a;
    qint32 dropped = 0;
    std::vector<QByteArray> scans;
    for (const MjpegStep &s : c.steps) {
        QByteArray frame;
        if (a.addPacket(s.payload, s.marker, frame, dropped)) {
            QByteArray scan;
            jpegSegments(frame, &scan);
            scans.push_back(scan);
        }
    }
    ASSERT_EQ(scans.size(), c.scans.size()) << c.name;
    for (size_t i = 0; i < scans.size(); ++i)
        EXPECT_EQ(scans[i].toHex(), c.scans[i].toHex()) << c.name;
    EXPECT_EQ(dropped, c.dropped) << c.name;
}

QByteArray inBandTables(int precision, int length, const QByteArray &tables)
{
    QByteArray b;
    b.append(char(0));
    b.append(char(precision));
    mediatest::put16(b, length);
    return b + tables;
}

INSTANTIATE_TEST_SUITE_P(
    Table, MjpegCases,
    ::testing::Values(
        MjpegCase{"two fragments",
                  {{rfc2435(0, 1, 50, 2, 2, hex("0102")), false}, {rfc2435(2, 1, 50, 2, 2, hex("03")), true}},
                  {hex("010203ffd9")},
                  0},
        MjpegCase{"offset 1000 while 900 collected; later fragments ignored until offset 0",
                  {{rfc2435(0, 1, 50, 2, 2, QByteArray(900, 'a')), false},
                   {rfc2435(1000, 1, 50, 2, 2, hex("01")), false},
                   {rfc2435(1001, 1, 50, 2, 2, hex("02")), false},
                   {rfc2435(1002, 1, 50, 2, 2, hex("03")), true},
                   {rfc2435(0, 1, 50, 2, 2, hex("04")), true}},
                  {hex("04ffd9")},
                  1},
        MjpegCase{"scan data ending in EOI gets no second one",
                  {{rfc2435(0, 0, 50, 2, 2, hex("05ffd9")), true}},
                  {hex("05ffd9")},
                  0},
        MjpegCase{"Q 255 with a table length of 0",
                  {{rfc2435(0, 1, 255, 2, 2, inBandTables(0, 0, QByteArray(128, 1))), true}},
                  {},
                  1},
        MjpegCase{"Q 255 with 16-bit tables",
                  {{rfc2435(0, 1, 255, 2, 2, inBandTables(1, 128, QByteArray(128, 1))), true}},
                  {},
                  1},
        MjpegCase{"Q 255 with its tables and data",
                  {{rfc2435(0, 1, 255, 2, 2, inBandTables(0, 128, QByteArray(128, 7)) + hex("0a0b")), true}},
                  {hex("0a0bffd9")},
                  0},
        MjpegCase{"Q 255 too short for the table header is ignored",
                  {{rfc2435(0, 1, 255, 2, 2, hex("00")), true}},
                  {},
                  0},
        MjpegCase{"type 2 is collected and dropped at its M bit",
                  {{rfc2435(0, 2, 50, 2, 2, hex("01")), false}, {rfc2435(1, 2, 50, 2, 2, hex("02")), true}},
                  {},
                  1},
        MjpegCase{"a new picture while one is open drops the open one",
                  {{rfc2435(0, 1, 50, 2, 2, hex("01")), false}, {rfc2435(0, 1, 50, 2, 2, hex("02")), true}},
                  {hex("02ffd9")},
                  1},
        MjpegCase{"continuations outside a picture are dropped silently, their M bit ends nothing",
                  {{rfc2435(5, 1, 50, 2, 2, hex("01")), true}, {rfc2435(0, 1, 50, 2, 2, hex("02")), true}},
                  {hex("02ffd9")},
                  0},
        MjpegCase{"payloads shorter than their headers are ignored",
                  {{hex("00000000015002"), true},
                   {rfc2435(0, 65, 50, 2, 2, QByteArray()).left(10), true},
                   {rfc2435(0, 1, 50, 2, 2, hex("03")), true}},
                  {hex("03ffd9")},
                  0},
        MjpegCase{"width byte 0 cannot form a header",
                  {{rfc2435(0, 1, 50, 0, 2, hex("01")), true}},
                  {},
                  1},
        MjpegCase{"restart marker header: type 65 is type 1 with DRI",
                  {{rfc2435(0, 65, 50, 2, 2, hex("0102"), 4), false}, {rfc2435(2, 65, 50, 2, 2, hex("03"), 4), true}},
                  {hex("010203ffd9")},
                  0}));

TEST(MjpegAssembly, RestartIntervalReachesTheHeader)
{
    MjpegFrameAssembler a;
    qint32 dropped = 0;
    QByteArray frame;
    ASSERT_TRUE(a.addPacket(rfc2435(0, 65, 50, 2, 2, hex("01"), 10), true, frame, dropped));
    EXPECT_EQ(segmentBodies(jpegSegments(frame), 0xDD).toHex(), QByteArray("000a"));
    EXPECT_EQ(segmentBodies(jpegSegments(frame), 0xC0).toHex().mid(14, 2), QByteArray("22"));
}

TEST(MjpegAssembly, InBandTablesArePutIntoTheHeader)
{
    QByteArray tables;
    for (int i = 0; i < 128; ++i)
        tables.append(char(i + 1));
    MjpegFrameAssembler a;
    qint32 dropped = 0;
    QByteArray frame;
    ASSERT_TRUE(a.addPacket(rfc2435(0, 0, 200, 4, 4, inBandTables(0, 128, tables) + hex("aa")), true, frame, dropped));
    const QByteArray dqt = segmentBodies(jpegSegments(frame), 0xDB);
    EXPECT_EQ(dqt.mid(1, 64) + dqt.mid(66, 64), tables);
}

} // namespace
