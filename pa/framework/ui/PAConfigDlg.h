#pragma once
// PAConfigDlg ("Configuration"): the capture configuration of a protocol's
// settings blob (header bytes 76 to 115): repetition, the share of the PC
// memory budget a capture may fill and the limit on the data lines it keeps.
// OK writes the form into the blob; Cancel, closing and Default alone leave
// the blob untouched.

#include <QDialog>

namespace Ui { class PAConfigDlg; }

namespace PAConfig {
enum : int {
    Repeat = 76,            // u8
    RepeatTimes = 80,       // u32, 0 infinite
    PCRAMLimit = 84,        // u8
    PCRAMPercent = 88,      // u32 1..100
    DeviceRAMLimit = 92,    // u8
    DeviceRAMPercent = 96,  // u32
    LineNumLimit = 104,     // u8
    LineNumMode = 108,      // u32: 1 largest, 2 smallest, 0 custom
    LineNumCustom = 112,    // u32 10000..50000000
    End = 116,
};
}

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
