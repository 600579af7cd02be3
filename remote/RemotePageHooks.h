#pragma once
// What the remote commands need of a page that its page code offers: the
// page kinds install these once (at start); a hook left empty means the page
// cannot do it now, and the command answers its error code.

#include <QByteArray>
#include <QList>
#include <QObject>

#include <functional>

struct RemotePageHooks {
    // The view the report pane of a logic-analyzer page shows: 1 transition
    // report, 2 decode report, 3 measurement report, 4 the fourth view; 0 none.
    std::function<int(QObject *page)> laReportKind;
    // Applies a JSON trigger document to a logic-analyzer page: 0 applied,
    // 1002 no capture controller, 1015 wrong protocol, 1016 not a trigger document.
    std::function<quint32(QObject *page, const QByteArray &json)> loadTriggerJson;
    // The sample rates (Hz) the ribbon of a logic-analyzer page offers now,
    // refreshed first, in menu order; empty when it offers none.
    std::function<QList<qint64>(QObject *page)> laSampleRates;
    // Whether the waveform view of a logic-analyzer page holds a valid
    // trigger position (from the last capture).
    std::function<bool(QObject *page)> laTriggerValid;

    static RemotePageHooks &get();
};
