#pragma once
// Operations of the page that the waveform area calls from its menus, row
// buttons, drops and notes. The label dialogs, the bus settings dialog, the
// channel settings popup and the notes live above this library; the page
// installs them here. An unset hook leaves its menu entry disabled and its
// gesture without effect.

#include <QPoint>
#include <QRect>

#include <functional>

class QMenu;
class QPainter;
class WaveformArea;
struct CHINFO;

struct WaveformAreaHooks {
    // Combines the selected rows into row `target` ("Combine Selected Labels"
    // with the first selected row; a row dropped on the middle of another).
    std::function<void(WaveformArea &, int target)> mergeSelectedRows;
    // Splits bus row `row` into its channels ("Decompose Selected Label";
    // called for each selected bus row, the last one first).
    std::function<void(WaveformArea &, int row)> decomposeBus;
    // Moves the selected rows so that they stand before row `position`
    // (position == row count: to the end). Unset: the area moves them itself.
    std::function<void(WaveformArea &, int position)> moveSelectedRows;
    // Reads channel rows from a CSV file the user picks.
    std::function<void(WaveformArea &)> importLabelsFromCsv;
    // Fills the "Label Save/Recall" submenu of the "Add Label" button each
    // time that menu opens (the submenu is empty when called).
    std::function<void(WaveformArea &, QMenu *)> fillLabelSetMenu;
    // Runs the bus settings dialog on a copy of a bus row; true when the user
    // accepted it (the area then applies the copy with onLabelUpdate).
    std::function<bool(WaveformArea &, CHINFO &record)> editBusSettings;
    // Opens the channel settings popup of row `row` at `globalPos`. The popup's
    // edits come back through WaveformArea::onLabelUpdate; the area's
    // sig_CloseChSetting closes it.
    std::function<void(WaveformArea &, int row, QPoint globalPos)> openChannelSettings;
    // A note's rectangle was drawn (widget coordinates, normalised).
    std::function<void(WaveformArea &, QRect box)> finishAddComment;
    // Draws the notes over the rows of each frame (widget coordinates; the
    // painter is clipped to the waveform rectangle; the area's viewStart(),
    // span(), waveRect() and rowScrollOffset() place them).
    std::function<void(WaveformArea &, QPainter &)> paintNotes;
    // Fills the note button's menu each time it opens (empty when called).
    std::function<void(WaveformArea &, QMenu *)> fillNoteMenu;
    // The page's notes: how many there are, and removing all of them (asked
    // before a capture replaces the samples they point at).
    std::function<int(WaveformArea &)> noteCount;
    std::function<void(WaveformArea &)> removeAllNotes;
};
