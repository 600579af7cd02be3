#include "pa/framework/ui/cRecordList.h"

#include "core/settings/SettingsPaths.h"
#include "widgets/cPASaveCSV.h"

void cRecordList::onClickBtnSaveRptList()
{
    // A fresh record for the list: its rows and columns, a name to be chosen.
    if (CurrentRow() < 0 || RowCount() < 1)
        return;
    cPASaveCSVDat options;
    options.iTotalRows = RowCount();
    options.iColumnCount = m_model->columnCount();
    // Named after the list, in the folder every file dialog proposes.
    options.strFileName = proposedFileFolder() + PAResultKind::title(m_kind) + QStringLiteral(".csv");
    cPASaveCSV dlg(options, this);
    if (dlg.exec() != QDialog::Accepted || dlg.m_SaveDat.strFileName.isEmpty())
        return;
    emit sigSaveRptList(m_kind, m_tableId, dlg.m_SaveDat);
}
