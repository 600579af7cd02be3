#pragma once
// The command tree of the remote-control protocol: every command a client may
// send, its function index and its precondition bits, as one constant array
// in pre-order (each branch followed by all of its descendants). The main
// window hands it to the server (KvVISA::setCommandTable) and dispatches on
// the function indexes; the monitor lists its entries as templates.

#include "remote/RemoteCommand.h"

// Precondition bits of the tree entries; the effective bits of a command are
// the OR along its path.
namespace RemotePrecondition {
constexpr quint32 PageOpen = 0x0001;
constexpr quint32 AtMostThreePages = 0x0002;
constexpr quint32 NotBusy = 0x0004;
constexpr quint32 LaPage = 0x0008;
constexpr quint32 DecodeReport = 0x0010;
constexpr quint32 ReportKind4 = 0x0020;
constexpr quint32 TransitionReport = 0x0080;
constexpr quint32 MeasurementReport = 0x0100;
constexpr quint32 PaPage = 0x1000;
constexpr quint32 ExerciserPage = 0x4000;
constexpr quint32 ExerciserMark = 0x8000;   // carried, never tested
} // namespace RemotePrecondition

// Function index of a branch entry (it only groups the entries below it).
constexpr quint32 RemoteBranchIndex = 1;

// The table and its entry count (184).
const RemoteCommandNode *remoteCommandTable();
int remoteCommandCount();

// The full path of entry i ("*LA:CURSOR:SEARCH:SET:BYEDGE"), built from the
// keywords of its ancestors; empty for an index outside the table.
QString remoteCommandPath(const RemoteCommandNode *table, int count, int i);
