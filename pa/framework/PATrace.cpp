#include "pa/framework/PATrace.h"

// The logic-analyzer sample store lives with the logic-analyzer capture code;
// until it is part of the build the trace is not recorded.
void PATraceAppend(WFM_LIST *, qint64, const quint8 *, int) {}
void PATraceClear(WFM_LIST *) {}
