#pragma once
// What the bus settings dialog edits: the bus width, the channel of every bit
// position (position 0 the least significant) and the two modes: "Quick
// Setup" (consecutive channels from the most significant one) or "User
// Defined", and the swapped order. Headless; the dialog shows it.

#include "la/waveform/LaWaveformRecords.h"

struct LaBusLayout {
    int width = 8;            // n: 2 .. buttons
    int positions[64] = {};   // channel of each bit position
    bool quick = true;
    bool swapped = false;
    int channels = 16;        // c: the device's channels
    int buttons = 16;         // b = c, at most 64

    explicit LaBusLayout(int channelCount = 16);
    // Loads a label row (a row of one channel or none opens as an 8-bit quick bus on 0..7).
    void load(const CHINFO *row);
    // Quick fill from the most significant channel m.
    void quickFill(int m);
    // A channel chosen for position k (quick mode fills again from it).
    void choose(int k, int channel);
    bool canAdd() const { return width < buttons; }
    bool canDelete() const { return width > 2; }
    void addSignal();
    void deleteSignal();
    void toggleSwap();
    void setQuick(bool on);
    // Writes the bus into the row: width, channels of positions 0..n-1, flags
    // 0x80 (user defined) and 0x40 (swapped) only.
    void store(CHINFO &row) const;
};
