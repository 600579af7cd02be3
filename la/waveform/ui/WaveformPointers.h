#pragma once
// The area's own pointer shapes, drawn once on first use (GUI thread only):
// a pointing hand and a gripping hand in each of the 16 cursor colours, the
// analog zero-line marker (up/down arrows), and the insert and combine shapes
// shown while a label row is dragged over the label column.

#include <QCursor>

namespace WaveformPointers {
// Shapes of cursor letter i (0..25): its palette colour.
QCursor hand(int cursorIndex);
QCursor dragHand(int cursorIndex);
QCursor analogMarker();
QCursor insertRow();
QCursor combineRows();
} // namespace WaveformPointers
