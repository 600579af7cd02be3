#pragma once
// "VISA Flow Editor": edits the per-brand command flows (three phases of
// steps) in one table per phase, replaces a flow by the built-in one, imports
// and exports flow files, and runs a step, a phase or all phases against the
// instrument. Edits of several brands are kept until OK, which saves each
// edited brand's stored flow; Cancel drops them. The model line and the VISA
// runtime are stored the moment they change.
//
// Connecting and the runs happen on a worker thread of the dialog, so the
// window stays responsive; Stop ends a run before its next step (and cuts a
// wait inside the transport short through the activity's interrupt flag).

#include "dso/DsoFlow.h"
#include "dso/DsoInterrupt.h"
#include "dso/DsoRecords.h"

#include <QDialog>
#include <QMap>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

class QTableWidget;
class QTableWidgetItem;

namespace Ui {
class DsoFlowDlg;
}

namespace DsoStackV2 {

class IDsoTransport;

class DsoFlowDlg : public QDialog
{
    Q_OBJECT

public:
    explicit DsoFlowDlg(const DsoConnectParams &params, QWidget *parent = nullptr);
    ~DsoFlowDlg() override;

    // The flow the tables were last stored into, and the brand it belongs to.
    const DsoFlow &currentFlow() const { return m_flow; }
    int currentBrand() const { return m_brand; }
    // A connect or a run is under way on the worker.
    bool isBusy() const { return m_busy; }
    // Lets the event loop run until the worker is done (tests); false on time-out.
    bool waitIdle(int timeoutMs);

public slots:
    void onBrandChanged(int iIndex);
    void onVisaChanged();
    void onInterfaceChanged();
    void onVariantChanged();
    void onLoadBuiltIn();
    void onConnect();
    void onDisconnect();
    void onAddStep();
    void onRemoveStep();
    void onMoveUp();
    void onMoveDown();
    void onRunStep();
    void onRunPhase();
    void onRunAll();
    void onStopRun();
    void onImport();
    void onExport();
    void onClearLog();
    void onAccept();
    void reject() override;

private:
    enum ResultKind { ResultSuccess, ResultFailure, ResultSkip };

    void setupStepTable(QTableWidget *table);
    static QTableWidgetItem *makeCheckItem(bool checked, const QString &toolTip);
    QTableWidget *tableOf(int phase) const;
    int currentPhase() const;
    int comboBrand() const;
    void fillStepRow(QTableWidget *table, int row, const DsoFlowStep &step);
    void flowToTable(int phase);
    void tableToFlow(int phase);
    void flowToTables();
    void tablesToFlow();
    void stashEdits();
    void loadFlowForBrand(int brandId);
    void fillInterfaces(int brandId);
    void fillModelLines();
    void fillVisaRuntimes();
    QString chosenVisaLibrary() const;
    void updateConnectionState();
    void moveSelectedStep(int offset);
    bool buildResource(int brandId, DsoResource &resource);
    void setResult(int phase, int row, ResultKind kind, const QString &text);
    void markSkipped(int phase, int row);

    void logLine(const QString &text, const QString &time = QString());
    void logInfo(const QString &text);
    void logError(const QString &text);

    // Runs `work` on the worker; `done` follows on this thread.
    void startJob(std::function<void()> work, std::function<void()> done);
    void finishJob();
    void stopWorker();
    void setBusy(bool busy);
    // Runs `run` over the transport on the worker, with its transcript and
    // verdicts shown here.
    void startRun(std::function<void(class DsoFlowRun &)> run);

    Ui::DsoFlowDlg *ui;
    QMap<int, DsoFlow> m_edits;        // unsaved edits by brand id
    DsoConnectParams m_params;
    DsoFlow m_flow;
    int m_brand = 0;
    std::unique_ptr<IDsoTransport> m_transport;
    bool m_refilling = false;

    std::thread m_worker;
    std::atomic<bool> m_stop{false};
    // The editor's runs are a session of their own: Stop interrupts them and
    // nothing else.
    DsoInterruptPtr m_interrupt = std::make_shared<DsoInterrupt>();
    bool m_busy = false;
    std::function<void()> m_done;
};

} // namespace DsoStackV2
