// The record table model: time and delta texts, data cells, colours and icons,
// row announcements.

#include "core/settings/EnvSetting.h"
#include "pa/framework/PADataModel.h"
#include "pa/framework/PADetailText.h"
#include "pa/framework/ProtocolRegistry.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

#include <limits>

namespace {

#define COL(kind, fmt, title) PAColumnDesc{kind, fmt, title, 80, 0, {0, 0, 0}}
const PAColumnDesc kCols[] = {COL(1, 2, "Time"),  COL(3, 4, "Data"),   COL(6, 3, "Num"),
                              COL(13, 2, "Char"), COL(2, 1, "Text"), COL(0, 0, "")};

struct ModelFixture {
    explicit ModelFixture(int timeMode = 0)
    {
        EnvSetting::setValue(EnvSetting::DisplayReportTimestamp, timeMode);
        ctx.columns = new PAColumnList(kCols);
        model = std::make_unique<PADataModel>(&ctx, nullptr, nullptr, 0);
        model->SetColumns({"Time", "Data", "Num", "Char", "Text"}, {1, 3, 6, 13, 2});
        model->SetStartTime(QDateTime(QDate(2024, 3, 1), QTime(12, 0, 0)));
    }
    ~ModelFixture() { FreeModule(&ctx); }
    void add(qint64 time, quint8 flags = 15)
    {
        PAReportRecord r;
        r.time = time;
        r.flags = flags;
        r.cells[3] = QStringLiteral("x");
        model->Store()->Append(r);
    }
    QString text(int row, int col, int role = Qt::DisplayRole)
    {
        return model->data(model->index(row, col), role).toString();
    }
    PAModuleCtx ctx;
    std::unique_ptr<PADataModel> model;
};

TEST(ModelTexts, TimeText)
{
    EXPECT_EQ(PADataModel::TimeText(5500000), QStringLiteral("0.000.005.500"));
    const qint64 t = ((3600LL + 2 * 60 + 3) * 1000000000LL + 4005006) * 1000;
    EXPECT_EQ(PADataModel::TimeText(t), QStringLiteral("1:02:03.004.005.006"));
    EXPECT_EQ(PADataModel::TimeText(qint64(75) * 1000000000000LL), QStringLiteral("1:15.000.000.000"));
}

TEST(ModelTexts, DeltaText)
{
    const struct { qint64 d; const char *text; } cases[] = {
        {0, " 000.000ns"},          {999999, " 999.000ns"},       {1000000, " 001.000us"},
        {1234567, " 001.234us"},    {2500000000000LL, " 002.500s"}, {3000000000LL, " 003.000ms"},
        {1234000000000000LL, " 1234.00s"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(PADataModel::DeltaText(10, 10 + c.d), QString::fromLatin1(c.text)) << c.d;
    EXPECT_EQ(PADataModel::DeltaText(PANoTime, 5), QStringLiteral(" 0"));
    EXPECT_EQ(PADataModel::DeltaText(10, 5), QString());
    EXPECT_EQ(PADataModel::DeltaText(0, 1234567, true), QStringLiteral(" 1234.000ns"));
    // Rows of a file may lie at any times: the span is whole, not wrapped.
    const qint64 most = std::numeric_limits<qint64>::max();
    EXPECT_EQ(PADataModel::DeltaText(-most, most), QStringLiteral(" 18446744.07s"));
    EXPECT_EQ(PADataModel::DeltaText(-2, most), QStringLiteral(" 9223372.03s"));
}

TEST(ModelTexts, WallClock)
{
    const QDateTime start(QDate(2024, 3, 1), QTime(23, 59, 59, 999));
    QString date, time;
    PADataModel::WallClockText(start, 1234567, 1, false, date, time);
    EXPECT_EQ(time, QStringLiteral("23:59:59.999.001.234"));
    EXPECT_TRUE(date.isEmpty());
    PADataModel::WallClockText(start, 2000000000, 1, false, date, time);   // 2 ms later: next day
    EXPECT_EQ(date, QStringLiteral(" (Mar-02-2024)"));
}

TEST(Model, ElapsedTimeAndDelta)
{
    ModelFixture f(0);
    f.add(1500000);
    f.add(3500000);
    f.add(2000000);   // earlier than the row before: no time text
    emit f.model->UpdateUI();
    EXPECT_EQ(f.model->rowCount(), 3);
    EXPECT_EQ(f.text(0, 0), QStringLiteral("0.000.001.500"));
    EXPECT_EQ(f.text(1, 0), QStringLiteral("0.000.003.500 002.000us"));
    EXPECT_FALSE(f.model->data(f.model->index(2, 0)).isValid());
    EXPECT_EQ(f.text(1, 0, PARoleRaw), QStringLiteral("3500000"));
}

TEST(Model, BeginAtZeroAndSampleCount)
{
    ModelFixture f(3);
    f.add(5000);
    f.add(9000);
    f.add(12000);
    emit f.model->UpdateUI();
    EXPECT_EQ(f.text(0, 0), QStringLiteral("0.000.000.005"));
    EXPECT_FALSE(f.model->data(f.model->index(1, 0)).isValid());
    EXPECT_EQ(f.text(2, 0), QStringLiteral("0.000.000.003 003.000ns"));

    ModelFixture g(2);
    g.add(777);
    emit g.model->UpdateUI();
    EXPECT_EQ(g.text(0, 0), QStringLiteral("777"));
}

TEST(Model, WallClockRows)
{
    ModelFixture f(1);
    f.add(0);
    f.add(1000000000);   // 1 ms
    emit f.model->UpdateUI();
    EXPECT_EQ(f.text(0, 0), QStringLiteral("12:00:00.000.000.000 (Mar-01-2024)"));
    EXPECT_EQ(f.text(1, 0), QStringLiteral("12:00:00.001.000.000 001.000ms (Mar-01-2024)"));
}

TEST(Model, ANoteAtTheEndGivesNoDatesInsideOneDay)
{
    // The rows of one day and a capture's closing note (a row without a time)
    // last: the date shows on the first rows only. A capture that runs past
    // midnight shows it on every 20th row as well.
    struct Case {
        qint64 step;   // picoseconds between rows
        bool dates;    // every 20th row carries the date
    };
    const Case cases[] = {{1000000000LL, false}, {3600LL * 1000000000000LL, true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.step);
        ModelFixture f(1);
        for (int i = 0; i < 45; ++i)
            f.add(i * c.step);
        f.add(PANoTime);
        emit f.model->UpdateUI();
        EXPECT_TRUE(f.text(1, 0).endsWith(QStringLiteral("-2024)"))) << f.text(1, 0).toStdString();
        for (int r : {20, 40})
            EXPECT_EQ(f.text(r, 0).endsWith(QStringLiteral("-2024)")), c.dates) << r << " " << f.text(r, 0).toStdString();
        EXPECT_FALSE(f.text(21, 0).endsWith(QStringLiteral("-2024)")));
    }
}

TEST(Model, DataCells)
{
    ModelFixture f;
    PAReportRecord r;
    QByteArray forty(1, '\x01');
    for (int i = 0; i < 40; ++i)
        forty.append(char(i));
    r.cells[0] = forty;
    r.cells[1] = 0x073C;
    r.cells[2] = 0x41;
    f.model->Store()->Append(r);
    r.cells[0] = QByteArray::fromHex("02AABB0104");
    f.model->Store()->Append(r);
    r.cells[0] = QByteArray::fromHex("04112233");
    f.model->Store()->Append(r);
    r.cells[0] = QByteArray();
    f.model->Store()->Append(r);
    emit f.model->UpdateUI();

    EXPECT_EQ(f.text(0, 1), QStringLiteral("00 01 02 03 04 05 06 07..."));
    f.model->SetByteLimit(0);
    const QString all = f.text(0, 1);
    EXPECT_TRUE(all.startsWith(QStringLiteral("00 01 02 03 04 05 06 07   08 ")));
    EXPECT_TRUE(all.contains(QStringLiteral("1F \n20 ")));
    EXPECT_EQ(f.text(1, 1), QStringLiteral("AA* BB] "));
    EXPECT_EQ(f.text(2, 1), QStringLiteral("11 "));
    EXPECT_EQ(f.text(3, 1), QStringLiteral("Exception"));
    EXPECT_EQ(f.text(0, 2), QStringLiteral("[3C*] "));
    EXPECT_EQ(f.text(0, 3), QStringLiteral("A "));
    EXPECT_TRUE(f.text(1, 1, PARoleDetail).contains(QStringLiteral("[Raw Data]")));
}

TEST(Model, ColoursAndIcons)
{
    ModelFixture f;
    f.add(0, 15);
    f.add(1, 15);
    f.add(2, 0x80 | 3);
    f.add(3, 0x10 | 3);
    emit f.model->UpdateUI();
    EXPECT_EQ(f.model->data(f.model->index(0, 1), Qt::BackgroundRole).value<QColor>(), QColor(208, 238, 238));
    EXPECT_EQ(f.model->data(f.model->index(1, 1), Qt::BackgroundRole).value<QColor>(), QColor(220, 242, 242));
    EXPECT_EQ(f.model->data(f.model->index(2, 1), Qt::BackgroundRole).value<QColor>(), QColor(204, 255, 204));
    EXPECT_EQ(f.model->data(f.model->index(3, 0), Qt::BackgroundRole).value<QColor>(), QColor(220, 242, 242));
    EXPECT_EQ(f.model->data(f.model->index(3, 4), Qt::BackgroundRole).value<QColor>(), QColor(204, 255, 204));

    const QPixmap plain = f.model->data(f.model->index(0, 0), Qt::DecorationRole).value<QPixmap>();
    const QPixmap trig = f.model->data(f.model->index(2, 0), Qt::DecorationRole).value<QPixmap>();
    EXPECT_EQ(plain.size(), QSize(48, 16));
    EXPECT_TRUE(plain.toImage().pixelColor(40, 8).alpha() == 0);
    EXPECT_NE(trig.toImage(), plain.toImage());
    const QVector<qint64> marks{1};
    f.model->SetBookmarks(&marks);
    EXPECT_NE(f.model->data(f.model->index(1, 0), Qt::DecorationRole).value<QPixmap>().toImage(), plain.toImage());
}

TEST(Model, RowAnnouncementsAndTimeLookup)
{
    ModelFixture f;
    QSignalSpy inserted(f.model.get(), &QAbstractItemModel::rowsInserted);
    EXPECT_EQ(f.model->FindRowByTime(5), -1);
    f.add(10);
    f.add(20);
    f.add(30);
    EXPECT_EQ(f.model->rowCount(), 0);
    emit f.model->UpdateUI();
    EXPECT_EQ(f.model->rowCount(), 3);
    ASSERT_EQ(inserted.count(), 1);
    emit f.model->UpdateUI();
    EXPECT_EQ(inserted.count(), 1);
    EXPECT_EQ(f.model->FindRowByTime(25), 1);
    EXPECT_EQ(f.model->FindRowByTime(30), 2);
    EXPECT_EQ(f.model->FindRowByTime(5), -1);
    f.model->SetRowAnnouncements(false);
    f.add(40);
    emit f.model->UpdateUI();
    EXPECT_EQ(f.model->rowCount(), 3);
    f.model->ClearRows();
    EXPECT_EQ(f.model->rowCount(), 0);
    EXPECT_EQ(f.model->LockedRowCount(), 0);
}

TEST(DetailText, HexDump)
{
    QByteArray twenty;
    for (int i = 0; i < 20; ++i)
        twenty.append(char('A' + i));
    const QString dump = FormatHexDumpHtml(twenty, 16, 0, QStringLiteral("T"), true, 0);
    EXPECT_TRUE(dump.startsWith(QStringLiteral("\nT\n")));
    EXPECT_TRUE(dump.contains(QStringLiteral("00h ")));
    EXPECT_TRUE(dump.contains(QStringLiteral("10h ")));
    EXPECT_TRUE(dump.contains(QStringLiteral("54 ") + QString(12 * 3, QLatin1Char(' ')) + QStringLiteral(" &#81;")));
    EXPECT_FALSE(dump.endsWith(QStringLiteral(".\n.\n.")));

    // A single byte's offset still has its digit.
    const QString one = FormatHexDumpHtml(QByteArray(1, 'x'), 16, 0, QString(), false, 0);
    EXPECT_TRUE(one.contains(QStringLiteral("<b>0h </b>"))) << one.toStdString();
    EXPECT_TRUE(one.contains(QStringLiteral("<b>    0 "))) << one.toStdString();

    const QString bs = FormatHexDumpHtml(QByteArray("\\n"), 16, 0, QString(), true, 0);
    EXPECT_TRUE(bs.contains(QStringLiteral("&#92;&#92&#110;")));

    EnvSetting::setValue(EnvSetting::DetailReportByteNumbers, 0);
    const QString cut = FormatHexDumpHtml(QByteArray(3000, 'a'), 16, 0, QString(), false, 0);
    EXPECT_TRUE(cut.endsWith(QStringLiteral(".\n.\n.")));
    EXPECT_EQ(cut.count(QStringLiteral("h </b>")), 1024 / 16);
    EnvSetting::setValue(EnvSetting::DetailReportByteNumbers, 2);
    EXPECT_EQ(FormatHexDumpHtml(QByteArray(40, 'a'), 0, 0, QString(), false, 0),
              FormatHexDumpHtml(QByteArray(40, 'a'), 40, 0, QString(), false, 0));
    EXPECT_TRUE(FormatHexDumpHtml(QByteArray(), 16, 0, QString(), true, 0).isEmpty());
    EXPECT_EQ(ToColorSpanHtml(QStringLiteral("x"), QColor(1, 2, 255)), QStringLiteral("<span style=\"color:#0102FF;\">x</span>"));
}

} // namespace
