#pragma once
// The red mark of a box whose text cannot be read, and the reading of a
// whole number from a box with that mark. Needs only QtWidgets and
// BoxTextColor: the decoder plug-ins build it in as well. GUI thread only.

#include <QtGlobal>

class QLineEdit;
class QWidget;

// Marks a box whose text cannot be read (its text red) or unmarks it;
// `focus` also puts the cursor in it with its text selected.
void markField(QWidget *box, bool bad, bool focus = false);
// Whether a text is a whole decimal number of min..max (a leading minus sign
// only where min is negative); the number in *value when it is.
bool readWholeText(const QString &text, qint64 min, qint64 max, qint64 *value = nullptr);
// A whole number of min..max in a box: the value, or false with the box
// marked (and focused).
bool readWholeField(QLineEdit *box, qint64 min, qint64 max, qint64 *value);
