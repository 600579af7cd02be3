// WaveformArea: the move of the selected rows (a row drag's drop, the page's
// commands) and the cursor calls of its interface, which the cursor tool does.

#include "la/waveform/ui/WaveformArea.h"
#include "ui_WaveformArea.h"

#include "la/decode/DecoderCatalog.h"
#include "la/store/WfmList.h"
#include "la/waveform/LaCursorOps.h"
#include "la/waveform/LaViewInteraction.h"
#include "widgets/ChannelLabel.h"
#include "widgets/ProtocolPicker.h"
#include "la/waveform/ui/WaveformPointers.h"
#include "core/settings/EnvSetting.h"
#include "la/decode/LaDecodeHandler.h"

#include <QApplication>
#include <QGestureEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QPinchGesture>
#include <QReadLocker>
#include <QScrollBar>
#include <QTimer>
#include <QWheelEvent>

bool WaveformArea::moveSelectedRows(int position)
{
    const int n = m_table.count();
    if (position < 0 || position > n || isCapturing())
        return false;
    if (m_hooks.moveSelectedRows) {
        m_hooks.moveSelectedRows(*this, position);
        return true;
    }
    // The new order: the unselected rows before the position, the selected
    // rows in their order, the unselected rows from the position on.
    QVector<int> order, tail;
    for (int i = 0; i < n; ++i) {
        if (isRowSelected(i))
            continue;
        (i < position ? order : tail) << i;
    }
    for (int i = 0; i < n; ++i)
        if (isRowSelected(i))
            order << i;
    order += tail;
    if (order.size() != n)
        return false;
    QVector<int> current(n);   // current[k]: original index of the row now at k
    for (int i = 0; i < n; ++i)
        current[i] = i;
    const bool batch = m_batch;
    m_batch = true;
    bool moved = false;
    for (int k = 0; k < n; ++k) {
        const int at = int(current.indexOf(order[k]));
        if (at == k)
            continue;
        moveLabel(at, k);
        current.move(at, k);
        moved = true;
    }
    m_batch = batch;
    if (moved)
        emitLabelUpdate();
    return true;
}

// ---- Cursors --------------------------------------------------------------------------------

int WaveformArea::cursorAt(const QPoint &pos) const
{
    return m_cursor->at(pos);
}

void WaveformArea::placeCursorSnapped(const QPoint &pos, int n)
{
    m_cursor->placeSnapped(pos, n);
}
