#pragma once
// The decoders' link to the trace pane's sample store.

#include <QtGlobal>

struct WFM_LIST;

// Appends one sample (kept only when later than the last stored one) under
// the store's write lock.
void PATraceAppend(WFM_LIST *store, qint64 timePs, const quint8 *bytes, int n);
// Under the write lock: empties both lists and forgets the last time.
void PATraceClear(WFM_LIST *store);
