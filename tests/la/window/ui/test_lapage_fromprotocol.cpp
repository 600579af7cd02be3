// Whole program: a protocol-analyzer page's waveform pane converted through
// the ribbon's "Convert to LA" button opens as a logic-analyzer page with the
// pane's rows and samples; the file is named after the page in the temporary
// folder.

#include "support/LaPageFixture.h"

#include "app/StartPage.h"
#include "app/WynPageOps.h"
#include "core/settings/EnvSetting.h"
#include "la/store/WfmList.h"
#include "la/waveform/ui/WaveformArea.h"
#include "la/window/ui/LaSubWindow.h"
#include "page/ribbon/LaToolBar.h"
#include "pa/framework/PASearch.h"
#include "pa/framework/ProtocolRegistry.h"
#include "pa/framework/ui/PAWaitStopDlg.h"
#include "pa/window/ui/PAProtocolDlg.h"
#include "pa/window/ui/PASubWindow.h"
#include "page/VirtualSubWindow.h"
#include "widgets/kVMessageBox.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QLineEdit>
#include <QSignalSpy>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTest>
#include <QToolButton>

#include <cstdio>
#include <cstring>

TEST(PaToLaNames, TheConvertedFileIsNamedAfterThePage)
{
    struct Case {
        const char *page;
        const char *file;
    } cases[] = {
        {"/data/i2c run.PLW", "/tmp/x/i2c run(LA).PLW"},
        {"/data/v1.2/bus.1.PLW", "/tmp/x/bus.1(LA).PLW"},
        {"C:\\a.b\\trace", "/tmp/x/trace(LA).PLW"},
        {"untitled2.PLW", "/tmp/x/untitled2(LA).PLW"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(WynPageOps::convertedLaFileName(c.page, "/tmp/x"), QString(c.file)) << c.page;
    EXPECT_EQ(WynPageOps::convertedLaFileName("a.PLW", "/tmp/x/"), QString("/tmp/x/a(LA).PLW"));
}

class PaToLaTest : public LaPageFixture {};

// Two-byte samples 5 ns apart from 5 ns on in the pane's store, in place of
// what it held.
void fillPaneStore(WaveformArea *pane, std::initializer_list<quint16> values)
{
    WFM_LIST *s = pane->store();
    QWriteLocker lock(&s->rwLock);
    if (!s->pTimeList)
        s->resetToRam();
    s->clearEntries();
    s->setWidthForStateBytes(2);
    int i = 0;
    for (quint16 v : values)
        s->append(quint64(5000 * ++i), reinterpret_cast<const quint8 *>(&v), 2);
}

TEST_F(PaToLaTest, TheRibbonConvertsThePaneIntoALogicAnalyzerPage)
{
    registerPaPageFactories();
    auto *button = win->startPage()->findChild<QToolButton *>(QStringLiteral("bnAddPA"));
    ASSERT_NE(button, nullptr);
    button->setVisible(true);
    button->click();
    waitUntil([&] { return !win->pageArea()->subWindowList().isEmpty(); }, 10000);
    auto *pa = qobject_cast<PASubWindow *>(
        virtualPageOf(win->pageArea()->subWindowList(QMdiArea::CreationOrder).value(0)));
    ASSERT_NE(pa, nullptr);
    WaveformArea *pane = pa->waveformArea();
    ASSERT_NE(pane, nullptr);
    fillPaneStore(pane, {0x0003, 0x0001, 0x0002, 0x0003, 0x0000});   // the same as read back below
    while (pane->labelCount() > 0)
        pane->onDelLabel(0);
    for (int c = 0; c < 2; ++c) {
        CHINFO row;
        std::memset(static_cast<void *>(&row), 0, sizeof row);
        row.setName(c == 0 ? QStringLiteral("SCL") : QStringLiteral("SDA"));
        const qint32 ch = c;
        row.setChannels(&ch, 1);
        row.iHeight = 30;
        ASSERT_TRUE(pane->onAddLabel(&row));
        row.clear();
    }

    // With a recorded trace the pane keeps the rows it shows.
    pa->on_IncludeWavefrom(1, false, false);
    QToolButton *convert = pa->ribbon()->button("bnCvtToLA");
    ASSERT_NE(convert, nullptr);
    ASSERT_TRUE(convert->isEnabled());
    // The capture is written behind the wait dialog; the window's loop turns
    // meanwhile (this timer fires in the dialog's loop).
    QString shownText;
    int barMaximum = 0;
    bool cancelShown = true;
    QTimer::singleShot(0, [&] {
        if (auto *dlg = qobject_cast<PAWaitStopDlg *>(QApplication::activeModalWidget())) {
            shownText = dlg->messageLabel()->text();
            barMaximum = dlg->progressBar()->maximum();
            cancelShown = dlg->cancelButton()->isVisible();
        }
    });
    convert->click();
    EXPECT_EQ(shownText, QStringLiteral("Converting Protocol Analyzer to Logic Analyzer..."));
    EXPECT_EQ(barMaximum, 10000);
    EXPECT_FALSE(cancelShown);
    EXPECT_EQ(win->fileJobProgress(), 10000);

    const QList<QMdiSubWindow *> subs = win->pageArea()->subWindowList(QMdiArea::CreationOrder);
    ASSERT_EQ(subs.size(), 2) << "the converted capture opened as a page";
    auto *la = qobject_cast<LaSubWindow *>(virtualPageOf(subs.value(1)));
    ASSERT_NE(la, nullptr);
    EXPECT_TRUE(la->fileError().isEmpty()) << la->fileError().toStdString();
    const QString file = WynPageOps::convertedLaFileName(pa->fileName(), EnvSetting::tempFolder());
    EXPECT_TRUE(QFile::exists(file)) << file.toStdString();
    EXPECT_EQ(la->fileName(), file);
    WaveformArea *b = la->waveformArea();
    ASSERT_EQ(b->labelCount(), 2);
    EXPECT_EQ(b->label(0).name(), QStringLiteral("SCL"));
    EXPECT_EQ(b->label(1).name(), QStringLiteral("SDA"));
    ASSERT_EQ(b->store()->count(), 5);
    const quint16 expected[] = {0x0003, 0x0001, 0x0002, 0x0003, 0x0000};
    for (int i = 0; i < 5; ++i) {
        quint16 v = 0;
        b->store()->readSample(i, &v);
        EXPECT_EQ(b->store()->timeAt(i), quint64(5000 * (i + 1)));
        EXPECT_EQ(v, expected[i]) << i;
    }
}

TEST_F(PaToLaTest, ATargetThatCannotBeWrittenSaysSoAndOpensNoPage)
{
    registerPaPageFactories();
    auto *pa = qobject_cast<PASubWindow *>(openPageThrough("bnAddPA"));
    ASSERT_NE(pa, nullptr);
    fillPaneStore(pa->waveformArea(), {0x0001, 0x0002});
    pa->on_IncludeWavefrom(1, false, false);
    // A folder where the converted file would go: the writer cannot open it.
    const QString file = WynPageOps::convertedLaFileName(pa->fileName(), EnvSetting::tempFolder());
    ASSERT_TRUE(QDir().mkpath(file));
    KvBoxResponder::enable();
    pa->ribbon()->button("bnCvtToLA")->click();
    const QList<KvBoxResponder::Asked> asked = KvBoxResponder::asked();
    KvBoxResponder::disable();
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked[0].text, QStringLiteral("File open error!!"));
    EXPECT_EQ(win->pageArea()->subWindowList().size(), 1);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_TRUE(QFileInfo(file).isDir());
}

TEST(PaToLaMapping, ProtocolsOnTheirPortNameTheirLines)
{
    struct Case {
        qint32 id;
        bool port;
        int code;
        const char *lines;
    } cases[] = {
        {100, true, 9, "SCL,SDA"}, {125, true, 9, "SCL,SDA"}, {100, false, 0, ""},     {102, true, 4, "Tx,Rx"},
        {117, true, 4, "Tx,Rx"},   {104, true, 11, "CAN"},    {112, true, 12, "Tx,Rx"}, {122, true, 13, "Tx,Rx"},
        {126, true, 15, "Aux"},    {103, true, 0, ""},        {0, true, 0, ""},
    };
    for (const Case &c : cases) {
        int code = -1;
        QStringList names{QStringLiteral("stale")};
        PAMappingPorts(c.id, c.port, code, names);
        EXPECT_EQ(code, c.code) << c.id << c.port;
        EXPECT_EQ(names.join(QLatin1Char(',')), QLatin1String(c.lines)) << c.id << c.port;
    }
}

TEST_F(PaToLaTest, WithoutATraceThePaneGetsTheModulesDecodersAndTheSearchRests)
{
    registerPaPageFactories();
    auto *pa = qobject_cast<PASubWindow *>(openPageThrough("bnAddPA"));
    ASSERT_NE(pa, nullptr);
    ASSERT_EQ(pa->includeWaveformMode(), 0);
    WaveformArea *pane = pa->waveformArea();
    ASSERT_NE(pane, nullptr);
    fillPaneStore(pane, {0x0003, 0x0001, 0x0002, 0x0003});
    // The module's own set-up, as the page builds it for the pane.
    PASubWindow::TraceDecoders own;
    ASSERT_TRUE(pa->BuildTraceDecoders(true, true, own));
    ASSERT_GE(own.count, 1);
    const QString firstName = QString::fromLatin1(own.names[0]);
    ASSERT_FALSE(firstName.isEmpty());
    PASubWindow::TraceDecoders none;
    ASSERT_TRUE(pa->BuildTraceDecoders(false, false, none));
    EXPECT_EQ(none.count, 0);

    QSignalSpy messages(pa->search(), &PASearch::sig_ShowFindMsg);
    QSignalSpy requested(pa, &PASubWindow::sig_ConvertLaSave);
    pa->ribbon()->button("bnCvtToLA")->click();
    ASSERT_EQ(requested.count(), 1);
    // The search was asked to break (its message 1).
    bool broke = false;
    for (const QList<QVariant> &m : messages)
        broke = broke || m.value(0).toInt() == 1;
    EXPECT_TRUE(broke);
    // The pane holds the module's decoder rows, not decoding.
    ASSERT_GE(pane->labelCount(), own.count);
    EXPECT_EQ(pane->label(0).name(), QString::fromLatin1(own.display[0]));
    int code = -1;
    QStringList lines;
    PAMappingPorts(pa->protocolId(), own.portFlag, code, lines);
    EXPECT_EQ(pane->mappedPortNames(), lines);

    const QList<QMdiSubWindow *> subs = win->pageArea()->subWindowList(QMdiArea::CreationOrder);
    ASSERT_EQ(subs.size(), 2);
    auto *la = qobject_cast<LaSubWindow *>(virtualPageOf(subs.value(1)));
    ASSERT_NE(la, nullptr);
    ASSERT_GE(la->waveformArea()->labelCount(), own.count);
    EXPECT_EQ(la->waveformArea()->label(0).name(), QString::fromLatin1(own.display[0]));
    EXPECT_EQ(la->waveformArea()->store()->count(), 4);
}

namespace {

// A stand-in module on its dedicated port whose decoder set-ups come in two
// groups: one record first, then two; each names its probe channel 10 + i.
constexpr qint32 kTwoGroupId = 112;
const PAColumnDesc kTwoGroupColumns[] = {PAColumnDesc{1, 2, "Time", 120, 0, {0, 0, 0}},
                                         PAColumnDesc{2, 1, "Info", 100, 0, {0, 0, 0}},
                                         PAColumnDesc{0, 0, "", 0, 0, {0, 0, 0}}};

void registerTwoGroupModule()
{
    ProtocolModuleOps ops = PAOps::Defaults(kTwoGroupId);
    ops.Create = [](PAModuleCtx *ctx, qint32) -> qint32 {
        ctx->columns = new PAColumnList(kTwoGroupColumns);
        return 1;
    };
    ops.PortOption = [](PAModuleCtx *, void *buffer, qint32 capacity) -> bool {
        if (capacity < 2)
            return false;
        static_cast<quint8 *>(buffer)[0] = 1;
        static_cast<quint8 *>(buffer)[1] = 0;
        return true;
    };
    ops.LaConfigBlocks = [](PAModuleCtx *, void *buffer, qint32 capacity, char **names, char *display) -> qint32 {
        static const char *const decoders[] = {"UART", "I2C", "SPI"};
        if (capacity < 3 * kLaDecodeSettingSize)
            return 0;
        for (int i = 0; i < 3; ++i) {
            auto *rec = reinterpret_cast<DecodeDataSetting *>(static_cast<char *>(buffer) + i * kLaDecodeSettingSize);
            std::memset(rec->bytes, 0, sizeof rec->bytes);
            rec->bytes[0] = 1;
            rec->setChannel(0, 10 + i);
            rec->bytes[390] = 1;
            std::strcpy(names[i], decoders[i]);
            std::snprintf(display + 32 * i, 32, "D%d", i);
        }
        return 1 | (2 << 16);
    };
    RegisterProtocolModule(ops);
}

} // namespace

TEST_F(PaToLaTest, TheDecoderGroupsOfAModuleReachThePaneAsAsked)
{
    registerTwoGroupModule();
    registerPaPageFactories();
    auto *pa = qobject_cast<PASubWindow *>(openPageThrough("bnAddPA"));
    ASSERT_NE(pa, nullptr);
    // Chosen in the page's protocol dialog, as a user does.
    QTimer::singleShot(0, [] {
        if (auto *dlg = qobject_cast<PAProtocolDlg *>(QApplication::activeModalWidget())) {
            dlg->selectProtocol(kTwoGroupId);
            dlg->findChild<QPushButton *>(QStringLiteral("okButton"))->click();
        }
    });
    pa->ribbon()->button("bnPaProtocol")->click();
    ASSERT_EQ(pa->protocolId(), kTwoGroupId);
    auto channelOf = [](const PASubWindow::TraceDecoders &d, int i) {
        return reinterpret_cast<const DecodeDataSetting *>(d.records.constData() + i * kLaDecodeSettingSize)->channel(0);
    };
    struct Case {
        bool first, second;
        int count;
        const char *names;      // decoder names in order
        int firstChannel;
        int labelCount;         // byte 1 of the label data: a row for each line the decoders read
    } cases[] = {
        {true, true, 3, "UART,I2C,SPI", 10, 3},
        {true, false, 1, "UART", 10, 1},
        {false, true, 2, "I2C,SPI", 11, 2},
    };
    for (const Case &c : cases) {
        PASubWindow::TraceDecoders d;
        ASSERT_TRUE(pa->BuildTraceDecoders(c.first, c.second, d));
        EXPECT_TRUE(d.portFlag);
        ASSERT_EQ(d.count, c.count) << c.names;
        QStringList names;
        for (int i = 0; i < d.count; ++i)
            names << QString::fromLatin1(d.namePointers[i]);
        EXPECT_EQ(names.join(QLatin1Char(',')), QLatin1String(c.names));
        EXPECT_EQ(channelOf(d, 0), c.firstChannel) << c.names;
        EXPECT_EQ(int(quint8(d.label[1])), c.labelCount);
    }

    // The conversion without a trace: all three set-ups and the port's lines.
    WaveformArea *pane = pa->waveformArea();
    pa->ribbon()->button("bnCvtToLA")->click();
    ASSERT_GE(pane->labelCount(), 3);
    EXPECT_EQ(pane->label(0).name(), QStringLiteral("D0"));
    EXPECT_EQ(pane->label(2).name(), QStringLiteral("D2"));
    EXPECT_EQ(pane->mappedPortNames(), (QStringList{"Tx", "Rx"}));
    EXPECT_EQ(pane->mappedPortBegin(), 12);
}
