#include "la/window/ui/LaToolBar.h"

#include "la/window/ui/LaThreshold.h"
#include "ui_LaToolBar.h"

#include <cmath>

#include <QTabWidget>
#include <QToolButton>

#include <cstring>

namespace {

bool inRanges(qint32 code, std::initializer_list<std::pair<qint32, qint32>> ranges)
{
    for (const auto &r : ranges)
        if (code >= r.first && code <= r.second)
            return true;
    return false;
}

const char *const kPageFontSheet = "font-family: Arial;font-style: normal;font-size: 9pt";

} // namespace

LaToolBar::LaToolBar(QWidget *parent) : QWidget(parent), ui(new Ui::LaToolBar)
{
    for (int &t : m_thresholdsMv)
        t = 1600;
    ui->setupUi(this);
    m_cursors.reset();
    m_thresholdPopup = new LaPopupScrollBar(this);
    m_thresholdPopup->setWindowFlags(Qt::Popup);
    m_thresholdPopup->hide();
    connect(m_thresholdPopup, &LaPopupScrollBar::sig_sliderMoved, this, &LaToolBar::on_LAThresSliderCtrlMoved);
    // Hidden until the device or the page kind asks for them.
    for (const char *name : {"bnImport", "bnBatchCvt", "bnAutoThres", "bnMsoConfig", "bnLiveMode", "bnTimingCheck"})
        if (QToolButton *b = button(name))
            b->hide();
    retranslateTexts();
    connectButtons();
    refreshStartStopButtons();
    updateButtonStates();
}

LaToolBar::~LaToolBar()
{
    delete ui;
}

QToolButton *LaToolBar::button(const char *objectName) const
{
    return findChild<QToolButton *>(QLatin1String(objectName));
}

QTabWidget *LaToolBar::tabWidget() const
{
    return ui->tabWidget;
}

QStringList LaToolBar::tabTitles() const
{
    QStringList titles;
    for (int i = 0; i < ui->tabWidget->count(); ++i)
        titles << ui->tabWidget->tabText(i);
    return titles;
}

QString LaToolBar::tabObjectName(int index) const
{
    QWidget *w = ui->tabWidget->widget(index);
    return w ? w->objectName() : QString();
}

void LaToolBar::connectButtons()
{
    const auto on = [this](const char *name, void (LaToolBar::*sig)()) {
        if (QToolButton *b = button(name))
            connect(b, &QToolButton::clicked, this, sig);
    };
    on("bnLaStart", &LaToolBar::sig_bnStartCapture_clicked);
    on("bnPaStart", &LaToolBar::sig_bnStartCapture_clicked);
    on("bnEaStart", &LaToolBar::sig_bnStartCapture_clicked);
    on("bnLaRepeatStart", &LaToolBar::sig_bnRepeatCapture_clicked);
    on("bnLaStop", &LaToolBar::sig_bnStopCapture_clicked);
    on("bnPaStop", &LaToolBar::sig_bnStopCapture_clicked);
    on("bnEaStop", &LaToolBar::sig_bnStopCapture_clicked);
    on("bnConnectDevLa", &LaToolBar::sig_bnConnectDevice_clicked);
    on("bnConnectDevPa", &LaToolBar::sig_bnConnectDevice_clicked);
    on("bnConnectDevEa", &LaToolBar::sig_bnConnectDevice_clicked);
    on("bnOpenFile", &LaToolBar::sig_bnOpenFile_clicked);
    on("bnSaveFile", &LaToolBar::sig_bnSaveFile_clicked);
    on("bnSaveAsFile", &LaToolBar::sig_bnSaveAsFile_clicked);
    on("bnSaveAllFile", &LaToolBar::sig_bnSaveAllFile_clicked);
    on("bnSaveRpt", &LaToolBar::sig_bnSaveRptClicked);
    on("bnNewLA", &LaToolBar::sig_bnAddLA_clicked);
    on("bnNewPA", &LaToolBar::sig_bnAddPA_clicked);
    on("bnEnvSetting", &LaToolBar::sig_bnEnvSettingClicked);
    on("bnFontSetting", &LaToolBar::sig_bnFontSettingClicked);
    on("bnAddLabel", &LaToolBar::sigAddLabel_clicked);
    on("bnAddCursor", &LaToolBar::sigAddCursor_clicked);
    for (const char *name : {"tbHide", "tbHide_2", "tbHide_3", "tbHide_4", "tbHide_5"})
        on(name, &LaToolBar::sig_bnHideToolBar);
}

void LaToolBar::retranslateTexts()
{
    static const struct { const char *name; const char *text; } kTexts[] = {
        {"bnOpenFile", QT_TR_NOOP("Open")},          {"bnSaveFile", QT_TR_NOOP("Save")},
        {"bnSaveAsFile", QT_TR_NOOP("Save As")},     {"bnSaveAllFile", QT_TR_NOOP("Save All")},
        {"bnSaveRpt", QT_TR_NOOP("Save Report")},    {"bnSaveAnalog", QT_TR_NOOP("Save Analog")},
        {"bnSaveAsNTV", QT_TR_NOOP("Save As VR")},   {"bnImport", QT_TR_NOOP("Import")},
        {"bnBatchCvt", QT_TR_NOOP("Batch Convert")}, {"bnNewPA", QT_TR_NOOP("New PA")},
        {"bnNewLA", QT_TR_NOOP("New LA")},           {"bnCvtToLA", QT_TR_NOOP("Convert To LA")},
        {"bnStackDSO", QT_TR_NOOP("Stack DSO")},     {"bnEnvSetting", QT_TR_NOOP("Options")},
        {"bnFontSetting", QT_TR_NOOP("Font")},       {"bnHelp", QT_TR_NOOP("Help")},
        {"bnConnectDevPa", QT_TR_NOOP("Connect")},   {"bnPaProtocol", QT_TR_NOOP("Protocol")},
        {"bnPaMemory", QT_TR_NOOP("Memory")},        {"bnPaWaveform", QT_TR_NOOP("Waveform")},
        {"bnPaStart", QT_TR_NOOP("Run")},            {"bnPaStop", QT_TR_NOOP("Stop")},
        {"bnWindow", QT_TR_NOOP("Window")},          {"bnConnectDevLa", QT_TR_NOOP("Connect")},
        {"bnQuickEnv", QT_TR_NOOP("QuickSet")},      {"bnTrigger", "Free Run"},
        {"bnLiveMode", "Live"},                      {"bnSampleRate", "16CH@200MHz (5ns)"},
        {"bnLaMemory", "Memory"},                    {"bnLaThreshold", "Threshold\n3.3V"},
        {"bnMsoConfig", QT_TR_NOOP("MSO")},          {"bnAutoThres", QT_TR_NOOP("Auto Threshold")},
        {"bnLaStart", QT_TR_NOOP("Run")},            {"bnLaRepeatStart", QT_TR_NOOP("Repeat Run")},
        {"bnLaStop", QT_TR_NOOP("Stop")},            {"bnConnectDevEa", QT_TR_NOOP("Connect")},
        {"bnEaStart", QT_TR_NOOP("Run")},            {"bnEaStop", QT_TR_NOOP("Stop")},
        {"bnWindowJX", QT_TR_NOOP("Window")},        {"pbPhaseDelay", "0 ps"},
        {"pbExtClkMode", "Async. Mode\n(Default)"},  {"bnGlitchFilter", QT_TR_NOOP("Glitch Filter")},
        {"tbZoomWnd", QT_TR_NOOP("Zoom Window")},    {"bnTimingCheck", QT_TR_NOOP("Timing Check")},
        {"bnAddLabel", QT_TR_NOOP("Add Label")},     {"bnDelLabel", QT_TR_NOOP("Delete Label")},
        {"bnAddCursor", QT_TR_NOOP("Add Cursor")},   {"bnDelCursor", QT_TR_NOOP("Delete Cursor")},
        {"bnMoveTo", QT_TR_NOOP("Move To")},
    };
    for (const auto &t : kTexts)
        if (QToolButton *b = button(t.name))
            b->setText(tr(t.text));
    for (int i = 0; i < ui->tabWidget->count(); ++i) {
        const QString name = ui->tabWidget->widget(i)->objectName();
        ui->tabWidget->setTabText(i, name == QLatin1String("tbFile")          ? tr("File")
                                     : name == QLatin1String("AdvCaptureTab") ? tr("Adv. Capture")
                                     : name == QLatin1String("tbTag")         ? tr("Cursor")
                                                                              : tr("Capture"));
    }
}

void LaToolBar::buildPageMenus(int kind)
{
    if (kind != 2 && kind != 3)
        kind = 1;
    m_pageKind = kind;
    QList<QString> removed;
    QString selected;
    QList<const char *> hidden;
    if (kind == 3) {
        removed = QList<QString>{QStringLiteral("tbLACapture"), QStringLiteral("tbPACapture"), QStringLiteral("AdvCaptureTab")};
        selected = QStringLiteral("tbEACapture");
        hidden = {"bnSaveAsNTV", "bnImport", "bnSaveRpt", "bnBatchCvt", "bnSaveAnalog", "bnNewPA", "bnCvtToLA", "bnStackDSO"};
    } else if (kind == 2) {
        removed = QList<QString>{QStringLiteral("tbLACapture"), QStringLiteral("tbEACapture"), QStringLiteral("AdvCaptureTab")};
        selected = QStringLiteral("tbPACapture");
        hidden = {"bnSaveAsNTV", "bnImport", "bnSaveRpt", "bnBatchCvt", "bnSaveAnalog"};
    } else {
        removed = QList<QString>{QStringLiteral("tbPACapture"), QStringLiteral("tbEACapture")};
        selected = QStringLiteral("tbLACapture");
        hidden = {"bnImport", "bnBatchCvt", "bnCvtToLA", "bnStackDSO", "bnSaveAnalog"};
    }
    // From the last page to the first: the page moving into a removed one's
    // place is examined too.
    for (int i = ui->tabWidget->count() - 1; i >= 0; --i) {
        QWidget *page = ui->tabWidget->widget(i);
        if (removed.contains(page->objectName()))
            ui->tabWidget->removeTab(i);
        else
            page->setStyleSheet(QLatin1String(kPageFontSheet));
    }
    for (int i = 0; i < ui->tabWidget->count(); ++i)
        if (ui->tabWidget->widget(i)->objectName() == selected)
            ui->tabWidget->setCurrentIndex(i);
    for (const char *name : hidden)
        if (QToolButton *b = button(name))
            b->hide();
    updateButtonStates();
}

void LaToolBar::setCurrentTab(int index)
{
    if (index >= 0 && index < ui->tabWidget->count())
        ui->tabWidget->setCurrentIndex(index);
}

void LaToolBar::setRunning(bool running)
{
    m_running = running;
    if (!running)
        m_stopEnabled = true;
    refreshStartStopButtons();
    if (running)
        setCurrentTab(1);
    updateButtonStates();
}

void LaToolBar::setStopEnabled(bool on)
{
    m_stopEnabled = on;
    updateButtonStates();
}

void LaToolBar::setDeviceCount(int count)
{
    m_multiDevice = count > 1;
    setDeviceInfo(m_deviceConnected, m_modelCode, m_noDeviceIdentity);
}

void LaToolBar::setDeviceInfo(bool connected, int modelCode, bool noIdentity)
{
    m_deviceConnected = connected;
    m_noDeviceIdentity = noIdentity;
    m_modelCode = modelCode;
    m_singleDeviceMode = !noIdentity && !m_multiDevice;
    m_importAllowed = m_batchConvertAllowed = m_autoThresholdAvailable = false;
    if (inRanges(modelCode, {{100, 100}, {120, 120}, {-101, -100}, {-112, -112}, {-121, -120}}))
        m_singleDeviceMode = false;
    const bool importRow = inRanges(modelCode, {{200, 201}, {210, 211}, {220, 222}, {225, 227}, {270, 273}, {275, 278},
                                                {280, 285}, {290, 295}, {300, 305}, {311, 313}});
    const bool autoRow = inRanges(modelCode, {{400, 404}, {406, 407}, {410, 411}, {415, 416}, {420, 422}, {432, 434}, {443, 443}});
    if (importRow || autoRow)
        m_importAllowed = m_batchConvertAllowed = true;
    if (autoRow)
        m_autoThresholdAvailable = true;
    if (inRanges(modelCode, {{323, 323}, {333, 333}}))
        m_batchConvertAllowed = true;
    if (QToolButton *b = button("bnImport"))
        b->setVisible(m_pageKind == 1 && m_importAllowed && !inRanges(modelCode, {{320, 323}, {331, 333}}));
    if (QToolButton *b = button("bnBatchCvt"))
        b->setVisible(m_pageKind == 1 && m_batchConvertAllowed);
    updateButtonStates();
}

void LaToolBar::setEnabledIf(const char *name, bool on)
{
    if (QToolButton *b = button(name))
        b->setEnabled(on);
}

void LaToolBar::updateButtonStates()
{
    const bool r = m_running;
    for (const char *name : {"bnNewPA", "bnNewLA", "bnOpenFile"})
        setEnabledIf(name, m_deviceConnected && !r);
    setEnabledIf("bnCvtToLA", m_cvtToLaEnabled && !r);
    setEnabledIf("bnStackDSO", m_singleDeviceMode && m_cvtToLaEnabled && !r);
    setEnabledIf("pbPhaseDelay", m_singleDeviceMode && !r);
    for (const char *name : {"bnHelp", "bnEnvSetting", "bnFontSetting"})
        setEnabledIf(name, true);
    setEnabledIf("bnImport", m_importAllowed && !m_noDeviceIdentity && !r);
    setEnabledIf("bnBatchCvt", m_batchConvertAllowed && !m_noDeviceIdentity && !r);
    setEnabledIf("bnTimingCheck", false);
    if (QToolButton *b = button("bnAutoThres")) {
        b->setVisible(m_autoThresholdAvailable);
        b->setEnabled(!r && !m_multiDevice);
    }
    setEnabledIf("bnGlitchFilter", !r);
    for (const char *name : {"bnPaStop", "bnLaStop", "bnEaStop"})
        setEnabledIf(name, r && m_stopEnabled);
    for (const char *name : {"bnPaStart", "bnPaProtocol", "bnPaMemory", "bnPaWaveform", "bnConnectDevPa"})
        setEnabledIf(name, !r);
    for (const char *name : {"bnLaStart", "bnLaRepeatStart", "bnSampleRate", "bnLaMemory", "bnMsoConfig", "bnLiveMode",
                             "bnLaThreshold", "bnQuickEnv", "bnConnectDevLa", "pbExtClkMode", "tbZoomWnd", "bnEaStart",
                             "bnConnectDevEa"})
        setEnabledIf(name, !r);
    setEnabledIf("bnTrigger", !r && m_laWorkMode != 3);
    for (int i = 0; i < ui->tabWidget->count(); ++i)
        if (i != 1)
            ui->tabWidget->widget(i)->setEnabled(!r);
}

void LaToolBar::refreshStartStopButtons()
{
    const bool r = m_running;
    for (const char *name : {"bnPaStart", "bnLaStart", "bnEaStart"})
        if (QToolButton *b = button(name))
            b->setVisible(!r);
    for (const char *name : {"bnPaStop", "bnLaStop", "bnEaStop"})
        if (QToolButton *b = button(name))
            b->setVisible(r);
    if (QToolButton *b = button("bnLaRepeatStart"))
        b->setVisible(!r && m_laWorkMode != 3);
}

void LaToolBar::on_CursorUpdate(LPCURSOR_INFO lpCursorInfo)
{
    if (lpCursorInfo)
        std::memcpy(static_cast<void *>(&m_cursors), lpCursorInfo, sizeof m_cursors);
}

void LaToolBar::setThresholdMv(int pod, int millivolts)
{
    if (pod >= 0 && pod < 16)
        m_thresholdsMv[pod] = millivolts;
}

void LaToolBar::on_bnLaThreshold_clicked()
{
    QToolButton *b = button("bnLaThreshold");
    m_thresholdPopup->setupSliders(6, -6, 0.01, m_thresholdsMv[0] / 1000.0, m_thresholdsMv[1] / 1000.0, -1,
                                   QStringLiteral("%1"), QStringLiteral("V"));
    m_thresholdPopup->adjustSize();
    if (b)
        m_thresholdPopup->move(b->mapToGlobal(b->rect().bottomLeft()));
    m_thresholdPopup->show();
}

void LaToolBar::on_LAThresSliderCtrlMoved()
{
    // Millivolts of whole slider steps: 1.4 V (1.39999... in binary) is 1400 mV.
    const auto mv = [](double volts) { return int(std::trunc(volts * 1000.0 + (volts >= 0 ? 1e-6 : -1e-6))); };
    const int values[2] = {mv(m_thresholdPopup->pod0Value()), mv(m_thresholdPopup->pod1Value())};
    for (int pod = 0; pod < 2; ++pod) {
        m_thresholdsMv[pod] = values[pod];
        emit sig_ThresholdChanged(values[pod], pod);
    }
}
