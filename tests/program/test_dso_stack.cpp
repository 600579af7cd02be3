// An oscilloscope stacked with the demonstration instrument through the
// generic route, as a new user does it on a logic-analyzer page of the main
// window: the ribbon's "Stack EXT DSO" (pressed) opens "Stack External DSO
// Settings", Tektronix is chosen, Connect and OK are pressed; a trigger on a
// rising SCL edge, Run. The simulated Tektronix is reached through the
// stand-in VISA library and triggered by the analyzer's trigger output (the
// driver's control call). Its four channels become analog rows; the SCL
// channel's threshold crossings lie within one oscilloscope sample of the
// digital SCL row's edges; what the page draws: a row of a channel without
// samples says "No Waveform!!", a scale of 0 draws 1 V per division, the
// caption of 500 mV and position 15, the upward triangle of a zero level
// above the strip. And the same flow in the program run as a process of
// its own, the oscilloscope a pellucast-dsosim beside it that the driver
// tells of the trigger by its control command.

#include "dso/DsoCommandLog.h"
#include "dso/DsoSimRig.h"
#include "dso/ui/DsoActivityDlg.h"
#include "dso/ui/cLaSetDsoStackDlg.h"
#include "la/capture/LaCapture.h"
#include "la/store/WfmList.h"
#include "la/trigger/BasicTrigForm.h"
#include "la/waveform/LaLabelTable.h"
#include "la/waveform/ui/LaRowPainters.h"
#include "la/waveform/ui/WaveformArea.h"
#include "la/window/ui/LaSubWindow.h"
#include "page/ribbon/LaToolBar.h"
#include "sim/core/TrafficScenario.h"
#include "app/WynPageOps.h"
#include "support/LaPageFixture.h"
#include "support/ProgramRun.h"
#include "support/RemoteClient.h"
#include "widgets/kVMessageBox.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QImage>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QProcess>
#include <QUuid>
#include <QLabel>
#include <QPushButton>
#include <QReadLocker>
#include <QSplitter>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace {

using DsoStackV2::DsoChannelWaveform;

class DsoStackPage : public LaPageFixture {
protected:
    void SetUp() override
    {
        LaPageFixture::SetUp();
        dsotest::freshSettings();
        DsoStackV2::resetRouteCacheForTest();
        DsoStackV2::setUseV2(true);
        KvBoxResponder::enable();
    }
    void TearDown() override
    {
        ctl.setDsoTriggerHook(nullptr, nullptr);
        KvBoxResponder::disable();
        LaPageFixture::TearDown();
        DsoStackV2::resetRouteCacheForTest();
    }

    // How many times `text` was drawn into the area's text layer (the
    // recorded picture keeps each text item as UTF-16).
    static int drawnTexts(WaveformArea *area, const QString &text)
    {
        QByteArray needle;
        for (const QChar c : text) {
            needle.append(char(c.unicode() >> 8));
            needle.append(char(c.unicode() & 0xFF));
        }
        const QByteArray data(area->m_textLayer.data(), int(area->m_textLayer.size()));
        int n = 0;
        for (int at = data.indexOf(needle); at >= 0; at = data.indexOf(needle, at + 1))
            ++n;
        return n;
    }
    // Rows of the area of kind "external oscilloscope".
    static std::vector<int> analogRows(WaveformArea *area)
    {
        std::vector<int> rows;
        for (int i = 0; i < area->labelCount(); ++i)
            if (area->label(i).iLabelType == kLaRowExtDso)
                rows.push_back(i);
        return rows;
    }
    // The y range of the row's colour in its strip, right of the zero marker.
    static std::pair<int, int> traceSpan(const QImage &img, WaveformArea *area, int row)
    {
        const int top = area->rowTop(row), h = area->label(row).iHeight;
        const QColor c = laRowColor(area->label(row));
        int lo = -1, hi = -1;
        for (int y = top; y < top + h; ++y)
            for (int x = area->waveRect().left() + 16; x < area->waveRect().right() - 2; ++x)
                if (img.pixelColor(x, y) == c) {
                    lo = lo < 0 ? y : lo;
                    hi = y;
                    break;
                }
        return {lo, hi};
    }
};

TEST_F(DsoStackPage, ACaptureShowsTheOscilloscopesChannelsAlignedWithTheAnalyzer)
{
    dsosim::ScopeOptions o;
    o.brand = dsosim::Tektronix;
    o.recordLength = 10000;
    dsotest::SimRig rig(o);
    ASSERT_TRUE(rig.ok);
    rig.publish({QStringLiteral("USB0::0x0699::0x0408::C044114::INSTR")});
    ASSERT_TRUE(ctl.setDsoTriggerHook(
        [](void *context, const char *trace) { static_cast<dsosim::SimScope *>(context)->fireTrigger(std::string(trace)); },
        rig.scope.get()));

    LaSubWindow *page = openThrough("bnAddLA");
    ASSERT_NE(page, nullptr);
    // A tall page whose waveform takes most of it: every row in view.
    QMdiSubWindow *sub = win->pageArea()->subWindowList().value(0);
    sub->showNormal();
    sub->resize(1400, 1300);
    auto *splitter = page->findChild<QSplitter *>(QStringLiteral("splitter"));
    ASSERT_NE(splitter, nullptr);
    waitUntil([&] { return splitter->sizes().value(0) + splitter->sizes().value(1) >= 900; }, 5000);
    const int total = splitter->sizes().value(0) + splitter->sizes().value(1);
    splitter->setSizes({total - 80, 80});
    emit splitter->splitterMoved(total - 80, 1);
    LaCapture *capture = page->captureEngine();
    WaveformArea *area = page->waveformArea();
    capture->setMemorySize(4 << 20);

    // "Stack EXT DSO" on the demonstration instrument opens the settings.
    QToolButton *stack = page->ribbon()->button("pbConnectDSO");
    ASSERT_TRUE(stack->isEnabled()) << "the demonstration instrument counts as one device";
    QString shownTitle, model;
    QTimer::singleShot(200, [&]() {
        auto *dlg = qobject_cast<cLaSetDsoStackDlg *>(QApplication::activeModalWidget());
        if (!dlg)
            return;
        shownTitle = dlg->windowTitle();
        auto *brand = dlg->findChild<QComboBox *>(QStringLiteral("cbDSOBrand"));
        brand->setCurrentIndex(brand->findText(QStringLiteral("Tektronix")));
        dlg->findChild<QPushButton *>(QStringLiteral("bnDsoConnect"))->click();
        model = dlg->findChild<QLabel *>(QStringLiteral("lbDSOModel"))->text();
        dlg->findChild<QPushButton *>(QStringLiteral("okButton"))->click();
    });
    stack->click();
    EXPECT_EQ(shownTitle, QStringLiteral("Stack External DSO Settings"));
    EXPECT_EQ(model, QStringLiteral("MDO3044"));
    EXPECT_TRUE(KvBoxResponder::asked().isEmpty()) << KvBoxResponder::asked().value(0).text.toStdString();
    ASSERT_TRUE(waitUntil([&] { return capture->isDsoStacked() && analogRows(area).size() == 4; }, 20000));
    EXPECT_TRUE(stack->isChecked());
    EXPECT_EQ(page->ribbon()->findChild<QLabel *>(QStringLiteral("lbDSO_SN"))->text(), capture->dsoIdentity());

    // A trigger on a rising SCL edge: the oscilloscope's record lies in an I2C transaction.
    const int scl = sim::channels::I2cScl;
    capture->setBasicTriggerEditor([&](QObject *, LaBasicTrigSession &s) {
        QList<int> codes;
        for (int c = 0; c < 16; ++c)
            codes << (c == scl ? LaCondRising : LaCondAny);
        quint8 words[256];
        basicFormDefault(words);
        basicFormSetConditions(words, 0, codes);
        buildSingleLevelForm(s.form, words);
        return true;
    });
    capture->setInteractive(true);
    ASSERT_TRUE(capture->on_TriggerSetting(LaTrigSingleLevel));
    // The activity monitor from the ribbon follows the capture's exchanges.
    page->ribbon()->findChild<QPushButton *>(QStringLiteral("bnDsoActivity"))->click();
    auto *monitor = win->findChild<DsoActivityDlg *>(QStringLiteral("DsoActivityMonitor"));
    ASSERT_NE(monitor, nullptr);
    auto *history = monitor->findChild<QTableWidget *>(QStringLiteral("twHistory"));
    ASSERT_NE(history, nullptr);
    const int before = history->rowCount();
    const QString dir = qEnvironmentVariable("PELLUCAST_SCREENSHOT_DIR");
    page->ribbon()->button("bnLaStart")->click();
    bool grabbed = dir.isEmpty();
    ASSERT_TRUE(waitUntil([&] {
        if (!grabbed && page->isCapturing() && history->rowCount() > before) {
            monitor->grab().save(dir + QStringLiteral("/dso_activity.png"));
            sub->grab().save(dir + QStringLiteral("/dso_activity_page.png"));
            grabbed = true;
        }
        return !page->isCapturing();
    }, 90000)) << page->statusHistory().join('|').toStdString();
    EXPECT_GT(history->rowCount(), before) << "the capture's instrument calls";
    EXPECT_EQ(rig.scope->acquisitionState(), 3) << "completed by the analyzer's trigger";

    // Four analog rows, each with its channel's record.
    const std::vector<int> rows = analogRows(area);
    ASSERT_EQ(rows.size(), 4u);
    const QVector<DsoChannelWaveform> records = capture->dsoWaveforms();
    ASSERT_EQ(records.size(), 4);
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(area->label(rows[size_t(k)]).name(), QStringLiteral("EXT DSO CH%1").arg(k + 1));
        EXPECT_EQ(records[k].byteCount, 10000) << k;
    }

    // The digital SCL edges of the store and the analog SCL row's crossings
    // of the mid level, both on the page's time axis: the record's trigger
    // sample sits at the page's trigger.
    std::vector<qint64> digital;
    {
        WFM_LIST *store = area->store();
        QReadLocker lock(&store->rwLock);
        quint16 prev = 0;
        for (qint64 i = 0; i < store->count(); ++i) {
            quint16 s = 0;
            store->readSample(i, &s);
            if (i > 0 && ((s ^ prev) >> scl & 1))
                digital.push_back(qint64(store->timeAt(i)));
            prev = s;
        }
    }
    const DsoChannelWaveform &r = records[0];
    ASSERT_TRUE(area->m_trigValid);
    const qint64 trigger = area->m_trigPos;
    const qint64 dt = r.sampleIntervalPs;
    ASSERT_EQ(dt, 5000) << "the oscilloscope samples at the analyzer's rate";
    const qint64 base = trigger + area->dsoDelay() - qint64(r.triggerIndex) * dt;
    auto volts = [&](qint64 i) { return (r.gain * ((int(uchar(r.samples[int(i)])) - 128) - r.zeroCode) + r.offset) / 1000.0; };
    std::vector<qint64> analog;
    for (qint64 i = 1; i < r.sampleCount(); ++i)
        if ((volts(i - 1) < 1.65) != (volts(i) < 1.65))
            analog.push_back(base + i * dt);
    ASSERT_GT(analog.size(), 4u) << "SCL toggles around the trigger";
    const qint64 from = base + dt, until = base + (r.sampleCount() - 1) * dt;
    const size_t inRecord = size_t(std::count_if(digital.begin(), digital.end(), [&](qint64 t) { return t > from && t < until; }));
    EXPECT_EQ(analog.size(), inRecord) << "one crossing per digital edge";
    for (const qint64 t : analog) {
        const auto near = std::lower_bound(digital.begin(), digital.end(), t - dt);
        ASSERT_TRUE(near != digital.end()) << t;
        EXPECT_LE(std::llabs(*near - t), dt) << "analog crossing at " << t << " ps, digital edge at " << *near;
    }

    // What the page draws, 20 us around the trigger.
    ASSERT_TRUE(area->setTimeDivision(2000000));
    area->setViewStart(quint64(trigger - qint64(area->span() / 2)));
    QImage img = area->renderToImage();
    for (const int row : rows)
        EXPECT_NE(traceSpan(img, area, row).first, -1) << "row " << row << " draws its trace";
    const quint64 divisions[3] = {200000000, 20000000, 2000000};
    if (!dir.isEmpty())
        for (int z = 0; z < 3; ++z) {
            area->setTimeDivision(divisions[z]);
            area->setViewStart(quint64(qMax<qint64>(0, trigger - qint64(area->span() / 2))));
            sub->grab().save(dir + QStringLiteral("/analog_rows_%1.png").arg(z + 1));
        }

    // A row of a channel the oscilloscope has not recorded.
    CHINFO fifth = LaLabelTable::extDsoRecord(5);
    ASSERT_TRUE(area->onAddLabel(&fifth));
    fifth.clear();
    std::vector<int> byChannel(5, -1);   // row of EXT DSO CH1..CH5
    for (const int row : analogRows(area))
        byChannel[size_t(area->label(row).piChList[0] - kLaExtDsoChannelBase)] = row;
    ASSERT_EQ(std::count(byChannel.begin(), byChannel.end(), -1), 0);
    // Scale 0 on the SCL row, 500 mV per division and position 15 on the
    // ramp's row, a zero level six divisions up on the third row.
    CHINFO *table = area->labelTable();
    table[byChannel[0]].i64VoltDiv = 0;
    table[byChannel[1]].i64VoltDiv = 500000;
    table[byChannel[1]].iVoltOffset = 15;
    table[byChannel[2]].iVoltOffset = 60;
    ASSERT_TRUE(area->setTimeDivision(2000000));   // the rows are drawn again
    area->setViewStart(quint64(trigger - qint64(area->span() / 2)));
    img = area->renderToImage();
    if (!dir.isEmpty())
        img.save(dir + QStringLiteral("/analog_rows_edited.png"));
    for (const int row : byChannel)
        ASSERT_LE(area->rowTop(row) + area->label(row).iHeight, area->waveRect().bottom()) << "row " << row << " in view";
    // 1 V per division: SCL's 3.3 V swing spans 3.3 of the strip's eight divisions.
    const std::pair<int, int> swing = traceSpan(img, area, byChannel[0]);
    const int h = area->label(byChannel[0]).iHeight;
    EXPECT_NEAR(swing.second - swing.first, 3.3 * (h - 4) / 8.0, 2.0);
    EXPECT_EQ(drawnTexts(area, QStringLiteral("No Waveform!!")), 1) << "only the fifth row";
    EXPECT_EQ(drawnTexts(area, QStringLiteral("1 V/Div")), 3) << "the SCL row's scale 0 and the two rows left at 1 V";
    EXPECT_EQ(drawnTexts(area, QStringLiteral("500 mV/Div")), 1);
    EXPECT_EQ(drawnTexts(area, QStringLiteral("Offset 1.5 Scale")), 1);
    // The marker in the row's colour (the frame blends the row layer with
    // the stripes a little): inside the upward triangle the pixel is nearer
    // the row's colour than the strip's background, at the middle it is not.
    const auto distance = [](const QColor &a, const QColor &b) {
        return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
    };
    const int top = area->rowTop(byChannel[2]), left = area->waveRect().left();
    const QColor third = laRowColor(area->label(byChannel[2]));
    const QColor background = img.pixelColor(left + 60, top + 4);
    const QColor marker = img.pixelColor(left + 6, top + 4);
    EXPECT_LT(distance(marker, third), distance(marker, background)) << "the upward triangle at the strip's top left";
    const QColor middle = img.pixelColor(left + 3, top + area->label(byChannel[2]).iHeight / 2);
    EXPECT_GT(distance(middle, third), distance(middle, background)) << "no marker at the middle";
}

// The route a new user has, the dedicated one: the ribbon's "Stack EXT DSO",
// Keysight, Connect, OK; the Agilent/Keysight driver opens the simulated
// instrument and the capture shows its four channels as analog rows in the
// simulator's millivolts.
TEST_F(DsoStackPage, TheDefaultRouteShowsAKeysightsAnalogRows)
{
    DsoStackV2::resetRouteCacheForTest();
    dsotest::freshSettings();
    ASSERT_FALSE(DsoStackV2::useV2());
    dsosim::ScopeOptions o;
    o.brand = dsosim::Keysight;
    o.recordLength = 10000;
    o.keysightUnsignedAtStart = true;
    dsotest::SimRig rig(o);
    ASSERT_TRUE(rig.ok);
    rig.publish({QStringLiteral("USB0::0x2A8D::0x1766::MY58150001::INSTR")});
    ASSERT_TRUE(ctl.setDsoTriggerHook(
        [](void *context, const char *trace) { static_cast<dsosim::SimScope *>(context)->fireTrigger(std::string(trace)); },
        rig.scope.get()));
    LaSubWindow *page = openThrough("bnAddLA");
    ASSERT_NE(page, nullptr);
    LaCapture *capture = page->captureEngine();
    WaveformArea *area = page->waveformArea();
    capture->setMemorySize(4 << 20);

    QString model;
    QTimer::singleShot(200, [&]() {
        auto *dlg = qobject_cast<cLaSetDsoStackDlg *>(QApplication::activeModalWidget());
        if (!dlg)
            return;
        auto *brand = dlg->findChild<QComboBox *>(QStringLiteral("cbDSOBrand"));
        brand->setCurrentIndex(brand->findText(QStringLiteral("Keysight")));
        dlg->findChild<QPushButton *>(QStringLiteral("bnDsoConnect"))->click();
        model = dlg->findChild<QLabel *>(QStringLiteral("lbDSOModel"))->text();
        dlg->findChild<QPushButton *>(QStringLiteral("okButton"))->click();
    });
    page->ribbon()->button("pbConnectDSO")->click();
    EXPECT_EQ(model, QStringLiteral("DSO-X 3024T"));
    EXPECT_TRUE(KvBoxResponder::asked().isEmpty()) << KvBoxResponder::asked().value(0).text.toStdString();
    ASSERT_TRUE(waitUntil([&] { return capture->isDsoStacked() && analogRows(area).size() == 4; }, 20000));
    const std::vector<std::string> opened = rig.scope->journal();
    EXPECT_EQ(std::count(opened.begin(), opened.end(), std::string("*idn?")), 2)
        << "the driver's identity query at Connect and the controller's check as it takes the connection over";

    // A trigger on a rising SCL edge.
    capture->setBasicTriggerEditor([&](QObject *, LaBasicTrigSession &s) {
        QList<int> codes;
        for (int c = 0; c < 16; ++c)
            codes << (c == sim::channels::I2cScl ? LaCondRising : LaCondAny);
        quint8 words[256];
        basicFormDefault(words);
        basicFormSetConditions(words, 0, codes);
        buildSingleLevelForm(s.form, words);
        return true;
    });
    capture->setInteractive(true);
    ASSERT_TRUE(capture->on_TriggerSetting(LaTrigSingleLevel));
    page->ribbon()->button("bnLaStart")->click();
    ASSERT_TRUE(waitUntil([&] { return !page->isCapturing(); }, 90000)) << page->statusHistory().join('|').toStdString();
    EXPECT_EQ(rig.scope->acquisitionState(), 3) << "completed by the analyzer's trigger";

    const std::vector<int> rows = analogRows(area);
    ASSERT_EQ(rows.size(), 4u);
    const QVector<DsoChannelWaveform> records = capture->dsoWaveforms();
    ASSERT_EQ(records.size(), 4);
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(area->label(rows[size_t(k)]).name(), QStringLiteral("EXT DSO CH%1").arg(k + 1));
        ASSERT_EQ(records[k].byteCount, 10000) << k;
    }
    // The ramp of channel 2 as the row draws it.
    const DsoChannelWaveform &r = records[1];
    const double step = rig.scope->voltsPerCode(2) * 1000.0;
    for (int i = 0; i < 10000; i += 101)
        EXPECT_NEAR(r.gain * (r.rawAt(i) - 128 - r.zeroCode) + r.offset, rig.scope->sampleVolts(2, i) * 1000.0, step) << i;
}

// ---- the program as a process of its own --------------------------------------

const char kMainWindow[] = "Tavik Pellucast     (Ver:2.2.7, Demo mode)";
const char kDialog[] = "Stack External DSO Settings";

// The oscilloscope and route of one stacked capture in the program.
struct StackRun {
    const char *simBrand;      // pellucast-dsosim --brand
    const char *brandName;     // the settings dialog's row
    const char *resource;      // the instrument in the stand-in VISA table
    const char *route;         // the route variable, null: the default (dedicated)
    const char *readCommand;   // one per channel after the trigger
    const char *driverMark;    // a command only the route's device sends (null: none)
};

class DsoStackProgram : public LaPageFixture {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(QFileInfo::exists(programrun::programPath())) << "build the program first";
        WynPageOps::setFileDialogHook([this](bool, const QString &, const QString &, const QString &) { return setup; });
        LaPageFixture::SetUp();
        // The set-up file the program opens with: a logic-analyzer page with a small memory.
        LaSubWindow *page = openThrough("bnAddLA");
        ASSERT_NE(page, nullptr);
        page->captureEngine()->setMemorySize(4 << 20);
        setup = run.path() + QStringLiteral("/stack setup.PLW");
        page->On_DataChange();
        QMdiSubWindow *sub = win->pageArea()->subWindowList().value(0);
        ASSERT_TRUE(WynPageOps::of(win.get())->onSave_triggered(sub));
        win.reset();
    }
    void TearDown() override
    {
        LaPageFixture::TearDown();
        WynPageOps::setFileDialogHook({});
        if (scope.state() != QProcess::NotRunning) {
            scope.closeWriteChannel();   // the simulator ends when its input closes
            if (!scope.waitForFinished(10000))
                scope.kill();
        }
    }
    QStringList scopeJournal() const
    {
        return QString::fromUtf8(testenv::readFile(journal)).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

    void stackAndCapture(const StackRun &c);

    programrun::RunFolder run;
    QString setup;
    QString journal = run.path() + QStringLiteral("/dsosim.journal");
    QProcess scope;
};

// One stacked capture in the program: the simulated oscilloscope of the
// brand on a framed port of its own, "Stack EXT DSO", the brand, Connect,
// OK; a capture started remotely; every displayed channel read after the
// analyzer's trigger reached the oscilloscope.
void DsoStackProgram::stackAndCapture(const StackRun &c)
{
    scope.start(QFileInfo(programrun::programPath()).absolutePath() + QStringLiteral("/pellucast-dsosim"),
                {QStringLiteral("--brand"), QLatin1String(c.simBrand), QStringLiteral("--journal"), journal});
    ASSERT_TRUE(scope.waitForReadyRead(20000)) << scope.readAllStandardError().constData();
    const QString first = QString::fromUtf8(scope.readLine()).trimmed();
    ASSERT_TRUE(first.startsWith(QLatin1String("port "))) << first.toStdString();
    const QString port = first.mid(5);
    const QString table = run.path() + QStringLiteral("/visa.table");
    ASSERT_TRUE(testenv::writeFile(table, QStringLiteral("%1 framed:127.0.0.1:%2\n").arg(QLatin1String(c.resource), port).toUtf8()));
    const QString settings = run.path() + QStringLiteral("/sim-settings.json");
    ASSERT_TRUE(testenv::writeFile(settings, QStringLiteral("{\"laMemoryPaced\": true, \"dsoTrigger\": \"127.0.0.1:%1\"}\n").arg(port).toUtf8()));

    // "Stack EXT DSO", then the settings: the brand, Connect, OK.
    const QString main = QString::fromLatin1(kMainWindow), dialog = QString::fromLatin1(kDialog);
    const QStringList presses = {main + QStringLiteral("=pbConnectDSO"), dialog + QStringLiteral("=cbDSOBrand>") + QLatin1String(c.brandName),
                                 dialog + QStringLiteral("=bnDsoConnect"), dialog + QStringLiteral("=okButton"),
                                 // The capture is not saved: the question on closing is answered with No.
                                 QStringLiteral("Pellucast=No")};
    const QString key = QStringLiteral("pellucast-dsostack-") + QUuid::createUuid().toString(QUuid::Id128);
    const QString release = run.path() + QStringLiteral("/release");
    QList<QPair<QString, QString>> env = {{QStringLiteral("PELLUCAST_TEST_AUTO_ANSWER"), QStringLiteral("0")},
                                          {QStringLiteral("PELLUCAST_TEST_INSTANCE_KEY"), key},
                                          {QStringLiteral("PELLUCAST_TEST_QUIT_ON_FILE"), release},
                                          {QStringLiteral("PELLUCAST_TEST_PRESS"), presses.join(QLatin1Char(';'))},
                                          {QStringLiteral("PELLUCAST_SIM_SETTINGS"), settings},
                                          {QStringLiteral("PELLUCAST_SIM_VISA"), table}};
    if (c.route)
        env.append({QStringLiteral("VOZIZUVER_EZA_DIDID_U2"), QLatin1String(c.route)});
    QProcess program;
    programrun::startProgram(program, run, programrun::programEnvironment(0, env), {setup});
    ASSERT_TRUE(programrun::waitForLogMessage(run.log(), QStringLiteral("Main window ready"), 60000))
        << programrun::logMessages(run.log()).join(QLatin1Char('\n')).toStdString();
    programrun::RemoteClient client;
    ASSERT_TRUE(client.connectTo(key, 20000));

    // The connection: the identity asked and the channels probed, then a moment for the page.
    QByteArray out;
    ASSERT_TRUE(waitUntil([&] {
        out += program.readAllStandardOutput();
        return programrun::reportLines(out, "pressed").contains(dialog + QStringLiteral("=okButton"));
    }, 60000)) << out.constData();
    EXPECT_TRUE(programrun::reportLines(out, "unpressed").isEmpty()) << out.constData();
    ASSERT_TRUE(waitUntil([&] { return scopeJournal().contains(QStringLiteral("*IDN?"), Qt::CaseInsensitive); }, 20000));
    if (c.driverMark)
        EXPECT_TRUE(scopeJournal().contains(QLatin1String(c.driverMark), Qt::CaseSensitive)) << scopeJournal().join(QLatin1Char('\n')).toStdString();
    QTest::qWait(1500);

    EXPECT_EQ(client.ask(QStringLiteral("*LA:CAPTURE:START")), programrun::remoteStatus(0, 0));
    QStringList phases;
    ASSERT_TRUE(waitUntil([&] {
        const QString st = client.text(QStringLiteral("*LA:CAPTURE:STATUS?"));
        if (phases.isEmpty() || phases.last() != st)
            phases << st;
        return client.text(QStringLiteral("*STB?")) == QLatin1String("1");
    }, 90000)) << phases.join(QLatin1Char('|')).toStdString();
    QTest::qWait(500);   // the simulator's journal is written every 100 ms
    const QStringList j = scopeJournal();
    const int trigger = int(j.indexOf(QStringLiteral("(analyzer trigger)")));
    ASSERT_GE(trigger, 0) << "the driver's control command reached the oscilloscope\n" << j.join(QLatin1Char('\n')).toStdString();
    int reads = 0;
    for (int i = trigger; i < j.size(); ++i)
        reads += j[i].compare(QLatin1String(c.readCommand), Qt::CaseInsensitive) == 0;
    EXPECT_EQ(reads, 4) << "the four channels read after the trigger\n" << j.join(QLatin1Char('\n')).toStdString();

    testenv::writeFile(release, "go");
    const bool ended = programrun::waitForEnd(program, 60000);
    EXPECT_TRUE(ended) << (out + program.readAllStandardOutput()).constData() << "\n"
                       << programrun::logMessages(run.log()).join(QLatin1Char('\n')).toStdString();
}

TEST_F(DsoStackProgram, TheRibbonButtonStacksATektronixWithTheDemonstrationInstrument)
{
    stackAndCapture({"8", "Tektronix", "USB0::0x0699::0x0408::C044114::INSTR", "1", "CURVE?", nullptr});
}

// The route a new user has: the dedicated Agilent/Keysight driver.
TEST_F(DsoStackProgram, TheDefaultRouteStacksAKeysightThroughItsDriver)
{
    stackAndCapture({"5", "Keysight", "USB0::0x2A8D::0x1766::MY58150001::INSTR", nullptr, ":WAVeform:DATA?", ":Acquire:SRATe?"});
}

} // namespace
