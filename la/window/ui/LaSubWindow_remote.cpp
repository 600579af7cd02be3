// What the remote control asks of a logic-analyzer page: the report the pane
// shows, whether the view holds a valid trigger position, and the import of a
// JSON trigger program. Installed once, with the page factories.

#include "la/window/ui/LaSubWindow.h"

#include "la/capture/LaCapture.h"
#include "la/report/ui/LaReportPane.h"
#include "la/trigger/json/JsonTrigger.h"
#include "la/waveform/ui/WaveformArea.h"
#include "page/ribbon/LaToolBar.h"
#include "remote/RemotePageHooks.h"

#include <rapidjson/document.h>

namespace {

constexpr int kI3CTriggerType = 32;

// The document without a leading byte-order mark and without trailing NUL,
// tab, line-feed, carriage-return and blank characters.
QByteArray trimmedDocument(const QByteArray &json)
{
    QByteArray text = json;
    if (text.startsWith("\xEF\xBB\xBF"))
        text.remove(0, 3);
    int n = text.size();
    while (n > 0) {
        const char c = text.at(n - 1);
        if (c != '\0' && c != '\t' && c != '\n' && c != '\r' && c != ' ')
            break;
        --n;
    }
    text.truncate(n);
    return text;
}

} // namespace

quint32 LaSubWindow::loadTriggerJson(const QByteArray &json)
{
    if (!capture)
        return 1002;
    const QByteArray text = trimmedDocument(json);
    if (text.isEmpty() || !JsonParser::checkTriggerJson(text.constData(), nullptr, text.size()))
        return 1016;
    rapidjson::Document doc;
    doc.Parse<rapidjson::kParseStopWhenDoneFlag>(text.constData(), size_t(text.size()));
    if (doc.HasParseError())
        return 1016;
    QString protocol;
    if (doc.IsObject()) {
        const auto it = doc.FindMember("protocol");
        if (it != doc.MemberEnd() && it->value.IsString())
            protocol = QString::fromUtf8(it->value.GetString(), int(it->value.GetStringLength()));
    }
    if (protocol != QLatin1String("MIPI I3C") || capture->trigRecord().i32TrigType != kI3CTriggerType)
        return 1015;
    capture->setJsonApplying(true);
    capture->setImportedTriggerJson(text);
    capture->reapplyI3CTrigger();
    capture->setJsonApplying(false);
    return 0;
}

void installLaRemoteHooks()
{
    RemotePageHooks &hooks = RemotePageHooks::get();
    hooks.laSampleRates = [](QObject *page) {
        auto *la = qobject_cast<LaSubWindow *>(page);
        return la && la->ribbon() ? la->ribbon()->sampleRateList(true) : QList<qint64>();
    };
    hooks.laReportKind = [](QObject *page) {
        auto *la = qobject_cast<LaSubWindow *>(page);
        return la && la->reports() ? la->reports()->reportKind() : 0;
    };
    hooks.laTriggerValid = [](QObject *page) {
        auto *la = qobject_cast<LaSubWindow *>(page);
        return la && la->waveformArea() && la->waveformArea()->m_trigValid;
    };
    hooks.loadTriggerJson = [](QObject *page, const QByteArray &json) -> quint32 {
        auto *la = qobject_cast<LaSubWindow *>(page);
        return la ? la->loadTriggerJson(json) : 1002;
    };
}
