#pragma once
// Forward names of the protocol-analyzer row store (kVListRAM<PAReportRecord>,
// defined in pa/framework/PAReportRecord.h).

template <typename T>
class kVListRAM;
class PAReportRecord;
using PARowStore = kVListRAM<PAReportRecord>;
// What readers of rows need of a store or of a filter's rows shown.
class PARowSource;
