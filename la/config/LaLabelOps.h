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

// ---- Editing one row (the channel settings popup) ---------------------------------

// Switches the record `rec` to kind `newKind` (0 signal, 1 group, 2 decode; a
// signal may also be 4 or 5 by its channel). `memory` holds the row's
// remembered records per kind (signal, group, decode; may be null): a
// remembered record of the new kind (or, for a signal, of kind 4 or 5) with
// channels gives its channels and flag word, and a remembered oscilloscope
// signal its kind. Without one, a switch into a group takes 8 channels from the
// last channel of the old list (7 without one) upwards, wrapping at
// `channelCount`; a switch out of a group keeps one channel, the old first (7
// without one). Decode rows take `decoderDisplay` (at most 47 bytes) and
// `decoderPlugin` (at most 15 bytes); other kinds lose the plug-in name. Bit 3
// of the flags follows `suspendDecode`. False (nothing changed) when the
// record already has that kind.
bool laSwitchRowKind(CHINFO &rec, quint32 newKind, const CHINFO *memory, int channelCount, bool suspendDecode,
                     const QByteArray &decoderDisplay, const QByteArray &decoderPlugin);

// A row name as the record holds it: characters dropped from the end until the
// UTF-8 form is shorter than 32 bytes.
QString laFitRowName(const QString &name);

// Volts per division of oscilloscope rows: the 1-2-5 steps from 1 mV to 5 kV
// (microvolts, ascending), and the next step above / below a value (the value
// itself when there is none).
const QVector<qint64> &laVoltDivSteps();
qint64 laVoltDivLarger(qint64 microvolts);
qint64 laVoltDivSmaller(qint64 microvolts);
