#pragma once
// The channel settings popup of one label row: a small frameless window next
// to the row that edits a copy of the row's record (name, colour, value
// display, inverse display, signal / group / decode kind, channel, decoder and
// its suspension, oscilloscope scale and position) and announces every change
// at once with sig_OnChInfoChanged (the waveform area applies the copy to its
// current row). It closes when the user moves away from it and deletes itself.

#include "la/waveform/LaWaveformRecords.h"

#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>

class QAction;
class QMenu;
class QTimer;

namespace Ui {
class LaChannelSetting;
}

class LaChannelSetting : public QWidget {
    Q_OBJECT
public:
    // lpChInfo: the row's record (read; a decode row is turned into a group
    // row in place when no decoder is installed); lpKindMemory: the row's three
    // remembered records (signal, group, decode; may be null); the instrument's
    // channel and pod counts, the Pod B flag (for the bus dialog) and whether
    // the instrument's own oscilloscope channels are shown (their numbering and
    // the synchronisation check box).
    LaChannelSetting(LPCHINFO lpChInfo, LPCHINFO lpKindMemory, int iChannelCount, int iPodCount, bool fPodBMapping,
                     bool fDeviceDsoChannels, QWidget *parent = nullptr);
    ~LaChannelSetting() override;

    // The channel menu with the protocol port's names from entry firstIndex
    // (bold), or "CH 0".."CH 15" without names.
    void buildChannelMenu(bool fHasNames, const QStringList &names, int firstIndex);

    const CHINFO &record() const { return m_rec; }
    bool holdOpen() const { return m_holdOpen; }
    QMenu *colorMenu() const { return m_colorMenu; }
    QMenu *channelMenu() const { return m_channelMenu; }
    QMenu *valueTypeMenu() const { return m_valueMenu; }
    QMenu *voltDivMenu() const { return m_voltDivMenu; }
    QMenu *voltOffsetMenu() const { return m_voltOfsMenu; }

    // The value types in menu order: text and stored value.
    static QList<QPair<QString, int>> valueTypes();

signals:
    void sig_OnChInfoChanged(LPCHINFO lpChInfo);
    void sig_bnLaProtocolSetting_clicked();

public slots:
    void on_ForceClose();
    void on_CloseTimer();
    void onLabelNameChanged();
    void onbnColorMenu_clicked(QAction *pAction);
    void onbnChannelMenu_clicked(QAction *pAction);
    void on_cbDecode_currentIndexChanged(int index);
    void on_cbDecode_activated(int index);
    void on_bnProtocolSetting_clicked();
    void on_bnBusSetting_clicked();
    void on_raSignal_clicked();
    void on_raParaBus_clicked();
    void on_raDecode_clicked();
    void on_enLabelName_editingFinished();
    void on_enLabelName_returnPressed();
    void onbnVoltDivMenu_clicked(QAction *pAction);
    void onbnVoltOfsMenu_clicked(QAction *pAction);
    void on_ValueTypeChanged(QAction *pAction);
    void on_ckInverseDisplay_clicked();
    void on_ckSuspendDecode_clicked();
    void on_bnVDivL_clicked();
    void on_bnVDivS_clicked();
    void on_ckSyncHwSetting_clicked();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void enterEvent(QEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    QObject *m_escapeWatcher = nullptr;   // Escape pressed over the page's window
    void loadRow(LPCHINFO row);
    void announce();
    void switchKind(quint32 kind);
    QString channelText(int channel) const;
    QString channelMenuText(int channel) const;
    void showColor();
    void showVoltDiv();
    void setVoltDiv(qint64 microvolts);
    void showVoltOffset(bool withSign);
    void showDsoControls();
    void closeAndDelete();

    std::unique_ptr<Ui::LaChannelSetting> ui;
    CHINFO m_rec;
    LPCHINFO m_memory;
    int m_channelCount;
    int m_podCount;
    bool m_podB;
    bool m_deviceDso;
    bool m_decoders = false;
    bool m_mouseInside = false;
    bool m_holdOpen = false;
    bool m_closeSilently = false;
    QMenu *m_colorMenu = nullptr;
    QMenu *m_channelMenu = nullptr;
    QMenu *m_valueMenu = nullptr;
    QMenu *m_voltDivMenu = nullptr;
    QMenu *m_voltOfsMenu = nullptr;
    QTimer *m_closeTimer = nullptr;
};
