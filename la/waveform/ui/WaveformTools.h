#pragma once
// The input tools of the waveform view, one per job: zoom (wheel, pinch, the
// time-per-division menu, zoom to a range), cursors (hit test, drag, snapped
// placing), pointer drag (pan and its glide, splitters, row heights, analog
// markers, the oscilloscope delay, the right-button measurement), row
// selection (press, row drag and drop) and keys. The area owns one of each;
// its event handlers find the tool the pointer or key belongs to and hand it
// the event. A tool keeps the state of its own gesture and reaches the rest
// of the view through the area it belongs to.
//
// Threads: the GUI thread.

#include <QElapsedTimer>
#include <QPoint>
#include <QtGlobal>

#include "la/waveform/LaViewInteraction.h"

class QAction;
class QGestureEvent;
class QKeyEvent;
class QMouseEvent;
class QWheelEvent;
class WaveformArea;

class WaveformZoomTool {
public:
    explicit WaveformZoomTool(WaveformArea &area) : a(area) {}
    // The wheel: over an analog row's marker it steps the row's volts per
    // division, over the label column it scrolls the rows, elsewhere it zooms
    // one step around the pointer.
    void wheel(QWheelEvent *e);
    // One zoom step (steps > 0 in) keeping the time under column x in place.
    void byWheel(int x, int steps);
    void toRange(quint64 t1, quint64 t2);
    void pinch(QGestureEvent *e);
    // The time-per-division menu of the view as it stands (kept when no entry fits).
    void rebuildTimeDivMenu();
    void popupTimeDivMenu();
    void pickTimeDiv(QAction *action);

private:
    WaveformArea &a;
    qreal m_pinchScale = 1.0;
};

class WaveformCursorTool {
public:
    explicit WaveformCursorTool(WaveformArea &area) : a(area) {}
    // Cursor under a widget position (-1: none).
    int at(const QPoint &pos) const;
    // Places cursor n at pos, snapped to an edge of the row under it.
    void placeSnapped(const QPoint &pos, int n);
    // A press on a cursor starts dragging it; false when no cursor is there.
    bool press(const QPoint &p);
    bool move(const QPoint &p);
    void release();
    // The pointer shape over a cursor; false when no cursor is there.
    bool hover(const QPoint &p);
    void reset() { m_dragged = -1; }
    int dragged() const { return m_dragged; }
    // The cursor placed or dragged last (the value column shows its values).
    int placed() const { return m_placed; }
    int *placedSlot() { return &m_placed; }

private:
    WaveformArea &a;
    int m_dragged = -1;
    int m_placed = 0;
};

class WaveformDragTool {
public:
    // The right-button measurement: a band over one row with its transition count.
    struct Measurement {
        bool inProgress = false;
        bool shown = false;
        bool valid = false;   // count and span computed for the band as it stands
        int row = -1;
        quint64 t1 = 0, t2 = 0;
        QPoint p1, p2;
        qint64 count = 0;
        quint64 span = 0;
    };
    // What a move did with the pointer.
    enum class Move { NotMine, Done, KeepReference };

    explicit WaveformDragTool(WaveformArea &area) : a(area) {}
    // Left presses; each false when its target is not at p.
    bool pressLabelSplitter(const QPoint &p);
    bool pressRowBoundary(const QPoint &p);
    bool pressSideSplitter(const QPoint &p);
    bool pressMarker(const QPoint &p, Qt::KeyboardModifiers mods);
    bool pressWave(const QPoint &p, Qt::KeyboardModifiers mods);
    // The delay, pan, row height and splitter drags (dx from the last move).
    Move move(const QPoint &p, int dx);
    bool moveMarker(const QPoint &p);
    bool moveMeasurement(const QPoint &p);
    void releaseLeft(const QPoint &p);
    void pressRight(const QPoint &p);
    // True when the measurement ended with a band worth its menu.
    bool releaseRight(const QPoint &p);
    // One step of the glide a fling started.
    void glideStep();
    void stopGlide();
    // Analog row whose zero-line marker is at p (-1: none).
    int markerAt(const QPoint &p) const;
    bool pan() const { return m_pan; }
    void cancelPan() { m_pan = false; }
    bool active() const { return m_dragRowHeight >= 0 || m_pan; }
    // The leave event keeps the pointer shape of these drags.
    bool keepsPointerShape() const { return m_pan || m_dragRowHeight >= 0 || m_dragSplitter == 0; }
    void reset();
    void endMeasurement();
    Measurement &measurement() { return m_measure; }
    const Measurement &measurement() const { return m_measure; }
    // Press and last positions of the pointer (the area records them).
    QPoint pressPos, prevPos;

private:
    void startPanFrom(const QPoint &p);
    void dragMarker(const QPoint &p);
    void dragSplitter(int dx);

    WaveformArea &a;
    int m_dragRowHeight = -1;
    int m_dragSplitter = -1;   // 0 label column, 1..4 side columns
    int m_dragMarker = -1;     // analog row whose zero-line marker is dragged
    bool m_pan = false;
    bool m_delayDrag = false;
    qint64 m_lastMoveMs = 0;
    QElapsedTimer m_pressClock;
    LaView::Glide m_glide;
    Measurement m_measure;
};

class WaveformSelectionTool {
public:
    explicit WaveformSelectionTool(WaveformArea &area) : a(area) {}
    // A left press in the label column (row boundaries already taken): the
    // expand and settings icons, the selection, the start of a row drag.
    void pressLabel(QMouseEvent *e);
    // Selection by a press on row `row` (Shift: range from the anchor, Ctrl:
    // toggle); true when the row was unselected and is now the only one.
    bool select(int row, Qt::KeyboardModifiers mods);
    void selectOnly(int row);
    void clear();
    // Rows removed: an anchor past the new count goes.
    void rowsRemoved(int count);
    bool move(QMouseEvent *e);
    void release(QMouseEvent *e);
    bool active() const { return m_rowPressed || m_rowDrag; }
    void reset();

private:
    // Where a row dropped at widget y lands: 0 before *row, 1 onto *row.
    int dropTarget(int y, int *row) const;
    void showDropFeedback(const QPoint &p);
    void dropRow(int y);

    WaveformArea &a;
    int m_anchorRow = -1;
    bool m_rowPressed = false;
    bool m_rowDrag = false;
    bool m_rowMoved = false;
    int m_pressRow = -1;
};

class WaveformKeyTool {
public:
    enum class Action {
        None,
        RefuseWhileCapturing,   // Ctrl+F2
        GotoCursor,             // A..Z
        PlaceCursor,            // Shift+A..Z, at the pointer
        ZoomIn,                 // +
        ZoomOut,                // -
        CancelDrag,             // Escape
        DeleteRows,             // Delete
        PulseStatistics,        // Shift+F12
        PulseWidthSearch,       // Ctrl+F3
        HideCursors,            // Ctrl+9
        ShowCursors,            // Ctrl+0
    };
    struct Binding {
        Action action = Action::None;
        int cursor = -1;   // GotoCursor, PlaceCursor
    };
    explicit WaveformKeyTool(WaveformArea &area) : a(area) {}
    // What a key with its modifiers does in the view.
    static Binding bindingFor(int key, Qt::KeyboardModifiers mods);
    void press(QKeyEvent *e);

private:
    WaveformArea &a;
};
