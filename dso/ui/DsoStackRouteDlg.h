#pragma once
// "DSO Stack": which oscilloscope stack the logic-analyzer capture drives
// (the dedicated drivers or the generic SCPI stack), the configured brand's
// model line and VISA runtime, the command log's switch, count, export and
// clear, and the activity monitor. The model line, the runtime and the log
// switch are stored the moment they change; the route only by OK, and not
// at all while the stack environment variable chooses it.

#include "dso/DsoRecords.h"

#include <QDialog>

namespace Ui {
class DsoStackRouteDlg;
}

namespace DsoStackV2 {

class DsoStackRouteDlg : public QDialog
{
    Q_OBJECT

public:
    explicit DsoStackRouteDlg(QWidget *parent = nullptr);
    ~DsoStackRouteDlg() override;

    // The opener's connection record (brand, kind, address), before exec().
    void setConnectParams(const DsoConnectParams &params);
    // OK stored a route other than the one at opening.
    bool methodChanged() const { return m_methodChanged; }

public slots:
    void onAccept();
    void onSelectionChanged();
    void onLogEnabledToggled(bool fEnable);
    void onActivityMonitor();
    void onFlowEditor();
    void onVisaChanged();
    void onVariantChanged();
    void onLogExport();
    void onLogClear();

private:
    void fillModelLines();
    void fillVisaRuntimes();
    void refreshLogCount();
    QString chosenVisaLibrary() const;
    static QString noteSpan(const QString &text);

    Ui::DsoStackRouteDlg *ui;
    DsoConnectParams m_params;
    bool m_generic = false;          // the route at opening
    bool m_methodChanged = false;
    bool m_setByEnvironment = false;
    bool m_fillingVariants = false;
    bool m_fillingVisa = false;
};

} // namespace DsoStackV2
