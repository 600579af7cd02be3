#include "dso/ui/DsoFlowDlg.h"

#include "ui_DsoFlowDlg.h"

#include "core/settings/SettingsPaths.h"
#include "dso/DsoFlowRun.h"
#include "dso/DsoSerialTransport.h"
#include "dso/DsoSettings.h"
#include "dso/DsoVisaLibrary.h"
#include "dso/DsoVisaTransport.h"
#include "widgets/kVMessageBox.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QHeaderView>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTableWidget>
#include <QTime>

namespace DsoStackV2 {

namespace {

enum Column { ColOn, ColLabel, ColCommand, ColQuery, ColDelay, ColExpect, ColSkip, ColResult, ColumnCount };

const int kBrandOrder[] = {BrandTektronix, BrandAgilent, BrandKeysight, BrandLeCroy, BrandHameg, BrandRohdeSchwarz, BrandGwInstek};

QString kindName(int kind)
{
    switch (kind) {
    case Usb: return QStringLiteral("USB");
    case TcpipInstr: return QStringLiteral("TCP/IP");
    case TcpipSocket: return QStringLiteral("Socket");
    case Serial: return QStringLiteral("Serial");
    case ComPort: return QStringLiteral("COM port");
    default: return QString();
    }
}

QString timeText()
{
    return QTime::currentTime().toString(QStringLiteral("hh:mm:ss.zzz"));
}

QColor resultColour(int kind)
{
    switch (kind) {
    case 0: return QColor(16, 112, 16);
    case 1: return QColor(170, 0, 0);
    default: return QColor(176, 108, 0);
    }
}

} // namespace

DsoFlowDlg::DsoFlowDlg(const DsoConnectParams &params, QWidget *parent)
    : QDialog(parent), ui(new Ui::DsoFlowDlg), m_params(params), m_brand(params.brandId)
{
    ui->setupUi(this);
    setStyleSheet(QStringLiteral("QDialog#DsoFlowDlg * { font-family: Arial; }"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    QFont plain = QApplication::font();
    plain.setFamily(QStringLiteral("Arial"));
    for (QWidget *b : {static_cast<QWidget *>(ui->bnAdd), static_cast<QWidget *>(ui->bnRemove),
                       static_cast<QWidget *>(ui->bnUp), static_cast<QWidget *>(ui->bnDown),
                       static_cast<QWidget *>(ui->okButton), static_cast<QWidget *>(ui->cancelButton)})
        b->setFont(plain);
    // Return in an entry (the address, the runtime, a cell) presses no button.
    for (QPushButton *b : findChildren<QPushButton *>())
        b->setAutoDefault(false);
    // The steps take most of the height; the transcript keeps its minimum.
    ui->splitter->setStretchFactor(0, 3);
    ui->splitter->setStretchFactor(1, 1);
    setupStepTable(ui->twInit);
    setupStepTable(ui->twWait);
    setupStepTable(ui->twRead);

    m_refilling = true;
    for (int id : kBrandOrder) {
        if (dsoBrandInfo(id))
            ui->cbBrand->addItem(dsoBrandName(id), id);
    }
    const int at = ui->cbBrand->findData(params.brandId);
    ui->cbBrand->setCurrentIndex(at >= 0 ? at : 0);
    m_refilling = false;

    const int brand = comboBrand();
    fillInterfaces(brand);
    fillModelLines();
    fillVisaRuntimes();
    loadFlowForBrand(brand);

    connect(ui->cbBrand, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &DsoFlowDlg::onBrandChanged);
    connect(ui->cbVisa, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &DsoFlowDlg::onVisaChanged);
    connect(ui->cbVisa->lineEdit(), &QLineEdit::editingFinished, this, &DsoFlowDlg::onVisaChanged);
    connect(ui->cbInterface, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &DsoFlowDlg::onInterfaceChanged);
    connect(ui->cbVariant, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &DsoFlowDlg::onVariantChanged);
    connect(ui->bnLoadBuiltIn, &QPushButton::clicked, this, &DsoFlowDlg::onLoadBuiltIn);
    connect(ui->bnConnect, &QPushButton::clicked, this, &DsoFlowDlg::onConnect);
    connect(ui->bnDisconnect, &QPushButton::clicked, this, &DsoFlowDlg::onDisconnect);
    connect(ui->bnAdd, &QPushButton::clicked, this, &DsoFlowDlg::onAddStep);
    connect(ui->bnRemove, &QPushButton::clicked, this, &DsoFlowDlg::onRemoveStep);
    connect(ui->bnUp, &QPushButton::clicked, this, &DsoFlowDlg::onMoveUp);
    connect(ui->bnDown, &QPushButton::clicked, this, &DsoFlowDlg::onMoveDown);
    connect(ui->bnRunStep, &QPushButton::clicked, this, &DsoFlowDlg::onRunStep);
    connect(ui->bnRunPhase, &QPushButton::clicked, this, &DsoFlowDlg::onRunPhase);
    connect(ui->bnRunAll, &QPushButton::clicked, this, &DsoFlowDlg::onRunAll);
    connect(ui->bnStopRun, &QPushButton::clicked, this, &DsoFlowDlg::onStopRun);
    connect(ui->bnImport, &QPushButton::clicked, this, &DsoFlowDlg::onImport);
    connect(ui->bnExport, &QPushButton::clicked, this, &DsoFlowDlg::onExport);
    connect(ui->bnLogClear, &QPushButton::clicked, this, &DsoFlowDlg::onClearLog);
    connect(ui->okButton, &QPushButton::clicked, this, &DsoFlowDlg::onAccept);
    connect(ui->cancelButton, &QPushButton::clicked, this, &DsoFlowDlg::reject);

    setBusy(false);
    updateConnectionState();
    logInfo(tr("Ready. Edit the sequence, connect, then run a step or a phase. OK saves the sequence, Cancel closes "
               "without saving."));
}

DsoFlowDlg::~DsoFlowDlg()
{
    stopWorker();
    onDisconnect();
    delete ui;
}

// ---------------------------------------------------------------- tables

void DsoFlowDlg::setupStepTable(QTableWidget *table)
{
    table->setColumnCount(ColumnCount);
    table->setHorizontalHeaderLabels({tr("On"), tr("Label"), tr("Command"), tr("Query"), tr("Delay ms"),
                                      tr("Expect (a|b)"), tr("Skip"), tr("Result")});
    table->verticalHeader()->setVisible(false);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    const int widths[] = {34, 150, 280, 50, 70, 110, 44};
    for (int c = 0; c < 7; ++c)
        table->setColumnWidth(c, widths[c]);
    table->horizontalHeader()->setStretchLastSection(true);
    table->setStyleSheet(QStringLiteral(
        "QTableView { font-family: Arial; }"
        "QTableView::indicator { width: 13px; height: 13px; border-radius: 2px; border: 1px solid #808080; background: #ffffff; }"
        "QTableView::indicator:checked { background: #2d7d2d; border: 1px solid #1d5d1d; }"
        "QTableView::indicator:disabled { background: #e0e0e0; border: 1px solid #b0b0b0; }"));
    if (QTableWidgetItem *skip = table->horizontalHeaderItem(ColSkip))
        skip->setToolTip(tr("Keep going when this step fails instead of stopping the phase"));
}

QTableWidgetItem *DsoFlowDlg::makeCheckItem(bool checked, const QString &toolTip)
{
    auto *item = new QTableWidgetItem;
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
    item->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
    item->setToolTip(toolTip);
    return item;
}

QTableWidget *DsoFlowDlg::tableOf(int phase) const
{
    switch (phase) {
    case PhaseWaitCapture: return ui->twWait;
    case PhaseReadData: return ui->twRead;
    default: return ui->twInit;
    }
}

int DsoFlowDlg::currentPhase() const
{
    const int tab = ui->tabPhases->currentIndex();
    return tab >= PhaseInit && tab <= PhaseReadData ? tab : PhaseInit;
}

int DsoFlowDlg::comboBrand() const
{
    return ui->cbBrand->currentData().toInt();
}

void DsoFlowDlg::fillStepRow(QTableWidget *table, int row, const DsoFlowStep &step)
{
    table->setItem(row, ColOn, makeCheckItem(step.enabled, tr("Send this step")));
    table->setItem(row, ColLabel, new QTableWidgetItem(step.label));
    table->setItem(row, ColCommand, new QTableWidgetItem(step.command));
    table->setItem(row, ColQuery, makeCheckItem(step.query, tr("Read a reply back")));
    table->setItem(row, ColDelay, new QTableWidgetItem(QString::number(step.delayMs)));
    table->setItem(row, ColExpect, new QTableWidgetItem(step.expect));
    table->setItem(row, ColSkip, makeCheckItem(step.allowSkip, tr("Keep going when this step fails")));
    auto *result = new QTableWidgetItem;
    result->setFlags(result->flags() & ~Qt::ItemIsEditable);
    table->setItem(row, ColResult, result);
}

void DsoFlowDlg::flowToTable(int phase)
{
    QTableWidget *table = tableOf(phase);
    const QList<DsoFlowStep> &steps = m_flow.phase(phase);
    table->setRowCount(0);
    table->setRowCount(steps.size());
    for (int r = 0; r < steps.size(); ++r)
        fillStepRow(table, r, steps[r]);
}

void DsoFlowDlg::tableToFlow(int phase)
{
    QTableWidget *table = tableOf(phase);
    QList<DsoFlowStep> steps;
    for (int r = 0; r < table->rowCount(); ++r) {
        auto text = [&](int c) {
            const QTableWidgetItem *item = table->item(r, c);
            return item ? item->text() : QString();
        };
        auto checked = [&](int c, bool missing) {
            const QTableWidgetItem *item = table->item(r, c);
            return item ? item->checkState() == Qt::Checked : missing;
        };
        DsoFlowStep step;
        step.command = text(ColCommand);
        if (step.command.isEmpty())
            continue;
        step.enabled = checked(ColOn, true);
        step.label = text(ColLabel);
        step.query = checked(ColQuery, false);
        bool ok = false;
        const int delay = text(ColDelay).toInt(&ok, 10);
        step.delayMs = ok && delay > 0 ? delay : 0;
        step.expect = text(ColExpect);
        step.allowSkip = checked(ColSkip, false);
        steps << step;
    }
    m_flow.phase(phase) = steps;
}

void DsoFlowDlg::flowToTables()
{
    for (int p = PhaseInit; p <= PhaseReadData; ++p)
        flowToTable(p);
}

void DsoFlowDlg::tablesToFlow()
{
    for (int p = PhaseInit; p <= PhaseReadData; ++p)
        tableToFlow(p);
}

void DsoFlowDlg::stashEdits()
{
    tablesToFlow();
    m_flow.brandId = m_brand;
    m_edits.insert(m_brand, m_flow);
}

void DsoFlowDlg::loadFlowForBrand(int brandId)
{
    QString error;
    DsoFlow stored;
    if (m_edits.contains(brandId)) {
        m_flow = m_edits.value(brandId);
        logInfo(tr("Using the unsaved edits made here for this brand."));
    } else if (loadStoredFlow(brandId, stored, &error)) {
        m_flow = stored;
        logInfo(tr("Loaded the last saved sequence: %1").arg(flowFilePath(brandId)));
    } else {
        m_flow = builtinFlow(brandId);
        if (hasStoredFlow(brandId))
            logError(tr("Stored sequence unusable (%1), using the built-in one.").arg(error));
        else
            logInfo(tr("No saved sequence yet, using the built-in one."));
    }
    m_brand = brandId;
    m_flow.brandId = brandId;
    flowToTables();
}

// ---------------------------------------------------------------- brand, interface, model line, runtime

void DsoFlowDlg::fillInterfaces(int brandId)
{
    {
        const QSignalBlocker block(ui->cbInterface);
        ui->cbInterface->clear();
        const int wanted = dsoBrandConnectionKind(brandId, m_params.resource.kind);
        const DsoBrandInfo *info = dsoBrandInfo(brandId);
        for (int kind = Usb; kind <= ComPort; ++kind) {
            if (!info || (info->allowedKinds & (1 << (kind - 1))))
                ui->cbInterface->addItem(kindName(kind), kind);
        }
        const int at = ui->cbInterface->findData(wanted);
        ui->cbInterface->setCurrentIndex(at >= 0 ? at : 0);
    }
    if (ui->edAddress->text().isEmpty()) {
        const QString ip = dsoIpText(m_params.resource.ip);
        if (ip != QLatin1String("0.0.0.0"))
            ui->edAddress->setText(ip);
    }
    onInterfaceChanged();
}

void DsoFlowDlg::onInterfaceChanged()
{
    const int kind = ui->cbInterface->currentData().toInt();
    ui->edAddress->setEnabled(!m_busy && (kind == TcpipInstr || kind == TcpipSocket));
}

void DsoFlowDlg::fillModelLines()
{
    m_refilling = true;
    const int brand = comboBrand();
    ui->cbVariant->clear();
    int count = 0;
    const DsoVariant *lines = variantTable(brand, &count);
    const bool shown = hasVariants(brand) && lines;
    ui->cbVariant->setVisible(shown);
    ui->lbVariantCaption->setVisible(shown);
    if (shown) {
        for (int i = 0; i < count; ++i) {
            ui->cbVariant->addItem(QString::fromUtf8(lines[i].name), lines[i].id);
            ui->cbVariant->setItemData(i, QString::fromUtf8(lines[i].description), Qt::ToolTipRole);
        }
        const int row = ui->cbVariant->findData(variantSetting(brand));
        ui->cbVariant->setCurrentIndex(row >= 0 ? row : 0);
    }
    m_refilling = false;
}

void DsoFlowDlg::fillVisaRuntimes()
{
    m_refilling = true;
    const int brand = comboBrand();
    ui->cbVisa->clear();
    int rows = 0;
    const VisaRuntimeChoice *choices = visaRuntimeChoices(&rows);
    for (int r = 0; r < rows; ++r) {
        const QString installed = firstInstalledVisaFile(r);
        const QString file = installed.isEmpty() ? firstVisaFile(r) : installed;
        QString text = QString::fromUtf8(choices[r].label);
        if (!installed.isEmpty())
            text += QStringLiteral("  -  %1").arg(installed);
        else if (!file.isEmpty())
            text += tr("  -  %1 (not installed)").arg(file);
        ui->cbVisa->addItem(text, file);
    }
    const QString stored = userVisaLibrary(brand);
    int match = stored.isEmpty() ? 0 : -1;
    for (int i = 0; i < ui->cbVisa->count() && match < 0; ++i) {
        if (ui->cbVisa->itemData(i).toString().compare(stored, Qt::CaseInsensitive) == 0)
            match = i;
    }
    if (match < 0) {
        ui->cbVisa->addItem(stored, stored);
        match = ui->cbVisa->count() - 1;
    }
    ui->cbVisa->setCurrentIndex(match);
    ui->cbVisa->setEnabled(!m_busy);
    m_refilling = false;
}

QString DsoFlowDlg::chosenVisaLibrary() const
{
    const int i = ui->cbVisa->currentIndex();
    if (i >= 0 && ui->cbVisa->currentText() == ui->cbVisa->itemText(i))
        return ui->cbVisa->itemData(i).toString().trimmed();
    return ui->cbVisa->currentText().trimmed();
}

void DsoFlowDlg::onBrandChanged(int iIndex)
{
    if (m_refilling || iIndex < 0)
        return;
    const int brand = ui->cbBrand->itemData(iIndex).toInt();
    if (m_transport) {
        logInfo(tr("Brand changed, disconnecting."));
        onDisconnect();
    }
    stashEdits();
    m_params.brandId = brand;
    fillInterfaces(brand);
    fillModelLines();
    fillVisaRuntimes();
    loadFlowForBrand(brand);
    updateConnectionState();
    logInfo(tr("Brand is now %1.").arg(ui->cbBrand->itemText(iIndex)));
}

void DsoFlowDlg::onVariantChanged()
{
    if (m_refilling)
        return;
    const int id = ui->cbVariant->currentData().toInt();
    setVariantSetting(comboBrand(), id);
    tablesToFlow();
    applyVariant(m_flow, id);
    flowToTables();
    logInfo(tr("Model line: %1").arg(variantName(id)));
    stashEdits();
}

void DsoFlowDlg::onVisaChanged()
{
    if (m_refilling)
        return;
    const QString file = chosenVisaLibrary();
    if (!file.isEmpty() && !isBareLibraryName(file)) {
        // The runtime is loaded by file name only, from the program's folder
        // and the system's library folders: a path is not stored.
        logError(tr("\"%1\" holds a path; name the VISA runtime by its file name only.").arg(file));
        return;
    }
    setVisaLibrarySetting(comboBrand(), file);
    if (m_transport) {
        logInfo(tr("VISA runtime changed, disconnecting."));
        onDisconnect();
    }
    if (file.isEmpty())
        logInfo(tr("VISA runtime: automatic (brand default)."));
    else
        logInfo(tr("VISA runtime: %1").arg(file));
}

// ---------------------------------------------------------------- editing

void DsoFlowDlg::onLoadBuiltIn()
{
    if (KvBoxResponder::ask(this, QMessageBox::Question, tr("Load Built-in"), tr("Replace the whole flow with the built-in sequence?"),
                            {tr("Yes"), tr("No")}, 1)
        != 0)
        return;
    const int brand = comboBrand();
    m_flow = builtinFlow(brand);
    m_brand = brand;
    m_flow.brandId = brand;
    flowToTables();
    logInfo(tr("Built-in sequence loaded."));
    stashEdits();
}

void DsoFlowDlg::onAddStep()
{
    QTableWidget *table = tableOf(currentPhase());
    const int current = table->currentRow();
    const int row = current >= 0 ? current + 1 : table->rowCount();
    table->insertRow(row);
    DsoFlowStep step;
    step.delayMs = 100;
    fillStepRow(table, row, step);
    table->setCurrentCell(row, ColCommand);
    table->editItem(table->item(row, ColCommand));
}

void DsoFlowDlg::onRemoveStep()
{
    QTableWidget *table = tableOf(currentPhase());
    const int row = table->currentRow();
    if (row >= 0)
        table->removeRow(row);
}

void DsoFlowDlg::onMoveUp()
{
    moveSelectedStep(-1);
}

void DsoFlowDlg::onMoveDown()
{
    moveSelectedStep(+1);
}

void DsoFlowDlg::moveSelectedStep(int offset)
{
    const int phase = currentPhase();
    QTableWidget *table = tableOf(phase);
    const int row = table->currentRow();
    if (row < 0)
        return;
    const int target = row + offset;
    if (target < 0 || target >= table->rowCount())
        return;
    tablesToFlow();
    // Row numbers stand for step positions; rows without a command are no
    // steps and go with the rebuild.
    QList<DsoFlowStep> &steps = m_flow.phase(phase);
    if (row < steps.size() && target < steps.size()) {
        steps.swapItemsAt(row, target);
        flowToTable(phase);
        table->setCurrentCell(target, ColCommand);
    }
}

// ---------------------------------------------------------------- files

void DsoFlowDlg::onExport()
{
    tablesToFlow();
    const QString title = tr("Export VISA Flow");
    if (m_flow.isEmpty()) {
        KvBoxResponder::ask(this, QMessageBox::Warning, title, tr("The flow is empty, nothing to export."));
        return;
    }
    const int brand = comboBrand();
    DsoFlow out = m_flow;
    out.brandId = brand;
    const QString proposed = proposedFilePath(flowExportFileName(brand));
    const QString path = QFileDialog::getSaveFileName(this, title, proposed, tr("Flow files (*.json);;All files (*.*)"));
    if (path.isEmpty())
        return;
    m_flow.brandId = brand;
    QString error;
    if (writeFlowFile(out, path, &error)) {
        logLine(tr("Exported: %1").arg(path));
    } else {
        KvBoxResponder::ask(this, QMessageBox::Warning, title, error);
        logError(tr("Export failed: %1").arg(error));
    }
}

void DsoFlowDlg::onImport()
{
    const QString title = tr("Import VISA Flow");
    const QString path = QFileDialog::getOpenFileName(this, title, proposedFileFolder(),
                                                      tr("Flow files (*.json);;All files (*.*)"));
    if (path.isEmpty())
        return;
    DsoFlow imported;
    QString error;
    if (!readFlowFile(imported, path, &error)) {
        KvBoxResponder::ask(this, QMessageBox::Warning, title, error);
        logError(tr("Import failed: %1").arg(error));
        return;
    }
    m_flow = imported;
    const int at = ui->cbBrand->findData(imported.brandId);
    if (at >= 0) {
        m_refilling = true;
        ui->cbBrand->setCurrentIndex(at);
        m_refilling = false;
        m_params.brandId = imported.brandId;
    }
    m_brand = imported.brandId;
    flowToTables();
    logLine(tr("Imported: %1").arg(path));
    stashEdits();
}

void DsoFlowDlg::onAccept()
{
    if (m_busy)
        return;
    stashEdits();
    for (auto it = m_edits.cbegin(); it != m_edits.cend(); ++it) {
        QString error;
        if (!it.value().saveStored(&error)) {
            logError(tr("Could not save the sequence: %1").arg(error));
            KvBoxResponder::ask(this, QMessageBox::Warning, tr("VISA Flow Editor"),
                                tr("Could not save the sequence for this brand:\n%1").arg(error));
            return;
        }
        logLine(tr("Saved: %1").arg(flowFilePath(it.key())));
    }
    accept();
}

void DsoFlowDlg::reject()
{
    // Closing ends a run first; the interrupt cuts a wait inside the
    // transport short.
    stopWorker();
    QDialog::reject();
}

// ---------------------------------------------------------------- transcript

void DsoFlowDlg::logLine(const QString &text, const QString &time)
{
    ui->teLog->appendPlainText(QStringLiteral("%1  %2").arg(time.isEmpty() ? timeText() : time, text));
}

void DsoFlowDlg::logInfo(const QString &text)
{
    logLine(QStringLiteral("--   %1").arg(text));
}

void DsoFlowDlg::logError(const QString &text)
{
    logLine(QStringLiteral("**   %1").arg(text));
}

void DsoFlowDlg::onClearLog()
{
    ui->teLog->clear();
}

// ---------------------------------------------------------------- connection and runs

void DsoFlowDlg::updateConnectionState()
{
    const bool connected = m_transport && m_transport->isOpen();
    ui->bnConnect->setEnabled(!m_busy && !connected);
    ui->bnDisconnect->setEnabled(!m_busy && connected);
    ui->bnRunStep->setEnabled(!m_busy && connected);
    ui->bnRunPhase->setEnabled(!m_busy && connected);
    ui->bnRunAll->setEnabled(!m_busy && connected);
    if (connected)
        ui->lbConnection->setText(QStringLiteral("<span style='color:#107010'>%1</span>").arg(m_transport->resourceName().toHtmlEscaped()));
    else
        ui->lbConnection->setText(QStringLiteral("<span style='color:gray'>%1</span>").arg(tr("not connected")));
}

void DsoFlowDlg::onDisconnect()
{
    if (!m_transport || m_busy)
        return;
    m_transport->close();
    m_transport.reset();
    logInfo(tr("Disconnected."));
    updateConnectionState();
}

bool DsoFlowDlg::buildResource(int brandId, DsoResource &resource)
{
    resource = m_params.resource;
    resource.kind = dsoBrandConnectionKind(brandId, ui->cbInterface->currentData().toInt());
    if (resource.kind != TcpipInstr && resource.kind != TcpipSocket)
        return true;
    const QString typed = ui->edAddress->text();
    const QStringList parts = typed.trimmed().split(QLatin1Char('.'));
    if (parts.size() != 4) {
        logError(tr("Enter the instrument address as four numbers, for example 192.168.0.50."));
        return false;
    }
    qint32 ip[4];
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        const int v = parts[i].trimmed().toInt(&ok, 10);
        if (!ok || v < 0 || v > 255) {
            logError(tr("\"%1\" is not a valid address.").arg(typed));
            return false;
        }
        ip[i] = v;
    }
    for (int i = 0; i < 4; ++i)
        resource.ip[i] = ip[i];
    return true;
}

void DsoFlowDlg::onConnect()
{
    if (m_busy)
        return;
    onDisconnect();
    const int brand = comboBrand();
    m_params.brandId = brand;
    if (!dsoBrandInfo(brand)) {
        logError(tr("No capability entry for this brand."));
        return;
    }
    DsoResource resource;
    if (!buildResource(brand, resource))
        return;
    const bool serial = resource.kind == ComPort;
    if (serial)
        m_transport.reset(new SerialTransport);
    else
        m_transport.reset(new VisaTransport(brand));
    auto ok = std::make_shared<bool>(false);
    m_transport->bindInterrupt(m_interrupt);
    IDsoTransport *transport = m_transport.get();
    startJob([transport, resource, ok] { *ok = transport->connect(resource, nullptr); },
             [this, resource, ok, serial] {
                 if (*ok) {
                     if (!serial)
                         logInfo(tr("VISA runtime in use: %1").arg(static_cast<VisaTransport *>(m_transport.get())->loadedLibraryName()));
                     m_params.resource = resource;
                     logLine(tr("Connected: %1").arg(m_transport->resourceName()));
                     if (!m_transport->identity().isEmpty())
                         logInfo(QStringLiteral("*IDN? -> \"%1\"").arg(m_transport->identity()));
                 } else {
                     logError(tr("Connect failed: %1").arg(m_transport->errorText()));
                     m_transport.reset();
                 }
                 updateConnectionState();
             });
}

void DsoFlowDlg::setResult(int phase, int row, ResultKind kind, const QString &text)
{
    QTableWidget *table = tableOf(phase);
    if (row < 0 || row >= table->rowCount())
        return;
    QTableWidgetItem *item = table->item(row, ColResult);
    if (!item)
        return;
    item->setText(text);
    item->setForeground(resultColour(kind));
}

void DsoFlowDlg::markSkipped(int phase, int row)
{
    setResult(phase, row, ResultSkip, QStringLiteral("SKIP"));
}

void DsoFlowDlg::startRun(std::function<void(DsoFlowRun &)> run)
{
    IDsoTransport *transport = m_transport.get();
    // Lines and verdicts are shown here, in the order the worker wrote them.
    DsoFlowRun::Sink sink;
    sink.line = [this](DsoFlowRun::LineKind kind, const QString &text) {
        const QString time = timeText();
        const QString shown = kind == DsoFlowRun::Info ? QStringLiteral("--   %1").arg(text)
                              : kind == DsoFlowRun::Error ? QStringLiteral("**   %1").arg(text)
                                                          : text;
        QMetaObject::invokeMethod(this, [this, shown, time] { logLine(shown, time); }, Qt::QueuedConnection);
    };
    sink.result = [this](int phase, int row, DsoFlowRun::Verdict verdict, const QString &text) {
        QMetaObject::invokeMethod(this, [this, phase, row, verdict, text] {
            if (verdict == DsoFlowRun::Skipped)
                markSkipped(phase, row);
            else
                setResult(phase, row, verdict == DsoFlowRun::Success ? ResultSuccess : ResultFailure, text);
        }, Qt::QueuedConnection);
    };
    startJob([transport, sink, run, this] {
        DsoFlowRun runner(*transport, sink, &m_stop);
        run(runner);
    }, [] {});
}

bool DsoFlowDlg::waitIdle(int timeoutMs)
{
    QElapsedTimer t;
    t.start();
    while (m_busy && t.elapsed() < timeoutMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return !m_busy;
}

void DsoFlowDlg::onRunStep()
{
    if (m_busy)
        return;
    if (!m_transport || !m_transport->isOpen()) {
        logError(tr("Not connected."));
        return;
    }
    tablesToFlow();
    const int phase = currentPhase();
    const int row = tableOf(phase)->currentRow();
    if (row < 0 || row >= m_flow.phase(phase).size()) {
        logError(tr("No step selected."));
        return;
    }
    const DsoFlowStep step = m_flow.phase(phase).at(row);
    startRun([step, phase, row](DsoFlowRun &run) { run.runStep(step, phase, row); });
}

void DsoFlowDlg::onRunPhase()
{
    if (m_busy)
        return;
    if (!m_transport || !m_transport->isOpen()) {
        logError(tr("Not connected."));
        return;
    }
    tablesToFlow();
    const DsoFlow flow = m_flow;
    const int phase = currentPhase();
    startRun([flow, phase](DsoFlowRun &run) { run.runPhase(flow, phase); });
}

void DsoFlowDlg::onRunAll()
{
    if (m_busy)
        return;
    if (!m_transport || !m_transport->isOpen()) {
        logError(tr("Not connected."));
        return;
    }
    tablesToFlow();
    const DsoFlow flow = m_flow;
    startRun([flow](DsoFlowRun &run) { run.runAll(flow); });
}

void DsoFlowDlg::onStopRun()
{
    if (!m_busy)
        return;
    m_stop.store(true);
    m_interrupt->request();
}

// ---------------------------------------------------------------- the worker

void DsoFlowDlg::setBusy(bool busy)
{
    m_busy = busy;
    for (QWidget *w : {static_cast<QWidget *>(ui->cbBrand), static_cast<QWidget *>(ui->cbVariant),
                       static_cast<QWidget *>(ui->bnLoadBuiltIn), static_cast<QWidget *>(ui->cbInterface),
                       static_cast<QWidget *>(ui->cbVisa), static_cast<QWidget *>(ui->tabPhases),
                       static_cast<QWidget *>(ui->bnAdd), static_cast<QWidget *>(ui->bnRemove),
                       static_cast<QWidget *>(ui->bnUp), static_cast<QWidget *>(ui->bnDown),
                       static_cast<QWidget *>(ui->bnImport), static_cast<QWidget *>(ui->bnExport),
                       static_cast<QWidget *>(ui->okButton)})
        w->setEnabled(!busy);
    ui->bnStopRun->setEnabled(busy);
    onInterfaceChanged();
    updateConnectionState();
}

void DsoFlowDlg::startJob(std::function<void()> work, std::function<void()> done)
{
    if (m_worker.joinable())
        m_worker.join();
    m_stop.store(false);
    m_interrupt->clear();
    m_done = std::move(done);
    setBusy(true);
    m_worker = std::thread([this, work] {
        work();
        QMetaObject::invokeMethod(this, &DsoFlowDlg::finishJob, Qt::QueuedConnection);
    });
}

void DsoFlowDlg::finishJob()
{
    if (m_worker.joinable())
        m_worker.join();
    if (!m_busy)
        return;
    if (m_stop.load())
        m_interrupt->clear();
    setBusy(false);
    std::function<void()> done = std::move(m_done);
    m_done = nullptr;
    if (done)
        done();
}

void DsoFlowDlg::stopWorker()
{
    if (!m_worker.joinable())
        return;
    m_stop.store(true);
    m_interrupt->request();
    m_worker.join();
    // What the worker posted (its lines, its end) is shown before anything else.
    QCoreApplication::sendPostedEvents(this);
    finishJob();
}

} // namespace DsoStackV2
