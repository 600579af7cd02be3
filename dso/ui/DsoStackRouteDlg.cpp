#include "dso/ui/DsoStackRouteDlg.h"

#include "ui_DsoStackRouteDlg.h"

#include "core/settings/SettingsPaths.h"
#include "dso/DsoCommandLog.h"
#include "dso/DsoSettings.h"
#include "dso/DsoVisaLibrary.h"
#include "dso/DsoVisaTransport.h"
#include "dso/ui/DsoActivityDlg.h"
#include "dso/ui/DsoFlowDlg.h"
#include "widgets/kVMessageBox.h"

#include <QDir>
#include <QFileDialog>
#include <QLineEdit>

namespace DsoStackV2 {

DsoStackRouteDlg::DsoStackRouteDlg(QWidget *parent) : QDialog(parent), ui(new Ui::DsoStackRouteDlg)
{
    ui->setupUi(this);
    setStyleSheet(QStringLiteral("QDialog#DsoStackRouteDlg * { font-family: Arial; }"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    m_generic = useV2();
    m_setByEnvironment = stackSetByEnvironment();

    connect(ui->okButton, &QPushButton::clicked, this, &DsoStackRouteDlg::onAccept);
    connect(ui->cancelButton, &QPushButton::clicked, this, &DsoStackRouteDlg::reject);
    connect(ui->rdLegacy, &QRadioButton::toggled, this, &DsoStackRouteDlg::onSelectionChanged);
    connect(ui->rdV2, &QRadioButton::toggled, this, &DsoStackRouteDlg::onSelectionChanged);
    connect(ui->ckLogEnabled, &QCheckBox::toggled, this, &DsoStackRouteDlg::onLogEnabledToggled);
    connect(ui->bnLogExport, &QPushButton::clicked, this, &DsoStackRouteDlg::onLogExport);
    connect(ui->bnLogClear, &QPushButton::clicked, this, &DsoStackRouteDlg::onLogClear);
    connect(ui->bnActivity, &QPushButton::clicked, this, &DsoStackRouteDlg::onActivityMonitor);
    connect(ui->cbVisa, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &DsoStackRouteDlg::onVisaChanged);
    connect(ui->cbVisa->lineEdit(), &QLineEdit::editingFinished, this, &DsoStackRouteDlg::onVisaChanged);
    connect(ui->cbVariant, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &DsoStackRouteDlg::onVariantChanged);
    connect(ui->bnFlowEditor, &QPushButton::clicked, this, &DsoStackRouteDlg::onFlowEditor);
    // Return in the runtime's entry takes the typed name; it presses no button
    // (the first would otherwise become the default and open the editor).
    for (QPushButton *b : findChildren<QPushButton *>())
        b->setAutoDefault(false);

    fillModelLines();
    fillVisaRuntimes();
    {
        const QSignalBlocker block(ui->ckLogEnabled);
        ui->ckLogEnabled->setChecked(DsoCommandLog::instance().isEnabled());
    }
    refreshLogCount();
    if (m_generic)
        ui->rdV2->setChecked(true);
    else
        ui->rdLegacy->setChecked(true);
    if (m_setByEnvironment) {
        ui->rdLegacy->setEnabled(false);
        ui->rdV2->setEnabled(false);
    }
    onSelectionChanged();
}

DsoStackRouteDlg::~DsoStackRouteDlg()
{
    delete ui;
}

void DsoStackRouteDlg::setConnectParams(const DsoConnectParams &params)
{
    m_params = params;
    fillModelLines();
    fillVisaRuntimes();
}

QString DsoStackRouteDlg::noteSpan(const QString &text)
{
    return QStringLiteral("<span style='color:#a04000'>%1</span>").arg(text.toHtmlEscaped());
}

void DsoStackRouteDlg::fillModelLines()
{
    m_fillingVariants = true;
    ui->cbVariant->clear();
    int count = 0;
    const DsoVariant *lines = variantTable(m_params.brandId, &count);
    const bool shown = hasVariants(m_params.brandId) && lines;
    ui->cbVariant->setVisible(shown);
    ui->lbVariantCaption->setVisible(shown);
    if (shown) {
        for (int i = 0; i < count; ++i) {
            ui->cbVariant->addItem(QString::fromUtf8(lines[i].name), lines[i].id);
            ui->cbVariant->setItemData(i, QString::fromUtf8(lines[i].description), Qt::ToolTipRole);
        }
        const int row = ui->cbVariant->findData(variantSetting(m_params.brandId));
        ui->cbVariant->setCurrentIndex(row >= 0 ? row : 0);
    }
    m_fillingVariants = false;
}

void DsoStackRouteDlg::fillVisaRuntimes()
{
    m_fillingVisa = true;
    ui->cbVisa->clear();
    const bool applies = dsoBrandInfo(m_params.brandId) && m_params.brandId > 1;
    if (!applies) {
        ui->cbVisa->addItem(tr("not applicable for this brand"), QString());
        ui->cbVisa->setEnabled(false);
        ui->lbVisaCaption->setEnabled(false);
        m_fillingVisa = false;
        return;
    }
    ui->cbVisa->setEnabled(true);
    ui->lbVisaCaption->setEnabled(true);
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
    const QString stored = userVisaLibrary(m_params.brandId);
    if (stored.isEmpty()) {
        ui->cbVisa->setCurrentIndex(0);
    } else {
        int match = -1;
        for (int i = 0; i < ui->cbVisa->count() && match < 0; ++i) {
            if (ui->cbVisa->itemData(i).toString().compare(stored, Qt::CaseInsensitive) == 0)
                match = i;
        }
        if (match < 0) {
            ui->cbVisa->addItem(stored, stored);
            match = ui->cbVisa->count() - 1;
        }
        ui->cbVisa->setCurrentIndex(match);
    }
    m_fillingVisa = false;
}

QString DsoStackRouteDlg::chosenVisaLibrary() const
{
    const int i = ui->cbVisa->currentIndex();
    if (i >= 0 && ui->cbVisa->currentText() == ui->cbVisa->itemText(i))
        return ui->cbVisa->itemData(i).toString().trimmed();
    return ui->cbVisa->currentText().trimmed();
}

void DsoStackRouteDlg::onVisaChanged()
{
    if (m_fillingVisa)
        return;
    const QString file = chosenVisaLibrary();
    if (!file.isEmpty() && !isBareLibraryName(file)) {
        // The runtime is loaded by file name only, from the program's folder
        // and the system's library folders: a path is not stored.
        ui->lbNote->setText(noteSpan(tr("\"%1\" holds a path; name the VISA runtime by its file name only.").arg(file)));
        return;
    }
    setVisaLibrarySetting(m_params.brandId, file);
    onSelectionChanged();
}

void DsoStackRouteDlg::onVariantChanged()
{
    if (m_fillingVariants)
        return;
    setVariantSetting(m_params.brandId, ui->cbVariant->currentData().toInt());
}

void DsoStackRouteDlg::refreshLogCount()
{
    const int n = DsoCommandLog::instance().count();
    ui->lbLogCount->setText(n > 0 ? tr("%1 entries").arg(n) : tr("No entries"));
    ui->bnLogClear->setEnabled(n > 0);
    ui->bnLogExport->setEnabled(n > 0);
}

void DsoStackRouteDlg::onLogEnabledToggled(bool fEnable)
{
    DsoCommandLog::instance().setEnabled(fEnable);
    refreshLogCount();
}

void DsoStackRouteDlg::onLogClear()
{
    DsoCommandLog::instance().clear();
    refreshLogCount();
}

void DsoStackRouteDlg::onLogExport()
{
    const QString title = tr("Export Command Log");
    const QString proposed = proposedFilePath(DsoCommandLog::defaultCommandLogFileName());
    const QString path = QFileDialog::getSaveFileName(this, title, proposed, tr("Text files (*.txt);;All files (*.*)"));
    if (path.isEmpty())
        return;
    QString error;
    if (DsoCommandLog::instance().exportTo(path, &error))
        KvBoxResponder::ask(this, QMessageBox::Information, title, tr("Exported to:") + QLatin1Char('\n') + path);
    else
        KvBoxResponder::ask(this, QMessageBox::Warning, title, error);
}

void DsoStackRouteDlg::onSelectionChanged()
{
    if (m_setByEnvironment)
        ui->lbNote->setText(noteSpan(tr("The stack method is set by the VOZIZUVER_EZA_DIDID_U2 environment variable; changing it here has no effect.")));
    else if (ui->rdV2->isChecked() == m_generic)
        ui->lbNote->clear();
    else
        ui->lbNote->setText(noteSpan(tr("Switching the stack method disconnects the current DSO.")));
}

void DsoStackRouteDlg::onAccept()
{
    if (m_setByEnvironment) {
        reject();
        return;
    }
    if (ui->rdV2->isChecked() != m_generic) {
        setUseV2(ui->rdV2->isChecked());
        m_methodChanged = true;
    }
    accept();
}

void DsoStackRouteDlg::onFlowEditor()
{
    // The editor works on a copy of the connection record (a brand of its
    // own, Tektronix for one it does not edit); its model-line and runtime
    // changes are stored at once and shown here again.
    DsoConnectParams params = m_params;
    if (!dsoBrandInfo(params.brandId) || params.brandId < 2)
        params.brandId = BrandTektronix;
    params.resource.kind = dsoBrandConnectionKind(params.brandId, params.resource.kind);
    DsoFlowDlg editor(params, this);
    editor.exec();
    fillModelLines();
    fillVisaRuntimes();
}

void DsoStackRouteDlg::onActivityMonitor()
{
    // The dialog is a window of its own: it keeps at most one monitor, which
    // goes with it at the latest.
    DsoActivityDlg::open(this);
}

} // namespace DsoStackV2
