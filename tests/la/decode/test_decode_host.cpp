// The decode host: a misbehaving plug-in gives errors on its row and never a
// crash; decodes are cancellable without blocking the GUI thread; groups,
// settings records and the configuration dialog.

#include "la/decode/DecodeTestKit.h"
#include "la/decode/PluginChecks.h"

#include "core/storage/cBinStream.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QBuffer>
#include <QDialog>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <QtTest/QTest>

#include <cstring>
#include <functional>

namespace {

// At 10 MHz one sample lasts 100000 ps, the same period smallStore() uses for its times. Tests
// that attach that store with another rate get other sample indices from it.
constexpr quint64 kRate = 10000000;

// A function and not a constant, because applicationDirPath() needs the application object, which
// does not exist yet while statics are being initialised.
QString misbehaving() { return QCoreApplication::applicationDirPath() + QStringLiteral("/simtest/plugin/x64/Misbehaving.so"); }

// A small store: channel 0 toggling every 10 samples for 1000 samples.
void smallStore(WFM_LIST &store)
{
    dtk::Wave w;
    w.initial[0] = 0;
    // Starts at 1 because the level at sample 0 comes from w.initial. The last change is at sample
    // 990 and leaves the channel high; fillStore() then closes the store 1000 samples after the
    // wave's end, at sample 1991.
    for (int i = 1; i < 100; ++i)
        w.set(quint64(i) * 10, 0, i & 1);
    dtk::fillStore(store, w, 100000);
}

// Tells the misbehaving plug-in what to do through its ordinary settings: aux[0] picks the fault
// and aux[1] carries its figure. The context is copied, changed and handed back whole, so the
// other settings stay as they were. The tests call it after loadPlugin() and before the decode
// starts.
void setFault(LaDecodeHandler &h, int fault, int figure = 0)
{
    LaDecoderContext c = h.context();
    c.aux[0] = fault;
    c.aux[1] = figure;
    h.copySettingsFrom(c);
}

// An error and kept results do not exclude each other: the unterminated text reports an error and
// still keeps its 10 results, while a refused result array leaves 0.
struct FaultCase {
    const char *name;
    int fault;
    int figure;
    const char *error;   // part of the row's error text ("" = none)
    qint64 results;      // results kept
};

} // namespace

TEST(DecodeHost, MisbehavingDecoderResultsGiveAnErrorOnItsRow)
{
    WFM_LIST store;
    smallStore(store);
    const FaultCase cases[] = {
        {"well behaved", 0, 0, "", 10},
        {"many results at one index", 1, 100000, "", 100000},
        {"null arrays", 2, 0, "without result arrays", 0},
        {"count beyond the arrays", 3, 0, "1048576 results for arrays of 2", 0},
        {"throws", 6, 0, "Decoder Exception(bad input at sample 7)", 0},
        {"throws something else", 10, 0, "Decoder Exception(Unknown)", 0},
        {"index beyond the capture", 8, 0, "beyond the capture", 0},
        {"indices going backwards", 11, 0, "before the one ahead of it", 0},
        {"unterminated text", 9, 0, "does not end inside its 128-byte buffer", 10},
        {"garbage report", 12, 0, "", 1},
    };
    for (const FaultCase &c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh handler for each case, so that no error text or result of the case before can
        // satisfy the checks.
        LaDecodeHandler h;
        ASSERT_TRUE(h.loadPlugin(misbehaving())) << h.errorText().toStdString();
        setFault(h, c.fault, c.figure);
        h.attachCapture(&store, 0, kRate, 0, 0);
        // A spy records signals from its creation on, so it has to exist before the decode starts.
        QSignalSpy errors(&h, &LaDecodeHandler::sig_Exception);
        // Must be true for the faulty cases as well: a decode that fails still has to announce its
        // end, or the row would wait for a result without end.
        ASSERT_TRUE(dtk::decode(h));
        EXPECT_EQ(h.resultCount(), c.results);
        if (*c.error) {
            EXPECT_TRUE(h.errorText().contains(QLatin1String(c.error))) << h.errorText().toStdString();
            EXPECT_GE(errors.count(), 1);
        } else {
            EXPECT_TRUE(h.errorText().isEmpty()) << h.errorText().toStdString();
        }
        // The row still answers the view: texts, ranges, exports and the report.
        const QVector<LA_DECODE_DATA> &texts = h.textsInRange(0, 100000000);
        // Texts may be fewer than results, since results at one index are grouped. The lower bound
        // of 1 tolerates a single text on a row that kept no results.
        EXPECT_LE(texts.size(), qMax<qint64>(c.results, 1));
        LaDecodeExportRecord rec;
        // The null call puts the export back to its start; the calls after it deliver one record
        // each until they return false.
        h.nextExportText(nullptr);
        int exported = 0;
        // The cap ends the loop if the export fails to finish. It has to stay above 100000, the
        // largest result count in the table.
        while (h.nextExportText(&rec) && exported < 200000)
            ++exported;
        ASSERT_NE(h.reportModel(), nullptr);
        // The cells are read without comparing them. For the garbage report the point is that the
        // model can be walked from end to end.
        for (int r = 0; r < h.reportModel()->rowCount(); ++r)
            for (int col = 0; col < h.reportModel()->columnCount(); ++col)
                h.reportModel()->data(h.reportModel()->index(r, col));
    }
}

TEST(DecodeHost, ManyResultsAtOneIndexAreGroupedByThirtyOne)
{
    WFM_LIST store;
    smallStore(store);
    LaDecodeHandler h;
    ASSERT_TRUE(h.loadPlugin(misbehaving()));
    setFault(h, 1, 40);
    h.attachCapture(&store, 0, kRate, 0, 0);
    ASSERT_TRUE(dtk::decode(h));
    ASSERT_EQ(h.resultFlagCount(), 40);
    // The low five bits of a flag hold the size of the group, so 31 is the most a group can have.
    // With 40 results, entries 0 to 30 carry 31 and entries 31 to 39 carry the remaining 9.
    for (int i = 0; i < 40; ++i)
        EXPECT_EQ(h.resultFlags()[i] & 0x1F, i < 31 ? 31 : 9) << i;
    // The window shows two groups, and the export gives two records, the first
    // ending where the second starts.
    const QVector<LA_DECODE_DATA> texts = h.textsInRange(0, 10000000);
    ASSERT_EQ(texts.size(), 2);
    // The text names the group's first result and its size: the first group starts at result 0
    // with 31 members, the second at result 31 with 9.
    EXPECT_EQ(texts[0].text, QStringLiteral("v0x31"));
    EXPECT_EQ(texts[1].text, QStringLiteral("v31x9"));
    LaDecodeExportRecord a, b, c;
    ASSERT_TRUE(h.nextExportText(nullptr));
    ASSERT_TRUE(h.nextExportText(&a));
    ASSERT_TRUE(h.nextExportText(&b));
    EXPECT_FALSE(h.nextExportText(&c));
    EXPECT_EQ(a.endPs, b.startPs);
    EXPECT_STREQ(a.text, "v0x31");
}

TEST(DecodeHost, BrokenDrawingListsGiveAnErrorAndAreReleased)
{
    WFM_LIST store;
    smallStore(store);
    QImage image(400, 40, QImage::Format_RGB32);
    const struct {
        const char *name;
        int fault;
        const char *error;
    } cases[] = {
        {"too many items", 4, "136072 drawing items for 131072 slots"},
        {"over-long text, bad polyline and opcode", 5, "drawing text 0 is 100000 bytes for a buffer of 1024"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        LaDecodeHandler h;
        ASSERT_TRUE(h.loadPlugin(misbehaving()));
        setFault(h, c.fault);
        h.attachCapture(&store, 0, kRate, 0, 0);
        ASSERT_TRUE(dtk::decode(h));
        QPainter p(&image);
        // The decode itself succeeds with these faults. The drawing list is asked for when the row
        // is painted, so the error can be looked for only after this call.
        h.paintResults(&p, 0, 0, 400, 40, 0, 100000000);
        EXPECT_TRUE(h.errorText().contains(QLatin1String(c.error))) << h.errorText().toStdString();
    }
}

TEST(DecodeHost, DrawingListChecksEachItem)
{
    decodecheck::DrawList list;
    // Static so that the lambda below can count without capturing: a lambda with a capture does
    // not convert to a plain function pointer such as an item's destroy entry.
    static int destroyed = 0;
    // Set again here because a static keeps its value when the test is run repeatedly in one
    // process.
    destroyed = 0;
    auto destroy = [](LaDrawItem *item) {
        ++destroyed;
        // Matches the calloc() that makes the items below. Whoever allocates an item also supplies
        // its release, so the list need not know the allocator.
        std::free(item);
    };
    // The zeroed memory leaves each field not set below as null or 0; for the pen item further
    // down that missing object is the fault being tested.
    LaDrawPolylinesItem *p = static_cast<LaDrawPolylinesItem *>(std::calloc(1, sizeof(LaDrawPolylinesItem)));
    p->head.destroy = destroy;
    p->head.opcode = LA_DRAW_POLYLINES;
    static const int32_t pts[] = {0, 0, 10, 10};
    static const int32_t counts[] = {2, 5};   // the second polyline runs past the points held
    p->points = pts;
    p->counts = counts;
    p->polylineCount = -1;
    list.list()->items[0] = &p->head;
    LaDrawSetPenItem *pen = static_cast<LaDrawSetPenItem *>(std::calloc(1, sizeof(LaDrawSetPenItem)));
    pen->head.destroy = destroy;
    pen->head.opcode = LA_DRAW_SET_PEN;   // no pen object
    list.list()->items[1] = &pen->head;
    // The items are put into the slots directly, so the count has to be set by hand for paint()
    // and release() to see them.
    list.list()->count = 2;
    QString error;
    QImage image(100, 20, QImage::Format_RGB32);
    QPainter painter(&image);
    list.paint(&painter, 0, 1.0, 0, &error);
    // Both items are bad, and the message about the first one must still be there after the second
    // has been met.
    EXPECT_TRUE(error.contains(QStringLiteral("bad polylines"))) << error.toStdString();
    list.release();
    // Refusing to draw an item does not free it: both are destroyed by release(), which also sets
    // the count back to 0.
    EXPECT_EQ(destroyed, 2);
    EXPECT_EQ(list.list()->count, 0);
}

TEST(DecodeHost, ResultChecksTable)
{
    const int32_t v[] = {1, 2, 3};
    // Equal neighbours are allowed, so 5, 5 passes while 5, 4 in the next array is refused.
    const uint64_t ok[] = {1, 5, 5};
    const uint64_t back[] = {1, 5, 4};
    const uint64_t far[] = {1, 5, 100};
    EXPECT_TRUE(decodecheck::checkResults(3, v, ok, 3, 10).isEmpty());
    // Null arrays are fine as long as there are no results to read from them; with a count of 3 a
    // null array is refused below.
    EXPECT_TRUE(decodecheck::checkResults(0, nullptr, nullptr, 0, 10).isEmpty());
    EXPECT_FALSE(decodecheck::checkResults(-1, v, ok, 3, 10).isEmpty());
    // Three results reported for arrays of two: the count is checked against the capacity and not
    // just against null.
    EXPECT_FALSE(decodecheck::checkResults(3, v, ok, 2, 10).isEmpty());
    EXPECT_FALSE(decodecheck::checkResults(3, nullptr, ok, 3, 10).isEmpty());
    EXPECT_FALSE(decodecheck::checkResults(3, v, back, 3, 10).isEmpty());
    EXPECT_FALSE(decodecheck::checkResults(3, v, far, 3, 10).isEmpty());
}

TEST(DecodeHost, ADecoderThatIgnoresItsStopFlagNeverBlocksTheGuiThread)
{
    WFM_LIST store;
    smallStore(store);
    LaDecodeHandler stuck;
    ASSERT_TRUE(stuck.loadPlugin(misbehaving()));
    setFault(stuck, 7, 3000);
    stuck.attachCapture(&store, 0, kRate, 0, 0);
    ASSERT_TRUE(stuck.startDecode());
    // Gives the decode time to get into the plug-in; an abort before that would not meet a decoder
    // that ignores its stop flag.
    QThread::msleep(100);
    QElapsedTimer t;
    t.start();
    stuck.abortDecode(300);
    // The limit lies well above the 300 allowed to the abort, to leave room for a busy machine,
    // and below the 3000 passed to the fault.
    EXPECT_LT(t.elapsed(), 1500);
    EXPECT_FALSE(stuck.isRunning());
    EXPECT_TRUE(stuck.errorText().contains(QStringLiteral("did not stop"))) << stuck.errorText().toStdString();
    EXPECT_EQ(stuck.resultCount(), 0);
    // Other rows decode once the stuck decoder gives the decode lock back.
    LaDecodeHandler good;
    ASSERT_TRUE(good.loadPlugin(misbehaving()));
    setFault(good, 0);
    good.attachCapture(&store, 0, kRate, 0, 0);
    // Waiting here runs the event loop, so anything the abandoned decode still posts is delivered
    // before its result count is checked again below.
    ASSERT_TRUE(dtk::decode(good, 20000));
    EXPECT_EQ(good.resultCount(), 10);
    EXPECT_EQ(stuck.resultCount(), 0);   // the abandoned decode's results never arrive
}

TEST(DecodeHost, ALongDecodeIsCancelledPromptly)
{
    // 200 s of 115200-baud characters at 10 MHz: seconds of work for the decoder.
    WFM_LIST store;
    store.resetToRam();
    store.clearEntries();
    quint64 t = 0;
    // Bit 2 is the data line, starting high; the XOR in the loop toggles that channel alone.
    quint16 s = 4;
    store.append(0, reinterpret_cast<const quint8 *>(&s), 2);
    for (int i = 0; i < 3000000; ++i) {
        // 10 MHz / 115200 baud is about 87 samples per bit, at 100000 ps each. The factor runs 1,
        // 2, 3, so the level changes after one to three bit times and the decoder gets varied
        // characters.
        t += 87 * 100000 * (1 + i % 3);
        s ^= 4;
        store.append(t, reinterpret_cast<const quint8 *>(&s), 2);
    }
    LaDecodeHandler h;
    ASSERT_TRUE(h.loadPlugin(dtk::pluginPath("Uart.so")));
    // Also marks the row as configured. Without it startDecode() would first open the decoder's
    // dialog and block the test.
    h.applyDefaultSettings();
    h.attachCapture(&store, 0, kRate, 0, 0);
    QSignalSpy ready(&h, &LaDecodeHandler::sig_resultReady);
    ASSERT_TRUE(h.startDecode());
    QThread::msleep(20);
    QElapsedTimer timer;
    timer.start();
    h.abortDecode();
    EXPECT_LT(timer.elapsed(), 2000);
    EXPECT_FALSE(h.isRunning());
    // A cancel that the decoder obeys is no error, unlike the decoder above that had to be
    // abandoned.
    EXPECT_TRUE(h.errorText().isEmpty()) << h.errorText().toStdString();
    // Runs the event loop, so that a result signal still queued from the cancelled decode would be
    // counted by the spy.
    QTest::qWait(50);
    EXPECT_EQ(ready.count(), 0);
    EXPECT_EQ(h.resultCount(), 0);
}

TEST(DecodeHost, SettingsRecordSurvivesSaveAndLoadPerVersion)
{
    LaDecodeHandler h;
    ASSERT_TRUE(h.loadPlugin(dtk::pluginPath("Uart.so")));
    h.applyDefaultSettings();
    h.context().aux[0] = 9600;
    h.context().channelMap[0] = 7;
    h.context().inputsInUse = 1;
    h.context().options = 0x8004;
    h.context().rowWord = -3;
    h.context().sampleRate = 5000000;
    const struct {
        int version;
        quint32 inputs;
        quint32 options;
        int bytes;
    } cases[] = {{101, 0, 0, 2 + 8 + 128 + 1024}, {104, 1, 0, 2 + 8 + 128 + 1024 + 8}, {105, 1, 0x8004, 2 + 8 + 128 + 1024 + 12}};
    // The record grows with the version: 101 has 1162 bytes, 104 adds 8 and carries inputsInUse,
    // 105 adds 4 more for the options. A field the version lacks reads back as 0, though the
    // handler being saved has it set. The 128 and 1024 bytes are the 32 aux values and 256 channel
    // entries of 4 bytes.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.version);
        QByteArray bytes;
        {
            // The inner scope ends the writer before the bytes are measured and opened again for
            // reading.
            cBinStream out(&bytes, QIODevice::WriteOnly);
            h.saveSettings(out, c.version);
            out.finish();
        }
        EXPECT_EQ(bytes.size(), c.bytes);
        LaDecodeHandler other;
        cBinStream in(&bytes, QIODevice::ReadOnly);
        ASSERT_TRUE(other.loadSettings(in, c.version));
        // Settings restored from a file keep the decoder configured across the library load.
        ASSERT_TRUE(other.loadPlugin(dtk::pluginPath("Uart.so")));
        EXPECT_TRUE(other.isConfigured());
        EXPECT_EQ(other.context().aux[0], 9600);
        EXPECT_EQ(other.context().channelMap[0], 7);
        EXPECT_EQ(other.context().rowWord, -3);
        EXPECT_EQ(other.context().sampleRate, 5000000);
        EXPECT_EQ(other.context().inputsInUse, c.inputs);
        EXPECT_EQ(other.context().options, c.options);
    }
    // A truncated record is refused and changes nothing.
    QByteArray shortRecord(100, '\0');
    // 100 bytes are fewer than even the shortest record, the 1162 bytes of version 101.
    cBinStream in(&shortRecord, QIODevice::ReadOnly);
    LaDecodeHandler other;
    EXPECT_FALSE(other.loadSettings(in, 105));
    EXPECT_FALSE(other.isConfigured());
}

TEST(DecodeHost, LibraryAndSlotEdgeCases)
{
    LaDecodeHandler h;
    EXPECT_FALSE(h.loadPlugin(QStringLiteral("Uart.so")));   // never searched for by a bare name
    ASSERT_TRUE(h.loadPlugin(dtk::pluginPath("Uart.so")));
    h.applyDefaultSettings();
    ASSERT_TRUE(h.isConfigured());
    ASSERT_TRUE(h.loadPlugin(dtk::pluginPath("Uart.so")));   // the same path: nothing reloaded
    EXPECT_TRUE(h.isConfigured());
    EXPECT_EQ(h.channelShortName(0), QStringLiteral("RX"));
    EXPECT_EQ(h.channelName(0), QStringLiteral("Receive RX"));
    EXPECT_TRUE(h.isStream());
    EXPECT_TRUE(h.isLiveCapable());

    const int before = h.context().channelMap[0];
    h.selectSlotB(true, false);
    // Selecting the slot again must not add the offset again: the channel stays at before + 32 and
    // does not go to before + 64.
    h.selectSlotB(true, false);
    EXPECT_EQ(h.context().channelMap[0], before + 32);
    EXPECT_EQ(h.context().channelOffset, 32u);
    h.selectSlotB(false, false);
    EXPECT_EQ(h.context().channelMap[0], before);

    WFM_LIST store;
    smallStore(store);
    // 10^12 ps / (2 × 10^12) is half a picosecond, which whole numbers would turn into 0. The
    // period is held at 1 because times are divided by it.
    h.attachCapture(&store, 0, 2000000000000ull, 0, 0);
    EXPECT_EQ(h.periodPs(), 1u);
    h.attachCapture(&store, 0, kRate, 0, 0);
    EXPECT_EQ(h.periodPs(), 100000u);
    // The count is of stored entries, while lastSampleIndex is a position in time: the last entry
    // lies at 199100000 ps, which gives 1991.
    EXPECT_EQ(h.context().sampleCount, quint64(store.count()));
    EXPECT_EQ(h.context().lastSampleIndex, store.timeAt(store.count() - 1) / 100000);

    // An empty capture ends at once as finished with no results.
    WFM_LIST empty;
    empty.resetToRam();
    h.attachCapture(&empty, 0, kRate, 0, 0);
    // The signal is sent inside startDecode() itself, and no event loop runs before the count is
    // read.
    QSignalSpy progress(&h, &LaDecodeHandler::sig_DecodeProgress);
    // False here means that nothing was started, not that something failed, so dtk::decode() would
    // be the wrong call for this case.
    EXPECT_FALSE(h.startDecode());
    ASSERT_EQ(progress.count(), 1);
    EXPECT_EQ(progress.at(0).at(0).toInt(), 1000);
    EXPECT_EQ(progress.at(0).at(1).toInt(), 6);
    EXPECT_TRUE(h.isDecoded());
    EXPECT_EQ(h.resultCount(), 0);
}

TEST(DecodeHost, ConfigurationDialogThroughItsButtons)
{
    WFM_LIST store;
    smallStore(store);
    LaDecodeHandler h;
    ASSERT_TRUE(h.loadPlugin(dtk::pluginPath("Uart.so")));
    h.attachCapture(&store, 0, kRate, 0, 0);
    bool seen = false;
    // The dialog is modal and startDecode() does not return while it is open. The timer is
    // therefore set beforehand, and fires in the dialog's own event loop.
    QTimer::singleShot(0, [&] {
        QDialog *dlg = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        ASSERT_NE(dlg, nullptr);
        seen = true;
        QLineEdit *baud = dlg->findChild<QLineEdit *>(QStringLiteral("Baud rate"));
        ASSERT_NE(baud, nullptr);
        // With the text selected, the typed digits replace the present rate instead of being added
        // to it.
        baud->selectAll();
        QTest::keyClicks(baud, QStringLiteral("9600"));
        QDialogButtonBox *box = dlg->findChild<QDialogButtonBox *>();
        box->button(QDialogButtonBox::Ok)->click();
    });
    QSignalSpy ready(&h, &LaDecodeHandler::sig_resultReady);
    // Not configured yet: the decode asks through the decoder's dialog first.
    ASSERT_TRUE(h.startDecode());
    // Shows that the dialog really came up; otherwise the checks inside the timer's function might
    // not have run at all.
    EXPECT_TRUE(seen);
    EXPECT_TRUE(h.isConfigured());
    EXPECT_EQ(h.context().aux[0], 9600);
    EXPECT_TRUE(ready.wait(20000));

    // Cancel keeps the row unconfigured-by-the-dialog and starts nothing.
    LaDecodeHandler other;
    ASSERT_TRUE(other.loadPlugin(dtk::pluginPath("Uart.so")));
    QTimer::singleShot(0, [] {
        if (QDialog *dlg = qobject_cast<QDialog *>(QApplication::activeModalWidget()))
            dlg->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Cancel)->click();
    });
    EXPECT_FALSE(other.configure());
}

// A number box of a decoder's settings whose text is no number of its range
// (letters, cleared, a lone sign, too small) keeps the dialog open at OK
// (pressed with the mouse, so the box loses the focus first), the box marked
// and named, and nothing is stored; typed right, OK takes it.
TEST(DecodeHost, TheSettingsDialogRefusesABoxItCannotRead)
{
    struct Case {
        const char *plugin;
        const char *box;
        const char *bad;
        const char *good;
        int aux;       // -1: channel-map entry `map`
        int map;
        int value;     // the value `good` stands for
    };
    // The bad text of the first row ends in two letters O, not zeros. For the CS channel -1 is a
    // proper value, so a lone minus sign is an unfinished number and not a wrong character.
    const Case cases[] = {
        {"Uart.so", "Baud rate", "96OO", "9600", 0, 0, 9600},
        {"Uart.so", "Baud rate", "", "57600", 0, 0, 57600},
        {"Uart.so", "Data bits", "1", "7", 1, 0, 7},
        {"I2c.so", "SDA channel", "zz", "5", -1, 1, 5},
        {"Spi.so", "CS channel", "-", "-1", -1, 3, -1},
        {"Spi.so", "Word size", "12 bits", "16", 2, 0, 16},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.plugin) + " " + c.box + " \"" + c.bad + "\"");
        LaDecodeHandler h;
        ASSERT_TRUE(h.loadPlugin(dtk::pluginPath(c.plugin)));
        h.applyDefaultSettings();
        // A copy and not a reference, since configure() changes the handler's own context.
        const LaDecoderContext before = h.context();
        int stage = 0;
        QString shown;
        QColor colour;
        bool stayedOpen = false;
        // Acts as the user while configure() blocks. Stage 0 types the bad text and presses OK,
        // stage 1 notes how the dialog refused it, then types the good text and presses OK again;
        // stage 2 does nothing. It is a std::function so that it can put itself on the timer
        // again, and it must stay alive until configure() returns.
        std::function<void()> drive = [&] {
            QDialog *dlg = qobject_cast<QDialog *>(QApplication::activeModalWidget());
            if (!dlg) {
                // The dialog is not up yet, so try again shortly.
                QTimer::singleShot(10, drive);
                return;
            }
            QLineEdit *edit = dlg->findChild<QLineEdit *>(QString::fromLatin1(c.box));
            QPushButton *ok = dlg->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok);
            if (!edit || !ok) {
                ADD_FAILURE() << "no box or OK";
                // Closes the dialog so that configure() returns and the test fails instead of
                // hanging.
                dlg->reject();
                return;
            }
            if (stage == 0) {
                edit->setFocus();
                edit->selectAll();
                QTest::keyClick(edit, Qt::Key_Delete);
                QTest::keyClicks(edit, QString::fromLatin1(c.bad));
                QTest::mouseClick(ok, Qt::LeftButton);
                stage = 1;
                // Goes back to the event loop first, so that whatever the click set off is done
                // before the dialog is looked at.
                QTimer::singleShot(0, drive);
                return;
            }
            if (stage == 1) {
                stayedOpen = dlg->isVisible();
                if (QLabel *why = dlg->findChild<QLabel *>(QStringLiteral("DecoderSettingsProblem")))
                    shown = why->text();
                // Read before the text is corrected, as the mark belongs to the refused input.
                colour = edit->palette().color(QPalette::Text);
                // Typed right, OK takes it.
                edit->selectAll();
                QTest::keyClick(edit, Qt::Key_Delete);
                QTest::keyClicks(edit, QString::fromLatin1(c.good));
                stage = 2;
                QTest::mouseClick(ok, Qt::LeftButton);
            }
        };
        QTimer::singleShot(0, drive);
        h.configure();   // no capture to decode: only the settings are taken
        EXPECT_TRUE(h.isConfigured());
        EXPECT_TRUE(stayedOpen);
        // The message begins with the box's name and the text as typed, for example Baud rate:
        // "96OO".
        EXPECT_TRUE(shown.startsWith(QString::fromLatin1(c.box) + QStringLiteral(": \"") + QString::fromLatin1(c.bad)
                                     + QStringLiteral("\"")))
            << shown.toStdString();
        EXPECT_EQ(colour, QColor(255, 0, 0));
        EXPECT_EQ(c.aux >= 0 ? h.context().aux[c.aux] : h.context().channelMap[c.map], c.value);
        // Nothing else changed on the way.
        for (int i = 0; i < 32; ++i) {
            // For a channel-map case c.aux is -1 and matches no index, so all 32 aux values are
            // compared.
            if (i != c.aux)
                EXPECT_EQ(h.context().aux[i], before.aux[i]) << i;
        }
    }
}

TEST(DecodeHost, QuickSetBlockAndImportSetTheSettingsRecord)
{
    LaDecodeHandler h;
    ASSERT_TRUE(h.loadPlugin(dtk::pluginPath("Spi.so")));
    quint8 block[392] = {};
    block[0] = 1;   // aux values follow
    for (int i = 0; i < 32; ++i) {
        const qint32 v = 100 + i;
        // The values start at offset 1, which is not aligned for 32-bit access, hence the copy.
        // The 32 of them fill bytes 1 to 128, right up to the row word's mode at 129.
        std::memcpy(block + 1 + 4 * i, &v, 4);
    }
    block[129] = 2;           // OR the row word
    block[130] = 0x10;
    block[132] = 7;           // row value
    const qint16 channels[4] = {9, 10, 11, -1};
    // Channels are 16-bit in the block and wider in the context, so -1 for an unused channel has
    // to keep its sign when it is widened.
    std::memcpy(block + 134, channels, sizeof channels);
    block[390] = 4;
    // Set beforehand to tell OR from replace: 0x01 | 0x10 gives 0x11, while replacing would give
    // 0x10.
    h.context().rowWord = 0x01;
    h.applyQuickSet(block, 1);
    EXPECT_TRUE(h.isConfigured());
    EXPECT_TRUE(h.isFromPaConfiguration());
    EXPECT_EQ(h.context().aux[0], 100);
    EXPECT_EQ(h.context().aux[31], 131);
    EXPECT_EQ(h.context().rowWord, 0x11);
    EXPECT_EQ(h.context().rowValue, 7u);
    EXPECT_EQ(h.context().channelMap[2], 11);
    EXPECT_EQ(h.context().channelMap[3], -1);   // sign-extended
    EXPECT_EQ(h.context().inputsInUse, 4u);

    LaDecodeHandler imported;
    qint32 table[32] = {5}, map[256] = {3, 4, 5, 6};
    // The settings come before the library here, the same order as when a saved record is
    // restored, so loadPlugin() must not put defaults over them.
    imported.initForImport(-2, 50000000, table, map, 4, 0x8000);
    ASSERT_TRUE(imported.loadPlugin(dtk::pluginPath("Spi.so")));
    EXPECT_TRUE(imported.isConfigured());   // kept across the library load
    EXPECT_EQ(imported.context().size, LA_CONTEXT_SIZE);
    EXPECT_EQ(imported.context().four, 4u);
    EXPECT_EQ(imported.context().aux[0], 5);
    EXPECT_EQ(imported.context().channelMap[3], 6);
    EXPECT_EQ(imported.context().rowWord, -2);
    EXPECT_EQ(imported.context().options, 0x8000u);
}
