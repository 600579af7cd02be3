#pragma once
// The clock-stretching settings of an I2C-family trigger clause: detect clock
// stretching, check a stretching timeout (in ns, 0 .. 67,108,860) and check for
// a stretching violation. It edits the clause's four fields in place on OK;
// the clause moves them into the record when its trigger dialog saves.
// Kind 0 edits an I2C clause; kinds 1 (SMBus) and 2 (PMBus) the clauses of
// those triggers.

#include <QDialog>

#include <memory>

class cClauseTrig_Virtual;

namespace Ui {
class cSetClkStretchingDlg;
}

class cSetClkStretchingDlg : public QDialog
{
    Q_OBJECT
public:
    enum Kind { KindI2C = 0, KindSMBus = 1, KindPMBus = 2 };
    cSetClkStretchingDlg(cClauseTrig_Virtual* clause, int kind, QWidget* parent = nullptr);
    ~cSetClkStretchingDlg() override;

    // The clause's fields into the form (false) or the form into the clause
    // (true); false when the clause is not of the kind.
    bool transferI2C(bool store);
    bool transferSMBus(bool store);
    bool transferPMBus(bool store);
    void clearFields();

public slots:
    void on_bnDefault_clicked();
    void on_bnOK_clicked();
    void on_bnCancel_clicked();
    void on_ckTrigTimeout_clicked(bool checked);

private:
    // The form from three options and a timeout (load), and back (store).
    void showValues(bool stretching, bool timeoutCheck, bool violation, qint32 timeoutNs);
    void readValues(quint8* stretching, quint8* timeoutCheck, quint8* violation, qint32* timeoutNs) const;
    bool transfer(bool store);
    // The clause's four fields when the clause carries the settings of kind.
    bool transferKind(int kind, bool store);

    std::unique_ptr<Ui::cSetClkStretchingDlg> ui;
    cClauseTrig_Virtual* m_clause;
    int m_kind;
};
