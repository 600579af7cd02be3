// The selection tool of the waveform view: row selection by presses in the
// label column (Shift ranges, Ctrl toggles), the expand and settings icons of
// a row's label, and moving or combining rows by dragging their labels.

#include "la/waveform/ui/WaveformTools.h"
#include "la/waveform/ui/WaveformArea.h"

#include "core/settings/EnvSetting.h"
#include "la/waveform/ui/WaveformPointers.h"
#include "widgets/ChannelLabel.h"

#include <QMouseEvent>
#include <QTimer>

void WaveformSelectionTool::pressLabel(QMouseEvent *e)
{
    const QPoint p = e->pos();
    const int row = a.rowAtY(p.y());
    bool button = false;
    if (row >= 0) {
        ChannelLabel *w = a.m_rowWidgets[size_t(row)];
        // The icons are tested in coordinates of the label column, not of the whole area.
        const QPoint inLabel = p - a.m_rcLabel.topLeft();
        if (w && w->hitExpandIcon(inLabel)) {
            CHINFO &r = a.m_table.row(row);
            // Only a row whose label shows the decode-state mark unfolds.
            const bool expandable = w->m_arrowShown;
            const bool on = expandable && !(r.uFlags & kLaRowFlagExpanded);
            r.uFlags = on ? (r.uFlags | kLaRowFlagExpanded) : (r.uFlags & ~kLaRowFlagExpanded);
            a.m_force = true;
            a.restackRows();
            button = true;
        } else if (w && w->hitSettingIcon(inLabel)) {
            // Set even if the settings are then refused, so that a press on the icon never changes
            // the selection or starts a row drag.
            button = true;
            if (!a.refuseWhileCapturing() && !a.decoderRunning())
                a.openRowSettings(row);
        } else {
            m_rowPressed = true;
            m_pressRow = row;
        }
    }
    a.setCursor(row >= 0 ? Qt::PointingHandCursor : Qt::ArrowCursor);
    if (row >= 0 && !button && a.isLaPage()) {
        // A row newly selected alone waits with only m_rowPressed set, and a release without a
        // move may open its settings. A row that was already selected, or a press with a modifier,
        // goes straight to m_rowDrag, so the whole selection can be dragged.
        if (select(row, e->modifiers())) {
            a.m_currentRow = row;
            return;   // selected alone: a move turns the press into a row drag
        }
        m_rowDrag = true;
        m_rowMoved = false;
        m_pressRow = row;
        a.m_currentRow = row;
        return;
    }
    if (button) {
        m_rowDrag = m_rowMoved = false;
        return;
    }
    // Reached by a press off the rows, and by one on a row outside the logic analyser page.
    clear();
}

bool WaveformSelectionTool::select(int row, Qt::KeyboardModifiers mods)
{
    // Shift leaves the anchor in place, so ranges pivot on it: with the anchor at 2, row 5 selects
    // 2 to 5 and then row 1 selects 1 to 2. Ctrl moves the anchor to the toggled row. Without an
    // anchor both act as a plain press, and true is returned only when that selects a new row
    // alone.
    if (m_anchorRow >= 0 && (mods & Qt::ShiftModifier)) {
        const int lo = qMin(m_anchorRow, row), hi = qMax(m_anchorRow, row);
        for (int i = 0; i < a.m_table.count(); ++i)
            a.setRowSelected(i, i >= lo && i <= hi);
    } else if (m_anchorRow >= 0 && (mods & Qt::ControlModifier)) {
        a.setRowSelected(row, !a.isRowSelected(row));
        m_anchorRow = row;
    } else if (!a.isRowSelected(row)) {
        selectOnly(row);
        return true;
    }
    return false;
}

void WaveformSelectionTool::selectOnly(int row)
{
    for (int i = 0; i < a.m_table.count(); ++i)
        a.setRowSelected(i, i == row);
    m_anchorRow = row;
}

void WaveformSelectionTool::clear()
{
    for (int i = 0; i < a.m_table.count(); ++i)
        a.setRowSelected(i, false);
    m_anchorRow = -1;
}

void WaveformSelectionTool::rowsRemoved(int count)
{
    // Row indices end at count - 1, so an anchor of 5 with 5 rows left is dropped and the next
    // Shift press starts afresh.
    if (m_anchorRow >= count)
        m_anchorRow = -1;
}

bool WaveformSelectionTool::move(QMouseEvent *e)
{
    if (!(m_rowPressed || (m_rowDrag && (e->buttons() & Qt::LeftButton))))
        return false;
    const QPoint p = e->pos();
    // From the first move on the gesture is a drag, so release() drops the rows instead of taking
    // the press as a click.
    m_rowDrag = true;
    m_rowMoved = true;
    // Started only when idle, since starting a running timer begins its interval again and steady
    // pointer moves would keep putting off the scroll.
    if ((p.y() < a.m_rcLabel.top() || p.y() > a.m_rcLabel.bottom()) && !a.m_vScrollTimer->isActive())
        a.m_vScrollTimer->start(100);
    showDropFeedback(p);
    return true;
}

void WaveformSelectionTool::release(QMouseEvent *e)
{
    const QPoint p = e->pos();
    const bool modifiers = e->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier);
    if (m_rowDrag) {
        // With a modifier held the click has already changed the selection, and clearing here
        // would undo it.
        if (!m_rowMoved && m_pressRow >= 0 && !modifiers) {
            clear();   // a plain click on a selected row clears the selection
        } else if (m_rowMoved && p.x() >= a.m_rcLabel.left() && p.x() <= a.m_rcLabel.right()) {
            // Must run before the fields below are cleared, because dropRow does nothing once
            // m_pressRow is -1.
            dropRow(p.y());
        }
        m_rowDrag = false;
        m_pressRow = -1;
        m_rowMoved = false;
        a.setCursor(Qt::ArrowCursor);
    } else if (m_rowPressed) {
        int selected = 0, only = -1;
        for (int i = 0; i < a.m_table.count(); ++i)
            if (a.isRowSelected(i)) {
                ++selected;
                only = i;
            }
        // Settings open only for a click that ends on the one selected row, inside the label
        // column.
        if (selected == 1 && a.rowAtY(p.y()) == only && a.m_rcLabel.contains(p) && !a.decoderRunning()) {
            a.m_currentRow = only;
            a.openChannelSettingsFor(only);
        }
    }
    m_rowPressed = false;
}

void WaveformSelectionTool::reset()
{
    // Ends the gesture only; the selected rows and the anchor stay.
    m_rowPressed = m_rowDrag = m_rowMoved = false;
    m_pressRow = -1;
}

// Returns 0 for a gap, with the drop going before *row, and 1 for a drop onto *row. For a label
// from 0 to 39, y up to 4 is the gap before it, 5 to 35 the row itself, and 36 to 39 falls through
// to the gap before the next row. Below the last row *row is the row count, meaning the end of the
// table.
int WaveformSelectionTool::dropTarget(int y, int *row) const
{
    const int yy = y - a.m_rcLabel.top();
    const int n = a.m_table.count();
    for (int i = 0; i < n; ++i) {
        ChannelLabel *w = a.m_rowWidgets[size_t(i)];
        if (!w)
            continue;
        const QRect g = w->geometry();
        if (yy <= g.top() + 4) {
            *row = i;
            return 0;
        }
        if (yy <= g.bottom() - 4) {
            *row = i;
            return 1;
        }
    }
    *row = n;
    return 0;
}

void WaveformSelectionTool::showDropFeedback(const QPoint &p)
{
    if (p.x() < a.m_rcLabel.left() || p.x() > a.m_rcLabel.right() || a.m_table.count() == 0) {
        a.setCursor(Qt::ArrowCursor);
        return;
    }
    if (a.decoderRunning())
        return;   // no drop while decoders run: the shape stays
    int row = -1;
    if (dropTarget(p.y(), &row) == 0)
        a.setCursor(WaveformPointers::insertRow());
    else if (EnvSetting::value(EnvSetting::EnableLabelCombineByDragging).toBool())
        a.setCursor(WaveformPointers::combineRows());
    else
        a.setCursor(Qt::ArrowCursor);
}

void WaveformSelectionTool::dropRow(int y)
{
    if (m_pressRow < 0 || a.decoderRunning())
        return;
    int row = -1;
    const int zone = dropTarget(y, &row);
    if (zone == 1 && !EnvSetting::value(EnvSetting::EnableLabelCombineByDragging).toBool())
        return;
    // Asked only once the drop would really do something; a drop onto a row with combining
    // switched off has already returned.
    if (a.refuseWhileCapturing())
        return;
    if (zone == 1) {
        // The hook is optional, and without it a drop onto a row has no effect.
        if (a.m_hooks.mergeSelectedRows)
            a.m_hooks.mergeSelectedRows(a, row);
        return;
    }
    a.moveSelectedRows(row);
}
