// Remote commands of the logic-analyzer page: start and stop a capture, its
// state and progress, and the capture settings the ribbon otherwise sets
// (sample rate, channel width, store mode, trigger type, transitional
// storage, a JSON trigger program). They act through the page, its ribbon and
// its capture engine as the buttons do. The dispatch has already made sure
// the current page is a logic-analyzer page.

#include "app/RemoteHandlers.h"
#include "app/WYNMainWindow.h"

#include "core/base/Helpers.h"
#include "la/capture/LaCapture.h"
#include "la/report/ui/LaReportPane.h"
#include "la/waveform/ui/WaveformArea.h"
#include "page/ribbon/LaCursorMove.h"
#include "la/window/ui/LaSubWindow.h"
#include "page/ribbon/LaToolBar.h"
#include "remote/RemotePageHooks.h"
#include "remote/RemoteParams.h"

#include <QFile>
#include <QSplitter>

namespace {

// Yields null when there is no page or it is of another kind. The handlers test for that
// themselves, so none of them depends on the dispatch check to avoid a null pointer.
LaSubWindow *laPage(RemoteCall &call)
{
    return qobject_cast<LaSubWindow *>(call.page);
}

// Whole-word comparison that ignores case, used for keywords, units of choice and trigger names
// alike.
bool is(const QString &text, const char *word)
{
    return text.compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
}

// Stores the reply and returns the code that marks it as text, so a handler can finish with a
// single return. Returning another code after setting the answer would not mark it as a text
// reply.
quint32 text(RemoteCall &call, const QString &answer)
{
    call.answer = answer;
    return RemoteCode::Text;
}

quint32 notSupported(RemoteCall &)
{
    return RemoteCode::NotSupported;
}

// ---------------------------------------------------------------- capture

quint32 captureStart(RemoteCall &call)
{
    LaSubWindow *page = laPage(call);
    if (!page)
        return RemoteCode::NotLaPage;
    // Checked before the report test, so a page that is capturing answers CaptureRunning whatever
    // its report pane is doing.
    if (page->isCapturing())
        return RemoteCode::CaptureRunning;
    // A new capture would replace the store a report save is reading.
    if (page->reports() && page->reports()->isSaving())
        return RemoteCode::Busy;
    // The signal returns nothing, so the page's start counter shows whether a capture began: 4
    // before and 4 after means the start was refused, and the answer is CaptureNotRunning. This
    // relies on the count going up before the emit returns.
    const int before = page->captureCountStarted();
    // The mark is set for the duration of the emit only, so a later start by the button does not
    // carry it.
    page->setRemoteStartMark(true);
    emit page->ribbon()->sig_bnStartCapture_clicked();
    page->setRemoteStartMark(false);
    return page->captureCountStarted() == before ? RemoteCode::CaptureNotRunning : RemoteCode::Done;
}

quint32 captureStop(RemoteCall &call)
{
    LaSubWindow *page = laPage(call);
    if (!page)
        return RemoteCode::NotLaPage;
    // Sorts out malformed commands first: at most one parameter, and that one must be -DISCARD.
    if (call.para.size() > 1 || (call.para.size() == 1 && !is(call.para.first(), "-DISCARD")))
        return RemoteCode::InvalidParameter;
    // The state is tested between the two parameter checks, so -DISCARD on an idle page answers
    // CaptureNotRunning, and InvalidParameter only while a capture runs.
    if (!page->isCapturing())
        return RemoteCode::CaptureNotRunning;
    if (!call.para.isEmpty())
        return RemoteCode::InvalidParameter;   // no store mode discards a running capture
    emit page->ribbon()->sig_bnStopCapture_clicked();
    return RemoteCode::Done;
}

quint32 captureTriggered(RemoteCall &call)
{
    LaSubWindow *page = laPage(call);
    if (!page)
        return RemoteCode::NotLaPage;
    bool triggered = false;
    if (page->isCapturing()) {
        // While capturing, the phase number decides, with the meanings given in captureStatusText:
        // 7 (Pre-Trigger) and 8 (Wait For Trigger) answer "0", 9 (Post-Trigger) answers "1". A
        // phase that is not listed counts as not triggered.
        switch (page->capturePhase()) {
        case 1: case 2: case 4: case 5: case 6: case 9: triggered = true; break;
        default: break;
        }
    } else if (RemotePageHooks::get().laTriggerValid) {
        // With no capture running the hook judges the page's data. The hook is optional; without
        // it the answer stays "0".
        triggered = RemotePageHooks::get().laTriggerValid(page);
    }
    return text(call, triggered ? QStringLiteral("1") : QStringLiteral("0"));
}

quint32 captureProgress(RemoteCall &call)
{
    LaSubWindow *page = laPage(call);
    if (!page)
        return RemoteCode::NotLaPage;
    // Phase 0 answers a bare "0" that does not pass through formatPercent.
    const int phase = page->capturePhase();
    if (phase == 0)
        return text(call, QStringLiteral("0"));
    // The engine's ratio is used only in phases 7 to 9 of a running capture. Other phases, and
    // these three once the capture has ended, report a formatted zero.
    if ((phase == 7 || phase == 8 || phase == 9) && page->isCapturing())
        return text(call, formatPercent(page->captureProgressRatio()));
    return text(call, formatPercent(0));
}

// The numbers are the phases that captureTriggered and captureProgress also test, so a renumbering
// must reach all three. The wording is the reply sent to the remote side, so changing it changes
// what a script compares. A number without a text, such as 14, answers "Unknown Status (14)".
QString captureStatusText(int status)
{
    switch (status) {
    case 0: return QStringLiteral("Capturing");
    case 1: return QStringLiteral("Data Transferring");
    case 2: return QStringLiteral("Data Processing");
    case 3: return QStringLiteral("Wait For DSO Capture");
    case 4: return QStringLiteral("Capture Finished");
    case 5: return QStringLiteral("Analyzing");
    case 6: return QStringLiteral("Analysis Finished");
    case 7: return QStringLiteral("Pre-Trigger");
    case 8: return QStringLiteral("Wait For Trigger");
    case 9: return QStringLiteral("Post-Trigger");
    case 10: return QStringLiteral("Wait For DSO Initial");
    case 11: return QStringLiteral("Saving Report");
    case 12: return QStringLiteral("Report Save Finished");
    case 13: return QStringLiteral("File Load Finish");
    case 15: return QStringLiteral("Searching Report");
    case 16: return QStringLiteral("Search Finished");
    case 17: case 18: case 19: case 20: return QStringLiteral("SWFilter Processing");
    case 21: case 22: return QStringLiteral("SWFilter Finished");
    case 23: return QStringLiteral("File Saving");
    case 24: return QStringLiteral("File Save Finished");
    case 25: return QStringLiteral("Live");
    case 26: return QStringLiteral("Live Full");
    case 27: return QStringLiteral("Report Save Failed");
    case 28: return QStringLiteral("Capture Failed");
    default: return QStringLiteral("Unknown Status (%1)").arg(status);
    }
}

quint32 captureStatus(RemoteCall &call)
{
    LaSubWindow *page = laPage(call);
    if (!page)
        return RemoteCode::NotLaPage;
    return text(call, captureStatusText(page->capturePhase()));
}

// Uses the numbers that storeMode passes to the engine: 0 RAM, 1 DDR, 2 HDD, 3 LIVE. Mode 4 can be
// named here although storeMode does not set it.
QString storeModeName(int mode)
{
    switch (mode) {
    case 0: return QStringLiteral("RAM");
    case 1: return QStringLiteral("DDR");
    case 2: return QStringLiteral("HDD");
    case 3: return QStringLiteral("LIVE");
    case 4: return QStringLiteral("SSD");
    default: return QStringLiteral("Unknown Mode (%1)").arg(mode);
    }
}

quint32 captureMode(RemoteCall &call)
{
    // A page without a capture engine gets the same answer as a page of the wrong kind; the
    // setters below do likewise.
    LaSubWindow *page = laPage(call);
    if (!page || !page->captureEngine())
        return RemoteCode::NotLaPage;
    return text(call, storeModeName(page->captureEngine()->storeMode()));
}

// ---------------------------------------------------------------- capture settings

// The ribbon's sample-rate list, refreshed first.
QList<qint64> sampleRates(LaSubWindow *page)
{
    // The ribbon is preferred and the hook serves a page that has none. With neither, the list is
    // empty, which makes sampleRateSet refuse each rate with NotInList.
    if (page->ribbon())
        return page->ribbon()->sampleRateList(true);
    const auto &hook = RemotePageHooks::get().laSampleRates;
    return hook ? hook(page) : QList<qint64>();
}

quint32 sampleRateList(RemoteCall &call)
{
    LaSubWindow *page = laPage(call);
    if (!page)
        return RemoteCode::NotLaPage;
    // Rates are written as plain decimal numbers joined by commas, such as "1000,2000"; an empty
    // list gives an empty text, not an error.
    QStringList rates;
    for (qint64 rate : sampleRates(page))
        rates << QString::number(rate);
    return text(call, rates.join(QLatin1Char(',')));
}

quint32 sampleRateQuery(RemoteCall &call)
{
    LaSubWindow *page = laPage(call);
    if (!page || !page->captureEngine())
        return RemoteCode::NotLaPage;
    return text(call, formatFrequency(double(page->captureEngine()->sampleRate(false)), 1));
}

quint32 sampleRateSet(RemoteCall &call)
{
    LaSubWindow *page = laPage(call);
    if (!page || !page->captureEngine())
        return RemoteCode::NotLaPage;
    if (call.para.isEmpty())
        return RemoteCode::BadParameter;
    qint64 rate = 0;
    // Zero and negative rates are refused as malformed before the list is consulted.
    if (!WYNMainWindow::parseRemoteNumber(call.para.first(), rate) || rate <= 0)
        return RemoteCode::InvalidParameter;
    // The rate must equal a list entry exactly; a value in between is refused and not rounded to a
    // neighbour. The list is refreshed by this very call, so it reflects the present settings.
    if (!sampleRates(page).contains(rate))
        return RemoteCode::NotInList;
    // The rate is set before onMemoryChanged runs, so that call works with the new rate. storeMode
    // keeps the same order.
    page->captureEngine()->setSampleRate(rate);
    page->captureEngine()->onMemoryChanged(nullptr);
    return RemoteCode::Done;
}

// One comma-separated list serves both the query's reply and the check in channelWidthSet, so a
// width added here is reported and accepted together.
const QString kChannelWidths = QStringLiteral("16");

quint32 channelWidthList(RemoteCall &call)
{
    return text(call, kChannelWidths);
}

// Replies with a fixed code instead of a text, and does not look at the page.
quint32 channelWidthQuery(RemoteCall &)
{
    return RemoteCode::ChannelWidthQuery;
}

// Accepts spaces around the number. Text that is no number or does not fit an int leaves value at
// 0 and returns false.
bool readPositive(const QString &text, int &value)
{
    bool ok = false;
    value = text.trimmed().toInt(&ok);
    return ok && value > 0;
}

quint32 channelWidthSet(RemoteCall &call)
{
    LaSubWindow *page = laPage(call);
    if (!page || !page->captureEngine())
        return RemoteCode::NotLaPage;
    if (call.para.isEmpty())
        return RemoteCode::BadParameter;
    int width = 0;
    if (!readPositive(call.para.first(), width))
        return RemoteCode::InvalidParameter;
    // The parsed number is turned back into text before the lookup, so " 016 " becomes 16 and
    // matches the entry "16".
    if (!kChannelWidths.split(QLatin1Char(',')).contains(QString::number(width)))
        return RemoteCode::NotInList;
    page->captureEngine()->setChannelMode(width);
    return RemoteCode::Done;
}

// Zero and negative numbers are accepted, so a caller must check the range itself. An empty list
// gives false with value set to 0.
bool readInteger(const QStringList &para, int &value)
{
    bool ok = false;
    value = para.value(0).toInt(&ok);
    return !para.isEmpty() && ok;
}

quint32 selectSlotB(RemoteCall &call)
{
    int value = 0;
    return readInteger(call.para, value) ? RemoteCode::Done : RemoteCode::BadParameter;
}

quint32 transitionalStorage(RemoteCall &call)
{
    LaSubWindow *page = laPage(call);
    if (!page || !page->captureEngine())
        return RemoteCode::NotLaPage;
    int value = 0;
    if (!readInteger(call.para, value))
        return RemoteCode::BadParameter;
    // Zero is the one value refused; any other integer, -1 included, switches the storage on.
    if (value == 0)
        return RemoteCode::NotSupported;   // switching it off is not offered
    page->captureEngine()->setTransitionalStorage(true);
    return RemoteCode::Done;
}

// Ties the name a command may use to the number handed to on_TriggerSetting.
struct TriggerTypeName {
    const char *name;
    int type;
};

// Each entry carries its number because the numbering has gaps (40 to 43, 46 and 51), so a
// position in the table must not be used as a type. The names contain spaces and must arrive as
// one parameter; "sd 4.0" finds type 19.
const TriggerTypeName kTriggerTypes[] = {
    {"Free Run", 0},    {"Manual", 1},          {"Single Level", 2},   {"Multi Level", 3},
    {"Parallel Clause", 4}, {"Width", 5},       {"Timeout", 6},        {"External", 7},
    {"CAN", 8},         {"I2C", 9},             {"I2S", 10},           {"LIN", 11},
    {"MDIO", 12},       {"ProfiBus", 13},       {"SPI", 14},           {"UART", 15},
    {"USB 1.1", 16},    {"SDIO/MMC", 17},       {"NAND Flash", 18},    {"SD 4.0", 19},
    {"SDIO/MMC Data", 20}, {"Serial Flash", 21}, {"eSPI", 22},         {"LPC", 23},
    {"SVID", 24},       {"USB PD", 25},         {"SVI2", 26},          {"SMBus", 27},
    {"PMBus", 28},      {"HIDoverI2C", 29},     {"MIPI SPMI", 30},     {"DALI2", 31},
    {"MIPI I3C", 32},   {"Modbus", 33},         {"DP_AuxCh", 34},      {"MIPI RFFE", 35},
    {"SVI3", 36},       {"UFS", 37},            {"MiniLED", 38},       {"MII", 39},
    {"SENT", 44},       {"BISS_C", 45},         {"HYPERBUS", 47},      {"10BASE_T1S", 48},
    {"MCTP", 49},       {"MCTP over SMBus/I2C", 50}, {"LTPI", 52},
};

quint32 triggerType(RemoteCall &call)
{
    LaSubWindow *page = laPage(call);
    if (!page || !page->captureEngine())
        return RemoteCode::NotLaPage;
    if (call.para.isEmpty())
        return RemoteCode::BadParameter;
    // -1 marks "not found", since 0 is a real type (Free Run).
    int type = -1;
    for (const TriggerTypeName &t : kTriggerTypes) {
        if (is(call.para.first(), t.name)) {
            type = t.type;
            break;
        }
    }
    if (type < 0)
        return RemoteCode::BadParameter;
    // The engine refuses a type it cannot set up here; the setting is unchanged.
    return page->captureEngine()->on_TriggerSetting(type) ? RemoteCode::Done : RemoteCode::NotSupported;
}

quint32 storeMode(RemoteCall &call)
{
    LaSubWindow *page = laPage(call);
    if (!page || !page->captureEngine())
        return RemoteCode::NotLaPage;
    // Exactly one word is required; extra words are refused and not ignored as in the other
    // setters.
    if (call.para.size() != 1)
        return RemoteCode::InvalidParameter;
    // The mode is not changed under a running capture; this is tested before the word is even
    // read.
    if (page->isCapturing())
        return RemoteCode::CaptureRunning;
    const QString &word = call.para.first();
    // Each branch below either sets a mode or returns, so -1 never reaches the engine. SSD is a
    // known word and answers NotSupported, while an unknown word answers InvalidParameter.
    int mode = -1;
    if (is(word, "DDR"))
        mode = 1;
    else if (is(word, "RAM"))
        mode = 0;
    else if (is(word, "HDD"))
        mode = 2;
    else if (is(word, "LIVE"))
        mode = 3;
    else if (is(word, "SSD"))
        return RemoteCode::NotSupported;
    else
        return RemoteCode::InvalidParameter;
    // The engine can still refuse a known mode. onMemoryChanged follows only when the mode was
    // accepted.
    if (!page->captureEngine()->setStoreMode(mode))
        return RemoteCode::NotSupported;
    page->captureEngine()->onMemoryChanged(nullptr);
    return RemoteCode::Done;
}

quint32 triggerJsonLoad(RemoteCall &call)
{
    LaSubWindow *page = laPage(call);
    if (!page)
        return RemoteCode::NotLaPage;
    if (call.para.isEmpty())
        return RemoteCode::InvalidParameter;
    // A trigger document is small; anything far larger is no trigger document.
    QByteArray content;
    // The limit is 16 * 1024 * 1024 = 16777216 bytes. A nonzero code from the reader is passed on
    // unchanged as the answer, and the hook is then not called.
    if (const quint32 code = readRemoteDocument(call.para.first(), 16 * 1024 * 1024, content))
        return code;
    // The hook's own code becomes the answer. When no hook is installed, the document is answered
    // with JsonRejected.
    const auto &hook = RemotePageHooks::get().loadTriggerJson;
    return hook ? hook(page, content) : RemoteCode::JsonRejected;
}

// ---------------------------------------------------------------- view, window sizes, cursors

// "C", "c" or "CursorC" (any case) name cursor C (index 2); -1 for anything else.
int cursorIndex(const QString &text)
{
    return remoteCursorIndex(text);
}

// A time in picoseconds (no unit: picoseconds), cut towards zero.
bool readTime(const QString &text, qint64 &ps)
{
    return remoteReadTimePs(text, ps);
}

// Null either because the page is of another kind or because it has no waveform view; the callers
// answer NotLaPage in both cases.
WaveformArea *waveOf(RemoteCall &call)
{
    LaSubWindow *page = laPage(call);
    return page ? page->waveformArea() : nullptr;
}

quint32 viewScale(RemoteCall &call)
{
    WaveformArea *wave = waveOf(call);
    if (!wave)
        return RemoteCode::NotLaPage;
    qint64 ps = 0;
    // Zero and negative times must be stopped here: the cast to quint64 below would turn -1 into
    // an enormous scale.
    if (call.para.isEmpty() || !readTime(call.para.first(), ps) || ps <= 0)
        return RemoteCode::InvalidParameter;
    wave->setTimeDivision(quint64(ps));   // the view may keep its scale
    return RemoteCode::Done;
}

quint32 viewMoveTo(RemoteCall &call)
{
    WaveformArea *wave = waveOf(call);
    if (!wave)
        return RemoteCode::NotLaPage;
    // A missing parameter becomes an empty string, which names no cursor and so ends in
    // InvalidParameter without a separate size check.
    const int cursor = cursorIndex(call.para.value(0));
    if (cursor < 0)
        return RemoteCode::InvalidParameter;
    wave->gotoCursor(cursor);
    return RemoteCode::Done;
}

// "-SCALE" (time per division) and "-POS" (view start) among the parameters,
// as the view's state bits; 0 when neither is there.
int viewStateParts(const QStringList &para)
{
    // Bit 1 is the scale and bit 2 the position, so both switches give 3. Repeating a switch
    // changes nothing, and unknown words are ignored.
    int parts = 0;
    for (const QString &p : para) {
        if (is(p, "-SCALE"))
            parts |= 1;
        else if (is(p, "-POS"))
            parts |= 2;
    }
    return parts;
}

// STORE and RESTORE: the view saves or brings back the chosen parts.
template <bool Restore>
quint32 viewState(RemoteCall &call)
{
    WaveformArea *wave = waveOf(call);
    if (!wave)
        return RemoteCode::NotLaPage;
    const int parts = viewStateParts(call.para);
    if (!parts)
        return RemoteCode::InvalidParameter;
    // Restore is a template argument so that each direction is a plain function the handler table
    // can hold. Storing hands over the whole mask in one call and needs no redraw.
    if (!Restore) {
        wave->m_view.saveViewState(parts);
        return RemoteCode::Done;
    }
    // Part by part: a part never stored is left as it is.
    for (int part : {1, 2})
        if (parts & part)
            wave->m_view.restoreViewState(part);
    wave->setViewStart(wave->viewStart());   // redraws and tells the page the range changed
    return RemoteCode::Done;
}

quint32 paneSize(RemoteCall &call, int pane)
{
    LaSubWindow *page = laPage(call);
    if (!page)
        return RemoteCode::NotLaPage;
    if (call.para.isEmpty())
        return RemoteCode::InvalidParameter;
    const int size = call.para.first().toInt();   // no number counts as 0
    if (size < 0)
        return RemoteCode::InvalidParameter;
    // The splitter is looked up by its object name, so renaming it in the page's layout would make
    // both size commands answer NotSupported.
    auto *splitter = page->findChild<QSplitter *>(QStringLiteral("splitter"));
    if (!splitter || splitter->count() < 2)
        return RemoteCode::NotSupported;   // no report pane beside the waveform
    QList<int> sizes = splitter->sizes();
    const int other = 1 - pane;
    // The other pane takes up the difference so that the sum stays the same: with 700 and 300,
    // setting pane 1 to 400 gives 700 + 300 - 400 = 600 for pane 0. This must run before the next
    // line, as it reads the old size of the pane.
    sizes[other] = sizes[other] + sizes[pane] - size;
    sizes[pane] = size;
    splitter->setSizes(sizes);
    return RemoteCode::Done;
}

// Fixes the pane to 0, the waveform side, because a table entry receives nothing but the call;
// reportSize does the same with 1.
quint32 waveformSize(RemoteCall &call)
{
    return paneSize(call, 0);
}

quint32 reportSize(RemoteCall &call)
{
    return paneSize(call, 1);
}

quint32 cursorDelete(RemoteCall &call)
{
    WaveformArea *wave = waveOf(call);
    if (!wave)
        return RemoteCode::NotLaPage;
    if (call.para.isEmpty())
        return RemoteCode::InvalidParameter;
    if (call.para.first() == QLatin1String("-ALL")) {
        // -1 asks for all cursors. The check further down keeps an unrecognised name, which also
        // yields -1, from arriving here as "delete all".
        wave->onDelCursor(-1);
        return RemoteCode::Done;
    }
    const int cursor = cursorIndex(call.para.first());
    if (cursor < 0)
        return RemoteCode::InvalidParameter;
    wave->onDelCursor(cursor);
    return RemoteCode::Done;
}

// Null when the page is of another kind or has no ribbon; otherwise the ribbon's own search
// object, so a remote search sets the same state that the ribbon uses.
LaCursorMove *cursorMove(RemoteCall &call)
{
    LaSubWindow *page = laPage(call);
    return page && page->ribbon() ? page->ribbon()->cursorMove() : nullptr;
}

quint32 searchByEdge(RemoteCall &call)
{
    LaCursorMove *dlg = cursorMove(call);
    if (!dlg)
        return RemoteCode::NotLaPage;
    if (call.para.size() < 3)
        return RemoteCode::InvalidParameter;
    // The words are, in order, the one handed on unchanged to setSearchByEdge, the multiplier and
    // the edge. The edge is decoded first, so it is the first to be refused.
    const QString &edgeWord = call.para.at(2);
    int edge = -1;
    if (is(edgeWord, "RISE"))
        edge = 0;
    else if (is(edgeWord, "FALL"))
        edge = 1;
    else if (is(edgeWord, "EITHER") || is(edgeWord, "ALL"))
        edge = 2;
    if (edge < 0)
        return RemoteCode::InvalidParameter;
    // Works on a copy so that the parameter stays as sent; "x8", "X8" and "8" all read as 8.
    QString multiplier = call.para.at(1);
    if (multiplier.startsWith(QLatin1Char('x'), Qt::CaseInsensitive))
        multiplier.remove(0, 1);
    bool ok = false;
    const int count = multiplier.toInt(&ok);
    // Allows powers of two from 1 to 4096. A power of two shares no bit with the number below it:
    // 8 & 7 is 0 and passes, 6 & 5 is 4 and is refused. The lower bound is needed too, because 0
    // would pass the bit test.
    if (!ok || count < 1 || count > 4096 || (count & (count - 1)) != 0)
        return RemoteCode::InvalidParameter;
    // A refusal by the search object has a code of its own, apart from the InvalidParameter given
    // for words that could not be read.
    return dlg->setSearchByEdge(call.para.at(0), count, edge) ? RemoteCode::Done : 1022;
}

quint32 searchByTime(RemoteCall &call)
{
    LaCursorMove *dlg = cursorMove(call);
    if (!dlg)
        return RemoteCode::NotLaPage;
    qint64 ps = 0;
    // Unlike the view scale, zero and negative times are accepted here.
    if (call.para.isEmpty() || !readTime(call.para.first(), ps))
        return RemoteCode::InvalidParameter;
    dlg->setSearchByTime(ps);
    return RemoteCode::Done;
}

quint32 searchByValue(RemoteCall &call)
{
    LaCursorMove *dlg = cursorMove(call);
    if (!dlg)
        return RemoteCode::NotLaPage;
    if (call.para.size() < 2)
        return RemoteCode::InvalidParameter;
    // Both words are passed on as text. Their meaning is judged by the search object, and its
    // refusal is reported as a bad parameter.
    return dlg->setSearchByValueMatch(call.para.at(0), call.para.at(1)) ? RemoteCode::Done
                                                                         : RemoteCode::InvalidParameter;
}

quint32 searchPulseWidth(RemoteCall &call)
{
    LaCursorMove *dlg = cursorMove(call);
    if (!dlg)
        return RemoteCode::NotLaPage;
    const QStringList &p = call.para;
    if (p.size() < 4)
        return RemoteCode::InvalidParameter;
    int pulse = -1;
    if (is(p.at(1), "HIGH"))
        pulse = 0;
    else if (is(p.at(1), "LOW"))
        pulse = 1;
    else if (is(p.at(1), "ALL") || is(p.at(1), "EITHER"))
        pulse = 2;
    if (pulse < 0)
        return RemoteCode::InvalidParameter;
    // The position of a word is the condition number given to setSearchPulseWidth, so the order is
    // part of that call's contract. INRANGE and OUTRANGE must stay at 6 and 7, since the second
    // time is required from 6 upwards.
    static const char *const conditions[] = {"G", "L", "GE", "LE", "E", "NE", "INRANGE", "OUTRANGE"};
    int condition = -1;
    // The bound is the array's length written out, so a word added to the array also needs a
    // change here.
    for (int i = 0; i < 8; ++i) {
        if (is(p.at(2), conditions[i]))
            condition = i;
    }
    if (condition < 0)
        return RemoteCode::InvalidParameter;
    qint64 t1 = 0, t2 = 0;
    if (!readTime(p.at(3), t1))
        return RemoteCode::InvalidParameter;
    // Only the two range conditions read a fifth word. For the others, such as "GE", it is ignored
    // and t2 stays 0.
    if (condition >= 6 && !readTime(p.value(4), t2))
        return RemoteCode::InvalidParameter;
    return dlg->setSearchPulseWidth(p.at(0), pulse, condition, t1, t2) ? RemoteCode::Done : RemoteCode::NoHandler;
}

quint32 searchStart(RemoteCall &call)
{
    LaCursorMove *dlg = cursorMove(call);
    WaveformArea *wave = waveOf(call);
    if (!dlg || !wave)
        return RemoteCode::NotLaPage;
    const QStringList &p = call.para;
    if (p.size() < 2)
        return RemoteCode::InvalidParameter;
    // LEFT is 1 and RIGHT is 0; -1 stays for any other word and is refused together with a bad
    // cursor name.
    int direction = -1;
    if (is(p.at(0), "LEFT"))
        direction = 1;
    else if (is(p.at(0), "RIGHT"))
        direction = 0;
    const int cursor = cursorIndex(p.at(1));
    if (direction < 0 || cursor < 0)
        return RemoteCode::InvalidParameter;
    // Without options the search goes one step and highlights its result.
    int count = 1;
    bool highlight = true;
    if (p.size() >= 4) {
        for (int i = 2; i < p.size(); ++i) {
            if (is(p.at(i), "MULTIPLE")) {
                // A missing count counts as 1.
                bool ok = false;
                const int n = p.value(i + 1).toInt(&ok);
                // Zero and negative counts also fall back to 1, so the search never gets a count
                // below 1: "MULTIPLE 5" gives 5, "MULTIPLE 0" gives 1.
                count = (ok && n > 0) ? n : 1;
                if (i + 1 < p.size())
                    ++i;
            } else if (is(p.at(i), "NOHIGHLIGHT")) {
                highlight = false;
            }
        }
    }
    // The highlight choice applies to this one search. The view's setting is kept and put back
    // before the result is tested, so a search that did not start restores it as well.
    const bool wasHighlighting = wave->searchHighlight();
    wave->setSearchHighlight(highlight);
    const bool started = dlg->startSearch(direction, cursor, count);
    wave->setSearchHighlight(wasHighlighting);
    if (!started)
        return RemoteCode::NoHandler;
    // Starting and finding are told apart: NoHandler means the search did not start, 1023 that it
    // started but the view reports no successful cursor move.
    return wave->GetCursorMoveResult() ? RemoteCode::Done : 1023;
}

// Maps command codes to handlers. STORE and RESTORE share one template, with false for storing and
// true for restoring, so swapping the two would exchange the commands without any compile error.
const RemoteHandlerEntry kHandlers[] = {
    {0x2001, captureStart},      {0x2002, captureStop},       {0x2003, captureTriggered},
    {0x2004, captureProgress},   {0x2005, captureStatus},     {0x2006, captureMode},
    {0x2007, sampleRateList},    {0x2008, sampleRateQuery},   {0x2009, sampleRateSet},
    {0x200A, channelWidthList},  {0x200B, channelWidthQuery}, {0x200C, channelWidthSet},
    {0x200D, selectSlotB},       {0x200E, transitionalStorage}, {0x200F, triggerType},
    {0x2010, storeMode},         {0x2011, notSupported},      {0x2012, notSupported},
    {0x2013, notSupported},      {0x2014, triggerJsonLoad},   {0x2401, waveformSize},
    {0x2402, reportSize},        {0x2501, viewScale},         {0x2502, viewMoveTo},
    {0x2503, viewState<false>},  {0x2504, viewState<true>}, {0x2601, cursorDelete},
    {0x2602, searchStart},       {0x2650, searchByEdge},      {0x2651, searchByTime},
    {0x2652, searchByValue},     {0x2653, searchPulseWidth},
};

} // namespace

namespace remote_commands::la {
// Must run before these commands can be dispatched, since the table and its handlers are visible
// only inside this source.
void registerCommands()
{
    addRemoteHandlers(remoteTable(kHandlers));
}
} // namespace remote_commands::la
