#pragma once
// Options of a report save: the export dialog's record (filled by the dialog
// or by a remote command, copied by value into the save thread).

#include "core/base/cPASaveCSVDat.h"

using RptSaveSetting = cPASaveCSVDat;
