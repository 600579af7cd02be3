#pragma once
// Rectangles of the waveform area (headless): the cursor bar, time ruler,
// label column, the four optional side columns with their splitter strips,
// the waveform rectangle, the scroll bars and the overlay buttons, derived
// from the parent's rectangle; the stacking of the label rows; the vertical
// scroll range; and which row / sub-row lies under a y.
//
// All rectangles are QRect in the area's coordinates with inclusive corners.
// Plain arithmetic, no locking.

#include <QRect>
#include <QVector>

enum LaSideColumn { kLaColChannel = 0, kLaColValue, kLaColTrigger, kLaColActivity, kLaSideColumns };

struct LaAreaLayout {
    // Inputs kept from one layout to the next (their widths survive).
    QRect label{QPoint(0, 0), QPoint(99, 149)};
    QRect side[kLaSideColumns] = {QRect(QPoint(0, 0), QPoint(74, 149)), QRect(QPoint(0, 0), QPoint(74, 149)),
                                  QRect(QPoint(0, 0), QPoint(74, 149)), QRect(QPoint(0, 0), QPoint(74, 149))};
    bool sideOn[kLaSideColumns] = {true, false, false, false};

    // Outputs.
    QRect parent;              // last parent rectangle
    QRect cursorBar, ruler, wave;
    QRect labelSplitter;
    QRect sideSplitter[kLaSideColumns];
    QRect hScrollBar, vScrollBar;
    QRect noteButton, decodeStopButton, decodeButton;

    // Lays out for a parent rectangle; h = horizontal scroll bar height, v =
    // vertical scroll bar width. Returns false (nothing changed) when the parent
    // equals the last one and force is false; else true, with *changed telling
    // whether any rectangle moved (the rows must be rendered again).
    bool layout(const QRect &parentRect, int h, int v, bool force, bool *changed = nullptr);

    // Overlay buttons relative to the layout (26 x 26; live-play 96 x 32).
    QRect zoomOutButton() const;
    QRect zoomInButton() const;
    QRect addLabelButton() const;
    QRect deleteLabelButton() const;
    QRect livePlayButton() const;
    // The header strip under the label and side columns.
    QRect headerStrip(int hScrollHeight) const;
};

// Row stacking in label-column coordinates: row 0 from -offset, each next
// row one free pixel below the previous; returns one QRect per row (x 0..w).
QVector<QRect> laStackRows(const QVector<int> &heights, int labelWidth, int scrollOffset);
// Vertical scroll bar maximum: sum of heights + rows + 49 - (label bottom - top), >= 0.
int laVScrollMaximum(const QVector<int> &heights, const QRect &labelColumn);
// The row whose stacked rectangle's bottom is greater than y (label-column
// coordinates), or -1.
int laRowAtY(const QVector<QRect> &rows, int y);

// Sub-row arithmetic of an expanded bus or protocol row of height h with n
// channels: sub-row height f = (h - 2) / (n + 1), top part h' = h - n f - 2.
struct LaExpandedRow {
    int subHeight = 0;
    int topHeight = 0;
    // Sub-row index under offset o inside the row (-1: the top part), clamped to n - 1.
    int subRowAt(int o, int n) const;
};
LaExpandedRow laExpandedRow(int h, int n);
