#pragma once
// The text colour of a box (a line or text edit) that a form marks: its
// palette, and a rule of its own style sheet, which wins over the window's
// sheet (that names the boxes' text colour, so a palette alone stays unseen).
// Black drops the rule again; the box's own sheet stays. GUI thread only.

class QColor;
class QWidget;

void setBoxTextColor(QWidget *box, const QColor &color);
