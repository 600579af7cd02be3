#pragma once
// Reshaping the label rows of a logic-analyzer page: merging selected rows into
// one bus, decomposing a bus into channel rows, moving the selected rows as a
// block, and deleting rows. Headless: the waveform area asks the user first
// and then applies these to its label table, keeping its own per-row objects
// (decoder hosts, label widgets) in step with the returned order.
//
// `selected` has one entry per row of the table (true: the row carries the
// selected mark); the operations keep it in step with the rows.

#include "la/waveform/LaLabelTable.h"

#include <QVector>

#include <functional>

enum class LaLabelOpStatus {
    Done,
    Nothing,          // nothing to do (one row, an index outside the table)
    RefusedKind,      // merge: a protocol or analog row is selected; decompose: not a bus
    RefusedLimit,     // decompose: the new rows would pass the row limit
};

// The rows a merge into row a takes: a first, then the other selected rows top
// to bottom; whether any of them is a protocol or analog row.
struct LaMergePlan {
    QVector<int> rows;
    bool protocolOrAnalog = false;
    LaLabelOpStatus status() const;
};
LaMergePlan laMergePlan(const LaLabelTable &table, const QVector<bool> &selected, int a);
// The same from the rows' kinds and selected marks.
LaMergePlan laMergePlan(const QVector<quint32> &kinds, const QVector<bool> &selected, int a);

// Applies a plan whose status is Done: row a becomes a bus of all the rows'
// channels (a's first), flag 0x80 added; the other rows are removed (last
// collected first) and a is the only selected row. Returns a's new index.
int laApplyMerge(LaLabelTable &table, QVector<bool> &selected, const LaMergePlan &plan);

// Colour index of a channel row made from a bus channel (decompose).
int laDecomposeColor(int channel);
// The channel row made from channel c of a bus named `busName` (its first 28
// bytes, "-%02d"); the caller frees it with clear().
CHINFO laDecomposedChannelRecord(const QByteArray &busName, int channel, int height);

// Replaces bus row a by one channel row per bus channel, in list order, at a's
// place; the new rows are selected, nothing else. `order`, when given, gets the
// old index of every row after the operation (-1 for the new rows).
LaLabelOpStatus laDecomposeBus(LaLabelTable &table, QVector<bool> &selected, int a, int defaultHeight,
                               QVector<int> *order = nullptr);

// Moves the selected rows as one block to position t (0..249): the unselected
// rows above t keep their places, then the block, then the rest. Returns the
// old index of every row in its new order (empty when nothing moved).
QVector<int> laMoveSelectedRows(LaLabelTable &table, QVector<bool> &selected, int t);

// Deletes rows from the last to the first: option 0 the rows `drawable` says
// have nothing to show, 1 the selected rows, any other value every row.
// Returns the number of rows deleted.
int laDeleteRowsByOption(LaLabelTable &table, QVector<bool> &selected, int option,
                         const std::function<bool(int)> &drawable);
