#pragma once
// The room a report cell's text needs in an item view: its advance in the
// view's font plus the delegate's text margins on both sides and the grid line.

#include <QFontMetrics>
#include <QString>
#include <QStyle>
#include <QWidget>

inline int reportCellTextWidth(const QWidget *view, const QString &text)
{
    const int margins = 2 * (view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1);
    return QFontMetrics(view->font()).horizontalAdvance(text) + margins + 1;
}
