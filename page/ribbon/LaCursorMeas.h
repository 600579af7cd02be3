#pragma once
// The cursor measurement strip of a page: up to ten cursor pairs side by side,
// each showing the distance between its two cursors as a time, a frequency or
// a number of sample periods. The cursor set belongs to the page's waveform
// area; the strip only reads it.

#include "la/waveform/LaWaveformRecords.h"

#include <QWidget>

#include <array>
#include <utility>

class QMenu;
class QAction;
class cBinStream;

namespace Ui {
class LaCursorMeas;
class LaCursorMeas_Unit;
}

class LaCursorMeas_Unit : public QWidget
{
    Q_OBJECT
public:
    // row: the unit's place (0 measures A to B, 1 B to C, the others C to D).
    explicit LaCursorMeas_Unit(int row, QWidget *parent = nullptr);
    ~LaCursorMeas_Unit() override;

    void setCursorInfo(LPCURSOR_INFO info);
    void setCursors(int a, int b);
    std::pair<int, int> getCursors() const { return {m_cursorA, m_cursorB}; }
    void setMode(int mode);
    int mode() const { return m_mode; }
    void setSampleRate(quint64 hertz);
    void setValueFont(const QFont &font);
    QString valueText() const;
    QMenu *cursorMenu() const { return m_menu; }
    void recompute();

public slots:
    void on_pbCursorA_clicked();
    void on_pbCursorB_clicked();
    void onCursorMenuASelected(QAction *pAction);
    void onCursorMenuBSelected(QAction *pAction);

private:
    void chooseFrom(QAction *action, int *target);
    void styleButtons();
    void popMenu(QWidget *button, bool forA);

    Ui::LaCursorMeas_Unit *ui;
    QMenu *m_menu;
    LPCURSOR_INFO m_info = nullptr;
    int m_cursorA = 0;
    int m_cursorB = 1;
    int m_mode = 1;
    quint64 m_sampleRate = 200000000;
};

class LaCursorMeas : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kUnits = 10;
    explicit LaCursorMeas(QWidget *parent = nullptr);
    ~LaCursorMeas() override;

    LaCursorMeas_Unit *unit(int i) const { return m_units[size_t(i)]; }
    int mode() const { return m_mode; }
    void saveSettings(cBinStream &stream) const;
    bool loadSettings(cBinStream &stream);
    void applyLoadedSettings();
    void updateVisibleUnits();
    int visibleUnitCount() const;
    void setValueFont(const QFont &font);

public slots:
    void onCursorUpdate(LPCURSOR_INFO pCursorInfo);
    void onCursorMoved();
    void SampleRateChanged(quint64 i64SampleRate);
    void on_pbTime_clicked();
    void on_pbFreq_clicked();
    void on_pbTrans_clicked();

private:
    void setModeAll(int mode);

    Ui::LaCursorMeas *ui;
    std::array<LaCursorMeas_Unit *, kUnits> m_units{};
    int m_mode = 1;
    std::array<std::pair<qint32, qint32>, kUnits> m_pending{};
    int m_pendingCount = 0;
    bool m_loaded = false;
};
