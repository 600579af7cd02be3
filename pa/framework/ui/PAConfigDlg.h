#pragma once
// PAConfigDlg ("Configuration"): the capture configuration of a protocol's
// settings blob (header bytes 76 to 115): repetition, the share of the PC
// memory budget a capture may fill and the limit on the data lines it keeps.
// OK writes the form into the blob; Cancel, closing and Default alone leave
// the blob untouched.

#include "pa/framework/PACaptureConfig.h"

#include <QDialog>

namespace Ui { class PAConfigDlg; }


class PAConfigDlg : public QDialog
{
    Q_OBJECT
public:
    // `blob` must hold at least 116 bytes; budgetKb: the PC memory budget.
    PAConfigDlg(quint8 *blob, qint64 budgetKb, QWidget *parent = nullptr);
    ~PAConfigDlg() override;

    // "%1 MB" of the budget at a percentage (0 counts as 1).
    static QString availableText(qint64 budgetKb, int percent);

public slots:
    void on_SliderChange();
    void on_bnDefault_clicked();
    void on_bnOK_clicked();
    void on_bnCancel_clicked() { reject(); }

protected:
    void changeEvent(QEvent *e) override;

private:
    Ui::PAConfigDlg *ui;
    quint8 *m_blob;
    qint64 m_budgetKb;
};
