/*
 * Shows the I3C timing limits over a picture of the bus timing and frames each parameter that is
 * switched on. The base class is opened on the clause's flag, limits and record, and the painting
 * here reads its check boxes.
 */
#include "la/trigger/protocols/i3c/ui/cSetI3CTimingViolationDlg.h"

#include "la/trigger/protocols/i3c/I3CClause.h"

#include "ui_cSetI3CTimingViolationDlg.h"

#include <QPainter>
#include <QPixmap>

namespace {
// Where each parameter stands in the timing picture (picture coordinates).
const QRect kHighlights[8] = {{35, 90, 45, 35},   {87, 110, 45, 35}, {200, 115, 45, 35}, {170, 15, 45, 35},
                              {431, 115, 45, 35}, {503, 50, 22, 168}, {185, 210, 40, 35}, {145, 210, 40, 35}};
} // namespace

cSetI3CTimingViolationDlg::cSetI3CTimingViolationDlg(I3C_ClauseStruct* clause, QWidget* parent)
    : I2CTimingLimitsDlg(parent), ui(new Ui::cSetI3CTimingViolationDlg)
{
    ui->setupUi(this);
    m_pen = QPen(QBrush(QColor(198, 220, 1), Qt::SolidPattern), 3);
    // Without a clause all three pointers are null, so none is taken from a missing object.
    openOn(clause ? &clause->fTimingViolation : nullptr, clause ? clause->usTimingLimit : nullptr,
           clause ? &clause->record() : nullptr);
}

cSetI3CTimingViolationDlg::~cSetI3CTimingViolationDlg() = default;

QRect cSetI3CTimingViolationDlg::highlightRect(int k) const
{
    if (k < 0 || k >= 8)
        return QRect();
    const QPoint origin = ui->label->mapTo(this, QPoint(0, 0));
    // The table holds picture coordinates, moved by the label's position but not scaled. With the
    // label at (10, 20), parameter 0 is framed from (45, 110).
    return kHighlights[k].translated(origin);
}

void cSetI3CTimingViolationDlg::paintEvent(QPaintEvent* event)
{
    QDialog::paintEvent(event);
    QPainter p(this);
    const QRect area(ui->label->mapTo(this, QPoint(0, 0)), ui->label->size());
    const QPixmap picture(QStringLiteral(":/image/res/I3C_Timming.PNG"));
    if (!picture.isNull())
        p.drawPixmap(area, picture);
    // Frames are drawn after the picture, which would otherwise cover them.
    p.setPen(m_pen);
    p.setBrush(Qt::NoBrush);
    for (int k = 0; k < kLimits; ++k)
        if (checkBox(k)->isChecked())
            p.drawRect(highlightRect(k));
}
