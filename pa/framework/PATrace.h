#pragma once
// The decoders' and the capture worker's link to the trace pane's sample store.

#include <QtGlobal>

struct WFM_LIST;
class LaBlockSummary;

// Appends one sample (kept only when later than the last stored one) under
// the store's write lock.
void PATraceAppend(WFM_LIST *store, qint64 timePs, const quint8 *bytes, int n);
// Appends n samples (times in picoseconds, 16 line levels each) under one
// write lock; as PATraceAppend, a sample is kept only when later than the last
// stored one.
// `climbing`: the caller's times climb already (each later than the one before).
void PATraceAppendBatch(WFM_LIST *store, const qint64 *timesPs, const quint16 *levels, int n, bool climbing = false);
// Under the write lock: empties both lists and forgets the last time.
void PATraceClear(WFM_LIST *store);
// Opens the store for reading and rebuilds the summary under its lock: one
// entry per 10,000 samples keyed by the block's first timestamp, with the OR
// and AND masks of the first 16 bits of its samples.
void PATraceRebuildSummary(WFM_LIST *store, LaBlockSummary *summary);
