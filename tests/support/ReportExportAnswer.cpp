/*
 * Answers a modal export dialog from a timer, because the code that opens it blocks its caller
 * until it closes. Call answerReportExport() before the dialog opens; the poll then finds it,
 * fills it and presses a button.
 */
#include "support/ReportExportAnswer.h"

#include "widgets/cPASaveCSV.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

namespace testenv {

void answerReportExport(std::function<void(cPASaveCSV &)> fill, bool save, cPASaveCSVDat *opened)
{
    auto *timer = new QTimer;
    auto *clock = new QElapsedTimer;
    clock->start();
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, clock, fill, save, opened] {
        auto *dlg = qobject_cast<cPASaveCSV *>(QApplication::activeModalWidget());
        if (!dlg) {
            // Without a dialog after 30 seconds the poll ends and frees its timer and clock.
            if (clock->elapsed() > 30000) {
                timer->stop();
                timer->deleteLater();
                delete clock;
            }
            return;
        }
        // Stopped before fill and the clicks, since either may run a nested event loop in which
        // another tick would enter this lambda again.
        timer->stop();
        timer->deleteLater();
        delete clock;
        if (opened)
            *opened = dlg->m_SaveDat;
        if (fill)
            fill(*dlg);
        if (save)
            dlg->findChild<QPushButton *>(QStringLiteral("bnOK"))->click();
        if (dlg->isVisible())
            dlg->findChild<QPushButton *>(QStringLiteral("bnCancel"))->click();
    });
    timer->start();
}

void answerReportExport(const QString &fileName, cPASaveCSVDat *opened)
{
    answerReportExport([fileName](cPASaveCSV &dlg) { setReportExportName(dlg, fileName); }, true, opened);
}

void setReportExportName(cPASaveCSV &dlg, const QString &fileName)
{
    auto *names = dlg.findChild<QComboBox *>(QStringLiteral("cbSaveFileName"));
    names->setEditText(fileName);
    // setEditText() does not emit textEdited, so the signal a typing user would cause is sent by
    // hand.
    emit names->lineEdit()->textEdited(fileName);
}

} // namespace testenv
