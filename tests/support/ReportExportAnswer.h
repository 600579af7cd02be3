#pragma once
// Answers the report export dialog of a flow under test: the next cPASaveCSV
// that opens modally gets its widgets set by `fill`, then Save is pressed
// (Cancel when `save` is false; also Cancel when Save did not close it, so a
// refused Save never hangs the test). The record the dialog opened with goes
// to *opened.

#include "core/base/cPASaveCSVDat.h"

#include <QString>

#include <functional>

class cPASaveCSV;

namespace testenv {

void answerReportExport(std::function<void(cPASaveCSV &)> fill, bool save = true, cPASaveCSVDat *opened = nullptr);
// The common answer: the file name typed in, then Save.
void answerReportExport(const QString &fileName, cPASaveCSVDat *opened = nullptr);
// Types a file name into the dialog's location box.
void setReportExportName(cPASaveCSV &dlg, const QString &fileName);

} // namespace testenv
