#pragma once
// The I2C bus timing parameters an I2C trigger checks, each with its limit in
// ns (5 .. 286,700; kept in the clause in 5-ns units, 0 = not checked): set-up
// and hold times of START, data and STOP, the bus free time and the clock low
// and high times. It edits the clause's limits and flag on OK.

#include <QDialog>

#include <memory>

class I2C_ClauseStruct;
class QCheckBox;
class QLineEdit;

namespace Ui {
class SetI2CTimingViolationDlg;
}

class SetI2CTimingViolationDlg : public QDialog
{
    Q_OBJECT
public:
    explicit SetI2CTimingViolationDlg(I2C_ClauseStruct* clause, QWidget* parent = nullptr);
    ~SetI2CTimingViolationDlg() override;

    // The check box and edit of limit k (the clause's index order).
    QCheckBox* checkBox(int k) const;
    QLineEdit* edit(int k) const;

public slots:
    void on_bnOK_clicked();
    void on_bnCancel_clicked();
    void on_bnDefault_clicked();
    void on_ckSTAtSU_clicked(bool checked);
    void on_ckDATtSU_clicked(bool checked);
    void on_ckSTOtSU_clicked(bool checked);
    void on_cktLow_clicked(bool checked);
    void on_ckSTAtHD_clicked(bool checked);
    void on_ckDATtHD_clicked(bool checked);
    void on_cktBuf_clicked(bool checked);
    void on_cktHigh_clicked(bool checked);

private:
    void showDefaultTexts(bool opening);

    std::unique_ptr<Ui::SetI2CTimingViolationDlg> ui;
    I2C_ClauseStruct* m_clause;
};
