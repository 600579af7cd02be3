#pragma once
// "DSO Activity": what the generic oscilloscope stack is doing now, its last
// 200 instrument calls, and the interrupt that ends a stuck sequence.
// Refreshed every 100 ms from the activity state; the calls run on the
// stack's workers, so the observer's notice is passed to the GUI thread.
// Interrupt ends the sequence of the session the monitor shows (the call in
// progress, or the session that reported last), no other.

#include "dso/DsoActivity.h"

#include <QDialog>

class QTimer;

namespace Ui {
class DsoActivityDlg;
}

class DsoActivityDlg : public QDialog, public DsoStackV2::IDsoActivityObserver
{
    Q_OBJECT

public:
    explicit DsoActivityDlg(QWidget *parent = nullptr);
    ~DsoActivityDlg() override;

    void activityChanged() override;
    // Shows the monitor of the top-level window holding `from`, made once.
    static DsoActivityDlg *open(QWidget *from);

public slots:
    void onRefresh();
    void onInterrupt();
    void onClear();
    void onExport();

private:
    void updateRouteLine();
    void updateNow();
    void updateHistory();

    Ui::DsoActivityDlg *ui;
    QTimer *m_timer;
    int m_shownRows = -1;
    quint64 m_shownChanges = 0;
};
