/*
 * Exercises LaNoteList: notes are added from two pixel corners, changed through the setters, then
 * stored either as one byte stream (write and read) or as pairs of a 136-byte record and its data
 * (records and setRecords). Both forms must zero the pData field, and on bad input must return
 * false, fill the error text and leave the target list alone. Pixel positions become times through
 * the timeAt callback. laNoteMark goes the other way, from times to pixels, and is tested with a
 * hand-filled COMMENT_INFO.
 */
#include "la/config/LaNotes.h"

#include "core/storage/cBinStream.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// 1 ps per pixel from time 1000 at x = 0.
quint64 timeAt(int x, void *)
{
    // The clamp comes before the cast, since a negative sum turned into quint64 would be a huge
    // time: x = -1200 gives 0.
    return quint64(qMax(0, 1000 + x));
}

QByteArray written(const LaNoteList &l)
{
    QByteArray b;
    cBinStream out(&b, QIODevice::WriteOnly);
    l.write(out);
    out.finish();
    return b;
}

} // namespace

TEST(LaNotes, CreationFromARubberBand)
{
    LaNoteList l;
    // The drag runs from (500, 300) back to (400, 200), so add has to sort the corners: the start
    // is taken at x = 400, which is 1000 + 400 = 1400, and the end at x = 500.
    const int i = l.add(0, 500, 300, 400, 200, 30, timeAt, nullptr);
    ASSERT_EQ(i, 0);
    const COMMENT_INFO &c = l.at(0).info;
    EXPECT_EQ(c.iSize, 136);
    EXPECT_EQ(c.i64StartTime, 1400u);
    EXPECT_EQ(c.i64EndTime, 1500u);
    // The upper edge 200 plus the offset argument 30. The height is the plain difference 300 -
    // 200.
    EXPECT_EQ(c.iMarkTop, 230);
    EXPECT_EQ(c.iMarkHeight, 100);
    EXPECT_EQ(c.iWndX, 25);
    EXPECT_EQ(c.iWndY, 400);
    EXPECT_EQ(c.iWndWidth, 250);
    EXPECT_EQ(c.iWndHeight, 200);
    // Equals timeAt(25), the time at the window's left edge iWndX.
    EXPECT_EQ(c.i64AnchorTime, 1025u);
    EXPECT_EQ(c.iVisible, 100);
    EXPECT_EQ(c.iDataSize, 1024);
    EXPECT_EQ(l.at(0).title(), "Note 1");
    EXPECT_EQ(l.add(1, 0, 0, 10, 10, 0, timeAt, nullptr), 1);
    // The number in a title is the index plus one. The first argument chooses the kind: 1 makes a
    // picture, which starts without data, while 0 makes a text note with 1024 bytes from the
    // start.
    EXPECT_EQ(l.at(1).title(), "Picture 2");
    EXPECT_EQ(l.at(1).info.iDataSize, 0);
    EXPECT_EQ(l.at(1).info.iColorIdx, 1) << "colour = index";
    for (int k = 2; k < 10; ++k)
        EXPECT_EQ(l.add(0, 0, 0, 1, 1, 0, timeAt, nullptr), k);
    EXPECT_EQ(l.add(0, 0, 0, 1, 1, 0, timeAt, nullptr), -1) << "10 at most";
}

TEST(LaNotes, TitleAndDescriptionLimitsAndRemoval)
{
    LaNoteList l;
    for (int k = 0; k < 3; ++k)
        l.add(0, 0, 0, 1, 1, 0, timeAt, nullptr);
    // Longer input is cut, not refused: 40 characters become 31, and 2000 become 1023 inside a
    // data block that stays 1024 bytes long.
    LaNoteList::setTitle(l.at(0), QString(40, QLatin1Char('t')));
    EXPECT_EQ(l.at(0).title(), QString(31, QLatin1Char('t')));
    LaNoteList::setDescription(l.at(0), QString(2000, QLatin1Char('d')));
    EXPECT_EQ(l.at(0).description(), QString(1023, QLatin1Char('d')));
    EXPECT_EQ(l.at(0).data.size(), 1024);
    ASSERT_TRUE(l.remove(1));
    ASSERT_EQ(l.count(), 2);
    // The title keeps its number 3 although the note now sits at index 1, so neither titles nor
    // indices identify a note across a removal.
    EXPECT_EQ(l.at(1).title(), "Note 3") << "the last note takes the freed slot";
}

TEST(LaNotes, StreamRoundTripWithoutPointers)
{
    LaNoteList l;
    l.add(0, 10, 10, 50, 40, 0, timeAt, nullptr);
    LaNoteList::setDescription(l.at(0), "first line\nsecond line");
    l.add(1, 60, 10, 90, 40, 0, timeAt, nullptr);
    LaNoteList::setPicture(l.at(1), QByteArray("\x89PNG fake bytes", 15));
    l.at(1).info.iPinned = 1;
    l.at(0).info.pData = 0x1234567890ull;   // whatever is in memory never reaches the file
    QByteArray b = written(l);
    // A 4-byte count, then each record directly followed by its data: 136 + 1024 for the text note
    // and 136 + 15 for the picture.
    ASSERT_EQ(b.size(), 4 + 136 + 1024 + 136 + 15);
    // pData lies at offset 128 of the record, behind the count, and must be written as eight zero
    // bytes.
    EXPECT_EQ(b.mid(4 + 128, 8), QByteArray(8, '\0'));
    cBinStream in(&b, QIODevice::ReadOnly);
    LaNoteList back;
    ASSERT_TRUE(back.read(in));
    ASSERT_EQ(back.count(), 2);
    EXPECT_EQ(back.at(0).description(), "first line\nsecond line");
    EXPECT_EQ(back.at(1).data, l.at(1).data);
    EXPECT_EQ(back.at(1).info.iPinned, 1);
    EXPECT_EQ(back.at(0).info.i64EndTime, l.at(0).info.i64EndTime);
}

TEST(LaNotes, DamagedNotesAreRefusedWhole)
{
    LaNoteList l;
    l.add(0, 10, 10, 50, 40, 0, timeAt, nullptr);
    l.add(1, 60, 10, 90, 40, 0, timeAt, nullptr);
    LaNoteList::setPicture(l.at(1), QByteArray(300, 'p'));
    const QByteArray good = written(l);
    // Works on a copy of the valid stream, so each case differs from it in one 4-byte field.
    // Within a record iSize is at offset 0 and iDataSize at 120; the second record starts at 4 +
    // 136 + 1024.
    auto patched = [&](int at, qint32 v) {
        QByteArray b = good;
        std::memcpy(b.data() + at, &v, 4);   // records are raw, in host order
        return b;
    };
    QByteArray count11 = good;
    // Unlike the records, the count is stored with its high byte first, so byte 3 is the low one
    // and 2 becomes 11.
    count11[3] = char(11);
    struct Case {
        const char *what;
        QByteArray bytes;
    } cases[] = {
        {"count 11", count11},
        {"record size", patched(4, 200)},
        {"picture size past the end", patched(4 + 136 + 1024 + 120, 100000)},
        {"text size above 1024", patched(4 + 120, 5000)},
        {"negative data size", patched(4 + 120, -1)},
        {"cut in the picture", good.left(good.size() - 10)},
        {"cut in a record", good.left(50)},
    };
    for (const Case &c : cases) {
        QByteArray b = c.bytes;
        cBinStream in(&b, QIODevice::ReadOnly);
        LaNoteList target;
        // One note is present beforehand. The streams were built from two notes, so a partly
        // applied read would show up as a different count.
        target.add(0, 0, 0, 1, 1, 0, timeAt, nullptr);
        QString error;
        EXPECT_FALSE(target.read(in, &error)) << c.what;
        EXPECT_FALSE(error.isEmpty()) << c.what;
        EXPECT_EQ(target.count(), 1) << c.what << ": nothing half-applied";
    }
}

// The record form kept by the page file's waveform block: records and data
// apart, back into notes; a record whose size fields disagree with its data
// is refused and the list stays as it was.
TEST(LaNotes, RecordFormRoundTripAndDamagedRecords)
{
    LaNoteList l;
    l.add(0, 10, 10, 50, 40, 0, timeAt, nullptr);
    LaNoteList::setTitle(l.at(0), "Start");
    l.add(1, 60, 10, 90, 40, 0, timeAt, nullptr);
    LaNoteList::setPicture(l.at(1), QByteArray(77, 'p'));
    l.at(1).info.pData = 0xdeadbeefull;
    const auto recs = l.records();
    ASSERT_EQ(recs.size(), 2);
    EXPECT_EQ(recs[0].first.size(), 136);
    EXPECT_EQ(recs[1].first.mid(128, 8), QByteArray(8, '\0')) << "no memory reference";
    EXPECT_EQ(recs[1].second.size(), 77);
    LaNoteList back;
    ASSERT_TRUE(back.setRecords(recs));
    ASSERT_EQ(back.count(), 2);
    EXPECT_EQ(back.at(0).title(), "Start");
    EXPECT_EQ(back.at(1).data, QByteArray(77, 'p'));
    EXPECT_EQ(back.at(1).info.i64StartTime, l.at(1).info.i64StartTime);

    // Changes only the announced size at offset 120 and leaves the data as it is, so the two
    // disagree unless the caller adjusts the data too.
    auto withSize = [&](int note, qint32 size) {
        auto r = recs;
        std::memcpy(r[note].first.data() + 120, &size, 4);
        return r;
    };
    // Here the size field and the data agree on 2000, which leaves the 1024-byte limit for text as
    // the only reason to refuse.
    auto longText = withSize(0, 2000);
    longText[0].second = QByteArray(2000, 't');
    auto shortRecord = recs;
    shortRecord[0].first.chop(1);
    auto longData = recs;
    longData[1].second.append("xx");
    // Every one of these records is valid by itself; only their number exceeds the limit of ten.
    QVector<QPair<QByteArray, QByteArray>> eleven;
    for (int i = 0; i < 11; ++i)
        eleven << recs[0];
    const struct {
        const char *what;
        QVector<QPair<QByteArray, QByteArray>> records;
    } cases[] = {
        {"short record", shortRecord},
        {"announces fewer bytes than it holds", longData},
        {"announces more bytes than it holds", withSize(1, 100)},
        {"text above 1024 bytes", longText},
        {"eleven notes", eleven},
    };
    for (const auto &c : cases) {
        LaNoteList target;
        target.add(0, 0, 0, 1, 1, 0, timeAt, nullptr);
        QString error;
        EXPECT_FALSE(target.setRecords(c.records, &error)) << c.what;
        EXPECT_FALSE(error.isEmpty()) << c.what;
        EXPECT_EQ(target.count(), 1) << c.what;
    }
}

TEST(LaNotes, MarkGeometry)
{
    COMMENT_INFO c;
    std::memset(&c, 0, sizeof c);
    c.i64StartTime = 200;
    c.i64EndTime = 600;
    c.iMarkTop = 50;
    c.iMarkHeight = 20;
    // rectangle 100..1099 (W = 1000) showing times 0..1000: 1 pixel per ps
    LaNoteMark m = laNoteMark(c, 0, 1000, -10, 100, 1099, 400);
    // Left edge 100 plus time 200 gives 300, and 100 + 600 gives 700; the anchor x is the middle
    // of the two.
    EXPECT_DOUBLE_EQ(m.xs, 300);
    EXPECT_DOUBLE_EQ(m.xe, 700);
    EXPECT_DOUBLE_EQ(m.anchor.x(), 500);
    EXPECT_DOUBLE_EQ(m.anchor.y(), 50);
    EXPECT_TRUE(m.drawRect);
    // far outside: clamped to 20 % of the width beyond each side, and not drawn
    c.i64StartTime = 5000;
    c.i64EndTime = 9000;
    m = laNoteMark(c, 0, 1000, 0, 100, 1099, 400);
    // Time 5000 would fall on pixel 5100. The limit is the right edge 1099 plus 20 % of the width
    // 1000, which is 1299.
    EXPECT_DOUBLE_EQ(m.xs, 1099 + 200);
    EXPECT_FALSE(m.drawRect);
    // zero width: no rectangle
    c.i64StartTime = c.i64EndTime = 300;
    EXPECT_FALSE(laNoteMark(c, 0, 1000, 0, 100, 1099, 400).drawRect);
}
