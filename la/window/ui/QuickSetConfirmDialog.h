#pragma once
// QuickSetConfirmDialog: the recommended capture settings of a QuickSet beside
// the page's current ones, row by row (trigger, sampling rate, threshold,
// channel labels); the user picks a side per row and Apply returns the choice
// as a flag word (QuickSetFlags). The dialog changes no setting itself.

#include "page/ribbon/LaQuickSet.h"

#include <QDialog>

class QPushButton;

namespace Ui { class QuickSetConfirmDialog; }

class QuickSetConfirmDialog : public QDialog
{
    Q_OBJECT
public:
    QuickSetConfirmDialog(const QString &title, const QuickSetSettings &recommended, const QuickSetSettings &current,
                          int thresholdCount, QWidget *parent);
    ~QuickSetConfirmDialog() override;

    int resultFlags() const { return m_flags; }
    QPushButton *optionButton(bool recommended, int row) const;   // rows: trigger, rate, threshold, slot, label

    // The texts of a record's rate and threshold cells.
    static QString rateText(qint64 rate);
    static QString thresholdText(const QuickSetSettings &s, int count);

public slots:
    void on_bnOK_clicked();
    void on_bnCancel_clicked();
    void on_ckAnalogCh_clicked();
    void on_OptionBtnClicked();

private:
    void fillColumn(const QuickSetSettings &s, QPushButton *trig, QPushButton *rate, QPushButton *threshold,
                    QPushButton *slot);
    void refreshIcons();

    Ui::QuickSetConfirmDialog *ui;
    QPushButton *m_rec[5];
    QPushButton *m_cur[5];
    int m_thresholdCount = 1;
    int m_flags = 0;
};
