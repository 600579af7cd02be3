#pragma once
// "Memory Usage": how a logic-analyzer capture stores its samples (store mode,
// buffer size, trigger position, stop condition, protocol-port mapping). The
// dialog works on a copy of the capture controller's record; config() hands
// the edited copy back after an accepted exec(). Only "Stream to PC RAM" and
// its live mode are offered; the other modes' controls stay hidden.

#include "la/capture/LaCapture.h"

#include <QDialog>

#include <memory>

namespace Ui {
class LaConfigDlg;
}

class LaConfigDlg : public QDialog {
    Q_OBJECT
public:
    LaConfigDlg(const LaCaptureConfig &config, QWidget *parent = nullptr);
    ~LaConfigDlg() override;

    LaCaptureConfig config() const { return m_config; }

    // Derived values of the controls as they stand.
    int selectedStoreMode() const;
    int selectedChannelWidth() const;
    qint64 selectedMemoryMB() const;
    qint64 recordableTimePs() const;
    // 100.00 -> "100", 12.50 -> "12.5".
    static QString numberText(double v);

protected:
    void paintEvent(QPaintEvent *e) override;

private slots:
    void on_okButton_clicked();
    void on_cancelButton_clicked();
    void on_MemorySliderChange(int iValue);
    void on_ChannelSliderChange(int value);
    void on_ckTrModeClicked();
    void on_raUseSlotA_clicked();
    void on_raUseSlotB_clicked();
    void on_raUseJxSlot_clicked();
    void on_raUseLaSlot_clicked();
    void on_raStopCondChanged();
    void on_cbTrigPosChanged(int iValue);
    void on_spStopTimeChanged(int iValue);
    void on_raStoreModeChanged();
    void on_bnBrowseLoggerDir_clicked();
    void on_bnSSDUtility_clicked();
    void on_bnStreamRAMInfoClicked();
    void on_bnStreamHDDInfoClicked();
    void on_cbMapping_currentIndexChanged(int index);

private:
    bool streamingList() const;
    const QList<qint32> &widthList() const;
    void refreshStorePanels();
    void refreshMemoryBar();
    void refreshChannelInfo();
    void refreshChannelSlider();
    void refreshRecordTime();
    void refreshStopCondition();

    std::unique_ptr<Ui::LaConfigDlg> ui;
    LaCaptureConfig m_config;
    bool m_savedTrMode = false;
};
