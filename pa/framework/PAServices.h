#pragma once
// Protocol-analyzer services used outside the framework: the device handle of
// the page whose protocol module is being driven, the bit-rate estimate of the
// channel panel's data-rate detection, and the MIPI trademark notice of the
// protocol lists.

#include <QString>
#include <QtGlobal>

#include <atomic>

struct WFM_LIST;

// Bit rate (bit/s, a multiple of 100) of the pulses stored in `store`, from the
// widths between level changes of bit 0 of each entry; -1 when no width class
// holds more than one twentieth of the changes. `protocolTag` and `channel`
// do not change the result. Takes no lock: the caller holds the store's lock.
int EstimateBitRate(int *protocolTag, WFM_LIST *store, int channel);

// Turns a block of firmware words read in the detection mode into levels of
// one channel in `store` (emptied first, 8 bits / 1 byte per entry, under its
// write lock) and returns EstimateBitRate of them, or -1 when 10 samples or
// fewer were stored. A length of 0 returns -1 and leaves the store alone; a
// sample rate of 0 or a channel outside 0..15 (the level bits of a word)
// returns -1 as well.
int PAWordsToLaChannel(int *protocolTag, WFM_LIST *store, const void *bytes, int length, int channel,
                       quint64 sampleRate);

// OR of the trademark flags of every MIPI mark named in `displayName`
// (case-insensitive); 0 when none.
int MipiTrademarkFlags(const QString &displayName);
// The trademark notice for a set of flags (not 0) from MipiTrademarkFlags.
QString MipiTrademarkNotice(int flags);
