#pragma once
// LaToolBar: the ribbon at the top of every document page (logic analyzer,
// protocol analyzer, exerciser). Six ribbon pages ("File", three "Capture"
// pages, "Adv. Capture", "Cursor"); buildPageMenus keeps the ones of the page
// kind. The ribbon does no capture work: its buttons emit signals that the page
// and the main window connect, and the page reports its state back through the
// setters (running, device).

#include "la/waveform/LaWaveformRecords.h"

#include <QStringList>
#include <QWidget>

class LaPopupScrollBar;
class QMenu;
class QTabWidget;
class QToolButton;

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

private:
    void connectButtons();
    void setEnabledIf(const char *name, bool on);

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
    qint32 m_modelCode = 101;
    qint32 m_laWorkMode = 0;
    CURSOR_INFO m_cursors;
    LaPopupScrollBar *m_thresholdPopup = nullptr;
    int m_thresholdsMv[16];
};
