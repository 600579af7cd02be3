// A real I2C capture on the demonstration instrument with its trace, in the
// whole main window: the trace pane shows the bus lines and decodes them,
// the ribbon converts the capture into a logic-analyzer page whose lines,
// exported as VCD, sigrok-cli decodes into the addresses and bytes of the
// protocol-analyzer rows; the table exported as CSV reads back with
// python3's csv module.

#include "app/StartPage.h"
#include "app/WYNMainWindow.h"
#include "core/device/DrvLib.h"
#include "la/decode/LaDecodeHandler.h"
#include "la/store/WfmList.h"
#include "la/waveform/ui/WaveformArea.h"
#include "la/window/ui/LaSubWindow.h"
#include "page/ribbon/LaToolBar.h"
#include "pa/framework/PADataModel.h"
#include "pa/framework/PAFilterModel.h"
#include "pa/window/ui/PASubWindow.h"
#include "page/VirtualSubWindow.h"
#include "sim/core/SimDriverControl.h"
#include "support/PaPageFixture.h"
#include "widgets/kVMessageBox.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <functional>

namespace {

QString runTool(const QString &program, const QStringList &args)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return QStringLiteral("FAILED: ") + QString::fromLocal8Bit(p.readAllStandardError());
    return QString::fromLocal8Bit(p.readAllStandardOutput());
}

bool haveTool(const char *name) { return !QStandardPaths::findExecutable(QString::fromLatin1(name)).isEmpty(); }

// One addressed piece of an I2C transaction: "50 Wr FD 12".
QString piece(const QString &address, bool read, const QStringList &bytes)
{
    return (QStringList{address, read ? QStringLiteral("Rd") : QStringLiteral("Wr")} + bytes).join(QLatin1Char(' '));
}

class PaConvertTrace : public PaPageTestBase {
protected:
    void SetUp() override { startWindow("{\"seed\": 4}", WithLaPages); }
    void TearDown() override
    {
        KvBoxResponder::disable();
        closeWindow();
    }
};

} // namespace

TEST_F(PaConvertTrace, TheLinesOfARealCaptureSurviveTheConversion)
{
    PASubWindow *page = openFromStartPage();
    ASSERT_TRUE(page);
    ASSERT_EQ(page->protocolId(), 100u);   // I2C on its port
    page->ribbon()->setIncludeWaveformMode(1, true, true);
    ASSERT_TRUE(captureRows(page, 80));

    // The pane: the decoder row over SCL and SDA rows, decoded on the port's lines.
    WaveformArea *pane = page->waveformArea();
    ASSERT_EQ(pane->labelCount(), 3);
    EXPECT_EQ(pane->label(1).name(), QStringLiteral("SCL"));
    EXPECT_EQ(pane->label(2).name(), QStringLiteral("SDA"));
    EXPECT_EQ(pane->label(1).firstChannel(), 9);
    EXPECT_EQ(pane->label(2).firstChannel(), 10);
    ASSERT_TRUE(waitUntil([&] { return !pane->isDecodeBusy(); }, 20000));
    int inputs = 0;
    const int *map = pane->decoderChannelList(0, &inputs);
    ASSERT_TRUE(map);
    ASSERT_EQ(inputs, 2);
    EXPECT_EQ(map[0], 9);
    EXPECT_EQ(map[1], 10);
    ASSERT_TRUE(pane->decodeHandler(0) && pane->decodeHandler(0)->hasResults());
    const qint64 samples = pane->store()->count();
    ASSERT_GT(samples, 1000);

    // The protocol-analyzer rows as pieces.
    QStringList rows;
    QAbstractItemModel *table = page->proxy();
    for (int r = 0; r < table->rowCount(); ++r) {
        const QString status = table->index(r, 1).data().toString();
        if (status != QLatin1String("Start") && status != QLatin1String("Repeat Start"))
            continue;
        QString address = table->index(r, 2).data().toString().trimmed();
        address.remove(QLatin1Char('*'));
        QStringList bytes = table->index(r, 4).data().toString().split(QLatin1Char(' '), Qt::SkipEmptyParts);
        for (QString &b : bytes)
            b.remove(QLatin1Char('*'));
        rows << piece(address, table->index(r, 3).data().toString() == QLatin1String("Rd"), bytes);
    }
    ASSERT_GT(rows.size(), 20);

    // The table as CSV, read back by python3's csv module: a header and every row.
    const QString csv = folder.file(QStringLiteral("i2c.csv"));
    PATextExportOptions options;
    options.fileName = csv;
    options.csv = true;
    ASSERT_TRUE(page->SaveTableText(options));
    if (haveTool("python3")) {
        const QString out = runTool(
            QStringLiteral("/usr/bin/python3"),
            {QStringLiteral("-c"),
             // A cell is written ="text" (a text for spreadsheets), or "text" when it holds a comma;
             // every header cell, the last one too, is followed by a comma.
             QStringLiteral("import csv, sys\n"
                            "def value(f):\n"
                            "    return f[2:-1].replace('\"\"', '\"') if f.startswith('=\"') and f.endswith('\"') else f\n"
                            "rows = list(csv.reader(open(sys.argv[1], newline='', encoding='utf-8')))\n"
                            "assert rows[0][-1] == '', rows[0]\n"
                            "print(len(rows))\n"
                            "for r in rows[1:]:\n"
                            "    assert len(r) == len(rows[0]) - 1, r\n"
                            "    print('|'.join(value(f) for f in r[1:4]))"),
             csv});
        const QStringList lines = out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        ASSERT_FALSE(lines.isEmpty() || out.startsWith(QLatin1String("FAILED"))) << out.toStdString();
        EXPECT_EQ(lines[0].toInt(), table->rowCount() + 1) << out.left(400).toStdString();
        ASSERT_EQ(lines.size(), table->rowCount() + 1);
        for (int r = 0; r < table->rowCount(); ++r) {
            QStringList cells;
            for (int c = 1; c < 4; ++c)
                cells << table->index(r, c).data().toString().trimmed();
            QStringList read = lines[r + 1].split(QLatin1Char('|'));
            for (QString &t : read)
                t = t.trimmed();
            ASSERT_EQ(read, cells) << "row " << r;
        }
    }

    // Converted through the ribbon: the lines and every sample go along.
    KvBoxResponder::enable();
    page->ribbon()->button("bnCvtToLA")->click();
    ASSERT_TRUE(waitUntil([&] { return pages().size() == 2; }, 20000));
    auto *la = qobject_cast<LaSubWindow *>(virtualPageOf(pages().value(1)));
    ASSERT_TRUE(la);
    EXPECT_TRUE(KvBoxResponder::askedTitles().isEmpty()) << KvBoxResponder::askedTitles().join(',').toStdString();
    WaveformArea *lane = la->waveformArea();
    EXPECT_EQ(lane->store()->count(), samples);
    ASSERT_EQ(lane->labelCount(), 3);
    EXPECT_EQ(lane->label(1).name(), QStringLiteral("SCL"));
    EXPECT_EQ(lane->label(2).name(), QStringLiteral("SDA"));

    // The lines as VCD (Debian's sigrok reads no multi-bit values: the
    // decoder row, exported as one, is left out), decoded by sigrok-cli.
    if (!haveTool("sigrok-cli"))
        GTEST_SKIP() << "sigrok-cli is not installed";
    ASSERT_TRUE(waitUntil([&] { return !lane->isDecodeBusy(); }, 20000));
    lane->onDelLabel(0);
    ASSERT_EQ(lane->labelCount(), 2);
    const QString vcd = folder.file(QStringLiteral("i2c.vcd"));
    ASSERT_TRUE(la->saveVCDFile(vcd, -1, -1, 0));
    const QStringList annotations =
        runTool(QStringLiteral("sigrok-cli"),
                {QStringLiteral("-I"), QStringLiteral("vcd"), QStringLiteral("-i"), vcd, QStringLiteral("-P"),
                 QStringLiteral("i2c:scl=SCL:sda=SDA"), QStringLiteral("-A"),
                 QStringLiteral("i2c=address-read:address-write:data-read:data-write")})
            .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QStringList decoded;
    QString address;
    bool read = false;
    QStringList bytes;
    for (const QString &line : annotations) {
        const QString text = line.section(QStringLiteral(": "), 1);
        if (text.startsWith(QLatin1String("Address"))) {
            if (!address.isEmpty())
                decoded << piece(address, read, bytes);
            read = text.startsWith(QLatin1String("Address read"));
            address = text.section(QStringLiteral(": "), 1).toUpper();
            bytes.clear();
        } else if (text.startsWith(QLatin1String("Data"))) {
            bytes << text.section(QStringLiteral(": "), 1).toUpper();
        }
    }
    if (!address.isEmpty())
        decoded << piece(address, read, bytes);
    // Every piece of the capture, in order (the last may have been cut by the stop).
    ASSERT_GE(decoded.size(), rows.size() - 1) << annotations.mid(0, 20).join('\n').toStdString();
    for (int i = 0; i < rows.size() - 1; ++i)
        ASSERT_EQ(decoded[i].toStdString(), rows[i].toStdString()) << "piece " << i;
}
