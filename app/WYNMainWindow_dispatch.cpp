// The main window's side of the remote control: the precondition check, the
// dispatch of a command to its handler and the answer it stores, the JSON
// payloads and requests, and the argument readers the handlers share.

#include "app/WYNMainWindow.h"

#include "app/KvApplication.h"
#include "app/RemoteHandlers.h"
#include "la/trigger/json/JsonTrigger.h"
#include "page/VirtualSubWindow.h"
#include "remote/RemoteCommandTree.h"
#include "remote/RemotePageHooks.h"
#include "remote/RemoteParams.h"
#include "widgets/kVMessageBox.h"

#include <QApplication>
#include <QFile>
#include <QHash>
#include <QMdiArea>
#include <QMdiSubWindow>

namespace {

// Sets the remote-command flag for one handler and clears it when the handler
// ends, also by an exception. While it is set no message box waits for a
// person: the box takes its default answer (unless a caller further out
// already answers the boxes).
class RemoteCommandBusyGuard
{
public:
    explicit RemoteCommandBusyGuard(WYNMainWindow *win) : m_win(win)
    {
        m_win->setRemoteCommandRunning(true);
        if (!KvBoxResponder::isEnabled()) {
            KvBoxResponder::enable();
            m_answersBoxes = true;
        }
    }
    ~RemoteCommandBusyGuard()
    {
        if (m_answersBoxes)
            KvBoxResponder::disable();
        m_win->setRemoteCommandRunning(false);
    }
    RemoteCommandBusyGuard(const RemoteCommandBusyGuard &) = delete;
    RemoteCommandBusyGuard &operator=(const RemoteCommandBusyGuard &) = delete;

private:
    WYNMainWindow *m_win;
    bool m_answersBoxes = false;
};

// The handlers the families registered, by function index.
QHash<quint32, RemoteHandler> &handlerTable()
{
    static QHash<quint32, RemoteHandler> table;
    return table;
}

} // namespace

quint32 readRemoteDocument(const QString &path, qint64 maxBytes, QByteArray &content)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return RemoteCode::NoFile;
    if (file.size() > maxBytes)
        return RemoteCode::JsonRejected;
    content = file.read(maxBytes + 1);
    if (content.startsWith("\xEF\xBB\xBF"))
        content.remove(0, 3);
    return content.isEmpty() || content.size() > maxBytes ? RemoteCode::JsonRejected : RemoteCode::Done;
}

bool addRemoteHandlers(RemoteHandlerTable table)
{
    QHash<quint32, RemoteHandler> &handlers = handlerTable();
    bool added = true;
    for (int i = 0; i < table.count; ++i) {
        const RemoteHandlerEntry &e = table.entries[i];
        if (handlers.contains(e.fnpIndex))
            added = false;
        else
            handlers.insert(e.fnpIndex, e.handler);
    }
    return added;
}

RemoteHandler remoteHandlerFor(quint32 fnpIndex)
{
    registerAllRemoteCommands();
    return handlerTable().value(fnpIndex, nullptr);
}

VirtualSubWindow *WYNMainWindow::currentRemotePage() const
{
    QMdiArea *area = pageArea();
    // The current sub-window stays current while another window (a dialog)
    // is active; the active one is null then.
    QMdiSubWindow *win = area->currentSubWindow();
    if (!win)
        win = area->activeSubWindow();
    if (win)
        return qobject_cast<VirtualSubWindow *>(win->widget());
    // No sub-window is current while the area's window is inactive (a dialog
    // of its own is active): the one activated last.
    const QList<QMdiSubWindow *> history = area->subWindowList(QMdiArea::ActivationHistoryOrder);
    if (!history.isEmpty())
        return qobject_cast<VirtualSubWindow *>(history.last()->widget());
    return nullptr;
}

quint32 WYNMainWindow::checkRemotePreconditions(quint32 uiFlag) const
{
    using namespace RemotePrecondition;
    VirtualSubWindow *page = currentRemotePage();
    const int kind = page ? page->pageKind() : 0;
    if ((uiFlag & (PageOpen | LaPage | PaPage)) && !page)
        return RemoteCode::NoPage;
    if ((uiFlag & AtMostThreePages) && pageCount() >= 4)
        return RemoteCode::TooManyPages;
    if (uiFlag & LaPage) {
        if (!page)
            return RemoteCode::NoPage;
        if (kind != PageKinds::LogicAnalyzer)
            return RemoteCode::NotLaPage;
    }
    if (uiFlag & PaPage) {
        if (!page)
            return RemoteCode::NoPage;
        if (kind != PageKinds::ProtocolAnalyzer)
            return RemoteCode::NotPaPage;
    }
    if (uiFlag & ExerciserPage) {
        if (!page)
            return RemoteCode::NoPage;
        if (kind != PageKinds::Exerciser)
            return RemoteCode::NotExerciserPage;
    }
    if ((uiFlag & NotBusy) && (QApplication::activeModalWidget() || (page && page->isBusy())))
        return RemoteCode::Busy;
    if (uiFlag & (DecodeReport | ReportKind4 | TransitionReport | MeasurementReport)) {
        if (!page)
            return RemoteCode::NoPage;
        if (kind != PageKinds::LogicAnalyzer)
            return RemoteCode::NotLaPage;
        const int reportKind = RemotePageHooks::get().laReportKind ? RemotePageHooks::get().laReportKind(page) : 0;
        if (uiFlag & DecodeReport)
            return reportKind == 2 ? 0 : RemoteCode::NotDecodeReport;
        if (uiFlag & ReportKind4)
            return reportKind == 4 ? 0 : RemoteCode::NotReportKind4;
        if (uiFlag & TransitionReport)
            return reportKind == 1 ? 0 : RemoteCode::NotTransitionReport;
        return reportKind == 3 ? 0 : RemoteCode::NotMeasurementReport;
    }
    return 0;
}

void WYNMainWindow::receivedCommand(quint32 uiJobId, quint32 uiFnpIndex, quint32 uiFlag, const QStringList &iaPara,
                                    const QStringList &)
{
    if (const quint32 code = checkRemotePreconditions(uiFlag)) {
        emit storeResponse(uiJobId, 2, code, QByteArray());
        return;
    }
    quint32 result = RemoteCode::NoHandler;
    QString answer;
    {
        RemoteCommandBusyGuard guard(this);
        // A handler may run an event loop of its own (a file job); the page
        // is taken again after it, never kept across it.
        if (RemoteHandler handler = remoteHandlerFor(uiFnpIndex)) {
            RemoteCall call{this, currentRemotePage(), iaPara, answer};
            result = handler(call);
        }
    }
    const QByteArray bytes = result == RemoteCode::Text ? answer.toUtf8() : QByteArray();
    if (result == 0 || result == 1 || result == 129)
        emit storeResponse(uiJobId, result, 0, bytes);
    else
        emit storeResponse(uiJobId, 2, result, QByteArray());
}

void WYNMainWindow::receivedJSONFile(quint32 uiJobId, const QByteArray &szPayload)
{
    VirtualSubWindow *page = currentRemotePage();
    if (!page) {
        emit storeJSONResponse(uiJobId, 2, RemoteCode::NoPage, QStringLiteral("Trigger"), QByteArray());
        return;
    }
    char name[260] = {};
    const qint32 type = JsonParser::findImportSchema(szPayload.constData(), szPayload.size(), name, sizeof name);
    const QString typeName = QString::fromUtf8(name);
    quint32 status = 0;
    QByteArray answer;
    if (type == 2) {
        status = RemoteCode::NotSupported;
    } else if (type == 3) {
        if (page->pageKind() != PageKinds::LogicAnalyzer)
            status = RemoteCode::NoPage;
        else if (RemotePageHooks::get().loadTriggerJson)
            status = RemotePageHooks::get().loadTriggerJson(page, szPayload);
        else
            status = RemoteCode::JsonRejected;   // this page cannot take a trigger program
    } else if (type == 4) {
        status = RemoteCode::NoJsonExchange;
    } else {
        status = RemoteCode::JsonRejected;
        if (!typeName.isEmpty())
            answer = QStringLiteral("unknown importSchema: %1").arg(typeName).toUtf8();
        else if (szPayload.isEmpty())
            answer = QByteArrayLiteral("empty JSON payload");
    }
    emit storeJSONResponse(uiJobId, status ? 2 : 0, status, typeName, answer);
}

void WYNMainWindow::requestJSONFile(quint32 uiJobId, qint32 iConfigType, qint64)
{
    QString name = QStringLiteral("Unknown");
    if (KvApplication *app = KvApplication::instance())
        name = app->configTypeTable()->textOf(iConfigType);
    else {
        int count = 0;
        const CodeNameTable::Row *rows = jsonConfigTypeRows(&count);
        for (int i = 0; i < count; ++i) {
            if (rows[i].code == iConfigType) {
                name = QLatin1String(rows[i].text);
                break;
            }
        }
    }
    emit storeJSONResponse(uiJobId, 2, RemoteCode::NoJsonExchange, name, QByteArray());
}

// ---------------------------------------------------------------- argument readers

bool WYNMainWindow::parseRemoteNumber(const QString &text, qint64 &value)
{
    return remoteParseNumber(text, value);
}

int WYNMainWindow::parseRemoteCategory(const QString &text)
{
    return remoteParseCategory(text);
}

qint64 WYNMainWindow::parseRemoteTime(const QString &text, bool &unitGiven)
{
    return remoteParseTime(text, unitGiven);
}

int WYNMainWindow::parseCursorLetter(const QString &text)
{
    return remoteParseCursorLetter(text);
}
