#pragma once
// The I3C bus timing parameters an I3C trigger checks, each with its limit in
// ns (5 .. 286,700; kept in the clause in 5-ns units, 0 = not checked), beside
// a picture of the bus timing in which every parameter switched on is framed.
// It edits the clause's limits and flag on OK (I2CTimingLimitsDlg); the
// trigger dialog's own OK writes them into the record.

#include "la/trigger/protocols/i2c/ui/I2CTimingLimitsDlg.h"

#include <QPen>

#include <memory>

class I3C_ClauseStruct;

namespace Ui {
class cSetI3CTimingViolationDlg;
}

class cSetI3CTimingViolationDlg : public I2CTimingLimitsDlg
{
    Q_OBJECT
public:
    explicit cSetI3CTimingViolationDlg(I3C_ClauseStruct* clause, QWidget* parent = nullptr);
    ~cSetI3CTimingViolationDlg() override;

    // The frame drawn around parameter k, in dialog coordinates.
    QRect highlightRect(int k) const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::unique_ptr<Ui::cSetI3CTimingViolationDlg> ui;
    QPen m_pen;
};
