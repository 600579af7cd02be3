/*
 * Keeps the bit-to-channel table of a bus under edit. Positions at or above the width are filled
 * as well, so they already hold a channel when the bus grows. In quick mode the table is
 * recomputed from one channel after a choice, a swap or a mode change; in user mode single entries
 * are edited directly.
 */
#include "la/config/LaBusLayout.h"

#include <QVector>

LaBusLayout::LaBusLayout(int channelCount)
    : channels(qMax(1, channelCount)), buttons(qBound(1, channelCount, 64))
{
    for (int k = 0; k < 64; ++k)
        positions[k] = k % channels;
}

void LaBusLayout::load(const CHINFO *row)
{
    if (row && row->iChCount > 1 && row->piChList) {
        width = qMin(row->iChCount, 64);
        quick = !(row->uFlags & kLaRowFlagUserList);
        swapped = row->uFlags & kLaRowFlagSwapped;
        if (quick) {
            quickFill(row->piChList[width - 1]);
        } else {
            for (int k = 0; k < width; ++k)
                positions[k] = row->piChList[k];
            for (int k = width; k < buttons; ++k)
                positions[k] = (positions[k - 1] + 1) % channels;
        }
        width = qMin(width, buttons);
        return;
    }
    width = qMin(8, buttons);
    quick = true;
    swapped = false;
    for (int k = 0; k < buttons; ++k)
        positions[k] = k % channels;
}

void LaBusLayout::quickFill(int m)
{
    auto wrap = [this](int v) { return ((v % channels) + channels) % channels; };
    const int step = swapped ? 1 : -1;
    // The top bit gets m and lower bits step away from it: width 4 and m 7 give positions 0..3 =
    // 4,5,6,7, or 10,9,8,7 when swapped.
    for (int i = 0; i < width; ++i)
        positions[width - 1 - i] = wrap(m + step * i);
    // Spare positions continue the run past m, so widening the bus adds the next channel in order.
    for (int k = width, i = 1; k < buttons; ++k, ++i)
        positions[k] = wrap(m - step * i);
}

void LaBusLayout::choose(int k, int channel)
{
    if (k < 0 || k >= buttons)
        return;
    positions[k] = channel;
    if (quick)
        quickFill(channel);
}

void LaBusLayout::addSignal()
{
    if (width < channels && width < buttons)
        ++width;
}

void LaBusLayout::deleteSignal()
{
    if (width > 2)
        --width;
}

void LaBusLayout::toggleSwap()
{
    swapped = !swapped;
    if (quick) {
        // Position 0 becomes the new top channel, so the same channels stay in reverse order:
        // 4,5,6,7 turns into 7,6,5,4.
        quickFill(positions[0]);
        return;
    }
    for (int i = 0, j = width - 1; i < j; ++i, --j)
        qSwap(positions[i], positions[j]);
}

void LaBusLayout::setQuick(bool on)
{
    quick = on;
    if (on)
        quickFill(positions[width - 1]);
}

void LaBusLayout::store(CHINFO &row) const
{
    QVector<qint32> list;
    for (int k = 0; k < width; ++k)
        list << positions[k];
    row.setChannels(list.constData(), list.size());
    row.uFlags = (quick ? 0u : quint32(kLaRowFlagUserList)) | (swapped ? quint32(kLaRowFlagSwapped) : 0u);
}
