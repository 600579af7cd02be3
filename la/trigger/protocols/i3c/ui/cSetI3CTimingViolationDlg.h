#pragma once
// The I3C bus timing parameters an I3C trigger checks, each with its limit in
// ns (5 .. 286,700; kept in the clause in 5-ns units, 0 = not checked), beside
// a picture of the bus timing in which every parameter switched on is framed.
// It edits the clause's limits and flag on OK; the trigger dialog's own OK
// writes them into the record.

#include <QDialog>
#include <QPen>

#include <memory>

class I3C_ClauseStruct;
class QCheckBox;
class QLineEdit;

namespace Ui {
class cSetI3CTimingViolationDlg;
}

class cSetI3CTimingViolationDlg : public QDialog
{
    Q_OBJECT
public:
    explicit cSetI3CTimingViolationDlg(I3C_ClauseStruct* clause, QWidget* parent = nullptr);
    ~cSetI3CTimingViolationDlg() override;

    // The check box and edit of limit k (the clause's index order).
    QCheckBox* checkBox(int k) const;
    QLineEdit* edit(int k) const;
    // The frame drawn around parameter k, in dialog coordinates.
    QRect highlightRect(int k) const;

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
    void paintEvent(QPaintEvent* event) override;

private:
    void toggled(int k, bool checked);

    std::unique_ptr<Ui::cSetI3CTimingViolationDlg> ui;
    I3C_ClauseStruct* m_clause;
    QPen m_pen;
};
