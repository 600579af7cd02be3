#pragma once
// Forward name of the protocol-analyzer row store (kVListRAM<PAReportRecord>,
// defined in pa/framework/PAReportRecord.h).

template <typename T>
class kVListRAM;
class PAReportRecord;
using PARowStore = kVListRAM<PAReportRecord>;
