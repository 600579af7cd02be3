#pragma once
// Steps the whole-program oscilloscope-stack tests share: the page's analog
// rows, the texts drawn on them, and "Stack EXT DSO" through its dialog.

#include "dso/ui/cLaSetDsoStackDlg.h"
#include "la/capture/LaCapture.h"
#include "la/trigger/BasicTrigForm.h"
#include "la/waveform/LaLabelTable.h"
#include "la/waveform/ui/WaveformArea.h"
#include "la/window/ui/LaSubWindow.h"
#include "page/ribbon/LaToolBar.h"
#include "sim/core/SimDriverControl.h"
#include "sim/core/TrafficScenario.h"
#include "sim/dso/DsoSimScope.h"
#include "support/PageTestTools.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QSplitter>
#include <QTimer>
#include <QToolButton>

#include <vector>

namespace dsostack {

// Rows of the area of kind "external oscilloscope".
inline std::vector<int> analogRows(WaveformArea *area)
{
    std::vector<int> rows;
    for (int i = 0; i < area->labelCount(); ++i)
        if (area->label(i).iLabelType == kLaRowExtDso)
            rows.push_back(i);
    return rows;
}

// How many times `text` was drawn into the area's text layer (the recorded
// picture keeps each text item as UTF-16).
inline int drawnTexts(WaveformArea *area, const QString &text)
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

// "Stack EXT DSO" on the page: the brand's row chosen, Connect pressed, the
// dialog closed with `closeWith` ("okButton" or "cancelButton"). The model
// the dialog showed after Connect; its title in *title when asked.
inline QString stackThroughTheDialog(LaSubWindow *page, const char *brandRow, const char *closeWith = "okButton", QString *title = nullptr)
{
    QString model;
    QTimer::singleShot(200, [&]() {
        auto *dlg = qobject_cast<cLaSetDsoStackDlg *>(QApplication::activeModalWidget());
        if (!dlg)
            return;
        if (title)
            *title = dlg->windowTitle();
        auto *brand = dlg->findChild<QComboBox *>(QStringLiteral("cbDSOBrand"));
        brand->setCurrentIndex(brand->findText(QLatin1String(brandRow)));
        dlg->findChild<QPushButton *>(QStringLiteral("bnDsoConnect"))->click();
        model = dlg->findChild<QLabel *>(QStringLiteral("lbDSOModel"))->text();
        dlg->findChild<QPushButton *>(QLatin1String(closeWith))->click();
    });
    page->ribbon()->button("pbConnectDSO")->click();
    return model;
}

// The demonstration instrument's trigger output wired to the simulated
// oscilloscope's external input: each analyzer trigger fires it with the
// clock trace around the trigger.
inline bool wireTrigger(sim::DriverControl &ctl, dsosim::SimScope *scope)
{
    return ctl.setDsoTriggerHook(
        [](void *context, const char *trace) { static_cast<dsosim::SimScope *>(context)->fireTrigger(std::string(trace)); }, scope);
}

// A trigger on a rising SCL edge of the demonstration instrument: the
// oscilloscope's record lies in an I2C transaction.
inline bool triggerOnScl(LaCapture *capture)
{
    capture->setBasicTriggerEditor([](QObject *, LaBasicTrigSession &s) {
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
    return capture->on_TriggerSetting(LaTrigSingleLevel);
}

// The page's window tall and its waveform taking most of it: every row in
// view. False when the page has no splitter.
inline bool showEveryRow(QMdiSubWindow *sub, LaSubWindow *page)
{
    sub->showNormal();
    sub->resize(1400, 1300);
    auto *splitter = page->findChild<QSplitter *>(QStringLiteral("splitter"));
    if (!splitter)
        return false;
    waitUntil([&] { return splitter->sizes().value(0) + splitter->sizes().value(1) >= 900; }, 5000);
    const int total = splitter->sizes().value(0) + splitter->sizes().value(1);
    splitter->setSizes({total - 80, 80});
    emit splitter->splitterMoved(total - 80, 1);
    return true;
}

} // namespace dsostack
