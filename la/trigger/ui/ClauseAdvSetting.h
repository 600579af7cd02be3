#pragma once
// The advanced panel of a condition state: the timer conditions that join its
// events ("AND Timer 1 >=" / "<") and what happens when the condition is true
// (reset a counter, start a timer from reset).

#include <QWidget>

#include <memory>

namespace Ui {
class ClauseAdvSetting;
}

class ClauseAdvSetting : public QWidget
{
    Q_OBJECT
public:
    // program: the program area of a record (byte 240); state: the condition state.
    ClauseAdvSetting(const quint8* program, int state, quint64 sampleRate, QWidget* parent = nullptr);
    ~ClauseAdvSetting() override;

    void load(const quint8* program, int state);
    // The time shown for a timer: tick period x its value, three digits.
    static QString timerText(quint64 ticks, quint64 sampleRate);

signals:
    void sigUpdateAdvSetting(int iTimer1Cond, int iTimer2Cond, int iResetCond);

private slots:
    void on_ckTimer1_clicked();
    void on_ckTimer2_clicked();
    void on_cbTimer1Cond_currentIndexChanged(int index);
    void on_cbTimer2Cond_currentIndexChanged(int index);
    void on_ckRstCnt1_clicked();
    void on_ckRstCnt2_clicked();
    void on_ckRstTimer1_clicked();
    void on_ckRstTimer2_clicked();

private:
    void emitUpdate();
    void updateEnables();

    std::unique_ptr<Ui::ClauseAdvSetting> ui;
    qint32 m_tickPs;
    quint64 m_sampleRate;
    bool m_loading = false;
};
