#pragma once
// The base of the timing-violation dialogs of the I2C-family triggers (I2C
// and I3C): eight bus timing parameters, each with a check box and its limit
// in ns (5 .. 286,700; kept in the clause in 5-ns units, 0 = not checked).
// The forms name their boxes alike (ckSTAtSU .. cktHigh with letSTAtSU ..
// letHigh); the limits are the clause's, by its index order (tSU;STA,
// tHD;STA, tSU;DAT, tHD;DAT, tSU;STO, tBUF, tLOW, tHIGH). Opening with the
// clause's check on shows its limits (an unchecked tHD;DAT shows 25, the
// others their Default texts); otherwise the Default state. Default clears
// the limits of the clause's record copy at once; OK sets the clause's
// limits and flag.

#include <QDialog>

class QCheckBox;
class QLineEdit;
struct TRIG_RECORD;

class I2CTimingLimitsDlg : public QDialog
{
    Q_OBJECT
public:
    static constexpr int kLimits = 8;

    // The check box and edit of limit k.
    QCheckBox* checkBox(int k) const;
    QLineEdit* edit(int k) const;

public slots:
    void on_bnOK_clicked();
    void on_bnCancel_clicked();
    void on_bnDefault_clicked();
    void on_ckSTAtSU_clicked(bool checked);
    void on_ckSTAtHD_clicked(bool checked);
    void on_ckDATtSU_clicked(bool checked);
    void on_ckDATtHD_clicked(bool checked);
    void on_ckSTOtSU_clicked(bool checked);
    void on_cktBuf_clicked(bool checked);
    void on_cktLow_clicked(bool checked);
    void on_cktHigh_clicked(bool checked);

protected:
    explicit I2CTimingLimitsDlg(QWidget* parent) : QDialog(parent) {}

    // After the form is set up: the clause's flag, limits and record copy
    // (all null without a clause); shows them as the class comment says.
    void openOn(quint8* flag, quint16* limits, TRIG_RECORD* record);

private:
    void toggled(int k, bool checked);

    QCheckBox* m_boxes[kLimits] = {};
    QLineEdit* m_edits[kLimits] = {};
    quint8* m_flag = nullptr;
    quint16* m_limits = nullptr;
    TRIG_RECORD* m_record = nullptr;
};
