#pragma once
// LaToolBar: the ribbon at the top of every document page (logic analyzer,
// protocol analyzer, exerciser). Six ribbon pages ("File", three "Capture"
// pages, "Adv. Capture", "Cursor"); buildPageMenus keeps the ones of the page
// kind. The ribbon does no capture work: its buttons emit signals that the page
// and the main window connect, and the page reports its state back through the
// setters (running, device).

#include "la/trigger/TrigRecord.h"
#include "la/waveform/LaWaveformRecords.h"

#include <QIcon>
#include <QPixmap>
#include <QStringList>
#include <QWidget>
#include <QWidgetAction>

#include <functional>

class LaCursorMove;
class LaPopupScrollBar;
class QAction;
class QComboBox;
class QFontMetrics;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QMenu;
class QTabWidget;
class QToolButton;
class WaveformArea;

// A titled menu separator: the title followed by a line over the rest of the width.
class MySeparateAction : public QWidgetAction
{
    Q_OBJECT
public:
    MySeparateAction(const QString &title, QObject *parent);
    ~MySeparateAction() override;
    QString title() const { return m_title; }

protected:
    QWidget *createWidget(QWidget *parent) override;

private:
    QString m_title;
};

// What the ribbon asks of its page's devices. The page installs it; a ribbon
// without it (no owning page) keeps its trigger and QuickSet menus as they are
// and offers the rates of a 200 MHz instrument.
struct LaRibbonQueries {
    std::function<qint64()> maxSampleRate;          // Hz, of the first device
    std::function<qint64()> minSampleRate;          // Hz, the page's lowest offered rate
    std::function<QList<qint32>()> shownTriggers;   // protocol ids of the shown trigger list
    std::function<QList<qint32>()> enabledTriggers; // protocol ids of the enabled trigger list
    std::function<int()> deviceCount;
    std::function<quint32()> portCapabilities;      // driver information 13 of the first device
    std::function<int()> deviceFamily;
    std::function<qint64()> memoryBytes;            // of the first device, 0 when unknown
    std::function<QStringList()> decoderNames;      // display names for the protocol picker
    std::function<QStringList()> recentFiles;       // empty function: no main window
    std::function<int(const QString &)> fileKind;   // 1 logic analyzer, 2 protocol analyzer
    std::function<int()> languageIndex;             // 0 English, 1 Traditional, 2 Simplified Chinese
};

// The offered sample rates, highest first (Hz).
const QList<qint64> &laRibbonSampleRates();
// "16CH@200MHz" / "8CH@800MHz" and "(5.000ns)" of a rate.
QString laRibbonRateText(qint64 rate);
QString laRibbonPeriodText(qint64 rate);

namespace Ui { class LaToolBar; }

class LaToolBar : public QWidget
{
    Q_OBJECT
public:
    explicit LaToolBar(QWidget *parent = nullptr);
    ~LaToolBar() override;

    // Keeps the ribbon pages of the page kind (1 logic analyzer, 2 protocol
    // analyzer, 3 exerciser; any other value counts as 1) and builds its menus.
    void buildPageMenus(int kind);
    int pageKind() const { return m_pageKind; }
    void setCurrentTab(int index);
    QTabWidget *tabWidget() const;
    QStringList tabTitles() const;
    QString tabObjectName(int index) const;

    bool isRunning() const { return m_running; }
    void setDeviceCount(int count);
    void updateButtonStates();
    void refreshStartStopButtons();
    void retranslateTexts();

    QToolButton *button(const char *objectName) const;
    LaPopupScrollBar *thresholdPopup() const { return m_thresholdPopup; }
    int thresholdMv(int pod) const { return pod >= 0 && pod < 16 ? m_thresholdsMv[pod] : 0; }
    void setThresholdMv(int pod, int millivolts);

    // ---- device and page queries -------------------------------------------------------
    void setQueries(const LaRibbonQueries &queries);
    const LaRibbonQueries &queries() const { return m_queries; }
    // The device mode (modes 1 and 2 cap the rates at 50 MHz); force: refill even when unchanged.
    void setDeviceMode(int mode, bool force);
    int deviceMode() const { return m_deviceMode; }
    void setCvtToLaEnabled(bool on);
    bool isPaMode() const { return m_pageKind == 2; }
    int laWorkMode() const { return m_laWorkMode; }
    int podCountShown() const { return m_podCount; }
    qint64 stackDelayPs() const { return m_stackDelayPs; }

    // ---- capture menus ------------------------------------------------------------------
    void rebuildSampleRateMenu();
    QList<qint64> sampleRateList(bool refresh);
    int sampleRateIndex() const { return m_sampleRateIndex; }
    void rebuildTriggerMenu();
    bool selectTriggerMenuEntry(int type) const;
    int triggerMenuIndex() const { return m_triggerMenuIndex; }
    void rebuildQuickSetMenu();
    void refreshQuickSetAvailability();
    QMenu *sampleRateMenu() const { return m_sampleRateMenu; }
    QMenu *triggerMenu() const { return m_triggerMenu; }
    QMenu *clockModeMenu() const { return m_clockMenu; }
    QMenu *zoomWindowMenu() const { return m_zoomMenu; }
    QMenu *phaseDelayMenu() const { return m_phaseMenu; }
    QMenu *quickSetMenu() const { return m_quickSetMenu; }
    // The clock mode whose entry is checked (-1 none).
    int checkedClockMode() const;
    // Test seam: stands in for the phase-delay input box (false: cancelled).
    void setPhaseInputForTest(std::function<bool(QString &)> fn) { m_phaseInput = std::move(fn); }
    // Test seam: stands in for the phase-delay warning box.
    void setWarningForTest(std::function<void(const QString &)> fn) { m_warning = std::move(fn); }

    // ---- view and file menus --------------------------------------------------------------
    QMenu *helpMenu() const { return m_helpMenu; }
    QMenu *moveToMenu() const { return m_moveToMenu; }
    QMenu *deleteCursorMenu() const { return m_delCursorMenu; }
    QMenu *openFileMenu() const { return m_openFileMenu; }
    QMenu *windowMenu() const { return m_windowMenu; }
    QMenu *windowJxMenu() const { return m_windowJxMenu; }
    QMenu *languageMenu() const { return m_languageMenu; }
    void rebuildMoveToMenu();
    void refreshMoveToCursorEntries();
    void rebuildOpenFileMenu();
    void buildReportListMenu();
    void buildDisplayLayoutMenu();
    void addReportListAction(const QIcon &icon, const QString &text, int id);
    void clearReportListActions();
    void setEthernetActionsVisible(bool visible);
    void checkWindowMenuEntry(int id, bool checked);
    // The cursor-move panel of a logic-analyzer ribbon (null on other kinds).
    LaCursorMove *cursorMove() const { return m_cursorMove; }
    // The page's waveform area, bound to the cursor-move panel (kind 1).
    void setWaveformArea(WaveformArea *area);
    // Return and Enter from the page.
    void handleEnterKey();

    // ---- protocol-analyzer and exerciser pages -------------------------------------------
    // Search box of the page kind (2: the protocol-analyzer capture page, others the
    // exerciser's): an empty field clears the field list, any other appends it.
    void setPaSearchFields(const QString &field);
    void emitSearchChange();
    void getSearchText(QString &text, int &field) const;
    QString searchText() const;
    void setSearchText(const QString &text, int field);
    // Next of the four search-progress pictures; returns the counter after the step.
    int showSearchProgress();
    // Packet box: the current packet (negative or unchanged: ignored) and the total.
    void setPaLine(int n);
    void setPacketCount(int n);
    int packetCount() const { return m_packetCount; }
    void setSaveCsvEnabled(bool on);
    void setSavePcapEnabled(bool on);
    // Waveform browse group of exerciser pages (count of waveforms, 1-based position).
    void setBrowseState(int count, int position);
    // Include-waveform mode of the protocol-analyzer "Waveform" button (0 hidden,
    // 1 and 2 shown): text, icon, buttons, then sig_bnIncludeWavefrom.
    void setIncludeWaveformMode(int mode, bool labelChange, bool refreshDecode);
    // The firmware kind (0 one waveform, 1 primary and secondary, 2 none) limits the mode.
    void restrictIncludeWaveformMode(int fwKind, int firmwareId);
    int includeWaveformMode() const { return m_includeWaveformMode; }
    int firmwareKind() const { return m_fwKind; }
    // The page's data changed: the next change to a shown mode redraws labels and decoding.
    void setFullWaveformRefreshPending(bool on) { m_fullWaveformRefreshPending = on; }
    void rebuildWaveformTableMenu();
    QMenu *waveformTableMenu() const { return m_waveformTableMenu; }
    // "Hide Waveforms " …; empty past the kind's last mode.
    static QString waveformTableText(int fwKind, int mode);
    // The exerciser's protocol button ("Protocol: " + name); an empty name keeps the stored one.
    void setEaProtocolText(const QString &name);

signals:
    void sigAddLabel_clicked();
    void sigAddCursor_clicked();
    void sigDelCursor_clicked(int iCursorIdx);
    void sig_bnConnectDevice_clicked();
    void sig_bnStartCapture_clicked();
    void sig_bnRepeatCapture_clicked();
    void sig_bnStopCapture_clicked();
    void sig_bnOpenFile_clicked();
    void sig_bnSaveFile_clicked();
    void sig_bnSaveAsFile_clicked();
    void sig_bnSaveAllFile_clicked();
    void sig_bnSaveRptClicked();
    void sig_bnAddLA_clicked();
    void sig_bnAddPA_clicked();
    void sig_bnEnvSettingClicked();
    void sig_bnFontSettingClicked();
    void sig_bnHideToolBar();
    void sig_ThresholdChanged(int iThreshold_mv, int iPod);
    void sig_bnOpenSelFile(QString strFile);
    void sig_bnVISAMonitorClicked();
    void sig_bnSsdUtilityClicked();
    void sig_SWGlitchFilter_clicked(QWidget *pWidget);
    void sig_PhaseSet_clicked(QWidget *pWidget);
    void sigConnectDSO_Clicked();
    void sig_ExtClkSpeedChanged(double dbExtClkSpeed, int iSpdUnit);
    void sig_bnCvtToLa_clicked(bool fStackDso);
    void sig_bnSaveAsNTVFile_Clicked();
    void sig_bnImportClicked();
    void sig_bnBatchCvt_Clicked();
    void sig_bnLaMemory_clicked(QWidget *pWidget);
    void sig_SampleRateChanged(qlonglong i64SampleRate);
    void sig_TrigTypeSelected(int iTrigType);
    void sig_UpdateClkMode(int i32ClkMode);
    void sig_UpdateZoomWnd(int i32ZoomSel);
    void sig_GlitchFilter_clicked(QWidget *pWidget);
    void sig_bnTimingCheckClicked();
    void sig_bnAutoThresClicked();
    void sig_ShowMsgHintOnWfmArea(QString strMsg);
    void sigResetDsoPhase();
    void sigSetDsoPhase(qlonglong i64DelayPs);
    void sig_QuickEnvSelect(int iQuickSetIndex, bool fExtPort);
    void sig_QuickEnvSelectLA(QString strDecodeName);
    void sig_MoveToAction(QAction *pAction);
    void sig_bnCh2Language(QString &strLanguage);
    void sig_bnHelpAboutTriggered();
    void sig_bnHelpSupportTriggered();
    void sig_bnHelpJXLIBTriggered();
    void sig_bnShowSearchResult_clicked(bool checked);
    void sig_bnPaShowTrigger_clicked(bool checked);
    void sig_bnPaShowStatistic_clicked(bool checked);
    void sig_bnPaShowBookmark_clicked(bool checked);
    void sig_bnPaShowExtraRuntimeWnd_clicked(int iIndex);
    void sig_bnExportAvtpMedia_clicked();
    void sig_bnEthernetReport_clicked();
    void sig_bnRcpSettings_clicked();
    void sig_TableView_Show(int iTableSel);
    void sig_JxATERptWndToggle(bool fShow);
    void sig_JxAdjLayout(int iLayoutIdx);
    void sig_bnSaveAnalogClicked();
    void sig_bnPauseCapture_clicked();
    void sig_bnFastRepeatCapture_clicked();
    void sig_bnPaProtocol_clicked();
    void sig_bnPaThreshold_clicked();
    void sig_bnPaMemory_clicked();
    void sig_bnTunning_Clicked();
    void sig_bnEaDevPtc_clicked();
    void sig_bnEaSettings_clicked();
    void sig_bnEaRunPa_clicked();
    void sig_bnEaStopPa_clicked();
    void sig_bnHwEngTest_clicked();
    void sig_bnJxShowDcOutputWnd_clicked();
    void sig_bnEaMemMap_clicked();
    void sig_bnEaFifoMgr_clicked();
    void sig_UpdateSchmitt(bool fSchmitt, bool fSetThresByTip);
    void sig_LaChModeChanged(int iLaMode);
    void sig_SWFilterDisplayUpdate(QString str);
    void sig_bnLaProtocolSetting_clicked();
    void sigDelLabel_clicked(int iFlag);
    void sigOnChInfoChanged(LPCHINFO lpChInfo);
    void sig_bnIncludeWavefrom(int iMode, bool fLabelChange, bool fRefeshDecode);
    // The label argument is always null.
    void sig_bnSearchChange(QString Txt, QLabel *pStatus, int iFieldSelect);
    void sig_bnSearchNext(bool fNext);
    void sig_setSearchFocus();
    void sig_bnSaveCSV_clicked();
    void sig_bnSavePCAP_clicked();
    void sig_bnShowLatest_clicked();
    void sig_QuickEnvSelectZKA(int iQuickSetIndex, int iTipSel);
    void sig_bnPALineTextEdited(QString txt);
    void sig_WaveBrowseIndexChanged(int iZeroBasedIndex);

public slots:
    // State the page reports (also called by name from the page base).
    void setRunning(bool running);
    void setStopEnabled(bool on);
    // The page's device: connected, model code, no identification text (demonstration).
    void setDeviceInfo(bool connected, int modelCode, bool noIdentity);
    void on_CursorUpdate(LPCURSOR_INFO lpCursorInfo);
    // The threshold button: opens the popup of the pod thresholds (volts).
    void on_bnLaThreshold_clicked();
    void on_LAThresSliderCtrlMoved();
    // Capture information the page reports (thresholds: the two pods in mV).
    void on_LaCaptureInfoUpdate(LPTRIG lpTrig, uint iUniqueID, const qint32 *piThreshold, int i32ClkMode,
                                int i32LaWorkMode, int iChMode, bool fSchimitt, bool fThresByTip);
    void on_LaRecLengthUpdate(QString strMemory, QString strCh, QString strIcon);
    void on_DeviceTypeChanged(int iMaxCh, int iPodCount);
    void on_DsoStackInfoUpdate(qlonglong i64StackDelay);
    void on_DsoDataUpdate(QString strSN, int iChNum);
    void on_UpdateGlitchFilter(QString strText, bool fDisabled);
    void onSWFilterDisplayUpdate(QString str);
    void on_LaCaptureInfoPicUpdate(QPixmap pixmap);
    void on_ExtClkUpdated(double dbValue, int iUnit);
    void on_ExtClkSpeedUnitChanged(int iIdx);
    void on_ExtClkSpeedValueChanged(double dbValue);
    void on_UpdateZoomWnd(int i32ZoomSel);
    // Menu handlers.
    void onbnSampleRateMenu_clicked(QAction *pAction);
    void on_TrigMenuClicked(QAction *pAction);
    void on_bnTrigger_clicked();
    void on_ClkModeSelected(QAction *pAction);
    void on_ZoomWndMenuSelected(QAction *pAction);
    void on_PhaseDelayMenuClicked(QAction *pAction);
    void on_QuickSetSelected(QAction *pAction);
    void on_QuickSetProtocolPicked(QString strDisplayName);
    void on_HelpMenuTriggered(QAction *pAction);
    void onbnDelCursorMenu_clicked(QAction *pAction);
    void on_OpenFileMenuClicked(QAction *pAction);
    void on_bnOpenFile_clicked();
    void onbnLanguageMenu_clicked(QAction *pAction);
    void on_WindowMenuSelected(QAction *pAction);
    void on_WindowJxMenuSelected(QAction *pAction);
    void on_ChangeWindowMenu(QStringList strLst);
    void onbnWFTMenu_clicked(QAction *pAction);
    void on_TextEdited(const QString &txt);
    void on_setSearchFocus() {}

protected:
    void changeEvent(QEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void connectButtons();
    void setEnabledIf(const char *name, bool on);
    void applyFormTexts();
    void setupExternalClock();
    void applyExtClkRange(int unit);
    void refreshClockNames();
    static QString clockShortName(int mode);
    void buildClockModeMenu();
    void buildZoomWindowMenu();
    void buildPhaseDelayMenu();
    void buildCursorMovePanel();
    void rebuildDeleteCursorMenu();
    void setTriggerText(const QString &name);
    void refreshThresholdText();
    void applyClockModeButton(int mode);
    void warn(const QString &text);
    void refreshLanguagePicture();
    void setupPaControls();
    void fitPacketBox();
    QLineEdit *searchEdit() const;
    QComboBox *searchSelect() const;
    void applyWaveformButton();

    Ui::LaToolBar *ui;
    int m_pageKind = 2;
    bool m_running = false;
    bool m_stopEnabled = true;
    bool m_deviceConnected = false;
    bool m_noDeviceIdentity = true;
    bool m_singleDeviceMode = true;
    bool m_multiDevice = false;
    bool m_importAllowed = false;
    bool m_batchConvertAllowed = false;
    bool m_autoThresholdAvailable = false;
    bool m_cvtToLaEnabled = false;
    bool m_timingCheckAllowed = false;
    qint32 m_modelCode = 101;
    qint32 m_laWorkMode = 0;
    int m_deviceMode = 0;
    int m_maxChannels = 16;
    int m_podCount = 1;
    int m_sampleRateIndex = -1;
    QList<qint64> m_sampleRates;
    int m_triggerMenuIndex = 0;
    qint64 m_stackDelayPs = 0;
    bool m_schmittOn = false;
    bool m_thresByTip = false;
    bool m_thresholdPwmMode = false;
    QString m_memoryText;
    QString m_channelText;
    CURSOR_INFO m_cursors;
    LaPopupScrollBar *m_thresholdPopup = nullptr;
    int m_thresholdsMv[16];
    LaRibbonQueries m_queries;
    QMenu *m_sampleRateMenu = nullptr;
    QMenu *m_triggerMenu = nullptr;
    QMenu *m_clockMenu = nullptr;
    QMenu *m_zoomMenu = nullptr;
    QMenu *m_phaseMenu = nullptr;
    QMenu *m_quickSetMenu = nullptr;
    QMenu *m_helpMenu = nullptr;
    QMenu *m_moveToMenu = nullptr;
    QMenu *m_delCursorMenu = nullptr;
    QMenu *m_openFileMenu = nullptr;
    QMenu *m_windowMenu = nullptr;
    QMenu *m_windowJxMenu = nullptr;
    QMenu *m_languageMenu = nullptr;
    QList<QAction *> m_ethernetActions;
    bool m_ethernetActionsVisible = false;
    QStringList m_reportListTexts;
    QList<int> m_reportListIds;
    LaCursorMove *m_cursorMove = nullptr;
    WaveformArea *m_waveformArea = nullptr;
    std::function<bool(QString &)> m_phaseInput;
    std::function<void(const QString &)> m_warning;
    // Protocol-analyzer and exerciser state.
    bool m_saveCsvEnabled = false;
    bool m_savePcapEnabled = false;
    bool m_searchFieldsAvailable = false;
    int m_packetCount = 0;
    int m_browseCount = 0;
    int m_browsePosition = 0;
    int m_includeWaveformMode = 0;
    int m_lastShownWaveformMode = 0;
    int m_fwKind = 0;
    bool m_fullWaveformRefreshPending = false;
    QString m_eaProtocolName;
    QMenu *m_waveformTableMenu = nullptr;
    QFontMetrics *m_packetMetrics = nullptr;
};
