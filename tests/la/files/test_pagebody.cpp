/*
 * Checks the framing of a page body: the dated head with its flags, the dates from which optional
 * blocks are present, the fixed 96-byte window state, and the tagged block list that carries this
 * state and a trigger program. Expected bytes are built by hand with QDataStream, then read
 * through cBinStream, and in places written again and compared. Marker values placed after a part
 * show whether a reader consumed exactly its own bytes.
 */
#include "la/files/LaPageBody.h"

#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <QDataStream>

#include <cstring>
#include <functional>

using namespace la::files;

TEST(PageBody, DateDecidesWhetherAndHowThePageFlagsFollow)
{
    struct Case {
        qint64 date;
        bool accepted;
        // The width depends on the date: none from 20150918 to 20150922, 4 bytes on 20150923, 8
        // bytes on 20150924 and later. Dates before 20150918 are refused.
        int flagBytes;   // 0, 4 or 8
    } cases[] = {
        {20150917, false, 0}, {20150918, true, 0}, {20150922, true, 0}, {20150923, true, 4},
        {20150924, true, 8},  {20181225, true, 8}, {0, false, 0},       {-5, false, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.date);
        QByteArray bytes;
        {
            QDataStream s(&bytes, QIODevice::WriteOnly);
            s << c.date;
            if (c.flagBytes == 4)
                s << qint32(-7);
            else if (c.flagBytes == 8)
                s << qint64(0x123456789);
            s << qint32(0x0BADF00D);   // what follows (the waveform block)
        }
        cBinStream in(&bytes, QIODevice::ReadOnly);
        qint64 date = 0, flags = 0;
        QString error;
        ASSERT_EQ(readPageBodyHead(in, date, flags, &error), c.accepted);
        if (!c.accepted) {
            EXPECT_FALSE(error.isEmpty());
            continue;
        }
        EXPECT_EQ(flags, c.flagBytes == 4 ? -7 : c.flagBytes == 8 ? 0x123456789 : 0);
        // The marker reads correctly only if the head took exactly 8 bytes of date plus flagBytes;
        // one width too many or too few shifts it.
        qint32 next = 0;
        in >> next;
        EXPECT_EQ(next, 0x0BADF00D);

        // The writer gives the same framing.
        QByteArray again;
        {
            cBinStream out(&again, QIODevice::WriteOnly);
            writePageBodyHead(out, flags, c.date);
            out << qint32(0x0BADF00D);
            out.finish();
        }
        EXPECT_EQ(again, bytes);
    }
}

// Dates on both sides of a limit pin it down: the measurement report starts at 20160419, the
// customised report at 20180409 and the report kind at 20180716.
TEST(PageBody, BlocksPresentByDate)
{
    // A body after 20180408 but not after 20180715: customised report without widths, no report kind.
    EXPECT_TRUE(bodyHasCustomReport(20180409));
    EXPECT_FALSE(bodyHasCustomWidths(20180409));
    EXPECT_FALSE(bodyHasReportKind(20180715));
    EXPECT_TRUE(bodyHasReportKind(20180716));
    EXPECT_TRUE(bodyHasMeasReport(20160419));
    EXPECT_FALSE(bodyHasCustomReport(20180408));
    EXPECT_FALSE(bodyHasMeasReport(20160418));
    EXPECT_TRUE(bodyHasCustomWidths(kPageBodyDate));
}

TEST(PageBody, WindowStateLayout)
{
    LaWindowState s;
    // Built from two corners, which QRect treats as inclusive: right and bottom stay 810 and 620
    // in the encoded fields, although the width is 801.
    s.geometry = QRect(QPoint(10, 20), QPoint(810, 620));
    s.toolbarShown = false;
    s.maximized = true;
    s.splitterSizes = {300, 120, 5};
    const QByteArray bytes = s.encode();
    ASSERT_EQ(bytes.size(), 96);
    // memcpy copies the four bytes without an alignment demand and reads them in the host's byte
    // order.
    auto le = [&](int at) { qint32 v; std::memcpy(&v, bytes.constData() + at, 4); return v; };
    EXPECT_EQ(le(0), 10);
    EXPECT_EQ(le(8), 810);
    EXPECT_EQ(le(12), 620);
    // Maximized with the toolbar hidden encodes as 2.
    EXPECT_EQ(le(16), 2);
    EXPECT_EQ(le(20), 3);
    // Sizes start at byte 24, so the third is at 24 + 2 * 4 = 32 and the first unused slot, which
    // must be 0, at 36. Ten slots end at 64, where the format date sits.
    EXPECT_EQ(le(32), 5);
    EXPECT_EQ(le(36), 0);
    EXPECT_EQ(le(64), 0x20240219);
    EXPECT_EQ(bytes.mid(68), QByteArray(28, '\0'));

    const LaWindowState back = LaWindowState::decode(bytes);
    EXPECT_EQ(back.geometry, s.geometry);
    EXPECT_FALSE(back.toolbarShown);
    EXPECT_TRUE(back.maximized);
    EXPECT_EQ(back.splitterSizes, s.splitterSizes);

    // A count above 10 reads as 10; a short payload reads as zeros.
    QByteArray many = bytes;
    // Changes the low byte of the size count from 3 to 99. Without the limit, decoding would read
    // past the ten slots into the date and beyond.
    many[20] = 99;
    EXPECT_EQ(LaWindowState::decode(many).splitterSizes.size(), 10u);
    EXPECT_EQ(LaWindowState::decode(QByteArray(3, '\x01')).formatDate, 0);
}

namespace {

// QDataStream writes a QByteArray as a 32-bit length followed by its bytes. A block therefore
// carries its length twice, once after the tag and once inside the array: 258, 96, 96, then the 96
// bytes.
QByteArray tagged(const std::function<void(QDataStream &)> &fill)
{
    QByteArray bytes;
    QDataStream s(&bytes, QIODevice::WriteOnly);
    fill(s);
    return bytes;
}

} // namespace

TEST(PageBody, TaggedBlocks)
{
    const QByteArray state = LaWindowState().encode();
    {
        // Without a trigger program 258 is followed directly by the end tag.
        QByteArray bytes;
        cBinStream out(&bytes, QIODevice::WriteOnly);
        writeTaggedBlocks(out, state, QByteArray());
        out << qint32(77);
        out.finish();
        const QByteArray expected = tagged([&](QDataStream &s) { s << qint32(258) << qint32(96) << state << qint32(0x10000) << qint32(77); });
        EXPECT_EQ(bytes, expected);
        cBinStream in(&bytes, QIODevice::ReadOnly);
        TaggedBlocks t;
        ASSERT_TRUE(readTaggedBlocks(in, t));
        EXPECT_TRUE(t.hasWindowState);
        EXPECT_EQ(t.windowState, state);
        EXPECT_FALSE(t.hasTriggerProgram);
        qint32 after = 0;
        in >> after;
        EXPECT_EQ(after, 77);   // the end tag ended the list
    }
    // A stream may end between blocks, even before the first, and still be accepted, but not
    // inside a block. The two lengths must agree, so 50 against 96 fails, and a length of 1000
    // with four bytes behind it fails too. An unknown tag is passed over by its length and counted
    // in `skipped`.
    struct Case {
        const char *what;
        QByteArray bytes;
        bool ok;
        int stateBytes;
        QByteArray program;
        int skipped;
    } cases[] = {
        {"program", tagged([&](QDataStream &s) { s << qint32(258) << qint32(96) << state << qint32(259) << qint32(3) << QByteArray("abc") << qint32(0x10000); }),
         true, 96, "abc", 0},
        {"long state keeps 96", tagged([&](QDataStream &s) { s << qint32(258) << qint32(120) << QByteArray(120, 'x') << qint32(0x10000); }),
         true, 96, {}, 0},
        {"unknown tag skipped", tagged([&](QDataStream &s) { s << qint32(999) << qint32(2) << QByteArray("zz") << qint32(258) << qint32(96) << state << qint32(0x10000); }),
         true, 96, {}, 1},
        {"stream ends without end tag", tagged([&](QDataStream &s) { s << qint32(258) << qint32(96) << state; }), true, 96, {}, 0},
        {"empty", QByteArray(), true, 0, {}, 0},
        {"length disagrees", tagged([&](QDataStream &s) { s << qint32(258) << qint32(50) << state << qint32(0x10000); }), false, 0, {}, 0},
        {"byte array longer than data", tagged([&](QDataStream &s) { s << qint32(259) << qint32(1000) << quint32(1000) << qint32(1); }), false, 0, {}, 0},
        {"cut after tag", tagged([&](QDataStream &s) { s << qint32(258); }), false, 0, {}, 0},
        {"cut in length", tagged([&](QDataStream &s) { s << qint32(258) << qint16(0); }), false, 0, {}, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // A copy, since the stream takes a pointer to a modifiable array and the case is const.
        QByteArray bytes = c.bytes;
        cBinStream in(&bytes, QIODevice::ReadOnly);
        TaggedBlocks t;
        QString error;
        ASSERT_EQ(readTaggedBlocks(in, t, &error), c.ok) << error.toStdString();
        if (!c.ok) {
            EXPECT_FALSE(error.isEmpty());
            continue;
        }
        EXPECT_EQ(t.windowState.size(), c.stateBytes);
        EXPECT_EQ(t.triggerProgram, c.program);
        // An empty program in the table stands for a case without a 259 block that was read.
        EXPECT_EQ(t.hasTriggerProgram, !c.program.isEmpty());
        EXPECT_EQ(t.skipped, c.skipped);
    }
}
