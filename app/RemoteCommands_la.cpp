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
#include "la/window/ui/LaSubWindow.h"
#include "la/window/ui/LaToolBar.h"
#include "remote/RemotePageHooks.h"

#include <QFile>

namespace {

LaSubWindow *laPage(RemoteCall &call)
{
    return qobject_cast<LaSubWindow *>(call.page);
}

bool is(const QString &text, const char *word)
{
    return text.compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
}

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
    if (page->isCapturing())
        return RemoteCode::CaptureRunning;
    const int before = page->captureCountStarted();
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
    if (call.para.size() > 1 || (call.para.size() == 1 && !is(call.para.first(), "-DISCARD")))
        return RemoteCode::InvalidParameter;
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
        switch (page->capturePhase()) {
        case 1: case 2: case 4: case 5: case 6: case 9: triggered = true; break;
        default: break;
        }
    } else if (RemotePageHooks::get().laTriggerValid) {
        triggered = RemotePageHooks::get().laTriggerValid(page);
    }
    return text(call, triggered ? QStringLiteral("1") : QStringLiteral("0"));
}

quint32 captureProgress(RemoteCall &call)
{
    LaSubWindow *page = laPage(call);
    if (!page)
        return RemoteCode::NotLaPage;
    const int phase = page->capturePhase();
    if (phase == 0)
        return text(call, QStringLiteral("0"));
    if ((phase == 7 || phase == 8 || phase == 9) && page->isCapturing())
        return text(call, formatPercent(page->captureProgressRatio()));
    return text(call, formatPercent(0));
}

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
    LaSubWindow *page = laPage(call);
    if (!page || !page->captureEngine())
        return RemoteCode::NotLaPage;
    return text(call, storeModeName(page->captureEngine()->storeMode()));
}

// ---------------------------------------------------------------- capture settings

QList<qint64> sampleRates(LaSubWindow *page)
{
    const auto &hook = RemotePageHooks::get().laSampleRates;
    return hook ? hook(page) : QList<qint64>();
}

quint32 sampleRateList(RemoteCall &call)
{
    LaSubWindow *page = laPage(call);
    if (!page)
        return RemoteCode::NotLaPage;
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
    if (!WYNMainWindow::parseRemoteNumber(call.para.first(), rate) || rate <= 0)
        return RemoteCode::InvalidParameter;
    if (!sampleRates(page).contains(rate))
        return RemoteCode::NotInList;
    page->captureEngine()->setSampleRate(rate);
    page->captureEngine()->onMemoryChanged(nullptr);
    return RemoteCode::Done;
}

const QString kChannelWidths = QStringLiteral("16");

quint32 channelWidthList(RemoteCall &call)
{
    return text(call, kChannelWidths);
}

quint32 channelWidthQuery(RemoteCall &)
{
    return RemoteCode::ChannelWidthQuery;
}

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
    if (!kChannelWidths.split(QLatin1Char(',')).contains(QString::number(width)))
        return RemoteCode::NotInList;
    page->captureEngine()->setChannelMode(width);
    return RemoteCode::Done;
}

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
    if (value == 0)
        return RemoteCode::NotSupported;   // switching it off is not offered
    page->captureEngine()->setTransitionalStorage(true);
    return RemoteCode::Done;
}

struct TriggerTypeName {
    const char *name;
    int type;
};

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
    if (call.para.size() != 1)
        return RemoteCode::InvalidParameter;
    if (page->isCapturing())
        return RemoteCode::CaptureRunning;
    const QString &word = call.para.first();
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
    QFile file(call.para.first());
    if (!file.open(QIODevice::ReadOnly))
        return RemoteCode::NoFile;
    // A trigger document is small; anything far larger is no trigger document.
    constexpr qint64 kMaxTriggerDocument = 16 * 1024 * 1024;
    if (file.size() > kMaxTriggerDocument)
        return RemoteCode::JsonRejected;
    QByteArray content = file.readAll();
    if (content.size() > 2 && content.startsWith("\xEF\xBB\xBF"))
        content.remove(0, 3);
    if (content.isEmpty())
        return RemoteCode::JsonRejected;
    const auto &hook = RemotePageHooks::get().loadTriggerJson;
    return hook ? hook(page, content) : RemoteCode::JsonRejected;
}

const RemoteHandlerEntry kHandlers[] = {
    {0x2001, captureStart},      {0x2002, captureStop},       {0x2003, captureTriggered},
    {0x2004, captureProgress},   {0x2005, captureStatus},     {0x2006, captureMode},
    {0x2007, sampleRateList},    {0x2008, sampleRateQuery},   {0x2009, sampleRateSet},
    {0x200A, channelWidthList},  {0x200B, channelWidthQuery}, {0x200C, channelWidthSet},
    {0x200D, selectSlotB},       {0x200E, transitionalStorage}, {0x200F, triggerType},
    {0x2010, storeMode},         {0x2011, notSupported},      {0x2012, notSupported},
    {0x2013, notSupported},      {0x2014, triggerJsonLoad},
};

} // namespace

const RemoteHandlerEntry *remoteLaHandlers(int *count)
{
    *count = int(sizeof kHandlers / sizeof kHandlers[0]);
    return kHandlers;
}
